// Reading a whole file named by a Win32 path (either separator) into memory.
#pragma once

#include <windows.h>

#include <cstddef>
#include <vector>

namespace umbra::d3dx {

// HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) when the file cannot be opened or read.
HRESULT ReadWholeFile(const char* path, std::vector<std::byte>& out);

}  // namespace umbra::d3dx
