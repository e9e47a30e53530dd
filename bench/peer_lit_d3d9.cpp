// The per-pixel-lit frame on Umbra's device: the lit scene of the tests (the
// room and its two boxes, textured and lit per pixel by shaders compiled from
// HLSL) drawn and presented in a window for a while, printing its frame rate.
// bench/peers.sh runs it in turns with peer_lit_gl, which draws the same frame
// with a fragment shader on llvmpipe.
//
//   peer_lit_d3d9 [-w W] [-h H] [-t SECONDS] [-vs PROFILE] [-ps PROFILE] [-ref] [-o FILE.ppm]
//
// The profiles default to vs_3_0 and ps_3_0; -ref draws on the reference
// device. Warms up for a second, saves the next frame with -o, then measures
// for SECONDS and prints "fps=N frames=N seconds=S".
#include <windows.h>

#include "lit_scene.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Prints to stdout and exits with status 1. Failures that carry no HRESULT use the default, so
// they print hr=0x00000000.
[[noreturn]] void Die(const std::string& what, HRESULT hr = S_OK) {
    std::printf("error: %s (hr=0x%08lx)\n", what.c_str(), static_cast<unsigned long>(hr));
    std::exit(1);
}

struct Options {
    UINT width = 500, height = 375;
    double seconds = 3;
    const char* vertexProfile = "vs_3_0";
    const char* pixelProfile = "ps_3_0";
    bool ref = false;
    const char* image = nullptr;
};

Options Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        // The flag takes no value, so it has to be handled before the check below; otherwise a
        // trailing -ref would be rejected for lacking one.
        if (!std::strcmp(a, "-ref")) {
            o.ref = true;
            continue;
        }
        // This comes before the name is looked at, so an unknown option in last place is reported
        // as wanting a value instead of showing the usage.
        if (!v) Die(std::string("option ") + a + " wants a value");
        if (!std::strcmp(a, "-w"))
            o.width = static_cast<UINT>(std::atoi(v));
        else if (!std::strcmp(a, "-h"))
            o.height = static_cast<UINT>(std::atoi(v));
        else if (!std::strcmp(a, "-t"))
            o.seconds = std::atof(v);
        else if (!std::strcmp(a, "-vs"))
            o.vertexProfile = v;
        else if (!std::strcmp(a, "-ps"))
            o.pixelProfile = v;
        else if (!std::strcmp(a, "-o"))
            o.image = v;
        else
            Die(std::string("usage: peer_lit_d3d9 [-w W] [-h H] [-t SECONDS] [-vs PROFILE] [-ps PROFILE] [-ref] "
                            "[-o FILE.ppm]; not ") +
                a);
        // Steps over the value just consumed, so that the loop resumes at the next option name.
        ++i;
    }
    // atoi gives 0 for text that is not a number, and a negative number becomes a huge UINT, so
    // both end up here as well.
    if (o.width == 0 || o.height == 0 || o.width > 8192 || o.height > 8192) Die("bad size");
    return o;
}

LRESULT CALLBACK WindowProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcA(wnd, msg, wp, lp); }

// Empties the queue without blocking. It runs inside the timed frame, so it must not wait for a
// message.
void PumpMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// The back buffer as a binary PPM.
void SaveImage(IDirect3DDevice9* device, const Options& o) {
    IDirect3DSurface9 *back = nullptr, *copy = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    // GetRenderTargetData needs a system-memory surface of the same size and format as its source,
    // so this format has to follow BackBufferFormat in main.
    device->CreateOffscreenPlainSurface(o.width, o.height, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr);
    if (!back || !copy || FAILED(device->GetRenderTargetData(back, copy))) Die("back buffer read-back");
    D3DLOCKED_RECT r{};
    copy->LockRect(&r, nullptr, D3DLOCK_READONLY);
    FILE* f = std::fopen(o.image, "wb");
    if (!f) Die(std::string("cannot write ") + o.image);
    std::fprintf(f, "P6\n%u %u\n255\n", o.width, o.height);
    for (UINT y = 0; y < o.height; ++y) {
        // Rows are Pitch bytes apart, which can be more than 4 * width.
        const BYTE* row = static_cast<const BYTE*>(r.pBits) + y * r.Pitch;
        for (UINT x = 0; x < o.width; ++x) {
            // X8R8G8B8 lies in memory as blue, green, red, unused, while PPM wants red first,
            // hence offsets 2, 1, 0.
            const BYTE rgb[3] = {row[4 * x + 2], row[4 * x + 1], row[4 * x]};
            std::fwrite(rgb, 1, 3, f);
        }
    }
    std::fclose(f);
    copy->UnlockRect();
    copy->Release();
    back->Release();
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = Parse(argc, argv);
    HINSTANCE inst = GetModuleHandleA(nullptr);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = inst;
    wc.lpszClassName = "PeerLit";
    RegisterClassA(&wc);
    RECT rect = {0, 0, LONG(o.width), LONG(o.height)};
    // Grows the rectangle by the frame and caption, so that the client area has the size of the
    // back buffer and Present need not stretch.
    AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE);
    HWND wnd = CreateWindowExA(0, "PeerLit", "peer_lit_d3d9", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                               rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, inst, nullptr);
    if (!wnd) Die("CreateWindowExA");
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!d3d) Die("Direct3DCreate9");
    D3DPRESENT_PARAMETERS pp = {};
    pp.BackBufferWidth = o.width;
    pp.BackBufferHeight = o.height;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = wnd;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    pp.Flags = D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL;
    // Present does not wait for the vertical blank, so the display's refresh rate does not cap the
    // measured rate.
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    IDirect3DDevice9* device = nullptr;
    HRESULT hr = d3d->CreateDevice(D3DADAPTER_DEFAULT, o.ref ? D3DDEVTYPE_REF : D3DDEVTYPE_HAL, wnd,
                                   o.ref ? D3DCREATE_SOFTWARE_VERTEXPROCESSING : D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                   &pp, &device);
    if (FAILED(hr)) Die("CreateDevice", hr);
    std::printf("device=%s vs=%s ps=%s size=%ux%u\n", o.ref ? "REF" : "HAL", o.vertexProfile, o.pixelProfile, o.width,
                o.height);
    {
        // The block ends the scene's lifetime before the device it was created on is released
        // below.
        umbra_test::LitScene scene;
        std::string error;
        if (!scene.Create(device, o.vertexProfile, o.pixelProfile, &error)) Die("the scene: " + error);
        // One complete frame, shared by the warm-up and the measurement so that both do the same
        // work. A failed Present ends the program, so failed frames are never counted.
        auto frame = [&] {
            PumpMessages();
            scene.Draw(o.width, o.height);
            if (FAILED(hr = device->Present(nullptr, nullptr, nullptr, nullptr))) Die("Present", hr);
        };
        using Clock = std::chrono::steady_clock;
        auto since = [](Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); };
        const Clock::time_point warm = Clock::now();
        // Runs for at least a second and at least three frames, however slow the device is.
        for (int i = 0; i < 3 || since(warm) < 1.0; ++i) frame();
        // The picture is read between Draw and Present, because D3DSWAPEFFECT_DISCARD leaves the
        // back buffer undefined after Present.
        if (o.image) {
            scene.Draw(o.width, o.height);
            SaveImage(device, o);
            device->Present(nullptr, nullptr, nullptr, nullptr);
        }
        // With -t 0 there is no fps line, which suits a run that just saves an image.
        if (o.seconds > 0) {
            long frames = 0;
            double elapsed = 0;
            const Clock::time_point start = Clock::now();
            // The test follows the frame, so at least one is counted, and elapsed covers the last
            // frame even when it overruns. For example, 150 frames in 3.012 seconds print
            // fps=49.80.
            do {
                frame();
                ++frames;
            } while ((elapsed = since(start)) < o.seconds);
            std::printf("fps=%.2f frames=%ld seconds=%.3f\n", frames / elapsed, frames, elapsed);
        }
    }
    std::fflush(stdout);
    device->Release();
    d3d->Release();
    DestroyWindow(wnd);
    return 0;
}
