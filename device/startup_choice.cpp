// The automatic device choice: walks of the enumeration tree in its own order
// (adapters, then HAL/SW/REF device records, then combinations) that keep the
// best candidate and stop early at a hardware one with everything wanted.
#include "startup_choice.h"

namespace {

struct Candidate {
    AdapterRecord* adapter = nullptr;
    DeviceRecord* device = nullptr;
    FormatCombo* combo = nullptr;
};

bool Skipped(const DeviceRecord* device, bool requireHal, bool requireRef) {
    return (requireHal && device->type != D3DDEVTYPE_HAL) || (requireRef && device->type != D3DDEVTYPE_REF);
}

bool SameFormats(const FormatCombo* combo) { return combo->backBufferFormat == combo->adapterFormat; }

bool AllZero(const D3DDISPLAYMODE& mode) {
    return mode.Width == 0 && mode.Height == 0 && mode.RefreshRate == 0 && mode.Format == D3DFMT_UNKNOWN;
}

// The fullscreen mode nearest the desktop mode `desktop` among the adapter's
// modes in `format`: the exact mode, else the last of the desktop's width,
// else the first of the format.
D3DDISPLAYMODE ChooseFullscreenMode(const AdapterRecord* adapter, D3DFORMAT format, const D3DDISPLAYMODE& desktop) {
    D3DDISPLAYMODE chosen{};
    for (UINT i = 0; i < adapter->modes->Length(); ++i) {
        const D3DDISPLAYMODE& mode = *ElementAs<D3DDISPLAYMODE>(adapter->modes, i);
        if (mode.Format != format) continue;
        const bool sameSize = mode.Width == desktop.Width && mode.Height == desktop.Height;
        if (sameSize && mode.RefreshRate == desktop.RefreshRate) {
            chosen = mode;
            break;
        }
        if (sameSize && mode.RefreshRate > chosen.RefreshRate)
            chosen = mode;
        else if (mode.Width == desktop.Width)
            chosen = mode;
        else if (AllZero(chosen))
            chosen = mode;
    }
    return chosen;
}

// Walks the combinations of the device records the requirements keep, in
// enumeration order: `enterAdapter(adapter)` before each adapter's devices,
// `visit(adapter, device, combo)` for each combination until it returns true.
template <typename EnterAdapter, typename Visit>
void WalkCombos(const CDeviceEnumerator& enumerator, bool requireHal, bool requireRef, EnterAdapter enterAdapter,
                Visit visit) {
    const CGrowArray* adapters = enumerator.adapters;
    for (UINT a = 0; adapters != nullptr && a < adapters->Length(); ++a) {
        AdapterRecord* adapter = ElementAs<AdapterRecord>(adapters, a);
        enterAdapter(adapter);
        for (UINT d = 0; d < adapter->devices->Length(); ++d) {
            DeviceRecord* device = ElementAs<DeviceRecord>(adapter->devices, d);
            if (Skipped(device, requireHal, requireRef)) continue;
            for (UINT c = 0; c < device->combos->Length(); ++c) {
                if (visit(adapter, device, ElementAs<FormatCombo>(device->combos, c))) return;
            }
        }
    }
}

// Fills the block the windowed flag selects with the chosen combination, the
// display mode `mode`, the first depth format (when one is needed), sample
// type and vertex processing of the combination, quality 0 and `interval`.
void WriteCurrentBlock(const Candidate& chosen, const D3DDISPLAYMODE& mode, DWORD interval, bool needsDepthBuffer,
                       DeviceSettings& settings) {
    const bool windowed = settings.windowed;
    const FormatCombo* combo = chosen.combo;
    (windowed ? settings.winAdapter : settings.fsAdapter) = chosen.adapter;
    (windowed ? settings.winDevice : settings.fsDevice) = chosen.device;
    (windowed ? settings.winCombo : settings.fsCombo) = chosen.combo;
    (windowed ? settings.winDisplayMode : settings.fsDisplayMode) = mode;
    if (needsDepthBuffer) settings.SetCurrentDepthFormat(*ElementAs<D3DFORMAT>(combo->depthFormats, 0));
    settings.SetCurrentSampleType(*ElementAs<D3DMULTISAMPLE_TYPE>(combo->sampleTypes, 0));
    settings.SetCurrentSampleQuality(0);
    settings.SetCurrentVertexProcessing(*ElementAs<VertexProcessingMode>(combo->vpModes, 0));
    settings.SetCurrentPresentInterval(interval);
}

}  // namespace

bool PickWindowedSettings(IDirect3D9* d3d, const CDeviceEnumerator& enumerator, DeviceSettings& settings,
                          bool requireHal, bool requireRef) {
    D3DDISPLAYMODE desktop{};
    d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &desktop);

    Candidate best;
    WalkCombos(
        enumerator, requireHal, requireRef, [](AdapterRecord*) {},
        [&](AdapterRecord* adapter, DeviceRecord* device, FormatCombo* combo) {
            if (!combo->windowed || combo->adapterFormat != desktop.Format) return false;
            const bool hal = combo->type == D3DDEVTYPE_HAL;
            if (best.combo == nullptr || (best.combo->type != D3DDEVTYPE_HAL && hal) || (hal && SameFormats(combo))) {
                best = {adapter, device, combo};
                return hal && SameFormats(combo);
            }
            return false;
        });
    if (best.combo == nullptr) return false;

    settings.windowed = true;
    WriteCurrentBlock(best, desktop, *ElementAs<DWORD>(best.combo->intervals, 0), enumerator.needsDepthBuffer,
                      settings);
    return true;
}

bool PickFullscreenSettings(IDirect3D9* d3d, const CDeviceEnumerator& enumerator, DeviceSettings& settings,
                            bool requireHal, bool requireRef) {
    D3DDISPLAYMODE desktop{}, bestDesktop{};
    Candidate best;
    WalkCombos(
        enumerator, requireHal, requireRef,
        [&](AdapterRecord* adapter) {
            desktop = {};
            d3d->GetAdapterDisplayMode(adapter->ordinal, &desktop);
        },
        [&](AdapterRecord* adapter, DeviceRecord* device, FormatCombo* combo) {
            if (combo->windowed) return false;
            const bool hal = device->type == D3DDEVTYPE_HAL;
            const bool desktopFormat = combo->adapterFormat == desktop.Format;
            if (best.combo == nullptr || (best.combo->type != D3DDEVTYPE_HAL && hal) ||
                (hal && best.combo->adapterFormat != desktop.Format && desktopFormat) ||
                (hal && desktopFormat && SameFormats(combo))) {
                best = {adapter, device, combo};
                bestDesktop = desktop;
                return hal && desktopFormat && SameFormats(combo);
            }
            return false;
        });
    if (best.combo == nullptr) return false;

    settings.windowed = false;
    WriteCurrentBlock(best, ChooseFullscreenMode(best.adapter, best.combo->adapterFormat, bestDesktop),
                      D3DPRESENT_INTERVAL_DEFAULT, enumerator.needsDepthBuffer, settings);
    return true;
}

bool PickStartupSettings(IDirect3D9* d3d, const CDeviceEnumerator& enumerator, DeviceSettings& settings,
                         bool beginFullscreen) {
    const bool fullscreenFound = PickFullscreenSettings(d3d, enumerator, settings, false, false);
    const bool windowedFound = PickWindowedSettings(d3d, enumerator, settings, false, false);
    if (beginFullscreen && fullscreenFound) settings.windowed = false;
    if (!windowedFound && fullscreenFound) settings.windowed = false;
    return windowedFound || fullscreenFound;
}
