// The instructions of vertex shaders 1.1 and 2.0 and those the compiler
// emits for pixel shaders and for the loops of the 3.0 profiles: names as
// the assembler spells them, operand counts, and the instruction slots each
// one takes.
#include "shader/bytecode.h"

namespace umbra::shader {

namespace {

// Each row gives the instruction token, its spelling, whether it writes a destination, its source
// count, the first major version that has it and its slots; rows without a last value get pixel =
// false. The source count leaves out the destination: mad has 3 sources and so takes 4 operands.
// Disassemble steps through the token stream by these counts, so a wrong one would misread what
// follows. Definitions, declarations, comments and the end token have no row; Disassemble handles
// them before its lookup.
const Opcode kOpcodes[] = {
    {D3DSIO_NOP, "nop", false, 0, 1, 1},
    {D3DSIO_MOV, "mov", true, 1, 1, 1},
    {D3DSIO_ADD, "add", true, 2, 1, 1},
    {D3DSIO_SUB, "sub", true, 2, 1, 1},
    {D3DSIO_MAD, "mad", true, 3, 1, 1},
    {D3DSIO_MUL, "mul", true, 2, 1, 1},
    {D3DSIO_RCP, "rcp", true, 1, 1, 1},
    {D3DSIO_RSQ, "rsq", true, 1, 1, 1},
    {D3DSIO_DP3, "dp3", true, 2, 1, 1},
    {D3DSIO_DP4, "dp4", true, 2, 1, 1},
    {D3DSIO_MIN, "min", true, 2, 1, 1},
    {D3DSIO_MAX, "max", true, 2, 1, 1},
    {D3DSIO_SLT, "slt", true, 2, 1, 1},
    {D3DSIO_SGE, "sge", true, 2, 1, 1},
    {D3DSIO_EXP, "exp", true, 1, 1, 10},
    {D3DSIO_LOG, "log", true, 1, 1, 10},
    {D3DSIO_LIT, "lit", true, 1, 1, 3},
    {D3DSIO_DST, "dst", true, 2, 1, 1},
    {D3DSIO_LRP, "lrp", true, 3, 2, 2},
    {D3DSIO_FRC, "frc", true, 1, 1, 3},
    {D3DSIO_M4x4, "m4x4", true, 2, 1, 4},
    {D3DSIO_M4x3, "m4x3", true, 2, 1, 3},
    {D3DSIO_M3x4, "m3x4", true, 2, 1, 4},
    {D3DSIO_M3x3, "m3x3", true, 2, 1, 3},
    {D3DSIO_M3x2, "m3x2", true, 2, 1, 2},
    {D3DSIO_CALL, "call", false, 1, 2, 2},
    {D3DSIO_CALLNZ, "callnz", false, 2, 2, 3},
    {D3DSIO_LOOP, "loop", false, 2, 2, 3},
    {D3DSIO_RET, "ret", false, 0, 2, 1},
    {D3DSIO_ENDLOOP, "endloop", false, 0, 2, 2},
    {D3DSIO_LABEL, "label", false, 1, 2, 0},
    {D3DSIO_POW, "pow", true, 2, 2, 3},
    {D3DSIO_CRS, "crs", true, 2, 2, 2},
    {D3DSIO_SGN, "sgn", true, 3, 2, 3},
    {D3DSIO_ABS, "abs", true, 1, 2, 1},
    {D3DSIO_NRM, "nrm", true, 1, 2, 3},
    {D3DSIO_SINCOS, "sincos", true, 3, 2, 8},
    {D3DSIO_REP, "rep", false, 1, 2, 3},
    {D3DSIO_ENDREP, "endrep", false, 0, 2, 2},
    {D3DSIO_IF, "if", false, 1, 2, 3},
    {D3DSIO_ELSE, "else", false, 0, 2, 1},
    {D3DSIO_ENDIF, "endif", false, 0, 2, 1},
    {D3DSIO_MOVA, "mova", true, 1, 2, 1},
    {D3DSIO_EXPP, "expp", true, 1, 1, 1},
    {D3DSIO_LOGP, "logp", true, 1, 1, 1},
    // The dynamic loops of the 3.0 profiles.
    {D3DSIO_BREAK, "break", false, 0, 3, 1},
    {D3DSIO_BREAKC, "breakc", false, 2, 3, 3},
    // Pixel shaders.
    {D3DSIO_CMP, "cmp", true, 3, 2, 1, true},
    {D3DSIO_DP2ADD, "dp2add", true, 3, 2, 2, true},
    {D3DSIO_TEX, "texld", true, 2, 2, 1, true},
    {D3DSIO_TEXKILL, "texkill", false, 1, 2, 1, true},
    {D3DSIO_DSX, "dsx", true, 1, 2, 2, true},
    {D3DSIO_DSY, "dsy", true, 1, 2, 2, true},
    {D3DSIO_TEXLDD, "texldd", true, 4, 2, 3, true},
    {D3DSIO_TEXLDL, "texldl", true, 2, 3, 2, true},
};

}  // namespace

// Expects the bare opcode: control and length bits must be masked off first, or nothing matches.
// The result points into the static table, so it stays valid and nobody frees it.
const Opcode* FindOpcode(DWORD op) {
    for (const Opcode& o : kOpcodes)
        if (o.op == op) return &o;
    return nullptr;
}

// An exact, case-sensitive match of the base name. Spellings with a suffix, such as mov_sat,
// texldp or breakc_gt, give nullptr until the suffix is taken off.
const Opcode* FindOpcode(std::string_view name) {
    for (const Opcode& o : kOpcodes)
        if (name == o.name) return &o;
    return nullptr;
}

}  // namespace umbra::shader
