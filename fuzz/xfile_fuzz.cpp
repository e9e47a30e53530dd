// Fuzz target for the .x reader: any bytes go through the header check,
// decompression, tokenizing and parsing; a parsed mesh must be consistent.
#include "xfile/xfile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    umbra::d3dx::xfile::MeshData mesh;
    const auto bytes = std::span(reinterpret_cast<const std::byte*>(data), size);
    if (FAILED(umbra::d3dx::xfile::ParseXFile(bytes, mesh))) return 0;
    // What the mesh builder relies on.
    if (mesh.indices.size() != mesh.attributes.size() * 3 || mesh.materials.empty()) std::abort();
    for (uint32_t i : mesh.indices)
        if (i >= mesh.positions.size()) std::abort();
    for (DWORD a : mesh.attributes)
        if (a >= mesh.materials.size()) std::abort();
    return 0;
}
