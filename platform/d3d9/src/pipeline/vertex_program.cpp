// Vertex programs, versions 1.1 to 3.0: the decoded bytecode (shader_code.h)
// with its inputs and outputs, and an interpreter that runs it for one
// vertex, or for a batch of vertices side by side when the program's flow is
// the same for all (one dispatch per instruction for the batch, the lanes'
// arithmetic in loops the compiler vectorises). A vertex alone takes every
// branch of the dynamic flow control of 2.x and 3.0 as an ordinary jump.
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

// Checks and decodes vertex shader bytecode, then interprets it for one vertex or for a batch held
// side by side. CompileVertexProgram yields the decoded program; a ProgramRunner adds the draw's
// constants, overlaid with those the program defines, and decides once whether its flow allows
// batches. Run and RunBatch both end in Execute, which keeps the registers of its lanes in a
// Machine of its own, steps through the instructions, and at the end turns the output rows into
// VertexOutputs. Runs share no changing state, since the constants are only read.
constexpr unsigned kTemps = 32;
constexpr unsigned kInputs = 16;
constexpr unsigned kConstants = 256;
constexpr unsigned kIntConstants = 16;
constexpr unsigned kBoolConstants = 16;
constexpr unsigned kMaxNesting = 4;
constexpr unsigned kOutputRows = 13;  // before 3.0: oPos, oFog, oPts, oD0-oD1, oT0-oT7; in 3.0: o0-o11

}  // namespace

// What compiling leaves for later runs: the decoded instructions, and the declared registers split
// into inputs and outputs so that callers can bind them by usage.
struct VertexProgram {
    ShaderCode code;
    std::vector<VertexProgramInput> inputs;
    std::vector<VertexProgramOutput> outputs;  // vs_3_0
};

// The spans point into the program, so they must not outlive it.
std::span<const VertexProgramInput> ProgramInputs(const VertexProgram& program) { return program.inputs; }
std::span<const VertexProgramOutput> ProgramOutputs(const VertexProgram& program) { return program.outputs; }
bool WritesOutputRegisters(const VertexProgram& program) { return program.code.major >= 3; }

// Returns null when decoding fails, with `error` handed on to the decoder.
std::shared_ptr<const VertexProgram> CompileVertexProgram(std::span<const DWORD> tokens, std::string* error) {
    auto p = std::make_shared<VertexProgram>();
    if (!DecodeShader(tokens, ShaderStage::kVertex, p->code, error)) return nullptr;
    for (const ShaderDeclaration& d : p->code.declarations) {
        // The declarations of other register types, such as samplers, aren't listed.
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
    // Kept as a pointer, unlike the constants, which are copied; the samplers must outlive the
    // runner.
    const SamplerSetup* samplers = nullptr;
};

// Whether every branch of the program is the same for every vertex: flow
// decided by constants only, so that vertices can run side by side.
static bool FlowIsUniform(const ShaderCode& c) {
    // Loop and rep need no test here, as their counts come from integer constants. A single
    // vertex-dependent branch anywhere makes the answer false, even if it would never be reached.
    for (const ShaderInstruction& ins : c.code) {
        switch (ins.op) {
        // These compare registers or test a predicate, both of which can differ between vertices.
        case D3DSIO_IFC:
        case D3DSIO_BREAKC:
        case D3DSIO_BREAKP: return false;
        case D3DSIO_IF:
            // The other form of this instruction tests a predicate, which setp computes per
            // vertex.
            if (ins.src[0].type != D3DSPR_CONSTBOOL) return false;
            break;
        case D3DSIO_CALLNZ:
            // The condition is the second source; the first names the label.
            if (ins.src[1].type != D3DSPR_CONSTBOOL) return false;
            break;
        default: break;
        }
    }
    return true;
}

ProgramRunner::ProgramRunner(const VertexProgram& program, const VertexProgramConstants& k)
    : program_(program), state_(std::make_unique<ProgramRunnerState>()), batches_(FlowIsUniform(program.code)) {
    ProgramRunnerState& s = *state_;
    // A null array stands for all zeros. A given one must hold the full register file, since its
    // whole size is copied.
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
    // The program's own definitions come after the draw's constants, because a constant defined in
    // the shader takes precedence over one set from outside.
    for (auto& [r, v] : c.defF) std::memcpy(s.f[r], v.data(), 16);
    for (auto& [r, v] : c.defI) std::memcpy(s.i[r], v.data(), 16);
    for (auto& [r, v] : c.defB) s.b[r] = v;
}

// Placed after the definition of ProgramRunnerState, which the unique_ptr must see complete to
// delete it.
ProgramRunner::~ProgramRunner() = default;

namespace {

// A comparison of ifc, breakc and setp.
bool Compares(uint8_t comparison, float a, float b) {
    // With a NaN on either side only the "not equal" comparison holds, and an unknown code is
    // false.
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

// The program run for N vertices side by side: every register holds its
// four components lane by lane, and every instruction does its work for all
// lanes before the next. N is 1 for a vertex alone, which may take any
// branch; more lanes run only programs whose flow is uniform (FlowIsUniform),
// and each lane computes exactly what it would alone.
template <int N>
struct Lanes {
    // Component first, then lane, so that the inner loops run over adjacent floats.
    float v[4][N];
};

// Gives one scalar per lane to all four components, as dot products and scalar instructions do.
template <int N>
Lanes<N> Splat(const float (&f)[N]) {
    Lanes<N> o;
    for (int c = 0; c < 4; ++c)
        for (int l = 0; l < N; ++l) o.v[c][l] = f[l];
    return o;
}

// The registers of one execution. Execute fills the first four members by position, so their order
// matters; the rest start at zero, and a register the program never wrote therefore reads as 0.
// The constants and inputs are borrowed and must outlive the machine.
template <int N>
struct Machine {
    using Reg = float[4][N];
    const ProgramRunnerState& k;
    const Reg* in;
    bool major1, major3;
    Reg r[kTemps] = {};
    // The address register, separate for each lane, while aL below is shared because loops run
    // alike in all lanes.
    int a0[4][N] = {};
    int aL = 0;
    // The predicate register, written by setp alone.
    bool p[4][N] = {};
    // Before 3.0 the rows are 0 position, 1 fog, 2 point size, 3 and 4 colours, and 5 to 12
    // coordinates; in 3.0 a row is the output register of the same number.
    Reg out[kOutputRows] = {};

    int Relative(const ShaderSource& s, int lane) const {
        return s.relativeType == D3DSPR_LOOP ? aL : a0[s.relativeComponent][lane];
    }

    // The register a source names (at `index`), lane by lane, or a constant's
    // four floats, the same for every lane.
    const Reg* Lane(uint8_t type, int index) const {
        // Null means "not held per lane", which sends Read on to Uniform, also for a temporary or
        // an input with an index out of range.
        switch (type) {
        case D3DSPR_TEMP: return index >= 0 && index < int(kTemps) ? &r[index] : nullptr;
        case D3DSPR_INPUT: return index >= 0 && index < int(kInputs) ? &in[index] : nullptr;
        default: return nullptr;
        }
    }
    const float* Uniform(uint8_t type, int index) const {
        // Whatever isn't a constant in range reads as zeros, so a relative index may run off
        // either end: c[a0.x + 250] with a0.x = 10 asks for register 260 and gets 0.
        static const float kZero[4] = {0, 0, 0, 0};
        return type == D3DSPR_CONST && index >= 0 && index < int(kConstants) ? k.f[index] : kZero;
    }

    // Fetches an operand as a copy, with swizzle and modifier applied. Because it is a copy, an
    // instruction may write the register it reads: mov r0.xy, r0.yx swaps the two. `offset` steps
    // through consecutive registers for the rows of a matrix.
    Lanes<N> Read(const ShaderSource& s, int offset = 0) const {
        Lanes<N> o;
        const int base = s.index + offset;
        if (s.relative && s.relativeType != D3DSPR_LOOP) {
            // a0 may differ from lane to lane.
            for (int l = 0; l < N; ++l) {
                const int index = base + a0[s.relativeComponent][l];
                if (const Reg* lane = Lane(s.type, index)) {
                    for (int c = 0; c < 4; ++c) o.v[c][l] = (*lane)[s.swizzle[c]][l];
                } else {
                    const float* u = Uniform(s.type, index);
                    for (int c = 0; c < 4; ++c) o.v[c][l] = u[s.swizzle[c]];
                }
            }
        } else {
            // The index is the same for all lanes here, so the register is looked up once and
            // copied in loops over the lanes.
            const int index = base + (s.relative ? aL : 0);
            if (const Reg* lane = Lane(s.type, index)) {
                for (int c = 0; c < 4; ++c)
                    for (int l = 0; l < N; ++l) o.v[c][l] = (*lane)[s.swizzle[c]][l];
            } else {
                const float* u = Uniform(s.type, index);
                for (int c = 0; c < 4; ++c)
                    for (int l = 0; l < N; ++l) o.v[c][l] = u[s.swizzle[c]];
            }
        }
        // The absolute value is taken before the sign is flipped, so that the combined modifier
        // gives -|x|.
        if (s.modifier == SourceModifier::kAbs || s.modifier == SourceModifier::kAbsNegate)
            for (auto& c : o.v)
                for (float& x : c) x = std::fabs(x);
        if (s.modifier == SourceModifier::kNegate || s.modifier == SourceModifier::kAbsNegate)
            for (auto& c : o.v)
                for (float& x : c) x = -x;
        return o;
    }

    // The predicate of component c of a predicated instruction.
    bool Predicate(const ShaderInstruction& ins, int c, int lane) const {
        // The swizzle may replicate one predicate component, so that a single test guards all
        // four.
        const bool v = p[ins.predicate.swizzle[c]][lane];
        return ins.predicate.modifier == SourceModifier::kNot ? !v : v;
    }

    // A replicated predicate or boolean that decides flow: for several
    // lanes only a boolean constant, which is the same for all.
    bool Condition(const ShaderSource& s) const {
        if (s.type == D3DSPR_CONSTBOOL) return k.b[s.index] != FALSE;
        // Lane 0 is enough: a program whose flow tests a predicate fails FlowIsUniform and runs
        // with one lane.
        const bool v = p[s.swizzle[0]][0];
        return s.modifier == SourceModifier::kNot ? !v : v;
    }

    // Finds the row a destination names, or null for one that writes nothing. Colours start at row
    // 3 and coordinates at row 5, so oT2 is row 7.
    Reg* OutputRow(const ShaderDestination& d) {
        switch (d.type) {
        case D3DSPR_TEMP: return &r[d.index];
        case D3DSPR_RASTOUT: return &out[d.index];
        case D3DSPR_ATTROUT: return &out[3 + d.index];
        // The output registers of 3.0 share this type's number with the older coordinate outputs,
        // so the version decides which is meant. Only the 3.0 form may be indexed by aL.
        case D3DSPR_TEXCRDOUT: {
            if (!major3) return &out[5 + d.index];
            const int row = d.index + (d.relative ? aL : 0);
            return row >= 0 && row < 12 ? &out[row] : nullptr;  // outside o0-o11: nothing is written
        }
        default: return nullptr;
        }
    }

    // Stores a result through the write mask, the predicate and the saturation, in that order of
    // choice; components or lanes left out keep their old value.
    void Write(const ShaderInstruction& ins, const ShaderDestination& d, const Lanes<N>& value) {
        // The setp case writes the predicate itself, since it stores booleans.
        if (d.type == D3DSPR_PREDICATE) return;
        for (int c = 0; c < 4; ++c) {
            if (!(d.mask & (1u << c))) continue;
            bool write[N];
            for (int l = 0; l < N; ++l) write[l] = !ins.predicated || Predicate(ins, c, l);
            if (d.type == D3DSPR_ADDR) {
                // vs_1_1 rounds down; mova of vs_2_0 and later rounds to nearest.
                for (int l = 0; l < N; ++l) {
                    const float v = value.v[c][l];
                    // 2.75 gives 2 in vs_1_1 and 3 with mova; a half goes up, so mova turns -1.5
                    // into -1.
                    const float rv = major1 ? std::floor(v) : std::floor(v + 0.5f);
                    // An address held at 1024 or -1024 still puts a constant index outside 0 to
                    // 255, so the read gives zeros as the unclamped one would.
                    if (write[l]) a0[c][l] = int(std::clamp(rv, -1024.0f, 1024.0f));
                }
                continue;
            }
            Reg* row = OutputRow(d);
            if (!row) return;
            for (int l = 0; l < N; ++l) {
                float v = value.v[c][l];
                // Saturation applies to register results but not to addresses, which were handled
                // above.
                if (d.saturate) v = std::clamp(v, 0.0f, 1.0f);
                if (write[l]) (*row)[c][l] = v;
            }
        }
    }
};

// The result must not overlap the operands: Dot4 fills it with the three-component sum first and
// reads their w afterwards.
template <int N>
void Dot3(const Lanes<N>& a, const Lanes<N>& b, float (&out)[N]) {
    for (int l = 0; l < N; ++l) out[l] = a.v[0][l] * b.v[0][l] + a.v[1][l] * b.v[1][l] + a.v[2][l] * b.v[2][l];
}
template <int N>
void Dot4(const Lanes<N>& a, const Lanes<N>& b, float (&out)[N]) {
    Dot3(a, b, out);
    for (int l = 0; l < N; ++l) out[l] = out[l] + a.v[3][l] * b.v[3][l];
}

// Applies f to every component of every lane.
template <int N, class F>
Lanes<N> Map(const Lanes<N>& a, F f) {
    Lanes<N> o;
    for (int c = 0; c < 4; ++c)
        for (int l = 0; l < N; ++l) o.v[c][l] = f(a.v[c][l]);
    return o;
}

// A scalar instruction: f of each lane's operand in the w position of its
// swizzle (the replicated one for the .x/.y/.z/.w forms), given to all four
// components.
template <int N, class F>
Lanes<N> ScalarOp(const Lanes<N>& a, F f) {
    float r[N];
    for (int l = 0; l < N; ++l) r[l] = f(a.v[3][l]);
    return Splat(r);
}

// The fixed outputs of a vs_3_0 program from the semantics of its output
// registers: the position, the two colours, eight coordinate sets, fog and
// point size, which the fixed-function pixel stages and clipping read.
void MapOutputs(std::span<const VertexProgramOutput> outputs, const float (*o)[4], VertexOutputs& v) {
    // The registers are also passed on as they are, beside the fixed fields picked out below.
    std::memcpy(v.outputs, o, sizeof v.outputs);
    for (const VertexProgramOutput& d : outputs) {
        // An empty mask has no first component to start from.
        if (!d.mask) continue;
        // The components are moved down so that the first one declared becomes x: a mask of yz
        // gives (y, z, 0, 1), and a fog value declared in w still arrives in value[0].
        const int first = std::countr_zero(unsigned(d.mask));
        float value[4] = {0, 0, 0, 1};
        for (int c = first, k = 0; c < 4; ++c, ++k)
            if (d.mask & (1u << c)) value[k] = o[d.reg][c];
        // A usage or index not listed leaves its fixed field alone, which Execute has zeroed.
        // Colours are not clamped here, in contrast to the versions before 3.0.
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

// Runs the program for N vertices: in[reg][component][lane] are their
// registers v0-v15; outputs are written for lanes [0, count).
template <int N>
void Execute(const VertexProgram& program, const ProgramRunnerState& state, const float (*in)[4][N], int count,
             VertexOutputs* o) {
    const ShaderCode& p = program.code;
    Machine<N> m{state, in, p.major == 1, p.major >= 3};
    // One active loop: the passes left, the step of aL, and the value of aL to restore for the
    // loop around it.
    struct Loop {
        int count, step, savedAL;
        bool counter;  // loop (with aL), not rep
        // The first instruction of the body, where each further pass begins.
        int start;
    } loops[kMaxNesting + 1];
    int loopDepth = 0;
    // Holds the index of the instruction to return to for each active call.
    int callStack[kMaxNesting + 2];
    int callDepth = 0;
    int pc = 0;
    const int n = int(p.code.size());
    // Leaves the innermost loop for the instruction after its end.
    auto leaveLoop = [&](int end) {
        // A break with no loop around it ends the program.
        if (loopDepth == 0) return n;
        const Loop& l = loops[--loopDepth];
        // Only loop sets aL; after a rep it must keep the value of the enclosing loop.
        if (l.counter) m.aL = l.savedAL;
        return end + 1;
    };
    // Lane 0's scalar operand: the flow of a vertex alone.
    auto scalar0 = [&](const ShaderSource& s) { return m.Read(s).v[3][0]; };
    // Each instruction goes to the next one unless its case sets `next`. The program ends when the
    // counter reaches n, which is how several cases below stop it.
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
            // Both operands are copied before the write, so the destination may be one of them.
            const Lanes<N> a = m.Read(s[0]), b = m.Read(s[1]);
            Lanes<N> r;
            for (int c = 0; c < 4; ++c) {
                const float* x = a.v[c];
                const float* y = b.v[c];
                float* z = r.v[c];
                switch (ins.op) {
                case D3DSIO_ADD:
                    for (int l = 0; l < N; ++l) z[l] = x[l] + y[l];
                    break;
                case D3DSIO_SUB:
                    for (int l = 0; l < N; ++l) z[l] = x[l] - y[l];
                    break;
                case D3DSIO_MUL:
                    for (int l = 0; l < N; ++l) z[l] = x[l] * y[l];
                    break;
                case D3DSIO_MIN:
                    // A NaN makes the comparison false and the second operand is taken, so a NaN
                    // in the first is dropped and one in the second is kept. The maximum below
                    // behaves alike.
                    for (int l = 0; l < N; ++l) z[l] = x[l] < y[l] ? x[l] : y[l];
                    break;
                case D3DSIO_MAX:
                    for (int l = 0; l < N; ++l) z[l] = x[l] >= y[l] ? x[l] : y[l];
                    break;
                case D3DSIO_SLT:
                    for (int l = 0; l < N; ++l) z[l] = x[l] < y[l] ? 1.0f : 0.0f;
                    break;
                default:
                    for (int l = 0; l < N; ++l) z[l] = x[l] >= y[l] ? 1.0f : 0.0f;
                    break;
                }
            }
            m.Write(ins, ins.dst, r);
            break;
        }
        case D3DSIO_MAD: {
            const Lanes<N> a = m.Read(s[0]), b = m.Read(s[1]), c = m.Read(s[2]);
            Lanes<N> r;
            for (int i = 0; i < 4; ++i)
                for (int l = 0; l < N; ++l) r.v[i][l] = a.v[i][l] * b.v[i][l] + c.v[i][l];
            m.Write(ins, ins.dst, r);
            break;
        }
        case D3DSIO_LRP: {
            const Lanes<N> a = m.Read(s[0]), b = m.Read(s[1]), c = m.Read(s[2]);
            Lanes<N> r;
            // The first operand is the weight of the second: 0.25, 8 and 4 give 0.25 · (8 - 4) + 4
            // = 5.
            for (int i = 0; i < 4; ++i)
                for (int l = 0; l < N; ++l) r.v[i][l] = a.v[i][l] * (b.v[i][l] - c.v[i][l]) + c.v[i][l];
            m.Write(ins, ins.dst, r);
            break;
        }
        case D3DSIO_RCP:
            // Zero gives an infinity with the sign of the zero.
            m.Write(ins, ins.dst, ScalarOp(m.Read(s[0]), [](float x) { return x == 1.0f ? 1.0f : 1.0f / x; }));
            break;
        case D3DSIO_RSQ:
            m.Write(ins, ins.dst, ScalarOp(m.Read(s[0]), [](float x) {
                        // The sign is dropped before the root, so -4 gives 0.5 rather than NaN;
                        // zero gives infinity.
                        x = std::fabs(x);
                        return x == 1.0f ? 1.0f : 1.0f / std::sqrt(x);
                    }));
            break;
        case D3DSIO_DP3:
        case D3DSIO_DP4: {
            float d[N];
            if (ins.op == D3DSIO_DP3)
                Dot3(m.Read(s[0]), m.Read(s[1]), d);
            else
                Dot4(m.Read(s[0]), m.Read(s[1]), d);
            m.Write(ins, ins.dst, Splat(d));
            break;
        }
        // The full-precision power of two goes to all components, unlike the four different
        // results of expp below.
        case D3DSIO_EXP: m.Write(ins, ins.dst, ScalarOp(m.Read(s[0]), [](float x) { return std::exp2(x); })); break;
        case D3DSIO_EXPP: {
            const Lanes<N> a = m.Read(s[0]);
            Lanes<N> r;
            for (int l = 0; l < N; ++l) {
                // The power is also given in two parts, the whole exponent and the fraction: 2.5
                // gives (4, 0.5, 5.657, 1).
                const float x = a.v[3][l], f = std::floor(x);
                r.v[0][l] = std::exp2(f);
                r.v[1][l] = x - f;
                r.v[2][l] = std::exp2(x);
                r.v[3][l] = 1.0f;
            }
            m.Write(ins, ins.dst, r);
            break;
        }
        case D3DSIO_LOG:
            m.Write(ins, ins.dst, ScalarOp(m.Read(s[0]), [](float x) {
                        x = std::fabs(x);
                        // Zero is answered with negative infinity directly; a negative operand
                        // takes the logarithm of its magnitude.
                        return x != 0 ? std::log2(x) : -HUGE_VALF;
                    }));
            break;
        case D3DSIO_LOGP: {
            const Lanes<N> a = m.Read(s[0]);
            Lanes<N> r;
            for (int l = 0; l < N; ++l) {
                const float x = std::fabs(a.v[3][l]);
                // The result for zero, replaced below for other values.
                float v[4] = {-HUGE_VALF, 1.0f, -HUGE_VALF, 1.0f};
                if (x != 0) {
                    int e;
                    const float mant = std::frexp(x, &e);  // x = mant · 2^e, mant in [0.5, 1)
                    // frexp's mantissa lies in [0.5, 1), so it is doubled and the exponent lowered
                    // by one to bring it into [1, 2): 12 is 0.75 · 2^4 and gives (3, 1.5, 3.585,
                    // 1).
                    v[0] = float(e - 1), v[1] = mant * 2.0f, v[2] = std::log2(x);
                }
                for (int c = 0; c < 4; ++c) r.v[c][l] = v[c];
            }
            m.Write(ins, ins.dst, r);
            break;
        }
        case D3DSIO_LIT: {
            const Lanes<N> a = m.Read(s[0]);
            Lanes<N> r;
            for (int l = 0; l < N; ++l) {
                // Lighting factors from x (diffuse), y (specular base) and w (its power), with the
                // power held to ±128. The specular term needs both x and y positive, which also
                // keeps pow from a zero or negative base: (0.5, 0.5, 0, 2) gives (1, 0.5, 0.25,
                // 1).
                const float power = std::clamp(a.v[3][l], -128.0f, 128.0f);
                r.v[0][l] = 1.0f;
                r.v[1][l] = a.v[0][l] > 0 ? a.v[0][l] : 0.0f;
                r.v[2][l] = (a.v[0][l] > 0 && a.v[1][l] > 0) ? std::pow(a.v[1][l], power) : 0.0f;
                r.v[3][l] = 1.0f;
            }
            m.Write(ins, ins.dst, r);
            break;
        }
        case D3DSIO_DST: {
            const Lanes<N> a = m.Read(s[0]), b = m.Read(s[1]);
            Lanes<N> r;
            for (int l = 0; l < N; ++l) {
                // Builds a distance vector from (-, d², d², -) and (-, 1/d, -, 1/d). For d = 2, 4
                // · 0.5 gives d in y, and the result is (1, 2, 4, 0.5).
                r.v[0][l] = 1.0f;
                r.v[1][l] = a.v[1][l] * b.v[1][l];
                r.v[2][l] = a.v[2][l];
                r.v[3][l] = b.v[3][l];
            }
            m.Write(ins, ins.dst, r);
            break;
        }
        // The floor rounds down for negative values too, so -0.25 gives 0.75 and never a negative
        // fraction.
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
            // The first digit of the name is the length of the dot products, the second the number
            // of rows: m4x3 takes three four-component products.
            const bool four = ins.op == D3DSIO_M4x4 || ins.op == D3DSIO_M4x3;
            const int rows = ins.op == D3DSIO_M4x4 || ins.op == D3DSIO_M3x4 ? 4 : (ins.op == D3DSIO_M3x2 ? 2 : 3);
            const Lanes<N> a = m.Read(s[0]);
            Lanes<N> r = a;
            for (int i = 0; i < rows; ++i) {
                // The rows are consecutive registers: a matrix at c4 with three rows uses c4, c5
                // and c6. The vector is read once before the loop, and nothing is written until
                // all rows are done, so the destination may be the vector's register.
                const Lanes<N> row = m.Read(s[1], i);
                if (four)
                    Dot4(a, row, r.v[i]);
                else
                    Dot3(a, row, r.v[i]);
            }
            ShaderDestination d = ins.dst;
            // Components beyond the row count still hold the copy of the vector and must not be
            // written: three rows leave the mask 7, which is xyz.
            d.mask &= uint8_t((1 << rows) - 1);
            m.Write(ins, d, r);
            break;
        }
        case D3DSIO_POW: {
            const Lanes<N> a = m.Read(s[0]), b = m.Read(s[1]);
            float r[N];
            // The base loses its sign, so a negative one doesn't give NaN for a fractional
            // exponent.
            for (int l = 0; l < N; ++l) r[l] = std::pow(std::fabs(a.v[3][l]), b.v[3][l]);
            m.Write(ins, ins.dst, Splat(r));
            break;
        }
        case D3DSIO_CRS: {
            const Lanes<N> a = m.Read(s[0]), b = m.Read(s[1]);
            Lanes<N> r;
            for (int l = 0; l < N; ++l) {
                r.v[0][l] = a.v[1][l] * b.v[2][l] - a.v[2][l] * b.v[1][l];
                r.v[1][l] = a.v[2][l] * b.v[0][l] - a.v[0][l] * b.v[2][l];
                r.v[2][l] = a.v[0][l] * b.v[1][l] - a.v[1][l] * b.v[0][l];
                r.v[3][l] = 0.0f;
            }
            ShaderDestination d = ins.dst;
            // A cross product has no w, so that component of the destination keeps its value.
            d.mask &= 7;
            m.Write(ins, d, r);
            break;
        }
        case D3DSIO_NRM: {
            const Lanes<N> a = m.Read(s[0]);
            float len[N];
            Dot3(a, a, len);
            Lanes<N> r;
            for (int l = 0; l < N; ++l) {
                // The length comes from xyz, but w is scaled by the same factor: (3, 0, 4, 10)
                // gives (0.6, 0, 0.8, 2). A zero length gives zeros instead of a division by zero.
                const float f = len[l] > 0 ? 1.0f / std::sqrt(len[l]) : 0.0f;
                for (int c = 0; c < 4; ++c) r.v[c][l] = a.v[c][l] * f;
            }
            m.Write(ins, ins.dst, r);
            break;
        }
        case D3DSIO_SINCOS: {
            const Lanes<N> a = m.Read(s[0]);
            Lanes<N> r;
            for (int l = 0; l < N; ++l) {
                const float x = a.v[3][l];
                r.v[0][l] = std::cos(x);
                r.v[1][l] = std::sin(x);
                r.v[2][l] = r.v[3][l] = 0.0f;
            }
            ShaderDestination d = ins.dst;
            // The cosine goes to x and the sine to y; z and w of the destination are left alone.
            d.mask &= 3;
            m.Write(ins, d, r);
            break;
        }
        case D3DSIO_SETP: {
            const Lanes<N> a = m.Read(s[0]), b = m.Read(s[1]);
            for (int c = 0; c < 4; ++c) {
                // The mask is tested here because this case does not go through Write.
                if (!(ins.dst.mask & (1u << c))) continue;
                for (int l = 0; l < N; ++l)
                    if (!ins.predicated || m.Predicate(ins, c, l))
                        m.p[c][l] = Compares(ins.control, a.v[c][l], b.v[c][l]);
            }
            break;
        }
        case D3DSIO_TEXLDL: {
            // The level of detail is the coordinate's w; the vertex stage has no derivatives.
            const Lanes<N> t = m.Read(s[0]);
            // The second source names the sampler by its index.
            const SamplerSetup* sm = m.k.samplers ? &m.k.samplers[s[1].index] : nullptr;
            Lanes<N> r;
            for (int l = 0; l < N; ++l) {
                // Without samplers or without a texture the result is opaque black.
                float v[4] = {0, 0, 0, 1};
                if (sm && sm->texture) {
                    const float coords[4] = {t.v[0][l], t.v[1][l], t.v[2][l], t.v[3][l]};
                    const Color4 c = SampleTextureAtLod(*sm, coords, coords[3]);
                    v[0] = c.r, v[1] = c.g, v[2] = c.b, v[3] = c.a;
                }
                for (int c = 0; c < 4; ++c) r.v[c][l] = v[c];
            }
            m.Write(ins, ins.dst, r);
            break;
        }
        case D3DSIO_IF:
            // Goes one past the jump target. If that is an else, running it would skip the very
            // block that is due now.
            if (!m.Condition(s[0])) next = ins.jump + 1;
            break;
        case D3DSIO_IFC:
            if (!Compares(ins.control, scalar0(s[0]), scalar0(s[1]))) next = ins.jump + 1;
            break;
        // Reached only by running to the end of the first block, so the other block is passed
        // over.
        case D3DSIO_ELSE: next = ins.jump + 1; break;
        case D3DSIO_ENDIF: break;
        case D3DSIO_LOOP:
        case D3DSIO_REP: {
            const bool counter = ins.op == D3DSIO_LOOP;
            // The integer constant holds the count, the first aL and its step. For loop it is the
            // second source, as the first names aL itself.
            const int* iv = m.k.i[counter ? s[1].index : s[0].index];
            const int count = std::clamp(iv[0], 0, 255);
            if (count == 0 || loopDepth >= int(kMaxNesting)) {
                next = ins.jump;
                break;
            }
            // A rep stores a step of 0, so the shared end of loops below leaves aL unchanged for
            // it. The old aL must be saved before the next line replaces it.
            loops[loopDepth++] = {count, counter ? iv[2] : 0, m.aL, counter, pc + 1};
            if (counter) m.aL = iv[1];
            break;
        }
        case D3DSIO_ENDLOOP:
        case D3DSIO_ENDREP: {
            if (loopDepth == 0) break;
            Loop& l = loops[loopDepth - 1];
            // Counts the pass just finished. An integer constant of (3, 1, 2) runs the body three
            // times, with aL at 1, 3 and 5.
            if (--l.count > 0) {
                m.aL += l.step;
                next = l.start;
            } else {
                // This instruction is the loop's end, so execution goes on right after it.
                next = leaveLoop(pc);
            }
            break;
        }
        case D3DSIO_BREAK: next = leaveLoop(ins.jump); break;
        case D3DSIO_BREAKC:
            if (Compares(ins.control, scalar0(s[0]), scalar0(s[1]))) next = leaveLoop(ins.jump);
            break;
        case D3DSIO_BREAKP:
            if (m.Condition(s[0])) next = leaveLoop(ins.jump);
            break;
        case D3DSIO_CALL:
        case D3DSIO_CALLNZ:
            if (ins.op == D3DSIO_CALLNZ && !m.Condition(s[1])) break;
            // A call nested deeper than the stack holds is skipped, and execution goes on behind
            // it.
            if (callDepth >= int(kMaxNesting) + 1) break;
            callStack[callDepth++] = pc + 1;
            // Enters behind the label, since running into a label ends the program.
            next = p.labelAt[size_t(ins.label)] + 1;
            break;
        case D3DSIO_RET:
            // A return outside any call is the end of the main program.
            if (callDepth == 0) {
                next = n;
                break;
            }
            next = callStack[--callDepth];
            break;
        case D3DSIO_LABEL: next = n; break;  // the main program ran into its subroutines
        // Other instructions have no effect at run time.
        default: break;
        }
        pc = next;
    }

    // All N lanes were computed, but only the first `count` hold vertices, so the caller's array
    // needs no room for the rest.
    for (int l = 0; l < count; ++l) {
        float row[kOutputRows][4];
        // Gathers one lane's outputs into ordinary float4 rows.
        for (unsigned i = 0; i < kOutputRows; ++i)
            for (int c = 0; c < 4; ++c) row[i][c] = m.out[i][c][l];
        VertexOutputs& v = o[l];
        if (m.major3) {
            // Fields for which the program declares no output must read as zero rather than as
            // leftovers of the caller's memory.
            std::memset(&v, 0, sizeof v);
            MapOutputs(program.outputs, row, v);
            continue;
        }
        std::memcpy(v.position, row[0], 16);
        v.fog = row[1][0];
        v.pointSize = row[2][0];
        for (int c = 0; c < 4; ++c) {
            // Before 3.0 the colours are clamped to [0, 1] on output; the coordinates, fog and
            // point size are passed on as written.
            v.diffuse[c] = std::clamp(row[3][c], 0.0f, 1.0f);
            v.specular[c] = std::clamp(row[4][c], 0.0f, 1.0f);
        }
        for (int t = 0; t < 8; ++t) std::memcpy(v.texcoord[t], row[5 + t], 16);
    }
}

}  // namespace

void ProgramRunner::Run(const float (*inputs)[4], VertexOutputs* o) const {
    // Adds the lane index the interpreter expects, here with a single lane. The caller must supply
    // all 16 registers, used or not.
    float in[kInputs][4][1];
    for (unsigned i = 0; i < kInputs; ++i)
        for (int c = 0; c < 4; ++c) in[i][c][0] = inputs[i][c];
    Execute<1>(program_, *state_, in, 1, o);
}

void ProgramRunner::RunBatch(const float (*inputs)[4][kBatch], int count, VertexOutputs* outputs) const {
    // `count` may be at most kBatch. The lanes beyond it are still computed, so their inputs must
    // be initialised even though their results are dropped.
    if (batches_) {
        Execute<kBatch>(program_, *state_, inputs, count, outputs);
        return;
    }
    // The flow may differ between these vertices, so each is taken out of the batch and run alone,
    // with the same results at a higher cost.
    for (int l = 0; l < count; ++l) {
        float in[kInputs][4];
        for (unsigned i = 0; i < kInputs; ++i)
            for (int c = 0; c < 4; ++c) in[i][c] = inputs[i][c][l];
        Run(in, outputs + l);
    }
}

// Builds a runner for a single vertex, copying all the constants each time; for many vertices, one
// ProgramRunner kept across them avoids that.
void RunVertexProgram(const VertexProgram& program, const float (*inputs)[4], const VertexProgramConstants& constants,
                      VertexOutputs* outputs) {
    ProgramRunner(program, constants).Run(inputs, outputs);
}

}  // namespace umbra::d3d9
