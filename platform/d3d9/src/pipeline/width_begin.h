// The start of a file compiled once per vector width (UMBRA_SPAN_LANES 1,
// 4, 8 or 16): the width's namespace and instruction-set macros, and the
// instruction-set pragma that every function after it is compiled for.
// Include it after the headers of other code; width_end.h closes it.
#if !defined(UMBRA_SPAN_LANES)
#error "compiled once per width with UMBRA_SPAN_LANES (platform/d3d9/CMakeLists.txt)"
#elif UMBRA_SPAN_LANES == 16
#define UMBRA_LANES_ISA avx512
#define UMBRA_LANES_AVX512 1
#define UMBRA_SPAN_WIDTH VectorWidth::kAvx512
#elif UMBRA_SPAN_LANES == 8
#define UMBRA_LANES_ISA avx2
#define UMBRA_LANES_AVX2 1
#define UMBRA_SPAN_WIDTH VectorWidth::kAvx2
#elif UMBRA_SPAN_LANES == 4
#define UMBRA_LANES_ISA sse2
#define UMBRA_SPAN_WIDTH VectorWidth::kSse2
#elif UMBRA_SPAN_LANES == 1
#define UMBRA_LANES_ISA scalar
#define UMBRA_SPAN_WIDTH VectorWidth::kScalar
#else
#error "UMBRA_SPAN_LANES is 1, 4, 8 or 16"
#endif

// The instruction sets beyond the baseline: clang takes them as an attribute
// on every function that follows, GCC as a target pragma.
#if defined(UMBRA_LANES_AVX512) && defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512bw,avx512dq,avx512vl"))), apply_to = function)
#elif defined(UMBRA_LANES_AVX512)
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512dq,avx512vl,prefer-vector-width=512")
#elif defined(UMBRA_LANES_AVX2) && defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#elif defined(UMBRA_LANES_AVX2)
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
