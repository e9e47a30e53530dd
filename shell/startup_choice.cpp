// The application's initial device choice: the windowed and fullscreen
// choosers over its enumeration tree, and which of the two it starts in.
#include "render_app.h"

#include "device/startup_choice.h"

bool CRenderApp::PickWindowedSettings(bool requireHal, bool requireRef) {
    return ChooseWindowedSettings(direct3d, enumerator, settings, requireHal, requireRef);
}

bool CRenderApp::PickFullscreenSettings(bool requireHal, bool requireRef) {
    return ChooseFullscreenSettings(direct3d, enumerator, settings, requireHal, requireRef);
}

HRESULT CRenderApp::PickStartupSettings() {
    const bool fullscreenFound = PickFullscreenSettings(false, false);
    const bool windowedFound = PickWindowedSettings(false, false);
    if (beginFullscreen && fullscreenFound) settings.windowed = false;
    if (!windowedFound && fullscreenFound) settings.windowed = false;
    return windowedFound || fullscreenFound ? S_OK : APPERR_NO_USABLE_DEVICE;
}
