// Whole-file reads for the loaders.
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

}  // namespace umbra::d3dx
