// windows.h as many Windows programs spell it: file names are matched exactly
// here, so the common spelling is a header of its own.
#pragma once

#include "windows.h"
