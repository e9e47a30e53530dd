// Every file loader of the library refuses what is not a regular file and
// what is larger than its format holds, with the codes its header documents,
// instead of reading nothing (a folder) or reading forever (a device, a pipe).
#include <d3dx9.h>

#include "headless_device.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Each test gets its own device on a 64x64 window and a scratch folder holding a folder and a
// named pipe, so no test sees the files of another.
struct LoaderFiles : ::testing::Test {
    fs::path root = fs::path(::testing::TempDir()) / "loader_files";
    umbra_test::WindowedDevice d;

    void SetUp() override {
        umbra_test::StartHeadlessHost(nullptr);
        ASSERT_EQ(umbra_test::CreateWindowedDevice("LoaderFiles", 64, 64, &d), S_OK);
        // Leftovers of a run that ended before TearDown must go first, since mkfifo fails when the
        // name already exists.
        fs::remove_all(root);
        fs::create_directories(root / "folder");
        // Nothing ever writes to this pipe, so a plain blocking open for reading would hang the
        // test; a loader has to look at the file type first.
        ASSERT_EQ(mkfifo((root / "pipe").c_str(), 0600), 0);
    }
    // Google Test calls this even after a failed ASSERT in SetUp, so each handle is tested before
    // it is released.
    void TearDown() override {
        if (d.device) {
            // Release returns the references left. A count above zero means that a loader kept the
            // device alive on one of its failure paths.
            EXPECT_EQ(d.device->Release(), 0u);
        }
        if (d.d3d) d.d3d->Release();
        if (d.window) DestroyWindow(d.window);
        fs::remove_all(root);
    }
    // A file that claims `bytes` without holding them.
    std::string Sparse(const std::string& name, uintmax_t bytes) {
        // resize_file needs an existing file, so an empty one is created and closed first. The
        // added length reads as zeros and, where the file system supports holes, takes almost no
        // disk space.
        std::ofstream(root / name).close();
        fs::resize_file(root / name, bytes);
        return (root / name).string();
    }
};

// Gives the four entry points one signature, so that the same list of bad paths runs through each
// of them.
struct Loader {
    const char* name;
    // One byte above the limit: 4 MiB is 4194304 bytes, so the effect loader gets 4194305.
    uintmax_t tooLarge;  // the first size refused
    std::function<HRESULT(IDirect3DDevice9*, const char*, std::string*)> load;
};

TEST_F(LoaderFiles, FoldersDevicesPipesAndOversizeFilesAreRefused) {
    const Loader loaders[] = {
        {"effect", (uintmax_t(4) << 20) + 1,
         [](IDirect3DDevice9* device, const char* path, std::string* errors) {
             ID3DXEffect* effect = nullptr;
             ID3DXBuffer* text = nullptr;
             HRESULT hr = D3DXCreateEffectFromFileA(device, path, nullptr, nullptr, 0, nullptr, &effect, &text);
             if (effect) effect->Release();
             // The text is copied before the buffer that owns it is released; the comma keeps both
             // steps under the one if.
             if (text) *errors = static_cast<const char*>(text->GetBufferPointer()), text->Release();
             return hr;
         }},
        {"mesh", (uintmax_t(512) << 20) + 1,
         [](IDirect3DDevice9* device, const char* path, std::string*) {
             ID3DXMesh* mesh = nullptr;
             HRESULT hr =
                 D3DXLoadMeshFromXA(path, D3DXMESH_SYSTEMMEM, device, nullptr, nullptr, nullptr, nullptr, &mesh);
             if (mesh) mesh->Release();
             return hr;
         }},
        {"texture", uintmax_t(16384) * 16384 * 4 / 3 * 4 + 65537,
         [](IDirect3DDevice9* device, const char* path, std::string*) {
             IDirect3DTexture9* texture = nullptr;
             HRESULT hr = D3DXCreateTextureFromFileA(device, path, &texture);
             if (texture) texture->Release();
             return hr;
         }},
        {"image info", uintmax_t(16384) * 16384 * 4 / 3 * 4 + 65537,
         [](IDirect3DDevice9*, const char* path, std::string*) {
             D3DXIMAGE_INFO info{};
             return D3DXGetImageInfoFromFileA(path, &info);
         }},
    };
    // A folder, a device and a pipe give the same code as a missing file; just the effect's error
    // text tells them apart.
    const HRESULT notFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    for (const Loader& loader : loaders) {
        // Built anew for each loader because the oversize file depends on its limit. Sparse runs
        // while the array is initialised, so the file exists before the first load.
        const struct {
            std::string path;
            HRESULT expected;
            const char* says;  // in the effect's error text
        } cases[] = {
            {(root / "folder").string(), notFound, "is a folder, a device or a pipe, not a file"},
            {"/dev/zero", notFound, "is a folder, a device or a pipe, not a file"},
            {(root / "pipe").string(), notFound, "is a folder, a device or a pipe, not a file"},
            {(root / "missing").string(), notFound, "cannot be opened"},
            {Sparse(std::string(loader.name) + ".big", loader.tooLarge), HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE),
             "is larger than 4 MiB"},
        };
        for (const auto& c : cases) {
            std::string errors;
            EXPECT_EQ(loader.load(d.device, c.path.c_str(), &errors), c.expected) << loader.name << " " << c.path;
            if (std::string(loader.name) == "effect") {
                // The message starts with the path, as in "<path>: error: the effect file cannot
                // be opened". The other loaders leave the string empty, so they are judged by
                // their code alone.
                EXPECT_NE(errors.find(c.path + ": error: the effect file " + c.says), std::string::npos) << errors;
            }
        }
    }
}

// A bad include surfaces as invalid data, not as a file error code, because the main file itself
// was readable. The text must name the include and give the reason.
TEST_F(LoaderFiles, AnIncludeThatIsAFolderOrTooLargeIsAnErrorSayingWhich) {
    fs::create_directories(root / "common.fxh");
    Sparse("huge.fxh", (uintmax_t(4) << 20) + 1);
    const struct {
        const char* include;
        const char* says;
    } cases[] = {
        {"common.fxh", "common.fxh is a folder, a device or a pipe, not a file"},
        {"huge.fxh", "huge.fxh is larger than 4 MiB"},
    };
    for (const auto& c : cases) {
        // The temporary stream closes at the end of the statement, so the source is on disk before
        // it is compiled. Opening it again truncates it, so the second case does not inherit the
        // first include.
        std::ofstream(root / "main.fx") << "#include \"" << c.include << "\"\nfloat4 c;\n";
        ID3DXEffect* effect = nullptr;
        ID3DXBuffer* errors = nullptr;
        EXPECT_EQ(D3DXCreateEffectFromFileA(d.device, (root / "main.fx").c_str(), nullptr, nullptr, 0, nullptr, &effect,
                                            &errors),
                  D3DXERR_INVALIDDATA);
        EXPECT_EQ(effect, nullptr);
        // Stops the test here on null, because the next line reads through the pointer.
        ASSERT_NE(errors, nullptr);
        const std::string text = static_cast<const char*>(errors->GetBufferPointer());
        EXPECT_NE(text.find(std::string("cannot open include file '") + c.include + "': "), std::string::npos) << text;
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        errors->Release();
    }
}

}  // namespace
