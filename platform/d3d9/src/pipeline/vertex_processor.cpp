// Vertex processing of one vertex (see vertex_processor.h).
#include "vertex_processor.h"

#include "fixed_function.h"
#include "vertex_program.h"

#include <algorithm>

namespace umbra::d3d9 {

// Runs a draw's vertices through its vertex program or, without one, through the fixed-function
// stage; the constructor makes exactly one of the two, and Process chooses by whether fixed_ is
// set. For a program, inputs are matched to layout elements here once, so each vertex costs only
// the fetches and the run. The bindings point into the layout's elements, so the layout must
// outlive this object unchanged.
VertexProcessor::VertexProcessor(const PipelineState& state, const InputLayout& layout, const DrawContext& draw,
                                 unsigned texcoordStages) {
    if (state.vertexShader) {
        VertexProgramConstants k{state.vsConstantsF, state.vsConstantsI, state.vsConstantsB, draw.vertexSamplers};
        runner_ = std::make_unique<ProgramRunner>(*state.vertexShader, k);
        for (const VertexProgramInput& in : ProgramInputs(*state.vertexShader))
            if (const InputElement* e = layout.Find(in.usage, in.usageIndex)) bindings_.push_back({in.reg, e});
    } else {
        pretransformed_ = layout.pretransformed;
        fixed_ = std::make_unique<FixedFunction>(state, layout, draw, texcoordStages);
    }
}

// Defined here because the header only declares the two classes, and unique_ptr needs them
// complete to delete them.
VertexProcessor::~VertexProcessor() = default;

void VertexProcessor::Process(uint32_t vertex, VertexOutputs& out) const {
    if (fixed_) {
        fixed_->Process(vertex, out);
        return;
    }
    // An input register with no matching element stays (0, 0, 0, 0).
    float regs[16][4] = {};
    for (auto& [reg, e] : bindings_) FetchElement(*e, vertex, regs[reg]);
    runner_->Run(regs, &out);
}

void VertexProcessor::Process(const uint32_t* vertices, size_t count, VertexOutputs* out) const {
    if (fixed_) {
        for (size_t i = 0; i < count; ++i) fixed_->Process(vertices[i], out[i]);
        return;
    }
    constexpr int kBatch = ProgramRunner::kBatch;
    for (size_t first = 0; first < count; first += kBatch) {
        const int n = int(std::min<size_t>(kBatch, count - first));
        // Lanes are the innermost index, as RunBatch expects. The last batch may be shorter, and
        // its unused lanes stay zero.
        float regs[16][4][kBatch] = {};
        for (auto& [reg, e] : bindings_)
            for (int l = 0; l < n; ++l) {
                float v[4];
                FetchElement(*e, vertices[first + size_t(l)], v);
                for (int c = 0; c < 4; ++c) regs[reg][c][l] = v[c];
            }
        runner_->RunBatch(regs, n, out + first);
    }
}

unsigned TexturedStages(const DrawContext& draw) {
    if (draw.program) return draw.texcoordSets;
    unsigned stages = 0;
    // One bit per stage: coordinates at stages 0 and 2 give 5.
    for (int i = 0; i < draw.stageCount; ++i)
        if (draw.stages[i].coordVarying >= 0) stages |= 1u << i;
    return stages;
}

}  // namespace umbra::d3d9
