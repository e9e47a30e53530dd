// The glyph-texture text renderer: building the glyph texture from a GDI font,
// recording the text states, and drawing strings in batches.
#include "glyph_font.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

// Paints the printable ASCII characters with GDI into one texture, then draws strings as textured
// quads in screen coordinates. CreateDeviceResources comes first: it fixes the texture size and
// text scale and fills the glyph coordinate table that measuring and drawing read.
// RestoreDeviceResources follows, since the state blocks it records name that texture. DrawString
// needs both steps done and returns E_FAIL otherwise. Around a device reset, only the vertex
// buffer and state blocks are released and restored; the texture stays.
constexpr DWORD kGlyphFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
static_assert(kGlyphFvf == 0x144, "the glyph vertex format");
// The vertex format itself takes 28 bytes: 16 for position, 4 for colour and 8 for texture
// coordinates. DrawString strides by sizeof(GlyphVertex), not by this slot.
constexpr UINT kVertexSlotBytes = 32;  // the buffer is sized for 32-byte vertices
constexpr DWORD kFirstChar = 32;
constexpr DWORD kLastPaintedChar = 126;
constexpr DWORD kInitialTextureSize = 128;
// Doubling past this size is pointless: no device takes a larger texture, so
// the shrinking path takes over.
constexpr DWORD kLargestTextureTried = 65536;
// Below this scale the glyphs would be a pixel or two high: the font cannot be
// fitted into the device's largest texture.
constexpr float kSmallestTextScale = 0.1f;

}  // namespace

CGlyphFont::CGlyphFont(const char* faceName, DWORD heightInPoints, DWORD flags)
    : fontHeight(heightInPoints), createFlags(flags) {
    // Zeroing first and copying one byte less than the array keeps the name terminated, even when
    // it is cut.
    std::memset(fontName, 0, sizeof(fontName));
    if (faceName) std::strncpy(fontName, faceName, sizeof(fontName) - 1);
    glyphSpacing = 0;
}

CGlyphFont::~CGlyphFont() {
    ReleaseVolatileResources();
    DestroyDeviceResources();
}

// The caller owns the font and must delete it once it is out of the DC. The negative height asks
// for character height without internal leading: 12 points at 96 dpi gives -16, and a textScale of
// 0.5 gives -8.
HRESULT CGlyphFont::BuildGdiFont(HDC hdc, HFONT* font) {
    const int dpi = (int)(GetDeviceCaps(hdc, LOGPIXELSY) * textScale);
    const int pixelHeight = -MulDiv((int)fontHeight, dpi, 72);
    const int weight = (createFlags & GLYPHFONT_BOLD) ? FW_BOLD : FW_NORMAL;
    const DWORD italic = (createFlags & GLYPHFONT_ITALIC) ? TRUE : FALSE;
    *font = CreateFontA(pixelHeight, 0, 0, 0, weight, italic, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH, fontName);
    return *font ? S_OK : E_FAIL;
}

// Walks the characters left to right in rows. The measuring pass only tests the fit and returns
// D3DERR_MOREDATA when the texture is too small; the painting pass repeats the same walk, so with
// the same font and size it lands on the same positions.
HRESULT CGlyphFont::LayOutGlyphs(HDC hdc, bool measureOnly) {
    SIZE size;
    if (!GetTextExtentPoint32A(hdc, "x", 1, &size)) return E_FAIL;
    // 0.3 in single precision is a little above 0.3, so a height that is a
    // multiple of 10 gets one pixel more.
    glyphSpacing = (DWORD)std::ceil(size.cy * (double)0.3f);

    // Each cell reaches glyphSpacing to the left of its character. Starting at 0 would make the
    // unsigned x - glyphSpacing below wrap around.
    DWORD x = glyphSpacing;
    DWORD y = 0;
    for (DWORD c = kFirstChar; c <= kLastPaintedChar; ++c) {
        const char text[2] = {(char)c, 0};
        if (!GetTextExtentPoint32A(hdc, text, 1, &size)) return E_FAIL;
        const DWORD cx = (DWORD)size.cx, cy = (DWORD)size.cy;
        // The right margin must fit too: with width 128, spacing 5 and a 9-pixel character, x =
        // 115 needs 129 and moves to the next row. One blank line separates rows.
        if (x + cx + glyphSpacing > textureWidth) {
            x = glyphSpacing;
            y += cy + 1;
        }
        if (y + cy > textureHeight) return D3DERR_MOREDATA;
        if (!measureOnly) {
            if (!ExtTextOutA(hdc, (int)x, (int)y, ETO_OPAQUE, nullptr, text, 1, nullptr)) return E_FAIL;
            float* cell = glyphCoords[c - kFirstChar];
            // The cell holds left, top, right and bottom as fractions of the texture, side margins
            // included. For x = 5, spacing 5 and cx = 9 it spans texels 0 to 19.
            cell[0] = (float)(x - glyphSpacing) / textureWidth;
            cell[1] = (float)y / textureHeight;
            cell[2] = (float)(x + cx + glyphSpacing) / textureWidth;
            cell[3] = (float)(y + cy) / textureHeight;
        }
        // Skips this cell's right margin and the next one's left margin. In the same example x
        // becomes 24, so the next cell begins at 19, where this one ended.
        x += cx + 2 * glyphSpacing;
    }
    return S_OK;
}

// Can be called again: the former texture is released first. After a failure glyphsComplete stays
// false, so DrawString refuses a texture left half built, and the next create or destroy releases
// it.
HRESULT CGlyphFont::CreateDeviceResources(IDirect3DDevice9* newDevice) {
    if (!newDevice) return E_INVALIDARG;
    if (texture) {
        texture->Release();
        texture = nullptr;
    }
    glyphsComplete = false;
    // No reference is added, so the caller must keep the device alive while this object uses it.
    device = newDevice;
    // A shrink left from an earlier call would otherwise carry over into the first font.
    textScale = 1.0f;

    HRESULT hr = S_OK;
    HFONT font = nullptr;
    HGDIOBJ oldFont = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ oldBitmap = nullptr;
    DWORD* bits = nullptr;
    bool locked = false;
    D3DLOCKED_RECT rect{};
    D3DCAPS9 caps{};

    HDC hdc = CreateCompatibleDC(nullptr);
    if (!hdc) return E_FAIL;
    // One logical unit is one pixel in this mode, so GDI text extents can be used directly as
    // texel counts.
    SetMapMode(hdc, MM_TEXT);
    hr = BuildGdiFont(hdc, &font);
    if (SUCCEEDED(hr)) oldFont = SelectObject(hdc, font);

    // Size the texture: double until every glyph fits.
    if (SUCCEEDED(hr)) {
        textureWidth = textureHeight = kInitialTextureSize;
        // Any result other than D3DERR_MOREDATA ends the loop, so a real GDI failure is kept in hr
        // and skips the later steps.
        while ((hr = LayOutGlyphs(hdc, true)) == D3DERR_MOREDATA && textureWidth < kLargestTextureTried) {
            textureWidth *= 2;
            textureHeight *= 2;
        }
        if (hr == D3DERR_MOREDATA) hr = S_OK;  // too large for any device: the shrinking below decides
    }
    if (SUCCEEDED(hr)) hr = device->GetDeviceCaps(&caps);

    // Larger than the device allows: take its largest texture and shrink the
    // glyphs until they fit.
    if (SUCCEEDED(hr) && caps.MaxTextureWidth > 0 && textureWidth > caps.MaxTextureWidth) {
        // The first guess is the ratio of the sizes: 4096 needed and 2048 allowed gives 0.5. If
        // the glyphs still don't fit, later passes try 0.45, 0.405 and so on until the lower
        // limit.
        textScale = (float)caps.MaxTextureWidth / (float)textureWidth;
        textureWidth = textureHeight = caps.MaxTextureWidth;
        bool firstPass = true;
        do {
            if (!firstPass) textScale *= 0.9f;
            firstPass = false;
            if (textScale < kSmallestTextScale) {
                hr = E_FAIL;
                break;
            }
            // GDI will not properly delete a font that is still selected, so the original one goes
            // back into the DC first.
            SelectObject(hdc, oldFont);
            DeleteObject(font);
            font = nullptr;
            if (FAILED(BuildGdiFont(hdc, &font))) {
                hr = E_FAIL;
                break;
            }
            SelectObject(hdc, font);
            hr = LayOutGlyphs(hdc, true);
        } while (hr == D3DERR_MOREDATA);
    }

    // A managed texture survives a device reset, which is why ReleaseVolatileResources leaves it
    // alone.
    if (SUCCEEDED(hr))
        hr = device->CreateTexture(textureWidth, textureHeight, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &texture,
                                   nullptr);

    if (SUCCEEDED(hr)) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = (LONG)textureWidth;
        info.bmiHeader.biHeight = -(LONG)textureHeight;  // top-down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        bitmap = CreateDIBSection(hdc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
        if (!bitmap || !bits) hr = E_FAIL;
    }
    if (SUCCEEDED(hr)) {
        oldBitmap = SelectObject(hdc, bitmap);
        SetTextColor(hdc, RGB(255, 255, 255));
        SetBkColor(hdc, 0);
        SetTextAlign(hdc, TA_TOP);
        // Runs only now because the coordinates are divided by the final texture size, and the
        // bitmap must be selected to receive the glyphs.
        hr = LayOutGlyphs(hdc, false);
    }
    if (SUCCEEDED(hr)) {
        hr = texture->LockRect(0, &rect, nullptr, 0);
        locked = SUCCEEDED(hr);
    }
    if (SUCCEEDED(hr)) {
        // The text is white on black, so the blue byte is the glyph's coverage.
        auto* row = static_cast<BYTE*>(rect.pBits);
        // The texture's rows may be padded, so the row pointer moves by Pitch. The 32-bit bitmap
        // has no padding and is indexed by width alone.
        for (DWORD y = 0; y < textureHeight; ++y, row += rect.Pitch) {
            auto* texels = reinterpret_cast<WORD*>(row);
            const DWORD* source = bits + (size_t)y * textureWidth;
            for (DWORD x = 0; x < textureWidth; ++x) {
                // Keeps the top four bits of coverage: 0x80 becomes 0x8FFF, and anything below
                // 0x10 becomes fully transparent. Colour stays white so that the vertex colour
                // alone tints the text.
                const WORD alpha = (WORD)((source[x] & 0xFF) >> 4);
                texels[x] = alpha > 0 ? (WORD)((alpha << 12) | 0x0FFF) : 0x0000;
            }
        }
        glyphsComplete = true;
    }

    if (locked) texture->UnlockRect(0);
    // The bitmap and font must leave the DC before they are deleted, and the DC goes last.
    if (oldBitmap) SelectObject(hdc, oldBitmap);
    if (oldFont) SelectObject(hdc, oldFont);
    if (bitmap) DeleteObject(bitmap);
    if (font) DeleteObject(font);
    DeleteDC(hdc);
    return hr;
}

// Runs between BeginStateBlock and EndStateBlock, so these calls are recorded, not applied. A
// state that DrawString changes through the draw block must be listed here to be captured and put
// back.
void CGlyphFont::RecordTextStates(bool blending) {
    // The block keeps naming this texture, so a new CreateDeviceResources call must be followed by
    // RestoreDeviceResources.
    device->SetTexture(0, texture);
    device->SetRenderState(D3DRS_ZENABLE, (createFlags & GLYPHFONT_DEPTHTEST) ? TRUE : FALSE);
    if (blending) {
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    } else {
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    }
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    // The faintest stored alpha, 1 of 15, expands to 17 and passes at full vertex alpha. Empty
    // texels fail, so glyph backgrounds stay undrawn even without blending.
    device->SetRenderState(D3DRS_ALPHAREF, 0x08);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    // Counter-clockwise triangles are dropped, so the quads in DrawString must keep their
    // clockwise vertex order.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    device->SetRenderState(D3DRS_CLIPPING, TRUE);
    device->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
    device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
    device->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN |
                                                       D3DCOLORWRITEENABLE_BLUE | D3DCOLORWRITEENABLE_ALPHA);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
}

// Call after CreateDeviceResources and again after each device reset, because the buffer lies in
// the default pool.
HRESULT CGlyphFont::RestoreDeviceResources() {
    if (!device) return E_FAIL;
    ReleaseVolatileResources();  // a second restore replaces, never leaks
    HRESULT hr =
        device->CreateVertexBuffer(GLYPH_VERTEX_CAPACITY * kVertexSlotBytes, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0,
                                   D3DPOOL_DEFAULT, &vertexBuffer, nullptr);
    if (FAILED(hr)) return hr;

    // Blending counts as usable unless the device says the render target
    // format cannot blend.
    bool blending = true;
    IDirect3D9* direct3d = nullptr;
    IDirect3DSurface9* target = nullptr;
    if (SUCCEEDED(device->GetDirect3D(&direct3d)) && direct3d && SUCCEEDED(device->GetRenderTarget(0, &target)) &&
        target) {
        D3DCAPS9 caps{};
        D3DDISPLAYMODE mode{};
        D3DSURFACE_DESC desc{};
        device->GetDeviceCaps(&caps);
        device->GetDisplayMode(0, &mode);
        target->GetDesc(&desc);
        blending = SUCCEEDED(direct3d->CheckDeviceFormat(
            caps.AdapterOrdinal, caps.DeviceType, mode.Format,
            D3DUSAGE_RENDERTARGET | D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING, D3DRTYPE_SURFACE, desc.Format));
    }
    // GetRenderTarget and GetDirect3D each add a reference. A render target still held here could
    // make a later device reset fail.
    if (target) target->Release();
    if (direct3d) direct3d->Release();

    // Both blocks record the same list: one is later refilled with the caller's values by Capture,
    // the other keeps the text values.
    for (IDirect3DStateBlock9** block : {&savedStateBlock, &drawStateBlock}) {
        device->BeginStateBlock();
        RecordTextStates(blending);
        device->EndStateBlock(block);
    }
    return S_OK;
}

// Must run before a device reset, which fails while default-pool resources or state blocks exist.
// Pointers are cleared, so a repeated call does nothing.
HRESULT CGlyphFont::ReleaseVolatileResources() {
    for (IDirect3DStateBlock9** block : {&savedStateBlock, &drawStateBlock}) {
        if (*block) (*block)->Release();
        *block = nullptr;
    }
    if (vertexBuffer) vertexBuffer->Release();
    vertexBuffer = nullptr;
    return S_OK;
}

// Leaves the vertex buffer and state blocks in place; the destructor releases those first. The
// device pointer is only forgotten, as no reference was taken.
HRESULT CGlyphFont::DestroyDeviceResources() {
    if (texture) texture->Release();
    texture = nullptr;
    glyphsComplete = false;
    device = nullptr;
    return S_OK;
}

float CGlyphFont::CellWidth(int index) const {
    return (glyphCoords[index][2] - glyphCoords[index][0]) * textureWidth / textScale;
}

HRESULT CGlyphFont::DrawString(float x, float y, D3DCOLOR color, const char* text, DWORD flags) {
    // Nothing is touched unless every device object is in place.
    if (!device || !text || !glyphsComplete || !vertexBuffer || !savedStateBlock || !drawStateBlock) return E_FAIL;

    // Capture has to come before Apply, or the text states would be saved as if they were the
    // caller's.
    savedStateBlock->Capture();
    drawStateBlock->Apply();
    device->SetFVF(kGlyphFvf);
    device->SetPixelShader(nullptr);
    device->SetStreamSource(0, vertexBuffer, 0, sizeof(GlyphVertex));
    // Overrides the point filtering just applied. Both filters are in the recorded list, so the
    // final Apply undoes this too.
    if (flags & DRAWSTRING_FILTERED) {
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    }

    // Codes 32..126 have cells; 127 has none and is skipped like the control
    // bytes, and so is every byte from 128 up (negative as a signed byte).
    auto drawable = [](signed char c) { return c >= (signed char)kFirstChar && c <= (signed char)kLastPaintedChar; };
    // Margins and line height are measured in texels of the (maybe shrunk)
    // glyph font; on screen they are nominal pixels, as the cells are.
    const float spacing = (float)glyphSpacing / textScale;
    // Cell 0 is the space; its height serves as the line height.
    const float lineHeight = (glyphCoords[0][3] - glyphCoords[0][1]) * textureHeight / textScale;

    if (flags & (DRAWSTRING_CENTER_X | DRAWSTRING_CENTER_Y)) {
        D3DVIEWPORT9 viewport{};
        device->GetViewport(&viewport);
        if (flags & DRAWSTRING_CENTER_X) {
            float width = 0.0f;
            // Only the first line is measured, so later lines start at the same x and are not
            // centred on their own. Vertical centring likewise counts one line.
            for (const char* p = text; *p && *p != '\n'; ++p)
                if (drawable((signed char)*p)) width += CellWidth(*p - kFirstChar) - 2 * spacing;
            x = (viewport.Width - width) / 2;
        }
        if (flags & DRAWSTRING_CENTER_Y) y = (viewport.Height - lineHeight) / 2;
    }

    // The quad includes the left margin, so it starts that much earlier to put the character
    // itself at x.
    x -= spacing;
    const float lineStart = x;
    HRESULT result = S_OK;
    GlyphVertex* v = nullptr;
    HRESULT lock = vertexBuffer->Lock(0, 0, reinterpret_cast<void**>(&v), D3DLOCK_DISCARD);
    UINT triangles = 0;
    for (const char* p = text; *p && SUCCEEDED(lock); ++p) {
        const signed char c = (signed char)*p;
        if (c == '\n') {
            x = lineStart;
            y += lineHeight;
            continue;
        }
        if (!drawable(c)) continue;
        const float* cell = glyphCoords[c - kFirstChar];
        const float w = CellWidth(c - kFirstChar);
        const float h = (cell[3] - cell[1]) * textureHeight / textScale;
        // A space moves x forward but needs no quad.
        if (c != ' ') {
            // Direct3D 9 puts pixel centres at whole coordinates, so the half-pixel shift lines
            // texels up with pixels.
            const float left = x - 0.5f, top = y - 0.5f, right = x + w - 0.5f, bottom = y + h - 0.5f;
            *v++ = {left, bottom, 0.9f, 1.0f, color, cell[0], cell[3]};
            *v++ = {left, top, 0.9f, 1.0f, color, cell[0], cell[1]};
            *v++ = {right, bottom, 0.9f, 1.0f, color, cell[2], cell[3]};
            *v++ = {right, top, 0.9f, 1.0f, color, cell[2], cell[1]};
            *v++ = {right, bottom, 0.9f, 1.0f, color, cell[2], cell[3]};
            *v++ = {left, top, 0.9f, 1.0f, color, cell[0], cell[1]};
            triangles += 2;
            // Flushes when another six-vertex quad might not fit: with a capacity of 300, 294
            // vertices continue and 300 are drawn.
            if (triangles * 3 > GLYPH_VERTEX_CAPACITY - 6) {
                vertexBuffer->Unlock();
                device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, triangles);
                // Discarding hands back fresh memory, so the batch just submitted can still be
                // read while the next is written.
                lock = vertexBuffer->Lock(0, 0, reinterpret_cast<void**>(&v), D3DLOCK_DISCARD);
                triangles = 0;
            }
        }
        // Removes both margins, leaving the character's own width: 19 - 10 = 9 at scale 1.
        // Neighbouring quads therefore overlap by their margins.
        x += w - 2 * spacing;
    }
    // A failed lock draws nothing more; the caller's states come back all the same.
    if (SUCCEEDED(lock)) {
        vertexBuffer->Unlock();
        // The count is zero for text without visible characters or right after a full batch; the
        // buffer still had to be unlocked.
        if (triangles > 0) device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, triangles);
    } else {
        result = lock;
    }
    savedStateBlock->Apply();
    return result;
}
