// The built program on the headless host: Esc, Alt+X, the menu's Exit and the
// window's close button each end it with exit code 0 while it runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(UmbraProgram, EveryWayOutEndsItWithZero) {
    const std::string dir = UMBRA_BINARY_DIR;
    if (access((dir + "/umbra").c_str(), X_OK) != 0) GTEST_SKIP() << "umbra is not built";
    const struct {
        const char* name;
        const char* action;
    } ways[] = {
        {"escape", "key VK_ESCAPE"},
        {"alt_x", "key down VK_MENU\nkey X\nkey up VK_MENU"},
        {"menu_exit", "key VK_MENU\nkey VK_DOWN\nkey VK_UP\nkey VK_RETURN"},  // up from the first item wraps to Exit
        {"close_button", "close"},
    };
    for (const auto& way : ways) {
        const std::string stem = ::testing::TempDir() + "/exit_" + way.name + "_" + std::to_string(getpid());
        std::remove((stem + "_before.png").c_str());
        std::remove((stem + "_after.png").c_str());
        // The capture after the action finds no window when the program has
        // ended; the long wait would keep a program that did not end running.
        std::ofstream(stem + ".script") << "wait 3\ncapture " << stem << "_before.png\n"
                                        << way.action << "\nwait 1\ncapture " << stem << "_after.png\nwait 1000000\n";
        std::string command = "cd '" + dir + "' && UMBRA_HOST=headless UMBRA_CLOCK=virtual:16.667 UMBRA_SCRIPT='" +
                              stem + ".script' timeout 60 ./umbra 2>/dev/null";
        int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << way.name;
        EXPECT_EQ(WEXITSTATUS(status), 0) << way.name;
        EXPECT_EQ(access((stem + "_before.png").c_str(), F_OK), 0) << way.name << ": the program was not running";
        EXPECT_NE(access((stem + "_after.png").c_str(), F_OK), 0) << way.name << ": the program went on";
    }
}

}  // namespace
