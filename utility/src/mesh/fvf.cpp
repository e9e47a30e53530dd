// Flexible vertex formats: sizes, component offsets and the matching vertex
// declarations.
#include "mesh/fvf.h"

#include <d3dx9mesh.h>

#include <cstring>

namespace umbra::d3dx {

// Decodes a format code into component offsets, and translates between such codes and vertex
// declarations. The size and declaration functions both start from this decoded layout and refuse
// one not marked valid, a mark set only after every check has passed. The reverse direction
// guesses a code from the elements, then runs it through the forward direction and compares, so a
// change to the forward mapping also changes which declarations are accepted.
FvfLayout FvfLayoutOf(DWORD fvf) {
    FvfLayout l;
    // The upper 16 bits are all allowed because they hold the texture coordinate sizes; other bits
    // outside the list make the format invalid.
    const DWORD known = D3DFVF_POSITION_MASK | D3DFVF_NORMAL | D3DFVF_PSIZE | D3DFVF_DIFFUSE | D3DFVF_SPECULAR |
                        D3DFVF_TEXCOUNT_MASK | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR | 0xffff0000u;
    if (fvf & ~known) return l;
    switch (fvf & D3DFVF_POSITION_MASK) {
    case 0: l.positionFloats = 0; break;
    case D3DFVF_XYZ: l.positionFloats = 3; break;
    case D3DFVF_XYZRHW:
    case D3DFVF_XYZW: l.positionFloats = 4; break;
    // Three floats of position plus one per blend value, up to eight for XYZB5.
    case D3DFVF_XYZB1: l.positionFloats = 4; break;
    case D3DFVF_XYZB2: l.positionFloats = 5; break;
    case D3DFVF_XYZB3: l.positionFloats = 6; break;
    case D3DFVF_XYZB4: l.positionFloats = 7; break;
    case D3DFVF_XYZB5: l.positionFloats = 8; break;
    default: return l;
    }
    UINT offset = l.positionFloats * 4;
    // Places a component at the running offset if its bit is set. The calls below must stay in
    // this order, which is the order in memory. XYZ with normal, diffuse and one two-float texture
    // set gives normal 12, diffuse 24, texture 28 and size 36.
    auto take = [&](DWORD bit, int& slot, UINT bytes) {
        if (fvf & bit) {
            slot = static_cast<int>(offset);
            offset += bytes;
        }
    };
    take(D3DFVF_NORMAL, l.normal, 12);
    take(D3DFVF_PSIZE, l.psize, 4);
    take(D3DFVF_DIFFUSE, l.diffuse, 4);
    take(D3DFVF_SPECULAR, l.specular, 4);
    l.texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    // The count field is four bits wide and can hold up to 15, but only 8 sets exist.
    if (l.texCount > 8) return l;
    // Code 0 means two floats, so a format that names no sizes gets ordinary 2D coordinates.
    static constexpr UINT kFloatsByCode[4] = {2, 3, 4, 1};
    for (UINT i = 0; i < l.texCount; ++i) {
        l.texOffset[i] = static_cast<int>(offset);
        // Each set has two bits, starting at bit 16: set 1 uses bits 18 and 19.
        l.texFloats[i] = kFloatsByCode[(fvf >> (16 + 2 * i)) & 3];
        offset += l.texFloats[i] * 4;
    }
    l.size = offset;
    l.valid = true;
    return l;
}

}  // namespace umbra::d3dx

using namespace umbra::d3dx;

UINT WINAPI D3DXGetFVFVertexSize(DWORD FVF) {
    const FvfLayout l = FvfLayoutOf(FVF);
    // 0 also results from a format with no components, so it does not always mean an invalid one.
    return l.valid ? l.size : 0;
}

HRESULT WINAPI D3DXDeclaratorFromFVF(DWORD FVF, D3DVERTEXELEMENT9 pDeclarator[MAX_FVF_DECL_SIZE]) {
    const FvfLayout l = FvfLayoutOf(FVF);
    if (!l.valid || !pDeclarator) return D3DERR_INVALIDCALL;
    int n = 0;
    auto add = [&](int offset, D3DDECLTYPE type, D3DDECLUSAGE usage, BYTE index) {
        pDeclarator[n++] = {
            0,    static_cast<WORD>(offset), static_cast<BYTE>(type), D3DDECLMETHOD_DEFAULT, static_cast<BYTE>(usage),
            index};
    };
    const DWORD position = FVF & D3DFVF_POSITION_MASK;
    if (position == D3DFVF_XYZRHW)
        add(0, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0);
    else if (position == D3DFVF_XYZW)
        add(0, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION, 0);
    else if (position) {
        add(0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0);
        // With a LASTBETA flag the last blend value holds packed indices instead of a weight.
        // XYZB3 then has weights = 3 and plain = 2: a FLOAT2 at 12 and the indices at 20. XYZB1
        // leaves no weights, only indices at 12.
        const UINT weights = l.positionFloats - 3;
        if (weights) {
            const bool lastIsIndices = FVF & (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR);
            const UINT plain = lastIsIndices ? weights - 1 : weights;
            if (plain) add(12, static_cast<D3DDECLTYPE>(D3DDECLTYPE_FLOAT1 + plain - 1), D3DDECLUSAGE_BLENDWEIGHT, 0);
            if (lastIsIndices)
                add(12 + 4 * plain, (FVF & D3DFVF_LASTBETA_UBYTE4) ? D3DDECLTYPE_UBYTE4 : D3DDECLTYPE_D3DCOLOR,
                    D3DDECLUSAGE_BLENDINDICES, 0);
        }
    }
    if (l.normal >= 0) add(l.normal, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0);
    if (l.psize >= 0) add(l.psize, D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0);
    if (l.diffuse >= 0) add(l.diffuse, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0);
    if (l.specular >= 0) add(l.specular, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1);
    // The float types are consecutive in the enum, so two floats become FLOAT1 + 1, which is
    // FLOAT2.
    for (UINT t = 0; t < l.texCount; ++t)
        add(l.texOffset[t], static_cast<D3DDECLTYPE>(D3DDECLTYPE_FLOAT1 + l.texFloats[t] - 1), D3DDECLUSAGE_TEXCOORD,
            static_cast<BYTE>(t));
    // At most 15 elements come before the end marker, well within MAX_FVF_DECL_SIZE.
    pDeclarator[n] = D3DVERTEXELEMENT9 D3DDECL_END();
    return S_OK;
}

HRESULT WINAPI D3DXFVFFromDeclarator(const D3DVERTEXELEMENT9* pDeclarator, DWORD* pFVF) {
    if (!pDeclarator || !pFVF) return D3DERR_INVALIDCALL;
    // Rebuild the format from the elements in order and accept it only when the
    // format's own declaration is exactly the one given.
    DWORD fvf = 0;
    // Number of texture sets so far, and so also the usage index the next one must have.
    UINT tex = 0;
    for (int i = 0; i < MAX_FVF_DECL_SIZE && pDeclarator[i].Stream != 0xFF; ++i) {
        const D3DVERTEXELEMENT9& e = pDeclarator[i];
        switch (e.Usage) {
        case D3DDECLUSAGE_POSITION: fvf |= e.Type == D3DDECLTYPE_FLOAT4 ? D3DFVF_XYZW : D3DFVF_XYZ; break;
        case D3DDECLUSAGE_POSITIONT: fvf |= D3DFVF_XYZRHW; break;
        case D3DDECLUSAGE_BLENDWEIGHT:
            if (e.Type > D3DDECLTYPE_FLOAT4) return D3DERR_INVALIDCALL;
            // The XYZBn codes are 2 apart, so FLOAT3, type 2, gives XYZB3. The position bits form
            // one value rather than separate flags, so they are replaced, not combined.
            fvf = (fvf & ~D3DFVF_POSITION_MASK) | (D3DFVF_XYZB1 + 2 * e.Type);
            break;
        case D3DDECLUSAGE_BLENDINDICES: {
            const DWORD position = fvf & D3DFVF_POSITION_MASK;
            // Indices take one more blend slot: XYZ becomes XYZB1, and XYZB2 becomes XYZB3. This
            // depends on the position and weights having been read before.
            fvf = (fvf & ~D3DFVF_POSITION_MASK) | (position == D3DFVF_XYZ ? D3DFVF_XYZB1 : position + 2);
            fvf |= e.Type == D3DDECLTYPE_UBYTE4 ? D3DFVF_LASTBETA_UBYTE4 : D3DFVF_LASTBETA_D3DCOLOR;
            break;
        }
        case D3DDECLUSAGE_NORMAL: fvf |= D3DFVF_NORMAL; break;
        case D3DDECLUSAGE_PSIZE: fvf |= D3DFVF_PSIZE; break;
        // A colour index above 1 also lands on specular here, but the comparison below rejects it.
        case D3DDECLUSAGE_COLOR: fvf |= e.UsageIndex == 0 ? D3DFVF_DIFFUSE : D3DFVF_SPECULAR; break;
        case D3DDECLUSAGE_TEXCOORD: {
            // Sets must be numbered 0, 1, 2 without gaps. The type check also keeps the table
            // index below within its four entries.
            if (e.UsageIndex != tex || tex >= 8 || e.Type > D3DDECLTYPE_FLOAT4) return D3DERR_INVALIDCALL;
            // The inverse of kFloatsByCode, indexed by type: FLOAT1 gives 3 and FLOAT2 gives 0.
            static constexpr DWORD kCodeByFloats[4] = {3, 0, 1, 2};
            fvf |= kCodeByFloats[e.Type] << (16 + 2 * tex);
            ++tex;
            break;
        }
        default: return D3DERR_INVALIDCALL;
        }
    }
    fvf |= tex << D3DFVF_TEXCOUNT_SHIFT;
    D3DVERTEXELEMENT9 check[MAX_FVF_DECL_SIZE];
    if (FAILED(D3DXDeclaratorFromFVF(fvf, check))) return D3DERR_INVALIDCALL;
    // Catches what the switch lets through, such as wrong order, offsets with gaps, duplicates or
    // unexpected types. If one list ends earlier, its end marker differs from the other's element,
    // so neither is read past its end. pFVF is written only after a full match.
    for (int i = 0;; ++i) {
        if (std::memcmp(&check[i], &pDeclarator[i], sizeof check[i]) != 0) return D3DERR_INVALIDCALL;
        if (check[i].Stream == 0xFF) break;
    }
    *pFVF = fvf;
    return S_OK;
}
