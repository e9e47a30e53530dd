// Failure messages: one fixed text per code, a suffix for what happens next,
// a message box, and for a fatal failure the window's close. After the first
// fatal message every later one is silent.
#include "render_app.h"
#include "text/bounded_text.h"

#include <cstring>

namespace {

// Turns a failure code into text, shows it, and after a fatal failure asks the main window to
// close. DisplayError looks up the fixed text, appends the suffix that the action calls for and
// hands the result to a replaceable message box function. The flag here is shared by every call in
// the process; the first fatal message sets it and nothing in this code clears it. The code comes
// back unchanged on each path, so a caller can show and return a failure in one statement.
bool fatalShown = false;
MessageBoxFunction showMessageBox = MessageBoxA;

// Capacity in bytes of the whole message: text, suffix and terminating zero together.
constexpr size_t kMessageLength = 512;
constexpr char kExitSuffix[] = "\n\nThis sample will now exit.";
constexpr char kReferenceSuffix[] =
    "\n\nSwitching to the reference rasterizer,\na software device that implements the entire\nDirect3D feature "
    "set, but runs very slowly.";

// The result is a string literal, so the caller neither frees nor changes it. An unlisted code
// gets the generic text, never null.
const char* MessageOf(HRESULT code) {
    switch (code) {
    case APPERR_NO_D3D:
        return "Could not initialize Direct3D. You may\nwant to check that the latest version of\nDirectX is correctly "
               "installed on your\nsystem.  Also make sure that this program\nwas compiled with header files that "
               "match\nthe installed DirectX DLLs.";
    case APPERR_NO_USABLE_DEVICE: return "Could not find any compatible Direct3D\ndevices.";
    case APPERR_DESKTOP_FORMAT:
        return "This sample cannot run in a desktop\nwindow with the current display settings.\nPlease change your "
               "desktop settings to a\n16- or 32-bit display mode and re-run this\nsample.";
    case APPERR_NO_HW_DEVICE: return "No hardware-accelerated Direct3D devices\nwere found.";
    case APPERR_HW_LACKS_FEATURES:
        return "This sample requires functionality that is\nnot available on your Direct3D hardware\naccelerator.";
    case APPERR_HW_NO_WINDOW:
        return "Your Direct3D hardware accelerator cannot\nrender into a window.\nPress F2 while the app is running to "
               "see a\nlist of available devices and modes.";
    case APPERR_HW_NO_DESKTOP_WINDOW:
        return "Your Direct3D hardware accelerator cannot\nrender into a window with the current\ndesktop display "
               "settings.\nPress F2 while the app is running to see a\nlist of available devices and modes.";
    case APPERR_HW_NO_DESKTOP_MODE:
        return "This sample requires functionality that is\nnot available on your Direct3D hardware\naccelerator with "
               "the current desktop display\nsettings.\nPress F2 while the app is running to see a\nlist of "
               "available devices and modes.";
    case APPERR_OBJECTS_LEAKED:
        return "A D3D object has a non-zero reference\ncount (meaning things were not properly\ncleaned up).";
    case APPERR_MEDIA_MISSING:
    // The Win32 error 2, wrapped as 0x80070002, shares the text of the framework's own code.
    case HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND): return "Could not load required media.";
    case APPERR_DEVICE_RESET: return "Could not reset the Direct3D device.";
    case APPERR_REDUCED_REF_DEVICE:
        return "Warning: Nothing will be rendered.\nThe reference rendering device was selected, but your\ncomputer "
               "only has a reduced-functionality reference device\ninstalled.  Install the DirectX SDK to get the "
               "full\nreference device.\n";
    case E_OUTOFMEMORY: return "Not enough memory.";
    case D3DERR_OUTOFVIDEOMEMORY: return "Not enough video memory.";
    case D3DERR_DRIVERINTERNALERROR: return "A serious problem occured inside the display driver.";
    default: return "Generic application error. Enable\ndebug output for detailed information.";
    }
}

}  // namespace

HRESULT CRenderApp::DisplayError(HRESULT code, ErrorAction action) {
    if (fatalShown) return code;
    // Overrides the caller's action, so a driver fault reported as a mere warning still gets the
    // exit suffix and closes the window.
    if (code == D3DERR_DRIVERINTERNALERROR) action = ERR_FATAL;

    char text[kMessageLength];
    // Gives the append below an empty, terminated string to start from.
    text[0] = '\0';
    AppendTextBounded(text, MessageOf(code), sizeof text);

    if (action == ERR_FATAL) {
        // Set before the box opens: the box runs its own message loop and the close below runs
        // handler code, so a failure met in either returns at the top instead of opening a second
        // box.
        fatalShown = true;
        AppendTextBounded(text, kExitSuffix, sizeof text);
        showMessageBox(nullptr, text, title, MB_ICONERROR);
        // SendMessageA returns only after the window procedure has handled the close, so code that
        // runs after a fatal call must expect the device and mainWindow to be gone.
        if (mainWindow != nullptr) SendMessageA(mainWindow, WM_CLOSE, 0, 0);
    } else {
        if (action == ERR_USING_REF) AppendTextBounded(text, kReferenceSuffix, sizeof text);
        showMessageBox(nullptr, text, title, MB_ICONWARNING);
    }
    return code;
}

// Null puts the system's box back, so the pointer can be called at any time.
void SetMessageBoxFunction(MessageBoxFunction show) { showMessageBox = show != nullptr ? show : MessageBoxA; }
