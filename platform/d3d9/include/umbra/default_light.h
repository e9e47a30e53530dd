// The light Direct3D 9 gives an index that was never set, shared by the device
// (LightEnable on a new index) and the utility library's effects (saving a
// light the application never set).
#pragma once

#include <d3d9types.h>

namespace umbra {

// A white directional light shining along +z.
constexpr D3DLIGHT9 DefaultLight() {
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    light.Direction = {0.0f, 0.0f, 1.0f};
    return light;
}

}  // namespace umbra
