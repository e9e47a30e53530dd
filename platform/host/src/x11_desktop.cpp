// What the SDL2 backend asks of an X desktop that SDL does not tell: whether a
// window manager runs there, and the screens Xinerama joins into one. Kept apart because the X headers define names
// (Window, Display, None) that the rest of the backend uses for its own.
#include "backends.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11) && defined(UMBRA_HAVE_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>
#endif

#include <cstring>

namespace umbra::host {

bool WindowManagerMakesFullscreen(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11) && defined(UMBRA_HAVE_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    ::Display* display = info.info.x11.display;
    // A window manager that follows the desktop conventions (and so takes
    // fullscreen requests) names a check window on the root, which names itself.
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    auto checkWindowOf = [&](::Window of, ::Window* out) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        bool found = XGetWindowProperty(display, of, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                                        &data) == Success &&
                     type == XA_WINDOW && format == 32 && count == 1 && data;
        if (found) *out = *reinterpret_cast<::Window*>(data);
        if (data) XFree(data);
        return found;
    };
    ::Window named = 0, self = 0;
    return checkWindowOf(DefaultRootWindow(display), &named) && checkWindowOf(named, &self) && self == named;
#else
    (void)window;
    return true;
#endif
}

std::vector<ScreenArea> XineramaScreens() {
    static const std::vector<ScreenArea> screens = [] {
        std::vector<ScreenArea> out;
#if defined(SDL_VIDEO_DRIVER_X11) && defined(UMBRA_HAVE_X11)
        const char* driver = SDL_GetCurrentVideoDriver();
        if (!driver || std::strcmp(driver, "x11") != 0) return out;
        ::Display* display = XOpenDisplay(nullptr);
        if (!display) return out;
        int count = 0;
        if (XineramaIsActive(display)) {
            if (XineramaScreenInfo* info = XineramaQueryScreens(display, &count)) {
                for (int i = 0; i < count; ++i)
                    out.push_back({info[i].x_org, info[i].y_org, info[i].width, info[i].height});
                XFree(info);
            }
        }
        XCloseDisplay(display);
#endif
        return out;
    }();
    return screens;
}

}  // namespace umbra::host
