// Finding data files: the name as passed, its bare file name in the current
// folder, then the media folder of an installed graphics SDK named in the
// registry. All text is 8-bit; every size counts characters and includes the
// terminator.
#pragma once

#include <windows.h>

// Writes the path to open into `dest`. S_OK when found; E_INVALIDARG, E_FAIL,
// the failure of ReadSdkMediaFolder, or HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)
// with the name as passed in `dest` when the file is nowhere.
HRESULT LocateMediaFile(char* dest, int size, const char* name);

// The SDK's media folder, the registry's install path followed by "\Media\".
HRESULT ReadSdkMediaFolder(char* dest, int size);
