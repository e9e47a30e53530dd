// Device enumeration against a scripted Direct3D object: mode filters and
// order, constraint-driven candidate lists, vertex processing and present
// interval rules, dropped adapters and combinations, list alignment.
#include "device/device_enumerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "fake_direct3d.h"
#include "tree_access.h"

// Found by argument-dependent lookup only in the global namespace, where the type lives.
static bool operator==(const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) {
    // The structure has no comparison of its own, and comparing vectors of modes in EXPECT_EQ
    // needs one.
    return a.Width == b.Width && a.Height == b.Height && a.RefreshRate == b.RefreshRate && a.Format == b.Format;
}

namespace {

// A test scripts d3d first, then calls Build and looks at the records. As d3d is declared before
// enumerator it is destroyed after it, so the enumerator's pointer never outlives the fake.
struct Enumeration : ::testing::Test {
    FakeDirect3D d3d;
    CDeviceEnumerator enumerator;

    void SetUp() override { enumerator.d3d = &d3d; }
    // A failed ASSERT leaves only this helper, not the test that called it, so the statements
    // after Build still run.
    void Build() { ASSERT_EQ(enumerator.BuildAdapterList(), S_OK); }

    // The first HAL combination with these formats and windowed flag.
    FormatCombo* Find(D3DFORMAT af, D3DFORMAT bb, bool windowed, UINT adapter = 0) {
        // Takes the first device of the adapter, which is the HAL one as long as the adapter has
        // HAL caps, since the types come in the order HAL, SW, REF. The result is null when no
        // combination matches.
        const DeviceRecord* device = DeviceAt(AdapterAt(enumerator, adapter), 0);
        for (UINT i = 0; i < device->combos->Length(); ++i) {
            FormatCombo* c = ComboAt(device, i);
            if (c->adapterFormat == af && c->backBufferFormat == bb && c->windowed == windowed) return c;
        }
        return nullptr;
    }
    // The same format is asked about again for other combinations and devices, so each is listed
    // once, where it first appeared. The list shows what was asked, whether the fake agreed or
    // refused. It reads the fixture's d3d only.
    std::vector<D3DFORMAT> TriedWith(const char* call) {
        std::vector<D3DFORMAT> tried;
        for (const auto& c : d3d.calls)
            if (c.name == call && std::find(tried.begin(), tried.end(), c.second) == tried.end())
                tried.push_back(c.second);
        return tried;
    }
};

}  // namespace

TEST_F(Enumeration, WithoutDirect3DFails) {
    // SetUp has already put the fake in place, so the pointer has to be cleared again.
    enumerator.d3d = nullptr;
    EXPECT_EQ(enumerator.BuildAdapterList(), E_FAIL);
}

TEST_F(Enumeration, KeepsModesOfAtLeast640x480AndSortsThemWidthHeightFormatRate) {
    FakeAdapter adapter = TypicalAdapter();
    adapter.modes = {Mode(800, 600, 85),
                     Mode(320, 240, 60),
                     Mode(512, 384, 60),
                     Mode(640, 400, 60),
                     Mode(640, 480, 75),
                     Mode(640, 480, 60),
                     Mode(800, 600, 60, D3DFMT_R5G6B5),
                     Mode(640, 480, 60, D3DFMT_R5G6B5)};
    d3d.adapters = {adapter};
    Build();
    // Three of the eight modes go, among them 640 x 400, which is wide enough but too low. Format
    // ranks above rate: at 640 x 480 the X8R8G8B8 mode at 75 Hz comes before the R5G6B5 one at 60
    // Hz.
    const std::vector<D3DDISPLAYMODE> expected = {
        Mode(640, 480, 60), Mode(640, 480, 75), Mode(640, 480, 60, D3DFMT_R5G6B5),
        Mode(800, 600, 85),  // X8R8G8B8 (22) before R5G6B5 (23), whatever the rate
        Mode(800, 600, 60, D3DFMT_R5G6B5)};
    EXPECT_EQ(Values<D3DDISPLAYMODE>(AdapterAt(enumerator, 0)->modes), expected);
}

TEST_F(Enumeration, ColorBitsMin8DropsSixteenBitDisplayFormats) {
    FakeAdapter adapter = TypicalAdapter();
    adapter.modes.push_back(Mode(800, 600, 60, D3DFMT_R5G6B5));
    adapter.modes.push_back(Mode(800, 600, 60, D3DFMT_X1R5G5B5));
    d3d.adapters = {adapter};
    // The minimum is per channel, not per pixel: both added formats have channels of 5 bits, below
    // 8, so their modes and the combinations built on them must disappear.
    enumerator.colorBitsMin = 8;
    Build();
    const AdapterRecord* record = AdapterAt(enumerator, 0);
    for (const auto& mode : Values<D3DDISPLAYMODE>(record->modes)) EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
    for (UINT d = 0; d < record->devices->Length(); ++d)
        for (UINT c = 0; c < DeviceAt(record, d)->combos->Length(); ++c)
            EXPECT_EQ(ComboAt(DeviceAt(record, d), c)->adapterFormat, D3DFMT_X8R8G8B8);
}

TEST_F(Enumeration, AdapterWithOnlySmallModesAndTypesWithoutCapsAreLeftOut) {
    FakeAdapter small = TypicalAdapter(0);
    // The first mode is too small both ways, the second in height alone; with neither kept, the
    // adapter has nothing to offer.
    small.modes = {Mode(320, 240, 60), Mode(640, 400, 60)};
    FakeAdapter usable = TypicalAdapter(1);
    usable.caps.erase(D3DDEVTYPE_REF);
    d3d.adapters = {small, usable};
    Build();
    ASSERT_EQ(enumerator.adapters->Length(), 1u);
    const AdapterRecord* record = AdapterAt(enumerator, 0);
    // The ordinal stays Direct3D's own adapter number. Once an adapter is left out it no longer
    // equals the position in the list: here the record at index 0 has ordinal 1.
    EXPECT_EQ(record->ordinal, 1u);
    ASSERT_EQ(record->devices->Length(), 1u);
    EXPECT_EQ(DeviceAt(record, 0)->type, D3DDEVTYPE_HAL);
}

TEST_F(Enumeration, DeviceTypesComeHalSwRef) {
    FakeAdapter adapter = TypicalAdapter();
    // The typical adapter brings HAL and REF; adding SW last shows that the order of the records
    // does not depend on the order of insertion.
    adapter.caps[D3DDEVTYPE_SW] = CapableCaps(D3DDEVTYPE_SW);
    d3d.adapters = {adapter};
    Build();
    const AdapterRecord* record = AdapterAt(enumerator, 0);
    ASSERT_EQ(record->devices->Length(), 3u);
    EXPECT_EQ(DeviceAt(record, 0)->type, D3DDEVTYPE_HAL);
    EXPECT_EQ(DeviceAt(record, 1)->type, D3DDEVTYPE_SW);
    EXPECT_EQ(DeviceAt(record, 2)->type, D3DDEVTYPE_REF);
}

TEST_F(Enumeration, CombinationsRunByAdapterFormatThenBackBufferThenFullscreenFirst) {
    FakeAdapter adapter = TypicalAdapter();
    adapter.modes.push_back(Mode(800, 600, 60, D3DFMT_R5G6B5));
    d3d.adapters = {adapter};
    Build();
    const DeviceRecord* hal = DeviceAt(AdapterAt(enumerator, 0), 0);
    struct Expect {
        D3DFORMAT af, bb;
        bool windowed;
    };
    // Each display format contributes its three accepted back buffers, fullscreen before windowed,
    // which makes 2 x 3 x 2 = 12 combinations.
    const Expect expected[] = {
        {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, false},    {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, true},
        {D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, false},    {D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, true},
        {D3DFMT_X8R8G8B8, D3DFMT_A2R10G10B10, false}, {D3DFMT_X8R8G8B8, D3DFMT_A2R10G10B10, true},
        {D3DFMT_R5G6B5, D3DFMT_R5G6B5, false},        {D3DFMT_R5G6B5, D3DFMT_R5G6B5, true},
        {D3DFMT_R5G6B5, D3DFMT_A1R5G5B5, false},      {D3DFMT_R5G6B5, D3DFMT_A1R5G5B5, true},
        {D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, false},      {D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, true},
    };
    // Must be fatal: with a shorter list the loop would index past its end.
    ASSERT_EQ(hal->combos->Length(), std::size(expected));
    for (UINT i = 0; i < std::size(expected); ++i) {
        const FormatCombo* c = ComboAt(hal, i);
        EXPECT_EQ(c->adapterFormat, expected[i].af) << i;
        EXPECT_EQ(c->backBufferFormat, expected[i].bb) << i;
        EXPECT_EQ(c->windowed, expected[i].windowed) << i;
        EXPECT_EQ(c->type, D3DDEVTYPE_HAL);
    }
}

TEST_F(Enumeration, WindowedOnlyAndFullscreenOnlyBuildOneKindOfCombination) {
    // Each pass uses its own enumerator and fake, so neither the flags nor the lists of the first
    // pass reach the second.
    for (bool windowedOnly : {true, false}) {
        FakeDirect3D fresh;
        fresh.adapters = {TypicalAdapter()};
        CDeviceEnumerator e;
        e.d3d = &fresh;
        e.windowedOnly = windowedOnly;
        e.fullscreenOnly = !windowedOnly;
        ASSERT_EQ(e.BuildAdapterList(), S_OK);
        const DeviceRecord* hal = DeviceAt(AdapterAt(e, 0), 0);
        // Without this an empty list would pass, as the loop below would check nothing.
        ASSERT_GT(hal->combos->Length(), 0u);
        for (UINT i = 0; i < hal->combos->Length(); ++i) EXPECT_EQ(ComboAt(hal, i)->windowed, windowedOnly);
    }
}

TEST_F(Enumeration, AlphaBitsMinRestrictsBackBufferCandidates) {
    d3d.adapters = {TypicalAdapter()};
    enumerator.alphaBitsMin = 1;
    Build();
    // These are the candidates with 8, 2 and 1 alpha bits. A1R5G5B5 is here although it yields no
    // combination on an X8R8G8B8 display, because the log also holds questions that were refused.
    const std::vector<D3DFORMAT> expected = {D3DFMT_A8R8G8B8, D3DFMT_A2R10G10B10, D3DFMT_A1R5G5B5};
    EXPECT_EQ(TriedWith("CheckDeviceType"), expected);
}

TEST_F(Enumeration, DepthFormatsFollowTheBitMinimaInCandidateOrder) {
    struct Case {
        UINT depthBits, stencilBits;
        std::vector<D3DFORMAT> tried;
    };
    // The minima act as a filter on one fixed candidate order. A stencil minimum of 1 removes D16,
    // D24X8 and D32, which have no stencil; a depth minimum of 24 removes D16 and D15S1.
    const Case cases[] = {
        {15, 0, {D3DFMT_D16, D3DFMT_D15S1, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32}},
        {15, 1, {D3DFMT_D15S1, D3DFMT_D24S8, D3DFMT_D24X4S4}},
        {24, 0, {D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32}},
    };
    for (const Case& c : cases) {
        FakeDirect3D fresh;
        fresh.adapters = {TypicalAdapter()};
        // The fake accepts any depth format, so the minima alone decide what is tried, and what is
        // tried is also what the combination keeps.
        fresh.depthFormat = [](UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT) { return true; };
        CDeviceEnumerator e;
        e.d3d = &fresh;
        e.needsDepthBuffer = true;
        e.depthBitsMin = c.depthBits;
        e.stencilBitsMin = c.stencilBits;
        ASSERT_EQ(e.BuildAdapterList(), S_OK);
        // TriedWith reads the fixture's fake, so the log of this pass is copied there first.
        d3d.calls = fresh.calls;
        EXPECT_EQ(TriedWith("CheckDeviceFormat"), c.tried) << c.depthBits << "/" << c.stencilBits;
        EXPECT_EQ(Values<D3DFORMAT>(ComboAt(DeviceAt(AdapterAt(e, 0), 0), 0)->depthFormats), c.tried);
    }
}

TEST_F(Enumeration, CombinationWithoutUsableDepthFormatIsDropped) {
    d3d.adapters = {TypicalAdapter()};
    // Only the A8R8G8B8 back buffer matches a depth buffer.
    d3d.depthMatch = [](UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT target, D3DFORMAT) { return target == D3DFMT_A8R8G8B8; };
    // Depth formats matter only with this flag set. Of the six combinations, the four with
    // X8R8G8B8 or A2R10G10B10 back buffers lose their last depth format and go; A8R8G8B8 stays,
    // fullscreen and windowed.
    enumerator.needsDepthBuffer = true;
    Build();
    const DeviceRecord* hal = DeviceAt(AdapterAt(enumerator, 0), 0);
    ASSERT_EQ(hal->combos->Length(), 2u);
    EXPECT_EQ(ComboAt(hal, 0)->backBufferFormat, D3DFMT_A8R8G8B8);
    EXPECT_EQ(ComboAt(hal, 1)->backBufferFormat, D3DFMT_A8R8G8B8);
}

TEST_F(Enumeration, WithoutDepthBufferDepthListsAndConflictsStayEmpty) {
    d3d.adapters = {TypicalAdapter()};
    // With every depth format refused, a single depth check made by mistake would drop
    // combinations. All six, three back buffers by two window kinds, must survive.
    d3d.depthFormat = [](UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT) { return false; };
    Build();
    const DeviceRecord* hal = DeviceAt(AdapterAt(enumerator, 0), 0);
    EXPECT_EQ(hal->combos->Length(), 6u) << "no combination is dropped for lack of a depth format";
    for (UINT i = 0; i < hal->combos->Length(); ++i) {
        EXPECT_EQ(ComboAt(hal, i)->depthFormats->Length(), 0u);
        EXPECT_EQ(ComboAt(hal, i)->conflicts->Length(), 0u);
    }
}

TEST_F(Enumeration, SampleTypesKeepTheirQualityCountsAndConflictsPairDepthWithType) {
    d3d.adapters = {TypicalAdapter()};
    // Back buffers offer NONE (1 level), 2 samples (3 levels), 4 samples (2
    // levels); D24S8 cannot take 4 samples.
    d3d.multisample = [](UINT, D3DDEVTYPE, D3DFORMAT surface, BOOL, D3DMULTISAMPLE_TYPE type, DWORD* q) {
        DWORD levels = 0;
        switch (type) {
        case D3DMULTISAMPLE_NONE: levels = 1; break;
        case D3DMULTISAMPLE_2_SAMPLES: levels = 3; break;
        case D3DMULTISAMPLE_4_SAMPLES: levels = surface == D3DFMT_D24S8 ? 0 : 2; break;
        default: break;
        }
        // Callers may pass null when they only want to know whether the type is supported. Zero
        // levels stands for a refusal.
        if (q) *q = levels;
        return levels > 0;
    };
    enumerator.needsDepthBuffer = true;
    // Leaves only depth formats with a stencil, D24S8 among them, so the one format that refuses 4
    // samples is on the list.
    enumerator.stencilBitsMin = 1;
    Build();
    const FormatCombo* combo = Find(D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, true);
    ASSERT_NE(combo, nullptr);
    const std::vector<D3DMULTISAMPLE_TYPE> types = {D3DMULTISAMPLE_NONE, D3DMULTISAMPLE_2_SAMPLES,
                                                    D3DMULTISAMPLE_4_SAMPLES};
    // Runs parallel to the sample types: index 1 is 2 samples with 3 levels. The values are the
    // numbers of levels, not the highest usable level, which is one less.
    const std::vector<DWORD> qualities = {1, 3, 2};
    EXPECT_EQ(Values<D3DMULTISAMPLE_TYPE>(combo->sampleTypes), types);
    EXPECT_EQ(Values<DWORD>(combo->sampleQualities), qualities);
    const auto conflicts = Values<DepthMultisampleConflict>(combo->conflicts);
    // A conflict is recorded only for a pair that fails. D24S8 with no multisampling or with 2
    // samples works, so 4 samples is its only entry.
    ASSERT_EQ(conflicts.size(), 1u);
    EXPECT_EQ(conflicts[0].depthFormat, D3DFMT_D24S8);
    EXPECT_EQ(conflicts[0].sampleType, D3DMULTISAMPLE_4_SAMPLES);
}

namespace {

// The callback gets no context argument, so its log and its switch live outside the tests. They
// outlast a test, and whoever uses them has to reset them.
std::vector<VertexProcessingMode> asked;
bool refuseSoftware = false;

// Logs the mode before deciding, so refused modes appear in the log too. Returning true accepts
// the mode.
bool RecordingCallback(const D3DCAPS9*, VertexProcessingMode mode, D3DFORMAT, D3DFORMAT) {
    asked.push_back(mode);
    return !(refuseSoftware && mode == SOFTWARE_VP);
}

}  // namespace

TEST_F(Enumeration, VertexProcessingModesFollowCapsAndAskTheCallbackOncePerModeInOrder) {
    struct Case {
        DWORD devCaps;
        bool allowMixed;
        std::vector<VertexProcessingMode> modes;
    };
    const DWORD hwtl = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    // Mixed processing needs both the permission and hardware transform, and the pure device needs
    // hardware transform as well: the last case has the pure bit alone and is left with software
    // only.
    const Case cases[] = {
        {hwtl | D3DDEVCAPS_PUREDEVICE, false, {PURE_HARDWARE_VP, HARDWARE_VP, SOFTWARE_VP}},
        {hwtl | D3DDEVCAPS_PUREDEVICE, true, {PURE_HARDWARE_VP, HARDWARE_VP, MIXED_VP, SOFTWARE_VP}},
        {hwtl, true, {HARDWARE_VP, MIXED_VP, SOFTWARE_VP}},
        {D3DDEVCAPS_PUREDEVICE, true, {SOFTWARE_VP}},
    };
    for (const Case& c : cases) {
        FakeDirect3D fresh;
        FakeAdapter adapter = TypicalAdapter();
        // This and the settings below cut the enumeration down to one device and one fullscreen
        // combination. With more, the callback would be asked again for each, and the log would
        // hold repeats.
        adapter.caps.erase(D3DDEVTYPE_REF);
        adapter.caps[D3DDEVTYPE_HAL].DevCaps = c.devCaps;
        adapter.modes = {Mode(640, 480, 60)};
        fresh.adapters = {adapter};
        fresh.deviceType = [](UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT bb, BOOL windowed) {
            return bb == D3DFMT_X8R8G8B8 && !windowed;
        };
        CDeviceEnumerator e;
        e.d3d = &fresh;
        e.allowMixedVP = c.allowMixed;
        e.acceptDevice = RecordingCallback;
        // The log is shared by all cases, so it is emptied before each build.
        asked.clear();
        ASSERT_EQ(e.BuildAdapterList(), S_OK);
        EXPECT_EQ(asked, c.modes);
        EXPECT_EQ(Values<VertexProcessingMode>(ComboAt(DeviceAt(AdapterAt(e, 0), 0), 0)->vpModes), c.modes);
    }
}

TEST_F(Enumeration, RefusedSoftwareProcessingWithoutHardwareTransformDropsEverything) {
    FakeAdapter adapter = TypicalAdapter();
    adapter.caps.erase(D3DDEVTYPE_REF);
    // With no hardware transform, software processing is the only mode to ask about; refusing it
    // leaves the combination without any.
    adapter.caps[D3DDEVTYPE_HAL].DevCaps = 0;
    d3d.adapters = {adapter};
    enumerator.acceptDevice = RecordingCallback;
    refuseSoftware = true;
    Build();
    // Reset at once, since later tests share the switch. A failed assertion inside Build returns
    // here, so the reset runs in that case too.
    refuseSoftware = false;
    EXPECT_EQ(enumerator.adapters->Length(), 0u) << "no combination, so no device record, so no adapter";
}

TEST_F(Enumeration, PresentIntervalsAlwaysHoldDefaultAndWindowedNeverMultiFrame) {
    FakeAdapter adapter = TypicalAdapter();
    // Leaves the reference device a single announced interval, which shows that DEFAULT is listed
    // without being announced: its value is 0, so no caps bit can stand for it.
    adapter.caps[D3DDEVTYPE_REF].PresentationIntervals = D3DPRESENT_INTERVAL_TWO;
    d3d.adapters = {adapter};
    Build();
    const std::vector<DWORD> all = {D3DPRESENT_INTERVAL_IMMEDIATE, D3DPRESENT_INTERVAL_DEFAULT,
                                    D3DPRESENT_INTERVAL_ONE,       D3DPRESENT_INTERVAL_TWO,
                                    D3DPRESENT_INTERVAL_THREE,     D3DPRESENT_INTERVAL_FOUR};
    // Intervals of two frames or more are for fullscreen only, so TWO, THREE and FOUR are missing
    // although the HAL caps offer them.
    const std::vector<DWORD> windowed = {D3DPRESENT_INTERVAL_IMMEDIATE, D3DPRESENT_INTERVAL_DEFAULT,
                                         D3DPRESENT_INTERVAL_ONE};
    EXPECT_EQ(Values<DWORD>(Find(D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, false)->intervals), all);
    EXPECT_EQ(Values<DWORD>(Find(D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, true)->intervals), windowed);

    const DeviceRecord* ref = DeviceAt(AdapterAt(enumerator, 0), 1);
    ASSERT_EQ(ref->type, D3DDEVTYPE_REF);
    for (UINT i = 0; i < ref->combos->Length(); ++i) {
        const FormatCombo* c = ComboAt(ref, i);
        // IMMEDIATE and ONE are missing because these caps do not announce them. TWO is announced,
        // but appears only for fullscreen combinations.
        const std::vector<DWORD> expected =
            c->windowed ? std::vector<DWORD>{D3DPRESENT_INTERVAL_DEFAULT}
                        : std::vector<DWORD>{D3DPRESENT_INTERVAL_DEFAULT, D3DPRESENT_INTERVAL_TWO};
        EXPECT_EQ(Values<DWORD>(c->intervals), expected);
    }
}

TEST(FormatBits, TablesCountChannelBitsAndZeroForOthers) {
    struct Case {
        D3DFORMAT format;
        UINT rgb, alpha, depth, stencil;
    };
    // The colour count is that of the narrowest channel: 5 for R5G6B5 despite its 6 green bits, 2
    // for A8R3G3B2. Unused bits do not count, so D24X4S4 has 4 stencil bits. D3DFMT_A8 and
    // D3DFMT_D16_LOCKABLE are not in the tables and give 0 throughout, even for the alpha or depth
    // they hold.
    const Case cases[] = {
        {D3DFMT_X8R8G8B8, 8, 0, 0, 0},     {D3DFMT_A8R8G8B8, 8, 8, 0, 0}, {D3DFMT_R5G6B5, 5, 0, 0, 0},
        {D3DFMT_A1R5G5B5, 5, 1, 0, 0},     {D3DFMT_A4R4G4B4, 4, 4, 0, 0}, {D3DFMT_A8R3G3B2, 2, 8, 0, 0},
        {D3DFMT_A2R10G10B10, 10, 2, 0, 0}, {D3DFMT_A8, 0, 0, 0, 0},       {D3DFMT_D16_LOCKABLE, 0, 0, 0, 0},
        {D3DFMT_D15S1, 0, 0, 15, 1},       {D3DFMT_D24X4S4, 0, 0, 24, 4}, {D3DFMT_D24S8, 0, 0, 24, 8},
        {D3DFMT_D32, 0, 0, 32, 0},         {D3DFMT_D16, 0, 0, 16, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RgbBitsOf(c.format), c.rgb) << c.format;
        EXPECT_EQ(AlphaBitsOf(c.format), c.alpha) << c.format;
        EXPECT_EQ(DepthBitsOf(c.format), c.depth) << c.format;
        EXPECT_EQ(StencilBitsOf(c.format), c.stencil) << c.format;
    }
}
