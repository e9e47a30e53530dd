// The device context of BeginPaint: a GDI window DC on the client area.
#include "user.h"

namespace umbra::win32 {

HDC PaintDC(HWND window) { return GetDC(window); }

void ReleasePaintDC(HWND window, HDC dc) { ReleaseDC(window, dc); }

}  // namespace umbra::win32
