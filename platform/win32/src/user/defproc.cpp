// DefWindowProcA: what Windows does with a message the window procedure
// passes on. Keyboard menu access starts here (Alt or F10 alone, Alt plus a
// mnemonic), as does mouse menu use on the menu bar, so that an application
// that handles WM_SYSCOMMAND itself can stop either.
#include "user.h"

#include <algorithm>
#include <cstring>

namespace umbra::win32 {
namespace {

// Alt or F10 pressed with no other key in between opens the menu bar on release.
int armedMenuKey = 0;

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
        w->text = text ? text : "";
        if (w->surface) umbra::host::Current().setSurfaceTitle(w->surface, w->text.c_str());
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
        armedMenuKey = (wParam == VK_MENU || wParam == VK_F10) && !(lParam & (1 << 30)) ? static_cast<int>(wParam)
                       : (wParam == VK_MENU || wParam == VK_F10)                        ? armedMenuKey
                                                                                        : 0;
        return 0;
    case WM_KEYDOWN: armedMenuKey = 0; return 0;
    case WM_SYSKEYUP:
        if (static_cast<int>(wParam) == armedMenuKey) {
            armedMenuKey = 0;
            SendMessageA(TopLevelOf(w)->handle, WM_SYSCOMMAND, SC_KEYMENU, 0);
        }
        armedMenuKey = 0;
        return 0;
    case WM_SYSCHAR:
        armedMenuKey = 0;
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
        default: return 0;
        }
    default: return 0;
    }
}
