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

DWORD MeshData::Fvf() const {
    DWORD fvf = D3DFVF_XYZ;
    if (!normals.empty()) fvf |= D3DFVF_NORMAL;
    if (!colors.empty()) fvf |= D3DFVF_DIFFUSE;
    if (!texcoords.empty()) fvf |= D3DFVF_TEX1;
    return fvf;
}

Material DefaultMaterial() {
    Material m;
    m.material.Diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
    return m;
}

namespace {

bool SameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// One Mesh object as read, before it joins the others.
struct Piece {
    MeshData data;
    bool hasMaterials = false;
};

class Parser {
public:
    explicit Parser(const TokenStream& s) : stream_(s) {}

    bool ReadFile(std::vector<Piece>& pieces);

private:
    // ---- token access ----
    bool AtEnd() const { return pos_ >= stream_.tokens.size(); }
    size_t Remaining() const { return stream_.tokens.size() - pos_; }
    void SkipSeparators() {
        while (!AtEnd() && (Peek().kind == Kind::Comma || Peek().kind == Kind::Semicolon)) ++pos_;
    }
    const Token& Peek() const { return stream_.tokens[pos_]; }
    bool Accept(Kind kind) {
        SkipSeparators();
        if (AtEnd() || Peek().kind != kind) return false;
        ++pos_;
        return true;
    }
    bool ReadInt(uint32_t& v) {
        SkipSeparators();
        if (AtEnd() || Peek().kind != Kind::Integer) return false;
        v = stream_.tokens[pos_++].integer;
        return true;
    }
    bool ReadFloat(float& v) {
        SkipSeparators();
        if (AtEnd() || (Peek().kind != Kind::Integer && Peek().kind != Kind::Float)) return false;
        v = static_cast<float>(stream_.tokens[pos_++].number);
        return true;
    }
    bool ReadFloats(float* v, int n) {
        for (int i = 0; i < n; ++i)
            if (!ReadFloat(v[i])) return false;
        return true;
    }
    bool ReadString(std::string& v) {
        SkipSeparators();
        if (AtEnd() || (Peek().kind != Kind::String && Peek().kind != Kind::Name)) return false;
        v = stream_.texts[stream_.tokens[pos_++].text];
        return true;
    }
    // A count of items that take at least perItem tokens each: never more than
    // the tokens left, so a lying count cannot make us allocate.
    bool ReadCount(uint32_t& n, size_t perItem) { return ReadInt(n) && n <= Remaining() / perItem; }

    // ---- structure ----
    // After an object's type name: [Name] [Guid] "{" [Guid].
    bool OpenObject(std::string& name) {
        name.clear();
        SkipSeparators();
        if (!AtEnd() && (Peek().kind == Kind::Name || Peek().kind == Kind::String)) ReadString(name);
        // A name that is a number ("Frame 1 {").
        else if (!AtEnd() && Peek().kind == Kind::Integer && pos_ + 1 < stream_.tokens.size() &&
                 stream_.tokens[pos_ + 1].kind == Kind::OpenBrace)
            name = std::to_string(stream_.tokens[pos_++].integer);
        Accept(Kind::Guid);
        if (!Accept(Kind::OpenBrace)) return false;
        Accept(Kind::Guid);
        return true;
    }
    // Inside a body: consumes up to and including the "}" that closes it.
    bool SkipBody() {
        for (int depth = 1; !AtEnd();) {
            const Kind k = stream_.tokens[pos_++].kind;
            if (k == Kind::OpenBrace)
                ++depth;
            else if (k == Kind::CloseBrace && --depth == 0)
                return true;
        }
        return false;
    }
    bool CloseBody() { return Accept(Kind::CloseBrace) || SkipBody(); }
    // After "{" of a reference: its name, if any, and the closing "}".
    bool Reference(std::string& name) {
        name.clear();
        SkipSeparators();
        if (!AtEnd() && Peek().kind == Kind::Name) ReadString(name);
        return SkipBody();
    }
    // After an object's type name: the whole object, unread.
    bool SkipObject() {
        std::string name;
        return OpenObject(name) && SkipBody();
    }
    // A child block read by `read`; when it fails the whole block is skipped.
    template <class F>
    bool OptionalBlock(F read) {
        const size_t start = pos_;
        if (read()) return true;
        pos_ = start;
        return SkipBody();
    }
    // Inside a body: its children up to and including the "}" that closes it.
    // Each reference goes to `onReference(name)`, each child object to
    // `onChild(type)`, which reads the object from after its type name.
    template <class OnReference, class OnChild>
    bool ReadChildren(OnReference onReference, OnChild onChild) {
        for (;;) {
            SkipSeparators();
            if (AtEnd()) return false;
            const Token& t = stream_.tokens[pos_++];
            if (t.kind == Kind::CloseBrace) return true;
            if (t.kind == Kind::OpenBrace) {
                std::string name;
                if (!Reference(name) || !onReference(name)) return false;
            } else if (t.kind != Kind::Name || !onChild(stream_.texts[t.text])) {
                return false;
            }
        }
    }
    template <class OnChild>
    bool ReadChildren(OnChild onChild) {
        return ReadChildren([](const std::string&) { return true; }, onChild);
    }

    bool ReadChild(const std::string& type, std::vector<Piece>& pieces);
    bool ReadFrame(std::vector<Piece>& pieces);
    bool ReadMesh(Piece& piece);
    bool ReadMaterial(Material& out);
    bool ReadMaterialList(Piece& piece, uint32_t faces, std::vector<uint32_t>& faceMaterial);

    const TokenStream& stream_;
    size_t pos_ = 0;
    std::map<std::string, Material> named_;
};

bool Parser::ReadFile(std::vector<Piece>& pieces) {
    std::string name;
    for (;;) {
        SkipSeparators();
        if (AtEnd()) return true;
        const Token& t = stream_.tokens[pos_++];
        if (t.kind == Kind::Template) {
            if (!OpenObject(name) || !SkipBody()) return false;
        } else if (t.kind == Kind::OpenBrace) {
            if (!Reference(name)) return false;
        } else if (t.kind == Kind::CloseBrace) {
            // Some exporters write one closing brace too many at the end.
            continue;
        } else if (t.kind == Kind::Name) {
            if (!ReadChild(stream_.texts[t.text], pieces)) return false;
        } else {
            return false;
        }
    }
}

// An object of `type` at the top level or inside a frame: frames and meshes
// add pieces, a material standing alone is read and dropped, anything else is
// skipped.
bool Parser::ReadChild(const std::string& type, std::vector<Piece>& pieces) {
    if (SameName(type, "Frame")) return ReadFrame(pieces);
    if (SameName(type, "Mesh")) {
        pieces.emplace_back();
        return ReadMesh(pieces.back());
    }
    if (SameName(type, "Material")) {
        Material m;
        return ReadMaterial(m);
    }
    return SkipObject();
}

bool Parser::ReadFrame(std::vector<Piece>& pieces) {
    std::string name;
    if (!OpenObject(name)) return false;
    const size_t first = pieces.size();
    D3DXMATRIX transform;
    D3DXMatrixIdentity(&transform);
    const bool closed = ReadChildren([&](const std::string& type) {
        if (!SameName(type, "FrameTransformMatrix")) return ReadChild(type, pieces);
        std::string matrixName;
        return OpenObject(matrixName) && ReadFloats(&transform._11, 16) && CloseBody();
    });
    if (!closed) return false;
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

bool Parser::ReadMaterial(Material& out) {
    std::string name;
    if (!OpenObject(name)) return false;
    out = Material{};
    D3DMATERIAL9& m = out.material;
    if (!ReadFloats(&m.Diffuse.r, 4) || !ReadFloat(m.Power) || !ReadFloats(&m.Specular.r, 3) ||
        !ReadFloats(&m.Emissive.r, 3))
        return false;
    m.Specular.a = m.Emissive.a = 1.0f;
    const bool closed = ReadChildren([&](const std::string& type) {
        if (!SameName(type, "TextureFilename")) return SkipObject();
        std::string childName, file;
        if (!OpenObject(childName)) return false;
        if (ReadString(file)) {
            out.hasTexture = !file.empty();
            out.texture = file;
        }
        return CloseBody();
    });
    if (!closed) return false;
    if (!name.empty()) named_[name] = out;
    return true;
}

bool Parser::ReadMaterialList(Piece& piece, uint32_t faces, std::vector<uint32_t>& faceMaterial) {
    uint32_t count = 0, indexCount = 0;
    if (!ReadCount(count, 1) || !ReadCount(indexCount, 1) || count == 0) return false;
    std::vector<uint32_t> indices(indexCount);
    for (uint32_t& i : indices)
        if (!ReadInt(i) || i >= count) return false;
    std::vector<Material> materials;
    const bool closed = ReadChildren(
        [&](const std::string& name) {
            const auto it = named_.find(name);
            materials.push_back(it != named_.end() ? it->second : DefaultMaterial());
            return true;
        },
        [&](const std::string& type) {
            if (!SameName(type, "Material")) return SkipObject();
            materials.emplace_back();
            return ReadMaterial(materials.back());
        });
    if (!closed) return false;
    materials.resize(count, DefaultMaterial());
    // Faces past the listed ones keep the last listed material.
    faceMaterial.assign(faces, indices.empty() ? 0 : indices.back());
    std::copy_n(indices.begin(), std::min<size_t>(faces, indices.size()), faceMaterial.begin());
    piece.data.materials = std::move(materials);
    piece.hasMaterials = true;
    return true;
}

bool Parser::ReadMesh(Piece& piece) {
    std::string name;
    if (!OpenObject(name)) return false;
    uint32_t vertexCount = 0, faceCount = 0;
    if (!ReadCount(vertexCount, 3)) return false;
    std::vector<D3DXVECTOR3> positions(vertexCount);
    for (D3DXVECTOR3& p : positions)
        if (!ReadFloats(&p.x, 3)) return false;
    if (!ReadCount(faceCount, 1)) return false;
    std::vector<uint32_t> faceStart(faceCount + 1), corners;
    for (uint32_t f = 0; f < faceCount; ++f) {
        uint32_t n = 0;
        if (!ReadCount(n, 1)) return false;
        faceStart[f] = static_cast<uint32_t>(corners.size());
        for (uint32_t c = 0; c < n; ++c) {
            uint32_t v = 0;
            if (!ReadInt(v) || v >= vertexCount) return false;
            corners.push_back(v);
        }
    }
    faceStart[faceCount] = static_cast<uint32_t>(corners.size());

    std::vector<D3DXVECTOR3> normals;
    std::vector<uint32_t> cornerNormal;  // per corner, when normals were read
    std::vector<D3DXVECTOR2> texcoords;
    std::vector<DWORD> colors;
    std::vector<uint32_t> faceMaterial;
    const bool closed = ReadChildren([&](const std::string& type) {
        std::string childName;
        if (!OpenObject(childName)) return false;
        bool ok = true;
        if (SameName(type, "MeshNormals")) {
            ok = OptionalBlock([&] {
                uint32_t n = 0, faces = 0;
                if (!ReadCount(n, 3)) return false;
                normals.resize(n);
                for (D3DXVECTOR3& v : normals)
                    if (!ReadFloats(&v.x, 3)) return false;
                if (!ReadCount(faces, 1) || faces != faceCount) return false;
                cornerNormal.clear();
                for (uint32_t f = 0; f < faces; ++f) {
                    uint32_t c = 0;
                    if (!ReadInt(c) || c != faceStart[f + 1] - faceStart[f]) return false;
                    for (uint32_t k = 0; k < c; ++k) {
                        uint32_t i = 0;
                        if (!ReadInt(i) || i >= n) return false;
                        cornerNormal.push_back(i);
                    }
                }
                return CloseBody();
            });
            if (cornerNormal.size() != corners.size()) normals.clear(), cornerNormal.clear();
        } else if (SameName(type, "MeshTextureCoords")) {
            ok = OptionalBlock([&] {
                uint32_t n = 0;
                if (!ReadCount(n, 2) || n < vertexCount) return false;
                texcoords.resize(n);
                for (D3DXVECTOR2& v : texcoords)
                    if (!ReadFloats(&v.x, 2)) return false;
                texcoords.resize(vertexCount);
                return CloseBody();
            });
            if (texcoords.size() != vertexCount) texcoords.clear();
        } else if (SameName(type, "MeshVertexColors")) {
            ok = OptionalBlock([&] {
                uint32_t n = 0;
                if (!ReadCount(n, 5)) return false;
                colors.assign(vertexCount, 0xFFFFFFFF);
                for (uint32_t i = 0; i < n; ++i) {
                    uint32_t index = 0;
                    float c[4];
                    if (!ReadInt(index) || !ReadFloats(c, 4)) return false;
                    if (index < vertexCount) colors[index] = D3DXCOLOR(c[0], c[1], c[2], c[3]);
                }
                return CloseBody();
            });
            if (colors.size() != vertexCount) colors.clear();
        } else if (SameName(type, "MeshMaterialList")) {
            ok = OptionalBlock([&] { return ReadMaterialList(piece, faceCount, faceMaterial); });
            if (faceMaterial.size() != faceCount) faceMaterial.clear(), piece.hasMaterials = false;
        } else {
            ok = SkipBody();
        }
        return ok;
    });
    if (!closed) return false;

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
void Merge(std::vector<Piece>& pieces, MeshData& out) {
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
                out.materials.push_back(DefaultMaterial());
            }
            materialBase = static_cast<DWORD>(sharedDefault);
            std::fill(d.attributes.begin(), d.attributes.end(), 0);
        }
        for (DWORD a : d.attributes) out.attributes.push_back(materialBase + a);
    }
}

}  // namespace

HRESULT ParseXFile(std::span<const std::byte> file, MeshData& out) {
    out = MeshData{};
    try {
        TokenStream tokens;
        if (HRESULT hr = Tokenize(file, tokens); FAILED(hr)) return hr;
        std::vector<Piece> pieces;
        Parser parser(tokens);
        if (!parser.ReadFile(pieces)) return D3DXERR_INVALIDDATA;
        Merge(pieces, out);
        if (out.indices.empty()) return D3DXERR_LOADEDMESHASNODATA;
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

}  // namespace umbra::d3dx::xfile
