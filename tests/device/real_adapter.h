// The platform's own Direct3D on the headless host, enumerated with the
// scene's constraints (a depth buffer with at least 15 depth bits and one
// stencil bit), for the tests that run the device choice over it.
#pragma once

#include "device/device_enumerator.h"
#include "device/device_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>

struct RealAdapterTest : ::testing::Test {
    IDirect3D9* d3d = nullptr;
    CDeviceEnumerator enumerator;
    DeviceSettings settings{};

    // Starts on the headless host with the display list `displays` and builds
    // the enumeration tree.
    void Enumerate(const char* displays) {
        setenv("UMBRA_HOST", "headless", 1);
        setenv("UMBRA_DISPLAY", displays, 1);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        enumerator.d3d = d3d;
        enumerator.needsDepthBuffer = true;
        enumerator.depthBitsMin = 15;
        enumerator.stencilBitsMin = 1;
        ASSERT_EQ(enumerator.BuildAdapterList(), S_OK);
    }
    void TearDown() override {
        if (d3d != nullptr) d3d->Release();
    }
};
