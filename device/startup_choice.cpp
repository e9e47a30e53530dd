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

bool Skipped(const DeviceRecord* device, bool requireHal, bool requireRef)
{
    return (requireHal && device->type != D3DDEVTYPE_HAL) || (requireRef && device->type != D3DDEVTYPE_REF);
}

bool SameFormats(const FormatCombo* combo)
{
    return combo->backBufferFormat == combo->adapterFormat;
}

bool AllZero(const D3DDISPLAYMODE& mode)
{
    return mode.Width == 0 && mode.Height == 0 && mode.RefreshRate == 0 && mode.Format == D3DFMT_UNKNOWN;
}

template <typename T>
T* At(const CGrowArray* list, UINT index)
{
    return static_cast<T*>(list->ElementAt(index));
}

// The fullscreen mode nearest the desktop mode `desktop` among the adapter's
// modes in `format`: the exact mode, else the last of the desktop's width,
// else the first of the format.
D3DDISPLAYMODE ChooseFullscreenMode(const AdapterRecord* adapter, D3DFORMAT format, const D3DDISPLAYMODE& desktop)
{
    D3DDISPLAYMODE chosen{};
    for (UINT i = 0; i < adapter->modes->Length(); ++i) {
        const D3DDISPLAYMODE& mode = *At<D3DDISPLAYMODE>(adapter->modes, i);
        if (mode.Format != format)
            continue;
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

}  // namespace

bool ChooseWindowedSettings(IDirect3D9* d3d, const CDeviceEnumerator& enumerator, DeviceSettings& settings,
                            bool requireHal, bool requireRef)
{
    D3DDISPLAYMODE desktop{};
    d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &desktop);

    const Candidate best = [&] {
        Candidate best;
        const CGrowArray* adapters = enumerator.adapters;
        for (UINT a = 0; adapters != nullptr && a < adapters->Length(); ++a) {
            AdapterRecord* adapter = At<AdapterRecord>(adapters, a);
            for (UINT d = 0; d < adapter->devices->Length(); ++d) {
                DeviceRecord* device = At<DeviceRecord>(adapter->devices, d);
                if (Skipped(device, requireHal, requireRef))
                    continue;
                for (UINT c = 0; c < device->combos->Length(); ++c) {
                    FormatCombo* combo = At<FormatCombo>(device->combos, c);
                    if (!combo->windowed || combo->adapterFormat != desktop.Format)
                        continue;
                    const bool hal = combo->type == D3DDEVTYPE_HAL;
                    if (best.combo == nullptr || (best.combo->type != D3DDEVTYPE_HAL && hal) ||
                        (hal && SameFormats(combo))) {
                        best = {adapter, device, combo};
                        if (hal && SameFormats(combo))
                            return best;
                    }
                }
            }
        }
        return best;
    }();
    if (best.combo == nullptr)
        return false;

    const FormatCombo* combo = best.combo;
    settings.winAdapter = best.adapter;
    settings.winDevice = best.device;
    settings.winCombo = best.combo;
    settings.windowed = true;
    settings.winDisplayMode = desktop;
    if (enumerator.needsDepthBuffer)
        settings.winDepthFormat = *At<D3DFORMAT>(combo->depthFormats, 0);
    settings.winSampleType = *At<D3DMULTISAMPLE_TYPE>(combo->sampleTypes, 0);
    settings.winSampleQuality = 0;
    settings.winVertexProcessing = *At<VertexProcessingMode>(combo->vpModes, 0);
    settings.winPresentInterval = *At<DWORD>(combo->intervals, 0);
    return true;
}

bool ChooseFullscreenSettings(IDirect3D9* d3d, const CDeviceEnumerator& enumerator, DeviceSettings& settings,
                              bool requireHal, bool requireRef)
{
    D3DDISPLAYMODE bestDesktop{};
    const Candidate best = [&] {
        Candidate best;
        const CGrowArray* adapters = enumerator.adapters;
        for (UINT a = 0; adapters != nullptr && a < adapters->Length(); ++a) {
            AdapterRecord* adapter = At<AdapterRecord>(adapters, a);
            D3DDISPLAYMODE desktop{};
            d3d->GetAdapterDisplayMode(adapter->ordinal, &desktop);
            for (UINT d = 0; d < adapter->devices->Length(); ++d) {
                DeviceRecord* device = At<DeviceRecord>(adapter->devices, d);
                if (Skipped(device, requireHal, requireRef))
                    continue;
                for (UINT c = 0; c < device->combos->Length(); ++c) {
                    FormatCombo* combo = At<FormatCombo>(device->combos, c);
                    if (combo->windowed)
                        continue;
                    const bool hal = device->type == D3DDEVTYPE_HAL;
                    const bool desktopFormat = combo->adapterFormat == desktop.Format;
                    if (best.combo == nullptr || (best.combo->type != D3DDEVTYPE_HAL && hal) ||
                        (hal && best.combo->adapterFormat != desktop.Format && desktopFormat) ||
                        (hal && desktopFormat && SameFormats(combo))) {
                        best = {adapter, device, combo};
                        bestDesktop = desktop;
                        if (hal && desktopFormat && SameFormats(combo))
                            return best;
                    }
                }
            }
        }
        return best;
    }();
    if (best.combo == nullptr)
        return false;

    const FormatCombo* combo = best.combo;
    settings.fsAdapter = best.adapter;
    settings.fsDevice = best.device;
    settings.fsCombo = best.combo;
    settings.windowed = false;
    settings.fsDisplayMode = ChooseFullscreenMode(best.adapter, combo->adapterFormat, bestDesktop);
    if (enumerator.needsDepthBuffer)
        settings.fsDepthFormat = *At<D3DFORMAT>(combo->depthFormats, 0);
    settings.fsSampleType = *At<D3DMULTISAMPLE_TYPE>(combo->sampleTypes, 0);
    settings.fsSampleQuality = 0;
    settings.fsVertexProcessing = *At<VertexProcessingMode>(combo->vpModes, 0);
    settings.fsPresentInterval = D3DPRESENT_INTERVAL_DEFAULT;
    return true;
}
