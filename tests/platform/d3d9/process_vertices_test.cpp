// ProcessVertices: fixed-function and vertex-program processing into a
// destination buffer laid out by its vertex format or a declaration,
// positions mapped to the screen (clip space kept outside the view volume
// when clipping), what only copies left alone with D3DPV_DONOTCOPYDATA, and
// the calls it refuses.
#include "device_fixture.h"

#include <cstring>
#include <vector>

namespace d3d9test {
namespace {

// Copied into the buffer as raw bytes, so the members must follow the order the vertex format
// prescribes: position, colour, coordinates, 24 bytes without padding.
struct SourceVertex {
    float x, y, z;
    D3DCOLOR color;
    float u, v;
};
constexpr DWORD kSourceFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// The destination layout, 28 bytes. It matches kScreenFvf member by member, since Read copies the
// bytes straight into it.
struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};
constexpr DWORD kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Source and Dest fill the two buffers that ProcessVertices works between, and Read brings the
// result back. Each of the two should be called at most once in a test, because the pointer it
// stores is released only in TearDown.
class ProcessVerticesTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        // The size fixes the expected positions below: x = 32 + 32 * clip.x / w and y = 16 - 16 *
        // clip.y / w.
        CreateDefault();  // 64 x 32
    }
    void TearDown() override {
        // The buffers go before the base class tears down; either is still null if the test
        // stopped early.
        if (source_) source_->Release();
        if (dest_) dest_->Release();
        DeviceTest::TearDown();
    }

    // Leaves the vertices bound to stream 0 with their format set, which is where ProcessVertices
    // reads its input. sizeof(V) is the stride, so V must match fvf exactly. A failed ASSERT here
    // leaves only this helper and the test carries on.
    template <class V>
    void Source(DWORD fvf, const std::vector<V>& vertices) {
        ASSERT_EQ(
            device_->CreateVertexBuffer(UINT(vertices.size() * sizeof(V)), 0, fvf, D3DPOOL_MANAGED, &source_, nullptr),
            D3D_OK);
        void* p = nullptr;
        ASSERT_EQ(source_->Lock(0, 0, &p, 0), D3D_OK);
        std::memcpy(p, vertices.data(), vertices.size() * sizeof(V));
        source_->Unlock();
        device_->SetStreamSource(0, source_, 0, sizeof(V));
        device_->SetFVF(fvf);
    }

    // A destination of `count` vertices of `bytes`, every byte `fill`.
    void Dest(DWORD fvf, UINT count, UINT bytes, uint8_t fill = 0) {
        // Tests read the destination back through Lock, so it lives in system memory.
        ASSERT_EQ(device_->CreateVertexBuffer(count * bytes, 0, fvf, D3DPOOL_SYSTEMMEM, &dest_, nullptr), D3D_OK);
        void* p = nullptr;
        ASSERT_EQ(dest_->Lock(0, 0, &p, 0), D3D_OK);
        // A known fill lets a test tell bytes that were written from bytes left alone.
        std::memset(p, fill, count * bytes);
        dest_->Unlock();
    }

    // Call Dest first. If the lock fails, the vertices come back zeroed and no failure is reported
    // here; it shows in the caller's comparisons.
    template <class V>
    std::vector<V> Read(UINT count) {
        std::vector<V> out(count);
        void* p = nullptr;
        if (dest_->Lock(0, 0, &p, D3DLOCK_READONLY) == D3D_OK) {
            std::memcpy(out.data(), p, count * sizeof(V));
            dest_->Unlock();
        }
        return out;
    }

    // clip = (x, y, z / 2, z): w is the eye depth.
    void SetProjection() {
        // Direct3D multiplies row vectors, so _34 feeds z into w. The point (1, 0.5, 2) becomes
        // (1, 0.5, 1, 2).
        D3DMATRIX p{};
        p._11 = 1;
        p._22 = 1;
        p._33 = 0.5f;
        p._34 = 1;
        device_->SetTransform(D3DTS_PROJECTION, &p);
    }

    IDirect3DVertexBuffer9* source_ = nullptr;
    IDirect3DVertexBuffer9* dest_ = nullptr;
};

TEST_F(ProcessVerticesTest, FixedFunctionWritesScreenPositionsAndCopiesWhatItDoesNotChange) {
    SetProjection();
    // Lighting is on by default and would compute the colour from the material instead of copying
    // the vertex's.
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    // The first vertex lies inside the view volume. The second has clip x = -5 against w = 2 and
    // lies outside.
    Source<SourceVertex>(kSourceFvf, {{1, 0.5f, 2, 0x80402010, 0.25f, 0.75f}, {-5, 0, 2, 0xFF00FF00, 1, 2}});
    // Three places for two results: the first stays at the zero fill and shows whether anything is
    // written before the destination index.
    Dest(kScreenFvf, 3, sizeof(ScreenVertex));
    ASSERT_EQ(device_->ProcessVertices(0, 1, 2, dest_, nullptr, 0), D3D_OK);
    auto out = Read<ScreenVertex>(3);
    // Clip (1, 0.5, 1, 2): the viewport's 64 x 32 pixels, z in [0, 1], 1/w.
    EXPECT_FLOAT_EQ(out[1].x, 48);
    // Here y is 16 - 16 * 0.5 / 2 = 12, counted down from the top, and x above is 32 + 32 * 1 / 2
    // = 48.
    EXPECT_FLOAT_EQ(out[1].y, 12);
    EXPECT_FLOAT_EQ(out[1].z, 0.5f);
    EXPECT_FLOAT_EQ(out[1].rhw, 0.5f);
    EXPECT_EQ(out[1].color, 0x80402010u);
    EXPECT_FLOAT_EQ(out[1].u, 0.25f);
    EXPECT_FLOAT_EQ(out[1].v, 0.75f);
    // Outside the view volume the clip-space position stays, as the clip codes would say.
    EXPECT_FLOAT_EQ(out[2].x, -5);
    EXPECT_FLOAT_EQ(out[2].y, 0);
    EXPECT_FLOAT_EQ(out[2].z, 1);
    // This is w itself, 2, and not its reciprocal 0.5: the position was not divided.
    EXPECT_FLOAT_EQ(out[2].rhw, 2);
    EXPECT_EQ(out[0].color, 0u) << "vertices before DestIndex are untouched";

    // Without clipping the second vertex is divided and mapped wherever it lands: x = 32 + 32 *
    // (-5 / 2) = -48, with 1 / 2 as its rhw.
    device_->SetRenderState(D3DRS_CLIPPING, FALSE);
    ASSERT_EQ(device_->ProcessVertices(1, 0, 1, dest_, nullptr, 0), D3D_OK);
    out = Read<ScreenVertex>(1);
    EXPECT_FLOAT_EQ(out[0].x, -48);
    EXPECT_FLOAT_EQ(out[0].y, 16);
    EXPECT_FLOAT_EQ(out[0].rhw, 0.5f);
}

TEST_F(ProcessVerticesTest, WithoutCopyingOnlyLitColoursAndTransformedCoordinatesAreWritten) {
    struct Unlit {
        float x, y, z;
        float u, v;
    };
    // No projection is set, so w stays 1 and the point lands in the middle of the 64 x 32 target,
    // x = 32.
    Source<Unlit>(D3DFVF_XYZ | D3DFVF_TEX1, {{0, 0, 0.5f, 0.25f, 0.5f}});
    // The destination's coordinates have three components; Direct3D computes two.
    struct Out {
        float x, y, z, rhw;
        D3DCOLOR diffuse;
        float tex[3];
    };
    // The size flag makes coordinate set 0 three floats wide instead of the default two, matching
    // tex[3].
    const DWORD outFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0);
    Dest(outFvf, 1, sizeof(Out), 0x40);
    float before;
    // The fill pattern as a float. It is an ordinary number, about 3.004, so an exact comparison
    // works; a NaN pattern would not equal itself.
    std::memcpy(&before, "\x40\x40\x40\x40", 4);

    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    ASSERT_EQ(device_->ProcessVertices(0, 0, 1, dest_, nullptr, D3DPV_DONOTCOPYDATA), D3D_OK);
    Out out = Read<Out>(1)[0];
    EXPECT_FLOAT_EQ(out.x, 32);
    EXPECT_EQ(out.diffuse, 0x40404040u) << "an unlit colour is only copied";
    EXPECT_EQ(out.tex[0], before) << "untransformed coordinates are only copied";

    // Lit by the ambient light alone: emissive 0 + ambient (1, 1, 1) · (1, 0, 0), alpha of the diffuse material.
    D3DMATERIAL9 material{};
    material.Diffuse = {0, 0, 0, 1};
    material.Ambient = {1, 1, 1, 1};
    device_->SetMaterial(&material);
    device_->SetRenderState(D3DRS_LIGHTING, TRUE);
    // Red in D3DCOLOR order. The result's alpha of 0xFF comes from the material's diffuse alpha of
    // 1, not from this value.
    device_->SetRenderState(D3DRS_AMBIENT, 0x00FF0000);
    D3DMATRIX scale{};
    scale._11 = 2;
    scale._22 = 4;
    scale._33 = scale._44 = 1;
    device_->SetTransform(D3DTS_TEXTURE0, &scale);
    // Without this flag the texture matrix is ignored. COUNT2 yields two components: u = 0.25 * 2
    // = 0.5 and v = 0.5 * 4 = 2.
    device_->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    // The destination is not refilled. The first run left colour and coordinates at the 0x40 fill,
    // so whatever differs now was written by this run.
    ASSERT_EQ(device_->ProcessVertices(0, 0, 1, dest_, nullptr, D3DPV_DONOTCOPYDATA), D3D_OK);
    out = Read<Out>(1)[0];
    EXPECT_EQ(out.diffuse, 0xFFFF0000u);
    EXPECT_FLOAT_EQ(out.tex[0], 0.5f);
    EXPECT_FLOAT_EQ(out.tex[1], 2.0f);
    EXPECT_EQ(out.tex[2], before) << "a component Direct3D does not compute keeps its value";
}

TEST_F(ProcessVerticesTest, VertexProgramOutputsGoWhereTheDeclarationSays) {
    // vs_1_1: dcl_position v0; mov oPos, v0; mov oD0, c0; mov oT0, v0.
    const DWORD program[] = {0xFFFE0101, 0x0000001F, 0x80000000, 0x900F0000, 0x00000001, 0xC00F0000, 0x90E40000,
                             0x00000001, 0xD00F0000, 0xA0E40000, 0x00000001, 0xE00F0000, 0x90E40000, 0x0000FFFF};
    IDirect3DVertexShader9* shader = nullptr;
    ASSERT_EQ(device_->CreateVertexShader(program, &shader), D3D_OK);
    device_->SetVertexShader(shader);
    // Red, green, blue, alpha: packed into a D3DCOLOR this is 0xFF00FF00.
    const float green[4] = {0, 1, 0, 1};
    device_->SetVertexShaderConstantF(0, green, 1);
    // The three-float position reaches v0 with w = 1, so the program's clip position is (0.5,
    // -0.5, 0.25, 1), which maps to x = 32 + 16 = 48 and y = 16 + 8 = 24.
    Source<SourceVertex>(kSourceFvf, {{0.5f, -0.5f, 0.25f, 0, 0, 0}});
    // The buffer's own format puts the position first; the declaration passed to ProcessVertices
    // takes its place. Both layouts need 28 bytes, so the size fits either.
    Dest(kScreenFvf, 1, sizeof(ScreenVertex));
    // The declaration puts the colour first and the coordinates after the position.
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
                                          {0, 4, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITIONT, 0},
                                          {0, 20, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
                                          D3DDECL_END()};
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(device_->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    ASSERT_EQ(device_->ProcessVertices(0, 0, 1, dest_, declaration, 0), D3D_OK);
    // The members follow the declaration's offsets: colour at 0, position at 4, coordinates at 20.
    struct Out {
        D3DCOLOR color;
        float x, y, z, rhw, u, v;
    } out = Read<Out>(1)[0];
    EXPECT_EQ(out.color, 0xFF00FF00u);
    EXPECT_FLOAT_EQ(out.x, 48);
    EXPECT_FLOAT_EQ(out.y, 24);
    EXPECT_FLOAT_EQ(out.z, 0.25f);
    EXPECT_FLOAT_EQ(out.rhw, 1);
    // The program copies v0 to oT0, so the coordinates are the untransformed x and y of the
    // position.
    EXPECT_FLOAT_EQ(out.u, 0.5f);
    EXPECT_FLOAT_EQ(out.v, -0.5f);
    // The device holds a reference to the bound shader, so it is unbound before the test gives up
    // its own.
    device_->SetVertexShader(nullptr);
    declaration->Release();
    shader->Release();
}

TEST_F(ProcessVerticesTest, RefusesDestinationsWithoutFormatOrRoomAndMissingStreams) {
    Source<SourceVertex>(kSourceFvf, {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}});
    IDirect3DVertexBuffer9* noFormat = nullptr;
    // 256 bytes are plenty for one vertex, so the missing vertex format alone causes the refusal.
    ASSERT_EQ(device_->CreateVertexBuffer(256, 0, 0, D3DPOOL_SYSTEMMEM, &noFormat, nullptr), D3D_OK);
    EXPECT_EQ(device_->ProcessVertices(0, 0, 1, noFormat, nullptr, 0), D3DERR_INVALIDCALL);
    noFormat->Release();
    Dest(kScreenFvf, 2, sizeof(ScreenVertex));
    // Two vertices from index 1 end at index 2, but the destination has only indices 0 and 1. The
    // next call does the same to the source.
    EXPECT_EQ(device_->ProcessVertices(0, 1, 2, dest_, nullptr, 0), D3DERR_INVALIDCALL) << "past the destination";
    EXPECT_EQ(device_->ProcessVertices(1, 0, 2, dest_, nullptr, 0), D3DERR_INVALIDCALL) << "past the source";
    EXPECT_EQ(device_->ProcessVertices(0, 0, 1, nullptr, nullptr, 0), D3DERR_INVALIDCALL);
    // Unbound last because the range checks above need a source. The call that follows is
    // otherwise in range, which leaves the missing stream as the reason.
    device_->SetStreamSource(0, nullptr, 0, 0);
    EXPECT_EQ(device_->ProcessVertices(0, 0, 1, dest_, nullptr, 0), D3DERR_INVALIDCALL) << "no stream";
}

}  // namespace
}  // namespace d3d9test
