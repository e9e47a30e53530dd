// GetDeviceCaps: every DC reports the host's primary display at its depth
// (32 or 16 bits a pixel), at 96 logical pixels per inch, as a Windows
// desktop at 100 % scaling does.
#include "gdi_objects.h"

#include <umbra/host.h>
#include <umbra/trace.h>

namespace {

umbra::host::DisplayMode PrimaryMode() {
    const auto& backend = umbra::host::Current();
    if (backend.displays) {
        const auto displays = backend.displays();
        if (!displays.empty()) return displays.front().desktop;
    }
    return umbra::host::DisplayMode{1024, 768, 60};
}

constexpr int kLogicalDpi = 96;

}  // namespace

int WINAPI GetDeviceCaps(HDC hdc, int index) {
    if (!umbra::win32::gdi::FindDc(hdc)) return 0;
    switch (index) {
    case TECHNOLOGY: return DT_RASDISPLAY;
    case HORZRES:
    case DESKTOPHORZRES: return PrimaryMode().width;
    case VERTRES:
    case DESKTOPVERTRES: return PrimaryMode().height;
    case HORZSIZE: return PrimaryMode().width * 254 / (kLogicalDpi * 10);  // millimetres
    case VERTSIZE: return PrimaryMode().height * 254 / (kLogicalDpi * 10);
    case VREFRESH: return PrimaryMode().refreshRate;
    case BITSPIXEL: return PrimaryMode().bitsPerPixel;
    case PLANES: return 1;
    case NUMCOLORS: return -1;  // more than 8 bits a pixel
    case COLORRES: return PrimaryMode().bitsPerPixel == 16 ? 16 : 24;
    case LOGPIXELSX:
    case LOGPIXELSY: return kLogicalDpi;
    case ASPECTX:
    case ASPECTY: return 36;
    case ASPECTXY: return 51;
    case RASTERCAPS: return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT;
    default: UMBRA_FIXME("index %d is not offered", index); return 0;
    }
}
