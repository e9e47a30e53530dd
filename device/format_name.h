// Names of Direct3D formats, for the statistics line and the settings dialog.
#pragma once

#include <windows.h>
#include <d3d9.h>

// The format's enumerator name ("D3DFMT_X8R8G8B8"), or without its "D3DFMT_"
// prefix ("X8R8G8B8"); "Unknown format" for a value outside the table.
const char* FormatName(D3DFORMAT format, bool withPrefix);
