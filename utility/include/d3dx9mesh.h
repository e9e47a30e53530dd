// Meshes: ID3DXMesh, .x file loading, clones and optimisation.
//
// A mesh is a triangle list: face i uses the indices 3i, 3i+1, 3i+2 of its index
// buffer (16-bit unless D3DXMESH_32BIT) and has one attribute id (a DWORD) in
// its attribute buffer; DrawSubset(id) draws the faces with that id.
//
// Buffers handed out by these functions:
//   adjacency  3 DWORDs per face: the face across edge (corner k, corner k+1),
//              0xFFFFFFFF where there is none.
//   materials  NumMaterials D3DXMATERIAL records followed by the texture file
//              names they point to, all in the one buffer.
//   face remap NumFaces DWORDs: new face i was old face remap[i].
//   vertex remap NumVertices DWORDs: new vertex i was old vertex remap[i].
#pragma once

#include "d3dx9core.h"
#include "d3dx9math.h"

#define D3DXMESH_32BIT 0x001
#define D3DXMESH_DONOTCLIP 0x002
#define D3DXMESH_POINTS 0x004
#define D3DXMESH_RTPATCHES 0x008
#define D3DXMESH_NPATCHES 0x4000
#define D3DXMESH_VB_SYSTEMMEM 0x010
#define D3DXMESH_VB_MANAGED 0x020
#define D3DXMESH_VB_WRITEONLY 0x040
#define D3DXMESH_VB_DYNAMIC 0x080
#define D3DXMESH_VB_SOFTWAREPROCESSING 0x8000
#define D3DXMESH_IB_SYSTEMMEM 0x100
#define D3DXMESH_IB_MANAGED 0x200
#define D3DXMESH_IB_WRITEONLY 0x400
#define D3DXMESH_IB_DYNAMIC 0x800
#define D3DXMESH_IB_SOFTWAREPROCESSING 0x10000
#define D3DXMESH_VB_SHARE 0x1000
#define D3DXMESH_USEHWONLY 0x2000
#define D3DXMESH_SYSTEMMEM 0x110
#define D3DXMESH_MANAGED 0x220
#define D3DXMESH_WRITEONLY 0x440
#define D3DXMESH_DYNAMIC 0x880
#define D3DXMESH_SOFTWAREPROCESSING 0x18000

#define D3DXMESHOPT_COMPACT 0x01000000
#define D3DXMESHOPT_ATTRSORT 0x02000000
#define D3DXMESHOPT_VERTEXCACHE 0x04000000
#define D3DXMESHOPT_STRIPREORDER 0x08000000
#define D3DXMESHOPT_IGNOREVERTS 0x10000000
#define D3DXMESHOPT_DONOTSPLIT 0x20000000
#define D3DXMESHOPT_DEVICEINDEPENDENT 0x00400000

#define MAX_FVF_DECL_SIZE (MAXD3DDECLLENGTH + 1)

typedef struct _D3DXATTRIBUTERANGE {
    DWORD AttribId;
    DWORD FaceStart;
    DWORD FaceCount;
    DWORD VertexStart;
    DWORD VertexCount;
} D3DXATTRIBUTERANGE, *LPD3DXATTRIBUTERANGE;

typedef struct _D3DXMATERIAL {
    D3DMATERIAL9 MatD3D;
    LPSTR pTextureFilename;  // null when the material names no texture
} D3DXMATERIAL, *LPD3DXMATERIAL;

typedef enum _D3DXEFFECTDEFAULTTYPE {
    D3DXEDT_STRING = 1,
    D3DXEDT_FLOATS = 2,
    D3DXEDT_DWORD = 3,
    D3DXEDT_FORCEDWORD = 0x7fffffff
} D3DXEFFECTDEFAULTTYPE;

typedef struct _D3DXEFFECTDEFAULT {
    LPSTR pParamName;
    D3DXEFFECTDEFAULTTYPE Type;
    DWORD NumBytes;
    LPVOID pValue;
} D3DXEFFECTDEFAULT, *LPD3DXEFFECTDEFAULT;

typedef struct _D3DXEFFECTINSTANCE {
    LPSTR pEffectFilename;
    DWORD NumDefaults;
    LPD3DXEFFECTDEFAULT pDefaults;
} D3DXEFFECTINSTANCE, *LPD3DXEFFECTINSTANCE;

DEFINE_GUID(IID_ID3DXBaseMesh, 0x2a835771, 0xbf4d, 0x43f4, 0x8e, 0x14, 0x82, 0xa8, 0x09, 0xf1, 0x7d, 0x8a);
DEFINE_GUID(IID_ID3DXMesh, 0xccae5c3b, 0x4dd1, 0x4d0f, 0x99, 0x7e, 0x46, 0x84, 0xca, 0x64, 0x55, 0x7f);

struct ID3DXMesh;
typedef ID3DXMesh* LPD3DXMESH;

struct ID3DXBaseMesh : public IUnknown {
    virtual HRESULT DrawSubset(DWORD AttribId) = 0;
    virtual DWORD GetNumFaces() = 0;
    virtual DWORD GetNumVertices() = 0;
    virtual DWORD GetFVF() = 0;
    virtual HRESULT GetDeclaration(D3DVERTEXELEMENT9 Declaration[MAX_FVF_DECL_SIZE]) = 0;
    virtual DWORD GetNumBytesPerVertex() = 0;
    virtual DWORD GetOptions() = 0;
    virtual HRESULT GetDevice(LPDIRECT3DDEVICE9* ppDevice) = 0;
    virtual HRESULT CloneMeshFVF(DWORD Options, DWORD FVF, LPDIRECT3DDEVICE9 pD3DDevice, LPD3DXMESH* ppCloneMesh) = 0;
    // Clones into another vertex layout: each element is copied from the
    // source's element of the same usage and index (a transformed position
    // from an untransformed one and back), converted between the float types
    // and D3DCOLOR, and zero where the source has none. Any declaration of
    // stream 0 without repeated usages or overlaps is accepted; an element
    // that would need another conversion gives D3DERR_INVALIDCALL.
    virtual HRESULT CloneMesh(DWORD Options, const D3DVERTEXELEMENT9* pDeclaration, LPDIRECT3DDEVICE9 pD3DDevice,
                              LPD3DXMESH* ppCloneMesh) = 0;
    virtual HRESULT GetVertexBuffer(LPDIRECT3DVERTEXBUFFER9* ppVB) = 0;
    virtual HRESULT GetIndexBuffer(LPDIRECT3DINDEXBUFFER9* ppIB) = 0;
    virtual HRESULT LockVertexBuffer(DWORD Flags, LPVOID* ppData) = 0;
    virtual HRESULT UnlockVertexBuffer() = 0;
    virtual HRESULT LockIndexBuffer(DWORD Flags, LPVOID* ppData) = 0;
    virtual HRESULT UnlockIndexBuffer() = 0;
    // Null pAttribTable: only the entry count goes to *pAttribTableSize.
    virtual HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* pAttribTable, DWORD* pAttribTableSize) = 0;
    // Point representatives: one DWORD per vertex naming the lowest vertex at the same place.
    virtual HRESULT ConvertPointRepsToAdjacency(const DWORD* pPRep, DWORD* pAdjacency) = 0;
    virtual HRESULT ConvertAdjacencyToPointReps(const DWORD* pAdjacency, DWORD* pPRep) = 0;
    // Vertices whose positions lie within Epsilon of each other (per component) count as one.
    virtual HRESULT GenerateAdjacency(FLOAT Epsilon, DWORD* pAdjacency) = 0;
    // New names and types for the same vertex bytes: the declaration must lay
    // out vertices of the mesh's size, or D3DERR_INVALIDCALL.
    virtual HRESULT UpdateSemantics(D3DVERTEXELEMENT9 Declaration[MAX_FVF_DECL_SIZE]) = 0;
};
typedef ID3DXBaseMesh* LPD3DXBASEMESH;

struct ID3DXMesh : public ID3DXBaseMesh {
    // Unlocking after a lock without D3DLOCK_READONLY rebuilds an attribute
    // table from the new ids (or drops it when an id comes back in a second
    // run, until OptimizeInplace sorts the faces), so that DrawSubset and
    // GetAttributeTable follow the buffer. A mesh without a table keeps none.
    virtual HRESULT LockAttributeBuffer(DWORD Flags, DWORD** ppData) = 0;
    virtual HRESULT UnlockAttributeBuffer() = 0;
    virtual HRESULT Optimize(DWORD Flags, const DWORD* pAdjacencyIn, DWORD* pAdjacencyOut, DWORD* pFaceRemap,
                             LPD3DXBUFFER* ppVertexRemap, LPD3DXMESH* ppOptMesh) = 0;
    // Flags: D3DXMESHOPT_COMPACT drops unused vertices, ATTRSORT groups faces by
    // attribute (and builds the attribute table), VERTEXCACHE reorders the faces
    // of each attribute for the post-transform cache and then the vertices in
    // order of first use. pAdjacencyIn is required; the outputs are optional.
    virtual HRESULT OptimizeInplace(DWORD Flags, const DWORD* pAdjacencyIn, DWORD* pAdjacencyOut, DWORD* pFaceRemap,
                                    LPD3DXBUFFER* ppVertexRemap) = 0;
    virtual HRESULT SetAttributeTable(const D3DXATTRIBUTERANGE* pAttribTable, DWORD cAttribTableSize) = 0;
};

// A mesh of NumFaces faces and NumVertices vertices of vertex format FVF, its
// buffers zero-filled. Options: D3DXMESH_* (pool and index size).
HRESULT WINAPI D3DXCreateMeshFVF(DWORD NumFaces, DWORD NumVertices, DWORD Options, DWORD FVF,
                                 LPDIRECT3DDEVICE9 pD3DDevice, LPD3DXMESH* ppMesh);

// The same for a vertex declaration (stream 0 only; see CloneMesh). GetFVF
// gives the format that lays vertices out exactly so, or 0 when none does;
// such a mesh is drawn through a vertex declaration.
HRESULT WINAPI D3DXCreateMesh(DWORD NumFaces, DWORD NumVertices, DWORD Options, const D3DVERTEXELEMENT9* pDeclaration,
                              LPDIRECT3DDEVICE9 pD3DDevice, LPD3DXMESH* ppMesh);

// Bytes per vertex of a flexible vertex format; 0 for a format we cannot lay out.
UINT WINAPI D3DXGetFVFVertexSize(DWORD FVF);
HRESULT WINAPI D3DXDeclaratorFromFVF(DWORD FVF, D3DVERTEXELEMENT9 pDeclarator[MAX_FVF_DECL_SIZE]);
HRESULT WINAPI D3DXFVFFromDeclarator(const D3DVERTEXELEMENT9* pDeclarator, DWORD* pFVF);

// Reads an .x file (text, binary or compressed) into one mesh: all meshes of the
// file, each moved by the transforms of the frames around it. Outputs other
// than ppMesh are optional. A file without materials gets one default
// material. A missing file gives HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND),
// malformed content D3DXERR_INVALIDDATA.
HRESULT WINAPI D3DXLoadMeshFromXA(LPCSTR pFilename, DWORD Options, LPDIRECT3DDEVICE9 pD3DDevice,
                                  LPD3DXBUFFER* ppAdjacency, LPD3DXBUFFER* ppMaterials, LPD3DXBUFFER* ppEffectInstances,
                                  DWORD* pNumMaterials, LPD3DXMESH* ppMesh);
#define D3DXLoadMeshFromX D3DXLoadMeshFromXA

HRESULT WINAPI D3DXLoadMeshFromXInMemory(LPCVOID Memory, DWORD SizeOfMemory, DWORD Options,
                                         LPDIRECT3DDEVICE9 pD3DDevice, LPD3DXBUFFER* ppAdjacency,
                                         LPD3DXBUFFER* ppMaterials, LPD3DXBUFFER* ppEffectInstances,
                                         DWORD* pNumMaterials, LPD3DXMESH* ppMesh);

// Elements before D3DDECL_END (at most MAX_FVF_DECL_SIZE - 1), and the bytes
// of one vertex in a stream: the end of the element that ends last.
UINT WINAPI D3DXGetDeclLength(const D3DVERTEXELEMENT9* pDecl);
UINT WINAPI D3DXGetDeclVertexSize(const D3DVERTEXELEMENT9* pDecl, DWORD Stream);

// ---- Normals and tangent frames ----
// Face normals are (p1 - p0) x (p2 - p0): outwards for faces that are
// clockwise seen from outside, as Direct3D draws front faces.

// The NORMAL element of every vertex: the normals of the faces around it,
// each weighted by the angle of its corner there, normalised. With adjacency,
// vertices that the adjacency joins (same point, different vertex) share one
// normal. D3DERR_INVALIDCALL without a mesh or a float NORMAL element.
HRESULT WINAPI D3DXComputeNormals(LPD3DXBASEMESH pMesh, const DWORD* pAdjacency);

typedef enum _D3DXTANGENT {
    D3DXTANGENT_WRAP_U = 0x01,
    D3DXTANGENT_WRAP_V = 0x02,
    D3DXTANGENT_WRAP_UV = 0x03,
    D3DXTANGENT_DONT_NORMALIZE_PARTIALS = 0x04,
    D3DXTANGENT_DONT_ORTHOGONALIZE = 0x08,
    D3DXTANGENT_ORTHOGONALIZE_FROM_V = 0x010,
    D3DXTANGENT_ORTHOGONALIZE_FROM_U = 0x020,
    D3DXTANGENT_WEIGHT_BY_AREA = 0x040,
    D3DXTANGENT_WEIGHT_EQUAL = 0x080,
    D3DXTANGENT_WIND_CW = 0x0100,
    D3DXTANGENT_CALCULATE_NORMALS = 0x0200,
    D3DXTANGENT_GENERATE_IN_PLACE = 0x0400
} D3DXTANGENT;

// Tangent (dP/du), binormal (dP/dv) and normal of every vertex, into the
// elements named by the *Out semantics and indices (D3DX_DEFAULT: not
// written); the texture coordinates come from (dwTextureInSemantic,
// dwTextureInIndex). Corners are weighted by their angle unless
// WEIGHT_BY_AREA or WEIGHT_EQUAL; the tangent is made orthogonal to the normal
// and the binormal is normal x tangent, turned to the side of dP/dv (FROM_U,
// also when no ORTHOGONALIZE flag is given). Normals are computed as
// D3DXComputeNormals does when CALCULATE_NORMALS is set or the mesh has no
// normal to read (the normal out element, else NORMAL 0).
// What this library does not do: vertices are never split, so the three
// thresholds are not used and *ppVertexMapping, when asked for, maps every
// vertex to itself; the adjacency only joins vertices for computed normals.
// With GENERATE_IN_PLACE the results go into pMesh, otherwise into a copy
// returned in *ppMeshOut. D3DERR_INVALIDCALL: no mesh, no ppMeshOut when one
// is needed, an element that is missing or not a float type, exclusive flags
// together, or tangents asked for without texture coordinates.
HRESULT WINAPI D3DXComputeTangentFrameEx(ID3DXMesh* pMesh, DWORD dwTextureInSemantic, DWORD dwTextureInIndex,
                                         DWORD dwUPartialOutSemantic, DWORD dwUPartialOutIndex,
                                         DWORD dwVPartialOutSemantic, DWORD dwVPartialOutIndex,
                                         DWORD dwNormalOutSemantic, DWORD dwNormalOutIndex, DWORD dwOptions,
                                         const DWORD* pdwAdjacency, FLOAT fPartialEdgeThreshold,
                                         FLOAT fSingularPointThreshold, FLOAT fNormalEdgeThreshold,
                                         ID3DXMesh** ppMeshOut, ID3DXBuffer** ppVertexMapping);
// TEXCOORD 0 in, TANGENT 0, BINORMAL 0 and NORMAL 0 out, in place.
HRESULT WINAPI D3DXComputeTangentFrame(ID3DXMesh* pMesh, DWORD dwOptions);
// TEXCOORD TexStage in, TANGENT TangentIndex and BINORMAL BinormIndex out
// (D3DX_DEFAULT: not written; not both), in place; Wrap non-zero wraps u and v.
HRESULT WINAPI D3DXComputeTangent(ID3DXMesh* Mesh, DWORD TexStage, DWORD TangentIndex, DWORD BinormIndex, DWORD Wrap,
                                  const DWORD* pAdjacency);

// ---- Bounds and picking ----
// The smallest box around NumVertices positions, each Stride bytes after the
// one before (a stride below 12 is refused). D3DERR_INVALIDCALL for null
// pointers or no vertices.
HRESULT WINAPI D3DXComputeBoundingBox(const D3DXVECTOR3* pFirstPosition, DWORD NumVertices, DWORD dwStride,
                                      D3DXVECTOR3* pMin, D3DXVECTOR3* pMax);
// A sphere around the positions: its centre is their mean, its radius the
// distance to the farthest one. Errors as for the box.
HRESULT WINAPI D3DXComputeBoundingSphere(const D3DXVECTOR3* pFirstPosition, DWORD NumVertices, DWORD dwStride,
                                         D3DXVECTOR3* pCenter, FLOAT* pRadius);
// Whether the ray pRayPosition + t pRayDirection, t >= 0, meets the box or sphere.
BOOL WINAPI D3DXBoxBoundProbe(const D3DXVECTOR3* pMin, const D3DXVECTOR3* pMax, const D3DXVECTOR3* pRayPosition,
                              const D3DXVECTOR3* pRayDirection);
BOOL WINAPI D3DXSphereBoundProbe(const D3DXVECTOR3* pCenter, FLOAT Radius, const D3DXVECTOR3* pRayPosition,
                                 const D3DXVECTOR3* pRayDirection);

typedef struct _D3DXINTERSECTINFO {
    DWORD FaceIndex;
    FLOAT U;
    FLOAT V;
    FLOAT Dist;
} D3DXINTERSECTINFO, *LPD3DXINTERSECTINFO;

// Whether the ray pRayPos + t pRayDir, t >= 0, meets the triangle (either
// side). The hit point is p0 + U (p1 - p0) + V (p2 - p0); Dist is t, in units
// of the direction's length.
BOOL WINAPI D3DXIntersectTri(const D3DXVECTOR3* p0, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2,
                             const D3DXVECTOR3* pRayPos, const D3DXVECTOR3* pRayDir, FLOAT* pU, FLOAT* pV,
                             FLOAT* pDist);
// The nearest face of the mesh the ray meets (from either side): *pHit, and
// for the nearest hit its face, U, V and Dist as D3DXIntersectTri gives them.
// ppAllHits (optional) receives every hit as D3DXINTERSECTINFO, nearest
// first, or null when there is none; *pCountOfHits their number. Output
// pointers other than pHit may be null.
HRESULT WINAPI D3DXIntersect(LPD3DXBASEMESH pMesh, const D3DXVECTOR3* pRayPos, const D3DXVECTOR3* pRayDir, BOOL* pHit,
                             DWORD* pFaceIndex, FLOAT* pU, FLOAT* pV, FLOAT* pDist, LPD3DXBUFFER* ppAllHits,
                             DWORD* pCountOfHits);
// The same over the faces of one attribute.
HRESULT WINAPI D3DXIntersectSubset(LPD3DXBASEMESH pMesh, DWORD AttribId, const D3DXVECTOR3* pRayPos,
                                   const D3DXVECTOR3* pRayDir, BOOL* pHit, DWORD* pFaceIndex, FLOAT* pU, FLOAT* pV,
                                   FLOAT* pDist, LPD3DXBUFFER* ppAllHits, DWORD* pCountOfHits);
