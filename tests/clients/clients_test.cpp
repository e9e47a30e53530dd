// Direct3D 9 programs written by others for Windows, built unchanged, run on
// the headless host as a user would use them: a script moves the mouse,
// clicks widgets, types into a text field and resizes the window, and the
// captured pictures are checked. Dear ImGui's example draws its demo window
// and reacts to clicks, typing and the clipboard; Nuklear's Direct3D 9 demo
// draws its window and reacts likewise. Without the shared test data the
// tests are skipped.
//
// The texts are checked against golden crops in golden/ (UMBRA_BLESS=1
// rewrites them from a run; look at them before committing).
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

#ifdef UMBRA_IMGUI_EXAMPLE_WIN32_DIRECTX9
const char* const kImGui = UMBRA_IMGUI_EXAMPLE_WIN32_DIRECTX9;
#else
const char* const kImGui = nullptr;
#endif
#ifdef UMBRA_NUKLEAR_DEMO_D3D9
const char* const kNuklear = UMBRA_NUKLEAR_DEMO_D3D9;
#else
const char* const kNuklear = nullptr;
#endif

#define SKIP_WITHOUT(program)                                                                                      \
    if (!(program))                                                                                                \
    GTEST_SKIP() << "the programs are built from ../shared/testdata/clients beside the checkout, which is absent " \
                    "(or lacks this one)"

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

struct Rect {
    int left, top, right, bottom;
};

Picture Load(const fs::path& file) {
    Picture p;
    int channels = 0;
    unsigned char* data = stbi_load(file.c_str(), &p.width, &p.height, &channels, 3);
    if (!data) {
        ADD_FAILURE() << "cannot read " << file;
        return p;
    }
    p.rgb.assign(data, data + static_cast<size_t>(p.width) * p.height * 3);
    stbi_image_free(data);
    return p;
}

Picture Crop(const Picture& p, Rect r) {
    Picture c;
    if (r.right > p.width || r.bottom > p.height) {
        ADD_FAILURE() << "the crop lies outside the " << p.width << " x " << p.height << " picture";
        return c;
    }
    c.width = r.right - r.left, c.height = r.bottom - r.top;
    for (int y = r.top; y < r.bottom; ++y) c.rgb.insert(c.rgb.end(), p.At(r.left, y), p.At(r.right, y));
    return c;
}

bool Near(const unsigned char* pixel, int r, int g, int b, int tolerance = 3) {
    return std::abs(pixel[0] - r) <= tolerance && std::abs(pixel[1] - g) <= tolerance &&
           std::abs(pixel[2] - b) <= tolerance;
}

// The pixels of a crop that differ from the other's by more than a rounding.
int Differing(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height) return a.width * a.height + 1;
    int off = 0;
    for (size_t i = 0; i < a.rgb.size(); i += 3)
        for (size_t k = 0; k < 3; ++k)
            if (std::abs(a.rgb[i + k] - b.rgb[i + k]) > 8) {
                ++off;
                break;
            }
    return off;
}

// Compares a crop with its golden; UMBRA_BLESS=1 writes the golden instead.
void ExpectGolden(const Picture& got, const std::string& name) {
    const fs::path golden = fs::path(UMBRA_TEST_DATA_DIR) / "golden" / (name + ".png");
    if (std::getenv("UMBRA_BLESS")) {
        fs::create_directories(golden.parent_path());
        stbi_write_png(golden.c_str(), got.width, got.height, 3, got.rgb.data(), got.width * 3);
        return;
    }
    const int off = Differing(got, Load(golden));
    if (off > got.width * got.height / 200) {
        const fs::path seen = fs::path(::testing::TempDir()) / (name + ".png");
        stbi_write_png(seen.c_str(), got.width, got.height, 3, got.rgb.data(), got.width * 3);
        ADD_FAILURE() << name << ": " << off << " pixels differ from " << golden << " (the run's crop is " << seen
                      << ")";
    }
}

struct ProgramRun {
    int exitCode = -1;
    std::string out, errors;
    fs::path folder;
    Picture Capture(const std::string& file) const { return Load(folder / file); }
};

// Runs the program on the headless host with `script` in a fresh folder, on a
// 1920 x 1080 desktop with the clock stepping a frame at a time. A sanitizer
// build leaves out the leaks that the program's own code makes (see the
// suppression files).
ProgramRun RunProgram(const char* program, const std::string& name, const std::string& script,
                      const char* leakSuppressions = nullptr) {
    ProgramRun run;
    run.folder = fs::path(UMBRA_BINARY_DIR) / "tests" / "clients" / ("run_" + name);
    fs::remove_all(run.folder);
    fs::create_directories(run.folder);
    std::ofstream(run.folder / "script.txt") << script;
    const std::string command = "cd '" + run.folder.string() +
                                "' && UMBRA_HOST=headless UMBRA_DISPLAY=1920x1080@60 UMBRA_CLOCK=virtual:16.667"
                                " UMBRA_SCRIPT=script.txt" +
                                (leakSuppressions ? std::string(" LSAN_OPTIONS=print_suppressions=0:suppressions='") +
                                                        UMBRA_TEST_DATA_DIR + "/" + leakSuppressions + "'"
                                                  : std::string()) +
                                " timeout 240 '" + program + "' > out.txt 2> errors.txt";
    const int status = std::system(command.c_str());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    auto read = [&](const char* file) {
        std::ifstream in(run.folder / file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    run.out = read("out.txt");
    run.errors = read("errors.txt");
    return run;
}

// A click as a user makes it: the pointer gets there, the button goes down,
// then up.
std::string Click(int x, int y) {
    const std::string at = std::to_string(x) + " " + std::to_string(y) + "\n";
    return "mouse move " + at + "wait 2\nmouse down left " + at + "wait 1\nmouse up left " + at + "wait 3\n";
}

// Dear ImGui's example: a 1280 x 800 window, the "Hello, world!" window at the
// top left and the demo window to the right.
const std::string kOpenWidgetsBasic = Click(707, 165) + Click(696, 185);

void ExpectCleanEnd(const ProgramRun& run) {
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.errors, "") << "nothing on standard error";
}

TEST(DearImGui, TheDemoWindowIsDrawnWithItsTextReadable) {
    SKIP_WITHOUT(kImGui);
    const ProgramRun run = RunProgram(kImGui, "imgui_first", "wait 5\ncapture first.png\nclose\n");
    ExpectCleanEnd(run);
    const Picture p = run.Capture("first.png");
    ASSERT_EQ(p.width, 1280);
    ASSERT_EQ(p.height, 800);
    EXPECT_TRUE(Near(p.At(500, 500), 115, 140, 153)) << "the program's clear colour around the windows";
    EXPECT_TRUE(Near(p.At(900, 600), 21, 21, 21, 8)) << "the demo window's background";
    EXPECT_TRUE(Near(p.At(900, 29), 10, 10, 10)) << "its title bar (the other window has the focus)";
    EXPECT_TRUE(Near(p.At(1000, 120), 35, 62, 93)) << "a collapsed header, translucent over the window";
    ExpectGolden(Crop(p, {656, 22, 800, 38}), "imgui_demo_title");
    ExpectGolden(Crop(p, {655, 64, 965, 81}), "imgui_says_hello");
    ExpectGolden(Crop(p, {64, 85, 250, 102}), "imgui_useful_text");
}

TEST(DearImGui, WidgetsReactToClicks) {
    SKIP_WITHOUT(kImGui);
    const std::string script =
        "wait 5\ncapture before.png\n" + Click(92, 205) + Click(77, 136) + "wait 3\ncapture after.png\nclose\n";
    const ProgramRun run = RunProgram(kImGui, "imgui_clicks", script);
    ExpectCleanEnd(run);
    const Picture before = run.Capture("before.png"), after = run.Capture("after.png");
    const Rect counter{124, 198, 206, 214};
    EXPECT_GT(Differing(Crop(before, counter), Crop(after, counter)), 10) << "the counter went on";
    ExpectGolden(Crop(after, counter), "imgui_counter_1");
    // The "Another Window" check box opens that window where it first shows.
    ExpectGolden(Crop(after, {62, 62, 257, 129}), "imgui_another_window");
}

TEST(DearImGui, TextTypedIntoAFieldShowsInIt) {
    SKIP_WITHOUT(kImGui);
    const std::string script = "wait 5\n" + kOpenWidgetsBasic + "capture hint.png\n" + Click(850, 458) +
                               "type Umbra types here\nwait 3\nkey VK_BACK\nwait 3\ncapture typed.png\nclose\n";
    const ProgramRun run = RunProgram(kImGui, "imgui_typing", script);
    ExpectCleanEnd(run);
    const Rect field{679, 449, 1021, 468};
    const Picture hint = Crop(run.Capture("hint.png"), field), typed = Crop(run.Capture("typed.png"), field);
    EXPECT_GT(Differing(hint, typed), 50) << "the hint gave way to the text";
    ExpectGolden(typed, "imgui_typed_text");
}

// Ctrl+C and Ctrl+V in a text field go through the Win32 clipboard
// (CF_UNICODETEXT in global memory, on the host's clipboard): the text copied
// from one field replaces another's.
TEST(DearImGui, TextCopiedFromOneFieldPastesIntoAnother) {
    SKIP_WITHOUT(kImGui);
    const std::string copyAll = "key down VK_CONTROL\nkey A\nkey C\nkey up VK_CONTROL\nwait 3\n";
    const std::string pasteOver = "key down VK_CONTROL\nkey A\nkey V\nkey up VK_CONTROL\nwait 3\nkey VK_RETURN\n";
    const std::string script = "wait 5\n" + kOpenWidgetsBasic + Click(850, 458) + "type Umbra\nwait 3\n" + copyAll +
                               Click(850, 435) + pasteOver + "wait 3\ncapture pasted.png\nclose\n";
    const ProgramRun run = RunProgram(kImGui, "imgui_clipboard", script);
    ExpectCleanEnd(run);
    const Picture p = run.Capture("pasted.png");
    const Picture first = Crop(p, {679, 427, 1021, 445}), second = Crop(p, {679, 450, 1021, 468});
    EXPECT_EQ(Differing(first, second), 0) << "both fields hold the same text";
    ExpectGolden(first, "imgui_pasted_text");
}

TEST(DearImGui, AResizeResetsTheDeviceAndTheFrameFillsTheNewSize) {
    SKIP_WITHOUT(kImGui);
    const ProgramRun run =
        RunProgram(kImGui, "imgui_resize", "wait 5\nresize 1000 700\nwait 10\ncapture resized.png\nclose\n");
    ExpectCleanEnd(run);
    const Picture p = run.Capture("resized.png");
    ASSERT_EQ(p.width, 1000);
    ASSERT_EQ(p.height, 700);
    EXPECT_TRUE(Near(p.At(500, 650), 115, 140, 153)) << "cleared to the new size";
    EXPECT_TRUE(Near(p.At(990, 600), 21, 21, 21, 8)) << "the demo window, cut by the new edge";
    ExpectGolden(Crop(p, {64, 85, 250, 102}), "imgui_useful_text");
}

// Nuklear's demo: an 800 x 600 window with its "Demo" window at (50, 50).
const char* const kNuklearLeaks = "nuklear_leaks.supp";
TEST(Nuklear, TheDemoWindowIsDrawn) {
    SKIP_WITHOUT(kNuklear);
    const ProgramRun run = RunProgram(kNuklear, "nuklear_first", "wait 5\ncapture first.png\nclose\n", kNuklearLeaks);
    ExpectCleanEnd(run);
    const Picture p = run.Capture("first.png");
    ASSERT_EQ(p.width, 800);
    ASSERT_EQ(p.height, 600);
    EXPECT_TRUE(Near(p.At(600, 400), 26, 46, 61)) << "the demo's background colour";
    EXPECT_TRUE(Near(p.At(165, 270), 45, 45, 45)) << "the window's background";
    ExpectGolden(Crop(p, {50, 50, 281, 301}), "nuklear_demo_window");
}

TEST(Nuklear, WidgetsReactToClicksAndTyping) {
    SKIP_WITHOUT(kNuklear);
    const std::string script = "wait 5\ncapture before.png\n" + Click(96, 99) + Click(168, 133) + Click(225, 163) +
                               "key VK_BACK\nkey VK_BACK\ntype 77\nkey VK_RETURN\nwait 3\ncapture after.png\nclose\n";
    const ProgramRun run = RunProgram(kNuklear, "nuklear_input", script, kNuklearLeaks);
    ExpectCleanEnd(run);
    EXPECT_EQ(run.out, "button pressed\n") << "the demo prints this when its button is clicked";
    const Picture before = run.Capture("before.png"), after = run.Capture("after.png");
    const Rect options{55, 124, 215, 142};
    EXPECT_GT(Differing(Crop(before, options), Crop(after, options)), 10) << "\"hard\" chosen over \"easy\"";
    ExpectGolden(Crop(after, options), "nuklear_hard_chosen");
    ExpectGolden(Crop(after, {56, 152, 265, 175}), "nuklear_property_77");
}

}  // namespace
