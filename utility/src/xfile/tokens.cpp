// .x file tokens: the 16-byte header, MSZIP decompression, and the text and
// binary encodings turned into one token stream. Binary integer and float
// lists become one token per element, so the parser never sees the encoding.
// Every read is bounds-checked; anything unexpected is D3DXERR_INVALIDDATA.
#include "xfile/xfile.h"

#include <zlib.h>

#include <charconv>
#include <cstring>

namespace umbra::d3dx::xfile {
namespace {

// InflateMsZip also relies on this size, because the total stored in a compressed file counts the
// header too.
constexpr size_t kHeaderSize = 16;

// Compares exactly four bytes with no bounds check of its own, so the caller must already know
// that the file holds at least at + 4 bytes and pass a text of four characters or more.
bool HeaderField(std::span<const std::byte> file, size_t at, const char* text) {
    return std::memcmp(file.data() + at, text, 4) == 0;
}

// Forward cursor over borrowed bytes, used both for binary tokens and for compressed blocks. A
// read either succeeds and advances or returns false and leaves the position alone. Since at_
// moves only after a length check, it cannot pass the end, and the subtraction in Left() cannot
// wrap.
class Reader {
public:
    explicit Reader(std::span<const std::byte> bytes) : bytes_(bytes) {}
    size_t Left() const { return bytes_.size() - at_; }
    bool ReadU16(uint32_t& v) {
        if (Left() < 2) return false;
        v = uint32_t(bytes_[at_]) | uint32_t(bytes_[at_ + 1]) << 8;
        at_ += 2;
        return true;
    }
    bool ReadU32(uint32_t& v) {
        if (Left() < 4) return false;
        std::memcpy(&v, bytes_.data() + at_, 4);
        at_ += 4;
        return true;
    }
    // Looks at two bytes without consuming them, so the caller can decide how long the upcoming
    // token is before moving on.
    bool Peek16(size_t ahead, uint32_t& v) const {
        if (Left() < ahead + 2) return false;
        v = uint32_t(bytes_[at_ + ahead]) | uint32_t(bytes_[at_ + ahead + 1]) << 8;
        return true;
    }
    bool ReadBytes(size_t n, std::span<const std::byte>& out) {
        if (Left() < n) return false;
        out = bytes_.subspan(at_, n);
        at_ += n;
        return true;
    }
    bool Skip(size_t n) {
        std::span<const std::byte> ignored;
        return ReadBytes(n, ignored);
    }

private:
    std::span<const std::byte> bytes_;
    size_t at_ = 0;
};

// The text goes in first, so its index is the new size minus one: the first text gets 0, the
// second 1. The token's numeric fields stay zero.
void AddText(TokenStream& out, Kind kind, std::string text) {
    out.texts.push_back(std::move(text));
    out.tokens.push_back({kind, 0, 0, static_cast<uint32_t>(out.texts.size() - 1)});
}

// ---- binary ----

bool TokenizeBinary(std::span<const std::byte> body, bool doubles, TokenStream& out) {
    Reader r(body);
    // Each pass reads one two-byte code and its payload. A single byte left at the end cannot form
    // a code, so it fails the file.
    while (r.Left()) {
        uint32_t code = 0, count = 0, value = 0;
        std::span<const std::byte> raw;
        if (!r.ReadU16(code)) return false;
        switch (code) {
        case 1:  // name
        case 2:  // string
            if (!r.ReadU32(count) || !r.ReadBytes(count, raw)) return false;
            AddText(out, code == 1 ? Kind::Name : Kind::String,
                    std::string(reinterpret_cast<const char*>(raw.data()), raw.size()));
            if (code == 2) {
                // Writers end a string with a comma or semicolon token stored
                // in either two or four bytes.
                uint32_t term = 0, high = 1;
                // The four-byte form is 13 00 00 00. Left to the main loop, its upper half would
                // be read as code 0 and rejected, so all four bytes are skipped here and no
                // separator token results. In the two-byte form the next two bytes are normally a
                // nonzero code, so nothing is skipped and the main loop emits the Comma or
                // Semicolon itself. At the end of the data the second peek fails, which also
                // leaves the token to the loop.
                if (r.Peek16(0, term) && (term == 0x13 || term == 0x14) && r.Peek16(2, high) && high == 0) r.Skip(4);
            }
            break;
        case 3:
            if (!r.ReadU32(value)) return false;
            out.tokens.push_back({Kind::Integer, value, double(value)});
            break;
        case 5:
            // Only the presence of the GUID is recorded; its 16 bytes are dropped.
            if (!r.Skip(16)) return false;
            out.tokens.push_back({Kind::Guid});
            break;
        case 6:
            // Dividing the bytes left avoids a product that could wrap: with 9 bytes left, 9 / 4 =
            // 2, so a count of 3 is refused. The check covers the whole list, which is why the
            // reads in the loop ignore their results.
            if (!r.ReadU32(count) || r.Left() / 4 < count) return false;
            for (uint32_t i = 0; i < count; ++i) {
                r.ReadU32(value);
                out.tokens.push_back({Kind::Integer, value, double(value)});
            }
            break;
        case 7: {
            // The element width comes from the file header, not from the token, so a wrong flag
            // would misplace everything after the list.
            const size_t size = doubles ? 8 : 4;
            if (!r.ReadU32(count) || r.Left() / size < count) return false;
            for (uint32_t i = 0; i < count; ++i) {
                r.ReadBytes(size, raw);
                double d;
                if (doubles) {
                    std::memcpy(&d, raw.data(), 8);
                } else {
                    float f;
                    std::memcpy(&f, raw.data(), 4);
                    d = f;
                }
                out.tokens.push_back({Kind::Float, 0, d});
            }
            break;
        }
        case 0x0a: out.tokens.push_back({Kind::OpenBrace}); break;
        case 0x0b: out.tokens.push_back({Kind::CloseBrace}); break;
        case 0x0c: out.tokens.push_back({Kind::OpenParen}); break;
        case 0x0d: out.tokens.push_back({Kind::CloseParen}); break;
        case 0x0e: out.tokens.push_back({Kind::OpenBracket}); break;
        case 0x0f: out.tokens.push_back({Kind::CloseBracket}); break;
        case 0x10: out.tokens.push_back({Kind::OpenAngle}); break;
        case 0x11: out.tokens.push_back({Kind::CloseAngle}); break;
        case 0x12: out.tokens.push_back({Kind::Dot}); break;
        case 0x13: out.tokens.push_back({Kind::Comma}); break;
        case 0x14: out.tokens.push_back({Kind::Semicolon}); break;
        case 0x1f: out.tokens.push_back({Kind::Template}); break;
        default:
            // These codes carry no payload and share one kind. The parser accepts them only where
            // it skips a body, which looks at nothing but braces.
            if (code >= 0x28 && code <= 0x34) {
                out.tokens.push_back({Kind::TypeKeyword});
                break;
            }
            return false;
        }
    }
    return true;
}

// ---- text ----

bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
// Exporters put more into names than the format's letters, digits and
// underscore ("Material.001", "Box-01", "pCube1|pCubeShape1"): anything
// printable that is not a delimiter continues a name.
bool IsNameChar(char c) { return c > ' ' && c < 0x7f && !std::strchr("{}()[]<>,;\"#", c); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool TokenizeText(std::string_view s, TokenStream& out) {
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        const char c = s[i];
        // A NUL byte counts as white space, so zero padding does not fail the file.
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' || c == '\0') {
            ++i;
        } else if (c == '#' || (c == '/' && i + 1 < n && s[i + 1] == '/')) {
            while (i < n && s[i] != '\n') ++i;
        } else if (c == '"') {
            std::string text;
            for (++i;; ++i) {
                if (i >= n) return false;
                if (s[i] == '"') break;
                // Only an escaped backslash or quote loses its backslash. In "tex\wood.bmp" the
                // backslash is kept, so paths with single backslashes survive.
                if (s[i] == '\\' && i + 1 < n && (s[i + 1] == '\\' || s[i + 1] == '"')) ++i;
                text += s[i];
            }
            ++i;
            AddText(out, Kind::String, std::move(text));
        } else if (c == '<') {
            while (i < n && s[i] != '>') ++i;
            if (i >= n) return false;
            ++i;
            out.tokens.push_back({Kind::Guid});
        } else if (IsDigit(c) || ((c == '-' || c == '+' || c == '.') && i + 1 < n &&
                                  (IsDigit(s[i + 1]) || (s[i + 1] == '.' && i + 2 < n && IsDigit(s[i + 2]))))) {
            // A sign continues the number only right after e or E: "1e-5" is one token, while
            // "1-2" gives 1 and then -2. The scan is loose, so "1.2.3" is taken whole and then
            // rejected because from_chars stops after "1.2".
            size_t end = i + 1;
            while (end < n && (IsDigit(s[end]) || s[end] == '.' || s[end] == 'e' || s[end] == 'E' ||
                               ((s[end] == '-' || s[end] == '+') && (s[end - 1] == 'e' || s[end - 1] == 'E'))))
                ++end;
            const std::string_view text = s.substr(i, end - i);
            // std::from_chars accepts a leading minus but not a plus, so the plus is stepped over.
            const char* first = text.data() + (text[0] == '+' ? 1 : 0);
            double d = 0;
            const auto [ptr, ec] = std::from_chars(first, text.data() + text.size(), d);
            if (ec != std::errc() || ptr != text.data() + text.size()) return false;
            // "5" becomes an Integer with both fields set to 5, while "5.0" and "-5" become
            // Floats. Digits too large for 32 bits, such as 4294967296, fail the second conversion
            // and also become a Float, which the parser refuses where it needs a count or an
            // index.
            bool integral = text.find_first_of(".eE-") == std::string_view::npos;
            uint32_t u = 0;
            if (integral) {
                const auto [p2, e2] = std::from_chars(first, text.data() + text.size(), u);
                integral = e2 == std::errc() && p2 == text.data() + text.size();
            }
            out.tokens.push_back({integral ? Kind::Integer : Kind::Float, u, d});
            i = end;
        } else if (IsNameStart(c)) {
            size_t end = i + 1;
            while (end < n && IsNameChar(s[end])) ++end;
            // The keyword test is case-sensitive, unlike the parser's type names: "Template" stays
            // an ordinary Name.
            std::string name(s.substr(i, end - i));
            if (name == "template")
                out.tokens.push_back({Kind::Template});
            else
                AddText(out, Kind::Name, std::move(name));
            i = end;
        } else {
            // '<' was consumed above as the start of a GUID, so a stray '>' ends in the default
            // case and fails.
            Kind kind;
            switch (c) {
            case '{': kind = Kind::OpenBrace; break;
            case '}': kind = Kind::CloseBrace; break;
            case '(': kind = Kind::OpenParen; break;
            case ')': kind = Kind::CloseParen; break;
            case '[': kind = Kind::OpenBracket; break;
            case ']': kind = Kind::CloseBracket; break;
            case '.': kind = Kind::Dot; break;
            case ',': kind = Kind::Comma; break;
            case ';': kind = Kind::Semicolon; break;
            default: return false;
            }
            out.tokens.push_back({kind});
            ++i;
        }
    }
    return true;
}

}  // namespace

HRESULT InflateMsZip(std::span<const std::byte> afterHeader, std::vector<std::byte>& out) {
    Reader r(afterHeader);
    uint32_t total = 0;
    if (!r.ReadU32(total) || total < kHeaderSize) return D3DXERR_INVALIDDATA;
    // A stored total of 116 means 100 bytes of output. The check above keeps this subtraction from
    // wrapping.
    const size_t expected = total - kHeaderSize;
    out.clear();
    z_stream z{};
    // Negative window bits select raw deflate, without a zlib header or checksum. One stream state
    // serves all blocks and is released after the loop, so errors inside it must break rather than
    // return.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return E_OUTOFMEMORY;
    HRESULT hr = S_OK;
    while (out.size() < expected) {
        uint32_t plainSize = 0, packedSize = 0;
        std::span<const std::byte> packed;
        // packedSize includes the two signature bytes, hence the minimum of 2. Limiting plainSize
        // to what is still expected keeps the output from outgrowing the declared total.
        if (!r.ReadU16(plainSize) || !r.ReadU16(packedSize) || packedSize < 2 || !r.ReadBytes(packedSize, packed) ||
            packed[0] != std::byte{'C'} || packed[1] != std::byte{'K'} || plainSize > expected - out.size()) {
            hr = D3DXERR_INVALIDDATA;
            break;
        }
        inflateReset(&z);
        // The reset discards the window, so the last 32768 bytes of output, or fewer if there are
        // not that many, are supplied again. This must come before the resize, or the dictionary
        // would include the new block's still empty space.
        if (!out.empty()) {
            const size_t dict = std::min<size_t>(out.size(), 32768);
            inflateSetDictionary(&z, reinterpret_cast<const Bytef*>(out.data() + out.size() - dict),
                                 static_cast<uInt>(dict));
        }
        const size_t start = out.size();
        out.resize(start + plainSize);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<std::byte*>(packed.data() + 2));
        z.avail_in = packedSize - 2;
        z.next_out = reinterpret_cast<Bytef*>(out.data() + start);
        z.avail_out = plainSize;
        // The block must end its deflate stream and fill exactly plainSize bytes; a shorter or
        // longer result is an error.
        const int status = inflate(&z, Z_FINISH);
        if (status != Z_STREAM_END || z.avail_out != 0) {
            hr = D3DXERR_INVALIDDATA;
            break;
        }
    }
    inflateEnd(&z);
    return hr;
}

HRESULT Tokenize(std::span<const std::byte> file, TokenStream& out) {
    out = {};
    // The size test comes first because the comparisons after it read the header unchecked. Only
    // the major version "03" is compared; the minor digits are ignored.
    if (file.size() < kHeaderSize || !HeaderField(file, 0, "xof ") || std::memcmp(file.data() + 4, "03", 2) != 0)
        return D3DXERR_INVALIDDATA;
    // The float size must be valid for text files too, though only the binary tokenizer uses it.
    const bool doubles = HeaderField(file, 12, "0064");
    if (!doubles && !HeaderField(file, 12, "0032")) return D3DXERR_INVALIDDATA;
    const bool text = HeaderField(file, 8, "txt ") || HeaderField(file, 8, "tzip");
    const bool binary = HeaderField(file, 8, "bin ") || HeaderField(file, 8, "bzip");
    if (!text && !binary) return D3DXERR_INVALIDDATA;
    std::span<const std::byte> body = file.subspan(kHeaderSize);
    // Declared at this level because body may point into it until tokenizing ends. Token texts are
    // copies, so the stream does not depend on it afterwards.
    std::vector<std::byte> inflated;
    if (HeaderField(file, 8, "tzip") || HeaderField(file, 8, "bzip")) {
        if (HRESULT hr = InflateMsZip(body, inflated); FAILED(hr)) return hr;
        body = inflated;
    }
    try {
        const bool ok = text ? TokenizeText({reinterpret_cast<const char*>(body.data()), body.size()}, out)
                             : TokenizeBinary(body, doubles, out);
        return ok ? S_OK : D3DXERR_INVALIDDATA;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

}  // namespace umbra::d3dx::xfile
