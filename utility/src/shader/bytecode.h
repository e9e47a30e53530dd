// The shader token format, shared by the HLSL compiler's encoder, the
// assembler and the disassembler: every instruction of vertex shaders 1.1
// and 2.0 and those the compiler emits for pixel shaders, with its operands
// and instruction slots, and the register tokens.
#pragma once

#include <d3d9.h>

#include <string_view>

namespace umbra::shader {

struct Opcode {
    DWORD op;  // D3DSIO_*
    const char* name;
    bool destination;
    int sources;
    int minMajor;        // the first shader version that has it
    int slots;           // instruction slots it takes of a profile's limit
    bool pixel = false;  // pixel shaders only: what the HLSL compiler emits for them
};

// nullptr for an opcode neither the vertex shaders 1.1 and 2.0 nor the
// compiler's pixel shaders have.
const Opcode* FindOpcode(DWORD op);
const Opcode* FindOpcode(std::string_view name);

// A parameter token naming register `index` of `type` (D3DSPR_*), without
// write mask, swizzle or modifiers.
constexpr DWORD RegisterToken(DWORD type, unsigned index) {
    return 0x80000000u | (index & D3DSP_REGNUM_MASK) | ((type & 7) << D3DSP_REGTYPE_SHIFT) |
           ((type & 0x18) << D3DSP_REGTYPE_SHIFT2);
}

constexpr DWORD RegisterTypeOf(DWORD token) {
    return ((token & D3DSP_REGTYPE_MASK) >> D3DSP_REGTYPE_SHIFT) |
           ((token & D3DSP_REGTYPE_MASK2) >> D3DSP_REGTYPE_SHIFT2);
}

}  // namespace umbra::shader
