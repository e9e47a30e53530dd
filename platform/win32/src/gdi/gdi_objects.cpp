// The GDI object table, stock objects, the object calls that work on any kind
// (SelectObject, DeleteObject, GetObjectA, GetObjectType, GetStockObject), and
// the creation of brushes and pens, which are nothing but their records.
#include "gdi_objects.h"

#include "umbra/trace.h"

#include <cstring>
#include <unordered_map>
#include <variant>

namespace umbra::win32::gdi {
namespace {

using Object = std::variant<std::unique_ptr<Bitmap>, Brush, Pen, Font, std::unique_ptr<Dc>, Region>;

// One slot of the table: the variant holds the object itself, and its alternative is the only
// record of what kind the handle names. Bitmaps and DCs sit behind unique_ptr, the small records
// are stored inline. Erasing the entry therefore destroys the object, and any pointer a Find
// function gave out dies with it.
struct Entry {
    Object object;
    // Makes DeleteObject report success without erasing the entry.
    bool stock = false;
};

// Handles start well above the (HBRUSH)(COLOR_xxx + 1) range and are never reused.
constexpr uintptr_t kFirstHandle = 0x10000;
// Handles run 0x10000, 0x10004, 0x10008 and so on. The first one goes to the white brush, because
// BuildTable adds that before anything else.
constexpr uintptr_t kHandleStep = 4;

// Owns all objects of the process. An unordered_map keeps its elements in place when it rehashes,
// so a pointer from Find survives later calls to Add and ends only when its own entry is erased.
struct Table {
    std::unordered_map<uintptr_t, Entry> entries;
    uintptr_t next = kFirstHandle;
    // Indexed by the stock object numbers. Slots that BuildTable does not fill, such as
    // DEFAULT_PALETTE, stay null, and GetStockObject returns that null as it is.
    HGDIOBJ stock[DEFAULT_GUI_FONT + 1] = {};
    // Kept apart from the stock array because it has no stock number; callers reach it through
    // DefaultBitmap.
    HBITMAP defaultBitmap = nullptr;

    HGDIOBJ Add(Object object, bool isStock = false) {
        uintptr_t value = next;
        // Advances on each add and is never wound back by a removal, so the handle of a deleted
        // object keeps failing its look-up instead of naming a newer object.
        next += kHandleStep;
        entries.emplace(value, Entry{std::move(object), isStock});
        return reinterpret_cast<HGDIOBJ>(value);
    }
    Entry* Find(HGDIOBJ handle) {
        auto it = entries.find(reinterpret_cast<uintptr_t>(handle));
        return it == entries.end() ? nullptr : &it->second;
    }
};

LOGFONTA MakeLogFont(LONG height, LONG weight, BYTE pitchAndFamily, const char* face) {
    LOGFONTA log{};
    log.lfHeight = height;
    log.lfWeight = weight;
    log.lfCharSet = ANSI_CHARSET;
    log.lfPitchAndFamily = pitchAndFamily;
    // Copies at most LF_FACESIZE - 1 characters into a zeroed record, so the last byte stays 0 and
    // the name is terminated even when it is cut short.
    std::strncpy(log.lfFaceName, face, LF_FACESIZE - 1);
    return log;
}

// Fills the table through the reference it is given. It must not call Objects(), GetStockObject or
// the Add functions outside Table: they would re-enter the static initialisation in Objects() that
// is still running this function.
Table& BuildTable(Table& t) {
    auto brush = [&](UINT style, COLORREF color) { return t.Add(Brush{LOGBRUSH{style, color, 0}}, true); };
    auto pen = [&](UINT style, COLORREF color) { return t.Add(Pen{LOGPEN{style, POINT{1, 0}, color}}, true); };
    auto font = [&](const LOGFONTA& log) { return t.Add(Font{log}, true); };
    t.stock[WHITE_BRUSH] = brush(BS_SOLID, RGB(255, 255, 255));
    t.stock[LTGRAY_BRUSH] = brush(BS_SOLID, RGB(192, 192, 192));
    t.stock[GRAY_BRUSH] = brush(BS_SOLID, RGB(128, 128, 128));
    t.stock[DKGRAY_BRUSH] = brush(BS_SOLID, RGB(64, 64, 64));
    t.stock[BLACK_BRUSH] = brush(BS_SOLID, RGB(0, 0, 0));
    t.stock[NULL_BRUSH] = brush(BS_NULL, 0);
    t.stock[WHITE_PEN] = pen(PS_SOLID, RGB(255, 255, 255));
    t.stock[BLACK_PEN] = pen(PS_SOLID, RGB(0, 0, 0));
    t.stock[NULL_PEN] = pen(PS_NULL, 0);
    // A positive height such as 16 asks for a cell of that many pixels, while the -11 used further
    // down asks for an em height of 11.
    const LOGFONTA fixed = MakeLogFont(16, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Courier");
    t.stock[OEM_FIXED_FONT] = font(fixed);
    t.stock[ANSI_FIXED_FONT] = font(fixed);
    t.stock[SYSTEM_FIXED_FONT] = font(MakeLogFont(16, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Fixedsys"));
    t.stock[ANSI_VAR_FONT] = font(MakeLogFont(-11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif"));
    t.stock[SYSTEM_FONT] = font(MakeLogFont(16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, "System"));
    // Shares the handle of SYSTEM_FONT rather than adding a second font, so this line has to come
    // after the one that creates it.
    t.stock[DEVICE_DEFAULT_FONT] = t.stock[SYSTEM_FONT];
    t.stock[DEFAULT_GUI_FONT] = font(MakeLogFont(-11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, "MS Shell Dlg"));

    auto mono = std::make_unique<Bitmap>();
    mono->width = mono->height = 1;
    mono->bitsPerPixel = 1;
    // Rows are WORD-aligned, so a single 1-bit pixel still takes two bytes, and the storage below
    // is one such row.
    mono->rowBytes = 2;
    mono->storage.assign(2, 0);
    t.defaultBitmap = static_cast<HBITMAP>(t.Add(std::move(mono), true));
    return t;
}

// The first call builds the stock objects, and later calls return the same table. The table is a
// static of its own so that it is fully constructed before BuildTable runs on it; the second
// static exists to make that run happen once.
Table& Objects() {
    static Table table;
    static Table& built = BuildTable(table);
    return built;
}

// Looks up a handle and checks its kind in one step: std::get_if yields null when the entry holds
// another alternative. Bitmap and Dc need the extra branch because the variant stores a unique_ptr
// to them, which is unwrapped here so that callers see a plain pointer they do not own.
template <typename T>
T* FindAs(HGDIOBJ handle) {
    Entry* e = Objects().Find(handle);
    if (!e) return nullptr;
    if constexpr (std::is_same_v<T, Bitmap> || std::is_same_v<T, Dc>) {
        auto* p = std::get_if<std::unique_ptr<T>>(&e->object);
        return p ? p->get() : nullptr;
    } else {
        return std::get_if<T>(&e->object);
    }
}

}  // namespace

Bitmap* FindBitmap(HGDIOBJ handle) { return FindAs<Bitmap>(handle); }
Brush* FindBrush(HGDIOBJ handle) { return FindAs<Brush>(handle); }
Pen* FindPen(HGDIOBJ handle) { return FindAs<Pen>(handle); }
Font* FindFont(HGDIOBJ handle) { return FindAs<Font>(handle); }
Dc* FindDc(HDC handle) { return FindAs<Dc>(handle); }
Region* FindRegion(HGDIOBJ handle) { return FindAs<Region>(handle); }

// Leaves *kind untouched when it returns false, so callers must test the result before reading it.
bool FindKind(HGDIOBJ handle, Kind* kind) {
    Entry* e = Objects().Find(handle);
    if (!e) return false;
    // Indexed by the variant's alternative number, so the order must match that of Object. The
    // assertion below compares only the counts and would not notice two swapped entries.
    constexpr Kind kinds[] = {Kind::Bitmap, Kind::Brush, Kind::Pen, Kind::Font, Kind::Dc, Kind::Region};
    static_assert(std::size(kinds) == std::variant_size_v<Object>, "one kind per alternative");
    *kind = kinds[e->object.index()];
    return true;
}

bool IsStock(HGDIOBJ handle) {
    Entry* e = Objects().Find(handle);
    return e && e->stock;
}

HBITMAP AddBitmap(std::unique_ptr<Bitmap> bitmap) { return static_cast<HBITMAP>(Objects().Add(std::move(bitmap))); }
HBRUSH AddBrush(const LOGBRUSH& brush, bool stock) { return static_cast<HBRUSH>(Objects().Add(Brush{brush}, stock)); }
HPEN AddPen(const LOGPEN& pen) { return static_cast<HPEN>(Objects().Add(Pen{pen})); }
HFONT AddFont(const LOGFONTA& font) { return static_cast<HFONT>(Objects().Add(Font{font})); }
// Gives a new DC its default objects. The state has to be complete before the last line, which
// moves the DC into the table. The font and, for a memory DC, the bitmap are counted as selected,
// so that the decrement SelectObject makes when it replaces them balances out.
HDC AddDc(std::unique_ptr<Dc> dc) {
    dc->state.bitmap = dc->memory ? DefaultBitmap() : nullptr;
    dc->state.brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    dc->state.pen = static_cast<HPEN>(GetStockObject(BLACK_PEN));
    dc->state.font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    if (dc->memory) ++FindBitmap(dc->state.bitmap)->selections;
    ++FindFont(dc->state.font)->selections;
    return static_cast<HDC>(Objects().Add(std::move(dc)));
}

HRGN AddRegion(const RECT& box) { return static_cast<HRGN>(Objects().Add(Region{box})); }

// Erases without looking at the stock flag or the selection counts; DeleteObject makes those
// checks first. Erasing a DC this way does not lower the counts of the bitmap and font it had
// selected.
void RemoveObject(HGDIOBJ handle) { Objects().entries.erase(reinterpret_cast<uintptr_t>(handle)); }

HBITMAP DefaultBitmap() { return Objects().defaultBitmap; }

// For example (HBRUSH)(COLOR_WINDOW + 1) has the value 6 and yields GetSysColor(5). Such values
// lie far below kFirstHandle, so they cannot be mistaken for a table handle, and 0 is rejected as
// no brush at all.
bool SysColorFromBrushHandle(HBRUSH brush, COLORREF* color) {
    uintptr_t value = reinterpret_cast<uintptr_t>(brush);
    if (value < 1 || value > COLOR_MENUBAR + 1) return false;
    *color = GetSysColor((int)value - 1);
    return true;
}

// Falls back to the system font when the DC's handle no longer finds one. That font is stock and
// cannot be deleted through DeleteObject, so the dereference always has a target.
const Font& SelectedFont(const Dc& dc) {
    if (const Font* f = FindFont(dc.state.font)) return *f;
    return *FindFont(GetStockObject(SYSTEM_FONT));
}

}  // namespace umbra::win32::gdi

using namespace umbra::win32::gdi;

HGDIOBJ WINAPI GetStockObject(int index) {
    if (index < 0 || index > DEFAULT_GUI_FONT) return nullptr;
    return Objects().stock[index];
}

DWORD WINAPI GetObjectType(HGDIOBJ object) {
    Kind kind;
    if (!FindKind(object, &kind)) return 0;
    switch (kind) {
    case Kind::Bitmap: return OBJ_BITMAP;
    case Kind::Brush: return OBJ_BRUSH;
    case Kind::Pen: return OBJ_PEN;
    case Kind::Font: return OBJ_FONT;
    // The one kind that maps to two answers, depending on whether the DC draws into a bitmap or to
    // a target.
    case Kind::Dc: return FindDc(static_cast<HDC>(object))->memory ? OBJ_MEMDC : OBJ_DC;
    case Kind::Region: return OBJ_REGION;
    }
    return 0;
}

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ object) {
    Dc* dc = FindDc(hdc);
    Kind kind;
    if (!dc || !FindKind(object, &kind)) return nullptr;
    switch (kind) {
    case Kind::Bitmap: {
        // Only memory DCs hold bitmaps, and a bitmap sits in one DC at a time.
        Bitmap* incoming = FindBitmap(object);
        if (!dc->memory) return nullptr;
        // Must precede the count test: the bitmap already in this DC has a count of 1 and would
        // otherwise be refused.
        if (object == dc->state.bitmap) return object;
        // The default bitmap is exempt because every new memory DC starts with it, so its count
        // may well be above one.
        if (incoming->selections > 0 && object != DefaultBitmap()) return nullptr;
        HGDIOBJ previous = dc->state.bitmap;
        if (Bitmap* old = FindBitmap(previous)) --old->selections;
        ++incoming->selections;
        dc->state.bitmap = static_cast<HBITMAP>(object);
        return previous;
    }
    case Kind::Brush: {
        HGDIOBJ previous = dc->state.brush;
        dc->state.brush = static_cast<HBRUSH>(object);
        return previous;
    }
    case Kind::Pen: {
        HGDIOBJ previous = dc->state.pen;
        dc->state.pen = static_cast<HPEN>(object);
        return previous;
    }
    case Kind::Font: {
        HGDIOBJ previous = dc->state.font;
        // Lowering the old count before raising the new one keeps reselecting the same font
        // neutral: 1 goes to 0 and back to 1.
        if (Font* old = FindFont(previous)) --old->selections;
        ++FindFont(object)->selections;
        dc->state.font = static_cast<HFONT>(object);
        return previous;
    }
    case Kind::Dc: return nullptr;
    case Kind::Region: UMBRA_FIXME("clipping a DC to a region is not offered"); return HGDI_ERROR;
    }
    return nullptr;
}

BOOL WINAPI DeleteObject(HGDIOBJ object) {
    Kind kind;
    // DCs are turned away here whatever their state.
    if (!FindKind(object, &kind) || kind == Kind::Dc) return FALSE;
    if (IsStock(object)) return TRUE;  // stock objects live for the whole process
    // An object still selected into a DC stays alive; deleting it would leave
    // the DC drawing with a dangling handle.
    if (kind == Kind::Bitmap && FindBitmap(object)->selections > 0) return FALSE;
    if (kind == Kind::Font && FindFont(object)->selections > 0) return FALSE;
    RemoveObject(object);
    return TRUE;
}

int WINAPI GetObjectA(HANDLE object, int size, LPVOID buffer) {
    Kind kind;
    if (!FindKind(object, &kind)) return 0;
    // Follows GetObject's convention: with a null buffer the result is the size needed, otherwise
    // the record is cut to `size` and the bytes written are returned. A 10-byte buffer for a
    // LOGPEN thus receives its first 10 bytes.
    auto copy = [&](const void* data, int bytes) {
        if (!buffer) return bytes;
        if (size <= 0) return 0;
        int n = size < bytes ? size : bytes;
        std::memcpy(buffer, data, (size_t)n);
        return n;
    };
    switch (kind) {
    case Kind::Bitmap: {
        Bitmap* b = FindBitmap(object);
        DIBSECTION ds{};
        ds.dsBm.bmType = 0;
        ds.dsBm.bmWidth = b->width;
        ds.dsBm.bmHeight = b->height;
        ds.dsBm.bmWidthBytes = b->rowBytes;
        ds.dsBm.bmPlanes = 1;
        ds.dsBm.bmBitsPixel = (WORD)b->bitsPerPixel;
        // A plain bitmap leaves here with bmBits still null; only a DIB section exposes its pixel
        // memory.
        if (!b->dibSection) return copy(&ds.dsBm, (int)sizeof(BITMAP));
        ds.dsBm.bmBits = b->storage.data();
        ds.dsBmih = b->header;
        ds.dsBmih.biSizeImage = (DWORD)(b->rowBytes * b->height);
        // A caller asking for at least a DIBSECTION gets one, otherwise a BITMAP.
        if (buffer && size < (int)sizeof(DIBSECTION)) return copy(&ds.dsBm, (int)sizeof(BITMAP));
        return copy(&ds, (int)sizeof(DIBSECTION));
    }
    case Kind::Brush: return copy(&FindBrush(object)->log, (int)sizeof(LOGBRUSH));
    case Kind::Pen: return copy(&FindPen(object)->log, (int)sizeof(LOGPEN));
    case Kind::Font: return copy(&FindFont(object)->log, (int)sizeof(LOGFONTA));
    case Kind::Dc:
    case Kind::Region: return 0;
    }
    return 0;
}

// The mask keeps the three colour bytes and drops the top one, so 0x02FF8040 is stored as
// 0x00FF8040.
HBRUSH WINAPI CreateSolidBrush(COLORREF color) { return AddBrush(LOGBRUSH{BS_SOLID, color & 0xFFFFFF, 0}); }

HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* brush) {
    // Solid and null are the only brush styles accepted; hatched and pattern brushes are refused
    // here rather than stored.
    if (!brush || (brush->lbStyle != BS_SOLID && brush->lbStyle != BS_NULL)) return nullptr;
    return AddBrush(*brush);
}

HPEN WINAPI CreatePen(int style, int width, COLORREF color) {
    if (style < PS_SOLID || style > PS_INSIDEFRAME) return nullptr;
    // Widths below 1 are stored as 1, so CreatePen(PS_SOLID, 0, color) gives a one-pixel pen.
    return AddPen(LOGPEN{(UINT)style, POINT{width < 1 ? 1 : width, 0}, color & 0xFFFFFF});
}
