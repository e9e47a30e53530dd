// The multimedia millisecond clock.
#pragma once

#include "windef.h"
#include "winerror.h"
