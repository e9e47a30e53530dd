// The application's own failure codes and what DisplayError does after
// showing one.
#pragma once

#include <windows.h>

constexpr HRESULT APPERR_NO_D3D = static_cast<HRESULT>(0x82000001);
constexpr HRESULT APPERR_NO_USABLE_DEVICE = static_cast<HRESULT>(0x82000003);
constexpr HRESULT APPERR_DESKTOP_FORMAT = static_cast<HRESULT>(0x82000004);
constexpr HRESULT APPERR_NO_HW_DEVICE = static_cast<HRESULT>(0x82000005);
constexpr HRESULT APPERR_HW_LACKS_FEATURES = static_cast<HRESULT>(0x82000006);
constexpr HRESULT APPERR_HW_NO_WINDOW = static_cast<HRESULT>(0x82000007);
constexpr HRESULT APPERR_HW_NO_DESKTOP_WINDOW = static_cast<HRESULT>(0x82000008);
constexpr HRESULT APPERR_HW_NO_DESKTOP_MODE = static_cast<HRESULT>(0x82000009);
constexpr HRESULT APPERR_OBJECTS_LEAKED = static_cast<HRESULT>(0x8200000A);
constexpr HRESULT APPERR_MEDIA_MISSING = static_cast<HRESULT>(0x8200000B);
constexpr HRESULT APPERR_DEVICE_RESET = static_cast<HRESULT>(0x8200000C);
constexpr HRESULT APPERR_REDUCED_REF_DEVICE = static_cast<HRESULT>(0x8200000D);

enum ErrorAction {
    ERR_NOTIFY = 0,     // warning icon
    ERR_FATAL = 1,      // exit suffix, error icon, the window closes
    ERR_USING_REF = 2,  // reference-rasterizer suffix, warning icon
};

// How DisplayError shows its box; tests install a recorder (null: MessageBoxA).
typedef int(WINAPI* MessageBoxFunction)(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
void SetMessageBoxFunction(MessageBoxFunction show);
