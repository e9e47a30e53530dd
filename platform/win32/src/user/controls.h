// The predefined control classes: those dialogs are made of (BUTTON, STATIC,
// COMBOBOX and the combo box's drop-down list) and the other system classes
// Windows has from the start (EDIT, LISTBOX, SCROLLBAR), drawn by our GDI in
// the classic raised-and-sunken look, and the drawing helpers they share.
#pragma once

#include <windows.h>

namespace umbra::win32 {

// Registers the control classes once; safe to call again. Every lookup of a
// window class calls it, so that they exist before anything else runs.
void RegisterControlClasses();

// Classic 3D edges: raised (buttons, the combo box's arrow) or sunken (fields).
void DrawEdge3D(HDC dc, RECT rect, bool raised);
// The control's font, as WM_SETFONT gave it, or the default GUI font.
HFONT ControlFont(HWND control);
// Tells the parent of `control` that `code` happened (WM_COMMAND).
void NotifyParent(HWND control, WORD code);
// The text of a window, with its '&' mnemonic, and the letter that follows it.
char MnemonicOf(HWND window);
// Keeps a control's font in its window: answers WM_SETFONT and WM_GETFONT.
LRESULT ControlFontMessage(HWND window, UINT message, WPARAM wParam);

// Every control class has these extra bytes: the font WM_SETFONT gave, and
// the control's own state (see window_state.h).
constexpr int kControlFontSlot = 0;
constexpr int kControlStateSlot = sizeof(LONG_PTR);
constexpr int kControlExtraBytes = 2 * sizeof(LONG_PTR);

// Window class names.
constexpr const char* kButtonClass = "BUTTON";
constexpr const char* kStaticClass = "STATIC";
constexpr const char* kComboClass = "COMBOBOX";
constexpr const char* kComboListClass = "ComboLBox";
constexpr const char* kEditClass = "EDIT";
constexpr const char* kListBoxClass = "LISTBOX";
constexpr const char* kScrollBarClass = "SCROLLBAR";

LRESULT CALLBACK ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ComboProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ComboListProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ListBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ScrollBarProc(HWND, UINT, WPARAM, LPARAM);

}  // namespace umbra::win32
