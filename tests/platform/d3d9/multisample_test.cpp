// Multisampled render targets, back buffers and depth/stencil surfaces:
// coverage of edge pixels against the exact area of a triangle in each
// pixel, shared edges without seams, depth and stencil kept per sample, the
// sample mask, and the resolves of StretchRect and Present.
#include "device_fixture.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace d3d9test {
namespace {

struct Vertex {
    float x, y, z, rhw;
    D3DCOLOR color;
};

// The area of triangle (a, b, c) inside the unit square around pixel centre
// (px, py), by clipping the triangle to the square's four sides.
double AreaInPixel(const Vertex& a, const Vertex& b, const Vertex& c, int px, int py) {
    struct P {
        double x, y;
    };
    std::vector<P> poly = {{a.x, a.y}, {b.x, b.y}, {c.x, c.y}};
    auto clip = [&](auto inside, auto cross) {
        std::vector<P> out;
        for (size_t i = 0; i < poly.size(); ++i) {
            const P p = poly[i], q = poly[(i + 1) % poly.size()];
            if (inside(p)) out.push_back(p);
            if (inside(p) != inside(q)) out.push_back(cross(p, q));
        }
        poly = out;
    };
    auto atX = [](double x) { return [x](P p, P q) { return P{x, p.y + (q.y - p.y) * (x - p.x) / (q.x - p.x)}; }; };
    auto atY = [](double y) { return [y](P p, P q) { return P{p.x + (q.x - p.x) * (y - p.y) / (q.y - p.y), y}; }; };
    const double x0 = px - 0.5, x1 = px + 0.5, y0 = py - 0.5, y1 = py + 0.5;
    clip([&](P p) { return p.x >= x0; }, atX(x0));
    clip([&](P p) { return p.x <= x1; }, atX(x1));
    clip([&](P p) { return p.y >= y0; }, atY(y0));
    clip([&](P p) { return p.y <= y1; }, atY(y1));
    double area = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const P p = poly[i], q = poly[(i + 1) % poly.size()];
        area += p.x * q.y - q.x * p.y;
    }
    return std::fabs(area) / 2;
}

class MultisampleTest : public DeviceTest {
protected:
    static constexpr UINT kW = 150, kH = 100;  // tiles of 64 pixels: 3 x 2

    // A device whose back buffer has `type` samples (quality `quality`), with
    // a D24S8 depth/stencil surface of the same samples.
    void CreateMultisampled(D3DMULTISAMPLE_TYPE type, DWORD quality = 0, UINT width = kW, UINT height = kH) {
        D3DPRESENT_PARAMETERS p = Windowed(width, height);
        p.Flags = 0;
        p.MultiSampleType = type;
        p.MultiSampleQuality = quality;
        ASSERT_EQ(Create(p), D3D_OK);
        device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        device_->SetRenderState(D3DRS_LIGHTING, FALSE);
        device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device_->BeginScene();
    }

    void Draw(std::initializer_list<Vertex> vertices) {
        std::vector<Vertex> v(vertices);
        ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(v.size() / 3), v.data(), sizeof(Vertex)), D3D_OK);
    }

    void Clear(D3DCOLOR color) {
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, color, 1.0f, 0);
    }

    void Release() {
        device_->EndScene();
        EXPECT_EQ(device_->Release(), 0u);
        device_ = nullptr;
    }

    void TearDown() override {
        if (device_) device_->EndScene();
        DeviceTest::TearDown();
    }

    // The back buffer resolved by StretchRect into a plain render target, read back as 0x00RRGGBB.
    std::vector<uint32_t> Resolved() {
        IDirect3DSurface9 *back = nullptr, *target = nullptr, *copy = nullptr;
        std::vector<uint32_t> pixels(size_t(kW) * kH);
        device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
        EXPECT_EQ(device_->CreateRenderTarget(kW, kH, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr),
                  D3D_OK);
        EXPECT_EQ(device_->CreateOffscreenPlainSurface(kW, kH, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr),
                  D3D_OK);
        EXPECT_EQ(device_->StretchRect(back, nullptr, target, nullptr, D3DTEXF_NONE), D3D_OK);
        EXPECT_EQ(device_->GetRenderTargetData(target, copy), D3D_OK);
        D3DLOCKED_RECT locked{};
        if (copy->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
            for (UINT y = 0; y < kH; ++y)
                std::memcpy(&pixels[size_t(y) * kW], static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, kW * 4);
            copy->UnlockRect();
        }
        copy->Release();
        target->Release();
        back->Release();
        for (auto& p : pixels) p &= 0xFFFFFF;
        return pixels;
    }
};

// A white triangle over black: each pixel's grey is the share of its samples
// the triangle covers, which stays within a sample's share of the exact area
// of the triangle in the pixel, and every edge pixel the triangle half
// covers comes out grey, neither black nor white.
TEST_F(MultisampleTest, EdgePixelsShowTheTrianglesAreaInThem) {
    struct Case {
        D3DMULTISAMPLE_TYPE type;
        DWORD quality;
        double tolerance;  // of the coverage, as a share of the pixel
        bool halfIsGrey;   // two samples on a diagonal leave some edges all or nothing
    } cases[] = {
        {D3DMULTISAMPLE_2_SAMPLES, 0, 0.5, false},
        {D3DMULTISAMPLE_4_SAMPLES, 0, 0.3, true},
        {D3DMULTISAMPLE_8_SAMPLES, 0, 0.25, true},
        {D3DMULTISAMPLE_NONMASKABLE, 1, 0.3, true},
    };
    // A triangle in one tile; one across tiles; one whose left edge lies
    // just past the last pixel centre of a tile, so that only samples of that
    // tile's last column are inside it.
    const D3DCOLOR white = 0xFFFFFFFF;
    const Vertex triangles[][3] = {
        {{3.3f, 2.6f, 0.5f, 1, white}, {44.1f, 9.2f, 0.5f, 1, white}, {12.7f, 29.4f, 0.5f, 1, white}},
        {{2.6f, 97.3f, 0.5f, 1, white}, {147.2f, 3.9f, 0.5f, 1, white}, {140.1f, 88.8f, 0.5f, 1, white}},
        {{63.05f, 10.0f, 0.5f, 1, white}, {120.0f, 50.0f, 0.5f, 1, white}, {63.05f, 90.0f, 0.5f, 1, white}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.type) + " quality " + std::to_string(k.quality));
        CreateMultisampled(k.type, k.quality);
        ASSERT_NE(device_, nullptr);
        for (const auto& [a, b, c] : triangles) {
            SCOPED_TRACE("triangle from " + std::to_string(a.x) + ", " + std::to_string(a.y));
            Clear(0);
            Draw({a, b, c});
            const auto pixels = Resolved();
            int halfCovered = 0, grey = 0;
            double total = 0, exact = 0;
            for (UINT y = 0; y < kH; ++y)
                for (UINT x = 0; x < kW; ++x) {
                    const double area = AreaInPixel(a, b, c, int(x), int(y));
                    const double coverage = double(pixels[y * kW + x] & 0xFF) / 255;
                    EXPECT_NEAR(coverage, area, k.tolerance) << "pixel " << x << ", " << y;
                    total += coverage, exact += area;
                    if (area > 0.4 && area < 0.6) {
                        ++halfCovered;
                        grey += coverage > 0.1 && coverage < 0.9;
                    }
                }
            EXPECT_GT(halfCovered, 5);
            if (k.halfIsGrey) EXPECT_EQ(grey, halfCovered);
            EXPECT_NEAR(total, exact, exact * 0.01);
        }
        Release();
    }
}

// Two triangles of a quad, added into black: every sample inside the quad
// is covered once, those on the shared edge too, so the pixels along the shared diagonal come out as the
// inside does, with no seam and no doubled sample.
TEST_F(MultisampleTest, TrianglesSharingAnEdgeLeaveNoSeam) {
    CreateMultisampled(D3DMULTISAMPLE_4_SAMPLES);
    Clear(0);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    const D3DCOLOR grey = 0xFF646464;
    // The diagonal y = x - 1/4 runs through the first sample of each pixel
    // (i, i), which the fill rule gives to one of the two.
    const Vertex p0{-4.0f, -4.25f, 0.5f, 1, grey}, p1{155.0f, -3.0f, 0.5f, 1, grey}, p2{116.0f, 115.75f, 0.5f, 1, grey},
        p3{-5.0f, 104.0f, 0.5f, 1, grey};
    Draw({p0, p1, p2, p0, p2, p3});
    const auto pixels = Resolved();
    for (UINT y = 0; y < kH; ++y)
        for (UINT x = 0; x < kW; ++x)
            if (AreaInPixel(p0, p1, p2, int(x), int(y)) + AreaInPixel(p0, p2, p3, int(x), int(y)) > 0.999999)
                EXPECT_EQ(pixels[y * kW + x], 0x646464u) << "pixel " << x << ", " << y;
}

// A triangle drawn white over black, and the same triangle's coverage kept
// in the stencil, or in the depth, and then shown by a quad over the whole
// target: the samples keep their own stencil and depth, so the edges come
// out as those of the triangle drawn straight (a stencil shadow's edges are
// antialiased).
TEST_F(MultisampleTest, DepthAndStencilAreKeptPerSample) {
    CreateMultisampled(D3DMULTISAMPLE_4_SAMPLES);
    const D3DCOLOR white = 0xFFFFFFFF;
    const Vertex a{5.5f, 1.2f, 0.2f, 1, white}, b{145.3f, 42.8f, 0.2f, 1, white}, c{29.1f, 97.0f, 0.2f, 1, white};
    auto quad = [&](D3DCOLOR color) {
        const Vertex q0{-1, -1, 0.5f, 1, color}, q1{kW + 1.0f, -1, 0.5f, 1, color},
            q2{kW + 1.0f, kH + 1.0f, 0.5f, 1, color}, q3{-1, kH + 1.0f, 0.5f, 1, color};
        Draw({q0, q1, q2, q0, q2, q3});
    };
    Clear(0);
    Draw({a, b, c});
    const auto straight = Resolved();

    // The stencil counts the triangle; the quad shows where it did.
    Clear(0);
    device_->SetRenderState(D3DRS_ZENABLE, FALSE);
    device_->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    device_->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    device_->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    device_->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
    Draw({a, b, c});
    Resolved();  // the samples' stencil is stored, and loaded again for the quad
    device_->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    device_->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    device_->SetRenderState(D3DRS_STENCILREF, 1);
    device_->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    quad(white);
    EXPECT_EQ(Resolved(), straight) << "through the stencil";

    // The triangle's depth hides the quad behind it, which is drawn black over white.
    device_->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    device_->SetRenderState(D3DRS_ZENABLE, TRUE);
    Clear(0xFFFFFFFF);
    device_->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    Draw({a, b, c});
    Resolved();
    device_->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    quad(0xFF000000);
    EXPECT_EQ(Resolved(), straight) << "through the depth";
}

// D3DRS_MULTISAMPLEMASK picks the samples a draw writes (all of them for
// NONMASKABLE); without D3DRS_MULTISAMPLEANTIALIAS every sample lies at the
// pixel's centre, which gives the picture of one sample a pixel.
TEST_F(MultisampleTest, TheMaskAndTheAntialiasStateDecideTheSamples) {
    struct Case {
        D3DMULTISAMPLE_TYPE type;
        DWORD quality;
        DWORD mask;
        uint32_t expected;  // a white quad's grey over black: the mean of the samples written
    } cases[] = {
        {D3DMULTISAMPLE_4_SAMPLES, 0, 0x1, 0x404040},   {D3DMULTISAMPLE_4_SAMPLES, 0, 0x6, 0x808080},
        {D3DMULTISAMPLE_4_SAMPLES, 0, 0xF0, 0},         {D3DMULTISAMPLE_4_SAMPLES, 0, 0xFFFFFFFF, 0xFFFFFF},
        {D3DMULTISAMPLE_2_SAMPLES, 0, 0x2, 0x808080},   {D3DMULTISAMPLE_8_SAMPLES, 0, 0x0F, 0x808080},
        {D3DMULTISAMPLE_NONMASKABLE, 1, 0x1, 0xFFFFFF},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.type) + " mask " + std::to_string(k.mask));
        CreateMultisampled(k.type, k.quality);
        ASSERT_NE(device_, nullptr);
        Clear(0);
        device_->SetRenderState(D3DRS_MULTISAMPLEMASK, k.mask);
        const D3DCOLOR w = 0xFFFFFFFF;
        Draw({{-1, -1, 0.5f, 1, w}, {kW + 1.0f, -1, 0.5f, 1, w}, {-1, kH + 1.0f, 0.5f, 1, w}});
        Draw({{kW + 1.0f, -1, 0.5f, 1, w}, {kW + 1.0f, kH + 1.0f, 0.5f, 1, w}, {-1, kH + 1.0f, 0.5f, 1, w}});
        const auto pixels = Resolved();
        EXPECT_EQ(std::count(pixels.begin(), pixels.end(), k.expected), ptrdiff_t(pixels.size()));
        Release();
    }

    // Without antialiasing, edge pixels are all or nothing, as with one sample a pixel.
    CreateMultisampled(D3DMULTISAMPLE_4_SAMPLES);
    device_->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, FALSE);
    Clear(0);
    Draw(
        {{3.3f, 2.6f, 0.5f, 1, 0xFFFFFFFF}, {144.1f, 29.2f, 0.5f, 1, 0xFFFFFFFF}, {12.7f, 89.4f, 0.5f, 1, 0xFFFFFFFF}});
    for (uint32_t p : Resolved()) EXPECT_TRUE(p == 0 || p == 0xFFFFFF) << std::hex << p;
}

// StretchRect into a multisampled target copies the samples themselves,
// from a surface of the same samples and without stretching; the copy then
// resolves as its source does.
TEST_F(MultisampleTest, StretchRectCopiesSamplesBetweenTargetsOfOneCount) {
    CreateMultisampled(D3DMULTISAMPLE_4_SAMPLES);
    Clear(0xFF000000);
    Draw(
        {{3.3f, 2.6f, 0.5f, 1, 0xFFFF8040}, {144.1f, 29.2f, 0.5f, 1, 0xFF40FF80}, {12.7f, 89.4f, 0.5f, 1, 0xFF8040FF}});
    const auto straight = Resolved();
    IDirect3DSurface9 *back = nullptr, *four = nullptr, *two = nullptr;
    device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    ASSERT_EQ(device_->CreateRenderTarget(kW, kH, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_4_SAMPLES, 0, FALSE, &four, nullptr),
              D3D_OK);
    ASSERT_EQ(device_->CreateRenderTarget(kW, kH, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_2_SAMPLES, 0, FALSE, &two, nullptr),
              D3D_OK);
    EXPECT_EQ(device_->StretchRect(back, nullptr, four, nullptr, D3DTEXF_NONE), D3D_OK);
    const RECT half{0, 0, LONG(kW / 2), LONG(kH / 2)};
    EXPECT_EQ(device_->StretchRect(back, nullptr, four, &half, D3DTEXF_NONE), D3DERR_INVALIDCALL) << "stretched";
    EXPECT_EQ(device_->StretchRect(back, nullptr, two, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL) << "other count";
    // The copy in the back buffer's place: the back buffer cleared first, then the copy back.
    Clear(0xFFFFFFFF);
    EXPECT_EQ(device_->StretchRect(four, nullptr, back, nullptr, D3DTEXF_NONE), D3D_OK);
    EXPECT_EQ(Resolved(), straight);
    two->Release();
    four->Release();
    back->Release();
}

// Present shows the mean of each pixel's samples: as each tile is finished,
// or from the stored samples when they were drawn before (here, flushed by
// a StretchRect).
TEST_F(MultisampleTest, PresentShowsTheResolvedPicture) {
    RECT client{};
    GetClientRect(window_, &client);
    const UINT w = UINT(client.right), h = UINT(client.bottom);
    CreateMultisampled(D3DMULTISAMPLE_4_SAMPLES, 0, w, h);
    const Vertex a{3.3f, 2.6f, 0.5f, 1, 0xFFFF8040}, b{w - 4.1f, h * 0.3f, 0.5f, 1, 0xFF40FF80},
        c{w * 0.4f, h - 2.7f, 0.5f, 1, 0xFF8040FF};
    auto shown = [&] {
        std::vector<uint32_t> pixels;
        HDC dc = GetDC(window_);
        for (UINT y = 0; y < h; ++y)
            for (UINT x = 0; x < w; ++x) {
                const COLORREF p = GetPixel(dc, int(x), int(y));
                pixels.push_back(uint32_t(GetRValue(p)) << 16 | uint32_t(GetGValue(p)) << 8 | GetBValue(p));
            }
        ReleaseDC(window_, dc);
        return pixels;
    };
    Clear(0xFF204060);
    Draw({a, b, c});
    device_->EndScene();
    ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    const auto fromTiles = shown();
    device_->BeginScene();
    Clear(0xFF204060);
    Draw({a, b, c});
    // Resolved reads kW x kH: compare the whole picture through a target of the client's size.
    IDirect3DSurface9 *back = nullptr, *target = nullptr, *copy = nullptr;
    device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    ASSERT_EQ(device_->CreateRenderTarget(w, h, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr),
              D3D_OK);
    ASSERT_EQ(device_->CreateOffscreenPlainSurface(w, h, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr), D3D_OK);
    EXPECT_EQ(device_->StretchRect(back, nullptr, target, nullptr, D3DTEXF_NONE), D3D_OK);
    EXPECT_EQ(device_->GetRenderTargetData(target, copy), D3D_OK);
    std::vector<uint32_t> resolved(size_t(w) * h);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x)
            resolved[size_t(y) * w + x] =
                reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] & 0xFFFFFF;
    copy->UnlockRect();
    copy->Release();
    target->Release();
    back->Release();
    device_->EndScene();
    ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    const auto fromSamples = shown();
    device_->BeginScene();
    EXPECT_GT(std::count_if(resolved.begin(), resolved.end(),
                            [&](uint32_t p) { return p != 0x204060 && p != resolved[size_t(h / 2) * w + w / 3]; }),
              100)
        << "edge pixels between the colours";
    EXPECT_EQ(fromTiles, resolved);
    EXPECT_EQ(fromSamples, resolved);
}

}  // namespace
}  // namespace d3d9test
