// Direct3D 9Ex: the interfaces that programs test for and fall back from.
// Umbra offers no 9Ex device: Direct3DCreate9Ex fails with
// D3DERR_NOTAVAILABLE (and "Direct3DCreate9Ex" is not found by
// GetProcAddress), so a program that tries 9Ex first goes on with
// Direct3DCreate9. The interfaces are declared, with their C call macros, so
// that such programs compile. Included by d3d9.h.
#pragma once

// With the usual DEFINE_GUID this line only declares the constant, unless INITGUID is defined
// before the include, in which case it defines it too. A program that uses the IID needs that
// definition from one of its source files or from a library, or it fails to link.
DEFINE_GUID(IID_IDirect3D9Ex, 0x02177241, 0x69fc, 0x400c, 0x8f, 0xf1, 0x93, 0xa4, 0x4d, 0xf6, 0x86, 0x1d);
// QueryInterface tells interfaces apart by comparing all 16 bytes of the IID, so these numbers are
// part of the binary contract. A wrong digit would still compile and would show itself only at run
// time, as E_NOINTERFACE.
DEFINE_GUID(IID_IDirect3DDevice9Ex, 0xb18b10ce, 0x2649, 0x405a, 0x87, 0x0f, 0x95, 0xf7, 0x77, 0xd4, 0x31, 0x3a);
DEFINE_GUID(IID_IDirect3DSwapChain9Ex, 0x91886caf, 0x1c3d, 0x4d2e, 0xa0, 0xab, 0x3e, 0x4c, 0x7d, 0x8d, 0x33, 0x03);

// Zero is UNKNOWN, so a structure cleared to zero makes no claim about its scan order instead of
// passing for progressive. The values are spelled out because they cross the interface as plain
// integers.
typedef enum _D3DSCANLINEORDERING {
    D3DSCANLINEORDERING_UNKNOWN = 0,
    D3DSCANLINEORDERING_PROGRESSIVE = 1,
    D3DSCANLINEORDERING_INTERLACED = 2,
} D3DSCANLINEORDERING;

// Holds the four values of D3DDISPLAYMODE in the same order, with Size put before them and
// ScanLineOrdering after. The leading Size moves Width from offset 0 to offset 4, so a pointer to
// one structure can't be cast to the other: convert field by field.
typedef struct D3DDISPLAYMODEEX {
    // The caller sets this to sizeof(D3DDISPLAYMODEEX) before a call, even where the call is to
    // fill in the rest, as with GetAdapterDisplayModeEx. Six members of four bytes make that 24.
    // Adding or dropping a member changes the number and with it the contract.
    UINT Size;
    UINT Width;
    UINT Height;
    // In hertz. 0 stands for the adapter's default rate, so check it before dividing by it to get
    // a frame time.
    UINT RefreshRate;
    D3DFORMAT Format;
    D3DSCANLINEORDERING ScanLineOrdering;
} D3DDISPLAYMODEEX;

// Picks which modes GetAdapterModeCountEx counts and EnumAdapterModesEx lists. The plain methods
// take a bare D3DFORMAT for this; the structure adds the scan order to the choice.
typedef struct D3DDISPLAYMODEFILTER {
    // sizeof(D3DDISPLAYMODEFILTER), set by the caller: three members of four bytes, so 12. It must
    // not be filled with the 24 of D3DDISPLAYMODEEX, though both structures are passed to the same
    // EnumAdapterModesEx call.
    UINT Size;
    D3DFORMAT Format;
    D3DSCANLINEORDERING ScanLineOrdering;
} D3DDISPLAYMODEFILTER;

// The values are ordinals, not degrees, and start at 1. A zeroed variable is therefore no valid
// rotation, which lets a caller see that nothing was written to it.
typedef enum D3DDISPLAYROTATION {
    D3DDISPLAYROTATION_IDENTITY = 1,
    // Counting on from IDENTITY = 1, this is 2, 180 is 3 and 270 is 4, so the angle is (value - 1)
    // * 90: for 270, (4 - 1) * 90 = 270. Inserting a name in between would shift those after it.
    D3DDISPLAYROTATION_90,
    D3DDISPLAYROTATION_180,
    D3DDISPLAYROTATION_270,
} D3DDISPLAYROTATION;

// The operation for ComposeRects, which joins source and destination pixels. Only the first value
// is given; OR, AND and NEG follow as 2, 3 and 4, so their order here is part of the interface.
// Zero names no operation.
typedef enum _D3DCOMPOSERECTSOP {
    D3DCOMPOSERECTS_COPY = 1,
    D3DCOMPOSERECTS_OR,
    D3DCOMPOSERECTS_AND,
    D3DCOMPOSERECTS_NEG,
} D3DCOMPOSERECTSOP;

// These are single bits to be combined with the other D3DCREATE_ flags in the BehaviorFlags
// argument of CreateDeviceEx. For example, D3DCREATE_HARDWARE_VERTEXPROCESSING (0x40) with
// D3DCREATE_ENABLE_PRESENTSTATS (0x4000) gives 0x4040. A new flag has to keep clear of the bits in
// use by the base flags as well as of these four.
#define D3DCREATE_DISABLE_PSGP_THREADING 0x00002000L
#define D3DCREATE_ENABLE_PRESENTSTATS 0x00004000L
#define D3DCREATE_DISABLE_PRINTSCREEN 0x00008000L
// Stands apart from the other three, which fill the neighbouring bits 13 to 15: this one is bit
// 28. It still fits a signed 32-bit long, so the L suffix doesn't make it negative.
#define D3DCREATE_SCREENSAVER 0x10000000L

// The names are made known before the bodies because CreateDeviceEx, in the first interface, takes
// an IDirect3DDevice9Ex**, whose interface is declared only after it. In C the typedef also allows
// the bare name to be used without "struct"; in C++ repeating the tag as a typedef is harmless.
typedef struct IDirect3D9Ex IDirect3D9Ex;
typedef struct IDirect3DDevice9Ex IDirect3DDevice9Ex;

// One method a line, as the interfaces are read; each lists its base's methods
// again (see unknwn.h).
// clang-format off
#undef INTERFACE
// In C, THIS and THIS_ expand to a first parameter of type INTERFACE*, so this has to name the
// interface being declared. With a stale name the methods would take the wrong object type. The
// #undef before it avoids a redefinition when an earlier header left the macro set, and the one
// after the body keeps it from leaking out.
#define INTERFACE IDirect3D9Ex
// In C++ this is a struct derived from IDirect3D9, and the repeated methods override inherited
// ones without taking new vtable slots. In C there is no inheritance: the vtable holds just what
// is listed here, in this order. The 17 base methods take slots 0 to 16 and the five new ones 17
// to 21, so 22 in all. Leaving out or moving a base line would shift the C layout away from the
// C++ one.
DECLARE_INTERFACE_(IDirect3D9Ex, IDirect3D9) {
    // IUnknown
    STDMETHOD(QueryInterface)(THIS_ REFIID riid, void** ppvObj) PURE;
    // STDMETHOD_ names its return type, while STDMETHOD means HRESULT. The count returned here is
    // a plain ULONG, so SUCCEEDED and FAILED say nothing about it, and COM treats it as fit for
    // diagnostics only.
    STDMETHOD_(ULONG, AddRef)(THIS) PURE;
    STDMETHOD_(ULONG, Release)(THIS) PURE;
    // IDirect3D9
    STDMETHOD(RegisterSoftwareDevice)(THIS_ void* pInitializeFunction) PURE;
    // Returns the count itself, with no way to report an error. Adapter arguments in the other
    // methods run from 0 (D3DADAPTER_DEFAULT) to this count less one.
    STDMETHOD_(UINT, GetAdapterCount)(THIS) PURE;
    STDMETHOD(GetAdapterIdentifier)(THIS_ UINT Adapter, DWORD Flags, D3DADAPTER_IDENTIFIER9* pIdentifier) PURE;
    // Pairs with EnumAdapterModes: the number returned bounds its Mode argument, provided that
    // both calls get the same Adapter and Format. A count of 12 allows Mode 0 to 11. A format with
    // no modes gives 0, so a loop up to the count simply doesn't run.
    STDMETHOD_(UINT, GetAdapterModeCount)(THIS_ UINT Adapter, D3DFORMAT Format) PURE;
    STDMETHOD(EnumAdapterModes)(THIS_ UINT Adapter, D3DFORMAT Format, UINT Mode, D3DDISPLAYMODE* pMode) PURE;
    STDMETHOD(GetAdapterDisplayMode)(THIS_ UINT Adapter, D3DDISPLAYMODE* pMode) PURE;
    // Three format decisions are easy to mix up: AdapterFormat is the display mode's format,
    // BackBufferFormat is the one rendered to, and bWindowed selects which pairings are allowed. A
    // pair accepted in a window isn't thereby accepted in full screen, so ask again for each case.
    STDMETHOD(CheckDeviceType)(THIS_ UINT Adapter, D3DDEVTYPE DevType, D3DFORMAT AdapterFormat, D3DFORMAT BackBufferFormat, BOOL bWindowed) PURE;
    STDMETHOD(CheckDeviceFormat)(THIS_ UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat, DWORD Usage, D3DRESOURCETYPE RType, D3DFORMAT CheckFormat) PURE;
    // pQualityLevels receives a count, not the highest level: the MultisampleQuality later given
    // to CreateRenderTarget must be below it. If 4 comes back, 0 to 3 are valid. Colour and depth
    // formats are asked about separately, and surfaces used together need the same type and
    // quality.
    STDMETHOD(CheckDeviceMultiSampleType)(THIS_ UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT SurfaceFormat, BOOL Windowed, D3DMULTISAMPLE_TYPE MultiSampleType, DWORD* pQualityLevels) PURE;
    STDMETHOD(CheckDepthStencilMatch)(THIS_ UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat, D3DFORMAT RenderTargetFormat, D3DFORMAT DepthStencilFormat) PURE;
    STDMETHOD(CheckDeviceFormatConversion)(THIS_ UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT SourceFormat, D3DFORMAT TargetFormat) PURE;
    STDMETHOD(GetDeviceCaps)(THIS_ UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9* pCaps) PURE;
    // Returns a monitor handle instead of an HRESULT, so failure can only appear as a null handle.
    // The handle belongs to the system and is not released by the caller.
    STDMETHOD_(HMONITOR, GetAdapterMonitor)(THIS_ UINT Adapter) PURE;
    // Gives the plain device interface even when called through IDirect3D9Ex; CreateDeviceEx is
    // the one whose output is typed IDirect3DDevice9Ex**. pPresentationParameters isn't const,
    // because the call may write the values it settled on back into it, such as the back buffer
    // count.
    STDMETHOD(CreateDevice)(THIS_ UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags, D3DPRESENT_PARAMETERS* pPresentationParameters, IDirect3DDevice9** ppReturnedDeviceInterface) PURE;
    // IDirect3D9Ex
    STDMETHOD_(UINT, GetAdapterModeCountEx)(THIS_ UINT Adapter, const D3DDISPLAYMODEFILTER* pFilter) PURE;
    // Mode counts only the entries that pass pFilter, so an index has a meaning only together with
    // the filter that GetAdapterModeCountEx was given. Changing the filter between the two calls
    // can make the same index name another mode or none. pMode->Size has to be set beforehand, as
    // must pFilter->Size.
    STDMETHOD(EnumAdapterModesEx)(THIS_ UINT Adapter, const D3DDISPLAYMODEFILTER* pFilter, UINT Mode, D3DDISPLAYMODEEX* pMode) PURE;
    // Reports two things at once: the mode through pMode, and the turn of the desktop through
    // pRotation. The rotation has its own output because D3DDISPLAYMODEEX has no member for it.
    STDMETHOD(GetAdapterDisplayModeEx)(THIS_ UINT Adapter, D3DDISPLAYMODEEX* pMode, D3DDISPLAYROTATION* pRotation) PURE;
    // Takes the arguments of CreateDevice with pFullscreenDisplayMode put in before the output
    // pointer, so the output is the seventh argument and not the sixth. That extra pointer is null
    // for a windowed device; for full screen it describes the mode, whose size has to agree with
    // the back buffer size in pPresentationParameters.
    STDMETHOD(CreateDeviceEx)(THIS_ UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags, D3DPRESENT_PARAMETERS* pPresentationParameters, D3DDISPLAYMODEEX* pFullscreenDisplayMode, IDirect3DDevice9Ex** ppReturnedDeviceInterface) PURE;
    // The LUID identifies an adapter across APIs, for instance to find the same one through DXGI,
    // where the Adapter index of Direct3D 9 has no meaning. It holds until the system restarts, so
    // it is no key for saved settings.
    STDMETHOD(GetAdapterLUID)(THIS_ UINT Adapter, LUID* pLUID) PURE;
};
#undef INTERFACE

#undef INTERFACE
// Set anew for the second interface: the #undef after the first one cleared it, and without this
// line the C form of the methods below would have no type for their object parameter.
#define INTERFACE IDirect3DDevice9Ex
// The same layout rule on a larger scale: 119 methods of IDirect3DDevice9 in slots 0 to 118, then
// 15 new ones in 119 to 133, 134 in all. In C++ a repeated line whose parameters differ from the
// base would no longer override it; it would hide the base method and add a slot, pushing back the
// new methods after it. Keep the repeated signatures identical to those of IDirect3DDevice9.
DECLARE_INTERFACE_(IDirect3DDevice9Ex, IDirect3DDevice9) {
    // IUnknown
    STDMETHOD(QueryInterface)(THIS_ REFIID riid, void** ppvObj) PURE;
    STDMETHOD_(ULONG, AddRef)(THIS) PURE;
    STDMETHOD_(ULONG, Release)(THIS) PURE;
    // IDirect3DDevice9
    STDMETHOD(TestCooperativeLevel)(THIS) PURE;
    // The figure is in bytes but comes back as a 32-bit UINT, so it can't express 4 GB or more.
    // Treat it as a rough estimate, not as a budget to allocate against.
    STDMETHOD_(UINT, GetAvailableTextureMem)(THIS) PURE;
    STDMETHOD(EvictManagedResources)(THIS) PURE;
    // As is usual in COM, an interface handed out through a pointer to a pointer carries a
    // reference that the caller must release. This holds for the other getters here that return
    // objects, such as GetBackBuffer, GetRenderTarget and GetTexture; forgetting one keeps the
    // object, and often the device, alive.
    STDMETHOD(GetDirect3D)(THIS_ IDirect3D9** ppD3D9) PURE;
    STDMETHOD(GetDeviceCaps)(THIS_ D3DCAPS9* pCaps) PURE;
    STDMETHOD(GetDisplayMode)(THIS_ UINT iSwapChain, D3DDISPLAYMODE* pMode) PURE;
    STDMETHOD(GetCreationParameters)(THIS_ D3DDEVICE_CREATION_PARAMETERS* pParameters) PURE;
    STDMETHOD(SetCursorProperties)(THIS_ UINT XHotSpot, UINT YHotSpot, IDirect3DSurface9* pCursorBitmap) PURE;
    // Returns void, so a caller has no result to test. The same goes for SetGammaRamp and
    // GetGammaRamp below.
    STDMETHOD_(void, SetCursorPosition)(THIS_ int X, int Y, DWORD Flags) PURE;
    // The BOOL is the cursor's earlier visibility, not success or failure: FALSE means it was
    // hidden before the call. Keep it if the old state is to be put back later.
    STDMETHOD_(BOOL, ShowCursor)(THIS_ BOOL bShow) PURE;
    STDMETHOD(CreateAdditionalSwapChain)(THIS_ D3DPRESENT_PARAMETERS* pPresentationParameters, IDirect3DSwapChain9** pSwapChain) PURE;
    STDMETHOD(GetSwapChain)(THIS_ UINT iSwapChain, IDirect3DSwapChain9** pSwapChain) PURE;
    STDMETHOD_(UINT, GetNumberOfSwapChains)(THIS) PURE;
    // On the plain device, resources in D3DPOOL_DEFAULT, extra swap chains and state blocks have
    // to be released before this call, or it fails. pPresentationParameters is in and out, as with
    // CreateDevice.
    STDMETHOD(Reset)(THIS_ D3DPRESENT_PARAMETERS* pPresentationParameters) PURE;
    // Unlike PresentEx this has no flags argument. Null rectangles mean the whole source and the
    // whole client area, a null window means the one set at creation, and a null region means that
    // everything may have changed.
    STDMETHOD(Present)(THIS_ const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride, const RGNDATA* pDirtyRegion) PURE;
    STDMETHOD(GetBackBuffer)(THIS_ UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type, IDirect3DSurface9** ppBackBuffer) PURE;
    STDMETHOD(GetRasterStatus)(THIS_ UINT iSwapChain, D3DRASTER_STATUS* pRasterStatus) PURE;
    STDMETHOD(SetDialogBoxMode)(THIS_ BOOL bEnableDialogs) PURE;
    STDMETHOD_(void, SetGammaRamp)(THIS_ UINT iSwapChain, DWORD Flags, const D3DGAMMARAMP* pRamp) PURE;
    STDMETHOD_(void, GetGammaRamp)(THIS_ UINT iSwapChain, D3DGAMMARAMP* pRamp) PURE;
    // Levels of 0 asks for the full mip chain down to 1x1: a 256x64 texture then gets 9 levels, as
    // its larger side goes 256, 128, 64, 32, 16, 8, 4, 2, 1. pSharedHandle gains its use for
    // sharing between devices with 9Ex; on a plain device it is passed as null.
    STDMETHOD(CreateTexture)(THIS_ UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) PURE;
    STDMETHOD(CreateVolumeTexture)(THIS_ UINT Width, UINT Height, UINT Depth, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DVolumeTexture9** ppVolumeTexture, HANDLE* pSharedHandle) PURE;
    // Takes a single EdgeLength where CreateTexture takes Width and Height, as the six faces are
    // square and equal. All arguments after Levels follow the same order as there.
    STDMETHOD(CreateCubeTexture)(THIS_ UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DCubeTexture9** ppCubeTexture, HANDLE* pSharedHandle) PURE;
    // Length is in bytes, not vertices: 100 vertices of 32 bytes need 3200. FVF is 0 for a buffer
    // whose layout comes from a vertex declaration instead.
    STDMETHOD(CreateVertexBuffer)(THIS_ UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool, IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE* pSharedHandle) PURE;
    // Length is again in bytes, and Format sets the size of one index: 600 indices take 1200 bytes
    // as D3DFMT_INDEX16 and 2400 as D3DFMT_INDEX32.
    STDMETHOD(CreateIndexBuffer)(THIS_ UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DIndexBuffer9** ppIndexBuffer, HANDLE* pSharedHandle) PURE;
    STDMETHOD(CreateRenderTarget)(THIS_ UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality, BOOL Lockable, IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) PURE;
    // Has the same shape as CreateRenderTarget, but the sixth argument is Discard instead of
    // Lockable. Both are BOOL, so a call copied from one to the other compiles with the flag
    // taking on a different meaning.
    STDMETHOD(CreateDepthStencilSurface)(THIS_ UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality, BOOL Discard, IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) PURE;
    // Copies from system memory to the default pool, without scaling or format conversion, which
    // is why the target is given as a point and not a rectangle. StretchRect is the one with two
    // rectangles and a filter, and GetRenderTargetData goes the other way, from the card to system
    // memory.
    STDMETHOD(UpdateSurface)(THIS_ IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect, IDirect3DSurface9* pDestinationSurface, const POINT* pDestPoint) PURE;
    STDMETHOD(UpdateTexture)(THIS_ IDirect3DBaseTexture9* pSourceTexture, IDirect3DBaseTexture9* pDestinationTexture) PURE;
    STDMETHOD(GetRenderTargetData)(THIS_ IDirect3DSurface9* pRenderTarget, IDirect3DSurface9* pDestSurface) PURE;
    STDMETHOD(GetFrontBufferData)(THIS_ UINT iSwapChain, IDirect3DSurface9* pDestSurface) PURE;
    STDMETHOD(StretchRect)(THIS_ IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect, IDirect3DSurface9* pDestSurface, const RECT* pDestRect, D3DTEXTUREFILTERTYPE Filter) PURE;
    STDMETHOD(ColorFill)(THIS_ IDirect3DSurface9* pSurface, const RECT* pRect, D3DCOLOR color) PURE;
    STDMETHOD(CreateOffscreenPlainSurface)(THIS_ UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool, IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) PURE;
    STDMETHOD(SetRenderTarget)(THIS_ DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget) PURE;
    STDMETHOD(GetRenderTarget)(THIS_ DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget) PURE;
    STDMETHOD(SetDepthStencilSurface)(THIS_ IDirect3DSurface9* pNewZStencil) PURE;
    STDMETHOD(GetDepthStencilSurface)(THIS_ IDirect3DSurface9** ppZStencilSurface) PURE;
    STDMETHOD(BeginScene)(THIS) PURE;
    STDMETHOD(EndScene)(THIS) PURE;
    // Count and pRects go together: 0 with null clears the whole viewport, while a count needs an
    // array of that length. The clear stays within the viewport set by SetViewport, so a small
    // viewport left over from an earlier pass leaves the rest of the target untouched.
    STDMETHOD(Clear)(THIS_ DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) PURE;
    STDMETHOD(SetTransform)(THIS_ D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) PURE;
    STDMETHOD(GetTransform)(THIS_ D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) PURE;
    STDMETHOD(MultiplyTransform)(THIS_ D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) PURE;
    STDMETHOD(SetViewport)(THIS_ const D3DVIEWPORT9* pViewport) PURE;
    STDMETHOD(GetViewport)(THIS_ D3DVIEWPORT9* pViewport) PURE;
    STDMETHOD(SetMaterial)(THIS_ const D3DMATERIAL9* pMaterial) PURE;
    STDMETHOD(GetMaterial)(THIS_ D3DMATERIAL9* pMaterial) PURE;
    STDMETHOD(SetLight)(THIS_ DWORD Index, const D3DLIGHT9* pLight) PURE;
    STDMETHOD(GetLight)(THIS_ DWORD Index, D3DLIGHT9* pLight) PURE;
    STDMETHOD(LightEnable)(THIS_ DWORD Index, BOOL Enable) PURE;
    STDMETHOD(GetLightEnable)(THIS_ DWORD Index, BOOL* pEnable) PURE;
    // pPlane carries no length; the callee reads four floats, the coefficients of the plane.
    // GetClipPlane in turn writes four, so a three-component vector is too small for it.
    STDMETHOD(SetClipPlane)(THIS_ DWORD Index, const float* pPlane) PURE;
    STDMETHOD(GetClipPlane)(THIS_ DWORD Index, float* pPlane) PURE;
    STDMETHOD(SetRenderState)(THIS_ D3DRENDERSTATETYPE State, DWORD Value) PURE;
    STDMETHOD(GetRenderState)(THIS_ D3DRENDERSTATETYPE State, DWORD* pValue) PURE;
    STDMETHOD(CreateStateBlock)(THIS_ D3DSTATEBLOCKTYPE Type, IDirect3DStateBlock9** ppSB) PURE;
    // Opens a recording: the Set calls that follow are gathered into a block instead of taking
    // effect, until EndStateBlock returns it. The two have to be paired, and recordings don't
    // nest. CreateStateBlock differs in that it captures current state at once.
    STDMETHOD(BeginStateBlock)(THIS) PURE;
    STDMETHOD(EndStateBlock)(THIS_ IDirect3DStateBlock9** ppSB) PURE;
    STDMETHOD(SetClipStatus)(THIS_ const D3DCLIPSTATUS9* pClipStatus) PURE;
    STDMETHOD(GetClipStatus)(THIS_ D3DCLIPSTATUS9* pClipStatus) PURE;
    // For textures the getter comes before the setter, as it does for stage and sampler states
    // below, whereas SetLight, SetRenderState and others put the setter first. The order is the
    // vtable's: GetTexture is slot 64 and SetTexture slot 65. Tidying it up would make C callers
    // reach the wrong function.
    STDMETHOD(GetTexture)(THIS_ DWORD Stage, IDirect3DBaseTexture9** ppTexture) PURE;
    STDMETHOD(SetTexture)(THIS_ DWORD Stage, IDirect3DBaseTexture9* pTexture) PURE;
    STDMETHOD(GetTextureStageState)(THIS_ DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) PURE;
    STDMETHOD(SetTextureStageState)(THIS_ DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) PURE;
    STDMETHOD(GetSamplerState)(THIS_ DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) PURE;
    STDMETHOD(SetSamplerState)(THIS_ DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) PURE;
    STDMETHOD(ValidateDevice)(THIS_ DWORD* pNumPasses) PURE;
    STDMETHOD(SetPaletteEntries)(THIS_ UINT PaletteNumber, const PALETTEENTRY* pEntries) PURE;
    STDMETHOD(GetPaletteEntries)(THIS_ UINT PaletteNumber, PALETTEENTRY* pEntries) PURE;
    STDMETHOD(SetCurrentTexturePalette)(THIS_ UINT PaletteNumber) PURE;
    STDMETHOD(GetCurrentTexturePalette)(THIS_ UINT* PaletteNumber) PURE;
    STDMETHOD(SetScissorRect)(THIS_ const RECT* pRect) PURE;
    STDMETHOD(GetScissorRect)(THIS_ RECT* pRect) PURE;
    STDMETHOD(SetSoftwareVertexProcessing)(THIS_ BOOL bSoftware) PURE;
    STDMETHOD_(BOOL, GetSoftwareVertexProcessing)(THIS) PURE;
    STDMETHOD(SetNPatchMode)(THIS_ float nSegments) PURE;
    // Returns a float directly, so the declared type also matters to the calling convention: a C
    // caller that took it for an integer would look for the result in the wrong register.
    STDMETHOD_(float, GetNPatchMode)(THIS) PURE;
    STDMETHOD(DrawPrimitive)(THIS_ D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) PURE;
    // The index read from the buffer is added to BaseVertexIndex, which is signed for that reason:
    // index 5 with a base of 100 fetches vertex 105. MinVertexIndex is counted before the base is
    // added. primCount counts primitives, so a triangle list with primCount 2 reads 6 indices,
    // beginning at startIndex.
    STDMETHOD(DrawIndexedPrimitive)(THIS_ D3DPRIMITIVETYPE PrimitiveType, INT BaseVertexIndex, UINT MinVertexIndex, UINT NumVertices, UINT startIndex, UINT primCount) PURE;
    // Reads vertices straight from the caller's memory, with no vertex buffer bound. Afterwards
    // stream 0 is left without a source, so a following DrawPrimitive needs SetStreamSource again.
    STDMETHOD(DrawPrimitiveUP)(THIS_ D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount, const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) PURE;
    // Besides clearing stream 0 like DrawPrimitiveUP, this one also leaves the index buffer unset.
    // IndexDataFormat tells how wide the entries of pIndexData are, since the pointer is untyped.
    STDMETHOD(DrawIndexedPrimitiveUP)(THIS_ D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertices, UINT PrimitiveCount, const void* pIndexData, D3DFORMAT IndexDataFormat, const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) PURE;
    STDMETHOD(ProcessVertices)(THIS_ UINT SrcStartIndex, UINT DestIndex, UINT VertexCount, IDirect3DVertexBuffer9* pDestBuffer, IDirect3DVertexDeclaration9* pVertexDecl, DWORD Flags) PURE;
    // The array is passed without a count: it ends at the D3DDECL_END() element. An array without
    // that end marker would be read past its last entry.
    STDMETHOD(CreateVertexDeclaration)(THIS_ const D3DVERTEXELEMENT9* pVertexElements, IDirect3DVertexDeclaration9** ppDecl) PURE;
    STDMETHOD(SetVertexDeclaration)(THIS_ IDirect3DVertexDeclaration9* pDecl) PURE;
    STDMETHOD(GetVertexDeclaration)(THIS_ IDirect3DVertexDeclaration9** ppDecl) PURE;
    // SetFVF and SetVertexDeclaration set the same piece of state in two notations, so the later
    // call wins. Setting one doesn't have to be preceded by clearing the other.
    STDMETHOD(SetFVF)(THIS_ DWORD FVF) PURE;
    STDMETHOD(GetFVF)(THIS_ DWORD* pFVF) PURE;
    // pFunction has no length argument either; the shader's token stream marks its own end. The
    // result is only created here and takes effect with SetVertexShader.
    STDMETHOD(CreateVertexShader)(THIS_ const DWORD* pFunction, IDirect3DVertexShader9** ppShader) PURE;
    STDMETHOD(SetVertexShader)(THIS_ IDirect3DVertexShader9* pShader) PURE;
    STDMETHOD(GetVertexShader)(THIS_ IDirect3DVertexShader9** ppShader) PURE;
    // The count is in registers of four floats, not in floats. StartRegister 4 with Vector4fCount
    // 2 reads 8 floats and fills c4 and c5; passing 8 there would read 32 floats.
    STDMETHOD(SetVertexShaderConstantF)(THIS_ UINT StartRegister, const float* pConstantData, UINT Vector4fCount) PURE;
    STDMETHOD(GetVertexShaderConstantF)(THIS_ UINT StartRegister, float* pConstantData, UINT Vector4fCount) PURE;
    STDMETHOD(SetVertexShaderConstantI)(THIS_ UINT StartRegister, const int* pConstantData, UINT Vector4iCount) PURE;
    STDMETHOD(GetVertexShaderConstantI)(THIS_ UINT StartRegister, int* pConstantData, UINT Vector4iCount) PURE;
    STDMETHOD(SetVertexShaderConstantB)(THIS_ UINT StartRegister, const BOOL* pConstantData, UINT BoolCount) PURE;
    STDMETHOD(GetVertexShaderConstantB)(THIS_ UINT StartRegister, BOOL* pConstantData, UINT BoolCount) PURE;
    // Both OffsetInBytes and Stride are in bytes. Vertex n begins at OffsetInBytes + n * Stride,
    // so with an offset of 64 and a stride of 32, vertex 3 begins at 64 + 96 = 160.
    STDMETHOD(SetStreamSource)(THIS_ UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes, UINT Stride) PURE;
    STDMETHOD(GetStreamSource)(THIS_ UINT StreamNumber, IDirect3DVertexBuffer9** ppStreamData, UINT* pOffsetInBytes, UINT* pStride) PURE;
    // Setting is a packed value and not a plain count: for instancing, D3DSTREAMSOURCE_INDEXEDDATA
    // or D3DSTREAMSOURCE_INSTANCEDATA is combined with a number. It stays in force for later
    // draws, so restore it to 1 after an instanced draw.
    STDMETHOD(SetStreamSourceFreq)(THIS_ UINT StreamNumber, UINT Setting) PURE;
    STDMETHOD(GetStreamSourceFreq)(THIS_ UINT StreamNumber, UINT* pSetting) PURE;
    STDMETHOD(SetIndices)(THIS_ IDirect3DIndexBuffer9* pIndexData) PURE;
    STDMETHOD(GetIndices)(THIS_ IDirect3DIndexBuffer9** ppIndexData) PURE;
    STDMETHOD(CreatePixelShader)(THIS_ const DWORD* pFunction, IDirect3DPixelShader9** ppShader) PURE;
    STDMETHOD(SetPixelShader)(THIS_ IDirect3DPixelShader9* pShader) PURE;
    STDMETHOD(GetPixelShader)(THIS_ IDirect3DPixelShader9** ppShader) PURE;
    // Counts in registers as the vertex shader form does, but writes to a separate register file:
    // setting c0 here leaves c0 of the vertex shader as it was.
    STDMETHOD(SetPixelShaderConstantF)(THIS_ UINT StartRegister, const float* pConstantData, UINT Vector4fCount) PURE;
    STDMETHOD(GetPixelShaderConstantF)(THIS_ UINT StartRegister, float* pConstantData, UINT Vector4fCount) PURE;
    STDMETHOD(SetPixelShaderConstantI)(THIS_ UINT StartRegister, const int* pConstantData, UINT Vector4iCount) PURE;
    STDMETHOD(GetPixelShaderConstantI)(THIS_ UINT StartRegister, int* pConstantData, UINT Vector4iCount) PURE;
    STDMETHOD(SetPixelShaderConstantB)(THIS_ UINT StartRegister, const BOOL* pConstantData, UINT BoolCount) PURE;
    STDMETHOD(GetPixelShaderConstantB)(THIS_ UINT StartRegister, BOOL* pConstantData, UINT BoolCount) PURE;
    STDMETHOD(DrawRectPatch)(THIS_ UINT Handle, const float* pNumSegs, const D3DRECTPATCH_INFO* pRectPatchInfo) PURE;
    STDMETHOD(DrawTriPatch)(THIS_ UINT Handle, const float* pNumSegs, const D3DTRIPATCH_INFO* pTriPatchInfo) PURE;
    STDMETHOD(DeletePatch)(THIS_ UINT Handle) PURE;
    // Last method of the base interface, in slot 118. A null ppQuery is allowed and merely asks
    // whether the query type is supported.
    STDMETHOD(CreateQuery)(THIS_ D3DQUERYTYPE Type, IDirect3DQuery9** ppQuery) PURE;
    // IDirect3DDevice9Ex
    STDMETHOD(SetConvolutionMonoKernel)(THIS_ UINT width, UINT height, float* rows, float* columns) PURE;
    // The rectangles come in vertex buffers instead of plain arrays, one buffer for the source and
    // one for the destination. NumRects counts descriptors, not bytes, and Xoffset and Yoffset are
    // signed so that the result can be moved either way.
    STDMETHOD(ComposeRects)(THIS_ IDirect3DSurface9* pSrc, IDirect3DSurface9* pDst, IDirect3DVertexBuffer9* pSrcRectDescs, UINT NumRects, IDirect3DVertexBuffer9* pDstRectDescs, D3DCOMPOSERECTSOP Operation, int Xoffset, int Yoffset) PURE;
    // Present with dwFlags added as a fifth argument, which takes D3DPRESENT_ flags. The first
    // four keep their order and meaning, so a dwFlags of 0 matches a plain Present.
    STDMETHOD(PresentEx)(THIS_ const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride, const RGNDATA* pDirtyRegion, DWORD dwFlags) PURE;
    // Here the getter precedes the setter, while for the maximum frame latency below it is the
    // other way round. These are new slots, so in both C and C++ their position follows from the
    // order of these lines alone.
    STDMETHOD(GetGPUThreadPriority)(THIS_ INT* pPriority) PURE;
    STDMETHOD(SetGPUThreadPriority)(THIS_ INT Priority) PURE;
    STDMETHOD(WaitForVBlank)(THIS_ UINT iSwapChain) PURE;
    // Takes an array of base-class pointers, so textures and buffers can be asked about together.
    // In C each pointer needs a cast to IDirect3DResource9*, as the C structures have no
    // inheritance.
    STDMETHOD(CheckResourceResidency)(THIS_ IDirect3DResource9** pResourceArray, UINT32 NumResources) PURE;
    // Limits how many frames may be queued ahead of the display. A smaller number shortens the
    // delay from input to picture, at the cost of less overlap between CPU and GPU.
    STDMETHOD(SetMaximumFrameLatency)(THIS_ UINT MaxLatency) PURE;
    STDMETHOD(GetMaximumFrameLatency)(THIS_ UINT* pMaxLatency) PURE;
    // Answers through its HRESULT alone, and several of the answers, such as S_PRESENT_OCCLUDED,
    // are success codes. SUCCEEDED therefore can't tell a visible window from a covered one:
    // compare with the particular code.
    STDMETHOD(CheckDeviceState)(THIS_ HWND hDestinationWindow) PURE;
    // CreateRenderTarget with Usage appended after pSharedHandle, so that the first eight
    // arguments can be passed unchanged. The offscreen and depth-stencil forms below are extended
    // in the same way. Usage comes last here, but fourth in CreateTexture.
    STDMETHOD(CreateRenderTargetEx)(THIS_ UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality, BOOL Lockable, IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle, DWORD Usage) PURE;
    STDMETHOD(CreateOffscreenPlainSurfaceEx)(THIS_ UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool, IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle, DWORD Usage) PURE;
    STDMETHOD(CreateDepthStencilSurfaceEx)(THIS_ UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality, BOOL Discard, IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle, DWORD Usage) PURE;
    // Reset with the full-screen mode as a separate argument, in the same form that CreateDeviceEx
    // takes: null for a windowed device.
    STDMETHOD(ResetEx)(THIS_ D3DPRESENT_PARAMETERS* pPresentationParameters, D3DDISPLAYMODEEX* pFullscreenDisplayMode) PURE;
    // Slot 133, the last one. Further methods can't be added after it without making the vtable
    // longer than what programs built against the published interface expect.
    STDMETHOD(GetDisplayModeEx)(THIS_ UINT iSwapChain, D3DDISPLAYMODEEX* pMode, D3DDISPLAYROTATION* pRotation) PURE;
};
#undef INTERFACE

#if defined(COBJMACROS) && (!defined(__cplusplus) || defined(CINTERFACE))
// Used in C, and in C++ with CINTERFACE defined, where an object is a structure holding lpVtbl and
// the object has to be passed by hand as the first argument. p thus appears twice in the
// expansion: an argument with a side effect, such as a function call that returns the object,
// would run twice. Pass a plain variable.
#define IDirect3D9Ex_QueryInterface(p, a, b) (p)->lpVtbl->QueryInterface(p, a, b)
#define IDirect3D9Ex_AddRef(p) (p)->lpVtbl->AddRef(p)
// Releases the object but leaves the caller's pointer as it was. Set it to null afterwards if it
// may be tested or released again.
#define IDirect3D9Ex_Release(p) (p)->lpVtbl->Release(p)
#define IDirect3D9Ex_RegisterSoftwareDevice(p, a) (p)->lpVtbl->RegisterSoftwareDevice(p, a)
#define IDirect3D9Ex_GetAdapterCount(p) (p)->lpVtbl->GetAdapterCount(p)
#define IDirect3D9Ex_GetAdapterIdentifier(p, a, b, c) (p)->lpVtbl->GetAdapterIdentifier(p, a, b, c)
#define IDirect3D9Ex_GetAdapterModeCount(p, a, b) (p)->lpVtbl->GetAdapterModeCount(p, a, b)
#define IDirect3D9Ex_EnumAdapterModes(p, a, b, c, d) (p)->lpVtbl->EnumAdapterModes(p, a, b, c, d)
#define IDirect3D9Ex_GetAdapterDisplayMode(p, a, b) (p)->lpVtbl->GetAdapterDisplayMode(p, a, b)
#define IDirect3D9Ex_CheckDeviceType(p, a, b, c, d, e) (p)->lpVtbl->CheckDeviceType(p, a, b, c, d, e)
#define IDirect3D9Ex_CheckDeviceFormat(p, a, b, c, d, e, f) (p)->lpVtbl->CheckDeviceFormat(p, a, b, c, d, e, f)
#define IDirect3D9Ex_CheckDeviceMultiSampleType(p, a, b, c, d, e, f) (p)->lpVtbl->CheckDeviceMultiSampleType(p, a, b, c, d, e, f)
#define IDirect3D9Ex_CheckDepthStencilMatch(p, a, b, c, d, e) (p)->lpVtbl->CheckDepthStencilMatch(p, a, b, c, d, e)
#define IDirect3D9Ex_CheckDeviceFormatConversion(p, a, b, c, d) (p)->lpVtbl->CheckDeviceFormatConversion(p, a, b, c, d)
#define IDirect3D9Ex_GetDeviceCaps(p, a, b, c) (p)->lpVtbl->GetDeviceCaps(p, a, b, c)
#define IDirect3D9Ex_GetAdapterMonitor(p, a) (p)->lpVtbl->GetAdapterMonitor(p, a)
#define IDirect3D9Ex_CreateDevice(p, a, b, c, d, e, f) (p)->lpVtbl->CreateDevice(p, a, b, c, d, e, f)
// The macros for the new methods follow those of the base in vtable order. The order has no effect
// here, as the method is found by name; what must agree is the number of arguments, here two
// besides p.
#define IDirect3D9Ex_GetAdapterModeCountEx(p, a, b) (p)->lpVtbl->GetAdapterModeCountEx(p, a, b)
#define IDirect3D9Ex_EnumAdapterModesEx(p, a, b, c, d) (p)->lpVtbl->EnumAdapterModesEx(p, a, b, c, d)
#define IDirect3D9Ex_GetAdapterDisplayModeEx(p, a, b, c) (p)->lpVtbl->GetAdapterDisplayModeEx(p, a, b, c)
#define IDirect3D9Ex_CreateDeviceEx(p, a, b, c, d, e, f, g) (p)->lpVtbl->CreateDeviceEx(p, a, b, c, d, e, f, g)
#define IDirect3D9Ex_GetAdapterLUID(p, a, b) (p)->lpVtbl->GetAdapterLUID(p, a, b)
// The inherited methods get macros under the derived name too, so C code can call everything
// through one prefix without casting the pointer to IDirect3DDevice9*. There is one macro for each
// of the 134 methods.
#define IDirect3DDevice9Ex_QueryInterface(p, a, b) (p)->lpVtbl->QueryInterface(p, a, b)
#define IDirect3DDevice9Ex_AddRef(p) (p)->lpVtbl->AddRef(p)
#define IDirect3DDevice9Ex_Release(p) (p)->lpVtbl->Release(p)
#define IDirect3DDevice9Ex_TestCooperativeLevel(p) (p)->lpVtbl->TestCooperativeLevel(p)
#define IDirect3DDevice9Ex_GetAvailableTextureMem(p) (p)->lpVtbl->GetAvailableTextureMem(p)
#define IDirect3DDevice9Ex_EvictManagedResources(p) (p)->lpVtbl->EvictManagedResources(p)
#define IDirect3DDevice9Ex_GetDirect3D(p, a) (p)->lpVtbl->GetDirect3D(p, a)
#define IDirect3DDevice9Ex_GetDeviceCaps(p, a) (p)->lpVtbl->GetDeviceCaps(p, a)
#define IDirect3DDevice9Ex_GetDisplayMode(p, a, b) (p)->lpVtbl->GetDisplayMode(p, a, b)
#define IDirect3DDevice9Ex_GetCreationParameters(p, a) (p)->lpVtbl->GetCreationParameters(p, a)
#define IDirect3DDevice9Ex_SetCursorProperties(p, a, b, c) (p)->lpVtbl->SetCursorProperties(p, a, b, c)
#define IDirect3DDevice9Ex_SetCursorPosition(p, a, b, c) (p)->lpVtbl->SetCursorPosition(p, a, b, c)
#define IDirect3DDevice9Ex_ShowCursor(p, a) (p)->lpVtbl->ShowCursor(p, a)
#define IDirect3DDevice9Ex_CreateAdditionalSwapChain(p, a, b) (p)->lpVtbl->CreateAdditionalSwapChain(p, a, b)
#define IDirect3DDevice9Ex_GetSwapChain(p, a, b) (p)->lpVtbl->GetSwapChain(p, a, b)
#define IDirect3DDevice9Ex_GetNumberOfSwapChains(p) (p)->lpVtbl->GetNumberOfSwapChains(p)
#define IDirect3DDevice9Ex_Reset(p, a) (p)->lpVtbl->Reset(p, a)
#define IDirect3DDevice9Ex_Present(p, a, b, c, d) (p)->lpVtbl->Present(p, a, b, c, d)
#define IDirect3DDevice9Ex_GetBackBuffer(p, a, b, c, d) (p)->lpVtbl->GetBackBuffer(p, a, b, c, d)
#define IDirect3DDevice9Ex_GetRasterStatus(p, a, b) (p)->lpVtbl->GetRasterStatus(p, a, b)
#define IDirect3DDevice9Ex_SetDialogBoxMode(p, a) (p)->lpVtbl->SetDialogBoxMode(p, a)
#define IDirect3DDevice9Ex_SetGammaRamp(p, a, b, c) (p)->lpVtbl->SetGammaRamp(p, a, b, c)
#define IDirect3DDevice9Ex_GetGammaRamp(p, a, b) (p)->lpVtbl->GetGammaRamp(p, a, b)
#define IDirect3DDevice9Ex_CreateTexture(p, a, b, c, d, e, f, g, h) (p)->lpVtbl->CreateTexture(p, a, b, c, d, e, f, g, h)
// Nine arguments after p, one more than CreateTexture, because of Depth. The preprocessor checks
// only their number; types are checked when the expanded call is compiled, so an error message
// refers to the method and not to the macro.
#define IDirect3DDevice9Ex_CreateVolumeTexture(p, a, b, c, d, e, f, g, h, i) (p)->lpVtbl->CreateVolumeTexture(p, a, b, c, d, e, f, g, h, i)
#define IDirect3DDevice9Ex_CreateCubeTexture(p, a, b, c, d, e, f, g) (p)->lpVtbl->CreateCubeTexture(p, a, b, c, d, e, f, g)
#define IDirect3DDevice9Ex_CreateVertexBuffer(p, a, b, c, d, e, f) (p)->lpVtbl->CreateVertexBuffer(p, a, b, c, d, e, f)
#define IDirect3DDevice9Ex_CreateIndexBuffer(p, a, b, c, d, e, f) (p)->lpVtbl->CreateIndexBuffer(p, a, b, c, d, e, f)
#define IDirect3DDevice9Ex_CreateRenderTarget(p, a, b, c, d, e, f, g, h) (p)->lpVtbl->CreateRenderTarget(p, a, b, c, d, e, f, g, h)
#define IDirect3DDevice9Ex_CreateDepthStencilSurface(p, a, b, c, d, e, f, g, h) (p)->lpVtbl->CreateDepthStencilSurface(p, a, b, c, d, e, f, g, h)
#define IDirect3DDevice9Ex_UpdateSurface(p, a, b, c, d) (p)->lpVtbl->UpdateSurface(p, a, b, c, d)
#define IDirect3DDevice9Ex_UpdateTexture(p, a, b) (p)->lpVtbl->UpdateTexture(p, a, b)
#define IDirect3DDevice9Ex_GetRenderTargetData(p, a, b) (p)->lpVtbl->GetRenderTargetData(p, a, b)
#define IDirect3DDevice9Ex_GetFrontBufferData(p, a, b) (p)->lpVtbl->GetFrontBufferData(p, a, b)
#define IDirect3DDevice9Ex_StretchRect(p, a, b, c, d, e) (p)->lpVtbl->StretchRect(p, a, b, c, d, e)
#define IDirect3DDevice9Ex_ColorFill(p, a, b, c) (p)->lpVtbl->ColorFill(p, a, b, c)
#define IDirect3DDevice9Ex_CreateOffscreenPlainSurface(p, a, b, c, d, e, f) (p)->lpVtbl->CreateOffscreenPlainSurface(p, a, b, c, d, e, f)
#define IDirect3DDevice9Ex_SetRenderTarget(p, a, b) (p)->lpVtbl->SetRenderTarget(p, a, b)
#define IDirect3DDevice9Ex_GetRenderTarget(p, a, b) (p)->lpVtbl->GetRenderTarget(p, a, b)
#define IDirect3DDevice9Ex_SetDepthStencilSurface(p, a) (p)->lpVtbl->SetDepthStencilSurface(p, a)
#define IDirect3DDevice9Ex_GetDepthStencilSurface(p, a) (p)->lpVtbl->GetDepthStencilSurface(p, a)
#define IDirect3DDevice9Ex_BeginScene(p) (p)->lpVtbl->BeginScene(p)
#define IDirect3DDevice9Ex_EndScene(p) (p)->lpVtbl->EndScene(p)
#define IDirect3DDevice9Ex_Clear(p, a, b, c, d, e, f) (p)->lpVtbl->Clear(p, a, b, c, d, e, f)
#define IDirect3DDevice9Ex_SetTransform(p, a, b) (p)->lpVtbl->SetTransform(p, a, b)
#define IDirect3DDevice9Ex_GetTransform(p, a, b) (p)->lpVtbl->GetTransform(p, a, b)
#define IDirect3DDevice9Ex_MultiplyTransform(p, a, b) (p)->lpVtbl->MultiplyTransform(p, a, b)
#define IDirect3DDevice9Ex_SetViewport(p, a) (p)->lpVtbl->SetViewport(p, a)
#define IDirect3DDevice9Ex_GetViewport(p, a) (p)->lpVtbl->GetViewport(p, a)
#define IDirect3DDevice9Ex_SetMaterial(p, a) (p)->lpVtbl->SetMaterial(p, a)
#define IDirect3DDevice9Ex_GetMaterial(p, a) (p)->lpVtbl->GetMaterial(p, a)
#define IDirect3DDevice9Ex_SetLight(p, a, b) (p)->lpVtbl->SetLight(p, a, b)
#define IDirect3DDevice9Ex_GetLight(p, a, b) (p)->lpVtbl->GetLight(p, a, b)
#define IDirect3DDevice9Ex_LightEnable(p, a, b) (p)->lpVtbl->LightEnable(p, a, b)
#define IDirect3DDevice9Ex_GetLightEnable(p, a, b) (p)->lpVtbl->GetLightEnable(p, a, b)
#define IDirect3DDevice9Ex_SetClipPlane(p, a, b) (p)->lpVtbl->SetClipPlane(p, a, b)
#define IDirect3DDevice9Ex_GetClipPlane(p, a, b) (p)->lpVtbl->GetClipPlane(p, a, b)
#define IDirect3DDevice9Ex_SetRenderState(p, a, b) (p)->lpVtbl->SetRenderState(p, a, b)
#define IDirect3DDevice9Ex_GetRenderState(p, a, b) (p)->lpVtbl->GetRenderState(p, a, b)
#define IDirect3DDevice9Ex_CreateStateBlock(p, a, b) (p)->lpVtbl->CreateStateBlock(p, a, b)
#define IDirect3DDevice9Ex_BeginStateBlock(p) (p)->lpVtbl->BeginStateBlock(p)
#define IDirect3DDevice9Ex_EndStateBlock(p, a) (p)->lpVtbl->EndStateBlock(p, a)
#define IDirect3DDevice9Ex_SetClipStatus(p, a) (p)->lpVtbl->SetClipStatus(p, a)
#define IDirect3DDevice9Ex_GetClipStatus(p, a) (p)->lpVtbl->GetClipStatus(p, a)
#define IDirect3DDevice9Ex_GetTexture(p, a, b) (p)->lpVtbl->GetTexture(p, a, b)
#define IDirect3DDevice9Ex_SetTexture(p, a, b) (p)->lpVtbl->SetTexture(p, a, b)
#define IDirect3DDevice9Ex_GetTextureStageState(p, a, b, c) (p)->lpVtbl->GetTextureStageState(p, a, b, c)
#define IDirect3DDevice9Ex_SetTextureStageState(p, a, b, c) (p)->lpVtbl->SetTextureStageState(p, a, b, c)
#define IDirect3DDevice9Ex_GetSamplerState(p, a, b, c) (p)->lpVtbl->GetSamplerState(p, a, b, c)
#define IDirect3DDevice9Ex_SetSamplerState(p, a, b, c) (p)->lpVtbl->SetSamplerState(p, a, b, c)
#define IDirect3DDevice9Ex_ValidateDevice(p, a) (p)->lpVtbl->ValidateDevice(p, a)
#define IDirect3DDevice9Ex_SetPaletteEntries(p, a, b) (p)->lpVtbl->SetPaletteEntries(p, a, b)
#define IDirect3DDevice9Ex_GetPaletteEntries(p, a, b) (p)->lpVtbl->GetPaletteEntries(p, a, b)
#define IDirect3DDevice9Ex_SetCurrentTexturePalette(p, a) (p)->lpVtbl->SetCurrentTexturePalette(p, a)
#define IDirect3DDevice9Ex_GetCurrentTexturePalette(p, a) (p)->lpVtbl->GetCurrentTexturePalette(p, a)
#define IDirect3DDevice9Ex_SetScissorRect(p, a) (p)->lpVtbl->SetScissorRect(p, a)
#define IDirect3DDevice9Ex_GetScissorRect(p, a) (p)->lpVtbl->GetScissorRect(p, a)
#define IDirect3DDevice9Ex_SetSoftwareVertexProcessing(p, a) (p)->lpVtbl->SetSoftwareVertexProcessing(p, a)
#define IDirect3DDevice9Ex_GetSoftwareVertexProcessing(p) (p)->lpVtbl->GetSoftwareVertexProcessing(p)
#define IDirect3DDevice9Ex_SetNPatchMode(p, a) (p)->lpVtbl->SetNPatchMode(p, a)
#define IDirect3DDevice9Ex_GetNPatchMode(p) (p)->lpVtbl->GetNPatchMode(p)
#define IDirect3DDevice9Ex_DrawPrimitive(p, a, b, c) (p)->lpVtbl->DrawPrimitive(p, a, b, c)
// BaseVertexIndex is the second argument after the primitive type, passed as b. It belongs to the
// draw call here, and not to SetIndices, whose macro takes nothing but the buffer. Code brought
// over from Direct3D 8 has to move it.
#define IDirect3DDevice9Ex_DrawIndexedPrimitive(p, a, b, c, d, e, f) (p)->lpVtbl->DrawIndexedPrimitive(p, a, b, c, d, e, f)
#define IDirect3DDevice9Ex_DrawPrimitiveUP(p, a, b, c, d) (p)->lpVtbl->DrawPrimitiveUP(p, a, b, c, d)
#define IDirect3DDevice9Ex_DrawIndexedPrimitiveUP(p, a, b, c, d, e, f, g, h) (p)->lpVtbl->DrawIndexedPrimitiveUP(p, a, b, c, d, e, f, g, h)
#define IDirect3DDevice9Ex_ProcessVertices(p, a, b, c, d, e, f) (p)->lpVtbl->ProcessVertices(p, a, b, c, d, e, f)
#define IDirect3DDevice9Ex_CreateVertexDeclaration(p, a, b) (p)->lpVtbl->CreateVertexDeclaration(p, a, b)
#define IDirect3DDevice9Ex_SetVertexDeclaration(p, a) (p)->lpVtbl->SetVertexDeclaration(p, a)
#define IDirect3DDevice9Ex_GetVertexDeclaration(p, a) (p)->lpVtbl->GetVertexDeclaration(p, a)
#define IDirect3DDevice9Ex_SetFVF(p, a) (p)->lpVtbl->SetFVF(p, a)
#define IDirect3DDevice9Ex_GetFVF(p, a) (p)->lpVtbl->GetFVF(p, a)
#define IDirect3DDevice9Ex_CreateVertexShader(p, a, b) (p)->lpVtbl->CreateVertexShader(p, a, b)
#define IDirect3DDevice9Ex_SetVertexShader(p, a) (p)->lpVtbl->SetVertexShader(p, a)
#define IDirect3DDevice9Ex_GetVertexShader(p, a) (p)->lpVtbl->GetVertexShader(p, a)
#define IDirect3DDevice9Ex_SetVertexShaderConstantF(p, a, b, c) (p)->lpVtbl->SetVertexShaderConstantF(p, a, b, c)
#define IDirect3DDevice9Ex_GetVertexShaderConstantF(p, a, b, c) (p)->lpVtbl->GetVertexShaderConstantF(p, a, b, c)
#define IDirect3DDevice9Ex_SetVertexShaderConstantI(p, a, b, c) (p)->lpVtbl->SetVertexShaderConstantI(p, a, b, c)
#define IDirect3DDevice9Ex_GetVertexShaderConstantI(p, a, b, c) (p)->lpVtbl->GetVertexShaderConstantI(p, a, b, c)
#define IDirect3DDevice9Ex_SetVertexShaderConstantB(p, a, b, c) (p)->lpVtbl->SetVertexShaderConstantB(p, a, b, c)
#define IDirect3DDevice9Ex_GetVertexShaderConstantB(p, a, b, c) (p)->lpVtbl->GetVertexShaderConstantB(p, a, b, c)
#define IDirect3DDevice9Ex_SetStreamSource(p, a, b, c, d) (p)->lpVtbl->SetStreamSource(p, a, b, c, d)
#define IDirect3DDevice9Ex_GetStreamSource(p, a, b, c, d) (p)->lpVtbl->GetStreamSource(p, a, b, c, d)
#define IDirect3DDevice9Ex_SetStreamSourceFreq(p, a, b) (p)->lpVtbl->SetStreamSourceFreq(p, a, b)
#define IDirect3DDevice9Ex_GetStreamSourceFreq(p, a, b) (p)->lpVtbl->GetStreamSourceFreq(p, a, b)
#define IDirect3DDevice9Ex_SetIndices(p, a) (p)->lpVtbl->SetIndices(p, a)
#define IDirect3DDevice9Ex_GetIndices(p, a) (p)->lpVtbl->GetIndices(p, a)
#define IDirect3DDevice9Ex_CreatePixelShader(p, a, b) (p)->lpVtbl->CreatePixelShader(p, a, b)
#define IDirect3DDevice9Ex_SetPixelShader(p, a) (p)->lpVtbl->SetPixelShader(p, a)
#define IDirect3DDevice9Ex_GetPixelShader(p, a) (p)->lpVtbl->GetPixelShader(p, a)
#define IDirect3DDevice9Ex_SetPixelShaderConstantF(p, a, b, c) (p)->lpVtbl->SetPixelShaderConstantF(p, a, b, c)
#define IDirect3DDevice9Ex_GetPixelShaderConstantF(p, a, b, c) (p)->lpVtbl->GetPixelShaderConstantF(p, a, b, c)
#define IDirect3DDevice9Ex_SetPixelShaderConstantI(p, a, b, c) (p)->lpVtbl->SetPixelShaderConstantI(p, a, b, c)
#define IDirect3DDevice9Ex_GetPixelShaderConstantI(p, a, b, c) (p)->lpVtbl->GetPixelShaderConstantI(p, a, b, c)
#define IDirect3DDevice9Ex_SetPixelShaderConstantB(p, a, b, c) (p)->lpVtbl->SetPixelShaderConstantB(p, a, b, c)
#define IDirect3DDevice9Ex_GetPixelShaderConstantB(p, a, b, c) (p)->lpVtbl->GetPixelShaderConstantB(p, a, b, c)
#define IDirect3DDevice9Ex_DrawRectPatch(p, a, b, c) (p)->lpVtbl->DrawRectPatch(p, a, b, c)
#define IDirect3DDevice9Ex_DrawTriPatch(p, a, b, c) (p)->lpVtbl->DrawTriPatch(p, a, b, c)
#define IDirect3DDevice9Ex_DeletePatch(p, a) (p)->lpVtbl->DeletePatch(p, a)
#define IDirect3DDevice9Ex_CreateQuery(p, a, b) (p)->lpVtbl->CreateQuery(p, a, b)
#define IDirect3DDevice9Ex_SetConvolutionMonoKernel(p, a, b, c, d) (p)->lpVtbl->SetConvolutionMonoKernel(p, a, b, c, d)
#define IDirect3DDevice9Ex_ComposeRects(p, a, b, c, d, e, f, g, h) (p)->lpVtbl->ComposeRects(p, a, b, c, d, e, f, g, h)
#define IDirect3DDevice9Ex_PresentEx(p, a, b, c, d, e) (p)->lpVtbl->PresentEx(p, a, b, c, d, e)
#define IDirect3DDevice9Ex_GetGPUThreadPriority(p, a) (p)->lpVtbl->GetGPUThreadPriority(p, a)
#define IDirect3DDevice9Ex_SetGPUThreadPriority(p, a) (p)->lpVtbl->SetGPUThreadPriority(p, a)
#define IDirect3DDevice9Ex_WaitForVBlank(p, a) (p)->lpVtbl->WaitForVBlank(p, a)
#define IDirect3DDevice9Ex_CheckResourceResidency(p, a, b) (p)->lpVtbl->CheckResourceResidency(p, a, b)
#define IDirect3DDevice9Ex_SetMaximumFrameLatency(p, a) (p)->lpVtbl->SetMaximumFrameLatency(p, a)
#define IDirect3DDevice9Ex_GetMaximumFrameLatency(p, a) (p)->lpVtbl->GetMaximumFrameLatency(p, a)
#define IDirect3DDevice9Ex_CheckDeviceState(p, a) (p)->lpVtbl->CheckDeviceState(p, a)
// One more letter than CreateRenderTarget, whose list ends at h: i carries Usage. A call with the
// wrong number of arguments is rejected by the preprocessor instead of reaching the vtable.
#define IDirect3DDevice9Ex_CreateRenderTargetEx(p, a, b, c, d, e, f, g, h, i) (p)->lpVtbl->CreateRenderTargetEx(p, a, b, c, d, e, f, g, h, i)
#define IDirect3DDevice9Ex_CreateOffscreenPlainSurfaceEx(p, a, b, c, d, e, f, g) (p)->lpVtbl->CreateOffscreenPlainSurfaceEx(p, a, b, c, d, e, f, g)
#define IDirect3DDevice9Ex_CreateDepthStencilSurfaceEx(p, a, b, c, d, e, f, g, h, i) (p)->lpVtbl->CreateDepthStencilSurfaceEx(p, a, b, c, d, e, f, g, h, i)
#define IDirect3DDevice9Ex_ResetEx(p, a, b) (p)->lpVtbl->ResetEx(p, a, b)
#define IDirect3DDevice9Ex_GetDisplayModeEx(p, a, b, c) (p)->lpVtbl->GetDisplayModeEx(p, a, b, c)
#elif defined(COBJMACROS)
// The branch for C++ without CINTERFACE, where the interfaces have real virtual methods and no
// lpVtbl member. The names and parameters match the first branch, so source written with the
// macros compiles either way. p is used once here, so an argument with side effects runs once,
// unlike above. A macro added to one branch needs its twin in the other.
#define IDirect3D9Ex_QueryInterface(p, a, b) (p)->QueryInterface(a, b)
#define IDirect3D9Ex_AddRef(p) (p)->AddRef()
#define IDirect3D9Ex_Release(p) (p)->Release()
#define IDirect3D9Ex_RegisterSoftwareDevice(p, a) (p)->RegisterSoftwareDevice(a)
#define IDirect3D9Ex_GetAdapterCount(p) (p)->GetAdapterCount()
#define IDirect3D9Ex_GetAdapterIdentifier(p, a, b, c) (p)->GetAdapterIdentifier(a, b, c)
#define IDirect3D9Ex_GetAdapterModeCount(p, a, b) (p)->GetAdapterModeCount(a, b)
#define IDirect3D9Ex_EnumAdapterModes(p, a, b, c, d) (p)->EnumAdapterModes(a, b, c, d)
#define IDirect3D9Ex_GetAdapterDisplayMode(p, a, b) (p)->GetAdapterDisplayMode(a, b)
#define IDirect3D9Ex_CheckDeviceType(p, a, b, c, d, e) (p)->CheckDeviceType(a, b, c, d, e)
#define IDirect3D9Ex_CheckDeviceFormat(p, a, b, c, d, e, f) (p)->CheckDeviceFormat(a, b, c, d, e, f)
#define IDirect3D9Ex_CheckDeviceMultiSampleType(p, a, b, c, d, e, f) (p)->CheckDeviceMultiSampleType(a, b, c, d, e, f)
#define IDirect3D9Ex_CheckDepthStencilMatch(p, a, b, c, d, e) (p)->CheckDepthStencilMatch(a, b, c, d, e)
#define IDirect3D9Ex_CheckDeviceFormatConversion(p, a, b, c, d) (p)->CheckDeviceFormatConversion(a, b, c, d)
#define IDirect3D9Ex_GetDeviceCaps(p, a, b, c) (p)->GetDeviceCaps(a, b, c)
#define IDirect3D9Ex_GetAdapterMonitor(p, a) (p)->GetAdapterMonitor(a)
#define IDirect3D9Ex_CreateDevice(p, a, b, c, d, e, f) (p)->CreateDevice(a, b, c, d, e, f)
#define IDirect3D9Ex_GetAdapterModeCountEx(p, a, b) (p)->GetAdapterModeCountEx(a, b)
#define IDirect3D9Ex_EnumAdapterModesEx(p, a, b, c, d) (p)->EnumAdapterModesEx(a, b, c, d)
#define IDirect3D9Ex_GetAdapterDisplayModeEx(p, a, b, c) (p)->GetAdapterDisplayModeEx(a, b, c)
#define IDirect3D9Ex_CreateDeviceEx(p, a, b, c, d, e, f, g) (p)->CreateDeviceEx(a, b, c, d, e, f, g)
#define IDirect3D9Ex_GetAdapterLUID(p, a, b) (p)->GetAdapterLUID(a, b)
// The object is left out of the argument list, as C++ passes it as this: the C form gives
// QueryInterface three arguments and this one two. Everything after p keeps its place.
#define IDirect3DDevice9Ex_QueryInterface(p, a, b) (p)->QueryInterface(a, b)
#define IDirect3DDevice9Ex_AddRef(p) (p)->AddRef()
#define IDirect3DDevice9Ex_Release(p) (p)->Release()
#define IDirect3DDevice9Ex_TestCooperativeLevel(p) (p)->TestCooperativeLevel()
#define IDirect3DDevice9Ex_GetAvailableTextureMem(p) (p)->GetAvailableTextureMem()
#define IDirect3DDevice9Ex_EvictManagedResources(p) (p)->EvictManagedResources()
#define IDirect3DDevice9Ex_GetDirect3D(p, a) (p)->GetDirect3D(a)
#define IDirect3DDevice9Ex_GetDeviceCaps(p, a) (p)->GetDeviceCaps(a)
#define IDirect3DDevice9Ex_GetDisplayMode(p, a, b) (p)->GetDisplayMode(a, b)
#define IDirect3DDevice9Ex_GetCreationParameters(p, a) (p)->GetCreationParameters(a)
#define IDirect3DDevice9Ex_SetCursorProperties(p, a, b, c) (p)->SetCursorProperties(a, b, c)
#define IDirect3DDevice9Ex_SetCursorPosition(p, a, b, c) (p)->SetCursorPosition(a, b, c)
#define IDirect3DDevice9Ex_ShowCursor(p, a) (p)->ShowCursor(a)
#define IDirect3DDevice9Ex_CreateAdditionalSwapChain(p, a, b) (p)->CreateAdditionalSwapChain(a, b)
#define IDirect3DDevice9Ex_GetSwapChain(p, a, b) (p)->GetSwapChain(a, b)
#define IDirect3DDevice9Ex_GetNumberOfSwapChains(p) (p)->GetNumberOfSwapChains()
#define IDirect3DDevice9Ex_Reset(p, a) (p)->Reset(a)
#define IDirect3DDevice9Ex_Present(p, a, b, c, d) (p)->Present(a, b, c, d)
#define IDirect3DDevice9Ex_GetBackBuffer(p, a, b, c, d) (p)->GetBackBuffer(a, b, c, d)
#define IDirect3DDevice9Ex_GetRasterStatus(p, a, b) (p)->GetRasterStatus(a, b)
#define IDirect3DDevice9Ex_SetDialogBoxMode(p, a) (p)->SetDialogBoxMode(a)
#define IDirect3DDevice9Ex_SetGammaRamp(p, a, b, c) (p)->SetGammaRamp(a, b, c)
#define IDirect3DDevice9Ex_GetGammaRamp(p, a, b) (p)->GetGammaRamp(a, b)
#define IDirect3DDevice9Ex_CreateTexture(p, a, b, c, d, e, f, g, h) (p)->CreateTexture(a, b, c, d, e, f, g, h)
#define IDirect3DDevice9Ex_CreateVolumeTexture(p, a, b, c, d, e, f, g, h, i) (p)->CreateVolumeTexture(a, b, c, d, e, f, g, h, i)
#define IDirect3DDevice9Ex_CreateCubeTexture(p, a, b, c, d, e, f, g) (p)->CreateCubeTexture(a, b, c, d, e, f, g)
#define IDirect3DDevice9Ex_CreateVertexBuffer(p, a, b, c, d, e, f) (p)->CreateVertexBuffer(a, b, c, d, e, f)
#define IDirect3DDevice9Ex_CreateIndexBuffer(p, a, b, c, d, e, f) (p)->CreateIndexBuffer(a, b, c, d, e, f)
#define IDirect3DDevice9Ex_CreateRenderTarget(p, a, b, c, d, e, f, g, h) (p)->CreateRenderTarget(a, b, c, d, e, f, g, h)
#define IDirect3DDevice9Ex_CreateDepthStencilSurface(p, a, b, c, d, e, f, g, h) (p)->CreateDepthStencilSurface(a, b, c, d, e, f, g, h)
#define IDirect3DDevice9Ex_UpdateSurface(p, a, b, c, d) (p)->UpdateSurface(a, b, c, d)
#define IDirect3DDevice9Ex_UpdateTexture(p, a, b) (p)->UpdateTexture(a, b)
#define IDirect3DDevice9Ex_GetRenderTargetData(p, a, b) (p)->GetRenderTargetData(a, b)
#define IDirect3DDevice9Ex_GetFrontBufferData(p, a, b) (p)->GetFrontBufferData(a, b)
#define IDirect3DDevice9Ex_StretchRect(p, a, b, c, d, e) (p)->StretchRect(a, b, c, d, e)
#define IDirect3DDevice9Ex_ColorFill(p, a, b, c) (p)->ColorFill(a, b, c)
#define IDirect3DDevice9Ex_CreateOffscreenPlainSurface(p, a, b, c, d, e, f) (p)->CreateOffscreenPlainSurface(a, b, c, d, e, f)
#define IDirect3DDevice9Ex_SetRenderTarget(p, a, b) (p)->SetRenderTarget(a, b)
#define IDirect3DDevice9Ex_GetRenderTarget(p, a, b) (p)->GetRenderTarget(a, b)
#define IDirect3DDevice9Ex_SetDepthStencilSurface(p, a) (p)->SetDepthStencilSurface(a)
#define IDirect3DDevice9Ex_GetDepthStencilSurface(p, a) (p)->GetDepthStencilSurface(a)
#define IDirect3DDevice9Ex_BeginScene(p) (p)->BeginScene()
#define IDirect3DDevice9Ex_EndScene(p) (p)->EndScene()
#define IDirect3DDevice9Ex_Clear(p, a, b, c, d, e, f) (p)->Clear(a, b, c, d, e, f)
#define IDirect3DDevice9Ex_SetTransform(p, a, b) (p)->SetTransform(a, b)
#define IDirect3DDevice9Ex_GetTransform(p, a, b) (p)->GetTransform(a, b)
#define IDirect3DDevice9Ex_MultiplyTransform(p, a, b) (p)->MultiplyTransform(a, b)
#define IDirect3DDevice9Ex_SetViewport(p, a) (p)->SetViewport(a)
#define IDirect3DDevice9Ex_GetViewport(p, a) (p)->GetViewport(a)
#define IDirect3DDevice9Ex_SetMaterial(p, a) (p)->SetMaterial(a)
#define IDirect3DDevice9Ex_GetMaterial(p, a) (p)->GetMaterial(a)
#define IDirect3DDevice9Ex_SetLight(p, a, b) (p)->SetLight(a, b)
#define IDirect3DDevice9Ex_GetLight(p, a, b) (p)->GetLight(a, b)
#define IDirect3DDevice9Ex_LightEnable(p, a, b) (p)->LightEnable(a, b)
#define IDirect3DDevice9Ex_GetLightEnable(p, a, b) (p)->GetLightEnable(a, b)
#define IDirect3DDevice9Ex_SetClipPlane(p, a, b) (p)->SetClipPlane(a, b)
#define IDirect3DDevice9Ex_GetClipPlane(p, a, b) (p)->GetClipPlane(a, b)
#define IDirect3DDevice9Ex_SetRenderState(p, a, b) (p)->SetRenderState(a, b)
#define IDirect3DDevice9Ex_GetRenderState(p, a, b) (p)->GetRenderState(a, b)
#define IDirect3DDevice9Ex_CreateStateBlock(p, a, b) (p)->CreateStateBlock(a, b)
#define IDirect3DDevice9Ex_BeginStateBlock(p) (p)->BeginStateBlock()
#define IDirect3DDevice9Ex_EndStateBlock(p, a) (p)->EndStateBlock(a)
#define IDirect3DDevice9Ex_SetClipStatus(p, a) (p)->SetClipStatus(a)
#define IDirect3DDevice9Ex_GetClipStatus(p, a) (p)->GetClipStatus(a)
#define IDirect3DDevice9Ex_GetTexture(p, a, b) (p)->GetTexture(a, b)
#define IDirect3DDevice9Ex_SetTexture(p, a, b) (p)->SetTexture(a, b)
#define IDirect3DDevice9Ex_GetTextureStageState(p, a, b, c) (p)->GetTextureStageState(a, b, c)
#define IDirect3DDevice9Ex_SetTextureStageState(p, a, b, c) (p)->SetTextureStageState(a, b, c)
#define IDirect3DDevice9Ex_GetSamplerState(p, a, b, c) (p)->GetSamplerState(a, b, c)
#define IDirect3DDevice9Ex_SetSamplerState(p, a, b, c) (p)->SetSamplerState(a, b, c)
#define IDirect3DDevice9Ex_ValidateDevice(p, a) (p)->ValidateDevice(a)
#define IDirect3DDevice9Ex_SetPaletteEntries(p, a, b) (p)->SetPaletteEntries(a, b)
#define IDirect3DDevice9Ex_GetPaletteEntries(p, a, b) (p)->GetPaletteEntries(a, b)
#define IDirect3DDevice9Ex_SetCurrentTexturePalette(p, a) (p)->SetCurrentTexturePalette(a)
#define IDirect3DDevice9Ex_GetCurrentTexturePalette(p, a) (p)->GetCurrentTexturePalette(a)
#define IDirect3DDevice9Ex_SetScissorRect(p, a) (p)->SetScissorRect(a)
#define IDirect3DDevice9Ex_GetScissorRect(p, a) (p)->GetScissorRect(a)
#define IDirect3DDevice9Ex_SetSoftwareVertexProcessing(p, a) (p)->SetSoftwareVertexProcessing(a)
#define IDirect3DDevice9Ex_GetSoftwareVertexProcessing(p) (p)->GetSoftwareVertexProcessing()
#define IDirect3DDevice9Ex_SetNPatchMode(p, a) (p)->SetNPatchMode(a)
#define IDirect3DDevice9Ex_GetNPatchMode(p) (p)->GetNPatchMode()
#define IDirect3DDevice9Ex_DrawPrimitive(p, a, b, c) (p)->DrawPrimitive(a, b, c)
#define IDirect3DDevice9Ex_DrawIndexedPrimitive(p, a, b, c, d, e, f) (p)->DrawIndexedPrimitive(a, b, c, d, e, f)
#define IDirect3DDevice9Ex_DrawPrimitiveUP(p, a, b, c, d) (p)->DrawPrimitiveUP(a, b, c, d)
#define IDirect3DDevice9Ex_DrawIndexedPrimitiveUP(p, a, b, c, d, e, f, g, h) (p)->DrawIndexedPrimitiveUP(a, b, c, d, e, f, g, h)
#define IDirect3DDevice9Ex_ProcessVertices(p, a, b, c, d, e, f) (p)->ProcessVertices(a, b, c, d, e, f)
#define IDirect3DDevice9Ex_CreateVertexDeclaration(p, a, b) (p)->CreateVertexDeclaration(a, b)
#define IDirect3DDevice9Ex_SetVertexDeclaration(p, a) (p)->SetVertexDeclaration(a)
#define IDirect3DDevice9Ex_GetVertexDeclaration(p, a) (p)->GetVertexDeclaration(a)
#define IDirect3DDevice9Ex_SetFVF(p, a) (p)->SetFVF(a)
#define IDirect3DDevice9Ex_GetFVF(p, a) (p)->GetFVF(a)
#define IDirect3DDevice9Ex_CreateVertexShader(p, a, b) (p)->CreateVertexShader(a, b)
#define IDirect3DDevice9Ex_SetVertexShader(p, a) (p)->SetVertexShader(a)
#define IDirect3DDevice9Ex_GetVertexShader(p, a) (p)->GetVertexShader(a)
#define IDirect3DDevice9Ex_SetVertexShaderConstantF(p, a, b, c) (p)->SetVertexShaderConstantF(a, b, c)
#define IDirect3DDevice9Ex_GetVertexShaderConstantF(p, a, b, c) (p)->GetVertexShaderConstantF(a, b, c)
#define IDirect3DDevice9Ex_SetVertexShaderConstantI(p, a, b, c) (p)->SetVertexShaderConstantI(a, b, c)
#define IDirect3DDevice9Ex_GetVertexShaderConstantI(p, a, b, c) (p)->GetVertexShaderConstantI(a, b, c)
#define IDirect3DDevice9Ex_SetVertexShaderConstantB(p, a, b, c) (p)->SetVertexShaderConstantB(a, b, c)
#define IDirect3DDevice9Ex_GetVertexShaderConstantB(p, a, b, c) (p)->GetVertexShaderConstantB(a, b, c)
#define IDirect3DDevice9Ex_SetStreamSource(p, a, b, c, d) (p)->SetStreamSource(a, b, c, d)
#define IDirect3DDevice9Ex_GetStreamSource(p, a, b, c, d) (p)->GetStreamSource(a, b, c, d)
#define IDirect3DDevice9Ex_SetStreamSourceFreq(p, a, b) (p)->SetStreamSourceFreq(a, b)
#define IDirect3DDevice9Ex_GetStreamSourceFreq(p, a, b) (p)->GetStreamSourceFreq(a, b)
#define IDirect3DDevice9Ex_SetIndices(p, a) (p)->SetIndices(a)
#define IDirect3DDevice9Ex_GetIndices(p, a) (p)->GetIndices(a)
#define IDirect3DDevice9Ex_CreatePixelShader(p, a, b) (p)->CreatePixelShader(a, b)
#define IDirect3DDevice9Ex_SetPixelShader(p, a) (p)->SetPixelShader(a)
#define IDirect3DDevice9Ex_GetPixelShader(p, a) (p)->GetPixelShader(a)
#define IDirect3DDevice9Ex_SetPixelShaderConstantF(p, a, b, c) (p)->SetPixelShaderConstantF(a, b, c)
#define IDirect3DDevice9Ex_GetPixelShaderConstantF(p, a, b, c) (p)->GetPixelShaderConstantF(a, b, c)
#define IDirect3DDevice9Ex_SetPixelShaderConstantI(p, a, b, c) (p)->SetPixelShaderConstantI(a, b, c)
#define IDirect3DDevice9Ex_GetPixelShaderConstantI(p, a, b, c) (p)->GetPixelShaderConstantI(a, b, c)
#define IDirect3DDevice9Ex_SetPixelShaderConstantB(p, a, b, c) (p)->SetPixelShaderConstantB(a, b, c)
#define IDirect3DDevice9Ex_GetPixelShaderConstantB(p, a, b, c) (p)->GetPixelShaderConstantB(a, b, c)
#define IDirect3DDevice9Ex_DrawRectPatch(p, a, b, c) (p)->DrawRectPatch(a, b, c)
#define IDirect3DDevice9Ex_DrawTriPatch(p, a, b, c) (p)->DrawTriPatch(a, b, c)
#define IDirect3DDevice9Ex_DeletePatch(p, a) (p)->DeletePatch(a)
#define IDirect3DDevice9Ex_CreateQuery(p, a, b) (p)->CreateQuery(a, b)
#define IDirect3DDevice9Ex_SetConvolutionMonoKernel(p, a, b, c, d) (p)->SetConvolutionMonoKernel(a, b, c, d)
// Here a to h stand for the eight arguments of ComposeRects in declared order, so f is the
// operation and g and h are the offsets.
#define IDirect3DDevice9Ex_ComposeRects(p, a, b, c, d, e, f, g, h) (p)->ComposeRects(a, b, c, d, e, f, g, h)
#define IDirect3DDevice9Ex_PresentEx(p, a, b, c, d, e) (p)->PresentEx(a, b, c, d, e)
#define IDirect3DDevice9Ex_GetGPUThreadPriority(p, a) (p)->GetGPUThreadPriority(a)
#define IDirect3DDevice9Ex_SetGPUThreadPriority(p, a) (p)->SetGPUThreadPriority(a)
#define IDirect3DDevice9Ex_WaitForVBlank(p, a) (p)->WaitForVBlank(a)
#define IDirect3DDevice9Ex_CheckResourceResidency(p, a, b) (p)->CheckResourceResidency(a, b)
#define IDirect3DDevice9Ex_SetMaximumFrameLatency(p, a) (p)->SetMaximumFrameLatency(a)
#define IDirect3DDevice9Ex_GetMaximumFrameLatency(p, a) (p)->GetMaximumFrameLatency(a)
#define IDirect3DDevice9Ex_CheckDeviceState(p, a) (p)->CheckDeviceState(a)
#define IDirect3DDevice9Ex_CreateRenderTargetEx(p, a, b, c, d, e, f, g, h, i) (p)->CreateRenderTargetEx(a, b, c, d, e, f, g, h, i)
#define IDirect3DDevice9Ex_CreateOffscreenPlainSurfaceEx(p, a, b, c, d, e, f, g) (p)->CreateOffscreenPlainSurfaceEx(a, b, c, d, e, f, g)
#define IDirect3DDevice9Ex_CreateDepthStencilSurfaceEx(p, a, b, c, d, e, f, g, h, i) (p)->CreateDepthStencilSurfaceEx(a, b, c, d, e, f, g, h, i)
#define IDirect3DDevice9Ex_ResetEx(p, a, b) (p)->ResetEx(a, b)
// Both c and b are outputs: b is a D3DDISPLAYMODEEX whose Size the caller has filled in, and c
// receives the rotation.
#define IDirect3DDevice9Ex_GetDisplayModeEx(p, a, b, c) (p)->GetDisplayModeEx(a, b, c)
#endif
// clang-format on

typedef IDirect3D9Ex* LPDIRECT3D9EX;
// The star is part of the type, so "const LPDIRECT3DDEVICE9EX" is a constant pointer to a
// changeable device, not a pointer to a constant one. A variable of this type holds no reference
// by itself; AddRef and Release remain the caller's task.
typedef IDirect3DDevice9Ex* LPDIRECT3DDEVICE9EX;

#ifdef __cplusplus
extern "C" {
#endif

// Fails with D3DERR_NOTAVAILABLE, setting *ppD3D to null.
HRESULT WINAPI Direct3DCreate9Ex(UINT SDKVersion, IDirect3D9Ex** ppD3D);

#ifdef __cplusplus
}
#endif
