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
    FixedFunction(const PipelineState& state, const InputLayout& layout, const DrawContext& draw);
    ~FixedFunction();

    void Process(uint32_t vertex, VertexOutputs& out) const;

private:
    std::unique_ptr<FixedFunctionSetup> s_;
};

}  // namespace umbra::d3d9
