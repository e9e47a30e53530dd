// The SDL2 backend: real desktop windows, each with a streaming texture that
// the presented pictures are copied into; SDL's events become host events
// through a key table and the window-event rules below.
#include "backends.h"
#include "virtual_keys.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <map>
#include <unordered_map>

namespace umbra::host {
namespace {

// Carries the host's window, picture, pointer and clipboard calls out through SDL2. OpenSdl must
// succeed first; it starts a video driver and fills the function table. Calls find their window by
// surface id in one shared map and do nothing when it is unknown, while events go the other way,
// from SDL's window id back to the surface. Each record keeps the last reported state, which
// Translate compares with to drop repeated or self-made events. SDL's events do not mark the end
// of a drag, so PollEvent and WaitEvent infer it from a quiet time held in two shared variables.
struct Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    // The size the texture was made with; Present makes a new one when the picture's size differs.
    int textureWidth = 0, textureHeight = 0;
    // -1 matches no real size and means that none is expected.
    int expectWidth = -1, expectHeight = -1;  // a size we set ourselves: no Resized for it
    // The state last reported to the host, which may lag behind SDL's flags; Translate needs it to
    // report each change once.
    bool minimized = false, maximized = false;
    bool vsync = false;
    bool fullscreen = false;
    bool covering = false;  // fullscreen as a borderless window over the display (no window manager)
    // The logical size last given to the renderer; 0 by 0 means none, so the picture fills the
    // window.
    int logicalWidth = 0, logicalHeight = 0;
};

// A map keeps its elements in place when others come and go, so a pointer from Find holds until
// that surface itself is destroyed.
std::map<SurfaceId, Window> windows;
// Counts up without giving back the ids of destroyed surfaces; 0 is left to mean no surface.
SurfaceId nextId = 1;
// Set by Translate when a size change is reported and cleared by ResizeEnded.
bool resizing = false;
uint32_t lastResizeTicks = 0;
constexpr uint32_t kResizeQuietMs = 200;  // sizes unchanged this long end a drag
// Keys already held when a window of ours got the keyboard. SDL reports them
// as fresh presses when it takes up the keyboard's state at focus; they were
// pressed elsewhere, so they come as repeats (Alt held through a fullscreen
// switch must not look like Alt pressed alone, which opens the menu bar).
std::vector<bool> heldAtFocus(SDL_NUM_SCANCODES);
const int* confineRect = nullptr;
int confineStore[4];

// SDL key codes to Win32 virtual keys, built once with checked inserts so that
// a key listed twice is caught at start rather than mapped to two keys. Both
// Shift, Ctrl and Alt keys report the one virtual key, and the keypad's Enter
// is VK_RETURN, as in key messages on Windows.
const std::unordered_map<SDL_Keycode, int>& KeyTable() {
    static const std::unordered_map<SDL_Keycode, int> table = [] {
        std::unordered_map<SDL_Keycode, int> t;
        auto add = [&t](SDL_Keycode k, int vk) {
            if (!t.emplace(k, vk).second) {
                std::fprintf(stderr, "umbra: the SDL key %d is mapped twice\n", static_cast<int>(k));
                std::abort();
            }
        };
        // Letter key codes are the lower-case characters and virtual keys the upper-case ones: for
        // i = 2, 'c' is stored with 'C'.
        for (int i = 0; i < 26; ++i) add(SDLK_a + i, 'A' + i);
        for (int i = 0; i < 10; ++i) add(SDLK_0 + i, '0' + i);
        const SDL_Keycode fkeys[] = {SDLK_F1, SDLK_F2, SDLK_F3, SDLK_F4,  SDLK_F5,  SDLK_F6,
                                     SDLK_F7, SDLK_F8, SDLK_F9, SDLK_F10, SDLK_F11, SDLK_F12};
        for (int i = 0; i < 12; ++i) add(fkeys[i], Vk("VK_F1") + i);
        // Listed one by one because SDL numbers the keypad's 0 after its 9, while VK_NUMPAD0 comes
        // before VK_NUMPAD1.
        const SDL_Keycode pad[] = {SDLK_KP_0, SDLK_KP_1, SDLK_KP_2, SDLK_KP_3, SDLK_KP_4,
                                   SDLK_KP_5, SDLK_KP_6, SDLK_KP_7, SDLK_KP_8, SDLK_KP_9};
        for (int i = 0; i < 10; ++i) add(pad[i], Vk("VK_NUMPAD0") + i);
        add(SDLK_BACKSPACE, Vk("VK_BACK")), add(SDLK_TAB, Vk("VK_TAB")), add(SDLK_RETURN, Vk("VK_RETURN"));
        add(SDLK_KP_ENTER, Vk("VK_RETURN")), add(SDLK_LSHIFT, Vk("VK_SHIFT"));
        add(SDLK_RSHIFT, Vk("VK_SHIFT")), add(SDLK_LCTRL, Vk("VK_CONTROL"));
        add(SDLK_RCTRL, Vk("VK_CONTROL")), add(SDLK_LALT, Vk("VK_MENU")), add(SDLK_RALT, Vk("VK_MENU"));
        add(SDLK_PAUSE, Vk("VK_PAUSE")), add(SDLK_CAPSLOCK, Vk("VK_CAPITAL"));
        add(SDLK_ESCAPE, Vk("VK_ESCAPE")), add(SDLK_SPACE, Vk("VK_SPACE")), add(SDLK_PAGEUP, Vk("VK_PRIOR"));
        add(SDLK_PAGEDOWN, Vk("VK_NEXT")), add(SDLK_END, Vk("VK_END")), add(SDLK_HOME, Vk("VK_HOME"));
        add(SDLK_LEFT, Vk("VK_LEFT")), add(SDLK_UP, Vk("VK_UP")), add(SDLK_RIGHT, Vk("VK_RIGHT"));
        add(SDLK_DOWN, Vk("VK_DOWN")), add(SDLK_PRINTSCREEN, Vk("VK_SNAPSHOT"));
        add(SDLK_INSERT, Vk("VK_INSERT")), add(SDLK_DELETE, Vk("VK_DELETE"));
        add(SDLK_KP_MULTIPLY, Vk("VK_MULTIPLY")), add(SDLK_KP_PLUS, Vk("VK_ADD"));
        add(SDLK_KP_MINUS, Vk("VK_SUBTRACT")), add(SDLK_KP_PERIOD, Vk("VK_DECIMAL"));
        add(SDLK_KP_DIVIDE, Vk("VK_DIVIDE")), add(SDLK_SEMICOLON, Vk("VK_OEM_1"));
        add(SDLK_EQUALS, Vk("VK_OEM_PLUS")), add(SDLK_COMMA, Vk("VK_OEM_COMMA"));
        add(SDLK_MINUS, Vk("VK_OEM_MINUS")), add(SDLK_PERIOD, Vk("VK_OEM_PERIOD"));
        add(SDLK_SLASH, Vk("VK_OEM_2")), add(SDLK_BACKQUOTE, Vk("VK_OEM_3"));
        add(SDLK_LEFTBRACKET, Vk("VK_OEM_4")), add(SDLK_BACKSLASH, Vk("VK_OEM_5"));
        add(SDLK_RIGHTBRACKET, Vk("VK_OEM_6")), add(SDLK_QUOTE, Vk("VK_OEM_7"));
        add(SDLK_LGUI, Vk("VK_LWIN")), add(SDLK_RGUI, Vk("VK_RWIN")), add(SDLK_APPLICATION, Vk("VK_APPS"));
        add(SDLK_NUMLOCKCLEAR, Vk("VK_NUMLOCK")), add(SDLK_SCROLLLOCK, Vk("VK_SCROLL"));
        // A list of their own, since F13 does not follow F12 in SDL's numbering as it does among
        // the virtual keys.
        const SDL_Keycode moreF[] = {SDLK_F13, SDLK_F14, SDLK_F15, SDLK_F16, SDLK_F17, SDLK_F18,
                                     SDLK_F19, SDLK_F20, SDLK_F21, SDLK_F22, SDLK_F23, SDLK_F24};
        for (int i = 0; i < 12; ++i) add(moreF[i], Vk("VK_F13") + i);
        return t;
    }();
    return table;
}

// 0 stands for a key without an entry; Translate drops its events.
int VirtualKey(SDL_Keycode key) {
    auto it = KeyTable().find(key);
    return it == KeyTable().end() ? 0 : it->second;
}

// Gives 0 for a window that is not in the map, such as one destroyed while its events were still
// queued.
SurfaceId IdOf(uint32_t sdlWindowId) {
    for (auto& [id, w] : windows)
        if (SDL_GetWindowID(w.window) == sdlWindowId) return id;
    return 0;
}

Window* Find(SurfaceId id) {
    auto it = windows.find(id);
    return it == windows.end() ? nullptr : &it->second;
}

std::vector<Display> Displays() {
    std::vector<Display> out;
    int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        Display d;
        const char* name = SDL_GetDisplayName(i);
        // SDL may have no name to give; the number then counts from 1, so index 0 becomes "Display
        // 1".
        d.name = name ? name : "Display " + std::to_string(i + 1);
        SDL_Rect bounds{};
        SDL_GetDisplayBounds(i, &bounds);
        d.x = bounds.x, d.y = bounds.y;
        SDL_DisplayMode m{};
        SDL_GetDesktopDisplayMode(i, &m);
        // The depth is reduced to two values: 15 or 16 bits give 16, and 24 or more give 32.
        d.desktop = {m.w, m.h, m.refresh_rate, SDL_BITSPERPIXEL(m.format) <= 16 ? 16 : 32};
        // When the call fails, the work area keeps the values a new Display starts with.
        if (SDL_Rect usable{}; SDL_GetDisplayUsableBounds(i, &usable) == 0)
            d.workX = usable.x, d.workY = usable.y, d.workWidth = usable.w, d.workHeight = usable.h;
        d.modes = ModesFor(d.desktop);
        // Adds what the display itself reports to the list from ModesFor, leaving out depths under
        // 24 bits and modes already there. The loop reuses m, so the desktop mode has to be copied
        // out before it.
        for (int k = 0, n = SDL_GetNumDisplayModes(i); k < n; ++k) {
            if (SDL_GetDisplayMode(i, k, &m) != 0 || SDL_BITSPERPIXEL(m.format) < 24) continue;
            DisplayMode mode{m.w, m.h, m.refresh_rate};
            if (std::find(d.modes.begin(), d.modes.end(), mode) == d.modes.end()) d.modes.push_back(mode);
        }
        // Orders by width, then height, then rate: 800x600 at 75 comes before 1024x768 at 60.
        std::sort(d.modes.begin(), d.modes.end(), [](const DisplayMode& a, const DisplayMode& b) {
            if (a.width != b.width) return a.width < b.width;
            if (a.height != b.height) return a.height < b.height;
            return a.refreshRate < b.refreshRate;
        });
        out.push_back(std::move(d));
    }
    // Screens joined by Xinerama are one display to SDL; each is a display here,
    // at the first display's rate.
    std::vector<ScreenArea> screens = XineramaScreens();
    // Strictly more: with equal counts SDL's list is kept, as it has the work areas and each
    // display's own modes.
    if (screens.size() > out.size()) {
        // Has to be read before the list is cleared; 60 serves when SDL listed no display.
        int rate = out.empty() ? 60 : out.front().desktop.refreshRate;
        out.clear();
        for (const ScreenArea& s : screens) {
            Display d;
            d.name = "Screen " + std::to_string(out.size() + 1);
            d.x = s.x, d.y = s.y;
            d.desktop = {s.width, s.height, rate};
            d.modes = ModesFor(d.desktop);
            out.push_back(std::move(d));
        }
    }
    return out;
}

// Returns 0 on failure, with nothing left open and no id used up.
SurfaceId CreateSurface(const char* title, int x, int y, int width, int height, bool visible) {
    Uint32 flags = SDL_WINDOW_RESIZABLE | (visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
    int px = x == kDefaultPosition ? SDL_WINDOWPOS_CENTERED : x;
    int py = y == kDefaultPosition ? SDL_WINDOWPOS_CENTERED : y;
    SDL_Window* window = SDL_CreateWindow(title, px, py, std::max(width, 1), std::max(height, 1), flags);
    if (!window) return 0;
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
    // When no driver SDL picks by itself works, drawing in software is tried before giving up.
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        // The window is not in the map yet, so nothing else could close it later.
        SDL_DestroyWindow(window);
        return 0;
    }
    SurfaceId id = nextId++;
    Window& w = windows[id];
    w.window = window;
    w.renderer = renderer;
    // The size event that answers the creation is then not taken for a resize by the user.
    w.expectWidth = width, w.expectHeight = height;
    return id;
}

void DestroySurface(SurfaceId id) {
    Window* w = Find(id);
    if (!w) return;
    // Goes from the inside out: the texture belongs to the renderer, and the renderer draws into
    // the window. The map entry goes last because w points into it.
    if (w->texture) SDL_DestroyTexture(w->texture);
    SDL_DestroyRenderer(w->renderer);
    SDL_DestroyWindow(w->window);
    windows.erase(id);
}

void SetSurfaceRect(SurfaceId id, int x, int y, int width, int height) {
    Window* w = Find(id);
    if (!w || w->fullscreen) return;  // the display holds a fullscreen window
    int cw = 0, ch = 0;
    SDL_GetWindowSize(w->window, &cw, &ch);
    // The expectation is set only for a real change. Without one no size event would come to use
    // it up, and a later drag to that very size would be swallowed.
    if (cw != width || ch != height) {
        w->expectWidth = width, w->expectHeight = height;
        SDL_SetWindowSize(w->window, std::max(width, 1), std::max(height, 1));
    }
    SDL_SetWindowPosition(w->window, x, y);
}

void GetSurfaceRect(SurfaceId id, int* x, int* y, int* width, int* height) {
    *x = *y = *width = *height = 0;
    // An unknown id leaves the four zeros written above.
    if (Window* w = Find(id)) {
        SDL_GetWindowPosition(w->window, x, y);
        SDL_GetWindowSize(w->window, width, height);
    }
}

// Fullscreen always covers the display at its desktop mode; a smaller mode's
// picture is scaled up keeping its aspect (see Present). A real mode switch is
// refused by Wayland, by Xvfb and by many X servers, and leaves the desktop in
// the wrong mode if the program dies. Where a window manager runs (X with one,
// Wayland) SDL's desktop fullscreen asks it; on X without one nothing would act
// on that request, so a borderless window is placed over the display instead.
bool SetFullscreen(SurfaceId id, bool fullscreen, int display, const DisplayMode*) {
    Window* w = Find(id);
    if (!w) return false;
    if (!fullscreen) {
        if (!w->fullscreen) return true;
        w->fullscreen = false;
        // Covering did not use SDL's fullscreen, so only the frame is given back here. The window
        // keeps its size and place until it is given others, which SetSurfaceRect accepts again
        // now that fullscreen is false.
        if (w->covering) {
            w->covering = false;
            SDL_SetWindowBordered(w->window, SDL_TRUE);
            return true;
        }
        return SDL_SetWindowFullscreen(w->window, 0) == 0;
    }
    std::vector<Display> displays = Displays();
    // The index counts from 0 into the list as it is now, while scripts count displays from 1.
    if (display < 0 || display >= static_cast<int>(displays.size())) return false;
    const Display& d = displays[static_cast<size_t>(display)];
    const SDL_Rect bounds{d.x, d.y, d.desktop.width, d.desktop.height};
    // SDL's own fullscreen is left as it is. A covering window goes on and is fitted to the chosen
    // display's bounds again.
    if (w->fullscreen && !w->covering) return true;
    if (!w->fullscreen) {
        SDL_SetWindowPosition(w->window, bounds.x, bounds.y);  // on the display asked for
        if (WindowManagerMakesFullscreen(w->window)) {
            if (SDL_SetWindowFullscreen(w->window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return false;
            w->fullscreen = true;
            return true;
        }
    }
    // SDL does not flag such a window as fullscreen, so it is this mark that makes Translate drop
    // the size event caused below.
    w->fullscreen = w->covering = true;
    SDL_SetWindowBordered(w->window, SDL_FALSE);
    SDL_SetWindowPosition(w->window, bounds.x, bounds.y);
    SDL_SetWindowSize(w->window, bounds.w, bounds.h);
    SDL_RaiseWindow(w->window);
    return true;
}

void Present(SurfaceId id, const uint32_t* pixels, int width, int height, int pitch, bool vsync) {
    Window* w = Find(id);
    if (!w || !pixels || width <= 0 || height <= 0) return;
    // The texture is kept from picture to picture and made anew only when the size changes.
    if (!w->texture || w->textureWidth != width || w->textureHeight != height) {
        if (w->texture) SDL_DestroyTexture(w->texture);
        // This format ignores the top byte of each pixel, so the picture needs no alpha value.
        w->texture = SDL_CreateTexture(w->renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
        // The size is stored even when creation failed; the null texture alone makes the next call
        // try again.
        w->textureWidth = width, w->textureHeight = height;
        if (!w->texture) return;
    }
#if SDL_VERSION_ATLEAST(2, 0, 18)
    // The record starts with false because the renderer is created without the vsync flag, so SDL
    // is called only when the wish changes.
    if (w->vsync != vsync) {
        SDL_RenderSetVSync(w->renderer, vsync ? 1 : 0);
        w->vsync = vsync;
    }
#endif
    // Fullscreen shows the picture as large as the display allows, keeping its
    // aspect, with black bars; a window shows it over the whole surface.
    int logicalWidth = w->fullscreen ? width : 0, logicalHeight = w->fullscreen ? height : 0;
    // A 640x480 picture on a 1920x1080 display is scaled by the smaller of 3 and 2.25, giving
    // 1440x1080 with bars of 240 on both sides. 0 by 0 switches this off again for a window.
    if (logicalWidth != w->logicalWidth || logicalHeight != w->logicalHeight) {
        SDL_RenderSetLogicalSize(w->renderer, logicalWidth, logicalHeight);
        w->logicalWidth = logicalWidth, w->logicalHeight = logicalHeight;
    }
    // The pitch is the length of a source row in bytes, not pixels.
    SDL_UpdateTexture(w->texture, nullptr, pixels, pitch);
    SDL_SetRenderDrawColor(w->renderer, 0, 0, 0, 255);
    // Blackens the bars, and is needed for each picture because the buffer's contents are not kept
    // after presenting.
    SDL_RenderClear(w->renderer);
    SDL_RenderCopy(w->renderer, w->texture, nullptr, nullptr);
    SDL_RenderPresent(w->renderer);
}

// Fills in only the fields that the event's kind uses, so out has to be freshly reset. False means
// the host is not to see the event; some fields may have been written even then.
bool Translate(const SDL_Event& e, Event* out) {
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        out->type = e.type == SDL_KEYDOWN ? EventType::KeyDown : EventType::KeyUp;
        out->surface = IdOf(e.key.windowID);
        out->key = VirtualKey(e.key.keysym.sym);
        // Alt held while focus arrives comes as a repeat although SDL calls it a new press. Its
        // release clears the mark, so the next press counts as new.
        out->repeat = e.key.repeat != 0 || (e.type == SDL_KEYDOWN && heldAtFocus[e.key.keysym.scancode]);
        if (e.type == SDL_KEYUP) heldAtFocus[e.key.keysym.scancode] = false;
        // Both keys of a pair share one virtual key, so this is what tells the right-hand ones and
        // the keypad's Enter apart.
        out->alternate = e.key.keysym.sym == SDLK_RSHIFT || e.key.keysym.sym == SDLK_RCTRL ||
                         e.key.keysym.sym == SDLK_RALT || e.key.keysym.sym == SDLK_KP_ENTER;
        return out->key != 0;
    case SDL_TEXTINPUT:
        out->type = EventType::Text;
        out->surface = IdOf(e.text.windowID);
        out->text = e.text.text;
        return true;
    case SDL_MOUSEMOTION:
        out->type = EventType::MouseMove;
        out->surface = IdOf(e.motion.windowID);
        out->x = e.motion.x, out->y = e.motion.y;
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        out->type = e.type == SDL_MOUSEBUTTONDOWN ? EventType::MouseDown : EventType::MouseUp;
        out->surface = IdOf(e.button.windowID);
        out->x = e.button.x, out->y = e.button.y;
        switch (e.button.button) {
        case SDL_BUTTON_LEFT: out->button = 0; break;
        case SDL_BUTTON_RIGHT: out->button = 1; break;
        case SDL_BUTTON_X1: out->button = 3; break;
        case SDL_BUTTON_X2: out->button = 4; break;
        // The middle button and those beyond the five known ones are reported as 2.
        default: out->button = 2; break;
        }
        return true;
    case SDL_MOUSEWHEEL:
        out->type = EventType::MouseWheel;
        out->surface = IdOf(e.wheel.windowID);
        out->wheel = e.wheel.y;
        return true;
    // Carries no details, so the receiver has to read the display list again.
    case SDL_DISPLAYEVENT: out->type = EventType::DisplayChanged; return true;
    case SDL_WINDOWEVENT: break;
    default: return false;
    }
    SurfaceId id = IdOf(e.window.windowID);
    Window* w = Find(id);
    // Drops late events of a window that has been destroyed.
    if (!w) return false;
    out->surface = id;
    int width = 0, height = 0;
    // Asked of the window rather than taken from the event, so several queued size events all
    // carry the newest size.
    SDL_GetWindowSize(w->window, &width, &height);
    out->width = width, out->height = height;
    switch (e.window.event) {
    case SDL_WINDOWEVENT_CLOSE: out->type = EventType::CloseRequested; return true;
    case SDL_WINDOWEVENT_EXPOSED: out->type = EventType::Exposed; return true;
    case SDL_WINDOWEVENT_LEAVE: out->type = EventType::MouseLeft; return true;
    case SDL_WINDOWEVENT_FOCUS_GAINED: {
        int count = 0;
        const Uint8* state = SDL_GetKeyboardState(&count);
        // Overwrites all the marks, so a key marked at an earlier focus and released elsewhere
        // does not stay marked.
        for (int i = 0; i < count && i < SDL_NUM_SCANCODES; ++i) heldAtFocus[static_cast<size_t>(i)] = state[i] != 0;
        out->type = EventType::FocusGained;
        return true;
    }
    case SDL_WINDOWEVENT_FOCUS_LOST: out->type = EventType::FocusLost; return true;
    case SDL_WINDOWEVENT_MOVED:
        out->type = EventType::Moved;
        out->x = e.window.data1, out->y = e.window.data2;
        return true;
    case SDL_WINDOWEVENT_MINIMIZED:
        // Reported once; repeats are dropped until a restore or a maximize clears the mark.
        if (w->minimized) return false;
        w->minimized = true;
        out->type = EventType::Minimized;
        return true;
    case SDL_WINDOWEVENT_MAXIMIZED:
        if (w->maximized) return false;
        w->maximized = true, w->minimized = false;
        out->type = EventType::Maximized;
        return true;
    case SDL_WINDOWEVENT_RESTORED:
        if (!w->minimized && !w->maximized) return false;
        w->minimized = false;
        // A window that was maximized before it was minimized goes back to maximized, so the flag
        // decides which of the two is reported.
        w->maximized = (SDL_GetWindowFlags(w->window) & SDL_WINDOW_MAXIMIZED) != 0;
        out->type = w->maximized ? EventType::Maximized : EventType::Restored;
        return true;
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
        Uint32 flags = SDL_GetWindowFlags(w->window);
        // Minimized and fullscreen windows send no Resized; the second test catches covering
        // windows, which lack SDL's flag.
        if ((flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_FULLSCREEN)) || w->fullscreen) return false;
        // The size event can come before SDL's maximized event. It is reported as Maximized here,
        // and the later event then finds the mark set and is dropped.
        if ((flags & SDL_WINDOW_MAXIMIZED) && !w->maximized) {
            w->maximized = true;
            out->type = EventType::Maximized;
            return true;
        }
        // Used up by one match: after we set 800x600, the first event with that size is dropped,
        // and a later drag to 800x600 is reported.
        if (width == w->expectWidth && height == w->expectHeight) {
            w->expectWidth = w->expectHeight = -1;
            return false;
        }
        if (w->maximized) return false;
        resizing = true;
        // Each further size starts the quiet time again, so it runs from the last change.
        lastResizeTicks = SDL_GetTicks();
        out->type = EventType::Resized;
        return true;
    }
    default: return false;
    }
}

bool ResizeEnded(Event* event) {
    // With the last size at 1000 ms, 1150 is too early and 1200 ends the drag. The unsigned
    // difference stays right when the tick counter wraps round.
    if (!resizing || SDL_GetTicks() - lastResizeTicks < kResizeQuietMs) return false;
    resizing = false;
    *event = Event{};
    event->type = EventType::ResizeEnded;
    SDL_Window* focus = SDL_GetKeyboardFocus();
    event->surface = focus ? IdOf(SDL_GetWindowID(focus)) : 0;
    return true;
}

// Skips dropped events until one is for the host. The end of a drag is looked at only once the
// queue is empty, so sizes still waiting are delivered before it.
bool PollEvent(Event* event) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        *event = Event{};
        if (Translate(e, event)) return true;
    }
    return ResizeEnded(event);
}

bool WaitEvent(int timeoutMs) {
    if (resizing) {
        // Shortens the wait to the end of the quiet time, since no SDL event will mark it. With 50
        // ms gone, left is 150: a timeout of 1000 or -1 becomes 150, and 20 stays 20. Once the
        // time is over, 1 ms is used.
        int left = static_cast<int>(kResizeQuietMs) - static_cast<int>(SDL_GetTicks() - lastResizeTicks);
        timeoutMs = timeoutMs < 0 ? std::max(left, 1) : std::min(timeoutMs, std::max(left, 1));
    }
    // Passing null leaves the event in the queue for PollEvent to take.
    bool got = timeoutMs < 0 ? SDL_WaitEvent(nullptr) == 1 : SDL_WaitEventTimeout(nullptr, timeoutMs) == 1;
    // True also when the end of a drag is due, which PollEvent then delivers. An event that woke
    // the wait may still be dropped there, so PollEvent can return false after a true here.
    return got || (resizing && SDL_GetTicks() - lastResizeTicks >= kResizeQuietMs);
}

void ConfinePointer(const int* rect) {
    confineRect = nullptr;
    SDL_Window* focus = SDL_GetKeyboardFocus();
    // Lets go in all windows first, so one that has lost the focus does not keep the pointer. With
    // a null rect that is all that happens.
    for (auto& [id, w] : windows) {
#if SDL_VERSION_ATLEAST(2, 0, 18)
        SDL_SetWindowMouseRect(w.window, nullptr);
#endif
        SDL_SetWindowGrab(w.window, SDL_FALSE);
    }
    if (!rect || !focus) return;
    std::copy(rect, rect + 4, confineStore);
    confineRect = confineStore;
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(focus, &wx, &wy);
#if SDL_VERSION_ATLEAST(2, 0, 18)
    // Turns left, top, right, bottom on the desktop into a position and size within the window.
    // For 100, 100, 500, 400 and a window at 80, 60 it gives 20, 40, 400, 300.
    SDL_Rect r{rect[0] - wx, rect[1] - wy, rect[2] - rect[0], rect[3] - rect[1]};
    SDL_SetWindowMouseRect(focus, &r);
#endif
    // Holds the pointer in the window as a whole; with SDL before 2.0.18 this is the only limit.
    SDL_SetWindowGrab(focus, SDL_TRUE);
}

// Only a desktop counts as a display: SDL's dummy and offscreen drivers would
// "succeed" without one, and console drivers can wait for a terminal. A driver
// named in SDL_VIDEODRIVER is taken as given.
bool OpenDesktop() {
    // An empty value counts as not set and goes on to the search below.
    if (const char* wanted = SDL_getenv("SDL_VIDEODRIVER"); wanted && *wanted) return SDL_VideoInit(wanted) == 0;
    // X11 comes first, so a Wayland session that also sets DISPLAY is reached through X when that
    // works.
    const char* desktops[] = {"x11", "wayland"};
    for (const char* driver : desktops) {
        if (std::strcmp(driver, "x11") == 0 && !SDL_getenv("DISPLAY")) continue;
        if (std::strcmp(driver, "wayland") == 0 && !SDL_getenv("WAYLAND_DISPLAY")) continue;
        if (SDL_VideoInit(driver) == 0) return true;
    }
    // Both drivers were skipped and no SDL call failed, so the reason that OpenSdl prints has to
    // be set here.
    if (!SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY"))
        SDL_SetError("neither DISPLAY nor WAYLAND_DISPLAY is set");
    return false;
}

}  // namespace

// On failure the table is left as it came and error tells the user what to set.
bool OpenSdl(Backend* b, std::string* error) {
    // Hints have to be in place before SDL starts. This one keeps SDL from catching Ctrl+C and
    // termination signals, so they keep their usual effect; the next keeps a fullscreen window up
    // when it loses the focus.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Zero starts no subsystem; video is left to OpenDesktop, which chooses the driver.
    if (SDL_Init(0) != 0 || !OpenDesktop()) {
        *error = std::string("no display was found (") + SDL_GetError() +
                 "). Set DISPLAY to an X display (or WAYLAND_DISPLAY), or run it without one with UMBRA_HOST=headless.";
        SDL_Quit();
        return false;
    }
    // SDL sends the events that become Text only while text input is on.
    SDL_StartTextInput();
    std::atexit(SDL_Quit);  // closes the display connection when the program ends
    b->name = "sdl";
    b->displays = Displays;
    b->createSurface = CreateSurface;
    b->destroySurface = DestroySurface;
    b->setSurfaceTitle = [](SurfaceId id, const char* title) {
        if (Window* w = Find(id)) SDL_SetWindowTitle(w->window, title ? title : "");
    };
    b->setSurfaceIcon = [](SurfaceId id, const uint32_t* pixels, int width, int height) {
        Window* w = Find(id);
        if (!w || !pixels || width <= 0 || height <= 0) return;
        // The surface borrows the caller's pixels without copying them and is freed before
        // returning. Unlike in Present, the top byte counts here, as alpha.
        SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels), width, height, 32,
                                                               width * 4, SDL_PIXELFORMAT_ARGB8888);
        if (!icon) return;
        SDL_SetWindowIcon(w->window, icon);
        SDL_FreeSurface(icon);
    };
    b->setSurfaceRect = SetSurfaceRect;
    b->getSurfaceRect = GetSurfaceRect;
    b->showSurface = [](SurfaceId id, bool visible) {
        if (Window* w = Find(id)) visible ? SDL_ShowWindow(w->window) : SDL_HideWindow(w->window);
    };
    b->setMinimumSize = [](SurfaceId id, int width, int height) {
        if (Window* w = Find(id)) SDL_SetWindowMinimumSize(w->window, std::max(width, 1), std::max(height, 1));
    };
    b->setResizable = [](SurfaceId id, bool on) {
        if (Window* w = Find(id)) SDL_SetWindowResizable(w->window, on ? SDL_TRUE : SDL_FALSE);
    };
    b->setBordered = [](SurfaceId id, bool on) {
        if (Window* w = Find(id)) SDL_SetWindowBordered(w->window, on ? SDL_TRUE : SDL_FALSE);
    };
    b->setFullscreen = SetFullscreen;
    b->minimize = [](SurfaceId id) {
        if (Window* w = Find(id)) SDL_MinimizeWindow(w->window);
    };
    b->maximize = [](SurfaceId id) {
        if (Window* w = Find(id)) SDL_MaximizeWindow(w->window);
    };
    b->restore = [](SurfaceId id) {
        if (Window* w = Find(id)) SDL_RestoreWindow(w->window);
    };
    b->hasFocus = [](SurfaceId id) {
        Window* w = Find(id);
        return w && (SDL_GetWindowFlags(w->window) & SDL_WINDOW_INPUT_FOCUS) != 0;
    };
    b->raiseSurface = [](SurfaceId id) {
        // Raising asks the window manager; the explicit focus also works
        // where there is none, which keyboard focus would otherwise never return to.
        if (Window* w = Find(id)) {
            SDL_RaiseWindow(w->window);
            SDL_SetWindowInputFocus(w->window);
        }
    };
    b->present = Present;
    b->pollEvent = PollEvent;
    b->waitEvent = WaitEvent;
    b->showPointer = [](bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); };
    b->confinePointer = ConfinePointer;
    // Desktop coordinates, the same kind that setPointer and ConfinePointer take, unlike the
    // window positions in mouse events.
    b->getPointer = [](int* x, int* y) { SDL_GetGlobalMouseState(x, y); };
    b->setPointer = [](int x, int y) { SDL_WarpMouseGlobal(x, y); };
    b->getClipboardText = [](std::string* utf8) {
        utf8->clear();
        if (!SDL_HasClipboardText()) return false;
        char* text = SDL_GetClipboardText();
        if (text) *utf8 = text;
        // SDL allocates the text for the caller, so it goes back through SDL's own free, which
        // accepts null.
        SDL_free(text);
        return !utf8->empty();
    };
    b->setClipboardText = [](const char* utf8) { return SDL_SetClipboardText(utf8 ? utf8 : "") == 0; };
    b->openUrl = LaunchUrlOpener;
    b->counter = RealCounter;
    b->frequency = CounterFrequency;
    b->sleepMs = RealSleep;
    // framePresented and idlePass are left as they were; Choose then has FillDefaults put empty
    // functions where none is set.
    return true;
}

}  // namespace umbra::host
