// Device contexts of windows and of the screen. A window DC draws straight
// into the window's surface memory (the client area, or the whole window for
// GetWindowDC) and marks it dirty so that the drawing reaches the host. The
// screen DC answers questions but keeps no pixels: drawing on it is clipped away.
#include "gdi_canvas.h"
#include "window_surface.h"

#include <algorithm>

namespace umbra::win32::gdi {
namespace {

bool ResolveWindow(const Dc& dc, Canvas* canvas) {
    WindowSurface s;
    if (!SurfaceOfWindow(dc.window, &s) || !s.pixels) return false;
    canvas->top = reinterpret_cast<uint8_t*>(s.pixels);
    canvas->stride = s.pitch;
    canvas->width = s.width;
    canvas->height = s.height;
    canvas->bitsPerPixel = 32;
    if (dc.wholeWindow) {
        canvas->origin = POINT{0, 0};
        canvas->clip = RECT{0, 0, s.width, s.height};
    } else {
        canvas->origin = POINT{s.clientLeft, s.clientTop};
        canvas->clip = RECT{s.clientLeft, s.clientTop, s.clientLeft + s.clientWidth, s.clientTop + s.clientHeight};
    }
    // The client rectangle of a child may reach past its top-level surface.
    canvas->clip.left = std::max<LONG>(canvas->clip.left, 0);
    canvas->clip.top = std::max<LONG>(canvas->clip.top, 0);
    canvas->clip.right = std::min<LONG>(canvas->clip.right, s.width);
    canvas->clip.bottom = std::min<LONG>(canvas->clip.bottom, s.height);
    return true;
}

void WindowChanged(const Dc& dc) { MarkSurfaceDirty(dc.window); }

bool ResolveScreen(const Dc&, Canvas* canvas) {
    *canvas = Canvas{};
    return true;
}

constexpr DcTarget kWindowTarget{ResolveWindow, WindowChanged};
constexpr DcTarget kScreenTarget{ResolveScreen, nullptr};

HDC NewWindowDc(HWND window, bool wholeWindow) {
    if (window) {
        WindowSurface s;
        if (!SurfaceOfWindow(window, &s)) return nullptr;
    }
    auto dc = std::make_unique<Dc>();
    dc->memory = false;
    dc->window = window;
    dc->wholeWindow = wholeWindow;
    dc->target = window ? &kWindowTarget : &kScreenTarget;
    return AddDc(std::move(dc));
}

}  // namespace
}  // namespace umbra::win32::gdi

using namespace umbra::win32::gdi;

HDC WINAPI GetDC(HWND window) { return NewWindowDc(window, false); }

HDC WINAPI GetWindowDC(HWND window) { return NewWindowDc(window, true); }

int WINAPI ReleaseDC(HWND window, HDC hdc) {
    Dc* dc = FindDc(hdc);
    if (!dc || dc->memory) return 0;
    DeleteDC(hdc);
    return 1;
}
