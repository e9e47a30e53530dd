// Walking a shader's token stream from outside: what its comments hold.
#include "shader/shader.h"

#include <cstring>

namespace umbra::shader {

std::optional<std::span<const uint8_t>> FindComment(std::span<const DWORD> tokens, DWORD fourcc) {
    for (size_t i = 1; i < tokens.size();) {
        DWORD t = tokens[i];
        // Bit 31 marks a parameter token, which is stepped over singly.
        if ((t & 0x80000000u) || (t & D3DSI_OPCODE_MASK) != D3DSIO_COMMENT) {
            if (t == D3DVS_END()) break;
            DWORD op = t & D3DSI_OPCODE_MASK;
            // Literals of def lack that mark and could pass for a comment or the end, so the
            // instruction is skipped whole: opcode, register, four values make 6.
            i += (t & 0x80000000u) ? 1 : op == D3DSIO_DEF || op == D3DSIO_DEFI ? 6 : op == D3DSIO_DEFB ? 3 : 1;
            continue;
        }
        size_t size = (t & D3DSI_COMMENTSIZE_MASK) >> D3DSI_COMMENTSIZE_SHIFT;
        if (size > tokens.size() - i - 1) break;
        // The size counts the tag: 5 DWORDs leave 16 bytes.
        if (size >= 1 && tokens[i + 1] == fourcc)
            return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(&tokens[i + 2]), (size - 1) * 4);
        i += 1 + size;
    }
    return std::nullopt;
}

}  // namespace umbra::shader
