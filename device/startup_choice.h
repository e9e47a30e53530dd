// The automatic device choice at start: the best windowed and the best
// fullscreen setting in the enumeration tree, preferring a hardware device and
// a back buffer in the display's own format.
#pragma once

#include <windows.h>
#include <d3d9.h>

#include "device_enumerator.h"
#include "device_settings.h"

// Fills the windowed block (and sets the windowed flag) from the best windowed
// combination in the primary adapter's desktop format. False, with `settings`
// untouched, when there is none.
bool PickWindowedSettings(IDirect3D9* d3d, const CDeviceEnumerator& enumerator, DeviceSettings& settings,
                          bool requireHal, bool requireRef);

// Fills the fullscreen block (and clears the windowed flag) from the best
// fullscreen combination and the display mode closest to its adapter's
// desktop. False, with `settings` untouched, when there is none.
bool PickFullscreenSettings(IDirect3D9* d3d, const CDeviceEnumerator& enumerator, DeviceSettings& settings,
                            bool requireHal, bool requireRef);

// Runs both choosers, fullscreen first, and makes the fullscreen block current
// when `beginFullscreen` asks for it or when only a fullscreen choice exists.
// False when neither choice exists.
bool PickStartupSettings(IDirect3D9* d3d, const CDeviceEnumerator& enumerator, DeviceSettings& settings,
                         bool beginFullscreen);
