// The assembler of the vertex shader assembly language, versions 1.1 and 2.0:
// the source goes through the effect compiler's preprocessor, then each line
// is one instruction, checked as the device checks bytecode (operands,
// register ranges, read ports, the blocks of flow control) and encoded.
//
// [SECTION] lines     comments, the token lines, the version line
// [SECTION] operands  registers with masks, swizzles, modifiers and relative addressing
// [SECTION] checks    what each instruction may read and write
// [SECTION] assemble  one line at a time into tokens
#include "shader/bytecode.h"
#include "shader/shader.h"

#include <cstring>

namespace umbra::shader {

namespace {

using fx::Token;
using fx::TokKind;

// ---------------------------------------------------------------- [SECTION] lines

// ';' starts a comment to the end of the line in assembly; '//' and '/* */'
// the preprocessor already takes. Blanking keeps every column where it was.
std::string BlankSemicolonComments(std::string text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "/*") == 0) {
            size_t end = text.find("*/", i + 2);
            i = end == std::string::npos ? text.size() : end + 1;
        } else if (text.compare(i, 2, "//") == 0) {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (text[i] == ';') {
            while (i < text.size() && text[i] != '\n') text[i++] = ' ';
        }
    }
    return text;
}

// The tokens of each source line (a line of the file the token came from).
std::vector<std::vector<Token>> Lines(const std::vector<Token>& tokens) {
    // No inner vector is ever empty, because a line is created only when there is a token to put
    // in it, and the End token is dropped. Version and Run rely on this when they call front() and
    // back() without a test.
    std::vector<std::vector<Token>> lines;
    for (const Token& t : tokens) {
        if (t.kind == TokKind::End) break;
        bool newLine =
            lines.empty() || t.loc.line != lines.back().back().loc.line || t.loc.file != lines.back().back().loc.file;
        if (newLine) lines.emplace_back();
        lines.back().push_back(t);
    }
    return lines;
}

constexpr int kErrAssembly = 5300;  // an instruction or operand the version does not take

// The members without a default depend on the version. They are zero until Version sets them, so
// it has to succeed before any range check means anything.
struct Limits {
    unsigned temps = 12, inputs = 16, constants, intConstants = 16, boolConstants = 16, labels = 16;
    unsigned slots;
};

// ---------------------------------------------------------------- [SECTION] operands

struct Operand {
    // The defaults are what an operand means when nothing is written after the register: all four
    // components written, or read in their own order. The parsing methods only overwrite what the
    // source text names.
    DWORD type = D3DSPR_TEMP;
    // For a relative operand this is the fixed part of the address, the register number plus the
    // number in the brackets: c4[a0.x + 1] gives 5.
    unsigned index = 0;
    DWORD mask = 0xF;                               // destinations
    std::array<uint8_t, 4> swizzle = {0, 1, 2, 3};  // sources
    bool negate = false, absolute = false;
    bool relative = false;
    // Together with relativeComponent, this has a meaning only when relative is set.
    DWORD relativeType = D3DSPR_ADDR;  // a0 or aL
    unsigned relativeComponent = 0;
    fx::SourceLoc loc;
};

// Turns the lines of one shader into tokens. Run reads the version, then hands each line to
// Instruction, which parses the operands, passes them to Check and Flow, and lets Encode append to
// out_. Declarations and definitions take their own path and write to out_ directly. Open blocks,
// labels, calls and the slot count build up across lines and are judged after the last one.
// Nothing resets this state, so an object serves for one shader.
class Assembler {
public:
    Assembler(fx::Diagnostics& diag) : diag_(diag) {}
    std::optional<std::vector<DWORD>> Run(const std::vector<std::vector<Token>>& lines);

private:
    // Errors: the first per line; assembly goes on with the next line.
    bool Error(fx::SourceLoc at, int code, const std::string& message) {
        // The false result lets a parsing method report and give up in one return statement; the
        // callers pass it up to Run.
        diag_.Error(at, code, message);
        return false;
    }

    // Line reading
    const Token& Peek() const { return pos_ < line_->size() ? (*line_)[pos_] : end_; }
    bool Is(const char* text) const { return Peek().kind == TokKind::Punct && Peek().text == text; }
    // Moves on only when the text matches, so a failed call leaves the position untouched and the
    // caller can try something else.
    bool Accept(const char* text) {
        if (!Is(text)) return false;
        ++pos_;
        return true;
    }
    // Both forms begin with "at ", and Instruction cuts those three characters off for one of its
    // messages, so a change of wording has to keep them.
    std::string Found() const {
        return Peek().kind == TokKind::End ? "at the end of the line" : "at '" + Peek().text + "'";
    }

    bool Version(const std::vector<Token>& line);
    bool Instruction();
    bool Register(Operand& r);
    bool Destination(Operand& d);
    bool Source(Operand& s);
    bool Number(float* f, bool integer);
    bool Declaration(const std::string& usage, fx::SourceLoc at);
    bool Definition(DWORD op, fx::SourceLoc at);
    bool Check(const Opcode& op, const Operand* dst, const std::vector<Operand>& src, fx::SourceLoc at);
    bool Flow(const Opcode& op, const std::vector<Operand>& src, fx::SourceLoc at);
    void Encode(const Opcode& op, bool saturate, const Operand* dst, const std::vector<Operand>& src);
    // The length counts the parameter tokens after this one, not the token itself: an instruction
    // with a destination and two plain sources has length 3. Version 1.1 tokens carry no length,
    // so it is left out there.
    DWORD InstructionToken(DWORD op, DWORD length) const {
        return op | (major_ >= 2 ? length << D3DSI_INSTLENGTH_SHIFT : 0);
    }

    fx::Diagnostics& diag_;
    // Null until Run sets it for the first line after the version, so Peek and everything built on
    // it must not be called earlier. Version is handed its line as a parameter for that reason.
    const std::vector<Token>* line_ = nullptr;
    size_t pos_ = 0;
    // What Peek returns once the line is used up. Run sets only its location, so the tests for
    // TokKind::End depend on that being the kind of a default-constructed Token.
    Token end_;
    unsigned major_ = 0;
    Limits limits_{};
    std::vector<DWORD> out_;
    unsigned slots_ = 0;
    std::vector<std::pair<DWORD, fx::SourceLoc>> blocks_;  // open if/else, loop, rep
    // Counted apart from blocks_, which holds ifs too: the nesting limit applies to loop and rep
    // together, however many ifs lie between them.
    unsigned loops_ = 0;
    // The size matches Limits::labels. Check refuses a label index at or above that limit before
    // Flow uses it as a subscript here.
    std::vector<bool> labels_ = std::vector<bool>(16, false);
    // Calls are collected and compared with labels_ at the end of Run, because a subroutine may be
    // defined after the call that uses it.
    std::vector<std::pair<unsigned, fx::SourceLoc>> calls_;
    std::vector<unsigned> declared_;
};

// version := 'vs_1_1' | 'vs_2_0' | 'vs.1.1' | 'vs.2.0'
bool Assembler::Version(const std::vector<Token>& line) {
    std::string text;
    // The tokens are joined so that it does not matter how the tokenizer splits a form such as
    // "vs.1.1". Anything else on the line is joined too, so "vs_1_1 nop" becomes "vs_1_1nop" and
    // is refused.
    for (const Token& t : line) text += t.text;
    fx::SourceLoc at = line.front().loc;
    if (text.compare(0, 3, "ps_") == 0 || text.compare(0, 3, "ps.") == 0)
        return Error(at, kErrAssembly, "pixel shaders are not assembled: the device runs vertex shaders 1.1 and 2.0");
    if (text == "vs_1_1" || text == "vs.1.1") {
        major_ = 1;
        limits_.constants = 96;
        limits_.slots = 128;
    } else if (text == "vs_2_0" || text == "vs.2.0") {
        major_ = 2;
        limits_.constants = 256;
        limits_.slots = 256;
    } else {
        return Error(at, kErrAssembly,
                     "the first instruction must be the version, vs_1_1 or vs_2_0, not '" + text + "'");
    }
    // The version token has to come first in the bytecode; every later token is appended behind
    // it.
    out_.push_back(major_ == 1 ? D3DVS_VERSION(1, 1) : D3DVS_VERSION(2, 0));
    return true;
}

// register := name digits?   (r0 v0 c0 a0 i0 b0 l0 oPos oFog oPts oD0 oT0 aL)
bool Assembler::Register(Operand& r) {
    // The reference stays good after pos_ moves on, since it points into the line and not at the
    // cursor. The error at the end still quotes the whole name from it, with any _abs.
    const Token& t = Peek();
    r.loc = t.loc;
    if (t.kind != TokKind::Ident) return Error(t.loc, fx::ERR_SYNTAX, "syntax error: expected a register " + Found());
    std::string name = t.text;
    ++pos_;
    // "r0_abs": the abs modifier is written after the register.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, "_abs") == 0) {
        r.absolute = true;
        name.resize(name.size() - 4);
    }
    struct Named {
        const char* name;
        DWORD type;
        unsigned index;
    };
    static const Named kFixed[] = {{"oPos", D3DSPR_RASTOUT, D3DSRO_POSITION},
                                   {"oFog", D3DSPR_RASTOUT, D3DSRO_FOG},
                                   {"oPts", D3DSPR_RASTOUT, D3DSRO_POINT_SIZE},
                                   {"aL", D3DSPR_LOOP, 0}};
    // Whole names are tried before the prefixes. Otherwise "aL" would match the prefix "a" and
    // fail because "L" is not a number.
    for (const Named& n : kFixed)
        if (name == n.name) {
            r.type = n.type;
            r.index = n.index;
            return true;
        }
    struct Prefix {
        const char* prefix;
        DWORD type;
    };
    // No prefix here is the beginning of another, so the first match is the only one possible and
    // the loop below can give up as soon as the digits after it are wrong. Keep that true, or mind
    // the order, when adding a register.
    static const Prefix kPrefixes[] = {{"oD", D3DSPR_ATTROUT}, {"oT", D3DSPR_TEXCRDOUT}, {"r", D3DSPR_TEMP},
                                       {"v", D3DSPR_INPUT},    {"c", D3DSPR_CONST},      {"a", D3DSPR_ADDR},
                                       {"i", D3DSPR_CONSTINT}, {"b", D3DSPR_CONSTBOOL},  {"l", D3DSPR_LABEL}};
    for (const Prefix& p : kPrefixes) {
        size_t n = std::strlen(p.prefix);
        if (name.compare(0, n, p.prefix) != 0) continue;
        std::string digits = name.substr(n);
        // "c[a0.x + 1]" names no number before the bracket.
        if (digits.empty() && p.type == D3DSPR_CONST && Is("[")) {
            // The index stays 0 and the bracket is left unread; Source then adds the number it
            // finds inside.
            r.type = p.type;
            return true;
        }
        // At most four digits keeps std::stoul from throwing on overflow. Whether the register
        // exists is a separate question, answered in Check, Declaration or Definition, because it
        // depends on the type and the version.
        if (digits.empty() || digits.size() > 4 || digits.find_first_not_of("0123456789") != std::string::npos) break;
        r.type = p.type;
        r.index = static_cast<unsigned>(std::stoul(digits));
        return true;
    }
    return Error(t.loc, fx::ERR_SYNTAX, "syntax error: '" + t.text + "' is not a register");
}

// destination := register ('.' mask)?
bool Assembler::Destination(Operand& d) {
    if (!Register(d)) return false;
    // Without a '.' the default mask 0xF stands, which writes all four components.
    if (!Accept(".")) return true;
    const Token& t = Peek();
    static const char kSets[][5] = {"xyzw", "rgba"};
    DWORD mask = 0;
    int last = -1;
    bool ok = t.kind == TokKind::Ident && !t.text.empty() && t.text.size() <= 4;
    for (size_t k = 0; ok && k < t.text.size(); ++k) {
        // Colour letters are mapped to the place of their coordinate letter, so "g" counts as "y"
        // and the two sets give the same mask bits.
        const char* at = std::strchr(kSets[0], t.text[k]);
        if (!at)
            at = std::strchr(kSets[1], t.text[k]) ? kSets[0] + (std::strchr(kSets[1], t.text[k]) - kSets[1]) : nullptr;
        // strchr also finds the terminating zero of its string, so a zero character in the token
        // has to be ruled out separately.
        int c = at && t.text[k] ? static_cast<int>(at - kSets[0]) : -1;
        // Since last starts at -1, this one comparison also refuses an unknown letter, whose c is
        // -1. For ".xzw" c runs 0, 2, 3 and the mask becomes 0xD; ".zx" fails at its second
        // letter, as 0 is not above 2.
        ok = c > last;  // components in order, each once
        last = c;
        // std::max keeps the shift count from being negative for an unknown letter; ok is already
        // false then and the mask is thrown away.
        mask |= 1u << std::max(c, 0);
    }
    if (!ok) return Error(t.loc, fx::ERR_SYNTAX, "syntax error: '" + t.text + "' is not a write mask");
    ++pos_;
    d.mask = mask;
    return true;
}

// source := '-'? register relative? ('.' swizzle)? '_abs'?
// relative := '[' (a0.c | aL) ('+' N)? ']' | '[' N '+' (a0.c | aL) ']'
bool Assembler::Source(Operand& s) {
    s.negate = Accept("-");
    if (!Register(s)) return false;
    if (Accept("[")) {
        bool sawAddress = false;
        bool sawNumber = false;
        // The parts are taken in whatever order they come, which covers both c[a0.x + 1] and c[1 +
        // a0.x]. The two flags let the address register and the number each appear once at most.
        while (!Is("]") && Peek().kind != TokKind::End) {
            const Token& t = Peek();
            if (t.kind == TokKind::Ident && (t.text == "a0" || t.text == "aL") && !sawAddress) {
                sawAddress = true;
                ++pos_;
                s.relativeType = t.text == "aL" ? D3DSPR_LOOP : D3DSPR_ADDR;
                if (s.relativeType == D3DSPR_ADDR) {
                    if (!Accept(".") || Peek().kind != TokKind::Ident || Peek().text.size() != 1 ||
                        !std::strchr("xyzw", Peek().text[0]))
                        return Error(t.loc, fx::ERR_SYNTAX,
                                     "syntax error: the address register needs a component, as a0.x");
                    s.relativeComponent = static_cast<unsigned>(std::strchr("xyzw", Peek().text[0]) - "xyzw");
                    ++pos_;
                }
            } else if (t.kind == TokKind::Number && !t.isFloat && !sawNumber && t.number < 65536) {
                sawNumber = true;
                // Added to, not assigned, because the register may already have a number of its
                // own. The limit of 65536 on the literal keeps the sum far from overflow, and
                // Check compares the total with the register count.
                s.index += static_cast<unsigned>(t.number);
                ++pos_;
            } else if (!Accept("+")) {
                return Error(t.loc, fx::ERR_SYNTAX, "syntax error: expected a0.x, aL, + or a number " + Found());
            }
        }
        // A missing bracket ends the loop above at the end of the line and is caught here. So is a
        // plain number such as c[5], which names no address register.
        if (!Accept("]") || !sawAddress)
            return Error(s.loc, fx::ERR_SYNTAX, "syntax error: relative addressing names a0 or aL inside [ ]");
        s.relative = true;
    }
    if (Accept(".")) {
        const Token& t = Peek();
        std::string text = t.kind == TokKind::Ident ? t.text : "";
        // After a swizzle the suffix belongs to the same identifier, as in "r0.x_abs", so Register
        // could not see it. Asking for more than four characters leaves at least one component
        // letter.
        if (text.size() > 4 && text.compare(text.size() - 4, 4, "_abs") == 0) {
            s.absolute = true;
            text.resize(text.size() - 4);
        }
        // Unlike a write mask, a swizzle may repeat components and put them in any order; only the
        // length and the letters are checked.
        bool ok = !text.empty() && text.size() <= 4;
        for (size_t k = 0; ok && k < text.size(); ++k) {
            const char* at = std::strchr("xyzw", text[k]);
            const char* alt = std::strchr("rgba", text[k]);
            ok = text[k] && (at || alt);
            s.swizzle[k] = static_cast<uint8_t>(at ? at - "xyzw" : alt ? alt - "rgba" : 0);
        }
        if (!ok) return Error(t.loc, fx::ERR_SYNTAX, "syntax error: '" + t.text + "' is not a swizzle");
        // A short swizzle repeats its last component: ".x" is ".xxxx".
        for (size_t k = text.size(); k < 4; ++k) s.swizzle[k] = s.swizzle[text.size() - 1];
        ++pos_;
    }
    return true;
}

// number := '-'? literal   (integers only for defi)
bool Assembler::Number(float* f, bool integer) {
    bool negative = Accept("-");
    const Token& t = Peek();
    if (t.kind != TokKind::Number || (integer && t.isFloat))
        return Error(t.loc, fx::ERR_SYNTAX,
                     std::string("syntax error: expected ") + (integer ? "an integer " : "a number ") + Found());
    // The bound is tested on the magnitude, before the sign is applied. Writing it as a negated <=
    // makes a NaN fail as well. For reals the limit is the largest finite float, so the conversion
    // below cannot give infinity.
    if (integer ? !(t.number <= 2147483647.0) : !(t.number <= 3.4028234663852886e38))
        return Error(t.loc, fx::ERR_SYNTAX, "syntax error: the number is too large");
    *f = static_cast<float>(negative ? -t.number : t.number);
    ++pos_;
    return true;
}

// ---------------------------------------------------------------- [SECTION] checks

// The register types an operand may name.
constexpr unsigned Bit(DWORD type) { return 1u << type; }
// What an ordinary instruction may read. Address, loop, label, integer and boolean registers are
// left out; Check lets the flow instructions name the ones they need.
constexpr unsigned kReadable = Bit(D3DSPR_TEMP) | Bit(D3DSPR_INPUT) | Bit(D3DSPR_CONST);
constexpr unsigned kWritable = Bit(D3DSPR_TEMP) | Bit(D3DSPR_RASTOUT) | Bit(D3DSPR_ATTROUT) | Bit(D3DSPR_TEXCRDOUT);

// Runs after the whole line is parsed and before Flow and Encode, which use the operands without
// testing them again. Errors about one operand point at that operand; those about the instruction
// as a whole point at its opcode.
bool Assembler::Check(const Opcode& op, const Operand* dst, const std::vector<Operand>& src, fx::SourceLoc at) {
    // The number of registers of a type, so an index is in range when it is below the result. An
    // unlisted type gives 0 and refuses every index.
    auto limitOf = [&](DWORD type) -> unsigned {
        switch (type) {
        case D3DSPR_TEMP: return limits_.temps;
        case D3DSPR_INPUT: return limits_.inputs;
        case D3DSPR_CONST: return limits_.constants;
        case D3DSPR_ADDR: return 1;
        case D3DSPR_RASTOUT: return 3;
        case D3DSPR_ATTROUT: return 2;
        case D3DSPR_TEXCRDOUT: return 8;
        case D3DSPR_CONSTINT: return limits_.intConstants;
        case D3DSPR_CONSTBOOL: return limits_.boolConstants;
        case D3DSPR_LOOP: return 1;
        case D3DSPR_LABEL: return limits_.labels;
        default: return 0;
        }
    };
    auto name = [&](const Operand& r) { return std::string(op.name) + " cannot use this register"; };
    if (dst) {
        // Only these two forms reach a0, and for them it is the only destination allowed. In
        // vs_2_0 a mov to a0 falls into the ordinary set, is refused there, and gets the message
        // that points to mova.
        bool toAddress = op.op == D3DSIO_MOVA || (major_ == 1 && op.op == D3DSIO_MOV && dst->type == D3DSPR_ADDR);
        unsigned allowed = toAddress ? Bit(D3DSPR_ADDR) : kWritable;
        if (!(allowed & Bit(dst->type)))
            return Error(dst->loc, kErrAssembly,
                         toAddress || dst->type != D3DSPR_ADDR
                             ? name(*dst) + " as its destination"
                             : "the address register is written by mova (mov in vs_1_1)");
        if (dst->index >= limitOf(dst->type)) return Error(dst->loc, kErrAssembly, "register index out of range");
        if (toAddress && major_ == 1 && dst->mask != 1) return Error(dst->loc, kErrAssembly, "vs_1_1 writes only a0.x");
    }
    // Each source is compared with the first one of its kind, which is enough to tell one register
    // from more than one. With c1, c2, c1 the count goes 1, 2, 2 and the instruction is refused;
    // with c1, c1 it stays at 1.
    unsigned constants = 0, inputs = 0;
    const Operand* firstConstant = nullptr;
    const Operand* firstInput = nullptr;
    for (size_t k = 0; k < src.size(); ++k) {
        const Operand& s = src[k];
        unsigned allowed = kReadable;
        switch (op.op) {
        case D3DSIO_CALL:
        case D3DSIO_LABEL: allowed = Bit(D3DSPR_LABEL); break;
        // The operand's position decides: callnz takes a label and then a boolean register, just
        // as loop below takes aL and then an integer register.
        case D3DSIO_CALLNZ: allowed = k == 0 ? Bit(D3DSPR_LABEL) : Bit(D3DSPR_CONSTBOOL); break;
        case D3DSIO_LOOP: allowed = k == 0 ? Bit(D3DSPR_LOOP) : Bit(D3DSPR_CONSTINT); break;
        case D3DSIO_REP: allowed = Bit(D3DSPR_CONSTINT); break;
        case D3DSIO_IF: allowed = Bit(D3DSPR_CONSTBOOL); break;
        default: break;
        }
        if (!(allowed & Bit(s.type))) return Error(s.loc, kErrAssembly, name(s));
        // For a relative operand this tests the fixed part alone; the value of a0 or aL is known
        // only when the shader runs.
        if (s.index >= limitOf(s.type)) return Error(s.loc, kErrAssembly, "register index out of range");
        if (s.relative && s.type != D3DSPR_CONST)
            return Error(s.loc, kErrAssembly, "only constant registers are addressed relatively");
        if (s.relative && major_ == 1 && (s.relativeType != D3DSPR_ADDR || s.relativeComponent != 0))
            return Error(s.loc, kErrAssembly, "vs_1_1 addresses constants through a0.x only");
        if (s.relative && s.relativeType == D3DSPR_LOOP && loops_ == 0 && op.op != D3DSIO_LOOP)
            return Error(s.loc, kErrAssembly, "aL is used outside a loop");
        if (s.absolute && major_ < 2) return Error(s.loc, kErrAssembly, "the _abs modifier needs vs_2_0");
        // Read ports: one constant register and one input register per instruction.
        auto same = [](const Operand* a, const Operand& b) {
            // Swizzle, negation and absolute value are not compared, because reading one register
            // in two ways still takes a single port.
            return a->index == b.index && a->relative == b.relative && a->relativeType == b.relativeType;
        };
        if (s.type == D3DSPR_CONST && !(firstConstant && same(firstConstant, s))) {
            ++constants;
            if (!firstConstant) firstConstant = &s;
        }
        if (s.type == D3DSPR_INPUT && !(firstInput && same(firstInput, s))) {
            ++inputs;
            if (!firstInput) firstInput = &s;
        }
    }
    if (constants > 1) return Error(at, kErrAssembly, std::string(op.name) + " reads more than one constant register");
    if (inputs > 1) return Error(at, kErrAssembly, std::string(op.name) + " reads more than one input register");
    // Scalar instructions read one component, named by a replicate swizzle.
    bool scalar = op.op == D3DSIO_RCP || op.op == D3DSIO_RSQ || op.op == D3DSIO_EXP || op.op == D3DSIO_LOG ||
                  op.op == D3DSIO_EXPP || op.op == D3DSIO_LOGP;
    if (scalar && !src.empty()) {
        // A source written without a swizzle has the default .xyzw and is refused too, so "rcp r0,
        // r1" needs a component such as r1.x.
        const auto& w = src[0].swizzle;
        if (!(w[0] == w[1] && w[1] == w[2] && w[2] == w[3]))
            return Error(src[0].loc, kErrAssembly,
                         std::string(op.name) + " reads one component: its source needs .x, .y, .z or .w");
    }
    bool matrix = op.op == D3DSIO_M4x4 || op.op == D3DSIO_M4x3 || op.op == D3DSIO_M3x4 || op.op == D3DSIO_M3x3 ||
                  op.op == D3DSIO_M3x2;
    if (matrix) {
        // The matrix operand names its first row and the others follow in consecutive registers.
        // With 96 constants, m4x4 can start at c92 at the latest: 92 + 4 is 96, while c93 would
        // give 97.
        unsigned rows = op.op == D3DSIO_M4x4 || op.op == D3DSIO_M3x4 ? 4 : op.op == D3DSIO_M3x2 ? 2 : 3;
        if (!src[1].relative && src[1].index + rows > limitOf(src[1].type))
            return Error(src[1].loc, kErrAssembly, "the matrix's rows run past the last register");
        if (src[1].negate) return Error(src[1].loc, kErrAssembly, "the matrix operand cannot be negated");
    }
    return true;
}

// Blocks balance, loops nest at most four deep, labels are defined once.
bool Assembler::Flow(const Opcode& op, const std::vector<Operand>& src, fx::SourceLoc at) {
    // Follows the nesting as the lines come in. Each open block keeps the place where it began, so
    // that Run can point there if it is never closed.
    switch (op.op) {
    case D3DSIO_IF: blocks_.push_back({D3DSIO_IF, at}); break;
    case D3DSIO_ELSE:
        if (blocks_.empty() || blocks_.back().first != D3DSIO_IF) return Error(at, kErrAssembly, "else without if");
        // The if entry is changed, not stacked on, so a single endif closes both halves, and a
        // second else finds no if on top and is refused.
        blocks_.back().first = D3DSIO_ELSE;
        break;
    case D3DSIO_ENDIF:
        if (blocks_.empty() || (blocks_.back().first != D3DSIO_IF && blocks_.back().first != D3DSIO_ELSE))
            return Error(at, kErrAssembly, "endif without if");
        blocks_.pop_back();
        break;
    case D3DSIO_LOOP:
    case D3DSIO_REP:
        if (++loops_ > 4) return Error(at, kErrAssembly, "loops nest more than four deep");
        blocks_.push_back({op.op, at});
        break;
    case D3DSIO_ENDLOOP:
    case D3DSIO_ENDREP: {
        // The closing instruction must match the kind of the innermost block, so a loop cannot be
        // ended by endrep, nor across an if that is still open.
        DWORD start = op.op == D3DSIO_ENDLOOP ? D3DSIO_LOOP : D3DSIO_REP;
        if (blocks_.empty() || blocks_.back().first != start)
            return Error(at, kErrAssembly,
                         std::string(op.name) + " without its " + (start == D3DSIO_LOOP ? "loop" : "rep"));
        blocks_.pop_back();
        --loops_;
        break;
    }
    case D3DSIO_LABEL:
        if (!blocks_.empty()) return Error(at, kErrAssembly, "a label inside a block");
        if (labels_[src[0].index])
            return Error(at, kErrAssembly, "label l" + std::to_string(src[0].index) + " is defined twice");
        // Safe as a subscript only because Check has already compared the index with the label
        // limit.
        labels_[src[0].index] = true;
        break;
    case D3DSIO_CALL:
    case D3DSIO_CALLNZ: calls_.push_back({src[0].index, at}); break;
    default: break;
    }
    return true;
}

// ---------------------------------------------------------------- [SECTION] assemble

DWORD DestinationToken(const Operand& d, bool saturate) {
    // The mask bits start at bit 16 of a destination token: the full mask 0xF becomes 0xF0000, and
    // .xzw, which is 0xD, becomes 0xD0000.
    return RegisterToken(d.type, d.index) | (d.mask << 16) | (saturate ? D3DSPDM_SATURATE : 0);
}

void Assembler::Encode(const Opcode& op, bool saturate, const Operand* dst, const std::vector<Operand>& src) {
    // The parameters are gathered first because the instruction token in front of them has to hold
    // their number, and in 2.0 each relative source adds one more: "mov r0, c[a0.x]" has three.
    std::vector<DWORD> params;
    if (dst) params.push_back(DestinationToken(*dst, saturate));
    for (const Operand& s : src) {
        DWORD swizzle = 0;
        // Two bits per component, the first in the lowest place: the identity swizzle 0, 1, 2, 3
        // gives 0xE4 before the shift. The address token further down gets the same layout by
        // multiplying its component by 0x55, which repeats it four times.
        for (int k = 0; k < 4; ++k) swizzle |= static_cast<DWORD>(s.swizzle[k]) << (D3DVS_SWIZZLE_SHIFT + 2 * k);
        DWORD modifier = s.absolute ? (s.negate ? D3DSPSM_ABSNEG : D3DSPSM_ABS) : s.negate ? D3DSPSM_NEG : D3DSPSM_NONE;
        // Version 1.1 has just the relative flag to say that a register is addressed through a0.x,
        // which is why Check allows no other address register or component there.
        params.push_back(RegisterToken(s.type, s.index) | swizzle | modifier |
                         (s.relative ? D3DVS_ADDRMODE_RELATIVE : 0));
        // 2.0 names the address register and its component in a token of its own.
        if (s.relative && major_ >= 2)
            params.push_back(RegisterToken(s.relativeType, 0) | (s.relativeComponent * 0x55u << D3DVS_SWIZZLE_SHIFT));
    }
    out_.push_back(InstructionToken(op.op, static_cast<DWORD>(params.size())));
    out_.insert(out_.end(), params.begin(), params.end());
    // Only instructions encoded here take slots. Declarations and definitions bypass this method
    // and so do not count towards the limit.
    slots_ += static_cast<unsigned>(op.slots);
}

// dcl_usage[N] v#
bool Assembler::Declaration(const std::string& usage, fx::SourceLoc at) {
    // The order is part of the encoding: the position in this table goes into the token as the
    // usage number and follows D3DDECLUSAGE, so names must not be moved or inserted.
    static const char* const kUsages[] = {"position", "blendweight", "blendindices", "normal",     "psize",
                                          "texcoord", "tangent",     "binormal",     "tessfactor", "positiont",
                                          "color",    "fog",         "depth",        "sample"};
    size_t digits = usage.find_first_of("0123456789");
    std::string name = usage.substr(0, digits);
    // A usage without a number has index 0. With more than two characters after the name,
    // std::stoul is not called at all, which keeps it from overflowing; the next test refuses that
    // case.
    unsigned index = digits == std::string::npos || usage.size() - digits > 2 ? 0 : std::stoul(usage.substr(digits));
    int found = -1;
    for (size_t k = 0; k < sizeof(kUsages) / sizeof(kUsages[0]); ++k)
        if (name == kUsages[k]) found = static_cast<int>(k);
    if (found < 0 || index > 15 || (digits != std::string::npos && usage.size() - digits > 2))
        return Error(at, fx::ERR_SYNTAX, "syntax error: 'dcl_" + usage + "' declares no known usage");
    Operand r;
    if (!Destination(r)) return false;
    if (r.type != D3DSPR_INPUT || r.index >= limits_.inputs)
        return Error(r.loc, kErrAssembly, "dcl declares input registers v0 to v15 only");
    if (std::find(declared_.begin(), declared_.end(), r.index) != declared_.end())
        return Error(r.loc, kErrAssembly, "v" + std::to_string(r.index) + " is declared twice");
    declared_.push_back(r.index);
    out_.push_back(InstructionToken(D3DSIO_DCL, 2));
    // For dcl_texcoord2 the usage is 5 and the index 2, which gives 0x80020005.
    out_.push_back(0x80000000u | static_cast<DWORD>(found) | (index << D3DSP_DCL_USAGEINDEX_SHIFT));
    out_.push_back(RegisterToken(D3DSPR_INPUT, r.index) | (r.mask << 16));
    return true;
}

// def c#, f, f, f, f | defi i#, n, n, n, n | defb b#, true|false
bool Assembler::Definition(DWORD op, fx::SourceLoc at) {
    Operand r;
    if (!Register(r)) return false;
    DWORD want = op == D3DSIO_DEF ? D3DSPR_CONST : op == D3DSIO_DEFI ? D3DSPR_CONSTINT : D3DSPR_CONSTBOOL;
    // Only the float constants differ between the versions, 96 or 256; integer and boolean
    // registers number 16.
    unsigned limit = op == D3DSIO_DEF ? limits_.constants : 16;
    if (r.type != want || r.index >= limit)
        return Error(r.loc, kErrAssembly,
                     std::string(op == D3DSIO_DEF    ? "def"
                                 : op == D3DSIO_DEFI ? "defi"
                                                     : "defb") +
                         " defines a register of its own kind within range");
    if (op != D3DSIO_DEF && major_ < 2) return Error(at, kErrAssembly, "defi and defb need vs_2_0");
    std::vector<DWORD> values;
    // A comma comes before every value, the first included, since the register has just been read.
    // defb has one value, the others four.
    for (int k = 0; k < (op == D3DSIO_DEFB ? 1 : 4); ++k) {
        if (!Accept(",")) return Error(Peek().loc, fx::ERR_SYNTAX, "syntax error: expected ',' " + Found());
        if (op == D3DSIO_DEFB) {
            const Token& t = Peek();
            if (t.kind != TokKind::Ident || (t.text != "true" && t.text != "false"))
                return Error(t.loc, fx::ERR_SYNTAX, "syntax error: defb takes true or false");
            values.push_back(t.text == "true");
            ++pos_;
            continue;
        }
        float f;
        if (!Number(&f, op == D3DSIO_DEFI)) return false;
        DWORD bits;
        if (op == D3DSIO_DEFI) {
            INT n = static_cast<INT>(f);
            std::memcpy(&bits, &n, 4);
        } else {
            // The bits of the value are stored, not a conversion to an integer: 1.0 goes in as
            // 0x3F800000.
            std::memcpy(&bits, &f, 4);
        }
        values.push_back(bits);
    }
    // The length counts the register as well as the values: 5 for def and defi, 2 for defb.
    out_.push_back(InstructionToken(op, static_cast<DWORD>(1 + values.size())));
    out_.push_back(RegisterToken(r.type, r.index) | (op == D3DSIO_DEFB ? 0 : D3DSP_WRITEMASK_ALL));
    out_.insert(out_.end(), values.begin(), values.end());
    return true;
}

// instruction := opcode ('_' modifier)* (operand (',' operand)*)?
bool Assembler::Instruction() {
    const Token& head = Peek();
    if (head.kind != TokKind::Ident)
        return Error(head.loc, fx::ERR_SYNTAX, "syntax error: expected an instruction " + Found());
    std::string word = head.text;
    ++pos_;
    // Declarations are taken out before the word is split at underscores, since what follows
    // theirs is a usage and would be refused as an unknown modifier.
    if (word.compare(0, 4, "dcl_") == 0) return Declaration(word.substr(4), head.loc);
    if (word == "def") return Definition(D3DSIO_DEF, head.loc);
    if (word == "defi") return Definition(D3DSIO_DEFI, head.loc);
    if (word == "defb") return Definition(D3DSIO_DEFB, head.loc);
    bool saturate = false;
    size_t underscore = word.find('_');
    std::string base = word.substr(0, underscore);
    // Each turn takes the text between two underscores. For "mul_pp_sat" it reads "pp" and then
    // "sat"; an underscore at the very end gives an empty modifier, which is refused.
    for (size_t at = underscore; at != std::string::npos;) {
        size_t next = word.find('_', at + 1);
        std::string modifier = word.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        if (modifier == "sat")
            saturate = true;
        else if (modifier != "pp")  // partial precision means nothing to a vertex shader
            return Error(head.loc, fx::ERR_SYNTAX, "syntax error: unknown instruction modifier '_" + modifier + "'");
        at = next;
    }
    const Opcode* op = FindOpcode(base);
    if (!op || op->pixel) return Error(head.loc, kErrAssembly, "unknown instruction '" + word + "'");
    if (static_cast<unsigned>(op->minMajor) > major_)
        return Error(head.loc, kErrAssembly, "'" + base + "' needs vs_" + std::to_string(op->minMajor) + "_0");
    if (saturate && !op->destination) return Error(head.loc, kErrAssembly, "'" + base + "' takes no _sat");
    Operand dst;
    // The opcode's entry fixes how many sources are read; nothing is guessed from the line, so too
    // few operands fail in the loop below and too many at the test for the end of the line.
    std::vector<Operand> src(static_cast<size_t>(op->sources));
    bool first = true;
    // The first operand has no comma before it. Whether that is the destination or a source
    // depends on the instruction, so both share the flag.
    auto comma = [&]() {
        if (first) {
            first = false;
            return true;
        }
        if (Accept(",")) return true;
        return Error(Peek().loc, fx::ERR_SYNTAX, "syntax error: expected ',' " + Found());
    };
    if (op->destination && (!comma() || !Destination(dst))) return false;
    for (Operand& s : src)
        if (!comma() || !Source(s)) return false;
    if (Peek().kind != TokKind::End)
        return Error(Peek().loc, fx::ERR_SYNTAX,
                     "syntax error: '" + base + "' takes " + std::to_string(op->sources + op->destination) +
                         " operands; unexpected " + Found().substr(3));
    // The order matters: Flow subscripts labels_ with an index that Check has passed, and Encode
    // runs only for a line that both accept.
    if (!Check(*op, op->destination ? &dst : nullptr, src, head.loc) || !Flow(*op, src, head.loc)) return false;
    Encode(*op, saturate, op->destination ? &dst : nullptr, src);
    return true;
}

std::optional<std::vector<DWORD>> Assembler::Run(const std::vector<std::vector<Token>>& lines) {
    // There is no token to take a location from here, so the error gets a fixed one.
    if (lines.empty()) {
        diag_.Error({0, 1, 1}, kErrAssembly, "the shader is empty: it needs a version, vs_1_1 or vs_2_0");
        return std::nullopt;
    }
    // A failed version ends the run at once, because without one there are no limits to check the
    // other lines against.
    if (!Version(lines[0])) return std::nullopt;
    end_.loc = lines.back().back().loc;
    for (size_t k = 1; k < lines.size(); ++k) {
        line_ = &lines[k];
        pos_ = 0;
        // An error about something missing at the end of a line is reported at that line's last
        // token.
        end_.loc = lines[k].back().loc;
        // "end", as the disassembler writes it, closes the shader.
        if (lines[k].size() == 1 && lines[k][0].kind == TokKind::Ident && lines[k][0].text == "end") {
            if (k + 1 < lines.size()) Error(lines[k + 1][0].loc, kErrAssembly, "instructions follow 'end'");
            break;
        }
        // The result is dropped on purpose: the error is already in diag_, and going on lets one
        // run report faults in several lines.
        Instruction();
    }
    fx::SourceLoc last = lines.back().back().loc;
    // Blocks still on the stack were never closed, and each is reported where it opened. An entry
    // changed to else falls into the last message, together with if.
    for (const auto& [op, at] : blocks_)
        Error(at, kErrAssembly,
              op == D3DSIO_REP    ? "rep without endrep"
              : op == D3DSIO_LOOP ? "loop without endloop"
                                  : "if without endif");
    for (const auto& [label, at] : calls_)
        if (!labels_[label])
            Error(at, kErrAssembly, "call of label l" + std::to_string(label) + ", which is not defined");
    if (slots_ > limits_.slots)
        Error(last, kErrAssembly,
              "the shader takes " + std::to_string(slots_) + " instruction slots, more than the " +
                  std::to_string(limits_.slots) + " of its version");
    // The tokens built so far are given up if anything was reported, so a caller gets a complete
    // shader or none.
    if (diag_.ErrorCount()) return std::nullopt;
    out_.push_back(D3DVS_END());
    return out_;
}

}  // namespace

std::optional<std::vector<DWORD>> Assemble(const fx::CompileInput& input, fx::Diagnostics& diag) {
    // The blanking must come before tokenizing, since ';' has no meaning as a comment to the
    // shared preprocessor. Diagnostics are given the same blanked text, whose lines and columns
    // match the source.
    auto text = std::make_shared<const std::string>(BlankSemicolonComments(input.text));
    int file = diag.AddFile(input.fileName, text);
    std::vector<Token> tokens = fx::Tokenize(*text, file, diag);
    fx::IncludeResolver inner = input.include ? input.include : fx::IncludeBeside(diag);
    // Wraps the resolver so that included files lose their ';' comments too. It holds inner by
    // reference, which is enough because Preprocess is called while inner is still in scope. A
    // file that is not found passes through as an empty result.
    fx::IncludeResolver include = [&inner](const std::string& name, bool system, int from, std::string* path) {
        std::optional<std::string> included = inner(name, system, from, path);
        if (included) *included = BlankSemicolonComments(std::move(*included));
        return included;
    };
    tokens = fx::Preprocess(std::move(tokens), input.macros, include, diag);
    // Errors from tokenizing or preprocessing stop here, as a damaged token list would only bring
    // follow-up errors from the assembler.
    if (diag.ErrorCount()) return std::nullopt;
    return Assembler(diag).Run(Lines(tokens));
}

}  // namespace umbra::shader
