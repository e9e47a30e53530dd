// Shader bytecode in the documented Direct3D 9 token format, decoded and
// validated once: vertex shaders 1.1, 2.0, 2.x and 3.0, pixel shaders 2.0,
// 2.x and 3.0. The decoded instructions carry their operands, their jump
// targets and their declarations, so that the vertex interpreter and the
// pixel program translation read no token again. Anything the decoder cannot
// prove well-formed for its version is refused with a reason.
#pragma once

#include <d3d9.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace umbra::d3d9 {

enum class ShaderStage : uint8_t { kVertex, kPixel };

enum class SourceModifier : uint8_t { kNone, kNegate, kAbs, kAbsNegate, kNot };

struct ShaderSource {
    uint8_t type = 0;  // D3DSPR_*
    uint16_t index = 0;
    uint8_t swizzle[4] = {0, 1, 2, 3};  // the component read for each of x, y, z, w
    SourceModifier modifier = SourceModifier::kNone;
    bool relative = false;               // register index + a0 or aL
    uint8_t relativeType = D3DSPR_ADDR;  // D3DSPR_ADDR (a0) or D3DSPR_LOOP (aL)
    uint8_t relativeComponent = 0;       // of a0
};

struct ShaderDestination {
    uint8_t type = 0;
    uint16_t index = 0;
    uint8_t mask = 0xF;
    bool saturate = false;
    bool relative = false;  // o[aL + index] of vs_3_0
};

struct ShaderInstruction {
    uint16_t op = 0;
    uint8_t control = 0;  // the comparison of ifc, breakc and setp; texld's project (1) or bias (2)
    bool predicated = false;
    ShaderSource predicate;  // p0 with its swizzle, kNot when negated
    ShaderDestination dst;
    ShaderSource src[4];
    uint8_t sources = 0;
    // if/ifc: its else or endif; else: its endif; loop/rep: past its end;
    // endloop/endrep: its start; break/breakc/breakp: the end of their loop.
    int jump = -1;
    int label = -1;  // call/callnz/label: the label number
};

// A dcl: an input, an output (vs_3_0), a texture coordinate or colour input
// (ps 2.x), vPos or vFace (ps_3_0), or a sampler.
struct ShaderDeclaration {
    uint8_t type = 0;  // D3DSPR_INPUT, D3DSPR_OUTPUT, D3DSPR_TEXTURE, D3DSPR_MISCTYPE or D3DSPR_SAMPLER
    uint16_t index = 0;
    uint8_t mask = 0xF;
    uint8_t usage = 0;  // D3DDECLUSAGE_*, for inputs and outputs
    uint8_t usageIndex = 0;
    DWORD samplerType = D3DSTT_UNKNOWN;  // D3DSTT_* of a sampler
};

struct ShaderCode {
    DWORD version = 0;
    ShaderStage stage = ShaderStage::kVertex;
    unsigned major = 0, minor = 0;  // minor 1 is 2.x
    std::vector<ShaderInstruction> code;
    std::vector<ShaderDeclaration> declarations;
    std::vector<int> labelAt;  // instruction index of each label, -1 when absent
    std::vector<std::pair<unsigned, std::array<float, 4>>> defF;
    std::vector<std::pair<unsigned, std::array<int, 4>>> defI;
    std::vector<std::pair<unsigned, BOOL>> defB;
    unsigned slots = 0;  // instruction slots the program takes

    bool Is(unsigned wantMajor, unsigned wantMinor = 0) const { return major == wantMajor && minor == wantMinor; }
    const ShaderDeclaration* Declared(uint8_t type, unsigned index) const;
};

// Decodes and validates `tokens` as a shader of `stage`. False, with a reason
// in *error, for anything invalid or of another version.
bool DecodeShader(std::span<const DWORD> tokens, ShaderStage stage, ShaderCode& out, std::string* error);

// The register counts of a version, for the decoder and for the caps.
struct ShaderLimits {
    unsigned temps, floatConstants, intConstants, boolConstants;
    unsigned inputs, samplers, labels;
    unsigned slots;  // instruction slots; ps_2_0 also keeps 64 arithmetic and 32 texture ones apart
};
ShaderLimits LimitsOf(ShaderStage stage, unsigned major, unsigned minor);

}  // namespace umbra::d3d9
