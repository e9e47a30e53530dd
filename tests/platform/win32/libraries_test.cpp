// Libraries by name: those the platform provides load and find what programs
// look up at run time; the rest fail as a missing DLL does, so that optional
// paths fall back.
#include <windows.h>

#include <dwmapi.h>

#include "umbra/win32_bridge.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Libraries, TheOnesUmbraHasLoadWhateverTheirSpelling) {
    const char* names[] = {"user32.dll", "USER32.DLL",   "user32",   "C:\\Windows\\System32\\User32.dll",
                           "gdi32.dll",  "kernel32.dll", "d3d9.dll", "dwmapi.dll"};
    for (const char* name : names) {
        HMODULE module = LoadLibraryA(name);
        EXPECT_TRUE(module) << name;
        // The handle found by name must be the one the load returned, under the same spelling:
        // case, a missing extension and a full path all lead to one module.
        EXPECT_EQ(GetModuleHandleA(name), module) << name;
        EXPECT_TRUE(FreeLibrary(module)) << name;
    }
    // The cast lets a literal of 16-bit units pass as WCHAR text. The bare name "user32" on the
    // other side must reach the same module.
    EXPECT_EQ(LoadLibraryW(reinterpret_cast<const WCHAR*>(u"user32.dll")), GetModuleHandleA("user32"));
    EXPECT_NE(GetModuleHandleA("user32.dll"), GetModuleHandleA(nullptr)) << "the program is a module of its own";
}

TEST(Libraries, OthersFailAsAMissingLibraryDoes) {
    for (const char* name : {"xinput1_4.dll", "xinput9_1_0.dll", "shcore.dll", "ntdll.dll", "nvapi64.dll"}) {
        // The last error is cleared on each pass, so the code read below comes from this call and
        // not from the name before it.
        SetLastError(0);
        EXPECT_EQ(LoadLibraryA(name), nullptr) << name;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND)) << name;
        EXPECT_EQ(GetModuleHandleA(name), nullptr) << name;
    }
    SetLastError(0);
    EXPECT_FALSE(FreeLibrary(reinterpret_cast<HMODULE>(0x1234)));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST(Libraries, GetProcAddressFindsWhatProgramsLookUpAndNothingElse) {
    HMODULE user32 = LoadLibraryA("user32.dll");
    // The address must be that of the function the program itself links to. AsFarProc gives it the
    // type that GetProcAddress returns, so the two can be compared.
    EXPECT_EQ(GetProcAddress(user32, "SetProcessDPIAware"), umbra::win32::AsFarProc(&SetProcessDPIAware));
    EXPECT_EQ(GetProcAddress(GetModuleHandleA("dwmapi.dll"), "DwmIsCompositionEnabled"),
              umbra::win32::AsFarProc(&DwmIsCompositionEnabled));
    // The second name differs from a real export only in case: function names are matched exactly,
    // although library names are not.
    for (const char* name : {"SetProcessDpiAwarenessContext", "setprocessdpiaware", "NoSuchFunction"}) {
        SetLastError(0);
        EXPECT_EQ(GetProcAddress(user32, name), nullptr) << name;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND)) << name;
    }
    // MAKEINTRESOURCEA stores the number 42 in the pointer itself, so the lookup has to notice
    // this before it reads the name as text.
    EXPECT_EQ(GetProcAddress(user32, MAKEINTRESOURCEA(42)), nullptr) << "no ordinals";
    EXPECT_EQ(GetProcAddress(reinterpret_cast<HMODULE>(0x1234), "SetProcessDPIAware"), nullptr);
    FreeLibrary(user32);
}

TEST(Libraries, TheModuleFileIsTheProgram) {
    char path[4096];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    ASSERT_GT(n, 0u);
    // "win32_tests" has 11 characters, so finding it at size - 11 means that the path ends with it
    // and doesn't contain it earlier.
    EXPECT_EQ(std::string(path).find("win32_tests"), std::string(path).size() - 11);
    char small[4];
    SetLastError(0);
    // A cut path returns the buffer size, 4, and not the three characters that were kept, which is
    // how a caller notices the cut.
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, 4), 4u) << "cut to the buffer";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(small[3], '\0');
    WCHAR wide[4096];
    // A library's handle reports a path as long as the program's own. The byte count and the wide
    // count agree as long as each character of the path takes one byte.
    EXPECT_EQ(GetModuleFileNameW(GetModuleHandleA("gdi32.dll"), wide, 4096), n);
}

}  // namespace
