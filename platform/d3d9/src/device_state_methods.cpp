// IDirect3DDevice9, its states: setters write into the device state, or into
// the state block being recorded (which then also notes what was set), and
// getters read the device state. State blocks capture and apply exactly the
// parts they carry.
#include "device.h"

#include "buffer.h"
#include "state_block.h"
#include "texture.h"
#include "vertex_declaration.h"
#include "shader.h"

#include "umbra/default_light.h"
#include "umbra/trace.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace umbra::d3d9 {

namespace {

// The result guards an index into the 512 transforms. View is 2, projection 3, the texture
// matrices 16 to 23 and the world palette 256 to 511, so 24 falls into a gap and is refused, 511
// is taken and 512 is not.
bool ValidTransform(D3DTRANSFORMSTATETYPE state) {
    DWORD t = DWORD(state);
    return t == D3DTS_VIEW || t == D3DTS_PROJECTION || (t >= D3DTS_TEXTURE0 && t <= D3DTS_TEXTURE7) ||
           (t >= 256 && t < kTransformCount);
}

// Copies `count` constant registers from `start`, checking the range.
template <class T, size_t N, size_t W>
HRESULT SetConstants(T (&registers)[N][W], std::bitset<N>* recorded, UINT start, const T* data, UINT count) {
    // The range test subtracts instead of adding, since start + count could wrap around: start 1
    // with count 0xFFFFFFFF would sum to 0. With 256 registers, start 250 takes a count of 6 but
    // not 7. Testing start first keeps N - start from underflowing. A count of 0 succeeds and
    // copies nothing, yet still needs a non-null pointer.
    if (!data || start > N || count > N - start) return D3DERR_INVALIDCALL;
    // `count` is in registers, not in components: with W = 4 floats, two registers are 32 bytes.
    std::memcpy(registers[start], data, sizeof(T) * W * count);
    // `recorded` is null unless a state block is being recorded. Each register has its own bit, so
    // start 10 with count 3 marks 10, 11 and 12, and the block later leaves the other registers
    // alone.
    if (recorded)
        for (UINT i = 0; i < count; ++i) recorded->set(start + i);
    return D3D_OK;
}

// Reads with the same range rule as SetConstants. A refused call leaves the caller's buffer
// untouched.
template <class T, size_t N, size_t W>
HRESULT GetConstants(const T (&registers)[N][W], UINT start, T* data, UINT count) {
    if (!data || start > N || count > N - start) return D3DERR_INVALIDCALL;
    std::memcpy(data, registers[start], sizeof(T) * W * count);
    return D3D_OK;
}

// The counterpart of SetConstants for registers of a single value, used for the BOOL constants.
// Values are stored as given, so a nonzero BOOL other than TRUE reads back unchanged.
template <class T, size_t N>
HRESULT SetFlags(T (&registers)[N], std::bitset<N>* recorded, UINT start, const T* data, UINT count) {
    if (!data || start > N || count > N - start) return D3DERR_INVALIDCALL;
    std::memcpy(&registers[start], data, sizeof(T) * count);
    if (recorded)
        for (UINT i = 0; i < count; ++i) recorded->set(start + i);
    return D3D_OK;
}

// `count` is a number of single values here, and the caller's buffer must have room for that many.
template <class T, size_t N>
HRESULT GetFlags(const T (&registers)[N], UINT start, T* data, UINT count) {
    if (!data || start > N || count > N - start) return D3DERR_INVALIDCALL;
    std::memcpy(data, &registers[start], sizeof(T) * count);
    return D3D_OK;
}

// Hands out a bound object with a new application reference (or null).
template <class T, class I>
HRESULT HandBound(const Binding<T>& binding, I** out) {
    // Nothing bound is a success that yields null; only a missing output pointer is an error.
    if (!out) return D3DERR_INVALIDCALL;
    *out = binding.get();
    // The binding does not count as an application reference, so the caller gets one of its own
    // and has to release it.
    if (*out) (*out)->AddRef();
    return D3D_OK;
}

// Direct3D 9 takes any clip plane index: one past the planes the caps
// offer names the last of them.
DWORD ClipPlaneSlot(DWORD index) { return std::min(index, kClipPlanes - 1); }

// Computes a times b into a fresh matrix. MultiplyTransform depends on that, because it passes the
// matrix it is about to overwrite as `b`; summing in place would read elements already changed.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

}  // namespace

// IDirect3DDevice9: states and state blocks

HRESULT Direct3DDevice9::SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) {
    // ValidTransform has to pass before the state number is used as an index, both for the matrix
    // and for the mask bit.
    if (!pMatrix || !ValidTransform(State)) return D3DERR_INVALIDCALL;
    // The pattern of the setters below: Target() is the state to write, the recorded block's or
    // the device's, and Recorded() is that block's mask, or null when none is being recorded.
    // Value and mask bit belong together, since the block applies only what its mask names.
    Target().transform[State] = *pMatrix;
    if (auto* m = Recorded()) m->transform.set(State);
    return D3D_OK;
}

// Getters read state_ even during recording, so a matrix set since BeginStateBlock is not what
// comes back here.
HRESULT Direct3DDevice9::GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) {
    if (!pMatrix || !ValidTransform(State)) return D3DERR_INVALIDCALL;
    *pMatrix = state_->transform[State];
    return D3D_OK;
}

HRESULT Direct3DDevice9::MultiplyTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) {
    if (!pMatrix || !ValidTransform(State)) return D3DERR_INVALIDCALL;
    // The given matrix first, then the one in place: pMatrix times State.
    // Direct3D 9 applies it to the device even while a state block records,
    // and the block does not record it.
    state_->transform[State] = Multiply(*pMatrix, state_->transform[State]);
    return D3D_OK;
}

HRESULT Direct3DDevice9::SetViewport(const D3DVIEWPORT9* pViewport) {
    // A viewport is refused while no render target is set.
    if (!pViewport || !renderTarget_) return D3DERR_INVALIDCALL;
    // A viewport may reach past the render target (the renderer clips to the
    // target), and MinZ may equal or exceed MaxZ (depth maps linearly between them).
    const D3DVIEWPORT9& v = *pViewport;
    // The depth tests are written as negated range checks so that a NaN is refused too: both of
    // its comparisons are false, and the negation makes the condition true. MinZ and MaxZ are each
    // held to 0 to 1, but not compared with each other.
    if (v.Width == 0 || v.Height == 0 || !(v.MinZ >= 0.0f && v.MinZ <= 1.0f) || !(v.MaxZ >= 0.0f && v.MaxZ <= 1.0f))
        return D3DERR_INVALIDCALL;
    Target().viewport = v;
    if (auto* m = Recorded()) m->viewport = true;
    return D3D_OK;
}

HRESULT Direct3DDevice9::GetViewport(D3DVIEWPORT9* pViewport) {
    if (!pViewport) return D3DERR_INVALIDCALL;
    *pViewport = state_->viewport;
    return D3D_OK;
}

HRESULT Direct3DDevice9::SetMaterial(const D3DMATERIAL9* pMaterial) {
    if (!pMaterial) return D3DERR_INVALIDCALL;
    // The material's colours and power are stored without any range check.
    Target().material = *pMaterial;
    if (auto* m = Recorded()) m->material = true;
    return D3D_OK;
}

HRESULT Direct3DDevice9::GetMaterial(D3DMATERIAL9* pMaterial) {
    if (!pMaterial) return D3DERR_INVALIDCALL;
    *pMaterial = state_->material;
    return D3D_OK;
}

HRESULT Direct3DDevice9::SetLight(DWORD Index, const D3DLIGHT9* pLight) {
    // The light types run from point (1) through spot (2) to directional (3), so a zeroed
    // D3DLIGHT9 is refused for its type.
    if (!pLight || pLight->Type < D3DLIGHT_POINT || pLight->Type > D3DLIGHT_DIRECTIONAL) return D3DERR_INVALIDCALL;
    // Range has no meaning for a directional light, so it is checked just for the others. The
    // negated comparison catches a NaN as well as a negative range.
    if (pLight->Type != D3DLIGHT_DIRECTIONAL && !(pLight->Range >= 0.0f)) return D3DERR_INVALIDCALL;
    // An index used for the first time gets a new entry here, which starts disabled. For an
    // existing light only the parameters change and its enable flag stays.
    Target().lights[Index].light = *pLight;
    if (auto* m = Recorded()) m->lightValue.insert(Index);
    return D3D_OK;
}

HRESULT Direct3DDevice9::GetLight(DWORD Index, D3DLIGHT9* pLight) {
    if (!pLight) return D3DERR_INVALIDCALL;
    auto it = state_->lights.find(Index);
    // A light exists only once SetLight or LightEnable has named its index; asking for another one
    // is an error and does not create it.
    if (it == state_->lights.end()) return D3DERR_INVALIDCALL;
    *pLight = it->second.light;
    return D3D_OK;
}

HRESULT Direct3DDevice9::LightEnable(DWORD Index, BOOL Enable) {
    // try_emplace leaves an existing light as it is and reports whether the entry is new. A light
    // enabled before any SetLight gets the default light's parameters instead of a zeroed
    // structure.
    auto [entry, created] = Target().lights.try_emplace(Index);
    if (created) entry->second.light = umbra::DefaultLight();
    entry->second.enabled = Enable != FALSE;
    if (auto* m = Recorded()) {
        m->lightEnable.insert(Index);
        // If this call created the light, the block has to carry its parameters as well as its
        // flag. Enabling light 5 while recording, with no light 5 known, records both; for a light
        // that already existed, only the flag is recorded.
        if (created) m->lightValue.insert(Index);
    }
    return D3D_OK;
}

HRESULT Direct3DDevice9::GetLightEnable(DWORD Index, BOOL* pEnable) {
    if (!pEnable) return D3DERR_INVALIDCALL;
    auto it = state_->lights.find(Index);
    // Same rule as GetLight: an index that was never set or enabled is an error, not a disabled
    // light.
    if (it == state_->lights.end()) return D3DERR_INVALIDCALL;
    // An enabled light reads as 128, the value Direct3D 9 gives, not as TRUE.
    *pEnable = it->second.enabled ? 128 : FALSE;
    return D3D_OK;
}

HRESULT Direct3DDevice9::SetClipPlane(DWORD Index, const float* pPlane) {
    if (!pPlane) return D3DERR_INVALIDCALL;
    // The index is replaced before use, so the write and the mask bit name the same plane: index 9
    // becomes 5 in both.
    Index = ClipPlaneSlot(Index);
    std::memcpy(Target().clipPlane[Index], pPlane, sizeof(float) * 4);
    if (auto* m = Recorded()) m->clipPlane.set(Index);
    return D3D_OK;
}

HRESULT Direct3DDevice9::GetClipPlane(DWORD Index, float* pPlane) {
    if (!pPlane) return D3DERR_INVALIDCALL;
    // Clamps as SetClipPlane does, so a plane set through index 9 also reads back through index 9.
    std::memcpy(pPlane, state_->clipPlane[ClipPlaneSlot(Index)], sizeof(float) * 4);
    return D3D_OK;
}

HRESULT Direct3DDevice9::SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) {
    // Only the array bound is checked. A number within it that names no render state is stored and
    // reads back like any other, and the value is not validated. The cast to DWORD turns a
    // negative number into a large one, which fails the test.
    if (DWORD(State) >= D3D_RENDERSTATE_COUNT) return D3DERR_INVALIDCALL;
    Target().renderState[State] = Value;
    if (auto* m = Recorded()) m->renderState.set(State);
    return D3D_OK;
}

HRESULT Direct3DDevice9::GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) {
    if (!pValue || DWORD(State) >= D3D_RENDERSTATE_COUNT) return D3DERR_INVALIDCALL;
    *pValue = state_->renderState[State];
    return D3D_OK;
}

HRESULT Direct3DDevice9::CreateStateBlock(D3DSTATEBLOCKTYPE Type, IDirect3DStateBlock9** ppSB) {
    if (!ppSB) return D3DERR_INVALIDCALL;
    *ppSB = nullptr;
    if (Type != D3DSBT_ALL && Type != D3DSBT_PIXELSTATE && Type != D3DSBT_VERTEXSTATE) return D3DERR_INVALIDCALL;
    // State blocks cannot be created while one is being recorded; EndStateBlock has to come first.
    if (recording_) return D3DERR_INVALIDCALL;
    // The block gets a copy of the whole state, in which each bound object gains a binding of its
    // own. The mask alone decides which parts count.
    auto state = std::make_unique<DeviceState>(*state_);
    // The mask is taken from state_ and not from the local copy, so it does not matter in which
    // order the arguments are evaluated even though `state` is moved from.
    auto* block = new (std::nothrow) Direct3DStateBlock9(this, MaskOf(Type, *state_), std::move(state));
    if (!block) return E_OUTOFMEMORY;
    *ppSB = block;
    return D3D_OK;
}

HRESULT Direct3DDevice9::BeginStateBlock() {
    // Recordings do not nest: a second Begin fails and leaves the running one as it is.
    if (recording_) return D3DERR_INVALIDCALL;
    recording_ = std::make_unique<Recording>();
    // Recording starts from a copy of the device state with an empty mask. Setters then change
    // this copy, so the device itself keeps its values, and LightEnable can tell whether a light
    // already existed.
    recording_->state = std::make_unique<DeviceState>(*state_);
    return D3D_OK;
}

HRESULT Direct3DDevice9::EndStateBlock(IDirect3DStateBlock9** ppSB) {
    if (!ppSB) return D3DERR_INVALIDCALL;
    *ppSB = nullptr;
    // Fails without a BeginStateBlock before it; the caller's pointer has already been set to null
    // by then.
    if (!recording_) return D3DERR_INVALIDCALL;
    // Moving the recording out leaves recording_ null, which ends the recording at once. The
    // device therefore returns to normal setting even if the block cannot be allocated below.
    std::unique_ptr<Recording> recording = std::move(recording_);
    // The block takes over the recorded state itself, while the mask is passed from the recording
    // that is destroyed at the end of this call.
    auto* block = new (std::nothrow) Direct3DStateBlock9(this, recording->mask, std::move(recording->state));
    if (!block) return E_OUTOFMEMORY;
    *ppSB = block;
    return D3D_OK;
}

HRESULT Direct3DDevice9::SetClipStatus(const D3DCLIPSTATUS9* pClipStatus) {
    if (!pClipStatus) return D3DERR_INVALIDCALL;
    // The clip status is a member of the device and not part of DeviceState, so state blocks
    // neither record nor restore it.
    clipStatus_ = *pClipStatus;
    return D3D_OK;
}

HRESULT Direct3DDevice9::GetClipStatus(D3DCLIPSTATUS9* pClipStatus) {
    if (!pClipStatus) return D3DERR_INVALIDCALL;
    *pClipStatus = clipStatus_;
    return D3D_OK;
}

HRESULT Direct3DDevice9::GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture) {
    int slot = SamplerSlot(Stage);
    // `Stage` may also be a displacement-map or vertex sampler number, which SamplerSlot
    // translates; a number without a slot is refused before it can index the array.
    if (!ppTexture || slot < 0) return D3DERR_INVALIDCALL;
    TextureObject* texture = state_->texture[slot].texture;
    *ppTexture = texture ? texture->BaseInterface() : nullptr;
    // The caller owns this new reference. An empty slot yields null with D3D_OK.
    if (*ppTexture) (*ppTexture)->AddRef();
    return D3D_OK;
}

HRESULT Direct3DDevice9::SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) {
    int slot = SamplerSlot(Stage);
    auto* texture = ObjectOf<TextureObject>(pTexture);
    // A null pTexture is a valid request to unbind. A non-null pointer for which ObjectOf finds no
    // TextureObject is some other implementation's object and is refused.
    if (slot < 0 || (pTexture && !texture)) return D3DERR_INVALIDCALL;
    // Only textures in the default and managed pools can be bound; system-memory and scratch
    // textures are turned away.
    if (texture && texture->TexturePool() != D3DPOOL_DEFAULT && texture->TexturePool() != D3DPOOL_MANAGED)
        return D3DERR_INVALIDCALL;
    // The new binding is made before the old one is dropped, so setting the texture that is
    // already bound never takes its binding count to zero in between.
    Target().texture[slot] =
        texture ? TextureBinding{Binding<DeviceObject>(&texture->Object()), texture} : TextureBinding{};
    if (auto* m = Recorded()) m->texture.set(slot);
    return D3D_OK;
}

HRESULT Direct3DDevice9::GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) {
    // Stage states exist only for the texture stages, so the number indexes directly and is not
    // translated by SamplerSlot: 256, a valid sampler, is refused here.
    if (!pValue || Stage >= D3D_MAX_TEXTURE_STAGES || DWORD(Type) >= D3D_TEXTURESTAGESTATE_COUNT)
        return D3DERR_INVALIDCALL;
    *pValue = state_->stageState[Stage][Type];
    return D3D_OK;
}

HRESULT Direct3DDevice9::SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) {
    if (Stage >= D3D_MAX_TEXTURE_STAGES || DWORD(Type) >= D3D_TEXTURESTAGESTATE_COUNT) return D3DERR_INVALIDCALL;
    Target().stageState[Stage][Type] = Value;
    if (auto* m = Recorded()) m->stageState[Stage].set(Type);
    return D3D_OK;
}

HRESULT Direct3DDevice9::GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) {
    int slot = SamplerSlot(Sampler);
    // The slot is tested before its use as an index, since SamplerSlot answers -1 for an unknown
    // number.
    if (!pValue || slot < 0 || DWORD(Type) >= D3D_SAMPLERSTATE_COUNT) return D3DERR_INVALIDCALL;
    *pValue = state_->samplerState[slot][Type];
    return D3D_OK;
}

HRESULT Direct3DDevice9::SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) {
    int slot = SamplerSlot(Sampler);
    if (slot < 0 || DWORD(Type) >= D3D_SAMPLERSTATE_COUNT) return D3DERR_INVALIDCALL;
    // The value goes to the slot and not to the sampler number: sampler 257 writes slot 17, and
    // the mask bit below uses the same slot.
    Target().samplerState[slot][Type] = Value;
    if (auto* m = Recorded()) m->samplerState[slot].set(Type);
    return D3D_OK;
}

HRESULT Direct3DDevice9::ValidateDevice(DWORD* pNumPasses) {
    if (!pNumPasses) return D3DERR_INVALIDCALL;
    *pNumPasses = 1;
    return D3D_OK;
}

// Palettes belong to palettized textures, which this device does not offer.
HRESULT Direct3DDevice9::SetPaletteEntries(UINT, const PALETTEENTRY*) { return D3DERR_INVALIDCALL; }
HRESULT Direct3DDevice9::GetPaletteEntries(UINT, PALETTEENTRY*) { return D3DERR_INVALIDCALL; }
HRESULT Direct3DDevice9::SetCurrentTexturePalette(UINT) { return D3DERR_INVALIDCALL; }
HRESULT Direct3DDevice9::GetCurrentTexturePalette(UINT*) { return D3DERR_INVALIDCALL; }

HRESULT Direct3DDevice9::SetScissorRect(const RECT* pRect) {
    if (!pRect) return D3DERR_INVALIDCALL;
    // The rectangle is stored as given, without comparing it with the render target, and
    // BuildPipelineState passes it on unchanged.
    Target().scissorRect = *pRect;
    if (auto* m = Recorded()) m->scissorRect = true;
    return D3D_OK;
}

HRESULT Direct3DDevice9::GetScissorRect(RECT* pRect) {
    if (!pRect) return D3DERR_INVALIDCALL;
    *pRect = state_->scissorRect;
    return D3D_OK;
}

HRESULT Direct3DDevice9::SetSoftwareVertexProcessing(BOOL bSoftware) {
    // Only a mixed-processing device may switch.
    if (!(behaviorFlags_ & D3DCREATE_MIXED_VERTEXPROCESSING)) return D3DERR_INVALIDCALL;
    // Any nonzero argument is stored as true. The switch is kept outside DeviceState, so state
    // blocks do not carry it.
    softwareVertexProcessing_ = bSoftware != FALSE;
    return D3D_OK;
}

BOOL Direct3DDevice9::GetSoftwareVertexProcessing() {
    // A device created for software processing answers TRUE whatever the switch holds. On a mixed
    // device the answer is the last value set.
    return (behaviorFlags_ & D3DCREATE_SOFTWARE_VERTEXPROCESSING) ? TRUE : softwareVertexProcessing_;
}

HRESULT Direct3DDevice9::SetNPatchMode(float nSegments) {
    // Stored on the device and not in Target(), so the value takes effect at once even during a
    // recording and no block carries it.
    nPatchSegments_ = nSegments;
    return D3D_OK;
}

float Direct3DDevice9::GetNPatchMode() { return nPatchSegments_; }

HRESULT Direct3DDevice9::SetVertexDeclaration(IDirect3DVertexDeclaration9* pDecl) {
    auto* declaration = ObjectOf<Direct3DVertexDeclaration9>(pDecl);
    if (pDecl && !declaration) return D3DERR_INVALIDCALL;
    DeviceState& target = Target();
    target.declaration = Binding<Direct3DVertexDeclaration9>(declaration);
    // The FVF code follows the declaration, so GetFVF does not go on reporting the format of an
    // earlier SetFVF. A null declaration clears both.
    target.fvf = declaration ? declaration->Fvf() : 0;
    if (auto* m = Recorded()) m->vertexFormat = true;
    return D3D_OK;
}

HRESULT Direct3DDevice9::GetVertexDeclaration(IDirect3DVertexDeclaration9** ppDecl) {
    // After a SetFVF this yields the declaration made for that format, because SetFVF stores one
    // in the same place.
    return HandBound(state_->declaration, ppDecl);
}

HRESULT Direct3DDevice9::SetFVF(DWORD FVF) {
    // A format of 0 changes nothing, as in Direct3D 9.
    if (FVF == 0) return D3D_OK;
    // A format the renderer cannot read is taken, and draws with it are refused.
    Binding<Direct3DVertexDeclaration9> declaration = FvfDeclaration(FVF);
    if (!declaration) UMBRA_FIXME("vertex format 0x%x cannot be read", unsigned(FVF));
    DeviceState& target = Target();
    // The code is kept even when no declaration could be made, so GetFVF still returns what was
    // set. The old declaration is replaced by the empty one and cannot be used with the new code
    // by mistake.
    target.fvf = FVF;
    target.declaration = std::move(declaration);
    if (auto* m = Recorded()) m->vertexFormat = true;
    return D3D_OK;
}

HRESULT Direct3DDevice9::GetFVF(DWORD* pFVF) {
    if (!pFVF) return D3DERR_INVALIDCALL;
    *pFVF = state_->fvf;
    return D3D_OK;
}

HRESULT Direct3DDevice9::SetVertexShader(IDirect3DVertexShader9* pShader) {
    auto* shader = ObjectOf<Direct3DVertexShader9>(pShader);
    if (pShader && !shader) return D3DERR_INVALIDCALL;
    // A null shader leaves an empty binding, for which BuildPipelineState hands the renderer a
    // null program. The mask bit is set in that case too, so a block can also record the removal
    // of a shader.
    Target().vertexShader = Binding<Direct3DVertexShader9>(shader);
    if (auto* m = Recorded()) m->vertexShader = true;
    return D3D_OK;
}

HRESULT Direct3DDevice9::GetVertexShader(IDirect3DVertexShader9** ppShader) {
    return HandBound(state_->vertexShader, ppShader);
}

HRESULT Direct3DDevice9::SetVertexShaderConstantF(UINT StartRegister, const float* pConstantData, UINT Vector4fCount) {
    // The mask may be null, so its bitset's address is taken only when it exists. SetConstants
    // marks registers after its range check, which means a refused call records nothing.
    StateMask* m = Recorded();
    return SetConstants(Target().vsConstantF, m ? &m->vsConstantF : nullptr, StartRegister, pConstantData,
                        Vector4fCount);
}

HRESULT Direct3DDevice9::GetVertexShaderConstantF(UINT StartRegister, float* pConstantData, UINT Vector4fCount) {
    return GetConstants(state_->vsConstantF, StartRegister, pConstantData, Vector4fCount);
}

HRESULT Direct3DDevice9::SetVertexShaderConstantI(UINT StartRegister, const int* pConstantData, UINT Vector4iCount) {
    StateMask* m = Recorded();
    // There are 16 integer registers of four ints each, so start 14 takes a count of 2 and refuses
    // 3.
    return SetConstants(Target().vsConstantI, m ? &m->vsConstantI : nullptr, StartRegister, pConstantData,
                        Vector4iCount);
}

HRESULT Direct3DDevice9::GetVertexShaderConstantI(UINT StartRegister, int* pConstantData, UINT Vector4iCount) {
    return GetConstants(state_->vsConstantI, StartRegister, pConstantData, Vector4iCount);
}

HRESULT Direct3DDevice9::SetVertexShaderConstantB(UINT StartRegister, const BOOL* pConstantData, UINT BoolCount) {
    StateMask* m = Recorded();
    // A BOOL register is a single value, so this goes through SetFlags and `BoolCount` counts
    // BOOLs, not groups of four.
    return SetFlags(Target().vsConstantB, m ? &m->vsConstantB : nullptr, StartRegister, pConstantData, BoolCount);
}

HRESULT Direct3DDevice9::GetVertexShaderConstantB(UINT StartRegister, BOOL* pConstantData, UINT BoolCount) {
    return GetFlags(state_->vsConstantB, StartRegister, pConstantData, BoolCount);
}

HRESULT Direct3DDevice9::SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes,
                                         UINT Stride) {
    auto* buffer = ObjectOf<Direct3DVertexBuffer9>(pStreamData);
    // The offset must be a multiple of 4: 8 passes, while 6 & 3 is 2 and is refused. The largest
    // stride taken is 255. All checks come before the first write, so a refused call leaves the
    // stream as it was.
    if (StreamNumber >= D3DMAXNUMSTREAMS || (pStreamData && !buffer) || (OffsetInBytes & 3) || Stride > 255)
        return D3DERR_INVALIDCALL;
    StreamBinding& stream = Target().stream[StreamNumber];
    // A null buffer empties the binding, but offset and stride are still stored and
    // GetStreamSource returns them.
    stream.buffer = Binding<Direct3DVertexBuffer9>(buffer);
    stream.offset = OffsetInBytes;
    stream.stride = Stride;
    if (auto* m = Recorded()) m->stream.set(StreamNumber);
    return D3D_OK;
}

HRESULT Direct3DDevice9::GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9** ppStreamData, UINT* pOffsetInBytes,
                                         UINT* pStride) {
    // All three outputs are required, and none is written when the call is refused.
    if (StreamNumber >= D3DMAXNUMSTREAMS || !ppStreamData || !pOffsetInBytes || !pStride) return D3DERR_INVALIDCALL;
    const StreamBinding& stream = state_->stream[StreamNumber];
    *pOffsetInBytes = stream.offset;
    *pStride = stream.stride;
    return HandBound(stream.buffer, ppStreamData);
}

HRESULT Direct3DDevice9::SetStreamSourceFreq(UINT StreamNumber, UINT Setting) {
    if (StreamNumber >= D3DMAXNUMSTREAMS) return D3DERR_INVALIDCALL;
    // The setting is stored whole, including the instancing flags Direct3D 9 keeps in its upper
    // bits, so the getter returns exactly what was set.
    Target().streamFrequency[StreamNumber] = Setting;
    if (auto* m = Recorded()) m->streamFrequency.set(StreamNumber);
    return D3D_OK;
}

HRESULT Direct3DDevice9::GetStreamSourceFreq(UINT StreamNumber, UINT* pSetting) {
    if (StreamNumber >= D3DMAXNUMSTREAMS || !pSetting) return D3DERR_INVALIDCALL;
    *pSetting = state_->streamFrequency[StreamNumber];
    return D3D_OK;
}

HRESULT Direct3DDevice9::SetIndices(IDirect3DIndexBuffer9* pIndexData) {
    auto* buffer = ObjectOf<Direct3DIndexBuffer9>(pIndexData);
    // Null unbinds the index buffer; a foreign object is refused and leaves the bound one in
    // place.
    if (pIndexData && !buffer) return D3DERR_INVALIDCALL;
    Target().indices = Binding<Direct3DIndexBuffer9>(buffer);
    if (auto* m = Recorded()) m->indices = true;
    return D3D_OK;
}

HRESULT Direct3DDevice9::GetIndices(IDirect3DIndexBuffer9** ppIndexData) {
    return HandBound(state_->indices, ppIndexData);
}

HRESULT Direct3DDevice9::SetPixelShader(IDirect3DPixelShader9* pShader) {
    auto* shader = ObjectOf<Direct3DPixelShader9>(pShader);
    if (pShader && !shader) return D3DERR_INVALIDCALL;
    // With a null shader the pixel constants stay in the state, though BuildPipelineState does not
    // copy them for such draws. They are there again once a shader is set.
    Target().pixelShader = Binding<Direct3DPixelShader9>(shader);
    if (auto* m = Recorded()) m->pixelShader = true;
    return D3D_OK;
}

HRESULT Direct3DDevice9::GetPixelShader(IDirect3DPixelShader9** ppShader) {
    return HandBound(state_->pixelShader, ppShader);
}

HRESULT Direct3DDevice9::SetPixelShaderConstantF(UINT StartRegister, const float* pConstantData, UINT Vector4fCount) {
    StateMask* m = Recorded();
    // Pixel shaders have 224 float registers against the vertex shader's 256. The bound comes from
    // the array's type: start 220 takes a count of 4 and refuses 5.
    return SetConstants(Target().psConstantF, m ? &m->psConstantF : nullptr, StartRegister, pConstantData,
                        Vector4fCount);
}

HRESULT Direct3DDevice9::GetPixelShaderConstantF(UINT StartRegister, float* pConstantData, UINT Vector4fCount) {
    return GetConstants(state_->psConstantF, StartRegister, pConstantData, Vector4fCount);
}

HRESULT Direct3DDevice9::SetPixelShaderConstantI(UINT StartRegister, const int* pConstantData, UINT Vector4iCount) {
    StateMask* m = Recorded();
    return SetConstants(Target().psConstantI, m ? &m->psConstantI : nullptr, StartRegister, pConstantData,
                        Vector4iCount);
}

HRESULT Direct3DDevice9::GetPixelShaderConstantI(UINT StartRegister, int* pConstantData, UINT Vector4iCount) {
    return GetConstants(state_->psConstantI, StartRegister, pConstantData, Vector4iCount);
}

HRESULT Direct3DDevice9::SetPixelShaderConstantB(UINT StartRegister, const BOOL* pConstantData, UINT BoolCount) {
    StateMask* m = Recorded();
    // The pixel constants have their own arrays and mask bits, so setting register 0 here does not
    // touch the vertex shader's register 0.
    return SetFlags(Target().psConstantB, m ? &m->psConstantB : nullptr, StartRegister, pConstantData, BoolCount);
}

HRESULT Direct3DDevice9::GetPixelShaderConstantB(UINT StartRegister, BOOL* pConstantData, UINT BoolCount) {
    // Like the other getters, this reads the device's own registers, so values set during a
    // recording do not show up here.
    return GetFlags(state_->psConstantB, StartRegister, pConstantData, BoolCount);
}

}  // namespace umbra::d3d9
