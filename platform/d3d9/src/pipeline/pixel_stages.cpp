// Pixel stages: texture stages, comparisons, stencil operations, blending.
#include "pixel_stages.h"

#include "fog.h"
#include "sampler.h"

#include <algorithm>
#include <cmath>

namespace umbra::d3d9 {

namespace {

// A NaN passes through, because both of std::clamp's comparisons are false for it; SrgbColor
// therefore replaces NaN itself before encoding.
inline float Sat(float v) { return std::clamp(v, 0.0f, 1.0f); }

struct StageRegs {
    Color4 diffuse, specular, current, temp, texture;
};

// Fetches one stage argument: the low selector bits pick a register, then the modifier bits alter
// the copy, so the registers stay as they were. A selector without a case reads as opaque white.
Color4 Argument(DWORD arg, const StageRegs& r, const DrawContext& d) {
    Color4 c;
    switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: c = r.diffuse; break;
    case D3DTA_CURRENT: c = r.current; break;
    case D3DTA_TEXTURE: c = r.texture; break;
    case D3DTA_TFACTOR: c = d.textureFactor; break;
    case D3DTA_SPECULAR: c = r.specular; break;
    case D3DTA_TEMP: c = r.temp; break;
    default: c = {1, 1, 1, 1}; break;
    }
    // With both modifiers set, alpha 0.25 becomes 0.75 here and is then spread to all four
    // channels. Replicating first would give the same 0.75.
    if (arg & D3DTA_COMPLEMENT) c = {1 - c.r, 1 - c.g, 1 - c.b, 1 - c.a};
    if (arg & D3DTA_ALPHAREPLICATE) c = {c.a, c.a, c.a, c.a};
    return c;
}

// One channel of a texture operation; `a` holds arguments 0, 1, 2 of the
// channel, `alphas` the alpha factors the blend operations read.
struct Alphas {
    float diffuse, texture, factor, current;
};

// Only MULTIPLYADD and LERP read a[0], and the caller fills it with zero for the rest, so a new
// operation that uses it must also be added to the caller's two checks. Cases without Sat stay in
// 0..1 as long as their arguments and alphas do. An operation without a case passes argument 1
// through.
float Operate(DWORD op, const float a[3], const Alphas& al) {
    switch (op) {
    case D3DTOP_SELECTARG1: return a[1];
    case D3DTOP_SELECTARG2: return a[2];
    case D3DTOP_MODULATE: return a[1] * a[2];
    case D3DTOP_MODULATE2X: return Sat(a[1] * a[2] * 2);
    case D3DTOP_MODULATE4X: return Sat(a[1] * a[2] * 4);
    case D3DTOP_ADD: return Sat(a[1] + a[2]);
    // The 0.5 bias makes one argument act as a signed offset: 0.75 + 0.25 - 0.5 gives 0.5, a
    // darkening by 0.25.
    case D3DTOP_ADDSIGNED: return Sat(a[1] + a[2] - 0.5f);
    case D3DTOP_ADDSIGNED2X: return Sat((a[1] + a[2] - 0.5f) * 2);
    case D3DTOP_SUBTRACT: return Sat(a[1] - a[2]);
    case D3DTOP_ADDSMOOTH: return Sat(a[1] + a[2] - a[1] * a[2]);
    case D3DTOP_BLENDDIFFUSEALPHA: return a[1] * al.diffuse + a[2] * (1 - al.diffuse);
    case D3DTOP_BLENDTEXTUREALPHA: return a[1] * al.texture + a[2] * (1 - al.texture);
    case D3DTOP_BLENDFACTORALPHA: return a[1] * al.factor + a[2] * (1 - al.factor);
    // Argument 1 counts as already multiplied by the texture alpha, so only argument 2 is scaled;
    // the sum can pass 1 and needs the clamp, unlike the plain blends.
    case D3DTOP_BLENDTEXTUREALPHAPM: return Sat(a[1] + a[2] * (1 - al.texture));
    case D3DTOP_BLENDCURRENTALPHA: return a[1] * al.current + a[2] * (1 - al.current);
    case D3DTOP_MULTIPLYADD: return Sat(a[0] + a[1] * a[2]);
    case D3DTOP_LERP: return a[0] * a[1] + (1 - a[0]) * a[2];
    default: return a[1];
    }
}

}  // namespace

// Serves the two shortcut paths of RunTextureStages. specularAdd requires a specularVarying that
// is not negative, since the offset is applied unchecked. Alpha is left alone.
static Color4 AddSpecular(const DrawContext& d, const PixelInputs& in, Color4 c) {
    if (d.specularAdd) {
        const float* s = in.v + d.specularVarying;
        c.r = Sat(c.r + s[0]);
        c.g = Sat(c.g + s[1]);
        c.b = Sat(c.b + s[2]);
    }
    return c;
}

// Two common set-ups return early through d.combiner; everything else runs the general stage loop
// over a register set. The first four varyings must be the diffuse colour on all three paths.
Color4 RunTextureStages(const DrawContext& d, const PixelInputs& in) {
    if (d.combiner == Combiner::kDiffuse) return AddSpecular(d, in, {in.v[0], in.v[1], in.v[2], in.v[3]});
    if (d.combiner == Combiner::kModulateTexture) {
        const StageSetup& st = d.stages[0];
        Color4 t{1, 1, 1, 1};
        // Without a texture, t stays opaque white, so the product is just the diffuse colour.
        if (st.sampler.texture) {
            t = SampleTexture(st.sampler, in.v + st.coordVarying, in.slopes[0]);
        }
        // The zero alpha is a placeholder that the switch on alphaSource replaces.
        Color4 c{t.r * in.v[0], t.g * in.v[1], t.b * in.v[2], 0};
        switch (d.alphaSource) {
        case AlphaSource::kTextureTimesDiffuse: c.a = t.a * in.v[3]; break;
        case AlphaSource::kTexture: c.a = t.a; break;
        case AlphaSource::kDiffuse: c.a = in.v[3]; break;
        }
        return AddSpecular(d, in, c);
    }
    StageRegs r;
    r.diffuse = {in.v[0], in.v[1], in.v[2], in.v[3]};
    // A negative specularVarying means the draw carries no specular colour; the register then
    // reads as zero, alpha included.
    if (d.specularVarying >= 0) {
        const float* s = in.v + d.specularVarying;
        r.specular = {s[0], s[1], s[2], s[3]};
    } else {
        r.specular = {0, 0, 0, 0};
    }
    // Lets the first stage read CURRENT before any stage has written it: it sees the diffuse
    // colour.
    r.current = r.diffuse;
    r.temp = {0, 0, 0, 0};
    for (int s = 0; s < d.stageCount; ++s) {
        const StageSetup& st = d.stages[s];
        // A stage that doesn't read its texture leaves r.texture as it was, so the register can
        // still hold an earlier stage's sample.
        if (st.readsTexture) {
            if (st.sampler.texture) {
                r.texture = SampleTexture(st.sampler, in.v + st.coordVarying, in.slopes[s]);
            } else {
                r.texture = {1, 1, 1, 1};
            }
        }
        Color4 result;
        // Taken before the stage writes anything, so `current` is the alpha left by the preceding
        // stages, or the diffuse alpha in the first one.
        Alphas al{r.diffuse.a, r.texture.a, d.textureFactor.a, r.current.a};
        if (st.colorOp == D3DTOP_DOTPRODUCT3) {
            Color4 a1 = Argument(st.colorArg[1], r, d), a2 = Argument(st.colorArg[2], r, d);
            // Arguments hold signed vectors packed as 0.5 + v/2, and the factor 4 undoes both
            // halvings. Two times (1, 0.5, 0.5) gives 4 · 0.25 = 1; opposite vectors give -1,
            // clamped to 0. The result also fills alpha, which is why the alpha operation is
            // skipped below.
            float dot = Sat(
                4 * ((a1.r - 0.5f) * (a2.r - 0.5f) + (a1.g - 0.5f) * (a2.g - 0.5f) + (a1.b - 0.5f) * (a2.b - 0.5f)));
            result = {dot, dot, dot, dot};
        } else if (st.colorOp == D3DTOP_MODULATEALPHA_ADDCOLOR || st.colorOp == D3DTOP_MODULATECOLOR_ADDALPHA ||
                   st.colorOp == D3DTOP_MODULATEINVALPHA_ADDCOLOR || st.colorOp == D3DTOP_MODULATEINVCOLOR_ADDALPHA) {
            // These four mix the first argument's alpha into the colour channels, which Operate
            // cannot do as it sees one channel at a time. With c1 = 0.25, a1.a = 0.5 and c2 = 0.5,
            // MODULATEALPHA_ADDCOLOR gives 0.25 + 0.5 · 0.5 = 0.5.
            Color4 a1 = Argument(st.colorArg[1], r, d), a2 = Argument(st.colorArg[2], r, d);
            float c1[3] = {a1.r, a1.g, a1.b}, c2[3] = {a2.r, a2.g, a2.b}, out[3];
            for (int i = 0; i < 3; ++i) {
                switch (st.colorOp) {
                case D3DTOP_MODULATEALPHA_ADDCOLOR: out[i] = c1[i] + a1.a * c2[i]; break;
                case D3DTOP_MODULATECOLOR_ADDALPHA: out[i] = c1[i] * c2[i] + a1.a; break;
                case D3DTOP_MODULATEINVALPHA_ADDCOLOR: out[i] = (1 - a1.a) * c2[i] + c1[i]; break;
                // Only MODULATEINVCOLOR_ADDALPHA can get here, since the enclosing condition
                // admits just these four operations.
                default: out[i] = (1 - c1[i]) * c2[i] + a1.a; break;
                }
            }
            result = {Sat(out[0]), Sat(out[1]), Sat(out[2]), r.current.a};
        } else {
            Color4 c[3];
            // Bit i says whether argument i is read: 7 is all three, 6 is arguments 1 and 2.
            unsigned used = st.colorOp == D3DTOP_MULTIPLYADD || st.colorOp == D3DTOP_LERP ? 7 : 6;
            for (int i = 0; i < 3; ++i) c[i] = (used >> i) & 1 ? Argument(st.colorArg[i], r, d) : Color4{0, 0, 0, 0};
            float ch[3];
            for (int i = 0; i < 3; ++i) ch[i] = c[i].r;
            result.r = Operate(st.colorOp, ch, al);
            for (int i = 0; i < 3; ++i) ch[i] = c[i].g;
            result.g = Operate(st.colorOp, ch, al);
            for (int i = 0; i < 3; ++i) ch[i] = c[i].b;
            result.b = Operate(st.colorOp, ch, al);
            result.a = r.current.a;
        }
        if (st.colorOp != D3DTOP_DOTPRODUCT3) {
            if (st.alphaOp == D3DTOP_DISABLE) {
                result.a = r.current.a;
            } else {
                // The alpha arguments are read from the same registers as the colour arguments,
                // because `result` is not stored until both halves are done.
                float ch[3];
                for (int i = 0; i < 3; ++i) {
                    bool read = st.alphaOp == D3DTOP_MULTIPLYADD || st.alphaOp == D3DTOP_LERP || i > 0;
                    ch[i] = read ? Argument(st.alphaArg[i], r, d).a : 0.0f;
                }
                result.a = st.alphaOp == D3DTOP_DOTPRODUCT3 ? r.current.a : Operate(st.alphaOp, ch, al);
            }
        }
        // A stage writes one register only. After a write to TEMP, CURRENT still holds the earlier
        // result for the next stage.
        if (st.resultArg == D3DTA_TEMP)
            r.temp = result;
        else
            r.current = result;
    }
    // The output is CURRENT, so a value left in TEMP counts only if a later stage reads it.
    Color4 out = r.current;
    if (d.specularAdd) {
        out.r = Sat(out.r + r.specular.r);
        out.g = Sat(out.g + r.specular.g);
        out.b = Sat(out.b + r.specular.b);
    }
    return out;
}

namespace {

struct Factor {
    float r, g, b, a;
};

// Gives a factor for each channel, with the alpha operation's factor in `a`. `source` matters only
// for the two "both" factors, where it tells which side is being asked for.
Factor BlendFactor(DWORD f, const Color4& s, const Color4& d, const Color4& k, bool source) {
    switch (f) {
    case D3DBLEND_ZERO: return {0, 0, 0, 0};
    case D3DBLEND_ONE: return {1, 1, 1, 1};
    case D3DBLEND_SRCCOLOR: return {s.r, s.g, s.b, s.a};
    case D3DBLEND_INVSRCCOLOR: return {1 - s.r, 1 - s.g, 1 - s.b, 1 - s.a};
    case D3DBLEND_SRCALPHA: return {s.a, s.a, s.a, s.a};
    case D3DBLEND_INVSRCALPHA: return {1 - s.a, 1 - s.a, 1 - s.a, 1 - s.a};
    case D3DBLEND_DESTALPHA: return {d.a, d.a, d.a, d.a};
    case D3DBLEND_INVDESTALPHA: return {1 - d.a, 1 - d.a, 1 - d.a, 1 - d.a};
    case D3DBLEND_DESTCOLOR: return {d.r, d.g, d.b, d.a};
    case D3DBLEND_INVDESTCOLOR: return {1 - d.r, 1 - d.g, 1 - d.b, 1 - d.a};
    case D3DBLEND_SRCALPHASAT: {
        // With source alpha 0.75 and destination alpha 0.5 the colour factor is min(0.75, 0.5) =
        // 0.5, while the alpha factor is fixed at 1.
        float v = std::min(s.a, 1 - d.a);
        return {v, v, v, 1};
    }
    // The two "both" factors set the source and the destination factor at once.
    case D3DBLEND_BOTHSRCALPHA: return source ? Factor{s.a, s.a, s.a, s.a} : Factor{1 - s.a, 1 - s.a, 1 - s.a, 1 - s.a};
    case D3DBLEND_BOTHINVSRCALPHA:
        return source ? Factor{1 - s.a, 1 - s.a, 1 - s.a, 1 - s.a} : Factor{s.a, s.a, s.a, s.a};
    case D3DBLEND_BLENDFACTOR: return {k.r, k.g, k.b, k.a};
    case D3DBLEND_INVBLENDFACTOR: return {1 - k.r, 1 - k.g, 1 - k.b, 1 - k.a};
    default: return {1, 1, 1, 1};
    }
}

// Nothing is clamped here: SUBTRACT can go below 0 and the sum above 1.
float Combine(DWORD op, float s, float d) {
    switch (op) {
    case D3DBLENDOP_SUBTRACT: return s - d;
    case D3DBLENDOP_REVSUBTRACT: return d - s;
    case D3DBLENDOP_MIN: return std::min(s, d);
    case D3DBLENDOP_MAX: return std::max(s, d);
    default: return s + d;
    }
}

}  // namespace

Color4 Blend(const DrawContext& d, const Color4& src, const Color4& dst) {
    DWORD srcF = d.srcBlend, dstF = d.dstBlend;
    // A "both" source factor overrides the destination factor.
    if (srcF == D3DBLEND_BOTHSRCALPHA || srcF == D3DBLEND_BOTHINVSRCALPHA) dstF = srcF;
    Factor fs = BlendFactor(srcF, src, dst, d.blendFactor, true);
    Factor fd = BlendFactor(dstF, src, dst, d.blendFactor, false);
    Color4 out;
    // MIN and MAX ignore the factors.
    bool raw = d.blendOp == D3DBLENDOP_MIN || d.blendOp == D3DBLENDOP_MAX;
    out.r = Combine(d.blendOp, raw ? src.r : src.r * fs.r, raw ? dst.r : dst.r * fd.r);
    out.g = Combine(d.blendOp, raw ? src.g : src.g * fs.g, raw ? dst.g : dst.g * fd.g);
    out.b = Combine(d.blendOp, raw ? src.b : src.b * fs.b, raw ? dst.b : dst.b * fd.b);
    if (d.separateAlpha) {
        DWORD sa = d.srcBlendAlpha, da = d.dstBlendAlpha;
        // The "both" override applies again, because the alpha factors are chosen independently of
        // the colour factors.
        if (sa == D3DBLEND_BOTHSRCALPHA || sa == D3DBLEND_BOTHINVSRCALPHA) da = sa;
        Factor as = BlendFactor(sa, src, dst, d.blendFactor, true);
        Factor ad = BlendFactor(da, src, dst, d.blendFactor, false);
        bool rawA = d.blendOpAlpha == D3DBLENDOP_MIN || d.blendOpAlpha == D3DBLENDOP_MAX;
        out.a = Combine(d.blendOpAlpha, rawA ? src.a : src.a * as.a, rawA ? dst.a : dst.a * ad.a);
    } else {
        out.a = Combine(d.blendOp, raw ? src.a : src.a * fs.a, raw ? dst.a : dst.a * fd.a);
    }
    return out;
}

namespace {

// The varyings of pixel x of a row, divided back by 1/w.
void Interpolate(const Triangle& t, const DrawContext& d, const Plane* planes, const RowPlanes& r, float x,
                 PixelInputs& in) {
    // 1/w and the varyings over w are linear on screen, so each is evaluated from its plane and
    // multiplied by w. With q = 0.25, w is 4 and a stored 0.125 becomes 0.5. A zero q gives w = 0,
    // hence zeros instead of infinities.
    float q = r.qa * x + r.qc;
    float w = q != 0.0f ? 1.0f / q : 0.0f;
    const int n = d.varyingCount;
    for (int k = 0; k < n; ++k) in.v[k] = (r.a[k] * x + r.c[k]) * w;
    if (d.flat) {
        // Flat colours are constants, not divided by w.
        int colorEnd = d.specularVarying >= 0 ? 8 : 4;
        // Overwrites the divided values, so it must follow the loop above. The specular colour is
        // taken to sit at 4 to 7, right after the diffuse one.
        for (int k = 0; k < colorEnd; ++k) in.v[k] = r.c[k];
    }
    for (int k = 0; k < 4; ++k) in.v[k] = std::clamp(in.v[k], 0.0f, 1.0f);
    if (d.specularVarying >= 0)
        for (int k = 4; k < 8; ++k) in.v[k] = std::clamp(in.v[k], 0.0f, 1.0f);
    for (int s = 0; s < d.stageCount; ++s) {
        const StageSetup& st = d.stages[s];
        if (!st.sampler.texture || !st.sampler.needsLod) continue;
        // d(u)/dx of u = U/Q is (U_x - u·Q_x)/Q.
        CoordinateSlopes& slopes = in.slopes[s];
        // Uses coordinates already divided by 1/w, so it must come after that loop. For p.a = 0.1,
        // c = 0.5, invW.a = 0.1 and w = 4, the slope is (0.1 - 0.05) · 4 = 0.2.
        for (int k = 0; k < CoordinatesOf(st.sampler.type); ++k) {
            const Plane& p = planes[st.coordVarying + k];
            const float c = in.v[st.coordVarying + k];
            slopes.dx[k] = (p.a - c * t.invW.a) * w;
            slopes.dy[k] = (p.b - c * t.invW.b) * w;
        }
    }
}

}  // namespace

// Fog after the stages and the specular colour: f·colour + (1 - f)·fog
// colour, alpha untouched. Table fog takes the factor of the pixel's depth z
// (as stored) or eye distance w, vertex fog the interpolated vertex factor.
static Color4 ApplyFog(const Triangle& t, const DrawContext& d, const RowPlanes& r, const PixelInputs& in, float x,
                       Color4 c) {
    float f;
    if (d.fog == FogWork::kTable) {
        const float q = r.qa * x + r.qc;
        // Depth z is linear on screen and comes straight from its plane, whereas eye distance w
        // has to be recovered as the reciprocal of the interpolated 1/w.
        const float depth = d.fogFromW ? (q != 0.0f ? 1.0f / q : 0.0f) : t.z.a * x + t.z.b * r.y + t.z.c;
        f = FogFactor(d.fogTableMode, depth, d.fogStart, d.fogEnd, d.fogDensity);
    } else {
        f = std::clamp(in.v[d.fogVarying], 0.0f, 1.0f);
    }
    // A factor of 1 keeps the pixel and 0 gives pure fog: with f = 0.75, colour 0.4 and fog 0.8
    // the result is 0.3 + 0.2 = 0.5.
    c.r = f * c.r + (1 - f) * d.fogColor.r;
    c.g = f * c.g + (1 - f) * d.fogColor.g;
    c.b = f * c.b + (1 - f) * d.fogColor.b;
    return c;
}

Color4 ShadePixel(const Triangle& t, const DrawContext& d, const Plane* planes, const RowPlanes& r, int x) {
    PixelInputs in;
    Interpolate(t, d, planes, r, float(x), in);
    const Color4 c = RunTextureStages(d, in);
    return d.fog == FogWork::kNone ? c : ApplyFog(t, d, r, in, float(x), c);
}

// The colour as sRGB, after blending with the target's colour read as linear.
static uint32_t SrgbColor(const DrawContext& d, Color4 c, uint32_t old) {
    using sampling::LinearToSrgb;
    using sampling::SrgbToLinear;
    if (d.blend) {
        // Only the colour channels are converted to linear; alpha is stored linearly and is used
        // as read.
        const Color4 dst = ColorFromArgb(old);
        c = Blend(d, c, {SrgbToLinear(dst.r), SrgbToLinear(dst.g), SrgbToLinear(dst.b), dst.a});
    }
    // The NaN test comes before the clamp, which would let NaN through to the encoding.
    auto encode = [](float v) { return LinearToSrgb(std::clamp(std::isnan(v) ? 0.0f : v, 0.0f, 1.0f)); };
    return ArgbFromColor({encode(c.r), encode(c.g), encode(c.b), c.a});
}

void WriteColor(const DrawContext& d, uint8_t* p, Color4 c) {
    const D3DFORMAT f = d.colorFormat;
    // With no blending, mask or sRGB encoding, the old pixel cannot affect the result, so the
    // target is not read.
    if (!d.blend && d.colorWriteMask == 0xF && !d.srgbWrite) {
        WriteTargetPixel(f, p, ArgbFromColor(c));
        return;
    }
    uint32_t old = ReadTargetPixel(f, p);
    uint32_t v;
    if (d.srgbWrite)
        v = SrgbColor(d, c, old);
    else if (d.blend && BlendsSourceAlpha(d) && BlendsInBytes(f))
        v = BlendSourceAlpha8(ArgbFromColor(c), old);
    else
        v = ArgbFromColor(d.blend ? Blend(d, c, ColorFromArgb(old)) : c);
    if (d.colorWriteMask != 0xF) {
        // Collects the A8R8G8B8 bits of the channels that must not change. With only red and alpha
        // enabled, keep is 0x0000FFFF, so green and blue come from the old pixel.
        uint32_t keep = 0;
        if (!(d.colorWriteMask & D3DCOLORWRITEENABLE_RED)) keep |= 0x00FF0000;
        if (!(d.colorWriteMask & D3DCOLORWRITEENABLE_GREEN)) keep |= 0x0000FF00;
        if (!(d.colorWriteMask & D3DCOLORWRITEENABLE_BLUE)) keep |= 0x000000FF;
        if (!(d.colorWriteMask & D3DCOLORWRITEENABLE_ALPHA)) keep |= 0xFF000000;
        v = (v & ~keep) | (old & keep);
    }
    WriteTargetPixel(f, p, v);
}

}  // namespace umbra::d3d9
