// The span key of a draw (see span_key.h).
#include "span_key.h"

#include "draw_context.h"

namespace umbra::d3d9 {

// Copies a setting only when its feature is on, so draws that differ just in the leftovers of a
// disabled feature get equal keys.
SpanKey MakeSpanKey(const DrawContext& d, const SurfaceStorage* color, const SurfaceStorage* depth) {
    SpanKey k;
    // SpanKey has no initialisers; without this, the branches skipped below and the reserved bytes
    // would leave stray values for memcmp to compare.
    std::memset(&k, 0, sizeof k);
    k.colorFormat = uint16_t(d.colorWriteMask && color ? color->format : 0);
    k.depthFormat = uint16_t(depth ? depth->format : 0);
    // A depth write counts only with the depth test on, the same rule Span applies.
    if (d.depthTest) {
        k.depthFunc = uint8_t(d.depthFunc);
        k.depthWrite = d.depthWrite;
    }
    if (d.stencil) {
        k.stencil = d.twoSided ? 2 : 1;
        for (int f = 0; f < 2; ++f) {
            const StencilFace& s = d.stencilFace[f];
            k.stencilFace[f][0] = uint8_t(s.func);
            k.stencilFace[f][1] = uint8_t(s.fail);
            k.stencilFace[f][2] = uint8_t(s.zfail);
            k.stencilFace[f][3] = uint8_t(s.pass);
        }
        // The reference value stays out of the key: Span reads d.stencilRef at run time, so draws
        // differing only there share a key.
        k.stencilReadMask = uint8_t(d.stencilMask);
        k.stencilWriteMask = uint8_t(d.stencilWriteMask);
    }
    k.colorWriteMask = uint8_t(d.colorWriteMask);
    if (d.alphaTest) k.alphaFunc = uint8_t(d.alphaFunc);
    if (d.blend) {
        k.blendOp = uint8_t(d.blendOp);
        k.srcBlend = uint8_t(d.srcBlend);
        k.dstBlend = uint8_t(d.dstBlend);
        k.blendOpAlpha = uint8_t(d.blendOpAlpha);
        k.srcBlendAlpha = uint8_t(d.srcBlendAlpha);
        k.dstBlendAlpha = uint8_t(d.dstBlendAlpha);
        k.blend = d.separateAlpha ? 2 : 1;
    }
    if (d.program) {
        const PixelProgram& p = *d.program->program;
        // Parsed as (kills || depthWritten) ? 2 : 1.
        k.program = p.kills || p.depthWritten ? 2 : 1;
        // Fog and srgbWrite also stay 0 here; a field that program draws need must be filled above
        // this return.
        return k;
    }
    k.shading = uint8_t(d.combiner);
    k.alphaSource = uint8_t(d.alphaSource);
    k.flat = d.flat;
    k.specularAdd = d.specularAdd;
    k.samplerLod = d.stageCount > 0 && d.stages[0].sampler.texture && d.stages[0].sampler.needsLod;
    k.fog = uint8_t(d.fog);
    if (d.stageCount > 0 && d.stages[0].sampler.texture) {
        const D3DRESOURCETYPE type = d.stages[0].sampler.type;
        k.samplerKind = type == D3DRTYPE_CUBETEXTURE ? 1 : type == D3DRTYPE_VOLUMETEXTURE ? 2 : 0;
    }
    k.srgbWrite = d.srgbWrite;
    return k;
}

}  // namespace umbra::d3d9
