// Fog as Direct3D 9 applies it: f·colour + (1 - f)·fog colour after the
// stages. Table fog (linear, exp, exp2) by the pixel's depth, or by its eye
// distance for fixed-function vertices through a perspective projection;
// vertex fog from the eye depth or range of each vertex; the specular alpha
// as the factor of pre-transformed vertices and of the NONE vertex mode; a
// vertex program's oFog, clamped to [0, 1]. The expected colours were read
// from Direct3D 9 drawing the same quads (green, fog colour red).
#include "test_support.h"

#include <gtest/gtest.h>

using namespace pipeline_test;

namespace {

constexpr D3DCOLOR kGreen = 0xFF00FF00, kFogRed = 0x00FF0000;

struct FogVertex {
    float x, y, z, w;
    D3DCOLOR diffuse, specular;
};

struct EyeVertex {
    float x, y, z;
    D3DCOLOR diffuse, specular;
};

void ExpectNear(uint32_t got, uint32_t want, const std::string& what) {
    for (int shift : {0, 8, 16, 24})
        EXPECT_NEAR(int((got >> shift) & 0xFF), int((want >> shift) & 0xFF), 1)
            << what << std::hex << " got " << got << " want " << want;
}

// A target whose draws are fogged red with the given modes.
struct FogTarget : Target {
    FogTarget(DWORD table, DWORD vertex, float start, float end, float density) : Target(8, 8) {
        DWORD* rs = state->renderState;
        rs[D3DRS_ZENABLE] = FALSE;
        rs[D3DRS_CULLMODE] = D3DCULL_NONE;
        rs[D3DRS_FOGENABLE] = TRUE;
        rs[D3DRS_FOGCOLOR] = kFogRed;
        rs[D3DRS_FOGTABLEMODE] = table;
        rs[D3DRS_FOGVERTEXMODE] = vertex;
        rs[D3DRS_FOGSTART] = Bits(start);
        rs[D3DRS_FOGEND] = Bits(end);
        rs[D3DRS_FOGDENSITY] = Bits(density);
        DWORD* ts = state->stageState[0];
        ts[D3DTSS_COLOROP] = ts[D3DTSS_ALPHAOP] = D3DTOP_SELECTARG1;
        ts[D3DTSS_COLORARG1] = ts[D3DTSS_ALPHAARG1] = D3DTA_DIFFUSE;
    }
    // A pre-transformed quad over the target at depth z.
    uint32_t Screen(float z, D3DCOLOR specular) {
        std::vector<FogVertex> q = {{0, 8, z, 1, kGreen, specular},
                                    {0, 0, z, 1, kGreen, specular},
                                    {8, 8, z, 1, kGreen, specular},
                                    {8, 0, z, 1, kGreen, specular}};
        DrawUp(pipeline, *state, D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR, D3DPT_TRIANGLESTRIP, 2, q);
        return Color(4, 4);
    }
    // A quad filling the view at eye depth z, through a perspective
    // projection with near 1 and far 11.
    uint32_t Eye(float z, D3DCOLOR specular = 0) {
        D3DMATRIX& p = state->projection;
        p = {};
        p._11 = p._22 = 1;
        p._33 = 1.1f;
        p._34 = 1;
        p._43 = -1.1f;
        const float s = 2 * z;
        std::vector<EyeVertex> q = {{-s, s, z, kGreen, specular},
                                    {s, s, z, kGreen, specular},
                                    {-s, -s, z, kGreen, specular},
                                    {s, -s, z, kGreen, specular}};
        DrawUp(pipeline, *state, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR, D3DPT_TRIANGLESTRIP, 2, q);
        return Color(4, 4);
    }
};

TEST(Fog, PreTransformedVerticesFogByTheSpecularAlphaOrByTheTable) {
    struct Case {
        DWORD table, vertex;
        float start, end, density, z;
        uint32_t expected;
    } cases[] = {
        {D3DFOG_NONE, D3DFOG_NONE, 0, 1, 1, 0.5f, 0xFFBF4000},    // a quarter of the colour: the specular alpha
        {D3DFOG_NONE, D3DFOG_LINEAR, 0, 1, 1, 0.5f, 0xFFBF4000},  // no vertex fog for screen positions
        {D3DFOG_LINEAR, D3DFOG_NONE, 0.2f, 0.8f, 1, 0.1f, 0xFF00FF00},
        {D3DFOG_LINEAR, D3DFOG_NONE, 0.2f, 0.8f, 1, 0.35f, 0xFF40BF00},
        {D3DFOG_LINEAR, D3DFOG_NONE, 0.2f, 0.8f, 1, 0.5f, 0xFF808000},
        {D3DFOG_LINEAR, D3DFOG_NONE, 0.2f, 0.8f, 1, 0.9f, 0xFFFF0000},
        {D3DFOG_EXP, D3DFOG_NONE, 0, 1, 2, 0.25f, 0xFF649B00},
        {D3DFOG_EXP, D3DFOG_NONE, 0, 1, 2, 0.5f, 0xFFA15E00},
        {D3DFOG_EXP2, D3DFOG_NONE, 0, 1, 2, 0.25f, 0xFF38C700},
        {D3DFOG_EXP2, D3DFOG_NONE, 0, 1, 2, 0.5f, 0xFFA15E00},
    };
    for (const Case& c : cases) {
        FogTarget t(c.table, c.vertex, c.start, c.end, c.density);
        ExpectNear(
            t.Screen(c.z, 0x40000000), c.expected,
            "table " + std::to_string(c.table) + " vertex " + std::to_string(c.vertex) + " z " + std::to_string(c.z));
    }
}

TEST(Fog, TransformedVerticesFogByEyeDepthRangeOrDistance) {
    struct Case {
        DWORD table, vertex;
        float density, eyeZ;
        uint32_t expected;
    } cases[] = {
        {D3DFOG_NONE, D3DFOG_LINEAR, 0.25f, 1.5f, 0xFF00FF00},
        {D3DFOG_NONE, D3DFOG_LINEAR, 0.25f, 3, 0xFF40BF00},
        {D3DFOG_NONE, D3DFOG_LINEAR, 0.25f, 5, 0xFFBF4000},
        {D3DFOG_NONE, D3DFOG_LINEAR, 0.25f, 8, 0xFFFF0000},
        {D3DFOG_NONE, D3DFOG_EXP, 0.25f, 1.5f, 0xFF50AF00},
        {D3DFOG_NONE, D3DFOG_EXP, 0.25f, 3, 0xFF877800},
        {D3DFOG_NONE, D3DFOG_EXP, 0.25f, 5, 0xFFB64900},
        {D3DFOG_NONE, D3DFOG_EXP, 0.25f, 8, 0xFFDC2300},
        {D3DFOG_NONE, D3DFOG_EXP2, 0.25f, 1.5f, 0xFF21DE00},
        {D3DFOG_NONE, D3DFOG_EXP2, 0.25f, 3, 0xFF6E9100},
        {D3DFOG_NONE, D3DFOG_EXP2, 0.25f, 5, 0xFFCA3500},
        {D3DFOG_NONE, D3DFOG_EXP2, 0.25f, 8, 0xFFFA0500},
        // Table fog through a perspective projection goes by the eye distance.
        {D3DFOG_LINEAR, D3DFOG_NONE, 1, 1.5f, 0xFF00FF00},
        {D3DFOG_LINEAR, D3DFOG_NONE, 1, 3, 0xFF40BF00},
        {D3DFOG_LINEAR, D3DFOG_NONE, 1, 5, 0xFFBF4000},
        {D3DFOG_LINEAR, D3DFOG_NONE, 1, 8, 0xFFFF0000},
    };
    for (const Case& c : cases) {
        FogTarget t(c.table, c.vertex, 2, 6, c.density);
        ExpectNear(t.Eye(c.eyeZ), c.expected,
                   "table " + std::to_string(c.table) + " vertex " + std::to_string(c.vertex) + " eye z " +
                       std::to_string(c.eyeZ));
    }

    // The NONE vertex mode takes the specular alpha; range fog measures the
    // corners' distance (9 at eye depth 3), past the end.
    FogTarget none(D3DFOG_NONE, D3DFOG_NONE, 2, 6, 1);
    ExpectNear(none.Eye(3, 0x40000000), 0xFFBF4000, "vertex mode none");
    FogTarget range(D3DFOG_NONE, D3DFOG_LINEAR, 2, 6, 1);
    range.state->renderState[D3DRS_RANGEFOGENABLE] = TRUE;
    ExpectNear(range.Eye(3), 0xFFFF0000, "range fog");
    FogTarget off(D3DFOG_LINEAR, D3DFOG_LINEAR, 2, 6, 1);
    off.state->renderState[D3DRS_FOGENABLE] = FALSE;
    ExpectNear(off.Eye(8), kGreen, "fog off");
}

// vs_1_1: mov oPos, v0; mov oD0, v1; mov oFog, c0.x
TEST(Fog, AVertexProgramsFogCoordinateIsClampedAndTheTableGoesByDepth) {
    const DWORD tokens[] = {0xFFFE0101, 0x0000001F, 0x80000000, 0x900F0000, 0x0000001F, 0x8000000A,
                            0x900F0001, 0x00000001, 0xC00F0000, 0x90E40000, 0x00000001, 0xD00F0000,
                            0x90E40001, 0x00000001, 0xC0010001, 0xA0000000, 0x0000FFFF};
    std::string error;
    auto program = CompileVertexProgram(tokens, &error);
    ASSERT_NE(program, nullptr) << error;
    struct Case {
        DWORD table;
        float fog, z;
        uint32_t expected;
    } cases[] = {
        {D3DFOG_NONE, 0.25f, 0.5f, 0xFFBF4000},  {D3DFOG_NONE, -0.5f, 0.5f, 0xFFFF0000},
        {D3DFOG_NONE, 1.5f, 0.5f, 0xFF00FF00},   {D3DFOG_LINEAR, 0.9f, 0.35f, 0xFF40BF00},
        {D3DFOG_LINEAR, 0.9f, 0.5f, 0xFF808000},
    };
    for (const Case& c : cases) {
        FogTarget t(c.table, D3DFOG_LINEAR, 0.2f, 0.8f, 1);
        t.state->vertexShader = program;
        t.state->vsConstantsF[0][0] = c.fog;
        t.state->declaration = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                {0, 12, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0}};
        std::vector<XyzVertex> q = {
            {-1, 1, c.z, kGreen}, {1, 1, c.z, kGreen}, {-1, -1, c.z, kGreen}, {1, -1, c.z, kGreen}};
        DrawUp(t.pipeline, *t.state, 0, D3DPT_TRIANGLESTRIP, 2, q);
        ExpectNear(t.Color(4, 4), c.expected,
                   "table " + std::to_string(c.table) + " oFog " + std::to_string(c.fog) + " z " + std::to_string(c.z));
    }
}

}  // namespace
