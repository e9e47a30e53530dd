// The process's one message queue: posted messages, the quit flag, WM_PAINT
// for windows that wait for it, and host events turned into the messages
// Windows sends (keys, characters, mouse with hit-testing and WM_SETCURSOR
// first, sizes and sizing loops, activation, close, exposure, display changes).
// Also activation and keyboard focus, and the key state behind
// GetAsyncKeyState.
#include "user.h"

#include "umbra/win32_bridge.h"

#include <algorithm>
#include <array>

namespace umbra::win32 {
namespace {

// The state that the whole file shares. The window handles in it may outlive their windows, so
// readers look them up with FindWindowRecord before relying on them.
struct Queue {
    std::deque<MSG> posted;
    std::deque<MSG> input;  // keyboard and mouse: after posted messages, as on Windows
    bool quit = false;
    int quitCode = 0;
    // The time of the message last returned by Take, for GetMessageTime. Peeking without removing
    // sets it too.
    DWORD lastTime = 0;
    HWND active = nullptr;
    HWND lastActive = nullptr;  // to give activation back when the desktop returns focus
    HWND focus = nullptr;
    HWND capture = nullptr;
    // Kept apart from `active`, so that WM_ACTIVATEAPP goes out only when the application as a
    // whole gains or loses activation, not when it switches between its own windows.
    bool appActive = false;
    std::array<bool, 256> down{};
    // Set by a press and cleared by GetAsyncKeyState, so a key pressed and released between two
    // calls is still noticed.
    std::array<bool, 256> pressedSinceAsked{};
    uint64_t displayChanges = 0;
    // In screen coordinates; each message made here is stamped with it.
    POINT cursor{0, 0};
};

Queue& Q() {
    static Queue q;
    return q;
}

DWORD Now() { return GetTickCount(); }

bool Matches(const MSG& m, HWND filter, UINT low, UINT high) {
    // A filter of -1 asks for messages that belong to no window. Any other filter also takes the
    // messages of the window's descendants.
    if (filter == reinterpret_cast<HWND>(-1)) {
        if (m.hwnd) return false;
    } else if (filter && m.hwnd != filter && !IsChild(filter, m.hwnd)) {
        return false;
    }
    // 0 and 0 mean no range at all, not message 0 only.
    if (low == 0 && high == 0) return true;
    return m.message >= low && m.message <= high;
}

// A parent before its children, and siblings from the bottom of the z-order
// (the first created) up, so that a window drawn later is the one on top.
Window* NeedsPaint(HWND filter) {
    for (Window* top : TopLevelWindows()) {
        // A depth-first walk. Children are pushed in reverse because the stack returns the last
        // one pushed first, so the front of the list, the bottom of the z-order, is looked at
        // first.
        std::vector<Window*> stack{top};
        while (!stack.empty()) {
            Window* w = stack.back();
            stack.pop_back();
            if (w->needsPaint && w->visible && (!filter || w->handle == filter || IsChild(filter, w->handle))) return w;
            for (auto c = w->children.rbegin(); c != w->children.rend(); ++c)
                if (Window* cw = FindWindowRecord(*c)) stack.push_back(cw);
        }
    }
    return nullptr;
}

LPARAM KeyParam(int vk, bool up, bool wasDown) {
    // Bit 29 tells that Alt is held, bit 30 that the key was down before, bit 31 that it is being
    // released. A plain release therefore gives 0xC0000001.
    DWORD lp = 1;  // repeat count
    if (KeyDown(VK_MENU) && vk != VK_F10) lp |= 1u << 29;
    if (wasDown || up) lp |= 1u << 30;
    if (up) lp |= 1u << 31;
    return static_cast<LPARAM>(lp);
}

// Falls back to the active window when there is no focus or its window is gone. The result can be
// null.
HWND KeyTarget() {
    if (Q().focus && FindWindowRecord(Q().focus)) return Q().focus;
    return Q().active;
}

void Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Q().input.push_back(MSG{hwnd, message, wParam, lParam, Now(), Q().cursor});
}

void OnKey(const host::Event& e, bool down) {
    int vk = e.key & 0xFF;
    // The old state must be read before SetKeyDown overwrites it. The state is updated even when
    // no window can take the message.
    bool wasDown = KeyDown(vk);
    SetKeyDown(vk, down);
    HWND target = KeyTarget();
    if (!target) return;
    // With Alt held, or for Alt and F10 themselves, keys are system keys; a
    // key without a focus window goes to the active window as a system key.
    bool sys = KeyDown(VK_MENU) || vk == VK_MENU || vk == VK_F10 || !Q().focus;
    // When Alt itself is released, the key state no longer shows it as down; the test of `vk` is
    // what still makes that message WM_SYSKEYUP.
    UINT message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    Post(target, message, static_cast<WPARAM>(vk), KeyParam(vk, !down, wasDown || e.repeat));
}

void OnText(const host::Event& e) {
    HWND target = KeyTarget();
    // Text typed with Alt or Control held is dropped; TranslateMessage makes the characters for
    // those keys.
    if (!target || KeyDown(VK_MENU) || KeyDown(VK_CONTROL)) return;
    // The cast keeps a byte such as 0xE9 as 233 instead of sign-extending it into `wParam`.
    for (char c : e.text) Post(target, WM_CHAR, static_cast<unsigned char>(c), 1);
}

Window* WindowOfSurface(host::SurfaceId surface) {
    for (Window* w : TopLevelWindows())
        if (w->surface == surface) return w;
    return nullptr;
}

// The deepest visible child under a point given in the top-level surface.
Window* ChildAt(Window* top, POINT p) {
    // Each pass goes one level down, to the topmost visible child that holds the point, and the
    // walk ends at a window with no such child. Hidden children are skipped together with
    // everything below them.
    Window* hit = top;
    bool descended = true;
    while (descended) {
        descended = false;
        for (auto it = hit->children.rbegin(); it != hit->children.rend(); ++it) {
            Window* c = FindWindowRecord(*it);
            if (!c || !c->visible) continue;
            RECT r = ClientRectInSurface(c);
            if (PtInRect(&r, p)) {
                hit = c;
                descended = true;
                break;
            }
        }
    }
    return hit;
}

// OnMouse updates the button state first, so a WM_LBUTTONDOWN carries MK_LBUTTON and the matching
// WM_LBUTTONUP does not.
WPARAM MouseKeys() {
    WPARAM k = 0;
    if (KeyDown(VK_LBUTTON)) k |= MK_LBUTTON;
    if (KeyDown(VK_RBUTTON)) k |= MK_RBUTTON;
    if (KeyDown(VK_MBUTTON)) k |= MK_MBUTTON;
    if (KeyDown(VK_SHIFT)) k |= MK_SHIFT;
    if (KeyDown(VK_CONTROL)) k |= MK_CONTROL;
    return k;
}

void OnMouse(const host::Event& e) {
    Window* top = WindowOfSurface(e.surface);
    if (!top) return;
    // A client-relative point is moved down by whatever lies above the client area: with a client
    // top of 20, a `y` of 5 becomes 25.
    POINT inSurface{e.x, e.y + (e.clientRelative ? ClientRectInSurface(top).top : 0)};
    POINT screen{top->rect.left + inSurface.x, top->rect.top + inSurface.y};
    // Stored before anything is sent, so that handlers and the messages posted below see the new
    // position.
    Q().cursor = screen;
    if (e.clientRelative) host::Current().setPointer(screen.x, screen.y);
    static constexpr int kButtons[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
    static constexpr UINT kDown[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static constexpr UINT kUp[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    static constexpr UINT kNcDown[3] = {WM_NCLBUTTONDOWN, WM_NCRBUTTONDOWN, WM_NCMBUTTONDOWN};
    static constexpr UINT kNcUp[3] = {WM_NCLBUTTONUP, WM_NCRBUTTONUP, WM_NCMBUTTONUP};
    // Keeps a button number outside 0..2 from indexing past the tables below.
    int button = std::clamp(e.button, 0, 2);
    UINT client = WM_MOUSEMOVE, nonClient = WM_NCMOUSEMOVE;
    if (e.type == host::EventType::MouseDown) {
        SetKeyDown(kButtons[button], true);
        client = kDown[button], nonClient = kNcDown[button];
    } else if (e.type == host::EventType::MouseUp) {
        SetKeyDown(kButtons[button], false);
        client = kUp[button], nonClient = kNcUp[button];
    } else if (e.type == host::EventType::MouseWheel) {
        client = WM_MOUSEWHEEL, nonClient = 0;
    }

    // A window with the capture gets the mouse wherever the pointer is. If that window is gone,
    // the lookup gives null and the ordinary hit test decides.
    Window* target = FindWindowRecord(Q().capture);
    if (!target) target = ChildAt(top, inSurface);
    // From here on the handle is used instead of the pointer: the messages sent below run window
    // procedures that may destroy the window, hence the repeated lookups.
    HWND handle = target->handle;
    // A disabled window (say, the owner of a modal box) gets no mouse input.
    for (Window* w = target; w; w = w->IsChild() ? FindWindowRecord(w->parent) : nullptr)
        if (!w->enabled) return;
    // A click activates the window it lands in.
    if (e.type == host::EventType::MouseDown && TopLevelOf(target)->handle != ActiveWindow())
        ActivateWindow(TopLevelOf(target)->handle);
    if (!FindWindowRecord(handle)) return;
    LPARAM screenParam = MAKELPARAM(screen.x, screen.y);
    // With a capture no hit test is made and the event counts as client input, even outside the
    // window.
    LRESULT hit = Q().capture ? HTCLIENT : SendMessageA(handle, WM_NCHITTEST, 0, screenParam);
    if (!FindWindowRecord(handle)) return;
    if (client != WM_MOUSEWHEEL)
        SendMessageA(handle, WM_SETCURSOR, reinterpret_cast<WPARAM>(handle),
                     MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(client)));
    if (!FindWindowRecord(handle)) return;
    if (client == WM_MOUSEWHEEL) {
        // The wheel goes to the focus window, not the one under the pointer. A step of -1 puts
        // -120 in the high word, and the position stays in screen coordinates.
        HWND focus = KeyTarget();
        if (focus) Post(focus, WM_MOUSEWHEEL, MAKEWPARAM(MouseKeys(), e.wheel * WHEEL_DELTA), screenParam);
        return;
    }
    // Client messages carry client coordinates and the held buttons. Non-client ones carry screen
    // coordinates and the hit code.
    if (hit == HTCLIENT) {
        POINT c = screen;
        ScreenToClient(handle, &c);
        Post(handle, client, MouseKeys(), MAKELPARAM(c.x, c.y));
    } else if (hit != HTNOWHERE && hit != HTERROR && hit != HTTRANSPARENT) {
        Post(handle, nonClient, static_cast<WPARAM>(hit), screenParam);
    }
}

// Where the host shows the window's surface, at the event's size.
RECT SurfaceRect(const Window* w, const host::Event& e) {
    // Only the position is taken from the host; the size is the event's.
    int sx = 0, sy = 0, sw = 0, sh = 0;
    host::Current().getSurfaceRect(w->surface, &sx, &sy, &sw, &sh);
    return RECT{sx, sy, sx + e.width, sy + e.height};
}

// Moves the window to `r`; one that is already in place (`inPlace`) only gets
// WM_SIZE with `sizeType` and a repaint.
void PlaceOrTellSize(Window* w, const RECT& r, bool inPlace, WPARAM sizeType) {
    if (!inPlace) {
        PlaceWindow(w, r, SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    // The WM_SIZE handler may destroy the window, so it is looked up again before the repaint.
    HWND handle = w->handle;
    RECT client;
    GetClientRect(handle, &client);
    SendMessageA(handle, WM_SIZE, sizeType, MAKELPARAM(client.right, client.bottom));
    if ((w = FindWindowRecord(handle))) InvalidateAll(w);
}

void OnSize(Window* w, const host::Event& e) {
    HWND handle = w->handle;
    switch (e.type) {
    case host::EventType::Resized:
        // The first Resized of a drag opens the sizing loop, and `inSizeMove` keeps
        // WM_ENTERSIZEMOVE from being sent again until ResizeEnded. It is set before sending, so
        // an event handled inside that message does not open a second loop.
        if (!w->inSizeMove) {
            w->inSizeMove = true;
            SendMessageA(handle, WM_ENTERSIZEMOVE, 0, 0);
            if (!(w = FindWindowRecord(handle))) return;
            UpdateMinimumSize(w);
        }
        w->minimized = w->maximized = false;
        PlaceWindow(w, RECT{w->rect.left, w->rect.top, w->rect.left + e.width, w->rect.top + e.height},
                    SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
        break;
    case host::EventType::ResizeEnded:
        // ResizeEnded also ends a sizing that never began, in which case nothing is sent.
        if (w->inSizeMove) {
            w->inSizeMove = false;
            SendMessageA(handle, WM_EXITSIZEMOVE, 0, 0);
        }
        break;
    case host::EventType::Minimized:
        if (!w->minimized) {
            // `rect` is left alone, so that Restored can compare the old size with the new one.
            w->minimized = true;
            SendMessageA(handle, WM_SIZE, SIZE_MINIMIZED, 0);
        }
        break;
    case host::EventType::Maximized: {
        bool was = w->maximized && !w->minimized;
        // Saved only when coming from the normal state; otherwise the maximized rectangle would
        // replace the one to return to.
        if (!w->maximized && !w->minimized) w->normalRect = w->rect;
        w->minimized = false;
        w->maximized = true;
        // A repeated event for a window already maximized at this size does nothing.
        if (was && e.width == w->rect.right - w->rect.left && e.height == w->rect.bottom - w->rect.top) break;
        const RECT r = SurfaceRect(w, e);
        // Back from the task bar at the same size: no move, but WM_SIZE still says so.
        PlaceOrTellSize(w, r, EqualRect(&r, &w->rect), SIZE_MAXIMIZED);
        break;
    }
    case host::EventType::Restored: {
        // Read before the flags are cleared. Only a return from the minimized state at an
        // unchanged size counts as in place; leaving the maximized state goes through PlaceWindow.
        bool wasMinimized = w->minimized;
        w->minimized = w->maximized = false;
        const RECT r = SurfaceRect(w, e);
        PlaceOrTellSize(w, r,
                        wasMinimized && r.right - r.left == w->rect.right - w->rect.left &&
                            r.bottom - r.top == w->rect.bottom - w->rect.top,
                        SIZE_RESTORED);
        break;
    }
    default: break;
    }
}

void OnEvent(const host::Event& e) {
    using T = host::EventType;
    // Null when the surface belongs to no window. The key and text handlers do not need it, as
    // they go by focus.
    Window* top = WindowOfSurface(e.surface);
    switch (e.type) {
    case T::KeyDown: OnKey(e, true); break;
    case T::KeyUp: OnKey(e, false); break;
    case T::Text: OnText(e); break;
    case T::MouseMove:
    case T::MouseDown:
    case T::MouseUp:
    case T::MouseWheel: OnMouse(e); break;
    case T::Resized:
    case T::ResizeEnded:
    case T::Minimized:
    case T::Maximized:
    case T::Restored:
        if (top) OnSize(top, e);
        break;
    case T::Moved:
        // A fullscreen window keeps its place whatever position the host reports.
        if (top && !top->fullscreen) {
            RECT r = top->rect;
            OffsetRect(&r, e.x - r.left, e.y - r.top);
            PlaceWindow(top, r, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
        }
        break;
    case T::FocusGained:
        if (top && top->enabled)
            ActivateWindow(top->handle);
        else if (top) {
            // Focus on a disabled owner goes to the window it waits for.
            for (Window* w : TopLevelWindows())
                if (w->owner == top->handle && w->visible && w->enabled) ActivateWindow(w->handle);
        }
        break;
    case T::FocusLost:
        // If another window has become active meanwhile, the loss of focus by the old one does not
        // deactivate the application.
        if (top && top->handle == Q().active) DeactivateApp();
        break;
    case T::CloseRequested:
        // Posted as SC_CLOSE, so the program decides what closing means. A disabled window, such
        // as the owner of a modal box, cannot be closed this way.
        if (top && top->enabled) Post(top->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    case T::Exposed:
        if (top) InvalidateAll(top);
        break;
    case T::DisplayChanged: {
        ++Q().displayChanges;
        std::vector<host::Display> d = host::Current().displays();
        // The width goes in the low word and the height in the high word, from the first display
        // in the list; with no display the size is 0.
        LPARAM size = d.empty() ? 0 : MAKELPARAM(d[0].desktop.width, d[0].desktop.height);
        for (Window* w : TopLevelWindows()) Post(w->handle, WM_DISPLAYCHANGE, 32, size);
        break;
    }
    case T::Quit: PostQuitMessage(0); break;
    case T::None: break;
    }
}

// Takes one message for the caller's filter; `idle` tells the host when there
// is none, which is an idle pass of the message loop.
bool Take(MSG* out, HWND filter, UINT low, UINT high, bool remove) {
    // Input that this caller cannot take must not hold up the host's events.
    bool blocked = !Q().input.empty() && std::none_of(Q().input.begin(), Q().input.end(),
                                                      [&](const MSG& m) { return Matches(m, filter, low, high); });
    // Pumped before the queues are searched, so a message made from a host event can be returned
    // by this same call.
    PumpHostEvents(blocked);
    // Takes the oldest message that matches and leaves the others in their order. Returning
    // straight after the erase matters, since the iterator is no longer valid.
    auto takeFrom = [&](std::deque<MSG>& queue) {
        for (auto it = queue.begin(); it != queue.end(); ++it) {
            if (!Matches(*it, filter, low, high)) continue;
            *out = *it;
            if (remove) queue.erase(it);
            Q().lastTime = out->time;
            return true;
        }
        return false;
    };
    // The order below is the priority: posted messages, then WM_QUIT, then input, then painting.
    // What was posted before quitting is thus still delivered.
    if (takeFrom(Q().posted)) return true;
    // The quit message belongs to no window, so only the message range can hold it back, not the
    // window filter.
    if (Q().quit && (low == 0 && high == 0 ? true : (WM_QUIT >= low && WM_QUIT <= high))) {
        *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(Q().quitCode), 0, Now(), Q().cursor};
        if (remove) Q().quit = false;
        return true;
    }
    if (takeFrom(Q().input)) return true;
    if ((low == 0 && high == 0) || (WM_PAINT >= low && WM_PAINT <= high)) {
        // WM_PAINT is made on demand and never stored. `needsPaint` is not cleared here, so the
        // message comes back until the window's flag is cleared elsewhere.
        if (Window* w = NeedsPaint(filter == reinterpret_cast<HWND>(-1) ? nullptr : filter)) {
            *out = MSG{w->handle, WM_PAINT, 0, 0, Now(), Q().cursor};
            return true;
        }
    }
    return false;
}

}  // namespace

void PostInternal(const MSG& msg, bool front) {
    if (front)
        Q().posted.push_front(msg);
    else
        Q().posted.push_back(msg);
}

void PumpHostEvents(bool evenWithInputWaiting) {
    FlushSurfaces();
    const auto& host = host::Current();
    host::Event e;
    // New input is taken only once the old is consumed, so that a scripted
    // user acts on what the program has already done.
    while ((Q().input.empty() || evenWithInputWaiting) && host.pollEvent(&e)) OnEvent(e);
    FlushSurfaces();
}

void ResetKeyState() {
    // Called when the application loses activation, since the releases of keys still held may then
    // go to another program.
    Q().down.fill(false);
    Q().pressedSinceAsked.fill(false);
}

void SetKeyDown(int vk, bool down) {
    // The mask keeps the index inside the arrays of 256.
    auto set = [down](int k) {
        Q().down[static_cast<size_t>(k & 0xFF)] = down;
        if (down) Q().pressedSinceAsked[static_cast<size_t>(k & 0xFF)] = true;
    };
    set(vk);
    // The general key and one side are set together: VK_RSHIFT sets VK_SHIFT and VK_RSHIFT, while
    // plain VK_SHIFT counts as the left key. Control and Alt below follow the same rule.
    if (vk == VK_SHIFT || vk == VK_LSHIFT || vk == VK_RSHIFT)
        set(VK_SHIFT), set(vk == VK_RSHIFT ? VK_RSHIFT : VK_LSHIFT);
    if (vk == VK_CONTROL || vk == VK_LCONTROL || vk == VK_RCONTROL)
        set(VK_CONTROL), set(vk == VK_RCONTROL ? VK_RCONTROL : VK_LCONTROL);
    if (vk == VK_MENU || vk == VK_LMENU || vk == VK_RMENU) set(VK_MENU), set(vk == VK_RMENU ? VK_RMENU : VK_LMENU);
}

bool KeyDown(int vk) { return vk >= 0 && vk < 256 && Q().down[static_cast<size_t>(vk)]; }

HWND ActiveWindow() { return FindWindowRecord(Q().active) ? Q().active : nullptr; }

void ActivateWindow(HWND handle) {
    Window* w = FindWindowRecord(handle);
    // Only top-level windows are activated, so a child stands for the one that holds it.
    if (w) w = TopLevelOf(w);
    if (!w || !w->visible || w->destroying) return;
    handle = w->handle;
    HWND old = ActiveWindow();
    if (old == handle && Q().appActive) return;
    if (!Q().appActive) {
        // Set before the messages go out, so that a handler which activates a window does not
        // start a second round of WM_ACTIVATEAPP.
        Q().appActive = true;
        for (Window* t : TopLevelWindows()) SendMessageA(t->handle, WM_ACTIVATEAPP, TRUE, 0);
    }
    if (old && old != handle) {
        SendMessageA(old, WM_NCACTIVATE, FALSE, 0);
        SendMessageA(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(handle));
    }
    // The old window's handlers have just run and may have destroyed the new one.
    if (!(w = FindWindowRecord(handle))) return;
    // Set before the new window hears of it, so a WM_ACTIVATE handler that calls SetFocus finds
    // its window already active and does not activate it again.
    Q().active = handle;
    Q().lastActive = handle;
    SendMessageA(handle, WM_NCACTIVATE, TRUE, 0);
    if (!(w = FindWindowRecord(handle))) return;
    SendMessageA(handle, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, w->minimized ? 1 : 0),
                 reinterpret_cast<LPARAM>(old == handle ? nullptr : old));
}

void ReturnToOwner(HWND owner) {
    Window* w = FindWindowRecord(owner);
    if (w) w = TopLevelOf(w);
    if (!w) return;
    // The surface is raised only if the host has not given it focus already; activation then
    // follows at once without waiting for the host's event.
    if (w->surface && w->visible && !host::Current().hasFocus(w->surface)) host::Current().raiseSurface(w->surface);
    ActivateWindow(w->handle);
}

void DeactivateApp() {
    HWND old = ActiveWindow();
    if (!Q().appActive && !old) return;
    ResetKeyState();
    if (Q().focus) {
        HWND focus = Q().focus;
        // Cleared before WM_KILLFOCUS is sent, so GetFocus inside the handler already returns
        // null.
        Q().focus = nullptr;
        SendMessageA(focus, WM_KILLFOCUS, 0, 0);
    }
    if (old) {
        SendMessageA(old, WM_NCACTIVATE, FALSE, 0);
        SendMessageA(old, WM_ACTIVATE, WA_INACTIVE, 0);
    }
    Q().active = nullptr;
    if (Q().appActive) {
        Q().appActive = false;
        for (Window* t : TopLevelWindows()) SendMessageA(t->handle, WM_ACTIVATEAPP, FALSE, 0);
    }
}

uint64_t DisplayChanges() { return Q().displayChanges; }

// Returned by reference, so a caller can also move the stored position.
POINT& CursorPosition() { return Q().cursor; }

}  // namespace umbra::win32

using namespace umbra::win32;
namespace host = umbra::host;

BOOL WINAPI PeekMessageA(LPMSG msg, HWND filter, UINT low, UINT high, UINT remove) {
    if (!msg) return FALSE;
    if (Take(msg, filter, low, high, (remove & PM_REMOVE) != 0)) return TRUE;
    // Runs only when nothing matched, which marks an idle pass of a polling loop.
    umbra::host::Current().idlePass();
    return FALSE;
}

BOOL WINAPI GetMessageA(LPMSG msg, HWND filter, UINT low, UINT high) {
    if (!msg) return -1;
    while (!Take(msg, filter, low, high, true)) umbra::host::Current().waitEvent(-1);
    // FALSE for WM_QUIT is what ends the usual message loop; a null `msg` gives -1 instead.
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL WINAPI WaitMessage(void) {
    // The message is only looked at, so it is still there for the next GetMessageA or
    // PeekMessageA.
    MSG m;
    while (!Take(&m, nullptr, 0, 0, false)) umbra::host::Current().waitEvent(-1);
    return TRUE;
}

DWORD WINAPI GetMessageTime(void) { return Q().lastTime; }

BOOL WINAPI TranslateMessage(const MSG* msg) {
    if (!msg) return FALSE;
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
    int vk = static_cast<int>(msg->wParam);
    bool sys = msg->message == WM_SYSKEYDOWN;
    bool shift = KeyDown(VK_SHIFT), control = KeyDown(VK_CONTROL);
    // 0 means no character. With Control held a letter gives its control code, so Ctrl+C is 3;
    // with Alt held it keeps its case, so Alt+F gives 'f'.
    int ch = 0;
    // Printable characters of a plain key press arrive as typed text from the
    // host; here only those that the host does not type.
    if (vk == VK_RETURN)
        ch = '\r';
    else if (vk == VK_ESCAPE)
        ch = 0x1B;
    else if (vk == VK_BACK)
        ch = 0x08;
    else if (vk == VK_TAB)
        ch = '\t';
    else if (vk >= 'A' && vk <= 'Z' && control && !sys)
        ch = vk - 'A' + 1;
    else if (sys && vk >= 'A' && vk <= 'Z')
        ch = shift ? vk : vk - 'A' + 'a';
    else if (sys && ((vk >= '0' && vk <= '9') || vk == VK_SPACE))
        ch = vk;
    // A key message counts as translated even when it makes no character.
    if (!ch || (sys && vk == VK_MENU)) return TRUE;
    // Put at the front, so the character is handled right after its key and before anything posted
    // earlier. It keeps the key's time and position.
    PostInternal(MSG{msg->hwnd, static_cast<UINT>(sys ? WM_SYSCHAR : WM_CHAR), static_cast<WPARAM>(ch), msg->lParam,
                     msg->time, msg->pt},
                 true);
    return TRUE;
}

LRESULT WINAPI DispatchMessageA(const MSG* msg) {
    if (!msg) return 0;
    Window* w = FindWindowRecord(msg->hwnd);
    if (!w) return 0;
    return CallWindowProcA(w->proc, msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL WINAPI PostMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    // A null handle is allowed and posts a message that belongs to no window.
    if (handle && !FindWindowRecord(handle)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // WM_QUIT becomes the flag and not a queue entry, so Take still delivers posted messages ahead
    // of it.
    if (message == WM_QUIT) {
        Q().quit = true;
        Q().quitCode = static_cast<int>(wParam);
        return TRUE;
    }
    PostInternal(MSG{handle, message, wParam, lParam, Now(), Q().cursor});
    return TRUE;
}

LRESULT WINAPI SendMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = FindWindowRecord(handle);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // Calls the window procedure directly, past the queue, so its effects are complete on return.
    // The window may be destroyed by then, so callers look it up again.
    return CallWindowProcA(w->proc, handle, message, wParam, lParam);
}

void WINAPI PostQuitMessage(int code) {
    Q().quit = true;
    Q().quitCode = code;
}

HWND WINAPI SetFocus(HWND handle) {
    HWND old = FindWindowRecord(Q().focus) ? Q().focus : nullptr;
    Window* w = FindWindowRecord(handle);
    // Null is accepted and takes the focus away from every window; a missing or disabled window is
    // refused.
    if (handle && (!w || !w->enabled)) return nullptr;
    if (old == handle) return old;
    if (w) {
        Window* top = TopLevelOf(w);
        if (top->handle != ActiveWindow()) ActivateWindow(top->handle);
        // Activation sends messages whose handlers may destroy the window or set the focus
        // themselves, so both are checked again and `old` is read afresh.
        if (!FindWindowRecord(handle)) return nullptr;
        if (Q().focus == handle) return old;
        old = FindWindowRecord(Q().focus) ? Q().focus : nullptr;
    }
    Q().focus = handle;
    if (old) SendMessageA(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(handle), 0);
    // If the WM_KILLFOCUS handler moved the focus elsewhere, this window did not keep it and gets
    // no WM_SETFOCUS.
    if (handle && Q().focus == handle) SendMessageA(handle, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND WINAPI GetFocus(void) { return FindWindowRecord(Q().focus) ? Q().focus : nullptr; }

HWND WINAPI GetActiveWindow(void) { return ActiveWindow(); }

HWND WINAPI SetActiveWindow(HWND handle) {
    HWND old = ActiveWindow();
    ActivateWindow(handle);
    return old;
}

HWND WINAPI GetForegroundWindow(void) { return ActiveWindow(); }

BOOL WINAPI SetForegroundWindow(HWND handle) {
    if (!FindWindowRecord(handle)) return FALSE;
    ActivateWindow(handle);
    return TRUE;
}

HWND WINAPI SetCapture(HWND handle) {
    HWND old = GetCapture();
    // An invalid handle leaves the present capture as it is.
    if (FindWindowRecord(handle)) Q().capture = handle;
    return old;
}

BOOL WINAPI ReleaseCapture(void) {
    HWND old = GetCapture();
    // Cleared before WM_CAPTURECHANGED is sent, so a handler that calls ReleaseCapture again finds
    // no capture and sends nothing more.
    Q().capture = nullptr;
    if (old) SendMessageA(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND WINAPI GetCapture(void) { return FindWindowRecord(Q().capture) ? Q().capture : nullptr; }

SHORT WINAPI GetAsyncKeyState(int vk) {
    if (vk < 0 || vk > 255) return 0;
    auto i = static_cast<size_t>(vk);
    // The high bit says the key is down now, the low bit that it was pressed since the last call.
    // A key pressed and released in between gives 1, and the next call gives 0.
    SHORT state = static_cast<SHORT>((Q().down[i] ? 0x8000 : 0) | (Q().pressedSinceAsked[i] ? 1 : 0));
    Q().pressedSinceAsked[i] = false;
    return state;
}

SHORT WINAPI GetKeyState(int vk) {
    if (vk < 0 || vk > 255) return 0;
    // Leaves `pressedSinceAsked` alone, so calls here do not use up what GetAsyncKeyState reports.
    return static_cast<SHORT>(Q().down[static_cast<size_t>(vk)] ? 0x8000 : 0);
}

uint64_t umbra::win32::DisplayChangeCount() { return DisplayChanges(); }
