// Resources of the program's module: FindResourceA, LoadResource,
// LockResource, SizeofResource over the embedded .res file. A resource handle
// is the entry's position plus one; the file is parsed once and kept.
#include "resources.h"

#include "module.h"

namespace umbra::win32 {
namespace {

// The source address and size are the cache key. The entries hold spans, which own nothing, so the
// resource bytes must stay in place while the entries are in use.
struct Parsed {
    const uint8_t* source = nullptr;
    size_t size = 0;
    std::vector<res::Entry> entries;
};

const std::vector<res::Entry>& Entries() {
    static Parsed parsed;
    std::span<const uint8_t> file = ProgramResources();
    // Before the first call the key is null and 0, so an empty span with no address is never
    // parsed and simply gives no entries.
    if (parsed.source != file.data() || parsed.size != file.size()) {
        parsed.source = file.data();
        parsed.size = file.size();
        auto entries = res::ParseResFile(file);
        // A malformed file is kept as an empty list, so each later lookup fails quickly instead of
        // parsing it again.
        parsed.entries = entries ? std::move(*entries) : std::vector<res::Entry>{};
    }
    return parsed.entries;
}

}  // namespace

std::optional<std::span<const uint8_t>> FindProgramResource(HMODULE module, LPCSTR name, LPCSTR type) {
    HRSRC found = FindResourceA(module, name, type);
    if (!found) return std::nullopt;
    // The handle is never null here, so taking one off gives a valid position: handle 1 is entry
    // 0.
    return Entries()[reinterpret_cast<uintptr_t>(found) - 1].data;
}

}  // namespace umbra::win32

using namespace umbra::win32;

HRSRC WINAPI FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
    if (!IsProgramModule(module) || !name || !type) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    res::Id wantName = res::IdFromName(name), wantType = res::IdFromName(type);
    const auto& entries = Entries();
    bool typeSeen = false;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!(entries[i].type == wantType)) continue;
        typeSeen = true;
        // One is added because entry 0 would otherwise give a null handle, which means failure.
        // The language is not compared, so of several entries with the same type and name the
        // first in the file wins.
        if (entries[i].name == wantName) return reinterpret_cast<HRSRC>(i + 1);
    }
    SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

// Nothing is loaded: the handle comes back under another type, and LockResource reads it as the
// same position plus one.
HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource) {
    auto index = reinterpret_cast<uintptr_t>(resource);
    if (!IsProgramModule(module) || index == 0 || index > Entries().size()) return nullptr;
    return reinterpret_cast<HGLOBAL>(resource);
}

LPVOID WINAPI LockResource(HGLOBAL loaded) {
    auto index = reinterpret_cast<uintptr_t>(loaded);
    if (index == 0 || index > Entries().size()) return nullptr;
    return const_cast<uint8_t*>(Entries()[index - 1].data.data());
}

DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource) {
    auto index = reinterpret_cast<uintptr_t>(resource);
    if (!IsProgramModule(module) || index == 0 || index > Entries().size()) return 0;
    return static_cast<DWORD>(Entries()[index - 1].data.size());
}

BOOL WINAPI FreeResource(HGLOBAL) { return FALSE; }
