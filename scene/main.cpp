// The program's entry: main hands over to WinMain, which runs the scene
// application from construction through its message loop.
#include <windows.h>
#include <commctrl.h>

#include "scene_app.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    int result = 0;
    {
        CSceneApp app;
        InitCommonControls();
        if (SUCCEEDED(app.Create(instance))) result = app.Run();
    }
    return result;
}

int main() { return WinMain(GetModuleHandleA(nullptr), nullptr, nullptr, SW_SHOWDEFAULT); }
