// Names of the window messages, for trace lines.
#include "user.h"

#include <cstdio>

namespace umbra::win32 {
namespace {

// The name points at a string literal, so it lasts as long as the program and nobody frees it.
struct MessageNameEntry {
    UINT message;
    const char* name;
};

// clang-format off
#define N(message) {message, #message}
// N stringizes its argument unexpanded, so a row pairs the number with the spelling, as in
// WM_PAINT. Rows may stand in any order; of two with the same number only the earlier would be
// found.
constexpr MessageNameEntry kMessageNames[] = {
    N(WM_NULL), N(WM_CREATE), N(WM_DESTROY), N(WM_MOVE), N(WM_SIZE), N(WM_ACTIVATE), N(WM_SETFOCUS),
    N(WM_KILLFOCUS), N(WM_ENABLE), N(WM_SETREDRAW), N(WM_SETTEXT), N(WM_GETTEXT), N(WM_GETTEXTLENGTH), N(WM_PAINT),
    N(WM_CLOSE), N(WM_QUIT), N(WM_ERASEBKGND), N(WM_SYSCOLORCHANGE), N(WM_SHOWWINDOW), N(WM_ACTIVATEAPP),
    N(WM_CANCELMODE), N(WM_SETCURSOR), N(WM_MOUSEACTIVATE), N(WM_GETMINMAXINFO), N(WM_NEXTDLGCTL), N(WM_DRAWITEM),
    N(WM_MEASUREITEM), N(WM_SETFONT), N(WM_GETFONT), N(WM_WINDOWPOSCHANGING), N(WM_WINDOWPOSCHANGED),
    N(WM_CONTEXTMENU), N(WM_STYLECHANGING), N(WM_STYLECHANGED), N(WM_DISPLAYCHANGE), N(WM_GETICON), N(WM_SETICON),
    N(WM_NCCREATE), N(WM_NCDESTROY), N(WM_NCCALCSIZE), N(WM_NCHITTEST), N(WM_NCPAINT), N(WM_NCACTIVATE),
    N(WM_GETDLGCODE), N(WM_NCMOUSEMOVE), N(WM_NCLBUTTONDOWN), N(WM_NCLBUTTONUP), N(WM_NCLBUTTONDBLCLK),
    N(WM_NCRBUTTONDOWN), N(WM_NCRBUTTONUP), N(WM_NCMBUTTONDOWN), N(WM_NCMBUTTONUP), N(WM_KEYDOWN), N(WM_KEYUP),
    N(WM_CHAR), N(WM_DEADCHAR), N(WM_SYSKEYDOWN), N(WM_SYSKEYUP), N(WM_SYSCHAR), N(WM_SYSDEADCHAR),
    N(WM_INITDIALOG), N(WM_COMMAND), N(WM_SYSCOMMAND), N(WM_TIMER), N(WM_HSCROLL), N(WM_VSCROLL), N(WM_INITMENU),
    N(WM_INITMENUPOPUP), N(WM_MENUSELECT), N(WM_MENUCHAR), N(WM_ENTERIDLE), N(WM_UNINITMENUPOPUP),
    N(WM_CTLCOLORMSGBOX), N(WM_CTLCOLOREDIT), N(WM_CTLCOLORLISTBOX), N(WM_CTLCOLORBTN), N(WM_CTLCOLORDLG),
    N(WM_CTLCOLORSCROLLBAR), N(WM_CTLCOLORSTATIC), N(WM_MOUSEMOVE), N(WM_LBUTTONDOWN), N(WM_LBUTTONUP),
    N(WM_LBUTTONDBLCLK), N(WM_RBUTTONDOWN), N(WM_RBUTTONUP), N(WM_RBUTTONDBLCLK), N(WM_MBUTTONDOWN),
    N(WM_MBUTTONUP), N(WM_MBUTTONDBLCLK), N(WM_MOUSEWHEEL), N(WM_PARENTNOTIFY), N(WM_ENTERMENULOOP),
    N(WM_EXITMENULOOP), N(WM_SIZING), N(WM_CAPTURECHANGED), N(WM_MOVING), N(WM_POWERBROADCAST), N(WM_ENTERSIZEMOVE),
    N(WM_EXITSIZEMOVE),
};
#undef N
// clang-format on

}  // namespace

// A listed message gives its name and number, as in "WM_PAINT (0x000F)"; one that is not listed
// falls through to the ranges below.
std::string MessageName(UINT message) {
    // The longest listed names have 20 characters and a suffix such as " (0x0046)" adds 9, so 48
    // bytes suffice; snprintf would cut a longer name short.
    char text[48];
    for (const MessageNameEntry& entry : kMessageNames)
        if (entry.message == message) {
            std::snprintf(text, sizeof text, "%s (0x%04X)", entry.name, message);
            return text;
        }
    // Private messages show their offset from the base: 0x0405 gives "WM_USER+5 (0x0405)". Numbers
    // from 0xC000 up come from RegisterWindowMessage at run time, so they have no useful base and
    // show as bare hex, like an unlisted system message.
    if (message >= WM_USER && message < WM_APP)
        std::snprintf(text, sizeof text, "WM_USER+%u (0x%04X)", message - WM_USER, message);
    else if (message >= WM_APP && message < 0xC000)
        std::snprintf(text, sizeof text, "WM_APP+%u (0x%04X)", message - WM_APP, message);
    else
        std::snprintf(text, sizeof text, "0x%04X", message);
    return text;
}

}  // namespace umbra::win32
