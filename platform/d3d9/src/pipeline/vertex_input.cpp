// Vertex fetch from the streams.
#include "vertex_input.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace umbra::d3d9 {

// Turns a draw's vertex layout into a list of elements tied to their streams' bytes, and converts
// single elements between packed storage and float4s. BuildInputLayout takes the declaration, or
// derives one with DeclarationFromFvf when that is empty, and copies the stream's pointer, size
// and stride into the elements it keeps, so that FetchElement needs just an element and a vertex
// number. StoreElement is the reverse conversion. Find returns the first match when a usage occurs
// twice, and its pointer leads into the vector, so it holds only while the layout's elements stay
// unchanged and alive.
const InputElement* InputLayout::Find(BYTE usage, BYTE index) const {
    for (const InputElement& e : elements)
        if (e.usage == usage && e.usageIndex == index) return &e;
    return nullptr;
}

// Elements are appended in the fixed memory order of a flexible vertex, with a running offset and
// no padding: XYZ, NORMAL and DIFFUSE give offsets 0, 12 and 24. The order of the steps below is
// therefore the layout itself. On false, `out` may already hold the elements added before the
// failure.
bool DeclarationFromFvf(DWORD fvf, std::vector<D3DVERTEXELEMENT9>& out) {
    out.clear();
    WORD offset = 0;
    auto add = [&](BYTE type, BYTE usage, BYTE index) {
        out.push_back({0, offset, type, D3DDECLMETHOD_DEFAULT, usage, index});
        offset = WORD(offset + DeclTypeSize(type));
    };
    DWORD position = fvf & D3DFVF_POSITION_MASK;
    switch (position) {
    case 0: break;
    case D3DFVF_XYZ: add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0); break;
    case D3DFVF_XYZRHW: add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0); break;
    case D3DFVF_XYZW: add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION, 0); break;
    case D3DFVF_XYZB1:
    case D3DFVF_XYZB2:
    case D3DFVF_XYZB3:
    case D3DFVF_XYZB4:
    case D3DFVF_XYZB5: {
        add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0);
        // The position codes of the blended formats are two apart, so XYZB1 gives 1 and XYZB3
        // gives 3.
        int betas = int((position - D3DFVF_XYZB1) / 2 + 1);
        // With a last-beta flag the final beta holds packed indices instead of a weight: XYZB4
        // with LASTBETA_UBYTE4 gives a FLOAT3 of weights and then a UBYTE4. XYZB1 with such a flag
        // has no weight element at all.
        bool lastIndices = fvf & (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR);
        int weights = lastIndices ? betas - 1 : betas;
        // A fifth beta that is not an index is read as one float of indices.
        if (weights > 0) add(BYTE(D3DDECLTYPE_FLOAT1 + std::min(weights, 4) - 1), D3DDECLUSAGE_BLENDWEIGHT, 0);
        if (lastIndices)
            add((fvf & D3DFVF_LASTBETA_UBYTE4) ? D3DDECLTYPE_UBYTE4 : D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_BLENDINDICES,
                0);
        else if (weights == 5)
            add(D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_BLENDINDICES, 0);
        break;
    }
    default: return false;
    }
    if (fvf & D3DFVF_NORMAL) add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0);
    if (fvf & D3DFVF_PSIZE) add(D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0);
    if (fvf & D3DFVF_DIFFUSE) add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0);
    if (fvf & D3DFVF_SPECULAR) add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1);
    unsigned sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    if (sets > 8) return false;
    for (unsigned i = 0; i < sets; ++i) {
        // Two bits per set, from bit 16 up, choose the size. The codes 0 to 3 mean 2, 3, 4 and 1
        // floats, which is why FLOAT1 stands last in the table.
        static const BYTE kTypes[4] = {D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT4, D3DDECLTYPE_FLOAT1};
        add(kTypes[(fvf >> (16 + 2 * i)) & 3], D3DDECLUSAGE_TEXCOORD, BYTE(i));
    }
    return true;
}

InputLayout BuildInputLayout(const PipelineState& state, const DrawInput& input) {
    InputLayout layout;
    // Declared outside the branch because `decl` may point to it until the loop below has
    // finished.
    std::vector<D3DVERTEXELEMENT9> fromFvf;
    const std::vector<D3DVERTEXELEMENT9>* decl = &state.declaration;
    if (decl->empty()) {
        DeclarationFromFvf(state.fvf, fromFvf);
        decl = &fromFvf;
    }
    for (const D3DVERTEXELEMENT9& d : *decl) {
        // Drops the elements that have no stream or no size, among them a declaration's end
        // marker, whose stream is 0xFF.
        if (d.Stream >= D3DMAXNUMSTREAMS || DeclTypeSize(d.Type) == 0) continue;
        const DrawInput::Stream& s = input.streams[d.Stream];
        // A stream without data gets size 0, and FetchElement then reads its elements as zero
        // bytes.
        layout.elements.push_back({s.data, s.data ? s.size : 0, s.stride, d.Offset, d.Type, d.Usage, d.UsageIndex});
        if (d.Usage == D3DDECLUSAGE_POSITIONT) layout.pretransformed = true;
    }
    return layout;
}

// The defaults are set first and each case overwrites just the components its type stores, so a
// FLOAT2 of (5, 6) reads as (5, 6, 0, 1). A stored component that lies outside the stream reads 0
// instead, w included.
void FetchElement(const InputElement& e, uint32_t vertex, float out[4]) {
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = 1.0f;
    // Bytes outside the stream read as zero: from a row of zeros, read in
    // place like the stream's (a copy of a size known only here would be a
    // call per element).
    static constexpr uint8_t kZeros[16] = {};
    const UINT size = DeclTypeSize(e.type);
    const size_t at = size_t(vertex) * e.stride + e.offset;
    // An element is read from the stream only if all of it fits: with size 100, a FLOAT3 at 88 is
    // read, and one at 92 becomes zeros as a whole. The last comparison rejects a sum that wrapped
    // round. The 16 zeros cover the largest type, a FLOAT4.
    const uint8_t* b = e.data && at + size <= e.size && at + size >= at ? e.data + at : kZeros;
    auto f32 = [&](int i) {
        float f;
        // Copied through memcpy, as the stream's offset and stride need not align the value.
        std::memcpy(&f, b + 4 * i, 4);
        return f;
    };
    auto s16 = [&](int i) {
        int16_t v;
        std::memcpy(&v, b + 2 * i, 2);
        return v;
    };
    auto u16 = [&](int i) {
        uint16_t v;
        std::memcpy(&v, b + 2 * i, 2);
        return v;
    };
    switch (e.type) {
    // Each case falls through to the smaller types, so a FLOAT3 reads z, then y, then x.
    case D3DDECLTYPE_FLOAT4: out[3] = f32(3); [[fallthrough]];
    case D3DDECLTYPE_FLOAT3: out[2] = f32(2); [[fallthrough]];
    case D3DDECLTYPE_FLOAT2: out[1] = f32(1); [[fallthrough]];
    case D3DDECLTYPE_FLOAT1: out[0] = f32(0); break;
    case D3DDECLTYPE_D3DCOLOR:  // bytes B, G, R, A read as (R, G, B, A)
        out[0] = b[2] / 255.0f;
        out[1] = b[1] / 255.0f;
        out[2] = b[0] / 255.0f;
        out[3] = b[3] / 255.0f;
        break;
    case D3DDECLTYPE_UBYTE4:
        for (int i = 0; i < 4; ++i) out[i] = float(b[i]);
        break;
    case D3DDECLTYPE_UBYTE4N:
        for (int i = 0; i < 4; ++i) out[i] = b[i] / 255.0f;
        break;
    case D3DDECLTYPE_SHORT2:
        out[0] = s16(0);
        out[1] = s16(1);
        break;
    case D3DDECLTYPE_SHORT4:
        for (int i = 0; i < 4; ++i) out[i] = s16(i);
        break;
    case D3DDECLTYPE_SHORT2N:
        out[0] = s16(0) / 32767.0f;
        out[1] = s16(1) / 32767.0f;
        break;
    case D3DDECLTYPE_SHORT4N:
        // The least value, -32768, gives slightly less than -1, as it isn't clamped here.
        for (int i = 0; i < 4; ++i) out[i] = s16(i) / 32767.0f;
        break;
    case D3DDECLTYPE_USHORT2N:
        out[0] = u16(0) / 65535.0f;
        out[1] = u16(1) / 65535.0f;
        break;
    case D3DDECLTYPE_USHORT4N:
        for (int i = 0; i < 4; ++i) out[i] = u16(i) / 65535.0f;
        break;
    case D3DDECLTYPE_UDEC3:
    case D3DDECLTYPE_DEC3N: {
        uint32_t v;
        std::memcpy(&v, b, 4);
        for (int i = 0; i < 3; ++i) {
            // Three fields of ten bits, x in the lowest; the top two bits are ignored. For DEC3N
            // the field is shifted to the top of the word and back to extend its sign: 1023
            // becomes -1 and reads as -1/511.
            uint32_t c = (v >> (10 * i)) & 1023;
            if (e.type == D3DDECLTYPE_UDEC3)
                out[i] = float(c);
            else
                out[i] = float(int32_t(c << 22) >> 22) / 511.0f;
        }
        break;
    }
    case D3DDECLTYPE_FLOAT16_2:
        out[0] = HalfToFloat(u16(0));
        out[1] = HalfToFloat(u16(1));
        break;
    case D3DDECLTYPE_FLOAT16_4:
        for (int i = 0; i < 4; ++i) out[i] = HalfToFloat(u16(i));
        break;
    default: break;
    }
}

// Values are made finite and in range before they are rounded, since the conversion of a NaN or of
// a value too large for the integer has no defined result. NaN is replaced by 0 ahead of the clamp
// because std::clamp would let it through.
void StoreElement(BYTE type, const float v[4], int components, uint8_t* p) {
    auto unit = [&](int i) { return std::clamp(std::isnan(v[i]) ? 0.0f : v[i], 0.0f, 1.0f); };
    auto signedUnit = [&](int i) { return std::clamp(std::isnan(v[i]) ? 0.0f : v[i], -1.0f, 1.0f); };
    auto put16 = [&](int i, uint16_t value) { std::memcpy(p + 2 * i, &value, 2); };
    // The value passes through int16_t so that negative ones keep their two's complement bits: -1
    // is stored as 0xFFFF.
    auto shortOf = [&](float f) { return uint16_t(int16_t(std::lrint(std::clamp(f, -32768.0f, 32767.0f)))); };
    switch (type) {
    case D3DDECLTYPE_FLOAT1:
    case D3DDECLTYPE_FLOAT2:
    case D3DDECLTYPE_FLOAT3:
    case D3DDECLTYPE_FLOAT4: {
        // The smaller of the two counts: 3 components into a FLOAT4 write 12 bytes and leave w as
        // it was.
        const int n = std::min(components, int(type - D3DDECLTYPE_FLOAT1) + 1);
        std::memcpy(p, v, size_t(n) * 4);
        break;
    }
    case D3DDECLTYPE_D3DCOLOR:  // (R, G, B, A) as bytes B, G, R, A
        p[0] = uint8_t(std::lrint(unit(2) * 255.0f));
        p[1] = uint8_t(std::lrint(unit(1) * 255.0f));
        p[2] = uint8_t(std::lrint(unit(0) * 255.0f));
        p[3] = uint8_t(std::lrint(unit(3) * 255.0f));
        break;
    case D3DDECLTYPE_UBYTE4:
        for (int i = 0; i < 4; ++i)
            p[i] = uint8_t(std::lrint(std::clamp(std::isnan(v[i]) ? 0.0f : v[i], 0.0f, 255.0f)));
        break;
    case D3DDECLTYPE_UBYTE4N:
        for (int i = 0; i < 4; ++i) p[i] = uint8_t(std::lrint(unit(i) * 255.0f));
        break;
    case D3DDECLTYPE_SHORT2:
    case D3DDECLTYPE_SHORT4:
        for (int i = 0; i < (type == D3DDECLTYPE_SHORT2 ? 2 : 4); ++i) put16(i, shortOf(std::isnan(v[i]) ? 0 : v[i]));
        break;
    case D3DDECLTYPE_SHORT2N:
    case D3DDECLTYPE_SHORT4N:
        for (int i = 0; i < (type == D3DDECLTYPE_SHORT2N ? 2 : 4); ++i) put16(i, shortOf(signedUnit(i) * 32767.0f));
        break;
    case D3DDECLTYPE_USHORT2N:
    case D3DDECLTYPE_USHORT4N:
        for (int i = 0; i < (type == D3DDECLTYPE_USHORT2N ? 2 : 4); ++i)
            put16(i, uint16_t(std::lrint(unit(i) * 65535.0f)));
        break;
    case D3DDECLTYPE_UDEC3:
    case D3DDECLTYPE_DEC3N: {
        uint32_t packed = 0;
        for (int i = 0; i < 3; ++i) {
            // The mask cuts a negative DEC3N value to its ten bits, so it can't spill into the
            // next field: -1.0 gives -511, stored as 513, which FetchElement reads as -1 again.
            const uint32_t c = type == D3DDECLTYPE_UDEC3
                                   ? uint32_t(std::lrint(std::clamp(std::isnan(v[i]) ? 0.0f : v[i], 0.0f, 1023.0f)))
                                   : uint32_t(std::lrint(signedUnit(i) * 511.0f)) & 1023u;
            packed |= c << (10 * i);
        }
        std::memcpy(p, &packed, 4);
        break;
    }
    case D3DDECLTYPE_FLOAT16_2:
    case D3DDECLTYPE_FLOAT16_4:
        for (int i = 0; i < (type == D3DDECLTYPE_FLOAT16_2 ? 2 : 4); ++i) put16(i, FloatToHalf(v[i]));
        break;
    default: break;
    }
}

}  // namespace umbra::d3d9
