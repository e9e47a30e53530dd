// The translation of pixel shader bytecode into steps (see pixel_program.h).
//
// The register file of a block: the inputs (kInputSlots), vPos and vFace,
// the temporaries, the predicate, oC0 (oC1-oC3 write a slot group nothing
// reads, the device having one render target), oDepth, the per-instruction
// scratch slots, then the constants and literals that are filled before a run.
#include "pixel_program.h"

#include <algorithm>
#include <bit>
#include <map>
#include <tuple>

namespace umbra::d3d9 {

namespace {

// Scratch slots one instruction may take. They are handed out from the start again for every
// instruction, so nothing kept in one may be used by a later instruction.
constexpr unsigned kScratch = 32;

// Translates the decoded instructions in p.code into p.steps in one forward pass. Layout fixes the
// slot numbers and Prescan learns what the pass must know in advance; Instruction and Flow then
// append steps and leave jump targets to be patched once their index is known. Both members are
// references into the same program, so p.code has to be decoded before Run and p has to outlive
// the translator. An object serves one Run, as its tables are not reset.
class Translator {
public:
    explicit Translator(PixelProgram& p) : p_(p), c_(p.code) {}

    // Returns false when an instruction has no translation or needs more scratch slots than there
    // are; the program is then only partly filled and has to be dropped. The error pointer may be
    // null.
    bool Run(std::string* error) {
        Layout();
        Prescan();
        for (size_t i = 0; i < c_.code.size(); ++i) {
            // Both are reset together: modified_ names scratch slots, and an entry kept from the
            // previous instruction would point at a slot that by now holds another value.
            scratchUsed_ = 0;
            modified_.clear();
            if (!Instruction(c_.code[i], i)) {
                if (error) *error = "the pixel shader is too complex to translate";
                return false;
            }
        }
        Emit(PixelOp::kEnd);
        // Subroutines follow the main program, so a call is usually translated before its label
        // has a step index. The calls are therefore collected and resolved here, after the last
        // instruction.
        for (auto [step, label] : calls_) p_.steps[step].x = uint16_t(labelStep_[label]);
        // Has to come after all instructions, because it looks in written_ to find the output
        // components that no unconditional write covers.
        Inputs();
        p_.slotCount = next_;
        return true;
    }

private:
    // ---- register file

    void Layout() {
        unsigned temps = 0;
        for (const ShaderInstruction& ins : c_.code) {
            if (ins.dst.type == D3DSPR_TEMP) temps = std::max(temps, ins.dst.index + 1u);
            // A source may be the first row of a matrix, so three registers beyond it are reserved
            // whatever the instruction is: reading r2 makes room for r0 to r5.
            for (unsigned k = 0; k < ins.sources; ++k)
                if (ins.src[k].type == D3DSPR_TEMP) temps = std::max(temps, ins.src[k].index + 4u);  // matrix rows
        }
        // At least one temporary is kept so that tempCount_ - 1, the limit used by Read, cannot
        // wrap below zero.
        temps = std::clamp(temps, 1u, 32u);
        unsigned at = kInputSlots;
        p_.positionSlot = int(at);
        p_.faceSlot = int(at + 2);
        at += 3;
        tempBase_ = at;
        at += 4 * temps;
        tempCount_ = temps;
        predicateBase_ = at;
        at += 4;
        p_.colorSlot = int(at);
        at += 4;
        sinkBase_ = at;
        at += 4;
        p_.depthSlot = int(at);
        at += 1;
        scratchBase_ = at;
        at += kScratch;
        next_ = at;
        for (const ShaderDeclaration& d : c_.declarations)
            if (d.type == D3DSPR_SAMPLER && d.index < 16) p_.samplerTypes[d.index] = d.samplerType;
    }

    // Which loops are left by a break, and whether lanes may ever take other
    // steps than their neighbours.
    void Prescan() {
        for (const ShaderInstruction& ins : c_.code) {
            switch (ins.op) {
            case D3DSIO_BREAK:
            case D3DSIO_BREAKC:
            case D3DSIO_BREAKP: breakTargets_.push_back(ins.jump); break;
            default: break;
            }
            // A comparison or a predicate can differ from lane to lane, while an if or callnz on a
            // boolean constant takes all lanes the same way and needs no mask. The condition is
            // source 0 of an if but source 1 of a callnz. A plain break counts as dynamic too.
            const bool dynamic = ins.op == D3DSIO_IFC || ins.op == D3DSIO_BREAKC || ins.op == D3DSIO_BREAKP ||
                                 ((ins.op == D3DSIO_IF || ins.op == D3DSIO_CALLNZ) &&
                                  ins.src[ins.op == D3DSIO_IF ? 0 : 1].type == D3DSPR_PREDICATE) ||
                                 ins.op == D3DSIO_BREAK;
            p_.masked |= dynamic;
        }
    }

    // Running out is not reported to the caller: it gets the first scratch slot, which may be in
    // use, and overflow_ is set. Instruction checks the flag at its end and fails the translation,
    // so steps built on the shared slot are not run.
    uint16_t Scratch() {
        if (scratchUsed_ >= kScratch) {
            overflow_ = true;
            return uint16_t(scratchBase_);
        }
        return uint16_t(scratchBase_ + scratchUsed_++);
    }

    // The input register of v# (3.0), or of v0, v1, t0-t7 before 3.0.
    unsigned InputRegister(uint8_t type, unsigned index) const {
        if (c_.major >= 3) return index;
        return type == D3DSPR_TEXTURE ? 2 + index : index;
    }

    // The modifier is part of the key and is stored with the slot, so c4.x and -c4.x get two slots
    // and neither needs a step for the sign. Repeated uses of the same combination share one slot.
    uint16_t ConstantSlot(unsigned reg, unsigned component, SourceModifier m) {
        auto key = std::make_tuple(reg, component, m);
        auto it = constantSlots_.find(key);
        if (it != constantSlots_.end()) return it->second;
        const uint16_t slot = uint16_t(next_++);
        p_.constants.push_back({slot, uint16_t(reg), uint8_t(component), m, 0.0f});
        constantSlots_.emplace(key, slot);
        return slot;
    }

    // Literals sit in the same list as the constants, told apart by kLiteral in place of a
    // register number. The search compares values, so equal literals share a slot.
    uint16_t Literal(float v) {
        for (const PixelConstantSlot& k : p_.constants)
            if (k.reg == PixelConstantSlot::kLiteral && k.literal == v) return k.slot;
        const uint16_t slot = uint16_t(next_++);
        p_.constants.push_back({slot, PixelConstantSlot::kLiteral, 0, SourceModifier::kNone, v});
        return slot;
    }

    // Applies a source modifier with a step of its own and returns the scratch slot holding the
    // result. A repeated use within the instruction reuses that slot: in a dot product of -r0 with
    // itself each component is negated once. kNot leaves the slot unchanged, because the steps
    // that take a predicate carry the inversion in aux.
    uint16_t Modified(uint16_t slot, SourceModifier m) {
        if (m == SourceModifier::kNone || m == SourceModifier::kNot) return slot;
        const auto key = std::make_pair(slot, m);
        for (auto& [k, v] : modified_)
            if (k == key) return v;
        const uint16_t s = Scratch();
        Emit(m == SourceModifier::kNegate ? PixelOp::kNeg
             : m == SourceModifier::kAbs  ? PixelOp::kAbs
                                          : PixelOp::kNegAbs,
             s, slot);
        modified_.push_back({key, s});
        return s;
    }

    // The slot of component c (a destination component, through the swizzle)
    // of source s, `row` registers on (the rows of a matrix).
    uint16_t Read(const ShaderSource& s, unsigned c, unsigned row = 0) {
        const unsigned comp = s.swizzle[c];
        const unsigned index = s.index + row;
        uint16_t base = 0;
        switch (s.type) {
        case D3DSPR_TEMP: base = uint16_t(tempBase_ + 4 * std::min(index, tempCount_ - 1) + comp); break;
        case D3DSPR_INPUT:
        case D3DSPR_TEXTURE:
            // The register is known only when the program runs, so a load step fetches the
            // component into scratch. Each such read takes its own scratch slot, even when the
            // same operand is read twice.
            if (s.relative) {
                base = Scratch();
                Emit(PixelOp::kLoadInput, base, uint16_t(InputRegister(s.type, index)), 0, 0, uint8_t(comp));
            } else {
                base = uint16_t(std::min(4 * InputRegister(s.type, index) + comp, kInputSlots - 1));
            }
            break;
        case D3DSPR_CONST:
            // Returns without Modified since the modifier already belongs to the constant slot;
            // applying it again would negate twice.
            if (!s.relative) return ConstantSlot(index, comp, s.modifier);
            base = Scratch();
            Emit(PixelOp::kLoadConstant, base, uint16_t(index), 0, 0, uint8_t(comp));
            break;
        case D3DSPR_MISCTYPE:
            // Only x and y of the position have slots; z and w read as zero. The face is a single
            // value, so whichever component is asked for gives the same slot.
            if (s.index == D3DSMO_POSITION)
                base = comp < 2 ? uint16_t(p_.positionSlot + int(comp)) : Literal(0.0f);
            else
                base = uint16_t(p_.faceSlot);
            break;
        case D3DSPR_PREDICATE: return uint16_t(predicateBase_ + comp);
        default: return Literal(0.0f);
        }
        return Modified(base, s.modifier);
    }

    // The slot a destination component lands in.
    uint16_t DestinationSlot(const ShaderDestination& d, unsigned c) const {
        switch (d.type) {
        case D3DSPR_TEMP: return uint16_t(tempBase_ + 4 * d.index + c);
        case D3DSPR_COLOROUT: return uint16_t(d.index == 0 ? p_.colorSlot + int(c) : int(sinkBase_ + c));
        case D3DSPR_DEPTHOUT: return uint16_t(c == 0 ? p_.depthSlot : int(sinkBase_));
        case D3DSPR_PREDICATE: return uint16_t(predicateBase_ + c);
        default: return uint16_t(sinkBase_ + c);
        }
    }

    // ---- emission

    size_t Emit(PixelOp op, uint16_t d = 0, uint16_t a = 0, uint16_t b = 0, uint16_t c = 0, uint8_t aux = 0) {
        PixelStep s;
        s.op = op;
        s.aux = aux;
        s.d = d;
        s.s[0] = a;
        s.s[1] = b;
        s.s[2] = c;
        p_.steps.push_back(s);
        return p_.steps.size() - 1;
    }

    // Where each component of an instruction's result is computed: straight
    // into its register when nothing else happens on the way, else into a
    // scratch slot that Finish moves (saturated, under the lanes' mask or the
    // predicate) into the register.
    struct Target {
        uint16_t slot[4];
        bool direct;
    };

    // The hazard argument says that writing one component directly could destroy a value still to
    // be read for another. Slots of components outside the mask stay 0 and must not be used. When
    // the target is not direct, each component takes a scratch slot, even if the caller then
    // replaces it with a slot of its own.
    Target Targets(const ShaderInstruction& ins, unsigned mask, bool hazard) {
        Target t{};
        // A masked or predicated write must merge with the old register value, and saturation
        // needs a step after the result, so each of these rules out the direct way.
        t.direct = !masked_ && !ins.predicated && !ins.dst.saturate && !hazard;
        for (unsigned c = 0; c < 4; ++c)
            if (mask & (1u << c)) t.slot[c] = t.direct ? DestinationSlot(ins.dst, c) : Scratch();
        return t;
    }

    // Does nothing for a direct target, so a caller that writes directly has to call NoteWrite
    // itself; for the others it is done here.
    void Finish(const ShaderInstruction& ins, unsigned mask, const Target& t) {
        if (t.direct) return;
        for (unsigned c = 0; c < 4; ++c) {
            if (!(mask & (1u << c))) continue;
            uint16_t v = t.slot[c];
            const uint16_t d = DestinationSlot(ins.dst, c);
            if (ins.dst.saturate) {
                // Clamps in the scratch slot, before the selection, so that a lane which does not
                // write keeps its old value unclamped.
                Emit(PixelOp::kSat, v, v);
            }
            if (ins.predicated || masked_) NoteRead(d);  // lanes that do not write keep what it held
            if (ins.predicated) {
                // The predicate has a swizzle of its own: with p0.x the slot of predicate
                // component 0 decides for all four components.
                const uint16_t p = uint16_t(predicateBase_ + ins.predicate.swizzle[c]);
                NoteRead(p);
                Emit(PixelOp::kSelectPredicate, d, v, p, 0, ins.predicate.modifier == SourceModifier::kNot);
            } else if (masked_) {
                Emit(PixelOp::kSelect, d, v);
            } else {
                Emit(PixelOp::kMov, d, v);
            }
            NoteWrite(d, ins);
        }
    }

    // A component-wise instruction writes component c1 before it reads it
    // for a later component c2 when a source of the destination's register
    // swizzles c1 into c2.
    bool ComponentHazard(const ShaderInstruction& ins, unsigned mask) const {
        for (unsigned k = 0; k < ins.sources; ++k) {
            const ShaderSource& s = ins.src[k];
            if (!SameRegister(s, ins.dst)) continue;
            for (unsigned c2 = 0; c2 < 4; ++c2) {
                if (!(mask & (1u << c2))) continue;
                const unsigned read = s.swizzle[c2];
                if (read < c2 && (mask & (1u << read))) return true;
            }
        }
        return false;
    }

    // Whether the destination's register is read at all.
    bool ReadsDestination(const ShaderInstruction& ins) const {
        for (unsigned k = 0; k < ins.sources; ++k)
            if (SameRegister(ins.src[k], ins.dst)) return true;
        return false;
    }

    // Accepts a span of four registers, since the source may be a matrix: a source r0 matches
    // destinations r0 to r3. For ordinary instructions this can report an overlap that is not
    // there, which costs only some moves.
    static bool SameRegister(const ShaderSource& s, const ShaderDestination& d) {
        return s.type == D3DSPR_TEMP && d.type == D3DSPR_TEMP && s.index <= d.index && d.index < s.index + 4;
    }

    // Tracks which slots the main program writes outside every block, where
    // a write happens for every lane; the others may be read unwritten.
    void NoteWrite(uint16_t slot, const ShaderInstruction& ins) {
        if (!masked_ && !ins.predicated && depth_ == 0 && !inRoutine_) written_.push_back(slot);
    }
    // Records each slot once. Inputs, position and face are below the range and scratch and
    // constants above it, so only registers the program itself writes are considered. It depends
    // on call order: the reads of an instruction must be noted before its writes, or a first use
    // such as add r0, r0, c0 would seem already written.
    void NoteRead(uint16_t slot) {
        if (slot >= kInputSlots + 3 && slot < scratchBase_ &&
            std::find(written_.begin(), written_.end(), slot) == written_.end() &&
            std::find(p_.zeroSlots.begin(), p_.zeroSlots.end(), slot) == p_.zeroSlots.end())
            p_.zeroSlots.push_back(slot);
    }

    // Emits a component-wise operation of up to three sources.
    void ComponentWise(const ShaderInstruction& ins, PixelOp op) {
        const unsigned mask = ins.dst.mask;
        Target t = Targets(ins, mask, ComponentHazard(ins, mask));
        for (unsigned c = 0; c < 4; ++c) {
            if (!(mask & (1u << c))) continue;
            uint16_t s[3] = {0, 0, 0};
            for (unsigned k = 0; k < ins.sources && k < 3; ++k) s[k] = ReadNoted(ins.src[k], c);
            Emit(op, t.slot[c], s[0], s[1], s[2]);
            if (t.direct) NoteWrite(t.slot[c], ins);
        }
        Finish(ins, mask, t);
    }

    // Read together with the bookkeeping of NoteRead. Use this for shader operands, as Read alone
    // would leave an unwritten temporary out of zeroSlots.
    uint16_t ReadNoted(const ShaderSource& s, unsigned c, unsigned row = 0) {
        if (s.type == D3DSPR_TEMP) NoteRead(uint16_t(tempBase_ + 4 * (s.index + row) + s.swizzle[c]));
        if (s.type == D3DSPR_PREDICATE) NoteRead(uint16_t(predicateBase_ + s.swizzle[c]));
        return Read(s, c, row);
    }

    // A scalar result (computed once into a scratch slot) copied into every
    // component of the mask.
    void Broadcast(const ShaderInstruction& ins, uint16_t value, unsigned mask) {
        Target t = Targets(ins, mask, false);
        // The step that computed the value in its scratch slot writes the
        // first component instead, and the others copy that: one step fewer.
        unsigned first = 0;
        while (first < 4 && !(mask & (1u << first))) ++first;
        // Only the very last step may be redirected, and only if its result is scratch:
        // redirecting a step that wrote a register would lose that write. For a direct dp3 r0.xyz
        // the steps are mul, mad, mad into r0.x, then two moves, five in place of six.
        if (t.direct && first < 4 && !p_.steps.empty() && p_.steps.back().d == value && value >= scratchBase_) {
            p_.steps.back().d = t.slot[first];
            NoteWrite(t.slot[first], ins);
            value = t.slot[first];
            mask &= ~(1u << first);
        }
        for (unsigned c = 0; c < 4; ++c) {
            if (!(mask & (1u << c))) continue;
            if (t.direct) {
                Emit(PixelOp::kMov, t.slot[c], value);
                NoteWrite(t.slot[c], ins);
            } else {
                t.slot[c] = value;
            }
        }
        if (!t.direct) {
            // Saturate once, then move under the masks.
            Target shared = t;
            if (ins.dst.saturate) {
                const uint16_t s = Scratch();
                Emit(PixelOp::kSat, s, value);
                for (auto& slot : shared.slot) slot = s;
                // All components share the slot that is already clamped. With saturate left on,
                // Finish would emit one more clamp for every component.
                ShaderInstruction plain = ins;
                plain.dst.saturate = false;
                Finish(plain, mask, shared);
                return;
            }
            Finish(ins, mask, shared);
        }
    }

    // a · b over `n` components (from component 0), into a scratch slot,
    // in the order the vertex interpreter sums them.
    uint16_t Dot(const ShaderSource& a, const ShaderSource& b, unsigned n, unsigned rowA = 0, unsigned rowB = 0) {
        const uint16_t t = Scratch();
        Emit(PixelOp::kMul, t, ReadNoted(a, 0, rowA), ReadNoted(b, 0, rowB));
        for (unsigned c = 1; c < n; ++c) Emit(PixelOp::kMad, t, ReadNoted(a, c, rowA), ReadNoted(b, c, rowB), t);
        return t;
    }

    // The source component a scalar operand uses: the one in the w position
    // of its swizzle, which is the replicated one for .x/.y/.z/.w.
    static constexpr unsigned kScalar = 3;

    bool Instruction(const ShaderInstruction& ins, size_t index) {
        // A subroutine may be called from inside a mask, so its whole body counts as masked once
        // any dynamic flow exists. In a loop with a break, some lanes may have left while others
        // go on.
        masked_ = p_.masked && (maskDepth_ > 0 || breakLoops_ > 0 || inRoutine_);
        // The register of texkill sits in the destination field but is an operand that is tested,
        // so it does not count as a write.
        if (ins.dst.type == D3DSPR_DEPTHOUT && ins.op != D3DSIO_TEXKILL) p_.depthWritten = true;
        const ShaderSource* s = ins.src;
        switch (ins.op) {
        case D3DSIO_MOV: ComponentWise(ins, PixelOp::kMov); break;
        case D3DSIO_ADD: ComponentWise(ins, PixelOp::kAdd); break;
        case D3DSIO_SUB: ComponentWise(ins, PixelOp::kSub); break;
        case D3DSIO_MUL: ComponentWise(ins, PixelOp::kMul); break;
        case D3DSIO_MAD: ComponentWise(ins, PixelOp::kMad); break;
        case D3DSIO_LRP: ComponentWise(ins, PixelOp::kLrp); break;
        case D3DSIO_CMP: ComponentWise(ins, PixelOp::kCmp); break;
        case D3DSIO_MIN: ComponentWise(ins, PixelOp::kMin); break;
        case D3DSIO_MAX: ComponentWise(ins, PixelOp::kMax); break;
        case D3DSIO_ABS: ComponentWise(ins, PixelOp::kAbs); break;
        case D3DSIO_FRC: ComponentWise(ins, PixelOp::kFrc); break;
        case D3DSIO_DSX: ComponentWise(ins, PixelOp::kDsx); break;
        case D3DSIO_DSY: ComponentWise(ins, PixelOp::kDsy); break;
        case D3DSIO_RCP:
        case D3DSIO_RSQ:
        case D3DSIO_EXP:
        case D3DSIO_LOG: {
            const PixelOp op = ins.op == D3DSIO_RCP   ? PixelOp::kRcp
                               : ins.op == D3DSIO_RSQ ? PixelOp::kRsq
                               : ins.op == D3DSIO_EXP ? PixelOp::kExp
                                                      : PixelOp::kLog;
            const uint16_t t = Scratch();
            Emit(op, t, ReadNoted(s[0], kScalar));
            Broadcast(ins, t, ins.dst.mask);
            break;
        }
        case D3DSIO_POW: {
            const uint16_t t = Scratch();
            Emit(PixelOp::kPow, t, ReadNoted(s[0], kScalar), ReadNoted(s[1], kScalar));
            Broadcast(ins, t, ins.dst.mask);
            break;
        }
        case D3DSIO_DP3: Broadcast(ins, Dot(s[0], s[1], 3), ins.dst.mask); break;
        case D3DSIO_DP4: Broadcast(ins, Dot(s[0], s[1], 4), ins.dst.mask); break;
        case D3DSIO_DP2ADD: {
            const uint16_t t = Dot(s[0], s[1], 2);
            Emit(PixelOp::kAdd, t, t, ReadNoted(s[2], kScalar));
            Broadcast(ins, t, ins.dst.mask);
            break;
        }
        // Dot over the first three components gives the squared length, which kNrmScale turns into
        // the factor for each component. The factor has its own scratch slot, so writing r0.x in
        // nrm r0, r0 does not disturb it. A w in the mask is scaled too, though it does not enter
        // the length.
        case D3DSIO_NRM: {
            const uint16_t f = Dot(s[0], s[0], 3);
            Emit(PixelOp::kNrmScale, f, f);
            const unsigned mask = ins.dst.mask;
            Target t = Targets(ins, mask, ComponentHazard(ins, mask));
            for (unsigned c = 0; c < 4; ++c) {
                if (!(mask & (1u << c))) continue;
                Emit(PixelOp::kMul, t.slot[c], ReadNoted(s[0], c), f);
                if (t.direct) NoteWrite(t.slot[c], ins);
            }
            Finish(ins, mask, t);
            break;
        }
        // Component c is s0[i] * s1[j] - s1[i] * s0[j], with i and j the next two components in a
        // cycle. For x, i is 1 and j is 2, giving s0.y * s1.z - s1.y * s0.z. The target slot holds
        // the first product until the subtraction, so the destination must not be a source when
        // writing directly. The mask drops w, for which there is no result.
        case D3DSIO_CRS: {
            const unsigned mask = ins.dst.mask & 7;
            Target t = Targets(ins, mask, ReadsDestination(ins));
            for (unsigned c = 0; c < 3; ++c) {
                if (!(mask & (1u << c))) continue;
                const unsigned i = (c + 1) % 3, j = (c + 2) % 3;
                const uint16_t u = Scratch();
                Emit(PixelOp::kMul, u, ReadNoted(s[1], i), ReadNoted(s[0], j));
                Emit(PixelOp::kMul, t.slot[c], ReadNoted(s[0], i), ReadNoted(s[1], j));
                Emit(PixelOp::kSub, t.slot[c], t.slot[c], u);
                if (t.direct) NoteWrite(t.slot[c], ins);
            }
            Finish(ins, mask, t);
            break;
        }
        case D3DSIO_M4x4:
        case D3DSIO_M4x3:
        case D3DSIO_M3x4:
        case D3DSIO_M3x3:
        case D3DSIO_M3x2: {
            // In the instruction names the first digit is the number of components multiplied and
            // the second the number of rows: M4x3 makes three dot products of four components
            // each. Result component r comes from row r of the second source, and mask bits beyond
            // the last row are dropped.
            const unsigned n = ins.op == D3DSIO_M4x4 || ins.op == D3DSIO_M4x3 ? 4 : 3;
            const unsigned rows = ins.op == D3DSIO_M4x4 || ins.op == D3DSIO_M3x4 ? 4 : (ins.op == D3DSIO_M3x2 ? 2 : 3);
            const unsigned mask = ins.dst.mask & ((1u << rows) - 1);
            uint16_t dots[4] = {};
            for (unsigned r = 0; r < rows; ++r)
                if (mask & (1u << r)) dots[r] = Dot(s[0], s[1], n, 0, r);
            // Every dot product is finished before the first move, so the destination may be the
            // vector or one of the matrix rows.
            Target t = Targets(ins, mask, true);  // the dots are in scratch already
            for (unsigned c = 0; c < 4; ++c)
                if (mask & (1u << c)) t.slot[c] = dots[c];
            Finish(ins, mask, t);
            break;
        }
        case D3DSIO_SINCOS: {
            const uint16_t x = ReadNoted(s[0], kScalar);
            const unsigned mask = ins.dst.mask & 3;
            // Both results come from x, so in sincos r0.xy, r0.x a cosine written directly to r0.x
            // would replace the angle before the sine is taken.
            Target t = Targets(ins, mask, ReadsDestination(ins));
            if (mask & 1) Emit(PixelOp::kCos, t.slot[0], x);
            if (mask & 2) Emit(PixelOp::kSin, t.slot[1], x);
            if (t.direct)
                for (unsigned c = 0; c < 2; ++c)
                    if (mask & (1u << c)) NoteWrite(t.slot[c], ins);
            Finish(ins, mask, t);
            break;
        }
        case D3DSIO_SETP:
            // The step writes the predicate itself, without Targets and Finish. The comparison
            // kind is passed on in aux from ins.control.
            for (unsigned c = 0; c < 4; ++c) {
                if (!(ins.dst.mask & (1u << c))) continue;
                const uint16_t d = uint16_t(predicateBase_ + c);
                NoteRead(d);  // the step keeps lanes outside exec as they were
                Emit(PixelOp::kSetp, d, ReadNoted(s[0], c), ReadNoted(s[1], c), 0, ins.control);
                NoteWrite(d, ins);
            }
            break;
        case D3DSIO_TEX:
        case D3DSIO_TEXLDL:
        case D3DSIO_TEXLDD: Texture(ins); break;
        case D3DSIO_TEXKILL: {
            // The operand is a destination token: the components of its mask are tested.
            ShaderSource src;
            src.type = ins.dst.type;
            src.index = ins.dst.index;
            PixelStep k;
            k.op = PixelOp::kKill;
            // aux counts the slots filled in s: a mask of xyz gives aux 3 with the slots packed
            // from s[0], and a gap in the mask leaves no gap in s.
            for (unsigned c = 0; c < 4; ++c)
                if (ins.dst.mask & (1u << c)) k.s[k.aux++] = ReadNoted(src, c);
            p_.steps.push_back(k);
            p_.kills = true;
            break;
        }
        default: return Flow(ins, index) && !overflow_;
        }
        return !overflow_;
    }

    // All four result components are fetched into scratch and only those in the mask are moved on,
    // so the destination may also hold the coordinates. Each coordinate component is read,
    // whatever the sampler type uses.
    void Texture(const ShaderInstruction& ins) {
        const ShaderSource* s = ins.src;
        PixelStep step;
        step.op = PixelOp::kTexture;
        step.aux = uint8_t(s[1].index);
        TextureMode mode = TextureMode::kImplicit;
        if (ins.op == D3DSIO_TEXLDL) mode = TextureMode::kLevel;
        // The control field separates the variants of one opcode: 1 divides by the last
        // coordinate, 2 adds a level bias.
        if (ins.op == D3DSIO_TEX && ins.control == 1) mode = TextureMode::kProjected;
        if (ins.op == D3DSIO_TEX && ins.control == 2) mode = TextureMode::kBias;
        for (unsigned c = 0; c < 4; ++c) step.s[c] = ReadNoted(s[0], c);
        if (ins.op == D3DSIO_TEXLDD) {
            mode = TextureMode::kGradients;
            const uint16_t g = Scratch();
            // The step records only the first slot g, so the four have to be consecutive; no other
            // Scratch call may come between them. They hold x and y of the first gradient, then x
            // and y of the second.
            for (unsigned k = 1; k < 4; ++k) Scratch();
            for (unsigned c = 0; c < 2; ++c) {
                Emit(PixelOp::kMov, uint16_t(g + c), ReadNoted(s[2], c));
                Emit(PixelOp::kMov, uint16_t(g + 2 + c), ReadNoted(s[3], c));
            }
            step.x = g;
        }
        step.x = mode == TextureMode::kGradients ? step.x : 0;
        // The sampler index takes the low four bits and the mode the bits above, so the index must
        // stay below 16.
        step.aux = uint8_t(s[1].index | (unsigned(mode) << 4));
        const uint16_t result = Scratch();
        for (unsigned k = 1; k < 4; ++k) Scratch();
        step.d = result;
        p_.steps.push_back(step);
        Target t = Targets(ins, ins.dst.mask, false);
        for (unsigned c = 0; c < 4; ++c) {
            if (!(ins.dst.mask & (1u << c))) continue;
            if (t.direct) {
                Emit(PixelOp::kMov, t.slot[c], uint16_t(result + c));
                NoteWrite(t.slot[c], ins);
            } else {
                t.slot[c] = uint16_t(result + c);
            }
        }
        Finish(ins, ins.dst.mask, t);
    }

    // ---- flow

    struct Open {
        uint16_t op;
        bool dynamic;
        size_t step;      // the opening step
        size_t elseStep;  // the else step, or SIZE_MAX
        bool breaks;      // a loop some break leaves
    };

    // Blocks nest, so open_ and breakSteps_ are used as stacks, and else, end and break act on the
    // innermost entry. They rely on the decoded code being properly nested, as an empty stack is
    // not checked for. Returns false for an opcode that is not handled here either.
    bool Flow(const ShaderInstruction& ins, size_t index) {
        const ShaderSource* s = ins.src;
        switch (ins.op) {
        case D3DSIO_IF:
        case D3DSIO_IFC: {
            const bool dynamic = ins.op == D3DSIO_IFC || s[0].type == D3DSPR_PREDICATE;
            size_t step;
            if (!dynamic) {
                // aux names the boolean constant that decides for all lanes at once, so no mask is
                // opened and maskDepth_ stays as it is.
                step = Emit(PixelOp::kIf, 0, 0, 0, 0, uint8_t(s[0].index));
            } else {
                uint16_t cond;
                uint8_t invert = 0;
                if (ins.op == D3DSIO_IFC) {
                    // The condition lives in scratch, which the next instruction reuses, so the
                    // mask step must follow within this same instruction.
                    cond = Scratch();
                    Emit(PixelOp::kCompare, cond, ReadNoted(s[0], 0), ReadNoted(s[1], 0), 0, ins.control);
                } else {
                    cond = ReadNoted(s[0], 0);
                    invert = s[0].modifier == SourceModifier::kNot;
                }
                step = Emit(PixelOp::kIfMask, 0, cond, 0, 0, invert);
                ++maskDepth_;
            }
            ++depth_;
            open_.push_back({ins.op, dynamic, step, SIZE_MAX, false});
            return true;
        }
        case D3DSIO_ELSE: {
            Open& o = open_.back();
            o.elseStep = Emit(o.dynamic ? PixelOp::kElseMask : PixelOp::kElse);
            // A static if whose condition is false runs from after the else.
            if (!o.dynamic) p_.steps[o.step].x = uint16_t(o.elseStep + 1);
            return true;
        }
        case D3DSIO_ENDIF: {
            Open o = open_.back();
            open_.pop_back();
            --depth_;
            if (o.dynamic) {
                // A dynamic block needs a closing step, and its jumps land on the else or endif
                // step itself, not after it, so that the mask is handled there. With the if at
                // step 10, else at 13 and endif at 15, step 10 gets 13 and step 13 gets 15.
                const size_t end = Emit(PixelOp::kEndifMask);
                p_.steps[o.step].x = uint16_t(o.elseStep != SIZE_MAX ? o.elseStep : end);
                if (o.elseStep != SIZE_MAX) p_.steps[o.elseStep].x = uint16_t(end);
                --maskDepth_;
            } else {
                // A static block emits no closing step; the target is the index of whatever step
                // comes next. There is one even at the end of the shader, because Run appends
                // kEnd. With the if at 10, else at 13 and one step after it, step 10 got 14 from
                // the else and step 13 gets 15.
                const size_t end = p_.steps.size();
                if (o.elseStep != SIZE_MAX)
                    p_.steps[o.elseStep].x = uint16_t(end);
                else
                    p_.steps[o.step].x = uint16_t(end);
            }
            return true;
        }
        case D3DSIO_LOOP:
        case D3DSIO_REP: {
            const bool counter = ins.op == D3DSIO_LOOP;
            // A loop names its integer constant in source 1, after the loop counter register, and
            // a rep in source 0. The operand a tells the step whether there is a counter.
            const size_t step = Emit(PixelOp::kLoop, 0, counter ? 1 : 0, 0, 0, uint8_t(s[counter ? 1 : 0].index));
            const bool breaks =
                std::find(breakTargets_.begin(), breakTargets_.end(), ins.jump - 1) != breakTargets_.end();
            if (breaks) ++breakLoops_;
            ++depth_;
            open_.push_back({ins.op, false, step, SIZE_MAX, breaks});
            breakSteps_.emplace_back();
            return true;
        }
        case D3DSIO_ENDLOOP:
        case D3DSIO_ENDREP: {
            Open o = open_.back();
            open_.pop_back();
            --depth_;
            if (o.breaks) --breakLoops_;
            // With the loop at step 5 and its end at 9, the end goes back to 6, the first step of
            // the body, and the loop step gets 10, past the whole loop. A break inside gets 9 and
            // lands on the end step.
            const size_t end = Emit(PixelOp::kEndLoop);
            p_.steps[end].x = uint16_t(o.step + 1);
            p_.steps[o.step].x = uint16_t(end + 1);
            for (size_t b : breakSteps_.back()) p_.steps[b].x = uint16_t(end);
            breakSteps_.pop_back();
            return true;
        }
        case D3DSIO_BREAK: breakSteps_.back().push_back(Emit(PixelOp::kBreak)); return true;
        case D3DSIO_BREAKC: {
            // As with ifc, the comparison result is scratch and has to be used by the very next
            // step.
            const uint16_t cond = Scratch();
            Emit(PixelOp::kCompare, cond, ReadNoted(s[0], 0), ReadNoted(s[1], 0), 0, ins.control);
            breakSteps_.back().push_back(Emit(PixelOp::kBreakMask, 0, cond));
            return true;
        }
        case D3DSIO_BREAKP:
            breakSteps_.back().push_back(
                Emit(PixelOp::kBreakMask, 0, ReadNoted(s[0], 0), 0, 0, s[0].modifier == SourceModifier::kNot));
            return true;
        // The target x stays unset here; the step index and label wait in calls_ until Run
        // resolves them.
        case D3DSIO_CALL: calls_.push_back({Emit(PixelOp::kCall), ins.label}); return true;
        case D3DSIO_CALLNZ:
            if (s[1].type == D3DSPR_PREDICATE)
                calls_.push_back(
                    {Emit(PixelOp::kCallMask, 0, ReadNoted(s[1], 0), 0, 0, s[1].modifier == SourceModifier::kNot),
                     ins.label});
            else
                calls_.push_back({Emit(PixelOp::kCallIf, 0, 0, 0, 0, uint8_t(s[1].index)), ins.label});
            return true;
        // Outside a subroutine a return ends the program, as there is no caller to go back to.
        case D3DSIO_RET: Emit(inRoutine_ ? PixelOp::kRet : PixelOp::kEnd); return true;
        case D3DSIO_LABEL:
            // The main program ends where its subroutines begin.
            if (!inRoutine_) Emit(PixelOp::kEnd);
            // Stays set from the first label on, so all code after it counts as subroutine code
            // and its writes no longer enter written_.
            inRoutine_ = true;
            labelStep_[ins.label] = p_.steps.size();
            return true;
        case D3DSIO_NOP: return true;
        default: (void)index; return false;
        }
    }

    // The input slots of the declared input registers, colours first.
    void Inputs() {
        for (int colors = 1; colors >= 0; --colors) {
            for (const ShaderDeclaration& d : c_.declarations) {
                if (d.type != D3DSPR_INPUT && d.type != D3DSPR_TEXTURE) continue;
                uint8_t usage = d.usage, usageIndex = d.usageIndex;
                // Before 3.0 a register implies its meaning: v1 is colour 1 and t3 is texture
                // coordinate 3, so the declared usage is replaced.
                if (c_.major < 3) {
                    usage = d.type == D3DSPR_INPUT ? D3DDECLUSAGE_COLOR : D3DDECLUSAGE_TEXCOORD;
                    usageIndex = uint8_t(d.index);
                }
                const bool color = usage == D3DDECLUSAGE_COLOR;
                if (color != (colors == 1)) continue;
                const unsigned reg = InputRegister(d.type, d.index);
                // Since 3.0 a declaration may start at a later component, and the source component
                // counts from the first one declared. A mask of zw on v2 fills slot 10 from
                // component 0 and slot 11 from component 1.
                const unsigned first = c_.major >= 3 ? unsigned(std::countr_zero(unsigned(d.mask))) : 0;
                for (unsigned c = 0; c < 4; ++c)
                    if (d.mask & (1u << c))
                        p_.inputs.push_back({uint16_t(4 * reg + c), usage, usageIndex, uint8_t(c - first), color});
            }
            if (colors == 1) p_.colorInputs = unsigned(p_.inputs.size());
        }
        // Input components that are not declared read zero.
        for (unsigned slot = 0; slot < kInputSlots; ++slot) {
            bool filled = false;
            for (const PixelInputSlot& in : p_.inputs) filled |= in.slot == slot;
            if (!filled) p_.zeroSlots.push_back(uint16_t(slot));
        }
        // The outputs count as read at the end of the program, so a component that is not written
        // for certain is listed in zeroSlots. A shader writing only oC0.xyz gets the slot of w
        // there.
        if (!std::count(written_.begin(), written_.end(), uint16_t(p_.depthSlot))) NoteRead(uint16_t(p_.depthSlot));
        for (int c = 0; c < 4; ++c)
            if (!std::count(written_.begin(), written_.end(), uint16_t(p_.colorSlot + c)))
                NoteRead(uint16_t(p_.colorSlot + c));
    }

    PixelProgram& p_;
    const ShaderCode& c_;
    unsigned tempBase_ = 0, tempCount_ = 1, predicateBase_ = 0, sinkBase_ = 0, scratchBase_ = 0, next_ = 0;
    unsigned scratchUsed_ = 0;
    bool overflow_ = false;
    std::map<std::tuple<unsigned, unsigned, SourceModifier>, uint16_t> constantSlots_;
    std::vector<std::pair<std::pair<uint16_t, SourceModifier>, uint16_t>> modified_;
    std::vector<uint16_t> written_;
    // Holds instruction indices, whereas the other jump tables hold step indices.
    std::vector<int> breakTargets_;  // the loop ends that a break leaves for
    std::vector<Open> open_;
    std::vector<std::vector<size_t>> breakSteps_;
    std::vector<std::pair<size_t, int>> calls_;
    std::map<int, size_t> labelStep_;
    unsigned maskDepth_ = 0, breakLoops_ = 0, depth_ = 0;
    bool masked_ = false, inRoutine_ = false;
};

}  // namespace

// Decodes and translates the shader, returning null on failure. The program keeps its decoded code
// beside the steps and is const from here on, so one result can be shared by several holders.
std::shared_ptr<const PixelProgram> CompilePixelProgram(std::span<const DWORD> tokens, std::string* error) {
    auto p = std::make_shared<PixelProgram>();
    if (!DecodeShader(tokens, ShaderStage::kPixel, p->code, error)) return nullptr;
    if (!Translator(*p).Run(error)) return nullptr;
    // Step indices and slot numbers were narrowed to 16 bits during the translation without a
    // check. A program long enough for one to have wrapped is refused here, before any caller sees
    // it.
    if (p->steps.size() > 0xFFFF || p->slotCount > 0xFFFF) {
        if (error) *error = "the pixel shader is too long to translate";
        return nullptr;
    }
    return p;
}

}  // namespace umbra::d3d9
