// Fuzz target for the effect compiler: any bytes go through preprocessing,
// parsing, checking and code generation; each shader made, vertex or pixel,
// must pass the device's own validation and must disassemble.
#include "effect/hlsl.h"
#include "pipeline/shader_code.h"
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
    // Whatever compiles, the device takes.
    for (const fx::CompiledTechnique& t : effect->techniques)
        for (const fx::CompiledPass& p : t.passes)
            for (const fx::CompiledPass::ShaderState* state : {&p.vertexShader, &p.pixelShader})
                for (const fx::CompiledPass::Shader& s : state->choices) {
                    const std::vector<DWORD>& tokens = s.code->tokens;
                    umbra::d3d9::ShaderCode code;
                    if (!umbra::d3d9::DecodeShader(
                            tokens,
                            s.code->pixel ? umbra::d3d9::ShaderStage::kPixel : umbra::d3d9::ShaderStage::kVertex, code,
                            nullptr))
                        std::abort();
                    umbra::shader::Disassemble(tokens);
                }
    return 0;
}
