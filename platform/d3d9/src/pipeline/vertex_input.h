// Vertex fetch: the elements of a draw's vertex layout (from its declaration,
// or from its flexible vertex format), read from the streams as float4s.
#pragma once

#include "pipeline.h"

#include <vector>

namespace umbra::d3d9 {

struct InputElement {
    const uint8_t* data;  // the stream's bytes from its offset on
    size_t size;
    UINT stride;
    UINT offset;
    BYTE type;  // D3DDECLTYPE
    BYTE usage;
    BYTE usageIndex;
};

struct InputLayout {
    std::vector<InputElement> elements;
    bool pretransformed = false;  // an XYZRHW / POSITIONT position

    // The element of a usage, or null.
    const InputElement* Find(BYTE usage, BYTE index) const;
};

// Declaration elements of a flexible vertex format, in stream 0; false for a
// format that cannot be read (a bad position type, or too many texture sets).
bool DeclarationFromFvf(DWORD fvf, std::vector<D3DVERTEXELEMENT9>& out);

InputLayout BuildInputLayout(const PipelineState& state, const DrawInput& input);

// Reads one element of a vertex; missing components read (0, 0, 0, 1), and
// bytes outside the stream read as zero.
void FetchElement(const InputElement& e, uint32_t vertex, float out[4]);

// Writes the first `components` of `v` as an element of `type` at `p`;
// the float types leave their further components as they were, the packed
// ones take them from `v` too. Colours and normalised types are clamped.
void StoreElement(BYTE type, const float v[4], int components, uint8_t* p);

}  // namespace umbra::d3d9
