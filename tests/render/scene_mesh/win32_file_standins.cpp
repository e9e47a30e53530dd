// Weak stand-ins for the Win32 file and registry calls the media lookup makes,
// for as long as the Win32 layer does not define them; its real definitions
// take precedence at link time once they exist. The registry has no keys.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

std::string nativePath(LPCSTR name)
{
    std::string path(name ? name : "");
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

} // namespace

__attribute__((weak)) HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD,
                                                HANDLE)
{
    const std::string path = nativePath(lpFileName);
    std::FILE* f = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    return f ? static_cast<HANDLE>(f) : INVALID_HANDLE_VALUE;
}

__attribute__((weak)) BOOL WINAPI CloseHandle(HANDLE hObject)
{
    return hObject && hObject != INVALID_HANDLE_VALUE && std::fclose(static_cast<std::FILE*>(hObject)) == 0;
}

__attribute__((weak)) DWORD WINAPI GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer,
                                                    LPSTR* lpFilePart)
{
    std::string path = nativePath(lpFileName);
    if (path.empty()) return 0;
    if (path[0] != '/') {
        char cwd[4096];
        if (!getcwd(cwd, sizeof cwd)) return 0;
        path = std::string(cwd) + "/" + path;
    }
    if (path.size() + 1 > nBufferLength) return static_cast<DWORD>(path.size() + 1);
    std::memcpy(lpBuffer, path.c_str(), path.size() + 1);
    if (lpFilePart) *lpFilePart = lpBuffer + path.rfind('/') + 1;
    return static_cast<DWORD>(path.size());
}

__attribute__((weak)) LSTATUS WINAPI RegOpenKeyExA(HKEY, LPCSTR, DWORD, REGSAM, PHKEY phkResult)
{
    if (phkResult) *phkResult = nullptr;
    return ERROR_FILE_NOT_FOUND;
}

__attribute__((weak)) LSTATUS WINAPI RegQueryValueExA(HKEY, LPCSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD)
{
    return ERROR_FILE_NOT_FOUND;
}

__attribute__((weak)) LSTATUS WINAPI RegCloseKey(HKEY) { return ERROR_SUCCESS; }
