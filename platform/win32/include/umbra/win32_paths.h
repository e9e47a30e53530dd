// Win32 file names on this file system. Files written on Windows name other
// files with '\' and in whatever case their writer typed ("Textures\Stone.BMP"
// for textures/stone.bmp); Windows finds them, so every open of a Win32 path
// in the platform layer and the utility library resolves it here first.
#pragma once

#include <string>

namespace umbra::win32 {

// The native path for a Win32 path: '\' becomes '/'; where that names
// nothing, each component is matched to an existing entry of its folder
// ignoring ASCII case (the exact name wins; among several that differ only in
// case, the first in byte order). A component with no match is kept as
// written, so the path still names nothing and its open fails as it would
// have. Resolving only picks among names that exist: it never adds a folder
// the path does not name.
std::string ResolvePath(const char* path);

}  // namespace umbra::win32
