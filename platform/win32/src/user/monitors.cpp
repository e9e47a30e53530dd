// Monitors and the desktop's metrics for programs: one monitor per display of
// the host, the primary first; monitor i is the HMONITOR i + 1, as the
// Direct3D adapters report theirs. SystemParametersInfo answers what programs
// read: the work area (the display less the desktop's panels), wheel and
// keyboard rates, and the accessibility settings, all off.
#include "unicode.h"
#include "user.h"

#include "umbra/trace.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <vector>

namespace umbra::win32 {
namespace {

// Asks the host anew on each call and never returns an empty list: callers use the first entry
// unchecked.
std::vector<host::Display> Displays() {
    std::vector<host::Display> displays = host::Current().displays();
    if (displays.empty()) {
        host::Display d;
        d.desktop = {1024, 768, 60};
        displays.push_back(d);
    }
    return displays;
}

// Right and bottom are exclusive, so displays side by side share an edge value but no pixel.
RECT RectOf(const host::Display& d) { return RECT{d.x, d.y, d.x + d.desktop.width, d.y + d.desktop.height}; }

RECT WorkRectOf(const host::Display& d) {
    // A host that reports no work area gets the whole display.
    if (d.workWidth <= 0 || d.workHeight <= 0) return RectOf(d);
    return RECT{d.workX, d.workY, d.workX + d.workWidth, d.workY + d.workHeight};
}

// The added 1 keeps the first monitor from being a null handle, which means "none".
HMONITOR MonitorAt(size_t index) { return reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(index + 1)); }

// The display a monitor handle names, or -1.
int IndexOf(HMONITOR monitor, size_t count) {
    // Handles are checked against the current count, so with two displays only 1 and 2 pass; 0 and
    // 3 give -1.
    uintptr_t value = reinterpret_cast<uintptr_t>(monitor);
    return value >= 1 && value <= count ? static_cast<int>(value - 1) : -1;
}

// Zero inside the rectangle. The 1 added on the right and bottom makes up for their exclusive
// edges: for a display of 1024 by 768 the point (1026, 770) is 3 off both ways, giving 9 + 9 = 18.
long long DistanceSquared(const RECT& r, POINT p) {
    long long dx = p.x < r.left ? r.left - p.x : p.x >= r.right ? p.x - r.right + 1 : 0;
    long long dy = p.y < r.top ? r.top - p.y : p.y >= r.bottom ? p.y - r.bottom + 1 : 0;
    return dx * dx + dy * dy;
}

// What a look-up that found no monitor gives, by the caller's flags.
HMONITOR Fallback(DWORD flags, POINT nearTo) {
    // The flags are compared whole, not as bits; a value that is neither constant gives null.
    if (flags == MONITOR_DEFAULTTOPRIMARY) return MonitorAt(0);
    if (flags != MONITOR_DEFAULTTONEAREST) return nullptr;
    std::vector<host::Display> displays = Displays();
    size_t best = 0;
    long long bestDistance = LLONG_MAX;
    // The strict comparison leaves a tie with the lower index.
    for (size_t i = 0; i < displays.size(); ++i)
        if (long long d = DistanceSquared(RectOf(displays[i]), nearTo); d < bestDistance) best = i, bestDistance = d;
    return MonitorAt(best);
}

// Picks the display with the largest overlap. With displays at 0 to 1920 and 1920 to 3840, a
// window from 1800 to 2200 overlaps them by 120 and 280 columns, so the second wins. Equal areas
// go to the lower index.
HMONITOR FromRect(const RECT& rect, DWORD flags) {
    std::vector<host::Display> displays = Displays();
    size_t best = 0;
    long long bestArea = 0;
    for (size_t i = 0; i < displays.size(); ++i) {
        RECT display = RectOf(displays[i]), overlap;
        if (!IntersectRect(&overlap, &display, &rect)) continue;
        long long area = static_cast<long long>(overlap.right - overlap.left) * (overlap.bottom - overlap.top);
        if (area > bestArea) best = i, bestArea = area;
    }
    if (bestArea > 0) return MonitorAt(best);
    // An empty rectangle still names the monitor under its corner.
    if (rect.right <= rect.left || rect.bottom <= rect.top) return MonitorFromPoint(POINT{rect.left, rect.top}, flags);
    // Nothing overlaps, so the nearest monitor is judged from the rectangle's centre.
    return Fallback(flags, POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
}

// GetMonitorInfo for either width of the device name.
template <typename Extended, typename Name>
BOOL MonitorInfo(HMONITOR monitor, LPMONITORINFO info, Name&& setName) {
    std::vector<host::Display> displays = Displays();
    int index = IndexOf(monitor, displays.size());
    // The caller's cbSize tells which structure it passed, so it must be set beforehand and match
    // one of the two sizes exactly. A handle whose display has gone fails here as well.
    if (!info || index < 0 || (info->cbSize != sizeof(MONITORINFO) && info->cbSize != sizeof(Extended))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const host::Display& d = displays[static_cast<size_t>(index)];
    info->rcMonitor = RectOf(d);
    info->rcWork = WorkRectOf(d);
    info->dwFlags = index == 0 ? MONITORINFOF_PRIMARY : 0;
    // Only the extended structure has room for a name; writing one into the plain MONITORINFO
    // would run past its end.
    if (info->cbSize == sizeof(Extended)) {
        char name[CCHDEVICENAME];
        // Numbered from 1 like the handles: index 0 becomes \\.\DISPLAY1.
        std::snprintf(name, sizeof name, "\\\\.\\DISPLAY%d", index + 1);
        setName(static_cast<Extended*>(info), name);
    }
    return TRUE;
}

// A structure of a known size that SystemParametersInfo fills.
template <typename Settings>
BOOL FillSettings(PVOID out, DWORD flags) {
    // Works for structures with cbSize and dwFlags members. The size must match before anything is
    // written, as it shows that the caller's buffer is the expected structure.
    auto* s = static_cast<Settings*>(out);
    if (!s || s->cbSize != sizeof(Settings)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Saved because the reset below zeroes every member, the size included.
    UINT size = s->cbSize;
    *s = Settings{};
    s->cbSize = size;
    s->dwFlags = flags;
    return TRUE;
}

// Serves the A and W calls alike, since no action handled here passes a string. The param value is
// used only in the trace line.
BOOL Parameters(UINT action, UINT param, PVOID out) {
    auto uintOut = [&](UINT value) {
        if (!out) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        *static_cast<UINT*>(out) = value;
        return TRUE;
    };
    switch (action) {
    case SPI_GETWORKAREA:
        // The work area is that of the primary monitor; others are read through GetMonitorInfo.
        if (!out) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        *static_cast<RECT*>(out) = WorkRectOf(Displays().front());
        return TRUE;
    case SPI_GETWHEELSCROLLLINES:
    case SPI_GETWHEELSCROLLCHARS: return uintOut(3);
    case SPI_GETKEYBOARDDELAY: return uintOut(1);
    case SPI_GETKEYBOARDSPEED: return uintOut(31);
    case SPI_GETMOUSEHOVERTIME: return uintOut(400);
    case SPI_GETMOUSEHOVERWIDTH:
    case SPI_GETMOUSEHOVERHEIGHT: return uintOut(4);
    case SPI_GETCARETWIDTH:
    case SPI_GETFOCUSBORDERWIDTH:
    case SPI_GETFOCUSBORDERHEIGHT: return uintOut(1);
    case SPI_GETSCREENSAVEACTIVE: return uintOut(FALSE);
    case SPI_GETFONTSMOOTHING: return uintOut(TRUE);
    // Nothing of these is switched on, and nothing holds them: setting them
    // (as games do to keep the shortcut keys quiet) is accepted.
    case SPI_GETSTICKYKEYS: return FillSettings<STICKYKEYS>(out, SKF_AVAILABLE);
    case SPI_GETTOGGLEKEYS: return FillSettings<TOGGLEKEYS>(out, TKF_AVAILABLE);
    case SPI_GETFILTERKEYS: return FillSettings<FILTERKEYS>(out, FKF_AVAILABLE);
    // The values are dropped, so a later read still gives the fixed answer above.
    case SPI_SETSTICKYKEYS:
    case SPI_SETTOGGLEKEYS:
    case SPI_SETFILTERKEYS: return out ? TRUE : FALSE;
    default:
        UMBRA_FIXME("SystemParametersInfo action 0x%04X (param %u) is not offered", action, param);
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
}

}  // namespace
}  // namespace umbra::win32

using namespace umbra::win32;
namespace host = umbra::host;

HMONITOR WINAPI MonitorFromPoint(POINT point, DWORD flags) {
    std::vector<host::Display> displays = Displays();
    for (size_t i = 0; i < displays.size(); ++i) {
        RECT r = RectOf(displays[i]);
        // PtInRect leaves out the right and bottom edges, so a point on a shared border belongs to
        // the display that starts there.
        if (PtInRect(&r, point)) return MonitorAt(i);
    }
    return Fallback(flags, point);
}

HMONITOR WINAPI MonitorFromRect(LPCRECT rect, DWORD flags) {
    // Without a rectangle there is no place to measure from, so "nearest" turns into the primary
    // monitor and the empty point goes unused. MonitorFromWindow does the same for a window
    // without a rectangle.
    if (!rect) return Fallback(flags == MONITOR_DEFAULTTONEAREST ? MONITOR_DEFAULTTOPRIMARY : flags, POINT{});
    return FromRect(*rect, flags);
}

HMONITOR WINAPI MonitorFromWindow(HWND window, DWORD flags) {
    RECT rect;
    if (!GetWindowRect(window, &rect))
        return Fallback(flags == MONITOR_DEFAULTTONEAREST ? MONITOR_DEFAULTTOPRIMARY : flags, POINT{});
    return FromRect(rect, flags);
}

BOOL WINAPI GetMonitorInfoA(HMONITOR monitor, LPMONITORINFO info) {
    return MonitorInfo<MONITORINFOEXA>(monitor, info, [](MONITORINFOEXA* ex, const char* name) {
        CopyOut(std::string_view(name), ex->szDevice, CCHDEVICENAME);
    });
}

BOOL WINAPI GetMonitorInfoW(HMONITOR monitor, LPMONITORINFO info) {
    return MonitorInfo<MONITORINFOEXW>(monitor, info, [](MONITORINFOEXW* ex, const char* name) {
        // The name is built in narrow characters for both forms and widened only here.
        CopyOut(WideFromAnsi(name), ex->szDevice, CCHDEVICENAME);
    });
}

BOOL WINAPI EnumDisplayMonitors(HDC dc, LPCRECT clip, MONITORENUMPROC callback, LPARAM data) {
    if (!callback) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (dc) UMBRA_FIXME("the device context is not used to limit the monitors");
    // The list is a local copy, so the walk is not disturbed by what the callback does.
    std::vector<host::Display> displays = Displays();
    for (size_t i = 0; i < displays.size(); ++i) {
        RECT r = RectOf(displays[i]), overlap = r;
        // A display outside the clip is skipped; otherwise the callback gets just the shared part,
        // or the whole display when there is no clip.
        if (clip && !IntersectRect(&overlap, &r, clip)) continue;
        if (!callback(MonitorAt(i), dc, &overlap, data)) break;
    }
    return TRUE;
}

BOOL WINAPI SystemParametersInfoA(UINT action, UINT param, PVOID out, UINT) { return Parameters(action, param, out); }

BOOL WINAPI SystemParametersInfoW(UINT action, UINT param, PVOID out, UINT) { return Parameters(action, param, out); }

BOOL WINAPI SetProcessDPIAware(void) { return TRUE; }

// The DPI is fixed at 96 for every known window, and 0 marks an unknown handle. SetProcessDPIAware
// therefore has nothing to switch.
UINT WINAPI GetDpiForWindow(HWND window) { return FindWindowRecord(window) ? USER_DEFAULT_SCREEN_DPI : 0; }

UINT WINAPI GetDpiForSystem(void) { return USER_DEFAULT_SCREEN_DPI; }
