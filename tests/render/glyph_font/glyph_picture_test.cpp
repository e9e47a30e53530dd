// A line of text drawn by the glyph font on the real device, headless: the
// pixels GDI fully covers for the same text at the same place must come out
// in the text colour, the pixels it leaves empty in the cleared colour.
#include "glyph_font.h"
#include "headless_device.h"
#include "headless_host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// The host is chosen on first use, so the setting has to be in place first.
const bool kHeadless = setenv("UMBRA_HOST", "headless", 1) == 0;

constexpr UINT kWidth = 256, kHeight = 64;
constexpr int kTextX = 10, kTextY = 12;
const char kText[] = "Umbra 123";

// Coverage (0..255) of `text` drawn by GDI in 12-point bold Arial at (x, y).
std::vector<uint8_t> GdiCoverage(const char* text, int x, int y) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), (LONG)kWidth, -(LONG)kHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    uint32_t* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HFONT font = CreateFontA(-MulDiv(12, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE,
                             DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                             VARIABLE_PITCH, "Arial");
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkColor(dc, 0);
    TextOutA(dc, x, y, text, (int)strlen(text));
    std::vector<uint8_t> coverage(kWidth * kHeight);
    for (size_t i = 0; i < coverage.size(); ++i) coverage[i] = (uint8_t)(bits[i] & 0xFF);
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(font);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return coverage;
}

TEST(GlyphFontPicture, TextAppearsWhereGdiPutsItInTheTextColour) {
    ASSERT_TRUE(kHeadless);
    umbra_test::WindowedDevice w;
    ASSERT_EQ(umbra_test::CreateWindowedDevice("GlyphPicture", kWidth, kHeight, &w), D3D_OK);
    IDirect3DDevice9* device = w.device;

    CGlyphFont font("Arial", 12, GLYPHFONT_BOLD);
    ASSERT_EQ(font.CreateDeviceResources(device), S_OK);
    ASSERT_EQ(font.RestoreDeviceResources(), S_OK);
    // The caller's states, which the text must leave as they were.
    IDirect3DTexture9* callerTexture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &callerTexture, nullptr), D3D_OK);
    device->SetTexture(0, callerTexture);
    const std::pair<D3DRENDERSTATETYPE, DWORD> callerStates[] = {
        {D3DRS_ALPHABLENDENABLE, FALSE}, {D3DRS_SRCBLEND, D3DBLEND_ONE}, {D3DRS_ALPHATESTENABLE, FALSE},
        {D3DRS_CULLMODE, D3DCULL_NONE},  {D3DRS_ZENABLE, D3DZB_TRUE},    {D3DRS_FOGENABLE, TRUE},
    };
    for (const auto& [state, value] : callerStates) device->SetRenderState(state, value);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);

    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(font.DrawString((float)kTextX, (float)kTextY, 0xFFFFFF00, kText, 0), S_OK);
    EXPECT_EQ(device->EndScene(), D3D_OK);

    for (const auto& [state, value] : callerStates) {
        DWORD now = 0;
        device->GetRenderState(state, &now);
        EXPECT_EQ(now, value) << "render state " << state;
    }
    DWORD filter = 0;
    device->GetSamplerState(0, D3DSAMP_MINFILTER, &filter);
    EXPECT_EQ(filter, (DWORD)D3DTEXF_LINEAR);
    IDirect3DBaseTexture9* bound = nullptr;
    device->GetTexture(0, &bound);
    EXPECT_EQ(bound, callerTexture);
    if (bound) bound->Release();
    DWORD fvf = 0;
    device->GetFVF(&fvf);
    EXPECT_EQ(fvf, 0x144u) << "the vertex format stays set";
    device->SetTexture(0, nullptr);
    callerTexture->Release();

    const std::vector<uint32_t> picture = umbra_test::ReadRenderTarget(device, kWidth, kHeight);
    ASSERT_EQ(picture.size(), size_t(kWidth) * kHeight);

    // The glyph font puts each character's GDI origin at the pen position, so
    // GDI drawing the whole line at the same point is the expected picture.
    const std::vector<uint8_t> coverage = GdiCoverage(kText, kTextX, kTextY);
    int inked = 0;
    for (UINT y = 0; y < kHeight; ++y) {
        for (UINT x = 0; x < kWidth; ++x) {
            const uint32_t pixel = picture[y * kWidth + x] & 0xFFFFFF;
            const uint8_t c = coverage[y * kWidth + x];
            if (c == 255) {
                ++inked;
                ASSERT_EQ(pixel, 0xFFFF00u) << "glyph pixel at " << x << "," << y;
            } else if (c == 0) {
                ASSERT_EQ(pixel, 0x0000FFu) << "background pixel at " << x << "," << y;
            }
        }
    }
    EXPECT_GT(inked, 60);

    font.ReleaseVolatileResources();
    font.DestroyDeviceResources();
    EXPECT_EQ(device->Release(), 0u) << "the font leaves no device object behind";
    w.d3d->Release();
    DestroyWindow(w.window);
}

}  // namespace
