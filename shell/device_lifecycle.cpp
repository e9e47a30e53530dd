// The device's life: creation from the current settings with the application's
// resources brought up (falling back once to a windowed reference device when a
// hardware device fails), the present parameters, reset and release. The
// resource hooks are called only here, each release only after its counterpart.
#include "render_app.h"

#include "device/startup_choice.h"
#include "frame_timer.h"

void CRenderApp::PlaceWindowed() {
    SetWindowPos(mainWindow, HWND_NOTOPMOST, savedWindowRect.left, savedWindowRect.top,
                 savedWindowRect.right - savedWindowRect.left, savedWindowRect.bottom - savedWindowRect.top,
                 SWP_SHOWWINDOW);
}

void CRenderApp::TakeUpNewBackBuffer() {
    IDirect3DSurface9* backBuffer = nullptr;
    if (SUCCEEDED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer)) && backBuffer != nullptr) {
        backBuffer->GetDesc(&backBufferDesc);
        backBuffer->Release();
    }

    if (cursorInFullscreen && !windowedMode) {
        // The pointer-wide variant: a cursor handle does not fit 32 bits on every platform.
        const auto cursor = reinterpret_cast<HCURSOR>(GetClassLongPtrA(mainWindow, GCLP_HCURSOR));
        MakeDeviceCursor(device, cursor, true);
        device->ShowCursor(TRUE);
    }
    if (confineCursor) {
        if (windowedMode) {
            ClipCursor(nullptr);
        } else {
            RECT windowRect;
            GetWindowRect(mainWindow, &windowRect);
            ClipCursor(&windowRect);
        }
    }
}

HRESULT CRenderApp::StartDevice() {
    // A fatal message on the way here (a leak found by ReleaseDevice, or the
    // window closed under the fallback warning) has already released Direct3D.
    if (direct3d == nullptr) return APPERR_NO_D3D;

    const AdapterRecord* adapter = settings.CurrentAdapter();
    const DeviceRecord* record = settings.CurrentDevice();

    windowedMode = settings.windowed;
    AdjustWindowForMode();
    FillPresentParams();

    if (record->caps.PrimitiveMiscCaps & D3DPMISCCAPS_NULLREFERENCE)
        DisplayError(APPERR_REDUCED_REF_DEVICE, ERR_NOTIFY);

    const DWORD flags = BehaviorFlagsOf(settings.CurrentVertexProcessing());
    HRESULT hr =
        direct3d->CreateDevice(settings.CurrentOrdinal(), record->type, focusWindow, flags, &presentParams, &device);
    if (FAILED(hr)) {
        device = nullptr;
    } else {
        if (windowedMode) PlaceWindowed();
        device->GetDeviceCaps(&deviceCaps);
        behaviorFlags = flags;
        BuildDeviceText(record->type, flags, adapter);
        TakeUpNewBackBuffer();

        hr = CreateDeviceResources();
        if (FAILED(hr)) {
            DestroyDeviceResources();
            ReleaseDevice();
        } else {
            resourcesCreated = true;
            hr = RestoreDeviceResources();
            if (FAILED(hr)) {
                ReleaseVolatileResources();
                ReleaseDevice();
            } else {
                resourcesRestored = true;
                return S_OK;
            }
        }
    }

    // A hardware device that failed for any reason but missing media gets one
    // more try as a reference device in a window.
    const bool mediaMissing = hr == APPERR_MEDIA_MISSING || hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    if (!mediaMissing && direct3d != nullptr && record->type == D3DDEVTYPE_HAL &&
        PickWindowedSettings(direct3d, enumerator, settings, false, true)) {
        windowedMode = true;
        AdjustWindowForMode();
        PlaceWindowed();
        DisplayError(hr, ERR_USING_REF);
        return StartDevice();
    }
    return hr;
}

void CRenderApp::FillPresentParams() {
    presentParams.Windowed = settings.windowed;
    presentParams.BackBufferCount = 1;
    presentParams.MultiSampleType = settings.CurrentSampleType();
    presentParams.MultiSampleQuality = settings.CurrentSampleQuality();
    presentParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
    presentParams.EnableAutoDepthStencil = enumerator.needsDepthBuffer;
    presentParams.hDeviceWindow = mainWindow;
    if (enumerator.needsDepthBuffer) {
        presentParams.Flags = D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL;
        presentParams.AutoDepthStencilFormat = settings.CurrentDepthFormat();
    } else {
        presentParams.Flags = 0;
    }
    if (windowedMode) {
        presentParams.BackBufferWidth = static_cast<UINT>(savedClientRect.right - savedClientRect.left);
        presentParams.BackBufferHeight = static_cast<UINT>(savedClientRect.bottom - savedClientRect.top);
        presentParams.FullScreen_RefreshRateInHz = 0;
    } else {
        const D3DDISPLAYMODE mode = settings.CurrentDisplayMode();
        presentParams.BackBufferWidth = mode.Width;
        presentParams.BackBufferHeight = mode.Height;
        presentParams.FullScreen_RefreshRateInHz = settings.fsDisplayMode.RefreshRate;
    }
    presentParams.BackBufferFormat = settings.CurrentCombo()->backBufferFormat;
    presentParams.PresentationInterval = settings.CurrentPresentInterval();
}

HRESULT CRenderApp::ResetDevice() {
    if (resourcesRestored) {
        resourcesRestored = false;
        ReleaseVolatileResources();
    }
    HRESULT hr = device->Reset(&presentParams);
    if (FAILED(hr)) return hr;

    TakeUpNewBackBuffer();

    hr = RestoreDeviceResources();
    if (FAILED(hr)) {
        ReleaseVolatileResources();
        return hr;
    }
    resourcesRestored = true;

    CatchUpStoppedClock();
    return S_OK;
}

bool CRenderApp::LeftToTheFrameLoop(HRESULT hr) {
    if (hr != D3DERR_DEVICELOST) return false;
    deviceIsLost = true;
    return true;
}

void CRenderApp::CatchUpStoppedClock() {
    if (animating) return;
    stepPending = true;
    FrameTimer(FT_START);
    FrameTimer(FT_STOP);
}

void CRenderApp::ReleaseDevice() {
    if (device == nullptr) return;
    if (resourcesRestored) {
        resourcesRestored = false;
        ReleaseVolatileResources();
    }
    if (resourcesCreated) {
        resourcesCreated = false;
        DestroyDeviceResources();
    }
    // Forget the device before the message: the fatal message closes the
    // window, whose close handling releases the device again.
    const ULONG remaining = device->Release();
    device = nullptr;
    if (remaining > 0) DisplayError(APPERR_OBJECTS_LEAKED, ERR_FATAL);
}
