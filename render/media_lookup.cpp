// Media lookup: the name as passed, its bare file name in the current folder,
// then the SDK media folder from the registry.
#include "media_lookup.h"

#include "text/bounded_text.h"

#include <cstring>

namespace {

constexpr int kBareNameLength = MAX_PATH;
constexpr char kSdkKey[] = "Software\\Graphics SDK";
constexpr char kSdkValue[] = "SDK Install Path";
constexpr char kMediaFolder[] = "\\Media\\";

// Present means openable for reading; the handle is closed at once.
bool Present(const char* path) {
    // A folder, an empty name, or a file that another handle holds open for writing fails to open
    // here and so counts as absent.
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

}  // namespace

HRESULT LocateMediaFile(char* dest, int size, const char* name) {
    if (name == nullptr || dest == nullptr || size < 1) return E_INVALIDARG;
    dest[0] = '\0';
    char bareName[kBareNameLength] = "";

    char* filePart = nullptr;
    const DWORD length = GetFullPathNameA(name, static_cast<DWORD>(size), dest, &filePart);
    // On success the count leaves out the terminator; when the buffer is too small it is the size
    // needed, terminator included. With size 10, a 9-character path returns 9 and passes, a
    // 10-character one returns 11 and fails.
    if (length == 0 || length >= static_cast<DWORD>(size)) return E_FAIL;
    // filePart points into dest, which the later steps overwrite, so the bare name is copied out
    // now. A name ending in a backslash has no file part and leaves bareName empty.
    if (filePart != nullptr) lstrcpynA(bareName, filePart, kBareNameLength);

    if (Present(dest)) return S_OK;

    if (Present(bareName)) {
        CopyTextBounded(dest, bareName, size);
        return S_OK;
    }

    const HRESULT hr = ReadSdkMediaFolder(dest, size);
    if (FAILED(hr)) return hr;
    // The sum must stay below size to leave room for the terminator: 20 + 11 characters just fit
    // in 32.
    if (std::strlen(dest) + std::strlen(bareName) >= static_cast<size_t>(size)) return E_INVALIDARG;
    std::strcat(dest, bareName);
    if (Present(dest)) return S_OK;

    CopyTextBounded(dest, name, size);
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}

HRESULT ReadSdkMediaFolder(char* dest, int size) {
    if (dest == nullptr || size < 1) return E_INVALIDARG;
    dest[0] = '\0';

    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSdkKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return E_FAIL;
    DWORD bytes = static_cast<DWORD>(size);
    const LSTATUS status = RegQueryValueExA(key, kSdkValue, nullptr, nullptr, reinterpret_cast<BYTE*>(dest), &bytes);
    // Registry strings can be stored without a terminator; this zero keeps strlen within the
    // buffer.
    dest[size - 1] = '\0';
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return E_FAIL;

    if (std::strlen(dest) + std::strlen(kMediaFolder) >= static_cast<size_t>(size)) return E_INVALIDARG;
    std::strcat(dest, kMediaFolder);
    return S_OK;
}
