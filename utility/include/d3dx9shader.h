// Shaders: the types effects and shaders share (handles, macros, include
// handlers, parameter classes and types, compile flags), constant tables, and
// the functions that compile, assemble, disassemble and inspect shaders
// outside effects.
#pragma once

#include "d3dx9core.h"

struct D3DXMATRIX;
struct D3DXVECTOR4;

// A parameter, constant, technique or pass: either a handle the object returned
// or the object's name as a string.
typedef LPCSTR D3DXHANDLE;
typedef D3DXHANDLE* LPD3DXHANDLE;

typedef struct _D3DXMACRO {
    LPCSTR Name;
    LPCSTR Definition;
} D3DXMACRO, *LPD3DXMACRO;

typedef enum _D3DXINCLUDE_TYPE {
    D3DXINC_LOCAL = 0,
    D3DXINC_SYSTEM = 1,
    D3DXINC_FORCE_DWORD = 0x7fffffff,
} D3DXINCLUDE_TYPE;

// Supplies the text of #include files. pParentData is the text of the file
// that holds the directive (null for the top-level source).
struct ID3DXInclude {
    virtual HRESULT Open(D3DXINCLUDE_TYPE IncludeType, LPCSTR pFileName, LPCVOID pParentData, LPCVOID* ppData,
                         UINT* pBytes) = 0;
    virtual HRESULT Close(LPCVOID pData) = 0;

protected:
    ~ID3DXInclude() = default;
};
typedef ID3DXInclude* LPD3DXINCLUDE;

typedef enum _D3DXPARAMETER_CLASS {
    D3DXPC_SCALAR = 0,
    D3DXPC_VECTOR = 1,
    D3DXPC_MATRIX_ROWS = 2,
    D3DXPC_MATRIX_COLUMNS = 3,
    D3DXPC_OBJECT = 4,
    D3DXPC_STRUCT = 5,
    D3DXPC_FORCE_DWORD = 0x7fffffff,
} D3DXPARAMETER_CLASS;

typedef enum _D3DXPARAMETER_TYPE {
    D3DXPT_VOID = 0,
    D3DXPT_BOOL = 1,
    D3DXPT_INT = 2,
    D3DXPT_FLOAT = 3,
    D3DXPT_STRING = 4,
    D3DXPT_TEXTURE = 5,
    D3DXPT_TEXTURE1D = 6,
    D3DXPT_TEXTURE2D = 7,
    D3DXPT_TEXTURE3D = 8,
    D3DXPT_TEXTURECUBE = 9,
    D3DXPT_SAMPLER = 10,
    D3DXPT_SAMPLER1D = 11,
    D3DXPT_SAMPLER2D = 12,
    D3DXPT_SAMPLER3D = 13,
    D3DXPT_SAMPLERCUBE = 14,
    D3DXPT_PIXELSHADER = 15,
    D3DXPT_VERTEXSHADER = 16,
    D3DXPT_PIXELFRAGMENT = 17,
    D3DXPT_VERTEXFRAGMENT = 18,
    D3DXPT_FORCE_DWORD = 0x7fffffff,
} D3DXPARAMETER_TYPE;

// Compilation flags. Every flag is accepted; the compiler always optimises and
// packs matrices by column, and the others change nothing here.
#define D3DXSHADER_DEBUG (1 << 0)
#define D3DXSHADER_SKIPVALIDATION (1 << 1)
#define D3DXSHADER_SKIPOPTIMIZATION (1 << 2)
#define D3DXSHADER_PACKMATRIX_ROWMAJOR (1 << 3)
#define D3DXSHADER_PACKMATRIX_COLUMNMAJOR (1 << 4)
#define D3DXSHADER_PARTIALPRECISION (1 << 5)
#define D3DXSHADER_FORCE_VS_SOFTWARE_NOOPT (1 << 6)
#define D3DXSHADER_FORCE_PS_SOFTWARE_NOOPT (1 << 7)
#define D3DXSHADER_NO_PRESHADER (1 << 8)
#define D3DXSHADER_AVOID_FLOW_CONTROL (1 << 9)
#define D3DXSHADER_PREFER_FLOW_CONTROL (1 << 10)

// ---------------------------------------------------------------- constant tables

typedef enum _D3DXREGISTER_SET {
    D3DXRS_BOOL = 0,
    D3DXRS_INT4 = 1,
    D3DXRS_FLOAT4 = 2,
    D3DXRS_SAMPLER = 3,
    D3DXRS_FORCE_DWORD = 0x7fffffff,
} D3DXREGISTER_SET;

typedef struct _D3DXCONSTANTTABLE_DESC {
    LPCSTR Creator;
    DWORD Version;  // of the shader
    UINT Constants;
} D3DXCONSTANTTABLE_DESC;

typedef struct _D3DXCONSTANT_DESC {
    LPCSTR Name;
    D3DXREGISTER_SET RegisterSet;
    UINT RegisterIndex;
    UINT RegisterCount;
    D3DXPARAMETER_CLASS Class;
    D3DXPARAMETER_TYPE Type;
    UINT Rows;
    UINT Columns;
    UINT Elements;
    UINT StructMembers;
    UINT Bytes;
    LPCVOID DefaultValue;  // the constant's registers as SetDefaults writes them, or null
} D3DXCONSTANT_DESC;

DEFINE_GUID(IID_ID3DXConstantTable, 0x9dca3190, 0x38b9, 0x4fc3, 0x92, 0xe3, 0x39, 0xc6, 0xdd, 0xfb, 0x35, 0x8b);

// The constants of a compiled shader, read from the constant table the
// shader carries in a comment (GetBufferPointer gives that table). A
// constant used in more than one register set has a description for each;
// GetConstantDesc gives them all ("*pCount" in: room, out: how many). The
// Set methods write the constant's registers on the device, vertex or pixel
// by the shader's version, converting as an effect's parameters do
// (ID3DXBaseEffect); an int scalar in an integer register is written as
// (n, 0, 1, 0), a loop's count, start and step. Bad handles, types and
// counts give D3DERR_INVALIDCALL.
struct ID3DXConstantTable : public ID3DXBuffer {
    virtual HRESULT GetDesc(D3DXCONSTANTTABLE_DESC* pDesc) = 0;
    virtual HRESULT GetConstantDesc(D3DXHANDLE hConstant, D3DXCONSTANT_DESC* pConstantDesc, UINT* pCount) = 0;
    // The sampler register of a sampler constant, -1 for others.
    virtual UINT GetSamplerIndex(D3DXHANDLE hConstant) = 0;

    // Handles: hConstant null means the top level; otherwise the members of
    // a struct constant. Names may be paths, as "Lights[1].color".
    virtual D3DXHANDLE GetConstant(D3DXHANDLE hConstant, UINT Index) = 0;
    virtual D3DXHANDLE GetConstantByName(D3DXHANDLE hConstant, LPCSTR pName) = 0;
    virtual D3DXHANDLE GetConstantElement(D3DXHANDLE hConstant, UINT Index) = 0;

    // Writes the default value of every constant that has one; the others are left alone.
    virtual HRESULT SetDefaults(LPDIRECT3DDEVICE9 pDevice) = 0;
    virtual HRESULT SetValue(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, LPCVOID pData, UINT Bytes) = 0;
    virtual HRESULT SetBool(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, BOOL b) = 0;
    virtual HRESULT SetBoolArray(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, const BOOL* pb, UINT Count) = 0;
    virtual HRESULT SetInt(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, INT n) = 0;
    virtual HRESULT SetIntArray(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, const INT* pn, UINT Count) = 0;
    virtual HRESULT SetFloat(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, FLOAT f) = 0;
    virtual HRESULT SetFloatArray(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, const FLOAT* pf, UINT Count) = 0;
    virtual HRESULT SetVector(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, const D3DXVECTOR4* pVector) = 0;
    virtual HRESULT SetVectorArray(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, const D3DXVECTOR4* pVector,
                                   UINT Count) = 0;
    virtual HRESULT SetMatrix(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, const D3DXMATRIX* pMatrix) = 0;
    virtual HRESULT SetMatrixArray(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, const D3DXMATRIX* pMatrix,
                                   UINT Count) = 0;
    virtual HRESULT SetMatrixPointerArray(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, const D3DXMATRIX** ppMatrix,
                                          UINT Count) = 0;
    virtual HRESULT SetMatrixTranspose(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, const D3DXMATRIX* pMatrix) = 0;
    virtual HRESULT SetMatrixTransposeArray(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, const D3DXMATRIX* pMatrix,
                                            UINT Count) = 0;
    virtual HRESULT SetMatrixTransposePointerArray(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant,
                                                   const D3DXMATRIX** ppMatrix, UINT Count) = 0;
};
typedef ID3DXConstantTable* LPD3DXCONSTANTTABLE;

// The constant table as it lies in a shader: a comment whose first DWORD is
// MAKEFOURCC('C','T','A','B'), followed by this header. Every offset counts
// bytes from the header's first byte.
typedef struct _D3DXSHADER_CONSTANTTABLE {
    DWORD Size;          // sizeof(D3DXSHADER_CONSTANTTABLE)
    DWORD Creator;       // offset of a NUL-terminated name
    DWORD Version;       // of the shader
    DWORD Constants;     // how many D3DXSHADER_CONSTANTINFO follow at ConstantInfo
    DWORD ConstantInfo;  // offset
    DWORD Flags;         // the compilation flags
    DWORD Target;        // offset of the profile's name
} D3DXSHADER_CONSTANTTABLE;

typedef struct _D3DXSHADER_CONSTANTINFO {
    DWORD Name;        // offset
    WORD RegisterSet;  // D3DXREGISTER_SET
    WORD RegisterIndex;
    WORD RegisterCount;
    WORD Reserved;
    DWORD TypeInfo;      // offset of a D3DXSHADER_TYPEINFO
    DWORD DefaultValue;  // offset of RegisterCount registers of 4 values, or 0
} D3DXSHADER_CONSTANTINFO;

typedef struct _D3DXSHADER_TYPEINFO {
    WORD Class;  // D3DXPARAMETER_CLASS
    WORD Type;   // D3DXPARAMETER_TYPE
    WORD Rows;
    WORD Columns;
    WORD Elements;
    WORD StructMembers;
    DWORD StructMemberInfo;  // offset of StructMembers D3DXSHADER_STRUCTMEMBERINFO
} D3DXSHADER_TYPEINFO;

typedef struct _D3DXSHADER_STRUCTMEMBERINFO {
    DWORD Name;      // offset
    DWORD TypeInfo;  // offset
} D3DXSHADER_STRUCTMEMBERINFO;

typedef struct _D3DXSEMANTIC {
    UINT Usage;  // D3DDECLUSAGE
    UINT UsageIndex;
} D3DXSEMANTIC, *LPD3DXSEMANTIC;

// ---------------------------------------------------------------- functions

// Assembles the vertex shader assembly language of vs_1_1 and vs_2_0 (ps
// versions are refused): one instruction a line, "vs_1_1" (or "vs.1.1")
// first, ';' and '//' comments, the preprocessor with pDefines and pInclude
// as for effects (without pInclude an #include resolves beside a source file,
// and fails in source from memory). The bytecode is checked as the device checks it (operands,
// register ranges, read ports, blocks of flow control) and every fault comes
// back in ppErrorMsgs as "file(line,col): error X####: message". Codes:
// D3DERR_INVALIDCALL for bad arguments, D3DXERR_INVALIDDATA for source that
// does not assemble. Flags change nothing.
HRESULT WINAPI D3DXAssembleShader(LPCSTR pSrcData, UINT SrcDataLen, const D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude,
                                  DWORD Flags, LPD3DXBUFFER* ppShader, LPD3DXBUFFER* ppErrorMsgs);
// As D3DXAssembleShader, from a file; includes resolve beside it. A file that
// cannot be read gives HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND).
HRESULT WINAPI D3DXAssembleShaderFromFileA(LPCSTR pSrcFile, const D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude,
                                           DWORD Flags, LPD3DXBUFFER* ppShader, LPD3DXBUFFER* ppErrorMsgs);
#define D3DXAssembleShaderFromFile D3DXAssembleShaderFromFileA

// Compiles the HLSL function pFunctionName for profile pProfile (vs_1_1,
// vs_2_0, vs_3_0, ps_2_0, ps_2_a, ps_2_b or ps_3_0; others are refused with
// error X3506), in the language the effect
// compiler takes. The bytecode carries a constant table of the uniforms the
// shader reads, globals by their names and the function's uniform
// parameters as "$name"; ppConstantTable (may be null) receives it. Codes as
// D3DXAssembleShader; a missing entry point is error X3501.
HRESULT WINAPI D3DXCompileShader(LPCSTR pSrcData, UINT SrcDataLen, const D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude,
                                 LPCSTR pFunctionName, LPCSTR pProfile, DWORD Flags, LPD3DXBUFFER* ppShader,
                                 LPD3DXBUFFER* ppErrorMsgs, LPD3DXCONSTANTTABLE* ppConstantTable);
HRESULT WINAPI D3DXCompileShaderFromFileA(LPCSTR pSrcFile, const D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude,
                                          LPCSTR pFunctionName, LPCSTR pProfile, DWORD Flags, LPD3DXBUFFER* ppShader,
                                          LPD3DXBUFFER* ppErrorMsgs, LPD3DXCONSTANTTABLE* ppConstantTable);
#define D3DXCompileShaderFromFile D3DXCompileShaderFromFileA

// The assembly text of a shader, NUL-terminated, in the notation
// D3DXAssembleShader reads; pComments (may be null) comes first, each of its
// lines as a '//' comment. The constant table, when the shader has one, is
// listed in comments too. EnableColorCode is ignored: the text is plain.
HRESULT WINAPI D3DXDisassembleShader(const DWORD* pShader, BOOL EnableColorCode, LPCSTR pComments,
                                     LPD3DXBUFFER* ppDisassembly);

// The shader's version token; 0 for a null pointer.
DWORD WINAPI D3DXGetShaderVersion(const DWORD* pFunction);
// Bytes from the version token through the end token; 0 for a null pointer or
// when no end token comes within 1 << 20 tokens.
UINT WINAPI D3DXGetShaderSize(const DWORD* pFunction);
// The shader's constant table; D3DXERR_INVALIDDATA when it has none or it is malformed.
HRESULT WINAPI D3DXGetShaderConstantTable(const DWORD* pFunction, LPD3DXCONSTANTTABLE* ppConstantTable);
// The first comment of the shader that starts with FourCC: *ppData points
// past the FourCC and *pSizeInBytes counts what follows it. S_FALSE when
// there is none.
HRESULT WINAPI D3DXFindShaderComment(const DWORD* pFunction, DWORD FourCC, LPCVOID* ppData, UINT* pSizeInBytes);
// The best vertex profile this library compiles that the device runs
// ("vs_3_0", "vs_2_0" or "vs_1_1"); null when the device runs no vertex shaders.
LPCSTR WINAPI D3DXGetVertexShaderProfile(LPDIRECT3DDEVICE9 pDevice);
// The best pixel profile this library compiles that the device runs
// ("ps_3_0", "ps_2_a", "ps_2_b" or "ps_2_0"); null when the device runs no
// pixel shaders 2.0.
LPCSTR WINAPI D3DXGetPixelShaderProfile(LPDIRECT3DDEVICE9 pDevice);
// The declared inputs of a shader, and the outputs it writes (declares, in
// vertex shaders 3.0): *pCount semantics in pSemantics (null to count only).
// The colours and coordinates of pixel shaders 2.x are COLOR and TEXCOORD.
HRESULT WINAPI D3DXGetShaderInputSemantics(const DWORD* pFunction, D3DXSEMANTIC* pSemantics, UINT* pCount);
HRESULT WINAPI D3DXGetShaderOutputSemantics(const DWORD* pFunction, D3DXSEMANTIC* pSemantics, UINT* pCount);
