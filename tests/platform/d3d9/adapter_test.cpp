// The adapter model as the Direct3D object reports it, over a fake host with
// two displays: counts, modes, format and depth checks, caps and the
// answers to invalid arguments.
#include <d3d9.h>
#include <umbra/host.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <tuple>
#include <string>

namespace {

using umbra::host::Backend;
using umbra::host::Display;

// Puts a fake Backend under the Direct3D object and compares its answers with the two displays
// returned here and with fixed expectations. The fixture installs the fake before it creates the
// object and removes it only after the object is released, so no call on the object reaches
// another host. Mode lists are read through the count and then index by index, as a program would.
// The format, type and argument checks sit in one table whose calls run while the table is built;
// a loop then compares the results.
std::vector<Display> TwoDisplays() {
    // The second display lists no modes of its own, so the 1920-wide mode at 50 Hz that a test
    // later finds cannot have come from its list. The displays differ in size and rate, which
    // exposes a mixed-up ordinal.
    return {
        Display{"primary", 0, 0, {1024, 768, 60}, {{1024, 768, 60}, {1024, 768, 75}, {800, 600, 72}}},
        Display{"second", 1024, 0, {1920, 1080, 50}, {}},
    };
}

// GoogleTest builds a new fixture for each test, so a test starts with its own backend and its own
// Direct3D object.
class AdapterTest : public ::testing::Test {
protected:
    void SetUp() override {
        backend_.name = "fake";
        backend_.displays = &TwoDisplays;
        // The host gets the address of a member, so the override must be taken back before the
        // fixture is destroyed; TearDown does that.
        umbra::host::Override(&backend_);
        d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d_, nullptr);
    }
    void TearDown() override {
        // TearDown also runs after a failed assertion in SetUp, when there may be no object to
        // release.
        if (d3d_) {
            // A count of 0 shows that the test left no reference behind, directly or through
            // something that holds the object.
            EXPECT_EQ(d3d_->Release(), 0u);
        }
        umbra::host::Override(nullptr);
    }
    // Sizes the vector from the reported count and fills it by index, so a count larger than what
    // can be enumerated fails here. The check does not stop the loop: a mode that fails stays
    // zeroed and the rest are still read.
    std::vector<D3DDISPLAYMODE> Modes(UINT adapter) {
        std::vector<D3DDISPLAYMODE> modes(d3d_->GetAdapterModeCount(adapter, D3DFMT_X8R8G8B8));
        for (UINT i = 0; i < modes.size(); ++i)
            EXPECT_EQ(d3d_->EnumAdapterModes(adapter, D3DFMT_X8R8G8B8, i, &modes[i]), D3D_OK);
        return modes;
    }

    Backend backend_;
    IDirect3D9* d3d_ = nullptr;
};

TEST(Direct3DCreate9Test, AnyOtherSdkVersionGivesNull) {
    EXPECT_EQ(Direct3DCreate9(32), nullptr);
    EXPECT_EQ(Direct3DCreate9(0), nullptr);
}

TEST_F(AdapterTest, OneAdapterPerDisplayWithItsDesktopMode) {
    // This stops the test on a wrong count, since the next call needs ordinal 1 to exist.
    ASSERT_EQ(d3d_->GetAdapterCount(), 2u);
    D3DDISPLAYMODE mode{};
    ASSERT_EQ(d3d_->GetAdapterDisplayMode(1, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, 1920u);
    EXPECT_EQ(mode.Height, 1080u);
    EXPECT_EQ(mode.RefreshRate, 50u);
    EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
}

TEST_F(AdapterTest, ModesAreTheHostsPlusCommonSizesUpToTheDesktopSortedWithoutDuplicates) {
    auto modes = Modes(0);
    // Matches all three values exactly, so the same size at another rate does not count as found.
    auto has = [&](UINT w, UINT h, UINT r) {
        for (auto& m : modes)
            if (m.Width == w && m.Height == h && m.RefreshRate == r) return true;
        return false;
    };
    EXPECT_TRUE(has(640, 480, 60));  // common size at the desktop rate
    EXPECT_TRUE(has(800, 600, 72));  // the host's own
    // The host lists 800x600 only at 72 Hz, so this entry must have been added at the desktop's 60
    // Hz without displacing the host's own.
    EXPECT_TRUE(has(800, 600, 60));
    EXPECT_TRUE(has(1024, 768, 75));
    EXPECT_FALSE(has(1280, 1024, 60));  // larger than the desktop
    // Each key must be strictly below the next, which tests order and uniqueness at once: equal
    // neighbours fail too. Width decides first, then height, then rate, so 800x600 at 60 comes
    // before 800x600 at 72, and both before 1024x768. The desktop mode 1024x768 at 60 is also in
    // the host's list, yet it may appear only once.
    for (size_t i = 1; i < modes.size(); ++i) {
        auto key = [](const D3DDISPLAYMODE& m) { return std::tuple(m.Width, m.Height, m.RefreshRate); };
        EXPECT_LT(key(modes[i - 1]), key(modes[i])) << "mode " << i;
    }
    auto second = Modes(1);
    EXPECT_TRUE(
        std::any_of(second.begin(), second.end(), [](auto& m) { return m.Width == 1920 && m.RefreshRate == 50; }));
    // The same sizes and rates in R5G6B5 and X1R5G5B5, for fullscreen.
    for (D3DFORMAT format : {D3DFMT_R5G6B5, D3DFMT_X1R5G5B5}) {
        // With equal counts and the same order, the first entry must have the same width as the
        // first 32-bit mode, and only its format differs.
        ASSERT_EQ(d3d_->GetAdapterModeCount(0, format), modes.size());
        D3DDISPLAYMODE sixteen{};
        ASSERT_EQ(d3d_->EnumAdapterModes(0, format, 0, &sixteen), D3D_OK);
        EXPECT_EQ(sixteen.Format, format);
        EXPECT_EQ(sixteen.Width, modes[0].Width);
    }
    // A format without display modes has a count of 0; enumerating it is covered by a row of the
    // table in the checks test.
    EXPECT_EQ(d3d_->GetAdapterModeCount(0, D3DFMT_A2R10G10B10), 0u);
}

TEST_F(AdapterTest, IdentifierNamesTheRendererItsThreadsItsDisplayAndADriverVersion) {
    // The names are in ordinal order and must stay in step with TwoDisplays.
    const char* displays[] = {"primary", "second"};
    for (UINT ordinal = 0; ordinal < 2; ++ordinal) {
        D3DADAPTER_IDENTIFIER9 id{};
        ASSERT_EQ(d3d_->GetAdapterIdentifier(ordinal, 0, &id), D3D_OK);
        const std::string description = id.Description;
        // With a start position of 0, rfind can match only at the beginning, so this is a prefix
        // test.
        EXPECT_EQ(description.rfind("Umbra CPU rasterizer (", 0), 0u) << description;
        EXPECT_NE(description.find("thread"), std::string::npos);
        // The 4 is the length of " on ". For "primary" the last 7 + 4 = 11 characters are taken
        // and must be " on primary".
        EXPECT_EQ(description.substr(description.size() - std::strlen(displays[ordinal]) - 4),
                  std::string(" on ") + displays[ordinal]);
        // The driver name and version are only required to be filled in, so a change of either
        // does not break the test.
        EXPECT_GT(std::strlen(id.Driver), 0u);
        EXPECT_NE(id.DriverVersion.QuadPart, 0);
    }
}

TEST_F(AdapterTest, ChecksAnswerWhatTheAdapterTableOffers) {
    // X has no alpha channel and A has one; the rows use them as display, back buffer, target and
    // texture formats.
    const D3DFORMAT X = D3DFMT_X8R8G8B8, A = D3DFMT_A8R8G8B8;
    // The results are stored as values: every call is made, in row order, while the array is
    // initialised and before the first comparison. A new row therefore must not depend on the
    // outcome of an earlier comparison.
    struct Case {
        const char* what;
        HRESULT expected;
        HRESULT actual;
    } cases[] = {
        {"HAL X8R8G8B8 on X8R8G8B8, fullscreen", D3D_OK, d3d_->CheckDeviceType(0, D3DDEVTYPE_HAL, X, X, FALSE)},
        {"REF A8R8G8B8 back buffer, windowed", D3D_OK, d3d_->CheckDeviceType(0, D3DDEVTYPE_REF, X, A, TRUE)},
        {"16-bit fullscreen", D3D_OK, d3d_->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, FALSE)},
        {"16-bit display in a window", D3DERR_NOTAVAILABLE,
         d3d_->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, TRUE)},
        {"32-bit back buffer on a 16-bit display", D3DERR_NOTAVAILABLE,
         d3d_->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, X, FALSE)},
        {"X1R5G5B5 display", D3D_OK, d3d_->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X1R5G5B5, D3DFMT_X1R5G5B5, FALSE)},
        {"R5G6B5 back buffer on an X1R5G5B5 display", D3DERR_NOTAVAILABLE,
         d3d_->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X1R5G5B5, D3DFMT_R5G6B5, FALSE)},
        {"A2R10G10B10 back buffer", D3DERR_NOTAVAILABLE,
         d3d_->CheckDeviceType(0, D3DDEVTYPE_HAL, X, D3DFMT_A2R10G10B10, TRUE)},
        {"SW device type", D3DERR_NOTAVAILABLE, d3d_->CheckDeviceType(0, D3DDEVTYPE_SW, X, X, TRUE)},
        {"adapter out of range", D3DERR_INVALIDCALL, d3d_->CheckDeviceType(2, D3DDEVTYPE_HAL, X, X, TRUE)},
        {"D24S8 depth", D3D_OK,
         d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, X, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24S8)},
        {"D16 depth", D3D_OK,
         d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, X, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D16)},
        {"D15S1 depth", D3DERR_NOTAVAILABLE,
         d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, X, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D15S1)},
        {"D24X4S4 depth", D3DERR_NOTAVAILABLE,
         d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, X, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24X4S4)},
        {"blending on A8R8G8B8", D3D_OK,
         d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, X, D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING, D3DRTYPE_SURFACE, A)},
        {"render target texture", D3D_OK,
         d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, X, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, X)},
        {"L8 render target", D3DERR_NOTAVAILABLE,
         d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, X, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_L8)},
        {"A4R4G4B4 texture", D3D_OK,
         d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, X, 0, D3DRTYPE_TEXTURE, D3DFMT_A4R4G4B4)},
        {"A8 texture", D3D_OK, d3d_->CheckDeviceFormat(0, D3DDEVTYPE_REF, X, 0, D3DRTYPE_TEXTURE, D3DFMT_A8)},
        {"DXT1 texture", D3D_OK, d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, X, 0, D3DRTYPE_TEXTURE, D3DFMT_DXT1)},
        {"A16B16G16R16F texture", D3D_OK,
         d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, X, 0, D3DRTYPE_TEXTURE, D3DFMT_A16B16G16R16F)},
        {"V8U8 texture", D3DERR_NOTAVAILABLE,
         d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, X, 0, D3DRTYPE_TEXTURE, D3DFMT_V8U8)},
        {"cube texture", D3D_OK, d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, X, 0, D3DRTYPE_CUBETEXTURE, A)},
        {"DXT5 cube texture", D3D_OK,
         d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, X, 0, D3DRTYPE_CUBETEXTURE, D3DFMT_DXT5)},
        {"volume texture", D3D_OK, d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, X, 0, D3DRTYPE_VOLUMETEXTURE, A)},
        {"compressed volume", D3DERR_NOTAVAILABLE,
         d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, X, 0, D3DRTYPE_VOLUMETEXTURE, D3DFMT_DXT1)},
        {"sRGB reads of A8R8G8B8", D3D_OK,
         d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, X, D3DUSAGE_QUERY_SRGBREAD, D3DRTYPE_TEXTURE, A)},
        {"sRGB reads of floats", D3DERR_NOTAVAILABLE,
         d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, X, D3DUSAGE_QUERY_SRGBREAD, D3DRTYPE_TEXTURE, D3DFMT_R32F)},
        {"sRGB writes of X8R8G8B8", D3D_OK,
         d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, X, D3DUSAGE_QUERY_SRGBWRITE | D3DUSAGE_RENDERTARGET,
                                 D3DRTYPE_SURFACE, X)},
        {"sRGB writes of L8", D3DERR_NOTAVAILABLE,
         d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, X, D3DUSAGE_QUERY_SRGBWRITE, D3DRTYPE_TEXTURE, D3DFMT_L8)},
        {"D24S8 with X8R8G8B8", D3D_OK, d3d_->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, X, X, D3DFMT_D24S8)},
        {"D32 with A8R8G8B8", D3D_OK, d3d_->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, X, A, D3DFMT_D32)},
        {"D15S1 match", D3DERR_NOTAVAILABLE, d3d_->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, X, X, D3DFMT_D15S1)},
        {"no multisampling", D3D_OK,
         d3d_->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, X, TRUE, D3DMULTISAMPLE_NONE, nullptr)},
        {"2 samples", D3D_OK,
         d3d_->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, X, TRUE, D3DMULTISAMPLE_2_SAMPLES, nullptr)},
        {"8 samples of D24S8", D3D_OK,
         d3d_->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_D24S8, TRUE, D3DMULTISAMPLE_8_SAMPLES, nullptr)},
        {"3 samples", D3DERR_NOTAVAILABLE,
         d3d_->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, X, TRUE, D3DMULTISAMPLE_3_SAMPLES, nullptr)},
        {"16 samples", D3DERR_NOTAVAILABLE,
         d3d_->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, X, TRUE, D3DMULTISAMPLE_16_SAMPLES, nullptr)},
        {"4 samples of a texture format", D3DERR_NOTAVAILABLE,
         d3d_->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_L8, TRUE, D3DMULTISAMPLE_4_SAMPLES, nullptr)},
        {"sample type beyond 16", D3DERR_INVALIDCALL,
         d3d_->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, X, TRUE, D3DMULTISAMPLE_TYPE(17), nullptr)},
        {"identifier to null", D3DERR_INVALIDCALL, d3d_->GetAdapterIdentifier(0, 0, nullptr)},
        {"identifier with unknown flags", D3DERR_INVALIDCALL,
         [&] {
             // The lambda supplies a real output structure and is called on the spot, so the
             // unknown flag is the only reason left for the call to fail.
             D3DADAPTER_IDENTIFIER9 id;
             return d3d_->GetAdapterIdentifier(0, 0x100, &id);
         }()},
        {"mode past the end", D3DERR_INVALIDCALL,
         [&] {
             // X does have modes, so the index alone is at fault and the answer is INVALIDCALL.
             D3DDISPLAYMODE m;
             return d3d_->EnumAdapterModes(0, X, 10000, &m);
         }()},
        {"mode of another format", D3DERR_NOTAVAILABLE,
         [&] {
             // Index 0 is past the end here as well, because this format has no modes, but the
             // answer is NOTAVAILABLE: the format is judged before the index.
             D3DDISPLAYMODE m;
             return d3d_->EnumAdapterModes(0, D3DFMT_A2R10G10B10, 0, &m);
         }()},
        {"display mode to null", D3DERR_INVALIDCALL, d3d_->GetAdapterDisplayMode(0, nullptr)},
        {"display mode of adapter 7", D3DERR_INVALIDCALL,
         [&] {
             // The host has two displays, so only ordinals 0 and 1 are valid.
             D3DDISPLAYMODE m;
             return d3d_->GetAdapterDisplayMode(7, &m);
         }()},
        {"caps to null", D3DERR_INVALIDCALL, d3d_->GetDeviceCaps(0, D3DDEVTYPE_HAL, nullptr)},
        {"SW caps", D3DERR_NOTAVAILABLE,
         [&] {
             // SW is a defined device type that the adapter does not offer, hence NOTAVAILABLE;
             // the value 9 below is no device type at all and gives INVALIDCALL.
             D3DCAPS9 c;
             return d3d_->GetDeviceCaps(0, D3DDEVTYPE_SW, &c);
         }()},
        {"device type 9", D3DERR_INVALIDCALL,
         [&] {
             D3DCAPS9 c;
             return d3d_->GetDeviceCaps(0, D3DDEVTYPE(9), &c);
         }()},
        {"device to null", D3DERR_INVALIDCALL,
         d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, nullptr, nullptr)},
    };
    // A mismatch does not end the loop, so one run names every failing row by its text.
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
    // The rows above pass null for the quality count, which is allowed, so the count itself is
    // tested here. It starts at 0 so that the first call has to write it.
    DWORD qualities = 0;
    EXPECT_EQ(d3d_->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, X, FALSE, D3DMULTISAMPLE_NONE, &qualities), D3D_OK);
    EXPECT_EQ(qualities, 1u);
    EXPECT_EQ(d3d_->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, X, TRUE, D3DMULTISAMPLE_4_SAMPLES, &qualities),
              D3D_OK);
    // A plain sample type offers a single quality level, so 0 is the only level a caller can ask
    // for.
    EXPECT_EQ(qualities, 1u);
    EXPECT_EQ(d3d_->CheckDeviceMultiSampleType(0, D3DDEVTYPE_REF, X, TRUE, D3DMULTISAMPLE_NONMASKABLE, &qualities),
              D3D_OK);
    // For the nonmaskable type the quality level chooses the number of samples, so the valid
    // levels are 0 to 2.
    EXPECT_EQ(qualities, 3u);  // 2, 4 and 8 samples
}

TEST_F(AdapterTest, HalAndRefReportTheTableCaps) {
    // Both types must give the same capabilities, with the type itself echoed in DeviceType.
    // Adapter 1 is asked because caps starts zeroed: an ordinal of 0 would match even if the field
    // were never written.
    for (D3DDEVTYPE type : {D3DDEVTYPE_HAL, D3DDEVTYPE_REF}) {
        D3DCAPS9 caps{};
        ASSERT_EQ(d3d_->GetDeviceCaps(1, type, &caps), D3D_OK);
        EXPECT_EQ(caps.DeviceType, type);
        EXPECT_EQ(caps.AdapterOrdinal, 1u);
        EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
        EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_PUREDEVICE);
        EXPECT_EQ(caps.VertexShaderVersion, D3DVS_VERSION(3, 0));
        EXPECT_EQ(caps.PixelShaderVersion, D3DPS_VERSION(3, 0));
        // This is an exact comparison, so an added vertex shader capability bit fails the test.
        // The pixel shader bits below are masked first, so further bits beside the three named
        // ones are accepted.
        EXPECT_EQ(caps.VS20Caps.Caps, DWORD(D3DVS20CAPS_PREDICATION));
        EXPECT_EQ(caps.VS20Caps.NumTemps, 32);
        EXPECT_EQ(caps.VS20Caps.DynamicFlowControlDepth, 24);
        EXPECT_EQ(caps.PS20Caps.Caps &
                      (D3DPS20CAPS_ARBITRARYSWIZZLE | D3DPS20CAPS_GRADIENTINSTRUCTIONS | D3DPS20CAPS_PREDICATION),
                  DWORD(D3DPS20CAPS_ARBITRARYSWIZZLE | D3DPS20CAPS_GRADIENTINSTRUCTIONS | D3DPS20CAPS_PREDICATION));
        EXPECT_EQ(caps.PS20Caps.NumTemps, 32);
        EXPECT_EQ(caps.PS20Caps.NumInstructionSlots, 512);
        // Shader model 3.0 sets a minimum for the instruction slots, so a larger number is
        // accepted here and in the next check.
        EXPECT_GE(caps.MaxVertexShader30InstructionSlots, DWORD(D3DMIN30SHADERINSTRUCTIONS));
        EXPECT_GE(caps.MaxPixelShader30InstructionSlots, DWORD(D3DMIN30SHADERINSTRUCTIONS));
        EXPECT_GE(caps.NumSimultaneousRTs, 1u);
        const DWORD stencil = D3DSTENCILCAPS_KEEP | D3DSTENCILCAPS_ZERO | D3DSTENCILCAPS_REPLACE |
                              D3DSTENCILCAPS_INCRSAT | D3DSTENCILCAPS_DECRSAT | D3DSTENCILCAPS_INVERT |
                              D3DSTENCILCAPS_INCR | D3DSTENCILCAPS_DECR | D3DSTENCILCAPS_TWOSIDED;
        // Masking and comparing with the full set demands all of these bits; testing the masked
        // value for non-zero would pass with just one of them.
        EXPECT_EQ(caps.StencilCaps & stencil, stencil);
        EXPECT_TRUE(caps.PresentationIntervals & D3DPRESENT_INTERVAL_IMMEDIATE);
        EXPECT_TRUE(caps.PresentationIntervals & D3DPRESENT_INTERVAL_ONE);
        EXPECT_TRUE(caps.PresentationIntervals & D3DPRESENT_INTERVAL_FOUR);
        EXPECT_EQ(caps.MaxTextureWidth, 4096u);
        EXPECT_EQ(caps.MaxActiveLights, 8u);
        // This bit must be absent, unlike the others tested here.
        EXPECT_FALSE(caps.PrimitiveMiscCaps & D3DPMISCCAPS_NULLREFERENCE);
    }
}

}  // namespace
