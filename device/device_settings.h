// The current device choice: a windowed flag and, side by side, a complete
// windowed choice and a complete fullscreen choice, so that switching modes only
// flips the flag. A plain value record pointing into the enumeration tree,
// owning none of it; the accessors act on the block the flag selects.
#pragma once

#include <windows.h>
#include <d3d9.h>

#include "device_enumerator.h"

struct DeviceSettings {
    bool windowed;

    AdapterRecord* winAdapter;
    DeviceRecord* winDevice;
    FormatCombo* winCombo;
    D3DDISPLAYMODE winDisplayMode;
    D3DFORMAT winDepthFormat;
    D3DMULTISAMPLE_TYPE winSampleType;
    DWORD winSampleQuality;
    VertexProcessingMode winVertexProcessing;
    DWORD winPresentInterval;

    AdapterRecord* fsAdapter;
    DeviceRecord* fsDevice;
    FormatCombo* fsCombo;
    D3DDISPLAYMODE fsDisplayMode;
    D3DFORMAT fsDepthFormat;
    D3DMULTISAMPLE_TYPE fsSampleType;
    DWORD fsSampleQuality;
    VertexProcessingMode fsVertexProcessing;
    DWORD fsPresentInterval;

    AdapterRecord* CurrentAdapter() const { return windowed ? winAdapter : fsAdapter; }
    DeviceRecord* CurrentDevice() const { return windowed ? winDevice : fsDevice; }
    FormatCombo* CurrentCombo() const { return windowed ? winCombo : fsCombo; }
    // The ordinal, device type and back-buffer format always come from the
    // combination, never from the adapter or device pointers.
    UINT CurrentOrdinal() const { return CurrentCombo()->ordinal; }
    D3DDEVTYPE CurrentDeviceType() const { return CurrentCombo()->type; }
    D3DFORMAT CurrentBackBufferFormat() const { return CurrentCombo()->backBufferFormat; }
    D3DDISPLAYMODE CurrentDisplayMode() const { return windowed ? winDisplayMode : fsDisplayMode; }
    D3DFORMAT CurrentDepthFormat() const { return windowed ? winDepthFormat : fsDepthFormat; }
    D3DMULTISAMPLE_TYPE CurrentSampleType() const { return windowed ? winSampleType : fsSampleType; }
    DWORD CurrentSampleQuality() const { return windowed ? winSampleQuality : fsSampleQuality; }
    VertexProcessingMode CurrentVertexProcessing() const { return windowed ? winVertexProcessing : fsVertexProcessing; }
    DWORD CurrentPresentInterval() const { return windowed ? winPresentInterval : fsPresentInterval; }

    void SetCurrentDepthFormat(D3DFORMAT format) { (windowed ? winDepthFormat : fsDepthFormat) = format; }
    void SetCurrentSampleType(D3DMULTISAMPLE_TYPE type) { (windowed ? winSampleType : fsSampleType) = type; }
    void SetCurrentSampleQuality(DWORD quality) { (windowed ? winSampleQuality : fsSampleQuality) = quality; }
    void SetCurrentVertexProcessing(VertexProcessingMode mode) {
        (windowed ? winVertexProcessing : fsVertexProcessing) = mode;
    }
    void SetCurrentPresentInterval(DWORD interval) { (windowed ? winPresentInterval : fsPresentInterval) = interval; }
};
