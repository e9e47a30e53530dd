// A recording stand-in for the Direct3D device: it keeps buffers and textures
// in memory, counts references, and logs the state and draw calls that meshes
// make, so mesh behaviour can be checked call by call. Methods no test needs
// answer E_NOTIMPL.
#pragma once

#include <d3d9.h>

#include <atomic>
#include <cstring>
#include <vector>

namespace fake {

// Reference counting shared by the fakes. An object starts with one reference, which belongs to
// whoever created it, and deletes itself when the last one is released. It must therefore come
// from new, unless its count is kept from reaching zero.
template <class Interface>
class Unknown : public Interface {
public:
    // COM interfaces have no virtual destructor (their tables match C's);
    // the fakes, which delete themselves through this class, do.
    virtual ~Unknown() = default;
    // Answers any interface id with the object itself, so it can't be used to test that an
    // unsupported interface is refused. As in COM, the caller owes a Release for the pointer it
    // gets.
    HRESULT QueryInterface(REFIID, void** ppv) override {
        *ppv = this;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override {
        // The new count is kept in a local because refs is gone once the object has deleted
        // itself.
        ULONG left = --refs;
        // The virtual destructor makes this run the derived destructors too, which is how a
        // Resource gives back its device.
        if (left == 0) delete this;
        return left;
    }
    // Public, so a test can read the count without changing it.
    std::atomic<ULONG> refs{1};
};

// The part common to buffers and textures. Each resource holds one reference on its device for as
// long as it lives, so the device outlasts its resources, and one that was not released shows up
// in the device's count.
template <class Interface>
class Resource : public Unknown<Interface> {
public:
    explicit Resource(IDirect3DDevice9* d) : device(d) { device->AddRef(); }
    // If this was the last reference, the device deletes itself here.
    ~Resource() override { device->Release(); }
    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override {
        *ppDevice = device;
        // The caller receives a reference of its own and has to release it.
        device->AddRef();
        return S_OK;
    }
    // Private data isn't kept. The three methods fail without touching their output, while the
    // priority calls below answer 0 whatever was set.
    HRESULT SetPrivateData(REFGUID, const void*, DWORD, DWORD) override { return E_NOTIMPL; }
    HRESULT GetPrivateData(REFGUID, void*, DWORD*) override { return E_NOTIMPL; }
    HRESULT FreePrivateData(REFGUID) override { return E_NOTIMPL; }
    DWORD SetPriority(DWORD) override { return 0; }
    DWORD GetPriority() override { return 0; }
    void PreLoad() override {}
    IDirect3DDevice9* device;
};

// One class serves for vertex and index buffers, which differ here just in the interface and the
// description. Desc must have the members Size and Type.
template <class Interface, class Desc>
class Buffer : public Resource<Interface> {
public:
    // The parameter hides the member of the same name, so both initialisers read the argument. The
    // storage holds desc.Size bytes, all zero at first.
    Buffer(IDirect3DDevice9* d, const Desc& desc) : Resource<Interface>(d), desc(desc), bytes(desc.Size) {}
    D3DRESOURCETYPE GetType() override { return desc.Type; }
    // Hands out a pointer straight into the storage, so writes take effect at once and not at
    // Unlock. The size and flags are ignored. The offset is added as it is, so the caller must
    // keep it within the buffer.
    HRESULT Lock(UINT offset, UINT, void** ppbData, DWORD) override {
        // Locks don't nest: a second Lock before Unlock fails, which exposes a mesh that leaves
        // its buffer locked.
        if (locked) return D3DERR_INVALIDCALL;
        locked = true;
        *ppbData = bytes.data() + offset;
        return S_OK;
    }
    HRESULT Unlock() override {
        // An Unlock without a Lock fails too, so lock calls have to come in pairs.
        if (!locked) return D3DERR_INVALIDCALL;
        locked = false;
        return S_OK;
    }
    HRESULT GetDesc(Desc* pDesc) override {
        *pDesc = desc;
        return S_OK;
    }
    Desc desc;
    // Never resized by this class, so pointers from Lock stay good while the buffer lives. Tests
    // can also look at the contents here without locking.
    std::vector<unsigned char> bytes;
    bool locked = false;
};
using VertexBuffer = Buffer<IDirect3DVertexBuffer9, D3DVERTEXBUFFER_DESC>;
using IndexBuffer = Buffer<IDirect3DIndexBuffer9, D3DINDEXBUFFER_DESC>;

// A texture of 32-bit texels, level i of size max(1, w >> i) x max(1, h >> i).
class Texture : public Resource<IDirect3DTexture9> {
public:
    // Builds the storage of each level up front, with all texels zero. The format is only
    // recorded: a texel takes 32 bits whatever it says.
    Texture(IDirect3DDevice9* d, UINT w, UINT h, UINT levels, D3DFORMAT format, D3DPOOL pool)
        : Resource(d), format(format), pool(pool) {
        for (UINT i = 0; i < levels; ++i) {
            // A side that has shrunk to 0 is held at 1. A texture of 8 x 2 with 4 levels gets 8 x
            // 2, 4 x 1, 2 x 1 and 1 x 1.
            const UINT lw = w >> i ? w >> i : 1, lh = h >> i ? h >> i : 1;
            sizes.push_back({lw, lh});
            // Widened before multiplying, so the product isn't cut to 32 bits.
            texels.emplace_back(size_t(lw) * lh);
        }
    }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD SetLOD(DWORD) override { return 0; }
    DWORD GetLOD() override { return 0; }
    DWORD GetLevelCount() override { return static_cast<DWORD>(texels.size()); }
    HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE) override { return E_NOTIMPL; }
    D3DTEXTUREFILTERTYPE GetAutoGenFilterType() override { return D3DTEXF_NONE; }
    void GenerateMipSubLevels() override {}
    // Levels count from 0, so an index equal to the level count is already refused, and pDesc is
    // then left alone.
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* pDesc) override {
        if (level >= texels.size()) return D3DERR_INVALIDCALL;
        *pDesc = {format, D3DRTYPE_SURFACE, 0, pool, D3DMULTISAMPLE_NONE, 0, sizes[level].first, sizes[level].second};
        return S_OK;
    }
    HRESULT GetSurfaceLevel(UINT, IDirect3DSurface9**) override { return E_NOTIMPL; }
    // Gives the whole level from its first texel; the rectangle and the flags are ignored. Unlike
    // Buffer it keeps no lock state, so a repeated lock succeeds and a missing unlock goes
    // unnoticed.
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* rect, const RECT*, DWORD) override {
        if (level >= texels.size()) return D3DERR_INVALIDCALL;
        // Rows follow each other without padding: a level 8 texels wide has a pitch of 32 bytes.
        rect->Pitch = static_cast<INT>(sizes[level].first * 4);
        rect->pBits = texels[level].data();
        return S_OK;
    }
    HRESULT UnlockRect(UINT) override { return S_OK; }
    HRESULT AddDirtyRect(const RECT*) override { return S_OK; }
    D3DFORMAT format;
    D3DPOOL pool;
    // Width and height by level, in step with texels: the constructor adds one entry to each per
    // level.
    std::vector<std::pair<UINT, UINT>> sizes;
    // One array per level, row by row, so texel (x, y) of level i is texels[i][y * sizes[i].first
    // + x].
    std::vector<std::vector<DWORD>> texels;
};

// Gives each device method a default body, so that Device can be instantiated while overriding
// just the calls it records. The HRESULT methods fail with E_NOTIMPL and leave their outputs
// unwritten, so a caller must check the result before reading them. Methods returning a plain
// value answer zero, and void ones do nothing.
class DeviceBase : public Unknown<IDirect3DDevice9> {
public:
    HRESULT TestCooperativeLevel() override { return E_NOTIMPL; }
    UINT GetAvailableTextureMem() override { return {}; }
    HRESULT EvictManagedResources() override { return E_NOTIMPL; }
    HRESULT GetDirect3D(IDirect3D9** ppD3D9) override { return E_NOTIMPL; }
    // Device doesn't override this, so code that asks for capabilities gets a failure and an
    // unfilled structure.
    HRESULT GetDeviceCaps(D3DCAPS9* pCaps) override { return E_NOTIMPL; }
    HRESULT GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode) override { return E_NOTIMPL; }
    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters) override { return E_NOTIMPL; }
    HRESULT SetCursorProperties(UINT XHotSpot, UINT YHotSpot, IDirect3DSurface9* pCursorBitmap) override {
        return E_NOTIMPL;
    }
    void SetCursorPosition(int X, int Y, DWORD Flags) override {}
    BOOL ShowCursor(BOOL bShow) override { return {}; }
    HRESULT CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* pPresentationParameters,
                                      IDirect3DSwapChain9** pSwapChain) override {
        return E_NOTIMPL;
    }
    HRESULT GetSwapChain(UINT iSwapChain, IDirect3DSwapChain9** pSwapChain) override { return E_NOTIMPL; }
    UINT GetNumberOfSwapChains() override { return {}; }
    HRESULT Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) override { return E_NOTIMPL; }
    HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                    const RGNDATA* pDirtyRegion) override {
        return E_NOTIMPL;
    }
    HRESULT GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                          IDirect3DSurface9** ppBackBuffer) override {
        return E_NOTIMPL;
    }
    HRESULT GetRasterStatus(UINT iSwapChain, D3DRASTER_STATUS* pRasterStatus) override { return E_NOTIMPL; }
    HRESULT SetDialogBoxMode(BOOL bEnableDialogs) override { return E_NOTIMPL; }
    void SetGammaRamp(UINT iSwapChain, DWORD Flags, const D3DGAMMARAMP* pRamp) override {}
    void GetGammaRamp(UINT iSwapChain, D3DGAMMARAMP* pRamp) override {}
    HRESULT CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                          IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) override {
        return E_NOTIMPL;
    }
    HRESULT CreateVolumeTexture(UINT Width, UINT Height, UINT Depth, UINT Levels, DWORD Usage, D3DFORMAT Format,
                                D3DPOOL Pool, IDirect3DVolumeTexture9** ppVolumeTexture,
                                HANDLE* pSharedHandle) override {
        return E_NOTIMPL;
    }
    HRESULT CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                              IDirect3DCubeTexture9** ppCubeTexture, HANDLE* pSharedHandle) override {
        return E_NOTIMPL;
    }
    HRESULT CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                               IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE* pSharedHandle) override {
        return E_NOTIMPL;
    }
    HRESULT CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                              IDirect3DIndexBuffer9** ppIndexBuffer, HANDLE* pSharedHandle) override {
        return E_NOTIMPL;
    }
    HRESULT CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                               DWORD MultisampleQuality, BOOL Lockable, IDirect3DSurface9** ppSurface,
                               HANDLE* pSharedHandle) override {
        return E_NOTIMPL;
    }
    HRESULT CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                                      DWORD MultisampleQuality, BOOL Discard, IDirect3DSurface9** ppSurface,
                                      HANDLE* pSharedHandle) override {
        return E_NOTIMPL;
    }
    HRESULT UpdateSurface(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect,
                          IDirect3DSurface9* pDestinationSurface, const POINT* pDestPoint) override {
        return E_NOTIMPL;
    }
    HRESULT UpdateTexture(IDirect3DBaseTexture9* pSourceTexture, IDirect3DBaseTexture9* pDestinationTexture) override {
        return E_NOTIMPL;
    }
    HRESULT GetRenderTargetData(IDirect3DSurface9* pRenderTarget, IDirect3DSurface9* pDestSurface) override {
        return E_NOTIMPL;
    }
    HRESULT GetFrontBufferData(UINT iSwapChain, IDirect3DSurface9* pDestSurface) override { return E_NOTIMPL; }
    HRESULT StretchRect(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect, IDirect3DSurface9* pDestSurface,
                        const RECT* pDestRect, D3DTEXTUREFILTERTYPE Filter) override {
        return E_NOTIMPL;
    }
    HRESULT ColorFill(IDirect3DSurface9* pSurface, const RECT* pRect, D3DCOLOR color) override { return E_NOTIMPL; }
    HRESULT CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool,
                                        IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) override {
        return E_NOTIMPL;
    }
    HRESULT SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget) override { return E_NOTIMPL; }
    HRESULT GetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget) override { return E_NOTIMPL; }
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* pNewZStencil) override { return E_NOTIMPL; }
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** ppZStencilSurface) override { return E_NOTIMPL; }
    // Scene calls fail in Device as well; its draw calls are recorded without needing a scene.
    HRESULT BeginScene() override { return E_NOTIMPL; }
    HRESULT EndScene() override { return E_NOTIMPL; }
    HRESULT Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) override {
        return E_NOTIMPL;
    }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override { return E_NOTIMPL; }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) override { return E_NOTIMPL; }
    HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override { return E_NOTIMPL; }
    HRESULT SetViewport(const D3DVIEWPORT9* pViewport) override { return E_NOTIMPL; }
    HRESULT GetViewport(D3DVIEWPORT9* pViewport) override { return E_NOTIMPL; }
    HRESULT SetMaterial(const D3DMATERIAL9* pMaterial) override { return E_NOTIMPL; }
    HRESULT GetMaterial(D3DMATERIAL9* pMaterial) override { return E_NOTIMPL; }
    HRESULT SetLight(DWORD Index, const D3DLIGHT9* pLight) override { return E_NOTIMPL; }
    HRESULT GetLight(DWORD Index, D3DLIGHT9* pLight) override { return E_NOTIMPL; }
    HRESULT LightEnable(DWORD Index, BOOL Enable) override { return E_NOTIMPL; }
    HRESULT GetLightEnable(DWORD Index, BOOL* pEnable) override { return E_NOTIMPL; }
    HRESULT SetClipPlane(DWORD Index, const float* pPlane) override { return E_NOTIMPL; }
    HRESULT GetClipPlane(DWORD Index, float* pPlane) override { return E_NOTIMPL; }
    // Not overridden in Device, so render states are neither stored nor logged.
    HRESULT SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override { return E_NOTIMPL; }
    HRESULT GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) override { return E_NOTIMPL; }
    HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE Type, IDirect3DStateBlock9** ppSB) override { return E_NOTIMPL; }
    HRESULT BeginStateBlock() override { return E_NOTIMPL; }
    HRESULT EndStateBlock(IDirect3DStateBlock9** ppSB) override { return E_NOTIMPL; }
    HRESULT SetClipStatus(const D3DCLIPSTATUS9* pClipStatus) override { return E_NOTIMPL; }
    HRESULT GetClipStatus(D3DCLIPSTATUS9* pClipStatus) override { return E_NOTIMPL; }
    // Device overrides the setter but not this getter. Tests read the current texture from its
    // field instead.
    HRESULT GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture) override { return E_NOTIMPL; }
    HRESULT SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) override { return E_NOTIMPL; }
    HRESULT GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) override {
        return E_NOTIMPL;
    }
    HRESULT SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) override { return E_NOTIMPL; }
    HRESULT GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) override { return E_NOTIMPL; }
    HRESULT SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) override { return E_NOTIMPL; }
    HRESULT ValidateDevice(DWORD* pNumPasses) override { return E_NOTIMPL; }
    HRESULT SetPaletteEntries(UINT PaletteNumber, const PALETTEENTRY* pEntries) override { return E_NOTIMPL; }
    HRESULT GetPaletteEntries(UINT PaletteNumber, PALETTEENTRY* pEntries) override { return E_NOTIMPL; }
    HRESULT SetCurrentTexturePalette(UINT PaletteNumber) override { return E_NOTIMPL; }
    HRESULT GetCurrentTexturePalette(UINT* PaletteNumber) override { return E_NOTIMPL; }
    HRESULT SetScissorRect(const RECT* pRect) override { return E_NOTIMPL; }
    HRESULT GetScissorRect(RECT* pRect) override { return E_NOTIMPL; }
    HRESULT SetSoftwareVertexProcessing(BOOL bSoftware) override { return E_NOTIMPL; }
    BOOL GetSoftwareVertexProcessing() override { return {}; }
    HRESULT SetNPatchMode(float nSegments) override { return E_NOTIMPL; }
    float GetNPatchMode() override { return 0.0f; }
    // Device records indexed draws from buffers alone. This call and the two UP variants below
    // fail and leave no entry in the log.
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) override {
        return E_NOTIMPL;
    }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, INT BaseVertexIndex, UINT MinVertexIndex,
                                 UINT NumVertices, UINT startIndex, UINT primCount) override {
        return E_NOTIMPL;
    }
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount, const void* pVertexStreamZeroData,
                            UINT VertexStreamZeroStride) override {
        return E_NOTIMPL;
    }
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertices,
                                   UINT PrimitiveCount, const void* pIndexData, D3DFORMAT IndexDataFormat,
                                   const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override {
        return E_NOTIMPL;
    }
    HRESULT ProcessVertices(UINT SrcStartIndex, UINT DestIndex, UINT VertexCount, IDirect3DVertexBuffer9* pDestBuffer,
                            IDirect3DVertexDeclaration9* pVertexDecl, DWORD Flags) override {
        return E_NOTIMPL;
    }
    // Not overridden in Device, so a mesh can't obtain a vertex declaration from it. Layouts reach
    // the fake through SetFVF.
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* pVertexElements,
                                    IDirect3DVertexDeclaration9** ppDecl) override {
        return E_NOTIMPL;
    }
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* pDecl) override { return E_NOTIMPL; }
    HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** ppDecl) override { return E_NOTIMPL; }
    HRESULT SetFVF(DWORD FVF) override { return E_NOTIMPL; }
    // Fails in Device too, although SetFVF stores the value: read the fvf field.
    HRESULT GetFVF(DWORD* pFVF) override { return E_NOTIMPL; }
    HRESULT CreateVertexShader(const DWORD* pFunction, IDirect3DVertexShader9** ppShader) override { return E_NOTIMPL; }
    HRESULT SetVertexShader(IDirect3DVertexShader9* pShader) override { return E_NOTIMPL; }
    HRESULT GetVertexShader(IDirect3DVertexShader9** ppShader) override { return E_NOTIMPL; }
    HRESULT SetVertexShaderConstantF(UINT StartRegister, const float* pConstantData, UINT Vector4fCount) override {
        return E_NOTIMPL;
    }
    HRESULT GetVertexShaderConstantF(UINT StartRegister, float* pConstantData, UINT Vector4fCount) override {
        return E_NOTIMPL;
    }
    HRESULT SetVertexShaderConstantI(UINT StartRegister, const int* pConstantData, UINT Vector4iCount) override {
        return E_NOTIMPL;
    }
    HRESULT GetVertexShaderConstantI(UINT StartRegister, int* pConstantData, UINT Vector4iCount) override {
        return E_NOTIMPL;
    }
    HRESULT SetVertexShaderConstantB(UINT StartRegister, const BOOL* pConstantData, UINT BoolCount) override {
        return E_NOTIMPL;
    }
    HRESULT GetVertexShaderConstantB(UINT StartRegister, BOOL* pConstantData, UINT BoolCount) override {
        return E_NOTIMPL;
    }
    HRESULT SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes,
                            UINT Stride) override {
        return E_NOTIMPL;
    }
    // Like the other getters of bound state, this fails in Device; the stream and stride fields
    // hold the answer.
    HRESULT GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9** ppStreamData, UINT* pOffsetInBytes,
                            UINT* pStride) override {
        return E_NOTIMPL;
    }
    HRESULT SetStreamSourceFreq(UINT StreamNumber, UINT Setting) override { return E_NOTIMPL; }
    HRESULT GetStreamSourceFreq(UINT StreamNumber, UINT* pSetting) override { return E_NOTIMPL; }
    HRESULT SetIndices(IDirect3DIndexBuffer9* pIndexData) override { return E_NOTIMPL; }
    HRESULT GetIndices(IDirect3DIndexBuffer9** ppIndexData) override { return E_NOTIMPL; }
    HRESULT CreatePixelShader(const DWORD* pFunction, IDirect3DPixelShader9** ppShader) override { return E_NOTIMPL; }
    HRESULT SetPixelShader(IDirect3DPixelShader9* pShader) override { return E_NOTIMPL; }
    HRESULT GetPixelShader(IDirect3DPixelShader9** ppShader) override { return E_NOTIMPL; }
    HRESULT SetPixelShaderConstantF(UINT StartRegister, const float* pConstantData, UINT Vector4fCount) override {
        return E_NOTIMPL;
    }
    HRESULT GetPixelShaderConstantF(UINT StartRegister, float* pConstantData, UINT Vector4fCount) override {
        return E_NOTIMPL;
    }
    HRESULT SetPixelShaderConstantI(UINT StartRegister, const int* pConstantData, UINT Vector4iCount) override {
        return E_NOTIMPL;
    }
    HRESULT GetPixelShaderConstantI(UINT StartRegister, int* pConstantData, UINT Vector4iCount) override {
        return E_NOTIMPL;
    }
    HRESULT SetPixelShaderConstantB(UINT StartRegister, const BOOL* pConstantData, UINT BoolCount) override {
        return E_NOTIMPL;
    }
    HRESULT GetPixelShaderConstantB(UINT StartRegister, BOOL* pConstantData, UINT BoolCount) override {
        return E_NOTIMPL;
    }
    HRESULT DrawRectPatch(UINT Handle, const float* pNumSegs, const D3DRECTPATCH_INFO* pRectPatchInfo) override {
        return E_NOTIMPL;
    }
    HRESULT DrawTriPatch(UINT Handle, const float* pNumSegs, const D3DTRIPATCH_INFO* pTriPatchInfo) override {
        return E_NOTIMPL;
    }
    HRESULT DeletePatch(UINT Handle) override { return E_NOTIMPL; }
    HRESULT CreateQuery(D3DQUERYTYPE Type, IDirect3DQuery9** ppQuery) override { return E_NOTIMPL; }
};

// What one DrawIndexedPrimitive saw: its arguments and the state it drew with.
struct Draw {
    // Device::DrawIndexedPrimitive fills this structure by position, so the order of the members
    // must match the list there. The primitive type and the base vertex index are not kept.
    UINT minVertex, numVertices, startIndex, primCount;
    DWORD fvf;
    // The stream, index and texture pointers hold no reference. They serve to tell which object
    // was bound, and may be followed only while someone else keeps that object alive.
    IDirect3DVertexBuffer9* stream;
    UINT stride;
    IDirect3DIndexBuffer9* indices;
    // A copy, so a later SetMaterial doesn't change draws already logged.
    D3DMATERIAL9 material;
    IDirect3DBaseTexture9* texture;
};

// The create calls return working fakes, the set calls overwrite the current state, and each
// indexed draw stores a snapshot of that state. A test can so check which state was in force at a
// draw, though not how often or in what order it was set.
class Device : public DeviceBase {
public:
    // The new buffer carries one reference, the caller's, and adds one to this device. The
    // description wants the type between format and usage, and the length before the FVF, so the
    // arguments are not in the order of the parameters.
    HRESULT CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                               IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE*) override {
        *ppVertexBuffer = new VertexBuffer(this, {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, Usage, Pool, Length, FVF});
        return S_OK;
    }
    // Length is in bytes, not indices: six 16-bit indices need 12.
    HRESULT CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                              IDirect3DIndexBuffer9** ppIndexBuffer, HANDLE*) override {
        *ppIndexBuffer = new IndexBuffer(this, {Format, D3DRTYPE_INDEXBUFFER, Usage, Pool, Length});
        return S_OK;
    }
    HRESULT CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD, D3DFORMAT Format, D3DPOOL Pool,
                          IDirect3DTexture9** ppTexture, HANDLE*) override {
        // Zero levels asks for the full chain: one level for each halving of the longer side until
        // it reaches 0. For 8 x 2 that is 8, 4, 2, 1, so 4 levels.
        if (!Levels)
            for (UINT s = Width > Height ? Width : Height; s; s >>= 1) ++Levels;
        *ppTexture = new Texture(this, Width, Height, Levels, Format, Pool);
        return S_OK;
    }
    // The stream number and the offset are dropped, so a call for another stream replaces what was
    // set for stream 0.
    HRESULT SetStreamSource(UINT, IDirect3DVertexBuffer9* pStreamData, UINT, UINT Stride) override {
        // No reference is taken. The buffer already holds one on the device, and one in return
        // would keep both alive until the stream was unbound.
        stream = pStreamData;
        stride = Stride;
        return S_OK;
    }
    HRESULT SetIndices(IDirect3DIndexBuffer9* pIndexData) override {
        indices = pIndexData;
        return S_OK;
    }
    HRESULT SetFVF(DWORD FVF) override {
        fvf = FVF;
        return S_OK;
    }
    // The material is copied through the pointer, which must not be null.
    HRESULT SetMaterial(const D3DMATERIAL9* pMaterial) override {
        material = *pMaterial;
        return S_OK;
    }
    // The stage is ignored, so the last call wins whatever its stage. A null texture is stored as
    // it is and shows up as such in the next draw.
    HRESULT SetTexture(DWORD, IDirect3DBaseTexture9* pTexture) override {
        texture = pTexture;
        return S_OK;
    }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE, INT, UINT MinVertexIndex, UINT NumVertices, UINT startIndex,
                                 UINT primCount) override {
        // Joins the call's arguments to the state in force now, in the member order of Draw.
        // Nothing is checked: a draw without a stream or indices is logged with null pointers.
        draws.push_back(
            {MinVertexIndex, NumVertices, startIndex, primCount, fvf, stream, stride, indices, material, texture});
        return S_OK;
    }

    // In the order of the calls. The device never empties it, so a test that looks at a later
    // phase has to clear it or remember its size.
    std::vector<Draw> draws;
    // The state below stays as set from one draw to the next. It starts out null or zero, so a
    // draw made before a setter was called shows those values.
    IDirect3DVertexBuffer9* stream = nullptr;
    UINT stride = 0;
    IDirect3DIndexBuffer9* indices = nullptr;
    DWORD fvf = 0;
    D3DMATERIAL9 material{};
    IDirect3DBaseTexture9* texture = nullptr;
};

}  // namespace fake
