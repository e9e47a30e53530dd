// Vertex declarations of meshes: validation, sizes, element access and the
// copy of vertices from one declaration into another; and the public
// D3DXGetDecl* functions.
#include "mesh/declaration.h"

#include <algorithm>
#include <cstring>

namespace umbra::d3dx {

// Turns a raw declaration into a checked element list, then measures, searches and converts
// vertices by such lists. Conversion walks the destination layout, finds a source for each
// element, and either copies its bytes or passes the value through four floats from ReadElement to
// WriteElement. CanConvert applies the same matching and type rules without touching vertex data,
// so it can be asked beforehand. The public functions at the end work on raw declarations of any
// stream and do not validate them.
std::vector<D3DVERTEXELEMENT9> MeshDeclaration(const D3DVERTEXELEMENT9* declaration) {
    std::vector<D3DVERTEXELEMENT9> elements;
    if (!declaration) return {};
    for (int i = 0;; ++i) {
        // Tested before the entry is read, so a declaration without an end marker is never read
        // past the limit.
        if (i == MAX_FVF_DECL_SIZE) return {};
        const D3DVERTEXELEMENT9& e = declaration[i];
        // The end marker must be recognised before the stream test below, which would reject it.
        if (e.Stream == 0xFF) break;
        if (e.Stream != 0 || DeclTypeSize(e.Type) == 0 || e.Usage > MAXD3DDECLUSAGE ||
            e.UsageIndex > MAXD3DDECLUSAGEINDEX || e.Method > D3DDECLMETHOD_LOOKUPPRESAMPLED)
            return {};
        for (const D3DVERTEXELEMENT9& o : elements) {
            if (o.Usage == e.Usage && o.UsageIndex == e.UsageIndex) return {};
            // Ranges are half open: after a FLOAT3 at 0, an element at 12 is accepted, but one at
            // 8 overlaps.
            if (e.Offset < o.Offset + DeclTypeSize(o.Type) && o.Offset < e.Offset + DeclTypeSize(e.Type)) return {};
        }
        elements.push_back(e);
    }
    return elements;
}

UINT VertexSize(std::span<const D3DVERTEXELEMENT9> elements) {
    UINT size = 0;
    // Takes the furthest end rather than the sum, so order and gaps do not matter: a FLOAT3 at 0
    // and a D3DCOLOR at 16 give 20. No elements give 0.
    for (const D3DVERTEXELEMENT9& e : elements) size = std::max(size, UINT(e.Offset + DeclTypeSize(e.Type)));
    return size;
}

// The result points into the caller's elements and is valid only as long as they are.
const D3DVERTEXELEMENT9* FindElement(std::span<const D3DVERTEXELEMENT9> elements, BYTE usage, BYTE usageIndex) {
    for (const D3DVERTEXELEMENT9& e : elements)
        if (e.Usage == usage && e.UsageIndex == usageIndex) return &e;
    return nullptr;
}

// Relies on the enum order: FLOAT1 to FLOAT4 are 0 to 3 and D3DCOLOR is 4.
bool IsConvertibleType(BYTE type) { return type <= D3DDECLTYPE_D3DCOLOR; }

D3DXVECTOR4 ReadElement(const std::byte* vertex, const D3DVERTEXELEMENT9& element) {
    float v[4] = {0, 0, 0, 1};
    const std::byte* at = vertex + element.Offset;
    if (element.Type <= D3DDECLTYPE_FLOAT4) {
        // Overwrites only the leading components, so a FLOAT2 of (5,6) reads as (5,6,0,1). memcpy
        // also copes with unaligned offsets.
        std::memcpy(v, at, DeclTypeSize(element.Type));
    } else if (element.Type == D3DDECLTYPE_D3DCOLOR) {
        // D3DCOLOR lies in memory as blue, green, red, alpha, so indices 0 and 2 trade places.
        for (int i = 0; i < 4; ++i) v[i] = std::to_integer<int>(at[i == 3 ? 3 : 2 - i]) / 255.0f;
    }
    return D3DXVECTOR4(v);
}

void WriteElement(std::byte* vertex, const D3DVERTEXELEMENT9& element, const D3DXVECTOR4& value) {
    std::byte* at = vertex + element.Offset;
    if (element.Type <= D3DDECLTYPE_FLOAT4) {
        std::memcpy(at, &value.x, DeclTypeSize(element.Type));
    } else if (element.Type == D3DDECLTYPE_D3DCOLOR) {
        const float* v = value;
        // Clamping comes first because converting an out-of-range float to a byte is undefined.
        // Adding 0.5 rounds to nearest: 0.5 becomes 128.
        for (int i = 0; i < 4; ++i) at[i == 3 ? 3 : 2 - i] = std::byte(std::clamp(v[i], 0.0f, 1.0f) * 255.0f + 0.5f);
    }
}

namespace {

// The source element that feeds a destination one: the same usage and index,
// or a position of the other kind (transformed or not) for a position.
const D3DVERTEXELEMENT9* SourceOf(std::span<const D3DVERTEXELEMENT9> from, const D3DVERTEXELEMENT9& to) {
    // An exact match wins; the other kind of position is tried only when there is none.
    if (const D3DVERTEXELEMENT9* e = FindElement(from, to.Usage, to.UsageIndex)) return e;
    if (to.Usage == D3DDECLUSAGE_POSITION) return FindElement(from, D3DDECLUSAGE_POSITIONT, to.UsageIndex);
    if (to.Usage == D3DDECLUSAGE_POSITIONT) return FindElement(from, D3DDECLUSAGE_POSITION, to.UsageIndex);
    return nullptr;
}

}  // namespace

bool CanConvert(std::span<const D3DVERTEXELEMENT9> from, std::span<const D3DVERTEXELEMENT9> to) {
    // A destination element without a source does not fail the test, since ConvertVertices leaves
    // it zero.
    for (const D3DVERTEXELEMENT9& d : to)
        if (const D3DVERTEXELEMENT9* s = SourceOf(from, d))
            if (s->Type != d.Type && !(IsConvertibleType(s->Type) && IsConvertibleType(d.Type))) return false;
    return true;
}

void ConvertVertices(std::span<const D3DVERTEXELEMENT9> from, UINT fromSize, const std::byte* src,
                     std::span<const D3DVERTEXELEMENT9> to, UINT toSize, std::byte* dst, size_t count) {
    for (size_t v = 0; v < count; ++v, src += fromSize, dst += toSize) {
        // Clears gaps and unmatched elements. It runs before the source vertex is read, so the two
        // buffers must not overlap.
        std::memset(dst, 0, toSize);
        for (const D3DVERTEXELEMENT9& d : to) {
            const D3DVERTEXELEMENT9* s = SourceOf(from, d);
            if (!s) continue;
            if (s->Type == d.Type)
                std::memcpy(dst + d.Offset, src + s->Offset, DeclTypeSize(d.Type));
            else if (IsConvertibleType(s->Type) && IsConvertibleType(d.Type))
                WriteElement(dst, d, ReadElement(src, *s));
        }
    }
}

}  // namespace umbra::d3dx

// The end marker is not counted, and the count stops at MAX_FVF_DECL_SIZE if there is none.
UINT WINAPI D3DXGetDeclLength(const D3DVERTEXELEMENT9* pDecl) {
    if (!pDecl) return 0;
    UINT n = 0;
    while (n < MAX_FVF_DECL_SIZE && pDecl[n].Stream != 0xFF) ++n;
    return n;
}

// Elements of other streams are skipped; a stream that is not used gives 0.
UINT WINAPI D3DXGetDeclVertexSize(const D3DVERTEXELEMENT9* pDecl, DWORD Stream) {
    if (!pDecl) return 0;
    UINT size = 0;
    for (UINT i = 0; i < MAX_FVF_DECL_SIZE && pDecl[i].Stream != 0xFF; ++i)
        if (pDecl[i].Stream == Stream)
            size = std::max(size, UINT(pDecl[i].Offset + umbra::DeclTypeSize(pDecl[i].Type)));
    return size;
}
