// Shapes as meshes: box, sphere, cylinder and torus, centred on the origin.
//
// Every shape is a managed-pool mesh of vertex format D3DFVF_XYZ |
// D3DFVF_NORMAL (16-bit indices, 32-bit when the vertex count needs them),
// closed, its faces clockwise seen from outside and its unit normals pointing
// out, sharp edges split into separate vertices. ppAdjacency (optional)
// receives three DWORDs per face that join faces meeting at the same points.
// D3DERR_INVALIDCALL for a null device or ppMesh, a negative size, or too few
// slices, stacks, sides or rings.
#pragma once

#include "d3dx9mesh.h"

// Width along x, height along y, depth along z.
HRESULT WINAPI D3DXCreateBox(LPDIRECT3DDEVICE9 pDevice, FLOAT Width, FLOAT Height, FLOAT Depth, LPD3DXMESH* ppMesh,
                             LPD3DXBUFFER* ppAdjacency);
// Poles on the z axis; Slices (at least 2) around it, Stacks (at least 2) from
// pole to pole: 2 + Slices (Stacks - 1) vertices, 2 Slices (Stacks - 1) faces.
HRESULT WINAPI D3DXCreateSphere(LPDIRECT3DDEVICE9 pDevice, FLOAT Radius, UINT Slices, UINT Stacks, LPD3DXMESH* ppMesh,
                                LPD3DXBUFFER* ppAdjacency);
// Along the z axis from -Length / 2 (Radius1) to +Length / 2 (Radius2), with
// both ends capped; Slices (at least 2) around, Stacks (at least 1) along:
// Slices (Stacks + 3) + 2 vertices, 2 Slices (Stacks + 1) faces.
HRESULT WINAPI D3DXCreateCylinder(LPDIRECT3DDEVICE9 pDevice, FLOAT Radius1, FLOAT Radius2, FLOAT Length, UINT Slices,
                                  UINT Stacks, LPD3DXMESH* ppMesh, LPD3DXBUFFER* ppAdjacency);
// Around the z axis: the tube's centre runs on the circle of radius
// OuterRadius in the xy plane, and InnerRadius is the tube's own radius.
// Sides (at least 3) around the tube, Rings (at least 3) around the axis:
// Sides Rings vertices, 2 Sides Rings faces.
HRESULT WINAPI D3DXCreateTorus(LPDIRECT3DDEVICE9 pDevice, FLOAT InnerRadius, FLOAT OuterRadius, UINT Sides, UINT Rings,
                               LPD3DXMESH* ppMesh, LPD3DXBUFFER* ppAdjacency);
