// The utility library's recording stand-in device, extended with the two
// unindexed draws the shadow geometry uses.
#pragma once

#include "../utility/mesh/fake_device.h"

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
};

class RecordingDevice : public fake::Device {
public:
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitives) override {
        unindexed.push_back({type, startVertex, primitives, nullptr, stride, fvf, stream});
        return S_OK;
    }
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitives, const void* data, UINT dataStride) override {
        unindexed.push_back({type, 0, primitives, data, dataStride, fvf, nullptr});
        return S_OK;
    }

    std::vector<UnindexedDraw> unindexed;
};

}  // namespace scene_test
