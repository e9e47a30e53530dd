// Running a pixel program on a block (pixel_program_lanes.h). Every lane
// works out what a pixel-at-a-time interpreter would, in the same order of
// operations and with nothing contracted, so every width gives the same
// bits; the transcendental functions are polynomials in lanes for that
// reason. Included after a width's instruction-set pragma.
#pragma once

#include "pixel_block.h"
#include "pixel_program_lanes.h"
#include "sampler.h"
#include "sampler_lanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#ifndef UMBRA_LANES_ISA
#define UMBRA_LANES_ISA baseline
#endif

namespace umbra::d3d9 {
// The namespace is inline, so callers name these templates without it, while each instruction
// set's instantiations get symbols of their own and the linker cannot merge a copy built for one
// set with a copy built for another.
inline namespace UMBRA_LANES_ISA {

// ---------------------------------------------------------------------------
// Arithmetic in lanes

template <size_t L>
inline Lanes<float, L> SqrtLanes(Lanes<float, L> v) {
#if defined(UMBRA_LANES_AVX512)
    // The zero-masked form: GCC 12 reads the plain one's undefined start value as uninitialised.
    if constexpr (L == 16) return (Lanes<float, L>)_mm512_maskz_sqrt_ps(__mmask16(0xFFFF), (__m512)v);
#endif
#if defined(UMBRA_LANES_AVX2) || defined(UMBRA_LANES_AVX512)
    if constexpr (L == 8) return (Lanes<float, L>)_mm256_sqrt_ps((__m256)v);
#endif
    if constexpr (L == 4) {
        return (Lanes<float, L>)_mm_sqrt_ps((__m128)v);
    } else {
        // Widths without a packed root above, such as two lanes, go lane by lane.
        Lanes<float, L> r;
        for (size_t i = 0; i < L; ++i) r[i] = __builtin_sqrtf(v[i]);  // correctly rounded, as the instructions are
        return r;
    }
}

// Rounds down by converting to int and back, which cuts toward zero, then taking one off where
// that went up.
template <size_t L>
inline Lanes<float, L> FloorFloatLanes(Lanes<float, L> x) {
    using F = Lanes<float, L>;
    using I = Lanes<int32_t, L>;
    // Beyond 2^23 every float is whole; NaN stays NaN.
    const Mask<L> small = BitsAs<Mask<L>>(x < 8388608.0f) & BitsAs<Mask<L>>(x > -8388608.0f);
    // Converting a float outside int's range is undefined, so large and NaN lanes are zeroed first
    // and get their own value back at the end.
    const F t = __builtin_convertvector(__builtin_convertvector(Select<L>(small, x, F{}), I), F);
    // -1.5 is cut to -1, which is above x, so 1 comes off and gives -2; 1.5 is cut to 1 and stays.
    const F f = t - Select<L>(BitsAs<Mask<L>>(t > x), Splat<float, L>(1.0f), F{});
    return Select<L>(small, f, x);
}

// 2^x: x = i + f with i the nearest whole number and |f| <= 1/2, 2^f by its
// series to the seventh power (below half a float's step), 2^i as two
// factors of exponent bits so that the ends overflow to infinity and
// underflow to zero as the product does.
template <size_t L>
inline Lanes<float, L> Exp2Lanes(Lanes<float, L> x) {
    using F = Lanes<float, L>;
    using I = Lanes<int32_t, L>;
    // The clamp keeps the whole part within int and both exponent fields below in range. NaN fails
    // both comparisons and passes through.
    x = Select<L>(BitsAs<Mask<L>>(x < -160.0f), Splat<float, L>(-160.0f), x);
    x = Select<L>(BitsAs<Mask<L>>(x > 160.0f), Splat<float, L>(160.0f), x);
    // For x = 2.75, whole is 3 and f is -0.25; the halves of 3 are 1 and 2, so the result is
    // 2^-0.25 · 2 · 4, about 6.73.
    const F whole = FloorFloatLanes<L>(x + 0.5f);
    const F f = x - whole;
    // Horner's scheme, highest power first. When f is 0 the sum is exactly 1, so whole x give
    // exact powers of two.
    F p = f * 1.525273380405984e-05f + 1.5403530393381608e-04f;
    p = p * f + 1.3333558146428443e-03f;
    p = p * f + 9.618129107628477e-03f;
    p = p * f + 5.550410866482158e-02f;
    p = p * f + 2.402265069591007e-01f;
    p = p * f + 6.931471805599453e-01f;
    p = p * f + 1.0f;
    // A NaN lane converts as 0 to keep the conversion defined; its NaN still reaches the result
    // through f and p.
    const I i = __builtin_convertvector(Select<L>(BitsAs<Mask<L>>(whole == whole), whole, F{}), I);
    const I h = i >> 1;
    // At i = 128 a single factor would already be infinity, though 2^127.75 (f = -0.25) is finite;
    // two factors of 2^64 reach it. At the clamp's ends the halves are ±80, giving exponent fields
    // 207 and 47, both normal.
    const F a = BitsAs<F>((h + 127) << 23), b = BitsAs<F>((i - h + 127) << 23);
    // The order matters: a · b on its own could overflow before a p below 1 brings it back into
    // range.
    return p * a * b;
}

// log2 |x|: the exponent plus log2 of the mantissa taken to [1/√2, √2) and
// summed as 2/ln 2 · atanh((m - 1) / (m + 1)). Zero (and a denormal) gives
// -infinity, infinity infinity, NaN NaN.
template <size_t L>
inline Lanes<float, L> Log2Lanes(Lanes<float, L> x) {
    using F = Lanes<float, L>;
    using I = Lanes<int32_t, L>;
    // Dropping the sign bit gives |x|, and leaves the bits as non-negative ints that order just as
    // the floats do, which the range tests at the end rely on.
    const I bits = BitsAs<I>(x) & 0x7FFFFFFF;
    I e = (bits >> 23) - 127;
    F m = BitsAs<F>((bits & 0x007FFFFF) | 0x3F800000);
    // For x = 6 the exponent is 2 and m is 1.5; that is above √2, so m becomes 0.75 and the
    // exponent 3, and 3 + log2 0.75 is about 2.585.
    const Mask<L> high = BitsAs<Mask<L>>(m > 1.41421356f);
    m = Select<L>(high, m * 0.5f, m);
    // A set mask lane is all ones, so its lowest bit is the 1 to add.
    e = e + (BitsAs<I>(high) & 1);
    // With m in [1/√2, √2), |t| stays below 0.172, which is why so few terms are enough. A power
    // of two has t = 0 and gives its exponent exactly.
    const F t = (m - 1.0f) / (m + 1.0f), t2 = t * t;
    F s = t2 * 0.1111111111f + 0.1428571429f;
    s = s * t2 + 0.2f;
    s = s * t2 + 0.3333333333f;
    s = s * t2 + 1.0f;
    F r = __builtin_convertvector(e, F) + t * s * 2.8853900817779268f;
    const F absX = BitsAs<F>(bits);
    // Zero and denormals have no usable exponent field, so what was computed for them is replaced
    // here.
    r = Select<L>(BitsAs<Mask<L>>(bits < 0x00800000), Splat<float, L>(-HUGE_VALF), r);
    r = Select<L>(BitsAs<Mask<L>>(bits >= 0x7F800000), absX, r);  // infinity and NaN
    return r;
}

// sin x, or cos x as the sine a quarter turn on: x less the nearest multiple
// of π/2 (in three parts, so that the remainder keeps its bits), the sine or
// cosine series of the remainder on [-π/4, π/4], chosen and signed by the
// quadrant.
template <size_t L, bool kCosine>
inline Lanes<float, L> SinCosLanes(Lanes<float, L> x) {
    using F = Lanes<float, L>;
    using I = Lanes<int32_t, L>;
    const F qf = FloorFloatLanes<L>(x * 0.63661977236758134f + 0.5f);
    // The first part has only eight significant bits, so its product with qf is exact up to |qf| =
    // 65536. The parts must come off one at a time, largest first; summing them beforehand would
    // lose the low bits they carry.
    const F r = ((x - qf * 1.5703125f) - qf * 4.837512969970703125e-4f) - qf * 7.54978995489188216e-8f;
    const F r2 = r * r;
    F sn = r2 * -1.9515295891e-4f + 8.3321608736e-3f;
    sn = sn * r2 + -1.6666654611e-1f;
    sn = sn * r2 * r + r;
    F cs = r2 * 2.443315711809948e-5f + -1.388731625493765e-3f;
    cs = cs * r2 + 4.166664568298827e-2f;
    cs = cs * r2 * r2 - r2 * 0.5f + 1.0f;
    // Only the quadrant number is cleaned of NaN and large values, to keep the int conversion
    // defined. The remainder r still holds the NaN, so NaN and infinite x give NaN.
    const F q2 = Select<L>(BitsAs<Mask<L>>(qf == qf), qf, F{});
    const Mask<L> inRange = BitsAs<Mask<L>>(q2 < 1.0e8f) & BitsAs<Mask<L>>(q2 > -1.0e8f);
    I q = __builtin_convertvector(Select<L>(inRange, q2, F{}), I);
    // For cos π, qf is 2 and r about 0; q becomes 3, which picks the cosine series (1) and negates
    // it, giving -1.
    if constexpr (kCosine) q = q + 1;
    // Two's complement makes the bit tests right for negative quadrants too: sin(-π/2) has q = -1,
    // both bits set, so -1.
    const Mask<L> useCos = BitsAs<Mask<L>>((q & 1) != 0);
    const Mask<L> negate = BitsAs<Mask<L>>((q & 2) != 0);
    const F v = Select<L>(useCos, cs, sn);
    return Select<L>(negate, -v, v);
}

// The change across a quad's columns: lane 2k+1 less lane 2k, in both lanes.
template <size_t L>
inline Lanes<float, L> AcrossColumns(Lanes<float, L> v) {
    // Lanes holding 1.0 and 1.25 both get 0.25. Both pixels of the pair need a meaningful value,
    // even one that is not shaded.
    if constexpr (L == 2) {
        return __builtin_shufflevector(v, v, 1, 1) - __builtin_shufflevector(v, v, 0, 0);
    } else if constexpr (L == 4) {
        return __builtin_shufflevector(v, v, 1, 1, 3, 3) - __builtin_shufflevector(v, v, 0, 0, 2, 2);
    } else if constexpr (L == 8) {
        return __builtin_shufflevector(v, v, 1, 1, 3, 3, 5, 5, 7, 7) -
               __builtin_shufflevector(v, v, 0, 0, 2, 2, 4, 4, 6, 6);
    } else {
        static_assert(L == 16, "the widths are 2, 4, 8 and 16 lanes a row");
        return __builtin_shufflevector(v, v, 1, 1, 3, 3, 5, 5, 7, 7, 9, 9, 11, 11, 13, 13, 15, 15) -
               __builtin_shufflevector(v, v, 0, 0, 2, 2, 4, 4, 6, 6, 8, 8, 10, 10, 12, 12, 14, 14);
    }
}

// Gives all-ones or zero lanes. With a NaN on either side only D3DSPC_NE holds; a comparison not
// listed holds in no lane.
template <size_t L>
inline Mask<L> CompareFloatLanes(uint8_t comparison, Lanes<float, L> a, Lanes<float, L> b) {
    switch (comparison) {
    case D3DSPC_GT: return BitsAs<Mask<L>>(a > b);
    case D3DSPC_EQ: return BitsAs<Mask<L>>(a == b);
    case D3DSPC_GE: return BitsAs<Mask<L>>(a >= b);
    case D3DSPC_LT: return BitsAs<Mask<L>>(a < b);
    case D3DSPC_NE: return BitsAs<Mask<L>>(a != b);
    case D3DSPC_LE: return BitsAs<Mask<L>>(a <= b);
    default: return Mask<L>{};
    }
}

namespace program_detail {

// L cannot be deduced through this alias, so calls to the helpers below spell it out.
template <size_t L>
using Rows = typename ProgramLanes<L>::Rows;

// Reads a slot's bits as a mask without testing its value, so the slot must hold whole all-ones or
// zero lanes, as kCompare and kSetp leave them; complementing anything else would not invert a
// condition.
template <size_t L>
inline Rows<L> MaskOf(const typename ProgramLanes<L>::Slot& s, bool invert) {
    const Mask<L> t = BitsAs<Mask<L>>(s.t), b = BitsAs<Mask<L>>(s.b);
    return invert ? Rows<L>{~t, ~b} : Rows<L>{t, b};
}

// Looks at both rows together, because the block has one step counter: a jump over steps is only
// right when no lane of either row needs them.
template <size_t L>
inline bool Any(const Rows<L>& m) {
    return AnyLane<L>(m.t | m.b);
}

// The level of detail of lanes from their texel-space derivatives: log2 of
// the longer of the two derivative vectors.
template <size_t L>
inline Lanes<float, L> LevelOfDetail(Lanes<float, L> dudx, Lanes<float, L> dvdx, Lanes<float, L> dudy,
                                     Lanes<float, L> dvdy) {
    // Lengths stay squared and the logarithm is halved instead of taking a root: dudx = 4 alone
    // gives 16, log2 is 4, and the level is 2.
    const Lanes<float, L> x = dudx * dudx + dvdx * dvdx, y = dudy * dudy + dvdy * dvdy;
    const Lanes<float, L> rho2 = Select<L>(BitsAs<Mask<L>>(x >= y), x, y);
    const Lanes<float, L> lod = Log2Lanes<L>(rho2) * 0.5f;
    // Without a slope, or with NaN, the level is a finite value far below zero, where the
    // logarithm could have given -infinity or NaN.
    return Select<L>(BitsAs<Mask<L>>(rho2 > 0.0f), lod, Splat<float, L>(-100.0f));
}

// Writes the four output slots in every lane whatever exec says, so a result that must respect
// flow control needs a kSelect step afterwards. Only b.quads limits which lanes are really
// sampled.
template <size_t L>
void Texture(const PixelStep& st, const SamplerSetup* samplers, ProgramLanes<L>& b) {
    using F = Lanes<float, L>;
    using Slot = typename ProgramLanes<L>::Slot;
    // The low four bits of aux are the sampler and the high four the mode: 0x25 is sampler 5,
    // projected.
    const SamplerSetup& sm = samplers[st.aux & 15];
    const auto mode = TextureMode(st.aux >> 4);
    Slot* out = b.r + st.d;
    // A sampler without a texture reads as opaque black; returning here also keeps the code below
    // from following a null pointer.
    if (!sm.texture) {
        const F zero{}, one = Splat<float, L>(1.0f);
        out[0] = {zero, zero}, out[1] = {zero, zero}, out[2] = {zero, zero}, out[3] = {one, one};
        return;
    }
    // Copies, for two reasons: the projective divide must not change the program's registers, and
    // the bottom row's slopes still need the top row's coordinates after the top row's results are
    // stored, which may be in the same slots.
    Slot u = b.r[st.s[0]], v = b.r[st.s[1]], r = b.r[st.s[2]];
    const Slot& q = b.r[st.s[3]];
    // The divide comes before any derivative is taken, so slopes and level of detail describe the
    // coordinates actually sampled.
    if (mode == TextureMode::kProjected) {
        u = {u.t / q.t, u.b / q.b};
        v = {v.t / q.t, v.b / q.b};
        r = {r.t / q.t, r.b / q.b};
    }
    // Cube and volume textures, and the anisotropic filter, take the
    // coordinates' slopes (a bias scales them by its power of two); a plain
    // 2D texture the level of detail worked out here.
    const bool bySlopes = sm.type != D3DRTYPE_TEXTURE || (sm.minFilter == D3DTEXF_ANISOTROPIC && sm.maxAnisotropy > 1);
    // kLevel brings its level in w and needs no slopes, so it takes the path below for every
    // texture type.
    if (bySlopes && mode != TextureMode::kLevel) {
        const Slot* c[3] = {&u, &v, &r};
        for (int row = 0; row < 2; ++row) {
            const Mask<L> quads = row == 0 ? b.quads.t : b.quads.b;
            F dx[3], dy[3];
            for (int k = 0; k < 3; ++k) {
                const F& here = row == 0 ? c[k]->t : c[k]->b;
                // The program's gradients cover u and v only; the third coordinate's slopes are
                // zero.
                if (mode == TextureMode::kGradients) {
                    const Slot* g = b.r + st.x;
                    dx[k] = k < 2 ? (row == 0 ? g[k].t : g[k].b) : F{};
                    dy[k] = k < 2 ? (row == 0 ? g[2 + k].t : g[2 + k].b) : F{};
                } else {
                    dx[k] = AcrossColumns<L>(here);
                    // One difference serves both rows of a quad.
                    dy[k] = c[k]->b - c[k]->t;
                }
            }
            F out4[4] = {};
            for (size_t i = 0; i < L; ++i) {
                // Whole quads are sampled, including lanes outside exec or already discarded,
                // since later derivatives may use their neighbours' results. Lanes of other quads
                // stay zero.
                if (!quads[i]) continue;
                // A bias of 1 doubles the slopes, which raises the logarithm of their length by 1,
                // the same as adding it to a level.
                const float scale = mode == TextureMode::kBias ? std::exp2((row == 0 ? q.t : q.b)[i]) : 1.0f;
                CoordinateSlopes slopes;
                float coords[3];
                for (int k = 0; k < 3; ++k) {
                    coords[k] = (row == 0 ? c[k]->t : c[k]->b)[i];
                    slopes.dx[k] = dx[k][i] * scale;
                    slopes.dy[k] = dy[k][i] * scale;
                }
                const Color4 t = SampleTexture(sm, coords, slopes);
                out4[0][i] = t.r, out4[1][i] = t.g, out4[2][i] = t.b, out4[3][i] = t.a;
            }
            for (int k = 0; k < 4; ++k) (row == 0 ? out[k].t : out[k].b) = out4[k];
        }
        return;
    }
    // Derivatives are in texture coordinates; the top level's size turns them into texels. A step
    // of 1/256 across a texture 256 wide is one texel, level 0.
    const SurfaceStorage& level0 = *sm.texture->levels[0];
    const float w = float(level0.width), h = float(level0.height);
    Slot lod;
    if (mode == TextureMode::kLevel) {
        lod = q;
    } else {
        F dudx[2], dvdx[2], dudy[2], dvdy[2];
        if (mode == TextureMode::kGradients) {
            const Slot* g = b.r + st.x;
            dudx[0] = g[0].t * w, dudx[1] = g[0].b * w;
            dvdx[0] = g[1].t * h, dvdx[1] = g[1].b * h;
            dudy[0] = g[2].t * w, dudy[1] = g[2].b * w;
            dvdy[0] = g[3].t * h, dvdy[1] = g[3].b * h;
        } else {
            dudx[0] = AcrossColumns<L>(u.t) * w, dudx[1] = AcrossColumns<L>(u.b) * w;
            dvdx[0] = AcrossColumns<L>(v.t) * h, dvdx[1] = AcrossColumns<L>(v.b) * h;
            // The vertical difference is shared by the two rows, while the horizontal one was
            // taken for each row, so the rows of a quad can end up with different levels.
            dudy[0] = dudy[1] = (u.b - u.t) * w;
            dvdy[0] = dvdy[1] = (v.b - v.t) * h;
        }
        lod = {LevelOfDetail<L>(dudx[0], dvdx[0], dudy[0], dvdy[0]),
               LevelOfDetail<L>(dudx[1], dvdx[1], dudy[1], dvdy[1])};
        if (mode == TextureMode::kBias) lod = {lod.t + q.t, lod.b + q.b};
    }
    // Quads with no pixel to shade feed nothing and are not sampled.
    for (int row = 0; row < 2; ++row) {
        const Mask<L> quads = row == 0 ? b.quads.t : b.quads.b;
        const F& uu = row == 0 ? u.t : u.b;
        const F& vv = row == 0 ? v.t : v.b;
        const F& rr = row == 0 ? r.t : r.b;
        const F& ll = row == 0 ? lod.t : lod.b;
        ColorLanes<L> c{};
        // When the lane sampler returns false, the row is sampled one lane at a time, at the same
        // coordinates and level.
        if (!SampleMipmappedLanes<L>(sm, uu, vv, ll, quads, c)) {
            for (size_t i = 0; i < L; ++i) {
                if (!quads[i]) continue;
                const float coords[3] = {uu[i], vv[i], rr[i]};
                c.Set(i, SampleTextureAtLod(sm, coords, ll[i]));
            }
        }
        Slot* o = out;
        (row == 0 ? o[0].t : o[0].b) = c.r, (row == 0 ? o[1].t : o[1].b) = c.g;
        (row == 0 ? o[2].t : o[2].b) = c.b, (row == 0 ? o[3].t : o[3].b) = c.a;
    }
}

}  // namespace program_detail

// Steps work in all lanes at once. Arithmetic steps overwrite d even where exec is clear; only
// kSelect, kSelectPredicate and kSetp keep the old value there, so writes that depend on flow must
// end in one of them. Results stay in the slots and b.kill when the function returns.
template <size_t L>
void RunPixelProgram(const PixelProgram& p, const PixelConstants& k, const SamplerSetup* samplers, ProgramLanes<L>& b) {
    using namespace program_detail;
    using F = Lanes<float, L>;
    using M = Mask<L>;
    using Slot = typename ProgramLanes<L>::Slot;
    using R = Rows<L>;
    // The lanes running before the if, and those where its condition held, with any inversion
    // already applied.
    struct IfEntry {
        R saved, cond;
    };
    // count is the rounds left including the current one, start the body's first step, entry the
    // lanes that came in, broken those that have left since, and ifDepth the if nesting to return
    // to.
    struct LoopEntry {
        int count, step, savedAL;
        uint32_t start;
        R entry, broken;
        int ifDepth;
    };
    struct CallEntry {
        uint32_t back;
        R saved;
    };
    IfEntry ifs[32];
    LoopEntry loops[24];
    CallEntry calls[8];
    // Each depth is the number of entries in use, with the innermost at depth - 1. Subroutines
    // share the stacks with their callers.
    int ifDepth = 0, loopDepth = 0, callDepth = 0;
    // Lanes that left the innermost loop.
    auto broken = [&]() { return loopDepth ? loops[loopDepth - 1].broken : R{}; };

    const PixelStep* steps = p.steps.data();
    Slot* r = b.r;
    uint32_t pc = 0;
    for (;;) {
        // pc already points at the next step while this one runs. That is what kLoop and kCall
        // save, and where a step that sets no pc goes on.
        const PixelStep& st = steps[pc++];
        // d may be the same slot as a source; each case works out both rows before it assigns.
        Slot& d = r[st.d];
        const Slot& a = r[st.s[0]];
        const Slot& s1 = r[st.s[1]];
        const Slot& s2 = r[st.s[2]];
        switch (st.op) {
        case PixelOp::kMov: d = a; break;
        case PixelOp::kNeg: d = {-a.t, -a.b}; break;
        case PixelOp::kAbs:
            // Works on the sign bit alone, so -0 and NaN are handled without a comparison.
            d = {BitsAs<F>(BitsAs<M>(a.t) & 0x7FFFFFFFu), BitsAs<F>(BitsAs<M>(a.b) & 0x7FFFFFFFu)};
            break;
        case PixelOp::kNegAbs:
            d = {BitsAs<F>(BitsAs<M>(a.t) | 0x80000000u), BitsAs<F>(BitsAs<M>(a.b) | 0x80000000u)};
            break;
        case PixelOp::kAdd: d = {a.t + s1.t, a.b + s1.b}; break;
        case PixelOp::kSub: d = {a.t - s1.t, a.b - s1.b}; break;
        case PixelOp::kMul: d = {a.t * s1.t, a.b * s1.b}; break;
        case PixelOp::kMad: d = {a.t * s1.t + s2.t, a.b * s1.b + s2.b}; break;
        case PixelOp::kLrp: d = {a.t * (s1.t - s2.t) + s2.t, a.b * (s1.b - s2.b) + s2.b}; break;
        // -0 counts as >= 0 and picks s1; NaN picks s2.
        case PixelOp::kCmp:
            d = {Select<L>(BitsAs<M>(a.t >= 0.0f), s1.t, s2.t), Select<L>(BitsAs<M>(a.b >= 0.0f), s1.b, s2.b)};
            break;
        // If either operand is NaN the comparison fails and the second operand is the result, here
        // and in kMax.
        case PixelOp::kMin:
            d = {Select<L>(BitsAs<M>(a.t < s1.t), a.t, s1.t), Select<L>(BitsAs<M>(a.b < s1.b), a.b, s1.b)};
            break;
        case PixelOp::kMax:
            d = {Select<L>(BitsAs<M>(a.t >= s1.t), a.t, s1.t), Select<L>(BitsAs<M>(a.b >= s1.b), a.b, s1.b)};
            break;
        case PixelOp::kSat: d = {ClampUnitLanes<L>(a.t), ClampUnitLanes<L>(a.b)}; break;
        case PixelOp::kRcp: d = {1.0f / a.t, 1.0f / a.b}; break;
        case PixelOp::kRsq: {
            const Slot m{BitsAs<F>(BitsAs<M>(a.t) & 0x7FFFFFFFu), BitsAs<F>(BitsAs<M>(a.b) & 0x7FFFFFFFu)};
            d = {1.0f / SqrtLanes<L>(m.t), 1.0f / SqrtLanes<L>(m.b)};
            break;
        }
        // A zero vector gets the factor 0 and stays zero; an infinite factor would turn its
        // components into NaN.
        case PixelOp::kNrmScale: {
            auto f = [](F l) { return Select<L>(BitsAs<M>(l > 0.0f), 1.0f / SqrtLanes<L>(l), F{}); };
            d = {f(a.t), f(a.b)};
            break;
        }
        case PixelOp::kExp: d = {Exp2Lanes<L>(a.t), Exp2Lanes<L>(a.b)}; break;
        case PixelOp::kLog: d = {Log2Lanes<L>(a.t), Log2Lanes<L>(a.b)}; break;
        case PixelOp::kPow: {
            // |x|^y, which is 1 for y = 0 whatever x is.
            auto f = [](F x, F y) {
                // At x = 0 and y = 0 this is 2^(0 · -infinity), a NaN, which the select on y
                // replaces with 1.
                const F v = Exp2Lanes<L>(y * Log2Lanes<L>(x));
                return Select<L>(BitsAs<M>(y == 0.0f), Splat<float, L>(1.0f), v);
            };
            d = {f(a.t, s1.t), f(a.b, s1.b)};
            break;
        }
        // Floor rounds down, so -1.25 gives -1.25 + 2 = 0.75, not a negative fraction.
        case PixelOp::kFrc: d = {a.t - FloorFloatLanes<L>(a.t), a.b - FloorFloatLanes<L>(a.b)}; break;
        case PixelOp::kSin: d = {SinCosLanes<L, false>(a.t), SinCosLanes<L, false>(a.b)}; break;
        case PixelOp::kCos: d = {SinCosLanes<L, true>(a.t), SinCosLanes<L, true>(a.b)}; break;
        case PixelOp::kDsx: d = {AcrossColumns<L>(a.t), AcrossColumns<L>(a.b)}; break;
        case PixelOp::kDsy: {
            const F dy = a.b - a.t;
            d = {dy, dy};
            break;
        }
        case PixelOp::kCompare:
            d = {BitsAs<F>(CompareFloatLanes<L>(st.aux, a.t, s1.t)),
                 BitsAs<F>(CompareFloatLanes<L>(st.aux, a.b, s1.b))};
            break;
        case PixelOp::kSelect: d = {Select<L>(b.exec.t, a.t, d.t), Select<L>(b.exec.b, a.b, d.b)}; break;
        case PixelOp::kSelectPredicate: {
            const R m = MaskOf<L>(s1, st.aux != 0);
            d = {Select<L>(b.exec.t & m.t, a.t, d.t), Select<L>(b.exec.b & m.b, a.b, d.b)};
            break;
        }
        // Unlike kCompare, this leaves lanes outside exec alone, so they keep the predicate they
        // set earlier.
        case PixelOp::kSetp:
            d = {Select<L>(b.exec.t, BitsAs<F>(CompareFloatLanes<L>(st.aux, a.t, s1.t)), d.t),
                 Select<L>(b.exec.b, BitsAs<F>(CompareFloatLanes<L>(st.aux, a.b, s1.b)), d.b)};
            break;
        // s[0] is a register number here, not a slot. aL is known only at run time, so the range
        // is checked now: register 220 with aL = 5 is past the end and reads as 0.
        case PixelOp::kLoadConstant: {
            const int reg = int(st.s[0]) + b.aL;
            const float v = reg >= 0 && reg < 224 ? k.f[reg][st.aux] : 0.0f;
            d = {Splat<float, L>(v), Splat<float, L>(v)};
            break;
        }
        case PixelOp::kLoadInput: {
            const int reg = int(st.s[0]) + b.aL;
            // Register 2, component 1 is slot 4 · 2 + 1 = 9; a register outside the ten reads as
            // zero.
            if (reg >= 0 && reg < int(kInputSlots / 4))
                d = r[4 * reg + st.aux];
            else
                d = {F{}, F{}};
            break;
        }
        case PixelOp::kTexture: Texture<L>(st, samplers, b); break;
        case PixelOp::kKill: {
            // Any one negative component is enough; NaN is not below zero and does not discard.
            M negT{}, negB{};
            for (unsigned i = 0; i < st.aux; ++i) {
                negT |= BitsAs<M>(r[st.s[i]].t < 0.0f);
                negB |= BitsAs<M>(r[st.s[i]].b < 0.0f);
            }
            // Discarded lanes are only noted and stay in exec, so they go on computing the values
            // their quad's derivatives need.
            b.kill.t |= negT & b.exec.t;
            b.kill.b |= negB & b.exec.b;
            break;
        }
        // A boolean constant is the same for every lane, so the whole block jumps or falls
        // through, and neither exec nor the if stack changes.
        case PixelOp::kIf:
            if (!k.b[st.aux]) pc = st.x;
            break;
        case PixelOp::kElse: pc = st.x; break;
        case PixelOp::kIfMask: {
            const R cond = MaskOf<L>(a, st.aux != 0);
            // The condition is saved along with the lanes because its slot may be overwritten
            // before kElseMask needs it.
            if (ifDepth < int(std::size(ifs))) ifs[ifDepth++] = {b.exec, cond};
            b.exec = {b.exec.t & cond.t, b.exec.b & cond.b};
            // The entry is already on the stack, so the target must still lead to the kEndifMask
            // that pops it.
            if (!Any<L>(b.exec)) pc = st.x;
            break;
        }
        case PixelOp::kElseMask: {
            // Lanes that left a loop on the true side had the condition.
            const IfEntry& e = ifs[ifDepth - 1];
            // Starts from the saved lanes, since exec now holds the true side's. Saved 1111 with
            // condition 1100 runs the else side for 0011.
            b.exec = {e.saved.t & ~e.cond.t, e.saved.b & ~e.cond.b};
            if (!Any<L>(b.exec)) pc = st.x;
            break;
        }
        case PixelOp::kEndifMask: {
            const IfEntry& e = ifs[--ifDepth];
            // The saved lanes date from before any break inside the if. Without removing the lanes
            // that broke out, they would start running the loop body again.
            const R out = broken();
            b.exec = {e.saved.t & ~out.t, e.saved.b & ~out.b};
            break;
        }
        case PixelOp::kLoop: {
            const int* iv = k.i[st.aux];
            // The constant holds the count, aL's start and aL's step: (3, 10, 2) runs the body
            // with aL = 10, 12 and 14.
            const int count = std::clamp(iv[0], 0, 255);
            // A loop of no rounds, or one nested deeper than the stack holds, is skipped without
            // an entry, so x must lie after the kEndLoop that would pop one.
            if (count == 0 || loopDepth >= int(std::size(loops))) {
                pc = st.x;
                break;
            }
            loops[loopDepth++] = {count, st.s[0] ? iv[2] : 0, b.aL, pc, b.exec, R{}, ifDepth};
            // A loop without aL leaves the enclosing loop's value visible in its body.
            if (st.s[0]) b.aL = iv[1];
            break;
        }
        case PixelOp::kEndLoop: {
            LoopEntry& l = loops[loopDepth - 1];
            // A break can jump here past kEndifMask steps; restoring the depth drops the if
            // entries they would have popped.
            ifDepth = l.ifDepth;
            // Each new round starts with every lane that has not broken out, whatever exec was at
            // the end of the last one.
            const R remaining{l.entry.t & ~l.broken.t, l.entry.b & ~l.broken.b};
            if (--l.count > 0 && Any<L>(remaining)) {
                b.aL += l.step;
                b.exec = remaining;
                pc = l.start;
            } else {
                // Lanes that broke out run again after the loop, and the outer loop's aL comes
                // back.
                b.exec = l.entry;
                b.aL = l.savedAL;
                --loopDepth;
            }
            break;
        }
        case PixelOp::kBreak:
        case PixelOp::kBreakMask: {
            LoopEntry& l = loops[loopDepth - 1];
            R hit = b.exec;
            if (st.op == PixelOp::kBreakMask) {
                const R cond = MaskOf<L>(a, st.aux != 0);
                hit = {hit.t & cond.t, hit.b & cond.b};
            }
            l.broken = {l.broken.t | hit.t, l.broken.b | hit.b};
            b.exec = {b.exec.t & ~hit.t, b.exec.b & ~hit.b};
            // Tests the whole loop's lanes, not exec: exec may be empty here while other lanes
            // wait for an else side. x must reach the kEndLoop, which alone removes the loop's
            // entry.
            if (!Any<L>(R{l.entry.t & ~l.broken.t, l.entry.b & ~l.broken.b})) pc = st.x;
            break;
        }
        case PixelOp::kCall:
        case PixelOp::kCallIf:
        case PixelOp::kCallMask: {
            if (st.op == PixelOp::kCallIf && !k.b[st.aux]) break;
            // With the stack full the call is passed over and the program goes on with the next
            // step.
            if (callDepth >= int(std::size(calls))) break;
            R cond{~M{}, ~M{}};
            if (st.op == PixelOp::kCallMask) {
                cond = MaskOf<L>(a, st.aux != 0);
                // Tested before the push, so a call no lane takes leaves nothing to undo.
                if (!Any<L>(R{b.exec.t & cond.t, b.exec.b & cond.b})) break;
            }
            // Saves the lanes as they were before the condition narrows them, so that kRet brings
            // all of them back.
            calls[callDepth++] = {pc, b.exec};
            b.exec = {b.exec.t & cond.t, b.exec.b & cond.b};
            pc = st.x;
            break;
        }
        case PixelOp::kRet:
            // A return outside any call ends the program, just as kEnd does.
            if (callDepth == 0) return;
            b.exec = calls[--callDepth].saved;
            // callDepth was lowered on the line before, so this reads the same entry.
            pc = calls[callDepth].back;
            break;
        case PixelOp::kEnd: return;
        }
    }
}

}  // namespace UMBRA_LANES_ISA
}  // namespace umbra::d3d9
