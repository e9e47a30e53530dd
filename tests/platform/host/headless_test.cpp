// The headless host: display lists, the virtual clock, and the script reader.
#include "umbra/host.h"
#include "script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <tuple>

namespace umbra::host {
namespace {

// Covers three parts of the headless host: the display-list parser, the backend itself, and the
// script reader. The parser tests hand text to a function and compare the fields that come back.
// The backend tests choose their setup through environment variables, so those must be in place
// before the next Current(). They then read the clock, the events and the displays through the
// backend it returns.
TEST(Displays, ParseListsAndRejectsMalformedText) {
    std::vector<Display> d;
    // Each entry is width x height, an optional pixel depth, then @ and the rate; the depth is 32
    // when left out. DisplayMode lists the rate before the depth, the other way round from the
    // text.
    ASSERT_TRUE(ParseDisplays("1920x1080@60,1280x1024x16@75", &d));
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].desktop, (DisplayMode{1920, 1080, 60, 32}));
    EXPECT_EQ(d[1].desktop, (DisplayMode{1280, 1024, 75, 16})) << "a desktop of 16-bit pixels";
    EXPECT_EQ(d[1].x, 1920);  // side by side
    // Modes hold the desktop and common sizes no larger than it, at its rate.
    bool has640 = false;
    for (const DisplayMode& m : d[1].modes) {
        EXPECT_LE(m.width, 1280);
        EXPECT_LE(m.height, 1024);
        EXPECT_EQ(m.refreshRate, 75);
        EXPECT_EQ(m.bitsPerPixel, 16);
        has640 |= m.width == 640 && m.height == 480;
    }
    EXPECT_TRUE(has640);

    // Among the refused texts are a missing rate, an empty entry after a comma, zero, negative or
    // huge sizes, a rate of 2000, an extra mode without a rate, and a depth of 24.
    for (const char* bad : {"", "1024x768", "1024x768@", "x768@60", "1024x768@60,", "1024*768@60", "0x768@60",
                            "1024x768@60junk", "-5x768@60", "99999x768@60", "1024x768@60/", "1024x768@60+",
                            "1024x768@-1", "1024x768@60/2000", "1024x768@60+800x600", "1024x768x24@60", "1024x768x@60"})
        EXPECT_FALSE(ParseDisplays(bad, &d)) << bad;
}

// More rates and modes for a display, and the unknown rate 0 that SDL reports
// on some X servers, so that the refresh-rate list and its default can be tried.
TEST(Displays, ADisplayListsMoreRatesAndModesAndTheUnknownRate) {
    std::vector<Display> d;
    // A slash adds a rate to the desktop's own size, and a plus adds a separate mode with its own
    // rate. So 50 Hz belongs to 1280x720 alone, and 1920x1080 at 50 must not appear.
    ASSERT_TRUE(ParseDisplays("1920x1080@60/75+1280x720@50,1280x1024@0", &d));
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].desktop, (DisplayMode{1920, 1080, 60}));
    auto has = [](const Display& display, DisplayMode mode) {
        return std::find(display.modes.begin(), display.modes.end(), mode) != display.modes.end();
    };
    EXPECT_TRUE(has(d[0], {1920, 1080, 60}));
    EXPECT_TRUE(has(d[0], {1920, 1080, 75}));
    EXPECT_TRUE(has(d[0], {1280, 720, 50}));
    EXPECT_TRUE(has(d[0], {1280, 720, 60})) << "the common sizes at the desktop rate";
    EXPECT_FALSE(has(d[0], {1920, 1080, 50}));
    // Ordered by width, then height, then rate.
    EXPECT_TRUE(std::is_sorted(d[0].modes.begin(), d[0].modes.end(), [](auto& a, auto& b) {
        return std::tie(a.width, a.height, a.refreshRate) < std::tie(b.width, b.height, b.refreshRate);
    }));
    EXPECT_EQ(d[1].desktop, (DisplayMode{1280, 1024, 0}));
    EXPECT_EQ(d[1].x, 1920);
}

// The variables belong to the whole process and outlive a test, so Use sets or clears each one the
// host tests depend on.
struct HeadlessHost : ::testing::Test {
    // A null clock removes the variable, which gives the real clock. Override(nullptr) comes last,
    // so the next Current() chooses with the new settings.
    void Use(const char* clock) {
        setenv("UMBRA_HOST", "headless", 1);
        if (clock)
            setenv("UMBRA_CLOCK", clock, 1);
        else
            unsetenv("UMBRA_CLOCK");
        unsetenv("UMBRA_SCRIPT");
        unsetenv("UMBRA_DISPLAY");
        Override(nullptr);
    }
    ~HeadlessHost() override { Override(nullptr); }
};

TEST_F(HeadlessHost, VirtualClockStepsPerFrameAndSleepAdvancesItAtOnce) {
    Use("virtual:16.667");
    const Backend& host = Current();
    ASSERT_TRUE(Available());
    EXPECT_STREQ(host.name, "headless");
    // 16.667 ms in ticks, using integers and multiplying first: a frequency of 1,000,000 gives
    // 16,667.
    const uint64_t step = host.frequency() * 16667 / 1000000;
    // Each reading moves one tick, so two readings never agree; a presented
    // frame adds the step and a sleep its milliseconds, without waiting.
    uint64_t t0 = host.counter();
    EXPECT_EQ(host.counter(), t0 + 1);
    host.framePresented();
    EXPECT_EQ(host.counter(), t0 + 2 + step);
    host.sleepMs(100);
    // 100 ms is a tenth of the frequency, and the third reading since t0 adds the third single
    // tick.
    EXPECT_EQ(host.counter(), t0 + 3 + step + host.frequency() / 10);
}

TEST_F(HeadlessHost, RealClockMovesOnItsOwn) {
    Use(nullptr);
    const Backend& host = Current();
    uint64_t t0 = host.counter();
    host.sleepMs(2);
    EXPECT_GT(host.counter(), t0);
    // Counted from about the process's start, not the machine's: a float of
    // seconds read from it keeps sub-millisecond steps.
    EXPECT_LT(t0, 3600 * host.frequency());
}

TEST_F(HeadlessHost, DefaultDisplayIs1024x768At60) {
    Use(nullptr);
    std::vector<Display> d = Current().displays();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].desktop, (DisplayMode{1024, 768, 60}));
}

TEST_F(HeadlessHost, TheDisplayLineChangesTheDisplayItNames) {
    Use(nullptr);
    const std::string script = ::testing::TempDir() + "/headless_display_line.script";
    // Displays are numbered from 1 in a script, so this changes d[1] and leaves d[0] as it was.
    std::ofstream(script) << "display 2 800 600 0\n";
    // Use clears both variables, so they are set after it and the host is then chosen again.
    setenv("UMBRA_SCRIPT", script.c_str(), 1);
    setenv("UMBRA_DISPLAY", "1920x1080@60,1280x1024@75", 1);
    Override(nullptr);
    const Backend& host = Current();
    Event e;
    // The script line takes effect through polling, so the displays are read only after this
    // event.
    ASSERT_TRUE(host.pollEvent(&e));
    EXPECT_EQ(e.type, EventType::DisplayChanged);
    std::vector<Display> d = host.displays();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].desktop, (DisplayMode{1920, 1080, 60}));
    EXPECT_EQ(d[1].desktop, (DisplayMode{800, 600, 0}));
    unsetenv("UMBRA_SCRIPT");
    unsetenv("UMBRA_DISPLAY");
}

TEST_F(HeadlessHost, AScriptThatIsNoFileOrTooLargeStopsTheRunSayingWhy) {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(::testing::TempDir()) / "scripts";
    fs::create_directories(root / "folder.script");
    std::ofstream(root / "huge.script").close();
    // A sparse file of 64 MiB, well past the 16 MiB named in the expected message.
    fs::resize_file(root / "huge.script", size_t(64) << 20);
    const struct {
        std::string path;
        const char* message;
    } cases[] = {
        {(root / "folder.script").string(), "folder.script is a folder, a device or a pipe, not a file"},
        {"/dev/zero", "/dev/zero is a folder, a device or a pipe, not a file"},
        {(root / "huge.script").string(), "huge.script is larger than 16 MiB"},
        {(root / "missing.script").string(), "missing.script cannot be opened"},
    };
    for (const auto& c : cases) {
        Use(nullptr);
        setenv("UMBRA_SCRIPT", c.path.c_str(), 1);
        // The statement runs in a child process, so its exit with code 2 does not end the test
        // run. The message is matched as a pattern against what the child wrote to stderr.
        EXPECT_EXIT(Current().displays(), ::testing::ExitedWithCode(2), c.message) << c.path;
    }
    unsetenv("UMBRA_SCRIPT");
}

TEST(Script, ReadsEveryKindOfLine) {
    using K = ScriptLine::Kind;
    std::vector<ScriptLine> lines;
    int bad = 0;
    ASSERT_TRUE(
        ParseScript("# comment\n"
                    "wait 3\n"
                    "key down VK_MENU\n"
                    "key up VK_MENU   # trailing comment\n"
                    "key x\n"
                    "type Hello there\n"
                    "mouse move 10 20\n"
                    "mouse down right 1 2\r\n"
                    "mouse up left 3 4\n"
                    "\n"
                    "resize 640 480\nminimize\nmaximize\nrestore\nfocus lost\nfocus back\n"
                    "display 800 600 75\ncapture out.png\nmemory mem.txt\nclose\n"
                    "mouse down x2 5 6\nmouse leave",
                    &lines, &bad));
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines[0].kind, K::Wait);
    EXPECT_EQ(lines[0].a, 3);
    EXPECT_EQ(lines[0].line, 2);
    EXPECT_EQ(lines[1].kind, K::KeyDown);
    EXPECT_EQ(lines[1].a, 0x12);
    EXPECT_EQ(lines[3].kind, K::Key);
    // Letters become their upper-case code, which is the Windows virtual key.
    EXPECT_EQ(lines[3].a, 'X');
    EXPECT_EQ(lines[4].text, "Hello there");
    EXPECT_EQ(lines[6].kind, K::MouseDown);
    // For a button line, c holds the button: 1 for right, 4 for x2. For a display line it holds
    // the refresh rate.
    EXPECT_EQ(lines[6].c, 1);
    EXPECT_EQ(lines[14].c, 75);
    EXPECT_EQ(lines[15].text, "out.png");
    EXPECT_EQ(lines[16].kind, K::Memory);
    EXPECT_EQ(lines[16].text, "mem.txt");
    EXPECT_EQ(lines[17].kind, K::Close);
    EXPECT_EQ(lines[18].c, 4) << "the second side button";
    EXPECT_EQ(lines[19].kind, K::MouseLeave);
}

TEST(Script, ADisplayLineMayNameItsDisplay) {
    std::vector<ScriptLine> lines;
    int bad = 0;
    // Four numbers mean that the first is the display; three leave it at 1.
    ASSERT_TRUE(ParseScript("display 2 1280 1024 0\ndisplay 800 600 75\n", &lines, &bad));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(std::tie(lines[0].d, lines[0].a, lines[0].b, lines[0].c), std::make_tuple(2, 1280, 1024, 0));
    EXPECT_EQ(lines[1].d, 1) << "the first display when none is named";
}

TEST(Script, ReportsTheFirstUnreadableLine) {
    const struct {
        const char* text;
        int line;
    } cases[] = {
        {"wait\n", 1},
        {"wait 1\nwait x\n", 2},
        {"key down VK_NOPE", 1},
        {"key sideways A", 1},
        {"mouse down 1 2", 1},
        {"mouse move 1", 1},
        {"resize 0 10", 1},
        {"focus around", 1},
        {"display 800 600", 1},
        {"display 100000 600 60", 1},
        {"display 2 800 600 5000", 1},
        {"display 0 800 600 60", 1},
        {"display 1 2 800 600 60", 1},
        {"capture", 1},
        {"memory", 1},
        {"close now", 1},
        {"jump", 1},
        {"type", 1},
        {"\n\n# ok\nminimize 2", 4},
        {"wait -1", 1},
        {"mouse leave now", 1},
        {"mouse down x3 1 2", 1},
    };
    for (const auto& c : cases) {
        std::vector<ScriptLine> lines;
        int bad = 0;
        EXPECT_FALSE(ParseScript(c.text, &lines, &bad)) << c.text;
        EXPECT_EQ(bad, c.line) << c.text;
    }
}

// Letters and digits stand for their own character codes, with letters raised to upper case. 0
// means the name is unknown, which covers a bare "VK_" prefix too.
TEST(Script, KnowsKeyNamesLettersAndDigits) {
    EXPECT_EQ(VirtualKeyByName("VK_F2"), 0x71);
    EXPECT_EQ(VirtualKeyByName("VK_ESCAPE"), 0x1B);
    EXPECT_EQ(VirtualKeyByName("VK_RETURN"), 0x0D);
    EXPECT_EQ(VirtualKeyByName("a"), 'A');
    EXPECT_EQ(VirtualKeyByName("7"), '7');
    EXPECT_EQ(VirtualKeyByName("VK_"), 0);
    EXPECT_EQ(VirtualKeyByName("!"), 0);
}

}  // namespace
}  // namespace umbra::host
