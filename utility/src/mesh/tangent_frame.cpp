// Per-vertex frames of a mesh: normals from the faces around each vertex, and
// tangents and binormals from the texture coordinates.
#include "mesh/geometry.h"

#include <algorithm>
#include <bit>
#include <cmath>

using namespace umbra::d3dx;

namespace {

// Computes normals, tangents and binormals on a working copy of the mesh. ReadGeometry fills a
// MeshGeometry, the helpers sum weighted face directions at each vertex, Write stores the results
// in the copy, and WriteVertices puts it into the mesh or its clone. D3DXComputeTangentFrameEx
// holds the whole tangent path; the two simpler tangent functions only choose its arguments.
// Normals must be ready before the partials are made orthogonal, since these are projected against
// them.
constexpr DWORD kWeightFlags = D3DXTANGENT_WEIGHT_BY_AREA | D3DXTANGENT_WEIGHT_EQUAL;
// At most one of these may be set. With none, the frame is built from U, just as with
// ORTHOGONALIZE_FROM_U.
constexpr DWORD kOrthogonalizeFlags =
    D3DXTANGENT_DONT_ORTHOGONALIZE | D3DXTANGENT_ORTHOGONALIZE_FROM_U | D3DXTANGENT_ORTHOGONALIZE_FROM_V;

D3DXVECTOR3 Normalized(const D3DXVECTOR3& v) {
    D3DXVECTOR3 n;
    return *D3DXVec3Normalize(&n, &v);
}

// The angle between two edges leaving a corner.
float CornerAngle(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const D3DXVECTOR3 na = Normalized(a), nb = Normalized(b);
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos returns
    // NaN; one such corner would spoil the whole sum of its vertex.
    return std::acos(std::clamp(D3DXVec3Dot(&na, &nb), -1.0f, 1.0f));
}

// How much the corner k of a face counts towards its vertex: its angle, the
// face's area or 1.
float CornerWeight(const MeshGeometry& g, DWORD face, int k, DWORD options) {
    const D3DXVECTOR3 p = g.Position(g.indices[face * 3 + k]);
    // The indices wrap inside the face: for k = 2, next is corner 0 and prev is corner 1.
    const D3DXVECTOR3 next = g.Position(g.indices[face * 3 + (k + 1) % 3]) - p;
    const D3DXVECTOR3 prev = g.Position(g.indices[face * 3 + (k + 2) % 3]) - p;
    if (options & D3DXTANGENT_WEIGHT_EQUAL) return 1.0f;
    if (options & D3DXTANGENT_WEIGHT_BY_AREA) {
        D3DXVECTOR3 cross;
        // Half the cross product's length is the area, the same for all three corners: legs of 3
        // and 4 at a right angle give 6.
        return D3DXVec3Length(D3DXVec3Cross(&cross, &next, &prev)) / 2;
    }
    // Angles do not depend on how a flat side is cut up: a square's corner counts 90 degrees
    // whether one triangle covers it or two with 45 each.
    return CornerAngle(next, prev);
}

// The direction follows the corner order: (0,0,0), (1,0,0), (0,1,0) give (0,0,1). For clockwise
// faces in a left-handed space this points outwards.
D3DXVECTOR3 FaceNormal(const MeshGeometry& g, DWORD face) {
    const D3DXVECTOR3 p0 = g.Position(g.indices[face * 3]);
    const D3DXVECTOR3 e1 = g.Position(g.indices[face * 3 + 1]) - p0, e2 = g.Position(g.indices[face * 3 + 2]) - p0;
    D3DXVECTOR3 n;
    return Normalized(*D3DXVec3Cross(&n, &e1, &e2));
}

// One normal per vertex; vertices with the same point representative share it.
HRESULT ComputeVertexNormals(ID3DXBaseMesh* mesh, const MeshGeometry& g, const DWORD* adjacency, DWORD options,
                             std::vector<D3DXVECTOR3>& out) {
    // Without adjacency each vertex represents itself, so vertices that lie at the same place but
    // are stored twice get separate normals and show a crease.
    std::vector<DWORD> reps(g.numVertices);
    if (adjacency) {
        if (HRESULT hr = mesh->ConvertAdjacencyToPointReps(adjacency, reps.data()); FAILED(hr)) return hr;
    } else {
        for (DWORD v = 0; v < g.numVertices; ++v) reps[v] = v;
    }
    std::vector<D3DXVECTOR3> sums(g.numVertices, D3DXVECTOR3(0, 0, 0));
    for (DWORD f = 0; f < g.numFaces; ++f) {
        const D3DXVECTOR3 n = FaceNormal(g, f);
        // Sums are kept only in the slot of the representative. If vertices 4 and 9 both have
        // representative 4, their faces all add to sums[4], and both read it back below.
        for (int k = 0; k < 3; ++k) sums[reps[g.indices[f * 3 + k]]] += n * CornerWeight(g, f, k, options);
    }
    // The cross product assumes one winding; the option turns the finished normals round rather
    // than each face.
    const float side = (options & D3DXTANGENT_WIND_CW) ? -1.0f : 1.0f;
    out.resize(g.numVertices);
    for (DWORD v = 0; v < g.numVertices; ++v) out[v] = Normalized(sums[reps[v]]) * side;
    return S_OK;
}

// The element named by a semantic and index, or null for D3DX_DEFAULT; *ok
// turns false when it is named but absent or not convertible.
const D3DVERTEXELEMENT9* NamedElement(const MeshGeometry& g, DWORD semantic, DWORD index, bool* ok) {
    // This test precedes any look at the index, so an unwanted element may come with any index.
    if (semantic == D3DX_DEFAULT) return nullptr;
    // The range is checked before the casts, because a semantic of 259 would otherwise shrink to 3
    // and find the normal.
    const D3DVERTEXELEMENT9* e =
        semantic <= MAXD3DDECLUSAGE && index <= MAXD3DDECLUSAGEINDEX ? g.Find(BYTE(semantic), BYTE(index)) : nullptr;
    // *ok is never set back to true, so a caller can look up several elements and test once. An
    // element of an unusable type is still returned, so the pointer alone proves nothing.
    if (!e || !IsConvertibleType(e->Type)) *ok = false;
    return e;
}

// Entries belong to vertices, not to point representatives: vertices split along a texture seam
// keep separate tangents even where they share a normal.
struct Partials {
    std::vector<D3DXVECTOR3> u, v;
};

// dP/du and dP/dv summed at every vertex with the corner weights; each face's
// partials are unit length unless DONT_NORMALIZE_PARTIALS, in which case the
// sums are weighted means.
Partials ComputePartials(const MeshGeometry& g, const D3DVERTEXELEMENT9& texture, DWORD options) {
    Partials sums{std::vector<D3DXVECTOR3>(g.numVertices, D3DXVECTOR3(0, 0, 0)),
                  std::vector<D3DXVECTOR3>(g.numVertices, D3DXVECTOR3(0, 0, 0))};
    // Total corner weight per vertex, needed only to turn the sums into means.
    std::vector<float> weights(g.numVertices, 0.0f);
    const bool normalize = !(options & D3DXTANGENT_DONT_NORMALIZE_PARTIALS);
    // Wrapped coordinates take the short way between two corners.
    auto delta = [](float d, bool wrap) { return wrap ? d - std::round(d) : d; };
    for (DWORD f = 0; f < g.numFaces; ++f) {
        const uint32_t* corner = &g.indices[f * 3];
        const D3DXVECTOR3 p0 = g.Position(corner[0]);
        const D3DXVECTOR3 e1 = g.Position(corner[1]) - p0, e2 = g.Position(corner[2]) - p0;
        const D3DXVECTOR4 t0 = ReadElement(g.Vertex(corner[0]), texture);
        const D3DXVECTOR4 t1 = ReadElement(g.Vertex(corner[1]), texture);
        const D3DXVECTOR4 t2 = ReadElement(g.Vertex(corner[2]), texture);
        // With wrapping, going from 0.9 to 0.1 is -0.8 - (-1) = 0.2, a short step across the
        // border instead of a long one back.
        const float du1 = delta(t1.x - t0.x, options & D3DXTANGENT_WRAP_U);
        const float du2 = delta(t2.x - t0.x, options & D3DXTANGENT_WRAP_U);
        const float dv1 = delta(t1.y - t0.y, options & D3DXTANGENT_WRAP_V);
        const float dv2 = delta(t2.y - t0.y, options & D3DXTANGENT_WRAP_V);
        // The determinant of the two texture edges, twice the signed area of the face in texture
        // space. It is negative where the texture is mirrored.
        const float r = du1 * dv2 - du2 * dv1;
        if (r == 0.0f) continue;  // the texture collapses this face: no direction to take
        // Solves e1 = du1 * du + dv1 * dv and e2 = du2 * du + dv2 * dv. For edges (2,0,0) and
        // (0,3,0) with texture steps (1,0) and (0,1), r is 1 and the partials are the edges
        // themselves; a first step of (-1,0) makes r -1 and du (-2,0,0).
        D3DXVECTOR3 du = (e1 * dv2 - e2 * dv1) / r, dv = (e2 * du1 - e1 * du2) / r;
        // Done before weighting, so that a face with a stretched texture does not outvote its
        // neighbours by the length of its partials.
        if (normalize) {
            du = Normalized(du);
            dv = Normalized(dv);
        }
        for (int k = 0; k < 3; ++k) {
            const float w = CornerWeight(g, f, k, options);
            sums.u[corner[k]] += du * w;
            sums.v[corner[k]] += dv * w;
            weights[corner[k]] += w;
        }
    }
    // Lengths 2 and 4 in one direction with weights 1 and 3 give 14 / 4 = 3.5. A vertex that no
    // usable face touched has weight 0 and keeps its zero sums instead of dividing by zero.
    if (!normalize)
        for (DWORD v = 0; v < g.numVertices; ++v)
            if (weights[v] > 0) {
                sums.u[v] /= weights[v];
                sums.v[v] /= weights[v];
            }
    return sums;
}

// Makes one partial orthogonal to the normal and the other their cross
// product, on the side the other partial pointed to.
void Orthogonalize(const D3DXVECTOR3& n, D3DXVECTOR3& first, D3DXVECTOR3& second, bool firstIsU, bool normalize) {
    // Taken before `first` is overwritten, because the unnormalized case puts this length back at
    // the end.
    const float length = D3DXVec3Length(&first);
    // Removes the part along n, which must be a unit vector: with n = (0,0,1), (3,0,4) loses 4
    // along z and becomes (1,0,0).
    first = Normalized(first - n * D3DXVec3Dot(&n, &first));
    D3DXVECTOR3 cross;
    // The two orders give the missing axis of the same right-handed set: z x x = y when U leads, y
    // x z = x when V leads.
    if (firstIsU)
        D3DXVec3Cross(&cross, &n, &first);
    else
        D3DXVec3Cross(&cross, &first, &n);
    const float secondLength = D3DXVec3Length(&second);
    // On a mirrored texture the second partial points the other way. Flipping the cross product
    // keeps that side; without it, mirrored parts would be lit from the wrong direction.
    if (D3DXVec3Dot(&cross, &second) < 0) cross = -cross;
    if (normalize) {
        second = cross;
    } else {
        first *= length;
        second = cross * secondLength;
    }
}

void Write(MeshGeometry& g, DWORD v, const D3DVERTEXELEMENT9* e, const D3DXVECTOR3& value) {
    // A null element means that the caller did not ask for this output.
    if (e) WriteElement(g.Vertex(v), *e, D3DXVECTOR4(value, 0.0f));
}

}  // namespace

HRESULT WINAPI D3DXComputeNormals(LPD3DXBASEMESH pMesh, const DWORD* pAdjacency) {
    MeshGeometry g;
    if (HRESULT hr = ReadGeometry(pMesh, g); FAILED(hr)) return hr;
    const D3DVERTEXELEMENT9* normal = g.Find(D3DDECLUSAGE_NORMAL);
    // The mesh needs a place for the normals; it is not given one here.
    if (!normal || !IsConvertibleType(normal->Type)) return D3DERR_INVALIDCALL;
    std::vector<D3DXVECTOR3> normals;
    // Options of 0 select angle weights and leave the normals unturned.
    if (HRESULT hr = ComputeVertexNormals(pMesh, g, pAdjacency, 0, normals); FAILED(hr)) return hr;
    for (DWORD v = 0; v < g.numVertices; ++v) Write(g, v, normal, normals[v]);
    return WriteVertices(pMesh, g);
}

HRESULT WINAPI D3DXComputeTangentFrameEx(ID3DXMesh* pMesh, DWORD dwTextureInSemantic, DWORD dwTextureInIndex,
                                         DWORD dwUPartialOutSemantic, DWORD dwUPartialOutIndex,
                                         DWORD dwVPartialOutSemantic, DWORD dwVPartialOutIndex,
                                         DWORD dwNormalOutSemantic, DWORD dwNormalOutIndex, DWORD dwOptions,
                                         const DWORD* pdwAdjacency, FLOAT, FLOAT, FLOAT, ID3DXMesh** ppMeshOut,
                                         ID3DXBuffer** ppVertexMapping) {
    // Cleared before the checks, so that every refusal below leaves null outputs.
    if (ppMeshOut) *ppMeshOut = nullptr;
    if (ppVertexMapping) *ppVertexMapping = nullptr;
    const bool inPlace = dwOptions & D3DXTANGENT_GENERATE_IN_PLACE;
    if (!pMesh || (!inPlace && !ppMeshOut)) return D3DERR_INVALIDCALL;
    // The two weightings contradict each other; with neither, corner angles are used.
    if ((dwOptions & kWeightFlags) == kWeightFlags) return D3DERR_INVALIDCALL;
    if (std::popcount(dwOptions & kOrthogonalizeFlags) > 1) return D3DERR_INVALIDCALL;

    MeshGeometry g;
    if (HRESULT hr = ReadGeometry(pMesh, g); FAILED(hr)) return hr;
    bool ok = true;
    const D3DVERTEXELEMENT9* texture = NamedElement(g, dwTextureInSemantic, dwTextureInIndex, &ok);
    const D3DVERTEXELEMENT9* uOut = NamedElement(g, dwUPartialOutSemantic, dwUPartialOutIndex, &ok);
    const D3DVERTEXELEMENT9* vOut = NamedElement(g, dwVPartialOutSemantic, dwVPartialOutIndex, &ok);
    const D3DVERTEXELEMENT9* nOut = NamedElement(g, dwNormalOutSemantic, dwNormalOutIndex, &ok);
    // One test covers all four lookups. Partials cannot be made without texture coordinates, while
    // a call for normals alone needs none.
    if (!ok || ((uOut || vOut) && !texture)) return D3DERR_INVALIDCALL;

    std::vector<D3DXVECTOR3> normals;
    // Existing normals are read from the element that will receive them, or from the mesh's normal
    // when no output was named. Only a missing or unreadable one, or CALCULATE_NORMALS, makes them
    // computed.
    const D3DVERTEXELEMENT9* nIn = nOut ? nOut : g.Find(D3DDECLUSAGE_NORMAL);
    if ((dwOptions & D3DXTANGENT_CALCULATE_NORMALS) || !nIn || !IsConvertibleType(nIn->Type)) {
        if (HRESULT hr = ComputeVertexNormals(pMesh, g, pdwAdjacency, dwOptions, normals); FAILED(hr)) return hr;
    } else {
        for (DWORD v = 0; v < g.numVertices; ++v) {
            const D3DXVECTOR4 n = ReadElement(g.Vertex(v), *nIn);
            normals.push_back(Normalized(D3DXVECTOR3(n.x, n.y, n.z)));
        }
    }
    if (texture) {
        // All partials are finished before the first Write, so an output that names the texture
        // element cannot disturb the coordinates still to be read.
        Partials partials = ComputePartials(g, *texture, dwOptions);
        const bool normalize = !(dwOptions & D3DXTANGENT_DONT_NORMALIZE_PARTIALS);
        for (DWORD v = 0; v < g.numVertices; ++v) {
            // References into the sums: u is the U partial and w the V partial, changed in place.
            D3DXVECTOR3 &u = partials.u[v], &w = partials.v[v];
            if (dwOptions & D3DXTANGENT_DONT_ORTHOGONALIZE) {
                if (normalize) {
                    u = Normalized(u);
                    w = Normalized(w);
                }
            } else if (dwOptions & D3DXTANGENT_ORTHOGONALIZE_FROM_V) {
                // V leads here, so it keeps its direction as far as the normal allows and U is
                // rebuilt from it.
                Orthogonalize(normals[v], w, u, false, normalize);
            } else {
                Orthogonalize(normals[v], u, w, true, normalize);
            }
            Write(g, v, uOut, u);
            Write(g, v, vOut, w);
        }
    }
    // Stands outside the texture branch for calls that want normals only. Normals that were merely
    // read go back at unit length.
    for (DWORD v = 0; v < g.numVertices; ++v) Write(g, v, nOut, normals[v]);

    ID3DXMesh* target = pMesh;
    if (!inPlace) {
        // The clone takes the source's options and declaration, so the vertex layout of g fits it,
        // and the source mesh stays untouched. GetDevice adds a reference, which is released
        // whether or not cloning succeeded.
        IDirect3DDevice9* device = nullptr;
        D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE];
        HRESULT hr = pMesh->GetDeclaration(declaration);
        if (SUCCEEDED(hr)) hr = pMesh->GetDevice(&device);
        if (SUCCEEDED(hr)) hr = pMesh->CloneMesh(pMesh->GetOptions(), declaration, device, &target);
        if (device) device->Release();
        if (FAILED(hr)) return hr;
    }
    HRESULT hr = WriteVertices(target, g);
    if (SUCCEEDED(hr) && ppVertexMapping && SUCCEEDED(hr = D3DXCreateBuffer(g.numVertices * 4, ppVertexMapping))) {
        auto* mapping = static_cast<DWORD*>((*ppVertexMapping)->GetBufferPointer());
        // Vertices are neither split nor moved, so the mapping is the identity.
        for (DWORD v = 0; v < g.numVertices; ++v) mapping[v] = v;
    }
    if (FAILED(hr)) {
        // Only a clone is owned here; in place, target is the caller's own mesh.
        if (target != pMesh) target->Release();
        if (ppVertexMapping && *ppVertexMapping) {
            (*ppVertexMapping)->Release();
            *ppVertexMapping = nullptr;
        }
        return hr;
    }
    if (!inPlace) *ppMeshOut = target;
    return S_OK;
}

HRESULT WINAPI D3DXComputeTangentFrame(ID3DXMesh* pMesh, DWORD dwOptions) {
    // All four elements are named, so a mesh that lacks any of them is refused. Null adjacency
    // means that computed normals are not shared between duplicate vertices.
    return D3DXComputeTangentFrameEx(pMesh, D3DDECLUSAGE_TEXCOORD, 0, D3DDECLUSAGE_TANGENT, 0, D3DDECLUSAGE_BINORMAL, 0,
                                     D3DDECLUSAGE_NORMAL, 0, dwOptions | D3DXTANGENT_GENERATE_IN_PLACE, nullptr, 0.01f,
                                     0.25f, 0.01f, nullptr, nullptr);
}

HRESULT WINAPI D3DXComputeTangent(ID3DXMesh* Mesh, DWORD TexStage, DWORD TangentIndex, DWORD BinormIndex, DWORD Wrap,
                                  const DWORD* pAdjacency) {
    if (TexStage == D3DX_DEFAULT || (TangentIndex == D3DX_DEFAULT && BinormIndex == D3DX_DEFAULT))
        return D3DERR_INVALIDCALL;
    // An index of D3DX_DEFAULT also becomes the semantic, which NamedElement takes as "not
    // wanted". The normal output is left out the same way, so normals guide the tangent but are
    // not stored.
    auto usage = [](DWORD index, D3DDECLUSAGE u) { return index == D3DX_DEFAULT ? D3DX_DEFAULT : DWORD(u); };
    return D3DXComputeTangentFrameEx(
        Mesh, D3DDECLUSAGE_TEXCOORD, TexStage, usage(TangentIndex, D3DDECLUSAGE_TANGENT), TangentIndex,
        usage(BinormIndex, D3DDECLUSAGE_BINORMAL), BinormIndex, D3DX_DEFAULT, 0,
        D3DXTANGENT_GENERATE_IN_PLACE | D3DXTANGENT_ORTHOGONALIZE_FROM_U | (Wrap ? DWORD(D3DXTANGENT_WRAP_UV) : 0),
        pAdjacency, 0.01f, 0.25f, 0.01f, nullptr, nullptr);
}
