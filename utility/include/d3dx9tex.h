// Textures: made to fit a device, loaded from image files, saved to them and
// filled by a function.
//
// Image files read: PNG, JPEG, BMP, TGA, PPM/PGM and DDS (2D and cube maps;
// uncompressed with channel masks, DXT1-DXT5, A16B16G16R16F, R32F). A loaded
// texture gets the image's size, a full mip chain filtered with a 2x2 box,
// and the file's format for a DDS file of blocks or floats (whose stored
// levels go in as they are), else A8R8G8B8 when the image has an alpha
// channel, X8R8G8B8 otherwise. Unreadable image data gives
// D3DXERR_INVALIDDATA.
//
// Texel formats written (loading, filling): A8R8G8B8, X8R8G8B8, R5G6B5,
// X1R5G5B5, A1R5G5B5, A4R4G4B4, X4R4G4B4, L8 (luminance 0.30 R + 0.59 G +
// 0.11 B), A8L8, A8, A2R10G10B10, A16B16G16R16F, R32F (red) and DXT1-DXT5
// (compressed from the box each block's colours span; DXT2 and DXT4 hold
// colours multiplied by alpha). When the device does not offer the format
// asked for, the nearest one it offers is taken: the same channels with more
// bits, then fewer bits, alpha kept where there is alpha.
#pragma once

#include "d3dx9core.h"
#include "d3dx9math.h"

#define D3DX_DEFAULT_NONPOW2 ((UINT)-2)
#define D3DX_FROM_FILE ((UINT)-3)

#define D3DX_FILTER_NONE (1 << 0)
#define D3DX_FILTER_POINT (2 << 0)
#define D3DX_FILTER_LINEAR (3 << 0)
#define D3DX_FILTER_TRIANGLE (4 << 0)
#define D3DX_FILTER_BOX (5 << 0)
#define D3DX_FILTER_MIRROR_U (1 << 16)
#define D3DX_FILTER_MIRROR_V (2 << 16)
#define D3DX_FILTER_MIRROR_W (4 << 16)
#define D3DX_FILTER_MIRROR (7 << 16)
#define D3DX_FILTER_DITHER (1 << 19)

typedef enum _D3DXIMAGE_FILEFORMAT {
    D3DXIFF_BMP = 0,
    D3DXIFF_JPG = 1,
    D3DXIFF_TGA = 2,
    D3DXIFF_PNG = 3,
    D3DXIFF_DDS = 4,
    D3DXIFF_PPM = 5,
    D3DXIFF_DIB = 6,
    D3DXIFF_FORCE_DWORD = 0x7fffffff
} D3DXIMAGE_FILEFORMAT;

typedef struct _D3DXIMAGE_INFO {
    UINT Width;
    UINT Height;
    UINT Depth;
    UINT MipLevels;
    D3DFORMAT Format;
    D3DRESOURCETYPE ResourceType;
    D3DXIMAGE_FILEFORMAT ImageFileFormat;
} D3DXIMAGE_INFO;

HRESULT WINAPI D3DXGetImageInfoFromFileA(LPCSTR pSrcFile, D3DXIMAGE_INFO* pSrcInfo);
HRESULT WINAPI D3DXGetImageInfoFromFileInMemory(LPCVOID pSrcData, UINT SrcDataSize, D3DXIMAGE_INFO* pSrcInfo);

// Managed pool, the image's size, a full mip chain, the format chosen from the image.
HRESULT WINAPI D3DXCreateTextureFromFileA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile, LPDIRECT3DTEXTURE9* ppTexture);
#define D3DXCreateTextureFromFile D3DXCreateTextureFromFileA
HRESULT WINAPI D3DXCreateTextureFromFileInMemory(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                                 LPDIRECT3DTEXTURE9* ppTexture);

// Width, Height: 0, D3DX_DEFAULT or D3DX_DEFAULT_NONPOW2 take the image's
// size; another size resamples (point), and so does a device that cannot hold
// the size. MipLevels: 0 or D3DX_DEFAULT for the full chain, D3DX_FROM_FILE
// for the file's count. Format: D3DFMT_UNKNOWN chooses from the file; one of
// the formats written above, or its nearest the device offers. ColorKey: texels of this ARGB colour
// become transparent black (0 disables). Filter and MipFilter are accepted;
// every level is a box filter of the one above. pPalette is not written.
HRESULT WINAPI D3DXCreateTextureFromFileExA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile, UINT Width, UINT Height,
                                            UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, DWORD Filter,
                                            DWORD MipFilter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                            PALETTEENTRY* pPalette, LPDIRECT3DTEXTURE9* ppTexture);
#define D3DXCreateTextureFromFileEx D3DXCreateTextureFromFileExA
HRESULT WINAPI D3DXCreateTextureFromFileInMemoryEx(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                                   UINT Width, UINT Height, UINT MipLevels, DWORD Usage,
                                                   D3DFORMAT Format, D3DPOOL Pool, DWORD Filter, DWORD MipFilter,
                                                   D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                                   LPDIRECT3DTEXTURE9* ppTexture);

// Fits the wishes to the device (each pointer may be null): a size of 0 or
// D3DX_DEFAULT is 256 (or the other side); sizes are rounded up to powers of
// two where the device needs them, made square where it needs that, and
// clamped to its largest texture; 0 or D3DX_DEFAULT levels is the full chain,
// more are cut to it; D3DFMT_UNKNOWN is A8R8G8B8, and a format the device does
// not offer becomes the nearest one it does. D3DERR_NOTAVAILABLE when none is
// near; D3DERR_INVALIDCALL without a device. A device that cannot be asked
// (no caps or Direct3D object) gets what was asked.
HRESULT WINAPI D3DXCheckTextureRequirements(LPDIRECT3DDEVICE9 pDevice, UINT* pWidth, UINT* pHeight, UINT* pNumMipLevels,
                                            DWORD Usage, D3DFORMAT* pFormat, D3DPOOL Pool);
// A texture as D3DXCheckTextureRequirements fits it.
HRESULT WINAPI D3DXCreateTexture(LPDIRECT3DDEVICE9 pDevice, UINT Width, UINT Height, UINT MipLevels, DWORD Usage,
                                 D3DFORMAT Format, D3DPOOL Pool, LPDIRECT3DTEXTURE9* ppTexture);

// ---- Cube textures ----
// The same for a cube texture: faces square, the cube map caps.
HRESULT WINAPI D3DXCheckCubeTextureRequirements(LPDIRECT3DDEVICE9 pDevice, UINT* pSize, UINT* pNumMipLevels,
                                                DWORD Usage, D3DFORMAT* pFormat, D3DPOOL Pool);
HRESULT WINAPI D3DXCreateCubeTexture(LPDIRECT3DDEVICE9 pDevice, UINT Size, UINT MipLevels, DWORD Usage,
                                     D3DFORMAT Format, D3DPOOL Pool, LPDIRECT3DCUBETEXTURE9* ppCubeTexture);
// From a DDS cube map with all six faces (any other file: D3DXERR_INVALIDDATA);
// each face as the 2D loader makes a texture, Size as Width and Height.
HRESULT WINAPI D3DXCreateCubeTextureFromFileA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile,
                                              LPDIRECT3DCUBETEXTURE9* ppCubeTexture);
#define D3DXCreateCubeTextureFromFile D3DXCreateCubeTextureFromFileA
HRESULT WINAPI D3DXCreateCubeTextureFromFileInMemory(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                                     LPDIRECT3DCUBETEXTURE9* ppCubeTexture);
HRESULT WINAPI D3DXCreateCubeTextureFromFileExA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile, UINT Size, UINT MipLevels,
                                                DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, DWORD Filter,
                                                DWORD MipFilter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                                PALETTEENTRY* pPalette, LPDIRECT3DCUBETEXTURE9* ppCubeTexture);
#define D3DXCreateCubeTextureFromFileEx D3DXCreateCubeTextureFromFileExA
HRESULT WINAPI D3DXCreateCubeTextureFromFileInMemoryEx(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                                       UINT Size, UINT MipLevels, DWORD Usage, D3DFORMAT Format,
                                                       D3DPOOL Pool, DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey,
                                                       D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                                       LPDIRECT3DCUBETEXTURE9* ppCubeTexture);

// ---- Saving ----
// BMP and DIB (24-bit, 32-bit with alpha), PNG and TGA (grey for luminance,
// with alpha where the format has it), JPEG (quality 90, no alpha), PPM (no
// alpha), or DDS in the texels' own format. Surfaces and textures of the
// formats written above can be saved; a render target that cannot be locked
// is read through a system-memory copy. D3DERR_INVALIDCALL for a null
// argument, another file format or texel format, or a rectangle outside the
// surface. A file is written beside its place and then moved there, so a
// failed save leaves an old file as it was. Palettes are not used.
HRESULT WINAPI D3DXSaveSurfaceToFileA(LPCSTR pDestFile, D3DXIMAGE_FILEFORMAT DestFormat, LPDIRECT3DSURFACE9 pSrcSurface,
                                      const PALETTEENTRY* pSrcPalette, const RECT* pSrcRect);
#define D3DXSaveSurfaceToFile D3DXSaveSurfaceToFileA
HRESULT WINAPI D3DXSaveSurfaceToFileInMemory(LPD3DXBUFFER* ppDestBuf, D3DXIMAGE_FILEFORMAT DestFormat,
                                             LPDIRECT3DSURFACE9 pSrcSurface, const PALETTEENTRY* pSrcPalette,
                                             const RECT* pSrcRect);
// Level 0 of a 2D texture; a DDS file keeps every level.
HRESULT WINAPI D3DXSaveTextureToFileA(LPCSTR pDestFile, D3DXIMAGE_FILEFORMAT DestFormat,
                                      LPDIRECT3DBASETEXTURE9 pSrcTexture, const PALETTEENTRY* pSrcPalette);
#define D3DXSaveTextureToFile D3DXSaveTextureToFileA
HRESULT WINAPI D3DXSaveTextureToFileInMemory(LPD3DXBUFFER* ppDestBuf, D3DXIMAGE_FILEFORMAT DestFormat,
                                             LPDIRECT3DBASETEXTURE9 pSrcTexture, const PALETTEENTRY* pSrcPalette);

// ---- Filling ----
// Called once per texel with the texel's centre in texture coordinates
// ((x + 0.5) / width, (y + 0.5) / height) and the size of one texel; returns
// red, green, blue and alpha (x, y, z, w) in 0..1 in *pOut.
typedef VOID(WINAPI* LPD3DXFILL2D)(D3DXVECTOR4* pOut, const D3DXVECTOR2* pTexCoord, const D3DXVECTOR2* pTexelSize,
                                   LPVOID pData);
// Every level of the texture, each texel from the function (channels clamped
// to 0..1). D3DERR_INVALIDCALL for a null argument or a format not written.
HRESULT WINAPI D3DXFillTexture(LPDIRECT3DTEXTURE9 pTexture, LPD3DXFILL2D pFunction, LPVOID pData);
