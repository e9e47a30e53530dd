// Direct3D 9: the Direct3D object, the device and its resources, as COM
// interfaces that C and C++ programs both use (C through lpVtbl or the
// COBJMACROS call macros). Every object counts references; every resource,
// state block, swap chain and shader keeps its device alive while it lives.
#pragma once

#include <windows.h>

#include "d3d9caps.h"
#include "d3d9types.h"

// A macro, so the number is compiled into the calling program and travels to Direct3DCreate9 as an
// argument. Changing it here turns away programs built with 31 until they are built again.
#define D3D_SDK_VERSION 31

// Adapters are numbered from 0, so with GetAdapterCount() equal to 2 the valid ordinals are 0 and
// 1. The default adapter is simply the first of them.
#define D3DADAPTER_DEFAULT 0
// These two are single bits for the Flags argument of GetAdapterIdentifier and may be combined
// with |.
#define D3DENUM_WHQL_LEVEL 0x00000002L
#define D3DENUM_NO_DRIVERVERSION 0x00000004L

// From here to D3DCREATE_NOWINDOWCHANGES are the bits of CreateDevice's BehaviorFlags. They do not
// overlap, so hardware vertex processing that keeps the caller's floating point precision is 0x40
// | 0x02 = 0x42. The values are compiled into programs and must keep their places.
#define D3DCREATE_FPU_PRESERVE 0x00000002L
// Asks the device to guard its own calls with a lock. Without it the program must keep its device
// calls from overlapping across threads.
#define D3DCREATE_MULTITHREADED 0x00000004L
// Goes together with hardware vertex processing. A program that asks for it gives up reading most
// device state back through the Get methods, so it has to remember what it set.
#define D3DCREATE_PUREDEVICE 0x00000010L
// Software, hardware and mixed vertex processing exclude one another: CreateDevice wants exactly
// one of the three bits, and flags with none or two of them are an invalid call.
#define D3DCREATE_SOFTWARE_VERTEXPROCESSING 0x00000020L
#define D3DCREATE_HARDWARE_VERTEXPROCESSING 0x00000040L
#define D3DCREATE_MIXED_VERTEXPROCESSING 0x00000080L
#define D3DCREATE_DISABLE_DRIVER_MANAGEMENT 0x00000100L
#define D3DCREATE_ADAPTERGROUP_DEVICE 0x00000200L
// Tells the device to leave the focus window alone when it goes to or from full screen; the
// program then handles size, style and activation itself.
#define D3DCREATE_NOWINDOWCHANGES 0x00000800L

// For the Flags of SetPrivateData: pData is then itself an IUnknown pointer, not the address of
// bytes to copy, and SizeOfData must be the size of a pointer. The object holds a reference to it
// until the data is replaced, freed or the object dies.
#define D3DSPD_IUNKNOWN 0x00000001L
// Stream numbers for SetStreamSource and its relatives therefore run from 0 to 15 at most; the
// device's caps may allow fewer.
#define D3DMAXNUMSTREAMS 16

// The facility part of the result codes below. It sits above the low 16 bits of an HRESULT, which
// hold the code, so Direct3D's codes cannot meet those of other facilities that use the same
// number.
#define _FACD3D 0x876
// Sets the severity bit, so FAILED() is true for the result. With code 2156, which is 0x86C, the
// parts 0x80000000, 0x08760000 and 0x086C join to 0x8876086C.
#define MAKE_D3DHRESULT(code) MAKE_HRESULT(1, _FACD3D, code)
// Leaves the severity bit clear, so SUCCEEDED() holds although the value is not zero: code 2159,
// which is 0x86F, gives 0x0876086F. Code that compares with D3D_OK instead of using SUCCEEDED()
// takes such a result for a failure.
#define MAKE_D3DSTATUS(code) MAKE_HRESULT(0, _FACD3D, code)

// The same value as S_OK, zero, so Direct3D results mix freely with those of other COM calls.
#define D3D_OK S_OK
// From here to D3DERR_CONFLICTINGTEXTUREPALETTE are the reasons ValidateDevice can give for
// refusing the current texture stages, states and filters. They tell a program what to simplify
// before it tries again.
#define D3DERR_WRONGTEXTUREFORMAT MAKE_D3DHRESULT(2072)
#define D3DERR_UNSUPPORTEDCOLOROPERATION MAKE_D3DHRESULT(2073)
#define D3DERR_UNSUPPORTEDCOLORARG MAKE_D3DHRESULT(2074)
#define D3DERR_UNSUPPORTEDALPHAOPERATION MAKE_D3DHRESULT(2075)
#define D3DERR_UNSUPPORTEDALPHAARG MAKE_D3DHRESULT(2076)
#define D3DERR_TOOMANYOPERATIONS MAKE_D3DHRESULT(2077)
#define D3DERR_CONFLICTINGTEXTUREFILTER MAKE_D3DHRESULT(2078)
#define D3DERR_UNSUPPORTEDFACTORVALUE MAKE_D3DHRESULT(2079)
// The numbers are not consecutive: 2080 is passed over here, and 2083 to 2085 after the next one.
// They are part of the binary interface, so a code must not be renumbered to close a gap.
#define D3DERR_CONFLICTINGRENDERSTATE MAKE_D3DHRESULT(2081)
#define D3DERR_UNSUPPORTEDTEXTUREFILTER MAKE_D3DHRESULT(2082)
#define D3DERR_CONFLICTINGTEXTUREPALETTE MAKE_D3DHRESULT(2086)
#define D3DERR_DRIVERINTERNALERROR MAKE_D3DHRESULT(2087)
// Names something that is not there rather than a bad argument: GetPrivateData gives it for a GUID
// that has no data, and GetRenderTarget for an index with no surface bound.
#define D3DERR_NOTFOUND MAKE_D3DHRESULT(2150)
// The caller's buffer is too small. GetPrivateData then writes the needed size back through
// pSizeOfData, so the caller can allocate that much and call again.
#define D3DERR_MOREDATA MAKE_D3DHRESULT(2151)
// The device cannot draw for now and cannot be reset yet either. A program waits and asks
// TestCooperativeLevel again until the answer becomes D3DERR_DEVICENOTRESET.
#define D3DERR_DEVICELOST MAKE_D3DHRESULT(2152)
// The device can come back, but not by itself: the program releases what lives in the default pool
// and calls Reset. Only after that succeeds does drawing go on.
#define D3DERR_DEVICENOTRESET MAKE_D3DHRESULT(2153)
// The usual answer of the Check methods of IDirect3D9 for a valid question whose answer is no.
// D3DERR_INVALIDCALL, in contrast, means that the question itself was wrong.
#define D3DERR_NOTAVAILABLE MAKE_D3DHRESULT(2154)
// 380 is 0x17C, so the full value is 0x8876017C. The code lies far outside the 2000s of its
// neighbours, so a test for Direct3D errors must look at the facility and not at a range of codes.
#define D3DERR_OUTOFVIDEOMEMORY MAKE_D3DHRESULT(380)
#define D3DERR_INVALIDDEVICE MAKE_D3DHRESULT(2155)
// The general answer to arguments or an order of calls that the interface does not allow. In full
// it is 0x8876086C, the value to look for in a log.
#define D3DERR_INVALIDCALL MAKE_D3DHRESULT(2156)
#define D3DERR_DRIVERINVALIDCALL MAKE_D3DHRESULT(2157)
// Not a fault but a request to try later: it comes from calls that were told not to wait, such as
// a lock with D3DLOCK_DONOTWAIT. In full it is 0x8876021C, and FAILED() is true for it.
#define D3DERR_WASSTILLDRAWING MAKE_D3DHRESULT(540)
#define D3DERR_DEVICEREMOVED MAKE_D3DHRESULT(2160)
#define D3DERR_DEVICEHUNG MAKE_D3DHRESULT(2164)
#define D3DERR_UNSUPPORTEDOVERLAY MAKE_D3DHRESULT(2171)
#define D3DERR_UNSUPPORTEDOVERLAYFORMAT MAKE_D3DHRESULT(2172)
#define D3DERR_CANNOTPROTECTCONTENT MAKE_D3DHRESULT(2173)
#define D3DERR_UNSUPPORTEDCRYPTO MAKE_D3DHRESULT(2174)
#define D3DERR_PRESENT_STATISTICS_DISJOINT MAKE_D3DHRESULT(2180)
// The four S_ codes from here on are successes with a remark: their severity bit is clear. This
// one is 2165, or 0x875, and so 0x08760875 in full.
#define S_NOT_RESIDENT MAKE_D3DSTATUS(2165)
#define S_RESIDENT_IN_SHARED_MEMORY MAKE_D3DSTATUS(2166)
#define S_PRESENT_MODE_CHANGED MAKE_D3DSTATUS(2167)
// The call went through, but nothing of the window can be seen. A program that tests just FAILED()
// goes on drawing at full cost, so one that wants to idle has to compare with this value.
#define S_PRESENT_OCCLUDED MAKE_D3DSTATUS(2168)
// Comes from CheckDeviceFormat when automatic mip levels were asked for: the texture can be made,
// but its lower levels will not be filled in. It passes SUCCEEDED(), so a caller that needs the
// levels must compare for it.
#define D3DOK_NOAUTOGEN MAKE_D3DSTATUS(2159)

// DEFINE_GUID merely declares the identifier, unless INITGUID is defined before the header is
// read; then it also defines it. One source file of a program, or a library it links, has to
// supply the definitions or the link fails. The values are what QueryInterface compares, so one
// changed digit makes an interface unreachable.
DEFINE_GUID(IID_IDirect3D9, 0x81bdcbca, 0x64d4, 0x426d, 0xae, 0x8d, 0xad, 0x01, 0x47, 0xf4, 0x27, 0x5c);
DEFINE_GUID(IID_IDirect3DDevice9, 0xd0223b96, 0xbf7a, 0x43fd, 0x92, 0xbd, 0xa4, 0x3b, 0x0d, 0x82, 0xb9, 0xeb);
// The identifier of a base interface. Objects of derived kinds answer to it as well: a texture is
// reached by its own identifier and by those of IDirect3DBaseTexture9, IDirect3DResource9 and
// IUnknown.
DEFINE_GUID(IID_IDirect3DResource9, 0x05eec05d, 0x8f7d, 0x4362, 0xb9, 0x99, 0xd1, 0xba, 0xf3, 0x57, 0xc7, 0x04);
DEFINE_GUID(IID_IDirect3DBaseTexture9, 0x580ca87e, 0x1d3c, 0x4d54, 0x99, 0x1d, 0xb7, 0xd3, 0xe3, 0xc2, 0x98, 0xce);
DEFINE_GUID(IID_IDirect3DTexture9, 0x85c31227, 0x3de5, 0x4f00, 0x9b, 0x3a, 0xf1, 0x1a, 0xc3, 0x8c, 0x18, 0xb5);
DEFINE_GUID(IID_IDirect3DCubeTexture9, 0xfff32f81, 0xd953, 0x473a, 0x92, 0x23, 0x93, 0xd6, 0x52, 0xab, 0xa9, 0x3f);
DEFINE_GUID(IID_IDirect3DVolumeTexture9, 0x2518526c, 0xe789, 0x4111, 0xa7, 0xb9, 0x47, 0xef, 0x32, 0x8d, 0x13, 0xe6);
DEFINE_GUID(IID_IDirect3DVertexBuffer9, 0xb64bb1b5, 0xfd70, 0x4df6, 0xbf, 0x91, 0x19, 0xd0, 0xa1, 0x24, 0x55, 0xe3);
DEFINE_GUID(IID_IDirect3DIndexBuffer9, 0x7c9dd65e, 0xd3f7, 0x4529, 0xac, 0xee, 0x78, 0x58, 0x30, 0xac, 0xde, 0x35);
DEFINE_GUID(IID_IDirect3DSurface9, 0x0cfbaf3a, 0x9ff6, 0x429a, 0x99, 0xb3, 0xa2, 0x79, 0x6a, 0xf8, 0xb8, 0x9b);
DEFINE_GUID(IID_IDirect3DVolume9, 0x24f416e6, 0x1f67, 0x4aa7, 0xb8, 0x8e, 0xd3, 0x3f, 0x6f, 0x31, 0x28, 0xa1);
DEFINE_GUID(IID_IDirect3DSwapChain9, 0x794950f2, 0xadfc, 0x458a, 0x90, 0x5e, 0x10, 0xa1, 0x0b, 0x0b, 0x50, 0x3b);
DEFINE_GUID(IID_IDirect3DVertexDeclaration9, 0xdd13c59c, 0x36fa, 0x4098, 0xa8, 0xfb, 0xc7, 0xed, 0x39, 0xdc, 0x85,
            0x46);
DEFINE_GUID(IID_IDirect3DVertexShader9, 0xefc5557e, 0x6265, 0x4613, 0x8a, 0x94, 0x43, 0x85, 0x78, 0x89, 0xeb, 0x36);
DEFINE_GUID(IID_IDirect3DPixelShader9, 0x6d3bdbdc, 0x5b02, 0x4415, 0xb8, 0x52, 0xce, 0x5e, 0x8b, 0xcc, 0xb2, 0x89);
DEFINE_GUID(IID_IDirect3DStateBlock9, 0xb07c4fe5, 0x310d, 0x4ba8, 0xa2, 0x3c, 0x4f, 0x0f, 0x20, 0x6f, 0x21, 0x8b);
DEFINE_GUID(IID_IDirect3DQuery9, 0xd9771460, 0xa695, 0x4f26, 0xbb, 0xd3, 0x27, 0xb8, 0x40, 0xb5, 0x41, 0xcc);

// Every interface is declared once for C and C++ (see unknwn.h).
typedef struct IDirect3D9 IDirect3D9;
// Naming the interfaces ahead of their bodies lets them refer to one another in any order:
// IDirect3D9::CreateDevice takes an IDirect3DDevice9** before that interface is declared. In C the
// typedefs also allow the bare name without the word struct.
typedef struct IDirect3DDevice9 IDirect3DDevice9;
typedef struct IDirect3DStateBlock9 IDirect3DStateBlock9;
typedef struct IDirect3DSwapChain9 IDirect3DSwapChain9;
typedef struct IDirect3DResource9 IDirect3DResource9;
typedef struct IDirect3DVertexDeclaration9 IDirect3DVertexDeclaration9;
typedef struct IDirect3DVertexShader9 IDirect3DVertexShader9;
typedef struct IDirect3DPixelShader9 IDirect3DPixelShader9;
typedef struct IDirect3DBaseTexture9 IDirect3DBaseTexture9;
typedef struct IDirect3DTexture9 IDirect3DTexture9;
typedef struct IDirect3DVolumeTexture9 IDirect3DVolumeTexture9;
typedef struct IDirect3DCubeTexture9 IDirect3DCubeTexture9;
typedef struct IDirect3DVertexBuffer9 IDirect3DVertexBuffer9;
typedef struct IDirect3DIndexBuffer9 IDirect3DIndexBuffer9;
typedef struct IDirect3DSurface9 IDirect3DSurface9;
typedef struct IDirect3DVolume9 IDirect3DVolume9;
typedef struct IDirect3DQuery9 IDirect3DQuery9;

// One method a line, as the interfaces are read.
// clang-format off
#undef INTERFACE
// DECLARE_INTERFACE_ and THIS_ take the interface's name from this macro when they build the C
// form, where each method gets an explicit This pointer. It must match the name in the next line,
// and it is undefined after the body so that the next interface cannot pick it up by mistake.
#define INTERFACE IDirect3D9
// Answers questions about adapters and formats before a device exists, then makes the device. The
// order of the methods is the layout of the table that compiled programs call through: with
// IUnknown in slots 0 to 2, RegisterSoftwareDevice is slot 3 and CreateDevice slot 16. Inserting,
// moving or removing a line breaks programs already built.
DECLARE_INTERFACE_(IDirect3D9, IUnknown) {
    // IUnknown
    STDMETHOD(QueryInterface)(THIS_ REFIID riid, void** ppvObj) PURE;
    // Returns the new count, which is useful for diagnosis but not for decisions, as other holders
    // may change it at once.
    STDMETHOD_(ULONG, AddRef)(THIS) PURE;
    // Returns the count that is left, 0 when this was the last reference. The caller's pointer
    // must not be used afterwards, whatever the number says, because its own share of the object
    // is gone.
    STDMETHOD_(ULONG, Release)(THIS) PURE;
    // IDirect3D9
    STDMETHOD(RegisterSoftwareDevice)(THIS_ void* pInitializeFunction) PURE;
    // Returns the number itself and not an HRESULT, hence STDMETHOD_ with a type. The other
    // methods take ordinals below this number.
    STDMETHOD_(UINT, GetAdapterCount)(THIS) PURE;
    STDMETHOD(GetAdapterIdentifier)(THIS_ UINT Adapter, DWORD Flags, D3DADAPTER_IDENTIFIER9* pIdentifier) PURE;
    // Gives the bound for EnumAdapterModes, for the same Adapter and the same Format. A format the
    // adapter has no modes for counts 0, and a loop up to the count then does nothing.
    STDMETHOD_(UINT, GetAdapterModeCount)(THIS_ UINT Adapter, D3DFORMAT Format) PURE;
    // Mode is an index below GetAdapterModeCount: with a count of 3 the valid values are 0, 1 and
    // 2, and 3 is an invalid call. The index has a meaning for one Format alone, so both calls
    // have to pass the same one.
    STDMETHOD(EnumAdapterModes)(THIS_ UINT Adapter, D3DFORMAT Format, UINT Mode, D3DDISPLAYMODE* pMode) PURE;
    STDMETHOD(GetAdapterDisplayMode)(THIS_ UINT Adapter, D3DDISPLAYMODE* pMode) PURE;
    // Takes the display's format and the back buffer's apart because they may differ: a
    // D3DFMT_X8R8G8B8 display can go with a D3DFMT_A8R8G8B8 back buffer, whose alpha the display
    // does not show.
    STDMETHOD(CheckDeviceType)(THIS_ UINT Adapter, D3DDEVTYPE DevType, D3DFORMAT AdapterFormat, D3DFORMAT BackBufferFormat, BOOL bWindowed) PURE;
    // Usage and RType belong to the question: one CheckFormat may do as a texture and yet not as a
    // render target. The result can be a success other than D3D_OK, namely D3DOK_NOAUTOGEN.
    STDMETHOD(CheckDeviceFormat)(THIS_ UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat, DWORD Usage, D3DRESOURCETYPE RType, D3DFORMAT CheckFormat) PURE;
    // Writes how many quality levels exist, not the highest one. If pQualityLevels receives 4, the
    // MultisampleQuality given to CreateRenderTarget may be 0 to 3. The pointer may be null when
    // just the yes or no matters.
    STDMETHOD(CheckDeviceMultiSampleType)(THIS_ UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT SurfaceFormat, BOOL Windowed, D3DMULTISAMPLE_TYPE MultiSampleType, DWORD* pQualityLevels) PURE;
    // A depth format can be supported by itself and still not work beside a certain render target,
    // so this is asked after CheckDeviceFormat has accepted both formats.
    STDMETHOD(CheckDepthStencilMatch)(THIS_ UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat, D3DFORMAT RenderTargetFormat, D3DFORMAT DepthStencilFormat) PURE;
    STDMETHOD(CheckDeviceFormatConversion)(THIS_ UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT SourceFormat, D3DFORMAT TargetFormat) PURE;
    // Reads the capabilities without a device, so that a program can choose its BehaviorFlags,
    // such as hardware vertex processing, before it calls CreateDevice.
    STDMETHOD(GetDeviceCaps)(THIS_ UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9* pCaps) PURE;
    // Returns the monitor handle directly. With no HRESULT to carry an error, a null handle is the
    // sign of a bad ordinal.
    STDMETHOD_(HMONITOR, GetAdapterMonitor)(THIS_ UINT Adapter) PURE;
    // pPresentationParameters is not const because it is written to as well: a back buffer count
    // of 0 comes back as 1, and in windowed mode a width or height of 0 is filled in from the
    // window's client area. On success the caller owns one reference to the device and must
    // release it.
    STDMETHOD(CreateDevice)(THIS_ UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags, D3DPRESENT_PARAMETERS* pPresentationParameters, IDirect3DDevice9** ppReturnedDeviceInterface) PURE;
};
#undef INTERFACE

#undef INTERFACE
#define INTERFACE IDirect3DDevice9
// Holds the whole drawing state and makes the resources that drawing uses. A frame goes through
// Clear, BeginScene, the state and draw calls, EndScene and Present, in that order. The table has
// 119 slots, from QueryInterface at 0 to CreateQuery at 118, and programs depend on each position:
// Reset is 16, Present 17 and EndScene 42.
DECLARE_INTERFACE_(IDirect3DDevice9, IUnknown) {
    // IUnknown
    STDMETHOD(QueryInterface)(THIS_ REFIID riid, void** ppvObj) PURE;
    STDMETHOD_(ULONG, AddRef)(THIS) PURE;
    STDMETHOD_(ULONG, Release)(THIS) PURE;
    // IDirect3DDevice9
    STDMETHOD(TestCooperativeLevel)(THIS) PURE;
    // An estimate in bytes, returned directly. It is meant for a rough choice of texture detail,
    // not for working out whether one more texture will fit.
    STDMETHOD_(UINT, GetAvailableTextureMem)(THIS) PURE;
    // Concerns resources of the managed pool, whose system memory copies remain, so they come back
    // to video memory when next used. Default pool resources are not freed by it.
    STDMETHOD(EvictManagedResources)(THIS) PURE;
    // Adds a reference for the caller, as the other getters of interface pointers do. Calling it
    // without a matching Release keeps the IDirect3D9 object alive after the program is done with
    // it.
    STDMETHOD(GetDirect3D)(THIS_ IDirect3D9** ppD3D9) PURE;
    STDMETHOD(GetDeviceCaps)(THIS_ D3DCAPS9* pCaps) PURE;
    STDMETHOD(GetDisplayMode)(THIS_ UINT iSwapChain, D3DDISPLAYMODE* pMode) PURE;
    STDMETHOD(GetCreationParameters)(THIS_ D3DDEVICE_CREATION_PARAMETERS* pParameters) PURE;
    // The surface supplies the cursor's picture at the time of the call, in D3DFMT_A8R8G8B8.
    // Drawing to it later does not change the cursor, so a new picture needs a new call.
    STDMETHOD(SetCursorProperties)(THIS_ UINT XHotSpot, UINT YHotSpot, IDirect3DSurface9* pCursorBitmap) PURE;
    STDMETHOD_(void, SetCursorPosition)(THIS_ int X, int Y, DWORD Flags) PURE;
    // Returns whether the cursor was shown before the call, not whether the call worked, so that a
    // caller can put the earlier state back.
    STDMETHOD_(BOOL, ShowCursor)(THIS_ BOOL bShow) PURE;
    // Makes a further chain for another window of a windowed device. Such chains have to be
    // released before Reset, which otherwise fails.
    STDMETHOD(CreateAdditionalSwapChain)(THIS_ D3DPRESENT_PARAMETERS* pPresentationParameters, IDirect3DSwapChain9** pSwapChain) PURE;
    // Index 0 is the chain made with the device. The result carries a reference that the caller
    // has to release.
    STDMETHOD(GetSwapChain)(THIS_ UINT iSwapChain, IDirect3DSwapChain9** pSwapChain) PURE;
    // Counts the chains that came with the device and not those made by CreateAdditionalSwapChain,
    // so for a device on one adapter it stays at 1.
    STDMETHOD_(UINT, GetNumberOfSwapChains)(THIS) PURE;
    // Needs the program to have released its default pool resources, additional swap chains and
    // state blocks first; one that is left makes the call fail, and the device stays unusable
    // until a later Reset succeeds. Success puts the states back to their defaults, so they have
    // to be set again. The parameters are read and written as in CreateDevice.
    STDMETHOD(Reset)(THIS_ D3DPRESENT_PARAMETERS* pPresentationParameters) PURE;
    // Belongs after EndScene. Null rectangles stand for the whole back buffer and the whole client
    // area, and a null window for the one given at creation. With the discard swap effect the back
    // buffer's contents are undefined afterwards, so the next frame has to draw everything anew.
    STDMETHOD(Present)(THIS_ const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride, const RGNDATA* pDirtyRegion) PURE;
    // Counts back buffers from 0 and adds a reference to the one returned. Holding on to that
    // reference is a common reason for a failing Reset.
    STDMETHOD(GetBackBuffer)(THIS_ UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type, IDirect3DSurface9** ppBackBuffer) PURE;
    STDMETHOD(GetRasterStatus)(THIS_ UINT iSwapChain, D3DRASTER_STATUS* pRasterStatus) PURE;
    STDMETHOD(SetDialogBoxMode)(THIS_ BOOL bEnableDialogs) PURE;
    // Returns nothing, so a failure is silent. The ramp is applied to the display's output and
    // does not alter the pixels in the back buffer.
    STDMETHOD_(void, SetGammaRamp)(THIS_ UINT iSwapChain, DWORD Flags, const D3DGAMMARAMP* pRamp) PURE;
    STDMETHOD_(void, GetGammaRamp)(THIS_ UINT iSwapChain, D3DGAMMARAMP* pRamp) PURE;
    // Levels set to 0 asks for the full chain down to 1x1: 256x64 gets nine levels, as the longer
    // side halves through 256, 128, 64, 32, 16, 8, 4, 2 and 1. Levels set to 1 makes the top level
    // alone. On success the caller owns one reference; pSharedHandle is normally null.
    STDMETHOD(CreateTexture)(THIS_ UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) PURE;
    // Depth halves from level to level along with width and height, and a side that has reached 1
    // stays there while the others go on shrinking.
    STDMETHOD(CreateVolumeTexture)(THIS_ UINT Width, UINT Height, UINT Depth, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DVolumeTexture9** ppVolumeTexture, HANDLE* pSharedHandle) PURE;
    // Takes a single EdgeLength because the six faces are square and of one size. Levels applies
    // to each face, so a cube with 3 levels holds 18 surfaces.
    STDMETHOD(CreateCubeTexture)(THIS_ UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DCubeTexture9** ppCubeTexture, HANDLE* pSharedHandle) PURE;
    // Length is in bytes, not vertices: 6 vertices of 36 bytes need 216. FVF may be 0, in which
    // case the layout comes from a vertex declaration when drawing.
    STDMETHOD(CreateVertexBuffer)(THIS_ UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool, IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE* pSharedHandle) PURE;
    // Length is in bytes here too, while the draw calls count indices. Format fixes the size of
    // one: 300 indices take 600 bytes as D3DFMT_INDEX16 and 1200 as D3DFMT_INDEX32.
    STDMETHOD(CreateIndexBuffer)(THIS_ UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DIndexBuffer9** ppIndexBuffer, HANDLE* pSharedHandle) PURE;
    // Lockable has to be decided now, as it cannot be turned on later, and a multisampled target
    // cannot have it. Reading pixels back goes through GetRenderTargetData instead.
    STDMETHOD(CreateRenderTarget)(THIS_ UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality, BOOL Lockable, IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) PURE;
    // Discard permits the device to drop the contents once another depth surface is set. A program
    // that returns to an earlier surface and expects its depths must pass FALSE.
    STDMETHOD(CreateDepthStencilSurface)(THIS_ UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality, BOOL Discard, IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) PURE;
    // Copies from system memory to the default pool between surfaces of one format, with no
    // stretching: the destination takes its size from pSourceRect. A null rectangle means the
    // whole source, and a null point the upper left corner.
    STDMETHOD(UpdateSurface)(THIS_ IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect, IDirect3DSurface9* pDestinationSurface, const POINT* pDestPoint) PURE;
    // Copies just the parts marked dirty in the source texture, so pixels changed without a lock
    // or an AddDirtyRect call are left behind. The source is in system memory, the destination in
    // the default pool.
    STDMETHOD(UpdateTexture)(THIS_ IDirect3DBaseTexture9* pSourceTexture, IDirect3DBaseTexture9* pDestinationTexture) PURE;
    // The way back from video memory: pDestSurface must be a system memory surface of the target's
    // own size and format. The call has to wait for the drawing that fills the target, which makes
    // it costly within a frame.
    STDMETHOD(GetRenderTargetData)(THIS_ IDirect3DSurface9* pRenderTarget, IDirect3DSurface9* pDestSurface) PURE;
    STDMETHOD(GetFrontBufferData)(THIS_ UINT iSwapChain, IDirect3DSurface9* pDestSurface) PURE;
    // Copies within video memory and may scale, which UpdateSurface does not. The Filter matters
    // when the two rectangles differ in size; null rectangles take the whole surfaces.
    STDMETHOD(StretchRect)(THIS_ IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect, IDirect3DSurface9* pDestSurface, const RECT* pDestRect, D3DTEXTUREFILTERTYPE Filter) PURE;
    STDMETHOD(ColorFill)(THIS_ IDirect3DSurface9* pSurface, const RECT* pRect, D3DCOLOR color) PURE;
    // Makes a surface that stands by itself, without mip levels and not usable as a texture. Its
    // main uses are as the system memory end of the copies above and as a source for StretchRect.
    STDMETHOD(CreateOffscreenPlainSurface)(THIS_ UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool, IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) PURE;
    // Index 0 must keep a surface, while null at a higher index unbinds that one. Setting index 0
    // also puts the viewport back to the whole new target, so a viewport of one's own has to be
    // set after this call and not before it.
    STDMETHOD(SetRenderTarget)(THIS_ DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget) PURE;
    // The surface returned has a reference added. To draw elsewhere for a while, get the target,
    // set the other one, draw, set the first again and release it.
    STDMETHOD(GetRenderTarget)(THIS_ DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget) PURE;
    // Null is allowed and takes the depth buffer away, after which drawing has no depth test. The
    // surface must be at least as large as the render target and have the same multisampling.
    STDMETHOD(SetDepthStencilSurface)(THIS_ IDirect3DSurface9* pNewZStencil) PURE;
    STDMETHOD(GetDepthStencilSurface)(THIS_ IDirect3DSurface9** ppZStencilSurface) PURE;
    // Draw calls belong between this and EndScene. The pair does not nest: a second BeginScene
    // before EndScene is an invalid call.
    STDMETHOD(BeginScene)(THIS) PURE;
    // Has to follow a BeginScene that succeeded, also on paths that give up part way; otherwise
    // the next BeginScene fails.
    STDMETHOD(EndScene)(THIS) PURE;
    // With Count 0 and null pRects the whole viewport is cleared, not the whole target, so a small
    // viewport limits it. Flags chooses what is written: D3DCLEAR_TARGET is 1, D3DCLEAR_ZBUFFER 2
    // and D3DCLEAR_STENCIL 4, together 7. Asking for depth or stencil with no such surface bound
    // makes the call fail.
    STDMETHOD(Clear)(THIS_ DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) PURE;
    // The matrix is copied, so the caller's may be changed afterwards. These matrices serve the
    // fixed function pipeline; a vertex shader sees nothing of them unless the program passes them
    // in as constants.
    STDMETHOD(SetTransform)(THIS_ D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) PURE;
    STDMETHOD(GetTransform)(THIS_ D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) PURE;
    // Puts pMatrix to the left of the current one: the new state is pMatrix times the old. With
    // row vectors the new transformation therefore acts on a vertex before the one already set.
    STDMETHOD(MultiplyTransform)(THIS_ D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) PURE;
    // Must lie inside the render target. As SetRenderTarget on index 0 replaces it, the order of
    // the two calls matters.
    STDMETHOD(SetViewport)(THIS_ const D3DVIEWPORT9* pViewport) PURE;
    STDMETHOD(GetViewport)(THIS_ D3DVIEWPORT9* pViewport) PURE;
    STDMETHOD(SetMaterial)(THIS_ const D3DMATERIAL9* pMaterial) PURE;
    STDMETHOD(GetMaterial)(THIS_ D3DMATERIAL9* pMaterial) PURE;
    STDMETHOD(SetLight)(THIS_ DWORD Index, const D3DLIGHT9* pLight) PURE;
    STDMETHOD(GetLight)(THIS_ DWORD Index, D3DLIGHT9* pLight) PURE;
    // Enabling an index that SetLight has not filled makes a default light there, a white
    // directional one, instead of failing.
    STDMETHOD(LightEnable)(THIS_ DWORD Index, BOOL Enable) PURE;
    STDMETHOD(GetLightEnable)(THIS_ DWORD Index, BOOL* pEnable) PURE;
    // Reads four floats a, b, c and d, and keeps points where ax + by + cz + dw is not negative.
    // The plane has no effect until its bit in D3DRS_CLIPPLANEENABLE is set: bit 0 for plane 0, so
    // planes 0 and 2 need the value 5.
    STDMETHOD(SetClipPlane)(THIS_ DWORD Index, const float* pPlane) PURE;
    STDMETHOD(GetClipPlane)(THIS_ DWORD Index, float* pPlane) PURE;
    // Value is a DWORD for each kind of state. One that is a float in meaning, such as
    // D3DRS_FOGSTART, is passed by its bits and not converted: 1.0f goes in as 0x3F800000, while a
    // plain cast would pass 1.
    STDMETHOD(SetRenderState)(THIS_ D3DRENDERSTATETYPE State, DWORD Value) PURE;
    STDMETHOD(GetRenderState)(THIS_ D3DRENDERSTATETYPE State, DWORD* pValue) PURE;
    // Captures the present values at once for the chosen group of states, so the block can be
    // applied without a Capture call first.
    STDMETHOD(CreateStateBlock)(THIS_ D3DSTATEBLOCKTYPE Type, IDirect3DStateBlock9** ppSB) PURE;
    // From here to EndStateBlock the Set calls are recorded and not carried out, so drawing in
    // between does not see them. A second BeginStateBlock before the end is an invalid call.
    STDMETHOD(BeginStateBlock)(THIS) PURE;
    // Hands over the recorded block with one reference for the caller. The block covers just those
    // states that were set while recording, and Apply touches no others.
    STDMETHOD(EndStateBlock)(THIS_ IDirect3DStateBlock9** ppSB) PURE;
    STDMETHOD(SetClipStatus)(THIS_ const D3DCLIPSTATUS9* pClipStatus) PURE;
    STDMETHOD(GetClipStatus)(THIS_ D3DCLIPSTATUS9* pClipStatus) PURE;
    // Adds a reference to the texture returned. A stage with nothing bound gives null, which must
    // be checked before Release is called on it.
    STDMETHOD(GetTexture)(THIS_ DWORD Stage, IDirect3DBaseTexture9** ppTexture) PURE;
    // The device holds its own reference while the texture is bound, so a texture the program has
    // released lives on until another, or null, is set at that stage.
    STDMETHOD(SetTexture)(THIS_ DWORD Stage, IDirect3DBaseTexture9* pTexture) PURE;
    STDMETHOD(GetTextureStageState)(THIS_ DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) PURE;
    // The states say how a stage combines its inputs. Filtering and addressing are set per sampler
    // with SetSamplerState instead, and those two numberings should not be mixed up.
    STDMETHOD(SetTextureStageState)(THIS_ DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) PURE;
    STDMETHOD(GetSamplerState)(THIS_ DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) PURE;
    STDMETHOD(SetSamplerState)(THIS_ DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) PURE;
    STDMETHOD(ValidateDevice)(THIS_ DWORD* pNumPasses) PURE;
    // Reads 256 entries whatever the image uses, so the array must be of full length. The palette
    // takes effect once SetCurrentTexturePalette names its number.
    STDMETHOD(SetPaletteEntries)(THIS_ UINT PaletteNumber, const PALETTEENTRY* pEntries) PURE;
    STDMETHOD(GetPaletteEntries)(THIS_ UINT PaletteNumber, PALETTEENTRY* pEntries) PURE;
    STDMETHOD(SetCurrentTexturePalette)(THIS_ UINT PaletteNumber) PURE;
    STDMETHOD(GetCurrentTexturePalette)(THIS_ UINT* PaletteNumber) PURE;
    // The rectangle does nothing until D3DRS_SCISSORTESTENABLE is on, and it can be set before or
    // after that.
    STDMETHOD(SetScissorRect)(THIS_ const RECT* pRect) PURE;
    STDMETHOD(GetScissorRect)(THIS_ RECT* pRect) PURE;
    // Switches the processing of a device made with D3DCREATE_MIXED_VERTEXPROCESSING. Devices made
    // for software or for hardware alone have no choice to make here.
    STDMETHOD(SetSoftwareVertexProcessing)(THIS_ BOOL bSoftware) PURE;
    STDMETHOD_(BOOL, GetSoftwareVertexProcessing)(THIS) PURE;
    STDMETHOD(SetNPatchMode)(THIS_ float nSegments) PURE;
    STDMETHOD_(float, GetNPatchMode)(THIS) PURE;
    // The last argument counts primitives, not vertices. Two triangles read 6 vertices as a list,
    // but 4 as a strip or a fan.
    STDMETHOD(DrawPrimitive)(THIS_ D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) PURE;
    // The vertex read is BaseVertexIndex plus the value in the index buffer: with a base of 100
    // the indices 0 to 3 read vertices 100 to 103. MinVertexIndex and NumVertices give the range
    // before the base is added, here 0 and 4. startIndex counts indices, not bytes.
    STDMETHOD(DrawIndexedPrimitive)(THIS_ D3DPRIMITIVETYPE PrimitiveType, INT BaseVertexIndex, UINT MinVertexIndex, UINT NumVertices, UINT startIndex, UINT primCount) PURE;
    // Reads vertices straight from the caller's memory, which may be reused after the call. Stream
    // 0 is unbound by it, so a buffer set with SetStreamSource has to be set again before the next
    // DrawPrimitive.
    STDMETHOD(DrawPrimitiveUP)(THIS_ D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount, const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) PURE;
    // As with DrawPrimitiveUP the caller's memory is read during the call. It clears the index
    // buffer as well as stream 0, so both need setting again for indexed drawing from buffers.
    STDMETHOD(DrawIndexedPrimitiveUP)(THIS_ D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertices, UINT PrimitiveCount, const void* pIndexData, D3DFORMAT IndexDataFormat, const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) PURE;
    STDMETHOD(ProcessVertices)(THIS_ UINT SrcStartIndex, UINT DestIndex, UINT VertexCount, IDirect3DVertexBuffer9* pDestBuffer, IDirect3DVertexDeclaration9* pVertexDecl, DWORD Flags) PURE;
    // No count is passed: the array is read until the D3DDECL_END() element, and a caller that
    // omits it has the reader run past the end.
    STDMETHOD(CreateVertexDeclaration)(THIS_ const D3DVERTEXELEMENT9* pVertexElements, IDirect3DVertexDeclaration9** ppDecl) PURE;
    // This and SetFVF describe the same thing, so the later of the two calls decides the layout.
    STDMETHOD(SetVertexDeclaration)(THIS_ IDirect3DVertexDeclaration9* pDecl) PURE;
    STDMETHOD(GetVertexDeclaration)(THIS_ IDirect3DVertexDeclaration9** ppDecl) PURE;
    // Short form for layouts that a flexible vertex format code can express, all in stream 0. It
    // replaces a declaration set earlier.
    STDMETHOD(SetFVF)(THIS_ DWORD FVF) PURE;
    STDMETHOD(GetFVF)(THIS_ DWORD* pFVF) PURE;
    // pFunction comes without a length. The code is read up to its end token, so the caller must
    // make sure that one is there before its buffer ends.
    STDMETHOD(CreateVertexShader)(THIS_ const DWORD* pFunction, IDirect3DVertexShader9** ppShader) PURE;
    // Null goes back to the fixed function pipeline, where the matrices, lights and material count
    // again. The device keeps a reference to the shader that is set.
    STDMETHOD(SetVertexShader)(THIS_ IDirect3DVertexShader9* pShader) PURE;
    STDMETHOD(GetVertexShader)(THIS_ IDirect3DVertexShader9** ppShader) PURE;
    // The count is in registers of four floats: 16 registers read 64 floats. StartRegister plus
    // the count must stay within the registers that the device has.
    STDMETHOD(SetVertexShaderConstantF)(THIS_ UINT StartRegister, const float* pConstantData, UINT Vector4fCount) PURE;
    STDMETHOD(GetVertexShaderConstantF)(THIS_ UINT StartRegister, float* pConstantData, UINT Vector4fCount) PURE;
    // Counted in registers of four ints, although a loop uses just some of the four. Two registers
    // therefore read 8 ints.
    STDMETHOD(SetVertexShaderConstantI)(THIS_ UINT StartRegister, const int* pConstantData, UINT Vector4iCount) PURE;
    STDMETHOD(GetVertexShaderConstantI)(THIS_ UINT StartRegister, int* pConstantData, UINT Vector4iCount) PURE;
    // Unlike the float and integer forms a register here is one BOOL, so a BoolCount of 4 reads 4
    // values and not 16.
    STDMETHOD(SetVertexShaderConstantB)(THIS_ UINT StartRegister, const BOOL* pConstantData, UINT BoolCount) PURE;
    STDMETHOD(GetVertexShaderConstantB)(THIS_ UINT StartRegister, BOOL* pConstantData, UINT BoolCount) PURE;
    // Stride is in bytes and must cover the vertex that the declaration describes. OffsetInBytes
    // moves the start of the stream, so several meshes can share a buffer. The device keeps a
    // reference to the buffer until another, or null, is set.
    STDMETHOD(SetStreamSource)(THIS_ UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes, UINT Stride) PURE;
    // Gives back the three things SetStreamSource took; the buffer comes with a reference added
    // and is null for a stream with none.
    STDMETHOD(GetStreamSource)(THIS_ UINT StreamNumber, IDirect3DVertexBuffer9** ppStreamData, UINT* pOffsetInBytes, UINT* pStride) PURE;
    // Setting is a plain divider or a flag joined with a number for instancing:
    // D3DSTREAMSOURCE_INDEXEDDATA | 10 on the geometry stream draws ten instances. It stays in
    // force, so it has to be put back to 1 before ordinary drawing.
    STDMETHOD(SetStreamSourceFreq)(THIS_ UINT StreamNumber, UINT Setting) PURE;
    STDMETHOD(GetStreamSourceFreq)(THIS_ UINT StreamNumber, UINT* pSetting) PURE;
    // The buffer's own Format says how wide its indices are, so no size is passed here. Indexed
    // draws fail while it is null.
    STDMETHOD(SetIndices)(THIS_ IDirect3DIndexBuffer9* pIndexData) PURE;
    STDMETHOD(GetIndices)(THIS_ IDirect3DIndexBuffer9** ppIndexData) PURE;
    STDMETHOD(CreatePixelShader)(THIS_ const DWORD* pFunction, IDirect3DPixelShader9** ppShader) PURE;
    // Null brings back the texture stage states, which a pixel shader replaces while it is set.
    STDMETHOD(SetPixelShader)(THIS_ IDirect3DPixelShader9* pShader) PURE;
    STDMETHOD(GetPixelShader)(THIS_ IDirect3DPixelShader9** ppShader) PURE;
    // The pixel shader's registers are separate from the vertex shader's: the same StartRegister
    // in both calls names two different places, and a constant that both shaders need is set
    // twice.
    STDMETHOD(SetPixelShaderConstantF)(THIS_ UINT StartRegister, const float* pConstantData, UINT Vector4fCount) PURE;
    STDMETHOD(GetPixelShaderConstantF)(THIS_ UINT StartRegister, float* pConstantData, UINT Vector4fCount) PURE;
    STDMETHOD(SetPixelShaderConstantI)(THIS_ UINT StartRegister, const int* pConstantData, UINT Vector4iCount) PURE;
    STDMETHOD(GetPixelShaderConstantI)(THIS_ UINT StartRegister, int* pConstantData, UINT Vector4iCount) PURE;
    STDMETHOD(SetPixelShaderConstantB)(THIS_ UINT StartRegister, const BOOL* pConstantData, UINT BoolCount) PURE;
    STDMETHOD(GetPixelShaderConstantB)(THIS_ UINT StartRegister, BOOL* pConstantData, UINT BoolCount) PURE;
    // With a Handle other than 0 the patch is kept under that number and can be drawn again
    // without its description; 0 keeps nothing. Kept patches are dropped with DeletePatch.
    STDMETHOD(DrawRectPatch)(THIS_ UINT Handle, const float* pNumSegs, const D3DRECTPATCH_INFO* pRectPatchInfo) PURE;
    STDMETHOD(DrawTriPatch)(THIS_ UINT Handle, const float* pNumSegs, const D3DTRIPATCH_INFO* pTriPatchInfo) PURE;
    STDMETHOD(DeletePatch)(THIS_ UINT Handle) PURE;
    // ppQuery may be null to ask just whether the type is supported; no object is made then, and
    // D3DERR_NOTAVAILABLE means no.
    STDMETHOD(CreateQuery)(THIS_ D3DQUERYTYPE Type, IDirect3DQuery9** ppQuery) PURE;
};
#undef INTERFACE

#undef INTERFACE
#define INTERFACE IDirect3DStateBlock9
// A saved set of device states. Which states it covers is fixed when it is made; Capture refreshes
// their values from the device and Apply writes them back. It belongs to the device and must be
// released before Reset.
DECLARE_INTERFACE_(IDirect3DStateBlock9, IUnknown) {
    // IUnknown
    STDMETHOD(QueryInterface)(THIS_ REFIID riid, void** ppvObj) PURE;
    STDMETHOD_(ULONG, AddRef)(THIS) PURE;
    STDMETHOD_(ULONG, Release)(THIS) PURE;
    // IDirect3DStateBlock9
    STDMETHOD(GetDevice)(THIS_ IDirect3DDevice9** ppDevice) PURE;
    // Reads the present value of the states the block already covers. It does not add states that
    // have been set since.
    STDMETHOD(Capture)(THIS) PURE;
    STDMETHOD(Apply)(THIS) PURE;
};
#undef INTERFACE

#undef INTERFACE
#define INTERFACE IDirect3DSwapChain9
// One set of back buffers and the window they are shown in. A device has one from the start and
// may make more; rendering to one of them means getting its back buffer, setting that as render
// target and then calling this Present and not the device's.
DECLARE_INTERFACE_(IDirect3DSwapChain9, IUnknown) {
    // IUnknown
    STDMETHOD(QueryInterface)(THIS_ REFIID riid, void** ppvObj) PURE;
    STDMETHOD_(ULONG, AddRef)(THIS) PURE;
    STDMETHOD_(ULONG, Release)(THIS) PURE;
    // IDirect3DSwapChain9
    STDMETHOD(Present)(THIS_ const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride, const RGNDATA* pDirtyRegion, DWORD dwFlags) PURE;
    STDMETHOD(GetFrontBufferData)(THIS_ IDirect3DSurface9* pDestSurface) PURE;
    // Lacks the iSwapChain argument of the device's method because the chain is the object itself.
    // The surface comes with a reference for the caller.
    STDMETHOD(GetBackBuffer)(THIS_ UINT iBackBuffer, D3DBACKBUFFER_TYPE Type, IDirect3DSurface9** ppBackBuffer) PURE;
    STDMETHOD(GetRasterStatus)(THIS_ D3DRASTER_STATUS* pRasterStatus) PURE;
    STDMETHOD(GetDisplayMode)(THIS_ D3DDISPLAYMODE* pMode) PURE;
    STDMETHOD(GetDevice)(THIS_ IDirect3DDevice9** ppDevice) PURE;
    // Tells what was really made, with the zeros of the request filled in, such as the size taken
    // from the window.
    STDMETHOD(GetPresentParameters)(THIS_ D3DPRESENT_PARAMETERS* pPresentationParameters) PURE;
};
#undef INTERFACE

#undef INTERFACE
#define INTERFACE IDirect3DResource9
// The part common to textures, buffers and surfaces: private data, priority and the kind of
// resource. Its methods take slots 3 to 10, and the derived interfaces repeat them in the same
// order, so a pointer to a derived kind works as one to this.
DECLARE_INTERFACE_(IDirect3DResource9, IUnknown) {
    // IUnknown
    STDMETHOD(QueryInterface)(THIS_ REFIID riid, void** ppvObj) PURE;
    STDMETHOD_(ULONG, AddRef)(THIS) PURE;
    STDMETHOD_(ULONG, Release)(THIS) PURE;
    // IDirect3DResource9
    STDMETHOD(GetDevice)(THIS_ IDirect3DDevice9** ppDevice) PURE;
    STDMETHOD(SetPrivateData)(THIS_ REFGUID refguid, const void* pData, DWORD SizeOfData, DWORD Flags) PURE;
    // Called with a null pData it writes just the needed size, so the usual pattern is two calls:
    // ask, allocate, read. For data stored with D3DSPD_IUNKNOWN the pointer handed out carries a
    // reference to release.
    STDMETHOD(GetPrivateData)(THIS_ REFGUID refguid, void* pData, DWORD* pSizeOfData) PURE;
    STDMETHOD(FreePrivateData)(THIS_ REFGUID refguid) PURE;
    // Returns the earlier priority, not a result code. It guides which managed resources leave
    // video memory first and has no effect on other pools.
    STDMETHOD_(DWORD, SetPriority)(THIS_ DWORD PriorityNew) PURE;
    STDMETHOD_(DWORD, GetPriority)(THIS) PURE;
    STDMETHOD_(void, PreLoad)(THIS) PURE;
    // Tells which derived interface the object has, for instance D3DRTYPE_CUBETEXTURE, so that a
    // pointer to the base can be cast properly.
    STDMETHOD_(D3DRESOURCETYPE, GetType)(THIS) PURE;
};
#undef INTERFACE

#undef INTERFACE
#define INTERFACE IDirect3DVertexDeclaration9
// A vertex layout turned into an object. It cannot be altered once made; another layout needs
// another CreateVertexDeclaration.
DECLARE_INTERFACE_(IDirect3DVertexDeclaration9, IUnknown) {
    // IUnknown
    STDMETHOD(QueryInterface)(THIS_ REFIID riid, void** ppvObj) PURE;
    STDMETHOD_(ULONG, AddRef)(THIS) PURE;
    STDMETHOD_(ULONG, Release)(THIS) PURE;
    // IDirect3DVertexDeclaration9
    STDMETHOD(GetDevice)(THIS_ IDirect3DDevice9** ppDevice) PURE;
    // pNumElements counts the closing D3DDECL_END() element too: a layout of two elements reports
    // 3. With a null pElement just the count is written, which gives the size to allocate.
    STDMETHOD(GetDeclaration)(THIS_ D3DVERTEXELEMENT9* pElement, UINT* pNumElements) PURE;
};
#undef INTERFACE

#undef INTERFACE
#define INTERFACE IDirect3DVertexShader9
// Holds a compiled vertex program, which the device made from the caller's tokens. It has no way
// to run by itself; SetVertexShader puts it in place for the draws that follow.
DECLARE_INTERFACE_(IDirect3DVertexShader9, IUnknown) {
    // IUnknown
    STDMETHOD(QueryInterface)(THIS_ REFIID riid, void** ppvObj) PURE;
    STDMETHOD_(ULONG, AddRef)(THIS) PURE;
    STDMETHOD_(ULONG, Release)(THIS) PURE;
    // IDirect3DVertexShader9
    STDMETHOD(GetDevice)(THIS_ IDirect3DDevice9** ppDevice) PURE;
    // Asked first with a null pData for the size in bytes, then with a buffer. Tokens are 4 bytes
    // each, so 100 tokens report 400.
    STDMETHOD(GetFunction)(THIS_ void* pData, UINT* pSizeOfData) PURE;
};
#undef INTERFACE

#undef INTERFACE
#define INTERFACE IDirect3DPixelShader9
// Has the same slots as IDirect3DVertexShader9 but is a type and identifier of its own, so that a
// shader cannot be set on the wrong half of the pipeline by accident.
DECLARE_INTERFACE_(IDirect3DPixelShader9, IUnknown) {
    // IUnknown
    STDMETHOD(QueryInterface)(THIS_ REFIID riid, void** ppvObj) PURE;
    STDMETHOD_(ULONG, AddRef)(THIS) PURE;
    STDMETHOD_(ULONG, Release)(THIS) PURE;
    // IDirect3DPixelShader9
    STDMETHOD(GetDevice)(THIS_ IDirect3DDevice9** ppDevice) PURE;
    // Works as its vertex shader counterpart does: size in bytes first, contents second, the end
    // token included.
    STDMETHOD(GetFunction)(THIS_ void* pData, UINT* pSizeOfData) PURE;
};
#undef INTERFACE

#undef INTERFACE
#define INTERFACE IDirect3DBaseTexture9
// What the three kinds of texture share, and the type that SetTexture accepts. The methods of
// IUnknown and IDirect3DResource9 are written out again because the C form ignores the base and
// needs the full table; in C++ they override the inherited ones and add no slots. Its own methods
// follow at 11 to 16.
DECLARE_INTERFACE_(IDirect3DBaseTexture9, IDirect3DResource9) {
    // IUnknown
    STDMETHOD(QueryInterface)(THIS_ REFIID riid, void** ppvObj) PURE;
    STDMETHOD_(ULONG, AddRef)(THIS) PURE;
    STDMETHOD_(ULONG, Release)(THIS) PURE;
    // IDirect3DResource9
    STDMETHOD(GetDevice)(THIS_ IDirect3DDevice9** ppDevice) PURE;
    STDMETHOD(SetPrivateData)(THIS_ REFGUID refguid, const void* pData, DWORD SizeOfData, DWORD Flags) PURE;
    STDMETHOD(GetPrivateData)(THIS_ REFGUID refguid, void* pData, DWORD* pSizeOfData) PURE;
    STDMETHOD(FreePrivateData)(THIS_ REFGUID refguid) PURE;
    STDMETHOD_(DWORD, SetPriority)(THIS_ DWORD PriorityNew) PURE;
    STDMETHOD_(DWORD, GetPriority)(THIS) PURE;
    STDMETHOD_(void, PreLoad)(THIS) PURE;
    STDMETHOD_(D3DRESOURCETYPE, GetType)(THIS) PURE;
    // IDirect3DBaseTexture9
    STDMETHOD_(DWORD, SetLOD)(THIS_ DWORD LODNew) PURE;
    // Together with SetLOD it concerns managed textures: a LOD of 2 keeps levels 0 and 1 out of
    // video memory, so that level 2 is the finest one used.
    STDMETHOD_(DWORD, GetLOD)(THIS) PURE;
    // For a texture made with Levels 0 this is where the real number is found. Textures with
    // automatic mip levels report 1, since the lower levels cannot be reached.
    STDMETHOD_(DWORD, GetLevelCount)(THIS) PURE;
    STDMETHOD(SetAutoGenFilterType)(THIS_ D3DTEXTUREFILTERTYPE FilterType) PURE;
    STDMETHOD_(D3DTEXTUREFILTERTYPE, GetAutoGenFilterType)(THIS) PURE;
    // Fills the lower levels of a texture made with D3DUSAGE_AUTOGENMIPMAP at a moment the program
    // picks, for example while loading and not at the first draw.
    STDMETHOD_(void, GenerateMipSubLevels)(THIS) PURE;
};
#undef INTERFACE

#undef INTERFACE
#define INTERFACE IDirect3DTexture9
// A flat image with its mip levels. Its own methods begin at slot 17, after those of the base, and
// the pixels are reached per level, either directly by LockRect or as a surface.
DECLARE_INTERFACE_(IDirect3DTexture9, IDirect3DBaseTexture9) {
    // IUnknown
    STDMETHOD(QueryInterface)(THIS_ REFIID riid, void** ppvObj) PURE;
    STDMETHOD_(ULONG, AddRef)(THIS) PURE;
    STDMETHOD_(ULONG, Release)(THIS) PURE;
    // IDirect3DResource9
    STDMETHOD(GetDevice)(THIS_ IDirect3DDevice9** ppDevice) PURE;
    STDMETHOD(SetPrivateData)(THIS_ REFGUID refguid, const void* pData, DWORD SizeOfData, DWORD Flags) PURE;
    STDMETHOD(GetPrivateData)(THIS_ REFGUID refguid, void* pData, DWORD* pSizeOfData) PURE;
    STDMETHOD(FreePrivateData)(THIS_ REFGUID refguid) PURE;
    STDMETHOD_(DWORD, SetPriority)(THIS_ DWORD PriorityNew) PURE;
    STDMETHOD_(DWORD, GetPriority)(THIS) PURE;
    STDMETHOD_(void, PreLoad)(THIS) PURE;
    STDMETHOD_(D3DRESOURCETYPE, GetType)(THIS) PURE;
    // IDirect3DBaseTexture9
    STDMETHOD_(DWORD, SetLOD)(THIS_ DWORD LODNew) PURE;
    STDMETHOD_(DWORD, GetLOD)(THIS) PURE;
    STDMETHOD_(DWORD, GetLevelCount)(THIS) PURE;
    STDMETHOD(SetAutoGenFilterType)(THIS_ D3DTEXTUREFILTERTYPE FilterType) PURE;
    STDMETHOD_(D3DTEXTUREFILTERTYPE, GetAutoGenFilterType)(THIS) PURE;
    STDMETHOD_(void, GenerateMipSubLevels)(THIS) PURE;
    // IDirect3DTexture9
    STDMETHOD(GetLevelDesc)(THIS_ UINT Level, D3DSURFACE_DESC* pDesc) PURE;
    // The surface shares its storage with the texture, so changes through one show in the other.
    // It carries a reference to be released, separate from the texture's.
    STDMETHOD(GetSurfaceLevel)(THIS_ UINT Level, IDirect3DSurface9** ppSurfaceLevel) PURE;
    // Rows lie Pitch bytes apart, which may be more than width times pixel size, so a copy has to
    // go row by row. The pointer is valid until UnlockRect for the same Level. A null pRect locks
    // the whole level, and for a partial one pBits points at the rectangle's corner.
    STDMETHOD(LockRect)(THIS_ UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) PURE;
    STDMETHOD(UnlockRect)(THIS_ UINT Level) PURE;
    // Marks an area for the next UpdateTexture, for programs that lock with
    // D3DLOCK_NO_DIRTY_UPDATE. Coordinates are those of level 0, and null marks the whole texture.
    STDMETHOD(AddDirtyRect)(THIS_ const RECT* pDirtyRect) PURE;
};
#undef INTERFACE

#undef INTERFACE
#define INTERFACE IDirect3DVolumeTexture9
// The counterpart with depth: levels are IDirect3DVolume9 objects, and locks take a box where the
// flat texture takes a rectangle.
DECLARE_INTERFACE_(IDirect3DVolumeTexture9, IDirect3DBaseTexture9) {
    // IUnknown
    STDMETHOD(QueryInterface)(THIS_ REFIID riid, void** ppvObj) PURE;
    STDMETHOD_(ULONG, AddRef)(THIS) PURE;
    STDMETHOD_(ULONG, Release)(THIS) PURE;
    // IDirect3DResource9
    STDMETHOD(GetDevice)(THIS_ IDirect3DDevice9** ppDevice) PURE;
    STDMETHOD(SetPrivateData)(THIS_ REFGUID refguid, const void* pData, DWORD SizeOfData, DWORD Flags) PURE;
    STDMETHOD(GetPrivateData)(THIS_ REFGUID refguid, void* pData, DWORD* pSizeOfData) PURE;
    STDMETHOD(FreePrivateData)(THIS_ REFGUID refguid) PURE;
    STDMETHOD_(DWORD, SetPriority)(THIS_ DWORD PriorityNew) PURE;
    STDMETHOD_(DWORD, GetPriority)(THIS) PURE;
    STDMETHOD_(void, PreLoad)(THIS) PURE;
    STDMETHOD_(D3DRESOURCETYPE, GetType)(THIS) PURE;
    // IDirect3DBaseTexture9
    STDMETHOD_(DWORD, SetLOD)(THIS_ DWORD LODNew) PURE;
    STDMETHOD_(DWORD, GetLOD)(THIS) PURE;
    STDMETHOD_(DWORD, GetLevelCount)(THIS) PURE;
    STDMETHOD(SetAutoGenFilterType)(THIS_ D3DTEXTUREFILTERTYPE FilterType) PURE;
    STDMETHOD_(D3DTEXTUREFILTERTYPE, GetAutoGenFilterType)(THIS) PURE;
    STDMETHOD_(void, GenerateMipSubLevels)(THIS) PURE;
    // IDirect3DVolumeTexture9
    STDMETHOD(GetLevelDesc)(THIS_ UINT Level, D3DVOLUME_DESC* pDesc) PURE;
    STDMETHOD(GetVolumeLevel)(THIS_ UINT Level, IDirect3DVolume9** ppVolumeLevel) PURE;
    // Gives two steps: RowPitch from row to row and SlicePitch from slice to slice. The texel at
    // x, y, z lies at pBits + z * SlicePitch + y * RowPitch + x times the texel size.
    STDMETHOD(LockBox)(THIS_ UINT Level, D3DLOCKED_BOX* pLockedVolume, const D3DBOX* pBox, DWORD Flags) PURE;
    STDMETHOD(UnlockBox)(THIS_ UINT Level) PURE;
    STDMETHOD(AddDirtyBox)(THIS_ const D3DBOX* pDirtyBox) PURE;
};
#undef INTERFACE

#undef INTERFACE
#define INTERFACE IDirect3DCubeTexture9
// Six square images addressed by face and level. GetLevelDesc takes no face, since the faces agree
// in size and format.
DECLARE_INTERFACE_(IDirect3DCubeTexture9, IDirect3DBaseTexture9) {
    // IUnknown
    STDMETHOD(QueryInterface)(THIS_ REFIID riid, void** ppvObj) PURE;
    STDMETHOD_(ULONG, AddRef)(THIS) PURE;
    STDMETHOD_(ULONG, Release)(THIS) PURE;
    // IDirect3DResource9
    STDMETHOD(GetDevice)(THIS_ IDirect3DDevice9** ppDevice) PURE;
    STDMETHOD(SetPrivateData)(THIS_ REFGUID refguid, const void* pData, DWORD SizeOfData, DWORD Flags) PURE;
    STDMETHOD(GetPrivateData)(THIS_ REFGUID refguid, void* pData, DWORD* pSizeOfData) PURE;
    STDMETHOD(FreePrivateData)(THIS_ REFGUID refguid) PURE;
    STDMETHOD_(DWORD, SetPriority)(THIS_ DWORD PriorityNew) PURE;
    STDMETHOD_(DWORD, GetPriority)(THIS) PURE;
    STDMETHOD_(void, PreLoad)(THIS) PURE;
    STDMETHOD_(D3DRESOURCETYPE, GetType)(THIS) PURE;
    // IDirect3DBaseTexture9
    STDMETHOD_(DWORD, SetLOD)(THIS_ DWORD LODNew) PURE;
    STDMETHOD_(DWORD, GetLOD)(THIS) PURE;
    STDMETHOD_(DWORD, GetLevelCount)(THIS) PURE;
    STDMETHOD(SetAutoGenFilterType)(THIS_ D3DTEXTUREFILTERTYPE FilterType) PURE;
    STDMETHOD_(D3DTEXTUREFILTERTYPE, GetAutoGenFilterType)(THIS) PURE;
    STDMETHOD_(void, GenerateMipSubLevels)(THIS) PURE;
    // IDirect3DCubeTexture9
    STDMETHOD(GetLevelDesc)(THIS_ UINT Level, D3DSURFACE_DESC* pDesc) PURE;
    STDMETHOD(GetCubeMapSurface)(THIS_ D3DCUBEMAP_FACES FaceType, UINT Level, IDirect3DSurface9** ppCubeMapSurface) PURE;
    STDMETHOD(LockRect)(THIS_ D3DCUBEMAP_FACES FaceType, UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) PURE;
    // Has to name the same face and level as the LockRect it ends; other faces may stay locked
    // meanwhile.
    STDMETHOD(UnlockRect)(THIS_ D3DCUBEMAP_FACES FaceType, UINT Level) PURE;
    STDMETHOD(AddDirtyRect)(THIS_ D3DCUBEMAP_FACES FaceType, const RECT* pDirtyRect) PURE;
};
#undef INTERFACE

#undef INTERFACE
#define INTERFACE IDirect3DVertexBuffer9
// Memory for vertices with no knowledge of their layout beyond an optional FVF code. Derived
// straight from the resource, it has Lock, Unlock and GetDesc at slots 11 to 13, where textures
// have their mip methods.
DECLARE_INTERFACE_(IDirect3DVertexBuffer9, IDirect3DResource9) {
    // IUnknown
    STDMETHOD(QueryInterface)(THIS_ REFIID riid, void** ppvObj) PURE;
    STDMETHOD_(ULONG, AddRef)(THIS) PURE;
    STDMETHOD_(ULONG, Release)(THIS) PURE;
    // IDirect3DResource9
    STDMETHOD(GetDevice)(THIS_ IDirect3DDevice9** ppDevice) PURE;
    STDMETHOD(SetPrivateData)(THIS_ REFGUID refguid, const void* pData, DWORD SizeOfData, DWORD Flags) PURE;
    STDMETHOD(GetPrivateData)(THIS_ REFGUID refguid, void* pData, DWORD* pSizeOfData) PURE;
    STDMETHOD(FreePrivateData)(THIS_ REFGUID refguid) PURE;
    STDMETHOD_(DWORD, SetPriority)(THIS_ DWORD PriorityNew) PURE;
    STDMETHOD_(DWORD, GetPriority)(THIS) PURE;
    STDMETHOD_(void, PreLoad)(THIS) PURE;
    STDMETHOD_(D3DRESOURCETYPE, GetType)(THIS) PURE;
    // IDirect3DVertexBuffer9
    STDMETHOD(Lock)(THIS_ UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags) PURE;
    // Ends the lock, after which the pointer from Lock must not be used. Unlocking before drawing
    // matters, since a draw from a locked buffer is an invalid call.
    STDMETHOD(Unlock)(THIS) PURE;
    STDMETHOD(GetDesc)(THIS_ D3DVERTEXBUFFER_DESC* pDesc) PURE;
};
#undef INTERFACE

#undef INTERFACE
#define INTERFACE IDirect3DIndexBuffer9
// Laid out just as IDirect3DVertexBuffer9 is. The difference lies in GetDesc, whose description
// gives the index format where the other has the FVF code.
DECLARE_INTERFACE_(IDirect3DIndexBuffer9, IDirect3DResource9) {
    // IUnknown
    STDMETHOD(QueryInterface)(THIS_ REFIID riid, void** ppvObj) PURE;
    STDMETHOD_(ULONG, AddRef)(THIS) PURE;
    STDMETHOD_(ULONG, Release)(THIS) PURE;
    // IDirect3DResource9
    STDMETHOD(GetDevice)(THIS_ IDirect3DDevice9** ppDevice) PURE;
    STDMETHOD(SetPrivateData)(THIS_ REFGUID refguid, const void* pData, DWORD SizeOfData, DWORD Flags) PURE;
    STDMETHOD(GetPrivateData)(THIS_ REFGUID refguid, void* pData, DWORD* pSizeOfData) PURE;
    STDMETHOD(FreePrivateData)(THIS_ REFGUID refguid) PURE;
    STDMETHOD_(DWORD, SetPriority)(THIS_ DWORD PriorityNew) PURE;
    STDMETHOD_(DWORD, GetPriority)(THIS) PURE;
    STDMETHOD_(void, PreLoad)(THIS) PURE;
    STDMETHOD_(D3DRESOURCETYPE, GetType)(THIS) PURE;
    // IDirect3DIndexBuffer9
    STDMETHOD(Lock)(THIS_ UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags) PURE;
    STDMETHOD(Unlock)(THIS) PURE;
    STDMETHOD(GetDesc)(THIS_ D3DINDEXBUFFER_DESC* pDesc) PURE;
};
#undef INTERFACE

#undef INTERFACE
#define INTERFACE IDirect3DSurface9
// One image: a texture's level, a cube face, a back buffer, or a target or plain surface made by
// itself. LockRect takes no level because the object already stands for one.
DECLARE_INTERFACE_(IDirect3DSurface9, IDirect3DResource9) {
    // IUnknown
    STDMETHOD(QueryInterface)(THIS_ REFIID riid, void** ppvObj) PURE;
    STDMETHOD_(ULONG, AddRef)(THIS) PURE;
    STDMETHOD_(ULONG, Release)(THIS) PURE;
    // IDirect3DResource9
    STDMETHOD(GetDevice)(THIS_ IDirect3DDevice9** ppDevice) PURE;
    STDMETHOD(SetPrivateData)(THIS_ REFGUID refguid, const void* pData, DWORD SizeOfData, DWORD Flags) PURE;
    STDMETHOD(GetPrivateData)(THIS_ REFGUID refguid, void* pData, DWORD* pSizeOfData) PURE;
    STDMETHOD(FreePrivateData)(THIS_ REFGUID refguid) PURE;
    STDMETHOD_(DWORD, SetPriority)(THIS_ DWORD PriorityNew) PURE;
    STDMETHOD_(DWORD, GetPriority)(THIS) PURE;
    STDMETHOD_(void, PreLoad)(THIS) PURE;
    STDMETHOD_(D3DRESOURCETYPE, GetType)(THIS) PURE;
    // IDirect3DSurface9
    STDMETHOD(GetContainer)(THIS_ REFIID riid, void** ppContainer) PURE;
    STDMETHOD(GetDesc)(THIS_ D3DSURFACE_DESC* pDesc) PURE;
    // The same rules on pitch and partial rectangles hold as for a texture's level. Surfaces that
    // cannot be locked, such as a render target made with Lockable FALSE, refuse here.
    STDMETHOD(LockRect)(THIS_ D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) PURE;
    STDMETHOD(UnlockRect)(THIS) PURE;
    // Lets GDI draw on the surface, in formats that GDI knows. The surface counts as locked until
    // ReleaseDC gets the same handle back.
    STDMETHOD(GetDC)(THIS_ HDC* phdc) PURE;
    STDMETHOD(ReleaseDC)(THIS_ HDC hdc) PURE;
};
#undef INTERFACE

#undef INTERFACE
#define INTERFACE IDirect3DVolume9
// One level of a volume texture. It derives from IUnknown and not from IDirect3DResource9: the
// private data methods happen to sit in the same slots, 4 to 6, but slot 7 is GetContainer here
// and SetPriority there. A pointer to a volume must therefore not be cast to a resource.
DECLARE_INTERFACE_(IDirect3DVolume9, IUnknown) {
    // IUnknown
    STDMETHOD(QueryInterface)(THIS_ REFIID riid, void** ppvObj) PURE;
    STDMETHOD_(ULONG, AddRef)(THIS) PURE;
    STDMETHOD_(ULONG, Release)(THIS) PURE;
    // IDirect3DVolume9
    STDMETHOD(GetDevice)(THIS_ IDirect3DDevice9** ppDevice) PURE;
    STDMETHOD(SetPrivateData)(THIS_ REFGUID refguid, const void* pData, DWORD SizeOfData, DWORD Flags) PURE;
    STDMETHOD(GetPrivateData)(THIS_ REFGUID refguid, void* pData, DWORD* pSizeOfData) PURE;
    STDMETHOD(FreePrivateData)(THIS_ REFGUID refguid) PURE;
    // Gives the volume texture this level belongs to, with a reference for the caller to release.
    STDMETHOD(GetContainer)(THIS_ REFIID riid, void** ppContainer) PURE;
    STDMETHOD(GetDesc)(THIS_ D3DVOLUME_DESC* pDesc) PURE;
    STDMETHOD(LockBox)(THIS_ D3DLOCKED_BOX* pLockedVolume, const D3DBOX* pBox, DWORD Flags) PURE;
    STDMETHOD(UnlockBox)(THIS) PURE;
};
#undef INTERFACE

#undef INTERFACE
#define INTERFACE IDirect3DQuery9
// A question to the device whose answer comes later. Issue marks the beginning and end of what is
// measured, drawing goes on, and GetData is asked until the result is there.
DECLARE_INTERFACE_(IDirect3DQuery9, IUnknown) {
    // IUnknown
    STDMETHOD(QueryInterface)(THIS_ REFIID riid, void** ppvObj) PURE;
    STDMETHOD_(ULONG, AddRef)(THIS) PURE;
    STDMETHOD_(ULONG, Release)(THIS) PURE;
    // IDirect3DQuery9
    STDMETHOD(GetDevice)(THIS_ IDirect3DDevice9** ppDevice) PURE;
    STDMETHOD_(D3DQUERYTYPE, GetType)(THIS) PURE;
    // The size in bytes of the answer for this type of query, to allocate the buffer that GetData
    // fills.
    STDMETHOD_(DWORD, GetDataSize)(THIS) PURE;
    // D3DISSUE_BEGIN starts a measurement and D3DISSUE_END closes it. An event query has no
    // beginning and takes the end alone.
    STDMETHOD(Issue)(THIS_ DWORD dwIssueFlags) PURE;
    // S_FALSE means not ready yet, and it passes SUCCEEDED(), so a waiting loop must compare with
    // S_FALSE. Passing D3DGETDATA_FLUSH sends pending commands off; without it such a loop may
    // wait for work that was not yet submitted.
    STDMETHOD(GetData)(THIS_ void* pData, DWORD dwSize, DWORD dwGetDataFlags) PURE;
};
#undef INTERFACE
// clang-format on

// Call macros: IDirect3DDevice9_Clear(device, ...) for C (and for C++).
#if defined(COBJMACROS) && (!defined(__cplusplus) || defined(CINTERFACE))
#define IDirect3D9_QueryInterface(p, a, b) (p)->lpVtbl->QueryInterface(p, a, b)
// In this C form the object is named twice, once to find the table and once as the This argument.
// An expression with a side effect in p, such as a call that returns a new reference, is therefore
// carried out twice; store it in a variable first.
#define IDirect3D9_AddRef(p) (p)->lpVtbl->AddRef(p)
#define IDirect3D9_Release(p) (p)->lpVtbl->Release(p)
#define IDirect3D9_RegisterSoftwareDevice(p, a) (p)->lpVtbl->RegisterSoftwareDevice(p, a)
#define IDirect3D9_GetAdapterCount(p) (p)->lpVtbl->GetAdapterCount(p)
#define IDirect3D9_GetAdapterIdentifier(p, a, b, c) (p)->lpVtbl->GetAdapterIdentifier(p, a, b, c)
#define IDirect3D9_GetAdapterModeCount(p, a, b) (p)->lpVtbl->GetAdapterModeCount(p, a, b)
#define IDirect3D9_EnumAdapterModes(p, a, b, c, d) (p)->lpVtbl->EnumAdapterModes(p, a, b, c, d)
#define IDirect3D9_GetAdapterDisplayMode(p, a, b) (p)->lpVtbl->GetAdapterDisplayMode(p, a, b)
#define IDirect3D9_CheckDeviceType(p, a, b, c, d, e) (p)->lpVtbl->CheckDeviceType(p, a, b, c, d, e)
#define IDirect3D9_CheckDeviceFormat(p, a, b, c, d, e, f) (p)->lpVtbl->CheckDeviceFormat(p, a, b, c, d, e, f)
// The parameters are called by letters, in the order of the method's own arguments after the
// object. Their number has to match the declaration, as a mismatch shows up just where a program
// uses the macro.
#define IDirect3D9_CheckDeviceMultiSampleType(p, a, b, c, d, e, f) \
    (p)->lpVtbl->CheckDeviceMultiSampleType(p, a, b, c, d, e, f)
#define IDirect3D9_CheckDepthStencilMatch(p, a, b, c, d, e) (p)->lpVtbl->CheckDepthStencilMatch(p, a, b, c, d, e)
#define IDirect3D9_CheckDeviceFormatConversion(p, a, b, c, d) (p)->lpVtbl->CheckDeviceFormatConversion(p, a, b, c, d)
#define IDirect3D9_GetDeviceCaps(p, a, b, c) (p)->lpVtbl->GetDeviceCaps(p, a, b, c)
#define IDirect3D9_GetAdapterMonitor(p, a) (p)->lpVtbl->GetAdapterMonitor(p, a)
#define IDirect3D9_CreateDevice(p, a, b, c, d, e, f) (p)->lpVtbl->CreateDevice(p, a, b, c, d, e, f)
// The device's macros follow its declaration line by line, so a changed signature there needs the
// same change here and in the C++ set further down.
#define IDirect3DDevice9_QueryInterface(p, a, b) (p)->lpVtbl->QueryInterface(p, a, b)
#define IDirect3DDevice9_AddRef(p) (p)->lpVtbl->AddRef(p)
#define IDirect3DDevice9_Release(p) (p)->lpVtbl->Release(p)
#define IDirect3DDevice9_TestCooperativeLevel(p) (p)->lpVtbl->TestCooperativeLevel(p)
#define IDirect3DDevice9_GetAvailableTextureMem(p) (p)->lpVtbl->GetAvailableTextureMem(p)
#define IDirect3DDevice9_EvictManagedResources(p) (p)->lpVtbl->EvictManagedResources(p)
#define IDirect3DDevice9_GetDirect3D(p, a) (p)->lpVtbl->GetDirect3D(p, a)
#define IDirect3DDevice9_GetDeviceCaps(p, a) (p)->lpVtbl->GetDeviceCaps(p, a)
#define IDirect3DDevice9_GetDisplayMode(p, a, b) (p)->lpVtbl->GetDisplayMode(p, a, b)
#define IDirect3DDevice9_GetCreationParameters(p, a) (p)->lpVtbl->GetCreationParameters(p, a)
#define IDirect3DDevice9_SetCursorProperties(p, a, b, c) (p)->lpVtbl->SetCursorProperties(p, a, b, c)
#define IDirect3DDevice9_SetCursorPosition(p, a, b, c) (p)->lpVtbl->SetCursorPosition(p, a, b, c)
#define IDirect3DDevice9_ShowCursor(p, a) (p)->lpVtbl->ShowCursor(p, a)
#define IDirect3DDevice9_CreateAdditionalSwapChain(p, a, b) (p)->lpVtbl->CreateAdditionalSwapChain(p, a, b)
#define IDirect3DDevice9_GetSwapChain(p, a, b) (p)->lpVtbl->GetSwapChain(p, a, b)
#define IDirect3DDevice9_GetNumberOfSwapChains(p) (p)->lpVtbl->GetNumberOfSwapChains(p)
#define IDirect3DDevice9_Reset(p, a) (p)->lpVtbl->Reset(p, a)
#define IDirect3DDevice9_Present(p, a, b, c, d) (p)->lpVtbl->Present(p, a, b, c, d)
#define IDirect3DDevice9_GetBackBuffer(p, a, b, c, d) (p)->lpVtbl->GetBackBuffer(p, a, b, c, d)
#define IDirect3DDevice9_GetRasterStatus(p, a, b) (p)->lpVtbl->GetRasterStatus(p, a, b)
#define IDirect3DDevice9_SetDialogBoxMode(p, a) (p)->lpVtbl->SetDialogBoxMode(p, a)
#define IDirect3DDevice9_SetGammaRamp(p, a, b, c) (p)->lpVtbl->SetGammaRamp(p, a, b, c)
#define IDirect3DDevice9_GetGammaRamp(p, a, b) (p)->lpVtbl->GetGammaRamp(p, a, b)
// A macro argument with a bare comma counts as two. A compound literal given for one of the eight
// arguments therefore needs parentheses around it.
#define IDirect3DDevice9_CreateTexture(p, a, b, c, d, e, f, g, h) (p)->lpVtbl->CreateTexture(p, a, b, c, d, e, f, g, h)
#define IDirect3DDevice9_CreateVolumeTexture(p, a, b, c, d, e, f, g, h, i) \
    (p)->lpVtbl->CreateVolumeTexture(p, a, b, c, d, e, f, g, h, i)
#define IDirect3DDevice9_CreateCubeTexture(p, a, b, c, d, e, f, g) \
    (p)->lpVtbl->CreateCubeTexture(p, a, b, c, d, e, f, g)
#define IDirect3DDevice9_CreateVertexBuffer(p, a, b, c, d, e, f) (p)->lpVtbl->CreateVertexBuffer(p, a, b, c, d, e, f)
#define IDirect3DDevice9_CreateIndexBuffer(p, a, b, c, d, e, f) (p)->lpVtbl->CreateIndexBuffer(p, a, b, c, d, e, f)
#define IDirect3DDevice9_CreateRenderTarget(p, a, b, c, d, e, f, g, h) \
    (p)->lpVtbl->CreateRenderTarget(p, a, b, c, d, e, f, g, h)
#define IDirect3DDevice9_CreateDepthStencilSurface(p, a, b, c, d, e, f, g, h) \
    (p)->lpVtbl->CreateDepthStencilSurface(p, a, b, c, d, e, f, g, h)
#define IDirect3DDevice9_UpdateSurface(p, a, b, c, d) (p)->lpVtbl->UpdateSurface(p, a, b, c, d)
#define IDirect3DDevice9_UpdateTexture(p, a, b) (p)->lpVtbl->UpdateTexture(p, a, b)
#define IDirect3DDevice9_GetRenderTargetData(p, a, b) (p)->lpVtbl->GetRenderTargetData(p, a, b)
#define IDirect3DDevice9_GetFrontBufferData(p, a, b) (p)->lpVtbl->GetFrontBufferData(p, a, b)
#define IDirect3DDevice9_StretchRect(p, a, b, c, d, e) (p)->lpVtbl->StretchRect(p, a, b, c, d, e)
#define IDirect3DDevice9_ColorFill(p, a, b, c) (p)->lpVtbl->ColorFill(p, a, b, c)
#define IDirect3DDevice9_CreateOffscreenPlainSurface(p, a, b, c, d, e, f) \
    (p)->lpVtbl->CreateOffscreenPlainSurface(p, a, b, c, d, e, f)
#define IDirect3DDevice9_SetRenderTarget(p, a, b) (p)->lpVtbl->SetRenderTarget(p, a, b)
#define IDirect3DDevice9_GetRenderTarget(p, a, b) (p)->lpVtbl->GetRenderTarget(p, a, b)
#define IDirect3DDevice9_SetDepthStencilSurface(p, a) (p)->lpVtbl->SetDepthStencilSurface(p, a)
#define IDirect3DDevice9_GetDepthStencilSurface(p, a) (p)->lpVtbl->GetDepthStencilSurface(p, a)
#define IDirect3DDevice9_BeginScene(p) (p)->lpVtbl->BeginScene(p)
#define IDirect3DDevice9_EndScene(p) (p)->lpVtbl->EndScene(p)
#define IDirect3DDevice9_Clear(p, a, b, c, d, e, f) (p)->lpVtbl->Clear(p, a, b, c, d, e, f)
// The matrix is passed on as it stands, so it must be a pointer in C and in C++ alike; the macros
// add no & of their own.
#define IDirect3DDevice9_SetTransform(p, a, b) (p)->lpVtbl->SetTransform(p, a, b)
#define IDirect3DDevice9_GetTransform(p, a, b) (p)->lpVtbl->GetTransform(p, a, b)
#define IDirect3DDevice9_MultiplyTransform(p, a, b) (p)->lpVtbl->MultiplyTransform(p, a, b)
#define IDirect3DDevice9_SetViewport(p, a) (p)->lpVtbl->SetViewport(p, a)
#define IDirect3DDevice9_GetViewport(p, a) (p)->lpVtbl->GetViewport(p, a)
#define IDirect3DDevice9_SetMaterial(p, a) (p)->lpVtbl->SetMaterial(p, a)
#define IDirect3DDevice9_GetMaterial(p, a) (p)->lpVtbl->GetMaterial(p, a)
#define IDirect3DDevice9_SetLight(p, a, b) (p)->lpVtbl->SetLight(p, a, b)
#define IDirect3DDevice9_GetLight(p, a, b) (p)->lpVtbl->GetLight(p, a, b)
#define IDirect3DDevice9_LightEnable(p, a, b) (p)->lpVtbl->LightEnable(p, a, b)
#define IDirect3DDevice9_GetLightEnable(p, a, b) (p)->lpVtbl->GetLightEnable(p, a, b)
#define IDirect3DDevice9_SetClipPlane(p, a, b) (p)->lpVtbl->SetClipPlane(p, a, b)
#define IDirect3DDevice9_GetClipPlane(p, a, b) (p)->lpVtbl->GetClipPlane(p, a, b)
#define IDirect3DDevice9_SetRenderState(p, a, b) (p)->lpVtbl->SetRenderState(p, a, b)
#define IDirect3DDevice9_GetRenderState(p, a, b) (p)->lpVtbl->GetRenderState(p, a, b)
#define IDirect3DDevice9_CreateStateBlock(p, a, b) (p)->lpVtbl->CreateStateBlock(p, a, b)
#define IDirect3DDevice9_BeginStateBlock(p) (p)->lpVtbl->BeginStateBlock(p)
#define IDirect3DDevice9_EndStateBlock(p, a) (p)->lpVtbl->EndStateBlock(p, a)
#define IDirect3DDevice9_SetClipStatus(p, a) (p)->lpVtbl->SetClipStatus(p, a)
#define IDirect3DDevice9_GetClipStatus(p, a) (p)->lpVtbl->GetClipStatus(p, a)
#define IDirect3DDevice9_GetTexture(p, a, b) (p)->lpVtbl->GetTexture(p, a, b)
#define IDirect3DDevice9_SetTexture(p, a, b) (p)->lpVtbl->SetTexture(p, a, b)
#define IDirect3DDevice9_GetTextureStageState(p, a, b, c) (p)->lpVtbl->GetTextureStageState(p, a, b, c)
#define IDirect3DDevice9_SetTextureStageState(p, a, b, c) (p)->lpVtbl->SetTextureStageState(p, a, b, c)
#define IDirect3DDevice9_GetSamplerState(p, a, b, c) (p)->lpVtbl->GetSamplerState(p, a, b, c)
#define IDirect3DDevice9_SetSamplerState(p, a, b, c) (p)->lpVtbl->SetSamplerState(p, a, b, c)
#define IDirect3DDevice9_ValidateDevice(p, a) (p)->lpVtbl->ValidateDevice(p, a)
#define IDirect3DDevice9_SetPaletteEntries(p, a, b) (p)->lpVtbl->SetPaletteEntries(p, a, b)
#define IDirect3DDevice9_GetPaletteEntries(p, a, b) (p)->lpVtbl->GetPaletteEntries(p, a, b)
#define IDirect3DDevice9_SetCurrentTexturePalette(p, a) (p)->lpVtbl->SetCurrentTexturePalette(p, a)
#define IDirect3DDevice9_GetCurrentTexturePalette(p, a) (p)->lpVtbl->GetCurrentTexturePalette(p, a)
#define IDirect3DDevice9_SetScissorRect(p, a) (p)->lpVtbl->SetScissorRect(p, a)
#define IDirect3DDevice9_GetScissorRect(p, a) (p)->lpVtbl->GetScissorRect(p, a)
#define IDirect3DDevice9_SetSoftwareVertexProcessing(p, a) (p)->lpVtbl->SetSoftwareVertexProcessing(p, a)
#define IDirect3DDevice9_GetSoftwareVertexProcessing(p) (p)->lpVtbl->GetSoftwareVertexProcessing(p)
#define IDirect3DDevice9_SetNPatchMode(p, a) (p)->lpVtbl->SetNPatchMode(p, a)
#define IDirect3DDevice9_GetNPatchMode(p) (p)->lpVtbl->GetNPatchMode(p)
#define IDirect3DDevice9_DrawPrimitive(p, a, b, c) (p)->lpVtbl->DrawPrimitive(p, a, b, c)
#define IDirect3DDevice9_DrawIndexedPrimitive(p, a, b, c, d, e, f) \
    (p)->lpVtbl->DrawIndexedPrimitive(p, a, b, c, d, e, f)
#define IDirect3DDevice9_DrawPrimitiveUP(p, a, b, c, d) (p)->lpVtbl->DrawPrimitiveUP(p, a, b, c, d)
#define IDirect3DDevice9_DrawIndexedPrimitiveUP(p, a, b, c, d, e, f, g, h) \
    (p)->lpVtbl->DrawIndexedPrimitiveUP(p, a, b, c, d, e, f, g, h)
#define IDirect3DDevice9_ProcessVertices(p, a, b, c, d, e, f) (p)->lpVtbl->ProcessVertices(p, a, b, c, d, e, f)
#define IDirect3DDevice9_CreateVertexDeclaration(p, a, b) (p)->lpVtbl->CreateVertexDeclaration(p, a, b)
#define IDirect3DDevice9_SetVertexDeclaration(p, a) (p)->lpVtbl->SetVertexDeclaration(p, a)
#define IDirect3DDevice9_GetVertexDeclaration(p, a) (p)->lpVtbl->GetVertexDeclaration(p, a)
#define IDirect3DDevice9_SetFVF(p, a) (p)->lpVtbl->SetFVF(p, a)
#define IDirect3DDevice9_GetFVF(p, a) (p)->lpVtbl->GetFVF(p, a)
// In C the output argument is the address of an IDirect3DVertexShader9 pointer, as in C++, and the
// result is the method's HRESULT, since the macro is an expression and may stand inside FAILED().
#define IDirect3DDevice9_CreateVertexShader(p, a, b) (p)->lpVtbl->CreateVertexShader(p, a, b)
#define IDirect3DDevice9_SetVertexShader(p, a) (p)->lpVtbl->SetVertexShader(p, a)
#define IDirect3DDevice9_GetVertexShader(p, a) (p)->lpVtbl->GetVertexShader(p, a)
#define IDirect3DDevice9_SetVertexShaderConstantF(p, a, b, c) (p)->lpVtbl->SetVertexShaderConstantF(p, a, b, c)
#define IDirect3DDevice9_GetVertexShaderConstantF(p, a, b, c) (p)->lpVtbl->GetVertexShaderConstantF(p, a, b, c)
#define IDirect3DDevice9_SetVertexShaderConstantI(p, a, b, c) (p)->lpVtbl->SetVertexShaderConstantI(p, a, b, c)
#define IDirect3DDevice9_GetVertexShaderConstantI(p, a, b, c) (p)->lpVtbl->GetVertexShaderConstantI(p, a, b, c)
#define IDirect3DDevice9_SetVertexShaderConstantB(p, a, b, c) (p)->lpVtbl->SetVertexShaderConstantB(p, a, b, c)
#define IDirect3DDevice9_GetVertexShaderConstantB(p, a, b, c) (p)->lpVtbl->GetVertexShaderConstantB(p, a, b, c)
#define IDirect3DDevice9_SetStreamSource(p, a, b, c, d) (p)->lpVtbl->SetStreamSource(p, a, b, c, d)
#define IDirect3DDevice9_GetStreamSource(p, a, b, c, d) (p)->lpVtbl->GetStreamSource(p, a, b, c, d)
#define IDirect3DDevice9_SetStreamSourceFreq(p, a, b) (p)->lpVtbl->SetStreamSourceFreq(p, a, b)
#define IDirect3DDevice9_GetStreamSourceFreq(p, a, b) (p)->lpVtbl->GetStreamSourceFreq(p, a, b)
#define IDirect3DDevice9_SetIndices(p, a) (p)->lpVtbl->SetIndices(p, a)
#define IDirect3DDevice9_GetIndices(p, a) (p)->lpVtbl->GetIndices(p, a)
#define IDirect3DDevice9_CreatePixelShader(p, a, b) (p)->lpVtbl->CreatePixelShader(p, a, b)
#define IDirect3DDevice9_SetPixelShader(p, a) (p)->lpVtbl->SetPixelShader(p, a)
#define IDirect3DDevice9_GetPixelShader(p, a) (p)->lpVtbl->GetPixelShader(p, a)
#define IDirect3DDevice9_SetPixelShaderConstantF(p, a, b, c) (p)->lpVtbl->SetPixelShaderConstantF(p, a, b, c)
#define IDirect3DDevice9_GetPixelShaderConstantF(p, a, b, c) (p)->lpVtbl->GetPixelShaderConstantF(p, a, b, c)
#define IDirect3DDevice9_SetPixelShaderConstantI(p, a, b, c) (p)->lpVtbl->SetPixelShaderConstantI(p, a, b, c)
#define IDirect3DDevice9_GetPixelShaderConstantI(p, a, b, c) (p)->lpVtbl->GetPixelShaderConstantI(p, a, b, c)
#define IDirect3DDevice9_SetPixelShaderConstantB(p, a, b, c) (p)->lpVtbl->SetPixelShaderConstantB(p, a, b, c)
#define IDirect3DDevice9_GetPixelShaderConstantB(p, a, b, c) (p)->lpVtbl->GetPixelShaderConstantB(p, a, b, c)
#define IDirect3DDevice9_DrawRectPatch(p, a, b, c) (p)->lpVtbl->DrawRectPatch(p, a, b, c)
#define IDirect3DDevice9_DrawTriPatch(p, a, b, c) (p)->lpVtbl->DrawTriPatch(p, a, b, c)
#define IDirect3DDevice9_DeletePatch(p, a) (p)->lpVtbl->DeletePatch(p, a)
#define IDirect3DDevice9_CreateQuery(p, a, b) (p)->lpVtbl->CreateQuery(p, a, b)
#define IDirect3DStateBlock9_QueryInterface(p, a, b) (p)->lpVtbl->QueryInterface(p, a, b)
#define IDirect3DStateBlock9_AddRef(p) (p)->lpVtbl->AddRef(p)
#define IDirect3DStateBlock9_Release(p) (p)->lpVtbl->Release(p)
#define IDirect3DStateBlock9_GetDevice(p, a) (p)->lpVtbl->GetDevice(p, a)
#define IDirect3DStateBlock9_Capture(p) (p)->lpVtbl->Capture(p)
#define IDirect3DStateBlock9_Apply(p) (p)->lpVtbl->Apply(p)
#define IDirect3DSwapChain9_QueryInterface(p, a, b) (p)->lpVtbl->QueryInterface(p, a, b)
#define IDirect3DSwapChain9_AddRef(p) (p)->lpVtbl->AddRef(p)
#define IDirect3DSwapChain9_Release(p) (p)->lpVtbl->Release(p)
// Takes five arguments where the device's Present takes four: the last is dwFlags, for instance
// D3DPRESENT_DONOTWAIT.
#define IDirect3DSwapChain9_Present(p, a, b, c, d, e) (p)->lpVtbl->Present(p, a, b, c, d, e)
#define IDirect3DSwapChain9_GetFrontBufferData(p, a) (p)->lpVtbl->GetFrontBufferData(p, a)
#define IDirect3DSwapChain9_GetBackBuffer(p, a, b, c) (p)->lpVtbl->GetBackBuffer(p, a, b, c)
#define IDirect3DSwapChain9_GetRasterStatus(p, a) (p)->lpVtbl->GetRasterStatus(p, a)
#define IDirect3DSwapChain9_GetDisplayMode(p, a) (p)->lpVtbl->GetDisplayMode(p, a)
#define IDirect3DSwapChain9_GetDevice(p, a) (p)->lpVtbl->GetDevice(p, a)
#define IDirect3DSwapChain9_GetPresentParameters(p, a) (p)->lpVtbl->GetPresentParameters(p, a)
// Separate names for the base interface are needed because C has no inheritance: the macro works
// with the type whose table it reads, and a texture pointer has to be cast to use this one.
#define IDirect3DResource9_QueryInterface(p, a, b) (p)->lpVtbl->QueryInterface(p, a, b)
#define IDirect3DResource9_AddRef(p) (p)->lpVtbl->AddRef(p)
#define IDirect3DResource9_Release(p) (p)->lpVtbl->Release(p)
#define IDirect3DResource9_GetDevice(p, a) (p)->lpVtbl->GetDevice(p, a)
#define IDirect3DResource9_SetPrivateData(p, a, b, c, d) (p)->lpVtbl->SetPrivateData(p, a, b, c, d)
#define IDirect3DResource9_GetPrivateData(p, a, b, c) (p)->lpVtbl->GetPrivateData(p, a, b, c)
#define IDirect3DResource9_FreePrivateData(p, a) (p)->lpVtbl->FreePrivateData(p, a)
#define IDirect3DResource9_SetPriority(p, a) (p)->lpVtbl->SetPriority(p, a)
#define IDirect3DResource9_GetPriority(p) (p)->lpVtbl->GetPriority(p)
#define IDirect3DResource9_PreLoad(p) (p)->lpVtbl->PreLoad(p)
#define IDirect3DResource9_GetType(p) (p)->lpVtbl->GetType(p)
#define IDirect3DVertexDeclaration9_QueryInterface(p, a, b) (p)->lpVtbl->QueryInterface(p, a, b)
#define IDirect3DVertexDeclaration9_AddRef(p) (p)->lpVtbl->AddRef(p)
#define IDirect3DVertexDeclaration9_Release(p) (p)->lpVtbl->Release(p)
#define IDirect3DVertexDeclaration9_GetDevice(p, a) (p)->lpVtbl->GetDevice(p, a)
#define IDirect3DVertexDeclaration9_GetDeclaration(p, a, b) (p)->lpVtbl->GetDeclaration(p, a, b)
#define IDirect3DVertexShader9_QueryInterface(p, a, b) (p)->lpVtbl->QueryInterface(p, a, b)
#define IDirect3DVertexShader9_AddRef(p) (p)->lpVtbl->AddRef(p)
#define IDirect3DVertexShader9_Release(p) (p)->lpVtbl->Release(p)
#define IDirect3DVertexShader9_GetDevice(p, a) (p)->lpVtbl->GetDevice(p, a)
#define IDirect3DVertexShader9_GetFunction(p, a, b) (p)->lpVtbl->GetFunction(p, a, b)
#define IDirect3DPixelShader9_QueryInterface(p, a, b) (p)->lpVtbl->QueryInterface(p, a, b)
#define IDirect3DPixelShader9_AddRef(p) (p)->lpVtbl->AddRef(p)
#define IDirect3DPixelShader9_Release(p) (p)->lpVtbl->Release(p)
#define IDirect3DPixelShader9_GetDevice(p, a) (p)->lpVtbl->GetDevice(p, a)
#define IDirect3DPixelShader9_GetFunction(p, a, b) (p)->lpVtbl->GetFunction(p, a, b)
// The inherited methods get a macro under each derived name as well, so C programs seldom need the
// cast to a base type.
#define IDirect3DBaseTexture9_QueryInterface(p, a, b) (p)->lpVtbl->QueryInterface(p, a, b)
#define IDirect3DBaseTexture9_AddRef(p) (p)->lpVtbl->AddRef(p)
#define IDirect3DBaseTexture9_Release(p) (p)->lpVtbl->Release(p)
#define IDirect3DBaseTexture9_GetDevice(p, a) (p)->lpVtbl->GetDevice(p, a)
#define IDirect3DBaseTexture9_SetPrivateData(p, a, b, c, d) (p)->lpVtbl->SetPrivateData(p, a, b, c, d)
#define IDirect3DBaseTexture9_GetPrivateData(p, a, b, c) (p)->lpVtbl->GetPrivateData(p, a, b, c)
#define IDirect3DBaseTexture9_FreePrivateData(p, a) (p)->lpVtbl->FreePrivateData(p, a)
#define IDirect3DBaseTexture9_SetPriority(p, a) (p)->lpVtbl->SetPriority(p, a)
#define IDirect3DBaseTexture9_GetPriority(p) (p)->lpVtbl->GetPriority(p)
#define IDirect3DBaseTexture9_PreLoad(p) (p)->lpVtbl->PreLoad(p)
#define IDirect3DBaseTexture9_GetType(p) (p)->lpVtbl->GetType(p)
#define IDirect3DBaseTexture9_SetLOD(p, a) (p)->lpVtbl->SetLOD(p, a)
#define IDirect3DBaseTexture9_GetLOD(p) (p)->lpVtbl->GetLOD(p)
#define IDirect3DBaseTexture9_GetLevelCount(p) (p)->lpVtbl->GetLevelCount(p)
#define IDirect3DBaseTexture9_SetAutoGenFilterType(p, a) (p)->lpVtbl->SetAutoGenFilterType(p, a)
#define IDirect3DBaseTexture9_GetAutoGenFilterType(p) (p)->lpVtbl->GetAutoGenFilterType(p)
#define IDirect3DBaseTexture9_GenerateMipSubLevels(p) (p)->lpVtbl->GenerateMipSubLevels(p)
#define IDirect3DTexture9_QueryInterface(p, a, b) (p)->lpVtbl->QueryInterface(p, a, b)
#define IDirect3DTexture9_AddRef(p) (p)->lpVtbl->AddRef(p)
#define IDirect3DTexture9_Release(p) (p)->lpVtbl->Release(p)
#define IDirect3DTexture9_GetDevice(p, a) (p)->lpVtbl->GetDevice(p, a)
#define IDirect3DTexture9_SetPrivateData(p, a, b, c, d) (p)->lpVtbl->SetPrivateData(p, a, b, c, d)
#define IDirect3DTexture9_GetPrivateData(p, a, b, c) (p)->lpVtbl->GetPrivateData(p, a, b, c)
#define IDirect3DTexture9_FreePrivateData(p, a) (p)->lpVtbl->FreePrivateData(p, a)
#define IDirect3DTexture9_SetPriority(p, a) (p)->lpVtbl->SetPriority(p, a)
#define IDirect3DTexture9_GetPriority(p) (p)->lpVtbl->GetPriority(p)
#define IDirect3DTexture9_PreLoad(p) (p)->lpVtbl->PreLoad(p)
#define IDirect3DTexture9_GetType(p) (p)->lpVtbl->GetType(p)
#define IDirect3DTexture9_SetLOD(p, a) (p)->lpVtbl->SetLOD(p, a)
#define IDirect3DTexture9_GetLOD(p) (p)->lpVtbl->GetLOD(p)
#define IDirect3DTexture9_GetLevelCount(p) (p)->lpVtbl->GetLevelCount(p)
#define IDirect3DTexture9_SetAutoGenFilterType(p, a) (p)->lpVtbl->SetAutoGenFilterType(p, a)
#define IDirect3DTexture9_GetAutoGenFilterType(p) (p)->lpVtbl->GetAutoGenFilterType(p)
#define IDirect3DTexture9_GenerateMipSubLevels(p) (p)->lpVtbl->GenerateMipSubLevels(p)
#define IDirect3DTexture9_GetLevelDesc(p, a, b) (p)->lpVtbl->GetLevelDesc(p, a, b)
#define IDirect3DTexture9_GetSurfaceLevel(p, a, b) (p)->lpVtbl->GetSurfaceLevel(p, a, b)
// Four arguments, beginning with the level. The cube's LockRect has five, as the face comes first,
// and the surface's has three.
#define IDirect3DTexture9_LockRect(p, a, b, c, d) (p)->lpVtbl->LockRect(p, a, b, c, d)
#define IDirect3DTexture9_UnlockRect(p, a) (p)->lpVtbl->UnlockRect(p, a)
#define IDirect3DTexture9_AddDirtyRect(p, a) (p)->lpVtbl->AddDirtyRect(p, a)
#define IDirect3DVolumeTexture9_QueryInterface(p, a, b) (p)->lpVtbl->QueryInterface(p, a, b)
#define IDirect3DVolumeTexture9_AddRef(p) (p)->lpVtbl->AddRef(p)
#define IDirect3DVolumeTexture9_Release(p) (p)->lpVtbl->Release(p)
#define IDirect3DVolumeTexture9_GetDevice(p, a) (p)->lpVtbl->GetDevice(p, a)
#define IDirect3DVolumeTexture9_SetPrivateData(p, a, b, c, d) (p)->lpVtbl->SetPrivateData(p, a, b, c, d)
#define IDirect3DVolumeTexture9_GetPrivateData(p, a, b, c) (p)->lpVtbl->GetPrivateData(p, a, b, c)
#define IDirect3DVolumeTexture9_FreePrivateData(p, a) (p)->lpVtbl->FreePrivateData(p, a)
#define IDirect3DVolumeTexture9_SetPriority(p, a) (p)->lpVtbl->SetPriority(p, a)
#define IDirect3DVolumeTexture9_GetPriority(p) (p)->lpVtbl->GetPriority(p)
#define IDirect3DVolumeTexture9_PreLoad(p) (p)->lpVtbl->PreLoad(p)
#define IDirect3DVolumeTexture9_GetType(p) (p)->lpVtbl->GetType(p)
#define IDirect3DVolumeTexture9_SetLOD(p, a) (p)->lpVtbl->SetLOD(p, a)
#define IDirect3DVolumeTexture9_GetLOD(p) (p)->lpVtbl->GetLOD(p)
#define IDirect3DVolumeTexture9_GetLevelCount(p) (p)->lpVtbl->GetLevelCount(p)
#define IDirect3DVolumeTexture9_SetAutoGenFilterType(p, a) (p)->lpVtbl->SetAutoGenFilterType(p, a)
#define IDirect3DVolumeTexture9_GetAutoGenFilterType(p) (p)->lpVtbl->GetAutoGenFilterType(p)
#define IDirect3DVolumeTexture9_GenerateMipSubLevels(p) (p)->lpVtbl->GenerateMipSubLevels(p)
#define IDirect3DVolumeTexture9_GetLevelDesc(p, a, b) (p)->lpVtbl->GetLevelDesc(p, a, b)
#define IDirect3DVolumeTexture9_GetVolumeLevel(p, a, b) (p)->lpVtbl->GetVolumeLevel(p, a, b)
#define IDirect3DVolumeTexture9_LockBox(p, a, b, c, d) (p)->lpVtbl->LockBox(p, a, b, c, d)
#define IDirect3DVolumeTexture9_UnlockBox(p, a) (p)->lpVtbl->UnlockBox(p, a)
#define IDirect3DVolumeTexture9_AddDirtyBox(p, a) (p)->lpVtbl->AddDirtyBox(p, a)
#define IDirect3DCubeTexture9_QueryInterface(p, a, b) (p)->lpVtbl->QueryInterface(p, a, b)
#define IDirect3DCubeTexture9_AddRef(p) (p)->lpVtbl->AddRef(p)
#define IDirect3DCubeTexture9_Release(p) (p)->lpVtbl->Release(p)
#define IDirect3DCubeTexture9_GetDevice(p, a) (p)->lpVtbl->GetDevice(p, a)
#define IDirect3DCubeTexture9_SetPrivateData(p, a, b, c, d) (p)->lpVtbl->SetPrivateData(p, a, b, c, d)
#define IDirect3DCubeTexture9_GetPrivateData(p, a, b, c) (p)->lpVtbl->GetPrivateData(p, a, b, c)
#define IDirect3DCubeTexture9_FreePrivateData(p, a) (p)->lpVtbl->FreePrivateData(p, a)
#define IDirect3DCubeTexture9_SetPriority(p, a) (p)->lpVtbl->SetPriority(p, a)
#define IDirect3DCubeTexture9_GetPriority(p) (p)->lpVtbl->GetPriority(p)
#define IDirect3DCubeTexture9_PreLoad(p) (p)->lpVtbl->PreLoad(p)
#define IDirect3DCubeTexture9_GetType(p) (p)->lpVtbl->GetType(p)
#define IDirect3DCubeTexture9_SetLOD(p, a) (p)->lpVtbl->SetLOD(p, a)
#define IDirect3DCubeTexture9_GetLOD(p) (p)->lpVtbl->GetLOD(p)
#define IDirect3DCubeTexture9_GetLevelCount(p) (p)->lpVtbl->GetLevelCount(p)
#define IDirect3DCubeTexture9_SetAutoGenFilterType(p, a) (p)->lpVtbl->SetAutoGenFilterType(p, a)
#define IDirect3DCubeTexture9_GetAutoGenFilterType(p) (p)->lpVtbl->GetAutoGenFilterType(p)
#define IDirect3DCubeTexture9_GenerateMipSubLevels(p) (p)->lpVtbl->GenerateMipSubLevels(p)
#define IDirect3DCubeTexture9_GetLevelDesc(p, a, b) (p)->lpVtbl->GetLevelDesc(p, a, b)
// The face comes before the level, as in the method. Swapped arguments compile in C, where an
// enumeration and an integer convert into each other.
#define IDirect3DCubeTexture9_GetCubeMapSurface(p, a, b, c) (p)->lpVtbl->GetCubeMapSurface(p, a, b, c)
#define IDirect3DCubeTexture9_LockRect(p, a, b, c, d, e) (p)->lpVtbl->LockRect(p, a, b, c, d, e)
#define IDirect3DCubeTexture9_UnlockRect(p, a, b) (p)->lpVtbl->UnlockRect(p, a, b)
#define IDirect3DCubeTexture9_AddDirtyRect(p, a, b) (p)->lpVtbl->AddDirtyRect(p, a, b)
#define IDirect3DVertexBuffer9_QueryInterface(p, a, b) (p)->lpVtbl->QueryInterface(p, a, b)
#define IDirect3DVertexBuffer9_AddRef(p) (p)->lpVtbl->AddRef(p)
#define IDirect3DVertexBuffer9_Release(p) (p)->lpVtbl->Release(p)
#define IDirect3DVertexBuffer9_GetDevice(p, a) (p)->lpVtbl->GetDevice(p, a)
#define IDirect3DVertexBuffer9_SetPrivateData(p, a, b, c, d) (p)->lpVtbl->SetPrivateData(p, a, b, c, d)
#define IDirect3DVertexBuffer9_GetPrivateData(p, a, b, c) (p)->lpVtbl->GetPrivateData(p, a, b, c)
#define IDirect3DVertexBuffer9_FreePrivateData(p, a) (p)->lpVtbl->FreePrivateData(p, a)
#define IDirect3DVertexBuffer9_SetPriority(p, a) (p)->lpVtbl->SetPriority(p, a)
#define IDirect3DVertexBuffer9_GetPriority(p) (p)->lpVtbl->GetPriority(p)
#define IDirect3DVertexBuffer9_PreLoad(p) (p)->lpVtbl->PreLoad(p)
#define IDirect3DVertexBuffer9_GetType(p) (p)->lpVtbl->GetType(p)
// Offset and size are in bytes, and 0 for both locks the whole buffer. The third argument is the
// address of the pointer that receives the memory.
#define IDirect3DVertexBuffer9_Lock(p, a, b, c, d) (p)->lpVtbl->Lock(p, a, b, c, d)
#define IDirect3DVertexBuffer9_Unlock(p) (p)->lpVtbl->Unlock(p)
#define IDirect3DVertexBuffer9_GetDesc(p, a) (p)->lpVtbl->GetDesc(p, a)
#define IDirect3DIndexBuffer9_QueryInterface(p, a, b) (p)->lpVtbl->QueryInterface(p, a, b)
#define IDirect3DIndexBuffer9_AddRef(p) (p)->lpVtbl->AddRef(p)
#define IDirect3DIndexBuffer9_Release(p) (p)->lpVtbl->Release(p)
#define IDirect3DIndexBuffer9_GetDevice(p, a) (p)->lpVtbl->GetDevice(p, a)
#define IDirect3DIndexBuffer9_SetPrivateData(p, a, b, c, d) (p)->lpVtbl->SetPrivateData(p, a, b, c, d)
#define IDirect3DIndexBuffer9_GetPrivateData(p, a, b, c) (p)->lpVtbl->GetPrivateData(p, a, b, c)
#define IDirect3DIndexBuffer9_FreePrivateData(p, a) (p)->lpVtbl->FreePrivateData(p, a)
#define IDirect3DIndexBuffer9_SetPriority(p, a) (p)->lpVtbl->SetPriority(p, a)
#define IDirect3DIndexBuffer9_GetPriority(p) (p)->lpVtbl->GetPriority(p)
#define IDirect3DIndexBuffer9_PreLoad(p) (p)->lpVtbl->PreLoad(p)
#define IDirect3DIndexBuffer9_GetType(p) (p)->lpVtbl->GetType(p)
#define IDirect3DIndexBuffer9_Lock(p, a, b, c, d) (p)->lpVtbl->Lock(p, a, b, c, d)
#define IDirect3DIndexBuffer9_Unlock(p) (p)->lpVtbl->Unlock(p)
#define IDirect3DIndexBuffer9_GetDesc(p, a) (p)->lpVtbl->GetDesc(p, a)
#define IDirect3DSurface9_QueryInterface(p, a, b) (p)->lpVtbl->QueryInterface(p, a, b)
#define IDirect3DSurface9_AddRef(p) (p)->lpVtbl->AddRef(p)
#define IDirect3DSurface9_Release(p) (p)->lpVtbl->Release(p)
#define IDirect3DSurface9_GetDevice(p, a) (p)->lpVtbl->GetDevice(p, a)
#define IDirect3DSurface9_SetPrivateData(p, a, b, c, d) (p)->lpVtbl->SetPrivateData(p, a, b, c, d)
#define IDirect3DSurface9_GetPrivateData(p, a, b, c) (p)->lpVtbl->GetPrivateData(p, a, b, c)
#define IDirect3DSurface9_FreePrivateData(p, a) (p)->lpVtbl->FreePrivateData(p, a)
#define IDirect3DSurface9_SetPriority(p, a) (p)->lpVtbl->SetPriority(p, a)
#define IDirect3DSurface9_GetPriority(p) (p)->lpVtbl->GetPriority(p)
#define IDirect3DSurface9_PreLoad(p) (p)->lpVtbl->PreLoad(p)
#define IDirect3DSurface9_GetType(p) (p)->lpVtbl->GetType(p)
#define IDirect3DSurface9_GetContainer(p, a, b) (p)->lpVtbl->GetContainer(p, a, b)
#define IDirect3DSurface9_GetDesc(p, a) (p)->lpVtbl->GetDesc(p, a)
#define IDirect3DSurface9_LockRect(p, a, b, c) (p)->lpVtbl->LockRect(p, a, b, c)
#define IDirect3DSurface9_UnlockRect(p) (p)->lpVtbl->UnlockRect(p)
#define IDirect3DSurface9_GetDC(p, a) (p)->lpVtbl->GetDC(p, a)
#define IDirect3DSurface9_ReleaseDC(p, a) (p)->lpVtbl->ReleaseDC(p, a)
// Has no macros for priority, preloading or type, because IDirect3DVolume9 is not a resource and
// its table lacks those methods.
#define IDirect3DVolume9_QueryInterface(p, a, b) (p)->lpVtbl->QueryInterface(p, a, b)
#define IDirect3DVolume9_AddRef(p) (p)->lpVtbl->AddRef(p)
#define IDirect3DVolume9_Release(p) (p)->lpVtbl->Release(p)
#define IDirect3DVolume9_GetDevice(p, a) (p)->lpVtbl->GetDevice(p, a)
#define IDirect3DVolume9_SetPrivateData(p, a, b, c, d) (p)->lpVtbl->SetPrivateData(p, a, b, c, d)
#define IDirect3DVolume9_GetPrivateData(p, a, b, c) (p)->lpVtbl->GetPrivateData(p, a, b, c)
#define IDirect3DVolume9_FreePrivateData(p, a) (p)->lpVtbl->FreePrivateData(p, a)
#define IDirect3DVolume9_GetContainer(p, a, b) (p)->lpVtbl->GetContainer(p, a, b)
#define IDirect3DVolume9_GetDesc(p, a) (p)->lpVtbl->GetDesc(p, a)
#define IDirect3DVolume9_LockBox(p, a, b, c) (p)->lpVtbl->LockBox(p, a, b, c)
#define IDirect3DVolume9_UnlockBox(p) (p)->lpVtbl->UnlockBox(p)
#define IDirect3DQuery9_QueryInterface(p, a, b) (p)->lpVtbl->QueryInterface(p, a, b)
#define IDirect3DQuery9_AddRef(p) (p)->lpVtbl->AddRef(p)
#define IDirect3DQuery9_Release(p) (p)->lpVtbl->Release(p)
#define IDirect3DQuery9_GetDevice(p, a) (p)->lpVtbl->GetDevice(p, a)
#define IDirect3DQuery9_GetType(p) (p)->lpVtbl->GetType(p)
#define IDirect3DQuery9_GetDataSize(p) (p)->lpVtbl->GetDataSize(p)
#define IDirect3DQuery9_Issue(p, a) (p)->lpVtbl->Issue(p, a)
#define IDirect3DQuery9_GetData(p, a, b, c) (p)->lpVtbl->GetData(p, a, b, c)
#elif defined(COBJMACROS)
// In this set for C++ the compiler supplies the object itself, so p is named and evaluated once.
// Source shared with C still differs in the first argument here: REFIID is a reference in C++ and
// takes IID_X, but a pointer in C and takes &IID_X.
#define IDirect3D9_QueryInterface(p, a, b) (p)->QueryInterface(a, b)
#define IDirect3D9_AddRef(p) (p)->AddRef()
#define IDirect3D9_Release(p) (p)->Release()
#define IDirect3D9_RegisterSoftwareDevice(p, a) (p)->RegisterSoftwareDevice(a)
#define IDirect3D9_GetAdapterCount(p) (p)->GetAdapterCount()
#define IDirect3D9_GetAdapterIdentifier(p, a, b, c) (p)->GetAdapterIdentifier(a, b, c)
#define IDirect3D9_GetAdapterModeCount(p, a, b) (p)->GetAdapterModeCount(a, b)
#define IDirect3D9_EnumAdapterModes(p, a, b, c, d) (p)->EnumAdapterModes(a, b, c, d)
#define IDirect3D9_GetAdapterDisplayMode(p, a, b) (p)->GetAdapterDisplayMode(a, b)
#define IDirect3D9_CheckDeviceType(p, a, b, c, d, e) (p)->CheckDeviceType(a, b, c, d, e)
#define IDirect3D9_CheckDeviceFormat(p, a, b, c, d, e, f) (p)->CheckDeviceFormat(a, b, c, d, e, f)
#define IDirect3D9_CheckDeviceMultiSampleType(p, a, b, c, d, e, f) (p)->CheckDeviceMultiSampleType(a, b, c, d, e, f)
#define IDirect3D9_CheckDepthStencilMatch(p, a, b, c, d, e) (p)->CheckDepthStencilMatch(a, b, c, d, e)
#define IDirect3D9_CheckDeviceFormatConversion(p, a, b, c, d) (p)->CheckDeviceFormatConversion(a, b, c, d)
#define IDirect3D9_GetDeviceCaps(p, a, b, c) (p)->GetDeviceCaps(a, b, c)
#define IDirect3D9_GetAdapterMonitor(p, a) (p)->GetAdapterMonitor(a)
#define IDirect3D9_CreateDevice(p, a, b, c, d, e, f) (p)->CreateDevice(a, b, c, d, e, f)
// These expand to ordinary virtual calls, so a derived pointer also works with the macros of its
// base, which the C set allows just with a cast.
#define IDirect3DDevice9_QueryInterface(p, a, b) (p)->QueryInterface(a, b)
#define IDirect3DDevice9_AddRef(p) (p)->AddRef()
#define IDirect3DDevice9_Release(p) (p)->Release()
#define IDirect3DDevice9_TestCooperativeLevel(p) (p)->TestCooperativeLevel()
#define IDirect3DDevice9_GetAvailableTextureMem(p) (p)->GetAvailableTextureMem()
#define IDirect3DDevice9_EvictManagedResources(p) (p)->EvictManagedResources()
#define IDirect3DDevice9_GetDirect3D(p, a) (p)->GetDirect3D(a)
#define IDirect3DDevice9_GetDeviceCaps(p, a) (p)->GetDeviceCaps(a)
#define IDirect3DDevice9_GetDisplayMode(p, a, b) (p)->GetDisplayMode(a, b)
#define IDirect3DDevice9_GetCreationParameters(p, a) (p)->GetCreationParameters(a)
#define IDirect3DDevice9_SetCursorProperties(p, a, b, c) (p)->SetCursorProperties(a, b, c)
#define IDirect3DDevice9_SetCursorPosition(p, a, b, c) (p)->SetCursorPosition(a, b, c)
#define IDirect3DDevice9_ShowCursor(p, a) (p)->ShowCursor(a)
#define IDirect3DDevice9_CreateAdditionalSwapChain(p, a, b) (p)->CreateAdditionalSwapChain(a, b)
#define IDirect3DDevice9_GetSwapChain(p, a, b) (p)->GetSwapChain(a, b)
#define IDirect3DDevice9_GetNumberOfSwapChains(p) (p)->GetNumberOfSwapChains()
#define IDirect3DDevice9_Reset(p, a) (p)->Reset(a)
#define IDirect3DDevice9_Present(p, a, b, c, d) (p)->Present(a, b, c, d)
#define IDirect3DDevice9_GetBackBuffer(p, a, b, c, d) (p)->GetBackBuffer(a, b, c, d)
#define IDirect3DDevice9_GetRasterStatus(p, a, b) (p)->GetRasterStatus(a, b)
#define IDirect3DDevice9_SetDialogBoxMode(p, a) (p)->SetDialogBoxMode(a)
#define IDirect3DDevice9_SetGammaRamp(p, a, b, c) (p)->SetGammaRamp(a, b, c)
#define IDirect3DDevice9_GetGammaRamp(p, a, b) (p)->GetGammaRamp(a, b)
#define IDirect3DDevice9_CreateTexture(p, a, b, c, d, e, f, g, h) (p)->CreateTexture(a, b, c, d, e, f, g, h)
// Names and parameter counts must stay equal to those of the C set, or a source file that compiles
// as C stops compiling as C++.
#define IDirect3DDevice9_CreateVolumeTexture(p, a, b, c, d, e, f, g, h, i) \
    (p)->CreateVolumeTexture(a, b, c, d, e, f, g, h, i)
#define IDirect3DDevice9_CreateCubeTexture(p, a, b, c, d, e, f, g) (p)->CreateCubeTexture(a, b, c, d, e, f, g)
#define IDirect3DDevice9_CreateVertexBuffer(p, a, b, c, d, e, f) (p)->CreateVertexBuffer(a, b, c, d, e, f)
#define IDirect3DDevice9_CreateIndexBuffer(p, a, b, c, d, e, f) (p)->CreateIndexBuffer(a, b, c, d, e, f)
#define IDirect3DDevice9_CreateRenderTarget(p, a, b, c, d, e, f, g, h) (p)->CreateRenderTarget(a, b, c, d, e, f, g, h)
#define IDirect3DDevice9_CreateDepthStencilSurface(p, a, b, c, d, e, f, g, h) \
    (p)->CreateDepthStencilSurface(a, b, c, d, e, f, g, h)
#define IDirect3DDevice9_UpdateSurface(p, a, b, c, d) (p)->UpdateSurface(a, b, c, d)
#define IDirect3DDevice9_UpdateTexture(p, a, b) (p)->UpdateTexture(a, b)
#define IDirect3DDevice9_GetRenderTargetData(p, a, b) (p)->GetRenderTargetData(a, b)
#define IDirect3DDevice9_GetFrontBufferData(p, a, b) (p)->GetFrontBufferData(a, b)
#define IDirect3DDevice9_StretchRect(p, a, b, c, d, e) (p)->StretchRect(a, b, c, d, e)
#define IDirect3DDevice9_ColorFill(p, a, b, c) (p)->ColorFill(a, b, c)
#define IDirect3DDevice9_CreateOffscreenPlainSurface(p, a, b, c, d, e, f) \
    (p)->CreateOffscreenPlainSurface(a, b, c, d, e, f)
#define IDirect3DDevice9_SetRenderTarget(p, a, b) (p)->SetRenderTarget(a, b)
#define IDirect3DDevice9_GetRenderTarget(p, a, b) (p)->GetRenderTarget(a, b)
#define IDirect3DDevice9_SetDepthStencilSurface(p, a) (p)->SetDepthStencilSurface(a)
#define IDirect3DDevice9_GetDepthStencilSurface(p, a) (p)->GetDepthStencilSurface(a)
#define IDirect3DDevice9_BeginScene(p) (p)->BeginScene()
#define IDirect3DDevice9_EndScene(p) (p)->EndScene()
// Just as in the C set, six arguments follow the device: count, rectangles, flags, colour, depth
// and stencil value.
#define IDirect3DDevice9_Clear(p, a, b, c, d, e, f) (p)->Clear(a, b, c, d, e, f)
#define IDirect3DDevice9_SetTransform(p, a, b) (p)->SetTransform(a, b)
#define IDirect3DDevice9_GetTransform(p, a, b) (p)->GetTransform(a, b)
#define IDirect3DDevice9_MultiplyTransform(p, a, b) (p)->MultiplyTransform(a, b)
#define IDirect3DDevice9_SetViewport(p, a) (p)->SetViewport(a)
#define IDirect3DDevice9_GetViewport(p, a) (p)->GetViewport(a)
#define IDirect3DDevice9_SetMaterial(p, a) (p)->SetMaterial(a)
#define IDirect3DDevice9_GetMaterial(p, a) (p)->GetMaterial(a)
#define IDirect3DDevice9_SetLight(p, a, b) (p)->SetLight(a, b)
#define IDirect3DDevice9_GetLight(p, a, b) (p)->GetLight(a, b)
#define IDirect3DDevice9_LightEnable(p, a, b) (p)->LightEnable(a, b)
#define IDirect3DDevice9_GetLightEnable(p, a, b) (p)->GetLightEnable(a, b)
#define IDirect3DDevice9_SetClipPlane(p, a, b) (p)->SetClipPlane(a, b)
#define IDirect3DDevice9_GetClipPlane(p, a, b) (p)->GetClipPlane(a, b)
#define IDirect3DDevice9_SetRenderState(p, a, b) (p)->SetRenderState(a, b)
#define IDirect3DDevice9_GetRenderState(p, a, b) (p)->GetRenderState(a, b)
#define IDirect3DDevice9_CreateStateBlock(p, a, b) (p)->CreateStateBlock(a, b)
#define IDirect3DDevice9_BeginStateBlock(p) (p)->BeginStateBlock()
#define IDirect3DDevice9_EndStateBlock(p, a) (p)->EndStateBlock(a)
#define IDirect3DDevice9_SetClipStatus(p, a) (p)->SetClipStatus(a)
#define IDirect3DDevice9_GetClipStatus(p, a) (p)->GetClipStatus(a)
#define IDirect3DDevice9_GetTexture(p, a, b) (p)->GetTexture(a, b)
#define IDirect3DDevice9_SetTexture(p, a, b) (p)->SetTexture(a, b)
#define IDirect3DDevice9_GetTextureStageState(p, a, b, c) (p)->GetTextureStageState(a, b, c)
#define IDirect3DDevice9_SetTextureStageState(p, a, b, c) (p)->SetTextureStageState(a, b, c)
#define IDirect3DDevice9_GetSamplerState(p, a, b, c) (p)->GetSamplerState(a, b, c)
#define IDirect3DDevice9_SetSamplerState(p, a, b, c) (p)->SetSamplerState(a, b, c)
#define IDirect3DDevice9_ValidateDevice(p, a) (p)->ValidateDevice(a)
#define IDirect3DDevice9_SetPaletteEntries(p, a, b) (p)->SetPaletteEntries(a, b)
#define IDirect3DDevice9_GetPaletteEntries(p, a, b) (p)->GetPaletteEntries(a, b)
#define IDirect3DDevice9_SetCurrentTexturePalette(p, a) (p)->SetCurrentTexturePalette(a)
#define IDirect3DDevice9_GetCurrentTexturePalette(p, a) (p)->GetCurrentTexturePalette(a)
#define IDirect3DDevice9_SetScissorRect(p, a) (p)->SetScissorRect(a)
#define IDirect3DDevice9_GetScissorRect(p, a) (p)->GetScissorRect(a)
#define IDirect3DDevice9_SetSoftwareVertexProcessing(p, a) (p)->SetSoftwareVertexProcessing(a)
#define IDirect3DDevice9_GetSoftwareVertexProcessing(p) (p)->GetSoftwareVertexProcessing()
#define IDirect3DDevice9_SetNPatchMode(p, a) (p)->SetNPatchMode(a)
#define IDirect3DDevice9_GetNPatchMode(p) (p)->GetNPatchMode()
#define IDirect3DDevice9_DrawPrimitive(p, a, b, c) (p)->DrawPrimitive(a, b, c)
#define IDirect3DDevice9_DrawIndexedPrimitive(p, a, b, c, d, e, f) (p)->DrawIndexedPrimitive(a, b, c, d, e, f)
#define IDirect3DDevice9_DrawPrimitiveUP(p, a, b, c, d) (p)->DrawPrimitiveUP(a, b, c, d)
#define IDirect3DDevice9_DrawIndexedPrimitiveUP(p, a, b, c, d, e, f, g, h) \
    (p)->DrawIndexedPrimitiveUP(a, b, c, d, e, f, g, h)
#define IDirect3DDevice9_ProcessVertices(p, a, b, c, d, e, f) (p)->ProcessVertices(a, b, c, d, e, f)
#define IDirect3DDevice9_CreateVertexDeclaration(p, a, b) (p)->CreateVertexDeclaration(a, b)
#define IDirect3DDevice9_SetVertexDeclaration(p, a) (p)->SetVertexDeclaration(a)
#define IDirect3DDevice9_GetVertexDeclaration(p, a) (p)->GetVertexDeclaration(a)
#define IDirect3DDevice9_SetFVF(p, a) (p)->SetFVF(a)
#define IDirect3DDevice9_GetFVF(p, a) (p)->GetFVF(a)
#define IDirect3DDevice9_CreateVertexShader(p, a, b) (p)->CreateVertexShader(a, b)
#define IDirect3DDevice9_SetVertexShader(p, a) (p)->SetVertexShader(a)
#define IDirect3DDevice9_GetVertexShader(p, a) (p)->GetVertexShader(a)
#define IDirect3DDevice9_SetVertexShaderConstantF(p, a, b, c) (p)->SetVertexShaderConstantF(a, b, c)
#define IDirect3DDevice9_GetVertexShaderConstantF(p, a, b, c) (p)->GetVertexShaderConstantF(a, b, c)
#define IDirect3DDevice9_SetVertexShaderConstantI(p, a, b, c) (p)->SetVertexShaderConstantI(a, b, c)
#define IDirect3DDevice9_GetVertexShaderConstantI(p, a, b, c) (p)->GetVertexShaderConstantI(a, b, c)
#define IDirect3DDevice9_SetVertexShaderConstantB(p, a, b, c) (p)->SetVertexShaderConstantB(a, b, c)
#define IDirect3DDevice9_GetVertexShaderConstantB(p, a, b, c) (p)->GetVertexShaderConstantB(a, b, c)
#define IDirect3DDevice9_SetStreamSource(p, a, b, c, d) (p)->SetStreamSource(a, b, c, d)
#define IDirect3DDevice9_GetStreamSource(p, a, b, c, d) (p)->GetStreamSource(a, b, c, d)
#define IDirect3DDevice9_SetStreamSourceFreq(p, a, b) (p)->SetStreamSourceFreq(a, b)
#define IDirect3DDevice9_GetStreamSourceFreq(p, a, b) (p)->GetStreamSourceFreq(a, b)
#define IDirect3DDevice9_SetIndices(p, a) (p)->SetIndices(a)
#define IDirect3DDevice9_GetIndices(p, a) (p)->GetIndices(a)
#define IDirect3DDevice9_CreatePixelShader(p, a, b) (p)->CreatePixelShader(a, b)
#define IDirect3DDevice9_SetPixelShader(p, a) (p)->SetPixelShader(a)
#define IDirect3DDevice9_GetPixelShader(p, a) (p)->GetPixelShader(a)
#define IDirect3DDevice9_SetPixelShaderConstantF(p, a, b, c) (p)->SetPixelShaderConstantF(a, b, c)
#define IDirect3DDevice9_GetPixelShaderConstantF(p, a, b, c) (p)->GetPixelShaderConstantF(a, b, c)
#define IDirect3DDevice9_SetPixelShaderConstantI(p, a, b, c) (p)->SetPixelShaderConstantI(a, b, c)
#define IDirect3DDevice9_GetPixelShaderConstantI(p, a, b, c) (p)->GetPixelShaderConstantI(a, b, c)
#define IDirect3DDevice9_SetPixelShaderConstantB(p, a, b, c) (p)->SetPixelShaderConstantB(a, b, c)
#define IDirect3DDevice9_GetPixelShaderConstantB(p, a, b, c) (p)->GetPixelShaderConstantB(a, b, c)
#define IDirect3DDevice9_DrawRectPatch(p, a, b, c) (p)->DrawRectPatch(a, b, c)
#define IDirect3DDevice9_DrawTriPatch(p, a, b, c) (p)->DrawTriPatch(a, b, c)
#define IDirect3DDevice9_DeletePatch(p, a) (p)->DeletePatch(a)
#define IDirect3DDevice9_CreateQuery(p, a, b) (p)->CreateQuery(a, b)
#define IDirect3DStateBlock9_QueryInterface(p, a, b) (p)->QueryInterface(a, b)
#define IDirect3DStateBlock9_AddRef(p) (p)->AddRef()
#define IDirect3DStateBlock9_Release(p) (p)->Release()
#define IDirect3DStateBlock9_GetDevice(p, a) (p)->GetDevice(a)
#define IDirect3DStateBlock9_Capture(p) (p)->Capture()
#define IDirect3DStateBlock9_Apply(p) (p)->Apply()
#define IDirect3DSwapChain9_QueryInterface(p, a, b) (p)->QueryInterface(a, b)
#define IDirect3DSwapChain9_AddRef(p) (p)->AddRef()
#define IDirect3DSwapChain9_Release(p) (p)->Release()
#define IDirect3DSwapChain9_Present(p, a, b, c, d, e) (p)->Present(a, b, c, d, e)
#define IDirect3DSwapChain9_GetFrontBufferData(p, a) (p)->GetFrontBufferData(a)
#define IDirect3DSwapChain9_GetBackBuffer(p, a, b, c) (p)->GetBackBuffer(a, b, c)
#define IDirect3DSwapChain9_GetRasterStatus(p, a) (p)->GetRasterStatus(a)
#define IDirect3DSwapChain9_GetDisplayMode(p, a) (p)->GetDisplayMode(a)
#define IDirect3DSwapChain9_GetDevice(p, a) (p)->GetDevice(a)
#define IDirect3DSwapChain9_GetPresentParameters(p, a) (p)->GetPresentParameters(a)
// The macros of the base interface accept textures, buffers and surfaces here, by conversion to
// IDirect3DResource9*. A volume is rejected by the compiler, as it does not derive from it.
#define IDirect3DResource9_QueryInterface(p, a, b) (p)->QueryInterface(a, b)
#define IDirect3DResource9_AddRef(p) (p)->AddRef()
#define IDirect3DResource9_Release(p) (p)->Release()
#define IDirect3DResource9_GetDevice(p, a) (p)->GetDevice(a)
#define IDirect3DResource9_SetPrivateData(p, a, b, c, d) (p)->SetPrivateData(a, b, c, d)
#define IDirect3DResource9_GetPrivateData(p, a, b, c) (p)->GetPrivateData(a, b, c)
#define IDirect3DResource9_FreePrivateData(p, a) (p)->FreePrivateData(a)
#define IDirect3DResource9_SetPriority(p, a) (p)->SetPriority(a)
#define IDirect3DResource9_GetPriority(p) (p)->GetPriority()
#define IDirect3DResource9_PreLoad(p) (p)->PreLoad()
#define IDirect3DResource9_GetType(p) (p)->GetType()
#define IDirect3DVertexDeclaration9_QueryInterface(p, a, b) (p)->QueryInterface(a, b)
#define IDirect3DVertexDeclaration9_AddRef(p) (p)->AddRef()
#define IDirect3DVertexDeclaration9_Release(p) (p)->Release()
#define IDirect3DVertexDeclaration9_GetDevice(p, a) (p)->GetDevice(a)
#define IDirect3DVertexDeclaration9_GetDeclaration(p, a, b) (p)->GetDeclaration(a, b)
#define IDirect3DVertexShader9_QueryInterface(p, a, b) (p)->QueryInterface(a, b)
#define IDirect3DVertexShader9_AddRef(p) (p)->AddRef()
#define IDirect3DVertexShader9_Release(p) (p)->Release()
#define IDirect3DVertexShader9_GetDevice(p, a) (p)->GetDevice(a)
#define IDirect3DVertexShader9_GetFunction(p, a, b) (p)->GetFunction(a, b)
#define IDirect3DPixelShader9_QueryInterface(p, a, b) (p)->QueryInterface(a, b)
#define IDirect3DPixelShader9_AddRef(p) (p)->AddRef()
#define IDirect3DPixelShader9_Release(p) (p)->Release()
#define IDirect3DPixelShader9_GetDevice(p, a) (p)->GetDevice(a)
#define IDirect3DPixelShader9_GetFunction(p, a, b) (p)->GetFunction(a, b)
#define IDirect3DBaseTexture9_QueryInterface(p, a, b) (p)->QueryInterface(a, b)
#define IDirect3DBaseTexture9_AddRef(p) (p)->AddRef()
#define IDirect3DBaseTexture9_Release(p) (p)->Release()
#define IDirect3DBaseTexture9_GetDevice(p, a) (p)->GetDevice(a)
#define IDirect3DBaseTexture9_SetPrivateData(p, a, b, c, d) (p)->SetPrivateData(a, b, c, d)
#define IDirect3DBaseTexture9_GetPrivateData(p, a, b, c) (p)->GetPrivateData(a, b, c)
#define IDirect3DBaseTexture9_FreePrivateData(p, a) (p)->FreePrivateData(a)
#define IDirect3DBaseTexture9_SetPriority(p, a) (p)->SetPriority(a)
#define IDirect3DBaseTexture9_GetPriority(p) (p)->GetPriority()
#define IDirect3DBaseTexture9_PreLoad(p) (p)->PreLoad()
#define IDirect3DBaseTexture9_GetType(p) (p)->GetType()
#define IDirect3DBaseTexture9_SetLOD(p, a) (p)->SetLOD(a)
#define IDirect3DBaseTexture9_GetLOD(p) (p)->GetLOD()
#define IDirect3DBaseTexture9_GetLevelCount(p) (p)->GetLevelCount()
#define IDirect3DBaseTexture9_SetAutoGenFilterType(p, a) (p)->SetAutoGenFilterType(a)
#define IDirect3DBaseTexture9_GetAutoGenFilterType(p) (p)->GetAutoGenFilterType()
#define IDirect3DBaseTexture9_GenerateMipSubLevels(p) (p)->GenerateMipSubLevels()
#define IDirect3DTexture9_QueryInterface(p, a, b) (p)->QueryInterface(a, b)
#define IDirect3DTexture9_AddRef(p) (p)->AddRef()
#define IDirect3DTexture9_Release(p) (p)->Release()
#define IDirect3DTexture9_GetDevice(p, a) (p)->GetDevice(a)
#define IDirect3DTexture9_SetPrivateData(p, a, b, c, d) (p)->SetPrivateData(a, b, c, d)
#define IDirect3DTexture9_GetPrivateData(p, a, b, c) (p)->GetPrivateData(a, b, c)
#define IDirect3DTexture9_FreePrivateData(p, a) (p)->FreePrivateData(a)
#define IDirect3DTexture9_SetPriority(p, a) (p)->SetPriority(a)
#define IDirect3DTexture9_GetPriority(p) (p)->GetPriority()
#define IDirect3DTexture9_PreLoad(p) (p)->PreLoad()
#define IDirect3DTexture9_GetType(p) (p)->GetType()
#define IDirect3DTexture9_SetLOD(p, a) (p)->SetLOD(a)
#define IDirect3DTexture9_GetLOD(p) (p)->GetLOD()
#define IDirect3DTexture9_GetLevelCount(p) (p)->GetLevelCount()
#define IDirect3DTexture9_SetAutoGenFilterType(p, a) (p)->SetAutoGenFilterType(a)
#define IDirect3DTexture9_GetAutoGenFilterType(p) (p)->GetAutoGenFilterType()
#define IDirect3DTexture9_GenerateMipSubLevels(p) (p)->GenerateMipSubLevels()
#define IDirect3DTexture9_GetLevelDesc(p, a, b) (p)->GetLevelDesc(a, b)
#define IDirect3DTexture9_GetSurfaceLevel(p, a, b) (p)->GetSurfaceLevel(a, b)
#define IDirect3DTexture9_LockRect(p, a, b, c, d) (p)->LockRect(a, b, c, d)
#define IDirect3DTexture9_UnlockRect(p, a) (p)->UnlockRect(a)
#define IDirect3DTexture9_AddDirtyRect(p, a) (p)->AddDirtyRect(a)
#define IDirect3DVolumeTexture9_QueryInterface(p, a, b) (p)->QueryInterface(a, b)
#define IDirect3DVolumeTexture9_AddRef(p) (p)->AddRef()
#define IDirect3DVolumeTexture9_Release(p) (p)->Release()
#define IDirect3DVolumeTexture9_GetDevice(p, a) (p)->GetDevice(a)
#define IDirect3DVolumeTexture9_SetPrivateData(p, a, b, c, d) (p)->SetPrivateData(a, b, c, d)
#define IDirect3DVolumeTexture9_GetPrivateData(p, a, b, c) (p)->GetPrivateData(a, b, c)
#define IDirect3DVolumeTexture9_FreePrivateData(p, a) (p)->FreePrivateData(a)
#define IDirect3DVolumeTexture9_SetPriority(p, a) (p)->SetPriority(a)
#define IDirect3DVolumeTexture9_GetPriority(p) (p)->GetPriority()
#define IDirect3DVolumeTexture9_PreLoad(p) (p)->PreLoad()
#define IDirect3DVolumeTexture9_GetType(p) (p)->GetType()
#define IDirect3DVolumeTexture9_SetLOD(p, a) (p)->SetLOD(a)
#define IDirect3DVolumeTexture9_GetLOD(p) (p)->GetLOD()
#define IDirect3DVolumeTexture9_GetLevelCount(p) (p)->GetLevelCount()
#define IDirect3DVolumeTexture9_SetAutoGenFilterType(p, a) (p)->SetAutoGenFilterType(a)
#define IDirect3DVolumeTexture9_GetAutoGenFilterType(p) (p)->GetAutoGenFilterType()
#define IDirect3DVolumeTexture9_GenerateMipSubLevels(p) (p)->GenerateMipSubLevels()
#define IDirect3DVolumeTexture9_GetLevelDesc(p, a, b) (p)->GetLevelDesc(a, b)
#define IDirect3DVolumeTexture9_GetVolumeLevel(p, a, b) (p)->GetVolumeLevel(a, b)
#define IDirect3DVolumeTexture9_LockBox(p, a, b, c, d) (p)->LockBox(a, b, c, d)
#define IDirect3DVolumeTexture9_UnlockBox(p, a) (p)->UnlockBox(a)
#define IDirect3DVolumeTexture9_AddDirtyBox(p, a) (p)->AddDirtyBox(a)
#define IDirect3DCubeTexture9_QueryInterface(p, a, b) (p)->QueryInterface(a, b)
#define IDirect3DCubeTexture9_AddRef(p) (p)->AddRef()
#define IDirect3DCubeTexture9_Release(p) (p)->Release()
#define IDirect3DCubeTexture9_GetDevice(p, a) (p)->GetDevice(a)
#define IDirect3DCubeTexture9_SetPrivateData(p, a, b, c, d) (p)->SetPrivateData(a, b, c, d)
#define IDirect3DCubeTexture9_GetPrivateData(p, a, b, c) (p)->GetPrivateData(a, b, c)
#define IDirect3DCubeTexture9_FreePrivateData(p, a) (p)->FreePrivateData(a)
#define IDirect3DCubeTexture9_SetPriority(p, a) (p)->SetPriority(a)
#define IDirect3DCubeTexture9_GetPriority(p) (p)->GetPriority()
#define IDirect3DCubeTexture9_PreLoad(p) (p)->PreLoad()
#define IDirect3DCubeTexture9_GetType(p) (p)->GetType()
#define IDirect3DCubeTexture9_SetLOD(p, a) (p)->SetLOD(a)
#define IDirect3DCubeTexture9_GetLOD(p) (p)->GetLOD()
#define IDirect3DCubeTexture9_GetLevelCount(p) (p)->GetLevelCount()
#define IDirect3DCubeTexture9_SetAutoGenFilterType(p, a) (p)->SetAutoGenFilterType(a)
#define IDirect3DCubeTexture9_GetAutoGenFilterType(p) (p)->GetAutoGenFilterType()
#define IDirect3DCubeTexture9_GenerateMipSubLevels(p) (p)->GenerateMipSubLevels()
#define IDirect3DCubeTexture9_GetLevelDesc(p, a, b) (p)->GetLevelDesc(a, b)
#define IDirect3DCubeTexture9_GetCubeMapSurface(p, a, b, c) (p)->GetCubeMapSurface(a, b, c)
#define IDirect3DCubeTexture9_LockRect(p, a, b, c, d, e) (p)->LockRect(a, b, c, d, e)
#define IDirect3DCubeTexture9_UnlockRect(p, a, b) (p)->UnlockRect(a, b)
#define IDirect3DCubeTexture9_AddDirtyRect(p, a, b) (p)->AddDirtyRect(a, b)
#define IDirect3DVertexBuffer9_QueryInterface(p, a, b) (p)->QueryInterface(a, b)
#define IDirect3DVertexBuffer9_AddRef(p) (p)->AddRef()
#define IDirect3DVertexBuffer9_Release(p) (p)->Release()
#define IDirect3DVertexBuffer9_GetDevice(p, a) (p)->GetDevice(a)
#define IDirect3DVertexBuffer9_SetPrivateData(p, a, b, c, d) (p)->SetPrivateData(a, b, c, d)
#define IDirect3DVertexBuffer9_GetPrivateData(p, a, b, c) (p)->GetPrivateData(a, b, c)
#define IDirect3DVertexBuffer9_FreePrivateData(p, a) (p)->FreePrivateData(a)
#define IDirect3DVertexBuffer9_SetPriority(p, a) (p)->SetPriority(a)
#define IDirect3DVertexBuffer9_GetPriority(p) (p)->GetPriority()
#define IDirect3DVertexBuffer9_PreLoad(p) (p)->PreLoad()
#define IDirect3DVertexBuffer9_GetType(p) (p)->GetType()
// A method called Lock or GetDesc exists on several interfaces with different arguments; the
// interface's name in the macro keeps them apart.
#define IDirect3DVertexBuffer9_Lock(p, a, b, c, d) (p)->Lock(a, b, c, d)
#define IDirect3DVertexBuffer9_Unlock(p) (p)->Unlock()
#define IDirect3DVertexBuffer9_GetDesc(p, a) (p)->GetDesc(a)
#define IDirect3DIndexBuffer9_QueryInterface(p, a, b) (p)->QueryInterface(a, b)
#define IDirect3DIndexBuffer9_AddRef(p) (p)->AddRef()
#define IDirect3DIndexBuffer9_Release(p) (p)->Release()
#define IDirect3DIndexBuffer9_GetDevice(p, a) (p)->GetDevice(a)
#define IDirect3DIndexBuffer9_SetPrivateData(p, a, b, c, d) (p)->SetPrivateData(a, b, c, d)
#define IDirect3DIndexBuffer9_GetPrivateData(p, a, b, c) (p)->GetPrivateData(a, b, c)
#define IDirect3DIndexBuffer9_FreePrivateData(p, a) (p)->FreePrivateData(a)
#define IDirect3DIndexBuffer9_SetPriority(p, a) (p)->SetPriority(a)
#define IDirect3DIndexBuffer9_GetPriority(p) (p)->GetPriority()
#define IDirect3DIndexBuffer9_PreLoad(p) (p)->PreLoad()
#define IDirect3DIndexBuffer9_GetType(p) (p)->GetType()
#define IDirect3DIndexBuffer9_Lock(p, a, b, c, d) (p)->Lock(a, b, c, d)
#define IDirect3DIndexBuffer9_Unlock(p) (p)->Unlock()
#define IDirect3DIndexBuffer9_GetDesc(p, a) (p)->GetDesc(a)
#define IDirect3DSurface9_QueryInterface(p, a, b) (p)->QueryInterface(a, b)
#define IDirect3DSurface9_AddRef(p) (p)->AddRef()
#define IDirect3DSurface9_Release(p) (p)->Release()
#define IDirect3DSurface9_GetDevice(p, a) (p)->GetDevice(a)
#define IDirect3DSurface9_SetPrivateData(p, a, b, c, d) (p)->SetPrivateData(a, b, c, d)
#define IDirect3DSurface9_GetPrivateData(p, a, b, c) (p)->GetPrivateData(a, b, c)
#define IDirect3DSurface9_FreePrivateData(p, a) (p)->FreePrivateData(a)
#define IDirect3DSurface9_SetPriority(p, a) (p)->SetPriority(a)
#define IDirect3DSurface9_GetPriority(p) (p)->GetPriority()
#define IDirect3DSurface9_PreLoad(p) (p)->PreLoad()
#define IDirect3DSurface9_GetType(p) (p)->GetType()
#define IDirect3DSurface9_GetContainer(p, a, b) (p)->GetContainer(a, b)
#define IDirect3DSurface9_GetDesc(p, a) (p)->GetDesc(a)
#define IDirect3DSurface9_LockRect(p, a, b, c) (p)->LockRect(a, b, c)
#define IDirect3DSurface9_UnlockRect(p) (p)->UnlockRect()
#define IDirect3DSurface9_GetDC(p, a) (p)->GetDC(a)
#define IDirect3DSurface9_ReleaseDC(p, a) (p)->ReleaseDC(a)
#define IDirect3DVolume9_QueryInterface(p, a, b) (p)->QueryInterface(a, b)
#define IDirect3DVolume9_AddRef(p) (p)->AddRef()
#define IDirect3DVolume9_Release(p) (p)->Release()
#define IDirect3DVolume9_GetDevice(p, a) (p)->GetDevice(a)
#define IDirect3DVolume9_SetPrivateData(p, a, b, c, d) (p)->SetPrivateData(a, b, c, d)
#define IDirect3DVolume9_GetPrivateData(p, a, b, c) (p)->GetPrivateData(a, b, c)
#define IDirect3DVolume9_FreePrivateData(p, a) (p)->FreePrivateData(a)
#define IDirect3DVolume9_GetContainer(p, a, b) (p)->GetContainer(a, b)
#define IDirect3DVolume9_GetDesc(p, a) (p)->GetDesc(a)
#define IDirect3DVolume9_LockBox(p, a, b, c) (p)->LockBox(a, b, c)
#define IDirect3DVolume9_UnlockBox(p) (p)->UnlockBox()
#define IDirect3DQuery9_QueryInterface(p, a, b) (p)->QueryInterface(a, b)
#define IDirect3DQuery9_AddRef(p) (p)->AddRef()
#define IDirect3DQuery9_Release(p) (p)->Release()
#define IDirect3DQuery9_GetDevice(p, a) (p)->GetDevice(a)
#define IDirect3DQuery9_GetType(p) (p)->GetType()
#define IDirect3DQuery9_GetDataSize(p) (p)->GetDataSize()
#define IDirect3DQuery9_Issue(p, a) (p)->Issue(a)
// Carries the last method of the last interface. A method added to an interface needs its line in
// both sets to be reachable from programs that use the macros.
#define IDirect3DQuery9_GetData(p, a, b, c) (p)->GetData(a, b, c)
#endif

// The LP names are plain pointers and hold no reference by themselves; AddRef and Release stay the
// program's task. Note that const LPDIRECT3D9 makes the pointer constant and not the object behind
// it.
typedef IDirect3D9* LPDIRECT3D9;
typedef IDirect3DDevice9* LPDIRECT3DDEVICE9;
typedef IDirect3DStateBlock9* LPDIRECT3DSTATEBLOCK9;
typedef IDirect3DSwapChain9* LPDIRECT3DSWAPCHAIN9;
typedef IDirect3DResource9* LPDIRECT3DRESOURCE9;
typedef IDirect3DVertexDeclaration9* LPDIRECT3DVERTEXDECLARATION9;
typedef IDirect3DVertexShader9* LPDIRECT3DVERTEXSHADER9;
typedef IDirect3DPixelShader9* LPDIRECT3DPIXELSHADER9;
// In C++ an LPDIRECT3DTEXTURE9 converts to this type without a cast, which is what a call to
// SetTexture relies on. C needs the cast written out.
typedef IDirect3DBaseTexture9* LPDIRECT3DBASETEXTURE9;
typedef IDirect3DTexture9* LPDIRECT3DTEXTURE9;
typedef IDirect3DVolumeTexture9* LPDIRECT3DVOLUMETEXTURE9;
typedef IDirect3DCubeTexture9* LPDIRECT3DCUBETEXTURE9;
typedef IDirect3DVertexBuffer9* LPDIRECT3DVERTEXBUFFER9;
typedef IDirect3DIndexBuffer9* LPDIRECT3DINDEXBUFFER9;
typedef IDirect3DSurface9* LPDIRECT3DSURFACE9;
typedef IDirect3DVolume9* LPDIRECT3DVOLUME9;
typedef IDirect3DQuery9* LPDIRECT3DQUERY9;

#ifdef __cplusplus
extern "C" {
#endif

// The entry point: null for any SDK version other than D3D_SDK_VERSION.
IDirect3D9* WINAPI Direct3DCreate9(UINT SDKVersion);

#ifdef __cplusplus
}
#endif

#include "d3d9_ex.h"
