// Display lists as the headless host takes them from UMBRA_DISPLAY, and the
// fullscreen modes each display offers.
#include "umbra/host.h"

#include "backends.h"

#include <algorithm>
#include <charconv>

namespace umbra::host {
namespace {

// Reads a decimal number off the front of the view and moves the view past its digits. Overflow, a
// missing number or a value below `least` returns false without moving the view, though a value
// below `least` has already been stored in `value` by then.
bool ReadInt(std::string_view* s, int* value, int least = 1) {
    auto [end, ec] = std::from_chars(s->data(), s->data() + s->size(), *value);
    if (ec != std::errc() || *value < least) return false;
    s->remove_prefix(static_cast<size_t>(end - s->data()));
    return true;
}

// Consumes `c` only on a match, so callers can use it both to demand a separator and to test for
// an optional one.
bool Expect(std::string_view* s, char c) {
    if (s->empty() || s->front() != c) return false;
    s->remove_prefix(1);
    return true;
}

}  // namespace

std::vector<DisplayMode> ModesFor(const DisplayMode& desktop) {
    static constexpr DisplayMode kCommon[] = {
        {640, 480, 0},   {800, 600, 0},   {1024, 768, 0},  {1152, 864, 0},  {1280, 720, 0},
        {1280, 960, 0},  {1280, 1024, 0}, {1366, 768, 0},  {1600, 900, 0},  {1600, 1200, 0},
        {1680, 1050, 0}, {1920, 1080, 0}, {1920, 1200, 0}, {2560, 1440, 0}, {3840, 2160, 0},
    };
    // The desktop's own mode goes in first, so it is offered even when it is not a common size;
    // the search below keeps it from appearing twice.
    std::vector<DisplayMode> modes{desktop};
    for (DisplayMode m : kCommon) {
        // Both sides must fit. A 1366x768 desktop keeps 640x480, 800x600, 1024x768 and 1280x720
        // but loses 1280x960, which is too tall.
        if (m.width > desktop.width || m.height > desktop.height) continue;
        m.refreshRate = desktop.refreshRate;
        m.bitsPerPixel = desktop.bitsPerPixel;
        if (std::find(modes.begin(), modes.end(), m) == modes.end()) modes.push_back(m);
    }
    std::sort(modes.begin(), modes.end(), [](const DisplayMode& a, const DisplayMode& b) {
        if (a.width != b.width) return a.width < b.width;
        if (a.height != b.height) return a.height < b.height;
        return a.refreshRate < b.refreshRate;
    });
    return modes;
}

namespace {

// One display: its modes joined by '+', the first the desktop's; each mode a
// size, with x16 after it for 16-bit pixels, and one or more rates joined by
// '/' (0: the rate is unknown, as SDL reports it on some X servers).
// "1920x1080@60/75+1280x720@50", "1024x768x16@60".
bool ParseDisplay(std::string_view* s, Display* display) {
    std::vector<DisplayMode> listed;
    while (true) {
        DisplayMode mode;
        if (!ReadInt(s, &mode.width) || !Expect(s, 'x') || !ReadInt(s, &mode.height)) return false;
        if (Expect(s, 'x') && (!ReadInt(s, &mode.bitsPerPixel) || (mode.bitsPerPixel != 16 && mode.bitsPerPixel != 32)))
            return false;
        if (!Expect(s, '@')) return false;
        if (mode.width > kMaxSurfaceSide || mode.height > kMaxSurfaceSide) return false;
        // Each rate adds a mode of its own with the same size and depth, so "1920x1080@60/75"
        // lists two. Here 0 is accepted as a rate; sizes must be at least 1.
        do {
            if (!ReadInt(s, &mode.refreshRate, 0) || mode.refreshRate > 1000) return false;
            listed.push_back(mode);
        } while (Expect(s, '/'));
        if (!Expect(s, '+')) break;
    }
    // The loop above stores at least one mode before it can break, so front() exists. The first
    // rate of the first size is the desktop's.
    display->desktop = listed.front();
    display->modes = ModesFor(display->desktop);
    for (const DisplayMode& m : listed)
        if (std::find(display->modes.begin(), display->modes.end(), m) == display->modes.end())
            display->modes.push_back(m);
    // Listed modes were appended after the already sorted common ones, so the whole list is
    // ordered again.
    std::sort(display->modes.begin(), display->modes.end(), [](const DisplayMode& a, const DisplayMode& b) {
        if (a.width != b.width) return a.width < b.width;
        if (a.height != b.height) return a.height < b.height;
        return a.refreshRate < b.refreshRate;
    });
    return true;
}

}  // namespace

// Sets the displays side by side from left to right: "1920x1080@60,1280x1024@60" puts the second
// at x 1920. Empty text or a trailing comma fails, and `displays` is written only once the whole
// text has been read.
bool ParseDisplays(const std::string& text, std::vector<Display>* displays) {
    std::vector<Display> out;
    std::string_view s = text;
    int x = 0;
    while (true) {
        Display d;
        if (!ParseDisplay(&s, &d)) return false;
        d.name = "Display " + std::to_string(out.size() + 1);
        d.x = x;
        x += d.desktop.width;
        out.push_back(std::move(d));
        if (s.empty()) break;
        if (!Expect(&s, ',')) return false;
    }
    *displays = std::move(out);
    return true;
}

}  // namespace umbra::host
