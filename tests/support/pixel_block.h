// Test support: a compiled pixel program run on one block of two rows of
// four lanes, with its register file, constants and inputs, as the device's
// spans run it. Shared by the device's program tests and the compiler's.
#pragma once

#include "pipeline/pixel_program_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace umbra_test {

struct PixelBlock {
    static constexpr size_t kLanes = 4;
    using Lanes = umbra::d3d9::ProgramLanes<kLanes>;

    std::shared_ptr<const umbra::d3d9::PixelProgram> program;
    std::vector<Lanes::Slot> file;
    umbra::d3d9::PixelConstants k{};
    umbra::d3d9::SamplerSetup samplers[16];
    Lanes lanes;

    explicit PixelBlock(const std::vector<DWORD>& tokens) {
        std::string why;
        program = umbra::d3d9::CompilePixelProgram(tokens, &why);
        EXPECT_NE(program, nullptr) << why;
        if (program) file.assign(program->slotCount, Lanes::Slot{});
        lanes.r = file.data();
    }
    // Component c of input register `reg` (v# of 3.0; v0, v1, t0-t7 as 0-9 before), lane by lane, top row first.
    void Input(unsigned reg, unsigned c, const float (&values)[2 * kLanes]) {
        if (!program) return;
        for (size_t i = 0; i < kLanes; ++i) {
            file[4 * reg + c].t[i] = values[i];
            file[4 * reg + c].b[i] = values[kLanes + i];
        }
    }
    void Run() {
        if (!program) return;
        for (const auto& [r, v] : program->code.defF) std::memcpy(k.f[r], v.data(), 16);
        for (const auto& [r, v] : program->code.defI) std::memcpy(k.i[r], v.data(), 16);
        umbra::d3d9::FillProgramConstants<kLanes>(*program, k, file.data());
        umbra::d3d9::StartProgram<kLanes>(*program, ~umbra::d3d9::Mask<kLanes>{}, lanes);
        umbra::d3d9::RunPixelProgram<kLanes>(*program, k, samplers, lanes);
    }
    // oC0 component c of lane i (0-3 top row, 4-7 bottom row).
    float Out(unsigned c, size_t i) const {
        if (!program) return NAN;
        const Lanes::Slot& s = file[size_t(program->colorSlot) + c];
        return i < kLanes ? s.t[i] : s.b[i - kLanes];
    }
    bool Killed(size_t i) const {
        if (!program) return false;
        return (i < kLanes ? lanes.kill.t[i] : lanes.kill.b[i - kLanes]) != 0;
    }
};

}  // namespace umbra_test
