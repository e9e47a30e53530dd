// The seam between the device object and the CPU renderer. The device keeps the
// COM objects and the state that applications set; at each draw it hands the
// renderer a copy of the state that the draw reads and the vertex data it uses.
// The renderer records the draw with what it needs of both; when the device
// flushes (at Present, at a lock or copy of a surface, or when the targets
// change) worker threads transform and set up the draws in chunks, bin them
// into screen tiles, and rasterise the tiles.
#pragma once

#include <d3d9.h>

#include "umbra/decl_type_size.h"
#include "umbra/pixel_format.h"
#include "umbra/shader_token_count.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace umbra::d3d9 {

using umbra::BlockBytes;
using umbra::BytesPerPixel;
using umbra::DeclTypeSize;
using umbra::IsBlockFormat;
using umbra::RowCount;
using umbra::RowPitch;

// Pixel memory of one surface (a back buffer, depth buffer, render target,
// texture level or plain surface) or volume. Rows are `pitch` bytes apart; a
// block-compressed surface has rows of 4x4 blocks; the slices of a volume,
// and the planes of a multisampled surface (one per sample), are
// `slicePitch` bytes apart. Owned through shared_ptr so that recorded draws
// keep what they read and write alive.
// The most samples a pixel of a multisampled surface has.
constexpr unsigned kMaxSamples = 8;

struct SurfaceStorage {
    D3DFORMAT format = D3DFMT_UNKNOWN;
    UINT width = 0;
    UINT height = 0;
    UINT depth = 1;
    UINT samples = 1;
    bool maskable = true;  // D3DRS_MULTISAMPLEMASK picks the samples written (not for NONMASKABLE)
    UINT pitch = 0;
    UINT slicePitch = 0;
    std::span<uint8_t> bits;            // slicePitch x depth (or samples) bytes in `memory`
    std::shared_ptr<uint8_t[]> memory;  // shared by the levels of a texture, which lie one after the other

    uint8_t* Row(UINT y) { return bits.data() + size_t(y) * pitch; }
    const uint8_t* Row(UINT y) const { return bits.data() + size_t(y) * pitch; }
    const uint8_t* Row(UINT y, UINT z) const { return bits.data() + size_t(z) * slicePitch + size_t(y) * pitch; }
    uint8_t* Row(UINT y, UINT z) { return bits.data() + size_t(z) * slicePitch + size_t(y) * pitch; }
    // Sample `plane` of a multisampled surface as a surface of one sample.
    SurfaceStorage SamplePlane(UINT plane) const {
        SurfaceStorage p = *this;
        p.samples = 1;
        p.bits = bits.subspan(size_t(plane) * slicePitch, slicePitch);
        return p;
    }
};

// Vertices (for an indexed draw, indices) that `primitives` primitives of
// `type` read; nullopt for an unknown type or a count beyond 32 bits.
std::optional<UINT> VertexCount(D3DPRIMITIVETYPE type, UINT primitives);

// The largest point the renderer draws, in pixels (the caps' MaxPointSize).
constexpr float kMaxPointSize = 64.0f;

// The most samples the anisotropic filter takes along a footprint (the caps' MaxAnisotropy).
constexpr unsigned kMaxAnisotropy = 16;

// A texture as the samplers see it: a 2D or volume texture's mip chain,
// largest level first, or a cube texture's six faces one after the other
// (in D3DCUBEMAP_FACES order), each with its mip chain.
struct TextureStorage {
    D3DFORMAT format = D3DFMT_UNKNOWN;
    std::vector<std::shared_ptr<SurfaceStorage>> levels;
    D3DRESOURCETYPE type = D3DRTYPE_TEXTURE;

    size_t LevelCount() const { return type == D3DRTYPE_CUBETEXTURE ? levels.size() / 6 : levels.size(); }
    const SurfaceStorage* Level(size_t face, size_t level) const { return levels[face * LevelCount() + level].get(); }
};

// A validated vertex shader, ready to run; made by CompileVertexProgram.
struct VertexProgram;

// Checks Direct3D 9 vertex shader bytecode (versions 1.1, 2.0, 2.x and 3.0)
// and prepares it to run. Returns null, with a reason in *error, for anything invalid.
std::shared_ptr<const VertexProgram> CompileVertexProgram(std::span<const DWORD> tokens, std::string* error);

// What vertex processing produces for one vertex: the clip-space position
// (for pre-transformed vertices the screen position and 1/w), the two colours,
// eight texture coordinate sets, fog and point size (the oPos, oD0, oD1,
// oT0-oT7, oFog and oPts registers of a vertex program, or the o registers of
// vs_3_0 with those semantics). A vs_3_0 program also leaves its o registers
// as written, where a pixel shader finds its inputs by their semantics.
struct VertexOutputs {
    float position[4];
    float diffuse[4];
    float specular[4];
    float texcoord[8][4];
    float fog;
    float pointSize;
    float outputs[12][4];
};

struct SamplerSetup;

// Constant registers of a program run: 256 float, 16 integer and 16 boolean
// registers. Values the program defines with def/defi/defb take precedence.
// `samplers`: the four vertex samplers texldl reads (null: none bound).
struct VertexProgramConstants {
    const float (*f)[4];
    const int (*i)[4];
    const BOOL* b;
    const SamplerSetup* samplers = nullptr;
};

// Runs a compiled program for one vertex: `inputs` are the registers v0-v15.
// Outputs the program does not write are zero; colours are clamped to [0, 1].
void RunVertexProgram(const VertexProgram& program, const float (*inputs)[4], const VertexProgramConstants& constants,
                      VertexOutputs* outputs);

using umbra::ShaderTokenCount;

struct LightSlot {
    D3DLIGHT9 light;
    DWORD index;  // the application's light index
};

// A validated pixel shader, ready to run; made by CompilePixelProgram (pixel_program.h).
struct PixelProgram;

// The samplers a draw reads: the sixteen of the pixel stage (the texture
// stages' eight among them), then the four vertex samplers of vs_3_0
// (D3DVERTEXTEXTURESAMPLER0-3).
constexpr int kVertexSamplerBase = D3D_MAX_SAMPLERS;
constexpr int kSamplerCount = D3D_MAX_SAMPLERS + 4;

// Everything a draw reads, by value (textures and the shaders by reference count).
struct PipelineState {
    DWORD renderState[D3D_RENDERSTATE_COUNT];
    DWORD stageState[D3D_MAX_TEXTURE_STAGES][D3D_TEXTURESTAGESTATE_COUNT];
    DWORD samplerState[kSamplerCount][D3D_SAMPLERSTATE_COUNT];
    D3DMATRIX world;
    D3DMATRIX blendWorld[3];  // D3DTS_WORLDMATRIX(1) to (3), which vertex blending adds
    D3DMATRIX view;
    D3DMATRIX projection;
    D3DMATRIX textureTransform[D3D_MAX_TEXTURE_STAGES];
    D3DVIEWPORT9 viewport;
    RECT scissorRect;
    D3DMATERIAL9 material;
    LightSlot lights[8];  // the enabled lights, in index order
    UINT lightCount;
    float clipPlanes[6][4];
    std::shared_ptr<const TextureStorage> textures[kSamplerCount];

    DWORD fvf;                                          // used when `declaration` is empty
    std::vector<D3DVERTEXELEMENT9> declaration;         // without the end marker
    std::shared_ptr<const VertexProgram> vertexShader;  // null: fixed function
    float vsConstantsF[256][4];
    int vsConstantsI[16][4];
    BOOL vsConstantsB[16];
    std::shared_ptr<const PixelProgram> pixelShader;  // null: the texture stages
    float psConstantsF[224][4];
    int psConstantsI[16][4];
    BOOL psConstantsB[16];
};

// The vertex and index data of one draw. The renderer reads the indices
// during the Draw call and the vertices at the next flush: a stream with an
// owner is kept as it is by holding the owner until then; one without is
// lent for the call only, and the renderer copies it.
struct DrawInput {
    D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
    UINT primitiveCount = 0;
    // Streams: the bytes from the stream's offset on, and the stride.
    struct Stream {
        const uint8_t* data = nullptr;
        size_t size = 0;
        UINT stride = 0;
        std::shared_ptr<const void> owner;
    } streams[D3DMAXNUMSTREAMS];
    // Non-indexed: vertices from `startVertex`. Indexed: `indices` (16 or 32
    // bit) from `startIndex`, each added to `baseVertex`.
    UINT startVertex = 0;
    const uint8_t* indices = nullptr;
    size_t indexBytes = 0;
    D3DFORMAT indexFormat = D3DFMT_INDEX16;
    UINT startIndex = 0;
    INT baseVertex = 0;
    UINT minVertexIndex = 0;
    UINT numVertices = 0;
};

// The vertices [input.startVertex, + count) of the streams through the
// state's vertex processing (vertex program or fixed function) into `dest`,
// `stride` bytes apart, as the elements of `output` (positions as screen
// positions). With `copyUnaffected` false, what the fixed-function stage
// only copies (unlit colours, texture coordinates neither generated nor
// transformed, fog and point size) is left as it was.
HRESULT ProcessVertices(const PipelineState& state, const DrawInput& input, UINT count,
                        std::span<const D3DVERTEXELEMENT9> output, UINT stride, uint8_t* dest, bool copyUnaffected);

class Renderer;

// One per device. Not thread-safe: the device calls it from the application's
// thread; the worker threads are its own.
class Pipeline {
public:
    // threadCount 1 renders on the calling thread; more uses worker threads.
    explicit Pipeline(unsigned threadCount);
    ~Pipeline();
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    unsigned ThreadCount() const;

    // Targets of the following commands; flushes what was recorded before.
    void SetTargets(std::shared_ptr<SurfaceStorage> color, std::shared_ptr<SurfaceStorage> depthStencil);

    // Recorded commands, carried out in order at the next Flush.
    void Clear(std::span<const D3DRECT> rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil,
               const D3DVIEWPORT9& viewport, const RECT* scissor);
    HRESULT Draw(const PipelineState& state, const DrawInput& input);

    // Renders everything recorded into the targets and returns when they are
    // final. Depth::kDiscard leaves the depth surface as it was before the
    // flush, its new content never stored: for a Present that discards the
    // depth and stencil buffer, whose content is undefined after it.
    enum class Depth { kStore, kDiscard };
    void Flush(Depth depth = Depth::kStore);

    // The same for a Present, each tile also copying its finished colour into
    // `pixels` (32-bit, rows `pitchBytes` apart, the size of the target) while
    // it is still in the cache, so that showing the frame needs no pass of its
    // own over it; Color::kDiscard leaves the colour target unwritten, for a
    // swap chain whose back buffer is undefined after a Present. False, with
    // nothing copied, when nothing was recorded or `source` is not the colour
    // target: the caller copies.
    enum class Color { kStore, kDiscard };
    bool FlushInto(Depth depth, Color color, const SurfaceStorage* source, uint32_t* pixels, size_t pitchBytes);

private:
    std::unique_ptr<Renderer> renderer_;
};

// Worker threads for a HAL device: UMBRA_THREADS when set, else all cores.
unsigned DefaultHalThreadCount();

}  // namespace umbra::d3d9
