// Frame rate of a shadow-volume workload like the scene's, through the public
// device interface on the headless host: a lit, textured room with two lit
// boxes, two box volumes extruded by a vs_1_1 program and drawn with
// two-sided stencil, the darkening quad, and 200 alpha-tested, blended glyph
// quads. HAL renders on all cores, REF on one. A second benchmark measures
// the fill rate of the stencil-only pass.
#include "headless_device.h"
#include "headless_host.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// ---- small math (row vectors, left-handed, as the device expects) --------

struct M4 {
    float m[4][4];
};

M4 Identity() {
    M4 r{};
    for (int i = 0; i < 4; ++i) r.m[i][i] = 1;
    return r;
}

// With row vectors a acts first and b second. The sums accumulate in r, which therefore has to
// start zeroed.
M4 Mul(const M4& a, const M4& b) {
    M4 r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

M4 Scale(float x, float y, float z) {
    M4 r = Identity();
    r.m[0][0] = x, r.m[1][1] = y, r.m[2][2] = z;
    return r;
}

// A positive angle turns +z towards +x: (0, 0, 1) becomes (sin a, 0, cos a).
M4 RotY(float a) {
    M4 r = Identity();
    r.m[0][0] = std::cos(a), r.m[0][2] = -std::sin(a), r.m[2][0] = std::sin(a), r.m[2][2] = std::cos(a);
    return r;
}

// A positive angle turns +y towards +z: (0, 1, 0) becomes (0, cos a, sin a).
M4 RotX(float a) {
    M4 r = Identity();
    r.m[1][1] = std::cos(a), r.m[1][2] = std::sin(a), r.m[2][1] = -std::sin(a), r.m[2][2] = std::cos(a);
    return r;
}

// The offset goes in the last row, where a row vector's w of 1 picks it up.
M4 Translate(float x, float y, float z) {
    M4 r = Identity();
    r.m[3][0] = x, r.m[3][1] = y, r.m[3][2] = z;
    return r;
}

// Maps view depth zn to 0 and zf to 1 after the division by w, which receives the view depth
// itself. With 1 and 100, depth 1 gives z = 0, and depth 100 gives z = 100 over w = 100. fovY is
// in radians.
M4 Perspective(float fovY, float aspect, float zn, float zf) {
    M4 r{};
    float h = 1 / std::tan(fovY / 2);
    r.m[0][0] = h / aspect, r.m[1][1] = h, r.m[2][2] = zf / (zf - zn), r.m[2][3] = 1, r.m[3][2] = -zn * zf / (zf - zn);
    return r;
}

D3DMATRIX ToD3D(const M4& a) {
    D3DMATRIX d;
    std::memcpy(d.m, a.m, sizeof d.m);
    return d;
}

// ---- the vertex program of the volume pass -------------------------------

DWORD Reg(unsigned type, unsigned index) { return 0x80000000u | ((type & 7) << 28) | ((type & 0x18) << 8) | index; }
// The write mask sits in bits 16 to 19, x being the lowest: 7 writes xyz, 8 writes w, and 0xB
// writes x, y and w.
DWORD Dst(unsigned type, unsigned index, unsigned mask = 0xF) { return Reg(type, index) | (mask << 16); }
// Without a swizzle argument the source components are read in their own order.
DWORD Src(unsigned type, unsigned index, DWORD swizzle = D3DVS_NOSWIZZLE) { return Reg(type, index) | swizzle; }
// Shader constants are embedded as raw IEEE bits; 1.0f becomes 0x3F800000.
DWORD Bits(float f) {
    DWORD d;
    std::memcpy(&d, &f, 4);
    return d;
}

// c0-c3: world·view·projection (transposed), c4: light in object space.
std::vector<DWORD> VolumeProgram() {
    // Each of these swizzles copies one component into all four places, which is how the program
    // uses a single component as a scalar.
    const DWORD X = D3DVS_X_X | D3DVS_Y_X | D3DVS_Z_X | D3DVS_W_X, Y = D3DVS_X_Y | D3DVS_Y_Y | D3DVS_Z_Y | D3DVS_W_Y;
    const DWORD Z = D3DVS_X_Z | D3DVS_Y_Z | D3DVS_Z_Z | D3DVS_W_Z, W = D3DVS_X_W | D3DVS_Y_W | D3DVS_Z_W | D3DVS_W_W;
    // The def puts (0, 1, 3, 0.0001) in c5. r0 is the vector from the light to the vertex, and sge
    // makes r1.x 1 where the normal points away from the light or lies edge-on, otherwise 0. The
    // vertex then moves by 3 * r1.x * r0: one that is 2 from the light ends 8 from it, while a lit
    // one stays. Finally z gains 0.0001 * w, which is 0.0001 in depth after the division, so
    // unmoved faces lie just behind the box faces they coincide with.
    return {
        D3DVS_VERSION(1, 1),
        D3DSIO_DCL,
        0x80000000u | D3DDECLUSAGE_POSITION,
        Dst(D3DSPR_INPUT, 0),
        D3DSIO_DCL,
        0x80000000u | D3DDECLUSAGE_NORMAL,
        Dst(D3DSPR_INPUT, 1),
        D3DSIO_DEF,
        Dst(D3DSPR_CONST, 5),
        Bits(0),
        Bits(1),
        Bits(3),
        Bits(0.0001f),
        D3DSIO_SUB,
        Dst(D3DSPR_TEMP, 0, 7),
        Src(D3DSPR_INPUT, 0),
        Src(D3DSPR_CONST, 4),
        D3DSIO_DP3,
        Dst(D3DSPR_TEMP, 1, 1),
        Src(D3DSPR_INPUT, 1),
        Src(D3DSPR_TEMP, 0),
        D3DSIO_SGE,
        Dst(D3DSPR_TEMP, 1, 1),
        Src(D3DSPR_TEMP, 1, X),
        Src(D3DSPR_CONST, 5, X),
        D3DSIO_MUL,
        Dst(D3DSPR_TEMP, 1, 1),
        Src(D3DSPR_TEMP, 1, X),
        Src(D3DSPR_CONST, 5, Z),
        D3DSIO_MAD,
        Dst(D3DSPR_TEMP, 2, 7),
        Src(D3DSPR_TEMP, 0),
        Src(D3DSPR_TEMP, 1, X),
        Src(D3DSPR_INPUT, 0),
        D3DSIO_MOV,
        Dst(D3DSPR_TEMP, 2, 8),
        Src(D3DSPR_CONST, 5, Y),
        D3DSIO_M4x4,
        Dst(D3DSPR_TEMP, 3),
        Src(D3DSPR_TEMP, 2),
        Src(D3DSPR_CONST, 0),
        D3DSIO_MOV,
        Dst(D3DSPR_RASTOUT, 0, 0xB),
        Src(D3DSPR_TEMP, 3),
        D3DSIO_MAD,
        Dst(D3DSPR_RASTOUT, 0, 4),
        Src(D3DSPR_TEMP, 3, W),
        Src(D3DSPR_CONST, 5, W),
        Src(D3DSPR_TEMP, 3, Z),
        D3DVS_END(),
    };
}

// ---- geometry ---------------------------------------------------------------

struct LitVertex {
    // The member order has to match D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, because the vertices
    // are passed to the device as raw memory.
    float x, y, z, nx, ny, nz, u, v;
};
struct VolumeVertex {
    // Read as D3DFVF_XYZ | D3DFVF_NORMAL, which feeds inputs v0 and v1 of the volume program.
    float x, y, z, nx, ny, nz;
};
struct ScreenVertex {
    // Position in pixels with rhw, so the device applies no transform or lighting; matches
    // D3DFVF_XYZRHW | D3DFVF_DIFFUSE.
    float x, y, z, rhw;
    D3DCOLOR color;
};
struct GlyphVertex {
    // As ScreenVertex, with texture coordinates last, where D3DFVF_TEX1 expects them.
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};

// A quad from corner o along edges a and b, split steps x steps; its triangles
// are clockwise seen from the side that b x a points to, which is normal n.
void AddGrid(std::vector<LitVertex>& out, const float o[3], const float a[3], const float b[3], const float n[3],
             int steps) {
    // Computes the grid point i steps along a and j along b. Texture coordinates run from 0 to 2
    // over the whole quad, whatever the number of steps.
    auto at = [&](int i, int j) {
        float s = float(i) / steps, t = float(j) / steps;
        return LitVertex{o[0] + a[0] * s + b[0] * t,
                         o[1] + a[1] * s + b[1] * t,
                         o[2] + a[2] * s + b[2] * t,
                         n[0],
                         n[1],
                         n[2],
                         s * 2,
                         t * 2};
    };
    // Each cell becomes two triangles with their own vertices, so no index buffer is needed. Ten
    // steps give 100 cells, 200 triangles and 600 vertices.
    for (int j = 0; j < steps; ++j)
        for (int i = 0; i < steps; ++i) {
            out.insert(out.end(), {at(i, j), at(i, j + 1), at(i + 1, j)});
            out.insert(out.end(), {at(i + 1, j), at(i, j + 1), at(i + 1, j + 1)});
        }
}

// The inside of a room 5.5 wide, 5.5 high, 5.6 deep, open towards -z.
std::vector<LitVertex> Room() {
    std::vector<LitVertex> v;
    const float w = 2.75f, h = 5.5f, d = 5.6f;
    float floorO[3] = {-w, 0, 0}, fa[3] = {2 * w, 0, 0}, fb[3] = {0, 0, d}, up[3] = {0, 1, 0};
    AddGrid(v, floorO, fa, fb, up, 10);
    float ceilO[3] = {-w, h, 0}, down[3] = {0, -1, 0};
    // The edges are passed in the opposite order to the floor's. AddGrid's front side follows b x
    // a, and here it has to point down.
    AddGrid(v, ceilO, fb, fa, down, 10);
    float backO[3] = {-w, 0, d}, ba[3] = {2 * w, 0, 0}, bb[3] = {0, h, 0}, toward[3] = {0, 0, -1};
    AddGrid(v, backO, ba, bb, toward, 10);
    float leftO[3] = {-w, 0, 0}, la[3] = {0, 0, d}, lb[3] = {0, h, 0}, right[3] = {1, 0, 0};
    AddGrid(v, leftO, la, lb, right, 10);
    float rightO[3] = {w, 0, 0}, left[3] = {-1, 0, 0};
    // The left wall's edges in swapped order, for the same reason: the front has to face -x.
    AddGrid(v, rightO, lb, la, left, 10);
    return v;
}

// A unit box standing on y = 0, its faces seen from outside clockwise.
std::vector<LitVertex> Box() {
    std::vector<LitVertex> v;
    const float o = -0.5f;
    // Each row is a corner and two edges, chosen so that the first edge crossed with the second
    // gives the outward normal. The bottom, for example, has -z x x = -y.
    float c[6][3][3] = {
        {{o, 0, o}, {0, 1, 0}, {1, 0, 0}},     // front (-z)
        {{-o, 0, -o}, {0, 1, 0}, {-1, 0, 0}},  // back
        {{o, 0, -o}, {0, 1, 0}, {0, 0, -1}},   // left
        {{-o, 0, o}, {0, 1, 0}, {0, 0, 1}},    // right
        {{o, 1, o}, {0, 0, 1}, {1, 0, 0}},     // top
        {{o, 0, -o}, {0, 0, -1}, {1, 0, 0}},   // bottom
    };
    float normals[6][3] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    // The second edge goes in as a and the first as b, so AddGrid's b x a is the product the table
    // is laid out for. One step per face makes 12 triangles, 36 vertices.
    for (int f = 0; f < 6; ++f) AddGrid(v, c[f][0], c[f][2], c[f][1], normals[f], 1);
    return v;
}

// The box's faces plus a zero-area quad on every shared edge, each vertex
// carrying its face's normal.
std::vector<VolumeVertex> Volume(const std::vector<LitVertex>& box) {
    std::vector<VolumeVertex> v;
    // These are triangles, not box sides: three consecutive vertices each, 12 for the box.
    size_t faces = box.size() / 3;
    for (const LitVertex& b : box) v.push_back({b.x, b.y, b.z, b.nx, b.ny, b.nz});
    auto same = [](const LitVertex& a, const LitVertex& b) {
        return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f;
    };
    // Compares each pair of triangles once. The closed box has 18 shared edges, counting the six
    // face diagonals, and each adds two triangles, so the result has 12 + 36 = 48 triangles.
    for (size_t f = 0; f < faces; ++f)
        for (size_t g = f + 1; g < faces; ++g)
            for (int e = 0; e < 3; ++e)
                for (int k = 0; k < 3; ++k) {
                    const LitVertex &a0 = box[3 * f + e], &a1 = box[3 * f + (e + 1) % 3];
                    const LitVertex &b0 = box[3 * g + k], &b1 = box[3 * g + (k + 1) % 3];
                    // Neighbours wound the same way run along their common edge in opposite
                    // directions, so a0 has to meet b1 and a1 has to meet b0.
                    if (!same(a0, b1) || !same(a1, b0)) continue;
                    // Takes the position from p and the normal from n. A face's three vertices
                    // share one normal, so any vertex of the triangle can supply it.
                    auto fv = [](const LitVertex& p, const LitVertex& n) {
                        return VolumeVertex{p.x, p.y, p.z, n.nx, n.ny, n.nz};
                    };
                    // Two corners carry one face's normal and two the other's. If the volume
                    // program moves just one of the faces, the quad stretches into a side wall of
                    // the volume. If it moves both or neither, the corners still coincide in pairs
                    // and nothing is drawn, as on the face diagonals.
                    v.insert(v.end(), {fv(a1, a0), fv(a0, a0), fv(b0, b0)});
                    v.insert(v.end(), {fv(b0, b0), fv(a0, a0), fv(b1, b0)});
                }
    return v;
}

// Owns the window, the device and its resources. The pointers start null so that the destructor
// also works after Create has stopped halfway.
struct Bench {
    HWND window = nullptr;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    IDirect3DTexture9* wallTexture = nullptr;
    IDirect3DTexture9* glyphTexture = nullptr;
    IDirect3DVertexShader9* volumeShader = nullptr;
    std::vector<LitVertex> room, box;
    std::vector<VolumeVertex> volume;
    std::vector<GlyphVertex> glyphs;
    UINT width, height;

    // Returns false at the first failure it checks. The caller must then not call Frame; the
    // destructor frees what had been made by that point. Meant to be called once per object.
    bool Create(UINT w, UINT h, D3DDEVTYPE type) {
        width = w, height = h;
        umbra_test::StartHeadlessHost(nullptr, "2560x1440@60");
        window = umbra_test::CreateTestWindow(
            {.className = "PipelineBench", .style = WS_OVERLAPPEDWINDOW, .width = int(w), .height = int(h)});
        if (!window) return false;
        ShowWindow(window, SW_SHOW);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        if (!d3d) return false;
        D3DPRESENT_PARAMETERS p = umbra_test::WindowedParameters(window, w, h);
        p.EnableAutoDepthStencil = TRUE;
        p.AutoDepthStencilFormat = D3DFMT_D24S8;
        // SavePicture and StencilFill lock the back buffer directly, which fails without this
        // flag.
        p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
        if (FAILED(d3d->CreateDevice(0, type, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device))) return false;

        if (FAILED(device->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &wallTexture, nullptr)))
            return false;
        D3DLOCKED_RECT lr;
        wallTexture->LockRect(0, &lr, nullptr, 0);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                reinterpret_cast<DWORD*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch)[x] =
                    ((x / 8 + y / 8) & 1) ? 0xFFE0E0E0 : 0xFFB0B0B0;
        wallTexture->UnlockRect(0);
        if (FAILED(device->CreateTexture(256, 256, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &glyphTexture, nullptr)))
            return false;
        glyphTexture->LockRect(0, &lr, nullptr, 0);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                // A fixed pattern with three alpha levels, so that the overlay exercises opaque,
                // blended and rejected texels. Texel (0, 0) gets 15; (3, 0) has 21 % 11 = 10 and 3
                // % 3 = 0, so it gets 6; (1, 0) gets 0.
                unsigned a = ((x * 7 + y * 3) % 11) < 5 ? 15u : ((x + y) % 3 == 0 ? 6u : 0u);
                reinterpret_cast<WORD*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch)[x] =
                    WORD(a ? (a << 12) | 0x0FFF : 0);
            }
        glyphTexture->UnlockRect(0);
        std::vector<DWORD> program = VolumeProgram();
        if (FAILED(device->CreateVertexShader(program.data(), &volumeShader))) return false;

        // Volume derives its quads from the finished box, so box has to be built first.
        room = Room();
        box = Box();
        volume = Volume(box);
        // 200 glyphs in five lines of 40, 9 x 16 pixels each, as the text overlay draws them.
        for (int i = 0; i < 200; ++i) {
            // The half pixel lines texels up with pixel centres, which Direct3D 9 puts at whole
            // coordinates.
            float x = 2.0f + float(i % 40) * 9.0f - 0.5f, y = 2.0f + float(i / 40) * 18.0f - 0.5f;
            if (i / 40 >= 2) y = float(h) - float(5 - i / 40) * 20.0f - 0.5f;
            // The texture is treated as 16 x 16 cells, taken row by row: glyph 17 uses the second
            // cell of the second row.
            float u = float(i % 16) / 16.0f, v = float(i / 16 % 16) / 16.0f, du = 1.0f / 16, dv = 1.0f / 16;
            D3DCOLOR c = 0xFFFFFF00;
            // Six vertices a glyph, both triangles clockwise on screen, so they pass the culling
            // mode Frame restores. Frame's draw sizes rely on the six.
            glyphs.insert(glyphs.end(), {{x, y + 16, 0.9f, 1, c, u, v + dv},
                                         {x, y, 0.9f, 1, c, u, v},
                                         {x + 9, y + 16, 0.9f, 1, c, u + du, v + dv},
                                         {x + 9, y, 0.9f, 1, c, u + du, v},
                                         {x + 9, y + 16, 0.9f, 1, c, u + du, v + dv},
                                         {x, y, 0.9f, 1, c, u, v}});
        }
        return true;
    }

    // Releases in the reverse order of creation, resources before the device and the device before
    // the window it presents to.
    ~Bench() {
        if (volumeShader) volumeShader->Release();
        if (glyphTexture) glyphTexture->Release();
        if (wallTexture) wallTexture->Release();
        if (device) device->Release();
        if (d3d) d3d->Release();
        if (window) DestroyWindow(window);
    }

    // Scale first, then turn, then move, so that the box is stretched along its own axes. The
    // angles are 0.59 and 0.91 times pi.
    M4 Instance(int i) const {
        return i == 0 ? Mul(Mul(Scale(1.82f, 1.65f, 1.82f), RotY(1.8535396f)), Translate(0.88f, 0, 1.69f))
                      : Mul(Mul(Scale(1.69f, 3.3f, 1.69f), RotY(2.8588495f)), Translate(-0.955f, 0, 3.51f));
    }

    // The inverse factors of Instance in reverse order, written out by hand. A change to a size,
    // angle or position there has to be repeated here, or the shadows would come from the wrong
    // light position.
    M4 InverseInstance(int i) const {
        return i == 0
                   ? Mul(Mul(Translate(-0.88f, 0, -1.69f), RotY(-1.8535396f)), Scale(1 / 1.82f, 1 / 1.65f, 1 / 1.82f))
                   : Mul(Mul(Translate(0.955f, 0, -3.51f), RotY(-2.8588495f)), Scale(1 / 1.69f, 1 / 3.3f, 1 / 1.69f));
    }

    // Renders and presents one frame in four passes that depend on their order: the lit scene
    // fills the depth buffer, the volumes count against it in the stencil, the quad darkens by
    // that count, and the text goes on top. Each pass sets the states it needs, and those that
    // would disturb the next frame are put back before the end.
    void Frame(float angle) {
        IDirect3DDevice9* d = device;
        // The rotations come before the translation, so the scene turns about the world origin,
        // which then sits 8 in front of the camera.
        M4 view = Mul(Mul(RotX(0.1f), RotY(angle)), Translate(0, -2.73f, 8));
        M4 proj = Perspective(0.6597344f, float(width) / float(height), 1, 100);
        D3DMATRIX v = ToD3D(view), pr = ToD3D(proj), id = ToD3D(Identity());
        d->SetTransform(D3DTS_VIEW, &v);
        d->SetTransform(D3DTS_PROJECTION, &pr);
        // The stencil must restart at 0, since the volume pass counts up and down from there.
        d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0x000000FF, 1.0f, 0);
        d->BeginScene();
        // Lit pass.
        D3DLIGHT9 light{};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Direction = {0, -1, 0.2f};
        light.Diffuse = {0.5f, 0.5f, 0.5f, 0};
        light.Ambient = {0.5f, 0.5f, 0.5f, 0};
        d->SetLight(0, &light);
        d->LightEnable(0, TRUE);
        d->SetRenderState(D3DRS_LIGHTING, TRUE);
        d->SetRenderState(D3DRS_AMBIENT, 0x000F0F0F);
        // Stage 0 multiplies the texture by the lit vertex colour. The same setting later
        // multiplies the glyph texture by the text colour.
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        D3DMATERIAL9 wall{{0.8f, 0.8f, 0.8f, 1}, {0.8f, 0.8f, 0.8f, 1}, {}, {}, 0};
        D3DMATERIAL9 boxMaterial{{0.9f, 0.7f, 0.4f, 1}, {0.9f, 0.7f, 0.4f, 1}, {}, {}, 0};
        d->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
        d->SetTransform(D3DTS_WORLD, &id);
        d->SetMaterial(&wall);
        d->SetTexture(0, wallTexture);
        d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(room.size() / 3), room.data(), sizeof(LitVertex));
        d->SetTexture(0, nullptr);
        d->SetMaterial(&boxMaterial);
        for (int i = 0; i < 2; ++i) {
            D3DMATRIX w = ToD3D(Instance(i));
            d->SetTransform(D3DTS_WORLD, &w);
            d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(box.size() / 3), box.data(), sizeof(LitVertex));
        }
        // Volume pass.
        d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        // The volumes leave colour and depth alone, so each is tested against the lit scene and
        // none hides another.
        d->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
        d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
        // Both sides have to reach the stencil, because one draw does the counting for front and
        // back faces.
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        d->SetRenderState(D3DRS_STENCILENABLE, TRUE);
        d->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, TRUE);
        d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
        d->SetRenderState(D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS);
        d->SetRenderState(D3DRS_STENCILREF, 1);
        // Clockwise triangles add 1 and counter-clockwise ones subtract 1 where the depth test
        // passes. A surface inside a volume has the front face before it and the back face behind
        // it, so its count is 1; a surface beyond the volume gets +1 and -1, so 0. Both operations
        // wrap, so a back face drawn first goes from 0 to 255 and the front face brings it back.
        d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
        d->SetRenderState(D3DRS_CCW_STENCILPASS, D3DSTENCILOP_DECR);
        d->SetVertexShader(volumeShader);
        d->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
        // A world-space point just below the ceiling; w = 1 lets the translation of the inverse
        // matrix apply.
        const float lightPos[4] = {0, 5.488f, 2.77f, 1};
        for (int i = 0; i < 2; ++i) {
            M4 wvp = Mul(Mul(Instance(i), view), proj);
            float c[5][4];
            // The program's m4x4 takes the dot product of the vertex with each of four constants,
            // so each constant has to hold a column of the matrix.
            for (int r = 0; r < 4; ++r)
                for (int k = 0; k < 4; ++k) c[r][k] = wvp.m[k][r];
            M4 inv = InverseInstance(i);
            // Carries the light into the box's own space, where the program compares it with
            // untransformed positions and normals. This saves transforming each vertex to world
            // space first.
            for (int k = 0; k < 4; ++k)
                c[4][k] = lightPos[0] * inv.m[0][k] + lightPos[1] * inv.m[1][k] + lightPos[2] * inv.m[2][k] +
                          lightPos[3] * inv.m[3][k];
            d->SetVertexShaderConstantF(0, &c[0][0], 5);
            d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(volume.size() / 3), volume.data(), sizeof(VolumeVertex));
        }
        // Returns to the fixed function and undoes the volume pass's write masks, culling and
        // shading, without which the quad and the text would draw no colour.
        d->SetVertexShader(nullptr);
        d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        d->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
        d->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, FALSE);
        // Darkening quad where the count is at least 1.
        d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        // The source is weighted by its alpha and the frame by the remainder, for the quad and for
        // the glyphs alike.
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        // The comparison is reference <= stencil, and the reference is still 1 from the volume
        // pass, so counts of 1 and more pass.
        d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_LESSEQUAL);
        d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
        float W = float(width), H = float(height);
        // Black with alpha 0x7F, about 0.5, so a shadowed pixel keeps roughly half its brightness:
        // 200 becomes about 100. The depth test is off, so the quad's z does not matter.
        ScreenVertex quad[4] = {
            {0, H, 0, 1, 0x7F000000}, {0, 0, 0, 1, 0x7F000000}, {W, H, 0, 1, 0x7F000000}, {W, 0, 0, 1, 0x7F000000}};
        d->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ScreenVertex));
        d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
        // Overlay text: 200 glyphs in draws of 50.
        d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        // Texels with alpha 0 are rejected; the pattern's other levels, 6 and 15 of 15, widen to
        // 0x66 and 0xFF and pass.
        d->SetRenderState(D3DRS_ALPHAREF, 0x08);
        d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
        d->SetTexture(0, glyphTexture);
        d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        d->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        // 300 vertices are 50 glyphs or 100 triangles, so 1200 vertices make four draws. The
        // triangle count is fixed, so the number of glyphs has to stay a multiple of 50.
        for (size_t first = 0; first < glyphs.size(); first += 300)
            d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 100, &glyphs[first], sizeof(GlyphVertex));
        d->SetTexture(0, nullptr);
        // The next frame's lit pass does not set these three itself, so leaving them changed would
        // alter its room and boxes.
        d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        d->EndScene();
        d->Present(nullptr, nullptr, nullptr, nullptr);
    }
};

// Writes the back buffer as a binary PPM, for a look at what is measured.
void SavePicture(IDirect3DDevice9* d, UINT w, UINT h, const char* path) {
    IDirect3DSurface9* back = nullptr;
    if (FAILED(d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) return;
    D3DLOCKED_RECT lr;
    // If the lock or the file fails, no picture is written and the benchmark carries on without a
    // message.
    if (SUCCEEDED(back->LockRect(&lr, nullptr, D3DLOCK_READONLY))) {
        if (FILE* f = std::fopen(path, "wb")) {
            std::fprintf(f, "P6\n%u %u\n255\n", w, h);
            for (UINT y = 0; y < h; ++y)
                for (UINT x = 0; x < w; ++x) {
                    // Pitch counts bytes, so the row is found on a byte pointer before it is read
                    // as 32-bit pixels.
                    DWORD p = reinterpret_cast<const DWORD*>(static_cast<const uint8_t*>(lr.pBits) + y * lr.Pitch)[x];
                    uint8_t rgb[3] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
                    std::fwrite(rgb, 1, 3, f);
                }
            std::fclose(f);
        }
        back->UnlockRect();
    }
    back->Release();
}

// The arguments are width, height and 1 for HAL or 0 for REF. The device and geometry are made
// before the timed loop, so their cost is not counted.
void ShadowScene(benchmark::State& state) {
    Bench b;
    D3DDEVTYPE type = state.range(2) ? D3DDEVTYPE_HAL : D3DDEVTYPE_REF;
    if (!b.Create(UINT(state.range(0)), UINT(state.range(1)), type)) {
        state.SkipWithError("no device");
        return;
    }
    float angle = 0;
    // UMBRA_BENCH_PICTURE=file.ppm saves the first frame.
    if (const char* path = std::getenv("UMBRA_BENCH_PICTURE")) {
        b.Frame(0);
        SavePicture(b.device, b.width, b.height, path);
    }
    for (auto _ : state) {
        b.Frame(angle);
        // Turns the camera by 0.01 radian a frame, so successive frames are not identical; 100
        // frames make one radian.
        angle += 0.01f;
    }
    // kIsRate divides the count by the measured time, which is wall time because of UseRealTime at
    // the registration.
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Full-screen two-sided stencil quads behind nothing: the stencil-only pass's
// per-pixel cost, depth test on, colour and depth writes off.
void StencilFill(benchmark::State& state) {
    Bench b;
    D3DDEVTYPE type = state.range(2) ? D3DDEVTYPE_HAL : D3DDEVTYPE_REF;
    if (!b.Create(UINT(state.range(0)), UINT(state.range(1)), type)) {
        state.SkipWithError("no device");
        return;
    }
    IDirect3DDevice9* d = b.device;
    float W = float(b.width), H = float(b.height);
    const int layers = 8;
    std::vector<ScreenVertex> quads;
    // Eight layers at depths from 0.1 to 0.45, with alternating winding. Each +1 is followed by a
    // -1, so a pixel's stencil value ends at 0 after the eight.
    for (int i = 0; i < layers; ++i) {
        float z = 0.1f + 0.05f * float(i);
        if (i & 1)  // counter-clockwise
            quads.insert(
                quads.end(),
                {{0, 0, z, 1, 0}, {0, H, z, 1, 0}, {W, 0, z, 1, 0}, {W, 0, z, 1, 0}, {0, H, z, 1, 0}, {W, H, z, 1, 0}});
        else
            quads.insert(
                quads.end(),
                {{0, H, z, 1, 0}, {0, 0, z, 1, 0}, {W, H, z, 1, 0}, {W, H, z, 1, 0}, {0, 0, z, 1, 0}, {W, 0, z, 1, 0}});
    }
    // With depth writes off, every layer is tested against the cleared depth of 1.0 and passes, so
    // the order of the layers hides nothing. The depth test and the stencil function keep their
    // defaults, on and always pass.
    d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    d->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    d->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, TRUE);
    d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
    d->SetRenderState(D3DRS_CCW_STENCILPASS, D3DSTENCILOP_DECR);
    d->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    IDirect3DSurface9* back = nullptr;
    d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    for (auto _ : state) {
        // The clear of depth and stencil is part of the measured time. Colour is left out because
        // nothing writes it.
        d->Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);
        d->BeginScene();
        d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(quads.size() / 3), quads.data(), sizeof(ScreenVertex));
        d->EndScene();
        // Reading the (lockable) back buffer waits for the rendering.
        D3DLOCKED_RECT lr;
        if (!back || FAILED(back->LockRect(&lr, nullptr, D3DLOCK_READONLY))) {
            state.SkipWithError("the back buffer cannot be locked");
            break;
        }
        back->UnlockRect();
    }
    if (back) back->Release();
    // Counts every layer: 1920 * 1080 * 8 is about 16.6 million pixels an iteration, so 100
    // iterations a second show about 1659 Mpixel/s.
    state.counters["Mpixel/s"] =
        benchmark::Counter(double(state.iterations()) * W * H * layers / 1e6, benchmark::Counter::kIsRate);
}

}  // namespace

// UseRealTime matters for the HAL rows: their work is spread over several threads, and the CPU
// time of the calling thread would miss most of it.
BENCHMARK(ShadowScene)
    ->ArgNames({"w", "h", "hal"})
    ->Args({500, 375, 0})
    ->Args({500, 375, 1})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(StencilFill)
    ->ArgNames({"w", "h", "hal"})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
