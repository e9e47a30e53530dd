// The STATIC class: a text label, its '&' mnemonic underlined; SS_CENTERIMAGE
// centres one line vertically.
#include "controls.h"

namespace umbra::win32 {

// Paints a label from the window's current text, font, style and enabled state, keeping no state
// of its own. Messages that change one of these either store it and invalidate, or just
// invalidate, and WM_PAINT then translates the style bits into DrawTextA flags.
LRESULT CALLBACK StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SETFONT:
    case WM_GETFONT: return ControlFontMessage(window, message, wParam);
    case WM_GETDLGCODE: return DLGC_STATIC;
    // Lets the mouse through to the window underneath, so a label takes no clicks.
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_ERASEBKGND: return 1;
    // The text colour depends on the enabled state, so a change needs a repaint.
    case WM_ENABLE: InvalidateRect(window, nullptr, TRUE); return 0;
    case WM_SETTEXT: {
        LRESULT r = DefWindowProcA(window, message, wParam, lParam);
        InvalidateRect(window, nullptr, TRUE);
        return r;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        if (!dc) return 0;
        RECT client;
        GetClientRect(window, &client);
        FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
        HGDIOBJ oldFont = SelectObject(dc, ControlFont(window));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(IsWindowEnabled(window) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
        DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
        UINT format = DT_WORDBREAK;
        // The type is a number in the low style bits, not a set of flags, hence mask and compare;
        // types without a case are drawn as left-aligned, wrapped text.
        switch (style & SS_TYPEMASK) {
        case SS_CENTER: format = DT_CENTER | DT_WORDBREAK; break;
        case SS_RIGHT: format = DT_RIGHT | DT_WORDBREAK; break;
        default: break;
        }
        // DT_VCENTER works only with DT_SINGLELINE, so wrapping has to go: SS_CENTER with
        // SS_CENTERIMAGE ends as DT_CENTER, DT_VCENTER and DT_SINGLELINE.
        if (style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_VCENTER | DT_SINGLELINE;
        if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
        char text[512];
        int n = GetWindowTextA(window, text, sizeof text);
        DrawTextA(dc, text, n, &client, format);
        SelectObject(dc, oldFont);
        EndPaint(window, &ps);
        return 0;
    }
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace umbra::win32
