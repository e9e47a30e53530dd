// The settings dialog on the headless host over a scripted Direct3D object:
// OK at once gives back the settings it was given, Esc and the close button
// cancel, the Fullscreen radio switches the choice to a fullscreen one, and a
// new resolution keeps the refresh rate when it offers it. The script drives
// the dialog's keyboard while Show runs its modal loop.
#include "dialog_harness.h"

#include <filesystem>

#include "../fake_direct3d.h"
#include "device/startup_choice.h"

namespace {

// The enumerator points at `d3d`, and the settings point into the enumerator's tree. Members are
// destroyed in reverse order, so neither outlives what it refers to.
struct SettingsDialog : ::testing::Test {
    FakeDirect3D d3d;
    CDeviceEnumerator enumerator;
    DeviceSettings settings{};
    std::filesystem::path script;

    // The adapters and any scripted answers must be in `d3d` before this call, because enumeration
    // reads them here. The windowed pick comes last and leaves `settings.windowed` true; a test
    // that wants fullscreen changes it afterwards.
    void Build(bool depth = true) {
        enumerator.d3d = &d3d;
        enumerator.needsDepthBuffer = depth;
        // One stencil bit is the smallest demand that rules out depth formats without stencil;
        // without a depth buffer there is nothing to demand.
        enumerator.stencilBitsMin = depth ? 1 : 0;
        ASSERT_EQ(enumerator.BuildAdapterList(), S_OK);
        ASSERT_TRUE(PickFullscreenSettings(&d3d, enumerator, settings, false, false));
        ASSERT_TRUE(PickWindowedSettings(&d3d, enumerator, settings, false, false));
    }
    // The dialog object lives only inside this call, so its settings are copied out before it
    // returns. That happens after a cancel too, so the answer, not the result, tells how the
    // dialog ended.
    INT_PTR Show(const std::string& lines, DeviceSettings* result) {
        script = dialog_test::UseScript(lines);
        CSettingsDialog dialog(&enumerator, &settings);
        const INT_PTR answer = dialog.Show(nullptr);
        dialog.CopySettings(result);
        return answer;
    }
    // The path is the one from the last Show. Removing a file that does not exist only returns
    // false, so a script that is already gone does no harm here.
    void TearDown() override { std::filesystem::remove(script); }
};

}  // namespace

TEST_F(SettingsDialog, OkAtOnceGivesBackTheWindowedSettings) {
    d3d.adapters = {TypicalAdapter()};
    Build();
    DeviceSettings result{};
    EXPECT_EQ(Show("wait 3\nkey VK_RETURN\n", &result), IDOK);
    // Full equality is the point: filling the lists and reading the selections back must not shift
    // any value.
    dialog_test::ExpectSameSettings(result, settings);
}

TEST_F(SettingsDialog, OkAtOnceGivesBackTheFullscreenSettings) {
    d3d.adapters = {TypicalAdapter()};
    Build();
    // Build leaves the settings windowed, so the flag is turned here to make the dialog open with
    // the fullscreen block.
    settings.windowed = false;
    DeviceSettings result{};
    EXPECT_EQ(Show("wait 3\nkey VK_RETURN\n", &result), IDOK);
    dialog_test::ExpectSameSettings(result, settings);
}

// The headless host reads its script once per process, so each way out is a test.
TEST_F(SettingsDialog, EscapeCancels) {
    d3d.adapters = {TypicalAdapter()};
    Build();
    DeviceSettings result{};
    // The Return after Esc is a way out: if Esc did not close the dialog, Return would end it with
    // IDOK and the test would fail instead of waiting in the modal loop.
    EXPECT_EQ(Show("wait 3\nkey VK_ESCAPE\nwait 3\nkey VK_RETURN\n", &result), IDCANCEL);
}

TEST_F(SettingsDialog, TheCloseButtonCancels) {
    d3d.adapters = {TypicalAdapter()};
    Build();
    DeviceSettings result{};
    // As with Esc, the later Return ends a dialog that ignored the close request, and the wrong
    // answer then shows up as a failure.
    EXPECT_EQ(Show("wait 3\nclose\nwait 3\nkey VK_RETURN\n", &result), IDCANCEL);
}

TEST_F(SettingsDialog, FullscreenRadioSwitchesToAFullscreenChoiceAtTheChosenMode) {
    d3d.adapters = {TypicalAdapter()};
    Build();
    DeviceSettings result{};
    // Alt stays down while F is pressed, which makes the letter a mnemonic for the radio button
    // and not a plain key.
    EXPECT_EQ(Show("wait 3\nkey down VK_MENU\nkey F\nkey up VK_MENU\nwait 3\nkey VK_RETURN\n", &result), IDOK);
    EXPECT_FALSE(result.windowed);
    // The next checks read through this pointer, so a missing combination has to end the test
    // here.
    ASSERT_NE(result.fsCombo, nullptr);
    EXPECT_FALSE(result.fsCombo->windowed);
    EXPECT_EQ(result.fsCombo->backBufferFormat, settings.fsCombo->backBufferFormat);
    EXPECT_EQ(result.fsDisplayMode.Width, 1024u);
    EXPECT_EQ(result.fsDisplayMode.Height, 768u);
    EXPECT_EQ(result.fsDisplayMode.RefreshRate, 60u);
    EXPECT_EQ(result.winCombo, settings.winCombo) << "the windowed block stays as it was";
    EXPECT_EQ(result.winDepthFormat, settings.winDepthFormat);
    EXPECT_EQ(result.fsDepthFormat, settings.fsDepthFormat);
    EXPECT_EQ(result.fsPresentInterval, settings.fsPresentInterval);
}

namespace {

// Opens the dialog fullscreen at 1024x768 at 75 Hz over these modes, picks the
// smaller resolution (Alt+R focuses its list, Up moves to 800 by 600) and
// returns the refresh rate that OK gives back.
UINT RateAfterPickingTheSmallerResolution(SettingsDialog& t, std::vector<D3DDISPLAYMODE> modes) {
    FakeAdapter adapter = TypicalAdapter();
    // A fullscreen pick prefers a mode equal to the desktop mode. A 75 Hz desktop thus makes Build
    // start at 1024x768 at 75 Hz, as long as `modes` contains that mode.
    adapter.desktop = Mode(1024, 768, 75);
    adapter.modes = std::move(modes);
    t.d3d.adapters = {adapter};
    t.Build();
    t.settings.windowed = false;
    // The starting rate is checked because a result of 75 would say nothing about keeping the rate
    // if the dialog had not begun with it.
    EXPECT_EQ(t.settings.fsDisplayMode.RefreshRate, 75u);
    DeviceSettings result{};
    // A single Up moves one row, so 800x600 has to be listed directly before 1024x768.
    EXPECT_EQ(t.Show("wait 3\nkey down VK_MENU\nkey R\nkey up VK_MENU\nkey VK_UP\nwait 3\nkey VK_RETURN\n", &result),
              IDOK);
    EXPECT_EQ(result.fsDisplayMode.Width, 800u);
    EXPECT_EQ(result.fsDisplayMode.Height, 600u);
    return result.fsDisplayMode.RefreshRate;
}

}  // namespace

TEST_F(SettingsDialog, NewResolutionKeepsTheRefreshRateWhenOffered) {
    // 800x600 offers 60 and 75. The current 75 is among them and stays, although 60 comes first.
    EXPECT_EQ(RateAfterPickingTheSmallerResolution(
                  *this, {Mode(800, 600, 60), Mode(800, 600, 75), Mode(1024, 768, 60), Mode(1024, 768, 75)}),
              75u);
}

TEST_F(SettingsDialog, NewResolutionWithoutTheRefreshRateTakesTheLowest) {
    // 800x600 offers 60 and 70 but not 75. The result is 60, so the lowest rate is taken and not
    // the nearest one, which would be 70.
    EXPECT_EQ(RateAfterPickingTheSmallerResolution(
                  *this, {Mode(800, 600, 60), Mode(800, 600, 70), Mode(1024, 768, 60), Mode(1024, 768, 75)}),
              60u);
}

// The casts make values outside the tables, which must give a fallback text instead of reading
// past a table's end. For example, 17 is one above D3DMULTISAMPLE_16_SAMPLES.
TEST(SettingsDialogNames, TablesNameValuesAndFallBackForOthers) {
    EXPECT_STREQ(DeviceTypeText(D3DDEVTYPE_HAL), "D3DDEVTYPE_HAL");
    EXPECT_STREQ(DeviceTypeText(D3DDEVTYPE_SW), "D3DDEVTYPE_SW");
    EXPECT_STREQ(DeviceTypeText(static_cast<D3DDEVTYPE>(9)), "Unknown devType");
    EXPECT_STREQ(SampleTypeText(D3DMULTISAMPLE_NONMASKABLE), "D3DMULTISAMPLE_NONMASKABLE");
    EXPECT_STREQ(SampleTypeText(D3DMULTISAMPLE_16_SAMPLES), "D3DMULTISAMPLE_16_SAMPLES");
    EXPECT_STREQ(SampleTypeText(static_cast<D3DMULTISAMPLE_TYPE>(17)), "Unknown Multisample Type");
    EXPECT_STREQ(VertexProcessingText(PURE_HARDWARE_VP), "PURE_HARDWARE_VP");
    EXPECT_STREQ(VertexProcessingText(static_cast<VertexProcessingMode>(4)), "Unknown VertexProcessingType");
    EXPECT_STREQ(PresentIntervalText(D3DPRESENT_INTERVAL_IMMEDIATE), "D3DPRESENT_INTERVAL_IMMEDIATE");
    EXPECT_STREQ(PresentIntervalText(D3DPRESENT_INTERVAL_DEFAULT), "D3DPRESENT_INTERVAL_DEFAULT");
    // The present intervals are single bits, and 5 combines those of ONE and THREE, so it matches
    // no named interval.
    EXPECT_STREQ(PresentIntervalText(5), "Unknown PresentInterval");
}

namespace {

// NONE (1 level), 2 samples (3 levels), 4 samples (1 level); D24S8 cannot take 4 samples.
void MultisampleAnswers(FakeDirect3D& d3d) {
    // The same callback answers for back buffer and depth formats, with `surface` telling them
    // apart. For 4 samples a back buffer format gets 1 level and D24S8 gets 0, so the type works
    // for the one and conflicts with the other.
    d3d.multisample = [](UINT, D3DDEVTYPE, D3DFORMAT surface, BOOL, D3DMULTISAMPLE_TYPE type, DWORD* q) {
        DWORD levels = 0;
        if (type == D3DMULTISAMPLE_NONE)
            levels = 1;
        else if (type == D3DMULTISAMPLE_2_SAMPLES)
            levels = 3;
        else if (type == D3DMULTISAMPLE_4_SAMPLES && surface != D3DFMT_D24S8)
            levels = 1;
        // The value is a count of levels, so the highest usable quality is one less. It is written
        // on failure too, as 0, and skipped when the caller passes no pointer.
        if (q) *q = levels;
        return levels > 0;
    };
}

}  // namespace

TEST_F(SettingsDialog, AllThreeQualityLevelsOfAMultisampleTypeAreOffered) {
    d3d.adapters = {TypicalAdapter()};
    // The answers are installed before Build so that enumeration already works with them.
    MultisampleAnswers(d3d);
    Build();
    settings.winSampleType = D3DMULTISAMPLE_2_SAMPLES;
    // The type has 3 levels, so 2 is the highest valid quality. An off-by-one in filling the list
    // would lose exactly this one.
    settings.winSampleQuality = 2;
    DeviceSettings result{};
    EXPECT_EQ(Show("wait 3\nkey VK_RETURN\n", &result), IDOK);
    EXPECT_EQ(result.winSampleType, D3DMULTISAMPLE_2_SAMPLES);
    EXPECT_EQ(result.winSampleQuality, 2u) << "level 2 is listed, so it is kept";
}

TEST_F(SettingsDialog, MultisampleTypeInConflictWithTheDepthFormatIsNotOffered) {
    d3d.adapters = {TypicalAdapter()};
    MultisampleAnswers(d3d);
    Build();
    // The conflict exists only with this depth format, so the test has no meaning if Build picked
    // another.
    ASSERT_EQ(settings.winDepthFormat, D3DFMT_D24S8);
    // Set by hand after the pick, to give the dialog a type that it cannot list and so has to
    // replace.
    settings.winSampleType = D3DMULTISAMPLE_4_SAMPLES;
    DeviceSettings result{};
    EXPECT_EQ(Show("wait 3\nkey VK_RETURN\n", &result), IDOK);
    EXPECT_EQ(result.winSampleType, D3DMULTISAMPLE_NONE) << "4 samples is hidden with D24S8: the first type instead";
}

TEST_F(SettingsDialog, DeviceWithoutFullscreenCombinationsKeepsTheWindowedChoice) {
    d3d.adapters = {TypicalAdapter()};
    enumerator.d3d = &d3d;
    // Build is not used in this test because it asserts that a fullscreen pick succeeds, which
    // cannot happen without fullscreen combinations.
    enumerator.windowedOnly = true;
    ASSERT_EQ(enumerator.BuildAdapterList(), S_OK);
    ASSERT_TRUE(PickWindowedSettings(&d3d, enumerator, settings, false, false));
    DeviceSettings result{};
    // These are the keys that switch to fullscreen on a device with such combinations; here they
    // must leave the mode alone.
    EXPECT_EQ(Show("wait 3\nkey down VK_MENU\nkey F\nkey up VK_MENU\nwait 3\nkey VK_RETURN\n", &result), IDOK);
    EXPECT_TRUE(result.windowed) << "the Fullscreen radio is disabled";
    EXPECT_EQ(result.winCombo, settings.winCombo);
    // No fullscreen pick was made, so the pointer is still null, and the dialog has to open and
    // close with it like that.
    EXPECT_EQ(result.fsCombo, nullptr);
}
