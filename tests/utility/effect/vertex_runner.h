// Runs a compiled vertex shader for one vertex on the device's own vertex
// pipeline, so that the tests check what the device will draw.
#pragma once

#include <d3d9.h>

#include "pipeline/pipeline.h"

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

namespace effect_test {

using Vec4 = std::array<float, 4>;

struct VertexRun {
    std::array<Vec4, 16> inputs{};                  // v0..v15
    std::array<Vec4, 256> constants{};              // c0..c255, before the program's def values
    std::array<std::array<int, 4>, 16> integers{};  // i0..i15, before defi
    std::array<BOOL, 16> booleans{};                // b0..b15, before defb
    // Outputs; colours come out clamped to [0, 1].
    Vec4 position{}, d0{}, d1{};
    std::array<Vec4, 8> texcoord{};
    float fog = 0, pointSize = 0;
};

inline void Run(const std::vector<DWORD>& tokens, VertexRun& run) {
    std::string error;
    auto program = umbra::d3d9::CompileVertexProgram(tokens, &error);
    if (!program) throw std::runtime_error("the pipeline refused the program: " + error);
    float inputs[16][4];
    float constants[256][4];
    for (size_t r = 0; r < 16; ++r)
        for (size_t c = 0; c < 4; ++c) inputs[r][c] = run.inputs[r][c];
    for (size_t r = 0; r < 256; ++r)
        for (size_t c = 0; c < 4; ++c) constants[r][c] = run.constants[r][c];
    int integers[16][4];
    BOOL booleans[16];
    for (size_t r = 0; r < 16; ++r) {
        for (size_t c = 0; c < 4; ++c) integers[r][c] = run.integers[r][c];
        booleans[r] = run.booleans[r];
    }
    umbra::d3d9::VertexOutputs out{};
    umbra::d3d9::RunVertexProgram(*program, inputs, {constants, integers, booleans}, &out);
    for (size_t c = 0; c < 4; ++c) {
        run.position[c] = out.position[c];
        run.d0[c] = out.diffuse[c];
        run.d1[c] = out.specular[c];
        for (size_t t = 0; t < 8; ++t) run.texcoord[t][c] = out.texcoord[t][c];
    }
    run.fog = out.fog;
    run.pointSize = out.pointSize;
}

}  // namespace effect_test
