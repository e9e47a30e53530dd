// The pixel-program stage of the span template: the rows of a triangle in a
// tile taken two at a time, each pair in blocks of N columns whose quads
// start at even columns, so that the program's derivatives are those of 2 x 2
// quads. A block's inputs are interpolated for both rows, the program runs
// (pixel_program_lanes.h), and its colour and depth go through the span's
// own depth, stencil, alpha test and colour write. Included by
// span_template.h, after a width's instruction-set pragma.
#pragma once

#include "draw_context.h"
#include "pixel_block.h"
#include "pixel_program_lanes.h"
#include "spans.h"

#include <algorithm>
#include <memory>
#include <new>

namespace umbra::d3d9 {
inline namespace UMBRA_LANES_ISA {

// The tests and writes a program block goes through, as the span template
// set them up for the draw.
struct ProgramSpanWork {
    bool alphaTest;
    bool testsDepthStencil;
    bool writesColor;
};

// `useRow(i)` points the span's depth, stencil and colour at row i of
// `rows`; `depthStencil(x, live, z)`, `alphaPasses(alpha)` and
// `writeColor(x, live, colour)` are the span's own, z the quantised depth of
// the lanes or null for the interpolated one.
template <size_t N, class UseRow, class DepthStencil, class AlphaPasses, class WriteColor>
void ProgramRows(const SpanRows& rows, const ProgramSpanWork& work, UseRow&& useRow, DepthStencil&& depthStencil,
                 AlphaPasses&& alphaPasses, WriteColor&& writeColor) {
    static_assert(N >= 2, "a block holds whole quads");
    using U = Mask<N>;
    using F = Lanes<float, N>;
    using Slot = typename ProgramLanes<N>::Slot;
    const Triangle& t = *rows.triangle;
    const DrawContext& d = *rows.draw;
    const ProgramSetup& setup = *d.program;
    const PixelProgram& p = *setup.program;
    const bool late = work.alphaTest || p.kills || p.depthWritten;

    // The thread's register file, its constants filled once for each draw.
    // Allocated by hand at the vectors' alignment, which the standard
    // containers do not keep for types of a target outside the baseline.
    struct Release {
        void operator()(Slot* s) const { ::operator delete(s, std::align_val_t(alignof(Slot))); }
    };
    thread_local std::unique_ptr<Slot, Release> storage;
    thread_local size_t capacity = 0;
    thread_local uint64_t filledFor = 0;
    if (capacity < p.slotCount) {
        storage.reset(static_cast<Slot*>(::operator new(sizeof(Slot) * p.slotCount, std::align_val_t(alignof(Slot)))));
        capacity = p.slotCount;
        filledFor = 0;
    }
    Slot* file = storage.get();
    if (filledFor != setup.serial) {
        FillProgramConstants<N>(p, setup.constants, file);
        filledFor = setup.serial;
    }
    ProgramLanes<N> b;
    b.r = file;

    const int flatInputs = d.flatVaryings;
    const int colorInputs = int(p.colorInputs);
    const bool clampColors = p.code.major < 3;
    const F face = Splat<float, N>(t.backFace ? -1.0f : 1.0f);
    const int lastRow = rows.y0 + rows.count;
    for (int top = rows.y0 & ~1; top < lastRow; top += 2) {
        // The pair's rows by their index in `rows` (-1 or count: no such row).
        const int index[2] = {top - rows.y0, top + 1 - rows.y0};
        int lo[2], hi[2];
        for (int r = 0; r < 2; ++r) {
            const bool has = index[r] >= 0 && index[r] < rows.count;
            lo[r] = has ? rows.x0[index[r]] : 0;
            hi[r] = has ? rows.x1[index[r]] : 0;
        }
        const bool rowHas[2] = {lo[0] < hi[0], lo[1] < hi[1]};
        if (!rowHas[0] && !rowHas[1]) continue;
        const int xs = std::min(rowHas[0] ? lo[0] : lo[1], rowHas[1] ? lo[1] : lo[0]) & ~1;
        const int xe = std::max(rowHas[0] ? hi[0] : 0, rowHas[1] ? hi[1] : 0);
        // The planes of the two rows: value(x) = a·x + c, c for each row.
        const float fy[2] = {float(top), float(top + 1)};
        const float qc[2] = {t.invW.b * fy[0] + t.invW.c, t.invW.b * fy[1] + t.invW.c};
        for (int x = xs; x < xe; x += int(N)) {
            const auto lane = LaneIndex<N>() + x;
            U live[2];
            for (int r = 0; r < 2; ++r) live[r] = rowHas[r] ? BitsAs<U>(lane >= lo[r]) & BitsAs<U>(lane < hi[r]) : U{};
            if (!late && work.testsDepthStencil) {
                for (int r = 0; r < 2; ++r) {
                    if (!AnyLane<N>(live[r])) continue;
                    useRow(index[r]);
                    depthStencil(x, live[r], nullptr);
                }
                if (!AnyLane<N>(live[0] | live[1])) continue;
            }

            // The inputs of both rows, vPos and vFace.
            const F fx = __builtin_convertvector(lane, F);
            const F w[2] = {ReciprocalLanes<N>(t.invW.a * fx + qc[0]), ReciprocalLanes<N>(t.invW.a * fx + qc[1])};
            const Plane* planes = rows.planes;
            for (int k = 0; k < d.varyingCount; ++k) {
                const Plane& pl = planes[k];
                Slot& s = file[p.inputs[size_t(k)].slot];
                if (k < flatInputs) {
                    s.t = s.b = Splat<float, N>(pl.c);  // the first vertex's colour, not divided by w
                } else {
                    s.t = (pl.a * fx + (pl.b * fy[0] + pl.c)) * w[0];
                    s.b = (pl.a * fx + (pl.b * fy[1] + pl.c)) * w[1];
                }
                if (k < colorInputs && clampColors) s = {ClampUnitLanes<N>(s.t), ClampUnitLanes<N>(s.b)};
            }
            file[size_t(p.positionSlot)] = {fx, fx};
            file[size_t(p.positionSlot) + 1] = {Splat<float, N>(fy[0]), Splat<float, N>(fy[1])};
            file[size_t(p.faceSlot)] = {face, face};
            StartProgram<N>(p, QuadLanes<N>(live[0] | live[1]), b);
            RunPixelProgram<N>(p, setup.constants, setup.samplers, b);

            const Slot* c = file + p.colorSlot;
            const Slot& depth = file[size_t(p.depthSlot)];
            for (int r = 0; r < 2; ++r) {
                U& l = live[r];
                if (!AnyLane<N>(l)) continue;
                l &= ~(r == 0 ? b.kill.t : b.kill.b);
                const ColorLanes<N> color = r == 0 ? ColorLanes<N>{c[0].t, c[1].t, c[2].t, c[3].t}
                                                   : ColorLanes<N>{c[0].b, c[1].b, c[2].b, c[3].b};
                if (work.alphaTest) l &= alphaPasses(color.a);
                useRow(index[r]);
                if (late && work.testsDepthStencil && AnyLane<N>(l)) {
                    if (p.depthWritten) {
                        const U z = QuantizeLanes<N>(r == 0 ? depth.t : depth.b, d.depthScale, d.depthMax);
                        depthStencil(x, l, &z);
                    } else {
                        depthStencil(x, l, nullptr);
                    }
                }
                if (work.writesColor && AnyLane<N>(l)) writeColor(x, l, color);
            }
        }
    }
}

}  // namespace UMBRA_LANES_ISA
}  // namespace umbra::d3d9
