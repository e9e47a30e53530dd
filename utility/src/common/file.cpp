// Whole-file reads for the loaders (the Win32 path resolved, then the
// platform's bounded reader, its result as the loaders' HRESULT), and
// writes for the savers.
#include "common/file.h"

#include <umbra/file_read.h>
#include <umbra/win32_paths.h>

#include <cstdio>

namespace umbra::d3dx {
namespace {

// Shared body of both ReadWholeFile overloads, with Buffer either a byte vector or a string. The
// output is emptied before the path is checked, so a null path returns E_POINTER with an empty
// buffer and leaves `problem` untouched.
template <typename Buffer>
HRESULT Read(const char* path, size_t limit, Buffer& out, std::string* problem) {
    out.clear();
    if (!path) return E_POINTER;
    const std::string native = umbra::win32::ResolvePath(path);
    const host::FileRead result = host::ReadRegularFile(native.c_str(), limit, &out);
    if (problem) *problem = result == host::FileRead::Ok ? std::string() : host::FileReadProblem(result, limit);
    switch (result) {
    case host::FileRead::Ok: return S_OK;
    case host::FileRead::TooLarge: return HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
    case host::FileRead::OutOfMemory: return E_OUTOFMEMORY;
    // Every remaining failure collapses into this one code; only the text in `problem` still tells
    // them apart.
    default: return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    }
}

}  // namespace

HRESULT ReadWholeFile(const char* path, size_t limit, std::vector<std::byte>& out, std::string* problem) {
    return Read(path, limit, out, problem);
}

HRESULT ReadWholeFile(const char* path, size_t limit, std::string& out, std::string* problem) {
    return Read(path, limit, out, problem);
}

HRESULT WriteWholeFile(const char* path, std::span<const std::byte> bytes) {
    if (!path) return E_POINTER;
    const std::string native = umbra::win32::ResolvePath(path);
    // Without this check an empty path would create a file named just ".part".
    if (native.empty()) return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    const std::string part = native + ".part";
    std::FILE* f = std::fopen(part.c_str(), "wb");
    if (!f) return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The order matters: fclose comes first so that it runs even after a short write, and because
    // buffered bytes may fail to reach the disk only then. The rename is tried only when both
    // succeeded.
    if (std::fclose(f) != 0 || !written || std::rename(part.c_str(), native.c_str()) != 0) {
        std::remove(part.c_str());
        return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    }
    return S_OK;
}

}  // namespace umbra::d3dx
