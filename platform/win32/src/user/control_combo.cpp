// The COMBOBOX class as a drop-down list (CBS_DROPDOWNLIST): a field showing
// the selected item and an arrow button; its list opens inside the owning
// top-level window, below the box or above it when it does not fit, and
// scrolls with a vertical scroll bar, the wheel and the keys. CBN_SELCHANGE
// goes to the parent exactly when the user changes the selection, never for
// CB_SETCURSEL.
#include "controls.h"
#include "window_state.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace umbra::win32 {
namespace {

// Used only when painting. A click anywhere on the box toggles the list, so nothing hit-tests this
// width.
constexpr int kArrowWidth = 16;
// Width of the list's scroll bar, and also the greatest height of its two arrow buttons.
constexpr int kScrollWidth = 16;

struct Item {
    std::string text;
    LPARAM data = 0;
};

// One per combo box, made in WM_NCCREATE and freed in WM_NCDESTROY. The open list has no state of
// its own: both window procedures work on this one, the list reaching it through its combo box.
struct ComboState {
    std::vector<Item> items;
    // Index into items, or -1 for none. Inserting and deleting shift it so that it stays on the
    // same item.
    int selection = -1;
    int droppedHeight = 100;  // the control's height in its template: room for the open list
    bool focused = false;
    HWND list = nullptr;  // the open list, or null
    // Starts as a copy of selection and becomes the selection only when the list closes with
    // accept, so Esc leaves the old choice alone.
    int hot = -1;         // the item under the pointer or the keys in the open list
    int top = 0;          // first item shown in the open list
    int rows = 0;         // items the open list shows at once
    bool draggingThumb = false;
    // Distance from the thumb's top edge to the pointer when it was pressed, so the thumb does not
    // jump under the pointer as a drag starts.
    int dragOffset = 0;
};

// Reads the state from the window's slot. Callers test for null, and fetch it again after calls
// that can run the parent's code, since a notification handler may destroy the box.
ComboState* StateOf(HWND combo) { return WindowState<ComboState>(combo, kControlStateSlot); }

// The open list keeps its combo box in its own state slot, given at creation.
// The box's state, for the list it has open; null while that list is being
// made or closed.
ComboState* StateOfList(HWND list, HWND* combo) {
    *combo = reinterpret_cast<HWND>(GetWindowLongPtrA(list, kControlStateSlot));
    ComboState* s = *combo ? StateOf(*combo) : nullptr;
    // The comparison is what guards re-entry: OpenList sets s->list after creation, and CloseList
    // clears it before destruction, so messages sent to the list in between find no state.
    return s && s->list == list ? s : nullptr;
}

// Row height from the control's own font: a font 13 high gives 15, one 8 high is raised to 12. The
// result is at least 12, so callers may divide by it.
int ItemHeight(HWND combo) {
    HDC dc = GetDC(combo);
    HGDIOBJ old = SelectObject(dc, ControlFont(combo));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    // The old font goes back before the DC is released, so that the control's font is not left
    // selected in it.
    SelectObject(dc, old);
    ReleaseDC(combo, dc);
    return std::max<int>(tm.tmHeight + 2, 12);
}

// Everything the list covers is drawn again once it is gone: the parent and
// the siblings beneath it.
void RepaintBeneath(HWND list) {
    // Has to run while the list still exists, since its parent and its rectangle are read from the
    // window.
    HWND parent = GetParent(list);
    RECT r;
    GetWindowRect(list, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    InvalidateRect(parent, &r, TRUE);
    for (HWND w = GetWindow(parent, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (w == list) continue;
        RECT wr, overlap;
        GetWindowRect(w, &wr);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&wr), 2);
        // A sibling that overlaps at all is redrawn whole, not just in the overlapping part.
        if (IntersectRect(&overlap, &wr, &r)) InvalidateRect(w, nullptr, TRUE);
    }
}

// Scrolls so that top is the first row shown, held between 0 and the last position that still
// fills the list. With 20 items and 8 rows that limit is 12, so asking for 15 gives 12. Callers
// can pass values out of range.
void ScrollTo(ComboState& s, int top) {
    int maxTop = std::max(0, static_cast<int>(s.items.size()) - s.rows);
    top = std::clamp(top, 0, maxTop);
    if (top != s.top) {
        s.top = top;
        if (s.list) InvalidateRect(s.list, nullptr, TRUE);
    }
}

// Scrolls by the least that brings the item into view. With 8 rows and top 0, item 10 gives 10 - 8
// + 1 = 3, so rows 3 to 10 show and the item is last. An item already in view moves nothing. Needs
// s.rows to be set.
void EnsureVisible(ComboState& s, int index) {
    if (index < s.top)
        ScrollTo(s, index);
    else if (index >= s.top + s.rows)
        ScrollTo(s, index - s.rows + 1);
}

// Changes the selection as the user did it, and says so.
void UserSelect(HWND combo, int index) {
    ComboState* s = StateOf(combo);
    // An unchanged index returns here, which keeps CBN_SELCHANGE to real changes. So does -1,
    // which CloseList passes when nothing was highlighted.
    if (!s || index < 0 || index >= static_cast<int>(s->items.size()) || index == s->selection) return;
    // Stored before the parent is told, so a handler that asks for CB_GETCURSEL gets the new item.
    // The state is not touched after the notification.
    s->selection = index;
    InvalidateRect(combo, nullptr, TRUE);
    NotifyParent(combo, CBN_SELCHANGE);
}

// Closes the list if it is open and, with accept, makes the highlighted item the selection. The
// parent gets CBN_SELCHANGE, if there was a change, before CBN_CLOSEUP.
void CloseList(HWND combo, bool accept) {
    ComboState* s = StateOf(combo);
    if (!s || !s->list) return;
    HWND list = s->list;
    int chosen = s->hot;
    // Cleared before the capture is released: ReleaseCapture sends WM_CAPTURECHANGED to the list,
    // whose handler would otherwise call CloseList again.
    s->list = nullptr;
    s->draggingThumb = false;
    if (GetCapture() == list) ReleaseCapture();
    // Before DestroyWindow, because it asks the list window for its place.
    RepaintBeneath(list);
    DestroyWindow(list);
    InvalidateRect(combo, nullptr, TRUE);
    if (accept) UserSelect(combo, chosen);
    NotifyParent(combo, CBN_CLOSEUP);
}

// Sizes and places the list, creates it as a child of the box's parent, and gives it the mouse
// capture. As a sibling of the box it is not clipped to the box's single line. Does nothing when
// the list is open, the box is disabled or there is no parent.
void OpenList(HWND combo) {
    ComboState* s = StateOf(combo);
    if (!s || s->list || !IsWindowEnabled(combo)) return;
    HWND parent = GetParent(combo);
    if (!parent) return;
    // Sent before anything is measured, so items the parent adds in its handler count towards the
    // list's height.
    NotifyParent(combo, CBN_DROPDOWN);
    if (!(s = StateOf(combo))) return;
    RECT box;
    GetWindowRect(combo, &box);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&box), 2);
    RECT parentClient;
    GetClientRect(parent, &parentClient);
    const int itemHeight = ItemHeight(combo);
    // An empty combo box still opens, with one blank row.
    const int count = std::max<int>(1, static_cast<int>(s->items.size()));
    // What the template height leaves below the box, but at least one row. With a droppedHeight of
    // 100, a box 21 high and rows of 15, room is 79; (79 - 2) / 15 gives 5 rows, and the list is 5
    // * 15 + 2 = 77 high. Three items would give 3 rows and a height of 47.
    const int room = std::max(itemHeight + 2, s->droppedHeight - (box.bottom - box.top));
    s->rows = std::max(1, std::min(count, (room - 2) / itemHeight));
    int height = s->rows * itemHeight + 2;
    int y = box.bottom;
    // Goes above only if it fits there whole. In a parent 300 high, a box from 250 to 271 with a
    // list of 77 would end at 348, so the list starts at 250 - 77 = 173.
    if (y + height > parentClient.bottom && box.top - height >= parentClient.top) y = box.top - height;
    // When it fits on neither side, the list is pushed into the parent's client area and may cover
    // the box. If it is taller than that area, its top edge wins.
    y = std::max<int>(parentClient.top, std::min<int>(y, parentClient.bottom - height));
    s->hot = s->selection;
    s->top = 0;
    // Relies on s->rows being set above. The list does not exist yet, so this scroll repaints
    // nothing.
    if (s->hot >= 0) EnsureVisible(*s, s->hot);
    // The combo box travels as the creation parameter; ComboListProc stores it in the list's slot
    // at WM_NCCREATE.
    HWND list = CreateWindowExA(0, kComboListClass, "", WS_CHILD | WS_VISIBLE | WS_BORDER, box.left, y,
                                box.right - box.left, height, parent, nullptr, nullptr, combo);
    if (!(s = StateOf(combo)) || !list) return;
    s->list = list;
    // With the capture, presses outside the list reach it too, and that is how it learns to close.
    SetCapture(list);
    InvalidateRect(combo, nullptr, TRUE);
}

// Where things are in the open list.
struct ListLayout {
    // All rectangles are in the list's client coordinates.
    RECT items;  // the rows
    RECT bar;    // the scroll bar (empty when every item fits)
    // Left at zero when there is no bar; PtInRect finds no point in an empty rectangle.
    RECT up, down, track, thumb;
};

// Works out the list's parts from its size and scroll position. Painting and mouse handling both
// call it, so what is drawn and what is hit agree.
ListLayout LayoutOf(HWND list, const ComboState& s, int itemHeight) {
    ListLayout l{};
    RECT c;
    GetClientRect(list, &c);
    // Leaves out the one-pixel frame that PaintList draws.
    InflateRect(&c, -1, -1);
    l.items = c;
    const int count = static_cast<int>(s.items.size());
    if (count > s.rows) {
        l.items.right -= kScrollWidth;
        l.bar = RECT{l.items.right, c.top, c.right, c.bottom};
        // In a very short list the two arrow buttons shrink to half the height each, so they do
        // not overlap.
        int arrow = std::min(kScrollWidth, static_cast<int>(c.bottom - c.top) / 2);
        l.up = RECT{l.bar.left, l.bar.top, l.bar.right, l.bar.top + arrow};
        l.down = RECT{l.bar.left, l.bar.bottom - arrow, l.bar.right, l.bar.bottom};
        l.track = RECT{l.bar.left, l.up.bottom, l.bar.right, l.down.top};
        int trackHeight = l.track.bottom - l.track.top;
        // The thumb's share of the track is the visible share of the items, but at least 8 pixels.
        // A track of 45 with 5 of 20 items shown gives 45 * 5 / 20 = 11.
        int thumbHeight = std::max(8, trackHeight * s.rows / count);
        int span = std::max(1, count - s.rows);
        // Spreads the scroll positions over the space the thumb leaves free. With track 45, thumb
        // 11 and span 15, top 6 puts it 34 * 6 / 15 = 13 pixels down, and top 15 puts it 34 down,
        // at the end of the track.
        int thumbTop = l.track.top + (trackHeight - thumbHeight) * s.top / span;
        l.thumb = RECT{l.bar.left, thumbTop, l.bar.right, thumbTop + thumbHeight};
    }
    (void)itemHeight;
    return l;
}

// Draws a triangle as four one-pixel rows, 7, 5, 3 and 1 pixels wide. The widest row comes first;
// for a down arrow the rows then go downwards, for an up arrow upwards.
void DrawArrow(HDC dc, RECT r, bool down, bool enabled) {
    HBRUSH brush = GetSysColorBrush(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    for (int i = 0; i < 4; ++i) {
        int y = down ? cy - 2 + i : cy + 1 - i;
        RECT row{cx - 3 + i, y, cx + 4 - i, y + 1};
        FillRect(dc, &row, brush);
    }
}

// Paints the edge, the field and the arrow button over the whole client area, because
// WM_ERASEBKGND erases nothing.
void PaintCombo(HWND combo) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(combo, &ps);
    if (!dc) return;
    ComboState* s = StateOf(combo);
    RECT client;
    GetClientRect(combo, &client);
    const bool enabled = IsWindowEnabled(combo) != FALSE;
    DrawEdge3D(dc, client, false);
    RECT field = client;
    InflateRect(&field, -2, -2);
    RECT arrow{field.right - kArrowWidth, field.top, field.right, field.bottom};
    field.right = arrow.left;
    FillRect(dc, &field, GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
    FillRect(dc, &arrow, GetSysColorBrush(COLOR_BTNFACE));
    // The button looks flat while the list is open and raised otherwise.
    if (s && s->list)
        FrameRect(dc, &arrow, GetSysColorBrush(COLOR_3DSHADOW));
    else
        DrawEdge3D(dc, arrow, true);
    DrawArrow(dc, arrow, true, enabled);
    if (s && s->selection >= 0 && s->selection < static_cast<int>(s->items.size())) {
        RECT text = field;
        InflateRect(&text, -1, -1);
        // While the list is open the highlight is shown there, so the field goes back to plain
        // colours.
        bool highlight = s->focused && !s->list && enabled;
        if (highlight) FillRect(dc, &text, GetSysColorBrush(COLOR_HIGHLIGHT));
        HGDIOBJ oldFont = SelectObject(dc, ControlFont(combo));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(!enabled ? COLOR_GRAYTEXT : highlight ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        RECT label{text.left + 2, text.top, text.right, text.bottom};
        const std::string& t = s->items[s->selection].text;
        // DT_NOPREFIX shows an ampersand in an item as it is, instead of underlining the next
        // letter.
        DrawTextA(dc, t.c_str(), static_cast<int>(t.size()), &label,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc, oldFont);
        if (highlight) DrawFocusRect(dc, &text);
    }
    EndPaint(combo, &ps);
}

// Draws the frame, the visible rows and, if there are more items than rows, the scroll bar.
void PaintList(HWND list) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(list, &ps);
    if (!dc) return;
    HWND combo = nullptr;
    ComboState* s = StateOfList(list, &combo);
    RECT client;
    GetClientRect(list, &client);
    FrameRect(dc, &client, GetSysColorBrush(COLOR_WINDOWFRAME));
    // Without state the frame alone is drawn. EndPaint is still needed on this path to match
    // BeginPaint.
    if (!s) {
        EndPaint(list, &ps);
        return;
    }
    const int itemHeight = ItemHeight(combo);
    ListLayout l = LayoutOf(list, *s, itemHeight);
    FillRect(dc, &l.items, GetSysColorBrush(COLOR_WINDOW));
    HGDIOBJ oldFont = SelectObject(dc, ControlFont(combo));
    SetBkMode(dc, TRANSPARENT);
    for (int row = 0; row < s->rows; ++row) {
        int index = s->top + row;
        // Stops early when there are fewer items than rows, as in an empty list, which still has
        // one row.
        if (index >= static_cast<int>(s->items.size())) break;
        RECT r{l.items.left, l.items.top + row * itemHeight, l.items.right, l.items.top + (row + 1) * itemHeight};
        bool hot = index == s->hot;
        if (hot) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(hot ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        RECT text{r.left + 2, r.top, r.right, r.bottom};
        const std::string& t = s->items[index].text;
        DrawTextA(dc, t.c_str(), static_cast<int>(t.size()), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    if (!IsRectEmpty(&l.bar)) {
        FillRect(dc, &l.track, GetSysColorBrush(COLOR_SCROLLBAR));
        for (const RECT* r : {&l.up, &l.down, &l.thumb}) {
            FillRect(dc, r, GetSysColorBrush(COLOR_BTNFACE));
            DrawEdge3D(dc, *r, true);
        }
        DrawArrow(dc, l.up, false, true);
        DrawArrow(dc, l.down, true, true);
    }
    SelectObject(dc, oldFont);
    EndPaint(list, &ps);
}

// Keys while the list is open: they move the highlight; Enter takes it, Esc
// drops it, Tab takes it and moves on to the dialog's next control.
bool ListKey(HWND combo, ComboState& s, WPARAM key) {
    // The keys only move s.hot; the selection waits for CloseList. Returns true for keys it used,
    // which keeps them from DefWindowProcA.
    const int count = static_cast<int>(s.items.size());
    int hot = s.hot;
    switch (key) {
    case VK_UP: hot = std::max(0, hot - 1); break;
    case VK_DOWN: hot = std::min(count - 1, hot + 1); break;
    // A page is one row less than the list shows, so one row stays in view: with 5 rows, from item
    // 10 to item 6.
    case VK_PRIOR: hot = std::max(0, hot - std::max(1, s.rows - 1)); break;
    case VK_NEXT: hot = std::min(count - 1, hot + std::max(1, s.rows - 1)); break;
    case VK_HOME: hot = 0; break;
    case VK_END: hot = count - 1; break;
    case VK_RETURN:
    case VK_F4: CloseList(combo, true); return true;
    case VK_ESCAPE: CloseList(combo, false); return true;
    case VK_TAB: {
        // Closing comes first, so the choice is reported before the focus moves and the box sends
        // CBN_KILLFOCUS.
        CloseList(combo, true);
        HWND dialog = GetParent(combo);
        if (HWND next = dialog ? GetNextDlgTabItem(dialog, combo, GetKeyState(VK_SHIFT) < 0) : nullptr) SetFocus(next);
        return true;
    }
    default: return false;
    }
    // In an empty list the moves above can give -1 or 0, neither of them an item; the count test
    // drops them.
    if (count > 0 && hot != s.hot) {
        s.hot = hot;
        EnsureVisible(s, hot);
        InvalidateRect(s.list, nullptr, TRUE);
    }
    return true;
}

// Keys while the box is closed: they change the selection at once.
bool BoxKey(HWND combo, ComboState& s, WPARAM key) {
    // Works from the selection, since nothing is highlighted while the list is closed. The mouse
    // wheel uses this path too, passing VK_UP or VK_DOWN.
    const int count = static_cast<int>(s.items.size());
    if (count == 0) return key == VK_F4;
    int sel = s.selection;
    switch (key) {
    case VK_UP:
    case VK_LEFT: sel = std::max(0, sel - 1); break;
    case VK_DOWN:
    // With nothing selected, the first press takes item 0.
    case VK_RIGHT: sel = sel < 0 ? 0 : std::min(count - 1, sel + 1); break;
    case VK_PRIOR: sel = std::max(0, sel - 8); break;
    // A page is a fixed 8 items here. No selection counts as item 0, so the first press goes to
    // item 8, or to the last item of a shorter list.
    case VK_NEXT: sel = std::min(count - 1, std::max(0, sel) + 8); break;
    case VK_HOME: sel = 0; break;
    case VK_END: sel = count - 1; break;
    case VK_F4: OpenList(combo); return true;
    default: return false;
    }
    // At either end sel is unchanged, and UserSelect then sends nothing.
    UserSelect(combo, sel);
    return true;
}

// A typed character selects the next item that starts with it.
void SelectByLetter(HWND combo, ComboState& s, char c) {
    const int count = static_cast<int>(s.items.size());
    // Folds the letters A to Z alone; other characters must match exactly.
    auto lower = [](char x) { return x >= 'A' && x <= 'Z' ? static_cast<char>(x - 'A' + 'a') : x; };
    for (int step = 1; step <= count; ++step) {
        // Starts after the current item, wraps round and tries the current one last, so typing a
        // letter again steps through its matches. From item 3 of 5 the order is 4, 0, 1, 2, 3;
        // from -1 it starts at 0. With no items the loop does not run, so there is no division by
        // zero.
        int i = ((s.list ? s.hot : s.selection) + step + count) % count;
        if (!s.items[i].text.empty() && lower(s.items[i].text[0]) == lower(c)) {
            // An open list just moves its highlight; a closed box changes the selection and tells
            // the parent.
            if (s.list) {
                s.hot = i;
                EnsureVisible(s, i);
                InvalidateRect(s.list, nullptr, TRUE);
            } else {
                UserSelect(combo, i);
            }
            return;
        }
    }
}

// Answers the CB_ messages that ComboProc passes on. Changes to the selection made here are
// written straight to s.selection, not through UserSelect, so they send no CBN_SELCHANGE.
LRESULT ListMessage(HWND combo, ComboState& s, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
        const char* text = reinterpret_cast<const char*>(lParam);
        int at = message == CB_ADDSTRING ? static_cast<int>(s.items.size()) : static_cast<int>(wParam);
        // A position out of range, -1 included, means the end: 5 in a list of 3 inserts at 3.
        if (at < 0 || at > static_cast<int>(s.items.size())) at = static_cast<int>(s.items.size());
        s.items.insert(s.items.begin() + at, Item{text ? text : "", 0});
        // Keeps the selection on the same item: with item 2 selected, inserting at 1 or at 2 makes
        // it 3. A selection of -1 stays, because at is not negative.
        if (s.selection >= at) ++s.selection;
        if (s.list) InvalidateRect(s.list, nullptr, TRUE);
        return at;
    }
    case CB_DELETESTRING: {
        int at = static_cast<int>(wParam);
        if (at < 0 || at >= static_cast<int>(s.items.size())) return CB_ERR;
        s.items.erase(s.items.begin() + at);
        // Deleting the selected item leaves none selected; deleting one before it moves the index
        // down by one.
        if (s.selection == at)
            s.selection = -1;
        else if (s.selection > at)
            --s.selection;
        InvalidateRect(combo, nullptr, TRUE);
        return static_cast<LRESULT>(s.items.size());
    }
    case CB_RESETCONTENT:
        // The list closes, dropping its highlight, while the items it refers to still exist.
        if (s.list) CloseList(combo, false);
        s.items.clear();
        s.selection = -1;
        InvalidateRect(combo, nullptr, TRUE);
        return CB_OKAY;
    case CB_GETCOUNT: return static_cast<LRESULT>(s.items.size());
    case CB_GETCURSEL: return s.selection;
    case CB_SETCURSEL: {
        int at = static_cast<int>(static_cast<INT_PTR>(wParam));
        // An index out of range clears the selection and returns CB_ERR; that is also how a caller
        // clears it on purpose, with -1.
        if (at < 0 || at >= static_cast<int>(s.items.size())) {
            s.selection = -1;
            InvalidateRect(combo, nullptr, TRUE);
            return CB_ERR;
        }
        s.selection = at;
        InvalidateRect(combo, nullptr, TRUE);
        return at;
    }
    case CB_GETITEMDATA: {
        int at = static_cast<int>(wParam);
        if (at < 0 || at >= static_cast<int>(s.items.size())) return CB_ERR;
        return s.items[at].data;
    }
    case CB_SETITEMDATA: {
        int at = static_cast<int>(wParam);
        if (at < 0 || at >= static_cast<int>(s.items.size())) return CB_ERR;
        s.items[at].data = lParam;
        return CB_OKAY;
    }
    case CB_GETLBTEXTLEN: {
        int at = static_cast<int>(wParam);
        if (at < 0 || at >= static_cast<int>(s.items.size())) return CB_ERR;
        return static_cast<LRESULT>(s.items[at].text.size());
    }
    case CB_GETLBTEXT: {
        // The caller's buffer is as large as CB_GETLBTEXTLEN said, plus one.
        int at = static_cast<int>(wParam);
        char* out = reinterpret_cast<char*>(lParam);
        if (at < 0 || at >= static_cast<int>(s.items.size()) || !out) return CB_ERR;
        const std::string& t = s.items[at].text;
        // Copies the terminating null as well, so a text of 5 characters writes 6 bytes. The
        // length returned leaves it out.
        std::memcpy(out, t.c_str(), t.size() + 1);
        return static_cast<LRESULT>(t.size());
    }
    case CB_FINDSTRINGEXACT: {
        const char* text = reinterpret_cast<const char*>(lParam);
        if (!text) return CB_ERR;
        int count = static_cast<int>(s.items.size());
        int start = static_cast<int>(static_cast<INT_PTR>(wParam));
        for (int step = 1; step <= count; ++step) {
            // The search begins after start, wraps round and checks start itself last: from 2 in a
            // list of 4 the order is 3, 0, 1, 2. A negative start begins at item 0. The comparison
            // ignores case.
            int i = ((start < 0 ? -1 : start) + step + count) % count;
            if (lstrcmpiA(s.items[i].text.c_str(), text) == 0) return i;
        }
        return CB_ERR;
    }
    case CB_SHOWDROPDOWN:
        if (wParam)
            OpenList(combo);
        else
            CloseList(combo, false);
        return TRUE;
    case CB_GETDROPPEDSTATE: return s.list ? TRUE : FALSE;
    case CB_GETITEMHEIGHT: return ItemHeight(combo);
    case CB_GETDROPPEDCONTROLRECT: {
        RECT* out = reinterpret_cast<RECT*>(lParam);
        if (!out) return CB_ERR;
        GetWindowRect(combo, out);
        // Reports the template's height from the top of the box, not the size of the list actually
        // open.
        out->bottom = out->top + s.droppedHeight;
        return CB_OKAY;
    }
    // Messages in the range that have no case here fail, rather than going on to DefWindowProcA.
    default: return CB_ERR;
    }
}

}  // namespace

LRESULT CALLBACK ComboProc(HWND combo, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        auto state = std::make_unique<ComboState>();
        // Taken now because WM_CREATE shrinks the window to one line, after which the template's
        // height can no longer be read from it.
        state->droppedHeight = cs ? cs->cy : 100;
        AttachWindowState(combo, kControlStateSlot, std::move(state));
        return DefWindowProcA(combo, message, wParam, lParam);
    }
    ComboState* s = StateOf(combo);
    if (!s) return DefWindowProcA(combo, message, wParam, lParam);
    if (message >= CB_GETEDITSEL && message <= CB_FINDSTRINGEXACT)
        return ListMessage(combo, *s, message, wParam, lParam);
    switch (message) {
    case WM_CREATE: {
        // The template's height is the room for the open list; the box itself
        // is one line high.
        RECT r;
        GetWindowRect(combo, &r);
        HWND parent = GetParent(combo);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
        // Rows of 15 make a box 21 high.
        SetWindowPos(combo, nullptr, r.left, r.top, r.right - r.left, ItemHeight(combo) + 6,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_SETFONT: {
        // The new font is set first, so that ItemHeight below measures with it.
        LRESULT r = ControlFontMessage(combo, message, wParam);
        RECT wr;
        GetWindowRect(combo, &wr);
        SetWindowPos(combo, nullptr, 0, 0, wr.right - wr.left, ItemHeight(combo) + 6,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return r;
    }
    case WM_GETFONT: return ControlFontMessage(combo, message, wParam);
    case WM_NCDESTROY:
        // The list is a child of the box's parent and would outlive the box. It has to be closed
        // before the state is freed, since CloseList works from that state.
        if (s->list) CloseList(combo, false);
        FreeWindowState<ComboState>(combo, kControlStateSlot);
        return 0;
    case WM_PAINT: PaintCombo(combo); return 0;
    case WM_ERASEBKGND: return 1;
    // While the list is open, a dialog must hand over Enter, Esc and Tab as well, for ListKey to
    // see them.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS | (s->list ? DLGC_WANTALLKEYS : 0);
    case WM_SETFOCUS:
        s->focused = true;
        InvalidateRect(combo, nullptr, TRUE);
        NotifyParent(combo, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s->focused = false;
        if (s->list) CloseList(combo, false);
        // CloseList notifies the parent, so the state is fetched again before use.
        if ((s = StateOf(combo))) InvalidateRect(combo, nullptr, TRUE);
        NotifyParent(combo, CBN_KILLFOCUS);
        return 0;
    case WM_ENABLE:
        if (!wParam && s->list) CloseList(combo, false);
        InvalidateRect(combo, nullptr, TRUE);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (!IsWindowEnabled(combo)) return 0;
        // Moving the focus sends notifications, after which the state is looked up again.
        SetFocus(combo);
        if ((s = StateOf(combo))) {
            if (s->list)
                CloseList(combo, false);
            else
                OpenList(combo);
        }
        return 0;
    case WM_KEYDOWN:
        // Both may run the parent's code, so s is not used after them.
        if (s->list ? ListKey(combo, *s, wParam) : BoxKey(combo, *s, wParam)) return 0;
        break;
    case WM_SYSKEYDOWN:
        // Alt+Down and Alt+Up open and close the list.
        if (wParam == VK_DOWN || wParam == VK_UP) {
            if (s->list)
                CloseList(combo, true);
            else
                OpenList(combo);
            return 0;
        }
        break;
    case WM_CHAR:
        // Leaves out the space and the control characters that Enter, Esc and Tab also produce.
        if (wParam > ' ') SelectByLetter(combo, *s, static_cast<char>(wParam));
        return 0;
    case WM_MOUSEWHEEL: {
        // Whole notches only: a delta of 240 is 2 steps, one of 60 is none.
        int steps = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
        // Three rows a notch; turning the wheel forward gives positive steps and moves towards the
        // first item.
        if (s->list)
            ScrollTo(*s, s->top - 3 * steps);
        else if (steps)
            BoxKey(combo, *s, steps > 0 ? VK_UP : VK_DOWN);
        return 0;
    }
    default: break;
    }
    return DefWindowProcA(combo, message, wParam, lParam);
}

// Handles the mouse for the open list; the keyboard focus stays with the box, whose procedure
// handles the keys.
LRESULT CALLBACK ComboListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        // The slot holds the combo box's window handle, not a state pointer; StateOfList looks up
        // the state from it.
        SetWindowLongPtrA(list, kControlStateSlot, cs ? reinterpret_cast<LONG_PTR>(cs->lpCreateParams) : 0);
        return DefWindowProcA(list, message, wParam, lParam);
    }
    HWND combo = nullptr;
    ComboState* s = StateOfList(list, &combo);
    switch (message) {
    case WM_PAINT: PaintList(list); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_CAPTURECHANGED:
        // Another window taking the mouse closes the list without a choice. When CloseList itself
        // lets go of the capture, s is already null here.
        if (s && reinterpret_cast<HWND>(lParam) != list) CloseList(combo, false);
        return 0;
    case WM_MOUSEWHEEL:
        if (s) ScrollTo(*s, s->top - 3 * (GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA));
        return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: {
        if (!s) return 0;
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        RECT client;
        GetClientRect(list, &client);
        const int itemHeight = ItemHeight(combo);
        ListLayout l = LayoutOf(list, *s, itemHeight);
        // Tested before the bounds check below, so a drag carries on while the pointer is outside
        // the list.
        if (s->draggingThumb) {
            if (message == WM_LBUTTONUP) {
                s->draggingThumb = false;
                return 0;
            }
            int trackHeight = l.track.bottom - l.track.top;
            int thumbHeight = l.thumb.bottom - l.thumb.top;
            int span = std::max(1, static_cast<int>(s->items.size()) - s->rows);
            int travel = std::max(1, trackHeight - thumbHeight);
            // The reverse of the thumb position in LayoutOf. With span 15 and travel 34, a thumb
            // 17 pixels down the track gives 17 * 15 / 34 = item 7 at the top. ScrollTo limits a
            // drag past either end.
            ScrollTo(*s, (p.y - s->dragOffset - l.track.top) * span / travel);
            return 0;
        }
        // The button release of the click that opened the list usually arrives here, over the box,
        // because the list has the capture. It is ignored, so the list stays open.
        if (!PtInRect(&client, p)) {
            // A press outside the list closes it; a press on the box itself
            // is the box's own toggle, so it too just closes.
            if (message == WM_LBUTTONDOWN) CloseList(combo, false);
            return 0;
        }
        if (PtInRect(&l.bar, p)) {
            // Moves and releases over the bar do nothing, so they neither change the highlight nor
            // choose an item.
            if (message != WM_LBUTTONDOWN) return 0;
            if (PtInRect(&l.up, p))
                ScrollTo(*s, s->top - 1);
            else if (PtInRect(&l.down, p))
                ScrollTo(*s, s->top + 1);
            else if (PtInRect(&l.thumb, p)) {
                s->draggingThumb = true;
                s->dragOffset = p.y - l.thumb.top;
            } else {
                // A press on the track beside the thumb scrolls by a full page towards the
                // pointer.
                ScrollTo(*s, s->top + (p.y < l.thumb.top ? -s->rows : s->rows));
            }
            return 0;
        }
        // With rows of 15 and top 4, y 32 gives (32 - 1) / 15 = 2, so item 6.
        int index = s->top + (p.y - l.items.top) / itemHeight;
        if (index < 0 || index >= static_cast<int>(s->items.size())) return 0;
        if (index != s->hot) {
            s->hot = index;
            InvalidateRect(list, nullptr, TRUE);
        }
        // The release chooses, not the press, so a user can press, slide to another row and let go
        // there. s->hot is already set above, and CloseList takes the choice from it.
        if (message == WM_LBUTTONUP) CloseList(combo, true);
        return 0;
    }
    default: return DefWindowProcA(list, message, wParam, lParam);
    }
}

}  // namespace umbra::win32
