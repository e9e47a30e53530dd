// IDirect3DStateBlock9 (see state_block.h).
#include "state_block.h"

#include "device.h"

namespace umbra::d3d9 {

// Copies the masked device states into a private set of values on Capture, and hands the same mask
// and values back to the device on Apply; both calls are refused while the device is recording.
Direct3DStateBlock9::Direct3DStateBlock9(Direct3DDevice9* device, const StateMask& mask,
                                         std::unique_ptr<DeviceState> state)
    : DeviceChild(device, nullptr, false, true), mask_(mask), state_(std::move(state)) {}

HRESULT Direct3DStateBlock9::Capture() {
    if (Device()->IsRecording()) return D3DERR_INVALIDCALL;
    CopyMasked(mask_, Device()->CurrentState(), *state_);
    return D3D_OK;
}

HRESULT Direct3DStateBlock9::Apply() {
    if (Device()->IsRecording()) return D3DERR_INVALIDCALL;
    Device()->ApplyState(mask_, *state_);
    return D3D_OK;
}

}  // namespace umbra::d3d9
