// The shape makers: vertices and clockwise faces built on the processor, then
// written into a managed mesh of positions and normals.
#include <d3dx9shape.h>

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Builds boxes, spheres, cylinders and tori as Direct3D meshes. A public maker clears its outputs
// through StartShape, checks its sizes, and passes MakeShape a lambda that fills a ShapeBuilder
// with vertices and faces. A vertex is known by its place in the order of adding, so the lambdas
// either keep the index that Add returns or compute it from that order. Finish then copies both
// lists into a new mesh and, if asked, derives the adjacency. The caller's mesh pointer is set
// only when all of this has succeeded.
struct ShapeVertex {
    D3DXVECTOR3 position, normal;
};

class ShapeBuilder {
public:
    // Returns the index of the new vertex, counted from 0. The makers work out later indices from
    // the order of the calls, so an extra vertex added in between shifts all that follow.
    DWORD Add(const D3DXVECTOR3& position, const D3DXVECTOR3& normal) {
        vertices_.push_back({position, normal});
        return static_cast<DWORD>(vertices_.size() - 1);
    }
    // Corners in clockwise order seen from outside.
    void Face(DWORD a, DWORD b, DWORD c) { indices_.insert(indices_.end(), {a, b, c}); }
    // The quad a, b, d, c (a and d opposite) as two faces: a b c and b d c.
    void Quad(DWORD a, DWORD b, DWORD c, DWORD d) {
        // The faces share the diagonal b c and run along it in opposite directions, so both wind
        // the same way.
        Face(a, b, c);
        Face(b, d, c);
    }
    HRESULT Finish(IDirect3DDevice9* device, LPD3DXMESH* ppMesh, LPD3DXBUFFER* ppAdjacency) const;

private:
    std::vector<ShapeVertex> vertices_;
    std::vector<DWORD> indices_;
};

HRESULT ShapeBuilder::Finish(IDirect3DDevice9* device, LPD3DXMESH* ppMesh, LPD3DXBUFFER* ppAdjacency) const {
    const DWORD numVertices = static_cast<DWORD>(vertices_.size()), numFaces = static_cast<DWORD>(indices_.size() / 3);
    // 65535 vertices end at index 65534 and still use 16-bit indices; one vertex more switches to
    // 32-bit.
    const bool wide = numVertices > 0xFFFF;
    ID3DXMesh* mesh = nullptr;
    HRESULT hr = D3DXCreateMeshFVF(numFaces, numVertices, D3DXMESH_MANAGED | (wide ? D3DXMESH_32BIT : 0),
                                   D3DFVF_XYZ | D3DFVF_NORMAL, device, &mesh);
    if (FAILED(hr)) return hr;
    void* p = nullptr;
    if (SUCCEEDED(hr = mesh->LockVertexBuffer(0, &p))) {
        // The block copy works because ShapeVertex has the layout of the FVF above: three position
        // floats, then three normal floats. A new member or another order needs a matching vertex
        // format.
        std::memcpy(p, vertices_.data(), vertices_.size() * sizeof(ShapeVertex));
        mesh->UnlockVertexBuffer();
    }
    if (SUCCEEDED(hr) && SUCCEEDED(hr = mesh->LockIndexBuffer(0, &p))) {
        // The width of an element in the locked buffer follows the option given at creation, so
        // `wide` must decide both.
        for (size_t i = 0; i < indices_.size(); ++i)
            if (wide)
                static_cast<uint32_t*>(p)[i] = indices_[i];
            else
                static_cast<uint16_t*>(p)[i] = static_cast<uint16_t>(indices_[i]);
        mesh->UnlockIndexBuffer();
    }
    if (SUCCEEDED(hr) && ppAdjacency && SUCCEEDED(hr = D3DXCreateBuffer(numFaces * 3 * sizeof(DWORD), ppAdjacency))) {
        // An epsilon of 0 joins only corners whose positions are exactly equal. Makers that
        // duplicate a point for a second normal must therefore compute it to the same bits, or the
        // shape falls apart into separate pieces here.
        hr = mesh->GenerateAdjacency(0.0f, static_cast<DWORD*>((*ppAdjacency)->GetBufferPointer()));
        if (FAILED(hr)) {
            (*ppAdjacency)->Release();
            *ppAdjacency = nullptr;
        }
    }
    if (FAILED(hr)) {
        // Until this point the mesh belongs to this method alone, so a failure in a later step has
        // to release it.
        mesh->Release();
        return hr;
    }
    *ppMesh = mesh;
    return S_OK;
}

// Clears the outputs and checks what every shape maker checks.
bool StartShape(IDirect3DDevice9* device, LPD3DXMESH* ppMesh, LPD3DXBUFFER* ppAdjacency) {
    // The outputs are cleared before the result is known, so a refused call leaves null in them.
    // The adjacency is optional; the device and ppMesh are not.
    if (ppMesh) *ppMesh = nullptr;
    if (ppAdjacency) *ppAdjacency = nullptr;
    return device && ppMesh;
}

// A mesh too large for 32-bit counts is refused before anything is built.
bool FitsCounts(uint64_t vertices, uint64_t faces) { return vertices <= 0x7FFFFFFF && faces <= 0x7FFFFFFF / 3; }

// The unit direction at angle `turn` around the z axis.
D3DXVECTOR3 Around(float turn) { return D3DXVECTOR3(std::cos(turn), std::sin(turn), 0); }

// Runs `build` on an empty shape and finishes it. The vectors may throw while they grow, and the
// catch turns that into a result code so that it does not leave the WINAPI function as an
// exception.
template <class Build>
HRESULT MakeShape(IDirect3DDevice9* device, LPD3DXMESH* ppMesh, LPD3DXBUFFER* ppAdjacency, Build build) {
    try {
        ShapeBuilder shape;
        build(shape);
        return shape.Finish(device, ppMesh, ppAdjacency);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

}  // namespace

HRESULT WINAPI D3DXCreateBox(LPDIRECT3DDEVICE9 pDevice, FLOAT Width, FLOAT Height, FLOAT Depth, LPD3DXMESH* ppMesh,
                             LPD3DXBUFFER* ppAdjacency) {
    // StartShape comes first so that the outputs are cleared even when a size is bad. Writing the
    // test as !(x >= 0) refuses NaN as well as negative numbers; zero is accepted.
    if (!StartShape(pDevice, ppMesh, ppAdjacency) || !(Width >= 0 && Height >= 0 && Depth >= 0))
        return D3DERR_INVALIDCALL;
    return MakeShape(pDevice, ppMesh, ppAdjacency, [&](ShapeBuilder& shape) {
        const float half[3] = {Width / 2, Height / 2, Depth / 2};
        for (int axis = 0; axis < 3; ++axis)
            for (float side : {1.0f, -1.0f}) {
                // On the face across `axis`, the corners go round u and v.
                const int ua = (axis + 1) % 3, va = (axis + 2) % 3;
                // Each side gets four vertices of its own because the normals differ at the shared
                // corners: 24 vertices and 12 faces. For axis 0 and side 1, u points along +y and
                // v along -z, and (b - a) x (c - a) points along +x, which is outwards.
                D3DXVECTOR3 normal(0, 0, 0), u(0, 0, 0), v(0, 0, 0);
                normal[axis] = side;
                u[ua] = half[ua];
                v[va] = -half[va] * side;  // mirrored on the far side, so the faces stay clockwise
                const D3DXVECTOR3 centre = normal * half[axis];
                // Each coordinate comes from just one of centre, u and v, so the copies of a
                // corner on three sides are exactly equal.
                const DWORD a = shape.Add(centre - u - v, normal), b = shape.Add(centre - u + v, normal);
                const DWORD c = shape.Add(centre + u - v, normal), d = shape.Add(centre + u + v, normal);
                shape.Quad(a, b, c, d);
            }
    });
}

HRESULT WINAPI D3DXCreateSphere(LPDIRECT3DDEVICE9 pDevice, FLOAT Radius, UINT Slices, UINT Stacks, LPD3DXMESH* ppMesh,
                                LPD3DXBUFFER* ppAdjacency) {
    if (!StartShape(pDevice, ppMesh, ppAdjacency) || !(Radius >= 0) || Slices < 2 || Stacks < 2)
        return D3DERR_INVALIDCALL;
    // Two poles and Stacks - 1 rings: 4 slices and 3 stacks give 10 vertices and 16 faces. The
    // 64-bit factor keeps the product from wrapping before it is compared.
    if (!FitsCounts(2 + uint64_t(Slices) * (Stacks - 1), 2 * uint64_t(Slices) * (Stacks - 1))) return E_OUTOFMEMORY;
    return MakeShape(pDevice, ppMesh, ppAdjacency, [&](ShapeBuilder& shape) {
        const D3DXVECTOR3 up(0, 0, 1);
        const DWORD top = shape.Add(up * Radius, up);
        // Rings from the top pole down; ring i's slice j is vertex first + i * Slices + j.
        const DWORD first = top + 1;
        for (UINT i = 1; i < Stacks; ++i) {
            const float polar = D3DX_PI * i / Stacks;
            for (UINT j = 0; j < Slices; ++j) {
                // The normal is built as a unit direction and only then scaled, so it stays valid
                // for a radius of 0.
                const D3DXVECTOR3 n = Around(2 * D3DX_PI * j / Slices) * std::sin(polar) + up * std::cos(polar);
                shape.Add(n * Radius, n);
            }
        }
        const DWORD bottom = shape.Add(-up * Radius, -up);
        // Rings count from 1 here. The modulo closes the ring: with 4 slices, slice 4 is slice 0
        // again.
        auto at = [&](UINT ring, UINT slice) { return first + (ring - 1) * Slices + slice % Slices; };
        for (UINT j = 0; j < Slices; ++j) {
            shape.Face(top, at(1, j), at(1, j + 1));
            // With 2 stacks there is a single ring, so this loop adds nothing and the two pole
            // fans meet at it.
            for (UINT i = 1; i + 1 < Stacks; ++i) shape.Quad(at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i, j + 1));
            shape.Face(at(Stacks - 1, j), bottom, at(Stacks - 1, j + 1));
        }
    });
}

HRESULT WINAPI D3DXCreateCylinder(LPDIRECT3DDEVICE9 pDevice, FLOAT Radius1, FLOAT Radius2, FLOAT Length, UINT Slices,
                                  UINT Stacks, LPD3DXMESH* ppMesh, LPD3DXBUFFER* ppAdjacency) {
    if (!StartShape(pDevice, ppMesh, ppAdjacency) || !(Radius1 >= 0 && Radius2 >= 0 && Length >= 0) || Slices < 2 ||
        Stacks < 1)
        return D3DERR_INVALIDCALL;
    // The side has Stacks + 1 rings, and each cap has a centre and a ring of its own: 8 slices and
    // 2 stacks give 24 + 18 = 42 vertices and 48 faces.
    if (!FitsCounts(uint64_t(Slices) * (Stacks + 3) + 2, 2 * uint64_t(Slices) * (Stacks + 1))) return E_OUTOFMEMORY;
    return MakeShape(pDevice, ppMesh, ppAdjacency, [&](ShapeBuilder& shape) {
        const D3DXVECTOR3 up(0, 0, 1);
        // The same expression makes a rim point for the side and for its cap,
        // so the two meet exactly.
        auto rim = [&](UINT stack, UINT slice) {
            const float t = float(stack) / Stacks;
            return Around(2 * D3DX_PI * slice / Slices) * (Radius1 + (Radius2 - Radius1) * t) +
                   up * (Length * (t - 0.5f));
        };
        // The side leans towards the narrower end.
        const float rise = Radius1 - Radius2, along = Length;
        const DWORD side = 0;
        for (UINT k = 0; k <= Stacks; ++k)
            for (UINT j = 0; j < Slices; ++j) {
                D3DXVECTOR3 n = Around(2 * D3DX_PI * j / Slices) * along + up * rise;
                shape.Add(rim(k, j), *D3DXVec3Normalize(&n, &n));
            }
        auto at = [&](UINT stack, UINT slice) { return side + stack * Slices + slice % Slices; };
        for (UINT k = 0; k < Stacks; ++k)
            for (UINT j = 0; j < Slices; ++j) shape.Quad(at(k, j), at(k, j + 1), at(k + 1, j), at(k + 1, j + 1));
        for (const bool high : {false, true}) {
            const D3DXVECTOR3 normal = high ? up : -up;
            // A cap repeats the rim points because its normal differs from the side's. They follow
            // the centre directly, which the index arithmetic below relies on.
            const DWORD centre = shape.Add(normal * (Length / 2), normal);
            for (UINT j = 0; j < Slices; ++j) shape.Add(rim(high ? Stacks : 0, j), normal);
            for (UINT j = 0; j < Slices; ++j) {
                const DWORD a = centre + 1 + j, b = centre + 1 + (j + 1) % Slices;
                // Seen from outside, the lower cap is turned round, so its corners are taken in
                // the opposite order.
                if (high)
                    shape.Face(centre, a, b);
                else
                    shape.Face(a, centre, b);
            }
        }
    });
}

HRESULT WINAPI D3DXCreateTorus(LPDIRECT3DDEVICE9 pDevice, FLOAT InnerRadius, FLOAT OuterRadius, UINT Sides, UINT Rings,
                               LPD3DXMESH* ppMesh, LPD3DXBUFFER* ppAdjacency) {
    if (!StartShape(pDevice, ppMesh, ppAdjacency) || !(InnerRadius >= 0 && OuterRadius >= 0) || Sides < 3 || Rings < 3)
        return D3DERR_INVALIDCALL;
    if (!FitsCounts(uint64_t(Sides) * Rings, 2 * uint64_t(Sides) * Rings)) return E_OUTOFMEMORY;
    return MakeShape(pDevice, ppMesh, ppAdjacency, [&](ShapeBuilder& shape) {
        const D3DXVECTOR3 up(0, 0, 1);
        for (UINT i = 0; i < Rings; ++i) {
            const D3DXVECTOR3 out = Around(2 * D3DX_PI * i / Rings);
            for (UINT j = 0; j < Sides; ++j) {
                const float turn = 2 * D3DX_PI * j / Sides;
                const D3DXVECTOR3 n = out * std::cos(turn) + up * std::sin(turn);
                // InnerRadius is the radius of the tube and OuterRadius the distance from the axis
                // to the tube's middle: 1 and 3 give a ring reaching from 2 to 4.
                shape.Add(out * OuterRadius + n * InnerRadius, n);
            }
        }
        // Both directions wrap, so the last ring joins the first and no vertex is repeated at a
        // seam.
        auto at = [&](UINT ring, UINT side) { return (ring % Rings) * Sides + side % Sides; };
        for (UINT i = 0; i < Rings; ++i)
            for (UINT j = 0; j < Sides; ++j) shape.Quad(at(i, j), at(i + 1, j), at(i, j + 1), at(i + 1, j + 1));
    });
}
