// Vertex declarations: their length and the size of a vertex in each stream.
#include <d3dx9.h>

#include <gtest/gtest.h>

TEST(Declaration, LengthAndVertexSizeCountTheElementsBeforeTheEnd) {
    D3DVERTEXELEMENT9 fromFvf[MAX_FVF_DECL_SIZE];
    ASSERT_EQ(D3DXDeclaratorFromFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, fromFvf), S_OK);
    const D3DVERTEXELEMENT9 twoStreams[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {1, 4, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        {0, 24, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0},  // after a gap
        {1, 0, D3DDECLTYPE_SHORT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        D3DDECL_END()};
    const D3DVERTEXELEMENT9 empty[] = {D3DDECL_END()};
    struct Case {
        const char* name;
        const D3DVERTEXELEMENT9* declaration;
        UINT length, stream0, stream1;
    };
    const Case cases[] = {
        {"from a vertex format", fromFvf, 3, 32, 0},
        {"two streams", twoStreams, 4, 40, 8},
        {"nothing before the end", empty, 0, 0, 0},
        {"no declaration", nullptr, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(D3DXGetDeclLength(c.declaration), c.length);
        EXPECT_EQ(D3DXGetDeclVertexSize(c.declaration, 0), c.stream0);
        EXPECT_EQ(D3DXGetDeclVertexSize(c.declaration, 1), c.stream1);
    }
}
