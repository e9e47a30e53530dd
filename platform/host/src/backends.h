// The backends that host.cpp chooses between, and the defaults that fill the
// slots a backend leaves empty.
#pragma once

#include "umbra/host.h"

#include <string>
#include <vector>

struct SDL_Window;

namespace umbra::host {

// Opens the SDL2 video system; false with the reason when no display can be
// opened.
bool OpenSdl(Backend* backend, std::string* error);

// Whether the desktop's window manager makes a window fullscreen when SDL asks
// it to: on X only one that runs does; Wayland compositors always do.
bool WindowManagerMakesFullscreen(SDL_Window* window);

// The screens of an X server that joins several with Xinerama, which SDL
// reports as one display; empty elsewhere. Read once.
struct ScreenArea {
    int x = 0, y = 0, width = 0, height = 0;
};
std::vector<ScreenArea> XineramaScreens();

// Throws away the headless host's state so that the next Headless() starts
// afresh from the environment.
void ResetHeadless();

// The clipboard text of a host that keeps it in the process (the headless one).
std::string& ProcessClipboard();

// Starts the desktop's URL opener (xdg-open) with the URL as its one
// argument, without a shell; false when it cannot be started.
bool LaunchUrlOpener(const char* url);

// Fills every null slot of `backend` with a harmless default.
void FillDefaults(Backend* backend);

// The fullscreen modes of a display: its desktop mode plus the common sizes
// up to it at the desktop's rate, sorted.
std::vector<DisplayMode> ModesFor(const DisplayMode& desktop);

// The real monotonic clock and sleep, shared by the backends.
uint64_t RealCounter();
uint64_t CounterFrequency();
void RealSleep(uint32_t ms);

}  // namespace umbra::host
