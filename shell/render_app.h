// The application framework's base class. One object per process owns the
// window, the Direct3D object and device, the enumeration tree and the current
// device choice, the frame loop and the window message handling; an application
// derives from it, sets its values in its constructor and overrides the hooks.
#pragma once

#include <windows.h>
#include <d3d9.h>

#include "app_errors.h"
#include "device/device_enumerator.h"
#include "device/device_settings.h"

// Menu and accelerator commands.
constexpr WORD CMD_DEVICE_DIALOG = 40002;
constexpr WORD CMD_TOGGLE_FULLSCREEN = 40003;
constexpr WORD CMD_TOGGLE_ANIMATION = 40004;
constexpr WORD CMD_STEP_ONCE = 40005;
constexpr WORD CMD_CLOSE = 40006;

// Resource numbers of the program's module.
constexpr WORD IDI_MAIN_ICON = 101;
constexpr WORD IDR_MAIN_ACCEL = 113;
constexpr WORD IDR_MAIN_MENU = 141;

constexpr int STATS_TEXT_LENGTH = 90;

class CRenderApp {
public:
    CRenderApp();

    // The hooks, in this order. Base versions: the window style and menu for
    // the mode, the frame-rate text, accept every device, S_OK for the rest.
    virtual HRESULT AdjustWindowForMode();
    virtual void UpdateStatistics();
    virtual HRESULT AcceptDevice(const D3DCAPS9* caps, DWORD behaviorFlags, D3DFORMAT adapterFormat,
                                 D3DFORMAT backBufferFormat);
    virtual HRESULT InitScene();
    virtual HRESULT CreateDeviceResources();
    virtual HRESULT RestoreDeviceResources();
    virtual HRESULT Animate();
    virtual HRESULT RenderScene();
    virtual HRESULT ReleaseVolatileResources();
    virtual HRESULT DestroyDeviceResources();
    virtual HRESULT ShutdownScene();
    // Window, enumeration, initial choice, clock, scene and device, in that
    // order; every failure is shown as fatal and returned.
    virtual HRESULT Create(HINSTANCE instance);
    // The message loop; returns the wParam of WM_QUIT.
    virtual int Run();
    // The window procedure's body; a derived override ends by calling this.
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Adds (true) or removes (false) one pause request.
    virtual void Pause(bool pause);
    // Destroys the enumeration tree only: the device and the Direct3D object
    // are released when the window closes.
    virtual ~CRenderApp();

    CRenderApp(const CRenderApp&) = delete;
    CRenderApp& operator=(const CRenderApp&) = delete;

    // The window class's procedure and the enumerator's veto callback; both
    // reach the one application object through the process-wide pointer.
    static LRESULT CALLBACK ForwardWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static bool ForwardAcceptDevice(const D3DCAPS9* caps, VertexProcessingMode mode, D3DFORMAT adapterFormat,
                                    D3DFORMAT backBufferFormat);

    // Creation behaviour flags for a vertex processing mode; 0 for an unknown one.
    static DWORD BehaviorFlagsOf(VertexProcessingMode mode);

    // Makes the device's hardware cursor from a Win32 cursor, optionally with a
    // small grey mark in its top-left corner.
    static HRESULT MakeDeviceCursor(IDirect3DDevice9* device, HCURSOR cursor, bool watermark);

protected:
    // Shows the failure in a message box captioned with the title; a fatal one
    // closes the window and silences every later call. Returns `code`.
    HRESULT DisplayError(HRESULT code, ErrorAction action);

    HRESULT StartDevice();
    void FillPresentParams();
    HRESULT ResetDevice();
    void ReleaseDevice();

    HRESULT RenderFrame();

    HRESULT CheckClientSize();
    HRESULT ToggleWindowMode();
    // Runs the settings dialog (in a window) and starts the device it chose.
    HRESULT ChooseDeviceByDialog();

    CDeviceEnumerator enumerator;
    DeviceSettings settings;
    bool windowedMode;
    bool appActive;
    bool deviceIsLost;
    bool windowMinimized;
    bool windowMaximized;
    bool holdSizeChanges;
    bool resourcesCreated;
    bool resourcesRestored;
    bool animating;
    bool stepPending;
    D3DPRESENT_PARAMETERS presentParams;
    HWND mainWindow;
    HWND focusWindow;
    HMENU detachedMenu;
    IDirect3D9* direct3d;
    IDirect3DDevice9* device;
    D3DCAPS9 deviceCaps;
    D3DSURFACE_DESC backBufferDesc;
    DWORD behaviorFlags;
    DWORD savedStyle;
    RECT savedWindowRect;
    RECT savedClientRect;
    float appTime;
    float frameTime;
    float framesPerSecond;
    char deviceText[STATS_TEXT_LENGTH];
    char frameText[STATS_TEXT_LENGTH];
    const char* title;
    DWORD initialWidth;
    DWORD initialHeight;
    bool cursorInFullscreen;
    bool confineCursor;
    bool beginFullscreen;

    // The device description from the device type, the behaviour flags and
    // the adapter, after a successful CreateDevice.
    void BuildDeviceText(D3DDEVTYPE type, DWORD flags, const AdapterRecord* adapter);

private:
    // Refreshes backBufferDesc and sets up the cursor after a create or reset.
    void TakeUpNewBackBuffer();
    // Puts the window back at its windowed place and size.
    void PlaceWindowed();
    // A reset that found the device lost (a fullscreen window minimised or
    // away) is no failure: the device is marked lost, and the frame loop
    // resets it with the present parameters in force once it can be reset.
    // True for that case.
    bool LeftToTheFrameLoop(HRESULT hr);
    // After a failed device change: a fullscreen program goes back to the
    // windowed mode, style and place, so that the error shows in a window.
    void FallBackToWindowed();
    // After a new or reset device while not animating: moves the stopped
    // clock to now without advancing application time, and lets the next
    // frame animate once.
    void CatchUpStoppedClock();
    // Releases the Direct3D object, if any, and forgets it.
    void ReleaseDirect3D();

    // The close is under way: a fatal message shown during it (a leak found
    // when the device is released) sends WM_CLOSE again, which must not run
    // the close, and ShutdownScene, a second time inside the first.
    bool closing = false;
};
