// The user library's internal state: window classes and windows, and what the
// parts of the library ask of each other (the message queue, input state,
// painting, menus). One UI thread, so plain process-wide records.
#pragma once

#include <windows.h>

#include "umbra/host.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace umbra::win32 {

struct WindowClass {
    std::string name;
    WNDCLASSEXA info{};
    std::string menuName;
    std::vector<uint8_t> extra;  // cbClsExtra bytes
    bool unicode = false;        // registered by RegisterClassW/ExW: its windows take W messages
};

struct Window {
    HWND handle = nullptr;
    std::shared_ptr<WindowClass> cls;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = nullptr;  // WS_CHILD windows: the parent
    HWND owner = nullptr;   // top-level windows: the owner
    UINT_PTR id = 0;        // child windows' control id
    HMENU menu = nullptr;   // top-level windows' menu bar
    HINSTANCE instance = nullptr;
    std::string text;         // in Windows-1252, for the A calls and for drawing
    std::u16string wideText;  // the same in UTF-16, for the W calls and the title
    bool unicode = false;     // its procedure takes W messages (IsWindowUnicode)
    // Top-level: the window rectangle (menu bar plus client area) on the
    // desktop. Child: the rectangle in its parent's client coordinates.
    RECT rect{};
    LONG_PTR userData = 0;
    std::vector<uint8_t> extra;  // cbWndExtra bytes
    bool enabled = true;
    bool visible = false;
    bool minimized = false;
    bool maximized = false;
    bool fullscreen = false;
    bool destroying = false;
    // Times the window was minimised: a fullscreen device that sees it change
    // knows it lost the display meanwhile, even when the window is back.
    uint64_t minimizeCount = 0;
    bool created = false;
    RECT normalRect{};  // the place to go back to from maximised or fullscreen
    std::vector<HWND> children;

    // Top-level windows only: the host surface and its pixels.
    host::SurfaceId surface = 0;
    std::vector<uint32_t> pixels;
    int surfaceWidth = 0, surfaceHeight = 0;
    bool dirty = false;
    bool inSizeMove = false;
    POINT minTrack{0, 0};

    // Painting: the client area (or part of it) waits for WM_PAINT.
    bool needsPaint = false;
    bool needsErase = false;
    // The window was uncovered, shown or resized: as on Windows its background
    // is erased before WM_PAINT rather than in BeginPaint, so that a window
    // procedure that draws without BeginPaint (a Direct3D present) is not
    // painted over by the erase.
    bool eraseBeforePaint = false;
    RECT updateRect{};

    bool IsChild() const { return (style & WS_CHILD) != 0; }
};

constexpr int kMenuBarHeight = 20;

// Registers a class from its A description; `unicode` for one registered by
// a W function, whose windows take W messages.
ATOM RegisterClassRecord(const WNDCLASSEXA* wc, bool unicode);

// CreateWindowExW's title in UTF-16, taken by the CreateWindowExA it calls,
// so that the title keeps what Windows-1252 cannot hold.
const char16_t*& PendingWideTitle();

// Sets the window's text (both forms) and its host surface's title.
void SetWindowTextRecord(Window* w, std::u16string text);

// Calls the window's procedure with a message in A form (`wide` false: 8-bit
// text, characters in Windows-1252) or W form (UTF-16), converting the text
// in its parameters when the procedure takes the other form.
LRESULT CallWindowProcOf(Window* w, UINT message, WPARAM wParam, LPARAM lParam, bool wide);
// The character messages' wParam between the forms, for messages that a
// message loop takes or queues.
bool IsCharacterMessage(UINT message);
WPARAM WideCharacter(WPARAM ansi);
WPARAM AnsiCharacter(WPARAM wide);

// Mouse tracking (mouse_tracking.cpp): the pointer is over `window` now
// (null: over none of ours), in its client area when `client`.
void TrackPointer(HWND window, bool client);

// The scan code and extended-key flag of a virtual key on the US keyboard, as
// key messages carry them in bits 16 to 24 of lParam (keyboard_layout.cpp);
// `alternate` picks the right-hand Shift, Ctrl and Alt and the keypad's Enter.
LPARAM ScanCodeParam(int vk, bool alternate);

// Windows by handle; null for a handle that names none (or one being torn down
// past WM_NCDESTROY).
Window* FindWindowRecord(HWND handle);
// The top-level window that holds `w` (itself when top-level).
Window* TopLevelOf(Window* w);
// All live top-level windows, in creation order.
std::vector<Window*> TopLevelWindows();

// Height of the menu bar drawn at the top of a top-level window (0 without a menu).
int MenuBarHeightOf(const Window* w);
// The client rectangle of `w` in the pixels of its top-level surface.
RECT ClientRectInSurface(Window* w);
// The client area's origin on the desktop.
POINT ClientOriginOnScreen(Window* w);

// Moves and sizes a window (in the coordinates its rect uses), sending
// WM_WINDOWPOSCHANGING/CHANGED as SetWindowPos does. A top-level window is
// at most host::kMaxSurfaceSide a side; false (the window left as it was,
// ERROR_NOT_ENOUGH_MEMORY) when its pixels cannot be had.
bool PlaceWindow(Window* w, RECT rect, UINT flags);
// The rectangle at x, y of cx by cy, its far edges stopped at the range of
// LONG rather than wrapping.
RECT RectAt(int x, int y, int cx, int cy);
// Resizes a top-level window's pixels to its rectangle and repaints it; false,
// with nothing changed, when the memory cannot be had.
bool SyncSurface(Window* w);
// Asks the window for its smallest tracking size and tells the host.
void UpdateMinimumSize(Window* w);
// Shows the top-level window's pixels on its host surface when they changed.
void FlushSurfaces();
// Draws the non-client area (the menu bar) of a top-level window.
void DrawNonClient(Window* w);
// Marks the whole window for repainting, non-client area included.
void InvalidateAll(Window* w);
// Erases what InvalidateAll left to erase before the window's WM_PAINT.
void EraseBeforePaint(Window* w);

// The device context BeginPaint hands out, and its release.
HDC PaintDC(HWND window);
void ReleasePaintDC(HWND window, HDC dc);

// Activation and focus (input.cpp).
void ActivateWindow(HWND handle);
// Activates the owner a modal window returns to, asking the desktop to give
// its surface the keyboard again: it does not always do so by itself when the
// modal window closes.
void ReturnToOwner(HWND owner);
void DeactivateApp();
HWND ActiveWindow();
// Where keys go: the focus window, else the active window.
HWND KeyboardTarget();

// Key state (input.cpp).
void ResetKeyState();
// Alt or F10 pressed alone opens the menu bar when it is released: pressing it
// arms that key, any other key or button pressed meanwhile disarms it,
// whichever window each press went to (an accelerator such as Alt+Enter never
// reaches a window procedure, yet the Alt after it opens no menu).
void ArmMenuKey(int vk);
void DisarmMenuKey();
// True once for the armed key's release; the release of Alt or F10 disarms.
bool TakeArmedMenuKey(int vk);
void SetKeyDown(int vk, bool down);
bool KeyDown(int vk);
// The pointer's last known place on the desktop.
POINT& CursorPosition();

// The message queue (messages.cpp).
void PostInternal(const MSG& msg, bool front = false);
// Queues keyboard or mouse input, which comes after posted messages.
void PostInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Whether input waits in the queue.
bool InputWaiting();

// Turns waiting host events into messages (host_events.cpp). New input is
// taken only once the old is consumed, unless `evenWithInputWaiting`.
void PumpHostEvents(bool evenWithInputWaiting = false);

// Menu tracking, started by DefWindowProcA for SC_KEYMENU and SC_MOUSEMENU.
void TrackMenuBar(HWND window, WPARAM command, LPARAM param);
bool MenuTrackingActive();

// The colour pixels (BGRA, top-down) of an icon; false for none.
bool IconPixels(HICON icon, std::vector<uint32_t>* pixels, int* width, int* height);

// Cursor shown over our windows (null: hidden).
void ApplyCursor();

// "WM_SIZE (0x0005)" and the like, for trace lines.
std::string MessageName(UINT message);

}  // namespace umbra::win32
