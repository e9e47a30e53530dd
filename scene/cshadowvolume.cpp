// Shadow volume builder: copies the mesh's faces and closes every edge two faces
// share with a quad of no area, so that a vertex program can open it into the
// volume's sides by moving the vertices of faces that turn away from the light.
//
// Two faces share an edge when exactly two of the nine pairs of their corners lie
// within a small tolerance, taking the pairs of faces in order (first face
// ascending, then second). Comparing every pair of faces is quadratic; a hash of
// grid cells a little wider than the tolerance finds, for each face, the later
// faces that have a corner near one of its own, and only those pairs are compared,
// by the same test and in the same order, so the volume is the same triangle for
// triangle.
#include "cshadowvolume.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace {

// Positions closer than this (squared distance) are the same point, so that
// vertices a mesh splits for its normals or texture coordinates still join.
constexpr float MATCH_TOLERANCE_SQ = 0.001f;

// Two positions that match differ by less than this on every axis: the
// tolerance's distance, sqrt(0.001) = 0.03162, and a little for rounding.
constexpr double MATCH_REACH = 0.032;

// The hash's grid cells are at least twice that wide, so a position's matches lie
// in its own cell or, on each axis where it is within reach of a border, in the
// one cell beyond that border: at most eight cells to look into.
constexpr double MATCH_CELL = 0.16;
static_assert(MATCH_CELL >= 2 * MATCH_REACH);

// A cell is named by 21 bits per axis. Coordinates beyond CELL_LIMIT cells (about
// 168,000) are put in the outermost cells, which stays exact (clamping brings no
// two positions further apart) and is only slower for meshes that far out.
constexpr int CELL_BITS = 21;
constexpr double CELL_LIMIT = (1 << (CELL_BITS - 1)) - 2;
constexpr double CELL_REACH = MATCH_REACH / MATCH_CELL;  // the reach in cells

// How far behind the caps are drawn, in the depth range. A lit cap is the very
// face the lit pass drew through the same matrix, so only rounding lies between
// them: a few steps of a 24-bit depth buffer, more on steep faces. So 16 steps,
// plus what a face's depth changes over 1/256 pixel, one step of the corners'
// snapping in the rasteriser.
constexpr float CAP_DEPTH_BIAS = 16.0f / 16777216.0f;
constexpr float CAP_SLOPE_BIAS = 1.0f / 256.0f;

D3DVECTOR Subtract(const D3DVECTOR& a, const D3DVECTOR& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

D3DVECTOR Cross(const D3DVECTOR& a, const D3DVECTOR& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float DistanceSq(const D3DVECTOR& a, const D3DVECTOR& b) {
    const D3DVECTOR d = Subtract(a, b);
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

bool SamePoint(const D3DVECTOR& a, const D3DVECTOR& b) { return DistanceSq(a, b) < MATCH_TOLERANCE_SQ; }

// A NaN or infinite coordinate makes every distance NaN or infinite: such a
// position matches nothing, itself included.
bool IsFinite(const D3DVECTOR& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// A 64-bit finaliser (MurmurHash3's), so that every bit of the three axes reaches
// the low bits that pick a slot.
uint64_t HashCell(uint64_t cell) {
    cell ^= cell >> 33;
    cell *= 0xFF51AFD7ED558CCDull;
    cell ^= cell >> 33;
    cell *= 0xC4CEB9FE1A85EC53ull;
    return cell ^ (cell >> 33);
}

// The vertices of the mesh by grid cell: for a vertex, every vertex whose
// position is within the tolerance of its own. Memory stays linear in the vertex
// count however the positions crowd together: a vertex keeps the runs of
// vertices in the cells it looks into, not its matches.
class NearbyVertices {
public:
    // positions[v] for the vertices that used[v] marks; the others are never asked about.
    NearbyVertices(const std::vector<D3DVECTOR>& positions, const std::vector<bool>& used) {
        // A cell as one number, 21 bits an axis, each axis offset to stay positive
        // with its neighbours (so 0 names no cell), and for each vertex the
        // border per axis that it is within reach of, if any.
        const size_t count = positions.size();
        std::vector<uint64_t> cells(count);
        std::vector<uint64_t> towards(count);  // by vertex, 2 bits an axis: 0 no border, 1 the lower, 2 the upper
        size_t finite = 0;
        for (size_t v = 0; v < count; ++v) {
            if (!used[v] || !IsFinite(positions[v])) continue;
            const float p[3] = {positions[v].x, positions[v].y, positions[v].z};
            for (int axis = 0; axis < 3; ++axis) {
                const double q = std::clamp(double(p[axis]) / MATCH_CELL, -CELL_LIMIT, CELL_LIMIT);
                const double cell = std::floor(q);
                const int shift = CELL_BITS * axis;
                cells[v] |= static_cast<uint64_t>(cell + (1 << (CELL_BITS - 1))) << shift;
                towards[v] |= uint64_t(q - cell < CELL_REACH ? 1 : q - cell > 1 - CELL_REACH ? 2 : 0) << shift;
            }
            ++finite;
        }

        // Open addressing from a cell to its run in `sorted`; the runs follow the
        // order in which the cells first appear.
        size_t mask = 15;
        while (mask + 1 < 2 * finite) mask = 2 * mask + 1;
        std::vector<uint64_t> keys(mask + 1);
        std::vector<Run> cellRuns(mask + 1);
        std::vector<uint32_t> slotOf(count);
        std::vector<uint32_t> order;  // the occupied slots, in the order their cells first appear
        auto slot = [&](uint64_t cell) {
            size_t s = HashCell(cell) & mask;
            while (keys[s] != 0 && keys[s] != cell) s = (s + 1) & mask;
            return s;
        };
        for (size_t v = 0; v < count; ++v) {
            if (cells[v] == 0) continue;
            const size_t s = slot(cells[v]);
            if (keys[s] == 0) keys[s] = cells[v], order.push_back(static_cast<uint32_t>(s));
            slotOf[v] = static_cast<uint32_t>(s);
            ++cellRuns[s].end;  // the count, for now
        }
        uint32_t next = 0;
        for (uint32_t s : order) {
            const uint32_t size = cellRuns[s].end;
            cellRuns[s] = {next, next};  // empty, filled below
            next += size;
        }
        sorted.resize(finite);
        sortedPositions.resize(finite);
        for (size_t v = 0; v < count; ++v) {
            if (cells[v] == 0) continue;
            const uint32_t at = cellRuns[slotOf[v]].end++;
            sorted[at] = static_cast<WORD>(v);
            sortedPositions[at] = positions[v];
        }

        // Each vertex's runs: those of the cells it looks into that hold any.
        // The vertices of one cell that look the same way share them.
        runsOf.resize(count);
        for (size_t i = 0; i < finite; ++i) {
            const WORD v = sorted[i];
            if (i > 0 && cells[sorted[i - 1]] == cells[v] && towards[sorted[i - 1]] == towards[v]) {
                runsOf[v] = runsOf[sorted[i - 1]];
                continue;
            }
            runsOf[v].first = static_cast<uint32_t>(runs.size());
            for (int n = 0; n < 8; ++n) {
                uint64_t cell = cells[v];
                bool beyondReach = false;
                for (int axis = 0; axis < 3 && !beyondReach; ++axis) {
                    if (!(n & (1 << axis))) continue;
                    const int shift = CELL_BITS * axis;
                    const uint64_t border = (towards[v] >> shift) & 3, step = uint64_t(1) << shift;
                    beyondReach = border == 0;
                    cell = border == 2 ? cell + step : cell - step;
                }
                if (beyondReach) continue;
                const size_t s = slot(cell);
                if (keys[s] != 0) runs.push_back(cellRuns[s]);
            }
            runsOf[v].second = static_cast<uint32_t>(runs.size());
        }
    }

    // Calls visit(w) for every vertex w whose position p matches that of vertex v
    // (v itself among them when p is finite), in no particular order.
    template <class Visit>
    void ForEachMatch(WORD v, const D3DVECTOR& p, Visit&& visit) const {
        const auto [first, last] = runsOf[v];
        for (uint32_t r = first; r < last; ++r) {
            for (uint32_t i = runs[r].begin; i < runs[r].end; ++i) {
                if (SamePoint(p, sortedPositions[i])) visit(sorted[i]);
            }
        }
    }

private:
    struct Run {
        uint32_t begin = 0, end = 0;
    };

    std::vector<WORD> sorted;                // the vertices with a finite position, by cell
    std::vector<D3DVECTOR> sortedPositions;  // their positions, in the same order
    std::vector<Run> runs;
    std::vector<std::pair<uint32_t, uint32_t>> runsOf;  // by vertex: [first, last) in runs
};

// The corners of the mesh: their vertices, those vertices' positions, and the
// faces each vertex is a corner of, in ascending order.
struct Corners {
    Corners(const void* vertices, DWORD stride, const WORD* indices, DWORD numFaces) : indices(indices) {
        const size_t corners = 3 * static_cast<size_t>(numFaces);
        size_t count = 0;
        for (size_t c = 0; c < corners; ++c) count = std::max<size_t>(count, indices[c] + 1u);
        positions.resize(count);
        used.resize(count);
        faceStart.assign(count + 1, 0);
        for (size_t c = 0; c < corners; ++c) {
            const WORD v = indices[c];
            if (!used[v]) {
                std::memcpy(&positions[v], static_cast<const BYTE*>(vertices) + size_t(v) * stride, sizeof(D3DVECTOR));
                used[v] = true;
            }
            ++faceStart[v + 1];
        }
        for (size_t v = 0; v < count; ++v) faceStart[v + 1] += faceStart[v];
        faces.resize(corners);
        std::vector<size_t> fill(faceStart.begin(), faceStart.end() - 1);
        for (size_t c = 0; c < corners; ++c) faces[fill[indices[c]]++] = static_cast<DWORD>(c / 3);
    }

    const D3DVECTOR& positionOf(size_t corner) const { return positions[indices[corner]]; }

    const WORD* indices;
    std::vector<D3DVECTOR> positions;  // by vertex
    std::vector<bool> used;            // by vertex: a corner names it
    std::vector<size_t> faceStart;     // by vertex: where its faces start in `faces`
    std::vector<DWORD> faces;
};

}  // namespace

CShadowVolume::~CShadowVolume() { Clear(); }

HRESULT CShadowVolume::Build(IDirect3DDevice9* device, ID3DXMesh* mesh) {
    if (mesh == nullptr) return E_FAIL;
    ID3DXMesh* copy = nullptr;
    if (FAILED(mesh->CloneMeshFVF(D3DXMESH_SYSTEMMEM, SHADOWVERTEX_FVF, device, &copy))) return E_FAIL;

    // A copy whose buffers cannot be read leaves the volume empty.
    void* vertices = nullptr;
    void* indices = nullptr;
    HRESULT hr = E_FAIL;
    if (SUCCEEDED(copy->LockVertexBuffer(0, &vertices))) {
        if (SUCCEEDED(copy->LockIndexBuffer(0, &indices))) {
            hr = BuildFromTriangles(vertices, sizeof(ShadowVertex), static_cast<const WORD*>(indices),
                                    copy->GetNumFaces());
            copy->UnlockIndexBuffer();
        }
        copy->UnlockVertexBuffer();
    }
    copy->Release();
    return hr;
}

HRESULT CShadowVolume::BuildFromTriangles(const void* vertices, DWORD vertexStride, const WORD* indices,
                                          DWORD numFaces) {
    Clear();
    const size_t capacity = 4 * static_cast<size_t>(numFaces);
    m_dwNumFaces = static_cast<DWORD>(capacity);
    m_pVolumeVertices = new (std::nothrow) ShadowVertex[3 * capacity];
    std::unique_ptr<D3DVECTOR[]> faceNormals(new (std::nothrow) D3DVECTOR[numFaces]);
    if (m_pVolumeVertices == nullptr || faceNormals == nullptr) {
        m_dwNumFaces = 0;
        return E_OUTOFMEMORY;
    }
    std::unique_ptr<Corners> corners;
    std::unique_ptr<NearbyVertices> nearby;
    // By face: the last face i that found it as a candidate (plus one), and how many
    // pairs of corners the two have in common.
    std::vector<DWORD> lastSeen, matchCount, candidates;
    try {
        corners = std::make_unique<Corners>(vertices, vertexStride, indices, numFaces);
        nearby = std::make_unique<NearbyVertices>(corners->positions, corners->used);
        lastSeen.resize(numFaces);
        matchCount.resize(numFaces);
        candidates.reserve(numFaces);
    } catch (const std::bad_alloc&) {
        m_dwNumFaces = 0;
        return E_OUTOFMEMORY;
    }
    const Corners& mesh = *corners;
    m_dwNumCaps = numFaces;
    ShadowVertex* out = m_pVolumeVertices;

    // The faces themselves, in the mesh's order and winding.
    for (DWORD i = 0; i < numFaces; ++i) {
        const D3DVECTOR p0 = mesh.positionOf(3 * i), p1 = mesh.positionOf(3 * i + 1), p2 = mesh.positionOf(3 * i + 2);
        faceNormals[i] = Cross(Subtract(p1, p0), Subtract(p2, p1));
        *out++ = {p0, faceNormals[i]};
        *out++ = {p1, faceNormals[i]};
        *out++ = {p2, faceNormals[i]};
    }

    // A quad for every pair of faces with exactly two corners in common. An edge
    // shared by more than two faces yields more quads than a closed surface has
    // room for; those beyond the array are counted but not written.
    size_t triangles = numFaces;
    size_t written = numFaces;
    for (DWORD i = 0; i < numFaces; ++i) {
        // The later faces with a corner that matches one of face i's, and how
        // many pairs of corners match: a face appears in a vertex's list once per
        // corner, so each pair is counted once. No other face has any.
        candidates.clear();
        for (DWORD k = 0; k < 3; ++k) {
            nearby->ForEachMatch(indices[3 * i + k], mesh.positionOf(3 * i + k), [&](WORD w) {
                for (size_t n = mesh.faceStart[w]; n < mesh.faceStart[w + 1]; ++n) {
                    const DWORD j = mesh.faces[n];
                    if (j <= i) continue;
                    if (lastSeen[j] != i + 1) lastSeen[j] = i + 1, matchCount[j] = 0, candidates.push_back(j);
                    ++matchCount[j];
                }
            });
        }
        std::sort(candidates.begin(), candidates.end());

        // The pairs that share an edge, compared corner by corner as before for
        // the order of the edge.
        for (const DWORD j : candidates) {
            if (matchCount[j] != 2) continue;
            DWORD a[2] = {}, b[2] = {};
            int matches = 0;
            for (DWORD k = 0; k < 3; ++k) {
                for (DWORD l = 0; l < 3; ++l) {
                    if (SamePoint(mesh.positionOf(3 * i + k), mesh.positionOf(3 * j + l))) {
                        if (matches < 2) {
                            a[matches] = 3 * i + k;
                            b[matches] = 3 * j + l;
                        }
                        ++matches;
                    }
                }
            }
            if (matches != 2) continue;

            // Run the edge as face i does: corners (0,2) become the edge 2 -> 0.
            if (a[1] - a[0] != 1) {
                std::swap(a[0], a[1]);
                std::swap(b[0], b[1]);
            }
            triangles += 2;
            if (written + 2 > capacity) continue;
            *out++ = {mesh.positionOf(a[1]), faceNormals[i]};
            *out++ = {mesh.positionOf(a[0]), faceNormals[i]};
            *out++ = {mesh.positionOf(b[0]), faceNormals[j]};
            *out++ = {mesh.positionOf(a[1]), faceNormals[i]};
            *out++ = {mesh.positionOf(b[0]), faceNormals[j]};
            *out++ = {mesh.positionOf(b[1]), faceNormals[j]};
            written += 2;
        }
    }

    // Only a closed surface, every edge between exactly two faces, fills the array.
    if (triangles != capacity) OutputDebugStringA("face == m_dwNumFaces\n");
    m_dwNumFaces = static_cast<DWORD>(written);
    return S_OK;
}

// The caps and the sides apart. A lit cap lies exactly on a lit face of the
// occluder and would count that face as shadowed: drawn a hair behind, it fails
// the depth test there. The sides are drawn exactly where the effect puts them,
// so that near a silhouette a side still lies in front of the dark face beside
// it, to the face's last pixel; moving the whole volume back would leave a lit
// rim there, widest on faces that turn only just away from the light.
HRESULT CShadowVolume::Draw(IDirect3DDevice9* device) {
    device->SetFVF(SHADOWVERTEX_FVF);
    if (m_pVolumeVertices == nullptr || m_dwNumFaces == 0) return S_OK;
    const DWORD caps = std::min(m_dwNumCaps, m_dwNumFaces);
    device->SetRenderState(D3DRS_DEPTHBIAS, std::bit_cast<DWORD>(CAP_DEPTH_BIAS));
    device->SetRenderState(D3DRS_SLOPESCALEDEPTHBIAS, std::bit_cast<DWORD>(CAP_SLOPE_BIAS));
    HRESULT hr = device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, caps, m_pVolumeVertices, sizeof(ShadowVertex));
    device->SetRenderState(D3DRS_DEPTHBIAS, 0);
    device->SetRenderState(D3DRS_SLOPESCALEDEPTHBIAS, 0);
    if (m_dwNumFaces > caps) {
        const HRESULT sides =
            device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, m_dwNumFaces - caps,
                                    m_pVolumeVertices + 3 * static_cast<size_t>(caps), sizeof(ShadowVertex));
        if (SUCCEEDED(hr)) hr = sides;
    }
    return hr;
}

void CShadowVolume::Clear() {
    delete[] m_pVolumeVertices;
    m_pVolumeVertices = nullptr;
    m_dwNumFaces = 0;
    m_dwNumCaps = 0;
}
