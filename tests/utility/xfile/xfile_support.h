// Helpers for the .x tests: reading fixture files, writing the encodings that
// no openly licensed file has (64-bit-float binary, compressed text), and
// comparing parsed meshes.
#pragma once

#include "xfile/xfile.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace xtest {

using Bytes = std::vector<std::byte>;

// A file that cannot be opened fails the test through EXPECT_TRUE but does not stop it: the caller
// then gets an empty buffer.
inline Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << "missing test file " << path;
    std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Bytes bytes(chars.size());
    if (!chars.empty()) std::memcpy(bytes.data(), chars.data(), chars.size());
    return bytes;
}

// The files by other writers sit beside the checkout, not in it; a checkout
// without them skips the tests that read them rather than failing them.
inline bool haveSharedFiles() {
    return std::filesystem::is_directory(std::string(UMBRA_SHARED_TESTDATA_DIR) + "/xfiles");
}
// A macro because GTEST_SKIP returns from the function it stands in, so it has to be used directly
// in the test body, before the first read.
#define SKIP_WITHOUT_SHARED_FILES() \
    if (!xtest::haveSharedFiles()) GTEST_SKIP() << "no shared test files at " UMBRA_SHARED_TESTDATA_DIR

inline std::string SharedFile(const char* name) { return std::string(UMBRA_SHARED_TESTDATA_DIR) + "/xfiles/" + name; }

// Exactly the text's bytes with no terminator, so the parser has only the size to stop at.
inline Bytes BytesOf(std::string_view text) {
    Bytes b(text.size());
    if (!text.empty()) std::memcpy(b.data(), text.data(), text.size());
    return b;
}

// Low byte first. Callers keep v within 16 bits, since higher bits are dropped.
inline void Put16(Bytes& out, uint32_t v) {
    out.push_back(std::byte(v & 0xff));
    out.push_back(std::byte(v >> 8));
}
inline void Put32(Bytes& out, uint32_t v) {
    Put16(out, v & 0xffff);
    Put16(out, v >> 16);
}

// The same binary file with every float list widened to 64-bit floats.
inline Bytes WidenBinaryFloats(const Bytes& in) {
    // The first 16 bytes are the header, which the input must hold in full; its last four
    // characters give the float size.
    Bytes out(in.begin(), in.begin() + 16);
    std::memcpy(out.data() + 12, "0064", 4);
    size_t at = 16;
    auto get32 = [&](size_t p) {
        uint32_t v;
        std::memcpy(&v, in.data() + p, 4);
        return v;
    };
    // Walks whole tokens: a two-byte little-endian code, then a payload whose length depends on
    // the code. Everything except float lists is copied unchanged.
    while (at < in.size()) {
        const uint32_t code = uint32_t(in[at]) | uint32_t(in[at + 1]) << 8;
        size_t length = 2;
        switch (code) {
        case 1:
        case 2: length += 4 + get32(at + 2); break;
        case 3: length += 4; break;
        case 5: length += 16; break;
        case 6: length += 4 + 4 * size_t(get32(at + 2)); break;
        // A list of n floats grows from 6 + 4n to 6 + 8n bytes, so three floats go from 18 bytes
        // to 30. The count stays the same, and widening is exact, so the parsed values can be
        // compared for equality.
        case 7: {
            const uint32_t n = get32(at + 2);
            Put16(out, 7);
            Put32(out, n);
            for (uint32_t i = 0; i < n; ++i) {
                float f;
                std::memcpy(&f, in.data() + at + 6 + 4 * i, 4);
                const double d = f;
                const auto* p = reinterpret_cast<const std::byte*>(&d);
                out.insert(out.end(), p, p + 8);
            }
            at += 6 + 4 * size_t(n);
            // Continues the while loop, past the plain copy below, as this token is already
            // written.
            continue;
        }
        default: break;
        }
        out.insert(out.end(), in.begin() + at, in.begin() + at + length);
        at += length;
    }
    return out;
}

// The body of an uncompressed file packed as MSZIP blocks of blockSize bytes,
// each block deflated with the data before it as its dictionary.
inline Bytes Compress(const Bytes& in, const char* format, size_t blockSize) {
    // The header stays uncompressed, and the size stored after it counts those 16 bytes too.
    // blockSize must not exceed 65535, because each block stores its length in 16 bits.
    Bytes out(in.begin(), in.begin() + 16);
    std::memcpy(out.data() + 8, format, 4);
    Put32(out, static_cast<uint32_t>(in.size()));
    for (size_t start = 16; start < in.size(); start += blockSize) {
        const size_t n = std::min(blockSize, in.size() - start);
        z_stream z{};
        // Negative window bits give raw deflate data, without the zlib header and checksum.
        deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        // At most the 32768 bytes deflate can look back on, never the header. With blocks of 700,
        // the second starts at 716 and gets 700 bytes; the first gets none.
        const size_t dict = std::min<size_t>(start - 16, 32768);
        if (dict) deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(in.data() + start - dict), dict);
        std::vector<Bytef> packed(deflateBound(&z, n) + 16);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<std::byte*>(in.data() + start));
        z.avail_in = static_cast<uInt>(n);
        z.next_out = packed.data();
        z.avail_out = static_cast<uInt>(packed.size());
        EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
        const size_t packedSize = packed.size() - z.avail_out;
        deflateEnd(&z);
        Put16(out, static_cast<uint32_t>(n));
        // The packed size includes the two signature bytes that follow.
        Put16(out, static_cast<uint32_t>(packedSize + 2));
        out.push_back(std::byte{'C'});
        out.push_back(std::byte{'K'});
        const auto* p = reinterpret_cast<const std::byte*>(packed.data());
        out.insert(out.end(), p, p + packedSize);
    }
    return out;
}

// Geometry must match exactly, while materials get a small tolerance. The ASSERT leaves only this
// function, so the calling test goes on.
inline void ExpectSameMesh(const umbra::d3dx::xfile::MeshData& a, const umbra::d3dx::xfile::MeshData& b) {
    EXPECT_EQ(a.positions, b.positions);
    EXPECT_EQ(a.normals, b.normals);
    EXPECT_EQ(a.texcoords, b.texcoords);
    EXPECT_EQ(a.colors, b.colors);
    EXPECT_EQ(a.indices, b.indices);
    EXPECT_EQ(a.attributes, b.attributes);
    ASSERT_EQ(a.materials.size(), b.materials.size());
    for (size_t i = 0; i < a.materials.size(); ++i) {
        // Text files round colours to six decimals.
        const float* x = &a.materials[i].material.Diffuse.r;
        const float* y = &b.materials[i].material.Diffuse.r;
        // Reads D3DMATERIAL9 as a run of floats from Diffuse to Power, which is last at k = 16.
        for (size_t k = 0; k < sizeof(D3DMATERIAL9) / sizeof(float); ++k) EXPECT_NEAR(x[k], y[k], 1e-4f) << k;
        EXPECT_EQ(a.materials[i].texture, b.materials[i].texture);
    }
}

}  // namespace xtest
