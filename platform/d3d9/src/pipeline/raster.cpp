// Tile rendering: clears and triangles in recording order. Each row of a
// triangle is one span, its ends solved exactly from the three edge functions;
// a span goes to the loop its draw's state picks: depth/stencil only, the
// modulate loop, or the general pixel stages. The loops work in blocks of
// pixels (pixel_block.h), so that the compiler can vectorise them.
#include "raster.h"

#include "draw_context.h"
#include "formats.h"
#include "pixel_block.h"
#include "pixel_stages.h"
#include "sampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace umbra::d3d9 {

static void ClearColor(SurfaceStorage& s, int x0, int y0, int x1, int y1, uint32_t argb) {
    unsigned bpp = BytesPerPixel(s.format);
    uint8_t probe[4] = {};
    WriteTargetPixel(s.format, probe, argb);
    for (int y = y0; y < y1; ++y) {
        uint8_t* p = s.Row(UINT(y)) + size_t(x0) * bpp;
        if (bpp == 4) {
            uint32_t v;
            std::memcpy(&v, probe, 4);
            std::fill_n(reinterpret_cast<uint32_t*>(p), x1 - x0, v);
        } else {
            for (int x = x0; x < x1; ++x, p += bpp) std::memcpy(p, probe, bpp);
        }
    }
}

static void ClearDepthStencil(SurfaceStorage& s, int x0, int y0, int x1, int y1, DWORD flags, double z,
                              uint32_t stencil) {
    DepthLayout l = DepthLayoutOf(s.format);
    if (l.bytes == 0) return;
    uint32_t all = l.bytes == 2 ? 0xFFFFu : 0xFFFFFFFFu;
    uint32_t stencilMask = l.StencilMax();
    uint32_t keep = all, set = 0;
    if (flags & D3DCLEAR_ZBUFFER) {
        // The depth part and any unused bits beside it.
        keep = stencilMask;
        set = QuantizeDepth(z, l.DepthMax()) << l.depthShift;
    }
    if ((flags & D3DCLEAR_STENCIL) && stencilMask) {
        keep &= ~stencilMask;
        set |= stencil & stencilMask;
    }
    if (keep == all) return;
    for (int y = y0; y < y1; ++y) {
        uint8_t* row = s.Row(UINT(y));
        if (l.bytes == 2) {
            auto* p = reinterpret_cast<uint16_t*>(row) + x0;
            for (int x = x0; x < x1; ++x, ++p) *p = uint16_t((*p & keep) | set);
        } else {
            auto* p = reinterpret_cast<uint32_t*>(row) + x0;
            if (keep == 0)
                std::fill_n(p, x1 - x0, set);
            else
                for (int x = x0; x < x1; ++x, ++p) *p = (*p & keep) | set;
        }
    }
}

static void RunClear(const ClearCommand& c, int tx0, int ty0, int tx1, int ty1, const RenderTargets& t) {
    int x0 = std::max(c.x0, tx0), y0 = std::max(c.y0, ty0);
    int x1 = std::min(c.x1, tx1), y1 = std::min(c.y1, ty1);
    if (x0 >= x1 || y0 >= y1) return;
    if ((c.flags & D3DCLEAR_TARGET) && t.color) ClearColor(*t.color, x0, y0, x1, y1, c.color);
    if ((c.flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && t.depth)
        ClearDepthStencil(*t.depth, x0, y0, x1, y1, c.flags, c.depth, c.stencil);
}

namespace {

// Narrows [lo, hi) to the pixels where A·i + R >= 0. The crossing is
// estimated in double precision (`negInvA` is -1/A, worked out once per
// triangle), kept near the span, then settled exactly with integer edge
// values (a step or two, and never outside [lo, hi]); the estimate only
// decides where the settling starts.
void EdgeSpan(int64_t A, double negInvA, int64_t R, int64_t& lo, int64_t& hi) {
    if (A == 0) {
        if (R < 0) hi = lo;
        return;
    }
    double estimate = double(R) * negInvA;
    estimate = std::clamp(estimate, double(lo - 2), double(hi + 2));
    int64_t i = int64_t(estimate);  // the loops below settle the rounding
    if (A > 0) {
        // Smallest i with A·i + R >= 0.
        while (i < hi && A * i + R < 0) ++i;
        while (i > lo && A * (i - 1) + R >= 0) --i;
        lo = std::max(lo, i);
    } else {
        // Largest i with A·i + R >= 0, plus one.
        while (i >= lo && A * i + R < 0) --i;
        while (i + 1 < hi && A * (i + 1) + R >= 0) ++i;
        hi = std::min(hi, i + 1);
    }
}

struct TileTargets {
    SurfaceStorage* color;
    SurfaceStorage* depth;
    DepthLayout layout;
    unsigned colorBytes;
};

// The planes of a triangle along one row: value(x) = a·x + c.
struct RowPlanes {
    float qa, qc;  // 1/w
    float a[kMaxVaryings], c[kMaxVaryings];
    float y;
};

void SetRow(const Triangle& t, const DrawContext& d, const Plane* planes, int y, RowPlanes& r) {
    r.y = float(y);
    r.qa = t.invW.a;
    r.qc = t.invW.b * r.y + t.invW.c;
    for (int k = 0; k < d.varyingCount; ++k) {
        r.a[k] = planes[k].a;
        r.c[k] = planes[k].b * r.y + planes[k].c;
    }
}

// The varyings of pixel x of a row, divided back by 1/w.
void Interpolate(const Triangle& t, const DrawContext& d, const Plane* planes, const RowPlanes& r, float x,
                 PixelInputs& in) {
    float q = r.qa * x + r.qc;
    float w = q != 0.0f ? 1.0f / q : 0.0f;
    const int n = d.varyingCount;
    for (int k = 0; k < n; ++k) in.v[k] = (r.a[k] * x + r.c[k]) * w;
    if (d.flat) {
        // Flat colours are constants, not divided by w.
        int colorEnd = d.specularVarying >= 0 ? 8 : 4;
        for (int k = 0; k < colorEnd; ++k) in.v[k] = r.c[k];
    }
    for (int k = 0; k < 4; ++k) in.v[k] = std::clamp(in.v[k], 0.0f, 1.0f);
    if (d.specularVarying >= 0)
        for (int k = 4; k < 8; ++k) in.v[k] = std::clamp(in.v[k], 0.0f, 1.0f);
    for (int s = 0; s < d.stageCount; ++s) {
        const StageSetup& st = d.stages[s];
        in.lod[s] = 0.0f;
        if (!st.sampler.texture || !st.sampler.needsLod) continue;
        // d(u)/dx of u = U/Q is (U_x - u·Q_x)/Q; scaled to texels of level 0.
        const Plane& pu = planes[st.coordVarying];
        const Plane& pv = planes[st.coordVarying + 1];
        float u = in.v[st.coordVarying], v = in.v[st.coordVarying + 1];
        const SurfaceStorage& l0 = *st.sampler.texture->levels[0];
        float tw = float(l0.width), th = float(l0.height);
        float dudx = (pu.a - u * t.invW.a) * w * tw, dvdx = (pv.a - v * t.invW.a) * w * th;
        float dudy = (pu.b - u * t.invW.b) * w * tw, dvdy = (pv.b - v * t.invW.b) * w * th;
        float rho2 = std::max(dudx * dudx + dvdx * dvdx, dudy * dudy + dvdy * dvdy);
        in.lod[s] = rho2 > 0.0f ? 0.5f * std::log2(rho2) : -100.0f;
    }
}

Color4 ShadePixel(const Triangle& t, const DrawContext& d, const Plane* planes, const RowPlanes& r, int x) {
    PixelInputs in;
    Interpolate(t, d, planes, r, float(x), in);
    return RunTextureStages(d, in);
}

// The depth plane along row y. The volume spans sum it as a·x + (b·y + c),
// the colour spans as a·x + b·y + c; the two round differently, and each
// span keeps its own.
struct DepthRowSum {
    float a, row;
    DepthRowSum(const Plane& z, int y) : a(z.a), row(z.b * float(y) + z.c) {}
    float operator()(float x) const { return a * x + row; }
};

struct DepthPlaneSum {
    float a, by, c;
    DepthPlaneSum(const Plane& z, int y) : a(z.a), by(z.b * float(y)), c(z.c) {}
    float operator()(float x) const { return a * x + by + c; }
};

// Depth and stencil for the blocks of one span of a triangle, with the
// draw's and the row's invariants worked out once. `Pixel` is the buffer's
// pixel width; `DepthPlane` sums the depth plane along the row.
template <class Pixel, class DepthPlane>
class DepthStencilLanes {
public:
    DepthStencilLanes(const Triangle& t, const DrawContext& d, const DepthLayout& l, int y)
        : face_(d.stencilFace[d.twoSided && t.backFace ? 1 : 0]), depthFunc_(d.depthFunc), depthMax_(l.DepthMax()),
          depthShift_(l.depthShift), smax_(l.StencilMax()), ref_(d.stencilRef), mask_(d.stencilMask),
          writeMask_(d.stencilWriteMask & l.StencilMax()), plane_(t.z, y), depthTest_(d.depthTest),
          depthWrite_(d.depthWrite), stencil_(d.stencil) {}

    // Tests and updates the live lanes of the block at column x, the first
    // `n` pixels at `ds`; clears the lanes that fail either test.
    void Run(Pixel* ds, int x, int n, Lanes<uint32_t>& live) const {
        Lanes<uint32_t> raw, out, zq, zpass, pass;
        LoadLanes(ds, n, raw);
        zq.fill(0);
        zpass.fill(~0u);
        if (depthTest_) {
            Lanes<uint32_t> zbuf;
            QuantizeDepthLanes(plane_, x, depthMax_, zq);
            ForLanes([&](int i) { zbuf[i] = (raw[i] >> depthShift_) & depthMax_; });
            CompareLanes(depthFunc_, zq, zbuf, zpass);
        }
        out = raw;
        pass = zpass;
        if (stencil_) {
            Lanes<uint32_t> s, masked, ref, spass, onFail, onZfail, onPass, ns;
            ForLanes([&](int i) { s[i] = raw[i] & smax_; });
            ForLanes([&](int i) { masked[i] = s[i] & mask_; });
            ref.fill(ref_ & mask_);
            CompareLanes(face_.func, ref, masked, spass);
            StencilOpLanes(face_.fail, s, ref_, smax_, onFail);
            StencilOpLanes(face_.zfail, s, ref_, smax_, onZfail);
            StencilOpLanes(face_.pass, s, ref_, smax_, onPass);
            SelectLanes(zpass, onPass, onZfail, ns);
            SelectLanes(spass, ns, onFail, ns);
            ForLanes([&](int i) { out[i] = (raw[i] & ~writeMask_) | (ns[i] & writeMask_); });
            ForLanes([&](int i) { pass[i] = spass[i] & zpass[i]; });
        }
        if (depthWrite_) {
            Lanes<uint32_t> written;
            const uint32_t depthBits = depthMax_ << depthShift_;
            ForLanes([&](int i) { written[i] = (out[i] & ~depthBits) | (zq[i] << depthShift_); });
            SelectLanes(pass, written, out, out);
        }
        SelectLanes(live, out, raw, out);
        StoreLanes(out, n, ds);
        ForLanes([&](int i) { live[i] &= pass[i]; });
    }

private:
    // Copies, so that the compiler need not reload them after each store.
    StencilFace face_;
    DWORD depthFunc_;
    uint32_t depthMax_, depthShift_, smax_, ref_, mask_, writeMask_;
    DepthPlane plane_;
    bool depthTest_, depthWrite_, stencil_;
};

bool AlphaPasses(const DrawContext& d, const Color4& c) { return Compare(d.alphaFunc, UnitToByte(c.a), d.alphaRef); }

void WriteColor(const DrawContext& d, const TileTargets& tt, uint8_t* p, Color4 c) {
    D3DFORMAT f = tt.color->format;
    if (!d.blend && d.colorWriteMask == 0xF) {
        WriteTargetPixel(f, p, ArgbFromColor(c));
        return;
    }
    uint32_t old = 0;
    bool needOld = d.blend || d.colorWriteMask != 0xF;
    if (needOld) old = ReadTargetPixel(f, p);
    if (d.blend) c = Blend(d, c, ColorFromArgb(old));
    uint32_t v = ArgbFromColor(c);
    if (d.colorWriteMask != 0xF) {
        uint32_t keep = 0;
        if (!(d.colorWriteMask & D3DCOLORWRITEENABLE_RED)) keep |= 0x00FF0000;
        if (!(d.colorWriteMask & D3DCOLORWRITEENABLE_GREEN)) keep |= 0x0000FF00;
        if (!(d.colorWriteMask & D3DCOLORWRITEENABLE_BLUE)) keep |= 0x000000FF;
        if (!(d.colorWriteMask & D3DCOLORWRITEENABLE_ALPHA)) keep |= 0xFF000000;
        v = (v & ~keep) | (old & keep);
    }
    WriteTargetPixel(f, p, v);
}

// The volume pass: only depth and stencil can change, and no colour is
// computed. One loop per buffer width.
template <class Pixel>
void DepthStencilSpan(const Triangle& t, const DrawContext& d, const TileTargets& tt, int y, int x0, int x1) {
    const DepthStencilLanes<Pixel, DepthRowSum> test(t, d, tt.layout, y);
    Pixel* p = reinterpret_cast<Pixel*>(tt.depth->Row(UINT(y))) + x0;
    for (int x = x0; x < x1; x += kLanes, p += kLanes) {
        const int n = std::min(kLanes, x1 - x);
        Lanes<uint32_t> live;
        FirstLanes(n, live);
        test.Run(p, x, n, live);
    }
}

// The change a stencil operation makes when it only counts: KEEP, INCR or
// DECR, all wrapping within the buffer's bits. False for any other operation.
bool CountingStep(DWORD op, uint32_t& step) {
    switch (op) {
    case D3DSTENCILOP_KEEP: step = 0; return true;
    case D3DSTENCILOP_INCR: step = 1; return true;
    case D3DSTENCILOP_DECR: step = ~0u; return true;
    default: return false;
    }
}

// The shadow-volume state: a depth test without depth writes, a stencil test
// that always passes, and operations that count, so that a pixel's new
// stencil value is its old one plus the step of its depth result: a shorter
// form of DepthStencilLanes for the pass that fills the most pixels.
// `kWide`: a 32-bit depth buffer.
template <class Pixel, bool kWide, class DepthTest>
void CountingSpan(const Triangle& t, const DepthLayout& l, DepthTest depthTest, uint32_t passStep, uint32_t failStep,
                  uint32_t wmask, int y, Pixel* p, int x0, int x1) {
    const uint32_t depthMax = l.DepthMax(), smax = l.StencilMax();
    const unsigned depthShift = l.depthShift;
    const DepthRowSum plane(t.z, y);
    const uint32_t stepFlip = passStep ^ failStep;
    for (int x = x0; x < x1; x += kLanes, p += kLanes) {
        const int n = std::min(kLanes, x1 - x);
        Lanes<uint32_t> raw, zq, zbuf, zpass;
        LoadLanes(p, n, raw);
        QuantizeDepthLanes<kWide>(plane, x, depthMax, zq);
        ForLanes([&](int i) { zbuf[i] = (raw[i] >> depthShift) & depthMax; });
        CompareLanes(depthTest, zq, zbuf, zpass);
        ForLanes([&](int i) {
            uint32_t ns = ((raw[i] & smax) + (failStep ^ (stepFlip & zpass[i]))) & smax;
            raw[i] = (raw[i] & ~wmask) | (ns & wmask);
        });
        StoreLanes(raw, n, p);
    }
}

// Runs CountingSpan when the draw's state is the shadow-volume state; returns
// false, having done nothing, for any other state.
template <class Pixel>
bool TryCountingSpan(const Triangle& t, const DrawContext& d, const TileTargets& tt, int y, int x0, int x1) {
    if (!d.depthTest || d.depthWrite || !d.stencil) return false;
    const StencilFace& f = d.stencilFace[d.twoSided && t.backFace ? 1 : 0];
    uint32_t passStep, failStep;  // the fail operation is never reached: the stencil test always passes
    if (f.func != D3DCMP_ALWAYS || !CountingStep(f.pass, passStep) || !CountingStep(f.zfail, failStep)) return false;
    const DepthLayout& l = tt.layout;
    const uint32_t wmask = d.stencilWriteMask & l.StencilMax();
    Pixel* p = reinterpret_cast<Pixel*>(tt.depth->Row(UINT(y))) + x0;
    WithCompare(d.depthFunc, [&](auto depthTest) {
        if (l.depthBits >= 32)
            CountingSpan<Pixel, true>(t, l, depthTest, passStep, failStep, wmask, y, p, x0, x1);
        else
            CountingSpan<Pixel, false>(t, l, depthTest, passStep, failStep, wmask, y, p, x0, x1);
    });
    return true;
}

// Whether a draw's pixels take the modulate span: stage 0 alone (or no
// stage), a full write mask, no specular or flat colours, a 32-bit target,
// and a sampler that needs no level of detail.
bool UsesModulateSpan(const DrawContext& d, const TileTargets& tt) {
    if (d.combiner == Combiner::kGeneral || d.colorWriteMask != 0xF || d.specularAdd || d.flat || !tt.color ||
        tt.colorBytes != 4)
        return false;
    if (d.combiner == Combiner::kModulateTexture && d.stages[0].sampler.texture && d.stages[0].sampler.needsLod)
        return false;
    return true;
}

// Lit and textured surfaces, translucent quads and text: the same arithmetic
// as the general path (Interpolate, the modulate combiner, the alpha test,
// Blend and WriteColor), without its dispatch. Interpolation, combining,
// blending and packing run over all lanes of a block; texels are fetched for
// the live lanes only.
template <class DsPixel>
void ModulateSpan(const Triangle& t, const DrawContext& d, const Plane* planes, const TileTargets& tt, int y, int x0,
                  int x1) {
    const bool useDepth = tt.depth && (d.depthTest || d.stencil);
    DsPixel* dsRow = useDepth ? reinterpret_cast<DsPixel*>(tt.depth->Row(UINT(y))) : nullptr;
    const DepthStencilLanes<DsPixel, DepthPlaneSum> depth(t, d, tt.layout, y);
    uint32_t* out = reinterpret_cast<uint32_t*>(tt.color->Row(UINT(y)));
    const uint32_t opaque = tt.color->format == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0;
    RowPlanes r;
    SetRow(t, d, planes, y, r);
    const SamplerSetup* sampler =
        d.combiner == Combiner::kModulateTexture && d.stages[0].sampler.texture ? &d.stages[0].sampler : nullptr;
    const int uvAt = sampler ? d.stages[0].coordVarying : 0;
    const bool modulate = d.combiner == Combiner::kModulateTexture;
    const bool alphaTest = d.alphaTest, blend = d.blend, translucent = d.blend && BlendsSourceAlpha(d);
    const AlphaSource alphaSource = d.alphaSource;
    for (int x = x0; x < x1; x += kLanes) {
        const int n = std::min(kLanes, x1 - x);
        Lanes<uint32_t> live;  // the lanes still to be written
        FirstLanes(n, live);
        // Without an alpha test, depth and stencil come first, so that hidden blocks cost no shading.
        if (!alphaTest && useDepth) {
            depth.Run(dsRow + x, x, n, live);
            if (!AnyLane(live)) continue;
        }
        Lanes<float> fx, q, w;
        ForLanes([&](int i) { fx[i] = float(x + i); });
        ForLanes([&](int i) { q[i] = r.qa * fx[i] + r.qc; });
        ReciprocalLanes(q, w);
        // Varying k of each lane, divided back by 1/w.
        auto varying = [&](int k, Lanes<float>& v) {
            const float a = r.a[k], c = r.c[k];
            ForLanes([&](int i) { v[i] = (a * fx[i] + c) * w[i]; });
        };
        ColorLanes c;
        varying(0, c.r);
        varying(1, c.g);
        varying(2, c.b);
        varying(3, c.a);
        ClampUnitLanes(c.r);
        ClampUnitLanes(c.g);
        ClampUnitLanes(c.b);
        ClampUnitLanes(c.a);
        Lanes<float> u, v;
        if (sampler) {
            varying(uvAt, u);
            varying(uvAt + 1, v);
        }
        // The modulate combiner, with texels for the lanes of `lanes`.
        auto combine = [&](const Lanes<uint32_t>& lanes) {
            if (!modulate) return;
            ColorLanes tex;
            tex.r.fill(1.0f), tex.g.fill(1.0f), tex.b.fill(1.0f), tex.a.fill(1.0f);
            if (sampler) SampleTextureLanes(*sampler, u, v, lanes, tex);
            switch (alphaSource) {
            case AlphaSource::kTextureTimesDiffuse: ForLanes([&](int i) { c.a[i] = tex.a[i] * c.a[i]; }); break;
            case AlphaSource::kTexture: c.a = tex.a; break;
            case AlphaSource::kDiffuse: break;
            }
            ForLanes([&](int i) { c.r[i] = tex.r[i] * c.r[i]; });
            ForLanes([&](int i) { c.g[i] = tex.g[i] * c.g[i]; });
            ForLanes([&](int i) { c.b[i] = tex.b[i] * c.b[i]; });
        };
        if (alphaTest) {
            combine(live);
            for (int i = 0; i < kLanes; ++i)
                if (live[i] && !AlphaPasses(d, c.At(i))) live[i] = 0;
            if (useDepth) depth.Run(dsRow + x, x, n, live);
            if (!AnyLane(live)) continue;
        } else {
            combine(live);
        }
        Lanes<uint32_t> old, argb;
        LoadLanes(out + x, n, old);
        if (blend) {
            ColorLanes dst;
            ForLanes([&](int i) { argb[i] = old[i] | opaque; });
            ColorFromArgbLanes(argb, dst);
            if (translucent)
                ForLanes([&](int i) { c.Set(i, BlendSourceAlpha(c.At(i), dst.At(i))); });
            else
                for (int i = 0; i < kLanes; ++i) c.Set(i, Blend(d, c.At(i), dst.At(i)));
        }
        ArgbFromColorLanes(c, argb);
        ForLanes([&](int i) { argb[i] |= opaque; });
        SelectLanes(live, argb, old, old);
        StoreLanes(old, n, out + x);
    }
}

// Any other state: the texture stages and WriteColor for each live lane.
template <class DsPixel>
void GeneralSpan(const Triangle& t, const DrawContext& d, const Plane* planes, const TileTargets& tt, int y, int x0,
                 int x1) {
    bool useDepth = tt.depth && (d.depthTest || d.stencil);
    DsPixel* dsRow = useDepth ? reinterpret_cast<DsPixel*>(tt.depth->Row(UINT(y))) : nullptr;
    const DepthStencilLanes<DsPixel, DepthPlaneSum> depth(t, d, tt.layout, y);
    bool color = tt.color && d.colorWriteMask;
    uint8_t* cRow = color ? tt.color->Row(UINT(y)) : nullptr;
    RowPlanes row;
    SetRow(t, d, planes, y, row);
    for (int x = x0; x < x1; x += kLanes) {
        const int n = std::min(kLanes, x1 - x);
        Lanes<uint32_t> live;
        FirstLanes(n, live);
        Color4 c[kLanes];
        if (d.alphaTest) {
            for (int i = 0; i < n; ++i) {
                c[i] = ShadePixel(t, d, planes, row, x + i);
                if (!AlphaPasses(d, c[i])) live[i] = 0;
            }
        }
        if (useDepth) depth.Run(dsRow + x, x, n, live);
        if (!color) continue;
        for (int i = 0; i < n; ++i) {
            if (!live[i]) continue;
            if (!d.alphaTest) c[i] = ShadePixel(t, d, planes, row, x + i);
            WriteColor(d, tt, cRow + size_t(x + i) * tt.colorBytes, c[i]);
        }
    }
}

void ShadeSpan(const Triangle& t, const DrawContext& d, const Plane* planes, const TileTargets& tt, int y, int x0,
               int x1) {
    const bool narrow = tt.layout.bytes == 2;
    if (d.DepthStencilOnly()) {
        if (!tt.depth || !(d.depthTest || d.stencil) || !(d.depthWrite || d.stencil)) return;
        if (narrow) {
            if (!TryCountingSpan<uint16_t>(t, d, tt, y, x0, x1)) DepthStencilSpan<uint16_t>(t, d, tt, y, x0, x1);
        } else if (!TryCountingSpan<uint32_t>(t, d, tt, y, x0, x1)) {
            DepthStencilSpan<uint32_t>(t, d, tt, y, x0, x1);
        }
        return;
    }
    if (UsesModulateSpan(d, tt)) {
        if (narrow)
            ModulateSpan<uint16_t>(t, d, planes, tt, y, x0, x1);
        else
            ModulateSpan<uint32_t>(t, d, planes, tt, y, x0, x1);
        return;
    }
    if (narrow)
        GeneralSpan<uint16_t>(t, d, planes, tt, y, x0, x1);
    else
        GeneralSpan<uint32_t>(t, d, planes, tt, y, x0, x1);
}

void DrawTriangle(const Triangle& t, const Frame& frame, int tx0, int ty0, int tx1, int ty1, const TileTargets& tt) {
    const DrawContext& d = *t.draw;
    const Plane* planes = frame.planes.data() + t.planeOffset;
    int y0 = std::max(t.y0, ty0), y1 = std::min(t.y1, ty1);
    int64_t bx0 = std::max(t.x0, tx0), bx1 = std::min(t.x1, tx1);
    double negInvA[3];
    for (int e = 0; e < 3; ++e) negInvA[e] = t.edgeA[e] != 0 ? -1.0 / double(t.edgeA[e]) : 0.0;
    for (int y = y0; y < y1; ++y) {
        int64_t lo = bx0, hi = bx1;
        for (int e = 0; e < 3 && lo < hi; ++e) EdgeSpan(t.edgeA[e], negInvA[e], t.edgeB[e] * y + t.edgeC[e], lo, hi);
        if (lo < hi) ShadeSpan(t, d, planes, tt, y, int(lo), int(hi));
    }
}

}  // namespace

void RenderTile(const Frame& frame, unsigned tile, const RenderTargets& targets) {
    int tx0 = int(tile % unsigned(frame.tilesX)) << kTileShift;
    int ty0 = int(tile / unsigned(frame.tilesX)) << kTileShift;
    int tx1 = std::min(tx0 + kTileSize, frame.width);
    int ty1 = std::min(ty0 + kTileSize, frame.height);
    TileTargets tt{targets.color, targets.depth, targets.depth ? DepthLayoutOf(targets.depth->format) : DepthLayout{},
                   targets.color ? BytesPerPixel(targets.color->format) : 0};
    for (uint32_t cmd : frame.tiles[tile]) {
        if (cmd & Frame::kClearBit)
            RunClear(frame.clears[cmd & ~Frame::kClearBit], tx0, ty0, tx1, ty1, targets);
        else
            DrawTriangle(frame.triangles[cmd], frame, tx0, ty0, tx1, ty1, tt);
    }
}

}  // namespace umbra::d3d9
