// The choice of span function: which shape fits a key, which vector width
// the machine runs, and the cache of the choices made (see spans.h).
#include "spans.h"

#include "draw_context.h"
#include "tile_work.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace umbra::d3d9 {

namespace {

// A draw's key is reduced to one work value each for depth, colour and shading, and ShapeFits
// compares these, with direct checks for the rest, against kSpanShapes from the front. The index
// of the first fit then selects a function from the table of the current width, since every table
// follows the order of kSpanShapes. Two process-wide atomics, gReference and gWidth, steer the
// choice and are read again on each call. In reference mode the search and the cache are skipped
// and this last index, the general shape, is used directly.
constexpr size_t kGeneralShape = std::size(kSpanShapes) - 1;

// Zero is no D3DCMPFUNC value, so it can stand for no depth work. A function such as
// D3DCMP_GREATER gives kAny, which equals no specific shape's depth and so leaves only the shapes
// that take any.
DepthWork DepthOf(const SpanKey& k) {
    switch (k.depthFunc) {
    case 0: return DepthWork::kNone;
    case D3DCMP_LESSEQUAL: return DepthWork::kLessEqual;
    case D3DCMP_LESS: return DepthWork::kLess;
    default: return DepthWork::kAny;
    }
}

// INCR and DECR wrap around; the saturating INCRSAT and DECRSAT are refused, because they are not
// a plain byte addition.
bool Counts(uint8_t op) { return op == D3DSTENCILOP_KEEP || op == D3DSTENCILOP_INCR || op == D3DSTENCILOP_DECR; }

bool StencilFits(StencilWork work, const SpanKey& k) {
    switch (work) {
    case StencilWork::kNone: return k.stencil == 0;
    case StencilWork::kAny: return true;
    case StencilWork::kCount:
        // Every face must qualify. f[1] is not looked at here: it is the operation for a failed
        // stencil test, which D3DCMP_ALWAYS rules out.
        for (const auto& f : k.stencilFace)
            if (f[0] != D3DCMP_ALWAYS || !Counts(f[2]) || !Counts(f[3])) return false;
        return k.stencil != 0;
    case StencilWork::kTestOnly:
        for (const auto& f : k.stencilFace)
            if (f[1] != D3DSTENCILOP_KEEP || f[2] != D3DSTENCILOP_KEEP || f[3] != D3DSTENCILOP_KEEP) return false;
        return k.stencil != 0;
    }
    return false;
}

ColorWork ColorOf(const SpanKey& k) {
    // The empty mask is tested first, so a draw that writes no colour is kNone whatever its
    // format, blending or sRGB state.
    if (k.colorWriteMask == 0) return ColorWork::kNone;
    // A partial mask such as 0x7 ends here as kAny, and only the general shape has that colour
    // work.
    if (k.colorWriteMask != 0xF || k.srgbWrite ||
        (k.colorFormat != D3DFMT_A8R8G8B8 && k.colorFormat != D3DFMT_X8R8G8B8))
        return ColorWork::kAny;
    if (!k.blend) return ColorWork::kWrite;
    if (k.blend == 1 && k.srcBlend == D3DBLEND_SRCALPHA && k.dstBlend == D3DBLEND_INVSRCALPHA &&
        k.blendOp == D3DBLENDOP_ADD)
        return ColorWork::kBlendSourceAlpha;
    return ColorWork::kAny;
}

ShadeWork ShadeOf(const SpanKey& k) {
    if (k.program) return ShadeWork::kProgram;
    if (k.specularAdd) return ShadeWork::kAny;
    if (k.shading == uint8_t(Combiner::kDiffuse)) return ShadeWork::kDiffuse;
    // Modulation has its own shape only while both sampler fields are zero; otherwise the draw
    // needs the general shading. The diffuse case above does not depend on them.
    if (k.shading == uint8_t(Combiner::kModulateTexture) && !k.samplerLod && !k.samplerKind)
        return ShadeWork::kModulate;
    return ShadeWork::kAny;
}

// Relaxed order is enough for both values, as no other data is published through them.
std::atomic<bool> gReference{false};
std::atomic<int> gWidth{-1};  // -1: the default

const SpanFunction* TableOf(VectorWidth width) {
    switch (width) {
    case VectorWidth::kAvx512: return SpanTable<VectorWidth::kAvx512>();
    case VectorWidth::kAvx2: return SpanTable<VectorWidth::kAvx2>();
    case VectorWidth::kSse2: return SpanTable<VectorWidth::kSse2>();
    default: return SpanTable<VectorWidth::kScalar>();
    }
}

VectorWidth WidestRun() {
    for (VectorWidth w : {VectorWidth::kAvx512, VectorWidth::kAvx2, VectorWidth::kSse2})
        if (MachineRuns(w)) return w;
    return VectorWidth::kScalar;
}

struct KeyHash {
    // The width is mixed into the seed. Each step is reversible in 64 bits, so one key at two
    // widths never gives the same hash.
    size_t operator()(const std::pair<SpanKey, VectorWidth>& k) const {
        // FNV-1a over the key's bytes, which are all defined (span_key.h).
        uint64_t h = 0xcbf29ce484222325ull ^ uint64_t(k.second);
        const auto* p = reinterpret_cast<const uint8_t*>(&k.first);
        for (size_t i = 0; i < sizeof k.first; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
        return size_t(h);
    }
};

}  // namespace

// Each test can only rule the shape out. The general shape passes all of them for any key, and the
// searches below rely on that to end.
bool ShapeFits(const SpanShape& s, const SpanKey& k) {
    if (s.depth != DepthWork::kAny && s.depth != DepthOf(k)) return false;
    if (s.depthWrite >= 0 && s.depthWrite != k.depthWrite) return false;
    if (!StencilFits(s.stencil, k)) return false;
    // Counting by blocks takes the triangle's depth: a program that discards or writes depth counts pixel by pixel.
    if (s.stencil == StencilWork::kCount && k.program == 2) return false;
    // ColorOf may itself return kAny, which matches no specific colour work, so such a key passes
    // on to the general shape.
    if (s.color != ColorWork::kAny && s.color != ColorOf(k)) return false;
    if (!s.alphaTest && k.alphaFunc) return false;
    // Without a colour or an alpha test nothing is shaded, unless a program
    // discards pixels or writes depth; fog is the general shading's.
    if (s.shade == ShadeWork::kProgram && !k.program) return false;
    // With mask 0, no alpha test and a program value other than 2, this is false, and a depth-only
    // draw fits a depth and stencil shape whatever its shading or fog says.
    const bool shades = k.colorWriteMask || k.alphaFunc || k.program == 2;
    // Only the program shapes and the general span run programs.
    if (shades && k.program && s.shade != ShadeWork::kProgram && !IsGeneral(s)) return false;
    // A fogged diffuse draw that writes colour is turned away by the kDiffuse shapes here and
    // reaches the general one.
    if (shades && k.fog && s.shade != ShadeWork::kAny) return false;
    return !shades || s.shade == ShadeWork::kAny || s.shade == ShadeOf(k);
}

bool MachineRuns(VectorWidth width) {
    switch (width) {
    case VectorWidth::kScalar:
    case VectorWidth::kSse2: return true;  // the x86-64 baseline
    case VectorWidth::kAvx2: return __builtin_cpu_supports("avx2");
    case VectorWidth::kAvx512:
        // These four are the instruction sets the AVX-512 spans are compiled for; a machine
        // lacking one of them would fault on an illegal instruction.
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq");
    }
    return false;
}

VectorWidth DefaultVectorWidth() {
    // The static initialiser runs once, even with several threads calling, so the environment is
    // read once and a warning is printed at most once.
    static const VectorWidth chosen = [] {
        const VectorWidth widest = WidestRun();
        const char* env = std::getenv("UMBRA_SIMD");
        if (!env || !*env) return widest;
        // The order must match VectorWidth, because the index is cast to it: "avx2" is found at 2,
        // which is kAvx2. The comparison is case-sensitive.
        const std::string_view names[] = {"scalar", "sse2", "avx2", "avx512"};
        for (size_t i = 0; i < std::size(names); ++i) {
            if (names[i] != env) continue;
            if (MachineRuns(VectorWidth(i))) return VectorWidth(i);
            std::fprintf(stderr, "UMBRA_SIMD=%s: this machine does not run it; using %s\n", env,
                         names[size_t(widest)].data());
            return widest;
        }
        std::fprintf(stderr, "UMBRA_SIMD=%s: not one of scalar, sse2, avx2, avx512; using %s\n", env,
                     names[size_t(widest)].data());
        return widest;
    }();
    return chosen;
}

SpanFunction ChooseSpan(const SpanKey& key, VectorWidth width) {
    static std::mutex mutex;
    static std::unordered_map<std::pair<SpanKey, VectorWidth>, SpanFunction, KeyHash> cache;
    const auto entry = std::make_pair(key, width);
    // The lock is held until the new entry is filled in, so no other thread can see the null
    // placeholder.
    std::lock_guard lock(mutex);
    auto [at, added] = cache.try_emplace(entry, nullptr);
    if (added) {
        // The loop needs no bound because the last shape fits every key. Taking the first fit
        // makes the order of kSpanShapes decide between several that fit.
        size_t shape = 0;
        while (!ShapeFits(kSpanShapes[shape], key)) ++shape;
        at->second = TableOf(width)[shape];
    }
    return at->second;
}

// Repeats the search of ChooseSpan without the cache. No width is needed, since the shape's index
// is the same in all the tables.
const SpanShape& ShapeOf(const SpanKey& key) {
    if (gReference.load(std::memory_order_relaxed)) return kSpanShapes[kGeneralShape];
    size_t shape = 0;
    while (!ShapeFits(kSpanShapes[shape], key)) ++shape;
    return kSpanShapes[shape];
}

SpanFunction ChooseSpan(const SpanKey& key) {
    // Returning before the cache keeps reference choices out of it, so switching the mode back
    // needs no clearing.
    if (gReference.load(std::memory_order_relaxed)) return SpanTable<VectorWidth::kScalar>()[kGeneralShape];
    const int width = gWidth.load(std::memory_order_relaxed);
    return ChooseSpan(key, width < 0 ? DefaultVectorWidth() : VectorWidth(width));
}

SpanFunction ChooseNarrowSpan(const SpanKey& key, int& pixels) {
    // Stays 0 in reference mode and at the SSE2 and scalar widths, where the function returned is
    // the one ChooseSpan gives.
    pixels = 0;
    if (gReference.load(std::memory_order_relaxed)) return SpanTable<VectorWidth::kScalar>()[kGeneralShape];
    const int set = gWidth.load(std::memory_order_relaxed);
    const VectorWidth width = set < 0 ? DefaultVectorWidth() : VectorWidth(set);
    switch (width) {
    // Half of sixteen lanes is eight, which is one AVX2 step.
    case VectorWidth::kAvx512: pixels = 8; return ChooseSpan(key, VectorWidth::kAvx2);
    case VectorWidth::kAvx2: pixels = 4; return ChooseSpan(key, VectorWidth::kSse2);
    default: return ChooseSpan(key, width);
    }
}

// Follows the width alone: reference mode does not change the tile work.
const TileWork& CurrentTileWork() {
    const int width = gWidth.load(std::memory_order_relaxed);
    switch (width < 0 ? DefaultVectorWidth() : VectorWidth(width)) {
    case VectorWidth::kAvx512: return TileWorkOf<VectorWidth::kAvx512>();
    case VectorWidth::kAvx2: return TileWorkOf<VectorWidth::kAvx2>();
    case VectorWidth::kSse2: return TileWorkOf<VectorWidth::kSse2>();
    default: return TileWorkOf<VectorWidth::kScalar>();
    }
}

void UseReferenceSpans(bool on) { gReference.store(on, std::memory_order_relaxed); }

// The width must be one that MachineRuns accepts, as it goes straight to the choice of table.
// Cached entries stay valid, because the width is part of their key.
void UseVectorWidth(VectorWidth width) { gWidth.store(int(width), std::memory_order_relaxed); }

}  // namespace umbra::d3d9
