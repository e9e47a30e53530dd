// The Win32 subset this program family is written against. Each part lives in a
// header of its own; including this one brings them all, as on Windows.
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
