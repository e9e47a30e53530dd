// The scene application's set-up and upkeep: device requirements, loading of the
// effect and the meshes, camera, projection, light, the arrow keys and the text
// overlay. The frame itself is drawn in shadow_rendering.cpp.
#include "scene_app.h"

#include <dxerr9.h>

#include <cstring>

#include "cshadowvolume.h"
#include "render/glyph_font.h"
#include "render/scene_mesh.h"
#include "shadow_quad.h"

namespace {

// Vertex shader version 1.1 as the caps report it.
constexpr DWORD VERTEX_SHADER_1_1 = 0xFFFE0101;

// The room's materials are stored at their measured reflectance; the scene's
// lights are dim, so the room is drawn twice as bright.
constexpr float ROOM_BRIGHTENING = 2.0f;
// The occluders get a warm tint.
constexpr float OCCLUDER_TINT[3] = {1.13f, 0.93f, 0.53f};

constexpr D3DCOLOR OVERLAY_COLOUR = 0xFFFFFF00;
constexpr float OVERLAY_LINE_STEP = 20.0f;
constexpr int TEXT_BUFFER = 260;

void ScaleMaterial(D3DMATERIAL9& material, float r, float g, float b) {
    material.Diffuse.r *= r;
    material.Diffuse.g *= g;
    material.Diffuse.b *= b;
    material.Ambient.r = material.Diffuse.r;
    material.Ambient.g = material.Diffuse.g;
    material.Ambient.b = material.Diffuse.b;
}

}  // namespace

CSceneApp::CSceneApp() {
    shadowQuad = new CShadowQuad;
    roomMesh = new CSceneMesh;
    occluderMesh = new CSceneMesh;
    shadowVolume = new CShadowVolume;

    effect = nullptr;
    wvpParam = nullptr;
    lightPosParam = nullptr;

    // Only depth formats with a stencil part: the shadows are counted in it.
    enumerator.needsDepthBuffer = true;
    enumerator.depthBitsMin = 15;
    enumerator.stencilBitsMin = 1;
    initialWidth = 500;
    initialHeight = 375;
    title = "main";
    beginFullscreen = false;
    cursorInFullscreen = false;

    font = new CGlyphFont("Arial", 12, GLYPHFONT_BOLD);

    showLoading = TRUE;
    arrowKeys = {0, 0, 0, 0};
    angleX = 0.0f;
    angleY = 0.0f;
}

CSceneApp::~CSceneApp() {
    // Normally ShutdownScene has deleted the objects already; after a failed
    // start it never ran, and nothing else would free them.
    ShutdownScene();
}

HRESULT CSceneApp::AcceptDevice(const D3DCAPS9* caps, DWORD behaviorFlags, D3DFORMAT adapterFormat,
                                D3DFORMAT backBufferFormat) {
    // The volume is extruded by a vertex program: hardware processing needs 1.1.
    if (caps->VertexShaderVersion < VERTEX_SHADER_1_1 && !(behaviorFlags & D3DCREATE_SOFTWARE_VERTEXPROCESSING))
        return E_FAIL;
    // Both sides of the volume are counted in one pass.
    if (!(caps->StencilCaps & D3DSTENCILCAPS_TWOSIDED)) return E_FAIL;
    // The volume's caps are drawn with a depth bias so that lit faces do not
    // shadow themselves.
    constexpr DWORD depthBias = D3DPRASTERCAPS_DEPTHBIAS | D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS;
    if ((caps->RasterCaps & depthBias) != depthBias) return E_FAIL;
    // The darkening quad is blended into the back buffer.
    if (FAILED(direct3d->CheckDeviceFormat(caps->AdapterOrdinal, caps->DeviceType, adapterFormat,
                                           D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING | D3DUSAGE_RENDERTARGET,
                                           D3DRTYPE_SURFACE, backBufferFormat)))
        return E_FAIL;
    return S_OK;
}

HRESULT CSceneApp::InitScene() {
    // Paint the loading text at once, before the device and the meshes take time.
    SendMessageA(mainWindow, WM_PAINT, 0, 0);
    showLoading = FALSE;
    return S_OK;
}

LRESULT CSceneApp::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT && showLoading) {
        HDC dc = GetDC(window);
        char text[TEXT_BUFFER];
        wsprintfA(text, "Loading... Please wait");
        RECT client;
        GetClientRect(window, &client);
        DrawTextA(dc, text, -1, &client, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
        ReleaseDC(window, dc);
    }
    return CRenderApp::HandleMessage(window, message, wParam, lParam);
}

HRESULT CSceneApp::CreateDeviceResources() {
    font->CreateDeviceResources(device);

    if (FAILED(D3DXCreateEffectFromFileA(device, "hlsl.fx", nullptr, nullptr, 0, nullptr, &effect, nullptr)))
        return E_FAIL;
    wvpParam = effect->GetParameterByName(nullptr, "mWVP");
    lightPosParam = effect->GetParameterByName(nullptr, "vLightPos");

    if (FAILED(shadowQuad->CreateDeviceResources(device))) return E_FAIL;

    HRESULT hr = roomMesh->LoadFromFile(device, "CornellNoBox.x");
    if (FAILED(hr)) return DXTraceA(__FILE__, __LINE__, hr, "Load Mesh", FALSE);
    for (DWORD i = 0; i < roomMesh->materialCount; ++i)
        ScaleMaterial(roomMesh->materials[i], ROOM_BRIGHTENING, ROOM_BRIGHTENING, ROOM_BRIGHTENING);

    hr = occluderMesh->LoadFromFile(device, "box.x");
    if (FAILED(hr)) return DXTraceA(__FILE__, __LINE__, hr, "Load Mesh", FALSE);
    for (DWORD i = 0; i < occluderMesh->materialCount; ++i)
        ScaleMaterial(occluderMesh->materials[i], OCCLUDER_TINT[0], OCCLUDER_TINT[1], OCCLUDER_TINT[2]);

    // Without a volume the scene merely has no shadows.
    shadowVolume->Build(device, occluderMesh->GetSourceMesh());
    return S_OK;
}

HRESULT CSceneApp::RestoreDeviceResources() {
    lightPosition = D3DXVECTOR3(0.0f, 5.488f, 2.77f);

    // Red shows anything drawn without a material of its own.
    D3DMATERIAL9 material;
    InitMaterial(&material, 1.0f, 0.0f, 0.0f, 1.0f);
    device->SetMaterial(&material);

    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);

    device->SetRenderState(D3DRS_DITHERENABLE, FALSE);
    device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetRenderState(D3DRS_AMBIENT, 0x000F0F0F);

    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    device->SetTransform(D3DTS_WORLD, &world);

    const D3DXVECTOR3 eye(0.0f, 0.0f, -5.0f), at(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtLH(&viewMatrix, &eye, &at, &up);
    device->SetTransform(D3DTS_VIEW, &viewMatrix);

    const float aspect =
        static_cast<float>(static_cast<double>(backBufferDesc.Width) / static_cast<double>(backBufferDesc.Height));
    D3DXMatrixPerspectiveFovLH(&projMatrix, 0.21f * D3DX_PI, aspect, 1.0f, 100.0f);
    device->SetTransform(D3DTS_PROJECTION, &projMatrix);

    // The light that shades the scene; the shadows come from lightPosition.
    D3DLIGHT9 light;
    InitLight(&light, D3DLIGHT_DIRECTIONAL, 0.0f, -1.0f, 0.2f);
    light.Diffuse.r = light.Diffuse.g = light.Diffuse.b = 0.5f;
    light.Ambient.r = light.Ambient.g = light.Ambient.b = 0.5f;
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);

    font->RestoreDeviceResources();
    shadowQuad->SetScreenSize(static_cast<float>(backBufferDesc.Width), static_cast<float>(backBufferDesc.Height));
    roomMesh->RestoreDeviceResources(device);
    occluderMesh->RestoreDeviceResources(device);
    if (effect != nullptr) effect->OnResetDevice();
    return S_OK;
}

ArrowKeyState* CSceneApp::ReadArrowKeys(ArrowKeyState* keys) {
    auto held = [this](int key) -> DWORD { return appActive && (GetAsyncKeyState(key) & 0x8000) ? 1 : 0; };
    keys->up = held(VK_UP);
    keys->down = held(VK_DOWN);
    keys->left = held(VK_LEFT);
    keys->right = held(VK_RIGHT);
    return keys;
}

HRESULT CSceneApp::Animate() {
    ReadArrowKeys(&arrowKeys);

    // One radian per second while a key is held; the two keys of a pair cancel.
    if (arrowKeys.left && !arrowKeys.right)
        angleY += frameTime;
    else if (arrowKeys.right && !arrowKeys.left)
        angleY -= frameTime;
    if (arrowKeys.up && !arrowKeys.down)
        angleX += frameTime;
    else if (arrowKeys.down && !arrowKeys.up)
        angleX -= frameTime;

    // The world turns about its own origin in front of a fixed camera.
    D3DXMATRIX rotationX, rotationY, rotation, lookAt;
    D3DXMatrixRotationX(&rotationX, angleX);
    D3DXMatrixRotationY(&rotationY, angleY);
    D3DXMatrixMultiply(&rotation, &rotationX, &rotationY);
    const D3DXVECTOR3 eye(0.0f, 2.73f, -8.0f), at(0.0f, 2.73f, 0.0f), up(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtLH(&lookAt, &eye, &at, &up);
    D3DXMatrixMultiply(&viewMatrix, &rotation, &lookAt);
    device->SetTransform(D3DTS_VIEW, &viewMatrix);
    return S_OK;
}

HRESULT CSceneApp::DrawOverlay() {
    char text[TEXT_BUFFER];
    // Two lines at the top, counted upwards from 40; three at the bottom.
    float y = 40.0f;
    y -= OVERLAY_LINE_STEP;
    wsprintfA(text, "%s", deviceText);
    font->DrawString(2, y, OVERLAY_COLOUR, text, 0);
    y -= OVERLAY_LINE_STEP;
    wsprintfA(text, "%s", frameText);
    font->DrawString(2, y, OVERLAY_COLOUR, text, 0);

    y = static_cast<float>(backBufferDesc.Height);
    y -= OVERLAY_LINE_STEP;
    wsprintfA(text, "Arrow keys: Up=%d Down=%d Left=%d Right=%d", arrowKeys.up, arrowKeys.down, arrowKeys.left,
              arrowKeys.right);
    font->DrawString(2, y, OVERLAY_COLOUR, text, 0);
    y -= OVERLAY_LINE_STEP;
    wsprintfA(text, "Use arrow keys to rotate object");
    font->DrawString(2, y, OVERLAY_COLOUR, text, 0);
    y -= OVERLAY_LINE_STEP;
    wsprintfA(text, "Press 'F2' to configure display");
    font->DrawString(2, y, OVERLAY_COLOUR, text, 0);
    return S_OK;
}

HRESULT CSceneApp::ReleaseVolatileResources() {
    if (effect != nullptr) effect->OnLostDevice();
    roomMesh->ReleaseVolatileResources();
    occluderMesh->ReleaseVolatileResources();
    font->ReleaseVolatileResources();
    return S_OK;
}

HRESULT CSceneApp::DestroyDeviceResources() {
    if (effect != nullptr) {
        effect->Release();
        effect = nullptr;
    }
    roomMesh->DestroyDeviceResources();
    occluderMesh->DestroyDeviceResources();
    shadowVolume->Clear();
    shadowQuad->DestroyDeviceResources();
    font->DestroyDeviceResources();
    return S_OK;
}

HRESULT CSceneApp::ShutdownScene() {
    delete shadowVolume;
    shadowVolume = nullptr;
    delete occluderMesh;
    occluderMesh = nullptr;
    delete roomMesh;
    roomMesh = nullptr;
    delete shadowQuad;
    shadowQuad = nullptr;
    delete font;
    font = nullptr;
    return S_OK;
}

void InitMaterial(D3DMATERIAL9* material, float r, float g, float b, float a) {
    std::memset(material, 0, sizeof(*material));
    material->Diffuse = {r, g, b, a};
    material->Ambient = {r, g, b, a};
}

void InitLight(D3DLIGHT9* light, D3DLIGHTTYPE type, float x, float y, float z) {
    std::memset(light, 0, sizeof(*light));
    light->Type = type;
    light->Diffuse.r = light->Diffuse.g = light->Diffuse.b = 1.0f;
    const D3DXVECTOR3 direction(x, y, z);
    D3DXVec3Normalize(reinterpret_cast<D3DXVECTOR3*>(&light->Direction), &direction);
    light->Position = {x, y, z};
    light->Range = 1000.0f;
}
