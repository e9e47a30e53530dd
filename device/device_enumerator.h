// Device enumeration: at start the enumerator asks Direct3D once for every
// adapter, device type, display mode and format combination that passes the
// application's constraints and keeps the answer as a tree of records. Later
// choices (initial settings, the settings dialog, device creation) only pick
// from this tree.
#pragma once

#include <windows.h>
#include <d3d9.h>

#include "grow_array.h"

enum VertexProcessingMode {
    SOFTWARE_VP = 0,
    MIXED_VP = 1,
    HARDWARE_VP = 2,
    PURE_HARDWARE_VP = 3,
};

// The application's veto of a vertex processing mode for a device and formats.
typedef bool (*AcceptDeviceCallback)(const D3DCAPS9* caps, VertexProcessingMode mode, D3DFORMAT adapterFormat,
                                     D3DFORMAT backBufferFormat);

struct DepthMultisampleConflict {
    D3DFORMAT depthFormat;
    D3DMULTISAMPLE_TYPE sampleType;
};

// One display format / back-buffer format / windowed-or-not combination of a
// device type, with what may be used together with it. Owns its six lists.
struct FormatCombo {
    FormatCombo();
    ~FormatCombo();
    FormatCombo(const FormatCombo&) = delete;
    FormatCombo& operator=(const FormatCombo&) = delete;

    UINT ordinal;
    D3DDEVTYPE type;
    D3DFORMAT adapterFormat;
    D3DFORMAT backBufferFormat;
    bool windowed;
    CGrowArray* depthFormats;     // D3DFORMAT
    CGrowArray* sampleTypes;      // D3DMULTISAMPLE_TYPE
    CGrowArray* sampleQualities;  // DWORD, entry i belongs to sampleTypes entry i
    CGrowArray* conflicts;        // DepthMultisampleConflict
    CGrowArray* vpModes;          // VertexProcessingMode
    CGrowArray* intervals;        // D3DPRESENT_INTERVAL_ code
};

// One device type on one adapter. Owns its combinations.
struct DeviceRecord {
    DeviceRecord();
    ~DeviceRecord();
    DeviceRecord(const DeviceRecord&) = delete;
    DeviceRecord& operator=(const DeviceRecord&) = delete;

    UINT ordinal;
    D3DDEVTYPE type;
    D3DCAPS9 caps;
    CGrowArray* combos;  // FormatCombo*
};

// One adapter: its kept display modes, sorted, and its usable device types.
struct AdapterRecord {
    AdapterRecord();
    ~AdapterRecord();
    AdapterRecord(const AdapterRecord&) = delete;
    AdapterRecord& operator=(const AdapterRecord&) = delete;

    UINT ordinal;
    D3DADAPTER_IDENTIFIER9 identifier;
    CGrowArray* modes;    // D3DDISPLAYMODE
    CGrowArray* devices;  // DeviceRecord*
};

class CDeviceEnumerator {
public:
    CDeviceEnumerator();
    ~CDeviceEnumerator();
    CDeviceEnumerator(const CDeviceEnumerator&) = delete;
    CDeviceEnumerator& operator=(const CDeviceEnumerator&) = delete;

    // Builds the tree once: S_OK, E_FAIL without a Direct3D object,
    // E_OUTOFMEMORY when a record or list cannot be made.
    HRESULT BuildAdapterList();

    IDirect3D9* d3d;       // not owned
    CGrowArray* adapters;  // AdapterRecord*
    AcceptDeviceCallback acceptDevice;
    UINT fullscreenMinWidth;
    UINT fullscreenMinHeight;
    UINT colorBitsMin;
    UINT alphaBitsMin;
    UINT depthBitsMin;
    UINT stencilBitsMin;
    bool needsDepthBuffer;
    bool allowMixedVP;
    bool windowedOnly;
    bool fullscreenOnly;
    CGrowArray* adapterFormatCandidates;  // D3DFORMAT

private:
    HRESULT ListDevices(AdapterRecord* adapter, CGrowArray* formats);
    HRESULT ListFormatCombos(DeviceRecord* device, CGrowArray* formats);
    void FillDepthFormats(FormatCombo* combo);
    void FillSampleTypes(FormatCombo* combo);
    void FillConflicts(FormatCombo* combo);
    void FillVertexProcessing(DeviceRecord* device, FormatCombo* combo);
    void FillPresentIntervals(DeviceRecord* device, FormatCombo* combo);
};

UINT RgbBitsOf(D3DFORMAT format);
UINT AlphaBitsOf(D3DFORMAT format);
UINT DepthBitsOf(D3DFORMAT format);
UINT StencilBitsOf(D3DFORMAT format);

// Display mode order: width, height, format code (signed), refresh rate.
int OrderDisplayModes(const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b);
