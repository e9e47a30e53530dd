// A disassembler for shader bytecode in the assembler's notation: vertex
// shaders 1.1 and 2.0 so that the text assembles back to the same tokens,
// and what the compiler makes of vertex shaders 3.0 and pixel shaders 2.0
// to 3.0 (their registers, declarations and texture instructions).
#include "shader/bytecode.h"
#include "shader/shader.h"

#include <cstdio>
#include <cstring>

namespace umbra::shader {

namespace {

// Indexed by D3DDECLUSAGE value, so the order must follow that enumeration; the assertion below
// checks the number of names but not their order.
const char* const kUsages[] = {"position", "blendweight", "blendindices", "normal", "psize", "texcoord", "tangent",
                               "binormal", "tessfactor",  "positiont",    "color",  "fog",   "depth",    "sample"};
static_assert(sizeof(kUsages) / sizeof(kUsages[0]) == D3DDECLUSAGE_SAMPLE + 1);

// A register's name; some types name other registers in pixel shaders and
// in vertex shaders 3.0.
std::string RegisterName(DWORD token, bool vertex, bool three) {
    DWORD n = token & D3DSP_REGNUM_MASK;
    std::string number = std::to_string(n);
    switch (RegisterTypeOf(token)) {
    case D3DSPR_TEMP: return "r" + number;
    case D3DSPR_INPUT: return "v" + number;
    case D3DSPR_CONST: return "c" + number;
    // This type number is the address register in vertex shaders and a texture coordinate register
    // in pixel shaders.
    case D3DSPR_ADDR: return (vertex ? "a" : "t") + number;
    case D3DSPR_RASTOUT: return n == 0 ? "oPos" : n == 1 ? "oFog" : "oPts";
    case D3DSPR_ATTROUT: return "oD" + number;
    case D3DSPR_TEXCRDOUT: return (three ? "o" : "oT") + number;
    case D3DSPR_SAMPLER: return "s" + number;
    case D3DSPR_COLOROUT: return "oC" + number;
    case D3DSPR_DEPTHOUT: return "oDepth";
    case D3DSPR_MISCTYPE: return n == D3DSMO_POSITION ? "vPos" : "vFace";
    case D3DSPR_PREDICATE: return "p" + number;
    case D3DSPR_CONSTINT: return "i" + number;
    case D3DSPR_CONSTBOOL: return "b" + number;
    case D3DSPR_LOOP: return "aL";
    case D3DSPR_LABEL: return "l" + number;
    // Types without a name stay visible by number: register 2 of type 16 prints as "?16_2".
    default: return "?" + std::to_string(RegisterTypeOf(token)) + "_" + number;
    }
}

const char kComponents[] = "xyzw";

std::string Destination(DWORD token, bool vertex, bool three) {
    std::string r = RegisterName(token, vertex, three);
    // Bits 16 to 19 are the write mask, x lowest, so 0x5 prints as ".xz". A full mask prints
    // nothing.
    DWORD mask = (token >> 16) & 0xF;
    if (mask != 0xF) {
        r += ".";
        for (int k = 0; k < 4; ++k)
            if (mask & (1u << k)) r += kComponents[k];
    }
    return r;
}

// A source, and with `relative` its address token in 2.0 (null in 1.1: a0.x).
std::string Source(DWORD token, const DWORD* relative, bool vertex, bool three) {
    std::string r = RegisterName(token, vertex, three);
    if (token & D3DVS_ADDRMODE_RELATIVE) {
        std::string address = "a0.x";
        if (relative) {
            address = RegisterTypeOf(*relative) == D3DSPR_LOOP ? "aL" : "a0";
            // The lowest two swizzle bits choose the component of a0, 3 being w. The loop register
            // takes none.
            if (address == "a0") address += std::string(".") + kComponents[(*relative >> D3DVS_SWIZZLE_SHIFT) & 3];
        }
        // Splits the name after its first letter, turning "c12" into "c[a0.x + 12]"; this fits
        // register names with a one-letter prefix.
        r = r.substr(0, 1) + "[" + address + " + " + r.substr(1) + "]";
    }
    DWORD swz = (token >> 16) & 0xFF;
    if (swz != 0xE4) {  // .xyzw is left out
        std::string s = ".";
        // Each component takes two bits, the first from the lowest: 0xA4 gives x, y, z, z, which
        // the loop below shortens to ".xyz".
        for (int k = 0; k < 4; ++k) s += kComponents[(swz >> (2 * k)) & 3];
        // Trailing repeats are left out, as in ".x" for ".xxxx".
        while (s.size() > 2 && s.back() == s[s.size() - 2]) s.pop_back();
        r += s;
    }
    switch (token & D3DSP_SRCMOD_MASK) {
    case D3DSPSM_NONE: break;
    case D3DSPSM_NEG: r = "-" + r; break;
    case D3DSPSM_ABS: r += "_abs"; break;
    case D3DSPSM_ABSNEG: r = "-" + r + "_abs"; break;
    default: r += "_mod" + std::to_string((token & D3DSP_SRCMOD_MASK) >> D3DSP_SRCMOD_SHIFT); break;
    }
    return r;
}

std::string Number(DWORD bits, bool integer) {
    char buf[32];
    if (integer) {
        std::snprintf(buf, sizeof buf, "%d", static_cast<int>(bits));
    } else {
        float f;
        std::memcpy(&f, &bits, sizeof f);
        // Nine significant digits are enough for a float to read back as the same value.
        std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(f));
    }
    return buf;
}

}  // namespace

// Walks the stream with i at the start of an instruction; each branch must advance i past all of
// that instruction's tokens, or its operands would be read as instructions. Token 0 is the
// version, and the walk stops at the end token or when the tokens run out.
std::string Disassemble(std::span<const DWORD> tokens) {
    std::string out;
    if (tokens.empty()) return out;
    DWORD version = tokens[0];
    bool vertex = (version & 0xFFFF0000) == 0xFFFE0000;
    // 2.1 is the version of the 2.x extensions.
    const bool extended = D3DSHADER_VERSION_MAJOR(version) == 2 && D3DSHADER_VERSION_MINOR(version) == 1;
    out += std::string(vertex ? "vs_" : "ps_") + std::to_string(D3DSHADER_VERSION_MAJOR(version)) + "_" +
           (extended ? std::string("x") : std::to_string(D3DSHADER_VERSION_MINOR(version))) + "\n";
    // From major version 2 on, an instruction token carries its length and a relatively addressed
    // source is followed by an address token; version 1 has neither.
    bool lengths = D3DSHADER_VERSION_MAJOR(version) >= 2;
    bool three = D3DSHADER_VERSION_MAJOR(version) >= 3;
    auto destination = [&](DWORD t) { return Destination(t, vertex, three); };
    size_t i = 1;
    while (i < tokens.size()) {
        DWORD token = tokens[i];
        DWORD op = token & D3DSI_OPCODE_MASK;
        // Operands beyond the end read as 0, so a stream cut short in the middle of an instruction
        // still prints.
        auto param = [&](size_t k) -> DWORD { return i + k < tokens.size() ? tokens[i + k] : 0; };
        if (op == D3DSIO_END) {
            out += "end\n";
            break;
        }
        if (op == D3DSIO_COMMENT) {
            // The length does not count the comment token itself, hence the 1: a length of 26
            // skips 27 tokens.
            i += 1 + ((token & D3DSI_COMMENTSIZE_MASK) >> D3DSI_COMMENTSIZE_SHIFT);
            continue;
        }
        if (op == D3DSIO_DCL) {
            DWORD usage = param(1) & D3DSP_DCL_USAGE_MASK;
            DWORD index = (param(1) & D3DSP_DCL_USAGEINDEX_MASK) >> D3DSP_DCL_USAGEINDEX_SHIFT;
            DWORD type = RegisterTypeOf(param(2));
            std::string name =
                usage < sizeof(kUsages) / sizeof(kUsages[0]) ? kUsages[usage] : "usage" + std::to_string(usage);
            // Samplers declare their texture's kind; the plain registers of pixel shaders nothing.
            if (type == D3DSPR_SAMPLER) {
                DWORD kind = param(1) & D3DSP_TEXTURETYPE_MASK;
                name = kind == D3DSTT_CUBE ? "_cube" : kind == D3DSTT_VOLUME ? "_volume" : "_2d";
            } else if (!vertex && (!three || type != D3DSPR_INPUT)) {
                name.clear();
            } else {
                // Usage index 0 is left out, so texcoord 0 prints as "_texcoord" and texcoord 1 as
                // "_texcoord1".
                name = "_" + name + (index ? std::to_string(index) : "");
            }
            out += "    dcl" + name + " " + destination(param(2)) + "\n";
            i += 3;
            continue;
        }
        if (op == D3DSIO_DEF || op == D3DSIO_DEFI || op == D3DSIO_DEFB) {
            size_t values = op == D3DSIO_DEFB ? 1 : 4;
            out += std::string("    ") +
                   (op == D3DSIO_DEF    ? "def "
                    : op == D3DSIO_DEFI ? "defi "
                                        : "defb ") +
                   RegisterName(param(1), vertex, three);
            for (size_t k = 0; k < values; ++k)
                out += ", " + (op == D3DSIO_DEFB ? std::string(param(2) ? "true" : "false")
                                                 : Number(param(2 + k), op == D3DSIO_DEFI));
            out += "\n";
            // The instruction token, the register and the values: 3 tokens for defb, 6 for def and
            // defi.
            i += 2 + values;
            continue;
        }
        const Opcode* info = FindOpcode(op);
        // Bit 31 marks a parameter token, which cannot start an instruction even if its low bits
        // match an opcode.
        if (!info || (token & 0x80000000u)) {
            char buf[48];
            std::snprintf(buf, sizeof buf, "    ; unknown token 0x%08x\n", static_cast<unsigned>(token));
            out += buf;
            // With lengths the operands are skipped too. In version 1 only this token is, so the
            // operands left behind are reported as unknown one by one.
            i += lengths ? 1 + ((token & D3DSI_INSTLENGTH_MASK) >> D3DSI_INSTLENGTH_SHIFT) : 1;
            continue;
        }
        out += std::string("    ") + info->name;
        // texld's controls name its projected and biased forms.
        if (op == D3DSIO_TEX && (token & D3DSI_TEXLD_PROJECT)) out += "p";
        if (op == D3DSIO_TEX && (token & D3DSI_TEXLD_BIAS)) out += "b";
        // breakc's control is its comparison.
        if (op == D3DSIO_BREAKC) {
            // Indexed by the three-bit comparison field; 0 and 7 name no comparison and add
            // nothing.
            static const char* const kComparisons[8] = {"", "_gt", "_eq", "_ge", "_lt", "_ne", "_le", ""};
            out += kComparisons[(token >> D3DSP_OPCODESPECIFICCONTROL_SHIFT) & 7];
        }
        // Result modifiers belong to the instruction: mov_sat, add_pp.
        if (info->destination && (param(1) & D3DSPDM_SATURATE)) out += "_sat";
        // Modifiers sit in the destination token, so instructions without one are not tested;
        // their first operand would be a source.
        if (info->destination && (param(1) & D3DSPDM_PARTIALPRECISION)) out += "_pp";
        // Counts the tokens used so far, starting with the instruction's own. A 2.0 mad with one
        // relative source ends at 1 + 1 + 3 + 1 = 6.
        size_t at = 1;
        std::string separator = " ";
        // texkill names the register it tests as a destination.
        if (info->destination || op == D3DSIO_TEXKILL) {
            out += separator + destination(param(at++));
            separator = ", ";
        }
        // The table counts texkill's register as a source, but it has been printed above, so no
        // sources are left to read.
        for (int k = 0; k < (op == D3DSIO_TEXKILL ? 0 : info->sources); ++k) {
            DWORD src = param(at++);
            DWORD relative = 0;
            bool hasRelative = (src & D3DVS_ADDRMODE_RELATIVE) && lengths;
            // The address token follows its source directly and must be consumed here, or it would
            // be taken for the next source.
            if (hasRelative) relative = param(at++);
            out += separator + Source(src, hasRelative ? &relative : nullptr, vertex, three);
            separator = ", ";
        }
        out += "\n";
        i += at;
    }
    return out;
}

}  // namespace umbra::shader
