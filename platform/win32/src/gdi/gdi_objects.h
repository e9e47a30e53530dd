// The GDI object table: every bitmap, brush, pen, font and device context lives
// here behind its handle. Handles are opaque numbers, never pointers, so a
// stale or foreign handle is a failed look-up rather than a wild access.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace umbra::win32::gdi {

struct Bitmap {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 1;  // 1 or 32
    int rowBytes = 0;      // bytes per row as stored (WORD-aligned DDB, DWORD-aligned DIB)
    bool dibSection = false;
    bool bottomUp = false;         // DIB section rows as the caller laid them out
    BITMAPINFOHEADER header{};     // DIB section: the header it was created from
    std::vector<uint8_t> storage;  // never resized after creation: DIB pointers stay valid
    int selections = 0;            // DCs it is selected into (at most one)

    // Row y counted from the top, whatever the memory order.
    uint8_t* Row(int y) { return storage.data() + (size_t)(bottomUp ? height - 1 - y : y) * (size_t)rowBytes; }
};

struct Brush {
    LOGBRUSH log{};  // lbStyle BS_SOLID or BS_NULL
};

struct Pen {
    LOGPEN log{};
};

struct Font {
    LOGFONTA log{};
    int selections = 0;
};

// Regions are rectangles here (an empty one has an empty box).
struct Region {
    RECT box{};
};

struct DcState {
    HBITMAP bitmap = nullptr;
    HBRUSH brush = nullptr;
    HPEN pen = nullptr;
    HFONT font = nullptr;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    UINT textAlign = TA_TOP | TA_LEFT;
    int mapMode = MM_TEXT;
    int rop2 = R2_COPYPEN;
    POINT position{};
    POINT viewportOrigin{};
};

struct Canvas;
struct Dc;

// Where a DC draws when it is not a memory DC: a window's surface or the screen.
struct DcTarget {
    // Fills `canvas` with the current pixels and clip of the target; false if
    // the target has gone (the window was destroyed).
    bool (*resolve)(const Dc& dc, Canvas* canvas) = nullptr;
    // Called after drawing so that the pixels reach the screen.
    void (*changed)(const Dc& dc) = nullptr;
};

struct Dc {
    bool memory = true;
    HWND window = nullptr;     // window DCs
    bool wholeWindow = false;  // GetWindowDC: origin at the window's corner
    const DcTarget* target = nullptr;
    DcState state;
    std::vector<DcState> saved;  // SaveDC stack
};

enum class Kind { Bitmap, Brush, Pen, Font, Dc, Region };

// Table access. Lookups return null for a handle of another kind or none.
Bitmap* FindBitmap(HGDIOBJ handle);
Brush* FindBrush(HGDIOBJ handle);
Pen* FindPen(HGDIOBJ handle);
Font* FindFont(HGDIOBJ handle);
Dc* FindDc(HDC handle);
Region* FindRegion(HGDIOBJ handle);
bool FindKind(HGDIOBJ handle, Kind* kind);
bool IsStock(HGDIOBJ handle);

HBITMAP AddBitmap(std::unique_ptr<Bitmap> bitmap);
HBRUSH AddBrush(const LOGBRUSH& brush, bool stock = false);  // stock: DeleteObject leaves it
HPEN AddPen(const LOGPEN& pen);
HFONT AddFont(const LOGFONTA& font);
HDC AddDc(std::unique_ptr<Dc> dc);
HRGN AddRegion(const RECT& box);
void RemoveObject(HGDIOBJ handle);

// The 1x1 monochrome bitmap that every new memory DC starts with.
HBITMAP DefaultBitmap();

// A brush given as (HBRUSH)(COLOR_xxx + 1) names a system colour.
bool SysColorFromBrushHandle(HBRUSH brush, COLORREF* color);

// The font a DC draws with: the selected one (a logical font always exists).
const Font& SelectedFont(const Dc& dc);

}  // namespace umbra::win32::gdi
