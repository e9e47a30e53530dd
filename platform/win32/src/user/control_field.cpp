// The EDIT, LISTBOX and SCROLLBAR classes, which Windows has from the start
// and programs create by name: here a sunken field that shows an edit
// control's text; typing, list items and scrolling are not offered.
#include "controls.h"

namespace umbra::win32 {
namespace {

// One shared message handler serves three window procedures, which differ only in the Field value
// they pass; it picks the background colour, the sunken edge and whether text is drawn. Nothing is
// stored here: the font lives in the window's extra bytes behind ControlFontMessage, and the text
// is left to DefWindowProcA. A change of text therefore only stores and invalidates, and WM_PAINT
// reads everything afresh.
enum class Field { kEdit, kList, kScrollBar };

LRESULT FieldMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, Field field) {
    switch (message) {
    case WM_SETFONT:
    case WM_GETFONT:
    case WM_NCDESTROY: return ControlFontMessage(window, message, wParam);
    // Claims the erase as done, because WM_PAINT fills the whole client area itself.
    case WM_ERASEBKGND: return 1;
    case WM_SETTEXT: {
        // The text must be stored before the invalidation, so that the repaint reads the new
        // string.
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
        const bool scrollBar = field == Field::kScrollBar;
        FillRect(dc, &client, GetSysColorBrush(scrollBar ? COLOR_SCROLLBAR : COLOR_WINDOW));
        if (!scrollBar) DrawEdge3D(dc, client, false);
        if (field == Field::kEdit) {
            RECT text = client;
            // Clears the two-pixel edge and leaves a pixel more at the sides: a 100x20 client
            // gives text from 3 to 97 across and 2 to 18 down.
            InflateRect(&text, -3, -2);
            HGDIOBJ oldFont = SelectObject(dc, ControlFont(window));
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, GetSysColor(IsWindowEnabled(window) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
            char buffer[512];
            int n = GetWindowTextA(window, buffer, sizeof buffer);
            // Shows at most 511 characters, as the buffer also holds the terminator; DT_NOPREFIX
            // keeps an '&' in the text visible.
            DrawTextA(dc, buffer, n, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
            SelectObject(dc, oldFont);
        }
        EndPaint(window, &ps);
        return 0;
    }
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace

LRESULT CALLBACK EditProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return FieldMessage(w, m, wp, lp, Field::kEdit); }
LRESULT CALLBACK ListBoxProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return FieldMessage(w, m, wp, lp, Field::kList); }
LRESULT CALLBACK ScrollBarProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return FieldMessage(w, m, wp, lp, Field::kScrollBar);
}

}  // namespace umbra::win32
