// Failure messages: code to text, icon and suffix; the message buffer's bound;
// the forced fatal driver error; silence after a fatal message.
#include <gtest/gtest.h>

#include <cstring>

#include "test_app.h"

using shell_test::boxes;
using shell_test::TestApp;

namespace {

// The action picks the suffix: kExit follows a fatal message, kRef a switch to the reference
// device, and ERR_NOTIFY adds nothing.
const char kExit[] = "\n\nThis sample will now exit.";
const char kRef[] =
    "\n\nSwitching to the reference rasterizer,\na software device that implements the entire\nDirect3D feature set, "
    "but runs very slowly.";
const char kGeneric[] = "Generic application error. Enable\ndebug output for detailed information.";

}  // namespace

TEST(DisplayError, CodesActionsTextsIconsAndSuffixes) {
    // The code and action go into DisplayError; the text, suffix included, and the icon are what
    // the message box must show.
    struct Case {
        HRESULT code;
        ErrorAction action;
        std::string text;
        UINT icon;
    };
    // Named separately because two rows share this text, one with the reference suffix and one
    // with the fatal suffix.
    const std::string noD3d =
        "Could not initialize Direct3D. You may\nwant to check that the latest version of\nDirectX is correctly "
        "installed on your\nsystem.  Also make sure that this program\nwas compiled with header files that match\n"
        "the installed DirectX DLLs.";
    const std::string noMode =
        "This sample requires functionality that is\nnot available on your Direct3D hardware\naccelerator with the "
        "current desktop display\nsettings.\nPress F2 while the app is running to see a\nlist of available devices "
        "and modes.";
    // The one fatal row comes last: every message after a fatal one is silent.
    const Case cases[] = {
        {APPERR_NO_D3D, ERR_USING_REF, noD3d + kRef, MB_ICONWARNING},
        {APPERR_HW_NO_DESKTOP_MODE, ERR_USING_REF, noMode + kRef, MB_ICONWARNING},
        {APPERR_NO_USABLE_DEVICE, ERR_NOTIFY, "Could not find any compatible Direct3D\ndevices.", MB_ICONWARNING},
        {APPERR_DESKTOP_FORMAT, ERR_NOTIFY,
         "This sample cannot run in a desktop\nwindow with the current display settings.\nPlease change your desktop "
         "settings to a\n16- or 32-bit display mode and re-run this\nsample.",
         MB_ICONWARNING},
        {APPERR_NO_HW_DEVICE, ERR_NOTIFY, "No hardware-accelerated Direct3D devices\nwere found.", MB_ICONWARNING},
        {APPERR_HW_LACKS_FEATURES, ERR_NOTIFY,
         "This sample requires functionality that is\nnot available on your Direct3D hardware\naccelerator.",
         MB_ICONWARNING},
        {APPERR_HW_NO_WINDOW, ERR_NOTIFY,
         "Your Direct3D hardware accelerator cannot\nrender into a window.\nPress F2 while the app is running to see "
         "a\nlist of available devices and modes.",
         MB_ICONWARNING},
        {APPERR_HW_NO_DESKTOP_WINDOW, ERR_NOTIFY,
         "Your Direct3D hardware accelerator cannot\nrender into a window with the current\ndesktop display "
         "settings.\nPress F2 while the app is running to see a\nlist of available devices and modes.",
         MB_ICONWARNING},
        {APPERR_MEDIA_MISSING, ERR_NOTIFY, "Could not load required media.", MB_ICONWARNING},
        {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), ERR_NOTIFY, "Could not load required media.", MB_ICONWARNING},
        {APPERR_DEVICE_RESET, ERR_NOTIFY, "Could not reset the Direct3D device.", MB_ICONWARNING},
        {E_OUTOFMEMORY, ERR_NOTIFY, "Not enough memory.", MB_ICONWARNING},
        {D3DERR_OUTOFVIDEOMEMORY, ERR_NOTIFY, "Not enough video memory.", MB_ICONWARNING},
        {E_FAIL, ERR_USING_REF, std::string(kGeneric) + kRef, MB_ICONWARNING},
        {static_cast<HRESULT>(0x82000002), ERR_NOTIFY, kGeneric, MB_ICONWARNING},
        {S_OK, ERR_NOTIFY, kGeneric, MB_ICONWARNING},
        {APPERR_NO_D3D, ERR_FATAL, noD3d + kExit, MB_ICONERROR},
    };
    // One app serves all the rows, so whatever state a message leaves behind carries over to the
    // next row.
    TestApp app;
    for (const Case& c : cases) {
        // Emptied for each row, so that the count of one and boxes[0] refer to the message just
        // shown.
        boxes.clear();
        // The code comes back unchanged whatever the action, even for S_OK, so a caller can show a
        // message and pass the failure on in one statement.
        EXPECT_EQ(app.DisplayError(c.code, c.action), c.code);
        ASSERT_EQ(boxes.size(), 1u) << std::hex << c.code;
        EXPECT_EQ(boxes[0].text, c.text) << std::hex << c.code;
        EXPECT_EQ(boxes[0].type, c.icon) << std::hex << c.code;
        EXPECT_EQ(boxes[0].caption, "test");
    }
}

TEST(DisplayError, TheLongestMessageWithItsSuffixFitsTheBuffer) {
    TestApp app;
    const char* reduced =
        "Warning: Nothing will be rendered.\nThe reference rendering device was selected, but your\ncomputer only has "
        "a reduced-functionality reference device\ninstalled.  Install the DirectX SDK to get the full\nreference "
        "device.\n";
    // The reduced-device text is paired with the longer of the two suffixes, since kRef is far
    // longer than kExit.
    app.DisplayError(APPERR_REDUCED_REF_DEVICE, ERR_USING_REF);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, std::string(reduced) + kRef);
    // size() does not count the terminating null, so a length below 512 leaves room for it. Here
    // the text has 218 characters and the suffix 129, which makes 347.
    EXPECT_LT(boxes[0].text.size(), 512u);
}

TEST(DisplayError, DriverInternalErrorIsAlwaysFatalAndSilencesLaterMessages) {
    TestApp app;
    // The caller asks for a plain notice, yet the error icon and the exit suffix are expected:
    // this code overrides the action it is given.
    EXPECT_EQ(app.DisplayError(D3DERR_DRIVERINTERNALERROR, ERR_NOTIFY), D3DERR_DRIVERINTERNALERROR);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONERROR));
    EXPECT_EQ(boxes[0].text, std::string("A serious problem occured inside the display driver.") + kExit);
    // A fatal message would normally end the program by closing its window. This app has none, so
    // the shutdown hook must not show up in the log.
    EXPECT_TRUE(std::find(app.log.begin(), app.log.end(), "ShutdownScene") == app.log.end())
        << "without a window no close is sent";

    // After the fatal message both a notice and another fatal error stay silent, but their codes
    // are still returned, so callers see the failure as before.
    EXPECT_EQ(app.DisplayError(APPERR_REDUCED_REF_DEVICE, ERR_NOTIFY), APPERR_REDUCED_REF_DEVICE);
    EXPECT_EQ(app.DisplayError(E_FAIL, ERR_FATAL), E_FAIL);
    // Still the single box from the driver error, as boxes is not cleared between the calls.
    EXPECT_EQ(boxes.size(), 1u);
}
