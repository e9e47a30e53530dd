// IDirect3DDevice9: the device object. It owns the implicit swap chain, the
// state the application sets, and the renderer; resources and state blocks
// are its children. The methods live in three files by what they do:
// device.cpp (life, resources, presentation, lost devices),
// device_state_methods.cpp (state setters, getters and state blocks) and
// device_draw.cpp (clears, draws and surface copies).
#pragma once

#include "device_object.h"
#include "device_state.h"
#include "pipeline/pipeline.h"
#include "surface.h"
#include "swap_chain.h"

#include <d3d9.h>

#include <map>
#include <memory>
#include <vector>

namespace umbra::d3d9 {

class Direct3D9;
class Direct3DVertexDeclaration9;

// The constructor and destructor are private, so outside code can neither put a device on the
// stack nor delete it; it begins in Create and its life is governed by AddRef and Release.
class Direct3DDevice9 final : public IDirect3DDevice9 {
public:
    // Static and returning an HRESULT, so a failed set-up can reach the caller, which a
    // constructor's signature could not convey.
    static HRESULT Create(Direct3D9* d3d, UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                          D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device);

    // IUnknown
    HRESULT QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // IDirect3DDevice9: life, resources, presentation (device.cpp)
    HRESULT TestCooperativeLevel() override;
    UINT GetAvailableTextureMem() override;
    HRESULT EvictManagedResources() override;
    // By COM convention, an interface handed out through a pointer-to-pointer carries a reference
    // that the caller must release. The same goes for the other getters of this shape, such as
    // GetSwapChain, GetTexture and GetIndices.
    HRESULT GetDirect3D(IDirect3D9** ppD3D9) override;
    HRESULT GetDeviceCaps(D3DCAPS9* pCaps) override;
    HRESULT GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode) override;
    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters) override;
    HRESULT SetCursorProperties(UINT XHotSpot, UINT YHotSpot, IDirect3DSurface9* pCursorBitmap) override;
    void SetCursorPosition(int X, int Y, DWORD Flags) override;
    BOOL ShowCursor(BOOL bShow) override;
    HRESULT CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* pPresentationParameters,
                                      IDirect3DSwapChain9** pSwapChain) override;
    HRESULT GetSwapChain(UINT iSwapChain, IDirect3DSwapChain9** pSwapChain) override;
    UINT GetNumberOfSwapChains() override;
    // Direct3D 9 refuses a reset while the application still holds resources that must be
    // recreated with the device, such as those in D3DPOOL_DEFAULT. A successful reset also puts
    // the device state back to its defaults, so the application has to set its own again.
    HRESULT Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) override;
    HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                    const RGNDATA* pDirtyRegion) override;
    HRESULT GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                          IDirect3DSurface9** ppBackBuffer) override;
    HRESULT GetRasterStatus(UINT iSwapChain, D3DRASTER_STATUS* pRasterStatus) override;
    HRESULT SetDialogBoxMode(BOOL bEnableDialogs) override;
    void SetGammaRamp(UINT iSwapChain, DWORD Flags, const D3DGAMMARAMP* pRamp) override;
    void GetGammaRamp(UINT iSwapChain, D3DGAMMARAMP* pRamp) override;
    HRESULT CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                          IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) override;
    HRESULT CreateVolumeTexture(UINT Width, UINT Height, UINT Depth, UINT Levels, DWORD Usage, D3DFORMAT Format,
                                D3DPOOL Pool, IDirect3DVolumeTexture9** ppVolumeTexture,
                                HANDLE* pSharedHandle) override;
    HRESULT CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                              IDirect3DCubeTexture9** ppCubeTexture, HANDLE* pSharedHandle) override;
    HRESULT CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                               IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE* pSharedHandle) override;
    HRESULT CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                              IDirect3DIndexBuffer9** ppIndexBuffer, HANDLE* pSharedHandle) override;
    HRESULT CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                               DWORD MultisampleQuality, BOOL Lockable, IDirect3DSurface9** ppSurface,
                               HANDLE* pSharedHandle) override;
    HRESULT CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                                      DWORD MultisampleQuality, BOOL Discard, IDirect3DSurface9** ppSurface,
                                      HANDLE* pSharedHandle) override;
    HRESULT CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool,
                                        IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) override;
    // No element count is passed: the array must end with D3DDECL_END, which is what stops the
    // reading.
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* pVertexElements,
                                    IDirect3DVertexDeclaration9** ppDecl) override;
    // The shader is a token stream without a length, so its end is known only from the end token
    // inside it. CreatePixelShader takes its code in the same way.
    HRESULT CreateVertexShader(const DWORD* pFunction, IDirect3DVertexShader9** ppShader) override;
    HRESULT CreatePixelShader(const DWORD* pFunction, IDirect3DPixelShader9** ppShader) override;
    HRESULT CreateQuery(D3DQUERYTYPE Type, IDirect3DQuery9** ppQuery) override;

    // IDirect3DDevice9: surfaces, scenes, clears, draws and copies (device_draw.cpp)
    HRESULT UpdateSurface(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect,
                          IDirect3DSurface9* pDestinationSurface, const POINT* pDestPoint) override;
    HRESULT UpdateTexture(IDirect3DBaseTexture9* pSourceTexture, IDirect3DBaseTexture9* pDestinationTexture) override;
    HRESULT GetRenderTargetData(IDirect3DSurface9* pRenderTarget, IDirect3DSurface9* pDestSurface) override;
    HRESULT GetFrontBufferData(UINT iSwapChain, IDirect3DSurface9* pDestSurface) override;
    HRESULT StretchRect(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect, IDirect3DSurface9* pDestSurface,
                        const RECT* pDestRect, D3DTEXTUREFILTERTYPE Filter) override;
    HRESULT ColorFill(IDirect3DSurface9* pSurface, const RECT* pRect, D3DCOLOR color) override;
    HRESULT SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget) override;
    HRESULT GetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget) override;
    // Null is a valid argument and leaves the device without a depth/stencil surface, so code that
    // uses the binding must allow for none.
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* pNewZStencil) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** ppZStencilSurface) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) override;
    // The count is in primitives, so the vertices needed depend on the type. Two triangles take 6
    // vertices as a list but 4 as a strip; a list starting at vertex 10 thus reads vertices 10 to
    // 15, and its exclusive end is 16.
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) override;
    // BaseVertexIndex is signed and is added to each index after it is fetched: with a base of -4,
    // index 10 reads vertex 6. MinVertexIndex and NumVertices describe the range of indices before
    // the base is added.
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, INT BaseVertexIndex, UINT MinVertexIndex,
                                 UINT NumVertices, UINT startIndex, UINT primCount) override;
    // The vertices come from the caller's memory, not from a bound buffer, and that memory need
    // only stay valid until the call returns. Direct3D leaves stream 0 unbound afterwards, so a
    // later buffer draw must set it again.
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount, const void* pVertexStreamZeroData,
                            UINT VertexStreamZeroStride) override;
    // With no index buffer to carry a format, IndexDataFormat has to say whether the indices are
    // 16 or 32 bits wide.
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertices,
                                   UINT PrimitiveCount, const void* pIndexData, D3DFORMAT IndexDataFormat,
                                   const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override;
    HRESULT ProcessVertices(UINT SrcStartIndex, UINT DestIndex, UINT VertexCount, IDirect3DVertexBuffer9* pDestBuffer,
                            IDirect3DVertexDeclaration9* pVertexDecl, DWORD Flags) override;
    HRESULT DrawRectPatch(UINT Handle, const float* pNumSegs, const D3DRECTPATCH_INFO* pRectPatchInfo) override;
    HRESULT DrawTriPatch(UINT Handle, const float* pNumSegs, const D3DTRIPATCH_INFO* pTriPatchInfo) override;
    HRESULT DeletePatch(UINT Handle) override;

    // IDirect3DDevice9: states and state blocks (device_state_methods.cpp)
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) override;
    HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override;
    HRESULT SetViewport(const D3DVIEWPORT9* pViewport) override;
    HRESULT GetViewport(D3DVIEWPORT9* pViewport) override;
    HRESULT SetMaterial(const D3DMATERIAL9* pMaterial) override;
    HRESULT GetMaterial(D3DMATERIAL9* pMaterial) override;
    HRESULT SetLight(DWORD Index, const D3DLIGHT9* pLight) override;
    HRESULT GetLight(DWORD Index, D3DLIGHT9* pLight) override;
    HRESULT LightEnable(DWORD Index, BOOL Enable) override;
    HRESULT GetLightEnable(DWORD Index, BOOL* pEnable) override;
    HRESULT SetClipPlane(DWORD Index, const float* pPlane) override;
    HRESULT GetClipPlane(DWORD Index, float* pPlane) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) override;
    HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE Type, IDirect3DStateBlock9** ppSB) override;
    HRESULT BeginStateBlock() override;
    HRESULT EndStateBlock(IDirect3DStateBlock9** ppSB) override;
    HRESULT SetClipStatus(const D3DCLIPSTATUS9* pClipStatus) override;
    HRESULT GetClipStatus(D3DCLIPSTATUS9* pClipStatus) override;
    HRESULT GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture) override;
    HRESULT SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) override;
    HRESULT GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) override;
    HRESULT SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) override;
    HRESULT GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) override;
    HRESULT SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) override;
    HRESULT ValidateDevice(DWORD* pNumPasses) override;
    HRESULT SetPaletteEntries(UINT PaletteNumber, const PALETTEENTRY* pEntries) override;
    HRESULT GetPaletteEntries(UINT PaletteNumber, PALETTEENTRY* pEntries) override;
    HRESULT SetCurrentTexturePalette(UINT PaletteNumber) override;
    HRESULT GetCurrentTexturePalette(UINT* PaletteNumber) override;
    HRESULT SetScissorRect(const RECT* pRect) override;
    HRESULT GetScissorRect(RECT* pRect) override;
    HRESULT SetSoftwareVertexProcessing(BOOL bSoftware) override;
    BOOL GetSoftwareVertexProcessing() override;
    HRESULT SetNPatchMode(float nSegments) override;
    float GetNPatchMode() override;
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* pDecl) override;
    HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** ppDecl) override;
    HRESULT SetFVF(DWORD FVF) override;
    HRESULT GetFVF(DWORD* pFVF) override;
    HRESULT SetVertexShader(IDirect3DVertexShader9* pShader) override;
    HRESULT GetVertexShader(IDirect3DVertexShader9** ppShader) override;
    // Registers and counts are in four-float vectors, not single floats: a count of 3 reads 12
    // floats, or 48 bytes. The integer constants are counted in the same way, by four ints.
    HRESULT SetVertexShaderConstantF(UINT StartRegister, const float* pConstantData, UINT Vector4fCount) override;
    HRESULT GetVertexShaderConstantF(UINT StartRegister, float* pConstantData, UINT Vector4fCount) override;
    HRESULT SetVertexShaderConstantI(UINT StartRegister, const int* pConstantData, UINT Vector4iCount) override;
    HRESULT GetVertexShaderConstantI(UINT StartRegister, int* pConstantData, UINT Vector4iCount) override;
    // Boolean registers hold one value each, so here the count equals the number of BOOLs read,
    // unlike the float and integer setters.
    HRESULT SetVertexShaderConstantB(UINT StartRegister, const BOOL* pConstantData, UINT BoolCount) override;
    HRESULT GetVertexShaderConstantB(UINT StartRegister, BOOL* pConstantData, UINT BoolCount) override;
    HRESULT SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes,
                            UINT Stride) override;
    HRESULT GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9** ppStreamData, UINT* pOffsetInBytes,
                            UINT* pStride) override;
    HRESULT SetStreamSourceFreq(UINT StreamNumber, UINT Setting) override;
    HRESULT GetStreamSourceFreq(UINT StreamNumber, UINT* pSetting) override;
    HRESULT SetIndices(IDirect3DIndexBuffer9* pIndexData) override;
    HRESULT GetIndices(IDirect3DIndexBuffer9** ppIndexData) override;
    HRESULT SetPixelShader(IDirect3DPixelShader9* pShader) override;
    HRESULT GetPixelShader(IDirect3DPixelShader9** ppShader) override;
    HRESULT SetPixelShaderConstantF(UINT StartRegister, const float* pConstantData, UINT Vector4fCount) override;
    HRESULT GetPixelShaderConstantF(UINT StartRegister, float* pConstantData, UINT Vector4fCount) override;
    HRESULT SetPixelShaderConstantI(UINT StartRegister, const int* pConstantData, UINT Vector4iCount) override;
    HRESULT GetPixelShaderConstantI(UINT StartRegister, int* pConstantData, UINT Vector4iCount) override;
    HRESULT SetPixelShaderConstantB(UINT StartRegister, const BOOL* pConstantData, UINT BoolCount) override;
    HRESULT GetPixelShaderConstantB(UINT StartRegister, BOOL* pConstantData, UINT BoolCount) override;

    // Internal methods
    // Renders what was recorded; called before memory the renderer may touch is handed out.
    void FlushRendering();
    // Takes a signed change so that one method serves both directions: +1, +1 and -1 leave one
    // blocker. Each increase needs a matching decrease, or the count never returns to zero. The
    // addition is not atomic.
    void CountResetBlocker(int change) { resetBlockers_ += change; }
    // True exactly while `recording_` is set, which is also the test that Target and Recorded use,
    // so all three agree on where a setter's value belongs.
    bool IsRecording() const { return recording_ != nullptr; }
    // Gives the device's own state even while a state block is being recorded, unlike Target. It
    // dereferences `state_`, which must therefore be set, and the reference lasts only as long as
    // that object.
    const DeviceState& CurrentState() const { return *state_; }
    // Sets the masked parts of `state` as the application's setters would.
    void ApplyState(const StateMask& mask, const DeviceState& state);
    // Forwards to the renderer, so it may be called only once `pipeline_` has been made.
    unsigned ThreadCount() const { return pipeline_->ThreadCount(); }
    // Shows a swap chain's back buffer in its window (or `window`).
    HRESULT PresentSwapChain(Direct3DSwapChain9& chain, const RECT* sourceRect, const RECT* destRect, HWND window);

private:
    // These match the three answers of TestCooperativeLevel in Direct3D 9: working, lost and not
    // yet resettable, and ready for the application to call Reset.
    enum class Cooperation { OK, LOST, NOT_RESET };

    Direct3DDevice9(Direct3D9* d3d, UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags);
    ~Direct3DDevice9();

    HRESULT BuildSwapChain(const D3DPRESENT_PARAMETERS& parameters);
    // `wasFullscreen` carries the earlier mode, which the new parameters alone cannot tell;
    // without it, going from fullscreen to a window would look the same as staying in a window.
    void EnterPresentationMode(const D3DPRESENT_PARAMETERS& parameters, bool wasFullscreen);
    HWND DeviceWindow() const;
    HWND WindowOf(const Direct3DSwapChain9& chain) const;
    bool Fullscreen() const;
    // The window whose focus and minimising decide whether a fullscreen device is lost.
    HWND FocusOrDeviceWindow() const;
    void UpdateCooperation();
    void UpdateTargets();
    POINT CursorInBackBuffer(HWND window, int width, int height) const;
    // Returns a plain pointer that the caller does not own, with the distance between rows coming
    // back through `pitch`, since the pixel pointer alone does not give it.
    const uint32_t* Picture(HWND window, const SurfaceStorage& backBuffer, int* pitch);

    // Where setters write: the state block being recorded, or the device.
    DeviceState& Target() { return recording_ ? *recording_->state : *state_; }
    // The mask of the state block being recorded, or null.
    StateMask* Recorded() { return recording_ ? &recording_->mask : nullptr; }

    // The declaration of a flexible vertex format, made once per format.
    Binding<Direct3DVertexDeclaration9> FvfDeclaration(DWORD fvf);
    // `vertexEnd` is exclusive and 64 bits wide because a start and a count, each 32 bits, can add
    // up to more than 32 bits hold. 0xFFFFFFF0 plus 0x20 is 0x100000010; cut to 32 bits it would
    // be 0x10 and would pass a size check it should fail.
    HRESULT SubmitDraw(DrawInput& input, uint64_t vertexEnd);
    // Fills in the streams of `input` from the bound buffers, once every
    // stream the vertex layout reads holds vertices up to `vertexEnd`.
    HRESULT BindStreams(DrawInput& input, uint64_t vertexEnd);
    // Whether the bound depth/stencil surface (if any) is at least as large
    // as render target 0, and of its samples, as Direct3D requires of every
    // access to it.
    bool DepthCoversTarget() const;

    // Both parts are needed: `state` holds the values and `mask` tells which of them were set. A
    // value alone cannot show that, since a render state recorded as 0 looks like one never
    // touched.
    struct Recording {
        StateMask mask;
        // Target dereferences this without a check, so it must be filled in before `recording_` is
        // set.
        std::unique_ptr<DeviceState> state;
    };

    struct Cursor {
        std::vector<uint32_t> pixels;  // A8R8G8B8
        // Both sizes are zero until a bitmap has been given, which goes with the empty pixel
        // vector.
        UINT width = 0, height = 0;
        // The hot spot is the pixel of the bitmap that lies on the cursor position, so the picture
        // starts up and left of it: at x = 100 with a hot spot of 4, its left edge is at 96.
        UINT hotX = 0, hotY = 0;
        // Signed, as a cursor position may be negative.
        int x = 0, y = 0;
        bool visible = false;
    };

    // Starts at one, so a new device already counts its creator's reference and needs no AddRef
    // before being handed out.
    ULONG references_ = 1;
    // A raw pointer, unlike the Binding members below, so destroying this member releases nothing
    // by itself.
    Direct3D9* d3d_;
    UINT adapter_;
    D3DDEVTYPE type_;
    HWND focusWindow_;
    DWORD behaviorFlags_;
    // Members are destroyed in reverse order of declaration, so the surfaces, states and
    // declarations below go before the renderer unless the destructor drops it sooner. Keep it
    // above them if members are moved.
    std::unique_ptr<Pipeline> pipeline_;
    Cooperation cooperation_ = Cooperation::OK;
    uint64_t displayChanges_ = 0;
    // A count shows a minimise even if the window was restored before the next look: with 3 stored
    // and 4 read now, one happened in between, where a plain test of the window would find
    // nothing.
    uint64_t minimizesSeen_ = 0;  // the focus window's minimise count when the device took the display
    int resetBlockers_ = 0;

    Binding<Direct3DSwapChain9> swapChain_;
    // Held apart from `depthStencil_`, so binding another surface, or none, does not drop this
    // one.
    Binding<Direct3DSurface9> autoDepthStencil_;
    Binding<Direct3DSurface9> renderTarget_;
    // May be empty, the case that DepthCoversTarget allows for.
    Binding<Direct3DSurface9> depthStencil_;
    // CurrentState and Target both dereference this without a check, so it has to be set before
    // either is used and must not be left null.
    std::unique_ptr<DeviceState> state_;
    // Null except while a state block is being recorded. Setting or clearing it redirects at once
    // whatever writes through Target, and the recorded state is freed with it unless moved out
    // first.
    std::unique_ptr<Recording> recording_;
    std::unique_ptr<PipelineState> pipelineState_;
    // Keyed by the format's flag bits, so setting D3DFVF_XYZRHW | D3DFVF_DIFFUSE (0x004 | 0x040 =
    // 0x044) twice finds one entry. The map grows by one for each distinct format, not for each
    // call.
    std::map<DWORD, Binding<Direct3DVertexDeclaration9>> fvfDeclarations_;
    // Direct3D 9 requires BeginScene and EndScene to come in pairs without nesting, and this flag
    // is what can tell a second begin or a stray end.
    bool inScene_ = false;

    Cursor cursor_;
    // Kept as a member, so its contents outlive a single call and its memory can be used again.
    // Resizing it may move the pixels and leave earlier pointers into it invalid.
    std::vector<uint32_t> picture_;
    // The braces zero the ramp and, below, the clip status, so neither holds indeterminate values
    // before it is first set.
    D3DGAMMARAMP gammaRamp_{};
    D3DCLIPSTATUS9 clipStatus_{};
    BOOL softwareVertexProcessing_ = FALSE;
    // Zero is Direct3D's default and means that N-patch tessellation is off.
    float nPatchSegments_ = 0.0f;
};

}  // namespace umbra::d3d9
