// Shader bytecode of the versions after 2.0 and of pixel shaders: what each
// version refuses, and programs that use what it allows.
#include "pipeline/shader_code.h"
#include "shader_assembly.h"

#include <gtest/gtest.h>

using namespace umbra::d3d9;
using namespace umbra_test;

namespace {

// Assembles shader token streams by hand, runs them through DecodeShader and checks its verdict:
// one table holds programs that must be refused with a reason, the other programs that must
// decode. Decodes drops the resulting ShaderCode, so the tests see the verdict and the text in
// why, not the decoded instructions. The cases share the register tokens below, and many of those
// that sample a texture start from Pixel, which supplies the declarations that a fetch needs.
bool Decodes(const std::vector<DWORD>& tokens, ShaderStage stage, std::string* why) {
    ShaderCode code;
    return DecodeShader(tokens, stage, code, why);
}

// r0 and r0s name the same register, but a destination token carries a write mask where a source
// token carries a swizzle, so one cannot stand in for the other.
const DWORD r0 = Dst(D3DSPR_TEMP, 0), r0s = Src(D3DSPR_TEMP, 0), c0 = Src(D3DSPR_CONST, 0);
// t0 is the source form. texkill takes its register as a destination token, so the case that uses
// it on a texture coordinate spells out Dst(D3DSPR_TEXTURE, 0).
const DWORD oC0 = Dst(D3DSPR_COLOROUT, 0), t0 = Src(D3DSPR_TEXTURE, 0), s0 = Src(D3DSPR_SAMPLER, 0);
// p0s selects one component, as a condition must: an if on Src(D3DSPR_PREDICATE, 0) with its
// default swizzle is among the refused cases.
const DWORD p0 = Dst(D3DSPR_PREDICATE, 0), p0s = Src(D3DSPR_PREDICATE, 0, kX);

// ps_2_x / ps_3_0 with a sampler and a declared input, then `body`.
Program Pixel(DWORD version) {
    Program p(version);
    p.DclSampler(0);
    // ps_3_0 has no texture registers, and declaring one is itself a refused case below; its
    // texture coordinates arrive in input registers declared with a usage.
    if (version == kPs30)
        p.Dcl(D3DDECLUSAGE_TEXCOORD, 0, 0);
    else
        p.DclPlain(D3DSPR_TEXTURE, 0);
    // Returned without an end token, so that callers can append instructions; they must finish
    // with End().
    return p;
}

}  // namespace

TEST(ShaderCode, EachVersionRefusesWhatItDoesNotHave) {
    const DWORD v0 = Src(D3DSPR_INPUT, 0);
    struct Case {
        const char* what;
        ShaderStage stage;
        // The whole stream, from the version token to the end token.
        std::vector<DWORD> tokens;
    };
    // A complete program of one instruction and no declarations. It suits cases where a missing
    // declaration is the point, such as reading t0, or where constants and temporaries are enough;
    // others declare their registers themselves.
    auto mov = [](DWORD version, DWORD dst, DWORD src) { return Program(version).I(D3DSIO_MOV, {dst, src}).End(); };
    const ShaderStage ps = ShaderStage::kPixel, vs = ShaderStage::kVertex;
    // Written token by token: the version, 65 times an opcode with its two operands, and the end,
    // 1 + 65 x 3 + 1 = 197 tokens. ps_2_0 has 64 arithmetic slots, so 65 is the first count that
    // is too many.
    std::vector<DWORD> tooLong20{kPs20};
    for (int i = 0; i < 65; ++i) tooLong20.insert(tooLong20.end(), {Op(kPs20, D3DSIO_MOV, 2), r0, c0});
    // The end token keeps the stream complete, leaving its length as the thing to refuse.
    tooLong20.push_back(D3DPS_END());
    // Register cases sit one past the last register the version has: ps_2_0 ends at c31, r11, t7
    // and oC3, ps_3_0 at c223 and v9, vs_3_0 at o11 and s3. The input declared twice has masks 0x3
    // (xy) and 0x6 (yz), which share y; the accepted table packs 0x3 and 0xC into one register,
    // which share nothing. A new entry should break one rule only, since the loop below does not
    // look at which rule was named.
    const Case cases[] = {
        // Versions.
        {"ps_1_4", ps, {D3DPS_VERSION(1, 4), D3DPS_END()}},
        {"ps_4_0", ps, {D3DPS_VERSION(4, 0), D3DPS_END()}},
        {"a vertex shader as a pixel shader", ps, {kVs20, D3DPS_END()}},
        {"a pixel shader as a vertex shader", vs, {kPs20, D3DPS_END()}},
        // ps_2_0.
        {"ps_2_0: arbitrary swizzle", ps, mov(kPs20, oC0, Src(D3DSPR_CONST, 0, D3DVS_X_Y | D3DVS_Y_X))},
        {"ps_2_0: abs modifier", ps, mov(kPs20, oC0, Src(D3DSPR_CONST, 0, D3DVS_NOSWIZZLE, D3DSPSM_ABS))},
        {"ps_2_0: constant c32", ps, mov(kPs20, oC0, Src(D3DSPR_CONST, 32))},
        {"ps_2_0: temporary r12", ps, mov(kPs20, Dst(D3DSPR_TEMP, 12), c0)},
        {"ps_2_0: 65 arithmetic instructions", ps, tooLong20},
        {"ps_2_0: texture t8", ps, mov(kPs20, oC0, Src(D3DSPR_TEXTURE, 8))},
        {"ps_2_0: an undeclared texture coordinate", ps, mov(kPs20, oC0, t0)},
        {"ps_2_0: an undeclared sampler", ps,
         Program(kPs20).DclPlain(D3DSPR_TEXTURE, 0).I(D3DSIO_TEX, {r0, t0, s0}).End()},
        {"ps_2_0: rep", ps, Program(kPs20).I(D3DSIO_REP, {Src(D3DSPR_CONSTINT, 0)}).I(D3DSIO_ENDREP, {}).End()},
        {"ps_2_0: dsx", ps, Program(kPs20).I(D3DSIO_DSX, {r0, c0}).End()},
        {"ps_2_0: setp", ps, Program(kPs20).I(D3DSIO_SETP, {p0, c0, c0}, D3DSPC_GT).End()},
        {"ps_2_0: vertex instruction", ps, Program(kPs20).I(D3DSIO_SGE, {r0, c0, c0}).End()},
        {"ps_2_0: writes an input", ps, mov(kPs20, Dst(D3DSPR_INPUT, 0), c0)},
        {"ps_2_0: texld into an output", ps, Pixel(kPs20).I(D3DSIO_TEX, {oC0, t0, s0}).End()},
        {"ps_2_0: texldl", ps, Pixel(kPs20).I(D3DSIO_TEXLDL, {r0, t0, s0}).End()},
        {"ps_2_0: vPos", ps, Program(kPs20).DclPlain(D3DSPR_MISCTYPE, 0, 0x3).End()},
        {"ps_2_0: relative constant", ps, mov(kPs20, oC0, Src(D3DSPR_CONST, 0) | D3DVS_ADDRMODE_RELATIVE)},
        {"ps_2_0: sampler with a swizzle", ps, Pixel(kPs20).I(D3DSIO_TEX, {r0, t0, Src(D3DSPR_SAMPLER, 0, kX)}).End()},
        {"ps_2_0: texld with a bad control", ps, Pixel(kPs20).I(D3DSIO_TEX, {r0, t0, s0}, 3).End()},
        {"ps_2_0: a sampler without a texture type", ps,
         Program(kPs20).I(D3DSIO_DCL, {0x80000000u, Dst(D3DSPR_SAMPLER, 0)}).End()},
        {"ps_2_0: oC4", ps, mov(kPs20, Dst(D3DSPR_COLOROUT, 4), c0)},
        {"ps_2_0: result shift", ps, mov(kPs20, oC0 | (1u << 24), c0)},
        // ps_2_x.
        {"ps_2_x: loop", ps,
         Program(kPs2x)
             .I(D3DSIO_LOOP, {Src(D3DSPR_LOOP, 0), Src(D3DSPR_CONSTINT, 0)})
             .I(D3DSIO_ENDLOOP, {})
             .End()},
        {"ps_2_x: texldl", ps, Pixel(kPs2x).I(D3DSIO_TEXLDL, {r0, t0, s0}).End()},
        {"ps_2_x: vFace", ps, Program(kPs2x).DclPlain(D3DSPR_MISCTYPE, 1, 0x1).End()},
        {"ps_2_x: break outside a loop", ps, Program(kPs2x).I(D3DSIO_BREAK, {}).End()},
        {"ps_2_x: ifc without a comparison", ps,
         Program(kPs2x).I(D3DSIO_IFC, {Src(D3DSPR_CONST, 0, kX), Src(D3DSPR_CONST, 1, kX)}).I(D3DSIO_ENDIF, {}).End()},
        {"ps_2_x: if on a predicate's two components", ps,
         Program(kPs2x).I(D3DSIO_IF, {Src(D3DSPR_PREDICATE, 0)}).I(D3DSIO_ENDIF, {}).End()},
        {"ps_2_x: setp into a temporary", ps, Program(kPs2x).I(D3DSIO_SETP, {r0, c0, c0}, D3DSPC_GT).End()},
        {"ps_2_x: not on a constant", ps, mov(kPs2x, r0, Src(D3DSPR_CONST, 0, D3DVS_NOSWIZZLE, D3DSPSM_NOT))},
        {"ps_2_x: predicated setp", ps, Program(kPs2x).P(D3DSIO_SETP, p0s, {p0, c0, c0}, D3DSPC_GT).End()},
        {"ps_2_x: ret inside an if", ps,
         Program(kPs2x).I(D3DSIO_IF, {Src(D3DSPR_CONSTBOOL, 0)}).I(D3DSIO_RET, {}).I(D3DSIO_ENDIF, {}).End()},
        // ps_3_0.
        {"ps_3_0: texture register", ps, Program(kPs30).DclPlain(D3DSPR_TEXTURE, 0).End()},
        {"ps_3_0: input v10", ps, Program(kPs30).Dcl(D3DDECLUSAGE_TEXCOORD, 0, 10).End()},
        {"ps_3_0: constant c224", ps, mov(kPs30, oC0, Src(D3DSPR_CONST, 224))},
        {"ps_3_0: an input declared twice over the same components", ps,
         Program(kPs30).Dcl(D3DDECLUSAGE_TEXCOORD, 0, 0, D3DSPR_INPUT, 0x3).Dcl(D3DDECLUSAGE_TEXCOORD, 1, 0, D3DSPR_INPUT, 0x6).End()},
        {"ps_3_0: relative through a0", ps,
         Program(kPs30).I(D3DSIO_MOV, {oC0, Src(D3DSPR_CONST, 0) | D3DVS_ADDRMODE_RELATIVE, Reg(D3DSPR_ADDR, 0)}).End()},
        {"ps_3_0: aL outside a loop", ps,
         Program(kPs30).I(D3DSIO_MOV, {oC0, Src(D3DSPR_CONST, 0) | D3DVS_ADDRMODE_RELATIVE, Reg(D3DSPR_LOOP, 0)}).End()},
        {"ps_3_0: loops five deep", ps, [] {
             // Built in a lambda called on the spot, because a chain of calls inside the
             // initialiser cannot loop. All five rep open before the first closes, which makes the
             // depth five where ps_3_0 allows four.
             Program p(kPs30);
             for (int i = 0; i < 5; ++i) p.I(D3DSIO_REP, {Src(D3DSPR_CONSTINT, 0)});
             // Each rep gets its endrep, so the blocks balance and only the depth is wrong.
             for (int i = 0; i < 5; ++i) p.I(D3DSIO_ENDREP, {});
             return p.End();
         }()},
        {"ps_3_0: a label inside a loop", ps,
         Program(kPs30)
             .I(D3DSIO_REP, {Src(D3DSPR_CONSTINT, 0)})
             .I(D3DSIO_LABEL, {Src(D3DSPR_LABEL, 0)})
             .I(D3DSIO_ENDREP, {})
             .End()},
        {"ps_3_0: a relative output", ps,
         Program(kPs30).I(D3DSIO_MOV, {oC0 | D3DVS_ADDRMODE_RELATIVE, Reg(D3DSPR_LOOP, 0), c0}).End()},
        // vs_3_0.
        {"vs_3_0: undeclared output", vs, mov(kVs30, Dst(D3DSPR_OUTPUT, 0), v0)},
        {"vs_3_0: output o12", vs, Program(kVs30).Dcl(D3DDECLUSAGE_TEXCOORD, 0, 12, D3DSPR_OUTPUT).End()},
        {"vs_3_0: fixed output registers of 2.0", vs, mov(kVs30, Dst(D3DSPR_RASTOUT, 0), v0)},
        {"vs_3_0: sampler s4", vs, Program(kVs30).DclSampler(4).End()},
        {"vs_3_0: pixel instruction", vs, Program(kVs30).I(D3DSIO_DSX, {r0, c0}).End()},
        {"vs_2_0: predication", vs, Program(kVs20).P(D3DSIO_MOV, p0s, {r0, c0}).End()},
        {"vs_2_0: texldl", vs, Program(kVs20).I(D3DSIO_TEXLDL, {r0, c0, s0}).End()},
        {"vs_2_x: texldl", vs, Program(kVs2x).I(D3DSIO_TEXLDL, {r0, c0, s0}).End()},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so a reason left by an earlier one cannot satisfy the check for a
        // text.
        std::string why;
        EXPECT_FALSE(Decodes(c.tokens, c.stage, &why)) << c.what;
        // A refusal must explain itself, but the wording is free: messages can change without
        // touching this test.
        EXPECT_FALSE(why.empty()) << c.what;
    }
}

TEST(ShaderCode, EachVersionTakesWhatItHas) {
    const DWORD v0 = Src(D3DSPR_INPUT, 0);
    struct Case {
        const char* what;
        ShaderStage stage;
        std::vector<DWORD> tokens;
    };
    const ShaderStage ps = ShaderStage::kPixel, vs = ShaderStage::kVertex;
    // These cases go up to the limits that the other table crosses: r31 is the last of 32
    // temporaries in ps_2_x, v9 the last input of ps_3_0, and texld takes controls 0, 1 and 2
    // where 3 is refused. In the ps_3_0 loop, DefI gives 4 rounds from 0 in steps of 1, so aL runs
    // from 0 to 3 and c200 + aL reaches c203, below the end at c223. In the ps_2_x case callnz
    // names label 3 before it appears; the label follows the main program's ret.
    const Case cases[] = {
        {"ps_2_0: texld, texldp, texldb, texkill and the allowed swizzles", ps,
         Pixel(kPs20)
             .DclPlain(D3DSPR_INPUT, 0)
             .Def(0, 1, 2, 3, 4)
             .I(D3DSIO_TEX, {r0, t0, s0})
             .I(D3DSIO_TEX, {r0, t0, s0}, 1)
             .I(D3DSIO_TEX, {r0, t0, s0}, 2)
             .I(D3DSIO_TEXKILL, {Dst(D3DSPR_TEXTURE, 0)})
             .I(D3DSIO_MAD,
                {r0, Src(D3DSPR_TEMP, 0, D3DVS_X_W | D3DVS_Y_Z | D3DVS_Z_Y | D3DVS_W_X), v0, Src(D3DSPR_CONST, 0, kZ)})
             .I(D3DSIO_CMP, {r0, r0s, c0, Src(D3DSPR_CONST, 0, D3DVS_NOSWIZZLE, D3DSPSM_NEG)})
             .I(D3DSIO_DP2ADD, {Dst(D3DSPR_TEMP, 0, 1), r0s, c0, Src(D3DSPR_CONST, 0, kX)})
             .I(D3DSIO_MOV, {oC0, r0s})
             .I(D3DSIO_MOV, {Dst(D3DSPR_DEPTHOUT, 0, 1), Src(D3DSPR_TEMP, 0, kX)})
             .End()},
        {"ps_2_x: predication, gradients, dynamic flow and 32 temporaries", ps,
         Pixel(kPs2x)
             .I(D3DSIO_SETP, {p0, c0, Src(D3DSPR_CONST, 1)}, D3DSPC_GE)
             .P(D3DSIO_MOV, Src(D3DSPR_PREDICATE, 0, D3DVS_X_Y | D3DVS_Y_X), {Dst(D3DSPR_TEMP, 31), c0})
             .I(D3DSIO_DSX, {r0, t0})
             .I(D3DSIO_TEXLDD, {r0, t0, s0, r0s, r0s})
             .I(D3DSIO_IF, {Src(D3DSPR_PREDICATE, 0, kY, D3DSPSM_NOT)})
             .I(D3DSIO_REP, {Src(D3DSPR_CONSTINT, 0)})
             .I(D3DSIO_BREAKC, {Src(D3DSPR_TEMP, 0, kX), Src(D3DSPR_CONST, 0, kX)}, D3DSPC_LT)
             .I(D3DSIO_BREAKP, {Src(D3DSPR_PREDICATE, 0, kZ)})
             .I(D3DSIO_ENDREP, {})
             .I(D3DSIO_ENDIF, {})
             .I(D3DSIO_CALLNZ, {Src(D3DSPR_LABEL, 3), Src(D3DSPR_PREDICATE, 0, kW)})
             .I(D3DSIO_MOV, {oC0, Src(D3DSPR_TEMP, 0, D3DVS_X_Y | D3DVS_Y_X)})
             .I(D3DSIO_RET, {})
             .I(D3DSIO_LABEL, {Src(D3DSPR_LABEL, 3)})
             .I(D3DSIO_RET, {})
             .End()},
        {"ps_3_0: vPos, vFace, packed inputs, loops with aL, texldl, abs", ps,
         Program(kPs30)
             .DclSampler(3, D3DSTT_CUBE)
             .DclPlain(D3DSPR_MISCTYPE, 0, 0x3)
             .DclPlain(D3DSPR_MISCTYPE, 1, 0x1)
             .Dcl(D3DDECLUSAGE_TEXCOORD, 0, 0, D3DSPR_INPUT, 0x3)
             .Dcl(D3DDECLUSAGE_TEXCOORD, 1, 0, D3DSPR_INPUT, 0xC)
             .Dcl(D3DDECLUSAGE_COLOR, 0, 9)
             .DefI(0, 4, 0, 1, 0)
             .I(D3DSIO_LOOP, {Src(D3DSPR_LOOP, 0), Src(D3DSPR_CONSTINT, 0)})
             .I(D3DSIO_ADD, {r0, r0s, Src(D3DSPR_INPUT, 0) | D3DVS_ADDRMODE_RELATIVE, Reg(D3DSPR_LOOP, 0)})
             .I(D3DSIO_ADD, {r0, r0s, Src(D3DSPR_CONST, 200) | D3DVS_ADDRMODE_RELATIVE, Reg(D3DSPR_LOOP, 0)})
             .I(D3DSIO_ENDLOOP, {})
             .I(D3DSIO_TEXLDL, {r0, Src(D3DSPR_MISCTYPE, 0), Src(D3DSPR_SAMPLER, 3)})
             .I(D3DSIO_MUL, {oC0, Src(D3DSPR_MISCTYPE, 1, kX, D3DSPSM_ABS), Src(D3DSPR_INPUT, 9)})
             .End()},
        {"vs_2_x: dynamic flow and predicates", vs,
         Program(kVs2x)
             .I(D3DSIO_SETP, {p0, c0, c0}, D3DSPC_EQ)
             .I(D3DSIO_IFC, {Src(D3DSPR_CONST, 0, kX), Src(D3DSPR_CONST, 1, kX)}, D3DSPC_NE)
             .P(D3DSIO_MOV, p0s, {Dst(D3DSPR_RASTOUT, 0), v0})
             .I(D3DSIO_ENDIF, {})
             .End()},
    };
    for (const Case& c : cases) {
        std::string why;
        // Here why serves the failure message alone: it prints the decoder's reason for refusing a
        // program that should have passed, and its content after a success is not checked.
        EXPECT_TRUE(Decodes(c.tokens, c.stage, &why)) << c.what << ": " << why;
    }
}
