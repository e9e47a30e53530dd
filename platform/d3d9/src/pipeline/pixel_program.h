// Pixel programs: pixel shader bytecode (2.0, 2.x, 3.0) translated once into
// a flat sequence of steps that each work on one component of a whole block
// of pixels, two rows of a quad's width in SIMD lanes (pixel_program_lanes.h
// runs them). Swizzles, write masks and register numbers are resolved here
// into slots of the block's register file, constants read without an index
// become slots filled once per block run, and flow control becomes jumps
// between steps, with lanes masked where the program's flow differs from
// pixel to pixel.
#pragma once

#include "shader_code.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace umbra::d3d9 {

enum class PixelOp : uint8_t {
    // Arithmetic on one component: d = f(s0, s1, s2).
    kMov,
    kNeg,
    kAbs,
    kNegAbs,
    kAdd,
    kSub,
    kMul,
    kMad,  // s0 · s1 + s2
    kLrp,  // s0 · (s1 - s2) + s2
    kCmp,  // s0 >= 0 ? s1 : s2
    kMin,
    kMax,
    kSat,  // clamped to [0, 1]
    kRcp,
    kRsq,       // 1 / sqrt(|s0|)
    kNrmScale,  // s0 > 0 ? 1 / sqrt(s0) : 0, the factor of nrm
    kExp,       // 2^s0
    kLog,       // log2 |s0|
    kPow,       // |s0|^s1
    kFrc,
    kSin,
    kCos,
    kDsx,  // the change across the quad's columns
    kDsy,  // the change across its rows
    // Masks, held in slots as all-ones or zero lanes.
    kCompare,          // d = s0 <comparison aux> s1
    kSelect,           // d = exec ? s0 : d
    kSelectPredicate,  // d = exec and (s1, inverted when aux) ? s0 : d
    kSetp,             // d = exec ? (s0 <comparison aux> s1) : d
    // Reads through aL: d = constant or input register (aL + s0), component aux.
    kLoadConstant,
    kLoadInput,
    // Texture fetches of sampler aux into d..d+3 from coordinates s0..s3;
    // `x` names the mode, and for kTextureGradients four slots of gradients.
    kTexture,
    kKill,  // lanes of exec where any of s0..s(aux-1) is below zero are discarded
    // Flow: `x` is a step index.
    kIf,        // if boolean constant aux is false, go to x
    kIfMask,    // exec &= s0 (inverted when aux); where no lane remains, go to x
    kElse,      // go to x (after a kIf's true side)
    kElseMask,  // exec = the if's lanes without its condition; where none, go to x
    kEndifMask,
    kLoop,  // aux: the integer constant; with aL when s0 is 1; x: past the loop's end
    kEndLoop,
    kBreak,
    kBreakMask,  // lanes of exec where s0 (inverted when aux) leave the loop
    kCall,       // go to x, coming back after the call
    kCallIf,     // the same when boolean constant aux is true
    kCallMask,   // the same with exec &= s0 (inverted when aux), skipped when no lane remains
    kRet,
    kEnd,
};

// How a kTexture step finds its level of detail.
enum class TextureMode : uint8_t {
    kImplicit,   // from the quad's derivatives of the coordinates
    kBias,       // the same plus the coordinates' w
    kProjected,  // the coordinates divided by their w first
    kLevel,      // the coordinates' w
    kGradients,  // from the derivatives in slots x..x+3 (d/dx of u, v, d/dy of u, v)
};

struct PixelStep {
    PixelOp op;
    uint8_t aux = 0;
    uint16_t d = 0;
    uint16_t s[4] = {0, 0, 0, 0};
    uint16_t x = 0;
};

// One component of a pixel input: the semantic it is interpolated from and
// the component of that semantic (packed declarations start at their mask's
// first component).
struct PixelInputSlot {
    uint16_t slot;
    uint8_t usage, usageIndex;
    uint8_t component;
    bool color;  // a colour: flat under D3DSHADE_FLAT, clamped to [0, 1] before 3.0
};

// A slot filled before every run: a constant register's component (with its
// source modifier applied), or a literal when `reg` is kLiteral.
struct PixelConstantSlot {
    static constexpr uint16_t kLiteral = 0xFFFF;
    uint16_t slot;
    uint16_t reg;
    uint8_t component;
    SourceModifier modifier;
    float literal;
};

struct PixelProgram {
    ShaderCode code;
    std::vector<PixelStep> steps;
    unsigned slotCount = 0;
    // Inputs, colours first; the inputs of register r (v# of 3.0; v0, v1 and
    // then t0-t7 before it) are slots 4r..4r+3 (see kInputSlots).
    std::vector<PixelInputSlot> inputs;
    unsigned colorInputs = 0;  // the first this many of `inputs` are colours
    std::vector<PixelConstantSlot> constants;
    int positionSlot = -1;  // vPos x, y in this slot and the next
    int faceSlot = -1;      // vFace
    int colorSlot = -1;     // oC0 r, g, b, a in this slot and the three after
    int depthSlot = -1;     // oDepth
    bool kills = false;
    bool depthWritten = false;             // the pixel's depth is oDepth, not the interpolated one
    bool masked = false;                   // some lanes may run other steps than others
    std::vector<uint16_t> zeroSlots;       // slots that may be read before the program writes them
    std::array<DWORD, 16> samplerTypes{};  // D3DSTT_* of each declared sampler, 0 when undeclared
};

constexpr unsigned kInputSlots = 40;  // ten input registers of four components

// The constant registers a pixel program reads: the device's, with the
// program's def, defi and defb in their place.
struct PixelConstants {
    float f[224][4];
    int i[16][4];
    BOOL b[16];
};

// Checks pixel shader bytecode (versions 2.0, 2.x and 3.0) and translates it.
// Returns null, with a reason in *error, for anything invalid.
std::shared_ptr<const PixelProgram> CompilePixelProgram(std::span<const DWORD> tokens, std::string* error);

}  // namespace umbra::d3d9
