// Chooses the backend in force: UMBRA_HOST=headless, otherwise SDL2 when a
// display can be opened. Tests may put their own table in place.
#include "umbra/host.h"

#include "backends.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace umbra::host {
namespace {

// Settles once, on first use, which table of backend functions the process works through, and
// keeps it in one static record beside whether it is usable and, if not, why. Current, Available
// and LastError run the choice before they read the record, so they need no set-up call and may
// come in any order. Entries the choice leaves empty are filled by FillDefaults, so callers need
// not test them. Override replaces the whole record, with a given table or with the undecided
// state.
struct Choice {
    bool made = false;
    bool available = false;
    Backend backend;
    std::string error;
};

Choice& TheChoice() {
    static Choice choice;
    return choice;
}

void Choose() {
    Choice& c = TheChoice();
    if (c.made) return;
    // Set before the attempt, so a failure is remembered too: later calls give the stored error
    // instead of trying to open a display again.
    c.made = true;
    const char* wanted = std::getenv("UMBRA_HOST");
    // The comparison is exact. Unset, empty and "sdl" all reach the last branch, while "SDL" ends
    // in the error.
    if (wanted && std::strcmp(wanted, "headless") == 0) {
        c.backend = Headless();
        c.available = true;
    } else if (wanted && *wanted && std::strcmp(wanted, "sdl") != 0) {
        c.error = std::string("UMBRA_HOST=") + wanted + " names no host; use sdl or headless";
    } else {
        c.available = OpenSdl(&c.backend, &c.error);
    }
    // Runs after a failed choice as well, so Current() hands out callable entries even while
    // Available() is false.
    FillDefaults(&c.backend);
}

}  // namespace

// Matches the 100 ns units of RealCounter: 1,000,000,000 ns / 100 = 10,000,000 ticks a second.
uint64_t CounterFrequency() { return 10'000'000; }

// Counted from a second before the first reading rather than from the
// clock's epoch (often the boot), so that time kept in single-precision
// seconds stays fine-grained however long the machine has been up; the second
// of lead keeps readings away from 0, which clocks use as "unset".
uint64_t RealCounter() {
    using namespace std::chrono;
    // Set on the first call, so the first reading is about 10,000,000. The steady clock does not
    // jump when the time of day is changed.
    static const steady_clock::time_point origin = steady_clock::now() - seconds(1);
    return static_cast<uint64_t>(duration_cast<nanoseconds>(steady_clock::now() - origin).count() / 100);
}

void RealSleep(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Returned by reference so that the default clipboard getter and setter share one string.
std::string& ProcessClipboard() {
    static std::string text;
    return text;
}

// Touches only empty entries, so a table may supply a few functions and leave the rest. The
// surface counter is shared by all tables filled here and starts at 1, because 0 is what a failed
// creation returns in the SDL backend.
void FillDefaults(Backend* b) {
    static SurfaceId nextSurface = 1;
    if (!b->displays)
        b->displays = [] {
            std::vector<Display> d;
            ParseDisplays("1024x768@60", &d);
            return d;
        };
    if (!b->createSurface) b->createSurface = [](const char*, int, int, int, int, bool) { return nextSurface++; };
    if (!b->destroySurface) b->destroySurface = [](SurfaceId) {};
    if (!b->setSurfaceTitle) b->setSurfaceTitle = [](SurfaceId, const char*) {};
    if (!b->setSurfaceIcon) b->setSurfaceIcon = [](SurfaceId, const uint32_t*, int, int) {};
    if (!b->setSurfaceRect) b->setSurfaceRect = [](SurfaceId, int, int, int, int) {};
    if (!b->getSurfaceRect)
        b->getSurfaceRect = [](SurfaceId, int* x, int* y, int* w, int* h) { *x = *y = *w = *h = 0; };
    if (!b->showSurface) b->showSurface = [](SurfaceId, bool) {};
    if (!b->setMinimumSize) b->setMinimumSize = [](SurfaceId, int, int) {};
    if (!b->setResizable) b->setResizable = [](SurfaceId, bool) {};
    if (!b->setBordered) b->setBordered = [](SurfaceId, bool) {};
    if (!b->setFullscreen) b->setFullscreen = [](SurfaceId, bool, int, const DisplayMode*) { return false; };
    if (!b->minimize) b->minimize = [](SurfaceId) {};
    if (!b->maximize) b->maximize = [](SurfaceId) {};
    if (!b->restore) b->restore = [](SurfaceId) {};
    if (!b->hasFocus) b->hasFocus = [](SurfaceId) { return false; };
    if (!b->raiseSurface) b->raiseSurface = [](SurfaceId) {};
    if (!b->present) b->present = [](SurfaceId, const uint32_t*, int, int, int, bool) {};
    if (!b->pollEvent) b->pollEvent = [](Event*) { return false; };
    // No event can arrive here, so the full time is slept. Zero or a negative timeout, which the
    // SDL backend takes as waiting without end, returns at once.
    if (!b->waitEvent)
        b->waitEvent = [](int ms) {
            if (ms > 0) RealSleep(static_cast<uint32_t>(ms));
            return false;
        };
    if (!b->showPointer) b->showPointer = [](bool) {};
    if (!b->confinePointer) b->confinePointer = [](const int*) {};
    if (!b->getPointer) b->getPointer = [](int* x, int* y) { *x = *y = 0; };
    if (!b->setPointer) b->setPointer = [](int, int) {};
    if (!b->getClipboardText)
        b->getClipboardText = [](std::string* utf8) {
            *utf8 = ProcessClipboard();
            return !utf8->empty();
        };
    if (!b->setClipboardText)
        b->setClipboardText = [](const char* utf8) {
            ProcessClipboard() = utf8 ? utf8 : "";
            return true;
        };
    if (!b->openUrl) b->openUrl = [](const char*) { return false; };
    if (!b->counter) b->counter = RealCounter;
    if (!b->frequency) b->frequency = CounterFrequency;
    if (!b->sleepMs) b->sleepMs = RealSleep;
    if (!b->framePresented) b->framePresented = [] {};
    if (!b->idlePass) b->idlePass = [] {};
}

const Backend& Current() {
    Choose();
    return TheChoice().backend;
}

bool Available() {
    Choose();
    return TheChoice().available;
}

const std::string& LastError() {
    Choose();
    return TheChoice().error;
}

// The table is copied, so the caller's may go away afterwards. With null the next query reads
// UMBRA_HOST again. A reference got from Current() earlier stays bound to the same object but sees
// the new contents.
void Override(const Backend* backend) {
    Choice& c = TheChoice();
    c = Choice{};
    ResetHeadless();
    if (!backend) return;
    c.made = true;
    c.available = true;
    c.backend = *backend;
    FillDefaults(&c.backend);
}

}  // namespace umbra::host
