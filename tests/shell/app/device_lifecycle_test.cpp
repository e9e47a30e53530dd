// A device's life over a scripted Direct3D object: hook order from creation to
// release, the present parameters, every failure path of the start with the
// one reference fallback, the leak message, and resets.
#include <gtest/gtest.h>

#include "test_app.h"

using shell_test::boxes;
using shell_test::TestApp;
using Log = std::vector<std::string>;

namespace {

// Gives each test its own scripted Direct3D object and app. The object is declared first so that
// it outlives the app, since members are destroyed in reverse order.
struct Lifecycle : ::testing::Test {
    FakeDirect3D d3d;
    TestApp app;

    void SetUp() override {
        shell_test::TypicalSystem(d3d);
        // The windowed back buffer takes its size from this rectangle, so the tests expect 500 x
        // 375.
        app.savedClientRect = RECT{0, 0, 500, 375};
    }
    void TearDown() override {
        // The device goes first, while the Direct3D object is still attached. Tests that released
        // it already are unharmed, as a second release does nothing.
        app.ReleaseDevice();
        // The leak test leaves this texture alive past the device's release, so its last reference
        // is dropped here.
        if (app.keptTexture != nullptr) app.keptTexture->Release();
        app.direct3d = nullptr;  // the scripted object is not reference counted
    }
};

}  // namespace

TEST_F(Lifecycle, StartCreatesThenRestoresAndReleaseUndoesBothInReverse) {
    ASSERT_EQ(app.StartOn(d3d), S_OK);
    EXPECT_EQ(app.log, (Log{"CreateDevice HAL", "CreateDeviceResources", "RestoreDeviceResources"}));
    EXPECT_TRUE(app.resourcesCreated);
    EXPECT_TRUE(app.resourcesRestored);
    EXPECT_TRUE(boxes.empty());

    app.log.clear();
    app.ReleaseDevice();
    // The fake device writes "device released" from its destructor, so its place at the end shows
    // that both hooks ran while the device still existed.
    EXPECT_EQ(app.log, (Log{"ReleaseVolatileResources", "DestroyDeviceResources", "device released"}));
    EXPECT_EQ(app.device, nullptr);
    app.log.clear();
    app.ReleaseDevice();
    EXPECT_TRUE(app.log.empty()) << "a second release does nothing";
}

TEST_F(Lifecycle, WindowedPresentParametersComeFromSettingsAndClientArea) {
    ASSERT_EQ(app.StartOn(d3d), S_OK);
    const D3DPRESENT_PARAMETERS& p = app.presentParams;
    EXPECT_TRUE(p.Windowed);
    EXPECT_EQ(p.BackBufferCount, 1u);
    EXPECT_EQ(p.SwapEffect, D3DSWAPEFFECT_DISCARD);
    EXPECT_EQ(p.BackBufferWidth, 500u);
    EXPECT_EQ(p.BackBufferHeight, 375u);
    EXPECT_EQ(p.FullScreen_RefreshRateInHz, 0u);
    EXPECT_EQ(p.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_TRUE(p.EnableAutoDepthStencil);
    // The discard flag goes together with the automatic depth buffer. The fullscreen test below,
    // which has none, expects 0.
    EXPECT_EQ(p.Flags, static_cast<DWORD>(D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL));
    EXPECT_EQ(p.AutoDepthStencilFormat, D3DFMT_D24S8);
    EXPECT_EQ(p.MultiSampleType, D3DMULTISAMPLE_NONE);
    EXPECT_EQ(p.PresentationInterval, static_cast<UINT>(D3DPRESENT_INTERVAL_IMMEDIATE));
    EXPECT_EQ(app.backBufferDesc.Width, 500u);
    EXPECT_EQ(app.backBufferDesc.Format, D3DFMT_X8R8G8B8);
    EXPECT_STREQ(app.deviceText, "HAL (pure hw vp): Fake adapter");
}

TEST_F(Lifecycle, FullscreenPresentParametersTakeTheDisplayModeAndNoDepthBufferLeavesItsFormat) {
    app.enumerator.needsDepthBuffer = false;
    ASSERT_EQ(app.StartOn(d3d), S_OK);
    // The device was started windowed. Both flags are switched by hand and the parameters filled
    // again, which checks the calculation without a reset.
    app.settings.windowed = false;
    app.windowedMode = false;
    // A value other than the D24S8 of a normal start, so that an unwanted write to the field would
    // show.
    app.presentParams.AutoDepthStencilFormat = D3DFMT_D32;
    app.FillPresentParams();
    const D3DPRESENT_PARAMETERS& p = app.presentParams;
    EXPECT_FALSE(p.Windowed);
    // The size now comes from the 1024 x 768 display mode at 60 Hz and no longer from the 500 x
    // 375 client area.
    EXPECT_EQ(p.BackBufferWidth, 1024u);
    EXPECT_EQ(p.BackBufferHeight, 768u);
    EXPECT_EQ(p.FullScreen_RefreshRateInHz, 60u);
    EXPECT_EQ(p.PresentationInterval, static_cast<UINT>(D3DPRESENT_INTERVAL_DEFAULT));
    EXPECT_FALSE(p.EnableAutoDepthStencil);
    EXPECT_EQ(p.Flags, 0u);
    EXPECT_EQ(p.AutoDepthStencilFormat, D3DFMT_D32) << "left as it was";
}

TEST_F(Lifecycle, MissingMediaNeverFallsBackToTheReferenceDevice) {
    for (HRESULT missing : {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), APPERR_MEDIA_MISSING}) {
        FakeDirect3D fresh;
        shell_test::TypicalSystem(fresh);
        TestApp other;
        // The create hook fails, so the restore hook is not reached. The log still expects
        // DestroyDeviceResources, which must therefore cope with a creation that stopped halfway,
        // but no ReleaseVolatileResources.
        other.Script("CreateDeviceResources", {missing});
        EXPECT_EQ(other.StartOn(fresh), missing);
        EXPECT_EQ(other.log,
                  (Log{"CreateDevice HAL", "CreateDeviceResources", "DestroyDeviceResources", "device released"}));
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(other.device, nullptr);
        // This app is local, so the fixture's TearDown does not detach its Direct3D object. That
        // has to happen here before the app is destroyed.
        other.direct3d = nullptr;
    }
}

TEST_F(Lifecycle, HardwareRestoreFailureFallsBackOnceToAWindowedReferenceDevice) {
    // One failure is scripted, so the hardware device's restore uses it up and the same hook
    // succeeds on the reference device.
    app.Script("RestoreDeviceResources", {E_FAIL});
    ASSERT_EQ(app.StartOn(d3d), S_OK);
    // The hardware device is torn down completely before the warning appears, and only then is the
    // reference device created. The failed restore is also followed by ReleaseVolatileResources,
    // which clears up what it may have made.
    EXPECT_EQ(app.log, (Log{"CreateDevice HAL", "CreateDeviceResources", "RestoreDeviceResources",
                            "ReleaseVolatileResources", "DestroyDeviceResources", "device released", "warning box",
                            "CreateDevice REF", "CreateDeviceResources", "RestoreDeviceResources"}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONWARNING));
    EXPECT_EQ(boxes[0].caption, "test");
    EXPECT_EQ(boxes[0].text,
              "Generic application error. Enable\ndebug output for detailed information.\n\nSwitching to the "
              "reference rasterizer,\na software device that implements the entire\nDirect3D feature set, but runs "
              "very slowly.");
    EXPECT_TRUE(app.windowedMode);
    EXPECT_EQ(app.settings.CurrentDeviceType(), D3DDEVTYPE_REF);
    EXPECT_STREQ(app.deviceText, "REF (simulated pure hw vp)");
}

TEST_F(Lifecycle, FailuresOfTheReferenceDeviceAreReturnedWithoutAnotherTry) {
    // The two lists hold the results of successive CreateDevice calls and restore hooks, first for
    // the hardware device and then for the reference one. An empty list scripts no failure.
    struct Case {
        const char* what;
        std::vector<HRESULT> create;
        std::vector<HRESULT> restore;
        Log log;
    };
    // When creation itself fails there is no device, so the first log holds no hooks and no
    // "device released". In the second, both devices go through the same full teardown.
    const Case cases[] = {
        {"creation fails twice",
         {E_OUTOFMEMORY, E_OUTOFMEMORY},
         {},
         {"CreateDevice HAL", "warning box", "CreateDevice REF"}},
        {"restore fails twice",
         {},
         {E_FAIL, E_FAIL},
         {"CreateDevice HAL", "CreateDeviceResources", "RestoreDeviceResources", "ReleaseVolatileResources",
          "DestroyDeviceResources", "device released", "warning box", "CreateDevice REF", "CreateDeviceResources",
          "RestoreDeviceResources", "ReleaseVolatileResources", "DestroyDeviceResources", "device released"}},
    };
    for (const Case& c : cases) {
        FakeDirect3D fresh;
        shell_test::TypicalSystem(fresh);
        TestApp other;
        other.createResults.assign(c.create.begin(), c.create.end());
        other.Script("RestoreDeviceResources", c.restore);
        EXPECT_TRUE(FAILED(other.StartOn(fresh))) << c.what;
        EXPECT_EQ(other.log, c.log) << c.what;
        // The one box is the fallback warning. The second failure reaches the caller through the
        // return value alone.
        EXPECT_EQ(boxes.size(), 1u) << c.what;
        other.direct3d = nullptr;
    }
}

TEST_F(Lifecycle, ReducedReferenceDeviceWarnsAndStillStarts) {
    // This Direct3D capability bit marks a device that renders nothing. Setting it on the
    // adapter's HAL entry is enough to bring up the warning.
    d3d.adapters[0].caps[D3DDEVTYPE_HAL].PrimitiveMiscCaps = D3DPMISCCAPS_NULLREFERENCE;
    ASSERT_EQ(app.StartOn(d3d), S_OK);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONWARNING));
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(boxes[0].text.rfind("Warning: Nothing will be rendered.\n", 0), 0u);
    EXPECT_NE(app.device, nullptr);
}

TEST_F(Lifecycle, DeviceStillHeldAtReleaseGivesTheFatalLeakMessage) {
    // The app holds on to a texture, which keeps a reference to the device, so the final release
    // does not bring its count to zero.
    app.keepTexture = true;
    ASSERT_EQ(app.StartOn(d3d), S_OK);
    app.ReleaseDevice();
    // The app's pointer is cleared even though the device object is still alive.
    EXPECT_EQ(app.device, nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONERROR));
    EXPECT_EQ(boxes[0].text,
              "A D3D object has a non-zero reference\ncount (meaning things were not properly\ncleaned up).\n\nThis "
              "sample will now exit.");
}

TEST_F(Lifecycle, ResetReleasesAndRestoresVolatileResourcesAroundTheReset) {
    ASSERT_EQ(app.StartOn(d3d), S_OK);
    app.log.clear();
    // A new width makes a stale description visible: the fake copies the parameters on reset and
    // describes its back buffer from them, so 500 has to become 640.
    app.presentParams.BackBufferWidth = 640;
    ASSERT_EQ(app.ResetDevice(), S_OK);
    EXPECT_EQ(app.log, (Log{"ReleaseVolatileResources", "Reset", "RestoreDeviceResources"}));
    EXPECT_EQ(app.backBufferDesc.Width, 640u) << "the back buffer is described again";
    EXPECT_TRUE(app.resourcesRestored);
}

TEST_F(Lifecycle, ResetFailuresLeaveVolatileResourcesReleased) {
    ASSERT_EQ(app.StartOn(d3d), S_OK);
    // First case: the reset itself fails, so nothing is restored afterwards.
    app.lastDevice->resetResult = D3DERR_INVALIDCALL;
    app.log.clear();
    EXPECT_EQ(app.ResetDevice(), D3DERR_INVALIDCALL);
    EXPECT_EQ(app.log, (Log{"ReleaseVolatileResources", "Reset"}));
    EXPECT_FALSE(app.resourcesRestored);

    // Second case: the reset works but the restore hook fails. The volatile resources are still
    // released from the first case, so the log opens with Reset, and the release now comes last to
    // undo the partial restore.
    app.lastDevice->resetResult = D3D_OK;
    app.Script("RestoreDeviceResources", {E_FAIL});
    app.log.clear();
    EXPECT_EQ(app.ResetDevice(), E_FAIL);
    EXPECT_EQ(app.log, (Log{"Reset", "RestoreDeviceResources", "ReleaseVolatileResources"}));
    EXPECT_FALSE(app.resourcesRestored);
}

TEST_F(Lifecycle, ResetWhileNotAnimatingAnimatesOnceWithZeroFrameTime) {
    ASSERT_EQ(app.StartOn(d3d), S_OK);
    app.Pause(false);
    app.animating = false;
    FrameTimer(FT_STOP);
    ASSERT_EQ(app.ResetDevice(), S_OK);
    EXPECT_TRUE(app.stepPending);
    app.log.clear();
    // An arbitrary non-zero time that the pending step has to replace with zero.
    app.frameTime = 5.0f;
    ASSERT_EQ(app.RenderFrame(), S_OK);
    ASSERT_EQ(app.RenderFrame(), S_OK);
    // Two frames are drawn but the scene is animated once: the first frame uses up the pending
    // step, the second just draws.
    EXPECT_EQ(app.log, (Log{"Animate", "RenderScene", "RenderScene"}));
    EXPECT_EQ(app.frameTime, 0.0f);
    EXPECT_FALSE(app.stepPending);
}

TEST_F(Lifecycle, LostDeviceStopsFramesUntilItCanBeResetInTheDesktopsNewFormat) {
    ASSERT_EQ(app.StartOn(d3d), S_OK);
    app.Pause(false);
    shell_test::Device* dev = app.lastDevice;
    // The loss is reported by Present, after the scene has been animated and drawn, so the first
    // frame still appears in the log.
    dev->presentResult = D3DERR_DEVICELOST;
    app.log.clear();
    ASSERT_EQ(app.RenderFrame(), S_OK);
    EXPECT_TRUE(app.deviceIsLost) << "the frame was drawn, then the device was lost";

    // While the device cannot be reset yet, the frame succeeds without drawing and adds nothing to
    // the log.
    dev->cooperation = D3DERR_DEVICELOST;
    ASSERT_EQ(app.RenderFrame(), S_OK);
    dev->cooperation = D3DERR_DEVICENOTRESET;
    // The desktop changes format while the device is lost. The reset must pick up R5G6B5, because
    // a windowed back buffer follows the desktop when no format of its own is in force.
    d3d.adapters[0].desktop.Format = D3DFMT_R5G6B5;
    ASSERT_EQ(app.RenderFrame(), S_OK);
    EXPECT_EQ(dev->params.BackBufferFormat, D3DFMT_R5G6B5);
    EXPECT_EQ(app.settings.winDisplayMode.Format, D3DFMT_R5G6B5);
    EXPECT_EQ(app.settings.CurrentBackBufferFormat(), D3DFMT_X8R8G8B8) << "the choice itself is unchanged";

    dev->cooperation = D3D_OK;
    dev->presentResult = D3D_OK;
    ASSERT_EQ(app.RenderFrame(), S_OK);
    EXPECT_FALSE(app.deviceIsLost);
    // Four frames leave two drawn scenes with one reset between them.
    EXPECT_EQ(app.log, (Log{"Animate", "RenderScene", "ReleaseVolatileResources", "Reset", "RestoreDeviceResources",
                            "Animate", "RenderScene"}));

    dev->cooperation = D3DERR_DRIVERINTERNALERROR;
    // The previous frame cleared the flag, so it is set again by hand to make this frame ask for
    // the cooperative level. A driver error there is returned to the caller.
    app.deviceIsLost = true;
    EXPECT_EQ(app.RenderFrame(), D3DERR_DRIVERINTERNALERROR);
}

TEST_F(Lifecycle, WindowedStartAndResetWithConfinedCursorRemoveAnyClipping) {
    RECT unclipped;
    // The present clipping area is the yardstick, so the test makes no assumption about the size
    // of the desktop.
    GetClipCursor(&unclipped);
    const RECT small = {10, 10, 20, 20};
    app.confineCursor = true;
    for (int pass = 0; pass < 2; ++pass) {
        // The small clip is set anew on each pass, since the start has already removed the first
        // one. The second pass resets the device that the first created.
        ClipCursor(&small);
        if (pass == 0)
            ASSERT_EQ(app.StartOn(d3d), S_OK);
        else
            ASSERT_EQ(app.ResetDevice(), S_OK);
        RECT now;
        GetClipCursor(&now);
        EXPECT_TRUE(EqualRect(&now, &unclipped)) << (pass == 0 ? "start" : "reset");
    }
}
