// The one span template: depth and stencil, shading, the alpha test and the
// colour write of a row, in the order Direct3D runs them (the alpha test
// before depth and stencil; without it, depth and stencil first so that
// hidden blocks cost no shading). Each SpanShape member fixes one choice at
// compile time or, as kAny, leaves it to the draw's state; the shape with
// every member kAny is the general span. Included by one file per vector
// width, inside a namespace of that width (UMBRA_SPAN_NAMESPACE), after the
// instruction-set pragma, so that every function here is compiled for it.
#pragma once

#include "draw_context.h"
#include "pixel_block.h"
#include "pixel_stages.h"
#include "sampler_lanes.h"
#include "spans.h"

#include <algorithm>
#include <utility>

namespace umbra::d3d9::UMBRA_SPAN_NAMESPACE {

template <size_t N, SpanShape S>
void Span(const SpanRow& row, int x0, int x1) {
    using U = Lanes<uint32_t, N>;
    using F = Lanes<float, N>;
    const Triangle& t = *row.triangle;
    const DrawContext& d = *row.draw;

    const bool alphaTest = S.alphaTest && d.alphaTest;
    const bool writesColor =
        S.color == ColorWork::kAny ? row.color != nullptr && d.colorWriteMask != 0 : S.color != ColorWork::kNone;
    const bool depthTest = S.depth == DepthWork::kAny ? d.depthTest : S.depth != DepthWork::kNone;
    const bool depthWrite = depthTest && (S.depthWrite < 0 ? d.depthWrite : S.depthWrite == 1);
    const bool stencil = S.stencil == StencilWork::kAny ? d.stencil : S.stencil != StencilWork::kNone;
    if (!writesColor && !depthWrite && !stencil) return;
    const bool testsDepthStencil = depthTest || stencil;

    // Depth and stencil of the row's invariants.
    const float za = t.z.a, zRow = t.z.b * float(row.y) + t.z.c;
    const StencilFace& face = d.stencilFace[d.twoSided && t.backFace ? 1 : 0];
    const uint32_t readMask = d.stencilMask, refMasked = d.stencilRef & d.stencilMask;
    const uint32_t writeMask = d.stencilWriteMask & 0xFF;
    // The counting steps: the stencil test always passes, so each pixel adds the step of its depth result.
    auto step = [](DWORD op) { return op == D3DSTENCILOP_INCR ? 1u : op == D3DSTENCILOP_DECR ? 0xFFu : 0u; };
    const uint32_t failStep = step(face.zfail), stepFlip = step(face.pass) ^ failStep;

    // Tests and updates the depth and stencil of the lanes of `live` of the
    // block at x; clears the lanes that fail either test.
    auto depthStencil = [&](int x, U& live) {
        uint32_t* zp = row.depth + (x - row.tileX);
        uint8_t* sp = row.stencil + (x - row.tileX);
        U zq{}, zbuf{}, zpass, pass;
        if (depthTest) {
            QuantizeDepthLanes<N>(za, zRow, x, d.depthScale, d.depthMax, zq);
            LoadLanes<N>(zp, zbuf);
            if constexpr (S.depth == DepthWork::kLessEqual)
                CompareLanes<N>(CompareWith<D3DCMP_LESSEQUAL>{}, zq, zbuf, zpass);
            else if constexpr (S.depth == DepthWork::kLess)
                CompareLanes<N>(CompareWith<D3DCMP_LESS>{}, zq, zbuf, zpass);
            else
                CompareLanes<N>(d.depthFunc, zq, zbuf, zpass);
        } else {
            zpass.fill(~0u);
        }
        pass = zpass;
        if (stencil) {
            U s;
            LoadLanes<N>(sp, s);
            if constexpr (S.stencil == StencilWork::kCount) {
                U ns;
                ForLanes<N>([&](size_t i) { ns[i] = (s[i] + (failStep ^ (stepFlip & zpass[i]))) & 0xFFu; });
                ForLanes<N>([&](size_t i) { ns[i] = (s[i] & ~writeMask) | (ns[i] & writeMask); });
                SelectLanes<N>(live, ns, s, s);
                StoreLanes<N>(s, sp);
            } else {
                U masked, ref, spass;
                ForLanes<N>([&](size_t i) { masked[i] = s[i] & readMask; });
                ref.fill(refMasked);
                CompareLanes<N>(face.func, ref, masked, spass);
                if constexpr (S.stencil != StencilWork::kTestOnly) {
                    U onFail, onZfail, onPass, ns;
                    StencilOpLanes<N>(face.fail, s, d.stencilRef, 0xFF, onFail);
                    StencilOpLanes<N>(face.zfail, s, d.stencilRef, 0xFF, onZfail);
                    StencilOpLanes<N>(face.pass, s, d.stencilRef, 0xFF, onPass);
                    SelectLanes<N>(zpass, onPass, onZfail, ns);
                    SelectLanes<N>(spass, ns, onFail, ns);
                    ForLanes<N>([&](size_t i) { ns[i] = (s[i] & ~writeMask) | (ns[i] & writeMask); });
                    SelectLanes<N>(live, ns, s, s);
                    StoreLanes<N>(s, sp);
                }
                ForLanes<N>([&](size_t i) { pass[i] = spass[i] & zpass[i]; });
            }
        }
        if (depthWrite) {
            U written;
            ForLanes<N>([&](size_t i) { written[i] = pass[i] & live[i]; });
            SelectLanes<N>(written, zq, zbuf, zbuf);
            StoreLanes<N>(zbuf, zp);
        }
        ForLanes<N>([&](size_t i) { live[i] &= pass[i]; });
    };

    // Shading: the varyings of the row, the texture of the modulate combiner.
    const bool shades = writesColor || alphaTest;
    RowPlanes rp;
    if (shades) SetRow(t, d, row.planes, row.y, rp);
    const bool flat = d.flat;
    const SamplerSetup* sampler =
        d.combiner == Combiner::kModulateTexture && d.stages[0].sampler.texture ? &d.stages[0].sampler : nullptr;
    const int uvAt = sampler ? d.stages[0].coordVarying : 0;

    // The colour of the lanes of `live` of the block at x.
    auto shade = [&](int x, const U& live, ColorLanes<N>& c) {
        if constexpr (S.shade == ShadeWork::kAny) {
            for (size_t i = 0; i < N; ++i)
                if (live[i]) c.Set(i, ShadePixel(t, d, row.planes, rp, x + int(i)));
            return;
        }
        F fx, q, w;
        ForLanes<N>([&](size_t i) { fx[i] = float(x + int(i)); });
        ForLanes<N>([&](size_t i) { q[i] = rp.qa * fx[i] + rp.qc; });
        ReciprocalLanes<N>(q, w);
        // Varying k of each lane, divided back by 1/w.
        auto varying = [&](int k, F& v) {
            const float a = rp.a[k], cr = rp.c[k];
            ForLanes<N>([&](size_t i) { v[i] = (a * fx[i] + cr) * w[i]; });
        };
        auto color = [&](int k, F& v) {
            if (flat)
                v.fill(rp.c[k]);  // flat colours are constants, not divided by w
            else
                varying(k, v);
            ClampUnitLanes<N>(v);
        };
        color(0, c.r);
        color(1, c.g);
        color(2, c.b);
        color(3, c.a);
        if constexpr (S.shade == ShadeWork::kModulate) {
            ColorLanes<N> tex;
            tex.r.fill(1.0f), tex.g.fill(1.0f), tex.b.fill(1.0f), tex.a.fill(1.0f);
            if (sampler) {
                F u, v;
                varying(uvAt, u);
                varying(uvAt + 1, v);
                SampleTextureLanes<N>(*sampler, u, v, live, tex);
            }
            switch (d.alphaSource) {
            case AlphaSource::kTextureTimesDiffuse: ForLanes<N>([&](size_t i) { c.a[i] = tex.a[i] * c.a[i]; }); break;
            case AlphaSource::kTexture: c.a = tex.a; break;
            case AlphaSource::kDiffuse: break;
            }
            ForLanes<N>([&](size_t i) { c.r[i] = tex.r[i] * c.r[i]; });
            ForLanes<N>([&](size_t i) { c.g[i] = tex.g[i] * c.g[i]; });
            ForLanes<N>([&](size_t i) { c.b[i] = tex.b[i] * c.b[i]; });
        }
    };

    // Writes the lanes of `live` of the block at x, the first n pixels.
    auto writeColor = [&](int x, int n, const U& live, ColorLanes<N>& c) {
        if constexpr (S.color == ColorWork::kAny) {
            for (size_t i = 0; i < N; ++i)
                if (live[i]) WriteColor(d, row.color + size_t(x + int(i)) * d.colorBytes, c.At(i));
            return;
        }
        uint32_t* out = reinterpret_cast<uint32_t*>(row.color) + x;
        const uint32_t opaque = d.opaque;
        U old, argb;
        LoadFirstLanes<N>(out, n, old);
        if constexpr (S.color == ColorWork::kBlendSourceAlpha) {
            ColorLanes<N> dst;
            ForLanes<N>([&](size_t i) { argb[i] = old[i] | opaque; });
            ColorFromArgbLanes<N>(argb, dst);
            ForLanes<N>([&](size_t i) {
                const float s = c.a[i], inv = 1 - c.a[i];
                c.r[i] = c.r[i] * s + dst.r[i] * inv;
                c.g[i] = c.g[i] * s + dst.g[i] * inv;
                c.b[i] = c.b[i] * s + dst.b[i] * inv;
                c.a[i] = c.a[i] * s + dst.a[i] * inv;
            });
        }
        ArgbFromColorLanes<N>(c, argb);
        ForLanes<N>([&](size_t i) { argb[i] |= opaque; });
        SelectLanes<N>(live, argb, old, old);
        StoreFirstLanes<N>(old, n, out);
    };

    for (int x = x0; x < x1; x += int(N)) {
        const int n = std::min(int(N), x1 - x);
        U live;
        FirstLanes<N>(n, live);
        if (!alphaTest && testsDepthStencil) {
            depthStencil(x, live);
            if (!AnyLane<N>(live)) continue;
        }
        ColorLanes<N> c{};
        if (shades) shade(x, live, c);
        if (alphaTest) {
            U alpha, ref, passes;
            UnitToByteLanes<N>(c.a, alpha);
            ref.fill(d.alphaRef);
            CompareLanes<N>(d.alphaFunc, alpha, ref, passes);
            ForLanes<N>([&](size_t i) { live[i] &= passes[i]; });
            if (testsDepthStencil) depthStencil(x, live);
            if (!AnyLane<N>(live)) continue;
        }
        if (writesColor) writeColor(x, n, live, c);
    }
}

// The span functions of this width, in the order of kSpanShapes.
template <size_t N, size_t... I>
constexpr std::array<SpanFunction, sizeof...(I)> SpanTableOf(std::index_sequence<I...>) {
    return {&Span<N, kSpanShapes[I]>...};
}

template <size_t N>
inline constexpr auto kSpanTable = SpanTableOf<N>(std::make_index_sequence<std::size(kSpanShapes)>{});

}  // namespace umbra::d3d9::UMBRA_SPAN_NAMESPACE
