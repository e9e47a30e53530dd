// The demonstration's application: a lit Cornell-box room with two boxes whose
// stencil shadow volumes darken what they hide from a point light; the arrow keys
// turn the scene and a text overlay names the device and the frame rate.
#pragma once

#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>

#include "shell/render_app.h"

class CGlyphFont;
class CSceneMesh;
class CShadowQuad;
class CShadowVolume;

// The arrow keys as last sampled: 1 while held, else 0.
struct ArrowKeyState {
    DWORD up;
    DWORD down;
    DWORD left;
    DWORD right;
};

class CSceneApp : public CRenderApp {
public:
    CSceneApp();
    ~CSceneApp() override;

protected:
    HRESULT AcceptDevice(const D3DCAPS9* caps, DWORD behaviorFlags, D3DFORMAT adapterFormat,
                         D3DFORMAT backBufferFormat) override;
    HRESULT InitScene() override;
    HRESULT CreateDeviceResources() override;
    HRESULT RestoreDeviceResources() override;
    HRESULT Animate() override;
    HRESULT RenderScene() override;
    HRESULT ReleaseVolatileResources() override;
    HRESULT DestroyDeviceResources() override;
    HRESULT ShutdownScene() override;
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    ArrowKeyState* ReadArrowKeys(ArrowKeyState* keys);
    HRESULT DrawOverlay();

    CShadowQuad* shadowQuad;
    CSceneMesh* roomMesh;
    CSceneMesh* occluderMesh;
    CShadowVolume* shadowVolume;
    ID3DXEffect* effect;
    D3DXHANDLE wvpParam;
    D3DXHANDLE lightPosParam;
    BOOL showLoading;
    CGlyphFont* font;
    ArrowKeyState arrowKeys;
    D3DXMATRIX viewMatrix;
    D3DXMATRIX projMatrix;
    D3DXVECTOR3 lightPosition;
    float angleX;
    float angleY;
};

// Zeroes the material, then sets its diffuse and ambient colour.
void InitMaterial(D3DMATERIAL9* material, float r, float g, float b, float a);
// Zeroes the light, then makes it white with this type, direction and position.
void InitLight(D3DLIGHT9* light, D3DLIGHTTYPE type, float x, float y, float z);
