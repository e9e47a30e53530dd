// The SDL2 backend on a real (virtual) X display: the program opens its
// window under Xvfb, gets Esc through the X server and exits with 0. Uses
// the built umbra when there is one, else a small program of our own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool OnPath(const char* program) {
    std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

TEST(SdlSmoke, TheWindowClosesOnEscapeAndTheProgramExitsWithZero) {
#if !defined(UMBRA_SMOKE_APP) || !defined(UMBRA_PRESS_KEY)
    GTEST_SKIP() << "no X11 development files to build the key helper";
#else
    if (!OnPath("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
    std::string umbra = std::string(UMBRA_BINARY_DIR) + "/umbra";
    bool useUmbra = access(umbra.c_str(), X_OK) == 0;
    std::string app = useUmbra ? umbra : UMBRA_SMOKE_APP;
    std::string folder = useUmbra ? std::string(UMBRA_BINARY_DIR) : std::string(".");
    // Esc is pressed every 0.2 s once the window is up, for at most 30 s.
    // The desktop libraries under SDL keep a D-Bus connection to the end;
    // that one system allocation is not counted as our leak. GCC 12's and 13's
    // sanitizer runtimes take a thread-local block that a library loaded by
    // SDL got from malloc, when it starts 16 bytes into a page, for one with
    // the header of glibc before 2.25 and read a range from the words before
    // it; the leak check's tracer then crashes on that range (about one run in
    // a hundred, as the heap falls). Without the watch on __tls_get_addr such
    // blocks are scanned as the heap blocks they are: no leak goes unseen.
    const std::string stem = ::testing::TempDir() + "/sdl_smoke_" + std::to_string(getpid());
    std::string suppressions = stem + ".lsan";
    std::ofstream(suppressions) << "leak:libdbus-1.so\n";
    // The program must still be running when Esc reaches its window (a start-up
    // failure also ends with 0 after its message); 99 says it never got there.
    std::string script = "cd '" + folder +
                         "' && unset UMBRA_HOST UMBRA_SCRIPT; LSAN_OPTIONS=suppressions=" + suppressions +
                         ":intercept_tls_get_addr=0 '" + app + "' & p=$!; sent=0; for i in $(seq 150); do sleep 0.2; " +
                         "kill -0 $p 2>/dev/null || break; '" + UMBRA_PRESS_KEY +
                         "' main Escape && sent=1; done; kill -0 $p 2>/dev/null && kill $p; wait $p; rc=$?; " +
                         "[ $sent = 1 ] || exit 99; exit $rc";
    std::string file = stem + ".sh";
    std::ofstream(file) << script << "\n";
    std::string command = "xvfb-run -a -s '-screen 0 1024x768x24' sh '" + file + "'";
    // A loaded machine can lose a start of the X server to another one taking
    // the same display number; a real fault fails every attempt.
    int status = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        status = std::system(command.c_str());
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) break;
    }
    ASSERT_TRUE(WIFEXITED(status)) << command;
    EXPECT_EQ(WEXITSTATUS(status), 0) << app;
#endif
}

}  // namespace
