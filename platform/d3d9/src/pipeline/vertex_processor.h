// Vertex processing of a draw, for one vertex at a time: its vertex program
// with the program's inputs bound to the layout's elements, or the
// fixed-function stage. Shared by the draws and ProcessVertices.
#pragma once

#include "draw_context.h"
#include "vertex_input.h"

#include <memory>
#include <utility>
#include <vector>

namespace umbra::d3d9 {

class FixedFunction;
class ProgramRunner;

class VertexProcessor {
public:
    // `texcoordStages`: bits of the stages whose coordinates the
    // fixed-function stage computes (a vertex program writes its own).
    VertexProcessor(const PipelineState& state, const InputLayout& layout, const DrawContext& draw,
                    unsigned texcoordStages);
    ~VertexProcessor();
    VertexProcessor(const VertexProcessor&) = delete;
    VertexProcessor& operator=(const VertexProcessor&) = delete;

    void Process(uint32_t vertex, VertexOutputs& out) const;
    // Vertices [0, count) of `vertices` into out[0, count): the same as
    // Process for each, several at a time where the processing allows.
    void Process(const uint32_t* vertices, size_t count, VertexOutputs* out) const;

    // Whether the outputs are screen positions (fixed-function XYZRHW / POSITIONT input).
    bool Pretransformed() const { return pretransformed_; }
    // The fixed-function stage, or null when a vertex program runs.
    const FixedFunction* Fixed() const { return fixed_.get(); }

private:
    std::unique_ptr<FixedFunction> fixed_;
    std::unique_ptr<ProgramRunner> runner_;
    std::vector<std::pair<unsigned, const InputElement*>> bindings_;  // v register, element
    bool pretransformed_ = false;
};

// The stages of a draw whose coordinates its varyings carry.
unsigned TexturedStages(const DrawContext& draw);

}  // namespace umbra::d3d9
