// State blocks: a recorded block carries exactly what was set while
// recording and nothing else; recording does not change the device; Capture
// refreshes only the carried parts; the created types carry their groups.
#include "device_fixture.h"

namespace {

using d3d9test::DeviceTest;

// The value stays 0 if the call fails, so a failed read looks like a state of 0.
DWORD RenderState(IDirect3DDevice9* device, D3DRENDERSTATETYPE state) {
    DWORD value = 0;
    device->GetRenderState(state, &value);
    return value;
}

TEST_F(DeviceTest, RecordedBlockAppliesExactlyWhatWasSet) {
    CreateDefault();
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DMATERIAL9 material{};
    material.Power = 7.0f;
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_POINT;
    light.Range = 10.0f;
    // Four different values, so reading back the fourth also shows that the components keep their
    // order.
    const float constant[4] = {1, 2, 3, 4};

    // Each value set until EndStateBlock differs from the device's default; otherwise the checks
    // could not tell a recorded state from one that was never touched.
    ASSERT_EQ(device_->BeginStateBlock(), D3D_OK);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device_->SetTexture(0, texture);
    device_->SetMaterial(&material);
    device_->SetLight(2, &light);
    device_->LightEnable(2, TRUE);
    device_->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    device_->SetVertexShaderConstantF(10, constant, 1);
    IDirect3DStateBlock9* block = nullptr;
    ASSERT_EQ(device_->EndStateBlock(&block), D3D_OK);

    // Recording left the device as it was.
    EXPECT_EQ(RenderState(device_, D3DRS_CULLMODE), DWORD(D3DCULL_CCW));
    // Starts as a non-null marker so that the null below must have been written by GetTexture. The
    // marker is only compared, not dereferenced.
    IDirect3DBaseTexture9* bound = reinterpret_cast<IDirect3DBaseTexture9*>(1);
    device_->GetTexture(0, &bound);
    EXPECT_EQ(bound, nullptr);
    // Light 2 has never been set on the device itself, so asking for it fails. Had SetLight or
    // LightEnable leaked through, it would exist.
    EXPECT_EQ(device_->GetLight(2, &light), D3DERR_INVALIDCALL);

    // States the block does not carry keep their values through Apply.
    device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    // A third value, neither the default nor the recorded one, so Apply has to overwrite it with
    // D3DCULL_NONE.
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    ASSERT_EQ(block->Apply(), D3D_OK);
    EXPECT_EQ(RenderState(device_, D3DRS_CULLMODE), DWORD(D3DCULL_NONE));
    EXPECT_EQ(RenderState(device_, D3DRS_ZFUNC), DWORD(D3DCMP_ALWAYS));
    DWORD value = 0;
    device_->GetTextureStageState(1, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, DWORD(D3DTOP_ADD));
    // The same stage as the recorded COLOROP, still at its default: a block carries single states,
    // not whole stages.
    device_->GetTextureStageState(1, D3DTSS_ALPHAOP, &value);
    EXPECT_EQ(value, DWORD(D3DTOP_DISABLE));
    device_->GetSamplerState(0, D3DSAMP_MINFILTER, &value);
    EXPECT_EQ(value, DWORD(D3DTEXF_LINEAR));
    device_->GetTexture(0, &bound);
    EXPECT_EQ(bound, texture);
    // GetTexture adds a reference, which would otherwise keep the texture from reaching zero at
    // the end.
    bound->Release();
    D3DMATERIAL9 applied{};
    device_->GetMaterial(&applied);
    EXPECT_EQ(applied.Power, 7.0f);
    BOOL enabled = FALSE;
    ASSERT_EQ(device_->GetLightEnable(2, &enabled), D3D_OK);
    EXPECT_TRUE(enabled);
    device_->GetFVF(&value);
    EXPECT_EQ(value, DWORD(D3DFVF_XYZ | D3DFVF_DIFFUSE));
    // Two registers are read: read[0] to read[3] hold register 10 and read[4] begins register 11.
    float read[8] = {};
    device_->GetVertexShaderConstantF(10, read, 2);
    EXPECT_EQ(read[3], 4.0f);
    EXPECT_EQ(read[4], 0.0f) << "register 11 was not set";

    // Capture refreshes the carried parts only.
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_NEVER);
    // The block takes D3DCULL_CW in place of its recorded D3DCULL_NONE, and passes over
    // D3DCMP_NEVER because it does not carry ZFUNC. If Capture had added that state, the Apply
    // below would bring NEVER back instead of leaving LESS.
    ASSERT_EQ(block->Capture(), D3D_OK);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    block->Apply();
    EXPECT_EQ(RenderState(device_, D3DRS_CULLMODE), DWORD(D3DCULL_CW));
    EXPECT_EQ(RenderState(device_, D3DRS_ZFUNC), DWORD(D3DCMP_LESS));

    // The block and texture stage 0 may both hold the texture, so both let go before its own
    // release is expected to reach zero.
    EXPECT_EQ(block->Release(), 0u);
    device_->SetTexture(0, nullptr);
    EXPECT_EQ(texture->Release(), 0u);
}

TEST_F(DeviceTest, AnEmptyRecordingChangesNothing) {
    CreateDefault();
    device_->BeginStateBlock();
    // The refused call does not end the recording in progress: EndStateBlock still succeeds below.
    EXPECT_EQ(device_->BeginStateBlock(), D3DERR_INVALIDCALL) << "no nesting";
    IDirect3DStateBlock9* block = nullptr;
    ASSERT_EQ(device_->EndStateBlock(&block), D3D_OK);
    // Lighting is on by default. A block that had wrongly stored the full state would switch it
    // back on in Apply.
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    block->Apply();
    EXPECT_EQ(RenderState(device_, D3DRS_LIGHTING), DWORD(FALSE));
    block->Release();
}

// While a block records, setters change only the block; MultiplyTransform
// changes the device and is not recorded, as in Direct3D 9.
TEST_F(DeviceTest, MultiplyTransformWhileRecordingChangesTheDeviceOnly) {
    CreateDefault();
    D3DMATRIX identity{}, twice{};
    // Both matrices are uniform scales, so the one element _11 tells them apart: 1 for identity, 2
    // after one multiplication and 4 if it were applied twice.
    identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
    twice._11 = twice._22 = twice._33 = twice._44 = 2.0f;
    auto world = [&] {
        D3DMATRIX m{};
        device_->GetTransform(D3DTS_WORLD, &m);
        return m._11;
    };
    auto view = [&] {
        D3DMATRIX m{};
        device_->GetTransform(D3DTS_VIEW, &m);
        return m._11;
    };
    // Set before recording starts, so it reaches the device and gives the multiplication a known
    // starting point.
    device_->SetTransform(D3DTS_WORLD, &identity);
    ASSERT_EQ(device_->BeginStateBlock(), D3D_OK);
    ASSERT_EQ(device_->MultiplyTransform(D3DTS_WORLD, &twice), D3D_OK);
    EXPECT_EQ(world(), 2.0f) << "applied to the device at once";
    device_->SetTransform(D3DTS_VIEW, &twice);
    EXPECT_EQ(view(), 1.0f) << "a recorded setter leaves the device alone";
    IDirect3DStateBlock9* block = nullptr;
    ASSERT_EQ(device_->EndStateBlock(&block), D3D_OK);
    // Back to 1 so that Apply can reveal a recorded multiplication: had the block kept it, the
    // world matrix would read 2 again.
    device_->SetTransform(D3DTS_WORLD, &identity);
    block->Apply();
    EXPECT_EQ(world(), 1.0f) << "the multiplication was not recorded";
    EXPECT_EQ(view(), 2.0f);
    block->Release();
}

TEST_F(DeviceTest, CreatedBlocksCarryTheirTypesGroups) {
    CreateDefault();
    D3DMATRIX changed{};
    changed._11 = changed._22 = changed._33 = changed._44 = 2.0f;
    // One state to try: change sets it away from its default and changed tests for exactly that
    // value. Both are plain function pointers, so the lambdas cannot capture and get the device as
    // a parameter. A new probe needs a value that differs from the default, or it passes as
    // carried by every type.
    struct Probe {
        const char* what;
        void (*change)(IDirect3DDevice9*);
        bool (*changed)(IDirect3DDevice9*);
        bool pixel, vertex;  // carried by D3DSBT_PIXELSTATE, D3DSBT_VERTEXSTATE (D3DSBT_ALL carries all)
    } probes[] = {
        {"ZFUNC", [](IDirect3DDevice9* d) { d->SetRenderState(D3DRS_ZFUNC, D3DCMP_NEVER); },
         [](IDirect3DDevice9* d) { return RenderState(d, D3DRS_ZFUNC) == D3DCMP_NEVER; }, true, false},
        {"CULLMODE", [](IDirect3DDevice9* d) { d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE); },
         [](IDirect3DDevice9* d) { return RenderState(d, D3DRS_CULLMODE) == D3DCULL_NONE; }, false, true},
        {"FOGSTART", [](IDirect3DDevice9* d) { d->SetRenderState(D3DRS_FOGSTART, 5); },
         [](IDirect3DDevice9* d) { return RenderState(d, D3DRS_FOGSTART) == 5; }, true, true},
        {"COLOROP", [](IDirect3DDevice9* d) { d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD); },
         [](IDirect3DDevice9* d) {
             DWORD v;
             d->GetTextureStageState(0, D3DTSS_COLOROP, &v);
             return v == D3DTOP_ADD;
         },
         true, false},
        {"TEXCOORDINDEX", [](IDirect3DDevice9* d) { d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 3); },
         [](IDirect3DDevice9* d) {
             DWORD v;
             d->GetTextureStageState(0, D3DTSS_TEXCOORDINDEX, &v);
             return v == 3;
         },
         false, true},
        {"FVF", [](IDirect3DDevice9* d) { d->SetFVF(D3DFVF_XYZRHW); },
         [](IDirect3DDevice9* d) {
             DWORD v;
             d->GetFVF(&v);
             return v == D3DFVF_XYZRHW;
         },
         false, true},
        {"world",
         [](IDirect3DDevice9* d) {
             D3DMATRIX m{};
             // The rest of the matrix stays zero, which does no harm here because nothing is drawn
             // and only _11 is read back.
             m._11 = 2;
             d->SetTransform(D3DTS_WORLD, &m);
         },
         [](IDirect3DDevice9* d) {
             D3DMATRIX m;
             d->GetTransform(D3DTS_WORLD, &m);
             return m._11 == 2;
         },
         false, false},
        {"viewport",
         [](IDirect3DDevice9* d) {
             // The rectangle ends at (9, 9), inside the 64 x 32 back buffer; the default viewport
             // starts at X = 0.
             D3DVIEWPORT9 v{1, 1, 8, 8, 0, 1};
             d->SetViewport(&v);
         },
         [](IDirect3DDevice9* d) {
             D3DVIEWPORT9 v;
             d->GetViewport(&v);
             return v.X == 1;
         },
         false, false},
    };
    for (D3DSTATEBLOCKTYPE type : {D3DSBT_ALL, D3DSBT_PIXELSTATE, D3DSBT_VERTEXSTATE}) {
        for (const Probe& probe : probes) {
            // Taken before the change, this full block is the way back to the starting state. It
            // is applied twice: once to undo the change before the test, and once to clean up.
            IDirect3DStateBlock9* defaults = nullptr;
            ASSERT_EQ(device_->CreateStateBlock(D3DSBT_ALL, &defaults), D3D_OK);
            probe.change(device_);
            IDirect3DStateBlock9* block = nullptr;
            // Created after the change, so the block captures the changed value if its type
            // carries that state.
            ASSERT_EQ(device_->CreateStateBlock(type, &block), D3D_OK);
            // The order decides the result. Defaults first removes the change, then the tested
            // block restores only what it carries. For CULLMODE with D3DSBT_PIXELSTATE the value
            // goes from NONE to the default CCW and stays there, so changed returns false.
            defaults->Apply();
            block->Apply();
            // FOGSTART is expected from all three types, while world and viewport, marked false
            // twice, are expected from D3DSBT_ALL alone.
            bool carried = type == D3DSBT_ALL || (type == D3DSBT_PIXELSTATE ? probe.pixel : probe.vertex);
            EXPECT_EQ(probe.changed(device_), carried) << probe.what << " in block type " << type;
            // Undoes what the block restored, so the next probe and the next type start from the
            // defaults.
            defaults->Apply();
            block->Release();
            defaults->Release();
        }
    }
}

}  // namespace
