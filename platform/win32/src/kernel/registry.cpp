// The read-only registry: a text store at $XDG_CONFIG_HOME/umbra/registry.ini
// (or the file UMBRA_REGISTRY names; ~/.config when XDG_CONFIG_HOME is unset).
//
//   [HKEY_LOCAL_MACHINE\Software\Graphics SDK]
//   "SDK Install Path"="/opt/graphics-sdk"     ; a string (REG_SZ)
//   Level=dword:00000010                       ; a REG_DWORD, hexadecimal
//
// Keys and value names compare without case. A path names exactly the key it
// spells: ".." is an ordinary name, never a step up. A missing file is a
// missing key. Values are copied into the caller's buffer only when they fit.
#include <windows.h>

#include "handle_table.h"
#include "registry_store.h"
#include "umbra/file_read.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace umbra::win32::registry;
using umbra::host::FileRead;
using umbra::host::FileReadProblem;
using umbra::host::ReadRegularFile;

namespace {

std::string StorePath() {
    if (const char* file = std::getenv("UMBRA_REGISTRY"); file && *file) return file;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        return std::string(config) + "/umbra/registry.ini";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.config/umbra/registry.ini";
    return {};
}

// A store that is not a regular file or is larger than any list of settings
// is read as empty, and said so once on standard error.
constexpr size_t kMaxStoreBytes = size_t(1) << 20;

Store Load() {
    const std::string path = StorePath();
    std::string text;
    const FileRead read = ReadRegularFile(path.c_str(), kMaxStoreBytes, &text);
    if (read == FileRead::NotAFile || read == FileRead::TooLarge || read == FileRead::ReadFailed) {
        static std::string reported;
        if (reported != path) {
            std::fprintf(stderr, "umbra: the registry store %s %s; it is read as empty\n", path.c_str(),
                         FileReadProblem(read, kMaxStoreBytes).c_str());
            reported = path;
        }
    }
    return ParseStore(text);
}

const char* RootName(HKEY key) {
    if (key == HKEY_CLASSES_ROOT) return "HKEY_CLASSES_ROOT";
    if (key == HKEY_CURRENT_USER) return "HKEY_CURRENT_USER";
    if (key == HKEY_LOCAL_MACHINE) return "HKEY_LOCAL_MACHINE";
    if (key == HKEY_USERS) return "HKEY_USERS";
    return nullptr;
}

// The open keys' paths.
umbra::win32::HandleTable<HKEY, std::string>& OpenKeys() {
    static umbra::win32::HandleTable<HKEY, std::string> keys(0x60010);
    return keys;
}

bool KeyPath(HKEY key, std::string* path) {
    if (const char* root = RootName(key)) return *path = NormalKey(root), true;
    const std::string* open = OpenKeys().Find(key);
    if (!open) return false;
    *path = *open;
    return true;
}

}  // namespace

LSTATUS WINAPI RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM, PHKEY result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::string path;
    if (!KeyPath(key, &path)) return ERROR_INVALID_HANDLE;
    if (subKey && *subKey) path = NormalKey(path + "\\" + subKey);
    Store store = Load();
    bool exists = store.count(path) != 0;
    for (const auto& [name, values] : store)
        exists = exists || name.rfind(path + "\\", 0) == 0;  // a key exists when a key below it does
    if (!exists) return ERROR_FILE_NOT_FOUND;
    *result = OpenKeys().Add(path);
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) {
    if (reserved || (data && !size)) return ERROR_INVALID_PARAMETER;
    std::string path;
    if (!KeyPath(key, &path)) return ERROR_INVALID_HANDLE;
    Store store = Load();
    auto section = store.find(path);
    if (section == store.end()) return ERROR_FILE_NOT_FOUND;
    auto value = section->second.find(Lower(name ? name : ""));
    if (value == section->second.end()) return ERROR_FILE_NOT_FOUND;
    const Value& v = value->second;
    if (type) *type = v.type;
    DWORD needed = static_cast<DWORD>(v.bytes.size());
    if (!data) {
        if (size) *size = needed;
        return ERROR_SUCCESS;
    }
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    std::memcpy(data, v.bytes.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegCloseKey(HKEY key) {
    if (RootName(key)) return ERROR_SUCCESS;
    return OpenKeys().Erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
