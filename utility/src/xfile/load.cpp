// D3DXLoadMeshFromXA and D3DXLoadMeshFromXInMemory: a parsed .x file turned
// into a mesh with its adjacency and material buffers.
#include "xfile/xfile.h"

#include "common/file.h"
#include "mesh/fvf.h"
#include "mesh/topology.h"

#include <cstring>
#include <string>

namespace umbra::d3dx::xfile {
namespace {

// Packs everything into one buffer: first the array of material records, then the texture names as
// zero-terminated strings. The name pointers lead into the same buffer, so releasing it frees
// records and names together, and the names must not be used after that.
HRESULT MaterialBuffer(const std::vector<Material>& materials, ID3DXBuffer** out) {
    size_t bytes = materials.size() * sizeof(D3DXMATERIAL);
    // The sizing has to match the copying below byte for byte. A texture named "a.bmp" adds 5 + 1
    // = 6 bytes, while a material without a texture adds none and gets a null name pointer.
    for (const Material& m : materials)
        if (m.hasTexture) bytes += m.texture.size() + 1;
    HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(bytes), out);
    if (FAILED(hr)) return hr;
    auto* records = static_cast<D3DXMATERIAL*>((*out)->GetBufferPointer());
    char* names = reinterpret_cast<char*>(records + materials.size());
    for (size_t i = 0; i < materials.size(); ++i) {
        records[i].MatD3D = materials[i].material;
        records[i].pTextureFilename = nullptr;
        if (materials[i].hasTexture) {
            std::memcpy(names, materials[i].texture.c_str(), materials[i].texture.size() + 1);
            records[i].pTextureFilename = names;
            names += materials[i].texture.size() + 1;
        }
    }
    return S_OK;
}

// Writes vertices, indices, attributes and the attribute table, in that order. The mesh must have
// been created from the same Fvf(), face count and vertex count, as these fix the stride and the
// buffer sizes. On failure the caller releases the mesh.
HRESULT FillMesh(const MeshData& d, ID3DXMesh* mesh) {
    const FvfLayout layout = FvfLayoutOf(d.Fvf());
    std::byte* v = nullptr;
    HRESULT hr = mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&v));
    if (FAILED(hr)) return hr;
    // Normals, colours and texture coordinates are optional: each array is either empty or has an
    // entry for each position. The offsets come from the FVF layout, and `v` moves on by the full
    // vertex size.
    for (size_t i = 0; i < d.positions.size(); ++i, v += layout.size) {
        std::memcpy(v, &d.positions[i], 12);
        if (!d.normals.empty()) std::memcpy(v + layout.normal, &d.normals[i], 12);
        if (!d.colors.empty()) std::memcpy(v + layout.diffuse, &d.colors[i], 4);
        if (!d.texcoords.empty()) std::memcpy(v + layout.texOffset[0], &d.texcoords[i], 8);
    }
    mesh->UnlockVertexBuffer();

    void* ib = nullptr;
    if (FAILED(hr = mesh->LockIndexBuffer(0, &ib))) return hr;
    // The mesh's own options decide the index width. Narrowing to 16 bits loses nothing, because
    // the loader requests 32-bit indices above 0xFFFF vertices; at that limit the highest index is
    // 65534.
    if (mesh->GetOptions() & D3DXMESH_32BIT)
        std::memcpy(ib, d.indices.data(), d.indices.size() * 4);
    else
        for (size_t i = 0; i < d.indices.size(); ++i)
            static_cast<uint16_t*>(ib)[i] = static_cast<uint16_t>(d.indices[i]);
    mesh->UnlockIndexBuffer();

    DWORD* attributes = nullptr;
    if (FAILED(hr = mesh->LockAttributeBuffer(0, &attributes))) return hr;
    std::copy(d.attributes.begin(), d.attributes.end(), attributes);
    mesh->UnlockAttributeBuffer();
    // The table is computed from the parsed arrays, so the buffers need not be locked again for
    // reading.
    const std::vector<D3DXATTRIBUTERANGE> table = AttributeRuns(d.indices, d.attributes);
    return mesh->SetAttributeTable(table.data(), static_cast<DWORD>(table.size()));
}

}  // namespace
}  // namespace umbra::d3dx::xfile

using namespace umbra::d3dx;
using namespace umbra::d3dx::xfile;

HRESULT WINAPI D3DXLoadMeshFromXInMemory(LPCVOID Memory, DWORD SizeOfMemory, DWORD Options,
                                         LPDIRECT3DDEVICE9 pD3DDevice, LPD3DXBUFFER* ppAdjacency,
                                         LPD3DXBUFFER* ppMaterials, LPD3DXBUFFER* ppEffectInstances,
                                         DWORD* pNumMaterials, LPD3DXMESH* ppMesh) {
    // The optional outputs are cleared before the arguments are checked, so they are null after a
    // rejected call too.
    for (LPD3DXBUFFER* out : {ppAdjacency, ppMaterials, ppEffectInstances})
        if (out) *out = nullptr;
    if (!ppMesh || !pD3DDevice || (!Memory && SizeOfMemory)) return D3DERR_INVALIDCALL;
    *ppMesh = nullptr;

    MeshData data;
    HRESULT hr = ParseXFile({static_cast<const std::byte*>(Memory), SizeOfMemory}, data);
    if (FAILED(hr)) return hr;
    // There is one attribute per triangle, so their count is the face count, and the index array
    // holds three times as many entries.
    const DWORD faces = static_cast<DWORD>(data.attributes.size());
    const DWORD vertices = static_cast<DWORD>(data.positions.size());
    // More vertices than 16-bit indices reach: the mesh gets 32-bit indices
    // rather than failing.
    if (vertices > 0xFFFF) Options |= D3DXMESH_32BIT;

    // Results are collected in local pointers and handed over only when everything has succeeded,
    // so the caller does not receive a partial set.
    ID3DXMesh* mesh = nullptr;
    ID3DXBuffer *adjacency = nullptr, *materials = nullptr, *instances = nullptr;
    hr = D3DXCreateMeshFVF(faces, vertices, Options, data.Fvf(), pD3DDevice, &mesh);
    if (SUCCEEDED(hr)) hr = FillMesh(data, mesh);
    // The inner assignment keeps a failed allocation in `hr`, which makes the later steps skip
    // themselves. The buffer holds three DWORDs per triangle, one per edge.
    if (SUCCEEDED(hr) && ppAdjacency && SUCCEEDED(hr = D3DXCreateBuffer(faces * 3 * sizeof(DWORD), &adjacency))) {
        try {
            // Adjacency starts from positions instead of raw indices, so triangles can be
            // neighbours even where a shared corner is stored as separate vertices, for example
            // with different normals.
            const std::vector<DWORD> reps = PointRepsFromPositions(data.positions, 0.0f);
            AdjacencyFromPointReps(data.indices, reps,
                                   {static_cast<DWORD*>(adjacency->GetBufferPointer()), size_t(faces) * 3});
        } catch (const std::bad_alloc&) {
            hr = E_OUTOFMEMORY;
        }
    }
    if (SUCCEEDED(hr) && ppMaterials) hr = MaterialBuffer(data.materials, &materials);
    if (SUCCEEDED(hr) && ppEffectInstances)
        hr = D3DXCreateBuffer(static_cast<DWORD>(data.materials.size() * sizeof(D3DXEFFECTINSTANCE)), &instances);
    // Pointers for steps that were skipped or not asked for are still null and are passed over.
    if (FAILED(hr)) {
        for (IUnknown* p : {static_cast<IUnknown*>(mesh), static_cast<IUnknown*>(adjacency),
                            static_cast<IUnknown*>(materials), static_cast<IUnknown*>(instances)})
            if (p) p->Release();
        return hr;
    }
    if (ppAdjacency) *ppAdjacency = adjacency;
    if (ppMaterials) *ppMaterials = materials;
    if (ppEffectInstances) *ppEffectInstances = instances;
    if (pNumMaterials) *pNumMaterials = static_cast<DWORD>(data.materials.size());
    *ppMesh = mesh;
    return S_OK;
}

HRESULT WINAPI D3DXLoadMeshFromXA(LPCSTR pFilename, DWORD Options, LPDIRECT3DDEVICE9 pD3DDevice,
                                  LPD3DXBUFFER* ppAdjacency, LPD3DXBUFFER* ppMaterials, LPD3DXBUFFER* ppEffectInstances,
                                  DWORD* pNumMaterials, LPD3DXMESH* ppMesh) {
    if (!pFilename) return D3DERR_INVALIDCALL;
    std::vector<std::byte> bytes;
    // The in-memory loader clears the outputs itself, but a failed read never gets there, so they
    // are cleared here.
    if (HRESULT hr = ReadWholeFile(pFilename, kMaxFileBytes, bytes); FAILED(hr)) {
        for (LPD3DXBUFFER* out : {ppAdjacency, ppMaterials, ppEffectInstances})
            if (out) *out = nullptr;
        if (ppMesh) *ppMesh = nullptr;
        return hr;
    }
    return D3DXLoadMeshFromXInMemory(bytes.data(), static_cast<DWORD>(bytes.size()), Options, pD3DDevice, ppAdjacency,
                                     ppMaterials, ppEffectInstances, pNumMaterials, ppMesh);
}
