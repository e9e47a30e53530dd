// Media lookup in temporary folders with a registry store of the test's own:
// found as passed, by bare name in the current folder, in the SDK media
// folder, or nowhere (with and without the registry key); a destination too
// small for the full path.
#include "render/media_lookup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Runs LocateMediaFile and ReadSdkMediaFolder against a folder tree built afresh for each test.
// SetUp makes root/work the current folder and points UMBRA_REGISTRY at root/registry.ini, a file
// that does not exist until RegisterSdk writes it, so each test decides whether the SDK key is
// there. Touch with a bare name creates the file in work, while a path under root/sdk/Media puts
// it in the SDK's media folder. TearDown restores the old current folder and deletes the tree.
struct MediaLookup : ::testing::Test {
    fs::path root;
    fs::path previous;

    void SetUp() override {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The test's name in the path keeps tests that run at the same time out of each other's
        // folders.
        root = fs::temp_directory_path() / ("umbra_media_" + name);
        // Clears what an aborted earlier run may have left, since a stray registry.ini or box.x
        // would change the results.
        fs::remove_all(root);
        fs::create_directories(root / "work");
        fs::create_directories(root / "sdk" / "Media");
        previous = fs::current_path();
        fs::current_path(root / "work");
        setenv("UMBRA_REGISTRY", (root / "registry.ini").c_str(), 1);
    }
    void TearDown() override {
        // Leaves the tree before deleting it, so the process is not left in a folder that no
        // longer exists.
        fs::current_path(previous);
        fs::remove_all(root);
    }
    static void Touch(const fs::path& file) { std::ofstream(file) << "x"; }
    void RegisterSdk() {
        std::ofstream(root / "registry.ini") << "[HKEY_LOCAL_MACHINE\\Software\\Graphics SDK]\n"
                                             << "\"SDK Install Path\"=\"" << (root / "sdk").string() << "\"\n";
    }
};

}  // namespace

TEST_F(MediaLookup, FileInTheCurrentFolderGivesItsFullPath) {
    Touch("CornellNoBox.x");
    char dest[MAX_PATH];
    ASSERT_EQ(LocateMediaFile(dest, MAX_PATH, "CornellNoBox.x"), S_OK);
    EXPECT_EQ(fs::path(dest), fs::current_path() / "CornellNoBox.x");
}

TEST_F(MediaLookup, MissingFolderPartFallsBackToTheBareNameInTheCurrentFolder) {
    Touch("box.x");
    char dest[MAX_PATH];
    ASSERT_EQ(LocateMediaFile(dest, MAX_PATH, "no_such_folder/box.x"), S_OK);
    EXPECT_STREQ(dest, "box.x") << "the bare name, not a full path";
}

TEST_F(MediaLookup, FileOnlyInTheMediaFolderIsFoundThere) {
    RegisterSdk();
    Touch(root / "sdk" / "Media" / "box.x");
    char dest[MAX_PATH];
    ASSERT_EQ(LocateMediaFile(dest, MAX_PATH, "box.x"), S_OK);
    // Compared as text, because the result joins the folder and the name with backslashes whatever
    // separator the root itself uses.
    EXPECT_EQ(std::string(dest), (root / "sdk").string() + "\\Media\\box.x");
}

TEST_F(MediaLookup, FileFoundNowhereWithTheKeyGivesNotFoundAndTheNameAsPassed) {
    RegisterSdk();
    char dest[MAX_PATH];
    EXPECT_EQ(LocateMediaFile(dest, MAX_PATH, "missing/box.x"), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_STREQ(dest, "missing/box.x");
}

TEST_F(MediaLookup, FileFoundNowhereWithoutTheKeyFailsWithAnEmptyDestination) {
    // The buffer starts with text in it, so the empty string expected below shows that the call
    // cleared it.
    char dest[MAX_PATH] = "junk";
    EXPECT_EQ(LocateMediaFile(dest, MAX_PATH, "box.x"), E_FAIL);
    EXPECT_STREQ(dest, "");
    EXPECT_EQ(ReadSdkMediaFolder(dest, MAX_PATH), E_FAIL);
}

TEST_F(MediaLookup, DestinationTooSmallForTheFullPathFailsBeforeAnyTest) {
    Touch("box.x");
    // Eight bytes would hold "box.x" and its terminator, which take 6, but not the full path under
    // root/work. The failure therefore comes from the full path, although the file exists.
    char dest[8];
    EXPECT_EQ(LocateMediaFile(dest, sizeof dest, "box.x"), E_FAIL);
}

TEST_F(MediaLookup, RefusedArgumentsAndAMediaFolderThatDoesNotFit) {
    char dest[MAX_PATH];
    EXPECT_EQ(LocateMediaFile(nullptr, MAX_PATH, "box.x"), E_INVALIDARG);
    EXPECT_EQ(LocateMediaFile(dest, MAX_PATH, nullptr), E_INVALIDARG);
    EXPECT_EQ(LocateMediaFile(dest, 0, "box.x"), E_INVALIDARG);
    EXPECT_EQ(ReadSdkMediaFolder(nullptr, MAX_PATH), E_INVALIDARG);
    RegisterSdk();
    ASSERT_EQ(ReadSdkMediaFolder(dest, MAX_PATH), S_OK);
    EXPECT_EQ(std::string(dest), (root / "sdk").string() + "\\Media\\");
    // The length of the install path plus its terminator. "\Media\" adds 7 characters, so a path
    // of 20 gives exact = 21 and needs 28 bytes in all: exact + 6 is one short and exact + 7 just
    // fits.
    const int exact = static_cast<int>((root / "sdk").string().size()) + 1;
    EXPECT_EQ(ReadSdkMediaFolder(dest, exact + 6), E_INVALIDARG) << "the value fits, \"\\Media\\\" does not";
    EXPECT_EQ(ReadSdkMediaFolder(dest, exact + 7), S_OK);
}
