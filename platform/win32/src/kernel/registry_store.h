// The registry's text store, parsed (see registry.cpp for its form): key
// paths and value names without case, string and DWORD values.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <string_view>

namespace umbra::win32::registry {

struct Value {
    DWORD type = REG_SZ;
    std::string bytes;  // REG_SZ: the text with its terminator; REG_DWORD: 4 bytes
};

using Store = std::map<std::string, std::map<std::string, Value>>;  // lower-case key path → values

// The store a text holds; lines it cannot read are skipped.
Store ParseStore(std::string_view text);

// A key path backslash-separated, without empty parts, in lower case.
std::string NormalKey(const std::string& path);

std::string Lower(std::string s);

}  // namespace umbra::win32::registry
