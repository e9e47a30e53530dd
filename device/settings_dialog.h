// The modal "Direct3D Settings" dialog: a cascade of drop-down lists over the
// enumeration tree that edits a private copy of the device settings. Choosing
// an entry refills the lists after it, keeping the previous choice when it is
// still offered, else taking the first entry; every selection the program
// makes travels as a posted selection-change notification.
#pragma once

#include <windows.h>
#include <d3d9.h>

#include "device_enumerator.h"
#include "device_settings.h"

// Dialog template and control ids.
constexpr WORD IDD_SETTINGS_DIALOG = 144;
constexpr int CTL_DEVICE = 1000;
constexpr int CTL_ADAPTER = 1002;
constexpr int CTL_ADAPTER_FORMAT = 1003;
constexpr int CTL_RESOLUTION = 1004;
constexpr int CTL_SAMPLE_TYPE = 1005;
constexpr int CTL_REFRESH = 1006;
constexpr int CTL_BACKBUFFER_FORMAT = 1007;
constexpr int CTL_DEPTH_FORMAT = 1008;
constexpr int CTL_VERTEX_PROCESSING = 1009;
constexpr int CTL_PRESENT_INTERVAL = 1010;
constexpr int CTL_SAMPLE_QUALITY = 1011;
constexpr int CTL_WINDOWED = 1016;
constexpr int CTL_FULLSCREEN = 1018;

class CSettingsDialog {
public:
    // Becomes the dialog that receives the dialog procedure's messages.
    CSettingsDialog(CDeviceEnumerator* enumerator, const DeviceSettings* settings);

    // Runs the modal dialog over `parent`: IDOK, IDCANCEL, or what the dialog
    // call returns when it fails.
    INT_PTR Show(HWND parent);
    void CopySettings(DeviceSettings* destination) const;

    static INT_PTR CALLBACK DialogRouter(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnDialogMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND dialogWindow;
    CDeviceEnumerator* deviceList;
    DeviceSettings pendingSettings;

private:
    void AddItem(int id, LPARAM data, const char* text);
    void SelectItemByData(int id, LPARAM data);
    void SelectItemByIndex(int id, int index);
    LPARAM SelectedData(int id) const;
    bool HasSelection(int id) const;
    int ItemCount(int id) const;
    void ClearItems(int id);
    bool HasItemText(int id, const char* text) const;
    // Selects the first entry when nothing is selected and the list is not empty.
    void KeepOrFirst(int id);

    void AdapterPicked();
    void DevicePicked();
    void ModeKindPicked();
    void AdapterFormatPicked();
    void ResolutionPicked();
    void RefreshPicked();
    void BackBufferFormatPicked();
    void DepthFormatPicked();
    void SampleTypePicked();
    void SampleQualityPicked();
    void VertexProcessingPicked();
    void PresentIntervalPicked();
};

const char* DeviceTypeText(D3DDEVTYPE type);
const char* SampleTypeText(D3DMULTISAMPLE_TYPE type);
const char* VertexProcessingText(VertexProcessingMode mode);
const char* PresentIntervalText(DWORD interval);
