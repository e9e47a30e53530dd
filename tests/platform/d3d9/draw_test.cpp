// Draws through the device into the renderer: a pre-transformed quad from
// buffers covers every pixel of the target once, a textured draw reads the
// bound texture through the stage states, and HAL and REF devices make the
// same picture bit for bit.
#include "device_fixture.h"

#include <cstring>
#include <vector>

namespace {

using d3d9test::DeviceTest;
using d3d9test::ReadBackBuffer;

// The members must stay in the order the FVF code lays down: position with rhw, then diffuse
// colour, then texture coordinates. That makes 16 + 4 + 8 = 28 bytes without gaps, and sizeof
// serves as the stride in each draw.
struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};
// XYZRHW marks positions already in pixels, so the world, view and projection transforms are
// skipped.
constexpr DWORD kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

TEST_F(DeviceTest, AQuadFromBuffersCoversEveryPixelOnce) {
    CreateDefault();
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    ASSERT_EQ(device_->CreateVertexBuffer(4 * sizeof(ScreenVertex), 0, kScreenFvf, D3DPOOL_MANAGED, &vb, nullptr),
              D3D_OK);
    // INDEX32 takes four bytes an index, and two triangles as a list need six.
    ASSERT_EQ(device_->CreateIndexBuffer(6 * 4, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, &ib, nullptr), D3D_OK);
    const ScreenVertex quad[4] = {{0, 0, 0.5f, 1, 0xFF203040, 0, 0},
                                  {64, 0, 0.5f, 1, 0xFF203040, 1, 0},
                                  {0, 32, 0.5f, 1, 0xFF203040, 0, 1},
                                  {64, 32, 0.5f, 1, 0xFF203040, 1, 1}};
    // The two triangles share the edge from vertex 1 to vertex 2, and that diagonal is where a gap
    // or a double hit would appear. Both run clockwise on screen, so the default culling of
    // counter-clockwise faces keeps them.
    const DWORD indices[6] = {0, 1, 2, 2, 1, 3};
    void* data = nullptr;
    // An offset and size of 0 lock the whole buffer.
    vb->Lock(0, 0, &data, 0);
    std::memcpy(data, quad, sizeof quad);
    vb->Unlock();
    ib->Lock(0, 0, &data, 0);
    std::memcpy(data, indices, sizeof indices);
    ib->Unlock();

    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    // Adding the quad's colour onto itself shows a pixel covered twice.
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    device_->SetFVF(kScreenFvf);
    device_->SetStreamSource(0, vb, 0, sizeof(ScreenVertex));
    device_->SetIndices(ib);
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    ASSERT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
    ASSERT_EQ(device_->EndScene(), D3D_OK);
    std::vector<uint32_t> pixels = ReadBackBuffer(device_);
    size_t wrong = 0;
    // Over the black clear, a pixel hit once holds 0x203040, one hit twice 0x406080 and one that
    // was missed 0.
    for (uint32_t p : pixels) wrong += p != 0x203040u;
    EXPECT_EQ(wrong, 0u) << "pixels not covered exactly once, of " << pixels.size();
    // The device keeps bound buffers alive, so they are unbound first for the releases below to
    // let them go.
    device_->SetStreamSource(0, nullptr, 0, 0);
    device_->SetIndices(nullptr);
    vb->Release();
    ib->Release();
}

// Draws are rendered at the next flush, yet each shows the vertices it was
// given: a lock of its buffer after the draw (without flags, with DISCARD, or
// NOOVERWRITE for other vertices) and a change of user memory after a
// user-pointer draw do not reach it.
TEST_F(DeviceTest, DrawsShowTheVerticesTheyWereGivenWhateverIsWrittenAfter) {
    CreateDefault();
    // Vertices come in strip order, upper left, upper right, lower left, lower right, and y always
    // starts at 0.
    auto quad = [](float x0, float x1, float y1, D3DCOLOR c) {
        return std::vector<ScreenVertex>{{x0, 0, 0.5f, 1, c, 0, 0},
                                         {x1, 0, 0.5f, 1, c, 0, 0},
                                         {x0, y1, 0.5f, 1, c, 0, 0},
                                         {x1, y1, 0.5f, 1, c, 0, 0}};
    };
    const auto left = quad(0, 32, 32, 0xFFFF0000), right = quad(32, 64, 32, 0xFF00FF00);
    for (DWORD flags : {DWORD(0), DWORD(D3DLOCK_DISCARD), DWORD(D3DLOCK_NOOVERWRITE)}) {
        IDirect3DVertexBuffer9* vb = nullptr;
        // Room for eight vertices lets the NOOVERWRITE round put its second quad behind the first.
        // DISCARD and NOOVERWRITE are meant for dynamic buffers, hence the usage.
        ASSERT_EQ(device_->CreateVertexBuffer(8 * sizeof(ScreenVertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                              kScreenFvf, D3DPOOL_DEFAULT, &vb, nullptr),
                  D3D_OK);
        void* data = nullptr;
        auto fill = [&](UINT first, const std::vector<ScreenVertex>& v, DWORD lockFlags) {
            // A failing ASSERT_EQ returns from the lambda, not from the test, so the lambda has to
            // return void.
            ASSERT_EQ(
                vb->Lock(UINT(first * sizeof(ScreenVertex)), UINT(v.size() * sizeof(ScreenVertex)), &data, lockFlags),
                D3D_OK);
            std::memcpy(data, v.data(), v.size() * sizeof(ScreenVertex));
            vb->Unlock();
        };
        fill(0, left, 0);
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        device_->SetRenderState(D3DRS_LIGHTING, FALSE);
        device_->SetFVF(kScreenFvf);
        device_->SetStreamSource(0, vb, 0, sizeof(ScreenVertex));
        ASSERT_EQ(device_->BeginScene(), D3D_OK);
        ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
        // NOOVERWRITE promises the draw's vertices are left alone: others are written.
        const UINT next = flags == D3DLOCK_NOOVERWRITE ? 4 : 0;
        // In the rounds with flags 0 and DISCARD this writes over the very vertices the first draw
        // used. Had that draw read them late, the left half would stay black.
        fill(next, right, flags);
        ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, next, 2), D3D_OK);
        std::vector<ScreenVertex> corner = quad(0, 8, 8, 0xFF0000FF);
        ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, corner.data(), sizeof(ScreenVertex)), D3D_OK);
        // The assignment gives up the array the user-pointer draw was handed, before the scene
        // ends. A device that kept the pointer instead of the vertices would no longer find the
        // blue corner there.
        corner = quad(0, 64, 32, 0xFFFFFFFF);
        ASSERT_EQ(device_->EndScene(), D3D_OK);
        const std::vector<uint32_t> pixels = ReadBackBuffer(device_);
        ASSERT_EQ(pixels.size(), 64u * 32u);
        size_t wrong = 0;
        for (UINT y = 0; y < 32; ++y)
            for (UINT x = 0; x < 64; ++x) {
                // The corner was drawn last and lies over the red half: pixel 3, 3 is blue, 20, 10
                // is red and 40, 10 is green. The alpha byte is masked off before comparing.
                const uint32_t expected = x < 8 && y < 8 ? 0x0000FFu : x < 32 ? 0xFF0000u : 0x00FF00u;
                wrong += (pixels[y * 64 + x] & 0xFFFFFF) != expected;
            }
        EXPECT_EQ(wrong, 0u) << "lock flags " << flags;
        device_->SetStreamSource(0, nullptr, 0, 0);
        vb->Release();
    }
}

// A textured, blended quad drawn from user memory; returns the picture.
std::vector<uint32_t> DrawTexturedScene(IDirect3DDevice9* device) {
    IDirect3DTexture9* texture = nullptr;
    // A failure gives an empty picture, which the caller notices by its size.
    if (device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr) != D3D_OK) return {};
    D3DLOCKED_RECT locked{};
    texture->LockRect(0, &locked, nullptr, 0);
    const uint32_t texels[4] = {0xFFFF0000, 0x8000FF00, 0xFF0000FF, 0x40FFFFFF};
    // Rows are copied one at a time because Pitch may be larger than the 8 bytes that two texels
    // take.
    for (int y = 0; y < 2; ++y) std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, &texels[y * 2], 8);
    texture->UnlockRect(0);

    // Slanted edges and a different colour at each corner bring edge rules and interpolation into
    // the picture, so that a difference between the devices has many places to show.
    const ScreenVertex quad[4] = {{4, 2, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                                  {60, 6, 0.5f, 1, 0xFF80FF80, 1, 0},
                                  {2, 30, 0.5f, 1, 0xFFFFFF00, 0, 1},
                                  {62, 28, 0.5f, 1, 0xFF8080FF, 1, 1}};
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(10, 20, 30), 1.0f, 0);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetTexture(0, texture);
    // The default for stage 0 takes the texture's alpha alone; MODULATE multiplies it by the
    // vertex alpha. That is 0xFF at each corner, so the texel's alpha decides the blend.
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    // With linear filtering, the default WRAP would mix texels from the opposite side into the
    // quad's borders.
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    device->SetFVF(kScreenFvf);
    device->BeginScene();
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ScreenVertex));
    device->EndScene();
    device->SetTexture(0, nullptr);
    texture->Release();
    return ReadBackBuffer(device);
}

TEST_F(DeviceTest, TexturedDrawsReadTheBoundTextureAndHalMatchesRef) {
    ASSERT_EQ(Create(Windowed(), D3DDEVTYPE_HAL), D3D_OK);
    std::vector<uint32_t> hal = DrawTexturedScene(device_);
    // The first device must be entirely gone before the second is made; a count above 0 would mean
    // the scene leaked something.
    EXPECT_EQ(device_->Release(), 0u);
    device_ = nullptr;
    ASSERT_EQ(Create(Windowed(), D3DDEVTYPE_REF, D3DCREATE_SOFTWARE_VERTEXPROCESSING), D3D_OK);
    std::vector<uint32_t> ref = DrawTexturedScene(device_);
    // Two empty pictures would compare equal, so the size is checked before the comparison.
    ASSERT_EQ(hal.size(), 64u * 32u);
    EXPECT_TRUE(hal == ref) << "HAL and REF pictures differ";
    // The top-left corner of the quad shows the red texel, the clear colour outside.
    EXPECT_EQ(hal[0], 0x0A141Eu);
    // This is pixel 7, 4, just inside that corner. Its u and v are about 0.06, before the first
    // texel's centre at 0.25, so clamping leaves the red texel unmixed.
    uint32_t nearRed = hal[4 * 64 + 7];
    EXPECT_GT((nearRed >> 16) & 0xFF, 0xC0u);
    EXPECT_LT(nearRed & 0xFF, 0x40u);
}

}  // namespace
