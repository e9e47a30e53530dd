// The state an application sets on a device, as one copyable value: render,
// texture-stage and sampler states, transforms, viewport, material, lights,
// clip planes, scissor, textures, streams, indices, vertex format, shaders
// and constants. State blocks hold a DeviceState and a StateMask saying which
// of its parts they carry; Capture and Apply copy exactly the masked parts.
// At a draw the renderer gets a PipelineState built from it.
#pragma once

#include "buffer.h"
#include "device_object.h"
#include "pipeline/pipeline.h"

#include <d3d9.h>

#include <bitset>
#include <map>
#include <set>

namespace umbra::d3d9 {

class TextureObject;
class Direct3DVertexDeclaration9;
template <class Interface, class ProgramType>
class Direct3DShader9;
using Direct3DVertexShader9 = Direct3DShader9<IDirect3DVertexShader9, VertexProgram>;
using Direct3DPixelShader9 = Direct3DShader9<IDirect3DPixelShader9, PixelProgram>;

// Samplers 0..15, then the displacement-map sampler and four vertex samplers.
constexpr DWORD kSamplerSlots = D3D_MAX_SAMPLERS + 5;
constexpr DWORD kTransformCount = 512;  // D3DTS_WORLDMATRIX(255) is 511
constexpr DWORD kClipPlanes = 6;
constexpr DWORD kVertexConstantsF = 256;
constexpr DWORD kPixelConstantsF = 224;
constexpr DWORD kIntBoolConstants = 16;

// The slot of a sampler or texture stage number, or -1 when there is none.
int SamplerSlot(DWORD sampler);

struct StreamBinding {
    Binding<Direct3DVertexBuffer9> buffer;
    UINT offset = 0;
    UINT stride = 0;
};

// A texture the state holds: the binding that keeps it, and its texture face.
struct TextureBinding {
    Binding<DeviceObject> object;
    TextureObject* texture = nullptr;
};

struct LightEntry {
    D3DLIGHT9 light{};
    bool enabled = false;
};

struct DeviceState {
    DWORD renderState[D3D_RENDERSTATE_COUNT];
    DWORD stageState[D3D_MAX_TEXTURE_STAGES][D3D_TEXTURESTAGESTATE_COUNT];
    DWORD samplerState[kSamplerSlots][D3D_SAMPLERSTATE_COUNT];
    D3DMATRIX transform[kTransformCount];
    D3DVIEWPORT9 viewport;
    D3DMATERIAL9 material;
    RECT scissorRect;
    float clipPlane[kClipPlanes][4];
    std::map<DWORD, LightEntry> lights;
    TextureBinding texture[kSamplerSlots];
    StreamBinding stream[D3DMAXNUMSTREAMS];
    UINT streamFrequency[D3DMAXNUMSTREAMS];
    Binding<Direct3DIndexBuffer9> indices;
    Binding<Direct3DVertexDeclaration9> declaration;
    DWORD fvf;
    Binding<Direct3DVertexShader9> vertexShader;
    float vsConstantF[kVertexConstantsF][4];
    int vsConstantI[kIntBoolConstants][4];
    BOOL vsConstantB[kIntBoolConstants];
    Binding<Direct3DPixelShader9> pixelShader;
    float psConstantF[kPixelConstantsF][4];
    int psConstantI[kIntBoolConstants][4];
    BOOL psConstantB[kIntBoolConstants];
};

// Direct3D 9's initial state for a device whose render target is
// width x height; ZENABLE starts TRUE only with an automatic depth buffer.
void ResetToDefaults(DeviceState& state, UINT width, UINT height, bool autoDepthStencil);

// The copy of `state` that a draw hands the renderer: what the draw reads,
// with textures and the vertex shader as the renderer keeps them.
void BuildPipelineState(const DeviceState& state, PipelineState& out);

struct StateMask {
    std::bitset<D3D_RENDERSTATE_COUNT> renderState;
    std::bitset<D3D_TEXTURESTAGESTATE_COUNT> stageState[D3D_MAX_TEXTURE_STAGES];
    std::bitset<D3D_SAMPLERSTATE_COUNT> samplerState[kSamplerSlots];
    std::bitset<kTransformCount> transform;
    std::bitset<kSamplerSlots> texture;
    std::bitset<D3DMAXNUMSTREAMS> stream;
    std::bitset<D3DMAXNUMSTREAMS> streamFrequency;
    std::bitset<kClipPlanes> clipPlane;
    std::bitset<kVertexConstantsF> vsConstantF;
    std::bitset<kIntBoolConstants> vsConstantI, vsConstantB;
    std::bitset<kPixelConstantsF> psConstantF;
    std::bitset<kIntBoolConstants> psConstantI, psConstantB;
    std::set<DWORD> lightValue;   // indices whose D3DLIGHT9 is carried
    std::set<DWORD> lightEnable;  // indices whose enable flag is carried
    bool viewport = false, material = false, scissorRect = false;
    bool indices = false, vertexFormat = false, vertexShader = false, pixelShader = false;
};

// The parts CreateStateBlock captures for a type; the lights that exist in
// `state` are included for D3DSBT_ALL and D3DSBT_VERTEXSTATE.
StateMask MaskOf(D3DSTATEBLOCKTYPE type, const DeviceState& state);

// Copies the masked parts of `from` into `to`. A masked light that `from`
// does not hold is left alone.
void CopyMasked(const StateMask& mask, const DeviceState& from, DeviceState& to);

// Adds the parts of `other` to `mask`.
void Merge(StateMask& mask, const StateMask& other);

}  // namespace umbra::d3d9
