// The utility library's functions for shaders outside effects: compiling HLSL
// and assembling assembly text into bytecode, disassembling it, and reading
// what a shader says about itself (version, size, comments, constant table,
// semantics).
#include <d3dx9shader.h>

#include "effect/d3dx_input.h"
#include "shader/bytecode.h"
#include "shader/shader.h"

#include <cstring>
#include <new>

namespace {

using namespace umbra;

// At four bytes a token this is 4 MiB; a shader with no end token within that reach is handled as
// having none.
constexpr size_t kMaxTokens = 1 << 20;  // how far the pointer-only functions look for the end token

// Sizes are in bytes, so 30 tokens make a 120-byte buffer. The copy runs only once the buffer
// exists, and the caller releases it.
HRESULT CopyTokens(const std::vector<DWORD>& tokens, LPD3DXBUFFER* out) {
    HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(tokens.size() * sizeof(DWORD)), out);
    if (SUCCEEDED(hr)) std::memcpy((*out)->GetBufferPointer(), tokens.data(), tokens.size() * sizeof(DWORD));
    return hr;
}

// A shader given by pointer alone, as far as its end token; empty when none comes.
std::span<const DWORD> ShaderAt(const DWORD* tokens) { return {tokens, shader::ShaderTokenCount(tokens, kMaxTokens)}; }

// Source that does not assemble leaves its messages in ppErrors and no shader. Running out of
// memory is caught here, so that no C++ exception crosses the API, and returns a code without
// messages.
HRESULT Assemble(const fx::Source& source, LPD3DXBUFFER* ppShader, LPD3DXBUFFER* ppErrors) {
    try {
        fx::Diagnostics diag;
        std::optional<std::vector<DWORD>> tokens = shader::Assemble(source.Input(), diag);
        if (!tokens) {
            fx::CopyText(diag.Text(), ppErrors);
            return D3DXERR_INVALIDDATA;
        }
        return CopyTokens(*tokens, ppShader);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

// Compiles, puts the constant table into the bytecode, then makes the table object if asked for,
// and the shader buffer last. A failure at any of these steps returns with neither object handed
// out.
HRESULT Compile(const fx::Source& source, LPCSTR function, LPCSTR profile, DWORD flags, LPD3DXBUFFER* ppShader,
                LPD3DXBUFFER* ppErrors, LPD3DXCONSTANTTABLE* ppTable) {
    try {
        fx::Diagnostics diag;
        std::optional<fx::CompiledFunction> compiled = fx::CompileFunction(source.Input(), function, profile, diag);
        if (!compiled) {
            fx::CopyText(diag.Text(), ppErrors);
            return D3DXERR_INVALIDDATA;
        }
        // The constant table goes right after the version token.
        std::vector<DWORD> comment = shader::ConstantTableComment(*compiled, profile, flags);
        std::vector<DWORD>& tokens = compiled->shader.tokens;
        // Version, body, end becomes version, comment, body, end. Readers take token 0 as the
        // version, so the comment cannot go before it. The insertion copies, and `comment` stays
        // usable for the table below.
        tokens.insert(tokens.begin() + 1, comment.begin(), comment.end());
        if (ppTable) {
            // comment[0] is the comment token and comment[1] the tag, so the table starts at
            // comment[2]: a comment of 10 tokens holds 32 bytes of table.
            std::span<const uint8_t> table(reinterpret_cast<const uint8_t*>(&comment[2]), (comment.size() - 2) * 4);
            if (HRESULT hr = shader::CreateConstantTable(table, tokens[0], ppTable); FAILED(hr)) return hr;
        }
        HRESULT hr = CopyTokens(tokens, ppShader);
        // The table object already exists when the buffer fails; it is released and nulled so that
        // a failed call leaves the caller nothing to free.
        if (FAILED(hr) && ppTable && *ppTable) {
            (*ppTable)->Release();
            *ppTable = nullptr;
        }
        return hr;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

// Calls `each(opcode token, parameter tokens)` for every instruction of a shader.
template <typename Each>
void ForEachInstruction(std::span<const DWORD> tokens, Each each) {
    // From version 2 on, an instruction token carries its parameter count; in 1.x it does not, and
    // the count has to come from the opcode.
    bool lengths = !tokens.empty() && D3DSHADER_VERSION_MAJOR(tokens[0]) >= 2;
    for (size_t i = 1; i < tokens.size();) {
        DWORD t = tokens[i];
        DWORD op = t & D3DSI_OPCODE_MASK;
        // The whole token is compared, not just the opcode bits, and before anything is read as a
        // length.
        if (t == D3DVS_END()) break;
        size_t params = 0;
        // Comments come before the version test because they keep their size in a field of their
        // own, wider than an instruction's length, in 1.x and 2.x alike.
        if (op == D3DSIO_COMMENT) {
            params = (t & D3DSI_COMMENTSIZE_MASK) >> D3DSI_COMMENTSIZE_SHIFT;
        } else if (lengths) {
            params = (t & D3DSI_INSTLENGTH_MASK) >> D3DSI_INSTLENGTH_SHIFT;
        } else if (op == D3DSIO_DEF) {
            // The destination register and four literal values.
            params = 5;
        } else if (op == D3DSIO_DCL) {
            // The usage token and the register token.
            params = 2;
        } else if (const shader::Opcode* info = shader::FindOpcode(op)) {
            // An opcode the table does not know keeps params at 0, and the walk goes on at the
            // next token.
            params = static_cast<size_t>(info->destination + info->sources);
        }
        // A count that runs past the end is cut to what is left: at i = 8 of 10 tokens, a count of
        // 3 becomes 1. Callbacks must therefore check the size of their span before indexing it.
        params = std::min(params, tokens.size() - i - 1);
        if (op != D3DSIO_COMMENT) each(t, tokens.subspan(i + 1, params));
        // At least one token is consumed each time round, so the loop ends on any input.
        i += 1 + params;
    }
}

// A null pSemantics asks for the count alone. Otherwise the array needs room for all that was
// found: *pCount is only written, not read as a capacity.
HRESULT Semantics(std::vector<D3DXSEMANTIC> found, D3DXSEMANTIC* pSemantics, UINT* pCount) {
    if (pSemantics)
        for (size_t k = 0; k < found.size(); ++k) pSemantics[k] = found[k];
    *pCount = static_cast<UINT>(found.size());
    return S_OK;
}

// The name the constant table listing gives a register set.
const char* SetPrefix(D3DXREGISTER_SET set) {
    // Float registers take the default, giving names such as c0.
    switch (set) {
    case D3DXRS_BOOL: return "b";
    case D3DXRS_INT4: return "i";
    case D3DXRS_SAMPLER: return "s";
    default: return "c";
    }
}

}  // namespace

HRESULT WINAPI D3DXAssembleShader(LPCSTR pSrcData, UINT SrcDataLen, const D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude,
                                  DWORD, LPD3DXBUFFER* ppShader, LPD3DXBUFFER* ppErrorMsgs) {
    // The out pointers are cleared before the arguments are checked, so a rejected call leaves
    // null in them rather than the caller's old values.
    if (ppErrorMsgs) *ppErrorMsgs = nullptr;
    if (ppShader) *ppShader = nullptr;
    if (!pSrcData || !ppShader) return D3DERR_INVALIDCALL;
    try {
        // The text is copied by length, so it need not end in a null. The copy can throw, which is
        // why it stands inside the try.
        fx::Source source("memory", std::string(pSrcData, SrcDataLen), pDefines, pInclude, false);
        return Assemble(source, ppShader, ppErrorMsgs);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT WINAPI D3DXAssembleShaderFromFileA(LPCSTR pSrcFile, const D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude, DWORD,
                                           LPD3DXBUFFER* ppShader, LPD3DXBUFFER* ppErrorMsgs) {
    if (ppErrorMsgs) *ppErrorMsgs = nullptr;
    if (ppShader) *ppShader = nullptr;
    if (!pSrcFile || !ppShader) return D3DERR_INVALIDCALL;
    std::string text;
    // A file that cannot be read ends the call with ReadSource's own code, before any assembling.
    if (HRESULT hr = fx::ReadSource(pSrcFile, "shader file", &text, ppErrorMsgs); FAILED(hr)) return hr;
    try {
        // The file's path takes the place of the name "memory" that text from memory gets; `text`
        // is moved from and not used again.
        fx::Source source(pSrcFile, std::move(text), pDefines, pInclude, true);
        return Assemble(source, ppShader, ppErrorMsgs);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT WINAPI D3DXCompileShader(LPCSTR pSrcData, UINT SrcDataLen, const D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude,
                                 LPCSTR pFunctionName, LPCSTR pProfile, DWORD Flags, LPD3DXBUFFER* ppShader,
                                 LPD3DXBUFFER* ppErrorMsgs, LPD3DXCONSTANTTABLE* ppConstantTable) {
    if (ppErrorMsgs) *ppErrorMsgs = nullptr;
    if (ppShader) *ppShader = nullptr;
    if (ppConstantTable) *ppConstantTable = nullptr;
    // The table and the messages are optional; the shader pointer is required.
    if (!pSrcData || !pFunctionName || !pProfile || !ppShader) return D3DERR_INVALIDCALL;
    try {
        fx::Source source("memory", std::string(pSrcData, SrcDataLen), pDefines, pInclude, false);
        return Compile(source, pFunctionName, pProfile, Flags, ppShader, ppErrorMsgs, ppConstantTable);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT WINAPI D3DXCompileShaderFromFileA(LPCSTR pSrcFile, const D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude,
                                          LPCSTR pFunctionName, LPCSTR pProfile, DWORD Flags, LPD3DXBUFFER* ppShader,
                                          LPD3DXBUFFER* ppErrorMsgs, LPD3DXCONSTANTTABLE* ppConstantTable) {
    if (ppErrorMsgs) *ppErrorMsgs = nullptr;
    if (ppShader) *ppShader = nullptr;
    if (ppConstantTable) *ppConstantTable = nullptr;
    if (!pSrcFile || !pFunctionName || !pProfile || !ppShader) return D3DERR_INVALIDCALL;
    std::string text;
    if (HRESULT hr = fx::ReadSource(pSrcFile, "shader file", &text, ppErrorMsgs); FAILED(hr)) return hr;
    try {
        fx::Source source(pSrcFile, std::move(text), pDefines, pInclude, true);
        return Compile(source, pFunctionName, pProfile, Flags, ppShader, ppErrorMsgs, ppConstantTable);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

// The text is built in three parts: the caller's comments, the registers of the constants, then
// the instructions.
HRESULT WINAPI D3DXDisassembleShader(const DWORD* pShader, BOOL, LPCSTR pComments, LPD3DXBUFFER* ppDisassembly) {
    if (ppDisassembly) *ppDisassembly = nullptr;
    if (!pShader || !ppDisassembly) return D3DERR_INVALIDCALL;
    std::span<const DWORD> tokens = ShaderAt(pShader);
    if (tokens.empty()) return D3DXERR_INVALIDDATA;
    try {
        std::string text;
        // Each line gets its own "// ", since a bare line break would let the rest be read as
        // assembly: "a\nb" becomes two comment lines. A final line break adds no empty comment.
        for (const char* line = pComments; line && *line;) {
            const char* end = std::strchr(line, '\n');
            std::string one = end ? std::string(line, end) : std::string(line);
            text += "// " + one + "\n";
            line = end ? end + 1 : nullptr;
        }
        // The constant table, as the registers each constant takes.
        ID3DXConstantTable* table = nullptr;
        // A shader without a readable constant table is still disassembled, just without the
        // register list.
        if (SUCCEEDED(D3DXGetShaderConstantTable(pShader, &table))) {
            D3DXCONSTANTTABLE_DESC desc;
            table->GetDesc(&desc);
            text += "// Registers:\n";
            for (UINT k = 0; k < desc.Constants; ++k) {
                D3DXCONSTANT_DESC c[4];
                // Goes in as the capacity of `c` and comes back as the number of descriptions, as
                // one constant can sit in several register sets.
                UINT n = 4;
                table->GetConstantDesc(table->GetConstant(nullptr, k), c, &n);
                // One line per register set: a matrix `m` in four registers from c0 prints as "//
                // m c0 4".
                for (UINT d = 0; d < n; ++d)
                    text += "//   " + std::string(c[d].Name) + " " + SetPrefix(c[d].RegisterSet) +
                            std::to_string(c[d].RegisterIndex) + " " + std::to_string(c[d].RegisterCount) + "\n";
            }
            table->Release();
        }
        text += shader::Disassemble(tokens);
        return fx::CopyText(text, ppDisassembly);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

DWORD WINAPI D3DXGetShaderVersion(const DWORD* pFunction) { return pFunction ? pFunction[0] : 0; }

// The size is in bytes, and 0 when no end token is found within kMaxTokens.
UINT WINAPI D3DXGetShaderSize(const DWORD* pFunction) {
    return static_cast<UINT>(shader::ShaderTokenCount(pFunction, kMaxTokens) * sizeof(DWORD));
}

// Finds the CTAB comment and parses what follows its tag. With no end token the span is empty, the
// search finds nothing, and the result is D3DXERR_INVALIDDATA, as for a shader without a table.
HRESULT WINAPI D3DXGetShaderConstantTable(const DWORD* pFunction, LPD3DXCONSTANTTABLE* ppConstantTable) {
    if (ppConstantTable) *ppConstantTable = nullptr;
    if (!pFunction || !ppConstantTable) return D3DERR_INVALIDCALL;
    std::optional<std::span<const uint8_t>> table = shader::FindComment(ShaderAt(pFunction), shader::kConstantTableTag);
    if (!table) return D3DXERR_INVALIDDATA;
    return shader::CreateConstantTable(*table, pFunction[0], ppConstantTable);
}

// The data pointer leads into the caller's own shader, past the tag, and is valid only as long as
// that memory is. Both outputs are optional.
HRESULT WINAPI D3DXFindShaderComment(const DWORD* pFunction, DWORD FourCC, LPCVOID* ppData, UINT* pSizeInBytes) {
    if (ppData) *ppData = nullptr;
    if (pSizeInBytes) *pSizeInBytes = 0;
    if (!pFunction) return D3DERR_INVALIDCALL;
    std::optional<std::span<const uint8_t>> found = shader::FindComment(ShaderAt(pFunction), FourCC);
    // S_FALSE passes SUCCEEDED, so callers must compare with S_OK or look at the data pointer.
    if (!found) return S_FALSE;
    if (ppData) *ppData = found->data();
    if (pSizeInBytes) *pSizeInBytes = static_cast<UINT>(found->size());
    return S_OK;
}

// Tests run from the highest version down, so the first match is the best profile. The result is a
// string literal that the caller must not free; null means no device, failed caps or no vertex
// shader 1.1.
LPCSTR WINAPI D3DXGetVertexShaderProfile(LPDIRECT3DDEVICE9 pDevice) {
    D3DCAPS9 caps{};
    if (!pDevice || FAILED(pDevice->GetDeviceCaps(&caps))) return nullptr;
    if (caps.VertexShaderVersion >= D3DVS_VERSION(3, 0)) return "vs_3_0";
    if (caps.VertexShaderVersion >= D3DVS_VERSION(2, 0)) return "vs_2_0";
    if (caps.VertexShaderVersion >= D3DVS_VERSION(1, 1)) return "vs_1_1";
    return nullptr;
}

// The pixel profiles by what the device's pixel shaders have: 3.0; the 2.x
// extensions with gradients and any swizzle (ps_2_a) or without them (ps_2_b);
// 2.0.
LPCSTR WINAPI D3DXGetPixelShaderProfile(LPDIRECT3DDEVICE9 pDevice) {
    D3DCAPS9 caps{};
    if (!pDevice || FAILED(pDevice->GetDeviceCaps(&caps))) return nullptr;
    // The high word only marks a pixel shader; the low word holds major and minor, so 2.1 reads
    // 0x201.
    const DWORD version = caps.PixelShaderVersion & 0xFFFF;
    if (version >= 0x300) return "ps_3_0";
    if (version >= 0x201) {
        const DWORD a = D3DPS20CAPS_ARBITRARYSWIZZLE | D3DPS20CAPS_GRADIENTINSTRUCTIONS;
        // Both capability bits are needed together with the temporaries. A 2.1 device with 24
        // temporaries but no gradients fails here and on the next line, and ends at ps_2_0.
        if ((caps.PS20Caps.Caps & a) == a && caps.PS20Caps.NumTemps >= 22) return "ps_2_a";
        if (caps.PS20Caps.NumTemps >= 32) return "ps_2_b";
    }
    if (version >= 0x200) return "ps_2_0";
    return nullptr;
}

namespace {

// The semantic of a declaration of a `wanted` register type: its usage, or
// for the plain inputs of pixel shaders 2.x the colour or coordinate set it is.
std::optional<D3DXSEMANTIC> DeclaredSemantic(DWORD version, DWORD usage, DWORD reg, DWORD wanted) {
    const DWORD type = shader::RegisterTypeOf(reg);
    // A high word of 0xFFFF marks pixel shaders, 0xFFFE vertex shaders. In pixel shaders 2.x the
    // register itself tells the meaning: v1 gives COLOR 1, t3 gives TEXCOORD 3.
    const bool pixel2 = (version & 0xFFFF0000) == 0xFFFF0000 && D3DSHADER_VERSION_MAJOR(version) == 2;
    if (pixel2 && wanted == D3DSPR_INPUT && (type == D3DSPR_INPUT || type == D3DSPR_TEXTURE))
        return D3DXSEMANTIC{type == D3DSPR_INPUT ? DWORD(D3DDECLUSAGE_COLOR) : DWORD(D3DDECLUSAGE_TEXCOORD),
                            reg & D3DSP_REGNUM_MASK};
    // Samplers are declared by the same instruction; their register type differs from `wanted`,
    // which drops them.
    if (type != wanted || pixel2) return std::nullopt;
    // Usage sits in the low bits and its index higher up: 0x80010005 is usage 5, TEXCOORD, with
    // index 1.
    return D3DXSEMANTIC{usage & D3DSP_DCL_USAGE_MASK,
                        (usage & D3DSP_DCL_USAGEINDEX_MASK) >> D3DSP_DCL_USAGEINDEX_SHIFT};
}

}  // namespace

// Lists the inputs in the order of their declarations. A shader with no end token gives a count of
// 0 and S_OK.
HRESULT WINAPI D3DXGetShaderInputSemantics(const DWORD* pFunction, D3DXSEMANTIC* pSemantics, UINT* pCount) {
    if (!pFunction || !pCount) return D3DERR_INVALIDCALL;
    std::vector<D3DXSEMANTIC> found;
    ForEachInstruction(ShaderAt(pFunction), [&](DWORD t, std::span<const DWORD> params) {
        // A declaration cut off by the end of the stream has fewer than two parameters and is
        // passed over.
        if ((t & D3DSI_OPCODE_MASK) != D3DSIO_DCL || params.size() < 2) return;
        if (auto s = DeclaredSemantic(pFunction[0], params[0], params[1], D3DSPR_INPUT)) found.push_back(*s);
    });
    return Semantics(std::move(found), pSemantics, pCount);
}

// Vertex shaders 3.0 are read by their output declarations. For the others the outputs are
// gathered from the registers that instructions write, in order of first write.
HRESULT WINAPI D3DXGetShaderOutputSemantics(const DWORD* pFunction, D3DXSEMANTIC* pSemantics, UINT* pCount) {
    if (!pFunction || !pCount) return D3DERR_INVALIDCALL;
    std::vector<D3DXSEMANTIC> found;
    // Vertex shaders 3.0 declare their outputs.
    if (D3DSHADER_VERSION_MAJOR(pFunction[0]) >= 3 && (pFunction[0] & 0xFFFF0000) == 0xFFFE0000) {
        ForEachInstruction(ShaderAt(pFunction), [&](DWORD t, std::span<const DWORD> params) {
            if ((t & D3DSI_OPCODE_MASK) != D3DSIO_DCL || params.size() < 2) return;
            if (auto s = DeclaredSemantic(pFunction[0], params[0], params[1], D3DSPR_OUTPUT)) found.push_back(*s);
        });
        return Semantics(std::move(found), pSemantics, pCount);
    }
    ForEachInstruction(ShaderAt(pFunction), [&](DWORD t, std::span<const DWORD> params) {
        const shader::Opcode* info = shader::FindOpcode(t & D3DSI_OPCODE_MASK);
        // The destination is the first parameter, so instructions without one, or cut off before
        // it, tell nothing.
        if (!info || !info->destination || params.empty()) return;
        DWORD type = shader::RegisterTypeOf(params[0]);
        // For position, fog and point size, which share one register type, this number tells which
        // of them is written.
        UINT index = params[0] & D3DSP_REGNUM_MASK;
        D3DXSEMANTIC s;
        if (type == D3DSPR_COLOROUT)
            s = {D3DDECLUSAGE_COLOR, index};
        else if (type == D3DSPR_DEPTHOUT)
            s = {D3DDECLUSAGE_DEPTH, 0};
        else if (type == D3DSPR_RASTOUT)
            s = {index == D3DSRO_POSITION ? D3DDECLUSAGE_POSITION
                 : index == D3DSRO_FOG    ? D3DDECLUSAGE_FOG
                                          : D3DDECLUSAGE_PSIZE,
                 0};
        else if (type == D3DSPR_ATTROUT)
            s = {D3DDECLUSAGE_COLOR, index};
        else if (type == D3DSPR_TEXCRDOUT)
            s = {D3DDECLUSAGE_TEXCOORD, index};
        else
            return;
        // An output is often written in parts: four dp4 into oPos.x to oPos.w must give one
        // POSITION.
        for (const D3DXSEMANTIC& k : found)
            if (k.Usage == s.Usage && k.UsageIndex == s.UsageIndex) return;
        found.push_back(s);
    });
    return Semantics(std::move(found), pSemantics, pCount);
}
