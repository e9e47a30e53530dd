// The settings command in the running framework on the headless host: the
// menu's "Config display..." opens the dialog, Cancel leaves the device and
// settings alone, and OK on a changed choice starts the device as chosen.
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

// Logs commands and the loss of activation beside the hooks, in one order, so a test can tell what
// followed the settings command.
class DialogApp : public shell_test::TestApp {
public:
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COMMAND) log.push_back("WM_COMMAND " + std::to_string(LOWORD(wParam)));
        if (message == WM_ACTIVATE && LOWORD(wParam) == WA_INACTIVE) log.push_back("deactivated");
        // Copied before the base class handles the close, so the tests see the mode and parameters
        // the application was running with, not what the shutdown leaves.
        if (message == WM_CLOSE) {
            closedWindowed = windowedMode;
            closedParams = presentParams;
        }
        return CRenderApp::HandleMessage(window, message, wParam, lParam);
    }
    bool closedWindowed = true;
    D3DPRESENT_PARAMETERS closedParams{};
    using CRenderApp::Create;
    using CRenderApp::enumerator;
};

struct DeviceDialog : ::testing::Test {
    std::unique_ptr<DialogApp> app;
    std::filesystem::path script;

    // The script and the environment are set up before Create starts the application on the host,
    // and `fullscreenOnly` is set before the choice of startup settings depends on it.
    void Start(const std::string& lines, bool fullscreenOnly = false) {
        // The frame loop skips frames that see no time pass while animating, so the host runs on
        // real time here.
        setenv("UMBRA_CLOCK", "real", 1);
        script = umbra_test::StartHeadlessScript("umbra_device_dialog_", lines, "1024x768@60");
        app = std::make_unique<DialogApp>();
        app->enumerator.fullscreenOnly = fullscreenOnly;
        // The TestApp constructor installed the ticking clock; null goes back to the system's
        // source.
        SetFrameTimeSource(nullptr);
        ASSERT_EQ(app->Create(GetModuleHandleA(nullptr)), S_OK);
    }
    void TearDown() override {
        // The application goes first, so the script file exists for as long as the application
        // does.
        app.reset();
        std::filesystem::remove(script);
    }
    int Count(const std::string& entry) const {
        return static_cast<int>(std::count(app->log.begin(), app->log.end(), entry));
    }
    // The resource hooks after the first `from`.
    Log ResourceHooksAfter(const std::string& from) const {
        // Collects the create, restore, release and destroy hooks by the word their names share.
        // If `from` was never logged the list is empty, so a command that did not arrive fails the
        // comparison.
        Log hooks;
        for (auto e = std::find(app->log.begin(), app->log.end(), from); e != app->log.end(); ++e)
            if (e->find("Resources") != std::string::npos) hooks.push_back(*e);
        return hooks;
    }
};

// Holds Alt around the letter, which picks a dialog control by its mnemonic, then waits so the
// dialog can react.
std::string Alt(char letter) { return std::string("key down VK_MENU\nkey ") + letter + "\nkey up VK_MENU\nwait 2\n"; }

}  // namespace

TEST_F(DeviceDialog, TheMenuItemOpensTheDialogAndEscapeThereChangesNothing) {
    // Alt opens the menu bar, Enter the File menu, D its "Config &display...".
    Start("wait 2\nkey VK_MENU\nwait 2\nkey VK_RETURN\nwait 2\nkey D\nwait 3\n" + Alt('F') + "key VK_ESCAPE\nwait 3\n");
    const DeviceSettings before = app->settings;
    // Drops the hooks of the start, so the counts below cover the run alone.
    app->log.clear();
    EXPECT_EQ(app->Run(), 0);
    ASSERT_EQ(Count("WM_COMMAND 40002"), 1);
    // The search for "deactivated" begins at the command, so a loss of focus before it cannot
    // satisfy the test.
    const auto command = std::find(app->log.begin(), app->log.end(), "WM_COMMAND 40002");
    EXPECT_NE(std::find(command, app->log.end(), "deactivated"), app->log.end()) << "the dialog took the focus";
    // In the running application Esc arrives as command 40006, so its absence shows which window
    // received the key.
    EXPECT_EQ(Count("WM_COMMAND 40006"), 0) << "Esc went to the dialog, not to the application";
    EXPECT_EQ(Count("CreateDeviceResources"), 0) << "no new device";
    EXPECT_TRUE(app->closedWindowed);
    EXPECT_EQ(app->settings.windowed, before.windowed);
    EXPECT_EQ(app->settings.winCombo, before.winCombo);
    EXPECT_EQ(app->settings.fsCombo, before.fsCombo);
    EXPECT_EQ(app->settings.fsDisplayMode.Width, before.fsDisplayMode.Width);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DeviceDialog, OkOnAChangedChoiceStartsTheDeviceAsChosen) {
    // F2, Fullscreen, the resolution one step smaller (800 by 600), OK.
    Start("wait 2\nkey VK_F2\nwait 3\n" + Alt('F') + Alt('R') + "key VK_UP\nwait 2\nkey VK_RETURN\nwait 3\n");
    app->log.clear();
    EXPECT_EQ(app->Run(), 0);
    // The list runs on to the end of the log, hence a third pair of hooks: the close releases the
    // new device's resources as well.
    EXPECT_EQ(ResourceHooksAfter("WM_COMMAND 40002"),
              (Log{"ReleaseVolatileResources", "DestroyDeviceResources", "CreateDeviceResources",
                   "RestoreDeviceResources", "ReleaseVolatileResources", "DestroyDeviceResources"}))
        << "the old device, the new one, and the close";
    EXPECT_FALSE(app->closedWindowed);
    EXPECT_FALSE(app->closedParams.Windowed);
    EXPECT_EQ(app->closedParams.BackBufferWidth, 800u);
    EXPECT_EQ(app->closedParams.BackBufferHeight, 600u);
    // The host's display is set to 1024x768@60, and the smaller resolution keeps its rate of 60.
    EXPECT_EQ(app->closedParams.FullScreen_RefreshRateInHz, 60u);
    EXPECT_FALSE(app->settings.windowed);
    EXPECT_EQ(app->settings.fsDisplayMode.Width, 800u);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DeviceDialog, WithoutAWindowedChoiceF2InFullscreenIsIgnored) {
    // No windowed combination: the application starts fullscreen with the
    // windowed block unset, and there is no windowed operation to open in.
    Start("wait 2\nkey VK_F2\nwait 3\nkey VK_RETURN\nwait 3\n", true);
    // Both conditions are checked before the run, since without them an ignored F2 would prove
    // nothing.
    ASSERT_FALSE(app->windowedMode);
    ASSERT_EQ(app->settings.winCombo, nullptr);
    app->log.clear();
    EXPECT_EQ(app->Run(), 0);
    EXPECT_EQ(Count("WM_COMMAND 40002"), 1);
    EXPECT_EQ(Count("deactivated"), 0) << "no dialog";
    // The Enter in the script would confirm a dialog if one were open, and a restart would add its
    // own hooks to this list.
    EXPECT_EQ(ResourceHooksAfter("WM_COMMAND 40002"), (Log{"ReleaseVolatileResources", "DestroyDeviceResources"}))
        << "only the close";
    EXPECT_FALSE(app->closedWindowed);
    EXPECT_TRUE(boxes.empty());
}
