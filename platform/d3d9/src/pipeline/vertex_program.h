// Vertex programs inside the renderer: which input registers a program
// declares, and a runner that holds the merged constants of one draw.
#pragma once

#include "pipeline.h"

#include <memory>
#include <span>

namespace umbra::d3d9 {

struct VertexProgramInput {
    unsigned reg;  // v register
    BYTE usage;
    BYTE usageIndex;
};

std::span<const VertexProgramInput> ProgramInputs(const VertexProgram& program);

struct ProgramRunnerState;

// Runs one program for many vertices with one set of constants.
class ProgramRunner {
public:
    ProgramRunner(const VertexProgram& program, const VertexProgramConstants& constants);
    ~ProgramRunner();
    void Run(const float (*inputs)[4], VertexOutputs* outputs) const;

private:
    const VertexProgram& program_;
    std::unique_ptr<ProgramRunnerState> state_;
};

}  // namespace umbra::d3d9
