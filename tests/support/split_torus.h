// A closed triangle mesh of any size for the shadow volume builder's tests and
// benchmark: a torus split along seams as exporters store meshes, so that the
// faces on either side of a seam share positions but not vertices.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace umbra_test {

struct MeshPoint {
    float x, y, z;
};

struct TriangleMesh {
    std::vector<MeshPoint> points;
    std::vector<WORD> indices;  // three per face
    DWORD Faces() const { return static_cast<DWORD>(indices.size() / 3); }
};

// A torus around the y axis (ring radius 10, tube radius 3) of `around` x
// `across` quads, two triangles each, every normal (p1 - p0) x (p2 - p1)
// pointing out. The rows of quads across the tube come in strips of
// `rowsPerStrip`, each with vertices of its own, so every strip border is a seam
// of coinciding positions. The caller keeps the vertex count,
// (rowsPerStrip + 1) x around x strips, within 16-bit indices.
inline TriangleMesh SplitTorus(int around, int across, int rowsPerStrip) {
    constexpr float kRing = 10, kTube = 3, kTwoPi = 6.28318530718f;
    TriangleMesh mesh;
    for (int strip = 0; strip * rowsPerStrip < across; ++strip) {
        const int first = strip * rowsPerStrip;
        const int rows = std::min(rowsPerStrip, across - first);
        const WORD base = static_cast<WORD>(mesh.points.size());
        for (int r = 0; r <= rows; ++r) {
            // The last row of the last strip lies where the first began, up to rounding.
            const float v = kTwoPi * float((first + r) % across) / float(across);
            for (int a = 0; a < around; ++a) {
                const float u = kTwoPi * float(a) / float(around);
                const float ring = kRing + kTube * std::cos(v);
                mesh.points.push_back({ring * std::cos(u), kTube * std::sin(v), ring * std::sin(u)});
            }
        }
        for (int r = 0; r < rows; ++r) {
            for (int a = 0; a < around; ++a) {
                const int next = (a + 1) % around;
                const WORD q00 = static_cast<WORD>(base + r * around + a),
                           q01 = static_cast<WORD>(base + r * around + next);
                const WORD q10 = static_cast<WORD>(q00 + around), q11 = static_cast<WORD>(q01 + around);
                for (WORD i : {q00, q10, q11, q00, q11, q01}) mesh.indices.push_back(i);
            }
        }
    }
    return mesh;
}

}  // namespace umbra_test
