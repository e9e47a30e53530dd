// Looking up the program's resources from inside the layer.
#pragma once

#include <windows.h>

#include "res_format.h"

#include <optional>
#include <span>

namespace umbra::win32 {

// The bytes of a resource of the program's module, or nullopt.
std::optional<std::span<const uint8_t>> FindProgramResource(HMODULE module, LPCSTR name, LPCSTR type);

// A resource of the program's module read by `parse`, which returns an
// optional: nullopt when there is no such resource, and also, with
// ERROR_INVALID_DATA, when `parse` refuses its bytes.
template <typename Parse>
auto ParseProgramResource(HMODULE module, LPCSTR name, LPCSTR type, Parse parse)
    -> decltype(parse(std::span<const uint8_t>{})) {
    auto data = FindProgramResource(module, name, type);
    if (!data) return std::nullopt;
    auto parsed = parse(*data);
    if (!parsed) SetLastError(ERROR_INVALID_DATA);
    return parsed;
}

}  // namespace umbra::win32
