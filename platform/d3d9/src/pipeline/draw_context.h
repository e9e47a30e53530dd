// The per-draw state that the pixel stages read, derived once at the draw from
// the device's render, texture-stage and sampler states: the varying layout,
// the texture stages with their samplers, and the depth, stencil, alpha-test,
// blend and write settings. Triangles point at it; the frame keeps it alive.
#pragma once

#include "formats.h"
#include "frame.h"
#include "pixel_program.h"
#include "spans.h"

#include <array>
#include <cstdint>
#include <memory>

namespace umbra::d3d9 {

// Varyings, interpolated per pixel: the diffuse colour first, the specular
// colour next when something reads it, the vertex fog factor when there is
// vertex fog, then the coordinates of each textured stage (two, three for a
// cube or volume texture); for a pixel program, the components of its
// inputs, colours first.
constexpr int kMaxVaryings = int(kInputSlots);
static_assert(kMaxVaryings >= 9 + 3 * D3D_MAX_TEXTURE_STAGES, "the texture stages' varyings fit");

// Where a program draw's varying comes from: a float of VertexOutputs, or one of these.
constexpr int16_t kVaryingZero = -1, kVaryingOne = -2;

struct SamplerSetup {
    const TextureStorage* texture = nullptr;  // null: the stage reads white
    D3DRESOURCETYPE type = D3DRTYPE_TEXTURE;  // the texture's kind
    DWORD addressU = D3DTADDRESS_WRAP, addressV = D3DTADDRESS_WRAP, addressW = D3DTADDRESS_WRAP;
    DWORD magFilter = D3DTEXF_POINT, minFilter = D3DTEXF_POINT, mipFilter = D3DTEXF_NONE;
    Color4 border{0, 0, 0, 0};
    unsigned maxMipLevel = 0;
    float lodBias = 0;
    unsigned maxAnisotropy = 1;  // samples along the footprint's long axis, at most
    bool srgb = false;           // texels are sRGB, read as linear
    bool needsLod = false;       // min and mag filters differ, mip levels are used, or the filter is anisotropic
};

// How a pixel's texture coordinates change to the next pixel across (dx)
// and down (dy).
struct CoordinateSlopes {
    float dx[3], dy[3];
};

// The coordinates a texture of this kind takes: two, or three for a cube
// (a direction) or volume texture.
inline int CoordinatesOf(D3DRESOURCETYPE type) { return type == D3DRTYPE_TEXTURE ? 2 : 3; }

struct StageSetup {
    DWORD colorOp, alphaOp;
    DWORD colorArg[3], alphaArg[3];  // arguments 0, 1, 2
    DWORD resultArg;                 // D3DTA_CURRENT or D3DTA_TEMP
    bool readsTexture;
    int coordSet;      // the vertex output whose coordinates the stage reads
    int coordVarying;  // first of the stage's coordinates, or -1
    SamplerSetup sampler;
};

// The texture stages' work, recognised at the draw so that the common cases
// run without the general interpreter of the stages.
enum class Combiner : uint8_t {
    kGeneral,
    kDiffuse,          // colour and alpha are the diffuse colour
    kModulateTexture,  // colour = texture · diffuse; alpha by `alphaSource`
};

// Where the fast combiner's alpha comes from.
enum class AlphaSource : uint8_t { kTextureTimesDiffuse, kTexture, kDiffuse };

// Where a draw's fog factor comes from: none, the vertices (fixed-function
// vertex fog, the specular alpha, or a vertex program's oFog), or the
// pixel's depth through the table mode.
enum class FogWork : uint8_t { kNone, kVertex, kTable };

struct StencilFace {
    DWORD func, fail, zfail, pass;
};

// The pixel work of a draw with a pixel program: the program, its merged
// constants and the samplers it declares.
struct ProgramSetup {
    std::shared_ptr<const PixelProgram> program;
    PixelConstants constants;
    SamplerSetup samplers[D3D_MAX_SAMPLERS];
    uint64_t serial;  // tells one draw's blocks from another's, whose constants they fill again
};

struct DrawContext {
    std::array<std::shared_ptr<const TextureStorage>, kSamplerCount> textures;

    int varyingCount = 4;
    int specularVarying = -1;
    bool flat = false;     // colours come from the first vertex, without perspective
    int flatVaryings = 0;  // the leading varyings that are those colours when `flat`

    // A pixel program in place of the texture stages, with where each of its
    // varyings comes from and the coordinate sets fixed-function vertices compute for it.
    std::shared_ptr<const ProgramSetup> program;
    int16_t varyingSource[kMaxVaryings];
    unsigned texcoordSets = 0;
    SamplerSetup vertexSamplers[4];  // what texldl of vs_3_0 reads

    int stageCount = 0;
    StageSetup stages[D3D_MAX_TEXTURE_STAGES];
    Combiner combiner = Combiner::kGeneral;
    AlphaSource alphaSource = AlphaSource::kTextureTimesDiffuse;
    Color4 textureFactor{1, 1, 1, 1};
    bool specularAdd = false;

    FogWork fog = FogWork::kNone;
    int fogVarying = -1;
    Color4 fogColor{0, 0, 0, 0};
    DWORD fogTableMode = D3DFOG_NONE;
    float fogStart = 0, fogEnd = 1, fogDensity = 1;
    bool fogFromW = false;  // table fog by the eye distance w, not by the depth z

    bool alphaTest = false;
    DWORD alphaFunc = D3DCMP_ALWAYS;
    uint32_t alphaRef = 0;

    bool depthTest = false, depthWrite = false;
    DWORD depthFunc = D3DCMP_LESSEQUAL;
    float depthBias = 0, slopeBias = 0;

    bool stencil = false, twoSided = false;
    StencilFace stencilFace[2];  // clockwise, counter-clockwise
    uint32_t stencilRef = 0, stencilMask = 0xFFFFFFFF, stencilWriteMask = 0xFFFFFFFF;

    bool blend = false, separateAlpha = false;
    DWORD srcBlend = D3DBLEND_ONE, dstBlend = D3DBLEND_ZERO, blendOp = D3DBLENDOP_ADD;
    DWORD srcBlendAlpha = D3DBLEND_ONE, dstBlendAlpha = D3DBLEND_ZERO, blendOpAlpha = D3DBLENDOP_ADD;
    Color4 blendFactor{1, 1, 1, 1};
    uint32_t colorWriteMask = 0xF;  // D3DCOLORWRITEENABLE bits; 0 when there is no colour target
    bool srgbWrite = false;         // colours go to the target as sRGB, blended with it as linear

    // A multisampled target's samples: how many a pixel has, the ones
    // written (D3DRS_MULTISAMPLEMASK, all for NONMASKABLE), and their
    // positions from the pixel's centre in sixteenths of a pixel (the
    // standard patterns; all at the centre without D3DRS_MULTISAMPLEANTIALIAS).
    unsigned samples = 1;
    uint32_t sampleMask = ~0u;
    int8_t sampleX[kMaxSamples] = {}, sampleY[kMaxSamples] = {};

    // The targets as the spans see them.
    D3DFORMAT colorFormat = D3DFMT_UNKNOWN;
    unsigned colorBytes = 0;
    uint32_t opaque = 0;  // or-ed into every colour a 32-bit target reads and writes: X8R8G8B8 has no alpha
    uint32_t depthMax = 0;
    float depthScale = 0;  // float(depthMax), for QuantizeDepth

    SpanKey key{};                // the pixel work, made last
    SpanFunction span = nullptr;  // what every row of the draw's triangles calls
    SpanShape shape{};            // what `span` is fixed for
    // The same work in vectors half as wide, for the triangles at most
    // `narrowPixels` wide in a tile (glyphs), whose rows fill few of a wide
    // vector's lanes; every width gives the same bits.
    SpanFunction narrowSpan = nullptr;
    int narrowPixels = 0;

    // The span function for rows at most `pixels` wide.
    SpanFunction SpanFor(int64_t pixels) const { return pixels <= narrowPixels ? narrowSpan : span; }

    // Nothing but depth and stencil can change.
    bool DepthStencilOnly() const { return colorWriteMask == 0 && !alphaTest; }
};

// With a vertex program a stage reads the oT register its TEXCOORDINDEX names;
// fixed-function processing computes one coordinate set per stage.
// `pretransformed`: the draw's vertices are screen positions (XYZRHW / POSITIONT).
std::shared_ptr<DrawContext> BuildDrawContext(const PipelineState& state, const SurfaceStorage* color,
                                              const SurfaceStorage* depth, bool pretransformed = false);

}  // namespace umbra::d3d9
