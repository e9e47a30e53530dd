// Programs that have only WinMain or wWinMain link and start: they are given
// the instance, the command line after the program's name (quoted so that it
// splits back into the arguments), and SW_SHOWDEFAULT.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace {

// Runs `program` with `args` (no shell), returning its output and exit code.
std::string RunProgram(const std::string& program, std::vector<std::string> args, int* exitCode) {
    int pipeEnds[2];
    EXPECT_EQ(pipe(pipeEnds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    std::string out;
    char buffer[256];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

TEST(Entry, WinMainGetsTheCommandLineAfterTheProgramAndShowDefault) {
    int code = 0;
    std::string out = RunProgram(UMBRA_WINMAIN_PROGRAM, {"plain", "two words", "quote\"d", ""}, &code);
    EXPECT_EQ(code, 3) << "WinMain's result is the exit code";
    EXPECT_EQ(out, "instance is the program\nprevious null\nshow 10\nline [plain \"two words\" \"quote\\\"d\" \"\"]\n");
    out = RunProgram(UMBRA_WINMAIN_PROGRAM, {}, &code);
    EXPECT_NE(out.find("line []\n"), std::string::npos) << "nothing after the program's name";
}

TEST(Entry, WWinMainGetsUtf16TextThatSplitsBackIntoTheArguments) {
    int code = 0;
    std::string out = RunProgram(UMBRA_WWINMAIN_PROGRAM, {"caf\xC3\xA9", "back\\slash\\\"", "a b"}, &code);
    EXPECT_EQ(code, 4);
    EXPECT_EQ(out,
              "instance is the program\nshow 10\nline [caf\xC3\xA9 \"back\\slash\\\\\\\"\" \"a b\"]\n"
              "arg [caf\xC3\xA9]\narg [back\\slash\\\"]\narg [a b]\nlength 5\n");
}

}  // namespace
