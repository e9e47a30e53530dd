// XInput with no controllers: every user slot is empty.
#include <windows.h>

#include <xinput.h>

namespace {

// Arguments are checked before the slot is reported empty, so a bad index or null pointer gets a
// different error from a missing controller.
DWORD NotConnected(DWORD user, const void* out) {
    if (user >= XUSER_MAX_COUNT || !out) return ERROR_BAD_ARGUMENTS;
    return ERROR_DEVICE_NOT_CONNECTED;
}

}  // namespace

DWORD WINAPI XInputGetState(DWORD user, XINPUT_STATE* state) { return NotConnected(user, state); }

DWORD WINAPI XInputSetState(DWORD user, XINPUT_VIBRATION* vibration) { return NotConnected(user, vibration); }

DWORD WINAPI XInputGetCapabilities(DWORD user, DWORD, XINPUT_CAPABILITIES* capabilities) {
    return NotConnected(user, capabilities);
}

DWORD WINAPI XInputGetBatteryInformation(DWORD user, BYTE, XINPUT_BATTERY_INFORMATION* battery) {
    DWORD result = NotConnected(user, battery);
    // This result also proves battery is not null, so the write needs no check of its own.
    if (result == ERROR_DEVICE_NOT_CONNECTED) *battery = XINPUT_BATTERY_INFORMATION{BATTERY_TYPE_DISCONNECTED, 0};
    return result;
}

DWORD WINAPI XInputGetKeystroke(DWORD user, DWORD, PXINPUT_KEYSTROKE keystroke) {
    // XUSER_INDEX_ANY lies above the slot range and would be refused as a bad index below.
    if (user == XUSER_INDEX_ANY && keystroke) return ERROR_DEVICE_NOT_CONNECTED;
    return NotConnected(user, keystroke);
}

void WINAPI XInputEnable(BOOL) {}
