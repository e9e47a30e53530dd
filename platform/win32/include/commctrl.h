// Common controls initialisation.
#pragma once

#include "windef.h"
#include "winerror.h"

#ifdef __cplusplus
extern "C" {
#endif

// The controls this layer offers are built in; initialising them is a no-op
// that programs still call once at start.
void WINAPI InitCommonControls(void);

#ifdef __cplusplus
}
#endif
