// Looking up the program's resources from inside the layer.
#pragma once

#include <windows.h>

#include "res_format.h"

#include <optional>
#include <span>

namespace umbra::win32 {

// The bytes of a resource of the program's module, or nullopt.
std::optional<std::span<const uint8_t>> FindProgramResource(HMODULE module, LPCSTR name, LPCSTR type);

}  // namespace umbra::win32
