// Textures on the real device of the headless host: texel formats written by
// the loader, textures fitted to the device, saving to files and filling.
#include <d3dx9.h>

#include "headless_device.h"
#include "headless_host.h"
#include "image_writer.h"
#include "texture/requirements.h"
#include "umbra/block_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Two texels as ARGB: a bright orange at quarter alpha and an opaque dark blue.
constexpr D3DCOLOR kTexels[2] = {0x40FF8000, 0xFF204060};

// D3DCOLOR keeps alpha in its top byte, while the PNG writer wants the bytes R, G, B, A. The
// colour 0x40FF8000 therefore goes in as FF 80 00 40. The image is 2 x 1 with 4 channels and 8
// bytes to a row.
Bytes TwoTexelPng() {
    Bytes rgba;
    for (D3DCOLOR c : kTexels)
        rgba.insert(rgba.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 24)});
    Bytes png;
    stbi_write_png_to_func(Append, &png, 2, 1, 4, rgba.data(), 8);
    return png;
}

// Gives each test its own device and checks at the end that nothing still refers to it. A test
// therefore has to release the textures, surfaces and cube maps it obtains, or TearDown reports
// it.
class DeviceTextureTest : public ::testing::Test {
protected:
    void SetUp() override {
        umbra_test::StartHeadlessHost(nullptr);
        // If this fails, device_ stays null and the test body is skipped, but TearDown still runs;
        // its null checks are there for that case.
        ASSERT_EQ(umbra_test::CreateWindowedDevice("DeviceTextureTest", 8, 8, &window_), D3D_OK);
        device_ = window_.device;
    }
    void TearDown() override {
        if (device_) {
            // Release returns the references that remain, and a living texture or surface keeps
            // one on its device.
            EXPECT_EQ(device_->Release(), 0u) << "a texture or surface still holds the device";
        }
        // The device goes before the IDirect3D9 object that made it, and the window they used goes
        // last.
        if (window_.d3d) window_.d3d->Release();
        DestroyWindow(window_.window);
    }

    // Loads at the picture's own size into the managed pool. The caller owns the result and should
    // check it for null: a function that returns a value cannot use ASSERT, so a failed load is
    // recorded here and execution goes on.
    IDirect3DTexture9* Load(const Bytes& file, D3DFORMAT format, UINT levels = 1) {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(device_, file.data(), UINT(file.size()), D3DX_DEFAULT,
                                                      D3DX_DEFAULT, levels, 0, format, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                                      D3DX_DEFAULT, 0, nullptr, nullptr, &texture),
                  S_OK);
        return texture;
    }

    // A level's texels as stored, row after row (of blocks for a compressed format).
    static Bytes StoredTexels(IDirect3DTexture9* texture, UINT level = 0) {
        D3DSURFACE_DESC desc;
        texture->GetLevelDesc(level, &desc);
        // The length of the data in a row, which can be less than the locked pitch. Copying this
        // much leaves the padding out, so the results of two textures can be compared directly.
        const UINT rowBytes = umbra::IsBlockFormat(desc.Format) ? umbra::RowPitch(desc.Format, desc.Width)
                                                                : desc.Width * umbra::BytesPerPixel(desc.Format);
        D3DLOCKED_RECT locked;
        Bytes out;
        // A failed lock gives an empty vector, which does not match any expected texels.
        if (FAILED(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY))) return out;
        // For a block format this counts rows of blocks, so an 8 x 8 DXT5 level is read as two
        // rows of 32 bytes.
        for (UINT y = 0; y < umbra::RowCount(desc.Format, desc.Height); ++y) {
            const auto* row = static_cast<const unsigned char*>(locked.pBits) + size_t(y) * locked.Pitch;
            out.insert(out.end(), row, row + rowBytes);
        }
        texture->UnlockRect(level);
        return out;
    }

    umbra_test::WindowedDevice window_;
    IDirect3DDevice9* device_ = nullptr;
};

// Little-endian bytes of 16- and 32-bit texels.
Bytes Le16(std::initializer_list<uint16_t> values) {
    Bytes out;
    for (uint16_t v : values) out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)});
    return out;
}
Bytes Le32(std::initializer_list<uint32_t> values) {
    Bytes out;
    for (uint32_t v : values) out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
    return out;
}

// Copies the bits of each float with memcpy, as reading them through a cast pointer would break
// the aliasing rules, then lays them out with Le32.
Bytes FloatBytes(std::initializer_list<float> values) {
    Bytes out;
    for (float v : values) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        const Bytes b = Le32({bits});
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

// A DDS file of `levels` levels of `format` (DXT1-DXT5) whose bytes are `data`.
Bytes CompressedDds(UINT w, UINT h, UINT levels, D3DFORMAT format, const Bytes& data, bool cube = false) {
    // Four bytes of signature and a 124-byte header; what isn't set below stays zero.
    Bytes out(128, 0);
    std::memcpy(out.data(), "DDS ", 4);
    // Offsets are counted from the start of the header, so the 4 skips the signature.
    auto put = [&](size_t at, uint32_t v) { std::memcpy(out.data() + 4 + at, &v, 4); };
    put(0, 124);
    // The added flag declares that the level count written below is valid; it is set when there is
    // more than one level.
    put(4, 0x81007 | (levels > 1 ? 0x20000 : 0));
    put(8, h);
    put(12, w);
    put(24, levels);
    put(72, 32);
    put(76, 0x4);  // four-character code
    // The D3DFMT_DXT values are themselves four-character codes, so the format can be written
    // without translation.
    put(80, uint32_t(format));
    put(104, 0x1000 | (levels > 1 ? 0x400008 : 0));
    // Marks the file as a cube map with all six faces present. The data must then hold the faces
    // one after another.
    if (cube) put(108, 0x200 | 0xFC00);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

}  // namespace

TEST_F(DeviceTextureTest, TheLoaderWritesEveryFormatItOffers) {
    // Worked out by hand: channels narrowed with rounding, alpha made opaque
    // where the format has none, luminance 0.30 R + 0.59 G + 0.11 B.
    struct Case {
        D3DFORMAT format;
        Bytes texels;
    };
    // For R5G6B5 the orange's green is 128 * 63 / 255 = 31.6, rounded to 32, which gives 31 << 11
    // | 32 << 5 = 0xFC00. Its luminance is 0.30 * 255 + 0.59 * 128 = 152, or 0x98. One bit of
    // alpha is too coarse for 0x40, which rounds to 0 in A1R5G5B5, while X1R5G5B5 sets that bit.
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, Le32({0x40FF8000, 0xFF204060})},
        {D3DFMT_X8R8G8B8, Le32({0xFFFF8000, 0xFF204060})},
        {D3DFMT_R5G6B5, Le16({0xFC00, 0x220C})},
        {D3DFMT_X1R5G5B5, Le16({0xFE00, 0x910C})},
        {D3DFMT_A1R5G5B5, Le16({0x7E00, 0x910C})},
        {D3DFMT_A4R4G4B4, Le16({0x4F80, 0xF246})},
        {D3DFMT_X4R4G4B4, Le16({0xFF80, 0xF246})},
        {D3DFMT_L8, Bytes{0x98, 0x3A}},
        {D3DFMT_A8L8, Le16({0x4098, 0xFF3A})},
        {D3DFMT_A8, Bytes{0x40, 0xFF}},
        {D3DFMT_A2R10G10B10, Le32({0x7FF80800, 0xC8040581})},
        // Halves of 1, 128/255, 0, 64/255 and of 32/255, 64/255, 96/255, 1, red first.
        {D3DFMT_A16B16G16R16F, Le16({0x3C00, 0x3804, 0x0000, 0x3404, 0x3004, 0x3404, 0x3606, 0x3C00})},
        {D3DFMT_R32F, FloatBytes({1.0f, 32 / 255.0f})},
    };
    const Bytes png = TwoTexelPng();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        IDirect3DTexture9* texture = Load(png, c.format);
        ASSERT_NE(texture, nullptr);
        D3DSURFACE_DESC desc;
        texture->GetLevelDesc(0, &desc);
        // Checked before the texels, since a texture fitted to another format would make the
        // stored bytes meaningless to compare.
        EXPECT_EQ(desc.Format, c.format);
        EXPECT_EQ(StoredTexels(texture), c.texels);
        texture->Release();
    }
}

TEST_F(DeviceTextureTest, CompressedFormatsHoldTheImageWithinTheirPrecision) {
    // Both texels in one block, the edge repeated; five bits of red and blue, six of green.
    const struct {
        D3DFORMAT format;
        // DXT1 has at most one bit of alpha, so 0x40 falls to 0. DXT3 stores four bits: 64 * 15 /
        // 255 rounds to 4, which reads back as 68, inside the allowance of 8. DXT5 keeps two
        // eight-bit end values, enough to hold both alphas exactly.
        uint32_t alpha[2];  // what the format keeps of alpha 0x40 and 0xFF
        int alphaError;
    } cases[] = {{D3DFMT_DXT1, {0, 0xFF}, 0}, {D3DFMT_DXT3, {0x40, 0xFF}, 8}, {D3DFMT_DXT5, {0x40, 0xFF}, 0}};
    const Bytes png = TwoTexelPng();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        IDirect3DTexture9* texture = Load(png, c.format);
        ASSERT_NE(texture, nullptr);
        D3DSURFACE_DESC desc;
        texture->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Format, c.format);
        // The 2 x 1 image fits in a single 4 x 4 block, so its texels are decoded at (0, 0) and
        // (1, 0).
        const Bytes block = StoredTexels(texture);
        for (UINT x = 0; x < 2; ++x) {
            const uint32_t got = umbra::DecodeBlockTexel(c.format, block.data(), x, 0);
            EXPECT_NEAR(int(got >> 24), int(c.alpha[x]), c.alphaError) << x;
            // A transparent DXT1 texel has no colour of its own, so there is nothing to compare
            // with the orange.
            if (got >> 24 == 0) continue;  // transparent black
            // The shifts pick blue, green and red. Half a step of a five-bit channel is about 4.1
            // out of 255, hence the tolerance of 4.
            for (int shift : {0, 8, 16})
                EXPECT_NEAR(int((got >> shift) & 0xFF), int((kTexels[x] >> shift) & 0xFF), 4) << x << " " << shift;
        }
        texture->Release();
    }
}

TEST_F(DeviceTextureTest, CompressedDdsFilesKeepTheirFormatAndStoredLevels) {
    // An 8x8 DXT5 file with two levels: four blocks, then one, of distinct bytes.
    Bytes data;
    // The multiplier is odd, so the values repeat only after 256 steps and the 80 bytes all
    // differ. A block copied from the wrong place would show.
    for (int i = 0; i < 5 * 16; ++i) data.push_back(uint8_t(i * 37 + 11));
    const Bytes file = CompressedDds(8, 8, 2, D3DFMT_DXT5, data);
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(file.data(), UINT(file.size()), &info), S_OK);
    EXPECT_EQ(info.Format, D3DFMT_DXT5);
    EXPECT_EQ(info.MipLevels, 2u);
    EXPECT_EQ(info.ResourceType, D3DRTYPE_TEXTURE);
    // D3DFMT_UNKNOWN takes the format of the file, and D3DX_DEFAULT asks for a full chain, longer
    // than the two levels stored.
    IDirect3DTexture9* texture = Load(file, D3DFMT_UNKNOWN, D3DX_DEFAULT);
    ASSERT_NE(texture, nullptr);
    D3DSURFACE_DESC desc;
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_DXT5);
    ASSERT_EQ(texture->GetLevelCount(), 4u) << "8x8, 4x4, 2x2, 1x1";
    // A DXT5 block has 16 bytes: the four blocks of the 8 x 8 level fill the first 64, and the one
    // block of the 4 x 4 level the last 16. Exact equality shows that they were not decoded and
    // compressed again.
    EXPECT_EQ(StoredTexels(texture, 0), Bytes(data.begin(), data.begin() + 64));
    EXPECT_EQ(StoredTexels(texture, 1), Bytes(data.begin() + 64, data.end()));
    // The levels the file lacks are the box filter of the one above, compressed.
    const Bytes stored1 = StoredTexels(texture, 1), stored2 = StoredTexels(texture, 2);
    for (UINT y = 0; y < 2; ++y)
        for (UINT x = 0; x < 2; ++x) {
            uint32_t sum[4] = {};
            for (UINT i = 0; i < 4; ++i) {
                // Visits the 2 x 2 texels of the 4 x 4 level that cover (x, y): i % 2 steps across
                // and i / 2 steps down. For (1, 0) these are columns 2 and 3 of rows 0 and 1.
                const uint32_t t = umbra::DecodeBlockTexel(D3DFMT_DXT5, stored1.data(), 2 * x + i % 2, 2 * y + i / 2);
                for (int c = 0; c < 4; ++c) sum[c] += (t >> (8 * c)) & 0xFF;
            }
            // The 2 x 2 level still takes up a whole block, of which the top left corner counts.
            const uint32_t got = umbra::DecodeBlockTexel(D3DFMT_DXT5, stored2.data(), x, y);
            // Adding 2 before dividing by 4 rounds to nearest. The tolerance of 24 is wide because
            // the average was compressed again after filtering.
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(int((got >> (8 * c)) & 0xFF), int((sum[c] + 2) / 4), 24) << x << "," << y << " " << c;
        }
    // Asked for another format, the blocks are decoded into it.
    IDirect3DTexture9* decoded = Load(file, D3DFMT_A8R8G8B8);
    ASSERT_NE(decoded, nullptr);
    const Bytes texels = StoredTexels(decoded);
    // Texel (0, 0) comes first in the row; its four bytes are read as one ARGB value, as
    // DecodeBlockTexel returns it.
    uint32_t first;
    std::memcpy(&first, texels.data(), 4);
    EXPECT_EQ(first, umbra::DecodeBlockTexel(D3DFMT_DXT5, data.data(), 0, 0));
    decoded->Release();

    // Saved as DDS, the blocks go out as they are.
    ID3DXBuffer* saved = nullptr;
    ASSERT_EQ(D3DXSaveTextureToFileInMemory(&saved, D3DXIFF_DDS, texture, nullptr), S_OK);
    // Copied out because Load takes Bytes, so the buffer can be released before loading.
    const Bytes again(static_cast<unsigned char*>(saved->GetBufferPointer()),
                      static_cast<unsigned char*>(saved->GetBufferPointer()) + saved->GetBufferSize());
    saved->Release();
    // D3DX_FROM_FILE takes the level count from the file. Finding four levels below thus shows
    // that the generated ones were saved too, not made afresh.
    IDirect3DTexture9* back = Load(again, D3DFMT_UNKNOWN, D3DX_FROM_FILE);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetLevelCount(), 4u);
    for (UINT level = 0; level < 4; ++level) EXPECT_EQ(StoredTexels(back, level), StoredTexels(texture, level));
    back->Release();
    texture->Release();
}

TEST_F(DeviceTextureTest, CubeMapsLoadEveryFaceFromDdsFiles) {
    // A 4x4 cube map of DXT1 blocks: each face one block of its own solid colour.
    Bytes data;
    // Six different colours, so that a swapped pair of faces is noticed. They are 5-6-5 values,
    // which a DXT1 block can hold without loss.
    const uint16_t colors[6] = {0xF800, 0x07E0, 0x001F, 0xFFE0, 0xF81F, 0x07FF};
    for (uint16_t c : colors) {
        const Bytes block = {uint8_t(c), uint8_t(c >> 8), 0, 0, 0, 0, 0, 0};  // c0 = c, c1 = 0, every texel c0
        data.insert(data.end(), block.begin(), block.end());
    }
    const Bytes file = CompressedDds(4, 4, 1, D3DFMT_DXT1, data, true);
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(file.data(), UINT(file.size()), &info), S_OK);
    EXPECT_EQ(info.ResourceType, D3DRTYPE_CUBETEXTURE);
    EXPECT_EQ(info.Format, D3DFMT_DXT1);
    IDirect3DCubeTexture9* cube = nullptr;
    // The short form makes a full chain, so the single 4 x 4 level of the file becomes three: 4, 2
    // and 1.
    ASSERT_EQ(D3DXCreateCubeTextureFromFileInMemory(device_, file.data(), UINT(file.size()), &cube), S_OK);
    D3DSURFACE_DESC desc;
    cube->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_DXT1);
    EXPECT_EQ(cube->GetLevelCount(), 3u);
    // The face constants run from 0 to 5 in the order +X, -X, +Y, -Y, +Z, -Z, the same order as in
    // the file, so f serves as both the face and the index of its block.
    for (UINT f = 0; f < 6; ++f) {
        D3DLOCKED_RECT locked;
        ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACES(f), 0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        EXPECT_EQ(Bytes(static_cast<uint8_t*>(locked.pBits), static_cast<uint8_t*>(locked.pBits) + 8),
                  Bytes(data.begin() + 8 * f, data.begin() + 8 * f + 8))
            << "face " << f;
        // Level 0 is unlocked before locked is reused for level 2.
        cube->UnlockRect(D3DCUBEMAP_FACES(f), 0);
        // The levels made for it keep the face's colour.
        ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACES(f), 2, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        const uint32_t texel = umbra::DecodeBlockTexel(D3DFMT_DXT1, static_cast<uint8_t*>(locked.pBits), 0, 0);
        // Decoded colours are compared here rather than bytes, since one colour can be encoded as
        // a block in more than one way.
        EXPECT_EQ(texel, umbra::DecodeBlockTexel(D3DFMT_DXT1, data.data() + 8 * f, 0, 0)) << "face " << f;
        cube->UnlockRect(D3DCUBEMAP_FACES(f), 2);
    }
    cube->Release();
    // Asked for A8R8G8B8, the faces are decoded.
    ASSERT_EQ(D3DXCreateCubeTextureFromFileInMemoryEx(device_, file.data(), UINT(file.size()), D3DX_DEFAULT, 1, 0,
                                                      D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                      nullptr, nullptr, &cube),
              S_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACE_NEGATIVE_Z, 0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Negative Z is the last face; its 0x07FF has full green and blue and no red, which widens to
    // opaque cyan.
    EXPECT_EQ(*static_cast<uint32_t*>(locked.pBits), 0xFF00FFFFu);
    cube->UnlockRect(D3DCUBEMAP_FACE_NEGATIVE_Z, 0);
    cube->Release();
    // A cube map is no 2D texture, and a picture is no cube map.
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(D3DXCreateTextureFromFileInMemory(device_, file.data(), UINT(file.size()), &texture),
              D3DXERR_INVALIDDATA);
    const Bytes png = TwoTexelPng();
    // The variable still holds the pointer of the cube map released above, so the null check that
    // follows shows that the failed call cleared it.
    EXPECT_EQ(D3DXCreateCubeTextureFromFileInMemory(device_, png.data(), UINT(png.size()), &cube), D3DXERR_INVALIDDATA);
    EXPECT_EQ(cube, nullptr);
}

TEST_F(DeviceTextureTest, TexturesAreFittedToTheDevice) {
    struct Case {
        const char* name;
        UINT width, height, levels;
        DWORD usage;
        D3DFORMAT format;
        D3DPOOL pool;
        UINT wantWidth, wantHeight, wantLevels;
        D3DFORMAT wantFormat;
    };
    // A side left to default copies the other, or becomes 256 when neither is given. The level
    // count is cut to what the size allows: 256 has 9 levels, 64 has 7, and 4 x 2 has 3, so a
    // request for 10 gives 3. A side that is too large is reduced alone: 10000 becomes 4096 while
    // the height stays 20.
    const Case cases[] = {
        {"defaults", D3DX_DEFAULT, 0, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, 256, 256, 9, D3DFMT_A8R8G8B8},
        {"one side given", 64, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_L8, D3DPOOL_MANAGED, 64, 64, 7, D3DFMT_L8},
        {"too large", 10000, 20, 3, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, 4096, 20, 3, D3DFMT_R5G6B5},
        {"too many levels", 4, 2, 10, 0, D3DFMT_A8, D3DPOOL_SYSTEMMEM, 4, 2, 3, D3DFMT_A8},
        // Render targets come only in the back-buffer formats: the nearest is taken.
        {"a render target of 4-bit channels", 16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A4R4G4B4, D3DPOOL_DEFAULT, 16,
         16, 1, D3DFMT_A8R8G8B8},
        {"a render target of luminance", 16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_L8, D3DPOOL_DEFAULT, 16, 16, 1,
         D3DFMT_X8R8G8B8},
        {"a render target of alpha", 16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8, D3DPOOL_DEFAULT, 16, 16, 1,
         D3DFMT_A8R8G8B8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The check overwrites its arguments with the fitted values, so it works on copies and the
        // case keeps the original request.
        UINT w = c.width, h = c.height, levels = c.levels;
        D3DFORMAT format = c.format;
        ASSERT_EQ(D3DXCheckTextureRequirements(device_, &w, &h, &levels, c.usage, &format, c.pool), S_OK);
        EXPECT_EQ(w, c.wantWidth);
        EXPECT_EQ(h, c.wantHeight);
        EXPECT_EQ(levels, c.wantLevels);
        EXPECT_EQ(format, c.wantFormat);
        IDirect3DTexture9* texture = nullptr;
        // Gets the request as first written, not the fitted values, to show that creation arrives
        // at the same answer by itself.
        ASSERT_EQ(D3DXCreateTexture(device_, c.width, c.height, c.levels, c.usage, c.format, c.pool, &texture), S_OK);
        D3DSURFACE_DESC desc;
        texture->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Format, c.wantFormat);
        EXPECT_EQ(desc.Width, c.wantWidth);
        EXPECT_EQ(texture->GetLevelCount(), c.wantLevels);
        texture->Release();
    }
    D3DFORMAT format = D3DFMT_V8U8;  // the device offers no bump-map format, and nothing is near one
    // The sizes and the level count are optional, so null is passed to ask about the format alone.
    EXPECT_EQ(D3DXCheckTextureRequirements(device_, nullptr, nullptr, nullptr, 0, &format, D3DPOOL_MANAGED),
              D3DERR_NOTAVAILABLE);
    // Starts non-null to show that a refused creation clears the output.
    IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(1);
    EXPECT_EQ(D3DXCreateTexture(nullptr, 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3DERR_INVALIDCALL);
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(D3DXCheckTextureRequirements(nullptr, nullptr, nullptr, nullptr, 0, nullptr, D3DPOOL_MANAGED),
              D3DERR_INVALIDCALL);
}

// Needs no device: the formats on offer come from a predicate, so the choice can be tested against
// sets this device may not have.
TEST(NearestFormat, TakesTheSameChannelsFirstThenMoreBitsThenFewer) {
    struct Case {
        D3DFORMAT wanted;
        std::set<D3DFORMAT> offered;
        D3DFORMAT chosen;
    };
    const std::set<D3DFORMAT> thirtyTwo = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8};
    const std::set<D3DFORMAT> sixteen = {D3DFMT_R5G6B5, D3DFMT_A1R5G5B5};
    // Keeping the channels counts for more than keeping the bits: from the sixteen-bit set
    // A8R8G8B8 takes A1R5G5B5, which has alpha, over R5G6B5, which has more colour bits but none.
    // X8R8G8B8 accepts an unneeded alpha if that is all there is, and DXT5 prefers DXT4 to an
    // uncompressed format. With nothing on offer, or nothing related, the answer is
    // D3DFMT_UNKNOWN.
    const Case cases[] = {
        {D3DFMT_R5G6B5, thirtyTwo, D3DFMT_X8R8G8B8},   {D3DFMT_X1R5G5B5, thirtyTwo, D3DFMT_X8R8G8B8},
        {D3DFMT_A1R5G5B5, thirtyTwo, D3DFMT_A8R8G8B8}, {D3DFMT_A4R4G4B4, thirtyTwo, D3DFMT_A8R8G8B8},
        {D3DFMT_L8, thirtyTwo, D3DFMT_X8R8G8B8},       {D3DFMT_A8L8, thirtyTwo, D3DFMT_A8R8G8B8},
        {D3DFMT_A8, thirtyTwo, D3DFMT_A8R8G8B8},       {D3DFMT_X8R8G8B8, {D3DFMT_A8R8G8B8}, D3DFMT_A8R8G8B8},
        {D3DFMT_A8R8G8B8, sixteen, D3DFMT_A1R5G5B5},   {D3DFMT_X8R8G8B8, sixteen, D3DFMT_R5G6B5},
        {D3DFMT_A4R4G4B4, sixteen, D3DFMT_A1R5G5B5},   {D3DFMT_A8, {D3DFMT_A8L8, D3DFMT_L8}, D3DFMT_A8L8},
        {D3DFMT_L8, {D3DFMT_L8}, D3DFMT_L8},           {D3DFMT_R5G6B5, {}, D3DFMT_UNKNOWN},
        {D3DFMT_DXT1, thirtyTwo, D3DFMT_A8R8G8B8},     {D3DFMT_DXT5, {D3DFMT_DXT4, D3DFMT_A8R8G8B8}, D3DFMT_DXT4},
        {D3DFMT_V8U8, thirtyTwo, D3DFMT_UNKNOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wanted);
        // The predicate answers from the case's own set, which stands in for asking a device.
        EXPECT_EQ(umbra::d3dx::NearestFormat(c.wanted, [&](D3DFORMAT f) { return c.offered.count(f) > 0; }), c.chosen);
    }
}

// The picture is first narrowed to the case's format, then saved and loaded in that same format.
// The comparison is thus between two textures of equal precision and shows what the file lost, not
// what the first load rounded away.
TEST_F(DeviceTextureTest, SavedFilesLoadBackTheSameTexels) {
    struct Case {
        const char* name;
        D3DXIMAGE_FILEFORMAT file;
        D3DFORMAT format;
        D3DXIMAGE_FILEFORMAT readAs;
    };
    // Formats without alpha go with files that cannot keep it, as with PPM. Narrow channels
    // survive a file that widens them: a four-bit 4 becomes 68 in eight bits, and 68 * 15 / 255 is
    // 4 again.
    const Case cases[] = {
        {"PNG", D3DXIFF_PNG, D3DFMT_A8R8G8B8, D3DXIFF_PNG},
        {"PNG of luminance", D3DXIFF_PNG, D3DFMT_L8, D3DXIFF_PNG},
        {"PNG of luminance and alpha", D3DXIFF_PNG, D3DFMT_A8L8, D3DXIFF_PNG},
        {"BMP", D3DXIFF_BMP, D3DFMT_A8R8G8B8, D3DXIFF_BMP},
        {"BMP without alpha", D3DXIFF_BMP, D3DFMT_X8R8G8B8, D3DXIFF_BMP},
        {"TGA", D3DXIFF_TGA, D3DFMT_A4R4G4B4, D3DXIFF_TGA},
        {"PPM", D3DXIFF_PPM, D3DFMT_R5G6B5, D3DXIFF_PPM},
        {"DDS", D3DXIFF_DDS, D3DFMT_A8R8G8B8, D3DXIFF_DDS},
        {"DDS of 5-6-5", D3DXIFF_DDS, D3DFMT_R5G6B5, D3DXIFF_DDS},
        {"DDS of 1-bit alpha", D3DXIFF_DDS, D3DFMT_A1R5G5B5, D3DXIFF_DDS},
        {"DDS of 4-bit channels", D3DXIFF_DDS, D3DFMT_A4R4G4B4, D3DXIFF_DDS},
        {"DDS of luminance and alpha", D3DXIFF_DDS, D3DFMT_A8L8, D3DXIFF_DDS},
        {"DDS of alpha", D3DXIFF_DDS, D3DFMT_A8, D3DXIFF_DDS},
    };
    const Bytes png = TwoTexelPng();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IDirect3DTexture9* texture = Load(png, c.format);
        ID3DXBuffer* file = nullptr;
        ASSERT_EQ(D3DXSaveTextureToFileInMemory(&file, c.file, texture, nullptr), S_OK);
        D3DXIMAGE_INFO info;
        // Reads the header back by itself, so a file written in the wrong format is noticed even
        // if its texels load correctly.
        ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(file->GetBufferPointer(), file->GetBufferSize(), &info), S_OK);
        EXPECT_EQ(info.ImageFileFormat, c.readAs);
        EXPECT_EQ(info.Width, 2u);
        EXPECT_EQ(info.Height, 1u);
        const Bytes saved(static_cast<unsigned char*>(file->GetBufferPointer()),
                          static_cast<unsigned char*>(file->GetBufferPointer()) + file->GetBufferSize());
        IDirect3DTexture9* back = Load(saved, c.format);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(StoredTexels(back), StoredTexels(texture));
        back->Release();
        file->Release();
        texture->Release();
    }
}

TEST_F(DeviceTextureTest, SavingToAFileAPartOfASurfaceOrTheBackBuffer) {
    IDirect3DTexture9* texture = Load(TwoTexelPng(), D3DFMT_A8R8G8B8);
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &surface), D3D_OK);
    const std::string path = ::testing::TempDir() + "umbra_saved.bmp";
    // The right and bottom edges of a RECT are exclusive, so this covers just the texel at x = 1.
    const RECT second = {1, 0, 2, 1};
    ASSERT_EQ(D3DXSaveSurfaceToFileA(path.c_str(), D3DXIFF_BMP, surface, nullptr, &second), S_OK);
    IDirect3DTexture9* back = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileA(device_, path.c_str(), &back), S_OK);
    // The second texel is the opaque one, so the expected value is the same whether or not the
    // file keeps alpha.
    EXPECT_EQ(StoredTexels(back), Le32({kTexels[1]}));
    back->Release();

    // Errors: a rectangle outside, an unknown file format, no surface, no folder to write into.
    const RECT outside = {1, 0, 3, 1};
    // A non-null start shows that the failed save clears the output.
    ID3DXBuffer* buffer = reinterpret_cast<ID3DXBuffer*>(1);
    EXPECT_EQ(D3DXSaveSurfaceToFileInMemory(&buffer, D3DXIFF_PNG, surface, nullptr, &outside), D3DERR_INVALIDCALL);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(D3DXSaveSurfaceToFileInMemory(&buffer, D3DXIMAGE_FILEFORMAT(99), surface, nullptr, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXSaveSurfaceToFileA(path.c_str(), D3DXIFF_PNG, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXSaveTextureToFileA(path.c_str(), D3DXIFF_PNG, nullptr, nullptr), D3DERR_INVALIDCALL);
    const std::string nowhere = ::testing::TempDir() + "no/such/folder/out.png";
    // The system's error is passed on as an HRESULT rather than replaced by D3DERR_INVALIDCALL, so
    // a caller can tell a bad path from bad arguments.
    EXPECT_EQ(D3DXSaveSurfaceToFileA(nowhere.c_str(), D3DXIFF_PNG, surface, nullptr, nullptr),
              HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
    // GetSurfaceLevel added a reference of its own, which has to be given back as well as the
    // texture's.
    surface->Release();
    texture->Release();

    // The back buffer cannot be locked; it is read through a copy.
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    // Fills the target with one known colour, whose three channels differ so that a swapped pair
    // would show.
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699, 1.0f, 0), D3D_OK);
    ASSERT_EQ(D3DXSaveSurfaceToFileInMemory(&buffer, D3DXIFF_PNG, backBuffer, nullptr, nullptr), S_OK);
    // The reference from GetBackBuffer would otherwise keep the device alive and fail the check in
    // TearDown.
    backBuffer->Release();
    const Bytes picture(static_cast<unsigned char*>(buffer->GetBufferPointer()),
                        static_cast<unsigned char*>(buffer->GetBufferPointer()) + buffer->GetBufferSize());
    buffer->Release();
    IDirect3DTexture9* shot = Load(picture, D3DFMT_X8R8G8B8);
    ASSERT_NE(shot, nullptr);
    const Bytes texels = StoredTexels(shot);
    // The device was created 8 x 8 in SetUp, and X8R8G8B8 takes four bytes for a texel. The exact
    // size also keeps the reads below within the vector.
    ASSERT_EQ(texels.size(), 8u * 8 * 4);
    // Joins blue, green and red, which lie in that order in memory, and leaves out the fourth
    // byte, which carries no colour. The index printed on failure is that of the texel.
    for (size_t i = 0; i < texels.size(); i += 4)
        ASSERT_EQ(texels[i] | texels[i + 1] << 8 | texels[i + 2] << 16, 0x336699) << i / 4;
    shot->Release();
}

namespace {

// Red from u, green from v, blue from the texel's width, opaque; counts its calls.
void WINAPI Gradient(D3DXVECTOR4* out, const D3DXVECTOR2* uv, const D3DXVECTOR2* size, LPVOID data) {
    *out = D3DXVECTOR4(uv->x, uv->y, size->x, 1.5f);  // alpha beyond 1 is clamped
    // D3DXFillTexture hands the caller's pointer through unchanged, so data must point to an int
    // that outlives the call.
    ++*static_cast<int*>(data);
}

}  // namespace

TEST_F(DeviceTextureTest, FillTextureWritesEveryLevelFromTexelCentres) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3DXCreateTexture(device_, 4, 2, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), S_OK);
    int calls = 0;
    ASSERT_EQ(D3DXFillTexture(texture, Gradient, &calls), S_OK);
    // One call for each texel of both levels, 8 + 2 = 10, so the second level is evaluated afresh
    // instead of being filtered from the first.
    EXPECT_EQ(calls, 4 * 2 + 2 * 1);
    // Level 0: u = 0.125, 0.375, ...; v = 0.25, 0.75; texel width 0.25; each
    // channel times 255, rounded (0.625 is 159.4, 0.75 is 191.25).
    EXPECT_EQ(StoredTexels(texture, 0),
              Le32({0xFF204040, 0xFF604040, 0xFF9F4040, 0xFFDF4040, 0xFF20BF40, 0xFF60BF40, 0xFF9FBF40, 0xFFDFBF40}));
    // Level 1, 2 x 1: u = 0.25, 0.75; v = 0.5; texel width 0.5.
    EXPECT_EQ(StoredTexels(texture, 1), Le32({0xFF408080, 0xFFBF8080}));
    texture->Release();

    ASSERT_EQ(D3DXCreateTexture(device_, 2, 1, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &texture), S_OK);
    ASSERT_EQ(D3DXFillTexture(texture, Gradient, &calls), S_OK);
    // Two texels have u = 0.25 and 0.75, v = 0.5 and a width of 0.5. Scaled to the format and
    // rounded, red is 7.75 to 8 and 23.25 to 23, green 31.5 to 32 and blue 15.5 to 16; alpha is
    // dropped.
    EXPECT_EQ(StoredTexels(texture), Le16({(8 << 11) | (32 << 5) | 16, (23 << 11) | (32 << 5) | 16}));
    EXPECT_EQ(D3DXFillTexture(texture, nullptr, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXFillTexture(nullptr, Gradient, &calls), D3DERR_INVALIDCALL);
    texture->Release();
}
