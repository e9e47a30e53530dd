// Vertex programs, versions 1.1 to 3.0: the decoded bytecode (shader_code.h)
// with its inputs and outputs, and an interpreter that runs it for one
// vertex. A vertex runs alone, so every branch of the dynamic flow control of
// 2.x and 3.0 is an ordinary jump here.
//
// [SECTION] Compilation
// [SECTION] Execution
#include "vertex_program.h"

#include "sampler.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace umbra::d3d9 {

// ---------------------------------------------------------------------------
// [SECTION] Compilation

namespace {

constexpr unsigned kTemps = 32;
constexpr unsigned kInputs = 16;
constexpr unsigned kConstants = 256;
constexpr unsigned kIntConstants = 16;
constexpr unsigned kBoolConstants = 16;
constexpr unsigned kMaxNesting = 4;
constexpr unsigned kOutputRows = 13;  // before 3.0: oPos, oFog, oPts, oD0-oD1, oT0-oT7; in 3.0: o0-o11

}  // namespace

struct VertexProgram {
    ShaderCode code;
    std::vector<VertexProgramInput> inputs;
    std::vector<VertexProgramOutput> outputs;  // vs_3_0
};

std::span<const VertexProgramInput> ProgramInputs(const VertexProgram& program) { return program.inputs; }
std::span<const VertexProgramOutput> ProgramOutputs(const VertexProgram& program) { return program.outputs; }
bool WritesOutputRegisters(const VertexProgram& program) { return program.code.major >= 3; }

std::shared_ptr<const VertexProgram> CompileVertexProgram(std::span<const DWORD> tokens, std::string* error) {
    auto p = std::make_shared<VertexProgram>();
    if (!DecodeShader(tokens, ShaderStage::kVertex, p->code, error)) return nullptr;
    for (const ShaderDeclaration& d : p->code.declarations) {
        if (d.type == D3DSPR_INPUT) p->inputs.push_back({d.index, d.usage, d.usageIndex});
        if (d.type == D3DSPR_OUTPUT) p->outputs.push_back({d.index, d.mask, d.usage, d.usageIndex});
    }
    return p;
}

// ---------------------------------------------------------------------------
// [SECTION] Execution

struct ProgramRunnerState {
    float f[kConstants][4];
    int i[kIntConstants][4];
    BOOL b[kBoolConstants];
    const SamplerSetup* samplers = nullptr;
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
    s.samplers = k.samplers;
    const ShaderCode& c = program.code;
    for (auto& [r, v] : c.defF) std::memcpy(s.f[r], v.data(), 16);
    for (auto& [r, v] : c.defI) std::memcpy(s.i[r], v.data(), 16);
    for (auto& [r, v] : c.defB) s.b[r] = v;
}

ProgramRunner::~ProgramRunner() = default;

namespace {

struct Vec4 {
    float v[4];
};

// A comparison of ifc, breakc and setp.
bool Compares(uint8_t comparison, float a, float b) {
    switch (comparison) {
    case D3DSPC_GT: return a > b;
    case D3DSPC_EQ: return a == b;
    case D3DSPC_GE: return a >= b;
    case D3DSPC_LT: return a < b;
    case D3DSPC_NE: return a != b;
    case D3DSPC_LE: return a <= b;
    default: return false;
    }
}

struct Machine {
    const ProgramRunnerState& k;
    const float (*in)[4];
    bool major1, major3;
    float r[kTemps][4] = {};
    int a0[4] = {};
    int aL = 0;
    bool p[4] = {};
    float out[kOutputRows][4] = {};

    const float* Register(uint8_t type, int index) const {
        static const float kZero[4] = {0, 0, 0, 0};
        switch (type) {
        case D3DSPR_TEMP: return index >= 0 && index < int(kTemps) ? r[index] : kZero;
        case D3DSPR_INPUT: return index >= 0 && index < int(kInputs) ? in[index] : kZero;
        case D3DSPR_CONST: return index >= 0 && index < int(kConstants) ? k.f[index] : kZero;
        default: return kZero;
        }
    }

    int Relative(const ShaderSource& s) const { return s.relativeType == D3DSPR_LOOP ? aL : a0[s.relativeComponent]; }

    Vec4 Read(const ShaderSource& s, int offset = 0) const {
        int index = s.index + offset;
        if (s.relative) index += Relative(s);
        const float* v = Register(s.type, index);
        Vec4 o;
        for (int c = 0; c < 4; ++c) {
            float x = v[s.swizzle[c]];
            if (s.modifier == SourceModifier::kAbs || s.modifier == SourceModifier::kAbsNegate) x = std::fabs(x);
            if (s.modifier == SourceModifier::kNegate || s.modifier == SourceModifier::kAbsNegate) x = -x;
            o.v[c] = x;
        }
        return o;
    }

    // The predicate of component c of a predicated instruction.
    bool Predicate(const ShaderInstruction& ins, int c) const {
        const bool v = p[ins.predicate.swizzle[c]];
        return ins.predicate.modifier == SourceModifier::kNot ? !v : v;
    }

    // A replicated predicate or boolean that decides flow.
    bool Condition(const ShaderSource& s) const {
        if (s.type == D3DSPR_CONSTBOOL) return k.b[s.index] != FALSE;
        const bool v = p[s.swizzle[0]];
        return s.modifier == SourceModifier::kNot ? !v : v;
    }

    float* OutputRow(const ShaderDestination& d) {
        switch (d.type) {
        case D3DSPR_TEMP: return r[d.index];
        case D3DSPR_RASTOUT: return out[d.index];
        case D3DSPR_ATTROUT: return out[3 + d.index];
        case D3DSPR_TEXCRDOUT: {
            if (!major3) return out[5 + d.index];
            const int row = d.index + (d.relative ? aL : 0);
            return row >= 0 && row < 12 ? out[row] : nullptr;  // outside o0-o11: nothing is written
        }
        default: return nullptr;
        }
    }

    void Write(const ShaderInstruction& ins, const ShaderDestination& d, const Vec4& value) {
        unsigned mask = d.mask;
        if (ins.predicated)
            for (int c = 0; c < 4; ++c)
                if (!Predicate(ins, c)) mask &= ~(1u << c);
        if (d.type == D3DSPR_ADDR) {
            for (int c = 0; c < 4; ++c) {
                if (!(mask & (1u << c))) continue;
                // vs_1_1 rounds down; mova of vs_2_0 and later rounds to nearest.
                const float v = value.v[c];
                const float rv = major1 ? std::floor(v) : std::floor(v + 0.5f);
                a0[c] = int(std::clamp(rv, -1024.0f, 1024.0f));
            }
            return;
        }
        if (d.type == D3DSPR_PREDICATE) return;
        float* row = OutputRow(d);
        if (!row) return;
        for (int c = 0; c < 4; ++c) {
            if (!(mask & (1u << c))) continue;
            float v = value.v[c];
            if (d.saturate) v = std::clamp(v, 0.0f, 1.0f);
            row[c] = v;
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

// The fixed outputs of a vs_3_0 program from the semantics of its output
// registers: the position, the two colours, eight coordinate sets, fog and
// point size, which the fixed-function pixel stages and clipping read.
void MapOutputs(std::span<const VertexProgramOutput> outputs, const float (*o)[4], VertexOutputs& v) {
    std::memcpy(v.outputs, o, sizeof v.outputs);
    for (const VertexProgramOutput& d : outputs) {
        if (!d.mask) continue;
        const int first = std::countr_zero(unsigned(d.mask));
        float value[4] = {0, 0, 0, 1};
        for (int c = first, k = 0; c < 4; ++c, ++k)
            if (d.mask & (1u << c)) value[k] = o[d.reg][c];
        switch (d.usage) {
        case D3DDECLUSAGE_POSITION:
            if (d.usageIndex == 0) std::memcpy(v.position, value, sizeof value);
            break;
        case D3DDECLUSAGE_COLOR:
            if (d.usageIndex == 0) std::memcpy(v.diffuse, value, sizeof value);
            if (d.usageIndex == 1) std::memcpy(v.specular, value, sizeof value);
            break;
        case D3DDECLUSAGE_TEXCOORD:
            if (d.usageIndex < 8) std::memcpy(v.texcoord[d.usageIndex], value, sizeof value);
            break;
        case D3DDECLUSAGE_FOG: v.fog = value[0]; break;
        case D3DDECLUSAGE_PSIZE: v.pointSize = value[0]; break;
        default: break;
        }
    }
}

}  // namespace

void ProgramRunner::Run(const float (*inputs)[4], VertexOutputs* o) const {
    const ShaderCode& p = program_.code;
    Machine m{*state_, inputs, p.major == 1, p.major >= 3};
    struct Loop {
        int count, step, savedAL;
        bool counter;  // loop (with aL), not rep
        int start;
    } loops[kMaxNesting + 1];
    int loopDepth = 0;
    int callStack[kMaxNesting + 2];
    int callDepth = 0;
    int pc = 0;
    const int n = int(p.code.size());
    // Leaves the innermost loop for the instruction after its end.
    auto leaveLoop = [&](int end) {
        if (loopDepth == 0) return n;
        const Loop& l = loops[--loopDepth];
        if (l.counter) m.aL = l.savedAL;
        return end + 1;
    };
    while (pc < n) {
        const ShaderInstruction& ins = p.code[size_t(pc)];
        const ShaderSource* s = ins.src;
        int next = pc + 1;
        switch (ins.op) {
        case D3DSIO_MOV:
        case D3DSIO_MOVA: m.Write(ins, ins.dst, m.Read(s[0])); break;
        case D3DSIO_ADD:
        case D3DSIO_SUB:
        case D3DSIO_MUL:
        case D3DSIO_MIN:
        case D3DSIO_MAX:
        case D3DSIO_SLT:
        case D3DSIO_SGE: {
            const Vec4 a = m.Read(s[0]), b = m.Read(s[1]);
            Vec4 r;
            for (int i = 0; i < 4; ++i) {
                const float x = a.v[i], y = b.v[i];
                switch (ins.op) {
                case D3DSIO_ADD: r.v[i] = x + y; break;
                case D3DSIO_SUB: r.v[i] = x - y; break;
                case D3DSIO_MUL: r.v[i] = x * y; break;
                case D3DSIO_MIN: r.v[i] = x < y ? x : y; break;
                case D3DSIO_MAX: r.v[i] = x >= y ? x : y; break;
                case D3DSIO_SLT: r.v[i] = x < y ? 1.0f : 0.0f; break;
                default: r.v[i] = x >= y ? 1.0f : 0.0f; break;
                }
            }
            m.Write(ins, ins.dst, r);
            break;
        }
        case D3DSIO_MAD: {
            const Vec4 a = m.Read(s[0]), b = m.Read(s[1]), c = m.Read(s[2]);
            Vec4 r;
            for (int i = 0; i < 4; ++i) r.v[i] = a.v[i] * b.v[i] + c.v[i];
            m.Write(ins, ins.dst, r);
            break;
        }
        case D3DSIO_LRP: {
            const Vec4 a = m.Read(s[0]), b = m.Read(s[1]), c = m.Read(s[2]);
            Vec4 r;
            for (int i = 0; i < 4; ++i) r.v[i] = a.v[i] * (b.v[i] - c.v[i]) + c.v[i];
            m.Write(ins, ins.dst, r);
            break;
        }
        case D3DSIO_RCP: {
            const float x = Scalar(m.Read(s[0]));
            m.Write(ins, ins.dst, Splat(x == 1.0f ? 1.0f : 1.0f / x));
            break;
        }
        case D3DSIO_RSQ: {
            const float x = std::fabs(Scalar(m.Read(s[0])));
            m.Write(ins, ins.dst, Splat(x == 1.0f ? 1.0f : 1.0f / std::sqrt(x)));
            break;
        }
        case D3DSIO_DP3: m.Write(ins, ins.dst, Splat(Dot3(m.Read(s[0]), m.Read(s[1])))); break;
        case D3DSIO_DP4: m.Write(ins, ins.dst, Splat(Dot4(m.Read(s[0]), m.Read(s[1])))); break;
        case D3DSIO_EXP: m.Write(ins, ins.dst, Splat(std::exp2(Scalar(m.Read(s[0]))))); break;
        case D3DSIO_EXPP: {
            const float x = Scalar(m.Read(s[0])), f = std::floor(x);
            m.Write(ins, ins.dst, {{std::exp2(f), x - f, std::exp2(x), 1.0f}});
            break;
        }
        case D3DSIO_LOG: {
            const float x = std::fabs(Scalar(m.Read(s[0])));
            m.Write(ins, ins.dst, Splat(x != 0 ? std::log2(x) : -HUGE_VALF));
            break;
        }
        case D3DSIO_LOGP: {
            const float x = std::fabs(Scalar(m.Read(s[0])));
            if (x == 0) {
                m.Write(ins, ins.dst, {{-HUGE_VALF, 1.0f, -HUGE_VALF, 1.0f}});
            } else {
                int e;
                const float mant = std::frexp(x, &e);  // x = mant · 2^e, mant in [0.5, 1)
                m.Write(ins, ins.dst, {{float(e - 1), mant * 2.0f, std::log2(x), 1.0f}});
            }
            break;
        }
        case D3DSIO_LIT: {
            const Vec4 a = m.Read(s[0]);
            const float power = std::clamp(a.v[3], -128.0f, 128.0f);
            const float y = a.v[0] > 0 ? a.v[0] : 0.0f;
            const float z = (a.v[0] > 0 && a.v[1] > 0) ? std::pow(a.v[1], power) : 0.0f;
            m.Write(ins, ins.dst, {{1.0f, y, z, 1.0f}});
            break;
        }
        case D3DSIO_DST: {
            const Vec4 a = m.Read(s[0]), b = m.Read(s[1]);
            m.Write(ins, ins.dst, {{1.0f, a.v[1] * b.v[1], a.v[2], b.v[3]}});
            break;
        }
        case D3DSIO_FRC: m.Write(ins, ins.dst, Map(m.Read(s[0]), [](float x) { return x - std::floor(x); })); break;
        case D3DSIO_ABS: m.Write(ins, ins.dst, Map(m.Read(s[0]), [](float x) { return std::fabs(x); })); break;
        case D3DSIO_SGN:
            m.Write(ins, ins.dst, Map(m.Read(s[0]), [](float x) { return x > 0 ? 1.0f : (x < 0 ? -1.0f : 0.0f); }));
            break;
        case D3DSIO_M4x4:
        case D3DSIO_M4x3:
        case D3DSIO_M3x4:
        case D3DSIO_M3x3:
        case D3DSIO_M3x2: {
            const bool four = ins.op == D3DSIO_M4x4 || ins.op == D3DSIO_M4x3;
            const int rows = ins.op == D3DSIO_M4x4 || ins.op == D3DSIO_M3x4 ? 4 : (ins.op == D3DSIO_M3x2 ? 2 : 3);
            const Vec4 a = m.Read(s[0]);
            Vec4 r = a;
            for (int i = 0; i < rows; ++i) {
                const Vec4 row = m.Read(s[1], i);
                r.v[i] = four ? Dot4(a, row) : Dot3(a, row);
            }
            ShaderDestination d = ins.dst;
            d.mask &= uint8_t((1 << rows) - 1);
            m.Write(ins, d, r);
            break;
        }
        case D3DSIO_POW: {
            const float x = std::fabs(Scalar(m.Read(s[0]))), y = Scalar(m.Read(s[1]));
            m.Write(ins, ins.dst, Splat(std::pow(x, y)));
            break;
        }
        case D3DSIO_CRS: {
            const Vec4 a = m.Read(s[0]), b = m.Read(s[1]);
            ShaderDestination d = ins.dst;
            d.mask &= 7;
            m.Write(ins, d,
                    {{a.v[1] * b.v[2] - a.v[2] * b.v[1], a.v[2] * b.v[0] - a.v[0] * b.v[2],
                      a.v[0] * b.v[1] - a.v[1] * b.v[0], 0.0f}});
            break;
        }
        case D3DSIO_NRM: {
            const Vec4 a = m.Read(s[0]);
            const float l = Dot3(a, a);
            const float f = l > 0 ? 1.0f / std::sqrt(l) : 0.0f;
            m.Write(ins, ins.dst, {{a.v[0] * f, a.v[1] * f, a.v[2] * f, a.v[3] * f}});
            break;
        }
        case D3DSIO_SINCOS: {
            const float x = Scalar(m.Read(s[0]));
            ShaderDestination d = ins.dst;
            d.mask &= 3;
            m.Write(ins, d, {{std::cos(x), std::sin(x), 0.0f, 0.0f}});
            break;
        }
        case D3DSIO_SETP: {
            const Vec4 a = m.Read(s[0]), b = m.Read(s[1]);
            for (int c = 0; c < 4; ++c)
                if ((ins.dst.mask & (1u << c)) && (!ins.predicated || m.Predicate(ins, c)))
                    m.p[c] = Compares(ins.control, a.v[c], b.v[c]);
            break;
        }
        case D3DSIO_TEXLDL: {
            // The level of detail is the coordinate's w; the vertex stage has no derivatives.
            const Vec4 t = m.Read(s[0]);
            const SamplerSetup* sm = m.k.samplers ? &m.k.samplers[s[1].index] : nullptr;
            Vec4 r{{0, 0, 0, 1}};
            if (sm && sm->texture) {
                const Color4 c = SampleTextureAtLod(*sm, t.v, t.v[3]);
                r = {{c.r, c.g, c.b, c.a}};
            }
            m.Write(ins, ins.dst, r);
            break;
        }
        case D3DSIO_IF:
            if (!m.Condition(s[0])) next = ins.jump + 1;
            break;
        case D3DSIO_IFC:
            if (!Compares(ins.control, Scalar(m.Read(s[0])), Scalar(m.Read(s[1])))) next = ins.jump + 1;
            break;
        case D3DSIO_ELSE: next = ins.jump + 1; break;
        case D3DSIO_ENDIF: break;
        case D3DSIO_LOOP:
        case D3DSIO_REP: {
            const bool counter = ins.op == D3DSIO_LOOP;
            const int* iv = m.k.i[counter ? s[1].index : s[0].index];
            const int count = std::clamp(iv[0], 0, 255);
            if (count == 0 || loopDepth >= int(kMaxNesting)) {
                next = ins.jump;
                break;
            }
            loops[loopDepth++] = {count, counter ? iv[2] : 0, m.aL, counter, pc + 1};
            if (counter) m.aL = iv[1];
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
                next = leaveLoop(pc);
            }
            break;
        }
        case D3DSIO_BREAK: next = leaveLoop(ins.jump); break;
        case D3DSIO_BREAKC:
            if (Compares(ins.control, Scalar(m.Read(s[0])), Scalar(m.Read(s[1])))) next = leaveLoop(ins.jump);
            break;
        case D3DSIO_BREAKP:
            if (m.Condition(s[0])) next = leaveLoop(ins.jump);
            break;
        case D3DSIO_CALL:
        case D3DSIO_CALLNZ:
            if (ins.op == D3DSIO_CALLNZ && !m.Condition(s[1])) break;
            if (callDepth >= int(kMaxNesting) + 1) break;
            callStack[callDepth++] = pc + 1;
            next = p.labelAt[size_t(ins.label)] + 1;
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

    if (m.major3) {
        std::memset(o, 0, sizeof *o);
        MapOutputs(program_.outputs, m.out, *o);
        return;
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
