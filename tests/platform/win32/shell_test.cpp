// ShellExecute opens http, https and mailto URLs through the desktop's
// opener and nothing else; the command line splits back into the arguments.
#include <windows.h>

#include <shellapi.h>

#include "umbra/host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The cast changes the type and converts nothing: a WCHAR is one UTF-16 unit, as char16_t is, so
// u"" literals can go straight to the W calls.
const WCHAR* W(const char16_t* s) { return reinterpret_cast<const WCHAR*>(s); }

// The openUrl callback captures nothing and reaches both variables at namespace scope. SetUp
// resets them, so a test does not see the URLs or the failing opener of the one before.
std::vector<std::string> opened;
bool openerWorks = true;

struct ShellExecuteTest : ::testing::Test {
    umbra::host::Backend desktop;
    void SetUp() override {
        opened.clear();
        openerWorks = true;
        desktop.openUrl = [](const char* url) {
            opened.push_back(url);
            return openerWorks;
        };
        umbra::host::Override(&desktop);
    }
    // Undoes the override before the fixture, and `desktop` with it, is destroyed.
    void TearDown() override { umbra::host::Override(nullptr); }
};

// ShellExecute's HINSTANCE is really a number: above 32 means success, and lower values are error
// codes such as SE_ERR_NOASSOC. Hence the cast to an integer.
INT_PTR Open(const char* verb, const char* file, const char* parameters = nullptr) {
    return reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, verb, file, parameters, nullptr, SW_SHOWNORMAL));
}

TEST_F(ShellExecuteTest, WebAndMailUrlsReachTheOpenerAsOneArgument) {
    const char* urls[] = {"https://github.com/ocornut/imgui", "http://example.org/a?b=c&d=e#f", "HTTPS://Example.org/",
                          "mailto:someone@example.org?subject=hi", "https://example.org/;touch${IFS}/tmp/x"};
    for (const char* url : urls) {
        EXPECT_GT(Open("open", url), 32) << url;
        EXPECT_GT(Open(nullptr, url), 32) << url;
    }
    // Five URLs, each opened with "open" and with a null verb, make ten entries. Entry 8 is then
    // the first opening of the fifth URL, and the assertion guards that index.
    ASSERT_EQ(opened.size(), 10u);
    EXPECT_EQ(opened[8], "https://example.org/;touch${IFS}/tmp/x") << "handed on as it is, for no shell to read";
    EXPECT_GT(reinterpret_cast<INT_PTR>(
                  ShellExecuteW(nullptr, W(u"open"), W(u"https://example.org/caf\u00E9"), nullptr, nullptr, 1)),
              32);
    EXPECT_EQ(opened.back(), "https://example.org/caf\xC3\xA9") << "in UTF-8";
}

TEST_F(ShellExecuteTest, FilesProgramsOtherSchemesAndOddUrlsAreRefused) {
    struct Case {
        const char* verb;
        const char* file;
    };
    // The rows fail for different reasons: plain paths, schemes outside the three, a space or line
    // break inside the URL, a missing slash or host, a verb other than "open", and an empty
    // string.
    const Case refused[] = {
        {"open", "/usr/bin/xterm"},
        {"open", "calc.exe"},
        {"open", "C:\\Windows\\notepad.exe"},
        {"open", "file:///etc/passwd"},
        {"open", "javascript:alert(1)"},
        {"open", "ftp://example.org/"},
        {"open", "https://example.org/a b"},
        {"open", "https://exam\nple.org/"},
        {"open", "http:/example.org"},
        {"open", "https:///etc/passwd"},
        {"open", "https://"},
        {"edit", "https://example.org/"},
        {"runas", "https://example.org/"},
        {"open", ""},
    };
    for (const Case& c : refused) {
        // Cleared for each row, so the code read below was set by this call and is not left from
        // the row before.
        SetLastError(0);
        EXPECT_EQ(Open(c.verb, c.file), SE_ERR_NOASSOC) << c.verb << " " << c.file;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_ASSOCIATION));
    }
    EXPECT_EQ(Open("open", nullptr), SE_ERR_NOASSOC);
    // Has to come before the next call, because the recorder stores the URL even when it reports
    // failure.
    EXPECT_TRUE(opened.empty()) << "nothing reached the desktop";
    openerWorks = false;
    EXPECT_EQ(Open("open", "https://example.org/"), SE_ERR_NOASSOC) << "no opener on the desktop";
}

std::vector<std::u16string> Split(const char16_t* line) {
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(W(line), &count);
    std::vector<std::u16string> out;
    for (int i = 0; i < count; ++i) out.emplace_back(reinterpret_cast<const char16_t*>(args[i]));
    // The array ends in a null entry after the last argument, as argv does.
    EXPECT_EQ(args[count], nullptr);
    // The pointers and the strings they point at share one block, so a single LocalFree releases
    // them. The arguments were copied into `out` before this.
    LocalFree(args);
    return out;
}

TEST(CommandLine, SplitsAsTheCRuntimeDoes) {
    using V = std::vector<std::u16string>;
    EXPECT_EQ(Split(u"prog a  b\tc"), (V{u"prog", u"a", u"b", u"c"}));
    EXPECT_EQ(Split(u"\"C:\\Program Files\\x.exe\" \"two words\" plain"),
              (V{u"C:\\Program Files\\x.exe", u"two words", u"plain"}));
    EXPECT_EQ(Split(u"p a\\\\\\\"b c\\\\\"d e\" \\x\\"), (V{u"p", u"a\\\"b", u"c\\d e", u"\\x\\"}));
    // An empty pair of quotes is still an argument, and a doubled quote inside a quoted part
    // stands for one quote.
    EXPECT_EQ(Split(u"p \"\" \"a\"\"b\""), (V{u"p", u"", u"a\"b"}));
    EXPECT_EQ(Split(u"C:\\dir\\p.exe\\ x"), (V{u"C:\\dir\\p.exe\\", u"x"})) << "no escapes in the program's name";
    EXPECT_EQ(Split(u"").size(), 1u) << "the program alone";
    EXPECT_EQ(CommandLineToArgvW(W(u"x"), nullptr), nullptr);
}

TEST(CommandLine, TheProgramsLineSplitsBackIntoItsArguments) {
    std::vector<std::u16string> args = Split(reinterpret_cast<const char16_t*>(GetCommandLineW()));
    ASSERT_FALSE(args.empty());
    // The path in front of the name depends on where the tests run, so the name is looked for
    // inside the argument.
    EXPECT_NE(args[0].find(u"win32_tests"), std::u16string::npos);
    EXPECT_EQ(std::string(GetCommandLineA()).find("win32_tests") != std::string::npos, true);
}

}  // namespace
