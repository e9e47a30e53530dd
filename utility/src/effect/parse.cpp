// Recursive-descent parser of effect files: structs, global variables with
// semantics and annotations, functions, and techniques with passes of state
// assignments. The grammar rule each function reads is written above it.
// After an error the parser skips to the next ';' or '}' and goes on, so that
// one run reports several mistakes.
#include "effect/hlsl.h"

#include <cstring>

namespace umbra::fx {

std::string TypeName(const Type& t) {
    static const char* const kBase[] = {"void",   "bool",    "int",     "float",        "struct",
                                        "string", "texture", "sampler", "vertexshader", "pixelshader"};
    // The table is indexed by the enum's value, so its order must follow BaseType; this catches a
    // name too few or too many, not a swapped pair.
    static_assert(sizeof(kBase) / sizeof(kBase[0]) == static_cast<size_t>(BaseType::PixelShader) + 1);
    // A struct type without a declaration falls back to the plain word "struct". The shape and the
    // array size are then appended, giving names such as float3x4[8].
    std::string s = t.base == BaseType::Struct && t.structDecl ? t.structDecl->name : kBase[static_cast<int>(t.base)];
    if (t.shape == Shape::Vector) s += std::to_string(t.cols);
    if (t.shape == Shape::Matrix) s += std::to_string(t.rows) + "x" + std::to_string(t.cols);
    if (t.arraySize) s += "[" + std::to_string(t.arraySize) + "]";
    return s;
}

namespace {

// A built-in type name: scalar, vectorN, matrixRxC of bool/int/half/float/double,
// or an object type.
std::optional<Type> BuiltinType(const std::string& name) {
    struct Object {
        const char* name;
        BaseType base;
    };
    static const Object kObjects[] = {
        {"void", BaseType::Void},
        {"string", BaseType::String},
        {"texture", BaseType::Texture},
        {"texture1D", BaseType::Texture},
        {"texture2D", BaseType::Texture},
        {"texture3D", BaseType::Texture},
        {"textureCUBE", BaseType::Texture},
        {"Texture", BaseType::Texture},
        {"sampler", BaseType::Sampler},
        {"sampler1D", BaseType::Sampler},
        {"sampler2D", BaseType::Sampler},
        {"sampler3D", BaseType::Sampler},
        {"samplerCUBE", BaseType::Sampler},
        {"sampler_state", BaseType::Sampler},
        {"VertexShader", BaseType::VertexShader},
        {"vertexshader", BaseType::VertexShader},
        {"PixelShader", BaseType::PixelShader},
        {"pixelshader", BaseType::PixelShader},
    };
    // Object names are matched whole, before the scalar prefixes below are tried.
    for (const Object& o : kObjects)
        if (name == o.name) return Type::Scalar(o.base);
    // Signedness and precision are dropped here: uint and dword become Int, half and double become
    // Float.
    static const std::pair<const char*, BaseType> kScalars[] = {
        {"bool", BaseType::Bool},  {"int", BaseType::Int},     {"uint", BaseType::Int},     {"dword", BaseType::Int},
        {"half", BaseType::Float}, {"float", BaseType::Float}, {"double", BaseType::Float},
    };
    // A prefix whose remainder does not fit is no error, the loop just goes on. For "float3x4" the
    // rest is "3x4" and gives a 3 by 4 matrix; "float5" and "interval" match nothing and end as
    // nullopt, so they stay free as ordinary names.
    for (const auto& [prefix, base] : kScalars) {
        size_t n = std::strlen(prefix);
        if (name.compare(0, n, prefix) != 0) continue;
        std::string rest = name.substr(n);
        if (rest.empty()) return Type::Scalar(base);
        auto digit = [](char c) { return c >= '1' && c <= '4'; };
        if (rest.size() == 1 && digit(rest[0])) return Type::Vector(base, rest[0] - '0');
        if (rest.size() == 3 && digit(rest[0]) && rest[1] == 'x' && digit(rest[2]))
            return Type::Matrix(base, rest[0] - '0', rest[2] - '0');
    }
    return std::nullopt;
}

// Nesting deeper than any real program: refused before it exhausts the stack.
constexpr int kMaxDepth = 200;

// Storage and parameter modifiers before a declaration.
struct Modifiers {
    bool isStatic = false, isConst = false, isUniform = false;
    // A parameter is an input unless it says otherwise, so 'in' need not be written.
    bool isIn = true, isOut = false;
};

// Holds one cursor, pos_, that moves forward through the tokens and is set back in one place, the
// cast test of UnaryBody. Finished declarations collect in program_, which also serves as the
// table of struct names while parsing goes on. Run moves program_ out, so a parser is good for one
// run.
class Parser {
public:
    // Both arguments are kept by reference and must outlive the parser. The token list must not be
    // empty and must close with an End token: Peek stays on the last token when pos_ runs past it,
    // and the loops stop on End.
    Parser(const std::vector<Token>& tokens, Diagnostics& diag) : t_(tokens), diag_(diag) {}

    Program Run();

private:
    // Token access
    const Token& Peek(size_t ahead = 0) const { return t_[std::min(pos_ + ahead, t_.size() - 1)]; }
    // String literals are excluded so that quoted text cannot pass for a keyword or a sign. The
    // whole token is compared, so "=" does not match "==" or "+=".
    bool Is(const char* text, size_t ahead = 0) const {
        const Token& t = Peek(ahead);
        return t.kind != TokKind::End && t.kind != TokKind::String && t.text == text;
    }
    bool Accept(const char* text) {
        if (!Is(text)) return false;
        ++pos_;
        return true;
    }
    // On failure the cursor stays where it is; the caller decides whether to go on as if the token
    // had been there or to call Recover.
    bool Expect(const char* text) {
        if (Accept(text)) return true;
        Error(Peek(), std::string("syntax error: expected '") + text + "' " + Found());
        return false;
    }
    std::string Found() const {
        const Token& t = Peek();
        return t.kind == TokKind::End ? "at end of file" : "before '" + t.text + "'";
    }
    void Error(const Token& at, const std::string& message) {
        // Several Expect calls can fail in a row on the same token after one mistake, and the
        // first message is the one that counts. The test uses the cursor, not the place named by
        // `at`.
        if (pos_ == lastErrorPos_ && !t_.empty()) return;  // one message per place
        lastErrorPos_ = pos_;
        diag_.Error(at.loc, ERR_SYNTAX, message);
    }
    // Returns an empty string on failure, without moving, and callers test for that. Keywords are
    // not singled out: any identifier token is taken as a name.
    std::string Ident(const char* what) {
        if (Peek().kind == TokKind::Ident) return t_[pos_++].text;
        Error(Peek(), std::string("syntax error: expected ") + what + " " + Found());
        return {};
    }
    // Skips to just past the next ';' at this nesting level, or to a '}' that closes it.
    void Recover() {
        int depth = 0;
        while (Peek().kind != TokKind::End) {
            if (Is("{")) ++depth;
            if (Is("}")) {
                // This '}' belongs to a block the caller is still reading, so it is left for the
                // caller to consume.
                if (depth == 0) return;
                // A block opened during the skip is passed over whole, inner ';' included, and its
                // own '}' ends the skip. After an error in a function header this carries the
                // parser beyond the body.
                if (--depth == 0) {
                    ++pos_;
                    return;
                }
            }
            if (Is(";") && depth == 0) {
                ++pos_;
                return;
            }
            ++pos_;
        }
    }

    std::optional<Type> PeekType(size_t ahead = 0) const;
    std::optional<Type> ParseType();
    void TopLevel();
    void StructDeclaration();
    void Technique();
    PassDecl Pass();
    std::vector<Annotation> Annotations();
    std::unique_ptr<VarDecl> Declarator(const Modifiers& modifiers, Type type);
    void Semantic(std::string* semantic, int* constantRegister = nullptr, int* samplerRegister = nullptr);
    std::vector<StateAssignment> StateAssignments();
    void Function(Type type, std::string name, SourceLoc loc);
    Modifiers ParseModifiers();

    StmtPtr Statement();
    StmtPtr StatementBody();
    StmtPtr Block();
    StmtPtr Declaration();
    ExprPtr Expression();
    ExprPtr Assignment();
    ExprPtr AssignmentBody();
    ExprPtr Conditional();
    ExprPtr BinaryOp(int level);
    ExprPtr UnaryOp();
    ExprPtr UnaryBody();
    ExprPtr Postfix(ExprPtr e);
    ExprPtr Primary();
    ExprPtr Initializer();
    ExprPtr StateValue();
    ExprPtr CompileExpression();
    std::optional<int> ArraySize();
    void Arguments(Expr& call);

    // One level deeper into an expression through `parse`, or an error once
    // the nesting reaches kMaxDepth.
    template <typename Parse>
    ExprPtr Deeper(Parse parse) {
        // depth_ is shared with Statement, so expressions inside nested statements have that much
        // less room.
        if (depth_ >= kMaxDepth) {
            Error(Peek(), "expression nested too deeply");
            return nullptr;
        }
        ++depth_;
        ExprPtr e = parse();
        --depth_;
        return e;
    }

    // Callers pass the token at the cursor before stepping over it, so an operator's node is
    // placed at the operator and not at its operands.
    ExprPtr Make(Expr::Kind kind, const Token& at) {
        auto e = std::make_unique<Expr>();
        e->kind = kind;
        e->loc = at.loc;
        return e;
    }

    const std::vector<Token>& t_;
    Diagnostics& diag_;
    size_t pos_ = 0;
    // SIZE_MAX equals no real position, so an error on the very first token is still reported.
    size_t lastErrorPos_ = SIZE_MAX;
    int depth_ = 0;  // nesting of expressions and statements
    Program program_;
};

std::optional<Type> Parser::PeekType(size_t ahead) const {
    const Token& t = Peek(ahead);
    if (t.kind != TokKind::Ident) return std::nullopt;
    if (t.text == "vector" || t.text == "matrix") return Type::Scalar(BaseType::Float);
    if (auto b = BuiltinType(t.text)) return b;
    // Built-in names were tried first and so win over a struct of the same name. The pointer stays
    // valid as program_.structs grows, because each declaration is held through its own
    // unique_ptr.
    for (const auto& s : program_.structs)
        if (s->name == t.text) {
            Type st = Type::Scalar(BaseType::Struct);
            st.structDecl = s.get();
            return st;
        }
    return std::nullopt;
}

// type := builtin | struct-name | 'vector' '<' scalar ',' N '>' | 'matrix' '<' scalar ',' R ',' C '>'
//       | 'vector' | 'matrix'
std::optional<Type> Parser::ParseType() {
    std::optional<Type> type = PeekType();
    if (!type) return std::nullopt;
    // Takes the one token that PeekType recognised, which is the complete type unless a '<'
    // follows vector or matrix.
    std::string name = t_[pos_++].text;
    if ((name == "vector" || name == "matrix") && Accept("<")) {
        std::optional<Type> scalar = PeekType();
        if (!scalar || scalar->shape != Shape::Scalar || !scalar->IsNumeric()) {
            Error(Peek(), "syntax error: expected a scalar type in " + name + "<...>");
            // An error still yields a type, so the caller goes on with the declaration instead of
            // reporting a missing type as well.
            return Type::Scalar(BaseType::Float);
        }
        ++pos_;
        // Sizes that cannot be read stay 1. For matrix<float, 3, 4> the loop runs twice and leaves
        // dims as {3, 4}; a vector uses dims[0] alone.
        int dims[2] = {1, 1};
        int count = name == "vector" ? 1 : 2;
        for (int k = 0; k < count; ++k) {
            Expect(",");
            const Token& n = Peek();
            if (n.kind != TokKind::Number || n.number < 1 || n.number > 4 || n.isFloat) {
                Error(n, "syntax error: expected a size from 1 to 4 in " + name + "<...>");
            } else {
                dims[k] = static_cast<int>(n.number);
            }
            // The size is stepped over even when it was wrong, so that the ',' or '>' behind it is
            // still found.
            ++pos_;
        }
        Expect(">");
        return name == "vector" ? Type::Vector(scalar->base, dims[0]) : Type::Matrix(scalar->base, dims[0], dims[1]);
    }
    if (name == "vector") return Type::Vector(BaseType::Float, 4);
    if (name == "matrix") return Type::Matrix(BaseType::Float, 4, 4);
    return type;
}

Program Parser::Run() {
    while (Peek().kind != TokKind::End) {
        size_t before = pos_;
        TopLevel();
        if (pos_ == before) ++pos_;  // never stall on a token nobody takes
    }
    // The struct pointers inside types stay good after the move, since the struct declarations
    // themselves do not change address.
    return std::move(program_);
}

// modifiers := ('static' | 'const' | 'uniform' | 'extern' | 'shared' | 'volatile' | 'inline'
//              | 'row_major' | 'column_major' | 'in' | 'out' | 'inout')*
Modifiers Parser::ParseModifiers() {
    Modifiers m;
    while (Peek().kind == TokKind::Ident) {
        const std::string& w = Peek().text;
        if (w == "static")
            m.isStatic = true;
        else if (w == "const")
            m.isConst = true;
        else if (w == "uniform")
            m.isUniform = true;
        else if (w == "in")
            m.isIn = true;
        else if (w == "out") {
            m.isOut = true;
            m.isIn = false;
        } else if (w == "inout") {
            m.isOut = true;
            m.isIn = true;
        } else if (w != "extern" && w != "shared" && w != "volatile" && w != "inline" && w != "row_major" &&
                   w != "column_major" && w != "precise" && w != "linear" && w != "centroid" && w != "nointerpolation")
            break;
        // Words without a flag of their own are consumed as well and leave no trace in m. The
        // first word outside the list ends the loop unread and is left to the type parser.
        ++pos_;
    }
    return m;
}

// top-level := struct-decl | technique | modifiers type name ( function-rest | declarator-rest ) | ';'
void Parser::TopLevel() {
    // Accepts stray semicolons between declarations, such as one after a function body.
    if (Accept(";")) return;
    if (Is("struct")) {
        StructDeclaration();
        return;
    }
    if (Is("technique") || Is("Technique") || Is("technique9")) {
        Technique();
        return;
    }
    Modifiers modifiers = ParseModifiers();
    std::optional<Type> type = ParseType();
    if (!type) {
        Error(Peek(), "syntax error: unexpected '" + Peek().text + "', expected a type, 'struct' or 'technique'");
        Recover();
        // Recover stops in front of an unmatched '}'. At top level no caller is waiting to close a
        // block, so it is stepped over here.
        if (Is("}")) ++pos_;
        return;
    }
    const Token& nameTok = Peek();
    if (nameTok.kind != TokKind::Ident) {
        Error(nameTok, "syntax error: expected a name after '" + TypeName(*type) + "' " + Found());
        Recover();
        return;
    }
    // One token beyond the name decides: with '(' it is a function, and its leading modifiers are
    // dropped; otherwise it is the first of a list of variables.
    if (Is("(", 1)) {
        std::string name = t_[pos_++].text;
        Function(*type, name, nameTok.loc);
        return;
    }
    // Each declarator starts from its own copy of the type, so in "float a[2], b;" the array size
    // stays with a.
    while (true) {
        auto var = Declarator(modifiers, *type);
        // Null means that no name was found. Variables of the same list that were read before are
        // already in the globals and stay there.
        if (!var) {
            Recover();
            return;
        }
        program_.globals.push_back(std::move(var));
        if (!Accept(",")) break;
    }
    // A missing ';' at the end of a line is reported and the next line read afresh.
    if (!Expect(";") && !Peek().lineStart) Recover();
}

// struct-decl := 'struct' name '{' (type name array? semantic? ';')* '}' ';'
void Parser::StructDeclaration() {
    auto decl = std::make_unique<StructDecl>();
    decl->loc = Peek().loc;
    ++pos_;
    decl->name = Ident("a struct name");
    if (!Expect("{")) {
        Recover();
        return;
    }
    while (!Is("}") && Peek().kind != TokKind::End) {
        ParseModifiers();  // interpolation modifiers of members do not matter here
        std::optional<Type> type = ParseType();
        if (!type) {
            Error(Peek(), "syntax error: expected a member type in struct '" + decl->name + "' " + Found());
            // Recover either moves past a ';' or stops at the '}' that ends this loop, so the loop
            // cannot stall here.
            Recover();
            continue;
        }
        do {
            VarDecl m;
            m.loc = Peek().loc;
            m.type = *type;
            m.name = Ident("a member name");
            if (Accept("[")) {
                // When the size is refused, arraySize is left alone and the member counts as no
                // array; ArraySize has already reported the error.
                if (std::optional<int> n = ArraySize()) m.type.arraySize = *n;
                Expect("]");
            }
            Semantic(&m.semantic);
            decl->members.push_back(std::move(m));
        } while (Accept(","));
        if (!Expect(";")) Recover();
    }
    Expect("}");
    // The closing ';' is optional here, so leaving it out is not reported.
    Accept(";");
    // The struct is added after its members are read, so its name is not yet a type inside its own
    // body. A struct therefore cannot contain itself, which keeps walks over the members finite.
    program_.structs.push_back(std::move(decl));
}

// semantic := (':' (name | 'register' '(' name ')'))*
// Constant ("cN") and sampler ("sN") register bindings are kept; others are not needed.
void Parser::Semantic(std::string* semantic, int* constantRegister, int* samplerRegister) {
    // A semantic and a binding may both be given, as in ": COLOR : register(c3)", in either order.
    // If several semantics are written, the last one stays.
    while (Accept(":")) {
        if (Is("register") && Is("(", 1)) {
            pos_ += 2;
            const Token& r = Peek();
            // One letter followed by digits, five characters at most. That bounds the number at
            // 9999, so std::stoi below can neither throw nor overflow: "c12" gives 12.
            const bool numbered = r.kind == TokKind::Ident && r.text.size() > 1 &&
                                  r.text.find_first_not_of("0123456789", 1) == std::string::npos && r.text.size() < 6;
            // A null pointer means that the caller has no place for a binding, as for struct
            // members and function results.
            if (constantRegister && numbered && (r.text[0] == 'c' || r.text[0] == 'C'))
                *constantRegister = std::stoi(r.text.substr(1));
            if (samplerRegister && numbered && (r.text[0] == 's' || r.text[0] == 'S'))
                *samplerRegister = std::stoi(r.text.substr(1));
            while (!Is(")") && Peek().kind != TokKind::End) ++pos_;
            Expect(")");
            continue;
        }
        *semantic = Ident("a semantic");
    }
}

// annotations := '<' (type name '=' initializer ';')* '>'
std::vector<Annotation> Parser::Annotations() {
    std::vector<Annotation> list;
    // Annotations are optional: without a '<' the list is empty and no error is raised.
    if (!Accept("<")) return list;
    while (!Is(">") && Peek().kind != TokKind::End) {
        Annotation a;
        std::optional<Type> type = ParseType();
        if (!type) {
            Error(Peek(), "syntax error: expected an annotation type " + Found());
            while (!Is(">") && Peek().kind != TokKind::End) ++pos_;
            // The skip above stopped on '>' or the end of the file, so the rest of the annotations
            // is dropped and the closing sign is read as usual.
            break;
        }
        a.type = *type;
        a.name = Ident("an annotation name");
        // Conditional is used rather than Assignment because a value here may not itself assign;
        // braces allow a list for vectors and arrays.
        if (Expect("=")) a.value = Is("{") ? Initializer() : Conditional();
        Expect(";");
        list.push_back(std::move(a));
    }
    Expect(">");
    return list;
}

// declarator := name ('[' constant ']')? semantic? annotations? ('=' initializer)?
std::unique_ptr<VarDecl> Parser::Declarator(const Modifiers& modifiers, Type type) {
    auto var = std::make_unique<VarDecl>();
    var->isStatic = modifiers.isStatic;
    var->isConst = modifiers.isConst;
    var->isUniform = modifiers.isUniform;
    var->isIn = modifiers.isIn;
    var->isOut = modifiers.isOut;
    var->loc = Peek().loc;
    var->type = type;
    var->name = Ident("a variable name");
    // Without a name there is nothing to declare. The caller gets null and does the recovery,
    // since it knows what it is in the middle of.
    if (var->name.empty()) return nullptr;
    if (Accept("[")) {
        if (std::optional<int> n = ArraySize()) var->type.arraySize = *n;
        Expect("]");
    }
    Semantic(&var->semantic, &var->constantRegister, &var->samplerRegister);
    var->annotations = Annotations();
    if (Accept("=")) {
        // Tested before Initializer because sampler_state is also a built-in type name, and
        // Primary would then ask for a '(' as in a constructor call.
        if (Is("sampler_state") || Is("stateblock_state")) {
            // This node carries no value; it marks the variable as having a state block. The
            // assignments themselves go to samplerStates.
            var->init = Make(Expr::Kind::SamplerState, Peek());
            ++pos_;
            if (Expect("{")) {
                var->samplerStates = StateAssignments();
                Expect("}");
            }
        } else {
            // A failed initializer leaves init null but the variable is still returned, so later
            // uses of its name find a declaration.
            var->init = Initializer();
        }
    }
    return var;
}

// array-size := constant, from 1 to 4096; the caller reads the brackets.
std::optional<int> Parser::ArraySize() {
    // Kept from before the expression is read, so the message points at the size and not at what
    // follows it.
    const Token& at = Peek();
    ExprPtr n = Conditional();
    auto v = n ? EvaluateConstant(*n) : std::nullopt;
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too. A
    // fraction passes and is cut off below: 2.5 gives 2.
    if (!v || v->size() != 1 || !((*v)[0] >= 1 && (*v)[0] <= 4096)) {
        diag_.Error(at.loc, ERR_NOT_CONSTANT, "array size must be a constant from 1 to 4096");
        return std::nullopt;
    }
    return static_cast<int>((*v)[0]);
}

// initializer := '{' initializer (',' initializer)* ','? '}' | compile | assignment
ExprPtr Parser::Initializer() {
    // compile is an ordinary identifier to the token stream, so it has to be caught before
    // Assignment would read it as a name.
    if (Is("compile")) return CompileExpression();
    if (!Is("{")) return Assignment();
    ExprPtr list = Make(Expr::Kind::InitList, Peek());
    ++pos_;
    while (!Is("}") && Peek().kind != TokKind::End) {
        ExprPtr e = Initializer();
        // One bad item discards the whole list, because a list with a gap would shift the later
        // values.
        if (!e) return nullptr;
        list->args.push_back(std::move(e));
        // After a trailing comma the loop condition sees '}' and ends, so {1, 2, } has two items.
        if (!Accept(",")) break;
    }
    if (!Expect("}")) return nullptr;
    return list;
}

// function := type name '(' (param (',' param)*)? ')' semantic? (block | ';')
// param := modifiers type name ('[' N ']')? semantic? ('=' initializer)?
void Parser::Function(Type type, std::string name, SourceLoc loc) {
    auto fn = std::make_unique<FunctionDecl>();
    fn->loc = loc;
    fn->returnType = type;
    fn->name = std::move(name);
    Expect("(");
    // Looks two tokens ahead: "(void)" means no parameters, while any other parameter list goes
    // through the loop.
    if (!(Is("void") && Is(")", 1))) {
        while (!Is(")") && Peek().kind != TokKind::End) {
            Modifiers modifiers = ParseModifiers();
            std::optional<Type> pt = ParseType();
            if (!pt) {
                Error(Peek(), "syntax error: expected a parameter type " + Found());
                // The function is dropped from the program. With no ';' ahead, the skip runs into
                // the body's '{' and past its matching '}', so the body is not read as top-level
                // declarations.
                Recover();
                return;
            }
            // Parameters share the declarator rules of variables, so defaults and register
            // bindings are read in the same way.
            auto p = Declarator(modifiers, *pt);
            if (!p) {
                Recover();
                return;
            }
            fn->params.push_back(std::move(*p));
            if (!Accept(",")) break;
        }
    } else {
        ++pos_;
    }
    if (!Expect(")")) {
        Recover();
        return;
    }
    Semantic(&fn->semantic);
    // A ';' makes this a prototype: it is stored like any function, with a null body.
    if (!Accept(";")) {
        if (!Is("{")) {
            Error(Peek(), "syntax error: expected a function body " + Found());
            Recover();
            return;
        }
        fn->body = Block();
    }
    program_.functions.push_back(std::move(fn));
}

// technique := 'technique' name? annotations? '{' pass* '}'
void Parser::Technique() {
    TechniqueDecl tech;
    tech.loc = Peek().loc;
    ++pos_;
    // The name is optional; when '{' or '<' comes next it stays empty.
    if (Peek().kind == TokKind::Ident) tech.name = t_[pos_++].text;
    tech.annotations = Annotations();
    if (!Expect("{")) {
        Recover();
        return;
    }
    while (!Is("}") && Peek().kind != TokKind::End) {
        if (!Is("pass") && !Is("Pass")) {
            Error(Peek(), "syntax error: expected 'pass' in technique '" + tech.name + "' " + Found());
            Recover();
            continue;
        }
        tech.passes.push_back(Pass());
    }
    Expect("}");
    // Stored even when a pass had errors, so its position among the techniques does not depend on
    // them.
    program_.techniques.push_back(std::move(tech));
}

// pass := 'pass' name? annotations? '{' (state ('[' N ']')? '=' state-value ';')* '}'
PassDecl Parser::Pass() {
    PassDecl pass;
    pass.loc = Peek().loc;
    ++pos_;
    if (Peek().kind == TokKind::Ident) pass.name = t_[pos_++].text;
    pass.annotations = Annotations();
    if (!Expect("{")) {
        Recover();
        // The pass is returned with its name and annotations but without states, and the technique
        // still counts it.
        return pass;
    }
    pass.states = StateAssignments();
    Expect("}");
    return pass;
}

// state-assignments := (state ('[' N ']')? '=' state-value ';')*, up to the closing '}'
std::vector<StateAssignment> Parser::StateAssignments() {
    std::vector<StateAssignment> states;
    // Serves both pass bodies and sampler_state blocks; the closing '}' is left for the caller to
    // read.
    while (!Is("}") && Peek().kind != TokKind::End) {
        StateAssignment s;
        s.loc = Peek().loc;
        s.name = Ident("a state name");
        if (s.name.empty()) {
            Recover();
            continue;
        }
        if (Accept("[")) {
            const Token& n = Peek();
            if (n.kind != TokKind::Number || n.isFloat || n.number < 0 || n.number > 255)
                Error(n, "syntax error: expected a state index from 0 to 255");
            else
                s.index = static_cast<int>(n.number);
            // A wrong index is stepped over as well, so that the ']' after it is found; s.index
            // then keeps its default.
            ++pos_;
            Expect("]");
        }
        if (!Expect("=")) {
            Recover();
            continue;
        }
        s.value = StateValue();
        // An assignment with an unreadable value or no ';' is dropped as a whole, and the next one
        // is read after the skip.
        if (!s.value || !Expect(";")) {
            Recover();
            continue;
        }
        states.push_back(std::move(s));
    }
    return states;
}

// compile := 'compile' profile name ('(' args ')')?
ExprPtr Parser::CompileExpression() {
    // The result is a Compile node whose op is the profile and whose single argument is a Call of
    // the shader function: "compile vs_2_0 Main(3)" gives op vs_2_0 over Main with the argument 3.
    ExprPtr e = Make(Expr::Kind::Compile, Peek());
    ++pos_;
    e->op = Ident("a shader profile");
    ExprPtr call = Make(Expr::Kind::Call, Peek());
    call->op = Ident("a function name");
    if (call->op.empty()) return nullptr;
    // The parentheses may be left out, which gives a call with no arguments.
    if (Is("(")) Arguments(*call);
    e->args.push_back(std::move(call));
    return e;
}

// state-value := compile | '<' name '>' | initializer
ExprPtr Parser::StateValue() {
    if (Is("compile")) return CompileExpression();
    if (Is("{")) return Initializer();
    // No expression begins with '<', so it can be claimed here for a parameter name: "Texture =
    // <tex>;" becomes a Name node with op tex.
    if (Accept("<")) {
        ExprPtr e = Make(Expr::Kind::Name, Peek());
        e->op = Ident("a parameter name");
        Expect(">");
        return e;
    }
    return Assignment();
}

// block := '{' statement* '}'
StmtPtr Parser::Block() {
    auto block = std::make_unique<Stmt>();
    block->kind = Stmt::Kind::Block;
    block->loc = Peek().loc;
    Expect("{");
    while (!Is("}") && Peek().kind != TokKind::End) {
        size_t before = pos_;
        StmtPtr s = Statement();
        // A null statement had an error that was already reported; the block goes on with the next
        // one.
        if (s) block->body.push_back(std::move(s));
        // Guards against a statement that consumed nothing, which would repeat for ever on the
        // same token.
        if (pos_ == before) ++pos_;
    }
    Expect("}");
    return block;
}

// declaration := modifiers type declarator (',' declarator)* ';'
StmtPtr Parser::Declaration() {
    auto s = std::make_unique<Stmt>();
    s->kind = Stmt::Kind::Decl;
    s->loc = Peek().loc;
    Modifiers modifiers = ParseModifiers();
    std::optional<Type> type = ParseType();
    if (!type) {
        Error(Peek(), "syntax error: expected a type " + Found());
        Recover();
        return nullptr;
    }
    // Variables of one declaration share a single Decl statement, in the order written, which is
    // also the order of their initializers.
    do {
        auto var = Declarator(modifiers, *type);
        if (!var) {
            Recover();
            return nullptr;
        }
        s->decls.push_back(std::move(var));
    } while (Accept(","));
    if (!Expect(";")) Recover();
    return s;
}

// statement := attribute* ( block | 'if' '(' expr ')' statement ('else' statement)?
//   | 'for' '(' (declaration | expr? ';') expr? ';' expr? ')' statement
//   | 'while' '(' expr ')' statement | 'do' statement 'while' '(' expr ')' ';'
//   | 'return' expr? ';' | 'break' ';' | 'continue' ';' | 'discard' ';' | declaration | expr ';' | ';' )
// attribute := '[' name ('(' expr ')')? ']'
StmtPtr Parser::Statement() {
    // Refused before recursing, then skipped, so that the enclosing statements can still finish. A
    // null result makes them drop out in turn.
    if (depth_ >= kMaxDepth) {
        Error(Peek(), "statements nested too deeply");
        Recover();
        return nullptr;
    }
    ++depth_;
    StmtPtr s = StatementBody();
    --depth_;
    return s;
}

StmtPtr Parser::StatementBody() {
    // Three tokens are looked at to recognise forms such as [loop] or [unroll(4)]. Attributes are
    // skipped and not recorded in the tree.
    while (Is("[") && Peek(1).kind == TokKind::Ident && (Is("]", 2) || Is("(", 2))) {
        while (!Is("]") && Peek().kind != TokKind::End) ++pos_;
        Accept("]");
    }
    auto s = std::make_unique<Stmt>();
    s->loc = Peek().loc;
    if (Is("{")) return Block();
    if (Accept(";")) {
        s->kind = Stmt::Kind::Empty;
        return s;
    }
    if (Accept("if")) {
        s->kind = Stmt::Kind::If;
        Expect("(");
        s->expr = Expression();
        Expect(")");
        s->then = Statement();
        // A nested if has already taken any else that follows it inside Statement, so an else
        // belongs to the nearest if.
        if (Accept("else")) s->otherwise = Statement();
        // Checked after everything is read, so that the cursor is past the complete statement even
        // when the node is thrown away.
        if (!s->expr || !s->then) return nullptr;
        return s;
    }
    if (Accept("for")) {
        s->kind = Stmt::Kind::For;
        Expect("(");
        // Declaration reads the first ';' itself, while the expression form has to expect it here.
        // An empty first part is just the ';' and leaves init null.
        if (PeekType() || Is("static") || Is("const")) {
            s->init = Declaration();
        } else if (!Accept(";")) {
            auto init = std::make_unique<Stmt>();
            init->kind = Stmt::Kind::Expr;
            init->loc = Peek().loc;
            init->expr = Expression();
            Expect(";");
            s->init = std::move(init);
        }
        // Condition and step may be missing; in "for (;;)" expr and step both stay null, which is
        // why just the body is tested below.
        if (!Is(";")) s->expr = Expression();
        Expect(";");
        if (!Is(")")) s->step = Expression();
        Expect(")");
        s->then = Statement();
        if (!s->then) return nullptr;
        return s;
    }
    if (Accept("while")) {
        s->kind = Stmt::Kind::While;
        Expect("(");
        s->expr = Expression();
        Expect(")");
        s->then = Statement();
        if (!s->expr || !s->then) return nullptr;
        return s;
    }
    if (Accept("do")) {
        s->kind = Stmt::Kind::DoWhile;
        s->then = Statement();
        Expect("while");
        Expect("(");
        s->expr = Expression();
        Expect(")");
        Expect(";");
        if (!s->expr || !s->then) return nullptr;
        return s;
    }
    if (Accept("return")) {
        s->kind = Stmt::Kind::Return;
        // A bare "return;" is told apart by its null expr.
        if (!Is(";")) s->expr = Expression();
        if (!Expect(";")) Recover();
        return s;
    }
    for (auto [word, kind] : {std::pair{"break", Stmt::Kind::Break}, std::pair{"continue", Stmt::Kind::Continue},
                              std::pair{"discard", Stmt::Kind::Discard}}) {
        if (Accept(word)) {
            s->kind = kind;
            Expect(";");
            return s;
        }
    }
    // A declaration starts with a modifier or a type that is not a constructor call.
    bool modifier = Is("static") || Is("const") || Is("uniform") || Is("in") || Is("out");
    // The '(' test separates "float3 v = a;" from the expression "float3(1, 2, 3);", both of which
    // begin with a type name.
    if (modifier || (PeekType() && !Is("(", 1))) return Declaration();
    s->kind = Stmt::Kind::Expr;
    s->expr = Expression();
    if (!s->expr || !Expect(";")) {
        Recover();
        return nullptr;
    }
    return s;
}

// expr := assignment (',' assignment)*   (the comma operator keeps the last value)
ExprPtr Parser::Expression() {
    ExprPtr e = Assignment();
    // Builds to the left: "a, b, c" becomes ((a, b), c).
    for (int chain = 0; e && Is(","); ++chain) {
        // The chain grows the tree without recursion in the parser, so its length is added to the
        // depth to bound the tree as well. At depth_ 5 the check lets 195 commas through and
        // refuses the next.
        if (depth_ + chain >= kMaxDepth) {
            Error(Peek(), "expression has too many operators in a row");
            return nullptr;
        }
        ExprPtr comma = Make(Expr::Kind::Binary, Peek());
        ++pos_;
        comma->op = ",";
        comma->args.push_back(std::move(e));
        ExprPtr rhs = Assignment();
        if (!rhs) return nullptr;
        comma->args.push_back(std::move(rhs));
        e = std::move(comma);
    }
    return e;
}

// assignment := conditional (('=' | '+=' | '-=' | '*=' | '/=' | '%=') assignment)?
ExprPtr Parser::Assignment() {
    // Parentheses, arguments and index expressions all come back through here, so the depth check
    // covers their nesting.
    return Deeper([this] { return AssignmentBody(); });
}

ExprPtr Parser::AssignmentBody() {
    ExprPtr lhs = Conditional();
    if (!lhs) return nullptr;
    for (const char* op : {"=", "+=", "-=", "*=", "/=", "%="}) {
        if (!Is(op)) continue;
        ExprPtr e = Make(Expr::Kind::Assign, Peek());
        ++pos_;
        e->op = op;
        // Recursing for the right side groups to the right: "a = b = c" is a = (b = c). Whether
        // the left side can be assigned to is not tested here.
        ExprPtr rhs = Assignment();
        if (!rhs) return nullptr;
        e->args.push_back(std::move(lhs));
        e->args.push_back(std::move(rhs));
        return e;
    }
    return lhs;
}

// conditional := binary ('?' expr ':' conditional)?
ExprPtr Parser::Conditional() {
    ExprPtr c = BinaryOp(0);
    if (!c || !Is("?")) return c;
    ExprPtr e = Make(Expr::Kind::Ternary, Peek());
    ++pos_;
    // The middle part is enclosed by '?' and ':', so a full assignment may stand there; the last
    // part may not assign without parentheses.
    ExprPtr a = Assignment();
    if (!a || !Expect(":")) return nullptr;
    // Calling itself groups "a ? b : c ? d : e" as a ? b : (c ? d : e). This path does not pass
    // through Assignment, so it needs its own depth check.
    ExprPtr b = Deeper([this] { return Conditional(); });
    if (!b) return nullptr;
    e->args.push_back(std::move(c));
    e->args.push_back(std::move(a));
    e->args.push_back(std::move(b));
    return e;
}

// binary := unary (binop unary)*, by the usual C precedence levels:
// || && | ^ & (== !=) (< > <= >=) (<< >>) (+ -) (* / %)
ExprPtr Parser::BinaryOp(int level) {
    // Ordered from the loosest binding to the tightest; the index in this table is the level
    // passed to BinaryOp.
    static const std::vector<std::vector<const char*>> kLevels = {
        {"||"},       {"&&"},     {"|"},          {"^"}, {"&"}, {"==", "!="}, {"<", ">", "<=", ">="},
        {"<<", ">>"}, {"+", "-"}, {"*", "/", "%"}};
    if (level == static_cast<int>(kLevels.size())) return UnaryOp();
    // Operands come from the next tighter level. In "1 + 2 * 3" the level of '+' reads 1, and its
    // right side, read one level up, takes 2 * 3 whole.
    ExprPtr lhs = BinaryOp(level + 1);
    // Each operator of a chain nests the tree one deeper.
    for (int chain = 0; lhs; ++chain) {
        if (depth_ + chain >= kMaxDepth) {
            Error(Peek(), "expression has too many operators in a row");
            return nullptr;
        }
        const char* found = nullptr;
        for (const char* op : kLevels[level])
            if (Is(op)) found = op;
        if (!found) break;
        ExprPtr e = Make(Expr::Kind::Binary, Peek());
        ++pos_;
        e->op = found;
        ExprPtr rhs = BinaryOp(level + 1);
        if (!rhs) return nullptr;
        e->args.push_back(std::move(lhs));
        e->args.push_back(std::move(rhs));
        // The finished node becomes the left operand of the next operator, so "a - b - c" is (a -
        // b) - c.
        lhs = std::move(e);
    }
    return lhs;
}

// unary := ('+' | '-' | '!' | '~' | '++' | '--') unary | '(' type ')' unary | postfix
ExprPtr Parser::UnaryOp() {
    return Deeper([this] { return UnaryBody(); });
}

ExprPtr Parser::UnaryBody() {
    for (const char* op : {"+", "-", "!", "~", "++", "--"}) {
        if (!Is(op)) continue;
        ExprPtr e = Make(Expr::Kind::Unary, Peek());
        ++pos_;
        e->op = op;
        // The operand is read as another unary, so signs can stack, and postfix parts bind first:
        // "-v.x" negates v.x.
        ExprPtr operand = UnaryOp();
        if (!operand) return nullptr;
        e->args.push_back(std::move(operand));
        return e;
    }
    if (Is("(") && PeekType(1)) {
        // A cast: '(' type ('[' N ']')? ')' when the type is followed by ')' or an array size.
        size_t save = pos_;
        ++pos_;
        // The cast node is placed at the '(' even though the cursor has moved on by the time it is
        // made.
        const Token& at = t_[save];
        std::optional<Type> type = ParseType();
        if (type && Is("[")) {
            ++pos_;
            std::optional<int> n = ArraySize();
            if (!n || !Expect("]")) return nullptr;
            type->arraySize = *n;
        }
        if (type && Accept(")")) {
            ExprPtr e = Make(Expr::Kind::Cast, at);
            e->castType = *type;
            // Taking a unary as operand makes a cast bind tighter than any binary operator:
            // "(float)a * b" casts a alone.
            ExprPtr operand = UnaryOp();
            if (!operand) return nullptr;
            e->args.push_back(std::move(operand));
            return e;
        }
        // A type after '(' need not be a cast: "(float3(1, 2, 3) * 2)" is a parenthesised
        // expression. The cursor goes back to the '(' and Primary reads it again.
        pos_ = save;
    }
    return Postfix(Primary());
}

// postfix := primary ('.' name | '[' expr ']' | '++' | '--')*
ExprPtr Parser::Postfix(ExprPtr e) {
    // Each round wraps what was read so far, so "m[0].xy" becomes the member xy of the index 0 of
    // m. A null from Primary skips the loop and is passed on.
    while (e) {
        if (Is(".")) {
            ExprPtr m = Make(Expr::Kind::Member, Peek());
            ++pos_;
            // A swizzle may start with a digit-free identifier only; "._11" is an identifier too.
            m->op = Ident("a member name or swizzle");
            if (m->op.empty()) return nullptr;
            m->args.push_back(std::move(e));
            e = std::move(m);
        } else if (Is("[")) {
            ExprPtr ix = Make(Expr::Kind::Index, Peek());
            ++pos_;
            ExprPtr index = Expression();
            // The brackets may hold a full expression; on failure the base expression is dropped
            // with it.
            if (!index || !Expect("]")) return nullptr;
            ix->args.push_back(std::move(e));
            ix->args.push_back(std::move(index));
            e = std::move(ix);
        } else if (Is("++") || Is("--")) {
            ExprPtr p = Make(Expr::Kind::Postfix, Peek());
            p->op = t_[pos_++].text;
            p->args.push_back(std::move(e));
            e = std::move(p);
        } else {
            break;
        }
    }
    return e;
}

// args := '(' (assignment (',' assignment)*)? ')'
void Parser::Arguments(Expr& call) {
    Expect("(");
    while (!Is(")") && Peek().kind != TokKind::End) {
        // Assignment is used instead of Expression, because a ',' here separates arguments and
        // must not be taken as the comma operator.
        ExprPtr a = Assignment();
        // Nothing is returned to signal the failure: the error is recorded, and the call keeps the
        // arguments read so far.
        if (!a) return;
        call.args.push_back(std::move(a));
        if (!Accept(",")) break;
    }
    Expect(")");
}

// primary := number | 'true' | 'false' | string | name args? | type args | '(' expr ')'
ExprPtr Parser::Primary() {
    const Token& t = Peek();
    if (t.kind == TokKind::Number) {
        ExprPtr e = Make(Expr::Kind::Literal, t);
        e->value = t.number;
        e->isFloatLiteral = t.isFloat;
        ++pos_;
        return e;
    }
    if (t.kind == TokKind::String) {
        ExprPtr e = Make(Expr::Kind::Literal, t);
        // The token's text still has its quotes, which are cut off here; op then holds the bare
        // text that ParameterStore::Finish copies for string parameters.
        e->op = t.text.substr(1, t.text.size() - 2);
        e->type = Type::Scalar(BaseType::String);
        ++pos_;
        return e;
    }
    if (Is("true") || Is("false") || Is("TRUE") || Is("FALSE")) {
        ExprPtr e = Make(Expr::Kind::Literal, t);
        e->value = (t.text == "true" || t.text == "TRUE") ? 1 : 0;
        e->type = Type::Scalar(BaseType::Bool);
        ++pos_;
        return e;
    }
    if (Accept("(")) {
        ExprPtr e = Expression();
        if (!e || !Expect(")")) return nullptr;
        return e;
    }
    if (t.kind == TokKind::Ident) {
        // Struct names are left out since they have no constructor form; they go on below as plain
        // names.
        if (std::optional<Type> type = PeekType(); type && type->base != BaseType::Struct) {
            ExprPtr e = Make(Expr::Kind::Construct, t);
            // ParseType is called again, this time consuming, so that "vector<float, 3>(...)" is
            // read with its sizes.
            e->castType = *ParseType();
            if (!Is("(")) {
                Error(Peek(), "syntax error: expected '(' after type '" + TypeName(e->castType) + "' " + Found());
                return nullptr;
            }
            Arguments(*e);
            return e;
        }
        // A '(' right after the name makes it a call. Whether the function or variable exists is
        // not looked up here.
        ExprPtr e = Make(Is("(", 1) ? Expr::Kind::Call : Expr::Kind::Name, t);
        e->op = t.text;
        ++pos_;
        if (e->kind == Expr::Kind::Call) Arguments(*e);
        return e;
    }
    Error(t, t.kind == TokKind::End ? "syntax error: unexpected end of file"
                                    : "syntax error: unexpected '" + t.text + "'");
    return nullptr;
}

}  // namespace

// A program comes back even after errors, holding what could be read, so callers have to consult
// diag before relying on it. The types in it point at its own structs, so those must live as long
// as the types are used.
Program Parse(const std::vector<Token>& tokens, Diagnostics& diag) { return Parser(tokens, diag).Run(); }

}  // namespace umbra::fx
