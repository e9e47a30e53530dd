// The registry's text store, parsed into keys and values (registry_store.h).
#include "registry_store.h"

#include <cctype>
#include <cstdlib>

namespace umbra::win32::registry {
namespace {

// A blank line gives an empty string; `\r` is trimmed too, so files with CRLF line ends parse the
// same.
std::string Trim(std::string_view s) {
    size_t a = s.find_first_not_of(" \t\r");
    size_t b = s.find_last_not_of(" \t\r");
    return a == std::string_view::npos ? std::string() : std::string(s.substr(a, b - a + 1));
}

std::string Unquote(const std::string& s) {
    if (s.size() < 2 || s.front() != '"' || s.back() != '"') return s;
    std::string out;
    for (size_t i = 1; i + 1 < s.size(); ++i) {
        // Only `\\` and `\"` are escapes; other backslashes stay. The `i + 2` bound keeps the
        // closing quote from being taken as escaped, so `"a\"` gives `a\`.
        if (s[i] == '\\' && i + 2 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) ++i;
        out.push_back(s[i]);
    }
    return out;
}

}  // namespace

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string NormalKey(const std::string& path) {
    std::string out, part;
    // Runs one step past the end so that the last part is flushed too: `\Software//Foo\` becomes
    // `software\foo`.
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

Store ParseStore(std::string_view text) {
    Store store;
    std::string section;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string line = Trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line.front() == '[' && line.back() == ']') {
            section = NormalKey(line.substr(1, line.size() - 2));
            // Creates the key even when no value follows, so that it can still be opened.
            store[section];
            continue;
        }
        // A quoted name ends at `"=`, so the name itself may hold an equals sign.
        size_t eq = line[0] == '"' ? line.find("\"=") : line.find('=');
        if (section.empty() || eq == std::string::npos) continue;
        if (line[0] == '"') ++eq;
        std::string name = Lower(Unquote(Trim(line.substr(0, eq))));
        // The default value is stored under the empty name, which a query with a null name looks
        // up.
        if (name == "@") name.clear();
        std::string raw = Trim(line.substr(eq + 1));
        Value v;
        if (Lower(raw).rfind("dword:", 0) == 0) {
            DWORD d = static_cast<DWORD>(std::strtoul(raw.c_str() + 6, nullptr, 16));
            v.type = REG_DWORD;
            v.bytes.assign(reinterpret_cast<const char*>(&d), 4);
        } else {
            v.bytes = Unquote(raw);
            // The terminator counts in the size: `abc` takes 4 bytes.
            v.bytes.push_back('\0');
        }
        // A repeated name replaces the earlier value, while a repeated section adds to its key.
        store[section][name] = std::move(v);
    }
    return store;
}

}  // namespace umbra::win32::registry
