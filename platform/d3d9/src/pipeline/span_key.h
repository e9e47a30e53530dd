// The pixel work of a draw as a key: built once when the draw is recorded,
// it chooses the one span function that every row of the draw's triangles
// calls (spans.h). Nothing after it re-decides per row or per pixel.
#pragma once

#include <d3d9.h>

#include <cstdint>
#include <cstring>

namespace umbra::d3d9 {

struct DrawContext;
struct SurfaceStorage;

// Every field is a small number, the key is zeroed before it is filled, and
// it has no padding the compiler could leave undefined: two keys are the same
// work exactly when memcmp says so, and the key hashes as bytes.
//
// | field | holds |
// |---|---|
// | colorFormat, depthFormat | the targets' D3DFORMAT, cut to 16 bits (0: no target) |
// | depthFunc | D3DCMP_* of the depth test; 0 when it is off or there is no depth buffer |
// | depthWrite | 1 when a passing pixel writes its depth |
// | stencil | 0 off, 1 one set of operations, 2 two-sided (clockwise and counter-clockwise sets) |
// | stencilFace[2] | func, fail, zfail, pass of each face (the second a copy of the first when one-sided) |
// | stencilReadMask, stencilWriteMask | the masks cut to the buffer's eight bits |
// | colorWriteMask | D3DCOLORWRITEENABLE bits; 0 when nothing writes colour |
// | alphaFunc | D3DCMP_* of the alpha test; 0 when it is off |
// | blend | 1 when blending, 2 with a separate alpha rule; blendOp, srcBlend, dstBlend and their alpha twins (0 when off) |
// | shading | Combiner of the texture stages (draw_context.h) |
// | alphaSource, flat, specularAdd | how the fast combiners take alpha; flat colours; specular added |
// | samplerLod | 1 when stage 0's sampler needs a level of detail per pixel |
// | fog | FogWork of the draw (0 none, 1 from the vertices, 2 by the table); only the general shading fogs |
// | program | 1 when a pixel program does the shading (the texture stages' fields then stay 0), 2 when it also discards pixels or writes depth |
// | samplerKind | stage 0's texture: 0 2D (or none), 1 cube, 2 volume; only the general shading samples the others |
// | srgbWrite | 1 when colours are written as sRGB (D3DRS_SRGBWRITEENABLE); only the general colour write does |
//
// To add a dimension (fog, a pixel shader, samples per pixel, a sampled
// format): add a field in the reserved bytes (keep the size), fill it in
// MakeSpanKey from the draw's state, and give SpanShape (spans.h) the
// matching member with its "any" value, which the general span handles at run
// time. A shape that can only take some values of the new field then says so,
// and the general span keeps doing the rest: no existing shape changes
// behaviour, since a field they do not name can only send a key to the
// general span.
struct SpanKey {
    uint16_t colorFormat;
    uint16_t depthFormat;
    uint8_t depthFunc;
    uint8_t depthWrite;
    uint8_t stencil;
    uint8_t stencilFace[2][4];
    uint8_t stencilReadMask;
    uint8_t stencilWriteMask;
    uint8_t colorWriteMask;
    uint8_t alphaFunc;
    uint8_t blend;
    uint8_t blendOp, srcBlend, dstBlend;
    uint8_t blendOpAlpha, srcBlendAlpha, dstBlendAlpha;
    uint8_t shading;
    uint8_t alphaSource;
    uint8_t flat;
    uint8_t specularAdd;
    uint8_t samplerLod;
    uint8_t fog;
    uint8_t program;
    uint8_t samplerKind;
    uint8_t srgbWrite;
    uint8_t reserved[5];  // room for new dimensions; always zero

    bool operator==(const SpanKey& other) const { return std::memcmp(this, &other, sizeof *this) == 0; }
};
static_assert(sizeof(SpanKey) == 40, "the key has no padding: every byte is a field or reserved");

// The key of a draw's derived state for its targets.
SpanKey MakeSpanKey(const DrawContext& d, const SurfaceStorage* color, const SurfaceStorage* depth);

}  // namespace umbra::d3d9
