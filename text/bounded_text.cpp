// The bounded 8-bit text copy and append.
#include "bounded_text.h"

#include <cstring>

HRESULT CopyTextBounded(char* dest, const char* src, int size) {
    if (dest == nullptr || src == nullptr || size < 1) return E_INVALIDARG;
    std::strncpy(dest, src, static_cast<size_t>(size));
    // strncpy writes no terminator when src has size characters or more; with size 4, "hello"
    // becomes "hel".
    dest[size - 1] = '\0';
    return S_OK;
}

void AppendTextBounded(char* dest, const char* src, int size) {
    if (dest == nullptr || src == nullptr || size < 1) return;
    const size_t used = std::strlen(dest);
    // No room left; returning here also keeps the unsigned count below from wrapping.
    if (used + 1 >= static_cast<size_t>(size)) return;
    std::strncat(dest, src, static_cast<size_t>(size) - 1 - used);
}
