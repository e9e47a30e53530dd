// A reference interpreter for the vertex shader instructions the compiler
// emits, written from the documented instruction semantics. The tests run
// compiled programs on it and compare with the same computation in C++.
#pragma once

#include <d3d9.h>

#include <array>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace effect_test {

using Vec4 = std::array<float, 4>;

// Executes a vs_1_1 or vs_2_0 token stream for a single vertex. The caller fills the inputs and
// constants, Run decodes one instruction after another, and the results land in the output members
// of the same struct. Outputs are not cleared first, so components the program leaves unwritten
// keep their earlier values; use a fresh struct when that matters. Streams it cannot interpret end
// in an exception, possibly after some outputs were written.
struct VertexRun {
    std::array<Vec4, 16> inputs{};     // v0..v15
    std::array<Vec4, 256> constants{}; // c0..c255, before the program's def values
    // Outputs
    Vec4 position{}, d0{}, d1{};
    std::array<Vec4, 8> texcoord{};
    float fog = 0, pointSize = 0;
};

inline void Run(const std::vector<DWORD>& tokens, VertexRun& run)
{
    std::array<Vec4, 12> r{};
    // A working copy, so def values override the caller's constants for this run only and
    // run.constants stays as it was.
    auto constants = run.constants;
    // Only version 2.0 instruction tokens carry their length, so the length checks below are
    // limited to it.
    bool v2 = tokens[0] == D3DVS_VERSION(2, 0);
    if (!v2 && tokens[0] != D3DVS_VERSION(1, 1)) throw std::runtime_error("bad version token");
    // The register type is split: bits 28 to 30 hold its low three bits and bits 11 and 12 the
    // upper two. For 0x90E40001 this gives type 1, an input, and the low 11 bits give register 1.
    auto regType = [](DWORD t) { return ((t >> 28) & 7) | ((t >> 8) & 0x18); };
    auto read = [&](DWORD t) {
        DWORD n = t & 0x7FF;
        Vec4 v;
        switch (regType(t)) {
        case D3DSPR_TEMP: v = r.at(n); break;
        case D3DSPR_INPUT: v = run.inputs.at(n); break;
        case D3DSPR_CONST: v = constants.at(n); break;
        default: throw std::runtime_error("unreadable register type");
        }
        Vec4 s;
        // Two bits per component, starting at bit 16, pick the source component: 0xE4 leaves xyzw
        // in order and 0xFF replicates w.
        for (int k = 0; k < 4; ++k) s[k] = v[(t >> (16 + 2 * k)) & 3];
        if (((t >> 24) & 0xF) == 1)
            for (float& f : s) f = -f;
        else if ((t >> 24) & 0xF)
            throw std::runtime_error("unknown source modifier");
        return s;
    };
    // Stores only the components whose mask bit, from bit 16 up, is set; a mask of 3 changes x and
    // y and keeps z and w.
    auto write = [&](DWORD t, const Vec4& value) {
        DWORD n = t & 0x7FF;
        Vec4* target;
        switch (regType(t)) {
        case D3DSPR_TEMP: target = &r.at(n); break;
        case D3DSPR_RASTOUT:
            if (n == 0) target = &run.position;
            else {
                // Fog and point size are single floats, so they take the x component and return
                // before the vector path, which needs a Vec4 target.
                float& f = n == 1 ? run.fog : run.pointSize;
                if (t & 0x10000) f = value[0];
                return;
            }
            break;
        case D3DSPR_ATTROUT: target = n == 0 ? &run.d0 : &run.d1; break;
        case D3DSPR_TEXCRDOUT: target = &run.texcoord.at(n); break;
        default: throw std::runtime_error("unwritable register type");
        }
        for (int k = 0; k < 4; ++k)
            if (t & (0x10000u << k)) (*target)[k] = value[k];
    };
    size_t i = 1;
    while (i < tokens.size()) {
        DWORD op = tokens[i] & 0xFFFF;
        if (op == 0xFFFF) return;
        DWORD length = (tokens[i] >> 24) & 0xF;
        auto src = [&](int k) { return read(tokens.at(i + 2 + k)); };
        DWORD dst = tokens.at(i + 1);
        // Operands are copied here before anything is written, so an instruction may use its
        // destination register as a source too.
        Vec4 a{}, b{}, c{}, out{};
        // Zero or more is the number of source operands after the destination. A negative value
        // marks a declaration and counts the tokens after its opcode: mov moves on by 3 tokens,
        // dcl by 3 and def by 6.
        int sources = 0;
        auto each = [&](auto f) {
            for (int k = 0; k < 4; ++k) out[k] = f(a[k], b[k], c[k]);
        };
        switch (op) {
        // Skipped without effect: inputs are found by register number, so the caller must place
        // them in the order the program declares.
        case D3DSIO_DCL: sources = -2; break;
        case D3DSIO_DEF: {
            Vec4 v;
            // The four values are stored as raw float bits, so they are copied bytewise instead of
            // converted from integers.
            std::memcpy(v.data(), &tokens.at(i + 2), 16);
            constants.at(dst & 0x7FF) = v;
            sources = -5;
            break;
        }
        case D3DSIO_MOV: sources = 1; a = src(0); out = a; break;
        case D3DSIO_ADD: sources = 2; a = src(0); b = src(1); each([](float x, float y, float) { return x + y; }); break;
        case D3DSIO_SUB: sources = 2; a = src(0); b = src(1); each([](float x, float y, float) { return x - y; }); break;
        case D3DSIO_MUL: sources = 2; a = src(0); b = src(1); each([](float x, float y, float) { return x * y; }); break;
        case D3DSIO_MAD: sources = 3; a = src(0); b = src(1); c = src(2); each([](float x, float y, float z) { return x * y + z; }); break;
        case D3DSIO_MIN: sources = 2; a = src(0); b = src(1); each([](float x, float y, float) { return x < y ? x : y; }); break;
        case D3DSIO_MAX: sources = 2; a = src(0); b = src(1); each([](float x, float y, float) { return x >= y ? x : y; }); break;
        case D3DSIO_SLT: sources = 2; a = src(0); b = src(1); each([](float x, float y, float) { return x < y ? 1.f : 0.f; }); break;
        case D3DSIO_SGE: sources = 2; a = src(0); b = src(1); each([](float x, float y, float) { return x >= y ? 1.f : 0.f; }); break;
        case D3DSIO_FRC: sources = 1; a = src(0); each([](float x, float, float) { return x - std::floor(x); }); break;
        // The scalar result fills all four components, and the write mask then selects where it
        // goes.
        case D3DSIO_DP3: sources = 2; a = src(0); b = src(1); out.fill(a[0] * b[0] + a[1] * b[1] + a[2] * b[2]); break;
        case D3DSIO_DP4: sources = 2; a = src(0); b = src(1); out.fill(a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]); break;
        // Scalar instructions read the replicated component (w) of their source.
        case D3DSIO_RCP: sources = 1; a = src(0); out.fill(a[3] == 0 ? INFINITY : 1 / a[3]); break;
        // The sign is dropped before the root, so w = -4 gives 0.5; zero gives infinity.
        case D3DSIO_RSQ: sources = 1; a = src(0); out.fill(a[3] == 0 ? INFINITY : 1 / std::sqrt(std::fabs(a[3]))); break;
        case D3DSIO_EXP: sources = 1; a = src(0); out.fill(std::exp2(a[3])); break;
        case D3DSIO_LOG: sources = 1; a = src(0); out.fill(a[3] == 0 ? -INFINITY : std::log2(std::fabs(a[3]))); break;
        case D3DSIO_EXPP: sources = 1; a = src(0);
            // For w = 2.5 this yields {4, 0.5, about 5.66, 1}: the power of the whole part, the
            // fraction, and the full power.
            out = {std::exp2(std::floor(a[3])), a[3] - std::floor(a[3]), std::exp2(a[3]), 1};
            break;
        case D3DSIO_LIT: {
            sources = 1;
            a = src(0);
            float power = std::fmax(-128.f, std::fmin(128.f, a[3]));
            // For x = 0.5, y = 0.25 and w = 2 the result is {1, 0.5, 0.0625, 1}. The third
            // component is zero unless both x and y are positive.
            out = {1, std::fmax(a[0], 0.f), (a[0] > 0 && a[1] > 0) ? std::pow(a[1], power) : 0.f, 1};
            break;
        }
        // With a = (_, d*d, d*d, _) and b = (_, 1/d, _, 1/d) this gives (1, d, d*d, 1/d), the
        // terms of distance attenuation.
        case D3DSIO_DST: sources = 2; a = src(0); b = src(1); out = {1, a[1] * b[1], a[2], b[3]}; break;
        // An unknown opcode cannot be skipped, because in version 1.1 nothing tells how many
        // tokens it occupies.
        default: throw std::runtime_error("instruction " + std::to_string(op) + " not interpreted");
        }
        if (sources >= 0) {
            write(dst, out);
            // The length excludes the instruction token itself, so it must equal one destination
            // plus the sources.
            if (v2 && length != static_cast<DWORD>(1 + sources)) throw std::runtime_error("bad instruction length");
            i += 2 + static_cast<size_t>(sources);
        } else {
            if (v2 && length != static_cast<DWORD>(-sources)) throw std::runtime_error("bad declaration length");
            i += 1 + static_cast<size_t>(-sources);
        }
    }
    throw std::runtime_error("no end token");
}

}  // namespace effect_test
