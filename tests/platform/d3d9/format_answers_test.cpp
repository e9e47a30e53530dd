// What CheckDeviceFormat and CheckDeviceMultiSampleType answer is what the
// device then creates: for every format a program may ask about, each kind of
// resource and usage is offered exactly when its creation succeeds.
#include "device_fixture.h"

#include <string>

namespace d3d9test {
namespace {

// Sets two yes/no answers side by side for each format: what the IDirect3D9 object says to a
// query, through check, and whether the device really makes such an object, through released. An
// offer that cannot be created fails the test just as a refusal of something creatable does. The
// mismatches are expectations, not assertions, so the loop goes on and one run reports them for
// the whole list. Each object is released as soon as its result is known.
TEST_F(DeviceTest, FormatChecksAnswerWhatTheDeviceCreates) {
    CreateDefault();
    // Every format goes through every query, so depth formats are also asked for as plain textures
    // and colour formats as depth surfaces. A no from both sides passes.
    const D3DFORMAT formats[] = {
        D3DFMT_A8R8G8B8,      D3DFMT_X8R8G8B8,    D3DFMT_R5G6B5, D3DFMT_X1R5G5B5,
        D3DFMT_A1R5G5B5,      D3DFMT_A4R4G4B4,    D3DFMT_A8,     D3DFMT_L8,
        D3DFMT_A8L8,          D3DFMT_A2R10G10B10, D3DFMT_R32F,   D3DFMT_A16B16G16R16F,
        D3DFMT_DXT1,          D3DFMT_DXT2,        D3DFMT_DXT3,   D3DFMT_DXT4,
        D3DFMT_DXT5,          D3DFMT_A8B8G8R8,    D3DFMT_G16R16, D3DFMT_V8U8,
        D3DFMT_A32B32G32R32F, D3DFMT_R16F,        D3DFMT_P8,     D3DFMT_UYVY,
        D3DFMT_D16,           D3DFMT_D24S8,       D3DFMT_D24X8,  D3DFMT_D32,
        D3DFMT_D16_LOCKABLE,  D3DFMT_D15S1,
    };
    auto check = [&](DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format) {
        return d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, usage, type, format) == D3D_OK;
    };
    // Whether the creation succeeded; what it made is released.
    auto released = [](HRESULT hr, auto** object) {
        // The address of the caller's pointer is taken because the creation call is itself an
        // argument: it has finished by the time this body runs, so the pointer read here is the
        // one it left.
        if (*object) (*object)->Release();
        *object = nullptr;
        // Only D3D_OK counts as a yes, here as in check; another success code would count as a
        // refusal.
        return hr == D3D_OK;
    };
    for (D3DFORMAT f : formats) {
        // The number is the enum's value in decimal: 21 for D3DFMT_A8R8G8B8, 827611204 for the
        // four-character code D3DFMT_DXT1.
        SCOPED_TRACE("format " + std::to_string(f));
        // For the resources without a usage; render-target and depth textures have to be in
        // D3DPOOL_DEFAULT.
        const D3DPOOL pool = D3DPOOL_MANAGED;
        {
            IDirect3DTexture9* t = nullptr;
            // Zero levels asks for the full chain of 8, 4, 2 and 1 texels, and 8 is a multiple of
            // the DXT formats' 4-texel block.
            EXPECT_EQ(check(0, D3DRTYPE_TEXTURE, f),
                      released(device_->CreateTexture(8, 8, 0, 0, f, pool, &t, nullptr), &t))
                << "texture";
        }
        {
            IDirect3DTexture9* t = nullptr;
            EXPECT_EQ(
                check(D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, f),
                released(device_->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, f, D3DPOOL_DEFAULT, &t, nullptr), &t))
                << "render-target texture";
        }
        {
            IDirect3DTexture9* t = nullptr;
            EXPECT_EQ(
                check(D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, f),
                released(device_->CreateTexture(8, 8, 1, D3DUSAGE_DEPTHSTENCIL, f, D3DPOOL_DEFAULT, &t, nullptr), &t))
                << "depth texture";
        }
        {
            IDirect3DCubeTexture9* t = nullptr;
            EXPECT_EQ(check(0, D3DRTYPE_CUBETEXTURE, f),
                      released(device_->CreateCubeTexture(8, 0, 0, f, pool, &t, nullptr), &t))
                << "cube texture";
        }
        {
            IDirect3DVolumeTexture9* t = nullptr;
            EXPECT_EQ(check(0, D3DRTYPE_VOLUMETEXTURE, f),
                      released(device_->CreateVolumeTexture(8, 8, 8, 0, 0, f, pool, &t, nullptr), &t))
                << "volume texture";
        }
        {
            IDirect3DSurface9* s = nullptr;
            EXPECT_EQ(check(D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, f),
                      released(device_->CreateRenderTarget(8, 8, f, D3DMULTISAMPLE_NONE, 0, FALSE, &s, nullptr), &s))
                << "render target";
        }
        {
            IDirect3DSurface9* s = nullptr;
            EXPECT_EQ(
                check(D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, f),
                released(device_->CreateDepthStencilSurface(8, 8, f, D3DMULTISAMPLE_NONE, 0, FALSE, &s, nullptr), &s))
                << "depth/stencil surface";
        }
        {
            IDirect3DSurface9* s = nullptr;
            EXPECT_EQ(check(0, D3DRTYPE_SURFACE, f),
                      released(device_->CreateOffscreenPlainSurface(8, 8, f, D3DPOOL_SYSTEMMEM, &s, nullptr), &s))
                << "plain surface";
        }
        // Four samples: offered exactly for the render targets and depth
        // surfaces that then take them (never lockable).
        const bool samples =
            d3d_->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, f, TRUE, D3DMULTISAMPLE_4_SAMPLES, nullptr) == D3D_OK;
        IDirect3DSurface9 *target = nullptr, *depth = nullptr;
        const bool targetTakes = released(
            device_->CreateRenderTarget(8, 8, f, D3DMULTISAMPLE_4_SAMPLES, 0, FALSE, &target, nullptr), &target);
        const bool depthTakes = released(
            device_->CreateDepthStencilSurface(8, 8, f, D3DMULTISAMPLE_4_SAMPLES, 0, FALSE, &depth, nullptr), &depth);
        // The query takes no usage, so its one answer stands for both kinds of surface, and either
        // creation bears it out.
        EXPECT_EQ(samples, targetTakes || depthTakes) << "four samples";
    }
}

}  // namespace
}  // namespace d3d9test
