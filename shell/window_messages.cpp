// The application window's messages: pausing around menus, moves and sizing,
// a device reset when the client area changes size, a fullscreen window that
// cannot be moved, sized or given a system menu, the device cursor, repaints
// while paused, the menu and accelerator commands, and the close.
#include "render_app.h"

#include "device/settings_dialog.h"
#include "frame_timer.h"

namespace {

// The replacement code when a window-driven reset or re-creation fails.
HRESULT ResetFailureCode(HRESULT hr) { return hr == D3DERR_OUTOFVIDEOMEMORY ? hr : APPERR_DEVICE_RESET; }

}  // namespace

LRESULT CRenderApp::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE:
        if (windowedMode && mainWindow != nullptr)
            savedStyle = static_cast<DWORD>(GetWindowLongA(mainWindow, GWL_STYLE));
        if (wParam == SIZE_MINIMIZED) {
            if (confineCursor && !windowedMode) ClipCursor(nullptr);
            Pause(true);
            windowMinimized = true;
            windowMaximized = false;
        } else if (wParam == SIZE_MAXIMIZED) {
            if (windowMinimized) Pause(false);
            windowMinimized = false;
            windowMaximized = true;
            CheckClientSize();
        } else if (wParam == SIZE_RESTORED) {
            // A border drag is taken up at WM_EXITSIZEMOVE.
            if (windowMaximized) {
                windowMaximized = false;
                CheckClientSize();
            } else if (windowMinimized) {
                Pause(false);
                windowMinimized = false;
                CheckClientSize();
            }
        }
        break;

    case WM_PAINT:
        if (device != nullptr && !appActive && windowedMode && resourcesCreated && resourcesRestored) {
            RenderScene();
            device->Present(nullptr, nullptr, nullptr, nullptr);
        }
        break;

    case WM_CLOSE: {
        if (closing) return 0;
        closing = true;
        ReleaseDevice();
        ReleaseDirect3D();
        ShutdownScene();
        HMENU menu = GetMenu(window);
        if (menu != nullptr) DestroyMenu(menu);
        // In fullscreen the menu is off the window and only this member holds it.
        if (detachedMenu != nullptr) {
            DestroyMenu(detachedMenu);
            detachedMenu = nullptr;
        }
        DestroyWindow(window);
        PostQuitMessage(0);
        mainWindow = nullptr;
        return 0;
    }

    case WM_SETCURSOR:
        if (appActive && !windowedMode) {
            SetCursor(nullptr);
            if (cursorInFullscreen && device != nullptr) device->ShowCursor(TRUE);
            return TRUE;
        }
        break;

    case WM_GETMINMAXINFO: reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = POINT{100, 100}; break;

    case WM_NCHITTEST:
        if (!windowedMode) return HTCLIENT;
        break;

    case WM_SYSCOMMAND:
        // Compared whole, not masked with 0xFFF0.
        switch (wParam) {
        case SC_MOVE:
        case SC_SIZE:
        case SC_MAXIMIZE:
        case SC_KEYMENU:
        case SC_MONITORPOWER:
            if (!windowedMode) return TRUE;
            break;
        }
        break;

    case WM_MOUSEMOVE:
        if (appActive && device != nullptr) {
            POINT cursor;
            GetCursorPos(&cursor);
            if (!windowedMode) ScreenToClient(mainWindow, &cursor);
            device->SetCursorPosition(cursor.x, cursor.y, 0);
        }
        break;

    case WM_ENTERMENULOOP:
    case WM_ENTERSIZEMOVE: Pause(true); break;

    case WM_EXITMENULOOP: Pause(false); break;

    case WM_EXITSIZEMOVE:
        Pause(false);
        CheckClientSize();
        break;

    case WM_POWERBROADCAST:
        if (wParam == PBT_APMQUERYSUSPEND || wParam == PBT_APMRESUMESUSPEND) return TRUE;
        break;

    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case CMD_DEVICE_DIALOG:
            Pause(true);
            ChooseDeviceByDialog();
            Pause(false);
            return 0;
        case CMD_TOGGLE_FULLSCREEN:
            Pause(true);
            // Silent when the toggle has already shown its fatal message.
            if (FAILED(ToggleWindowMode())) DisplayError(APPERR_DEVICE_RESET, ERR_FATAL);
            Pause(false);
            return 0;
        case CMD_TOGGLE_ANIMATION:
            animating = !animating;
            FrameTimer(animating ? FT_START : FT_STOP);
            break;
        case CMD_STEP_ONCE:
            FrameTimer(animating ? FT_STOP : FT_ADVANCE);
            animating = false;
            stepPending = true;
            break;
        case CMD_CLOSE: SendMessageA(window, WM_CLOSE, 0, 0); return 0;
        }
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HRESULT CRenderApp::AdjustWindowForMode() {
    if (windowedMode) {
        SetWindowLongA(mainWindow, GWL_STYLE, static_cast<LONG>(savedStyle));
        if (detachedMenu != nullptr) {
            SetMenu(mainWindow, detachedMenu);
            detachedMenu = nullptr;
        }
    } else {
        SetWindowLongA(mainWindow, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_SYSMENU | WS_VISIBLE));
        if (detachedMenu == nullptr) {
            detachedMenu = GetMenu(mainWindow);
            SetMenu(mainWindow, nullptr);
        }
    }
    return S_OK;
}

HRESULT CRenderApp::CheckClientSize() {
    const LONG oldWidth = savedClientRect.right - savedClientRect.left;
    const LONG oldHeight = savedClientRect.bottom - savedClientRect.top;
    if (holdSizeChanges) return S_OK;
    // A fullscreen window covers the display and its back buffer keeps the
    // mode's size; the saved rectangles hold the windowed place for the way back.
    if (!windowedMode) return S_OK;

    GetWindowRect(mainWindow, &savedWindowRect);
    GetClientRect(mainWindow, &savedClientRect);
    const LONG width = savedClientRect.right - savedClientRect.left;
    const LONG height = savedClientRect.bottom - savedClientRect.top;
    if (width == oldWidth && height == oldHeight) return S_OK;

    Pause(true);
    presentParams.BackBufferWidth = static_cast<UINT>(width);
    presentParams.BackBufferHeight = static_cast<UINT>(height);
    HRESULT hr = S_OK;
    if (device != nullptr) {
        hr = ResetDevice();
        if (LeftToTheFrameLoop(hr)) hr = S_OK;
        if (FAILED(hr)) {
            hr = ResetFailureCode(hr);
            DisplayError(hr, ERR_FATAL);
        }
    }
    Pause(false);
    return hr;
}

void CRenderApp::FallBackToWindowed() {
    if (windowedMode) return;
    windowedMode = true;
    settings.windowed = true;
    AdjustWindowForMode();
    PlaceWindowed();
}

HRESULT CRenderApp::ToggleWindowMode() {
    // A mode without a choice (no windowed or no fullscreen combination was
    // found at start) cannot be switched to: the command is ignored.
    const FormatCombo* target = settings.windowed ? settings.fsCombo : settings.winCombo;
    if (target == nullptr) return S_OK;

    const UINT ordinal = settings.CurrentOrdinal();
    const D3DDEVTYPE type = settings.CurrentDeviceType();

    Pause(true);
    holdSizeChanges = true;

    windowedMode = !windowedMode;
    settings.windowed = windowedMode;
    AdjustWindowForMode();

    HRESULT hr;
    if (settings.CurrentOrdinal() == ordinal && settings.CurrentDeviceType() == type) {
        FillPresentParams();
        hr = ResetDevice();
        // The switch stands; the reset to it waits until the device can be reset.
        if (LeftToTheFrameLoop(hr)) hr = S_OK;
    } else {
        ReleaseDevice();
        hr = StartDevice();
    }

    if (FAILED(hr)) {
        hr = ResetFailureCode(hr);
        holdSizeChanges = false;
        FallBackToWindowed();
        // The pause stays outstanding while the window closes.
        return DisplayError(hr, ERR_FATAL);
    }

    holdSizeChanges = false;
    if (windowedMode) PlaceWindowed();
    Pause(false);
    return S_OK;
}

HRESULT CRenderApp::ChooseDeviceByDialog() {
    if (!windowedMode) {
        if (FAILED(ToggleWindowMode())) {
            DisplayError(APPERR_DEVICE_RESET, ERR_FATAL);
            return E_FAIL;
        }
        // Still fullscreen: there is no windowed choice to run the dialog in.
        if (!windowedMode) return S_OK;
    }

    CSettingsDialog dialog(&enumerator, &settings);
    if (dialog.Show(mainWindow) != IDOK) return S_OK;
    dialog.CopySettings(&settings);
    windowedMode = settings.windowed;

    ReleaseDevice();
    HRESULT hr = StartDevice();
    if (FAILED(hr)) {
        hr = ResetFailureCode(hr);
        FallBackToWindowed();
        return DisplayError(hr, ERR_FATAL);
    }

    CatchUpStoppedClock();
    return S_OK;
}
