// Pixel shaders on the device: the versions CreatePixelShader takes and
// refuses, the shader object's interface, SetPixelShader and its constants
// in state blocks, and a draw whose colour the shader decides.
#include "device_fixture.h"
#include "shader_assembly.h"

namespace {

using d3d9test::DeviceTest;
using namespace umbra_test;

// ps_2_0: oC0 = c0.
std::vector<DWORD> ConstantColor() {
    // Reads no interpolated input, so every pixel gets c0 whatever the vertices carry.
    return Program(kPs20).I(D3DSIO_MOV, {Dst(D3DSPR_COLOROUT, 0), Src(D3DSPR_CONST, 0)}).End();
}

// Accepted programs go through a round trip of bytecode, interfaces and reference count; refused
// ones must also clear the output pointer. Null arguments come last.
TEST_F(DeviceTest, CreatePixelShaderTakesVersions2And3AndRefusesTheRest) {
    CreateDefault();
    // The second and third programs use what their versions add: DSX is taken here under kPs2x,
    // while the refused list has the same instruction under kPs20.
    const std::vector<DWORD> taken[] = {
        ConstantColor(),
        Program(kPs2x).I(D3DSIO_DSX, {Dst(D3DSPR_COLOROUT, 0), Src(D3DSPR_CONST, 0)}).End(),
        Program(kPs30)
            .DclPlain(D3DSPR_MISCTYPE, D3DSMO_FACE, 0x1)
            .I(D3DSIO_MOV, {Dst(D3DSPR_COLOROUT, 0), Src(D3DSPR_MISCTYPE, D3DSMO_FACE, kX)})
            .End(),
    };
    for (const auto& tokens : taken) {
        IDirect3DPixelShader9* shader = nullptr;
        ASSERT_EQ(device_->CreatePixelShader(tokens.data(), &shader), D3D_OK) << std::hex << tokens[0];
        // GetFunction gives back the bytecode up to its end token.
        UINT size = 0;
        // A null buffer asks only for the size, in bytes; the second call passes that size back as
        // the room in the buffer.
        ASSERT_EQ(shader->GetFunction(nullptr, &size), D3D_OK);
        EXPECT_EQ(size, tokens.size() * sizeof(DWORD));
        std::vector<DWORD> back(tokens.size());
        ASSERT_EQ(shader->GetFunction(back.data(), &size), D3D_OK);
        EXPECT_EQ(back, tokens);
        IUnknown* same = nullptr;
        EXPECT_EQ(shader->QueryInterface(IID_IDirect3DPixelShader9, reinterpret_cast<void**>(&same)), S_OK);
        // Gives back the reference QueryInterface added, or the final Release could not reach
        // zero.
        if (same) same->Release();
        IDirect3DVertexShader9* vertex = nullptr;
        EXPECT_EQ(shader->QueryInterface(IID_IDirect3DVertexShader9, reinterpret_cast<void**>(&vertex)), E_NOINTERFACE);
        EXPECT_EQ(shader->Release(), 0u);
    }
    // The first four hold just a version and an end token, so the version is what is tested; the
    // last two have an accepted version and fail by their contents.
    const std::vector<DWORD> refused[] = {
        {D3DPS_VERSION(1, 4), D3DPS_END()},
        {D3DPS_VERSION(1, 1), D3DPS_END()},
        {kVs20, D3DVS_END()},
        {0x12345678, D3DPS_END()},
        Program(kPs20).I(D3DSIO_DSX, {Dst(D3DSPR_COLOROUT, 0), Src(D3DSPR_CONST, 0)}).End(),
        Program(kPs30).I(D3DSIO_MOV, {Dst(D3DSPR_COLOROUT, 0), Src(D3DSPR_INPUT, 0)}).End(),  // undeclared
    };
    for (const auto& tokens : refused) {
        // Starts as a non-null value that is never dereferenced, so that null afterwards proves
        // the call wrote it.
        IDirect3DPixelShader9* shader = reinterpret_cast<IDirect3DPixelShader9*>(1);
        EXPECT_EQ(device_->CreatePixelShader(tokens.data(), &shader), D3DERR_INVALIDCALL) << std::hex << tokens[0];
        EXPECT_EQ(shader, nullptr);
    }
    IDirect3DPixelShader9* shader = nullptr;
    EXPECT_EQ(device_->CreatePixelShader(nullptr, &shader), D3DERR_INVALIDCALL);
    // The temporary vector lives until the end of the full expression, so its data is valid during
    // the call.
    EXPECT_EQ(device_->CreatePixelShader(ConstantColor().data(), nullptr), D3DERR_INVALIDCALL);
}

// Each state block is made while the shader and red are set, the state is then changed to no
// shader and green, and Apply shows which of the two the block carries.
TEST_F(DeviceTest, PixelShaderAndItsConstantsAreBoundAndCarriedByPixelStateBlocks) {
    CreateDefault();
    IDirect3DPixelShader9* shader = nullptr;
    ASSERT_EQ(device_->CreatePixelShader(ConstantColor().data(), &shader), D3D_OK);
    ASSERT_EQ(device_->SetPixelShader(shader), D3D_OK);
    EXPECT_EQ(shader->Release(), 0u) << "the device's binding is not an application reference";
    IDirect3DPixelShader9* bound = nullptr;
    // The application has no reference left after the Release above; this call adds one, which
    // keeps the shader alive while the loop unbinds it.
    ASSERT_EQ(device_->GetPixelShader(&bound), D3D_OK);
    EXPECT_EQ(bound, shader);
    // Red and green differ in their first two components, so f[0] being 1 means red came back and
    // f[1] being 1 means green stayed.
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
    const int loops[4] = {3, 0, 1, 0};
    const BOOL on = TRUE;
    device_->SetPixelShaderConstantF(5, red, 1);
    device_->SetPixelShaderConstantI(2, loops, 1);
    device_->SetPixelShaderConstantB(7, &on, 1);
    for (D3DSTATEBLOCKTYPE type : {D3DSBT_PIXELSTATE, D3DSBT_VERTEXSTATE}) {
        IDirect3DStateBlock9* block = nullptr;
        ASSERT_EQ(device_->CreateStateBlock(type, &block), D3D_OK);
        device_->SetPixelShader(nullptr);
        device_->SetPixelShaderConstantF(5, green, 1);
        ASSERT_EQ(block->Apply(), D3D_OK);
        IDirect3DPixelShader9* now = nullptr;
        device_->GetPixelShader(&now);
        float f[4] = {};
        device_->GetPixelShaderConstantF(5, f, 1);
        // A pixel-state block restores the shader and red; a vertex-state block leaves the null
        // shader and green alone.
        if (type == D3DSBT_PIXELSTATE) {
            EXPECT_EQ(now, shader);
            EXPECT_EQ(f[0], 1.0f);
        } else {
            EXPECT_EQ(now, nullptr);
            EXPECT_EQ(f[1], 1.0f);
        }
        if (now) now->Release();
        block->Release();
        // A vertex-state pass ends with no shader and green, so the starting state is put back by
        // hand.
        device_->SetPixelShader(bound);
        device_->SetPixelShaderConstantF(5, red, 1);
    }
    int i[4] = {};
    BOOL b = FALSE;
    device_->GetPixelShaderConstantI(2, i, 1);
    device_->GetPixelShaderConstantB(7, &b, 1);
    EXPECT_EQ(i[0], 3);
    EXPECT_EQ(b, TRUE);
    // Five registers from 220 would reach 224, one past the last register, 223, so the call is
    // refused.
    EXPECT_EQ(device_->SetPixelShaderConstantF(220, red, 5), D3DERR_INVALIDCALL) << "224 float registers";
    // Unbinding first leaves bound as the last hold on the shader.
    device_->SetPixelShader(nullptr);
    EXPECT_EQ(bound->Release(), 0u);
}

// The vertices are red and the constant is not, so the pixel read tells whether the shader or the
// fixed pipeline coloured it.
TEST_F(DeviceTest, APixelShaderDecidesTheColourOfADraw) {
    ASSERT_EQ(Create(Windowed(16, 16)), D3D_OK);
    IDirect3DPixelShader9* shader = nullptr;
    ASSERT_EQ(device_->CreatePixelShader(ConstantColor().data(), &shader), D3D_OK);
    device_->SetPixelShader(shader);
    const float color[4] = {0.25f, 0.5f, 1.0f, 1.0f};
    device_->SetPixelShaderConstantF(0, color, 1);
    struct Vertex {
        float x, y, z, rhw;
        D3DCOLOR c;
    } quad[] = {
        {0, 16, 0, 1, 0xFFFF0000}, {0, 0, 0, 1, 0xFFFF0000}, {16, 16, 0, 1, 0xFFFF0000}, {16, 0, 0, 1, 0xFFFF0000}};
    device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    device_->BeginScene();
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
    device_->EndScene();
    const std::vector<uint32_t> pixels = d3d9test::ReadBackBuffer(device_);
    // Column 7 of row 5, inside the quad. 0.25 x 255 = 63.75 rounds to 0x40, 0.5 x 255 = 127.5 to
    // 0x80, and 1.0 gives 0xFF.
    EXPECT_EQ(pixels[5 * 16 + 7], 0x4080FFu);
    // Without the shader the texture stages run again: the vertices' red.
    device_->SetPixelShader(nullptr);
    device_->BeginScene();
    // No clear is needed between the draws: the quad covers the same pixels, and its equal depth
    // passes the default less-or-equal test.
    device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
    device_->EndScene();
    EXPECT_EQ(d3d9test::ReadBackBuffer(device_)[5 * 16 + 7], 0xFF0000u);
    EXPECT_EQ(shader->Release(), 0u);
}

}  // namespace
