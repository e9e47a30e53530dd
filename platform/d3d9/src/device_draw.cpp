// IDirect3DDevice9, its drawing: render targets, scenes, clears, draw calls
// (checked against the bound buffers, then handed to the renderer with a copy
// of the state they read) and the copies between surfaces.
#include "device.h"

#include "adapter.h"
#include "format.h"
#include "buffer.h"
#include "surface_copy.h"
#include "texture.h"
#include "vertex_declaration.h"
#include "shader.h"
#include "pipeline/vertex_input.h"

#include "umbra/trace.h"

#include <algorithm>
#include <cstring>

namespace umbra::d3d9 {

namespace {

// The rectangle of `source`'s size placed at `point` (null: the origin) in
// `dest`; false when it does not lie inside `dest`.
bool ResolveDestPoint(const POINT* point, const RECT& source, const Direct3DSurface9& dest, RECT* out) {
    // A null point means the origin. The rectangle keeps the source's size and only moves: a 16 by
    // 16 source placed at (8, 4) gives {8, 4, 24, 20}.
    LONG x = point ? point->x : 0, y = point ? point->y : 0;
    RECT r{x, y, x + (source.right - source.left), y + (source.bottom - source.top)};
    return dest.ResolveRect(&r, out);
}

}  // namespace

// IDirect3DDevice9: surfaces, scenes, clears, draws and copies

HRESULT Direct3DDevice9::UpdateSurface(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect,
                                       IDirect3DSurface9* pDestinationSurface, const POINT* pDestPoint) {
    // ObjectOf turns the interface pointer into the class used here. The result is tested before
    // use, so a null one ends in D3DERR_INVALIDCALL.
    auto* source = ObjectOf<Direct3DSurface9>(pSourceSurface);
    auto* dest = ObjectOf<Direct3DSurface9>(pDestinationSurface);
    if (!source || !dest || source->Pool() != D3DPOOL_SYSTEMMEM || dest->Pool() != D3DPOOL_DEFAULT ||
        source->Format() != dest->Format() || source->IsLocked() || dest->IsLocked() || dest->IsDepthStencil() ||
        dest->Samples() > 1)
        return D3DERR_INVALIDCALL;
    RECT sr, dr;
    // Order matters: sr must be resolved before ResolveDestPoint takes its size, and both
    // rectangles must be known before CanCopyPixels compares them.
    if (!source->ResolveRect(pSourceRect, &sr) || !ResolveDestPoint(pDestPoint, sr, *dest, &dr) ||
        !CanCopyPixels(source->Format(), sr, dest->Format(), dr))
        return D3DERR_INVALIDCALL;
    // The flush stands after the last check, so a refused call doesn't flush, and before the copy,
    // which works directly on the two storages.
    FlushRendering();
    CopyPixels(*source->Storage(), sr, *dest->Storage(), dr, D3DTEXF_NONE);
    return D3D_OK;
}

// Copies the source's dirty region (all of it at first, then what locks
// and AddDirtyRect/AddDirtyBox marked) and leaves the source clean.
HRESULT Direct3DDevice9::UpdateTexture(IDirect3DBaseTexture9* pSourceTexture,
                                       IDirect3DBaseTexture9* pDestinationTexture) {
    auto* source = ObjectOf<TextureObject>(pSourceTexture);
    auto* dest = ObjectOf<TextureObject>(pDestinationTexture);
    if (!source || !dest || source->TexturePool() != D3DPOOL_SYSTEMMEM || dest->TexturePool() != D3DPOOL_DEFAULT)
        return D3DERR_INVALIDCALL;
    const auto from = source->Storage(), to = dest->Storage();
    if (from->type != to->type || from->format != to->format) return D3DERR_INVALIDCALL;
    // The destination's levels match the source's from the first level of
    // the destination's size on.
    const size_t levels = to->LevelCount();
    // Finds the source level that pairs with the destination's level 0. With a source 256 wide in
    // 9 levels and a destination 64 wide in 7, first becomes 2 (256, 128, 64).
    size_t first = 0;
    while (first < from->LevelCount() && from->Level(0, first)->width > to->Level(0, 0)->width) ++first;
    // If no source level is narrow enough, first equals LevelCount, the difference is 0 and the
    // call ends here, before the loop below could ask for a level that does not exist.
    if (from->LevelCount() - first < levels) return D3DERR_INVALIDCALL;
    // The search above compared widths only, so the full size of each pair is checked here. This
    // finishes before any pixel is copied, so a mismatch leaves the destination unchanged.
    for (size_t level = 0; level < levels; ++level) {
        const SurfaceStorage &s = *from->Level(0, first + level), &d = *to->Level(0, level);
        if (s.width != d.width || s.height != d.height || s.depth != d.depth) return D3DERR_INVALIDCALL;
    }
    FlushRendering();
    // A cube texture keeps a dirty region for each of its six faces; other types are treated as
    // having a single face.
    const size_t faces = from->type == D3DRTYPE_CUBETEXTURE ? 6 : 1;
    for (size_t face = 0; face < faces; ++face) {
        const TextureObject::Dirty& dirty = source->DirtyRegion(UINT(face));
        if (!dirty.any) continue;
        // The destination's levels lie in one array, face after face: with 7 levels, level 2 of
        // face 3 is entry 23. The dirty box is recorded once per face, so CopyBox is given the
        // source's level number, first + level, rather than the destination's.
        for (size_t level = 0; level < levels; ++level)
            CopyBox(*from->Level(face, first + level), *to->levels[face * levels + level], dirty.box,
                    UINT(first + level));
    }
    // Reached only after the copies, so a call refused above keeps the dirty regions for a later
    // try. Another UpdateTexture from this source copies nothing until something is marked dirty
    // again.
    source->Clean();
    return D3D_OK;
}

HRESULT Direct3DDevice9::GetRenderTargetData(IDirect3DSurface9* pRenderTarget, IDirect3DSurface9* pDestSurface) {
    auto* source = ObjectOf<Direct3DSurface9>(pRenderTarget);
    auto* dest = ObjectOf<Direct3DSurface9>(pDestSurface);
    // A multisampled target is resolved first, with StretchRect.
    if (!source || !dest || !source->IsRenderTarget() || dest->Pool() != D3DPOOL_SYSTEMMEM ||
        source->Format() != dest->Format() || source->Width() != dest->Width() || source->Height() != dest->Height() ||
        dest->IsLocked() || source->Samples() > 1)
        return D3DERR_INVALIDCALL;
    // One rectangle serves both sides below because equal width, height and format were required
    // above; nothing is scaled or converted.
    FlushRendering();
    RECT all{0, 0, LONG(source->Width()), LONG(source->Height())};
    CopyPixels(*source->Storage(), all, *dest->Storage(), all, D3DTEXF_NONE);
    return D3D_OK;
}

HRESULT Direct3DDevice9::GetFrontBufferData(UINT, IDirect3DSurface9*) {
    UMBRA_FIXME("the front buffer cannot be read back");
    return D3DERR_NOTAVAILABLE;
}

HRESULT Direct3DDevice9::StretchRect(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect,
                                     IDirect3DSurface9* pDestSurface, const RECT* pDestRect,
                                     D3DTEXTUREFILTERTYPE Filter) {
    // Three routes follow the common checks: a whole copy for depth surfaces, a row copy into a
    // multisampled destination, and CopyPixels for the rest, after a resolve if the source is
    // multisampled. Their order matters, as each later route relies on the earlier ones having
    // returned.
    auto* source = ObjectOf<Direct3DSurface9>(pSourceSurface);
    auto* dest = ObjectOf<Direct3DSurface9>(pDestSurface);
    // Copying a surface onto itself is refused, so source and destination rectangles never meet in
    // the same surface object.
    if (!source || !dest || source == dest || source->Pool() != D3DPOOL_DEFAULT || dest->Pool() != D3DPOOL_DEFAULT ||
        source->IsLocked() || dest->IsLocked())
        return D3DERR_INVALIDCALL;
    if (Filter != D3DTEXF_NONE && Filter != D3DTEXF_POINT && Filter != D3DTEXF_LINEAR) return D3DERR_INVALIDCALL;
    RECT sr, dr;
    if (!source->ResolveRect(pSourceRect, &sr) || !dest->ResolveRect(pDestRect, &dr)) return D3DERR_INVALIDCALL;
    if (source->IsDepthStencil() || dest->IsDepthStencil()) {
        // Depth buffers copy whole, between equal surfaces only.
        if (pSourceRect || pDestRect || source->Format() != dest->Format() || source->Width() != dest->Width() ||
            source->Height() != dest->Height() || source->Samples() != dest->Samples())
            return D3DERR_INVALIDCALL;
        FlushRendering();
        // The copy takes its length from the source alone and has no bound on the destination. It
        // depends on format, width, height and sample count having been found equal above.
        std::ranges::copy(source->Storage()->bits, dest->Storage()->bits.begin());
        return D3D_OK;
    }
    // The destination must be something the device renders into: a render
    // target or a plain offscreen surface.
    if (!dest->IsRenderTarget() && (dest->Usage() & D3DUSAGE_DYNAMIC)) return D3DERR_INVALIDCALL;
    // Block formats store groups of pixels, while the paths below address single pixels or resolve
    // samples.
    if (IsBlockFormat(source->Format()) || IsBlockFormat(dest->Format())) return D3DERR_INVALIDCALL;
    // Samples are resolved into a surface of one sample a pixel; a multisampled
    // destination takes only an unstretched copy of another of its count.
    if (dest->Samples() > 1) {
        // Filter has no part in this route: equal rectangle sizes leave nothing to stretch.
        if (source->Samples() != dest->Samples() || source->Format() != dest->Format() ||
            sr.right - sr.left != dr.right - dr.left || sr.bottom - sr.top != dr.bottom - dr.top)
            return D3DERR_INVALIDCALL;
        FlushRendering();
        // Each sample has its own plane, and the same rows are copied in each. Column offsets are
        // in bytes: in a format of 4 bytes a pixel, a left edge of 10 starts 40 bytes into the
        // row.
        for (UINT plane = 0; plane < dest->Samples(); ++plane)
            for (LONG y = 0; y < sr.bottom - sr.top; ++y)
                std::memmove(
                    dest->Storage()->Row(UINT(dr.top + y), plane) + size_t(dr.left) * BytesPerPixel(dest->Format()),
                    source->Storage()->Row(UINT(sr.top + y), plane) + size_t(sr.left) * BytesPerPixel(source->Format()),
                    size_t(sr.right - sr.left) * BytesPerPixel(source->Format()));
        return D3D_OK;
    }
    FlushRendering();
    if (source->Samples() > 1) {
        SurfaceStorage& s = *source->Storage();
        // The temporary has the full size of the source, not of sr, so that sr still names the
        // same pixels after the resolve. If it cannot be allocated, the destination has not been
        // touched.
        const auto resolved = MakeSurfaceStorage(s.format, s.width, s.height);
        if (!resolved) return E_OUTOFMEMORY;
        ResolvePixels(s, *resolved);
        CopyPixels(*resolved, sr, *dest->Storage(), dr, Filter);
        return D3D_OK;
    }
    CopyPixels(*source->Storage(), sr, *dest->Storage(), dr, Filter);
    return D3D_OK;
}

HRESULT Direct3DDevice9::ColorFill(IDirect3DSurface9* pSurface, const RECT* pRect, D3DCOLOR color) {
    auto* surface = ObjectOf<Direct3DSurface9>(pSurface);
    if (!surface || surface->Pool() != D3DPOOL_DEFAULT || surface->IsDepthStencil() || surface->IsLocked() ||
        IsBlockFormat(surface->Format()))
        return D3DERR_INVALIDCALL;
    RECT rect;
    // A null pRect is passed on to ResolveRect like any other, so the rectangle to fill is always
    // the one it returns.
    if (!surface->ResolveRect(pRect, &rect)) return D3DERR_INVALIDCALL;
    FlushRendering();
    FillPixels(*surface->Storage(), rect, color);
    return D3D_OK;
}

HRESULT Direct3DDevice9::SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget) {
    auto* surface = ObjectOf<Direct3DSurface9>(pRenderTarget);
    // Only target 0 exists. Clearing another index succeeds and does nothing, while setting a
    // surface there is an error.
    if (RenderTargetIndex != 0) return pRenderTarget ? D3DERR_INVALIDCALL : D3D_OK;
    // A null surface is refused for index 0, so this method cannot leave renderTarget_ empty.
    // GetRenderTarget relies on that, since it uses the binding without a test.
    if (!surface || !surface->IsRenderTarget()) return D3DERR_INVALIDCALL;
    renderTarget_ = Binding<Direct3DSurface9>(surface);
    // A new render target resets the viewport and the scissor rectangle to its size.
    state_->viewport = D3DVIEWPORT9{0, 0, surface->Width(), surface->Height(), 0.0f, 1.0f};
    state_->scissorRect = RECT{0, 0, LONG(surface->Width()), LONG(surface->Height())};
    // Comes after the new binding is stored; SetDepthStencilSurface keeps the same order.
    UpdateTargets();
    return D3D_OK;
}

HRESULT Direct3DDevice9::GetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget) {
    if (!ppRenderTarget) return D3DERR_INVALIDCALL;
    *ppRenderTarget = nullptr;
    if (RenderTargetIndex != 0) return D3DERR_NOTFOUND;
    // The caller receives a reference of its own and must release it.
    renderTarget_->AddRef();
    *ppRenderTarget = renderTarget_.get();
    return D3D_OK;
}

HRESULT Direct3DDevice9::SetDepthStencilSurface(IDirect3DSurface9* pNewZStencil) {
    auto* surface = ObjectOf<Direct3DSurface9>(pNewZStencil);
    // Null is a valid argument and unbinds the depth buffer. The test on pNewZStencil separates it
    // from a surface that is not a depth/stencil one. A size that does not fit the render target
    // is not refused here but in SubmitDraw, so the two surfaces can be changed one after the
    // other.
    if (pNewZStencil && (!surface || !surface->IsDepthStencil())) return D3DERR_INVALIDCALL;
    depthStencil_ = Binding<Direct3DSurface9>(surface);
    UpdateTargets();
    return D3D_OK;
}

HRESULT Direct3DDevice9::GetDepthStencilSurface(IDirect3DSurface9** ppZStencilSurface) {
    if (!ppZStencilSurface) return D3DERR_INVALIDCALL;
    *ppZStencilSurface = nullptr;
    // Having no depth buffer is a normal state, reported as D3DERR_NOTFOUND with the output
    // already set to null.
    if (!depthStencil_) return D3DERR_NOTFOUND;
    depthStencil_->AddRef();
    *ppZStencilSurface = depthStencil_.get();
    return D3D_OK;
}

HRESULT Direct3DDevice9::BeginScene() {
    // Scenes do not nest. The flag set here is what the four draw calls test before they accept
    // anything; Clear and the surface copies do not look at it.
    if (inScene_) return D3DERR_INVALIDCALL;
    inScene_ = true;
    return D3D_OK;
}

HRESULT Direct3DDevice9::EndScene() {
    // An EndScene without a matching BeginScene fails and changes nothing.
    if (!inScene_) return D3DERR_INVALIDCALL;
    inScene_ = false;
    return D3D_OK;
}

HRESULT Direct3DDevice9::Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z,
                               DWORD Stencil) {
    const DWORD known = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;
    // The range test on Z is written as a negation so that NaN, for which both comparisons are
    // false, is refused too. It applies even when the depth buffer is not among the flags.
    if (Flags == 0 || (Flags & ~known) || !(Z >= 0.0f && Z <= 1.0f)) return D3DERR_INVALIDCALL;
    if ((Flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depthStencil_) return D3DERR_INVALIDCALL;
    // The line above has already returned if a stencil clear came without a depth buffer, so
    // depthStencil_ can be used here.
    if ((Flags & D3DCLEAR_STENCIL) && StencilBitsOf(depthStencil_->Format()) == 0) return D3DERR_INVALIDCALL;
    // As in Direct3D 9: rectangles without a count clear nothing, a count
    // without rectangles clears the whole viewport.
    if (Count == 0 && pRects) return D3D_OK;
    const DeviceState& s = *state_;
    // The scissor rectangle limits the clear only while the scissor test is on; null stands for no
    // such limit.
    const RECT* scissor = s.renderState[D3DRS_SCISSORTESTENABLE] ? &s.scissorRect : nullptr;
    // A null pRects gives an empty span whatever Count says: a Count of 3 without rectangles must
    // not become a span of three entries at a null address.
    pipeline_->Clear(std::span<const D3DRECT>(pRects, pRects ? Count : 0), Flags, Color, Z, Stencil, s.viewport,
                     scissor);
    return D3D_OK;
}

HRESULT Direct3DDevice9::DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) {
    // VertexCount gives no value when it cannot turn the type and count into vertices. A list of
    // 10 triangles takes 30 vertices, a strip of 10 takes 12.
    const std::optional<UINT> vertices = VertexCount(PrimitiveType, PrimitiveCount);
    if (!inScene_ || !vertices || PrimitiveCount > kMaxPrimitiveCount) return D3DERR_INVALIDCALL;
    // The zero test follows the validation, so a draw of nothing still fails outside a scene or
    // with a bad type.
    if (PrimitiveCount == 0) return D3D_OK;
    DrawInput input;
    input.type = PrimitiveType;
    input.primitiveCount = PrimitiveCount;
    input.startVertex = StartVertex;
    // The second argument is one past the last vertex read: StartVertex 100 and 30 vertices give
    // 130. The sum is made in 64 bits so that a large StartVertex cannot wrap to a small number;
    // BindStreams then refuses what exceeds 32 bits.
    return SubmitDraw(input, uint64_t(StartVertex) + *vertices);
}

HRESULT Direct3DDevice9::DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, INT BaseVertexIndex, UINT MinVertexIndex,
                                              UINT NumVertices, UINT startIndex, UINT primCount) {
    const std::optional<UINT> indexCount = VertexCount(PrimitiveType, primCount);
    if (!inScene_ || !indexCount || primCount > kMaxPrimitiveCount) return D3DERR_INVALIDCALL;
    if (primCount == 0) return D3D_OK;
    const Direct3DIndexBuffer9* indices = state_->indices.get();
    if (!indices) return D3DERR_INVALIDCALL;
    const UINT indexSize = indices->Format() == D3DFMT_INDEX32 ? 4 : 2;
    // Both sides count indices, not bytes. A 600-byte buffer of 16-bit indices holds 300, so 10
    // listed triangles from startIndex 280 need 310 and are refused.
    if (uint64_t(startIndex) + *indexCount > indices->Memory().Size() / indexSize) return D3DERR_INVALIDCALL;
    // The vertices used run from BaseVertexIndex + MinVertexIndex up to, but not including,
    // vertexEnd. A negative base is fine while the start is not: base -10 with minimum 10 starts
    // at 0, with minimum 9 it starts at -1 and fails. Signed 64-bit sums keep the test exact.
    const int64_t vertexEnd = int64_t(BaseVertexIndex) + MinVertexIndex + NumVertices;
    if (int64_t(BaseVertexIndex) + MinVertexIndex < 0 || vertexEnd > INT32_MAX) return D3DERR_INVALIDCALL;
    DrawInput input;
    input.type = PrimitiveType;
    input.primitiveCount = primCount;
    input.indices = indices->Memory().Data();
    input.indexBytes = indices->Memory().Size();
    input.indexFormat = indices->Format();
    input.startIndex = startIndex;
    // The base and the declared vertex range travel with the draw. The index values themselves are
    // not read in this method; only the declared range is compared with the vertex buffers.
    input.baseVertex = BaseVertexIndex;
    input.minVertexIndex = MinVertexIndex;
    input.numVertices = NumVertices;
    return SubmitDraw(input, UINT(vertexEnd));
}

HRESULT Direct3DDevice9::DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount,
                                         const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) {
    const std::optional<UINT> vertices = VertexCount(PrimitiveType, PrimitiveCount);
    if (!inScene_ || !pVertexStreamZeroData || VertexStreamZeroStride == 0 || !vertices ||
        PrimitiveCount > kMaxPrimitiveCount)
        return D3DERR_INVALIDCALL;
    // The user-pointer draws leave stream 0 and the indices unset, as Direct3D 9 does.
    state_->stream[0] = {};
    // Both bindings are dropped before the zero-count return, so a draw of no primitives clears
    // them as well. The draw itself is not affected, because its data goes through
    // input.streams[0].
    state_->indices = {};
    if (PrimitiveCount == 0) return D3D_OK;
    DrawInput input;
    input.type = PrimitiveType;
    input.primitiveCount = PrimitiveCount;
    // A non-null data pointer here makes BindStreams leave stream 0 as it is instead of taking it
    // from the device state. Four vertices of stride 20 give a size of 80 bytes.
    input.streams[0] = {static_cast<const uint8_t*>(pVertexStreamZeroData), size_t(*vertices) * VertexStreamZeroStride,
                        VertexStreamZeroStride};
    return SubmitDraw(input, *vertices);
}

HRESULT Direct3DDevice9::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertices,
                                                UINT PrimitiveCount, const void* pIndexData, D3DFORMAT IndexDataFormat,
                                                const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) {
    const std::optional<UINT> indexCount = VertexCount(PrimitiveType, PrimitiveCount);
    // Arguments are checked before stream 0 and the indices are unset, so a call refused here
    // leaves both bindings in place.
    if (!inScene_ || !pIndexData || !pVertexStreamZeroData || VertexStreamZeroStride == 0 ||
        (IndexDataFormat != D3DFMT_INDEX16 && IndexDataFormat != D3DFMT_INDEX32) || !indexCount ||
        PrimitiveCount > kMaxPrimitiveCount)
        return D3DERR_INVALIDCALL;
    state_->stream[0] = {};
    state_->indices = {};
    if (PrimitiveCount == 0) return D3D_OK;
    // The user's array starts at vertex 0, not at MinVertexIndex, so its extent includes the
    // vertices skipped at the front. A minimum of 10 and 20 vertices give 30, or 480 bytes at a
    // stride of 16.
    const uint64_t vertexEnd = uint64_t(MinVertexIndex) + NumVertices;
    DrawInput input;
    input.type = PrimitiveType;
    input.primitiveCount = PrimitiveCount;
    input.streams[0] = {static_cast<const uint8_t*>(pVertexStreamZeroData), size_t(vertexEnd) * VertexStreamZeroStride,
                        VertexStreamZeroStride};
    input.indices = static_cast<const uint8_t*>(pIndexData);
    // The caller gives no size for the index data, so it is derived from the primitives: two
    // listed triangles need 6 indices, which is 12 bytes in the 16-bit format.
    input.indexBytes = size_t(*indexCount) * (IndexDataFormat == D3DFMT_INDEX32 ? 4 : 2);
    input.indexFormat = IndexDataFormat;
    input.minVertexIndex = MinVertexIndex;
    input.numVertices = NumVertices;
    return SubmitDraw(input, vertexEnd);
}

// The destination's layout is the declaration when one is given, else the
// buffer's vertex format, which Direct3D requires it to have either way.
HRESULT Direct3DDevice9::ProcessVertices(UINT SrcStartIndex, UINT DestIndex, UINT VertexCount,
                                         IDirect3DVertexBuffer9* pDestBuffer, IDirect3DVertexDeclaration9* pVertexDecl,
                                         DWORD Flags) {
    auto* dest = ObjectOf<Direct3DVertexBuffer9>(pDestBuffer);
    auto* declaration = ObjectOf<Direct3DVertexDeclaration9>(pVertexDecl);
    // A declaration that was passed but cannot be converted is an error, and must not be mistaken
    // for a null one, which selects the buffer's own format.
    if (!dest || (pVertexDecl && !declaration) || dest->Fvf() == 0) return D3DERR_INVALIDCALL;
    std::vector<D3DVERTEXELEMENT9> output;
    if (declaration) {
        // There is one destination buffer, so only the elements of stream 0 describe the output.
        for (const D3DVERTEXELEMENT9& e : declaration->Elements())
            if (e.Stream == 0) output.push_back(e);
    } else if (!DeclarationFromFvf(dest->Fvf(), output)) {
        return D3DERR_INVALIDCALL;
    }
    UINT stride = 0;
    // The stride is the furthest end of any element, whatever their order. Elements of 12 bytes at
    // offset 0, 4 at 12 and 8 at 16 give 24. An empty layout leaves 0, which the next check
    // refuses.
    for (const D3DVERTEXELEMENT9& e : output) stride = std::max<UINT>(stride, e.Offset + DeclTypeSize(e.Type));
    if (stride == 0 || (uint64_t(DestIndex) + VertexCount) * stride > dest->Memory().Size()) return D3DERR_INVALIDCALL;
    if (VertexCount == 0) return D3D_OK;
    DrawInput input;
    input.startVertex = SrcStartIndex;
    // The source vertices pass the same stream checks as a draw. Stream 0 is not preset in input,
    // so it too comes from the device state.
    if (HRESULT hr = BindStreams(input, uint64_t(SrcStartIndex) + VertexCount); FAILED(hr)) return hr;
    BuildPipelineState(*state_, *pipelineState_);
    // The namespace is spelled out because the plain name would find this method instead of the
    // free function. Output starts DestIndex strides into the buffer. The last argument says
    // whether to copy data, so the flag, which forbids it, is inverted.
    return umbra::d3d9::ProcessVertices(*pipelineState_, input, VertexCount, output, stride,
                                        dest->Memory().WritableData() + size_t(DestIndex) * stride,
                                        !(Flags & D3DPV_DONOTCOPYDATA));
}

// Higher-order patches are not offered (no D3DDEVCAPS_RTPATCHES).
HRESULT Direct3DDevice9::DrawRectPatch(UINT, const float*, const D3DRECTPATCH_INFO*) {
    UMBRA_FIXME("patches are not offered");
    return D3DERR_INVALIDCALL;
}
HRESULT Direct3DDevice9::DrawTriPatch(UINT, const float*, const D3DTRIPATCH_INFO*) {
    UMBRA_FIXME("patches are not offered");
    return D3DERR_INVALIDCALL;
}
HRESULT Direct3DDevice9::DeletePatch(UINT) { return D3DERR_INVALIDCALL; }

// Internal methods

bool Direct3DDevice9::DepthCoversTarget() const {
    // With either surface absent there is nothing to compare and the answer is true. A larger
    // depth buffer is accepted, such as 1024 by 1024 for an 800 by 600 target, but the sample
    // counts must be equal.
    return !depthStencil_ || !renderTarget_ ||
           (depthStencil_->Width() >= renderTarget_->Width() && depthStencil_->Height() >= renderTarget_->Height() &&
            depthStencil_->Samples() == renderTarget_->Samples());
}

// Shared end of the four draw calls: they fill input with what is particular to the call, and this
// adds the streams and the pipeline state. vertexEnd is one past the highest vertex the draw may
// read.
HRESULT Direct3DDevice9::SubmitDraw(DrawInput& input, uint64_t vertexEnd) {
    const DeviceState& s = *state_;
    // A depth buffer that does not fit matters only to draws that use it, so a mismatch is
    // tolerated while both the depth and the stencil test are off.
    if ((s.renderState[D3DRS_ZENABLE] || s.renderState[D3DRS_STENCILENABLE]) && !DepthCoversTarget()) {
        UMBRA_TRACE("the depth/stencil surface is smaller than the render target");
        return D3DERR_INVALIDCALL;
    }
    // Streams are checked first, so a refused draw returns before pipelineState_ is rebuilt.
    if (HRESULT hr = BindStreams(input, vertexEnd); FAILED(hr)) return hr;
    BuildPipelineState(*state_, *pipelineState_);
    return pipeline_->Draw(*pipelineState_, input);
}

// Fills input.streams from the device's bindings after checking that each stream the declaration
// reads holds vertexEnd vertices. On failure some entries may already be filled, so the caller
// must drop input, as SubmitDraw and ProcessVertices do by returning.
HRESULT Direct3DDevice9::BindStreams(DrawInput& input, uint64_t vertexEnd) {
    const DeviceState& s = *state_;
    // No buffer holds more vertices; the stream checks below then stay in 64 bits.
    if (vertexEnd > UINT32_MAX) return D3DERR_INVALIDCALL;
    UINT extent[D3DMAXNUMSTREAMS] = {};  // bytes of one vertex each stream must hold; 0: unused
    // SetFVF sets the declaration of its format too; none is left for a format that cannot be read.
    if (!s.declaration) return D3DERR_INVALIDCALL;
    // Takes the furthest end of the elements in each stream, not their sum, so gaps and any order
    // of elements are handled.
    for (const auto& e : s.declaration->Elements())
        extent[e.Stream] = std::max<UINT>(extent[e.Stream], e.Offset + DeclTypeSize(e.Type));
    const bool userPointer = input.streams[0].data != nullptr;
    for (UINT i = 0; i < D3DMAXNUMSTREAMS; ++i) {
        if (i == 0 && userPointer) {
            // The user's stride must cover a whole vertex. No byte count is checked for this
            // stream, as its size was computed from the same stride and vertex count.
            if (extent[0] > input.streams[0].stride) return D3DERR_INVALIDCALL;
            continue;
        }
        const StreamBinding& stream = s.stream[i];
        if (!stream.buffer) {
            // An unbound stream is an error only if the declaration reads from it; otherwise its
            // entry stays empty.
            if (extent[i]) return D3DERR_INVALIDCALL;
            continue;
        }
        const BufferMemory& memory = stream.buffer->Memory();
        // Must come before the subtraction below, which is unsigned and would wrap to a huge size
        // for an offset beyond the buffer.
        if (stream.offset > memory.Size()) {
            if (extent[i]) return D3DERR_INVALIDCALL;
            continue;
        }
        const size_t available = memory.Size() - stream.offset;
        // The last vertex needs only its extent, not a full stride. Three vertices of stride 32
        // and extent 28 need 2 * 32 + 28 = 92 bytes, not 96. The test on vertexEnd keeps vertexEnd
        // - 1 from wrapping at 0.
        if (extent[i] && vertexEnd > 0 && uint64_t(vertexEnd - 1) * stream.stride + extent[i] > available)
            return D3DERR_INVALIDCALL;
        // Bound streams are passed on even if the declaration does not use them. The pointer
        // already includes the offset, so the size is what remains after it. The buffer's owner
        // goes along with the pointer; user-pointer data has none set.
        input.streams[i] = {memory.Data() + stream.offset, available, stream.stride, memory.Owner()};
    }
    return D3D_OK;
}

}  // namespace umbra::d3d9
