// The device cursor made from the system arrow: surface size from the mask
// bitmap, the hotspot, opaque pixels only where the AND mask is clear, and the
// grey mark over exactly the pattern's bits in the top-left 12 x 5 pixels.
#include <gtest/gtest.h>

#include "test_app.h"

TEST(MakeDeviceCursor, ArrowGivesItsImageSizeHotspotAndWatermarkRows) {
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(arrow, &info));
    BITMAP mask{};
    ASSERT_NE(GetObjectA(info.hbmMask, sizeof mask, &mask), 0);
    const bool monochrome = info.hbmColor == nullptr;
    const UINT width = static_cast<UINT>(mask.bmWidth);
    // A cursor without a colour bitmap stacks its AND mask above its XOR mask in one bitmap, so a
    // 32 x 64 mask there means a 32 x 32 image.
    const UINT height = static_cast<UINT>(monochrome ? mask.bmHeight / 2 : mask.bmHeight);
    // GetIconInfo hands over copies of the bitmaps, which the caller has to delete once the size
    // has been read.
    DeleteObject(info.hbmMask);
    if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);

    shell_test::Device device(nullptr, D3DPRESENT_PARAMETERS{});
    ASSERT_EQ(CRenderApp::MakeDeviceCursor(&device, arrow, false), S_OK);
    // A copy is kept because the marked call below overwrites cursorPixels, and the two images are
    // compared pixel by pixel.
    const std::vector<DWORD> plain = device.cursorPixels;
    EXPECT_EQ(device.cursorDesc.Width, width);
    EXPECT_EQ(device.cursorDesc.Height, height);
    EXPECT_EQ(device.cursorDesc.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(device.cursorDesc.Pool, D3DPOOL_SCRATCH);
    EXPECT_EQ(device.hotspotX, info.xHotspot);
    EXPECT_EQ(device.hotspotY, info.yHotspot);
    for (DWORD pixel : plain) EXPECT_TRUE(pixel == 0 || (pixel & 0xFF000000) == 0xFF000000) << std::hex << pixel;
    EXPECT_NE(std::count(plain.begin(), plain.end(), 0u), static_cast<long>(plain.size())) << "the arrow shows";

    ASSERT_EQ(CRenderApp::MakeDeviceCursor(&device, arrow, true), S_OK);
    // Bit 15 stands for column 0. 0xCCC0 is 1100 1100 1100 0000, which marks columns 0, 1, 4, 5, 8
    // and 9 in rows 0 and 4.
    const WORD rows[5] = {0xCCC0, 0xA2A0, 0xA4A0, 0xA2A0, 0xCCC0};
    for (UINT y = 0; y < height; ++y)
        for (UINT x = 0; x < width; ++x) {
            const DWORD before = plain[y * width + x];
            const bool marked = x < 12 && y < 5 && (rows[y] & (1u << (15 - x)));
            // The mark is ORed in, so a transparent 0 and an opaque black 0xFF000000 both turn
            // into 0xFF808080, while opaque white stays white.
            EXPECT_EQ(device.cursorPixels[y * width + x], marked ? before | 0xFF808080 : before) << x << "," << y;
        }
    EXPECT_EQ(device.refs, 1u) << "the surface was released";
}

TEST(MakeDeviceCursor, NoCursorFails) {
    shell_test::Device device(nullptr, D3DPRESENT_PARAMETERS{});
    EXPECT_EQ(CRenderApp::MakeDeviceCursor(&device, nullptr, true), E_FAIL);
}
