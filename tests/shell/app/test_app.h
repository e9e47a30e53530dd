// A test application: it records every hook call in one log (shared with the
// stand-in device), answers each hook with scripted results, captures message
// boxes, and opens the framework's protected parts to the tests. Process-wide
// framework state (pause count, fatal flag, statistics counters) is fresh in
// every test because ctest runs each test in its own process.
#pragma once

#include "device/startup_choice.h"
#include "shell/frame_timer.h"
#include "shell/render_app.h"

#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "../../device/fake_direct3d.h"
#include "fake_shell_device.h"

namespace shell_test {

struct Box {
    std::string text;
    std::string caption;
    UINT type;
};

inline std::vector<Box> boxes;
inline std::vector<std::string>* boxLog = nullptr;

inline int WINAPI RecordBox(HWND, LPCSTR text, LPCSTR caption, UINT type) {
    boxes.push_back({text, caption, type});
    if (boxLog != nullptr) boxLog->push_back(type == MB_ICONERROR ? "fatal box" : "warning box");
    return IDOK;
}

// A clock that moves a millisecond at every reading, so that consecutive
// frames never see zero elapsed time whatever the host's clock does.
inline int64_t tickingCount = 0;
inline BOOL WINAPI TickingFrequency(LARGE_INTEGER* f) {
    f->QuadPart = 1000;
    return TRUE;
}
inline BOOL WINAPI TickingCounter(LARGE_INTEGER* c) {
    c->QuadPart = ++tickingCount;
    return TRUE;
}
inline DWORD WINAPI NoMilliseconds() { return 0; }
inline constexpr FrameTimeSource kTickingClock = {TickingFrequency, TickingCounter, NoMilliseconds};

class TestApp : public CRenderApp {
public:
    TestApp() {
        title = "test";
        initialWidth = 500;
        initialHeight = 375;
        enumerator.needsDepthBuffer = true;
        enumerator.depthBitsMin = 15;
        enumerator.stencilBitsMin = 1;
        boxes.clear();
        boxLog = &log;
        SetMessageBoxFunction(RecordBox);
        SetFrameTimeSource(&kTickingClock);
    }
    ~TestApp() override {
        boxLog = nullptr;
        SetMessageBoxFunction(nullptr);
        SetFrameTimeSource(nullptr);
    }

    // The next results of a hook, in order; S_OK once they run out.
    void Script(const std::string& hook, std::vector<HRESULT> results) {
        scripted[hook] = std::deque<HRESULT>(results.begin(), results.end());
    }

    // Starts from a scripted Direct3D object instead of the system's: the
    // tree, the startup choice and a device whose creation the test controls.
    HRESULT StartOn(FakeDirect3D& d3d) {
        direct3d = &d3d;
        enumerator.d3d = &d3d;
        enumerator.acceptDevice = ForwardAcceptDevice;
        d3d.createDevice = [this](UINT, D3DDEVTYPE type, HWND, DWORD, D3DPRESENT_PARAMETERS* p,
                                  IDirect3DDevice9** out) {
            log.push_back(type == D3DDEVTYPE_HAL ? "CreateDevice HAL" : "CreateDevice REF");
            if (!createResults.empty()) {
                const HRESULT hr = createResults.front();
                createResults.pop_front();
                if (FAILED(hr)) return hr;
            }
            lastDevice = new Device(&log, *p);
            *out = lastDevice;
            return D3D_OK;
        };
        HRESULT hr = enumerator.BuildAdapterList();
        if (SUCCEEDED(hr) && !PickStartupSettings(direct3d, enumerator, settings, beginFullscreen))
            hr = APPERR_NO_USABLE_DEVICE;
        if (SUCCEEDED(hr)) hr = StartDevice();
        return hr;
    }

    std::vector<std::string> log;
    std::map<std::string, std::deque<HRESULT>> scripted;
    std::deque<HRESULT> createResults;
    Device* lastDevice = nullptr;
    IDirect3DTexture9* keptTexture = nullptr;  // a resource the test "forgets" to release

    using CRenderApp::animating;
    using CRenderApp::appActive;
    using CRenderApp::appTime;
    using CRenderApp::backBufferDesc;
    using CRenderApp::BuildDeviceText;
    using CRenderApp::CheckClientSize;
    using CRenderApp::confineCursor;
    using CRenderApp::cursorInFullscreen;
    using CRenderApp::device;
    using CRenderApp::deviceIsLost;
    using CRenderApp::deviceText;
    using CRenderApp::direct3d;
    using CRenderApp::DisplayError;
    using CRenderApp::enumerator;
    using CRenderApp::FillPresentParams;
    using CRenderApp::frameText;
    using CRenderApp::frameTime;
    using CRenderApp::mainWindow;
    using CRenderApp::presentParams;
    using CRenderApp::ReleaseDevice;
    using CRenderApp::RenderFrame;
    using CRenderApp::ResetDevice;
    using CRenderApp::resourcesCreated;
    using CRenderApp::resourcesRestored;
    using CRenderApp::savedClientRect;
    using CRenderApp::savedWindowRect;
    using CRenderApp::settings;
    using CRenderApp::StartDevice;
    using CRenderApp::stepPending;
    using CRenderApp::title;
    using CRenderApp::ToggleWindowMode;
    using CRenderApp::windowedMode;
    using CRenderApp::windowMinimized;

protected:
    HRESULT Hook(const char* name) {
        log.push_back(name);
        auto& queue = scripted[name];
        if (queue.empty()) return S_OK;
        const HRESULT hr = queue.front();
        queue.pop_front();
        return hr;
    }

    HRESULT InitScene() override { return Hook("InitScene"); }
    HRESULT CreateDeviceResources() override {
        const HRESULT hr = Hook("CreateDeviceResources");
        if (SUCCEEDED(hr) && keepTexture)
            device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &keptTexture, nullptr);
        return hr;
    }
    HRESULT RestoreDeviceResources() override { return Hook("RestoreDeviceResources"); }
    HRESULT Animate() override { return Hook("Animate"); }
    HRESULT RenderScene() override { return Hook("RenderScene"); }
    HRESULT ReleaseVolatileResources() override { return Hook("ReleaseVolatileResources"); }
    HRESULT DestroyDeviceResources() override { return Hook("DestroyDeviceResources"); }
    HRESULT ShutdownScene() override { return Hook("ShutdownScene"); }

public:
    bool keepTexture = false;
};

// A fake Direct3D object with one typical adapter offering HAL and REF.
inline void TypicalSystem(FakeDirect3D& d3d) { d3d.adapters = {TypicalAdapter()}; }

}  // namespace shell_test
