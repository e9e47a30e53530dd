// A tiny assembler for the shader token format, for the tests of vertex and
// pixel programs: registers, instructions, declarations and definitions.
#pragma once

#include <d3d9.h>

#include <cstring>
#include <initializer_list>
#include <vector>

namespace umbra_test {

inline DWORD FloatBits(float f) {
    DWORD d;
    std::memcpy(&d, &f, 4);
    return d;
}

inline DWORD Reg(unsigned type, unsigned index) {
    return 0x80000000u | ((type & 7) << 28) | ((type & 0x18) << 8) | index;
}
inline DWORD Dst(unsigned type, unsigned index, unsigned mask = 0xF) { return Reg(type, index) | (mask << 16); }
inline DWORD Src(unsigned type, unsigned index, DWORD swizzle = D3DVS_NOSWIZZLE, DWORD mod = 0) {
    return Reg(type, index) | swizzle | mod;
}
// Replicated swizzles.
constexpr DWORD kX = D3DVS_X_X | D3DVS_Y_X | D3DVS_Z_X | D3DVS_W_X;
constexpr DWORD kY = D3DVS_X_Y | D3DVS_Y_Y | D3DVS_Z_Y | D3DVS_W_Y;
constexpr DWORD kZ = D3DVS_X_Z | D3DVS_Y_Z | D3DVS_Z_Z | D3DVS_W_Z;
constexpr DWORD kW = D3DVS_X_W | D3DVS_Y_W | D3DVS_Z_W | D3DVS_W_W;

const DWORD kVs11 = D3DVS_VERSION(1, 1), kVs20 = D3DVS_VERSION(2, 0), kVs2x = D3DVS_VERSION(2, 1),
            kVs30 = D3DVS_VERSION(3, 0);
const DWORD kPs20 = D3DPS_VERSION(2, 0), kPs2x = D3DPS_VERSION(2, 1), kPs30 = D3DPS_VERSION(3, 0);

// Instruction token; version 2.0 and later carry the operand count.
inline DWORD Op(DWORD version, DWORD op, unsigned operands) {
    return D3DSHADER_VERSION_MAJOR(version) >= 2 ? op | (operands << 24) : op;
}

struct Program {
    DWORD version;
    std::vector<DWORD> t;
    explicit Program(DWORD v) : version(v), t{v} {}
    // An instruction; `control` goes to the opcode's control bits (a comparison, texldp/texldb).
    Program& I(DWORD op, std::initializer_list<DWORD> operands, DWORD control = 0) {
        t.push_back(Op(version, op, unsigned(operands.size())) | (control << 16));
        t.insert(t.end(), operands);
        return *this;
    }
    // The same predicated by `predicate` (a p0 source token), which follows the destination.
    Program& P(DWORD op, DWORD predicate, std::initializer_list<DWORD> operands, DWORD control = 0) {
        t.push_back(Op(version, op, unsigned(operands.size()) + 1) | D3DSHADER_INSTRUCTION_PREDICATED |
                    (control << 16));
        auto it = operands.begin();
        t.push_back(*it++);
        t.push_back(predicate);
        t.insert(t.end(), it, operands.end());
        return *this;
    }
    // dcl of an input or output with a semantic (vertex shaders, pixel shader 3.0).
    Program& Dcl(unsigned usage, unsigned index, unsigned reg, unsigned type = D3DSPR_INPUT, unsigned mask = 0xF) {
        return I(D3DSIO_DCL, {0x80000000u | usage | (index << 16), Dst(type, reg, mask)});
    }
    // dcl of a register without a semantic (the colour and texture inputs of 2.x, vPos, vFace).
    Program& DclPlain(unsigned type, unsigned reg, unsigned mask = 0xF) {
        return I(D3DSIO_DCL, {0x80000000u, Dst(type, reg, mask)});
    }
    Program& DclSampler(unsigned reg, DWORD textureType = D3DSTT_2D) {
        return I(D3DSIO_DCL, {0x80000000u | textureType, Dst(D3DSPR_SAMPLER, reg)});
    }
    Program& Def(unsigned reg, float x, float y, float z, float w) {
        return I(D3DSIO_DEF, {Dst(D3DSPR_CONST, reg), FloatBits(x), FloatBits(y), FloatBits(z), FloatBits(w)});
    }
    Program& DefI(unsigned reg, int x, int y, int z, int w) {
        return I(D3DSIO_DEFI, {Dst(D3DSPR_CONSTINT, reg), DWORD(x), DWORD(y), DWORD(z), DWORD(w)});
    }
    std::vector<DWORD> End() const {
        auto out = t;
        out.push_back(D3DVS_END());
        return out;
    }
};

}  // namespace umbra_test
