// Where the scene stands its occluder, twice: scale, then a turn about Y, then a
// move, with the exact single-precision values the scene was composed with.
#pragma once

#include <d3dx9.h>

#include <bit>

struct OccluderPlacement {
    float scale[3];
    float turn;
    float move[3];
};

inline constexpr OccluderPlacement OCCLUDER_PLACEMENTS[2] = {
    {{1.82f, 1.65f, 1.82f}, std::bit_cast<float>(0x3FED40C9u), {0.88f, 0.0f, 1.69f}},
    {{1.69f, 3.3f, 1.69f}, std::bit_cast<float>(0x4036F764u), {std::bit_cast<float>(0xBF747AE0u), 0.0f, 3.51f}},
};

inline D3DXMATRIX WorldOf(const OccluderPlacement& p) {
    D3DXMATRIX scale, turn, move, scaleTurn, world;
    D3DXMatrixScaling(&scale, p.scale[0], p.scale[1], p.scale[2]);
    D3DXMatrixRotationY(&turn, p.turn);
    D3DXMatrixTranslation(&move, p.move[0], p.move[1], p.move[2]);
    D3DXMatrixMultiply(&scaleTurn, &scale, &turn);
    D3DXMatrixMultiply(&world, &scaleTurn, &move);
    return world;
}
