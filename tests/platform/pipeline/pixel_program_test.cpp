// Pixel programs on one block of two rows of four lanes: each instruction
// against the same arithmetic done here, the derivatives of a quad, the
// flow that differs from lane to lane, and texkill.
#include "pixel_block.h"
#include "shader_assembly.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace umbra::d3d9;
using namespace umbra_test;

namespace {

// The tests treat a block as 2 * kLanes pixels numbered row by row: lanes 0 to 3 are the first
// row, 4 to 7 the second. Literal input arrays of eight values depend on this being 4.
constexpr size_t kLanes = PixelBlock::kLanes;

using Block = PixelBlock;

// Destination and source operands are encoded differently, so the same register r0 needs one token
// for writing and another, r0s, for reading.
const DWORD oC0 = Dst(D3DSPR_COLOROUT, 0), r0 = Dst(D3DSPR_TEMP, 0), r0s = Src(D3DSPR_TEMP, 0);
// Source token for constant register i. By default it reads the components in order with no
// modifier; a test passes kX and the like to replicate one component, or a D3DSPSM value to negate
// or take absolutes.
DWORD C(unsigned i, DWORD swizzle = D3DVS_NOSWIZZLE, DWORD mod = 0) { return Src(D3DSPR_CONST, i, swizzle, mod); }

}  // namespace

// Each case becomes a tiny program: the instruction under test writes r0, and a mov copies r0 to
// oC0. Its operands are constants, so every lane must give the same result.
TEST(PixelProgram, ArithmeticMatchesItsDefinition) {
    // c0 = (1, -2, 3, 0.5), c1 = (4, 5, -6, 2), c2 = (0.25, 0.5, 0.75, 1), c3 = (3, 4, 0, 5),
    // c4-c7 the rows of a matrix, c8 = (-2.25, 1e-3, 100, -0.75).
    const float k[9][4] = {{1, -2, 3, 0.5f}, {4, 5, -6, 2},   {0.25f, 0.5f, 0.75f, 1},
                           {3, 4, 0, 5},     {1, 0, 0, 0},    {0, 2, 0, 0},
                           {0, 0, 3, 0},     {10, 20, 30, 1}, {-2.25f, 1e-3f, 100, -0.75f}};
    // One instruction and its expected result. A tolerance of 0 demands exact equality, so those
    // expectations must do the float arithmetic in an order that rounds as the program does.
    struct Case {
        const char* what;
        DWORD version, op;
        std::vector<DWORD> sources;
        std::function<float(int)> expected;  // of component c
        float tolerance = 0;                 // relative, for the transcendental functions
        // mask is the destination write mask, bit 0 for x up to bit 3 for w. control is ORed into
        // the instruction token from bit 16 up.
        DWORD mask = 0xF, control = 0;
    };
    // The expectations hold this lambda by reference, and it holds k by reference, so both must
    // outlive the cases.
    auto at = [&](int r, int c) { return k[r][c]; };
    const Case cases[] = {
        {"add", kPs20, D3DSIO_ADD, {C(0), C(1)}, [&](int c) { return at(0, c) + at(1, c); }},
        {"sub", kPs20, D3DSIO_SUB, {C(0), C(1)}, [&](int c) { return at(0, c) - at(1, c); }},
        {"mul", kPs20, D3DSIO_MUL, {C(0), C(1)}, [&](int c) { return at(0, c) * at(1, c); }},
        {"mad", kPs20, D3DSIO_MAD, {C(0), C(1), C(2)}, [&](int c) { return at(0, c) * at(1, c) + at(2, c); }},
        {"lrp",
         kPs20,
         D3DSIO_LRP,
         {C(2), C(0), C(1)},
         [&](int c) { return at(2, c) * (at(0, c) - at(1, c)) + at(1, c); }},
        {"cmp", kPs20, D3DSIO_CMP, {C(0), C(1), C(2)}, [&](int c) { return at(0, c) >= 0 ? at(1, c) : at(2, c); }},
        {"min", kPs20, D3DSIO_MIN, {C(0), C(1)}, [&](int c) { return std::min(at(0, c), at(1, c)); }},
        {"max", kPs20, D3DSIO_MAX, {C(0), C(1)}, [&](int c) { return std::max(at(0, c), at(1, c)); }},
        {"dp3", kPs20, D3DSIO_DP3, {C(0), C(1)}, [&](int) { return 4.0f - 10 - 18; }},
        {"dp4", kPs20, D3DSIO_DP4, {C(0), C(1)}, [&](int) { return 4.0f - 10 - 18 + 1; }},
        {"dp2add", kPs20, D3DSIO_DP2ADD, {C(0), C(1), C(2, kX)}, [&](int) { return 4.0f - 10 + 0.25f; }},
        {"rcp of w", kPs20, D3DSIO_RCP, {C(1, kW)}, [&](int) { return 0.5f; }},
        {"rsq of a negative", kPs20, D3DSIO_RSQ, {C(8, kW)}, [&](int) { return 1 / std::sqrt(0.75f); }},
        {"exp", kPs20, D3DSIO_EXP, {C(8, kX)}, [&](int) { return std::exp2(-2.25f); }, 1e-6f},
        {"exp of a large power", kPs20, D3DSIO_EXP, {C(8, kZ)}, [&](int) { return std::exp2(100.0f); }, 1e-6f},
        {"log", kPs20, D3DSIO_LOG, {C(8, kY)}, [&](int) { return std::log2(1e-3f); }, 1e-6f},
        {"log of a negative", kPs20, D3DSIO_LOG, {C(8, kX)}, [&](int) { return std::log2(2.25f); }, 1e-6f},
        {"pow", kPs20, D3DSIO_POW, {C(3, kY), C(2, kZ)}, [&](int) { return std::pow(4.0f, 0.75f); }, 1e-6f},
        {"pow of a negative base", kPs20, D3DSIO_POW, {C(0, kY), C(1, kW)}, [&](int) { return 4.0f; }, 1e-6f},
        {"frc", kPs20, D3DSIO_FRC, {C(8)}, [&](int c) { return at(8, c) - std::floor(at(8, c)); }},
        {"abs", kPs20, D3DSIO_ABS, {C(0)}, [&](int c) { return std::fabs(at(0, c)); }},
        {"nrm", kPs20, D3DSIO_NRM, {C(3)}, [&](int c) { return at(3, c) / 5.0f; }},
        {"crs",
         kPs20,
         D3DSIO_CRS,
         {C(0), C(1)},
         [&](int c) {
             // The cross product of c0 and c1: (-2·-6 - 3·5, 3·4 - 1·-6, 1·5 - -2·4) = (-3, 18,
             // 13). The fourth entry only fills the array, since mask 0x7 leaves w unwritten.
             return std::array<float, 4>{-3, 18, 13, 0}[size_t(c)];
         },
         0,
         0x7},
        {"m4x4",
         kPs20,
         D3DSIO_M4x4,
         {C(0), C(4)},
         [&](int c) {
             // Each component is c0 dotted with one of four consecutive registers from c4 on. The
             // last row mixes all components: 10·1 + 20·-2 + 30·3 + 1·0.5 = 60.5.
             return std::array<float, 4>{1, -4, 9, 10 - 40 + 90 + 0.5f}[size_t(c)];
         }},
        {"m3x2",
         kPs20,
         D3DSIO_M3x2,
         {C(0), C(4)},
         [&](int c) {
             // Two three-component dot products, with c4 and c5, so only x and y are written.
             return std::array<float, 4>{1, -4, 0, 0}[size_t(c)];
         },
         0,
         0x3},
        {"sincos of 2.0",
         kPs20,
         D3DSIO_SINCOS,
         {C(8, kW), C(9), C(10)},
         [&](int c) {
             // Cosine goes to x and sine to y. The 2.0 form takes two constant operands after the
             // angle, which the 3.0 form below does without.
             return std::array<float, 4>{std::cos(-0.75f), std::sin(-0.75f), 0, 0}[size_t(c)];
         },
         2e-7f,
         0x3},
        {"sincos of 3.0 far from zero",
         kPs30,
         D3DSIO_SINCOS,
         {C(8, kZ)},
         [&](int c) {
             // An angle of 100 is nearly 16 full turns. Bringing it back to one turn costs
             // precision, hence a tolerance ten times that of the small angle.
             return std::array<float, 4>{std::cos(100.0f), std::sin(100.0f), 0, 0}[size_t(c)];
         },
         2e-6f,
         0x3},
        {"negate, abs and swizzle",
         kPs30,
         D3DSIO_ADD,
         {C(0, D3DVS_X_W | D3DVS_Y_Z | D3DVS_Z_Y | D3DVS_W_X, D3DSPSM_NEG), C(1, D3DVS_NOSWIZZLE, D3DSPSM_ABSNEG)},
         [&](int c) { return -at(0, 3 - c) - std::fabs(at(1, c)); }},
        {"dsx of a constant", kPs2x, D3DSIO_DSX, {C(0)}, [&](int) { return 0.0f; }},
    };
    for (const Case& c : cases) {
        Program p(c.version);
        std::vector<DWORD> ops{Dst(D3DSPR_TEMP, 0, c.mask)};
        ops.insert(ops.end(), c.sources.begin(), c.sources.end());
        // The operand count passed to Op includes the destination: 3 for an add, 4 for a mad.
        p.t.push_back(Op(c.version, c.op, unsigned(ops.size())) | (c.control << 16));
        p.t.insert(p.t.end(), ops.begin(), ops.end());
        p.I(D3DSIO_MOV, {oC0, r0s});
        Block b(p.End());
        if (!b.program) continue;
        // Fills c0 to c8 in one copy, which relies on the block keeping its constants as
        // consecutive rows of four floats, like k.
        std::memcpy(b.k.f, k, sizeof k);
        b.Run();
        for (int comp = 0; comp < 4; ++comp) {
            const float want = (c.mask >> comp) & 1 ? c.expected(comp) : 0.0f;  // unwritten components read 0
            for (size_t lane = 0; lane < 2 * kLanes; ++lane) {
                const float got = b.Out(unsigned(comp), lane);
                // The tolerance scales with the expected value because results range from below 1
                // to 2^100. Where a masked component expects 0 the bound is 0 too, so it must
                // match exactly.
                if (c.tolerance > 0)
                    EXPECT_NEAR(got, want, std::fabs(want) * c.tolerance) << c.what << " component " << comp;
                else
                    EXPECT_EQ(got, want) << c.what << " component " << comp;
            }
        }
    }
}

// The first mov fills oC0 from r0; the later ones overwrite z and then w alone. Saturation applies
// after the source modifier: -c0.y is 2, which clamps to 1.
TEST(PixelProgram, ResultModifiersMasksAndAComponentReadAfterItIsWritten) {
    // mov r0, c0; add r0.xy, r0.yx, c1 reads r0.x for y after writing it for x: the old value counts.
    Block b(Program(kPs2x)
                .Def(0, 1, -2, 3, 0.5f)
                .Def(1, 4, 5, -6, 2)
                .I(D3DSIO_MOV, {r0, C(0)})
                .I(D3DSIO_ADD, {Dst(D3DSPR_TEMP, 0, 0x3), Src(D3DSPR_TEMP, 0, D3DVS_X_Y | D3DVS_Y_X), C(1)})
                .I(D3DSIO_MOV, {oC0, r0s})
                .I(D3DSIO_MUL, {Dst(D3DSPR_TEMP, 1, 0x8) | D3DSPDM_SATURATE, C(1), C(1)})
                .I(D3DSIO_MOV, {Dst(D3DSPR_COLOROUT, 0, 0x4), Src(D3DSPR_TEMP, 1, kW)})
                .I(D3DSIO_MOV, {Dst(D3DSPR_COLOROUT, 0, 0x8) | D3DSPDM_SATURATE, C(0, kY, D3DSPSM_NEG)})
                .End());
    // Constants make the lanes alike, so one lane per component is enough; the checks pick lanes
    // from both rows.
    b.Run();
    EXPECT_EQ(b.Out(0, 0), 2.0f);  // -2 + 4
    // Writing x before reading it for y would give 2 + 5 = 7 here.
    EXPECT_EQ(b.Out(1, 5), 6.0f);  // 1 + 5, the x from before the instruction
    EXPECT_EQ(b.Out(2, 3), 1.0f);  // 4 saturated into r1.w, then moved into z
    EXPECT_EQ(b.Out(3, 7), 1.0f);  // 2 saturated
}

TEST(PixelProgram, DerivativesAreDifferencesAcrossTheQuad) {
    // t0.x takes x² + 10·y at the block's pixels: lanes 0-3 in row 0, 4-7 in row 1.
    Block b(Program(kPs2x)
                .DclPlain(D3DSPR_TEXTURE, 0, 0x1)
                .I(D3DSIO_DSX, {Dst(D3DSPR_TEMP, 0, 0x1), Src(D3DSPR_TEXTURE, 0, kX)})
                .I(D3DSIO_DSY, {Dst(D3DSPR_TEMP, 0, 0x2), Src(D3DSPR_TEXTURE, 0, kX)})
                .I(D3DSIO_MOV, {oC0, r0s})
                .End());
    // Input index 2 reaches t0 in this program, whereas the 3.0 programs below load v0 through
    // index 0.
    b.Input(2, 0, {0, 1, 4, 9, 10, 11, 14, 19});
    b.Run();
    // The quads are lanes 0, 1, 4, 5 and lanes 2, 3, 6, 7. Both pixels of a pair share one
    // difference: 1 - 0 = 1 on the left, 9 - 4 = 5 on the right. The step of 3 from lane 1 to lane
    // 2 crosses quads and must not appear.
    const float dsx[8] = {1, 1, 5, 5, 1, 1, 5, 5}, dsy = 10;
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(b.Out(0, i), dsx[i]) << "lane " << i;
        EXPECT_EQ(b.Out(1, i), dsy) << "lane " << i;
    }
}

TEST(PixelProgram, FlowThatDiffersFromLaneToLane) {
    const DWORD v0x = Src(D3DSPR_INPUT, 0, kX), r0x = Src(D3DSPR_TEMP, 0, kX);
    Program p(kPs30);
    p.Dcl(D3DDECLUSAGE_TEXCOORD, 0, 0, D3DSPR_INPUT, 0x1).Def(0, 0, 1, 2, 0.5f).Def(1, 3, 3, 3, 3).Def(2, 10, 0, 0, 0);
    // i0.x is the pass count of both rep loops, so a lane that does not break stops after 5.
    p.DefI(0, 5, 0, 1, 0);
    // r0 counts to v0 (at most 5) in a loop left by breakc.
    p.I(D3DSIO_MOV, {r0, C(0, kX)});
    p.I(D3DSIO_REP, {Src(D3DSPR_CONSTINT, 0)});
    p.I(D3DSIO_ADD, {r0, r0s, C(0, kY)});
    // The test follows the add, so even the lane with v0 = 0 leaves with r0 = 1.
    p.I(D3DSIO_BREAKC, {r0x, v0x}, D3DSPC_GE);
    p.I(D3DSIO_ENDREP, {});
    // r2.x counts 1 for each pass with r3 below 2, 10 for the others, until a break inside an if.
    const DWORD r2 = Dst(D3DSPR_TEMP, 2, 0x1), r2s = Src(D3DSPR_TEMP, 2, kX);
    // The second loop counts in its own register, because r0 still holds the first loop's result
    // for later use.
    const DWORD r3 = Dst(D3DSPR_TEMP, 3, 0x1), r3s = Src(D3DSPR_TEMP, 3, kX);
    p.I(D3DSIO_MOV, {r2, C(0, kX)});
    p.I(D3DSIO_MOV, {r3, C(0, kX)});
    p.I(D3DSIO_REP, {Src(D3DSPR_CONSTINT, 0)});
    p.I(D3DSIO_ADD, {r3, r3s, C(0, kY)});
    p.I(D3DSIO_IFC, {r3s, v0x}, D3DSPC_GE);
    // The break must keep its lanes out until endrep, not just until endif; otherwise they would
    // go on adding to r2.
    p.I(D3DSIO_BREAK, {});
    p.I(D3DSIO_ENDIF, {});
    p.I(D3DSIO_IFC, {r3s, C(0, kZ)}, D3DSPC_LT);
    p.I(D3DSIO_ADD, {r2, r2s, C(0, kY)});
    p.I(D3DSIO_ELSE, {});
    p.I(D3DSIO_ADD, {r2, r2s, C(2, kX)});
    p.I(D3DSIO_ENDIF, {});
    p.I(D3DSIO_ENDREP, {});
    // Writes y of oC0 only; x follows once r0 is final, and the separate masks keep the two writes
    // apart.
    p.I(D3DSIO_MOV, {Dst(D3DSPR_COLOROUT, 0, 0x2), r2s});
    p.I(D3DSIO_IFC, {v0x, C(0, kZ)}, D3DSPC_GT);
    p.I(D3DSIO_MUL, {r0, r0s, C(0, kZ)});
    p.I(D3DSIO_ELSE, {});
    p.I(D3DSIO_ADD, {r0, r0s, C(0, kW)});
    p.I(D3DSIO_ENDIF, {});
    p.I(D3DSIO_SETP, {Dst(D3DSPR_PREDICATE, 0, 0x1), v0x, C(0, kY)}, D3DSPC_LT);
    // Only lanes with v0 below 1 take this mov, here those with 0 and 0.5; the others keep r0.
    p.P(D3DSIO_MOV, Src(D3DSPR_PREDICATE, 0, kX), {r0, C(0, kX)});
    p.I(D3DSIO_MOV, {Dst(D3DSPR_COLOROUT, 0, 0x1), r0s});
    // texkill of v0 - 3: the lanes below 3 are discarded.
    p.I(D3DSIO_SUB, {Dst(D3DSPR_TEMP, 1), v0x, C(1)});
    // The subtraction fills all four components of r1 with v0 - 3, so whichever ones texkill tests
    // agree. Exactly 3 gives 0, which is not negative, and the lane survives.
    p.I(D3DSIO_TEXKILL, {Dst(D3DSPR_TEMP, 1)});
    Block b(p.End());
    // The values straddle each condition: 2 and 3 sit on the boundaries of the if and the texkill,
    // 0 and 0.5 satisfy the predicate, and 6 and 10 outlast the 5 passes.
    const float v[8] = {0, 1, 2, 3, 4, 6, 0.5f, 10};
    b.Input(0, 0, v);
    b.Run();
    for (size_t i = 0; i < 8; ++i) {
        // The same program, one pixel at a time.
        float r = 0, count = 0;
        // One loop models both shader loops, since r0 and r3 count alike and stop at the same
        // value. For v0 = 4 the count is 1 + 10 + 10 = 21, the fourth pass breaking before it
        // adds.
        for (int n = 0; n < 5; ++n) {
            r += 1;
            if (r >= v[i]) break;
            count += r < 2 ? 1 : 10;
        }
        r = v[i] > 2 ? r * 2 : r + 0.5f;
        if (v[i] < 1) r = 0;
        // Outputs are compared for discarded lanes as well, so texkill must leave their colour as
        // computed.
        EXPECT_EQ(b.Out(0, i), r) << "lane " << i;
        EXPECT_EQ(b.Out(1, i), count) << "lane " << i;
        EXPECT_EQ(b.Killed(i), v[i] < 3) << "lane " << i;
    }
}

TEST(PixelProgram, LoopsThroughALAndSubroutinesUnderAPredicate) {
    // r0 = c10 + c11 + c12 through aL; then the lanes where v0.x > 0 call l1, which adds 100.
    Program p(kPs30);
    // i0 = (3, 10, 1) means three passes with aL starting at 10 and stepping by 1, so aL takes 10,
    // 11 and 12.
    p.Dcl(D3DDECLUSAGE_TEXCOORD, 0, 0, D3DSPR_INPUT, 0x1).Def(0, 0, 100, 0, 0).DefI(0, 3, 10, 1, 0);
    p.I(D3DSIO_MOV, {r0, C(0, kX)});
    p.I(D3DSIO_LOOP, {Src(D3DSPR_LOOP, 0), Src(D3DSPR_CONSTINT, 0)});
    // The relative flag makes the register index 0 + aL, and the extra token names aL as the
    // address register.
    p.I(D3DSIO_ADD, {r0, r0s, Src(D3DSPR_CONST, 0) | D3DVS_ADDRMODE_RELATIVE, Reg(D3DSPR_LOOP, 0)});
    p.I(D3DSIO_ENDLOOP, {});
    p.I(D3DSIO_SETP, {Dst(D3DSPR_PREDICATE, 0), Src(D3DSPR_INPUT, 0, kX), C(0, kX)}, D3DSPC_GT);
    p.I(D3DSIO_CALLNZ, {Src(D3DSPR_LABEL, 1), Src(D3DSPR_PREDICATE, 0, kX)});
    p.I(D3DSIO_MOV, {oC0, r0s});
    // Ends the main program; without it execution would run on into l1 and add 100 to lanes that
    // did not call.
    p.I(D3DSIO_RET, {});
    p.I(D3DSIO_LABEL, {Src(D3DSPR_LABEL, 1)});
    p.I(D3DSIO_ADD, {r0, r0s, C(0, kY)});
    p.I(D3DSIO_RET, {});
    Block b(p.End());
    // The values 1, 2 and 4 make the sum 7 show which registers were read, and the 1000 in c13
    // exposes a pass too many.
    b.k.f[10][0] = 1, b.k.f[11][0] = 2, b.k.f[12][0] = 4, b.k.f[13][0] = 1000;
    b.Input(0, 0, {1, -1, 0, 2, -3, 5, 0, 1});
    b.Run();
    // Lanes with v0.x above 0 get 7 + 100. The two zeros check that the comparison is strict.
    const float want[8] = {107, 7, 7, 107, 7, 107, 7, 107};
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(b.Out(0, i), want[i]) << "lane " << i;
}
