// The statistics texts: the frame-rate line's format and update window, its
// format, depth and multisample parts, and the device description's parts and
// length bound.
#include <gtest/gtest.h>

#include <cstring>

#include "test_app.h"

using shell_test::TestApp;

namespace {

// The counter's reading, at one million ticks a second; the tests set it before each update.
int64_t micros = 0;
BOOL WINAPI MicroFrequency(LARGE_INTEGER* f) {
    f->QuadPart = 1000000;
    return TRUE;
}
BOOL WINAPI MicroCounter(LARGE_INTEGER* c) {
    c->QuadPart = micros;
    return TRUE;
}
DWORD WINAPI NoMillis() { return 0; }

// Fills by hand the settings and back buffer fields that the text is built from, so no device has
// to be started. SetUp runs after `app` is constructed, which lets its clock replace the ticking
// one.
struct Statistics : ::testing::Test {
    TestApp app;
    void SetUp() override {
        const FrameTimeSource source = {MicroFrequency, MicroCounter, NoMillis};
        SetFrameTimeSource(&source);
        app.settings.windowed = true;
        app.settings.winDisplayMode = {1024, 768, 60, D3DFMT_X8R8G8B8};
        app.settings.winDepthFormat = D3DFMT_D24S8;
        app.settings.winSampleType = D3DMULTISAMPLE_NONE;
        app.backBufferDesc.Width = 500;
        app.backBufferDesc.Height = 375;
        app.backBufferDesc.Format = D3DFMT_X8R8G8B8;
        app.enumerator.needsDepthBuffer = true;
    }
    // 60 frames in just over one second after a first update at 10 s.
    void SixtyFrames() {
        micros = 10000000;
        app.UpdateStatistics();
        // The 59 updates run from 10.016 s to 10.944 s, all within a second of the first, so they
        // are counted without changing the text.
        for (int i = 1; i < 60; ++i) {
            micros = 10000000 + i * 16000;
            app.UpdateStatistics();
        }
        // Two microseconds beyond the full second, because exactly one second does not yet update
        // the text. The rate is 60 / 1.000002, which prints as 60.00.
        micros = 11000002;
        app.UpdateStatistics();
    }
};

}  // namespace

TEST_F(Statistics, SixtyFramesInASecondGiveTheExampleLine) {
    SixtyFrames();
    EXPECT_STREQ(app.frameText, "60.00 fps (500x375), X8R8G8B8 (D24S8)");
}

TEST_F(Statistics, TextStaysUntilMoreThanASecondHasPassed) {
    micros = 10000000;
    // One frame over the ten seconds since reading zero gives 1 / 10 = 0.10.
    app.UpdateStatistics();
    EXPECT_STREQ(app.frameText, "0.10 fps (500x375), X8R8G8B8 (D24S8)") << "the first call always updates";
    // With a changed width, any rebuilding of the line would show. The next update comes exactly
    // one second after the first, so the old 500 must remain.
    app.backBufferDesc.Width = 640;
    micros = 11000000;
    app.UpdateStatistics();
    EXPECT_STREQ(app.frameText, "0.10 fps (500x375), X8R8G8B8 (D24S8)");
}

TEST_F(Statistics, FormatDepthAndMultisampleParts) {
    struct Case {
        D3DFORMAT backBuffer;
        bool depth;
        D3DMULTISAMPLE_TYPE samples;
        const char* text;
    };
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, true, D3DMULTISAMPLE_NONE, "backbuf A8R8G8B8, adapter X8R8G8B8 (D24S8)"},
        {D3DFMT_X8R8G8B8, false, D3DMULTISAMPLE_NONMASKABLE, "X8R8G8B8 (Nonmaskable Multisample)"},
        {D3DFMT_X8R8G8B8, false, D3DMULTISAMPLE_4_SAMPLES, "X8R8G8B8 (4x Multisample)"},
        {D3DFMT_X8R8G8B8, true, D3DMULTISAMPLE_16_SAMPLES, "X8R8G8B8 (D24S8) (16x Multisample)"},
    };
    // Each case moves two seconds on (12, 14, 16, 18), past the one-second window, so every update
    // rebuilds the text.
    int64_t second = 10;
    for (const Case& c : cases) {
        app.backBufferDesc.Format = c.backBuffer;
        app.enumerator.needsDepthBuffer = c.depth;
        app.settings.winSampleType = c.samples;
        micros = (second += 2) * 1000000;
        app.UpdateStatistics();
        // The first "), " closes the size, so the comparison starts three characters later and
        // leaves out the rate, which this test does not check.
        const char* afterRate = std::strstr(app.frameText, "), ");
        ASSERT_NE(afterRate, nullptr);
        EXPECT_STREQ(afterRate + 3, c.text);
    }
}

// The widest parts are chosen together: with both long format names, the depth format and the
// multisample note, the line would run to about 104 characters.
TEST_F(Statistics, LongLinesAreCutTo89Characters) {
    app.backBufferDesc.Format = D3DFMT_A16B16G16R16F;
    app.settings.winDisplayMode.Format = D3DFMT_A32B32G32R32F;
    app.settings.winSampleType = D3DMULTISAMPLE_NONMASKABLE;
    app.backBufferDesc.Width = 100000;
    app.backBufferDesc.Height = 100000;
    micros = 5000000000000;
    app.UpdateStatistics();
    EXPECT_EQ(std::strlen(app.frameText), 89u);
}

// The adapter's description appears for HAL only, and REF marks its processing as simulated; SW
// has neither.
TEST(DeviceText, TypeProcessingAndAdapterParts) {
    struct Case {
        D3DDEVTYPE type;
        DWORD flags;
        const char* text;
    };
    const Case cases[] = {
        {D3DDEVTYPE_HAL, 0x50, "HAL (pure hw vp): Card"},     {D3DDEVTYPE_HAL, 0x40, "HAL (hw vp): Card"},
        {D3DDEVTYPE_HAL, 0x80, "HAL (mixed vp): Card"},       {D3DDEVTYPE_HAL, 0x20, "HAL (sw vp): Card"},
        {D3DDEVTYPE_REF, 0x50, "REF (simulated pure hw vp)"}, {D3DDEVTYPE_REF, 0x40, "REF (simulated hw vp)"},
        {D3DDEVTYPE_REF, 0x80, "REF (simulated mixed vp)"},   {D3DDEVTYPE_SW, 0x20, "SW (sw vp)"},
    };
    TestApp app;
    AdapterRecord adapter;
    std::strcpy(adapter.identifier.Description, "Card");
    for (const Case& c : cases) {
        app.BuildDeviceText(c.type, c.flags, &adapter);
        EXPECT_STREQ(app.deviceText, c.text);
    }
    // A 300-character name exceeds the bound on its own. The prefix "HAL (pure hw vp): " takes 18
    // characters, so comparing 21 also checks that the name begins right after it and that the cut
    // falls at the end.
    std::memset(adapter.identifier.Description, 'x', 300);
    app.BuildDeviceText(D3DDEVTYPE_HAL, 0x50, &adapter);
    EXPECT_EQ(std::strlen(app.deviceText), 89u);
    EXPECT_EQ(std::strncmp(app.deviceText, "HAL (pure hw vp): xxx", 21), 0);
}
