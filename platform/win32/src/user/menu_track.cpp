// The menu bar and its drop-down: drawing them into the window's pixels with
// GDI, and the modal tracking loop that DefWindowProcA starts for SC_KEYMENU
// (Alt, F10, Alt plus a mnemonic) and SC_MOUSEMENU (a click on the bar).
// Arrows move, Enter or a mnemonic chooses, Esc backs out; the chosen item
// reaches the window as WM_COMMAND after WM_EXITMENULOOP.
#include "menu.h"
#include "user.h"

#include <algorithm>

namespace umbra::win32 {
namespace {

constexpr int kItemPadding = 8;  // left and right of a bar item's text
constexpr int kPopupItemHeight = 20;
constexpr int kSeparatorHeight = 8;
constexpr int kPopupTextLeft = 24;  // room for a check mark
constexpr int kAccelGap = 24;

// State of the one tracking loop, read by the drawing and hit-testing functions. An index of -1
// means nothing is highlighted. A bar item can be highlighted while its drop-down is closed, as
// after a plain F10. TrackMenuBar resets the whole record when tracking starts and on each way out
// after that.
struct Tracking {
    bool active = false;
    HWND window = nullptr;
    int bar = -1;       // highlighted bar item
    bool open = false;  // its drop-down is shown
    int item = -1;      // highlighted drop-down item
    RECT popupRect{};
    std::vector<uint32_t> saved;  // pixels under the drop-down
    RECT savedRect{};
};

Tracking tracking;

// Without a tab, find returns npos and substr keeps the whole text.
std::string Label(const std::string& text) { return text.substr(0, text.find('\t')); }
std::string AccelText(const std::string& text) {
    size_t tab = text.find('\t');
    return tab == std::string::npos ? std::string() : text.substr(tab + 1);
}

// DT_CALCRECT only measures. The result depends on the font selected into the DC, so callers
// select MenuFont first; with another font the rectangles would not match what is drawn.
SIZE Measure(HDC dc, const std::string& text) {
    RECT r{0, 0, 0, 0};
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_SINGLELINE | DT_CALCRECT);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// Bar item rectangles in window coordinates.
std::vector<RECT> BarLayout(HDC dc, const MenuRecord& m) {
    std::vector<RECT> out;
    int x = 0;
    for (const MenuItemRecord& i : m.items) {
        // Items are packed from the left edge: a label 40 pixels wide takes 40 + 2 * 8 = 56, and
        // the next item starts at x = 56. The result has one rectangle per menu item, in the same
        // order, so an index serves for both.
        int w = Measure(dc, Label(i.text)).cx + 2 * kItemPadding;
        out.push_back(RECT{x, 0, x + w, kMenuBarHeight});
        x += w;
    }
    return out;
}

// Returns one row per item, in item order, and sets the frame around them. The rows lie two pixels
// inside the frame: two commands and a separator take 20 + 20 + 8 = 48 pixels in a frame 52 high.
std::vector<RECT> PopupLayout(HDC dc, const MenuRecord& m, POINT at, RECT* frame) {
    int labelWidth = 0, accelWidth = 0;
    for (const MenuItemRecord& i : m.items) {
        labelWidth = std::max<int>(labelWidth, Measure(dc, Label(i.text)).cx);
        accelWidth = std::max<int>(accelWidth, Measure(dc, AccelText(i.text)).cx);
    }
    // The accelerator column and its gap count only if some item has accelerator text. Label width
    // 60 and accelerator width 40 give 24 + 60 + 24 + 40 + 16 = 164; without accelerators it would
    // be 100.
    int width = kPopupTextLeft + labelWidth + (accelWidth ? kAccelGap + accelWidth : 0) + 2 * kItemPadding;
    std::vector<RECT> out;
    int y = at.y + 2;
    for (const MenuItemRecord& i : m.items) {
        int h = (i.flags & MF_SEPARATOR) ? kSeparatorHeight : kPopupItemHeight;
        out.push_back(RECT{at.x + 2, y, at.x + width - 2, y + h});
        y += h;
    }
    *frame = RECT{at.x, at.y, at.x + width, y + 2};
    return out;
}

// Says nothing about popups: an item that opens one can be selectable, so code that wants a
// command also checks the popup handle.
bool Selectable(const MenuItemRecord& i) { return !(i.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)); }

HFONT MenuFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

void DrawText(HDC dc, const std::string& text, RECT r, UINT align, COLORREF colour) {
    SetTextColor(dc, colour);
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, align | DT_SINGLELINE | DT_VCENTER);
}

void DrawBar(Window* w, HDC dc) {
    MenuRecord* m = FindMenuRecord(w->menu);
    RECT bar{0, 0, w->rect.right - w->rect.left, MenuBarHeightOf(w)};
    FillRect(dc, &bar, GetSysColorBrush(COLOR_MENU));
    if (!m) return;
    std::vector<RECT> layout = BarLayout(dc, *m);
    // The tracking state is shared by all windows, so only the window being tracked may show a
    // highlight.
    bool tracked = tracking.active && tracking.window == w->handle;
    for (size_t i = 0; i < layout.size(); ++i) {
        const MenuItemRecord& item = m->items[i];
        bool lit = tracked && static_cast<int>(i) == tracking.bar;
        if (lit) FillRect(dc, &layout[i], GetSysColorBrush(COLOR_HIGHLIGHT));
        // Grey comes before the highlight colour. A title that opens a drop-down is not greyed,
        // whatever its flags.
        COLORREF colour = !Selectable(item) && !item.popup ? GetSysColor(COLOR_GRAYTEXT)
                          : lit                            ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                                           : GetSysColor(COLOR_MENUTEXT);
        DrawText(dc, Label(item.text), layout[i], DT_CENTER, colour);
    }
    // Drawn last, so the line along the bottom also runs across a highlighted item.
    RECT line{0, bar.bottom - 1, bar.right, bar.bottom};
    FillRect(dc, &line, GetSysColorBrush(COLOR_3DLIGHT));
}

void DrawPopup(Window* w, HDC dc) {
    MenuRecord* bar = FindMenuRecord(w->menu);
    if (!bar || tracking.bar < 0 || tracking.bar >= static_cast<int>(bar->items.size())) return;
    MenuRecord* m = FindMenuRecord(bar->items[static_cast<size_t>(tracking.bar)].popup);
    if (!m) return;
    std::vector<RECT> barLayout = BarLayout(dc, *bar);
    RECT frame;
    std::vector<RECT> layout =
        PopupLayout(dc, *m, POINT{barLayout[static_cast<size_t>(tracking.bar)].left, kMenuBarHeight}, &frame);
    // HitPopup tests the pointer against this rectangle. The tracking loop redraws before it waits
    // for a message, so the rectangle is up to date when a mouse message arrives.
    tracking.popupRect = frame;
    // Filling the frame and then a rectangle one pixel smaller on each side leaves a one-pixel
    // border.
    FillRect(dc, &frame, GetSysColorBrush(COLOR_BTNSHADOW));
    RECT inner = frame;
    InflateRect(&inner, -1, -1);
    FillRect(dc, &inner, GetSysColorBrush(COLOR_MENU));
    for (size_t i = 0; i < layout.size(); ++i) {
        const MenuItemRecord& item = m->items[i];
        RECT r = layout[i];
        if (item.flags & MF_SEPARATOR) {
            // One pixel high in the middle of the row: a separator from y = 100 to 108 gets its
            // line from 104 to 105.
            RECT line{r.left + 4, (r.top + r.bottom) / 2, r.right - 4, (r.top + r.bottom) / 2 + 1};
            FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
            continue;
        }
        bool lit = static_cast<int>(i) == tracking.item;
        if (lit) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        COLORREF colour = !Selectable(item) ? GetSysColor(COLOR_GRAYTEXT)
                          : lit             ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                            : GetSysColor(COLOR_MENUTEXT);
        RECT text{r.left + kPopupTextLeft, r.top, r.right - kItemPadding, r.bottom};
        if (item.flags & MF_CHECKED)
            DrawText(dc, "\xD7", RECT{r.left + 6, r.top, r.left + kPopupTextLeft, r.bottom}, DT_LEFT, colour);
        DrawText(dc, Label(item.text), text, DT_LEFT, colour);
        // Shares the label's rectangle but is aligned right; the width from PopupLayout keeps the
        // two apart. DT_NOPREFIX shows an '&' here as it stands.
        DrawText(dc, AccelText(item.text), text, DT_RIGHT | DT_NOPREFIX, colour);
    }
}

void SaveUnder(Window* w, RECT r) {
    RECT bounds{0, 0, w->surfaceWidth, w->surfaceHeight};
    // Clipped to the surface, since a drop-down can reach beyond the window and the rows below are
    // read straight from the pixels. The clipped rectangle is the one remembered, so RestoreUnder
    // writes to the same place.
    IntersectRect(&r, &r, &bounds);
    tracking.savedRect = r;
    tracking.saved.clear();
    for (int y = r.top; y < r.bottom; ++y) {
        const uint32_t* row = w->pixels.data() + static_cast<size_t>(y) * w->surfaceWidth;
        tracking.saved.insert(tracking.saved.end(), row + r.left, row + r.right);
    }
}

void RestoreUnder(Window* w) {
    RECT r = tracking.savedRect;
    RECT bounds{0, 0, w->surfaceWidth, w->surfaceHeight};
    // The window's surface may have changed size while the drop-down was open. If the saved
    // rectangle no longer fits, for example one reaching x = 400 on a surface now 320 wide,
    // copying would write outside the rows, so the saved pixels are dropped.
    if (tracking.saved.size() != static_cast<size_t>((r.right - r.left) * (r.bottom - r.top)) ||
        r.right > bounds.right || r.bottom > bounds.bottom) {
        tracking.saved.clear();
        return;
    }
    const uint32_t* src = tracking.saved.data();
    for (int y = r.top; y < r.bottom; ++y, src += r.right - r.left)
        std::copy(src, src + (r.right - r.left), w->pixels.data() + static_cast<size_t>(y) * w->surfaceWidth + r.left);
    tracking.saved.clear();
    tracking.savedRect = RECT{};
    w->dirty = true;
}

// Draws the menu bar, and the open drop-down when `popup`, into the window's frame.
void PaintMenus(Window* w, bool popup) {
    HDC dc = GetWindowDC(w->handle);
    if (!dc) return;
    // The previous font is selected back before the DC is released.
    HGDIOBJ oldFont = SelectObject(dc, MenuFont());
    SetBkMode(dc, TRANSPARENT);
    DrawBar(w, dc);
    if (popup) DrawPopup(w, dc);
    SelectObject(dc, oldFont);
    ReleaseDC(w->handle, dc);
    w->dirty = true;
}

// Redraws bar and drop-down on top of whatever the window drew meanwhile.
void Redraw(Window* w) { PaintMenus(w, tracking.open); }

// Follows the handles afresh on each call, because program code that runs between messages can
// change the menus. Null also when the bar item has no drop-down. It does not look at
// tracking.open; callers do.
MenuRecord* OpenPopup(Window* w) {
    MenuRecord* bar = FindMenuRecord(w->menu);
    if (!bar || tracking.bar < 0 || tracking.bar >= static_cast<int>(bar->items.size())) return nullptr;
    return FindMenuRecord(bar->items[static_cast<size_t>(tracking.bar)].popup);
}

// Puts back the covered pixels but leaves tracking.bar alone, so the bar item stays highlighted.
void ClosePopup(Window* w) {
    if (!tracking.open) return;
    tracking.open = false;
    tracking.item = -1;
    RestoreUnder(w);
}

// Steps through the items with wrap-around and skips those that cannot be selected. With four
// items, going up from 0 gives ((0 - 1) % 4 + 4) % 4 = 3. Starting at -1 with step 1 begins at
// item 0. The last step comes back to the starting item, so a sole selectable item is found again;
// -1 means there is none.
int NextSelectable(const MenuRecord& m, int from, int step) {
    int n = static_cast<int>(m.items.size());
    for (int k = 1; k <= n; ++k) {
        int i = ((from + step * k) % n + n) % n;
        if (Selectable(m.items[static_cast<size_t>(i)])) return i;
    }
    return -1;
}

// The order matters: the previous drop-down is closed first, so that its pixels are gone before
// new ones are saved. WM_INITMENUPOPUP comes before measuring, because the program may change the
// items in answer to it.
void Open(Window* w, int barIndex, bool selectFirst) {
    ClosePopup(w);
    tracking.bar = barIndex;
    MenuRecord* bar = FindMenuRecord(w->menu);
    HMENU popup = bar ? bar->items[static_cast<size_t>(barIndex)].popup : nullptr;
    // A bar item without a drop-down is only highlighted.
    if (!popup) return;
    SendMessageA(w->handle, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), barIndex);
    // The handler may have destroyed the popup, so it is looked up again.
    MenuRecord* m = FindMenuRecord(popup);
    if (!m) return;
    // Save what the drop-down will cover before drawing it.
    HDC dc = GetWindowDC(w->handle);
    SelectObject(dc, MenuFont());
    std::vector<RECT> barLayout = BarLayout(dc, *bar);
    RECT frame;
    PopupLayout(dc, *m, POINT{barLayout[static_cast<size_t>(barIndex)].left, kMenuBarHeight}, &frame);
    ReleaseDC(w->handle, dc);
    SaveUnder(w, frame);
    // Nothing is drawn here; the Redraw at the head of the tracking loop shows the drop-down.
    tracking.open = true;
    // The keyboard needs a highlighted item to start from; with the mouse, nothing is highlighted
    // until the pointer reaches an item.
    tracking.item = selectFirst ? NextSelectable(*m, -1, 1) : -1;
}

// Hit-tests a point in window coordinates: bar item, or drop-down item.
bool HitBar(Window* w, POINT p, int* index) {
    MenuRecord* bar = FindMenuRecord(w->menu);
    if (!bar) return false;
    HDC dc = GetWindowDC(w->handle);
    SelectObject(dc, MenuFont());
    std::vector<RECT> layout = BarLayout(dc, *bar);
    ReleaseDC(w->handle, dc);
    for (size_t i = 0; i < layout.size(); ++i)
        if (PtInRect(&layout[i], p)) return *index = static_cast<int>(i), true;
    return false;
}

// True anywhere inside the frame, with an index of -1 on its border. The caller can thus tell a
// press on the border, which does nothing, from one outside, which ends the tracking.
bool HitPopup(Window* w, POINT p, int* index) {
    MenuRecord* m = tracking.open ? OpenPopup(w) : nullptr;
    MenuRecord* bar = FindMenuRecord(w->menu);
    if (!m || !bar || !PtInRect(&tracking.popupRect, p)) return false;
    HDC dc = GetWindowDC(w->handle);
    SelectObject(dc, MenuFont());
    std::vector<RECT> barLayout = BarLayout(dc, *bar);
    RECT frame;
    std::vector<RECT> layout =
        PopupLayout(dc, *m, POINT{barLayout[static_cast<size_t>(tracking.bar)].left, kMenuBarHeight}, &frame);
    ReleaseDC(w->handle, dc);
    *index = -1;
    for (size_t i = 0; i < layout.size(); ++i)
        if (PtInRect(&layout[i], p)) *index = static_cast<int>(i);
    return true;
}

// Keys and mouse messages of client and non-client area. The tracking loop keeps these for itself
// and dispatches the rest to their windows.
bool IsInput(UINT message) {
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
           (message >= WM_NCMOUSEMOVE && message <= WM_NCMBUTTONUP);
}

}  // namespace

void DrawNonClient(Window* w) {
    if (!w || w->IsChild() || !MenuBarHeightOf(w) || w->pixels.empty()) return;
    // Draws the bar alone; an open drop-down is drawn by the tracking loop's Redraw.
    PaintMenus(w, false);
}

bool MenuTrackingActive() { return tracking.active; }

// Runs its own message loop and returns only when the menu is done with. The program hears of a
// choice through a posted WM_COMMAND, not through a return value.
void TrackMenuBar(HWND handle, WPARAM command, LPARAM param) {
    Window* w = TopLevelOf(FindWindowRecord(handle));
    // One loop at a time: a call made from a handler while tracking runs returns at once.
    if (!w || tracking.active) return;
    handle = w->handle;
    MenuRecord* bar = FindMenuRecord(w->menu);
    if (!bar || bar->items.empty()) return;

    // Alt or F10 alone starts on the first bar item with its drop-down closed.
    int start = 0;
    bool openAtStart = false;
    if (command == SC_KEYMENU && param) {
        char want = static_cast<char>(std::tolower(static_cast<int>(param)));
        // From here -1 means no match, which beeps and leaves before any menu message is sent.
        // With "&File" first in the bar, Alt+F finds index 0.
        start = -1;
        for (size_t i = 0; i < bar->items.size(); ++i)
            if (MnemonicOf(bar->items[i].text) == want) start = static_cast<int>(i);
        if (start < 0) {
            MessageBeep(0);
            return;
        }
        openAtStart = true;
    } else if (command == SC_MOUSEMENU) {
        // The message carries screen coordinates, while HitBar wants them relative to the window:
        // a click at (130, 105) on a window at (100, 100) becomes (30, 5).
        POINT p{GET_X_LPARAM(param) - w->rect.left, GET_Y_LPARAM(param) - w->rect.top};
        if (!HitBar(w, p, &start)) return;
        openAtStart = true;
    }

    tracking = Tracking{};
    tracking.active = true;
    tracking.window = handle;
    tracking.bar = start;
    SendMessageA(handle, WM_ENTERMENULOOP, FALSE, 0);
    SendMessageA(handle, WM_INITMENU, reinterpret_cast<WPARAM>(w->menu), 0);
    // Both messages run program code that may have destroyed the window or replaced or shortened
    // its menu, so everything found earlier is checked again. Programs have been told of the start
    // by now, so this way out sends WM_EXITMENULOOP too.
    if (!(w = FindWindowRecord(handle)) || !(bar = FindMenuRecord(w->menu)) ||
        start >= static_cast<int>(bar->items.size())) {
        tracking = Tracking{};
        SendMessageA(handle, WM_EXITMENULOOP, FALSE, 0);
        return;
    }
    if (openAtStart && !bar->items[static_cast<size_t>(start)].popup) {
        // A bar command chosen by its mnemonic or a click: no tracking needed.
        tracking = Tracking{};
        SendMessageA(handle, WM_EXITMENULOOP, FALSE, 0);
        if (Selectable(bar->items[static_cast<size_t>(start)]))
            PostMessageA(handle, WM_COMMAND, MAKEWPARAM(bar->items[static_cast<size_t>(start)].id, 0), 0);
        return;
    }
    // From the keyboard the first selectable item is highlighted at once, after a click none is.
    if (openAtStart) Open(w, start, command == SC_KEYMENU);

    UINT chosen = 0;
    bool done = false;
    MSG repost{};
    bool haveRepost = false;
    // A click on the bar starts with the button held. While it is held, a further press inside the
    // drop-down does not choose; the release does.
    bool mouseDown = command == SC_MOUSEMENU;
    while (!done) {
        // Messages dispatched in the previous pass may have destroyed the window, so the record is
        // fetched anew and never carried over.
        if (!(w = FindWindowRecord(handle))) break;
        Redraw(w);
        MSG m;
        if (!GetMessageA(&m, nullptr, 0, 0)) {
            // GetMessageA returns 0 for WM_QUIT and has then consumed it. Posting it again lets
            // the program's own loop see it and end as well.
            PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        if (!(w = FindWindowRecord(handle))) break;
        bar = FindMenuRecord(w->menu);
        if (!bar) break;
        const int count = static_cast<int>(bar->items.size());
        // Valid for this pass only; Open and ClosePopup change which drop-down this would be.
        MenuRecord* popup = tracking.open ? OpenPopup(w) : nullptr;
        // A bar item without a drop-down is a command of its own.
        auto chooseBar = [&](int index) {
            const MenuItemRecord& item = bar->items[static_cast<size_t>(index)];
            // False tells the caller that nothing was chosen, so it can open the item's drop-down
            // instead.
            if (item.popup || !Selectable(item)) return false;
            chosen = item.id;
            done = true;
            return true;
        };
        auto choose = [&](int index) {
            if (!popup || index < 0 || index >= static_cast<int>(popup->items.size())) return;
            const MenuItemRecord& item = popup->items[static_cast<size_t>(index)];
            // Separators, greyed items and items with a popup of their own do not end the loop.
            if (!Selectable(item) || item.popup) return;
            chosen = item.id;
            done = true;
        };
        // Such a message for the tracked window ends the tracking and is handed back after the
        // loop, so that it is handled with the menu closed.
        if ((m.message == WM_SYSCOMMAND || m.message == WM_CLOSE) && (m.hwnd == handle)) {
            repost = m;
            haveRepost = true;
            break;
        }
        // Characters are taken first because WM_CHAR and WM_SYSCHAR also lie in the key range that
        // IsInput accepts. Other messages are dispatched, so painting and timers go on while the
        // menu is open.
        if (m.message == WM_CHAR || m.message == WM_SYSCHAR || !IsInput(m.message)) {
            if (m.message == WM_CHAR || m.message == WM_SYSCHAR) {
                char c = static_cast<char>(std::tolower(static_cast<int>(m.wParam)));
                if (popup) {
                    for (size_t i = 0; i < popup->items.size(); ++i)
                        if (MnemonicOf(popup->items[i].text) == c) {
                            // The highlight moves to the item even when choose then refuses it, as
                            // with a greyed one.
                            tracking.item = static_cast<int>(i);
                            choose(static_cast<int>(i));
                            break;
                        }
                } else {
                    for (int i = 0; i < count; ++i)
                        if (MnemonicOf(bar->items[static_cast<size_t>(i)].text) == c && !chooseBar(i)) Open(w, i, true);
                }
                continue;
            }
            DispatchMessageA(&m);
            continue;
        }
        if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
            // Turns the key into a WM_CHAR or WM_SYSCHAR that comes round in a later pass; without
            // it no mnemonic would work inside the loop.
            TranslateMessage(&m);
            switch (m.wParam) {
            case VK_LEFT:
            case VK_RIGHT: {
                // Adding count - 1 steps left without going negative: with three items, left from
                // 0 gives (0 + 2) % 3 = 2, and right from 2 gives 0.
                int next = (tracking.bar + (m.wParam == VK_LEFT ? count - 1 : 1)) % count;
                if (tracking.open)
                    Open(w, next, true);
                else
                    tracking.bar = next;
                break;
            }
            case VK_DOWN:
            case VK_UP:
                // The first press opens the drop-down, later ones move within it. With nothing
                // highlighted, down starts from -1 and reaches item 0, while up starts from 0 and
                // wraps to the last item; ones that cannot be selected are skipped.
                if (!popup)
                    Open(w, tracking.bar, true);
                else
                    tracking.item =
                        NextSelectable(*popup, tracking.item < 0 ? (m.wParam == VK_DOWN ? -1 : 0) : tracking.item,
                                       m.wParam == VK_DOWN ? 1 : -1);
                break;
            case VK_RETURN:
                // On a closed bar, Enter runs a bar command or opens the drop-down. In an open one
                // it takes the highlighted item, and choose ignores -1.
                if (!popup && !chooseBar(tracking.bar))
                    Open(w, tracking.bar, true);
                else if (popup)
                    choose(tracking.item);
                break;
            case VK_ESCAPE:
                // Backs out in two steps: the first Esc closes the drop-down, the next one leaves
                // the bar.
                if (tracking.open)
                    ClosePopup(w);
                else
                    done = true;
                break;
            case VK_MENU:
            case VK_F10: done = true; break;
            default: break;
            }
            continue;
        }
        if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) continue;  // key-ups
        // Mouse: positions in window coordinates of the tracked window.
        POINT p{m.pt.x - w->rect.left, m.pt.y - w->rect.top};
        int index = -1;
        // The non-client messages count too, because the bar lies outside the client area.
        bool down = m.message == WM_LBUTTONDOWN || m.message == WM_NCLBUTTONDOWN || m.message == WM_RBUTTONDOWN ||
                    m.message == WM_NCRBUTTONDOWN;
        bool up = m.message == WM_LBUTTONUP || m.message == WM_NCLBUTTONUP;
        if (HitPopup(w, p, &index)) {
            // HitPopup succeeds only with an open drop-down, so popup is not null here. Passing
            // over a separator or greyed item leaves the highlight where it was.
            if (index >= 0 && Selectable(popup->items[static_cast<size_t>(index)])) tracking.item = index;
            // A release chooses, which lets the user press on the bar, drag down and let go. A
            // fresh press chooses as well.
            if (up || (down && !mouseDown)) choose(index);
        } else if (HitBar(w, p, &index)) {
            if (down) {
                if (chooseBar(index)) continue;
                // A press on the title of the open drop-down closes it. Once one is open, merely
                // moving to another title opens that one instead.
                if (tracking.open && index == tracking.bar)
                    ClosePopup(w);
                else
                    Open(w, index, false);
            } else if (tracking.open && index != tracking.bar) {
                Open(w, index, false);
            }
        } else if (down) {
            // Only a press outside the menu ends tracking; moving or releasing there does nothing.
            done = true;
        }
        // Updated after the handling above, so that code sees the button as it was before this
        // message.
        if (down) mouseDown = true;
        if (up) mouseDown = false;
    }
    if ((w = FindWindowRecord(handle))) {
        ClosePopup(w);
        // Cleared after ClosePopup has put the pixels back and before the bar is drawn, so the bar
        // comes out without a highlight.
        tracking.active = false;
        DrawNonClient(w);
        InvalidateRect(handle, nullptr, FALSE);
    }
    // Reset before the program is told, so a handler of WM_EXITMENULOOP finds no tracking active.
    tracking = Tracking{};
    SendMessageA(handle, WM_EXITMENULOOP, FALSE, 0);
    // 0 stands for no choice. The command is posted, so it is handled after this function has left
    // its loop.
    if (chosen) PostMessageA(handle, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
    if (haveRepost) PostInternal(repost, true);
}

}  // namespace umbra::win32
