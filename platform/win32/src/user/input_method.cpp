// The input method editor API with no input methods: no window has an input
// context, so the calls on one fail and programs go on with typed characters.
#include <windows.h>

#include <imm.h>

HIMC WINAPI ImmGetContext(HWND) { return nullptr; }

BOOL WINAPI ImmReleaseContext(HWND, HIMC context) { return context ? FALSE : TRUE; }

HIMC WINAPI ImmAssociateContext(HWND, HIMC) { return nullptr; }

BOOL WINAPI ImmAssociateContextEx(HWND window, HIMC, DWORD) { return IsWindow(window) ? TRUE : FALSE; }

BOOL WINAPI ImmSetCompositionWindow(HIMC, LPCOMPOSITIONFORM) { return FALSE; }

BOOL WINAPI ImmSetCandidateWindow(HIMC, LPCANDIDATEFORM) { return FALSE; }

LONG WINAPI ImmGetCompositionStringA(HIMC, DWORD, LPVOID, DWORD) { return IMM_ERROR_GENERAL; }

LONG WINAPI ImmGetCompositionStringW(HIMC, DWORD, LPVOID, DWORD) { return IMM_ERROR_GENERAL; }

BOOL WINAPI ImmGetOpenStatus(HIMC) { return FALSE; }

BOOL WINAPI ImmSetOpenStatus(HIMC, BOOL) { return FALSE; }

BOOL WINAPI ImmNotifyIME(HIMC, DWORD, DWORD, DWORD) { return FALSE; }
