// The BUTTON class: push and default push buttons, automatic radio buttons
// (checking one unchecks the others of its group) and group boxes.
#include "controls.h"
#include "window_state.h"

namespace umbra::win32 {
namespace {

// One per window: attached on WM_NCCREATE and freed on WM_NCDESTROY, both in ButtonProc. A pointer
// to it must be fetched again after any call that can run other window procedures.
struct ButtonState {
    bool checked = false;
    bool pressed = false;  // held down by the mouse or the space bar
    bool focused = false;
};

ButtonState* StateOf(HWND window) { return WindowState<ButtonState>(window, kControlStateSlot); }

// The type is a number within the mask, not a set of flags, so compare it with ==.
// BS_AUTORADIOBUTTON (9) shares a bit with BS_DEFPUSHBUTTON (1), and a test with & would confuse
// them.
DWORD TypeOf(HWND window) { return static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)) & BS_TYPEMASK; }

// Asked as a dialog asks, since a sibling of any class may have the same style bits.
bool IsRadio(HWND window) { return (SendMessageA(window, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) != 0; }

// The other automatic radio buttons of the group: the siblings from the last
// WS_GROUP at or before this one up to the next WS_GROUP.
void UncheckGroupSiblings(HWND window) {
    HWND parent = GetParent(window);
    if (!parent) return;
    HWND start = window;
    // Walks back to the sibling that opens the group, or to the first sibling if none has
    // WS_GROUP. A button that has the style itself is its own start.
    while (!(GetWindowLongA(start, GWL_STYLE) & WS_GROUP)) {
        HWND prev = GetWindow(start, GW_HWNDPREV);
        if (!prev) break;
        start = prev;
    }
    for (HWND w = start; w; w = GetWindow(w, GW_HWNDNEXT)) {
        // The start's own WS_GROUP must not end the walk. With A (WS_GROUP), B, C and D
        // (WS_GROUP), a click on C starts at A, unchecks A and B, and stops at D.
        if (w != start && (GetWindowLongA(w, GWL_STYLE) & WS_GROUP)) break;
        if (w != window && IsRadio(w) && TypeOf(w) == BS_AUTORADIOBUTTON)
            SendMessageA(w, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

// The group is settled before the parent is notified, so its handler reads the new checks. The
// handler may also destroy the window, so nothing here uses it after the notification. A plain
// BS_RADIOBUTTON only notifies, leaving its check to the parent.
void Click(HWND window) {
    if (TypeOf(window) == BS_AUTORADIOBUTTON) {
        SendMessageA(window, BM_SETCHECK, BST_CHECKED, 0);
        UncheckGroupSiblings(window);
    }
    NotifyParent(window, BN_CLICKED);
}

void PaintPush(HWND window, HDC dc, const RECT& client, const ButtonState& s, bool isDefault) {
    RECT r = client;
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    // The extra dark frame takes the outermost pixel, so the edge drawn next moves in by one to
    // stay visible.
    if (isDefault || s.focused) {
        FrameRect(dc, &r, GetSysColorBrush(COLOR_3DDKSHADOW));
        InflateRect(&r, -1, -1);
    }
    if (s.pressed) {
        FrameRect(dc, &r, GetSysColorBrush(COLOR_3DSHADOW));
    } else {
        DrawEdge3D(dc, r, true);
    }
    RECT text = client;
    // The label shifts one pixel right and down with the press.
    if (s.pressed) OffsetRect(&text, 1, 1);
    SetTextColor(dc, GetSysColor(IsWindowEnabled(window) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    char label[256];
    int n = GetWindowTextA(window, label, sizeof label);
    DrawTextA(dc, label, n, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (s.focused) {
        RECT focus = client;
        InflateRect(&focus, -4, -4);
        DrawFocusRect(dc, &focus);
    }
}

void PaintRadio(HWND window, HDC dc, const RECT& client, const ButtonState& s) {
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    const int size = 12;
    int top = (client.bottom - size) / 2;
    RECT box{0, top, size, top + size};
    // A round mark drawn as an octagon of filled rows: white inside, dark rim.
    static const int inset[size] = {4, 2, 1, 1, 0, 0, 0, 0, 1, 1, 2, 4};
    HBRUSH rim = GetSysColorBrush(COLOR_3DSHADOW);
    HBRUSH field = GetSysColorBrush(IsWindowEnabled(window) ? COLOR_WINDOW : COLOR_BTNFACE);
    for (int y = 0; y < size; ++y) {
        // Row 0 has inset 4 and covers x 4 to 8, while row 4 has inset 0 and covers the full 0 to
        // 12.
        RECT row{box.left + inset[y], box.top + y, box.right - inset[y], box.top + y + 1};
        FillRect(dc, &row, rim);
        // The first and last rows stay all rim to close the outline. The others keep one rim pixel
        // at each end: row 1 spans 2 to 10, with the field from 3 to 9.
        if (y > 0 && y < size - 1) {
            RECT inner{row.left + 1, row.top, row.right - 1, row.bottom};
            FillRect(dc, &inner, field);
        }
    }
    if (s.checked) {
        RECT dot{box.left + 4, box.top + 4, box.right - 4, box.bottom - 4};
        FillRect(dc, &dot, GetSysColorBrush(IsWindowEnabled(window) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    }
    RECT text{size + 5, client.top, client.right, client.bottom};
    SetTextColor(dc, GetSysColor(IsWindowEnabled(window) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    char label[256];
    int n = GetWindowTextA(window, label, sizeof label);
    RECT measured = text;
    // DT_CALCRECT only measures and draws nothing. The size it gives lets the focus rectangle hug
    // the label instead of filling the client area.
    DrawTextA(dc, label, n, &measured, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_CALCRECT);
    DrawTextA(dc, label, n, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (s.focused) {
        int h = measured.bottom - measured.top;
        // Centred by hand from the measured height: a client 20 high and a label 13 high give a
        // rectangle from 2 to 17.
        RECT focus{text.left - 1, (client.bottom - h) / 2 - 1, text.left + (measured.right - measured.left) + 1,
                   (client.bottom + h) / 2 + 1};
        DrawFocusRect(dc, &focus);
    }
}

void PaintGroupBox(HWND window, HDC dc, const RECT& client) {
    char label[256];
    int n = GetWindowTextA(window, label, sizeof label);
    // The height of 12 stands in when there is no caption, so the frame's top line still sits 6
    // pixels down.
    SIZE extent{0, 12};
    if (n > 0) GetTextExtentPoint32A(dc, label, n, &extent);
    // The top line runs through the middle of the caption: a caption 16 high puts it at 8.
    RECT frame{client.left, client.top + extent.cy / 2, client.right, client.bottom};
    // An etched frame: a shadow line with a highlight line inside it.
    RECT outer{frame.left, frame.top, frame.right - 1, frame.bottom - 1};
    RECT inner{frame.left + 1, frame.top + 1, frame.right, frame.bottom};
    // The highlight goes first, because the two outlines cross and the shadow has to win at those
    // pixels.
    FrameRect(dc, &inner, GetSysColorBrush(COLOR_3DHILIGHT));
    FrameRect(dc, &outer, GetSysColorBrush(COLOR_3DSHADOW));
    if (n > 0) {
        RECT text{client.left + 8, client.top, client.left + 8 + extent.cx + 4, client.top + extent.cy};
        // Blanks the frame line behind the caption, with 2 pixels to spare on each side. Text is
        // drawn with a transparent background, so the line would otherwise show through it.
        FillRect(dc, &text, GetSysColorBrush(COLOR_BTNFACE));
        text.left += 2;
        SetTextColor(dc, GetSysColor(IsWindowEnabled(window) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        DrawTextA(dc, label, n, &text, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    }
}

void Paint(HWND window, const ButtonState& s) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (!dc) return;
    RECT client;
    GetClientRect(window, &client);
    // The old font goes back into the DC before EndPaint, so the control's font does not stay
    // selected there.
    HGDIOBJ oldFont = SelectObject(dc, ControlFont(window));
    SetBkMode(dc, TRANSPARENT);
    switch (TypeOf(window)) {
    case BS_GROUPBOX: PaintGroupBox(window, dc, client); break;
    case BS_AUTORADIOBUTTON:
    case BS_RADIOBUTTON: PaintRadio(window, dc, client, s); break;
    default: PaintPush(window, dc, client, s, TypeOf(window) == BS_DEFPUSHBUTTON); break;
    }
    SelectObject(dc, oldFont);
    EndPaint(window, &ps);
}

}  // namespace

LRESULT CALLBACK ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const DWORD type = TypeOf(window);
    const bool groupBox = type == BS_GROUPBOX;
    // Attached before the lookup below, so the state already exists for this message, which then
    // falls through to DefWindowProcA.
    if (message == WM_NCCREATE) AttachWindowState(window, kControlStateSlot, std::make_unique<ButtonState>());
    ButtonState* s = StateOf(window);
    if (!s) return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
    case WM_CREATE: return 0;
    // The state is gone after this, so return without touching `s`.
    case WM_NCDESTROY: FreeWindowState<ButtonState>(window, kControlStateSlot); return 0;
    case WM_SETFONT:
    case WM_GETFONT: return ControlFontMessage(window, message, wParam);
    case WM_PAINT: Paint(window, *s); return 0;
    // Reports the background as erased. The push and radio painters fill their whole client area
    // themselves, which avoids a flash between erasing and painting.
    case WM_ERASEBKGND: return 1;
    case WM_GETDLGCODE:
        if (groupBox) return DLGC_STATIC;
        if (type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON) return DLGC_BUTTON | DLGC_RADIOBUTTON;
        return DLGC_BUTTON | (type == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    // A group box lets the mouse through to the controls it surrounds.
    case WM_NCHITTEST: return groupBox ? HTTRANSPARENT : HTCLIENT;
    case BM_GETCHECK: return s->checked ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK: {
        // Any value other than BST_CHECKED unchecks the button.
        bool checked = wParam == BST_CHECKED;
        if (s->checked != checked) {
            s->checked = checked;
            InvalidateRect(window, nullptr, TRUE);
        }
        // A checked radio button is the one Tab stops at in its group.
        if (type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON) {
            LONG style = GetWindowLongA(window, GWL_STYLE);
            SetWindowLongA(window, GWL_STYLE, checked ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP));
        }
        return 0;
    }
    case BM_GETSTATE:
        return (s->checked ? BST_CHECKED : 0) | (s->pressed ? BST_PUSHED : 0) | (s->focused ? BST_FOCUS : 0);
    case BM_SETSTYLE: {
        LONG style = GetWindowLongA(window, GWL_STYLE);
        // Only the type bits change, so WS_GROUP, WS_TABSTOP and the other styles survive.
        SetWindowLongA(window, GWL_STYLE, (style & ~BS_TYPEMASK) | (static_cast<LONG>(wParam) & BS_TYPEMASK));
        if (lParam) InvalidateRect(window, nullptr, TRUE);
        return 0;
    }
    case BM_CLICK:
        if (!groupBox && IsWindowEnabled(window)) Click(window);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        s->focused = message == WM_SETFOCUS;
        // Losing the focus cancels a press begun with the space bar: the later WM_KEYUP finds
        // `pressed` false and does not click.
        if (message == WM_KILLFOCUS) s->pressed = false;
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (groupBox) return 0;
        SetFocus(window);
        // SetFocus sends messages whose handlers may destroy this window, so the state is looked
        // up again before it is written.
        if (!(s = StateOf(window))) return 0;
        // Capture keeps the moves and the release coming here when the pointer leaves the button.
        SetCapture(window);
        s->pressed = true;
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_MOUSEMOVE:
        // Holding the capture means a press began here. The button then looks pressed only while
        // the pointer is inside, so dragging out and releasing cancels the click.
        if (GetCapture() == window) {
            RECT client;
            GetClientRect(window, &client);
            POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            bool inside = PtInRect(&client, p) != FALSE;
            if (s->pressed != inside) {
                s->pressed = inside;
                InvalidateRect(window, nullptr, TRUE);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == window) {
            // Released before Click, so the parent's handler starts with the mouse free. The
            // release sends a message too, hence the fresh lookup.
            ReleaseCapture();
            if (!(s = StateOf(window))) return 0;
            // Saved and cleared first, because Click may end with the window and its state
            // destroyed.
            bool wasPressed = s->pressed;
            s->pressed = false;
            InvalidateRect(window, nullptr, TRUE);
            if (wasPressed) Click(window);
        }
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_SPACE && !groupBox) {
            s->pressed = true;
            InvalidateRect(window, nullptr, TRUE);
            return 0;
        }
        break;
    case WM_KEYUP:
        // The press must have been seen here as well: a space bar pressed in another window and
        // released in this one does not click.
        if (wParam == VK_SPACE && s->pressed) {
            s->pressed = false;
            InvalidateRect(window, nullptr, TRUE);
            Click(window);
            return 0;
        }
        break;
    case WM_ENABLE: InvalidateRect(window, nullptr, TRUE); return 0;
    case WM_SETTEXT: {
        // The default procedure stores the text first; the repaint then reads it back through
        // GetWindowTextA.
        LRESULT r = DefWindowProcA(window, message, wParam, lParam);
        InvalidateRect(window, nullptr, TRUE);
        return r;
    }
    default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace umbra::win32
