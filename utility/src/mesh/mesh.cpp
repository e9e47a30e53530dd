// ID3DXMesh: a triangle list in a device vertex buffer and index buffer, with
// an attribute id per face kept by the mesh itself. Its vertices are laid out
// by a vertex declaration, which a flexible vertex format may also name. The
// mesh holds one reference on its device and on each of its buffers.
#include <d3dx9mesh.h>

#include "common/com_object.h"
#include "mesh/declaration.h"
#include "mesh/fvf.h"
#include "mesh/topology.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace umbra::d3dx {
namespace {

// The system memory bit wins when both bits are set; with neither, the buffer goes to the default
// pool. The caller passes the vertex or the index buffer's own pair of bits.
D3DPOOL PoolFor(DWORD options, DWORD systemBit, DWORD managedBit) {
    if (options & systemBit) return D3DPOOL_SYSTEMMEM;
    if (options & managedBit) return D3DPOOL_MANAGED;
    return D3DPOOL_DEFAULT;
}

// The three bits passed in belong to one buffer, vertex or index, while the D3DXMESH_* options
// tested below apply to both.
DWORD UsageFor(DWORD options, DWORD writeOnly, DWORD dynamic, DWORD software) {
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

// Nulling the pointer matters for vertexDeclaration_, where null makes the next DrawSubset build a
// new one.
template <class T>
void ReleaseAndClear(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

// The elements of a flexible vertex format; empty for one a mesh cannot hold.
std::vector<D3DVERTEXELEMENT9> DeclarationOfFvf(DWORD fvf) {
    D3DVERTEXELEMENT9 elements[MAX_FVF_DECL_SIZE];
    const FvfLayout layout = FvfLayoutOf(fvf);
    // Any of the three conditions yields an empty vector, which CloneMeshFVF takes as a refused
    // format.
    if (!layout.valid || layout.size == 0 || FAILED(D3DXDeclaratorFromFVF(fvf, elements))) return {};
    return MeshDeclaration(elements);
}

// The flexible vertex format that lays vertices out exactly as the
// declaration does, or 0 when there is none.
DWORD FvfOfDeclaration(std::span<const D3DVERTEXELEMENT9> elements) {
    // Element lists are kept without their end marker, but D3DXFVFFromDeclarator reads up to one,
    // so it gets a terminated copy.
    std::vector<D3DVERTEXELEMENT9> terminated(elements.begin(), elements.end());
    terminated.push_back(D3DDECL_END());
    DWORD fvf = 0;
    return SUCCEEDED(D3DXFVFFromDeclarator(terminated.data(), &fvf)) ? fvf : 0;
}

// Create is the way in: it sets the layout, then makes both buffers filled with zeros. Cloning and
// Optimize build a second mesh through CloneInto, while OptimizeInplace rewrites this one.
// Vertices and indices live in device buffers, but attribute ids and the attribute table are plain
// vectors that must be kept in step with the face order. Drawing uses the table when there is one
// and otherwise scans the ids.
class Mesh final : public ComObject<ID3DXMesh> {
public:
    // fvf is the format that names the declaration, or 0.
    static HRESULT Create(DWORD faces, DWORD vertices, DWORD options, std::vector<D3DVERTEXELEMENT9> declaration,
                          DWORD fvf, IDirect3DDevice9* device, Mesh** out);

    // ID3DXBaseMesh
    HRESULT DrawSubset(DWORD AttribId) override;
    DWORD GetNumFaces() override { return numFaces_; }
    DWORD GetNumVertices() override { return numVertices_; }
    DWORD GetFVF() override { return fvf_; }
    HRESULT GetDeclaration(D3DVERTEXELEMENT9 Declaration[MAX_FVF_DECL_SIZE]) override;
    DWORD GetNumBytesPerVertex() override { return stride_; }
    DWORD GetOptions() override { return options_; }
    HRESULT GetDevice(LPDIRECT3DDEVICE9* ppDevice) override;
    HRESULT CloneMeshFVF(DWORD Options, DWORD FVF, LPDIRECT3DDEVICE9 pD3DDevice, LPD3DXMESH* ppCloneMesh) override;
    HRESULT CloneMesh(DWORD Options, const D3DVERTEXELEMENT9* pDeclaration, LPDIRECT3DDEVICE9 pD3DDevice,
                      LPD3DXMESH* ppCloneMesh) override;
    HRESULT GetVertexBuffer(LPDIRECT3DVERTEXBUFFER9* ppVB) override;
    HRESULT GetIndexBuffer(LPDIRECT3DINDEXBUFFER9* ppIB) override;
    HRESULT LockVertexBuffer(DWORD Flags, LPVOID* ppData) override;
    HRESULT UnlockVertexBuffer() override { return vb_->Unlock(); }
    HRESULT LockIndexBuffer(DWORD Flags, LPVOID* ppData) override;
    HRESULT UnlockIndexBuffer() override { return ib_->Unlock(); }
    HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* pAttribTable, DWORD* pAttribTableSize) override;
    HRESULT ConvertPointRepsToAdjacency(const DWORD* pPRep, DWORD* pAdjacency) override;
    HRESULT ConvertAdjacencyToPointReps(const DWORD* pAdjacency, DWORD* pPRep) override;
    HRESULT GenerateAdjacency(FLOAT Epsilon, DWORD* pAdjacency) override;
    HRESULT UpdateSemantics(D3DVERTEXELEMENT9 Declaration[MAX_FVF_DECL_SIZE]) override;

    // ID3DXMesh
    HRESULT LockAttributeBuffer(DWORD Flags, DWORD** ppData) override;
    HRESULT UnlockAttributeBuffer() override;
    HRESULT Optimize(DWORD Flags, const DWORD* pAdjacencyIn, DWORD* pAdjacencyOut, DWORD* pFaceRemap,
                     LPD3DXBUFFER* ppVertexRemap, LPD3DXMESH* ppOptMesh) override;
    HRESULT OptimizeInplace(DWORD Flags, const DWORD* pAdjacencyIn, DWORD* pAdjacencyOut, DWORD* pFaceRemap,
                            LPD3DXBUFFER* ppVertexRemap) override;
    HRESULT SetAttributeTable(const D3DXATTRIBUTERANGE* pAttribTable, DWORD cAttribTableSize) override;

private:
    // Private, so that Create makes the meshes and Release ends them.
    Mesh() = default;
    ~Mesh();

    bool Implements(REFIID riid) const override { return riid == IID_ID3DXBaseMesh || riid == IID_ID3DXMesh; }

    // Internal methods
    HRESULT CreateVertexBuffer(DWORD vertices, IDirect3DVertexBuffer9** out);
    bool Uses32BitIndices() const { return options_ & D3DXMESH_32BIT; }
    HRESULT ReadIndices(std::vector<uint32_t>& out);
    HRESULT WriteIndices(std::span<const uint32_t> indices);
    HRESULT ReadPositions(std::vector<D3DXVECTOR3>& out);
    HRESULT CloneInto(DWORD options, std::vector<D3DVERTEXELEMENT9> declaration, DWORD fvf, IDirect3DDevice9* device,
                      LPD3DXMESH* out);

    IDirect3DDevice9* device_ = nullptr;
    // OptimizeInplace puts another buffer here when the vertex count changes.
    IDirect3DVertexBuffer9* vb_ = nullptr;
    IDirect3DIndexBuffer9* ib_ = nullptr;
    IDirect3DVertexDeclaration9* vertexDeclaration_ = nullptr;  // made at the first draw of a mesh without fvf_
    DWORD options_ = 0;
    // Nonzero means DrawSubset selects the layout with SetFVF; zero sends it through
    // vertexDeclaration_. It must change together with declaration_, as in UpdateSemantics.
    DWORD fvf_ = 0;
    // Held without the end marker, which GetDeclaration and DrawSubset add back.
    std::vector<D3DVERTEXELEMENT9> declaration_;
    UINT stride_ = 0;
    DWORD numFaces_ = 0;
    DWORD numVertices_ = 0;
    // One id per face, in index buffer order; numFaces_ entries from Create on.
    std::vector<DWORD> attributes_;
    // Empty means no table: DrawSubset then finds the runs itself.
    std::vector<D3DXATTRIBUTERANGE> attributeTable_;
    bool attributesWritten_ = false;  // locked for writing since the last unlock
};

// Builds a mesh whose faces all have id 0 and whose buffers hold zeros. *out is null unless the
// whole construction succeeds, and the mesh takes its own reference on the device.
HRESULT Mesh::Create(DWORD faces, DWORD vertices, DWORD options, std::vector<D3DVERTEXELEMENT9> declaration, DWORD fvf,
                     IDirect3DDevice9* device, Mesh** out) {
    *out = nullptr;
    const UINT stride = VertexSize(declaration);
    if (!device || stride == 0 || faces == 0 || vertices == 0) return D3DERR_INVALIDCALL;
    // A 16-bit index reaches 65535, so 0x10000 vertices are the most such a mesh can address.
    // WriteIndices relies on this when it narrows.
    if (!(options & D3DXMESH_32BIT) && vertices > 0x10000) return D3DERR_INVALIDCALL;
    // The byte counts below are computed in 32 bits, so sizes that would wrap are refused first.
    // Four bytes per index are assumed even for 16-bit meshes, which caps the count at 357913941
    // faces (times 12 is 4294967292).
    if (uint64_t(faces) * 3 * 4 > UINT32_MAX || uint64_t(vertices) * stride > UINT32_MAX) return E_OUTOFMEMORY;
    Mesh* mesh = new (std::nothrow) Mesh();
    if (!mesh) return E_OUTOFMEMORY;
    // The reference is taken before anything that can fail, so the release in the destructor is
    // balanced on the error path too.
    mesh->device_ = device;
    device->AddRef();
    mesh->options_ = options;
    mesh->fvf_ = fvf;
    mesh->declaration_ = std::move(declaration);
    mesh->stride_ = stride;
    mesh->numFaces_ = faces;
    mesh->numVertices_ = vertices;
    HRESULT hr = S_OK;
    try {
        mesh->attributes_.assign(faces, 0);
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
    }
    // CreateVertexBuffer reads device_, options_, fvf_ and stride_, so these must be set by now.
    if (SUCCEEDED(hr)) hr = mesh->CreateVertexBuffer(vertices, &mesh->vb_);
    if (SUCCEEDED(hr)) {
        const UINT indexBytes = mesh->Uses32BitIndices() ? 4 : 2;
        hr = device->CreateIndexBuffer(
            faces * 3 * indexBytes,
            UsageFor(options, D3DXMESH_IB_WRITEONLY, D3DXMESH_IB_DYNAMIC, D3DXMESH_IB_SOFTWAREPROCESSING),
            indexBytes == 4 ? D3DFMT_INDEX32 : D3DFMT_INDEX16,
            PoolFor(options, D3DXMESH_IB_SYSTEMMEM, D3DXMESH_IB_MANAGED), &mesh->ib_, nullptr);
    }
    if (SUCCEEDED(hr)) {
        void* p = nullptr;
        if (SUCCEEDED(hr = mesh->ib_->Lock(0, 0, &p, 0))) {
            // Zeroed indices make each face a degenerate triangle on vertex 0, which is in range
            // because vertices is not zero.
            std::memset(p, 0, faces * 3 * (mesh->Uses32BitIndices() ? 4 : 2));
            mesh->ib_->Unlock();
        }
    }
    if (FAILED(hr)) {
        // The destructor copes with a half-built mesh, since ReleaseAndClear skips the pointers
        // that are still null.
        mesh->Release();
        return hr;
    }
    *out = mesh;
    return S_OK;
}

// Makes a zero-filled buffer with this mesh's stride and options but a count of its own.
// OptimizeInplace depends on that: it needs a buffer for the new count while numVertices_ still
// holds the old one.
HRESULT Mesh::CreateVertexBuffer(DWORD vertices, IDirect3DVertexBuffer9** out) {
    HRESULT hr = device_->CreateVertexBuffer(
        vertices * stride_,
        UsageFor(options_, D3DXMESH_VB_WRITEONLY, D3DXMESH_VB_DYNAMIC, D3DXMESH_VB_SOFTWAREPROCESSING), fvf_,
        PoolFor(options_, D3DXMESH_VB_SYSTEMMEM, D3DXMESH_VB_MANAGED), out, nullptr);
    if (FAILED(hr)) return hr;
    void* p = nullptr;
    if (FAILED(hr = (*out)->Lock(0, 0, &p, 0))) return hr;
    std::memset(p, 0, vertices * stride_);
    (*out)->Unlock();
    return S_OK;
}

// The device goes last, after the objects that were made from it.
Mesh::~Mesh() {
    ReleaseAndClear(vertexDeclaration_);
    ReleaseAndClear(vb_);
    ReleaseAndClear(ib_);
    ReleaseAndClear(device_);
}

HRESULT Mesh::DrawSubset(DWORD AttribId) {
    // With an attribute table the ranges come from it; without one, every run
    // of consecutive faces with this id is drawn.
    std::vector<D3DXATTRIBUTERANGE> ranges;
    if (!attributeTable_.empty()) {
        // An id may own several ranges in the table, and all of them are drawn. Ranges without
        // faces are left out, as they would give an empty draw call.
        for (const D3DXATTRIBUTERANGE& r : attributeTable_)
            if (r.AttribId == AttribId && r.FaceCount) ranges.push_back(r);
    } else {
        // The indices are needed here just to find the span of vertices each run touches.
        std::vector<uint32_t> indices;
        if (HRESULT hr = ReadIndices(indices); FAILED(hr)) return hr;
        // The loop has no step of its own: f moves by one past a foreign face, or to the end of a
        // run.
        for (DWORD f = 0; f < numFaces_;) {
            if (attributes_[f] != AttribId) {
                ++f;
                continue;
            }
            DWORD end = f;
            while (end < numFaces_ && attributes_[end] == AttribId) ++end;
            // For a run of faces 2 and 3, f = 2 and end = 4, so six indices starting at 6 are
            // examined. If they are 4 5 6 6 5 9, the range gets VertexStart 4 and VertexCount 6.
            // The run holds at least one face, so minmax_element has something to point at.
            const auto run = std::span(indices).subspan(f * 3, (end - f) * 3);
            const auto [lo, hi] = std::minmax_element(run.begin(), run.end());
            ranges.push_back({AttribId, f, end - f, *lo, *hi - *lo + 1});
            f = end;
        }
    }
    // An id that no face uses is a success, and the device state is not touched.
    if (ranges.empty()) return S_OK;
    if (fvf_) {
        device_->SetFVF(fvf_);
    } else {
        // Made once and kept until UpdateSemantics or the destructor drops it.
        if (!vertexDeclaration_) {
            std::vector<D3DVERTEXELEMENT9> terminated = declaration_;
            terminated.push_back(D3DDECL_END());
            if (HRESULT hr = device_->CreateVertexDeclaration(terminated.data(), &vertexDeclaration_); FAILED(hr))
                return hr;
        }
        device_->SetVertexDeclaration(vertexDeclaration_);
    }
    // The stream, indices and vertex layout stay set on the device after the call; nothing
    // restores the earlier ones.
    device_->SetStreamSource(0, vb_, 0, stride_);
    device_->SetIndices(ib_);
    HRESULT result = S_OK;
    for (const D3DXATTRIBUTERANGE& r : ranges) {
        // The base vertex is 0 because indices count from the start of the buffer. VertexStart and
        // VertexCount only tell the device which vertices the call may use.
        const HRESULT hr = device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, r.VertexStart, r.VertexCount,
                                                         r.FaceStart * 3, r.FaceCount);
        // A failed range does not stop the rest; the last failure is what the caller gets.
        if (FAILED(hr)) result = hr;
    }
    return result;
}

// The array must have room for the elements plus the end marker written after them.
HRESULT Mesh::GetDeclaration(D3DVERTEXELEMENT9 Declaration[MAX_FVF_DECL_SIZE]) {
    if (!Declaration) return D3DERR_INVALIDCALL;
    std::copy(declaration_.begin(), declaration_.end(), Declaration);
    Declaration[declaration_.size()] = D3DVERTEXELEMENT9 D3DDECL_END();
    return S_OK;
}

HRESULT Mesh::GetDevice(LPDIRECT3DDEVICE9* ppDevice) {
    if (!ppDevice) return D3DERR_INVALIDCALL;
    *ppDevice = device_;
    // The caller owns this reference and must release it; the two buffer getters below work the
    // same way.
    device_->AddRef();
    return S_OK;
}

// A buffer obtained here can stop being the mesh's own: OptimizeInplace may replace vb_, and the
// caller's reference then keeps the old one alive.
HRESULT Mesh::GetVertexBuffer(LPDIRECT3DVERTEXBUFFER9* ppVB) {
    if (!ppVB) return D3DERR_INVALIDCALL;
    *ppVB = vb_;
    vb_->AddRef();
    return S_OK;
}

HRESULT Mesh::GetIndexBuffer(LPDIRECT3DINDEXBUFFER9* ppIB) {
    if (!ppIB) return D3DERR_INVALIDCALL;
    *ppIB = ib_;
    ib_->AddRef();
    return S_OK;
}

HRESULT Mesh::LockVertexBuffer(DWORD Flags, LPVOID* ppData) {
    if (!ppData) return D3DERR_INVALIDCALL;
    // Offset and size 0 lock the whole buffer. Flags go to Direct3D as they are.
    return vb_->Lock(0, 0, ppData, Flags);
}

HRESULT Mesh::LockIndexBuffer(DWORD Flags, LPVOID* ppData) {
    if (!ppData) return D3DERR_INVALIDCALL;
    return ib_->Lock(0, 0, ppData, Flags);
}

// Hands out a pointer straight into attributes_. It must not be used after OptimizeInplace, which
// replaces that storage.
HRESULT Mesh::LockAttributeBuffer(DWORD Flags, DWORD** ppData) {
    if (!ppData) return D3DERR_INVALIDCALL;
    // Noted at lock time because the unlock call gets no flags. A later read-only lock does not
    // reset it, so an earlier write is still seen.
    if (!(Flags & D3DLOCK_READONLY)) attributesWritten_ = true;
    *ppData = attributes_.data();
    return S_OK;
}

HRESULT Mesh::UnlockAttributeBuffer() {
    // A table made for the old ids would draw faces in their old subsets: it
    // is rebuilt from the buffer, and dropped when an id comes back in a second
    // run (DrawSubset then scans the buffer) until faces are sorted again.
    if (attributesWritten_ && !attributeTable_.empty()) {
        // A mesh without a table does not gain one here, and a failed index read drops the table
        // too, so DrawSubset falls back to the ids. Changing ids 0 0 1 1 to 0 1 0 1, for instance,
        // brings 0 back in a second run and loses the table.
        std::vector<uint32_t> indices;
        attributeTable_ =
            SUCCEEDED(ReadIndices(indices)) ? AttributeRuns(indices, attributes_) : std::vector<D3DXATTRIBUTERANGE>{};
    }
    attributesWritten_ = false;
    return S_OK;
}

// A null pAttribTable asks for the count alone. The size is output only and not read as a
// capacity, so the array must hold the full table: ask for the count first.
HRESULT Mesh::GetAttributeTable(D3DXATTRIBUTERANGE* pAttribTable, DWORD* pAttribTableSize) {
    if (!pAttribTableSize) return D3DERR_INVALIDCALL;
    if (pAttribTable) std::copy(attributeTable_.begin(), attributeTable_.end(), pAttribTable);
    *pAttribTableSize = static_cast<DWORD>(attributeTable_.size());
    return S_OK;
}

HRESULT Mesh::SetAttributeTable(const D3DXATTRIBUTERANGE* pAttribTable, DWORD cAttribTableSize) {
    if (cAttribTableSize && !pAttribTable) return D3DERR_INVALIDCALL;
    // The whole input is checked before the table is replaced, so a bad range leaves the old table
    // in force. The ranges are not compared with attributes_, though DrawSubset will follow them
    // rather than the ids.
    for (DWORD i = 0; i < cAttribTableSize; ++i) {
        const D3DXATTRIBUTERANGE& r = pAttribTable[i];
        // The sums are 64-bit because a 32-bit one could wrap: FaceStart 0xFFFFFFFF with FaceCount
        // 2 would come out as 1 and pass.
        if (uint64_t(r.FaceStart) + r.FaceCount > numFaces_ || uint64_t(r.VertexStart) + r.VertexCount > numVertices_)
            return D3DERR_INVALIDCALL;
    }
    // A size of 0 empties the table, which returns DrawSubset to scanning the ids.
    attributeTable_.assign(pAttribTable, pAttribTable + cAttribTableSize);
    return S_OK;
}

// Gives the rest of the class one index width to work with: 16-bit buffers are widened, 32-bit
// ones copied as they are. The values are not checked against numVertices_.
HRESULT Mesh::ReadIndices(std::vector<uint32_t>& out) {
    void* p = nullptr;
    HRESULT hr = ib_->Lock(0, 0, &p, D3DLOCK_READONLY);
    if (FAILED(hr)) return hr;
    out.resize(size_t(numFaces_) * 3);
    if (Uses32BitIndices())
        std::memcpy(out.data(), p, out.size() * 4);
    else
        std::copy_n(static_cast<const uint16_t*>(p), out.size(), out.begin());
    ib_->Unlock();
    return S_OK;
}

// Expects no more than numFaces_ * 3 entries, the size the buffer was made with. Narrowing to 16
// bits loses nothing for indices below numVertices_, since Create limits such meshes to 0x10000
// vertices.
HRESULT Mesh::WriteIndices(std::span<const uint32_t> indices) {
    void* p = nullptr;
    HRESULT hr = ib_->Lock(0, 0, &p, 0);
    if (FAILED(hr)) return hr;
    if (Uses32BitIndices())
        std::memcpy(p, indices.data(), indices.size_bytes());
    else
        std::transform(indices.begin(), indices.end(), static_cast<uint16_t*>(p),
                       [](uint32_t i) { return static_cast<uint16_t>(i); });
    ib_->Unlock();
    return S_OK;
}

// Collects the positions into a packed array. Only float positions of three or four components are
// accepted, as the bytes are copied without conversion.
HRESULT Mesh::ReadPositions(std::vector<D3DXVECTOR3>& out) {
    const D3DVERTEXELEMENT9* position = FindElement(declaration_, D3DDECLUSAGE_POSITION, 0);
    if (!position || (position->Type != D3DDECLTYPE_FLOAT3 && position->Type != D3DDECLTYPE_FLOAT4))
        return D3DERR_INVALIDCALL;
    void* p = nullptr;
    HRESULT hr = vb_->Lock(0, 0, &p, D3DLOCK_READONLY);
    if (FAILED(hr)) return hr;
    out.resize(numVertices_);
    // Copies 12 bytes per vertex, so the fourth component of a FLOAT4 is left behind. With stride
    // 32 and offset 0, vertex 2 is read from byte 64.
    for (DWORD v = 0; v < numVertices_; ++v)
        std::memcpy(&out[v], static_cast<const std::byte*>(p) + size_t(v) * stride_ + position->Offset,
                    sizeof(D3DXVECTOR3));
    vb_->Unlock();
    return S_OK;
}

// pPRep, when given, has one entry per vertex, and pAdjacency receives three per face.
HRESULT Mesh::ConvertPointRepsToAdjacency(const DWORD* pPRep, DWORD* pAdjacency) {
    if (!pAdjacency) return D3DERR_INVALIDCALL;
    std::vector<uint32_t> indices;
    if (HRESULT hr = ReadIndices(indices); FAILED(hr)) return hr;
    std::vector<DWORD> identity;
    std::span<const DWORD> reps;
    if (pPRep) {
        reps = std::span(pPRep, numVertices_);
    } else {
        // Without representatives each vertex stands for itself, so faces count as neighbours
        // through shared indices, not through equal positions. identity is declared outside this
        // block because reps only views it.
        identity.resize(numVertices_);
        for (DWORD v = 0; v < numVertices_; ++v) identity[v] = v;
        reps = identity;
    }
    AdjacencyFromPointReps(indices, reps, std::span(pAdjacency, size_t(numFaces_) * 3));
    return S_OK;
}

HRESULT Mesh::ConvertAdjacencyToPointReps(const DWORD* pAdjacency, DWORD* pPRep) {
    // Representatives from the adjacency alone: the corners that two adjacent
    // faces share name one point; each point takes its lowest vertex.
    if (!pAdjacency || !pPRep) return D3DERR_INVALIDCALL;
    std::vector<uint32_t> indices;
    if (HRESULT hr = ReadIndices(indices); FAILED(hr)) return hr;
    // A union-find forest over the vertices: parent[v] == v marks a root, and at the start each
    // vertex is its own point.
    std::vector<DWORD> parent(numVertices_);
    for (DWORD v = 0; v < numVertices_; ++v) parent[v] = v;
    // Shortens the path while walking it, pointing each visited vertex at its grandparent, which
    // keeps long chains cheap.
    auto find = [&](DWORD v) {
        while (parent[v] != v) v = parent[v] = parent[parent[v]];
        return v;
    };
    auto unite = [&](DWORD a, DWORD b) {
        a = find(a), b = find(b);
        // The higher root is hung under the lower one, so a root is the lowest vertex of its set.
        // That is what makes find(v) the representative promised above.
        if (a != b) parent[std::max(a, b)] = std::min(a, b);
    };
    for (DWORD f = 0; f < numFaces_; ++f)
        for (int k = 0; k < 3; ++k) {
            const DWORD g = pAdjacency[f * 3 + k];
            // Any value that is not a face number, such as kNoNeighbour, marks an edge with no
            // face across it.
            if (g >= numFaces_) continue;
            // Edge k of a face runs from corner k to corner k + 1, with corner 2 wrapping round to
            // 0.
            const uint32_t a = indices[f * 3 + k], b = indices[f * 3 + (k + 1) % 3];
            for (int l = 0; l < 3; ++l)
                if (pAdjacency[g * 3 + l] == f) {
                    // Neighbours run along a shared edge in opposite directions, so the start of
                    // one meets the end of the other. Take faces (0,1,2) and (3,4,5) joined at
                    // edge 0 of both: 0 is united with 4 and 1 with 3, which gives representatives
                    // 0 1 2 1 0 5.
                    unite(a, indices[g * 3 + (l + 1) % 3]);
                    unite(b, indices[g * 3 + l]);
                }
        }
    for (DWORD v = 0; v < numVertices_; ++v) pPRep[v] = find(v);
    return S_OK;
}

// Vertices are first merged into points by position, then ConvertPointRepsToAdjacency links faces
// over those points. This finds neighbours even where an edge has duplicate vertices. An Epsilon
// of 0 is allowed, a negative one is not.
HRESULT Mesh::GenerateAdjacency(FLOAT Epsilon, DWORD* pAdjacency) {
    if (!pAdjacency || Epsilon < 0) return D3DERR_INVALIDCALL;
    std::vector<D3DXVECTOR3> positions;
    if (HRESULT hr = ReadPositions(positions); FAILED(hr)) return hr;
    const std::vector<DWORD> reps = PointRepsFromPositions(positions, Epsilon);
    return ConvertPointRepsToAdjacency(reps.data(), pAdjacency);
}

HRESULT Mesh::UpdateSemantics(D3DVERTEXELEMENT9 Declaration[MAX_FVF_DECL_SIZE]) {
    // New names for the same bytes: the vertex size must stay as it is.
    std::vector<D3DVERTEXELEMENT9> declaration = MeshDeclaration(Declaration);
    if (declaration.empty() || VertexSize(declaration) != stride_) return D3DERR_INVALIDCALL;
    // Worked out before the move below empties the local list. An outdated fvf_ would make
    // DrawSubset read the vertices by the old layout.
    fvf_ = FvfOfDeclaration(declaration);
    declaration_ = std::move(declaration);
    // The cached object describes the old elements; the next draw that needs one makes it again.
    ReleaseAndClear(vertexDeclaration_);
    return S_OK;
}

// Creates a mesh of the same face and vertex counts, then copies indices and converts vertices
// into the new layout. The options may differ, so the index width may change, and Create refuses
// 16-bit indices if there are too many vertices. *out is null on failure once out itself has been
// accepted.
HRESULT Mesh::CloneInto(DWORD options, std::vector<D3DVERTEXELEMENT9> declaration, DWORD fvf, IDirect3DDevice9* device,
                        LPD3DXMESH* out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (!device || !CanConvert(declaration_, declaration)) return D3DERR_INVALIDCALL;
    Mesh* clone = nullptr;
    HRESULT hr = Create(numFaces_, numVertices_, options, std::move(declaration), fvf, device, &clone);
    if (FAILED(hr)) return hr;
    std::vector<uint32_t> indices;
    void *src = nullptr, *dst = nullptr;
    // Indices pass through the 32-bit form, so source and clone need not store the same width.
    if (SUCCEEDED(hr = ReadIndices(indices))) hr = clone->WriteIndices(indices);
    // Each buffer is unlocked only inside the branch where its own lock succeeded, and a failure
    // in either lands in hr for the cleanup below.
    if (SUCCEEDED(hr) && SUCCEEDED(hr = vb_->Lock(0, 0, &src, D3DLOCK_READONLY))) {
        if (SUCCEEDED(hr = clone->vb_->Lock(0, 0, &dst, 0))) {
            ConvertVertices(declaration_, stride_, static_cast<const std::byte*>(src), clone->declaration_,
                            clone->stride_, static_cast<std::byte*>(dst), numVertices_);
            clone->vb_->Unlock();
        }
        vb_->Unlock();
    }
    if (FAILED(hr)) {
        clone->Release();
        return hr;
    }
    // Faces and vertices keep their order in a clone, so the ids and the ranges of the table are
    // valid for it unchanged.
    clone->attributes_ = attributes_;
    clone->attributeTable_ = attributeTable_;
    *out = clone;
    return S_OK;
}

HRESULT Mesh::CloneMeshFVF(DWORD Options, DWORD FVF, LPDIRECT3DDEVICE9 pD3DDevice, LPD3DXMESH* ppCloneMesh) {
    std::vector<D3DVERTEXELEMENT9> declaration = DeclarationOfFvf(FVF);
    if (declaration.empty()) {
        // CloneInto would clear the output, but it is not reached on this path.
        if (ppCloneMesh) *ppCloneMesh = nullptr;
        return D3DERR_INVALIDCALL;
    }
    return CloneInto(Options, std::move(declaration), FVF, pD3DDevice, ppCloneMesh);
}

HRESULT Mesh::CloneMesh(DWORD Options, const D3DVERTEXELEMENT9* pDeclaration, LPDIRECT3DDEVICE9 pD3DDevice,
                        LPD3DXMESH* ppCloneMesh) {
    std::vector<D3DVERTEXELEMENT9> declaration = MeshDeclaration(pDeclaration);
    if (declaration.empty()) {
        if (ppCloneMesh) *ppCloneMesh = nullptr;
        return D3DERR_INVALIDCALL;
    }
    // Computed in a statement of its own: inside the call, the move of declaration could come
    // before it is read.
    const DWORD fvf = FvfOfDeclaration(declaration);
    return CloneInto(Options, std::move(declaration), fvf, pD3DDevice, ppCloneMesh);
}

// Clones first and optimises the clone, so this mesh keeps its order and buffers whatever happens.
HRESULT Mesh::Optimize(DWORD Flags, const DWORD* pAdjacencyIn, DWORD* pAdjacencyOut, DWORD* pFaceRemap,
                       LPD3DXBUFFER* ppVertexRemap, LPD3DXMESH* ppOptMesh) {
    if (!ppOptMesh) return D3DERR_INVALIDCALL;
    // The low bits are D3DXMESH_* options of the new mesh, the high ones D3DXMESHOPT_* flags.
    constexpr DWORD kMeshOptions = 0x000fffff;
    LPD3DXMESH clone = nullptr;
    // The clone gets its options from Flags, not from options_, so a 32-bit mesh needs
    // D3DXMESH_32BIT passed again. Layout and device are those of this mesh.
    HRESULT hr = CloneInto(Flags & kMeshOptions, declaration_, fvf_, device_, &clone);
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

// Plans the new order first, then moves vertices, indices and ids to match it. Both remap arrays
// run from new to old: entry i names the old vertex or face that now sits at i.
HRESULT Mesh::OptimizeInplace(DWORD Flags, const DWORD* pAdjacencyIn, DWORD* pAdjacencyOut, DWORD* pFaceRemap,
                              LPD3DXBUFFER* ppVertexRemap) {
    if (ppVertexRemap) *ppVertexRemap = nullptr;
    std::vector<uint32_t> indices;
    HRESULT hr = ReadIndices(indices);
    if (FAILED(hr)) return hr;
    // The indices become subscripts into newVertexOf further down, so they are checked before
    // anything is changed.
    for (uint32_t i : indices)
        if (i >= numVertices_) return D3DXERR_INVALIDMESH;

    std::vector<DWORD> adjacencyIn;
    // Input adjacency matters only when the caller wants it back renumbered. It is taken now,
    // while buffers and face numbers are still the old ones, and as a copy, so both pointers may
    // name the same array.
    if (pAdjacencyOut) {
        if (pAdjacencyIn) {
            adjacencyIn.assign(pAdjacencyIn, pAdjacencyIn + size_t(numFaces_) * 3);
        } else {
            adjacencyIn.resize(size_t(numFaces_) * 3);
            if (FAILED(hr = GenerateAdjacency(0.0f, adjacencyIn.data()))) return hr;
        }
    }

    OptimizationPlan plan;
    try {
        plan = PlanOptimization(Flags, indices, attributes_, numVertices_);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    const DWORD newVertices = static_cast<DWORD>(plan.vertexRemap.size());
    if (newVertices == 0) return D3DXERR_INVALIDMESH;

    // Vertices into their new places, in a new buffer when the count changed.
    IDirect3DVertexBuffer9* target = vb_;
    // When the count is unchanged, target stays vb_ and the vertices are rearranged in the buffer
    // they already occupy.
    if (newVertices != numVertices_ && FAILED(hr = CreateVertexBuffer(newVertices, &target))) return hr;
    // A full copy of the old vertices is needed because target may be vb_ itself, and writing one
    // vertex could overwrite another still to be moved.
    std::vector<std::byte> old(size_t(numVertices_) * stride_);
    void* p = nullptr;
    if (SUCCEEDED(hr = vb_->Lock(0, 0, &p, D3DLOCK_READONLY))) {
        std::memcpy(old.data(), p, old.size());
        vb_->Unlock();
    }
    if (SUCCEEDED(hr) && SUCCEEDED(hr = target->Lock(0, 0, &p, 0))) {
        for (DWORD v = 0; v < newVertices; ++v)
            std::memcpy(static_cast<std::byte*>(p) + size_t(v) * stride_,
                        old.data() + size_t(plan.vertexRemap[v]) * stride_, stride_);
        target->Unlock();
    }
    if (FAILED(hr)) {
        // target is released only if it is the new buffer; vb_ still belongs to the mesh.
        if (target != vb_) target->Release();
        return hr;
    }
    if (target != vb_) {
        // The mesh's one reference passes to the new buffer, and only after its contents are
        // complete.
        vb_->Release();
        vb_ = target;
    }

    // The remaps are inverted to get from old numbers to new. A vertexRemap of 2 0 over three old
    // vertices gives newVertexOf = 1, kNoNeighbour, 0, so an index of 2 becomes 0 and vertex 1 has
    // been dropped.
    std::vector<DWORD> newVertexOf(numVertices_, kNoNeighbour), newFaceOf(numFaces_);
    for (DWORD v = 0; v < newVertices; ++v) newVertexOf[plan.vertexRemap[v]] = v;
    for (DWORD f = 0; f < numFaces_; ++f) newFaceOf[plan.faceRemap[f]] = f;
    std::vector<uint32_t> newIndices(indices.size());
    std::vector<DWORD> newAttributes(numFaces_);
    for (DWORD f = 0; f < numFaces_; ++f) {
        const DWORD from = plan.faceRemap[f];
        newAttributes[f] = attributes_[from];
        // Corners keep their order within the face, which preserves its winding and lets adjacency
        // entry k still belong to edge k.
        for (int k = 0; k < 3; ++k) newIndices[f * 3 + k] = newVertexOf[indices[from * 3 + k]];
        if (pAdjacencyOut)
            for (int k = 0; k < 3; ++k) {
                const DWORD n = adjacencyIn[from * 3 + k];
                // Neighbours are stored as old face numbers and need renumbering too. Entries that
                // are no face number become kNoNeighbour.
                pAdjacencyOut[f * 3 + k] = n < numFaces_ ? newFaceOf[n] : kNoNeighbour;
            }
    }
    // Updated only now, since the vertex copy and newVertexOf were sized by the old count.
    numVertices_ = newVertices;
    attributes_ = std::move(newAttributes);
    if (FAILED(hr = WriteIndices(newIndices))) return hr;
    // With one of these flags the plan supplies the table. Otherwise an existing table is rebuilt,
    // because its vertex ranges refer to the old numbering, and a mesh without one stays without.
    if (Flags & (D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_STRIPREORDER))
        attributeTable_ = std::move(plan.attributeTable);
    else if (!attributeTable_.empty())
        attributeTable_ = AttributeRuns(newIndices, attributes_);

    // The caller's array needs one entry per face.
    if (pFaceRemap) std::copy(plan.faceRemap.begin(), plan.faceRemap.end(), pFaceRemap);
    if (ppVertexRemap) {
        if (FAILED(hr = D3DXCreateBuffer(newVertices * sizeof(DWORD), ppVertexRemap))) return hr;
        // The buffer holds one DWORD per new vertex, giving its old number, and belongs to the
        // caller.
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
    // Create nulls mesh at the start and sets it only on success, so *ppMesh is null whenever an
    // error is returned.
    const HRESULT hr = umbra::d3dx::Mesh::Create(NumFaces, NumVertices, Options, umbra::d3dx::DeclarationOfFvf(FVF),
                                                 FVF, pD3DDevice, &mesh);
    *ppMesh = mesh;
    return hr;
}

HRESULT WINAPI D3DXCreateMesh(DWORD NumFaces, DWORD NumVertices, DWORD Options, const D3DVERTEXELEMENT9* pDeclaration,
                              LPDIRECT3DDEVICE9 pD3DDevice, LPD3DXMESH* ppMesh) {
    if (!ppMesh) return D3DERR_INVALIDCALL;
    std::vector<D3DVERTEXELEMENT9> declaration = umbra::d3dx::MeshDeclaration(pDeclaration);
    // The format is looked up before declaration is moved into Create. It is 0 when no flexible
    // format fits, and such a mesh is drawn through a vertex declaration.
    const DWORD fvf = umbra::d3dx::FvfOfDeclaration(declaration);
    umbra::d3dx::Mesh* mesh = nullptr;
    const HRESULT hr =
        umbra::d3dx::Mesh::Create(NumFaces, NumVertices, Options, std::move(declaration), fvf, pD3DDevice, &mesh);
    *ppMesh = mesh;
    return hr;
}
