// The process's one message queue: posted messages, then the quit flag, then
// input (keyboard and mouse, after posted messages as on Windows), and WM_PAINT
// last for windows that wait for it; sending, dispatching and turning key
// presses into characters. Host events become input in host_events.cpp.
// Character messages wait in the queue as UTF-16; the A calls that take them
// out hand them on in Windows-1252.
#include "user.h"

#include <algorithm>

namespace umbra::win32 {
namespace {

struct MessageQueue {
    std::deque<MSG> posted;
    std::deque<MSG> input;
    bool quit = false;
    int quitCode = 0;
    DWORD lastTime = 0;
};

MessageQueue& TheQueue() {
    static MessageQueue queue;
    return queue;
}

DWORD Now() { return GetTickCount(); }

bool Matches(const MSG& m, HWND filter, UINT low, UINT high) {
    if (filter == reinterpret_cast<HWND>(-1)) {
        if (m.hwnd) return false;
    } else if (filter && m.hwnd != filter && !IsChild(filter, m.hwnd)) {
        return false;
    }
    if (low == 0 && high == 0) return true;
    return m.message >= low && m.message <= high;
}

// A parent before its children, and siblings from the bottom of the z-order
// (the first created) up, so that a window drawn later is the one on top.
Window* NeedsPaint(HWND filter) {
    for (Window* top : TopLevelWindows()) {
        std::vector<Window*> stack{top};
        while (!stack.empty()) {
            Window* w = stack.back();
            stack.pop_back();
            if (w->needsPaint && w->visible && (!filter || w->handle == filter || IsChild(filter, w->handle))) return w;
            for (auto c = w->children.rbegin(); c != w->children.rend(); ++c)
                if (Window* cw = FindWindowRecord(*c)) stack.push_back(cw);
        }
    }
    return nullptr;
}

// Takes (or with `remove` false, looks at) the first message for the caller's
// filter; false when there is none.
bool Take(MSG* out, HWND filter, UINT low, UINT high, bool remove) {
    MessageQueue& q = TheQueue();
    // Input that this caller cannot take must not hold up the host's events.
    bool blocked = !q.input.empty() && std::none_of(q.input.begin(), q.input.end(),
                                                    [&](const MSG& m) { return Matches(m, filter, low, high); });
    PumpHostEvents(blocked);
    auto takeFrom = [&](std::deque<MSG>& queue) {
        for (auto it = queue.begin(); it != queue.end(); ++it) {
            if (!Matches(*it, filter, low, high)) continue;
            *out = *it;
            if (remove) queue.erase(it);
            q.lastTime = out->time;
            return true;
        }
        return false;
    };
    if (takeFrom(q.posted)) return true;
    if (q.quit && (low == 0 && high == 0 ? true : (WM_QUIT >= low && WM_QUIT <= high))) {
        *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, Now(), CursorPosition()};
        if (remove) q.quit = false;
        return true;
    }
    if (takeFrom(q.input)) return true;
    if ((low == 0 && high == 0) || (WM_PAINT >= low && WM_PAINT <= high)) {
        if (Window* w = NeedsPaint(filter == reinterpret_cast<HWND>(-1) ? nullptr : filter)) {
            *out = MSG{w->handle, WM_PAINT, 0, 0, Now(), CursorPosition()};
            if (remove) EraseBeforePaint(w);
            return true;
        }
    }
    return false;
}

// SendMessage in A form or W form (`wide`).
LRESULT Send(HWND handle, UINT message, WPARAM wParam, LPARAM lParam, bool wide) {
    Window* w = FindWindowRecord(handle);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return CallWindowProcOf(w, message, wParam, lParam, wide);
}

}  // namespace

void PostInternal(const MSG& msg, bool front) {
    if (front)
        TheQueue().posted.push_front(msg);
    else
        TheQueue().posted.push_back(msg);
}

void PostInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    TheQueue().input.push_back(MSG{hwnd, message, wParam, lParam, Now(), CursorPosition()});
}

bool InputWaiting() { return !TheQueue().input.empty(); }

}  // namespace umbra::win32

using namespace umbra::win32;

BOOL WINAPI PeekMessageW(LPMSG msg, HWND filter, UINT low, UINT high, UINT remove) {
    if (!msg) return FALSE;
    if (Take(msg, filter, low, high, (remove & PM_REMOVE) != 0)) return TRUE;
    umbra::host::Current().idlePass();
    return FALSE;
}

BOOL WINAPI GetMessageW(LPMSG msg, HWND filter, UINT low, UINT high) {
    if (!msg) return -1;
    while (!Take(msg, filter, low, high, true)) umbra::host::Current().waitEvent(-1);
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL WINAPI PeekMessageA(LPMSG msg, HWND filter, UINT low, UINT high, UINT remove) {
    if (!PeekMessageW(msg, filter, low, high, remove)) return FALSE;
    if (IsCharacterMessage(msg->message)) msg->wParam = AnsiCharacter(msg->wParam);
    return TRUE;
}

BOOL WINAPI GetMessageA(LPMSG msg, HWND filter, UINT low, UINT high) {
    BOOL result = GetMessageW(msg, filter, low, high);
    if (result > 0 && IsCharacterMessage(msg->message)) msg->wParam = AnsiCharacter(msg->wParam);
    return result;
}

BOOL WINAPI WaitMessage(void) {
    MSG m;
    while (!Take(&m, nullptr, 0, 0, false)) umbra::host::Current().waitEvent(-1);
    return TRUE;
}

DWORD WINAPI GetMessageTime(void) { return TheQueue().lastTime; }

BOOL WINAPI TranslateMessage(const MSG* msg) {
    if (!msg) return FALSE;
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
    int vk = static_cast<int>(msg->wParam);
    bool sys = msg->message == WM_SYSKEYDOWN;
    bool shift = KeyDown(VK_SHIFT), control = KeyDown(VK_CONTROL);
    int ch = 0;
    // Printable characters of a plain key press arrive as typed text from the
    // host; here only those that the host does not type.
    if (vk == VK_RETURN)
        ch = '\r';
    else if (vk == VK_ESCAPE)
        ch = 0x1B;
    else if (vk == VK_BACK)
        ch = 0x08;
    else if (vk == VK_TAB)
        ch = '\t';
    else if (vk >= 'A' && vk <= 'Z' && control && !sys)
        ch = vk - 'A' + 1;
    else if (sys && vk >= 'A' && vk <= 'Z')
        ch = shift ? vk : vk - 'A' + 'a';
    else if (sys && ((vk >= '0' && vk <= '9') || vk == VK_SPACE))
        ch = vk;
    if (!ch || (sys && vk == VK_MENU)) return TRUE;
    PostInternal(MSG{msg->hwnd, static_cast<UINT>(sys ? WM_SYSCHAR : WM_CHAR), static_cast<WPARAM>(ch), msg->lParam,
                     msg->time, msg->pt},
                 true);
    return TRUE;
}

LRESULT WINAPI DispatchMessageA(const MSG* msg) {
    if (!msg) return 0;
    Window* w = FindWindowRecord(msg->hwnd);
    if (!w) return 0;
    return CallWindowProcOf(w, msg->message, msg->wParam, msg->lParam, false);
}

LRESULT WINAPI DispatchMessageW(const MSG* msg) {
    if (!msg) return 0;
    Window* w = FindWindowRecord(msg->hwnd);
    if (!w) return 0;
    return CallWindowProcOf(w, msg->message, msg->wParam, msg->lParam, true);
}

BOOL WINAPI PostMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    if (IsCharacterMessage(message)) wParam = WideCharacter(wParam);
    return PostMessageW(handle, message, wParam, lParam);
}

BOOL WINAPI PostMessageW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    if (handle && !FindWindowRecord(handle)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (message == WM_QUIT) {
        TheQueue().quit = true;
        TheQueue().quitCode = static_cast<int>(wParam);
        return TRUE;
    }
    PostInternal(MSG{handle, message, wParam, lParam, Now(), CursorPosition()});
    return TRUE;
}

LRESULT WINAPI SendMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    return Send(handle, message, wParam, lParam, false);
}

LRESULT WINAPI SendMessageW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    return Send(handle, message, wParam, lParam, true);
}

void WINAPI PostQuitMessage(int code) {
    TheQueue().quit = true;
    TheQueue().quitCode = code;
}
