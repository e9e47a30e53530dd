// Reads the headless host's script lines and the virtual-key names they use.
#include "script.h"

#include <array>
#include <cctype>
#include <charconv>
#include <utility>

namespace umbra::host {
namespace {

// Virtual-key codes are the documented Win32 values; the host sits below the
// Win32 layer and so carries its own copy of the names it accepts.
constexpr std::array<std::pair<std::string_view, int>, 48> kKeyNames{{
    {"VK_BACK", 0x08},    {"VK_TAB", 0x09},      {"VK_RETURN", 0x0D},   {"VK_SHIFT", 0x10},    {"VK_CONTROL", 0x11},
    {"VK_MENU", 0x12},    {"VK_PAUSE", 0x13},    {"VK_CAPITAL", 0x14},  {"VK_ESCAPE", 0x1B},   {"VK_SPACE", 0x20},
    {"VK_PRIOR", 0x21},   {"VK_NEXT", 0x22},     {"VK_END", 0x23},      {"VK_HOME", 0x24},     {"VK_LEFT", 0x25},
    {"VK_UP", 0x26},      {"VK_RIGHT", 0x27},    {"VK_DOWN", 0x28},     {"VK_SNAPSHOT", 0x2C}, {"VK_INSERT", 0x2D},
    {"VK_DELETE", 0x2E},  {"VK_NUMPAD0", 0x60},  {"VK_NUMPAD1", 0x61},  {"VK_NUMPAD2", 0x62},  {"VK_NUMPAD3", 0x63},
    {"VK_NUMPAD4", 0x64}, {"VK_NUMPAD5", 0x65},  {"VK_NUMPAD6", 0x66},  {"VK_NUMPAD7", 0x67},  {"VK_NUMPAD8", 0x68},
    {"VK_NUMPAD9", 0x69}, {"VK_ADD", 0x6B},      {"VK_SUBTRACT", 0x6D}, {"VK_F1", 0x70},       {"VK_F2", 0x71},
    {"VK_F3", 0x72},      {"VK_F4", 0x73},       {"VK_F5", 0x74},       {"VK_F6", 0x75},       {"VK_F7", 0x76},
    {"VK_F8", 0x77},      {"VK_F9", 0x78},       {"VK_F10", 0x79},      {"VK_F11", 0x7A},      {"VK_F12", 0x7B},
    {"VK_LSHIFT", 0xA0},  {"VK_LCONTROL", 0xA2}, {"VK_LMENU", 0xA4},
}};

std::vector<std::string_view> Words(std::string_view s) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        size_t start = i;
        while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        if (i > start) words.push_back(s.substr(start, i - start));
    }
    return words;
}

bool Number(std::string_view word, int* value) {
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), *value);
    return ec == std::errc() && end == word.data() + word.size();
}

bool Button(std::string_view word, int* button) {
    if (word == "left")
        *button = 0;
    else if (word == "right")
        *button = 1;
    else if (word == "middle")
        *button = 2;
    else
        return false;
    return true;
}

// Reads one line without its comment; false when it is not a known action.
bool ParseLine(std::string_view text, ScriptLine* out, bool* empty) {
    using K = ScriptLine::Kind;
    std::vector<std::string_view> w = Words(text);
    *empty = w.empty();
    if (w.empty()) return true;
    const std::string_view verb = w[0];
    auto numbers = [&](size_t from, size_t count, int* a, int* b, int* c) {
        if (w.size() != from + count) return false;
        int* slots[3] = {a, b, c};
        for (size_t i = 0; i < count; ++i)
            if (!Number(w[from + i], slots[i])) return false;
        return true;
    };
    auto bare = [&](K kind) {
        out->kind = kind;
        return w.size() == 1;
    };
    if (verb == "wait") {
        out->kind = K::Wait;
        return numbers(1, 1, &out->a, nullptr, nullptr) && out->a >= 0;
    }
    if (verb == "key") {
        if (w.size() == 2) {
            out->kind = K::Key;
            out->a = VirtualKeyByName(w[1]);
        } else if (w.size() == 3 && (w[1] == "down" || w[1] == "up")) {
            out->kind = w[1] == "down" ? K::KeyDown : K::KeyUp;
            out->a = VirtualKeyByName(w[2]);
        } else {
            return false;
        }
        return out->a != 0;
    }
    if (verb == "type") {
        out->kind = K::Type;
        size_t at = text.find("type") + 4;
        if (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
        out->text = std::string(text.substr(at));
        return !out->text.empty();
    }
    if (verb == "mouse" && w.size() >= 2) {
        if (w[1] == "move") {
            out->kind = K::MouseMove;
            return numbers(2, 2, &out->a, &out->b, nullptr);
        }
        if ((w[1] == "down" || w[1] == "up") && w.size() == 5) {
            out->kind = w[1] == "down" ? K::MouseDown : K::MouseUp;
            return Button(w[2], &out->c) && numbers(3, 2, &out->a, &out->b, nullptr);
        }
        return false;
    }
    if (verb == "resize") {
        out->kind = K::Resize;
        return numbers(1, 2, &out->a, &out->b, nullptr) && out->a > 0 && out->b > 0;
    }
    if (verb == "minimize") return bare(K::Minimize);
    if (verb == "maximize") return bare(K::Maximize);
    if (verb == "restore") return bare(K::Restore);
    if (verb == "close") return bare(K::Close);
    if (verb == "focus" && w.size() == 2) {
        if (w[1] == "lost")
            out->kind = K::FocusLost;
        else if (w[1] == "back")
            out->kind = K::FocusBack;
        else
            return false;
        return true;
    }
    if (verb == "display") {
        out->kind = K::Display;
        return numbers(1, 3, &out->a, &out->b, &out->c) && out->a > 0 && out->b > 0 && out->c >= 0;
    }
    if (verb == "capture") {
        out->kind = K::Capture;
        if (w.size() != 2) return false;
        out->text = std::string(w[1]);
        return true;
    }
    return false;
}

}  // namespace

int VirtualKeyByName(std::string_view name) {
    if (name.size() == 1) {
        unsigned char c = static_cast<unsigned char>(name[0]);
        if (std::isalpha(c)) return std::toupper(c);
        if (std::isdigit(c)) return c;
        return 0;
    }
    for (const auto& [n, vk] : kKeyNames)
        if (n == name) return vk;
    return 0;
}

bool ParseScript(std::string_view text, std::vector<ScriptLine>* lines, int* badLine) {
    lines->clear();
    int number = 0;
    while (!text.empty()) {
        ++number;
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        ScriptLine parsed;
        bool empty = false;
        if (!ParseLine(line, &parsed, &empty)) {
            *badLine = number;
            return false;
        }
        if (empty) continue;
        parsed.line = number;
        lines->push_back(std::move(parsed));
    }
    return true;
}

}  // namespace umbra::host
