// Vertex declarations made from flexible vertex formats: SetFVF leaves the
// declaration of its format set (one object per format), whose elements are
// those Direct3D 9 makes; setting that declaration sets the format again, and
// a program that saves and restores the declaration keeps drawing.
#include "device_fixture.h"

#include <vector>

namespace {

using d3d9test::DeviceTest;
using d3d9test::ReadBackBuffer;

// Holds only what changes from one format to another; ElementsOf checks the stream and the method
// itself. The tables below fill the fields by position, so their order matters, and the defaulted
// equality lets whole vectors be compared, which also catches an element that is missing,
// additional or out of order.
struct Element {
    WORD offset;
    BYTE type, usage, index;
    bool operator==(const Element&) const = default;
};

std::vector<Element> ElementsOf(IDirect3DVertexDeclaration9* declaration) {
    D3DVERTEXELEMENT9 elements[MAXD3DDECLLENGTH];
    UINT count = 0;
    declaration->GetDeclaration(elements, &count);
    std::vector<Element> out;
    // The count takes in the end marker, so the loop stops one short of it: three entries give two
    // elements.
    for (UINT i = 0; i + 1 < count; ++i) {
        EXPECT_EQ(elements[i].Stream, 0);
        EXPECT_EQ(elements[i].Method, D3DDECLMETHOD_DEFAULT);
        out.push_back({elements[i].Offset, elements[i].Type, elements[i].Usage, elements[i].UsageIndex});
    }
    EXPECT_EQ(elements[count - 1].Stream, 0xFF) << "ends with the end marker";
    return out;
}

TEST_F(DeviceTest, SetFvfSetsTheDeclarationOfItsFormat) {
    CreateDefault();
    constexpr BYTE F1 = D3DDECLTYPE_FLOAT1, F2 = D3DDECLTYPE_FLOAT2, F3 = D3DDECLTYPE_FLOAT3, F4 = D3DDECLTYPE_FLOAT4;
    constexpr BYTE COLOR = D3DDECLTYPE_D3DCOLOR, UB4 = D3DDECLTYPE_UBYTE4;
    constexpr BYTE POS = D3DDECLUSAGE_POSITION, WEIGHT = D3DDECLUSAGE_BLENDWEIGHT, INDICES = D3DDECLUSAGE_BLENDINDICES;
    constexpr BYTE TEX = D3DDECLUSAGE_TEXCOORD;
    struct Case {
        DWORD fvf;
        // Each offset is the sum of the sizes before it, with no padding. In the first case a
        // FLOAT3 position takes 12 bytes and a D3DCOLOR 4, so the coordinates start at 16. A
        // texture set with no size flag has two floats, like set 3 of the TEX4 case. A LASTBETA
        // flag turns the last blend value into indices: XYZB3 keeps two weights at 12 and has its
        // indices at 20, while XYZB1 keeps no weight at all.
        std::vector<Element> elements;
    } cases[] = {
        {D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1,
         {{0, F3, POS, 0}, {12, COLOR, D3DDECLUSAGE_COLOR, 0}, {16, F2, TEX, 0}}},
        {D3DFVF_XYZRHW, {{0, F4, D3DDECLUSAGE_POSITIONT, 0}}},
        {D3DFVF_XYZW, {{0, F4, POS, 0}}},
        {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_PSIZE | D3DFVF_DIFFUSE | D3DFVF_SPECULAR,
         {{0, F3, POS, 0},
          {12, F3, D3DDECLUSAGE_NORMAL, 0},
          {24, F1, D3DDECLUSAGE_PSIZE, 0},
          {28, COLOR, D3DDECLUSAGE_COLOR, 0},
          {32, COLOR, D3DDECLUSAGE_COLOR, 1}}},
        {D3DFVF_XYZ | D3DFVF_TEX4 | D3DFVF_TEXCOORDSIZE1(0) | D3DFVF_TEXCOORDSIZE3(1) | D3DFVF_TEXCOORDSIZE4(2),
         {{0, F3, POS, 0}, {12, F1, TEX, 0}, {16, F3, TEX, 1}, {28, F4, TEX, 2}, {44, F2, TEX, 3}}},
        {D3DFVF_XYZB1, {{0, F3, POS, 0}, {12, F1, WEIGHT, 0}}},
        {D3DFVF_XYZB4, {{0, F3, POS, 0}, {12, F4, WEIGHT, 0}}},
        {D3DFVF_XYZB5, {{0, F3, POS, 0}, {12, F4, WEIGHT, 0}, {28, F1, INDICES, 0}}},
        {D3DFVF_XYZB1 | D3DFVF_LASTBETA_UBYTE4, {{0, F3, POS, 0}, {12, UB4, INDICES, 0}}},
        {D3DFVF_XYZB2 | D3DFVF_LASTBETA_UBYTE4, {{0, F3, POS, 0}, {12, F1, WEIGHT, 0}, {16, UB4, INDICES, 0}}},
        {D3DFVF_XYZB3 | D3DFVF_LASTBETA_D3DCOLOR, {{0, F3, POS, 0}, {12, F2, WEIGHT, 0}, {20, COLOR, INDICES, 0}}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(device_->SetFVF(c.fvf), D3D_OK);
        IDirect3DVertexDeclaration9* declaration = nullptr;
        ASSERT_EQ(device_->GetVertexDeclaration(&declaration), D3D_OK);
        ASSERT_NE(declaration, nullptr) << std::hex << c.fvf;
        EXPECT_EQ(ElementsOf(declaration), c.elements) << std::hex << c.fvf;
        // GetVertexDeclaration hands out a reference, which the caller has to give back.
        declaration->Release();
    }
}

TEST_F(DeviceTest, AFormatsDeclarationIsOneObjectThatSetsTheFormatAgain) {
    CreateDefault();
    // Starts as a non-null value, so the check for null passes only if the call writes the
    // pointer.
    IDirect3DVertexDeclaration9* none = reinterpret_cast<IDirect3DVertexDeclaration9*>(1);
    ASSERT_EQ(device_->GetVertexDeclaration(&none), D3D_OK);
    EXPECT_EQ(none, nullptr) << "a new device has no declaration";

    const DWORD fvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;
    IDirect3DVertexDeclaration9 *first = nullptr, *again = nullptr;
    device_->SetFVF(fvf);
    device_->GetVertexDeclaration(&first);
    // A different format in between makes the second SetFVF(fvf) a real change. The reference in
    // first is still held, so a new object could not turn up at the same address and pass for the
    // old one.
    device_->SetFVF(D3DFVF_XYZRHW);
    device_->SetFVF(fvf);
    device_->GetVertexDeclaration(&again);
    EXPECT_EQ(first, again);
    again->Release();

    DWORD current = 0;
    // Moves away from fvf, so that only SetVertexDeclaration can bring it back.
    device_->SetFVF(D3DFVF_XYZRHW);
    ASSERT_EQ(device_->SetVertexDeclaration(first), D3D_OK);
    device_->GetFVF(&current);
    EXPECT_EQ(current, fvf) << "a format's declaration sets the format";

    // The same single element that D3DFVF_XYZ stands for, yet GetFVF must give 0: what counts is
    // how the declaration was made, not its layout.
    const D3DVERTEXELEMENT9 own[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    IDirect3DVertexDeclaration9* declared = nullptr;
    ASSERT_EQ(device_->CreateVertexDeclaration(own, &declared), D3D_OK);
    device_->SetVertexDeclaration(declared);
    device_->GetFVF(&current);
    EXPECT_EQ(current, 0u) << "a declared layout has no format";
    ASSERT_EQ(device_->SetFVF(0), D3D_OK);
    IDirect3DVertexDeclaration9* kept = nullptr;
    device_->GetVertexDeclaration(&kept);
    EXPECT_EQ(kept, declared) << "SetFVF(0) changes nothing";
    // Both pointers name one object but each carries its own reference, so both are released.
    kept->Release();
    declared->Release();
    first->Release();
}

// A program saves the declaration, draws with its own format, and restores
// what it saved before the next draw.
TEST_F(DeviceTest, ADeclarationSavedAfterSetFvfRestoresTheFormat) {
    CreateDefault();
    // Laid out as XYZRHW with DIFFUSE asks: 16 bytes of position, then the colour, 20 in all. Such
    // positions are already in target pixels, so the quad covers the 64 x 32 target without any
    // matrices.
    struct Vertex {
        float x, y, z, rhw;
        D3DCOLOR colour;
    } quad[4] = {{0, 0, 0, 1, 0xFF0000}, {64, 0, 0, 1, 0xFF0000}, {0, 32, 0, 1, 0xFF0000}, {64, 32, 0, 1, 0xFF0000}};
    device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    IDirect3DVertexDeclaration9* saved = nullptr;
    ASSERT_EQ(device_->GetVertexDeclaration(&saved), D3D_OK);
    ASSERT_NE(saved, nullptr);
    // Stands for the program's own format. Were it still set at the draw, the vertices would be
    // read without their colour.
    device_->SetFVF(D3DFVF_XYZ);
    ASSERT_EQ(device_->SetVertexDeclaration(saved), D3D_OK);
    // Released before the draw, so the test's own reference is not what keeps the declaration
    // usable.
    saved->Release();
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
    device_->EndScene();
    EXPECT_EQ(ReadBackBuffer(device_)[10 * 64 + 10], 0xFF0000u);
}

}  // namespace
