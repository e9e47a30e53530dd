// Vertex programs inside the renderer: which input registers a program
// declares, which output registers (vs_3_0) carry which semantics, and a
// runner that holds the merged constants of one draw.
#pragma once

#include "pipeline.h"
#include "shader_code.h"

#include <memory>
#include <span>

namespace umbra::d3d9 {

struct VertexProgramInput {
    unsigned reg;  // v register
    BYTE usage;
    BYTE usageIndex;
};

// An output register of vs_3_0 with its semantic; a register may carry two
// semantics in disjoint components, each read from its first component on.
struct VertexProgramOutput {
    unsigned reg;  // o register
    BYTE mask;
    BYTE usage;
    BYTE usageIndex;
};

std::span<const VertexProgramInput> ProgramInputs(const VertexProgram& program);
std::span<const VertexProgramOutput> ProgramOutputs(const VertexProgram& program);

// Whether the program writes the o registers of vs_3_0 (VertexOutputs::outputs)
// rather than the fixed output registers of the earlier versions.
bool WritesOutputRegisters(const VertexProgram& program);

struct ProgramRunnerState;

// Runs one program for many vertices with one set of constants.
class ProgramRunner {
public:
    ProgramRunner(const VertexProgram& program, const VertexProgramConstants& constants);
    ~ProgramRunner();
    void Run(const float (*inputs)[4], VertexOutputs* outputs) const;

    // Up to kBatch vertices at once, inputs[register][component][vertex]:
    // side by side when the program's flow is the same for every vertex,
    // else one by one. Each vertex gets exactly what Run gives it.
    static constexpr int kBatch = 8;
    void RunBatch(const float (*inputs)[4][kBatch], int count, VertexOutputs* outputs) const;

private:
    const VertexProgram& program_;
    std::unique_ptr<ProgramRunnerState> state_;
    bool batches_;
};

}  // namespace umbra::d3d9
