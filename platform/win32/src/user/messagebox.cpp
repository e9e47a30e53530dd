// MessageBoxA: a real modal window with the caption, the text (several lines),
// an error, warning or information sign and an OK button, run in a modal loop
// on the one message queue while its owner is disabled. Caption and text also
// go to standard error, so that a terminal user sees fatal errors.
#include "user.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace umbra::win32 {
namespace {

constexpr const char* kClass = "UmbraMessageBox";
constexpr int kMargin = 16, kIconSize = 32, kButtonWidth = 80, kButtonHeight = 24;

// Lives on the stack of MessageBoxA for one call. BoxProc writes the result, and a nonzero value
// ends the modal loop.
struct Box {
    std::string text;
    UINT type = 0;
    int result = 0;
    bool pressed = false;
    RECT button{};
};

// The window carries no pointer to its Box, so BoxProc finds it here. It must be set before the
// window is created, since creation already sends messages.
Box* current = nullptr;

void DrawSign(HDC dc, int x, int y, UINT icon) {
    // A question and an information sign share the blue fill and differ only in the mark.
    COLORREF fill = icon == MB_ICONHAND          ? RGB(200, 30, 30)
                    : icon == MB_ICONEXCLAMATION ? RGB(230, 180, 0)
                                                 : RGB(30, 90, 200);
    const char* mark = icon == MB_ICONHAND          ? "X"
                       : icon == MB_ICONEXCLAMATION ? "!"
                       : icon == MB_ICONQUESTION    ? "?"
                                                    : "i";
    HBRUSH brush = CreateSolidBrush(fill);
    RECT r{x, y, x + kIconSize, y + kIconSize};
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    SetTextColor(dc, icon == MB_ICONEXCLAMATION ? RGB(0, 0, 0) : RGB(255, 255, 255));
    DrawTextA(dc, mark, 1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void Paint(HWND window, Box* box) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (!dc) return;
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    int textLeft = kMargin;
    // Without an icon the text starts at 16; with one it starts at 16 + 32 + 16 = 64, the same
    // room that MessageBoxA adds to the width.
    if (UINT icon = box->type & MB_ICONMASK) {
        DrawSign(dc, kMargin, kMargin, icon);
        textLeft += kIconSize + kMargin;
    }
    RECT text{textLeft, kMargin, client.right - kMargin, box->button.top - kMargin};
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    DrawTextA(dc, box->text.c_str(), -1, &text, DT_LEFT | DT_NOPREFIX | DT_WORDBREAK | DT_EXPANDTABS);
    FillRect(dc, &box->button, GetSysColorBrush(box->pressed ? COLOR_BTNSHADOW : COLOR_3DLIGHT));
    FrameRect(dc, &box->button, GetSysColorBrush(COLOR_HIGHLIGHT));
    RECT label = box->button;
    DrawTextA(dc, "OK", 2, &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    EndPaint(window, &ps);
}

LRESULT CALLBACK BoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Box* box = current;
    switch (message) {
    case WM_PAINT:
        // With no Box the region must still be validated, or WM_PAINT would keep coming back.
        if (box)
            Paint(window, box);
        else
            ValidateRect(window, nullptr);
        return 0;
    case WM_KEYDOWN:
        if (box && (wParam == VK_RETURN || wParam == VK_SPACE || wParam == VK_ESCAPE)) box->result = IDOK;
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        if (box) {
            POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            bool inside = PtInRect(&box->button, p);
            // The test reads the pressed state left by the button-down, so it must come before the
            // next line clears it. A press inside the button that is released outside gives no
            // result.
            if (message == WM_LBUTTONUP && box->pressed && inside) box->result = IDOK;
            box->pressed = message == WM_LBUTTONDOWN && inside;
            InvalidateRect(window, nullptr, FALSE);
        }
        return 0;
    case WM_CLOSE:
        // DefWindowProcA is not called, so the window stays until the loop has ended and
        // MessageBoxA destroys it.
        if (box) box->result = IDOK;  // the only button; closing means OK
        return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace
}  // namespace umbra::win32

using namespace umbra::win32;

// Returns IDOK however the box is closed, or 0 if its window cannot be created. The button bits of
// the type are not read.
int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    const char* title = caption ? caption : "Error";
    // Written before any window work, so the text gets out even if the box cannot be shown.
    std::fprintf(stderr, "%s: %s\n", title, text ? text : "");
    std::fflush(stderr);

    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = BoxProc;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = kClass;
        // Set only on success, so a failed registration is tried again by the next call.
        registered = RegisterClassA(&wc) != 0;
    }
    Box box;
    box.text = text ? text : "";
    box.type = type;
    // Size the box to its text.
    int textWidth = 0, textHeight = 0;
    if (HDC screen = GetDC(nullptr)) {
        SelectObject(screen, GetStockObject(DEFAULT_GUI_FONT));
        RECT r{0, 0, 440, 0};
        // Measures with the flags that Paint draws with, plus DT_CALCRECT, so that the lines break
        // alike. Lines wrap at 440; change the flags in both places.
        DrawTextA(screen, box.text.c_str(), -1, &r, DT_CALCRECT | DT_LEFT | DT_NOPREFIX | DT_WORDBREAK | DT_EXPANDTABS);
        textWidth = r.right, textHeight = r.bottom;
        ReleaseDC(nullptr, screen);
    }
    const bool icon = (type & MB_ICONMASK) != 0;
    // A text of 300 by 40 with an icon gives a width of 32 + 48 + 300 = 380 and a height of 16 +
    // 40 + 16 + 24 + 16 = 112. The button then spans 150 to 230 across and 72 to 96 down.
    int width = std::max(2 * kMargin + (icon ? kIconSize + kMargin : 0) + textWidth, kButtonWidth + 2 * kMargin);
    width = std::max(width, 200);
    int height = kMargin + std::max(textHeight, icon ? kIconSize : 0) + kMargin + kButtonHeight + kMargin;
    box.button = RECT{(width - kButtonWidth) / 2, height - kMargin - kButtonHeight, (width + kButtonWidth) / 2,
                      height - kMargin};

    HWND top = owner;
    // The owner may be a control; its top-level window is the one to centre on and disable.
    if (Window* w = TopLevelOf(FindWindowRecord(owner))) top = w->handle;
    int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
    if (Window* w = FindWindowRecord(top)) {
        x = w->rect.left + (w->rect.right - w->rect.left - width) / 2;
        y = w->rect.top + (w->rect.bottom - w->rect.top - height) / 2;
    }
    // Kept so that a box opened from within this loop hands the outer one its Box back. Each way
    // out restores it, because this Box dies with the call.
    Box* outer = current;
    current = &box;
    HWND window = CreateWindowExA(WS_EX_DLGMODALFRAME, kClass, title, WS_POPUP | WS_CAPTION | WS_SYSMENU, x, y, width,
                                  height, top, nullptr, nullptr, nullptr);
    if (!window) {
        current = outer;
        return 0;
    }
    // An owner that was already disabled must stay so afterwards.
    bool ownerWasEnabled = top && IsWindowEnabled(top);
    if (ownerWasEnabled) EnableWindow(top, FALSE);
    ShowWindow(window, SW_SHOW);
    SetFocus(window);
    MSG m;
    // Messages of other windows are dispatched here too, so they go on painting. The window test
    // ends the loop if something else destroys the box.
    while (!box.result && IsWindow(window)) {
        // Taking WM_QUIT cleared the quit flag, so it is posted again with the same exit code.
        if (!GetMessageA(&m, nullptr, 0, 0)) {
            PostQuitMessage(static_cast<int>(m.wParam));  // the outer loop must see it too
            box.result = IDOK;
            break;
        }
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    // Enabled before the box is destroyed, so that the owner can take the focus again.
    if (ownerWasEnabled) EnableWindow(top, TRUE);
    if (IsWindow(window)) DestroyWindow(window);
    if (top && IsWindow(top)) ReturnToOwner(top);
    current = outer;
    return box.result ? box.result : IDOK;
}
