// Fixed-function vertex processing: world, view and projection transforms,
// lighting in camera space with the documented equations, and the texture
// coordinates of each stage (index, generation, transform).
#pragma once

#include "draw_context.h"
#include "vertex_input.h"

namespace umbra::d3d9 {

struct FixedFunctionSetup;

class FixedFunction {
public:
    // `texcoordStages`: bits of the stages whose coordinates are computed;
    // without it, those of the draw's textured stages.
    FixedFunction(const PipelineState& state, const InputLayout& layout, const DrawContext& draw,
                  unsigned texcoordStages);
    FixedFunction(const PipelineState& state, const InputLayout& layout, const DrawContext& draw);
    ~FixedFunction();

    void Process(uint32_t vertex, VertexOutputs& out) const;

    // The components of stage `stage`'s coordinates that Process computes:
    // those of the set it reads (three when generated), or the count of its
    // texture transform.
    int CoordinateCount(int stage) const;
    // Whether the stage's coordinates are generated or transformed rather
    // than copied, and whether the colours are lit rather than copied.
    bool CoordinatesComputed(int stage) const;
    bool Lit() const;

private:
    std::unique_ptr<FixedFunctionSetup> s_;
};

}  // namespace umbra::d3d9
