// Names and descriptions of HRESULT codes, and the trace routine that reports them.
#pragma once

#include <windows.h>
