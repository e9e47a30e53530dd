// ID3DXEffect: the compiled effect as a COM object. It holds the parameters'
// values, creates one device shader per compiled vertex or pixel program, and
// runs the Begin / Pass / End cycle: Begin saves what the technique's passes
// change, Pass applies a pass (its shaders' sampler_state settings with it)
// and uploads the constants its shaders read, End puts the saved state back.
// While a pass is applied, a parameter change is written to the device's
// constant registers at once, so it reaches the next draw.
#include <d3dx9effect.h>

#include "common/com_object.h"
#include "effect/d3dx_input.h"
#include "effect/parameters.h"
#include "umbra/default_light.h"

#include <algorithm>
#include <tuple>
#include <cstring>
#include <new>

namespace {

using namespace umbra::fx;

// What a pass's setting changes, as Begin found it. A material or a light is
// saved whole, once, whichever members the passes set.
struct SavedState {
    // `stage` is the texture stage, sampler or light number and `type` the state within it, as
    // SaveKey gives them. Together the three tell one saved state from another.
    StateKind kind;
    DWORD stage, type;
    DWORD value = 0;                           // render, stage and sampler states, light enable
    D3DMATRIX matrix{};                        // Transform
    IDirect3DBaseTexture9* texture = nullptr;  // Texture, one reference
    D3DMATERIAL9 material{};                   // Material
    D3DLIGHT9 light{};                         // Light
};

// Material and light members share one saved state per material or light.
std::tuple<StateKind, DWORD, DWORD> SaveKey(StateKind kind, DWORD stage, DWORD type) {
    // A pass that sets both the diffuse colour and the power of the material has two settings but
    // one key, so the material is read from the device once.
    if (kind == StateKind::Material) return {kind, 0, 0};
    if (kind == StateKind::Light) return {kind, stage, 0};
    return {kind, stage, type};
}

// A run of registers as Begin found them, four values to a register. `set` decides which vector is
// filled; the other stays empty, so their sizes added give the length of the run either way.
struct SavedConstants {
    bool pixel;  // a pixel shader's registers, else a vertex shader's
    RegisterSet set;
    UINT start;
    std::vector<float> floats;
    std::vector<INT> ints;
};

// Handles given out are pointers to the names kept in params_, techniqueNames_ and passNames_, so
// those strings must stay put once Initialize has run. The cycle is Begin, then Pass or BeginPass,
// then End, with EndPass optional before End. A setter writes the store first, and then Changed
// passes the new value on to the device if a pass is applied.
class Effect final : public umbra::d3dx::ComObject<ID3DXEffect> {
public:
    Effect(IDirect3DDevice9* device, CompiledEffect compiled) : device_(device), fx_(std::move(compiled)) {
        device_->AddRef();
    }
    ~Effect() {
        // This drops the saved references without touching the device's state; putting the state
        // back is the work of End.
        ReleaseSaved();
        for (auto& [param, texture] : textures_)
            if (texture) texture->Release();
        for (auto& [shader, object] : shaders_) {
            if (object.vertex) object.vertex->Release();
            if (object.pixel) object.pixel->Release();
        }
        // The device goes last, after the shaders created from it and the textures held for it.
        device_->Release();
    }

    HRESULT Initialize(std::string* error);

    // ID3DXBaseEffect: descriptions
    HRESULT GetDesc(D3DXEFFECT_DESC* pDesc) override;
    HRESULT GetParameterDesc(D3DXHANDLE hParameter, D3DXPARAMETER_DESC* pDesc) override;
    HRESULT GetTechniqueDesc(D3DXHANDLE hTechnique, D3DXTECHNIQUE_DESC* pDesc) override;
    HRESULT GetPassDesc(D3DXHANDLE hPass, D3DXPASS_DESC* pDesc) override;

    // ID3DXBaseEffect: handles
    D3DXHANDLE GetParameter(D3DXHANDLE hParameter, UINT Index) override;
    D3DXHANDLE GetParameterByName(D3DXHANDLE hParameter, LPCSTR pName) override;
    D3DXHANDLE GetParameterBySemantic(D3DXHANDLE hParameter, LPCSTR pSemantic) override;
    D3DXHANDLE GetParameterElement(D3DXHANDLE hParameter, UINT ElementIndex) override;
    D3DXHANDLE GetAnnotation(D3DXHANDLE hObject, UINT Index) override;
    D3DXHANDLE GetAnnotationByName(D3DXHANDLE hObject, LPCSTR pName) override;
    D3DXHANDLE GetTechnique(UINT Index) override;
    D3DXHANDLE GetTechniqueByName(LPCSTR pName) override;
    D3DXHANDLE GetPass(D3DXHANDLE hTechnique, UINT Index) override;
    D3DXHANDLE GetPassByName(D3DXHANDLE hTechnique, LPCSTR pName) override;

    // ID3DXBaseEffect: values
    HRESULT SetValue(D3DXHANDLE h, LPCVOID pData, UINT Bytes) override {
        // The store is written before Changed runs, since the store's result is one of its
        // arguments, so ValueChanged already reads the new value.
        return Changed(h, params_.SetValue(params_.Find(h), pData, Bytes));
    }
    HRESULT GetValue(D3DXHANDLE h, LPVOID pData, UINT Bytes) override {
        return params_.GetValue(params_.Find(h), pData, Bytes);
    }
    // The single forms are arrays of one, which leaves the store access and the update of the
    // device to the array forms.
    HRESULT SetBool(D3DXHANDLE h, BOOL b) override { return SetBoolArray(h, &b, 1); }
    HRESULT GetBool(D3DXHANDLE h, BOOL* pb) override { return GetBoolArray(h, pb, 1); }
    HRESULT SetBoolArray(D3DXHANDLE h, const BOOL* pb, UINT Count) override {
        // The last argument tells the store that these are BOOLs; the INT forms pass false.
        return Changed(h, params_.SetIntegers(params_.Find(h), pb, Count, true));
    }
    HRESULT GetBoolArray(D3DXHANDLE h, BOOL* pb, UINT Count) override {
        return params_.GetIntegers(params_.Find(h), pb, Count, true);
    }
    HRESULT SetInt(D3DXHANDLE h, INT n) override { return SetIntArray(h, &n, 1); }
    HRESULT GetInt(D3DXHANDLE h, INT* pn) override { return GetIntArray(h, pn, 1); }
    HRESULT SetIntArray(D3DXHANDLE h, const INT* pn, UINT Count) override {
        return Changed(h, params_.SetIntegers(params_.Find(h), pn, Count, false));
    }
    HRESULT GetIntArray(D3DXHANDLE h, INT* pn, UINT Count) override {
        return params_.GetIntegers(params_.Find(h), pn, Count, false);
    }
    HRESULT SetFloat(D3DXHANDLE h, FLOAT f) override { return SetFloatArray(h, &f, 1); }
    HRESULT GetFloat(D3DXHANDLE h, FLOAT* pf) override { return GetFloatArray(h, pf, 1); }
    HRESULT SetFloatArray(D3DXHANDLE h, const FLOAT* pf, UINT Count) override {
        return Changed(h, params_.SetFloats(params_.Find(h), pf, Count));
    }
    HRESULT GetFloatArray(D3DXHANDLE h, FLOAT* pf, UINT Count) override {
        return params_.GetFloats(params_.Find(h), pf, Count);
    }
    // A matrix parameter takes a vector in its first row, other parameters a matrix in store order.
    HRESULT SetVector(D3DXHANDLE h, const D3DXVECTOR4* pVector) override {
        if (!pVector) return D3DERR_INVALIDCALL;
        // A D3DXVECTOR4 is four floats in a row, so the address of x serves as an array of four.
        return IsMatrix(h) ? SetFloatArray(h, &pVector->x, 4) : SetVectorArray(h, pVector, 1);
    }
    HRESULT GetVector(D3DXHANDLE h, D3DXVECTOR4* pVector) override {
        if (!pVector) return D3DERR_INVALIDCALL;
        return IsMatrix(h) ? GetFloatArray(h, &pVector->x, 4) : GetVectorArray(h, pVector, 1);
    }
    HRESULT SetVectorArray(D3DXHANDLE h, const D3DXVECTOR4* pVector, UINT Count) override {
        return Changed(h, params_.SetVectors(params_.Find(h), pVector, Count));
    }
    HRESULT GetVectorArray(D3DXHANDLE h, D3DXVECTOR4* pVector, UINT Count) override {
        return params_.GetVectors(params_.Find(h), pVector, Count);
    }
    // Other parameters than matrices take a matrix as 16 values in store order.
    HRESULT SetMatrix(D3DXHANDLE h, const D3DXMATRIX* pMatrix) override {
        if (!pMatrix) return D3DERR_INVALIDCALL;
        // The address of the one pointer serves as a pointer array of length 1.
        return IsMatrix(h) ? SetMatrixPointerArray(h, &pMatrix, 1) : SetFloatArray(h, &pMatrix->_11, 16);
    }
    HRESULT GetMatrix(D3DXHANDLE h, D3DXMATRIX* pMatrix) override {
        if (!pMatrix) return D3DERR_INVALIDCALL;
        return IsMatrix(h) ? GetMatrixPointerArray(h, &pMatrix, 1) : GetFloatArray(h, &pMatrix->_11, 16);
    }
    HRESULT SetMatrixArray(D3DXHANDLE h, const D3DXMATRIX* pMatrix, UINT Count) override {
        return SetMatrices(h, pMatrix, Count, false);
    }
    HRESULT GetMatrixArray(D3DXHANDLE h, D3DXMATRIX* pMatrix, UINT Count) override {
        return GetMatrices(h, pMatrix, Count, false);
    }
    HRESULT SetMatrixPointerArray(D3DXHANDLE h, const D3DXMATRIX** ppMatrix, UINT Count) override {
        return Changed(h, params_.SetMatrices(params_.Find(h), ppMatrix, Count, false));
    }
    HRESULT GetMatrixPointerArray(D3DXHANDLE h, D3DXMATRIX** ppMatrix, UINT Count) override {
        return params_.GetMatrices(params_.Find(h), ppMatrix, Count, false);
    }
    HRESULT SetMatrixTranspose(D3DXHANDLE h, const D3DXMATRIX* pMatrix) override {
        return SetMatrixTransposePointerArray(h, &pMatrix, 1);
    }
    HRESULT GetMatrixTranspose(D3DXHANDLE h, D3DXMATRIX* pMatrix) override {
        return GetMatrixTransposePointerArray(h, &pMatrix, 1);
    }
    HRESULT SetMatrixTransposeArray(D3DXHANDLE h, const D3DXMATRIX* pMatrix, UINT Count) override {
        return SetMatrices(h, pMatrix, Count, true);
    }
    HRESULT GetMatrixTransposeArray(D3DXHANDLE h, D3DXMATRIX* pMatrix, UINT Count) override {
        return GetMatrices(h, pMatrix, Count, true);
    }
    HRESULT SetMatrixTransposePointerArray(D3DXHANDLE h, const D3DXMATRIX** ppMatrix, UINT Count) override {
        return Changed(h, params_.SetMatrices(params_.Find(h), ppMatrix, Count, true));
    }
    HRESULT GetMatrixTransposePointerArray(D3DXHANDLE h, D3DXMATRIX** ppMatrix, UINT Count) override {
        return params_.GetMatrices(params_.Find(h), ppMatrix, Count, true);
    }
    HRESULT GetString(D3DXHANDLE h, LPCSTR* ppString) override {
        int i = params_.Find(h);
        // Only a string parameter has text to give. The caller gets a pointer to the store's own
        // characters, not a copy to free.
        if (i < 0 || !ppString || params_[i].type.base != BaseType::String) return D3DERR_INVALIDCALL;
        *ppString = params_[i].text.c_str();
        return S_OK;
    }
    HRESULT SetTexture(D3DXHANDLE h, LPDIRECT3DBASETEXTURE9 pTexture) override;
    HRESULT GetTexture(D3DXHANDLE h, LPDIRECT3DBASETEXTURE9* ppTexture) override;

    // ID3DXEffect
    HRESULT GetPool(LPD3DXEFFECTPOOL* ppPool) override {
        // Create refuses a pool, so an effect belongs to none and the answer is a null pool with
        // success.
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
        // Setters have already sent their changes by now, so this writes the bound shaders'
        // constants once more. Pass settings and sampler states are not applied again.
        UploadAll();
        return S_OK;
    }
    HRESULT EndPass() override {
        if (activePass_ < 0) return D3DERR_INVALIDCALL;
        // The device keeps what the pass has set until End or another Pass. From here on setters
        // change the store alone, because ValueChanged and UploadAll return early at -1.
        activePass_ = -1;
        return S_OK;
    }
    HRESULT End() override;
    HRESULT GetDevice(LPDIRECT3DDEVICE9* ppDevice) override {
        if (!ppDevice) return D3DERR_INVALIDCALL;
        // The caller gets a reference of its own and has to release it.
        device_->AddRef();
        *ppDevice = device_;
        return S_OK;
    }
    // Nothing of the effect is in the default pool: shaders and values survive a reset.
    HRESULT OnLostDevice() override { return S_OK; }
    HRESULT OnResetDevice() override { return S_OK; }

private:
    bool Implements(REFIID riid) const override { return riid == IID_ID3DXBaseEffect || riid == IID_ID3DXEffect; }

    // A successful change reaches the device at once while a pass is applied.
    HRESULT Changed(D3DXHANDLE h, HRESULT hr) {
        // A change the store refused sends nothing to the device.
        if (SUCCEEDED(hr)) ValueChanged(params_.Find(h));
        return hr;
    }
    bool IsMatrix(D3DXHANDLE h) const {
        int i = params_.Find(h);
        // An unknown handle counts as no matrix, so SetVector, SetMatrix and their getters take
        // their other route, where the handle is looked up again.
        return i >= 0 && params_.HoldsNumbers(i) && params_[i].type.shape == Shape::Matrix;
    }
    // The contiguous matrix forms go through the pointer forms; a count beyond
    // the parameter's elements reaches them with no pointers and is refused there.
    template <typename M>
    std::vector<M*> EachMatrix(D3DXHANDLE h, M* first, UINT count) const {
        std::vector<M*> each;
        int i = params_.Find(h);
        // An arraySize below 1 counts as one element. For an array of 3 matrices, a count of 3
        // gives pointers to first, first + 1 and first + 2, while a count of 4 gives an empty
        // list. The check comes before the loop, so a huge count can't fill memory with pointers.
        if (first && i >= 0 && count <= static_cast<UINT>(std::max(1, params_[i].type.arraySize)))
            for (UINT k = 0; k < count; ++k) each.push_back(first + k);
        return each;
    }
    HRESULT SetMatrices(D3DXHANDLE h, const D3DXMATRIX* first, UINT count, bool transpose) {
        std::vector<const D3DXMATRIX*> each = EachMatrix(h, first, count);
        // An empty list is passed on as a null pointer with the count unchanged, so the store can
        // see that the two don't match.
        return Changed(h, params_.SetMatrices(params_.Find(h), each.empty() ? nullptr : each.data(), count, transpose));
    }
    HRESULT GetMatrices(D3DXHANDLE h, D3DXMATRIX* first, UINT count, bool transpose) const {
        std::vector<D3DXMATRIX*> each = EachMatrix(h, first, count);
        return params_.GetMatrices(params_.Find(h), each.empty() ? nullptr : each.data(), count, transpose);
    }
    int FindTechnique(D3DXHANDLE h) const;
    std::pair<int, int> FindPass(D3DXHANDLE h) const;
    std::vector<int> AnnotationsOf(D3DXHANDLE hObject) const;
    void ValueChanged(int param);
    void Upload(const ConstantBinding& binding, bool pixel);
    void UploadAll();
    void ReleaseSaved();
    void Apply(const CompiledPass::Setting& s);
    bool ChooseShader(const CompiledPass::ShaderState& state, const CompiledPass::Shader** shader) const;
    void Bind(int stage, const CompiledPass::Shader* shader);
    static std::vector<const CompiledPass::Shader*> ShadersOf(const CompiledPass& p);
    SavedState Save(const CompiledPass::Setting& s);
    void Restore(const SavedState& s);
    const CompiledTechnique* Technique() const {
        return technique_ < 0 ? nullptr : &fx_.techniques[static_cast<size_t>(technique_)];
    }

    IDirect3DDevice9* device_;
    // Must not change after Initialize: the keys of shaders_, the pointers in bound_ and the token
    // pointers from GetPassDesc all lead into it.
    CompiledEffect fx_;
    ParameterStore params_;
    // The two name lists run parallel to fx_.techniques and their passes. The addresses of the
    // characters are the handles, so the strings may not move or change later.
    std::vector<std::string> techniqueNames_;
    std::vector<std::vector<std::string>> passNames_;
    struct DeviceShader {
        IDirect3DVertexShader9* vertex = nullptr;
        IDirect3DPixelShader9* pixel = nullptr;
    };
    // Keyed by the compiled program, so passes that share a program share one device shader. An
    // entry uses one of its two pointers, by the kind of program.
    std::map<const CompiledShader*, DeviceShader> shaders_;
    const CompiledPass::Shader* bound_[2] = {};       // the applied pass's vertex and pixel shaders
    // Keyed by parameter index. A texture here holds one reference, which the next SetTexture or
    // the destructor releases.
    std::map<int, IDirect3DBaseTexture9*> textures_;  // texture parameters' values

    // An index into fx_.techniques, or -1 when the effect has none. It can't change between Begin
    // and End.
    int technique_ = -1;
    bool begun_ = false;
    // The pass in force, or -1. ValueChanged, UploadAll and SetTexture write to the device only
    // while it is 0 or more.
    int activePass_ = -1;
    DWORD beginFlags_ = 0;
    std::vector<SavedState> saved_;
    // Tells End that Begin saved shaders and constants. The pointers below can't tell that, since
    // null is also what the device gives when no shader was set.
    bool savedShaders_ = false;
    // Each holds one reference from the device, given back in ReleaseSaved.
    IDirect3DVertexShader9* savedVertexShader_ = nullptr;
    IDirect3DPixelShader9* savedPixelShader_ = nullptr;
    std::vector<SavedConstants> savedConstants_;
};

std::vector<int> Effect::AnnotationsOf(D3DXHANDLE hObject) const {
    if (!hObject) return {};
    // The object: a parameter or technique handle or name, or a pass handle.
    const char* owner = nullptr;
    // A caller may pass a name from its own memory, so it is exchanged for the effect's own
    // string, whose address Initialize gave to AddAnnotations. Parameters are tried before
    // techniques. A pass is found by its handle alone, and that already is the right address.
    if (int p = params_.Find(hObject); p >= 0)
        owner = params_[p].name.c_str();
    else if (int t = FindTechnique(hObject); t >= 0)
        owner = techniqueNames_[static_cast<size_t>(t)].c_str();
    else if (FindPass(hObject).first >= 0)
        owner = hObject;
    return params_.AnnotationsOf(owner);
}

D3DXHANDLE Effect::GetAnnotation(D3DXHANDLE hObject, UINT Index) {
    std::vector<int> list = AnnotationsOf(hObject);
    // Annotations are kept as entries of params_, so what comes back is the name of such an entry,
    // used as its handle.
    return Index < list.size() ? params_[list[Index]].name.c_str() : nullptr;
}

D3DXHANDLE Effect::GetAnnotationByName(D3DXHANDLE hObject, LPCSTR pName) {
    if (!pName) return nullptr;
    for (int i : AnnotationsOf(hObject))
        if (params_[i].name == pName) return params_[i].name.c_str();
    return nullptr;
}

HRESULT Effect::Initialize(std::string* error) {
    // Parameters: every global that is not static, in declaration order.
    for (const auto& g : fx_.program.globals)
        if (!g->isStatic) params_.AddGlobal(*g);
    for (const CompiledTechnique& t : fx_.techniques) {
        techniqueNames_.push_back(t.name);
        std::vector<std::string> names;
        for (const CompiledPass& p : t.passes) names.push_back(p.name);
        passNames_.push_back(std::move(names));
    }
    // Annotations refer to the handles, so they come once the names are in place.
    size_t entries = params_.Count();
    // The count is taken before the loop because AddAnnotations adds entries of its own, which
    // must not be visited here.
    for (size_t i = 0; i < entries; ++i) {
        const Parameter& p = params_[static_cast<int>(i)];
        // Annotations are written on the whole declaration, so entries with a parent are passed
        // over.
        if (p.parent == -1) params_.AddAnnotations(p.decl->annotations, p.name.c_str());
    }
    for (size_t t = 0; t < fx_.techniques.size(); ++t) {
        const CompiledTechnique& tech = fx_.techniques[t];
        if (tech.annotations) params_.AddAnnotations(*tech.annotations, techniqueNames_[t].c_str());
        for (size_t p = 0; p < tech.passes.size(); ++p)
            if (tech.passes[p].annotations)
                params_.AddAnnotations(*tech.passes[p].annotations, passNames_[t][p].c_str());
    }
    // Comes after the last global and the last annotation have been added.
    params_.Finish();

    // The first technique is current until SetTechnique picks another, so Begin works without that
    // call.
    technique_ = fx_.techniques.empty() ? -1 : 0;

    // One device shader per compiled program.
    for (const CompiledTechnique& t : fx_.techniques)
        for (const CompiledPass& p : t.passes)
            for (const CompiledPass::Shader* choice : ShadersOf(p)) {
                // The loops cover all techniques, not just the current one. A program the device
                // refuses therefore fails the creation of the effect even if its technique is
                // never used, and Pass has no shaders left to create.
                const CompiledShader* compiled = choice->code.get();
                if (shaders_.count(compiled)) continue;
                // The object goes straight into the map, so whatever was created before a failure
                // is released by the destructor.
                DeviceShader& made = shaders_[compiled];
                HRESULT hr = compiled->pixel ? device_->CreatePixelShader(compiled->tokens.data(), &made.pixel)
                                             : device_->CreateVertexShader(compiled->tokens.data(), &made.vertex);
                if (FAILED(hr)) {
                    *error = std::string("the device refused the ") + (compiled->pixel ? "pixel" : "vertex") +
                             " shader of technique '" + t.name + "', pass '" + p.name + "'";
                    return hr;
                }
            }
    return S_OK;
}

int Effect::FindTechnique(D3DXHANDLE h) const {
    if (!h) return -1;
    // Addresses are compared before text, so a handle finds its own technique even if a name
    // occurs twice. With two techniques named T, the handle of the second gives 1, while the text
    // "T" from the caller's memory gives 0.
    for (size_t i = 0; i < techniqueNames_.size(); ++i)
        if (techniqueNames_[i].c_str() == h) return static_cast<int>(i);
    for (size_t i = 0; i < techniqueNames_.size(); ++i)
        if (techniqueNames_[i] == h) return static_cast<int>(i);
    return -1;
}

std::pair<int, int> Effect::FindPass(D3DXHANDLE h) const {
    // Only addresses count here. A name such as P0 may occur in several techniques and would not
    // tell which pass is meant. The test of h in the loop condition sends a null handle straight
    // to {-1, -1}.
    for (size_t t = 0; h && t < passNames_.size(); ++t)
        for (size_t p = 0; p < passNames_[t].size(); ++p)
            if (passNames_[t][p].c_str() == h) return {static_cast<int>(t), static_cast<int>(p)};
    return {-1, -1};
}

HRESULT Effect::GetDesc(D3DXEFFECT_DESC* pDesc) {
    if (!pDesc) return D3DERR_INVALIDCALL;
    pDesc->Creator = "umbra effect compiler";
    pDesc->Parameters = 0;
    // The comparison adds 1 or 0, so entries that have a parent are not counted.
    for (size_t i = 0; i < params_.Count(); ++i) pDesc->Parameters += params_[static_cast<int>(i)].parent == -1;
    pDesc->Techniques = static_cast<UINT>(techniqueNames_.size());
    pDesc->Functions = static_cast<UINT>(fx_.program.functions.size());
    return S_OK;
}

HRESULT Effect::GetParameterDesc(D3DXHANDLE hParameter, D3DXPARAMETER_DESC* pDesc) {
    int i = params_.Find(hParameter);
    if (i < 0 || !pDesc) return D3DERR_INVALIDCALL;
    const Parameter& p = params_[i];
    // A member is described by its own name, such as "pos". The full path, such as
    // "lights[1].pos", is in `name` and serves as the handle.
    pDesc->Name = p.shortName.c_str();
    pDesc->Semantic = p.semantic.empty() ? nullptr : p.semantic.c_str();
    pDesc->Class = ClassOf(p.type);
    pDesc->Type = TypeOf(p.type);
    // Whatever is not a matrix is reported as one row, so a float3 has 1 row and 3 columns.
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
    // A pass without a shader of one kind gives null for it. The token pointers lead into fx_, so
    // they are good only while the effect lives.
    const CompiledShader* vertex = pass.vertexShader.First();
    const CompiledShader* pixel = pass.pixelShader.First();
    pDesc->pVertexShaderFunction = vertex ? vertex->tokens.data() : nullptr;
    pDesc->pPixelShaderFunction = pixel ? pixel->tokens.data() : nullptr;
    return S_OK;
}

D3DXHANDLE Effect::GetParameter(D3DXHANDLE hParameter, UINT Index) {
    if (hParameter) {
        int parent = params_.Find(hParameter);
        if (parent < 0 || Index >= params_[parent].members.size()) return nullptr;
        return params_[params_[parent].members[Index]].name.c_str();
    }
    // Index is lowered only at top-level entries, because && stops before it at the others. With
    // Index 1 and the entries A, A.x and B, A lowers it to 0, A.x is skipped and B is returned.
    for (size_t i = 0; i < params_.Count(); ++i)
        if (params_[static_cast<int>(i)].parent == -1 && Index-- == 0) return params_[static_cast<int>(i)].name.c_str();
    return nullptr;
}

// A member's own name, or a path from the parent ("pos", "[1].pos").
D3DXHANDLE Effect::GetParameterByName(D3DXHANDLE hParameter, LPCSTR pName) {
    if (!pName) return nullptr;
    if (!hParameter) {
        // What is returned is the store's own string and not pName, so the handle doesn't depend
        // on the caller's memory.
        int i = params_.Find(pName);
        return i >= 0 ? params_[i].name.c_str() : nullptr;
    }
    int parent = params_.Find(hParameter);
    if (parent < 0) return nullptr;
    for (int m : params_[parent].members)
        if (params_[m].shortName == pName) return params_[m].name.c_str();
    const std::string& base = params_[parent].name;
    // A dot is put in unless the path starts with an index: below "lights", "[1].pos" becomes
    // "lights[1].pos" and "pos" becomes "lights.pos".
    int i = params_.Find((pName[0] == '[' ? base + pName : base + "." + pName).c_str());
    return i >= 0 ? params_[i].name.c_str() : nullptr;
}

D3DXHANDLE Effect::GetParameterBySemantic(D3DXHANDLE hParameter, LPCSTR pSemantic) {
    if (!pSemantic) return nullptr;
    // -1 is also the parent of the top-level entries, so a null handle searches those. An unknown
    // handle would give -1 as well, which is why the next line turns it away first.
    int parent = hParameter ? params_.Find(hParameter) : -1;
    if (hParameter && parent < 0) return nullptr;
    for (size_t i = 0; i < params_.Count(); ++i) {
        const Parameter& p = params_[static_cast<int>(i)];
        // Case doesn't matter in a semantic. Array elements are passed over so that the array
        // itself is found, and the first match in store order wins.
        if (p.parent == parent && !p.element && !p.semantic.empty() && strcasecmp(p.semantic.c_str(), pSemantic) == 0)
            return p.name.c_str();
    }
    return nullptr;
}

D3DXHANDLE Effect::GetParameterElement(D3DXHANDLE hParameter, UINT ElementIndex) {
    int i = params_.Find(hParameter);
    if (i < 0 || ElementIndex >= params_[i].elements.size()) return nullptr;
    return params_[params_[i].elements[ElementIndex]].name.c_str();
}

D3DXHANDLE Effect::GetTechnique(UINT Index) {
    return Index < techniqueNames_.size() ? techniqueNames_[Index].c_str() : nullptr;
}

D3DXHANDLE Effect::GetTechniqueByName(LPCSTR pName) {
    if (!pName) return nullptr;
    // The result is the effect's own string, since a handle is known by its address first and by
    // its text second.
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
    // This is how to get from a pass name to a pass: FindPass takes handles alone, and the search
    // stays within one technique, where the name is looked up.
    for (const std::string& n : passNames_[static_cast<size_t>(t)])
        if (n == pName) return n.c_str();
    return nullptr;
}

HRESULT Effect::SetTechnique(D3DXHANDLE hTechnique) {
    int t = FindTechnique(hTechnique);
    // End goes through the current technique's passes to decide which shaders to put back, so the
    // technique has to stay the same between Begin and End.
    if (t < 0 || begun_) return D3DERR_INVALIDCALL;
    technique_ = t;
    return S_OK;
}

HRESULT Effect::Begin(UINT* pPasses, DWORD Flags) {
    const CompiledTechnique* tech = Technique();
    // Begin can't be nested: a second one would replace the application's saved state with what a
    // pass has set.
    if (!tech || begun_) return D3DERR_INVALIDCALL;
    begun_ = true;
    beginFlags_ = Flags;
    if (pPasses) *pPasses = static_cast<UINT>(tech->passes.size());
    ReleaseSaved();
    // With this flag saved_ stays empty and savedShaders_ false, so End has nothing to restore.
    if (Flags & D3DXFX_DONOTSAVESTATE) return S_OK;
    // Save each state any pass sets, once: its own and its shaders' samplers'.
    auto save = [&](const CompiledPass::Setting& s) {
        // The flag leaves out settings of kind Sampler alone; the textures bound to samplers have
        // the kind Texture and are still saved.
        if (s.kind == StateKind::Sampler && (Flags & D3DXFX_DONOTSAVESAMPLERSTATE)) return;
        bool known = std::any_of(saved_.begin(), saved_.end(), [&](const SavedState& v) {
            return SaveKey(v.kind, v.stage, v.type) == SaveKey(s.kind, s.stage, s.type);
        });
        if (!known) saved_.push_back(Save(s));
    };
    for (const CompiledPass& p : tech->passes) {
        // No pass has been applied yet, so these reads find the application's state. Saving a
        // later pass's states only when it is applied would be too late, as an earlier pass may
        // have changed them.
        for (const CompiledPass::Setting& s : p.settings) save(s);
        // All shaders of an array count, because its index parameter may pick another one while
        // the pass is in force.
        for (const CompiledPass::Shader* shader : ShadersOf(p))
            for (const CompiledPass::Setting& s : shader->samplers) save(s);
    }
    // The states saved above are still restored in this case, but shaders and constants are not.
    if (Flags & D3DXFX_DONOTSAVESHADERSTATE) return S_OK;
    bool vertex = false, pixel = false;
    for (const CompiledPass& p : tech->passes) {
        vertex = vertex || p.vertexShader.set;
        pixel = pixel || p.pixelShader.set;
        for (const CompiledPass::Shader* shader : ShadersOf(p)) {
            const bool ps = shader->code->pixel;
            for (const ConstantBinding& b : shader->code->constants) {
                // A sampler has no constant registers; what it changes was saved above with the
                // settings.
                if (b.set == RegisterSet::Sampler) continue;
                UINT start = static_cast<UINT>(b.registerIndex), count = static_cast<UINT>(b.registerCount);
                // The same range used by another shader is saved once; 4 registers match 16 stored
                // values. Ranges that merely overlap are saved separately. As all are read before
                // the first pass, they agree where they overlap, and the order of restoring
                // doesn't matter.
                bool known = std::any_of(savedConstants_.begin(), savedConstants_.end(), [&](const SavedConstants& c) {
                    return c.pixel == ps && c.set == b.set && c.start == start &&
                           c.floats.size() + c.ints.size() == count * 4;
                });
                if (known) continue;
                SavedConstants saved{ps, b.set, start, {}, {}};
                if (b.set == RegisterSet::Int4) {
                    saved.ints.resize(count * 4);
                    if (ps)
                        device_->GetPixelShaderConstantI(start, saved.ints.data(), count);
                    else
                        device_->GetVertexShaderConstantI(start, saved.ints.data(), count);
                } else {
                    // Sets other than Int4 and Sampler are handled as floats, four to a register,
                    // so 3 registers take 12.
                    saved.floats.resize(count * 4);
                    if (ps)
                        device_->GetPixelShaderConstantF(start, saved.floats.data(), count);
                    else
                        device_->GetVertexShaderConstantF(start, saved.floats.data(), count);
                }
                savedConstants_.push_back(std::move(saved));
            }
        }
    }
    savedShaders_ = true;
    // A shader is fetched only if some pass sets one of its kind. The device adds a reference to
    // what it returns, and ReleaseSaved gives it back.
    if (vertex) device_->GetVertexShader(&savedVertexShader_);
    if (pixel) device_->GetPixelShader(&savedPixelShader_);
    return S_OK;
}

HRESULT Effect::Pass(UINT iPass) {
    const CompiledTechnique* tech = Technique();
    if (!begun_ || !tech || iPass >= tech->passes.size()) return D3DERR_INVALIDCALL;
    const CompiledPass& p = tech->passes[iPass];
    const CompiledPass::Shader* shaders[2] = {};
    // Both shaders are chosen before the device is touched, so an index outside its array fails
    // the call and leaves an earlier pass fully in force.
    if (!ChooseShader(p.vertexShader, &shaders[0]) || !ChooseShader(p.pixelShader, &shaders[1]))
        return D3DERR_INVALIDCALL;
    for (const CompiledPass::Setting& s : p.settings) Apply(s);
    // Has to be set before UploadAll, which does nothing while no pass is active.
    activePass_ = static_cast<int>(iPass);
    // A pass that doesn't mention one kind of shader leaves the device's current one in place. Its
    // bound_ entry stays null, so no constants are sent for it.
    bound_[0] = bound_[1] = nullptr;
    // `set` is not the same as having a shader: a shader state that is set but has no choices
    // makes Bind hand null to the device.
    if (p.vertexShader.set) Bind(0, shaders[0]);
    if (p.pixelShader.set) Bind(1, shaders[1]);
    UploadAll();
    return S_OK;
}

// Sets a shader of the applied pass (0 vertex, 1 pixel) with its sampler states.
void Effect::Bind(int stage, const CompiledPass::Shader* shader) {
    bound_[stage] = shader;
    // Initialize made an entry for each program, so the lookups below find one and don't add a
    // blank.
    const CompiledShader* code = shader ? shader->code.get() : nullptr;
    if (stage == 0)
        device_->SetVertexShader(code ? shaders_[code].vertex : nullptr);
    else
        device_->SetPixelShader(code ? shaders_[code].pixel : nullptr);
    // In Pass this comes after the pass's own settings, so where both set the same sampler state,
    // the shader's value stays.
    if (shader)
        for (const CompiledPass::Setting& s : shader->samplers) Apply(s);
}

// A shader state's shader, chosen by its index parameter where it has one;
// false when that index is outside the shader array.
bool Effect::ChooseShader(const CompiledPass::ShaderState& state, const CompiledPass::Shader** shader) const {
    *shader = state.choices.empty() ? nullptr : &state.choices[0];
    if (!state.index) return true;
    // Starting at -1 makes an index that can't be read count as out of range.
    INT i = -1;
    params_.GetIntegers(params_.TopLevelOf(state.index), &i, 1, false);
    // With three choices the indices 0 to 2 are valid. When this returns false, *shader still
    // points to the first choice, so a caller must look at the result before using it.
    if (i < 0 || static_cast<size_t>(i) >= state.choices.size()) return false;
    *shader = &state.choices[static_cast<size_t>(i)];
    return true;
}

std::vector<const CompiledPass::Shader*> Effect::ShadersOf(const CompiledPass& p) {
    std::vector<const CompiledPass::Shader*> all;
    // Vertex shaders come before pixel shaders. The pointers lead into `p`, so they are good as
    // long as the pass is.
    for (const CompiledPass::ShaderState* state : {&p.vertexShader, &p.pixelShader})
        for (const CompiledPass::Shader& s : state->choices) all.push_back(&s);
    return all;
}

HRESULT Effect::End() {
    // EndPass need not come first: a pass still in force is closed at the end of this function.
    if (!begun_) return D3DERR_INVALIDCALL;
    for (const SavedState& s : saved_) Restore(s);
    if (savedShaders_) {
        // A saved shader pointer may be null because the application had none set, so the passes
        // are asked again which kinds they set, just as in Begin. The technique can't be null
        // here, since Begin requires one and SetTechnique is refused until End.
        const CompiledTechnique* tech = Technique();
        bool vertex = false, pixel = false;
        for (const CompiledPass& p : tech->passes) {
            vertex = vertex || p.vertexShader.set;
            pixel = pixel || p.pixelShader.set;
        }
        if (vertex) device_->SetVertexShader(savedVertexShader_);
        if (pixel) device_->SetPixelShader(savedPixelShader_);
        for (const SavedConstants& c : savedConstants_) {
            // Sizes are in values and the device counts registers, so 16 floats make 4.
            const UINT ints = static_cast<UINT>(c.ints.size() / 4), floats = static_cast<UINT>(c.floats.size() / 4);
            if (c.set == RegisterSet::Int4 && c.pixel)
                device_->SetPixelShaderConstantI(c.start, c.ints.data(), ints);
            else if (c.set == RegisterSet::Int4)
                device_->SetVertexShaderConstantI(c.start, c.ints.data(), ints);
            else if (c.pixel)
                device_->SetPixelShaderConstantF(c.start, c.floats.data(), floats);
            else
                device_->SetVertexShaderConstantF(c.start, c.floats.data(), floats);
        }
    }
    // Must follow the restoring, which still uses the saved textures and shaders.
    ReleaseSaved();
    begun_ = false;
    activePass_ = -1;
    bound_[0] = bound_[1] = nullptr;
    return S_OK;
}

// One setting of a pass, with a parameter's current value where it names one.
void Effect::Apply(const CompiledPass::Setting& s) {
    using Value = StateInfo::Value;
    int param = s.parameter ? params_.TopLevelOf(s.parameter) : -1;
    // The value as a DWORD and as numbers (a vector or a matrix).
    DWORD value = s.value;
    // The setting's own constants are the starting values; where a parameter is named, its numbers
    // are written over them.
    std::array<float, 16> numbers = s.numbers;
    // A texture parameter holds no numbers and skips this block; the Texture case below uses
    // `param` itself.
    if (param >= 0 && params_.HoldsNumbers(param)) {
        const Type& t = params_[param].type;
        if (s.format == Value::Vector || s.format == Value::Object || (s.format == Value::Color && t.cols >= 3))
            params_.GetFloats(param, numbers.data(), static_cast<UINT>(numbers.size()));
        if (s.format == Value::Color && t.cols >= 3) {
            // A colour of three components gets alpha 1, so (1, 0, 0) is packed as (1, 0, 0, 1). A
            // parameter with fewer than three columns goes to the integer branch instead and is
            // taken as a ready-made DWORD.
            if (t.cols == 3) numbers[3] = 1.f;
            value = ColorFromFloats(std::span<const float>(numbers.data(), 4));
        } else if (s.format == Value::Float) {
            params_.GetFloats(param, numbers.data(), 1);
            // Direct3D takes float states as their bits in a DWORD, so 1.0 is passed as 0x3F800000
            // and not as 1.
            std::memcpy(&value, numbers.data(), 4);
        } else {
            INT n = 0;
            params_.GetIntegers(param, &n, 1, false);
            value = static_cast<DWORD>(n);
        }
    }
    float f;
    // The way back from bits to a number, for the members that are real floats: the power of a
    // material, and the range, falloff, attenuation and angles of a light.
    std::memcpy(&f, &value, 4);
    switch (s.kind) {
    case StateKind::Render: device_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(s.type), value); break;
    case StateKind::TextureStage:
        device_->SetTextureStageState(s.stage, static_cast<D3DTEXTURESTAGESTATETYPE>(s.type), value);
        break;
    case StateKind::Sampler: device_->SetSamplerState(s.stage, static_cast<D3DSAMPLERSTATETYPE>(s.type), value); break;
    case StateKind::Texture: {
        // A setting that names no parameter has `param` -1, which is never a key here, so the
        // stage is emptied. The same goes for a texture parameter that has not been given a value.
        auto it = textures_.find(param);
        device_->SetTexture(s.stage, it == textures_.end() ? nullptr : it->second);
        break;
    }
    case StateKind::Transform: {
        D3DMATRIX m;
        // The 16 numbers have the layout of a D3DMATRIX, row after row, so they are copied as they
        // are.
        std::memcpy(&m, numbers.data(), sizeof m);
        device_->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(s.type), &m);
        break;
    }
    case StateKind::Material: {
        D3DMATERIAL9 m{};
        // The device takes a material as a whole, so the current one is read, one member is
        // changed and all of it is written back. Starting from a blank one would wipe out the
        // members that other settings made.
        device_->GetMaterial(&m);
        // s.type is the index into this array, so the order must match the numbering of the
        // material settings.
        D3DCOLORVALUE* colors[] = {&m.Diffuse, &m.Ambient, &m.Specular, &m.Emissive};
        if (s.type == kMaterialPower)
            m.Power = f;
        else
            std::memcpy(colors[s.type], numbers.data(), sizeof(D3DCOLORVALUE));
        device_->SetMaterial(&m);
        break;
    }
    case StateKind::Light: {
        D3DLIGHT9 l;
        // The read fails for a light that was never set, and the default values are the starting
        // point then.
        if (FAILED(device_->GetLight(s.stage, &l))) l = umbra::DefaultLight();
        D3DCOLORVALUE* colors[] = {&l.Diffuse, &l.Specular, &l.Ambient};
        // Indexed by the distance from kLightRange, so a type of kLightRange + 2 writes
        // Attenuation0. The order has to match the numbering of the constants, and so does that of
        // `colors`, counted from kLightDiffuse.
        float* scalars[] = {&l.Range, &l.Falloff, &l.Attenuation0, &l.Attenuation1, &l.Attenuation2, &l.Theta, &l.Phi};
        if (s.type == kLightType)
            l.Type = static_cast<D3DLIGHTTYPE>(value);
        else if (s.type >= kLightDiffuse && s.type <= kLightAmbient)
            std::memcpy(colors[s.type - kLightDiffuse], numbers.data(), sizeof(D3DCOLORVALUE));
        else if (s.type == kLightPosition || s.type == kLightDirection)
            std::memcpy(s.type == kLightPosition ? &l.Position : &l.Direction, numbers.data(), sizeof(D3DVECTOR));
        else
            *scalars[s.type - kLightRange] = f;
        device_->SetLight(s.stage, &l);
        break;
    }
    case StateKind::LightEnable: device_->LightEnable(s.stage, value != 0); break;
    }
}

SavedState Effect::Save(const CompiledPass::Setting& s) {
    // Stored under the same key that Begin compares, so a material is saved with stage and type 0
    // whichever member the setting names.
    auto [kind, stage, type] = SaveKey(s.kind, s.stage, s.type);
    SavedState v{kind, stage, type};
    switch (s.kind) {
    case StateKind::Render: device_->GetRenderState(static_cast<D3DRENDERSTATETYPE>(s.type), &v.value); break;
    case StateKind::TextureStage:
        device_->GetTextureStageState(s.stage, static_cast<D3DTEXTURESTAGESTATETYPE>(s.type), &v.value);
        break;
    case StateKind::Sampler:
        device_->GetSamplerState(s.stage, static_cast<D3DSAMPLERSTATETYPE>(s.type), &v.value);
        break;
    // The device adds a reference to the texture it returns, which keeps the texture alive until
    // ReleaseSaved.
    case StateKind::Texture: device_->GetTexture(s.stage, &v.texture); break;
    case StateKind::Transform: device_->GetTransform(static_cast<D3DTRANSFORMSTATETYPE>(s.type), &v.matrix); break;
    case StateKind::Material: device_->GetMaterial(&v.material); break;
    case StateKind::Light:
        // A light that was never set is saved as the default light, and Restore then sets that
        // one.
        if (FAILED(device_->GetLight(s.stage, &v.light))) v.light = umbra::DefaultLight();
        break;
    case StateKind::LightEnable: {
        BOOL on = FALSE;
        device_->GetLightEnable(s.stage, &on);
        v.value = on;
        break;
    }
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
    // A null texture is restored too, which empties a stage that was empty before Begin.
    case StateKind::Texture: device_->SetTexture(s.stage, s.texture); break;
    case StateKind::Transform: device_->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(s.type), &s.matrix); break;
    case StateKind::Material: device_->SetMaterial(&s.material); break;
    case StateKind::Light: device_->SetLight(s.stage, &s.light); break;
    case StateKind::LightEnable: device_->LightEnable(s.stage, s.value); break;
    }
}

HRESULT Effect::SetTexture(D3DXHANDLE h, LPDIRECT3DBASETEXTURE9 pTexture) {
    int i = params_.Find(h);
    if (i < 0 || params_[i].type.base != BaseType::Texture) return D3DERR_INVALIDCALL;
    // The new reference is taken before the old one is released. Otherwise setting the same
    // texture again could destroy it when the effect holds its last reference.
    if (pTexture) pTexture->AddRef();
    IDirect3DBaseTexture9*& slot = textures_[i];
    if (slot) slot->Release();
    // The slot must hold the new texture before the rebinding below, because Apply reads it from
    // textures_.
    slot = pTexture;
    // A pass in force that binds this texture, or a sampler of its shaders, binds the new one.
    const CompiledTechnique* tech = Technique();
    if (activePass_ >= 0 && tech) {
        // Textures don't go through Changed and ValueChanged, so their share of the work is done
        // here: settings that name this parameter are applied again, first the pass's own and then
        // those of the bound shaders' samplers.
        auto rebind = [&](const std::vector<CompiledPass::Setting>& settings) {
            for (const CompiledPass::Setting& s : settings)
                if (s.kind == StateKind::Texture && s.parameter == params_[i].decl) Apply(s);
        };
        rebind(tech->passes[static_cast<size_t>(activePass_)].settings);
        for (const CompiledPass::Shader* shader : bound_)
            if (shader) rebind(shader->samplers);
    }
    return S_OK;
}

HRESULT Effect::GetTexture(D3DXHANDLE h, LPDIRECT3DBASETEXTURE9* ppTexture) {
    int i = params_.Find(h);
    if (i < 0 || !ppTexture || params_[i].type.base != BaseType::Texture) return D3DERR_INVALIDCALL;
    auto it = textures_.find(i);
    *ppTexture = it == textures_.end() ? nullptr : it->second;
    // This reference belongs to the caller; the effect keeps its own.
    if (*ppTexture) (*ppTexture)->AddRef();
    return S_OK;
}

void Effect::ReleaseSaved() {
    // Begin, End and the destructor all come through here. The lists are emptied and the pointers
    // set to null, so a second call in a row finds nothing to release.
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

// The registers of a binding, from the parameter's current value, in the
// pixel or the vertex shader's constants.
void Effect::Upload(const ConstantBinding& b, bool pixel) {
    int top = params_.TopLevelOf(b.global);
    // Nothing is sent for a global that the store doesn't hold, nor for a sampler, which is set
    // through textures and sampler states instead.
    if (top < 0 || b.set == RegisterSet::Sampler) return;
    UINT start = static_cast<UINT>(b.registerIndex), count = static_cast<UINT>(b.registerCount);
    if (b.set == RegisterSet::Int4) {
        // A register has four components, so a binding of 2 registers needs 8 values.
        std::vector<INT> regs(count * 4);
        ValueToIntRegisters(params_[top].type, params_.Value(top), regs);
        if (pixel)
            device_->SetPixelShaderConstantI(start, regs.data(), count);
        else
            device_->SetVertexShaderConstantI(start, regs.data(), count);
        return;
    }
    std::vector<float> regs(count * 4);
    // The whole top-level value is converted, so a change to one element or member sends the full
    // range of registers again.
    ValueToFloatRegisters(params_[top].type, params_.Value(top), regs);
    if (pixel)
        device_->SetPixelShaderConstantF(start, regs.data(), count);
    else
        device_->SetVertexShaderConstantF(start, regs.data(), count);
}

void Effect::UploadAll() {
    // bound_ still holds its shaders after EndPass, so activePass_ has to decide whether a pass is
    // in force.
    if (activePass_ < 0) return;
    for (const CompiledPass::Shader* shader : bound_)
        if (shader)
            for (const ConstantBinding& b : shader->code->constants) Upload(b, shader->code->pixel);
}

void Effect::ValueChanged(int param) {
    const CompiledTechnique* tech = Technique();
    if (activePass_ < 0 || !tech) return;
    const CompiledPass& p = tech->passes[static_cast<size_t>(activePass_)];
    // Settings, constant bindings and shader indices refer to declarations, so the parameter's
    // index is turned into one to compare with them.
    const VarDecl* decl = params_[param].decl;
    for (const CompiledPass::Setting& s : p.settings)
        if (s.parameter == decl) Apply(s);
    // A new index picks another shader of the array; an index outside it leaves the last one bound.
    const CompiledPass::ShaderState* states[2] = {&p.vertexShader, &p.pixelShader};
    for (int stage = 0; stage < 2; ++stage) {
        const CompiledPass::Shader* shader = nullptr;
        // Nothing happens if the new index picks the shader already bound. After a real switch all
        // constants of the new shader are uploaded, because the registers still hold what the old
        // one needed.
        if (decl == states[stage]->index && ChooseShader(*states[stage], &shader) && shader != bound_[stage]) {
            Bind(stage, shader);
            if (shader)
                for (const ConstantBinding& b : shader->code->constants) Upload(b, shader->code->pixel);
        }
    }
    // Runs after the switch above, so bound_ holds the shaders now in use. Only bindings and
    // sampler settings that refer to the changed parameter are sent.
    for (const CompiledPass::Shader* shader : bound_) {
        if (!shader) continue;
        for (const CompiledPass::Setting& s : shader->samplers)
            if (s.parameter == decl) Apply(s);
        for (const ConstantBinding& b : shader->code->constants)
            if (b.global == decl) Upload(b, shader->code->pixel);
    }
}

HRESULT Create(IDirect3DDevice9* device, const std::string& fileName, bool fromFile, std::string text,
               const D3DXMACRO* defines, ID3DXInclude* include, ID3DXEffectPool* pool, LPD3DXEFFECT* ppEffect,
               LPD3DXBUFFER* ppErrors) {
    // Cleared first, so that a failure without a message leaves null and not a stale pointer.
    if (ppErrors) *ppErrors = nullptr;
    if (!device || !ppEffect) return D3DERR_INVALIDCALL;
    *ppEffect = nullptr;
    if (pool) {
        CopyText("effect pools are not supported; pass a null pool\n", ppErrors);
        return E_NOTIMPL;
    }
    try {
        // Has to outlive the call of CompileEffect, since the include handler refers to the text
        // inside it.
        Source source(fileName, std::move(text), defines, include, fromFile);
        Diagnostics diag;
        std::optional<CompiledEffect> compiled = CompileEffect(source.Input(), diag);
        if (!compiled) {
            CopyText(diag.Text(), ppErrors);
            return D3DXERR_INVALIDDATA;
        }
        auto* effect = new Effect(device, std::move(*compiled));
        std::string error;
        HRESULT hr = effect->Initialize(&error);
        if (FAILED(hr)) {
            CopyText(fileName + ": error: " + error + "\n", ppErrors);
            // The object is reference counted, so it is released and not deleted. Its destructor
            // then frees the shaders made so far and the reference to the device.
            effect->Release();
            return hr;
        }
        *ppEffect = effect;
        return S_OK;
    } catch (const std::bad_alloc&) {
        // An exception must not cross the library's C-style interface, so running out of memory
        // becomes a result code.
        return E_OUTOFMEMORY;
    }
}

}  // namespace

HRESULT WINAPI D3DXCreateEffect(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData, UINT SrcDataLen, const D3DXMACRO* pDefines,
                                LPD3DXINCLUDE pInclude, DWORD, LPD3DXEFFECTPOOL pPool, LPD3DXEFFECT* ppEffect,
                                LPD3DXBUFFER* ppCompilationErrors) {
    if (!pSrcData && SrcDataLen) return D3DERR_INVALIDCALL;
    // The length says where the text ends, so the caller's data needs no NUL. Null data with
    // length 0 gives an empty source, while null data with a length was refused above.
    std::string text(static_cast<const char*>(pSrcData ? pSrcData : ""), SrcDataLen);
    // "memory" stands in for the file name in messages, and the false makes includes fail unless
    // the application gives a handler.
    return Create(pDevice, "memory", false, std::move(text), pDefines, pInclude, pPool, ppEffect, ppCompilationErrors);
}

HRESULT WINAPI D3DXCreateEffectFromFileA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile, const D3DXMACRO* pDefines,
                                         LPD3DXINCLUDE pInclude, DWORD, LPD3DXEFFECTPOOL pPool, LPD3DXEFFECT* ppEffect,
                                         LPD3DXBUFFER* ppCompilationErrors) {
    // Both outputs are cleared before the checks and the reading, because an early return here
    // doesn't get as far as Create, which clears them as well.
    if (ppCompilationErrors) *ppCompilationErrors = nullptr;
    if (ppEffect) *ppEffect = nullptr;
    if (!pSrcFile || !pDevice || !ppEffect) return D3DERR_INVALIDCALL;
    std::string text;
    if (HRESULT hr = ReadSource(pSrcFile, "effect file", &text, ppCompilationErrors); FAILED(hr)) return hr;
    // The path serves as the name in messages, and the true lets includes without a handler be
    // looked for beside the file.
    return Create(pDevice, pSrcFile, true, std::move(text), pDefines, pInclude, pPool, ppEffect, ppCompilationErrors);
}
