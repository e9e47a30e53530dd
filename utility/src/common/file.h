// Reading a whole file named by a Win32 path (either separator, any case)
// into memory, through the program's one bounded reader (umbra/file_read.h),
// and writing one out.
#pragma once

#include <windows.h>

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace umbra::d3dx {

// The loaders' codes: HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) for a file
// that cannot be opened or read or that is not a regular file (a folder, a
// device, a pipe), HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE) past `limit`,
// E_OUTOFMEMORY. `problem`, when given, receives the reason worded to follow
// the file's name ("is larger than 4 MiB").
HRESULT ReadWholeFile(const char* path, size_t limit, std::vector<std::byte>& out, std::string* problem = nullptr);
HRESULT ReadWholeFile(const char* path, size_t limit, std::string& out, std::string* problem = nullptr);

// Writes the bytes beside the file first and then puts them in its place, so
// that a failed write leaves an existing file as it was.
// HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND) when the file cannot be created,
// HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED) when it cannot be written or replaced.
HRESULT WriteWholeFile(const char* path, std::span<const std::byte> bytes);

}  // namespace umbra::d3dx
