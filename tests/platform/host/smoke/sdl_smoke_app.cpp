// A small Win32 program for the desktop smoke test: a window titled "main"
// with menu 141 and accelerators 113 on the SDL2 backend; Esc closes it and
// the program exits with 0. Exits with 3 when it finds no display.
#include <windows.h>

#include "program_window.h"
#include "umbra/host.h"

#include <cstdio>
#include <cstring>

static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_COMMAND && LOWORD(wp) == 40006) {
        SendMessageA(w, WM_CLOSE, 0, 0);
        return 0;
    }
    if (m == WM_CLOSE) {
        DestroyWindow(w);
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
}

int main() {
    if (!umbra::host::Available() || std::strcmp(umbra::host::Current().name, "sdl") != 0) {
        std::fprintf(stderr, "sdl_smoke_app: %s\n", umbra::host::LastError().c_str());
        return 3;
    }
    HINSTANCE self = GetModuleHandleA(nullptr);
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = self;
    wc.hIcon = LoadIconA(self, MAKEINTRESOURCEA(101));
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "D3D Window";
    RegisterClassA(&wc);
    HWND window = umbra_test::CreateProgramWindow("D3D Window");
    if (!window) return 4;
    return umbra_test::RunProgramLoop(window);
}
