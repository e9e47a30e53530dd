// The user library's W functions: classes, windows, dialogs, menus,
// accelerators, cursors and message boxes with UTF-16 text. Each converts its
// text and does the work through its A twin; a class registered here gets W
// messages (unicode_messages.cpp), and a window keeps its title in UTF-16.
#include "unicode.h"
#include "user.h"

#include <map>
#include <string>

using namespace umbra::win32;

namespace {

// A message taken out by a W call, in the A form its A twin works on.
MSG AnsiMessage(const MSG& msg) {
    MSG a = msg;
    // The change is made to a copy, so the caller's message keeps its UTF-16 character for a later
    // dispatch.
    if (IsCharacterMessage(a.message)) a.wParam = AnsiCharacter(a.wParam);
    return a;
}

// The result borrows the pointers of both names, so `className` and `menuName` must outlive every
// use of it. The size field is that of the A structure, not the one in `wc`.
WNDCLASSEXA AnsiClass(const WNDCLASSEXW& wc, const AnsiName& className, const AnsiName& menuName) {
    return WNDCLASSEXA{sizeof(WNDCLASSEXA), wc.style,       wc.lpfnWndProc,  wc.cbClsExtra,
                       wc.cbWndExtra,       wc.hInstance,   wc.hIcon,        wc.hCursor,
                       wc.hbrBackground,    menuName.get(), className.get(), wc.hIconSm};
}

// A procedure set through a W call takes W messages; returns `old`, what the
// A call that set it returned.
template <typename Long>
Long TakingWideMessages(HWND window, int index, Long old) {
    // `old` is an argument, so the A call has already run when the window is marked. Other indexes
    // leave the flag alone, and a handle without a record is skipped.
    if (index == GWLP_WNDPROC)
        if (Window* w = FindWindowRecord(window)) w->unicode = true;
    return old;
}

// The menu names GetClassInfoW hands out, kept for as long as the program runs.
LPCWSTR KeptWide(const char* text) {
    static std::map<std::string, std::u16string> kept;
    // emplace leaves an existing entry untouched, so the same text gives the same pointer each
    // time. Map nodes do not move when others are added, which keeps earlier pointers valid.
    auto it = kept.emplace(text, WideFromAnsi(text)).first;
    return reinterpret_cast<LPCWSTR>(it->second.c_str());
}

}  // namespace

ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* wc) {
    if (!wc || !wc->lpszClassName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Both names are held in locals because the A description only points into them until
    // registration returns.
    AnsiName className(wc->lpszClassName), menuName(wc->lpszMenuName);
    WNDCLASSEXA a = AnsiClass(*wc, className, menuName);
    // `true` records the class as one whose windows take W messages.
    return RegisterClassRecord(&a, true);
}

ATOM WINAPI RegisterClassW(const WNDCLASSW* wc) {
    // Only the structure itself is checked here; a missing class name is caught by
    // RegisterClassExW.
    if (!wc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The older structure has no small icon, hence the null at the end.
    WNDCLASSEXW ex{sizeof(WNDCLASSEXW), wc->style,        wc->lpfnWndProc,   wc->cbClsExtra,
                   wc->cbWndExtra,      wc->hInstance,    wc->hIcon,         wc->hCursor,
                   wc->hbrBackground,   wc->lpszMenuName, wc->lpszClassName, nullptr};
    return RegisterClassExW(&ex);
}

BOOL WINAPI UnregisterClassW(LPCWSTR name, HINSTANCE instance) {
    AnsiName className(name);
    return UnregisterClassA(className.get(), instance);
}

BOOL WINAPI GetClassInfoW(HINSTANCE instance, LPCWSTR name, LPWNDCLASSW out) {
    AnsiName className(name);
    WNDCLASSA a{};
    // On failure `out` is left as it was.
    if (!out || !GetClassInfoA(instance, className.get(), &a)) return FALSE;
    // A numeric menu id or null passes through unchanged. Text needs storage that outlasts this
    // call, since the caller keeps the pointer, so it comes from KeptWide. The class name handed
    // back is the caller's own `name` pointer.
    LPCWSTR menu = !a.lpszMenuName || IS_INTRESOURCE(a.lpszMenuName) ? reinterpret_cast<LPCWSTR>(a.lpszMenuName)
                                                                     : KeptWide(a.lpszMenuName);
    *out = WNDCLASSW{a.style, a.lpfnWndProc, a.cbClsExtra,    a.cbWndExtra, a.hInstance,
                     a.hIcon, a.hCursor,     a.hbrBackground, menu,         name};
    return TRUE;
}

HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                            int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    AnsiName cls(className);
    std::u16string title(WideView(windowName));
    std::string ansiTitle = AnsiFromWide(title);
    // The slot points into the local `title`, which therefore has to live until the slot is
    // cleared below. Left set, it would dangle and could be taken for the title of a later window.
    // A null windowName still sets it, to an empty string.
    PendingWideTitle() = title.c_str();
    // windowName is tested again so that a missing title reaches the A twin as null and not as
    // empty text.
    HWND window = CreateWindowExA(exStyle, cls.get(), windowName ? ansiTitle.c_str() : nullptr, style, x, y, width,
                                  height, parent, menu, instance, param);
    PendingWideTitle() = nullptr;  // taken already, unless the class was not found
    return window;
}

LONG_PTR WINAPI GetWindowLongPtrW(HWND window, int index) { return GetWindowLongPtrA(window, index); }

LONG_PTR WINAPI SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
    // The inner call is evaluated first and sets the value; its result is what the caller gets
    // back.
    return TakingWideMessages(window, index, SetWindowLongPtrA(window, index, value));
}

LONG WINAPI GetWindowLongW(HWND window, int index) { return GetWindowLongA(window, index); }

LONG WINAPI SetWindowLongW(HWND window, int index, LONG value) {
    return TakingWideMessages(window, index, SetWindowLongA(window, index, value));
}

DWORD WINAPI GetClassLongW(HWND window, int index) { return GetClassLongA(window, index); }
ULONG_PTR WINAPI GetClassLongPtrW(HWND window, int index) { return GetClassLongPtrA(window, index); }
ULONG_PTR WINAPI SetClassLongPtrW(HWND window, int index, LONG_PTR value) {
    return SetClassLongPtrA(window, index, value);
}

BOOL WINAPI SetWindowTextW(HWND window, LPCWSTR text) {
    if (!FindWindowRecord(window)) return FALSE;
    // Sent as a message rather than written to the record, so the window's own procedure can
    // handle or refuse the text.
    return SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int WINAPI GetWindowTextW(HWND window, LPWSTR out, int max) {
    if (!out || max <= 0) return 0;
    // Terminated before anything else can fail, so the caller finds an empty string for an unknown
    // window.
    out[0] = 0;
    if (!FindWindowRecord(window)) return 0;
    // `max` counts the terminator, as WM_GETTEXT expects of wParam.
    return static_cast<int>(SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(max), reinterpret_cast<LPARAM>(out)));
}

int WINAPI GetWindowTextLengthW(HWND window) {
    return FindWindowRecord(window) ? static_cast<int>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0)) : 0;
}

LRESULT WINAPI SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND item = GetDlgItem(dialog, id);
    // A missing control gives 0, which a caller cannot tell from a control that answered 0.
    return item ? SendMessageW(item, message, wParam, lParam) : 0;
}

// The dialog's own procedure gets A messages: the dialog box works on 8-bit
// text, and its controls take W text through SendDlgItemMessageW and the
// calls below.
INT_PTR WINAPI DialogBoxParamW(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param) {
    AnsiName templateName(name);
    return DialogBoxParamA(instance, templateName.get(), parent, proc, param);
}

BOOL WINAPI IsDialogMessageW(HWND dialog, LPMSG msg) {
    if (!msg) return FALSE;
    // The dialog code sees a converted copy; `msg` itself is not changed.
    MSG a = AnsiMessage(*msg);
    return IsDialogMessageA(dialog, &a);
}

BOOL WINAPI SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SetWindowTextW(item, text) : FALSE;
}

UINT WINAPI GetDlgItemTextW(HWND dialog, int id, LPWSTR out, int max) {
    HWND item = GetDlgItem(dialog, id);
    if (!item) {
        // GetWindowTextW is not reached without a control, so the output is emptied here.
        if (out && max > 0) out[0] = 0;
        return 0;
    }
    return static_cast<UINT>(GetWindowTextW(item, out, max));
}

HMENU WINAPI LoadMenuW(HINSTANCE instance, LPCWSTR name) {
    AnsiName menuName(name);
    return LoadMenuA(instance, menuName.get());
}

BOOL WINAPI AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCWSTR text) {
    // Only a string item's last argument is text; the others pass it on as it is.
    if (flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW))
        return AppendMenuA(menu, flags, idOrPopup, reinterpret_cast<LPCSTR>(text));
    std::string a = AnsiFromWide(WideView(text));
    // Null stays null, which keeps an item without text distinct from one with an empty label.
    return AppendMenuA(menu, flags, idOrPopup, text ? a.c_str() : nullptr);
}

int WINAPI GetMenuStringW(HMENU menu, UINT item, LPWSTR out, int max, UINT flags) {
    // A call without a buffer asks for the length alone.
    int length = GetMenuStringA(menu, item, nullptr, 0, flags);
    if (length <= 0) {
        if (out && max > 0) out[0] = 0;
        return length;
    }
    // One extra byte takes the terminator and is cut off again before widening: a length of 4
    // gives a buffer of 5, then a text of 4.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    GetMenuStringA(menu, item, text.data(), length + 1, flags);
    text.resize(static_cast<size_t>(length));
    std::u16string wide = WideFromAnsi(text);
    // Without an output buffer the answer is the length in UTF-16 units, mirroring the length
    // query above.
    if (!out || max <= 0) return static_cast<int>(wide.size());
    return CopyOut(wide, out, max);
}

HACCEL WINAPI LoadAcceleratorsW(HINSTANCE instance, LPCWSTR name) {
    AnsiName tableName(name);
    return LoadAcceleratorsA(instance, tableName.get());
}

HACCEL WINAPI CreateAcceleratorTableW(LPACCEL entries, int count) { return CreateAcceleratorTableA(entries, count); }

int WINAPI TranslateAcceleratorW(HWND window, HACCEL table, LPMSG msg) {
    if (!msg) return 0;
    // As in IsDialogMessageW, the accelerator lookup works on a copy with the character narrowed.
    MSG a = AnsiMessage(*msg);
    return TranslateAcceleratorA(window, table, &a);
}

HCURSOR WINAPI LoadCursorW(HINSTANCE instance, LPCWSTR name) {
    AnsiName cursorName(name);
    return LoadCursorA(instance, cursorName.get());
}

HICON WINAPI LoadIconW(HINSTANCE instance, LPCWSTR name) {
    AnsiName iconName(name);
    return LoadIconA(instance, iconName.get());
}

int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    std::string a = AnsiFromWide(WideView(text)), c = AnsiFromWide(WideView(caption));
    // Each null is passed on as null, so MessageBoxA can tell a missing caption from an empty one.
    // Both converted strings live until the box is closed and the call returns.
    return MessageBoxA(owner, text ? a.c_str() : nullptr, caption ? c.c_str() : nullptr, type);
}
