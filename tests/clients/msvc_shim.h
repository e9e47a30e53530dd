/* Compiler and C-runtime differences between the Windows compilers and GCC on
 * Linux, for the programs written by others that tests/clients builds
 * unchanged. Forced in with -include; it holds nothing of Win32 or Direct3D
 * (the platform's headers do), only what the Windows C runtime has and glibc
 * has not. */
#pragma once

#include <time.h>

#ifndef __cplusplus
/* POSIX's, which a strict C mode leaves undeclared. */
struct tm* localtime_r(const time_t* time, struct tm* result);
#endif

/* The Windows C runtime's localtime_s: the arguments the other way round, and
 * an error number in place of the result. */
static inline int localtime_s(struct tm* result, const time_t* time) { return localtime_r(time, result) ? 0 : 1; }

/* A program that defines localtime_r itself in terms of localtime_s (as Dear
 * ImGui does for Windows) would clash with glibc's declaration: its own is
 * renamed, and its callers follow. */
#define localtime_r program_localtime_r
