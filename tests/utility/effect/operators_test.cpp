// Every operator on every operand type. What HLSL allows compiles and gives
// its component-wise result on the device's interpreter; what the compiler
// does not take fails with one error that names the operator and the types
// (X3020, type mismatch; X3600 for integer bitwise operators, which vertex
// shaders 1.1 and 2.0 lack) and nothing else, whatever uses the result.
#include "effect_support.h"

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

using namespace effect_test;

namespace {

enum class Base { Float, Int, Bool, Other };

struct Operand {
    const char* name;
    Base base;
    int rows, cols;  // a scalar is 1 x 1, a vector 1 x n
    bool matrix = false;
    int Size() const { return rows * cols; }
    bool Numeric() const { return base != Base::Other; }
};

const Operand kTypes[] = {
    {"float", Base::Float, 1, 1},
    {"int", Base::Int, 1, 1},
    {"bool", Base::Bool, 1, 1},
    {"float2", Base::Float, 1, 2},
    {"float3", Base::Float, 1, 3},
    {"float4", Base::Float, 1, 4},
    {"int3", Base::Int, 1, 3},
    {"bool4", Base::Bool, 1, 4},
    {"float2x2", Base::Float, 2, 2, true},
    {"float3x3", Base::Float, 3, 3, true},
    {"float4x4", Base::Float, 4, 4, true},
    {"float4x3", Base::Float, 4, 3, true},
    {"float3x4", Base::Float, 3, 4, true},
    {"bool2x2", Base::Bool, 2, 2, true},
    {"int2x3", Base::Int, 2, 3, true},
};

// Operands that no operator takes.
const Operand kOthers[] = {{"S", Base::Other, 1, 1}, {"float[2]", Base::Other, 1, 1}, {"sampler", Base::Other, 1, 1}};

bool Is(const Operand& t, const char* name) { return std::string(t.name) == name; }

// The operands' values, component by component (row-major).
float ValueOf(Base base, int operand, int i) {
    if (base == Base::Bool) return operand == 0 ? float(i % 2 == 0) : float(i % 3 != 2);
    const float whole = operand == 0 ? float(i % 5 + 1) : float(i * 3 % 4 + 1);
    return base == Base::Float && operand == 0 ? whole + 0.5f : whole;
}

std::string Literal(Base base, int operand, int i) {
    if (base == Base::Bool) return ValueOf(base, operand, i) != 0 ? "true" : "false";
    return std::to_string(ValueOf(base, operand, i));
}

// Operand `operand` as a uniform with its value for a default (the compiler
// cannot know it: the application may set another), and a local copy of it
// named `name` (samplers are the globals s0 and s1).
std::string Declare(const Operand& t, const std::string& name, int operand, std::string* global) {
    if (Is(t, "S")) return "S " + name + "; " + name + ".f = p.x;";
    if (Is(t, "float[2]")) return "float " + name + "[2] = {p.x, p.y};";
    if (Is(t, "sampler")) return "";
    std::string args;
    for (int i = 0; i < t.Size(); ++i) args += (i ? ", " : "") + Literal(t.base, operand, i);
    *global += std::string(t.name) + " g" + name + " = " + t.name + "(" + args + ");\n";
    return std::string(t.name) + " " + name + " = g" + name + ";";
}

// The type of a numeric result.
struct Result {
    Base base;
    int rows, cols;
    bool matrix;
};

std::string TypeName(const Result& r) {
    const std::string base = r.base == Base::Float ? "float" : r.base == Base::Int ? "int" : "bool";
    if (r.matrix) return base + std::to_string(r.rows) + "x" + std::to_string(r.cols);
    return r.cols == 1 ? base : base + std::to_string(r.cols);
}

// The shader: the operands, the expression into a local of the result's
// type, each row of it written to a texture coordinate, and the result once
// more through an intrinsic (where the crash of !matrix in mul was).
std::string Program(const Operand& a, const Operand* b, const std::string& expression, const Result& r) {
    std::string globals = "struct S { float f; };\nsampler s0; sampler s1;\n";
    globals +=
        "struct Out { float4 p : POSITION; float4 t0 : TEXCOORD0; float4 t1 : TEXCOORD1; float4 t2 : "
        "TEXCOORD2; float4 t3 : TEXCOORD3; float4 t4 : TEXCOORD4; };\n";
    std::string s = "Out VS(float4 p : POSITION) {\n  " + Declare(a, "a", 0, &globals) + "\n";
    if (b) s += "  " + Declare(*b, "b", 1, &globals) + "\n";
    s += "  " + TypeName(r) + " r = " + expression + ";\n  Out o = (Out)0;\n  o.p = p;\n";
    const std::string pad[] = {"", ", 0, 0, 0", ", 0, 0", ", 0"};
    for (int row = 0; row < r.rows; ++row) {
        const std::string v = r.matrix ? "r[" + std::to_string(row) + "]" : "r";
        s += "  o.t" + std::to_string(row) + " = float4(" + v + pad[r.cols % 4] + ");\n";
    }
    s += r.matrix ? "  o.t4 = float4(mul(r, (float" + std::to_string(r.cols) + ")1)" + pad[r.rows % 4] + ");\n"
                  : "  o.t4 = float4(max(r, r)" + pad[r.cols % 4] + ");\n";
    s += "  return o;\n}\n";
    return WithTechnique(globals + s, "VS", "vs_2_0");
}

int ErrorCount(const std::string& text) {
    int n = 0;
    for (size_t at = text.find(": error X"); at != std::string::npos; at = text.find(": error X", at + 1)) ++n;
    return n;
}

void ExpectOneError(const std::string& what, const std::string& source, const char* code, const std::string& says) {
    EffectHarness h;
    EXPECT_EQ(h.Create(source), D3DXERR_INVALIDDATA) << what;
    EXPECT_EQ(ErrorCount(h.errors), 1) << what << "\n" << h.errors;
    EXPECT_NE(h.errors.find(std::string("error ") + code + ": " + says), std::string::npos)
        << what << " should say \"" << code << ": " << says << "\"\n"
        << h.errors;
}

// Compiles, runs for the input (0, 0, 0, 1) and compares each component of
// the result (row-major; nullopt where the value is undefined).
void ExpectValues(const std::string& what, const std::string& source, const Result& r,
                  const std::vector<std::optional<float>>& want) {
    EffectHarness h;
    ASSERT_EQ(h.Create(source), S_OK) << what << "\n" << h.errors << "\n" << source;
    ASSERT_EQ(h.effect->Begin(nullptr, 0), S_OK);
    h.begun = true;
    ASSERT_EQ(h.effect->Pass(0), S_OK);
    const VertexRun run = h.Vertex({{0, 0, 0, 1}});
    for (int row = 0; row < r.rows; ++row)
        for (int c = 0; c < r.cols; ++c) {
            const std::optional<float>& w = want[size_t(row * r.cols + c)];
            if (w) {
                EXPECT_NEAR(run.texcoord[size_t(row)][size_t(c)], *w, 1e-4f)
                    << what << ": component " << row << "," << c << "\n"
                    << source;
            }
        }
}

float Truth(float v) { return v != 0 ? 1.f : 0.f; }

// The base of an operator's result from its operand; nullopt for an operand
// it does not take.
using ResultBase = std::optional<Base> (*)(const Operand&);

std::optional<Base> Arithmetic(const Operand& t) {
    if (!t.Numeric()) return std::nullopt;
    return t.base == Base::Bool ? Base::Int : t.base;
}

std::optional<Base> Stepping(const Operand& t) {
    if (!t.Numeric() || t.base == Base::Bool) return std::nullopt;
    return t.base;
}

std::optional<Base> Logical(const Operand& t) {
    if (!t.Numeric()) return std::nullopt;
    return Base::Bool;
}

struct UnaryOp {
    const char* op;
    const char* expression;
    ResultBase resultBase;
    float (*value)(float);
};

const UnaryOp kUnary[] = {
    {"-", "-ga", Arithmetic, [](float a) { return -a; }},
    {"+", "+ga", Arithmetic, [](float a) { return a; }},
    {"!", "!ga", Logical, [](float a) { return a == 0 ? 1.f : 0.f; }},
    {"++", "++a", Stepping, [](float a) { return a + 1; }},
    {"--", "--a", Stepping, [](float a) { return a - 1; }},
    {"++", "a++", Stepping, [](float a) { return a; }},
    {"--", "a--", Stepping, [](float a) { return a; }},
};

TEST(Operators, EveryUnaryOperatorOnEveryOperandType) {
    for (const UnaryOp& u : kUnary) {
        for (const Operand& t : kTypes) {
            const std::string what = std::string(u.expression) + " on " + t.name;
            const std::optional<Base> base = u.resultBase(t);
            const Result r{base.value_or(t.base), t.rows, t.cols, t.matrix};
            const std::string source = Program(t, nullptr, u.expression, r);
            if (!base) {
                ExpectOneError(what, source, "X3020", std::string("type mismatch: operator '") + u.op + "'");
                continue;
            }
            std::vector<std::optional<float>> want;
            for (int i = 0; i < t.Size(); ++i) {
                const float v = u.value(ValueOf(t.base, 0, i));
                want.push_back(*base == Base::Bool ? Truth(v) : v);
            }
            ExpectValues(what, source, r, want);
        }
        for (const Operand& t : kOthers) {
            std::string expression = u.expression;
            // The one operand, named as this type's source has it.
            const std::string name = Is(t, "sampler") ? "s0" : "a";
            const size_t global = expression.find("ga");
            if (global != std::string::npos)
                expression.replace(global, 2, name);
            else
                expression.replace(expression.find('a'), 1, name);
            ExpectOneError(std::string(u.expression) + " on " + t.name,
                           Program(t, nullptr, expression, Result{Base::Float, 1, 1, false}), "X3020",
                           std::string("type mismatch: operator '") + u.op + "'");
        }
    }
    // ~ takes integers only, and vertex shaders 1.1 and 2.0 have none.
    for (const Operand& t : kTypes) {
        const Result r{t.base, t.rows, t.cols, t.matrix};
        const std::string what = std::string("~a on ") + t.name;
        if (t.base == Base::Int)
            ExpectOneError(what, Program(t, nullptr, "~a", r), "X3600", "bitwise operator");
        else
            ExpectOneError(what, Program(t, nullptr, "~a", r), "X3020", "type mismatch: operator '~'");
    }
}

struct BinaryOp {
    const char* op;
    enum Kind { kArithmetic, kCompare, kLogical, kBitwise, kCompound } kind;
    float (*value)(float, float, Base);  // in the common base
};

float Divide(float a, float b, Base base) { return base == Base::Float ? a / b : std::trunc(a / b); }
float Remainder(float a, float b, Base) { return std::fmod(a, b); }

const BinaryOp kBinary[] = {
    {"+", BinaryOp::kArithmetic, [](float a, float b, Base) { return a + b; }},
    {"-", BinaryOp::kArithmetic, [](float a, float b, Base) { return a - b; }},
    {"*", BinaryOp::kArithmetic, [](float a, float b, Base) { return a * b; }},
    {"/", BinaryOp::kArithmetic, Divide},
    {"%", BinaryOp::kArithmetic, Remainder},
    {"<", BinaryOp::kCompare, [](float a, float b, Base) { return float(a < b); }},
    {">", BinaryOp::kCompare, [](float a, float b, Base) { return float(a > b); }},
    {"<=", BinaryOp::kCompare, [](float a, float b, Base) { return float(a <= b); }},
    {">=", BinaryOp::kCompare, [](float a, float b, Base) { return float(a >= b); }},
    {"==", BinaryOp::kCompare, [](float a, float b, Base) { return float(a == b); }},
    {"!=", BinaryOp::kCompare, [](float a, float b, Base) { return float(a != b); }},
    {"&&", BinaryOp::kLogical, [](float a, float b, Base) { return float(a != 0 && b != 0); }},
    {"||", BinaryOp::kLogical, [](float a, float b, Base) { return float(a != 0 || b != 0); }},
    {"&", BinaryOp::kBitwise, nullptr},
    {"|", BinaryOp::kBitwise, nullptr},
    {"^", BinaryOp::kBitwise, nullptr},
    {"<<", BinaryOp::kBitwise, nullptr},
    {">>", BinaryOp::kBitwise, nullptr},
    {"+=", BinaryOp::kCompound, [](float a, float b, Base) { return a + b; }},
    {"-=", BinaryOp::kCompound, [](float a, float b, Base) { return a - b; }},
    {"*=", BinaryOp::kCompound, [](float a, float b, Base) { return a * b; }},
    {"/=", BinaryOp::kCompound, Divide},
    {"%=", BinaryOp::kCompound, Remainder},
};

// Each type with itself, and the mixtures HLSL defines (a scalar with
// anything, vectors and matrices cut to the smaller) or refuses (a vector
// with a matrix).
std::vector<std::pair<Operand, Operand>> Pairs() {
    std::vector<std::pair<Operand, Operand>> pairs;
    for (const Operand& t : kTypes) pairs.push_back({t, t});
    const Operand &f = kTypes[0], &i = kTypes[1], &f3 = kTypes[4], &f4 = kTypes[5], &b4 = kTypes[7], &m2 = kTypes[8],
                  &m3 = kTypes[9], &m4 = kTypes[10];
    for (const auto& p : {std::pair{f, m4}, std::pair{m3, i}, std::pair{f3, f4}, std::pair{f4, b4}, std::pair{m2, m3},
                          std::pair{f4, m4}, std::pair{m3, f3}})
        pairs.push_back(p);
    return pairs;
}

std::optional<Result> Common(const Operand& a, const Operand& b) {
    const Base base = a.base == Base::Float || b.base == Base::Float ? Base::Float
                      : a.base == Base::Int || b.base == Base::Int   ? Base::Int
                                                                     : Base::Bool;
    if (a.Size() == 1) return Result{base, b.rows, b.cols, b.matrix};
    if (b.Size() == 1) return Result{base, a.rows, a.cols, a.matrix};
    if (a.matrix != b.matrix) return std::nullopt;
    return Result{base, std::min(a.rows, b.rows), std::min(a.cols, b.cols), a.matrix};
}

// An operand's value at a row and column of the result: a scalar's
// everywhere, otherwise the same place in its own layout.
float At(const Operand& t, int operand, int row, int c) {
    return ValueOf(t.base, operand, t.Size() == 1 ? 0 : row * t.cols + c);
}

TEST(Operators, EveryBinaryOperatorOnEveryPairOfOperandTypes) {
    for (const BinaryOp& op : kBinary) {
        const std::string o = op.op;
        for (const auto& [a, b] : Pairs()) {
            const std::string what = "a " + o + " b on " + a.name + " and " + b.name;
            const std::string expression = op.kind == BinaryOp::kCompound ? "(a " + o + " gb)" : "ga " + o + " gb";
            const std::optional<Result> common = Common(a, b);
            Result r = common.value_or(Result{Base::Float, 1, 1, false});
            if (op.kind == BinaryOp::kCompare || op.kind == BinaryOp::kLogical) r.base = Base::Bool;
            if (op.kind == BinaryOp::kArithmetic && r.base == Base::Bool) r.base = Base::Int;
            // A compound assignment has its left side's type.
            if (op.kind == BinaryOp::kCompound) r = {a.base, a.rows, a.cols, a.matrix};
            const std::string source = Program(a, &b, expression, r);
            if (op.kind == BinaryOp::kBitwise) {
                const bool integers = a.base == Base::Int && b.base == Base::Int && common;
                ExpectOneError(what, source, integers ? "X3600" : "X3020",
                               integers ? "bitwise operator" : "type mismatch: operator '" + o + "'");
                continue;
            }
            if (!common) {
                ExpectOneError(what, source, "X3020", "type mismatch: operator '" + o + "'");
                continue;
            }
            // In the common base (bool as int); a compound assignment then
            // converts to its left side, cut to its shape.
            const Base math = common->base == Base::Bool ? Base::Int : common->base;
            const bool divides = o == "/" || o == "%" || o == "/=" || o == "%=";
            std::vector<std::optional<float>> want;
            for (int row = 0; row < r.rows; ++row)
                for (int c = 0; c < r.cols; ++c) {
                    const float x = At(a, 0, row, c), y = At(b, 1, row, c);
                    if (divides && y == 0) {
                        want.push_back(std::nullopt);
                        continue;
                    }
                    float v = op.value(x, y, math);
                    if (op.kind == BinaryOp::kCompound && a.base == Base::Int) v = std::trunc(v);
                    want.push_back(r.base == Base::Bool ? Truth(v) : v);
                }
            ExpectValues(what, source, r, want);
        }
        for (const Operand& t : kOthers) {
            std::string expression = Is(t, "sampler") ? "s0 " + o + " s1" : "a " + o + " b";
            if (op.kind == BinaryOp::kCompound) expression = "(" + expression + ")";
            // A sampler is a constant: assigning to it is the first fault.
            const bool constant = op.kind == BinaryOp::kCompound && Is(t, "sampler");
            ExpectOneError("a " + o + " b on " + t.name, Program(t, &t, expression, Result{Base::Float, 1, 1, false}),
                           constant ? "X3025" : "X3020",
                           constant ? "l-value specifies const object" : "type mismatch: operator '" + o + "'");
        }
    }
}

// c ? a : b with a scalar condition picks one side whole; with a condition
// of the branches' shape it picks per component.
TEST(Operators, TheConditionalOperatorOnEveryOperandType) {
    for (const Operand& t : kTypes) {
        const Result r{t.base, t.rows, t.cols, t.matrix};
        std::vector<std::optional<float>> whole, perComponent;
        for (int i = 0; i < t.Size(); ++i) {
            const float a = ValueOf(t.base, 0, i), b = ValueOf(t.base, 1, i);
            whole.push_back(a);
            perComponent.push_back(a != 0 ? a : b);
        }
        ExpectValues(std::string("p.w > 0 ? a : b on ") + t.name, Program(t, &t, "p.w > 0 ? ga : gb", r), r, whole);
        ExpectValues(std::string("a ? a : b on ") + t.name, Program(t, &t, "ga ? ga : gb", r), r, perComponent);
    }
    for (const Operand& t : kOthers) {
        if (Is(t, "sampler")) continue;
        ExpectOneError(std::string("a ? p.x : p.y on ") + t.name,
                       Program(t, nullptr, "a ? p.x : p.y", Result{Base::Float, 1, 1, false}), "X3020",
                       "type mismatch: operator '?:'");
    }
}

// The fault that led here: !M as mul's matrix crashed the compiler.
TEST(Operators, NotOfAMatrixInsideMulIsTheMatrixOfItsZeroes) {
    EffectHarness h;
    h.Start(WithTechnique("float4x4 M;\nfloat4 VS(float4 p : POSITION) : POSITION { return mul(p, !M); }"));
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    ASSERT_EQ(h.effect->SetMatrix("M", &identity), S_OK);
    h.effect->CommitChanges();
    // !identity is 1 off the diagonal: each output is the sum of the other inputs.
    const Vec4 got = h.Vertex({{1, 2, 3, 4}}).position;
    const Vec4 want = {9, 8, 7, 6};
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[size_t(k)], want[size_t(k)], 1e-5f) << k;
}

}  // namespace
