// The utility library's recording stand-in device, extended with the two
// unindexed draws the shadow geometry uses and the render states in force.
#pragma once

#include "../utility/mesh/fake_device.h"

#include <map>
#include <vector>

namespace scene_test {

struct UnindexedDraw {
    D3DPRIMITIVETYPE type;
    UINT startVertex;
    UINT primitives;
    const void* userData;  // null for a draw from the stream
    UINT stride;
    DWORD fvf;
    IDirect3DVertexBuffer9* stream;
    DWORD depthBias, slopeBias;  // D3DRS_DEPTHBIAS and D3DRS_SLOPESCALEDEPTHBIAS at the draw
};

class RecordingDevice : public fake::Device {
public:
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitives) override {
        unindexed.push_back({type, startVertex, primitives, nullptr, stride, fvf, stream, State(D3DRS_DEPTHBIAS),
                             State(D3DRS_SLOPESCALEDEPTHBIAS)});
        return S_OK;
    }
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitives, const void* data, UINT dataStride) override {
        unindexed.push_back({type, 0, primitives, data, dataStride, fvf, nullptr, State(D3DRS_DEPTHBIAS),
                             State(D3DRS_SLOPESCALEDEPTHBIAS)});
        return S_OK;
    }
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
        renderStates[state] = value;
        return S_OK;
    }

    // A state never set reads as 0, the default of the states recorded here.
    DWORD State(D3DRENDERSTATETYPE state) const {
        const auto found = renderStates.find(state);
        return found == renderStates.end() ? 0 : found->second;
    }

    std::vector<UnindexedDraw> unindexed;
    std::map<D3DRENDERSTATETYPE, DWORD> renderStates;
};

}  // namespace scene_test
