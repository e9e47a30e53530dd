// Where each component of a flexible-vertex-format vertex lies.
#pragma once

#include <d3d9.h>

namespace umbra::d3dx {

struct FvfLayout {
    bool valid = false;
    UINT size = 0;
    UINT positionFloats = 0;  // x, y, z plus rhw, w or blend weights
    int normal = -1;          // byte offsets, -1 when absent
    int psize = -1;
    int diffuse = -1;
    int specular = -1;
    UINT texCount = 0;
    int texOffset[8] = {};
    UINT texFloats[8] = {};
};

FvfLayout FvfLayoutOf(DWORD fvf);

}  // namespace umbra::d3dx
