// Stencil: every operation with wrap and saturation at the buffer's bits,
// reference and masks, the fail/depth-fail/pass choice, two-sided mode with
// the counter-clockwise states, and the shadow-volume counting pattern, also
// without colour writes.
#include "test_support.h"

#include <gtest/gtest.h>

using namespace pipeline_test;

namespace {

RhwVertex V(float x, float y, float z = 0.5f) { return {x, y, z, 1.0f, 0xFFFFFFFF}; }

// A clockwise and a counter-clockwise full-target quad.
std::vector<RhwVertex> Quad(float w, float h, bool clockwise, float z = 0.5f) {
    if (clockwise) return {V(0, h, z), V(0, 0, z), V(w, h, z), V(w, 0, z)};
    return {V(0, 0, z), V(0, h, z), V(w, 0, z), V(w, h, z)};
}

void SetStencil(Target& t, uint32_t initial) {
    D3DVIEWPORT9 vp{0, 0, t.width, t.height, 0, 1};
    t.pipeline.Clear({}, D3DCLEAR_STENCIL, 0, 0, initial, vp, nullptr);
}

}  // namespace

TEST(Stencil, OperationsWrapAndSaturateAtEightBits) {
    struct Case {
        DWORD op;
        uint32_t before, ref, after;
    };
    const Case cases[] = {
        {D3DSTENCILOP_KEEP, 7, 0, 7},           {D3DSTENCILOP_ZERO, 7, 0, 0},
        {D3DSTENCILOP_REPLACE, 7, 0x1A5, 0xA5},  // the reference truncated to the buffer's 8 bits
        {D3DSTENCILOP_INCRSAT, 254, 0, 255},    {D3DSTENCILOP_INCRSAT, 255, 0, 255},
        {D3DSTENCILOP_DECRSAT, 1, 0, 0},        {D3DSTENCILOP_DECRSAT, 0, 0, 0},
        {D3DSTENCILOP_INVERT, 0x0F, 0, 0xF0},   {D3DSTENCILOP_INCR, 255, 0, 0},
        {D3DSTENCILOP_INCR, 3, 0, 4},           {D3DSTENCILOP_DECR, 0, 0, 255},
        {D3DSTENCILOP_DECR, 3, 0, 2},
    };
    for (const Case& c : cases) {
        Target t(4, 4);
        SetStencil(t, c.before);
        DWORD* rs = t.state->renderState;
        rs[D3DRS_STENCILENABLE] = TRUE;
        rs[D3DRS_STENCILPASS] = c.op;
        rs[D3DRS_STENCILREF] = c.ref;
        t.Rhw(D3DPT_TRIANGLESTRIP, 2, Quad(4, 4, true));
        EXPECT_EQ(t.Stencil(2, 2), c.after) << "op " << c.op << " from " << c.before;
    }
}

TEST(Stencil, FailDepthFailAndPassOperationsAreChosenByTheTests) {
    enum Outcome { kFail, kDepthFail, kPass };
    struct Case {
        DWORD func;  // stencil function, reference 5 against the stored 5
        float z;     // quad depth against the stored 0.5
        Outcome outcome;
    };
    const Case cases[] = {
        {D3DCMP_NEVER, 0.25f, kFail},        {D3DCMP_EQUAL, 0.75f, kDepthFail}, {D3DCMP_EQUAL, 0.25f, kPass},
        {D3DCMP_LESS, 0.25f, kFail},         {D3DCMP_LESSEQUAL, 0.25f, kPass},  {D3DCMP_NOTEQUAL, 0.25f, kFail},
        {D3DCMP_GREATEREQUAL, 0.25f, kPass}, {D3DCMP_GREATER, 0.75f, kFail},    {D3DCMP_ALWAYS, 0.75f, kDepthFail},
    };
    for (const Case& c : cases) {
        Target t(4, 4);
        D3DVIEWPORT9 vp{0, 0, 4, 4, 0, 1};
        t.pipeline.Clear({}, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 0.5f, 5, vp, nullptr);
        DWORD* rs = t.state->renderState;
        rs[D3DRS_STENCILENABLE] = TRUE;
        rs[D3DRS_STENCILFUNC] = c.func;
        rs[D3DRS_STENCILREF] = 5;
        rs[D3DRS_STENCILFAIL] = D3DSTENCILOP_ZERO;   // 5 -> 0
        rs[D3DRS_STENCILZFAIL] = D3DSTENCILOP_DECR;  // 5 -> 4
        rs[D3DRS_STENCILPASS] = D3DSTENCILOP_INCR;   // 5 -> 6
        t.Rhw(D3DPT_TRIANGLESTRIP, 2, Quad(4, 4, true, c.z));
        const uint32_t want[] = {0, 4, 6};
        EXPECT_EQ(t.Stencil(1, 1), want[c.outcome]) << "func " << c.func << " z " << c.z;
        // Only a pixel that passes both tests writes its depth.
        EXPECT_EQ(t.Depth(1, 1) == 0x800000u, c.outcome != kPass) << "func " << c.func;
    }
}

TEST(Stencil, ReferenceAndMasksApplyAsDocumented) {
    Target t(4, 4);
    SetStencil(t, 0x35);
    DWORD* rs = t.state->renderState;
    rs[D3DRS_STENCILENABLE] = TRUE;
    rs[D3DRS_STENCILFUNC] = D3DCMP_EQUAL;
    rs[D3DRS_STENCILREF] = 0x05;
    rs[D3DRS_STENCILMASK] = 0x0F;  // (0x05 & 0x0F) == (0x35 & 0x0F)
    rs[D3DRS_STENCILPASS] = D3DSTENCILOP_INVERT;
    rs[D3DRS_STENCILWRITEMASK] = 0xF0;  // only the high nibble changes
    t.Rhw(D3DPT_TRIANGLESTRIP, 2, Quad(4, 4, true));
    EXPECT_EQ(t.Stencil(0, 0), 0xC5u);
    rs[D3DRS_STENCILMASK] = 0xFF;  // now 0x05 != 0xC5: keep
    t.Rhw(D3DPT_TRIANGLESTRIP, 2, Quad(4, 4, true));
    EXPECT_EQ(t.Stencil(0, 0), 0xC5u);
}

TEST(Stencil, TheMaskAppliesToTheReferenceAsToTheStoredValue) {
    struct Case {
        uint32_t stored, ref, mask;
        DWORD func;
        bool passes;
    };
    const Case cases[] = {
        {0x35, 0x05, 0x0F, D3DCMP_EQUAL, true},
        // Bits of the reference outside the mask take no part.
        {0x35, 0x15, 0x0F, D3DCMP_EQUAL, true},
        {0x05, 0xF4, 0x0F, D3DCMP_GREATER, false},
        {0x05, 0xF6, 0x0F, D3DCMP_LESS, false},
    };
    for (const Case& c : cases) {
        // With an operation to carry out (the general stencil work), and with
        // every operation KEEP, the test alone deciding the colour.
        for (DWORD pass : {DWORD(D3DSTENCILOP_INCR), DWORD(D3DSTENCILOP_KEEP)}) {
            Target t(4, 4);
            SetStencil(t, c.stored);
            DWORD* rs = t.state->renderState;
            rs[D3DRS_ZENABLE] = FALSE;
            rs[D3DRS_STENCILENABLE] = TRUE;
            rs[D3DRS_STENCILFUNC] = c.func;
            rs[D3DRS_STENCILREF] = c.ref;
            rs[D3DRS_STENCILMASK] = c.mask;
            rs[D3DRS_STENCILPASS] = pass;
            t.Rhw(D3DPT_TRIANGLESTRIP, 2, Quad(4, 4, true));
            EXPECT_EQ(t.Color(1, 1) != 0, c.passes) << "reference " << c.ref << ", stored " << c.stored;
            EXPECT_EQ(t.Stencil(1, 1), c.passes && pass == D3DSTENCILOP_INCR ? c.stored + 1 : c.stored);
        }
    }
}

TEST(Stencil, TwoSidedModeUsesCounterClockwiseStatesForBackFacesOnly) {
    struct Case {
        bool twoSided, clockwise;
        DWORD cull;
        uint32_t expected;
    };
    const Case cases[] = {
        {true, true, D3DCULL_NONE, 6},
        {true, false, D3DCULL_NONE, 4},
        {false, true, D3DCULL_NONE, 6},
        {false, false, D3DCULL_NONE, 6},
        // Culling still applies in two-sided mode.
        {true, false, D3DCULL_CCW, 5},
        {true, true, D3DCULL_CCW, 6},
        {true, true, D3DCULL_CW, 5},
        {true, false, D3DCULL_CW, 4},
    };
    for (const Case& c : cases) {
        for (DWORD colorWrite : {0x0u, 0xFu}) {  // the counting span and a shading one
            Target t(4, 4);
            SetStencil(t, 5);
            DWORD* rs = t.state->renderState;
            rs[D3DRS_STENCILENABLE] = TRUE;
            rs[D3DRS_CULLMODE] = c.cull;
            rs[D3DRS_TWOSIDEDSTENCILMODE] = c.twoSided;
            rs[D3DRS_STENCILPASS] = D3DSTENCILOP_INCR;
            rs[D3DRS_CCW_STENCILPASS] = D3DSTENCILOP_DECR;
            rs[D3DRS_COLORWRITEENABLE] = colorWrite;
            t.Rhw(D3DPT_TRIANGLESTRIP, 2, Quad(4, 4, c.clockwise));
            EXPECT_EQ(t.Stencil(2, 1), c.expected)
                << "two-sided " << c.twoSided << ", clockwise " << c.clockwise << ", cull " << c.cull;
        }
    }
    // The counter-clockwise function and fail operation apply to back faces too.
    Target t(4, 4);
    DWORD* rs = t.state->renderState;
    rs[D3DRS_STENCILENABLE] = TRUE;
    rs[D3DRS_CULLMODE] = D3DCULL_NONE;
    rs[D3DRS_TWOSIDEDSTENCILMODE] = TRUE;
    rs[D3DRS_CCW_STENCILFUNC] = D3DCMP_NEVER;
    rs[D3DRS_CCW_STENCILFAIL] = D3DSTENCILOP_INVERT;
    t.Rhw(D3DPT_TRIANGLESTRIP, 2, Quad(4, 4, false));
    EXPECT_EQ(t.Stencil(0, 0), 0xFFu);
}

TEST(Stencil, VolumeFacesCountInAndOutWithDepthPass) {
    // A surface at depth 0.5 over the whole target; a "volume" seen from the
    // front: its front face (clockwise) at 0.25 and back face at 0.75 over the
    // left half, a front face at 0.25 and back face at 0.4 over the right half.
    Target t(8, 4);
    D3DVIEWPORT9 vp{0, 0, 8, 4, 0, 1};
    t.pipeline.Clear({}, D3DCLEAR_ZBUFFER, 0, 0.5f, 0, vp, nullptr);
    DWORD* rs = t.state->renderState;
    rs[D3DRS_ZWRITEENABLE] = FALSE;
    rs[D3DRS_COLORWRITEENABLE] = 0;
    rs[D3DRS_CULLMODE] = D3DCULL_NONE;
    rs[D3DRS_STENCILENABLE] = TRUE;
    rs[D3DRS_TWOSIDEDSTENCILMODE] = TRUE;
    rs[D3DRS_STENCILPASS] = D3DSTENCILOP_INCR;
    rs[D3DRS_CCW_STENCILPASS] = D3DSTENCILOP_DECR;
    auto half = [](float x0, float x1, float z, bool cw) {
        if (cw) return std::vector<RhwVertex>{V(x0, 4, z), V(x0, 0, z), V(x1, 4, z), V(x1, 0, z)};
        return std::vector<RhwVertex>{V(x0, 0, z), V(x0, 4, z), V(x1, 0, z), V(x1, 4, z)};
    };
    t.Rhw(D3DPT_TRIANGLESTRIP, 2, half(0, 4, 0.25f, true));
    t.Rhw(D3DPT_TRIANGLESTRIP, 2, half(0, 4, 0.75f, false));
    t.Rhw(D3DPT_TRIANGLESTRIP, 2, half(4, 8, 0.25f, true));
    t.Rhw(D3DPT_TRIANGLESTRIP, 2, half(4, 8, 0.4f, false));
    // Two overlapping volumes on the left: counts add.
    t.Rhw(D3DPT_TRIANGLESTRIP, 2, half(0, 2, 0.3f, true));
    t.Rhw(D3DPT_TRIANGLESTRIP, 2, half(0, 2, 0.9f, false));
    EXPECT_EQ(t.Stencil(0, 1), 2u);  // inside both volumes
    EXPECT_EQ(t.Stencil(3, 1), 1u);  // the surface is inside the volume: shadowed
    EXPECT_EQ(t.Stencil(6, 1), 0u);  // the ray leaves the volume before the surface
    // A back face alone wraps below zero to the largest value.
    t.Rhw(D3DPT_TRIANGLESTRIP, 2, half(4, 8, 0.4f, false));
    EXPECT_EQ(t.Stencil(6, 1), 255u);
}

TEST(Stencil, CountingWithoutColourFollowsTheDepthResultAndTheWriteMask) {
    // The volume state (colour and depth writes off, the stencil test always
    // passing, counting operations) over a surface at depth 0.5.
    struct Case {
        DWORD zfunc;
        float z;
        DWORD pass, zfail, writeMask;
        uint32_t before, after;
    };
    const Case cases[] = {
        {D3DCMP_LESSEQUAL, 0.75f, D3DSTENCILOP_KEEP, D3DSTENCILOP_INCR, 0xFF, 5, 6},        // depth fails: counts
        {D3DCMP_LESSEQUAL, 0.25f, D3DSTENCILOP_DECR, D3DSTENCILOP_INCR, 0xFF, 0, 255},      // wraps below zero
        {D3DCMP_LESSEQUAL, 0.5f, D3DSTENCILOP_INCR, D3DSTENCILOP_DECR, 0xFF, 5, 6},         // equal depth passes
        {D3DCMP_LESS, 0.5f, D3DSTENCILOP_INCR, D3DSTENCILOP_DECR, 0xFF, 5, 4},              // equal depth fails
        {D3DCMP_GREATER, 0.75f, D3DSTENCILOP_INCR, D3DSTENCILOP_KEEP, 0xFF, 255, 0},        // wraps above the top
        {D3DCMP_LESSEQUAL, 0.25f, D3DSTENCILOP_INCR, D3DSTENCILOP_KEEP, 0x0F, 0x1F, 0x10},  // the carry is masked
    };
    for (const Case& c : cases) {
        Target t(4, 4);
        D3DVIEWPORT9 vp{0, 0, 4, 4, 0, 1};
        t.pipeline.Clear({}, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 0.5f, c.before, vp, nullptr);
        DWORD* rs = t.state->renderState;
        rs[D3DRS_ZWRITEENABLE] = FALSE;
        rs[D3DRS_COLORWRITEENABLE] = 0;
        rs[D3DRS_ZFUNC] = c.zfunc;
        rs[D3DRS_STENCILENABLE] = TRUE;
        rs[D3DRS_STENCILPASS] = c.pass;
        rs[D3DRS_STENCILZFAIL] = c.zfail;
        rs[D3DRS_STENCILWRITEMASK] = c.writeMask;
        t.Rhw(D3DPT_TRIANGLESTRIP, 2, Quad(4, 4, true, c.z));
        EXPECT_EQ(t.Stencil(1, 2), c.after) << "case from " << c.before << " at z " << c.z;
        EXPECT_EQ(Read(*t.depth, 1, 2) >> 8, 0x800000u) << "depth is never written";
    }
}

TEST(Stencil, DepthFormatWithoutStencilIgnoresTheStencilStates) {
    // D24X8 has no stencil: the test is off and nothing is written.
    Target t(4, 4, 1, D3DFMT_D24X8);
    DWORD* rs = t.state->renderState;
    rs[D3DRS_STENCILENABLE] = TRUE;
    rs[D3DRS_STENCILFUNC] = D3DCMP_NEVER;
    rs[D3DRS_STENCILFAIL] = D3DSTENCILOP_INVERT;
    t.Rhw(D3DPT_TRIANGLESTRIP, 2, Quad(4, 4, true));
    EXPECT_EQ(t.Color(1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(Read(*t.depth, 1, 1), 0x80000000u);
}
