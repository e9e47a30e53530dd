// The type checker: binds every name to its declaration, gives every
// expression its type, picks the intrinsic or function a call means, reads
// swizzles and struct members, and rejects what the language does not allow
// (unknown names, wrong argument counts, impossible conversions, writes to
// constants). It runs over every function, including those no pass compiles,
// so pixel shaders are checked even though no shader is made of them.
#include "effect/hlsl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace umbra::fx {

namespace {

// One row per built-in function. CheckCall matches a call's name against name, and CheckIntrinsic
// accepts an argument count from minArgs to maxArgs, both included.
struct IntrinsicInfo {
    const char* name;
    Intrinsic id;
    int minArgs, maxArgs;
};

// CheckCall searches this table from the top and before the user's functions, so a call by one of
// these names means the intrinsic even if a function of that name is declared. Each row has equal
// minimum and maximum counts, and the argument count message prints just the minimum, so a row
// with a real range would need that message changed. CheckIntrinsic also reads the first argument
// without a test, which relies on no row allowing zero arguments.
const IntrinsicInfo kIntrinsics[] = {
    {"mul", Intrinsic::Mul, 2, 2},
    {"dot", Intrinsic::Dot, 2, 2},
    {"cross", Intrinsic::Cross, 2, 2},
    {"normalize", Intrinsic::Normalize, 1, 1},
    {"length", Intrinsic::Length, 1, 1},
    {"distance", Intrinsic::Distance, 2, 2},
    {"min", Intrinsic::Min, 2, 2},
    {"max", Intrinsic::Max, 2, 2},
    {"clamp", Intrinsic::Clamp, 3, 3},
    {"saturate", Intrinsic::Saturate, 1, 1},
    {"abs", Intrinsic::Abs, 1, 1},
    {"sign", Intrinsic::Sign, 1, 1},
    {"step", Intrinsic::Step, 2, 2},
    {"lerp", Intrinsic::Lerp, 3, 3},
    {"rsqrt", Intrinsic::Rsqrt, 1, 1},
    {"sqrt", Intrinsic::Sqrt, 1, 1},
    {"pow", Intrinsic::Pow, 2, 2},
    {"exp", Intrinsic::Exp, 1, 1},
    {"log", Intrinsic::Log, 1, 1},
    {"exp2", Intrinsic::Exp2, 1, 1},
    {"log2", Intrinsic::Log2, 1, 1},
    {"frac", Intrinsic::Frac, 1, 1},
    {"floor", Intrinsic::Floor, 1, 1},
    {"ceil", Intrinsic::Ceil, 1, 1},
    {"reflect", Intrinsic::Reflect, 2, 2},
    {"lit", Intrinsic::Lit, 3, 3},
    {"sin", Intrinsic::Sin, 1, 1},
    {"cos", Intrinsic::Cos, 1, 1},
    {"transpose", Intrinsic::Transpose, 1, 1},
    {"any", Intrinsic::Any, 1, 1},
    {"all", Intrinsic::All, 1, 1},
    {"tex2D", Intrinsic::Tex2D, 2, 2},
    {"tex2Dproj", Intrinsic::Tex2Dproj, 2, 2},
    {"texCUBE", Intrinsic::TexCube, 2, 2},
    {"fmod", Intrinsic::Fmod, 2, 2},
    {"smoothstep", Intrinsic::Smoothstep, 3, 3},
    {"dst", Intrinsic::Dst, 2, 2},
    {"round", Intrinsic::Round, 1, 1},
    {"sincos", Intrinsic::SinCos, 3, 3},
    {"tan", Intrinsic::Tan, 1, 1},
    {"asin", Intrinsic::Asin, 1, 1},
    {"acos", Intrinsic::Acos, 1, 1},
    {"atan", Intrinsic::Atan, 1, 1},
    {"atan2", Intrinsic::Atan2, 2, 2},
    {"refract", Intrinsic::Refract, 3, 3},
    {"determinant", Intrinsic::Determinant, 1, 1},
    {"degrees", Intrinsic::Degrees, 1, 1},
    {"radians", Intrinsic::Radians, 1, 1},
    {"faceforward", Intrinsic::FaceForward, 3, 3},
    {"D3DCOLORtoUBYTE4", Intrinsic::ColorToUbyte4, 1, 1},
    {"noise", Intrinsic::Noise, 1, 1},
    {"tex1D", Intrinsic::Tex1D, 2, 2},
    {"tex2Dlod", Intrinsic::Tex2Dlod, 2, 2},
    {"tex2Dbias", Intrinsic::Tex2Dbias, 2, 2},
    {"tex2Dgrad", Intrinsic::Tex2Dgrad, 4, 4},
    {"tex3D", Intrinsic::Tex3D, 2, 2},
    {"tex3Dproj", Intrinsic::Tex3Dproj, 2, 2},
    {"tex3Dlod", Intrinsic::Tex3Dlod, 2, 2},
    {"tex3Dbias", Intrinsic::Tex3Dbias, 2, 2},
    {"texCUBEproj", Intrinsic::TexCubeProj, 2, 2},
    {"texCUBElod", Intrinsic::TexCubeLod, 2, 2},
    {"texCUBEbias", Intrinsic::TexCubeBias, 2, 2},
    {"clip", Intrinsic::Clip, 1, 1},
    {"ddx", Intrinsic::Ddx, 1, 1},
    {"ddy", Intrinsic::Ddy, 1, 1},
};

// Orders the base types for promotion: Bool below Int, and everything else together at 2. Callers
// ask this for numeric types, as the rank of a sampler or struct has no meaning.
int Rank(BaseType b) { return b == BaseType::Bool ? 0 : b == BaseType::Int ? 1 : 2; }

// On equal rank the left operand's base wins, so Int with Bool gives Int from either side, while
// two different bases of rank 2 give the left one.
BaseType HigherBase(BaseType a, BaseType b) { return Rank(a) >= Rank(b) ? a : b; }

// The type of a componentwise operation on a and b, or nullopt if they do not combine.
std::optional<Type> Combine(const Type& a, const Type& b) {
    // Samplers, strings, structs and the like never combine. Callers turn the nullopt into their
    // own error message.
    if (!a.IsNumeric() || !b.IsNumeric()) return std::nullopt;
    BaseType base = HigherBase(a.base, b.base);
    // A scalar spreads over the other operand, so float * int3 becomes float3. These two tests
    // come first so that the ones below see no scalars.
    if (a.shape == Shape::Scalar) return Type{base, b.shape, b.rows, b.cols, 0, nullptr};
    if (b.shape == Shape::Scalar) return Type{base, a.shape, a.rows, a.cols, 0, nullptr};
    // Two vectors of different length are cut to the shorter: float4 + float3 has type float3.
    if (a.shape == Shape::Vector && b.shape == Shape::Vector) return Type::Vector(base, std::min(a.cols, b.cols));
    // Matrices shrink in each dimension separately, so a 4x3 with a 3x4 gives a 3x3.
    if (a.shape == Shape::Matrix && b.shape == Shape::Matrix)
        return Type::Matrix(base, std::min(a.rows, b.rows), std::min(a.cols, b.cols));
    // What is left is a vector with a matrix, which has no componentwise meaning; the Mul case of
    // CheckIntrinsic handles that pair by its own rules.
    return std::nullopt;
}

// Knows the plain operators only. For a compound form such as "<<=" the caller has to strip the
// final '=' first, as the Assign case does.
bool IsBitwise(const std::string& op) { return op == "|" || op == "&" || op == "^" || op == "<<" || op == ">>"; }

// Takes the type by value, so the caller's type keeps its base while the copy gets the new one and
// the same shape.
Type WithBase(Type t, BaseType base) {
    t.base = base;
    return t;
}

// Walks the tree and writes its findings into the nodes: types, bound variables, chosen functions,
// intrinsic ids and swizzles. The nodes and the scope maps hold plain pointers to declarations
// inside the program, so those declarations must not move while the checker runs or while its
// results are in use.
class Checker {
public:
    Checker(Program& p, Diagnostics& d) : program_(p), diag_(d) {}
    void Run();

private:
    // Searches from the innermost scope outwards, so an inner declaration hides an outer one of
    // the same name. It reports nothing on a miss, which lets NamesOnlyVariables use it as a mere
    // question.
    const VarDecl* Lookup(const std::string& name) const {
        for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it) {
            auto found = it->find(name);
            if (found != it->end()) return found->second;
        }
        return nullptr;
    }
    // Only a clash within the innermost scope is an error; reusing a name from an outer scope is
    // shadowing. After a clash the newer declaration still replaces the older, so later uses bind
    // to it and checking goes on. At least one scope must be open.
    void Declare(const VarDecl& v) {
        if (scopes_.back().count(v.name)) diag_.Error(v.loc, ERR_REDEFINITION, "redefinition of '" + v.name + "'");
        scopes_.back()[v.name] = &v;
    }
    bool CanConvert(const Type& from, const Type& to) const;
    // Reports a failed conversion but returns nothing, so the caller carries on with the type it
    // already knows.
    void RequireConvertible(const Expr& e, const Type& to, const std::string& what);
    void CheckInitializer(VarDecl& v);
    void CheckStmt(Stmt& s);
    bool CheckExpr(Expr& e);  // false when an error was reported
    // X3020 for an operator and operands it does not take; `why` names them.
    void TypeMismatch(const Expr& e, const std::string& why) {
        const std::string op = e.kind == Expr::Kind::Ternary ? "?:" : e.op;
        diag_.Error(e.loc, ERR_TYPE, "type mismatch: operator '" + op + "' " + why);
    }
    // Bitwise operators: on integers, what the profiles lack; on anything
    // else, a type mismatch.
    void BitwiseUnsupported(const Expr& e, const Type& a, const Type& b, bool combine) {
        // The caller passes in combine whether Combine found a common type. Thus int3 & int4 is
        // reported as unsupported, while int3 & int3x3 or float & int is a type mismatch. Both
        // branches report an error, so the caller has only to return false.
        if (a.base == BaseType::Int && b.base == BaseType::Int && a.IsNumeric() && b.IsNumeric() && combine)
            diag_.Error(
                e.loc, ERR_UNSUPPORTED,
                "bitwise operator '" + e.op + "' needs integer registers, which vertex shaders 1.1 and 2.0 lack");
        else
            TypeMismatch(e, "needs integer operands, not '" + TypeName(a) + "' and '" + TypeName(b) + "'");
    }
    bool CheckCall(Expr& e);
    bool CheckIntrinsic(Expr& e, const IntrinsicInfo& info);
    bool CheckMember(Expr& e);
    bool CheckLvalue(const Expr& e);
    bool CheckCompile(Expr& e);
    bool NamesOnlyVariables(const Expr& e) const;
    int CountComponents(const Expr& list) const;

    Program& program_;
    Diagnostics& diag_;
    // The front element is the global scope, which Run opens first and keeps open to the end;
    // CheckLvalue depends on that to recognize globals. The back element is the scope that Declare
    // adds to.
    std::vector<std::map<std::string, const VarDecl*>> scopes_;
    // The function whose body is being checked, null outside of bodies. It gives the return type
    // for return statements, reveals a function calling itself, and tells CheckCompile whether it
    // is inside a function.
    const FunctionDecl* function_ = nullptr;
    // How many loops enclose the current statement. It is a count and not a flag so that leaving
    // an inner loop does not end the outer one.
    int loopDepth_ = 0;
};

// The rule for implicit conversions, used for assignments, returns, initializers and arguments.
// Explicit casts start from it and allow more.
bool Checker::CanConvert(const Type& from, const Type& to) const {
    // Structs convert only to the same type, with no comparison member by member.
    if (from.base == BaseType::Struct || to.base == BaseType::Struct) return from == to;
    // Types that are not numeric need the same base and the same array size.
    if (!from.IsNumeric() || !to.IsNumeric()) return from.base == to.base && from.arraySize == to.arraySize;
    // A scalar goes with every numeric shape in both directions: float to float4, and float4 to
    // float.
    if (from.shape == Shape::Scalar || to.shape == Shape::Scalar) return true;
    // Within one shape a value may shrink but not grow: float4 converts to float3, but float3 to
    // float4 is refused because the fourth component would have no value.
    if (from.shape == to.shape) return from.rows >= to.rows && from.cols >= to.cols;
    // A vector and a matrix convert when they hold equally many components, as float4 and float2x2
    // do with four each.
    return from.Components() == to.Components();
}

// Reads e.type, so CheckExpr must have succeeded on e before. The text in what is appended to the
// message to say where the conversion was needed.
void Checker::RequireConvertible(const Expr& e, const Type& to, const std::string& what) {
    if (!CanConvert(e.type, to))
        diag_.Error(e.loc, ERR_CONVERSION,
                    "cannot implicitly convert from '" + TypeName(e.type) + "' to '" + TypeName(to) + "'" + what);
}

// Counts the numbers an initializer supplies, descending through nested braces: {{1, 2}, {3, 4}}
// gives 4, and a list of a float3 and a scalar gives 3 + 1 = 4. An item that is not numeric makes
// the whole result -1, while an empty list gives 0.
int Checker::CountComponents(const Expr& list) const {
    if (list.kind != Expr::Kind::InitList) return list.type.IsNumeric() ? list.type.Components() : -1;
    int n = 0;
    for (const auto& a : list.args) {
        int k = CountComponents(*a);
        if (k < 0) return -1;
        n += k;
    }
    return n;
}

// Handles three kinds of initializer in turn: shader variables take compile expressions, brace
// lists are matched by component count, and a single expression must convert to the variable's
// type.
void Checker::CheckInitializer(VarDecl& v) {
    // A sampler_state block is left alone here, because Run checks its values later, when all
    // globals are declared.
    if (!v.init || v.init->kind == Expr::Kind::SamplerState) return;
    if (!CheckExpr(*v.init)) return;
    if (v.type.base == BaseType::VertexShader || v.type.base == BaseType::PixelShader) {
        // One compile expression, or a list of them for an array.
        bool list = v.init->kind == Expr::Kind::InitList;
        size_t want = static_cast<size_t>(std::max(1, v.type.arraySize));
        // An array needs a list and a single variable must not have one, and the list must be
        // exactly as long as the array. For an array of 2 shaders, want is 2; for a single one,
        // arraySize is 0 and want is 1.
        bool ok = list == (v.type.arraySize > 0) && (!list || v.init->args.size() == want);
        for (size_t i = 0; ok && i < (list ? v.init->args.size() : 1); ++i) {
            const Expr& one = list ? *v.init->args[i] : *v.init;
            Type element = v.type;
            // A compile expression has the type of one shader, so the array size is removed before
            // comparing. The comparison also rejects a pixel shader given to a vertex shader
            // variable.
            element.arraySize = 0;
            ok = one.kind == Expr::Kind::Compile && one.type == element;
        }
        if (!ok)
            diag_.Error(v.init->loc, ERR_CONVERSION,
                        "'" + v.name + "' takes " +
                            (v.type.arraySize ? "a list of " + std::to_string(want) + " compile expressions"
                                              : std::string("a compile expression")) +
                            " of its kind of shader");
        return;
    }
    if (v.init->kind == Expr::Kind::InitList) {
        // The number of values needed over all elements: float2 v[3] needs 2 * 3 = 6. The value -1
        // marks types that cannot take a list at all.
        int want = v.type.IsNumeric() || v.type.arraySize ? v.type.Components() * std::max(1, v.type.arraySize) : -1;
        if (v.type.base == BaseType::Struct || want < 0) {
            diag_.Error(v.init->loc, ERR_UNSUPPORTED, "initializer lists are supported for numeric types only");
            return;
        }
        // Only the total matters, not how the braces group the values. The list has to fill the
        // variable exactly, with no padding by zeros and no dropping of extra values.
        int have = CountComponents(*v.init);
        if (have != want)
            diag_.Error(v.init->loc, ERR_CONVERSION,
                        "initializer of '" + v.name + "' has " + std::to_string(have) + " values, '" +
                            TypeName(v.type) + "' needs " + std::to_string(want));
        return;
    }
    RequireConvertible(*v.init, v.type, " in the initializer of '" + v.name + "'");
}

// The order matters: globals first, since function bodies refer to them, then the bodies, then
// sampler states and passes, which may name any global. Errors do not stop the run, so one run can
// report several.
void Checker::Run() {
    scopes_.emplace_back();
    // Globals and functions share one name space; functions may be used before definition.
    for (auto& g : program_.globals) {
        // A global is declared before its initializer is checked, so its own name is already
        // visible there. CheckStmt does it the other way round for locals.
        Declare(*g);
        for (Annotation& a : g->annotations)
            if (a.value) CheckExpr(*a.value);
        CheckInitializer(*g);
    }
    for (auto& f : program_.functions) {
        // A forward declaration has nothing to check; CheckCall still finds it in the program's
        // list of functions.
        if (!f->body) continue;
        function_ = f.get();
        // This scope holds the parameters. A block opens another one inside it, so a local in the
        // body may take a parameter's name without being a redefinition.
        scopes_.emplace_back();
        for (VarDecl& p : f->params) {
            Declare(p);
            CheckInitializer(p);
        }
        CheckStmt(*f->body);
        scopes_.pop_back();
    }
    // Must be null again before the passes are checked, since CheckCompile refuses a compile
    // expression while a function is current. Only the global scope is open from here on, so names
    // in states can bind to globals only.
    function_ = nullptr;
    // What a sampler_state sets is read as a pass's states are.
    for (auto& g : program_.globals)
        for (StateAssignment& s : g->samplerStates)
            if (NamesOnlyVariables(*s.value)) CheckExpr(*s.value);
    for (TechniqueDecl& t : program_.techniques) {
        for (PassDecl& p : t.passes) {
            for (StateAssignment& s : p.states) {
                // Values that name only the effect's variables are checked as
                // expressions; the others name constants of their state
                // (CCW, RED | GREEN) and are read with the state.
                if (s.value->kind == Expr::Kind::Compile || NamesOnlyVariables(*s.value)) CheckExpr(*s.value);
            }
        }
    }
}

// Decides whether a state value can go through CheckExpr without false errors about unknown names.
// It is true when at least one name occurs and every name is a declared variable; a value of
// literals alone gives false and is left untyped here.
bool Checker::NamesOnlyVariables(const Expr& e) const {
    bool named = false;
    // Held in a std::function because the lambda calls itself for the arguments. It stops at the
    // first unknown name, so RED | GREEN is given up at RED unless a variable has that name.
    std::function<bool(const Expr&)> walk = [&](const Expr& x) {
        if (x.kind == Expr::Kind::Name) {
            named = true;
            return Lookup(x.op) != nullptr;
        }
        return std::all_of(x.args.begin(), x.args.end(), [&](const ExprPtr& a) { return walk(*a); });
    };
    return walk(e) && named;
}

// compile <profile> Entry(args): the entry is found by name; the arguments
// are the values of its uniform parameters.
bool Checker::CheckCompile(Expr& e) {
    if (function_) {
        diag_.Error(e.loc, ERR_SYNTAX, "'compile' is allowed in pass states and shader variables only");
        return false;
    }
    // The call node is not passed to CheckExpr, as CheckCall would match its arguments against all
    // of the entry's parameters, including those that are not uniform. Only the arguments are
    // checked one by one.
    Expr& call = *e.args[0];
    for (auto& a : call.args)
        if (!CheckExpr(*a)) return false;
    const FunctionDecl* chosen = nullptr;
    // Keeps the first function of that name that has a body; later overloads do not replace it.
    for (auto& f : program_.functions)
        if (f->name == call.op && f->body) chosen = chosen ? chosen : f.get();
    if (!chosen) {
        diag_.Error(call.loc, ERR_ENTRY, "entrypoint '" + call.op + "' not found");
        return false;
    }
    // Both nodes get the entry, so it can be read from the compile expression or from the call
    // inside it.
    e.function = chosen;
    call.function = chosen;
    // The profile text decides the kind of shader: ps_2_0 starts with "ps_" and gives a pixel
    // shader, and any other profile counts as a vertex shader. CheckInitializer compares this type
    // with the variable's.
    e.type = Type::Scalar(e.op.compare(0, 3, "ps_") == 0 ? BaseType::PixelShader : BaseType::VertexShader);
    return true;
}

// Checks a statement and the ones nested in it. Each scope opened here is closed in the same case,
// so the scope stack is as deep afterwards as before.
void Checker::CheckStmt(Stmt& s) {
    switch (s.kind) {
    case Stmt::Kind::Block:
        scopes_.emplace_back();
        for (auto& b : s.body) CheckStmt(*b);
        scopes_.pop_back();
        break;
    case Stmt::Kind::Decl:
        for (auto& v : s.decls) {
            if (v->type.base == BaseType::Void) diag_.Error(v->loc, ERR_TYPE, "'" + v->name + "' cannot be void");
            // The initializer comes before the declaration, so in an inner block float x = x;
            // reads the outer x, and without an outer x the name is undeclared.
            CheckInitializer(*v);
            Declare(*v);
        }
        break;
    case Stmt::Kind::Expr: CheckExpr(*s.expr); break;
    case Stmt::Kind::If:
        // The condition's type is looked at only after CheckExpr succeeded, which avoids a second
        // message about the same mistake. A numeric vector passes as well as a scalar.
        if (CheckExpr(*s.expr) && !s.expr->type.IsNumeric())
            diag_.Error(s.expr->loc, ERR_TYPE, "if condition must be numeric, not '" + TypeName(s.expr->type) + "'");
        // Each branch gets a scope of its own even without braces, so a declaration that is the
        // whole branch does not leak into the code after the if.
        scopes_.emplace_back();
        CheckStmt(*s.then);
        scopes_.pop_back();
        if (s.otherwise) {
            scopes_.emplace_back();
            CheckStmt(*s.otherwise);
            scopes_.pop_back();
        }
        break;
    case Stmt::Kind::For:
    case Stmt::Kind::While:
    case Stmt::Kind::DoWhile:
        // One scope spans the initializer, condition, step and body, so a variable declared in the
        // for header is visible in all of them and gone after the loop. For a do-while the
        // condition is likewise checked in this scope and does not see the locals of a block body.
        scopes_.emplace_back();
        if (s.init) CheckStmt(*s.init);
        if (s.expr && CheckExpr(*s.expr) && !s.expr->type.IsNumeric())
            diag_.Error(s.expr->loc, ERR_TYPE, "loop condition must be numeric");
        if (s.step) CheckExpr(*s.step);
        // Raised around the body only, since that is where break and continue may stand.
        ++loopDepth_;
        CheckStmt(*s.then);
        --loopDepth_;
        scopes_.pop_back();
        break;
    case Stmt::Kind::Return:
        if (!function_) break;
        // A value returned from a void function is reported without being checked itself. In other
        // functions the value must convert implicitly to the return type.
        if (function_->returnType.base == BaseType::Void) {
            if (s.expr) diag_.Error(s.loc, ERR_RETURN, "void function '" + function_->name + "' returns a value");
        } else if (!s.expr) {
            diag_.Error(s.loc, ERR_RETURN, "function '" + function_->name + "' must return a value");
        } else if (CheckExpr(*s.expr)) {
            RequireConvertible(*s.expr, function_->returnType, " in return");
        }
        break;
    case Stmt::Kind::Break:
    case Stmt::Kind::Continue:
        if (loopDepth_ == 0) diag_.Error(s.loc, ERR_SYNTAX, "'break' or 'continue' outside a loop");
        break;
    case Stmt::Kind::Discard:
    case Stmt::Kind::Empty: break;
    }
}

// Follows members and subscripts down to the variable at the root, so a[i].pos.x may be written
// exactly when a may. CheckExpr has to succeed on e first, because the bound variable and the
// swizzle are read here.
bool Checker::CheckLvalue(const Expr& e) {
    switch (e.kind) {
    case Expr::Kind::Name: {
        // An unbound name was reported when it was looked up, so this fails without another
        // message.
        if (!e.var) return false;
        // Comparing the pointers and not just the names keeps a local that shadows a global
        // writable.
        auto global = scopes_.front().find(e.var->name);
        bool isGlobal = global != scopes_.front().end() && global->second == e.var;
        // A global without static counts as a constant the shader receives from outside, like a
        // uniform, so shader code cannot assign to it. A static global that is neither const nor
        // uniform can be written.
        if (e.var->isConst || e.var->isUniform || (isGlobal && !e.var->isStatic)) {
            diag_.Error(e.loc, ERR_LVALUE, "l-value specifies const object '" + e.var->name + "'");
            return false;
        }
        return true;
    }
    case Expr::Kind::Member:
        // Compares each component with the ones before it, so v.xy is a valid target and v.xx is
        // not. A single component cannot repeat and skips the loops.
        if (e.swizzleCount > 1) {
            for (int i = 0; i < e.swizzleCount; ++i)
                for (int j = 0; j < i; ++j)
                    if (e.swizzle[i] == e.swizzle[j]) {
                        diag_.Error(e.loc, ERR_LVALUE, "a write mask cannot name a component twice ('" + e.op + "')");
                        return false;
                    }
        }
        return CheckLvalue(*e.args[0]);
    // Only the indexed object decides whether the write is allowed; the subscript may be any
    // expression.
    case Expr::Kind::Index: return CheckLvalue(*e.args[0]);
    default: diag_.Error(e.loc, ERR_LVALUE, "expression is not an l-value"); return false;
    }
}

// On true, e.type and the results of all subexpressions are filled in. On false the type may be
// unset or provisional, so callers stop there and do not build further errors on it.
bool Checker::CheckExpr(Expr& e) {
    switch (e.kind) {
    case Expr::Kind::Literal:
        // Void marks a literal that has no type yet: 1 becomes int and 1.0 becomes float. A
        // literal that already carries a type keeps it.
        if (e.type.base == BaseType::Void) e.type = Type::Scalar(e.isFloatLiteral ? BaseType::Float : BaseType::Int);
        return true;
    case Expr::Kind::Name:
        // The binding stored here is what CheckLvalue and Fold use later, so they need no scopes
        // of their own to find the declaration.
        e.var = Lookup(e.op);
        if (!e.var) {
            diag_.Error(e.loc, ERR_UNDECLARED, "undeclared identifier '" + e.op + "'");
            return false;
        }
        e.type = e.var->type;
        return true;
    case Expr::Kind::InitList:
        for (auto& a : e.args)
            if (!CheckExpr(*a)) return false;
        // A brace list has no type by itself. Void keeps it from passing as a number, and
        // CheckInitializer judges it by counting its components.
        e.type = Type::Scalar(BaseType::Void);
        return true;
    case Expr::Kind::SamplerState: e.type = Type::Scalar(BaseType::Sampler); return true;
    case Expr::Kind::Compile: return CheckCompile(e);
    case Expr::Kind::Unary:
    case Expr::Kind::Postfix: {
        Expr& a = *e.args[0];
        if (!CheckExpr(a)) return false;
        if (!a.type.IsNumeric()) {
            TypeMismatch(e, "needs a numeric operand, not '" + TypeName(a.type) + "'");
            return false;
        }
        e.type = a.type;
        // Negation keeps the shape and changes the base, so ! on a float3 gives a bool3.
        if (e.op == "!") e.type = WithBase(a.type, BaseType::Bool);
        if (e.op == "~") {
            // Both branches are errors. An integer operand is correct in the language but
            // unsupported here, while any other operand is a plain type error.
            if (a.type.base != BaseType::Int)
                TypeMismatch(e, "needs an integer operand, not '" + TypeName(a.type) + "'");
            else
                diag_.Error(e.loc, ERR_UNSUPPORTED,
                            "bitwise operator '~' needs integer registers, which vertex shaders 1.1 and 2.0 lack");
            return false;
        }
        if ((e.op == "++" || e.op == "--") && a.type.base == BaseType::Bool) {
            TypeMismatch(e, "needs an int or float operand, not '" + TypeName(a.type) + "'");
            return false;
        }
        // Arithmetic on bool happens in int, so -true has type int, just as the sum of two bools
        // does in the Binary case.
        if ((e.op == "-" || e.op == "+") && a.type.base == BaseType::Bool) e.type = WithBase(a.type, BaseType::Int);
        // These operators also write to their operand, so it has to be assignable, not only
        // numeric.
        if (e.op == "++" || e.op == "--") return CheckLvalue(a);
        return true;
    }
    case Expr::Kind::Binary: {
        Expr& a = *e.args[0];
        Expr& b = *e.args[1];
        if (!CheckExpr(a) || !CheckExpr(b)) return false;
        // Handled before Combine because the two sides of a comma need not fit together; only the
        // right one gives the type.
        if (e.op == ",") {
            e.type = b.type;
            return true;
        }
        // Computed before the bitwise test because BitwiseUnsupported chooses its message by
        // whether the operands combine.
        std::optional<Type> t = Combine(a.type, b.type);
        if (IsBitwise(e.op)) {
            BitwiseUnsupported(e, a.type, b.type, t.has_value());
            return false;
        }
        if (!t) {
            TypeMismatch(e, "cannot combine '" + TypeName(a.type) + "' and '" + TypeName(b.type) + "'");
            return false;
        }
        bool compare = e.op == "<" || e.op == ">" || e.op == "<=" || e.op == ">=" || e.op == "==" || e.op == "!=";
        bool logical = e.op == "&&" || e.op == "||";
        // Comparisons and logical operators work per component: int3 < float combines to float3
        // and so yields bool3.
        e.type = (compare || logical) ? WithBase(*t, BaseType::Bool) : *t;
        if (!compare && !logical && e.type.base == BaseType::Bool) e.type.base = BaseType::Int;
        return true;
    }
    case Expr::Kind::Assign: {
        Expr& lhs = *e.args[0];
        Expr& rhs = *e.args[1];
        if (!CheckExpr(lhs) || !CheckExpr(rhs)) return false;
        if (!CheckLvalue(lhs)) return false;
        // Being combinable is not enough for a compound assignment, as the source must also
        // convert to the target below. For float4 += float3, Combine gives float3, but float3 does
        // not convert to float4, so it is an error; float3 += float4 passes both.
        if (e.op != "=") {
            // a op= b is a = a op b: the operands must combine.
            const std::optional<Type> t = Combine(lhs.type, rhs.type);
            if (IsBitwise(e.op.substr(0, e.op.size() - 1))) {
                BitwiseUnsupported(e, lhs.type, rhs.type, t.has_value());
                return false;
            }
            if (!t) {
                TypeMismatch(e, "cannot combine '" + TypeName(lhs.type) + "' and '" + TypeName(rhs.type) + "'");
                return false;
            }
        }
        // A failed conversion is reported but the case still returns true, because the target's
        // type is known and the expression around it can be checked further.
        RequireConvertible(rhs, lhs.type, "");
        e.type = lhs.type;
        return true;
    }
    case Expr::Kind::Ternary: {
        for (auto& a : e.args)
            if (!CheckExpr(*a)) return false;
        const Type& condition = e.args[0]->type;
        if (!condition.IsNumeric()) {
            TypeMismatch(e, "needs a numeric condition, not '" + TypeName(condition) + "'");
            return false;
        }
        // The two values must agree on a type before the condition matters. A vector condition
        // then gives only its shape: its base is replaced by that of the values, so a float3
        // condition choosing between two ints gives int3, not float3.
        std::optional<Type> t = Combine(e.args[1]->type, e.args[2]->type);
        // Structs and other types that Combine refuses can still be chosen between when both sides
        // have the same type. A scalar condition is then required, since a struct cannot be
        // selected per component.
        if (!t && e.args[1]->type == e.args[2]->type) t = e.args[1]->type;
        // A vector or matrix condition selects per component.
        if (t && condition.shape != Shape::Scalar) t = Combine(*t, WithBase(condition, t->base));
        if (!t) {
            TypeMismatch(e, "cannot choose between '" + TypeName(e.args[1]->type) + "' and '" +
                                TypeName(e.args[2]->type) + "' by a '" + TypeName(condition) + "'");
            return false;
        }
        e.type = *t;
        return true;
    }
    case Expr::Kind::Construct: {
        int have = 0;
        for (auto& a : e.args) {
            if (!CheckExpr(*a)) return false;
            if (!a->type.IsNumeric()) {
                diag_.Error(a->loc, ERR_TYPE, "constructor argument must be numeric, not '" + TypeName(a->type) + "'");
                return false;
            }
            // Adds up components, not arguments, so float4(v, 1) with a float3 v counts 3 + 1 = 4.
            have += a->type.Components();
        }
        e.type = e.castType;
        int want = e.castType.Components();
        if (!e.castType.IsNumeric()) {
            diag_.Error(e.loc, ERR_TYPE, "'" + TypeName(e.castType) + "' has no constructor");
            return false;
        }
        // A single scalar is exempt because it fills every component, as in float4(0). All else
        // must match exactly: float3(v) with a float4 v has 4 components against 3 and is an
        // error, whereas a cast would shorten it.
        if (!(e.args.size() == 1 && e.args[0]->type.shape == Shape::Scalar) && have != want) {
            diag_.Error(e.loc, ERR_ARG_COUNT,
                        "'" + TypeName(e.castType) + "' constructor needs " + std::to_string(want) +
                            " components, got " + std::to_string(have));
            return false;
        }
        return true;
    }
    case Expr::Kind::Cast: {
        Expr& a = *e.args[0];
        if (!CheckExpr(a)) return false;
        e.type = e.castType;
        // (S)0 fills every member of a struct with one scalar.
        bool fill = e.castType.base == BaseType::Struct && a.type.IsNumeric() && a.type.shape == Shape::Scalar;
        // (float[4])v and (int[2])m spread the components of a numeric value (or array) over the elements.
        auto total = [](const Type& t) { return t.Components() * std::max(1, t.arraySize); };
        // The array sizes are cleared on copies so that IsNumeric is asked about the element type
        // alone.
        Type from = a.type, to = e.castType;
        from.arraySize = to.arraySize = 0;
        // The totals must be equal: a float4 has 4 * 1 components and float[4] has 1 * 4, so that
        // cast spreads.
        bool spread = e.castType.arraySize && e.castType.base != BaseType::Struct && from.IsNumeric() &&
                      to.IsNumeric() && total(a.type) == total(e.castType);
        // A cast goes beyond the implicit rules by letting a numeric value lose components across
        // shapes: a float2x2 casts to float3, since 4 >= 3, though CanConvert demands equal counts
        // there. Growing a vector is still refused.
        bool ok = fill || spread || CanConvert(a.type, e.castType) ||
                  (a.type.IsNumeric() && e.castType.IsNumeric() && a.type.Components() >= e.castType.Components());
        if (!ok) {
            diag_.Error(e.loc, ERR_CONVERSION,
                        "cannot convert from '" + TypeName(a.type) + "' to '" + TypeName(e.castType) + "'");
            return false;
        }
        return true;
    }
    case Expr::Kind::Call: return CheckCall(e);
    case Expr::Kind::Member: return CheckMember(e);
    case Expr::Kind::Index: {
        Expr& a = *e.args[0];
        if (!CheckExpr(a) || !CheckExpr(*e.args[1])) return false;
        // The base is not restricted, so a float index is accepted as well as an int.
        if (!e.args[1]->type.IsNumeric() || e.args[1]->type.shape != Shape::Scalar) {
            diag_.Error(e.args[1]->loc, ERR_SUBSCRIPT, "array index must be a scalar");
            return false;
        }
        // The array is peeled off before the shape is looked at. With float4 a[3], a[1] is a
        // float4 and a[1][2] is then a float.
        if (a.type.arraySize) {
            e.type = a.type;
            e.type.arraySize = 0;
        } else if (a.type.shape == Shape::Matrix) {
            // Indexing a matrix selects a row, whose length is the number of columns: a float3x4
            // gives a float4.
            e.type = Type::Vector(a.type.base, a.type.cols);
        } else if (a.type.shape == Shape::Vector) {
            e.type = Type::Scalar(a.type.base);
        } else {
            diag_.Error(e.loc, ERR_SUBSCRIPT, "'" + TypeName(a.type) + "' cannot be indexed");
            return false;
        }
        return true;
    }
    }
    return false;
}

// The name after the dot is a struct member, a matrix swizzle or a vector swizzle, depending on
// the type to its left. Structs store a fieldIndex and the other two store swizzle and
// swizzleCount, which is how CheckLvalue and Fold tell them apart.
bool Checker::CheckMember(Expr& e) {
    Expr& a = *e.args[0];
    if (!CheckExpr(a)) return false;
    const std::string& s = e.op;
    // An array of structs does not enter here; it has to be indexed first, and otherwise ends in
    // the error below for types without members.
    if (a.type.base == BaseType::Struct && a.type.arraySize == 0) {
        const StructDecl* decl = a.type.structDecl;
        for (size_t i = 0; i < decl->members.size(); ++i)
            if (decl->members[i].name == s) {
                e.fieldIndex = static_cast<int>(i);
                e.type = decl->members[i].type;
                return true;
            }
        diag_.Error(e.loc, ERR_UNDECLARED, "'" + s + "' is not a member of struct '" + decl->name + "'");
        return false;
    }
    if (!a.type.IsNumeric()) {
        diag_.Error(e.loc, ERR_SWIZZLE, "'" + TypeName(a.type) + "' has no member '" + s + "'");
        return false;
    }
    if (a.type.shape == Shape::Matrix) {
        // Matrix swizzles: _m<row><col> (zero-based) or _<row><col> (one-based), repeated.
        size_t k = 0;
        // Counts the elements read so far and turns to -1 when the text is malformed, which the
        // test after the loop catches together with an empty name.
        int n = 0;
        while (k < s.size()) {
            bool zeroBased = s.compare(k, 2, "_m") == 0;
            size_t digits = k + (zeroBased ? 2 : 1);
            // Each element needs its underscore and two characters for row and column. The test on
            // n comes before the write, so a fifth element cannot run past the four swizzle slots.
            if (s[k] != '_' || digits + 2 > s.size() || n == 4) {
                n = -1;
                break;
            }
            // Characters that are not digits need no test of their own, because they give a row or
            // column outside the range checked next. A 0 in the one-based form gives -1 and fails
            // the same way.
            int r = s[digits] - (zeroBased ? '0' : '1');
            int c = s[digits + 1] - (zeroBased ? '0' : '1');
            if (r < 0 || r >= a.type.rows || c < 0 || c >= a.type.cols) {
                n = -1;
                break;
            }
            // Packs row and column with a fixed factor of 4 whatever the matrix's width: _m12 and
            // _23 both become 1 * 4 + 2 = 6. Fold unpacks it with / 4 and % 4, so the two must
            // change together.
            e.swizzle[n++] = r * 4 + c;
            k = digits + 2;
        }
        if (n <= 0) {
            diag_.Error(e.loc, ERR_SWIZZLE, "invalid matrix swizzle '" + s + "' of '" + TypeName(a.type) + "'");
            return false;
        }
        e.swizzleCount = n;
        e.type = Type::Vector(a.type.base, n);
        return true;
    }
    static const char* const kSets[] = {"xyzw", "rgba"};
    // The whole name must come from one set: v.xg fails in both. Indices written by a failed
    // attempt do no harm, since swizzleCount is set only on success and the next set starts again
    // at slot 0.
    for (const char* set : kSets) {
        bool ok = !s.empty() && s.size() <= 4;
        for (size_t i = 0; ok && i < s.size(); ++i) {
            const char* p = std::strchr(set, s[i]);
            // strchr also finds the terminating zero, hence the separate test for a zero
            // character. The last test keeps to the operand's width: z is index 2, which a float2
            // with 2 columns does not have.
            if (!p || s[i] == 0 || p - set >= a.type.cols) {
                ok = false;
                break;
            }
            e.swizzle[i] = static_cast<int>(p - set);
        }
        if (ok) {
            e.swizzleCount = static_cast<int>(s.size());
            e.type = Type::Vector(a.type.base, e.swizzleCount);
            return true;
        }
    }
    diag_.Error(e.loc, ERR_SWIZZLE, "invalid subscript '" + s + "' of '" + TypeName(a.type) + "'");
    return false;
}

// The arguments are typed first because both the intrinsic rules and the overload choice depend on
// their types.
bool Checker::CheckCall(Expr& e) {
    for (auto& a : e.args)
        if (!CheckExpr(*a)) return false;
    for (const IntrinsicInfo& info : kIntrinsics)
        if (e.op == info.name) return CheckIntrinsic(e, info);
    // User functions: the first overload whose parameters take the arguments.
    bool named = false;
    // Definitions first, so that a call after a forward declaration finds the body.
    std::vector<FunctionDecl*> candidates;
    for (auto& f : program_.functions)
        if (f->body) candidates.push_back(f.get());
    for (auto& f : program_.functions)
        if (!f->body) candidates.push_back(f.get());
    for (FunctionDecl* f : candidates) {
        if (f->name != e.op) continue;
        named = true;
        // Counts the parameters without a default. With two parameters, one of which has a
        // default, a call may pass one or two arguments.
        size_t required = 0;
        for (const VarDecl& p : f->params)
            if (!p.init) ++required;
        if (e.args.size() < required || e.args.size() > f->params.size()) continue;
        bool fits = true;
        // The first candidate whose parameters accept the arguments is taken, with no ranking of
        // closer matches, so the order of declaration matters between overloads that both fit.
        for (size_t i = 0; i < e.args.size() && fits; ++i) fits = CanConvert(e.args[i]->type, f->params[i].type);
        if (!fits) continue;
        e.function = f;
        e.type = f->returnType;
        // An out parameter writes back into its argument, so the argument must be assignable. If
        // it is not, the call fails here and no further overload is tried.
        for (size_t i = 0; i < e.args.size(); ++i)
            if (f->params[i].isOut && !CheckLvalue(*e.args[i])) return false;
        // Defined functions come first among the candidates, so this is reached only when none of
        // them fits the arguments.
        if (!f->body) {
            diag_.Error(e.loc, ERR_UNDECLARED, "function '" + e.op + "' is declared but has no body");
            return false;
        }
        // Compares declarations, not names, so calling another overload of the same name is no
        // recursion.
        if (f == function_) {
            diag_.Error(e.loc, ERR_UNSUPPORTED, "recursive call of '" + e.op + "'");
            return false;
        }
        return true;
    }
    std::string args;
    for (auto& a : e.args) args += (args.empty() ? "" : ", ") + TypeName(a->type);
    // The flag named separates a function that exists but takes other arguments, whose message
    // lists the argument types, from a name that is not known at all.
    diag_.Error(e.loc, named ? ERR_NO_OVERLOAD : ERR_UNDECLARED,
                named ? "no overload of '" + e.op + "' takes (" + args + ")" : "undeclared identifier '" + e.op + "'");
    return false;
}

// Expects the argument types to be set, as CheckCall does. It checks count and numeric arguments
// for all intrinsics alike, then the switch applies shape rules and sets the result type.
bool Checker::CheckIntrinsic(Expr& e, const IntrinsicInfo& info) {
    int n = static_cast<int>(e.args.size());
    if (n < info.minArgs || n > info.maxArgs) {
        diag_.Error(
            e.loc, ERR_ARG_COUNT,
            "intrinsic '" + e.op + "' takes " + std::to_string(info.minArgs) + " arguments, got " + std::to_string(n));
        return false;
    }
    e.intrinsic = info.id;
    bool texture = IsTextureFetch(info.id);
    // A texture fetch has a sampler in front, which is not numeric, so the loop starts after it.
    // The sampler itself is checked in the default case.
    for (int i = texture ? 1 : 0; i < n; ++i) {
        if (!e.args[i]->type.IsNumeric()) {
            diag_.Error(e.args[i]->loc, ERR_NO_OVERLOAD,
                        "intrinsic '" + e.op + "' cannot take '" + TypeName(e.args[i]->type) + "'");
            return false;
        }
    }
    // Returns false so that a case can report the error and leave in one statement.
    auto fail = [&]() {
        std::string args;
        for (auto& a : e.args) args += (args.empty() ? "" : ", ") + TypeName(a->type);
        diag_.Error(e.loc, ERR_NO_OVERLOAD, "no overload of intrinsic '" + e.op + "' takes (" + args + ")");
        return false;
    };
    const Type& a = e.args[0]->type;
    switch (info.id) {
    case Intrinsic::Mul: {
        const Type& b = e.args[1]->type;
        // A scalar factor just scales the other argument. Combine cannot fail here, as both are
        // numeric and one is scalar, so its result is used without a test.
        if (a.shape == Shape::Scalar || b.shape == Shape::Scalar) {
            e.type = *Combine(a, b);
        } else if (a.shape == Shape::Vector && b.shape == Shape::Vector) {
            // Two vectors multiply to their dot product, hence a scalar.
            e.type = Type::Scalar(HigherBase(a.base, b.base));
        } else if (a.shape == Shape::Vector) {
            // A vector on the left is a row vector: float4 times float4x3 gives a float3, one
            // component per column.
            e.type = Type::Vector(HigherBase(a.base, b.base), b.cols);
        } else if (b.shape == Shape::Vector) {
            // A vector on the right is a column vector: float3x4 times float4 gives a float3, one
            // component per row.
            e.type = Type::Vector(HigherBase(a.base, b.base), a.rows);
        } else {
            e.type = Type::Matrix(HigherBase(a.base, b.base), a.rows, b.cols);
            // A 1x4 times a 4x1 leaves a single number, which is typed as a scalar and not as a
            // 1x1 matrix.
            if (a.rows == 1 && b.cols == 1) e.type = Type::Scalar(e.type.base);
        }
        return true;
    }
    case Intrinsic::Dot:
        // Scalars are let through and matrices are not. The result is float even for integer
        // arguments.
        if (a.shape == Shape::Matrix || e.args[1]->type.shape == Shape::Matrix) return fail();
        e.type = Type::Scalar(BaseType::Float);
        return true;
    case Intrinsic::Cross:
        // The cross product exists only in three dimensions, so both arguments must be exactly
        // vectors of 3, with no shortening of a float4.
        if (a.shape != Shape::Vector || a.cols != 3 || e.args[1]->type.shape != Shape::Vector ||
            e.args[1]->type.cols != 3)
            return fail();
        e.type = Type::Vector(BaseType::Float, 3);
        return true;
    case Intrinsic::Length:
    case Intrinsic::Distance:
        if (a.shape == Shape::Matrix) return fail();
        e.type = Type::Scalar(BaseType::Float);
        return true;
    case Intrinsic::Normalize:
    case Intrinsic::Reflect:
        if (a.shape == Shape::Matrix) return fail();
        e.type = WithBase(a, BaseType::Float);
        return true;
    case Intrinsic::Lit:
    case Intrinsic::Dst: e.type = Type::Vector(BaseType::Float, 4); return true;
    case Intrinsic::SinCos:
        // sincos(x, out s, out c): s and c take x's shape.
        if (a.shape == Shape::Matrix) return fail();
        // The outputs must have the shape and width of x exactly, because they are written to and
        // the usual shortening of a source does not apply. Each must also be assignable.
        for (int i = 1; i < 3; ++i) {
            const Type& out = e.args[i]->type;
            if (out.shape != a.shape || out.cols != a.cols) return fail();
            if (!CheckLvalue(*e.args[i])) return false;
        }
        // The results come back through the arguments. The void type makes a use of the call as a
        // number an error.
        e.type = Type::Scalar(BaseType::Void);
        return true;
    case Intrinsic::Refract:
        if (a.shape != Shape::Vector || e.args[1]->type.shape != Shape::Vector ||
            e.args[2]->type.shape != Shape::Scalar)
            return fail();
        e.type = WithBase(a, BaseType::Float);
        return true;
    case Intrinsic::FaceForward:
        if (a.shape == Shape::Matrix) return fail();
        e.type = WithBase(a, BaseType::Float);
        return true;
    case Intrinsic::Determinant:
        if (a.shape != Shape::Matrix || a.rows != a.cols) return fail();
        e.type = Type::Scalar(BaseType::Float);
        return true;
    case Intrinsic::ColorToUbyte4:
        if (a.shape != Shape::Vector || a.cols != 4) return fail();
        e.type = Type::Vector(BaseType::Int, 4);
        return true;
    case Intrinsic::Transpose:
        // Swaps rows and columns, so float3x4 becomes float4x3; an argument that is not a matrix
        // keeps its type.
        e.type = a.shape == Shape::Matrix ? Type::Matrix(a.base, a.cols, a.rows) : a;
        return true;
    case Intrinsic::Any:
    case Intrinsic::All: e.type = Type::Scalar(BaseType::Bool); return true;
    case Intrinsic::Clip:
        if (a.shape == Shape::Matrix) return fail();
        e.type = Type::Scalar(BaseType::Void);
        return true;
    default: {
        if (IsTextureFetch(info.id)) {
            // This makes up for the argument the numeric check skipped. An array of samplers has
            // to be indexed down to one sampler first.
            if (a.base != BaseType::Sampler || a.arraySize) return fail();
            for (int i = 1; i < n; ++i)
                if (e.args[i]->type.shape == Shape::Matrix) return fail();
            e.type = Type::Vector(BaseType::Float, 4);
            return true;
        }
        // Componentwise functions take the combined shape of their arguments.
        Type t = a;
        // Combines from left to right: lerp of two float3 and a scalar stays float3, while max of
        // float4 and float3 is float3.
        for (int i = 1; i < n; ++i) {
            std::optional<Type> c = Combine(t, e.args[i]->type);
            if (!c) return fail();
            t = *c;
        }
        // The result is float whatever the arguments were, so max(1, 2) has type float and not
        // int.
        e.type = WithBase(t, BaseType::Float);
        return true;
    }
    }
}

// Constant folding, for array sizes, defaults, state values and compile-time
// conditions. Values are in row-major component order.
std::optional<std::vector<float>> Fold(const Expr& e, int depth) {
    // Following names into their initializers could go on forever, since a const global can name
    // itself in its own initializer. The limit ends that, and such a value simply counts as not
    // constant.
    if (depth > 64) return std::nullopt;
    auto arg = [&](size_t i) { return Fold(*e.args[i], depth + 1); };
    switch (e.kind) {
    case Expr::Kind::Literal:
        if (e.type.base == BaseType::String) return std::nullopt;
        // All values are carried as float, integers and bools included; the integer rules are
        // applied at the division and at conversions.
        return std::vector<float>{static_cast<float>(e.value)};
    case Expr::Kind::Name:
        // Only a const variable with an initializer has a value known here. Others may be assigned
        // or set later.
        if (!e.var || !e.var->init || !(e.var->isConst || (e.var->isStatic && e.var->isConst))) return std::nullopt;
        {
            auto v = Fold(*e.var->init, depth + 1);
            // A scalar initializer fills the variable's whole type, so const float4 c = 1 folds to
            // four ones.
            if (v && v->size() == 1 && e.type.IsNumeric()) v->resize(static_cast<size_t>(e.type.Components()), (*v)[0]);
            return v;
        }
    case Expr::Kind::InitList:
    case Expr::Kind::Construct: {
        std::vector<float> out;
        for (size_t i = 0; i < e.args.size(); ++i) {
            auto v = arg(i);
            if (!v) return std::nullopt;
            out.insert(out.end(), v->begin(), v->end());
        }
        if (e.kind == Expr::Kind::Construct) {
            size_t want = static_cast<size_t>(e.castType.Components());
            // One value fills the whole type, as the checker allows for a single scalar; any other
            // count has to match.
            if (out.size() == 1) out.resize(want, out[0]);
            if (out.size() != want) return std::nullopt;
            // Conversion to int cuts toward zero, so 2.7 becomes 2 and -2.7 becomes -2.
            if (e.castType.base == BaseType::Int)
                for (float& f : out) f = std::trunc(f);
            if (e.castType.base == BaseType::Bool)
                for (float& f : out) f = f != 0 ? 1.f : 0.f;
        }
        return out;
    }
    case Expr::Kind::Cast: {
        auto v = arg(0);
        if (!v) return std::nullopt;
        // Array elements count too, so a cast to float[4] wants 1 * 4 values.
        size_t want = static_cast<size_t>(e.castType.Components() * std::max(1, e.castType.arraySize));
        if (v->size() == 1) v->resize(want, (*v)[0]);
        // Too few values cannot be folded. Extra ones are dropped from the end, so a float4 cast
        // to float2 keeps the first two.
        if (v->size() < want) return std::nullopt;
        v->resize(want);
        for (float& f : *v) {
            if (e.castType.base == BaseType::Int) f = std::trunc(f);
            if (e.castType.base == BaseType::Bool) f = f != 0 ? 1.f : 0.f;
        }
        return v;
    }
    case Expr::Kind::Unary: {
        auto v = arg(0);
        if (!v) return std::nullopt;
        // Minus, plus and ! are folded per component; the remaining unary operators give nullopt.
        for (float& f : *v) {
            if (e.op == "-")
                f = -f;
            else if (e.op == "!")
                f = f == 0 ? 1.f : 0.f;
            else if (e.op != "+")
                return std::nullopt;
        }
        return v;
    }
    case Expr::Kind::Binary: {
        // Both sides must be constant, even for && and || where one side could already settle the
        // result.
        auto a = arg(0), b = arg(1);
        if (!a || !b) return std::nullopt;
        if (e.op == ",") return b;
        // A single value is repeated to the length of the other side. If the lengths still differ,
        // both are read up to the shorter, as Combine types it: four values plus three give three.
        size_t n = std::max(a->size(), b->size());
        if (a->size() == 1) a->resize(n, (*a)[0]);
        if (b->size() == 1) b->resize(n, (*b)[0]);
        n = std::min(a->size(), b->size());
        // The type set by the checker decides how / works: with int operands 7 / 2 gives 3, with a
        // float among them 3.5.
        bool integer = e.type.base == BaseType::Int;
        std::vector<float> out(n);
        for (size_t i = 0; i < n; ++i) {
            float x = (*a)[i], y = (*b)[i];
            const std::string& op = e.op;
            float r;
            if (op == "+")
                r = x + y;
            else if (op == "-")
                r = x - y;
            else if (op == "*")
                r = x * y;
            else if (op == "/") {
                // An integer division by zero has no value, so it is not folded. For floats the
                // division is carried out and gives what float arithmetic yields.
                if (integer && y == 0) return std::nullopt;
                r = integer ? std::trunc(x / y) : x / y;
            } else if (op == "%") {
                if (y == 0) return std::nullopt;
                // The remainder takes the sign of the left operand, so -7 % 3 gives -1.
                r = std::fmod(x, y);
            } else if (op == "<")
                r = x < y;
            else if (op == ">")
                r = x > y;
            else if (op == "<=")
                r = x <= y;
            else if (op == ">=")
                r = x >= y;
            else if (op == "==")
                r = x == y;
            else if (op == "!=")
                r = x != y;
            else if (op == "&&")
                r = x != 0 && y != 0;
            else if (op == "||")
                r = x != 0 || y != 0;
            else
                return std::nullopt;
            out[i] = r;
        }
        return out;
    }
    case Expr::Kind::Ternary: {
        auto c = arg(0);
        // A condition with several components is not folded. Only the chosen branch is evaluated,
        // so the other one need not be constant.
        if (!c || c->size() != 1) return std::nullopt;
        return (*c)[0] != 0 ? arg(1) : arg(2);
    }
    case Expr::Kind::Member: {
        // A count of zero means a struct member, which has no place in the flat list of values.
        if (e.swizzleCount == 0) return std::nullopt;
        auto v = arg(0);
        if (!v) return std::nullopt;
        const Type& t = e.args[0]->type;
        std::vector<float> out;
        for (int i = 0; i < e.swizzleCount; ++i) {
            int s = e.swizzle[i];
            // Turns the packed row * 4 + column into a position in the row-major values. In a 3x3
            // matrix _m12 is stored as 6, which gives 1 * 3 + 2 = 5.
            size_t index =
                t.shape == Shape::Matrix ? static_cast<size_t>((s / 4) * t.cols + s % 4) : static_cast<size_t>(s);
            // A value folded to a single number stands for all components, so each part of the
            // swizzle reads it.
            if (v->size() == 1) index = 0;
            if (index >= v->size()) return std::nullopt;
            out.push_back((*v)[index]);
        }
        return out;
    }
    // Calls, assignments, subscripts, ++ and -- after an operand, and shader or sampler
    // expressions are not treated as constants.
    default: return std::nullopt;
    }
}

}  // namespace

// Uses a fresh checker for each program, so no scopes carry over. The results stay in the
// program's own nodes.
void Check(Program& program, Diagnostics& diag) { Checker(program, diag).Run(); }

// Relies on what the checker stores in the nodes, namely variable bindings, types and swizzles, so
// names and members fold only once those are set. A nullopt means that the expression is not
// constant, and no error is reported.
std::optional<std::vector<float>> EvaluateConstant(const Expr& e) { return Fold(e, 0); }

// The texture fetches: a sampler, then coordinates (and gradients).
bool IsTextureFetch(Intrinsic i) {
    // A new texture intrinsic has to be added here as well as to the table; otherwise
    // CheckIntrinsic treats its sampler as a numeric argument and rejects the call.
    switch (i) {
    case Intrinsic::Tex1D:
    case Intrinsic::Tex2D:
    case Intrinsic::Tex2Dproj:
    case Intrinsic::Tex2Dlod:
    case Intrinsic::Tex2Dbias:
    case Intrinsic::Tex2Dgrad:
    case Intrinsic::Tex3D:
    case Intrinsic::Tex3Dproj:
    case Intrinsic::Tex3Dlod:
    case Intrinsic::Tex3Dbias:
    case Intrinsic::TexCube:
    case Intrinsic::TexCubeProj:
    case Intrinsic::TexCubeLod:
    case Intrinsic::TexCubeBias: return true;
    default: return false;
    }
}

}  // namespace umbra::fx
