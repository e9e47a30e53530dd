// The vertex shader assembly language: programs assembled with
// D3DXAssembleShader and run on the device against the same arithmetic in
// C++, the disassembler's text, round trips of compiled shaders through both,
// and the faults the assembler refuses.
#include "device_effect.h"

#include <cstring>

using namespace effect_test;

namespace {

// Assembles `source` and copies the tokens out, so both buffers are released here and the caller
// owns plain data. A failed call gives an empty vector, which is what the tests check before they
// run anything. `errors` is overwritten on each call, with "" when there is no message buffer.
std::vector<DWORD> Assembled(const std::string& source, std::string* errors, const D3DXMACRO* macros = nullptr) {
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* messages = nullptr;
    HRESULT hr =
        D3DXAssembleShader(source.data(), static_cast<UINT>(source.size()), macros, nullptr, 0, &code, &messages);
    *errors = messages ? static_cast<const char*>(messages->GetBufferPointer()) : "";
    if (messages) messages->Release();
    std::vector<DWORD> tokens;
    if (SUCCEEDED(hr)) {
        // The buffer size is in bytes and a token has four, hence the division. `code` is read
        // only after success.
        const DWORD* t = static_cast<const DWORD*>(code->GetBufferPointer());
        tokens.assign(t, t + code->GetBufferSize() / 4);
        code->Release();
    }
    return tokens;
}

// One row of the table: a program, what it reads and what it must write. Values that the source
// sets itself with def, defi or defb are not repeated in `constants`.
struct AsmProgram {
    const char* name;
    const char* source;
    Vec4 input;                                   // v0
    std::vector<std::pair<int, Vec4>> constants;  // c registers set before the run
    Vec4 position, texcoord0;                     // expected oPos and oT0
};

// The expected values are worked out by hand. In the second row mad gives (16, 2, 4, 1) x -(1, 2,
// 3, 4) + 1 = (-15, -3, -11, -3), and dp3 with ones sums the first three to -29. The loop row
// starts aL at 4 and runs twice, so c[aL + 1] reads c5 and c6: 1 + 10 = 11 in x. In the last row
// lrp gives 0.25 x 2 + 0.75 x 4 = 3.5 in x, less |sgn| = 1 makes 2.5. The copies of c1 into r2 and
// r5 keep mad and lrp to one constant register each.
const AsmProgram kPrograms[] = {
    {"TransformAndScale",
     "vs_1_1\n"
     "dcl_position v0\n"
     "def c4, 2, 0.5, 0, 1   ; the scale\n"
     "m4x4 oPos, v0, c0\n"
     "mul oT0, v0, c4.y      // half\n",
     {1, 2, 3, 1},
     {{0, {1, 0, 0, 5}}, {1, {0, 1, 0, 0}}, {2, {0, 0, 1, 0}}, {3, {0, 0, 0, 1}}},
     {6, 2, 3, 1},
     {0.5f, 1, 1.5f, 0.5f}},
    {"ScalarsSwizzlesAndNegation",
     "vs.1.1\n"
     "dcl_position v0\n"
     "rcp r0.x, v0.y\n"
     "rsq r0.y, v0.w\n"
     "mov r2, c1\n"
     "mad r1, v0.wzyx, -c0, r2\n"
     "mov oPos, r0.xyxy\n"
     "dp3 oT0, r1, c1\n",
     {1, 4, 2, 16},
     {{0, {1, 2, 3, 4}}, {1, {1, 1, 1, 1}}},
     {0.25f, 0.25f, 0.25f, 0.25f},
     {-29, -29, -29, -29}},
    {"AddressRegisterSelectsAConstant",
     "vs_2_0\n"
     "dcl_position v0\n"
     "mova a0.x, v0.x\n"
     "mov oPos, c[a0.x + 1]\n"
     "mov oT0, c[2 + a0.x].wzyx\n",
     {1, 0, 0, 0},
     {{2, {1, 2, 3, 4}}, {3, {5, 6, 7, 8}}},
     {1, 2, 3, 4},
     {8, 7, 6, 5}},
    {"RepAndLoopWithTheLoopCounter",
     "vs_2_0\n"
     "defi i0, 3, 0, 1, 0\n"
     "defi i1, 2, 4, 1, 0\n"
     "def c0, 0, 1, 0, 0\n"
     "mov r0, c0.x\n"
     "rep i0\n"
     "  add r0, r0, c0.y\n"
     "endrep\n"
     "mov r1, c0.x\n"
     "loop aL, i1\n"
     "  add r1, r1, c[aL + 1]\n"
     "endloop\n"
     "mov oPos, r0\n"
     "mov oT0, r1\n",
     {0, 0, 0, 0},
     {{5, {1, 2, 3, 4}}, {6, {10, 20, 30, 40}}},
     {3, 3, 3, 3},
     {11, 22, 33, 44}},
    {"IfElseAndSubroutines",
     "vs_2_0\n"
     "defb b0, true\n"
     "defb b1, false\n"
     "def c0, 1, 2, 3, 4\n"
     "if b1\n"
     "  mov oPos, c0.x\n"
     "else\n"
     "  mov oPos, c0.y\n"
     "endif\n"
     "call l1\n"
     "callnz l1, b1\n"
     "ret\n"
     "label l1\n"
     "  mov oT0, c0.wzyx\n"
     "  ret\n",
     {0, 0, 0, 0},
     {},
     {2, 2, 2, 2},
     {4, 3, 2, 1}},
    {"ModifiersAndVersion2Instructions",
     "vs_2_0\n"
     "dcl_position v0\n"
     "mov_sat r0, v0\n"
     "mov r5, c1\n"
     "lrp r1, c0.x, v0, r5\n"
     "sgn r2, -v0, r3, r4\n"
     "mov oPos, r0\n"
     "add oT0, r1, -r2_abs\n",
     {2, -1, 0.5f, 1},
     {{0, {0.25f, 0, 0, 0}}, {1, {4, 4, 4, 4}}},
     {1, 0, 0.5f, 1},
     {2.5f, 1.75f, 2.125f, 2.25f}},
};

// googletest finds this by argument-dependent lookup and prints the row's name with a failure;
// without it the row would appear as raw bytes.
void PrintTo(const AsmProgram& p, std::ostream* os) { *os << p.name; }

// The fixture brings the device, so the row comes in through WithParamInterface; TestWithParam
// would add a second ::testing::Test base.
class AsmPrograms : public DeviceEffectTest, public ::testing::WithParamInterface<AsmProgram> {};

// Two checks on the same tokens: the device must accept them as a shader, then a run must give the
// row's position and first texture coordinate.
TEST_P(AsmPrograms, RunOnTheDeviceAsTheirArithmeticSays) {
    const AsmProgram& p = GetParam();
    std::string errors;
    std::vector<DWORD> tokens = Assembled(p.source, &errors);
    ASSERT_FALSE(tokens.empty()) << errors;
    IDirect3DVertexShader9* shader = nullptr;
    ASSERT_EQ(device_->CreateVertexShader(tokens.data(), &shader), D3D_OK) << "the device takes the bytecode";
    // The shader object only proves that creation succeeds. The run below takes the tokens, so it
    // can be released at once.
    shader->Release();
    VertexRun run;
    run.inputs[0] = p.input;
    for (const auto& [reg, value] : p.constants) run.constants[static_cast<size_t>(reg)] = value;
    // The qualifier is needed: inside a test body a plain Run finds the member of ::testing::Test
    // first.
    effect_test::Run(tokens, run);
    EXPECT_EQ(run.position, p.position);
    EXPECT_EQ(run.texcoord[0], p.texcoord0);
}

// The row's name becomes the end of the test's name, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, AsmPrograms, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param.name); });

// SCALE comes from the macro array and HALF, which takes an argument, from a #define in the
// source. Both must expand for the result to fit: 2 x 3 x 0.5 = 3 in x, and 8 x 3 x 0.5 = 12 in w.
TEST(Assembler, MacrosAndIncludedDefinitionsExpand) {
    // The pair of null pointers ends the list; the array is passed without a count.
    const D3DXMACRO macros[] = {{"SCALE", "c4.x"}, {nullptr, nullptr}};
    std::string errors;
    std::vector<DWORD> tokens = Assembled(
        "#define HALF(r) mul r, r, c4.y\nvs_1_1\ndcl_position v0\ndef c4, 3, 0.5, 0, 0\nmul r0, v0, SCALE\nHALF(r0)\n"
        "mov oPos, r0\n",
        &errors, macros);
    ASSERT_FALSE(tokens.empty()) << errors;
    VertexRun run;
    run.inputs[0] = {2, 4, 6, 8};
    effect_test::Run(tokens, run);
    EXPECT_EQ(run.position, (Vec4{3, 6, 9, 12}));
}

// The program is only assembled and disassembled, not run, so its registers need no meaningful
// values. The expected text is the source with each instruction indented by four spaces, blocks no
// deeper than the rest, and a closing "end".
TEST(Assembler, TheDisassemblyNamesEveryOperandForm) {
    std::string errors;
    std::vector<DWORD> tokens = Assembled(
        "vs_2_0\ndcl_texcoord3 v2\ndefi i1, 2, 0, 1, 0\ndefb b0, true\nloop aL, i1\nmov_sat r0.xz, -c[aL + 3].yw\n"
        "endloop\nrep i1\nmova a0.x, v2.y\nendrep\nif b0\nabs r1, r0_abs\nendif\nmov oPos, c[a0.x + 7]\n",
        &errors);
    ASSERT_FALSE(tokens.empty()) << errors;
    ID3DXBuffer* text = nullptr;
    // FALSE asks for plain text without colour markup, which the exact comparison below relies on.
    ASSERT_EQ(D3DXDisassembleShader(tokens.data(), FALSE, nullptr, &text), S_OK);
    EXPECT_STREQ(static_cast<const char*>(text->GetBufferPointer()),
                 "vs_2_0\n"
                 "    dcl_texcoord3 v2\n"
                 "    defi i1, 2, 0, 1, 0\n"
                 "    defb b0, true\n"
                 "    loop aL, i1\n"
                 "    mov_sat r0.xz, -c[aL + 3].yw\n"
                 "    endloop\n"
                 "    rep i1\n"
                 "    mova a0.x, v2.y\n"
                 "    endrep\n"
                 "    if b0\n"
                 "    abs r1, r0_abs\n"
                 "    endif\n"
                 "    mov oPos, c[a0.x + 7]\n"
                 "end\n");
    text->Release();
}

// What the compiler makes, disassembled and assembled again, is the same
// bytecode without its constant table.
TEST(Assembler, CompiledShadersSurviveARoundTripThroughTheText) {
    // Together these make the compiler emit relative addressing, a loop with a bound known only at
    // run time, several outputs and the longer expansions of atan2, lit and cross.
    const char* sources[] = {
        "float4x4 M; float4 A[8]; float4 Main(float4 p : POSITION, float4 i : BLENDINDICES) : POSITION "
        "{ return mul(p, M) + A[i.x] * frac(p.y) + exp(p.z) * sign(p.w); }",
        "int N; float4 C[4]; struct O { float4 p : POSITION; float4 c : COLOR0; float f : FOG; }; "
        "O Main(float4 p : POSITION) { O o; o.p = p; o.c = 0; for (int i = 0; i < N; i++) o.c += C[i]; "
        "o.f = length(p.xyz); return o; }",
        "float4 Main(float4 p : POSITION, float3 n : NORMAL, out float2 t : TEXCOORD5) : POSITION "
        "{ t = atan2(n.xy, p.zw); return lit(n.x, n.y, p.w) + cross(n, p.xyz).xyzz; }",
    };
    for (const char* source : sources)
        for (const char* profile : {"vs_1_1", "vs_2_0"}) {
            // The loop over the uniform N needs flow control, which vs_1_1 lacks: the assembler's
            // own table below refuses rep there.
            if (std::strstr(source, "int N") && std::strcmp(profile, "vs_1_1") == 0) continue;
            ID3DXBuffer* code = nullptr;
            ID3DXBuffer* messages = nullptr;
            ASSERT_EQ(D3DXCompileShader(source, static_cast<UINT>(std::strlen(source)), nullptr, nullptr, "Main",
                                        profile, 0, &code, &messages, nullptr),
                      S_OK)
                << (messages ? static_cast<const char*>(messages->GetBufferPointer()) : "");
            const DWORD* t = static_cast<const DWORD*>(code->GetBufferPointer());
            std::vector<DWORD> compiled(t, t + code->GetBufferSize() / 4);
            // Without the comment that holds the constant table.
            DWORD comment = (compiled[1] & D3DSI_COMMENTSIZE_MASK) >> D3DSI_COMMENTSIZE_SHIFT;
            // Token 0 is the version and token 1 the comment's header, whose length field does not
            // count the header itself. A length of 10 therefore removes the 11 tokens at indexes 1
            // to 11. This relies on the table's comment coming straight after the version.
            compiled.erase(compiled.begin() + 1, compiled.begin() + 2 + comment);
            ID3DXBuffer* text = nullptr;
            // The text is made from the full bytecode, table included, while the comparison uses
            // the stripped copy. `t` points into `code`, which must therefore stay alive until
            // this call is done.
            ASSERT_EQ(D3DXDisassembleShader(t, FALSE, "round trip", &text), S_OK);
            std::string errors;
            EXPECT_EQ(Assembled(static_cast<const char*>(text->GetBufferPointer()), &errors), compiled)
                << profile << "\n"
                << static_cast<const char*>(text->GetBufferPointer()) << errors;
            text->Release();
            code->Release();
        }
}

// A source that must be refused, with the message expected for it.
struct BadAsm {
    const char* source;
    const char* message;  // the first line
};

// Positions are line and column, both counted from 1: in "mov r0 v0" the missing comma is noticed
// at v0, column 8. A fault of one operand points at that operand, a fault of the whole instruction
// at column 1, and an unclosed rep at the rep itself. The m4x4 row fails because its matrix takes
// four registers, c94 to c97, while c95 is the last.
const BadAsm kBadAsm[] = {
    {"ps_2_0\nmov oC0, c0",
     "memory(1,1): error X5300: pixel shaders are not assembled: the device runs vertex shaders 1.1 and 2.0"},
    {"mov r0, v0",
     "memory(1,1): error X5300: the first instruction must be the version, vs_1_1 or vs_2_0, not 'movr0,v0'"},
    {"vs_1_1\nmovv r0, v0", "memory(2,1): error X5300: unknown instruction 'movv'"},
    {"vs_1_1\nmov r0 v0", "memory(2,8): error X3000: syntax error: expected ',' at 'v0'"},
    {"vs_1_1\nmov v0, r0", "memory(2,5): error X5300: mov cannot use this register as its destination"},
    {"vs_1_1\nmov r12, v0", "memory(2,5): error X5300: register index out of range"},
    {"vs_1_1\nmov r0, c96", "memory(2,9): error X5300: register index out of range"},
    {"vs_1_1\nadd r0, c0, c1", "memory(2,1): error X5300: add reads more than one constant register"},
    {"vs_1_1\nmad r0, v0, v1, r1", "memory(2,1): error X5300: mad reads more than one input register"},
    {"vs_1_1\nrcp r0, v0", "memory(2,9): error X5300: rcp reads one component: its source needs .x, .y, .z or .w"},
    {"vs_1_1\nrep i0\nendrep", "memory(2,1): error X5300: 'rep' needs vs_2_0"},
    {"vs_2_0\nmova a0.x, r0.x\nmov a0.x, r0.x",
     "memory(3,5): error X5300: the address register is written by mova (mov in vs_1_1)"},
    {"vs_2_0\nrep i0\nmov r0, r1", "memory(2,1): error X5300: rep without endrep"},
    {"vs_2_0\nendloop", "memory(2,1): error X5300: endloop without its loop"},
    {"vs_2_0\nmov r0, c[aL + 1]", "memory(2,9): error X5300: aL is used outside a loop"},
    {"vs_2_0\ncall l3", "memory(2,1): error X5300: call of label l3, which is not defined"},
    {"vs_2_0\nmov r0, r1\nend\nmov r1, r0", "memory(4,1): error X5300: instructions follow 'end'"},
    {"vs_1_1\ndcl_normal c0", "memory(2,12): error X5300: dcl declares input registers v0 to v15 only"},
    {"vs_1_1\ndef c0, 1, 2, 3", "memory(2,15): error X3000: syntax error: expected ',' at the end of the line"},
    {"vs_1_1\nm4x4 oPos, v0, c94", "memory(2,16): error X5300: the matrix's rows run past the last register"},
};

// Assembling needs no device, so this fixture has none.
class BadAsmPrograms : public ::testing::TestWithParam<BadAsm> {};

TEST_P(BadAsmPrograms, FailWithInvalidDataAndAPositionedMessage) {
    const BadAsm& c = GetParam();
    // A non-null start value makes the check below meaningful: the failing call itself must set
    // the pointer to null. The value is never dereferenced.
    ID3DXBuffer* code = reinterpret_cast<ID3DXBuffer*>(1);
    ID3DXBuffer* messages = nullptr;
    EXPECT_EQ(
        D3DXAssembleShader(c.source, static_cast<UINT>(std::strlen(c.source)), nullptr, nullptr, 0, &code, &messages),
        D3DXERR_INVALIDDATA);
    EXPECT_EQ(code, nullptr);
    ASSERT_NE(messages, nullptr);
    std::string text = static_cast<const char*>(messages->GetBufferPointer());
    // Only the first line is compared, since more may follow. If there is no newline, find returns
    // npos and substr takes the whole text.
    EXPECT_EQ(text.substr(0, text.find('\n')), c.message) << text;
    messages->Release();
}

// Without a name generator the cases are numbered from 0 in table order.
INSTANTIATE_TEST_SUITE_P(Table, BadAsmPrograms, ::testing::ValuesIn(kBadAsm));

}  // namespace
