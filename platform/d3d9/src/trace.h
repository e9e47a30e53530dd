// Tracing for a run with UMBRA_TRACE set: `trace` lines for the calls that
// shape a device's life (creation, Reset, lost and restored states) and
// `fixme` lines for what an application asked of this device that it does
// not offer, so that a run shows what the application used. Lines go to
// standard error.
#pragma once

namespace umbra::d3d9 {

bool TraceEnabled();
void TraceLine(const char* kind, const char* function, const char* format, ...) __attribute__((format(printf, 3, 4)));

}  // namespace umbra::d3d9

#define UMBRA_TRACE(...)                                                                             \
    do {                                                                                             \
        if (::umbra::d3d9::TraceEnabled()) ::umbra::d3d9::TraceLine("trace", __func__, __VA_ARGS__); \
    } while (0)

#define UMBRA_FIXME(...)                                                                             \
    do {                                                                                             \
        if (::umbra::d3d9::TraceEnabled()) ::umbra::d3d9::TraceLine("fixme", __func__, __VA_ARGS__); \
    } while (0)
