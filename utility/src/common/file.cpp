// Whole-file reads for the loaders, and writes for the savers.
#include "common/file.h"

#include <umbra/win32_paths.h>

#include <cstdio>
#include <new>
#include <string>

namespace umbra::d3dx {

HRESULT ReadWholeFile(const char* path, std::vector<std::byte>& out) {
    out.clear();
    if (!path) return E_POINTER;
    std::string native = umbra::win32::ResolvePath(path);
    std::FILE* f = native.empty() ? nullptr : std::fopen(native.c_str(), "rb");
    if (!f) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    std::byte chunk[65536];
    bool failed = false;
    try {
        for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) out.insert(out.end(), chunk, chunk + n);
        // A folder opens but cannot be read.
        failed = std::ferror(f) || out.size() > UINT32_MAX;
    } catch (const std::bad_alloc&) {
        std::fclose(f);
        return E_OUTOFMEMORY;
    }
    std::fclose(f);
    return failed ? HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) : S_OK;
}

HRESULT WriteWholeFile(const char* path, std::span<const std::byte> bytes) {
    if (!path) return E_POINTER;
    const std::string native = umbra::win32::ResolvePath(path);
    if (native.empty()) return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    const std::string part = native + ".part";
    std::FILE* f = std::fopen(part.c_str(), "wb");
    if (!f) return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !written || std::rename(part.c_str(), native.c_str()) != 0) {
        std::remove(part.c_str());
        return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    }
    return S_OK;
}

}  // namespace umbra::d3dx
