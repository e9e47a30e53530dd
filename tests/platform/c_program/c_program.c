/* A Direct3D 9 program written in C, as C programs use the interfaces: calls
 * through lpVtbl and through the COBJMACROS call macros, GUIDs by pointer.
 * It clears the back buffer, draws a pre-transformed triangle, reads the
 * pixels back, and releases everything to a count of 0. It prints what went
 * wrong and exits non-zero on any difference. */
#define COBJMACROS
#include <windows.h>
#include <d3d9.h>

#include <stdio.h>

/* Runs one whole frame through the C form of the interfaces in a fixed order: window, Direct3D
   object, device, clear, draw, read-back, present, release. Check counts mismatches in failures
   and lets the run go on, so one run can report several; only a missing Direct3D object or device
   ends it early. The pixels are read before Present because the discard swap effect leaves the
   back buffer undefined afterwards. */
#define WIDTH 64
#define HEIGHT 32

/* The member order must match D3DFVF_XYZRHW | D3DFVF_DIFFUSE: four floats, then the packed colour,
   20 bytes in all, which is also the stride given to the draw. */
typedef struct {
    float x, y, z, rhw;
    D3DCOLOR colour;
} Vertex;

static int failures = 0;

static void Check(int ok, const char* what) {
    if (!ok) {
        fprintf(stderr, "c_program: %s\n", what);
        ++failures;
    }
}

/* Pitch counts bytes, so the row offset is added to a byte pointer before the cast to DWORD; the
   mask drops the X byte, which carries no colour. */
static DWORD Pixel(const D3DLOCKED_RECT* locked, int x, int y) {
    return ((const DWORD*)((const BYTE*)locked->pBits + y * locked->Pitch))[x] & 0xFFFFFF;
}

int main(void) {
    WNDCLASSA wc;
    HWND window;
    IDirect3D9* d3d;
    IDirect3DDevice9* device = NULL;
    IDirect3DSurface9* back = NULL;
    IUnknown* unknown = NULL;
    D3DPRESENT_PARAMETERS p;
    D3DLOCKED_RECT locked;
    /* The long edge runs from (64, 0) to (0, 32). Pixel (4, 4) lies inside, as 4/64 + 4/32 = 0.19
       is below 1, and (60, 28) outside, as its sum is 1.81. The corners go clockwise, so the
       default culling keeps the triangle. */
    const Vertex triangle[3] = {{0.0f, 0.0f, 0.5f, 1.0f, 0xFFFF0000},
                                {64.0f, 0.0f, 0.5f, 1.0f, 0xFFFF0000},
                                {0.0f, 32.0f, 0.5f, 1.0f, 0xFFFF0000}};

    memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "CProgram";
    RegisterClassA(&wc);
    window =
        CreateWindowA("CProgram", "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 150, NULL, NULL, NULL, NULL);
    Check(window != NULL, "no window");

    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    Check(d3d != NULL, "no Direct3D object");
    if (!d3d) return 1;
    Check(d3d->lpVtbl->GetAdapterCount(d3d) >= 1, "no adapter");

    memset(&p, 0, sizeof p);
    p.BackBufferWidth = WIDTH;
    p.BackBufferHeight = HEIGHT;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.hDeviceWindow = window;
    p.Windowed = TRUE;
    p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    Check(IDirect3D9_CreateDevice(d3d, D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                  &p, &device) == D3D_OK,
          "CreateDevice failed");
    if (!device) return 1;

    /* QueryInterface takes the IID by pointer in C. */
    Check(IDirect3DDevice9_QueryInterface(device, &IID_IUnknown, (void**)&unknown) == S_OK, "QueryInterface failed");
    /* The query added a reference, which must go back or the device's final count would not be 0. */
    if (unknown) IUnknown_Release(unknown);

    Check(IDirect3DDevice9_Clear(device, 0, NULL, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 255), 1.0f, 0) == D3D_OK,
          "Clear failed");
    IDirect3DDevice9_SetRenderState(device, D3DRS_LIGHTING, FALSE);
    IDirect3DDevice9_SetFVF(device, D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    Check(device->lpVtbl->BeginScene(device) == D3D_OK, "BeginScene failed");
    Check(IDirect3DDevice9_DrawPrimitiveUP(device, D3DPT_TRIANGLELIST, 1, triangle, sizeof(Vertex)) == D3D_OK,
          "DrawPrimitiveUP failed");
    IDirect3DDevice9_EndScene(device);

    Check(IDirect3DDevice9_GetBackBuffer(device, 0, 0, D3DBACKBUFFER_TYPE_MONO, &back) == D3D_OK, "no back buffer");
    if (back && IDirect3DSurface9_LockRect(back, &locked, NULL, D3DLOCK_READONLY) == D3D_OK) {
        Check(Pixel(&locked, 4, 4) == 0xFF0000, "the triangle is not red");
        Check(Pixel(&locked, 60, 28) == 0x0000FF, "the clear colour is not blue");
        IDirect3DSurface9_UnlockRect(back);
    } else {
        Check(0, "the back buffer cannot be locked");
    }
    /* The surface belongs to the device, so it is released before the device's own count is
       tested. */
    if (back) IDirect3DSurface9_Release(back);
    Check(IDirect3DDevice9_Present(device, NULL, NULL, NULL, NULL) == D3D_OK, "Present failed");

    /* The device holds a reference to the Direct3D object, so it has to go first for both counts
       to reach 0. */
    Check(IDirect3DDevice9_Release(device) == 0, "the device is still held");
    Check(IDirect3D9_Release(d3d) == 0, "the Direct3D object is still held");
    DestroyWindow(window);
    if (failures == 0) printf("c_program: the C interface drew as expected\n");
    return failures == 0 ? 0 : 1;
}
