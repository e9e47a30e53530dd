// How a uniform's value lies in a shader's constant registers, the one layout
// that the code generator reads and the effect and the constant table write.
#include "effect/hlsl.h"

#include <algorithm>
#include <cstring>

namespace umbra::fx {

namespace {

float FloatAt(const uint8_t* at, BaseType base) {
    if (base == BaseType::Float) {
        float f;
        std::memcpy(&f, at, 4);
        return f;
    }
    INT v;
    std::memcpy(&v, at, 4);
    return base == BaseType::Bool ? (v != 0 ? 1.f : 0.f) : static_cast<float>(v);
}

INT IntAt(const uint8_t* at, BaseType base) {
    if (base == BaseType::Float) {
        float f;
        std::memcpy(&f, at, 4);
        return f == f ? static_cast<INT>(std::clamp(f, -2147483648.0f, 2147483520.0f)) : 0;
    }
    INT v;
    std::memcpy(&v, at, 4);
    return base == BaseType::Bool ? v != 0 : v;
}

// Walks the leaves of a value of type t: `leaf(element type, its first byte)`.
template <typename Leaf>
void EachLeaf(const Type& t, const uint8_t*& at, Leaf&& leaf) {
    Type element = t;
    element.arraySize = 0;
    for (int e = 0; e < std::max(1, t.arraySize); ++e) {
        if (element.base == BaseType::Struct) {
            for (const VarDecl& m : element.structDecl->members) EachLeaf(m.type, at, leaf);
            continue;
        }
        leaf(element, at);
        at += static_cast<size_t>(element.Components()) * 4;
    }
}

}  // namespace

void ValueToFloatRegisters(const Type& t, const uint8_t* value, std::span<float> registers) {
    std::fill(registers.begin(), registers.end(), 0.f);
    size_t reg = 0, count = registers.size() / 4;
    EachLeaf(t, value, [&](const Type& leaf, const uint8_t* at) {
        int columns = leaf.shape == Shape::Matrix ? leaf.cols : 1;
        int rows = leaf.shape == Shape::Matrix ? leaf.rows : leaf.cols;
        for (int c = 0; c < columns && reg < count; ++c, ++reg)
            for (int r = 0; r < rows; ++r) {
                size_t k =
                    leaf.shape == Shape::Matrix ? static_cast<size_t>(r * leaf.cols + c) : static_cast<size_t>(r);
                registers[reg * 4 + static_cast<size_t>(r)] = FloatAt(at + 4 * k, leaf.base);
            }
    });
}

void ValueToIntRegisters(const Type& t, const uint8_t* value, std::span<INT> registers) {
    std::fill(registers.begin(), registers.end(), 0);
    size_t reg = 0, count = registers.size() / 4;
    EachLeaf(t, value, [&](const Type& leaf, const uint8_t* at) {
        if (reg >= count || leaf.shape == Shape::Matrix) return;
        INT* r = &registers[reg++ * 4];
        for (int k = 0; k < leaf.cols; ++k) r[k] = IntAt(at + 4 * k, leaf.base);
        // A scalar is a loop's count: it starts at 0 and steps by 1.
        if (leaf.cols == 1) r[2] = 1;
    });
}

}  // namespace umbra::fx
