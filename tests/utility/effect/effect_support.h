// Test support: an effect compiled on the state-keeping device, with its first
// technique begun and a pass applied, and the bound shader run on the
// reference interpreter.
#pragma once

#include <d3dx9.h>
#include <gtest/gtest.h>

#include "state_device.h"
#include "vertex_runner.h"

#include <string>

namespace effect_test {

class EffectHarness {
public:
    EffectHarness() : device(new StateDevice) {}
    ~EffectHarness() {
        if (effect) {
            if (begun) effect->End();
            effect->Release();
        }
        // The effect and its shaders held the device; all must be gone now.
        EXPECT_EQ(device->Release(), 0u);
    }

    HRESULT Create(const std::string& source, const D3DXMACRO* macros = nullptr, ID3DXInclude* include = nullptr) {
        ID3DXBuffer* messages = nullptr;
        HRESULT hr = D3DXCreateEffect(device, source.data(), static_cast<UINT>(source.size()), macros, include, 0,
                                      nullptr, &effect, &messages);
        errors = messages ? static_cast<const char*>(messages->GetBufferPointer()) : "";
        if (messages) messages->Release();
        return hr;
    }

    // Compiles, begins the first technique and applies pass 0; fails the test on errors.
    void Start(const std::string& source) {
        ASSERT_EQ(Create(source), S_OK) << errors;
        ASSERT_EQ(effect->Begin(nullptr, 0), S_OK);
        begun = true;
        ASSERT_EQ(effect->Pass(0), S_OK);
        ASSERT_NE(device->vertexShader, nullptr);
    }

    // Runs the bound vertex shader with the device's constants.
    VertexRun Vertex(std::initializer_list<Vec4> inputs) {
        VertexRun run;
        size_t k = 0;
        for (const Vec4& v : inputs) run.inputs[k++] = v;
        for (size_t r = 0; r < 256; ++r)
            for (size_t c = 0; c < 4; ++c) run.constants[r][c] = device->constants[r * 4 + c];
        Run(device->BoundShader(), run);
        return run;
    }

    StateDevice* device;
    ID3DXEffect* effect = nullptr;
    bool begun = false;
    std::string errors;
};

// A technique with one pass compiling `entry` for `profile`.
inline std::string WithTechnique(const std::string& body, const std::string& entry = "VS",
                                 const std::string& profile = "vs_1_1") {
    return body + "\ntechnique T { pass P0 { VertexShader = compile " + profile + " " + entry + "(); } }\n";
}

}  // namespace effect_test
