// The application object: construction with the framework's defaults, the base
// hooks, the two bridges from Win32 and the enumerator to the object, and the
// start-up order of Create.
#include "render_app.h"

#include "device/startup_choice.h"
#include "frame_timer.h"

namespace {

// The one application object; the window procedure and the enumerator's
// callback reach it only through this.
CRenderApp* application = nullptr;

constexpr char kWindowClass[] = "D3D Window";

}  // namespace

// Runs before a derived class's constructor, which can then replace defaults such as the title and
// the initial size; Create reads them later. The virtual Pause call made here reaches the base
// version, since the derived part does not exist yet.
CRenderApp::CRenderApp() {
    application = this;
    direct3d = nullptr;
    device = nullptr;
    mainWindow = nullptr;
    focusWindow = nullptr;
    detachedMenu = nullptr;
    settings = DeviceSettings{};
    windowedMode = true;
    appActive = false;
    deviceIsLost = false;
    windowMinimized = false;
    windowMaximized = false;
    holdSizeChanges = false;
    resourcesCreated = false;
    resourcesRestored = false;
    animating = true;
    stepPending = false;
    presentParams = D3DPRESENT_PARAMETERS{};
    deviceCaps = D3DCAPS9{};
    backBufferDesc = D3DSURFACE_DESC{};
    behaviorFlags = 0;
    savedStyle = 0;
    savedWindowRect = RECT{};
    savedClientRect = RECT{};
    appTime = 0.0f;
    frameTime = 0.0f;
    framesPerSecond = 0.0f;
    deviceText[0] = '\0';
    frameText[0] = '\0';
    title = "D3D9 Application";
    initialWidth = 400;
    initialHeight = 300;
    cursorInFullscreen = false;
    beginFullscreen = false;
    // Inactive until Create has brought everything up; its last step releases this.
    Pause(true);
    confineCursor = false;
}

// The test keeps the pointer when a later object has taken it over. Once it is null, window
// messages get the default handling.
CRenderApp::~CRenderApp() {
    if (application == this) application = nullptr;
}

// The base hooks succeed without doing anything, so an application overrides just those it needs.
// A failure code from AcceptDevice turns the offered combination down.
HRESULT CRenderApp::AcceptDevice(const D3DCAPS9*, DWORD, D3DFORMAT, D3DFORMAT) { return S_OK; }
HRESULT CRenderApp::InitScene() { return S_OK; }
HRESULT CRenderApp::CreateDeviceResources() { return S_OK; }
HRESULT CRenderApp::RestoreDeviceResources() { return S_OK; }
HRESULT CRenderApp::Animate() { return S_OK; }
HRESULT CRenderApp::RenderScene() { return S_OK; }
HRESULT CRenderApp::ReleaseVolatileResources() { return S_OK; }
HRESULT CRenderApp::DestroyDeviceResources() { return S_OK; }
HRESULT CRenderApp::ShutdownScene() { return S_OK; }

LRESULT CALLBACK CRenderApp::ForwardWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (application == nullptr) return DefWindowProcA(window, message, wParam, lParam);
    return application->HandleMessage(window, message, wParam, lParam);
}

DWORD CRenderApp::BehaviorFlagsOf(VertexProcessingMode mode) {
    switch (mode) {
    case SOFTWARE_VP: return D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    case MIXED_VP: return D3DCREATE_MIXED_VERTEXPROCESSING;
    case HARDWARE_VP: return D3DCREATE_HARDWARE_VERTEXPROCESSING;
    // A pure device is a form of hardware vertex processing, so both flags go together;
    // BuildDeviceText looks for the pair.
    case PURE_HARDWARE_VP: return D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE;
    }
    return 0;
}

bool CRenderApp::ForwardAcceptDevice(const D3DCAPS9* caps, VertexProcessingMode mode, D3DFORMAT adapterFormat,
                                     D3DFORMAT backBufferFormat) {
    // Without an object to ask, the combination is refused.
    if (application == nullptr) return false;
    return SUCCEEDED(application->AcceptDevice(caps, BehaviorFlagsOf(mode), adapterFormat, backBufferFormat));
}

// Can be called repeatedly: a failed Create releases here first, and the WM_CLOSE sent by its
// fatal message comes through here again and finds null.
void CRenderApp::ReleaseDirect3D() {
    if (direct3d != nullptr) {
        direct3d->Release();
        direct3d = nullptr;
    }
}

// The constructor's pause request stays outstanding on every failure path, so the message loop
// draws no frame after a failed start.
HRESULT CRenderApp::Create(HINSTANCE instance) {
    direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (direct3d == nullptr) return DisplayError(APPERR_NO_D3D, ERR_FATAL);

    enumerator.d3d = direct3d;
    enumerator.acceptDevice = ForwardAcceptDevice;
    HRESULT hr = enumerator.BuildAdapterList();
    if (FAILED(hr)) {
        // Released before the message, because DisplayError may close the window before it
        // returns.
        ReleaseDirect3D();
        return DisplayError(hr, ERR_FATAL);
    }

    // A window already set by the derived class is used as it is, and no window class is
    // registered.
    if (mainWindow == nullptr) {
        WNDCLASSA windowClass{};
        windowClass.style = 0;
        windowClass.lpfnWndProc = ForwardWindowMessage;
        windowClass.cbClsExtra = 0;
        windowClass.cbWndExtra = 0;
        windowClass.hInstance = instance;
        windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_MAIN_ICON));
        windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        windowClass.lpszMenuName = nullptr;
        windowClass.lpszClassName = kWindowClass;
        RegisterClassA(&windowClass);

        const DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
        // Set before creation because WM_SIZE can arrive inside CreateWindowExA, while mainWindow
        // is still null and the handler does not refresh this value.
        savedStyle = style;
        RECT outer = {0, 0, static_cast<LONG>(initialWidth), static_cast<LONG>(initialHeight)};
        // The initial size is meant for the client area, so the frame and one menu row are added
        // around it. The left and top edges turn negative, which is why the differences are passed
        // on: edges of -8 and 408 make a width of 416.
        AdjustWindowRect(&outer, style, TRUE);
        mainWindow = CreateWindowExA(0, kWindowClass, title, style, CW_USEDEFAULT, CW_USEDEFAULT,
                                     outer.right - outer.left, outer.bottom - outer.top, nullptr,
                                     LoadMenuA(instance, MAKEINTRESOURCEA(IDR_MAIN_MENU)), instance, nullptr);
    }
    if (focusWindow == nullptr) focusWindow = mainWindow;

    // Read back from the window, since the system may adjust the style and a supplied window has
    // its own. AdjustWindowForMode restores this value on the return from fullscreen.
    savedStyle = static_cast<DWORD>(GetWindowLongA(mainWindow, GWL_STYLE));
    GetWindowRect(mainWindow, &savedWindowRect);
    // CheckClientSize compares later sizes with this one to decide whether the device needs a
    // reset.
    GetClientRect(mainWindow, &savedClientRect);

    if (!PickStartupSettings(direct3d, enumerator, settings, beginFullscreen)) {
        ReleaseDirect3D();
        return DisplayError(APPERR_NO_USABLE_DEVICE, ERR_FATAL);
    }

    // Started before InitScene, so the hook can already query the clock and its own running time
    // counts as application time.
    FrameTimer(FT_START);

    hr = InitScene();
    if (FAILED(hr)) {
        ReleaseDirect3D();
        return DisplayError(hr, ERR_FATAL);
    }

    hr = StartDevice();
    if (FAILED(hr)) {
        ReleaseDirect3D();
        return DisplayError(hr, ERR_FATAL);
    }

    // Withdraws the constructor's request. If no other is outstanding, the application becomes
    // active and FT_START sets the last elapsed reading to now, so the first frame's interval
    // leaves out the start-up work.
    Pause(false);
    return S_OK;
}
