// The automatic windowed and fullscreen choices over scripted adapters:
// hardware and same-format preference, early stop, the desktop format rule,
// the fullscreen mode rules and the defaults taken from the lists.
#include "device/startup_choice.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "fake_direct3d.h"
#include "tree_access.h"

namespace {

// Both picks write into the same `settings`, each into its own block, so a test can call one after
// the other or check that the other block stayed empty.
struct Choice : ::testing::Test {
    FakeDirect3D d3d;
    CDeviceEnumerator enumerator;
    DeviceSettings settings{};

    // Enumeration reads the scripted adapters here, so `d3d` has to be filled before the call.
    void Build() {
        enumerator.d3d = &d3d;
        ASSERT_EQ(enumerator.BuildAdapterList(), S_OK);
    }
    // The two flags restrict the device type; with both false, hardware and reference devices are
    // candidates alike. The result is false when no candidate is left.
    bool Windowed(bool requireHal = false, bool requireRef = false) {
        return PickWindowedSettings(&d3d, enumerator, settings, requireHal, requireRef);
    }
    bool Fullscreen(bool requireHal = false, bool requireRef = false) {
        return PickFullscreenSettings(&d3d, enumerator, settings, requireHal, requireRef);
    }
};

// Only these (type, back buffer, windowed) answers succeed on every adapter.
struct Offer {
    D3DDEVTYPE type;
    D3DFORMAT backBuffer;
    bool windowed;
};
// The lambda keeps its own copy of the offers, because it is called during enumeration, after this
// function has returned. It ignores the adapter number.
void OfferOnly(FakeDirect3D& d3d, std::vector<Offer> offers) {
    d3d.deviceType = [offers](UINT, D3DDEVTYPE type, D3DFORMAT af, D3DFORMAT bb, BOOL windowed) {
        // An offer that matches must also fit the display format: R5G6B5 back buffers go with
        // other display formats than X8R8G8B8, and the remaining back buffers only with X8R8G8B8.
        // So A8R8G8B8 on X8R8G8B8 succeeds, while X8R8G8B8 on R5G6B5 does not. An empty list
        // refuses everything.
        for (const Offer& o : offers)
            if (o.type == type && o.backBuffer == bb && o.windowed == (windowed != FALSE))
                return (af == D3DFMT_X8R8G8B8) == (bb != D3DFMT_R5G6B5);
        return false;
    };
}

// The typical adapter on a 16-bit desktop, which it also offers as a mode.
FakeAdapter SixteenBitDesktopAdapter() {
    FakeAdapter adapter = TypicalAdapter();
    adapter.desktop = Mode(1024, 768, 60, D3DFMT_R5G6B5);
    // The mode is appended, so the adapter's other modes come before it. A pick in this format
    // therefore cannot be explained by list order.
    adapter.modes.push_back(Mode(1024, 768, 60, D3DFMT_R5G6B5));
    return adapter;
}

}  // namespace

TEST_F(Choice, WindowedOnA32BitDesktopEndsAtHalWithTheDesktopFormatAsBackBuffer) {
    d3d.adapters = {TypicalAdapter()};
    Build();
    // The walk can end as soon as a hardware combination has the desktop format as its back
    // buffer, which is why the result is X8R8G8B8 and not an earlier back buffer such as A8R8G8B8.
    ASSERT_TRUE(Windowed());
    EXPECT_TRUE(settings.windowed);
    EXPECT_EQ(settings.winCombo->type, D3DDEVTYPE_HAL);
    EXPECT_EQ(settings.winCombo->adapterFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(settings.winCombo->backBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_TRUE(settings.winCombo->windowed);
    EXPECT_EQ(settings.winDevice, DeviceAt(AdapterAt(enumerator, 0), 0));
    EXPECT_EQ(settings.winAdapter, AdapterAt(enumerator, 0));
    EXPECT_EQ(settings.winDisplayMode.Width, 1024u);
    EXPECT_EQ(settings.winDisplayMode.Format, D3DFMT_X8R8G8B8);
    // The windowed default is IMMEDIATE, whereas the fullscreen pick takes DEFAULT.
    EXPECT_EQ(settings.winPresentInterval, static_cast<DWORD>(D3DPRESENT_INTERVAL_IMMEDIATE));
    EXPECT_EQ(settings.winVertexProcessing, PURE_HARDWARE_VP);
    EXPECT_EQ(settings.winSampleType, D3DMULTISAMPLE_NONE);
    EXPECT_EQ(settings.winSampleQuality, 0u);
    EXPECT_EQ(settings.fsCombo, nullptr) << "the fullscreen block is left alone";
}

TEST_F(Choice, WindowedOnA16BitDesktopTakesA16BitBackBuffer) {
    d3d.adapters = {SixteenBitDesktopAdapter()};
    Build();
    ASSERT_TRUE(Windowed());
    EXPECT_EQ(settings.winCombo->adapterFormat, D3DFMT_R5G6B5);
    EXPECT_EQ(settings.winCombo->backBufferFormat, D3DFMT_R5G6B5);
}

TEST_F(Choice, WindowedWithoutHardwareKeepsTheFirstCandidateWhateverItsBackBuffer) {
    d3d.adapters = {TypicalAdapter()};
    Build();
    // Requiring the reference device rules out hardware, and the early stop needs hardware. The
    // first candidate therefore stays, though its A8R8G8B8 back buffer differs from the X8R8G8B8
    // desktop.
    ASSERT_TRUE(Windowed(false, true));
    EXPECT_EQ(settings.winCombo->type, D3DDEVTYPE_REF);
    EXPECT_EQ(settings.winCombo->backBufferFormat, D3DFMT_A8R8G8B8);
}

TEST_F(Choice, SecondAdaptersHardwareReplacesFirstAdaptersReferenceButNeverTheReverse) {
    FakeAdapter refOnly = TypicalAdapter(0);
    refOnly.caps.erase(D3DDEVTYPE_HAL);
    FakeAdapter second = TypicalAdapter(1);
    FakeAdapter third = TypicalAdapter(2);
    third.caps.erase(D3DDEVTYPE_HAL);
    // The hardware adapter sits between two that have only the reference device. The first shows
    // that hardware replaces a reference choice, the third that a later reference device does not
    // take it back.
    d3d.adapters = {refOnly, second, third};
    // HAL offers only the A8R8G8B8 back buffer, so the walk does not end early.
    OfferOnly(d3d, {{D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, true},
                    {D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, false},
                    {D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8, true},
                    {D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8, false}});
    Build();
    ASSERT_TRUE(Windowed());
    // The reference devices offer the exact desktop format and the hardware does not, so this also
    // shows that device type outranks a matching back buffer.
    EXPECT_EQ(settings.winCombo->ordinal, 1u);
    EXPECT_EQ(settings.winCombo->type, D3DDEVTYPE_HAL);
    EXPECT_EQ(settings.winAdapter, AdapterAt(enumerator, 1));
    ASSERT_TRUE(Fullscreen());
    EXPECT_EQ(settings.fsCombo->ordinal, 1u);
    EXPECT_EQ(settings.fsCombo->type, D3DDEVTYPE_HAL);
}

TEST_F(Choice, WindowedCandidatesMustBeInThePrimaryDesktopFormat) {
    FakeAdapter adapter = TypicalAdapter();
    adapter.desktop = Mode(1024, 768, 60, D3DFMT_R8G8B8);  // never a display format
    d3d.adapters = {adapter};
    Build();
    // A value that differs from the zeroed start, so that a failed pick that cleared or filled the
    // block would be noticed.
    settings.winDepthFormat = D3DFMT_D32;
    EXPECT_FALSE(Windowed());
    EXPECT_EQ(settings.winCombo, nullptr);
    EXPECT_EQ(settings.winDepthFormat, D3DFMT_D32) << "a failed choice changes nothing";
    EXPECT_FALSE(settings.windowed);
    // A fullscreen device changes the display mode, so its combination need not be in the desktop
    // format as a windowed one must.
    ASSERT_TRUE(Fullscreen()) << "fullscreen can still switch to an X8R8G8B8 mode";
    EXPECT_EQ(settings.fsCombo->adapterFormat, D3DFMT_X8R8G8B8);
}

TEST_F(Choice, FullscreenEndsAtFirstHalCombinationWithDesktopFormatForBoth) {
    d3d.adapters = {TypicalAdapter()};
    Build();
    // Three things have to agree for the early stop: a hardware device, the desktop format as
    // display format, and the same format as back buffer.
    ASSERT_TRUE(Fullscreen());
    EXPECT_FALSE(settings.windowed);
    EXPECT_EQ(settings.fsCombo->type, D3DDEVTYPE_HAL);
    EXPECT_FALSE(settings.fsCombo->windowed);
    EXPECT_EQ(settings.fsCombo->adapterFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(settings.fsCombo->backBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(settings.fsPresentInterval, static_cast<DWORD>(D3DPRESENT_INTERVAL_DEFAULT));
    EXPECT_EQ(settings.fsSampleQuality, 0u);
    EXPECT_EQ(settings.winCombo, nullptr);
}

TEST_F(Choice, FullscreenPrefersTheDesktopFormatOverAnEarlierOne) {
    d3d.adapters = {SixteenBitDesktopAdapter()};
    Build();
    ASSERT_TRUE(Fullscreen());
    // The X8R8G8B8 modes come earlier and also have hardware combinations with equal formats. They
    // must not end the walk, because the desktop is R5G6B5.
    EXPECT_EQ(settings.fsCombo->adapterFormat, D3DFMT_R5G6B5);
    EXPECT_EQ(settings.fsCombo->backBufferFormat, D3DFMT_R5G6B5);
    EXPECT_EQ(settings.fsDisplayMode.Format, D3DFMT_R5G6B5);
}

TEST_F(Choice, FullscreenModeIsTheDesktopModeOrTheNearestOfItsWidth) {
    struct Case {
        const char* what;
        D3DDISPLAYMODE desktop;
        std::vector<D3DDISPLAYMODE> modes;
        D3DDISPLAYMODE expected;
    };
    // The rows go from the best match to the weakest. At 1024x768, a 75 Hz desktop takes 75
    // although 85 is offered; a 60 Hz desktop with only 75 and 85 takes 85. Without that height,
    // 1024x640 wins over 1024x600 as the later mode of the width. Without that width, the first
    // X8R8G8B8 mode, 640x480, is taken and not the closer 800x600.
    const Case cases[] = {
        {"exact desktop mode",
         Mode(1024, 768, 75),
         {Mode(640, 480, 60), Mode(1024, 768, 60), Mode(1024, 768, 75), Mode(1024, 768, 85)},
         Mode(1024, 768, 75)},
        {"desktop rate missing: highest rate of the size",
         Mode(1024, 768, 60),
         {Mode(640, 480, 60), Mode(1024, 768, 75), Mode(1024, 768, 85)},
         Mode(1024, 768, 85)},
        {"desktop size missing: last mode of the desktop width",
         Mode(1024, 768, 60),
         {Mode(640, 480, 60), Mode(1024, 600, 60), Mode(1024, 640, 70), Mode(1280, 1024, 60)},
         Mode(1024, 640, 70)},
        {"no mode of the desktop width: the first mode of the format",
         Mode(1024, 768, 60),
         {Mode(640, 480, 60), Mode(640, 480, 60, D3DFMT_R5G6B5), Mode(800, 600, 60)},
         Mode(640, 480, 60)},
    };
    // Each row gets its own Direct3D object, enumerator and settings, so no tree or choice carries
    // over from the row before.
    for (const Case& c : cases) {
        FakeDirect3D fresh;
        FakeAdapter adapter = TypicalAdapter();
        adapter.desktop = c.desktop;
        adapter.modes = c.modes;
        fresh.adapters = {adapter};
        CDeviceEnumerator e;
        e.d3d = &fresh;
        ASSERT_EQ(e.BuildAdapterList(), S_OK);
        DeviceSettings s{};
        ASSERT_TRUE(PickFullscreenSettings(&fresh, e, s, false, false)) << c.what;
        EXPECT_EQ(s.fsDisplayMode.Width, c.expected.Width) << c.what;
        EXPECT_EQ(s.fsDisplayMode.Height, c.expected.Height) << c.what;
        EXPECT_EQ(s.fsDisplayMode.RefreshRate, c.expected.RefreshRate) << c.what;
        EXPECT_EQ(s.fsDisplayMode.Format, c.expected.Format) << c.what;
    }
}

TEST_F(Choice, DefaultDepthFormatForOneStencilBitIsTheFirstSupportedInOrder) {
    struct Case {
        std::vector<D3DFORMAT> supported;
        D3DFORMAT expected;
    };
    // With all three stencil formats supported, D15S1 wins although the others have more depth
    // bits, and the order in `supported` plays no part. In the last row D16 is supported too but
    // has no stencil bits, so it cannot meet the minimum of one.
    const Case cases[] = {
        {{D3DFMT_D15S1, D3DFMT_D24S8, D3DFMT_D24X4S4}, D3DFMT_D15S1},
        {{D3DFMT_D24S8, D3DFMT_D24X4S4}, D3DFMT_D24S8},
        {{D3DFMT_D24X4S4, D3DFMT_D16}, D3DFMT_D24X4S4},
    };
    for (const Case& c : cases) {
        FakeDirect3D fresh;
        fresh.adapters = {TypicalAdapter()};
        // A separate copy for the lambda to capture, so that the callback owns its list.
        const auto supported = c.supported;
        // The adapter, device type and display format are ignored, so the answer depends on the
        // depth format alone and is the same for windowed and fullscreen.
        fresh.depthFormat = [supported](UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT depth) {
            return std::find(supported.begin(), supported.end(), depth) != supported.end();
        };
        CDeviceEnumerator e;
        e.d3d = &fresh;
        // Both limits are set before the list is built, since enumeration decides which depth
        // formats a combination gets.
        e.needsDepthBuffer = true;
        e.stencilBitsMin = 1;
        ASSERT_EQ(e.BuildAdapterList(), S_OK);
        DeviceSettings s{};
        ASSERT_TRUE(PickWindowedSettings(&fresh, e, s, false, false));
        ASSERT_TRUE(PickFullscreenSettings(&fresh, e, s, false, false));
        EXPECT_EQ(s.winDepthFormat, c.expected);
        EXPECT_EQ(s.fsDepthFormat, c.expected);
    }
}

TEST_F(Choice, NothingToChooseLeavesSettingsUntouched) {
    d3d.adapters = {TypicalAdapter()};
    Build();
    // This and the width of 7 below differ from the zeroed start; a pick that reset the settings
    // on failure would otherwise go unseen.
    settings.windowed = true;
    settings.fsDisplayMode.Width = 7;
    // A device has one type, so the two demands together exclude every candidate, whatever the
    // adapter offers.
    EXPECT_FALSE(Windowed(true, true)) << "no device is both HAL and REF";
    EXPECT_FALSE(Fullscreen(true, true));
    EXPECT_TRUE(settings.windowed);
    EXPECT_EQ(settings.winCombo, nullptr);
    EXPECT_EQ(settings.fsCombo, nullptr);
    EXPECT_EQ(settings.winDisplayMode.Width, 0u);
    EXPECT_EQ(settings.fsDisplayMode.Width, 7u);
}

TEST_F(Choice, StartupTakesFullscreenWhenAskedOrWhenNoWindowedChoiceExists) {
    struct Case {
        const char* what;
        std::vector<Offer> offers;  // empty: everything the adapter has
        D3DFORMAT desktopFormat;
        bool beginFullscreen;
        bool found;
        bool windowed;
    };
    // The wish for fullscreen decides only when both kinds exist. With an R8G8B8 desktop no
    // windowed combination fits, so fullscreen is taken unasked. With a single windowed offer, a
    // request for fullscreen still ends in a window, and the call counts as successful.
    const Case cases[] = {
        {"both exist", {}, D3DFMT_X8R8G8B8, false, true, true},
        {"both exist, fullscreen asked for", {}, D3DFMT_X8R8G8B8, true, true, false},
        {"no windowed choice in this desktop format", {}, D3DFMT_R8G8B8, false, true, false},
        {"windowed only, fullscreen asked for",
         {{D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, true}},
         D3DFMT_X8R8G8B8,
         true,
         true,
         true},
    };
    for (const Case& c : cases) {
        FakeDirect3D fresh;
        FakeAdapter adapter = TypicalAdapter();
        // Only the format changes; the desktop size and rate stay those of the typical adapter.
        adapter.desktop.Format = c.desktopFormat;
        fresh.adapters = {adapter};
        // An empty list given to OfferOnly would refuse everything, so the rows without offers
        // keep the fake's own answers.
        if (!c.offers.empty()) OfferOnly(fresh, c.offers);
        CDeviceEnumerator e;
        e.d3d = &fresh;
        ASSERT_EQ(e.BuildAdapterList(), S_OK) << c.what;
        DeviceSettings s{};
        EXPECT_EQ(PickStartupSettings(&fresh, e, s, c.beginFullscreen), c.found) << c.what;
        EXPECT_EQ(s.windowed, c.windowed) << c.what;
    }
    // This test puts no adapters into the fixture's `d3d`. Enumeration still succeeds with an
    // empty list, and then neither the fullscreen wish nor the windowed fallback finds a
    // candidate.
    Build();
    EXPECT_FALSE(PickStartupSettings(&d3d, enumerator, settings, true)) << "no adapter, no choice";
}
