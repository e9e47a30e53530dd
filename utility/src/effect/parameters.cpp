// The parameter entries of an effect, their defaults, and the typed views the
// effect interface gives of their values.
#include "effect/parameters.h"

#include <algorithm>
#include <cstring>

namespace umbra::fx {

namespace {

// Bytes of a value of type t in the store: 4 bytes per component; objects
// (textures, samplers, strings, shaders) keep a 4-byte placeholder.
size_t SizeOf(const Type& t) {
    // The array count is taken off the copy so that the size is worked out for one element, and is
    // multiplied in once at the end. A float3[2] gives 3 * 4 = 12 bytes for one element and 24 in
    // all.
    Type element = t;
    element.arraySize = 0;
    size_t one = 0;
    if (t.base == BaseType::Struct) {
        // Members follow one another with no padding: a float3 and a float[2] take 12 + 8 = 20
        // bytes.
        for (const VarDecl& m : t.structDecl->members) one += SizeOf(m.type);
    } else if (element.IsNumeric()) {
        one = static_cast<size_t>(element.Components()) * 4;
    } else {
        one = 4;
    }
    return one * static_cast<size_t>(std::max(1, t.arraySize));
}

bool Numeric(BaseType b) { return b == BaseType::Bool || b == BaseType::Int || b == BaseType::Float; }

// An element of an array parameter (or the parameter itself): its shape.
struct ElementShape {
    int count;       // elements; 1 for a parameter that is no array
    int rows, cols;  // rows is 1 for scalars and vectors
    bool matrix;
};

ElementShape ShapeOf(const Type& t) {
    bool matrix = t.shape == Shape::Matrix;
    return {std::max(1, t.arraySize), matrix ? t.rows : 1, t.cols, matrix};
}

}  // namespace

// An array is classed by its elements, since arraySize is not looked at. Struct is tested first
// because it is not numeric either and would otherwise come out as an object.
D3DXPARAMETER_CLASS ClassOf(const Type& t) {
    if (t.base == BaseType::Struct) return D3DXPC_STRUCT;
    if (!Numeric(t.base)) return D3DXPC_OBJECT;
    return t.shape == Shape::Matrix ? D3DXPC_MATRIX_COLUMNS : t.shape == Shape::Vector ? D3DXPC_VECTOR : D3DXPC_SCALAR;
}

D3DXPARAMETER_TYPE TypeOf(const Type& t) {
    switch (t.base) {
    case BaseType::Bool: return D3DXPT_BOOL;
    case BaseType::Int: return D3DXPT_INT;
    case BaseType::Float: return D3DXPT_FLOAT;
    case BaseType::String: return D3DXPT_STRING;
    case BaseType::Texture: return D3DXPT_TEXTURE;
    case BaseType::Sampler: return D3DXPT_SAMPLER;
    case BaseType::VertexShader: return D3DXPT_VERTEXSHADER;
    case BaseType::PixelShader: return D3DXPT_PIXELSHADER;
    case BaseType::Void:
    case BaseType::Struct: break;
    }
    return D3DXPT_VOID;
}

int ParameterStore::Add(std::string name, std::string shortName, const Type& type, const VarDecl* decl,
                        const std::string& semantic, int parent, bool element) {
    int index = static_cast<int>(params_.size());
    Parameter& p = params_.emplace_back();
    p.name = std::move(name);
    p.shortName = std::move(shortName);
    p.semantic = semantic;
    p.type = type;
    p.decl = decl;
    // The range starts at the current end of the store and the children added below claim their
    // space from there, so a parent's range covers theirs. With size_ at 16, a struct of a float3
    // and a float gets offset 16 and 16 bytes, its members offsets 16 and 28, and size_ ends at
    // 32.
    p.offset = size_;
    p.bytes = SizeOf(type);
    p.parent = parent;
    p.element = element;
    if (parent >= 0)
        (element ? params_[static_cast<size_t>(parent)].elements : params_[static_cast<size_t>(parent)].members)
            .push_back(index);
    // Arrays unfold before structs: a two-element array of structs adds itself, then [0] with its
    // members, then [1] with its own. The element type has arraySize 0, which ends this branch on
    // the next call.
    if (type.arraySize) {
        Type one = type;
        one.arraySize = 0;
        for (int e = 0; e < type.arraySize; ++e)
            Add(params_[static_cast<size_t>(index)].name + "[" + std::to_string(e) + "]",
                params_[static_cast<size_t>(index)].shortName, one, decl, semantic, index, true);
    } else if (type.base == BaseType::Struct) {
        // Members get their own semantic but keep the decl of the global, which is why TopLevelOf
        // also tests the parent.
        for (const VarDecl& m : type.structDecl->members)
            Add(params_[static_cast<size_t>(index)].name + "." + m.name, m.name, m.type, decl, m.semantic, index,
                false);
    } else {
        size_ += p.bytes;  // leaves own their bytes; arrays and structs are the sum of theirs
    }
    return index;
}

void ParameterStore::AddGlobal(const VarDecl& g) {
    int i = Add(g.name, g.name, g.type, &g, g.semantic, -1, false);
    // The entry keeps plain pointers to g and its initializer, which must still exist when Finish
    // reads them. A sampler_state block is no value and is left out.
    if (g.init && g.init->kind != Expr::Kind::SamplerState) params_[static_cast<size_t>(i)].init = g.init.get();
}

int ParameterStore::AddConstant(const std::string& name, const Type& type) {
    return Add(name, name, type, nullptr, {}, -1, false);
}

void ParameterStore::AddAnnotations(const std::vector<Annotation>& list, const char* owner) {
    for (const Annotation& a : list) {
        int i = Add(a.name, a.name, a.type, nullptr, {}, kAnnotation, false);
        // AnnotationsOf compares this pointer by address, so the same handle has to be passed
        // there; equal text elsewhere does not match.
        params_[static_cast<size_t>(i)].owner = owner;
        params_[static_cast<size_t>(i)].init = a.value.get();
    }
}

void ParameterStore::Finish() {
    // Offsets were handed out as entries were added, so the store is sized once here. Zeros remain
    // wherever no default can be evaluated.
    store_.assign(size_, 0);
    for (Parameter& p : params_) {
        if (!p.init) continue;
        if (p.type.base == BaseType::String && p.init->kind == Expr::Kind::Literal) p.text = p.init->op;
        if (!Numeric(p.type.base)) continue;
        std::optional<std::vector<float>> v = EvaluateConstant(*p.init);
        if (!v) continue;
        // Components of the whole parameter, array included. A float4 given the one value 1
        // becomes four ones; given two values it keeps 0 in the last two.
        size_t n = p.bytes / 4;
        // One value fills a scalar, vector or matrix; an array's list gives every element.
        if (v->size() == 1 && !p.type.arraySize) v->resize(n, (*v)[0]);
        for (size_t k = 0; k < n && k < v->size(); ++k) SetNumber(p, k, (*v)[k]);
    }
}

int ParameterStore::Find(D3DXHANDLE h) const {
    // A handle is the address of an entry's name text, so the first pass compares pointers and can
    // reach annotations too. Only then is h read as text, where the first of several equal names
    // wins.
    if (!h) return -1;
    for (size_t i = 0; i < params_.size(); ++i)
        if (params_[i].name.c_str() == h) return static_cast<int>(i);
    for (size_t i = 0; i < params_.size(); ++i)
        if (params_[i].parent != kAnnotation && params_[i].name == h) return static_cast<int>(i);
    return -1;
}

int ParameterStore::TopLevelOf(const VarDecl* global) const {
    for (size_t i = 0; i < params_.size(); ++i)
        if (params_[i].parent == -1 && params_[i].decl == global) return static_cast<int>(i);
    return -1;
}

std::vector<int> ParameterStore::AnnotationsOf(const char* owner) const {
    std::vector<int> out;
    // A null owner ends the loop at once and gives an empty list.
    for (size_t i = 0; owner && i < params_.size(); ++i)
        if (params_[i].parent == kAnnotation && params_[i].owner == owner) out.push_back(static_cast<int>(i));
    return out;
}

bool ParameterStore::HoldsNumbers(int i) const { return i >= 0 && Numeric(params_[static_cast<size_t>(i)].type.base); }

float ParameterStore::Number(const Parameter& p, size_t k) const {
    // The store is plain bytes, so values go through memcpy. k is not checked here; callers keep
    // it below p.bytes / 4.
    const uint8_t* at = &store_[p.offset + 4 * k];
    if (p.type.base == BaseType::Float) {
        float f;
        std::memcpy(&f, at, 4);
        return f;
    }
    INT v;
    std::memcpy(&v, at, 4);
    return p.type.base == BaseType::Bool ? (v != 0 ? 1.f : 0.f) : static_cast<float>(v);
}

void ParameterStore::SetNumber(const Parameter& p, size_t k, float f) {
    uint8_t* at = &store_[p.offset + 4 * k];
    if (p.type.base == BaseType::Int) {
        // Converting a float outside the range of INT is undefined, so it is clamped first;
        // 2147483520 is the largest float below 2^31. 3e9 stores that limit, 1.9 stores 1, and
        // NaN, which differs from itself, stores 0.
        INT v = f == f ? static_cast<INT>(std::clamp(f, -2147483648.0f, 2147483520.0f)) : 0;
        std::memcpy(at, &v, 4);
    } else if (p.type.base == BaseType::Bool) {
        BOOL v = f != 0;
        std::memcpy(at, &v, 4);
    } else {
        std::memcpy(at, &f, 4);
    }
}

HRESULT ParameterStore::SetValue(int i, const void* data, UINT bytes) {
    if (i < 0 || (!data && bytes)) return D3DERR_INVALIDCALL;
    const Parameter& p = params_[static_cast<size_t>(i)];
    // A shorter write is allowed and changes just the leading bytes. Objects are refused because
    // their 4 bytes are a placeholder.
    if (bytes > p.bytes || !(Numeric(p.type.base) || p.type.base == BaseType::Struct)) return D3DERR_INVALIDCALL;
    if (bytes) std::memcpy(&store_[p.offset], data, bytes);
    return S_OK;
}

HRESULT ParameterStore::GetValue(int i, void* data, UINT bytes) const {
    if (i < 0 || !data) return D3DERR_INVALIDCALL;
    const Parameter& p = params_[static_cast<size_t>(i)];
    // Here the buffer may be larger than the parameter but not smaller; bytes past p.bytes are
    // left as they were.
    if (bytes < p.bytes || !(Numeric(p.type.base) || p.type.base == BaseType::Struct)) return D3DERR_INVALIDCALL;
    std::memcpy(data, &store_[p.offset], p.bytes);
    return S_OK;
}

// Flat views: `count` values in store order, as many as the parameter holds.
HRESULT ParameterStore::SetFloats(int i, const float* values, UINT count) {
    if (!HoldsNumbers(i) || (!values && count)) return D3DERR_INVALIDCALL;
    const Parameter& p = params_[static_cast<size_t>(i)];
    for (size_t k = 0; k < p.bytes / 4 && k < count; ++k) SetNumber(p, k, values[k]);
    return S_OK;
}

HRESULT ParameterStore::GetFloats(int i, float* values, UINT count) const {
    if (!HoldsNumbers(i) || (!values && count)) return D3DERR_INVALIDCALL;
    const Parameter& p = params_[static_cast<size_t>(i)];
    // The caller's whole buffer is written, with zeros past the parameter's last component.
    for (size_t k = 0; k < count; ++k) values[k] = k < p.bytes / 4 ? Number(p, k) : 0.f;
    return S_OK;
}

// Int and bool parameters take and give integers whole rather than through a
// float's 24 bits; `truth` reads every value as TRUE or FALSE.
HRESULT ParameterStore::SetIntegers(int i, const INT* values, UINT count, bool truth) {
    if (!HoldsNumbers(i) || (!values && count)) return D3DERR_INVALIDCALL;
    const Parameter& p = params_[static_cast<size_t>(i)];
    for (size_t k = 0; k < p.bytes / 4 && k < count; ++k) {
        INT v = truth ? values[k] != 0 : values[k];
        if (p.type.base == BaseType::Float) {
            SetNumber(p, k, static_cast<float>(v));
            continue;
        }
        if (p.type.base == BaseType::Bool) v = v != 0;
        // Copied as an integer, 16777217 stays exact; through SetNumber it would round to
        // 16777216.
        std::memcpy(&store_[p.offset + 4 * k], &v, 4);
    }
    return S_OK;
}

HRESULT ParameterStore::GetIntegers(int i, INT* values, UINT count, bool truth) const {
    if (!HoldsNumbers(i) || (!values && count)) return D3DERR_INVALIDCALL;
    const Parameter& p = params_[static_cast<size_t>(i)];
    for (size_t k = 0; k < count; ++k) {
        INT v = 0;
        if (k < p.bytes / 4 && p.type.base == BaseType::Float) {
            float f = Number(p, k);
            v = truth ? f != 0 : f == f ? static_cast<INT>(std::clamp(f, -2147483648.0f, 2147483520.0f)) : 0;
        } else if (k < p.bytes / 4) {
            std::memcpy(&v, &store_[p.offset + 4 * k], 4);
            if (truth || p.type.base == BaseType::Bool) v = v != 0;
        }
        values[k] = v;
    }
    return S_OK;
}

// Vectors: element e takes the first components of values[e].
HRESULT ParameterStore::SetVectors(int i, const D3DXVECTOR4* values, UINT count) {
    if (!HoldsNumbers(i) || !values) return D3DERR_INVALIDCALL;
    const Parameter& p = params_[static_cast<size_t>(i)];
    ElementShape s = ShapeOf(p.type);
    // A parameter that is no array has s.count 1, so a larger count is refused rather than cut
    // off.
    if (s.matrix || count > static_cast<UINT>(s.count)) return D3DERR_INVALIDCALL;
    // Elements are packed by cols, not by four: in a float3[2], values[1] goes to components 3 to
    // 5 and its w is not read.
    for (UINT e = 0; e < count; ++e)
        for (int c = 0; c < s.cols; ++c) SetNumber(p, static_cast<size_t>(e) * s.cols + c, (&values[e].x)[c]);
    return S_OK;
}

HRESULT ParameterStore::GetVectors(int i, D3DXVECTOR4* values, UINT count) const {
    if (!HoldsNumbers(i) || !values) return D3DERR_INVALIDCALL;
    const Parameter& p = params_[static_cast<size_t>(i)];
    ElementShape s = ShapeOf(p.type);
    if (s.matrix || count > static_cast<UINT>(s.count)) return D3DERR_INVALIDCALL;
    for (UINT e = 0; e < count; ++e)
        for (int c = 0; c < 4; ++c)
            (&values[e].x)[c] = c < s.cols ? Number(p, static_cast<size_t>(e) * s.cols + c) : 0.f;
    return S_OK;
}

// Matrices: element e is the top-left block of *values[e] (or of its transpose).
HRESULT ParameterStore::SetMatrices(int i, const D3DXMATRIX* const* values, UINT count, bool transpose) {
    if (!HoldsNumbers(i) || !values) return D3DERR_INVALIDCALL;
    const Parameter& p = params_[static_cast<size_t>(i)];
    ElementShape s = ShapeOf(p.type);
    if (!s.matrix || count > static_cast<UINT>(s.count)) return D3DERR_INVALIDCALL;
    for (UINT e = 0; e < count; ++e) {
        if (!values[e]) return D3DERR_INVALIDCALL;
        // For a 4x3 matrix, element 1, row 2, column 1 is component 12 + 6 + 1 = 19. Transposing
        // changes which source cell is read, not the place in the store.
        for (int r = 0; r < s.rows; ++r)
            for (int c = 0; c < s.cols; ++c)
                SetNumber(p, static_cast<size_t>(e) * s.rows * s.cols + r * s.cols + c,
                          transpose ? values[e]->m[c][r] : values[e]->m[r][c]);
    }
    return S_OK;
}

HRESULT ParameterStore::GetMatrices(int i, D3DXMATRIX* const* values, UINT count, bool transpose) const {
    if (!HoldsNumbers(i) || !values) return D3DERR_INVALIDCALL;
    const Parameter& p = params_[static_cast<size_t>(i)];
    ElementShape s = ShapeOf(p.type);
    if (!s.matrix || count > static_cast<UINT>(s.count)) return D3DERR_INVALIDCALL;
    for (UINT e = 0; e < count; ++e) {
        if (!values[e]) return D3DERR_INVALIDCALL;
        // The full 4x4 is written; cells outside the parameter's block become 0, the diagonal too,
        // so a 3x3 gives 0 at m[3][3].
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                float f = r < s.rows && c < s.cols
                              ? Number(p, static_cast<size_t>(e) * s.rows * s.cols + r * s.cols + c)
                              : 0.f;
                (transpose ? values[e]->m[c][r] : values[e]->m[r][c]) = f;
            }
    }
    return S_OK;
}

}  // namespace umbra::fx
