// The settings dialog's cascade over trees built from the scripted Direct3D
// object, seen from inside: what each list offers, shows and keeps after each
// user step, which radio buttons are usable, and the item values.
#include "dialog_harness.h"

#include "device/startup_choice.h"

#include "../fake_direct3d.h"

using namespace dialog_test;
using Texts = std::vector<std::string>;

namespace {

// Drives CSettingsDialog with scripted keys and compares its lists and radio buttons after each
// step. A test first sets the adapters and check rules on `d3d`, then calls Build to enumerate
// them and fill `settings`, and may adjust `settings` before the dialog is made from both. Inspect
// runs the script and leaves one entry in `shots` for each kOk, in order, so the shot indexes
// follow the script. CopySettings then gives the dialog's final choice.
struct FakeTree : ::testing::Test {
    FakeDirect3D d3d;
    CDeviceEnumerator enumerator;
    DeviceSettings settings{};

    void SetUp() override {
        // These constraints are set here and not in Build, so a test can override them before the
        // tree is built.
        enumerator.needsDepthBuffer = true;
        enumerator.depthBitsMin = 15;
        // No stencil requirement, so D16, D24X8 and D32 stay on offer beside D24S8; the
        // sample-type conflict test needs D16.
        enumerator.stencilBitsMin = 0;
    }
    // Builds the tree and the startup choice: both blocks, windowed current.
    void Build() {
        enumerator.d3d = &d3d;
        ASSERT_EQ(enumerator.BuildAdapterList(), S_OK);
        // Each pick fills its own block, this one the fs fields and the next the win fields, so
        // the dialog has a choice ready for either mode.
        PickFullscreenSettings(&d3d, enumerator, settings, false, false);
        PickWindowedSettings(&d3d, enumerator, settings, false, false);
    }
};

// 32-bit and 16-bit display modes, so fullscreen has two display formats.
FakeAdapter TwoFormatAdapter() {
    // The desktop stays X8R8G8B8, so windowed mode still has one display format; the extra R5G6B5
    // modes add a second for fullscreen only.
    FakeAdapter adapter = TypicalAdapter();
    adapter.modes.push_back(Mode(640, 480, 60, D3DFMT_R5G6B5));
    adapter.modes.push_back(Mode(800, 600, 60, D3DFMT_R5G6B5));
    return adapter;
}

}  // namespace

TEST_F(FakeTree, WindowedShowsTheDesktopModeFixedAndFullscreenListsEachDisplayFormatOnce) {
    d3d.adapters = {TwoFormatAdapter()};
    Build();
    // The first shot shows the dialog untouched, the second its state after Alt+F has switched to
    // fullscreen.
    UseScript(kOk + Alt('F') + kOk);
    CSettingsDialog dialog(&enumerator, &settings);
    ASSERT_EQ(Inspect(dialog, 2), IDOK);
    ASSERT_EQ(shots.size(), 2u);

    const Shot& windowed = shots[0];
    EXPECT_TRUE(windowed.windowedChecked);
    // These values come from the fake adapter's desktop mode, 1024x768 at 60 Hz. A window can't
    // change the display mode, so each list has a single, selected and disabled item.
    for (auto [id, text] :
         {std::pair{CTL_ADAPTER_FORMAT, "D3DFMT_X8R8G8B8"}, {CTL_RESOLUTION, "1024 by 768"}, {CTL_REFRESH, "60 Hz"}}) {
        EXPECT_EQ(windowed[id].texts, Texts{text}) << id;
        EXPECT_EQ(windowed[id].selected, 0) << id;
        EXPECT_FALSE(windowed[id].enabled) << id;
    }
    // The default deviceType rule accepts a back buffer if it is 32-bit exactly when the display
    // is, so an X8R8G8B8 desktop leaves these three formats.
    EXPECT_EQ(windowed[CTL_BACKBUFFER_FORMAT].texts,
              (Texts{"D3DFMT_A8R8G8B8", "D3DFMT_X8R8G8B8", "D3DFMT_A2R10G10B10"}));
    EXPECT_EQ(windowed[CTL_DEVICE].texts, (Texts{"D3DDEVTYPE_HAL", "D3DDEVTYPE_REF"}));

    const Shot& fullscreen = shots[1];
    EXPECT_TRUE(fullscreen.fullscreenChecked);
    EXPECT_FALSE(fullscreen.windowedChecked);
    EXPECT_EQ(fullscreen[CTL_ADAPTER_FORMAT].texts, (Texts{"D3DFMT_X8R8G8B8", "D3DFMT_R5G6B5"}))
        << "three back-buffer formats each, every display format once";
    // The list follows the selected display format: the 16-bit 640x480 and 800x600 modes add no
    // second entries.
    EXPECT_EQ(fullscreen[CTL_RESOLUTION].texts, (Texts{"640 by 480", "800 by 600", "1024 by 768"}));
    EXPECT_EQ(fullscreen[CTL_RESOLUTION].SelectedText(), "1024 by 768");
    for (int id : {CTL_ADAPTER_FORMAT, CTL_RESOLUTION, CTL_REFRESH}) EXPECT_TRUE(fullscreen[id].enabled) << id;
    EXPECT_FALSE(fullscreen.pending.windowed);

    DeviceSettings out{};
    dialog.CopySettings(&out);
    EXPECT_FALSE(out.windowed);
    // This compares addresses, so the dialog must come back to the same combination object in the
    // tree, not just to an equal one.
    EXPECT_EQ(out.fsCombo, settings.fsCombo) << "the fullscreen choice is kept whole";
    ExpectSameMode(out.fsDisplayMode, settings.fsDisplayMode, "fullscreen mode");
    EXPECT_EQ(out.winCombo, settings.winCombo);
}

TEST_F(FakeTree, ADeviceWithoutCombinationsForAModeDisablesItsRadioButton) {
    // HAL only windowed, REF only fullscreen.
    d3d.adapters = {TypicalAdapter()};
    // Keeps a copy of the default rule before it is replaced, so the new function can call the old
    // one instead of itself.
    const auto base = d3d.deviceType;
    d3d.deviceType = [base](UINT a, D3DDEVTYPE type, D3DFORMAT af, D3DFORMAT bb, BOOL windowed) {
        // The two comparisons must agree: HAL windowed (true, true) and REF fullscreen (false,
        // false) pass, while HAL fullscreen (true, false) and REF windowed (false, true) are
        // refused.
        return base(a, type, af, bb, windowed) && (type == D3DDEVTYPE_HAL) == (windowed != FALSE);
    };
    Build();
    // Confirms the starting point: the rule leaves HAL for the windowed block and REF for the
    // fullscreen one.
    ASSERT_EQ(settings.winCombo->type, D3DDEVTYPE_HAL);
    ASSERT_EQ(settings.fsCombo->type, D3DDEVTYPE_REF);
    // Alt+D focuses the device list; Down picks REF.
    UseScript(kOk + Alt('D') + "key VK_DOWN\n" + kOk);
    CSettingsDialog dialog(&enumerator, &settings);
    ASSERT_EQ(Inspect(dialog, 2), IDOK);
    ASSERT_EQ(shots.size(), 2u);

    EXPECT_TRUE(shots[0].windowedEnabled);
    EXPECT_TRUE(shots[0].windowedChecked);
    EXPECT_FALSE(shots[0].fullscreenEnabled);

    EXPECT_EQ(shots[1][CTL_DEVICE].SelectedText(), "D3DDEVTYPE_REF");
    // REF has no windowed combination, so picking it must also move the dialog to fullscreen,
    // although the script didn't touch a radio button.
    EXPECT_FALSE(shots[1].windowedEnabled);
    EXPECT_TRUE(shots[1].fullscreenEnabled);
    EXPECT_TRUE(shots[1].fullscreenChecked);
    EXPECT_TRUE(shots[1][CTL_ADAPTER_FORMAT].enabled);
    EXPECT_FALSE(shots[1].pending.windowed);
    EXPECT_EQ(shots[1].pending.fsCombo, settings.fsCombo);
}

TEST_F(FakeTree, ResolutionChangesKeepTheRateWhenOfferedElseTakeTheFirst) {
    FakeAdapter adapter = TypicalAdapter();
    // 75 Hz is offered at 1024x768 and 800x600 but not at 640x480, and 1600x1200 has only rate 0,
    // so the steps cover a kept rate, a lost one and the default.
    adapter.modes = {Mode(640, 480, 70),  Mode(640, 480, 85),  Mode(800, 600, 60), Mode(800, 600, 75),
                     Mode(1024, 768, 60), Mode(1024, 768, 75), Mode(1600, 1200, 0)};
    d3d.adapters = {adapter};
    Build();
    settings.windowed = false;
    // Replaces the picked mode before the dialog is made. 75 Hz is the second rate in its list, so
    // a rate that is kept can be told from one reset to the first.
    settings.fsDisplayMode = Mode(1024, 768, 75);
    // Alt+R focuses the resolution list: up twice, then to the end.
    UseScript(kOk + Alt('R') + "key VK_UP\n" + kOk + "key VK_UP\n" + kOk + "key VK_END\n" + kOk);
    CSettingsDialog dialog(&enumerator, &settings);
    ASSERT_EQ(Inspect(dialog, 4), IDOK);
    ASSERT_EQ(shots.size(), 4u);

    struct Case {
        const char* resolution;
        Texts rates;
        const char* rate;
    } cases[] = {
        {"1024 by 768", {"60 Hz", "75 Hz"}, "75 Hz"},
        {"800 by 600", {"60 Hz", "75 Hz"}, "75 Hz"},
        {"640 by 480", {"70 Hz", "85 Hz"}, "70 Hz"},
        {"1600 by 1200", {"Default Rate"}, "Default Rate"},
    };
    // Going from 1024 to 800 keeps 75 Hz; at 640 it isn't offered, so the first rate, 70 Hz, is
    // taken.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(shots[i][CTL_RESOLUTION].SelectedText(), cases[i].resolution) << i;
        EXPECT_EQ(shots[i][CTL_REFRESH].texts, cases[i].rates) << i;
        EXPECT_EQ(shots[i][CTL_REFRESH].SelectedText(), cases[i].rate) << i;
    }
    EXPECT_EQ(shots[0][CTL_RESOLUTION].texts, (Texts{"640 by 480", "800 by 600", "1024 by 768", "1600 by 1200"}))
        << "each resolution once, whatever its rates";
    // The item value packs the width in the low 16 bits and the height above them: 1600 + 1200 *
    // 65536 = 78644800.
    EXPECT_EQ(shots[3][CTL_RESOLUTION].SelectedData(), UINT_PTR(1600 | 1200 << 16));
    // A refresh rate of 0 is shown as "Default Rate", but the item still carries the number 0.
    EXPECT_EQ(shots[3][CTL_REFRESH].SelectedData(), 0u);

    DeviceSettings out{};
    dialog.CopySettings(&out);
    ExpectSameMode(out.fsDisplayMode, Mode(1600, 1200, 0), "chosen mode");
    EXPECT_EQ(out.fsCombo, settings.fsCombo);
}

TEST_F(FakeTree, WithoutADepthBufferTheDepthListIsDisabledAndEveryTypeIsOffered) {
    d3d.adapters = {TypicalAdapter()};
    d3d.multisample = [](UINT, D3DDEVTYPE, D3DFORMAT, BOOL, D3DMULTISAMPLE_TYPE type, DWORD* qualities) {
        if (qualities) *qualities = 1;
        return type == D3DMULTISAMPLE_NONE || type == D3DMULTISAMPLE_2_SAMPLES || type == D3DMULTISAMPLE_4_SAMPLES;
    };
    // Must come before Build, because the tree is enumerated there with this setting.
    enumerator.needsDepthBuffer = false;
    Build();
    UseScript(kOk);
    CSettingsDialog dialog(&enumerator, &settings);
    ASSERT_EQ(Inspect(dialog, 1), IDOK);
    ASSERT_EQ(shots.size(), 1u);
    const ListState& depth = shots[0][CTL_DEPTH_FORMAT];
    // The disabled list still holds one selected placeholder with value 0, so reading its
    // selection gives a defined result.
    EXPECT_EQ(depth.texts, Texts{"(not used)"});
    EXPECT_EQ(depth.data, std::vector<UINT_PTR>{0});
    EXPECT_EQ(depth.selected, 0);
    EXPECT_FALSE(depth.enabled);
    EXPECT_EQ(shots[0][CTL_SAMPLE_TYPE].texts,
              (Texts{"D3DMULTISAMPLE_NONE", "D3DMULTISAMPLE_2_SAMPLES", "D3DMULTISAMPLE_4_SAMPLES"}));
    DeviceSettings out{};
    dialog.CopySettings(&out);
    // The script changes nothing, so the settings must come back as they went in, even with no
    // depth format to choose.
    ExpectSameSettings(out, settings);
}

TEST_F(FakeTree, AConflictingSampleTypeIsHiddenUntilTheDepthFormatChangesAndItsQualitiesAreListed) {
    d3d.adapters = {TypicalAdapter()};
    // Four samples with three quality levels, except together with D16.
    d3d.multisample = [](UINT, D3DDEVTYPE, D3DFORMAT surface, BOOL, D3DMULTISAMPLE_TYPE type, DWORD* qualities) {
        if (type == D3DMULTISAMPLE_NONE) {
            if (qualities) *qualities = 1;
            return true;
        }
        // The rule is asked about surfaces of any format. It accepts four samples for the back
        // buffer but refuses them for D16, and that makes the pair a conflict.
        if (type != D3DMULTISAMPLE_4_SAMPLES || surface == D3DFMT_D16) return false;
        if (qualities) *qualities = 3;
        return true;
    };
    Build();
    // Starts on D16, the first depth format, with no multisampling, so that Down and Up in the
    // script move between D16 and D24X8.
    settings.winDepthFormat = D3DFMT_D16;
    settings.winSampleType = D3DMULTISAMPLE_NONE;
    settings.winSampleQuality = 0;
    // Depth D16 → D24X8, four samples, back to D16.
    UseScript(kOk + Alt('P') + "key VK_DOWN\n" + kOk + Alt('M') + "key VK_DOWN\n" + kOk + Alt('P') + "key VK_UP\n" +
              kOk);
    CSettingsDialog dialog(&enumerator, &settings);
    ASSERT_EQ(Inspect(dialog, 4), IDOK);
    ASSERT_EQ(shots.size(), 4u);

    // The script relies on this order: D24X8 comes right after D16, so one Down reaches it and one
    // Up returns.
    EXPECT_EQ(shots[0][CTL_DEPTH_FORMAT].texts, (Texts{"D3DFMT_D16", "D3DFMT_D24X8", "D3DFMT_D24S8", "D3DFMT_D32"}));
    struct Case {
        const char* depth;
        Texts types;
        const char* type;
        Texts qualities;
    } cases[] = {
        {"D3DFMT_D16", {"D3DMULTISAMPLE_NONE"}, "D3DMULTISAMPLE_NONE", {"0"}},
        {"D3DFMT_D24X8", {"D3DMULTISAMPLE_NONE", "D3DMULTISAMPLE_4_SAMPLES"}, "D3DMULTISAMPLE_NONE", {"0"}},
        {"D3DFMT_D24X8",
         {"D3DMULTISAMPLE_NONE", "D3DMULTISAMPLE_4_SAMPLES"},
         "D3DMULTISAMPLE_4_SAMPLES",
         {"0", "1", "2"}},
        {"D3DFMT_D16", {"D3DMULTISAMPLE_NONE"}, "D3DMULTISAMPLE_NONE", {"0"}},
    };
    // Leaving D16 reveals four samples without selecting it. Once chosen, it lists three
    // qualities; returning to D16 removes it, and type and quality fall back to NONE and 0.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(shots[i][CTL_DEPTH_FORMAT].SelectedText(), cases[i].depth) << i;
        EXPECT_EQ(shots[i][CTL_SAMPLE_TYPE].texts, cases[i].types) << i;
        EXPECT_EQ(shots[i][CTL_SAMPLE_TYPE].SelectedText(), cases[i].type) << i;
        EXPECT_EQ(shots[i][CTL_SAMPLE_QUALITY].texts, cases[i].qualities) << i;
    }
    // Three quality levels become the values 0 to 2, so the highest one that can be chosen is the
    // count minus one.
    EXPECT_EQ(shots[2][CTL_SAMPLE_QUALITY].data, (std::vector<UINT_PTR>{0, 1, 2}));
    EXPECT_EQ(shots[2].pending.winSampleType, D3DMULTISAMPLE_4_SAMPLES);

    DeviceSettings out{};
    dialog.CopySettings(&out);
    EXPECT_EQ(out.winDepthFormat, D3DFMT_D16);
    EXPECT_EQ(out.winSampleType, D3DMULTISAMPLE_NONE) << "the hidden type is not kept";
}

TEST_F(FakeTree, TheCancelButtonCancelsAChange) {
    d3d.adapters = {TwoFormatAdapter()};
    Build();
    // Shift+Tab from the Fullscreen radio button goes back over the two lists
    // and wraps to Cancel; had the dialog stayed open, the Enter would accept it.
    UseScript(Alt('F') + "key down VK_SHIFT\nkey VK_TAB\nkey VK_TAB\nkey VK_TAB\nkey up VK_SHIFT\nkey VK_SPACE\n" +
              kOk);
    CSettingsDialog dialog(&enumerator, &settings);
    // Show is called directly, not through Inspect, as only the result code is checked and no
    // shots are read.
    EXPECT_EQ(dialog.Show(nullptr), IDCANCEL);
}
