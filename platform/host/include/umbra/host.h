// The window-system boundary. Everything above it (the Win32 layer, the
// Direct3D device) sees top-level surfaces, displays, input events and a clock
// through this one table of operations; a backend fills the table. The SDL2
// backend drives a real desktop; the headless backend is deterministic and
// scriptable, for tests and benchmarks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace umbra::host {

struct DisplayMode {
    int width = 0;
    int height = 0;
    int refreshRate = 0;    // Hz
    int bitsPerPixel = 32;  // 16 for a desktop of 16-bit pixels, else 32
    bool operator==(const DisplayMode&) const = default;
};

struct Display {
    std::string name;
    int x = 0, y = 0;                // desktop position
    DisplayMode desktop;             // the current mode
    std::vector<DisplayMode> modes;  // what fullscreen can switch to
    // The part that the desktop's panels leave to windows, in desktop
    // coordinates; a width of 0 means the whole display.
    int workX = 0, workY = 0, workWidth = 0, workHeight = 0;
};

using SurfaceId = uint32_t;  // 0 is never a surface

// createSurface at this x and y lets the host place the surface (centred on
// the primary display).
inline constexpr int kDefaultPosition = INT32_MIN;

// The largest side of a display mode and of a surface: what a desktop shows
// and a device renders, so a window is never made larger.
inline constexpr int kMaxSurfaceSide = 16384;

enum class EventType {
    None,
    KeyDown,  // key: a Win32 virtual-key code; repeat set for auto-repeat
    KeyUp,
    Text,       // text: characters typed, in UTF-8
    MouseMove,  // x, y in surface pixels
    MouseDown,  // button: 0 left, 1 right, 2 middle, 3 and 4 the side buttons (X1, X2)
    MouseUp,
    MouseWheel,  // wheel: steps, positive away from the user
    Resized,     // width, height: the new surface size (the user dragged it)
    Moved,       // x, y: the new surface position on the desktop
    Minimized,
    Maximized,
    Restored,
    FocusGained,
    FocusLost,
    CloseRequested,  // the window manager's close button
    Exposed,         // the surface needs repainting
    DisplayChanged,  // a display's desktop mode changed
    Quit,            // the host wants the program to end
    ResizeEnded,     // the user stopped resizing (sizes stopped changing)
    MouseLeft,       // the pointer left the surface
};

struct Event {
    EventType type = EventType::None;
    SurfaceId surface = 0;
    int key = 0;
    bool repeat = false;
    // The right-hand Shift, Ctrl or Alt, or the keypad's Enter: keys that share
    // a virtual key with another one, which Windows tells apart.
    bool alternate = false;
    std::string text;
    int x = 0, y = 0;
    int button = 0;
    int wheel = 0;
    int width = 0, height = 0;
    bool clientRelative = false;  // x, y are in the client area, not the surface
};

// What a backend can do. Slots left null fall back to harmless defaults.
struct Backend {
    const char* name = "";

    // Displays, primary first.
    std::vector<Display> (*displays)() = nullptr;

    // Titles are UTF-8.
    SurfaceId (*createSurface)(const char* title, int x, int y, int width, int height, bool visible) = nullptr;
    void (*destroySurface)(SurfaceId) = nullptr;
    void (*setSurfaceTitle)(SurfaceId, const char* title) = nullptr;
    // The surface's icon for the desktop's task bar: BGRA, top-down.
    void (*setSurfaceIcon)(SurfaceId, const uint32_t* pixels, int width, int height) = nullptr;
    void (*setSurfaceRect)(SurfaceId, int x, int y, int width, int height) = nullptr;
    void (*getSurfaceRect)(SurfaceId, int* x, int* y, int* width, int* height) = nullptr;
    void (*showSurface)(SurfaceId, bool visible) = nullptr;
    void (*setMinimumSize)(SurfaceId, int width, int height) = nullptr;
    void (*setResizable)(SurfaceId, bool resizable) = nullptr;
    void (*setBordered)(SurfaceId, bool bordered) = nullptr;
    // Fullscreen on a display in the given mode (null mode: the desktop mode);
    // `fullscreen` false returns the surface to a normal window.
    bool (*setFullscreen)(SurfaceId, bool fullscreen, int display, const DisplayMode* mode) = nullptr;
    void (*minimize)(SurfaceId) = nullptr;
    void (*maximize)(SurfaceId) = nullptr;
    void (*restore)(SurfaceId) = nullptr;
    bool (*hasFocus)(SurfaceId) = nullptr;
    // Brings the surface to the front and asks the desktop to give it the keyboard.
    void (*raiseSurface)(SurfaceId) = nullptr;

    // Shows a BGRX image (32 bits a pixel, rows `pitch` bytes apart) as the
    // surface's whole content, scaled to the surface size if they differ.
    // `vsync` waits for the display's refresh.
    void (*present)(SurfaceId, const uint32_t* pixels, int width, int height, int pitch, bool vsync) = nullptr;

    // Input and window events, oldest first. pollEvent returns false when
    // there is none; waitEvent blocks until one arrives or timeoutMs passes
    // (-1: no limit) and returns whether one is waiting.
    bool (*pollEvent)(Event* event) = nullptr;
    bool (*waitEvent)(int timeoutMs) = nullptr;

    // Pointer: hidden or shown; confined to a desktop rectangle (null frees it);
    // its position on the desktop.
    void (*showPointer)(bool visible) = nullptr;
    void (*confinePointer)(const int* rect /* left, top, right, bottom */) = nullptr;
    void (*getPointer)(int* x, int* y) = nullptr;
    void (*setPointer)(int x, int y) = nullptr;

    // The desktop's clipboard, as UTF-8 text: getClipboardText is false when it
    // holds no text. The default keeps the text in the process.
    bool (*getClipboardText)(std::string* utf8) = nullptr;
    bool (*setClipboardText)(const char* utf8) = nullptr;

    // Hands a URL (already checked to be one) to the desktop's opener: its
    // browser or mail program. False when there is none.
    bool (*openUrl)(const char* url) = nullptr;

    // Clock: a monotonic counter and its frequency; sleep.
    uint64_t (*counter)() = nullptr;
    uint64_t (*frequency)() = nullptr;
    void (*sleepMs)(uint32_t ms) = nullptr;

    // Called once per presented frame (the headless virtual clock advances
    // here) and once per idle pass of the message loop (scripts count these).
    void (*framePresented)() = nullptr;
    void (*idlePass)() = nullptr;
};

// The backend in force, chosen on first use: UMBRA_HOST=headless, or SDL2 when
// a display can be opened. When neither works the program is told so through
// Available() and the reason in LastError().
const Backend& Current();
bool Available();
const std::string& LastError();

// For tests: replace the backend (null restores the automatic choice, which
// reads the environment again and starts a fresh headless host).
void Override(const Backend* backend);

// The headless backend, configured from UMBRA_DISPLAY, UMBRA_CLOCK and
// UMBRA_SCRIPT. Exits the program with a message when a setting or a script
// line cannot be read.
const Backend& Headless();

// Parses a display list such as "1024x768@60" or "1920x1080@60,1280x1024@75"
// into displays placed side by side, each with its fullscreen modes: the
// common sizes up to its desktop mode at the desktop's rate, and what it lists
// besides (rates joined by '/', more modes by '+', rate 0 for an unknown one:
// "1920x1080@60/75+1280x720@50,1280x1024@0"). False on malformed text.
bool ParseDisplays(const std::string& text, std::vector<Display>* displays);

}  // namespace umbra::host
