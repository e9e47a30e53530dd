// The desktop's URL opener gets the URL as its one argument, with nothing in
// between that reads it (no shell); and the clipboard a host keeps in the
// process.
#include "backends.h"

#include "umbra/host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

// Puts a stand-in xdg-open first on PATH that writes its arguments, one a
// line after their count, to `record`.
struct FakeOpener {
    std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "url_opener_bin";
    std::filesystem::path record = dir / "record.txt";
    // Initialised before the constructor body changes PATH, so it holds the value the destructor
    // puts back; an unset PATH is kept as an empty string.
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    FakeOpener() {
        std::filesystem::create_directories(dir);
        // A record left by an earlier run would end Wait() at once with old text.
        std::filesystem::remove(record);
        const auto script = dir / "xdg-open";
        // The script writes to a .part file and renames it, so the record appears only once it is
        // complete. The temporary stream closes at the end of this statement, before the script
        // can be run.
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" << record.string() << ".part\"\n"
                              << "mv \"" << record.string() << ".part\" \"" << record.string() << "\"\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        // The old PATH stays behind the new directory because the script itself still has to find
        // mv.
        setenv("PATH", (dir.string() + ":" + oldPath).c_str(), 1);
    }
    ~FakeOpener() { setenv("PATH", oldPath.c_str(), 1); }
    // Polls for up to 500 × 10 ms, about five seconds, since the opener may still be running when
    // the launch returns. If no record appears, the result is an empty string and the caller's
    // comparison fails instead of hanging.
    std::string Wait() {
        for (int i = 0; i < 500 && !std::filesystem::exists(record); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(record);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST(UrlOpener, GetsTheUrlAsOneArgumentThatNoShellReads) {
    FakeOpener opener;
    // A shell would split this at the space and the semicolon, expand ${IFS} and run both id
    // substitutions; the count of 1 in the record shows that none of this happened.
    const char* url = "https://example.org/a b;touch${IFS}/tmp/umbra_pwned'\"$(id)`id`";
    ASSERT_TRUE(umbra::host::LaunchUrlOpener(url));
    EXPECT_EQ(opener.Wait(), std::string("1\n") + url + "\n");
    EXPECT_FALSE(std::filesystem::exists("/tmp/umbra_pwned"));
}

TEST(UrlOpener, FailsWithoutAnOpener) {
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", ::testing::TempDir().c_str(), 1);
    EXPECT_FALSE(umbra::host::LaunchUrlOpener("https://example.org/"));
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_FALSE(umbra::host::LaunchUrlOpener(""));
}

TEST(ProcessClipboard, KeepsTheTextUntilTheHostStartsAfresh) {
    setenv("UMBRA_HOST", "headless", 1);
    umbra::host::Override(nullptr);
    std::string text;
    EXPECT_FALSE(umbra::host::Current().getClipboardText(&text));
    EXPECT_TRUE(umbra::host::Current().setClipboardText("caf\xC3\xA9"));
    ASSERT_TRUE(umbra::host::Current().getClipboardText(&text));
    EXPECT_EQ(text, "caf\xC3\xA9");
    // The same call as at the start of the test; the text stored in between must be gone after it.
    umbra::host::Override(nullptr);
    EXPECT_FALSE(umbra::host::Current().getClipboardText(&text));
}

}  // namespace
