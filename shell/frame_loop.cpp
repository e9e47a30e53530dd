// The message loop and one frame: while active the loop handles one message or
// draws one frame per pass; while paused it blocks for messages. A frame
// recovers a lost device, reads the clock, animates, draws, counts and presents.
#include "render_app.h"

#include "frame_timer.h"

namespace {

// Outstanding pause requests; the application is active exactly at 0.
int32_t pauseDepth = 0;

}  // namespace

int CRenderApp::Run() {
    HACCEL accelerators = LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(IDR_MAIN_ACCEL));

    MSG msg{};
    msg.message = WM_NULL;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);

    while (msg.message != WM_QUIT) {
        const BOOL gotMessage =
            appActive ? PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) : GetMessageA(&msg, nullptr, 0, 0);
        if (gotMessage != 0) {
            const bool translated = accelerators != nullptr && mainWindow != nullptr &&
                                    TranslateAcceleratorA(mainWindow, accelerators, &msg) != 0;
            if (!translated) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        } else {
            if (deviceIsLost) Sleep(100);
            // A failed frame ends the application without a message of its own.
            if (appActive && FAILED(RenderFrame())) SendMessageA(mainWindow, WM_CLOSE, 0, 0);
        }
    }

    if (accelerators != nullptr) DestroyAcceleratorTable(accelerators);
    return static_cast<int>(msg.wParam);
}

HRESULT CRenderApp::RenderFrame() {
    if (deviceIsLost) {
        const HRESULT cooperation = device->TestCooperativeLevel();
        if (cooperation == D3DERR_DEVICELOST) return S_OK;
        if (cooperation == D3DERR_DEVICENOTRESET) {
            if (windowedMode) {
                // The desktop may have changed format; the back buffer follows it.
                direct3d->GetAdapterDisplayMode(settings.CurrentAdapter()->ordinal, &settings.winDisplayMode);
                presentParams.BackBufferFormat = settings.winDisplayMode.Format;
            }
            const HRESULT hr = ResetDevice();
            return LeftToTheFrameLoop(hr) ? S_OK : hr;
        }
        if (FAILED(cooperation)) return cooperation;
        deviceIsLost = false;
    }

    const float time = FrameTimer(FT_APP_TIME);
    const float elapsed = FrameTimer(FT_ELAPSED_TIME);
    if (elapsed == 0.0f && animating) return S_OK;

    if (animating || stepPending) {
        appTime = time;
        frameTime = elapsed;
        const HRESULT hr = Animate();
        if (FAILED(hr)) return hr;
        stepPending = false;
    }

    const HRESULT hr = RenderScene();
    if (FAILED(hr)) return hr;

    UpdateStatistics();

    if (device->Present(nullptr, nullptr, nullptr, nullptr) == D3DERR_DEVICELOST) deviceIsLost = true;
    return S_OK;
}

void CRenderApp::Pause(bool pause) {
    pauseDepth += pause ? 1 : -1;
    appActive = pauseDepth == 0;
    // Only the first of nested requests stops the clock, only the last restarts it.
    if (pause && pauseDepth == 1 && animating) FrameTimer(FT_STOP);
    if (pauseDepth == 0 && animating) FrameTimer(FT_START);
}
