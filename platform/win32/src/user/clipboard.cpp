// The clipboard. Text (CF_UNICODETEXT, CF_TEXT in Windows-1252, CF_OEMTEXT)
// lives on the host's clipboard, so that it passes to and from other programs
// on the desktop (the headless host keeps it in the process); the other
// formats stay in the process. Memory handed to SetClipboardData belongs to
// the clipboard from then on, and the handles GetClipboardData returns are the
// clipboard's: valid until it is emptied. Delayed rendering (null data) is not
// offered.
#include "unicode.h"
#include "user.h"

#include "umbra/trace.h"

#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace umbra::win32 {
namespace {

constexpr UINT kFirstRegisteredFormat = 0xC000;

struct Clipboard {
    bool open = false;
    HWND opener = nullptr;
    HWND owner = nullptr;
    std::map<UINT, HGLOBAL> data;  // formats other than text, and text handed out
    std::string text;              // the host text that the handed-out text handles hold
    std::map<std::string, UINT> registered;
};

Clipboard& TheClipboard() {
    static Clipboard clipboard;
    return clipboard;
}

bool IsText(UINT format) { return format == CF_TEXT || format == CF_UNICODETEXT || format == CF_OEMTEXT; }

bool RequireOpen() {
    if (TheClipboard().open) return true;
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return false;
}

void FreeData(UINT format) {
    Clipboard& c = TheClipboard();
    auto it = c.data.find(format);
    if (it == c.data.end()) return;
    GlobalFree(it->second);
    c.data.erase(it);
}

void FreeText() {
    for (UINT format : {CF_TEXT, CF_UNICODETEXT, CF_OEMTEXT}) FreeData(format);
}

// The text of a global block of `format`, up to its terminator or its end.
std::string Utf8OfBlock(UINT format, HGLOBAL block) {
    const SIZE_T size = GlobalSize(block);
    const void* data = GlobalLock(block);
    std::string utf8;
    if (data && format == CF_UNICODETEXT) {
        const auto* wide = static_cast<const char16_t*>(data);
        size_t n = 0;
        while (n < size / 2 && wide[n]) ++n;
        utf8 = Utf8FromWide(std::u16string_view(wide, n));
    } else if (data) {
        const auto* ansi = static_cast<const char*>(data);
        utf8 = Utf8FromAnsi(std::string_view(ansi, strnlen(ansi, size)));
    }
    GlobalUnlock(block);
    return utf8;
}

HGLOBAL BlockOf(const void* bytes, size_t size) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (void* p = GlobalLock(block)) {
        std::memcpy(p, bytes, size);
        GlobalUnlock(block);
    }
    return block;
}

// The host's text as a block of `format`, kept until the text changes or the
// clipboard is emptied.
HGLOBAL TextBlock(UINT format) {
    Clipboard& c = TheClipboard();
    std::string text;
    if (!host::Current().getClipboardText(&text)) return nullptr;
    if (text != c.text) {
        FreeText();
        c.text = text;
    }
    if (auto it = c.data.find(format); it != c.data.end()) return it->second;
    HGLOBAL block = nullptr;
    if (format == CF_UNICODETEXT) {
        std::u16string wide = WideFromUtf8(text);
        block = BlockOf(wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
    } else {
        std::string ansi = AnsiFromUtf8(text);
        block = BlockOf(ansi.c_str(), ansi.size() + 1);
    }
    if (block) c.data[format] = block;
    return block;
}

bool HostHasText() {
    std::string text;
    return host::Current().getClipboardText(&text);
}

}  // namespace
}  // namespace umbra::win32

using namespace umbra::win32;
namespace host = umbra::host;

BOOL WINAPI OpenClipboard(HWND window) {
    Clipboard& c = TheClipboard();
    if (window && !FindWindowRecord(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (c.open && c.opener != window) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    c.open = true;
    c.opener = window;
    return TRUE;
}

BOOL WINAPI CloseClipboard(void) {
    if (!RequireOpen()) return FALSE;
    TheClipboard().open = false;
    TheClipboard().opener = nullptr;
    return TRUE;
}

BOOL WINAPI EmptyClipboard(void) {
    if (!RequireOpen()) return FALSE;
    Clipboard& c = TheClipboard();
    if (c.owner && c.owner != c.opener && FindWindowRecord(c.owner)) SendMessageA(c.owner, WM_DESTROYCLIPBOARD, 0, 0);
    for (auto& [format, block] : c.data) GlobalFree(block);
    c.data.clear();
    c.text.clear();
    c.owner = c.opener;
    host::Current().setClipboardText("");
    return TRUE;
}

HANDLE WINAPI SetClipboardData(UINT format, HANDLE block) {
    if (!RequireOpen()) return nullptr;
    if (!block) {
        UMBRA_FIXME("delayed rendering of clipboard format %u is not offered", format);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (GlobalFlags(block) == GMEM_INVALID_HANDLE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    Clipboard& c = TheClipboard();
    if (IsText(format)) {
        // The text goes to the desktop; this block is kept as the one that
        // GetClipboardData of the same format gives back.
        std::string utf8 = Utf8OfBlock(format, block);
        FreeText();
        host::Current().setClipboardText(utf8.c_str());
        c.text = utf8;
    } else {
        FreeData(format);
    }
    c.data[format] = block;
    return block;
}

HANDLE WINAPI GetClipboardData(UINT format) {
    if (!RequireOpen()) return nullptr;
    if (IsText(format)) return TextBlock(format);
    auto it = TheClipboard().data.find(format);
    return it == TheClipboard().data.end() ? nullptr : it->second;
}

BOOL WINAPI IsClipboardFormatAvailable(UINT format) {
    if (IsText(format)) return HostHasText() ? TRUE : FALSE;
    return TheClipboard().data.count(format) ? TRUE : FALSE;
}

int WINAPI CountClipboardFormats(void) {
    int count = HostHasText() ? 3 : 0;
    for (const auto& [format, block] : TheClipboard().data)
        if (!IsText(format)) ++count;
    return count;
}

UINT WINAPI EnumClipboardFormats(UINT format) {
    if (!RequireOpen()) return 0;
    std::vector<UINT> formats;
    if (HostHasText()) formats = {CF_TEXT, CF_OEMTEXT, CF_UNICODETEXT};
    for (const auto& [f, block] : TheClipboard().data)
        if (!IsText(f)) formats.push_back(f);
    SetLastError(NO_ERROR);
    if (format == 0) return formats.empty() ? 0 : formats.front();
    for (size_t i = 0; i + 1 < formats.size(); ++i)
        if (formats[i] == format) return formats[i + 1];
    return 0;
}

HWND WINAPI GetClipboardOwner(void) {
    HWND owner = TheClipboard().owner;
    return FindWindowRecord(owner) ? owner : nullptr;
}

HWND WINAPI GetOpenClipboardWindow(void) { return TheClipboard().open ? TheClipboard().opener : nullptr; }

UINT WINAPI RegisterClipboardFormatA(LPCSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Names match regardless of case, as atoms do.
    std::string key(name);
    for (char& ch : key) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    auto& registered = TheClipboard().registered;
    auto it = registered.find(key);
    if (it != registered.end()) return it->second;
    UINT format = kFirstRegisteredFormat + static_cast<UINT>(registered.size());
    registered.emplace(key, format);
    return format;
}

UINT WINAPI RegisterClipboardFormatW(LPCWSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return RegisterClipboardFormatA(AnsiFromWide(WideView(name)).c_str());
}
