// Reading a whole file named by a Win32 path (either separator) into memory,
// and writing one out.
#pragma once

#include <windows.h>

#include <cstddef>
#include <span>
#include <vector>

namespace umbra::d3dx {

// HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) when the file cannot be opened or read.
HRESULT ReadWholeFile(const char* path, std::vector<std::byte>& out);

// Writes the bytes beside the file first and then puts them in its place, so
// that a failed write leaves an existing file as it was.
// HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND) when the file cannot be created,
// HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED) when it cannot be written or replaced.
HRESULT WriteWholeFile(const char* path, std::span<const std::byte> bytes);

}  // namespace umbra::d3dx
