// Kernel services over the host: the performance counter and the millisecond
// clocks, Sleep, the thread's last error, debug output, MulDiv, and the
// common-controls start-up call.
#include <windows.h>

#include "umbra/host.h"

#include <cstdio>

namespace {

// One per thread, so a failure in one thread cannot overwrite the code another is about to read.
thread_local DWORD lastError = 0;

uint64_t Milliseconds() {
    const auto& host = umbra::host::Current();
    // Multiplying first keeps the fraction of a second: 25,000,000 ticks at 10,000,000 per second
    // give 2500, where dividing first would give 2000.
    return host.counter() * 1000 / host.frequency();
}

}  // namespace

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (!count) return FALSE;
    count->QuadPart = static_cast<LONGLONG>(umbra::host::Current().counter());
    return TRUE;
}

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (!frequency) return FALSE;
    frequency->QuadPart = static_cast<LONGLONG>(umbra::host::Current().frequency());
    return TRUE;
}

// The cast keeps the low 32 bits, so the value wraps to 0 after about 49.7 days; unsigned
// subtraction of two readings still works across the wrap.
DWORD WINAPI GetTickCount(void) { return static_cast<DWORD>(Milliseconds()); }

DWORD WINAPI timeGetTime(void) { return static_cast<DWORD>(Milliseconds()); }

// No timer resolution is changed or remembered; only a period of 0 is refused.
MMRESULT WINAPI timeBeginPeriod(UINT period) { return period == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR; }

MMRESULT WINAPI timeEndPeriod(UINT period) { return period == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR; }

void WINAPI Sleep(DWORD ms) { umbra::host::Current().sleepMs(ms); }

DWORD WINAPI GetLastError(void) { return lastError; }

void WINAPI SetLastError(DWORD code) { lastError = code; }

void WINAPI OutputDebugStringA(LPCSTR text) {
    if (!text) return;
    std::fputs(text, stderr);
    std::fflush(stderr);
}

// Returns -1 for a zero denominator and for a result outside 32 bits, which a caller cannot tell
// from a true -1.
int WINAPI MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) return -1;
    long long product = static_cast<long long>(number) * numerator;
    // The denominator is widened before it is negated, because negating INT32_MIN would overflow
    // an int.
    long long half = (denominator < 0 ? -static_cast<long long>(denominator) : denominator) / 2;
    // Rounded to the nearest integer, halves away from zero.
    bool negative = (product < 0) != (denominator < 0);
    // Rounding is done on magnitudes and the sign put back afterwards. For -7 * 1 / 2, `half` is
    // 1, the magnitude 7 + 1 = 8, and 8 / 2 = 4 gives -4.
    long long magnitude = (product < 0 ? -product : product) + half;
    long long q = magnitude / (denominator < 0 ? -static_cast<long long>(denominator) : denominator);
    if (negative) q = -q;
    if (q > INT32_MAX || q < INT32_MIN) return -1;
    return static_cast<int>(q);
}

void WINAPI InitCommonControls(void) {}
