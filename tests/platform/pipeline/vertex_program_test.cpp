// Vertex programs: bytecode that is refused, the arithmetic and flow control
// of the interpreter against hand-computed values, and a transform program
// that draws the same picture as the fixed-function path.
#include "pipeline/draw_context.h"
#include "pipeline/vertex_program.h"
#include "shader_assembly.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <random>

using namespace pipeline_test;
using namespace umbra_test;

namespace {

// Assembles shader bytecode token by token, compiles it and runs it on registers the tests fill
// in, then compares the outputs with values worked out by hand. Most programs run through Execute,
// which interprets one vertex alone and again inside a batch and requires the same bits from both;
// the last test does this for random programs. Refused bytecode has to give a null program and a
// reason. One test goes through the whole pipeline instead and compares the pixels of a shader
// with those of the fixed-function path.
std::shared_ptr<const VertexProgram> Compile(const std::vector<DWORD>& tokens, std::string* why = nullptr) {
    std::string e;
    auto p = CompileVertexProgram(tokens, why ? why : &e);
    return p;
}

// All registers start at zero, so a test sets only those its program reads, and any other input,
// constant, count or flag reads as 0 or false.
struct Registers {
    float v[16][4] = {};
    float c[256][4] = {};
    int i[16][4] = {};
    BOOL b[16] = {};
};

// The outputs a program defines (the o registers of vs_3_0 only for it).
bool SameOutputs(const VertexProgram& p, const VertexOutputs& a, const VertexOutputs& b) {
    // The bytes before the outputs member are compared for every program, the o registers only
    // where the program writes them. memcmp compares bits, so 0 and -0 differ while NaNs with the
    // same bits are equal.
    const size_t defined = offsetof(VertexOutputs, outputs);
    return std::memcmp(&a, &b, defined) == 0 &&
           (!WritesOutputRegisters(p) || std::memcmp(a.outputs, b.outputs, sizeof a.outputs) == 0);
}

// Runs the program for one vertex, and checks on the way that a batch of
// vertices side by side gives that vertex the same bits (in one lane, its
// neighbours given other inputs, which may take a0 elsewhere).
VertexOutputs Execute(const VertexProgram& p, const Registers& r) {
    VertexOutputs o;
    RunVertexProgram(p, r.v, {r.c, r.i, r.b}, &o);
    // Lane 3 carries the vertex under test and the run below covers kBatch - 1 lanes, so kBatch
    // has to be at least 5.
    constexpr int kBatch = ProgramRunner::kBatch;
    float batch[16][4][kBatch];
    // Lane 3 gets r.v * 1 + 0, the input itself. The others are scaled and shifted: an input of 1
    // becomes -2 in lane 0, 2 in lane 2 and 6 in lane 4.
    for (int reg = 0; reg < 16; ++reg)
        for (int c = 0; c < 4; ++c)
            for (int l = 0; l < kBatch; ++l) batch[reg][c][l] = r.v[reg][c] * float(l - 2) + float(l == 3 ? 0 : l);
    VertexOutputs lanes[kBatch];
    // One lane fewer than the batch holds, so a partly filled batch is covered here; the random
    // test fills it completely.
    ProgramRunner(p, {r.c, r.i, r.b}).RunBatch(batch, kBatch - 1, lanes);
    EXPECT_TRUE(SameOutputs(p, lanes[3], o)) << "a vertex among others in a batch";
    return o;
}

}  // namespace

TEST(VertexProgram, RefusesMalformedBytecode) {
    const DWORD oPos = Dst(D3DSPR_RASTOUT, 0), r0 = Src(D3DSPR_TEMP, 0), v0 = Src(D3DSPR_INPUT, 0);
    // Gives five tokens: version, opcode, destination, source and end. The edits below rely on
    // these positions.
    auto mov = [&](DWORD version, DWORD dst, DWORD src) { return Program(version).I(D3DSIO_MOV, {dst, src}).End(); };
    std::vector<DWORD> tooLong{kVs11};
    // One instruction more than the 128 that vs_1_1 allows.
    for (int i = 0; i < 129; ++i) tooLong.insert(tooLong.end(), {D3DSIO_MOV, oPos, v0});
    tooLong.push_back(D3DVS_END());
    std::vector<DWORD> truncated = mov(kVs11, oPos, v0);
    truncated.erase(truncated.end() - 2);  // drops the source
    auto lengthMismatch = mov(kVs20, oPos, v0);
    // From 2.0 on the opcode token carries the number of its parameter tokens in bits 24 to 27.
    // Here it claims 3, while a mov has 2.
    lengthMismatch[1] = D3DSIO_MOV | (3u << 24);
    auto noMarker = mov(kVs11, oPos, v0);
    // Clears bit 31 of the source, the bit that marks a token as a parameter.
    noMarker[3] &= 0x7FFFFFFF;
    const DWORD b0 = Src(D3DSPR_CONSTBOOL, 0), l0 = Src(D3DSPR_LABEL, 0);
    struct Case {
        const char* what;
        std::vector<DWORD> tokens;
    };
    // Each case breaks a rule that the compiler has to enforce. Several range cases go just one
    // past the end: r12 where vs_1_1 has r0 to r11, c256, v16, oT8 and oD2. The m4x4 at c253 reads
    // four rows, c253 to c256, so only its last row is out of range.
    const Case cases[] = {
        {"empty", {}},
        {"pixel shader version", {D3DPS_VERSION(2, 0), D3DVS_END()}},
        {"vs_4_0", {D3DVS_VERSION(4, 0), D3DVS_END()}},
        {"vs_2_sw", {D3DVS_VERSION(2, 0xFF), D3DVS_END()}},
        {"vs_1_0", {D3DVS_VERSION(1, 0), D3DVS_END()}},
        {"missing end", Program(kVs11).I(D3DSIO_MOV, {oPos, v0}).t},
        {"tokens after the end", {kVs11, D3DVS_END(), D3DVS_END()}},
        {"unknown opcode", {kVs11, 0x00000077, D3DVS_END()}},
        {"pixel opcode", Program(kVs11).I(D3DSIO_TEXKILL, {Dst(D3DSPR_TEMP, 0)}).End()},
        {"truncated", truncated},
        {"length field mismatch", lengthMismatch},
        {"parameter without marker", noMarker},
        {"temporary out of range", mov(kVs11, oPos, Src(D3DSPR_TEMP, 12))},
        {"constant out of range", mov(kVs11, oPos, Src(D3DSPR_CONST, 256))},
        {"input out of range", mov(kVs11, oPos, Src(D3DSPR_INPUT, 16))},
        {"texture output out of range", mov(kVs11, Dst(D3DSPR_TEXCRDOUT, 8), v0)},
        {"colour output out of range", mov(kVs11, Dst(D3DSPR_ATTROUT, 2), v0)},
        {"writes an input", mov(kVs11, Dst(D3DSPR_INPUT, 0), r0)},
        {"writes a constant", mov(kVs11, Dst(D3DSPR_CONST, 0), r0)},
        {"empty write mask", mov(kVs11, Dst(D3DSPR_TEMP, 0, 0), v0)},
        {"relative temporary", mov(kVs11, oPos, Src(D3DSPR_TEMP, 0) | D3DVS_ADDRMODE_RELATIVE)},
        {"bias modifier", mov(kVs11, oPos, Src(D3DSPR_INPUT, 0, D3DVS_NOSWIZZLE, D3DSPSM_BIAS))},
        {"abs modifier in 1.1", mov(kVs11, oPos, Src(D3DSPR_INPUT, 0, D3DVS_NOSWIZZLE, D3DSPSM_ABS))},
        {"2.0 instruction in 1.1", Program(kVs11).I(D3DSIO_NRM, {Dst(D3DSPR_TEMP, 0), v0}).End()},
        {"co-issue", {kVs11, D3DSIO_MOV | D3DSI_COISSUE, oPos, v0, D3DVS_END()}},
        {"too many instructions", tooLong},
        {"comment past the end", {kVs11, D3DSHADER_COMMENT(5), 1, D3DVS_END()}},
        {"if without endif", Program(kVs20).I(D3DSIO_IF, {b0}).End()},
        {"endif without if", Program(kVs20).I(D3DSIO_ENDIF, {}).End()},
        {"endrep closes a loop",
         Program(kVs20).I(D3DSIO_LOOP, {Src(D3DSPR_LOOP, 0), Src(D3DSPR_CONSTINT, 0)}).I(D3DSIO_ENDREP, {}).End()},
        {"call to a missing label", Program(kVs20).I(D3DSIO_CALL, {l0}).I(D3DSIO_RET, {}).End()},
        {"recursion", Program(kVs20)
                          .I(D3DSIO_CALL, {l0})
                          .I(D3DSIO_RET, {})
                          .I(D3DSIO_LABEL, {l0})
                          .I(D3DSIO_CALL, {l0})
                          .I(D3DSIO_RET, {})
                          .End()},
        {"if on a float register", Program(kVs20).I(D3DSIO_IF, {r0}).I(D3DSIO_ENDIF, {}).End()},
        {"matrix rows past the constants", Program(kVs11).I(D3DSIO_M4x4, {oPos, v0, Src(D3DSPR_CONST, 253)}).End()},
        {"declared input twice", Program(kVs11).Dcl(0, 0, 0).Dcl(3, 0, 0).End()},
        {"mov to a0.y in 1.1", mov(kVs11, Dst(D3DSPR_ADDR, 0, 2), v0)},
    };
    for (const Case& c : cases) {
        std::string why;
        // A refusal has two parts: no program and a reason that is not empty. The label tells
        // which case failed.
        EXPECT_EQ(Compile(c.tokens, &why), nullptr) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
    // Comments and definitions are fine, in both versions.
    EXPECT_NE(Compile(Program(kVs11).Def(3, 1, 2, 3, 4).I(D3DSIO_MOV, {oPos, Src(D3DSPR_CONST, 3)}).End()), nullptr);
    // The comment token announces two tokens of body, which have to be skipped whatever they hold.
    EXPECT_NE(Compile({kVs20, D3DSHADER_COMMENT(2), 0x12345678, 0x9ABCDEF0, D3DVS_END()}), nullptr);
    // The five tokens of a mov program are counted up to and including the end token.
    EXPECT_EQ(ShaderTokenCount(mov(kVs11, oPos, v0).data(), 100), 5u);
    // With only the version token to look at there is no end to find, and the count is 0.
    EXPECT_EQ(ShaderTokenCount(Program(kVs11).t.data(), 1), 0u);
    // Literals that look like a comment token and like the end token are values, not structure.
    for (DWORD version : {kVs11, kVs20}) {
        // The first literal has the comment opcode, 0xFFFE, in its low half, and the second equals
        // the end token. A scan has to step over the four values of def as data, or it would stop
        // early or skip far ahead. The right count is 1 for the version, 6 for def, 3 for mov and
        // 1 for the end, 11 in all.
        const std::vector<DWORD> literals = Program(version)
                                                .I(D3DSIO_DEF, {Dst(D3DSPR_CONST, 0), 0x3F80FFFEu, D3DVS_END(), 0, 0})
                                                .I(D3DSIO_MOV, {oPos, Src(D3DSPR_CONST, 0)})
                                                .End();
        EXPECT_EQ(ShaderTokenCount(literals.data(), literals.size()), literals.size());
        EXPECT_NE(Compile(literals), nullptr);
    }
}

TEST(VertexProgram, ArithmeticMatchesItsDefinition) {
    const DWORD oPos = Dst(D3DSPR_RASTOUT, 0);
    const DWORD c0 = Src(D3DSPR_CONST, 0), c1 = Src(D3DSPR_CONST, 1), c2 = Src(D3DSPR_CONST, 2);
    struct Case {
        const char* what;
        DWORD version, op;
        std::vector<DWORD> sources;
        float expected[4];
    };
    // c0 = (1, -2, 3, 0.5), c1 = (4, 5, -6, 2), c2 = (0.25, 0.5, 0.75, 1)
    const Case cases[] = {
        {"add", kVs11, D3DSIO_ADD, {c0, c1}, {5, 3, -3, 2.5f}},
        {"sub", kVs11, D3DSIO_SUB, {c0, c1}, {-3, -7, 9, -1.5f}},
        {"mul", kVs11, D3DSIO_MUL, {c0, c1}, {4, -10, -18, 1}},
        {"mad", kVs11, D3DSIO_MAD, {c0, c1, c2}, {4.25f, -9.5f, -17.25f, 2}},
        {"dp3", kVs11, D3DSIO_DP3, {c0, c1}, {-24, -24, -24, -24}},
        {"dp4", kVs11, D3DSIO_DP4, {c0, c1}, {-23, -23, -23, -23}},
        {"min", kVs11, D3DSIO_MIN, {c0, c1}, {1, -2, -6, 0.5f}},
        {"max", kVs11, D3DSIO_MAX, {c0, c1}, {4, 5, 3, 2}},
        {"slt", kVs11, D3DSIO_SLT, {c0, c1}, {1, 1, 0, 1}},
        {"sge", kVs11, D3DSIO_SGE, {c0, c1}, {0, 0, 1, 0}},
        {"rcp of w", kVs11, D3DSIO_RCP, {c1}, {0.5f, 0.5f, 0.5f, 0.5f}},
        {"rsq of x", kVs11, D3DSIO_RSQ, {Src(D3DSPR_CONST, 1, kX)}, {0.5f, 0.5f, 0.5f, 0.5f}},
        {"exp", kVs11, D3DSIO_EXP, {Src(D3DSPR_CONST, 0, kY)}, {0.25f, 0.25f, 0.25f, 0.25f}},
        {"log", kVs11, D3DSIO_LOG, {Src(D3DSPR_CONST, 1, kX)}, {2, 2, 2, 2}},
        {"lit", kVs11, D3DSIO_LIT, {c2}, {1, 0.25f, 0.5f, 1}},
        {"dst", kVs11, D3DSIO_DST, {c0, c1}, {1, -10, 3, 2}},
        {"frc", kVs11, D3DSIO_FRC, {c0}, {0, 0, 0, 0.5f}},
        {"expp",
         kVs11,
         D3DSIO_EXPP,
         {Src(D3DSPR_CONST, 0, D3DVS_X_W | D3DVS_Y_W | D3DVS_Z_W | D3DVS_W_W)},
         {1, 0.5f, std::sqrt(2.0f), 1}},
        {"logp",
         kVs11,
         D3DSIO_LOGP,
         {Src(D3DSPR_CONST, 1, D3DVS_X_Z | D3DVS_Y_Z | D3DVS_Z_Z | D3DVS_W_Z)},
         {2, 1.5f, std::log2(6.0f), 1}},
        {"neg modifier", kVs11, D3DSIO_MOV, {Src(D3DSPR_CONST, 0, D3DVS_NOSWIZZLE, D3DSPSM_NEG)}, {-1, 2, -3, -0.5f}},
        {"swizzle",
         kVs11,
         D3DSIO_MOV,
         {Src(D3DSPR_CONST, 0, D3DVS_X_W | D3DVS_Y_Z | D3DVS_Z_Y | D3DVS_W_X)},
         {0.5f, 3, -2, 1}},
        {"abs", kVs20, D3DSIO_ABS, {c0}, {1, 2, 3, 0.5f}},
        {"abs modifier", kVs20, D3DSIO_MOV, {Src(D3DSPR_CONST, 1, D3DVS_NOSWIZZLE, D3DSPSM_ABSNEG)}, {-4, -5, -6, -2}},
        {"lrp", kVs20, D3DSIO_LRP, {c2, c0, c1}, {3.25f, 1.5f, 0.75f, 0.5f}},
        {"pow",
         kVs20,
         D3DSIO_POW,
         {Src(D3DSPR_CONST, 1, kX), Src(D3DSPR_CONST, 2, D3DVS_X_Y | D3DVS_Y_Y | D3DVS_Z_Y | D3DVS_W_Y)},
         {2, 2, 2, 2}},
        {"nrm", kVs20, D3DSIO_NRM, {Src(D3DSPR_CONST, 3)}, {0.6f, 0.8f, 0, 1}},
        {"sgn", kVs20, D3DSIO_SGN, {c1, Src(D3DSPR_TEMP, 1), Src(D3DSPR_TEMP, 2)}, {1, 1, -1, 1}},
    };
    for (const Case& c : cases) {
        Program p(c.version);
        // The destination is the first parameter, followed by the sources. The size of this list
        // goes into the opcode token, so it has to be complete before Op is called.
        std::vector<DWORD> ops{oPos};
        ops.insert(ops.end(), c.sources.begin(), c.sources.end());
        p.t.push_back(Op(c.version, c.op, unsigned(ops.size())));
        p.t.insert(p.t.end(), ops.begin(), ops.end());
        std::string why;
        auto prog = Compile(p.End(), &why);
        ASSERT_NE(prog, nullptr) << c.what << ": " << why;
        Registers r;
        // The fourth row is c3, which only the nrm case reads. The copy fills c0 to c3 and leaves
        // the rest zero.
        const float k[4][4] = {{1, -2, 3, 0.5f}, {4, 5, -6, 2}, {0.25f, 0.5f, 0.75f, 1}, {3, 4, 0, 5}};
        std::memcpy(r.c, k, sizeof k);
        VertexOutputs o = Execute(*prog, r);
        // The tolerance allows for rounding in operations such as pow, log and nrm.
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(o.position[i], c.expected[i], 1e-5f) << c.what << " component " << i;
    }
}

TEST(VertexProgram, MatrixMacrosAddressingAndOutputs) {
    const DWORD oPos = Dst(D3DSPR_RASTOUT, 0);
    // m4x4 with rows c4..c7, m3x3 into r0, relative reads through a0 (1.1: mov a0.x).
    auto prog = Compile(Program(kVs11)
                            .Dcl(D3DDECLUSAGE_POSITION, 0, 0)
                            .I(D3DSIO_M4x4, {oPos, Src(D3DSPR_INPUT, 0), Src(D3DSPR_CONST, 4)})
                            .I(D3DSIO_MOV, {Dst(D3DSPR_ADDR, 0, 1), Src(D3DSPR_CONST, 0, kX)})
                            .I(D3DSIO_MOV, {Dst(D3DSPR_ATTROUT, 0), Src(D3DSPR_CONST, 1) | D3DVS_ADDRMODE_RELATIVE})
                            .I(D3DSIO_M3x2, {Dst(D3DSPR_TEXCRDOUT, 3, 0x3), Src(D3DSPR_INPUT, 0), Src(D3DSPR_CONST, 4)})
                            .I(D3DSIO_MOV, {Dst(D3DSPR_ATTROUT, 1), Src(D3DSPR_CONST, 1, D3DVS_NOSWIZZLE, D3DSPSM_NEG)})
                            .End());
    ASSERT_NE(prog, nullptr);
    Registers r;
    // The input is a point with w = 1, so the last matrix row adds its 1 to the dot product in
    // position.w.
    r.v[0][0] = 1, r.v[0][1] = 2, r.v[0][2] = 3, r.v[0][3] = 1;
    r.c[0][0] = 2.7f;  // a0.x = floor(2.7) = 2 -> c3
    // The copy below puts these rows in c4 to c7. Should a0.x round to 3 instead of taking the
    // floor, the relative read would hit c4 and diffuse.x would be 1, not 0.25.
    const float rows[4][4] = {{1, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 3, 0}, {10, 20, 30, 1}};
    std::memcpy(r.c[4], rows, sizeof rows);
    // z lies above 1 and w below 0, so that the clamping of colours shows at both ends.
    r.c[3][0] = 0.25f, r.c[3][1] = 0.5f, r.c[3][2] = 2.0f, r.c[3][3] = -1.0f;
    VertexOutputs o = Execute(*prog, r);
    // (1, 2, 3, 1) · column j of rows c4..c7 taken as dot products with each row.
    EXPECT_FLOAT_EQ(o.position[0], 1);
    EXPECT_FLOAT_EQ(o.position[1], 4);
    EXPECT_FLOAT_EQ(o.position[2], 9);
    EXPECT_FLOAT_EQ(o.position[3], 10 + 40 + 90 + 1);
    EXPECT_FLOAT_EQ(o.diffuse[0], 0.25f);
    EXPECT_FLOAT_EQ(o.diffuse[2], 1.0f);  // colours are clamped
    EXPECT_FLOAT_EQ(o.diffuse[3], 0.0f);
    // The m3x2 writes two components from c4 and c5: 1 * 1 = 1 and 2 * 2 = 4.
    EXPECT_FLOAT_EQ(o.texcoord[3][0], 1);
    EXPECT_FLOAT_EQ(o.texcoord[3][1], 4);
    EXPECT_FLOAT_EQ(o.specular[0], 0.0f);  // negated c1 = 0, clamped
}

TEST(VertexProgram, StaticFlowControl) {
    const DWORD r0 = Dst(D3DSPR_TEMP, 0), r0s = Src(D3DSPR_TEMP, 0), one = Src(D3DSPR_CONST, 0);
    const DWORD oPos = Dst(D3DSPR_RASTOUT, 0), aL = Src(D3DSPR_LOOP, 0);
    // In 2.0 a relative source takes two tokens: the constant with the relative flag, then the
    // register that holds the index.
    auto relAL = [](unsigned base) {
        return std::vector<DWORD>{Src(D3DSPR_CONST, base) | D3DVS_ADDRMODE_RELATIVE, Reg(D3DSPR_LOOP, 0)};
    };
    Program p(kVs20);
    p.Def(0, 1, 1, 1, 1).I(D3DSIO_DEFI, {Dst(D3DSPR_CONSTINT, 0), 3, 10, 2, 0});  // 3 iterations: aL = 10, 12, 14
    p.I(D3DSIO_MOV, {r0, Src(D3DSPR_CONST, 1)});
    p.I(D3DSIO_LOOP, {aL, Src(D3DSPR_CONSTINT, 0)});
    {
        auto src = relAL(0);
        // The length is 4, not 3, because the relative source counts as two tokens: destination,
        // r0, c0[aL] and aL.
        p.t.push_back(Op(kVs20, D3DSIO_ADD, 4));
        p.t.insert(p.t.end(), {r0, r0s});
        p.t.insert(p.t.end(), src.begin(), src.end());
    }
    p.I(D3DSIO_ENDLOOP, {});
    // The count comes from the registers of each case, unlike i0, which the program defines
    // itself.
    p.I(D3DSIO_REP, {Src(D3DSPR_CONSTINT, 1)});  // i1.x times
    p.I(D3DSIO_ADD, {r0, r0s, one});
    p.I(D3DSIO_ENDREP, {});
    p.I(D3DSIO_IF, {Src(D3DSPR_CONSTBOOL, 0)});
    p.I(D3DSIO_ADD, {r0, r0s, Src(D3DSPR_CONST, 2)});
    p.I(D3DSIO_ELSE, {});
    p.I(D3DSIO_CALLNZ, {Src(D3DSPR_LABEL, 1), Src(D3DSPR_CONSTBOOL, 1)});
    p.I(D3DSIO_ENDIF, {});
    p.I(D3DSIO_CALL, {Src(D3DSPR_LABEL, 2)});
    p.I(D3DSIO_MOV, {oPos, r0s});
    // This ret ends the main program, so the two subroutines below run only when called.
    p.I(D3DSIO_RET, {});
    p.I(D3DSIO_LABEL, {Src(D3DSPR_LABEL, 1)}).I(D3DSIO_ADD, {r0, r0s, Src(D3DSPR_CONST, 3)}).I(D3DSIO_RET, {});
    p.I(D3DSIO_LABEL, {Src(D3DSPR_LABEL, 2)}).I(D3DSIO_MUL, {r0, r0s, Src(D3DSPR_CONST, 4)}).I(D3DSIO_RET, {});
    std::string why;
    auto prog = Compile(p.End(), &why);
    ASSERT_NE(prog, nullptr) << why;
    // The cases trace as (7 + 0 + 100) * 2 = 214, (7 + 2 + 1000) * 2 = 2018 and (7 + 1) * 2 = 16.
    // The last one takes the else branch but skips the conditional call.
    struct Case {
        int rep;
        BOOL b0, b1;
        float expected;
    };
    // start 0; loop adds c10 + c12 + c14 = 1 + 2 + 4 = 7; rep adds 1 each; if b0
    // adds 100, else b1 calls l1 adding 1000; l2 doubles.
    const Case cases[] = {{0, TRUE, FALSE, 214}, {2, FALSE, TRUE, 2018}, {1, FALSE, FALSE, 16}};
    for (const Case& c : cases) {
        Registers r;
        r.c[10][0] = 1, r.c[12][0] = 2, r.c[14][0] = 4;
        r.c[11][0] = r.c[13][0] = 1000;  // would show a wrong step
        r.c[2][0] = 100, r.c[3][0] = 1000, r.c[4][0] = 2;
        r.i[1][0] = c.rep;
        r.b[0] = c.b0;
        r.b[1] = c.b1;
        // If this 5 were used instead of the defined 1, the second case would give (7 + 10 + 1000)
        // * 2 = 2034.
        r.c[0][0] = 5;  // overridden by the program's def
        EXPECT_FLOAT_EQ(Execute(*prog, r).position[0], c.expected) << c.rep << c.b0 << c.b1;
    }
}

TEST(VertexProgram, TransformProgramDrawsWhatFixedFunctionDraws) {
    // A perspective view of a few triangles through world · view · projection.
    D3DMATRIX world = Identity(), view = Identity(), proj{};
    world._11 = std::cos(0.3f), world._13 = -std::sin(0.3f), world._31 = std::sin(0.3f), world._33 = std::cos(0.3f);
    // Moves the triangles to depths of about 3.9 to 7.5, between the near plane at 1 and the far
    // plane at 100.
    view._43 = 5;
    float zn = 1, zf = 100, h = 1 / std::tan(0.5f), w = h * 0.75f;
    // Vectors are rows here, so _34 = 1 copies the view depth into w. A point at depth 5 ends at
    // (100 / 99) * (5 - 1) / 5, about 0.81. The factor 0.75 in w is the target's 48 / 64.
    proj._11 = w, proj._22 = h, proj._33 = zf / (zf - zn), proj._34 = 1, proj._43 = -zn * zf / (zf - zn);
    std::vector<XyzVertex> tris = {{-1, -1, 0, 0xFFFF0000}, {0, 1, 0.5f, 0xFF00FF00}, {1, -1, 0, 0xFF0000FF},
                                   {-2, 0, 2, 0xFFFFFF00},  {-1, 1, 2, 0xFF00FFFF},   {0.5f, 0, -1, 0xFFFF00FF}};
    auto multiply = [](const D3DMATRIX& a, const D3DMATRIX& b) {
        // The sums accumulate into r, so it has to start at zero.
        D3DMATRIX r{};
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
        return r;
    };
    // With row vectors the world matrix comes first and the projection last; another order would
    // give another picture.
    D3DMATRIX wvp = multiply(multiply(world, view), proj);

    Target fixed(64, 48);
    fixed.state->world = world;
    fixed.state->view = view;
    fixed.state->projection = proj;
    fixed.state->renderState[D3DRS_CULLMODE] = D3DCULL_NONE;
    DrawUp(fixed.pipeline, *fixed.state, kXyzFvf, D3DPT_TRIANGLELIST, 2, tris);

    Target shaded(64, 48);
    auto prog = Compile(Program(kVs11)
                            .Dcl(D3DDECLUSAGE_POSITION, 0, 0)
                            .Dcl(D3DDECLUSAGE_COLOR, 0, 1)
                            .I(D3DSIO_M4x4, {Dst(D3DSPR_RASTOUT, 0), Src(D3DSPR_INPUT, 0), Src(D3DSPR_CONST, 0)})
                            .I(D3DSIO_MOV, {Dst(D3DSPR_ATTROUT, 0), Src(D3DSPR_INPUT, 1)})
                            .End());
    ASSERT_NE(prog, nullptr);
    shaded.state->vertexShader = prog;
    // m4x4 takes the dot product of the position with each constant register, while a row vector
    // is multiplied by the matrix's columns. Each register therefore has to hold a column.
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) shaded.state->vsConstantsF[row][col] = wvp.m[col][row];  // transposed
    shaded.state->renderState[D3DRS_CULLMODE] = D3DCULL_NONE;
    DrawUp(shaded.pipeline, *shaded.state, kXyzFvf, D3DPT_TRIANGLELIST, 2, tris);

    int drawn = 0;
    for (UINT y = 0; y < 48; ++y)
        for (UINT x = 0; x < 64; ++x) {
            // Colour and depth have to be equal, with no tolerance, and the first pixel that
            // differs ends the test.
            ASSERT_EQ(fixed.Color(x, y), shaded.Color(x, y)) << x << "," << y;
            ASSERT_EQ(fixed.Depth(x, y), shaded.Depth(x, y)) << x << "," << y;
            drawn += fixed.Color(x, y) != 0;
        }
    // Two empty pictures would agree as well, so a minimum of coloured pixels is required.
    EXPECT_GT(drawn, 100);
}

TEST(VertexProgram, Version3OutputsPredicatesAndDynamicFlow) {
    const DWORD r0 = Dst(D3DSPR_TEMP, 0), r0s = Src(D3DSPR_TEMP, 0), r1 = Dst(D3DSPR_TEMP, 1);
    const DWORD r1s = Src(D3DSPR_TEMP, 1), aL = Src(D3DSPR_LOOP, 0), p0 = Dst(D3DSPR_PREDICATE, 0);
    const DWORD c0 = Src(D3DSPR_CONST, 0), c1 = Src(D3DSPR_CONST, 1), c2 = Src(D3DSPR_CONST, 2);
    Program p(kVs30);
    // Version 3 outputs get their meaning from declarations. Texture coordinates 0 and 1 share o1,
    // and the second arrives in o1.zw but is read back as the x and y of its own set.
    p.Dcl(D3DDECLUSAGE_POSITION, 0, 0)
        .Dcl(D3DDECLUSAGE_POSITION, 0, 0, D3DSPR_OUTPUT)
        .Dcl(D3DDECLUSAGE_TEXCOORD, 0, 1, D3DSPR_OUTPUT, 0x3)  // o1.xy
        .Dcl(D3DDECLUSAGE_TEXCOORD, 1, 1, D3DSPR_OUTPUT, 0xC)  // o1.zw, packed beside it
        .Dcl(D3DDECLUSAGE_TEXCOORD, 2, 2, D3DSPR_OUTPUT)       // o2..o4 written through aL
        .Dcl(D3DDECLUSAGE_TEXCOORD, 3, 3, D3DSPR_OUTPUT)
        .Dcl(D3DDECLUSAGE_TEXCOORD, 4, 4, D3DSPR_OUTPUT)
        .Dcl(D3DDECLUSAGE_COLOR, 0, 5, D3DSPR_OUTPUT)
        .Dcl(D3DDECLUSAGE_FOG, 0, 6, D3DSPR_OUTPUT, 0x1)
        .DclSampler(0);
    p.DefI(0, 3, 2, 1, 0);         // aL = 2, 3, 4
    p.Def(3, 0.25f, 0.75f, 0, 0);  // where texldl reads
    p.I(D3DSIO_MOV, {Dst(D3DSPR_OUTPUT, 0), Src(D3DSPR_INPUT, 0)});
    // p0 = c0 < c1 per component, then a predicated move over (9, 9, 9, 9).
    p.I(D3DSIO_SETP, {p0, c0, c1}, D3DSPC_LT);
    p.I(D3DSIO_MOV, {r0, c2});
    p.P(D3DSIO_MOV, Src(D3DSPR_PREDICATE, 0), {r0, c1});
    // Replicates p0.x and negates it. Since 1 < 2 holds, the add is skipped; if it ran, w would
    // become 18.
    p.P(D3DSIO_ADD, Src(D3DSPR_PREDICATE, 0, kX, D3DSPSM_NOT), {Dst(D3DSPR_TEMP, 0, 0x8), r0s, c2});
    p.I(D3DSIO_MOV, {Dst(D3DSPR_OUTPUT, 1, 0x3), r0s});
    p.I(D3DSIO_MOV, {Dst(D3DSPR_OUTPUT, 1, 0xC), r0s});
    // o[aL] = aL as a number, counted in r1: a loop that writes its outputs relatively.
    p.I(D3DSIO_MOV, {r1, Src(D3DSPR_CONST, 4)});
    p.I(D3DSIO_LOOP, {aL, Src(D3DSPR_CONSTINT, 0)});
    // r1 starts from c4 = 0 and gains c5 = 1 a turn, so o2, o3 and o4 receive 1, 2 and 3.
    p.I(D3DSIO_ADD, {r1, r1s, Src(D3DSPR_CONST, 5)});
    // Three parameter tokens: the destination, the register that indexes it, and the source.
    p.t.push_back(Op(kVs30, D3DSIO_MOV, 3));
    p.t.insert(p.t.end(), {Dst(D3DSPR_OUTPUT, 0) | D3DVS_ADDRMODE_RELATIVE, Reg(D3DSPR_LOOP, 0), r1s});
    p.I(D3DSIO_ENDLOOP, {});
    // A loop left by breakc once r0.w passes 20: adds 10 each time (19 -> 29 -> break).
    p.I(D3DSIO_REP, {Src(D3DSPR_CONSTINT, 1)});
    // The test comes before the add: 9 and 19 do not exceed 20, 29 does. Without the break all
    // five turns would run and leave 59.
    p.I(D3DSIO_BREAKC, {Src(D3DSPR_TEMP, 0, kW), Src(D3DSPR_CONST, 6, kX)}, D3DSPC_GT);
    p.I(D3DSIO_ADD, {Dst(D3DSPR_TEMP, 0, 0x8), r0s, Src(D3DSPR_CONST, 6, kY)});
    p.I(D3DSIO_ENDREP, {});
    // After the loop 29 >= 20 holds, so the fog is r0.w. The other branch would write 9.
    p.I(D3DSIO_IFC, {Src(D3DSPR_TEMP, 0, kW), Src(D3DSPR_CONST, 6, kX)}, D3DSPC_GE);
    p.I(D3DSIO_MOV, {Dst(D3DSPR_OUTPUT, 6, 0x1), Src(D3DSPR_TEMP, 0, kW)});
    p.I(D3DSIO_ELSE, {});
    p.I(D3DSIO_MOV, {Dst(D3DSPR_OUTPUT, 6, 0x1), c2});
    p.I(D3DSIO_ENDIF, {});
    // texldl takes the level of detail from the source's w, which is 0 in c3.
    p.I(D3DSIO_TEXLDL, {Dst(D3DSPR_OUTPUT, 5), Src(D3DSPR_CONST, 3), Src(D3DSPR_SAMPLER, 0)});
    std::string why;
    auto prog = Compile(p.End(), &why);
    ASSERT_NE(prog, nullptr) << why;

    // A 2 x 1 texture: texldl at u = 0.25 reads the left texel.
    auto level = MakeSurface(D3DFMT_A8R8G8B8, 2, 1);
    // The left texel has red 0x33 and blue 0x99, and the right one is white, so a read from the
    // wrong side gives 1 in each channel.
    const uint32_t texels[2] = {0xFF336699u, 0xFFFFFFFFu};
    std::memcpy(level->Row(0), texels, sizeof texels);
    TextureStorage texture{D3DFMT_A8R8G8B8, {level}};
    SamplerSetup samplers[4];
    // The sampler holds a plain pointer, so the texture has to outlive the run. Only s0 is set,
    // the one sampler the program declares.
    samplers[0].texture = &texture;

    Registers r;
    r.v[0][0] = 7, r.v[0][3] = 1;
    // Seven rows for c0 to c6. The empty row clears c3 in the registers, but the program reads the
    // value from its own def.
    const float k[7][4] = {{1, 5, 3, 8}, {2, 4, 6, 8}, {9, 9, 9, 9}, {}, {0, 0, 0, 0}, {1, 1, 1, 1}, {20, 10, 0, 0}};
    std::memcpy(r.c, k, sizeof k);
    r.i[1][0] = 5;
    VertexOutputs o;
    // Calls the interpreter directly, because Execute passes no samplers.
    RunVertexProgram(*prog, r.v, {r.c, r.i, r.b, samplers}, &o);
    EXPECT_FLOAT_EQ(o.position[0], 7);
    // p0 = (1 < 2, 5 < 4, 3 < 6, 8 < 8) = (T, F, T, F): x and z from c1; w, where !p0.x fails, keeps 9.
    EXPECT_FLOAT_EQ(o.texcoord[0][0], 2);
    EXPECT_FLOAT_EQ(o.texcoord[0][1], 9);
    EXPECT_FLOAT_EQ(o.texcoord[1][0], 6);  // o1.z
    EXPECT_FLOAT_EQ(o.texcoord[1][1], 9);  // o1.w, before the loop added to r0.w
    for (int t = 2; t <= 4; ++t) EXPECT_FLOAT_EQ(o.texcoord[t][0], float(t - 1)) << t;
    EXPECT_FLOAT_EQ(o.fog, 29);  // 9 + 10 + 10, then breakc
    EXPECT_NEAR(o.diffuse[0], 0x33 / 255.0f, 1e-6f);
    EXPECT_NEAR(o.diffuse[2], 0x99 / 255.0f, 1e-6f);
    // The shared register keeps its layout: o1.z is still component 2, while texture coordinate 1
    // shows the same 6 as its x.
    EXPECT_FLOAT_EQ(o.outputs[1][2], 6);  // the o registers stay as written
}

// Random arithmetic programs (a fixed seed): a batch of vertices side by side
// gives each vertex the bits it gets alone, whatever its neighbours hold,
// through every operation, swizzle, modifier, mask and relative read.
TEST(VertexProgram, BatchesGiveEachVertexWhatItGetsAlone) {
    std::mt19937 rng(12);
    auto pick = [&](unsigned n) { return unsigned(rng() % n); };
    const DWORD ops[] = {D3DSIO_ADD, D3DSIO_SUB,  D3DSIO_MUL,  D3DSIO_MIN,  D3DSIO_MAX,  D3DSIO_SLT, D3DSIO_SGE,
                         D3DSIO_MAD, D3DSIO_LRP,  D3DSIO_RCP,  D3DSIO_RSQ,  D3DSIO_DP3,  D3DSIO_DP4, D3DSIO_EXP,
                         D3DSIO_LOG, D3DSIO_FRC,  D3DSIO_ABS,  D3DSIO_POW,  D3DSIO_CRS,  D3DSIO_NRM, D3DSIO_LIT,
                         D3DSIO_DST, D3DSIO_EXPP, D3DSIO_LOGP, D3DSIO_M4x4, D3DSIO_M3x3, D3DSIO_MOVA};
    // Counts sources only. The matrix and two-operand instructions fall to the default, and the
    // destination is added separately.
    auto operands = [](DWORD op) {
        switch (op) {
        case D3DSIO_MAD:
        case D3DSIO_LRP: return 3;
        case D3DSIO_RCP:
        case D3DSIO_RSQ:
        case D3DSIO_EXP:
        case D3DSIO_LOG:
        case D3DSIO_FRC:
        case D3DSIO_ABS:
        case D3DSIO_NRM:
        case D3DSIO_LIT:
        case D3DSIO_EXPP:
        case D3DSIO_LOGP:
        case D3DSIO_MOVA: return 1;
        default: return 2;
        }
    };
    const DWORD swizzles[] = {D3DVS_NOSWIZZLE, kX, kY, kZ, kW, D3DVS_X_W | D3DVS_Y_Z | D3DVS_Z_Y | D3DVS_W_X};
    int programs = 0;
    for (int round = 0; round < 200; ++round) {
        Program p(kVs20);
        p.Dcl(D3DDECLUSAGE_POSITION, 0, 0).Dcl(D3DDECLUSAGE_NORMAL, 0, 1).Dcl(D3DDECLUSAGE_TEXCOORD, 0, 2);
        // Writes r0 to r3 before the random part, so no instruction reads a temporary that was
        // never set. r3 repeats v0, as 3 % 3 = 0.
        for (unsigned t = 0; t < 4; ++t) p.I(D3DSIO_MOV, {Dst(D3DSPR_TEMP, t), Src(D3DSPR_INPUT, t % 3)});
        p.I(D3DSIO_MOVA, {Dst(D3DSPR_ADDR, 0, 1), Src(D3DSPR_INPUT, 2, kX)});
        auto source = [&](bool matrix) -> std::vector<DWORD> {
            // A quarter of the sources are negated. Of the rest one in six takes the absolute
            // value, which is an eighth of all.
            const DWORD mod = pick(4) == 0 ? D3DSPSM_NEG : pick(6) == 0 ? D3DSPSM_ABS : 0;
            const DWORD swz = swizzles[pick(std::size(swizzles))];
            // A matrix operand is a block of constant rows, so it comes from c0 to c11 and is not
            // read relatively. With four rows it reaches c14 at most.
            switch (matrix ? 2 : pick(4)) {
            case 0: return {Src(D3DSPR_TEMP, pick(4), swz, mod)};
            case 1: return {Src(D3DSPR_INPUT, pick(3), swz, mod)};
            case 2: return {Src(D3DSPR_CONST, pick(12), swz, mod)};
            default:  // c[a0.x + k], which differs from vertex to vertex
                return {Src(D3DSPR_CONST, pick(8), swz, mod) | D3DVS_ADDRMODE_RELATIVE, Reg(D3DSPR_ADDR, 0) | kX};
            }
        };
        for (int i = 0; i < 12; ++i) {
            const DWORD op = ops[pick(std::size(ops))];
            const bool matrix = op == D3DSIO_M4x4 || op == D3DSIO_M3x3;
            std::vector<DWORD> tokens;
            if (op == D3DSIO_MOVA) {
                tokens = {Dst(D3DSPR_ADDR, 0, 1)};
            } else {
                // 1 + pick(15) runs from 1 to 15, so the mask is never empty. The matrix forms
                // need a fixed one, xyzw for m4x4 and xyz for m3x3.
                DWORD mask = matrix ? (op == D3DSIO_M4x4 ? 0xFu : 0x7u) : 1 + pick(15);
                // crs cannot write w. Dropping that bit turns a mask of 8 into 0, which is then
                // replaced by xyz.
                if (op == D3DSIO_CRS) mask &= 7, mask = mask ? mask : 7;
                tokens = {Dst(D3DSPR_TEMP, pick(4), mask) | (pick(4) == 0 ? D3DSPDM_SATURATE : 0)};
            }
            for (int k = 0; k < operands(op); ++k) {
                const std::vector<DWORD> s = source(matrix && k == 1);
                tokens.insert(tokens.end(), s.begin(), s.end());
            }
            // The length is the number of tokens, not of operands: an add with one relative source
            // has 1 + 1 + 2 = 4.
            p.t.push_back(Op(p.version, op, unsigned(tokens.size())));
            p.t.insert(p.t.end(), tokens.begin(), tokens.end());
        }
        // Each temporary goes to an output of its own, so a difference in any of the four can
        // reach the comparison.
        p.I(D3DSIO_MOV, {Dst(D3DSPR_RASTOUT, 0), Src(D3DSPR_TEMP, 0)});
        p.I(D3DSIO_MOV, {Dst(D3DSPR_ATTROUT, 0), Src(D3DSPR_TEMP, 1)});
        p.I(D3DSIO_MOV, {Dst(D3DSPR_TEXCRDOUT, 0), Src(D3DSPR_TEMP, 2)});
        p.I(D3DSIO_MOV, {Dst(D3DSPR_TEXCRDOUT, 1), Src(D3DSPR_TEMP, 3)});
        auto prog = Compile(p.End());
        // The generator can produce a combination that the compiler refuses. Such a round is
        // skipped, and the count at the end makes sure that enough programs ran.
        if (!prog) continue;
        ++programs;
        Registers r;
        std::uniform_real_distribution<float> value(-4, 4);
        // One value in eight is exactly -1, 0 or 1, which reaches cases such as division by zero
        // and equal operands. All 256 constants are filled, because relative reads can land beyond
        // c11.
        for (auto& c : r.c)
            for (float& x : c) x = pick(8) == 0 ? float(pick(3)) - 1 : value(rng);
        constexpr int kBatch = ProgramRunner::kBatch;
        float batch[16][4][kBatch] = {};
        float alone[kBatch][16][4] = {};
        // The batch is laid out by register, component and lane, the single vertices by lane
        // first. One assignment stores the same number in both, so the inputs are identical. Only
        // v0 to v2 are declared, and the rest stay zero.
        for (int l = 0; l < kBatch; ++l)
            for (int reg = 0; reg < 3; ++reg)
                for (int c = 0; c < 4; ++c)
                    batch[reg][c][l] = alone[l][reg][c] = pick(8) == 0 ? float(pick(3)) - 1 : value(rng);
        ProgramRunner runner(*prog, {r.c, r.i, r.b});
        VertexOutputs together[kBatch];
        // The same runner handles the full batch and then each vertex in turn, so anything carried
        // over from one run to the next could show as a difference.
        runner.RunBatch(batch, kBatch, together);
        for (int l = 0; l < kBatch; ++l) {
            VertexOutputs o;
            runner.Run(alone[l], &o);
            EXPECT_TRUE(SameOutputs(*prog, together[l], o)) << "program " << round << ", vertex " << l;
        }
    }
    // Guards against a test that passes because nearly every program was refused: more than 150 of
    // the 200 have to run.
    EXPECT_GT(programs, 150);
}
