// Fixed-function vertex processing of one vertex against the lighting
// equations written out in the test: ambient, diffuse, specular, emissive,
// global ambient, attenuation and range, spot cones, material sources, and
// normals through the inverse transpose, normalised only on request.
#include "test_support.h"

#include "pipeline/draw_context.h"
#include "pipeline/fixed_function.h"
#include "pipeline/vertex_input.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pipeline_test;

namespace {

struct LitVertex {
    float x, y, z, nx, ny, nz;
    D3DCOLOR diffuse, specular;
};
constexpr DWORD kLitFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR;

VertexOutputs Light(PipelineState& s, const LitVertex& v) {
    s.fvf = kLitFvf;
    DrawInput in;
    in.streams[0] = {reinterpret_cast<const uint8_t*>(&v), sizeof v, UINT(sizeof v)};
    InputLayout layout = BuildInputLayout(s, in);
    auto draw = BuildDrawContext(s, nullptr, nullptr);
    FixedFunction ff(s, layout, *draw);
    VertexOutputs out;
    ff.Process(0, out);
    return out;
}

D3DLIGHT9 Directional(float x, float y, float z) {
    D3DLIGHT9 l{};
    l.Type = D3DLIGHT_DIRECTIONAL;
    l.Direction = {x, y, z};
    l.Diffuse = {1, 1, 1, 1};
    return l;
}

D3DLIGHT9 Point(float x, float y, float z) {
    D3DLIGHT9 l{};
    l.Type = D3DLIGHT_POINT;
    l.Position = {x, y, z};
    l.Diffuse = {1, 1, 1, 1};
    l.Range = 100;
    l.Attenuation0 = 1;
    return l;
}

struct Fixture {
    Fixture() : s(DefaultState(8, 8)) {
        s->renderState[D3DRS_COLORVERTEX] = FALSE;
        s->material.Diffuse = {0.5f, 0.25f, 1.0f, 0.75f};
    }
    void Use(const D3DLIGHT9& l) {
        s->lights[s->lightCount] = {l, s->lightCount};
        ++s->lightCount;
    }
    std::unique_ptr<PipelineState> s;
};

}  // namespace

TEST(Lighting, DiffuseAmbientEmissiveAndGlobalAmbient) {
    Fixture f;
    // Light shining down at 60 degrees from the normal: N·L = cos 60° = 0.5.
    f.Use(Directional(0, -1, std::tan(float(M_PI) / 3)));
    f.s->lights[0].light.Ambient = {0.2f, 0.2f, 0.2f, 0};
    f.s->material.Ambient = {1, 0.5f, 0, 0};
    f.s->material.Emissive = {0.1f, 0, 0, 0};
    f.s->renderState[D3DRS_AMBIENT] = 0x00336699;  // (.2, .4, .6)
    VertexOutputs o = Light(*f.s, {0, 0, 0, 0, 1, 0, 0, 0});
    // emissive + ambient·(global + light ambient) + diffuse·N·L
    EXPECT_NEAR(o.diffuse[0], 0.1f + 1.0f * (0.2f + 0.2f) + 0.5f * 0.5f, 1e-5f);
    EXPECT_NEAR(o.diffuse[1], 0.5f * (0.4f + 0.2f) + 0.25f * 0.5f, 1e-5f);
    EXPECT_NEAR(o.diffuse[2], 0 + 1.0f * 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(o.diffuse[3], 0.75f);  // the diffuse alpha
    EXPECT_FLOAT_EQ(o.specular[0], 0.0f);  // specular off by default
    // A light from behind the surface gives no diffuse term.
    f.s->lights[0].light.Direction = {0, 1, 0};
    f.s->material.Ambient = {};
    f.s->material.Emissive = {};
    f.s->renderState[D3DRS_AMBIENT] = 0;
    EXPECT_FLOAT_EQ(Light(*f.s, {0, 0, 0, 0, 1, 0, 0, 0}).diffuse[0], 0.0f);
}

TEST(Lighting, PointAttenuationRangeAndSpotCone) {
    struct Case {
        const char* what;
        float distance, a0, a1, a2, range;
        float expected;
    };
    const Case cases[] = {
        {"constant", 2, 1, 0, 0, 100, 1.0f},
        {"linear", 2, 1, 0.5f, 0, 100, 1 / (1 + 0.5f * 2)},
        {"quadratic", 2, 0.5f, 0.25f, 0.125f, 100, 1 / (0.5f + 0.25f * 2 + 0.125f * 4)},
        {"inside the range", 2, 1, 0, 0, 2.5f, 1.0f},
        {"beyond the range", 3, 1, 0, 0, 2.5f, 0.0f},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.s->material.Diffuse = {1, 1, 1, 1};
        D3DLIGHT9 l = Point(0, c.distance, 0);
        l.Attenuation0 = c.a0, l.Attenuation1 = c.a1, l.Attenuation2 = c.a2, l.Range = c.range;
        f.Use(l);
        EXPECT_NEAR(Light(*f.s, {0, 0, 0, 0, 1, 0, 0, 0}).diffuse[0], std::min(c.expected, 1.0f), 1e-5f) << c.what;
    }
    // Spot straight down from 2 above, theta 40°, phi 80°, falloff 2; the vertex
    // is seen at angle a from the axis.
    for (float degrees : {10.0f, 30.0f, 45.0f, 60.0f}) {
        Fixture f;
        f.s->material.Diffuse = {1, 1, 1, 1};
        D3DLIGHT9 l = Point(0, 2, 0);
        l.Type = D3DLIGHT_SPOT;
        l.Direction = {0, -1, 0};
        l.Theta = 40 * float(M_PI) / 180, l.Phi = 80 * float(M_PI) / 180, l.Falloff = 2;
        f.Use(l);
        float a = degrees * float(M_PI) / 180, x = 2 * std::tan(a);
        // The surface normal points at the light, so N·L = 1.
        float nx = -x, ny = 2, len = std::sqrt(nx * nx + ny * ny);
        float rho = std::cos(a), inner = std::cos(20 * float(M_PI) / 180), outer = std::cos(40 * float(M_PI) / 180);
        float spot = rho > inner ? 1 : rho <= outer ? 0 : std::pow((rho - outer) / (inner - outer), 2.0f);
        EXPECT_NEAR(Light(*f.s, {x, 0, 0, nx / len, ny / len, 0, 0, 0}).diffuse[0], spot, 1e-4f) << degrees;
    }
}

TEST(Lighting, SpecularNeedsTheStateAndFollowsTheViewer) {
    Fixture f;
    f.s->material.Diffuse = {0, 0, 0, 1};
    f.s->material.Specular = {1, 0.5f, 0.25f, 1};
    f.s->material.Power = 8;
    D3DLIGHT9 l = Directional(0, -1, 0);
    l.Specular = {1, 1, 1, 1};
    f.Use(l);
    // The eye at the origin, the vertex 4 below it looking up: H = N, N·H = 1.
    f.s->view = Identity();
    LitVertex v{0, -4, 0, 0, 1, 0, 0, 0};
    EXPECT_FLOAT_EQ(Light(*f.s, v).specular[0], 0.0f);
    f.s->renderState[D3DRS_SPECULARENABLE] = TRUE;
    VertexOutputs o = Light(*f.s, v);
    EXPECT_NEAR(o.specular[0], 1.0f, 1e-5f);
    EXPECT_NEAR(o.specular[1], 0.5f, 1e-5f);
    // A vertex off to the side: H between (0,1,0) and the direction to the eye.
    LitVertex side{3, -4, 0, 0, 1, 0, 0, 0};
    float ex = -3 / 5.0f, ey = 4 / 5.0f, hx = ex, hy = ey + 1, hl = std::sqrt(hx * hx + hy * hy);
    EXPECT_NEAR(Light(*f.s, side).specular[0], std::pow(hy / hl, 8.0f), 1e-4f);
    // Without the local viewer the eye direction is the z axis of camera space.
    f.s->renderState[D3DRS_LOCALVIEWER] = FALSE;
    float expected = std::pow(std::sqrt(0.5f), 8.0f);  // H between (0,1,0) and (0,0,-1)
    EXPECT_NEAR(Light(*f.s, side).specular[0], expected, 1e-4f);
}

TEST(Lighting, NormalsAndMaterialSources) {
    Fixture f;
    f.s->material.Diffuse = {1, 1, 1, 1};
    f.Use(Directional(0, -1, 0));
    // A world matrix that scales y by 1/4: the inverse transpose scales a
    // normal (0, 1, 0) by 4 — kept unnormalised by default (clamped at 1),
    // normalised with NORMALIZENORMALS.
    f.s->world._22 = 0.25f;
    f.s->material.Diffuse = {0.1f, 0.1f, 0.1f, 1};
    EXPECT_NEAR(Light(*f.s, {0, 0, 0, 0, 1, 0, 0, 0}).diffuse[0], 0.4f, 1e-5f);
    f.s->renderState[D3DRS_NORMALIZENORMALS] = TRUE;
    EXPECT_NEAR(Light(*f.s, {0, 0, 0, 0, 1, 0, 0, 0}).diffuse[0], 0.1f, 1e-5f);
    // A shear: the normal of the plane y = x (normal (-1, 1, 0)/√2) after
    // x' = x + y stays perpendicular to the sheared plane.
    Fixture g;
    g.s->material.Diffuse = {1, 1, 1, 1};
    g.s->renderState[D3DRS_NORMALIZENORMALS] = TRUE;
    g.s->world._21 = 1;  // x' = x + y
    // The plane y = x becomes x' = 2y': normal (-1, 2, 0)/√5. Light along -y.
    g.Use(Directional(0, -1, 0));
    float n = 1 / std::sqrt(2.0f);
    EXPECT_NEAR(Light(*g.s, {0, 0, 0, -n, n, 0, 0, 0}).diffuse[0], 2 / std::sqrt(5.0f), 1e-5f);

    // Vertex colours replace material colours where the sources say so.
    Fixture c;
    c.s->renderState[D3DRS_COLORVERTEX] = TRUE;
    c.s->material.Ambient = {0, 0, 0, 0};
    c.Use(Directional(0, -1, 0));
    VertexOutputs o = Light(*c.s, {0, 0, 0, 0, 1, 0, 0xFF804020, 0});
    EXPECT_NEAR(o.diffuse[0], 128 / 255.0f, 1e-5f);  // DIFFUSEMATERIALSOURCE COLOR1
    c.s->renderState[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_MATERIAL;
    c.s->renderState[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_COLOR2;
    c.s->renderState[D3DRS_AMBIENT] = 0xFFFFFFFF;
    o = Light(*c.s, {0, 0, 0, 0, 1, 0, 0xFF804020, 0x00102030});
    EXPECT_NEAR(o.diffuse[0], 0.5f + 16 / 255.0f, 1e-5f);
    // Lighting off: the vertex colours pass through.
    c.s->renderState[D3DRS_LIGHTING] = FALSE;
    o = Light(*c.s, {0, 0, 0, 0, 1, 0, 0xFF804020, 0x00102030});
    EXPECT_NEAR(o.diffuse[1], 64 / 255.0f, 1e-6f);
    EXPECT_NEAR(o.specular[2], 48 / 255.0f, 1e-6f);
}

// A world matrix whose last column is not (0, 0, 0, 1) gives a homogeneous
// eye position, which lighting takes divided by its w, as Direct3D 9 does:
// a point light at (0, 0, -1) with 1/d attenuation over a vertex at
// (1, 1, 0.5) facing it. The expected values are Direct3D 9's.
TEST(Lighting, ANonAffineWorldMatrixLightsTheDividedPosition) {
    struct Case {
        const char* what;
        float m34, m44;
        float expected;  // diffuse red
    } cases[] = {
        {"affine", 0, 1, 0.353f},  // d = √4.25, N·L = 1.5/d
        {"w = 2", 0, 2, 0.608f},   // the position (0.5, 0.5, 0.25)
        {"w = 1 + z/2", 0.5f, 1, 0.431f},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.s->material.Diffuse = {1, 1, 1, 1};
        D3DLIGHT9 l = Point(0, 0, -1);
        l.Attenuation0 = 0;
        l.Attenuation1 = 1;
        f.Use(l);
        f.s->world._34 = c.m34;
        f.s->world._44 = c.m44;
        EXPECT_NEAR(Light(*f.s, {1, 1, 0.5f, 0, 0, -1, 0, 0}).diffuse[0], c.expected, 0.004f) << c.what;
    }
}
