// The block a pixel program (pixel_program.h) runs on: two rows of L lanes,
// the quads' pixels in lanes 2k and 2k+1 of both rows, so that the
// derivatives are differences inside a vector (across a quad's columns) and
// between the two vectors (across its rows); its register file filled and
// readied for a run. pixel_program_run.h runs it. Included after a width's
// instruction-set pragma, like pixel_block.h.
#pragma once

#include "pixel_block.h"
#include "pixel_program.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#ifndef UMBRA_LANES_ISA
#define UMBRA_LANES_ISA baseline
#endif

namespace umbra::d3d9 {
inline namespace UMBRA_LANES_ISA {

// ---------------------------------------------------------------------------
// The block

template <size_t L>
struct ProgramLanes {
    using F = Lanes<float, L>;
    using M = Mask<L>;
    struct Slot {
        F t, b;  // the top row's lanes and the bottom row's
    };
    struct Rows {
        M t, b;
    };

    Slot* r = nullptr;  // the program's slotCount slots
    Rows exec{};        // the lanes the steps are running for
    Rows kill{};        // the lanes texkill discarded
    Rows quads{};       // the lanes of quads with a pixel to shade
    int aL = 0;
};

// Lanes of quads with any lane in `m`, in both rows.
template <size_t L>
inline Mask<L> QuadLanes(Mask<L> m) {
    if constexpr (L == 2) {
        return __builtin_shufflevector(m, m, 0, 0) | __builtin_shufflevector(m, m, 1, 1);
    } else if constexpr (L == 4) {
        return __builtin_shufflevector(m, m, 0, 0, 2, 2) | __builtin_shufflevector(m, m, 1, 1, 3, 3);
    } else if constexpr (L == 8) {
        return __builtin_shufflevector(m, m, 0, 0, 2, 2, 4, 4, 6, 6) |
               __builtin_shufflevector(m, m, 1, 1, 3, 3, 5, 5, 7, 7);
    } else {
        return __builtin_shufflevector(m, m, 0, 0, 2, 2, 4, 4, 6, 6, 8, 8, 10, 10, 12, 12, 14, 14) |
               __builtin_shufflevector(m, m, 1, 1, 3, 3, 5, 5, 7, 7, 9, 9, 11, 11, 13, 13, 15, 15);
    }
}

// The constant and literal slots of a program's register file, from the
// draw's merged constants; they stay as they are through every run.
template <size_t L>
void FillProgramConstants(const PixelProgram& p, const PixelConstants& k, typename ProgramLanes<L>::Slot* file) {
    for (const PixelConstantSlot& c : p.constants) {
        float v = c.literal;
        if (c.reg != PixelConstantSlot::kLiteral) {
            v = c.reg < 224 ? k.f[c.reg][c.component] : 0.0f;
            if (c.modifier == SourceModifier::kAbs || c.modifier == SourceModifier::kAbsNegate) v = std::fabs(v);
            if (c.modifier == SourceModifier::kNegate || c.modifier == SourceModifier::kAbsNegate) v = -v;
        }
        file[c.slot] = {Splat<float, L>(v), Splat<float, L>(v)};
    }
}

// Readies a block whose inputs, vPos and vFace are set for a run: the slots
// that could be read unwritten cleared, every lane running, none discarded;
// `quads`: the lanes of the quads that have a pixel to shade.
template <size_t L>
void StartProgram(const PixelProgram& p, Mask<L> quads, ProgramLanes<L>& b) {
    for (uint16_t z : p.zeroSlots) b.r[z] = typename ProgramLanes<L>::Slot{};
    b.exec = {~Mask<L>{}, ~Mask<L>{}};
    b.kill = {Mask<L>{}, Mask<L>{}};
    b.quads = {quads, quads};
    b.aL = 0;
}

// Runs the program's steps on the block, whose register file holds the
// inputs and constants; `constants` are the draw's merged registers for
// relative reads and flow control. Compiled in a file of its own for each
// width (program_width.cpp), away from the span functions, whose small
// helpers stay inlined that way.
template <size_t L>
void RunPixelProgram(const PixelProgram& p, const PixelConstants& k, const SamplerSetup* samplers, ProgramLanes<L>& b);

}  // namespace UMBRA_LANES_ISA
}  // namespace umbra::d3d9
