// Mesh topology on plain arrays: point representatives, adjacency, and the
// face and vertex orders that in-place optimisation applies.
#pragma once

#include <d3dx9mesh.h>

#include <cstdint>
#include <span>
#include <vector>

namespace umbra::d3dx {

constexpr DWORD kNoNeighbour = 0xFFFFFFFF;

// For each vertex, the lowest-numbered vertex whose position lies within
// epsilon of it on every axis (itself when there is none lower).
std::vector<DWORD> PointRepsFromPositions(std::span<const D3DXVECTOR3> positions, float epsilon);

// adjacency[3f+k] = the face across edge (corner k, corner k+1) of face f: the
// first other face that runs the same edge the other way, each edge paired once.
// Point representatives out of range, and degenerate edges, get no neighbour.
void AdjacencyFromPointReps(std::span<const uint32_t> indices, std::span<const DWORD> pointReps,
                            std::span<DWORD> adjacency);

struct OptimizationPlan {
    std::vector<DWORD> faceRemap;                    // new face -> old face
    std::vector<DWORD> vertexRemap;                  // new vertex -> old vertex (fewer entries after COMPACT)
    std::vector<D3DXATTRIBUTERANGE> attributeTable;  // filled when faces were sorted by attribute
};

// The new face and vertex order for D3DXMESHOPT_* flags. Indices must be
// below numVertices.
OptimizationPlan PlanOptimization(DWORD flags, std::span<const uint32_t> indices, std::span<const DWORD> attributes,
                                  DWORD numVertices);

// The attribute table of faces already grouped by attribute, in face order;
// empty when some attribute id occurs in more than one run.
std::vector<D3DXATTRIBUTERANGE> AttributeRuns(std::span<const uint32_t> indices, std::span<const DWORD> attributes);

}  // namespace umbra::d3dx
