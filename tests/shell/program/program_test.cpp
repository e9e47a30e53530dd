// The framework's real path on the headless host: Create with the platform's
// Direct3D and window, Run driven by a script on the virtual clock. The test
// application logs hooks and the window messages that matter in one order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "../app/test_app.h"
#include "headless_script.h"

using shell_test::boxes;
using Log = std::vector<std::string>;

namespace {

// Set when the application loses activation: the clock of the focus test then
// jumps thirty seconds, as if the user were away that long.
bool awayPending = false;

// Logs each message before handing it to the base class, so the hooks and nested messages it
// causes stand after it in the log. Between relies on that order.
class ProgramApp : public shell_test::TestApp {
public:
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
        case WM_COMMAND: log.push_back("WM_COMMAND " + std::to_string(LOWORD(wParam))); break;
        case WM_SIZE: log.push_back("WM_SIZE " + std::to_string(wParam)); break;
        case WM_ENTERSIZEMOVE: log.push_back("WM_ENTERSIZEMOVE"); break;
        case WM_EXITSIZEMOVE: log.push_back("WM_EXITSIZEMOVE"); break;
        case WM_CLOSE:
            log.push_back("WM_CLOSE");
            // Read before the base class handles the close, while the mode is still the running
            // one.
            closedWindowed = windowedMode;
            break;
        case WM_ENTERMENULOOP: log.push_back("WM_ENTERMENULOOP"); break;
        case WM_EXITMENULOOP: log.push_back("WM_EXITMENULOOP"); break;
        case WM_ACTIVATE:
            log.push_back(LOWORD(wParam) == WA_INACTIVE ? "deactivated" : "activated");
            // Kept by the OR until the away clock reads it; a reactivation arriving first must not
            // cancel the jump.
            awayPending = awayPending || LOWORD(wParam) == WA_INACTIVE;
            break;
        }
        return CRenderApp::HandleMessage(window, message, wParam, lParam);
    }
    HRESULT Animate() override {
        // Keeps the time step each animated frame was given, which the focus test searches for a
        // jump.
        frameTimes.push_back(frameTime);
        return TestApp::Animate();
    }
    bool closedWindowed = false;
    std::vector<float> frameTimes;
    using CRenderApp::Create;
    using CRenderApp::detachedMenu;
    using CRenderApp::savedStyle;
};

// Runs one application per test. Start prepares the script and the object, Create opens the
// window, Run plays the script, and the tests then read the log. Start and Create are separate so
// that a test can script a hook, keep a texture or change the clock in between.
struct Program : ::testing::Test {
    std::unique_ptr<ProgramApp> app;
    std::filesystem::path script;

    // Writes the script, points the headless host at it and makes the app.
    void Start(const std::string& lines) {
        // The real clock: the virtual one moves only when a frame is presented,
        // and the loop skips frames that see no time pass.
        setenv("UMBRA_CLOCK", "real", 1);
        script = umbra_test::StartHeadlessScript("umbra_shell_", lines, "1024x768@60");
        app = std::make_unique<ProgramApp>();
        // Replaces the ticking clock installed by the TestApp constructor with the system's; a
        // test that wants another clock sets it after Start.
        SetFrameTimeSource(nullptr);
    }
    void TearDown() override {
        // The application is destroyed before its script file is removed.
        app.reset();
        std::filesystem::remove(script);
    }
    HRESULT Create() { return app->Create(GetModuleHandleA(nullptr)); }
    int Count(const std::string& entry) const {
        return static_cast<int>(std::count(app->log.begin(), app->log.end(), entry));
    }
    // The log between the first `from` and the next `to`.
    Log Between(const std::string& from, const std::string& to) const {
        // Both ends are left out. If `from` is absent the result is empty, and if `to` never
        // follows, it runs to the end of the log. An expectation that something is not contained
        // therefore needs another check that `from` occurred.
        auto first = std::find(app->log.begin(), app->log.end(), from);
        auto last = std::find(first, app->log.end(), to);
        return first == app->log.end() ? Log{} : Log(first + 1, last);
    }
    // The log without the window messages, whose order is the platform's.
    Log Hooks() const {
        // Message boxes stay in the list along with the hooks, so their place in the order is
        // compared too.
        Log hooks;
        for (const std::string& e : app->log)
            if (e.rfind("WM_", 0) != 0 && e != "activated" && e != "deactivated") hooks.push_back(e);
        return hooks;
    }
    static bool Contains(const Log& log, const std::string& entry) {
        return std::find(log.begin(), log.end(), entry) != log.end();
    }
};

}  // namespace

TEST_F(Program, CreateOpensTheWindowAndStartsAWindowedHalDevice) {
    Start("");
    ASSERT_EQ(Create(), S_OK);
    EXPECT_EQ(Hooks(), (Log{"InitScene", "CreateDeviceResources", "RestoreDeviceResources"}));
    EXPECT_TRUE(app->appActive);
    ASSERT_NE(app->mainWindow, nullptr);
    RECT client;
    GetClientRect(app->mainWindow, &client);
    // The requested 500 by 375 is the client area, so the frame and menu have to be added around
    // it.
    EXPECT_EQ(client.right - client.left, 500);
    EXPECT_EQ(client.bottom - client.top, 375);
    char caption[32] = "";
    GetWindowTextA(app->mainWindow, caption, sizeof caption);
    EXPECT_STREQ(caption, "test");
    EXPECT_EQ(app->savedStyle, static_cast<DWORD>(WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    EXPECT_TRUE(app->windowedMode);
    EXPECT_EQ(app->settings.CurrentDeviceType(), D3DDEVTYPE_HAL);
    EXPECT_EQ(app->settings.CurrentBackBufferFormat(), D3DFMT_X8R8G8B8);
    EXPECT_EQ(app->settings.CurrentDepthFormat(), D3DFMT_D24S8);
    EXPECT_EQ(app->backBufferDesc.Width, 500u);
    // Compares the start of the text alone, as the rest is the adapter's name on the host.
    EXPECT_EQ(std::string(app->deviceText).rfind("HAL (pure hw vp): ", 0), 0u) << app->deviceText;
    EXPECT_TRUE(boxes.empty());
    // The script is empty, and the run still has to end by itself with 0.
    EXPECT_EQ(app->Run(), 0);
}

TEST_F(Program, RunDrawsInIdleTimeAndEscapeClosesEverythingInOrder) {
    Start("wait 5\nkey VK_ESCAPE\n");
    ASSERT_EQ(Create(), S_OK);
    EXPECT_EQ(app->Run(), 0);
    // Counts frames from below, because how many fit into the waits depends on the real clock.
    EXPECT_GE(Count("RenderScene"), 5);
    // Equal counts mean that no scene was drawn without its animation step, as a repaint would do.
    EXPECT_EQ(Count("Animate"), Count("RenderScene"));
    // The last five entries show the whole shutdown: the command, the close it sends, the resource
    // hooks in reverse order of creation, and the scene last.
    const Log tail(app->log.end() - 5, app->log.end());
    EXPECT_EQ(tail, (Log{"WM_COMMAND 40006", "WM_CLOSE", "ReleaseVolatileResources", "DestroyDeviceResources",
                         "ShutdownScene"}));
    EXPECT_EQ(app->mainWindow, nullptr);
    EXPECT_EQ(app->device, nullptr);
    EXPECT_EQ(app->direct3d, nullptr);
}

TEST_F(Program, AcceleratorsArriveAsCommands) {
    Start(
        "wait 1\nkey VK_F2\nwait 2\nkey VK_ESCAPE\nwait 1\nkey down VK_MENU\nkey VK_RETURN\nkey up VK_MENU\nwait 2\n"
        "key down VK_MENU\nkey X\nkey up VK_MENU\n");
    ASSERT_EQ(Create(), S_OK);
    EXPECT_EQ(app->Run(), 0);
    // The Esc that cancels the dialog must not appear among the commands; if it reached the
    // application it would be logged as 40006 before Alt+Enter.
    Log commands;
    for (const std::string& e : app->log)
        if (e.rfind("WM_COMMAND", 0) == 0) commands.push_back(e);
    EXPECT_EQ(commands, (Log{"WM_COMMAND 40002", "WM_COMMAND 40003", "WM_COMMAND 40006"}))
        << "F2 (its dialog cancelled), Alt+Enter, Alt+X";
    EXPECT_EQ(Count("ShutdownScene"), 1);
}

TEST_F(Program, MenuExitFromTheKeyboardPausesDuringTheMenuAndArrivesAsACommand) {
    Start("wait 2\nkey VK_MENU\nwait 3\nkey VK_RETURN\nwait 3\nkey X\nwait 2\n");
    ASSERT_EQ(Create(), S_OK);
    EXPECT_EQ(app->Run(), 0);
    // Checked first, because an absent entry would make the list below empty and the expectation
    // after it hold for no reason.
    ASSERT_TRUE(Contains(app->log, "WM_ENTERMENULOOP"));
    const Log menu = Between("WM_ENTERMENULOOP", "WM_EXITMENULOOP");
    EXPECT_FALSE(Contains(menu, "RenderScene")) << "paused while the menu is open";
    EXPECT_TRUE(Contains(app->log, "WM_COMMAND 40006"));
    EXPECT_EQ(Count("ShutdownScene"), 1);
}

TEST_F(Program, MinimisedApplicationDrawsNothingAndRestoringDoesNotReset) {
    Start("wait 2\nminimize\nwait 5\nrestore\nwait 3\n");
    ASSERT_EQ(Create(), S_OK);
    EXPECT_EQ(app->Run(), 0);
    // In WM_SIZE, 1 means minimised and 0 restored.
    const Log minimised = Between("WM_SIZE 1", "WM_SIZE 0");
    EXPECT_FALSE(Contains(minimised, "RenderScene"));
    EXPECT_FALSE(Contains(minimised, "Animate"));
    // The restore's WM_SIZE 0, not the one sent when the window was created.
    const auto minimisedAt = std::find(app->log.begin(), app->log.end(), "WM_SIZE 1");
    // Searching from the minimise onwards steps over the earlier WM_SIZE 0.
    const auto restoredAt = std::find(minimisedAt, app->log.end(), "WM_SIZE 0");
    ASSERT_NE(restoredAt, app->log.end());
    // Ends at the close, so the frames must come from the running application after the restore.
    const Log restored(restoredAt, std::find(restoredAt, app->log.end(), "WM_CLOSE"));
    EXPECT_TRUE(Contains(restored, "Animate")) << "frames again after the restore, not only repaints";
    EXPECT_EQ(Count("RestoreDeviceResources"), 1) << "same client size: no reset";
}

TEST_F(Program, DraggingTheBorderResetsOnceAtTheEndAndOnlyForANewSize) {
    Start("wait 2\nresize 640 480\nresize 700 500\nwait 3\nresize 700 500\nwait 3\n");
    ASSERT_EQ(Create(), S_OK);
    EXPECT_EQ(app->Run(), 0);
    // The first two sizes follow each other without a wait and lead to one reset, at 700 by 500.
    // The later resize asks for the same size and leads to none.
    EXPECT_EQ(Count("RestoreDeviceResources"), 2) << "the start and one reset";
    const Log drag = Between("WM_ENTERSIZEMOVE", "WM_EXITSIZEMOVE");
    EXPECT_FALSE(Contains(drag, "RestoreDeviceResources")) << "no reset while dragging";
    EXPECT_EQ(app->presentParams.BackBufferWidth, 700u);
}

TEST_F(Program, AWindowWiderThanADisplayCanBeStopsAtTheLimitAndKeepsItsDevice) {
    Start("wait 2\nresize 100000 300\nwait 3\n");
    ASSERT_EQ(Create(), S_OK);
    EXPECT_EQ(app->Run(), 0);
    // The text after << is evaluated only when the expectation fails, and then `boxes` has an
    // entry, so front() is not called on an empty vector.
    EXPECT_TRUE(boxes.empty()) << boxes.front().text;
    EXPECT_EQ(app->presentParams.BackBufferWidth, 16384u) << "the back buffer of the widest window";
    // The start and one reset at the limited width: the device accepts 16384 and carries on.
    EXPECT_EQ(Count("RestoreDeviceResources"), 2);
}

// While the fullscreen window is minimised its device is lost and cannot be
// reset yet; the switch to windowed is made at once and its reset waits for
// the restored window, instead of ending the program. (One case a process:
// a fatal message silences every later one.)
void ExpectSwitchWhileMinimised(Program& t, const char* keys) {
    // The keys are played while the fullscreen window is minimised, and the final wait leaves time
    // for the postponed reset and some frames after it.
    t.Start(std::string("wait 2\nkey down VK_MENU\nkey VK_RETURN\nkey up VK_MENU\nwait 3\nminimize\nwait 3\n") + keys +
            "wait 3\nrestore\nwait 5\n");
    ASSERT_EQ(t.Create(), S_OK);
    EXPECT_EQ(t.app->Run(), 0);
    EXPECT_TRUE(boxes.empty()) << boxes.front().text;
    EXPECT_TRUE(t.app->closedWindowed);
    // A count of four would mean that a reset was also made while the window was minimised.
    EXPECT_EQ(t.Count("RestoreDeviceResources"), 3) << "the start, fullscreen, and windowed once restored";
    EXPECT_TRUE(Program::Contains(t.Between("WM_SIZE 0", "WM_CLOSE"), "RenderScene")) << "frames after the restore";
}

TEST_F(Program, AltEnterWhileFullscreenIsMinimisedSwitchesWhenTheDeviceCanBeReset) {
    ExpectSwitchWhileMinimised(*this, "key down VK_MENU\nkey VK_RETURN\nkey up VK_MENU\n");
}

TEST_F(Program, F2WhileFullscreenIsMinimisedSwitchesWhenTheDeviceCanBeReset) {
    // F2 in fullscreen switches to windowed before it opens the dialog, and Esc then cancels the
    // dialog without undoing the switch.
    ExpectSwitchWhileMinimised(*this, "key VK_F2\nwait 3\nkey VK_ESCAPE\n");
}

TEST_F(Program, MaximisingFromMinimisedResetsToTheNewSize) {
    Start("wait 2\nminimize\nwait 2\nmaximize\nwait 2\n");
    ASSERT_EQ(Create(), S_OK);
    EXPECT_EQ(app->Run(), 0);
    // Unlike a plain restore, this ends in a client area of another size, so one reset joins the
    // start.
    EXPECT_EQ(Count("RestoreDeviceResources"), 2);
    // A lower bound, since the maximised client width depends on the host's frame and screen.
    EXPECT_GT(app->presentParams.BackBufferWidth, 500u);
}

TEST_F(Program, AltEnterSwitchesToFullscreenAndBackRestoringStyleMenuAndPlace) {
    Start("");
    ASSERT_EQ(Create(), S_OK);
    HWND window = app->mainWindow;
    HMENU menu = GetMenu(window);
    RECT before;
    GetWindowRect(window, &before);

    // SendMessageA returns after the window procedure has handled the command, so the switch can
    // be checked at once, without the message loop.
    SendMessageA(window, WM_COMMAND, CMD_TOGGLE_FULLSCREEN, 0);
    EXPECT_FALSE(app->windowedMode);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)),
              static_cast<DWORD>(WS_POPUP | WS_SYSMENU | WS_VISIBLE));
    EXPECT_EQ(GetMenu(window), nullptr);
    // The menu is taken off the window but kept, because the way back must attach the same handle.
    EXPECT_EQ(app->detachedMenu, menu);
    // The width of the display set in Start, no longer the window's 500.
    EXPECT_EQ(app->presentParams.BackBufferWidth, 1024u);
    EXPECT_EQ(SendMessageA(window, WM_NCHITTEST, 0, 0), HTCLIENT);
    EXPECT_EQ(SendMessageA(window, WM_SYSCOMMAND, SC_KEYMENU, 0), TRUE) << "Alt opens no menu";
    // A visible cursor is set first; otherwise the null cursor below could have been there all
    // along.
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_EQ(SendMessageA(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
              TRUE);
    EXPECT_EQ(GetCursor(), nullptr) << "no cursor in fullscreen without a device cursor";

    SendMessageA(window, WM_COMMAND, CMD_TOGGLE_FULLSCREEN, 0);
    EXPECT_TRUE(app->windowedMode);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)),
              static_cast<DWORD>(WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    EXPECT_EQ(GetMenu(window), menu);
    RECT after;
    GetWindowRect(window, &after);
    // All four edges are compared, so both the position and the size from before the switch have
    // to return.
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(after.bottom, before.bottom);
    EXPECT_EQ(app->presentParams.BackBufferWidth, 500u);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(app->appActive);
    EXPECT_EQ(app->Run(), 0);
}

// Alt went down, then Enter (taken by the accelerator, so no window procedure
// saw it), then Alt up before Enter: no menu, either way of the switch.
TEST_F(Program, AltEnterTwiceLeavesNoMenuActiveAndTheSceneRunning) {
    // Alt is released while Enter is still down, the order in which a lone Alt release could be
    // taken as a request for the menu.
    const std::string altEnter = "key down VK_MENU\nkey down VK_RETURN\nkey up VK_MENU\nkey up VK_RETURN\nwait 3\n";
    Start("wait 2\n" + altEnter + altEnter + "wait 3\n");
    ASSERT_EQ(Create(), S_OK);
    // Cleared after Create, so the entries below come from the two switches.
    app->log.clear();
    EXPECT_EQ(app->Run(), 0);
    EXPECT_EQ(Count("WM_COMMAND 40003"), 2);
    EXPECT_FALSE(Contains(app->log, "WM_ENTERMENULOOP"));
    EXPECT_TRUE(app->closedWindowed);
    const auto back = std::find(app->log.rbegin(), app->log.rend(), "WM_COMMAND 40003");
    // Both searches run backwards: the first finds the last toggle, the second looks from the end
    // of the log as far as that toggle. Finding Animate before reaching it means that a frame came
    // after the switch back.
    EXPECT_TRUE(std::find(app->log.rbegin(), back, "Animate") != back) << "frames after the way back";
}

TEST_F(Program, ClosingInFullscreenDestroysTheDetachedMenu) {
    Start("");
    ASSERT_EQ(Create(), S_OK);
    HMENU menu = GetMenu(app->mainWindow);
    SendMessageA(app->mainWindow, WM_COMMAND, CMD_TOGGLE_FULLSCREEN, 0);
    // Without a detached menu the rest would prove nothing. Windows destroys a menu together with
    // the window it is attached to, but this one is attached to none, so the application must
    // destroy it.
    ASSERT_EQ(app->detachedMenu, menu);
    SendMessageA(app->mainWindow, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsMenu(menu));
    EXPECT_EQ(app->detachedMenu, nullptr);
    EXPECT_EQ(app->Run(), 0);
}

TEST_F(Program, FullscreenToggleThatCannotResetShowsOneFatalMessageAndCloses) {
    Start("");
    ASSERT_EQ(Create(), S_OK);
    HWND window = app->mainWindow;
    RECT before;
    GetWindowRect(window, &before);
    // Scripted after Create, so the start succeeds and the first reset, made by the switch below,
    // gets the failure.
    app->Script("RestoreDeviceResources", {E_FAIL});
    SendMessageA(window, WM_COMMAND, CMD_TOGGLE_FULLSCREEN, 0);
    // One box in all: the failure must not raise a second message while the window is closing.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONERROR));
    EXPECT_EQ(boxes[0].text, "Could not reset the Direct3D device.\n\nThis sample will now exit.");
    EXPECT_TRUE(app->windowedMode);
    EXPECT_EQ(app->mainWindow, nullptr) << "the fatal message closed the window";
    EXPECT_EQ(Count("ShutdownScene"), 1);
    // The window is already gone when the loop is entered, so Run has to return at once.
    EXPECT_EQ(app->Run(), 0);
}

TEST_F(Program, WindowLimitsAndPausedRepaint) {
    Start("");
    ASSERT_EQ(Create(), S_OK);
    HWND window = app->mainWindow;
    MINMAXINFO limits{};
    SendMessageA(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    // The minimum is what keeps a drag from shrinking the window to a client area with no size.
    EXPECT_EQ(limits.ptMinTrackSize.x, 100);
    EXPECT_EQ(limits.ptMinTrackSize.y, 100);
    RECT frame;
    GetWindowRect(window, &frame);
    // The point lies five pixels beyond the top left corner, where a fullscreen window would still
    // have answered HTCLIENT.
    EXPECT_EQ(SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(frame.left - 5, frame.top - 5)), HTNOWHERE)
        << "windowed: the default answers, outside the window too";

    // Sent by hand to pause the application as a drag would; the matching WM_EXITSIZEMOVE below
    // gives the request back.
    SendMessageA(window, WM_ENTERSIZEMOVE, 0, 0);
    EXPECT_FALSE(app->appActive);
    // Cleared after the pause, so the log holds just what the paint message causes.
    app->log.clear();
    SendMessageA(window, WM_PAINT, 0, 0);
    EXPECT_EQ(app->log, (Log{"RenderScene"})) << "redrawn without animating";
    SendMessageA(window, WM_EXITSIZEMOVE, 0, 0);
    EXPECT_TRUE(app->appActive);
    EXPECT_EQ(app->Run(), 0);
}

TEST_F(Program, FailedInitSceneNeverStartsTheDevice) {
    Start("");
    // Must come before Create, which is what calls InitScene.
    app->Script("InitScene", {E_FAIL});
    EXPECT_EQ(Create(), E_FAIL);
    // The fatal box closes the window, and the close still runs ShutdownScene although the scene's
    // start failed. No device hook appears, as no device was started.
    EXPECT_EQ(Hooks(), (Log{"InitScene", "fatal box", "ShutdownScene"}));
    EXPECT_TRUE(Contains(app->log, "WM_CLOSE")) << "the fatal message closed the window";
    EXPECT_EQ(app->direct3d, nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "test");
}

TEST_F(Program, LostFullscreenDeviceStopsFramesUntilFocusReturnsThenResetsOnce) {
    Start("wait 3\nfocus lost\nwait 5\nfocus back\nwait 5\n");
    ASSERT_EQ(Create(), S_OK);
    // Switched before Run and cleared from the log, so the reset counted below is the one after
    // the focus returns.
    SendMessageA(app->mainWindow, WM_COMMAND, CMD_TOGGLE_FULLSCREEN, 0);
    ASSERT_FALSE(app->windowedMode);
    app->log.clear();
    EXPECT_EQ(app->Run(), 0);
    const Log away = Between("deactivated", "activated");
    // One frame is allowed because the loss may first show when that frame is presented.
    EXPECT_LE(std::count(away.begin(), away.end(), "RenderScene"), 1)
        << "only the frame whose present finds the device lost";
    const Log back = Between("activated", "WM_CLOSE");
    const auto reset = std::find(back.begin(), back.end(), "RestoreDeviceResources");
    // Stops the test here if there was no reset, since the search for later frames starts from
    // this entry.
    ASSERT_NE(reset, back.end()) << "one reset when the focus is back";
    EXPECT_EQ(std::count(back.begin(), back.end(), "RestoreDeviceResources"), 1);
    EXPECT_TRUE(std::find(reset, back.end(), "RenderScene") != back.end()) << "frames again after the reset";
}

TEST_F(Program, F2InFullscreenSwitchesToWindowedAndStaysWindowedWhenCancelled) {
    Start("wait 2\nkey VK_F2\nwait 3\nkey VK_ESCAPE\nwait 2\n");
    ASSERT_EQ(Create(), S_OK);
    SendMessageA(app->mainWindow, WM_COMMAND, CMD_TOGGLE_FULLSCREEN, 0);
    ASSERT_FALSE(app->windowedMode);
    app->log.clear();
    EXPECT_EQ(app->Run(), 0);
    // Cancelling keeps the settings but does not bring fullscreen back.
    EXPECT_TRUE(app->closedWindowed);
    EXPECT_EQ(Count("CreateDeviceResources"), 0) << "cancelled: no new device";
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Program, F2ThenOkStartsANewDeviceWithTheChosenSettings) {
    Start("wait 2\nkey VK_F2\nwait 3\nkey VK_RETURN\nwait 3\n");
    ASSERT_EQ(Create(), S_OK);
    app->log.clear();
    EXPECT_EQ(app->Run(), 0);
    // Ends at the close, so the hooks of the shutdown stay out of the list.
    const Log restart = Between("WM_COMMAND 40002", "WM_CLOSE");
    const Log hooks = [&] {
        Log h;
        for (const std::string& e : restart)
            if (e.find("Resources") != std::string::npos) h.push_back(e);
        return h;
    }();
    // OK without any change still replaces the device: the old one's resources go completely
    // before the new one's are created.
    EXPECT_EQ(hooks, (Log{"ReleaseVolatileResources", "DestroyDeviceResources", "CreateDeviceResources",
                          "RestoreDeviceResources"}));
    EXPECT_TRUE(app->closedWindowed);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Program, ALeakFoundWhenTheDialogRestartsTheDeviceClosesWithOneMessage) {
    Start("wait 2\nkey VK_F2\nwait 3\nkey VK_RETURN\nwait 3\n");
    // Set before Create, so the first CreateDeviceResources makes a texture that no hook releases.
    // The texture holds a reference to its device, which the restart then finds.
    app->keepTexture = true;
    ASSERT_EQ(Create(), S_OK);
    app->log.clear();
    EXPECT_EQ(app->Run(), 0);
    ASSERT_EQ(boxes.size(), 1u);
    // Only the start of the message is compared.
    EXPECT_EQ(boxes[0].text.rfind("A D3D object has a non-zero reference", 0), 0u);
    EXPECT_EQ(app->mainWindow, nullptr);
    // The log was cleared after the start, so any entry would be a second device.
    EXPECT_EQ(Count("CreateDeviceResources"), 0) << "no new device once the window has closed";
    // The test owns this reference and gives it up last, because the leak has to last through the
    // run.
    app->keptTexture->Release();
}

// Counts thousandths of a second and moves at each reading, so no frame sees zero elapsed time.
int64_t awayClock = 0;
BOOL WINAPI AwayFrequency(LARGE_INTEGER* f) {
    f->QuadPart = 1000;
    return TRUE;
}
BOOL WINAPI AwayCounter(LARGE_INTEGER* c) {
    // The first reading after the loss of activation jumps 30000 ticks, which is thirty seconds;
    // other readings advance by one.
    awayClock += awayPending ? 30000 : 1;
    // Cleared at once, so a single loss of focus gives a single jump.
    awayPending = false;
    c->QuadPart = awayClock;
    return TRUE;
}
constexpr FrameTimeSource kAwayClock = {AwayFrequency, AwayCounter, shell_test::NoMilliseconds};

TEST_F(Program, AFullscreenWindowThatLosesFocusIsMinimisedAndItsClockStandsStill) {
    Start("wait 3\nfocus lost\nwait 5\nfocus back\nwait 5\n");
    // Comes after Start, which sets the system's clock, and before Create, so the whole run uses
    // this one.
    SetFrameTimeSource(&kAwayClock);
    ASSERT_EQ(Create(), S_OK);
    SendMessageA(app->mainWindow, WM_COMMAND, CMD_TOGGLE_FULLSCREEN, 0);
    ASSERT_FALSE(app->windowedMode);
    app->log.clear();
    // Cleared together with the log, so the times checked are those of the run itself.
    app->frameTimes.clear();
    EXPECT_EQ(app->Run(), 0);
    // Also ensures that the next check has an interval to look at.
    EXPECT_TRUE(Contains(Between("deactivated", "activated"), "WM_SIZE 1")) << "minimised when it lost the focus";
    EXPECT_FALSE(Contains(Between("WM_SIZE 1", "WM_SIZE 0"), "RenderScene"));
    EXPECT_TRUE(Contains(Between("WM_SIZE 1", "activated"), "WM_SIZE 0")) << "restored when the focus is back";
    // max_element on an empty list returns its end, which must not be dereferenced.
    ASSERT_FALSE(app->frameTimes.empty());
    // A frame that was given the time away would show about thirty seconds, far above this bound.
    EXPECT_LT(*std::max_element(app->frameTimes.begin(), app->frameTimes.end()), 1.0f)
        << "no frame is given the time away";
    EXPECT_EQ(Count("RestoreDeviceResources"), 1) << "the device was lost and is reset once";
}

TEST_F(Program, ALeakFoundAtCloseRunsTheCloseOnce) {
    Start("wait 2\nkey VK_ESCAPE\n");
    app->keepTexture = true;
    ASSERT_EQ(Create(), S_OK);
    app->log.clear();
    EXPECT_EQ(app->Run(), 0);
    // The leak is found during the close, and its fatal message asks for a close again. The counts
    // of one below show that the second request does not repeat the shutdown.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind("A D3D object has a non-zero reference", 0), 0u);
    EXPECT_EQ(Count("ShutdownScene"), 1);
    EXPECT_EQ(Count("DestroyDeviceResources"), 1);
    EXPECT_EQ(app->mainWindow, nullptr);
    EXPECT_EQ(app->direct3d, nullptr);
    // Released after the checks, since the reference has to be open when the device is let go.
    app->keptTexture->Release();
}

TEST_F(Program, MinimisingInFullscreenKeepsTheWindowedPlaceForTheWayBack) {
    Start("wait 2\nminimize\nwait 2\nrestore\nwait 2\n");
    ASSERT_EQ(Create(), S_OK);
    HWND window = app->mainWindow;
    RECT before;
    GetWindowRect(window, &before);
    SendMessageA(window, WM_COMMAND, CMD_TOGGLE_FULLSCREEN, 0);
    ASSERT_FALSE(app->windowedMode);
    EXPECT_EQ(app->Run(), 0);
    // The saved rectangle must still be the one from before the switch. If minimising or restoring
    // in fullscreen saved its own, it would hold the size of a minimised or fullscreen window.
    EXPECT_EQ(app->savedWindowRect.right - app->savedWindowRect.left, before.right - before.left);
    EXPECT_EQ(app->savedWindowRect.bottom - app->savedWindowRect.top, before.bottom - before.top);
    // The client size is saved separately and stays at the 500 by 375 the application started
    // with.
    EXPECT_EQ(app->savedClientRect.right - app->savedClientRect.left, 500);
    EXPECT_EQ(app->savedClientRect.bottom - app->savedClientRect.top, 375);
}

TEST_F(Program, RestoringAfterAWayThroughFullscreenFromMaximisedResetsToTheRestoredSize) {
    const std::string altEnter = "key down VK_MENU\nkey VK_RETURN\nkey up VK_MENU\nwait 3\n";
    // The window goes from maximised to fullscreen and back, and is restored only then. Its normal
    // size must survive both switches, and the device has to follow it down from the maximised
    // size.
    Start("wait 2\nmaximize\nwait 3\n" + altEnter + altEnter + "restore\nwait 3\n");
    ASSERT_EQ(Create(), S_OK);
    EXPECT_EQ(app->Run(), 0);
    EXPECT_TRUE(app->closedWindowed);
    // The size from before maximising; a larger value would mean that the restore brought no
    // reset, or that the normal size was lost on the way.
    EXPECT_EQ(app->presentParams.BackBufferWidth, 500u);
    EXPECT_EQ(app->presentParams.BackBufferHeight, 375u);
}
