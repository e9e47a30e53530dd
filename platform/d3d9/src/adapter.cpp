// The adapter model of adapter.h: modes from the host's displays, the device
// capabilities and the adapter identifier.
#include "adapter.h"

#include "pipeline/pipeline.h"

#include <umbra/host.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <tuple>

namespace umbra::d3d9 {

namespace {

// A desktop of 16-bit pixels is an R5G6B5 display.
D3DDISPLAYMODE ModeOf(const host::DisplayMode& mode) {
    // The casts to UINT would turn a negative size or rate into a huge number, so a mode has to
    // pass UsableMode before it comes here. A depth other than 16 bits, 24 for instance, is
    // reported as X8R8G8B8.
    return D3DDISPLAYMODE{UINT(mode.width), UINT(mode.height), UINT(mode.refreshRate),
                          mode.bitsPerPixel == 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8};
}

// Guards the unsigned casts of ModeOf: a width of -1 would come out as 4294967295. A refresh rate
// of 0 passes, so a mode in the list can carry RefreshRate 0.
bool UsableMode(const host::DisplayMode& mode) { return mode.width > 0 && mode.height > 0 && mode.refreshRate >= 0; }

// Sizes a user expects to find in a mode list, offered up to the desktop size
// (fullscreen into one of them scales the picture).
constexpr struct {
    UINT width, height;
} kCommonSizes[] = {
    {640, 480},   {720, 480},   {800, 600},   {1024, 768},  {1152, 864},  {1280, 720},  {1280, 800},
    {1280, 960},  {1280, 1024}, {1366, 768},  {1440, 900},  {1600, 900},  {1600, 1200}, {1680, 1050},
    {1920, 1080}, {1920, 1200}, {2560, 1440}, {2560, 1600}, {3840, 2160},
};

// Gathers modes from three sources (the desktop, the host's list, the common sizes) without
// looking for duplicates, then sorts and thins them in one go at the end. The desktop mode goes in
// first, so the list holds at least one mode whatever the host reports.
Adapter AdapterOf(UINT ordinal, const host::Display& display) {
    Adapter adapter;
    adapter.ordinal = ordinal;
    // Ordinals count from 0 and shown names from 1: a nameless display with ordinal 0 becomes
    // "Display 1".
    adapter.displayName = display.name.empty() ? "Display " + std::to_string(ordinal + 1) : display.name;
    // An unusable desktop mode is replaced before anything is derived from it, because the filter
    // on the common sizes and their refresh rate both come from the desktop.
    host::DisplayMode desktop = UsableMode(display.desktop) ? display.desktop : host::DisplayMode{1024, 768, 60};
    adapter.desktop = ModeOf(desktop);
    adapter.modes.push_back(adapter.desktop);
    // Unusable host modes are dropped one by one; the remaining ones still count.
    for (const host::DisplayMode& mode : display.modes)
        if (UsableMode(mode)) adapter.modes.push_back(ModeOf(mode));
    // Width and height must both fit. A 1920x1080 desktop gets 1680x1050 but not 1600x1200, whose
    // height of 1200 is more than 1080.
    for (auto size : kCommonSizes)
        if (size.width <= adapter.desktop.Width && size.height <= adapter.desktop.Height)
            adapter.modes.push_back(
                D3DDISPLAYMODE{size.width, size.height, adapter.desktop.RefreshRate, D3DFMT_X8R8G8B8});
    // std::tie compares field by field: width first, then height, then rate. Format is not part of
    // the key, so two modes that differ in nothing but format count as the same mode and one of
    // them stays.
    auto key = [](const D3DDISPLAYMODE& m) { return std::tie(m.Width, m.Height, m.RefreshRate); };
    // The sort has to come before std::unique, which removes equal neighbours and nothing else. A
    // 1920x1080 desktop at 60 Hz that also comes in through the host's list and the common sizes
    // ends up in the list once.
    std::sort(adapter.modes.begin(), adapter.modes.end(), [&](auto& a, auto& b) { return key(a) < key(b); });
    adapter.modes.erase(
        std::unique(adapter.modes.begin(), adapter.modes.end(), [&](auto& a, auto& b) { return key(a) == key(b); }),
        adapter.modes.end());
    return adapter;
}

// Asks the host anew on each call, so the answer reflects the displays as they are now. A backend
// without a `displays` function counts as one with no displays.
std::vector<host::Display> HostDisplays() {
    const host::Backend& backend = host::Current();
    return backend.displays ? backend.displays() : std::vector<host::Display>{};
}

}  // namespace

// An adapter's ordinal is its index in the host's list. CurrentDesktopMode later looks the display
// up by that same index, so the two must keep counting alike.
std::vector<Adapter> ReadAdapters() {
    std::vector<host::Display> displays = HostDisplays();
    // This stand-by display has no modes of its own; its list comes from the desktop and the
    // common sizes that fit: 640x480, 720x480, 800x600 and 1024x768, at 60 Hz.
    if (displays.empty()) displays.push_back(host::Display{"default", 0, 0, {1024, 768, 60}, {}});
    std::vector<Adapter> adapters;
    for (UINT i = 0; i < displays.size(); ++i) adapters.push_back(AdapterOf(i, displays[i]));
    return adapters;
}

// Reads the desktop as it is now rather than the snapshot in Adapter, so a mode change since start
// is seen. A listed display whose desktop mode is unusable gives `fallback` as well.
D3DDISPLAYMODE CurrentDesktopMode(UINT ordinal, const D3DDISPLAYMODE& fallback) {
    std::vector<host::Display> displays = HostDisplays();
    if (ordinal < displays.size() && UsableMode(displays[ordinal].desktop)) return ModeOf(displays[ordinal].desktop);
    return fallback;
}

bool IsRegisteredDeviceType(D3DDEVTYPE type) { return type == D3DDEVTYPE_HAL || type == D3DDEVTYPE_REF; }

// A type other than HAL gets a single thread, which also covers types that IsRegisteredDeviceType
// refuses.
unsigned ThreadCountOf(D3DDEVTYPE type) { return type == D3DDEVTYPE_HAL ? DefaultHalThreadCount() : 1; }

// HAL and REF report the same abilities; the type changes DeviceType alone, and the ordinal
// changes the two adapter ordinals. The structure starts zeroed, so a field not set below reads as
// 0, "not supported". Programs choose their code paths by these bits, so a bit added here needs
// the matching support in the device.
D3DCAPS9 DeviceCapsOf(UINT ordinal, D3DDEVTYPE type) {
    D3DCAPS9 c{};
    c.DeviceType = type;
    c.AdapterOrdinal = ordinal;
    c.Caps = 0;
    c.Caps2 = D3DCAPS2_CANMANAGERESOURCE | D3DCAPS2_DYNAMICTEXTURES;
    c.Caps3 = D3DCAPS3_COPY_TO_VIDMEM | D3DCAPS3_COPY_TO_SYSTEMMEM;
    // The intervals of two to four refreshes are accepted for fullscreen devices;
    // ValidWindowedInterval in device.cpp refuses them for a window.
    c.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_TWO |
                              D3DPRESENT_INTERVAL_THREE | D3DPRESENT_INTERVAL_FOUR;
    c.CursorCaps = D3DCURSORCAPS_COLOR | D3DCURSORCAPS_LOWRES;
    c.DevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_EXECUTEVIDEOMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY |
                D3DDEVCAPS_TLVERTEXVIDEOMEMORY | D3DDEVCAPS_TEXTURESYSTEMMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY |
                D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_CANRENDERAFTERFLIP | D3DDEVCAPS_DRAWPRIMITIVES2 |
                D3DDEVCAPS_DRAWPRIMITIVES2EX | D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_HWRASTERIZATION |
                D3DDEVCAPS_PUREDEVICE | D3DDEVCAPS_CANBLTSYSTONONLOCAL;
    // No D3DPMISCCAPS_CLIPTLVERTS: pre-transformed vertices are drawn as given,
    // with a z outside [0, 1] too, not clipped.
    c.PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW |
                          D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_TSSARGTEMP | D3DPMISCCAPS_BLENDOP |
                          D3DPMISCCAPS_FOGANDSPECULARALPHA | D3DPMISCCAPS_SEPARATEALPHABLEND;
    c.RasterCaps = D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE |
                   D3DPRASTERCAPS_MIPMAPLODBIAS | D3DPRASTERCAPS_FOGRANGE | D3DPRASTERCAPS_ZFOG | D3DPRASTERCAPS_WFOG |
                   D3DPRASTERCAPS_COLORPERSPECTIVE | D3DPRASTERCAPS_SCISSORTEST | D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS |
                   D3DPRASTERCAPS_DEPTHBIAS | D3DPRASTERCAPS_ANISOTROPY;
    // One set serves the depth test and the alpha test, so both offer the same eight comparisons.
    const DWORD allCompares = D3DPCMPCAPS_NEVER | D3DPCMPCAPS_LESS | D3DPCMPCAPS_EQUAL | D3DPCMPCAPS_LESSEQUAL |
                              D3DPCMPCAPS_GREATER | D3DPCMPCAPS_NOTEQUAL | D3DPCMPCAPS_GREATEREQUAL |
                              D3DPCMPCAPS_ALWAYS;
    c.ZCmpCaps = allCompares;
    c.AlphaCmpCaps = allCompares;
    const DWORD blends = D3DPBLENDCAPS_ZERO | D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_SRCCOLOR | D3DPBLENDCAPS_INVSRCCOLOR |
                         D3DPBLENDCAPS_SRCALPHA | D3DPBLENDCAPS_INVSRCALPHA | D3DPBLENDCAPS_DESTALPHA |
                         D3DPBLENDCAPS_INVDESTALPHA | D3DPBLENDCAPS_DESTCOLOR | D3DPBLENDCAPS_INVDESTCOLOR |
                         D3DPBLENDCAPS_SRCALPHASAT | D3DPBLENDCAPS_BOTHSRCALPHA | D3DPBLENDCAPS_BOTHINVSRCALPHA |
                         D3DPBLENDCAPS_BLENDFACTOR;
    c.SrcBlendCaps = blends;
    c.DestBlendCaps = blends;
    c.ShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_SPECULARGOURAUDRGB | D3DPSHADECAPS_ALPHAGOURAUDBLEND |
                  D3DPSHADECAPS_FOGGOURAUD;
    // Cube and volume textures of any size, with mip levels.
    c.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_PROJECTED |
                    D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_MIPCUBEMAP |
                    D3DPTEXTURECAPS_VOLUMEMAP | D3DPTEXTURECAPS_MIPVOLUMEMAP;
    // The base set without the anisotropic bits, kept apart so that volumes can take it as it is
    // while 2D and cube textures add to it.
    const DWORD filters = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFPOINT |
                          D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    c.TextureFilterCaps = filters | D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MAGFANISOTROPIC;
    c.CubeTextureFilterCaps = c.TextureFilterCaps;
    c.VolumeTextureFilterCaps = filters;  // volumes filter isotropically
    c.TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP |
                           D3DPTADDRESSCAPS_BORDER | D3DPTADDRESSCAPS_INDEPENDENTUV | D3DPTADDRESSCAPS_MIRRORONCE;
    c.VolumeTextureAddressCaps = c.TextureAddressCaps;
    // A volume at the limit on all sides has 256 * 256 * 256 = 16777216 texels, as many as a 4096
    // x 4096 texture.
    c.MaxVolumeExtent = kMaxVolumeExtent;
    c.LineCaps = D3DLINECAPS_TEXTURE | D3DLINECAPS_ZTEST | D3DLINECAPS_BLEND | D3DLINECAPS_ALPHACMP | D3DLINECAPS_FOG;
    c.MaxTextureWidth = kMaxTextureSize;
    c.MaxTextureHeight = kMaxTextureSize;
    c.MaxTextureRepeat = 8192;
    // With sides of at most 4096, the most extreme shape is 4096 x 1, so this ratio refuses
    // nothing that the size limit allows.
    c.MaxTextureAspectRatio = 4096;
    c.MaxAnisotropy = kMaxAnisotropy;
    c.MaxVertexW = 1e10f;
    c.GuardBandLeft = -32768.0f;
    c.GuardBandTop = -32768.0f;
    c.GuardBandRight = 32767.0f;
    c.GuardBandBottom = 32767.0f;
    c.StencilCaps = D3DSTENCILCAPS_KEEP | D3DSTENCILCAPS_ZERO | D3DSTENCILCAPS_REPLACE | D3DSTENCILCAPS_INCRSAT |
                    D3DSTENCILCAPS_DECRSAT | D3DSTENCILCAPS_INVERT | D3DSTENCILCAPS_INCR | D3DSTENCILCAPS_DECR |
                    D3DSTENCILCAPS_TWOSIDED;
    // The low 16 bits of FVFCaps are a count and the bits above them are flags, which is why a
    // plain 8 can be combined with D3DFVFCAPS_PSIZE.
    c.FVFCaps = 8 | D3DFVFCAPS_PSIZE;  // eight texture coordinate sets
    c.TextureOpCaps = D3DTEXOPCAPS_DISABLE | D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_SELECTARG2 | D3DTEXOPCAPS_MODULATE |
                      D3DTEXOPCAPS_MODULATE2X | D3DTEXOPCAPS_MODULATE4X | D3DTEXOPCAPS_ADD | D3DTEXOPCAPS_ADDSIGNED |
                      D3DTEXOPCAPS_ADDSIGNED2X | D3DTEXOPCAPS_SUBTRACT | D3DTEXOPCAPS_ADDSMOOTH |
                      D3DTEXOPCAPS_BLENDDIFFUSEALPHA | D3DTEXOPCAPS_BLENDTEXTUREALPHA | D3DTEXOPCAPS_BLENDFACTORALPHA |
                      D3DTEXOPCAPS_BLENDTEXTUREALPHAPM | D3DTEXOPCAPS_BLENDCURRENTALPHA |
                      D3DTEXOPCAPS_MODULATEALPHA_ADDCOLOR | D3DTEXOPCAPS_MODULATECOLOR_ADDALPHA |
                      D3DTEXOPCAPS_MODULATEINVALPHA_ADDCOLOR | D3DTEXOPCAPS_MODULATEINVCOLOR_ADDALPHA |
                      D3DTEXOPCAPS_DOTPRODUCT3 | D3DTEXOPCAPS_MULTIPLYADD | D3DTEXOPCAPS_LERP;
    c.MaxTextureBlendStages = D3D_MAX_TEXTURE_STAGES;
    c.MaxSimultaneousTextures = D3D_MAX_TEXTURE_STAGES;
    c.VertexProcessingCaps = D3DVTXPCAPS_TEXGEN | D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                             D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER;
    c.MaxActiveLights = 8;
    c.MaxUserClipPlanes = 6;
    c.MaxVertexBlendMatrices = 4;  // no indexed blending: MaxVertexBlendMatrixIndex stays 0
    c.MaxVertexBlendMatrixIndex = 0;
    c.MaxPointSize = kMaxPointSize;
    c.MaxPrimitiveCount = kMaxPrimitiveCount;
    // A value above 65535 tells programs that 32-bit indices work, in step with CreateIndexBuffer,
    // which accepts D3DFMT_INDEX32.
    c.MaxVertexIndex = kMaxVertexIndex;
    c.MaxStreams = D3DMAXNUMSTREAMS;
    c.MaxStreamStride = 255;
    // Shader model 3: vertex shaders 1.1 to 3.0, pixel shaders 2.0 to 3.0
    // (the 1.x pixel shaders are refused, so their value range is 0).
    c.VertexShaderVersion = D3DVS_VERSION(3, 0);
    c.MaxVertexShaderConst = 256;
    c.PixelShaderVersion = D3DPS_VERSION(3, 0);
    c.PixelShader1xMaxValue = 0.0f;
    c.DevCaps2 = D3DDEVCAPS2_STREAMOFFSET | D3DDEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES;
    // Each adapter is the master of a group of one, so no device spans several displays;
    // GetNumberOfSwapChains answers 1 accordingly.
    c.MasterAdapterOrdinal = ordinal;
    c.AdapterOrdinalInGroup = 0;
    c.NumberOfAdaptersInGroup = 1;
    c.DeclTypes = D3DDTCAPS_UBYTE4 | D3DDTCAPS_UBYTE4N | D3DDTCAPS_SHORT2N | D3DDTCAPS_SHORT4N;
    // The device binds a single render target and hands the pipeline one colour surface, so this
    // number cannot grow without changes there.
    c.NumSimultaneousRTs = 1;
    c.StretchRectFilterCaps =
        D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFLINEAR;
    c.VS20Caps.Caps = D3DVS20CAPS_PREDICATION;
    c.VS20Caps.DynamicFlowControlDepth = D3DVS20_MAX_DYNAMICFLOWCONTROLDEPTH;
    c.VS20Caps.NumTemps = D3DVS20_MAX_NUMTEMPS;
    c.VS20Caps.StaticFlowControlDepth = D3DVS20_MAX_STATICFLOWCONTROLDEPTH;
    c.PS20Caps.Caps = D3DPS20CAPS_ARBITRARYSWIZZLE | D3DPS20CAPS_GRADIENTINSTRUCTIONS | D3DPS20CAPS_PREDICATION |
                      D3DPS20CAPS_NODEPENDENTREADLIMIT | D3DPS20CAPS_NOTEXINSTRUCTIONLIMIT;
    c.PS20Caps.DynamicFlowControlDepth = D3DPS20_MAX_DYNAMICFLOWCONTROLDEPTH;
    c.PS20Caps.NumTemps = D3DPS20_MAX_NUMTEMPS;
    c.PS20Caps.StaticFlowControlDepth = D3DPS20_MAX_STATICFLOWCONTROLDEPTH;
    c.PS20Caps.NumInstructionSlots = D3DPS20_MAX_NUMINSTRUCTIONSLOTS;
    c.MaxVShaderInstructionsExecuted = 65535;
    c.MaxPShaderInstructionsExecuted = 65535;
    c.MaxVertexShader30InstructionSlots = D3DMAX30SHADERINSTRUCTIONS;
    c.MaxPixelShader30InstructionSlots = D3DMAX30SHADERINSTRUCTIONS;
    // texldl of vs_3_0 filters as the pixel samplers do.
    c.VertexTextureFilterCaps =
        D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFLINEAR;
    return c;
}

// snprintf cuts a long display name to the size of the field and still ends it with a zero, so no
// name from the host can overrun the structure.
D3DADAPTER_IDENTIFIER9 IdentifierOf(const Adapter& adapter, DWORD flags) {
    D3DADAPTER_IDENTIFIER9 id{};
    std::snprintf(id.Driver, sizeof id.Driver, "umbra_d3d9");
    // The identifier belongs to the adapter, not to a device, so it names the HAL thread count
    // even if the program goes on to create a REF device.
    unsigned threads = ThreadCountOf(D3DDEVTYPE_HAL);
    // The renderer first, as the statistics line shows it; then the display,
    // so that a list of adapters tells them apart.
    std::snprintf(id.Description, sizeof id.Description, "Umbra CPU rasterizer (%u thread%s) on %s", threads,
                  threads == 1 ? "" : "s", adapter.displayName.c_str());
    // Ordinal 0 gives \\.\DISPLAY1, the form Windows uses for its display devices.
    std::snprintf(id.DeviceName, sizeof id.DeviceName, "\\\\.\\DISPLAY%u", adapter.ordinal + 1);
    // With the flag set the version keeps the 0 it got from the initialisation above.
    if (!(flags & D3DENUM_NO_DRIVERVERSION)) {
        // Product 1, version 0, sub-version 0, build 1.
        id.DriverVersion.u.HighPart = (1 << 16) | 0;
        id.DriverVersion.u.LowPart = (0 << 16) | 1;
    }
    id.VendorId = 0;
    id.DeviceId = 0;
    // The last byte is the ordinal, so the adapters of one machine have different identifiers and
    // the same adapter keeps its own from run to run. The cast keeps the low 8 bits, enough for
    // ordinals up to 255.
    id.DeviceIdentifier =
        GUID{0x554d4252, 0x4130, 0x4439, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, BYTE(adapter.ordinal)}};
    id.WHQLLevel = 0;
    return id;
}

}  // namespace umbra::d3d9
