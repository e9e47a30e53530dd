// The two statistics texts: the device description, built once per device
// start, and the frame-rate line, rebuilt about once a second.
#include "render_app.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "device/format_name.h"
#include "frame_timer.h"
#include "text/bounded_text.h"

namespace {

// Frames since the last rate update, and when that update was (absolute clock).
uint32_t statsFrameCount = 0;
// Being 0 at first, it makes the first call build the text at once if the clock already reads more
// than a second.
float statsLastTime = 0.0f;

// Returns a literal with a leading space, ready to be appended, or an empty string for no
// multisampling.
const char* MultisampleText(D3DMULTISAMPLE_TYPE type) {
    static const char* const kSamples[] = {
        " (2x Multisample)",  " (3x Multisample)",  " (4x Multisample)",  " (5x Multisample)",  " (6x Multisample)",
        " (7x Multisample)",  " (8x Multisample)",  " (9x Multisample)",  " (10x Multisample)", " (11x Multisample)",
        " (12x Multisample)", " (13x Multisample)", " (14x Multisample)", " (15x Multisample)", " (16x Multisample)",
    };
    // Ties the table to the enumeration: 16 - 2 + 1 = 15 entries, with 2 samples at index 0 and 4
    // samples at index 2.
    static_assert(std::size(kSamples) == D3DMULTISAMPLE_16_SAMPLES - D3DMULTISAMPLE_2_SAMPLES + 1);
    if (type == D3DMULTISAMPLE_NONMASKABLE) return " (Nonmaskable Multisample)";
    if (type >= D3DMULTISAMPLE_2_SAMPLES && type <= D3DMULTISAMPLE_16_SAMPLES)
        return kSamples[type - D3DMULTISAMPLE_2_SAMPLES];
    return "";
}

}  // namespace

// Builds the text in place, each append bounded by the whole size of deviceText. The adapter is
// read just for a HAL device and must not be null then.
void CRenderApp::BuildDeviceText(D3DDEVTYPE type, DWORD flags, const AdapterRecord* adapter) {
    const bool hal = type == D3DDEVTYPE_HAL;
    const char* typeName = type == D3DDEVTYPE_REF ? "REF" : hal ? "HAL" : type == D3DDEVTYPE_SW ? "SW" : "";
    CopyTextBounded(deviceText, typeName, STATS_TEXT_LENGTH);

    const char* processing = "";
    // The pair has to be tested first, because a pure device also carries the hardware flag and
    // would otherwise be described as plain hardware processing.
    if ((flags & D3DCREATE_HARDWARE_VERTEXPROCESSING) && (flags & D3DCREATE_PUREDEVICE))
        processing = hal ? " (pure hw vp)" : " (simulated pure hw vp)";
    else if (flags & D3DCREATE_HARDWARE_VERTEXPROCESSING)
        processing = hal ? " (hw vp)" : " (simulated hw vp)";
    else if (flags & D3DCREATE_MIXED_VERTEXPROCESSING)
        processing = hal ? " (mixed vp)" : " (simulated mixed vp)";
    else if (flags & D3DCREATE_SOFTWARE_VERTEXPROCESSING)
        processing = " (sw vp)";
    AppendTextBounded(deviceText, processing, STATS_TEXT_LENGTH);

    if (hal) {
        AppendTextBounded(deviceText, ": ", STATS_TEXT_LENGTH);
        char description[512];
        // The driver's description can be far longer than deviceText, so the final text may hold
        // only its beginning.
        CopyTextBounded(description, adapter->identifier.Description, sizeof description);
        AppendTextBounded(deviceText, description, STATS_TEXT_LENGTH);
    }
}

void CRenderApp::UpdateStatistics() {
    // The absolute clock goes on while application time is stopped or stepped, so the rate
    // reflects frames really drawn.
    const float now = FrameTimer(FT_ABSOLUTE_TIME);
    ++statsFrameCount;
    // Until more than a second has passed, the frame is just counted and the old text stays.
    if (!(now - statsLastTime > 1.0f)) return;
    // Divides by the real span, not by one second: 90 frames in 1.5 s give 60. It must come before
    // the two resets below.
    framesPerSecond = static_cast<float>(statsFrameCount) / (now - statsLastTime);
    statsLastTime = now;
    statsFrameCount = 0;

    const D3DFORMAT adapterFormat = settings.CurrentDisplayMode().Format;
    const D3DFORMAT backBufferFormat = backBufferDesc.Format;
    char formats[100];
    // Both formats are named only when they differ.
    if (adapterFormat == backBufferFormat)
        std::snprintf(formats, sizeof formats, "%s", FormatName(adapterFormat, false));
    else
        std::snprintf(formats, sizeof formats, "backbuf %s, adapter %s", FormatName(backBufferFormat, false),
                      FormatName(adapterFormat, false));

    // Stays empty without a depth buffer, so the line below needs no second layout.
    char depth[100] = "";
    if (enumerator.needsDepthBuffer)
        std::snprintf(depth, sizeof depth, " (%s)", FormatName(settings.CurrentDepthFormat(), false));

    // Cut to the buffer on purpose: a long line loses its end.
    const int written =
        std::snprintf(frameText, STATS_TEXT_LENGTH, "%.02f fps (%dx%d), %s%s%s", static_cast<double>(framesPerSecond),
                      static_cast<int>(backBufferDesc.Width), static_cast<int>(backBufferDesc.Height), formats, depth,
                      MultisampleText(settings.CurrentSampleType()));
    // A negative result means that formatting failed and the buffer's content cannot be relied on;
    // a cut line returns a positive length and is kept.
    if (written < 0) frameText[0] = '\0';
    frameText[STATS_TEXT_LENGTH - 1] = '\0';
}
