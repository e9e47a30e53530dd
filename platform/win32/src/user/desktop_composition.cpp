// The desktop window manager's API, reporting composition off: the host's
// desktop composes its windows itself and lets a program change none of it.
#include <windows.h>

#include <dwmapi.h>

// Answers each call without keeping state: this query succeeds and says FALSE, while the other
// HRESULT functions return DWM_E_COMPOSITIONDISABLED. Those with pointers to check, and a window
// where they take one, do so first, so a bad argument gives E_INVALIDARG instead.
HRESULT WINAPI DwmIsCompositionEnabled(BOOL* enabled) {
    if (!enabled) return E_INVALIDARG;
    *enabled = FALSE;
    return S_OK;
}

HRESULT WINAPI DwmEnableComposition(UINT) { return DWM_E_COMPOSITIONDISABLED; }

// Neither output is written, so callers must look at the result before using them.
HRESULT WINAPI DwmGetColorizationColor(DWORD* color, BOOL* opaque) {
    if (!color || !opaque) return E_INVALIDARG;
    return DWM_E_COMPOSITIONDISABLED;
}

HRESULT WINAPI DwmEnableBlurBehindWindow(HWND window, const DWM_BLURBEHIND* blur) {
    if (!IsWindow(window) || !blur) return E_INVALIDARG;
    return DWM_E_COMPOSITIONDISABLED;
}

HRESULT WINAPI DwmExtendFrameIntoClientArea(HWND window, const MARGINS* margins) {
    if (!IsWindow(window) || !margins) return E_INVALIDARG;
    return DWM_E_COMPOSITIONDISABLED;
}

HRESULT WINAPI DwmGetWindowAttribute(HWND window, DWORD, PVOID value, DWORD size) {
    if (!IsWindow(window) || !value || size == 0) return E_INVALIDARG;
    return DWM_E_COMPOSITIONDISABLED;
}

// The attribute number is ignored, so known and unknown ones get the same answer.
HRESULT WINAPI DwmSetWindowAttribute(HWND window, DWORD, LPCVOID value, DWORD size) {
    if (!IsWindow(window) || !value || size == 0) return E_INVALIDARG;
    return DWM_E_COMPOSITIONDISABLED;
}

HRESULT WINAPI DwmFlush(void) { return DWM_E_COMPOSITIONDISABLED; }

// FALSE tells the window procedure that the message was not handled here and that it must go on
// with its own processing.
BOOL WINAPI DwmDefWindowProc(HWND, UINT, WPARAM, LPARAM, LRESULT* result) {
    if (result) *result = 0;
    return FALSE;
}
