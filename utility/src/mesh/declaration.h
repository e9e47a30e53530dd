// Vertex declarations of meshes: their elements, the size of one vertex, and
// reading and writing one element of a vertex as four floats.
#pragma once

#include <d3dx9mesh.h>

#include "umbra/decl_type_size.h"

#include <cstddef>
#include <span>
#include <vector>

namespace umbra::d3dx {

// The elements before D3DDECL_END. Empty when the declaration is null, has no
// end within MAX_FVF_DECL_SIZE entries, or holds an element a mesh cannot
// keep: a stream other than 0, an unknown type, usage or method, a usage
// given twice, or an element that overlaps another.
std::vector<D3DVERTEXELEMENT9> MeshDeclaration(const D3DVERTEXELEMENT9* declaration);

// The bytes of one vertex: the end of the element that ends last.
UINT VertexSize(std::span<const D3DVERTEXELEMENT9> elements);

const D3DVERTEXELEMENT9* FindElement(std::span<const D3DVERTEXELEMENT9> elements, BYTE usage, BYTE usageIndex);

// Element types that ReadElement and WriteElement convert: the float types
// and D3DCOLOR.
bool IsConvertibleType(BYTE type);

// The element's value in x, y, z, w; components the type lacks read (0, 0, 0, 1).
// D3DCOLOR reads as (red, green, blue, alpha) in 0..1, as a vertex shader sees it.
D3DXVECTOR4 ReadElement(const std::byte* vertex, const D3DVERTEXELEMENT9& element);
// Writes as many components as the type holds; a type ReadElement cannot
// convert is left untouched.
void WriteElement(std::byte* vertex, const D3DVERTEXELEMENT9& element, const D3DXVECTOR4& value);

// Copies count vertices between two layouts, element by element matched by
// usage and usage index. Elements of the same type are copied as bytes,
// convertible ones converted; the rest of each destination vertex is zero.
void ConvertVertices(std::span<const D3DVERTEXELEMENT9> from, UINT fromSize, const std::byte* src,
                     std::span<const D3DVERTEXELEMENT9> to, UINT toSize, std::byte* dst, size_t count);

// True when every element of `to` that has a match in `from` can be copied or converted.
bool CanConvert(std::span<const D3DVERTEXELEMENT9> from, std::span<const D3DVERTEXELEMENT9> to);

}  // namespace umbra::d3dx
