// Fuzz target for meshes built from .x files: any bytes through
// D3DXLoadMeshFromXInMemory on a headless device, then what a program does
// with such a mesh: its adjacency, its attribute table, OptimizeInplace,
// normals, and drawing every subset. Each result must be consistent.
#include <d3dx9.h>

#include "fuzz_device.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Works in every build, unlike assert, so calls with needed side effects, such as locking a
// buffer, can stand inside the condition.
void Check(bool ok) {
    if (!ok) std::abort();
}

// Marks an edge with no neighbouring face in adjacency data, and is also accepted as an empty
// entry in the vertex remap.
constexpr DWORD kNone = 0xFFFFFFFF;

void CheckAdjacency(const std::vector<DWORD>& adjacency, DWORD faces) {
    for (DWORD a : adjacency) Check(a == kNone || a < faces);
}

// Indices within the vertices, attribute ranges within the faces and vertices.
void CheckMesh(ID3DXMesh* mesh) {
    const DWORD faces = mesh->GetNumFaces(), vertices = mesh->GetNumVertices();
    // The index width is read from the finished mesh, so the cast below matches the buffer as it
    // really is.
    const bool wide = mesh->GetOptions() & D3DXMESH_32BIT;
    void* ib = nullptr;
    Check(SUCCEEDED(mesh->LockIndexBuffer(D3DLOCK_READONLY, &ib)));
    for (size_t i = 0; i < size_t(faces) * 3; ++i)
        Check((wide ? static_cast<const uint32_t*>(ib)[i] : static_cast<const uint16_t*>(ib)[i]) < vertices);
    mesh->UnlockIndexBuffer();
    DWORD count = 0;
    // With a null table the call only reports the count. Zero is accepted: a mesh may have no
    // attribute table yet.
    Check(SUCCEEDED(mesh->GetAttributeTable(nullptr, &count)));
    std::vector<D3DXATTRIBUTERANGE> table(count);
    if (count) Check(SUCCEEDED(mesh->GetAttributeTable(table.data(), &count)));
    for (const D3DXATTRIBUTERANGE& r : table) {
        // Summed in 64 bits because a DWORD sum could wrap: a start of 0xFFFFFFFF plus a count of
        // 2 would become 1 and pass.
        Check(uint64_t(r.FaceStart) + r.FaceCount <= faces);
        Check(uint64_t(r.VertexStart) + r.VertexCount <= vertices);
    }
}

void Draw(IDirect3DDevice9* device, ID3DXMesh* mesh, DWORD materials) {
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    for (D3DTRANSFORMSTATETYPE t : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION}) device->SetTransform(t, &identity);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    if (SUCCEEDED(device->BeginScene())) {
        // The cap bounds the work per input: with 20 materials only subsets 0 to 7 are drawn.
        for (DWORD i = 0; i < std::min<DWORD>(materials, 8); ++i) mesh->DrawSubset(i);
        device->EndScene();
    }
    device->Present(nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    IDirect3DDevice9* device = umbra_fuzz::FuzzDevice();
    // The last byte also picks the mesh's options, as callers pass them.
    const uint8_t pick = size ? data[size - 1] : 0;
    // Each bit of the byte is one choice here or further down. 43 (32 + 8 + 2 + 1) gives 32-bit
    // indices, managed memory, a zero epsilon, vertex cache order and ignored vertices, without
    // compaction. Empty input gives 0.
    const DWORD options = ((pick & 1) ? D3DXMESH_32BIT : 0) | ((pick & 2) ? D3DXMESH_MANAGED : D3DXMESH_SYSTEMMEM);
    ID3DXMesh* mesh = nullptr;
    ID3DXBuffer *adjacencyBuffer = nullptr, *materials = nullptr, *instances = nullptr;
    DWORD materialCount = 0;
    if (FAILED(D3DXLoadMeshFromXInMemory(data, DWORD(size), options, device, &adjacencyBuffer, &materials, &instances,
                                         &materialCount, &mesh)))
        return 0;
    // Taken before optimisation, which can change the vertex count; the vertex remap below is
    // checked against this old count.
    const DWORD faces = mesh->GetNumFaces(), vertices = mesh->GetNumVertices();
    Check(adjacencyBuffer && materials && instances && materialCount >= 1);
    // Three neighbours per face, so 12 faces need 144 bytes. This must precede the copy, which
    // reads that many bytes from the buffer.
    Check(adjacencyBuffer->GetBufferSize() == faces * 3 * sizeof(DWORD));
    std::vector<DWORD> adjacency(faces * 3);
    std::memcpy(adjacency.data(), adjacencyBuffer->GetBufferPointer(), adjacency.size() * sizeof(DWORD));
    CheckAdjacency(adjacency, faces);
    const auto* records = static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer());
    for (DWORD i = 0; i < materialCount; ++i)
        if (records[i].pTextureFilename) Check(std::strlen(records[i].pTextureFilename) < materials->GetBufferSize());
    CheckMesh(mesh);

    std::vector<DWORD> generated(faces * 3);
    // Failure is tolerated. The result is only range-checked; later steps use the adjacency that
    // came with the mesh.
    if (SUCCEEDED(mesh->GenerateAdjacency(pick & 4 ? 0.001f : 0.0f, generated.data())))
        CheckAdjacency(generated, faces);
    // Normals can only be written when the vertex format has room for them.
    if (mesh->GetFVF() & D3DFVF_NORMAL) D3DXComputeNormals(mesh, adjacency.data());
    Draw(device, mesh, materialCount);

    // Optimised in place: the face remap is a permutation and the vertex
    // remap names old vertices; what is left is still consistent.
    std::vector<DWORD> adjacencyOut(faces * 3), faceRemap(faces);
    ID3DXBuffer* vertexRemap = nullptr;
    // The bit chooses between vertex cache and strip order because D3DX does not allow both
    // together.
    const DWORD flags = D3DXMESHOPT_ATTRSORT | (pick & 8 ? D3DXMESHOPT_VERTEXCACHE : D3DXMESHOPT_STRIPREORDER) |
                        (pick & 16 ? D3DXMESHOPT_COMPACT : 0) | (pick & 32 ? D3DXMESHOPT_IGNOREVERTS : 0);
    if (SUCCEEDED(
            mesh->OptimizeInplace(flags, adjacency.data(), adjacencyOut.data(), faceRemap.data(), &vertexRemap))) {
        CheckAdjacency(adjacencyOut, faces);
        std::vector<bool> seen(faces);
        for (DWORD f : faceRemap) {
            // The range test comes first, as it guards the lookup. As many entries as faces, all
            // in range and none repeated, make a permutation: for three faces 2, 0, 1 passes,
            // while 2, 0, 2 aborts at the third.
            Check(f < faces && !seen[f]);
            seen[f] = true;
        }
        if (vertexRemap) {
            Check(vertexRemap->GetBufferSize() >= mesh->GetNumVertices() * sizeof(DWORD));
            const auto* remap = static_cast<const DWORD*>(vertexRemap->GetBufferPointer());
            // Indexed by new vertex, holding old ones, hence the two different counts.
            for (DWORD v = 0; v < mesh->GetNumVertices(); ++v) Check(remap[v] == kNone || remap[v] < vertices);
            vertexRemap->Release();
        }
        CheckMesh(mesh);
        Draw(device, mesh, materialCount);
    }
    // The device is left out because it is shared by all inputs of the run.
    for (IUnknown* p : std::initializer_list<IUnknown*>{mesh, adjacencyBuffer, materials, instances}) p->Release();
    return 0;
}
