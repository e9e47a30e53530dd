// ProcessVertices: the vertex processing of a draw, without rasterising,
// into a buffer. Positions come out as the screen positions the draw would
// rasterise (x, y in pixels, z in the viewport's depth range, 1/w), except
// that with clipping on a vertex outside the view volume keeps its
// clip-space position; colours, the point size, fog and texture coordinates
// as the processing made them.
#include "pipeline.h"

#include "draw_context.h"
#include "fixed_function.h"
#include "geometry.h"
#include "vertex_input.h"
#include "vertex_processor.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace umbra::d3d9 {

namespace {

bool InsideViewVolume(const float* c) {
    return c[3] > 0 && -c[3] <= c[0] && c[0] <= c[3] && -c[3] <= c[1] && c[1] <= c[3] && 0 <= c[2] && c[2] <= c[3];
}

}  // namespace

HRESULT ProcessVertices(const PipelineState& state, const DrawInput& input, UINT count,
                        std::span<const D3DVERTEXELEMENT9> output, UINT stride, uint8_t* dest, bool copyUnaffected) {
    const InputLayout layout = BuildInputLayout(state, input);
    const bool program = state.vertexShader != nullptr;
    const auto draw = BuildDrawContext(state, nullptr, nullptr, layout.pretransformed && !program);
    unsigned texcoordSets = 0;
    for (const D3DVERTEXELEMENT9& e : output)
        if (e.Usage == D3DDECLUSAGE_TEXCOORD && e.UsageIndex < 8) texcoordSets |= 1u << e.UsageIndex;
    const VertexProcessor processor(state, layout, *draw, texcoordSets);
    const FixedFunction* fixed = processor.Fixed();
    const ScreenMapping screen(state.viewport);
    const bool clipping = state.renderState[D3DRS_CLIPPING] != FALSE;
    // Written aside first: the destination may be one of the streams read.
    std::vector<uint8_t> staged(dest, dest + size_t(count) * stride);

    for (UINT i = 0; i < count; ++i) {
        VertexOutputs out;
        processor.Process(input.startVertex + i, out);
        float position[4];
        if (processor.Pretransformed() || (clipping && !InsideViewVolume(out.position))) {
            std::memcpy(position, out.position, sizeof position);
        } else {
            const float iw = out.position[3] != 0 ? 1.0f / out.position[3] : 0.0f;
            screen.Map(out.position, iw, position);
            position[3] = iw;
        }
        // The fixed-function stage's fog factor goes where Direct3D keeps it: the specular alpha.
        if (fixed) out.specular[3] = out.fog;
        uint8_t* vertex = staged.data() + size_t(i) * stride;
        for (const D3DVERTEXELEMENT9& e : output) {
            uint8_t* at = vertex + e.Offset;
            const float fog[4] = {out.fog, 0, 0, 1}, size[4] = {out.pointSize, 0, 0, 1};
            switch (e.Usage) {
            case D3DDECLUSAGE_POSITIONT:
            case D3DDECLUSAGE_POSITION: StoreElement(e.Type, position, 4, at); break;
            case D3DDECLUSAGE_COLOR:
                if (e.UsageIndex > 1 || (fixed && !copyUnaffected && !fixed->Lit())) break;
                StoreElement(e.Type, e.UsageIndex == 0 ? out.diffuse : out.specular, 4, at);
                break;
            case D3DDECLUSAGE_TEXCOORD: {
                const int set = e.UsageIndex;
                if (set >= 8 || (fixed && !copyUnaffected && !fixed->CoordinatesComputed(set))) break;
                StoreElement(e.Type, out.texcoord[set], fixed ? fixed->CoordinateCount(set) : 4, at);
                break;
            }
            case D3DDECLUSAGE_FOG:
                if (!fixed || copyUnaffected) StoreElement(e.Type, fog, 4, at);
                break;
            case D3DDECLUSAGE_PSIZE:
                if (!fixed || copyUnaffected) StoreElement(e.Type, size, 4, at);
                break;
            default: break;
            }
        }
    }
    std::memcpy(dest, staged.data(), staged.size());
    return D3D_OK;
}

}  // namespace umbra::d3d9
