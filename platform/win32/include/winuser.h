// User: window classes and windows, the message queue, menus, accelerators,
// dialogs and controls, message boxes, cursor and keyboard.
#pragma once

#include "windef.h"
#include "winerror.h"
