// Small fixtures for the pipeline tests: surfaces, the device's default
// states, and draws of pre-transformed or transformed vertices.
#pragma once

#include "device_state.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace pipeline_test {

using namespace umbra::d3d9;

inline DWORD Bits(float f) {
    DWORD d;
    std::memcpy(&d, &f, 4);
    return d;
}

// A surface whose bytes all start as `fill` (rows of blocks for a compressed format).
inline std::shared_ptr<SurfaceStorage> MakeSurface(D3DFORMAT f, UINT w, UINT h, uint8_t fill = 0) {
    auto s = std::make_shared<SurfaceStorage>();
    s->format = f;
    s->width = w;
    s->height = h;
    s->pitch = IsBlockFormat(f) ? RowPitch(f, w) : w * BytesPerPixel(f);
    const size_t size = size_t(s->pitch) * RowCount(f, h);
    s->memory.reset(new uint8_t[size]);
    s->bits = std::span<uint8_t>(s->memory.get(), size);
    std::fill(s->bits.begin(), s->bits.end(), fill);
    return s;
}

inline uint32_t Read(const SurfaceStorage& s, UINT x, UINT y) {
    uint32_t v = 0;
    std::memcpy(&v, s.Row(y) + x * BytesPerPixel(s.format), BytesPerPixel(s.format));
    return v;
}

inline D3DMATRIX Identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1;
    return m;
}

// The device's initial states, as a device with a depth buffer starts and
// as its draws hand them to the renderer.
inline std::unique_ptr<PipelineState> DefaultState(UINT w, UINT h) {
    auto device = std::make_unique<DeviceState>();
    ResetToDefaults(*device, w, h, true);
    auto s = std::make_unique<PipelineState>();
    BuildPipelineState(*device, *s);
    return s;
}

struct RhwVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
};
constexpr DWORD kRhwFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

// The same with one set of texture coordinates.
struct TexVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};

struct XyzVertex {
    float x, y, z;
    D3DCOLOR color;
};
constexpr DWORD kXyzFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;

template <class V>
HRESULT DrawUp(Pipeline& p, PipelineState& s, DWORD fvf, D3DPRIMITIVETYPE type, UINT primitives,
               const std::vector<V>& v) {
    s.fvf = fvf;
    DrawInput in;
    in.type = type;
    in.primitiveCount = primitives;
    in.streams[0] = {reinterpret_cast<const uint8_t*>(v.data()), v.size() * sizeof(V), UINT(sizeof(V))};
    return p.Draw(s, in);
}

// A target with a colour and a depth/stencil surface, cleared.
struct Target {
    Target(UINT w, UINT h, unsigned threads = 1, D3DFORMAT depthFormat = D3DFMT_D24S8)
        : width(w), height(h), pipeline(threads) {
        color = MakeSurface(D3DFMT_A8R8G8B8, w, h);
        depth = MakeSurface(depthFormat, w, h);
        pipeline.SetTargets(color, depth);
        D3DVIEWPORT9 vp{0, 0, w, h, 0, 1};
        pipeline.Clear({}, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0, vp, nullptr);
        state = DefaultState(w, h);
        state->renderState[D3DRS_LIGHTING] = FALSE;
    }
    uint32_t Color(UINT x, UINT y) {
        pipeline.Flush();
        return Read(*color, x, y);
    }
    uint32_t Stencil(UINT x, UINT y) {
        pipeline.Flush();
        return Read(*depth, x, y) & 0xFF;
    }
    uint32_t Depth(UINT x, UINT y) {
        pipeline.Flush();
        return Read(*depth, x, y) >> 8;
    }
    // Stencil values of the whole target, row by row.
    std::vector<uint32_t> Stencils() {
        pipeline.Flush();
        std::vector<uint32_t> out;
        for (UINT y = 0; y < height; ++y)
            for (UINT x = 0; x < width; ++x) out.push_back(Read(*depth, x, y) & 0xFF);
        return out;
    }
    // Counts coverage in the stencil buffer: every drawn pixel increments it.
    void CountInStencil() {
        DWORD* rs = state->renderState;
        rs[D3DRS_STENCILENABLE] = TRUE;
        rs[D3DRS_STENCILPASS] = D3DSTENCILOP_INCR;
        rs[D3DRS_ZENABLE] = FALSE;
        rs[D3DRS_CULLMODE] = D3DCULL_NONE;
    }
    HRESULT Rhw(D3DPRIMITIVETYPE type, UINT primitives, const std::vector<RhwVertex>& v) {
        return DrawUp(pipeline, *state, kRhwFvf, type, primitives, v);
    }

    UINT width, height;
    Pipeline pipeline;
    std::shared_ptr<SurfaceStorage> color, depth;
    std::unique_ptr<PipelineState> state;
};

}  // namespace pipeline_test
