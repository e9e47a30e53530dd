// Shaders outside effects, the library's internal interface: the assembler
// and disassembler of the vertex shader assembly language, and the constant
// table that compiled shaders carry in a comment.
//   [disassemble] bytecode -> assembly text
//   [assemble]    assembly text -> bytecode
#pragma once

#include <d3d9.h>

#include <span>
#include <string>

namespace umbra::shader {

// ---------------------------------------------------------------- [disassemble]

// The version on the first line ("vs_2_0"), then one instruction per line, as
// "    dp4 oPos.x, v0, c0", and "end". Comments are left out; a token that is no
// instruction of vertex shaders 1.1 and 2.0 prints as "    ; unknown token 0x...".
std::string Disassemble(std::span<const DWORD> tokens);

}  // namespace umbra::shader
