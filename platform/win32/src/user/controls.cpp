// Registration of the control classes and what the controls share.
#include "controls.h"

namespace umbra::win32 {

// Registers the control classes from one table and gives their window procedures common services:
// edges, font, parent notification and mnemonics. Registration reserves the extra bytes in which
// ControlFontMessage keeps the font, so the font calls rely on a window of one of these classes.
// ControlFont reads that slot by message when a control paints.
void RegisterControlClasses() {
    static bool done = false;
    if (done) return;
    // Set before the loop, so that a class lookup made while registering returns at once instead
    // of starting over.
    done = true;
    struct {
        const char* name;
        WNDPROC proc;
    } const classes[] = {
        {kButtonClass, ButtonProc},       {kStaticClass, StaticProc}, {kComboClass, ComboProc},
        {kComboListClass, ComboListProc}, {kEditClass, EditProc},     {kListBoxClass, ListBoxProc},
        {kScrollBarClass, ScrollBarProc},
    };
    for (const auto& c : classes) {
        WNDCLASSA wc{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = c.proc;
        wc.cbWndExtra = kControlExtraBytes;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = c.name;
        RegisterClassA(&wc);
    }
}

// Draws two nested one-pixel frames, the outer one first, then the inner one on the rectangle
// shrunk by a pixel; `r` is a copy, so the caller's rectangle stays as it was.
void DrawEdge3D(HDC dc, RECT r, bool raised) {
    HBRUSH light = GetSysColorBrush(raised ? COLOR_3DHILIGHT : COLOR_3DSHADOW);
    HBRUSH dark = GetSysColorBrush(raised ? COLOR_3DDKSHADOW : COLOR_3DHILIGHT);
    HBRUSH lightInner = GetSysColorBrush(raised ? COLOR_3DLIGHT : COLOR_3DDKSHADOW);
    HBRUSH darkInner = GetSysColorBrush(raised ? COLOR_3DSHADOW : COLOR_3DLIGHT);
    auto edge = [&](RECT box, HBRUSH topLeft, HBRUSH bottomRight) {
        // Top and left stop one pixel short, so the top-right and bottom-left corners take the
        // bottom-right colour: in a 10x10 box the top line covers x 0 to 8 and the right line all
        // of x 9.
        RECT top{box.left, box.top, box.right - 1, box.top + 1};
        RECT left{box.left, box.top, box.left + 1, box.bottom - 1};
        RECT bottom{box.left, box.bottom - 1, box.right, box.bottom};
        RECT right{box.right - 1, box.top, box.right, box.bottom};
        FillRect(dc, &top, topLeft);
        FillRect(dc, &left, topLeft);
        FillRect(dc, &bottom, bottomRight);
        FillRect(dc, &right, bottomRight);
    };
    edge(r, light, dark);
    InflateRect(&r, -1, -1);
    edge(r, lightInner, darkInner);
}

HFONT ControlFont(HWND control) {
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
    return font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// Sends rather than posts, so the parent has handled the notification by the time this returns; a
// handler may even have destroyed the control.
void NotifyParent(HWND control, WORD code) {
    HWND parent = GetParent(control);
    if (parent)
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code), reinterpret_cast<LPARAM>(control));
}

char MnemonicOf(HWND window) {
    char text[256];
    int n = GetWindowTextA(window, text, sizeof text);
    // Stops before the last character, since an '&' at the very end has no letter after it. "Save
    // && E&xit" skips the doubled '&' and returns 'X'; text without a mnemonic returns 0.
    for (int i = 0; i + 1 < n; ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        char c = text[i + 1];
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return 0;
}

LRESULT ControlFontMessage(HWND window, UINT message, WPARAM wParam) {
    if (message == WM_SETFONT) {
        // Only the handle is kept and nothing here deletes it, so the font must outlive its use by
        // the control.
        SetWindowLongPtrA(window, kControlFontSlot, static_cast<LONG_PTR>(wParam));
        return 0;
    }
    return GetWindowLongPtrA(window, kControlFontSlot);
}

}  // namespace umbra::win32
