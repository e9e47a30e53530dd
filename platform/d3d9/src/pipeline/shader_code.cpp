// The shader bytecode decoder and validator (see shader_code.h).
//
// [SECTION] Versions and instructions
// [SECTION] Decoding
// [SECTION] Flow and declarations
#include "shader_code.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace umbra::d3d9 {

// ---------------------------------------------------------------------------
// [SECTION] Versions and instructions

namespace {

// What a version allows beyond its register counts.
struct Rules {
    ShaderLimits limits;
    unsigned level;  // 11, 20, 21 (2.x) or 30
    bool staticFlow, dynamicFlow, predication, gradients, lodFetch, arbitrarySwizzle, absModifier;
};

// Fills r for one stage and version, and returns false for a version neither switch lists. The
// version folds into one number, major times ten plus minor: 2.0 gives 20, and 2.x, whose minor is
// 1, gives 21. Later feature tests can then be plain comparisons such as level >= 21.
bool RulesOf(ShaderStage stage, unsigned major, unsigned minor, Rules& r) {
    const unsigned level = major * 10 + minor;
    r = Rules{};
    r.level = level;
    if (stage == ShaderStage::kVertex) {
        switch (level) {
        // These initialisers are positional, so their order must follow the members of
        // ShaderLimits. Moving a member there changes the meaning of the rows in both switches
        // without a compile error, since the values are all integers.
        case 11: r.limits = {12, 256, 0, 0, 16, 0, 0, 128}; break;
        case 20: r.limits = {12, 256, 16, 16, 16, 0, 16, 256}; break;
        case 21: r.limits = {32, 256, 16, 16, 16, 0, 16, 256}; break;
        case 30: r.limits = {32, 256, 16, 16, 16, 4, 2048, D3DMAX30SHADERINSTRUCTIONS}; break;
        default: return false;
        }
        r.arbitrarySwizzle = true;
        r.absModifier = level >= 20;
    } else {
        switch (level) {
        // The 96 is 64 arithmetic plus 32 texture slots. Run checks those two budgets separately
        // for this version and does not compare against this total.
        case 20: r.limits = {12, 32, 0, 0, 2, 16, 0, 96}; break;
        case 21: r.limits = {32, 32, 16, 16, 2, 16, 16, D3DPS20_MAX_NUMINSTRUCTIONSLOTS}; break;
        case 30: r.limits = {32, 224, 16, 16, 10, 16, 2048, D3DMAX30SHADERINSTRUCTIONS}; break;
        default: return false;
        }
        r.arbitrarySwizzle = level >= 21;
        r.absModifier = level >= 30;
        r.gradients = level >= 21;
    }
    r.staticFlow = level >= 20 && !(stage == ShaderStage::kPixel && level == 20);
    r.dynamicFlow = r.predication = level >= 21;
    r.lodFetch = level >= 30;
    return true;
}

// The kind steers Instruction: kDcl and kDef go to their own parsers, kNop is parsed and then
// dropped, and kTexture selects which of the two slot counters is charged.
enum Kind : uint8_t { kArith, kTexture, kFlow, kDcl, kDef, kNop };

// One instruction: its operands, the versions that have it (0: none) and the
// slots it takes. `sources` is for versions before 3.0, `sources30` for 3.0.
struct OpInfo {
    uint16_t op;
    bool dst;
    // Counts operands other than the destination and the predicate. The two counts differ for sgn
    // and sincos, which take three sources before 3.0 and one in it. A wrong count makes the
    // parser stop short of the instruction's end or run past it.
    uint8_t sources, sources30;
    // The lowest level that has the instruction, compared with Rules::level. For example, loop has
    // 20 and 30, so vertex shaders have it from 2.0 on but pixel shaders from 3.0 on, while slt
    // has 0 for pixel shaders and is refused in all of them.
    uint8_t vertexLevel, pixelLevel;
    uint8_t slots;
    Kind kind;
};

// The end and comment tokens have no row because Run consumes them before an opcode is looked up.
// The slots column is a cost charged against the version's limit, not a token count: m4x4 costs 4
// and label costs nothing. dcl and the def family list no sources because Dcl and Def read their
// tokens themselves.
constexpr OpInfo kOps[] = {
    {D3DSIO_NOP, false, 0, 0, 11, 20, 1, kNop},       {D3DSIO_MOV, true, 1, 1, 11, 20, 1, kArith},
    {D3DSIO_ADD, true, 2, 2, 11, 20, 1, kArith},      {D3DSIO_SUB, true, 2, 2, 11, 20, 1, kArith},
    {D3DSIO_MAD, true, 3, 3, 11, 20, 1, kArith},      {D3DSIO_MUL, true, 2, 2, 11, 20, 1, kArith},
    {D3DSIO_RCP, true, 1, 1, 11, 20, 1, kArith},      {D3DSIO_RSQ, true, 1, 1, 11, 20, 1, kArith},
    {D3DSIO_DP3, true, 2, 2, 11, 20, 1, kArith},      {D3DSIO_DP4, true, 2, 2, 11, 20, 1, kArith},
    {D3DSIO_MIN, true, 2, 2, 11, 20, 1, kArith},      {D3DSIO_MAX, true, 2, 2, 11, 20, 1, kArith},
    {D3DSIO_SLT, true, 2, 2, 11, 0, 1, kArith},       {D3DSIO_SGE, true, 2, 2, 11, 0, 1, kArith},
    {D3DSIO_EXP, true, 1, 1, 11, 20, 10, kArith},     {D3DSIO_LOG, true, 1, 1, 11, 20, 10, kArith},
    {D3DSIO_LIT, true, 1, 1, 11, 0, 3, kArith},       {D3DSIO_DST, true, 2, 2, 11, 0, 1, kArith},
    {D3DSIO_LRP, true, 3, 3, 20, 20, 2, kArith},      {D3DSIO_FRC, true, 1, 1, 11, 20, 3, kArith},
    {D3DSIO_M4x4, true, 2, 2, 11, 20, 4, kArith},     {D3DSIO_M4x3, true, 2, 2, 11, 20, 3, kArith},
    {D3DSIO_M3x4, true, 2, 2, 11, 20, 4, kArith},     {D3DSIO_M3x3, true, 2, 2, 11, 20, 3, kArith},
    {D3DSIO_M3x2, true, 2, 2, 11, 20, 2, kArith},     {D3DSIO_CALL, false, 1, 1, 20, 21, 2, kFlow},
    {D3DSIO_CALLNZ, false, 2, 2, 20, 21, 3, kFlow},   {D3DSIO_LOOP, false, 2, 2, 20, 30, 3, kFlow},
    {D3DSIO_RET, false, 0, 0, 20, 21, 1, kFlow},      {D3DSIO_ENDLOOP, false, 0, 0, 20, 30, 2, kFlow},
    {D3DSIO_LABEL, false, 1, 1, 20, 21, 0, kFlow},    {D3DSIO_DCL, true, 0, 0, 11, 20, 0, kDcl},
    {D3DSIO_POW, true, 2, 2, 20, 20, 3, kArith},      {D3DSIO_CRS, true, 2, 2, 20, 20, 2, kArith},
    {D3DSIO_SGN, true, 3, 1, 20, 0, 3, kArith},       {D3DSIO_ABS, true, 1, 1, 20, 20, 1, kArith},
    {D3DSIO_NRM, true, 1, 1, 20, 20, 3, kArith},      {D3DSIO_SINCOS, true, 3, 1, 20, 20, 8, kArith},
    {D3DSIO_REP, false, 1, 1, 20, 21, 3, kFlow},      {D3DSIO_ENDREP, false, 0, 0, 20, 21, 2, kFlow},
    {D3DSIO_IF, false, 1, 1, 20, 21, 3, kFlow},       {D3DSIO_IFC, false, 2, 2, 21, 21, 3, kFlow},
    {D3DSIO_ELSE, false, 0, 0, 20, 21, 1, kFlow},     {D3DSIO_ENDIF, false, 0, 0, 20, 21, 1, kFlow},
    {D3DSIO_BREAK, false, 0, 0, 21, 21, 1, kFlow},    {D3DSIO_BREAKC, false, 2, 2, 21, 21, 3, kFlow},
    {D3DSIO_MOVA, true, 1, 1, 20, 0, 1, kArith},      {D3DSIO_DEFB, true, 0, 0, 20, 21, 0, kDef},
    {D3DSIO_DEFI, true, 0, 0, 20, 21, 0, kDef},       {D3DSIO_TEXKILL, true, 0, 0, 0, 20, 1, kTexture},
    {D3DSIO_TEX, true, 2, 2, 0, 20, 1, kTexture},     {D3DSIO_EXPP, true, 1, 1, 11, 0, 1, kArith},
    {D3DSIO_LOGP, true, 1, 1, 11, 0, 1, kArith},      {D3DSIO_DEF, true, 0, 0, 11, 20, 0, kDef},
    {D3DSIO_CMP, true, 3, 3, 0, 20, 1, kArith},       {D3DSIO_DP2ADD, true, 3, 3, 0, 20, 2, kArith},
    {D3DSIO_DSX, true, 1, 1, 0, 21, 2, kArith},       {D3DSIO_DSY, true, 1, 1, 0, 21, 2, kArith},
    {D3DSIO_TEXLDD, true, 4, 4, 0, 21, 3, kTexture},  {D3DSIO_SETP, true, 2, 2, 21, 21, 1, kArith},
    {D3DSIO_TEXLDL, true, 2, 2, 30, 30, 2, kTexture}, {D3DSIO_BREAKP, false, 1, 1, 21, 21, 3, kFlow},
};

// Scans the table linearly. The result points into static data, so it stays valid for the whole
// run; null means the opcode has no row.
const OpInfo* FindOp(uint16_t op) {
    for (const OpInfo& o : kOps)
        if (o.op == op) return &o;
    return nullptr;
}

// The type is split over two bit fields of a parameter token: the low three bits sit at bit 28 and
// the high two at bit 11. A token 0xA0000800 gives 2 from the first field and 8 from the second,
// together 10, which is D3DSPR_SAMPLER. The result lies between 0 and 31.
unsigned RegisterType(DWORD t) {
    return ((t & D3DSP_REGTYPE_MASK) >> D3DSP_REGTYPE_SHIFT) | ((t & D3DSP_REGTYPE_MASK2) >> D3DSP_REGTYPE_SHIFT2);
}

// The type must be below 32, or the shift is undefined; the five bits RegisterType assembles keep
// to that. The masks built here are what SourceOf takes as allowedTypes.
constexpr unsigned Bit(unsigned type) { return 1u << type; }

// The swizzles pixel shader 2.0 allows: identity, the four replicates and three rotations.
bool Ps20Swizzle(const uint8_t s[4]) {
    // Each row gives the source component read for x, y, z and w in turn, so {1, 2, 0, 3} is
    // .yzxw. The fourth component counts too: .yzxx is refused.
    static constexpr uint8_t kAllowed[][4] = {{0, 1, 2, 3}, {0, 0, 0, 0}, {1, 1, 1, 1}, {2, 2, 2, 2},
                                              {3, 3, 3, 3}, {1, 2, 0, 3}, {2, 0, 1, 3}, {3, 2, 1, 0}};
    for (const auto& a : kAllowed)
        if (std::equal(a, a + 4, s)) return true;
    return false;
}

// True for .xxxx, .yyyy, .zzzz and .wwww, the forms that select a single component.
bool IsReplicate(const uint8_t s[4]) { return s[0] == s[1] && s[1] == s[2] && s[2] == s[3]; }

}  // namespace

// An unknown version yields a value-initialised ShaderLimits rather than an error, so a caller
// that must tell the two apart has to check the version itself.
ShaderLimits LimitsOf(ShaderStage stage, unsigned major, unsigned minor) {
    Rules r;
    if (!RulesOf(stage, major, minor, r)) return {};
    return r.limits;
}

// Returns the first declaration of the register. In 3.0 one register may have two declarations
// with separate masks, so a caller that needs a certain component's semantic can't rely on this
// lookup alone. The pointer refers into declarations and must not be kept across a change to it.
const ShaderDeclaration* ShaderCode::Declared(uint8_t type, unsigned index) const {
    for (const ShaderDeclaration& d : declarations)
        if (d.type == type && d.index == index) return &d;
    return nullptr;
}

// ---------------------------------------------------------------------------
// [SECTION] Decoding

namespace {

// Makes one pass over the tokens, turning each instruction into an entry of ShaderCode::code or a
// declaration or constant, then two passes over the decoded result. An object is meant for a
// single Run: the slot counters start at zero with the object and Run does not reset them.
class Decoder {
public:
    // The tokens are viewed, not copied, and the result is written straight into out, so both must
    // outlive the decoder. error may be null.
    Decoder(std::span<const DWORD> tokens, ShaderStage stage, ShaderCode& out, std::string* error)
        : t_(tokens), stage_(stage), p_(out), error_(error) {}

    // Clears the result first, so nothing from an earlier decode survives. After a failure the
    // result may hold whatever had been decoded up to that point, so it is meaningful only when
    // this returns true.
    bool Run() {
        p_ = ShaderCode{};
        if (t_.empty()) return Bad("the shader is empty");
        const DWORD version = t_[0];
        const DWORD kind = version & 0xFFFF0000u;
        // The high half of the version token names the stage and the low half the version:
        // 0xFFFE0300 is a vertex shader 3.0, with major 3 and minor 0.
        if (kind != (stage_ == ShaderStage::kVertex ? 0xFFFE0000u : 0xFFFF0000u))
            return Bad(stage_ == ShaderStage::kVertex ? "the version token is not a vertex shader's"
                                                      : "the version token is not a pixel shader's");
        p_.version = version;
        p_.stage = stage_;
        p_.major = D3DSHADER_VERSION_MAJOR(version);
        p_.minor = D3DSHADER_VERSION_MINOR(version);
        if (!RulesOf(stage_, p_.major, p_.minor, rules_))
            return Bad(stage_ == ShaderStage::kVertex ? "the version is not vs_1_1, vs_2_0, vs_2_x or vs_3_0"
                                                      : "the version is not ps_2_0, ps_2_x or ps_3_0");
        // A value of -1 marks a label not yet defined. The table is sized by the same limit that
        // SourceOf applies to label operands, which keeps every decoded label number a valid
        // index. It therefore has to be sized after RulesOf has filled the limits.
        p_.labelAt.assign(rules_.limits.labels, -1);
        size_t i = 1;
        bool ended = false;
        while (i < t_.size()) {
            DWORD tok = t_[i];
            if (tok == D3DVS_END()) {
                ended = true;
                ++i;
                break;
            }
            // Comments must be caught before Instruction, because they carry their length in a
            // wider field and hold arbitrary data that must not be parsed as operands.
            if ((tok & D3DSI_OPCODE_MASK) == D3DSIO_COMMENT) {
                if (tok & 0x80000000u) return Bad("bad comment token");
                size_t n = (tok & D3DSI_COMMENTSIZE_MASK) >> D3DSI_COMMENTSIZE_SHIFT;
                // Since i is below the size, the subtraction can't wrap, which adding n to i on
                // the other side would leave less obvious. With 9 tokens and a comment at 5, a
                // length of 3 just fits (9 - 5 - 1 = 3) and the next token would be 9; a length of
                // 4 is refused.
                if (n > t_.size() - i - 1) return Bad("a comment runs past the end");
                i += 1 + n;
                continue;
            }
            if (!Instruction(i)) return false;
        }
        if (!ended) return Bad("the end token is missing");
        if (i != t_.size()) return Bad("tokens follow the end token");
        // Pixel shader 2.0 has two budgets that can't lend to each other: 65 arithmetic slots fail
        // even with no texture instruction, although 65 is below the combined 96.
        if (rules_.level == 20 && stage_ == ShaderStage::kPixel) {
            if (arithmeticSlots_ > 64 || textureSlots_ > 32) return Bad("too many instructions");
        } else if (p_.slots > rules_.limits.slots) {
            return Bad("too many instructions");
        }
        // Both passes need the complete stream, since a call may name a label that comes later.
        // CheckFlow is more than a test: it also fills in the jump targets and labelAt.
        return CheckFlow() && CheckDeclarations();
    }

private:
    // Returns false in every case, so callers can write "return Bad(...)" or "return condition ||
    // Bad(...)" and have the message stored only on failure.
    bool Bad(const char* why) {
        if (error_) *error_ = why;
        return false;
    }

    bool Vertex() const { return stage_ == ShaderStage::kVertex; }
    unsigned Level() const { return rules_.level; }

    // Reads one operand token, bounded by both the stream and the current instruction's end_. The
    // marker bit separates operands from instruction tokens, whose high bit is clear, so a wrong
    // operand count in a version without lengths is caught here instead of swallowing the next
    // instruction.
    bool Param(size_t at, DWORD& out) {
        if (at >= t_.size() || at >= end_) return Bad("an instruction is truncated");
        out = t_[at];
        if (!(out & 0x80000000u)) return Bad("a parameter token lacks its marker bit");
        return true;
    }

    // Decodes the instruction at i and moves i past it on success; on failure i is unchanged. It
    // checks the opcode, version, controls and predication before any operand, as the operand
    // rules depend on them.
    bool Instruction(size_t& i) {
        const DWORD tok = t_[i];
        const uint16_t opcode = uint16_t(tok & D3DSI_OPCODE_MASK);
        if (tok & 0x80000000u) return Bad("an instruction token has its high bit set");
        if (tok & D3DSI_COISSUE) return Bad("co-issue is not allowed");
        const OpInfo* info = FindOp(opcode);
        if (!info) return Bad("unknown opcode");
        const unsigned needs = Vertex() ? info->vertexLevel : info->pixelLevel;
        if (needs == 0 || needs > Level()) return Bad("an instruction is not available in this version");
        ShaderInstruction ins;
        ins.op = opcode;
        ins.control = uint8_t((tok & D3DSP_OPCODESPECIFICCONTROL_MASK) >> D3DSP_OPCODESPECIFICCONTROL_SHIFT);
        if (!CheckControl(ins)) return false;
        ins.predicated = (tok & D3DSHADER_INSTRUCTION_PREDICATED) != 0;
        if (ins.predicated && !rules_.predication) return Bad("predication needs version 2.x or 3.0");
        // A predicate masks writes component by component, so an instruction without a destination
        // has nothing for it to act on. texkill and setp are listed by name because the table does
        // give them a destination.
        if (ins.predicated && (!info->dst || info->kind == kDcl || info->kind == kDef || opcode == D3DSIO_SETP ||
                               opcode == D3DSIO_TEXKILL))
            return Bad("an instruction that cannot be predicated");
        const unsigned length = (tok & D3DSI_INSTLENGTH_MASK) >> D3DSI_INSTLENGTH_SHIFT;
        // Version 2.0 and later state each instruction's length; 1.1 leaves it to the opcode.
        const bool lengths = p_.major >= 2;
        const size_t start = i + 1;
        // end_ bounds Param for this instruction. With a stated length of 3 at token 10, the
        // operands are 11 to 13 and end_ is 14. In 1.1 it is the end of the stream, and the
        // operand count alone decides where the next instruction starts.
        end_ = lengths ? start + length : t_.size();
        if (lengths && end_ > t_.size()) return Bad("an instruction is truncated");
        size_t at = start;
        bool ok = true;
        switch (info->kind) {
        case kDcl: ok = Dcl(at); break;
        case kDef: ok = Def(opcode, at); break;
        default: ok = Operands(*info, at, ins); break;
        }
        if (!ok) return false;
        if (lengths && at != end_) return Bad("an instruction's length does not match its operands");
        // A 1.1 token may leave its length field at zero, which is accepted; a nonzero length
        // still has to agree with the operands that were read.
        if (!lengths && length != 0 && at != start + length)
            return Bad("an instruction's length does not match its operands");
        i = at;
        end_ = t_.size();
        // Declarations, constants and nops leave no entry in code and cost no slots. The positions
        // used by jump and labelAt are therefore indexes into code, not token offsets.
        if (info->kind == kDcl || info->kind == kDef || info->kind == kNop) return true;
        // The combined count serves the versions with one budget and the split counters serve
        // pixel shader 2.0, so both are kept up for each instruction that is stored.
        p_.slots += info->slots;
        (info->kind == kTexture ? textureSlots_ : arithmeticSlots_) += info->slots;
        p_.code.push_back(ins);
        return true;
    }

    // The control field means something different for each opcode: a comparison for ifc, breakc
    // and setp, and a fetch variant for texld. For other opcodes it must be zero, so a bit that
    // would otherwise be silently ignored is an error.
    bool CheckControl(const ShaderInstruction& ins) {
        switch (ins.op) {
        case D3DSIO_IFC:
        case D3DSIO_BREAKC:
        case D3DSIO_SETP:
            if (ins.control < D3DSPC_GT || ins.control > D3DSPC_LE) return Bad("a comparison out of range");
            return true;
        case D3DSIO_TEX:
            // 0 is the plain fetch, 1 the projected one and 2 the biased one.
            if (ins.control > 2) return Bad("unexpected texld controls");
            return true;
        default:
            if (ins.control) return Bad("unexpected instruction controls");
            return true;
        }
    }

    // Reads the usage token and then the register token. The register type decides how the usage
    // token is read: a sampler keeps its texture type there, other registers a semantic and its
    // index.
    bool Dcl(size_t& at) {
        DWORD usage, reg;
        if (!Param(at++, usage) || !Param(at++, reg)) return false;
        ShaderDeclaration d;
        d.type = uint8_t(RegisterType(reg));
        d.index = uint16_t(reg & D3DSP_REGNUM_MASK);
        d.mask = uint8_t((reg & D3DSP_WRITEMASK_ALL) >> 16);
        if (reg & (D3DSP_DSTSHIFT_MASK | D3DVS_ADDRMODE_RELATIVE)) return Bad("a declaration with a shift or an index");
        const DWORD mods = reg & D3DSP_DSTMOD_MASK;
        if (mods & ~DWORD(D3DSPDM_PARTIALPRECISION | D3DSPDM_MSAMPCENTROID))
            return Bad("unsupported declaration modifier");
        if (d.type == D3DSPR_SAMPLER) {
            d.samplerType = usage & D3DSP_TEXTURETYPE_MASK;
            if (d.samplerType != D3DSTT_2D && d.samplerType != D3DSTT_CUBE && d.samplerType != D3DSTT_VOLUME)
                return Bad("a sampler declared without a texture type");
            if (d.index >= rules_.limits.samplers) return Bad("sampler out of range");
            if (usage & ~DWORD(0x80000000u | D3DSP_TEXTURETYPE_MASK)) return Bad("unexpected sampler declaration bits");
        } else {
            // The mask covers all bits except the marker, the usage in bits 0 to 4 and the usage
            // index in bits 16 to 19. For example, 0x80010005 passes and gives usage 5 with index
            // 1, the second texture coordinate set.
            if (usage & 0x7FF0FFE0u) return Bad("unexpected declaration bits");
            d.usage = uint8_t(usage & 0x1F);
            d.usageIndex = uint8_t((usage >> 16) & 0xF);
            if (d.usage > D3DDECLUSAGE_SAMPLE) return Bad("unknown declaration usage");
            if (!d.mask) return Bad("declaration without components");
            if (!DeclaredRegisterFits(d)) return false;
        }
        // Inputs and outputs of 3.0 may pack two semantics into one register's components.
        const bool packs = Level() >= 30 && (d.type == D3DSPR_INPUT || d.type == D3DSPR_OUTPUT);
        // Two declarations of one packed register are accepted while their masks are disjoint: xy
        // (3) and zw (12) share no bit, but xy (3) and yz (6) share y and are refused. For
        // registers that don't pack, a second declaration fails whatever its mask.
        for (const ShaderDeclaration& o : p_.declarations)
            if (o.type == d.type && o.index == d.index && (!packs || (o.mask & d.mask)))
                return Bad("a register is declared twice");
        p_.declarations.push_back(d);
        return true;
    }

    // Handles everything but samplers, which Dcl checks against their own limit. The default is
    // refusal, so a register type has to be listed here before it can be declared.
    bool DeclaredRegisterFits(const ShaderDeclaration& d) {
        if (Vertex()) {
            if (d.type == D3DSPR_INPUT) return d.index < rules_.limits.inputs || Bad("input register out of range");
            if (d.type == D3DSPR_OUTPUT && Level() == 30) return d.index < 12 || Bad("output register out of range");
            return Bad("only input and output registers are declared");
        }
        switch (d.type) {
        case D3DSPR_INPUT: return d.index < rules_.limits.inputs || Bad("input register out of range");
        case D3DSPR_TEXTURE: return (Level() < 30 && d.index < 8) || Bad("texture coordinate register out of range");
        case D3DSPR_MISCTYPE:
            if (Level() < 30 || d.index > D3DSMO_FACE) return Bad("vPos and vFace are pixel shader 3.0 registers");
            return true;
        default: return Bad("a register type that is not declared");
        }
    }

    // Stores a constant defined in the shader itself. Only the register token goes through Param;
    // the values are raw data.
    bool Def(uint16_t op, size_t& at) {
        DWORD reg;
        if (!Param(at++, reg)) return false;
        const unsigned type = RegisterType(reg), r = reg & D3DSP_REGNUM_MASK;
        const unsigned values = op == D3DSIO_DEFB ? 1 : 4;
        // The values are read without Param because they need not carry the marker bit: 1.0f is
        // 0x3F800000, with its high bit clear. That leaves this line as the only bounds check
        // ahead of the copies below.
        if (at + values > end_ || at + values > t_.size()) return Bad("an instruction is truncated");
        if (op == D3DSIO_DEF) {
            if (type != D3DSPR_CONST || r >= rules_.limits.floatConstants)
                return Bad("def needs a float constant register");
            std::array<float, 4> v;
            // Copying the bits keeps the float exactly as encoded, where a cast from DWORD would
            // convert the integer's value.
            std::memcpy(v.data(), &t_[at], 16);
            p_.defF.push_back({r, v});
        } else if (op == D3DSIO_DEFI) {
            if (type != D3DSPR_CONSTINT || r >= rules_.limits.intConstants)
                return Bad("defi needs an integer constant register");
            std::array<int, 4> v;
            std::memcpy(v.data(), &t_[at], 16);
            p_.defI.push_back({r, v});
        } else {
            if (type != D3DSPR_CONSTBOOL || r >= rules_.limits.boolConstants)
                return Bad("defb needs a boolean constant register");
            // Any nonzero token becomes 1, so readers may compare with TRUE.
            p_.defB.push_back({r, BOOL(t_[at] != 0)});
        }
        at += values;
        return true;
    }

    // The relative address token of version 2.0 and later: a0 with the
    // component in its swizzle, or aL.
    bool RelativeAddress(size_t& at, bool loopOnly, uint8_t& type, uint8_t& component) {
        // The token follows the operand it indexes and is consumed here, so the caller's position
        // ends up on the next operand. Pixel shaders may use only aL, and loopOnly asks the same
        // of a vertex shader.
        DWORD rel;
        if (!Param(at++, rel)) return false;
        const unsigned rt = RegisterType(rel);
        if ((rt != D3DSPR_ADDR && rt != D3DSPR_LOOP) || (rel & D3DSP_REGNUM_MASK) != 0 ||
            (Vertex() == false && rt != D3DSPR_LOOP) || (loopOnly && rt != D3DSPR_LOOP))
            return Bad("relative addressing through a register other than a0 or aL");
        type = uint8_t(rt);
        // Takes the lowest two bits of the swizzle, the selector for x. A replicated a0.y encodes
        // 0x55, whose low bits give 1.
        component = uint8_t((rel >> D3DVS_SWIZZLE_SHIFT) & 3);
        return true;
    }

    // Decodes the destination token and applies the rules for the opcode that writes it. The
    // shared checks come first, then setp and texkill leave early with rules of their own, and the
    // final switch decides by register type.
    bool DestinationOf(size_t& at, uint16_t op, ShaderDestination& d) {
        DWORD tok;
        if (!Param(at++, tok)) return false;
        d.type = uint8_t(RegisterType(tok));
        d.index = uint16_t(tok & D3DSP_REGNUM_MASK);
        d.mask = uint8_t((tok & D3DSP_WRITEMASK_ALL) >> 16);
        const DWORD mod = tok & D3DSP_DSTMOD_MASK;
        const DWORD allowed = D3DSPDM_SATURATE | D3DSPDM_PARTIALPRECISION | (Vertex() ? 0 : D3DSPDM_MSAMPCENTROID);
        if (mod & ~allowed) return Bad("unsupported result modifier");
        d.saturate = (mod & D3DSPDM_SATURATE) != 0;
        if (tok & D3DSP_DSTSHIFT_MASK) return Bad("result shifts need pixel shader 1.x");
        if (d.mask == 0) return Bad("empty write mask");
        if (tok & D3DVS_ADDRMODE_RELATIVE) {
            if (!Vertex() || Level() < 30 || d.type != D3DSPR_OUTPUT)
                return Bad("relative addressing of a destination other than a vertex shader 3.0 output");
            // The type and component are discarded because loopOnly leaves aL as the only possible
            // register; d.relative alone records the indexing. The token still has to be consumed
            // here, ahead of any predicate and the sources.
            uint8_t type, component;
            if (!RelativeAddress(at, true, type, component)) return false;
            d.relative = true;
        }
        if (op == D3DSIO_SETP) {
            if (d.type != D3DSPR_PREDICATE || d.index != 0) return Bad("setp writes the predicate register");
            return true;
        }
        if (op == D3DSIO_TEXKILL) {
            // For texkill this operand is the register being tested, not one being written, so the
            // allowed types are readable ones: temporaries in any version, t# before 3.0 and v#
            // from 3.0 on.
            const bool ok = d.type == D3DSPR_TEMP
                                ? d.index < rules_.limits.temps
                                : (d.type == D3DSPR_TEXTURE && Level() < 30 && d.index < 8) ||
                                      (d.type == D3DSPR_INPUT && Level() >= 30 && d.index < rules_.limits.inputs);
            return ok || Bad("texkill of a register it cannot test");
        }
        // mova does not exist at level 11, where a plain mov writes a0 instead. In later versions
        // a mov to a0 leaves this false and fails in the switch.
        const bool toAddress = op == D3DSIO_MOVA || (Level() == 11 && op == D3DSIO_MOV && d.type == D3DSPR_ADDR);
        // Needed because the switch below looks mainly at the register type and would otherwise
        // accept mova with a temporary as its destination.
        if (op == D3DSIO_MOVA && d.type != D3DSPR_ADDR) return Bad("mova writes the address register");
        if (!Vertex() && (op == D3DSIO_TEX || op == D3DSIO_TEXLDL || op == D3DSIO_TEXLDD) && d.type != D3DSPR_TEMP)
            return Bad("a texture fetch writes a temporary register");
        switch (d.type) {
        case D3DSPR_TEMP:
            if (d.index >= rules_.limits.temps) return Bad("temporary register out of range");
            return true;
        case D3DSPR_ADDR:  // a0 in a vertex shader, t# in a pixel shader
            if (!Vertex()) return Bad("a register type that cannot be written");
            if (!toAddress || d.index != 0) return Bad("the address register is written only by mova (mov in 1.1)");
            if (Level() == 11 && d.mask != 1) return Bad("vs_1_1 writes only a0.x");
            return true;
        case D3DSPR_RASTOUT:
            if (!Vertex() || Level() >= 30 || d.index > D3DSRO_POINT_SIZE) return Bad("rasteriser output out of range");
            return true;
        case D3DSPR_ATTROUT:
            if (!Vertex() || Level() >= 30 || d.index >= 2) return Bad("colour output out of range");
            return true;
        case D3DSPR_TEXCRDOUT:  // oT# before vs_3_0, o# in it
            // D3DSPR_OUTPUT has the same value as D3DSPR_TEXCRDOUT, so this case also takes the o#
            // registers of 3.0; a separate case for them would not compile. For an indexed output
            // the check covers the base number.
            if (!Vertex() || d.index >= (Level() >= 30 ? 12 : 8)) return Bad("texture output out of range");
            return true;
        case D3DSPR_COLOROUT:
            if (Vertex() || d.index >= 4) return Bad("colour output out of range");
            return true;
        case D3DSPR_DEPTHOUT:
            if (Vertex() || d.index != 0) return Bad("depth output out of range");
            return true;
        default: return Bad("a register type that cannot be written");
        }
    }

    // Decodes one source operand, including its relative address token if it has one. allowedTypes
    // is a mask made with Bit, through which the caller states what this position may read; the
    // remaining rules depend on the register type and the version.
    bool SourceOf(size_t& at, ShaderSource& s, unsigned allowedTypes) {
        DWORD tok;
        if (!Param(at++, tok)) return false;
        s.type = uint8_t(RegisterType(tok));
        s.index = uint16_t(tok & D3DSP_REGNUM_MASK);
        const DWORD sw = (tok & D3DVS_SWIZZLE_MASK) >> D3DVS_SWIZZLE_SHIFT;
        // Each component takes two bits, starting with x in the lowest. 0xE4 is 11 10 01 00 in
        // binary and decodes to {0, 1, 2, 3}, the identity; 0x00 decodes to .xxxx.
        for (int c = 0; c < 4; ++c) s.swizzle[c] = uint8_t((sw >> (2 * c)) & 3);
        switch (tok & D3DSP_SRCMOD_MASK) {
        case D3DSPSM_NONE: break;
        case D3DSPSM_NEG: s.modifier = SourceModifier::kNegate; break;
        case D3DSPSM_ABS:
        case D3DSPSM_ABSNEG:
            if (!rules_.absModifier) return Bad("the abs modifier is not available in this version");
            s.modifier = (tok & D3DSP_SRCMOD_MASK) == D3DSPSM_ABS ? SourceModifier::kAbs : SourceModifier::kAbsNegate;
            break;
        case D3DSPSM_NOT:
            if (s.type != D3DSPR_PREDICATE) return Bad("the not modifier applies to the predicate register");
            s.modifier = SourceModifier::kNot;
            break;
        default: return Bad("unsupported source modifier");
        }
        // The comparison with 31 guards the shift, which is undefined for 32 or more.
        if (s.type > 31 || !((allowedTypes >> s.type) & 1)) return Bad("a register type that cannot be read here");
        if (tok & D3DVS_ADDRMODE_RELATIVE) {
            const bool constant = s.type == D3DSPR_CONST && (Vertex() || Level() >= 30);
            const bool input = s.type == D3DSPR_INPUT && Level() >= 30;
            if (!constant && !input) return Bad("relative addressing of a register that cannot be indexed");
            s.relative = true;
            // In 1.1 the relative bit has no token after it, so reading one would swallow the next
            // operand; relativeType and relativeComponent then keep their defaults. From 2.0 on
            // the token names the register: a vertex shader's constants may use a0 or aL, inputs
            // only aL.
            if (p_.major >= 2) {
                if (!RelativeAddress(at, input || !Vertex(), s.relativeType, s.relativeComponent)) return false;
            }
        }
        if (!Vertex() && Level() == 20 && s.type != D3DSPR_SAMPLER && !Ps20Swizzle(s.swizzle))
            return Bad("pixel shader 2.0 allows no arbitrary swizzle");
        // One past the highest register number for the type. A type without a case is refused even
        // if the caller's mask let it through, so a new readable type must be added both here and
        // in the mask.
        unsigned limit = 0;
        switch (s.type) {
        case D3DSPR_TEMP: limit = rules_.limits.temps; break;
        case D3DSPR_INPUT: limit = rules_.limits.inputs; break;
        case D3DSPR_CONST: limit = rules_.limits.floatConstants; break;
        case D3DSPR_CONSTINT: limit = rules_.limits.intConstants; break;
        case D3DSPR_CONSTBOOL: limit = rules_.limits.boolConstants; break;
        case D3DSPR_LOOP:
        case D3DSPR_PREDICATE: limit = 1; break;
        case D3DSPR_LABEL: limit = rules_.limits.labels; break;
        case D3DSPR_SAMPLER: limit = rules_.limits.samplers; break;
        case D3DSPR_TEXTURE: limit = 8; break;  // t# of a pixel shader; a0 is never read directly
        case D3DSPR_MISCTYPE: limit = D3DSMO_FACE + 1; break;
        default: return Bad("a register type that cannot be read here");
        }
        // With relative addressing this tests the base number alone, as the address is known only
        // at run time: c250 indexed by a0 passes with 256 constants even if the sum would go
        // higher.
        if (s.index >= limit) return Bad("a source register index is out of range");
        if (s.type == D3DSPR_SAMPLER &&
            (s.modifier != SourceModifier::kNone || !std::equal(s.swizzle, s.swizzle + 4, kIdentity)))
            return Bad("a sampler is read without swizzle or modifier");
        return true;
    }

    // The register types arithmetic reads in this version.
    unsigned ArithmeticSources() const {
        // The default for each source in Operands. Samplers, labels, predicates and the integer
        // and boolean constants are left out here and allowed there for the opcodes and positions
        // that take them.
        unsigned m = Bit(D3DSPR_TEMP) | Bit(D3DSPR_INPUT) | Bit(D3DSPR_CONST);
        if (!Vertex()) m |= Level() >= 30 ? Bit(D3DSPR_MISCTYPE) : Bit(D3DSPR_TEXTURE);
        return m;
    }

    // Reads the operands in token order: destination, predicate, then sources. Each call advances
    // at, so the order can't be changed.
    bool Operands(const OpInfo& info, size_t& at, ShaderInstruction& ins) {
        if (info.dst && !DestinationOf(at, ins.op, ins.dst)) return false;
        if (ins.predicated) {
            if (!SourceOf(at, ins.predicate, Bit(D3DSPR_PREDICATE))) return false;
            // SourceOf also lets a negated predicate through, so the choice is narrowed here. The
            // predicate is kept apart from src and is not counted in ins.sources.
            if (ins.predicate.modifier != SourceModifier::kNone && ins.predicate.modifier != SourceModifier::kNot)
                return Bad("a predicate takes only the not modifier");
        }
        const unsigned arith = ArithmeticSources();
        const unsigned sources = Level() >= 30 ? info.sources30 : info.sources;
        ins.sources = uint8_t(sources);
        for (unsigned k = 0; k < sources; ++k) {
            unsigned allowed = arith;
            // Positions differ within one opcode. For callnz, source 0 is the label and source 1
            // the condition; for texture fetches only source 1 is the sampler, so the coordinates
            // and the gradients of texldd keep the arithmetic set.
            switch (ins.op) {
            case D3DSIO_CALL:
            case D3DSIO_LABEL: allowed = Bit(D3DSPR_LABEL); break;
            case D3DSIO_CALLNZ:
                allowed = k == 0 ? Bit(D3DSPR_LABEL)
                                 : Bit(D3DSPR_CONSTBOOL) | (rules_.predication ? Bit(D3DSPR_PREDICATE) : 0);
                break;
            case D3DSIO_LOOP: allowed = k == 0 ? Bit(D3DSPR_LOOP) : Bit(D3DSPR_CONSTINT); break;
            case D3DSIO_REP: allowed = Bit(D3DSPR_CONSTINT); break;
            case D3DSIO_IF: allowed = Bit(D3DSPR_CONSTBOOL) | (rules_.predication ? Bit(D3DSPR_PREDICATE) : 0); break;
            case D3DSIO_BREAKP: allowed = Bit(D3DSPR_PREDICATE); break;
            case D3DSIO_TEX:
            case D3DSIO_TEXLDL:
            case D3DSIO_TEXLDD:
                if (k == 1) allowed = Bit(D3DSPR_SAMPLER);
                break;
            case D3DSIO_SINCOS:
                if (k > 0) allowed = Bit(D3DSPR_CONST);  // the macro's constants before 3.0
                break;
            default: break;
            }
            if (!SourceOf(at, ins.src[k], allowed)) return false;
            const ShaderSource& s = ins.src[k];
            // Flow takes one yes or no, so .xxxx is accepted and .xyzw is not. The predicate of a
            // predicated instruction isn't in src and may select different components.
            if (s.type == D3DSPR_PREDICATE && !IsReplicate(s.swizzle))
                return Bad("a predicate that decides flow names one component");
            if (s.modifier == SourceModifier::kNot && ins.op != D3DSIO_IF && ins.op != D3DSIO_CALLNZ &&
                ins.op != D3DSIO_BREAKP)
                return Bad("the not modifier applies to a predicate");
        }
        // SourceOf has already held the index below the label limit, so CheckFlow can use it to
        // index labelAt directly.
        if (ins.op == D3DSIO_CALL || ins.op == D3DSIO_CALLNZ || ins.op == D3DSIO_LABEL) ins.label = ins.src[0].index;
        if ((ins.op == D3DSIO_DSX || ins.op == D3DSIO_DSY || ins.op == D3DSIO_TEXLDD) && !rules_.gradients)
            return Bad("gradient instructions need pixel shader 2.x");
        if (ins.op == D3DSIO_TEXLDL && Vertex() && Level() < 30) return Bad("texldl needs vs_3_0");
        // The range test relies on the five matrix opcodes having consecutive values, with M4x4
        // first and M3x2 last. The last digit of the name is the number of rows, and each row
        // occupies a register of its own.
        if (info.kind == kArith && (ins.op >= D3DSIO_M4x4 && ins.op <= D3DSIO_M3x2)) {
            const ShaderSource& m = ins.src[1];
            const unsigned rows = ins.op == D3DSIO_M4x4 || ins.op == D3DSIO_M3x4 ? 4 : (ins.op == D3DSIO_M3x2 ? 2 : 3);
            unsigned limit = m.type == D3DSPR_CONST   ? rules_.limits.floatConstants
                             : m.type == D3DSPR_TEMP  ? rules_.limits.temps
                             : m.type == D3DSPR_INPUT ? rules_.limits.inputs
                                                      : 8;
            // The token names only the first row. With 256 constants, m4x4 may start at c252,
            // where 252 + 4 = 256, but not at c253. An indexed matrix is skipped because its first
            // row isn't known until run time.
            if (!m.relative && m.index + rows > limit) return Bad("matrix rows run past the last register");
        }
        return true;
    }

    // Blocks balance inside each routine and nest within the version's
    // depths, breaks sit inside loops, calls name defined labels, and the
    // call graph has no cycle and nests at most four deep.
    bool CheckFlow() {
        std::vector<ShaderInstruction>& code = p_.code;
        // A block still waiting for its end. at is the instruction whose jump will be filled in
        // next, breaks holds the breaks to patch when a loop closes, and dynamic is remembered
        // because at may have moved from the if to its else by then.
        struct Open {
            int at;
            bool dynamic;
            std::vector<int> breaks;
        };
        std::vector<Open> stack;
        // loops counts loop and rep blocks together for the depth limit, while loopRegisters
        // counts only loop, the one that provides aL.
        unsigned loops = 0, loopRegisters = 0, dynamicDepth = 0, ifDepth = 0;
        const size_t labels = p_.labelAt.size();
        std::vector<std::vector<int>> calls(labels + 1);  // routine `labels`: the main program
        size_t routine = labels;
        // Looks outward past if blocks, since a break usually sits inside one. The pointer refers
        // into stack, so it must be used before the next push or pop.
        auto innermostLoop = [&]() -> Open* {
            for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
                const uint16_t op = code[size_t(it->at)].op;
                if (op == D3DSIO_LOOP || op == D3DSIO_REP) return &*it;
            }
            return nullptr;
        };
        for (int pc = 0; pc < int(code.size()); ++pc) {
            ShaderInstruction& ins = code[size_t(pc)];
            switch (ins.op) {
            case D3DSIO_IF:
            case D3DSIO_IFC: {
                // ifc compares registers and a predicate is computed by the shader, so both count
                // as dynamic; an if on a boolean constant is static and counts toward ifDepth
                // alone.
                const bool dynamic = ins.op == D3DSIO_IFC || ins.src[0].type == D3DSPR_PREDICATE;
                if (dynamic && ++dynamicDepth > D3DPS20_MAX_DYNAMICFLOWCONTROLDEPTH)
                    return Bad("dynamic flow control nests too deep");
                if (++ifDepth > 24) return Bad("if blocks nest too deep");
                stack.push_back({pc, dynamic, {}});
                break;
            }
            case D3DSIO_ELSE: {
                if (stack.empty()) return Bad("else without if");
                ShaderInstruction& open = code[size_t(stack.back().at)];
                if ((open.op != D3DSIO_IF && open.op != D3DSIO_IFC) || open.jump >= 0) return Bad("else without if");
                // The block now waits on the else. With if at 0, else at 2 and endif at 4, the if
                // gets jump 2 and the else gets jump 4; without an else the if would get 4. A
                // second else fails because the open instruction is then no longer an if.
                open.jump = pc;
                stack.back().at = pc;
                break;
            }
            case D3DSIO_ENDIF: {
                if (stack.empty()) return Bad("endif without if");
                ShaderInstruction& open = code[size_t(stack.back().at)];
                if (open.op != D3DSIO_ELSE && !((open.op == D3DSIO_IF || open.op == D3DSIO_IFC) && open.jump < 0))
                    return Bad("endif without if");
                open.jump = pc;
                if (stack.back().dynamic) --dynamicDepth;
                --ifDepth;
                stack.pop_back();
                break;
            }
            case D3DSIO_LOOP:
            case D3DSIO_REP:
                if (++loops > D3DVS20_MAX_STATICFLOWCONTROLDEPTH) return Bad("loops nest too deep");
                if (ins.op == D3DSIO_LOOP) ++loopRegisters;
                stack.push_back({pc, false, {}});
                break;
            case D3DSIO_ENDLOOP:
            case D3DSIO_ENDREP: {
                const uint16_t want = ins.op == D3DSIO_ENDLOOP ? D3DSIO_LOOP : D3DSIO_REP;
                if (stack.empty() || code[size_t(stack.back().at)].op != want)
                    return Bad("a loop end without its start");
                // The links differ by one at the end. With loop at 5, break at 7 and endloop at 9,
                // the loop's jump is 10, just past the end, the endloop's is 5, and the break's is
                // 9, the endloop itself. Code that follows these jumps has to allow for that.
                code[size_t(stack.back().at)].jump = pc + 1;
                ins.jump = stack.back().at;
                for (int b : stack.back().breaks) code[size_t(b)].jump = pc;
                stack.pop_back();
                --loops;
                if (ins.op == D3DSIO_ENDLOOP) --loopRegisters;
                break;
            }
            case D3DSIO_BREAK:
            case D3DSIO_BREAKC:
            case D3DSIO_BREAKP: {
                Open* loop = innermostLoop();
                if (!loop) return Bad("break outside a loop");
                loop->breaks.push_back(pc);
                break;
            }
            case D3DSIO_LABEL:
                // An empty stack also means the depth counters are back at zero, so each routine
                // starts counting afresh without a reset.
                if (!stack.empty()) return Bad("a label inside a block");
                if (p_.labelAt[size_t(ins.label)] >= 0) return Bad("a label is defined twice");
                p_.labelAt[size_t(ins.label)] = pc;
                // From here on calls belong to this routine. Code before the first label is the
                // main program, and ret does not end a routine for this purpose; the next label
                // does.
                routine = size_t(ins.label);
                break;
            case D3DSIO_RET:
                if (!stack.empty()) return Bad("ret inside a block");
                break;
            case D3DSIO_CALL:
            case D3DSIO_CALLNZ: calls[routine].push_back(ins.label); break;
            default: break;
            }
            // Relative addressing through aL is only meaningful inside a loop.
            auto usesLoopRegister = [](const ShaderSource& s) {
                return (s.relative && s.relativeType == D3DSPR_LOOP) || s.type == D3DSPR_LOOP;
            };
            // Runs after the switch, so a loop has already been counted when its own operands are
            // tested, and an endloop has already been taken off.
            for (unsigned k = 0; k < ins.sources; ++k)
                if (usesLoopRegister(ins.src[k]) && loopRegisters == 0 && ins.op != D3DSIO_LOOP)
                    return Bad("aL used outside a loop");
            if (ins.dst.relative && loopRegisters == 0) return Bad("aL used outside a loop");
        }
        if (!stack.empty()) return Bad("a block is not closed");
        // Has to wait for the end of the scan, because a routine normally follows the code that
        // calls it.
        for (auto& list : calls)
            for (int l : list)
                if (p_.labelAt[size_t(l)] < 0) return Bad("a call to a missing label");
        // Cycle and depth check by depth-first search over the labels.
        std::vector<int> state(labels + 1, 0);
        // A state of 0 is unvisited, 1 is on the current call path and 2 is finished. Reaching a 1
        // means a routine calls itself, directly or through others: if l0 calls l1 and l1 calls
        // l0, the second visit to l0 finds 1 and fails. The search starts from the main program,
        // so it follows only routines reachable from there.
        std::function<bool(size_t, unsigned)> visit = [&](size_t r, unsigned depth) {
            if (depth > D3DVS20_MAX_STATICFLOWCONTROLDEPTH + 1) return false;
            if (state[r] == 1) return false;
            if (state[r] == 2) return true;
            state[r] = 1;
            for (int l : calls[r])
                if (!visit(size_t(l), depth + 1)) return false;
            state[r] = 2;
            return true;
        };
        if (!visit(labels, 0)) return Bad("subroutine calls are recursive or nest too deep");
        return true;
    }

    // Pixel shaders read only declared inputs and samplers; vertex shaders
    // 3.0 write only declared outputs and read only declared samplers.
    bool CheckDeclarations() {
        for (const ShaderInstruction& ins : p_.code) {
            for (unsigned k = 0; k < ins.sources; ++k) {
                const ShaderSource& s = ins.src[k];
                const bool declares =
                    s.type == D3DSPR_SAMPLER ||
                    (!Vertex() && (s.type == D3DSPR_INPUT || s.type == D3DSPR_TEXTURE || s.type == D3DSPR_MISCTYPE));
                // Indexed reads are exempt, since the register they reach is not known until run
                // time.
                if (declares && !s.relative && !p_.Declared(s.type, s.index))
                    return Bad("a register is read without its declaration");
            }
            // An output indexed by aL is exempt for the same reason as an indexed read.
            if (Vertex() && Level() >= 30 && ins.dst.type == D3DSPR_OUTPUT && !ins.dst.relative &&
                !p_.Declared(D3DSPR_OUTPUT, ins.dst.index))
                return Bad("an output is written without its declaration");
        }
        return true;
    }

    static constexpr uint8_t kIdentity[4] = {0, 1, 2, 3};

    std::span<const DWORD> t_;
    ShaderStage stage_;
    // The caller's object, filled in place as decoding proceeds.
    ShaderCode& p_;
    std::string* error_;
    Rules rules_{};
    // Compared with the limits only for pixel shader 2.0; other versions use p_.slots.
    unsigned arithmeticSlots_ = 0, textureSlots_ = 0;
    // One past the last token Param may read. Instruction narrows it while parsing operands and
    // puts it back to the stream's size afterwards.
    size_t end_ = 0;
};

}  // namespace

// Replaces out whether or not decoding succeeds. error, if given, is written on failure and left
// alone on success, so the return value is what tells the two apart.
bool DecodeShader(std::span<const DWORD> tokens, ShaderStage stage, ShaderCode& out, std::string* error) {
    return Decoder(tokens, stage, out, error).Run();
}

}  // namespace umbra::d3d9
