// TrackMouseEvent: a window asks to hear when the pointer leaves its client
// area (WM_MOUSELEAVE) or its frame (WM_NCMOUSELEAVE, with TME_NONCLIENT). The
// mouse input code says where the pointer is after every move; a leave is
// posted once, and ends the tracking, as on Windows. A request for a window
// the pointer is not over gets its leave message at once.
#include "user.h"

#include "umbra/trace.h"

#include <utility>

namespace umbra::win32 {
namespace {

struct Tracking {
    HWND overWindow = nullptr;  // where the pointer is
    bool overClient = false;
    HWND client = nullptr;     // tracked for leaving its client area
    HWND nonClient = nullptr;  // tracked for leaving its frame
};

Tracking& TheTracking() {
    static Tracking tracking;
    return tracking;
}

bool OverClientOf(HWND window) {
    const Tracking& t = TheTracking();
    return t.overWindow == window && t.overClient;
}

bool OverFrameOf(HWND window) {
    const Tracking& t = TheTracking();
    return t.overWindow == window && !t.overClient;
}

void Leave(HWND* tracked, UINT message) {
    HWND window = std::exchange(*tracked, nullptr);
    if (FindWindowRecord(window)) PostMessageA(window, message, 0, 0);
}

void CheckLeaves() {
    Tracking& t = TheTracking();
    if (t.client && !OverClientOf(t.client)) Leave(&t.client, WM_MOUSELEAVE);
    if (t.nonClient && !OverFrameOf(t.nonClient)) Leave(&t.nonClient, WM_NCMOUSELEAVE);
}

}  // namespace

void TrackPointer(HWND window, bool client) {
    Tracking& t = TheTracking();
    t.overWindow = window;
    t.overClient = window && client;
    CheckLeaves();
}

}  // namespace umbra::win32

using namespace umbra::win32;

BOOL WINAPI TrackMouseEvent(LPTRACKMOUSEEVENT request) {
    if (!request || request->cbSize != sizeof(TRACKMOUSEEVENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Tracking& t = TheTracking();
    const DWORD flags = request->dwFlags;
    if (flags & TME_QUERY) {
        const bool frame = t.nonClient != nullptr && t.client == nullptr;
        request->hwndTrack = t.client ? t.client : t.nonClient;
        request->dwFlags = request->hwndTrack ? TME_LEAVE | (frame ? TME_NONCLIENT : 0) : 0;
        request->dwHoverTime = 0;
        return TRUE;
    }
    if (!FindWindowRecord(request->hwndTrack)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    HWND* slot = (flags & TME_NONCLIENT) ? &t.nonClient : &t.client;
    if (flags & TME_CANCEL) {
        if ((flags & TME_LEAVE) && *slot == request->hwndTrack) *slot = nullptr;
        return TRUE;
    }
    if (flags & TME_HOVER) UMBRA_FIXME("WM_MOUSEHOVER is not sent: hover tracking is not offered");
    if (flags & TME_LEAVE) {
        *slot = request->hwndTrack;
        CheckLeaves();
    }
    return TRUE;
}
