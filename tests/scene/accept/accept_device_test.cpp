// Which devices the scene accepts: vertex shaders 1.1 unless processing is in
// software, two-sided stencil, depth bias (the volume's caps are drawn with
// it), and blending into the back-buffer format.
#include "scene_app.h"

#include <gtest/gtest.h>

namespace {

// Answers the one format check the scene makes, and remembers its arguments.
class BlendCheck : public IDirect3D9 {
public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // The count is fixed and Release deletes nothing, because the tests keep this object on the
    // stack and its scope ends its life.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT RegisterSoftwareDevice(void*) override { return E_NOTIMPL; }
    UINT GetAdapterCount() override { return 1; }
    HRESULT GetAdapterIdentifier(UINT, DWORD, D3DADAPTER_IDENTIFIER9*) override { return E_NOTIMPL; }
    UINT GetAdapterModeCount(UINT, D3DFORMAT) override { return 0; }
    HRESULT EnumAdapterModes(UINT, D3DFORMAT, UINT, D3DDISPLAYMODE*) override { return E_NOTIMPL; }
    HRESULT GetAdapterDisplayMode(UINT, D3DDISPLAYMODE*) override { return E_NOTIMPL; }
    HRESULT CheckDeviceType(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, BOOL) override { return E_NOTIMPL; }
    // Stores the arguments and answers from blends alone, so a wrong argument does not change the
    // result; the second test compares the stored values for that reason.
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resource, D3DFORMAT format) override {
        ++checks;
        lastAdapter = adapter;
        lastType = type;
        lastAdapterFormat = adapterFormat;
        lastUsage = usage;
        lastResource = resource;
        lastFormat = format;
        return blends ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    HRESULT CheckDeviceMultiSampleType(UINT, D3DDEVTYPE, D3DFORMAT, BOOL, D3DMULTISAMPLE_TYPE, DWORD*) override {
        return E_NOTIMPL;
    }
    HRESULT CheckDepthStencilMatch(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, D3DFORMAT) override { return E_NOTIMPL; }
    HRESULT CheckDeviceFormatConversion(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT) override { return E_NOTIMPL; }
    HRESULT GetDeviceCaps(UINT, D3DDEVTYPE, D3DCAPS9*) override { return E_NOTIMPL; }
    HMONITOR GetAdapterMonitor(UINT) override { return nullptr; }
    HRESULT CreateDevice(UINT, D3DDEVTYPE, HWND, DWORD, D3DPRESENT_PARAMETERS*, IDirect3DDevice9**) override {
        return E_NOTIMPL;
    }

    bool blends = true;
    int checks = 0;
    // Starts at 0 and the type below at HAL, while Caps names adapter 1 and the REF type, so a
    // check that used default values instead of the caps would be noticed.
    UINT lastAdapter = 0;
    D3DDEVTYPE lastType = D3DDEVTYPE_HAL;
    D3DFORMAT lastAdapterFormat = D3DFMT_UNKNOWN, lastFormat = D3DFMT_UNKNOWN;
    DWORD lastUsage = 0;
    D3DRESOURCETYPE lastResource = D3DRTYPE_SURFACE;
};

class Probe : public CSceneApp {
public:
    explicit Probe(IDirect3D9* d3d) { direct3d = d3d; }
    // This body runs before the base class destructors, so they find a null pointer and not an
    // object the application does not own.
    ~Probe() override { direct3d = nullptr; }
};

// Builds caps that are zero except for what the scene looks at. Keep, increment and decrement are
// always offered, so twoSided alone decides the stencil question, and depthBias switches the
// constant and the slope-scaled bias together.
D3DCAPS9 Caps(DWORD vertexShaderVersion, bool twoSided, bool depthBias = true) {
    D3DCAPS9 caps{};
    caps.DeviceType = D3DDEVTYPE_REF;
    caps.AdapterOrdinal = 1;
    caps.VertexShaderVersion = vertexShaderVersion;
    caps.StencilCaps =
        D3DSTENCILCAPS_KEEP | D3DSTENCILCAPS_INCR | D3DSTENCILCAPS_DECR | (twoSided ? D3DSTENCILCAPS_TWOSIDED : 0);
    caps.RasterCaps = depthBias ? D3DPRASTERCAPS_DEPTHBIAS | D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS : 0;
    return caps;
}

// Written as Direct3D encodes vertex shader versions, with the major number in the second-lowest
// byte and the minor in the lowest: 0xFFFE0101 is 1.1. Versions therefore compare correctly as
// plain numbers, and caps with no shaders at all, 0, fall below 1.1.
constexpr DWORD kVs10 = 0xFFFE0100, kVs11 = 0xFFFE0101, kVs20 = 0xFFFE0200;
constexpr DWORD kSoftware = D3DCREATE_SOFTWARE_VERTEXPROCESSING, kMixed = D3DCREATE_MIXED_VERTEXPROCESSING,
                kHardware = D3DCREATE_HARDWARE_VERTEXPROCESSING, kPureHardware = kHardware | D3DCREATE_PUREDEVICE;

}  // namespace

TEST(SceneAcceptDevice, NeedsShadersForHardwareProcessingTwoSidedStencilDepthBiasAndBlending) {
    struct Case {
        DWORD shaders;
        DWORD flags;
        bool twoSided;
        bool blends;
        bool accepted;
        // Last and defaulted, so a row that leaves it out describes a device with depth bias.
        bool depthBias = true;
    };
    // The refused rows each lack a single requirement, so a refusal points to one rule. Mixed
    // processing counts as needing shader 1.1, just like hardware. Software processing lifts the
    // shader rule only: its rows without two-sided stencil or depth bias are still refused.
    const Case cases[] = {
        {kVs10, kSoftware, true, true, true},  // software processing runs any vertex program
        {kVs10, kMixed, true, true, false},
        {kVs10, kHardware, true, true, false},
        {kVs10, kPureHardware, true, true, false},
        {0, kSoftware, true, true, true},  // no shaders at all
        {0, kHardware, true, true, false},
        {kVs11, kHardware, true, true, true},
        {kVs20, kPureHardware, true, true, true},
        {kVs20, kHardware, false, true, false},  // one-sided stencil
        {kVs20, kSoftware, false, true, false},
        {kVs20, kHardware, true, false, false},        // no blending into the back buffer
        {kVs20, kHardware, true, true, false, false},  // no depth bias for the caps
        {kVs10, kSoftware, true, true, false, false},
    };
    for (const Case& c : cases) {
        // Declared before app, so it is destroyed after it and the application's pointer stays
        // valid throughout.
        BlendCheck d3d;
        d3d.blends = c.blends;
        Probe app(&d3d);
        CRenderApp& base = app;
        const D3DCAPS9 caps = Caps(c.shaders, c.twoSided, c.depthBias);
        const HRESULT hr = base.AcceptDevice(&caps, c.flags, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8);
        EXPECT_EQ(hr, c.accepted ? S_OK : E_FAIL)
            << std::hex << "shaders " << c.shaders << " flags " << c.flags << " two-sided " << c.twoSided << " blends "
            << c.blends << " depth bias " << c.depthBias;
    }
}

// The blending check asks about the caps' adapter and device type, the given
// adapter format and the back buffer as a blended render-target surface.
TEST(SceneAcceptDevice, AsksForBlendingIntoTheBackBufferAsARenderTarget) {
    BlendCheck d3d;
    Probe app(&d3d);
    CRenderApp& base = app;
    const D3DCAPS9 caps = Caps(kVs11, true);
    // The adapter and back-buffer formats differ here, so an implementation that swapped them
    // would fail the comparisons below.
    ASSERT_EQ(base.AcceptDevice(&caps, kHardware, D3DFMT_R5G6B5, D3DFMT_X8R8G8B8), S_OK);
    // With exactly one check made, the stored arguments are sure to belong to the blending
    // question and were not overwritten by a later call.
    ASSERT_EQ(d3d.checks, 1);
    EXPECT_EQ(d3d.lastAdapter, 1u);
    EXPECT_EQ(d3d.lastType, D3DDEVTYPE_REF);
    EXPECT_EQ(d3d.lastAdapterFormat, D3DFMT_R5G6B5);
    // Both flags must be in the same query: one asks about blending after the pixel shader, the
    // other says that the surface is drawn into.
    EXPECT_EQ(d3d.lastUsage, static_cast<DWORD>(D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING | D3DUSAGE_RENDERTARGET));
    EXPECT_EQ(d3d.lastResource, D3DRTYPE_SURFACE);
    EXPECT_EQ(d3d.lastFormat, D3DFMT_X8R8G8B8);
}
