// Growable array: doubling growth from 16 slots, bytewise equality for values.
#include "grow_array.h"

#include <cstdlib>
#include <cstring>

// Keeps fixed-width slots in one heap block that Append enlarges and the destructor frees. The
// kind fixed here decides whether a slot holds a copy of the element's bytes or the pointer
// itself, and Append, ElementAt and Includes branch on it.
CGrowArray::CGrowArray(GrowArrayKind kind, UINT elementSize)
    : kind(kind), buffer(nullptr), stride(kind == GROW_BY_POINTER ? static_cast<UINT>(sizeof(void*)) : elementSize),
      length(0), reserved(0) {}

CGrowArray::~CGrowArray() { std::free(buffer); }

HRESULT CGrowArray::Append(void* element) {
    if (stride == 0) return E_FAIL;
    if (buffer == nullptr || length + 1 > reserved) {
        // Capacity runs 16, 32, 64: the 17th append moves the elements to a block of 32 slots. For
        // by-value arrays that ends the life of addresses ElementAt returned earlier.
        const UINT capacity = reserved == 0 ? 16 : reserved * 2;
        auto* grown = static_cast<BYTE*>(std::malloc(static_cast<size_t>(capacity) * stride));
        if (grown == nullptr) return E_OUTOFMEMORY;
        if (buffer != nullptr) {
            std::memcpy(grown, buffer, static_cast<size_t>(length) * stride);
            std::free(buffer);
        }
        buffer = grown;
        reserved = capacity;
    }
    BYTE* slot = buffer + static_cast<size_t>(length) * stride;
    if (kind == GROW_BY_POINTER)
        std::memcpy(slot, &element, sizeof element);
    else
        std::memcpy(slot, element, stride);
    ++length;
    return S_OK;
}

void* CGrowArray::ElementAt(UINT index) const {
    BYTE* slot = buffer + static_cast<size_t>(index) * stride;
    if (kind == GROW_BY_VALUE) return slot;
    void* stored;
    std::memcpy(&stored, slot, sizeof stored);
    return stored;
}

bool CGrowArray::Includes(const void* element) const {
    for (UINT i = 0; i < length; ++i) {
        if (kind == GROW_BY_POINTER) {
            if (ElementAt(i) == element) return true;
        } else if (std::memcmp(buffer + static_cast<size_t>(i) * stride, element, stride) == 0) {
            return true;
        }
    }
    return false;
}
