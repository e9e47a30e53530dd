// Point representatives, adjacency and optimisation orders. The vertex cache
// order comes from meshoptimizer's meshopt_optimizeVertexCache (Forsyth-style
// scoring, "Linear-Speed Vertex Cache Optimisation", 2006).
#include "mesh/topology.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <array>
#include <map>
#include <numeric>
#include <unordered_map>

namespace umbra::d3dx {

// Finds which vertices share a point, which faces share an edge, and in what order faces and
// vertices should be stored. The functions keep no state between calls and work on plain arrays:
// point representatives feed AdjacencyFromPointReps, and PlanOptimization ends by passing its new
// order to AttributeRuns. PlanOptimization moves no data itself; its remaps give, for each new
// place, the old index. kNoNeighbour stands for a missing neighbour and also for a value not yet
// assigned.
std::vector<DWORD> PointRepsFromPositions(std::span<const D3DXVECTOR3> positions, float epsilon) {
    const size_t n = positions.size();
    std::vector<DWORD> reps(n, kNoNeighbour);
    std::vector<DWORD> byX(n);
    std::iota(byX.begin(), byX.end(), 0);
    std::stable_sort(byX.begin(), byX.end(), [&](DWORD a, DWORD b) { return positions[a].x < positions[b].x; });
    // The inverse of byX, so that each search can start at the vertex's own place in x order.
    std::vector<size_t> rank(n);
    for (size_t i = 0; i < n; ++i) rank[byX[i]] = i;
    auto near = [&](const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
        return std::abs(a.x - b.x) <= epsilon && std::abs(a.y - b.y) <= epsilon && std::abs(a.z - b.z) <= epsilon;
    };
    for (DWORD v = 0; v < n; ++v) {
        // Vertices are visited in ascending order, so a representative is the lowest index of its
        // group and represents itself. Closeness is measured to it and does not chain: with
        // epsilon 1, x values 0, 0.8 and 1.6 give 0, 0, 2.
        if (reps[v] != kNoNeighbour) continue;
        reps[v] = v;
        const D3DXVECTOR3& p = positions[v];
        // Sorting by x lets both walks stop at the first vertex farther off than epsilon in x
        // alone.
        for (size_t r = rank[v] + 1; r < n && positions[byX[r]].x - p.x <= epsilon; ++r)
            if (reps[byX[r]] == kNoNeighbour && near(p, positions[byX[r]])) reps[byX[r]] = v;
        // The test comes before the decrement, so the unsigned counter visits rank 0 and then
        // stops without being used as a wrapped index.
        for (size_t r = rank[v]; r-- > 0 && p.x - positions[byX[r]].x <= epsilon;)
            if (reps[byX[r]] == kNoNeighbour && near(p, positions[byX[r]])) reps[byX[r]] = v;
    }
    return reps;
}

void AdjacencyFromPointReps(std::span<const uint32_t> indices, std::span<const DWORD> pointReps,
                            std::span<DWORD> adjacency) {
    const size_t faces = indices.size() / 3;
    std::fill(adjacency.begin(), adjacency.end(), kNoNeighbour);
    auto rep = [&](size_t corner) -> DWORD {
        const uint32_t v = indices[corner];
        return v < pointReps.size() ? pointReps[v] : kNoNeighbour;
    };
    // Directed edge (from, to) -> corners (3f+k) that start it, in face order.
    std::unordered_map<uint64_t, std::vector<DWORD>> edges;
    // Keeps the direction: 2 to 7 and 7 to 2 are different keys.
    auto key = [](DWORD a, DWORD b) { return (uint64_t(a) << 32) | b; };
    for (size_t c = 0; c < faces * 3; ++c) {
        // b is the next corner of the same face, wrapping at its end: corner 5 is followed by
        // corner 3.
        const DWORD a = rep(c), b = rep(c - c % 3 + (c % 3 + 1) % 3);
        // An edge whose ends fall on one point has no direction and could match unrelated faces,
        // so it stays without a neighbour.
        if (a != kNoNeighbour && b != kNoNeighbour && a != b) edges[key(a, b)].push_back(static_cast<DWORD>(c));
    }
    std::vector<bool> paired(faces * 3, false);
    for (size_t c = 0; c < faces * 3; ++c) {
        if (paired[c]) continue;
        const DWORD a = rep(c), b = rep(c - c % 3 + (c % 3 + 1) % 3);
        if (a == kNoNeighbour || b == kNoNeighbour || a == b) continue;
        // Neighbours with the same winding run along their common edge in opposite directions. For
        // faces 0 1 2 and 2 1 3, corner 1 starts 1 to 2 and corner 3 starts 2 to 1, so
        // adjacency[1] is 1 and adjacency[3] is 0.
        auto it = edges.find(key(b, a));
        if (it == edges.end()) continue;
        for (DWORD other : it->second) {
            // Each edge is paired once, which keeps the relation mutual. Where three faces meet at
            // an edge, one is left over as a border.
            if (paired[other] || other / 3 == c / 3) continue;
            paired[c] = paired[other] = true;
            adjacency[c] = other / 3;
            adjacency[other] = static_cast<DWORD>(c / 3);
            break;
        }
    }
}

namespace {

// meshoptimizer may rotate the corners of a triangle; the key of a triangle is
// its corners rotated so that the smallest comes first, which keeps the winding.
std::array<uint32_t, 3> Canonical(const uint32_t* t) {
    int first = 0;
    // 7 3 5 becomes 3 5 7, while the opposite winding 7 5 3 becomes 3 7 5 and stays distinct.
    if (t[1] < t[first]) first = 1;
    if (t[2] < t[first]) first = 2;
    return {t[first], t[(first + 1) % 3], t[(first + 2) % 3]};
}

}  // namespace

// Expects three indices per attribute entry, each below numVertices, since they index the tables
// directly.
OptimizationPlan PlanOptimization(DWORD flags, std::span<const uint32_t> indices, std::span<const DWORD> attributes,
                                  DWORD numVertices) {
    const DWORD faces = static_cast<DWORD>(attributes.size());
    OptimizationPlan plan;
    plan.faceRemap.resize(faces);
    std::iota(plan.faceRemap.begin(), plan.faceRemap.end(), 0);

    const bool cache = flags & (D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_STRIPREORDER);
    const bool sort = cache || (flags & D3DXMESHOPT_ATTRSORT);
    if (sort)
        std::stable_sort(plan.faceRemap.begin(), plan.faceRemap.end(),
                         [&](DWORD a, DWORD b) { return attributes[a] < attributes[b]; });

    if (cache) {
        // Each attribute's faces are reordered on their own, so the groups made by the sort stay
        // in one piece.
        for (DWORD start = 0; start < faces;) {
            DWORD end = start;
            while (end < faces && attributes[plan.faceRemap[end]] == attributes[plan.faceRemap[start]]) ++end;
            std::vector<uint32_t> group;
            group.reserve((end - start) * 3);
            // A multimap, because two faces may have the same corners; each match is erased so
            // that both old faces are used once.
            std::multimap<std::array<uint32_t, 3>, DWORD> byCorners;
            for (DWORD f = start; f < end; ++f) {
                const uint32_t* t = &indices[plan.faceRemap[f] * 3];
                group.insert(group.end(), t, t + 3);
                byCorners.emplace(Canonical(t), plan.faceRemap[f]);
            }
            std::vector<uint32_t> ordered(group.size());
            meshopt_optimizeVertexCache(ordered.data(), group.data(), group.size(), numVertices);
            for (DWORD f = start; f < end; ++f) {
                // The optimizer returns triangles without their old numbers, so these are found
                // again by corners. The group was read in full above, so its slots can be
                // overwritten now.
                auto it = byCorners.find(Canonical(&ordered[(f - start) * 3]));
                plan.faceRemap[f] = it->second;
                byCorners.erase(it);
            }
            start = end;
        }
    }

    // Vertices: in order of first use after a cache reorder, in their own order
    // otherwise; unused ones last, or dropped by COMPACT.
    std::vector<bool> placed(numVertices, false);
    plan.vertexRemap.reserve(numVertices);
    if (cache) {
        for (DWORD f : plan.faceRemap)
            for (int k = 0; k < 3; ++k) {
                // Faces 5 2 7 and 2 7 9 give the order 5, 2, 7, 9.
                const uint32_t v = indices[f * 3 + k];
                if (!placed[v]) {
                    placed[v] = true;
                    plan.vertexRemap.push_back(v);
                }
            }
    } else {
        // Without COMPACT all vertices start as used, and the order is unchanged.
        std::vector<bool> used(numVertices, !(flags & D3DXMESHOPT_COMPACT));
        for (uint32_t v : indices) used[v] = true;
        for (DWORD v = 0; v < numVertices; ++v)
            if (used[v]) {
                placed[v] = true;
                plan.vertexRemap.push_back(v);
            }
    }
    if (!(flags & D3DXMESHOPT_COMPACT))
        for (DWORD v = 0; v < numVertices; ++v)
            if (!placed[v]) plan.vertexRemap.push_back(v);

    if (sort) {
        // Inverts vertexRemap, because the table's vertex ranges must count in the new order.
        // Vertices of faces are all placed by now, so a dropped one is not looked up.
        std::vector<DWORD> newIndexOf(numVertices, kNoNeighbour);
        for (DWORD i = 0; i < plan.vertexRemap.size(); ++i) newIndexOf[plan.vertexRemap[i]] = i;
        std::vector<uint32_t> remapped(faces * 3);
        std::vector<DWORD> sortedAttributes(faces);
        for (DWORD f = 0; f < faces; ++f) {
            sortedAttributes[f] = attributes[plan.faceRemap[f]];
            for (int k = 0; k < 3; ++k) remapped[f * 3 + k] = newIndexOf[indices[plan.faceRemap[f] * 3 + k]];
        }
        plan.attributeTable = AttributeRuns(remapped, sortedAttributes);
    }
    return plan;
}

std::vector<D3DXATTRIBUTERANGE> AttributeRuns(std::span<const uint32_t> indices, std::span<const DWORD> attributes) {
    std::vector<D3DXATTRIBUTERANGE> table;
    const DWORD faces = static_cast<DWORD>(attributes.size());
    for (DWORD start = 0; start < faces;) {
        DWORD end = start;
        uint32_t lo = UINT32_MAX, hi = 0;
        while (end < faces && attributes[end] == attributes[start]) {
            for (int k = 0; k < 3; ++k) {
                lo = std::min(lo, indices[end * 3 + k]);
                hi = std::max(hi, indices[end * 3 + k]);
            }
            ++end;
        }
        // A table can hold only one range per attribute, so attributes 0 0 1 0 give an empty
        // table. Sorted faces do not run into this.
        for (const D3DXATTRIBUTERANGE& r : table)
            if (r.AttribId == attributes[start]) return {};
        // The range spans lowest to highest index, with any unused vertices between: 4, 9 and 6
        // give start 4 and count 6.
        table.push_back({attributes[start], start, end - start, lo, hi - lo + 1});
        start = end;
    }
    return table;
}

}  // namespace umbra::d3dx
