// Reads the binary dialog template; see dialog_template.h.
#include "dialog_template.h"

#include <cstring>

namespace umbra::win32 {
namespace {

// A cursor over the template's little-endian bytes. A read that would pass the end returns false;
// a multi-part read may already have moved the position by then, so a caller gives up after a
// failure instead of retrying.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    bool Word(WORD* out) {
        // Checked before indexing: with 5 bytes and pos_ 4, 6 > 5 refuses the read.
        if (pos_ + 2 > bytes_.size()) return false;
        *out = static_cast<WORD>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
        pos_ += 2;
        return true;
    }
    bool Dword(DWORD* out) {
        WORD lo, hi;
        if (!Word(&lo) || !Word(&hi)) return false;
        *out = lo | (DWORD(hi) << 16);
        return true;
    }
    bool Short(short* out) {
        WORD w;
        if (!Word(&w)) return false;
        *out = static_cast<short>(w);
        return true;
    }
    // A zero-terminated UTF-16 string, kept as 8-bit text (code points above
    // 255 have no 8-bit form and become '?').
    bool String(std::string* out) {
        out->clear();
        // The loop ends without a return only when the bytes run out before the terminator, which
        // makes the string a failure.
        for (WORD c; Word(&c);) {
            if (c == 0) return true;
            out->push_back(c < 256 ? static_cast<char>(c) : '?');
        }
        return false;
    }
    // A string, or 0xFFFF followed by an ordinal (returned in *ordinal, string empty).
    bool StringOrOrdinal(std::string* text, WORD* ordinal) {
        WORD first;
        *ordinal = 0;
        text->clear();
        if (pos_ + 2 > bytes_.size()) return false;
        // Peeked without moving pos_, because an ordinary string needs this unit again as its
        // first character. An empty string starts with 0 and leaves both text and ordinal empty.
        first = static_cast<WORD>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
        if (first == 0xFFFF) {
            pos_ += 2;
            return Word(ordinal);
        }
        return String(text);
    }
    bool AlignDword() {
        // Rounds up to a multiple of four, counted from the start of the span, so the span must
        // begin at the template itself: 29 becomes 32, and 32 stays.
        pos_ = (pos_ + 3) & ~size_t(3);
        return pos_ <= bytes_.size();
    }
    bool Skip(size_t n) {
        if (pos_ + n > bytes_.size()) return false;
        pos_ += n;
        return true;
    }

private:
    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
};

const char* PredefinedClass(WORD atom) {
    switch (atom) {
    case 0x0080: return "BUTTON";
    case 0x0081: return "EDIT";
    case 0x0082: return "STATIC";
    case 0x0083: return "LISTBOX";
    case 0x0084: return "SCROLLBAR";
    case 0x0085: return "COMBOBOX";
    default: return nullptr;
    }
}

}  // namespace

// Fields are read strictly in stored order, as each variable-length string decides where the next
// field starts. On failure *out may hold the part read so far.
bool ParseDialogTemplate(std::span<const uint8_t> bytes, DialogTemplate* out) {
    if (!out) return false;
    *out = DialogTemplate{};
    Reader r(bytes);
    WORD count, ordinal;
    std::string ignored;
    if (!r.Dword(&out->style) || !r.Dword(&out->exStyle)) return false;
    if ((out->style & 0xFFFF0000u) == 0xFFFF0000u) return false;  // DIALOGEX: version 1, signature 0xFFFF
    if (!r.Word(&count) || !r.Short(&out->x) || !r.Short(&out->y) || !r.Short(&out->cx) || !r.Short(&out->cy))
        return false;
    if (!r.StringOrOrdinal(&ignored, &ordinal)) return false;  // menu
    if (!r.StringOrOrdinal(&ignored, &ordinal)) return false;  // window class
    if (!r.String(&out->caption)) return false;
    // Point size and face name are present only with this style; reading them without it would
    // consume the first item's bytes.
    if (out->style & DS_SETFONT) {
        if (!r.Word(&out->pointSize) || !r.String(&out->faceName)) return false;
    }
    for (WORD i = 0; i < count; ++i) {
        DialogItemTemplate item;
        WORD classAtom, textOrdinal, extra;
        // Each item starts on a DWORD boundary, while the strings before it can end on any WORD.
        if (!r.AlignDword() || !r.Dword(&item.style) || !r.Dword(&item.exStyle)) return false;
        if (!r.Short(&item.x) || !r.Short(&item.y) || !r.Short(&item.cx) || !r.Short(&item.cy) || !r.Word(&item.id))
            return false;
        if (!r.StringOrOrdinal(&item.className, &classAtom)) return false;
        // No class name means an atom was given, or an empty string with atom 0, which
        // PredefinedClass rejects.
        if (item.className.empty()) {
            const char* name = PredefinedClass(classAtom);
            if (!name) return false;
            item.className = name;
        }
        if (!r.StringOrOrdinal(&item.text, &textOrdinal)) return false;
        // Creation data is skipped by its byte count so that the next item is found.
        if (!r.Word(&extra) || !r.Skip(extra)) return false;
        out->items.push_back(std::move(item));
    }
    return true;
}

}  // namespace umbra::win32
