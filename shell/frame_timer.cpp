// The frame clock: process-wide state for both time sources. A stopped clock
// keeps its stop reading; every query but FT_START and FT_ABSOLUTE_TIME then
// sees that moment.
#include "frame_timer.h"

namespace {

// Keeps a stoppable clock and answers time queries in seconds. The first FrameTimer call picks the
// time source, and each valid command then goes through Carry, which works on that source's
// readings in their raw unit. Stopping stores a reading; starting again shifts the base by the
// length of the stop, so application time continues without a jump. The state is global and has no
// locking, so calls belong on one thread.
BOOL WINAPI SystemFrequency(LARGE_INTEGER* frequency) { return QueryPerformanceFrequency(frequency); }
BOOL WINAPI SystemCounter(LARGE_INTEGER* count) { return QueryPerformanceCounter(count); }
DWORD WINAPI SystemMilliseconds() { return timeGetTime(); }

constexpr FrameTimeSource kSystemSource = {SystemFrequency, SystemCounter, SystemMilliseconds};

// One time source's readings: counter ticks or seconds.
template <typename Reading>
struct SourceState {
    Reading baseTime = 0;
    // 0 means that no stop reading is held and queries read the source.
    Reading stopTime = 0;
    Reading lastElapsedTime = 0;
};

struct ClockState {
    FrameTimeSource source = kSystemSource;
    bool firstUseDone = false;
    bool usesCounter = false;
    int64_t ticksPerSecond = 0;
    // True at first with stopTime 0, so the first FT_START adds the whole current reading to the
    // base and application time begins at 0.
    bool clockStopped = true;
    SourceState<int64_t> counter;
    SourceState<double> millis;
};

ClockState timer;

// The command on one source: `Reading` is the raw unit, `toSeconds` turns a
// difference or a reading into seconds, `tenth` is a tenth of a second in it.
template <typename Reading, typename ReadNow, typename ToSeconds>
double Carry(FrameTimerCommand command, SourceState<Reading>& s, ReadNow readNow, ToSeconds toSeconds, Reading tenth) {
    // FT_START needs the real time to measure how long the stop lasted.
    const bool live = s.stopTime == 0 || command == FT_START || command == FT_ABSOLUTE_TIME;
    const Reading now = live ? readNow() : s.stopTime;
    switch (command) {
    case FT_RESET:
        s.baseTime = now;
        s.lastElapsedTime = now;
        s.stopTime = 0;
        timer.clockStopped = false;
        return 0.0;
    case FT_START:
        // Takes the stop out of application time. Started at 5000, stopped at 8000 and restarted
        // at 9000, the base goes from 5000 to 6000, and 9000 - 6000 is the same 3000 as at the
        // stop. Without the test, starting a running clock would add the full reading again.
        if (timer.clockStopped) s.baseTime += now - s.stopTime;
        s.stopTime = 0;
        s.lastElapsedTime = now;
        timer.clockStopped = false;
        return 0.0;
    case FT_STOP:
        // A repeated stop keeps the first stop reading.
        if (!timer.clockStopped) {
            s.stopTime = now;
            s.lastElapsedTime = now;
            timer.clockStopped = true;
        }
        return 0.0;
    // At 1000 ticks per second a stop at 8000 becomes 8100, and the next elapsed query returns 0.1
    // s.
    case FT_ADVANCE: s.stopTime += tenth; return 0.0;
    case FT_ABSOLUTE_TIME: return toSeconds(now);
    case FT_APP_TIME: return toSeconds(now - s.baseTime);
    case FT_ELAPSED_TIME: {
        const double elapsed = toSeconds(now - s.lastElapsedTime);
        // Each query begins a new interval, so a second query in the same frame would shorten the
        // next frame's time.
        s.lastElapsedTime = now;
        return elapsed;
    }
    }
    return -1.0;
}

}  // namespace

float FrameTimer(FrameTimerCommand command) {
    if (!timer.firstUseDone) {
        timer.firstUseDone = true;
        LARGE_INTEGER frequency{};
        timer.usesCounter = timer.source.queryFrequency(&frequency) != FALSE;
        if (timer.usesCounter) timer.ticksPerSecond = frequency.QuadPart;
    }
    if (command < FT_RESET || command > FT_ELAPSED_TIME) return -1.0f;

    double seconds;
    if (timer.usesCounter) {
        const int64_t tps = timer.ticksPerSecond;
        seconds = Carry<int64_t>(
            command, timer.counter,
            [] {
                LARGE_INTEGER count{};
                timer.source.queryCounter(&count);
                return count.QuadPart;
            },
            [tps](int64_t ticks) { return static_cast<double>(ticks) / static_cast<double>(tps); }, tps / 10);
    } else {
        seconds = Carry<double>(
            command, timer.millis, [] { return timer.source.milliseconds() * 0.001; }, [](double s) { return s; },
            static_cast<double>(0.1f));
    }
    return static_cast<float>(seconds);
}

void SetFrameTimeSource(const FrameTimeSource* source) {
    timer = ClockState{};
    if (source != nullptr) timer.source = *source;
}
