// .x data objects into a MeshData. The grammar read here, over the tokens of
// tokens.cpp (commas and semicolons between values are skipped, which is what
// lets one parser serve the text and the binary encoding):
//
//   file      = { template | object | reference | stray "}" }
//   template  = "template" Name "{" ... "}"
//   object    = Type [Name] [Guid] "{" [Guid] data { object | reference } "}"
//   reference = "{" [Name] [Guid] "}"
//
// A malformed child block of a mesh (normals, texture coordinates, colours,
// material list) is skipped as a whole and the mesh loads without it; a
// malformed mesh, frame or file structure fails the load.
#include "xfile/xfile.h"

#include <algorithm>
#include <map>
#include <strings.h>
#include <unordered_map>

namespace umbra::d3dx::xfile {

DWORD MeshData::fvf() const {
    DWORD fvf = D3DFVF_XYZ;
    if (!normals.empty()) fvf |= D3DFVF_NORMAL;
    if (!colors.empty()) fvf |= D3DFVF_DIFFUSE;
    if (!texcoords.empty()) fvf |= D3DFVF_TEX1;
    return fvf;
}

Material defaultMaterial() {
    Material m;
    m.material.Diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
    return m;
}

namespace {

bool sameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// One Mesh object as read, before it joins the others.
struct Piece {
    MeshData data;
    bool hasMaterials = false;
};

class Parser {
public:
    explicit Parser(const TokenStream& s) : m_s(s) {}

    bool file(std::vector<Piece>& pieces);

private:
    // ---- token access ----
    bool atEnd() const { return m_pos >= m_s.tokens.size(); }
    size_t remaining() const { return m_s.tokens.size() - m_pos; }
    void skipSeparators() {
        while (!atEnd() && (peek().kind == Kind::Comma || peek().kind == Kind::Semicolon)) ++m_pos;
    }
    const Token& peek() const { return m_s.tokens[m_pos]; }
    bool accept(Kind kind) {
        skipSeparators();
        if (atEnd() || peek().kind != kind) return false;
        ++m_pos;
        return true;
    }
    bool readInt(uint32_t& v) {
        skipSeparators();
        if (atEnd() || peek().kind != Kind::Integer) return false;
        v = m_s.tokens[m_pos++].integer;
        return true;
    }
    bool readFloat(float& v) {
        skipSeparators();
        if (atEnd() || (peek().kind != Kind::Integer && peek().kind != Kind::Float)) return false;
        v = static_cast<float>(m_s.tokens[m_pos++].number);
        return true;
    }
    bool readFloats(float* v, int n) {
        for (int i = 0; i < n; ++i)
            if (!readFloat(v[i])) return false;
        return true;
    }
    bool readString(std::string& v) {
        skipSeparators();
        if (atEnd() || (peek().kind != Kind::String && peek().kind != Kind::Name)) return false;
        v = m_s.texts[m_s.tokens[m_pos++].text];
        return true;
    }
    // A count of items that take at least perItem tokens each: never more than
    // the tokens left, so a lying count cannot make us allocate.
    bool readCount(uint32_t& n, size_t perItem) { return readInt(n) && n <= remaining() / perItem; }

    // ---- structure ----
    // After an object's type name: [Name] [Guid] "{" [Guid].
    bool openObject(std::string& name) {
        name.clear();
        skipSeparators();
        if (!atEnd() && (peek().kind == Kind::Name || peek().kind == Kind::String)) readString(name);
        // A name that is a number ("Frame 1 {").
        else if (!atEnd() && peek().kind == Kind::Integer && m_pos + 1 < m_s.tokens.size() &&
                 m_s.tokens[m_pos + 1].kind == Kind::OpenBrace)
            name = std::to_string(m_s.tokens[m_pos++].integer);
        accept(Kind::Guid);
        if (!accept(Kind::OpenBrace)) return false;
        accept(Kind::Guid);
        return true;
    }
    // Inside a body: consumes up to and including the "}" that closes it.
    bool skipBody() {
        for (int depth = 1; !atEnd();) {
            const Kind k = m_s.tokens[m_pos++].kind;
            if (k == Kind::OpenBrace)
                ++depth;
            else if (k == Kind::CloseBrace && --depth == 0)
                return true;
        }
        return false;
    }
    bool closeBody() { return accept(Kind::CloseBrace) || skipBody(); }
    // After "{" of a reference: its name, if any, and the closing "}".
    bool reference(std::string& name) {
        name.clear();
        skipSeparators();
        if (!atEnd() && peek().kind == Kind::Name) readString(name);
        return skipBody();
    }
    // A child block read by `read`; when it fails the whole block is skipped.
    template <class F>
    bool optionalBlock(F read) {
        const size_t start = m_pos;
        if (read()) return true;
        m_pos = start;
        return skipBody();
    }

    bool child(const std::string& type, std::string& name, std::vector<Piece>& pieces);
    bool frame(std::vector<Piece>& pieces);
    bool mesh(Piece& piece);
    bool material(Material& out);
    bool materialList(Piece& piece, uint32_t faces, std::vector<uint32_t>& faceMaterial);

    const TokenStream& m_s;
    size_t m_pos = 0;
    std::map<std::string, Material> m_named;
};

bool Parser::file(std::vector<Piece>& pieces) {
    std::string name;
    for (;;) {
        skipSeparators();
        if (atEnd()) return true;
        const Token& t = m_s.tokens[m_pos++];
        if (t.kind == Kind::Template) {
            if (!openObject(name) || !skipBody()) return false;
        } else if (t.kind == Kind::OpenBrace) {
            if (!reference(name)) return false;
        } else if (t.kind == Kind::CloseBrace) {
            // Some exporters write one closing brace too many at the end.
            continue;
        } else if (t.kind == Kind::Name) {
            if (!child(m_s.texts[t.text], name, pieces)) return false;
        } else {
            return false;
        }
    }
}

// An object of `type` at the top level or inside a frame: frames and meshes
// add pieces, a material standing alone is read and dropped, anything else is
// skipped (its name, if any, lands in `name`).
bool Parser::child(const std::string& type, std::string& name, std::vector<Piece>& pieces) {
    if (sameName(type, "Frame")) return frame(pieces);
    if (sameName(type, "Mesh")) {
        pieces.emplace_back();
        return mesh(pieces.back());
    }
    if (sameName(type, "Material")) {
        Material m;
        return material(m);
    }
    return openObject(name) && skipBody();
}

bool Parser::frame(std::vector<Piece>& pieces) {
    std::string name;
    if (!openObject(name)) return false;
    const size_t first = pieces.size();
    D3DXMATRIX transform;
    D3DXMatrixIdentity(&transform);
    for (;;) {
        skipSeparators();
        if (atEnd()) return false;
        const Token& t = m_s.tokens[m_pos++];
        if (t.kind == Kind::CloseBrace) break;
        if (t.kind == Kind::OpenBrace) {
            if (!reference(name)) return false;
            continue;
        }
        if (t.kind != Kind::Name) return false;
        const std::string& type = m_s.texts[t.text];
        if (sameName(type, "FrameTransformMatrix")) {
            if (!openObject(name) || !readFloats(&transform._11, 16) || !closeBody()) return false;
        } else if (!child(type, name, pieces)) {
            return false;
        }
    }
    // Children were already moved by their own frames; this frame's transform
    // applies after theirs (row vectors: v * inner * outer).
    D3DXMATRIX normalMatrix = transform, inverse;
    if (D3DXMatrixInverse(&inverse, nullptr, &transform)) D3DXMatrixTranspose(&normalMatrix, &inverse);
    for (size_t p = first; p < pieces.size(); ++p) {
        MeshData& d = pieces[p].data;
        for (D3DXVECTOR3& v : d.positions) D3DXVec3TransformCoord(&v, &v, &transform);
        for (D3DXVECTOR3& n : d.normals) {
            D3DXVec3TransformNormal(&n, &n, &normalMatrix);
            D3DXVec3Normalize(&n, &n);
        }
    }
    return true;
}

bool Parser::material(Material& out) {
    std::string name;
    if (!openObject(name)) return false;
    out = Material{};
    D3DMATERIAL9& m = out.material;
    if (!readFloats(&m.Diffuse.r, 4) || !readFloat(m.Power) || !readFloats(&m.Specular.r, 3) ||
        !readFloats(&m.Emissive.r, 3))
        return false;
    m.Specular.a = m.Emissive.a = 1.0f;
    for (;;) {
        skipSeparators();
        if (atEnd()) return false;
        const Token& t = m_s.tokens[m_pos++];
        if (t.kind == Kind::CloseBrace) break;
        std::string childName;
        if (t.kind == Kind::OpenBrace) {
            if (!reference(childName)) return false;
        } else if (t.kind == Kind::Name && sameName(m_s.texts[t.text], "TextureFilename")) {
            std::string file;
            if (!openObject(childName)) return false;
            if (readString(file)) {
                out.hasTexture = !file.empty();
                out.texture = file;
            }
            if (!closeBody()) return false;
        } else if (t.kind != Kind::Name || !openObject(childName) || !skipBody()) {
            return false;
        }
    }
    if (!name.empty()) m_named[name] = out;
    return true;
}

bool Parser::materialList(Piece& piece, uint32_t faces, std::vector<uint32_t>& faceMaterial) {
    uint32_t count = 0, indexCount = 0;
    if (!readCount(count, 1) || !readCount(indexCount, 1) || count == 0) return false;
    std::vector<uint32_t> indices(indexCount);
    for (uint32_t& i : indices)
        if (!readInt(i) || i >= count) return false;
    std::vector<Material> materials;
    for (;;) {
        skipSeparators();
        if (atEnd()) return false;
        const Token& t = m_s.tokens[m_pos++];
        if (t.kind == Kind::CloseBrace) break;
        std::string name;
        if (t.kind == Kind::OpenBrace) {
            if (!reference(name)) return false;
            const auto it = m_named.find(name);
            materials.push_back(it != m_named.end() ? it->second : defaultMaterial());
        } else if (t.kind == Kind::Name && sameName(m_s.texts[t.text], "Material")) {
            materials.emplace_back();
            if (!material(materials.back())) return false;
        } else if (t.kind != Kind::Name || !openObject(name) || !skipBody()) {
            return false;
        }
    }
    materials.resize(count, defaultMaterial());
    // Faces past the listed ones keep the last listed material.
    faceMaterial.assign(faces, indices.empty() ? 0 : indices.back());
    std::copy_n(indices.begin(), std::min<size_t>(faces, indices.size()), faceMaterial.begin());
    piece.data.materials = std::move(materials);
    piece.hasMaterials = true;
    return true;
}

bool Parser::mesh(Piece& piece) {
    std::string name;
    if (!openObject(name)) return false;
    uint32_t vertexCount = 0, faceCount = 0;
    if (!readCount(vertexCount, 3)) return false;
    std::vector<D3DXVECTOR3> positions(vertexCount);
    for (D3DXVECTOR3& p : positions)
        if (!readFloats(&p.x, 3)) return false;
    if (!readCount(faceCount, 1)) return false;
    std::vector<uint32_t> faceStart(faceCount + 1), corners;
    for (uint32_t f = 0; f < faceCount; ++f) {
        uint32_t n = 0;
        if (!readCount(n, 1)) return false;
        faceStart[f] = static_cast<uint32_t>(corners.size());
        for (uint32_t c = 0; c < n; ++c) {
            uint32_t v = 0;
            if (!readInt(v) || v >= vertexCount) return false;
            corners.push_back(v);
        }
    }
    faceStart[faceCount] = static_cast<uint32_t>(corners.size());

    std::vector<D3DXVECTOR3> normals;
    std::vector<uint32_t> cornerNormal;  // per corner, when normals were read
    std::vector<D3DXVECTOR2> texcoords;
    std::vector<DWORD> colors;
    std::vector<uint32_t> faceMaterial;
    for (;;) {
        skipSeparators();
        if (atEnd()) return false;
        const Token& t = m_s.tokens[m_pos++];
        if (t.kind == Kind::CloseBrace) break;
        if (t.kind == Kind::OpenBrace) {
            if (!reference(name)) return false;
            continue;
        }
        if (t.kind != Kind::Name || !openObject(name)) return false;
        const std::string& type = m_s.texts[t.text];
        bool ok = true;
        if (sameName(type, "MeshNormals")) {
            ok = optionalBlock([&] {
                uint32_t n = 0, faces = 0;
                if (!readCount(n, 3)) return false;
                normals.resize(n);
                for (D3DXVECTOR3& v : normals)
                    if (!readFloats(&v.x, 3)) return false;
                if (!readCount(faces, 1) || faces != faceCount) return false;
                cornerNormal.clear();
                for (uint32_t f = 0; f < faces; ++f) {
                    uint32_t c = 0;
                    if (!readInt(c) || c != faceStart[f + 1] - faceStart[f]) return false;
                    for (uint32_t k = 0; k < c; ++k) {
                        uint32_t i = 0;
                        if (!readInt(i) || i >= n) return false;
                        cornerNormal.push_back(i);
                    }
                }
                return closeBody();
            });
            if (cornerNormal.size() != corners.size()) normals.clear(), cornerNormal.clear();
        } else if (sameName(type, "MeshTextureCoords")) {
            ok = optionalBlock([&] {
                uint32_t n = 0;
                if (!readCount(n, 2) || n < vertexCount) return false;
                texcoords.resize(n);
                for (D3DXVECTOR2& v : texcoords)
                    if (!readFloats(&v.x, 2)) return false;
                texcoords.resize(vertexCount);
                return closeBody();
            });
            if (texcoords.size() != vertexCount) texcoords.clear();
        } else if (sameName(type, "MeshVertexColors")) {
            ok = optionalBlock([&] {
                uint32_t n = 0;
                if (!readCount(n, 5)) return false;
                colors.assign(vertexCount, 0xFFFFFFFF);
                for (uint32_t i = 0; i < n; ++i) {
                    uint32_t index = 0;
                    float c[4];
                    if (!readInt(index) || !readFloats(c, 4)) return false;
                    if (index < vertexCount) colors[index] = D3DXCOLOR(c[0], c[1], c[2], c[3]);
                }
                return closeBody();
            });
            if (colors.size() != vertexCount) colors.clear();
        } else if (sameName(type, "MeshMaterialList")) {
            ok = optionalBlock([&] { return materialList(piece, faceCount, faceMaterial); });
            if (faceMaterial.size() != faceCount) faceMaterial.clear(), piece.hasMaterials = false;
        } else {
            ok = skipBody();
        }
        if (!ok) return false;
    }

    // One output vertex per distinct (vertex, normal) pair; a vertex keeps its
    // number for the first normal it is used with.
    MeshData& d = piece.data;
    d.positions = positions;
    const bool hasNormals = !normals.empty();
    if (hasNormals) d.normals.assign(vertexCount, D3DXVECTOR3(0, 0, 0));
    d.texcoords = texcoords;
    d.colors = colors;
    std::vector<uint32_t> firstNormal(vertexCount, UINT32_MAX);
    std::unordered_map<uint64_t, uint32_t> splits;
    std::vector<uint32_t> cornerVertex(corners.size());
    for (size_t c = 0; c < corners.size(); ++c) {
        const uint32_t v = corners[c];
        if (!hasNormals) {
            cornerVertex[c] = v;
            continue;
        }
        const uint32_t n = cornerNormal[c];
        if (firstNormal[v] == UINT32_MAX) {
            firstNormal[v] = n;
            d.normals[v] = normals[n];
        }
        if (firstNormal[v] == n || normals[firstNormal[v]] == normals[n]) {
            cornerVertex[c] = v;
            continue;
        }
        const uint64_t key = uint64_t(v) << 32 | n;
        auto [it, added] = splits.try_emplace(key, static_cast<uint32_t>(d.positions.size()));
        if (added) {
            d.positions.push_back(positions[v]);
            d.normals.push_back(normals[n]);
            if (!d.texcoords.empty()) d.texcoords.push_back(texcoords[v]);
            if (!d.colors.empty()) d.colors.push_back(colors[v]);
        }
        cornerVertex[c] = it->second;
    }
    // Polygons become fans around their first corner.
    for (uint32_t f = 0; f < faceCount; ++f)
        for (uint32_t k = faceStart[f] + 1; k + 1 < faceStart[f + 1]; ++k) {
            d.indices.insert(d.indices.end(), {cornerVertex[faceStart[f]], cornerVertex[k], cornerVertex[k + 1]});
            d.attributes.push_back(faceMaterial.empty() ? 0 : faceMaterial[f]);
        }
    return true;
}

// All pieces in one mesh: the union of their vertex components (normals and
// texture coordinates zero, colours white where a piece has none) and their
// materials in order, pieces without materials sharing one default.
void merge(std::vector<Piece>& pieces, MeshData& out) {
    bool normals = false, texcoords = false, colors = false;
    for (const Piece& p : pieces) {
        normals |= !p.data.normals.empty();
        texcoords |= !p.data.texcoords.empty();
        colors |= !p.data.colors.empty();
    }
    out = MeshData{};
    int sharedDefault = -1;
    for (Piece& p : pieces) {
        MeshData& d = p.data;
        if (d.indices.empty()) continue;
        const size_t n = d.positions.size();
        const uint32_t base = static_cast<uint32_t>(out.positions.size());
        out.positions.insert(out.positions.end(), d.positions.begin(), d.positions.end());
        if (normals) d.normals.resize(n, D3DXVECTOR3(0, 0, 0));
        if (texcoords) d.texcoords.resize(n, D3DXVECTOR2(0, 0));
        if (colors) d.colors.resize(n, 0xFFFFFFFF);
        out.normals.insert(out.normals.end(), d.normals.begin(), d.normals.end());
        out.texcoords.insert(out.texcoords.end(), d.texcoords.begin(), d.texcoords.end());
        out.colors.insert(out.colors.end(), d.colors.begin(), d.colors.end());
        for (uint32_t i : d.indices) out.indices.push_back(base + i);
        DWORD materialBase;
        if (p.hasMaterials) {
            materialBase = static_cast<DWORD>(out.materials.size());
            out.materials.insert(out.materials.end(), d.materials.begin(), d.materials.end());
        } else {
            if (sharedDefault < 0) {
                sharedDefault = static_cast<int>(out.materials.size());
                out.materials.push_back(defaultMaterial());
            }
            materialBase = static_cast<DWORD>(sharedDefault);
            std::fill(d.attributes.begin(), d.attributes.end(), 0);
        }
        for (DWORD a : d.attributes) out.attributes.push_back(materialBase + a);
    }
}

}  // namespace

HRESULT parseXFile(std::span<const std::byte> file, MeshData& out) {
    out = MeshData{};
    try {
        TokenStream tokens;
        if (HRESULT hr = tokenize(file, tokens); FAILED(hr)) return hr;
        std::vector<Piece> pieces;
        Parser parser(tokens);
        if (!parser.file(pieces)) return D3DXERR_INVALIDDATA;
        merge(pieces, out);
        if (out.indices.empty()) return D3DXERR_LOADEDMESHASNODATA;
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

}  // namespace umbra::d3dx::xfile
