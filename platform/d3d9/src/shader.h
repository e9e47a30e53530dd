// IDirect3DVertexShader9 and IDirect3DPixelShader9: validated shader bytecode
// and the program the renderer runs for it.
#pragma once

#include "device_object.h"
#include "pipeline/pipeline.h"

#include <memory>
#include <vector>

namespace umbra::d3d9 {

// GetFunction of a shader holding `tokens`.
HRESULT CopyShaderFunction(const std::vector<DWORD>& tokens, void* pData, UINT* pSizeOfData);

// Holds a shader's tokens beside a shared program, with one template serving both vertex and pixel
// shaders. GetFunction hands the tokens back through CopyShaderFunction, while Program gives
// access to the program itself. Only the interface check differs between the two kinds, so
// Implements is specialised for each.
template <class Interface, class ProgramType>
class Direct3DShader9 final : public DeviceChild<Interface> {
public:
    // A shader has no container and is not implicit; the last false is the flag that Resource sets
    // for non-implicit objects in D3DPOOL_DEFAULT.
    Direct3DShader9(Direct3DDevice9* device, std::vector<DWORD> tokens, std::shared_ptr<const ProgramType> program)
        : DeviceChild<Interface>(device, nullptr, false, false), tokens_(std::move(tokens)),
          program_(std::move(program)) {}

    // IDirect3DVertexShader9 / IDirect3DPixelShader9
    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override { return this->DeviceOf(ppDevice); }
    HRESULT GetFunction(void* pData, UINT* pSizeOfData) override {
        return CopyShaderFunction(tokens_, pData, pSizeOfData);
    }

    // Internal methods
    const std::shared_ptr<const ProgramType>& Program() const { return program_; }

private:
    // Has no general body, so each interface the template is used with needs its own
    // specialisation.
    bool Implements(REFIID riid) const override;

    std::vector<DWORD> tokens_;
    // Whoever copies this pointer from Program() keeps the program alive even after the shader is
    // destroyed.
    std::shared_ptr<const ProgramType> program_;
};

template <>
inline bool Direct3DShader9<IDirect3DVertexShader9, VertexProgram>::Implements(REFIID riid) const {
    return IsEqualGUID(riid, IID_IDirect3DVertexShader9);
}
template <>
inline bool Direct3DShader9<IDirect3DPixelShader9, PixelProgram>::Implements(REFIID riid) const {
    return IsEqualGUID(riid, IID_IDirect3DPixelShader9);
}

using Direct3DVertexShader9 = Direct3DShader9<IDirect3DVertexShader9, VertexProgram>;
using Direct3DPixelShader9 = Direct3DShader9<IDirect3DPixelShader9, PixelProgram>;

}  // namespace umbra::d3d9
