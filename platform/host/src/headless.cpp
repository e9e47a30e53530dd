// The headless backend: no window system, deterministic. Surfaces are records
// that keep the last picture shown in them; input comes from the UMBRA_SCRIPT
// file, one line at a time as the message loop asks for events or goes idle;
// the clock is real or advances a fixed step per presented frame.
#include "backends.h"
#include "script.h"
#include "umbra/file_read.h"
#include "virtual_keys.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <malloc.h>
#include <map>
#include <memory>
#include <unistd.h>

namespace umbra::host {
namespace {

// What the host remembers of one window. The picture is stored without padding between rows,
// pictureWidth pixels to a row, and its size can differ from the window's.
struct Surface {
    std::string title;
    int x = 0, y = 0, width = 0, height = 0;
    int normalX = 0, normalY = 0, normalWidth = 0, normalHeight = 0;  // before maximise/fullscreen
    int minWidth = 0, minHeight = 0;
    bool visible = false, minimized = false, maximized = false, fullscreen = false;
    bool resizable = true;          // a fixed frame (a dialog) takes no resize or maximise from the user
    std::vector<uint32_t> picture;  // last presented, BGRX
    int pictureWidth = 0, pictureHeight = 0;
};

// All the state of a headless run, held in one object so that ResetHeadless can drop it whole.
struct Desktop {
    std::vector<Display> displays;
    bool virtualClock = false;
    uint64_t ticks = CounterFrequency();  // starts at one second
    uint64_t ticksPerFrame = 0;
    uint64_t frames = 0;  // presented
    std::vector<ScriptLine> script;
    size_t next = 0;
    // Idle passes still to go by before the script moves on.
    int waitLeft = 0;
    // True from a Resize line until the next line of another kind or the script's end, so that a
    // row of Resize lines acts as one drag with a single ResizeEnded.
    bool resizing = false;
    std::deque<Event> events;
    std::map<SurfaceId, Surface> surfaces;
    std::vector<SurfaceId> stacking;  // visible surfaces, most recently focused last
    SurfaceId focused = 0;
    // Another program has the keyboard. `focused` still names the surface that gets it when focus
    // comes back.
    bool focusAway = false;
    // Starts at 1 because 0 stands for no surface. It only counts up, so an id is not given out
    // twice within a run.
    SurfaceId nextId = 1;
    int pointerX = 0, pointerY = 0;
    bool shift = false, control = false, alt = false;
};

// An empty slot means that the environment has not been read yet; TheDesktop fills it on first
// use.
std::unique_ptr<Desktop>& DesktopSlot() {
    static std::unique_ptr<Desktop> desktop;
    return desktop;
}

// A script of a million lines is some 16 MiB; none needs more.
constexpr size_t kMaxScriptBytes = size_t(16) << 20;

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "umbra: %s\n", message.c_str());
    std::exit(2);
}

// Builds the starting state, treating a variable that is set but empty like one that is unset. Bad
// settings end the program through Fail. It must not call TheDesktop, directly or through a
// helper, since the slot is still empty while this runs.
std::unique_ptr<Desktop> DesktopFromEnvironment() {
    auto s = std::make_unique<Desktop>();
    const char* display = std::getenv("UMBRA_DISPLAY");
    std::string displays = display && *display ? display : "1024x768@60";
    if (!ParseDisplays(displays, &s->displays))
        Fail("UMBRA_DISPLAY=\"" + displays +
             "\" cannot be read; write it like 1024x768@60 or 1920x1080@60/75+1280x720@50,1280x1024x16@60");
    if (const char* clock = std::getenv("UMBRA_CLOCK"); clock && *clock && std::string(clock) != "real") {
        std::string c = clock;
        char* end = nullptr;
        // Without the "virtual:" prefix `end` stays null, so the one test below rejects a wrong
        // prefix, trailing characters, and zero, negative or NaN values. A bare "virtual:" parses
        // as 0 and fails too.
        double ms = c.rfind("virtual:", 0) == 0 ? std::strtod(c.c_str() + 8, &end) : 0.0;
        if (!end || *end || !(ms > 0.0) || ms > 1e6)
            Fail("UMBRA_CLOCK=\"" + c +
                 "\" cannot be read; write it like virtual:16.667 (milliseconds a frame) or real");
        s->virtualClock = true;
        // Milliseconds become counter ticks, rounded to the nearest: at a frequency of 1000000,
        // 16.667 ms would be 16667 ticks a frame.
        s->ticksPerFrame = static_cast<uint64_t>(std::llround(ms * CounterFrequency() / 1000.0));
    }
    if (const char* path = std::getenv("UMBRA_SCRIPT"); path && *path) {
        std::string text;
        if (FileRead read = ReadRegularFile(path, kMaxScriptBytes, &text); read != FileRead::Ok)
            Fail(std::string("UMBRA_SCRIPT file ") + path + " " + FileReadProblem(read, kMaxScriptBytes) +
                 (read == FileRead::TooLarge ? ", more than any script of input lines needs" : ""));
        int bad = 0;
        if (!ParseScript(text, &s->script, &bad))
            Fail(std::string("UMBRA_SCRIPT ") + path + " line " + std::to_string(bad) + " cannot be read");
        // Display numbers in the script count from 1. Checking the upper end here lets Execute
        // index the list directly, as the number of displays does not change during a run.
        for (const ScriptLine& line : s->script)
            if (line.kind == ScriptLine::Kind::Display && line.d > static_cast<int>(s->displays.size()))
                Fail(std::string("UMBRA_SCRIPT ") + path + " line " + std::to_string(line.line) + " names display " +
                     std::to_string(line.d) + " of " + std::to_string(s->displays.size()));
    }
    return s;
}

Desktop& TheDesktop() {
    auto& desktop = DesktopSlot();
    if (!desktop) desktop = DesktopFromEnvironment();
    return *desktop;
}

// Returns null for an id that is unknown, destroyed or 0. The pointer stays good while other
// surfaces come and go, since a map does not move its elements, but not after this one is
// destroyed.
Surface* Find(SurfaceId id) {
    auto it = TheDesktop().surfaces.find(id);
    return it == TheDesktop().surfaces.end() ? nullptr : &it->second;
}

void Push(EventType type, SurfaceId surface, int width = 0, int height = 0) {
    Event e;
    e.type = type;
    e.surface = surface;
    e.width = width;
    e.height = height;
    TheDesktop().events.push_back(std::move(e));
}

void Unstack(SurfaceId id) {
    auto& st = TheDesktop().stacking;
    std::erase(st, id);
}

// The window manager gives focus to the top visible surface when the focused
// one goes away.
void Refocus() {
    // Focus follows from the stacking order, so callers change `stacking` first and then call
    // this. Only the gain is queued as an event. While focus is away the change is silent, and the
    // later FocusBack line announces it.
    Desktop& s = TheDesktop();
    SurfaceId top = s.stacking.empty() ? 0 : s.stacking.back();
    if (top == s.focused) return;
    s.focused = top;
    if (top && !s.focusAway) Push(EventType::FocusGained, top);
}

// Removing the id before adding it keeps it in the list once, at the top. Callers make sure that
// the surface exists and is visible.
void Focus(SurfaceId id) {
    Unstack(id);
    TheDesktop().stacking.push_back(id);
    Refocus();
}

// Queues a key event for the focused surface and keeps the modifier state that decides whether a
// character follows.
void Key(int vk, bool down) {
    Desktop& s = TheDesktop();
    if (s.focusAway) return;  // the keyboard belongs to another program meanwhile
    if (vk == Vk("VK_SHIFT") || vk == Vk("VK_LSHIFT")) s.shift = down;
    if (vk == Vk("VK_CONTROL") || vk == Vk("VK_LCONTROL")) s.control = down;
    if (vk == Vk("VK_MENU") || vk == Vk("VK_LMENU")) s.alt = down;
    Event e;
    e.type = down ? EventType::KeyDown : EventType::KeyUp;
    e.surface = s.focused;
    e.key = vk;
    s.events.push_back(e);
    // A printable key also types its character, as a desktop's text input does.
    bool printable = (vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9') || vk == Vk("VK_SPACE");
    // The text event comes after its KeyDown. Alt or Control held down suppresses it, as such a
    // combination is a command rather than typing.
    if (down && printable && !s.alt && !s.control) {
        // Virtual-key codes of letters, digits and space equal their ASCII codes. Letters are
        // capitals there, so without Shift 'A' (65) becomes 'a' (97).
        char c = static_cast<char>(vk);
        if (vk >= 'A' && vk <= 'Z' && !s.shift) c = static_cast<char>(c - 'A' + 'a');
        Event t;
        t.type = EventType::Text;
        t.surface = s.focused;
        t.text = std::string(1, c);
        s.events.push_back(std::move(t));
    }
}

// Sends the event to the focused surface wherever the point lies; the coordinates are relative to
// that window's client area.
void Mouse(EventType type, int x, int y, int button) {
    Event e;
    e.type = type;
    e.surface = TheDesktop().focused;
    e.x = x;
    e.y = y;
    e.button = button;
    e.clientRelative = true;
    TheDesktop().events.push_back(e);
}

// Writes the last picture kept for the focused surface as a PNG. With no picture, or a file that
// cannot be written, it reports the script line and the run goes on.
void Capture(const std::string& file, int line) {
    Surface* surface = Find(TheDesktop().focused);
    if (!surface || surface->picture.empty()) {
        std::fprintf(stderr, "umbra: script line %d: no window picture to capture into %s\n", line, file.c_str());
        return;
    }
    const int w = surface->pictureWidth, h = surface->pictureHeight;
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
        // The pixel's top byte is unused, then come red, green and blue: 0x00FF8000 is written as
        // 255, 128, 0.
        uint32_t p = surface->picture[i];
        rgb[i * 3 + 0] = static_cast<unsigned char>(p >> 16);
        rgb[i * 3 + 1] = static_cast<unsigned char>(p >> 8);
        rgb[i * 3 + 2] = static_cast<unsigned char>(p);
    }
    if (!stbi_write_png(file.c_str(), w, h, 3, rgb.data(), w * 3))
        std::fprintf(stderr, "umbra: script line %d: cannot write %s\n", line, file.c_str());
}

// One line for a long run's memory: frames presented so far, the resident
// set and the heap in use (what a leak grows, while the resident set also
// holds freed memory the allocator keeps).
void RecordMemory(const std::string& file, int line) {
    // The second field of statm is the resident set in pages. It is recorded as 0 when the file
    // cannot be read.
    long residentPages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        long size = 0;
        if (std::fscanf(statm, "%ld %ld", &size, &residentPages) != 2) residentPages = 0;
        std::fclose(statm);
    }
    const struct mallinfo2 heap = mallinfo2();
    // Opened for appending, so each Memory line in a script adds a row to the same file.
    std::FILE* out = std::fopen(file.c_str(), "a");
    if (!out) {
        std::fprintf(stderr, "umbra: script line %d: cannot write %s\n", line, file.c_str());
        return;
    }
    // Both figures are in KiB: with 4096-byte pages, 2560 resident pages give 10240. The heap adds
    // blocks mapped on their own (hblkhd) to those in use in the arenas (uordblks).
    std::fprintf(out, "frame %llu resident %ld heap %zu\n", static_cast<unsigned long long>(TheDesktop().frames),
                 residentPages * (sysconf(_SC_PAGESIZE) / 1024), (heap.uordblks + heap.hblkhd) / 1024);
    std::fclose(out);
}

// A resize by the user, which the program hears of. The minimum is applied before the cap, so the
// cap wins if they conflict: with a minimum of 320, a request for 100 gives 320.
void Resize(Surface* surface, SurfaceId id, int width, int height) {
    surface->width = std::min(std::max(width, surface->minWidth), kMaxSurfaceSide);
    surface->height = std::min(std::max(height, surface->minHeight), kMaxSurfaceSide);
    surface->maximized = false;
    Push(EventType::Resized, id, surface->width, surface->height);
}

void Execute(const ScriptLine& line) {
    using K = ScriptLine::Kind;
    Desktop& s = TheDesktop();
    // A line of another kind, even a Wait, ends the drag. ResizeEnded is queued before that line
    // acts, so it precedes the line's own events.
    if (s.resizing && line.kind != K::Resize) {
        s.resizing = false;
        Push(EventType::ResizeEnded, s.focused);
    }
    // Null when no surface has focus; the cases that use it test for that.
    Surface* focused = Find(s.focused);
    switch (line.kind) {
    case K::Wait: s.waitLeft = line.a; break;
    case K::KeyDown: Key(line.a, true); break;
    case K::KeyUp: Key(line.a, false); break;
    case K::Key:
        Key(line.a, true);
        Key(line.a, false);
        break;
    case K::Type: {
        if (s.focusAway) break;
        Event t;
        t.type = EventType::Text;
        t.surface = s.focused;
        t.text = line.text;
        s.events.push_back(std::move(t));
        break;
    }
    case K::MouseMove: Mouse(EventType::MouseMove, line.a, line.b, 0); break;
    case K::MouseDown: Mouse(EventType::MouseDown, line.a, line.b, line.c); break;
    case K::MouseUp: Mouse(EventType::MouseUp, line.a, line.b, line.c); break;
    case K::MouseLeave: Mouse(EventType::MouseLeft, 0, 0, 0); break;
    case K::Resize:
        // A fixed or fullscreen window ignores the line and starts no drag, so no ResizeEnded
        // follows either.
        if (focused && !focused->fullscreen && focused->resizable) {
            s.resizing = true;
            Resize(focused, s.focused, line.a, line.b);
        }
        break;
    case K::Minimize:
        if (focused && !focused->minimized) {
            focused->minimized = true;
            Push(EventType::Minimized, s.focused);
        }
        break;
    case K::Maximize:
        // A maximised window that was minimised may be maximised again, which brings it back. Its
        // rectangle is then already the maximised one, so the normal rectangle is saved only when
        // coming from the normal state.
        if (focused && (!focused->maximized || focused->minimized) && !focused->fullscreen && focused->resizable) {
            const Display& d = s.displays.front();
            if (!focused->maximized) {
                focused->normalX = focused->x, focused->normalY = focused->y;
                focused->normalWidth = focused->width, focused->normalHeight = focused->height;
            }
            focused->minimized = false;
            focused->maximized = true;
            focused->x = d.x, focused->y = d.y;
            focused->width = d.desktop.width, focused->height = d.desktop.height;
            Push(EventType::Maximized, s.focused, focused->width, focused->height);
        }
        break;
    case K::Restore:
        if (focused && (focused->minimized || focused->maximized)) {
            // Restoring undoes one state at a time: a window minimised while maximised first
            // returns to maximised, with a Maximized event, and a second Restore brings back its
            // normal rectangle.
            if (!focused->minimized && focused->maximized) {
                focused->x = focused->normalX, focused->y = focused->normalY;
                focused->width = focused->normalWidth, focused->height = focused->normalHeight;
                focused->maximized = false;
            }
            focused->minimized = false;
            Push(focused->maximized ? EventType::Maximized : EventType::Restored, s.focused, focused->width,
                 focused->height);
        }
        break;
    case K::FocusLost:
        if (!s.focusAway) {
            s.focusAway = true;
            // Key drops events while focus is away, so the release of a held Shift would go unseen
            // and the modifier would stay down after focus returns.
            s.shift = s.control = s.alt = false;
            if (s.focused) Push(EventType::FocusLost, s.focused);
        }
        break;
    case K::FocusBack:
        if (s.focusAway) {
            s.focusAway = false;
            if (s.focused) Push(EventType::FocusGained, s.focused);
        }
        break;
    case K::Display: {
        Display& d = s.displays[static_cast<size_t>(line.d - 1)];
        // The display takes the new size and rate but keeps its depth and position, and its mode
        // list is built anew from the new desktop mode.
        d.desktop = DisplayMode{line.a, line.b, line.c, d.desktop.bitsPerPixel};
        d.modes = ModesFor(d.desktop);
        // Surface 0, because the change concerns the desktop and not one window.
        Push(EventType::DisplayChanged, 0);
        break;
    }
    case K::Capture: Capture(line.text, line.line); break;
    case K::Memory: RecordMemory(line.text, line.line); break;
    case K::Close:
        if (s.focused) Push(EventType::CloseRequested, s.focused);
        break;
    }
}

// Also true from the start when there is no script, so such a run is asked to close as soon as it
// goes idle or waits.
bool ScriptDone() { return TheDesktop().next >= TheDesktop().script.size(); }

// Carries out script lines until one produces an event or a wait.
void Advance() {
    // Lines that queue nothing, such as Capture and Memory, run straight on to the next. Events
    // still queued hold the script back, so the program takes them before the next line acts.
    Desktop& s = TheDesktop();
    while (s.events.empty() && s.waitLeft == 0 && !ScriptDone()) Execute(s.script[s.next++]);
    // When the last line is a Resize, no later line can end the drag, so ResizeEnded is queued
    // here, right behind its Resized.
    if (ScriptDone() && s.resizing) {
        s.resizing = false;
        Push(EventType::ResizeEnded, s.focused);
    }
}

// After the script, the close button is pressed on whatever has focus, so that
// a run always ends; with no window left the host asks the program to quit.
void CloseWhenDone() {
    Desktop& s = TheDesktop();
    // Holds back until queued events are taken and a wait has run out. A program that ignores the
    // close request gets another one at a later idle pass or wait.
    if (!ScriptDone() || !s.events.empty() || s.waitLeft > 0) return;
    if (s.focused)
        Push(EventType::CloseRequested, s.focused);
    else
        Push(EventType::Quit, 0);
}

std::vector<Display> Displays() { return TheDesktop().displays; }

// Registers the surface and, if visible, puts it on top with focus. A hidden one stays out of the
// stacking until ShowSurface.
SurfaceId CreateSurface(const char* title, int x, int y, int width, int height, bool visible) {
    Desktop& s = TheDesktop();
    SurfaceId id = s.nextId++;
    Surface& surface = s.surfaces[id];
    surface.title = title ? title : "";
    surface.width = std::clamp(width, 1, kMaxSurfaceSide), surface.height = std::clamp(height, 1, kMaxSurfaceSide);
    const Display& d = s.displays.front();
    // The default position centres the window on the first display: 640 wide on 1024 gives an
    // offset of (1024 - 640) / 2 = 192. A window wider than the display starts at its left edge
    // instead of a negative offset.
    surface.x = x == kDefaultPosition ? d.x + std::max(0, (d.desktop.width - surface.width) / 2) : x;
    surface.y = y == kDefaultPosition ? d.y + std::max(0, (d.desktop.height - surface.height) / 2) : y;
    surface.visible = visible;
    if (visible) Focus(id);
    return id;
}

void DestroySurface(SurfaceId id) {
    // An unknown id changes nothing. For a known one, Unstack must come before Refocus, or focus
    // would go to the destroyed surface.
    if (!TheDesktop().surfaces.erase(id)) return;
    Unstack(id);
    Refocus();
}

void ShowSurface(SurfaceId id, bool visible) {
    Surface* surface = Find(id);
    // Showing a surface that is already visible is a no-op, so it neither raises it nor takes
    // focus.
    if (!surface || surface->visible == visible) return;
    surface->visible = visible;
    if (visible)
        Focus(id);
    else {
        Unstack(id);
        Refocus();
    }
}

// The program's own move or resize. Unlike Resize, it queues no event and does not apply the
// minimum size.
void SetSurfaceRect(SurfaceId id, int x, int y, int width, int height) {
    if (Surface* surface = Find(id)) {
        surface->x = x, surface->y = y;
        surface->width = std::max(width, 1), surface->height = std::max(height, 1);
    }
}

// An unknown surface gives an empty rectangle at the origin. All four pointers are written, so
// none may be null.
void GetSurfaceRect(SurfaceId id, int* x, int* y, int* width, int* height) {
    Surface* surface = Find(id);
    *x = surface ? surface->x : 0;
    *y = surface ? surface->y : 0;
    *width = surface ? surface->width : 0;
    *height = surface ? surface->height : 0;
}

bool SetFullscreen(SurfaceId id, bool fullscreen, int display, const DisplayMode* mode) {
    Desktop& s = TheDesktop();
    Surface* surface = Find(id);
    if (!surface || display < 0 || display >= static_cast<int>(s.displays.size())) return false;
    if (fullscreen) {
        const Display& d = s.displays[static_cast<size_t>(display)];
        // Saved only from the normal state. A second fullscreen call, perhaps with another mode,
        // or one from maximised would otherwise replace the rectangle to return to.
        if (!surface->fullscreen && !surface->maximized) {
            surface->normalX = surface->x, surface->normalY = surface->y;
            surface->normalWidth = surface->width, surface->normalHeight = surface->height;
        }
        surface->fullscreen = true;
        surface->x = d.x, surface->y = d.y;
        // Without a mode the surface takes the display's desktop size. The display's own desktop
        // mode does not change in either case.
        surface->width = mode ? mode->width : d.desktop.width;
        surface->height = mode ? mode->height : d.desktop.height;
    } else if (surface->fullscreen) {
        surface->fullscreen = false;
        surface->x = surface->normalX, surface->y = surface->normalY;
        surface->width = surface->normalWidth, surface->height = surface->normalHeight;
    }
    return true;
}

// Whether a capture is still to come in the script: the only reader of the
// pictures kept, which need not be copied for a run that never captures.
bool CaptureAhead() {
    // The search starts at the next line to run, so once the last Capture has been carried out
    // Present stops copying.
    const Desktop& s = TheDesktop();
    for (size_t i = s.next; i < s.script.size(); ++i)
        if (s.script[i].kind == ScriptLine::Kind::Capture) return true;
    return false;
}

// Keeps a copy of the frame for a later Capture. It does not move the clock; FramePresented does
// that.
void Present(SurfaceId id, const uint32_t* pixels, int width, int height, int pitch, bool) {
    Surface* surface = Find(id);
    if (!surface || !pixels || width <= 0 || height <= 0 || !CaptureAhead()) return;
    // A new size gets a buffer of its own, so that a window that was once
    // large does not hold that much memory from then on.
    if (width != surface->pictureWidth || height != surface->pictureHeight)
        std::vector<uint32_t>(static_cast<size_t>(width) * height).swap(surface->picture);
    surface->pictureWidth = width;
    surface->pictureHeight = height;
    // `pitch` is in bytes and may exceed the row's pixels, so rows are copied singly: 640 pixels
    // with a pitch of 2576 leave 16 bytes to skip on each row.
    for (int row = 0; row < height; ++row) {
        const auto* src = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(pixels) +
                                                            static_cast<ptrdiff_t>(row) * pitch);
        std::copy(src, src + width, surface->picture.begin() + static_cast<ptrdiff_t>(row) * width);
    }
}

bool PollEvent(Event* event) {
    // Script lines run only when the queue is empty, so this hands out what is queued first.
    // Polling does not press the close button; IdlePass and WaitEvent do.
    Advance();
    Desktop& s = TheDesktop();
    if (s.events.empty()) return false;
    *event = std::move(s.events.front());
    s.events.pop_front();
    return true;
}

// A blocked message loop lets no idle passes go by, so a pending wait is over.
bool WaitEvent(int) {
    // Does not block and ignores the timeout. If the script stops at a Wait, that wait is dropped
    // and the script tried once more; a second Wait straight after leaves the queue empty and the
    // result false.
    Desktop& s = TheDesktop();
    Advance();
    if (s.events.empty()) {
        s.waitLeft = 0;
        Advance();
    }
    CloseWhenDone();
    return !s.events.empty();
}

void IdlePass() {
    Desktop& s = TheDesktop();
    // With a wait of 2, two passes count it down and the script goes on at the next pass or poll.
    if (s.waitLeft > 0)
        --s.waitLeft;
    else {
        Advance();
        CloseWhenDone();
    }
}

// The virtual counter moves by one tick at every reading besides the step per
// frame, so that two readings never agree: a frame loop that skips frames with no
// elapsed time would otherwise wait forever for a frame that advances the clock.
uint64_t Counter() { return TheDesktop().virtualClock ? TheDesktop().ticks++ : RealCounter(); }

void SleepMs(uint32_t ms) {
    // With the virtual clock, sleeping adds the time and returns at once. The product is formed in
    // 64 bits, so a long sleep does not overflow it.
    if (TheDesktop().virtualClock)
        TheDesktop().ticks += static_cast<uint64_t>(ms) * CounterFrequency() / 1000;
    else
        RealSleep(ms);
}

void FramePresented() {
    // Frames are counted under either clock, since RecordMemory reports them.
    ++TheDesktop().frames;
    if (TheDesktop().virtualClock) TheDesktop().ticks += TheDesktop().ticksPerFrame;
}

Backend MakeBackend() {
    Backend b;
    b.name = "headless";
    b.displays = Displays;
    b.createSurface = CreateSurface;
    b.destroySurface = DestroySurface;
    b.setSurfaceTitle = [](SurfaceId id, const char* title) {
        if (Surface* s = Find(id)) s->title = title ? title : "";
    };
    b.setSurfaceRect = SetSurfaceRect;
    b.getSurfaceRect = GetSurfaceRect;
    b.showSurface = ShowSurface;
    b.setMinimumSize = [](SurfaceId id, int w, int h) {
        if (Surface* s = Find(id)) s->minWidth = w, s->minHeight = h;
    };
    b.setResizable = [](SurfaceId id, bool on) {
        if (Surface* s = Find(id)) s->resizable = on;
    };
    b.setFullscreen = SetFullscreen;
    // These calls from the program only set flags and queue no events, unlike the script's
    // Minimize, Maximize and Restore lines.
    b.minimize = [](SurfaceId id) {
        if (Surface* s = Find(id)) s->minimized = true;
    };
    b.maximize = [](SurfaceId id) {
        if (Surface* s = Find(id)) s->maximized = true, s->minimized = false;
    };
    b.restore = [](SurfaceId id) {
        if (Surface* s = Find(id)) s->maximized = false, s->minimized = false;
    };
    b.hasFocus = [](SurfaceId id) { return id != 0 && id == TheDesktop().focused && !TheDesktop().focusAway; };
    b.raiseSurface = [](SurfaceId id) {
        // Hidden surfaces are passed over because the stacking holds visible ones only; raising
        // one would give it focus.
        if (Surface* s = Find(id); s && s->visible) Focus(id);
    };
    b.present = Present;
    b.pollEvent = PollEvent;
    b.waitEvent = WaitEvent;
    b.getPointer = [](int* x, int* y) { *x = TheDesktop().pointerX, *y = TheDesktop().pointerY; };
    b.setPointer = [](int x, int y) { TheDesktop().pointerX = x, TheDesktop().pointerY = y; };
    // No desktop to open anything: the URL counts as handed over, so that a
    // program runs here as it does on a desktop.
    b.openUrl = [](const char* url) { return url && *url; };
    b.counter = Counter;
    b.frequency = CounterFrequency;
    b.sleepMs = SleepMs;
    b.framePresented = FramePresented;
    b.idlePass = IdlePass;
    // Comes last, as it fills only the slots still null.
    FillDefaults(&b);
    return b;
}

}  // namespace

const Backend& Headless() {
    static const Backend backend = MakeBackend();
    // Runs at every call, not only the first, so after ResetHeadless the same backend table works
    // on a newly read environment.
    TheDesktop();  // read the environment now, so that bad settings stop the program at start
    return backend;
}

// Ends every surface and queued event, and ids start again at 1, so no id or Surface pointer from
// before may be used. The clipboard lives outside the Desktop and is cleared separately.
void ResetHeadless() {
    DesktopSlot().reset();
    ProcessClipboard().clear();
}

}  // namespace umbra::host
