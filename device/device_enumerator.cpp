// Device enumeration: the walk over adapters, display modes, device types and
// format combinations, in the fixed orders that the initial choice relies on
// (it takes the first entry of each list as the default).
#include "device_enumerator.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// BuildAdapterList collects the display modes of each adapter and the formats they use, then
// ListDevices and ListFormatCombos try those formats on each device type against the back buffer
// candidates. The Fill methods complete a combination, and one that lacks a required capability is
// dropped, as are devices and adapters left empty. Each record belongs to the function that
// creates it until it is appended to its parent's list, and from then on the parent's destructor
// frees it. The limits and the d3d pointer have to be set before BuildAdapterList is called,
// because they are read during the walk.
constexpr D3DFORMAT kBackBufferCandidates[] = {
    D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A2R10G10B10, D3DFMT_R5G6B5, D3DFMT_A1R5G5B5, D3DFMT_X1R5G5B5,
};

// The order here is the order of depthFormats: D16 comes first if it qualifies, whereas a minimum
// of 8 stencil bits leaves D24S8 alone.
constexpr D3DFORMAT kDepthCandidates[] = {
    D3DFMT_D16, D3DFMT_D15S1, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32,
};

constexpr DWORD kIntervalCandidates[] = {
    D3DPRESENT_INTERVAL_IMMEDIATE, D3DPRESENT_INTERVAL_DEFAULT, D3DPRESENT_INTERVAL_ONE,
    D3DPRESENT_INTERVAL_TWO,       D3DPRESENT_INTERVAL_THREE,   D3DPRESENT_INTERVAL_FOUR,
};

constexpr D3DDEVTYPE kDeviceTypes[] = {D3DDEVTYPE_HAL, D3DDEVTYPE_SW, D3DDEVTYPE_REF};

// Deletes the records a pointer list holds, then the list.
template <typename Record>
void DeleteRecordList(CGrowArray* list) {
    // Records can be destroyed before their lists were allocated, so a null list is a normal case.
    if (list == nullptr) return;
    for (UINT i = 0; i < list->Length(); ++i) delete ElementAs<Record>(list, i);
    delete list;
}

// Failure to allocate the list object shows as null and not as an exception; callers turn it into
// E_OUTOFMEMORY.
CGrowArray* NewValueList(UINT elementSize) { return new (std::nothrow) CGrowArray(GROW_BY_VALUE, elementSize); }

CGrowArray* NewPointerList() { return new (std::nothrow) CGrowArray(GROW_BY_POINTER, 0); }

}  // namespace

// The list pointers start as null so that the destructor also works on a combination whose lists
// were only partly allocated.
FormatCombo::FormatCombo()
    : ordinal(0), type(D3DDEVTYPE_HAL), adapterFormat(D3DFMT_UNKNOWN), backBufferFormat(D3DFMT_UNKNOWN),
      windowed(false), depthFormats(nullptr), sampleTypes(nullptr), sampleQualities(nullptr), conflicts(nullptr),
      vpModes(nullptr), intervals(nullptr) {}

FormatCombo::~FormatCombo() {
    delete depthFormats;
    delete sampleTypes;
    delete sampleQualities;
    delete conflicts;
    delete vpModes;
    delete intervals;
}

DeviceRecord::DeviceRecord() : ordinal(0), type(D3DDEVTYPE_HAL), caps{}, combos(nullptr) {}

DeviceRecord::~DeviceRecord() { DeleteRecordList<FormatCombo>(combos); }

AdapterRecord::AdapterRecord() : ordinal(0), identifier{}, modes(nullptr), devices(nullptr) {}

// The modes are stored by value and go with their list, while the devices are separate objects,
// each of which deletes its own combinations in turn.
AdapterRecord::~AdapterRecord() {
    delete modes;
    DeleteRecordList<DeviceRecord>(devices);
}

// By default modes from 640 x 480 with 5 bits per color channel are kept and no depth buffer is
// asked for. The depth and stencil minimums matter only once needsDepthBuffer is set.
CDeviceEnumerator::CDeviceEnumerator()
    : d3d(nullptr), adapters(nullptr), acceptDevice(nullptr), fullscreenMinWidth(640), fullscreenMinHeight(480),
      colorBitsMin(5), alphaBitsMin(0), depthBitsMin(15), stencilBitsMin(0), needsDepthBuffer(false),
      allowMixedVP(false), windowedOnly(false), fullscreenOnly(false), adapterFormatCandidates(nullptr) {}

CDeviceEnumerator::~CDeviceEnumerator() {
    DeleteRecordList<AdapterRecord>(adapters);
    delete adapterFormatCandidates;
}

// S_OK does not promise a usable device: the list may be empty. After a failure, adapters
// completed earlier stay in the list until the destructor frees them.
HRESULT CDeviceEnumerator::BuildAdapterList() {
    // Display formats with at least one kept mode on the adapter being walked.
    CGrowArray formatsSeen(GROW_BY_VALUE, sizeof(D3DFORMAT));

    if (d3d == nullptr) return E_FAIL;
    adapters = NewPointerList();
    adapterFormatCandidates = NewValueList(sizeof(D3DFORMAT));
    if (adapters == nullptr || adapterFormatCandidates == nullptr) return E_OUTOFMEMORY;

    // This order carries over to formatsSeen, and so to the order in which combinations are listed
    // for a device.
    for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_X1R5G5B5, D3DFMT_R5G6B5, D3DFMT_A2R10G10B10}) {
        const HRESULT hr = adapterFormatCandidates->Append(&format);
        if (FAILED(hr)) return hr;
    }

    const UINT adapterCount = d3d->GetAdapterCount();
    for (UINT ordinal = 0; ordinal < adapterCount; ++ordinal) {
        auto* adapter = new (std::nothrow) AdapterRecord;
        if (adapter == nullptr) return E_OUTOFMEMORY;
        adapter->modes = NewValueList(sizeof(D3DDISPLAYMODE));
        adapter->devices = NewPointerList();
        if (adapter->modes == nullptr || adapter->devices == nullptr) {
            delete adapter;
            return E_OUTOFMEMORY;
        }
        adapter->ordinal = ordinal;
        d3d->GetAdapterIdentifier(ordinal, 0, &adapter->identifier);

        // The formats belong to one adapter; keeping them would test the next adapter with formats
        // it may not have.
        formatsSeen.RemoveAll();
        for (UINT f = 0; f < adapterFormatCandidates->Length(); ++f) {
            const D3DFORMAT format = *ElementAs<D3DFORMAT>(adapterFormatCandidates, f);
            const UINT modeCount = d3d->GetAdapterModeCount(ordinal, format);
            for (UINT index = 0; index < modeCount; ++index) {
                D3DDISPLAYMODE mode{};
                d3d->EnumAdapterModes(ordinal, format, index, &mode);
                // The color limit is per channel, not per pixel: a 16-bit R5G6B5 mode counts as 5,
                // so it passes a minimum of 5 and fails one of 8.
                if (mode.Width < fullscreenMinWidth || mode.Height < fullscreenMinHeight ||
                    RgbBitsOf(mode.Format) < colorBitsMin)
                    continue;
                adapter->modes->Append(&mode);
                // A format enters once, however many modes use it, and only through a mode that
                // was kept. If all its modes are too small, it yields no combinations, not even
                // windowed ones.
                if (!formatsSeen.Includes(&mode.Format)) formatsSeen.Append(&mode.Format);
            }
        }

        // The list is contiguous, so it sorts in place from element 0.
        if (adapter->modes->Length() > 0) {
            auto* first = ElementAs<D3DDISPLAYMODE>(adapter->modes, 0);
            std::sort(first, first + adapter->modes->Length(),
                      [](const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) { return OrderDisplayModes(a, b) < 0; });
        }

        const HRESULT hr = ListDevices(adapter, &formatsSeen);
        if (FAILED(hr)) {
            delete adapter;
            return hr;
        }
        // Skipped adapters make list positions differ from ordinals: if adapter 0 has no usable
        // device, adapter 1 sits at index 0. Use the stored ordinal for Direct3D calls.
        if (adapter->devices->Length() == 0)
            delete adapter;
        else
            adapters->Append(adapter);
    }
    return S_OK;
}

HRESULT CDeviceEnumerator::ListDevices(AdapterRecord* adapter, CGrowArray* formats) {
    for (D3DDEVTYPE type : kDeviceTypes) {
        auto* device = new (std::nothrow) DeviceRecord;
        if (device == nullptr) return E_OUTOFMEMORY;
        device->combos = NewPointerList();
        if (device->combos == nullptr) {
            delete device;
            return E_OUTOFMEMORY;
        }
        device->ordinal = adapter->ordinal;
        device->type = type;
        // A device type without capabilities is simply absent on this adapter, so the walk goes on
        // to the next type. Running out of memory, by contrast, ends it.
        if (FAILED(d3d->GetDeviceCaps(adapter->ordinal, type, &device->caps))) {
            delete device;
            continue;
        }
        const HRESULT hr = ListFormatCombos(device, formats);
        if (FAILED(hr)) {
            delete device;
            return hr;
        }
        if (device->combos->Length() == 0)
            delete device;
        else
            adapter->devices->Append(device);
    }
    return S_OK;
}

// Each display format is tried with six back buffer formats, fullscreen before windowed, so it
// gives at most 12 combinations.
HRESULT CDeviceEnumerator::ListFormatCombos(DeviceRecord* device, CGrowArray* formats) {
    for (UINT f = 0; f < formats->Length(); ++f) {
        const D3DFORMAT adapterFormat = *ElementAs<D3DFORMAT>(formats, f);
        for (D3DFORMAT backBufferFormat : kBackBufferCandidates) {
            // With a minimum of 1 alpha bit, only A8R8G8B8, A2R10G10B10 and A1R5G5B5 remain.
            if (AlphaBitsOf(backBufferFormat) < alphaBitsMin) continue;
            for (bool windowed : {false, true}) {
                // Setting both windowedOnly and fullscreenOnly rules out both cases and leaves
                // every device without combinations.
                if ((!windowed && windowedOnly) || (windowed && fullscreenOnly)) continue;
                if (FAILED(
                        d3d->CheckDeviceType(device->ordinal, device->type, adapterFormat, backBufferFormat, windowed)))
                    continue;

                auto* combo = new (std::nothrow) FormatCombo;
                if (combo == nullptr) return E_OUTOFMEMORY;
                combo->depthFormats = NewValueList(sizeof(D3DFORMAT));
                combo->sampleTypes = NewValueList(sizeof(D3DMULTISAMPLE_TYPE));
                combo->sampleQualities = NewValueList(sizeof(DWORD));
                combo->conflicts = NewValueList(sizeof(DepthMultisampleConflict));
                combo->vpModes = NewValueList(sizeof(VertexProcessingMode));
                combo->intervals = NewValueList(sizeof(DWORD));
                if (combo->depthFormats == nullptr || combo->sampleTypes == nullptr ||
                    combo->sampleQualities == nullptr || combo->conflicts == nullptr || combo->vpModes == nullptr ||
                    combo->intervals == nullptr) {
                    delete combo;
                    return E_OUTOFMEMORY;
                }
                combo->ordinal = device->ordinal;
                combo->type = device->type;
                combo->adapterFormat = adapterFormat;
                combo->backBufferFormat = backBufferFormat;
                combo->windowed = windowed;

                // Without the need for a depth buffer the list stays empty, which is no reason to
                // reject the combination; FillConflicts then finds no pairs to test.
                if (needsDepthBuffer) {
                    FillDepthFormats(combo);
                    if (combo->depthFormats->Length() == 0) {
                        delete combo;
                        continue;
                    }
                }
                FillSampleTypes(combo);
                if (combo->sampleTypes->Length() == 0) {
                    delete combo;
                    continue;
                }
                // This step pairs the depth formats with the sample types, so both lists must be
                // filled by now.
                FillConflicts(combo);
                FillVertexProcessing(device, combo);
                if (combo->vpModes->Length() == 0) {
                    delete combo;
                    continue;
                }
                // No check for an empty list follows, because the default interval qualifies in
                // windowed and fullscreen mode alike.
                FillPresentIntervals(device, combo);
                device->combos->Append(combo);
            }
        }
    }
    return S_OK;
}

void CDeviceEnumerator::FillDepthFormats(FormatCombo* combo) {
    for (D3DFORMAT format : kDepthCandidates) {
        if (DepthBitsOf(format) < depthBitsMin || StencilBitsOf(format) < stencilBitsMin) continue;
        // Two questions are asked: whether the device can use the format for depth at all under
        // this display format, and whether it works together with this back buffer format.
        if (FAILED(d3d->CheckDeviceFormat(combo->ordinal, combo->type, combo->adapterFormat, D3DUSAGE_DEPTHSTENCIL,
                                          D3DRTYPE_SURFACE, format)))
            continue;
        if (FAILED(d3d->CheckDepthStencilMatch(combo->ordinal, combo->type, combo->adapterFormat,
                                               combo->backBufferFormat, format)))
            continue;
        combo->depthFormats->Append(&format);
    }
}

void CDeviceEnumerator::FillSampleTypes(FormatCombo* combo) {
    for (int t = D3DMULTISAMPLE_NONE; t <= D3DMULTISAMPLE_16_SAMPLES; ++t) {
        auto type = static_cast<D3DMULTISAMPLE_TYPE>(t);
        DWORD qualities = 0;
        if (SUCCEEDED(d3d->CheckDeviceMultiSampleType(combo->ordinal, combo->type, combo->backBufferFormat,
                                                      combo->windowed, type, &qualities))) {
            // The two lists run in parallel: the entry at an index of sampleQualities is the
            // number of quality levels for the sample type at the same index, so they must grow
            // together.
            combo->sampleTypes->Append(&type);
            combo->sampleQualities->Append(&qualities);
        }
    }
}

// The sample types were accepted for the back buffer only. Each pair the depth format cannot
// support is recorded, so a choice of depth format and sample type is valid only if it is not
// listed here.
void CDeviceEnumerator::FillConflicts(FormatCombo* combo) {
    for (UINT d = 0; d < combo->depthFormats->Length(); ++d) {
        const D3DFORMAT depth = *ElementAs<D3DFORMAT>(combo->depthFormats, d);
        for (UINT s = 0; s < combo->sampleTypes->Length(); ++s) {
            const auto type = *ElementAs<D3DMULTISAMPLE_TYPE>(combo->sampleTypes, s);
            if (FAILED(d3d->CheckDeviceMultiSampleType(combo->ordinal, combo->type, depth, combo->windowed, type,
                                                       nullptr))) {
                DepthMultisampleConflict conflict{depth, type};
                combo->conflicts->Append(&conflict);
            }
        }
    }
}

// Modes are offered from pure hardware down to software, which sets their order in vpModes.
// Software is offered on every device, so the list is empty only if acceptDevice refuses each
// mode.
void CDeviceEnumerator::FillVertexProcessing(DeviceRecord* device, FormatCombo* combo) {
    auto offer = [&](VertexProcessingMode mode) {
        if (acceptDevice == nullptr || acceptDevice(&device->caps, mode, combo->adapterFormat, combo->backBufferFormat))
            combo->vpModes->Append(&mode);
    };
    const DWORD devCaps = device->caps.DevCaps;
    if (devCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) {
        if (devCaps & D3DDEVCAPS_PUREDEVICE) offer(PURE_HARDWARE_VP);
        offer(HARDWARE_VP);
        if (allowMixedVP) offer(MIXED_VP);
    }
    offer(SOFTWARE_VP);
}

void CDeviceEnumerator::FillPresentIntervals(DeviceRecord* device, FormatCombo* combo) {
    for (DWORD interval : kIntervalCandidates) {
        const bool multiFrame = interval == D3DPRESENT_INTERVAL_TWO || interval == D3DPRESENT_INTERVAL_THREE ||
                                interval == D3DPRESENT_INTERVAL_FOUR;
        // Direct3D 9 allows intervals of two or more refreshes only in fullscreen mode.
        if (combo->windowed && multiFrame) continue;
        // The default interval has the value 0, so the mask test could never find it and it needs
        // its own comparison.
        if (interval == D3DPRESENT_INTERVAL_DEFAULT || (device->caps.PresentationIntervals & interval))
            combo->intervals->Append(&interval);
    }
}

// Gives the bits of the narrowest color channel: R5G6B5 counts as 5 and R3G3B2 as 2. Formats not
// listed give 0 and fail any minimum above zero.
UINT RgbBitsOf(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_R8G8B8:
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: return 8;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: return 5;
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4: return 4;
    case D3DFMT_R3G3B2:
    case D3DFMT_A8R3G3B2: return 2;
    case D3DFMT_A2B10G10R10:
    case D3DFMT_A2R10G10B10: return 10;
    default: return 0;
    }
}

// Formats whose spare bits are marked X have no alpha and fall to the default, so X8R8G8B8 gives
// 0.
UINT AlphaBitsOf(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_A8R3G3B2: return 8;
    case D3DFMT_A1R5G5B5: return 1;
    case D3DFMT_A4R4G4B4: return 4;
    case D3DFMT_A2B10G10R10:
    case D3DFMT_A2R10G10B10: return 2;
    default: return 0;
    }
}

UINT DepthBitsOf(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_D32: return 32;
    case D3DFMT_D15S1: return 15;
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4: return 24;
    case D3DFMT_D16: return 16;
    default: return 0;
    }
}

UINT StencilBitsOf(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_D15S1: return 1;
    case D3DFMT_D24S8: return 8;
    case D3DFMT_D24X4S4: return 4;
    default: return 0;
    }
}

// Sorts by width, height, format number and then refresh rate, so 800 x 600 at 60 Hz comes before
// the same mode at 75 Hz. Comparing, rather than subtracting, keeps unsigned values from wrapping
// around.
int OrderDisplayModes(const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) {
    if (a.Width != b.Width) return a.Width < b.Width ? -1 : 1;
    if (a.Height != b.Height) return a.Height < b.Height ? -1 : 1;
    if (a.Format != b.Format) return static_cast<int32_t>(a.Format) < static_cast<int32_t>(b.Format) ? -1 : 1;
    if (a.RefreshRate != b.RefreshRate) return a.RefreshRate < b.RefreshRate ? -1 : 1;
    return 0;
}
