// Menus: HMENU records built from resource templates or by hand, and the
// functions that attach them to windows and read or change their items.
#include "menu.h"

#include "handle_table.h"
#include "resources.h"
#include "user.h"

#include <cctype>
#include <cstring>

namespace umbra::win32 {
namespace {

HandleTable<HMENU, MenuRecord>& Menus() {
    static HandleTable<HMENU, MenuRecord> menus(0x20010);
    return menus;
}

HMENU NewMenu() { return Menus().Add(MenuRecord{}); }

// Works depth first: each popup in the template becomes a menu of its own, and the parent item
// keeps its handle. DestroyMenu takes such a tree down again by following those handles.
HMENU Build(const std::vector<res::MenuItem>& items) {
    HMENU menu = NewMenu();
    for (const res::MenuItem& item : items) {
        MenuItemRecord rec;
        rec.text = item.text;
        rec.flags = item.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_MENUBARBREAK | MF_MENUBREAK |
                                  MF_SEPARATOR | MF_RIGHTJUSTIFY);
        rec.id = item.id;
        // A template item with no text, no id and no popup is a separator.
        if (!(item.flags & MF_POPUP) && item.id == 0 && item.text.empty()) rec.flags |= MF_SEPARATOR;
        if (item.flags & MF_POPUP) rec.popup = Build(item.popup);
        // The record is found by handle for each item, after the nested Build has added its own
        // menus to the table, so no pointer is held across those insertions.
        FindMenuRecord(menu)->items.push_back(std::move(rec));
    }
    return menu;
}

// By position, only this menu is looked at. By command id, popups are searched too, depth first,
// and the first match wins; an item that opens a popup never matches by its own id. The owner
// receives the menu that holds the item directly. The pointer leads into that menu's vector, so it
// must not be kept once items are added or the menu is destroyed.
MenuItemRecord* ItemOf(HMENU menu, UINT item, UINT flags, HMENU* owner = nullptr) {
    MenuRecord* m = FindMenuRecord(menu);
    if (!m) return nullptr;
    if (flags & MF_BYPOSITION) {
        if (item >= m->items.size()) return nullptr;
        if (owner) *owner = menu;
        return &m->items[item];
    }
    for (MenuItemRecord& i : m->items) {
        if (!i.popup && i.id == item) {
            if (owner) *owner = menu;
            return &i;
        }
        if (i.popup)
            if (MenuItemRecord* found = ItemOf(i.popup, item, flags, owner)) return found;
    }
    return nullptr;
}

// Only a menu that serves as a window's bar needs drawing; for a popup's handle no window matches
// and nothing happens.
void Redraw(HMENU menu) {
    for (Window* w : TopLevelWindows())
        if (w->menu == menu) DrawNonClient(w);
}

}  // namespace

MenuRecord* FindMenuRecord(HMENU menu) { return Menus().Find(menu); }

// A doubled '&' is a literal one and is skipped as a pair, so "Save && E&xit" gives 'x'. The
// search stops at the tab before the accelerator text, and a lone '&' at the very end marks
// nothing.
char MnemonicOf(const std::string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '\t') break;
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        // The cast matters because tolower is undefined for negative values, which a char above
        // 0x7F can have.
        return static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
    }
    return 0;
}

}  // namespace umbra::win32

using namespace umbra::win32;

HMENU WINAPI LoadMenuA(HINSTANCE instance, LPCSTR name) {
    auto items = ParseProgramResource(instance, name, RT_MENU, res::ParseMenu);
    return items ? Build(*items) : nullptr;
}

HMENU WINAPI LoadMenuIndirectA(const void* menuTemplate) {
    if (!menuTemplate) return nullptr;
    // Without a length the template is read up to a generous bound; the
    // reader stops at its last item.
    auto items = res::ParseMenu(std::span<const uint8_t>(static_cast<const uint8_t*>(menuTemplate), 64 * 1024));
    return items ? Build(*items) : nullptr;
}

// A bar and a popup use the same kind of record; what a menu serves as depends on where it is
// attached.
HMENU WINAPI CreateMenu(void) { return NewMenu(); }

HMENU WINAPI CreatePopupMenu(void) { return NewMenu(); }

BOOL WINAPI AppendMenuA(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCSTR text) {
    MenuRecord* m = FindMenuRecord(menu);
    if (!m) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    MenuItemRecord rec;
    rec.flags = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR | MF_MENUBARBREAK |
                         MF_MENUBREAK | MF_RIGHTJUSTIFY);
    if (flags & MF_POPUP) {
        // With MF_POPUP the argument is a menu handle, otherwise a command id. An unknown popup
        // makes the call fail before anything is appended.
        rec.popup = reinterpret_cast<HMENU>(idOrPopup);
        if (!FindMenuRecord(rec.popup)) return FALSE;
    } else {
        rec.id = static_cast<UINT>(idOrPopup);
    }
    // For bitmap and owner-drawn items this argument is not a string, so it must not be read as
    // one.
    if (!(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) && text) rec.text = text;
    m->items.push_back(std::move(rec));
    Redraw(menu);
    return TRUE;
}

BOOL WINAPI DestroyMenu(HMENU menu) {
    MenuRecord* m = FindMenuRecord(menu);
    if (!m) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    // The popup handles are copied out first, because Erase ends the record that holds them.
    // Erasing before the recursion also lets it end when a menu contains itself: the second visit
    // finds no record.
    std::vector<HMENU> popups;
    for (const MenuItemRecord& i : m->items)
        if (i.popup) popups.push_back(i.popup);
    Menus().Erase(menu);
    for (HMENU p : popups) DestroyMenu(p);
    // A window whose menu is destroyed keeps a dangling handle on Windows;
    // here it simply loses its menu bar.
    for (Window* w : TopLevelWindows())
        if (w->menu == menu) w->menu = nullptr;
    return TRUE;
}

BOOL WINAPI IsMenu(HMENU menu) { return FindMenuRecord(menu) ? TRUE : FALSE; }

HMENU WINAPI GetMenu(HWND handle) {
    Window* w = FindWindowRecord(handle);
    return w && !w->IsChild() ? w->menu : nullptr;
}

BOOL WINAPI SetMenu(HWND handle, HMENU menu) {
    Window* w = FindWindowRecord(handle);
    // A null menu is allowed and takes the bar away. The menu that was attached is not destroyed
    // and remains the caller's.
    if (!w || w->IsChild() || (menu && !FindMenuRecord(menu))) return FALSE;
    if (w->menu == menu) return TRUE;
    // The client height is taken before and after the change, and WM_SIZE goes out only if it
    // differs. Adding a first menu sends it; replacing one with another of the same bar height
    // does not.
    RECT before;
    GetClientRect(handle, &before);
    w->menu = menu;
    // The window keeps its rectangle; the client area gives up or takes back
    // the menu bar's rows.
    InvalidateAll(w);
    RECT after;
    GetClientRect(handle, &after);
    if (after.bottom != before.bottom && w->created)
        SendMessageA(handle, WM_SIZE, w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
                     MAKELPARAM(after.right, after.bottom));
    return TRUE;
}

BOOL WINAPI DrawMenuBar(HWND handle) {
    Window* w = FindWindowRecord(handle);
    if (!w || w->IsChild()) return FALSE;
    DrawNonClient(w);
    return TRUE;
}

HMENU WINAPI GetSubMenu(HMENU menu, int position) {
    MenuRecord* m = FindMenuRecord(menu);
    if (!m || position < 0 || position >= static_cast<int>(m->items.size())) return nullptr;
    return m->items[static_cast<size_t>(position)].popup;
}

int WINAPI GetMenuItemCount(HMENU menu) {
    MenuRecord* m = FindMenuRecord(menu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

UINT WINAPI GetMenuItemID(HMENU menu, int position) {
    MenuRecord* m = FindMenuRecord(menu);
    if (!m || position < 0 || position >= static_cast<int>(m->items.size())) return static_cast<UINT>(-1);
    const MenuItemRecord& i = m->items[static_cast<size_t>(position)];
    // An item that opens a popup has no command id and reports -1, as does a position out of
    // range.
    return i.popup ? static_cast<UINT>(-1) : i.id;
}

int WINAPI GetMenuStringA(HMENU menu, UINT item, LPSTR out, int max, UINT flags) {
    MenuItemRecord* i = ItemOf(menu, item, flags);
    if (!i) return 0;
    // Without a buffer the result is the length of the text, not counting the terminator.
    if (!out || max <= 0) return static_cast<int>(i->text.size());
    // The limit includes the terminator: with a max of 4, "Open" is copied as "Ope" and the result
    // is 3.
    lstrcpynA(out, i->text.c_str(), max);
    return lstrlenA(out);
}

UINT WINAPI GetMenuState(HMENU menu, UINT item, UINT flags) {
    MenuItemRecord* i = ItemOf(menu, item, flags);
    if (!i) return static_cast<UINT>(-1);
    // For a popup the item count goes above the low byte of flags: MF_POPUP (0x10) with three
    // items gives 0x310.
    if (i->popup) return (i->flags & 0xFF) | (static_cast<UINT>(GetMenuItemCount(i->popup)) << 8);
    return i->flags;
}

BOOL WINAPI EnableMenuItem(HMENU menu, UINT item, UINT enable) {
    HMENU owner = nullptr;
    // The same argument carries the new state and MF_BYPOSITION, which decides how the item is
    // found. The owner is asked for because the item may sit in a nested menu, and that is the one
    // to redraw.
    MenuItemRecord* i = ItemOf(menu, item, enable, &owner);
    if (!i) return -1;
    UINT old = i->flags & (MF_GRAYED | MF_DISABLED);
    i->flags = (i->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    Redraw(owner);
    return static_cast<BOOL>(old);
}

DWORD WINAPI CheckMenuItem(HMENU menu, UINT item, UINT check) {
    MenuItemRecord* i = ItemOf(menu, item, check);
    if (!i) return static_cast<DWORD>(-1);
    DWORD old = i->flags & MF_CHECKED;
    // Only the check bit changes; the previous one is returned, MF_CHECKED or 0.
    i->flags = (i->flags & ~MF_CHECKED) | (check & MF_CHECKED);
    return old;
}
