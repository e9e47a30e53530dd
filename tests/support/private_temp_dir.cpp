// Every test process gets a temporary folder of its own, removed at exit, and
// ::testing::TempDir() names it: test programs run side by side (two builds'
// suites, or several checkouts on one machine) then never share a file even
// where a test names its files after itself alone.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

struct PrivateTempDir {
    std::string path;
    pid_t owner = getpid();  // a death test's child exits through here too and must leave the folder
    PrivateTempDir() {
        if (std::getenv("TEST_TMPDIR") != nullptr) return;  // the caller chose one
        std::string pattern = (std::filesystem::temp_directory_path() / "umbra-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) return;
        path = pattern;
        setenv("TEST_TMPDIR", path.c_str(), 1);
    }
    ~PrivateTempDir() {
        std::error_code ignored;
        if (!path.empty() && getpid() == owner) std::filesystem::remove_all(path, ignored);
    }
};

const PrivateTempDir privateTempDir;

}  // namespace
