// The token stream of compiled shaders, in the documented format, and the
// disassembler that shows it; plus the register limits of vs_1_1.
#include "effect/hlsl.h"
#include "shader/shader.h"

#include <gtest/gtest.h>

namespace fx = umbra::fx;

namespace {

// `errors` receives the diagnostics on success as well as on failure; a failed compile shows as an
// empty optional.
std::optional<fx::CompiledEffect> Compile(const std::string& text, std::string* errors) {
    fx::Diagnostics diag;
    fx::CompileInput input{"test.fx", text, {}, nullptr};
    auto effect = fx::CompileEffect(input, diag);
    *errors = diag.Text();
    return effect;
}

// Wraps `body` in a technique with a single pass, so the body must define its entry function as
// VS. A failed compile is reported here and gives an empty vector, because a function that returns
// a value cannot use ASSERT_TRUE.
std::vector<DWORD> Tokens(const std::string& body, const char* profile) {
    std::string errors;
    auto effect = Compile(body + "\ntechnique T { pass P { VertexShader = compile " + profile + " VS(); } }", &errors);
    EXPECT_TRUE(effect) << errors;
    if (!effect) return {};
    return effect->techniques[0].passes[0].vertexShader.First()->tokens;
}

// The literal 2 has to live in a constant register, so this one line yields a dcl, a def and an
// arithmetic instruction.
const char* const kDouble = "float4 VS(float4 p : POSITION) : POSITION { return p * 2; }";

TEST(Bytecode, Version11TokensHaveNoLengthField) {
    EXPECT_EQ(Tokens(kDouble, "vs_1_1"),
              (std::vector<DWORD>{0xFFFE0101,                                      // vs_1_1
                                  0x0000001F, 0x80000000, 0x900F0000,              // dcl_position v0
                                  0x00000051, 0xA00F0000, 0x40000000, 0, 0, 0,     // def c0, 2, 0, 0, 0
                                  0x00000005, 0xC00F0000, 0x90E40000, 0xA0000000,  // mul oPos, v0, c0.x
                                  0x0000FFFF}));
}

// The same program as above, with the number of tokens that follow in bits 24 to 27 of each
// instruction: 2 for dcl, 5 for def (a register and four values), 3 for mul.
TEST(Bytecode, Version20TokensCarryTheInstructionLength) {
    EXPECT_EQ(Tokens(kDouble, "vs_2_0"),
              (std::vector<DWORD>{0xFFFE0200, 0x0200001F, 0x80000000, 0x900F0000, 0x05000051, 0xA00F0000, 0x40000000, 0,
                                  0, 0, 0x03000005, 0xC00F0000, 0x90E40000, 0xA0000000, 0x0000FFFF}));
}

TEST(Bytecode, DisassemblyNamesRegistersMasksAndSwizzles) {
    std::vector<DWORD> tokens = Tokens(R"(
        float4x4 M;
        float4 Light;
        struct Out { float4 pos : POSITION; float4 color : COLOR1; float2 uv : TEXCOORD3; float fog : FOG; };
        Out VS(float4 p : POSITION, float3 n : NORMAL, float2 t : TEXCOORD2)
        {
            Out o;
            o.pos = mul(p, M);
            o.color = float4(n.zyx, 1) * Light.w;
            o.uv = -t.yx;
            o.fog = rsqrt(p.x);
            return o;
        }
    )",
                                       "vs_1_1");
    // M fills c0 to c3 and Light c4, so the literal 1 lands in c5. The colour is put together in
    // r0 first, as its parts come from v1 and c5 before the product with c4.w.
    EXPECT_EQ(umbra::shader::Disassemble(tokens),
              "vs_1_1\n"
              "    dcl_position v0\n"
              "    dcl_normal v1\n"
              "    dcl_texcoord2 v2\n"
              "    def c5, 1, 0, 0, 0\n"
              "    dp4 oPos.x, v0, c0\n"
              "    dp4 oPos.y, v0, c1\n"
              "    dp4 oPos.z, v0, c2\n"
              "    dp4 oPos.w, v0, c3\n"
              "    mov r0.xyz, v1.zyx\n"
              "    mov r0.w, c5.x\n"
              "    mul oD1, r0, c4.w\n"
              "    rsq oFog.x, v0.x\n"
              "    mov oT3.xy, -v2.yx\n"
              "end\n");
}

TEST(Bytecode, ExtraConstantAndInputRegistersGoThroughTemporaries) {
    // vs_1_1 reads one constant register and one input register per instruction.
    std::vector<DWORD> tokens = Tokens(R"(
        float4 A, B;
        float4 VS(float4 p : POSITION, float4 q : NORMAL) : POSITION { return A * B + p * q; }
    )",
                                       "vs_1_1");
    std::string text = umbra::shader::Disassemble(tokens);
    // `line` is the offset of the newline before the line being checked. It starts at 0, so the
    // first pass sees the version line without its first letter, which no check needs.
    for (size_t line = 0; line != std::string::npos; line = text.find('\n', line + 1)) {
        std::string l = text.substr(line + 1, text.find('\n', line + 1) - line - 1);
        // A destination follows the mnemonic without a comma, so ", c" finds source operands only;
        // two hits mean two constant reads, as in "mul r0, c0, c1".
        EXPECT_FALSE(l.find(", c") != std::string::npos && l.find(", c", l.find(", c") + 1) != std::string::npos &&
                     l.find("def") == std::string::npos)
            << "two constant registers in: " << l;
        // The shader has two inputs, so v0 and v1 are the only pair to look for.
        EXPECT_FALSE(l.find(", v0") != std::string::npos && l.find(", v1") != std::string::npos)
            << "two input registers in: " << l;
    }
}

TEST(Bytecode, TemporariesBeyondTwelveAreAnError) {
    // Sixteen values all alive at once.
    std::string body = "float4 VS(float4 p : POSITION) : POSITION {\n";
    // Each value has a multiplier of its own, 2 to 17, so no two are equal and could share a
    // register.
    for (int i = 0; i < 16; ++i)
        body += "float4 t" + std::to_string(i) + " = frac(p * " + std::to_string(i + 2) + ");\n";
    // Builds t0 * t1 + t1 * t2 + t2 and so on up to t15. Nothing is read before this statement,
    // which keeps all sixteen values alive up to it.
    body += "return t0";
    for (int i = 1; i < 16; ++i) body += " * t" + std::to_string(i) + " + t" + std::to_string(i);
    // Adds its own technique and calls Compile directly, since Tokens would count the expected
    // error as a failure.
    body += ";\n}\ntechnique T { pass P { VertexShader = compile vs_2_0 VS(); } }";
    std::string errors;
    EXPECT_FALSE(Compile(body, &errors));
    EXPECT_NE(errors.find("more than 12 temporary registers"), std::string::npos) << errors;
}

}  // namespace
