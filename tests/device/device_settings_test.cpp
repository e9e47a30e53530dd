// The settings record: accessors follow the windowed flag, setters touch only
// the current block, copies are independent, and the ordinal and device type
// come from the combination.
#include "device/device_settings.h"

#include <gtest/gtest.h>

namespace {

// Checks DeviceSettings, a record with one windowed block and one fullscreen block whose Current*
// accessors and setters pick a block by the `windowed` flag. SetUp gives the two blocks different
// values in each field it fills, so an accessor that read the wrong block would return a visibly
// wrong value. The record holds plain pointers to the two FormatCombo members, which live as long
// as the fixture. Tests start with the windowed block current and then flip the flag, call setters
// or copy the record.
struct Blocks : ::testing::Test {
    FormatCombo winCombo, fsCombo;
    DeviceSettings s{};

    void SetUp() override {
        winCombo.ordinal = 0;
        winCombo.type = D3DDEVTYPE_HAL;
        winCombo.backBufferFormat = D3DFMT_X8R8G8B8;
        fsCombo.ordinal = 1;
        fsCombo.type = D3DDEVTYPE_REF;
        fsCombo.backBufferFormat = D3DFMT_R5G6B5;
        s.winCombo = &winCombo;
        s.fsCombo = &fsCombo;
        s.winDisplayMode = {800, 600, 60, D3DFMT_X8R8G8B8};
        s.fsDisplayMode = {1024, 768, 75, D3DFMT_R5G6B5};
        s.winDepthFormat = D3DFMT_D24S8;
        s.fsDepthFormat = D3DFMT_D16;
        s.winSampleType = D3DMULTISAMPLE_NONE;
        s.fsSampleType = D3DMULTISAMPLE_4_SAMPLES;
        s.winSampleQuality = 0;
        s.fsSampleQuality = 2;
        s.winVertexProcessing = PURE_HARDWARE_VP;
        s.fsVertexProcessing = SOFTWARE_VP;
        s.winPresentInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        s.fsPresentInterval = D3DPRESENT_INTERVAL_ONE;
        s.windowed = true;
    }
};

}  // namespace

TEST_F(Blocks, AccessorsReadTheBlockTheFlagSelects) {
    EXPECT_EQ(s.CurrentCombo(), &winCombo);
    EXPECT_EQ(s.CurrentOrdinal(), 0u);
    EXPECT_EQ(s.CurrentDeviceType(), D3DDEVTYPE_HAL);
    EXPECT_EQ(s.CurrentBackBufferFormat(), D3DFMT_X8R8G8B8);
    EXPECT_EQ(s.CurrentDisplayMode().Width, 800u);
    EXPECT_EQ(s.CurrentDepthFormat(), D3DFMT_D24S8);
    EXPECT_EQ(s.CurrentSampleType(), D3DMULTISAMPLE_NONE);
    EXPECT_EQ(s.CurrentVertexProcessing(), PURE_HARDWARE_VP);
    // The interval constants are macros for plain number literals, so the cast gives both sides of
    // the comparison the type DWORD.
    EXPECT_EQ(s.CurrentPresentInterval(), static_cast<DWORD>(D3DPRESENT_INTERVAL_IMMEDIATE));

    // Only the flag changes here. The same accessors must now return the values SetUp put in the
    // fs fields, for example ordinal 1 instead of 0.
    s.windowed = false;
    EXPECT_EQ(s.CurrentCombo(), &fsCombo);
    EXPECT_EQ(s.CurrentOrdinal(), 1u);
    EXPECT_EQ(s.CurrentDeviceType(), D3DDEVTYPE_REF);
    EXPECT_EQ(s.CurrentBackBufferFormat(), D3DFMT_R5G6B5);
    EXPECT_EQ(s.CurrentDisplayMode().RefreshRate, 75u);
    EXPECT_EQ(s.CurrentDepthFormat(), D3DFMT_D16);
    EXPECT_EQ(s.CurrentSampleType(), D3DMULTISAMPLE_4_SAMPLES);
    EXPECT_EQ(s.CurrentSampleQuality(), 2u);
    EXPECT_EQ(s.CurrentVertexProcessing(), SOFTWARE_VP);
    EXPECT_EQ(s.CurrentPresentInterval(), static_cast<DWORD>(D3DPRESENT_INTERVAL_ONE));
    EXPECT_EQ(s.winDepthFormat, D3DFMT_D24S8) << "flipping changes no field";
}

TEST_F(Blocks, SettersChangeOnlyTheCurrentBlock) {
    // The flag is still true from SetUp, so these setters must write the win fields; the fs fields
    // are then compared with their SetUp values.
    s.SetCurrentSampleType(D3DMULTISAMPLE_2_SAMPLES);
    s.SetCurrentSampleQuality(1);
    s.SetCurrentDepthFormat(D3DFMT_D32);
    s.SetCurrentVertexProcessing(HARDWARE_VP);
    s.SetCurrentPresentInterval(D3DPRESENT_INTERVAL_DEFAULT);
    EXPECT_EQ(s.winSampleType, D3DMULTISAMPLE_2_SAMPLES);
    EXPECT_EQ(s.fsSampleType, D3DMULTISAMPLE_4_SAMPLES);
    EXPECT_EQ(s.fsSampleQuality, 2u);
    EXPECT_EQ(s.fsDepthFormat, D3DFMT_D16);
    EXPECT_EQ(s.fsVertexProcessing, SOFTWARE_VP);
    EXPECT_EQ(s.fsPresentInterval, static_cast<DWORD>(D3DPRESENT_INTERVAL_ONE));
}

TEST_F(Blocks, CopiesAreIndependent) {
    DeviceSettings copy = s;
    // Flipping the copy's flag first makes the setter below write the copy's fsDepthFormat, the
    // very field checked on the original afterwards.
    copy.windowed = false;
    copy.SetCurrentDepthFormat(D3DFMT_D24X8);
    copy.winCombo = &fsCombo;
    EXPECT_TRUE(s.windowed);
    EXPECT_EQ(s.fsDepthFormat, D3DFMT_D16);
    EXPECT_EQ(s.winCombo, &winCombo);
}

TEST_F(Blocks, OrdinalFollowsTheCombinationNotTheAdapterPointer) {
    AdapterRecord other;
    other.ordinal = 5;
    // The adapter record says ordinal 5 while winCombo says 0, so the two sources disagree and the
    // result shows which one CurrentOrdinal reads.
    s.winAdapter = &other;
    EXPECT_EQ(s.CurrentOrdinal(), 0u);
    EXPECT_EQ(s.CurrentAdapter(), &other);
}
