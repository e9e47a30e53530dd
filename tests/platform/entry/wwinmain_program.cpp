// A Windows program with wWinMain and no main, in C++ with UNICODE, as such
// programs are built: it prints what wWinMain was given (the command line in
// UTF-8), for the entry test to check.
#include <windows.h>
#include <shellapi.h>
#include <tchar.h>

#include <cstdio>

int WINAPI _tWinMain(HINSTANCE instance, HINSTANCE, LPTSTR commandLine, int show) {
    static_assert(sizeof(TCHAR) == 2 && sizeof(L'x') == 2, "UTF-16 text, L\"\" literals included");
    char utf8[512];
    WideCharToMultiByte(CP_UTF8, 0, commandLine, -1, utf8, sizeof utf8, nullptr, nullptr);
    std::printf("instance %s\n", instance == GetModuleHandle(nullptr) ? "is the program" : "is wrong");
    std::printf("show %d\n", show);
    std::printf("line [%s]\n", utf8);
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; i < count; ++i) {
        WideCharToMultiByte(CP_UTF8, 0, args[i], -1, utf8, sizeof utf8, nullptr, nullptr);
        std::printf("arg [%s]\n", utf8);
    }
    LocalFree(args);
    std::printf("length %d\n", lstrlen(_T("five!")));
    return 4;
}
