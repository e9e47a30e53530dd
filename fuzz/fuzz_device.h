// The one device of a fuzz target that draws: a HAL device on a small window
// of the headless host, made at the first input and kept for the run, with
// a virtual clock so that nothing waits. Targets that need it include this.
#pragma once

#include "headless_device.h"

#include <cstdlib>

namespace umbra_fuzz {

constexpr UINT kTargetSide = 16;

inline IDirect3DDevice9* FuzzDevice() {
    static IDirect3DDevice9* device = [] {
        setenv("UMBRA_HOST", "headless", 1);
        setenv("UMBRA_CLOCK", "virtual:10", 1);
        setenv("UMBRA_THREADS", "1", 1);
        umbra_test::StartHeadlessHost(nullptr, "640x480@60");
        umbra_test::WindowedDevice d;
        if (FAILED(umbra_test::CreateWindowedDevice("Fuzz", kTargetSide, kTargetSide, &d))) std::abort();
        return d.device;
    }();
    return device;
}

}  // namespace umbra_fuzz
