// UMBRA_TRACE in the Win32 layer: messages that reach the default window
// procedure with nothing done for them are named once per message and window
// class, and calls the layer does not carry out say what is missing; with
// tracing off nothing is written.
#include <windows.h>

#include "headless_host.h"
#include "umbra/trace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The lines of `text` that contain `kind` (all of them without).
std::vector<std::string> Lines(const std::string& text, const char* kind = "") {
    // Only text closed by a line break counts: "a\nb\nc" gives "a" and "b", and the tail is
    // dropped. The default `kind` is found in every line, so it keeps them all, blank ones
    // included.
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        if (std::string line = text.substr(start, end - start); line.find(kind) != std::string::npos)
            lines.push_back(line);
    return lines;
}

struct Trace : ::testing::Test {
    // Two windows of different classes, so that a test can tell once per class from once per
    // message. They start as null because TearDown also runs after a failed SetUp.
    HWND first_ = nullptr, second_ = nullptr;
    void SetUp() override {
        umbra_test::StartHeadlessHost(nullptr, "1024x768@60");
        first_ = umbra_test::CreateTestWindow({.className = "TraceFirst"});
        second_ = umbra_test::CreateTestWindow({.className = "TraceSecond"});
        ASSERT_TRUE(first_ && second_);
        // Switched on last, so the messages sent while the windows are created come before tracing
        // begins.
        umbra::trace::SetEnabled(true);
    }
    void TearDown() override {
        // Off before the windows go, so that their last messages are not traced and the setting
        // does not carry over into other tests.
        umbra::trace::SetEnabled(false);
        DestroyWindow(first_);
        DestroyWindow(second_);
    }
};

TEST_F(Trace, AnUnhandledMessageIsNamedOncePerWindowClass) {
    ::testing::internal::CaptureStderr();
    SendMessageA(first_, WM_CTLCOLORBTN, 0, 0);
    // The repeat must add no line. The next two sends change the class and then the message, and
    // each earns a line, so both together decide what counts as already named.
    SendMessageA(first_, WM_CTLCOLORBTN, 0, 0);
    SendMessageA(second_, WM_CTLCOLORBTN, 0, 0);
    SendMessageA(first_, WM_CANCELMODE, 0, 0);
    // Passed on as Windows would leave them too: no line.
    SendMessageA(first_, WM_SIZE, SIZE_RESTORED, MAKELPARAM(10, 10));
    SendMessageA(first_, WM_USER + 7, 0, 0);
    // No filter is given here, so a line from WM_SIZE or the WM_USER message would fail the
    // comparison. The lines are expected in the order of the sends.
    EXPECT_EQ(Lines(::testing::internal::GetCapturedStderr()),
              (std::vector<std::string>{
                  R"(win32 trace: DefWindowProcA: WM_CTLCOLORBTN (0x0135) to a "TraceFirst" window is not handled)",
                  R"(win32 trace: DefWindowProcA: WM_CTLCOLORBTN (0x0135) to a "TraceSecond" window is not handled)",
                  R"(win32 trace: DefWindowProcA: WM_CANCELMODE (0x001F) to a "TraceFirst" window is not handled)",
              }));
}

TEST_F(Trace, CallsTheLayerDoesNotCarryOutSaySo) {
    HDC dc = GetDC(first_);
    ASSERT_TRUE(dc);
    // The lambdas capture nothing, to fit a plain function pointer, and get the window and device
    // context as arguments. The expected lines quote the value passed: MB_ICONERROR is 0x10 and
    // MM_ANISOTROPIC is 8.
    struct Case {
        const char* call;
        void (*run)(HWND, HDC);
        const char* line;
    } const cases[] = {
        {"MessageBeep", [](HWND, HDC) { MessageBeep(MB_ICONERROR); },
         "win32 fixme: MessageBeep: no sound is played (type 0x10)"},
        {"GetSystemMetrics", [](HWND, HDC) { GetSystemMetrics(4321); },
         "win32 fixme: GetSystemMetrics: metric 4321 is not offered"},
        {"GetDeviceCaps", [](HWND, HDC dc) { GetDeviceCaps(dc, 4321); },
         "win32 fixme: GetDeviceCaps: index 4321 is not offered"},
        {"SetMapMode", [](HWND, HDC dc) { SetMapMode(dc, MM_ANISOTROPIC); },
         "win32 fixme: SetMapMode: mapping mode 8 is not offered"},
        {"SetWindowPos", [](HWND w, HDC) { SetWindowPos(w, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); },
         "win32 fixme: SetWindowPos: the z-order is not changed (HWND_TOPMOST)"},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        c.run(first_, dc);
        // Each row has its own capture and must yield exactly one such line. The filter leaves out
        // "trace" lines, which messages sent during the call may cause.
        EXPECT_EQ(Lines(::testing::internal::GetCapturedStderr(), " fixme: "), std::vector<std::string>{c.line})
            << c.call;
    }
    // What the layer does carry out leaves no line.
    ::testing::internal::CaptureStderr();
    // Three of the functions from the table again, now with arguments the layer does act on: the
    // line depends on the argument and not just on the function.
    SetMapMode(dc, MM_TEXT);
    GetSystemMetrics(SM_CXSCREEN);
    SetWindowPos(first_, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(Lines(::testing::internal::GetCapturedStderr(), " fixme: "), std::vector<std::string>{});
    ReleaseDC(first_, dc);
}

TEST_F(Trace, NothingIsWrittenWithTracingOff) {
    // SetUp has turned tracing on, so it is turned off again here; TearDown doing the same once
    // more changes nothing.
    umbra::trace::SetEnabled(false);
    ::testing::internal::CaptureStderr();
    // The tests above do not send this message, so silence cannot come from its having been named
    // already.
    SendMessageA(first_, WM_CTLCOLORSTATIC, 0, 0);
    MessageBeep(0);
    GetSystemMetrics(4321);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
