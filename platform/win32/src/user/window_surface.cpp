// The pixels of top-level windows: each owns a BGRX image the size of its
// window rectangle (menu bar on top, client area below) that GDI draws into
// and that is shown on the host surface when it changed. Painting state
// (update rectangles, WM_PAINT, erasing) and the Direct3D bridge live here.
#include "user.h"

#include "umbra/win32_bridge.h"
#include "window_surface.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace umbra::win32 {
namespace {

// Marks a window and all its descendants for a full repaint, with the whole client rectangle as
// update rectangle. The erase flags are or-ed in, so a call without `erase` keeps an erase that is
// already pending.
void MarkTreeForPaint(Window* w, bool erase) {
    RECT client;
    GetClientRect(w->handle, &client);
    w->needsPaint = true;
    w->needsErase = w->needsErase || erase;
    // This flag makes UpdateWindow erase through EraseBeforePaint, ahead of WM_PAINT.
    // InvalidateRect sets needsErase alone, which leaves the erasing to BeginPaint.
    w->eraseBeforePaint = w->eraseBeforePaint || erase;
    w->updateRect = client;
    for (HWND c : w->children)
        if (Window* cw = FindWindowRecord(c)) MarkTreeForPaint(cw, erase);
}

// Returns false and leaves `dirty` set when there is no surface or the image is empty (a width or
// height of zero), so a later flush tries again.
bool PresentSurface(Window* top, bool vsync) {
    if (!top->surface || top->pixels.empty()) return false;
    host::Current().present(top->surface, top->pixels.data(), top->surfaceWidth, top->surfaceHeight,
                            top->surfaceWidth * 4, vsync);
    top->dirty = false;
    return true;
}

// Child windows share their top-level window's pixels and are not clipped by
// their siblings, so a sibling later in the z-order (an open drop-down list
// over the controls below its box) is painted again wherever a window under
// it has just drawn.
void RepaintSiblingsAbove(HWND handle) {
    Window* w = FindWindowRecord(handle);
    Window* parent = w && w->IsChild() ? FindWindowRecord(w->parent) : nullptr;
    if (!parent) return;
    RECT drawn;
    GetWindowRect(handle, &drawn);
    auto self = std::find(parent->children.begin(), parent->children.end(), handle);
    if (self == parent->children.end()) return;
    for (auto c = self + 1; c != parent->children.end(); ++c) {
        RECT above, overlap;
        if (!IsWindowVisible(*c) || !GetWindowRect(*c, &above) || !IntersectRect(&overlap, &drawn, &above)) continue;
        // Both rectangles came from GetWindowRect, so the overlap is in screen coordinates, while
        // InvalidateRect takes client ones. The RECT is mapped as two corner points: with a client
        // origin of 100, a left edge of 110 becomes 10.
        MapWindowPoints(nullptr, *c, reinterpret_cast<POINT*>(&overlap), 2);
        InvalidateRect(*c, &overlap, TRUE);
    }
}

}  // namespace

// Fits the image to w->rect and marks the whole window for painting. A child has no image of its
// own and succeeds at once. When memory runs out, the old image and its size stay as they were, so
// PlaceWindow can put the old rectangle back.
bool SyncSurface(Window* w) {
    if (w->IsChild()) return true;
    int width = std::max(0, static_cast<int>(w->rect.right - w->rect.left));
    int height = std::max(0, static_cast<int>(w->rect.bottom - w->rect.top));
    if (width != w->surfaceWidth || height != w->surfaceHeight) {
        // The new image is built aside and swapped in after the allocation has succeeded; resizing
        // w->pixels directly could lose the old one halfway.
        std::vector<uint32_t> pixels;
        try {
            pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0xFFFFFF);
        } catch (const std::bad_alloc&) {
            return false;
        } catch (const std::length_error&) {
            return false;
        }
        w->pixels.swap(pixels);
        w->surfaceWidth = width;
        w->surfaceHeight = height;
    }
    InvalidateAll(w);
    return true;
}

// The menu bar is drawn here and now, but the client areas are just marked and wait for WM_PAINT.
// Null is accepted, so callers can pass the result of a lookup.
void InvalidateAll(Window* w) {
    if (!w) return;
    if (!w->IsChild()) DrawNonClient(w);
    MarkTreeForPaint(w, true);
    // The flag belongs on the top-level window even when `w` is a child, because that is where
    // FlushSurfaces looks for it.
    if (Window* top = TopLevelOf(w)) top->dirty = true;
}

// Sends the WM_ERASEBKGND that InvalidateAll asked for. Both flags are cleared before the message
// goes out, so BeginPaint does not erase a second time and an invalidation made by the handler is
// kept.
void EraseBeforePaint(Window* w) {
    if (!w->eraseBeforePaint) return;
    w->eraseBeforePaint = false;
    if (!w->needsErase) return;
    w->needsErase = false;
    // The handler may destroy the window, so what follows the message works with the handle and no
    // longer with `w`.
    HWND handle = w->handle;
    HDC dc = PaintDC(handle);
    SendMessageA(handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    ReleasePaintDC(handle, dc);
    MarkSurfaceDirty(handle);
}

// Hidden windows are passed over with `dirty` still set, so their pixels are presented by a flush
// after they are shown.
void FlushSurfaces() {
    for (Window* w : TopLevelWindows())
        if (w->dirty && w->visible) PresentSurface(w, false);
}

// The pixel pointer is borrowed from the top-level window and holds until SyncSurface swaps in an
// image of another size; ask again after a resize. It is null while the image is empty, which
// still counts as success.
bool SurfaceOfWindow(HWND window, WindowSurface* surface) {
    Window* w = FindWindowRecord(window);
    Window* top = TopLevelOf(w);
    if (!w || !top || !surface) return false;
    RECT c = ClientRectInSurface(w);
    surface->pixels = top->pixels.empty() ? nullptr : top->pixels.data();
    surface->width = top->surfaceWidth;
    surface->height = top->surfaceHeight;
    surface->pitch = top->surfaceWidth * 4;
    surface->clientLeft = c.left;
    surface->clientTop = c.top;
    surface->clientWidth = std::max(0, static_cast<int>(c.right - c.left));
    surface->clientHeight = std::max(0, static_cast<int>(c.bottom - c.top));
    return true;
}

// Succeeds when the client area lies entirely inside the image, so the caller can write all of it
// without clipping. A child at left 600 and 100 wide in an image 640 wide ends at 700 and is
// refused.
bool ClientPixelsOf(HWND window, ClientPixels* client) {
    WindowSurface s;
    if (!client || !SurfaceOfWindow(window, &s) || !s.pixels || s.clientLeft < 0 || s.clientTop < 0 ||
        s.clientLeft + s.clientWidth > s.width || s.clientTop + s.clientHeight > s.height)
        return false;
    // The offset counts pixels, not bytes: client top 20 in an image 640 wide starts 20 * 640 =
    // 12800 pixels in.
    client->pixels = s.pixels + static_cast<size_t>(s.clientTop) * static_cast<size_t>(s.width) + s.clientLeft;
    client->width = s.clientWidth;
    client->height = s.clientHeight;
    client->pitchBytes = s.pitch;
    return true;
}

void MarkSurfaceDirty(HWND window, bool now) {
    Window* top = TopLevelOf(FindWindowRecord(window));
    if (!top) return;
    top->dirty = true;
    if (now && top->visible) PresentSurface(top, false);
}

// `info` is reset before the handle is checked, so an unknown window returns false with default
// values. Visibility and client size are those of the window itself; the minimised, focus,
// fullscreen and display values come from its top-level window.
bool QueryWindow(HWND window, WindowInfo* info) {
    Window* w = FindWindowRecord(window);
    if (!info) return false;
    *info = WindowInfo{};
    if (!w) return false;
    Window* top = TopLevelOf(w);
    RECT client;
    GetClientRect(window, &client);
    info->exists = true;
    info->topLevel = !w->IsChild();
    info->visible = IsWindowVisible(window) != FALSE;
    info->minimized = top->minimized;
    info->focused = ActiveWindow() == top->handle && host::Current().hasFocus(top->surface);
    info->fullscreen = top->fullscreen;
    info->minimizeCount = top->minimizeCount;
    info->clientWidth = client.right;
    info->clientHeight = client.bottom;
    std::vector<host::Display> displays = host::Current().displays();
    // The display is the one holding the window's centre: edges at 1000 and 1640 give 1320. If
    // none holds it, `display` keeps its default.
    int cx = (top->rect.left + top->rect.right) / 2, cy = (top->rect.top + top->rect.bottom) / 2;
    for (size_t i = 0; i < displays.size(); ++i) {
        const host::Display& d = displays[i];
        if (cx >= d.x && cx < d.x + d.desktop.width && cy >= d.y && cy < d.y + d.desktop.height)
            info->display = static_cast<int>(i);
    }
    return true;
}

// Copies a picture into the client area, stretched to fit by picking the nearest source pixel,
// then presents the window. Without pixels or with an empty size the copy is skipped, but the
// present and the frame notice still happen.
bool PresentToClient(HWND window, const uint32_t* pixels, int width, int height, int pitchBytes, bool vsync) {
    Window* w = FindWindowRecord(window);
    Window* top = TopLevelOf(w);
    if (!w || !top) return false;
    if (pixels && width > 0 && height > 0 && !top->pixels.empty()) {
        RECT c = ClientRectInSurface(w);
        RECT bounds{0, 0, top->surfaceWidth, top->surfaceHeight};
        RECT clip;
        // The loops run over the visible part, while source positions are measured from the
        // unclipped `c`. A client area that sticks out is therefore cut off rather than shifted.
        IntersectRect(&clip, &c, &bounds);
        const int cw = c.right - c.left, ch = c.bottom - c.top;
        for (int y = clip.top; y < clip.bottom; ++y) {
            // With 480 source rows shown on 240, row 150 reads source row 300. The product is
            // taken in 64 bits so that large sizes do not overflow.
            int sy = static_cast<int>((static_cast<int64_t>(y - c.top) * height) / std::max(1, ch));
            const auto* src = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(pixels) +
                                                                static_cast<ptrdiff_t>(sy) * pitchBytes);
            uint32_t* dst = top->pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(top->surfaceWidth);
            if (cw == width) {
                std::memcpy(dst + clip.left, src + (clip.left - c.left),
                            static_cast<size_t>(clip.right - clip.left) * 4);
            } else {
                for (int x = clip.left; x < clip.right; ++x)
                    dst[x] = src[static_cast<int64_t>(x - c.left) * width / std::max(1, cw)] & 0xFFFFFF;
            }
        }
    }
    if (top->visible && !top->minimized) PresentSurface(top, vsync);
    host::Current().framePresented();
    return true;
}

bool SetWindowFullscreen(HWND window, bool fullscreen, int display, int width, int height, int refreshRate) {
    Window* w = TopLevelOf(FindWindowRecord(window));
    if (!w || !w->surface) return false;
    std::vector<host::Display> displays = host::Current().displays();
    if (fullscreen && (display < 0 || display >= static_cast<int>(displays.size()))) return false;
    if (fullscreen) {
        const host::Display& d = displays[static_cast<size_t>(display)];
        host::DisplayMode mode{width, height, refreshRate};
        bool desktop = width <= 0 || height <= 0 || (width == d.desktop.width && height == d.desktop.height);
        if (!host::Current().setFullscreen(w->surface, true, display, desktop ? nullptr : &mode)) return false;
        // The place to return to is saved on the first switch alone; a change of mode while
        // fullscreen would otherwise overwrite it with the display's rectangle. For a maximised
        // window, ShowWindow has set it already.
        if (!w->fullscreen && !w->maximized) w->normalRect = w->rect;
        w->fullscreen = true;
        int fw = desktop ? d.desktop.width : width, fh = desktop ? d.desktop.height : height;
        // PlaceWindow is called directly because SetWindowPos drops size and position for a window
        // that is already fullscreen.
        PlaceWindow(w, RECT{d.x, d.y, d.x + fw, d.y + fh}, SWP_NOZORDER | SWP_NOACTIVATE);
        return true;
    }
    if (!w->fullscreen) return true;
    host::Current().setFullscreen(w->surface, false, 0, nullptr);
    w->fullscreen = false;
    PlaceWindow(w, w->normalRect, SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

}  // namespace umbra::win32

using namespace umbra::win32;
namespace host = umbra::host;

// Adds the part of `rect` inside the client area to what must be painted and sends nothing itself.
// Just one bounding rectangle is kept: {0,0,10,10} and {90,90,100,100} together become
// {0,0,100,100}.
BOOL WINAPI InvalidateRect(HWND handle, const RECT* rect, BOOL erase) {
    Window* w = FindWindowRecord(handle);
    if (!w) {
        // A null window means all of ours.
        if (handle) return FALSE;
        for (Window* t : TopLevelWindows()) InvalidateAll(t);
        return TRUE;
    }
    RECT client;
    GetClientRect(handle, &client);
    RECT r = rect ? *rect : client;
    IntersectRect(&r, &r, &client);
    if (IsRectEmpty(&r)) return TRUE;
    // updateRect has a meaning only while needsPaint is set; joining it otherwise would bring back
    // an area that was painted long ago.
    if (w->needsPaint)
        UnionRect(&w->updateRect, &w->updateRect, &r);
    else
        w->updateRect = r;
    w->needsPaint = true;
    w->needsErase = w->needsErase || erase;
    return TRUE;
}

// Validation is all or nothing: a rectangle that does not cover the whole update rectangle changes
// nothing, and the full area is still painted later.
BOOL WINAPI ValidateRect(HWND handle, const RECT* rect) {
    Window* w = FindWindowRecord(handle);
    if (!w) return FALSE;
    RECT client;
    GetClientRect(handle, &client);
    if (!rect || (rect->left <= w->updateRect.left && rect->top <= w->updateRect.top &&
                  rect->right >= w->updateRect.right && rect->bottom >= w->updateRect.bottom)) {
        w->needsPaint = false;
        w->needsErase = false;
        w->eraseBeforePaint = false;
    }
    return TRUE;
}

// Paints without waiting for the message queue: the window first, then its children over it, then
// the changed images go to the host.
BOOL WINAPI UpdateWindow(HWND handle) {
    Window* w = FindWindowRecord(handle);
    if (!w) return FALSE;
    if (w->needsPaint && IsWindowVisible(handle)) {
        EraseBeforePaint(w);
        SendMessageA(handle, WM_PAINT, 0, 0);
    }
    // WM_PAINT may have destroyed the window or changed its children, hence the new lookup and the
    // copied list.
    if ((w = FindWindowRecord(handle)))
        for (HWND c : std::vector<HWND>(w->children)) UpdateWindow(c);
    FlushSurfaces();
    return TRUE;
}

// The paint state is cleared before WM_ERASEBKGND is sent, so an invalidation made during erasing
// survives. fErase is TRUE when that handler returned 0, which leaves the background to the
// caller.
HDC WINAPI BeginPaint(HWND handle, LPPAINTSTRUCT ps) {
    Window* w = FindWindowRecord(handle);
    if (!w || !ps) return nullptr;
    *ps = PAINTSTRUCT{};
    HDC dc = PaintDC(handle);
    ps->hdc = dc;
    ps->rcPaint = w->needsPaint ? w->updateRect : RECT{};
    bool erase = w->needsErase;
    w->needsPaint = false;
    w->needsErase = false;
    w->eraseBeforePaint = false;
    if (erase) ps->fErase = SendMessageA(handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    return dc;
}

// Drawing has reached memory only, so the image is marked for presenting, and siblings lying over
// this window are invalidated because it may have drawn across them.
BOOL WINAPI EndPaint(HWND handle, const PAINTSTRUCT* ps) {
    if (ps && ps->hdc) ReleasePaintDC(handle, ps->hdc);
    MarkSurfaceDirty(handle);
    RepaintSiblingsAbove(handle);
    return TRUE;
}
