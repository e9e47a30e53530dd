// main() for a Windows program that has only WinMain, wWinMain or wmain, as
// the C runtime's start-up code is on Windows: it calls whichever the program
// defines with the instance, the command line after the program's name, and
// SW_SHOWDEFAULT. A program that defines main() itself does not link this.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>

// Weak, so that a program needs to define only one of them.
extern "C" int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) __attribute__((weak));
extern "C" int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) __attribute__((weak));
extern "C" int wmain(int, WCHAR**) __attribute__((weak));

namespace {

// What follows the program's name on the command line: the name ends at the
// closing quote or at the first blank, and the blanks after it are skipped.
template <typename Char>
Char* AfterProgramName(Char* line) {
    if (*line == '"') {
        for (++line; *line && *line != '"';) ++line;
        if (*line) ++line;
    } else {
        while (*line && *line != ' ' && *line != '\t') ++line;
    }
    while (*line == ' ' || *line == '\t') ++line;
    return line;
}

}  // namespace

int main() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (wWinMain) return wWinMain(instance, nullptr, AfterProgramName(GetCommandLineW()), SW_SHOWDEFAULT);
    if (WinMain) return WinMain(instance, nullptr, AfterProgramName(GetCommandLineA()), SW_SHOWDEFAULT);
    if (wmain) {
        int count = 0;
        LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
        int result = wmain(count, args);
        LocalFree(args);
        return result;
    }
    std::fprintf(stderr, "the program defines none of WinMain, wWinMain and wmain\n");
    return 1;
}
