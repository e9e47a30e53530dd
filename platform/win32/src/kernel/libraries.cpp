// Libraries by name: LoadLibrary, GetModuleHandle, GetProcAddress and
// FreeLibrary. The program is a module, and so is each library whose functions
// the platform provides (kernel32, user32, gdi32, d3d9, ...), all linked into
// the program; any other name fails as a missing DLL does, so that a program's
// optional paths (XInput, Direct3D 9Ex, newer Windows functions) fall back.
// GetProcAddress finds the functions that programs look up at run time; the
// libraries above this layer register theirs (umbra/win32_bridge.h).
#include "module.h"
#include "unicode.h"

#include "umbra/trace.h"
#include "umbra/win32_bridge.h"

#include <dwmapi.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace umbra::win32 {
namespace {

// The libraries that exist here, by the name without ".dll".
constexpr std::array<const char*, 10> kLibraries = {"kernel32", "user32",  "gdi32", "advapi32", "winmm",
                                                    "comctl32", "shell32", "imm32", "dwmapi",   "d3d9"};

// Library handles look like the load addresses of DLLs, well away from the
// program's own.
HMODULE HandleOf(size_t library) { return reinterpret_cast<HMODULE>(0x7FF800000000 + library * 0x100000); }

std::optional<size_t> LibraryOf(HMODULE module) {
    for (size_t i = 0; i < kLibraries.size(); ++i)
        if (module == HandleOf(i)) return i;
    return std::nullopt;
}

// "C:\Windows\System32\USER32.DLL" names user32: the folder and the
// extension do not matter, nor the case.
std::optional<size_t> LibraryNamed(std::string name) {
    if (size_t slash = name.find_last_of("\\/"); slash != std::string::npos) name.erase(0, slash + 1);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dll") == 0) name.resize(name.size() - 4);
    for (size_t i = 0; i < kLibraries.size(); ++i)
        if (name == kLibraries[i]) return i;
    return std::nullopt;
}

// What each library exports by name, beyond what is linked directly.
std::map<std::string, std::vector<ModuleExport>>& Exports() {
    static std::map<std::string, std::vector<ModuleExport>> exports = {
        {"user32",
         {{"SetProcessDPIAware", AsFarProc(&SetProcessDPIAware)},
          {"GetDpiForWindow", AsFarProc(&GetDpiForWindow)},
          {"GetDpiForSystem", AsFarProc(&GetDpiForSystem)}}},
        {"dwmapi",
         {{"DwmIsCompositionEnabled", AsFarProc(&DwmIsCompositionEnabled)},
          {"DwmGetColorizationColor", AsFarProc(&DwmGetColorizationColor)},
          {"DwmEnableBlurBehindWindow", AsFarProc(&DwmEnableBlurBehindWindow)},
          {"DwmExtendFrameIntoClientArea", AsFarProc(&DwmExtendFrameIntoClientArea)},
          {"DwmGetWindowAttribute", AsFarProc(&DwmGetWindowAttribute)},
          {"DwmSetWindowAttribute", AsFarProc(&DwmSetWindowAttribute)},
          {"DwmFlush", AsFarProc(&DwmFlush)}}},
    };
    return exports;
}

std::vector<int>& LoadCounts() {
    static std::vector<int> counts(kLibraries.size(), 0);
    return counts;
}

HMODULE Load(const std::string& name) {
    std::optional<size_t> library = LibraryNamed(name);
    if (!library) {
        UMBRA_TRACE("\"%s\" is not a library of this platform", name.c_str());
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    ++LoadCounts()[*library];
    return HandleOf(*library);
}

HMODULE Handle(const std::string& name) {
    std::optional<size_t> library = LibraryNamed(name);
    if (!library) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return HandleOf(*library);
}

// The program's own path, the one file every module here lives in.
std::string ProgramPath() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

bool IsModule(HMODULE module) { return IsProgramModule(module) || LibraryOf(module).has_value(); }

// GetModuleFileName for either width: the path cut to the buffer, whose size
// comes back with ERROR_INSUFFICIENT_BUFFER when it was too small.
template <typename Text, typename Unit>
DWORD ModuleFileName(HMODULE module, const Text& path, Unit* out, DWORD size) {
    if (!IsModule(module)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (!out || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    DWORD n = static_cast<DWORD>(CopyOut(path, out, static_cast<int>(size)));
    if (n < path.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    return n;
}

}  // namespace

void RegisterModuleExports(const char* module, std::span<const ModuleExport> exports) {
    std::optional<size_t> library = module ? LibraryNamed(module) : std::nullopt;
    if (!library) return;
    auto& list = Exports()[kLibraries[*library]];
    list.insert(list.end(), exports.begin(), exports.end());
}

}  // namespace umbra::win32

using namespace umbra::win32;

HMODULE WINAPI GetModuleHandleA(LPCSTR name) { return name ? Handle(name) : ProgramModule(); }

HMODULE WINAPI GetModuleHandleW(LPCWSTR name) { return name ? Handle(AnsiFromWide(WideView(name))) : ProgramModule(); }

HMODULE WINAPI LoadLibraryA(LPCSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return Load(name);
}

HMODULE WINAPI LoadLibraryW(LPCWSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return Load(AnsiFromWide(WideView(name)));
}

HMODULE WINAPI LoadLibraryExA(LPCSTR name, HANDLE, DWORD) { return LoadLibraryA(name); }

HMODULE WINAPI LoadLibraryExW(LPCWSTR name, HANDLE, DWORD) { return LoadLibraryW(name); }

BOOL WINAPI FreeLibrary(HMODULE module) {
    std::optional<size_t> library = LibraryOf(module);
    if (!library && !IsProgramModule(module)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The code stays: it is part of the program. Only the count goes down.
    if (library && LoadCounts()[*library] > 0) --LoadCounts()[*library];
    return TRUE;
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name) {
    std::optional<size_t> library = LibraryOf(module);
    if (!library && !IsProgramModule(module)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (library && name && !IS_INTRESOURCE(name)) {
        auto it = Exports().find(kLibraries[*library]);
        if (it != Exports().end())
            for (const ModuleExport& e : it->second)
                if (std::string_view(e.name) == name) return e.function;
    }
    UMBRA_TRACE("%s is not found in %s",
                IS_INTRESOURCE(name) ? "an ordinal"
                : name               ? name
                                     : "(null)",
                library ? kLibraries[*library] : "the program");
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR out, DWORD size) {
    // File names stay as the file system has them, as the A file calls take them.
    return ModuleFileName(module, ProgramPath(), out, size);
}

DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR out, DWORD size) {
    return ModuleFileName(module, WideFromUtf8(ProgramPath()), out, size);
}
