// The bounded 8-bit text copy.
#include "media_lookup.h"

#include <cstring>

// Copies at most size - 1 characters, terminates the result, and still returns S_OK when cutting a
// longer source.
HRESULT CopyTextBounded(char* dest, const char* src, int size)
{
    if (dest == nullptr || src == nullptr || size < 1)
        return E_INVALIDARG;
    std::strncpy(dest, src, static_cast<size_t>(size));
    dest[size - 1] = '\0';
    return S_OK;
}
