// IDirect3DVertexShader9 (see vertex_shader.h).
#include "vertex_shader.h"

#include <cstring>

namespace umbra::d3d9 {

// Keeps a shader's tokens, which GetFunction copies back to the application, beside the program
// that Program() hands out.
Direct3DVertexShader9::Direct3DVertexShader9(Direct3DDevice9* device, std::vector<DWORD> tokens,
                                             std::shared_ptr<const VertexProgram> program)
    : DeviceChild(device, nullptr, false, false), tokens_(std::move(tokens)), program_(std::move(program)) {}

HRESULT Direct3DVertexShader9::GetFunction(void* pData, UINT* pSizeOfData) {
    if (!pSizeOfData) return D3DERR_INVALIDCALL;
    UINT size = UINT(tokens_.size() * sizeof(DWORD));
    if (!pData) {
        *pSizeOfData = size;
        return D3D_OK;
    }
    // A short buffer fails before any copy and leaves the caller's size as it was: ten tokens need
    // 40 bytes, so 36 is refused.
    if (*pSizeOfData < size) return D3DERR_INVALIDCALL;
    std::memcpy(pData, tokens_.data(), size);
    *pSizeOfData = size;
    return D3D_OK;
}

}  // namespace umbra::d3d9
