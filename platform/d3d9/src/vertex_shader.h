// IDirect3DVertexShader9: validated vertex shader bytecode and the program
// the renderer runs for it.
#pragma once

#include "device_object.h"
#include "pipeline/pipeline.h"

#include <memory>
#include <vector>

namespace umbra::d3d9 {

class Direct3DVertexShader9 final : public DeviceChild<IDirect3DVertexShader9> {
public:
    Direct3DVertexShader9(Direct3DDevice9* device, std::vector<DWORD> tokens,
                          std::shared_ptr<const VertexProgram> program);

    // IDirect3DVertexShader9
    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override { return DeviceOf(ppDevice); }
    HRESULT GetFunction(void* pData, UINT* pSizeOfData) override;

    // Internal methods
    const std::shared_ptr<const VertexProgram>& Program() const { return program_; }

private:
    bool Implements(REFIID riid) const override { return IsEqualGUID(riid, IID_IDirect3DVertexShader9); }

    std::vector<DWORD> tokens_;
    std::shared_ptr<const VertexProgram> program_;
};

}  // namespace umbra::d3d9
