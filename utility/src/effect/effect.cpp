// ID3DXEffect: the compiled effect as a COM object. It holds the parameters'
// values, creates one device shader per compiled vertex program, and runs the
// Begin / Pass / End cycle: Begin saves what the technique's passes change,
// Pass applies a pass and uploads the constants its shader reads, End puts the
// saved state back. While a pass is applied, a parameter change is written to
// the device's constant registers at once, so it reaches the next draw.
#include <d3dx9effect.h>

#include "effect/hlsl.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <new>
#include <sstream>

namespace {

using namespace umbra::fx;

struct Param {
    std::string name;  // the handle points at this text
    std::string semantic;
    Type type;
    const VarDecl* decl = nullptr;  // the global it came from (members: their top-level global)
    size_t offset = 0;              // in the value store, bytes
    size_t bytes = 0;
    int parent = -1;  // kAnnotation for annotations
    std::vector<int> members;
    std::vector<int> annotations;
    const char* owner = nullptr;  // annotations: the handle of what they annotate
    const Expr* init = nullptr;   // the default value
    std::string text;             // strings
};

constexpr int kAnnotation = -2;

// Bytes of a value of type t in the store: 4 bytes per component.
size_t SizeOf(const Type& t) {
    Type element = t;
    element.arraySize = 0;
    size_t one = 0;
    if (t.base == BaseType::Struct) {
        for (const VarDecl& m : t.structDecl->members) one += SizeOf(m.type);
    } else if (t.IsNumeric() || element.IsNumeric()) {
        one = static_cast<size_t>(element.Components()) * 4;
    } else {
        one = 4;  // objects (textures, samplers, strings) keep a placeholder
    }
    return one * static_cast<size_t>(std::max(1, t.arraySize));
}

// Numbers are stored as 4 bytes per component: scalars, vectors, matrices and arrays of them.
bool HoldsNumbers(const Type& t) {
    return t.base == BaseType::Bool || t.base == BaseType::Int || t.base == BaseType::Float;
}

D3DXPARAMETER_TYPE ParamType(const Type& t) {
    switch (t.base) {
    case BaseType::Void: return D3DXPT_VOID;
    case BaseType::Bool: return D3DXPT_BOOL;
    case BaseType::Int: return D3DXPT_INT;
    case BaseType::Float: return D3DXPT_FLOAT;
    case BaseType::Struct: return D3DXPT_VOID;
    case BaseType::String: return D3DXPT_STRING;
    case BaseType::Texture: return D3DXPT_TEXTURE;
    case BaseType::Sampler: return D3DXPT_SAMPLER;
    case BaseType::VertexShader: return D3DXPT_VERTEXSHADER;
    case BaseType::PixelShader: return D3DXPT_PIXELSHADER;
    }
    return D3DXPT_VOID;
}

D3DXPARAMETER_CLASS ParamClass(const Type& t) {
    if (t.base == BaseType::Struct) return D3DXPC_STRUCT;
    if (!t.IsNumeric() && t.arraySize == 0) return D3DXPC_OBJECT;
    if (t.base != BaseType::Bool && t.base != BaseType::Int && t.base != BaseType::Float) return D3DXPC_OBJECT;
    switch (t.shape) {
    case Shape::Scalar: return D3DXPC_SCALAR;
    case Shape::Vector: return D3DXPC_VECTOR;
    case Shape::Matrix: return D3DXPC_MATRIX_COLUMNS;
    }
    return D3DXPC_SCALAR;
}

struct SavedState {
    StateKind kind;
    DWORD stage, type, value;
    D3DMATRIX matrix;                // Transform
    IDirect3DBaseTexture9* texture;  // Texture, one reference
};

class Effect final : public ID3DXEffect {
public:
    Effect(IDirect3DDevice9* device, CompiledEffect compiled) : device_(device), fx_(std::move(compiled)) {
        device_->AddRef();
    }
    ~Effect() override {
        ReleaseSaved();
        for (auto& [param, texture] : textures_)
            if (texture) texture->Release();
        for (auto& [shader, object] : shaders_)
            if (object) object->Release();
        device_->Release();
    }

    HRESULT Initialize(std::string* error);

    // IUnknown
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_ID3DXBaseEffect || riid == IID_ID3DXEffect) {
            *ppv = static_cast<ID3DXEffect*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    // ID3DXBaseEffect: descriptions
    HRESULT GetDesc(D3DXEFFECT_DESC* pDesc) override;
    HRESULT GetParameterDesc(D3DXHANDLE hParameter, D3DXPARAMETER_DESC* pDesc) override;
    HRESULT GetTechniqueDesc(D3DXHANDLE hTechnique, D3DXTECHNIQUE_DESC* pDesc) override;
    HRESULT GetPassDesc(D3DXHANDLE hPass, D3DXPASS_DESC* pDesc) override;

    // ID3DXBaseEffect: handles
    D3DXHANDLE GetParameter(D3DXHANDLE hParameter, UINT Index) override;
    D3DXHANDLE GetParameterByName(D3DXHANDLE hParameter, LPCSTR pName) override;
    D3DXHANDLE GetParameterBySemantic(D3DXHANDLE hParameter, LPCSTR pSemantic) override;
    D3DXHANDLE GetAnnotation(D3DXHANDLE hObject, UINT Index) override;
    D3DXHANDLE GetAnnotationByName(D3DXHANDLE hObject, LPCSTR pName) override;
    D3DXHANDLE GetTechnique(UINT Index) override;
    D3DXHANDLE GetTechniqueByName(LPCSTR pName) override;
    D3DXHANDLE GetPass(D3DXHANDLE hTechnique, UINT Index) override;
    D3DXHANDLE GetPassByName(D3DXHANDLE hTechnique, LPCSTR pName) override;

    // ID3DXBaseEffect: values
    HRESULT SetValue(D3DXHANDLE h, LPCVOID pData, UINT Bytes) override;
    HRESULT GetValue(D3DXHANDLE h, LPVOID pData, UINT Bytes) override;
    HRESULT SetBool(D3DXHANDLE h, BOOL b) override {
        float f = b ? 1.f : 0.f;
        return SetFloats(h, &f, 1, false);
    }
    HRESULT GetBool(D3DXHANDLE h, BOOL* pb) override {
        INT n = 0;
        HRESULT hr = pb ? GetInt(h, &n) : D3DERR_INVALIDCALL;
        if (SUCCEEDED(hr)) *pb = n != 0;
        return hr;
    }
    HRESULT SetInt(D3DXHANDLE h, INT n) override;
    HRESULT GetInt(D3DXHANDLE h, INT* pn) override;
    HRESULT SetFloat(D3DXHANDLE h, FLOAT f) override { return SetFloats(h, &f, 1, false); }
    HRESULT GetFloat(D3DXHANDLE h, FLOAT* pf) override { return GetFloats(h, pf, 1, false); }
    HRESULT SetFloatArray(D3DXHANDLE h, const FLOAT* pf, UINT Count) override { return SetFloats(h, pf, Count, false); }
    HRESULT GetFloatArray(D3DXHANDLE h, FLOAT* pf, UINT Count) override { return GetFloats(h, pf, Count, false); }
    HRESULT SetVector(D3DXHANDLE h, const D3DXVECTOR4* pVector) override {
        return SetFloats(h, reinterpret_cast<const float*>(pVector), 4, false);
    }
    HRESULT GetVector(D3DXHANDLE h, D3DXVECTOR4* pVector) override {
        return GetFloats(h, reinterpret_cast<float*>(pVector), 4, false);
    }
    HRESULT SetMatrix(D3DXHANDLE h, const D3DXMATRIX* pMatrix) override {
        return SetFloats(h, reinterpret_cast<const float*>(pMatrix), 16, true);
    }
    HRESULT GetMatrix(D3DXHANDLE h, D3DXMATRIX* pMatrix) override {
        return GetFloats(h, reinterpret_cast<float*>(pMatrix), 16, true);
    }
    HRESULT SetMatrixTranspose(D3DXHANDLE h, const D3DXMATRIX* pMatrix) override;
    HRESULT GetMatrixTranspose(D3DXHANDLE h, D3DXMATRIX* pMatrix) override;
    HRESULT GetString(D3DXHANDLE h, LPCSTR* ppString) override {
        int i = FindParam(h);
        if (i < 0 || !ppString || params_[static_cast<size_t>(i)].type.base != BaseType::String)
            return D3DERR_INVALIDCALL;
        *ppString = params_[static_cast<size_t>(i)].text.c_str();
        return S_OK;
    }
    HRESULT SetTexture(D3DXHANDLE h, LPDIRECT3DBASETEXTURE9 pTexture) override;
    HRESULT GetTexture(D3DXHANDLE h, LPDIRECT3DBASETEXTURE9* ppTexture) override;

    // ID3DXEffect
    HRESULT GetPool(LPD3DXEFFECTPOOL* ppPool) override {
        if (!ppPool) return D3DERR_INVALIDCALL;
        *ppPool = nullptr;
        return S_OK;
    }
    HRESULT SetTechnique(D3DXHANDLE hTechnique) override;
    D3DXHANDLE GetCurrentTechnique() override {
        return technique_ < 0 ? nullptr : techniqueNames_[static_cast<size_t>(technique_)].c_str();
    }
    HRESULT Begin(UINT* pPasses, DWORD Flags) override;
    HRESULT Pass(UINT iPass) override;
    HRESULT BeginPass(UINT iPass) override { return Pass(iPass); }
    HRESULT CommitChanges() override {
        if (activePass_ < 0) return D3DERR_INVALIDCALL;
        UploadAll();
        return S_OK;
    }
    HRESULT EndPass() override {
        if (activePass_ < 0) return D3DERR_INVALIDCALL;
        activePass_ = -1;
        return S_OK;
    }
    HRESULT End() override;
    HRESULT GetDevice(LPDIRECT3DDEVICE9* ppDevice) override {
        if (!ppDevice) return D3DERR_INVALIDCALL;
        device_->AddRef();
        *ppDevice = device_;
        return S_OK;
    }
    // Nothing of the effect is in the default pool: shaders and values survive a reset.
    HRESULT OnLostDevice() override { return S_OK; }
    HRESULT OnResetDevice() override { return S_OK; }

private:
    int FindParam(D3DXHANDLE h) const;
    int FindTechnique(D3DXHANDLE h) const;
    std::pair<int, int> FindPass(D3DXHANDLE h) const;
    void AddParam(const std::string& name, const Type& type, const VarDecl* decl, const std::string& semantic,
                  int parent, size_t& offset);
    void AddAnnotations(const std::vector<Annotation>& list, const char* owner, size_t& offset);
    std::vector<int> AnnotationsOf(D3DXHANDLE hObject) const;
    HRESULT SetFloats(D3DXHANDLE h, const float* values, UINT count, bool matrix);
    HRESULT GetFloats(D3DXHANDLE h, float* values, UINT count, bool matrix);
    bool StoresIntegers(int param) const;
    INT FirstInteger(int param) const;
    void ValueChanged(int param);
    void Upload(const ConstantBinding& binding);
    void UploadAll();
    void ReleaseSaved();
    void Apply(const CompiledPass::Setting& s);
    SavedState Save(const CompiledPass::Setting& s);
    void Restore(const SavedState& s);
    int ParamOf(const VarDecl* decl) const;
    const CompiledTechnique* Technique() const {
        return technique_ < 0 ? nullptr : &fx_.techniques[static_cast<size_t>(technique_)];
    }

    std::atomic<ULONG> refs_{1};
    IDirect3DDevice9* device_;
    CompiledEffect fx_;
    std::vector<Param> params_;
    std::vector<std::string> techniqueNames_;
    std::vector<std::vector<std::string>> passNames_;
    std::vector<uint8_t> store_;
    std::map<const CompiledShader*, IDirect3DVertexShader9*> shaders_;
    std::map<int, IDirect3DBaseTexture9*> textures_;  // texture parameters' values

    int technique_ = -1;
    bool begun_ = false;
    int activePass_ = -1;
    DWORD beginFlags_ = 0;
    std::vector<SavedState> saved_;
    bool savedShaders_ = false;
    IDirect3DVertexShader9* savedVertexShader_ = nullptr;
    IDirect3DPixelShader9* savedPixelShader_ = nullptr;
    std::vector<std::pair<UINT, std::vector<float>>> savedConstants_;
};

void Effect::AddParam(const std::string& name, const Type& type, const VarDecl* decl, const std::string& semantic,
                      int parent, size_t& offset) {
    int index = static_cast<int>(params_.size());
    Param p;
    p.name = name;
    p.semantic = semantic;
    p.type = type;
    p.decl = decl;
    p.offset = offset;
    p.bytes = SizeOf(type);
    p.parent = parent;
    if (parent == -1 && decl->init && decl->init->kind != Expr::Kind::SamplerState) p.init = decl->init.get();
    params_.push_back(std::move(p));
    if (parent >= 0) params_[static_cast<size_t>(parent)].members.push_back(index);
    if (type.base == BaseType::Struct && type.arraySize == 0) {
        size_t memberOffset = offset;
        for (const VarDecl& m : type.structDecl->members)
            AddParam(name + "." + m.name, m.type, decl, m.semantic, index, memberOffset);
    }
    offset += SizeOf(type);
}

// Annotations become parameters of their own, owned by the object's handle.
void Effect::AddAnnotations(const std::vector<Annotation>& list, const char* owner, size_t& offset) {
    for (const Annotation& a : list) {
        Param p;
        p.name = a.name;
        p.type = a.type;
        p.offset = offset;
        p.bytes = SizeOf(a.type);
        p.parent = kAnnotation;
        p.owner = owner;
        p.init = a.value.get();
        offset += p.bytes;
        params_.push_back(std::move(p));
    }
}

std::vector<int> Effect::AnnotationsOf(D3DXHANDLE hObject) const {
    std::vector<int> out;
    if (!hObject) return out;
    // The object: a parameter or technique handle or name, or a pass handle.
    const char* owner = nullptr;
    if (int p = FindParam(hObject); p >= 0)
        owner = params_[static_cast<size_t>(p)].name.c_str();
    else if (int t = FindTechnique(hObject); t >= 0)
        owner = techniqueNames_[static_cast<size_t>(t)].c_str();
    else if (FindPass(hObject).first >= 0)
        owner = hObject;
    for (size_t i = 0; owner && i < params_.size(); ++i)
        if (params_[i].parent == kAnnotation && params_[i].owner == owner) out.push_back(static_cast<int>(i));
    return out;
}

D3DXHANDLE Effect::GetAnnotation(D3DXHANDLE hObject, UINT Index) {
    std::vector<int> list = AnnotationsOf(hObject);
    return Index < list.size() ? params_[static_cast<size_t>(list[Index])].name.c_str() : nullptr;
}

D3DXHANDLE Effect::GetAnnotationByName(D3DXHANDLE hObject, LPCSTR pName) {
    if (!pName) return nullptr;
    for (int i : AnnotationsOf(hObject))
        if (params_[static_cast<size_t>(i)].name == pName) return params_[static_cast<size_t>(i)].name.c_str();
    return nullptr;
}

HRESULT Effect::Initialize(std::string* error) {
    // Parameters: every global that is not static, in declaration order.
    size_t offset = 0;
    std::vector<const VarDecl*> globals;
    for (const auto& g : fx_.program.globals)
        if (!g->isStatic) globals.push_back(g.get());
    // Reserve room first so that handles (pointers into params_) never move.
    size_t total = 0;
    std::function<size_t(const Type&)> count = [&](const Type& t) -> size_t {
        size_t n = 1;
        if (t.base == BaseType::Struct && t.arraySize == 0)
            for (const VarDecl& m : t.structDecl->members) n += count(m.type);
        return n;
    };
    for (const VarDecl* g : globals) total += count(g->type) + g->annotations.size();
    for (const CompiledTechnique& t : fx_.techniques) {
        total += t.annotations ? t.annotations->size() : 0;
        for (const CompiledPass& p : t.passes) total += p.annotations ? p.annotations->size() : 0;
    }
    params_.reserve(total);
    for (const VarDecl* g : globals) AddParam(g->name, g->type, g, g->semantic, -1, offset);

    for (const CompiledTechnique& t : fx_.techniques) {
        techniqueNames_.push_back(t.name);
        std::vector<std::string> names;
        for (const CompiledPass& p : t.passes) names.push_back(p.name);
        passNames_.push_back(std::move(names));
    }
    // Annotations refer to the handles, so they come once the names are in place.
    size_t topLevel = params_.size();
    for (size_t i = 0; i < topLevel; ++i)
        if (params_[i].parent == -1) AddAnnotations(params_[i].decl->annotations, params_[i].name.c_str(), offset);
    for (size_t t = 0; t < fx_.techniques.size(); ++t) {
        const CompiledTechnique& tech = fx_.techniques[t];
        if (tech.annotations) AddAnnotations(*tech.annotations, techniqueNames_[t].c_str(), offset);
        for (size_t p = 0; p < tech.passes.size(); ++p)
            if (tech.passes[p].annotations)
                AddAnnotations(*tech.passes[p].annotations, passNames_[t][p].c_str(), offset);
    }
    store_.assign(offset, 0);

    // Default values: initializers of globals and the values of annotations.
    for (Param& p : params_) {
        if (!p.init) continue;
        if (p.type.base == BaseType::String && p.init->kind == Expr::Kind::Literal) p.text = p.init->op;
        if (!p.type.IsNumeric()) continue;
        std::optional<std::vector<float>> v = EvaluateConstant(*p.init);
        if (!v) continue;
        size_t n = p.bytes / 4;
        if (v->size() == 1) v->resize(n, (*v)[0]);
        for (size_t i = 0; i < n && i < v->size(); ++i) {
            float f = (*v)[i];
            if (p.type.base == BaseType::Int) {
                INT k = static_cast<INT>(f);
                std::memcpy(&store_[p.offset + 4 * i], &k, 4);
            } else if (p.type.base == BaseType::Bool) {
                BOOL b = f != 0;
                std::memcpy(&store_[p.offset + 4 * i], &b, 4);
            } else {
                std::memcpy(&store_[p.offset + 4 * i], &f, 4);
            }
        }
    }

    technique_ = fx_.techniques.empty() ? -1 : 0;

    // One device shader per compiled program.
    for (const CompiledTechnique& t : fx_.techniques)
        for (const CompiledPass& p : t.passes) {
            if (!p.vertexShader || shaders_.count(p.vertexShader.get())) continue;
            IDirect3DVertexShader9* shader = nullptr;
            HRESULT hr = device_->CreateVertexShader(p.vertexShader->tokens.data(), &shader);
            if (FAILED(hr)) {
                *error = "the device refused the vertex shader of technique '" + t.name + "', pass '" + p.name + "'";
                return hr;
            }
            shaders_[p.vertexShader.get()] = shader;
        }
    return S_OK;
}

// A handle is one of ours (pointer identity) or a name.
int Effect::FindParam(D3DXHANDLE h) const {
    if (!h) return -1;
    for (size_t i = 0; i < params_.size(); ++i)
        if (params_[i].name.c_str() == h) return static_cast<int>(i);
    for (size_t i = 0; i < params_.size(); ++i)
        if (params_[i].parent == -1 && params_[i].name == h) return static_cast<int>(i);
    return -1;
}

int Effect::FindTechnique(D3DXHANDLE h) const {
    if (!h) return -1;
    for (size_t i = 0; i < techniqueNames_.size(); ++i)
        if (techniqueNames_[i].c_str() == h) return static_cast<int>(i);
    for (size_t i = 0; i < techniqueNames_.size(); ++i)
        if (techniqueNames_[i] == h) return static_cast<int>(i);
    return -1;
}

std::pair<int, int> Effect::FindPass(D3DXHANDLE h) const {
    for (size_t t = 0; h && t < passNames_.size(); ++t)
        for (size_t p = 0; p < passNames_[t].size(); ++p)
            if (passNames_[t][p].c_str() == h) return {static_cast<int>(t), static_cast<int>(p)};
    return {-1, -1};
}

HRESULT Effect::GetDesc(D3DXEFFECT_DESC* pDesc) {
    if (!pDesc) return D3DERR_INVALIDCALL;
    pDesc->Creator = "umbra effect compiler";
    pDesc->Parameters =
        static_cast<UINT>(std::count_if(params_.begin(), params_.end(), [](const Param& p) { return p.parent == -1; }));
    pDesc->Techniques = static_cast<UINT>(techniqueNames_.size());
    pDesc->Functions = static_cast<UINT>(fx_.program.functions.size());
    return S_OK;
}

HRESULT Effect::GetParameterDesc(D3DXHANDLE hParameter, D3DXPARAMETER_DESC* pDesc) {
    int i = FindParam(hParameter);
    if (i < 0 || !pDesc) return D3DERR_INVALIDCALL;
    const Param& p = params_[static_cast<size_t>(i)];
    pDesc->Name = p.name.c_str() + (p.parent >= 0 ? p.name.rfind('.') + 1 : 0);
    pDesc->Semantic = p.semantic.empty() ? nullptr : p.semantic.c_str();
    pDesc->Class = ParamClass(p.type);
    pDesc->Type = ParamType(p.type);
    pDesc->Rows = p.type.shape == Shape::Matrix ? static_cast<UINT>(p.type.rows) : 1;
    pDesc->Columns = static_cast<UINT>(p.type.cols);
    pDesc->Elements = static_cast<UINT>(p.type.arraySize);
    pDesc->Annotations = static_cast<UINT>(AnnotationsOf(hParameter).size());
    pDesc->StructMembers = static_cast<UINT>(p.members.size());
    pDesc->Flags = 0;
    pDesc->Bytes = static_cast<UINT>(p.bytes);
    return S_OK;
}

HRESULT Effect::GetTechniqueDesc(D3DXHANDLE hTechnique, D3DXTECHNIQUE_DESC* pDesc) {
    int t = FindTechnique(hTechnique);
    if (t < 0 || !pDesc) return D3DERR_INVALIDCALL;
    pDesc->Name = techniqueNames_[static_cast<size_t>(t)].c_str();
    pDesc->Passes = static_cast<UINT>(passNames_[static_cast<size_t>(t)].size());
    pDesc->Annotations = static_cast<UINT>(AnnotationsOf(hTechnique).size());
    return S_OK;
}

HRESULT Effect::GetPassDesc(D3DXHANDLE hPass, D3DXPASS_DESC* pDesc) {
    auto [t, p] = FindPass(hPass);
    if (t < 0 || !pDesc) return D3DERR_INVALIDCALL;
    const CompiledPass& pass = fx_.techniques[static_cast<size_t>(t)].passes[static_cast<size_t>(p)];
    pDesc->Name = passNames_[static_cast<size_t>(t)][static_cast<size_t>(p)].c_str();
    pDesc->Annotations = static_cast<UINT>(AnnotationsOf(hPass).size());
    pDesc->pVertexShaderFunction = pass.vertexShader ? pass.vertexShader->tokens.data() : nullptr;
    pDesc->pPixelShaderFunction = nullptr;
    return S_OK;
}

D3DXHANDLE Effect::GetParameter(D3DXHANDLE hParameter, UINT Index) {
    if (hParameter) {
        int parent = FindParam(hParameter);
        if (parent < 0 || Index >= params_[static_cast<size_t>(parent)].members.size()) return nullptr;
        return params_[static_cast<size_t>(params_[static_cast<size_t>(parent)].members[Index])].name.c_str();
    }
    for (const Param& p : params_)
        if (p.parent == -1 && Index-- == 0) return p.name.c_str();
    return nullptr;
}

D3DXHANDLE Effect::GetParameterByName(D3DXHANDLE hParameter, LPCSTR pName) {
    if (!pName) return nullptr;
    int parent = hParameter ? FindParam(hParameter) : -1;
    if (hParameter && parent < 0) return nullptr;
    for (const Param& p : params_) {
        if (p.parent != parent) continue;
        std::string_view shortName = p.name;
        if (parent >= 0) shortName.remove_prefix(p.name.rfind('.') + 1);
        if (shortName == pName) return p.name.c_str();
    }
    return nullptr;
}

D3DXHANDLE Effect::GetParameterBySemantic(D3DXHANDLE hParameter, LPCSTR pSemantic) {
    if (!pSemantic) return nullptr;
    int parent = hParameter ? FindParam(hParameter) : -1;
    if (hParameter && parent < 0) return nullptr;
    for (const Param& p : params_)
        if (p.parent == parent && !p.semantic.empty() && strcasecmp(p.semantic.c_str(), pSemantic) == 0)
            return p.name.c_str();
    return nullptr;
}

D3DXHANDLE Effect::GetTechnique(UINT Index) {
    return Index < techniqueNames_.size() ? techniqueNames_[Index].c_str() : nullptr;
}

D3DXHANDLE Effect::GetTechniqueByName(LPCSTR pName) {
    if (!pName) return nullptr;
    for (const std::string& n : techniqueNames_)
        if (n == pName) return n.c_str();
    return nullptr;
}

D3DXHANDLE Effect::GetPass(D3DXHANDLE hTechnique, UINT Index) {
    int t = FindTechnique(hTechnique);
    if (t < 0 || Index >= passNames_[static_cast<size_t>(t)].size()) return nullptr;
    return passNames_[static_cast<size_t>(t)][Index].c_str();
}

D3DXHANDLE Effect::GetPassByName(D3DXHANDLE hTechnique, LPCSTR pName) {
    int t = FindTechnique(hTechnique);
    if (t < 0 || !pName) return nullptr;
    for (const std::string& n : passNames_[static_cast<size_t>(t)])
        if (n == pName) return n.c_str();
    return nullptr;
}

HRESULT Effect::SetValue(D3DXHANDLE h, LPCVOID pData, UINT Bytes) {
    int i = FindParam(h);
    if (i < 0 || (!pData && Bytes)) return D3DERR_INVALIDCALL;
    const Param& p = params_[static_cast<size_t>(i)];
    if (Bytes > p.bytes || !(HoldsNumbers(p.type) || p.type.base == BaseType::Struct)) return D3DERR_INVALIDCALL;
    if (Bytes) std::memcpy(&store_[p.offset], pData, Bytes);
    ValueChanged(i);
    return S_OK;
}

HRESULT Effect::GetValue(D3DXHANDLE h, LPVOID pData, UINT Bytes) {
    int i = FindParam(h);
    if (i < 0 || !pData) return D3DERR_INVALIDCALL;
    const Param& p = params_[static_cast<size_t>(i)];
    if (Bytes < p.bytes) return D3DERR_INVALIDCALL;
    std::memcpy(pData, &store_[p.offset], p.bytes);
    return S_OK;
}

// Float views of a numeric parameter: `count` floats in, in row-major order.
// A matrix argument is 4x4 and fills the parameter's top-left corner; vectors
// and arrays take as many values as they have room for.
HRESULT Effect::SetFloats(D3DXHANDLE h, const float* values, UINT count, bool matrix) {
    int i = FindParam(h);
    if (i < 0 || !values) return D3DERR_INVALIDCALL;
    const Param& p = params_[static_cast<size_t>(i)];
    if (!HoldsNumbers(p.type)) return D3DERR_INVALIDCALL;
    size_t n = p.bytes / 4;
    auto write = [&](size_t k, float f) {
        uint8_t* at = &store_[p.offset + 4 * k];
        if (p.type.base == BaseType::Int) {
            INT v = static_cast<INT>(f);
            std::memcpy(at, &v, 4);
        } else if (p.type.base == BaseType::Bool) {
            BOOL v = f != 0;
            std::memcpy(at, &v, 4);
        } else {
            std::memcpy(at, &f, 4);
        }
    };
    if (matrix && p.type.shape == Shape::Matrix && p.type.arraySize == 0) {
        for (int r = 0; r < p.type.rows; ++r)
            for (int c = 0; c < p.type.cols; ++c) write(static_cast<size_t>(r * p.type.cols + c), values[r * 4 + c]);
    } else {
        for (size_t k = 0; k < n && k < count; ++k) write(k, values[k]);
    }
    ValueChanged(i);
    return S_OK;
}

HRESULT Effect::GetFloats(D3DXHANDLE h, float* values, UINT count, bool matrix) {
    int i = FindParam(h);
    if (i < 0 || !values) return D3DERR_INVALIDCALL;
    const Param& p = params_[static_cast<size_t>(i)];
    if (!HoldsNumbers(p.type)) return D3DERR_INVALIDCALL;
    size_t n = p.bytes / 4;
    auto read = [&](size_t k) {
        const uint8_t* at = &store_[p.offset + 4 * k];
        if (p.type.base == BaseType::Int || p.type.base == BaseType::Bool) {
            INT v;
            std::memcpy(&v, at, 4);
            return p.type.base == BaseType::Bool ? (v != 0 ? 1.f : 0.f) : static_cast<float>(v);
        }
        float f;
        std::memcpy(&f, at, 4);
        return f;
    };
    std::fill(values, values + count, 0.f);
    if (matrix && p.type.shape == Shape::Matrix && p.type.arraySize == 0) {
        for (int r = 0; r < p.type.rows; ++r)
            for (int c = 0; c < p.type.cols; ++c) values[r * 4 + c] = read(static_cast<size_t>(r * p.type.cols + c));
    } else {
        for (size_t k = 0; k < n && k < count; ++k) values[k] = read(k);
    }
    return S_OK;
}

// Int and bool parameters keep their values as integers, so that they pass
// through whole rather than through a float's 24 bits.
bool Effect::StoresIntegers(int param) const {
    const Param& p = params_[static_cast<size_t>(param)];
    return HoldsNumbers(p.type) && p.bytes >= 4 && (p.type.base == BaseType::Int || p.type.base == BaseType::Bool);
}

INT Effect::FirstInteger(int param) const {
    INT v;
    std::memcpy(&v, &store_[params_[static_cast<size_t>(param)].offset], 4);
    return params_[static_cast<size_t>(param)].type.base == BaseType::Bool ? (v != 0) : v;
}

HRESULT Effect::SetInt(D3DXHANDLE h, INT n) {
    int i = FindParam(h);
    if (i < 0 || !StoresIntegers(i)) {
        float f = static_cast<float>(n);
        return SetFloats(h, &f, 1, false);
    }
    if (params_[static_cast<size_t>(i)].type.base == BaseType::Bool) n = n != 0;
    std::memcpy(&store_[params_[static_cast<size_t>(i)].offset], &n, 4);
    ValueChanged(i);
    return S_OK;
}

HRESULT Effect::GetInt(D3DXHANDLE h, INT* pn) {
    if (!pn) return D3DERR_INVALIDCALL;
    int i = FindParam(h);
    if (i >= 0 && StoresIntegers(i)) {
        *pn = FirstInteger(i);
        return S_OK;
    }
    float f = 0;
    HRESULT hr = GetFloats(h, &f, 1, false);
    if (SUCCEEDED(hr)) *pn = f == f ? static_cast<INT>(std::clamp(f, -2147483648.0f, 2147483520.0f)) : 0;
    return hr;
}

HRESULT Effect::SetMatrixTranspose(D3DXHANDLE h, const D3DXMATRIX* pMatrix) {
    if (!pMatrix) return D3DERR_INVALIDCALL;
    const float* m = reinterpret_cast<const float*>(pMatrix);
    float t[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) t[r * 4 + c] = m[c * 4 + r];
    return SetFloats(h, t, 16, true);
}

HRESULT Effect::GetMatrixTranspose(D3DXHANDLE h, D3DXMATRIX* pMatrix) {
    float m[16];
    HRESULT hr = GetFloats(h, m, 16, true);
    if (FAILED(hr) || !pMatrix) return FAILED(hr) ? hr : D3DERR_INVALIDCALL;
    float* out = reinterpret_cast<float*>(pMatrix);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[r * 4 + c] = m[c * 4 + r];
    return S_OK;
}

HRESULT Effect::SetTechnique(D3DXHANDLE hTechnique) {
    int t = FindTechnique(hTechnique);
    if (t < 0 || begun_) return D3DERR_INVALIDCALL;
    technique_ = t;
    return S_OK;
}

HRESULT Effect::Begin(UINT* pPasses, DWORD Flags) {
    const CompiledTechnique* tech = Technique();
    if (!tech || begun_) return D3DERR_INVALIDCALL;
    begun_ = true;
    beginFlags_ = Flags;
    if (pPasses) *pPasses = static_cast<UINT>(tech->passes.size());
    ReleaseSaved();
    if (Flags & D3DXFX_DONOTSAVESTATE) return S_OK;
    // Save each state any pass sets, once.
    for (const CompiledPass& p : tech->passes) {
        for (const CompiledPass::Setting& s : p.settings) {
            if (s.kind == StateKind::Sampler && (Flags & D3DXFX_DONOTSAVESAMPLERSTATE)) continue;
            bool known = std::any_of(saved_.begin(), saved_.end(), [&](const SavedState& v) {
                return v.kind == s.kind && v.stage == s.stage && v.type == s.type;
            });
            if (known) continue;
            saved_.push_back(Save(s));
        }
    }
    if (Flags & D3DXFX_DONOTSAVESHADERSTATE) return S_OK;
    bool vertex = false, pixel = false;
    for (const CompiledPass& p : tech->passes) {
        vertex = vertex || p.setsVertexShader;
        pixel = pixel || p.setsPixelShader;
        if (!p.vertexShader) continue;
        for (const ConstantBinding& b : p.vertexShader->constants) {
            UINT reg = static_cast<UINT>(b.registerIndex);
            bool known = std::any_of(savedConstants_.begin(), savedConstants_.end(), [&](const auto& c) {
                return c.first == reg && c.second.size() == static_cast<size_t>(b.registerCount) * 4;
            });
            if (known) continue;
            std::vector<float> values(static_cast<size_t>(b.registerCount) * 4);
            device_->GetVertexShaderConstantF(reg, values.data(), static_cast<UINT>(b.registerCount));
            savedConstants_.push_back({reg, std::move(values)});
        }
    }
    savedShaders_ = true;
    if (vertex) device_->GetVertexShader(&savedVertexShader_);
    if (pixel) device_->GetPixelShader(&savedPixelShader_);
    return S_OK;
}

HRESULT Effect::Pass(UINT iPass) {
    const CompiledTechnique* tech = Technique();
    if (!begun_ || !tech || iPass >= tech->passes.size()) return D3DERR_INVALIDCALL;
    const CompiledPass& p = tech->passes[iPass];
    for (const CompiledPass::Setting& s : p.settings) Apply(s);
    if (p.setsVertexShader) device_->SetVertexShader(p.vertexShader ? shaders_[p.vertexShader.get()] : nullptr);
    if (p.setsPixelShader) device_->SetPixelShader(nullptr);
    activePass_ = static_cast<int>(iPass);
    UploadAll();
    return S_OK;
}

HRESULT Effect::End() {
    if (!begun_) return D3DERR_INVALIDCALL;
    for (const SavedState& s : saved_) Restore(s);
    if (savedShaders_) {
        const CompiledTechnique* tech = Technique();
        bool vertex = false, pixel = false;
        for (const CompiledPass& p : tech->passes) {
            vertex = vertex || p.setsVertexShader;
            pixel = pixel || p.setsPixelShader;
        }
        if (vertex) device_->SetVertexShader(savedVertexShader_);
        if (pixel) device_->SetPixelShader(savedPixelShader_);
        for (const auto& [reg, values] : savedConstants_)
            device_->SetVertexShaderConstantF(reg, values.data(), static_cast<UINT>(values.size() / 4));
    }
    ReleaseSaved();
    begun_ = false;
    activePass_ = -1;
    return S_OK;
}

int Effect::ParamOf(const VarDecl* decl) const {
    for (size_t i = 0; i < params_.size(); ++i)
        if (params_[i].parent == -1 && params_[i].decl == decl) return static_cast<int>(i);
    return -1;
}

// One setting of a pass, with a parameter's current value where it names one.
void Effect::Apply(const CompiledPass::Setting& s) {
    int param = s.parameter ? ParamOf(s.parameter) : -1;
    DWORD value = s.value;
    if (param >= 0 &&
        (s.kind == StateKind::Render || s.kind == StateKind::TextureStage || s.kind == StateKind::Sampler)) {
        if (!s.floatValue && StoresIntegers(param)) {
            value = static_cast<DWORD>(FirstInteger(param));
        } else {
            float f = 0;
            GetFloats(params_[static_cast<size_t>(param)].name.c_str(), &f, 1, false);
            if (s.floatValue)
                std::memcpy(&value, &f, 4);
            else
                value = f < 0 ? static_cast<DWORD>(static_cast<INT>(f)) : static_cast<DWORD>(f);
        }
    }
    switch (s.kind) {
    case StateKind::Render: device_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(s.type), value); break;
    case StateKind::TextureStage:
        device_->SetTextureStageState(s.stage, static_cast<D3DTEXTURESTAGESTATETYPE>(s.type), value);
        break;
    case StateKind::Sampler: device_->SetSamplerState(s.stage, static_cast<D3DSAMPLERSTATETYPE>(s.type), value); break;
    case StateKind::Texture: {
        auto it = textures_.find(param);
        device_->SetTexture(s.stage, it == textures_.end() ? nullptr : it->second);
        break;
    }
    case StateKind::Transform: {
        D3DMATRIX m;
        GetFloats(params_[static_cast<size_t>(param)].name.c_str(), &m.m[0][0], 16, true);
        device_->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(s.type), &m);
        break;
    }
    }
}

SavedState Effect::Save(const CompiledPass::Setting& s) {
    SavedState v{s.kind, s.stage, s.type, 0, {}, nullptr};
    switch (s.kind) {
    case StateKind::Render: device_->GetRenderState(static_cast<D3DRENDERSTATETYPE>(s.type), &v.value); break;
    case StateKind::TextureStage:
        device_->GetTextureStageState(s.stage, static_cast<D3DTEXTURESTAGESTATETYPE>(s.type), &v.value);
        break;
    case StateKind::Sampler:
        device_->GetSamplerState(s.stage, static_cast<D3DSAMPLERSTATETYPE>(s.type), &v.value);
        break;
    case StateKind::Texture: device_->GetTexture(s.stage, &v.texture); break;
    case StateKind::Transform: device_->GetTransform(static_cast<D3DTRANSFORMSTATETYPE>(s.type), &v.matrix); break;
    }
    return v;
}

void Effect::Restore(const SavedState& s) {
    switch (s.kind) {
    case StateKind::Render: device_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(s.type), s.value); break;
    case StateKind::TextureStage:
        device_->SetTextureStageState(s.stage, static_cast<D3DTEXTURESTAGESTATETYPE>(s.type), s.value);
        break;
    case StateKind::Sampler:
        device_->SetSamplerState(s.stage, static_cast<D3DSAMPLERSTATETYPE>(s.type), s.value);
        break;
    case StateKind::Texture: device_->SetTexture(s.stage, s.texture); break;
    case StateKind::Transform: device_->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(s.type), &s.matrix); break;
    }
}

HRESULT Effect::SetTexture(D3DXHANDLE h, LPDIRECT3DBASETEXTURE9 pTexture) {
    int i = FindParam(h);
    if (i < 0 || params_[static_cast<size_t>(i)].type.base != BaseType::Texture) return D3DERR_INVALIDCALL;
    if (pTexture) pTexture->AddRef();
    IDirect3DBaseTexture9*& slot = textures_[i];
    if (slot) slot->Release();
    slot = pTexture;
    // A pass in force that binds this texture binds the new one.
    const CompiledTechnique* tech = Technique();
    if (activePass_ >= 0 && tech)
        for (const CompiledPass::Setting& s : tech->passes[static_cast<size_t>(activePass_)].settings)
            if (s.kind == StateKind::Texture && s.parameter == params_[static_cast<size_t>(i)].decl) Apply(s);
    return S_OK;
}

HRESULT Effect::GetTexture(D3DXHANDLE h, LPDIRECT3DBASETEXTURE9* ppTexture) {
    int i = FindParam(h);
    if (i < 0 || !ppTexture || params_[static_cast<size_t>(i)].type.base != BaseType::Texture)
        return D3DERR_INVALIDCALL;
    auto it = textures_.find(i);
    *ppTexture = it == textures_.end() ? nullptr : it->second;
    if (*ppTexture) (*ppTexture)->AddRef();
    return S_OK;
}

void Effect::ReleaseSaved() {
    for (SavedState& s : saved_)
        if (s.texture) s.texture->Release();
    saved_.clear();
    savedConstants_.clear();
    if (savedVertexShader_) savedVertexShader_->Release();
    if (savedPixelShader_) savedPixelShader_->Release();
    savedVertexShader_ = nullptr;
    savedPixelShader_ = nullptr;
    savedShaders_ = false;
}

// The registers of a binding, from the parameter's current value: matrices one
// register per column, vectors and scalars padded with zeros.
void Effect::Upload(const ConstantBinding& b) {
    auto top = std::find_if(params_.begin(), params_.end(),
                            [&](const Param& p) { return p.parent == -1 && p.decl == b.global; });
    if (top == params_.end()) return;
    std::vector<float> regs(static_cast<size_t>(b.registerCount) * 4, 0.f);
    size_t reg = 0;
    size_t offset = top->offset;
    std::function<void(const Type&)> emit = [&](const Type& t) {
        Type element = t;
        element.arraySize = 0;
        for (int e = 0; e < std::max(1, t.arraySize); ++e) {
            if (element.base == BaseType::Struct) {
                for (const VarDecl& m : element.structDecl->members) emit(m.type);
                continue;
            }
            auto value = [&](size_t k) {
                const uint8_t* at = &store_[offset + 4 * k];
                if (element.base == BaseType::Float) {
                    float f;
                    std::memcpy(&f, at, 4);
                    return f;
                }
                INT v;
                std::memcpy(&v, at, 4);
                return element.base == BaseType::Bool ? (v != 0 ? 1.f : 0.f) : static_cast<float>(v);
            };
            if (element.shape == Shape::Matrix) {
                for (int c = 0; c < element.cols && reg < static_cast<size_t>(b.registerCount); ++c, ++reg)
                    for (int r = 0; r < element.rows; ++r)
                        regs[reg * 4 + static_cast<size_t>(r)] = value(static_cast<size_t>(r * element.cols + c));
            } else if (reg < static_cast<size_t>(b.registerCount)) {
                for (int k = 0; k < element.cols; ++k)
                    regs[reg * 4 + static_cast<size_t>(k)] = value(static_cast<size_t>(k));
                ++reg;
            }
            offset += SizeOf(element);
        }
    };
    emit(top->type);
    device_->SetVertexShaderConstantF(static_cast<UINT>(b.registerIndex), regs.data(),
                                      static_cast<UINT>(b.registerCount));
}

void Effect::UploadAll() {
    const CompiledTechnique* tech = Technique();
    if (activePass_ < 0 || !tech) return;
    const CompiledPass& p = tech->passes[static_cast<size_t>(activePass_)];
    if (!p.vertexShader) return;
    for (const ConstantBinding& b : p.vertexShader->constants) Upload(b);
}

void Effect::ValueChanged(int param) {
    const CompiledTechnique* tech = Technique();
    if (activePass_ < 0 || !tech) return;
    const CompiledPass& p = tech->passes[static_cast<size_t>(activePass_)];
    const VarDecl* decl = params_[static_cast<size_t>(param)].decl;
    for (const CompiledPass::Setting& s : p.settings)
        if (s.parameter == decl) Apply(s);
    if (!p.vertexShader) return;
    for (const ConstantBinding& b : p.vertexShader->constants)
        if (b.global == decl) Upload(b);
}

HRESULT CopyErrors(const std::string& text, LPD3DXBUFFER* ppErrors) {
    if (!ppErrors) return S_OK;
    *ppErrors = nullptr;
    HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(text.size() + 1), ppErrors);
    if (FAILED(hr)) return hr;
    std::memcpy((*ppErrors)->GetBufferPointer(), text.c_str(), text.size() + 1);
    return S_OK;
}

// An include handler of the application, seen through the compiler's resolver.
IncludeResolver FromHandler(ID3DXInclude* include, const std::string& topText) {
    return [include, &topText](const std::string& name, bool system, int,
                               std::string* path) -> std::optional<std::string> {
        LPCVOID data = nullptr;
        UINT bytes = 0;
        if (FAILED(
                include->Open(system ? D3DXINC_SYSTEM : D3DXINC_LOCAL, name.c_str(), topText.c_str(), &data, &bytes)) ||
            (!data && bytes))
            return std::nullopt;
        std::string text(static_cast<const char*>(data), bytes);
        include->Close(data);
        *path = name;
        return text;
    };
}

HRESULT Create(IDirect3DDevice9* device, const std::string& fileName, std::string text, const D3DXMACRO* defines,
               ID3DXInclude* include, ID3DXEffectPool* pool, LPD3DXEFFECT* ppEffect, LPD3DXBUFFER* ppErrors) {
    if (ppErrors) *ppErrors = nullptr;
    if (!device || !ppEffect) return D3DERR_INVALIDCALL;
    *ppEffect = nullptr;
    if (pool) {
        CopyErrors("effect pools are not supported; pass a null pool\n", ppErrors);
        return E_NOTIMPL;
    }
    try {
        std::vector<MacroDefinition> macros;
        for (const D3DXMACRO* m = defines; m && m->Name; ++m)
            macros.push_back({m->Name, m->Definition ? m->Definition : ""});
        Diagnostics diag;
        CompileInput input{fileName, std::move(text), macros, nullptr};
        if (include) input.include = FromHandler(include, input.text);
        std::optional<CompiledEffect> compiled = CompileEffect(input, diag);
        if (!compiled) {
            CopyErrors(diag.Text(), ppErrors);
            return D3DXERR_INVALIDDATA;
        }
        auto* effect = new Effect(device, std::move(*compiled));
        std::string error;
        HRESULT hr = effect->Initialize(&error);
        if (FAILED(hr)) {
            CopyErrors(fileName + ": error: " + error + "\n", ppErrors);
            effect->Release();
            return hr;
        }
        *ppEffect = effect;
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

}  // namespace

HRESULT WINAPI D3DXCreateEffect(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData, UINT SrcDataLen, const D3DXMACRO* pDefines,
                                LPD3DXINCLUDE pInclude, DWORD, LPD3DXEFFECTPOOL pPool, LPD3DXEFFECT* ppEffect,
                                LPD3DXBUFFER* ppCompilationErrors) {
    if (!pSrcData && SrcDataLen) return D3DERR_INVALIDCALL;
    std::string text(static_cast<const char*>(pSrcData ? pSrcData : ""), SrcDataLen);
    return Create(pDevice, "memory", std::move(text), pDefines, pInclude, pPool, ppEffect, ppCompilationErrors);
}

HRESULT WINAPI D3DXCreateEffectFromFileA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile, const D3DXMACRO* pDefines,
                                         LPD3DXINCLUDE pInclude, DWORD, LPD3DXEFFECTPOOL pPool, LPD3DXEFFECT* ppEffect,
                                         LPD3DXBUFFER* ppCompilationErrors) {
    if (ppCompilationErrors) *ppCompilationErrors = nullptr;
    if (ppEffect) *ppEffect = nullptr;
    if (!pSrcFile || !pDevice || !ppEffect) return D3DERR_INVALIDCALL;
    std::string path = pSrcFile;
    std::replace(path.begin(), path.end(), '\\', '/');
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        CopyErrors(std::string(pSrcFile) + ": error: cannot open the effect file\n", ppCompilationErrors);
        return D3DERR_NOTFOUND;
    }
    std::ostringstream s;
    s << in.rdbuf();
    return Create(pDevice, pSrcFile, s.str(), pDefines, pInclude, pPool, ppEffect, ppCompilationErrors);
}
