// Vertex shader bytecode, versions 1.1 and 2.0: a validator that turns the
// token stream into decoded instructions (and refuses anything it cannot
// prove well-formed), and an interpreter that runs them for one vertex.
//
// [SECTION] Decoded form
// [SECTION] Validation
// [SECTION] Execution
#include "vertex_program.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace umbra::d3d9 {

// ---------------------------------------------------------------------------
// [SECTION] Decoded form

namespace {

constexpr unsigned kTemps = 12;
constexpr unsigned kInputs = 16;
constexpr unsigned kConstants = 256;
constexpr unsigned kIntConstants = 16;
constexpr unsigned kBoolConstants = 16;
constexpr unsigned kLabels = 16;
constexpr unsigned kMaxNesting = 4;

struct Source {
    uint8_t type = 0;
    uint16_t index = 0;
    uint8_t swizzle[4] = {0, 1, 2, 3};
    bool negate = false, absolute = false;
    bool relative = false;
    uint8_t relativeType = D3DSPR_ADDR;  // a0 or aL
    uint8_t relativeComponent = 0;
};

struct Destination {
    uint8_t type = 0;
    uint16_t index = 0;
    uint8_t mask = 0xF;
    bool saturate = false;
};

struct Instruction {
    uint16_t op = 0;
    Destination dst;
    Source src[3];
    int jump = -1;   // if: else/endif; else: endif; loop/rep: past the end; end of a loop: its start
    int label = -1;  // call/callnz/label: label number
};

}  // namespace

struct VertexProgram {
    DWORD version = 0;
    std::vector<Instruction> code;
    std::vector<VertexProgramInput> inputs;
    int labelAt[kLabels];  // instruction index of each label, -1 when absent
    std::vector<std::pair<unsigned, std::array<float, 4>>> defF;
    std::vector<std::pair<unsigned, std::array<int, 4>>> defI;
    std::vector<std::pair<unsigned, BOOL>> defB;
};

std::span<const VertexProgramInput> ProgramInputs(const VertexProgram& program) { return program.inputs; }

// Parameter tokens have bit 31 set, instruction tokens clear; only the
// literals of def, defi and defb are raw values that could look like either,
// so those instructions are stepped over whole.
size_t ShaderTokenCount(const DWORD* tokens, size_t maxTokens) {
    if (!tokens || maxTokens == 0) return 0;
    size_t i = 1;
    while (i < maxTokens) {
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

// ---------------------------------------------------------------------------
// [SECTION] Validation

namespace {

enum Kind : uint8_t { kArith, kMatrix, kFlow, kDcl, kDef, kNop };

struct OpInfo {
    uint16_t op;
    bool dst;
    uint8_t sources;
    uint8_t minMajor;  // 1: vs_1_1 and up, 2: vs_2_0 only
    uint8_t slots;
    Kind kind;
};

constexpr OpInfo kOps[] = {
    {D3DSIO_NOP, false, 0, 1, 1, kNop},     {D3DSIO_MOV, true, 1, 1, 1, kArith},
    {D3DSIO_ADD, true, 2, 1, 1, kArith},    {D3DSIO_SUB, true, 2, 1, 1, kArith},
    {D3DSIO_MAD, true, 3, 1, 1, kArith},    {D3DSIO_MUL, true, 2, 1, 1, kArith},
    {D3DSIO_RCP, true, 1, 1, 1, kArith},    {D3DSIO_RSQ, true, 1, 1, 1, kArith},
    {D3DSIO_DP3, true, 2, 1, 1, kArith},    {D3DSIO_DP4, true, 2, 1, 1, kArith},
    {D3DSIO_MIN, true, 2, 1, 1, kArith},    {D3DSIO_MAX, true, 2, 1, 1, kArith},
    {D3DSIO_SLT, true, 2, 1, 1, kArith},    {D3DSIO_SGE, true, 2, 1, 1, kArith},
    {D3DSIO_EXP, true, 1, 1, 10, kArith},   {D3DSIO_LOG, true, 1, 1, 10, kArith},
    {D3DSIO_LIT, true, 1, 1, 3, kArith},    {D3DSIO_DST, true, 2, 1, 1, kArith},
    {D3DSIO_LRP, true, 3, 2, 2, kArith},    {D3DSIO_FRC, true, 1, 1, 3, kArith},
    {D3DSIO_M4x4, true, 2, 1, 4, kMatrix},  {D3DSIO_M4x3, true, 2, 1, 3, kMatrix},
    {D3DSIO_M3x4, true, 2, 1, 4, kMatrix},  {D3DSIO_M3x3, true, 2, 1, 3, kMatrix},
    {D3DSIO_M3x2, true, 2, 1, 2, kMatrix},  {D3DSIO_CALL, false, 1, 2, 2, kFlow},
    {D3DSIO_CALLNZ, false, 2, 2, 3, kFlow}, {D3DSIO_LOOP, false, 2, 2, 3, kFlow},
    {D3DSIO_RET, false, 0, 2, 1, kFlow},    {D3DSIO_ENDLOOP, false, 0, 2, 2, kFlow},
    {D3DSIO_LABEL, false, 1, 2, 0, kFlow},  {D3DSIO_DCL, true, 0, 1, 0, kDcl},
    {D3DSIO_POW, true, 2, 2, 3, kArith},    {D3DSIO_CRS, true, 2, 2, 2, kArith},
    {D3DSIO_SGN, true, 3, 2, 3, kArith},    {D3DSIO_ABS, true, 1, 2, 1, kArith},
    {D3DSIO_NRM, true, 1, 2, 3, kArith},    {D3DSIO_SINCOS, true, 3, 2, 8, kArith},
    {D3DSIO_REP, false, 1, 2, 3, kFlow},    {D3DSIO_ENDREP, false, 0, 2, 2, kFlow},
    {D3DSIO_IF, false, 1, 2, 3, kFlow},     {D3DSIO_ELSE, false, 0, 2, 1, kFlow},
    {D3DSIO_ENDIF, false, 0, 2, 1, kFlow},  {D3DSIO_MOVA, true, 1, 2, 1, kArith},
    {D3DSIO_DEFB, true, 0, 2, 0, kDef},     {D3DSIO_DEFI, true, 0, 2, 0, kDef},
    {D3DSIO_EXPP, true, 1, 1, 1, kArith},   {D3DSIO_LOGP, true, 1, 1, 1, kArith},
    {D3DSIO_DEF, true, 0, 1, 0, kDef},
};

const OpInfo* FindOp(uint16_t op) {
    for (const OpInfo& o : kOps)
        if (o.op == op) return &o;
    return nullptr;
}

unsigned RegisterType(DWORD t) {
    return ((t & D3DSP_REGTYPE_MASK) >> D3DSP_REGTYPE_SHIFT) | ((t & D3DSP_REGTYPE_MASK2) >> D3DSP_REGTYPE_SHIFT2);
}

class Validator {
public:
    Validator(std::span<const DWORD> tokens, std::string* error) : t_(tokens), error_(error) {}

    std::shared_ptr<VertexProgram> Run() {
        auto p = std::make_shared<VertexProgram>();
        p_ = p.get();
        std::fill(std::begin(p->labelAt), std::end(p->labelAt), -1);
        if (t_.empty()) return Fail("the shader is empty");
        p->version = t_[0];
        if (p->version == D3DVS_VERSION(1, 1))
            major_ = 1;
        else if (p->version == D3DVS_VERSION(2, 0))
            major_ = 2;
        else
            return Fail("the version token is not vs_1_1 or vs_2_0");
        size_t i = 1;
        bool ended = false;
        while (i < t_.size()) {
            DWORD tok = t_[i];
            if (tok == D3DVS_END()) {
                ended = true;
                ++i;
                break;
            }
            uint16_t opcode = uint16_t(tok & D3DSI_OPCODE_MASK);
            if (opcode == D3DSIO_COMMENT) {
                if (tok & 0x80000000u) return Fail("bad comment token");
                size_t n = (tok & D3DSI_COMMENTSIZE_MASK) >> D3DSI_COMMENTSIZE_SHIFT;
                if (n > t_.size() - i - 1) return Fail("a comment runs past the end");
                i += 1 + n;
                continue;
            }
            if (!Instruction(i)) return nullptr;
        }
        if (!ended) return Fail("the end token is missing");
        if (i != t_.size()) return Fail("tokens follow the end token");
        if (slots_ > (major_ == 1 ? 128u : 256u)) return Fail("too many instructions");
        if (!CheckFlow()) return nullptr;
        return p;
    }

private:
    std::shared_ptr<VertexProgram> Fail(const char* why) {
        if (error_) *error_ = why;
        return nullptr;
    }
    bool Bad(const char* why) {
        if (error_) *error_ = why;
        return false;
    }

    bool Param(size_t at, DWORD& out) {
        if (at >= t_.size() || at >= end_) return Bad("an instruction is truncated");
        out = t_[at];
        if (!(out & 0x80000000u)) return Bad("a parameter token lacks its marker bit");
        return true;
    }

    bool Instruction(size_t& i) {
        DWORD tok = t_[i];
        uint16_t opcode = uint16_t(tok & D3DSI_OPCODE_MASK);
        if (tok & 0x80000000u) return Bad("an instruction token has its high bit set");
        if (tok & (D3DSI_COISSUE | D3DSHADER_INSTRUCTION_PREDICATED))
            return Bad("co-issue and predication are not allowed");
        const OpInfo* info = FindOp(opcode);
        if (!info) return Bad("unknown opcode");
        if (info->minMajor > major_) return Bad("an instruction is not available in this version");
        if ((tok & D3DSP_OPCODESPECIFICCONTROL_MASK) != 0) return Bad("unexpected instruction controls");
        unsigned length = (tok & D3DSI_INSTLENGTH_MASK) >> D3DSI_INSTLENGTH_SHIFT;
        // Version 2.0 states each instruction's length; 1.1 leaves it to the opcode.
        size_t start = i + 1;
        end_ = major_ >= 2 ? start + length : t_.size();
        if (major_ >= 2 && end_ > t_.size()) return Bad("an instruction is truncated");
        size_t at = start;
        ::umbra::d3d9::Instruction ins;
        ins.op = opcode;
        bool ok = true;
        switch (info->kind) {
        case kDcl: ok = Dcl(at); break;
        case kDef: ok = Def(opcode, at); break;
        default: ok = Operands(*info, at, ins); break;
        }
        if (!ok) return false;
        if (major_ >= 2 && at != end_) return Bad("an instruction's length does not match its operands");
        if (major_ == 1 && length != 0 && at != start + length)
            return Bad("an instruction's length does not match its operands");
        i = at;
        end_ = t_.size();
        if (info->kind == kDcl || info->kind == kDef) return true;
        if (info->kind == kNop) return true;
        slots_ += info->slots;
        p_->code.push_back(ins);
        return true;
    }

    bool Dcl(size_t& at) {
        DWORD usage, reg;
        if (!Param(at++, usage) || !Param(at++, reg)) return false;
        unsigned u = usage & 0x1F, index = (usage >> 16) & 0xF;
        if (u > D3DDECLUSAGE_SAMPLE) return Bad("unknown declaration usage");
        if (RegisterType(reg) != D3DSPR_INPUT) return Bad("only input registers are declared");
        unsigned r = reg & D3DSP_REGNUM_MASK;
        if (r >= kInputs) return Bad("input register out of range");
        if (!(reg & D3DSP_WRITEMASK_ALL)) return Bad("declaration without components");
        for (const VertexProgramInput& in : p_->inputs)
            if (in.reg == r) return Bad("an input register is declared twice");
        p_->inputs.push_back({r, BYTE(u), BYTE(index)});
        return true;
    }

    bool Def(uint16_t op, size_t& at) {
        DWORD reg;
        if (!Param(at++, reg)) return false;
        unsigned type = RegisterType(reg), r = reg & D3DSP_REGNUM_MASK;
        unsigned values = op == D3DSIO_DEFB ? 1 : 4;
        if (at + values > end_ || at + values > t_.size()) return Bad("an instruction is truncated");
        if (op == D3DSIO_DEF) {
            if (type != D3DSPR_CONST || r >= kConstants) return Bad("def needs a float constant register");
            std::array<float, 4> v;
            std::memcpy(v.data(), &t_[at], 16);
            p_->defF.push_back({r, v});
        } else if (op == D3DSIO_DEFI) {
            if (type != D3DSPR_CONSTINT || r >= kIntConstants) return Bad("defi needs an integer constant register");
            std::array<int, 4> v;
            std::memcpy(v.data(), &t_[at], 16);
            p_->defI.push_back({r, v});
        } else {
            if (type != D3DSPR_CONSTBOOL || r >= kBoolConstants) return Bad("defb needs a boolean constant register");
            p_->defB.push_back({r, BOOL(t_[at] != 0)});
        }
        at += values;
        return true;
    }

    bool DestinationOf(DWORD tok, uint16_t op, Destination& d) {
        d.type = uint8_t(RegisterType(tok));
        d.index = uint16_t(tok & D3DSP_REGNUM_MASK);
        d.mask = uint8_t((tok & D3DSP_WRITEMASK_ALL) >> 16);
        DWORD mod = tok & D3DSP_DSTMOD_MASK;
        if (mod & ~DWORD(D3DSPDM_SATURATE | D3DSPDM_PARTIALPRECISION)) return Bad("unsupported result modifier");
        d.saturate = (mod & D3DSPDM_SATURATE) != 0;
        if (tok & D3DSP_DSTSHIFT_MASK) return Bad("result shifts are not allowed in vertex shaders");
        if (tok & D3DVS_ADDRMODE_RELATIVE) return Bad("relative addressing of a destination");
        if (d.mask == 0) return Bad("empty write mask");
        bool toAddress = op == D3DSIO_MOVA || (major_ == 1 && op == D3DSIO_MOV && d.type == D3DSPR_ADDR);
        switch (d.type) {
        case D3DSPR_TEMP:
            if (d.index >= kTemps) return Bad("temporary register out of range");
            break;
        case D3DSPR_ADDR:
            if (!toAddress || d.index != 0) return Bad("the address register is written only by mova (mov in 1.1)");
            if (major_ == 1 && d.mask != 1) return Bad("vs_1_1 writes only a0.x");
            break;
        case D3DSPR_RASTOUT:
            if (d.index > D3DSRO_POINT_SIZE) return Bad("rasteriser output out of range");
            break;
        case D3DSPR_ATTROUT:
            if (d.index >= 2) return Bad("colour output out of range");
            break;
        case D3DSPR_TEXCRDOUT:
            if (d.index >= 8) return Bad("texture output out of range");
            break;
        default: return Bad("a register type that cannot be written");
        }
        if (op == D3DSIO_MOVA && d.type != D3DSPR_ADDR) return Bad("mova writes the address register");
        return true;
    }

    bool SourceOf(size_t& at, Source& s, unsigned allowedTypes) {
        DWORD tok;
        if (!Param(at++, tok)) return false;
        s.type = uint8_t(RegisterType(tok));
        s.index = uint16_t(tok & D3DSP_REGNUM_MASK);
        DWORD sw = (tok & D3DVS_SWIZZLE_MASK) >> D3DVS_SWIZZLE_SHIFT;
        for (int c = 0; c < 4; ++c) s.swizzle[c] = uint8_t((sw >> (2 * c)) & 3);
        DWORD mod = tok & D3DSP_SRCMOD_MASK;
        switch (mod) {
        case D3DSPSM_NONE: break;
        case D3DSPSM_NEG: s.negate = true; break;
        case D3DSPSM_ABS:
        case D3DSPSM_ABSNEG:
            if (major_ < 2) return Bad("abs modifier needs vs_2_0");
            s.absolute = true;
            s.negate = mod == D3DSPSM_ABSNEG;
            break;
        default: return Bad("unsupported source modifier");
        }
        if (!((allowedTypes >> s.type) & 1) || s.type > 31) return Bad("a register type that cannot be read here");
        if (tok & D3DVS_ADDRMODE_RELATIVE) {
            if (s.type != D3DSPR_CONST) return Bad("relative addressing of a register other than c");
            s.relative = true;
            if (major_ >= 2) {
                DWORD rel;
                if (!Param(at++, rel)) return false;
                unsigned rt = RegisterType(rel);
                if ((rt != D3DSPR_ADDR && rt != D3DSPR_LOOP) || (rel & D3DSP_REGNUM_MASK) != 0)
                    return Bad("relative addressing through a register other than a0 or aL");
                s.relativeType = uint8_t(rt);
                s.relativeComponent = uint8_t((rel >> D3DVS_SWIZZLE_SHIFT) & 3);
            }
        }
        unsigned limit = 0;
        switch (s.type) {
        case D3DSPR_TEMP: limit = kTemps; break;
        case D3DSPR_INPUT: limit = kInputs; break;
        case D3DSPR_CONST: limit = kConstants; break;
        case D3DSPR_CONSTINT: limit = kIntConstants; break;
        case D3DSPR_CONSTBOOL: limit = kBoolConstants; break;
        case D3DSPR_LOOP: limit = 1; break;
        case D3DSPR_LABEL: limit = kLabels; break;
        default: return Bad("a register type that cannot be read here");
        }
        if (s.index >= limit) return Bad("a source register index is out of range");
        return true;
    }

    bool Operands(const OpInfo& info, size_t& at, ::umbra::d3d9::Instruction& ins) {
        constexpr unsigned kArithSources = (1u << D3DSPR_TEMP) | (1u << D3DSPR_INPUT) | (1u << D3DSPR_CONST);
        if (info.dst) {
            DWORD tok;
            if (!Param(at++, tok)) return false;
            if (!DestinationOf(tok, info.op, ins.dst)) return false;
        }
        for (unsigned k = 0; k < info.sources; ++k) {
            unsigned allowed = kArithSources;
            switch (info.op) {
            case D3DSIO_CALL: allowed = 1u << D3DSPR_LABEL; break;
            case D3DSIO_CALLNZ: allowed = k == 0 ? 1u << D3DSPR_LABEL : 1u << D3DSPR_CONSTBOOL; break;
            case D3DSIO_LOOP: allowed = k == 0 ? 1u << D3DSPR_LOOP : 1u << D3DSPR_CONSTINT; break;
            case D3DSIO_REP: allowed = 1u << D3DSPR_CONSTINT; break;
            case D3DSIO_IF: allowed = 1u << D3DSPR_CONSTBOOL; break;
            case D3DSIO_LABEL: allowed = 1u << D3DSPR_LABEL; break;
            default: break;
            }
            if (!SourceOf(at, ins.src[k], allowed)) return false;
        }
        if (info.op == D3DSIO_CALL || info.op == D3DSIO_CALLNZ || info.op == D3DSIO_LABEL) ins.label = ins.src[0].index;
        if (info.kind == kMatrix && ins.src[1].type != D3DSPR_CONST && ins.src[1].type != D3DSPR_TEMP &&
            ins.src[1].type != D3DSPR_INPUT)
            return Bad("matrix operand of a bad type");
        if (info.kind == kMatrix) {
            unsigned rows = info.op == D3DSIO_M4x4 || info.op == D3DSIO_M3x4 ? 4 : (info.op == D3DSIO_M3x2 ? 2 : 3);
            const Source& m = ins.src[1];
            unsigned limit = m.type == D3DSPR_CONST ? kConstants : (m.type == D3DSPR_TEMP ? kTemps : kInputs);
            if (!m.relative && m.index + rows > limit) return Bad("matrix rows run past the last register");
        }
        return true;
    }

    // Blocks balance inside each routine, nest at most kMaxNesting loops deep,
    // calls name defined labels, and the call graph has no cycle.
    bool CheckFlow() {
        std::vector<::umbra::d3d9::Instruction>& code = p_->code;
        std::vector<int> stack;
        unsigned loops = 0;
        std::vector<std::vector<int>> calls(kLabels + 1);  // routine kLabels: the main program
        int routine = int(kLabels);
        for (int pc = 0; pc < int(code.size()); ++pc) {
            auto& ins = code[size_t(pc)];
            switch (ins.op) {
            case D3DSIO_IF: stack.push_back(pc); break;
            case D3DSIO_ELSE:
                if (stack.empty() || code[size_t(stack.back())].op != D3DSIO_IF || code[size_t(stack.back())].jump >= 0)
                    return Bad("else without if");
                code[size_t(stack.back())].jump = pc;
                stack.back() = pc;
                break;
            case D3DSIO_ENDIF: {
                if (stack.empty()) return Bad("endif without if");
                auto& open = code[size_t(stack.back())];
                if (open.op != D3DSIO_ELSE && !(open.op == D3DSIO_IF && open.jump < 0)) return Bad("endif without if");
                open.jump = pc;
                stack.pop_back();
                break;
            }
            case D3DSIO_LOOP:
            case D3DSIO_REP:
                if (++loops > kMaxNesting) return Bad("loops nest too deep");
                stack.push_back(pc);
                break;
            case D3DSIO_ENDLOOP:
            case D3DSIO_ENDREP: {
                uint16_t want = ins.op == D3DSIO_ENDLOOP ? D3DSIO_LOOP : D3DSIO_REP;
                if (stack.empty() || code[size_t(stack.back())].op != want) return Bad("a loop end without its start");
                code[size_t(stack.back())].jump = pc + 1;
                ins.jump = stack.back();
                stack.pop_back();
                --loops;
                break;
            }
            case D3DSIO_LABEL:
                if (!stack.empty()) return Bad("a label inside a block");
                if (p_->labelAt[ins.label] >= 0) return Bad("a label is defined twice");
                p_->labelAt[ins.label] = pc;
                routine = ins.label;
                break;
            case D3DSIO_CALL:
            case D3DSIO_CALLNZ: calls[size_t(routine)].push_back(ins.label); break;
            case D3DSIO_MOV:
            case D3DSIO_MOVA:
            default: break;
            }
            // Relative addressing through aL is only meaningful inside a loop.
            for (const Source& s : ins.src)
                if (s.relative && s.relativeType == D3DSPR_LOOP && loops == 0 && ins.op != D3DSIO_LOOP)
                    return Bad("aL used outside a loop");
        }
        if (!stack.empty()) return Bad("a block is not closed");
        for (auto& list : calls)
            for (int l : list)
                if (p_->labelAt[l] < 0) return Bad("a call to a missing label");
        // Cycle check by depth-first search over the labels.
        int state[kLabels + 1] = {};
        std::function<bool(int, unsigned)> visit = [&](int r, unsigned depth) {
            if (depth > kMaxNesting + 1) return false;
            if (state[r] == 1) return false;
            if (state[r] == 2) return true;
            state[r] = 1;
            for (int l : calls[size_t(r)])
                if (!visit(l, depth + 1)) return false;
            state[r] = 2;
            return true;
        };
        if (!visit(int(kLabels), 0)) return Bad("subroutine calls are recursive or nest too deep");
        return true;
    }

    std::span<const DWORD> t_;
    std::string* error_;
    VertexProgram* p_ = nullptr;
    unsigned major_ = 0;
    unsigned slots_ = 0;
    size_t end_ = 0;
};

}  // namespace

std::shared_ptr<const VertexProgram> CompileVertexProgram(std::span<const DWORD> tokens, std::string* error) {
    return Validator(tokens, error).Run();
}

// ---------------------------------------------------------------------------
// [SECTION] Execution

struct ProgramRunnerState {
    float f[kConstants][4];
    int i[kIntConstants][4];
    BOOL b[kBoolConstants];
};

ProgramRunner::ProgramRunner(const VertexProgram& program, const VertexProgramConstants& k)
    : program_(program), state_(std::make_unique<ProgramRunnerState>()) {
    ProgramRunnerState& s = *state_;
    if (k.f)
        std::memcpy(s.f, k.f, sizeof s.f);
    else
        std::memset(s.f, 0, sizeof s.f);
    if (k.i)
        std::memcpy(s.i, k.i, sizeof s.i);
    else
        std::memset(s.i, 0, sizeof s.i);
    if (k.b)
        std::memcpy(s.b, k.b, sizeof s.b);
    else
        std::memset(s.b, 0, sizeof s.b);
    for (auto& [r, v] : program.defF) std::memcpy(s.f[r], v.data(), 16);
    for (auto& [r, v] : program.defI) std::memcpy(s.i[r], v.data(), 16);
    for (auto& [r, v] : program.defB) s.b[r] = v;
}

ProgramRunner::~ProgramRunner() = default;

namespace {

struct Vec4 {
    float v[4];
};

struct Machine {
    const ProgramRunnerState& k;
    const float (*in)[4];
    float r[kTemps][4] = {};
    int a0[4] = {};
    int aL = 0;
    float out[3 + 2 + 8][4] = {};  // rastout 0-2, attrout 3-4, texcrdout 5-12
    bool major1;

    const float* Register(uint8_t type, int index) const {
        static const float kZero[4] = {0, 0, 0, 0};
        switch (type) {
        case D3DSPR_TEMP: return r[index];
        case D3DSPR_INPUT: return in[index];
        case D3DSPR_CONST: return index >= 0 && index < int(kConstants) ? k.f[index] : kZero;
        default: return kZero;
        }
    }

    Vec4 Read(const Source& s, int offset = 0) const {
        int index = s.index + offset;
        if (s.relative) index += s.relativeType == D3DSPR_LOOP ? aL : a0[s.relativeComponent];
        const float* p = Register(s.type, index);
        Vec4 o;
        for (int c = 0; c < 4; ++c) {
            float v = p[s.swizzle[c]];
            if (s.absolute) v = std::fabs(v);
            if (s.negate) v = -v;
            o.v[c] = v;
        }
        return o;
    }

    void Write(const Destination& d, const Vec4& value) {
        float* p;
        switch (d.type) {
        case D3DSPR_TEMP: p = r[d.index]; break;
        case D3DSPR_RASTOUT: p = out[d.index]; break;
        case D3DSPR_ATTROUT: p = out[3 + d.index]; break;
        case D3DSPR_TEXCRDOUT: p = out[5 + d.index]; break;
        case D3DSPR_ADDR:
            for (int c = 0; c < 4; ++c) {
                if (!(d.mask & (1 << c))) continue;
                float v = value.v[c];
                // vs_1_1 rounds down; mova of vs_2_0 rounds to nearest.
                float rv = major1 ? std::floor(v) : std::floor(v + 0.5f);
                a0[c] = int(std::clamp(rv, -1024.0f, 1024.0f));
            }
            return;
        default: return;
        }
        for (int c = 0; c < 4; ++c) {
            if (!(d.mask & (1 << c))) continue;
            float v = value.v[c];
            if (d.saturate) v = std::clamp(v, 0.0f, 1.0f);
            p[c] = v;
        }
    }
};

Vec4 Splat(float f) { return {{f, f, f, f}}; }
float Dot3(const Vec4& a, const Vec4& b) { return a.v[0] * b.v[0] + a.v[1] * b.v[1] + a.v[2] * b.v[2]; }
float Dot4(const Vec4& a, const Vec4& b) { return Dot3(a, b) + a.v[3] * b.v[3]; }

// Scalar operands use the component in the w position of their swizzle,
// which is the replicated one for the .x/.y/.z/.w forms.
float Scalar(const Vec4& a) { return a.v[3]; }

Vec4 Map(const Vec4& a, float (*f)(float)) { return {{f(a.v[0]), f(a.v[1]), f(a.v[2]), f(a.v[3])}}; }

}  // namespace

void ProgramRunner::Run(const float (*inputs)[4], VertexOutputs* o) const {
    const VertexProgram& p = program_;
    Machine m{*state_, inputs};
    m.major1 = p.version == D3DVS_VERSION(1, 1);
    struct Loop {
        int count, step, savedAL, start;
    } loops[kMaxNesting + 1];
    int loopDepth = 0;
    int callStack[kMaxNesting + 2];
    int callDepth = 0;
    int pc = 0;
    const int n = int(p.code.size());
    while (pc < n) {
        const Instruction& ins = p.code[size_t(pc)];
        const Source* s = ins.src;
        int next = pc + 1;
        switch (ins.op) {
        case D3DSIO_MOV:
        case D3DSIO_MOVA: m.Write(ins.dst, m.Read(s[0])); break;
        case D3DSIO_ADD: {
            Vec4 a = m.Read(s[0]), b = m.Read(s[1]);
            m.Write(ins.dst, {{a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2], a.v[3] + b.v[3]}});
            break;
        }
        case D3DSIO_SUB: {
            Vec4 a = m.Read(s[0]), b = m.Read(s[1]);
            m.Write(ins.dst, {{a.v[0] - b.v[0], a.v[1] - b.v[1], a.v[2] - b.v[2], a.v[3] - b.v[3]}});
            break;
        }
        case D3DSIO_MUL: {
            Vec4 a = m.Read(s[0]), b = m.Read(s[1]);
            m.Write(ins.dst, {{a.v[0] * b.v[0], a.v[1] * b.v[1], a.v[2] * b.v[2], a.v[3] * b.v[3]}});
            break;
        }
        case D3DSIO_MAD: {
            Vec4 a = m.Read(s[0]), b = m.Read(s[1]), c = m.Read(s[2]);
            Vec4 r;
            for (int i = 0; i < 4; ++i) r.v[i] = a.v[i] * b.v[i] + c.v[i];
            m.Write(ins.dst, r);
            break;
        }
        case D3DSIO_LRP: {
            Vec4 a = m.Read(s[0]), b = m.Read(s[1]), c = m.Read(s[2]);
            Vec4 r;
            for (int i = 0; i < 4; ++i) r.v[i] = a.v[i] * (b.v[i] - c.v[i]) + c.v[i];
            m.Write(ins.dst, r);
            break;
        }
        case D3DSIO_RCP: {
            float x = Scalar(m.Read(s[0]));
            m.Write(ins.dst, Splat(x == 1.0f ? 1.0f : 1.0f / x));
            break;
        }
        case D3DSIO_RSQ: {
            float x = std::fabs(Scalar(m.Read(s[0])));
            m.Write(ins.dst, Splat(x == 1.0f ? 1.0f : 1.0f / std::sqrt(x)));
            break;
        }
        case D3DSIO_DP3: m.Write(ins.dst, Splat(Dot3(m.Read(s[0]), m.Read(s[1])))); break;
        case D3DSIO_DP4: m.Write(ins.dst, Splat(Dot4(m.Read(s[0]), m.Read(s[1])))); break;
        case D3DSIO_MIN:
        case D3DSIO_MAX:
        case D3DSIO_SLT:
        case D3DSIO_SGE: {
            Vec4 a = m.Read(s[0]), b = m.Read(s[1]), r;
            for (int i = 0; i < 4; ++i) {
                switch (ins.op) {
                case D3DSIO_MIN: r.v[i] = a.v[i] < b.v[i] ? a.v[i] : b.v[i]; break;
                case D3DSIO_MAX: r.v[i] = a.v[i] >= b.v[i] ? a.v[i] : b.v[i]; break;
                case D3DSIO_SLT: r.v[i] = a.v[i] < b.v[i] ? 1.0f : 0.0f; break;
                default: r.v[i] = a.v[i] >= b.v[i] ? 1.0f : 0.0f; break;
                }
            }
            m.Write(ins.dst, r);
            break;
        }
        case D3DSIO_EXP: m.Write(ins.dst, Splat(std::exp2(Scalar(m.Read(s[0]))))); break;
        case D3DSIO_EXPP: {
            float x = Scalar(m.Read(s[0])), f = std::floor(x);
            m.Write(ins.dst, {{std::exp2(f), x - f, std::exp2(x), 1.0f}});
            break;
        }
        case D3DSIO_LOG: {
            float x = std::fabs(Scalar(m.Read(s[0])));
            m.Write(ins.dst, Splat(x != 0 ? std::log2(x) : -HUGE_VALF));
            break;
        }
        case D3DSIO_LOGP: {
            float x = std::fabs(Scalar(m.Read(s[0])));
            if (x == 0) {
                m.Write(ins.dst, {{-HUGE_VALF, 1.0f, -HUGE_VALF, 1.0f}});
            } else {
                int e;
                float mant = std::frexp(x, &e);  // x = mant · 2^e, mant in [0.5, 1)
                m.Write(ins.dst, {{float(e - 1), mant * 2.0f, std::log2(x), 1.0f}});
            }
            break;
        }
        case D3DSIO_LIT: {
            Vec4 a = m.Read(s[0]);
            float power = std::clamp(a.v[3], -128.0f, 128.0f);
            float y = a.v[0] > 0 ? a.v[0] : 0.0f;
            float z = (a.v[0] > 0 && a.v[1] > 0) ? std::pow(a.v[1], power) : 0.0f;
            m.Write(ins.dst, {{1.0f, y, z, 1.0f}});
            break;
        }
        case D3DSIO_DST: {
            Vec4 a = m.Read(s[0]), b = m.Read(s[1]);
            m.Write(ins.dst, {{1.0f, a.v[1] * b.v[1], a.v[2], b.v[3]}});
            break;
        }
        case D3DSIO_FRC: m.Write(ins.dst, Map(m.Read(s[0]), [](float x) { return x - std::floor(x); })); break;
        case D3DSIO_ABS: m.Write(ins.dst, Map(m.Read(s[0]), [](float x) { return std::fabs(x); })); break;
        case D3DSIO_SGN:
            m.Write(ins.dst, Map(m.Read(s[0]), [](float x) { return x > 0 ? 1.0f : (x < 0 ? -1.0f : 0.0f); }));
            break;
        case D3DSIO_M4x4:
        case D3DSIO_M4x3:
        case D3DSIO_M3x4:
        case D3DSIO_M3x3:
        case D3DSIO_M3x2: {
            bool four = ins.op == D3DSIO_M4x4 || ins.op == D3DSIO_M4x3;
            int rows = ins.op == D3DSIO_M4x4 || ins.op == D3DSIO_M3x4 ? 4 : (ins.op == D3DSIO_M3x2 ? 2 : 3);
            Vec4 a = m.Read(s[0]), r = m.Read(s[0]);
            for (int i = 0; i < rows; ++i) {
                Vec4 row = m.Read(s[1], i);
                r.v[i] = four ? Dot4(a, row) : Dot3(a, row);
            }
            Destination d = ins.dst;
            d.mask &= uint8_t((1 << rows) - 1);
            m.Write(d, r);
            break;
        }
        case D3DSIO_POW: {
            float x = std::fabs(Scalar(m.Read(s[0]))), y = Scalar(m.Read(s[1]));
            m.Write(ins.dst, Splat(std::pow(x, y)));
            break;
        }
        case D3DSIO_CRS: {
            Vec4 a = m.Read(s[0]), b = m.Read(s[1]);
            Destination d = ins.dst;
            d.mask &= 7;
            m.Write(d, {{a.v[1] * b.v[2] - a.v[2] * b.v[1], a.v[2] * b.v[0] - a.v[0] * b.v[2],
                         a.v[0] * b.v[1] - a.v[1] * b.v[0], 0.0f}});
            break;
        }
        case D3DSIO_NRM: {
            Vec4 a = m.Read(s[0]);
            float l = Dot3(a, a);
            float k = l > 0 ? 1.0f / std::sqrt(l) : 0.0f;
            m.Write(ins.dst, {{a.v[0] * k, a.v[1] * k, a.v[2] * k, a.v[3] * k}});
            break;
        }
        case D3DSIO_SINCOS: {
            float x = Scalar(m.Read(s[0]));
            Destination d = ins.dst;
            d.mask &= 3;
            m.Write(d, {{std::cos(x), std::sin(x), 0.0f, 0.0f}});
            break;
        }
        case D3DSIO_IF:
            if (!m.k.b[s[0].index]) next = ins.jump + 1;
            break;
        case D3DSIO_ELSE: next = ins.jump + 1; break;
        case D3DSIO_ENDIF: break;
        case D3DSIO_LOOP:
        case D3DSIO_REP: {
            const int* iv = m.k.i[ins.op == D3DSIO_LOOP ? s[1].index : s[0].index];
            int count = std::clamp(iv[0], 0, 255);
            if (count == 0 || loopDepth >= int(kMaxNesting)) {
                next = ins.jump;
                break;
            }
            loops[loopDepth++] = {count, ins.op == D3DSIO_LOOP ? iv[2] : 0, m.aL, pc + 1};
            if (ins.op == D3DSIO_LOOP) m.aL = iv[1];
            break;
        }
        case D3DSIO_ENDLOOP:
        case D3DSIO_ENDREP: {
            if (loopDepth == 0) break;
            Loop& l = loops[loopDepth - 1];
            if (--l.count > 0) {
                m.aL += l.step;
                next = l.start;
            } else {
                if (ins.op == D3DSIO_ENDLOOP) m.aL = l.savedAL;
                --loopDepth;
            }
            break;
        }
        case D3DSIO_CALL:
        case D3DSIO_CALLNZ:
            if (ins.op == D3DSIO_CALLNZ && !m.k.b[s[1].index]) break;
            if (callDepth >= int(kMaxNesting) + 1) break;
            callStack[callDepth++] = pc + 1;
            next = p.labelAt[ins.label] + 1;
            break;
        case D3DSIO_RET:
            if (callDepth == 0) {
                next = n;
                break;
            }
            next = callStack[--callDepth];
            break;
        case D3DSIO_LABEL: next = n; break;  // the main program ran into its subroutines
        default: break;
        }
        pc = next;
    }

    std::memcpy(o->position, m.out[0], 16);
    o->fog = m.out[1][0];
    o->pointSize = m.out[2][0];
    for (int c = 0; c < 4; ++c) {
        o->diffuse[c] = std::clamp(m.out[3][c], 0.0f, 1.0f);
        o->specular[c] = std::clamp(m.out[4][c], 0.0f, 1.0f);
    }
    for (int t = 0; t < 8; ++t) std::memcpy(o->texcoord[t], m.out[5 + t], 16);
}

void RunVertexProgram(const VertexProgram& program, const float (*inputs)[4], const VertexProgramConstants& constants,
                      VertexOutputs* outputs) {
    ProgramRunner(program, constants).Run(inputs, outputs);
}

}  // namespace umbra::d3d9
