// Regions: rectangles, which is what programs of this kind make of them
// (blur-behind and update areas). A combination whose result is no longer a
// rectangle is refused with ERROR.
#include "gdi_objects.h"

#include "umbra/trace.h"

#include <algorithm>

using namespace umbra::win32::gdi;

namespace {

// Implements the region calls on single boxes held in the GDI object table. Boxes that come from a
// caller's coordinates are first put in order, so left <= right and top <= bottom hold from
// creation on. CombineRgn computes its result in a local box with the help of Difference and
// Union, which report false when they cannot give one rectangle, and stores it only on success. A
// failed combination thus leaves the destination as it was.
RECT Normalized(int left, int top, int right, int bottom) {
    return RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

int Complexity(const RECT& box) { return IsRectEmpty(&box) ? NULLREGION : SIMPLEREGION; }

// Right and bottom edges are exclusive, so a box with equal edges already holds no pixel.
bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// a less b, when that is a rectangle.
bool Difference(const RECT& a, const RECT& b, RECT* out) {
    RECT overlap;
    // Also taken when either box is empty, since nothing then overlaps; the answer is a unchanged.
    if (!IntersectRect(&overlap, &a, &b)) {
        *out = a;
        return true;
    }
    // b covers a completely, so nothing remains. Handling this first means that at most one of two
    // opposite edges can match in the tests below.
    if (EqualRect(&overlap, &a)) {
        *out = RECT{};
        return true;
    }
    // b cuts a whole side off a.
    if (overlap.top == a.top && overlap.bottom == a.bottom) {
        // Example: a = (0,0,10,10) and b = (6,-5,20,30) overlap in (6,0,10,10). That spans a's
        // full height and touches its right edge, so the next line gives (0,0,6,10).
        if (overlap.left == a.left) return *out = RECT{overlap.right, a.top, a.right, a.bottom}, true;
        if (overlap.right == a.right) return *out = RECT{a.left, a.top, overlap.left, a.bottom}, true;
    }
    if (overlap.left == a.left && overlap.right == a.right) {
        if (overlap.top == a.top) return *out = RECT{a.left, overlap.bottom, a.right, a.bottom}, true;
        if (overlap.bottom == a.bottom) return *out = RECT{a.left, a.top, a.right, overlap.top}, true;
    }
    // b bites out a corner, a notch or a hole, or splits a in two, and the remainder needs more
    // than one box.
    return false;
}

// a and b together, when that is a rectangle.
bool Union(const RECT& a, const RECT& b, RECT* out) {
    if (Empty(a)) return *out = b, true;
    if (Empty(b)) return *out = a, true;
    RECT box;
    UnionRect(&box, &a, &b);
    RECT rest;
    // The box is the union exactly when nothing of it lies outside both.
    if (!Difference(box, a, &rest)) return false;
    RECT outside;
    if (!Difference(rest, b, &outside) || !Empty(outside)) return false;
    *out = box;
    return true;
}

}  // namespace

HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom) {
    return AddRegion(Normalized(left, top, right, bottom));
}

HRGN WINAPI CreateRectRgnIndirect(const RECT* rect) {
    return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

BOOL WINAPI SetRectRgn(HRGN region, int left, int top, int right, int bottom) {
    Region* r = FindRegion(region);
    if (!r) return FALSE;
    r->box = Normalized(left, top, right, bottom);
    return TRUE;
}

int WINAPI GetRgnBox(HRGN region, LPRECT rect) {
    Region* r = FindRegion(region);
    if (!r || !rect) return ERROR;
    *rect = r->box;
    return Complexity(r->box);
}

int WINAPI OffsetRgn(HRGN region, int x, int y) {
    Region* r = FindRegion(region);
    if (!r) return ERROR;
    // An empty region has no position worth moving, so its box stays put and the result is still
    // NULLREGION.
    if (!Empty(r->box)) OffsetRect(&r->box, x, y);
    return Complexity(r->box);
}

BOOL WINAPI PtInRegion(HRGN region, int x, int y) {
    Region* r = FindRegion(region);
    // PtInRect leaves out the right and bottom edges: the box (0,0,10,10) contains (9,9) but not
    // (10,10).
    return r && PtInRect(&r->box, POINT{x, y});
}

BOOL WINAPI RectInRegion(HRGN region, const RECT* rect) {
    Region* r = FindRegion(region);
    if (!r || !rect) return FALSE;
    // Putting the edges in order lets a rectangle given with swapped corners still hit.
    RECT overlap, normal = Normalized(rect->left, rect->top, rect->right, rect->bottom);
    return IntersectRect(&overlap, &r->box, &normal);
}

BOOL WINAPI EqualRgn(HRGN a, HRGN b) {
    Region *ra = FindRegion(a), *rb = FindRegion(b);
    // ERROR is 0, so an unknown handle reads as FALSE to the caller.
    if (!ra || !rb) return ERROR;
    // Empty regions are equal wherever their boxes lie, which comparing coordinates alone would
    // miss.
    if (Empty(ra->box) && Empty(rb->box)) return TRUE;
    return EqualRect(&ra->box, &rb->box);
}

int WINAPI CombineRgn(HRGN destination, HRGN source1, HRGN source2, int mode) {
    Region *d = FindRegion(destination), *a = FindRegion(source1);
    // RGN_COPY ignores source2, so a stands in for b and a null second handle passes the check
    // below.
    Region* b = mode == RGN_COPY ? a : FindRegion(source2);
    if (!d || !a || !b) return ERROR;
    // Kept apart from the destination because that may be the same region as a source; writing to
    // it early would change an operand.
    RECT result{};
    bool ok = true;
    switch (mode) {
    case RGN_COPY: result = a->box; break;
    case RGN_AND:
        if (!IntersectRect(&result, &a->box, &b->box)) result = RECT{};
        break;
    case RGN_OR: ok = Union(a->box, b->box, &result); break;
    case RGN_DIFF: ok = Difference(a->box, b->box, &result); break;
    case RGN_XOR: {
        RECT overlap;
        // Equal boxes cancel out completely. Boxes that do not overlap have nothing to cancel, so
        // their exclusive-or is the same as their union.
        if (EqualRect(&a->box, &b->box))
            result = RECT{};
        else if (!IntersectRect(&overlap, &a->box, &b->box))
            ok = Union(a->box, b->box, &result);
        else
            ok = false;
        break;
    }
    default: return ERROR;
    }
    if (!ok) {
        UMBRA_FIXME("a region of more than one rectangle is not offered");
        return ERROR;
    }
    d->box = result;
    return Complexity(result);
}
