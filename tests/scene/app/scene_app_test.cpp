// The scene as the user sees it: the real program on the headless host with a
// virtual clock, driven by a script, its window captured and read back.
//
// Most checks compare two runs of the same script: one with the scene's effect
// and one with a stand-in effect that draws no volume (no_volume.fx). Every pixel
// must then be either unchanged or darkened to 128/255 of its unshadowed colour,
// which is what one pass of the black quad at alpha 127 leaves. Which pixels are
// to be darkened comes from points chosen by hand, or, for a sweep of views, from
// a ray cast of the scene's geometry (scene_ray_cast.h) through every pixel.
//
// Goldens: UMBRA_BLESS=1 writes the captured pictures into golden/ instead of
// comparing them; look at them before committing.
#include <d3dx9.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <gtest/gtest.h>

#include "scene_ray_cast.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kClientWidth = 500;
constexpr int kClientHeight = 375;

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// The captured window holds the menu bar above the client area; this is the
// client area alone.
Picture ClientArea(const Picture& window, int clientHeight) {
    Picture client;
    const int top = window.height - clientHeight;
    client.width = window.width;
    client.height = clientHeight;
    client.rgb.assign(window.rgb.begin() + static_cast<size_t>(top) * window.width * 3, window.rgb.end());
    return client;
}

Picture Load(const fs::path& file) {
    Picture p;
    int channels = 0;
    unsigned char* data = stbi_load(file.c_str(), &p.width, &p.height, &channels, 3);
    if (data == nullptr) {
        ADD_FAILURE() << "cannot read " << file;
        return p;
    }
    p.rgb.assign(data, data + static_cast<size_t>(p.width) * p.height * 3);
    stbi_image_free(data);
    return p;
}

void Save(const Picture& p, const fs::path& file) {
    stbi_write_png(file.c_str(), p.width, p.height, 3, p.rgb.data(), p.width * 3);
}

struct RunResult {
    int exitCode = -1;
    std::string errors;  // standard error
    fs::path folder;
};

// What a run changes from the program as built: files of this folder stand in
// for the effect or the occluder mesh, media files can be left out, and the
// clock can be another.
struct Setup {
    std::string effect = "hlsl.fx";
    std::string occluder = "box.x";
    std::vector<std::string> leaveOut;
    std::string clock = "virtual:40";
    std::vector<std::string> folders;  // made empty in the run's folder, in place of any file of that name
};

// Runs the program with the script in a fresh folder holding the media.
RunResult RunUmbra(const std::string& name, const std::string& script, const Setup& setup = {}) {
    RunResult run;
    run.folder = fs::path(UMBRA_BINARY_DIR) / "tests" / "scene" / "app" / ("run_" + name);
    fs::remove_all(run.folder);
    fs::create_directories(run.folder);
    const fs::path media = fs::path(UMBRA_SOURCE_DIR) / "media";
    const fs::path fixtures = fs::path(UMBRA_TEST_DATA_DIR);
    for (const auto& entry : fs::directory_iterator(media)) {
        const std::string file = entry.path().filename().string();
        bool skip = false;
        for (const std::string& left : setup.leaveOut) skip = skip || file == left;
        for (const std::string& folder : setup.folders) skip = skip || file == folder;
        if (skip) continue;
        if (file == "hlsl.fx" && setup.effect != "hlsl.fx")
            fs::copy_file(fixtures / setup.effect, run.folder / file);
        else if (file == "box.x" && setup.occluder != "box.x")
            fs::copy_file(fixtures / setup.occluder, run.folder / file);
        else
            fs::copy_file(entry.path(), run.folder / file);
    }
    for (const std::string& folder : setup.folders) fs::create_directories(run.folder / folder);
    std::ofstream(run.folder / "script.txt") << script;

    const std::string command = "cd '" + run.folder.string() +
                                "' && UMBRA_HOST=headless UMBRA_DISPLAY=1024x768@60 UMBRA_CLOCK=" + setup.clock +
                                " UMBRA_SCRIPT=script.txt UMBRA_REGISTRY=no-registry.ini timeout 120 '" +
                                (fs::path(UMBRA_BINARY_DIR) / "umbra").string() + "' 2> errors.txt";
    const int status = std::system(command.c_str());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(run.folder / "errors.txt");
    std::stringstream text;
    text << in.rdbuf();
    run.errors = text.str();
    return run;
}

Picture Capture(const RunResult& run, const std::string& file, int clientHeight = kClientHeight) {
    return ClientArea(Load(run.folder / file), clientHeight);
}

// The pixel of the client area where a world point appears, for the scene turned
// by these angles (radians) and this client size.
POINT Project(const D3DXVECTOR3& world, float angleX = 0, float angleY = 0, int width = kClientWidth,
              int height = kClientHeight) {
    const D3DXMATRIX viewProj = scene_test::ViewProjection(angleX, angleY, width, height);
    D3DXVECTOR4 clip;
    D3DXVec3Transform(&clip, &world, &viewProj);
    return {static_cast<LONG>((clip.x / clip.w + 1) * 0.5f * width),
            static_cast<LONG>((1 - clip.y / clip.w) * 0.5f * height)};
}

int Darkened(int lit) { return (lit * 128 + 127) / 255; }

bool Near(int a, int b) { return std::abs(a - b) <= 1; }

bool IsUnchanged(const unsigned char* got, const unsigned char* lit) {
    return Near(got[0], lit[0]) && Near(got[1], lit[1]) && Near(got[2], lit[2]);
}

bool IsDarkened(const unsigned char* got, const unsigned char* lit) {
    return Near(got[0], Darkened(lit[0])) && Near(got[1], Darkened(lit[1])) && Near(got[2], Darkened(lit[2]));
}

bool IsOverlayText(const unsigned char* p) { return p[0] > 200 && p[1] > 200 && p[2] < 60; }

// The fully covered pixels of the yellow overlay text.
bool IsSolidText(const unsigned char* p) { return p[0] >= 250 && p[1] >= 250 && p[2] <= 5; }

// Where the overlay's five lines lie: the top two across the window (they name
// the machine's thread count and the measured frame rate), the bottom three at
// the left. The text's antialiased edges blend with what lies below.
bool InOverlay(int x, int y, int height) { return y < 40 || (x < 330 && y >= height - 62); }

// Outside the overlay every pixel is either its unshadowed colour or darkened
// once; returns how many are darkened (and not merely dark already).
int CountDarkened(const Picture& shadowed, const Picture& lit) {
    EXPECT_EQ(shadowed.width, lit.width);
    EXPECT_EQ(shadowed.height, lit.height);
    int darkened = 0, wrong = 0;
    for (int y = 0; y < lit.height; ++y) {
        for (int x = 0; x < lit.width; ++x) {
            if (InOverlay(x, y, lit.height)) continue;
            const unsigned char *got = shadowed.At(x, y), *ref = lit.At(x, y);
            if (IsUnchanged(got, ref)) continue;
            if (IsDarkened(got, ref)) {
                ++darkened;
            } else if (++wrong <= 5) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is (" << int(got[0]) << ", " << int(got[1]) << ", "
                              << int(got[2]) << "), unshadowed (" << int(ref[0]) << ", " << int(ref[1]) << ", "
                              << int(ref[2]) << ")";
            }
        }
    }
    EXPECT_EQ(wrong, 0) << "pixels neither unshadowed nor darkened once";
    return darkened;
}

// Rows of the client area that hold overlay text at the left edge.
std::vector<int> TextRows(const Picture& p) {
    std::vector<int> rows;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < std::min(p.width, 320); ++x) {
            if (IsOverlayText(p.At(x, y))) {
                rows.push_back(y);
                break;
            }
        }
    }
    return rows;
}

// Compares a picture with its golden, leaving out the overlay's text areas, so
// that the check is about the scene. The renderer draws the same picture on any
// number of threads and in the release and sanitizer builds alike, so no pixel
// may differ by more than a colour's rounding.
void ExpectMatchesGolden(const Picture& got, const std::string& name) {
    const fs::path golden = fs::path(UMBRA_TEST_DATA_DIR) / "golden" / (name + ".png");
    if (std::getenv("UMBRA_BLESS") != nullptr) {
        fs::create_directories(golden.parent_path());
        Save(got, golden);
        return;
    }
    const Picture want = Load(golden);
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    int off = 0;
    for (int y = 0; y < got.height; ++y)
        for (int x = 0; x < got.width; ++x)
            if (!InOverlay(x, y, got.height)) {
                const unsigned char *a = got.At(x, y), *b = want.At(x, y);
                if (std::abs(a[0] - b[0]) > 4 || std::abs(a[1] - b[1]) > 4 || std::abs(a[2] - b[2]) > 4) ++off;
            }
    if (off > 0) {
        Save(got, fs::path(UMBRA_BINARY_DIR) / "tests" / "scene" / "app" / (name + "_got.png"));
        ADD_FAILURE() << name << ": " << off << " pixels differ from the golden";
    }
}

const std::string FIRST_FRAME = "wait 3\ncapture frame.png\nclose\n";

// World points chosen from the scene's geometry (the light at (0, 5.488, 2.77),
// the two boxes, the camera at (0, 2.73, -8)), each at least 0.12 from any
// shadow or occlusion boundary.
const D3DXVECTOR3 SHADOW_OF_SHORT_BOX[] = {{1.8f, 0, 1.0f}, {2.0f, 0, 1.6f}, {2.2f, 0, 1.8f}};
const D3DXVECTOR3 SHADOW_OF_TALL_BOX[] = {{-2.4f, 0, 4.2f}, {-2.2f, 0, 4.4f}, {-2.4f, 0.6f, 5.59f}};
const D3DXVECTOR3 LIT_ROOM[] = {{-1.0f, 0, 2.2f}, {2.6f, 0, 4.0f}, {0.6f, 4.6f, 5.59f}};
// Faces that see both the light and the camera: the short box's top and the
// tall box's front.
const D3DXVECTOR3 LIT_BOX_FACES[] = {{0.88f, 1.65f, 1.69f}, {-0.719f, 1.65f, 2.699f}};

// The points in both boxes' shadows are darkened (and lie outside the overlay).
void ExpectBoxShadowsDarkened(const Picture& got, const Picture& lit) {
    for (const auto& points : {SHADOW_OF_SHORT_BOX, SHADOW_OF_TALL_BOX})
        for (int i = 0; i < 3; ++i) {
            const POINT p = Project(points[i]);
            ASSERT_FALSE(InOverlay(p.x, p.y, kClientHeight));
            EXPECT_TRUE(IsDarkened(got.At(p.x, p.y), lit.At(p.x, p.y))) << "shadow at pixel " << p.x << ", " << p.y;
        }
}

// The views of the sweep: the scene turned by Left in steps of 0.25 rad from the
// front to 2.75 rad, level, then tilted by 0.5 rad with Up (looking down on the
// room) and turned back by Right. One frame is 0.25 s of the virtual clock, so
// that one frame with a key held is one step.
constexpr char kSweepClock[] = "virtual:250";
constexpr int kSweepYaws = 12;
constexpr int kSweepTiltSteps = 2;

struct SweepView {
    float angleX, angleY;
};

std::vector<SweepView> SweepViews(std::string* script) {
    std::vector<SweepView> views;
    *script = "wait 2\n";
    auto take = [&](int tilt, int yaw) {
        *script += "capture view" + std::to_string(views.size()) + ".png\n";
        views.push_back({0.25f * tilt, 0.25f * yaw});
    };
    auto hold = [&](const char* key, int frames) {
        *script += std::string("key down ") + key + "\nwait " + std::to_string(frames) + "\nkey up " + key + "\n";
    };
    for (int yaw = 0; yaw < kSweepYaws; ++yaw) {
        if (yaw > 0) hold("VK_LEFT", 1);
        take(0, yaw);
    }
    hold("VK_UP", kSweepTiltSteps);
    for (int yaw = kSweepYaws - 1; yaw >= 0; --yaw) {
        if (yaw < kSweepYaws - 1) hold("VK_RIGHT", 1);
        take(kSweepTiltSteps, yaw);
    }
    *script += "close\n";
    return views;
}

// How near an edge a pixel centre may lie and be left to the rasteriser, which
// places edges to 1/256 pixel.
constexpr double kUnsureWithin = 1.0 / 32;

}  // namespace

TEST(SceneApp, FirstFrameMatchesItsGolden) {
    const RunResult run = RunUmbra("first", FIRST_FRAME);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    ExpectMatchesGolden(Capture(run, "frame.png"), "first_frame");
}

// Shadowed floor and wall pixels at 128/255 of their lit colour, lit box faces
// and the overlay untouched, nothing darkened twice.
TEST(SceneApp, ShadowsDarkenOnceAndOnlyWhereTheLightIsHidden) {
    const RunResult shadowed = RunUmbra("shadowed", FIRST_FRAME);
    const RunResult unshadowed = RunUmbra("unshadowed", FIRST_FRAME, {.effect = "no_volume.fx"});
    ASSERT_EQ(shadowed.exitCode, 0) << shadowed.errors;
    ASSERT_EQ(unshadowed.exitCode, 0) << unshadowed.errors;
    const Picture got = Capture(shadowed, "frame.png"), lit = Capture(unshadowed, "frame.png");

    EXPECT_GT(CountDarkened(got, lit), 1000);
    ExpectBoxShadowsDarkened(got, lit);
    for (const D3DXVECTOR3& world : LIT_ROOM) {
        const POINT p = Project(world);
        EXPECT_TRUE(IsUnchanged(got.At(p.x, p.y), lit.At(p.x, p.y))) << "lit room at " << p.x << ", " << p.y;
    }
    for (const D3DXVECTOR3& world : LIT_BOX_FACES) {
        const POINT p = Project(world);
        EXPECT_TRUE(IsUnchanged(got.At(p.x, p.y), lit.At(p.x, p.y))) << "lit box face at " << p.x << ", " << p.y;
    }

    // The overlay is drawn after the darkening: its solid pixels are the same
    // over shadowed and lit ground. (The frame-rate line changes between runs.)
    int textPixels = 0, darkenedText = 0;
    for (int y = 20; y < lit.height; ++y)
        for (int x = 0; x < lit.width; ++x)
            if (IsSolidText(lit.At(x, y))) {
                ++textPixels;
                darkenedText += !IsUnchanged(got.At(x, y), lit.At(x, y));
            }
    EXPECT_GT(textPixels, 200);
    EXPECT_EQ(darkenedText, 0);
}

// Where two volumes overlap the count is 2, and the pixel is still darkened once:
// each instance of this occluder is two boxes 0.04 apart, whose shadows cover
// nearly the same ground.
TEST(SceneApp, OverlappingShadowsDarkenOnce) {
    const RunResult shadowed = RunUmbra("overlap", FIRST_FRAME, {.occluder = "double_box.x"});
    const RunResult unshadowed =
        RunUmbra("overlap_unshadowed", FIRST_FRAME, {.effect = "no_volume.fx", .occluder = "double_box.x"});
    ASSERT_EQ(shadowed.exitCode, 0) << shadowed.errors;
    ASSERT_EQ(unshadowed.exitCode, 0) << unshadowed.errors;
    const Picture got = Capture(shadowed, "frame.png"), lit = Capture(unshadowed, "frame.png");
    EXPECT_GT(CountDarkened(got, lit), 1000);
    ExpectBoxShadowsDarkened(got, lit);
}

// With four samples chosen in the settings dialog (F2, Alt+M, three steps
// down from NONE past NONMASKABLE and 2 samples), the shadows' edges are
// antialiased: pixels there lie between their lit and their darkened colour,
// which one sample a pixel never gives, while the shadows' insides are
// darkened as before.
TEST(SceneApp, FourSamplesChosenInTheDialogAntialiasTheShadowEdges) {
    const std::string fourSamples =
        "wait 2\nkey VK_F2\nwait 3\nkey down VK_MENU\nkey M\nkey up VK_MENU\nwait 2\n"
        "key VK_DOWN\nkey VK_DOWN\nkey VK_DOWN\nwait 2\nkey VK_RETURN\nwait 30\ncapture frame.png\nclose\n";
    const RunResult shadowed = RunUmbra("four_samples", fourSamples);
    const RunResult unshadowed = RunUmbra("four_samples_unshadowed", fourSamples, {.effect = "no_volume.fx"});
    ASSERT_EQ(shadowed.exitCode, 0) << shadowed.errors;
    ASSERT_EQ(unshadowed.exitCode, 0) << unshadowed.errors;
    const Picture got = Capture(shadowed, "frame.png"), lit = Capture(unshadowed, "frame.png");
    ASSERT_EQ(got.width, lit.width);
    ExpectBoxShadowsDarkened(got, lit);
    auto between = [](int v, int litV) {
        const int dark = Darkened(litV);
        return v > std::min(dark, litV) + 1 && v < std::max(dark, litV) - 1;
    };
    int edge = 0;
    for (int y = 0; y < lit.height; ++y)
        for (int x = 0; x < lit.width; ++x) {
            if (InOverlay(x, y, lit.height)) continue;
            const unsigned char *g = got.At(x, y), *l = lit.At(x, y);
            edge += between(g[0], l[0]) && between(g[1], l[1]) && between(g[2], l[2]);
        }
    EXPECT_GT(edge, 200) << "pixels partly in shadow";
}

// Holding Left for one second of virtual time turns the scene by one radian,
// whatever the frame rate: 25 frames of 40 ms and 50 frames of 20 ms agree.
TEST(SceneApp, LeftHeldForOneSecondTurnsOneRadian) {
    const std::string hold = "wait 2\nkey down VK_LEFT\nwait ";
    const std::string release = "\nkey up VK_LEFT\ncapture frame.png\nclose\n";
    const RunResult at25 = RunUmbra("left25", hold + "25" + release);
    const RunResult at50 = RunUmbra("left50", hold + "50" + release, {.clock = "virtual:20"});
    ASSERT_EQ(at25.exitCode, 0) << at25.errors;
    ASSERT_EQ(at50.exitCode, 0) << at50.errors;
    const Picture turned = Capture(at25, "frame.png");
    ExpectMatchesGolden(turned, "left_one_second");
    ExpectMatchesGolden(Capture(at50, "frame.png"), "left_one_second");

    // The lighting does not turn with the view: the short box's lit top keeps its
    // colour and shows where one radian puts it.
    const RunResult still = RunUmbra("still", FIRST_FRAME);
    const Picture first = Capture(still, "frame.png");
    const POINT before = Project(LIT_BOX_FACES[0]), after = Project(LIT_BOX_FACES[0], 0, 1.0f);
    EXPECT_TRUE(IsUnchanged(turned.At(after.x, after.y), first.At(before.x, before.y)));
}

// Turned far enough about X the camera looks at the room from below the floor,
// where the volumes pass if they reach too far: a camera inside one would
// darken everything in view, the background included.
TEST(SceneApp, ViewFromBelowTheFloorDarkensNoBackground) {
    const RunResult below =
        RunUmbra("below", "wait 2\nkey down VK_UP\nwait 60\nkey up VK_UP\ncapture frame.png\nclose\n");
    ASSERT_EQ(below.exitCode, 0) << below.errors;
    const Picture got = Capture(below, "frame.png");
    int background = 0, darkenedBackground = 0;
    for (int y = 40; y < got.height - 62; ++y)
        for (int x = 0; x < got.width; ++x) {
            const unsigned char* p = got.At(x, y);
            background += p[0] == 0 && p[1] == 0 && p[2] == 255;
            darkenedBackground += p[0] == 0 && p[1] == 0 && Near(p[2], Darkened(255));
        }
    EXPECT_GT(background, 10000);
    EXPECT_EQ(darkenedBackground, 0);
}

// Left and Right together cancel: the picture stays as it was and line 3 reports
// both keys.
TEST(SceneApp, LeftAndRightTogetherLeaveTheSceneStill) {
    const RunResult both = RunUmbra("both",
                                    "wait 2\nkey down VK_LEFT\nkey down VK_RIGHT\nwait 10\ncapture frame.png\n"
                                    "key up VK_LEFT\nkey up VK_RIGHT\nclose\n");
    const RunResult still = RunUmbra("still_both", FIRST_FRAME);
    ASSERT_EQ(both.exitCode, 0) << both.errors;
    const Picture got = Capture(both, "frame.png"), first = Capture(still, "frame.png");
    int moved = 0;
    for (int y = 40; y < got.height - 62; ++y)
        for (int x = 0; x < got.width; ++x) moved += !IsUnchanged(got.At(x, y), first.At(x, y));
    EXPECT_EQ(moved, 0);

    // Line 3 ("Arrow keys: Up=0 Down=0 Left=1 Right=1") differs from the first
    // frame's ("... Left=0 Right=0") only in its right part.
    Picture line3 = got;
    line3.height = 20;
    line3.rgb.assign(got.rgb.begin() + static_cast<size_t>(got.height - 20) * got.width * 3, got.rgb.end());
    ExpectMatchesGolden(line3, "line3_left_right");
}

// After a resize the bottom three lines follow the new height and the quad
// covers the whole new back buffer.
TEST(SceneApp, ResizeMovesTheBottomLinesAndTheQuad) {
    const std::string script = "wait 3\ncapture before.png\nresize 640 540\nwait 5\ncapture after.png\nclose\n";
    const RunResult shadowed = RunUmbra("resize", script);
    const RunResult unshadowed = RunUmbra("resize_unshadowed", script, {.effect = "no_volume.fx"});
    ASSERT_EQ(shadowed.exitCode, 0) << shadowed.errors;
    ASSERT_EQ(unshadowed.exitCode, 0) << unshadowed.errors;

    const Picture before = Load(shadowed.folder / "before.png");
    const int menu = before.height - kClientHeight;
    const Picture window = Load(shadowed.folder / "after.png");
    const int height = window.height - menu;
    ASSERT_EQ(window.width, 640);
    const Picture got = ClientArea(window, height);
    const Picture lit = Capture(unshadowed, "after.png", height);

    // Text rows: the top two lines, then the bottom three ending at the new height.
    const std::vector<int> rows = TextRows(got);
    ASSERT_FALSE(rows.empty());
    EXPECT_GE(rows.back(), height - 20);
    EXPECT_LE(rows.back(), height - 1);
    for (int y : rows) EXPECT_TRUE(y < 40 || y >= height - 60) << "text row " << y;

    // Shadows beyond the old 500 x 375 corner are darkened too.
    EXPECT_GT(CountDarkened(got, lit), 1000);
    const POINT far = Project(SHADOW_OF_SHORT_BOX[0], 0, 0, 640, height);
    ASSERT_TRUE(far.x >= 500 || far.y >= 375) << far.x << ", " << far.y;
    EXPECT_TRUE(IsDarkened(got.At(far.x, far.y), lit.At(far.x, far.y)));
}

// A mesh file found nowhere: one "Load Mesh" trace and the fatal media message.
TEST(SceneApp, MissingMeshIsTracedOnceAndFatal) {
    const RunResult run = RunUmbra("missing", "wait 5\nkey VK_RETURN\nwait 5\n", {.leaveOut = {"CornellNoBox.x"}});
    EXPECT_EQ(run.exitCode, 0);
    size_t traces = 0;
    for (size_t at = run.errors.find("Load Mesh"); at != std::string::npos; at = run.errors.find("Load Mesh", at + 1))
        ++traces;
    EXPECT_EQ(traces, 1u) << run.errors;
    EXPECT_NE(run.errors.find("Could not load required media."), std::string::npos) << run.errors;
}

// An effect that is a folder (it once read as an empty effect: a scene
// without shadows and no word) fails the device's resources, as a broken
// effect does, and the program ends saying so.
TEST(SceneApp, AnEffectThatIsAFolderEndsTheProgramWithAMessage) {
    const RunResult run =
        RunUmbra("effect_folder", "wait 5\nkey VK_RETURN\nwait 5\nkey VK_RETURN\nwait 5\n", {.folders = {"hlsl.fx"}});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.errors.find("Generic application error."), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("This sample will now exit."), std::string::npos) << run.errors;
}

// Every pixel of a sweep of views around the scene is darkened exactly when the
// ray cast of the scene's geometry finds the light hidden from the point it
// shows: the boxes' faces turned away from the light to their last pixel row,
// their lit faces nowhere, the floor up to the boxes' feet. Only pixels whose
// centre lies within a hair of an edge are left out.
TEST(SceneApp, SweepOfViewsIsShadowedExactlyWhereTheLightIsHidden) {
    std::string script;
    const std::vector<SweepView> views = SweepViews(&script);
    const RunResult shadowed = RunUmbra("sweep", script, {.clock = kSweepClock});
    const RunResult unshadowed = RunUmbra("sweep_unshadowed", script, {.effect = "no_volume.fx", .clock = kSweepClock});
    ASSERT_EQ(shadowed.exitCode, 0) << shadowed.errors;
    ASSERT_EQ(unshadowed.exitCode, 0) << unshadowed.errors;

    using scene_test::Surface;
    const scene_test::SceneRayCast scene(fs::path(UMBRA_SOURCE_DIR) / "media");
    const char* const surfaceNames[] = {"background", "room", "lit box face", "dark box face"};
    // Per surface, left out the pixels at edges: shadowed but not darkened, and
    // darkened but lit. Then the same over every pixel.
    std::array<int, 4> missed{}, darkenedLit{}, missedAll{}, darkenedLitAll{};
    int neither = 0, outline = 0, outlineUnsure = 0;
    std::ostringstream where;
    for (size_t v = 0; v < views.size(); ++v) {
        const std::string file = "view" + std::to_string(v) + ".png";
        const Picture got = Capture(shadowed, file), lit = Capture(unshadowed, file);
        ASSERT_EQ(got.width, kClientWidth);
        const std::vector<scene_test::PixelTruth> truth =
            scene.Trace(views[v].angleX, views[v].angleY, kClientWidth, kClientHeight, kUnsureWithin);
        auto at = [&](int x, int y) -> const scene_test::PixelTruth& {
            return truth[static_cast<size_t>(y) * kClientWidth + x];
        };
        // A pixel of a dark face beside something else: where the rim was.
        auto onOutline = [&](int x, int y) {
            const scene_test::PixelTruth& t = at(x, y);
            if (t.surface != Surface::DarkBoxFace || x == 0 || y == 0 || x + 1 == kClientWidth ||
                y + 1 == kClientHeight)
                return false;
            for (int n = 0; n < 9; ++n) {
                const scene_test::PixelTruth& o = at(x + n % 3 - 1, y + n / 3 - 1);
                if (o.box != t.box || o.surface != t.surface) return true;
            }
            return false;
        };
        Picture marks = got;
        int wrongHere = 0;
        for (int y = 0; y < kClientHeight; ++y)
            for (int x = 0; x < kClientWidth; ++x) {
                if (InOverlay(x, y, kClientHeight)) continue;
                const scene_test::PixelTruth& t = at(x, y);
                if (onOutline(x, y)) {
                    ++outline;
                    outlineUnsure += t.unsure;
                }
                const unsigned char *g = got.At(x, y), *l = lit.At(x, y);
                const bool darkened = IsDarkened(g, l), unchanged = IsUnchanged(g, l);
                neither += !darkened && !unchanged;
                if (t.shadowed ? darkened : unchanged) continue;
                const auto s = static_cast<size_t>(t.surface);
                ++(t.shadowed ? missedAll : darkenedLitAll)[s];
                if (t.unsure) continue;
                ++(t.shadowed ? missed : darkenedLit)[s];
                unsigned char* m = &marks.rgb[(static_cast<size_t>(y) * kClientWidth + x) * 3];
                m[0] = t.shadowed ? 255 : 0, m[1] = t.shadowed ? 0 : 255, m[2] = 0;
                if (++wrongHere == 1)
                    where << "\n  view " << v << " (" << views[v].angleX << ", " << views[v].angleY
                          << " rad): first at (" << x << ", " << y << ")";
            }
        if (wrongHere > 0) Save(marks, fs::path(UMBRA_BINARY_DIR) / "tests" / "scene" / "app" / ("sweep_" + file));
    }

    std::ostringstream counts;
    int wrong = 0;
    for (size_t s = 0; s < 4; ++s) {
        counts << "\n  " << surfaceNames[s] << ": " << missed[s] << " not darkened, " << darkenedLit[s]
               << " darkened while lit (with the pixels at edges: " << missedAll[s] << ", " << darkenedLitAll[s] << ")";
        wrong += missed[s] + darkenedLit[s];
    }
    EXPECT_EQ(wrong, 0) << "wrong pixels, marked red (not darkened) and green (darkened) in sweep_view*.png of "
                        << "build/tests/scene/app:" << counts.str() << where.str();
    EXPECT_EQ(neither, 0) << "pixels neither unshadowed nor darkened once";
    // The dark faces' outlines are checked, not left out as edges.
    EXPECT_GT(outline, 5000);
    EXPECT_LT(outlineUnsure * 10, outline) << outlineUnsure << " of " << outline << " outline pixels left out";
}

namespace {

// One round of what a user does to the running program, from and back to the
// window of the start (500 x 375 windowed): resizes from the smallest to a
// large one, minimise, restore, maximise, Alt+Enter into fullscreen, focus
// lost and back there, Alt+Enter and F2 while fullscreen is minimised, F2 from
// fullscreen (to windowed) and in a window with the dialog cancelled, and the
// desktop's mode changed and changed back.
std::string SoakRound(int round) {
    const char* altEnter = "key down VK_MENU\nkey VK_RETURN\nkey up VK_MENU\n";
    std::string s = "memory memory.txt\nwait 70\nresize 1 1\nwait 3\n";
    // The largest only after the first thousand frames, so that memory kept
    // from it would show.
    s += round % 10 == 5 && round > 10 ? "resize 4096 4096\nwait 2\n" : "resize 1600 1200\nwait 3\n";
    s += "resize 500 395\nwait 3\nminimize\nwait 3\nrestore\nwait 3\nmaximize\nwait 3\nrestore\nwait 3\n";
    const std::string cancelDialog = "key VK_F2\nwait 3\nkey VK_ESCAPE\nwait 3\n";
    s += std::string(altEnter) + "wait 5\nfocus lost\nwait 3\nfocus back\nwait 5\n";
    s += "minimize\nwait 3\n" + std::string(altEnter) + "wait 3\nrestore\nwait 5\n";
    s += std::string(altEnter) + "wait 3\nminimize\nwait 3\n" + cancelDialog + "restore\nwait 5\n";
    s += std::string(altEnter) + "wait 3\n" + cancelDialog;
    s += "display 800 600 60\nwait 3\ndisplay 1024 768 60\nwait 3\n";
    s += cancelDialog;
    s += std::string(altEnter) + "wait 3\n" + altEnter + "wait 5\n";
    return s;
}

struct MemorySample {
    unsigned long long frame = 0;
    long residentKb = 0;
    long heapKb = 0;
};

std::vector<MemorySample> ReadMemory(const fs::path& file) {
    std::vector<MemorySample> samples;
    std::ifstream in(file);
    std::string frame, resident, heap;
    MemorySample m;
    while (in >> frame >> m.frame >> resident >> m.residentKb >> heap >> m.heapKb) samples.push_back(m);
    return samples;
}

}  // namespace

// Thousands of frames of that mix end as a run should: exit 0, no message
// (a device released with references left says so), the heap in use the same
// in the last thousand frames as in the first, and the scene in the last
// picture. The sanitizer build runs a few rounds, for its reports only.
TEST(SceneApp, SoakOfThousandsOfFramesEndsCleanWithFlatMemoryAndTheScene) {
#if defined(__SANITIZE_ADDRESS__)
    constexpr int kRounds = 3;
#else
    constexpr int kRounds = 24;
#endif
    std::string script = "wait 3\n";
    for (int round = 0; round < kRounds; ++round) script += SoakRound(round);
    script += "memory memory.txt\nwait 3\ncapture last.png\nclose\n";
    const RunResult run = RunUmbra("soak", script);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.errors, "") << "a message box or a report on standard error";
    ExpectMatchesGolden(Capture(run, "last.png"), "first_frame");

    const std::vector<MemorySample> samples = ReadMemory(run.folder / "memory.txt");
    ASSERT_EQ(samples.size(), size_t(kRounds + 1));
    const unsigned long long frames = samples.back().frame;
    RecordProperty("frames", std::to_string(frames));
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_GE(frames, 3000u);
    // The first round warms what is made once (span functions, glyphs); from
    // then on the heap of the first thousand frames bounds that of the last.
    long first = 0, last = 0;
    for (const MemorySample& m : samples) {
        if (m.frame > samples[1].frame && m.frame <= 1000) first = std::max(first, m.heapKb);
        if (m.frame + 1000 >= frames) last = std::max(last, m.heapKb);
    }
    ASSERT_GT(first, 0);
    EXPECT_LE(last, first + 256) << "heap in use, KiB, at most " << first << " in frames up to 1000 and " << last
                                 << " in the last thousand of " << frames;
#endif
}
