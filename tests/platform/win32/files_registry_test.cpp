// Files and the read-only registry: existence tests and full path names with
// either separator; registry keys and values from the text store, bounded
// copies, missing store, and paths that cannot step outside what they name.
#include <windows.h>

#include <umbra/win32_paths.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Gives each test a folder of its own as the current directory, so that relative paths can be
// tried, and puts the old directory back afterwards. SetUp first deletes what an earlier run of
// the same test left there. Registry builds on this: Store writes a text file into the folder and
// points UMBRA_REGISTRY at it, and the registry calls then find their keys there. The variable
// changes several times within one process, so a lookup has to follow the path set last.
struct Folder : ::testing::Test {
    fs::path root;
    fs::path old;
    void SetUp() override {
        root = fs::path(::testing::TempDir()) /
               ("files_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root);
        fs::create_directories(root / "media");
        std::ofstream(root / "media" / "box.x") << "xof 0303txt 0032\n";
        old = fs::current_path();
        fs::current_path(root);
    }
    void TearDown() override { fs::current_path(old); }
};

TEST_F(Folder, CreateFileTellsWhetherAFileExistsWithEitherSeparator) {
    for (const char* path : {"media\\box.x", "media/box.x", ".\\media\\box.x"}) {
        HANDLE h =
            CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(h, INVALID_HANDLE_VALUE) << path;
        EXPECT_TRUE(CloseHandle(h));
    }
    // A missing file, a folder, an empty name and a missing parent folder must each fail to open;
    // a folder counts as no file here even though it exists.
    for (const char* path : {"media\\nothing.x", "media", "", "nowhere\\box.x"}) {
        HANDLE h =
            CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_EQ(h, INVALID_HANDLE_VALUE) << path;
    }
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
}

// Files written on Windows name others in any case: where the name as written
// is not found, each component is matched ignoring case, the exact one first.
TEST_F(Folder, NamesNotFoundAsWrittenAreMatchedIgnoringCasePerComponent) {
    fs::create_directories(root / "media" / "SubDir");
    std::ofstream(root / "media" / "SubDir" / "red.ppm") << "P6";
    // The two names differ only in case, so this test needs a file system that keeps them as
    // separate files.
    std::ofstream(root / "media" / "Twin.txt") << "upper";
    std::ofstream(root / "media" / "twin.txt") << "lower";
    // Returns straight after a failed open, so the last error is still that of CreateFileA when
    // the caller reads it.
    auto opens = [](const std::string& path) {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        CloseHandle(h);
        return true;
    };
    const std::string absolute = root.string();
    // These cover wrong case in folders and in the file name, both separators, a step up through a
    // folder matched ignoring case, and an absolute path.
    for (const std::string& path :
         std::vector<std::string>{"media\\subdir\\Red.PPM", "MEDIA/SUBDIR/RED.PPM", "./Media/SubDir/../subdir/red.ppm",
                                  "media\\BOX.X", absolute + "/MEDIA/subDIR/red.PPM"}) {
        EXPECT_TRUE(opens(path)) << path;
        EXPECT_EQ(GetFileAttributesA(path.c_str()), DWORD(FILE_ATTRIBUTE_NORMAL)) << path;
    }
    EXPECT_EQ(GetFileAttributesA("MEDIA\\subdir"), DWORD(FILE_ATTRIBUTE_DIRECTORY));
    // In order: a missing file in a folder that exists, names that exist but are nested wrongly,
    // and a missing first folder.
    for (const char* path : {"media\\subdir\\blue.ppm", "media\\red.ppm\\SubDir", "nowhere\\BOX.X"}) {
        EXPECT_FALSE(opens(path)) << path;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND)) << path;
    }
    // The exact name wins; among names that differ only in case, the first in byte order.
    EXPECT_EQ(umbra::win32::ResolvePath("media\\twin.txt"), "media/twin.txt");
    // Neither file matches exactly; T is 0x54 and t is 0x74, so Twin.txt comes first.
    EXPECT_EQ(umbra::win32::ResolvePath("media\\TWIN.TXT"), "media/Twin.txt");
    // Media is matched to media, but Nothing has no match, so it and what follows stay as written,
    // with the separators turned.
    EXPECT_EQ(umbra::win32::ResolvePath("Media\\Nothing\\box.x"), "media/Nothing/box.x");
}

TEST_F(Folder, FullPathNamesFoldDotsAndPointAtTheFilePart) {
    char out[MAX_PATH];
    char* file = nullptr;
    std::string cwd = fs::current_path().string();
    DWORD n = GetFullPathNameA("media\\..\\media\\.\\box.x", MAX_PATH, out, &file);
    EXPECT_EQ(std::string(out), cwd + "/media/box.x");
    // On success the length leaves out the terminator, unlike the size returned for a buffer that
    // is too small.
    EXPECT_EQ(n, std::string(out).size());
    ASSERT_TRUE(file);
    EXPECT_STREQ(file, "box.x");
    // Too small a buffer: the size needed, with the terminator, and nothing written.
    char tiny[4] = "abc";
    // The full name adds a slash and box.x to the folder, 6 characters, and the terminator makes
    // 7.
    EXPECT_EQ(GetFullPathNameA("box.x", sizeof tiny, tiny, &file), cwd.size() + 7);
    EXPECT_STREQ(tiny, "abc");
    // Neither folder needs to exist, since the name is worked out from the text; the closing slash
    // is kept and counted among the 5.
    EXPECT_EQ(GetFullPathNameA("/a/b/", MAX_PATH, out, &file), 5u);
    EXPECT_EQ(file, nullptr);  // a folder has no file part
}

struct Registry : Folder {
    // The stream is a temporary that closes at the end of its statement, so the text is on disk
    // before the variable names the file.
    void Store(const std::string& text) {
        std::ofstream(root / "registry.ini") << text;
        setenv("UMBRA_REGISTRY", (root / "registry.ini").c_str(), 1);
    }
};

TEST_F(Registry, ReadsStringAndNumberValues) {
    // Value names may be quoted or bare, a line starting with a semicolon is a comment, and dword
    // digits are hexadecimal, so 00000010 reads as 16. Keys and value names are looked up below in
    // another case than they are stored.
    Store(
        "; the graphics SDK\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Graphics SDK]\n"
        "\"SDK Install Path\"=\"/opt/sdk\"\n"
        "Level=dword:00000010\n");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\graphics sdk", 0, KEY_READ, &key), ERROR_SUCCESS);
    char path[MAX_PATH];
    DWORD size = sizeof path, type = 0;
    ASSERT_EQ(RegQueryValueExA(key, "SDK Install Path", nullptr, &type, reinterpret_cast<BYTE*>(path), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_STREQ(path, "/opt/sdk");
    // Eight characters and the terminator.
    EXPECT_EQ(size, 9u);
    DWORD level = 0;
    // The size is both input and output: it now holds 9 from the last call and must be set to the
    // room in level again.
    size = sizeof level;
    ASSERT_EQ(RegQueryValueExA(key, "level", nullptr, &type, reinterpret_cast<BYTE*>(&level), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(level, 16u);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
}

TEST_F(Registry, CopiesOnlyWhatFitsAndTellsTheSizeNeeded) {
    Store("[HKEY_LOCAL_MACHINE\\Software\\Graphics SDK]\n\"SDK Install Path\"=\"/a/long/folder\"\n");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Graphics SDK", 0, KEY_READ, &key), ERROR_SUCCESS);
    char small[4] = {'x', 'x', 'x', 'x'};
    DWORD size = sizeof small;
    EXPECT_EQ(RegQueryValueExA(key, "SDK Install Path", nullptr, nullptr, reinterpret_cast<BYTE*>(small), &size),
              ERROR_MORE_DATA);
    // The path has 14 characters, and the terminator makes 15. The size is reported although
    // nothing was copied, as the untouched first byte shows.
    EXPECT_EQ(size, 15u);
    EXPECT_EQ(small[0], 'x');
    size = 0;
    // Without a buffer the call is a question about size and succeeds even with a size of 0, so a
    // caller can ask first and allocate afterwards.
    EXPECT_EQ(RegQueryValueExA(key, "SDK Install Path", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 15u);
    EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST_F(Registry, MissingStoreKeyOrEscapeAttemptsFindNothing) {
    // A store file that does not exist gives the same error as a missing key, so programs need no
    // separate case for it.
    setenv("UMBRA_REGISTRY", (root / "absent.ini").c_str(), 1);
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Graphics SDK", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    Store("[HKEY_LOCAL_MACHINE\\Software\\Graphics SDK]\nx=\"1\"\n[HKEY_CURRENT_USER\\Secret]\ny=\"2\"\n");
    // The Secret key really is in the store, so not finding it shows that the two dots are not
    // followed out of the opened root.
    for (const char* path : {"Software\\Graphics SDK\\..\\..\\..\\HKEY_CURRENT_USER\\Secret",
                             "..\\HKEY_CURRENT_USER\\Secret", "Software\\Other"})
        EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND) << path;
    // An intermediate key exists because a key below it does.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &key), ERROR_SUCCESS);
    HKEY sub = nullptr;
    // The name is looked up below the key just opened, not below a root.
    EXPECT_EQ(RegOpenKeyExA(key, "Graphics SDK", 0, KEY_READ, &sub), ERROR_SUCCESS);
    RegCloseKey(sub);
    RegCloseKey(key);
}

TEST_F(Registry, AStoreThatIsNoFileOrTooLargeIsReadAsEmptySayingWhyOnce) {
    fs::create_directories(root / "folder.ini");
    std::ofstream big(root / "big.ini");
    big << "[HKEY_LOCAL_MACHINE\\Software\\Graphics SDK]\n";
    // The filler alone is 1048576 bytes, exactly 1 MiB, so the header line takes the file over the
    // limit. That header names the key opened below, so not finding it proves the whole file is
    // dropped and not just cut short.
    big << std::string(size_t(1) << 20, ';') << "\n";
    // Closed here so that the full size is on disk before the registry looks at it.
    big.close();
    const struct {
        std::string path;
        const char* says;
    } cases[] = {
        {(root / "folder.ini").string(), "folder.ini is a folder, a device or a pipe, not a file; it is read as empty"},
        {"/dev/zero", "/dev/zero is a folder, a device or a pipe, not a file; it is read as empty"},
        {(root / "big.ini").string(), "big.ini is larger than 1 MiB; it is read as empty"},
    };
    for (const auto& c : cases) {
        setenv("UMBRA_REGISTRY", c.path.c_str(), 1);
        ::testing::internal::CaptureStderr();
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Graphics SDK", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
        // A second lookup on the same store, which must fail in the same way without repeating the
        // message.
        EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
        const std::string said = ::testing::internal::GetCapturedStderr();
        // Matched as a part of the output, because the temporary folder's path stands before the
        // file name.
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        // The first and last places of the prefix are the same only if it occurs once or not at
        // all, and the check above has ruled out silence.
        EXPECT_EQ(said.find("umbra:"), said.rfind("umbra:")) << "said once: " << said;
    }
}

}  // namespace
