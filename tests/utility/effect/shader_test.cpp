// Shaders outside effects: D3DXCompileShader and its constant table on the
// real device, the bytecode run with the constants the table wrote; the
// functions that read a shader (version, size, comments, semantics); and the
// documented argument checks and failure codes.
#include "device_effect.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

using namespace effect_test;

namespace {

// Each test compiles into code_ and table_, then sets constants through the table on device_ and
// runs the bytecode against them. Compile overwrites both pointers without releasing what they
// held, so a test should compile once through this fixture.
class CompileShader : public DeviceEffectTest {
protected:
    // Either pointer is still null when a compile failed or a test ended before compiling, hence
    // the checks. The fixture's own references go first, and the base class teardown runs last.
    void TearDown() override {
        if (table_) table_->Release();
        if (code_) code_->Release();
        DeviceEffectTest::TearDown();
    }

    // Hands the source over by pointer and length, with no macros, no include handler and no
    // flags. The results land in code_ and table_, and the compiler's text in errors_, so callers
    // can stream errors_ into a failed assertion.
    HRESULT Compile(const std::string& source, const char* function, const char* profile) {
        ID3DXBuffer* messages = nullptr;
        HRESULT hr = D3DXCompileShader(source.data(), static_cast<UINT>(source.size()), nullptr, nullptr, function,
                                       profile, 0, &code_, &messages, &table_);
        // The message buffer can stay null, in which case errors_ becomes an empty string. The
        // text is copied here because the buffer is released on the next line.
        errors_ = messages ? static_cast<const char*>(messages->GetBufferPointer()) : "";
        if (messages) messages->Release();
        return hr;
    }
    // Needs a successful Compile first, since code_ is dereferenced unchecked. The pointer is
    // borrowed from code_ and ends with it in TearDown.
    const DWORD* Code() const { return static_cast<const DWORD*>(code_->GetBufferPointer()); }
    std::vector<DWORD> Tokens() const { return {Code(), Code() + code_->GetBufferSize() / 4}; }

    // The compiled shader run with the device's constants, as a draw would run it.
    VertexRun RunOnDevice(std::initializer_list<Vec4> inputs) {
        IDirect3DVertexShader9* shader = nullptr;
        // EXPECT is used rather than ASSERT because a fatal assertion returns without a value,
        // which this function's return type does not allow. The null check below then keeps a
        // failed creation from being bound.
        EXPECT_EQ(device_->CreateVertexShader(Code(), &shader), D3D_OK) << "the device takes the bytecode";
        if (shader) {
            device_->SetVertexShader(shader);
            // Binding makes the device hold its own reference, so the local one can be dropped at
            // once and the shader still lives through RunBound.
            shader->Release();
        }
        // The run uses whatever constants are already on the device, so every table setter has to
        // be called before RunOnDevice.
        VertexRun run = RunBound(inputs);
        // Unbinding drops the device's reference to the shader, so nothing from this run stays
        // bound for a later one.
        device_->SetVertexShader(nullptr);
        return run;
    }

    ID3DXBuffer* code_ = nullptr;
    ID3DXConstantTable* table_ = nullptr;
};

// Count is both a loop bound and a number in arithmetic, which is what makes it need two kinds of
// register. The extra output carries Count, Colors[2].x and scale through a texture coordinate,
// where values above 1 survive, unlike in a colour. Colors has three elements, so tests should
// keep Count at 3 or less.
const char* const kLights = R"(
    float4x4 WorldViewProj;
    float4 Tint = {1, 0.5, 0.25, 1};
    int Count = 2;
    float4 Colors[3];
    struct Out { float4 pos : POSITION; float4 color : COLOR0; float4 extra : TEXCOORD1; };
    Out Main(float4 p : POSITION, uniform float scale)
    {
        Out o;
        o.pos = mul(p, WorldViewProj) * scale;
        o.color = Tint * 0.5;
        for (int i = 0; i < Count; i++) o.color += Colors[i] * 0.125;
        o.extra = float4(Count, Colors[2].x, scale, 1);
        return o;
    }
)";

TEST_F(CompileShader, RunsWithTheConstantsItsTableWrites) {
    ASSERT_EQ(Compile(kLights, "Main", "vs_2_0"), S_OK) << errors_;
    ASSERT_NE(table_, nullptr);
    ID3DXConstantTable* t = table_;
    // Defaults go in first: this writes Tint's initial value and Count = 2. Called after the
    // setters below, it would put Count back to 2 and the loop would miss Colors[2].
    ASSERT_EQ(t->SetDefaults(device_), S_OK);
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, 1, 2, 3);
    // Scaling x by 2 makes the matrix more than a translation. For p = (1,1,1,1) the row-vector
    // product is (1*2+1, 1+2, 1+3, 1) = (3, 3, 4, 1), which scale then halves.
    m._11 = 2;
    ASSERT_EQ(t->SetMatrix(device_, t->GetConstantByName(nullptr, "WorldViewProj"), &m), S_OK);
    ASSERT_EQ(t->SetFloat(device_, "$scale", 0.5f), S_OK) << "uniform parameters are named $name";
    const D3DXVECTOR4 colors[3] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    ASSERT_EQ(t->SetVectorArray(device_, "Colors", colors, 3), S_OK);
    D3DXVECTOR4 red(8, 0, 0, 0);
    // This replaces the (0, 0, 1, 0) written by the array call and must leave elements 0 and 1
    // alone. Had the old value stayed, blue would come out as 0.125 + 0.125 = 0.25 instead of
    // 0.125.
    ASSERT_EQ(t->SetVector(device_, t->GetConstantElement("Colors", 2), &red), S_OK) << "one element alone";
    // One call has to reach both copies of Count. The integer one drives the loop: with 2 passes
    // red would be 0.5 + 0.125 = 0.625, while 3 passes give 0.5 + 0.125 + 1 = 1.625, clamped to 1.
    // The float one shows up in texcoord[1].x.
    ASSERT_EQ(t->SetInt(device_, "Count", 3), S_OK);

    Vec4 p = {1, 1, 1, 1};
    VertexRun run = RunOnDevice({p});
    EXPECT_EQ(run.position, (Vec4{1.5f, 1.5f, 2, 0.5f})) << "(p x M) * 0.5";
    // Tint / 2 + (red + green + 8 * red) / 8, clamped as colours are.
    EXPECT_EQ(run.d0, (Vec4{1, 0.375f, 0.125f, 0.5f}));
    EXPECT_EQ(run.texcoord[1], (Vec4{3, 8, 0.5f, 1})) << "Count in a float register as well";
}

// Looks at the table's descriptions alone, so nothing is set on the device or run. It covers a
// constant held in two register sets, a matrix, an array and one of its elements, a default value,
// and lookups that find nothing.
TEST_F(CompileShader, TheTableDescribesEachConstantInEachRegisterSet) {
    ASSERT_EQ(Compile(kLights, "Main", "vs_2_0"), S_OK) << errors_;
    ID3DXConstantTable* t = table_;
    D3DXCONSTANTTABLE_DESC table;
    ASSERT_EQ(t->GetDesc(&table), S_OK);
    EXPECT_EQ(table.Version, D3DVS_VERSION(2, 0));
    EXPECT_EQ(table.Constants, 5u) << "WorldViewProj, Tint, Count, Colors and $scale";

    D3DXCONSTANT_DESC d[2];
    // The count goes both ways: on entry it is the room in d, on return the number of descriptions
    // written. That is why it is set again before each later call.
    UINT n = 2;
    ASSERT_EQ(t->GetConstantDesc("Count", d, &n), S_OK);
    ASSERT_EQ(n, 2u) << "a loop's count in an integer register, and a float register";
    // The order of the two descriptions is not relied on, so either arrangement passes as long as
    // one is an integer register and the other a float register.
    D3DXREGISTER_SET sets[2] = {d[0].RegisterSet, d[1].RegisterSet};
    EXPECT_TRUE((sets[0] == D3DXRS_INT4 && sets[1] == D3DXRS_FLOAT4) ||
                (sets[0] == D3DXRS_FLOAT4 && sets[1] == D3DXRS_INT4));
    EXPECT_EQ(d[0].Type, D3DXPT_INT);

    n = 1;
    ASSERT_EQ(t->GetConstantDesc("WorldViewProj", d, &n), S_OK);
    // Without a row_major qualifier a matrix is stored by columns. Each of the four columns fills
    // one register, and 16 floats of 4 bytes make the 64 bytes checked below.
    EXPECT_EQ(d[0].Class, D3DXPC_MATRIX_COLUMNS);
    EXPECT_EQ(d[0].RegisterCount, 4u);
    EXPECT_EQ(d[0].Rows, 4u);
    EXPECT_EQ(d[0].Bytes, 64u);
    n = 1;
    ASSERT_EQ(t->GetConstantDesc("Colors", d, &n), S_OK);
    EXPECT_EQ(d[0].Elements, 3u);
    EXPECT_EQ(d[0].RegisterCount, 3u);
    // The array's first register is kept so the element's position can be checked relative to it.
    // The absolute index is the compiler's choice and is not tested.
    UINT colors = d[0].RegisterIndex;
    n = 1;
    ASSERT_EQ(t->GetConstantDesc(t->GetConstantElement("Colors", 2), d, &n), S_OK);
    EXPECT_EQ(d[0].RegisterIndex, colors + 2);
    EXPECT_EQ(d[0].RegisterCount, 1u);
    n = 1;
    ASSERT_EQ(t->GetConstantDesc("Tint", d, &n), S_OK);
    ASSERT_NE(d[0].DefaultValue, nullptr);
    // DefaultValue is an untyped pointer to the constant's initial data. Index 1 is the y
    // component of Tint = {1, 0.5, 0.25, 1}.
    EXPECT_EQ(static_cast<const float*>(d[0].DefaultValue)[1], 0.5f);
    EXPECT_EQ(t->GetConstantByName(nullptr, "Missing"), nullptr);
    // Tint exists but is not a sampler, and the answer is the unsigned form of -1. Register 0 is a
    // valid sampler index, so a caller must compare with this value and not with zero.
    EXPECT_EQ(t->GetSamplerIndex("Tint"), static_cast<UINT>(-1));

    // The same table is read back from the bytecode's comment.
    ID3DXConstantTable* again = nullptr;
    ASSERT_EQ(D3DXGetShaderConstantTable(Code(), &again), S_OK);
    // The second table is an object of its own with its own reference, so it is compared by size
    // and bytes rather than by pointer, and released separately from table_.
    EXPECT_EQ(again->GetBufferSize(), t->GetBufferSize());
    EXPECT_EQ(std::memcmp(again->GetBufferPointer(), t->GetBufferPointer(), t->GetBufferSize()), 0);
    again->Release();
}

// A member can be reached by element and then name, or by one path string. Both have to lead to
// the same registers, so that a write through a member handle touches that member alone.
TEST_F(CompileShader, StructConstantsHaveMemberHandles) {
    ASSERT_EQ(Compile(R"(
        struct Light { float4 color; float3 dir; };
        Light Lamps[2];
        float4 Main(float4 p : POSITION) : POSITION { return p + Lamps[1].color * Lamps[0].dir.y; }
    )",
                      "Main", "vs_1_1"),
              S_OK)
        << errors_;
    ID3DXConstantTable* t = table_;
    D3DXHANDLE second = t->GetConstantElement("Lamps", 1);
    D3DXHANDLE color = t->GetConstantByName(second, "color");
    ASSERT_NE(color, nullptr);
    // Handles are compared directly: the path "Lamps[1].color" must give the very handle that the
    // two-step lookup gave, not merely one with an equal description.
    EXPECT_EQ(t->GetConstantByName(nullptr, "Lamps[1].color"), color);
    D3DXCONSTANT_DESC d;
    UINT n = 1;
    ASSERT_EQ(t->GetConstantDesc(color, &d, &n), S_OK);
    UINT base = 0;
    D3DXCONSTANT_DESC whole;
    n = 1;
    t->GetConstantDesc("Lamps", &whole, &n);
    base = whole.RegisterIndex;
    EXPECT_EQ(whole.Class, D3DXPC_STRUCT);
    // Each Light takes two registers, one for color and one for dir, although dir uses only three
    // of its four floats. Two elements make 4.
    EXPECT_EQ(whole.RegisterCount, 4u);
    EXPECT_EQ(d.RegisterIndex, base + 2) << "element 1 starts after element 0's two registers";
    D3DXVECTOR4 c(1, 2, 3, 4);
    ASSERT_EQ(t->SetVector(device_, color, &c), S_OK);
    D3DXVECTOR3 dir(0, 10, 0);
    // The three floats of dir lie next to each other in D3DXVECTOR3, so the address of x serves as
    // an array of 3.
    ASSERT_EQ(t->SetFloatArray(device_, t->GetConstantByName(t->GetConstantElement("Lamps", 0), "dir"), &dir.x, 3),
              S_OK);
    // Lamps[0].dir.y is 10, so the output is (1,1,1,1) + (1,2,3,4) * 10. Each component of color
    // differs, so a shifted or swapped register would show.
    EXPECT_EQ(RunOnDevice({{1, 1, 1, 1}}).position, (Vec4{11, 21, 31, 41}));
}

struct BadShader {
    const char* source;
    const char* function;
    const char* profile;
    // Holds the position as line and column, both counted from 1, then the error number and text.
    // In "return q;" of the fourth row, q is the 54th character, hence memory(1,54).
    const char* message;  // the start of the first line
};

// Each row fails for one reason, and the expected column points at the name or call at fault. The
// limit rows are built to go past a bound: 33 fetches against 32, 11 inputs (eight TEXCOORD, two
// COLOR and FOG) against 10, and five chained fetches, where the last depends on four earlier
// ones, against 3. Editing a source string moves its columns, so the message must be changed with
// it.
const BadShader kBadShaders[] = {
    {"float4 Main(float4 p : POSITION) : POSITION { return p; }", "Other", "vs_2_0",
     "memory(1,1): error X3501: entrypoint 'Other' not found"},
    {"float4 Main(float4 p : POSITION) : POSITION { return p; }", "Main", "ps_2_0",
     "memory(1,20): error X4502: 'POSITION' is not a pixel input semantic of ps_2_0, which reads COLOR0-1 and "
     "TEXCOORD0-7"},
    {"float4 Main(float4 p : POSITION) : POSITION { return p; }", "Main", "ps_1_1",
     "memory(1,8): error X3506: profile 'ps_1_1' is not supported"},
    {"float4 Main(float4 p : POSITION) : POSITION { return q; }", "Main", "vs_2_0",
     "memory(1,54): error X3004: undeclared identifier 'q'"},
    {"int N; float4 Main(float4 p : POSITION) : POSITION { for (int i = 0; i < N; i++) p += 1; return p; }", "Main",
     "vs_1_1", "memory(1,72): error X3011: a loop counted by the uniform 'N' needs vs_2_0"},
    {"float4 Main(float4 p : TEXCOORD0) : COLOR { for (int i = 0; i < 4; i++) { if (p.x > i) return p; p += 1; }\n"
     "return p; }",
     "Main", "ps_2_0",
     "memory(1,75): error X3600: return under a condition not known at compile time cannot be used in a loop"},
    // What each pixel profile and vs_3_0 have, and their limits.
    {"float4 Main(float2 uv : TEXCOORD0) : COLOR { return ddx(uv).xyxy; }", "Main", "ps_2_0",
     "memory(1,53): error X3600: 'ddx' needs a pixel shader profile with gradients (ps_2_a, ps_3_0), not ps_2_0"},
    {"sampler2D s; float4 Main(float2 uv : TEXCOORD0) : COLOR { return tex2Dlod(s, float4(uv, 0, 1)); }", "Main",
     "ps_2_b", "memory(1,66): error X3600: 'tex2Dlod' needs a 3.0 profile (vs_3_0, ps_3_0), not ps_2_b"},
    {"sampler2D s; float4 Main(float4 p : POSITION) : POSITION { return tex2D(s, p.xy); }", "Main", "vs_3_0",
     "memory(1,67): error X3600: 'tex2D' needs a pixel shader: a vertex shader fetches with a given level, tex2Dlod "
     "in vs_3_0"},
    {"sampler2D s; float4 Main(float4 p : POSITION) : POSITION { return tex2Dlod(s, p); }", "Main", "vs_2_0",
     "memory(1,67): error X3600: 'tex2Dlod' needs a 3.0 profile (vs_3_0, ps_3_0), not vs_2_0"},
    {"float4 Main(float4 p : VPOS) : COLOR { return p; }", "Main", "ps_2_a",
     "memory(1,20): error X4502: 'VPOS' is a ps_3_0 input, not one of ps_2_a"},
    {"int N; float4 Main(float4 p : TEXCOORD0) : COLOR { for (int i = 0; i < N; i++) p += 1; return p; }", "Main",
     "ps_2_b",
     "memory(1,70): error X3011: a loop counted by the uniform 'N' needs ps_2_a or ps_3_0: ps_2_b has no "
     "loop instructions"},
    {"float Main(float4 p : TEXCOORD0) : DEPTH { return p.x; }", "Main", "ps_2_0",
     "memory(1,7): error X4502: pixel shader 'Main' must write an output with semantic COLOR0"},
    {"float4 Main(float4 p : POSITION) : POSITION { clip(p); return p; }", "Main", "vs_2_0",
     "memory(1,47): error X3600: 'clip' is allowed in pixel shaders only"},
    {"sampler2D s : register(s16); float4 Main(float2 uv : TEXCOORD0) : COLOR { return tex2D(s, uv); }", "Main",
     "ps_3_0", "memory(1,11): error X5001: sampler 's' asks for register s16, which ps_3_0 does not have"},
    {"sampler2D s : register(s4); float4 Main(float4 p : POSITION) : POSITION { return tex2Dlod(s, p); }", "Main",
     "vs_3_0", "memory(1,11): error X5001: sampler 's' asks for register s4, which vs_3_0 does not have"},
    {"sampler2D s : register(s1); sampler2D u : register(s1);\n"
     "float4 Main(float2 uv : TEXCOORD0) : COLOR { return tex2D(s, uv) + tex2D(u, uv); }",
     "Main", "ps_2_0", "memory(1,39): error X5001: sampler 'u' asks for register s1, which another sampler has"},
    {"sampler s; float4 Main(float3 uv : TEXCOORD0) : COLOR { return tex2D(s, uv.xy) + texCUBE(s, uv); }", "Main",
     "ps_2_0", "memory(1,82): error X3020: sampler 's' is fetched from as two kinds of texture"},
    {"float4 Main(float4 a : TEXCOORD0, float4 b : TEXCOORD1, float4 c : TEXCOORD2, float4 d : TEXCOORD3,\n"
     "float4 e : TEXCOORD4, float4 f : TEXCOORD5, float4 g : TEXCOORD6, float4 h : TEXCOORD7, float4 i : COLOR0,\n"
     "float4 j : COLOR1, float4 k : FOG) : COLOR { return a + b + c + d + e + f + g + h + i + j + k; }",
     "Main", "ps_3_0", "memory(3,27): error X5001: more than 10 pixel inputs"},
    {"float4 Main(float4 a : TEXCOORD8) : COLOR { return a; }", "Main", "ps_2_0",
     "memory(1,20): error X4502: 'TEXCOORD8' is not a pixel input semantic of ps_2_0, which reads COLOR0-1 and "
     "TEXCOORD0-7"},
    {"float4 Main(float4 a : TEXCOORD0) : COLOR4 { return a; }", "Main", "ps_3_0",
     "memory(1,8): error X4502: 'COLOR4' is not a pixel output semantic of ps_3_0"},
    {"sampler2D s;\nfloat4 Main(float2 uv : TEXCOORD0) : COLOR {\n"
     "float4 c = 0; for (int i = 0; i < 33; i++) c += tex2D(s, uv); return c; }",
     "Main", "ps_2_0",
     "memory(2,8): error X5001: the shader needs 33 texture instruction slots, more than the 32 of "
     "ps_2_0"},
    {"float4 Main(float4 a : TEXCOORD0) : COLOR { float4 c = a; for (int i = 0; i < 70; i++) c = c * a + 1; return c; "
     "}",
     "Main", "ps_2_0",
     "memory(1,8): error X5001: the shader needs 71 arithmetic instruction slots, more than the 64 "
     "of ps_2_0"},
    {"float4 k[40];\nfloat4 Main(float4 a : TEXCOORD0) : COLOR { float4 c = 0; for (int i = 0; i < 40; i++) c += "
     "k[i]; return c; }",
     "Main", "ps_2_0", "memory(2,8): error X5001: the shader needs 41 constant registers, more than the 32 of ps_2_0"},
    {"sampler2D s;\nfloat4 Main(float2 uv : TEXCOORD0) : COLOR {\n"
     "float4 a = tex2D(s, uv), b = tex2D(s, a.xy), c = tex2D(s, b.xy), d = tex2D(s, c.xy), e = tex2D(s, d.xy);\n"
     "return e; }",
     "Main", "ps_2_0",
     "memory(2,8): error X5001: a texture is read at coordinates that come through more dependent "
     "reads than the 3 orders of ps_2_0 allow"},
};

// Compiling needs no device, so this derives from the plain parameterised test class and not from
// the device fixture.
class BadShaders : public ::testing::TestWithParam<BadShader> {};

TEST_P(BadShaders, FailWithInvalidDataAndAMessage) {
    const BadShader& c = GetParam();
    // The output pointers start as a non-null dummy that is never dereferenced. Starting from
    // null, the checks below could not tell a call that clears its outputs on failure from one
    // that leaves them untouched.
    ID3DXBuffer* code = reinterpret_cast<ID3DXBuffer*>(1);
    ID3DXBuffer* messages = nullptr;
    ID3DXConstantTable* table = reinterpret_cast<ID3DXConstantTable*>(1);
    EXPECT_EQ(D3DXCompileShader(c.source, static_cast<UINT>(std::strlen(c.source)), nullptr, nullptr, c.function,
                                c.profile, 0, &code, &messages, &table),
              D3DXERR_INVALIDDATA);
    EXPECT_EQ(code, nullptr);
    EXPECT_EQ(table, nullptr);
    // This one is fatal because the next line reads through the pointer.
    ASSERT_NE(messages, nullptr);
    std::string text = static_cast<const char*>(messages->GetBufferPointer());
    // Only the beginning is compared, so further text or later messages may follow. The whole text
    // is printed when the beginning differs.
    EXPECT_EQ(text.substr(0, std::strlen(c.message)), c.message) << text;
    messages->Release();
}

// Each row becomes a separate test, named by its index in the array, so a row inserted in the
// middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Table, BadShaders, ::testing::ValuesIn(kBadShaders));

// Each call leaves out one required argument and keeps the others usable, so the failure can be
// put down to that argument.
TEST(ShaderFunctions, CheckTheirArgumentsAsDocumented) {
    const char* src = "float4 Main(float4 p : POSITION) : POSITION { return p; }";
    UINT len = static_cast<UINT>(std::strlen(src));
    ID3DXBuffer* code = nullptr;
    EXPECT_EQ(D3DXCompileShader(nullptr, 0, nullptr, nullptr, "Main", "vs_2_0", 0, &code, nullptr, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCompileShader(src, len, nullptr, nullptr, nullptr, "vs_2_0", 0, &code, nullptr, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCompileShader(src, len, nullptr, nullptr, "Main", nullptr, 0, &code, nullptr, nullptr),
              D3DERR_INVALIDCALL);
    // The code output is required, while the message and table outputs are optional: the calls
    // above already pass null for both.
    EXPECT_EQ(D3DXCompileShader(src, len, nullptr, nullptr, "Main", "vs_2_0", 0, nullptr, nullptr, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXAssembleShader(nullptr, 0, nullptr, nullptr, 0, &code, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXDisassembleShader(nullptr, FALSE, nullptr, &code), D3DERR_INVALIDCALL);
    ID3DXConstantTable* table = nullptr;
    EXPECT_EQ(D3DXGetShaderConstantTable(nullptr, &table), D3DERR_INVALIDCALL);
    // These two return a plain number instead of an HRESULT, so a null shader is reported as 0.
    EXPECT_EQ(D3DXGetShaderVersion(nullptr), 0u);
    EXPECT_EQ(D3DXGetShaderSize(nullptr), 0u);
    EXPECT_EQ(D3DXFindShaderComment(nullptr, 0, nullptr, nullptr), D3DERR_INVALIDCALL);
    ID3DXBuffer* messages = nullptr;
    // A file that cannot be opened gives the Win32 error wrapped as an HRESULT, not
    // D3DXERR_INVALIDDATA as for bad source. A message buffer is still produced and belongs to the
    // caller.
    EXPECT_EQ(D3DXCompileShaderFromFileA("/nonexistent/none.vsh", nullptr, nullptr, "Main", "vs_2_0", 0, &code,
                                         &messages, nullptr),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    ASSERT_NE(messages, nullptr);
    messages->Release();
    EXPECT_EQ(D3DXAssembleShaderFromFileA("/nonexistent/none.vsh", nullptr, nullptr, 0, &code, nullptr),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(D3DXGetVertexShaderProfile(nullptr), nullptr);
}

// Source from memory has no file to look beside: without a handler its
// includes fail, whatever path they name.
TEST(ShaderFunctions, SourceFromMemoryIncludesNoFileWithoutAHandler) {
    std::string path = ::testing::TempDir() + "memory_include.fxh";
    // The included file really exists, so the failure below comes from refusing to open it and not
    // from a missing file. The temporary stream closes at the end of this statement, which puts
    // the text on disk before the compile.
    std::ofstream(path) << "float4 Main(float4 p : POSITION) : POSITION { return p; }\n";
    // The included text holds a complete Main, so if the include were followed the compile would
    // succeed and the test would fail.
    std::string source = "#include \"" + path + "\"\n";
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* messages = nullptr;
    EXPECT_EQ(D3DXCompileShader(source.data(), static_cast<UINT>(source.size()), nullptr, nullptr, "Main", "vs_2_0", 0,
                                &code, &messages, nullptr),
              D3DXERR_INVALIDDATA);
    ASSERT_NE(messages, nullptr);
    EXPECT_NE(std::string(static_cast<const char*>(messages->GetBufferPointer())).find("error X1507"),
              std::string::npos);
    messages->Release();
    EXPECT_EQ(D3DXAssembleShader(source.data(), static_cast<UINT>(source.size()), nullptr, nullptr, 0, &code, nullptr),
              D3DXERR_INVALIDDATA);
    std::remove(path.c_str());
}

TEST_F(CompileShader, TheShaderTellsItsVersionSizeCommentsAndSemantics) {
    ASSERT_EQ(Compile(R"(
        float4 Tint;
        struct Out { float4 pos : POSITION; float4 c : COLOR1; float2 t : TEXCOORD3; };
        Out Main(float4 p : POSITION, float3 n : NORMAL, float2 t : TEXCOORD2)
        {
            Out o;
            o.pos = p;
            o.c = Tint * n.x;
            o.t = t;
            return o;
        }
    )",
                      "Main", "vs_1_1"),
              S_OK)
        << errors_;
    EXPECT_EQ(D3DXGetShaderVersion(Code()), D3DVS_VERSION(1, 1));
    // The size is found by walking the tokens, is given in bytes, and must match the whole buffer,
    // the embedded table comment included.
    EXPECT_EQ(D3DXGetShaderSize(Code()), code_->GetBufferSize());
    LPCVOID data = nullptr;
    UINT size = 0;
    ASSERT_EQ(D3DXFindShaderComment(Code(), MAKEFOURCC('C', 'T', 'A', 'B'), &data, &size), S_OK);
    EXPECT_EQ(static_cast<const DWORD*>(data)[0], sizeof(D3DXSHADER_CONSTANTTABLE)) << "the table's header";
    // A comment that is not there gives S_FALSE, which is a success code. Callers must compare
    // with S_OK, because SUCCEEDED would accept this result too.
    EXPECT_EQ(D3DXFindShaderComment(Code(), MAKEFOURCC('N', 'O', 'N', 'E'), &data, &size), S_FALSE);

    D3DXSEMANTIC in[4];
    UINT n = 0;
    // A null array asks only for the count. The second call then fills in, which has room for 4
    // where 3 are needed.
    ASSERT_EQ(D3DXGetShaderInputSemantics(Code(), nullptr, &n), S_OK);
    ASSERT_EQ(n, 3u);
    ASSERT_EQ(D3DXGetShaderInputSemantics(Code(), in, &n), S_OK);
    // The inputs are expected in declaration order: POSITION, NORMAL, TEXCOORD2. So entry 1 is the
    // normal and entry 2 has usage index 2.
    EXPECT_EQ(in[1].Usage, static_cast<UINT>(D3DDECLUSAGE_NORMAL));
    EXPECT_EQ(in[2].UsageIndex, 2u);
    D3DXSEMANTIC out[4];
    ASSERT_EQ(D3DXGetShaderOutputSemantics(Code(), out, &n), S_OK);
    ASSERT_EQ(n, 3u);
    bool color1 = false, texcoord3 = false;
    // For the outputs no order is assumed, so the loop looks for COLOR1 and TEXCOORD3 wherever
    // they stand.
    for (UINT k = 0; k < n; ++k) {
        color1 = color1 || (out[k].Usage == D3DDECLUSAGE_COLOR && out[k].UsageIndex == 1);
        texcoord3 = texcoord3 || (out[k].Usage == D3DDECLUSAGE_TEXCOORD && out[k].UsageIndex == 3);
    }
    EXPECT_TRUE(color1 && texcoord3);
    EXPECT_STREQ(D3DXGetVertexShaderProfile(device_), "vs_3_0");
    EXPECT_STREQ(D3DXGetPixelShaderProfile(device_), "ps_3_0");
}

TEST_F(CompileShader, EveryConstantItDefinesIsRead) {
    // Literals that the passes leave unread (this program left a -0 behind
    // in a register of its own) take no constant register.
    const char* source = R"(
        sampler2D s2; samplerCUBE sc; sampler3D s3;
        struct Out { float4 c0 : COLOR0; float4 c1 : COLOR1; float4 c3 : COLOR3; float d : DEPTH; };
        Out PS(float4 uv : TEXCOORD0, float3 n : TEXCOORD1, float2 pos : VPOS, float face : VFACE) {
            Out o;
            float4 a = tex2D(s2, uv.xy) + tex2Dproj(s2, uv) + tex2Dlod(s2, float4(uv.xy, 0, 2)) +
                       tex2Dbias(s2, float4(uv.xy, 0, 1));
            float4 b = texCUBE(sc, n) + tex3D(s3, n);
            clip(a.w - 0.5);
            float2 g = ddx(uv.xy) + ddy(uv.xy);
            o.c0 = a * b + g.xyxy;
            o.c1 = face > 0 ? 1 : 0;
            o.c3 = float4(pos, 0, 1);
            o.d = uv.z;
            return o;
        })";
    // ps_3_0 is needed here: the source uses gradients, tex2Dlod, VPOS and VFACE together, and the
    // bad-shader table shows ps_2_0, ps_2_b or ps_2_a turning several of these down.
    ASSERT_EQ(Compile(source, "PS", "ps_3_0"), S_OK) << errors_;
    ID3DXBuffer* text = nullptr;
    ASSERT_EQ(D3DXDisassembleShader(Code(), FALSE, nullptr, &text), D3D_OK);
    // The stream keeps its own copy of the text, so the buffer can be released before the lines
    // are read.
    std::istringstream lines(static_cast<const char*>(text->GetBufferPointer()));
    text->Release();
    std::vector<std::string> defined, code;
    for (std::string line; std::getline(lines, line);) {
        // A definition starts with four spaces and "def ", so the register's name begins at
        // character 8 and runs to the first comma: "    def c5, 0, 1" gives "c5". Definitions stay
        // out of the code list, or each register would count as read by its own definition. Lines
        // holding "//" are dropped as well, since a register named in a comment is not a read.
        if (line.find("    def c") == 0)
            defined.push_back(line.substr(8, line.find(',') - 8));
        else if (line.find("//") == std::string::npos)
            code.push_back(line);
    }
    // With nothing collected the loop below would pass without checking anything, for example if
    // the listing's layout changed.
    EXPECT_FALSE(defined.empty());
    for (const std::string& c : defined) {
        const bool read = std::any_of(code.begin(), code.end(), [&](const std::string& line) {
            // A plain search for "c1" would also hit "c10", so a match counts only at the end of
            // the line or before a character that is not a digit. After a false hit the search
            // goes on one character further, because the real one may come later in the same line.
            for (size_t at = line.find(c); at != std::string::npos; at = line.find(c, at + 1))
                if (at + c.size() == line.size() || !std::isdigit(static_cast<unsigned char>(line[at + c.size()])))
                    return true;
            return false;
        });
        EXPECT_TRUE(read) << c << " is defined and never read";
    }
}

TEST_F(CompileShader, FromAFileWithAnIncludeBesideIt) {
    ID3DXBuffer* messages = nullptr;
    // The macro list has no length of its own: the pair of null pointers ends it and must stay
    // last.
    const D3DXMACRO macros[] = {{"SCALE", "3"}, {nullptr, nullptr}};
    // No include handler is given here either, but a source read from a file has a directory in
    // which its includes can be found, unlike source from memory.
    ASSERT_EQ(D3DXCompileShaderFromFileA(Fixture("scaled.vsh").c_str(), macros, nullptr, "Scaled", "vs_2_0", 0, &code_,
                                         &messages, &table_),
              S_OK)
        << (messages ? static_cast<const char*>(messages->GetBufferPointer()) : "");
    D3DXVECTOR4 offset(1, 0, 0, 0);
    ASSERT_EQ(table_->SetVector(device_, "Offset", &offset), S_OK);
    // The result is the input times SCALE plus Offset: (1,2,3,1) * 3 = (3,6,9,3), and adding
    // (1,0,0,0) gives (4,6,9,3). It therefore shows that both the macro and the constant took
    // effect.
    EXPECT_EQ(RunOnDevice({{1, 2, 3, 1}}).position, (Vec4{4, 6, 9, 3}));
}

}  // namespace
