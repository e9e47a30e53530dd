// The shader objects (see shader.h).
#include "shader.h"

#include <cstring>

namespace umbra::d3d9 {

// Copies a shader's tokens out, sized in bytes (three tokens make 12); a null pData only asks for
// the size, and too small a buffer fails with *pSizeOfData unchanged.
HRESULT CopyShaderFunction(const std::vector<DWORD>& tokens, void* pData, UINT* pSizeOfData) {
    if (!pSizeOfData) return D3DERR_INVALIDCALL;
    UINT size = UINT(tokens.size() * sizeof(DWORD));
    if (!pData) {
        *pSizeOfData = size;
        return D3D_OK;
    }
    if (*pSizeOfData < size) return D3DERR_INVALIDCALL;
    std::memcpy(pData, tokens.data(), size);
    *pSizeOfData = size;
    return D3D_OK;
}

}  // namespace umbra::d3d9
