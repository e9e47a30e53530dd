// The preprocessor: macros, conditionals and includes, checked on the token
// text it produces, and through the effect creation functions' macro and
// include arguments.
#include "effect_support.h"

#include "effect/hlsl.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace effect_test;
namespace fx = umbra::fx;

namespace {

// The preprocessed tokens joined by single spaces, or the messages on failure.
std::string Expand(const std::string& text, std::vector<fx::MacroDefinition> macros = {}) {
    fx::Diagnostics diag;
    int file = diag.AddFile("test.fx", std::make_shared<const std::string>(text));
    std::vector<fx::Token> tokens = fx::Preprocess(fx::Tokenize(text, file, diag), macros, fx::IncludeResolver{}, diag);
    if (diag.ErrorCount()) return "error: " + diag.Text();
    std::string out;
    for (const fx::Token& t : tokens)
        if (t.kind != fx::TokKind::End) out += (out.empty() ? "" : " ") + t.text;
    return out;
}

struct Case {
    const char* source;
    const char* expanded;
};

const Case kCases[] = {
    {"#define N 4\nfloat a[N];", "float a [ 4 ] ;"},
    {"#define SQ(x) ((x) * (x))\nSQ(a + 1)", "( ( a + 1 ) * ( a + 1 ) )"},
    {"#define F(a, b) b a\nF((1, 2), 3)", "3 ( 1 , 2 )"},
    {"#define A B\n#define B C\nA", "C"},
    {"#define A A + 1\nA", "A + 1"},    // no expansion inside its own expansion
    {"#define F(x) x\nF", "F"},         // a function-like name alone is left alone
    {"#define F (x) x\nF", "( x ) x"},  // space before '(' makes it object-like
    {"#define S(x) #x\nS(a + b)", "\"a + b\""},
    {"#define CAT(a, b) a ## b\nCAT(tex, 2)", "tex2"},
    {"#define X 1\n#undef X\nX", "X"},
    {"#define LONG 1 + \\\n 2\nLONG", "1 + 2"},
    {"#if 2 * 3 == 6 && !(1 > 2)\nyes\n#else\nno\n#endif", "yes"},
    {"#if (7 % 4) << 2 == 12 ? 0 : 1\nno\n#elif -1 < 0\nyes\n#else\nno\n#endif", "yes"},
    {"#define V 3\n#if V >= 2\nyes\n#endif", "yes"},
    {"#if defined(V) || defined V\nno\n#elif UNDEFINED_NAME == 0\nyes\n#endif", "yes"},
    {"#ifdef V\nno\n#else\nyes\n#endif", "yes"},
    {"#define V\n#ifndef V\nno\n#endif\n#ifdef V\nyes\n#endif", "yes"},
    {"#if 0\n#if 1\nno\n#endif\n#error skipped\n#bogus\n#else\nyes\n#endif", "yes"},
    {"#if 1\n#elif 1 / 0\n#endif\nok", "ok"},  // later branches are not evaluated
    {"#pragma pack_matrix(row_major)\nok", "ok"},
    {"# \nok", "ok"},
};

class Directives : public ::testing::TestWithParam<Case> {};

TEST_P(Directives, ExpandAsTheCPreprocessorDoes) {
    EXPECT_EQ(Expand(GetParam().source), GetParam().expanded) << GetParam().source;
}

INSTANTIATE_TEST_SUITE_P(Table, Directives, ::testing::ValuesIn(kCases));

TEST(Preprocessor, DefinitionsFromTheCallerAreMacros) {
    EXPECT_EQ(Expand("#ifdef SKIN\nBONES\n#endif", {{"SKIN", ""}, {"BONES", "4"}}), "4");
}

TEST(Preprocessor, ExpandedTokensKeepThePositionOfTheMacroUse) {
    fx::Diagnostics diag;
    std::string text = "#define P a.b\n\n   P";
    int file = diag.AddFile("t.fx", std::make_shared<const std::string>(text));
    auto tokens = fx::Preprocess(fx::Tokenize(text, file, diag), {}, fx::IncludeResolver{}, diag);
    ASSERT_EQ(tokens.size(), 4u);
    EXPECT_EQ(tokens[2].loc.line, 3);
    EXPECT_EQ(tokens[2].loc.col, 4);
}

// The include handler of the application supplies every #include.
class MemoryIncludes : public ID3DXInclude {
public:
    HRESULT Open(D3DXINCLUDE_TYPE type, LPCSTR name, LPCVOID, LPCVOID* data, UINT* bytes) override {
        opened.push_back(std::string(type == D3DXINC_SYSTEM ? "<" : "\"") + name);
        auto it = files.find(name);
        if (it == files.end()) return E_FAIL;
        *data = it->second.data();
        *bytes = static_cast<UINT>(it->second.size());
        return S_OK;
    }
    HRESULT Close(LPCVOID) override {
        ++closed;
        return S_OK;
    }
    std::map<std::string, std::string> files;
    std::vector<std::string> opened;
    int closed = 0;
};

const char* const kIncludingEffect = R"(
#include "common.fxh"
#include <system.fxh>
float4 VS(float4 p : POSITION) : POSITION { return Scale(p) * FACTOR; }
technique T { pass P { VertexShader = compile vs_1_1 VS(); } }
)";

TEST(Preprocessor, IncludesComeFromTheHandler) {
    MemoryIncludes includes;
    includes.files["common.fxh"] = "float4 Scale(float4 p) { return p * 2; }\n";
    includes.files["system.fxh"] = "#define FACTOR 3\n";
    EffectHarness h;
    ASSERT_EQ(h.Create(kIncludingEffect, nullptr, &includes), S_OK) << h.errors;
    EXPECT_EQ(includes.opened, (std::vector<std::string>{"\"common.fxh", "<system.fxh"}));
    EXPECT_EQ(includes.closed, 2);
    h.effect->Begin(nullptr, 0);
    h.begun = true;
    h.effect->Pass(0);
    EXPECT_EQ(h.Vertex({{1, 2, 3, 4}}).position, (Vec4{6, 12, 18, 24}));
}

TEST(Preprocessor, ErrorsInAnIncludedFileNameThatFile) {
    MemoryIncludes includes;
    includes.files["common.fxh"] = "\nfloat4 Scale(float4 p) { return p * missing; }\n";
    includes.files["system.fxh"] = "";
    EffectHarness h;
    EXPECT_EQ(h.Create(kIncludingEffect, nullptr, &includes), D3DXERR_INVALIDDATA);
    EXPECT_EQ(h.errors.substr(0, h.errors.find('\n')),
              "common.fxh(2,37): error X3004: undeclared identifier 'missing'");
}

TEST(Preprocessor, RecursiveIncludesStop) {
    MemoryIncludes includes;
    includes.files["self.fxh"] = "#include \"self.fxh\"\n";
    EffectHarness h;
    EXPECT_EQ(h.Create("#include \"self.fxh\"\n", nullptr, &includes), D3DXERR_INVALIDDATA);
    EXPECT_NE(h.errors.find("nested too deeply"), std::string::npos) << h.errors;
}

// Expansion is bounded whatever the input: a million tokens made by macros
// and includes together, macros nested 256 deep. Below the bounds it is the
// plain expansion.
TEST(Preprocessor, ExpansionStopsPastAMillionTokensOrNestingTooDeep) {
    auto doubling = [](int lines) {
        std::string text = "#define A0 x x\n";
        for (int i = 1; i < lines; ++i)
            text +=
                "#define A" + std::to_string(i) + " A" + std::to_string(i - 1) + " A" + std::to_string(i - 1) + "\n";
        return text + "A" + std::to_string(lines - 1) + "\n";
    };
    auto nested = [](int depth) {
        std::string text = "#define F(x) x\n";
        for (int i = 0; i < depth; ++i) text += "F(";
        return text + "1" + std::string(size_t(depth), ')') + "\n";
    };
    auto chain = [](int length) {
        std::string text;
        for (int i = 0; i < length; ++i) text += "#define B" + std::to_string(i) + " B" + std::to_string(i + 1) + "\n";
        return text + "B0\n";
    };
    const struct {
        const char* what;
        std::string source;
        const char* says;
    } cases[] = {
        {"32 doublings (2^32 tokens)", doubling(32), "macro expansion and #include make more than 1000000 tokens"},
        {"20 doublings (2^20 tokens)", doubling(20), "macro expansion and #include make more than 1000000 tokens"},
        {"arguments nested 100000 deep", nested(100000), "macro expansion and #include make more than 1000000 tokens"},
        {"arguments nested 300 deep", nested(300), "macros nested more than 256 deep"},
        {"a chain of 300 macros", chain(300), "macros nested more than 256 deep"},
    };
    for (const auto& c : cases) {
        const std::string got = Expand(c.source);
        EXPECT_EQ(got.rfind("error: ", 0), 0u) << c.what;
        EXPECT_NE(got.find(std::string("error X1509: ") + c.says), std::string::npos)
            << c.what << ": " << got.substr(0, 300);
    }
    // Below the bounds: 2^18 tokens of doubling (2^19 made on the way),
    // arguments and a chain 200 deep.
    const std::string big = Expand(doubling(18));
    EXPECT_EQ(std::count(big.begin(), big.end(), 'x'), 1 << 18);
    EXPECT_EQ(Expand(nested(200)), "1");
    EXPECT_EQ(Expand(chain(200)), "B200");
}

TEST(Preprocessor, IncludesThatMultiplyStop) {
    MemoryIncludes includes;
    // Each level includes the next one twice: 2^32 inclusions at depth 32.
    includes.files["twice.fxh"] = "#include \"twice.fxh\"\n#include \"twice.fxh\"\nfloat4 c;\n";
    EffectHarness h;
    EXPECT_EQ(h.Create("#include \"twice.fxh\"\n", nullptr, &includes), D3DXERR_INVALIDDATA);
    EXPECT_NE(h.errors.find("nested too deeply"), std::string::npos) << h.errors.substr(0, 300);
    EXPECT_LE(includes.opened.size(), 33u) << "stopped at the first way down";
    EXPECT_EQ(includes.closed, int(includes.opened.size()));
}

// Without a handler, #include resolves beside the including file.
TEST(Preprocessor, WithoutAHandlerIncludesResolveBesideTheFile) {
    auto dir = std::filesystem::temp_directory_path() / ("umbra_fx_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "lib");
    std::ofstream(dir / "main.fx") << "#include \"lib/a.fxh\"\n"
                                      "float4 VS(float4 p : POSITION) : POSITION { return p * K; }\n"
                                      "technique T { pass P { VertexShader = compile vs_1_1 VS(); } }\n";
    std::ofstream(dir / "lib" / "a.fxh") << "#include \"..\\lib\\b.fxh\"\n";  // beside a.fxh, Win32 separators
    std::ofstream(dir / "lib" / "b.fxh") << "static const float K = KVALUE;\n";
    StateDevice* device = new StateDevice;
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* errors = nullptr;
    D3DXMACRO macros[] = {{"KVALUE", "5"}, {nullptr, nullptr}};
    HRESULT hr = D3DXCreateEffectFromFileA(device, (dir / "main.fx").string().c_str(), macros, nullptr, 0, nullptr,
                                           &effect, &errors);
    EXPECT_EQ(hr, S_OK) << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    if (errors) errors->Release();
    if (effect) effect->Release();
    EXPECT_EQ(device->Release(), 0u);
    std::filesystem::remove_all(dir);
}

}  // namespace
