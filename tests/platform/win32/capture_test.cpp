// Pictures of windows on the headless host: the capture holds the menu bar
// above the client area, an open drop-down shows over the client, and the
// same script gives the same picture every time.
#include <windows.h>

#include "headless_script.h"
#include "umbra/win32_bridge.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Runs a scripted window, saves pictures of it as PNG files and checks single pixels or whole
// files. RunScript starts the host, creates the window and then handles messages or presents a red
// picture until the window is gone; after that the captures are read back from disk. The scripts
// hold no closing step, so the loop relies on the window going away once the script has run out.
// The window procedure leaves everything to DefWindowProcA, including the menu keys.
LRESULT CALLBACK Plain(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    // Pixels are three bytes each, row by row from the top, and come back as 0xRRGGBB. In a
    // picture 200 wide, At(199, 20) starts at byte (20 * 200 + 199) * 3 = 12597. There is no range
    // check, so callers assert the picture's size first.
    uint32_t At(int x, int y) const {
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return (p[0] << 16) | (p[1] << 8) | p[2];
    }
};

// Asks for three channels whatever the file holds. If it cannot be read, rgb stays empty, which
// the size checks in the tests catch before a pixel is read.
Picture Load(const std::string& file) {
    Picture p;
    int n = 0;
    unsigned char* data = stbi_load(file.c_str(), &p.width, &p.height, &n, 3);
    if (data) p.rgb.assign(data, data + static_cast<size_t>(p.width) * p.height * 3);
    stbi_image_free(data);
    return p;
}

std::string Dir() { return ::testing::TempDir(); }

// Runs one window through a script: a red picture presented into the client
// area, then the script's captures.
void RunScript(const std::string& name, const std::string& script) {
    setenv("UMBRA_CLOCK", "virtual:16", 1);
    umbra_test::StartHeadlessScript("capture_" + name + "_", script);
    // A window class stays registered for the life of the process and a second registration of the
    // name would fail, while RunScript is called several times.
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = Plain;
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = "Capture";
        registered = RegisterClassA(&wc) != 0;
    }
    HWND w = CreateWindowExA(0, "Capture", "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, 200,
                             170, nullptr, LoadMenuA(nullptr, MAKEINTRESOURCEA(141)), nullptr, nullptr);
    ASSERT_TRUE(w);
    std::vector<uint32_t> red(100 * 75, 0xFF0000);
    MSG m;
    while (IsWindow(w)) {
        if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        } else if (IsWindow(w)) {
            // 400 is the row pitch: 100 pixels of 4 bytes. With a menu bar of 20, the client area
            // is 200 by 150, so the picture is stretched to twice its size.
            umbra::win32::PresentToClient(w, red.data(), 100, 75, 400, false);
        }
    }
    // Leaves no old messages in the queue for the next run in this process.
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {}
}

TEST(Capture, HoldsTheMenuBarAboveTheStretchedClientPicture) {
    RunScript("plain", "wait 3\ncapture " + Dir() + "/plain.png\n");
    Picture p = Load(Dir() + "/plain.png");
    ASSERT_EQ(p.width, 200);
    ASSERT_EQ(p.height, 170);
    const int bar = GetSystemMetrics(SM_CYMENU);
    EXPECT_EQ(p.At(150, bar / 2), GetSysColor(COLOR_MENU) & 0xFFFFFF ? 0xF0F0F0u : 0u);
    EXPECT_EQ(p.At(199, bar), 0xFF0000u);  // the picture fills the client area
    // With the top right corner above, this bottom left one shows the stretch reaching the far
    // edges both ways.
    EXPECT_EQ(p.At(0, 169), 0xFF0000u);
    // Some dark text pixels on the bar: the "File" label.
    int dark = 0;
    for (int y = 0; y < bar; ++y)
        for (int x = 0; x < 40; ++x) dark += (p.At(x, y) & 0xFF) < 0x80;
    EXPECT_GT(dark, 10);
}

TEST(Capture, AnOpenDropDownCoversTheClientAndGoesAwayAfterEsc) {
    // Two escapes are needed: the first closes the drop-down, the second leaves the menu bar.
    RunScript("menu", "wait 2\nkey VK_MENU\nkey VK_DOWN\ncapture " + Dir() +
                          "/open.png\nkey VK_ESCAPE\nkey VK_ESCAPE\nwait 2\ncapture " + Dir() + "/closed.png\n");
    Picture open = Load(Dir() + "/open.png"), closed = Load(Dir() + "/closed.png");
    ASSERT_EQ(open.width, 200);
    ASSERT_EQ(closed.width, 200);
    const int bar = GetSystemMetrics(SM_CYMENU);
    EXPECT_NE(open.At(20, bar + 10), 0xFF0000u);  // the drop-down's first item
    EXPECT_EQ(closed.At(20, bar + 10), 0xFF0000u);
}

TEST(Capture, TheSameScriptGivesTheSamePicture) {
    for (const char* run : {"a", "b"})
        RunScript(std::string("same_") + run, "wait 2\nkey VK_MENU\nkey VK_DOWN\nkey VK_DOWN\ncapture " + Dir() +
                                                  "/same_" + run + ".png\nkey VK_ESCAPE\nkey VK_ESCAPE\n");
    auto bytes = [](const std::string& f) {
        std::ifstream in(f, std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in), {});
    };
    std::vector<char> a = bytes(Dir() + "/same_a.png"), b = bytes(Dir() + "/same_b.png");
    // Two missing files would compare equal, so an empty read has to fail first.
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
}

}  // namespace
