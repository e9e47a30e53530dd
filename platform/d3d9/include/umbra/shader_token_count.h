// Where a shader's token stream ends, shared by the device (shader creation)
// and the utility library (shader size, constant tables).
#pragma once

#include <d3d9types.h>

#include <cstddef>

namespace umbra {

// Tokens from the version token through the end token, at most `limit`; 0 when
// no end token comes within them. Parameter tokens have bit 31 set, instruction
// tokens clear; only the values of def, defi and defb are raw and could look
// like either, so those instructions are stepped over whole.
inline size_t ShaderTokenCount(const DWORD* tokens, size_t limit) {
    if (!tokens || limit == 0) return 0;
    size_t i = 1;
    while (i < limit) {
        DWORD t = tokens[i];
        if (t & 0x80000000u) {
            ++i;
            continue;
        }
        if (t == D3DVS_END()) return i + 1;
        switch (t & D3DSI_OPCODE_MASK) {
        case D3DSIO_COMMENT: i += 1 + ((t & D3DSI_COMMENTSIZE_MASK) >> D3DSI_COMMENTSIZE_SHIFT); break;
        case D3DSIO_DEF:
        case D3DSIO_DEFI: i += 6; break;  // the register and four values
        case D3DSIO_DEFB: i += 3; break;  // the register and one value
        default: ++i; break;
        }
    }
    return 0;
}

}  // namespace umbra
