// Vertex shader bytecode: validation and preparation.
#include "pipeline.h"

namespace umbra::d3d9 {

struct VertexProgram {
    std::vector<DWORD> tokens;
};

size_t ShaderTokenCount(const DWORD* tokens, size_t maxTokens) {
    if (!tokens || maxTokens == 0) return 0;
    size_t i = 1;
    while (i < maxTokens) {
        DWORD t = tokens[i];
        if (t == D3DVS_END()) return i + 1;
        if ((t & D3DSI_OPCODE_MASK) == D3DSIO_COMMENT) {
            i += 1 + ((t & D3DSI_COMMENTSIZE_MASK) >> D3DSI_COMMENTSIZE_SHIFT);
        } else {
            ++i;
        }
    }
    return 0;
}

std::shared_ptr<const VertexProgram> CompileVertexProgram(std::span<const DWORD> tokens, std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return std::shared_ptr<const VertexProgram>();
    };
    if (tokens.empty()) return fail("empty shader");
    DWORD v = tokens[0];
    if (v != D3DVS_VERSION(1, 1) && v != D3DVS_VERSION(2, 0)) return fail("unsupported version token");
    if (tokens.back() != D3DVS_END()) return fail("missing end token");
    auto p = std::make_shared<VertexProgram>();
    p->tokens.assign(tokens.begin(), tokens.end());
    return p;
}

}  // namespace umbra::d3d9
