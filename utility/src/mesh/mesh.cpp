// ID3DXMesh: a triangle list in a device vertex buffer and index buffer, with
// an attribute id per face kept by the mesh itself. The mesh holds one
// reference on its device and on each of its buffers.
#include <d3dx9mesh.h>

#include "mesh/fvf.h"
#include "mesh/topology.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

namespace umbra::d3dx {
namespace {

D3DPOOL poolFor(DWORD options, DWORD systemBit, DWORD managedBit) {
    if (options & systemBit) return D3DPOOL_SYSTEMMEM;
    if (options & managedBit) return D3DPOOL_MANAGED;
    return D3DPOOL_DEFAULT;
}

DWORD usageFor(DWORD options, DWORD writeOnly, DWORD dynamic, DWORD software) {
    DWORD usage = 0;
    if (options & writeOnly) usage |= D3DUSAGE_WRITEONLY;
    if (options & dynamic) usage |= D3DUSAGE_DYNAMIC;
    if (options & software) usage |= D3DUSAGE_SOFTWAREPROCESSING;
    if (options & D3DXMESH_DONOTCLIP) usage |= D3DUSAGE_DONOTCLIP;
    if (options & D3DXMESH_POINTS) usage |= D3DUSAGE_POINTS;
    if (options & D3DXMESH_RTPATCHES) usage |= D3DUSAGE_RTPATCHES;
    if (options & D3DXMESH_NPATCHES) usage |= D3DUSAGE_NPATCHES;
    return usage;
}

template <class T>
void release(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

class Mesh final : public ID3DXMesh {
public:
    static HRESULT create(DWORD faces, DWORD vertices, DWORD options, DWORD fvf, IDirect3DDevice9* device, Mesh** out);

    // IUnknown
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override;

    // ID3DXBaseMesh
    HRESULT DrawSubset(DWORD AttribId) override;
    DWORD GetNumFaces() override { return m_numFaces; }
    DWORD GetNumVertices() override { return m_numVertices; }
    DWORD GetFVF() override { return m_fvf; }
    HRESULT GetDeclaration(D3DVERTEXELEMENT9 Declaration[MAX_FVF_DECL_SIZE]) override {
        return D3DXDeclaratorFromFVF(m_fvf, Declaration);
    }
    DWORD GetNumBytesPerVertex() override { return m_layout.size; }
    DWORD GetOptions() override { return m_options; }
    HRESULT GetDevice(LPDIRECT3DDEVICE9* ppDevice) override;
    HRESULT CloneMeshFVF(DWORD Options, DWORD FVF, LPDIRECT3DDEVICE9 pD3DDevice, LPD3DXMESH* ppCloneMesh) override;
    HRESULT CloneMesh(DWORD Options, const D3DVERTEXELEMENT9* pDeclaration, LPDIRECT3DDEVICE9 pD3DDevice,
                      LPD3DXMESH* ppCloneMesh) override;
    HRESULT GetVertexBuffer(LPDIRECT3DVERTEXBUFFER9* ppVB) override;
    HRESULT GetIndexBuffer(LPDIRECT3DINDEXBUFFER9* ppIB) override;
    HRESULT LockVertexBuffer(DWORD Flags, LPVOID* ppData) override;
    HRESULT UnlockVertexBuffer() override { return m_vb->Unlock(); }
    HRESULT LockIndexBuffer(DWORD Flags, LPVOID* ppData) override;
    HRESULT UnlockIndexBuffer() override { return m_ib->Unlock(); }
    HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* pAttribTable, DWORD* pAttribTableSize) override;
    HRESULT ConvertPointRepsToAdjacency(const DWORD* pPRep, DWORD* pAdjacency) override;
    HRESULT ConvertAdjacencyToPointReps(const DWORD* pAdjacency, DWORD* pPRep) override;
    HRESULT GenerateAdjacency(FLOAT Epsilon, DWORD* pAdjacency) override;
    HRESULT UpdateSemantics(D3DVERTEXELEMENT9 Declaration[MAX_FVF_DECL_SIZE]) override;

    // ID3DXMesh
    HRESULT LockAttributeBuffer(DWORD Flags, DWORD** ppData) override;
    HRESULT UnlockAttributeBuffer() override { return S_OK; }
    HRESULT Optimize(DWORD Flags, const DWORD* pAdjacencyIn, DWORD* pAdjacencyOut, DWORD* pFaceRemap,
                     LPD3DXBUFFER* ppVertexRemap, LPD3DXMESH* ppOptMesh) override;
    HRESULT OptimizeInplace(DWORD Flags, const DWORD* pAdjacencyIn, DWORD* pAdjacencyOut, DWORD* pFaceRemap,
                            LPD3DXBUFFER* ppVertexRemap) override;
    HRESULT SetAttributeTable(const D3DXATTRIBUTERANGE* pAttribTable, DWORD cAttribTableSize) override;

private:
    Mesh() = default;
    ~Mesh() override;

    // Internal methods
    HRESULT createVertexBuffer(DWORD vertices, IDirect3DVertexBuffer9** out);
    bool uses32BitIndices() const { return m_options & D3DXMESH_32BIT; }
    HRESULT readIndices(std::vector<uint32_t>& out);
    HRESULT writeIndices(std::span<const uint32_t> indices);
    HRESULT readPositions(std::vector<D3DXVECTOR3>& out);
    HRESULT cloneInto(DWORD options, DWORD fvf, IDirect3DDevice9* device, LPD3DXMESH* out);

    std::atomic<ULONG> m_refs{1};
    IDirect3DDevice9* m_device = nullptr;
    IDirect3DVertexBuffer9* m_vb = nullptr;
    IDirect3DIndexBuffer9* m_ib = nullptr;
    DWORD m_options = 0;
    DWORD m_fvf = 0;
    FvfLayout m_layout;
    DWORD m_numFaces = 0;
    DWORD m_numVertices = 0;
    std::vector<DWORD> m_attributes;
    std::vector<D3DXATTRIBUTERANGE> m_attributeTable;
};

HRESULT Mesh::create(DWORD faces, DWORD vertices, DWORD options, DWORD fvf, IDirect3DDevice9* device, Mesh** out) {
    *out = nullptr;
    const FvfLayout layout = fvfLayout(fvf);
    if (!device || !layout.valid || layout.size == 0 || faces == 0 || vertices == 0) return D3DERR_INVALIDCALL;
    if (!(options & D3DXMESH_32BIT) && vertices > 0x10000) return D3DERR_INVALIDCALL;
    if (uint64_t(faces) * 3 * 4 > UINT32_MAX || uint64_t(vertices) * layout.size > UINT32_MAX) return E_OUTOFMEMORY;
    Mesh* mesh = new (std::nothrow) Mesh();
    if (!mesh) return E_OUTOFMEMORY;
    mesh->m_device = device;
    device->AddRef();
    mesh->m_options = options;
    mesh->m_fvf = fvf;
    mesh->m_layout = layout;
    mesh->m_numFaces = faces;
    mesh->m_numVertices = vertices;
    HRESULT hr = S_OK;
    try {
        mesh->m_attributes.assign(faces, 0);
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
    }
    if (SUCCEEDED(hr)) hr = mesh->createVertexBuffer(vertices, &mesh->m_vb);
    if (SUCCEEDED(hr)) {
        const UINT indexBytes = mesh->uses32BitIndices() ? 4 : 2;
        hr = device->CreateIndexBuffer(
            faces * 3 * indexBytes,
            usageFor(options, D3DXMESH_IB_WRITEONLY, D3DXMESH_IB_DYNAMIC, D3DXMESH_IB_SOFTWAREPROCESSING),
            indexBytes == 4 ? D3DFMT_INDEX32 : D3DFMT_INDEX16,
            poolFor(options, D3DXMESH_IB_SYSTEMMEM, D3DXMESH_IB_MANAGED), &mesh->m_ib, nullptr);
    }
    if (SUCCEEDED(hr)) {
        void* p = nullptr;
        if (SUCCEEDED(hr = mesh->m_ib->Lock(0, 0, &p, 0))) {
            std::memset(p, 0, faces * 3 * (mesh->uses32BitIndices() ? 4 : 2));
            mesh->m_ib->Unlock();
        }
    }
    if (FAILED(hr)) {
        mesh->Release();
        return hr;
    }
    *out = mesh;
    return S_OK;
}

HRESULT Mesh::createVertexBuffer(DWORD vertices, IDirect3DVertexBuffer9** out) {
    HRESULT hr = m_device->CreateVertexBuffer(
        vertices * m_layout.size,
        usageFor(m_options, D3DXMESH_VB_WRITEONLY, D3DXMESH_VB_DYNAMIC, D3DXMESH_VB_SOFTWAREPROCESSING), m_fvf,
        poolFor(m_options, D3DXMESH_VB_SYSTEMMEM, D3DXMESH_VB_MANAGED), out, nullptr);
    if (FAILED(hr)) return hr;
    void* p = nullptr;
    if (FAILED(hr = (*out)->Lock(0, 0, &p, 0))) return hr;
    std::memset(p, 0, vertices * m_layout.size);
    (*out)->Unlock();
    return S_OK;
}

Mesh::~Mesh() {
    release(m_vb);
    release(m_ib);
    release(m_device);
}

HRESULT Mesh::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ID3DXBaseMesh || riid == IID_ID3DXMesh) {
        *ppv = static_cast<ID3DXMesh*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG Mesh::Release() {
    const ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
}

HRESULT Mesh::DrawSubset(DWORD AttribId) {
    // With an attribute table the ranges come from it; without one, every run
    // of consecutive faces with this id is drawn.
    std::vector<D3DXATTRIBUTERANGE> ranges;
    if (!m_attributeTable.empty()) {
        for (const D3DXATTRIBUTERANGE& r : m_attributeTable)
            if (r.AttribId == AttribId && r.FaceCount) ranges.push_back(r);
    } else {
        std::vector<uint32_t> indices;
        if (HRESULT hr = readIndices(indices); FAILED(hr)) return hr;
        for (DWORD f = 0; f < m_numFaces;) {
            if (m_attributes[f] != AttribId) {
                ++f;
                continue;
            }
            DWORD end = f;
            while (end < m_numFaces && m_attributes[end] == AttribId) ++end;
            const auto run = std::span(indices).subspan(f * 3, (end - f) * 3);
            const auto [lo, hi] = std::minmax_element(run.begin(), run.end());
            ranges.push_back({AttribId, f, end - f, *lo, *hi - *lo + 1});
            f = end;
        }
    }
    if (ranges.empty()) return S_OK;
    m_device->SetStreamSource(0, m_vb, 0, m_layout.size);
    m_device->SetIndices(m_ib);
    m_device->SetFVF(m_fvf);
    HRESULT result = S_OK;
    for (const D3DXATTRIBUTERANGE& r : ranges) {
        const HRESULT hr = m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, r.VertexStart, r.VertexCount,
                                                          r.FaceStart * 3, r.FaceCount);
        if (FAILED(hr)) result = hr;
    }
    return result;
}

HRESULT Mesh::GetDevice(LPDIRECT3DDEVICE9* ppDevice) {
    if (!ppDevice) return D3DERR_INVALIDCALL;
    *ppDevice = m_device;
    m_device->AddRef();
    return S_OK;
}

HRESULT Mesh::GetVertexBuffer(LPDIRECT3DVERTEXBUFFER9* ppVB) {
    if (!ppVB) return D3DERR_INVALIDCALL;
    *ppVB = m_vb;
    m_vb->AddRef();
    return S_OK;
}

HRESULT Mesh::GetIndexBuffer(LPDIRECT3DINDEXBUFFER9* ppIB) {
    if (!ppIB) return D3DERR_INVALIDCALL;
    *ppIB = m_ib;
    m_ib->AddRef();
    return S_OK;
}

HRESULT Mesh::LockVertexBuffer(DWORD Flags, LPVOID* ppData) {
    if (!ppData) return D3DERR_INVALIDCALL;
    return m_vb->Lock(0, 0, ppData, Flags);
}

HRESULT Mesh::LockIndexBuffer(DWORD Flags, LPVOID* ppData) {
    if (!ppData) return D3DERR_INVALIDCALL;
    return m_ib->Lock(0, 0, ppData, Flags);
}

HRESULT Mesh::LockAttributeBuffer(DWORD Flags, DWORD** ppData) {
    if (!ppData) return D3DERR_INVALIDCALL;
    *ppData = m_attributes.data();
    return S_OK;
}

HRESULT Mesh::GetAttributeTable(D3DXATTRIBUTERANGE* pAttribTable, DWORD* pAttribTableSize) {
    if (!pAttribTableSize) return D3DERR_INVALIDCALL;
    if (pAttribTable) std::copy(m_attributeTable.begin(), m_attributeTable.end(), pAttribTable);
    *pAttribTableSize = static_cast<DWORD>(m_attributeTable.size());
    return S_OK;
}

HRESULT Mesh::SetAttributeTable(const D3DXATTRIBUTERANGE* pAttribTable, DWORD cAttribTableSize) {
    if (cAttribTableSize && !pAttribTable) return D3DERR_INVALIDCALL;
    for (DWORD i = 0; i < cAttribTableSize; ++i) {
        const D3DXATTRIBUTERANGE& r = pAttribTable[i];
        if (uint64_t(r.FaceStart) + r.FaceCount > m_numFaces || uint64_t(r.VertexStart) + r.VertexCount > m_numVertices)
            return D3DERR_INVALIDCALL;
    }
    m_attributeTable.assign(pAttribTable, pAttribTable + cAttribTableSize);
    return S_OK;
}

HRESULT Mesh::readIndices(std::vector<uint32_t>& out) {
    void* p = nullptr;
    HRESULT hr = m_ib->Lock(0, 0, &p, D3DLOCK_READONLY);
    if (FAILED(hr)) return hr;
    out.resize(size_t(m_numFaces) * 3);
    if (uses32BitIndices())
        std::memcpy(out.data(), p, out.size() * 4);
    else
        std::copy_n(static_cast<const uint16_t*>(p), out.size(), out.begin());
    m_ib->Unlock();
    return S_OK;
}

HRESULT Mesh::writeIndices(std::span<const uint32_t> indices) {
    void* p = nullptr;
    HRESULT hr = m_ib->Lock(0, 0, &p, 0);
    if (FAILED(hr)) return hr;
    if (uses32BitIndices())
        std::memcpy(p, indices.data(), indices.size_bytes());
    else
        std::transform(indices.begin(), indices.end(), static_cast<uint16_t*>(p),
                       [](uint32_t i) { return static_cast<uint16_t>(i); });
    m_ib->Unlock();
    return S_OK;
}

HRESULT Mesh::readPositions(std::vector<D3DXVECTOR3>& out) {
    if (m_layout.positionFloats < 3) return D3DERR_INVALIDCALL;
    void* p = nullptr;
    HRESULT hr = m_vb->Lock(0, 0, &p, D3DLOCK_READONLY);
    if (FAILED(hr)) return hr;
    out.resize(m_numVertices);
    for (DWORD v = 0; v < m_numVertices; ++v)
        std::memcpy(&out[v], static_cast<const std::byte*>(p) + size_t(v) * m_layout.size, sizeof(D3DXVECTOR3));
    m_vb->Unlock();
    return S_OK;
}

HRESULT Mesh::ConvertPointRepsToAdjacency(const DWORD* pPRep, DWORD* pAdjacency) {
    if (!pAdjacency) return D3DERR_INVALIDCALL;
    std::vector<uint32_t> indices;
    if (HRESULT hr = readIndices(indices); FAILED(hr)) return hr;
    std::vector<DWORD> identity;
    std::span<const DWORD> reps;
    if (pPRep) {
        reps = std::span(pPRep, m_numVertices);
    } else {
        identity.resize(m_numVertices);
        for (DWORD v = 0; v < m_numVertices; ++v) identity[v] = v;
        reps = identity;
    }
    adjacencyFromPointReps(indices, reps, std::span(pAdjacency, size_t(m_numFaces) * 3));
    return S_OK;
}

HRESULT Mesh::ConvertAdjacencyToPointReps(const DWORD* pAdjacency, DWORD* pPRep) {
    // Representatives from the adjacency alone: the corners that two adjacent
    // faces share name one point; each point takes its lowest vertex.
    if (!pAdjacency || !pPRep) return D3DERR_INVALIDCALL;
    std::vector<uint32_t> indices;
    if (HRESULT hr = readIndices(indices); FAILED(hr)) return hr;
    std::vector<DWORD> parent(m_numVertices);
    for (DWORD v = 0; v < m_numVertices; ++v) parent[v] = v;
    auto find = [&](DWORD v) {
        while (parent[v] != v) v = parent[v] = parent[parent[v]];
        return v;
    };
    auto unite = [&](DWORD a, DWORD b) {
        a = find(a), b = find(b);
        if (a != b) parent[std::max(a, b)] = std::min(a, b);
    };
    for (DWORD f = 0; f < m_numFaces; ++f)
        for (int k = 0; k < 3; ++k) {
            const DWORD g = pAdjacency[f * 3 + k];
            if (g >= m_numFaces) continue;
            const uint32_t a = indices[f * 3 + k], b = indices[f * 3 + (k + 1) % 3];
            for (int l = 0; l < 3; ++l)
                if (pAdjacency[g * 3 + l] == f) {
                    unite(a, indices[g * 3 + (l + 1) % 3]);
                    unite(b, indices[g * 3 + l]);
                }
        }
    for (DWORD v = 0; v < m_numVertices; ++v) pPRep[v] = find(v);
    return S_OK;
}

HRESULT Mesh::GenerateAdjacency(FLOAT Epsilon, DWORD* pAdjacency) {
    if (!pAdjacency || Epsilon < 0) return D3DERR_INVALIDCALL;
    std::vector<D3DXVECTOR3> positions;
    if (HRESULT hr = readPositions(positions); FAILED(hr)) return hr;
    const std::vector<DWORD> reps = pointRepsFromPositions(positions, Epsilon);
    return ConvertPointRepsToAdjacency(reps.data(), pAdjacency);
}

HRESULT Mesh::UpdateSemantics(D3DVERTEXELEMENT9 Declaration[MAX_FVF_DECL_SIZE]) {
    // Only a declaration that describes this mesh's own vertex format is accepted.
    DWORD fvf = 0;
    if (FAILED(D3DXFVFFromDeclarator(Declaration, &fvf)) || fvf != m_fvf) return D3DERR_INVALIDCALL;
    return S_OK;
}

HRESULT Mesh::cloneInto(DWORD options, DWORD fvf, IDirect3DDevice9* device, LPD3DXMESH* out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (!device) return D3DERR_INVALIDCALL;
    Mesh* clone = nullptr;
    HRESULT hr = create(m_numFaces, m_numVertices, options, fvf, device, &clone);
    if (FAILED(hr)) return hr;
    std::vector<uint32_t> indices;
    void *src = nullptr, *dst = nullptr;
    if (SUCCEEDED(hr = readIndices(indices))) hr = clone->writeIndices(indices);
    if (SUCCEEDED(hr) && SUCCEEDED(hr = m_vb->Lock(0, 0, &src, D3DLOCK_READONLY))) {
        if (SUCCEEDED(hr = clone->m_vb->Lock(0, 0, &dst, 0))) {
            convertVertices(m_layout, static_cast<const std::byte*>(src), clone->m_layout, static_cast<std::byte*>(dst),
                            m_numVertices);
            clone->m_vb->Unlock();
        }
        m_vb->Unlock();
    }
    if (FAILED(hr)) {
        clone->Release();
        return hr;
    }
    clone->m_attributes = m_attributes;
    clone->m_attributeTable = m_attributeTable;
    *out = clone;
    return S_OK;
}

HRESULT Mesh::CloneMeshFVF(DWORD Options, DWORD FVF, LPDIRECT3DDEVICE9 pD3DDevice, LPD3DXMESH* ppCloneMesh) {
    return cloneInto(Options, FVF, pD3DDevice, ppCloneMesh);
}

HRESULT Mesh::CloneMesh(DWORD Options, const D3DVERTEXELEMENT9* pDeclaration, LPDIRECT3DDEVICE9 pD3DDevice,
                        LPD3DXMESH* ppCloneMesh) {
    DWORD fvf = 0;
    if (FAILED(D3DXFVFFromDeclarator(pDeclaration, &fvf))) return D3DERR_INVALIDCALL;
    return cloneInto(Options, fvf, pD3DDevice, ppCloneMesh);
}

HRESULT Mesh::Optimize(DWORD Flags, const DWORD* pAdjacencyIn, DWORD* pAdjacencyOut, DWORD* pFaceRemap,
                       LPD3DXBUFFER* ppVertexRemap, LPD3DXMESH* ppOptMesh) {
    if (!ppOptMesh) return D3DERR_INVALIDCALL;
    // The low bits are D3DXMESH_* options of the new mesh, the high ones D3DXMESHOPT_* flags.
    constexpr DWORD kMeshOptions = 0x000fffff;
    LPD3DXMESH clone = nullptr;
    HRESULT hr = cloneInto(Flags & kMeshOptions, m_fvf, m_device, &clone);
    if (FAILED(hr)) return hr;
    hr = clone->OptimizeInplace(Flags & ~kMeshOptions, pAdjacencyIn, pAdjacencyOut, pFaceRemap, ppVertexRemap);
    if (FAILED(hr)) {
        clone->Release();
        *ppOptMesh = nullptr;
        return hr;
    }
    *ppOptMesh = clone;
    return S_OK;
}

HRESULT Mesh::OptimizeInplace(DWORD Flags, const DWORD* pAdjacencyIn, DWORD* pAdjacencyOut, DWORD* pFaceRemap,
                              LPD3DXBUFFER* ppVertexRemap) {
    if (ppVertexRemap) *ppVertexRemap = nullptr;
    std::vector<uint32_t> indices;
    HRESULT hr = readIndices(indices);
    if (FAILED(hr)) return hr;
    for (uint32_t i : indices)
        if (i >= m_numVertices) return D3DXERR_INVALIDMESH;

    std::vector<DWORD> adjacencyIn;
    if (pAdjacencyOut) {
        if (pAdjacencyIn) {
            adjacencyIn.assign(pAdjacencyIn, pAdjacencyIn + size_t(m_numFaces) * 3);
        } else {
            adjacencyIn.resize(size_t(m_numFaces) * 3);
            if (FAILED(hr = GenerateAdjacency(0.0f, adjacencyIn.data()))) return hr;
        }
    }

    OptimizationPlan plan;
    try {
        plan = planOptimization(Flags, indices, m_attributes, m_numVertices);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    const DWORD newVertices = static_cast<DWORD>(plan.vertexRemap.size());
    if (newVertices == 0) return D3DXERR_INVALIDMESH;

    // Vertices into their new places, in a new buffer when the count changed.
    IDirect3DVertexBuffer9* target = m_vb;
    if (newVertices != m_numVertices && FAILED(hr = createVertexBuffer(newVertices, &target))) return hr;
    std::vector<std::byte> old(size_t(m_numVertices) * m_layout.size);
    void* p = nullptr;
    if (SUCCEEDED(hr = m_vb->Lock(0, 0, &p, D3DLOCK_READONLY))) {
        std::memcpy(old.data(), p, old.size());
        m_vb->Unlock();
    }
    if (SUCCEEDED(hr) && SUCCEEDED(hr = target->Lock(0, 0, &p, 0))) {
        for (DWORD v = 0; v < newVertices; ++v)
            std::memcpy(static_cast<std::byte*>(p) + size_t(v) * m_layout.size,
                        old.data() + size_t(plan.vertexRemap[v]) * m_layout.size, m_layout.size);
        target->Unlock();
    }
    if (FAILED(hr)) {
        if (target != m_vb) target->Release();
        return hr;
    }
    if (target != m_vb) {
        m_vb->Release();
        m_vb = target;
    }

    std::vector<DWORD> newVertexOf(m_numVertices, kNoNeighbour), newFaceOf(m_numFaces);
    for (DWORD v = 0; v < newVertices; ++v) newVertexOf[plan.vertexRemap[v]] = v;
    for (DWORD f = 0; f < m_numFaces; ++f) newFaceOf[plan.faceRemap[f]] = f;
    std::vector<uint32_t> newIndices(indices.size());
    std::vector<DWORD> newAttributes(m_numFaces);
    for (DWORD f = 0; f < m_numFaces; ++f) {
        const DWORD from = plan.faceRemap[f];
        newAttributes[f] = m_attributes[from];
        for (int k = 0; k < 3; ++k) newIndices[f * 3 + k] = newVertexOf[indices[from * 3 + k]];
        if (pAdjacencyOut)
            for (int k = 0; k < 3; ++k) {
                const DWORD n = adjacencyIn[from * 3 + k];
                pAdjacencyOut[f * 3 + k] = n < m_numFaces ? newFaceOf[n] : kNoNeighbour;
            }
    }
    m_numVertices = newVertices;
    m_attributes = std::move(newAttributes);
    if (FAILED(hr = writeIndices(newIndices))) return hr;
    if (Flags & (D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_STRIPREORDER))
        m_attributeTable = std::move(plan.attributeTable);
    else if (!m_attributeTable.empty())
        m_attributeTable = attributeRuns(newIndices, m_attributes);

    if (pFaceRemap) std::copy(plan.faceRemap.begin(), plan.faceRemap.end(), pFaceRemap);
    if (ppVertexRemap) {
        if (FAILED(hr = D3DXCreateBuffer(newVertices * sizeof(DWORD), ppVertexRemap))) return hr;
        std::memcpy((*ppVertexRemap)->GetBufferPointer(), plan.vertexRemap.data(), newVertices * sizeof(DWORD));
    }
    return S_OK;
}

}  // namespace
}  // namespace umbra::d3dx

HRESULT WINAPI D3DXCreateMeshFVF(DWORD NumFaces, DWORD NumVertices, DWORD Options, DWORD FVF,
                                 LPDIRECT3DDEVICE9 pD3DDevice, LPD3DXMESH* ppMesh) {
    if (!ppMesh) return D3DERR_INVALIDCALL;
    umbra::d3dx::Mesh* mesh = nullptr;
    const HRESULT hr = umbra::d3dx::Mesh::create(NumFaces, NumVertices, Options, FVF, pD3DDevice, &mesh);
    *ppMesh = mesh;
    return hr;
}
