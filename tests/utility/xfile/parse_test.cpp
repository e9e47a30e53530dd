// The .x reader on real files by other writers, on generated encodings, on
// truncated and corrupt input, and on small fixtures for each data object.
#include "xfile_support.h"

#include <algorithm>

using umbra::d3dx::xfile::MeshData;
using umbra::d3dx::xfile::ParseXFile;
using namespace xtest;

namespace {

MeshData ParseText(std::string_view text, HRESULT expected = S_OK) {
    MeshData d;
    EXPECT_EQ(ParseXFile(BytesOf(text), d), expected) << text;
    return d;
}

// Declared vertices and triangles after fans, with the face-corner total,
// counted by an independent reader.
struct CorpusCase {
    const char* file;
    size_t declaredVertices, triangles, corners;
};

const CorpusCase kCorpus[] = {
    {"test_cube_text.x", 24, 12, 36},
    {"test_cube_binary.x", 24, 12, 36},
    {"test_cube_compressed.x", 24, 12, 36},
    {"kwxport_test_cubewithvcolors.x", 24, 12, 36},
    {"maya_test.x", 24, 12, 36},
    {"blitz3d_supplies.x", 24, 12, 36},
    {"blitz3d_ladders.x", 14, 6, 12},
    {"blitz3d_crate.x", 48, 24, 72},
    {"blitz3d_eye_bin.x", 162, 320, 960},
    {"blitz3d_pistol_skinned.x", 200, 287, 861},
    {"dbpro_fileblock_bin.x", 22, 12, 36},
    {"dbpro_fileblock2_a15_bin_anim.x", 22, 12, 36},
    {"dbpro_memblock_mesh.x", 36, 12, 36},
    {"dbpro_block7_txt64.x", 24, 12, 36},
    {"dbpro_head_vcolors.x", 104, 160, 480},
    // Corrupt blocks that the loader skips: a skin weight naming vertex 1000000,
    // vertex data with too few values.
    {"malformed_skinweights_oob.x", 24, 12, 36},
    {"malformed_fvf_texcoord_oob.x", 4, 1, 3},
};

}  // namespace

TEST(XFileCorpus, EveryWellFormedFileLoadsWithItsCounts) {
    SKIP_WITHOUT_SHARED_FILES();
    for (const CorpusCase& c : kCorpus) {
        SCOPED_TRACE(c.file);
        MeshData d;
        ASSERT_EQ(ParseXFile(ReadFile(SharedFile(c.file)), d), S_OK);
        EXPECT_EQ(d.indices.size(), c.triangles * 3);
        EXPECT_EQ(d.attributes.size(), c.triangles);
        EXPECT_GE(d.positions.size(), c.declaredVertices);
        EXPECT_LE(d.positions.size(), std::max(c.corners, c.declaredVertices));
        EXPECT_FALSE(d.materials.empty());
        for (uint32_t i : d.indices) ASSERT_LT(i, d.positions.size());
        for (DWORD a : d.attributes) ASSERT_LT(a, d.materials.size());
    }
}

TEST(XFileCorpus, CorruptFilesFailCleanly) {
    SKIP_WITHOUT_SHARED_FILES();
    // A deflate block one byte off (inflates short), and a vertex count far
    // beyond the data: both must fail without reading past the input or
    // allocating for the claimed count.
    for (const char* file : {"malformed_OV_GetNextToken.x", "malformed_vertex_count.x"}) {
        MeshData d;
        EXPECT_EQ(ParseXFile(ReadFile(SharedFile(file)), d), D3DXERR_INVALIDDATA) << file;
    }
}

TEST(XFileCorpus, TextBinaryAndCompressedCubesGiveTheSameMesh) {
    SKIP_WITHOUT_SHARED_FILES();
    MeshData text, binary, compressed;
    ASSERT_EQ(ParseXFile(ReadFile(SharedFile("test_cube_text.x")), text), S_OK);
    ASSERT_EQ(ParseXFile(ReadFile(SharedFile("test_cube_binary.x")), binary), S_OK);
    ASSERT_EQ(ParseXFile(ReadFile(SharedFile("test_cube_compressed.x")), compressed), S_OK);
    ExpectSameMesh(text, binary);
    ExpectSameMesh(text, compressed);
    EXPECT_EQ(text.Fvf(), DWORD(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1));
    ASSERT_EQ(text.materials.size(), 1u);  // the top-level Material, reached by reference
    EXPECT_FLOAT_EQ(text.materials[0].material.Power, 96.07843f);
}

TEST(XFileGenerated, DoubleFloatBinaryAndCompressedTextMatchTheirSources) {
    SKIP_WITHOUT_SHARED_FILES();
    const Bytes binary = ReadFile(SharedFile("test_cube_binary.x"));
    const Bytes text = ReadFile(SharedFile("test_cube_text.x"));
    MeshData fromBinary, fromText, got;
    ASSERT_EQ(ParseXFile(binary, fromBinary), S_OK);
    ASSERT_EQ(ParseXFile(text, fromText), S_OK);

    ASSERT_EQ(ParseXFile(WidenBinaryFloats(binary), got), S_OK);
    ExpectSameMesh(got, fromBinary);
    // Small blocks make later blocks depend on the window carried over.
    for (size_t block : {size_t(700), size_t(65535)}) {
        ASSERT_EQ(ParseXFile(Compress(text, "tzip", block), got), S_OK) << block;
        ExpectSameMesh(got, fromText);
        ASSERT_EQ(ParseXFile(Compress(WidenBinaryFloats(binary), "bzip", block), got), S_OK) << block;
        ExpectSameMesh(got, fromBinary);
    }
}

TEST(XFileGenerated, EveryTruncationFailsOrKeepsTheWholeMesh) {
    SKIP_WITHOUT_SHARED_FILES();
    const Bytes text = ReadFile(SharedFile("test_cube_text.x"));
    const Bytes binary = ReadFile(SharedFile("test_cube_binary.x"));
    const Bytes sources[] = {text, binary, ReadFile(SharedFile("test_cube_compressed.x")), Compress(text, "tzip", 1000),
                             WidenBinaryFloats(binary)};
    for (const Bytes& full : sources) {
        MeshData whole;
        ASSERT_EQ(ParseXFile(full, whole), S_OK);
        for (size_t n = 0; n < full.size(); ++n) {
            // A copy of exactly n bytes, so that a read past the end is caught.
            const Bytes cut(full.begin(), full.begin() + n);
            MeshData d;
            const HRESULT hr = ParseXFile(cut, d);
            if (SUCCEEDED(hr)) {
                // Only cutting trailing white space or closing separators can
                // leave a loadable file, and then nothing is lost.
                ASSERT_EQ(d.indices, whole.indices) << n;
            }
        }
    }
}

TEST(XFileFixtures, PolygonsBecomeFansAroundTheirFirstCorner) {
    const MeshData d = ParseText(R"(xof 0303txt 0032
Mesh {
 5; 0;0;0;, 1;0;0;, 2;1;0;, 1;2;0;, 0;1;0;;
 2; 5;0,1,2,3,4;, 4;4,3,2,1;;
})");
    const std::vector<uint32_t> expected = {0, 1, 2, 0, 2, 3, 0, 3, 4, 4, 3, 2, 4, 2, 1};
    EXPECT_EQ(d.indices, expected);
    EXPECT_EQ(d.Fvf(), DWORD(D3DFVF_XYZ));
    ASSERT_EQ(d.materials.size(), 1u);  // the default one
    EXPECT_FLOAT_EQ(d.materials[0].material.Diffuse.a, 1.0f);
    EXPECT_FALSE(d.materials[0].hasTexture);
}

TEST(XFileFixtures, NormalsPerFaceCornerSplitVertices) {
    // Two triangles over a shared edge (vertices 1 and 2) with different
    // normals per face: the shared vertices are duplicated for the second face.
    const MeshData d = ParseText(R"(xof 0303txt 0032
Mesh {
 4; 0;0;0;, 1;0;0;, 0;1;0;, 1;1;1;;
 2; 3;0,2,1;, 3;1,2,3;;
 MeshNormals {
  2; 0;0;-1;, 0;1;0;;
  2; 3;0,0,0;, 3;1,1,1;;
 }
 MeshTextureCoords { 4; 0;0;, 1;0;, 0;1;, 1;1;; }
})");
    ASSERT_EQ(d.positions.size(), 6u);
    EXPECT_EQ(d.Fvf(), DWORD(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1));
    EXPECT_EQ(d.indices[0], 0u);
    EXPECT_EQ(d.indices[1], 2u);
    EXPECT_EQ(d.indices[2], 1u);
    for (int k = 3; k < 6; ++k) {
        const uint32_t v = d.indices[k];
        EXPECT_EQ(d.normals[v], D3DXVECTOR3(0, 1, 0));
        // A split copy keeps its vertex's texture coordinate: here (x, y) of the position.
        EXPECT_EQ(d.texcoords[v], D3DXVECTOR2(d.positions[v].x, d.positions[v].y));
    }
    EXPECT_EQ(d.positions[d.indices[3]], D3DXVECTOR3(1, 0, 0));
    EXPECT_EQ(d.texcoords[d.indices[3]], D3DXVECTOR2(1, 0));
    EXPECT_EQ(d.normals[0], D3DXVECTOR3(0, 0, -1));
}

TEST(XFileFixtures, QuadsWithCornerNormalsSplitThenFan) {
    // Two quads sharing the edge 1-2 with a normal per face: the second quad's
    // shared corners become new vertices, and both quads become two triangles
    // over their own corners.
    const MeshData d = ParseText(R"(xof 0303txt 0032
Mesh {
 6; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;, 2;0;1;, 2;1;1;;
 2; 4;0,3,2,1;, 4;1,2,5,4;;
 MeshNormals { 2; 0;0;-1;, 1;0;-1;; 2; 4;0,0,0,0;, 4;1,1,1,1;; }
 MeshMaterialList { 2; 2; 0, 1;; { A } { B } }
})");
    ASSERT_EQ(d.positions.size(), 8u);
    ASSERT_EQ(d.indices.size(), 12u);
    EXPECT_EQ(d.attributes, (std::vector<DWORD>{0, 0, 1, 1}));
    EXPECT_EQ((std::vector<uint32_t>(d.indices.begin(), d.indices.begin() + 6)),
              (std::vector<uint32_t>{0, 3, 2, 0, 2, 1}));
    for (int k = 6; k < 12; ++k) EXPECT_EQ(d.normals[d.indices[k]], D3DXVECTOR3(1, 0, -1));
    EXPECT_EQ(d.positions[d.indices[6]], D3DXVECTOR3(1, 0, 0));  // the split copy of vertex 1
    EXPECT_NE(d.indices[6], 1u);
    EXPECT_EQ(d.materials.size(), 2u);  // unknown references fall back to the default
}

TEST(XFileFixtures, FramesMoveTheirMeshesAndMeshesMergeWithTheirMaterials) {
    // The inner frame scales by 2, the outer one moves by (10, 0, 0); a second
    // mesh sits at the top level. Materials: one named at the top and used by
    // reference, one inline with a texture; the second mesh has none.
    const MeshData d = ParseText(R"(xof 0303txt 0032
template Unused { <01234567-89ab-cdef-0123-456789abcdef> DWORD x; [...] }
Header { 1; 0; 1; }
Material Red { 1;0;0;0.5;; 8; 1;1;1;; 0;0;0;; }
Frame Outer {
 FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 10,0,0,1;; }
 Frame Inner {
  FrameTransformMatrix { 2,0,0,0, 0,2,0,0, 0,0,2,0, 0,0,0,1;; }
  Mesh {
   3; 1;0;0;, 0;1;0;, 0;0;1;;
   2; 3;0,1,2;, 3;2,1,0;;
   SomethingUnknown { 1; 2; "three"; }
   MeshMaterialList {
    2; 1; 1;;
    { Red }
    Material { 0;1;0;1;; 1; 0;0;0;; 0;0;0;; TextureFilename { "tex\\green.png"; } }
   }
  }
 }
}
Mesh Second { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;; }
)");
    ASSERT_EQ(d.positions.size(), 6u);
    EXPECT_EQ(d.positions[0], D3DXVECTOR3(12, 0, 0));
    EXPECT_EQ(d.positions[2], D3DXVECTOR3(10, 0, 2));
    EXPECT_EQ(d.positions[4], D3DXVECTOR3(0, 1, 0));
    ASSERT_EQ(d.materials.size(), 3u);
    EXPECT_FLOAT_EQ(d.materials[0].material.Diffuse.a, 0.5f);
    EXPECT_FLOAT_EQ(d.materials[0].material.Power, 8.0f);
    EXPECT_TRUE(d.materials[1].hasTexture);
    EXPECT_EQ(d.materials[1].texture, "tex\\green.png");
    // One face index listed: the second face repeats it; the second mesh gets the default.
    EXPECT_EQ(d.attributes, (std::vector<DWORD>{1, 1, 2}));
    EXPECT_EQ(d.indices, (std::vector<uint32_t>{0, 1, 2, 2, 1, 0, 3, 4, 5}));
}

TEST(XFileFixtures, NamesMayHoldWhatExportersPutInThem) {
    const MeshData d = ParseText(R"(xof 0303txt 0032
Material Material.001 { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; }
Frame 1 { Frame pCube1|pCubeShape1 { Mesh Box-01:mesh {
 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;;
 MeshMaterialList { 1; 1; 0;; { Material.001 } }
} } })");
    EXPECT_EQ(d.indices.size(), 3u);
    ASSERT_EQ(d.materials.size(), 1u);
    EXPECT_FLOAT_EQ(d.materials[0].material.Diffuse.g, 1.0f);  // the reference resolved, not the default grey
}

TEST(XFileFixtures, VertexColorsAddTheDiffuseComponent) {
    const MeshData d = ParseText(R"(xof 0303txt 0032
Mesh { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;;
 MeshVertexColors { 2; 0; 1;0;0;1;;, 2; 0;0;1;0.5;;; }
})");
    EXPECT_EQ(d.Fvf(), DWORD(D3DFVF_XYZ | D3DFVF_DIFFUSE));
    EXPECT_EQ(d.colors, (std::vector<DWORD>{0xFFFF0000, 0xFFFFFFFF, 0x800000FF}));
}

TEST(XFileFixtures, ABadChildBlockIsSkippedAndTheMeshStillLoads) {
    struct Case {
        const char* block;
        DWORD fvf;
    };
    const Case cases[] = {
        {"MeshNormals { 1; 0;0;1;; 1; 3;0,0,7;; }", D3DFVF_XYZ},  // normal index out of range
        {"MeshNormals { 1; 0;0;1;; 2; 3;0,0,0;; }", D3DFVF_XYZ},  // face count differs
        {"MeshTextureCoords { 2; 0;0;, 1;1;; }", D3DFVF_XYZ},     // fewer than the vertices
        {"MeshMaterialList { 1; 1; 4;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } }", D3DFVF_XYZ},
        {"MeshTextureCoords { 3; 0;0;, 1;1;, 0;1;; }", D3DFVF_XYZ | D3DFVF_TEX1},
    };
    for (const Case& c : cases) {
        const std::string text =
            std::string("xof 0303txt 0032\nMesh { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;;\n") + c.block + "\n}\n";
        const MeshData d = ParseText(text);
        EXPECT_EQ(d.Fvf(), c.fvf) << c.block;
        EXPECT_EQ(d.indices.size(), 3u);
        EXPECT_EQ(d.materials.size(), 1u);
    }
}

TEST(XFileFixtures, MalformedFilesFail) {
    struct Case {
        const char* text;
        HRESULT hr;
    };
    const Case cases[] = {
        {"", D3DXERR_INVALIDDATA},
        {"xof 0303txt 0016\nMesh { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;; }", D3DXERR_INVALIDDATA},
        {"xof 0303abc 0032\n", D3DXERR_INVALIDDATA},
        {"xyz 0303txt 0032\n", D3DXERR_INVALIDDATA},
        {"xof 0303txt 0032\n", D3DXERR_LOADEDMESHASNODATA},
        {"xof 0303txt 0032\nFrame { }", D3DXERR_LOADEDMESHASNODATA},
        {"xof 0303txt 0032\nMesh { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,3;; }", D3DXERR_INVALIDDATA},
        {"xof 0303txt 0032\nMesh { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;; ", D3DXERR_INVALIDDATA},
        {"xof 0303txt 0032\nMesh { 3; 0;0;0;, 0;1;0;; 1; 3;0,1,2;; }", D3DXERR_INVALIDDATA},
        {"xof 0303txt 0032\nMesh { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;; } ;", S_OK},
        {"xof 0303txt 0032\nMesh { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;; } 5", D3DXERR_INVALIDDATA},
        {"xof 0303txt 0032\nMesh { \"unterminated", D3DXERR_INVALIDDATA},
        {"xof 0303txt 0032\nMesh { 3; 0;0;0;, 0;1;0;, 1;0;0;; 4294967295; 3;0,1,2;; }", D3DXERR_INVALIDDATA},
        {"xof 0303bzip0032\x00\x01\x00\x00", D3DXERR_INVALIDDATA},
    };
    for (const Case& c : cases) ParseText(c.text, c.hr);
}
