// Test support: effects on the real device of the headless host, loaded from
// the fixtures beside the tests or from source, with the shader a pass bound
// run on the device's vertex pipeline with the device's own constants.
#pragma once

#include "../../platform/d3d9/device_fixture.h"
#include "vertex_runner.h"

#include <d3dx9.h>

#include <string>

namespace effect_test {

class DeviceEffectTest : public d3d9test::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        CreateDefault();
    }
    void TearDown() override {
        if (effect_) {
            if (begun_) effect_->End();
            effect_->Release();
        }
        DeviceTest::TearDown();
    }

    static std::string Fixture(const std::string& name) {
        return std::string(UMBRA_TEST_DATA_DIR) + "/fixtures/" + name;
    }

    // Loads fixtures/NAME; the messages land in errors_.
    HRESULT Load(const std::string& name, const D3DXMACRO* macros = nullptr) {
        ID3DXBuffer* messages = nullptr;
        HRESULT hr =
            D3DXCreateEffectFromFileA(device_, Fixture(name).c_str(), macros, nullptr, 0, nullptr, &effect_, &messages);
        Keep(messages);
        return hr;
    }

    HRESULT Compile(const std::string& source) {
        ID3DXBuffer* messages = nullptr;
        HRESULT hr = D3DXCreateEffect(device_, source.data(), static_cast<UINT>(source.size()), nullptr, nullptr, 0,
                                      nullptr, &effect_, &messages);
        Keep(messages);
        return hr;
    }

    // Begins `technique` and applies its pass `pass`.
    void Apply(const char* technique, UINT pass = 0) {
        ASSERT_EQ(effect_->SetTechnique(technique), S_OK);
        ASSERT_EQ(effect_->Begin(nullptr, 0), S_OK);
        begun_ = true;
        ASSERT_EQ(effect_->Pass(pass), S_OK);
    }

    void End() {
        ASSERT_EQ(effect_->End(), S_OK);
        begun_ = false;
    }

    // The bound vertex shader's tokens; empty without one.
    std::vector<DWORD> BoundTokens() {
        IDirect3DVertexShader9* shader = nullptr;
        device_->GetVertexShader(&shader);
        std::vector<DWORD> tokens;
        UINT size = 0;
        if (shader && SUCCEEDED(shader->GetFunction(nullptr, &size))) {
            tokens.resize(size / sizeof(DWORD));
            shader->GetFunction(tokens.data(), &size);
        }
        if (shader) shader->Release();
        return tokens;
    }

    // Runs the bound shader for one vertex with the device's constants.
    VertexRun RunBound(std::initializer_list<Vec4> inputs) {
        VertexRun run;
        size_t k = 0;
        for (const Vec4& v : inputs) run.inputs[k++] = v;
        device_->GetVertexShaderConstantF(0, run.constants[0].data(), 256);
        device_->GetVertexShaderConstantI(0, run.integers[0].data(), 16);
        device_->GetVertexShaderConstantB(0, run.booleans.data(), 16);
        effect_test::Run(BoundTokens(), run);
        return run;
    }

    ID3DXEffect* effect_ = nullptr;
    bool begun_ = false;
    std::string errors_;

private:
    void Keep(ID3DXBuffer* messages) {
        errors_ = messages ? static_cast<const char*>(messages->GetBufferPointer()) : "";
        if (messages) messages->Release();
    }
};

}  // namespace effect_test
