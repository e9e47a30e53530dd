// The .x file reader's internal interface: the token stream that the text and
// binary encodings share, and the plain mesh that parsing produces (testable
// without a device).
//
// Supported: "xof " headers of versions 0302/0303 in the formats "txt ",
// "bin ", "tzip" and "bzip" with float sizes 0032 and 0064. Templates declared
// in a file are skipped, as is every data object the loader does not use;
// Frame, FrameTransformMatrix, Mesh, MeshNormals, MeshTextureCoords,
// MeshVertexColors, MeshMaterialList, Material and TextureFilename are read.
#pragma once

#include <d3dx9.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace umbra::d3dx::xfile {

// The most bytes an .x file may hold: a few million faces in text form, far
// beyond any mesh a scene draws, and every byte of it is read into memory.
constexpr size_t kMaxFileBytes = size_t(512) << 20;

enum class Kind : uint8_t {
    Name,
    String,
    Integer,
    Float,
    Guid,
    OpenBrace,
    CloseBrace,
    OpenParen,
    CloseParen,
    OpenBracket,
    CloseBracket,
    OpenAngle,
    CloseAngle,
    Dot,
    Comma,
    Semicolon,
    Template,
    TypeKeyword,
};

struct Token {
    Kind kind;
    uint32_t integer = 0;  // Integer
    double number = 0;     // Integer and Float
    uint32_t text = 0;     // Name and String: index into TokenStream::texts
};

struct TokenStream {
    std::vector<Token> tokens;
    std::vector<std::string> texts;
};

// Checks the header, undoes compression and splits the body into tokens.
// Fails with D3DXERR_INVALIDDATA on anything malformed.
HRESULT Tokenize(std::span<const std::byte> file, TokenStream& out);

// Inflates the MSZIP blocks that follow the 16-byte header of a compressed
// file: total size, then per block its sizes, "CK" and raw deflate data whose
// window carries over from the block before. The result excludes the header.
HRESULT InflateMsZip(std::span<const std::byte> afterHeader, std::vector<std::byte>& out);

struct Material {
    D3DMATERIAL9 material{};
    bool hasTexture = false;
    std::string texture;
};

// Vertices already split per distinct (position, normal) corner and moved by
// the frames around their mesh; faces are triangles.
struct MeshData {
    std::vector<D3DXVECTOR3> positions;
    std::vector<D3DXVECTOR3> normals;    // empty, or one per position
    std::vector<D3DXVECTOR2> texcoords;  // empty, or one per position
    std::vector<DWORD> colors;           // empty, or one per position (ARGB)
    std::vector<uint32_t> indices;       // three per face
    std::vector<DWORD> attributes;       // one per face, indexing materials
    std::vector<Material> materials;     // at least one after a successful parse

    DWORD Fvf() const;
};

// The material used when a file or a mesh of it names none.
Material DefaultMaterial();

HRESULT ParseXFile(std::span<const std::byte> file, MeshData& out);

}  // namespace umbra::d3dx::xfile
