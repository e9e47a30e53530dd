// Presses and releases a key in the X window with a given title:
//   x11_press_key TITLE KEYSYM
// Focuses the window, then fakes the key through the XTest extension (loaded
// at run time) or, without it, sends the key events to the window. Exits 0
// when the key was sent, 1 when no such window exists yet, 2 without a display.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <dlfcn.h>

#include <cstring>

namespace {

Window FindByTitle(Display* d, Window w, const char* title) {
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        bool match = std::strcmp(name, title) == 0;
        XFree(name);
        if (match) return w;
    }
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    Window found = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &n)) {
        for (unsigned int i = 0; i < n && !found; ++i) found = FindByTitle(d, children[i], title);
        if (children) XFree(children);
    }
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 2;
    Window w = FindByTitle(d, DefaultRootWindow(d), argv[1]);
    XWindowAttributes attributes;
    if (!w || !XGetWindowAttributes(d, w, &attributes) || attributes.map_state != IsViewable) {
        XCloseDisplay(d);
        return 1;
    }
    XSetInputFocus(d, w, RevertToParent, CurrentTime);
    XSync(d, False);
    KeyCode code = XKeysymToKeycode(d, XStringToKeysym(argv[2]));
    using FakeKey = int (*)(Display*, unsigned int, Bool, unsigned long);
    void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
    auto fake = xtst ? reinterpret_cast<FakeKey>(dlsym(xtst, "XTestFakeKeyEvent")) : nullptr;
    if (fake) {
        fake(d, code, True, 0);
        fake(d, code, False, 0);
    } else {
        XKeyEvent e{};
        e.display = d;
        e.window = w;
        e.root = DefaultRootWindow(d);
        e.keycode = code;
        e.same_screen = True;
        e.type = KeyPress;
        XSendEvent(d, w, True, KeyPressMask, reinterpret_cast<XEvent*>(&e));
        e.type = KeyRelease;
        XSendEvent(d, w, True, KeyReleaseMask, reinterpret_cast<XEvent*>(&e));
    }
    XSync(d, False);
    XCloseDisplay(d);  // before any dlclose: the extension's close hook lives in libXtst
    return 0;
}
