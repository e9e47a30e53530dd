// Face matching with fontconfig, sizing and glyph rendering with FreeType,
// and GDI's text metrics derived from the face's tables.
#include "gdi_font_face.h"

#include "unicode.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

namespace umbra::win32::gdi {
namespace {

// Where a face lives and what it is, as fontconfig matched it.
struct FaceMatch {
    // The defaults below stand for any property fontconfig doesn't report; an empty `file`,
    // however, makes MatchFace give up.
    std::string file;
    int index = 0;
    std::string family;
    int weight = FW_NORMAL;  // OpenType scale
    bool italic = false;
    bool monospace = false;
};

std::string Lower(const char* s) {
    std::string out;
    // The cast matters: passing tolower a negative char, as bytes above 127 can be, is undefined.
    for (; *s; ++s) out += (char)std::tolower((unsigned char)*s);
    return out;
}

// Windows user-interface and raster font names have no metric-compatible
// face on a Linux desktop; they get the nearest installed family by kind.
// Everything else goes to fontconfig by its own name.
std::string FamilyToAsk(const LOGFONTA& log) {
    const std::string name = Lower(log.lfFaceName);
    static const char* const sansNames[] = {"",       "system",   "ms shell dlg", "ms shell dlg 2", "ms sans serif",
                                            "tahoma", "segoe ui", "small fonts"};
    static const char* const monoNames[] = {"courier", "fixedsys", "terminal"};
    // The high four bits hold the family, the low two the pitch.
    const int family = log.lfPitchAndFamily & 0xF0;
    const bool fixed = (log.lfPitchAndFamily & 0x03) == FIXED_PITCH;
    // Names are compared whole, so "courier" is replaced here while "courier new" goes on to
    // fontconfig.
    for (const char* n : monoNames)
        if (name == n) return "Liberation Mono";
    for (const char* n : sansNames) {
        if (name != n) continue;
        // Pitch is tested before family, so "system" asked for with FIXED_PITCH becomes Liberation
        // Mono, and "tahoma" with FF_ROMAN becomes Liberation Serif.
        if (fixed || family == FF_MODERN) return "Liberation Mono";
        if (family == FF_ROMAN) return "Liberation Serif";
        return "Liberation Sans";
    }
    return log.lfFaceName;
}

// Fontconfig, the FreeType library and the faces opened with it, torn down
// together so that no face outlives its library.
struct FontSystem {
    bool fontconfig = false;
    FT_Library library = nullptr;
    std::map<std::string, std::unique_ptr<RealizedFont>> cache;
    FontSystem() {
        fontconfig = FcInit();
        FT_Init_FreeType(&library);
    }
    ~FontSystem() {
        // Must be done here: members are destroyed after this body has run, and by then the
        // library the faces need would be gone.
        cache.clear();
        FT_Done_FreeType(library);
        if (fontconfig) FcFini();
    }
};

// Built on first use and kept until the program ends, so fontconfig and FreeType start only once a
// font is needed.
FontSystem& Fonts() {
    static FontSystem system;
    return system;
}

FT_Library Library() { return Fonts().library; }

// Asks fontconfig for the closest installed face. That may be of another family, weight or slant,
// so what was found is read back, and FreeTypeFont makes up for a missing bold or italic.
std::optional<FaceMatch> MatchFace(const std::string& family, int weight, bool italic) {
    if (!Fonts().fontconfig) return std::nullopt;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions have to come before FcFontMatch, which expects a pattern completed by the
    // configuration rules and the defaults.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return std::nullopt;
    FaceMatch m;
    FcChar8* text = nullptr;
    int value = 0;
    // These strings belong to `match`, so they are copied into FaceMatch before it is destroyed.
    if (FcPatternGetString(match, FC_FILE, 0, &text) == FcResultMatch) m.file = reinterpret_cast<char*>(text);
    if (FcPatternGetInteger(match, FC_INDEX, 0, &value) == FcResultMatch) m.index = value;
    if (FcPatternGetString(match, FC_FAMILY, 0, &text) == FcResultMatch) m.family = reinterpret_cast<char*>(text);
    if (FcPatternGetInteger(match, FC_WEIGHT, 0, &value) == FcResultMatch) m.weight = FcWeightToOpenType(value);
    // Any slant other than roman counts as italic, so an oblique face isn't sheared a second time.
    if (FcPatternGetInteger(match, FC_SLANT, 0, &value) == FcResultMatch) m.italic = value != FC_SLANT_ROMAN;
    if (FcPatternGetInteger(match, FC_SPACING, 0, &value) == FcResultMatch) m.monospace = value >= FC_MONO;
    FcPatternDestroy(match);
    if (m.file.empty()) return std::nullopt;
    return m;
}

// Rounds to the nearest whole number, with halves going away from zero.
LONG Round(double v) { return (LONG)std::lround(v); }

class FreeTypeFont final : public RealizedFont {
public:
    // Takes ownership of `face`, which the destructor releases. The style flags and the character
    // size must be set before the metrics, because the average width may call Glyph, which renders
    // with them.
    FreeTypeFont(FT_Face face, const FaceMatch& match, const LOGFONTA& log) : face_(face), family_(match.family) {
        const int requested = log.lfWeight == FW_DONTCARE ? FW_NORMAL : (int)log.lfWeight;
        // Bold is synthesized only if the request is semibold or heavier and the matched face is
        // lighter than that.
        bold_ = requested >= FW_SEMIBOLD && match.weight < FW_SEMIBOLD;
        oblique_ = log.lfItalic && !match.italic;
        mono_ = log.lfQuality == NONANTIALIASED_QUALITY;

        const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        const TT_HoriHeader* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
        const double units = face->units_per_EM ? face->units_per_EM : 2048;
        // GDI's cell: the Windows ascent and descent of the face.
        double winAscent = os2 && os2->usWinAscent ? os2->usWinAscent : face->ascender;
        // FreeType's descender is negative below the baseline, whereas the Windows descent is
        // positive, hence the sign change.
        double winDescent = os2 && (os2->usWinAscent || os2->usWinDescent) ? os2->usWinDescent : -face->descender;
        // Guards the division below against a face that reports no height.
        if (winAscent + winDescent <= 0) winAscent = units, winDescent = 0;
        double em;  // pixels
        // A negative height gives the em size, a positive one the whole cell, and 0 falls back to
        // 12 pixels. With 2048 units, ascent 1854 and descent 434, a height of 20 gives em = 20 *
        // 2048 / 2288 = 17.9, while -16 gives em = 16 and a cell of 17.875, rounded to 18.
        if (log.lfHeight < 0)
            em = -(double)log.lfHeight;
        else if (log.lfHeight > 0)
            em = log.lfHeight * units / (winAscent + winDescent);
        else
            em = 12.0;
        const double scale = em / units;
        // The size is in 64ths of a point; at 72 dots per inch a point is exactly one pixel.
        FT_Set_Char_Size(face, 0, (FT_F26Dot6)std::lround(em * 64.0), 72, 72);

        TEXTMETRICA& tm = metrics_;
        tm.tmHeight = std::max<LONG>(1, Round((winAscent + winDescent) * scale));
        tm.tmAscent = Round(winAscent * scale);
        // Found by subtraction rather than rounded by itself, so ascent and descent add up to the
        // height. In the -16 example the ascent is 14 and the descent 18 - 14 = 4.
        tm.tmDescent = tm.tmHeight - tm.tmAscent;
        tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - Round(em));
        // The part of the face's own line spacing that exceeds the Windows cell, or 0 if the cell
        // is larger.
        if (hhea)
            tm.tmExternalLeading = std::max<LONG>(
                0, Round((hhea->Ascender - hhea->Descender + hhea->Line_Gap - winAscent - winDescent) * scale));
        tm.tmAveCharWidth = os2 && os2->xAvgCharWidth > 0 ? Round(os2->xAvgCharWidth * scale) : Glyph('x').advance;
        tm.tmMaxCharWidth = Round((hhea ? hhea->advance_Width_Max : face->max_advance_width) * scale) + (bold_ ? 1 : 0);
        if (bold_) tm.tmAveCharWidth += 1;
        tm.tmWeight = bold_ ? FW_BOLD : match.weight;
        tm.tmOverhang = 0;
        tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = 96;
        tm.tmFirstChar = 0x20;
        tm.tmLastChar = 0xFF;
        tm.tmDefaultChar = 0x1F;
        tm.tmBreakChar = 0x20;
        tm.tmItalic = log.lfItalic ? 0xFF : 0;
        tm.tmUnderlined = log.lfUnderline ? 0xFF : 0;
        tm.tmStruckOut = log.lfStrikeOut ? 0xFF : 0;
        // TMPF_FIXED_PITCH set means variable pitch, as GDI has it.
        tm.tmPitchAndFamily = (BYTE)((match.monospace ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR |
                                     (FT_IS_SFNT(face) ? TMPF_TRUETYPE : 0) | (log.lfPitchAndFamily & 0xF0));
        tm.tmCharSet = ANSI_CHARSET;

        // FreeType gives the position as negative below the baseline. Both values are at least 1,
        // so the underline stays visible at small sizes.
        underlineOffset_ = std::max(1, (int)Round(-face->underline_position * scale));
        underlineThickness_ = std::max(1, (int)Round(face->underline_thickness * scale));
    }
    ~FreeTypeFont() override { FT_Done_Face(face_); }

    const TEXTMETRICA& Metrics() const override { return metrics_; }
    const std::string& Family() const override { return family_; }
    int UnderlineOffset() const override { return underlineOffset_; }
    int UnderlineThickness() const override { return underlineThickness_; }

    // Renders a character on first use and keeps the result, including the image of a failed
    // attempt, so a failure isn't retried. The reference is good as long as this font lives.
    const GlyphImage& Glyph(unsigned char c) override {
        std::optional<GlyphImage>& slot = glyphs_[c];
        if (!slot) slot = Render(c);
        return *slot;
    }

private:
    GlyphImage Render(unsigned char c) {
        GlyphImage image;
        const FT_UInt index = FT_Get_Char_Index(face_, WideOfAnsi(c));
        // Embedded bitmaps are refused so that the outline steps below can be applied.
        const FT_Int32 flags = FT_LOAD_NO_BITMAP | (mono_ ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
        if (FT_Load_Glyph(face_, index, flags) != 0) return image;
        FT_GlyphSlot slot = face_->glyph;
        // Rounds from 64ths of a pixel: 500 becomes 532 >> 6 = 8.
        image.advance = (int)((slot->advance.x + 32) >> 6);
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            if (bold_) {
                // One pixel wider, as GDI's synthetic bold.
                FT_Outline_EmboldenXY(&slot->outline, 64, 0);
                image.advance += 1;
            }
            // Reshaping must come before FT_Render_Glyph, which turns the outline into a bitmap.
            if (oblique_) {
                // Entries are 16.16 fixed point. 0x366A is about 0.21, so a point 10 pixels above
                // the baseline moves right by about 2 pixels and the baseline itself stays put.
                FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};
                FT_Outline_Transform(&slot->outline, &shear);
            }
        }
        // If rendering fails, the image has no pixels but keeps its advance, so the text after it
        // is still placed correctly.
        if (FT_Render_Glyph(slot, mono_ ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return image;
        const FT_Bitmap& bm = slot->bitmap;
        image.left = slot->bitmap_left;
        image.top = slot->bitmap_top;
        image.width = (int)bm.width;
        image.rows = (int)bm.rows;
        image.coverage.assign((size_t)image.width * (size_t)image.rows, 0);
        for (int y = 0; y < image.rows; ++y) {
            // Rows are `pitch` bytes apart, which can differ from the width because of padding or
            // packed bits.
            const uint8_t* row = bm.buffer + (ptrdiff_t)y * bm.pitch;
            for (int x = 0; x < image.width; ++x) {
                uint8_t v;
                // Monochrome rows hold eight pixels a byte, highest bit first: x = 10 is byte 1,
                // mask 0x20. They are widened to 0 or 255 so that both modes yield one byte a
                // pixel.
                if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                    v = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
                else
                    v = row[x];
                image.coverage[(size_t)y * image.width + x] = v;
            }
        }
        return image;
    }

    FT_Face face_;
    std::string family_;
    bool bold_ = false;
    bool oblique_ = false;
    bool mono_ = false;
    TEXTMETRICA metrics_{};
    int underlineOffset_ = 1;
    int underlineThickness_ = 1;
    // One slot for each value of an unsigned char; an empty slot means not rendered yet.
    std::array<std::optional<GlyphImage>, 256> glyphs_;
};

// Realized fonts by everything that changes their pixels. Few fonts are ever
// made; past the limit the cache starts over.
constexpr size_t kCacheLimit = 64;

// Fields are reduced to what matters, so "Arial" and "ARIAL" share an entry and any non-zero
// italic counts as 1. The separators keep neighbouring numbers apart. Arial at -16, weight 400,
// with all else 0, gives "arial|-16|400|0|0|0".
std::string CacheKey(const LOGFONTA& log) {
    char face[LF_FACESIZE + 1] = {};
    std::memcpy(face, log.lfFaceName, LF_FACESIZE);
    return Lower(face) + '|' + std::to_string(log.lfHeight) + '|' + std::to_string(log.lfWeight) + '|' +
           std::to_string(log.lfItalic ? 1 : 0) + '|' +
           std::to_string(log.lfQuality == NONANTIALIASED_QUALITY ? 1 : 0) + '|' + std::to_string(log.lfPitchAndFamily);
}

std::unique_ptr<RealizedFont> Load(const LOGFONTA& log) {
    const int weight = log.lfWeight == FW_DONTCARE ? FW_NORMAL : (int)log.lfWeight;
    std::optional<FaceMatch> match = MatchFace(FamilyToAsk(log), weight, log.lfItalic != 0);
    // Reached only if the first search yields no usable file; an unknown name normally gets a
    // substitute from fontconfig itself.
    if (!match) match = MatchFace("sans-serif", weight, log.lfItalic != 0);
    if (!match || !Library()) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(Library(), match->file.c_str(), match->index, &face) != 0) return nullptr;
    return std::make_unique<FreeTypeFont>(face, *match, log);
}

}  // namespace

// The cache owns the result. Adding a font to a full cache destroys all earlier ones, so a pointer
// must not be held across another call.
RealizedFont* Realize(const LOGFONTA& font) {
    auto& cache = Fonts().cache;
    LOGFONTA log = font;
    log.lfFaceName[LF_FACESIZE - 1] = 0;
    const std::string key = CacheKey(log);
    if (auto it = cache.find(key); it != cache.end()) return it->second.get();
    std::unique_ptr<RealizedFont> loaded = Load(log);
    // Failures aren't cached, so the next call tries again, and as this check comes before the
    // clearing, they don't cost the other fonts their place.
    if (!loaded) return nullptr;
    if (cache.size() >= kCacheLimit) cache.clear();
    return cache.emplace(key, std::move(loaded)).first->second.get();
}

// Adds up whole-pixel advances without kerning, and treats line breaks like any other character.
// The cast keeps the index within 0 to 255 where char is signed.
int TextWidth(RealizedFont& font, const char* text, size_t length) {
    int width = 0;
    for (size_t i = 0; i < length; ++i) width += font.Glyph((unsigned char)text[i]).advance;
    return width;
}

}  // namespace umbra::win32::gdi
