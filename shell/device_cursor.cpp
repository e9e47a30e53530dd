// The device's hardware cursor made from a Win32 cursor: the cursor's mask and
// colour bitmaps read as 32-bit pixels, turned into an A8R8G8B8 image that is
// opaque where the AND mask is clear, with an optional grey mark at top left.
#include "render_app.h"

#include <vector>

namespace {

// Rows of the 12 x 5 mark, top to bottom; bit 15 is the leftmost column.
constexpr WORD kWatermark[5] = {0xCCC0, 0xA2A0, 0xA4A0, 0xA2A0, 0xCCC0};

// Everything MakeDeviceCursor acquires, released on every way out.
struct CursorParts {
    ICONINFO info{};
    HDC screen = nullptr;
    HDC maskDC = nullptr;
    HDC colorDC = nullptr;
    IDirect3DSurface9* surface = nullptr;

    ~CursorParts() {
        if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
        if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
        if (screen != nullptr) ReleaseDC(nullptr, screen);
        if (maskDC != nullptr) DeleteDC(maskDC);
        if (colorDC != nullptr) DeleteDC(colorDC);
        if (surface != nullptr) surface->Release();
    }
};

// Reads `rows` bottom-up rows of the bitmap as 32-bit pixels through `dc`.
void ReadPixels(HDC dc, HBITMAP bitmap, LONG width, LONG rows, std::vector<DWORD>& pixels) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = rows;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HGDIOBJ previous = SelectObject(dc, bitmap);
    GetDIBits(dc, bitmap, 0, static_cast<UINT>(rows), pixels.data(), &info, DIB_RGB_COLORS);
    SelectObject(dc, previous);
}

}  // namespace

HRESULT CRenderApp::MakeDeviceCursor(IDirect3DDevice9* device, HCURSOR cursor, bool watermark) {
    CursorParts parts;
    BITMAP mask{};
    if (!GetIconInfo(cursor, &parts.info) || GetObjectA(parts.info.hbmMask, sizeof mask, &mask) == 0) return E_FAIL;

    const LONG width = mask.bmWidth;
    const LONG sourceHeight = mask.bmHeight;
    // A monochrome cursor's mask holds the AND mask above the XOR mask.
    const bool monochrome = parts.info.hbmColor == nullptr;
    const LONG imageHeight = monochrome ? sourceHeight / 2 : sourceHeight;
    if (width <= 0 || imageHeight <= 0) return E_FAIL;

    HRESULT hr = device->CreateOffscreenPlainSurface(static_cast<UINT>(width), static_cast<UINT>(imageHeight),
                                                     D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, &parts.surface, nullptr);
    if (FAILED(hr)) return hr;

    std::vector<DWORD> maskPixels(static_cast<size_t>(width) * static_cast<size_t>(sourceHeight));
    parts.screen = GetDC(nullptr);
    parts.maskDC = CreateCompatibleDC(parts.screen);
    if (parts.maskDC == nullptr) return E_FAIL;
    ReadPixels(parts.maskDC, parts.info.hbmMask, width, sourceHeight, maskPixels);

    std::vector<DWORD> colorPixels;
    if (!monochrome) {
        colorPixels.resize(static_cast<size_t>(width) * static_cast<size_t>(imageHeight));
        parts.colorDC = CreateCompatibleDC(parts.screen);
        if (parts.colorDC == nullptr) return E_FAIL;
        ReadPixels(parts.colorDC, parts.info.hbmColor, width, imageHeight, colorPixels);
    }

    D3DLOCKED_RECT locked{};
    hr = parts.surface->LockRect(&locked, nullptr, 0);
    if (FAILED(hr)) return hr;
    auto* out = static_cast<DWORD*>(locked.pBits);
    auto word = [width](const std::vector<DWORD>& pixels, LONG row, LONG x) {
        return pixels[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    };
    for (LONG y = 0; y < imageHeight; ++y) {
        const LONG r = imageHeight - 1 - y;  // pixel rows run bottom-up
        for (LONG x = 0; x < width; ++x) {
            const DWORD color = monochrome ? word(maskPixels, r, x) : word(colorPixels, r, x);
            const DWORD andMask = monochrome ? word(maskPixels, sourceHeight - 1 - y, x) : word(maskPixels, r, x);
            DWORD pixel = andMask == 0 ? (0xFF000000 | color) : 0;
            if (watermark && x < 12 && y < 5 && (kWatermark[y] & (1u << (15 - x)))) pixel |= 0xFF808080;
            out[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = pixel;
        }
    }
    parts.surface->UnlockRect();

    hr = device->SetCursorProperties(parts.info.xHotspot, parts.info.yHotspot, parts.surface);
    return FAILED(hr) ? hr : S_OK;
}
