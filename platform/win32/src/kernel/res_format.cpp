// The binary resource formats, read with bounds checks throughout.
#include "res_format.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace umbra::win32::res {
namespace {

// A cursor over bytes that refuses to read past the end.
struct Reader {
    std::span<const uint8_t> bytes;
    size_t at = 0;
    // Once false it stays false, so a parser can read a run of fields and test it once at the end.
    bool ok = true;

    // `at` can lie past the end after an alignment or a skip, where the plain subtraction would
    // wrap to a huge count.
    size_t Left() const { return at <= bytes.size() ? bytes.size() - at : 0; }
    uint16_t Word() {
        if (Left() < 2) return ok = false, 0;
        uint16_t v = static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
        at += 2;
        return v;
    }
    uint32_t Dword() {
        // The low word is read in its own statement because the order of two calls within one
        // expression is not fixed.
        uint32_t lo = Word();
        return lo | (static_cast<uint32_t>(Word()) << 16);
    }
    // A zero-terminated UTF-16 text, as 8-bit text (outside Latin-1: '?').
    std::string Text() {
        std::string out;
        while (ok) {
            uint16_t c = Word();
            if (!ok || c == 0) break;
            out.push_back(c < 256 ? static_cast<char>(c) : '?');
        }
        return out;
    }
    // A leading 0xFFFF word marks a number in the next word; anything else is text. Upper case
    // here matches what IdFromName does, so names compare without case.
    Id NameOrNumber() {
        Id id;
        if (Left() >= 2 && bytes[at] == 0xFF && bytes[at + 1] == 0xFF) {
            at += 2;
            id.number = Word();
            return id;
        }
        id.isNumber = false;
        id.text = Text();
        for (char& c : id.text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return id;
    }
    // Rounds up to a multiple of 4, counted from the start of `bytes`: 33 becomes 36.
    void Align4() { at = (at + 3) & ~size_t{3}; }
};

}  // namespace

Id IdFromName(const char* name) {
    Id id;
    auto value = reinterpret_cast<uintptr_t>(name);
    // A pointer value below 0x10000 is a number packed by MAKEINTRESOURCE, not an address, and
    // must not be dereferenced. Null therefore becomes number 0.
    if ((value >> 16) == 0) {
        id.number = static_cast<uint16_t>(value);
        return id;
    }
    if (name[0] == '#') {
        char* end = nullptr;
        unsigned long n = std::strtoul(name + 1, &end, 10);
        // `#101` gives number 101; `#`, `#12x` and `#70000` fail this test and are kept as names,
        // with their `#`.
        if (end && *end == '\0' && end != name + 1 && n <= 0xFFFF) {
            id.number = static_cast<uint16_t>(n);
            return id;
        }
    }
    id.isNumber = false;
    id.text = name;
    for (char& c : id.text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return id;
}

// The entries' `data` are views into `file`, so its bytes must outlive the result. One malformed
// entry rejects the whole file.
std::optional<std::vector<Entry>> ParseResFile(std::span<const uint8_t> file) {
    std::vector<Entry> entries;
    size_t at = 0;
    while (at < file.size()) {
        // 32 bytes is the smallest header: two sizes (8), two numeric ids (8) and the fixed fields
        // (16).
        if (file.size() - at < 32) return std::nullopt;
        Reader r{file, at};
        uint32_t dataSize = r.Dword();
        uint32_t headerSize = r.Dword();
        // `headerSize` is checked first so that the last subtraction cannot wrap; comparing
        // against what is left also avoids an overflowing sum.
        if (headerSize < 32 || headerSize > file.size() - at || dataSize > file.size() - at - headerSize)
            return std::nullopt;
        // Starts past the two sizes and sees the header alone, so an unterminated name cannot run
        // on into the data.
        Reader h{file.subspan(at, headerSize), 8};
        Entry e;
        e.type = h.NameOrNumber();
        e.name = h.NameOrNumber();
        h.Align4();
        h.Dword();  // data version
        h.Word();   // memory flags
        e.language = h.Word();
        h.Dword();  // version
        h.Dword();  // characteristics
        if (!h.ok) return std::nullopt;
        e.data = file.subspan(at + headerSize, dataSize);
        // The leading empty entry (type 0, name 0) only marks the format.
        if (!(e.type.isNumber && e.type.number == 0)) entries.push_back(std::move(e));
        at += headerSize + dataSize;
        // Entries start on 4-byte boundaries. This may step past the end when the last entry has
        // no padding, which simply ends the loop.
        at = (at + 3) & ~size_t{3};
    }
    return entries;
}

namespace {

constexpr uint16_t kPopup = 0x10;
constexpr uint16_t kEnd = 0x80;

bool ReadMenuItems(Reader& r, std::vector<MenuItem>* items, int depth) {
    // The top level is depth 0, so nine levels are accepted; the limit bounds the recursion on
    // hostile or damaged data.
    if (depth > 8) return false;  // deeper nesting than any menu needs: refuse
    while (r.ok) {
        MenuItem item;
        uint16_t flags = r.Word();
        // A popup has no id word; its text follows the flags directly.
        if (!(flags & kPopup)) item.id = r.Word();
        item.text = r.Text();
        // The end mark describes the place in the list, not the item, so it is not passed on.
        item.flags = static_cast<uint16_t>(flags & ~kEnd);
        if (!r.ok) return false;
        if ((flags & kPopup) && !ReadMenuItems(r, &item.popup, depth + 1)) return false;
        items->push_back(std::move(item));
        // Tested after the popup's children are read, since they come before the next item of this
        // level. A popup's own end mark closes this list, not its child's.
        if (flags & kEnd) return true;
    }
    return false;
}

}  // namespace

std::optional<std::vector<MenuItem>> ParseMenu(std::span<const uint8_t> data) {
    Reader r{data};
    uint16_t version = r.Word();
    uint16_t headerSize = r.Word();
    if (!r.ok || version != 0) return std::nullopt;
    r.at += headerSize;
    // The skip above is not bounds-checked by the reader. Landing exactly at the end passes here,
    // but then reading the first item fails.
    if (r.at > data.size()) return std::nullopt;
    std::vector<MenuItem> items;
    if (!ReadMenuItems(r, &items, 0)) return std::nullopt;
    return items;
}

std::optional<std::vector<Accel>> ParseAccelerators(std::span<const uint8_t> data) {
    std::vector<Accel> table;
    Reader r{data};
    // The table carries no count: its last entry has bit 0x80 set, and data that runs out before
    // that is refused.
    while (true) {
        uint16_t flags = r.Word();
        uint16_t key = r.Word();
        uint16_t command = r.Word();
        r.Word();  // padding
        if (!r.ok) return std::nullopt;
        table.push_back(Accel{static_cast<uint8_t>(flags & 0x7F), key, command});
        if (flags & 0x80) return table;
    }
}

std::optional<uint16_t> PickIcon(std::span<const uint8_t> group, int size) {
    Reader r{group};
    r.Word();
    uint16_t type = r.Word();
    uint16_t count = r.Word();
    if (!r.ok || type != 1 || count == 0) return std::nullopt;
    std::optional<uint16_t> best;
    int bestScore = 1 << 30;
    for (uint16_t i = 0; i < count; ++i) {
        // Peeks at the width byte; at the end of the data it yields 0 and the reads below then
        // fail.
        int width = r.bytes.size() > r.at ? r.bytes[r.at] : 0;
        r.at += 4;
        r.Word();             // planes
        int bits = r.Word();  // bits per pixel
        r.Dword();            // bytes
        uint16_t id = r.Word();
        if (!r.ok) return std::nullopt;
        // One byte cannot hold 256, so the format writes it as 0.
        if (width == 0) width = 256;
        // Width outweighs depth, which adds at most 32. For size 32, a 32-wide 8-bit icon scores
        // 24 and a 48-wide 32-bit one 1024. On a tie the earlier icon stays.
        int score = std::abs(width - size) * 64 + (32 - std::min(bits, 32));
        if (score < bestScore) bestScore = score, best = id;
    }
    return best;
}

std::optional<IconImage> ParseIconImage(std::span<const uint8_t> data) {
    Reader r{data};
    uint32_t headerSize = r.Dword();
    int32_t width = static_cast<int32_t>(r.Dword());
    // The stored height covers the colour rows and the mask rows together: 64 for an icon 32 high.
    int32_t height2 = static_cast<int32_t>(r.Dword());
    r.Word();  // planes
    uint16_t bits = r.Word();
    uint32_t compression = r.Dword();
    r.Dword();
    r.Dword();
    r.Dword();
    uint32_t used = r.Dword();
    if (!r.ok || headerSize < 40 || headerSize > data.size() || compression != 0 || width <= 0 || width > 256 ||
        height2 <= 0 || height2 > 512 || (height2 & 1))
        return std::nullopt;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return std::nullopt;
    const int height = height2 / 2;
    // A count of 0 means the full palette, such as 16 colours at 4 bits.
    size_t paletteSize = bits <= 8 ? (used ? used : (1u << bits)) : 0;
    if (paletteSize > 256) return std::nullopt;
    size_t at = headerSize;
    if (data.size() - at < paletteSize * 4) return std::nullopt;
    std::span<const uint8_t> palette = data.subspan(at, paletteSize * 4);
    at += paletteSize * 4;
    // Rows are padded to 4 bytes: 17 pixels at 4 bits are 68 bits, hence 12 bytes.
    const size_t colourStride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
    const size_t maskStride = ((static_cast<size_t>(width) + 31) / 32) * 4;
    if (data.size() - at < colourStride * height + maskStride * height) return std::nullopt;
    std::span<const uint8_t> colour = data.subspan(at, colourStride * height);
    std::span<const uint8_t> mask = data.subspan(at + colourStride * height, maskStride * height);
    IconImage img;
    img.width = width;
    img.height = height;
    img.colour.resize(static_cast<size_t>(width) * height);
    img.mask.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = colour.data() + colourStride * static_cast<size_t>(height - 1 - y);  // bottom-up
        const uint8_t* mrow = mask.data() + maskStride * static_cast<size_t>(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            uint32_t bgra = 0;
            if (bits == 32) {
                std::memcpy(&bgra, row + x * 4, 4);
            } else if (bits == 24) {
                bgra = row[x * 3] | (row[x * 3 + 1] << 8) | (row[x * 3 + 2] << 16) | 0xFF000000u;
            } else {
                size_t bit = static_cast<size_t>(x) * bits;
                // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4 and x
                // = 1 by 0.
                unsigned index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                // An index beyond a short palette leaves the pixel 0 instead of reading outside
                // it.
                if (index < paletteSize)
                    bgra = palette[index * 4] | (palette[index * 4 + 1] << 8) | (palette[index * 4 + 2] << 16) |
                           0xFF000000u;
            }
            bool transparent = (mrow[x / 8] >> (7 - x % 8)) & 1;
            size_t i = static_cast<size_t>(y) * width + x;
            img.mask[i] = transparent ? 1 : 0;
            // 32-bit pixels keep their own alpha; the others were made opaque above and lose it
            // where the mask bit is set.
            if (bits < 32 && transparent) bgra &= 0x00FFFFFF;
            img.colour[i] = bgra;
        }
    }
    return img;
}

}  // namespace umbra::win32::res
