// Fog: the factor of a fog mode at a distance (1 no fog, 0 all fog), for the
// vertex fog of the fixed-function stage and the table fog of the pixels.
#pragma once

#include <d3d9.h>

#include <algorithm>
#include <cmath>

namespace umbra::d3d9 {

// LINEAR: (end - d) / (end - start); EXP: e^-(density·d); EXP2: e^-(density·d)²;
// clamped to [0, 1]. NONE gives 1.
inline float FogFactor(DWORD mode, float d, float start, float end, float density) {
    float f = 1.0f;
    switch (mode) {
    case D3DFOG_LINEAR: f = end != start ? (end - d) / (end - start) : (d < end ? 1.0f : 0.0f); break;
    case D3DFOG_EXP: f = std::exp(-density * d); break;
    case D3DFOG_EXP2: {
        const float k = density * d;
        f = std::exp(-k * k);
        break;
    }
    default: break;
    }
    return std::clamp(f, 0.0f, 1.0f);
}

}  // namespace umbra::d3d9
