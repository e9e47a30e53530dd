// Surfaces and their copies: lock round trips per format through the copy
// paths, mip levels, clears with rectangles clipped to the viewport, and the
// checks a draw makes against its buffers.
#include "device_fixture.h"
#include "interface_checks.h"

#include <cstring>
#include <vector>

namespace {

using d3d9test::DeviceTest;

// The bytes of one row of a surface `width` texels wide and the rows it has
// (of 4x4 blocks, 8 or 16 bytes each, for the compressed formats).
UINT RowBytesOf(D3DFORMAT format, UINT width) {
    switch (format) {
    case D3DFMT_A16B16G16R16F: return 8 * width;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A2R10G10B10:
    case D3DFMT_R32F: return 4 * width;
    case D3DFMT_L8:
    case D3DFMT_A8: return width;
    // Partial blocks count whole: a width of 8 gives 2 blocks and 16 bytes, and widths 1 and 2
    // still give one block of 8.
    case D3DFMT_DXT1: return (width + 3) / 4 * 8;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5: return (width + 3) / 4 * 16;
    // Everything not listed is taken as two bytes a texel, which fits the 16-bit formats used
    // here, such as R5G6B5 and A8L8. A format of another size needs its own case before a test
    // uses it.
    default: return 2 * width;
    }
}

// The list has to agree with the compressed cases of RowBytesOf. If a format were in one and not
// the other, the pattern helpers would pair block-sized rows with texel rows and walk the wrong
// number of bytes.
bool IsDxt(D3DFORMAT format) {
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 || format == D3DFMT_DXT4 ||
           format == D3DFMT_DXT5;
}

// For compressed formats, heights 1 to 4 are all one row of blocks; otherwise each texel row
// counts.
UINT RowsOf(D3DFORMAT format, UINT height) { return IsDxt(format) ? (height + 3) / 4 : height; }

// For uncompressed formats this is the size of a pixel. For a DXT format it would be a whole
// block, 8 or 16 bytes, since one texel still occupies one.
UINT BytesOf(D3DFORMAT format) { return RowBytesOf(format, 1); }

// A pattern of distinct bytes for each row of a w x h surface.
void WritePattern(IDirect3DSurface9* surface) {
    // The size and format come from the surface itself, so the same helper serves each mip level
    // and format without being told either.
    D3DSURFACE_DESC desc{};
    surface->GetDesc(&desc);
    D3DLOCKED_RECT locked{};
    // A fatal check ends this helper only; the calling test goes on and meets the failure again
    // when it looks for the pattern.
    ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
    // Rows start Pitch bytes apart, and padding behind a row's own bytes is left alone. The byte
    // at x = 2, y = 1 is 14 + 13 + 1 = 28, and larger sums wrap at 256. The added 1 makes the
    // first byte nonzero, so even a one-byte level differs from zeroed memory.
    for (UINT y = 0; y < RowsOf(desc.Format, desc.Height); ++y)
        for (UINT x = 0; x < RowBytesOf(desc.Format, desc.Width); ++x)
            static_cast<uint8_t*>(locked.pBits)[y * locked.Pitch + x] = uint8_t(x * 7 + y * 13 + 1);
    ASSERT_EQ(surface->UnlockRect(), D3D_OK);
}

// Recomputes the formula of WritePattern, so the two must change together. A lock that is refused
// counts as a mismatch.
bool HasPattern(IDirect3DSurface9* surface) {
    D3DSURFACE_DESC desc{};
    surface->GetDesc(&desc);
    D3DLOCKED_RECT locked{};
    if (surface->LockRect(&locked, nullptr, D3DLOCK_READONLY) != D3D_OK) return false;
    // Differences are gathered instead of returned at the first one, so the surface is unlocked
    // before the result goes back.
    bool same = true;
    for (UINT y = 0; y < RowsOf(desc.Format, desc.Height); ++y)
        for (UINT x = 0; x < RowBytesOf(desc.Format, desc.Width); ++x)
            same &= static_cast<uint8_t*>(locked.pBits)[y * locked.Pitch + x] == uint8_t(x * 7 + y * 13 + 1);
    surface->UnlockRect();
    return same;
}

// Each format goes through system memory, UpdateTexture and a video texture that is then read
// directly. The 8x4 size takes the chain down to levels smaller than a DXT block.
TEST_F(DeviceTest, TexturesRoundTripEveryFormatThroughUpdateTexture) {
    CreateDefault();
    for (D3DFORMAT format :
         {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_X4R4G4B4, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5,
          D3DFMT_A1R5G5B5, D3DFMT_L8, D3DFMT_A8, D3DFMT_A8L8, D3DFMT_A2R10G10B10, D3DFMT_A16B16G16R16F, D3DFMT_R32F,
          D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4, D3DFMT_DXT5}) {
        SCOPED_TRACE(format);
        IDirect3DTexture9 *system = nullptr, *video = nullptr, *back = nullptr;
        ASSERT_EQ(device_->CreateTexture(8, 4, 0, 0, format, D3DPOOL_SYSTEMMEM, &system, nullptr), D3D_OK);
        // The dynamic usage is what makes a default pool texture lockable, and HasPattern has to
        // lock it.
        ASSERT_EQ(device_->CreateTexture(8, 4, 0, D3DUSAGE_DYNAMIC, format, D3DPOOL_DEFAULT, &video, nullptr), D3D_OK);
        ASSERT_EQ(system->GetLevelCount(), 4u) << "8x4, 4x2, 2x1, 1x1";
        D3DSURFACE_DESC desc{};
        // Level 2 is smaller than one 4x4 block, yet its description must give the true 2x1 size
        // for compressed formats too.
        ASSERT_EQ(system->GetLevelDesc(2, &desc), D3D_OK);
        EXPECT_EQ(desc.Width, 2u);
        EXPECT_EQ(desc.Height, 1u);
        EXPECT_EQ(desc.Format, format);
        for (UINT level = 0; level < 4; ++level) {
            IDirect3DSurface9* surface = nullptr;
            system->GetSurfaceLevel(level, &surface);
            WritePattern(surface);
            surface->Release();
        }
        ASSERT_EQ(device_->UpdateTexture(system, video), D3D_OK);
        // This texture is a control that nothing writes to. Its levels must not match, which shows
        // that the pattern found in the video texture came from the copy and is not what a new
        // texture holds.
        ASSERT_EQ(device_->CreateTexture(8, 4, 0, 0, format, D3DPOOL_SYSTEMMEM, &back, nullptr), D3D_OK);
        for (UINT level = 0; level < 4; ++level) {
            IDirect3DSurface9 *from = nullptr, *to = nullptr;
            video->GetSurfaceLevel(level, &from);
            EXPECT_TRUE(HasPattern(from)) << "level " << level;
            from->Release();
            back->GetSurfaceLevel(level, &to);
            EXPECT_FALSE(HasPattern(to));
            to->Release();
        }
        system->Release();
        video->Release();
        back->Release();
    }
}

// The pattern travels from system to plain, to target, to readback, so the one comparison at the
// end covers three kinds of copy. The refused calls follow, and then a partial fill and a scaled
// stretch.
TEST_F(DeviceTest, RenderTargetDataComesBackThroughUpdateSurfaceAndStretchRect) {
    CreateDefault();
    IDirect3DSurface9 *system = nullptr, *plain = nullptr, *target = nullptr, *readback = nullptr;
    ASSERT_EQ(device_->CreateOffscreenPlainSurface(16, 8, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &system, nullptr),
              D3D_OK);
    ASSERT_EQ(device_->CreateOffscreenPlainSurface(16, 8, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &plain, nullptr), D3D_OK);
    ASSERT_EQ(device_->CreateRenderTarget(16, 8, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr),
              D3D_OK);
    ASSERT_EQ(device_->CreateOffscreenPlainSurface(16, 8, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &readback, nullptr),
              D3D_OK);
    WritePattern(system);
    ASSERT_EQ(device_->UpdateSurface(system, nullptr, plain, nullptr), D3D_OK);
    ASSERT_EQ(device_->StretchRect(plain, nullptr, target, nullptr, D3DTEXF_NONE), D3D_OK);
    D3DLOCKED_RECT locked;
    // The FALSE at creation rules out a direct lock, so the target is read through
    // GetRenderTargetData into a system memory surface of the same size and format.
    EXPECT_EQ(target->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL) << "created not lockable";
    ASSERT_EQ(device_->GetRenderTargetData(target, readback), D3D_OK);
    EXPECT_TRUE(HasPattern(readback));

    // The calls run in the order listed while the array is being filled, and the loop below only
    // compares their results. As each must be refused, plain and target still hold the pattern
    // afterwards, which the later stretch relies on.
    struct Case {
        const char* what;
        HRESULT actual;
    } cases[] = {
        {"update into system memory", device_->UpdateSurface(plain, nullptr, system, nullptr)},
        {"update out of the destination",
         [&] {
             // The whole source is 16 wide, so placed at x = 10 it would end at 26, past the
             // destination's 16.
             POINT p{10, 0};
             return device_->UpdateSurface(system, nullptr, plain, &p);
         }()},
        {"stretch from system memory", device_->StretchRect(system, nullptr, target, nullptr, D3DTEXF_NONE)},
        {"stretch an empty rect",
         [&] {
             // Left equals right, so the source has height but no width.
             RECT r{4, 4, 4, 8};
             return device_->StretchRect(plain, &r, target, nullptr, D3DTEXF_NONE);
         }()},
        {"render target data of a plain surface", device_->GetRenderTargetData(plain, readback)},
        {"colour fill in system memory", device_->ColorFill(system, nullptr, 0)},
        {"lock outside the surface",
         [&] {
             // The right edge of 17 is one column too far. The next entry depends on this refusal:
             // had the lock been granted, the unlock there would find a locked surface.
             RECT r{0, 0, 17, 1};
             return system->LockRect(&locked, &r, 0);
         }()},
        {"unlock of an unlocked surface", system->UnlockRect()},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, D3DERR_INVALIDCALL) << c.what;

    // A fill and a halving stretch: the lower half of the target stays as copied.
    RECT left{0, 0, 8, 8};
    // Only the left half of plain changes colour; its right half keeps the pattern, so the stretch
    // has two distinguishable sides.
    ASSERT_EQ(device_->ColorFill(plain, &left, D3DCOLOR_XRGB(10, 20, 30)), D3D_OK);
    RECT top{0, 0, 16, 4};
    // The full 16x8 source goes into 16x4, halving the height alone. The filled part therefore
    // lands in columns 0 to 7 and rows 0 to 3, and point filtering keeps its colour unblended.
    ASSERT_EQ(device_->StretchRect(plain, nullptr, target, &top, D3DTEXF_POINT), D3D_OK);
    device_->GetRenderTargetData(target, readback);
    ASSERT_EQ(readback->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    auto pixel = [&](int x, int y) {
        return static_cast<uint32_t*>(locked.pBits)[y * locked.Pitch / 4 + x] & 0xFFFFFF;
    };
    // XRGB(10, 20, 30) is 0x0A141E. The other two samples lie right of the fill and below the
    // stretched area.
    EXPECT_EQ(pixel(3, 1), 0x0A141Eu);
    EXPECT_NE(pixel(12, 1), 0x0A141Eu);
    EXPECT_NE(pixel(3, 6), 0x0A141Eu);
    readback->UnlockRect();

    // A count of zero for each surface shows that no copy, fill or refused call has kept a
    // reference.
    for (auto* s : {system, plain, target, readback}) EXPECT_EQ(s->Release(), 0u);
}

TEST_F(DeviceTest, ClearFillsItsRectanglesInsideTheViewportOnly) {
    CreateDefault();
    // This clear has to come before the viewport is narrowed, so that blue also covers what will
    // lie outside it. Red found later can then only come from the second clear.
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL,
                             D3DCOLOR_XRGB(0, 0, 255), 1.0f, 0),
              D3D_OK);
    // The viewport is given as a corner and a size, so it spans x from 8 to 47 and y from 4 to 23.
    // The rectangles below are given as two corners instead: {0, 0, 16, 16} is cut to {8, 4, 16,
    // 16}, and {40, 20, 64, 32} to {40, 20, 48, 24}.
    D3DVIEWPORT9 viewport{8, 4, 40, 20, 0.0f, 1.0f};
    ASSERT_EQ(device_->SetViewport(&viewport), D3D_OK);
    const D3DRECT rects[] = {{0, 0, 16, 16}, {40, 20, 64, 32}};
    ASSERT_EQ(device_->Clear(2, rects, D3DCLEAR_TARGET, D3DCOLOR_XRGB(255, 0, 0), 1.0f, 0), D3D_OK);

    IDirect3DSurface9* back = nullptr;
    device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK) << "the back buffer was made lockable";
    auto pixel = [&](int x, int y) {
        return static_cast<uint32_t*>(locked.pBits)[y * locked.Pitch / 4 + x] & 0xFFFFFF;
    };
    // Samples are paired across the edges, as x = 15 inside and x = 16 outside, because right and
    // bottom edges are exclusive.
    struct {
        int x, y;
        uint32_t colour;
    } expected[] = {
        {8, 4, 0xFF0000},   {15, 15, 0xFF0000}, {16, 15, 0x0000FF},  // first rect from the viewport's corner on
        {7, 10, 0x0000FF},  {10, 3, 0x0000FF},                       // outside the viewport
        {40, 20, 0xFF0000}, {47, 23, 0xFF0000}, {48, 23, 0x0000FF}, {47, 24, 0x0000FF},  // second rect cut at 48 x 24
        {30, 10, 0x0000FF},
    };
    for (auto& e : expected) EXPECT_EQ(pixel(e.x, e.y), e.colour) << e.x << "," << e.y;
    back->UnlockRect();
    back->Release();
}

// Clears clear the part of a smaller depth buffer that exists (see
// clear_viewport_test.cpp); draws that would test against it are refused.
TEST_F(DeviceTest, ADepthBufferSmallerThanTheTargetIsRefusedToDrawsThatUseIt) {
    CreateDefault();  // 64 x 32 with its own depth buffer
    IDirect3DSurface9* small = nullptr;
    ASSERT_EQ(device_->CreateDepthStencilSurface(16, 8, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, TRUE, &small, nullptr),
              D3D_OK);
    ASSERT_EQ(device_->SetDepthStencilSurface(small), D3D_OK);
    // The clear is accepted with the same mismatched pair of surfaces that the draw below is
    // refused for.
    EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0), D3D_OK);

    struct Vertex {
        float x, y, z, rhw;
        D3DCOLOR colour;
    } quad[4] = {{0, 0, 0, 1, ~0u}, {64, 0, 0, 1, ~0u}, {0, 32, 0, 1, ~0u}, {64, 32, 0, 1, ~0u}};
    // XYZRHW positions are already in pixels, so the quad covers the 64x32 target with no
    // transforms set.
    device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3DERR_INVALIDCALL)
        << "the depth test is on by default with a depth buffer";
    // With the depth test off and stencil still off, nothing reads or writes the small buffer, so
    // its size no longer matters.
    device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
    // The depth test stays off here, so the stencil test alone is enough to bring the refusal
    // back.
    device_->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3DERR_INVALIDCALL);
    ASSERT_EQ(device_->EndScene(), D3D_OK);

    // A render target no larger than the depth buffer may use it.
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(device_->CreateRenderTarget(16, 8, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr),
              D3D_OK);
    IDirect3DSurface9* back = nullptr;
    // The reference taken here lets the test put the original target back after using its own.
    device_->GetRenderTarget(0, &back);
    ASSERT_EQ(device_->SetRenderTarget(0, target), D3D_OK);
    EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
    // Both test surfaces are unbound from the device before the test gives up its references to
    // them.
    device_->SetRenderTarget(0, back);
    device_->SetDepthStencilSurface(nullptr);
    back->Release();
    target->Release();
    small->Release();
}

TEST_F(DeviceTest, BuffersNameTheirTypeAndAnswerOnlyTheirOwnInterfaces) {
    CreateDefault();
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    ASSERT_EQ(device_->CreateVertexBuffer(64, 0, D3DFVF_XYZ, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
    ASSERT_EQ(device_->CreateIndexBuffer(64, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, &ib, nullptr), D3D_OK);
    EXPECT_EQ(vb->GetType(), D3DRTYPE_VERTEXBUFFER);
    EXPECT_EQ(ib->GetType(), D3DRTYPE_INDEXBUFFER);
    umbra_test::ExpectAnswersOnly(vb, {IID_IUnknown, IID_IDirect3DResource9, IID_IDirect3DVertexBuffer9},
                                  IID_IDirect3DIndexBuffer9);
    umbra_test::ExpectAnswersOnly(ib, {IID_IUnknown, IID_IDirect3DResource9, IID_IDirect3DIndexBuffer9},
                                  IID_IDirect3DVertexBuffer9);
    D3DVERTEXBUFFER_DESC vd{};
    D3DINDEXBUFFER_DESC id{};
    ASSERT_EQ(vb->GetDesc(&vd), D3D_OK);
    ASSERT_EQ(ib->GetDesc(&id), D3D_OK);
    EXPECT_EQ(vd.FVF, DWORD(D3DFVF_XYZ));
    // Sizes are in bytes as asked for: 64 is no whole number of 12-byte XYZ vertices, and it still
    // comes back unrounded.
    EXPECT_EQ(vd.Size, 64u);
    EXPECT_EQ(id.Format, D3DFMT_INDEX32);
    EXPECT_EQ(id.Size, 64u);
    vb->Release();
    ib->Release();
}

// The state a draw needs is added one piece at a time, first the vertex format, then the stream,
// then the indices. Each refusal along the way thus has one missing piece to blame, so the order
// of the calls matters.
TEST_F(DeviceTest, DrawsAreCheckedAgainstTheirStreamsAndIndices) {
    CreateDefault();
    struct Vertex {
        float x, y, z, rhw;
        D3DCOLOR colour;
    };
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    // Room for exactly four vertices of 20 bytes, 80 in all. The buffer is created without a
    // vertex format, so a draw has to get one from SetFVF.
    ASSERT_EQ(device_->CreateVertexBuffer(4 * sizeof(Vertex), D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vb, nullptr),
              D3D_OK);
    ASSERT_EQ(device_->CreateIndexBuffer(6 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr), D3D_OK);
    Vertex* v = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, reinterpret_cast<void**>(&v), D3DLOCK_DISCARD), D3D_OK);
    const Vertex quad[4] = {
        {0, 0, 0, 1, 0xFFFFFFFF}, {64, 0, 0, 1, 0xFFFFFFFF}, {0, 32, 0, 1, 0xFFFFFFFF}, {64, 32, 0, 1, 0xFFFFFFFF}};
    std::memcpy(v, quad, sizeof quad);
    vb->Unlock();
    WORD* indices = nullptr;
    ASSERT_EQ(ib->Lock(0, 0, reinterpret_cast<void**>(&indices), 0), D3D_OK);
    // Two triangles sharing the edge between vertices 1 and 2; they use all six indices and all
    // four vertices.
    const WORD list[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(indices, list, sizeof list);
    ib->Unlock();
    void* data = nullptr;
    // Offset 60 plus 40 bytes ends at 100, beyond the buffer's 80.
    EXPECT_EQ(vb->Lock(60, 40, &data, 0), D3DERR_INVALIDCALL) << "past the end";

    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL) << "no vertex format";
    device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL) << "no stream";
    device_->SetStreamSource(0, vb, 0, sizeof(Vertex));
    // These draws run as the array is filled, after the stream is set and before SetIndices, which
    // the last entry needs. A strip of n triangles reads n + 2 vertices, so two fit in four and
    // three do not. A list from vertex 2 would need vertex 4. The count 0x55555556 times 3 is
    // 0x100000002, which wraps to 2 in 32 bits and would seem to fit.
    struct Case {
        const char* what;
        HRESULT expected, actual;
    } cases[] = {
        {"strip of two", D3D_OK, device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2)},
        {"strip of three", D3DERR_INVALIDCALL, device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 3)},
        {"list starting past the end", D3DERR_INVALIDCALL, device_->DrawPrimitive(D3DPT_TRIANGLELIST, 2, 1)},
        {"primitive type 9", D3DERR_INVALIDCALL, device_->DrawPrimitive(D3DPRIMITIVETYPE(9), 0, 1)},
        {"a count whose vertices overflow 32 bits", D3DERR_INVALIDCALL,
         device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 0x55555556)},
        {"indexed without indices", D3DERR_INVALIDCALL,
         device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
    device_->SetIndices(ib);
    EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
    // Two triangles from index 3 would read indices 3 to 8, and the buffer ends at 5.
    EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 3, 2), D3DERR_INVALIDCALL)
        << "indices past the end";
    // A base of 1 shifts the four vertices to 1 through 4, one past the last. The base of -1 below
    // puts the first before the start of the buffer.
    EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 1, 0, 4, 0, 2), D3DERR_INVALIDCALL)
        << "vertices past the end";
    EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, -1, 0, 4, 0, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 0x55555556), D3DERR_INVALIDCALL)
        << "more primitives than the caps allow";
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
    // Starts as a non-null value, so the null checked below must have been stored by
    // GetStreamSource.
    IDirect3DVertexBuffer9* stream = reinterpret_cast<IDirect3DVertexBuffer9*>(1);
    UINT offset, stride;
    device_->GetStreamSource(0, &stream, &offset, &stride);
    EXPECT_EQ(stream, nullptr) << "a user-pointer draw unsets stream 0";
    // The vertex format needs 20 bytes, four floats and a colour, so a stride of 8 would make
    // vertices overlap.
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, 8), D3DERR_INVALIDCALL)
        << "stride below the vertex";
    // A strip of 0xFFFFFFFF triangles needs two more vertices than that, which wraps to 1 in 32
    // bits.
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 0xFFFFFFFF, quad, sizeof(Vertex)), D3DERR_INVALIDCALL)
        << "a count whose vertices wrap";
    ASSERT_EQ(device_->EndScene(), D3D_OK);

    // Stream 0 needs no such call, because the user-pointer draw has already unset it.
    device_->SetIndices(nullptr);
    EXPECT_EQ(vb->Release(), 0u);
    EXPECT_EQ(ib->Release(), 0u);
}

}  // namespace

namespace {

using d3d9test::DeviceTest;

// ColorFill stores a colour in each format's own bits (rounded to nearest),
// and StretchRect widens it back to 32 bits by repeating the high bits.
TEST_F(DeviceTest, FillsAndStretchesConvertBetweenFormats) {
    CreateDefault();
    // For R5G6B5, 0x33, 0x66 and 0x99 scale to 6, 25 and 19 (from 6.2, 25.2 and 18.6), which pack
    // to 0x3333. Widening 6, binary 00110, repeats its high bits to 00110001, or 0x31. L8 spreads
    // its one value over three channels, and A8 holds no colour, so it widens to black.
    struct Case {
        D3DFORMAT format;
        uint32_t stored;   // the pixel's bits after filling 0xFF336699
        uint32_t widened;  // what a stretch into X8R8G8B8 makes of it (RGB)
    } cases[] = {
        {D3DFMT_A8R8G8B8, 0xFF336699, 0x336699},
        {D3DFMT_X8R8G8B8, 0xFF336699, 0x336699},
        {D3DFMT_A4R4G4B4, 0xF369, 0x336699},
        {D3DFMT_R5G6B5, 0x3333, 0x31659C},
        {D3DFMT_A1R5G5B5, 0x9993, 0x31639C},
        {D3DFMT_L8, 0x5C, 0x5C5C5C},
        {D3DFMT_A8, 0xFF, 0x000000},
    };
    IDirect3DSurface9 *target = nullptr, *readback = nullptr;
    ASSERT_EQ(device_->CreateRenderTarget(4, 4, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr),
              D3D_OK);
    ASSERT_EQ(device_->CreateOffscreenPlainSurface(4, 4, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &readback, nullptr),
              D3D_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        IDirect3DSurface9* plain = nullptr;
        ASSERT_EQ(device_->CreateOffscreenPlainSurface(4, 4, c.format, D3DPOOL_DEFAULT, &plain, nullptr), D3D_OK);
        ASSERT_EQ(device_->ColorFill(plain, nullptr, 0xFF336699), D3D_OK);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(plain->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        // Must start at zero: formats of one or two bytes fill just the low end, and the rest
        // takes part in the comparison.
        uint32_t stored = 0;
        // One row down and one pixel across is pixel (1, 1), so the fill has to reach past the
        // first row and column.
        std::memcpy(&stored, static_cast<uint8_t*>(locked.pBits) + locked.Pitch + BytesOf(c.format), BytesOf(c.format));
        plain->UnlockRect();
        EXPECT_EQ(stored, c.stored);
        ASSERT_EQ(device_->StretchRect(plain, nullptr, target, nullptr, D3DTEXF_NONE), D3D_OK);
        ASSERT_EQ(device_->GetRenderTargetData(target, readback), D3D_OK);
        ASSERT_EQ(readback->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        // With four 4-byte pixels to a row, index 5 is again pixel (1, 1).
        EXPECT_EQ(static_cast<uint32_t*>(locked.pBits)[5] & 0xFFFFFF, c.widened);
        // The readback surface is shared by all formats and has to be unlocked before the next
        // round copies into it.
        readback->UnlockRect();
        plain->Release();
    }
    target->Release();
    readback->Release();
}

}  // namespace
