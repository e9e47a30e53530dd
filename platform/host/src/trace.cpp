// Trace lines of the platform layers (see umbra/trace.h).
#include "umbra/trace.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace umbra::trace {
namespace {

// The switch is read from the environment once, on first use, and SetEnabled can override it
// later. Only the first character counts: "1" turns tracing on; unset, empty, "0" and "01" leave
// it off.
std::atomic<bool>& Switch() {
    static std::atomic<bool> on = [] {
        const char* value = std::getenv("UMBRA_TRACE");
        return value && *value && *value != '0';
    }();
    return on;
}

}  // namespace

bool Enabled() { return Switch().load(std::memory_order_relaxed); }

void SetEnabled(bool enabled) { Switch().store(enabled, std::memory_order_relaxed); }

// Prints without consulting Enabled(); the arguments must match the format.
void Line(const char* layer, const char* kind, const char* function, const char* format, ...) {
    std::fprintf(stderr, "%s %s: %s: ", layer, kind, function);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

}  // namespace umbra::trace
