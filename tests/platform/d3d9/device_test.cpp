// The device's life: creation checks, reference counting of its children,
// Reset and the pools, default states, and invalid arguments.
#include "address_limit.h"
#include "device_fixture.h"

#include "umbra/trace.h"

#include <cstdlib>
#include <cstring>

namespace {

using d3d9test::DeviceTest;

// A row takes a fresh Windowed() set, lets its lambda spoil it and compares the code CreateDevice
// returns. INVALIDCALL is expected where the parameters break a rule or contradict each other,
// NOTAVAILABLE where a well-formed format, sample count or device type is not offered. The flag
// and device type checks at the end keep the parameters good, so only the flags or the type can
// cause the refusal.
TEST_F(DeviceTest, CreationRefusesBadPresentParameters) {
    struct Case {
        const char* what;
        // The lambdas convert to this plain function pointer only because they capture nothing; a
        // row that captured a local would not compile.
        void (*change)(D3DPRESENT_PARAMETERS&);
        HRESULT expected;
    } cases[] = {
        {"four back buffers", [](D3DPRESENT_PARAMETERS& p) { p.BackBufferCount = 4; }, D3DERR_INVALIDCALL},
        {"swap effect 0", [](D3DPRESENT_PARAMETERS& p) { p.SwapEffect = D3DSWAPEFFECT(0); }, D3DERR_INVALIDCALL},
        {"R5G6B5 back buffer", [](D3DPRESENT_PARAMETERS& p) { p.BackBufferFormat = D3DFMT_R5G6B5; },
         D3DERR_NOTAVAILABLE},
        {"16 samples", [](D3DPRESENT_PARAMETERS& p) { p.MultiSampleType = D3DMULTISAMPLE_16_SAMPLES; },
         D3DERR_NOTAVAILABLE},
        {"quality past the levels",
         [](D3DPRESENT_PARAMETERS& p) {
             p.MultiSampleType = D3DMULTISAMPLE_NONMASKABLE;
             // Quality counts from 0, so it has to be below the number of levels offered: 3 would
             // need at least four.
             p.MultiSampleQuality = 3;
         },
         D3DERR_INVALIDCALL},
        {"multisampled lockable back buffer",
         [](D3DPRESENT_PARAMETERS& p) {
             p.MultiSampleType = D3DMULTISAMPLE_4_SAMPLES;
             // Both settings are legal alone; it is a multisampled buffer that the application may
             // also lock which is refused.
             p.Flags |= D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
         },
         D3DERR_INVALIDCALL},
        {"multisampled back buffer kept",
         [](D3DPRESENT_PARAMETERS& p) {
             p.MultiSampleType = D3DMULTISAMPLE_4_SAMPLES;
             // COPY keeps the back buffer's contents over a Present, while Direct3D 9 allows
             // multisampling only with the DISCARD swap effect.
             p.SwapEffect = D3DSWAPEFFECT_COPY;
         },
         D3DERR_INVALIDCALL},
        {"D15S1 depth", [](D3DPRESENT_PARAMETERS& p) { p.AutoDepthStencilFormat = D3DFMT_D15S1; }, D3DERR_NOTAVAILABLE},
        {"colour as depth", [](D3DPRESENT_PARAMETERS& p) { p.AutoDepthStencilFormat = D3DFMT_X8R8G8B8; },
         D3DERR_INVALIDCALL},
        {"windowed refresh rate", [](D3DPRESENT_PARAMETERS& p) { p.FullScreen_RefreshRateInHz = 60; },
         D3DERR_INVALIDCALL},
        {"windowed interval two", [](D3DPRESENT_PARAMETERS& p) { p.PresentationInterval = D3DPRESENT_INTERVAL_TWO; },
         D3DERR_INVALIDCALL},
        {"fullscreen mode not offered",
         [](D3DPRESENT_PARAMETERS& p) {
             // Fullscreen sizes have to match a display mode of the adapter, unlike windowed ones,
             // which are free.
             p.Windowed = FALSE;
             p.BackBufferWidth = 1000;
             p.BackBufferHeight = 700;
         },
         D3DERR_INVALIDCALL},
        {"fullscreen without format",
         [](D3DPRESENT_PARAMETERS& p) {
             p.Windowed = FALSE;
             p.BackBufferWidth = 640;
             p.BackBufferHeight = 480;
             // UNKNOWN asks for the current display format, which only a windowed device may do.
             // WindowedCreationFillsInSizeAndFormat shows the allowed use.
             p.BackBufferFormat = D3DFMT_UNKNOWN;
         },
         D3DERR_INVALIDCALL},
        {"huge back buffer", [](D3DPRESENT_PARAMETERS& p) { p.BackBufferWidth = 100000; }, D3DERR_INVALIDCALL},
        {"no window at all", [](D3DPRESENT_PARAMETERS& p) { p.hDeviceWindow = nullptr; }, D3DERR_INVALIDCALL},
    };
    for (const Case& c : cases) {
        D3DPRESENT_PARAMETERS p = Windowed();
        c.change(p);
        // The pointer starts as a non-null value that is no object, so the check after the call
        // proves that a refused creation writes null and does not merely leave the variable alone.
        IDirect3DDevice9* device = reinterpret_cast<IDirect3DDevice9*>(1);
        // A windowed device with no hDeviceWindow falls back on the focus window, so the row
        // without a window must lose both or it would not test a missing window.
        HWND focus = p.hDeviceWindow ? window_ : nullptr;
        EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, focus, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device),
                  c.expected)
            << c.what;
        EXPECT_EQ(device, nullptr) << c.what;
    }
    // Exactly one kind of vertex processing must be named: 0 names none, the second row names two,
    // and the third asks for a pure device, which goes with hardware processing only.
    struct FlagCase {
        DWORD flags;
        HRESULT expected;
    } flagCases[] = {
        {0, D3DERR_INVALIDCALL},
        {D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3DERR_INVALIDCALL},
        {D3DCREATE_PUREDEVICE | D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3DERR_INVALIDCALL},
    };
    for (const FlagCase& c : flagCases) EXPECT_EQ(Create(Windowed(), D3DDEVTYPE_HAL, c.flags), c.expected) << c.flags;
    EXPECT_EQ(Create(Windowed(), D3DDEVTYPE_SW), D3DERR_NOTAVAILABLE);
}

#if !defined(__SANITIZE_ADDRESS__)
// The limit on address space would cripple the tests that follow, so it is set in the child
// process that EXPECT_EXIT starts. Builds with the address sanitizer leave the test out, as the
// sanitizer itself reserves far more address space than the limit leaves.
TEST_F(DeviceTest, ABackBufferThatMemoryCannotHoldIsOutOfVideoMemoryAndAResetLaterWorks) {
    ASSERT_EQ(Create(Windowed()), D3D_OK);
    // The exit code tells which step failed: 3 the limit could not be set, 1 the huge Reset gave
    // another code, 2 the small Reset after it failed, 0 all went well. At four bytes a pixel, one
    // buffer of 16384 x 16384 takes 1 GiB, well past the 256 MiB handed to LimitAddressSpace.
    // std::exit leaves at once, so the fixture is not torn down in the child.
    EXPECT_EXIT(
        {
            // Room for the program as it is, not for two gigabytes of buffers.
            if (!umbra_test::LimitAddressSpace(rlim_t(256) << 20)) std::exit(3);
            D3DPRESENT_PARAMETERS huge = Windowed();
            huge.BackBufferWidth = huge.BackBufferHeight = 16384;
            if (device_->Reset(&huge) != D3DERR_OUTOFVIDEOMEMORY) std::exit(1);
            D3DPRESENT_PARAMETERS small = Windowed();
            std::exit(device_->Reset(&small) == D3D_OK ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}
#endif

// This calls CreateDevice itself instead of the fixture's Create, because the filled-in values are
// written back into the caller's own structure and p is read afterwards.
TEST_F(DeviceTest, WindowedCreationFillsInSizeAndFormat) {
    // A size of 0 x 0, the UNKNOWN format and a back buffer count of 0 each leave the choice to
    // the device.
    D3DPRESENT_PARAMETERS p = Windowed(0, 0);
    p.BackBufferFormat = D3DFMT_UNKNOWN;
    p.BackBufferCount = 0;
    ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_REF, window_, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &device_),
              D3D_OK);
    // A client rectangle starts at 0, 0, so right and bottom are its width and height.
    RECT client{};
    GetClientRect(window_, &client);
    EXPECT_EQ(p.BackBufferWidth, UINT(client.right)) << "the window's client size";
    EXPECT_EQ(p.BackBufferHeight, UINT(client.bottom));
    EXPECT_EQ(p.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(p.BackBufferCount, 1u);
    // The surface is asked as well, so that the written-back numbers are known to describe the
    // real back buffer and not just the structure.
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    D3DSURFACE_DESC desc{};
    back->GetDesc(&desc);
    EXPECT_EQ(desc.Width, p.BackBufferWidth);
    EXPECT_EQ(desc.Usage, DWORD(D3DUSAGE_RENDERTARGET));
    back->Release();
    D3DDEVICE_CREATION_PARAMETERS created{};
    device_->GetCreationParameters(&created);
    EXPECT_EQ(created.DeviceType, D3DDEVTYPE_REF);
    EXPECT_EQ(created.hFocusWindow, window_);
}

// References form a chain here: the level holds the texture and the texture holds the device. The
// test lets go from the top down, so the count left by each Release shows which link is still
// held.
TEST_F(DeviceTest, ChildrenHoldTheDeviceSoALeakShowsInRelease) {
    CreateDefault();
    IDirect3DTexture9* texture = nullptr;
    // A level count of 0 asks for the whole chain, 8, 4, 2 and 1, which is why level 1 is 4 wide
    // below.
    ASSERT_EQ(device_->CreateTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(1, &level), D3D_OK);
    // A level holds its texture: releasing the texture first keeps it alive.
    EXPECT_EQ(texture->Release(), 1u);
    D3DSURFACE_DESC desc{};
    EXPECT_EQ(level->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 4u);

    // The application's device reference plus the leaked texture's.
    EXPECT_EQ(device_->AddRef(), 3u);
    // This only undoes the AddRef that was made to read the count; the next Release is the one
    // that gives up the application's own reference.
    EXPECT_EQ(device_->Release(), 2u);
    EXPECT_EQ(device_->Release(), 1u) << "the leaked level keeps the device";
    EXPECT_EQ(level->Release(), 0u) << "and the last child's release frees it";
    // The level's release has taken the device with it, so the fixture must not be left with a
    // pointer to it.
    device_ = nullptr;
}

// A bound object stays usable, but the binding does not show in its count: Release returns 0 while
// the object lives on. Each Get call then hands out a counted reference again, and releasing that
// brings the count back to 0 without ending the object. The test goes through this for a stream
// source and then for a render target.
TEST_F(DeviceTest, BindingsDoNotCountAsReferences) {
    CreateDefault();
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(device_->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK);
    ASSERT_EQ(device_->SetStreamSource(0, buffer, 0, 16), D3D_OK);
    IDirect3DStateBlock9* block = nullptr;
    // A block of type ALL records the current stream source when it is created, so the buffer now
    // has a second holder. It must not show in the count either.
    ASSERT_EQ(device_->CreateStateBlock(D3DSBT_ALL, &block), D3D_OK);
    EXPECT_EQ(buffer->Release(), 0u);
    IDirect3DVertexBuffer9* bound = nullptr;
    UINT offset = 1, stride = 0;
    ASSERT_EQ(device_->GetStreamSource(0, &bound, &offset, &stride), D3D_OK);
    EXPECT_EQ(bound, buffer) << "still bound after the application let go";
    EXPECT_EQ(stride, 16u);
    D3DVERTEXBUFFER_DESC desc{};
    EXPECT_EQ(bound->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Size, 64u);
    EXPECT_EQ(bound->Release(), 0u);
    EXPECT_EQ(block->Release(), 0u);

    // A bound level keeps its texture: the level's container is still there.
    IDirect3DTexture9* texture = nullptr;
    // Render targets can only live in the default pool, so unlike the buffer above this texture
    // would refuse a Reset while it lives.
    ASSERT_EQ(
        device_->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr),
        D3D_OK);
    IDirect3DSurface9* level = nullptr;
    texture->GetSurfaceLevel(0, &level);
    ASSERT_EQ(device_->SetRenderTarget(0, level), D3D_OK);
    // In ChildrenHoldTheDeviceSoALeakShowsInRelease a level held by the application kept its
    // texture's count at 1. Here only the binding holds the level, so both releases return 0.
    EXPECT_EQ(level->Release(), 0u);
    EXPECT_EQ(texture->Release(), 0u);
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(device_->GetRenderTarget(0, &target), D3D_OK);
    IDirect3DTexture9* container = nullptr;
    // GetContainer climbs from the level to its texture and adds a reference, which needs its own
    // Release below.
    ASSERT_EQ(target->GetContainer(IID_IDirect3DTexture9, reinterpret_cast<void**>(&container)), D3D_OK);
    EXPECT_EQ(container, texture);
    EXPECT_EQ(container->GetLevelCount(), 1u);
    container->Release();
    target->Release();

    IDirect3DDevice9* owner = nullptr;
    IDirect3DSurface9* back = nullptr;
    device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    // Binding the back buffer again takes the place of the texture's level, whose binding was the
    // last hold this test had on the texture.
    ASSERT_EQ(device_->SetRenderTarget(0, back), D3D_OK);
    ASSERT_EQ(back->GetDevice(&owner), D3D_OK);
    EXPECT_EQ(owner, device_);
    // GetDevice adds a reference to the device; keeping it would make the device outlive the test.
    owner->Release();
    back->Release();
}

// One obstacle at a time is created, met by a refused Reset and released again, so each refusal
// has a single cause. The managed texture and the system memory surface live through the whole
// test, and the final Reset succeeds in spite of them.
TEST_F(DeviceTest, ResetIsRefusedWhileDefaultPoolResourcesOrStateBlocksLive) {
    CreateDefault();
    IDirect3DTexture9* managed = nullptr;
    ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr), D3D_OK);
    IDirect3DSurface9* system = nullptr;
    ASSERT_EQ(device_->CreateOffscreenPlainSurface(4, 4, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &system, nullptr), D3D_OK);

    IDirect3DVertexBuffer9* buffer = nullptr;
    // The default pool is what blocks the Reset; the usage and the size play no part.
    ASSERT_EQ(device_->CreateVertexBuffer(64, D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, &buffer, nullptr), D3D_OK);
    // The new size differs from the fixture's usual one, so the viewport check at the end can tell
    // that the Reset really took effect.
    D3DPRESENT_PARAMETERS p = Windowed(80, 40);
    EXPECT_EQ(device_->Reset(&p), D3DERR_INVALIDCALL);
    // A refused Reset leaves the device in the not-reset state until one succeeds. Objects can
    // still be created, fetched and released meanwhile, which the steps below depend on.
    EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    buffer->Release();

    IDirect3DStateBlock9* block = nullptr;
    // A block that records pixel state alone is enough to refuse the Reset: what counts is that a
    // block exists, not what it holds.
    ASSERT_EQ(device_->CreateStateBlock(D3DSBT_PIXELSTATE, &block), D3D_OK);
    EXPECT_EQ(device_->Reset(&p), D3DERR_INVALIDCALL);
    block->Release();

    // The swap chain's surfaces are made anew: holding one refuses the Reset too.
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    EXPECT_EQ(device_->Reset(&p), D3DERR_INVALIDCALL);
    back->Release();
    IDirect3DSurface9* depth = nullptr;
    // The automatic depth surface is replaced together with the back buffer, so a reference to it
    // blocks in the same way.
    ASSERT_EQ(device_->GetDepthStencilSurface(&depth), D3D_OK);
    EXPECT_EQ(device_->Reset(&p), D3DERR_INVALIDCALL);
    depth->Release();

    ASSERT_EQ(device_->Reset(&p), D3D_OK);
    EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
    D3DVIEWPORT9 viewport{};
    // A successful Reset sets the viewport to the whole new back buffer, 80 x 40.
    device_->GetViewport(&viewport);
    EXPECT_EQ(viewport.Width, 80u);
    EXPECT_EQ(viewport.Height, 40u);
    D3DSURFACE_DESC desc{};
    EXPECT_EQ(managed->GetLevelDesc(0, &desc), D3D_OK) << "managed resources survive";
    EXPECT_EQ(system->GetDesc(&desc), D3D_OK);
    managed->Release();
    system->Release();
}

// Float render states travel through the DWORD interface as their bit pattern, not as a rounded
// number: 1.0f becomes 0x3F800000. Copying the bytes avoids reading a float through a DWORD
// pointer, which the language does not allow.
DWORD Bits(float f) {
    DWORD d;
    std::memcpy(&d, &f, 4);
    return d;
}

// The tables cover render, stage and sampler states; transforms, viewport, vertex format and
// lights follow one by one, since each has its own getter. Nothing may be set before the tables
// are read, or the values would no longer be defaults.
TEST_F(DeviceTest, StatesStartAtTheDirect3DDefaults) {
    CreateDefault();
    // ZENABLE starts as TRUE only on a device with an automatic depth surface;
    // WithoutAutomaticDepthZEnableStartsFalse covers the other case.
    struct {
        D3DRENDERSTATETYPE state;
        DWORD value;
    } renderStates[] = {
        {D3DRS_ZENABLE, D3DZB_TRUE},
        {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRS_ZWRITEENABLE, TRUE},
        {D3DRS_CULLMODE, D3DCULL_CCW},
        {D3DRS_STENCILFUNC, D3DCMP_ALWAYS},
        {D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP},
        {D3DRS_CCW_STENCILPASS, D3DSTENCILOP_KEEP},
        {D3DRS_STENCILMASK, 0xFFFFFFFF},
        {D3DRS_STENCILWRITEMASK, 0xFFFFFFFF},
        {D3DRS_LIGHTING, TRUE},
        {D3DRS_LOCALVIEWER, TRUE},
        {D3DRS_COLORVERTEX, TRUE},
        {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
        {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2},
        {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL},
        {D3DRS_NORMALIZENORMALS, FALSE},
        {D3DRS_SRCBLEND, D3DBLEND_ONE},
        {D3DRS_DESTBLEND, D3DBLEND_ZERO},
        {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
        {D3DRS_FILLMODE, D3DFILL_SOLID},
        {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
        {D3DRS_COLORWRITEENABLE, 0xF},
        {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF},
        {D3DRS_FOGEND, Bits(1.0f)},
        {D3DRS_POINTSIZE_MAX, Bits(64.0f)},
        {D3DRS_CLIPPING, TRUE},
        {D3DRS_TWOSIDEDSTENCILMODE, FALSE},
        {D3DRS_MULTISAMPLEMASK, 0xFFFFFFFF},
        {D3DRS_BLENDOP, D3DBLENDOP_ADD},
        {D3DRS_LASTPIXEL, TRUE},
    };
    for (auto& c : renderStates) {
        // No row expects this value, so a getter that returns D3D_OK without writing is caught.
        DWORD value = 0xDEADBEEF;
        ASSERT_EQ(device_->GetRenderState(c.state, &value), D3D_OK) << c.state;
        EXPECT_EQ(value, c.value) << "render state " << c.state;
    }
    // Only stage 0 starts active. The default TEXCOORDINDEX is the stage's own number, hence 3 for
    // stage 3, and stage 7 checks the last one.
    struct {
        DWORD stage;
        D3DTEXTURESTAGESTATETYPE type;
        DWORD value;
    } stageStates[] = {
        {0, D3DTSS_COLOROP, D3DTOP_MODULATE}, {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
        {1, D3DTSS_COLOROP, D3DTOP_DISABLE},  {1, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
        {0, D3DTSS_COLORARG1, D3DTA_TEXTURE}, {0, D3DTSS_COLORARG2, D3DTA_CURRENT},
        {3, D3DTSS_TEXCOORDINDEX, 3},         {7, D3DTSS_RESULTARG, D3DTA_CURRENT},
    };
    for (auto& c : stageStates) {
        DWORD value = 0xDEADBEEF;
        ASSERT_EQ(device_->GetTextureStageState(c.stage, c.type, &value), D3D_OK);
        EXPECT_EQ(value, c.value) << "stage " << c.stage << " state " << c.type;
    }
    // Pixel samplers run from 0 to 15, but D3DVERTEXTEXTURESAMPLER0 is 257, so the vertex samplers
    // cannot be reached by a plain index into one run of numbers.
    struct {
        DWORD sampler;
        D3DSAMPLERSTATETYPE type;
        DWORD value;
    } samplerStates[] = {
        {0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP},
        {15, D3DSAMP_MINFILTER, D3DTEXF_POINT},
        {0, D3DSAMP_MIPFILTER, D3DTEXF_NONE},
        {2, D3DSAMP_MAXANISOTROPY, 1},
        {D3DVERTEXTEXTURESAMPLER0, D3DSAMP_MAGFILTER, D3DTEXF_POINT},
    };
    for (auto& c : samplerStates) {
        DWORD value = 0xDEADBEEF;
        ASSERT_EQ(device_->GetSamplerState(c.sampler, c.type, &value), D3D_OK);
        EXPECT_EQ(value, c.value) << "sampler " << c.sampler << " state " << c.type;
    }
    D3DMATRIX world{};
    device_->GetTransform(D3DTS_WORLD, &world);
    EXPECT_EQ(world._11, 1.0f);
    EXPECT_EQ(world._12, 0.0f);
    // MultiplyTransform puts the given matrix first: a scale by 2, then the translation in place.
    D3DMATRIX translation{}, scale{};
    // Direct3D multiplies row vectors, so the translation sits in the fourth row.
    translation._11 = translation._22 = translation._33 = translation._44 = 1.0f;
    translation._41 = 10.0f;
    scale._11 = scale._22 = scale._33 = 2.0f;
    scale._44 = 1.0f;
    device_->SetTransform(D3DTS_WORLD, &translation);
    // Scale times translation gives _41 = 1 * 10 = 10, because the scale's fourth row is 0, 0, 0,
    // 1. The other order would scale the offset as well and give 20.
    ASSERT_EQ(device_->MultiplyTransform(D3DTS_WORLD, &scale), D3D_OK);
    device_->GetTransform(D3DTS_WORLD, &world);
    EXPECT_EQ(world._11, 2.0f);
    EXPECT_EQ(world._41, 10.0f);
    D3DVIEWPORT9 viewport{};
    device_->GetViewport(&viewport);
    EXPECT_EQ(viewport.Width, 64u);
    EXPECT_EQ(viewport.MaxZ, 1.0f);
    // The variable starts at 1 so that the expected 0 must have been written by the call.
    DWORD fvf = 1;
    device_->GetFVF(&fvf);
    EXPECT_EQ(fvf, 0u);

    // A light that was never set does not exist until LightEnable makes a default one.
    D3DLIGHT9 light{};
    EXPECT_EQ(device_->GetLight(5, &light), D3DERR_INVALIDCALL);
    ASSERT_EQ(device_->LightEnable(5, TRUE), D3D_OK);
    ASSERT_EQ(device_->GetLight(5, &light), D3D_OK);
    EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(light.Diffuse.r, 1.0f);
    EXPECT_EQ(light.Direction.z, 1.0f);
    BOOL enabled = FALSE;
    device_->GetLightEnable(5, &enabled);
    // Any non-zero value passes here; LightsAndClipPlanesReadBackAsInDirect3D9 pins down the exact
    // number.
    EXPECT_TRUE(enabled);
}

TEST_F(DeviceTest, WithoutAutomaticDepthZEnableStartsFalse) {
    ASSERT_EQ(Create(Windowed(16, 16, false)), D3D_OK);
    DWORD value = 7;
    device_->GetRenderState(D3DRS_ZENABLE, &value);
    EXPECT_EQ(value, DWORD(D3DZB_FALSE));
    // As with a refused creation, the output must be set to null and not just left as it was.
    IDirect3DSurface9* depth = reinterpret_cast<IDirect3DSurface9*>(1);
    EXPECT_EQ(device_->GetDepthStencilSurface(&depth), D3DERR_NOTFOUND);
    EXPECT_EQ(depth, nullptr);
    // Without a depth surface there is nothing for ZBUFFER to clear, and the call is refused
    // instead of being ignored.
    EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
}

TEST_F(DeviceTest, LightsAndClipPlanesReadBackAsInDirect3D9) {
    CreateDefault();
    BOOL enabled = FALSE;
    // Any non-zero BOOL enables the light, and the value passed is not kept: 5 goes in and 128
    // comes out.
    device_->LightEnable(3, 5);
    ASSERT_EQ(device_->GetLightEnable(3, &enabled), D3D_OK);
    EXPECT_EQ(enabled, 128) << "an enabled light reads 128";
    device_->LightEnable(3, FALSE);
    device_->GetLightEnable(3, &enabled);
    // A light that was switched off still exists and reads FALSE with D3D_OK, unlike light 9
    // below, which was never made.
    EXPECT_EQ(enabled, FALSE);
    EXPECT_EQ(device_->GetLightEnable(9, &enabled), D3DERR_INVALIDCALL) << "a light never set";

    // Any plane index is taken; those past the planes the caps offer name the last.
    D3DCAPS9 caps{};
    device_->GetDeviceCaps(&caps);
    const DWORD last = caps.MaxUserClipPlanes - 1;
    // With 6 planes, for example, last is 5 and the loop writes indices 0 to 7. Writes 5, 6 and 7
    // all land on plane 5, so the 7 written at the end stays.
    for (DWORD i = 0; i <= last + 2; ++i) {
        const float plane[4] = {float(i), 0, 0, 0};
        EXPECT_EQ(device_->SetClipPlane(i, plane), D3D_OK) << i;
    }
    for (DWORD i : {0u, last, last + 1, 100u}) {
        float plane[4] = {-1, -1, -1, -1};
        EXPECT_EQ(device_->GetClipPlane(i, plane), D3D_OK) << i;
        // In the same example index 0 reads 0, while 5, 6 and 100 all read 7, which is last + 2.
        EXPECT_EQ(plane[0], float(i < last ? i : last + 2)) << i;
    }
}

// The calls run while the table is being built, in row order, and the codes are compared
// afterwards. No scene is begun and no state block is started, which is what makes the EndScene,
// DrawPrimitive and EndStateBlock rows invalid.
TEST_F(DeviceTest, InvalidArgumentsAreRefusedWithoutHarm) {
    CreateDefault();
    D3DMATRIX m{};
    DWORD value = 0;
    // This holds a single register of four floats. The constants row asks for seven registers from
    // 250, ending at 257, so the range must be refused before the floats are read.
    float plane[4] = {};
    IDirect3DTexture9* texture = nullptr;
    IDirect3DSurface9* surface = nullptr;
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    IDirect3DVertexShader9* shader = nullptr;
    IDirect3DVertexDeclaration9* declaration = nullptr;
    // The second token is the regular end marker; the first is no shader version, so the code has
    // to be turned down at its very start.
    const DWORD badShader[] = {0x12345678, 0x0000FFFF};
    // Type 99 lies past the declaration types. The end marker is still needed, as the device finds
    // the length of the list by it.
    const D3DVERTEXELEMENT9 badElements[] = {{0, 0, 99, 0, 0, 0}, D3DDECL_END()};
    // Each of these two viewports breaks one rule only: the first has no width, the second a MaxZ
    // above 1.
    D3DVIEWPORT9 empty{0, 0, 0, 32, 0.0f, 1.0f};
    D3DVIEWPORT9 farBeyondOne{0, 0, 64, 32, 0.0f, 2.0f};
    struct Case {
        const char* what;
        HRESULT actual;
    } cases[] = {
        {"transform 4", device_->SetTransform(D3DTRANSFORMSTATETYPE(4), &m)},
        {"null matrix", device_->SetTransform(D3DTS_VIEW, nullptr)},
        {"render state past the table", device_->SetRenderState(D3DRENDERSTATETYPE(500), 0)},
        {"render state to null", device_->GetRenderState(D3DRS_ZENABLE, nullptr)},
        {"stage 8", device_->SetTextureStageState(8, D3DTSS_COLOROP, 0)},
        {"sampler 16", device_->SetSamplerState(16, D3DSAMP_MINFILTER, 0)},
        {"sampler state 99", device_->GetSamplerState(0, D3DSAMPLERSTATETYPE(99), &value)},
        {"viewport of no width", device_->SetViewport(&empty)},
        {"viewport depth past 1", device_->SetViewport(&farBeyondOne)},
        {"clip plane to null", device_->SetClipPlane(0, nullptr)},
        {"constants past 256", device_->SetVertexShaderConstantF(250, plane, 7)},
        {"stream 16", device_->SetStreamSource(16, nullptr, 0, 0)},
        {"texture of 0 x 8", device_->CreateTexture(0, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr)},
        {"texture of 8192", device_->CreateTexture(8192, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr)},
        {"texture of 20 levels",
         device_->CreateTexture(8, 8, 20, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr)},
        {"managed render target texture",
         device_->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr)},
        {"managed plain surface",
         device_->CreateOffscreenPlainSurface(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &surface, nullptr)},
        {"L8 render target",
         device_->CreateRenderTarget(8, 8, D3DFMT_L8, D3DMULTISAMPLE_NONE, 0, FALSE, &surface, nullptr)},
        {"empty vertex buffer", device_->CreateVertexBuffer(0, 0, 0, D3DPOOL_MANAGED, &vb, nullptr)},
        {"index buffer of colours", device_->CreateIndexBuffer(8, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &ib, nullptr)},
        {"bad shader bytecode", device_->CreateVertexShader(badShader, &shader)},
        {"null shader bytecode", device_->CreateVertexShader(nullptr, &shader)},
        {"bad declaration type", device_->CreateVertexDeclaration(badElements, &declaration)},
        {"pixel shader", device_->CreatePixelShader(badShader, nullptr)},
        {"clear of depth 2", device_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 2.0f, 0)},
        {"end scene outside one", device_->EndScene()},
        {"draw outside a scene", device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1)},
        {"render target 0 to null", device_->SetRenderTarget(0, nullptr)},
        {"swap chain 1", device_->GetBackBuffer(1, 0, D3DBACKBUFFER_TYPE_MONO, &surface)},
        {"back buffer 1", device_->GetBackBuffer(0, 1, D3DBACKBUFFER_TYPE_MONO, &surface)},
        {"reset to null", device_->Reset(nullptr)},
        {"state block type 0", device_->CreateStateBlock(D3DSTATEBLOCKTYPE(0), nullptr)},
        {"end a state block never begun",
         [&] {
             // The lambda is called on the spot, only to give EndStateBlock somewhere to write
             // within the table.
             IDirect3DStateBlock9* b;
             return device_->EndStateBlock(&b);
         }()},
        {"palette", device_->SetPaletteEntries(0, nullptr)},
        {"patch", device_->DrawTriPatch(1, nullptr, nullptr)},
        {"caps to null", device_->GetDeviceCaps(nullptr)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, D3DERR_INVALIDCALL) << c.what;
    // Several rows share these pointers. One that is no longer null means that a refused call
    // still handed out an object.
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(surface, nullptr);
    EXPECT_EQ(vb, nullptr);
    EXPECT_EQ(ib, nullptr);
    EXPECT_EQ(shader, nullptr);
    EXPECT_EQ(declaration, nullptr);
    IDirect3DCubeTexture9* cube = nullptr;
    IDirect3DVolumeTexture9* volume = nullptr;
    EXPECT_EQ(device_->CreateCubeTexture(0, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->CreateCubeTexture(8, 5, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3DERR_INVALIDCALL)
        << "more levels than 8, 4, 2, 1";
    // The volume's size and level count are fine, so it is the block-compressed format that is
    // refused.
    EXPECT_EQ(device_->CreateVolumeTexture(8, 8, 8, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &volume, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->CreateVolumeTexture(8, 8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &volume,
                                           nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(cube, nullptr);
    EXPECT_EQ(volume, nullptr);
    IDirect3DQuery9* query = nullptr;
    // The request is well formed and merely not offered, hence NOTAVAILABLE and not INVALIDCALL.
    EXPECT_EQ(device_->CreateQuery(D3DQUERYTYPE_OCCLUSION, &query), D3DERR_NOTAVAILABLE);
}

// With tracing on, what the device does not offer says so on standard error,
// led by the layer's name.
TEST_F(DeviceTest, WhatIsNotOfferedIsAFixmeLine) {
    CreateDefault();
    // Tracing goes on only after the device exists, and the capture spans a single call, so lines
    // from creating the device cannot mix with the one expected. The switch outlives this test's
    // scope, so it is turned off again before the comparison.
    umbra::trace::SetEnabled(true);
    ::testing::internal::CaptureStderr();
    IDirect3DQuery9* query = nullptr;
    device_->CreateQuery(D3DQUERYTYPE_OCCLUSION, &query);
    const std::string written = ::testing::internal::GetCapturedStderr();
    umbra::trace::SetEnabled(false);
    // D3DQUERYTYPE_OCCLUSION has the value 9. The whole text is compared, so a second line or a
    // missing line break fails too.
    EXPECT_EQ(written, "d3d9 fixme: CreateQuery: query type 9 is not offered\n");
}

}  // namespace
