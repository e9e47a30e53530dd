// Fuzz target for the headless host's script: any text parses or names its
// first bad line; a script that parses and is short is then carried out on a
// window of the headless host, with a message box on F2 for a modal loop,
// until its window closes. Captures and memory lines are left out (they write files), and so
// are windows and displays over 2048 a side.
#include "script.h"

#include "headless_host.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

using umbra::host::ScriptLine;

void Check(bool ok) {
    if (!ok) std::abort();
}

LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_KEYDOWN && wp == VK_F2) MessageBoxA(w, "fuzz", "box", MB_OK);
    if (m == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcA(w, m, wp, lp);
}

// A file of the process's own for the host to read the script from.
const std::string& ScriptFile() {
    static const std::string path = [] {
        std::string pattern = "/tmp/umbra-script-fuzz-XXXXXX";
        const int fd = mkstemp(pattern.data());
        Check(fd >= 0);
        close(fd);
        return pattern;
    }();
    return path;
}

void Run(const std::string& text) {
    std::FILE* f = std::fopen(ScriptFile().c_str(), "wb");
    Check(f != nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    setenv("UMBRA_CLOCK", "virtual:10", 1);
    umbra_test::StartHeadlessHost(ScriptFile().c_str(), "800x600@60");
    HWND window = umbra_test::CreateTestWindow({.className = "ScriptFuzz", .proc = Proc, .width = 300, .height = 200});
    Check(window != nullptr);
    MSG msg{};
    for (int pass = 0; pass < 100000 && GetMessageA(&msg, nullptr, 0, 0); ++pass) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    if (IsWindow(window)) DestroyWindow(window);
    // Leave nothing of this run for the next.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {}
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<ScriptLine> lines;
    int bad = 0;
    if (!umbra::host::ParseScript(text, &lines, &bad)) {
        Check(bad >= 1);
        return 0;
    }
    long waits = 0;
    int previous = 0;
    for (const ScriptLine& line : lines) {
        Check(line.line > previous);
        previous = line.line;
        if (line.kind == ScriptLine::Kind::Capture || line.kind == ScriptLine::Kind::Memory) return 0;
        if (line.kind == ScriptLine::Kind::Wait) waits += line.a;
        // The host refuses, at its start, a display the run does not have.
        if (line.kind == ScriptLine::Kind::Display && line.d > 1) return 0;
        // Windows up to the limit are tested elsewhere; here they would only
        // spend the run's memory.
        if ((line.kind == ScriptLine::Kind::Resize || line.kind == ScriptLine::Kind::Display) &&
            (line.a > 2048 || line.b > 2048))
            return 0;
    }
    if (lines.size() <= 200 && waits <= 2000) Run(text);
    return 0;
}
