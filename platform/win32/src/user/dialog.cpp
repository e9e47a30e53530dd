// Modal dialogs from dialog templates: the dialog window and its controls laid
// out in dialog units of the dialog's font, centred over the owner with
// DS_CENTER, and a modal loop on the one message queue that disables the owner
// while it runs (the owner's window procedure still gets its messages, as on
// Windows). The dialog keyboard: Tab and Shift+Tab over WS_TABSTOP controls,
// arrows within WS_GROUP groups, Alt+mnemonic, Enter for the default button,
// Esc and the close button for IDCANCEL.
#include "controls.h"
#include "dialog_template.h"
#include "user.h"
#include "window_state.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace umbra::win32 {
namespace {

constexpr const char* kDialogClass = "#32770";

struct DialogState {
    DLGPROC proc = nullptr;
    INT_PTR result = 0;
    bool ended = false;
    HFONT font = nullptr;
    bool ownsFont = false;
};

// The dialog's state sits in the private part of its extra bytes, after DWLP_USER.
constexpr int kDialogStateSlot = DWLP_USER + sizeof(LONG_PTR);
static_assert(kDialogStateSlot + sizeof(LONG_PTR) <= DLGWINDOWEXTRA);

LRESULT CALLBACK DialogWindowProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Only a window of the dialog class has one: an application may pass any
// handle to EndDialog or MapDialogRect.
DialogState* StateOf(HWND dialog) {
    if (GetClassLongPtrA(dialog, GCLP_WNDPROC) != reinterpret_cast<ULONG_PTR>(&DialogWindowProc)) return nullptr;
    return WindowState<DialogState>(dialog, kDialogStateSlot);
}

// The dialog whose modal loop is starting: its window procedure needs the
// state from the first message (WM_CREATE comes before CreateWindowExA returns).
DialogState* creating = nullptr;

bool Usable(HWND w) { return IsWindowVisible(w) && IsWindowEnabled(w); }

LONG StyleOf(HWND w) { return GetWindowLongA(w, GWL_STYLE); }

HWND FirstTabStop(HWND dialog) {
    for (HWND w = GetWindow(dialog, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
        if (Usable(w) && (StyleOf(w) & WS_TABSTOP)) return w;
    return nullptr;
}

// Enter: the focused push button, else the dialog's default button (the
// BS_DEFPUSHBUTTON one, else IDOK).
void PressDefault(HWND dialog) {
    HWND focus = GetFocus();
    if (focus && IsChild(dialog, focus) &&
        (SendMessageA(focus, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
        SendMessageA(focus, BM_CLICK, 0, 0);
        return;
    }
    int id = IDOK;
    for (HWND w = GetWindow(dialog, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
        if (SendMessageA(w, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) id = GetDlgCtrlID(w);
    HWND button = GetDlgItem(dialog, id);
    if (button && !IsWindowEnabled(button)) return;
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

void Cancel(HWND dialog) {
    HWND button = GetDlgItem(dialog, IDCANCEL);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

// Moves the focus to `target`; a radio button that gets it by the keyboard
// becomes the checked one of its group, as in a Windows dialog.
void FocusControl(HWND target, bool byArrow) {
    if (!target) return;
    SetFocus(target);
    UINT code = static_cast<UINT>(SendMessageA(target, WM_GETDLGCODE, 0, 0));
    if (byArrow && (code & DLGC_RADIOBUTTON) && (StyleOf(target) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
        SendMessageA(target, BM_CLICK, 0, 0);
}

// Alt+letter (or the letter alone when the focus does not take characters):
// the control whose text has that mnemonic; a label passes it to the control
// after it.
bool HandleMnemonic(HWND dialog, char letter) {
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    for (HWND w = GetWindow(dialog, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (!IsWindowVisible(w) || MnemonicOf(w) != letter) continue;
        UINT code = static_cast<UINT>(SendMessageA(w, WM_GETDLGCODE, 0, 0));
        if (code & DLGC_STATIC) {
            for (HWND next = GetWindow(w, GW_HWNDNEXT); next; next = GetWindow(next, GW_HWNDNEXT)) {
                if (SendMessageA(next, WM_GETDLGCODE, 0, 0) & DLGC_STATIC) continue;
                if (Usable(next)) FocusControl(next, false);
                return true;
            }
            return true;
        }
        if (!IsWindowEnabled(w)) return true;
        if (code & DLGC_BUTTON) {
            SetFocus(w);
            SendMessageA(w, BM_CLICK, 0, 0);
        } else {
            SetFocus(w);
        }
        return true;
    }
    return false;
}

LRESULT CALLBACK DialogWindowProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    DialogState* s = StateOf(dialog);
    if (!s && creating) s = AttachWindowState(dialog, kDialogStateSlot, std::make_unique<DialogState>(*creating));
    if (s && s->proc && message != WM_NCDESTROY) {
        if (s->proc(dialog, message, wParam, lParam)) {
            if (message == WM_INITDIALOG) return TRUE;
            return GetWindowLongPtrA(dialog, DWLP_MSGRESULT);
        }
        s = StateOf(dialog);
    }
    switch (message) {
    case WM_CLOSE: Cancel(dialog); return 0;
    case WM_ERASEBKGND: {
        RECT client;
        GetClientRect(dialog, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(dialog, &ps);
        if (dc) {
            RECT client;
            GetClientRect(dialog, &client);
            FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
        }
        EndPaint(dialog, &ps);
        return 0;
    }
    case WM_GETFONT: return s ? reinterpret_cast<LRESULT>(s->font) : 0;
    case DM_GETDEFID: return MAKELRESULT(IDOK, DC_HASDEFID);
    case WM_NCDESTROY:
        if (s && s->ownsFont && s->font) DeleteObject(s->font);
        FreeWindowState<DialogState>(dialog, kDialogStateSlot);
        return DefWindowProcA(dialog, message, wParam, lParam);
    default: return DefWindowProcA(dialog, message, wParam, lParam);
    }
}

void RegisterDialogClass() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterControlClasses();
    WNDCLASSA wc{};
    wc.lpfnWndProc = DialogWindowProc;
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kDialogClass;
    RegisterClassA(&wc);
}

// Dialog base units of a font: the average width of the Latin letters and
// the font's height, as Windows computes them.
SIZE BaseUnits(HFONT font) {
    SIZE units{6, 13};
    HDC dc = GetDC(nullptr);
    if (!dc) return units;
    HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE extent{};
    TEXTMETRICA tm{};
    if (GetTextExtentPoint32A(dc, letters, 52, &extent) && extent.cx > 0) units.cx = (extent.cx / 26 + 1) / 2;
    if (GetTextMetricsA(dc, &tm) && tm.tmHeight > 0) units.cy = tm.tmHeight;
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return units;
}

HFONT MakeDialogFont(const DialogTemplate& t) {
    if (!(t.style & DS_SETFONT) || t.faceName.empty()) return nullptr;
    // GDI maps the classic dialog faces ("MS Shell Dlg") to an installed sans face.
    HDC dc = GetDC(nullptr);
    int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc) ReleaseDC(nullptr, dc);
    return CreateFontA(-MulDiv(t.pointSize, dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                       t.faceName.c_str());
}

INT_PTR RunModal(HINSTANCE instance, const DialogTemplate& t, HWND owner, DLGPROC proc, LPARAM param) {
    RegisterDialogClass();
    DialogState state;
    state.proc = proc;
    state.font = MakeDialogFont(t);
    state.ownsFont = state.font != nullptr;
    const SIZE units = BaseUnits(state.font);
    auto toX = [&](int v) { return MulDiv(v, units.cx, 4); };
    auto toY = [&](int v) { return MulDiv(v, units.cy, 8); };

    HWND top = owner;
    if (Window* w = TopLevelOf(FindWindowRecord(owner))) top = w->handle;
    int width = toX(t.cx), height = toY(t.cy);
    int x = toX(t.x), y = toY(t.y);
    if (t.style & DS_CENTER) {
        RECT area{0, 0, 1024, 768};
        if (top)
            GetWindowRect(top, &area);
        else if (auto displays = host::Current().displays(); !displays.empty())
            area = RECT{displays[0].x, displays[0].y, displays[0].x + displays[0].desktop.width,
                        displays[0].y + displays[0].desktop.height};
        x = area.left + (area.right - area.left - width) / 2;
        y = area.top + (area.bottom - area.top - height) / 2;
    } else if (top) {
        RECT ownerRect;
        GetWindowRect(top, &ownerRect);
        x += ownerRect.left, y += ownerRect.top;
    }
    DWORD style = (t.style & ~(WS_VISIBLE | WS_CHILD)) | WS_POPUP;
    DialogState* outer = creating;
    creating = &state;
    HWND dialog = CreateWindowExA(t.exStyle | WS_EX_DLGMODALFRAME, kDialogClass, t.caption.c_str(), style, x, y, width,
                                  height, top, nullptr, instance, nullptr);
    creating = outer;
    if (!dialog) {
        if (state.font) DeleteObject(state.font);
        return -1;
    }
    for (const DialogItemTemplate& item : t.items) {
        HWND control =
            CreateWindowExA(item.exStyle, item.className.c_str(), item.text.c_str(),
                            (item.style & ~WS_POPUP) | WS_CHILD, toX(item.x), toY(item.y), toX(item.cx), toY(item.cy),
                            dialog, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)), instance, nullptr);
        if (control && state.font) SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(state.font), FALSE);
    }
    HWND first = FirstTabStop(dialog);
    if (SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) && first && IsWindow(first))
        SetFocus(first);

    const bool ownerWasEnabled = top && IsWindowEnabled(top);
    if (ownerWasEnabled) EnableWindow(top, FALSE);
    DialogState* s = StateOf(dialog);
    if (s && !s->ended) {
        ShowWindow(dialog, SW_SHOW);
        if (!GetFocus() || !IsChild(dialog, GetFocus())) {
            if (HWND f = FirstTabStop(dialog)) SetFocus(f);
        }
    }
    MSG m;
    while ((s = StateOf(dialog)) && !s->ended) {
        if (!GetMessageA(&m, nullptr, 0, 0)) {
            PostQuitMessage(static_cast<int>(m.wParam));  // the outer loop must see it too
            if ((s = StateOf(dialog))) s->result = IDCANCEL;
            break;
        }
        if (!IsDialogMessageA(dialog, &m)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
    INT_PTR result = s ? s->result : IDCANCEL;
    if (ownerWasEnabled) EnableWindow(top, TRUE);
    if (IsWindow(dialog)) DestroyWindow(dialog);
    if (top && IsWindow(top)) ReturnToOwner(top);
    return result;
}

}  // namespace
}  // namespace umbra::win32

using namespace umbra::win32;

INT_PTR WINAPI DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA templ, HWND owner, DLGPROC proc,
                                       LPARAM param) {
    // Without a size the template is read up to the largest a dialog resource
    // can be; ParseDialogTemplate stops at its end.
    if (!templ) return -1;
    DialogTemplate t;
    if (!ParseDialogTemplate({reinterpret_cast<const uint8_t*>(templ), 0x10000}, &t)) return -1;
    return RunModal(instance, t, owner, proc, param);
}

INT_PTR WINAPI DialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) {
    HRSRC info = FindResourceA(instance, name, RT_DIALOG);
    HGLOBAL data = info ? LoadResource(instance, info) : nullptr;
    const void* bytes = data ? LockResource(data) : nullptr;
    DWORD size = info ? SizeofResource(instance, info) : 0;
    DialogTemplate t;
    if (!bytes || !ParseDialogTemplate({static_cast<const uint8_t*>(bytes), size}, &t)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return -1;
    }
    return RunModal(instance, t, owner, proc, param);
}

BOOL WINAPI EndDialog(HWND dialog, INT_PTR result) {
    DialogState* s = StateOf(dialog);
    if (!s) return FALSE;
    s->result = result;
    s->ended = true;
    PostMessageA(dialog, WM_NULL, 0, 0);  // wake the modal loop
    return TRUE;
}

HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    std::vector<HWND> stops;
    for (HWND w = GetWindow(dialog, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
        if (Usable(w) && ((StyleOf(w) & WS_TABSTOP) || w == control)) stops.push_back(w);
    if (stops.empty()) return nullptr;
    auto it = std::find(stops.begin(), stops.end(), control);
    if (it == stops.end()) return previous ? stops.back() : stops.front();
    size_t i = static_cast<size_t>(it - stops.begin());
    const size_t n = stops.size();
    for (size_t step = 1; step <= n; ++step) {
        HWND w = stops[(i + (previous ? n - step : step)) % n];
        if (StyleOf(w) & WS_TABSTOP) return w;
    }
    return control;
}

HWND WINAPI GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
    if (!control || !IsChild(dialog, control)) return nullptr;
    // The group: from the last WS_GROUP control at or before `control` up to
    // the next WS_GROUP control.
    HWND start = control;
    while (!(StyleOf(start) & WS_GROUP)) {
        HWND prev = GetWindow(start, GW_HWNDPREV);
        if (!prev) break;
        start = prev;
    }
    std::vector<HWND> group;
    for (HWND w = start; w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (w != start && (StyleOf(w) & WS_GROUP)) break;
        if (Usable(w) || w == control) group.push_back(w);
    }
    auto it = std::find(group.begin(), group.end(), control);
    if (it == group.end() || group.size() < 2) return control;
    size_t i = static_cast<size_t>(it - group.begin());
    const size_t n = group.size();
    for (size_t step = 1; step < n; ++step) {
        HWND w = group[(i + (previous ? n - step : step)) % n];
        if (Usable(w)) return w;
    }
    return control;
}

BOOL WINAPI IsDialogMessageA(HWND dialog, LPMSG msg) {
    if (!msg || !dialog || (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd))) return FALSE;
    HWND focus = GetFocus();
    if (focus && !IsChild(dialog, focus)) focus = nullptr;
    UINT code =
        focus ? static_cast<UINT>(SendMessageA(focus, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg))) : 0;
    if (msg->message == WM_SYSKEYDOWN && msg->wParam >= 'A' && msg->wParam <= 'Z') {
        if (HandleMnemonic(dialog, static_cast<char>(msg->wParam))) return TRUE;
        return FALSE;
    }
    if (msg->message == WM_SYSCHAR) return TRUE;  // mnemonics were handled at the key
    if (msg->message == WM_CHAR) {
        // Where the focus takes no characters (a button), a typed letter is a mnemonic.
        if (code & DLGC_WANTCHARS) return FALSE;
        const char letter = static_cast<char>(msg->wParam);
        return std::isalnum(static_cast<unsigned char>(letter)) && HandleMnemonic(dialog, letter) ? TRUE : FALSE;
    }
    if (msg->message != WM_KEYDOWN) return FALSE;
    if (code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) return FALSE;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    switch (msg->wParam) {
    case VK_TAB:
        if (code & DLGC_WANTTAB) return FALSE;
        FocusControl(GetNextDlgTabItem(dialog, focus, shift), false);
        return TRUE;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        if (code & DLGC_WANTARROWS) return FALSE;
        if (focus)
            FocusControl(GetNextDlgGroupItem(dialog, focus, msg->wParam == VK_LEFT || msg->wParam == VK_UP), true);
        return TRUE;
    case VK_RETURN: PressDefault(dialog); return TRUE;
    case VK_ESCAPE: Cancel(dialog); return TRUE;
    default: return FALSE;
    }
}

BOOL WINAPI CheckRadioButton(HWND dialog, int first, int last, int check) {
    for (int id = first; id <= last; ++id)
        if (HWND w = GetDlgItem(dialog, id)) SendMessageA(w, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    return TRUE;
}

BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND w = GetDlgItem(dialog, id);
    if (!w) return FALSE;
    SendMessageA(w, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND dialog, int id) {
    HWND w = GetDlgItem(dialog, id);
    return w ? static_cast<UINT>(SendMessageA(w, BM_GETCHECK, 0, 0)) : 0;
}

BOOL WINAPI SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
    HWND w = GetDlgItem(dialog, id);
    return w ? SetWindowTextA(w, text) : FALSE;
}

UINT WINAPI GetDlgItemTextA(HWND dialog, int id, LPSTR out, int max) {
    HWND w = GetDlgItem(dialog, id);
    if (!w) {
        if (out && max > 0) out[0] = 0;
        return 0;
    }
    return static_cast<UINT>(GetWindowTextA(w, out, max));
}

BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect) {
    DialogState* s = StateOf(dialog);
    if (!s || !rect) return FALSE;
    SIZE units = BaseUnits(s->font);
    rect->left = MulDiv(rect->left, units.cx, 4);
    rect->right = MulDiv(rect->right, units.cx, 4);
    rect->top = MulDiv(rect->top, units.cy, 8);
    rect->bottom = MulDiv(rect->bottom, units.cy, 8);
    return TRUE;
}

LONG WINAPI GetDialogBaseUnits(void) {
    SIZE units = BaseUnits(nullptr);
    return MAKELONG(units.cx, units.cy);
}
