// Code generation, the execution phase: runs the entry function of a
// `compile <profile>` expression at compile time and records what is left
// for the vertex or the pixel to do as IR, which assemble.cpp turns into
// bytecode. Pixel shaders compare and select with cmp (they have no slt and
// sge), fetch from samplers, take derivatives, and discard through one kill
// condition that branches flattened into selects carry as a variable.
//
// [SECTION] values    what an expression evaluates to: constants known now, or
//                     components of registers; matrices as columns, structs as fields
// [SECTION] emitter   instructions over virtual temporaries, literals and uniforms
// [SECTION] operators arithmetic, comparisons and intrinsics on values
// [SECTION] execution statements run at compile time: functions inlined, loops
//                     unrolled, branches on unknown conditions flattened into selects
//                     (a break or continue under one leaves the loop or the
//                     iteration for the lanes that took it: they keep what they had);
//                     in vs_3_0 and ps_3_0 a loop whose condition is known only
//                     when it runs goes round as rep, leaving by breakc
// [SECTION] entry     the entry point's inputs, uniform arguments and outputs
//
// Matrices use column-major packing: register base+c holds column c, so that
// mul(v, M) is one dp4 per column and SetMatrix uploads the transpose of a
// row-vector matrix.
#include "effect/hlsl.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

namespace umbra::fx {

namespace {

// ---------------------------------------------------------------- [SECTION] values

// Register components, read through a logical selection of up to four.
struct Operand {
    RegFile file = RegFile::Temp;
    int index = 0;
    // Logical component i of the value reads register component comp[i], so a swizzle or a picked
    // component costs no instruction: .zx of a vector in register 5 is index 5 with comp {2, 0}.
    // Entries at or past the value's count carry no meaning.
    std::array<uint8_t, 4> comp = {0, 1, 2, 3};
    // One sign covers the whole operand. Gather can therefore join components into a single
    // operand only when their signs agree as well as their registers.
    bool neg = false;
};

// An evaluated expression. Vectors and scalars are `count` components, each
// either known (`known`) or taken from `reg`. Matrices hold their columns in
// `parts`, structs their fields and arrays their elements.
struct Val {
    // Undefined is a leaf that nothing has written yet. Select lets the other side replace it,
    // Defined turns it into zeros when an expression reads it, and Run emits no output for it,
    // which is how an output that was not assigned is noticed.
    enum class Kind { Undefined, Const, Reg, Composite } kind = Kind::Undefined;
    int count = 0;
    std::array<float, 4> known = {0, 0, 0, 0};
    Operand reg;
    std::vector<Val> parts;

    // Only four numbers are stored, yet count takes the full size of the span, so callers must
    // pass four at most. Larger lists go through FromComponents, which cuts them into vectors
    // first.
    static Val Const(std::span<const float> v) {
        Val r;
        r.kind = Kind::Const;
        r.count = static_cast<int>(v.size());
        for (size_t i = 0; i < v.size() && i < 4; ++i) r.known[i] = v[i];
        return r;
    }
    static Val Scalar(float f) { return Const(std::span<const float>(&f, 1)); }
    // The operand keeps its identity swizzle and a positive sign, so the value is the first
    // `count` components of the register.
    static Val Reg(RegFile file, int index, int count) {
        Val r;
        r.kind = Kind::Reg;
        r.count = count;
        r.reg.file = file;
        r.reg.index = index;
        return r;
    }
    bool IsConst() const { return kind == Kind::Const; }
};

// Decides where an instruction can be saved: Select, Stage and CopyInto emit nothing for equal
// values. Floats compare by their bits, so 0 and -0 differ and a NaN equals the same NaN. Two
// temporaries holding the same number count as different, which costs a move or a select but
// changes no result.
bool SameVal(const Val& a, const Val& b) {
    if (a.kind != b.kind || a.count != b.count) return false;
    switch (a.kind) {
    case Val::Kind::Undefined: return true;
    case Val::Kind::Const:
        for (int i = 0; i < a.count; ++i)
            if (std::memcmp(&a.known[i], &b.known[i], sizeof(float)) != 0) return false;
        return true;
    case Val::Kind::Reg:
        if (a.reg.file != b.reg.file || a.reg.index != b.reg.index || a.reg.neg != b.reg.neg) return false;
        for (int i = 0; i < a.count; ++i)
            if (a.reg.comp[i] != b.reg.comp[i]) return false;
        return true;
    case Val::Kind::Composite:
        if (a.parts.size() != b.parts.size()) return false;
        for (size_t i = 0; i < a.parts.size(); ++i)
            if (!SameVal(a.parts[i], b.parts[i])) return false;
        return true;
    }
    return false;
}

// Component i of a scalar or vector value, as a scalar.
Val Component(const Val& v, int i) {
    // A scalar stands for a vector of any width, so component 2 of a scalar is its only component.
    // For wider values i must lie below the count, which is not checked here.
    if (v.count == 1) i = 0;
    if (v.kind == Val::Kind::Const) return Val::Scalar(v.known[i]);
    // An undefined component becomes the constant 0, so what comes out of here is a constant or a
    // register and Gather needs no third case. A matrix has no register of its own: callers pick
    // the column from `parts` first and pass that.
    if (v.kind == Val::Kind::Undefined) return Val::Scalar(0);
    Val r = v;
    r.count = 1;
    r.reg.comp[0] = v.reg.comp[i];
    return r;
}

Val UndefinedOf(const Type& t);

// ---------------------------------------------------------------- [SECTION] emitter

struct Semantic;

// One object compiles one shader by running its statements against env_, where each variable maps
// to its present Val. Known numbers fold on the way, and operations on registers append to code_.
// A result goes to a fresh temporary, so a Val taken earlier keeps its meaning after its variable
// is assigned again. The exception is the held temporaries of RepLoop, which are rewritten at the
// end of each run.
class CodeGen {
public:
    // The result of FindProfile is dereferenced at once, so the profile must be one it knows.
    // GenerateShader rejects profiles that cannot run before it builds this object.
    CodeGen(Profile profile, bool uniformParameters, Diagnostics& d)
        : profile_(profile), target_(*FindProfile(profile)), pixel_(IsPixelProfile(profile)),
          uniformParameters_(uniformParameters), diag_(d) {}

    // Good for one call per object: on success the instructions, literals, inputs and outputs are
    // moved into the program handed to Assemble, and the environment still holds the values of the
    // finished run.
    std::optional<CompiledShader> Run(const Expr& compile);

private:
    // Errors
    void Error(SourceLoc at, int code, const std::string& message) {
        // Only the first error is reported. Later ones would mostly follow from the placeholder
        // values that the first one left behind, so they set the flag again and say nothing.
        if (!failed_) diag_.Error(at, code, message);
        failed_ = true;
    }

    // Emitter
    int NewTemp() { return tempCount_++; }
    IrSource SourceFor(const Val& v, std::span<const int> slots);
    // An instruction past the limit is dropped, not appended, and the error sets failed_, on which
    // Eval and Exec stop. Callers need no check of their own, but the Val they return may then
    // name a temporary that nothing wrote.
    void Emit(DWORD op, RegFile file, int index, int mask, std::vector<IrSource> src, DWORD control = 0) {
        // Far beyond any profile's limit: stop before the program grows without bound.
        if (code_.size() >= kMaxWork) {
            Error(at_, ERR_LIMIT,
                  "the shader is far too long (more than " + std::to_string(kMaxWork) +
                      " instructions before optimisation)");
            return;
        }
        code_.push_back({op, file, index, mask, std::move(src), control});
    }
    Val Componentwise(DWORD op, std::span<const Val> args, int count);
    Val PerComponent(DWORD op, const Val& a);
    Val Gather(std::span<const Val> scalars);

    // Operators
    Val Broadcast(const Val& v, int count);
    // The arithmetic below works on scalars and vectors. A scalar operand is replicated to the
    // width of the other one, and two constant operands fold without touching code_. Matrices are
    // taken apart into columns by Binary, CallIntrinsic and MulIntrinsic before they get here; Neg
    // and Select also walk composites themselves.
    Val Add(const Val& a, const Val& b);
    Val Sub(const Val& a, const Val& b);
    Val Mul(const Val& a, const Val& b);
    Val Mad(const Val& a, const Val& b, const Val& c);
    Val Div(const Val& a, const Val& b);
    Val Neg(const Val& a);
    Val Min(const Val& a, const Val& b);
    Val Max(const Val& a, const Val& b);
    Val Slt(const Val& a, const Val& b);
    Val Sge(const Val& a, const Val& b);
    Val Rcp(const Val& a);
    Val Rsq(const Val& a);
    Val Exp2(const Val& a);
    Val Log2(const Val& a);
    Val Frac(const Val& a);
    Val Dot(const Val& a, const Val& b);
    Val Equal(const Val& a, const Val& b);
    Val ToBool(const Val& v, const Type& t);
    Val Not(const Val& v, const Type& t);
    Val Select(const Val& cond, const Val& a, const Val& b);
    Val Trunc(const Val& a);
    Val Sin(const Val& a);
    // cos(x) = sin(x + pi/2), so the range reduction and the polynomial of Sin serve both. A
    // constant argument stays constant through Add and folds in Sin.
    Val Cos(const Val& a) { return Sin(Add(a, Val::Scalar(std::numbers::pi_v<float> / 2))); }
    Val Acos(const Val& a);
    Val Atan2(const Val& y, const Val& x);
    Val Determinant(const Val& m, int n);
    Val Convert(const Val& v, const Type& from, const Type& to);
    Val Shape(const Val& v, const Type& from, const Type& to);
    Val Fill(const Val& scalar, const Type& from, const Type& to);
    Val Binary(const std::string& op, const Val& a, const Val& b, const Type& at, const Type& bt, const Type& result,
               SourceLoc loc);
    Val MulIntrinsic(const Val& a, const Val& b, const Type& at, const Type& bt);
    Val CallIntrinsic(const Expr& e, std::vector<Val> args);
    Val Fetch(const Expr& e, const std::vector<Val>& args);
    int SamplerRegister(const VarDecl* v);
    bool PlaceSamplers();
    Val InputOf(const Type& t, const std::string& semantic, SourceLoc loc, const std::string& param,
                const std::string& function);
    struct OutputSlot {
        std::pair<RegFile, int> reg;
        int width;  // 4, or 1 for the scalar outputs (fog, point size, depth)
    };
    std::optional<OutputSlot> OutputOf(const Semantic& s);
    void Kill(const Val& v);
    void Discard(const Val& condition);

    // Execution
    enum class Flow { Normal, Return, Break, Continue };
    // One frame per call being inlined. A Return statement leaves its value in `result`, and an if
    // that was flattened selects between the results of its two sides there.
    struct Frame {
        const FunctionDecl* function;
        Val result;
        // Counts the loops being run within this call only. It starts at 0 in a callee, so an
        // early return in a function called from a loop is treated as a return of that function
        // and not as a jump of the caller's loop.
        int loopDepth = 0;
    };
    Val ReadVar(const VarDecl* v, SourceLoc loc);
    Val Uniform(const VarDecl* v, SourceLoc loc);
    Val UniformValue(const Type& t, int& reg);
    Val Eval(const Expr& e);
    Val EvalCall(const Expr& e);
    Val DynamicIndex(const Expr& e, const Val& array, const Val& index);
    Val Inline(const FunctionDecl& f, std::vector<Val> args, SourceLoc loc);
    void Store(const Expr& target, const Val& value, const Type& valueType);
    Val Replace(const Val& whole, const Expr& path, size_t depth, const Val& value);
    Val InitialValue(const VarDecl& v);
    Flow Exec(std::vector<const Stmt*> seq);
    Flow Loop(const Stmt& s);
    // Lanes that left an unrolled loop's iteration (continue) or the loop
    // (break) under conditions not known at compile time: where any left,
    // and the variables as each lane had them when it left.
    struct Jump {
        // While this is false, cond and env mean nothing. TakeJumps puts the whole record back to
        // that state once the lanes have their values.
        bool any = false;
        // 1 in the lanes that left, 0 in the others. Several jumps of one kind are joined with
        // Max, so it stays within 0 and 1.
        Val cond;
        std::map<const VarDecl*, Val> env;
    };
    // Conditions from conditionDepth onwards belong to branches inside this loop, and they alone
    // narrow down a jump. Branches around the loop are left out, because their own merge picks the
    // right side for the lanes once the loop is done.
    struct LoopJumps {
        size_t conditionDepth;  // conditions_ around the loop itself
        Jump breaks, continues;
    };
    void RecordJump(Flow flow, const Val& cond, const std::map<const VarDecl*, Val>& env);
    void TakeJumps(Jump& jumps);
    const VarDecl* UniformCount(const Stmt& s) const;
    Flow CountedLoop(const Stmt& s, const VarDecl* count);
    Flow DynamicLoop(const Stmt& s);
    Flow RepLoop(const Stmt& s, const IrSource& counter, std::vector<const VarDecl*> carried, bool dynamic);
    void BreakWhere(const Val& cond, DWORD comparison);
    Val Materialize(const Val& v);
    Val Stage(const Val& now, const Val& held);
    void CopyInto(const Val& target, const Val& value);
    Val FlattenedInit(const Expr& list, const Type& t);
    std::vector<Val> Flatten(const Val& v, const Type& t);
    Val FromComponents(std::span<const Val> comps, BaseType from, const Type& t);

    Profile profile_;
    const ProfileInfo& target_;
    bool pixel_;
    bool uniformParameters_;  // uniform parameters without a value are constants of the shader
    Diagnostics& diag_;
    // Once set it stays set. Eval then returns undefined values of the right shape and Exec
    // returns at once, so the compile unwinds without emitting more and Run gives up at its next
    // check.
    bool failed_ = false;

    // Sources name uniforms, literals and loop counters by their position in the tables below.
    // Samplers are also positions, in samplers_, until PlaceSamplers rewrites them to the real
    // register numbers.
    std::vector<IrInstr> code_;
    int tempCount_ = 0;
    // Registers are only appended, and components already filled keep their place, because
    // instructions emitted earlier refer to them by register and swizzle.
    std::vector<std::array<float, 4>> literals_;
    std::vector<int> literalUsed_;  // components filled per literal register
    // The present value of each variable met so far: locals, parameters, static globals once
    // touched, and the discard variable. It can be copied as a whole, which is how Exec runs both
    // sides of an unknown if from the same starting point and how a jump remembers what its lanes
    // held.
    std::map<const VarDecl*, Val> env_;
    std::map<const VarDecl*, std::pair<int, int>> uniforms_;  // first virtual register, count
    // The next free virtual register. Uniforms take theirs when they are first read, so one that
    // the shader does not use takes none.
    int uniformRegisters_ = 0;
    std::vector<IrInput> inputs_;
    std::vector<IrOutput> outputs_;         // vs_3_0
    std::vector<SamplerBinding> samplers_;  // in the order they were first read
    // Where a pixel is discarded: 1 or 0, a variable of the environment that
    // flattened branches merge as any other; texkill reads it at the end.
    VarDecl discard_;
    int flattened_ = 0;                            // branches flattened around the code being run
    std::vector<const VarDecl*> intUniforms_;      // the uniforms that count loops, by integer register
    std::vector<std::array<int, 4>> intLiterals_;  // integer registers that defi fills, after the uniforms'
    // Innermost call last. Exec reaches the function being run, its result and its loop depth
    // through back(), so Inline must have pushed a frame before any statement runs.
    std::vector<Frame> frames_;
    std::vector<LoopJumps> loopJumps_;           // one per unrolled loop being run, innermost last
    std::vector<Val> conditions_;                // of the flattened branches around the code being run that jump
    std::vector<const FunctionDecl*> inlining_;  // the calls being inlined, outermost first
    size_t work_ = 0;                            // calls inlined and loop iterations run
    SourceLoc at_;                               // the expression being compiled, for limits
    // Bounds two things separately: the instructions in code_, and the calls and loop iterations
    // counted in work_. The second is needed because a loop that emits nothing would never reach
    // the first.
    static constexpr size_t kMaxWork = 65536;
};

int SlotsMask(std::span<const int> slots) {
    int m = 0;
    for (int s : slots) m |= 1 << s;
    return m;
}

// A source reading logical component i of `v` in destination slot slots[i].
// Constants go to literal registers, sharing registers where the values fit.
IrSource CodeGen::SourceFor(const Val& v, std::span<const int> slots) {
    IrSource s{RegFile::Temp, 0, {0, 0, 0, 0}, false};
    std::array<uint8_t, 4> logical = {0, 1, 2, 3};
    if (v.kind == Val::Kind::Reg) {
        s.file = v.reg.file;
        s.index = v.reg.index;
        s.neg = v.reg.neg;
        logical = v.reg.comp;
    } else {
        // Find or make a literal register that holds every value.
        std::array<float, 4> values = v.known;
        int n = v.kind == Val::Kind::Const ? v.count : 1;
        if (v.kind != Val::Kind::Const) values = {0, 0, 0, 0};
        int chosen = -1;
        std::array<uint8_t, 4> where = {0, 0, 0, 0};
        // First fit over the literal registers made so far. Each is tried on a copy, so a register
        // with room for only some of the values is left as it was. Values compare by bits, which
        // keeps 0 and -0 apart and lets a NaN be found again.
        for (size_t r = 0; r < literals_.size() && chosen < 0; ++r) {
            std::array<float, 4> trial = literals_[r];
            int used = literalUsed_[r];
            bool ok = true;
            for (int i = 0; i < n && ok; ++i) {
                int found = -1;
                for (int c = 0; c < used; ++c)
                    if (std::memcmp(&trial[c], &values[i], sizeof(float)) == 0) found = c;
                // A value that is not there yet takes the next free component. With a register
                // holding (1, 0) and a request for (0.5, 1), 0.5 goes to component 2 and 1 is
                // found at component 0, so where becomes {2, 0} and the register now has three
                // components in use.
                if (found < 0 && used < 4) {
                    trial[used] = values[i];
                    found = used++;
                }
                if (found < 0)
                    ok = false;
                else
                    where[i] = static_cast<uint8_t>(found);
            }
            if (ok) {
                literals_[r] = trial;
                literalUsed_[r] = used;
                chosen = static_cast<int>(r);
            }
        }
        if (chosen < 0) {
            // No register had room, so a new one is filled, equal values sharing a component. (1,
            // 0, 1) stores only 1 and 0 and gives where = {0, 1, 0}, which leaves two components
            // for later constants.
            std::array<float, 4> fresh = {0, 0, 0, 0};
            int used = 0;
            for (int i = 0; i < n; ++i) {
                int found = -1;
                for (int c = 0; c < used; ++c)
                    if (std::memcmp(&fresh[c], &values[i], sizeof(float)) == 0) found = c;
                if (found < 0) {
                    fresh[used] = values[i];
                    found = used++;
                }
                where[i] = static_cast<uint8_t>(found);
            }
            literals_.push_back(fresh);
            literalUsed_.push_back(used);
            chosen = static_cast<int>(literals_.size()) - 1;
        }
        s.file = RegFile::Literal;
        s.index = chosen;
        logical = where;
    }
    int count = std::max(1, v.count);
    // Slots that the instruction does not write still need a valid component, so all four start
    // out reading the first one and the written slots are then set over that.
    for (int slot = 0; slot < 4; ++slot) s.swizzle[slot] = logical[0];
    for (size_t i = 0; i < slots.size(); ++i)
        s.swizzle[slots[i]] = logical[count == 1 ? 0 : std::min<int>(static_cast<int>(i), count - 1)];
    // Unwritten slots repeat the last written one, which keeps swizzles tidy.
    if (!slots.empty())
        for (int slot = slots.back() + 1; slot < 4; ++slot) s.swizzle[slot] = s.swizzle[slots.back()];
    return s;
}

// op applied componentwise to `count` components; args of one component are replicated.
Val CodeGen::Componentwise(DWORD op, std::span<const Val> args, int count) {
    // The destination is the low `count` components of a new temporary. Sources may be scalars,
    // which SourceFor replicates over the slots, or must have as many components as the result.
    int t = NewTemp();
    std::vector<int> slots;
    for (int i = 0; i < count; ++i) slots.push_back(i);
    std::vector<IrSource> src;
    for (const Val& a : args) src.push_back(SourceFor(a, slots));
    Emit(op, RegFile::Temp, t, SlotsMask(slots), std::move(src));
    return Val::Reg(RegFile::Temp, t, count);
}

// Scalar instructions (rcp, rsq, exp, log): one instruction per component.
Val CodeGen::PerComponent(DWORD op, const Val& a) {
    // These instructions read one scalar, so each component gets its own instruction, all writing
    // to the same temporary under different masks. A float3 becomes three instructions with masks
    // 1, 2 and 4, and the result is an ordinary three-component register.
    int t = NewTemp();
    for (int i = 0; i < a.count; ++i) {
        int slot[1] = {i};
        Val c = Component(a, i);
        Emit(op, RegFile::Temp, t, 1 << i, {SourceFor(c, slot)});
    }
    return Val::Reg(RegFile::Temp, t, a.count);
}

// A vector from scalars: free when they come from one register, movs otherwise.
Val CodeGen::Gather(std::span<const Val> scalars) {
    // Takes one to four values of one component each, as Component returns them. The order of the
    // scalars is the order of the result's components.
    int n = static_cast<int>(scalars.size());
    bool allConst = std::all_of(scalars.begin(), scalars.end(), [](const Val& s) { return s.IsConst(); });
    if (allConst) {
        float v[4];
        for (int i = 0; i < n; ++i) v[i] = scalars[i].known[0];
        return Val::Const(std::span<const float>(v, static_cast<size_t>(n)));
    }
    bool oneReg = std::all_of(scalars.begin(), scalars.end(), [&](const Val& s) {
        return s.kind == Val::Kind::Reg && s.reg.file == scalars[0].reg.file && s.reg.index == scalars[0].reg.index &&
               s.reg.neg == scalars[0].reg.neg;
    });
    // Picking components of one register only changes the swizzle. From r0.z and r0.x this returns
    // r0 with comp {2, 0} and emits nothing, which is why swizzles and matrix rows can be built
    // with Gather freely.
    if (oneReg && scalars[0].kind == Val::Kind::Reg) {
        Val r = scalars[0];
        r.count = n;
        for (int i = 0; i < n; ++i) r.reg.comp[i] = scalars[i].reg.comp[0];
        return r;
    }
    // Mixed sources are written into one temporary, a mov for each group. For (r0.x, 1, r0.y, 0)
    // the first mov writes slots 0 and 2 from r0.xy and the second writes slots 1 and 3 from a
    // literal register, so four components cost two instructions.
    int t = NewTemp();
    // One mov per run of slots that read the same register (or the literals together).
    std::vector<bool> done(static_cast<size_t>(n), false);
    for (int i = 0; i < n; ++i) {
        if (done[i]) continue;
        std::vector<int> slots;
        std::vector<float> known;
        Val group;
        if (scalars[i].IsConst()) {
            for (int j = i; j < n; ++j)
                if (!done[j] && scalars[j].IsConst()) {
                    slots.push_back(j);
                    known.push_back(scalars[j].known[0]);
                    done[j] = true;
                }
            group = Val::Const(known);
        } else {
            // The group starts as a copy of the first scalar for its register and sign; count then
            // grows as components are added, so comp is filled from the front while slots
            // remembers where each one goes.
            group = scalars[i];
            group.count = 0;
            for (int j = i; j < n; ++j) {
                const Val& s = scalars[j];
                if (!done[j] && s.kind == Val::Kind::Reg && s.reg.file == scalars[i].reg.file &&
                    s.reg.index == scalars[i].reg.index && s.reg.neg == scalars[i].reg.neg) {
                    group.reg.comp[group.count++] = s.reg.comp[0];
                    slots.push_back(j);
                    done[j] = true;
                }
            }
        }
        Emit(D3DSIO_MOV, RegFile::Temp, t, SlotsMask(slots), {SourceFor(group, slots)});
    }
    return Val::Reg(RegFile::Temp, t, n);
}

// ---------------------------------------------------------------- [SECTION] operators

Val CodeGen::Broadcast(const Val& v, int count) {
    // Only scalars are widened. A vector comes back unchanged even when its count is not the one
    // asked for, so callers that need an exact width narrow it themselves.
    if (v.count == count || v.count != 1) return v;
    if (v.IsConst()) {
        Val r = v;
        r.count = count;
        for (int i = 1; i < count; ++i) r.known[i] = v.known[0];
        return r;
    }
    Val r = v;
    r.count = count;
    for (int i = 1; i < count; ++i) r.reg.comp[i] = v.reg.comp[0];
    return r;
}

template <typename F>
Val FoldConst(const Val& a, const Val& b, F f) {
    int n = std::max(a.count, b.count);
    float out[4];
    // Constants of one component repeat over the width of the other operand. Two vectors must have
    // the same count, since the wider one sets n and both are read up to it.
    for (int i = 0; i < n; ++i) out[i] = f(a.known[a.count == 1 ? 0 : i], b.known[b.count == 1 ? 0 : i]);
    return Val::Const(std::span<const float>(out, static_cast<size_t>(n)));
}

Val CodeGen::Add(const Val& a, const Val& b) {
    if (a.IsConst() && b.IsConst()) return FoldConst(a, b, [](float x, float y) { return x + y; });
    Val args[2] = {a, b};
    return Componentwise(D3DSIO_ADD, args, std::max(a.count, b.count));
}

Val CodeGen::Sub(const Val& a, const Val& b) {
    if (a.IsConst() && b.IsConst()) return FoldConst(a, b, [](float x, float y) { return x - y; });
    // The negation is a flag on the source operand, so a subtraction costs a single add and no
    // extra temporary.
    return Add(a, Neg(b));
}

Val CodeGen::Mul(const Val& a, const Val& b) {
    if (a.IsConst() && b.IsConst()) return FoldConst(a, b, [](float x, float y) { return x * y; });
    Val args[2] = {a, b};
    return Componentwise(D3DSIO_MUL, args, std::max(a.count, b.count));
}

Val CodeGen::Mad(const Val& a, const Val& b, const Val& c) {
    // With a constant product only an addition is left, and if c is constant too, Add folds that
    // as well.
    if (a.IsConst() && b.IsConst()) return Add(Mul(a, b), c);
    Val args[3] = {a, b, c};
    return Componentwise(D3DSIO_MAD, args, std::max({a.count, b.count, c.count}));
}

Val CodeGen::Neg(const Val& a) {
    // Costs no instruction in any case: constants change their numbers, registers flip the
    // operand's sign, composites do this for each part, and an undefined value stays undefined.
    Val r = a;
    if (a.kind == Val::Kind::Const) {
        for (int i = 0; i < a.count; ++i) r.known[i] = -a.known[i];
    } else if (a.kind == Val::Kind::Reg) {
        r.reg.neg = !a.reg.neg;
    } else if (a.kind == Val::Kind::Composite) {
        for (Val& p : r.parts) p = Neg(p);
    }
    return r;
}

Val CodeGen::Min(const Val& a, const Val& b) {
    if (a.IsConst() && b.IsConst()) return FoldConst(a, b, [](float x, float y) { return x < y ? x : y; });
    Val args[2] = {a, b};
    return Componentwise(D3DSIO_MIN, args, std::max(a.count, b.count));
}

Val CodeGen::Max(const Val& a, const Val& b) {
    if (a.IsConst() && b.IsConst()) return FoldConst(a, b, [](float x, float y) { return x >= y ? x : y; });
    Val args[2] = {a, b};
    return Componentwise(D3DSIO_MAX, args, std::max(a.count, b.count));
}

Val CodeGen::Slt(const Val& a, const Val& b) {
    if (a.IsConst() && b.IsConst()) return FoldConst(a, b, [](float x, float y) { return x < y ? 1.f : 0.f; });
    // cmp takes its second source where the first is at least 0 and its third elsewhere. For a = 1
    // and b = 2 the difference is -1, which picks 1; for a = b it is 0, which picks 0, as a strict
    // less-than needs.
    if (pixel_) {
        // a - b >= 0 ? 0 : 1
        Val args[3] = {Sub(a, b), Val::Scalar(0), Val::Scalar(1)};
        return Componentwise(D3DSIO_CMP, args, std::max(a.count, b.count));
    }
    Val args[2] = {a, b};
    return Componentwise(D3DSIO_SLT, args, std::max(a.count, b.count));
}

Val CodeGen::Sge(const Val& a, const Val& b) {
    if (a.IsConst() && b.IsConst()) return FoldConst(a, b, [](float x, float y) { return x >= y ? 1.f : 0.f; });
    if (pixel_) {
        Val args[3] = {Sub(a, b), Val::Scalar(1), Val::Scalar(0)};
        return Componentwise(D3DSIO_CMP, args, std::max(a.count, b.count));
    }
    Val args[2] = {a, b};
    return Componentwise(D3DSIO_SGE, args, std::max(a.count, b.count));
}

template <typename F>
Val FoldUnary(const Val& a, F f) {
    float out[4];
    for (int i = 0; i < a.count; ++i) out[i] = f(a.known[i]);
    return Val::Const(std::span<const float>(out, static_cast<size_t>(a.count)));
}

Val CodeGen::Rcp(const Val& a) {
    if (a.IsConst()) return FoldUnary(a, [](float x) { return 1.f / x; });
    return PerComponent(D3DSIO_RCP, a);
}

Val CodeGen::Rsq(const Val& a) {
    // The absolute value matches what the rsq instruction does with a negative source, so a folded
    // constant and a value computed at run time agree.
    if (a.IsConst()) return FoldUnary(a, [](float x) { return 1.f / std::sqrt(std::fabs(x)); });
    return PerComponent(D3DSIO_RSQ, a);
}

Val CodeGen::Exp2(const Val& a) {
    if (a.IsConst()) return FoldUnary(a, [](float x) { return std::exp2(x); });
    return PerComponent(D3DSIO_EXP, a);
}

Val CodeGen::Log2(const Val& a) {
    // log also works on the absolute value of its source. pow is built on this, so a negative base
    // counts as its magnitude, folded or not.
    if (a.IsConst()) return FoldUnary(a, [](float x) { return std::log2(std::fabs(x)); });
    return PerComponent(D3DSIO_LOG, a);
}

Val CodeGen::Frac(const Val& a) {
    if (a.IsConst()) return FoldUnary(a, [](float x) { return x - std::floor(x); });
    if (profile_ != Profile::vs_1_1) {
        Val args[1] = {a};
        return Componentwise(D3DSIO_FRC, args, a.count);
    }
    // vs_1_1 has no general frc; expp leaves the fraction of its scalar source in .y.
    std::vector<Val> parts;
    for (int i = 0; i < a.count; ++i) {
        // Each component needs a temporary of its own, because expp puts the fraction into .y
        // regardless of which component was asked for. Gather then collects the .y of each
        // temporary into one vector.
        int t = NewTemp();
        int slot[1] = {1};
        Emit(D3DSIO_EXPP, RegFile::Temp, t, 1 << 1, {SourceFor(Component(a, i), slot)});
        Val c = Val::Reg(RegFile::Temp, t, 1);
        c.reg.comp[0] = 1;
        parts.push_back(c);
    }
    return Gather(parts);
}

Val CodeGen::Dot(const Val& a, const Val& b) {
    // Two vectors of different length use the shorter one's components. A scalar operand is
    // replicated instead, so then the longer length counts.
    int n = std::min(a.count, b.count);
    if (a.count == 1 || b.count == 1) n = std::max(a.count, b.count);
    if (a.IsConst() && b.IsConst()) {
        float s = 0;
        for (int i = 0; i < n; ++i) s += a.known[a.count == 1 ? 0 : i] * b.known[b.count == 1 ? 0 : i];
        return Val::Scalar(s);
    }
    if (n == 1) return Mul(a, b);
    // A two-component dot is a mul and a mad: a.x * b.x first, then a.y * b.y added to it. The
    // dedicated instructions start at three components.
    if (n == 2) {
        Val s = Mul(Component(a, 0), Component(b, 0));
        return Mad(Component(a, 1), Component(b, 1), s);
    }
    int t = NewTemp();
    int slots[4] = {0, 1, 2, 3};
    // A scalar operand must be widened before it goes to dp3 or dp4, because its source reads n
    // separate slots.
    Val x = Broadcast(a, n), y = Broadcast(b, n);
    Emit(n == 3 ? D3DSIO_DP3 : D3DSIO_DP4, RegFile::Temp, t, 1,
         {SourceFor(x, std::span<const int>(slots, static_cast<size_t>(n))),
          SourceFor(y, std::span<const int>(slots, static_cast<size_t>(n)))});
    return Val::Reg(RegFile::Temp, t, 1);
}

Val CodeGen::Div(const Val& a, const Val& b) {
    if (a.IsConst() && b.IsConst()) return FoldConst(a, b, [](float x, float y) { return x / y; });
    return Mul(a, Rcp(b));
}

// 1 where a == b, else 0, per component.
Val CodeGen::Equal(const Val& a, const Val& b) { return Mul(Sge(a, b), Sge(b, a)); }

// Booleans are 0 or 1; other numbers become 1 when not zero.
Val CodeGen::ToBool(const Val& v, const Type& t) {
    // Booleans pass through unchanged. This relies on every operation that makes a boolean leaving
    // exactly 0 or 1, which && (a product), || (a maximum) and Select depend on in turn.
    if (t.base == BaseType::Bool) return v;
    if (v.kind == Val::Kind::Composite) {
        Val r = v;
        for (Val& column : r.parts) column = ToBool(column, Type::Vector(t.base, column.count));
        return r;
    }
    Val zero = Val::Scalar(0);
    // 1 minus the test for zero. 0.5 is at least 0 but 0 is not at least 0.5, so Equal gives 1 * 0
    // = 0 and the result is 1; for 0 both tests hold and the result is 0.
    return Sub(Val::Scalar(1), Equal(v, zero));
}

// !v: 1 where v is 0, per component (per column of a matrix).
Val CodeGen::Not(const Val& v, const Type& t) {
    if (v.kind == Val::Kind::Composite) {
        Val r = v;
        for (Val& column : r.parts) column = Not(column, Type::Vector(t.base, column.count));
        return r;
    }
    return Sub(Val::Scalar(1), ToBool(v, t));
}

// cond ? a : b, by arithmetic: b + cond * (a - b). cond is 0 or 1 (or per component).
Val CodeGen::Select(const Val& cond, const Val& a, const Val& b) {
    // Checked first because Exec merges whole environments with this function: variables that
    // neither side of a branch touched hold the same value and come out without an instruction.
    if (SameVal(a, b)) return a;
    // Only a single constant component decides for the whole value. A constant vector condition
    // goes on to the general case, as its components may pick different sides.
    if (cond.IsConst() && cond.count == 1) return cond.known[0] != 0 ? a : b;
    if (a.kind == Val::Kind::Composite || b.kind == Val::Kind::Composite) {
        Val r = a.kind == Val::Kind::Composite ? a : b;
        // A matrix condition picks per column as well.
        const bool perColumn = cond.kind == Val::Kind::Composite;
        for (size_t i = 0; i < r.parts.size(); ++i) {
            // A side with no such part counts as undefined, so the other side's part is taken.
            // This lets a composite be merged with a variable that was not yet given any
            // structure.
            const Val& pa = a.kind == Val::Kind::Composite && i < a.parts.size() ? a.parts[i] : Val{};
            const Val& pb = b.kind == Val::Kind::Composite && i < b.parts.size() ? b.parts[i] : Val{};
            const Val& pc = perColumn ? (i < cond.parts.size() ? cond.parts[i] : Val::Scalar(0)) : cond;
            r.parts[i] = Select(pc, pa, pb);
        }
        return r;
    }
    // An undefined side takes the other's value: reading it would be undefined anyway.
    if (a.kind == Val::Kind::Undefined) return b;
    if (b.kind == Val::Kind::Undefined) return a;
    // With cond = 1 the first source is -1 and cmp takes its third source, a. With cond = 0 it is
    // -0, which counts as at least 0, and cmp takes b.
    if (pixel_) {
        // -cond >= 0 ? b : a, which takes either side exactly.
        Val args[3] = {Neg(cond), b, a};
        return Componentwise(D3DSIO_CMP, args, std::max({a.count, b.count, cond.count}));
    }
    // For a = 5, b = 2 this computes 3 * cond + 2: 5 where cond is 1 and 2 where it is 0. The
    // formula holds only for conditions of 0 or 1, so callers pass them through ToBool or a
    // comparison first.
    return Mad(Sub(a, b), cond, b);
}

// Toward zero: floor(|x|) with the sign of x.
Val CodeGen::Trunc(const Val& a) {
    if (a.IsConst()) return FoldUnary(a, [](float x) { return std::trunc(x); });
    // For x = -2.5: absA is 2.5, its fraction 0.5, whole is 2; the sign is 0 - 1 = -1, so the
    // result is -2. Taking the floor of x directly would give -3. For x = 0 the sign is 0 and so
    // is the result.
    Val absA = Max(a, Neg(a));
    Val whole = Sub(absA, Frac(absA));
    Val sign = Sub(Slt(Val::Scalar(0), a), Slt(a, Val::Scalar(0)));
    return Mul(whole, sign);
}

// sin(x) from a polynomial on [-pi, pi), after reducing x by whole turns.
Val CodeGen::Sin(const Val& a) {
    if (a.IsConst()) return FoldUnary(a, [](float x) { return std::sin(x); });
    const float pi = std::numbers::pi_v<float>;
    // t = frac(x / 2pi + 0.5) * 2pi - pi differs from x by whole turns.
    Val turns = Mad(a, Val::Scalar(1 / (2 * pi)), Val::Scalar(0.5f));
    // For x = 5pi/2 turns is 1.25 + 0.5 = 1.75, its fraction 0.75, and t = 1.5pi - pi = pi/2. The
    // half turn added before and the pi taken off afterwards centre the range on 0, where the
    // polynomial is most accurate.
    Val t = Mad(Frac(turns), Val::Scalar(2 * pi), Val::Scalar(-pi));
    Val t2 = Mul(t, t);
    // The Taylor series of the sine up to x^11, highest power first: -1/11!, 1/9!, -1/7!, 1/5!,
    // -1/3!, 1. The loop evaluates it in t^2 by Horner's rule, one mad per coefficient, and the
    // last multiplication by t makes the powers odd.
    static const float kCoeff[] = {-1.f / 39916800, 1.f / 362880, -1.f / 5040, 1.f / 120, -1.f / 6, 1.f};
    Val p = Val::Scalar(kCoeff[0]);
    for (size_t i = 1; i < sizeof(kCoeff) / sizeof(kCoeff[0]); ++i) p = Mad(p, t2, Val::Scalar(kCoeff[i]));
    return Mul(p, t);
}

// acos(x) for x in [-1, 1]: sqrt(1 - |x|) times a cubic in |x| (Abramowitz
// and Stegun 4.4.45, error below 7e-5), mirrored for x < 0 as pi - acos(-x).
Val CodeGen::Acos(const Val& a) {
    if (a.IsConst()) return FoldUnary(a, [](float x) { return std::acos(x); });
    const float pi = std::numbers::pi_v<float>;
    Val x = Max(a, Neg(a));
    Val p = Mad(Mad(Mad(Val::Scalar(-0.0187293f), x, Val::Scalar(0.0742610f)), x, Val::Scalar(-0.2121144f)), x,
                Val::Scalar(1.5707288f));
    // There is no square root instruction, so sqrt(y) is written as 1 / rsq(y). At x = 0 this is 1
    // * 1.5707288, close to pi/2.
    Val r = Mul(Rcp(Rsq(Sub(Val::Scalar(1), x))), p);
    return Select(Slt(a, Val::Scalar(0)), Sub(Val::Scalar(pi), r), r);
}

// atan2(y, x) from atan of min/max of |x| and |y| on [0, 1], a polynomial in
// its square (Abramowitz and Stegun 4.4.49, error below 1e-5), then moved to
// the octant and the quadrant of (x, y). atan2(0, 0) is 0.
Val CodeGen::Atan2(const Val& y, const Val& x) {
    if (y.IsConst() && x.IsConst()) return FoldConst(y, x, [](float a, float b) { return std::atan2(a, b); });
    const float pi = std::numbers::pi_v<float>;
    Val ax = Max(x, Neg(x)), ay = Max(y, Neg(y));
    Val big = Max(ax, ay), small = Min(ax, ay);
    // The smaller magnitude over the larger keeps the argument within 0 and 1, where the
    // polynomial holds. The lower bound on the divisor avoids dividing by 0 when both are 0; the
    // small side is then 0 and so is the quotient.
    Val t = Mul(small, Rcp(Max(big, Val::Scalar(1e-30f))));
    Val t2 = Mul(t, t);
    Val p = Mad(Val::Scalar(0.0208351f), t2, Val::Scalar(-0.0851330f));
    p = Mad(p, t2, Val::Scalar(0.1801410f));
    p = Mad(p, t2, Val::Scalar(-0.3302995f));
    p = Mad(p, t2, Val::Scalar(0.9998660f));
    Val r = Mul(p, t);
    // The folds are undone in the reverse order: first the swap of x and y, then the sign of x,
    // then the sign of y. For y = 1, x = -1 the polynomial gives 0.7854, there was no swap, x < 0
    // turns it into pi - 0.7854 = 2.3562, and y > 0 leaves it there.
    r = Select(Slt(ax, ay), Sub(Val::Scalar(pi / 2), r), r);
    r = Select(Slt(x, Val::Scalar(0)), Sub(Val::Scalar(pi), r), r);
    return Select(Slt(y, Val::Scalar(0)), Neg(r), r);
}

// The determinant of an n x n matrix (columns in parts) by cofactors along the first row.
Val CodeGen::Determinant(const Val& m, int n) {
    // `cols` lists the columns still in play and `row` is the next row to expand, so the matrix
    // itself is never copied. It is passed by value because each call goes on to shorten its own
    // copy.
    std::function<Val(std::vector<int>, int)> minor = [&](std::vector<int> cols, int row) -> Val {
        if (cols.size() == 1) return Component(m.parts[static_cast<size_t>(cols[0])], row);
        Val sum = Val::Scalar(0);
        for (size_t k = 0; k < cols.size(); ++k) {
            std::vector<int> rest = cols;
            rest.erase(rest.begin() + static_cast<long>(k));
            Val term = Mul(Component(m.parts[static_cast<size_t>(cols[k])], row), minor(rest, row + 1));
            // The sign alternates with the position among the remaining columns, not with the
            // column's own number. For 2 x 2 this gives m00 * m11 - m01 * m10.
            sum = k % 2 ? Sub(sum, term) : Add(sum, term);
        }
        return sum;
    };
    std::vector<int> all;
    for (int c = 0; c < n; ++c) all.push_back(c);
    return minor(all, 0);
}

// Implicit and explicit conversions between numeric types: truncation,
// scalar splats, and float-to-int or -to-bool rounding rules.
Val CodeGen::Convert(const Val& v, const Type& from, const Type& to) {
    // Samplers and structs pass through as they are. Among numbers the shape is changed first, so
    // components that are cut off cost no rounding instructions.
    if (!to.IsNumeric() || !from.IsNumeric()) return v;
    Val r = Shape(v, from, to);
    bool wasFloat = from.base == BaseType::Float;
    auto each = [&](auto f) {
        if (r.kind == Val::Kind::Composite)
            for (Val& p : r.parts) p = f(p);
        else
            r = f(r);
    };
    // Integers are held as floats that have no fraction, so int to float and bool to int need no
    // work at all and only a float source has to be truncated.
    if (to.base == BaseType::Int && wasFloat) each([&](const Val& x) { return Trunc(x); });
    // The type given to ToBool is Float rather than the source's own, which makes it compare with
    // 0 whatever the source base was.
    if (to.base == BaseType::Bool && from.base != BaseType::Bool)
        each([&](const Val& x) { return ToBool(x, Type::Vector(BaseType::Float, x.count)); });
    return r;
}

// Every number of a value of type `to` (struct, array or numeric) set to one scalar.
Val CodeGen::Fill(const Val& scalar, const Type& from, const Type& to) {
    // Works on one element and then repeats it for an array. Struct members recurse with their own
    // types, so nested structs and arrays inside them are filled as well, each member converting
    // the scalar to its own base type.
    Type element = to;
    element.arraySize = 0;
    Val one;
    if (element.base == BaseType::Struct) {
        one.kind = Val::Kind::Composite;
        for (const VarDecl& m : element.structDecl->members) one.parts.push_back(Fill(scalar, from, m.type));
    } else if (element.IsNumeric()) {
        one = Convert(scalar, from, element);
    } else {
        one = UndefinedOf(element);
    }
    if (!to.arraySize) return one;
    Val r;
    r.kind = Val::Kind::Composite;
    r.parts.assign(static_cast<size_t>(to.arraySize), one);
    return r;
}

// Reshapes a value between scalar, vector and matrix types with the same or fewer components.
Val CodeGen::Shape(const Val& v, const Type& from, const Type& to) {
    if (from.shape == Shape::Matrix && to.shape == Shape::Matrix) {
        Val r;
        r.kind = Val::Kind::Composite;
        for (int c = 0; c < to.cols; ++c) {
            // A larger matrix is cut down by dropping trailing columns and shortening each one:
            // from 4 x 4 to 3 x 3 the first three columns stay with their first three rows.
            // Nothing is emitted, as only counts change.
            Val col = c < static_cast<int>(v.parts.size()) ? v.parts[c] : Val::Scalar(0);
            col.count = std::min(col.count, to.rows);
            r.parts.push_back(col);
        }
        return r;
    }
    if (from.shape == Shape::Matrix || to.shape == Shape::Matrix) {
        // Between matrices and vectors or scalars, components go in row-major order.
        std::vector<Val> comps;
        if (from.shape == Shape::Matrix) {
            for (int row = 0; row < from.rows; ++row)
                for (int c = 0; c < from.cols; ++c) comps.push_back(Component(v.parts[c], row));
        } else {
            for (int i = 0; i < std::max(1, v.count); ++i) comps.push_back(Component(v, i));
        }
        if (to.shape != Shape::Matrix) {
            // For a scalar or vector target only the leading components in row order are kept.
            comps.resize(std::min<size_t>(comps.size(), static_cast<size_t>(to.cols)));
            return Gather(comps);
        }
        Val r;
        r.kind = Val::Kind::Composite;
        for (int c = 0; c < to.cols; ++c) {
            std::vector<Val> column;
            for (int row = 0; row < to.rows; ++row) {
                // A single scalar fills the whole matrix. Otherwise the component for (row, c) is
                // number row * cols + c: a float4 (1, 2, 3, 4) made into 2 x 2 gives the columns
                // (1, 3) and (2, 4). Components that do not exist become 0.
                size_t k = comps.size() == 1 ? 0 : static_cast<size_t>(row * to.cols + c);
                column.push_back(k < comps.size() ? comps[k] : Val::Scalar(0));
            }
            r.parts.push_back(Gather(column));
        }
        return r;
    }
    int n = to.cols;
    // A scalar is replicated to the target width, while a vector is only narrowed: it keeps its
    // register and swizzle and its count drops.
    if (v.count == 1) return Broadcast(v, n);
    Val r = v;
    r.count = std::min(v.count, n);
    return r;
}

// mul() of every shape pair: vector x matrix is one dot product per column;
// matrix x vector is a sum of columns scaled by the vector's components.
Val CodeGen::MulIntrinsic(const Val& a, const Val& b, const Type& at, const Type& bt) {
    // A scalar operand makes this an ordinary product, column by column if the other side is a
    // matrix.
    if (at.shape == Shape::Scalar || bt.shape == Shape::Scalar) {
        const Val& s = at.shape == Shape::Scalar ? a : b;
        const Val& m = at.shape == Shape::Scalar ? b : a;
        if (m.kind != Val::Kind::Composite) return Mul(s, m);
        Val r = m;
        for (Val& p : r.parts) p = Mul(s, p);
        return r;
    }
    if (at.shape == Shape::Vector && bt.shape == Shape::Vector) return Dot(a, b);
    if (at.shape == Shape::Vector) {
        // Row vector times matrix: result[c] = dot(a, column c), each written in place.
        int k = std::min(at.cols, bt.rows);
        Val row = a;
        row.count = k;
        bool allConst =
            row.IsConst() && std::all_of(b.parts.begin(), b.parts.end(), [](const Val& p) { return p.IsConst(); });
        // One and two components have no dot product instruction, and constants can fold, so these
        // cases use Dot and gather the results.
        if (k < 3 || allConst) {
            std::vector<Val> comps;
            for (int c = 0; c < bt.cols; ++c) {
                Val col = b.parts[c];
                col.count = k;
                comps.push_back(Dot(row, col));
            }
            return Gather(comps);
        }
        // Each dot product writes its own component of one temporary, by mask 1 << c. A float4
        // times a 4 x 4 matrix is therefore four dp4 and nothing else, where gathering separate
        // results would add moves.
        int t = NewTemp();
        int slots[4] = {0, 1, 2, 3};
        std::span<const int> used(slots, static_cast<size_t>(k));
        for (int c = 0; c < bt.cols; ++c) {
            Val col = b.parts[c];
            col.count = k;
            Emit(k == 3 ? D3DSIO_DP3 : D3DSIO_DP4, RegFile::Temp, t, 1 << c,
                 {SourceFor(row, used), SourceFor(col, used)});
        }
        return Val::Reg(RegFile::Temp, t, bt.cols);
    }
    // For a 4 x 4 matrix and a float4 this is one mul and three mad: column 0 times v.x, then each
    // further column times its component added on. Columns past the vector's length are ignored.
    auto matVec = [&](const Val& m, int rows, int cols, const Val& v) {
        int k = std::min(cols, v.count);
        Val acc;
        for (int j = 0; j < k; ++j) {
            Val col = m.parts[j];
            col.count = rows;
            acc = j == 0 ? Mul(col, Component(v, j)) : Mad(col, Component(v, j), acc);
        }
        return acc;
    };
    if (bt.shape == Shape::Vector) return matVec(a, at.rows, at.cols, b);
    // Matrix times matrix: column c of the product is a times column c of b.
    Val r;
    r.kind = Val::Kind::Composite;
    // The inner dimension is the smaller of the left side's columns and the right side's rows, so
    // matrices that do not quite match are multiplied in the part they share.
    int k = std::min(at.cols, bt.rows);
    for (int c = 0; c < bt.cols; ++c) {
        Val col = b.parts[c];
        col.count = k;
        r.parts.push_back(matVec(a, at.rows, k, col));
    }
    // A row times a column is a single number; it is returned as a scalar since callers expect no
    // matrix there.
    if (at.rows == 1 && bt.cols == 1) return Component(r.parts[0], 0);
    return r;
}

Val CodeGen::Binary(const std::string& op, const Val& a0, const Val& b0, const Type& at, const Type& bt,
                    const Type& result, SourceLoc loc) {
    if (at.shape == Shape::Matrix || bt.shape == Shape::Matrix) {
        // Componentwise on matrices, column by column; each operand keeps its
        // own base, which && and || look at.
        Type colType = Type::Vector(result.base, result.rows);
        Val r;
        r.kind = Val::Kind::Composite;
        // Each column runs through this function again as a vector, which ends the recursion after
        // one step. A scalar operand is passed unchanged to every column and replicated there.
        for (int c = 0; c < result.cols; ++c) {
            Val pa = at.shape == Shape::Matrix ? a0.parts[c] : a0;
            Val pb = bt.shape == Shape::Matrix ? b0.parts[c] : b0;
            pa.count = at.shape == Shape::Matrix ? result.rows : pa.count;
            pb.count = bt.shape == Shape::Matrix ? result.rows : pb.count;
            r.parts.push_back(
                Binary(op, pa, pb, Type::Vector(at.base, pa.count), Type::Vector(bt.base, pb.count), colType, loc));
        }
        return r;
    }
    int n = result.shape == Shape::Scalar ? 1 : result.cols;
    Val a = a0, b = b0;
    // An operand wider than the result loses its extra components here, so the instruction and its
    // mask cover only what the result has.
    if (a.count > n) a.count = n;
    if (b.count > n) b.count = n;
    if (op == "+") return Add(a, b);
    if (op == "-") return Sub(a, b);
    if (op == "*") return Mul(a, b);
    if (op == "/") {
        // Integers are floats underneath, so the quotient needs its fraction removed: 7 / 2 gives
        // 3.5 and then 3.
        if (result.base == BaseType::Int) return Trunc(Div(a, b));
        return Div(a, b);
    }
    if (op == "%") {
        // The remainder takes the sign of a: sign(a) * frac(|a / b|) * |b|.
        Val q = Div(a, b);
        Val absQ = Max(q, Neg(q));
        Val absB = Max(b, Neg(b));
        Val sign = Sub(Slt(Val::Scalar(0), a), Slt(a, Val::Scalar(0)));
        // For -7 % 3 the quotient is -2.333, the fraction of its magnitude 0.333, times 3 gives 1,
        // and the sign of -7 makes it -1. Taking the fraction of the signed quotient instead would
        // give a positive remainder.
        return Mul(Mul(Frac(absQ), absB), sign);
    }
    if (op == "<") return Slt(a, b);
    if (op == ">") return Slt(b, a);
    if (op == "<=") return Sge(b, a);
    if (op == ">=") return Sge(a, b);
    if (op == "==") return Equal(a, b);
    // At most one of the two strict comparisons can be 1, so their sum is again 0 or 1.
    if (op == "!=") return Add(Slt(a, b), Slt(b, a));
    if (op == "&&") return Mul(ToBool(a, at), ToBool(b, bt));
    if (op == "||") return Max(ToBool(a, at), ToBool(b, bt));
    Error(loc, ERR_UNSUPPORTED, "operator '" + op + "' is not supported in vertex shaders");
    return UndefinedOf(result);
}

Val CodeGen::CallIntrinsic(const Expr& e, std::vector<Val> args) {
    auto type = [&](size_t i) -> const Type& { return e.args[i]->type; };
    const Type& rt = e.type;
    int n = rt.shape == Shape::Scalar ? 1 : rt.cols;
    // Componentwise intrinsics see their arguments in the result's shape.
    auto shaped = [&](size_t i) {
        // The argument takes the shape of the result but keeps its own base type, so no truncation
        // or conversion to bool sneaks in while a scalar is spread over a vector or matrix.
        Type to = rt;
        to.base = type(i).base;
        return Shape(args[i], type(i), to);
    };
    // Runs f once for scalars and vectors and once per column for matrices. f always sees a list
    // of scalars or vectors, so the cases below need no code for matrices.
    auto componentwise = [&](auto f) -> Val {
        if (rt.shape == Shape::Matrix) {
            std::vector<Val> s;
            for (size_t i = 0; i < args.size(); ++i) s.push_back(shaped(i));
            Val r;
            r.kind = Val::Kind::Composite;
            for (int c = 0; c < rt.cols; ++c) {
                std::vector<Val> cols;
                for (const Val& v : s) cols.push_back(v.kind == Val::Kind::Composite ? v.parts[c] : v);
                r.parts.push_back(f(cols));
            }
            return r;
        }
        std::vector<Val> s;
        for (size_t i = 0; i < args.size(); ++i) {
            Val v = shaped(i);
            if (v.count > n) v.count = n;
            s.push_back(v);
        }
        return f(s);
    };
    const float ln2 = std::numbers::ln2_v<float>;
    const float pi = std::numbers::pi_v<float>;
    if (IsTextureFetch(e.intrinsic)) return Fetch(e, args);
    switch (e.intrinsic) {
    case Intrinsic::Clip:
        if (!pixel_) {
            Error(e.loc, ERR_UNSUPPORTED, "'clip' is allowed in pixel shaders only");
            return Val{};
        }
        Kill(args[0]);
        return Val{};
    case Intrinsic::Ddx:
    case Intrinsic::Ddy:
        if (!pixel_ || !target_.gradients) {
            Error(e.loc, ERR_UNSUPPORTED,
                  "'" + e.op + "' needs a pixel shader profile with gradients (ps_2_a, ps_3_0), not " +
                      ProfileName(profile_));
            return UndefinedOf(rt);
        }
        return componentwise([&](auto& s) {
            // A constant is the same in neighbouring pixels, so its derivative is 0 and needs no
            // instruction.
            if (s[0].IsConst()) return Val::Const(std::vector<float>(static_cast<size_t>(s[0].count), 0.f));
            Val a[1] = {s[0]};
            return Componentwise(e.intrinsic == Intrinsic::Ddx ? D3DSIO_DSX : D3DSIO_DSY, a, s[0].count);
        });
    case Intrinsic::Mul: return MulIntrinsic(args[0], args[1], type(0), type(1));
    case Intrinsic::Dot: return Dot(args[0], args[1]);
    case Intrinsic::Cross: {
        auto pick = [&](const Val& v, int x, int y, int z) {
            Val c[3] = {Component(v, x), Component(v, y), Component(v, z)};
            return Gather(c);
        };
        // The cross product is a.yzx * b.zxy - a.zxy * b.yzx. The second term is computed first
        // and goes into the mad with its sign flipped, so the whole takes two arithmetic
        // instructions; the swizzles are free where the argument is one register.
        Val t = Mul(pick(args[0], 2, 0, 1), pick(args[1], 1, 2, 0));
        return Mad(pick(args[0], 1, 2, 0), pick(args[1], 2, 0, 1), Neg(t));
    }
    case Intrinsic::Normalize: return Mul(args[0], Rsq(Dot(args[0], args[0])));
    // The square root comes from rsq followed by rcp, as there is no instruction for it.
    case Intrinsic::Length: return Rcp(Rsq(Dot(args[0], args[0])));
    case Intrinsic::Distance: {
        Val d = Sub(args[0], args[1]);
        // Vectors of different length leave a difference as long as the longer one, and only the
        // components both have should count: a float4 and a float3 give a difference of 3
        // components. A scalar argument is exempt, since it was replicated over the whole width.
        if (d.count > std::min(args[0].count, args[1].count) && args[0].count > 1 && args[1].count > 1)
            d.count = std::min(args[0].count, args[1].count);
        return Rcp(Rsq(Dot(d, d)));
    }
    case Intrinsic::Min: return componentwise([&](auto& s) { return Min(s[0], s[1]); });
    case Intrinsic::Max: return componentwise([&](auto& s) { return Max(s[0], s[1]); });
    case Intrinsic::Clamp: return componentwise([&](auto& s) { return Min(Max(s[0], s[1]), s[2]); });
    case Intrinsic::Saturate:
        return componentwise([&](auto& s) { return Min(Max(s[0], Val::Scalar(0)), Val::Scalar(1)); });
    case Intrinsic::Abs: return componentwise([&](auto& s) { return Max(s[0], Neg(s[0])); });
    case Intrinsic::Sign:
        return componentwise([&](auto& s) { return Sub(Slt(Val::Scalar(0), s[0]), Slt(s[0], Val::Scalar(0))); });
    // step(edge, x) is 1 where x >= edge, hence the swapped arguments.
    case Intrinsic::Step: return componentwise([&](auto& s) { return Sge(s[1], s[0]); });
    case Intrinsic::Lerp: return componentwise([&](auto& s) { return Mad(Sub(s[1], s[0]), s[2], s[0]); });
    case Intrinsic::Rsqrt: return componentwise([&](auto& s) { return Rsq(s[0]); });
    case Intrinsic::Sqrt: return componentwise([&](auto& s) { return Rcp(Rsq(s[0])); });
    case Intrinsic::Pow:
        // pow(x, y) is 2^(y * log2(x)). The exponent is widened first so that a scalar y applies
        // to each component of x.
        return componentwise([&](auto& s) { return Exp2(Mul(Broadcast(s[1], s[0].count), Log2(s[0]))); });
    // e^x is 2^(x / ln 2), and the natural logarithm in the next case is log2(x) * ln 2 for the
    // same reason: the instructions work in base 2.
    case Intrinsic::Exp: return componentwise([&](auto& s) { return Exp2(Mul(s[0], Val::Scalar(1 / ln2))); });
    case Intrinsic::Log: return componentwise([&](auto& s) { return Mul(Log2(s[0]), Val::Scalar(ln2)); });
    case Intrinsic::Exp2: return componentwise([&](auto& s) { return Exp2(s[0]); });
    case Intrinsic::Log2: return componentwise([&](auto& s) { return Log2(s[0]); });
    case Intrinsic::Frac: return componentwise([&](auto& s) { return Frac(s[0]); });
    case Intrinsic::Floor: return componentwise([&](auto& s) { return Sub(s[0], Frac(s[0])); });
    // For x = 1.25 the fraction of -1.25 is 0.75, and 1.25 + 0.75 = 2. For a whole number the
    // fraction is 0 and x stays as it is.
    case Intrinsic::Ceil: return componentwise([&](auto& s) { return Add(s[0], Frac(Neg(s[0]))); });
    case Intrinsic::Round:
        return componentwise([&](auto& s) {
            // The floor of x + 0.5, so halves go up: 2.5 becomes 3 and -2.5 becomes -2.
            Val h = Add(s[0], Val::Scalar(0.5f));
            return Sub(h, Frac(h));
        });
    case Intrinsic::Sin: return componentwise([&](auto& s) { return Sin(s[0]); });
    case Intrinsic::Cos: return componentwise([&](auto& s) { return Cos(s[0]); });
    case Intrinsic::Fmod:
        return componentwise([&](auto& s) {
            Type t = Type::Vector(BaseType::Float, s[0].count);
            return Binary("%", s[0], s[1], t, t, t, e.loc);
        });
    case Intrinsic::Smoothstep:
        return componentwise([&](auto& s) {
            // The position of x between the two edges, held within 0 and 1 so that the cubic t * t
            // * (3 - 2t) is flat outside them.
            Val t = Min(Max(Div(Sub(s[2], s[0]), Sub(s[1], s[0])), Val::Scalar(0)), Val::Scalar(1));
            return Mul(Mul(t, t), Mad(t, Val::Scalar(-2), Val::Scalar(3)));
        });
    case Intrinsic::Reflect: {
        Val d = Dot(args[1], args[0]);
        return Mad(Mul(args[1], d), Val::Scalar(-2), args[0]);
    }
    case Intrinsic::SinCos: {
        // The results are floats whatever the argument was, so they are converted from a float
        // type of the argument's shape to the type of each target before they are stored.
        Type t = type(0);
        t.base = BaseType::Float;
        Store(*e.args[1], Convert(Sin(args[0]), t, type(1)), type(1));
        Store(*e.args[2], Convert(Cos(args[0]), t, type(2)), type(2));
        return Val{};
    }
    case Intrinsic::Tan: return componentwise([&](auto& s) { return Div(Sin(s[0]), Cos(s[0])); });
    case Intrinsic::Asin: return componentwise([&](auto& s) { return Sub(Val::Scalar(pi / 2), Acos(s[0])); });
    case Intrinsic::Acos: return componentwise([&](auto& s) { return Acos(s[0]); });
    case Intrinsic::Atan: return componentwise([&](auto& s) { return Atan2(s[0], Val::Scalar(1)); });
    case Intrinsic::Atan2: return componentwise([&](auto& s) { return Atan2(s[0], s[1]); });
    case Intrinsic::Degrees: return componentwise([&](auto& s) { return Mul(s[0], Val::Scalar(180 / pi)); });
    case Intrinsic::Radians: return componentwise([&](auto& s) { return Mul(s[0], Val::Scalar(pi / 180)); });
    case Intrinsic::Refract: {
        // k = 1 - eta^2 (1 - dot(n, i)^2); k < 0 gives 0, else eta i - (eta dot(n, i) + sqrt(k)) n.
        const Val& i = args[0];
        const Val& n = args[1];
        Val eta = Component(args[2], 0);
        Val d = Dot(n, i);
        Val k = Sub(Val::Scalar(1), Mul(Mul(eta, eta), Sub(Val::Scalar(1), Mul(d, d))));
        Val r = Sub(Mul(i, eta), Mul(n, Add(Mul(eta, d), Rcp(Rsq(k)))));
        // Where k is negative the vector above was still computed, using the root of |k| that rsq
        // yields, so it is finite and multiplying by 0 clears it.
        return Mul(r, Sge(k, Val::Scalar(0)));
    }
    case Intrinsic::FaceForward: {
        // -n * sign(dot(i, ng))
        Val d = Dot(args[1], args[2]);
        Val sign = Sub(Slt(Val::Scalar(0), d), Slt(d, Val::Scalar(0)));
        return Mul(Neg(args[0]), sign);
    }
    case Intrinsic::Determinant: return Determinant(args[0], type(0).rows);
    case Intrinsic::ColorToUbyte4: {
        // The bytes of a D3DCOLOR in the order UBYTE4 reads them: (int4)(x.zyxw * 255.001953).
        Val c[4] = {Component(args[0], 2), Component(args[0], 1), Component(args[0], 0), Component(args[0], 3)};
        return Trunc(Mul(Gather(c), Val::Scalar(255.001953f)));
    }
    case Intrinsic::Lit: {
        // Packs the arguments as the lit instruction reads them: the diffuse dot product in x, the
        // specular one in y and the exponent in w. The folded and the pixel shader versions below
        // read the same layout.
        Val parts[4] = {Component(args[0], 0), Component(args[1], 0), Val::Scalar(0), Component(args[2], 0)};
        Val src = Gather(parts);
        if (src.IsConst()) {
            float ndl = src.known[0], ndh = src.known[1], m = src.known[3];
            float spec = (ndl < 0 || ndh < 0) ? 0.f : std::pow(ndh, m);
            float r[4] = {1, std::max(ndl, 0.f), spec, 1};
            return Val::Const(r);
        }
        if (pixel_) {
            // Pixel shaders have no lit: the specular term is 0 where either dot product is below 0.
            Val ndl = Component(src, 0), ndh = Component(src, 1);
            // 1 if either dot product is negative. The highlight is computed in any case and then
            // replaced by 0, because all lanes run the same instructions.
            Val dark = Max(Slt(ndl, Val::Scalar(0)), Slt(ndh, Val::Scalar(0)));
            Val highlight = Select(dark, Val::Scalar(0), Exp2(Mul(Component(src, 3), Log2(ndh))));
            Val r[4] = {Val::Scalar(1), Max(ndl, Val::Scalar(0)), highlight, Val::Scalar(1)};
            return Gather(r);
        }
        Val a[1] = {src};
        return Componentwise(D3DSIO_LIT, a, 4);
    }
    case Intrinsic::Dst: {
        Val a[2] = {args[0], args[1]};
        if (args[0].count != 4 || args[1].count != 4) {
            a[0] = Shape(args[0], type(0), Type::Vector(BaseType::Float, 4));
            a[1] = Shape(args[1], type(1), Type::Vector(BaseType::Float, 4));
        }
        if (pixel_) {
            // (1, a.y * b.y, a.z, b.w) where pixel shaders have no dst.
            Val r[4] = {Val::Scalar(1), Mul(Component(a[0], 1), Component(a[1], 1)), Component(a[0], 2),
                        Component(a[1], 3)};
            return Gather(r);
        }
        return Componentwise(D3DSIO_DST, a, 4);
    }
    case Intrinsic::Transpose: {
        if (type(0).shape != Shape::Matrix) return args[0];
        Val r;
        r.kind = Val::Kind::Composite;
        // Column c of the result is row c of the argument, collected from component c of each of
        // its columns. Where those lie in different registers, Gather needs moves.
        for (int c = 0; c < type(0).rows; ++c) {
            std::vector<Val> col;
            for (int row = 0; row < type(0).cols; ++row) col.push_back(Component(args[0].parts[row], c));
            r.parts.push_back(Gather(col));
        }
        return r;
    }
    case Intrinsic::Any:
    case Intrinsic::All: {
        Type t = type(0);
        std::vector<Val> comps;
        if (t.shape == Shape::Matrix)
            for (const Val& p : args[0].parts)
                for (int i = 0; i < p.count; ++i) comps.push_back(Component(p, i));
        else
            for (int i = 0; i < std::max(1, args[0].count); ++i) comps.push_back(Component(args[0], i));
        Val acc;
        for (size_t i = 0; i < comps.size(); ++i) {
            Val b = ToBool(comps[i], Type::Scalar(t.base));
            // Over values of 0 and 1 a maximum is an or and a product is an and, so the result
            // needs no further comparison.
            acc = i == 0 ? b : (e.intrinsic == Intrinsic::Any ? Max(acc, b) : Mul(acc, b));
        }
        return acc;
    }
    case Intrinsic::Noise:
        Error(e.loc, ERR_UNSUPPORTED,
              std::string("intrinsic 'noise' works in texture shaders only, not in ") + (pixel_ ? "pixel" : "vertex") +
                  " shaders");
        return UndefinedOf(rt);
    default:
        Error(e.loc, ERR_UNSUPPORTED,
              "intrinsic '" + e.op + "' cannot be used in a shader of profile " + ProfileName(profile_));
        return UndefinedOf(rt);
    }
}

// A texture fetch: texld (texldp, texldb), texldl or texldd of the sampler's
// register, the coordinates in as many components as the texture kind takes.
Val CodeGen::Fetch(const Expr& e, const std::vector<Val>& args) {
    const Intrinsic i = e.intrinsic;
    const bool lod = i == Intrinsic::Tex2Dlod || i == Intrinsic::Tex3Dlod || i == Intrinsic::TexCubeLod;
    const bool grad = i == Intrinsic::Tex2Dgrad;
    const bool proj = i == Intrinsic::Tex2Dproj || i == Intrinsic::Tex3Dproj || i == Intrinsic::TexCubeProj;
    const bool bias = i == Intrinsic::Tex2Dbias || i == Intrinsic::Tex3Dbias || i == Intrinsic::TexCubeBias;
    const bool volume =
        i == Intrinsic::Tex3D || i == Intrinsic::Tex3Dproj || i == Intrinsic::Tex3Dlod || i == Intrinsic::Tex3Dbias;
    const bool cube = i == Intrinsic::TexCube || i == Intrinsic::TexCubeProj || i == Intrinsic::TexCubeLod ||
                      i == Intrinsic::TexCubeBias;
    if (!pixel_ && !lod) {
        Error(e.loc, ERR_UNSUPPORTED,
              "'" + e.op + "' needs a pixel shader: a vertex shader fetches with a given level, tex2Dlod in vs_3_0");
        return UndefinedOf(e.type);
    }
    if (lod && !target_.levelFetch) {
        Error(e.loc, ERR_UNSUPPORTED,
              "'" + e.op + "' needs a 3.0 profile (vs_3_0, ps_3_0), not " + ProfileName(profile_));
        return UndefinedOf(e.type);
    }
    if (grad && !target_.gradients) {
        Error(e.loc, ERR_UNSUPPORTED,
              "'" + e.op + "' needs a profile with gradients (ps_2_a, ps_3_0), not " + ProfileName(profile_));
        return UndefinedOf(e.type);
    }
    const Val& sampler = args[0];
    // The argument must still be the plain sampler register that Uniform returned, because its
    // index is used to look up the binding below.
    if (sampler.kind != Val::Kind::Reg || sampler.reg.file != RegFile::Sampler) {
        Error(e.args[0]->loc, ERR_TYPE, "the first argument of '" + e.op + "' must be a sampler uniform");
        return UndefinedOf(e.type);
    }
    const DWORD kind = volume ? D3DSTT_VOLUME : cube ? D3DSTT_CUBE : D3DSTT_2D;
    SamplerBinding& binding = samplers_[static_cast<size_t>(sampler.reg.index)];
    // 0 means that no fetch has used this sampler yet. The first fetch settles the texture type,
    // which is declared once for the register, and a later fetch of another kind is an error.
    if (binding.textureType && binding.textureType != kind) {
        Error(e.loc, ERR_TYPE, "sampler '" + binding.global->name + "' is fetched from as two kinds of texture");
        return UndefinedOf(e.type);
    }
    binding.textureType = kind;
    // The coordinates: 1D as (x, 0), 2D, 3D and cube as they are, the
    // projected, biased and levelled ones with their w.
    const int n = proj || bias || lod ? 4 : volume || cube ? 3 : 2;
    std::vector<Val> comps;
    // Components that the argument does not have are filled with 0, and so is everything after x
    // for a one-dimensional fetch, which reads its texture as a 2D one. A float4 given to tex2D is
    // cut to two components.
    for (int c = 0; c < n; ++c)
        comps.push_back(c < std::max(1, args[1].count) && !(i == Intrinsic::Tex1D && c > 0) ? Component(args[1], c)
                                                                                            : Val::Scalar(0));
    Val coords = Gather(comps);
    std::vector<int> slots;
    for (int c = 0; c < n; ++c) slots.push_back(c);
    std::vector<IrSource> src = {SourceFor(coords, slots),
                                 IrSource{RegFile::Sampler, sampler.reg.index, {0, 1, 2, 3}, false}};
    if (grad) {
        const int two[2] = {0, 1};
        for (size_t k : {2u, 3u}) {
            // A gradient given as a scalar is used for both x and y: its count is 1, so the second
            // index comes out as 0 again.
            Val g[2] = {Component(args[k], 0), Component(args[k], std::min(1, args[k].count - 1))};
            src.push_back(SourceFor(Gather(g), two));
        }
    }
    const int t = NewTemp();
    Emit(lod    ? D3DSIO_TEXLDL
         : grad ? D3DSIO_TEXLDD
                : D3DSIO_TEX,
         RegFile::Temp, t, 0xF, std::move(src),
         proj   ? 1
         : bias ? 2
                : 0);
    // Tells the later stage how many coordinate components this fetch really uses. It must follow
    // the Emit directly, as it changes the instruction that was appended last.
    if (!code_.empty()) code_.back().coords = n;
    return Val::Reg(RegFile::Temp, t, 4);
}

// The sampler register of a sampler uniform: numbered in the order first
// read, bound to register(sN) and the others placed once the shader is done.
int CodeGen::SamplerRegister(const VarDecl* v) {
    for (size_t i = 0; i < samplers_.size(); ++i)
        if (samplers_[i].global == v) return static_cast<int>(i);
    // Position -1 and texture type 0 mean not yet placed and not yet fetched. The index returned
    // is a position in this list, so the order must stay as it is until PlaceSamplers has
    // rewritten the code.
    samplers_.push_back({v, -1, 0});
    return static_cast<int>(samplers_.size()) - 1;
}

// clip(v): the pixel is discarded where a component of v is below zero; at
// once with texkill, or under a flattened branch through the kill condition.
void CodeGen::Kill(const Val& v) {
    std::vector<Val> below;
    for (int c = 0; c < std::max(1, v.count); ++c) below.push_back(Slt(Component(v, c), Val::Scalar(0)));
    // A flattened branch is compiled for all lanes, so a texkill there would also discard pixels
    // that did not take it. The test goes into the discard variable, which the branch merges like
    // any other. A constant goes the same way because it folds: clip(1) becomes a condition of 0
    // and clip(-1) one of 1.
    if (flattened_ > 0 || v.IsConst()) {
        Val any = below[0];
        for (size_t c = 1; c < below.size(); ++c) any = Max(any, below[c]);
        Discard(any);
        return;
    }
    // The value is copied so that it sits in a temporary with its components in order. The mask
    // can then name exactly the components to test, and the source needs neither a swizzle nor a
    // sign.
    const Val m = Materialize(v);
    int mask = 0;
    for (int c = 0; c < std::max(1, v.count); ++c) mask |= 1 << c;
    Emit(D3DSIO_TEXKILL, RegFile::None, 0, mask, {IrSource{RegFile::Temp, m.reg.index, {0, 1, 2, 3}, false}});
}

// The pixel is discarded where `condition` (0 or 1) is 1.
void CodeGen::Discard(const Val& condition) {
    auto it = env_.find(&discard_);
    // If nothing has been discarded so far, the condition replaces the 0 without an instruction;
    // otherwise the pixel goes if either condition holds.
    const bool none = it == env_.end() || (it->second.IsConst() && it->second.known[0] == 0);
    env_[&discard_] = none ? condition : Max(it->second, condition);
}

// ---------------------------------------------------------------- [SECTION] execution

// The registers of a uniform of type t, starting at `reg`.
Val CodeGen::UniformValue(const Type& t, int& reg) {
    // `reg` moves on past each register handed out, so arrays and structs lay out their parts one
    // after another. A scalar or vector takes a whole register: float3 a[2] uses 2 registers and a
    // 4 x 4 matrix uses 4, one per column.
    if (t.arraySize) {
        Type element = t;
        element.arraySize = 0;
        Val r;
        r.kind = Val::Kind::Composite;
        for (int i = 0; i < t.arraySize; ++i) r.parts.push_back(UniformValue(element, reg));
        return r;
    }
    if (t.base == BaseType::Struct) {
        Val r;
        r.kind = Val::Kind::Composite;
        for (const VarDecl& m : t.structDecl->members) r.parts.push_back(UniformValue(m.type, reg));
        return r;
    }
    if (t.shape == Shape::Matrix) {
        Val r;
        r.kind = Val::Kind::Composite;
        for (int c = 0; c < t.cols; ++c) r.parts.push_back(Val::Reg(RegFile::Uniform, reg++, t.rows));
        return r;
    }
    return Val::Reg(RegFile::Uniform, reg++, t.cols);
}

Val CodeGen::Uniform(const VarDecl* v, SourceLoc loc) {
    // A sampler has no constant registers. It is a register in the sampler file, which Fetch
    // recognises by that file.
    if (v->type.base == BaseType::Sampler && !v->type.arraySize)
        return Val::Reg(RegFile::Sampler, SamplerRegister(v), 1);
    if (!v->type.IsNumeric() && v->type.base != BaseType::Struct &&
        !(v->type.arraySize && v->type.base != BaseType::Sampler)) {
        Error(loc, ERR_TYPE,
              "'" + v->name + "' of type '" + TypeName(v->type) + "' cannot be read in a " +
                  (pixel_ ? "pixel" : "vertex") + " shader");
        return UndefinedOf(v->type);
    }
    auto it = uniforms_.find(v);
    int reg;
    if (it == uniforms_.end()) {
        reg = uniformRegisters_;
        int end = reg;
        // A dry run that only counts: `end` comes back past the last register, which gives the
        // size of the range. The value itself is built by the second call at the end, from the
        // recorded start, so each read of the same uniform names the same registers.
        UniformValue(v->type, end);
        uniforms_[v] = {reg, end - reg};
        uniformRegisters_ = end;
    } else {
        reg = it->second.first;
    }
    return UniformValue(v->type, reg);
}

// The components of a numeric value or array of them: row-major within a
// matrix, element after element.
std::vector<Val> CodeGen::Flatten(const Val& v, const Type& t) {
    std::vector<Val> comps;
    Type element = t;
    element.arraySize = 0;
    // A value that is not an array counts as one element. A scalar or vector gives as many
    // components as its type has columns, whatever the count of the Val.
    for (int e = 0; e < std::max(1, t.arraySize); ++e) {
        const Val& one = t.arraySize ? v.parts[static_cast<size_t>(e)] : v;
        if (element.shape == Shape::Matrix) {
            for (int row = 0; row < element.rows; ++row)
                for (int c = 0; c < element.cols; ++c) comps.push_back(Component(one.parts[c], row));
        } else {
            for (int i = 0; i < element.cols; ++i) comps.push_back(Component(one, i));
        }
    }
    return comps;
}

// A value of numeric type t (or an array of them) from components of base
// type `from` in that order, converted to t's base; missing ones are 0.
Val CodeGen::FromComponents(std::span<const Val> comps, BaseType from, const Type& t) {
    Type element = t;
    element.arraySize = 0;
    auto at = [&](size_t k) {
        // Each component is converted on its own as a scalar, so a list of floats that fills an
        // int vector is truncated number by number.
        return k < comps.size() ? Convert(comps[k], Type::Scalar(from), Type::Scalar(element.base)) : Val::Scalar(0);
    };
    auto build = [&](size_t offset) {
        if (element.shape == Shape::Matrix) {
            Val r;
            r.kind = Val::Kind::Composite;
            for (int c = 0; c < element.cols; ++c) {
                std::vector<Val> col;
                for (int row = 0; row < element.rows; ++row)
                    col.push_back(at(offset + static_cast<size_t>(row * element.cols + c)));
                r.parts.push_back(Gather(col));
            }
            return r;
        }
        std::vector<Val> v;
        for (int i = 0; i < element.cols; ++i) v.push_back(at(offset + static_cast<size_t>(i)));
        return Gather(v);
    };
    if (!t.arraySize) return build(0);
    Val r;
    r.kind = Val::Kind::Composite;
    // Element i starts at i times the components of one element: float2 a[2] from (1, 2, 3, 4)
    // reads (1, 2) at offset 0 and (3, 4) at offset 2.
    for (int i = 0; i < t.arraySize; ++i) r.parts.push_back(build(static_cast<size_t>(i * element.Components())));
    return r;
}

Val CodeGen::FlattenedInit(const Expr& list, const Type& t) {
    std::vector<Val> comps;
    // A list that is constant as a whole skips the code below and yields plain floats, which
    // FromComponents then converts to the variable's base type.
    if (std::optional<std::vector<float>> known = EvaluateConstant(list)) {
        for (float f : *known) comps.push_back(Val::Scalar(f));
        return FromComponents(comps, BaseType::Float, t);
    }
    std::function<void(const Expr&)> walk = [&](const Expr& e) {
        if (e.kind == Expr::Kind::InitList) {
            for (const auto& a : e.args) walk(*a);
            return;
        }
        Type converted = e.type;  // each item in the base of the variable
        converted.base = t.base;
        // Items are converted to the variable's base before they are taken apart, so `comps`
        // already has that base and the call after the walk converts nothing a second time. Nested
        // braces only set the order; they do not have to match the shape.
        std::vector<Val> items = Flatten(Convert(Eval(e), e.type, converted), converted);
        comps.insert(comps.end(), items.begin(), items.end());
    };
    walk(list);
    return FromComponents(comps, t.base, t);
}

Val CodeGen::InitialValue(const VarDecl& v) {
    if (!v.init) return UndefinedOf(v.type);
    if (v.init->kind == Expr::Kind::InitList) return FlattenedInit(*v.init, v.type);
    return Convert(Eval(*v.init), v.init->type, v.type);
}

// A value of type t whose leaves are undefined: what a variable without initializer holds.
Val UndefinedOf(const Type& t) {
    Val r;
    // The structure is built in full even though nothing is known: an array, struct or matrix has
    // all its parts, and only the leaves are undefined. Code that indexes `parts` can rely on
    // that, also after an error.
    if (t.arraySize || t.base == BaseType::Struct || t.shape == Shape::Matrix) {
        r.kind = Val::Kind::Composite;
        Type element = t;
        element.arraySize = 0;
        if (t.arraySize) {
            r.parts.assign(static_cast<size_t>(t.arraySize), UndefinedOf(element));
        } else if (t.base == BaseType::Struct) {
            for (const VarDecl& m : t.structDecl->members) r.parts.push_back(UndefinedOf(m.type));
        } else {
            Val col;
            col.count = t.rows;
            r.parts.assign(static_cast<size_t>(t.cols), col);
        }
        return r;
    }
    r.count = t.cols;
    return r;
}

// Reading an undefined scalar or vector gives zeros.
Val Defined(const Val& v, const Type& t) {
    // Only undefined leaves change. A struct, array or matrix comes back as it is, and its parts
    // are made defined when they are read in turn.
    if (v.kind != Val::Kind::Undefined || !t.IsNumeric() || t.shape == Shape::Matrix) return v;
    std::vector<float> zeros(static_cast<size_t>(t.cols), 0.f);
    return Val::Const(zeros);
}

Val CodeGen::ReadVar(const VarDecl* v, SourceLoc loc) {
    // The environment comes first, so a parameter bound by the compile expression, an assigned
    // static or a local wins over the ways of reading a global below.
    if (auto it = env_.find(v); it != env_.end()) return it->second;
    if (v->isConst && v->init) {
        if (auto k = EvaluateConstant(*v->init); k && v->type.IsNumeric() && v->type.shape != Shape::Matrix) {
            // A single number initialises every component of a vector, and a list has to match the
            // width exactly.
            if (k->size() == 1) k->resize(static_cast<size_t>(v->type.cols), (*k)[0]);
            if (static_cast<int>(k->size()) == v->type.cols) return Val::Const(*k);
        }
    }
    // A global: static ones live in the environment (zero when not initialised), the others are uniforms.
    if (v->isStatic) {
        // The initial value is put into the environment at the first read, so the initializer runs
        // once on this path and later assignments replace the stored value.
        Val init = v->init ? InitialValue(*v) : UndefinedOf(v->type);
        env_[v] = init;
        return init;
    }
    return Uniform(v, loc);
}

Val CodeGen::Eval(const Expr& e) {
    // After an error the value still has the shape of the expression, so callers can go on picking
    // parts and components until they have unwound.
    if (failed_) return UndefinedOf(e.type);
    at_ = e.loc;
    switch (e.kind) {
    // Integer and boolean literals are floats here too; the type on the expression is what tells
    // them apart when they are converted or divided.
    case Expr::Kind::Literal: return Val::Scalar(static_cast<float>(e.value));
    case Expr::Kind::Name: return Defined(ReadVar(e.var, e.loc), e.type);
    case Expr::Kind::Unary: {
        Val a = Eval(*e.args[0]);
        const Type& t = e.args[0]->type;
        if (e.op == "-") return Neg(a);
        if (e.op == "+") return a;
        if (e.op == "!") return Not(a, t);
        // ++x and --x
        Type one = Type::Scalar(BaseType::Int);
        Val r = Binary(e.op == "++" ? "+" : "-", a, Val::Scalar(1), t, one, t, e.loc);
        Store(*e.args[0], r, t);
        return r;
    }
    case Expr::Kind::Postfix: {
        Val a = Eval(*e.args[0]);
        const Type& t = e.args[0]->type;
        Type one = Type::Scalar(BaseType::Int);
        Store(*e.args[0], Binary(e.op == "++" ? "+" : "-", a, Val::Scalar(1), t, one, t, e.loc), t);
        // The old value can still be returned after the store, because the new one went to another
        // temporary or is another constant and the Val `a` was not touched.
        return a;
    }
    case Expr::Kind::Binary: {
        Val a = Eval(*e.args[0]);
        // Both sides are always compiled, for && and || too: there is no jump to skip the right
        // one, so its side effects happen regardless of the left.
        Val b = Eval(*e.args[1]);
        if (e.op == ",") return b;
        const Type& at = e.args[0]->type;
        const Type& bt = e.args[1]->type;
        // Operands in the result's shape, with its base type for arithmetic.
        Type common = e.type;
        bool compare = e.type.base == BaseType::Bool && e.op != "&&" && e.op != "||";
        if (compare) common.base = at.base == BaseType::Float || bt.base == BaseType::Float ? BaseType::Float : at.base;
        if (e.op == "&&" || e.op == "||") common = e.type;
        Type ta = common, tb = common;
        if (at.shape == Shape::Scalar) ta = Type::Scalar(common.base);
        if (bt.shape == Shape::Scalar) tb = Type::Scalar(common.base);
        ta.base = at.base;
        tb.base = bt.base;
        // A vector or matrix is narrowed to the shape of the result, while scalars are left alone
        // since the operators replicate them. Each side keeps its own base type, which && and ||
        // need in order to decide whether it must be turned into 0 or 1 first.
        if (at.shape != Shape::Scalar) a = Shape(a, at, ta);
        if (bt.shape != Shape::Scalar) b = Shape(b, bt, tb);
        return Binary(e.op, a, b, ta, tb, e.type, e.loc);
    }
    case Expr::Kind::Assign: {
        const Expr& lhs = *e.args[0];
        Val r = Eval(*e.args[1]);
        Type rt = e.args[1]->type;
        if (e.op != "=") {
            Val cur = Eval(lhs);
            // The operator without its equals sign. The right side was evaluated before the
            // present value of the target, so a change it makes to the target is seen here.
            std::string op = e.op.substr(0, 1);
            Type lt = lhs.type;
            Val rr =
                Shape(r, rt, rt.shape == Shape::Scalar ? rt : Type{rt.base, lt.shape, lt.rows, lt.cols, 0, nullptr});
            Type rs = rt.shape == Shape::Scalar ? rt : Type{rt.base, lt.shape, lt.rows, lt.cols, 0, nullptr};
            Type result = lt;
            // A float on the right makes the calculation a float one, and `rt` then says so. For
            // an int i = 3, i *= 1.5 gives 4.5, and the conversion before the store truncates it
            // to 4; with the type left as int the fraction would stay in the variable.
            if (lt.base != BaseType::Float && rt.base == BaseType::Float) result.base = BaseType::Float;
            // Arithmetic on booleans is on integers; the store makes a boolean again.
            if (result.base == BaseType::Bool) result.base = BaseType::Int;
            r = Binary(op, cur, rr, lt, rs, result, e.loc);
            rt = result;
        }
        Val stored = Convert(r, rt, lhs.type);
        Store(lhs, stored, lhs.type);
        return stored;
    }
    case Expr::Kind::Ternary: {
        Val c = ToBool(Eval(*e.args[0]), e.args[0]->type);
        // Only the chosen side is compiled when the condition is known. Otherwise both are, and
        // what either of them assigns takes effect.
        if (c.IsConst() && c.count == 1) {
            const Expr& chosen = c.known[0] != 0 ? *e.args[1] : *e.args[2];
            return Convert(Eval(chosen), chosen.type, e.type);
        }
        Val a = Convert(Eval(*e.args[1]), e.args[1]->type, e.type);
        Val b = Convert(Eval(*e.args[2]), e.args[2]->type, e.type);
        if (e.args[0]->type.shape != Shape::Scalar && e.type.shape == Shape::Vector)
            c.count = std::min(c.count, e.type.cols);
        return Select(c, a, b);
    }
    case Expr::Kind::Construct: {
        const Type& t = e.castType;
        // One scalar fills the whole target, vector or matrix, which the general path below would
        // not do, as it expects enough components.
        if (e.args.size() == 1 && e.args[0]->type.shape == Shape::Scalar)
            return Convert(Eval(*e.args[0]), e.args[0]->type, t);
        std::vector<Val> comps;
        for (const auto& a : e.args) {
            Val v = Eval(*a);
            Type scalar = Type::Scalar(a->type.base);
            if (a->type.shape == Shape::Matrix) {
                for (int row = 0; row < a->type.rows; ++row)
                    for (int c = 0; c < a->type.cols; ++c)
                        comps.push_back(Convert(Component(v.parts[c], row), scalar, Type::Scalar(t.base)));
            } else {
                for (int i = 0; i < a->type.cols; ++i)
                    comps.push_back(Convert(Component(v, i), scalar, Type::Scalar(t.base)));
            }
        }
        if (t.shape != Shape::Matrix) return Gather(comps);
        Val r;
        r.kind = Val::Kind::Composite;
        for (int c = 0; c < t.cols; ++c) {
            std::vector<Val> col;
            // The arguments list a matrix row by row, while the registers hold columns:
            // float2x2(1, 2, 3, 4) is stored as the columns (1, 3) and (2, 4).
            for (int row = 0; row < t.rows; ++row) col.push_back(comps[static_cast<size_t>(row * t.cols + c)]);
            r.parts.push_back(Gather(col));
        }
        return r;
    }
    case Expr::Kind::Cast:
        if (e.castType.base == BaseType::Struct && e.args[0]->type.base != BaseType::Struct)
            return Fill(Eval(*e.args[0]), e.args[0]->type, e.castType);
        if (e.castType.arraySize)
            return FromComponents(Flatten(Eval(*e.args[0]), e.args[0]->type), e.args[0]->type.base, e.castType);
        return Convert(Eval(*e.args[0]), e.args[0]->type, e.castType);
    case Expr::Kind::Call: return EvalCall(e);
    case Expr::Kind::Member: {
        Val a = Eval(*e.args[0]);
        if (e.fieldIndex >= 0) return Defined(a.parts[e.fieldIndex], e.type);
        const Type& t = e.args[0]->type;
        std::vector<Val> comps;
        for (int i = 0; i < e.swizzleCount; ++i) {
            int s = e.swizzle[i];
            // A matrix swizzle packs row and column into one number, row * 4 + column. Row 1,
            // column 2 is 6, which reads component 1 of column 2.
            comps.push_back(t.shape == Shape::Matrix ? Component(a.parts[s % 4], s / 4) : Component(a, s));
        }
        return Gather(comps);
    }
    case Expr::Kind::Index: {
        Val a = Eval(*e.args[0]);
        Val ix = Eval(*e.args[1]);
        const Type& t = e.args[0]->type;
        if (!ix.IsConst()) return DynamicIndex(e, a, ix);
        float f = ix.known[0];
        int limit = t.arraySize ? t.arraySize : t.shape == Shape::Matrix ? t.rows : t.cols;
        // Written as a negated range check so that a NaN is refused as well. What passes is cut to
        // a whole number below, so 1.7 selects element 1.
        if (!(f >= 0 && f < static_cast<float>(limit))) {
            Error(e.args[1]->loc, ERR_SUBSCRIPT,
                  "index " + std::to_string(static_cast<long long>(f)) + " is out of bounds (size " +
                      std::to_string(limit) + ")");
            return UndefinedOf(e.type);
        }
        int i = static_cast<int>(f);
        if (t.arraySize) return Defined(a.parts[i], e.type);
        if (t.shape == Shape::Matrix) {
            // A row lies across the columns, one component in each register, so reading it gathers
            // from several registers and usually costs moves.
            std::vector<Val> row;
            for (int c = 0; c < t.cols; ++c) row.push_back(Component(a.parts[c], i));
            return Gather(row);
        }
        return Component(a, i);
    }
    default: break;
    }
    // A value of the expression's shape, so that what uses it reads no parts
    // that are not there while the error stops the compile.
    Error(e.loc, ERR_UNSUPPORTED, "expression cannot be compiled into a vertex shader");
    return UndefinedOf(e.type);
}

// Do the elements of an array lie in whole consecutive uniform registers, as
// a uniform array's do? Then the address register can select among them.
bool InUniformRegisters(const Val& array, const Type& element, int* base) {
    // Registers from one element to the next: a matrix takes one per column, anything else one. A
    // 4 x 4 matrix array that starts at register 5 has the columns of element 2 in registers 13 to
    // 16.
    int stride = element.shape == Shape::Matrix ? element.cols : 1;
    auto whole = [](const Val& v, int reg) {
        // The address register shifts only the register number. A swizzle, a sign or a value that
        // no longer comes from the uniform itself would differ between elements, so such an array
        // is turned down.
        if (v.kind != Val::Kind::Reg || v.reg.file != RegFile::Uniform || v.reg.index != reg || v.reg.neg) return false;
        for (int c = 0; c < v.count; ++c)
            if (v.reg.comp[c] != c) return false;
        return true;
    };
    const Val& first = element.shape == Shape::Matrix ? array.parts[0].parts[0] : array.parts[0];
    if (first.kind != Val::Kind::Reg) return false;
    *base = first.reg.index;
    for (size_t i = 0; i < array.parts.size(); ++i) {
        const Val& part = array.parts[i];
        int at = *base + static_cast<int>(i) * stride;
        if (element.shape != Shape::Matrix) {
            if (!whole(part, at)) return false;
            continue;
        }
        for (int c = 0; c < stride; ++c)
            if (part.kind != Val::Kind::Composite || !whole(part.parts[static_cast<size_t>(c)], at + c)) return false;
    }
    return true;
}

// An element (or component, or matrix row) chosen at run time. From a uniform
// array the address register selects it, and its registers are copied to
// temporaries at once, so that a later index cannot change what this one
// read; from anything else a chain of selects picks it.
Val CodeGen::DynamicIndex(const Expr& e, const Val& array, const Val& index) {
    constexpr int kMaxSelected = 64;
    const Type& t = e.args[0]->type;
    Type element = t;
    element.arraySize = 0;
    int base = 0;
    if (!pixel_ && t.arraySize && element.IsNumeric() && InUniformRegisters(array, element, &base)) {
        int stride = element.shape == Shape::Matrix ? element.cols : 1;
        Val offset =
            stride == 1 ? Component(index, 0) : Mul(Component(index, 0), Val::Scalar(static_cast<float>(stride)));
        int slot[1] = {0};
        // The index is scaled to registers before it is loaded. vs_1_1 loads the address register
        // with a plain mov, while later vertex profiles have mova for it.
        Emit(profile_ == Profile::vs_1_1 ? D3DSIO_MOV : D3DSIO_MOVA, RegFile::Address, 0, 1, {SourceFor(offset, slot)});
        std::vector<Val> regs;
        for (int r = 0; r < stride; ++r) {
            int temp = NewTemp();
            // The last flag makes the read relative to the address register. For a matrix, column
            // r is read from base + r with the same address value, so one load serves all columns.
            IrSource src{RegFile::Uniform, base + r, {0, 1, 2, 3}, false, true};
            Emit(D3DSIO_MOV, RegFile::Temp, temp, 0xF, {src});
            regs.push_back(Val::Reg(RegFile::Temp, temp, element.shape == Shape::Matrix ? element.rows : element.cols));
        }
        if (element.shape != Shape::Matrix) return regs[0];
        Val m;
        m.kind = Val::Kind::Composite;
        m.parts = std::move(regs);
        return m;
    }
    int n = t.arraySize ? t.arraySize : t.shape == Shape::Matrix ? t.rows : t.cols;
    if (n > kMaxSelected) {
        Error(e.args[1]->loc, ERR_NOT_CONSTANT,
              "an index not known at compile time selects from a uniform array, or from at most " +
                  std::to_string(kMaxSelected) + " elements");
        return UndefinedOf(e.type);
    }
    auto at = [&](int i) -> Val {
        if (t.arraySize) return Defined(array.parts[static_cast<size_t>(i)], e.type);
        if (t.shape != Shape::Matrix) return Component(array, i);
        std::vector<Val> row;
        for (int c = 0; c < t.cols; ++c) row.push_back(Component(array.parts[static_cast<size_t>(c)], i));
        return Gather(row);
    };
    const Type& indexType = e.args[1]->type;
    // The comparisons below are with whole numbers, so a float index is truncated first; 2.7 picks
    // element 2.
    Val i = Component(Convert(index, indexType, Type::Scalar(BaseType::Int)), 0);
    Val chosen = at(0);
    // A chain of n - 1 tests. It starts from element 0, so an index that matches none of the
    // others gives that one. The cost grows with n, which is why the number of elements is limited
    // above.
    for (int k = 1; k < n; ++k) chosen = Select(Equal(i, Val::Scalar(static_cast<float>(k))), at(k), chosen);
    return chosen;
}

Val CodeGen::EvalCall(const Expr& e) {
    std::vector<Val> args;
    for (const auto& a : e.args) args.push_back(Eval(*a));
    if (e.intrinsic != Intrinsic::None) return CallIntrinsic(e, std::move(args));
    const FunctionDecl& f = *e.function;
    for (size_t i = 0; i < args.size(); ++i) args[i] = Convert(args[i], e.args[i]->type, f.params[i].type);
    // The callee's parameters stay in the environment after it returns, which is where the out
    // values are read from. Recursion is refused, so no other run of the same function can be
    // using those entries. If one variable is passed for two out parameters, the later one wins.
    Val r = Inline(f, args, e.loc);
    // Out parameters go back to the caller's variables.
    for (size_t i = 0; i < e.args.size(); ++i)
        if (f.params[i].isOut) Store(*e.args[i], env_[&f.params[i]], f.params[i].type);
    return r;
}

Val CodeGen::Inline(const FunctionDecl& f, std::vector<Val> args, SourceLoc loc) {
    // Parameters and locals are keyed by their declarations, so a second run of a function inside
    // the first would overwrite them. Calls are expanded in place, too, and a recursion on an
    // unknown condition would not end.
    if (std::find(inlining_.begin(), inlining_.end(), &f) != inlining_.end()) {
        Error(loc, ERR_UNSUPPORTED, "recursive call of '" + f.name + "'");
        return UndefinedOf(f.returnType);
    }
    // Checked before anything is bound. Calls that emit no instructions are caught here, where the
    // limit in Emit would not see them.
    if (++work_ > kMaxWork) {
        Error(loc, ERR_LIMIT,
              "the shader is far too long: more than " + std::to_string(kMaxWork) + " calls and loop iterations");
        return UndefinedOf(f.returnType);
    }
    inlining_.push_back(&f);
    for (size_t i = 0; i < f.params.size(); ++i) {
        const VarDecl& p = f.params[i];
        if (!p.isIn)
            env_[&p] = UndefinedOf(p.type);
        else
            env_[&p] = i < args.size() ? args[i] : InitialValue(p);
    }
    // The new frame starts with loop depth 0 and an undefined result, which keeps the loops and
    // the return value of the caller out of the callee's way.
    frames_.push_back({&f, Val{}});
    Flow flow = Exec({f.body.get()});
    Val result = frames_.back().result;
    frames_.pop_back();
    inlining_.pop_back();
    // Exec reports whether the run reached a return. The check is skipped after an error, since
    // Exec then stops early and returns normally whatever the function says.
    if (f.returnType.base != BaseType::Void && flow != Flow::Return && !failed_)
        Error(f.loc, ERR_RETURN, "not every path of '" + f.name + "' returns a value");
    return result;
}

// The value of `whole` with the part that `path` names (down from depth) replaced.
Val CodeGen::Replace(const Val& whole, const Expr& path, size_t depth, const Val& value) {
    // Collect the chain from the variable to the target.
    std::vector<const Expr*> chain;
    for (const Expr* p = &path; p->kind != Expr::Kind::Name; p = p->args[0].get()) chain.push_back(p);
    std::reverse(chain.begin(), chain.end());
    // The path is used up, so this is the spot to replace. Each level above puts the returned part
    // back into its own copy: for a[2].xy = v, depth 0 replaces element 2, depth 1 replaces x and
    // y of it, and depth 2 returns v.
    if (depth == chain.size()) return value;
    const Expr& step = *chain[depth];
    const Type& t = step.args[0]->type;
    Val r = whole;
    if (r.kind == Val::Kind::Undefined) {
        // Writing into part of an undefined variable: start from zeros of its shape.
        if (t.base == BaseType::Struct || t.arraySize || t.shape == Shape::Matrix) {
            r.kind = Val::Kind::Composite;
            size_t n = t.arraySize                  ? static_cast<size_t>(t.arraySize)
                       : t.base == BaseType::Struct ? t.structDecl->members.size()
                                                    : static_cast<size_t>(t.cols);
            r.parts.assign(n, Val{});
            if (t.shape == Shape::Matrix && !t.arraySize) {
                std::vector<float> zeros(static_cast<size_t>(t.rows), 0.f);
                for (Val& p : r.parts) p = Val::Const(zeros);
            }
        } else {
            std::vector<float> zeros(static_cast<size_t>(t.cols), 0.f);
            r = Val::Const(zeros);
        }
    }
    if (step.kind == Expr::Kind::Member && step.fieldIndex >= 0) {
        r.parts[step.fieldIndex] = Replace(r.parts[step.fieldIndex], path, depth + 1, value);
        return r;
    }
    // Component writes: a swizzle, or an index into a vector or matrix row.
    std::vector<int> targets;  // matrix: row*4+col; vector: component
    if (step.kind == Expr::Kind::Member) {
        targets.assign(step.swizzle, step.swizzle + step.swizzleCount);
    } else {
        Val ix = Eval(*step.args[1]);
        int limit = t.arraySize ? t.arraySize : t.shape == Shape::Matrix ? t.rows : t.cols;
        // The registers to rewrite are chosen now, so the index has to be a known number; the
        // negated range check also refuses a NaN.
        if (!ix.IsConst() || !(ix.known[0] >= 0 && ix.known[0] < static_cast<float>(limit))) {
            Error(step.args[1]->loc, ERR_NOT_CONSTANT, "index of an assignment must be a constant within bounds");
            return whole;
        }
        int i = static_cast<int>(ix.known[0]);
        if (t.arraySize) {
            r.parts[i] = Replace(r.parts[i], path, depth + 1, value);
            return r;
        }
        if (t.shape == Shape::Matrix) {
            Val row = Replace(Val{}, path, depth + 1, value);  // the new row
            for (int c = 0; c < t.cols; ++c) {
                std::vector<Val> col;
                for (int k = 0; k < t.rows; ++k) col.push_back(k == i ? Component(row, c) : Component(r.parts[c], k));
                r.parts[c] = Gather(col);
            }
            return r;
        }
        targets.push_back(i);
    }
    // The new part value, then each target component replaced in a gather.
    std::vector<Val> current;
    for (int s : targets)
        current.push_back(t.shape == Shape::Matrix ? Component(r.parts[s % 4], s / 4) : Component(r, s));
    // The selected components form a small vector of their own that the rest of the path applies
    // to, so a swizzle of a swizzle works. For the last step this returns the value itself.
    Val part = Replace(Gather(current), path, depth + 1, value);
    if (t.shape == Shape::Matrix) {
        for (size_t k = 0; k < targets.size(); ++k) {
            int s = targets[k];
            std::vector<Val> col;
            for (int row = 0; row < t.rows; ++row)
                col.push_back(row == s / 4 ? Component(part, static_cast<int>(k)) : Component(r.parts[s % 4], row));
            r.parts[s % 4] = Gather(col);
        }
        return r;
    }
    std::vector<Val> comps;
    for (int i = 0; i < t.cols; ++i) comps.push_back(Component(r, i));
    // Component k of the new part goes to the place that the k-th swizzle letter names: for v.zx =
    // p, p.x lands in component 2 and p.y in component 0. The rest are gathered unchanged into a
    // new value, so earlier copies of v are not affected.
    for (size_t k = 0; k < targets.size(); ++k) comps[targets[k]] = Component(part, static_cast<int>(k));
    return Gather(comps);
}

void CodeGen::Store(const Expr& target, const Val& value, const Type&) {
    const Expr* root = &target;
    while (root->kind != Expr::Kind::Name) root = root->args[0].get();
    const VarDecl* v = root->var;
    // A variable written for the first time starts out undefined, except for a static global,
    // whose initial value is needed when only a part of it is replaced.
    Val whole = env_.count(v) ? env_[v] : (v->isStatic ? ReadVar(v, root->loc) : UndefinedOf(v->type));
    env_[v] = Replace(whole, target, 0, value);
}

// Does the statement contain a return, break or continue?
bool Jumps(const Stmt* s) {
    if (!s) return false;
    if (s->kind == Stmt::Kind::Return || s->kind == Stmt::Kind::Break || s->kind == Stmt::Kind::Continue) return true;
    if (s->kind == Stmt::Kind::Block)
        return std::any_of(s->body.begin(), s->body.end(), [](const StmtPtr& b) { return Jumps(b.get()); });
    if (s->kind == Stmt::Kind::If) return Jumps(s->then.get()) || Jumps(s->otherwise.get());
    return false;  // jumps inside loops stay inside them
}

// The variables code may write, in the order it names them, and those it
// declares. Calls add the static globals their functions write.
struct Writes {
    std::vector<const VarDecl*> written;
    std::vector<const VarDecl*> declared;
    std::vector<const FunctionDecl*> visited;

    void Add(const VarDecl* v) {
        if (std::find(written.begin(), written.end(), v) == written.end()) written.push_back(v);
    }
    // Follows the first argument down through members and indices to the variable that a target
    // belongs to; null if the expression does not end in a name.
    static const VarDecl* Root(const Expr& e) {
        const Expr* r = &e;
        while (r->kind != Expr::Kind::Name && !r->args.empty()) r = r->args[0].get();
        return r->kind == Expr::Kind::Name ? r->var : nullptr;
    }
    void Of(const Expr& e) {
        for (const auto& a : e.args) Of(*a);
        bool step = (e.kind == Expr::Kind::Unary || e.kind == Expr::Kind::Postfix) && (e.op == "++" || e.op == "--");
        if ((e.kind == Expr::Kind::Assign || step) && Root(*e.args[0])) Add(Root(*e.args[0]));
        if (e.kind != Expr::Kind::Call || !e.function) return;
        for (size_t i = 0; i < e.args.size() && i < e.function->params.size(); ++i)
            if (e.function->params[i].isOut && Root(*e.args[i])) Add(Root(*e.args[i]));
        // Each function is walked once. This keeps the walk short where a function is called
        // often, and makes it end on a recursive one, which is reported later when the call is
        // inlined.
        if (std::find(visited.begin(), visited.end(), e.function) != visited.end() || !e.function->body) return;
        visited.push_back(e.function);
        Writes inner;
        // The inner walk starts with the functions already seen and hands its longer list back, so
        // the guard holds over the whole call tree. Its own list of written variables stays apart,
        // because only statics matter outside the callee.
        inner.visited = visited;
        inner.Of(*e.function->body);
        visited = inner.visited;
        for (const VarDecl* v : inner.written)
            if (v->isStatic) Add(v);
    }
    void Of(const Stmt& s) {
        for (const auto& b : s.body) Of(*b);
        for (const auto& d : s.decls) {
            declared.push_back(d.get());
            if (d->init) Of(*d->init);
        }
        for (const ExprPtr* e : {&s.expr, &s.step})
            if (*e) Of(**e);
        for (const StmtPtr* b : {&s.init, &s.then, &s.otherwise})
            if (*b) Of(**b);
    }
};

// A loop `for (int i = 0; i < Count; i++)` whose Count is an int uniform, and
// whose body leaves i alone: the uniform, or null for any other loop.
const VarDecl* CodeGen::UniformCount(const Stmt& s) const {
    if (s.kind != Stmt::Kind::For || !s.expr || !s.step || s.expr->kind != Expr::Kind::Binary || s.expr->op != "<")
        return nullptr;
    const Expr& counter = *s.expr->args[0];
    const Expr& count = *s.expr->args[1];
    if (counter.kind != Expr::Kind::Name || count.kind != Expr::Kind::Name || !counter.var || !count.var)
        return nullptr;
    const VarDecl* c = count.var;
    // An integer constant register must hold the count, so it has to be a real uniform: an int
    // scalar that is neither static nor const and has no value in the environment. A uniform
    // parameter bound by the compile expression has one, and its loop is unrolled instead.
    bool uniform = !env_.count(c) && !c->isStatic && !c->isConst && c->type.base == BaseType::Int &&
                   c->type.shape == Shape::Scalar && !c->type.arraySize;
    auto start = env_.find(counter.var);
    // Loop runs the initializer first, so the counter's start is already in the environment here.
    // It must be a known 0, because the register holds the number of runs and the loop makes
    // exactly that many.
    if (!uniform || start == env_.end() || !start->second.IsConst() || start->second.known[0] != 0) return nullptr;
    const Expr& step = *s.step;
    bool increment = ((step.kind == Expr::Kind::Postfix || step.kind == Expr::Kind::Unary) && step.op == "++") ||
                     (step.kind == Expr::Kind::Assign && step.op == "+=" && step.args[1]->kind == Expr::Kind::Literal &&
                      step.args[1]->value == 1);
    if (!increment || step.args[0]->kind != Expr::Kind::Name || step.args[0]->var != counter.var) return nullptr;
    Writes body;
    // If the body changed the counter, the number of runs would no longer be the uniform's value,
    // and the condition is not tested again in the compiled loop.
    body.Of(*s.then);
    if (std::find(body.written.begin(), body.written.end(), counter.var) != body.written.end()) return nullptr;
    return c;
}

// A value held in fresh temporaries, copied there now: what a loop's body
// reads and writes back on every run.
Val CodeGen::Materialize(const Val& v) {
    if (v.kind == Val::Kind::Composite) {
        Val r = v;
        for (Val& p : r.parts) p = Materialize(p);
        return r;
    }
    int n = std::max(1, v.count);
    Val value = v;
    // Undefined parts become zeros, because the loop needs a register with a value in it from the
    // first run on.
    if (v.kind == Val::Kind::Undefined) value = Val::Const(std::vector<float>(static_cast<size_t>(n), 0.f));
    int t = NewTemp();
    std::vector<int> slots;
    for (int i = 0; i < n; ++i) slots.push_back(i);
    // Constants are copied as well. The body is compiled once for all runs, and a variable left as
    // a constant would fold to its first value in each of them.
    Emit(D3DSIO_MOV, RegFile::Temp, t, SlotsMask(slots), {SourceFor(value, slots)});
    return Val::Reg(RegFile::Temp, t, n);
}

// The parts of `now` that differ from the materialized `held`, copied to
// fresh temporaries; the others are `held`'s own.
Val CodeGen::Stage(const Val& now, const Val& held) {
    if (held.kind == Val::Kind::Composite) {
        Val r = held;
        for (size_t i = 0; i < r.parts.size(); ++i)
            r.parts[i] =
                Stage(now.kind == Val::Kind::Composite && i < now.parts.size() ? now.parts[i] : Val{}, held.parts[i]);
        return r;
    }
    return SameVal(now, held) ? held : Materialize(now);
}

// Copies `value` into the temporaries of a materialized `target` where they differ.
void CodeGen::CopyInto(const Val& target, const Val& value) {
    if (target.kind == Val::Kind::Composite) {
        for (size_t i = 0; i < target.parts.size(); ++i)
            CopyInto(target.parts[i],
                     value.kind == Val::Kind::Composite && i < value.parts.size() ? value.parts[i] : Val{});
        return;
    }
    // A part the body left alone still names the held temporary itself, so copying it would be a
    // move onto itself.
    if (SameVal(target, value)) return;
    std::vector<int> slots;
    for (int i = 0; i < target.count; ++i) slots.push_back(i);
    Val v = value.kind == Val::Kind::Undefined ? Val::Const(std::vector<float>(slots.size(), 0.f)) : value;
    Emit(D3DSIO_MOV, RegFile::Temp, target.reg.index, SlotsMask(slots), {SourceFor(v, slots)});
}

// A loop counted by an int uniform runs as `rep` on the uniform's integer
// register.
CodeGen::Flow CodeGen::CountedLoop(const Stmt& s, const VarDecl* count) {
    if (target_.intConstants == 0) {
        Error(s.expr->loc, ERR_NOT_CONSTANT,
              "a loop counted by the uniform '" + count->name + "' needs " +
                  (pixel_ ? "ps_2_a or ps_3_0: " + ProfileName(profile_) + " has"
                          : std::string("vs_2_0: vertex shaders 1.1 have")) +
                  " no loop instructions");
        return Flow::Normal;
    }
    // The runs are counted by the register alone and no jump records are kept for this kind of
    // loop, so a body that may jump is refused.
    if (Jumps(s.then.get())) {
        Error(s.loc, ERR_UNSUPPORTED,
              "return, break or continue cannot leave a loop counted by the uniform '" + count->name + "'");
        return Flow::Normal;
    }
    // A uniform that counts several loops keeps one integer register. The position in this list is
    // the register number, and Run reports the same numbers.
    auto known = std::find(intUniforms_.begin(), intUniforms_.end(), count);
    int reg = static_cast<int>(known - intUniforms_.begin());
    if (known == intUniforms_.end()) intUniforms_.push_back(count);
    return RepLoop(s, IrSource{RegFile::IntUniform, reg, {0, 1, 2, 3}, false}, {s.expr->args[0]->var}, false);
}

// The most times a loop whose condition is known only when it runs goes
// round: the largest count of rep.
constexpr int kDynamicLoopRuns = 255;

// A loop whose condition is known only when it runs, in the 3.0 profiles:
// `rep` as many times as it may run, leaving where the condition fails (breakc).
CodeGen::Flow CodeGen::DynamicLoop(const Stmt& s) {
    if (profile_ != Profile::vs_3_0 && profile_ != Profile::ps_3_0) {
        Error(s.expr->loc, ERR_NOT_CONSTANT,
              "loop condition must be known at compile time in " + ProfileName(profile_) +
                  ", or be 'i < Count' for an int uniform Count (vs_2_0, ps_2_a and the 3.0 profiles), counting i "
                  "up from 0 by 1; vs_3_0 and ps_3_0 also run loops whose condition is known only when they run");
        return Flow::Normal;
    }
    // All loops of this kind share one integer literal, whose first number is the count that rep
    // uses.
    auto known = std::find(intLiterals_.begin(), intLiterals_.end(), std::array<int, 4>{kDynamicLoopRuns, 0, 1, 0});
    int reg = static_cast<int>(known - intLiterals_.begin());
    if (known == intLiterals_.end()) intLiterals_.push_back({kDynamicLoopRuns, 0, 1, 0});
    std::vector<const VarDecl*> carried;
    // RepLoop looks for writes in the body only. What the condition and the step write also has to
    // survive from one run to the next, so it is collected here and carried along.
    Writes header;
    for (const ExprPtr* e : {&s.expr, &s.step})
        if (*e) header.Of(**e);
    return RepLoop(s, IrSource{RegFile::IntLiteral, reg, {0, 1, 2, 3}, false}, header.written, true);
}

// Leaves the innermost loop in the lanes where `cond` compares with 0 by
// `comparison` (D3DSPC_*).
void CodeGen::BreakWhere(const Val& cond, DWORD comparison) {
    const int slot[1] = {0};
    IrSource a = SourceFor(Component(cond, 0), slot), zero = SourceFor(Val::Scalar(0), slot);
    for (IrSource* src : {&a, &zero})
        src->swizzle = {src->swizzle[0], src->swizzle[0], src->swizzle[0], src->swizzle[0]};
    // Both sources read one replicated component, so a single comparison decides. With D3DSPC_EQ
    // the loop is left where the condition is 0, with D3DSPC_NE where it is not.
    Emit(D3DSIO_BREAKC, RegFile::None, 0, 0x1, {a, zero}, comparison);
}

// A loop run as `rep` on the integer register `counter`: the body is compiled
// once, and every variable it writes (and those of `carried`) lives in
// temporaries that each run reads and writes back. A dynamic loop checks its
// condition at the top of each run, and lanes that break or continue under
// conditions not known at compile time leave at the end of the run.
CodeGen::Flow CodeGen::RepLoop(const Stmt& s, const IrSource& counter, std::vector<const VarDecl*> carried,
                               bool dynamic) {
    Writes body;
    body.Of(*s.then);
    if (pixel_) carried.push_back(&discard_);  // a discard in the body reaches past the loop
    // Variables declared in the body are initialised anew on each run and are not seen after the
    // loop, so they need no held temporaries. Those already in the list are not added twice.
    for (const VarDecl* v : body.written)
        if (std::find(body.declared.begin(), body.declared.end(), v) == body.declared.end() &&
            std::find(carried.begin(), carried.end(), v) == carried.end())
            carried.push_back(v);
    std::vector<Val> before, held;
    for (const VarDecl* v : carried) {
        before.push_back(env_.count(v) ? env_[v] : v->isStatic ? ReadVar(v, s.loc) : UndefinedOf(v->type));
        held.push_back(Materialize(before.back()));
        // From here on the body reads the held temporary. Its instructions are the same for every
        // run, so each variable must be found in the same register each time it starts.
        env_[v] = held.back();
    }
    Emit(D3DSIO_REP, RegFile::None, 0, 0, {counter});
    ++frames_.back().loopDepth;
    if (dynamic) {
        loopJumps_.push_back({conditions_.size(), {}, {}});
        // The test opens each run, so a loop whose condition fails at once leaves before its body
        // has done anything, and the held temporaries keep the values copied before the rep.
        if (s.expr) BreakWhere(ToBool(Eval(*s.expr), s.expr->type), D3DSPC_EQ);
    }
    Flow f = Exec({s.then.get()});
    if (f == Flow::Return && !failed_)
        Error(s.loc, ERR_UNSUPPORTED, "return cannot be used in a loop whose condition is known only when it runs");
    Val broke;
    bool anyBroke = false;
    if (dynamic) {
        // Lanes that skipped the rest of the body take back what they had at that point before the
        // step is compiled, so the step counts for them too. Lanes that broke get theirs back only
        // after the step and therefore do not see it.
        TakeJumps(loopJumps_.back().continues);
        anyBroke = loopJumps_.back().breaks.any;
        if (anyBroke) broke = loopJumps_.back().breaks.cond;
    }
    if (f != Flow::Break && s.step) Eval(*s.step);
    if (dynamic) {
        TakeJumps(loopJumps_.back().breaks);
        loopJumps_.pop_back();
    }
    --frames_.back().loopDepth;
    // The new values go through fresh temporaries first, so that one variable's
    // new value may be another's old one.
    std::vector<Val> staged;
    // With a swap, a's new value is the held register of b and the other way round. Copying
    // straight into the held registers would overwrite a before b had read it; staging reads all
    // old values first and only then writes.
    for (size_t i = 0; i < carried.size(); ++i) staged.push_back(Stage(env_[carried[i]], held[i]));
    for (size_t i = 0; i < carried.size(); ++i) CopyInto(held[i], staged[i]);
    // Comes after the copies, so lanes that leave here take the values of this run with them in
    // the held temporaries, which is where the code after the loop reads them.
    if (f == Flow::Break)
        Emit(D3DSIO_BREAK, RegFile::None, 0, 0, {});
    else if (anyBroke)
        BreakWhere(broke, D3DSPC_NE);
    Emit(D3DSIO_ENDREP, RegFile::None, 0, 0, {});
    // After the loop, the parts it never changed keep their old values, so that
    // their copies die where nothing in the loop read them.
    std::function<Val(const Val&, const Val&, const Val&)> merge = [&](const Val& before, const Val& h,
                                                                       const Val& now) {
        // A part that still equals its held register at the end was not changed by the loop, so
        // its value from before is used again. For a constant that means later code can go on
        // folding with it.
        if (h.kind != Val::Kind::Composite) return SameVal(now, h) ? before : h;
        Val r = h;
        for (size_t k = 0; k < r.parts.size(); ++k)
            r.parts[k] =
                merge(before.kind == Val::Kind::Composite && k < before.parts.size() ? before.parts[k] : Val{},
                      h.parts[k], now.kind == Val::Kind::Composite && k < now.parts.size() ? now.parts[k] : h.parts[k]);
        return r;
    };
    for (size_t i = 0; i < carried.size(); ++i) env_[carried[i]] = merge(before[i], held[i], staged[i]);
    return Flow::Normal;
}

CodeGen::Flow CodeGen::Loop(const Stmt& s) {
    constexpr int kMaxIterations = 1024;
    if (s.init) {
        Flow f = Exec({s.init.get()});
        if (f != Flow::Normal) return f;
    }
    if (const VarDecl* count = UniformCount(s)) return CountedLoop(s, count);
    ++frames_.back().loopDepth;
    loopJumps_.push_back({conditions_.size(), {}, {}});
    Flow result = Flow::Normal;
    for (int iteration = 0;; ++iteration) {
        // Eval and Exec do nothing after an error, so the condition would never become false; the
        // loop has to stop on the flag itself.
        if (failed_) break;
        if (++work_ > kMaxWork) {
            Error(s.loc, ERR_LIMIT,
                  "the shader is far too long: more than " + std::to_string(kMaxWork) + " calls and loop iterations");
            break;
        }
        // A do-while runs its body once before it looks at the condition.
        if (s.kind != Stmt::Kind::DoWhile || iteration > 0) {
            if (s.expr) {
                Val c = ToBool(Eval(*s.expr), s.expr->type);
                if (c.count > 1) c = Component(c, 0);
                if (!c.IsConst()) {
                    // The runs unrolled so far stay; the rest run as a loop.
                    if (loopJumps_.back().breaks.any) {
                        Error(s.expr->loc, ERR_UNSUPPORTED,
                              "a loop whose condition is known only when it runs cannot be left by a break under "
                              "such a condition before that");
                        break;
                    }
                    // RepLoop makes its own record and counts the depth itself, so both are taken
                    // back first. The variables stay as the unrolled runs left them, and the
                    // compiled loop starts from there.
                    loopJumps_.pop_back();
                    --frames_.back().loopDepth;
                    return DynamicLoop(s);
                }
                if (c.known[0] == 0) break;
            }
        }
        // Comes after the condition, so a loop of exactly 1024 runs is accepted: on the next round
        // its condition is false and it ends before this check.
        if (iteration >= kMaxIterations) {
            Error(s.loc, ERR_LIMIT, "loop runs more than " + std::to_string(kMaxIterations) + " times when unrolled");
            break;
        }
        Flow f = Exec({s.then.get()});
        if (f == Flow::Return) {
            // Return ends the iteration for all lanes at once, but lanes that had already left
            // would still have to run the code behind the loop, and one result cannot serve both.
            if (loopJumps_.back().breaks.any || loopJumps_.back().continues.any) {
                Error(s.loc, ERR_UNSUPPORTED,
                      "return cannot be used in a loop that some pixels or vertices leave by a break or continue "
                      "under a condition not known at compile time");
                break;
            }
            result = f;
            break;
        }
        // The lanes rejoin before the step, as a continue demands, and the record is cleared, so
        // each iteration starts with none of its lanes marked.
        TakeJumps(loopJumps_.back().continues);
        if (f == Flow::Break) break;
        if (s.step) Eval(*s.step);
    }
    // Lanes that broke out in any iteration get back the values they had then, replacing what the
    // later iterations computed for them. Until this point the unrolled code went on for them
    // without regard to that.
    TakeJumps(loopJumps_.back().breaks);
    loopJumps_.pop_back();
    --frames_.back().loopDepth;
    return result;
}

// Records the lanes of `cond` (within the flattened branches of the loop's
// body that they are in) as leaving the innermost unrolled loop's iteration
// or the loop, with the variables as they are there; lanes that left before
// keep what they left with. One set of values for all the jumps, so that
// what is held does not grow with the iterations.
void CodeGen::RecordJump(Flow flow, const Val& cond, const std::map<const VarDecl*, Val>& env) {
    LoopJumps& loop = loopJumps_.back();
    // `cond` covers the innermost if alone; the loop multiplies in the conditions of the other
    // flattened branches around it, down to this loop. Under an outer a and an inner b the lanes
    // are a * b, so a lane outside a does not count as having jumped.
    Val lanes = cond;
    for (size_t i = loop.conditionDepth; i < conditions_.size(); ++i) lanes = Mul(conditions_[i], lanes);
    Jump& j = flow == Flow::Break ? loop.breaks : loop.continues;
    if (!j.any) {
        j = {true, lanes, env};
        return;
    }
    // For a second jump the old condition still decides: lanes that left before keep the value
    // held for them, the others take the present one. j.cond may therefore be widened only after
    // this loop.
    for (const auto& [var, value] : env) {
        auto held = j.env.find(var);
        if (held == j.env.end())
            j.env.emplace(var, value);
        else
            held->second = Select(j.cond, held->second, value);
    }
    j.cond = Max(j.cond, lanes);
}

// Gives the lanes that jumped the values they left with.
void CodeGen::TakeJumps(Jump& j) {
    if (!j.any) return;
    // Variables that the record does not know keep their present value; those that did not change
    // between the jump and here come out of Select without an instruction.
    for (auto& [var, value] : env_) {
        auto held = j.env.find(var);
        if (held != j.env.end()) value = Select(j.cond, held->second, value);
    }
    j = Jump{};
}

// Runs a statement sequence. A block's statements are spliced into the
// sequence, so that a branch on an unknown condition that returns early can
// take the rest of the function as its other side.
CodeGen::Flow CodeGen::Exec(std::vector<const Stmt*> seq) {
    for (size_t k = 0; k < seq.size(); ++k) {
        if (failed_) return Flow::Normal;
        const Stmt& s = *seq[k];
        switch (s.kind) {
        case Stmt::Kind::Block: {
            std::vector<const Stmt*> rest;
            for (const auto& b : s.body) rest.push_back(b.get());
            // The statements after the block join those inside it, and the recursive call runs
            // them all, which is why its result is returned directly. An if nested in blocks thus
            // sees everything that is left of the function or loop body.
            rest.insert(rest.end(), seq.begin() + static_cast<long>(k) + 1, seq.end());
            return Exec(std::move(rest));
        }
        case Stmt::Kind::Decl:
            // Runs each time the declaration is reached, so a variable declared in an unrolled
            // loop's body starts anew in each iteration.
            for (const auto& v : s.decls) env_[v.get()] = InitialValue(*v);
            break;
        case Stmt::Kind::Expr: Eval(*s.expr); break;
        case Stmt::Kind::Return:
            if (s.expr)
                frames_.back().result = Convert(Eval(*s.expr), s.expr->type, frames_.back().function->returnType);
            return Flow::Return;
        case Stmt::Kind::Break: return Flow::Break;
        case Stmt::Kind::Continue: return Flow::Continue;
        case Stmt::Kind::Discard:
            if (!pixel_) {
                Error(s.loc, ERR_UNSUPPORTED, "'discard' is allowed in pixel shaders only");
                return Flow::Normal;
            }
            // Not a jump: the statements after it are still compiled. Inside a flattened if the 1
            // is merged with the other side's value, so only pixels that took the branch end up
            // marked.
            Discard(Val::Scalar(1));
            break;
        case Stmt::Kind::Empty: break;
        case Stmt::Kind::For:
        case Stmt::Kind::While:
        case Stmt::Kind::DoWhile:
            if (Flow f = Loop(s); f != Flow::Normal) return f;
            break;
        case Stmt::Kind::If: {
            Val c = ToBool(Eval(*s.expr), s.expr->type);
            if (c.count > 1) c = Component(c, 0);
            if (c.IsConst()) {
                const Stmt* chosen = c.known[0] != 0 ? s.then.get() : s.otherwise.get();
                if (!chosen) break;
                // The chosen side is put in front of what follows and run as one sequence, so a
                // return in it ends the whole. The other side is not compiled at all, and its
                // errors are not noticed.
                std::vector<const Stmt*> rest(seq.begin() + static_cast<long>(k) + 1, seq.end());
                rest.insert(rest.begin(), chosen);
                return Exec(std::move(rest));
            }
            // Flattened: both sides run, and every variable they change becomes a select.
            // In an unrolled loop a side that breaks or continues leaves its
            // values to the lanes that took it, and the code after the if
            // goes on with the other side's.
            bool jumps = Jumps(s.then.get()) || Jumps(s.otherwise.get());
            // Depends on where the jump leads. Within a loop of this call the lanes are recorded
            // and rejoin later; elsewhere it can only be a return, and then both sides run on to
            // the end of the function.
            const bool inLoop = jumps && frames_.back().loopDepth > 0;
            // For `if (c) return a; return b;` the then side becomes both statements and stops at
            // a, while the else side is just the second one and gives b. The merge below then
            // makes the result c ? a : b.
            std::vector<const Stmt*> thenSeq = {s.then.get()};
            std::vector<const Stmt*> elseSeq;
            if (s.otherwise) elseSeq.push_back(s.otherwise.get());
            if (jumps && !inLoop) {
                // Both sides go on with the rest of the function.
                thenSeq.insert(thenSeq.end(), seq.begin() + static_cast<long>(k) + 1, seq.end());
                elseSeq.insert(elseSeq.end(), seq.begin() + static_cast<long>(k) + 1, seq.end());
            }
            // Both sides have to start from the same variables. Their instructions follow one
            // another in the code, but each writes to its own temporaries, so only the environment
            // and the pending result need to be saved.
            auto saved = env_;
            Val savedResult = frames_.back().result;
            ++flattened_;
            const Val notC = Sub(Val::Scalar(1), c);
            // RecordJump reads this list to find out which lanes a jump deeper in this side
            // belongs to. The entry is swapped for the opposite condition before the else side
            // runs and removed before this if records its own jumps.
            if (inLoop) conditions_.push_back(c);
            Flow thenFlow = Exec(thenSeq);
            auto thenEnv = std::move(env_);
            Val thenResult = frames_.back().result;
            // The else side must not see what the then side assigned, so the environment is put
            // back before it is compiled.
            env_ = saved;
            frames_.back().result = savedResult;
            if (inLoop) conditions_.back() = notC;
            Flow elseFlow = Exec(elseSeq);
            if (inLoop) conditions_.pop_back();
            --flattened_;
            if (inLoop && !failed_) {
                if (thenFlow == Flow::Return || elseFlow == Flow::Return) {
                    Error(s.loc, ERR_UNSUPPORTED,
                          "return under a condition not known at compile time cannot be used in a loop");
                    return Flow::Normal;
                }
                // The environment at the end of a side is what its lanes take with them. If both
                // sides left in different ways, the iteration ends as a continue: the lanes that
                // broke are already recorded and get their values back after the loop.
                if (thenFlow != Flow::Normal) RecordJump(thenFlow, c, thenEnv);
                if (elseFlow != Flow::Normal) RecordJump(elseFlow, notC, env_);
                // Every lane left: the rest of the iteration runs for none.
                if (thenFlow != Flow::Normal && elseFlow != Flow::Normal)
                    return thenFlow == elseFlow ? thenFlow : Flow::Continue;
                // env_ holds the else side's values at this point, which is what the code after
                // the if should go on with, so nothing has to be merged.
                if (thenFlow != Flow::Normal) break;
                if (elseFlow != Flow::Normal) {
                    env_ = std::move(thenEnv);
                    break;
                }
            }
            // Both sides ran to the end of the function; a void function may simply end.
            if (jumps && frames_.back().function->returnType.base == BaseType::Void) {
                if (thenFlow == Flow::Normal) thenFlow = Flow::Return;
                if (elseFlow == Flow::Normal) elseFlow = Flow::Return;
            }
            if (thenFlow != elseFlow && !failed_) {
                Error(s.loc, ERR_RETURN, "one side of this 'if' returns and the other does not reach a return");
                return Flow::Normal;
            }
            for (auto& [var, value] : env_) {
                auto other = thenEnv.find(var);
                if (other != thenEnv.end()) value = Select(c, other->second, value);
            }
            if (thenFlow == Flow::Return) frames_.back().result = Select(c, thenResult, frames_.back().result);
            // The rest of the sequence was already compiled as part of both sides, so running on
            // here would compile it a second time.
            if (jumps && !inLoop) return thenFlow;
            break;
        }
        }
    }
    return Flow::Normal;
}

// ---------------------------------------------------------------- [SECTION] entry

struct Semantic {
    std::string name;  // upper case, without the index
    int index = 0;
};

Semantic ParseSemantic(const std::string& s) {
    Semantic r;
    // Splits off the digits at the end and drops an SV_ prefix, so old and new spellings meet:
    // TEXCOORD3 is TEXCOORD with index 3, sv_target1 is TARGET with index 1, and a name without
    // digits has index 0.
    size_t digits = s.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(s[digits - 1]))) --digits;
    for (size_t i = 0; i < digits; ++i) r.name += static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
    if (digits < s.size()) r.index = std::atoi(s.c_str() + digits);
    if (r.name.compare(0, 3, "SV_") == 0) r.name = r.name.substr(3);
    return r;
}

std::optional<DWORD> InputUsage(const std::string& name) {
    static const std::pair<const char*, DWORD> kUsages[] = {
        {"POSITION", D3DDECLUSAGE_POSITION},
        {"BLENDWEIGHT", D3DDECLUSAGE_BLENDWEIGHT},
        {"BLENDINDICES", D3DDECLUSAGE_BLENDINDICES},
        {"NORMAL", D3DDECLUSAGE_NORMAL},
        {"PSIZE", D3DDECLUSAGE_PSIZE},
        {"TEXCOORD", D3DDECLUSAGE_TEXCOORD},
        {"TANGENT", D3DDECLUSAGE_TANGENT},
        {"BINORMAL", D3DDECLUSAGE_BINORMAL},
        {"TESSFACTOR", D3DDECLUSAGE_TESSFACTOR},
        {"POSITIONT", D3DDECLUSAGE_POSITIONT},
        {"COLOR", D3DDECLUSAGE_COLOR},
        {"FOG", D3DDECLUSAGE_FOG},
        {"DEPTH", D3DDECLUSAGE_DEPTH},
        {"SAMPLE", D3DDECLUSAGE_SAMPLE},
    };
    for (const auto& [n, u] : kUsages)
        if (name == n) return u;
    return std::nullopt;
}

// The output register of a vertex shader semantic before 3.0.
std::optional<std::pair<RegFile, int>> OutputRegister(const Semantic& s) {
    if (s.name == "POSITION" && s.index == 0) return std::pair{RegFile::RastOut, int(D3DSRO_POSITION)};
    if (s.name == "FOG" && s.index == 0) return std::pair{RegFile::RastOut, int(D3DSRO_FOG)};
    if (s.name == "PSIZE" && s.index == 0) return std::pair{RegFile::RastOut, int(D3DSRO_POINT_SIZE)};
    if (s.name == "COLOR" && s.index < 2) return std::pair{RegFile::AttrOut, s.index};
    if (s.name == "TEXCOORD" && s.index < 8) return std::pair{RegFile::TexOut, s.index};
    return std::nullopt;
}

// Where an output semantic goes: before vs_3_0 its fixed register; in vs_3_0
// the next o register, declared with it; in a pixel shader oC0-oC3 or oDepth.
std::optional<CodeGen::OutputSlot> CodeGen::OutputOf(const Semantic& s) {
    const bool scalar = s.name == "FOG" || s.name == "PSIZE" || s.name == "DEPTH";
    if (pixel_) {
        if ((s.name == "COLOR" || s.name == "TARGET") && s.index < 4)
            return OutputSlot{{RegFile::ColorOut, s.index}, 4};
        if (s.name == "DEPTH" && s.index == 0) return OutputSlot{{RegFile::DepthOut, 0}, 1};
        return std::nullopt;
    }
    if (profile_ != Profile::vs_3_0) {
        auto reg = OutputRegister(s);
        if (!reg) return std::nullopt;
        return OutputSlot{*reg, reg->first == RegFile::RastOut && reg->second != D3DSRO_POSITION ? 1 : 4};
    }
    std::optional<DWORD> usage = InputUsage(s.name);
    if (!usage || s.index > 15 || *usage == D3DDECLUSAGE_POSITIONT) return std::nullopt;
    // A semantic that was already declared returns the same register, not an error; the caller
    // notices from the repeated register that an output is used twice.
    for (const IrOutput& o : outputs_)
        if (o.usage == *usage && o.usageIndex == static_cast<DWORD>(s.index))
            return OutputSlot{{RegFile::Output, o.reg}, scalar ? 1 : 4};
    const int reg = static_cast<int>(outputs_.size());
    if (reg >= 12) return std::nullopt;
    outputs_.push_back({*usage, static_cast<DWORD>(s.index), reg});
    return OutputSlot{{RegFile::Output, reg}, scalar ? 1 : 4};
}

// An input of the entry point by its semantic: a v register declared with it
// in a vertex shader and in ps_3_0 (vPos and vFace there too); before 3.0 a
// pixel shader reads its colours from v0 and v1 and its coordinates from t0-t7.
Val CodeGen::InputOf(const Type& t, const std::string& semantic, SourceLoc loc, const std::string& param,
                     const std::string& function) {
    Semantic s = ParseSemantic(semantic);
    if (semantic.empty()) {
        Error(loc, ERR_SEMANTIC, "input '" + param + "' of entry point '" + function + "' needs a semantic");
        return UndefinedOf(t);
    }
    if (!t.IsNumeric() || t.shape == Shape::Matrix) {
        Error(loc, ERR_SEMANTIC, "input '" + semantic + "' must be a scalar or a vector");
        return UndefinedOf(t);
    }
    // Two inputs with the same semantic share one register, and it must be declared only once.
    auto declared = [&](RegFile file, int reg, DWORD usage, DWORD index) {
        for (const IrInput& d : inputs_)
            if (d.file == file && d.reg == reg) return;
        inputs_.push_back({usage, index, reg, file});
    };
    std::optional<DWORD> usage = InputUsage(s.name);
    if (pixel_ && (s.name == "VPOS" || s.name == "VFACE")) {
        if (profile_ != Profile::ps_3_0) {
            Error(loc, ERR_SEMANTIC, "'" + semantic + "' is a ps_3_0 input, not one of " + ProfileName(profile_));
            return UndefinedOf(t);
        }
        const int misc = s.name == "VPOS" ? D3DSMO_POSITION : D3DSMO_FACE;
        declared(RegFile::Misc, misc, 0, 0);
        // vPos has x and y, vFace one number; what else the type asks for reads 0.
        const int have = misc == D3DSMO_POSITION ? 2 : 1;
        std::vector<Val> comps;
        for (int c = 0; c < t.cols; ++c) {
            Val r = Val::Reg(RegFile::Misc, misc, 1);
            r.reg.comp[0] = static_cast<uint8_t>(c);
            comps.push_back(c < have ? r : Val::Scalar(0));
        }
        return Gather(comps);
    }
    if (pixel_ && profile_ != Profile::ps_3_0) {
        if (s.name == "COLOR" && s.index < 2) {
            declared(RegFile::Input, s.index, D3DDECLUSAGE_COLOR, static_cast<DWORD>(s.index));
            return Val::Reg(RegFile::Input, s.index, t.cols);
        }
        if (s.name == "TEXCOORD" && s.index < 8) {
            declared(RegFile::Texture, s.index, D3DDECLUSAGE_TEXCOORD, static_cast<DWORD>(s.index));
            return Val::Reg(RegFile::Texture, s.index, t.cols);
        }
        Error(loc, ERR_SEMANTIC,
              "'" + semantic + "' is not a pixel input semantic of " + ProfileName(profile_) +
                  ", which reads COLOR0-1 and TEXCOORD0-7");
        return UndefinedOf(t);
    }
    const bool positional = usage && (*usage == D3DDECLUSAGE_POSITIONT || (pixel_ && *usage == D3DDECLUSAGE_POSITION));
    if (!usage || s.index > 15 || positional) {
        Error(loc, ERR_SEMANTIC,
              "'" + semantic + "' is not a " + (pixel_ ? "pixel" : "vertex") + " input semantic" +
                  (pixel_ && positional ? " (the pixel's position is VPOS)" : ""));
        return UndefinedOf(t);
    }
    // In vertex shaders and ps_3_0 registers are numbered as semantics turn up, so a repeated
    // semantic has to be looked up by usage and index instead of by register.
    for (const IrInput& d : inputs_)
        if (d.file == RegFile::Input && d.usage == *usage && d.usageIndex == static_cast<DWORD>(s.index))
            return Val::Reg(RegFile::Input, d.reg, t.cols);
    const int limit = pixel_ ? 10 : 16;
    int reg = 0;
    // Counts only the v registers, since position and face are listed as inputs as well but have
    // registers of their own and must not leave gaps in the numbering.
    for (const IrInput& d : inputs_) reg += d.file == RegFile::Input;
    if (reg >= limit) {
        Error(loc, ERR_LIMIT, "more than " + std::to_string(limit) + " " + (pixel_ ? "pixel" : "vertex") + " inputs");
        return UndefinedOf(t);
    }
    inputs_.push_back({*usage, static_cast<DWORD>(s.index), reg, RegFile::Input});
    return Val::Reg(RegFile::Input, reg, t.cols);
}

// The sampler registers: register(sN) where a sampler asks, the others
// first-fit around them, and the fetches renumbered to them.
bool CodeGen::PlaceSamplers() {
    const int limit = pixel_ ? 16 : 4;
    std::vector<int> physical(samplers_.size(), -1);
    std::vector<bool> taken(static_cast<size_t>(limit), false);
    // Samplers with a register of their own choice go first. If the others were placed in the same
    // pass, one of them could take a register that a later sampler asks for: with A free and B
    // bound to s0, B gets 0 and A gets 1.
    for (size_t i = 0; i < samplers_.size(); ++i) {
        const int r = samplers_[i].global->samplerRegister;
        if (r < 0) continue;
        if (r >= limit || taken[static_cast<size_t>(r)]) {
            Error(samplers_[i].global->loc, ERR_LIMIT,
                  "sampler '" + samplers_[i].global->name + "' asks for register s" + std::to_string(r) + ", which " +
                      (r >= limit ? ProfileName(profile_) + " does not have" : std::string("another sampler has")));
            return false;
        }
        taken[static_cast<size_t>(r)] = true;
        physical[i] = r;
    }
    for (size_t i = 0; i < samplers_.size(); ++i) {
        if (physical[i] >= 0) continue;
        int r = 0;
        while (r < limit && taken[static_cast<size_t>(r)]) ++r;
        if (r == limit) {
            Error(
                samplers_[i].global->loc, ERR_LIMIT,
                "more than " + std::to_string(limit) + " samplers in one " + (pixel_ ? "pixel" : "vertex") + " shader");
            return false;
        }
        taken[static_cast<size_t>(r)] = true;
        physical[i] = r;
    }
    // Until now a sampler source held a position in samplers_, and from here on it holds a
    // register number. This must happen once and after the last fetch was emitted, since a second
    // pass would read registers as positions.
    for (IrInstr& in : code_)
        for (IrSource& src : in.src)
            if (src.file == RegFile::Sampler) src.index = physical[static_cast<size_t>(src.index)];
    for (size_t i = 0; i < samplers_.size(); ++i) samplers_[i].registerIndex = physical[i];
    // Samplers that were read but not fetched from need no declaration. They can go only now,
    // because the renumbering above still looked samplers up by their old positions.
    std::erase_if(samplers_, [](const SamplerBinding& b) { return b.textureType == 0; });
    std::sort(samplers_.begin(), samplers_.end(),
              [](const SamplerBinding& a, const SamplerBinding& b) { return a.registerIndex < b.registerIndex; });
    return true;
}

std::optional<CompiledShader> CodeGen::Run(const Expr& compile) {
    const Expr& call = *compile.args[0];
    const FunctionDecl& f = *compile.function;
    SourceLoc at = call.loc;
    discard_.name = "discard";
    if (pixel_) env_[&discard_] = Val::Scalar(0);
    // Arguments of the compile expression bind the entry's uniform parameters, in order.
    std::vector<Val> args;
    size_t bound = 0;
    for (const VarDecl& p : f.params) {
        // A parameter without a semantic counts as uniform even when it is not marked so, unless
        // it is a struct, whose members carry the semantics, or an out parameter, which is an
        // output that lacks one.
        bool uniform = p.isUniform || (p.semantic.empty() && p.type.base != BaseType::Struct && !p.isOut);
        if (uniform) {
            if (bound < call.args.size()) {
                args.push_back(Convert(Eval(*call.args[bound]), call.args[bound]->type, p.type));
                ++bound;
            } else if (uniformParameters_) {
                args.push_back(Uniform(&p, p.loc));
            } else if (p.init) {
                args.push_back(Convert(Eval(*p.init), p.init->type, p.type));
            } else {
                Error(p.loc, ERR_SEMANTIC,
                      "parameter '" + p.name + "' of entry point '" + f.name +
                          "' has no semantic and no value in the compile expression");
                return std::nullopt;
            }
            continue;
        }
        if (!p.isIn) {
            // A placeholder that keeps the arguments in step with the parameters; Inline gives out
            // parameters an undefined start of its own.
            args.push_back(UndefinedOf(p.type));
            continue;
        }
        // Inputs: one register per semantic, declared in parameter order.
        auto input = [&](const Type& t, const std::string& semantic, SourceLoc loc) -> Val {
            return InputOf(t, semantic, loc, p.name, f.name);
        };
        if (p.type.base == BaseType::Struct) {
            Val v;
            v.kind = Val::Kind::Composite;
            for (const VarDecl& m : p.type.structDecl->members) v.parts.push_back(input(m.type, m.semantic, m.loc));
            args.push_back(v);
        } else {
            args.push_back(input(p.type, p.semantic, p.loc));
        }
    }
    // Each argument must have found a uniform parameter, as one left over would otherwise be
    // dropped without notice.
    if (bound < call.args.size()) {
        Error(call.loc, ERR_ARG_COUNT,
              "entry point '" + f.name + "' has " + std::to_string(bound) +
                  " uniform parameters, the compile expression gives " + std::to_string(call.args.size()));
        return std::nullopt;
    }
    Val result = Inline(f, args, at);
    if (failed_) return std::nullopt;

    // A pixel discarded anywhere is discarded once, before its outputs.
    if (pixel_) {
        const Val killed = env_[&discard_];
        if (!killed.IsConst() || killed.known[0] != 0) {
            const Val m = Materialize(Neg(killed));
            Emit(D3DSIO_TEXKILL, RegFile::None, 0, 1, {IrSource{RegFile::Temp, m.reg.index, {0, 1, 2, 3}, false}});
        }
    }

    // Outputs: the return value and the out parameters, by semantic.
    bool wrotePosition = false, wroteColor = false;
    std::vector<std::pair<RegFile, int>> written;
    auto output = [&](const Val& v, const Type& t, const std::string& semantic, SourceLoc loc) {
        // An output that was not written is skipped, and a missing position or colour is then
        // reported further down by its own message.
        if (v.kind == Val::Kind::Undefined) return;
        Semantic s = ParseSemantic(semantic);
        auto reg = OutputOf(s);
        if (semantic.empty() || !reg) {
            Error(loc, ERR_SEMANTIC,
                  semantic.empty() ? "output of entry point '" + f.name + "' needs a semantic"
                                   : "'" + semantic + "' is not a " + (pixel_ ? "pixel" : "vertex") +
                                         " output semantic of " + ProfileName(profile_));
            return;
        }
        if (!t.IsNumeric() || t.shape == Shape::Matrix) {
            Error(loc, ERR_SEMANTIC, "output '" + semantic + "' must be a scalar or a vector");
            return;
        }
        if (std::find(written.begin(), written.end(), reg->reg) != written.end()) {
            Error(loc, ERR_SEMANTIC, "output semantic '" + semantic + "' is used twice");
            return;
        }
        // Recorded by register and not by name, so two spellings that lead to the same output,
        // such as COLOR0 and SV_Target0 in a pixel shader, count as a repeat.
        written.push_back(reg->reg);
        wrotePosition |= s.name == "POSITION" && s.index == 0;
        wroteColor |= reg->reg.first == RegFile::ColorOut && reg->reg.second == 0;
        // Scalar outputs write only x, however wide the value is. The others write as many
        // components as the value has, so a float2 coordinate sets x and y.
        int n = reg->width;
        if (n == 4) n = std::max(1, v.count);
        std::vector<int> slots;
        for (int i = 0; i < n; ++i) slots.push_back(i);
        Val src = v;
        if (src.count > n) src.count = n;
        Emit(D3DSIO_MOV, reg->reg.first, reg->reg.second, SlotsMask(slots), {SourceFor(src, slots)});
    };
    if (f.returnType.base == BaseType::Struct) {
        const auto& members = f.returnType.structDecl->members;
        for (size_t i = 0; i < members.size() && result.kind == Val::Kind::Composite; ++i)
            output(result.parts[i], members[i].type, members[i].semantic, members[i].loc);
    } else if (f.returnType.base != BaseType::Void) {
        output(result, f.returnType, f.semantic, f.loc);
    }
    for (const VarDecl& p : f.params) {
        if (!p.isOut) continue;
        const Val& v = env_[&p];
        if (p.type.base == BaseType::Struct) {
            const auto& members = p.type.structDecl->members;
            for (size_t i = 0; i < members.size() && v.kind == Val::Kind::Composite; ++i)
                output(v.parts[i], members[i].type, members[i].semantic, members[i].loc);
        } else {
            output(v, p.type, p.semantic, p.loc);
        }
    }
    if (failed_) return std::nullopt;
    if (!pixel_ && !wrotePosition) {
        Error(f.loc, ERR_SEMANTIC, "vertex shader '" + f.name + "' must write an output with semantic POSITION");
        return std::nullopt;
    }
    if (pixel_ && !wroteColor) {
        Error(f.loc, ERR_SEMANTIC, "pixel shader '" + f.name + "' must write an output with semantic COLOR0");
        return std::nullopt;
    }
    // Has to run before the instructions are moved into the program, because it rewrites the
    // sampler numbers in them.
    if (!PlaceSamplers()) return std::nullopt;
    IrProgram program{profile_, std::move(code_), tempCount_, std::move(literals_), {}, {}, {}, std::move(inputs_)};
    program.outputs = std::move(outputs_);
    program.samplers = samplers_;
    for (const auto& [var, range] : uniforms_) program.uniforms.push_back({var, range.first, range.second});
    // The position in the list is the integer register that CountedLoop put into the code, so the
    // order must not change between there and here.
    for (size_t i = 0; i < intUniforms_.size(); ++i)
        program.intUniforms.push_back({intUniforms_[i], static_cast<int>(i), 1});
    program.intLiterals = intLiterals_;
    return Assemble(std::move(program), at, diag_);
}

}  // namespace

std::optional<CompiledShader> GenerateShader(const Expr& compile, Diagnostics& diag, bool uniformParameters) {
    Profile profile = ProfileFromName(compile.op);
    // Tested before the generator is built, since its constructor looks the profile up and uses
    // the entry without a check.
    if (!IsRunnable(profile)) {
        diag.Error(compile.loc, ERR_PROFILE,
                   profile == Profile::Unknown
                       ? "unknown shader profile '" + compile.op + "'"
                       : "profile '" + compile.op +
                             "' is not supported: the device runs vertex shaders 1.1 to 3.0 and pixel shaders 2.0 "
                             "to 3.0");
        return std::nullopt;
    }
    if (!compile.function) return std::nullopt;
    std::optional<CompiledShader> shader = CodeGen(profile, uniformParameters, diag).Run(compile);
    if (shader) shader->pixel = IsPixelProfile(profile);
    return shader;
}

}  // namespace umbra::fx
