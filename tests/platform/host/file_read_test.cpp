// The one whole-file reader: regular files only, each read bounded.
#include "umbra/file_read.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace umbra::host {
namespace {

namespace fs = std::filesystem;

// Runs a table of paths through ReadRegularFile, once into a byte vector and once into a string,
// and compares the result code and the size left in the output. The paths cover ordinary files,
// sizes around the limit, and things that are not files. A second test fixes the wording of the
// messages built from those codes.
struct FileReadCase {
    const char* what;
    std::string path;
    size_t limit;
    FileRead expected;
    size_t bytes;  // what an Ok read holds
};

TEST(FileRead, TakesRegularFilesWithinTheLimitAndRefusesEverythingElse) {
    const fs::path root = fs::path(::testing::TempDir()) / "file_read";
    // Leftovers from an earlier run have to go first, because mkfifo fails when the name already
    // exists.
    fs::remove_all(root);
    fs::create_directories(root / "folder.fx");
    std::ofstream(root / "ten.txt") << "0123456789";
    std::ofstream(root / "empty.txt");
    ASSERT_EQ(mkfifo((root / "pipe").c_str(), 0600), 0);
    // Sparse: its size says it is too large before a byte is read.
    std::ofstream(root / "huge.bin").close();
    fs::resize_file(root / "huge.bin", size_t(8) << 30);
    // The limit is inclusive: ten bytes pass with a limit of 10 and are too large for 9. The pipe
    // has no writer, so a reader that opened it in the ordinary blocking way would hang here.
    const std::vector<FileReadCase> cases = {
        {"a file", (root / "ten.txt").string(), 10, FileRead::Ok, 10},
        {"an empty file", (root / "empty.txt").string(), 10, FileRead::Ok, 0},
        {"a file one byte past the limit", (root / "ten.txt").string(), 9, FileRead::TooLarge, 0},
        {"a file of gigabytes", (root / "huge.bin").string(), size_t(1) << 20, FileRead::TooLarge, 0},
        {"a folder", (root / "folder.fx").string(), 1 << 20, FileRead::NotAFile, 0},
        {"an endless device", "/dev/zero", 1 << 20, FileRead::NotAFile, 0},
        {"a pipe nobody writes to", (root / "pipe").string(), 1 << 20, FileRead::NotAFile, 0},
        {"a missing file", (root / "missing.txt").string(), 1 << 20, FileRead::CannotOpen, 0},
        {"an empty name", "", 1 << 20, FileRead::CannotOpen, 0},
    };
    for (const FileReadCase& c : cases) {
        // Both outputs start non-empty, so the expected size of 0 shows that a refused read clears
        // what was there.
        std::vector<std::byte> bytes{std::byte{1}};
        EXPECT_EQ(ReadRegularFile(c.path.c_str(), c.limit, &bytes), c.expected) << c.what;
        EXPECT_EQ(bytes.size(), c.bytes) << c.what;
        std::string text = "stale";
        EXPECT_EQ(ReadRegularFile(c.path.c_str(), c.limit, &text), c.expected) << c.what;
        EXPECT_EQ(text.size(), c.bytes) << c.what;
    }
    // The table compares only sizes, so the contents are checked once here.
    std::string text;
    ASSERT_EQ(ReadRegularFile((root / "ten.txt").c_str(), 10, &text), FileRead::Ok);
    EXPECT_EQ(text, "0123456789");
    fs::remove_all(root);
}

TEST(FileRead, ProblemsAreWordedToFollowTheFileName) {
    EXPECT_EQ(FileReadProblem(FileRead::NotAFile, 0), "is a folder, a device or a pipe, not a file");
    EXPECT_EQ(FileReadProblem(FileRead::TooLarge, size_t(4) << 20), "is larger than 4 MiB");
    // 4 << 20 is a whole number of MiB and is worded that way; 1000 is not, so it is given in
    // bytes.
    EXPECT_EQ(FileReadProblem(FileRead::TooLarge, 1000), "is larger than 1000 bytes");
    EXPECT_EQ(FileReadProblem(FileRead::CannotOpen, 0), "cannot be opened");
}

}  // namespace
}  // namespace umbra::host
