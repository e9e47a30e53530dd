// The read-only registry: a text store at $XDG_CONFIG_HOME/umbra/registry.ini
// (or the file UMBRA_REGISTRY names; ~/.config when XDG_CONFIG_HOME is unset).
//
//   [HKEY_LOCAL_MACHINE\Software\Graphics SDK]
//   "SDK Install Path"="/opt/graphics-sdk"     ; a string (REG_SZ)
//   Level=dword:00000010                       ; a REG_DWORD, hexadecimal
//
// Keys and value names compare without case. A path names exactly the key it
// spells: ".." is an ordinary name, never a step up. A missing file is a
// missing key. Values are copied into the caller's buffer only when they fit.
#include <windows.h>

#include "handle_table.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

namespace {

struct Value {
    DWORD type = REG_SZ;
    std::string bytes;  // REG_SZ: the text with its terminator; REG_DWORD: 4 bytes
};

using Store = std::map<std::string, std::map<std::string, Value>>;  // lower-case key path → values

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    size_t b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

std::string Unquote(const std::string& s) {
    if (s.size() < 2 || s.front() != '"' || s.back() != '"') return s;
    std::string out;
    for (size_t i = 1; i + 1 < s.size(); ++i) {
        if (s[i] == '\\' && i + 2 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) ++i;
        out.push_back(s[i]);
    }
    return out;
}

// Backslash-separated, no empty parts, lower-case.
std::string NormalKey(const std::string& path) {
    std::string out, part;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '\\' || path[i] == '/') {
            if (!part.empty()) out += (out.empty() ? "" : "\\") + part;
            part.clear();
        } else {
            part.push_back(path[i]);
        }
    }
    return Lower(out);
}

std::string StorePath() {
    if (const char* file = std::getenv("UMBRA_REGISTRY"); file && *file) return file;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        return std::string(config) + "/umbra/registry.ini";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.config/umbra/registry.ini";
    return {};
}

Store Load() {
    Store store;
    std::ifstream in(StorePath());
    std::string line, section;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line.front() == '[' && line.back() == ']') {
            section = NormalKey(line.substr(1, line.size() - 2));
            store[section];
            continue;
        }
        size_t eq = line[0] == '"' ? line.find("\"=") : line.find('=');
        if (section.empty() || eq == std::string::npos) continue;
        if (line[0] == '"') ++eq;
        std::string name = Lower(Unquote(Trim(line.substr(0, eq))));
        if (name == "@") name.clear();
        std::string raw = Trim(line.substr(eq + 1));
        Value v;
        if (Lower(raw).rfind("dword:", 0) == 0) {
            DWORD d = static_cast<DWORD>(std::strtoul(raw.c_str() + 6, nullptr, 16));
            v.type = REG_DWORD;
            v.bytes.assign(reinterpret_cast<const char*>(&d), 4);
        } else {
            v.bytes = Unquote(raw);
            v.bytes.push_back('\0');
        }
        store[section][name] = std::move(v);
    }
    return store;
}

const char* RootName(HKEY key) {
    if (key == HKEY_CLASSES_ROOT) return "HKEY_CLASSES_ROOT";
    if (key == HKEY_CURRENT_USER) return "HKEY_CURRENT_USER";
    if (key == HKEY_LOCAL_MACHINE) return "HKEY_LOCAL_MACHINE";
    if (key == HKEY_USERS) return "HKEY_USERS";
    return nullptr;
}

// The open keys' paths.
umbra::win32::HandleTable<HKEY, std::string>& OpenKeys() {
    static umbra::win32::HandleTable<HKEY, std::string> keys(0x60010);
    return keys;
}

bool KeyPath(HKEY key, std::string* path) {
    if (const char* root = RootName(key)) return *path = NormalKey(root), true;
    const std::string* open = OpenKeys().Find(key);
    if (!open) return false;
    *path = *open;
    return true;
}

}  // namespace

LSTATUS WINAPI RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM, PHKEY result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::string path;
    if (!KeyPath(key, &path)) return ERROR_INVALID_HANDLE;
    if (subKey && *subKey) path = NormalKey(path + "\\" + subKey);
    Store store = Load();
    bool exists = store.count(path) != 0;
    for (const auto& [name, values] : store)
        exists = exists || name.rfind(path + "\\", 0) == 0;  // a key exists when a key below it does
    if (!exists) return ERROR_FILE_NOT_FOUND;
    *result = OpenKeys().Add(path);
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) {
    if (reserved || (data && !size)) return ERROR_INVALID_PARAMETER;
    std::string path;
    if (!KeyPath(key, &path)) return ERROR_INVALID_HANDLE;
    Store store = Load();
    auto section = store.find(path);
    if (section == store.end()) return ERROR_FILE_NOT_FOUND;
    auto value = section->second.find(Lower(name ? name : ""));
    if (value == section->second.end()) return ERROR_FILE_NOT_FOUND;
    const Value& v = value->second;
    if (type) *type = v.type;
    DWORD needed = static_cast<DWORD>(v.bytes.size());
    if (!data) {
        if (size) *size = needed;
        return ERROR_SUCCESS;
    }
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    std::memcpy(data, v.bytes.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegCloseKey(HKEY key) {
    if (RootName(key)) return ERROR_SUCCESS;
    return OpenKeys().Erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
