// Reads the headless host's script lines and the virtual-key names they use.
#include "script.h"

#include "umbra/host.h"
#include "virtual_keys.h"

#include <cctype>
#include <charconv>
#include <utility>

namespace umbra::host {
namespace {

// Turns script text into ScriptLine records and stops at the first line that cannot be read.
// ParseScript cuts out each line, drops its carriage return and comment, and passes the rest to
// ParseLine, which splits it into words and picks a branch by the first. The branches check word
// counts and ranges and resolve key names to codes, so a misspelt key fails the parse. Words are
// views into the caller's text; what a record keeps is copied.
std::vector<std::string_view> Words(std::string_view s) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        size_t start = i;
        while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        // Trailing spaces leave i equal to start, which must not add an empty word.
        if (i > start) words.push_back(s.substr(start, i - start));
    }
    return words;
}

bool Number(std::string_view word, int* value) {
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), *value);
    // The whole word has to be used: "12px" fails, and so do "+5" and a number too large for int.
    // "-5" passes, so ranges are left to the caller.
    return ec == std::errc() && end == word.data() + word.size();
}

// The numbers are those the SDL backend's Translate gives the same buttons, so scripted and real
// clicks agree.
bool Button(std::string_view word, int* button) {
    if (word == "left")
        *button = 0;
    else if (word == "right")
        *button = 1;
    else if (word == "middle")
        *button = 2;
    else if (word == "x1")
        *button = 3;
    else if (word == "x2")
        *button = 4;
    else
        return false;
    return true;
}

// Reads one line without its comment; false when it is not a known action.
bool ParseLine(std::string_view text, ScriptLine* out, bool* empty) {
    using K = ScriptLine::Kind;
    std::vector<std::string_view> w = Words(text);
    *empty = w.empty();
    // A blank or comment-only line is a success; the caller skips it by the empty flag.
    if (w.empty()) return true;
    const std::string_view verb = w[0];
    auto numbers = [&](size_t from, size_t count, int* a, int* b, int* c) {
        // Demands the exact count, so surplus words fail: "mouse move 10 20" has from 2 and count
        // 2, hence four words.
        if (w.size() != from + count) return false;
        int* slots[3] = {a, b, c};
        // Slots past count are not touched, which is why callers may pass nullptr for them.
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
        // With two words the second is a key name; down and up are directions only when a third
        // word follows.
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
        // Taken from the raw line, not the words, to keep inner and trailing spaces. Just one
        // separator is dropped, so two spaces before "a b" give " a b".
        size_t at = text.find("type") + 4;
        if (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
        out->text = std::string(text.substr(at));
        return !out->text.empty();
    }
    if (verb == "mouse" && w.size() >= 2) {
        if (w[1] == "leave") {
            out->kind = K::MouseLeave;
            return w.size() == 2;
        }
        if (w[1] == "move") {
            out->kind = K::MouseMove;
            return numbers(2, 2, &out->a, &out->b, nullptr);
        }
        if ((w[1] == "down" || w[1] == "up") && w.size() == 5) {
            out->kind = w[1] == "down" ? K::MouseDown : K::MouseUp;
            // The position follows the button: "mouse down left 10 20" gives c 0, a 10, b 20.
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
        // display [N] W H RATE: N counts from 1, the first display when left out.
        out->kind = K::Display;
        if (w.size() == 5 && (!Number(w[1], &out->d) || out->d < 1)) return false;
        // "display 2 800 600 60" has five words, so d is 2 and the sizes start at word 2. "display
        // 800 600 60" leaves d at 1 and starts at word 1; other lengths fail in numbers.
        size_t from = w.size() == 5 ? 2 : 1;
        // The sizes and rates UMBRA_DISPLAY takes.
        return numbers(from, 3, &out->a, &out->b, &out->c) && out->a > 0 && out->b > 0 && out->c >= 0 &&
               out->a <= kMaxSurfaceSide && out->b <= kMaxSurfaceSide && out->c <= 1000;
    }
    if (verb == "capture" || verb == "memory") {
        out->kind = verb == "capture" ? K::Capture : K::Memory;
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
        // These virtual keys equal the upper-case character codes, so "a" gives 65.
        if (std::isalpha(c)) return std::toupper(c);
        if (std::isdigit(c)) return c;
        return 0;
    }
    return VirtualKeyCode(name);
}

// On failure the list still holds the records read before the bad line; badLine is written only
// then.
bool ParseScript(std::string_view text, std::vector<ScriptLine>* lines, int* badLine) {
    lines->clear();
    int number = 0;
    while (!text.empty()) {
        // Blank and comment lines count too, so the number matches the one an editor shows.
        ++number;
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Cut before the words are looked at, so a `#` cannot be part of typed text or a file
        // name.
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
