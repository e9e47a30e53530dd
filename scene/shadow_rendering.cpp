// One frame of the scene: the lit room and occluders, the occluders' shadow
// volumes counted into the stencil buffer (clockwise faces add, counter-clockwise
// faces subtract, where they lie in front of the visible surface), the black quad
// blended over every pixel left with a count, and the text overlay on top.
#include "cshadowvolume.h"
#include "occluder_placements.h"
#include "render/scene_mesh.h"
#include "scene_app.h"
#include "shadow_quad.h"

namespace {

constexpr D3DCOLOR CLEAR_COLOUR = 0x000000FF;

}  // namespace

HRESULT CSceneApp::RenderScene() {
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, CLEAR_COLOUR, 1.0f, 0);
    if (FAILED(device->BeginScene())) return S_OK;

    // Lit pass: colour and depth, no stencil.
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    device->SetTransform(D3DTS_WORLD, &world);
    roomMesh->DrawSubsets(device, true, true);
    for (const OccluderPlacement& instance : OCCLUDER_PLACEMENTS) {
        world = WorldOf(instance);
        device->SetTransform(D3DTS_WORLD, &world);
        occluderMesh->DrawSubsets(device, true, true);
    }

    // Volume pass: stencil counts only, tested against the lit pass's depth.
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    device->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, TRUE);
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    device->SetRenderState(D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS);
    device->SetRenderState(D3DRS_STENCILREF, 1);
    device->SetRenderState(D3DRS_STENCILMASK, 0xFFFFFFFF);
    device->SetRenderState(D3DRS_STENCILWRITEMASK, 0xFFFFFFFF);
    device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
    device->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
    device->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
    device->SetRenderState(D3DRS_CCW_STENCILPASS, D3DSTENCILOP_DECR);
    device->SetRenderState(D3DRS_CCW_STENCILZFAIL, D3DSTENCILOP_KEEP);
    device->SetRenderState(D3DRS_CCW_STENCILFAIL, D3DSTENCILOP_KEEP);

    if (effect != nullptr) {
        effect->SetTechnique(effect->GetTechniqueByName("TShader"));
        effect->Begin(nullptr, 0);
        effect->Pass(0);
        for (const OccluderPlacement& instance : OCCLUDER_PLACEMENTS) {
            world = WorldOf(instance);
            D3DXMATRIX worldView, wvp, inverse;
            D3DXMatrixMultiply(&worldView, &world, &viewMatrix);
            D3DXMatrixMultiply(&wvp, &worldView, &projMatrix);
            if (wvpParam != nullptr) effect->SetMatrix(wvpParam, &wvp);
            D3DXMatrixInverse(&inverse, nullptr, &world);
            D3DXVECTOR4 lightObject;
            D3DXVec3Transform(&lightObject, &lightPosition, &inverse);
            if (lightPosParam != nullptr) effect->SetVector(lightPosParam, &lightObject);
            shadowVolume->Draw(device);
        }
        effect->End();
    }

    device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0x0000000F);
    device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, FALSE);

    // Darkening pass: the black quad wherever the count is at least 1.
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetRenderState(D3DRS_STENCILREF, 1);
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_LESSEQUAL);
    device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    // The quad has no texture coordinates; whatever texture the last subset
    // left would tint it. Without a texture the stage's texture term is opaque
    // white, so the quad stays black at alpha 127.
    device->SetTexture(0, nullptr);
    shadowQuad->Draw(device);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);

    DrawOverlay();
    device->EndScene();
    return S_OK;
}
