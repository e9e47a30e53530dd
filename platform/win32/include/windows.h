// The Win32 subset this program family is written against. Each part lives in a
// header of its own; including this one brings them all, as on Windows
// (shellapi.h too unless WIN32_LEAN_AND_MEAN). Windows.h, the spelling many
// Windows programs use, includes this one.
#pragma once

#include "windef.h"
#include "winerror.h"
#include "unknwn.h"
#include "winbase.h"
#include "wingdi.h"
#include "winuser.h"
#include "winreg.h"
#include "mmsystem.h"
#include "commctrl.h"
#ifndef NOIME
#include "imm.h"
#endif
#ifndef WIN32_LEAN_AND_MEAN
#include "shellapi.h"
#endif
