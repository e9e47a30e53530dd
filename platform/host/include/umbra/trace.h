// Tracing for a run with UMBRA_TRACE set: `trace` lines for what shapes a run
// (a device's creation, Reset and lost states; messages that no window
// procedure handled) and `fixme` lines for what the application asked of the
// platform that it does not offer, so that a run shows what the application
// used. Lines go to standard error, each led by the layer that wrote it, which
// a layer names by defining UMBRA_TRACE_LAYER for its sources.
#pragma once

namespace umbra::trace {

bool Enabled();
// Turns tracing on or off whatever the environment says; for tests.
void SetEnabled(bool enabled);
void Line(const char* layer, const char* kind, const char* function, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

}  // namespace umbra::trace

#define UMBRA_TRACE(...)                                                                                        \
    do {                                                                                                        \
        if (::umbra::trace::Enabled()) ::umbra::trace::Line(UMBRA_TRACE_LAYER, "trace", __func__, __VA_ARGS__); \
    } while (0)

#define UMBRA_FIXME(...)                                                                                        \
    do {                                                                                                        \
        if (::umbra::trace::Enabled()) ::umbra::trace::Line(UMBRA_TRACE_LAYER, "fixme", __func__, __VA_ARGS__); \
    } while (0)
