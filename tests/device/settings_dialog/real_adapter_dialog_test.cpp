// The settings dialog over the platform's own Direct3D on the headless host,
// with the scene's constraints and two displays: the second offers larger modes
// at another rate.
#include "dialog_harness.h"

#include "device/startup_choice.h"

#include "../real_adapter.h"

using namespace dialog_test;

namespace {

// The Direct3D object, the enumerator and the settings are inherited; SetUp fills both the
// windowed and the fullscreen block, so a test can open the dialog in either mode.
struct RealTree : RealAdapterTest {
    void SetUp() override {
        // The host reads its displays on first use, after the script is set.
        UseScript("");
        Enumerate("1024x768@60,1600x1200@75");
        // Each successful pick also sets `windowed` to its own mode, so picking windowed last
        // leaves the settings in windowed mode. A failed ASSERT here keeps the test body from
        // running.
        ASSERT_TRUE(PickFullscreenSettings(d3d, enumerator, settings, false, false));
        ASSERT_TRUE(PickWindowedSettings(d3d, enumerator, settings, false, false));
    }
};

}  // namespace

TEST_F(RealTree, OkAtOnceReturnsTheSettingsGivenInEitherMode) {
    for (bool windowed : {true, false}) {
        SCOPED_TRACE(windowed ? "windowed" : "fullscreen");
        // Both blocks are already filled, so flipping this flag is enough to open the dialog in
        // the other mode.
        settings.windowed = windowed;
        UseScript(kOk);
        CSettingsDialog dialog(&enumerator, &settings);
        ASSERT_EQ(dialog.Show(nullptr), IDOK);
        DeviceSettings out{};
        dialog.CopySettings(&out);
        // The comparison covers both blocks, so it also shows that OK leaves the mode that is not
        // in use unchanged.
        ExpectSameSettings(out, settings);
    }
}

TEST_F(RealTree, AnotherAdapterInFullscreenKeepsTheResolutionAndTakesItsRate) {
    // Fullscreen, then Alt+A and Down for the second display.
    UseScript(Alt('F') + Alt('A') + "key VK_DOWN\n" + kOk);
    CSettingsDialog dialog(&enumerator, &settings);
    ASSERT_EQ(Inspect(dialog, 1), IDOK);
    ASSERT_EQ(shots.size(), 1u);
    const Shot& shot = shots[0];
    ASSERT_EQ(shot[CTL_ADAPTER].texts.size(), 2u);
    // `rfind` with position 0 can match only at the start, so this checks a prefix and accepts
    // whatever text follows the name.
    EXPECT_EQ(shot[CTL_ADAPTER].texts[0].rfind("Umbra CPU rasterizer", 0), 0u) << shot[CTL_ADAPTER].texts[0];
    EXPECT_EQ(shot[CTL_ADAPTER].selected, 1);
    EXPECT_EQ(shot[CTL_DEVICE].texts, (std::vector<std::string>{"D3DDEVTYPE_HAL", "D3DDEVTYPE_REF"}));
    EXPECT_EQ(shot[CTL_DEVICE].SelectedText(), "D3DDEVTYPE_HAL");
    EXPECT_EQ(shot[CTL_RESOLUTION].SelectedText(), "1024 by 768");
    const auto& resolutions = shot[CTL_RESOLUTION];
    const auto large = std::find(resolutions.texts.begin(), resolutions.texts.end(), "1600 by 1200");
    // This has to stop the test when the entry is missing, since the end iterator would give an
    // index past the last row below.
    ASSERT_NE(large, resolutions.texts.end());
    // A resolution is packed into its row's data with the width in the low 16 bits and the height
    // above them: 1600 + 1200 * 65536 = 78644800. The distance from `begin` is the row number,
    // which serves for `data` as well.
    EXPECT_EQ(resolutions.data[static_cast<size_t>(large - resolutions.texts.begin())], UINT_PTR(1600 | 1200 << 16));
    // The first display's 60 Hz is gone: the list is rebuilt from the rates that the second
    // display offers, and the old rate is not among them.
    EXPECT_EQ(shot[CTL_REFRESH].texts, std::vector<std::string>{"75 Hz"});
    EXPECT_EQ(shot[CTL_DEPTH_FORMAT].SelectedText(), "D3DFMT_D24S8");

    DeviceSettings out{};
    dialog.CopySettings(&out);
    EXPECT_FALSE(out.windowed);
    EXPECT_EQ(out.fsAdapter->ordinal, 1u);
    EXPECT_EQ(out.fsCombo->ordinal, 1u) << "the combination follows the adapter";
    ExpectSameMode(out.fsDisplayMode, D3DDISPLAYMODE{1024, 768, 75, D3DFMT_X8R8G8B8}, "chosen mode");
    // Changing the adapter in fullscreen mode touches the fullscreen block only; the windowed
    // combination is still the one picked in SetUp.
    EXPECT_EQ(out.winCombo, settings.winCombo);
}

TEST_F(RealTree, TheMultisampleTypesOfTheDeviceAreListedAndFourSamplesCanBeChosen) {
    // Windowed; Alt+M and three steps down from NONE: NONMASKABLE, 2, 4 samples.
    // The first OK (kept from the dialog) shows NONMASKABLE's quality levels.
    UseScript(Alt('W') + Alt('M') + "key VK_DOWN\nwait 2\n" + kOk + Alt('M') + "key VK_DOWN\nkey VK_DOWN\n" + kOk);
    CSettingsDialog dialog(&enumerator, &settings);
    // With two shots wanted, the first OK is swallowed and the same dialog goes on with the
    // script. The second Alt+M therefore starts at NONMASKABLE, and its two steps down pass 2
    // samples and end at 4.
    ASSERT_EQ(Inspect(dialog, 2), IDOK);
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots[0][CTL_SAMPLE_TYPE].texts,
              (std::vector<std::string>{"D3DMULTISAMPLE_NONE", "D3DMULTISAMPLE_NONMASKABLE", "D3DMULTISAMPLE_2_SAMPLES",
                                        "D3DMULTISAMPLE_4_SAMPLES", "D3DMULTISAMPLE_8_SAMPLES"}));
    EXPECT_EQ(shots[0][CTL_SAMPLE_TYPE].SelectedText(), "D3DMULTISAMPLE_NONMASKABLE");
    // Three quality levels are listed as 0 to 2, because a quality is an index below the number of
    // levels.
    EXPECT_EQ(shots[0][CTL_SAMPLE_QUALITY].texts, (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(shots[1][CTL_SAMPLE_TYPE].SelectedText(), "D3DMULTISAMPLE_4_SAMPLES");
    EXPECT_EQ(shots[1][CTL_DEPTH_FORMAT].SelectedText(), "D3DFMT_D24S8") << "no conflict with the depth format";
    DeviceSettings out{};
    dialog.CopySettings(&out);
    EXPECT_TRUE(out.windowed);
    EXPECT_EQ(out.winSampleType, D3DMULTISAMPLE_4_SAMPLES);
    // The quality belongs to the chosen type, so the result is checked together with it: 4 samples
    // ends at level 0.
    EXPECT_EQ(out.winSampleQuality, 0u);
}
