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

void ValueToFloatRegisters(const Type& t, const uint8_t* value, std::span<float> registers, bool rowMajor) {
    std::fill(registers.begin(), registers.end(), 0.f);
    size_t reg = 0, count = registers.size() / 4;
    EachLeaf(t, value, [&](const Type& leaf, const uint8_t* at) {
        bool matrix = leaf.shape == Shape::Matrix;
        // Each register holds a column (or with rowMajor a row) of a matrix, or a whole vector.
        int lines = matrix ? (rowMajor ? leaf.rows : leaf.cols) : 1;
        int length = matrix ? (rowMajor ? leaf.cols : leaf.rows) : leaf.cols;
        for (int line = 0; line < lines && reg < count; ++line, ++reg)
            for (int k = 0; k < length; ++k) {
                size_t index = !matrix    ? static_cast<size_t>(k)
                               : rowMajor ? static_cast<size_t>(line * leaf.cols + k)
                                          : static_cast<size_t>(k * leaf.cols + line);
                registers[reg * 4 + static_cast<size_t>(k)] = FloatAt(at + 4 * index, leaf.base);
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

void ValueToBoolRegisters(const Type& t, const uint8_t* value, std::span<BOOL> registers) {
    std::fill(registers.begin(), registers.end(), FALSE);
    size_t reg = 0;
    EachLeaf(t, value, [&](const Type& leaf, const uint8_t* at) {
        for (int k = 0; k < leaf.Components() && reg < registers.size(); ++k)
            registers[reg++] = FloatAt(at + 4 * static_cast<size_t>(k), leaf.base) != 0;
    });
}

int RegistersOf(const Type& t, bool rowMajor) {
    Type element = t;
    element.arraySize = 0;
    int one = 0;
    if (element.base == BaseType::Struct)
        for (const VarDecl& m : element.structDecl->members) one += RegistersOf(m.type, rowMajor);
    else
        one = element.shape == Shape::Matrix ? (rowMajor ? element.rows : element.cols) : 1;
    return one * std::max(1, t.arraySize);
}

}  // namespace umbra::fx
