// Fixed-function vertex processing.
#include "fixed_function.h"

#include "fog.h"
#include "vertex_processor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace umbra::d3d9 {

namespace {

// Transforms and lights vertices as Direct3D 9 does without a vertex shader. The constructor does
// the work common to a draw: it finds the input elements, combines the matrices, moves the lights
// into camera space and settles which coordinate sets are wanted. Process then only reads that
// setup for each vertex, going from position to eye-space point and normal, point size, colours,
// fog and coordinates. Fog follows the colours because it may be the specular alpha. Vectors are
// rows, multiplied from the left of a matrix.
struct Vec3 {
    float x, y, z;
};

Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(Vec3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Normalize(Vec3 a) {
    float l = std::sqrt(Dot(a, a));
    // A zero vector comes back unchanged instead of as NaN; a vertex without a normal relies on
    // this.
    return l > 0 ? a * (1.0f / l) : a;
}

struct Mat4 {
    float m[4][4];
};

Mat4 FromD3D(const D3DMATRIX& d) {
    Mat4 r;
    // Both types store four rows of four floats, so the bytes copy over without a transpose.
    std::memcpy(r.m, d.m, sizeof r.m);
    return r;
}

// With row vectors the left matrix applies first, so Mul(world, view) takes a point through world
// and then view.
Mat4 Mul(const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}

// Direct3D 9's vertex arithmetic: a product with a zero factor is zero, even
// when the other factor is infinite or NaN. A coordinate that the matrix
// ignores may then hold anything (Nuklear leaves z unwritten) without
// spoiling the position, as on Direct3D 9 hardware.
float Product(float a, float b) { return a == 0.0f || b == 0.0f ? 0.0f : a * b; }

// out must not be the same array as v, since v is read again for each column.
void Transform4(const Mat4& m, const float v[4], float out[4]) {
    for (int j = 0; j < 4; ++j)
        out[j] =
            Product(v[0], m.m[0][j]) + Product(v[1], m.m[1][j]) + Product(v[2], m.m[2][j]) + Product(v[3], m.m[3][j]);
}

// Takes the point's w as 1, so row 3, the translation, is added whole. The resulting w is dropped
// without a divide.
Vec3 TransformPoint(const Mat4& m, Vec3 p) {
    return {Product(p.x, m.m[0][0]) + Product(p.y, m.m[1][0]) + Product(p.z, m.m[2][0]) + m.m[3][0],
            Product(p.x, m.m[0][1]) + Product(p.y, m.m[1][1]) + Product(p.z, m.m[2][1]) + m.m[3][1],
            Product(p.x, m.m[0][2]) + Product(p.y, m.m[1][2]) + Product(p.z, m.m[2][2]) + m.m[3][2]};
}

// Leaves out row 3, as a direction must not move with the translation.
Vec3 TransformDir(const float m[3][3], Vec3 v) {
    return {v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0], v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
            v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]};
}

// Inverse transpose of the upper 3x3 of m (row-vector convention): the
// matrix that carries normals so that they stay perpendicular to surfaces.
void NormalMatrix(const Mat4& a, float out[3][3]) {
    // The cofactors' signs are folded into the order of the terms, so c[0][1] is already negated.
    // Scaling x by 2 gives cofactors 1, 2, 2 and determinant 2, hence 0.5, 1, 1: normals shrink
    // along the stretched axis.
    const float(*m)[4] = a.m;
    float c[3][3];
    c[0][0] = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    c[0][1] = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    c[0][2] = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    c[1][0] = m[0][2] * m[2][1] - m[0][1] * m[2][2];
    c[1][1] = m[0][0] * m[2][2] - m[0][2] * m[2][0];
    c[1][2] = m[0][1] * m[2][0] - m[0][0] * m[2][1];
    c[2][0] = m[0][1] * m[1][2] - m[0][2] * m[1][1];
    c[2][1] = m[0][2] * m[1][0] - m[0][0] * m[1][2];
    c[2][2] = m[0][0] * m[1][1] - m[0][1] * m[1][0];
    float det = m[0][0] * c[0][0] + m[0][1] * c[0][1] + m[0][2] * c[0][2];
    // A singular matrix gives zero normals instead of infinite ones, which leaves such a surface
    // only its ambient and emissive light.
    float k = det != 0 ? 1.0f / det : 0.0f;
    // The inverse is the transposed cofactor matrix over det; its transpose
    // is the cofactor matrix itself.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i][j] = c[i][j] * k;
}

// A light made ready once per draw, so that a vertex needs neither a view transform of the light
// nor cosines of its cone angles.
struct Light {
    DWORD type;
    Color4 diffuse, specular, ambient;
    Vec3 position;   // camera space
    Vec3 direction;  // camera space, unit, the way the light shines
    float range, falloff, a0, a1, a2;
    float cosHalfTheta, cosHalfPhi;
};

Color4 Col(const D3DCOLORVALUE& c) { return {c.r, c.g, c.b, c.a}; }

float Sat(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

}  // namespace

// What Process needs, fixed for the draw. A null element means the vertex lacks that input and a
// default is used. The elements come from the layout, which is not owned and must outlive this
// object.
struct FixedFunctionSetup {
    const InputLayout* layout;
    const InputElement* position = nullptr;
    const InputElement* normal = nullptr;
    const InputElement* psize = nullptr;
    const InputElement* color[2] = {};
    const InputElement* texcoord[8] = {};
    bool pretransformed = false;

    Mat4 worldView, worldViewProj;
    float normalMatrix[3][3];
    // Vertex blending: matrices 1 to 3 after worldView, and how many blend
    // (1: no blending). The vertex's weights go to all but the last, which
    // takes what they leave of 1.
    const InputElement* blendWeight = nullptr;
    // With n blend matrices, entries 0 to n - 2 of blendView and blendNormal are filled.
    int blendMatrices = 1;
    Mat4 blendView[3], projection;
    float blendNormal[3][3][3];
    bool lighting = false, normalize = false, localViewer = true, specular = false;
    Color4 globalAmbient;
    D3DMATERIAL9 material;
    DWORD diffuseSource, ambientSource, specularSource, emissiveSource;
    Light lights[8];
    unsigned lightCount = 0;
    float pointSize = 1;
    // Point scale: size · viewport height · √(1 / (A + B·d + C·d²)) at eye distance d.
    bool pointScale = false;
    float pointScaleA = 1, pointScaleB = 0, pointScaleC = 0, viewportHeight = 0;
    // Vertex fog: the mode (NONE: the specular alpha is the factor), by range or by depth.
    DWORD fogMode = D3DFOG_NONE;
    bool rangeFog = false;
    float fogStart = 0, fogEnd = 1, fogDensity = 1;

    // inputDims decides where the implied 1 goes before the texture matrix, and outputDims is what
    // CoordinateCount reports.
    struct Stage {
        bool used = false;
        DWORD index = 0;  // TEXCOORDINDEX: set in the low bits, generation mode above
        DWORD transformFlags = 0;
        Mat4 transform;
        int inputDims = 2;  // of the set read, or 3 when generated
        int outputDims = 2;
    } stages[8];
};

FixedFunction::FixedFunction(const PipelineState& st, const InputLayout& layout, const DrawContext& draw,
                             unsigned texcoordStages)
    : s_(std::make_unique<FixedFunctionSetup>()) {
    FixedFunctionSetup& s = *s_;
    const DWORD* rs = st.renderState;
    s.layout = &layout;
    s.pretransformed = layout.pretransformed;
    s.position = layout.Find(s.pretransformed ? D3DDECLUSAGE_POSITIONT : D3DDECLUSAGE_POSITION, 0);
    s.normal = layout.Find(D3DDECLUSAGE_NORMAL, 0);
    s.psize = layout.Find(D3DDECLUSAGE_PSIZE, 0);
    s.color[0] = layout.Find(D3DDECLUSAGE_COLOR, 0);
    s.color[1] = layout.Find(D3DDECLUSAGE_COLOR, 1);
    for (int i = 0; i < 8; ++i) s.texcoord[i] = layout.Find(D3DDECLUSAGE_TEXCOORD, BYTE(i));
    std::memcpy(&s.pointSize, &rs[D3DRS_POINTSIZE], 4);
    // Screen-space vertices have no eye position to measure a distance from, so they keep their
    // plain size.
    s.pointScale = rs[D3DRS_POINTSCALEENABLE] && !s.pretransformed;
    std::memcpy(&s.pointScaleA, &rs[D3DRS_POINTSCALE_A], 4);
    std::memcpy(&s.pointScaleB, &rs[D3DRS_POINTSCALE_B], 4);
    std::memcpy(&s.pointScaleC, &rs[D3DRS_POINTSCALE_C], 4);
    s.viewportHeight = float(st.viewport.Height);

    s.worldView = Mul(FromD3D(st.world), FromD3D(st.view));
    s.worldViewProj = Mul(s.worldView, FromD3D(st.projection));
    NormalMatrix(s.worldView, s.normalMatrix);
    const DWORD blend = rs[D3DRS_VERTEXBLEND];
    // These modes have the values 1 to 3, and n weights blend n + 1 matrices: two weights use
    // worldView, blendView[0] and blendView[1]. Other modes leave blendMatrices at 1.
    if (!s.pretransformed && blend >= D3DVBF_1WEIGHTS && blend <= D3DVBF_3WEIGHTS) {
        s.blendMatrices = int(blend) + 1;
        s.blendWeight = layout.Find(D3DDECLUSAGE_BLENDWEIGHT, 0);
        // Blending happens in eye space, so the projection is kept apart and applied to the
        // blended result; worldViewProj cannot serve there.
        s.projection = FromD3D(st.projection);
        for (int i = 0; i + 1 < s.blendMatrices; ++i) {
            s.blendView[i] = Mul(FromD3D(st.blendWorld[i]), FromD3D(st.view));
            NormalMatrix(s.blendView[i], s.blendNormal[i]);
        }
    }

    s.lighting = rs[D3DRS_LIGHTING] && !s.pretransformed;
    // Screen-space vertices keep fog mode NONE, which makes Process take the factor from the
    // specular alpha.
    if (draw.fog == FogWork::kVertex && !s.pretransformed) {
        s.fogMode = rs[D3DRS_FOGVERTEXMODE];
        s.rangeFog = rs[D3DRS_RANGEFOGENABLE] != FALSE;
        s.fogStart = draw.fogStart;
        s.fogEnd = draw.fogEnd;
        s.fogDensity = draw.fogDensity;
    }
    s.normalize = rs[D3DRS_NORMALIZENORMALS] != FALSE;
    s.localViewer = rs[D3DRS_LOCALVIEWER] != FALSE;
    s.specular = rs[D3DRS_SPECULARENABLE] != FALSE;
    s.globalAmbient = ColorFromArgb(rs[D3DRS_AMBIENT]);
    s.material = st.material;
    bool colorVertex = rs[D3DRS_COLORVERTEX] != FALSE;
    // Falls back on the material when vertex colours are off or the named colour is absent, so
    // Process can use a colour source without checking that the vertex has it.
    auto source = [&](DWORD v) {
        if (!colorVertex) return DWORD(D3DMCS_MATERIAL);
        if (v == D3DMCS_COLOR1 && s.color[0]) return DWORD(D3DMCS_COLOR1);
        if (v == D3DMCS_COLOR2 && s.color[1]) return DWORD(D3DMCS_COLOR2);
        return DWORD(D3DMCS_MATERIAL);
    };
    s.diffuseSource = source(rs[D3DRS_DIFFUSEMATERIALSOURCE]);
    s.ambientSource = source(rs[D3DRS_AMBIENTMATERIALSOURCE]);
    s.specularSource = source(rs[D3DRS_SPECULARMATERIALSOURCE]);
    s.emissiveSource = source(rs[D3DRS_EMISSIVEMATERIALSOURCE]);

    Mat4 view = FromD3D(st.view);
    float view3[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) view3[i][j] = view.m[i][j];
    // The limit of 8 is the size of s.lights; lights after that are left out.
    for (UINT i = 0; i < st.lightCount && i < 8; ++i) {
        const D3DLIGHT9& l = st.lights[i].light;
        Light& o = s.lights[s.lightCount++];
        o.type = l.Type;
        o.diffuse = Col(l.Diffuse);
        o.specular = Col(l.Specular);
        o.ambient = Col(l.Ambient);
        // Lights go to camera space because Process lights the eye-space point and normal.
        o.position = TransformPoint(view, {l.Position.x, l.Position.y, l.Position.z});
        // Must be of unit length, as the spot test takes its dot product with another unit vector
        // as a cosine.
        o.direction = Normalize(TransformDir(view3, {l.Direction.x, l.Direction.y, l.Direction.z}));
        o.range = l.Range;
        o.falloff = l.Falloff;
        o.a0 = l.Attenuation0;
        o.a1 = l.Attenuation1;
        o.a2 = l.Attenuation2;
        // Theta and Phi are full cone angles while the dot product measures from the axis, hence
        // the halves: a Theta of 60 degrees is compared as cos 30°, about 0.866.
        o.cosHalfTheta = std::cos(l.Theta * 0.5f);
        o.cosHalfPhi = std::cos(l.Phi * 0.5f);
    }

    for (int i = 0; i < 8; ++i) {
        // A stage outside the mask stays unused, and Process writes zeros for its coordinates.
        if (!(texcoordStages & (1u << i))) continue;
        auto& o = s.stages[i];
        o.used = true;
        o.index = st.stageState[i][D3DTSS_TEXCOORDINDEX];
        o.transformFlags = st.stageState[i][D3DTSS_TEXTURETRANSFORMFLAGS];
        o.transform = FromD3D(st.textureTransform[i]);
        // Bits in the upper half select generated coordinates, which have three components
        // whatever the vertex holds.
        if (o.index & 0xFFFF0000u) {
            o.inputDims = 3;
        } else if (const InputElement* e = s.texcoord[o.index & 7]) {
            // FLOAT1 to FLOAT4 are types 0 to 3, so FLOAT2 looks up 2; the condition below sends
            // every other type to 4. Without an element the default of 2 stands.
            static const int kDims[] = {1, 2, 3, 4, 1, 2, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};
            o.inputDims = e->type <= D3DDECLTYPE_FLOAT4 ? kDims[e->type] : 4;
        }
        // The low byte is the count and D3DTTFF_PROJECTED lies above it, so COUNT3 | PROJECTED
        // gives 3.
        const DWORD count = o.transformFlags & 0xFF;
        o.outputDims = count != D3DTTFF_DISABLE ? int(std::min<DWORD>(count, 4)) : o.inputDims;
    }
}

// Takes the wanted coordinate sets from the draw's textured stages; the other constructor lets the
// caller name them.
FixedFunction::FixedFunction(const PipelineState& state, const InputLayout& layout, const DrawContext& draw)
    : FixedFunction(state, layout, draw, TexturedStages(draw)) {}

int FixedFunction::CoordinateCount(int stage) const { return s_->stages[stage].outputDims; }

// True when Process generates or transforms the stage's coordinates. If false, they are the
// vertex's own, with absent components cleared.
bool FixedFunction::CoordinatesComputed(int stage) const {
    const auto& st = s_->stages[stage];
    return (st.index & 0xFFFF0000u) || (st.transformFlags & 0xFF) != D3DTTFF_DISABLE;
}

bool FixedFunction::Lit() const { return s_->lighting; }

// Deleting through the unique_ptr needs the complete FixedFunctionSetup, which is defined above.
FixedFunction::~FixedFunction() = default;

void FixedFunction::Process(uint32_t vertex, VertexOutputs& out) const {
    const FixedFunctionSetup& s = *s_;
    // Every field is written below but the o registers, which only a vs_3_0
    // program has, and the coordinate sets of unused stages.
    float pos[4] = {0, 0, 0, 1};
    if (s.position) FetchElement(*s.position, vertex, pos);
    // The eye position: through the world and view matrices, or blended
    // through several (weights missing from the vertex read 0).
    const float p[4] = {pos[0], pos[1], pos[2], 1.0f};
    float eye[4] = {0, 0, 0, 0}, weights[4] = {0, 0, 0, 0};
    if (s.blendMatrices > 1) {
        if (s.blendWeight) FetchElement(*s.blendWeight, vertex, weights);
        // The last matrix gets what the others leave: weights 0.5 and 0.3 leave 0.2. Without
        // weights in the vertex it gets the whole 1.
        float rest = 1;
        for (int i = 0; i + 1 < s.blendMatrices; ++i) rest -= weights[i];
        weights[s.blendMatrices - 1] = rest;
        for (int i = 0; i < s.blendMatrices; ++i) {
            float e[4];
            Transform4(i == 0 ? s.worldView : s.blendView[i - 1], p, e);
            for (int k = 0; k < 4; ++k) eye[k] += weights[i] * e[k];
        }
    }
    if (s.pretransformed) {
        // The vertex already holds a screen position, so all four components pass through
        // untouched.
        std::memcpy(out.position, pos, sizeof pos);
    } else if (s.blendMatrices > 1) {
        // The blended eye position keeps its own w here; the divide further down is only for
        // lighting, fog and generated coordinates.
        Transform4(s.projection, eye, out.position);
    } else {
        // p rather than pos is used, so w enters as 1 whatever the fetch put in the fourth
        // component.
        Transform4(s.worldViewProj, p, out.position);
    }
    // A vertex without colours counts as white with no specular. The specular alpha is then 0, and
    // so is a fog factor taken from it.
    float c0[4] = {1, 1, 1, 1}, c1[4] = {0, 0, 0, 0};
    if (s.color[0]) FetchElement(*s.color[0], vertex, c0);
    if (s.color[1]) FetchElement(*s.color[1], vertex, c1);
    out.pointSize = s.pointSize;
    if (s.psize) {
        float ps[4];
        FetchElement(*s.psize, vertex, ps);
        out.pointSize = ps[0];
    }

    Vec3 P{0, 0, 0}, N{0, 0, 0};
    // The eye-space point and normal are worked out only when lighting, a fog mode, point scaling
    // or generated coordinates will read them.
    bool needEye = s.lighting || s.fogMode != D3DFOG_NONE || s.pointScale;
    for (const auto& st : s.stages) needEye |= st.used && (st.index & 0xFFFF0000u) != 0;
    if (needEye) {
        // A world or view matrix that is not affine gives a homogeneous eye
        // position: lighting, fog and texture generation take it divided by w.
        if (s.blendMatrices == 1) Transform4(s.worldView, p, eye);
        // With blending, eye was already filled above. A w of 0 is replaced by 1 to avoid dividing
        // by zero.
        const float w = eye[3] != 0.0f ? eye[3] : 1.0f;
        P = Vec3{eye[0] / w, eye[1] / w, eye[2] / w};
        if (s.normal) {
            float n[4];
            FetchElement(*s.normal, vertex, n);
            N = TransformDir(s.normalMatrix, {n[0], n[1], n[2]});
            if (s.blendMatrices > 1) {
                // The normal is blended with the same weights as the position, so weights[0]
                // belongs to worldView and weights[i] to blendNormal[i - 1].
                N = N * weights[0];
                for (int i = 1; i < s.blendMatrices; ++i)
                    N = N + TransformDir(s.blendNormal[i - 1], {n[0], n[1], n[2]}) * weights[i];
            }
            // Comes after blending, because a weighted sum of unit normals that differ is shorter
            // than 1.
            if (s.normalize) N = Normalize(N);
        }
    }

    if (s.pointScale) {
        const float d = std::sqrt(Dot(P, P));
        // The eye is the origin, so the length of P is the distance. With A = B = 0, C = 1 and d =
        // 2, k is 4 and the root 0.5: size 0.1 in a viewport 600 high gives 30 pixels. If k is not
        // positive the size is 0.
        const float k = s.pointScaleA + s.pointScaleB * d + s.pointScaleC * d * d;
        out.pointSize = k > 0 ? out.pointSize * s.viewportHeight * std::sqrt(1 / k) : 0.0f;
    }

    if (s.lighting) {
        auto pick = [&](DWORD src, const D3DCOLORVALUE& m) -> Color4 {
            if (src == D3DMCS_COLOR1) return {c0[0], c0[1], c0[2], c0[3]};
            if (src == D3DMCS_COLOR2) return {c1[0], c1[1], c1[2], c1[3]};
            return Col(m);
        };
        Color4 md = pick(s.diffuseSource, s.material.Diffuse), ma = pick(s.ambientSource, s.material.Ambient);
        Color4 ms = pick(s.specularSource, s.material.Specular), me = pick(s.emissiveSource, s.material.Emissive);
        // The sums hold light only and are multiplied by the material once at the end; ambient
        // starts from the global term, so that applies with no lights too.
        Vec3 amb = {s.globalAmbient.r, s.globalAmbient.g, s.globalAmbient.b}, dif{0, 0, 0}, spe{0, 0, 0};
        // Without a local viewer every vertex uses one direction, back along the z axis the camera
        // looks down.
        Vec3 toEye = s.localViewer ? Normalize(P * -1.0f) : Vec3{0, 0, -1};
        for (unsigned i = 0; i < s.lightCount; ++i) {
            const Light& l = s.lights[i];
            Vec3 L;
            float atten = 1, spot = 1;
            if (l.type == D3DLIGHT_DIRECTIONAL) {
                // L points to the light, against the way it shines.
                L = l.direction * -1.0f;
            } else {
                Vec3 toLight = l.position - P;
                float d = std::sqrt(Dot(toLight, toLight));
                // A light out of range adds nothing at all, not even its ambient part. Directional
                // lights do not reach this test.
                if (d > l.range) continue;
                // A light exactly at the vertex has no direction; a zero L gives it no diffuse or
                // specular part.
                L = d > 0 ? toLight * (1.0f / d) : Vec3{0, 0, 0};
                float denom = l.a0 + l.a1 * d + l.a2 * d * d;
                // Factors 1, 0 and 0.25 at distance 2 give 1 + 0 + 1 = 2, so half the light. If
                // the sum is not positive the light is left at full strength.
                atten = denom > 0 ? 1.0f / denom : 1.0f;
                if (l.type == D3DLIGHT_SPOT) {
                    // rho is the cosine of the angle from the spot's axis, so larger means nearer
                    // the middle. Past both tests it lies above cosHalfPhi and at most
                    // cosHalfTheta, so the divisor is positive. With 0.9 inside, 0.7 outside, rho
                    // 0.8 and falloff 1, the spot factor is 0.5.
                    float rho = Dot(L * -1.0f, l.direction);
                    if (rho > l.cosHalfTheta)
                        spot = 1;
                    else if (rho <= l.cosHalfPhi)
                        spot = 0;
                    else
                        spot = std::pow((rho - l.cosHalfPhi) / (l.cosHalfTheta - l.cosHalfPhi), l.falloff);
                }
            }
            float k = atten * spot;
            // Ambient light fades with distance and cone but does not depend on the normal, so it
            // is added before the facing test.
            amb = amb + Vec3{l.ambient.r, l.ambient.g, l.ambient.b} * k;
            float ndl = Dot(N, L);
            // A surface turned away from the light gets neither diffuse nor specular, even where
            // the half vector would still give a highlight.
            if (ndl > 0) {
                dif = dif + Vec3{l.diffuse.r, l.diffuse.g, l.diffuse.b} * (k * ndl);
                if (s.specular) {
                    // The highlight is measured between the normal and the vector halfway between
                    // eye and light, not from a reflected ray.
                    Vec3 H = Normalize(toEye + L);
                    float ndh = Dot(N, H);
                    if (ndh > 0) {
                        // A power of 0 gives the full highlight at any angle that passed the test
                        // above.
                        float f = s.material.Power > 0 ? std::pow(ndh, s.material.Power) : 1.0f;
                        spe = spe + Vec3{l.specular.r, l.specular.g, l.specular.b} * (k * f);
                    }
                }
            }
        }
        // Clamping waits until all terms are summed, so bright lights saturate together instead of
        // one by one.
        out.diffuse[0] = Sat(me.r + ma.r * amb.x + md.r * dif.x);
        out.diffuse[1] = Sat(me.g + ma.g * amb.y + md.g * dif.y);
        out.diffuse[2] = Sat(me.b + ma.b * amb.z + md.b * dif.z);
        // Alpha takes no part in lighting; it comes straight from the chosen colour source.
        out.diffuse[3] = Sat(md.a);
        out.specular[0] = Sat(ms.r * spe.x);
        out.specular[1] = Sat(ms.g * spe.y);
        out.specular[2] = Sat(ms.b * spe.z);
        out.specular[3] = Sat(ms.a);
    } else {
        // Unlit colours are copied as fetched, without the clamp that lit ones get.
        std::memcpy(out.diffuse, c0, sizeof c0);
        std::memcpy(out.specular, c1, sizeof c1);
    }
    // The fog factor: from the eye-space depth (or distance) in a vertex fog
    // mode, else the specular alpha, as Direct3D 9 takes it.
    out.fog = s.fogMode != D3DFOG_NONE
                  ? FogFactor(s.fogMode, s.rangeFog ? std::sqrt(Dot(P, P)) : P.z, s.fogStart, s.fogEnd, s.fogDensity)
                  : out.specular[3];

    for (int i = 0; i < 8; ++i) {
        const auto& st = s.stages[i];
        if (!st.used) {
            // Gives unused sets a fixed value, so nothing from an earlier use of out remains in
            // them.
            std::fill_n(out.texcoord[i], 4, 0.0f);
            continue;
        }
        float tc[4] = {0, 0, 0, 0};
        const int dims = st.inputDims;
        DWORD mode = st.index & 0xFFFF0000u;
        if (mode == D3DTSS_TCI_CAMERASPACENORMAL || mode == D3DTSS_TCI_CAMERASPACEPOSITION ||
            mode == D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR) {
            Vec3 v = N;
            if (mode == D3DTSS_TCI_CAMERASPACEPOSITION) v = P;
            if (mode == D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR) {
                // Both are normalised here since NORMALIZENORMALS may be off. An e of (0, 0, 1) on
                // a normal of (0, 0, -1) has dot product -1 and reflects to (0, 0, -1), back at
                // the viewer.
                Vec3 e = Normalize(P), n = Normalize(N);
                v = e - n * (2 * Dot(n, e));
            }
            tc[0] = v.x;
            tc[1] = v.y;
            tc[2] = v.z;
        } else if (const InputElement* e = s.texcoord[st.index & 7]) {
            FetchElement(*e, vertex, tc);
            // Clears what the fetch may have put in components the set lacks: two coordinates
            // become (u, v, 0, 0).
            for (int k = dims; k < 4; ++k) tc[k] = 0;
        }
        DWORD count = st.transformFlags & 0xFF;
        if (count != D3DTTFF_DISABLE && s.pretransformed) {
            // Screen-space vertices skip the texture matrix; a projection by
            // their third or fourth coordinate still divides.
            const bool projected = (st.transformFlags & D3DTTFF_PROJECTED) && (count == 3 || count == 4);
            // The divisor is the third or fourth coordinate, so dividing the first two leaves it
            // intact: (4, 2, 2) with count 3 becomes (2, 1, 2). A zero divisor skips the
            // projection.
            if (projected && tc[count - 1] != 0) {
                tc[0] /= tc[count - 1];
                tc[1] /= tc[count - 1];
            }
        } else if (count != D3DTTFF_DISABLE) {
            // Missing components: the one after the last present reads 1.
            float in[4] = {tc[0], tc[1], tc[2], tc[3]};
            // Two coordinates enter as (u, v, 1, 0), so a 2D translation belongs in the matrix's
            // third row, _31 and _32.
            if (dims < 4) in[dims] = 1;
            // in is a copy because Transform4 cannot work in place.
            Transform4(st.transform, in, tc);
            if ((st.transformFlags & D3DTTFF_PROJECTED) && count >= 2 && count <= 4) {
                // Copied first because with count 2 the divisor is tc[1] itself, which the second
                // division overwrites.
                float q = tc[count - 1];
                if (q != 0) {
                    tc[0] /= q;
                    tc[1] /= q;
                }
            }
        }
        std::memcpy(out.texcoord[i], tc, sizeof tc);
    }
}

}  // namespace umbra::d3d9
