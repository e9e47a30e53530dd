// Memory device contexts and the attributes every DC carries: colours,
// background mode, text alignment, mapping mode, raster operation, origin,
// and the SaveDC stack.
#include "gdi_objects.h"

#include "umbra/trace.h"

namespace umbra::win32::gdi {
namespace {

// Moves the selection counts from the objects of `from` to those of `to`;
// objects deleted since `to` was saved are replaced by the defaults.
void Reselect(bool memory, const DcState& from, DcState& to) {
    // The old selection is released before the new one is counted, so restoring the same font
    // leaves its count unchanged.
    if (Font* f = FindFont(from.font)) --f->selections;
    // The handle in `to` is replaced before it is counted, since the next line dereferences the
    // lookup without a test.
    if (!FindFont(to.font)) to.font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    ++FindFont(to.font)->selections;
    // Bitmap selections are counted for memory DCs alone; DeleteDC applies the same rule, and the
    // two must agree.
    if (!memory) return;
    if (Bitmap* b = FindBitmap(from.bitmap)) --b->selections;
    if (!FindBitmap(to.bitmap)) to.bitmap = DefaultBitmap();
    ++FindBitmap(to.bitmap)->selections;
}

// Shared body of the attribute setters: stores the value and returns the old one, or `failure` for
// an unknown DC. `field` must return a reference into the state, which is why the lambdas spell
// out their return types.
template <typename T, typename F>
T Exchange(HDC hdc, T failure, F&& field, T value) {
    Dc* dc = FindDc(hdc);
    if (!dc) return failure;
    T& slot = field(dc->state);
    T previous = slot;
    slot = value;
    return previous;
}

template <typename T, typename F>
T Read(HDC hdc, T failure, F&& field) {
    Dc* dc = FindDc(hdc);
    return dc ? field(dc->state) : failure;
}

}  // namespace
}  // namespace umbra::win32::gdi

using namespace umbra::win32::gdi;

HDC WINAPI CreateCompatibleDC(HDC hdc) {
    // A null handle is accepted, but a handle that is not a known DC is refused.
    if (hdc && !FindDc(hdc)) return nullptr;
    auto dc = std::make_unique<Dc>();
    dc->memory = true;
    return AddDc(std::move(dc));
}

BOOL WINAPI DeleteDC(HDC hdc) {
    Dc* dc = FindDc(hdc);
    if (!dc) return FALSE;
    // Gives up the current selections while `dc` is still valid, before RemoveObject. Entries on
    // the saved stack need no release, because SaveDC does not count them.
    if (Bitmap* b = FindBitmap(dc->state.bitmap); b && dc->memory) --b->selections;
    if (Font* f = FindFont(dc->state.font)) --f->selections;
    RemoveObject(hdc);
    return TRUE;
}

HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) {
    Dc* dc = FindDc(hdc);
    if (!dc) return nullptr;
    switch (type) {
    case OBJ_BITMAP: return dc->state.bitmap;
    case OBJ_BRUSH: return dc->state.brush;
    case OBJ_PEN: return dc->state.pen;
    case OBJ_FONT: return dc->state.font;
    default: return nullptr;
    }
}

// The result is the one-based level that RestoreDC accepts, so 0 is free to mean failure.
// Selection counts are not raised, so an object in a saved state may be gone by the time it is
// restored; Reselect handles that.
int WINAPI SaveDC(HDC hdc) {
    Dc* dc = FindDc(hdc);
    if (!dc) return 0;
    dc->saved.push_back(dc->state);
    return (int)dc->saved.size();
}

BOOL WINAPI RestoreDC(HDC hdc, int saved) {
    Dc* dc = FindDc(hdc);
    if (!dc) return FALSE;
    const int depth = (int)dc->saved.size();
    // Negative: relative to the top of the stack (-1 is the latest SaveDC).
    const int level = saved < 0 ? depth + 1 + saved : saved;
    if (level < 1 || level > depth) return FALSE;
    // Copied out first, because the resize destroys this entry along with any saved after it.
    // Restoring level 2 of 3 leaves one state on the stack.
    DcState restored = dc->saved[(size_t)level - 1];
    dc->saved.resize((size_t)level - 1);
    // Must run before the state is overwritten: it needs the old handles to release them, and may
    // replace handles in `restored`.
    Reselect(dc->memory, dc->state, restored);
    dc->state = restored;
    return TRUE;
}

// Dropping the high byte keeps a stored colour from equalling CLR_INVALID (0xFFFFFFFF), so a
// caller can tell the previous colour from a failure.
COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
    return Exchange(
        hdc, CLR_INVALID, [](DcState& s) -> COLORREF& { return s.textColor; }, color & 0xFFFFFF);
}
COLORREF WINAPI GetTextColor(HDC hdc) {
    return Read(hdc, CLR_INVALID, [](DcState& s) { return s.textColor; });
}
COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) {
    return Exchange(
        hdc, CLR_INVALID, [](DcState& s) -> COLORREF& { return s.bkColor; }, color & 0xFFFFFF);
}
COLORREF WINAPI GetBkColor(HDC hdc) {
    return Read(hdc, CLR_INVALID, [](DcState& s) { return s.bkColor; });
}
int WINAPI SetBkMode(HDC hdc, int mode) {
    // Both accepted modes are nonzero, which leaves 0 as a clear failure result.
    if (mode != TRANSPARENT && mode != OPAQUE) return 0;
    return Exchange(
        hdc, 0, [](DcState& s) -> int& { return s.bkMode; }, mode);
}
int WINAPI GetBkMode(HDC hdc) {
    return Read(hdc, 0, [](DcState& s) { return s.bkMode; });
}
// Failure is GDI_ERROR and not 0, since 0 is a valid alignment (left and top). The flags are
// stored unchecked.
UINT WINAPI SetTextAlign(HDC hdc, UINT align) {
    return Exchange(
        hdc, (UINT)GDI_ERROR, [](DcState& s) -> UINT& { return s.textAlign; }, align);
}
UINT WINAPI GetTextAlign(HDC hdc) {
    return Read(hdc, (UINT)GDI_ERROR, [](DcState& s) { return s.textAlign; });
}
// Only MM_TEXT exists here: one logical unit is one pixel, y grows downwards.
int WINAPI SetMapMode(HDC hdc, int mode) {
    if (mode != MM_TEXT) {
        UMBRA_FIXME("mapping mode %d is not offered", mode);
        return 0;
    }
    return Exchange(
        hdc, 0, [](DcState& s) -> int& { return s.mapMode; }, mode);
}
int WINAPI GetMapMode(HDC hdc) {
    return Read(hdc, 0, [](DcState& s) { return s.mapMode; });
}
int WINAPI SetROP2(HDC hdc, int rop2) {
    // Keeps the stored code within the 1 to 16 that ApplyRop2 turns into a truth table.
    if (rop2 < R2_BLACK || rop2 > R2_WHITE) return 0;
    return Exchange(
        hdc, 0, [](DcState& s) -> int& { return s.rop2; }, rop2);
}
int WINAPI GetROP2(HDC hdc) {
    return Read(hdc, 0, [](DcState& s) { return s.rop2; });
}

// Replaces the origin instead of shifting it. CanvasOfDc adds it whenever it builds a canvas, so
// the change affects later drawing and not pixels already drawn.
BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT previous) {
    Dc* dc = FindDc(hdc);
    if (!dc) return FALSE;
    if (previous) *previous = dc->state.viewportOrigin;
    dc->state.viewportOrigin = POINT{x, y};
    return TRUE;
}

BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT origin) {
    Dc* dc = FindDc(hdc);
    if (!dc || !origin) return FALSE;
    *origin = dc->state.viewportOrigin;
    return TRUE;
}
