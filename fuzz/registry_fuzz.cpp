// Fuzz target for the registry's text store: any text parses, and what it
// holds is well formed (key paths in their normal form, values typed and
// terminated as RegQueryValueExA hands them out).
#include "kernel/registry_store.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace registry = umbra::win32::registry;
    const registry::Store store = registry::ParseStore(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const auto& [key, values] : store) {
        if (registry::NormalKey(key) != key) std::abort();
        for (const auto& [name, value] : values) {
            if (registry::Lower(name) != name) std::abort();
            if (value.type == REG_DWORD && value.bytes.size() != 4) std::abort();
            if (value.type == REG_SZ && (value.bytes.empty() || value.bytes.back() != '\0')) std::abort();
        }
    }
    return 0;
}
