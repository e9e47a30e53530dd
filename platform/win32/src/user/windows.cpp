// Window classes and windows: registration, creation and destruction, window
// longs, rectangles and placement, visibility, parents and control ids, text.
// A top-level window's rectangle is its menu bar plus its client area, at the
// host surface's place; the host's window manager draws title bar and frame.
#include "controls.h"
#include "unicode.h"
#include "user.h"

#include "umbra/trace.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_map>
#include <utility>

namespace umbra::win32 {
namespace {

// The registry behind all handles. `windows` owns the records and `order` keeps the creation order
// that a hash map loses, so an entry has to be added to or removed from both together. `classes`
// shares its records with the windows made from them.
struct WindowTable {
    std::map<std::string, std::shared_ptr<WindowClass>> classes;  // by lower-case name
    std::unordered_map<HWND, std::unique_ptr<Window>> windows;
    std::vector<HWND> order;  // creation order
    // Grows by 4 for each window created and is not wound back, so the handle of a destroyed
    // window is not given out again soon.
    uintptr_t nextHandle = 0x10010;
    ATOM nextAtom = 0xC000;
};

// Built on first use, so it does not depend on the order in which other static objects are
// initialised.
WindowTable& TheWindowTable() {
    static WindowTable table;
    return table;
}

// Null gives an empty string. The cast to unsigned char is needed because std::tolower is
// undefined for negative values, which a plain char above 127 can have.
std::string Lower(const char* s) {
    std::string out = s ? s : "";
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The registered classes, the system's control classes among them from the
// first lookup on, as Windows has them before a program's first dialog.
std::map<std::string, std::shared_ptr<WindowClass>>& Classes() {
    RegisterControlClasses();
    return TheWindowTable().classes;
}

// Class names may be atoms (MAKEINTATOM) as well as text.
std::string ClassKey(LPCSTR name) {
    // The atom 32770 becomes "#32770", the same key as that name given as text, so both spellings
    // find one class.
    if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
    return Lower(name);
}

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// Tells the window its state, client size and position. A minimised window reports size 0 whatever
// its rectangle holds.
void SendSizeAndMove(Window* w) {
    RECT client;
    GetClientRect(w->handle, &client);
    WPARAM kind = w->minimized ? SIZE_MINIMIZED : w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
    LPARAM size = w->minimized ? 0 : MAKELPARAM(client.right, client.bottom);
    SendMessageA(w->handle, WM_SIZE, kind, size);
    // A child's rectangle is already relative to its parent's client area, as WM_MOVE wants it. A
    // top-level window reports its client origin on the screen, which lies below the menu bar.
    POINT origin = w->IsChild() ? POINT{w->rect.left, w->rect.top} : ClientOriginOnScreen(w);
    SendMessageA(w->handle, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
}

void DestroyTree(HWND handle);

// A window needs a window system. Without one the program cannot do its job,
// so it says why and how to run it instead, and ends with a failure code.
void ExitWithoutDisplay() {
    if (host::Available()) return;
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, host::LastError().c_str());
    std::exit(1);
}

}  // namespace

// The pointer is lent by the table and dies when DestroyTree erases the record. A window procedure
// can cause that during any SendMessageA, so code here looks the handle up again after sending.
// Creating other windows does not move a record, since the table holds it by unique_ptr.
Window* FindWindowRecord(HWND handle) {
    auto it = TheWindowTable().windows.find(handle);
    return it == TheWindowTable().windows.end() ? nullptr : it->second.get();
}

// Climbs the parent links and returns a top-level window unchanged. The result is null for null
// input or when a parent on the way has no record.
Window* TopLevelOf(Window* w) {
    while (w && w->IsChild()) w = FindWindowRecord(w->parent);
    return w;
}

// The list is a snapshot in creation order, so windows created or destroyed while a caller walks
// it do not disturb the iteration itself.
std::vector<Window*> TopLevelWindows() {
    std::vector<Window*> out;
    for (HWND h : TheWindowTable().order)
        if (Window* w = FindWindowRecord(h); w && !w->IsChild()) out.push_back(w);
    return out;
}

int MenuBarHeightOf(const Window* w) { return !w->IsChild() && w->menu ? kMenuBarHeight : 0; }

// Gives the client area in pixels of the top-level image. A child's rectangle counts from its
// parent's client corner, so the offsets add up on the way down: with a parent client area at
// {0,20}, a child at {10,5} starts at {10,25}.
RECT ClientRectInSurface(Window* w) {
    if (!w->IsChild()) {
        // A window lower than its menu bar gets a client area of height 0 instead of a negative
        // one.
        int top = std::min(MenuBarHeightOf(w), Height(w->rect));
        return RECT{0, top, Width(w->rect), Height(w->rect)};
    }
    Window* parent = FindWindowRecord(w->parent);
    RECT pc = parent ? ClientRectInSurface(parent) : RECT{};
    return RECT{pc.left + w->rect.left, pc.top + w->rect.top, pc.left + w->rect.right, pc.top + w->rect.bottom};
}

// Adds the top-level window's screen position to the offset inside its image: {100,200} and
// {10,25} give {110,225}. Without a top-level window the origin is {0,0}.
POINT ClientOriginOnScreen(Window* w) {
    Window* top = TopLevelOf(w);
    RECT inSurface = ClientRectInSurface(w);
    return top ? POINT{top->rect.left + inSurface.left, top->rect.top + inSurface.top} : POINT{0, 0};
}

// Fills in the system's limits, lets the window procedure change them through WM_GETMINMAXINFO,
// and passes the minimum on to the host. The maximum values are offered to the handler but not
// read back.
void UpdateMinimumSize(Window* w) {
    if (w->IsChild() || !w->surface) return;
    MINMAXINFO info{};
    info.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    info.ptMaxTrackSize = {GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    info.ptMaxSize = {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SendMessageA(w->handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    if (!FindWindowRecord(w->handle)) return;
    // The host is called just when the answer changed. minTrack keeps the window's own answer,
    // while the host gets at least 1 by 1.
    if (info.ptMinTrackSize.x != w->minTrack.x || info.ptMinTrackSize.y != w->minTrack.y) {
        w->minTrack = info.ptMinTrackSize;
        host::Current().setMinimumSize(w->surface, std::max<int>(1, info.ptMinTrackSize.x),
                                       std::max<int>(1, info.ptMinTrackSize.y));
    }
}

// The far edges are added in 64 bits and clamped, because coordinates come from the program and
// could overflow. With x = 2147483000 and cx = 1000 the right edge stops at 2147483647, so the
// rectangle can be narrower than asked.
RECT RectAt(int x, int y, int cx, int cy) {
    auto edge = [](int from, int size) {
        return static_cast<LONG>(std::clamp<int64_t>(int64_t(from) + size, INT32_MIN, INT32_MAX));
    };
    return RECT{x, y, edge(x, cx), edge(y, cy)};
}

// The common path for moving and resizing, used by SetWindowPos, ShowWindow and
// SetWindowFullscreen. The window may first change the request, then rectangle, image and host
// surface follow, and WM_WINDOWPOSCHANGED reports the result. False means that the window died in
// the first message or that no image of the new size could be allocated.
bool PlaceWindow(Window* w, RECT rect, UINT flags) {
    HWND handle = w->handle;
    WINDOWPOS pos{handle, nullptr, rect.left, rect.top, Width(rect), Height(rect), flags};
    if (!(flags & SWP_NOSENDCHANGING)) SendMessageA(handle, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    if (!(w = FindWindowRecord(handle))) return false;
    const RECT old = w->rect;
    // What the desktop and the device hold; children live inside their parent's pixels.
    const int most = w->IsChild() ? INT32_MAX : host::kMaxSurfaceSide;
    // Starts from the present rectangle so that SWP_NOMOVE and SWP_NOSIZE each keep their half of
    // it. The new values are taken from `pos` and not from `rect`, since the handler of
    // WM_WINDOWPOSCHANGING may have edited them.
    RECT placed = old;
    if (!(flags & SWP_NOMOVE)) placed = RectAt(pos.x, pos.y, Width(old), Height(old));
    // A negative size becomes 0, and a top-level window is held to the largest side the host
    // allows.
    if (!(flags & SWP_NOSIZE))
        placed = RectAt(placed.left, placed.top, std::clamp(pos.cx, 0, most), std::clamp(pos.cy, 0, most));
    w->rect = placed;
    bool moved = old.left != w->rect.left || old.top != w->rect.top;
    bool sized = Width(old) != Width(w->rect) || Height(old) != Height(w->rect);
    // SyncSurface reads w->rect, so the rectangle has to be set before the call and put back when
    // it fails; rectangle and image size must agree for drawing to stay inside the image.
    if (sized && !w->IsChild() && !SyncSurface(w)) {
        w->rect = old;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    if (!w->IsChild() && w->surface && (moved || sized))
        host::Current().setSurfaceRect(w->surface, w->rect.left, w->rect.top, Width(w->rect), Height(w->rect));
    // A child draws into shared pixels, so the place it left has to be painted by whatever lies
    // there. The whole top-level window is marked for that.
    if ((sized || moved) && w->IsChild()) {
        if (Window* top = TopLevelOf(w)) InvalidateAll(top);
    }
    if (flags & SWP_SHOWWINDOW) ShowWindow(handle, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(handle, SW_HIDE);
    // Showing or hiding sends messages that can destroy the window. The placement itself was done
    // by then, hence true.
    if (!FindWindowRecord(handle)) return true;
    // Reports the rectangle actually reached, with SWP_NOMOVE or SWP_NOSIZE added for what stayed
    // the same. A request for the size the window already has arrives marked SWP_NOSIZE.
    WINDOWPOS done{handle, nullptr, w->rect.left, w->rect.top, Width(w->rect), Height(w->rect), flags};
    if (!moved) done.flags |= SWP_NOMOVE;
    if (!sized) done.flags |= SWP_NOSIZE;
    SendMessageA(handle, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&done));
    return true;
}

namespace {

// Takes a window apart from the leaves up: children are gone before their parent gets
// WM_NCDESTROY. The list of children is copied because a destroyed child removes itself from it.
void DestroyTree(HWND handle) {
    Window* w = FindWindowRecord(handle);
    if (!w) return;
    for (HWND child : std::vector<HWND>(w->children)) DestroyTree(child);
    // The record is still in the table during this message, so the handler can reach its extra
    // bytes; FreeWindowState depends on that.
    SendMessageA(handle, WM_NCDESTROY, 0, 0);
    if (!(w = FindWindowRecord(handle))) return;
    if (w->surface) host::Current().destroySurface(w->surface);
    if (Window* parent = FindWindowRecord(w->parent)) std::erase(parent->children, handle);
    // A top-level window owns its menu, whether it was passed in or loaded from the class.
    if (w->menu && !w->IsChild()) DestroyMenu(w->menu);
    std::erase(TheWindowTable().order, handle);
    // This frees the record, so it comes last: the steps above still read the surface, parent and
    // menu from it.
    TheWindowTable().windows.erase(handle);
}

// Sends WM_DESTROY from the top down, the opposite of DestroyTree. A parent handling it still
// finds its children alive and can read their contents.
void SendDestroy(HWND handle) {
    Window* w = FindWindowRecord(handle);
    if (!w) return;
    SendMessageA(handle, WM_DESTROY, 0, 0);
    if (!(w = FindWindowRecord(handle))) return;
    for (HWND child : std::vector<HWND>(w->children)) SendDestroy(child);
}

}  // namespace

}  // namespace umbra::win32

using namespace umbra::win32;
namespace host = umbra::host;

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc) { return RegisterClassRecord(wc, false); }

// The common end of the class registration calls. The key ignores case, so "Button" and "BUTTON"
// are one class and the second registration fails. Returns 0 on failure, with the reason in the
// last error.
ATOM umbra::win32::RegisterClassRecord(const WNDCLASSEXA* wc, bool unicode) {
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc || wc->cbClsExtra < 0 || wc->cbWndExtra < 0 ||
        wc->cbClsExtra > 40 * 1024 || wc->cbWndExtra > 40 * 1024) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string key = ClassKey(wc->lpszClassName);
    if (Classes().count(key)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto cls = std::make_shared<WindowClass>();
    // The record keeps its own copy of the name, and info.lpszClassName is pointed at it below,
    // because the caller's string need not outlive the call.
    cls->name = IS_INTRESOURCE(wc->lpszClassName) ? key : wc->lpszClassName;
    cls->info = *wc;
    // A menu name in text form is copied for the same reason. An integer resource id carries its
    // value in the pointer itself and stays as it is.
    if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName)) {
        cls->menuName = wc->lpszMenuName;
        cls->info.lpszMenuName = cls->menuName.c_str();
    }
    cls->info.lpszClassName = cls->name.c_str();
    cls->extra.assign(static_cast<size_t>(wc->cbClsExtra), 0);
    cls->unicode = unicode;
    Classes()[key] = cls;
    return TheWindowTable().nextAtom++;
}

ATOM WINAPI RegisterClassA(const WNDCLASSA* wc) {
    if (!wc) return 0;
    // The older structure lacks the size field and the small icon; the rest is passed on field by
    // field.
    WNDCLASSEXA ex{sizeof(WNDCLASSEXA), wc->style,        wc->lpfnWndProc,   wc->cbClsExtra,
                   wc->cbWndExtra,      wc->hInstance,    wc->hIcon,         wc->hCursor,
                   wc->hbrBackground,   wc->lpszMenuName, wc->lpszClassName, nullptr};
    return RegisterClassExA(&ex);
}

// Refuses while a window of the class exists. The search compares class records and not names, so
// it also holds for windows registered under an atom.
BOOL WINAPI UnregisterClassA(LPCSTR name, HINSTANCE) {
    std::string key = ClassKey(name);
    auto it = Classes().find(key);
    if (it == Classes().end()) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    for (auto& [h, w] : TheWindowTable().windows)
        if (w->cls == it->second) return FALSE;  // still in use
    Classes().erase(it);
    return TRUE;
}

// The strings in `out` point into the class record and stay good until the class is unregistered.
BOOL WINAPI GetClassInfoA(HINSTANCE, LPCSTR name, LPWNDCLASSA out) {
    auto it = Classes().find(ClassKey(name));
    if (it == Classes().end() || !out) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    const WNDCLASSEXA& i = it->second->info;
    *out = WNDCLASSA{i.style, i.lpfnWndProc, i.cbClsExtra,    i.cbWndExtra,   i.hInstance,
                     i.hIcon, i.hCursor,     i.hbrBackground, i.lpszMenuName, i.lpszClassName};
    return TRUE;
}

// Builds the record, gives a top-level window its host surface and image, enters it in the table,
// and then runs the creation messages: WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, the notice to the
// parent, and at last showing. A handler can refuse or destroy the window on the way, and then the
// result is null.
HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                            int height, HWND parentHandle, HMENU menu, HINSTANCE instance, LPVOID param) {
    // Taken and cleared before the first early return, so that a wide title meant for this call
    // cannot end up on a later window.
    const char16_t* wideTitle = std::exchange(PendingWideTitle(), nullptr);
    auto it = Classes().find(ClassKey(className));
    if (it == Classes().end()) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    Window* parent = FindWindowRecord(parentHandle);
    if ((style & WS_CHILD) && !parent) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);  // a child needs a parent
        return nullptr;
    }
    auto owned = std::make_unique<Window>();
    Window* w = owned.get();
    w->handle = reinterpret_cast<HWND>(TheWindowTable().nextHandle);
    TheWindowTable().nextHandle += 4;
    w->cls = it->second;
    w->proc = it->second->info.lpfnWndProc;
    w->unicode = it->second->unicode;
    // Visibility lives in w->visible and begins as false; ShowWindow at the end of creation sets
    // it. GetWindowLongPtrA puts the bit back into the style it reports.
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->instance = instance;
    // The wide text comes first and the ANSI text is derived from it, so both hold the same title
    // whichever kind the caller gave.
    w->wideText = wideTitle ? wideTitle : WideFromAnsi(windowName ? windowName : "");
    w->text = AnsiFromWide(w->wideText);
    // The extra bytes start as zero, so WindowState returns null until a state has been attached.
    w->extra.assign(static_cast<size_t>(it->second->info.cbWndExtra), 0);
    if (w->IsChild()) {
        w->parent = parentHandle;
        // For a child window the menu argument carries the control id, not a menu.
        w->id = reinterpret_cast<UINT_PTR>(menu);
        if (x == CW_USEDEFAULT) x = y = 0;
        if (width == CW_USEDEFAULT) width = height = 0;
        w->rect = RectAt(x, y, std::max(0, width), std::max(0, height));
    } else {
        // A child given as owner is replaced by its top-level window, so owners are top-level at
        // creation.
        w->owner = parent ? TopLevelOf(parent)->handle : nullptr;
        w->menu = menu;
        if (!menu && it->second->info.lpszMenuName) w->menu = LoadMenuA(instance, it->second->info.lpszMenuName);
        ExitWithoutDisplay();
        if (width == CW_USEDEFAULT) width = 640, height = 480;
        // The host needs a surface of at least one pixel each way, so a requested size of 0
        // becomes 1.
        width = std::clamp(width, 1, host::kMaxSurfaceSide), height = std::clamp(height, 1, host::kMaxSurfaceSide);
        // CW_USEDEFAULT in x alone decides; y is then ignored and the host picks the place.
        bool placeIt = x == CW_USEDEFAULT;
        w->surface =
            host::Current().createSurface(Utf8FromWide(w->wideText).c_str(), placeIt ? host::kDefaultPosition : x,
                                          placeIt ? host::kDefaultPosition : y, width, height, false);
        if (!w->surface) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        // The host is asked where it put the surface, and the answer is used for a default
        // position. An explicit position and the size stay as requested, whatever the host
        // reports.
        int sx = x, sy = y, sw = width, sh = height;
        host::Current().getSurfaceRect(w->surface, &sx, &sy, &sw, &sh);
        if (placeIt) x = sx, y = sy;
        w->rect = RectAt(x, y, width, height);
        std::vector<uint32_t> icon;
        int iconWidth = 0, iconHeight = 0;
        if (IconPixels(it->second->info.hIcon, &icon, &iconWidth, &iconHeight))
            host::Current().setSurfaceIcon(w->surface, icon.data(), iconWidth, iconHeight);
        host::Current().setResizable(w->surface, (style & WS_THICKFRAME) != 0);
        host::Current().setBordered(w->surface, (style & WS_CAPTION) != 0);
    }
    w->normalRect = w->rect;
    HWND handle = w->handle;
    // The record enters the table before the first message, because messages find their window by
    // handle. `w` stays valid after the move, since the record itself does not change its address.
    TheWindowTable().windows.emplace(handle, std::move(owned));
    TheWindowTable().order.push_back(handle);
    if (parent && w->IsChild()) parent->children.push_back(handle);
    if (!w->IsChild()) {
        // Undone by hand instead of with DestroyWindow: the window has received no message yet and
        // should not be told of a destruction.
        if (!SyncSurface(w)) {
            host::Current().destroySurface(w->surface);
            std::erase(TheWindowTable().order, handle);
            TheWindowTable().windows.erase(handle);
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        // This sends WM_GETMINMAXINFO, which therefore arrives before WM_NCCREATE, as it does on
        // Windows. A window procedure has to cope with having no state at that point.
        UpdateMinimumSize(w);
        if (!(w = FindWindowRecord(handle))) return nullptr;
    }

    // Position and size are the final ones, with CW_USEDEFAULT already resolved, while the style
    // is the caller's and still contains WS_VISIBLE.
    CREATESTRUCTA cs{param,
                     instance,
                     menu,
                     parentHandle,
                     Height(w->rect),
                     Width(w->rect),
                     static_cast<int>(w->rect.top),
                     static_cast<int>(w->rect.left),
                     static_cast<LONG>(style),
                     windowName,
                     className,
                     exStyle};
    // The two creation messages refuse in different ways: WM_NCCREATE by returning 0, WM_CREATE by
    // returning -1. DestroyWindow then clears up, and just reports an error if the handler has
    // destroyed the window already.
    if (!SendMessageA(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) || !FindWindowRecord(handle)) {
        DestroyWindow(handle);
        return nullptr;
    }
    if (SendMessageA(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1 || !FindWindowRecord(handle)) {
        DestroyWindow(handle);
        return nullptr;
    }
    w = FindWindowRecord(handle);
    w->created = true;
    SendSizeAndMove(w);
    if (!FindWindowRecord(handle)) return nullptr;
    if (w->IsChild() && !(exStyle & WS_EX_NOPARENTNOTIFY))
        SendMessageA(w->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, w->id), reinterpret_cast<LPARAM>(handle));
    // Shown last, so that whatever WM_CREATE set up, such as child controls, is there for the
    // first painting. Showing sends messages too, hence the final check of the handle.
    if (style & WS_VISIBLE) ShowWindow(handle, SW_SHOW);
    return FindWindowRecord(handle) ? handle : nullptr;
}

// Owned windows go first, then the window is hidden, capture is released and the parent is told,
// and only then do WM_DESTROY (SendDestroy) and WM_NCDESTROY with the freeing (DestroyTree)
// follow.
BOOL WINAPI DestroyWindow(HWND handle) {
    Window* w = FindWindowRecord(handle);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // A handler may call DestroyWindow again for the same window during these messages; the flag
    // makes the inner call return without starting over.
    if (w->destroying) return TRUE;
    w->destroying = true;
    // Destroying an owned window changes `order`, so the loop walks a copy and looks each handle
    // up again.
    for (HWND h : std::vector<HWND>(TheWindowTable().order))
        if (Window* o = FindWindowRecord(h); o && o->owner == handle) DestroyWindow(h);
    if (!(w = FindWindowRecord(handle))) return TRUE;
    // Hiding goes through ShowWindow while the record is intact, because that hands activation to
    // the owner and moves the focus out of the window.
    if (w->visible) ShowWindow(handle, SW_HIDE);
    if (!(w = FindWindowRecord(handle))) return TRUE;
    if (GetCapture() == handle) ReleaseCapture();
    if (w->IsChild() && !(w->exStyle & WS_EX_NOPARENTNOTIFY))
        SendMessageA(w->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, w->id), reinterpret_cast<LPARAM>(handle));
    SendDestroy(handle);
    DestroyTree(handle);
    return TRUE;
}

LRESULT WINAPI CallWindowProcA(WNDPROC proc, HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(handle, message, wParam, lParam) : 0;
}

// Negative indices name fields of the record; the others are byte offsets into the extra bytes.
// Since 0 can be a stored value as well as a failure, the last error tells the two apart.
LONG_PTR WINAPI GetWindowLongPtrA(HWND handle, int index) {
    Window* w = FindWindowRecord(handle);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
    // Visible, minimised, maximised and disabled are kept as separate fields, so their style bits
    // are put together here on reading.
    case GWL_STYLE:
        return static_cast<LONG_PTR>(w->style | (w->visible ? WS_VISIBLE : 0) | (w->minimized ? WS_MINIMIZE : 0) |
                                     (w->maximized ? WS_MAXIMIZE : 0) | (w->enabled ? 0 : WS_DISABLED));
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->exStyle);
    case GWLP_ID: return static_cast<LONG_PTR>(w->id);
    case GWLP_USERDATA: return w->userData;
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->IsChild() ? w->parent : w->owner);
    default: break;
    }
    // The whole value has to fit: with 8 extra bytes and 8-byte values, index 0 passes and index 4
    // fails, as 4 + 8 = 12. The test for negative comes first because -4 would wrap in the
    // unsigned sum to 4 and pass.
    if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) {
        SetLastError(1413);  // ERROR_INVALID_INDEX
        return 0;
    }
    LONG_PTR v;
    // Copied byte by byte because an index need not be aligned for a LONG_PTR.
    std::memcpy(&v, w->extra.data() + index, sizeof v);
    return v;
}

// Returns the previous value, read through GetWindowLongPtrA so that both calls agree on what an
// index means. An index outside the extra bytes stores nothing.
LONG_PTR WINAPI SetWindowLongPtrA(HWND handle, int index, LONG_PTR value) {
    Window* w = FindWindowRecord(handle);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    LONG_PTR old = GetWindowLongPtrA(handle, index);
    switch (index) {
    case GWL_STYLE: {
        DWORD style = static_cast<DWORD>(value);
        STYLESTRUCT change{w->style, style};
        // The handler may edit styleNew, so the style is stored from `change` afterwards and not
        // from `value`.
        SendMessageA(handle, WM_STYLECHANGING, GWL_STYLE, reinterpret_cast<LPARAM>(&change));
        if (!(w = FindWindowRecord(handle))) return old;
        // These four bits are held in fields of their own; stored here as well, they would still
        // be reported after the window's state had changed.
        w->style = change.styleNew & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE | WS_DISABLED);
        if (w->IsChild() != ((static_cast<DWORD>(old) & WS_CHILD) != 0)) w->style ^= WS_CHILD;  // fixed at creation
        if (w->surface) {
            host::Current().setResizable(w->surface, (w->style & WS_THICKFRAME) != 0);
            host::Current().setBordered(w->surface, (w->style & WS_CAPTION) != 0);
        }
        SendMessageA(handle, WM_STYLECHANGED, GWL_STYLE, reinterpret_cast<LPARAM>(&change));
        return old;
    }
    case GWL_EXSTYLE: w->exStyle = static_cast<DWORD>(value); return old;
    case GWLP_ID: w->id = static_cast<UINT_PTR>(value); return old;
    case GWLP_USERDATA: w->userData = value; return old;
    case GWLP_WNDPROC:
        w->proc = reinterpret_cast<WNDPROC>(value);
        w->unicode = false;  // set through the A call: it takes A messages (the W call says otherwise)
        return old;
    case GWLP_HINSTANCE: w->instance = reinterpret_cast<HINSTANCE>(value); return old;
    case GWLP_HWNDPARENT:
        if (!w->IsChild()) w->owner = reinterpret_cast<HWND>(value);
        return old;
    default: break;
    }
    if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) {
        SetLastError(1413);
        return 0;
    }
    std::memcpy(w->extra.data() + index, &value, sizeof value);
    return old;
}

// Reads a LONG that sits too near the end of the extra bytes for a pointer-wide read. With 4 extra
// bytes, index 0 fits a LONG (4 <= 4) but not a LONG_PTR (8 > 4). Other indices go through
// GetWindowLongPtrA and are cut to 32 bits.
LONG WINAPI GetWindowLongA(HWND handle, int index) {
    Window* w = FindWindowRecord(handle);
    if (w && index >= 0 && static_cast<size_t>(index) + sizeof(LONG) <= w->extra.size() &&
        static_cast<size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) {
        LONG v;
        std::memcpy(&v, w->extra.data() + index, sizeof v);
        return v;
    }
    return static_cast<LONG>(GetWindowLongPtrA(handle, index));
}

LONG WINAPI SetWindowLongA(HWND handle, int index, LONG value) {
    Window* w = FindWindowRecord(handle);
    // The same test as in GetWindowLongA, so a value stored in the last four bytes is read back
    // from the same place.
    if (w && index >= 0 && static_cast<size_t>(index) + sizeof(LONG) <= w->extra.size() &&
        static_cast<size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) {
        LONG old;
        std::memcpy(&old, w->extra.data() + index, sizeof old);
        std::memcpy(w->extra.data() + index, &value, sizeof value);
        return old;
    }
    // Styles are bit sets of 32 bits: keep them unsigned on the way in.
    LONG_PTR v =
        (index == GWL_STYLE || index == GWL_EXSTYLE) ? static_cast<LONG_PTR>(static_cast<DWORD>(value)) : value;
    return static_cast<LONG>(SetWindowLongPtrA(handle, index, v));
}

// Class values and class extra bytes are shared by all windows of the class, so the handle serves
// just to find the class.
ULONG_PTR WINAPI GetClassLongPtrA(HWND handle, int index) {
    Window* w = FindWindowRecord(handle);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    const WNDCLASSEXA& i = w->cls->info;
    switch (index) {
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(i.hCursor);
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(i.hIcon);
    case GCLP_HICONSM: return reinterpret_cast<ULONG_PTR>(i.hIconSm);
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(i.hbrBackground);
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(i.lpfnWndProc);
    case GCLP_MENUNAME: return reinterpret_cast<ULONG_PTR>(i.lpszMenuName);
    case GCL_STYLE: return i.style;
    case GCL_CBWNDEXTRA: return static_cast<ULONG_PTR>(i.cbWndExtra);
    case GCL_CBCLSEXTRA: return static_cast<ULONG_PTR>(i.cbClsExtra);
    default: break;
    }
    if (index < 0 || static_cast<size_t>(index) + sizeof(ULONG_PTR) > w->cls->extra.size()) {
        SetLastError(1413);
        return 0;
    }
    ULONG_PTR v;
    std::memcpy(&v, w->cls->extra.data() + index, sizeof v);
    return v;
}

// The change is seen through every window of the class. A new GCLP_WNDPROC applies to windows
// created later, because existing ones took their own copy of the procedure at creation.
ULONG_PTR WINAPI SetClassLongPtrA(HWND handle, int index, LONG_PTR value) {
    Window* w = FindWindowRecord(handle);
    if (!w) return 0;
    ULONG_PTR old = GetClassLongPtrA(handle, index);
    WNDCLASSEXA& i = w->cls->info;
    switch (index) {
    case GCLP_HCURSOR: i.hCursor = reinterpret_cast<HCURSOR>(value); break;
    case GCLP_HICON: i.hIcon = reinterpret_cast<HICON>(value); break;
    case GCLP_HICONSM: i.hIconSm = reinterpret_cast<HICON>(value); break;
    case GCLP_HBRBACKGROUND: i.hbrBackground = reinterpret_cast<HBRUSH>(value); break;
    case GCLP_WNDPROC: i.lpfnWndProc = reinterpret_cast<WNDPROC>(value); break;
    case GCL_STYLE: i.style = static_cast<UINT>(value); break;
    default:
        // Negative indices not listed above end here too and return 0 with nothing changed.
        if (index < 0 || static_cast<size_t>(index) + sizeof(ULONG_PTR) > w->cls->extra.size()) return 0;
        std::memcpy(w->cls->extra.data() + index, &value, sizeof value);
    }
    return old;
}

DWORD WINAPI GetClassLongA(HWND handle, int index) { return static_cast<DWORD>(GetClassLongPtrA(handle, index)); }

BOOL WINAPI GetWindowRect(HWND handle, LPRECT out) {
    Window* w = FindWindowRecord(handle);
    if (!w || !out) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // A child's rectangle is relative to its parent's client area: at {10,5} in a parent whose
    // client origin is {100,220} on the screen, it is reported at {110,225}.
    if (w->IsChild()) {
        POINT origin = ClientOriginOnScreen(FindWindowRecord(w->parent));
        *out = w->rect;
        OffsetRect(out, origin.x, origin.y);
    } else {
        *out = w->rect;
    }
    return TRUE;
}

// Left and top are 0, so right and bottom are the client width and height, and callers read them
// as such.
BOOL WINAPI GetClientRect(HWND handle, LPRECT out) {
    Window* w = FindWindowRecord(handle);
    if (!w || !out) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    RECT c = ClientRectInSurface(w);
    *out = RECT{0, 0, Width(c), Height(c)};
    return TRUE;
}

BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD) {
    if (!rect) return FALSE;
    // The frame and title bar belong to the host's window manager; only the
    // menu bar is ours.
    if (menu && !(style & WS_CHILD)) rect->top -= kMenuBarHeight;
    return TRUE;
}

BOOL WINAPI AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

// Stacking requests are logged at most; place, size and visibility are handed to PlaceWindow.
BOOL WINAPI SetWindowPos(HWND handle, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    Window* w = FindWindowRecord(handle);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The desktop's window manager stacks top-level windows, and children stay
    // in creation order.
    if (!(flags & SWP_NOZORDER) && insertAfter != HWND_TOP && insertAfter != HWND_NOTOPMOST)
        UMBRA_FIXME("the z-order is not changed (%s)", insertAfter == HWND_TOPMOST  ? "HWND_TOPMOST"
                                                       : insertAfter == HWND_BOTTOM ? "HWND_BOTTOM"
                                                                                    : "after a window");
    if (w->fullscreen && !(flags & SWP_NOSIZE)) flags |= SWP_NOSIZE | SWP_NOMOVE;  // the display holds it
    // A maximised window stays maximised when placed, as on Windows: only the
    // user's restore (or ShowWindow) takes it out of that state.
    return PlaceWindow(w, RectAt(x, y, cx, cy), flags) ? TRUE : FALSE;
}

BOOL WINAPI MoveWindow(HWND handle, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(handle, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// Returns whether the window was visible before, not whether the call worked. The messages sent
// here may destroy the window, so `w` is tested again in the cases below.
BOOL WINAPI ShowWindow(HWND handle, int command) {
    Window* w = FindWindowRecord(handle);
    if (!w) return FALSE;
    BOOL wasVisible = w->visible ? TRUE : FALSE;
    const auto& host = host::Current();
    // Captures `w` by reference and sets it to null when the handler of WM_SHOWWINDOW destroyed
    // the window. An unchanged visibility sends no message.
    auto setVisible = [&](bool visible) {
        if (w->visible == visible) return;
        SendMessageA(handle, WM_SHOWWINDOW, visible, 0);
        if (!(w = FindWindowRecord(handle))) return;
        w->visible = visible;
        if (w->surface) host.showSurface(w->surface, visible);
        if (visible)
            InvalidateAll(TopLevelOf(w));
        else if (w->IsChild()) {
            // Hiding a child uncovers pixels it shared with its parent, so the whole top-level
            // window is painted again.
            if (Window* top = TopLevelOf(w)) InvalidateAll(top);
        }
    };
    switch (command) {
    case SW_HIDE:
        setVisible(false);
        // A hidden window should not stay active, so a visible owner takes over, as when a dialog
        // closes.
        if (w && !w->IsChild() && ActiveWindow() == handle) {
            Window* owner = FindWindowRecord(w->owner);
            if (owner && owner->visible) ActivateWindow(owner->handle);
        }
        // Keyboard focus must not remain inside a hidden window, whether on the window itself or
        // on a descendant. It goes to the parent of a child, and to no window otherwise.
        if (w && GetFocus() && (GetFocus() == handle || IsChild(handle, GetFocus())))
            SetFocus(w->IsChild() ? w->parent : nullptr);
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
        // A minimised window still counts as visible in Win32 terms, so it is made visible first.
        setVisible(true);
        if (w && !w->IsChild() && !w->minimized) {
            w->minimized = true;
            ++w->minimizeCount;
            host.minimize(w->surface);
            SendMessageA(handle, WM_SIZE, SIZE_MINIMIZED, 0);
        }
        break;
    case SW_MAXIMIZE:
        setVisible(true);
        if (w && !w->IsChild() && !w->maximized) {
            // normalRect is the place to which SW_RESTORE brings the window back.
            if (!w->minimized) w->normalRect = w->rect;
            w->minimized = false;
            // Set before PlaceWindow runs, so handlers of the messages it sends already see the
            // window as maximised.
            w->maximized = true;
            host.maximize(w->surface);
            std::vector<host::Display> displays = host.displays();
            const host::Display& d = displays.front();
            PlaceWindow(w, RECT{d.x, d.y, d.x + d.desktop.width, d.y + d.desktop.height}, SWP_NOZORDER);
        }
        if (w) ActivateWindow(TopLevelOf(w)->handle);
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT:
        setVisible(true);
        if (w && !w->IsChild() && (w->minimized || w->maximized)) {
            bool wasMaximized = w->maximized && !w->minimized;
            w->minimized = false;
            w->maximized = false;
            host.restore(w->surface);
            if (wasMaximized) {
                PlaceWindow(w, w->normalRect, SWP_NOZORDER);
            } else {
                // Minimising did not touch w->rect, so there is nothing to place. The program was
                // last told of SIZE_MINIMIZED, though, and has to hear its real size again.
                SendSizeAndMove(w);
                if ((w = FindWindowRecord(handle))) InvalidateAll(w);  // shown again: painted again
            }
        }
        if (w && !w->IsChild()) ActivateWindow(handle);
        break;
    case SW_SHOWNA:
    case SW_SHOWNOACTIVATE: setVisible(true); break;
    default:  // SW_SHOW
        setVisible(true);
        if (w && !w->IsChild()) ActivateWindow(handle);
        break;
    }
    return wasVisible;
}

BOOL WINAPI IsWindow(HWND handle) { return FindWindowRecord(handle) ? TRUE : FALSE; }

// A window counts as visible when it and all its parents are. An unknown handle skips the loop, so
// the lookup at the end is what makes it FALSE.
BOOL WINAPI IsWindowVisible(HWND handle) {
    for (Window* w = FindWindowRecord(handle); w; w = w->IsChild() ? FindWindowRecord(w->parent) : nullptr)
        if (!w->visible) return FALSE;
    return FindWindowRecord(handle) ? TRUE : FALSE;
}

BOOL WINAPI IsIconic(HWND handle) {
    Window* w = FindWindowRecord(handle);
    return w && w->minimized;
}

BOOL WINAPI IsZoomed(HWND handle) {
    Window* w = FindWindowRecord(handle);
    return w && w->maximized;
}

// Looks for `parent` at any depth above `handle`. A window is not its own child, and ownership
// does not count.
BOOL WINAPI IsChild(HWND parent, HWND handle) {
    for (Window* w = FindWindowRecord(handle); w && w->IsChild(); w = FindWindowRecord(w->parent))
        if (w->parent == parent) return TRUE;
    return FALSE;
}

// A popup answers with its owner; another top-level window answers null even if it has one.
HWND WINAPI GetParent(HWND handle) {
    Window* w = FindWindowRecord(handle);
    if (!w) return nullptr;
    if (w->IsChild()) return w->parent;
    return (w->style & WS_POPUP) ? w->owner : nullptr;
}

// Siblings are the parent's children, or all top-level windows, in creation order. Among A, B and
// C, the next after B is C and the previous is A; past either end the result is null.
HWND WINAPI GetWindow(HWND handle, UINT relation) {
    Window* w = FindWindowRecord(handle);
    if (!w) return nullptr;
    if (relation == GW_OWNER) return w->IsChild() ? nullptr : w->owner;
    if (relation == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
    std::vector<HWND> siblings;
    if (Window* parent = w->IsChild() ? FindWindowRecord(w->parent) : nullptr)
        siblings = parent->children;
    else
        for (Window* t : TopLevelWindows()) siblings.push_back(t->handle);
    auto it = std::find(siblings.begin(), siblings.end(), handle);
    switch (relation) {
    case GW_HWNDFIRST: return siblings.front();
    case GW_HWNDLAST: return siblings.back();
    case GW_HWNDNEXT: return it + 1 < siblings.end() ? *(it + 1) : nullptr;
    case GW_HWNDPREV: return it > siblings.begin() ? *(it - 1) : nullptr;
    default: return nullptr;
    }
}

// A fixed handle just below the first one handed out, so it cannot clash with a created window.
// There is no record behind it.
HWND WINAPI GetDesktopWindow(void) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10000)); }

// Searches direct children alone, in creation order, so the first one wins when an id is used
// twice.
HWND WINAPI GetDlgItem(HWND dialog, int id) {
    Window* w = FindWindowRecord(dialog);
    if (!w) return nullptr;
    for (HWND child : w->children)
        if (Window* c = FindWindowRecord(child); c && static_cast<int>(c->id) == id) return child;
    SetLastError(1421);  // ERROR_CONTROL_ID_NOT_FOUND
    return nullptr;
}

int WINAPI GetDlgCtrlID(HWND handle) {
    Window* w = FindWindowRecord(handle);
    return w && w->IsChild() ? static_cast<int>(w->id) : 0;
}

LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SendMessageA(item, message, wParam, lParam) : 0;
}

// Returns whether the window was disabled before, as Windows does, so FALSE is no sign of failure
// for a valid handle. WM_ENABLE is sent on a real change only.
BOOL WINAPI EnableWindow(HWND handle, BOOL enable) {
    Window* w = FindWindowRecord(handle);
    if (!w) return FALSE;
    BOOL wasDisabled = w->enabled ? FALSE : TRUE;
    if (w->enabled == (enable != FALSE)) return wasDisabled;
    w->enabled = enable != FALSE;
    // A disabled window must not keep receiving keys, so the focus is taken away before it learns
    // of the change.
    if (!w->enabled && (GetFocus() == handle || IsChild(handle, GetFocus()))) SetFocus(nullptr);
    SendMessageA(handle, WM_ENABLE, enable, 0);
    // A control may look different when disabled, so a child is painted again.
    if ((w = FindWindowRecord(handle)) && w->IsChild()) InvalidateRect(handle, nullptr, TRUE);
    return wasDisabled;
}

BOOL WINAPI IsWindowEnabled(HWND handle) {
    Window* w = FindWindowRecord(handle);
    return w && w->enabled;
}

BOOL WINAPI SetWindowTextA(HWND handle, LPCSTR text) {
    if (!FindWindowRecord(handle)) return FALSE;
    // The text travels as a message, so a window procedure that handles WM_SETTEXT itself gets to
    // see it.
    return SendMessageA(handle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int WINAPI GetWindowTextA(HWND handle, LPSTR out, int max) {
    if (!out || max <= 0) return 0;
    // Terminated first, so the caller has an empty string even when the handle turns out to be
    // unknown.
    out[0] = '\0';
    if (!FindWindowRecord(handle)) return 0;
    return static_cast<int>(SendMessageA(handle, WM_GETTEXT, static_cast<WPARAM>(max), reinterpret_cast<LPARAM>(out)));
}

int WINAPI GetWindowTextLengthA(HWND handle) {
    return FindWindowRecord(handle) ? static_cast<int>(SendMessageA(handle, WM_GETTEXTLENGTH, 0, 0)) : 0;
}

// With a client origin of {110,225}, the screen point {115,230} becomes {5,5}. ClientToScreen is
// the reverse.
BOOL WINAPI ScreenToClient(HWND handle, LPPOINT p) {
    Window* w = FindWindowRecord(handle);
    if (!w || !p) return FALSE;
    POINT origin = ClientOriginOnScreen(w);
    p->x -= origin.x, p->y -= origin.y;
    return TRUE;
}

BOOL WINAPI ClientToScreen(HWND handle, LPPOINT p) {
    Window* w = FindWindowRecord(handle);
    if (!w || !p) return FALSE;
    POINT origin = ClientOriginOnScreen(w);
    p->x += origin.x, p->y += origin.y;
    return TRUE;
}

// A handle without a record, null among them, stands for the screen with origin {0,0}. The shift
// is the difference of the two origins: from a window at {110,225} to the screen it adds 110 and
// 225. It is also returned, packed into two 16-bit halves.
int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    POINT a{0, 0}, b{0, 0};
    if (Window* w = FindWindowRecord(from)) a = ClientOriginOnScreen(w);
    if (Window* w = FindWindowRecord(to)) b = ClientOriginOnScreen(w);
    for (UINT i = 0; points && i < count; ++i) points[i].x += a.x - b.x, points[i].y += a.y - b.y;
    return MAKELONG(static_cast<WORD>(a.x - b.x), static_cast<WORD>(a.y - b.y));
}

// Worked out anew from the host's displays at each call, so a change of displays shows at once.
// With no display reported, a 1024 by 768 one is assumed.
int WINAPI GetSystemMetrics(int index) {
    std::vector<umbra::host::Display> displays = umbra::host::Current().displays();
    umbra::host::DisplayMode primary = displays.empty() ? umbra::host::DisplayMode{1024, 768, 60} : displays[0].desktop;
    // The virtual screen is the box around all displays. A 1920 wide primary with a 1280 wide one
    // to its left at x = -1280 gives left -1280, right 1920 and a width of 3200.
    int left = 0, top = 0, right = primary.width, bottom = primary.height;
    for (const auto& d : displays) {
        left = std::min(left, d.x), top = std::min(top, d.y);
        right = std::max(right, d.x + d.desktop.width), bottom = std::max(bottom, d.y + d.desktop.height);
    }
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
    case SM_CXMAXIMIZED: return primary.width;
    case SM_CYSCREEN:
    case SM_CYFULLSCREEN:
    case SM_CYMAXIMIZED: return primary.height;
    case SM_XVIRTUALSCREEN: return left;
    case SM_YVIRTUALSCREEN: return top;
    case SM_CXVIRTUALSCREEN: return right - left;
    case SM_CYVIRTUALSCREEN: return bottom - top;
    // At least one, in line with the display assumed above when the host reports none.
    case SM_CMONITORS: return static_cast<int>(std::max<size_t>(1, displays.size()));
    case SM_CYMENU: return kMenuBarHeight;
    case SM_CYCAPTION: return 0;  // drawn by the host's window manager, outside our rectangles
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    // Zero because the frame is drawn outside our rectangles; a program that adds frame widths to
    // a client size still gets the right window size, as with AdjustWindowRectEx.
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
    case SM_CXFRAME:
    case SM_CYFRAME: return 0;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL: return 17;
    // These minimum sizes are also what UpdateMinimumSize offers before the window procedure has
    // its say.
    case SM_CXMINTRACK: return 136;
    case SM_CYMINTRACK: return 39;
    case SM_CXMIN: return 136;
    case SM_CYMIN: return 39;
    case SM_CXSIZE:
    case SM_CYSIZE: return 18;
    default: UMBRA_FIXME("metric %d is not offered", index); return 0;
    }
}
