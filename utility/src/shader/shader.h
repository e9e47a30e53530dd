// Shaders outside effects, the library's internal interface: the assembler
// and disassembler of the vertex shader assembly language, the constant
// table that compiled shaders carry in a comment, and walking a token stream.
//   [tokens]         where a shader ends, its comments
//   [disassemble]    bytecode -> assembly text
//   [assemble]       assembly text -> bytecode
//   [constant table] the CTAB comment: made for a compiled function, read into ID3DXConstantTable
#pragma once

#include <d3dx9shader.h>

#include "effect/hlsl.h"
#include "umbra/shader_token_count.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace umbra::shader {

// ---------------------------------------------------------------- [tokens]

using umbra::ShaderTokenCount;

// The first comment whose first DWORD is `fourcc`: the bytes after it.
std::optional<std::span<const uint8_t>> FindComment(std::span<const DWORD> tokens, DWORD fourcc);

constexpr DWORD kConstantTableTag = 0x42415443;  // MAKEFOURCC('C', 'T', 'A', 'B')

// ---------------------------------------------------------------- [disassemble]

// The version on the first line ("vs_2_0"), then one instruction per line, as
// "    dp4 oPos.x, v0, c0", and "end". Comments are left out; a token that is no
// instruction of vertex shaders 1.1 and 2.0 prints as "    ; unknown token 0x...".
std::string Disassemble(std::span<const DWORD> tokens);

// ---------------------------------------------------------------- [assemble]

// Assembles source (preprocessed as effects are) into bytecode; nullopt with
// the messages in diag when it does not assemble.
std::optional<std::vector<DWORD>> Assemble(const fx::CompileInput& input, fx::Diagnostics& diag);

// ---------------------------------------------------------------- [constant table]

// The comment that describes a compiled function's constants: the comment
// token, the tag, and the table. `target` is the profile's name.
std::vector<DWORD> ConstantTableComment(const fx::CompiledFunction& compiled, const std::string& target, DWORD flags);

// The table of a shader's CTAB comment (`table` is what follows the tag), for
// a shader of `version`. D3DXERR_INVALIDDATA when it is malformed.
HRESULT CreateConstantTable(std::span<const uint8_t> table, DWORD version, ID3DXConstantTable** out);

}  // namespace umbra::shader
