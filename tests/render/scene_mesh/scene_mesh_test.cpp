// CSceneMesh on a recording device: which subsets each pass draws and with
// which material and texture, missing textures, and the device-resource
// protocol with its repeated releases.
#include "scene_mesh.h"

#include "../../utility/mesh/fake_device.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Three triangles, one per material: diffuse alpha 0.5, 1.0 and 1.5. The first
// names a texture in a folder that does not exist; the file is found by its
// bare name in the current folder. The second names one found nowhere.
const char kThreeMaterials[] = R"(xof 0303txt 0032
Mesh {
 9; 0;0;0;, 0;1;0;, 1;0;0;, 2;0;0;, 2;1;0;, 3;0;0;, 4;0;0;, 4;1;0;, 5;0;0;;
 3; 3;0,1,2;, 3;3,4,5;, 3;6,7,8;;
 MeshMaterialList { 3; 3; 0, 1, 2;;
  Material { 1;0;0;0.5;; 1; 0;0;0;; 0;0;0;; TextureFilename { "no_such_folder\\scene_mesh_red.ppm"; } }
  Material { 0;1;0;1.0;; 1; 0;0;0;; 0;0;0;; TextureFilename { "absent.png"; } }
  Material { 0;0;1;1.5;; 1; 0;0;0;; 0;0;0;; }
 }
})";

// Each test runs with its own folder as the current one, holding three.x and the red texture, so
// relative names and the bare-name fallback resolve there. Meshes are locals of the test bodies
// and are gone by the time TearDown checks the device's reference count.
class SceneMeshTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One folder per test: ctest runs the tests of this file in parallel.
        folder_ = std::filesystem::path(::testing::TempDir()) /
                  (std::string("umbra_scene_mesh_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
        std::ofstream("three.x") << kThreeMaterials;
        // The length of 3 is needed because the pixel contains zero bytes, at which a plain C
        // string would end. Binary mode keeps the bytes unchanged.
        std::ofstream("scene_mesh_red.ppm", std::ios::binary) << "P6 1 1 255\n" << std::string("\xff\x00\x00", 3);
    }
    void TearDown() override {
        std::filesystem::current_path(previous_);
        // Release returns the references that remain, so anything but 0 means something still
        // holds the device.
        EXPECT_EQ(device_->Release(), 0u) << "the mesh object leaked a device resource";
    }

    // The three materials have different alphas, so the list shows which subsets were drawn and in
    // what order.
    std::vector<float> DrawnAlphas() const {
        std::vector<float> alphas;
        for (const fake::Draw& d : device_->draws) alphas.push_back(d.material.Diffuse.a);
        return alphas;
    }

    std::filesystem::path folder_, previous_;
    fake::Device* device_ = new fake::Device;
};

}  // namespace

// Alpha 1.5 is expected in both passes, which fits an opaque rule of at least 1 and a translucent
// rule of anything other than 1. With both passes on, the opaque subsets come first, giving four
// draws from three subsets.
TEST_F(SceneMeshTest, EachPassDrawsTheSubsetsItsAlphaRuleSelects) {
    CSceneMesh mesh;
    ASSERT_EQ(mesh.LoadFromFile(device_, "three.x"), S_OK);
    ASSERT_EQ(mesh.materialCount, 3u);
    ASSERT_EQ(mesh.RestoreDeviceResources(device_), S_OK);
    struct Case {
        bool opaque, translucent;
        std::vector<float> alphas;
    };
    const Case cases[] = {
        {true, false, {1.0f, 1.5f}},
        {false, true, {0.5f, 1.5f}},
        {true, true, {1.0f, 1.5f, 0.5f, 1.5f}},
        {false, false, {}},
    };
    for (const Case& c : cases) {
        // The device keeps adding to this list, so the draws of the previous case must go first.
        device_->draws.clear();
        EXPECT_EQ(mesh.DrawSubsets(device_, c.opaque, c.translucent), S_OK);
        EXPECT_EQ(DrawnAlphas(), c.alphas) << c.opaque << c.translucent;
        for (const fake::Draw& d : device_->draws) EXPECT_EQ(d.primCount, 1u);
    }
}

TEST_F(SceneMeshTest, TexturesAreFoundByBareNameAndMissingOnesLeaveTheSubsetUntextured) {
    CSceneMesh mesh;
    ASSERT_EQ(mesh.LoadFromFile(device_, (folder_ / "three.x").string().c_str()), S_OK);
    ASSERT_NE(mesh.textures[0], nullptr);
    EXPECT_EQ(mesh.textures[1], nullptr);
    EXPECT_EQ(mesh.textures[2], nullptr);
    D3DSURFACE_DESC desc;
    mesh.textures[0]->GetLevelDesc(0, &desc);
    // Direct3D keeps managed textures across a device reset, so they can be loaded with the file
    // and need no part in the restore and release steps.
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);

    ASSERT_EQ(mesh.RestoreDeviceResources(device_), S_OK);
    mesh.DrawSubsets(device_, true, true);
    ASSERT_EQ(device_->draws.size(), 4u);
    EXPECT_EQ(device_->draws[0].texture, nullptr);  // alpha 1.0: no texture found
    EXPECT_EQ(device_->draws[1].texture, nullptr);
    // Third in the draw order 1.0, 1.5, 0.5, 1.5, so this is material 0, the one whose texture was
    // found by its bare name.
    EXPECT_EQ(device_->draws[2].texture, mesh.textures[0]);
}

// A file written on Windows names its texture in another case than the disk.
TEST_F(SceneMeshTest, ATextureNamedInAnotherCaseIsFound) {
    std::filesystem::create_directories("subdir");
    std::ofstream("subdir/red.ppm", std::ios::binary) << "P6 1 1 255\n" << std::string("\xff\x00\x00", 3);
    std::string x = kThreeMaterials;
    // The raw string keeps both backslashes of the escaped path in the .x text, so an ordinary
    // literal needs four to match them. If the text were not found, replace would throw.
    x.replace(x.find("no_such_folder\\\\scene_mesh_red.ppm"), std::strlen("no_such_folder\\\\scene_mesh_red.ppm"),
              "SubDir\\\\Red.PPM");
    std::ofstream("Upper.X") << x;
    CSceneMesh mesh;
    // The mesh file too is asked for in another case than it was written, so on a case-sensitive
    // disk both lookups must ignore case.
    ASSERT_EQ(mesh.LoadFromFile(device_, "upper.x"), S_OK);
    EXPECT_NE(mesh.textures[0], nullptr);
}

// Walks through the whole life of a mesh: load, restore, release, restore again, destroy. Each
// release is made twice, because the repeat must succeed as well.
TEST_F(SceneMeshTest, TheDeviceCopyFollowsResetsAndKeepsColourChanges) {
    CSceneMesh mesh;
    EXPECT_EQ(mesh.GetSourceMesh(), nullptr);
    EXPECT_EQ(mesh.RestoreDeviceResources(device_), E_FAIL);  // nothing loaded
    ASSERT_EQ(mesh.LoadFromFile(device_, "three.x"), S_OK);
    ASSERT_NE(mesh.GetSourceMesh(), nullptr);
    // The source copy lives in system memory, so it outlasts a device reset and a new device copy
    // can be made from it.
    EXPECT_EQ(mesh.GetSourceMesh()->GetOptions() & D3DXMESH_SYSTEMMEM, DWORD(D3DXMESH_SYSTEMMEM));
    DWORD ranges = 0;
    // With a null table the call only reports the number of ranges. Three ranges for three
    // materials means each material's faces lie together.
    mesh.GetSourceMesh()->GetAttributeTable(nullptr, &ranges);
    EXPECT_EQ(ranges, 3u);  // optimised: sorted by attribute

    EXPECT_EQ(mesh.DrawSubsets(device_, true, true), E_FAIL);  // loaded, not restored
    ASSERT_EQ(mesh.RestoreDeviceResources(device_), S_OK);
    EXPECT_EQ(mesh.deviceMesh->GetOptions() & D3DXMESH_SYSTEMMEM, 0u);
    EXPECT_EQ(mesh.deviceMesh->GetFVF(), mesh.GetSourceMesh()->GetFVF());
    EXPECT_EQ(mesh.ReleaseVolatileResources(), S_OK);
    EXPECT_EQ(mesh.ReleaseVolatileResources(), S_OK);
    device_->draws.clear();
    EXPECT_EQ(mesh.DrawSubsets(device_, true, true), E_FAIL);
    EXPECT_TRUE(device_->draws.empty());

    // Changed while there is no device copy. Material 1 has alpha 1.0 and is the first one the
    // opaque pass draws, so its green of 0.25 must turn up in draws[0]; a restore that reloaded
    // the materials would bring back 1.
    mesh.materials[1].Diffuse.g = 0.25f;
    ASSERT_EQ(mesh.RestoreDeviceResources(device_), S_OK);
    EXPECT_EQ(mesh.DrawSubsets(device_, true, false), S_OK);
    ASSERT_FALSE(device_->draws.empty());
    EXPECT_EQ(device_->draws[0].material.Diffuse.g, 0.25f);

    EXPECT_EQ(mesh.DestroyDeviceResources(), S_OK);
    // Unlike ReleaseVolatileResources, this drops the source mesh and materials too, so the file
    // must be loaded again before another restore.
    EXPECT_EQ(mesh.GetSourceMesh(), nullptr);
    EXPECT_EQ(mesh.deviceMesh, nullptr);
    EXPECT_EQ(mesh.materialCount, 0u);
    EXPECT_EQ(mesh.materials, nullptr);
    EXPECT_EQ(mesh.DestroyDeviceResources(), S_OK);
}

TEST_F(SceneMeshTest, AMissingFileReturnsTheLoadersCodeAndKeepsNothing) {
    CSceneMesh mesh;
    EXPECT_EQ(mesh.LoadFromFile(device_, "nowhere.x"), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(mesh.GetSourceMesh(), nullptr);
    EXPECT_EQ(mesh.materialCount, 0u);
    EXPECT_EQ(mesh.DestroyDeviceResources(), S_OK);

    // Destroying must also work on an object that never loaded anything.
    CSceneMesh never;
    EXPECT_EQ(never.DestroyDeviceResources(), S_OK);
}
