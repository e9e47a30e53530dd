// DefWindowProcA: what Windows does with a message the window procedure
// passes on. Keyboard menu access starts here (Alt or F10 released alone, Alt
// plus a mnemonic), as does mouse menu use on the menu bar, so that an application
// that handles WM_SYSCOMMAND itself can stop either.
#include "unicode.h"
#include "user.h"

#include "umbra/trace.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <utility>

namespace umbra::win32 {
namespace {

LRESULT HitTest(Window* w, LPARAM lParam) {
    POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    RECT window;
    GetWindowRect(w->handle, &window);
    if (!PtInRect(&window, p)) return HTNOWHERE;
    if (w->IsChild()) return HTCLIENT;
    POINT origin = ClientOriginOnScreen(w);
    if (p.y < origin.y) return HTMENU;
    return HTCLIENT;
}

LRESULT SetCursorDefault(Window* w, WPARAM wParam, LPARAM lParam) {
    // A parent may decide first, as on Windows.
    if (w->IsChild() && w->parent && SendMessageA(w->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
    if (LOWORD(lParam) == HTCLIENT) {
        if (HCURSOR c = w->cls->info.hCursor) SetCursor(c);
        return TRUE;
    }
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    return FALSE;
}

// Whether this message reaches the default procedure of this class unhandled
// for the first time: a trace names each pair once, so that it stays readable.
bool FirstUnhandled(const Window* w, UINT message) {
    static std::set<std::pair<std::string, UINT>> seen;
    return seen.emplace(w->cls->name, message).second;
}

// Messages that the default procedure on Windows leaves alone as well, so
// that passing them on loses nothing: the trace does not name them.
bool NothingToDo(UINT message) {
    switch (message) {
    case WM_NULL:
    case WM_CREATE:
    case WM_DESTROY:
    case WM_NCDESTROY:
    case WM_MOVE:
    case WM_SIZE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
    case WM_SHOWWINDOW:
    case WM_ACTIVATEAPP:
    case WM_GETMINMAXINFO:
    case WM_STYLECHANGING:
    case WM_STYLECHANGED:
    case WM_PARENTNOTIFY:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_COMMAND:
    case WM_TIMER:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_CAPTURECHANGED:
    case WM_ENTERSIZEMOVE:
    case WM_EXITSIZEMOVE:
    case WM_ENTERMENULOOP:
    case WM_EXITMENULOOP:
    case WM_INITMENU:
    case WM_INITMENUPOPUP:
    case WM_MENUSELECT:
    case WM_MOUSELEAVE:
    case WM_NCMOUSELEAVE:
    case WM_MOUSEHOVER:
    case WM_XBUTTONDOWN:
    case WM_XBUTTONUP:
    case WM_XBUTTONDBLCLK:
    // No input methods here: the IME messages have nothing to go to.
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_ENDCOMPOSITION:
    case WM_IME_COMPOSITION:
    case WM_IME_SETCONTEXT:
    case WM_IME_NOTIFY:
    case WM_IME_CONTROL:
    case WM_IME_COMPOSITIONFULL:
    case WM_IME_SELECT:
    case WM_IME_CHAR:
    case WM_IME_REQUEST:
    case WM_IME_KEYDOWN:
    case WM_IME_KEYUP: return true;
    default: return message >= WM_USER;  // the application's own
    }
}

// Nobody handled the message: neither the window procedure nor this one.
LRESULT Unhandled(const Window* w, UINT message) {
    if (umbra::trace::Enabled() && !NothingToDo(message) && FirstUnhandled(w, message))
        umbra::trace::Line(UMBRA_TRACE_LAYER, "trace", "DefWindowProcA", "%s to a \"%s\" window is not handled",
                           MessageName(message).c_str(), w->cls->name.c_str());
    return 0;
}

}  // namespace
}  // namespace umbra::win32

using namespace umbra::win32;
namespace host = umbra::host;

LRESULT WINAPI DefWindowProcA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = FindWindowRecord(handle);
    if (!w) return 0;
    switch (message) {
    case WM_NCCREATE: return TRUE;
    case WM_CLOSE: DestroyWindow(handle); return 0;
    case WM_NCHITTEST: return HitTest(w, lParam);
    case WM_SETCURSOR: return SetCursorDefault(w, wParam, lParam);
    case WM_MOUSEACTIVATE: return 1;  // MA_ACTIVATE
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) {
            HWND focus = GetFocus();
            if (focus != handle && !IsChild(handle, focus)) SetFocus(handle);
        }
        return 0;
    case WM_WINDOWPOSCHANGED: {
        const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (pos && !(pos->flags & SWP_NOSIZE)) {
            RECT client;
            GetClientRect(handle, &client);
            WPARAM kind = w->minimized ? SIZE_MINIMIZED : w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
            SendMessageA(handle, WM_SIZE, kind, MAKELPARAM(client.right, client.bottom));
        }
        if (pos && !(pos->flags & SWP_NOMOVE) && (w = FindWindowRecord(handle))) {
            POINT origin = w->IsChild() ? POINT{w->rect.left, w->rect.top} : ClientOriginOnScreen(w);
            SendMessageA(handle, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
        }
        return 0;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(handle, &ps);
        EndPaint(handle, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        RECT client;
        GetClientRect(handle, &client);
        HBRUSH brush = w->cls->info.hbrBackground;
        if (!brush || !wParam) return 0;
        FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
        return 1;
    }
    case WM_NCPAINT: DrawNonClient(w); return 0;
    case WM_NCACTIVATE: return TRUE;
    case WM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(lParam);
        SetWindowTextRecord(w, WideFromAnsi(text ? text : ""));
        return TRUE;
    }
    case WM_GETTEXT: {
        auto* out = reinterpret_cast<char*>(lParam);
        if (!out || wParam == 0) return 0;
        size_t n = std::min(w->text.size(), static_cast<size_t>(wParam) - 1);
        std::memcpy(out, w->text.data(), n);
        out[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4 && (lParam & (1 << 29))) {
            PostMessageA(TopLevelOf(w)->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
        }
        return 0;
    case WM_SYSKEYUP:
        // Only when Alt or F10 went down and up with no other key or button
        // pressed in between (the keyboard input keeps that, see ArmMenuKey).
        if (TakeArmedMenuKey(static_cast<int>(wParam)))
            SendMessageA(TopLevelOf(w)->handle, WM_SYSCOMMAND, SC_KEYMENU, 0);
        return 0;
    case WM_SYSCHAR:
        if (wParam == '\r' || wParam == 0x1B) return 0;  // Alt+Enter, Alt+Esc: nothing by default
        SendMessageA(TopLevelOf(w)->handle, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wParam));
        return 0;
    case WM_NCLBUTTONDOWN:
        if (wParam == HTMENU) SendMessageA(handle, WM_SYSCOMMAND, SC_MOUSEMENU + HTMENU, lParam);
        return 0;
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_CLOSE: SendMessageA(handle, WM_CLOSE, 0, 0); return 0;
        case SC_KEYMENU:
        case SC_MOUSEMENU: TrackMenuBar(handle, wParam & 0xFFF0, lParam); return 0;
        case SC_MINIMIZE: ShowWindow(handle, SW_MINIMIZE); return 0;
        case SC_MAXIMIZE: ShowWindow(handle, SW_MAXIMIZE); return 0;
        case SC_RESTORE: ShowWindow(handle, SW_RESTORE); return 0;
        default: return Unhandled(w, message);
        }
    default: return Unhandled(w, message);
    }
}
