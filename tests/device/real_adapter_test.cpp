// The enumeration and the automatic choice over the platform's own adapter on
// the headless host, with the scene's constraints (a depth buffer with at least
// 15 depth bits and one stencil bit).
#include "device/startup_choice.h"

#include "real_adapter.h"

namespace {

// Runs PickWindowedSettings and PickFullscreenSettings over the tree enumerated from one 1280x1024
// display at 75 Hz. Each test gets a fresh fixture: SetUp builds the tree, the test lets a pick
// fill its block of `settings`, and the checks then follow the chosen combination.
struct RealAdapter : RealAdapterTest {
    // A fatal failure inside Enumerate makes GoogleTest skip the test body, so no pick runs on a
    // tree that failed to build.
    void SetUp() override { Enumerate("1280x1024@75"); }
};

}  // namespace

TEST_F(RealAdapter, SceneConstraintsGiveAWindowedHalChoiceWithD24S8) {
    // The assertion also guards the lines below, which dereference winCombo.
    ASSERT_TRUE(PickWindowedSettings(d3d, enumerator, settings, false, false));
    EXPECT_EQ(settings.winCombo->type, D3DDEVTYPE_HAL);
    EXPECT_EQ(settings.winCombo->adapterFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(settings.winCombo->backBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(settings.winDepthFormat, D3DFMT_D24S8) << "the only offered format with a stencil bit";
    EXPECT_EQ(settings.winDisplayMode.Width, 1280u);
    EXPECT_EQ(settings.winSampleType, D3DMULTISAMPLE_NONE);
}

TEST_F(RealAdapter, FullscreenChoiceIsAtTheDesktopMode) {
    ASSERT_TRUE(PickFullscreenSettings(d3d, enumerator, settings, false, false));
    EXPECT_EQ(settings.fsCombo->type, D3DDEVTYPE_HAL);
    EXPECT_EQ(settings.fsCombo->backBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(settings.fsDepthFormat, D3DFMT_D24S8);
    EXPECT_EQ(settings.fsDisplayMode.Width, 1280u);
    EXPECT_EQ(settings.fsDisplayMode.Height, 1024u);
    EXPECT_EQ(settings.fsDisplayMode.RefreshRate, 75u);
    EXPECT_EQ(settings.fsDisplayMode.Format, D3DFMT_X8R8G8B8);
}

TEST_F(RealAdapter, ReferenceFallbackChoiceExists) {
    // Only the last argument differs from the windowed HAL test; setting it to true turns the
    // choice to REF.
    ASSERT_TRUE(PickWindowedSettings(d3d, enumerator, settings, false, true));
    EXPECT_EQ(settings.winCombo->type, D3DDEVTYPE_REF);
    EXPECT_TRUE(settings.winCombo->windowed);
}

TEST_F(RealAdapter, WindowedAndFullscreenOfferTheDevicesMultisampleTypesWithoutConflicts) {
    // The two picks fill separate blocks of the same record, so both combinations can be compared
    // in one loop.
    ASSERT_TRUE(PickWindowedSettings(d3d, enumerator, settings, false, false));
    ASSERT_TRUE(PickFullscreenSettings(d3d, enumerator, settings, false, false));
    for (const FormatCombo* combo : {settings.winCombo, settings.fsCombo}) {
        std::vector<D3DMULTISAMPLE_TYPE> types;
        std::vector<DWORD> qualities;
        // sampleTypes and sampleQualities run in parallel: entry i of the second is the number of
        // quality levels of type i in the first.
        for (UINT i = 0; i < combo->sampleTypes->Length(); ++i) {
            types.push_back(*ElementAs<D3DMULTISAMPLE_TYPE>(combo->sampleTypes, i));
            qualities.push_back(*ElementAs<DWORD>(combo->sampleQualities, i));
        }
        EXPECT_EQ(types, (std::vector<D3DMULTISAMPLE_TYPE>{D3DMULTISAMPLE_NONE, D3DMULTISAMPLE_NONMASKABLE,
                                                           D3DMULTISAMPLE_2_SAMPLES, D3DMULTISAMPLE_4_SAMPLES,
                                                           D3DMULTISAMPLE_8_SAMPLES}));
        // The second entry belongs to D3DMULTISAMPLE_NONMASKABLE, which has three levels here; the
        // other types have one each.
        EXPECT_EQ(qualities, (std::vector<DWORD>{1, 3, 1, 1, 1}));
        EXPECT_EQ(combo->conflicts->Length(), 0u) << "D24S8 takes every type";
    }
}
