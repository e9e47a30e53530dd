// CSceneMesh: loading from an .x file through the media lookup, the pair of
// mesh copies across device resets, and drawing subset by subset.
#include "scene_mesh.h"

#include "media_lookup.h"
#include "text/bounded_text.h"

#include <new>

CSceneMesh::CSceneMesh()
    : sourceMesh(nullptr), deviceMesh(nullptr), materialCount(0), materials(nullptr), textures(nullptr) {}

CSceneMesh::~CSceneMesh() { DestroyDeviceResources(); }

// Fills only the system-memory side. RestoreDeviceResources has to follow before anything can be
// drawn, since DrawSubsets fails while deviceMesh is null.
HRESULT CSceneMesh::LoadFromFile(IDirect3DDevice9* device, const char* fileName) {
    // The lookup's result is not checked: a name it cannot find stays as
    // passed, and the loader reports it.
    char path[MAX_PATH];
    LocateMediaFile(path, MAX_PATH, fileName);

    ID3DXBuffer* adjacency = nullptr;
    ID3DXBuffer* materialBuffer = nullptr;
    HRESULT hr = D3DXLoadMeshFromXA(path, D3DXMESH_SYSTEMMEM, device, &adjacency, &materialBuffer, nullptr,
                                    &materialCount, &sourceMesh);
    if (FAILED(hr)) return hr;

    // Sorting by attribute gathers each subset's faces into one run, and the vertex cache ordering
    // works from the adjacency the loader returned. If this fails, the materials are skipped but
    // sourceMesh is kept, and the buffers below are still released.
    hr = sourceMesh->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE,
                                     static_cast<const DWORD*>(adjacency->GetBufferPointer()), nullptr, nullptr,
                                     nullptr);
    if (SUCCEEDED(hr) && materialBuffer && materialCount > 0) {
        materials = new (std::nothrow) D3DMATERIAL9[materialCount];
        textures = new (std::nothrow) IDirect3DTexture9*[materialCount];
        if (!materials || !textures) {
            hr = E_OUTOFMEMORY;
        } else {
            const auto* records = static_cast<const D3DXMATERIAL*>(materialBuffer->GetBufferPointer());
            for (DWORD i = 0; i < materialCount; ++i) {
                materials[i] = records[i].MatD3D;
                // Null marks an untextured subset, both for DrawSubset and for the release loop in
                // DestroyDeviceResources.
                textures[i] = nullptr;
                if (records[i].pTextureFilename) {
                    char name[MAX_PATH];
                    char texturePath[MAX_PATH];
                    CopyTextBounded(name, records[i].pTextureFilename, MAX_PATH);
                    LocateMediaFile(texturePath, MAX_PATH, name);
                    // A texture that cannot be loaded leaves the subset untextured.
                    if (FAILED(D3DXCreateTextureFromFileA(device, texturePath, &textures[i]))) textures[i] = nullptr;
                }
            }
        }
    }
    // Released only now because records, and the file names it holds, point into materialBuffer.
    if (adjacency) adjacency->Release();
    if (materialBuffer) materialBuffer->Release();
    return hr;
}

HRESULT CSceneMesh::RestoreDeviceResources(IDirect3DDevice9* device) {
    if (!sourceMesh) return E_FAIL;
    // Drops an earlier clone first, so that calling this twice does not leak one.
    ReleaseVolatileResources();
    if (FAILED(sourceMesh->CloneMeshFVF(0, sourceMesh->GetFVF(), device, &deviceMesh))) {
        deviceMesh = nullptr;
        return E_FAIL;
    }
    return S_OK;
}

// Direct3D 9 refuses to reset a device while default-pool resources exist, so the clone must go
// before each reset. sourceMesh stays, and RestoreDeviceResources clones it again afterwards. A
// second call finds null and does nothing.
HRESULT CSceneMesh::ReleaseVolatileResources() {
    if (deviceMesh) {
        deviceMesh->Release();
        deviceMesh = nullptr;
    }
    return S_OK;
}

// Each pointer is nulled once released, so the destructor can run this again after an explicit
// call. materialCount bounds the texture loop and is therefore cleared last.
HRESULT CSceneMesh::DestroyDeviceResources() {
    ReleaseVolatileResources();
    if (textures) {
        for (DWORD i = 0; i < materialCount; ++i)
            if (textures[i]) {
                textures[i]->Release();
                textures[i] = nullptr;
            }
    }
    delete[] textures;
    textures = nullptr;
    delete[] materials;
    materials = nullptr;
    if (sourceMesh) {
        sourceMesh->Release();
        sourceMesh = nullptr;
    }
    materialCount = 0;
    return S_OK;
}

void CSceneMesh::DrawSubset(IDirect3DDevice9* device, DWORD i) {
    device->SetMaterial(&materials[i]);
    // A null entry unbinds the stage; without this call the subset would be drawn with the
    // previous subset's texture.
    device->SetTexture(0, textures[i]);
    deviceMesh->DrawSubset(i);
}

HRESULT CSceneMesh::DrawSubsets(IDirect3DDevice9* device, bool drawOpaque, bool drawTranslucent) {
    if (!deviceMesh) return E_FAIL;
    // Without arrays (a failed load that kept the mesh) there is nothing to
    // draw subsets with.
    if (!materials || !textures) return S_OK;
    // With both passes requested, alpha 0.5 is drawn only in the second, 1.0 only in the first,
    // and 1.5 in both. Opaque subsets go first so that translucent ones can blend over them.
    if (drawOpaque)
        for (DWORD i = 0; i < materialCount; ++i)
            if (!(materials[i].Diffuse.a < 1.0f)) DrawSubset(device, i);
    if (drawTranslucent)
        for (DWORD i = 0; i < materialCount; ++i)
            if (materials[i].Diffuse.a != 1.0f) DrawSubset(device, i);
    return S_OK;
}
