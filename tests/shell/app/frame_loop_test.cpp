// Frames and pauses without a window: nested pauses and the clock, frames
// skipped at zero elapsed time, stepping while not animating, the bridge from
// the enumerator to the application's veto.
#include <gtest/gtest.h>

#include "test_app.h"

using shell_test::TestApp;
using Log = std::vector<std::string>;

namespace {

// The tests set this by hand before each command, so every expected time is plain arithmetic on
// the readings, in milliseconds.
DWORD millis = 0;
// Serves as both the frequency and the counter function: answering FALSE makes the frame timer
// fall back to the millisecond function.
BOOL WINAPI NoCounter(LARGE_INTEGER*) { return FALSE; }
DWORD WINAPI Millis() { return millis; }

// The frame clock reads `millis`, as it reads timeGetTime without a counter.
void UseMillisClock() {
    // Static, so the source outlives this call, whose pointer goes to the frame timer.
    static const FrameTimeSource kSource = {NoCounter, NoCounter, Millis};
    SetFrameTimeSource(&kSource);
}

// An application started on the typical system, its clock on `millis`.
struct StartedApp {
    // Declared before `app` and so destroyed after it, because the application keeps pointers to
    // this object.
    FakeDirect3D d3d;
    TestApp app;
    StartedApp() {
        shell_test::TypicalSystem(d3d);
        EXPECT_EQ(app.StartOn(d3d), S_OK);
        // Has to follow the construction of `app`, since the TestApp constructor installs its own
        // ticking clock.
        UseMillisClock();
    }
};

}  // namespace

TEST(Pause, NestedRequestsKeepTheAppInactiveAndTheClockStopped) {
    TestApp app;
    UseMillisClock();
    millis = 1000;
    EXPECT_FALSE(app.appActive) << "the constructor holds one request";
    // Gives back the constructor's request, so the count reaches zero and the clock starts at
    // 1000.
    app.Pause(false);
    EXPECT_TRUE(app.appActive);
    millis = 3000;
    const float running = FrameTimer(FT_APP_TIME);
    // Two requests and one release leave one open, so the application must stay inactive. The
    // clock stops at the first request, at 3000, with 2.0 seconds run.
    app.Pause(true);
    app.Pause(true);
    app.Pause(false);
    EXPECT_FALSE(app.appActive);
    millis = 9000;
    EXPECT_EQ(FrameTimer(FT_APP_TIME), running) << "the clock stands still while paused";
    app.Pause(false);
    EXPECT_TRUE(app.appActive);
    // Half a second after the release at 9000 the clock reads 2.0 + 0.5 = 2.5; had the six paused
    // seconds counted, it would read 8.5.
    millis = 9500;
    EXPECT_NEAR(FrameTimer(FT_APP_TIME), running + 0.5f, 1e-4) << "the paused interval does not count";
}

TEST(Pause, LeavesTheClockAloneWhileNotAnimating) {
    TestApp app;
    UseMillisClock();
    millis = 1000;
    app.Pause(false);
    app.animating = false;
    millis = 2000;
    app.Pause(true);
    millis = 4000;
    // The clock started at 1000 and was not stopped by the pause at 2000, so it reads 4000 - 1000
    // = 3.0 seconds. A pause that stopped it would leave 1.0 here.
    EXPECT_NEAR(FrameTimer(FT_APP_TIME), 3.0f, 1e-4);
    app.Pause(false);
}

TEST(RenderFrame, ZeroElapsedTimeSkipsTheFrameOnlyWhileAnimating) {
    StartedApp started;
    TestApp& app = started.app;
    millis = 5000;
    app.Pause(false);
    app.log.clear();
    // Counted relative to this value, so the test does not depend on what starting the device
    // presented.
    const int presents = app.lastDevice->presents;

    // The first frame sees 16 ms pass and runs in full. The second sees none, so it returns S_OK
    // without calling a hook or presenting.
    millis = 5016;
    ASSERT_EQ(app.RenderFrame(), S_OK);
    ASSERT_EQ(app.RenderFrame(), S_OK);  // same millisecond
    EXPECT_EQ(app.log, (Log{"Animate", "RenderScene"}));
    EXPECT_EQ(app.lastDevice->presents, presents + 1);

    // The reading stays at 5016, so elapsed time is zero again, yet the frame is drawn: the skip
    // applies while animating.
    app.animating = false;
    app.log.clear();
    ASSERT_EQ(app.RenderFrame(), S_OK);
    EXPECT_EQ(app.log, (Log{"RenderScene"})) << "drawn, not animated";
    app.ReleaseDevice();
    // The Direct3D object belongs to the fixture, so the application drops its pointer once the
    // device is released.
    app.direct3d = nullptr;
}

// The ticking clock from the TestApp constructor stays in place here, so none of the three frames
// is skipped for zero elapsed time.
TEST(RenderFrame, HookFailuresEndTheFrame) {
    FakeDirect3D d3d;
    shell_test::TypicalSystem(d3d);
    TestApp app;
    ASSERT_EQ(app.StartOn(d3d), S_OK);
    app.Pause(false);
    app.Script("Animate", {E_ABORT});
    // The first frame ends in Animate and takes nothing from this queue. The second frame
    // therefore gets S_OK and the third E_POINTER, while Animate answers S_OK once its single
    // result is used.
    app.Script("RenderScene", {S_OK, E_POINTER});
    app.log.clear();
    EXPECT_EQ(app.RenderFrame(), E_ABORT);
    EXPECT_EQ(app.RenderFrame(), S_OK);
    EXPECT_EQ(app.RenderFrame(), E_POINTER);
    EXPECT_EQ(app.log, (Log{"Animate", "Animate", "RenderScene", "Animate", "RenderScene"}));
    app.ReleaseDevice();
    app.direct3d = nullptr;
}

namespace {

// Records the behaviour flags that reach the hook and answers with a result the test can change
// between calls. ForwardAcceptDevice is called without an object, so a recorded flag also shows
// that the call found this application.
class VetoApp : public TestApp {
public:
    std::vector<DWORD> flags;
    HRESULT result = S_OK;
    HRESULT AcceptDevice(const D3DCAPS9*, DWORD behaviorFlags, D3DFORMAT, D3DFORMAT) override {
        flags.push_back(behaviorFlags);
        return result;
    }
};

}  // namespace

TEST(ForwardAcceptDevice, MapsModesToBehaviourFlagsAndNegativeResultsToRefusal) {
    VetoApp app;
    D3DCAPS9 caps{};
    // Modes 0 to 3 map to 0x20, 0x80, 0x40 and 0x50. The values 4 and -1 lie outside that range
    // and give 0, but the hook is still asked and its S_OK still accepts.
    for (int mode : {0, 1, 2, 3, 4, -1})
        EXPECT_TRUE(CRenderApp::ForwardAcceptDevice(&caps, static_cast<VertexProcessingMode>(mode), D3DFMT_X8R8G8B8,
                                                    D3DFMT_X8R8G8B8));
    EXPECT_EQ(app.flags, (std::vector<DWORD>{0x20, 0x80, 0x40, 0x50, 0, 0}));
    // S_FALSE is a success code other than S_OK: acceptance depends on the sign of the result, not
    // on equality with S_OK.
    app.result = S_FALSE;
    EXPECT_TRUE(CRenderApp::ForwardAcceptDevice(&caps, SOFTWARE_VP, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8));
    app.result = E_FAIL;
    EXPECT_FALSE(CRenderApp::ForwardAcceptDevice(&caps, SOFTWARE_VP, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8));
}

TEST(Commands, AnimationToggleAndSingleStepDriveTheClock) {
    StartedApp started;
    TestApp& app = started.app;
    millis = 1000;
    app.Pause(false);
    millis = 2000;
    // Toggled at 2000, one second after the start at 1000, so the clock is held at 1.0 while the
    // reading moves on to 5000.
    app.HandleMessage(nullptr, WM_COMMAND, CMD_TOGGLE_ANIMATION, 0);
    EXPECT_FALSE(app.animating);
    millis = 5000;
    EXPECT_NEAR(FrameTimer(FT_APP_TIME), 1.0f, 1e-4) << "stopped at the toggle";

    app.HandleMessage(nullptr, WM_COMMAND, CMD_STEP_ONCE, 0);
    EXPECT_TRUE(app.stepPending);
    EXPECT_NEAR(FrameTimer(FT_APP_TIME), 1.1f, 1e-4) << "one tenth of a second further";
    app.log.clear();
    // The first frame uses up the pending step and animates. The second finds no step and draws
    // the same moment again, leaving frameTime and appTime at the step's values.
    ASSERT_EQ(app.RenderFrame(), S_OK);
    ASSERT_EQ(app.RenderFrame(), S_OK);
    EXPECT_EQ(app.log, (Log{"Animate", "RenderScene", "RenderScene"}));
    EXPECT_NEAR(app.frameTime, 0.1f, 1e-4);
    EXPECT_NEAR(app.appTime, 1.1f, 1e-4);

    // The clock restarts at reading 5000 from 1.1, so at 5500 it shows 1.1 + 0.5 = 1.6.
    app.HandleMessage(nullptr, WM_COMMAND, CMD_TOGGLE_ANIMATION, 0);
    EXPECT_TRUE(app.animating);
    millis = 5500;
    EXPECT_NEAR(FrameTimer(FT_APP_TIME), 1.6f, 1e-4) << "running again from where it stood";

    // This command stops the clock at 1.6 and adds no tenth; a step taken at once would read 1.7
    // below.
    app.HandleMessage(nullptr, WM_COMMAND, CMD_STEP_ONCE, 0);
    EXPECT_FALSE(app.animating) << "stepping while animating stops the animation first";
    millis = 7000;
    EXPECT_NEAR(FrameTimer(FT_APP_TIME), 1.6f, 1e-4);
    app.ReleaseDevice();
    app.direct3d = nullptr;
}

// No window or device is created: the handler is called directly with a null window, and the mode
// is set by hand for each case.
TEST(HandleMessage, FullscreenSwallowsWindowCommandsAndAnswersHitTestsAndPowerQueries) {
    TestApp app;
    struct Case {
        UINT message;
        WPARAM wParam;
        bool windowed;
        LRESULT result;
    };
    const Case cases[] = {
        {WM_SYSCOMMAND, SC_MOVE, false, TRUE},
        {WM_SYSCOMMAND, SC_SIZE, false, TRUE},
        {WM_SYSCOMMAND, SC_MAXIMIZE, false, TRUE},
        {WM_SYSCOMMAND, SC_KEYMENU, false, TRUE},
        {WM_SYSCOMMAND, SC_MONITORPOWER, false, TRUE},
        {WM_NCHITTEST, 0, false, HTCLIENT},
        {WM_POWERBROADCAST, PBT_APMQUERYSUSPEND, true, TRUE},
        {WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, false, TRUE},
    };
    for (const Case& c : cases) {
        app.windowedMode = c.windowed;
        EXPECT_EQ(app.HandleMessage(nullptr, c.message, c.wParam, 0), c.result)
            << std::hex << c.message << " " << c.wParam;
    }
    // Without a window the default procedure answers 0: these reach it.
    const Case defaults[] = {
        {WM_SYSCOMMAND, SC_KEYMENU | 1, false, 0},  // compared whole, not masked
        {WM_SYSCOMMAND, SC_MOVE, true, 0},
        {WM_SYSCOMMAND, SC_CLOSE, false, 0},
        {WM_POWERBROADCAST, 4, false, 0},
    };
    for (const Case& c : defaults) {
        app.windowedMode = c.windowed;
        EXPECT_EQ(app.HandleMessage(nullptr, c.message, c.wParam, 0), 0) << std::hex << c.message << " " << c.wParam;
    }
}

namespace {

// Logs the call and passes it on, so the base class still does its counting.
class CountingApp : public TestApp {
public:
    void UpdateStatistics() override {
        log.push_back("UpdateStatistics");
        CRenderApp::UpdateStatistics();
    }
};

}  // namespace

TEST(RenderFrame, TheFrameThatLosesTheDeviceIsCountedButNoneWhileItStaysLost) {
    FakeDirect3D d3d;
    shell_test::TypicalSystem(d3d);
    CountingApp app;
    ASSERT_EQ(app.StartOn(d3d), S_OK);
    app.Pause(false);
    // The device is lost at the present, after the scene has been drawn; RenderFrame still returns
    // S_OK and counts that frame.
    app.lastDevice->presentResult = D3DERR_DEVICELOST;
    app.log.clear();
    ASSERT_EQ(app.RenderFrame(), S_OK);
    // Set after the first frame, so that the loss is first met in the present. From here the two
    // further frames find the device still lost and stop before any hook.
    app.lastDevice->cooperation = D3DERR_DEVICELOST;
    ASSERT_EQ(app.RenderFrame(), S_OK);
    ASSERT_EQ(app.RenderFrame(), S_OK);
    EXPECT_EQ(app.log, (Log{"Animate", "RenderScene", "UpdateStatistics"}));
    EXPECT_TRUE(app.deviceIsLost);
    app.ReleaseDevice();
    app.direct3d = nullptr;
}
