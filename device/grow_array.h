// Growable array of fixed-width elements, the one container of the device
// enumeration: by value (bytes copied into one contiguous buffer) or by pointer
// (the pointer itself stored; what it points to is never owned).
#pragma once

#include <windows.h>

enum GrowArrayKind {
    GROW_BY_VALUE = 0,
    GROW_BY_POINTER = 1,
};

class CGrowArray {
public:
    // For GROW_BY_POINTER the element size is ignored: slots are pointer-wide.
    CGrowArray(GrowArrayKind kind, UINT elementSize);
    ~CGrowArray();
    CGrowArray(const CGrowArray&) = delete;
    CGrowArray& operator=(const CGrowArray&) = delete;

    // S_OK, E_FAIL for a zero-width by-value array, E_OUTOFMEMORY when the
    // buffer cannot grow; a failed append changes nothing.
    HRESULT Append(void* element);
    // By value: the element's address inside the buffer; by pointer: the
    // stored pointer. No bounds check: the index must be below Length().
    void* ElementAt(UINT index) const;
    UINT Length() const { return length; }
    bool Includes(const void* element) const;
    // Empties the array but keeps the buffer for the next fill.
    void RemoveAll() { length = 0; }

    GrowArrayKind kind;
    BYTE* buffer;
    UINT stride;
    UINT length;
    UINT reserved;
};

// Element `index` of `list` as the type it was stored as.
template <typename T>
T* ElementAs(const CGrowArray* list, UINT index) {
    return static_cast<T*>(list->ElementAt(index));
}
