// Host events turned into the messages Windows sends: keys and characters,
// the mouse with hit-testing and WM_SETCURSOR first, sizes and sizing loops,
// moves, activation on focus, the close button, exposure and display changes.
#include "unicode.h"
#include "user.h"

#include "umbra/win32_bridge.h"

#include <algorithm>

namespace umbra::win32 {
namespace {

uint64_t displayChanges = 0;

LPARAM KeyParam(int vk, bool up, bool wasDown, bool alternate) {
    DWORD lp = 1 | static_cast<DWORD>(ScanCodeParam(vk, alternate));  // repeat count, scan code
    if (KeyDown(VK_MENU) && vk != VK_F10) lp |= 1u << 29;
    if (wasDown || up) lp |= 1u << 30;
    if (up) lp |= 1u << 31;
    return static_cast<LPARAM>(lp);
}

// A left- or right-hand key as a host may name it: the key messages carry the
// shared key, its side in the scan code.
int SharedKey(int vk, bool* right) {
    switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT: *right = vk == VK_RSHIFT; return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL: *right = vk == VK_RCONTROL; return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU: *right = vk == VK_RMENU; return VK_MENU;
    default: return vk;
    }
}

// The side key whose state a key press sets (GetKeyState(VK_RSHIFT) and the like).
int SideKey(int vk, bool right) {
    switch (vk) {
    case VK_SHIFT: return right ? VK_RSHIFT : VK_LSHIFT;
    case VK_CONTROL: return right ? VK_RCONTROL : VK_LCONTROL;
    case VK_MENU: return right ? VK_RMENU : VK_LMENU;
    default: return vk;
    }
}

void OnKey(const host::Event& e, bool down) {
    bool alternate = e.alternate;
    int vk = SharedKey(e.key & 0xFF, &alternate);
    bool wasDown = KeyDown(vk);
    SetKeyDown(SideKey(vk, alternate), down);
    if (down && (vk == VK_MENU || vk == VK_F10)) {
        if (!wasDown && !e.repeat) ArmMenuKey(vk);
    } else if (down) {
        DisarmMenuKey();
    }
    HWND target = KeyboardTarget();
    if (!target) return;
    // With Alt held, or for Alt and F10 themselves, keys are system keys; a
    // key without a focus window goes to the active window as a system key.
    bool sys = KeyDown(VK_MENU) || vk == VK_MENU || vk == VK_F10 || !GetFocus();
    UINT message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    PostInput(target, message, static_cast<WPARAM>(vk), KeyParam(vk, !down, wasDown || e.repeat, alternate));
}

void OnText(const host::Event& e) {
    HWND target = KeyboardTarget();
    if (!target || KeyDown(VK_MENU) || KeyDown(VK_CONTROL)) return;
    // Characters wait in the queue as UTF-16 units; an A message loop takes
    // them in Windows-1252.
    for (char16_t unit : WideFromUtf8(e.text)) PostInput(target, WM_CHAR, unit, 1);
}

Window* WindowOfSurface(host::SurfaceId surface) {
    for (Window* w : TopLevelWindows())
        if (w->surface == surface) return w;
    return nullptr;
}

// The deepest visible child under a point given in the top-level surface.
Window* ChildAt(Window* top, POINT p) {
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

WPARAM MouseKeys() {
    WPARAM k = 0;
    if (KeyDown(VK_LBUTTON)) k |= MK_LBUTTON;
    if (KeyDown(VK_RBUTTON)) k |= MK_RBUTTON;
    if (KeyDown(VK_MBUTTON)) k |= MK_MBUTTON;
    if (KeyDown(VK_XBUTTON1)) k |= MK_XBUTTON1;
    if (KeyDown(VK_XBUTTON2)) k |= MK_XBUTTON2;
    if (KeyDown(VK_SHIFT)) k |= MK_SHIFT;
    if (KeyDown(VK_CONTROL)) k |= MK_CONTROL;
    return k;
}

void OnMouse(const host::Event& e) {
    Window* top = WindowOfSurface(e.surface);
    if (!top) return;
    // A pointer never leaves the screen: a position past its edge (a script's,
    // however large) stops there, summed wide so that nothing wraps.
    const int64_t menuBar = e.clientRelative ? ClientRectInSurface(top).top : 0;
    const LONG left = GetSystemMetrics(SM_XVIRTUALSCREEN), upper = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const POINT screen{
        static_cast<LONG>(std::clamp<int64_t>(int64_t(top->rect.left) + e.x, left,
                                              left + std::max(1, GetSystemMetrics(SM_CXVIRTUALSCREEN)) - 1)),
        static_cast<LONG>(std::clamp<int64_t>(int64_t(top->rect.top) + menuBar + e.y, upper,
                                              upper + std::max(1, GetSystemMetrics(SM_CYVIRTUALSCREEN)) - 1))};
    const POINT inSurface{screen.x - top->rect.left, screen.y - top->rect.top};
    CursorPosition() = screen;
    if (e.clientRelative) host::Current().setPointer(screen.x, screen.y);
    // Left, right, middle, and the two side buttons (which share their messages).
    static constexpr int kButtons[5] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_XBUTTON1, VK_XBUTTON2};
    static constexpr UINT kDown[5] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN, WM_XBUTTONDOWN, WM_XBUTTONDOWN};
    static constexpr UINT kUp[5] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP, WM_XBUTTONUP, WM_XBUTTONUP};
    static constexpr UINT kNcDown[5] = {WM_NCLBUTTONDOWN, WM_NCRBUTTONDOWN, WM_NCMBUTTONDOWN, WM_NCXBUTTONDOWN,
                                        WM_NCXBUTTONDOWN};
    static constexpr UINT kNcUp[5] = {WM_NCLBUTTONUP, WM_NCRBUTTONUP, WM_NCMBUTTONUP, WM_NCXBUTTONUP, WM_NCXBUTTONUP};
    int button = std::clamp(e.button, 0, 4);
    // The side buttons say which one they are in the high word of wParam.
    const WPARAM xButton = button == 3 ? XBUTTON1 : button == 4 ? XBUTTON2 : 0;
    const bool buttonEvent = e.type == host::EventType::MouseDown || e.type == host::EventType::MouseUp;
    UINT client = WM_MOUSEMOVE, nonClient = WM_NCMOUSEMOVE;
    if (e.type == host::EventType::MouseDown) {
        DisarmMenuKey();
        SetKeyDown(kButtons[button], true);
        client = kDown[button], nonClient = kNcDown[button];
    } else if (e.type == host::EventType::MouseUp) {
        SetKeyDown(kButtons[button], false);
        client = kUp[button], nonClient = kNcUp[button];
    } else if (e.type == host::EventType::MouseWheel) {
        client = WM_MOUSEWHEEL, nonClient = 0;
    }

    Window* target = FindWindowRecord(GetCapture());
    if (!target) target = ChildAt(top, inSurface);
    HWND handle = target->handle;
    // A disabled window (say, the owner of a modal box) gets no mouse input.
    for (Window* w = target; w; w = w->IsChild() ? FindWindowRecord(w->parent) : nullptr)
        if (!w->enabled) return;
    // A click activates the window it lands in.
    if (e.type == host::EventType::MouseDown && TopLevelOf(target)->handle != ActiveWindow())
        ActivateWindow(TopLevelOf(target)->handle);
    if (!FindWindowRecord(handle)) return;
    LPARAM screenParam = MAKELPARAM(screen.x, screen.y);
    LRESULT hit = GetCapture() ? HTCLIENT : SendMessageA(handle, WM_NCHITTEST, 0, screenParam);
    if (!FindWindowRecord(handle)) return;
    if (client != WM_MOUSEWHEEL)
        SendMessageA(handle, WM_SETCURSOR, reinterpret_cast<WPARAM>(handle),
                     MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(client)));
    if (!FindWindowRecord(handle)) return;
    if (client == WM_MOUSEWHEEL) {
        HWND focus = KeyboardTarget();
        if (focus) PostInput(focus, WM_MOUSEWHEEL, MAKEWPARAM(MouseKeys(), e.wheel * WHEEL_DELTA), screenParam);
        return;
    }
    const bool inWindow = hit != HTNOWHERE && hit != HTERROR && hit != HTTRANSPARENT;
    TrackPointer(inWindow ? handle : nullptr, hit == HTCLIENT);
    if (!FindWindowRecord(handle)) return;
    if (hit == HTCLIENT) {
        POINT c = screen;
        ScreenToClient(handle, &c);
        WPARAM keys = MouseKeys() | (buttonEvent ? MAKEWPARAM(0, xButton) : 0);
        PostInput(handle, client, keys, MAKELPARAM(c.x, c.y));
    } else if (inWindow) {
        WPARAM where = static_cast<WPARAM>(hit) | (buttonEvent ? MAKEWPARAM(0, xButton) : 0);
        PostInput(handle, nonClient, where, screenParam);
    }
}

// Where the host shows the window's surface, at the event's size.
RECT SurfaceRect(const Window* w, const host::Event& e) {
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
        if (w->inSizeMove) {
            w->inSizeMove = false;
            SendMessageA(handle, WM_EXITSIZEMOVE, 0, 0);
        }
        break;
    case host::EventType::Minimized:
        if (!w->minimized) {
            w->minimized = true;
            ++w->minimizeCount;
            SendMessageA(handle, WM_SIZE, SIZE_MINIMIZED, 0);
        }
        break;
    case host::EventType::Maximized: {
        bool was = w->maximized && !w->minimized;
        if (!w->maximized && !w->minimized) w->normalRect = w->rect;
        w->minimized = false;
        w->maximized = true;
        if (was && e.width == w->rect.right - w->rect.left && e.height == w->rect.bottom - w->rect.top) break;
        const RECT r = SurfaceRect(w, e);
        // Back from the task bar at the same size: no move, but WM_SIZE still says so.
        PlaceOrTellSize(w, r, EqualRect(&r, &w->rect), SIZE_MAXIMIZED);
        break;
    }
    case host::EventType::Restored: {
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
    Window* top = WindowOfSurface(e.surface);
    switch (e.type) {
    case T::KeyDown: OnKey(e, true); break;
    case T::KeyUp: OnKey(e, false); break;
    case T::Text: OnText(e); break;
    case T::MouseMove:
    case T::MouseDown:
    case T::MouseUp:
    case T::MouseWheel: OnMouse(e); break;
    case T::MouseLeft:
        if (top) TrackPointer(nullptr, false);
        break;
    case T::Resized:
    case T::ResizeEnded:
    case T::Minimized:
    case T::Maximized:
    case T::Restored:
        if (top) OnSize(top, e);
        break;
    case T::Moved:
        if (top && !top->fullscreen) {
            RECT r = top->rect;
            OffsetRect(&r, e.x - r.left, e.y - r.top);
            PlaceWindow(top, r, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
        }
        break;
    case T::FocusGained:
        // The desktop gave the keyboard to a window that is minimised (the
        // user switched back to it): it is restored, as an activated minimised
        // window is on Windows.
        if (top && top->enabled && top->minimized)
            ShowWindow(top->handle, SW_RESTORE);
        else if (top && top->enabled)
            ActivateWindow(top->handle);
        else if (top) {
            // Focus on a disabled owner goes to the window it waits for.
            for (Window* w : TopLevelWindows())
                if (w->owner == top->handle && w->visible && w->enabled) ActivateWindow(w->handle);
        }
        break;
    case T::FocusLost:
        if (top && top->handle == ActiveWindow()) DeactivateApp();
        break;
    case T::CloseRequested:
        if (top && top->enabled) PostInput(top->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    case T::Exposed:
        if (top) InvalidateAll(top);
        break;
    case T::DisplayChanged: {
        ++displayChanges;
        std::vector<host::Display> d = host::Current().displays();
        LPARAM size = d.empty() ? 0 : MAKELPARAM(d[0].desktop.width, d[0].desktop.height);
        for (Window* w : TopLevelWindows()) PostInput(w->handle, WM_DISPLAYCHANGE, 32, size);
        break;
    }
    case T::Quit: PostQuitMessage(0); break;
    case T::None: break;
    }
}

}  // namespace

void PumpHostEvents(bool evenWithInputWaiting) {
    FlushSurfaces();
    const auto& host = host::Current();
    host::Event e;
    // New input is taken only once the old is consumed, so that a scripted
    // user acts on what the program has already done.
    while ((!InputWaiting() || evenWithInputWaiting) && host.pollEvent(&e)) OnEvent(e);
    FlushSurfaces();
}

}  // namespace umbra::win32

uint64_t umbra::win32::DisplayChangeCount() { return displayChanges; }
