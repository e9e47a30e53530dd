// A disassembler for the vertex shader bytecode the compiler emits, for tests
// and debugging: one instruction per line in the assembler's own notation.
#include "effect/hlsl.h"

#include <cstring>

namespace umbra::fx {

namespace {

// Disassemble reads as many source tokens as `sources` says, so a wrong count throws off the rest
// of the listing.
struct OpInfo {
    DWORD op;
    const char* name;
    int sources;
};

const OpInfo kOps[] = {
    {D3DSIO_NOP, "nop", 0},   {D3DSIO_MOV, "mov", 1},   {D3DSIO_ADD, "add", 2},   {D3DSIO_SUB, "sub", 2},
    {D3DSIO_MAD, "mad", 3},   {D3DSIO_MUL, "mul", 2},   {D3DSIO_RCP, "rcp", 1},   {D3DSIO_RSQ, "rsq", 1},
    {D3DSIO_DP3, "dp3", 2},   {D3DSIO_DP4, "dp4", 2},   {D3DSIO_MIN, "min", 2},   {D3DSIO_MAX, "max", 2},
    {D3DSIO_SLT, "slt", 2},   {D3DSIO_SGE, "sge", 2},   {D3DSIO_EXP, "exp", 1},   {D3DSIO_LOG, "log", 1},
    {D3DSIO_LIT, "lit", 1},   {D3DSIO_DST, "dst", 2},   {D3DSIO_LRP, "lrp", 3},   {D3DSIO_FRC, "frc", 1},
    {D3DSIO_M4x4, "m4x4", 2}, {D3DSIO_M4x3, "m4x3", 2}, {D3DSIO_M3x4, "m3x4", 2}, {D3DSIO_M3x3, "m3x3", 2},
    {D3DSIO_M3x2, "m3x2", 2}, {D3DSIO_POW, "pow", 2},   {D3DSIO_CRS, "crs", 2},   {D3DSIO_SGN, "sgn", 3},
    {D3DSIO_ABS, "abs", 1},   {D3DSIO_NRM, "nrm", 1},   {D3DSIO_MOVA, "mova", 1}, {D3DSIO_EXPP, "expp", 1},
    {D3DSIO_LOGP, "logp", 1},
};

// Indexed by the D3DDECLUSAGE value, so the order must stay as it is.
const char* const kUsages[] = {"position", "blendweight", "blendindices", "normal", "psize", "texcoord", "tangent",
                               "binormal", "tessfactor",  "positiont",    "color",  "fog",   "depth",    "sample"};

// Writes one parameter token as text. A destination has a write mask where a source has a swizzle,
// in overlapping bits, so `source` must say which of the two the token is.
std::string Register(DWORD token, bool source) {
    static_assert(sizeof(kUsages) / sizeof(kUsages[0]) == D3DDECLUSAGE_SAMPLE + 1);
    // The register type is split in the token: bits 28 to 30 hold its low three bits, and bits 11
    // and 12, moved down by 8, its bits 3 and 4. A token with 0x0800 alone gives type 8.
    DWORD type = ((token & D3DSP_REGTYPE_MASK) >> D3DSP_REGTYPE_SHIFT) | ((token & D3DSP_REGTYPE_MASK2) >> 8);
    DWORD n = token & D3DSP_REGNUM_MASK;
    std::string r;
    switch (type) {
    case D3DSPR_TEMP: r = "r" + std::to_string(n); break;
    case D3DSPR_INPUT: r = "v" + std::to_string(n); break;
    case D3DSPR_CONST: r = "c" + std::to_string(n); break;
    case D3DSPR_ADDR: r = "a" + std::to_string(n); break;
    case D3DSPR_RASTOUT: r = n == 0 ? "oPos" : n == 1 ? "oFog" : "oPts"; break;
    case D3DSPR_ATTROUT: r = "oD" + std::to_string(n); break;
    case D3DSPR_TEXCRDOUT: r = "oT" + std::to_string(n); break;
    default: r = "?" + std::to_string(type) + "_" + std::to_string(n); break;
    }
    if (source && (token & D3DVS_ADDRMODE_RELATIVE)) r = "c[a0.x + " + std::to_string(n) + "]";
    static const char kComp[] = "xyzw";
    if (source) {
        // Two bits per component, x lowest: 0xE4 is 11 10 01 00, which is .xyzw. 0x54 reads as
        // .xyyy and is printed as .xy.
        DWORD swz = (token >> 16) & 0xFF;
        if (swz != 0xE4) {  // .xyzw is left out
            std::string s = ".";
            for (int k = 0; k < 4; ++k) s += kComp[(swz >> (2 * k)) & 3];
            // Trailing repeats are left out, as in ".x" for ".xxxx".
            while (s.size() > 2 && s.back() == s[s.size() - 2]) s.pop_back();
            r += s;
        }
        DWORD mod = (token >> 24) & 0xF;
        if (mod == 1)
            r = "-" + r;
        else if (mod != 0)
            r += "_mod" + std::to_string(mod);
    } else {
        // One bit per component, x lowest, so 0x5 prints .xz. A full mask is left out.
        DWORD mask = (token >> 16) & 0xF;
        if (mask != 0xF) {
            r += ".";
            for (int k = 0; k < 4; ++k)
                if (mask & (1u << k)) r += kComp[k];
        }
        if (token & D3DSPDM_SATURATE) r += "_sat";
    }
    return r;
}

}  // namespace

std::string Disassemble(std::span<const DWORD> tokens) {
    std::string out;
    if (tokens.empty()) return out;
    DWORD version = tokens[0];
    // The high word tells the kind of shader: 0xFFFE0101 prints "vs_1_1", and other high words are
    // listed as "ps_".
    bool vertex = (version & 0xFFFF0000) == 0xFFFE0000;
    out += std::string(vertex ? "vs_" : "ps_") + std::to_string(D3DSHADER_VERSION_MAJOR(version)) + "_" +
           std::to_string(D3DSHADER_VERSION_MINOR(version)) + "\n";
    // From version 2 on, an instruction token carries its length and a relatively addressed source
    // is followed by a token for the address register. The steps below depend on both.
    bool lengths = D3DSHADER_VERSION_MAJOR(version) >= 2;
    size_t i = 1;
    while (i < tokens.size()) {
        DWORD token = tokens[i];
        DWORD op = token & D3DSI_OPCODE_MASK;
        if (op == D3DSIO_END) {
            out += "end\n";
            break;
        }
        if (op == D3DSIO_COMMENT) {
            // The size counts the DWORDs after the comment token, so a size of 3 skips four
            // tokens.
            i += 1 + ((token & D3DSI_COMMENTSIZE_MASK) >> D3DSI_COMMENTSIZE_SHIFT);
            continue;
        }
        // In a stream cut short, missing parameters read as zero instead of running past the end
        // of the span.
        auto param = [&](size_t k) -> DWORD { return i + k < tokens.size() ? tokens[i + k] : 0; };
        if (op == D3DSIO_DCL) {
            DWORD usage = param(1) & D3DSP_DCL_USAGE_MASK;
            DWORD index = (param(1) & D3DSP_DCL_USAGEINDEX_MASK) >> D3DSP_DCL_USAGEINDEX_SHIFT;
            std::string name =
                usage < sizeof(kUsages) / sizeof(kUsages[0]) ? kUsages[usage] : "usage" + std::to_string(usage);
            // Usage index 0 is left out, so the first two texture coordinates are dcl_texcoord and
            // dcl_texcoord1.
            out += "    dcl_" + name + (index ? std::to_string(index) : "") + " " + Register(param(2), false) + "\n";
            i += 3;
            continue;
        }
        if (op == D3DSIO_DEF) {
            out += "    def " + Register(param(1), false);
            for (size_t k = 2; k < 6; ++k) {
                float f;
                DWORD bits = param(k);
                // The token holds the bits of a float, so they are copied and not converted:
                // 0x3F800000 prints as 1.
                std::memcpy(&f, &bits, sizeof f);
                char buf[32];
                std::snprintf(buf, sizeof buf, ", %g", static_cast<double>(f));
                out += buf;
            }
            out += "\n";
            i += 6;
            continue;
        }
        const OpInfo* info = nullptr;
        for (const OpInfo& o : kOps)
            if (o.op == op) info = &o;
        if (!info) {
            char buf[48];
            std::snprintf(buf, sizeof buf, "    ; unknown token 0x%08x\n", static_cast<unsigned>(token));
            out += buf;
            // The length leaves out the instruction token itself, hence the 1 added. Before
            // version 2 there is no length to go by, so the listing moves on by a single token.
            i += lengths ? 1 + ((token & D3DSI_INSTLENGTH_MASK) >> D3DSI_INSTLENGTH_SHIFT) : 1;
            continue;
        }
        out += std::string("    ") + info->name + " " + Register(param(1), false);
        // Offsets 0 and 1 are the instruction and its destination. For a mad with three plain
        // sources `at` ends at 5, the length of the whole instruction.
        size_t at = 2;
        for (int k = 0; k < info->sources; ++k) {
            DWORD src = param(at++);
            out += ", " + Register(src, true);
            if ((src & D3DVS_ADDRMODE_RELATIVE) && lengths) ++at;  // the address register token
        }
        out += "\n";
        i += at;
    }
    return out;
}

}  // namespace umbra::fx
