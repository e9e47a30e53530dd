// The end of the instruction-set region that width_begin.h opened.
#if (defined(UMBRA_LANES_AVX512) || defined(UMBRA_LANES_AVX2)) && defined(__clang__)
#pragma clang attribute pop
#elif defined(UMBRA_LANES_AVX512) || defined(UMBRA_LANES_AVX2)
#pragma GCC pop_options
#endif
