// The one span template: depth and stencil, shading, the alpha test and the
// colour write of a row, in the order Direct3D runs them (the alpha test
// before depth and stencil; without it, depth and stencil first so that
// hidden blocks cost no shading). Each SpanShape member fixes one choice at
// compile time or, as kAny, leaves it to the draw's state; the shape with
// every member kAny is the general span. Included by spans_width.cpp, which
// is compiled once per vector width, after its instruction-set pragma, with
// UMBRA_LANES_ISA naming the namespace of that width, so that everything here
// and in the lane helpers is compiled for it.
#pragma once

#include "draw_context.h"
#include "pixel_block.h"
#include "pixel_stages.h"
#include "program_span.h"
#include "sampler_lanes.h"
#include "spans.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace umbra::d3d9 {
inline namespace UMBRA_LANES_ISA {

template <size_t N, SpanShape S>
void Span(const SpanRows& rows) {
    using U = Mask<N>;
    using F = Lanes<float, N>;
    const Triangle& t = *rows.triangle;
    const DrawContext& d = *rows.draw;

    const bool alphaTest = S.alphaTest && d.alphaTest;
    const bool writesColor =
        S.color == ColorWork::kAny ? rows.color != nullptr && d.colorWriteMask != 0 : S.color != ColorWork::kNone;
    const bool depthTest = S.depth == DepthWork::kAny ? d.depthTest : S.depth != DepthWork::kNone;
    const bool depthWrite = depthTest && (S.depthWrite < 0 ? d.depthWrite : S.depthWrite == 1);
    const bool stencil = S.stencil == StencilWork::kAny ? d.stencil : S.stencil != StencilWork::kNone;
    if (!writesColor && !depthWrite && !stencil) return;
    const bool testsDepthStencil = depthTest || stencil;

    // The row being worked on, set by the loop over the rows at the end.
    int y = 0;
    float zRow = 0;
    uint32_t* depthRow = nullptr;
    uint8_t* stencilRow = nullptr;
    uint8_t* colorRow = nullptr;
    const int tileX = rows.tileX;

    // Depth and stencil of the draw's invariants; the comparisons the shape
    // leaves to the state as masks, chosen here once.
    const float za = t.z.a;
    const bool narrowDepth = d.depthMax < 0x80000000u;
    const CompareMasks<N> depthCompare(d.depthFunc);
    const StencilFace& face = d.stencilFace[d.twoSided && t.backFace ? 1 : 0];
    const CompareMasks<N> stencilCompare(face.func);
    const U readMask = Splat<uint32_t, N>(d.stencilMask & 0xFF), refMasked = readMask & (d.stencilRef & d.stencilMask);
    const uint32_t writeMask = d.stencilWriteMask & 0xFF;
    // The counting steps: the stencil test always passes, so each pixel adds the step of its depth result.
    auto step = [](DWORD op) { return op == D3DSTENCILOP_INCR ? 1u : op == D3DSTENCILOP_DECR ? 0xFFu : 0u; };
    const uint32_t failStep = step(face.zfail), stepFlip = step(face.pass) ^ failStep;

    // Tests and updates the depth and stencil of the lanes of `live` of the
    // block at x; clears the lanes that fail either test. `programDepth`:
    // the lanes' depth from a pixel program, in place of the triangle's.
    auto depthStencil = [&](int x, U& live, const U* programDepth = nullptr) {
        uint32_t* zp = depthRow + (x - tileX);
        uint8_t* sp = stencilRow + (x - tileX);
        U zq{}, zbuf{}, zpass = ~U{};
        if (depthTest) {
            if (programDepth)
                zq = *programDepth;
            else
                zq = narrowDepth ? QuantizeDepthLanes<N, true>(za, zRow, x, d.depthScale, d.depthMax)
                                 : QuantizeDepthLanes<N>(za, zRow, x, d.depthScale, d.depthMax);
            zbuf = Load<N>(zp);
            if constexpr (S.depth == DepthWork::kLessEqual)
                zpass = BitsAs<U>(zq <= zbuf);
            else if constexpr (S.depth == DepthWork::kLess)
                zpass = BitsAs<U>(zq < zbuf);
            else
                zpass = depthCompare.Any(zq, zbuf);
        }
        U pass = zpass;
        if (stencil) {
            const U s = LoadBytes<N>(sp);
            if constexpr (S.stencil == StencilWork::kCount) {
                const U counted = (s + (failStep ^ (stepFlip & zpass))) & 0xFFu;
                StoreBytes<N>(Select<N>(live & writeMask, counted, s), sp);
            } else {
                const U spass = stencilCompare.Small(refMasked, s & readMask);
                if constexpr (S.stencil != StencilWork::kTestOnly) {
                    const U onFail = StencilOpLanes<N>(face.fail, s, d.stencilRef, 0xFF);
                    const U onZfail = StencilOpLanes<N>(face.zfail, s, d.stencilRef, 0xFF);
                    const U onPass = StencilOpLanes<N>(face.pass, s, d.stencilRef, 0xFF);
                    const U ns = Select<N>(spass, Select<N>(zpass, onPass, onZfail), onFail);
                    StoreBytes<N>(Select<N>(live & writeMask, ns, s), sp);
                }
                pass = spass & zpass;
            }
        }
        if (depthWrite) Store<N>(Select<N>(pass & live, zq, zbuf), zp);
        live &= pass;
    };

    // Shading: the varyings of the row, the texture of the modulate combiner.
    const bool shades = writesColor || alphaTest;
    RowPlanes rp;
    const bool flat = d.flat;
    const SamplerSetup* sampler =
        d.combiner == Combiner::kModulateTexture && d.stages[0].sampler.texture ? &d.stages[0].sampler : nullptr;
    const int uvAt = sampler ? d.stages[0].coordVarying : 0;
    // Colours that do not change along the row (flat, or their planes and
    // 1/w flat in x: a translucent quad, text) come out the same in every
    // block, x being at least 0, so the row's first block's are kept.
    bool rowColorSteady = false, rowColorKept = false;
    ColorLanes<N> rowColor{};
    U rowArgb{};
    // Where nothing reads the colour's alpha (a target without one, no
    // blending, no alpha test), it is not worked out.
    const bool needsAlpha = alphaTest || S.color != ColorWork::kWrite || !d.opaque;

    // The lanes' position along the row, as floats, and 1/w divided back.
    auto laneX = [&](int x) { return __builtin_convertvector(LaneIndex<N>() + x, F); };
    // Where 1/w is constant along the row (pre-transformed quads, text), w is
    // the same in every lane and block: one division for the row.
    F rowW{};
    float rowWOf = std::numeric_limits<float>::quiet_NaN();  // the 1/w rowW is of: rows of one 1/w divide once
    auto setW = [&] {
        if (rp.qa == 0 && !(rp.qc == rowWOf)) {
            rowW = Splat<float, N>(rp.qc != 0.0f ? 1.0f / rp.qc : 0.0f);
            rowWOf = rp.qc;
        }
    };
    auto setRow = [&] {
        SetRow(t, d, rows.planes, y, rp);
        setW();
    };
    // With the colour kept, only 1/w and the texture coordinates change from
    // row to row: SetRow's sums for those alone.
    auto setCoordinateRow = [&] {
        rp.y = float(y);
        rp.qc = t.invW.b * rp.y + t.invW.c;
        for (int k = uvAt; k < uvAt + 2; ++k) rp.c[k] = rows.planes[k].b * rp.y + rows.planes[k].c;
        setW();
    };
    auto wOf = [&](F fx) { return rp.qa == 0 ? rowW : ReciprocalLanes<N>(rp.qa * fx + rp.qc); };
    // Varying k of each lane, divided back by 1/w.
    auto varying = [&](int k, F fx, F w) { return (rp.a[k] * fx + rp.c[k]) * w; };

    // The diffuse colour of a block, clamped; flat colours are constants, not divided by w.
    auto diffuse = [&](F fx, F w) -> ColorLanes<N> {
        auto color = [&](int k) { return ClampUnitLanes<N>(flat ? Splat<float, N>(rp.c[k]) : varying(k, fx, w)); };
        return {color(0), color(1), color(2), needsAlpha ? color(3) : F{}};
    };

    // The colour of the lanes of `live` of the block at x in floats: the
    // stages' work for the general shading, else the diffuse colour clamped
    // and for the modulate combiner times the texture.
    auto shade = [&](int x, U live, ColorLanes<N>& c) {
        if constexpr (S.shade == ShadeWork::kAny) {
            for (size_t i = 0; i < N; ++i)
                if (live[i]) c.Set(i, ShadePixel(t, d, rows.planes, rp, x + int(i)));
        } else {
            const F fx = laneX(x);
            const F w = flat && !(S.shade == ShadeWork::kModulate && sampler) ? F{} : wOf(fx);
            if (rowColorKept) {
                c = rowColor;
            } else {
                c = diffuse(fx, w);
                if (rowColorSteady) rowColor = c, rowColorKept = true;
            }
            if constexpr (S.shade == ShadeWork::kModulate) {
                const F one = Splat<float, N>(1.0f);
                ColorLanes<N> tex{one, one, one, one};
                if (sampler) SampleTextureLanes<N>(*sampler, varying(uvAt, fx, w), varying(uvAt + 1, fx, w), live, tex);
                switch (d.alphaSource) {
                case AlphaSource::kTextureTimesDiffuse: c.a = tex.a * c.a; break;
                case AlphaSource::kTexture: c.a = tex.a; break;
                case AlphaSource::kDiffuse: break;
                }
                c.r = tex.r * c.r;
                c.g = tex.g * c.g;
                c.b = tex.b * c.b;
            }
        }
    };

    // The level of a four-bit texture that the point filter reads, for the
    // tables of the modulate combiner; null when the sampler is otherwise.
    const sampling::Level nibbleSource = sampler ? LevelOfLanes(*sampler) : sampling::Level{nullptr, 0, false};
    const sampling::Level* nibbleLevel = S.shade == ShadeWork::kModulate && sampler &&
                                                 nibbleSource.s->format == D3DFMT_A4R4G4B4 &&
                                                 !sampling::IsLinear(sampler->magFilter)
                                             ? &nibbleSource
                                             : nullptr;
    const NibbleTables* nibbles = nullptr;
    // The alpha test's verdict on the last block the tables coloured.
    bool nibblesTested = false;
    U nibblePasses{};

    // The colour of the block at x as A8R8G8B8 bytes, for the shapes whose
    // colour write takes bytes. The diffuse colour goes to bytes straight
    // from its varyings (UnitToByte clamps as ClampUnit would).
    auto shadeArgb = [&](int x, U live) -> U {
        if constexpr (S.shade == ShadeWork::kDiffuse) {
            if (rowColorKept) return rowArgb;
            const F fx = laneX(x);
            const F w = flat ? F{} : wOf(fx);
            auto byte = [&](int k) { return UnitToByteLanes<N>(flat ? Splat<float, N>(rp.c[k]) : varying(k, fx, w)); };
            U argb = (byte(0) << 16) | (byte(1) << 8) | byte(2);
            if (needsAlpha) argb |= byte(3) << 24;
            if (rowColorSteady) rowArgb = argb, rowColorKept = true;
            return argb;
        } else {
            // A four-bit texture point-sampled over a colour the same in
            // every lane: the bytes, and the alpha test, through tables made
            // for that colour.
            nibblesTested = false;
            if (nibbleLevel && (rowColorKept || rowColorSteady)) {
                const F fx = laneX(x), w = wOf(fx);
                if (!rowColorKept) rowColor = diffuse(fx, w), rowColorKept = true;
                if (!nibbles)
                    nibbles = &NibbleTablesFor({rowColor.At(0), d.alphaSource, needsAlpha,
                                                alphaTest ? d.alphaFunc : DWORD(D3DCMP_ALWAYS), d.alphaRef});
                U texels;
                if (PointTexelsLanes<N>(*sampler, *nibbleLevel, FiniteLanes<N>(varying(uvAt, fx, w)),
                                        FiniteLanes<N>(varying(uvAt + 1, fx, w)), live, texels)) {
                    nibblesTested = true;
                    return NibbleArgbLanes<N>(texels, *nibbles, nibblePasses);
                }
            }
            ColorLanes<N> c;
            shade(x, live, c);
            U argb = (UnitToByteLanes<N>(c.r) << 16) | (UnitToByteLanes<N>(c.g) << 8) | UnitToByteLanes<N>(c.b);
            if (needsAlpha) argb |= UnitToByteLanes<N>(c.a) << 24;
            return argb;
        }
    };

    // Source-alpha blending of a row whose bytes are kept (the diffuse
    // colour alone): its terms, made with the row's first block.
    SourceAlphaBlendLanes<N> rowBlend(U{});
    bool rowBlendKept = false;
    const CompareMasks<N> alphaCompare(d.alphaFunc);
    const U alphaRef = Splat<uint32_t, N>(d.alphaRef);

    // Writes the bytes `argb` to the lanes of `live` of the block at x (tile
    // memory: whole blocks load and store, the lanes past the span kept as
    // they were).
    auto writeArgb = [&](int x, U live, U argb) {
        uint32_t* out = reinterpret_cast<uint32_t*>(colorRow) + (x - tileX);
        const U old = Load<N>(out);
        if constexpr (S.color == ColorWork::kBlendSourceAlpha) {
            if (!rowBlendKept) {
                // Opaque source lanes (most of a glyph's, a sprite's) blend to
                // the source itself: the blend's terms are s · 255 and 0.
                if (!AnyLane<N>(live & BitsAs<U>((argb & 0xFF000000u) != 0xFF000000u))) {
                    Store<N>(Select<N>(live, argb | d.opaque, old), out);
                    return;
                }
                const SourceAlphaBlendLanes<N> blend(argb);
                if (S.shade != ShadeWork::kDiffuse || !rowColorKept) {
                    argb = blend.Over(old | d.opaque);
                    Store<N>(Select<N>(live, argb | d.opaque, old), out);
                    return;
                }
                rowBlend = blend, rowBlendKept = true;
            }
            argb = rowBlend.Over(old | d.opaque);
        }
        Store<N>(Select<N>(live, argb | d.opaque, old), out);
    };

    // Colours the same over the whole triangle (flat, or their planes and
    // 1/w constant: the darkening quad, text) are kept from row to row, and
    // the diffuse colour alone then needs no row planes after the first.
    auto constant = [](const Plane& p) { return p.a == 0 && p.b == 0; };
    const Plane* colorPlanes = rows.planes;
    const bool triangleSteady = (S.shade == ShadeWork::kDiffuse || S.shade == ShadeWork::kModulate) &&
                                (flat || (constant(t.invW) && constant(colorPlanes[0]) && constant(colorPlanes[1]) &&
                                          constant(colorPlanes[2]) && (!needsAlpha || constant(colorPlanes[3]))));
    constexpr bool kBytes = S.color != ColorWork::kAny;

    // A pixel program shades two rows at a time (program_span.h), at least
    // two lanes a row so that a block holds whole quads.
    if constexpr (S.shade == ShadeWork::kProgram || IsGeneral(S)) {
        if (d.program && (shades || d.program->program->kills || d.program->program->depthWritten)) {
            if constexpr (N == 1) {
                Span<2, S>(rows);
            } else {
                auto useRow = [&](int i) {
                    y = rows.y0 + i;
                    zRow = t.z.b * float(y) + t.z.c;
                    depthRow = rows.depth + size_t(i) * kSpanRowPixels;
                    stencilRow = rows.stencil + size_t(i) * kSpanRowPixels;
                    colorRow = rows.color ? rows.color + size_t(i) * kSpanRowPixels * 4 : nullptr;
                };
                auto alphaPasses = [&](const F& a) { return alphaCompare.Small(UnitToByteLanes<N>(a), alphaRef); };
                // The program's colour through the shape's colour write: bytes, or the general write per pixel.
                auto writeColor = [&](int x, U live, const ColorLanes<N>& c) {
                    if constexpr (kBytes) {
                        writeArgb(x, live,
                                  (UnitToByteLanes<N>(c.a) << 24) | (UnitToByteLanes<N>(c.r) << 16) |
                                      (UnitToByteLanes<N>(c.g) << 8) | UnitToByteLanes<N>(c.b));
                    } else {
                        for (size_t k = 0; k < N; ++k)
                            if (live[k]) WriteColor(d, colorRow + size_t(x - tileX + int(k)) * d.colorBytes, c.At(k));
                    }
                };
                ProgramRows<N>(rows, {alphaTest, testsDepthStencil, writesColor}, useRow, depthStencil, alphaPasses,
                               writeColor);
            }
            return;
        }
    }

    for (int i = 0; i < rows.count; ++i) {
        const int x0 = rows.x0[i], x1 = rows.x1[i];
        if (x0 >= x1) continue;
        y = rows.y0 + i;
        zRow = t.z.b * float(y) + t.z.c;
        depthRow = rows.depth + size_t(i) * kSpanRowPixels;
        stencilRow = rows.stencil + size_t(i) * kSpanRowPixels;
        colorRow = rows.color ? rows.color + size_t(i) * kSpanRowPixels * 4 : nullptr;
        if (shades && !(triangleSteady && rowColorKept)) {
            setRow();
            rowColorSteady = triangleSteady || (rp.qa == 0 && rp.a[0] == 0 && rp.a[1] == 0 && rp.a[2] == 0 &&
                                                (rp.a[3] == 0 || !needsAlpha));
            rowColorKept = rowBlendKept = false;
            nibbles = nullptr;
        } else if (shades && S.shade == ShadeWork::kModulate) {
            setCoordinateRow();
        }
        for (int x = x0; x < x1; x += int(N)) {
            const int n = std::min(int(N), x1 - x);
            U live = FirstLanes<N>(n);
            if (!alphaTest && testsDepthStencil) {
                depthStencil(x, live);
                if (!AnyLane<N>(live)) continue;
            }
            if constexpr (kBytes) {
                const U argb = shades ? shadeArgb(x, live) : U{};
                // After the alpha test only the write is left, which a block
                // of no live lanes leaves as it was: no branch to mispredict
                // on a glyph's edges.
                if (alphaTest) {
                    live &= nibblesTested ? nibblePasses : alphaCompare.Small(argb >> 24, alphaRef);
                    if (testsDepthStencil) depthStencil(x, live);
                }
                if (writesColor) writeArgb(x, live, argb);
            } else {
                ColorLanes<N> c{};
                if (shades) shade(x, live, c);
                if (alphaTest) {
                    live &= alphaCompare.Small(UnitToByteLanes<N>(c.a), alphaRef);
                    if (testsDepthStencil) depthStencil(x, live);
                    if (!AnyLane<N>(live)) continue;
                }
                if (writesColor)
                    for (size_t k = 0; k < N; ++k)
                        if (live[k]) WriteColor(d, colorRow + size_t(x - tileX + int(k)) * d.colorBytes, c.At(k));
            }
        }
    }
}

// The span functions of this width, in the order of kSpanShapes.
template <size_t N, size_t... I>
constexpr std::array<SpanFunction, sizeof...(I)> SpanTableOf(std::index_sequence<I...>) {
    return {&Span<N, kSpanShapes[I]>...};
}

template <size_t N>
inline constexpr auto kSpanTable = SpanTableOf<N>(std::make_index_sequence<std::size(kSpanShapes)>{});

}  // namespace UMBRA_LANES_ISA
}  // namespace umbra::d3d9
