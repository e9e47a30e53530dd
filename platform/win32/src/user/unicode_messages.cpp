// Messages between A and W window procedures. A window whose procedure takes
// W messages (its class was registered with a W call) gets its text in UTF-16
// and its characters as UTF-16 units; an A procedure gets Windows-1252. The
// layer itself sends A messages, and the program may send either: text in the
// parameters is converted on the way in and on the way out, for the messages
// that carry text (window text, creation, characters, combo-box items).
// DefWindowProcW keeps window text in UTF-16 and hands the rest to
// DefWindowProcA.
#include "unicode.h"
#include "user.h"

#include <cstring>
#include <utility>

namespace umbra::win32 {
namespace {

// CallWindowProcOf compares the form of a message with the form the window's procedure takes and,
// when they differ, runs AnsiToWide or WideToAnsi around the call. Those two build converted text
// or structures in locals, pass them through `call`, and write returned text into the sender's
// buffer afterwards. DefWindowProcW answers the window text messages from the record and reuses
// WideToAnsi with DefWindowProcA as the target. Messages the converters do not single out pass
// with their parameters unchanged.
bool IsComboWithStrings(const Window* w) {
    if (!w || !w->cls || w->cls->name.size() != 8 || lstrcmpiA(w->cls->name.c_str(), "combobox") != 0) return false;
    const bool ownerDraw = (w->style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
    // An owner-drawn combo box without CBS_HASSTRINGS stores the program's own item values, so
    // lParam need not point to text and must not be read as such.
    return !ownerDraw || (w->style & CBS_HASSTRINGS);
}

// Messages whose lParam is a text the receiver reads.
bool TakesText(const Window* w, UINT message) {
    if (message == WM_SETTEXT) return true;
    switch (message) {
    case CB_ADDSTRING:
    case CB_INSERTSTRING:
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
    case CB_SELECTSTRING: return IsComboWithStrings(w);
    default: return false;
    }
}

// The window's creation title in UTF-16 when the A form names it, else the A
// text widened: CreateWindowExW's title survives what Windows-1252 lacks.
std::u16string CreationName(const Window* w, LPCSTR name) {
    // When the stored title narrows to exactly `name`, the two are the same title and the UTF-16
    // one loses nothing. A differing `name` is widened instead.
    if (w && name && AnsiFromWide(w->wideText) == name) return w->wideText;
    return WideFromAnsi(name ? name : "");
}

// A message in A form, for a procedure that takes W messages.
template <typename Call>
LRESULT AnsiToWide(Window* w, UINT message, WPARAM wParam, LPARAM lParam, Call&& call) {
    // wParam is the character itself here, not a pointer; lParam holds key data and stays as it
    // is.
    if (IsCharacterMessage(message)) return call(message, WideCharacter(wParam), lParam);
    if (TakesText(w, message) && lParam) {
        // The converted text lives only until the call returns, so the receiver has to copy what
        // it wants to keep.
        std::u16string text = WideFromAnsi(reinterpret_cast<const char*>(lParam));
        return call(message, wParam, reinterpret_cast<LPARAM>(text.c_str()));
    }
    if (message == WM_GETTEXT && lParam && wParam > 0) {
        // wParam is the buffer's capacity in characters, terminator included, so the temporary has
        // the same number of units.
        std::u16string buffer(wParam, u'\0');
        LRESULT n = call(message, wParam, reinterpret_cast<LPARAM>(buffer.data()));
        // The procedure's result is clamped before use: -1 becomes 0, and 9 for a buffer of 5
        // becomes 5.
        buffer.resize(std::min<size_t>(static_cast<size_t>(std::max<LRESULT>(n, 0)), buffer.size()));
        return CopyOut(AnsiFromWide(buffer), reinterpret_cast<char*>(lParam), static_cast<int>(wParam));
    }
    if (message == CB_GETLBTEXT && IsComboWithStrings(w) && lParam) {
        // CB_GETLBTEXT carries no capacity, as wParam is the item index. The length is asked for
        // first to size the temporary, and a negative answer (CB_ERR) goes back to the sender.
        LRESULT length = call(CB_GETLBTEXTLEN, wParam, 0);
        if (length < 0) return length;
        std::u16string buffer(static_cast<size_t>(length) + 1, u'\0');
        LRESULT n = call(message, wParam, reinterpret_cast<LPARAM>(buffer.data()));
        if (n < 0) return n;
        std::string text = AnsiFromWide(std::u16string_view(buffer.data(), static_cast<size_t>(n)));
        // The size plus one takes the terminator along. The sender's buffer must have room for
        // both, since nothing in the message gives its size.
        std::memcpy(reinterpret_cast<char*>(lParam), text.c_str(), text.size() + 1);
        return static_cast<LRESULT>(text.size());
    }
    if ((message == WM_NCCREATE || message == WM_CREATE) && lParam) {
        const auto* a = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        // An ordinal or atom is a small integer in pointer form and must not be read as text. Null
        // passes this test too, so neither conversion sees a null pointer.
        std::u16string name = IS_INTRESOURCE(a->lpszName) ? std::u16string() : CreationName(w, a->lpszName);
        std::u16string cls = IS_INTRESOURCE(a->lpszClass) ? std::u16string() : WideFromAnsi(a->lpszClass);
        // The two names start as null and are filled in below, once it is known whether each is
        // text or a number.
        CREATESTRUCTW cs{a->lpCreateParams, a->hInstance, a->hMenu, a->hwndParent, a->cy, a->cx, a->y, a->x,
                         a->style,          nullptr,      nullptr,  a->dwExStyle};
        cs.lpszName = !a->lpszName                  ? nullptr
                      : IS_INTRESOURCE(a->lpszName) ? reinterpret_cast<LPCWSTR>(a->lpszName)
                                                    : reinterpret_cast<LPCWSTR>(name.c_str());
        cs.lpszClass = IS_INTRESOURCE(a->lpszClass) ? reinterpret_cast<LPCWSTR>(a->lpszClass)
                                                    : reinterpret_cast<LPCWSTR>(cls.c_str());
        // `cs`, `name` and `cls` are locals that outlast the call. What the procedure changes in
        // `cs` does not reach the sender's structure.
        return call(message, wParam, reinterpret_cast<LPARAM>(&cs));
    }
    return call(message, wParam, lParam);
}

// A message in W form, for a procedure that takes A messages.
template <typename Call>
LRESULT WideToAnsi(Window* w, UINT message, WPARAM wParam, LPARAM lParam, Call&& call) {
    if (IsCharacterMessage(message)) return call(message, AnsiCharacter(wParam), lParam);
    if (TakesText(w, message) && lParam) {
        std::string text = AnsiFromWide(WideView(reinterpret_cast<LPCWSTR>(lParam)));
        return call(message, wParam, reinterpret_cast<LPARAM>(text.c_str()));
    }
    if (message == WM_GETTEXT && lParam && wParam > 0) {
        std::string buffer(wParam, '\0');
        LRESULT n = call(message, wParam, reinterpret_cast<LPARAM>(buffer.data()));
        // The same clamp as in AnsiToWide keeps a negative or oversized result from stretching the
        // buffer.
        buffer.resize(std::min<size_t>(static_cast<size_t>(std::max<LRESULT>(n, 0)), buffer.size()));
        return CopyOut(WideFromAnsi(buffer), reinterpret_cast<LPWSTR>(lParam), static_cast<int>(wParam));
    }
    if (message == CB_GETLBTEXT && IsComboWithStrings(w) && lParam) {
        LRESULT length = call(CB_GETLBTEXTLEN, wParam, 0);
        if (length < 0) return length;
        std::string buffer(static_cast<size_t>(length) + 1, '\0');
        LRESULT n = call(message, wParam, reinterpret_cast<LPARAM>(buffer.data()));
        if (n < 0) return n;
        std::u16string text = WideFromAnsi(std::string_view(buffer.data(), static_cast<size_t>(n)));
        auto* out = reinterpret_cast<LPWSTR>(lParam);
        // Copied unit by unit, as the source holds char16_t and the target WCHAR; the terminator
        // follows separately.
        for (size_t i = 0; i < text.size(); ++i) out[i] = static_cast<WCHAR>(text[i]);
        out[text.size()] = 0;
        return static_cast<LRESULT>(text.size());
    }
    if ((message == WM_NCCREATE || message == WM_CREATE) && lParam) {
        const auto* c = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        std::string name = IS_INTRESOURCE(c->lpszName) ? std::string() : AnsiFromWide(WideView(c->lpszName));
        std::string cls = IS_INTRESOURCE(c->lpszClass) ? std::string() : AnsiFromWide(WideView(c->lpszClass));
        CREATESTRUCTA cs{c->lpCreateParams, c->hInstance, c->hMenu, c->hwndParent, c->cy, c->cx, c->y, c->x,
                         c->style,          nullptr,      nullptr,  c->dwExStyle};
        // A number crosses as the same number and null stays null; only real text is replaced by
        // its converted copy.
        cs.lpszName = !c->lpszName                  ? nullptr
                      : IS_INTRESOURCE(c->lpszName) ? reinterpret_cast<LPCSTR>(c->lpszName)
                                                    : name.c_str();
        cs.lpszClass = IS_INTRESOURCE(c->lpszClass) ? reinterpret_cast<LPCSTR>(c->lpszClass) : cls.c_str();
        return call(message, wParam, reinterpret_cast<LPARAM>(&cs));
    }
    return call(message, wParam, lParam);
}

}  // namespace

// Returns a reference so that the slot can be both set and cleared through it. The pointer is
// borrowed: it is valid only while the CreateWindowExW call that set it is running.
const char16_t*& PendingWideTitle() {
    static const char16_t* title = nullptr;
    return title;
}

void SetWindowTextRecord(Window* w, std::u16string text) {
    // Narrowing comes before the move, which leaves `text` without its contents.
    w->text = AnsiFromWide(text);
    w->wideText = std::move(text);
    // Windows without a surface, such as children, only have their record updated.
    if (w->surface) host::Current().setSurfaceTitle(w->surface, Utf8FromWide(w->wideText).c_str());
}

bool IsCharacterMessage(UINT message) {
    return message == WM_CHAR || message == WM_DEADCHAR || message == WM_SYSCHAR || message == WM_SYSDEADCHAR ||
           message == WM_IME_CHAR;
}

// Only the low byte counts: 0x141 is masked to 0x41, the letter A.
WPARAM WideCharacter(WPARAM ansi) { return WideOfAnsi(static_cast<unsigned char>(ansi & 0xFF)); }

WPARAM AnsiCharacter(WPARAM wide) {
    const int a = AnsiOfWide(static_cast<char16_t>(wide & 0xFFFF));
    // A negative result means Windows-1252 has no such character, and a question mark stands in
    // for it.
    return static_cast<WPARAM>(a < 0 ? '?' : a);
}

LRESULT CallWindowProcOf(Window* w, UINT message, WPARAM wParam, LPARAM lParam, bool wide) {
    // Procedure and handle are copied out first, so a message that needs two calls does not read
    // `w` again after the procedure has run and perhaps destroyed the window.
    WNDPROC proc = w->proc;
    HWND handle = w->handle;
    if (!proc) return 0;
    auto call = [&](UINT m, WPARAM wp, LPARAM lp) { return proc(handle, m, wp, lp); };
    if (w->unicode == wide) return call(message, wParam, lParam);
    // `wide` describes the message, not the procedure: a W message reaching this line has an A
    // procedure, and the reverse.
    return wide ? WideToAnsi(w, message, wParam, lParam, call) : AnsiToWide(w, message, wParam, lParam, call);
}

}  // namespace umbra::win32

using namespace umbra::win32;

LRESULT WINAPI DefWindowProcW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = FindWindowRecord(handle);
    if (!w) return 0;
    switch (message) {
    // TRUE lets creation go on; zero in answer to WM_NCCREATE refuses the window.
    case WM_NCCREATE: return TRUE;
    case WM_SETTEXT: SetWindowTextRecord(w, std::u16string(WideView(reinterpret_cast<LPCWSTR>(lParam)))); return TRUE;
    case WM_GETTEXT: return CopyOut(w->wideText, reinterpret_cast<LPWSTR>(lParam), static_cast<int>(wParam));
    // Counts UTF-16 units without the terminator, so a character outside the basic plane counts as
    // two.
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->wideText.size());
    default:
        return WideToAnsi(w, message, wParam, lParam,
                          [&](UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(handle, m, wp, lp); });
    }
}

LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    // A bare procedure pointer does not tell which form it takes, so the parameters go through
    // unconverted.
    return proc ? proc(handle, message, wParam, lParam) : 0;
}

BOOL WINAPI IsWindowUnicode(HWND handle) {
    Window* w = FindWindowRecord(handle);
    return w && w->unicode ? TRUE : FALSE;
}

LPARAM WINAPI GetMessageExtraInfo(void) { return 0; }
