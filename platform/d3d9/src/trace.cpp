// Trace lines of the device (see trace.h).
#include "trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace umbra::d3d9 {

// Writes formatted lines to standard error, behind a switch that is read from the environment once
// and then kept for the rest of the run.
bool TraceEnabled() {
    static const bool enabled = [] {
        const char* value = std::getenv("UMBRA_TRACE");
        // Unset, empty or starting with 0 means off.
        return value && *value && *value != '0';
    }();
    return enabled;
}

void TraceLine(const char* kind, const char* function, const char* format, ...) {
    std::fprintf(stderr, "d3d9 %s: %s: ", kind, function);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

}  // namespace umbra::d3d9
