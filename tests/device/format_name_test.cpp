// Format names with and without the prefix, and the unknown value.
#include "device/format_name.h"

#include <gtest/gtest.h>

// Runs a table of formats through FormatName twice, with the prefix flag true and then false, and
// compares the returned text by content.
TEST(FormatName, NamesWithAndWithoutPrefix) {
    struct Case {
        D3DFORMAT format;
        const char* full;
        const char* bare;
    };
    // D3DFMT_UNKNOWN has a name like other formats; the last two rows have none and give the same
    // text for both flags.
    const Case cases[] = {
        {D3DFMT_D24S8, "D3DFMT_D24S8", "D24S8"},
        {D3DFMT_X8R8G8B8, "D3DFMT_X8R8G8B8", "X8R8G8B8"},
        {D3DFMT_UNKNOWN, "D3DFMT_UNKNOWN", "UNKNOWN"},
        {D3DFMT_DXT5, "D3DFMT_DXT5", "DXT5"},
        {D3DFMT_CxV8U8, "D3DFMT_CxV8U8", "CxV8U8"},
        {D3DFMT_D32F_LOCKABLE, "Unknown format", "Unknown format"},
        {static_cast<D3DFORMAT>(12345), "Unknown format", "Unknown format"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(FormatName(c.format, true), c.full);
        EXPECT_STREQ(FormatName(c.format, false), c.bare);
    }
}
