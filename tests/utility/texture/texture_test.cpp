// Textures from image files: format choice, size and mip chain, texel values
// for each decoder (stb_image formats and our DDS reader), and clean failures.
#include <d3dx9.h>

#include "../mesh/fake_device.h"
#include "image_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A 5x3 test picture as RGBA bytes: distinct colours, alpha varying per texel.
std::vector<unsigned char> Picture(int channels) {
    // With three channels the alpha byte is dropped, so one formula serves both layouts. For i
    // from 0 to 14 no value leaves the byte range: red ends at 238, green at 129, blue at 110 and
    // alpha at 114.
    std::vector<unsigned char> rgba;
    for (int i = 0; i < 15; ++i) {
        const unsigned char texel[4] = {static_cast<unsigned char>(i * 17), static_cast<unsigned char>(255 - i * 9),
                                        static_cast<unsigned char>(i * 5 + 40), static_cast<unsigned char>(100 + i)};
        rgba.insert(rgba.end(), texel, texel + channels);
    }
    return rgba;
}

// Repeats Picture's formulas as the packed ARGB value a loaded level should hold, so the two must
// change together. Without alpha the top byte is 0xFF. Texel 1 is 17, 246, 45, which packs to
// 0xFF11F62D, or to 0x6511F62D with its alpha of 101.
uint32_t ExpectedTexel(int i, bool alpha) {
    return (alpha ? uint32_t(100 + i) << 24 : 0xFF000000u) | uint32_t(i * 17) << 16 | uint32_t(255 - i * 9) << 8 |
           uint32_t(i * 5 + 40);
}

// The block-compressed cases set just flags and fourCC; aggregate initialization leaves the bit
// count and masks at zero.
struct DdsPixelFormat {
    uint32_t flags, fourCC, bits, r, g, b, a;
};

// Lays out the 4-byte magic, a 124-byte header and then the data as given. The data length is not
// checked against the size or format, so a caller that wants a valid file must supply enough.
Bytes Dds(UINT w, UINT h, const DdsPixelFormat& pf, const Bytes& data) {
    Bytes out(128, 0);
    std::memcpy(out.data(), "DDS ", 4);
    // Offsets count from the end of the magic: put(12, w) writes bytes 16 to 19 of the file.
    // Fields that are not put keep the zero they were filled with.
    auto put = [&](size_t at, uint32_t v) { std::memcpy(out.data() + 4 + at, &v, 4); };
    put(0, 124);
    put(4, 0x1007);
    put(8, h);
    put(12, w);
    put(72, 32);
    put(76, pf.flags);
    put(80, pf.fourCC);
    put(84, pf.bits);
    put(88, pf.r);
    put(92, pf.g);
    put(96, pf.b);
    put(100, pf.a);
    put(104, 0x1000);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// Each test gets its own fake device, and TearDown drops the fixture's reference to it. A test
// must release its textures first; one that returns early from a failed ASSERT with a texture in
// hand reports a second failure here.
class TextureTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(device_->Release(), 0u) << "a texture still holds the device"; }

    // Names no format, so the loader's own choice can be tested. A wrong result code is an EXPECT
    // failure and does not stop the test, which is why callers check the pointer before using it.
    // The caller owns the returned reference.
    fake::Texture* Load(const Bytes& file, HRESULT expected = S_OK) {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(D3DXCreateTextureFromFileInMemory(device_, file.data(), static_cast<UINT>(file.size()), &texture),
                  expected);
        return static_cast<fake::Texture*>(texture);
    }

    // The same in a format asked for, which a file of blocks is decoded into.
    fake::Texture* LoadAs(const Bytes& file, D3DFORMAT format) {
        IDirect3DTexture9* texture = nullptr;
        // The zero colour key turns keying off, and D3DX_DEFAULT leaves the size and mip count to
        // the loader.
        EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(
                      device_, file.data(), static_cast<UINT>(file.size()), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                      format, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &texture),
                  S_OK);
        return static_cast<fake::Texture*>(texture);
    }

    fake::Device* device_ = new fake::Device;
};

}  // namespace

TEST_F(TextureTest, EachImageFormatGivesItsSizeFullChainAndFormat) {
    struct Case {
        const char* name;
        Bytes file;
        // exact is false for the JPEG, whose lossy coding changes texel values; its size, format
        // and mip chain are still checked.
        bool alpha, exact;
    };
    std::vector<Case> cases;
    for (int channels : {3, 4}) {
        const auto rgba = Picture(channels);
        Bytes png, bmp, tga;
        // The PNG writer takes a row stride in bytes, 15 or 20 here, while the BMP and TGA writers
        // assume tightly packed rows.
        stbi_write_png_to_func(Append, &png, 5, 3, channels, rgba.data(), 5 * channels);
        stbi_write_bmp_to_func(Append, &bmp, 5, 3, channels, rgba.data());
        stbi_write_tga_to_func(Append, &tga, 5, 3, channels, rgba.data());
        const bool alpha = channels == 4;
        cases.push_back({"png", png, alpha, true});
        cases.push_back({"bmp", bmp, alpha, true});
        cases.push_back({"tga", tga, alpha, true});
    }
    Bytes jpg;
    stbi_write_jpg_to_func(Append, &jpg, 5, 3, 3, Picture(3).data(), 95);
    cases.push_back({"jpg", jpg, false, false});
    // stb_image_write has no PPM writer, so the file is built by hand: a text header, one newline,
    // then raw RGB bytes.
    Bytes ppm = {'P', '6', ' ', '5', ' ', '3', ' ', '2', '5', '5', '\n'};
    const auto rgb = Picture(3);
    ppm.insert(ppm.end(), rgb.begin(), rgb.end());
    cases.push_back({"ppm", ppm, false, true});

    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.alpha ? " with alpha" : ""));
        fake::Texture* t = Load(c.file);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->format, c.alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8);
        EXPECT_EQ(t->pool, D3DPOOL_MANAGED);
        ASSERT_EQ(t->GetLevelCount(), 3u);  // 5x3, 2x1, 1x1
        // Each level halves the one before, rounding down but not below 1: 5 gives 2 then 1, and 3
        // gives 1 then 1.
        EXPECT_EQ(t->sizes[0], std::make_pair(5u, 3u));
        EXPECT_EQ(t->sizes[1], std::make_pair(2u, 1u));
        EXPECT_EQ(t->sizes[2], std::make_pair(1u, 1u));
        if (c.exact) {
            // The index runs left to right from the top row, so a picture loaded upside down or
            // with red and blue swapped fails here.
            for (int i = 0; i < 15; ++i) ASSERT_EQ(t->texels[0][i], ExpectedTexel(i, c.alpha)) << i;
        }
        t->Release();
    }
}

TEST_F(TextureTest, MipLevelsAreRoundedBoxAverages) {
    // 4x2 ARGB: level 1 is 2x1, each the mean of a 2x2 block; level 2 the mean of those.
    const Bytes texels = {0, 0, 0, 255, 4, 0, 0, 255, 8, 0, 0, 255, 12, 0, 0, 255,
                          1, 0, 0, 255, 5, 0, 0, 255, 9, 0, 0, 0,   13, 0, 0, 0};
    fake::Texture* t = Load(Dds(4, 2, {0x41, 0, 32, 0xff0000, 0xff00, 0xff, 0xff000000}, [&] {
        Bytes bgra;
        // The table above is in R, G, B, A order. The masks describe a little-endian ARGB word,
        // whose bytes in the file are B, G, R, A, so red and blue trade places.
        for (size_t i = 0; i < texels.size(); i += 4)
            bgra.insert(bgra.end(), {texels[i + 2], texels[i + 1], texels[i], texels[i + 3]});
        return bgra;
    }()));
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->GetLevelCount(), 3u);
    EXPECT_EQ(t->texels[1][0], 0xFF000000u | 3u << 16);   // (0 + 4 + 1 + 5) / 4 rounded = 3 (2.5 up)
    // Colour is not weighted by alpha: the transparent 9 and 13 count in full. Weighting would
    // give (8 + 12) / 2 = 10.
    EXPECT_EQ(t->texels[1][1], 0x80000000u | 11u << 16);  // (8 + 12 + 9 + 13) / 4 = 10.5 -> 11; alpha 127.5 -> 128
    // This level comes from the rounded level 1, not from the base: alpha is (255 + 128) / 2 =
    // 191.5, up to 192 or 0xC0. Averaging all eight base texels would give 191.25 and so 0xBF.
    EXPECT_EQ(t->texels[2][0], 0xC0000000u | 7u << 16);
    t->Release();
}

TEST_F(TextureTest, DdsTexelsDecode) {
    struct Case {
        const char* name;
        UINT w, h;
        DdsPixelFormat pf;
        Bytes data;
        D3DFORMAT format;
        std::vector<std::pair<int, uint32_t>> texels;  // (index, ARGB)
    };
    const uint32_t dxt1 = MAKEFOURCC('D', 'X', 'T', '1'), dxt3 = MAKEFOURCC('D', 'X', 'T', '3'),
                   dxt5 = MAKEFOURCC('D', 'X', 'T', '5');
    // Colour block: c0 pure red, c1 pure blue; texel i uses index i % 4.
    const Bytes redBlue = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
    // The words are little-endian, so c0 is 0x001F and c1 is 0xF800. Index 2 is then the halfway
    // mix, 255 / 2 cut to 0x7F in red and blue, and index 3 is transparent black. With redBlue,
    // indices 2 and 3 are the one-third mixes, 0xAA and 0x55.
    const Bytes blueRed = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0xE4, 0xE4, 0xE4};  // c0 <= c1: 3 colours + transparent
    // Explicit 4-bit alphas, low nibble first, so texel i has alpha i. Multiplying by 17 widens
    // them: 1 becomes 0x11 and 15 becomes 0xFF. The alpha half comes before the colour half.
    Bytes dxt3Block = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
    dxt3Block.insert(dxt3Block.end(), redBlue.begin(), redBlue.end());
    // Alpha block: a0 = 255, a1 = 0, 8-level mode; texel 0 index 0, texel 1 index 1, texel 2 index 2.
    Bytes dxt5Block = {0xFF, 0x00, 0x88, 0x00, 0x00, 0x00, 0x00, 0x00};
    // The 3-bit alpha indices start at the low bits of 0x88, which gives 0, 1, 2. Index 2 is 6 *
    // 255 / 7 = 218.57, cut to 0xDA.
    dxt5Block.insert(dxt5Block.end(), redBlue.begin(), redBlue.end());
    // Data bytes are listed lowest first, so 0x30, 0x20, 0x10, 0x80 read as 0x80102030. Formats
    // without an alpha mask must come out opaque, and luminance is copied to all three colours.
    const Case cases[] = {
        {"argb32",
         1,
         1,
         {0x41, 0, 32, 0xff0000, 0xff00, 0xff, 0xff000000},
         {0x30, 0x20, 0x10, 0x80},
         D3DFMT_A8R8G8B8,
         {{0, 0x80102030}}},
        {"rgb24",
         2,
         1,
         {0x40, 0, 24, 0xff0000, 0xff00, 0xff, 0},
         {1, 2, 3, 4, 5, 6},
         D3DFMT_X8R8G8B8,
         {{0, 0xFF030201}, {1, 0xFF060504}}},
        {"rgb565", 1, 1, {0x40, 0, 16, 0xf800, 0x07e0, 0x001f, 0}, {0xE0, 0x07}, D3DFMT_X8R8G8B8, {{0, 0xFF00FF00}}},
        {"luminance8", 1, 1, {0x20000, 0, 8, 0xff, 0, 0, 0}, {0x7f}, D3DFMT_X8R8G8B8, {{0, 0xFF7F7F7F}}},
        {"dxt1 opaque",
         4,
         4,
         {0x4, dxt1},
         redBlue,
         D3DFMT_X8R8G8B8,
         {{0, 0xFFFF0000}, {1, 0xFF0000FF}, {2, 0xFFAA0055}, {3, 0xFF5500AA}}},
        {"dxt1 transparent", 4, 4, {0x4, dxt1}, blueRed, D3DFMT_A8R8G8B8, {{2, 0xFF7F007F}, {3, 0x00000000}}},
        {"dxt3", 4, 4, {0x4, dxt3}, dxt3Block, D3DFMT_A8R8G8B8, {{0, 0x00FF0000}, {1, 0x110000FF}, {15, 0xFF5500AA}}},
        {"dxt5", 4, 4, {0x4, dxt5}, dxt5Block, D3DFMT_A8R8G8B8, {{0, 0xFFFF0000}, {1, 0x000000FF}, {2, 0xDAAA0055}}},
        // A 2x2 image still needs one whole block.
        {"dxt1 small", 2, 2, {0x4, dxt1}, redBlue, D3DFMT_X8R8G8B8, {{0, 0xFFFF0000}, {3, 0xFF0000FF}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake::Texture* t = LoadAs(Dds(c.w, c.h, c.pf, c.data), c.format);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->format, c.format);
        EXPECT_EQ(t->sizes[0], std::make_pair(c.w, c.h));
        // The index counts in the image's own width, not the block's. In "dxt1 small" index 3 is x
        // 1, y 1, which is texel 5 of the block; 5 % 4 selects c1, blue.
        for (const auto& [index, argb] : c.texels) EXPECT_EQ(t->texels[0][index], argb) << index;
        t->Release();
    }
}

TEST_F(TextureTest, BadImagesFailWithInvalidData) {
    Bytes png;
    stbi_write_png_to_func(Append, &png, 5, 3, 4, Picture(4).data(), 20);
    // An 8x8 DXT5 image is four 16-byte blocks, exactly these 64 bytes, so cutting even one byte
    // leaves the last block incomplete.
    const Bytes dxt = Dds(8, 8, {0x4, MAKEFOURCC('D', 'X', 'T', '5')}, Bytes(64, 0x55));
    const Bytes garbage = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    // Data for all six faces is present, so the flag set below is what the loader must refuse, not
    // a short file.
    Bytes cube = Dds(1, 1, {0x41, 0, 32, 0xff0000, 0xff00, 0xff, 0xff000000}, Bytes(4 * 6, 0));
    cube[4 + 108] = 0x00;
    cube[4 + 109] = 0x02;  // cube map flag
    // Both headers hold a number too large for 32 bits; in the second it follows a comment mark
    // and a carriage return.
    const std::string hugePpm = "P6 2 277777777777777 255\n", hugeAfterComment = "P6 2 #\r333333333333 2 255\n";
    // The two files with unsupported codes carry a full 16 bytes for their single block, so the
    // code itself has to cause the failure. The empty Bytes may also pass a null data pointer.
    for (const Bytes& bad :
         {Bytes{}, garbage, cube, Bytes(hugePpm.begin(), hugePpm.end()),
          Bytes(hugeAfterComment.begin(), hugeAfterComment.end()), Dds(0, 4, {0x40, 0, 32, 0xff, 0, 0, 0}, Bytes(16)),
          Dds(4, 4, {0x4, MAKEFOURCC('A', 'T', 'I', '2')}, Bytes(16)),
          Dds(4, 4, {0x4, 0xE5E5E5E5}, Bytes(16))})  // a code beyond every format (found by fuzzing)
        EXPECT_EQ(Load(bad, D3DXERR_INVALIDDATA), nullptr);
    // A 16-bit PPM (found by fuzzing) that once overran the decoder's channel
    // conversion: it may load, as 2x2, but must stay in bounds.
    const unsigned char ppm16[] =
        "P6 2 2 256\n\0\1\2\3\4\5"
        "255\n\0\1\2\3\4\5\6\6\7\10\11\12\13";
    // The array holds zero bytes, so its length comes from sizeof, less the terminator the literal
    // adds.
    if (fake::Texture* t = Load(Bytes(ppm16, ppm16 + sizeof ppm16 - 1), S_OK)) {
        EXPECT_EQ(t->sizes[0], std::make_pair(2u, 2u));
        t->Release();
    }
    // Every truncation of a JPEG fails too, rather than loading a partial picture.
    Bytes jpg;
    stbi_write_jpg_to_func(Append, &jpg, 5, 3, 3, Picture(3).data(), 90);
    for (size_t n = 0; n < jpg.size(); ++n)
        EXPECT_EQ(Load(Bytes(jpg.begin(), jpg.begin() + n), D3DXERR_INVALIDDATA), nullptr) << n;
    // Every truncation of a DDS file fails; a PNG cut after its image data
    // (in the end chunk) may still load, and then with every texel.
    for (size_t n = 0; n < dxt.size(); ++n)
        EXPECT_EQ(Load(Bytes(dxt.begin(), dxt.begin() + n), D3DXERR_INVALIDDATA), nullptr) << n;
    // The result varies with the cut, so this calls the loader directly instead of through Load,
    // which expects one fixed code.
    for (size_t n = 0; n < png.size(); ++n) {
        const Bytes cut(png.begin(), png.begin() + n);
        IDirect3DTexture9* texture = nullptr;
        const HRESULT hr = D3DXCreateTextureFromFileInMemory(device_, cut.data(), static_cast<UINT>(n), &texture);
        if (FAILED(hr)) {
            EXPECT_EQ(hr, D3DXERR_INVALIDDATA);
            EXPECT_EQ(texture, nullptr);
            continue;
        }
        // The end chunk is 12 bytes and the image data's checksum the 4 before it. A load is
        // accepted with at most 15 bytes missing, so not once that whole checksum is gone.
        EXPECT_GT(n, png.size() - 16) << "only the end chunk may be missing";
        auto* t = static_cast<fake::Texture*>(texture);
        for (int i = 0; i < 15; ++i) EXPECT_EQ(t->texels[0][i], ExpectedTexel(i, true));
        texture->Release();
    }
}

TEST_F(TextureTest, FromFileAndInfo) {
    Bytes png;
    stbi_write_png_to_func(Append, &png, 5, 3, 3, Picture(3).data(), 15);
    const std::string path = ::testing::TempDir() + "umbra_texture_test.png";
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is loaded. Binary mode keeps newline bytes inside the PNG unchanged.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());

    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileA(device_, path.c_str(), &texture), S_OK);
    texture->Release();
    D3DXIMAGE_INFO info;
    ASSERT_EQ(D3DXGetImageInfoFromFileA(path.c_str(), &info), S_OK);
    EXPECT_EQ(info.Width, 5u);
    EXPECT_EQ(info.Height, 3u);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_PNG);

    // The extended form: a chosen size, one level, a colour key.
    ASSERT_EQ(
        D3DXCreateTextureFromFileExA(device_, path.c_str(), 10, 6, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                     D3DX_DEFAULT, ExpectedTexel(0, false), nullptr, nullptr, &texture),
        S_OK);
    auto* t = static_cast<fake::Texture*>(texture);
    EXPECT_EQ(t->GetLevelCount(), 1u);
    EXPECT_EQ(t->sizes[0], std::make_pair(10u, 6u));
    // The file has no alpha, but a colour key needs somewhere to mark its matches, so the chosen
    // format gains an alpha channel.
    EXPECT_EQ(t->format, D3DFMT_A8R8G8B8);
    // The key is texel 0 with alpha 0xFF, because an opaque file's texels compare as opaque. The
    // match becomes transparent black.
    EXPECT_EQ(t->texels[0][0], 0u);
    // Doubling 5x3 to 10x6 spreads each source texel over a 2x2 block, so column 2 falls on source
    // texel 1.
    EXPECT_EQ(t->texels[0][2], ExpectedTexel(1, false));
    texture->Release();

    // A non-null marker that is never dereferenced; it shows that the failing call itself clears
    // the output.
    texture = reinterpret_cast<IDirect3DTexture9*>(1);
    EXPECT_EQ(D3DXCreateTextureFromFileA(device_, "no/such/image.png", &texture),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(texture, nullptr);
}
