// Test and benchmark support: the lit pass of the shadow scene's frame (the
// room in decimetres, open towards the camera, with two boxes) textured and
// lit per pixel by shaders compiled from HLSL. The vertex shader passes the
// world position, normal and texture coordinates on; the pixel shader
// normalises, lights by a point light (diffuse and a Blinn highlight) and
// modulates a checker texture read with trilinear filtering.
#pragma once

#include <d3dx9.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace umbra_test {

// Draws a closed-form room and two boxes through Direct3D 9 from vertex and index arrays kept in
// system memory. LitScene::Create compiles both entry points of this source, builds the meshes and
// fills the texture; Draw needs a Create that returned true, and then sets the constants and
// issues one draw per material or box. The globals here are looked up by name through the D3DX
// constant tables, so renaming one means changing the matching string in Draw or DrawRange.
// Vectors are multiplied from the left, so matrix products on the C++ side read in the order they
// apply.
inline constexpr char kLitSceneShaders[] = R"(
float4x4 World;
float4x4 ViewProj;
float3 LightPos;
float3 Eye;
float3 Material;
sampler2D Checker : register(s0);

struct Varyings {
    float4 pos : POSITION;
    float3 world : TEXCOORD0;
    float3 normal : TEXCOORD1;
    float2 uv : TEXCOORD2;
};

Varyings VS(float3 p : POSITION, float3 n : NORMAL, float2 uv : TEXCOORD0)
{
    Varyings o;
    float4 w = mul(float4(p, 1), World);
    o.pos = mul(w, ViewProj);
    o.world = w.xyz;
    o.normal = mul(n, (float3x3)World);
    o.uv = uv;
    return o;
}

float4 PS(float3 world : TEXCOORD0, float3 normal : TEXCOORD1, float2 uv : TEXCOORD2) : COLOR
{
    float3 n = normalize(normal);
    float3 l = normalize(LightPos - world);
    float3 h = normalize(l + normalize(Eye - world));
    float diffuse = saturate(dot(n, l));
    float specular = pow(saturate(dot(n, h)), 24);
    float3 t = tex2D(Checker, uv).rgb;
    return float4(t * Material * (0.25 + 0.75 * diffuse) + 0.4 * specular, 1);
}
)";

// The member order and the 32 bytes are the layout that the FVF in Draw declares: position,
// normal, then one pair of texture coordinates. A change here has to be made there too.
struct LitSceneVertex {
    float p[3], n[3], uv[2];
};

// The scene's fixed parts, as the test checks them and the peer draws them.
struct LitSceneLayout {
    // kRoomX is half the width, since the room spans -2.78 to 2.78 in x, while y and z run from 0
    // to the given value.
    static constexpr float kRoomX = 2.78f, kRoomY = 5.488f, kRoomZ = 5.592f;
    // With 8 cells across the 64-texel checker, 4 repeats give 32 cells along each edge of a face.
    static constexpr float kRoomRepeat = 4;  // checker repeats a room face
    static constexpr std::array<float, 3> kEye = {0, 2.73f, -8}, kLight = {0, 5.2f, 2.77f};
    // Applied to the unit box of BuildMeshes as scale, then rotation about y in radians, then
    // shift. That box stands on y = 0 and is centred in x and z, so scale[1] is the height and pos
    // the middle of the base.
    struct Box {
        float scale[3], rotY, pos[3];
    };
    static constexpr Box kBoxes[2] = {{{1.82f, 1.65f, 1.82f}, 0.59f * 3.14159265f, {0.88f, 0, 1.69f}},
                                      {{1.69f, 3.3f, 1.69f}, 0.91f * 3.14159265f, {-0.955f, 0, 3.51f}}};
};

// The checker's texels, level 0: 64 x 64 in cells of 8, light and dark grey.
inline uint32_t CheckerTexel(unsigned x, unsigned y) { return ((x / 8 + y / 8) & 1) ? 0xFFE6E6E6u : 0xFF808080u; }

// Owns the shaders, constant tables and texture it creates and releases them on destruction.
class LitScene {
public:
    ~LitScene() { Release(); }

    // Compiles the shaders for the two profiles and makes the meshes and the
    // texture (a white one of one texel with `plain`); false with the reason.
    bool Create(IDirect3DDevice9* device, const char* vertexProfile, const char* pixelProfile, std::string* error,
                bool plain = false) {
        // Kept without adding a reference, so the caller has to keep the device alive for as long
        // as the scene draws.
        device_ = device;
        // The vertex shader goes first and a failure stops there. Whatever was already made stays
        // in the members until the destructor releases it.
        if (!Compile(vertexProfile, &vs_, &vsTable_, error, false) ||
            !Compile(pixelProfile, &ps_, &psTable_, error, true))
            return false;
        BuildMeshes();
        // Seven levels are the full chain for 64 texels: 64, 32, 16, 8, 4, 2, 1. The loop below
        // relies on this count to end at s = 1.
        const UINT size = plain ? 1 : 64, levels = plain ? 1 : 7;
        if (FAILED(
                device_->CreateTexture(size, size, levels, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture_, nullptr))) {
            *error = "no texture";
            return false;
        }
        // Each level is the box filter of the one above it.
        std::vector<uint32_t> level(size * size);
        for (UINT y = 0; y < size; ++y)
            for (UINT x = 0; x < size; ++x) level[y * size + x] = plain ? 0xFFFFFFFFu : CheckerTexel(x, y);
        for (UINT l = 0, s = size; l < levels; ++l, s /= 2) {
            D3DLOCKED_RECT r{};
            texture_->LockRect(l, &r, nullptr, 0);
            // Copied row by row because the pitch of a locked level may be larger than its 4 * s
            // bytes of texels.
            for (UINT y = 0; y < s; ++y) std::memcpy(static_cast<BYTE*>(r.pBits) + y * r.Pitch, &level[y * s], 4 * s);
            texture_->UnlockRect(l);
            // The level of one texel is the last and has nothing left to halve.
            if (s > 1) level = Halve(level, s);
        }
        return true;
    }

    // One frame at width x height: clear, then the room's three materials and the two boxes.
    void Draw(UINT width, UINT height) {
        D3DXMATRIX view, proj, viewProj, identity;
        D3DXVECTOR3 eye(LitSceneLayout::kEye[0], LitSceneLayout::kEye[1], LitSceneLayout::kEye[2]);
        D3DXVECTOR3 at(0, 2.73f, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        // The vertical field of view is 0.21 pi, about 37.8 degrees. The camera looks level along
        // +z from z = -8, so the room lies at depths 8 to 13.592, well inside the planes at 1 and
        // 100. The height must not be 0.
        D3DXMatrixPerspectiveFovLH(&proj, 0.21f * 3.14159265f, float(width) / float(height), 1, 100);
        viewProj = view * proj;
        D3DXMatrixIdentity(&identity);

        // Opaque blue shows wherever the room leaves the target uncovered. The device needs a
        // depth buffer, as Direct3D 9 fails a clear that asks for one that is not there.
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1, 0);
        device_->BeginScene();
        device_->SetVertexShader(vs_);
        device_->SetPixelShader(ps_);
        device_->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
        // Only the comparison is set; depth testing and culling stay as the device has them.
        // Direct3D's default culling drops counter-clockwise triangles, which fits the winding
        // AddQuad produces.
        device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
        device_->SetTexture(0, texture_);
        // All three are needed for trilinear filtering: the mip filter is off by default, and the
        // smaller levels would then go unread.
        for (D3DSAMPLERSTATETYPE s : {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER, D3DSAMP_MIPFILTER})
            device_->SetSamplerState(0, s, D3DTEXF_LINEAR);
        vsTable_->SetMatrix(device_, "ViewProj", &viewProj);
        const float light[3] = {LitSceneLayout::kLight[0], LitSceneLayout::kLight[1], LitSceneLayout::kLight[2]};
        psTable_->SetFloatArray(device_, "LightPos", light, 3);
        psTable_->SetFloatArray(device_, "Eye", &eye.x, 3);
        const float white[3] = {0.8f, 0.8f, 0.8f}, red[3] = {0.8f, 0.1f, 0.1f}, green[3] = {0.1f, 0.8f, 0.1f};
        // The room's vertices are already in world space.
        vsTable_->SetMatrix(device_, "World", &identity);
        // Each quad takes six indices in the order BuildMeshes adds them, so 0 to 17 are floor,
        // ceiling and back, 18 to 23 the left wall and 24 to 29 the right.
        DrawRange(room_, 0, 18, white);
        DrawRange(room_, 18, 6, red);
        DrawRange(room_, 24, 6, green);
        for (const LitSceneLayout::Box& b : LitSceneLayout::kBoxes) {
            D3DXMATRIX s, r, t, world;
            D3DXMatrixScaling(&s, b.scale[0], b.scale[1], b.scale[2]);
            D3DXMatrixRotationY(&r, b.rotY);
            D3DXMatrixTranslation(&t, b.pos[0], b.pos[1], b.pos[2]);
            // Scaling comes first, along the box's own axes. Its normals lie on those axes, so
            // even an uneven scale changes only their length, which the pixel shader normalises
            // away.
            world = s * r * t;
            vsTable_->SetMatrix(device_, "World", &world);
            DrawRange(box_, 0, 36, white);
        }
        // Unbinds the scene's texture and shaders so that later draws do not pick them up; the
        // FVF, filters and depth comparison remain set.
        device_->SetTexture(0, nullptr);
        device_->SetVertexShader(nullptr);
        device_->SetPixelShader(nullptr);
        device_->EndScene();
    }

    // The room's quads as the mesh holds them: floor, ceiling, back, left, right.
    struct Mesh {
        std::vector<LitSceneVertex> vertices;
        std::vector<uint16_t> indices;
    };
    const Mesh& Room() const { return room_; }

private:
    // `shader` is the address of the interface pointer to fill, passed untyped, so `pixel` must
    // agree with its real type: it selects the entry point, the create call and the cast. On
    // success the caller owns the shader and the table.
    bool Compile(const char* profile, void* shader, ID3DXConstantTable** table, std::string* error, bool pixel) {
        ID3DXBuffer *code = nullptr, *messages = nullptr;
        HRESULT hr = D3DXCompileShader(kLitSceneShaders, sizeof kLitSceneShaders - 1, nullptr, nullptr,
                                       pixel ? "PS" : "VS", profile, 0, &code, &messages, table);
        // The compiler can return messages along with success, so text in *error does not by
        // itself mean failure; the return value decides.
        if (messages) {
            *error = static_cast<const char*>(messages->GetBufferPointer());
            messages->Release();
        }
        if (FAILED(hr)) return false;
        const DWORD* tokens = static_cast<const DWORD*>(code->GetBufferPointer());
        hr = pixel ? device_->CreatePixelShader(tokens, static_cast<IDirect3DPixelShader9**>(shader))
                   : device_->CreateVertexShader(tokens, static_cast<IDirect3DVertexShader9**>(shader));
        code->Release();
        if (FAILED(hr)) *error = std::string("the device refused the ") + profile + " shader";
        return SUCCEEDED(hr);
    }

    // Averages each 2 x 2 block of an s x s image, s even, into one texel.
    static std::vector<uint32_t> Halve(const std::vector<uint32_t>& in, UINT s) {
        std::vector<uint32_t> out((s / 2) * (s / 2));
        for (UINT y = 0; y < s / 2; ++y)
            for (UINT x = 0; x < s / 2; ++x) {
                uint32_t v = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    uint32_t sum = 0;
                    // k walks the block: k / 2 picks the row and k % 2 the column. Channels are
                    // summed one byte at a time so that no carry reaches the next.
                    for (UINT k = 0; k < 4; ++k) sum += (in[(2 * y + k / 2) * s + 2 * x + k % 2] >> shift) & 0xFF;
                    // Adding 2 rounds to nearest. Once cells are one texel wide, a block holds two
                    // of 230 and two of 128: (716 + 2) / 4 = 179, and the levels from there on are
                    // plain grey.
                    v |= ((sum + 2) / 4) << shift;
                }
                out[y * (s / 2) + x] = v;
            }
        return out;
    }

    // Quad a, b, c, d (around its edge) seen from the side n points to, wound
    // clockwise from there; its texture coordinates run 0 to `repeat` along a-b and a-d.
    static void AddQuad(Mesh& m, std::array<float, 3> a, std::array<float, 3> b, std::array<float, 3> c,
                        std::array<float, 3> d, std::array<float, 3> n, float repeat) {
        auto sub = [](std::array<float, 3> p, std::array<float, 3> q) {
            return std::array<float, 3>{p[0] - q[0], p[1] - q[1], p[2] - q[2]};
        };
        std::array<float, 3> e = sub(b, a), f = sub(c, a);
        std::array<float, 3> x = {e[1] * f[2] - e[2] * f[1], e[2] * f[0] - e[0] * f[2], e[0] * f[1] - e[1] * f[0]};
        // In these left-handed coordinates the cross product points to the side from which a, b, c
        // run clockwise. For the floor it points up, as n does, and the order stays; the ceiling's
        // corners run the same way but n points down, so b and d trade places. The texture's two
        // directions trade with them.
        if (x[0] * n[0] + x[1] * n[1] + x[2] * n[2] < 0) std::swap(b, d);
        const std::array<float, 3> q[4] = {a, b, c, d};
        const float uv[4][2] = {{0, 0}, {repeat, 0}, {repeat, repeat}, {0, repeat}};
        // Indices are 16 bits wide, so a mesh can hold at most 65536 vertices.
        const uint16_t base = uint16_t(m.vertices.size());
        for (int i = 0; i < 4; ++i)
            m.vertices.push_back({{q[i][0], q[i][1], q[i][2]}, {n[0], n[1], n[2]}, {uv[i][0], uv[i][1]}});
        // Two triangles sharing the diagonal a-c.
        for (int i : {0, 1, 2, 0, 2, 3}) m.indices.push_back(uint16_t(base + i));
    }

    void BuildMeshes() {
        using L = LitSceneLayout;
        const float x0 = -L::kRoomX, x1 = L::kRoomX, y1 = L::kRoomY, z1 = L::kRoomZ, k = L::kRoomRepeat;
        AddQuad(room_, {x0, 0, 0}, {x0, 0, z1}, {x1, 0, z1}, {x1, 0, 0}, {0, 1, 0}, k);
        AddQuad(room_, {x0, y1, 0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, 0}, {0, -1, 0}, k);
        AddQuad(room_, {x0, 0, z1}, {x0, y1, z1}, {x1, y1, z1}, {x1, 0, z1}, {0, 0, -1}, k);
        AddQuad(room_, {x0, 0, 0}, {x0, y1, 0}, {x0, y1, z1}, {x0, 0, z1}, {1, 0, 0}, k);
        AddQuad(room_, {x1, 0, 0}, {x1, y1, 0}, {x1, y1, z1}, {x1, 0, z1}, {-1, 0, 0}, k);
        for (int a = 0; a < 3; ++a)
            for (int s = -1; s <= 1; s += 2) {
                std::array<float, 3> n{}, u{}, w{};
                // One face per axis a and sign s, spanned by half-edges along the other two axes.
                // For a = 1, s = -1 the normal is (0, -1, 0) and the centre (0, 0, 0), the base; s
                // = 1 puts the top at y = 1.
                n[size_t(a)] = float(s);
                u[size_t((a + 1) % 3)] = 0.5f;
                w[size_t((a + 2) % 3)] = 0.5f;
                std::array<float, 3> c = {n[0] * 0.5f, 0.5f + n[1] * 0.5f, n[2] * 0.5f};
                auto at = [&](float su, float sw) {
                    return std::array<float, 3>{c[0] + su * u[0] + sw * w[0], c[1] + su * u[1] + sw * w[1],
                                                c[2] + su * u[2] + sw * w[2]};
                };
                // The corners may run either way round for a given face, since AddQuad turns them
                // to suit n.
                AddQuad(box_, at(-1, -1), at(1, -1), at(1, 1), at(-1, 1), n, 1);
            }
    }

    // `first` and `count` are in indices, `count` a multiple of 3. Indices refer to the whole
    // vertex array, so it is passed entire whatever the range.
    void DrawRange(const Mesh& m, UINT first, UINT count, const float material[3]) {
        psTable_->SetFloatArray(device_, "Material", material, 3);
        device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, UINT(m.vertices.size()), count / 3,
                                        m.indices.data() + first, D3DFMT_INDEX16, m.vertices.data(),
                                        sizeof(LitSceneVertex));
    }

    void Release() {
        for (IUnknown* u : std::initializer_list<IUnknown*>{vs_, ps_, vsTable_, psTable_, texture_})
            if (u) u->Release();
        // Cleared so that a second call finds nothing to release.
        vs_ = nullptr;
        ps_ = nullptr;
        vsTable_ = psTable_ = nullptr;
        texture_ = nullptr;
    }

    IDirect3DDevice9* device_ = nullptr;
    IDirect3DVertexShader9* vs_ = nullptr;
    IDirect3DPixelShader9* ps_ = nullptr;
    ID3DXConstantTable *vsTable_ = nullptr, *psTable_ = nullptr;
    IDirect3DTexture9* texture_ = nullptr;
    Mesh room_, box_;
};

}  // namespace umbra_test
