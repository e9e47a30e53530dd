// IDirect3DStateBlock9: a set of device states (which ones, and their values)
// that Capture refreshes from the device and Apply sets on it.
#pragma once

#include "device_object.h"
#include "device_state.h"

#include <memory>

namespace umbra::d3d9 {

class Direct3DStateBlock9 final : public DeviceChild<IDirect3DStateBlock9> {
public:
    Direct3DStateBlock9(Direct3DDevice9* device, const StateMask& mask, std::unique_ptr<DeviceState> state);

    // IDirect3DStateBlock9
    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override { return DeviceOf(ppDevice); }
    HRESULT Capture() override;
    HRESULT Apply() override;

private:
    bool Implements(REFIID riid) const override { return IsEqualGUID(riid, IID_IDirect3DStateBlock9); }

    StateMask mask_;
    std::unique_ptr<DeviceState> state_;
};

}  // namespace umbra::d3d9
