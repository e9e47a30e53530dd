// Monitors from the host's displays: which monitor a point, a rectangle or a
// window is on (and the fallbacks the flags ask for), what GetMonitorInfo and
// SystemParametersInfo report, and the enumeration.
#include <windows.h>

#include "headless_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Two displays side by side: 1024 x 768 at the origin, then 1280 x 1024.
struct Monitors : ::testing::Test {
    // Runs before each test, so all tests of this fixture start from the same layout: x 0 to 1023
    // is the first display, x 1024 to 2303 the second.
    void SetUp() override { umbra_test::StartHeadlessHost(nullptr, "1024x768@60,1280x1024@75"); }
};

TEST_F(Monitors, PointsAndRectanglesFindTheirMonitorOrTheFallbackAskedFor) {
    HMONITOR primary = MonitorFromPoint(POINT{10, 10}, MONITOR_DEFAULTTONULL);
    // Row 900 exists only on the second display, since the first ends at row 767.
    HMONITOR second = MonitorFromPoint(POINT{1100, 900}, MONITOR_DEFAULTTONULL);
    ASSERT_TRUE(primary && second);
    EXPECT_NE(primary, second);
    EXPECT_EQ(MonitorFromPoint(POINT{1024, 0}, MONITOR_DEFAULTTONULL), second) << "right and bottom edges are outside";
    EXPECT_EQ(MonitorFromPoint(POINT{500, 900}, MONITOR_DEFAULTTONULL), nullptr) << "below the primary: no display";
    EXPECT_EQ(MonitorFromPoint(POINT{500, 900}, MONITOR_DEFAULTTOPRIMARY), primary);
    // The point is 233 rows below the last row of the primary but only 124 columns left of the
    // second, so the second is nearer.
    EXPECT_EQ(MonitorFromPoint(POINT{900, 1000}, MONITOR_DEFAULTTONEAREST), second) << "nearer the second";
    EXPECT_EQ(MonitorFromPoint(POINT{-500, 10}, MONITOR_DEFAULTTONEAREST), primary);
    // 124 of the 600 columns lie on the primary and 476 on the second, over the same 200 rows.
    const RECT mostlySecond{900, 100, 1500, 300};
    EXPECT_EQ(MonitorFromRect(&mostlySecond, MONITOR_DEFAULTTONULL), second) << "the larger share wins";

    HWND window = umbra_test::CreateTestWindow({.className = "MonitorTest", .x = 1200, .y = 200});
    EXPECT_EQ(MonitorFromWindow(window, MONITOR_DEFAULTTONULL), second);
    DestroyWindow(window);
    // The handle is stale now and counts as no window, so the flag alone decides the answer: null
    // here, the primary below.
    EXPECT_EQ(MonitorFromWindow(window, MONITOR_DEFAULTTONULL), nullptr);
    EXPECT_EQ(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), primary);
}

TEST_F(Monitors, InfoGivesTheRectanglesThePrimaryFlagAndTheDeviceName) {
    HMONITOR second = MonitorFromPoint(POINT{1100, 10}, MONITOR_DEFAULTTONULL);
    MONITORINFOEXW wide{};
    // cbSize must be set before the call, because it tells the function whether it was handed the
    // plain or the extended structure.
    wide.cbSize = sizeof wide;
    ASSERT_TRUE(GetMonitorInfoW(second, &wide));
    EXPECT_EQ(wide.rcMonitor.left, 1024);
    // Coordinates are those of the whole desktop, and the right edge is exclusive: 2304 is the
    // first column past the display.
    EXPECT_EQ(wide.rcMonitor.right, 1024 + 1280);
    EXPECT_EQ(wide.rcMonitor.bottom, 1024);
    EXPECT_TRUE(EqualRect(&wide.rcWork, &wide.rcMonitor)) << "no panels on the headless desktop";
    EXPECT_EQ(wide.dwFlags, 0u);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(wide.szDevice)), u"\\\\.\\DISPLAY2");
    MONITORINFO plain{};
    plain.cbSize = sizeof plain;
    ASSERT_TRUE(GetMonitorInfoA(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTONULL), &plain));
    EXPECT_EQ(plain.dwFlags, DWORD(MONITORINFOF_PRIMARY));
    plain.cbSize = 12;
    EXPECT_FALSE(GetMonitorInfoA(second, &plain)) << "a size that is neither structure";
    // The size is put right again, so only the invented handle can make the next call fail.
    plain.cbSize = sizeof plain;
    EXPECT_FALSE(GetMonitorInfoA(reinterpret_cast<HMONITOR>(99), &plain));

    RECT work{};
    // This reports the work area of the primary monitor alone, so the right edge is 1024 and not
    // the 2304 of both displays together.
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(work.right, 1024);
    EXPECT_EQ(work.bottom, 768);
}

// The LPARAM carries a pointer to the caller's vector, which must outlive the enumeration.
// Returning TRUE asks for the next monitor; FALSE would end the enumeration early.
BOOL CALLBACK Collect(HMONITOR monitor, HDC, LPRECT rect, LPARAM data) {
    reinterpret_cast<std::vector<RECT>*>(data)->push_back(*rect);
    return TRUE;
}

TEST_F(Monitors, EnumerationVisitsEachMonitorInTheClip) {
    std::vector<RECT> seen;
    ASSERT_TRUE(EnumDisplayMonitors(nullptr, nullptr, Collect, reinterpret_cast<LPARAM>(&seen)));
    ASSERT_EQ(seen.size(), 2u);
    seen.clear();
    // The clip covers columns 1000 to 1099. The callback gets 1000 to 1024 for the first monitor
    // and 1024 to 1100 for the second, and the indexes below rely on that order.
    const RECT clip{1000, 0, 1100, 50};
    EnumDisplayMonitors(nullptr, &clip, Collect, reinterpret_cast<LPARAM>(&seen));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].right, 1024) << "each monitor's part of the clip";
    EXPECT_EQ(seen[1].left, 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
}

TEST(SystemParameters, ReadsWhatProgramsAskAndTheAccessibilitySettingsAreOff) {
    UINT lines = 0;
    EXPECT_TRUE(SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
    EXPECT_EQ(lines, 3u);
    STICKYKEYS sticky{sizeof sticky, 0};
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETSTICKYKEYS, sizeof sticky, &sticky, 0));
    EXPECT_FALSE(sticky.dwFlags & SKF_STICKYKEYSON);
    // Programs switch these shortcuts off while they run, so the call has to be accepted. Only its
    // success is checked, not a changed setting.
    EXPECT_TRUE(SystemParametersInfoA(SPI_SETSTICKYKEYS, sizeof sticky, &sticky, 0));
    // The structure claims to be four bytes larger than it is, and the call must fail for that
    // reason alone.
    STICKYKEYS wrong{sizeof wrong + 4, 0};
    EXPECT_FALSE(SystemParametersInfoA(SPI_GETSTICKYKEYS, 0, &wrong, 0)) << "cbSize is checked";
    EXPECT_FALSE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, 0, &lines, 0)) << "not offered";
    EXPECT_FALSE(SystemParametersInfoA(SPI_GETWORKAREA, 0, nullptr, 0));
}

}  // namespace
