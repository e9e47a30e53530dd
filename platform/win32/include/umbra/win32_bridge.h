// What the Direct3D device needs of the Win32 layer's windows: where a window's
// client area is, whether it is minimised or has focus, how to show a picture
// in it and how to make it fullscreen. Only platform code includes this.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <span>

namespace umbra::win32 {

struct WindowInfo {
    bool exists = false;
    bool topLevel = false;
    bool visible = false;
    bool minimized = false;
    bool focused = false;  // its top-level window has the keyboard focus
    bool fullscreen = false;
    uint64_t minimizeCount = 0;  // rises each time the top-level window is minimised
    int clientWidth = 0;
    int clientHeight = 0;
    int display = 0;  // index into the host's displays
};

// False for a handle that names no window.
bool QueryWindow(HWND window, WindowInfo* info);

// Shows a BGRX picture in the window's client area, stretched to its size when
// the sizes differ; the menu bar stays as drawn. Waits for the display's refresh
// when `vsync`. With null pixels it shows what the client area holds. False
// when the window does not exist.
bool PresentToClient(HWND window, const uint32_t* pixels, int width, int height, int pitchBytes, bool vsync);

// The window's client area inside its top-level window's pixels (BGRX, rows
// `pitchBytes` apart from the client's top-left pixel), for a device that
// writes a picture of the client's size straight into it and then shows it
// with PresentToClient(window, nullptr, ...). False when the window has no
// pixels or its client area is not wholly inside them.
struct ClientPixels {
    uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitchBytes = 0;
};
bool ClientPixelsOf(HWND window, ClientPixels* client);

// Makes the top-level window take display `display` in the given mode (width,
// height, refresh; the picture is scaled keeping its aspect when the mode is
// not the desktop's), or returns it to a normal window.
bool SetWindowFullscreen(HWND window, bool fullscreen, int display, int width, int height, int refreshRate);

// Bumped whenever a display's desktop mode changes, so a device can notice.
uint64_t DisplayChangeCount();

// Makes `data` (a compiled .res file, kept alive by the caller) the program's
// resources, found through FindResourceA, LoadMenuA, LoadIconA and the like
// for the program's own module. The program's embedded resources call this
// before main; tests may call it with resources of their own.
void RegisterProgramResources(const uint8_t* data, size_t size);

// A function that GetProcAddress finds by name in a library of the platform.
struct ModuleExport {
    const char* name;
    FARPROC function;
};

// A function as GetProcAddress hands it out (through void (*)(), the type
// that stands for any function).
template <typename Function>
FARPROC AsFarProc(Function* function) {
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

// Makes `exports` (static storage) part of what GetProcAddress finds in the
// library `module` ("d3d9.dll"), for a library of the platform above this
// layer; it registers them before main runs.
void RegisterModuleExports(const char* module, std::span<const ModuleExport> exports);

}  // namespace umbra::win32
