// CGlyphFont: lines of 8-bit text drawn with Direct3D from a glyph texture.
// When device objects are created, the printable characters 32..126 of one GDI
// font are painted white and antialiased into an off-screen bitmap, their cells
// recorded, and the coverage copied into the alpha channel of a texture. Each
// string then becomes two pre-transformed textured triangles per character,
// drawn in batches with the text states applied from one state block and the
// caller's states restored from another.
#pragma once

#include <d3d9.h>
#include <windows.h>

#define GLYPHFONT_BOLD 1
#define GLYPHFONT_ITALIC 2
#define GLYPHFONT_DEPTHTEST 4

#define DRAWSTRING_CENTER_X 1
#define DRAWSTRING_CENTER_Y 2
#define DRAWSTRING_FILTERED 8

// Vertices per batch: 50 characters of six vertices.
#define GLYPH_VERTEX_CAPACITY 300

// A pre-transformed, coloured, textured vertex (D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1).
struct GlyphVertex {
    float x, y, z, rhw;  // screen pixels
    D3DCOLOR color;      // ARGB
    float u, v;
};
static_assert(sizeof(GlyphVertex) == 28, "the stream stride is 28 bytes");

class CGlyphFont {
public:
    CGlyphFont(const char* faceName, DWORD heightInPoints, DWORD createFlags = 0);
    ~CGlyphFont();
    CGlyphFont(const CGlyphFont&) = delete;
    CGlyphFont& operator=(const CGlyphFont&) = delete;

    HRESULT CreateDeviceResources(IDirect3DDevice9* device);
    HRESULT RestoreDeviceResources();
    HRESULT ReleaseVolatileResources();
    HRESULT DestroyDeviceResources();

    // (x, y): the top-left corner of the text in screen pixels. E_FAIL when
    // there is no device or the device objects are not all in place. Glyphs
    // shrunk to fit the device's largest texture are drawn at the nominal
    // font's size, with its advances, margins and line height.
    HRESULT DrawString(float x, float y, D3DCOLOR color, const char* text, DWORD flags = 0);

private:
    HRESULT BuildGdiFont(HDC hdc, HFONT* font);
    HRESULT LayOutGlyphs(HDC hdc, bool measureOnly);
    void RecordTextStates(bool blending);
    float CellWidth(int index) const;

    char fontName[80];
    DWORD fontHeight;
    DWORD createFlags;
    IDirect3DDevice9* device = nullptr;  // not referenced
    IDirect3DTexture9* texture = nullptr;
    IDirect3DVertexBuffer9* vertexBuffer = nullptr;
    DWORD textureWidth = 0;
    DWORD textureHeight = 0;
    float textScale = 1.0f;
    float glyphCoords[96][4] = {};
    DWORD glyphSpacing = 0;
    IDirect3DStateBlock9* savedStateBlock = nullptr;
    IDirect3DStateBlock9* drawStateBlock = nullptr;
    bool glyphsComplete = false;  // the texture holds every glyph and the cells are set
};
