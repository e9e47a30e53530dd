// Pixel copies and fills (see surface_copy.h).
#include "surface_copy.h"

#include "format.h"
#include "pipeline/formats.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace umbra::d3d9 {

namespace {

// Copies, converts, fills and resolves pixels directly in surface storage. CopyPixels takes one of
// three paths: whole blocks, plain rows when format and size match, or a loop that samples the
// source as D3DCOLOR and writes each pixel in the destination's format. CopyBox copies part of a
// mip level without conversion, and the multisample functions reach each sample plane as a slice
// of the storage.
D3DCOLOR Lerp(D3DCOLOR a, D3DCOLOR b, float t) {
    D3DCOLOR out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        float x = float((a >> shift) & 0xFF), y = float((b >> shift) & 0xFF);
        // For t from 0 to 1 the result stays between the two channel values, so it cannot spill
        // into the next channel: 10 and 20 at 0.25 give 12.5, which rounds to 13.
        out |= D3DCOLOR(std::lround(x + (y - x) * t)) << shift;
    }
    return out;
}

D3DCOLOR Sample(const SurfaceStorage& s, const RECT& r, float u, float v, bool linear) {
    const UINT bytes = BytesPerPixel(s.format);
    auto at = [&](LONG x, LONG y) {
        // Clamps to the rectangle rather than the surface, so filtering does not pull in texels
        // from outside it.
        x = std::clamp(x, r.left, r.right - 1);
        y = std::clamp(y, r.top, r.bottom - 1);
        return ReadColor(s.format, s.Row(UINT(y)) + size_t(x) * bytes);
    };
    if (!linear) return at(r.left + LONG(std::floor(u)), r.top + LONG(std::floor(v)));
    // Texel centres lie at halves: u = 1.0 gives x = 0.5, an equal mix of texels 0 and 1, while u
    // = 0.25 gives x0 = -1, which `at` clamps to the first texel.
    float x = u - 0.5f, y = v - 0.5f;
    LONG x0 = LONG(std::floor(x)), y0 = LONG(std::floor(y));
    float fx = x - float(x0), fy = y - float(y0);
    D3DCOLOR top = Lerp(at(r.left + x0, r.top + y0), at(r.left + x0 + 1, r.top + y0), fx);
    D3DCOLOR bottom = Lerp(at(r.left + x0, r.top + y0 + 1), at(r.left + x0 + 1, r.top + y0 + 1), fx);
    return Lerp(top, bottom, fy);
}

}  // namespace

bool CanCopyPixels(D3DFORMAT source, const RECT& sr, D3DFORMAT dest, const RECT& dr) {
    if (!IsBlockFormat(source) && !IsBlockFormat(dest)) return true;
    // Blocks copy whole, from and to block boundaries, as they are.
    return source == dest && sr.right - sr.left == dr.right - dr.left && sr.bottom - sr.top == dr.bottom - dr.top &&
           sr.left % 4 == 0 && sr.top % 4 == 0 && dr.left % 4 == 0 && dr.top % 4 == 0;
}

void CopyPixels(const SurfaceStorage& source, const RECT& sr, SurfaceStorage& dest, const RECT& dr,
                D3DTEXTUREFILTERTYPE filter) {
    const LONG sw = sr.right - sr.left, sh = sr.bottom - sr.top;
    const LONG dw = dr.right - dr.left, dh = dr.bottom - dr.top;
    // Only the source's format is tested; the destination must share it and the size, as
    // CanCopyPixels demands.
    if (const UINT block = BlockBytes(source.format)) {
        // A partial block at the edge counts as a whole one: 10 texels take (10 + 3) / 4 = 3
        // blocks.
        const size_t bytes = size_t((sw + 3) / 4) * block;
        for (LONG y = 0; y < (sh + 3) / 4; ++y)
            std::memmove(dest.Row(UINT(dr.top / 4 + y)) + size_t(dr.left / 4) * block,
                         source.Row(UINT(sr.top / 4 + y)) + size_t(sr.left / 4) * block, bytes);
        return;
    }
    const UINT sb = BytesPerPixel(source.format), db = BytesPerPixel(dest.format);
    if (source.format == dest.format && sw == dw && sh == dh) {
        for (LONG y = 0; y < dh; ++y)
            std::memmove(dest.Row(UINT(dr.top + y)) + size_t(dr.left) * db,
                         source.Row(UINT(sr.top + y)) + size_t(sr.left) * sb, size_t(dw) * db);
        return;
    }
    // At equal size every sample falls on a texel centre, where linear filtering would return that
    // same texel, so the cheaper point path serves.
    const bool linear = filter == D3DTEXF_LINEAR && (sw != dw || sh != dh);
    const float sx = float(sw) / float(dw), sy = float(sh) / float(dh);
    for (LONG y = 0; y < dh; ++y) {
        uint8_t* row = dest.Row(UINT(dr.top + y)) + size_t(dr.left) * db;
        // Maps each destination pixel's centre back to the source: shrinking 4 pixels to 2, sx is
        // 2 and the centres 0.5 and 1.5 land at 1.0 and 3.0.
        for (LONG x = 0; x < dw; ++x)
            WriteColor(dest.format, row + size_t(x) * db,
                       Sample(source, sr, (float(x) + 0.5f) * sx, (float(y) + 0.5f) * sy, linear));
    }
}

void CopyBox(const SurfaceStorage& source, SurfaceStorage& dest, const D3DBOX& box, UINT level) {
    const UINT align = IsBlockFormat(source.format) ? 4 : 1;
    auto scaled = [&](UINT lo, UINT hi, UINT size, UINT step, UINT& from, UINT& to) {
        // The start rounds down and the end up, so partly covered texels are included. At level 1
        // a range of 3 to 9 becomes 1 to 5, and with 4-texel blocks 0 to 8, before the cut to the
        // level's size.
        from = (lo >> level) / step * step;
        to = std::min((((hi + (1u << level) - 1) >> level) + step - 1) / step * step, size);
    };
    UINT x0, x1, y0, y1, z0, z1;
    scaled(box.Left, box.Right, source.width, align, x0, x1);
    scaled(box.Top, box.Bottom, source.height, align, y0, y1);
    scaled(box.Front, box.Back, source.depth, 1, z0, z1);
    // An empty z range needs no test, as the loop over z then does not run.
    if (x0 >= x1 || y0 >= y1) return;
    const UINT unit = align == 4 ? BlockBytes(source.format) : BytesPerPixel(source.format);
    // The cut to the level's size can leave x1 off a block boundary, so the count rounds up again:
    // a level 2 texels wide still copies one block.
    const size_t offset = size_t(x0 / align) * unit, bytes = size_t((x1 - x0 + align - 1) / align) * unit;
    for (UINT z = z0; z < z1; ++z)
        for (UINT y = y0 / align; y < (y1 + align - 1) / align; ++y)
            std::memcpy(dest.bits.data() + size_t(z) * dest.slicePitch + size_t(y) * dest.pitch + offset,
                        source.Row(y, z) + offset, bytes);
}

void FillPixels(SurfaceStorage& dest, const RECT& rect, D3DCOLOR color) {
    const UINT bytes = BytesPerPixel(dest.format);
    uint8_t pixel[8] = {};
    // Converts the colour once; the loops then only repeat its bytes.
    WriteColor(dest.format, pixel, color);
    for (UINT plane = 0; plane < dest.samples; ++plane)
        for (LONG y = rect.top; y < rect.bottom; ++y) {
            uint8_t* row = dest.Row(UINT(y), plane) + size_t(rect.left) * bytes;
            for (LONG x = rect.left; x < rect.right; ++x, row += bytes) std::memcpy(row, pixel, bytes);
        }
}

D3DCOLOR ResolvedColor(const SurfaceStorage& s, UINT x, UINT y) {
    const UINT bytes = BytesPerPixel(s.format);
    uint32_t values[kMaxSamples];
    // Keeps the reads within `values`; MeanColor is given just the entries that were filled.
    const UINT n = std::min(s.samples, kMaxSamples);
    for (UINT plane = 0; plane < n; ++plane) values[plane] = ReadColor(s.format, s.Row(y, plane) + size_t(x) * bytes);
    return MeanColor({values, n});
}

// Samples are averaged as D3DCOLOR first, and only the mean is converted to the destination's
// format.
void ResolvePixels(const SurfaceStorage& source, SurfaceStorage& dest) {
    const UINT bytes = BytesPerPixel(dest.format);
    for (UINT y = 0; y < source.height; ++y)
        for (UINT x = 0; x < source.width; ++x)
            WriteColor(dest.format, dest.Row(y) + size_t(x) * bytes, ResolvedColor(source, x, y));
}

}  // namespace umbra::d3d9
