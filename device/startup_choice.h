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
bool ChooseWindowedSettings(IDirect3D9* d3d, const CDeviceEnumerator& enumerator, DeviceSettings& settings,
                            bool requireHal, bool requireRef);

// Fills the fullscreen block (and clears the windowed flag) from the best
// fullscreen combination and the display mode closest to its adapter's
// desktop. False, with `settings` untouched, when there is none.
bool ChooseFullscreenSettings(IDirect3D9* d3d, const CDeviceEnumerator& enumerator, DeviceSettings& settings,
                              bool requireHal, bool requireRef);
