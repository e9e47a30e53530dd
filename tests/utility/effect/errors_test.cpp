// Bad programs fail with D3DXERR_INVALIDDATA and a message a person can act
// on: "file(line,col): error X####: text", followed by the line and a caret.
#include "effect_support.h"

using namespace effect_test;

namespace {

// One row of the table below. The source is passed on as a NUL-terminated string, so a row cannot
// hold an embedded NUL.
struct BadProgram {
    const char* source;
    const char* message;  // the first line of the error text
};

#define VS_TECHNIQUE(profile) "\ntechnique T { pass P { VertexShader = compile " profile " VS(); } }"

// Each message is compared in full, so rewording a diagnostic or shifting the source by one
// character breaks its row. Lines and columns count from 1: in the second row 51 characters
// precede the 'q', hence (1,52). A missing ';' is reported at the token found in its place, which
// may be on the next line. Rows whose error depends on a profile or entry point carry a technique;
// the others must fail without one.
const BadProgram kBadPrograms[] = {
    {"float4 a\nfloat4 b;", "memory(2,1): error X3000: syntax error: expected ';' before 'float4'"},
    {"float4 VS(float4 p : POSITION) : POSITION { return q; }", "memory(1,52): error X3004: undeclared identifier 'q'"},
    {"float4 VS(float4 p : POSITION) : POSITION { return float4(dot(p), 0, 0, 1); }",
     "memory(1,59): error X3014: intrinsic 'dot' takes 2 arguments, got 1"},
    {"float4 VS(float4 p : POSITION) : POSITION { return mul(p, 2, 3); }",
     "memory(1,52): error X3014: intrinsic 'mul' takes 2 arguments, got 3"},
    {"struct S { float a; };\nfloat4 VS(float4 p : POSITION) : POSITION { S s; float4 x = s; return x; }",
     "memory(2,61): error X3017: cannot implicitly convert from 'S' to 'float4' in the initializer of 'x'"},
    {"float4 VS(float4 p : POSITION) : POSITION {\n  return p.xq;\n}",
     "memory(2,11): error X3018: invalid subscript 'xq' of 'float4'"},
    {"float4 W;\nfloat4 VS(float4 p : POSITION) : POSITION { W = p; return p; }",
     "memory(2,45): error X3025: l-value specifies const object 'W'"},
    {"float4 VS(float4 p : POSITION) : POSITION { const float k = 1; k = 2; return p; }",
     "memory(1,64): error X3025: l-value specifies const object 'k'"},
    {"technique T { pass P { Foo = 1; } }", "memory(1,24): error X3050: unknown state 'Foo'"},
    {"technique T { pass P { CullMode = Sideways; } }",
     "memory(1,35): error X3050: invalid value for state 'CullMode'"},
    {"technique T { pass P { VertexShader = compile vs_1_1 Nope(); } }",
     "memory(1,54): error X3501: entrypoint 'Nope' not found"},
    // Pixel shaders 1.x are checked, then refused by name; a profile makes one kind of shader.
    {"float4 PS(float4 c : COLOR0) : COLOR { return c; }\ntechnique T { pass P { PixelShader = compile ps_1_4 PS(); } "
     "}",
     "memory(2,38): error X3506: profile 'ps_1_4' is not supported: the device runs vertex shaders 1.1 to 3.0 and "
     "pixel shaders 2.0 to 3.0"},
    {"float4 VS(float4 p : POSITION) : POSITION { return p; }" VS_TECHNIQUE("ps_3_0"),
     "memory(2,39): error X3506: profile 'ps_3_0' does not make a vertex shader"},
    {"float4 PS(float4 c : COLOR0) : COLOR { return undefinedThing; }\ntechnique T { pass P { PixelShader = compile "
     "ps_2_0 PS(); } }",
     "memory(1,47): error X3004: undeclared identifier 'undefinedThing'"},
    {"float4 VS(float4 p : POSITION) : COLOR0 { return p; }" VS_TECHNIQUE("vs_1_1"),
     "memory(1,8): error X4502: vertex shader 'VS' must write an output with semantic POSITION"},
    {"float4 VS(float4 p) : POSITION { return p; }" VS_TECHNIQUE("vs_1_1"),
     "memory(1,18): error X4502: parameter 'p' of entry point 'VS' has no semantic and no value in the compile "
     "expression"},
    {"float4 VS(float4 p : POSITION) : POSITION {\n  float4 s = 0;\n  for (int i = 0; i < p.x; i++) s += p;\n  return "
     "s;\n}" VS_TECHNIQUE("vs_1_1"),
     "memory(3,21): error X3011: loop condition must be known at compile time in vs_1_1, or be 'i < Count' for an "
     "int uniform Count (vs_2_0, ps_2_a and the 3.0 profiles), counting i up from 0 by 1; vs_3_0 and ps_3_0 also run "
     "loops whose condition is known only when they run"},
    {"int N;\nfloat4 VS(float4 p : POSITION) : POSITION {\n  for (int i = 0; i < N; i++) p.x += 1;\n  return "
     "p;\n}" VS_TECHNIQUE("vs_1_1"),
     "memory(3,21): error X3011: a loop counted by the uniform 'N' needs vs_2_0: vertex shaders 1.1 have no loop "
     "instructions"},
    {"int N;\nfloat4 VS(float4 p : POSITION) : POSITION {\n  for (int i = 0; i < N; i++) { if (p.x > 3) break; p.x "
     "+= 1; }\n  return p;\n}" VS_TECHNIQUE("vs_2_0"),
     "memory(3,3): error X3600: return, break or continue cannot leave a loop counted by the uniform 'N'"},
    {"float4 A[100];\nfloat4 VS(float4 p : POSITION) : POSITION { return A[99] + A[0]; }" VS_TECHNIQUE("vs_1_1"),
     "memory(3,54): error X5001: the shader needs 100 constant registers, more than the 96 of vs_1_1"},
    {"float4x4 M;\nfloat4 VS(float4 p : POSITION) : POSITION { return M[5]; }" VS_TECHNIQUE("vs_1_1"),
     "memory(2,54): error X3018: index 5 is out of bounds (size 4)"},
    {"float4 F(float4 p) { if (p.x > 0) return p; }\nfloat4 VS(float4 p : POSITION) : POSITION { return F(p); "
     "}" VS_TECHNIQUE("vs_1_1"),
     "memory(1,22): error X3080: one side of this 'if' returns and the other does not reach a return"},
    {"float4 VS(float4 p : POSITION) : POSITION { return noise(p); }" VS_TECHNIQUE("vs_2_0"),
     "memory(1,52): error X3600: intrinsic 'noise' works in texture shaders only, not in vertex shaders"},
    {"#if 1\n#error stop here\n#endif", "memory(2,1): error X1503: #error stop here"},
    {"#ifdef X\nfloat4 a;\n", "memory(1,1): error X1504: #if without a matching #endif"},
    {"#define F(a, b) a + b\nfloat x = F(1);", "memory(2,11): error X1506: macro 'F' takes 2 arguments, not 1"},
    {"#if 1 +\n#endif", "memory(1,2): error X1505: #if expression ends too early"},
    {"#include \"missing.fxh\"", "memory(1,1): error X1507: cannot open include file 'missing.fxh'"},
    {"float4 a; /* never closed", "memory(1,11): error X3000: unterminated comment"},
    {"float4 a = 1 \x01 2;", "memory(1,14): error X3000: invalid character in source"},
};

// Adds nothing to the gtest base; it only carries the row that GetParam returns.
class BadPrograms : public ::testing::TestWithParam<BadProgram> {};

TEST_P(BadPrograms, FailWithAPositionedMessage) {
    // A new harness for each row, so no device or message is carried over from another.
    EffectHarness h;
    EXPECT_EQ(h.Create(GetParam().source), D3DXERR_INVALIDDATA);
    // With no effect to release, the harness destructor checks only that the failed compile left
    // no reference to the device.
    EXPECT_EQ(h.effect, nullptr);
    // Only the first line is compared, because the quoted source and the caret follow it. Without
    // a newline, find returns npos and substr keeps the whole text.
    std::string first = h.errors.substr(0, h.errors.find('\n'));
    EXPECT_EQ(first, GetParam().message) << h.errors;
}

// Makes one test per table row, so a new row needs no other change and a failing one does not stop
// the rest.
INSTANTIATE_TEST_SUITE_P(Table, BadPrograms, ::testing::ValuesIn(kBadPrograms));

TEST(Errors, TheQuotedLineCarriesACaretUnderTheColumn) {
    EffectHarness h;
    // A tab counts as one column: the tab is column 1, "return" takes 2 to 7, and the '.' is at
    // 10.
    h.Create("float4 VS(float4 p : POSITION) : POSITION {\n\treturn p.xq;\n}");
    // The source line is quoted behind four spaces, and the caret line repeats its tab instead of
    // replacing it with spaces. The eight spaces after that tab fill columns 2 to 9, so the caret
    // stays under column 10 at any tab width.
    EXPECT_EQ(h.errors,
              "memory(2,10): error X3018: invalid subscript 'xq' of 'float4'\n"
              "    \treturn p.xq;\n"
              "    \t        ^\n");
}

TEST(Errors, SourceEndsAtATerminatingNul) {
    EffectHarness h;
    std::string source = "float4 a;\ntechnique T { pass P { } }";
    // The string's size now includes the NUL, and Create passes that size on, so the compiler sees
    // the NUL as part of the source. It must take it as the end, not as an invalid character like
    // the \x01 in the table.
    source.push_back('\0');
    EXPECT_EQ(h.Create(source), S_OK) << h.errors;
}

TEST(Errors, SeveralMistakesAreReportedInOneRun) {
    EffectHarness h;
    // Two semicolons are missing, and each is noticed at the start of the following line. The
    // parser has to recover after the first error to reach the second, which is why both (2,1) and
    // (3,1) are looked for.
    h.Create("float4 a\nfloat4 b\nfloat4 c;");
    EXPECT_NE(h.errors.find("memory(2,1)"), std::string::npos) << h.errors;
    EXPECT_NE(h.errors.find("memory(3,1)"), std::string::npos) << h.errors;
}

// Inputs no person writes, as a fuzzer makes them: each fails with a message,
// in bounded time and stack.
TEST(Errors, PathologicalProgramsFailCleanly) {
    // Builds the long inputs by repetition, so that the table can state their size instead of
    // their text.
    auto repeat = [](const std::string& s, int n) {
        std::string r;
        for (int i = 0; i < n; ++i) r += s;
        return r;
    };
    // Holds a std::string because these sources are put together at run time. The message is a
    // fragment to be found anywhere in the error text, not a whole line as in the table above.
    struct Case {
        std::string source;
        const char* message;
    };
    std::string calls = "float f0(float x) { return x; }\n";
    // Each function calls the one before it twice, so the work doubles at every step: f1 makes 2
    // calls of f0, f2 makes 4, and f39 makes 2^39. The source itself stays at about forty short
    // lines.
    for (int i = 1; i < 40; ++i)  // 2^40 calls if inlined naively
        calls += "float f" + std::to_string(i) + "(float x) { return f" + std::to_string(i - 1) + "(x) + f" +
                 std::to_string(i - 1) + "(x); }\n";
    // The technique is needed so that the entry point is compiled and the chain of calls is
    // expanded.
    calls += "float4 VS(float4 p : POSITION) : POSITION { return f39(p.x); }" VS_TECHNIQUE("vs_1_1");
    // Each case aims at a separate limit: nesting of parentheses, assignments, blocks and #if
    // expressions; the length of a flat operator chain; recursion, here g calling f and f calling
    // g; the total size after inlining; and the number of loop iterations. The sizes lie far
    // beyond the limits, as with 100000 iterations against 1024, so a modest change to a limit
    // leaves the outcome the same.
    const Case cases[] = {
        {"float a = " + repeat("(", 5000) + "1" + repeat(")", 5000) + ";", "nested too deeply"},
        {"float a = 1" + repeat(" + 1", 50000) + ";", "too many operators in a row"},
        {"float a = " + repeat("b = ", 50000) + "1;", "nested too deeply"},
        {"float4 VS(float4 p : POSITION) : POSITION {" + repeat("{", 5000) + repeat("}", 5000) + " return p; }",
         "nested too deeply"},
        {"#if " + repeat("(", 5000) + "1" + repeat(")", 5000) + "\n#endif", "nested too deeply"},
        {"float f(float x);\nfloat g(float x) { return f(x); }\nfloat f(float x) { return g(x); }\n"
         "float4 VS(float4 p : POSITION) : POSITION { return g(p.x); }" VS_TECHNIQUE("vs_1_1"),
         "recursive call of"},
        {calls, "far too long"},
        {"float4 VS(float4 p : POSITION) : POSITION { for (int i = 0; i < 100000; i++) p.x += 1; return p; "
         "}" VS_TECHNIQUE("vs_1_1"),
         "more than 1024 times"},
    };
    for (const Case& c : cases) {
        EffectHarness h;
        // Getting a result at all is part of the check, since running out of stack would end the
        // whole test program.
        EXPECT_EQ(h.Create(c.source), D3DXERR_INVALIDDATA);
        // The output is cut to 300 characters because an error quotes its source line, and some of
        // these lines run to about 200000 characters.
        EXPECT_NE(h.errors.find(c.message), std::string::npos) << h.errors.substr(0, 300);
    }
}

}  // namespace
