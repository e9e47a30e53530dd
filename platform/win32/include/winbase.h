// Kernel: time, files, strings, modules, debug output.
#pragma once

#include "windef.h"
#include "winerror.h"
