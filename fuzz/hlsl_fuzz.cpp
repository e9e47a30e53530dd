// Fuzz target for the effect compiler: any bytes go through preprocessing,
// parsing, checking and code generation; each shader made must be well formed
// (version first, end token last) and must disassemble.
#include "effect/hlsl.h"
#include "shader/shader.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fx = umbra::fx;
    fx::Diagnostics diag;
    fx::IncludeResolver noIncludes = [](const std::string&, bool, int, std::string*) { return std::nullopt; };
    fx::CompileInput input{"fuzz.fx", std::string(reinterpret_cast<const char*>(data), size), {}, noIncludes};
    std::optional<fx::CompiledEffect> effect = fx::CompileEffect(input, diag);
    if (!effect) {
        if (diag.ErrorCount() == 0) std::abort();  // a failure always says why
        return 0;
    }
    for (const fx::CompiledTechnique& t : effect->techniques)
        for (const fx::CompiledPass& p : t.passes) {
            if (!p.vertexShader) continue;
            const std::vector<DWORD>& tokens = p.vertexShader->tokens;
            if (tokens.size() < 2 || tokens.back() != D3DVS_END() ||
                (tokens[0] != D3DVS_VERSION(1, 1) && tokens[0] != D3DVS_VERSION(2, 0)))
                std::abort();
            umbra::shader::Disassemble(tokens);
        }
    return 0;
}
