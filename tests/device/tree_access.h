// Reading the enumeration tree in tests: records by index, lists as vectors.
#pragma once

#include "device/device_enumerator.h"

#include <vector>

// Typed views of the enumerator's untyped arrays: each helper casts a stored pointer without a
// check, so the caller must name the true element type. Values copies the elements; the others
// hand out pointers to the stored records themselves.
template <typename T>
std::vector<T> Values(const CGrowArray* list) {
    std::vector<T> out;
    for (UINT i = 0; i < list->Length(); ++i) out.push_back(*static_cast<T*>(list->ElementAt(i)));
    return out;
}

inline AdapterRecord* AdapterAt(const CDeviceEnumerator& e, UINT i) {
    return static_cast<AdapterRecord*>(e.adapters->ElementAt(i));
}
inline DeviceRecord* DeviceAt(const AdapterRecord* a, UINT i) {
    return static_cast<DeviceRecord*>(a->devices->ElementAt(i));
}
inline FormatCombo* ComboAt(const DeviceRecord* d, UINT i) {
    return static_cast<FormatCombo*>(d->combos->ElementAt(i));
}
