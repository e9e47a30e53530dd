// The C-style preprocessor of effect files, over tokens: #define (object-like
// and function-like, with # and ##), #undef, #if/#ifdef/#ifndef/#elif/#else/
// #endif with `defined` and integer expressions, #include, #error; #pragma and
// #line are accepted and ignored. Expanded tokens keep the position of the
// macro use, so that messages point at the line a person wrote. A hideset per
// token stops a macro from expanding inside its own expansion.
//
// The tokens still to be read are a stack, next on top, so that an expansion
// is put back for rescanning by pushing it: each costs its own length, not
// that of everything after it. Whatever the input, the work is bounded: at
// most kMaxMadeTokens tokens made by expansion (arguments collected included)
// and #include together, macros nested at most kMaxMacroNesting deep, and
// includes kMaxIncludeDepth deep.
#include "effect/hlsl.h"

#include <algorithm>
#include <climits>
#include <set>

namespace umbra::fx {

namespace {

constexpr int kMaxIncludeDepth = 32;
// Far beyond any real effect; a few #define lines that double can reach 2^32.
constexpr size_t kMaxMadeTokens = 1'000'000;
constexpr int kMaxMacroNesting = 256;

struct Macro {
    bool function = false;
    std::vector<std::string> params;
    std::vector<Token> body;
};

bool InHideset(const Token& t, const std::string* name) {
    for (const HideSet* h = t.hideset.get(); h; h = h->outer.get())
        if (h->name == name) return true;
    return false;
}

// The tokens left to read, the next one last; a file's end token stays at the bottom.
class Pending {
public:
    explicit Pending(std::vector<Token> tokens) : reversed_(std::move(tokens)) {
        std::reverse(reversed_.begin(), reversed_.end());
    }
    const Token& Top() const { return reversed_.back(); }
    // The token after the next; the end token when there is none.
    const Token& Second() const { return reversed_.size() >= 2 ? reversed_[reversed_.size() - 2] : reversed_.front(); }
    bool AtEnd() const { return Top().kind == TokKind::End; }
    Token Pop() {
        Token t = std::move(reversed_.back());
        reversed_.pop_back();
        return t;
    }
    // `tokens` become the next ones to read, in their order.
    void PushFront(std::vector<Token>& tokens) { reversed_.insert(reversed_.end(), tokens.rbegin(), tokens.rend()); }

private:
    std::vector<Token> reversed_;
};

class Preprocessor {
public:
    Preprocessor(const IncludeResolver& include, Diagnostics& diag) : include_(include), diag_(diag) {}

    void Define(const std::string& name, const std::string& value) {
        Macro m;
        int file = diag_.AddFile("macro " + name, std::make_shared<const std::string>(value));
        m.body = Tokenize(value, file, diag_);
        m.body.pop_back();
        macros_[name] = std::move(m);
    }

    void RunFile(std::vector<Token> tokens, int depth);
    bool Stopped() const { return stopped_; }
    std::vector<Token> TakeOutput() {
        Token end;
        end.kind = TokKind::End;
        end.loc = lastLoc_;
        output_.push_back(end);
        return std::move(output_);
    }

private:
    struct Conditional {
        SourceLoc loc;
        bool parentActive;
        bool taken;   // some branch of this #if was chosen
        bool active;  // the current branch is chosen
        bool sawElse;
    };

    // The tokens of the directive line whose '#' was just read, up to the next line.
    static std::vector<Token> RestOfLine(Pending& tokens) {
        std::vector<Token> line;
        while (!tokens.AtEnd() && !tokens.Top().lineStart) line.push_back(tokens.Pop());
        return line;
    }

    bool Active() const { return conds_.empty() || conds_.back().active; }
    void Directive(Pending& tokens, int depth);
    void DefineDirective(const std::vector<Token>& line);
    void IncludeDirective(const Token& hash, const std::vector<Token>& line, int depth);
    // Expands a macro use on top of `tokens` in place; false when it is none.
    // `nesting` counts the macro arguments being expanded around it.
    bool Expand(Pending& tokens, int nesting);
    std::vector<Token> ExpandAll(std::vector<Token> tokens, int nesting);
    std::optional<long long> EvaluateCondition(const Token& at, std::vector<Token> line);
    // Counts tokens made against kMaxMadeTokens; false (with the error, once)
    // past it, and from then on the preprocessor stops.
    bool Made(size_t count, const SourceLoc& at);
    // The preprocessor's own copy of a macro name, which hidesets point at.
    const std::string* Interned(const std::string& name) { return &*names_.insert(name).first; }

    const IncludeResolver& include_;
    Diagnostics& diag_;
    std::map<std::string, Macro> macros_;
    std::set<std::string> names_;
    std::vector<Conditional> conds_;
    std::vector<Token> output_;
    SourceLoc lastLoc_;
    size_t made_ = 0;
    bool stopped_ = false;
};

bool Preprocessor::Made(size_t count, const SourceLoc& at) {
    made_ += count;
    if (made_ <= kMaxMadeTokens || stopped_) return !stopped_;
    diag_.Error(at, ERR_PP_LIMIT,
                "macro expansion and #include make more than " + std::to_string(kMaxMadeTokens) +
                    " tokens (a macro or a file that multiplies itself?)");
    stopped_ = true;
    return false;
}

void Preprocessor::RunFile(std::vector<Token> file, int depth) {
    size_t condBase = conds_.size();
    Pending tokens(std::move(file));
    while (!tokens.AtEnd() && !stopped_) {
        const Token& t = tokens.Top();
        if (t.lineStart && t.kind == TokKind::Punct && t.text == "#") {
            Directive(tokens, depth);
            continue;
        }
        if (!Active()) {
            tokens.Pop();
            continue;
        }
        if (Expand(tokens, 0)) continue;
        lastLoc_ = tokens.Top().loc;
        output_.push_back(tokens.Pop());
    }
    if (stopped_) return;
    lastLoc_ = tokens.Top().loc;
    while (conds_.size() > condBase) {
        diag_.Error(conds_.back().loc, ERR_PP_CONDITIONAL, "#if without a matching #endif");
        conds_.pop_back();
    }
}

// directive := '#' name tokens* end-of-line
void Preprocessor::Directive(Pending& tokens, int depth) {
    const Token hash = tokens.Pop();
    if (tokens.Top().lineStart || tokens.AtEnd()) return;  // the null directive
    const Token name = tokens.Pop();
    std::vector<Token> line = RestOfLine(tokens);
    const std::string& d = name.text;

    if (d == "ifdef" || d == "ifndef") {
        bool value = false;
        if (line.empty() || line[0].kind != TokKind::Ident) {
            if (Active()) diag_.Error(name.loc, ERR_PP_DIRECTIVE, "#" + d + " needs a macro name");
        } else {
            value = macros_.count(line[0].text) != 0;
        }
        if (d == "ifndef") value = !value;
        bool parent = Active();
        conds_.push_back({hash.loc, parent, parent && value, parent && value, false});
        return;
    }
    if (d == "if") {
        bool parent = Active();
        bool value = false;
        if (parent) value = EvaluateCondition(name, line).value_or(0) != 0;
        conds_.push_back({hash.loc, parent, parent && value, parent && value, false});
        return;
    }
    if (d == "elif" || d == "else" || d == "endif") {
        if (conds_.empty()) {
            diag_.Error(hash.loc, ERR_PP_CONDITIONAL, "#" + d + " without #if");
            return;
        }
        Conditional& c = conds_.back();
        if (d == "endif") {
            conds_.pop_back();
            return;
        }
        if (c.sawElse) {
            diag_.Error(hash.loc, ERR_PP_CONDITIONAL, "#" + d + " after #else");
            return;
        }
        if (d == "else") {
            c.sawElse = true;
            c.active = c.parentActive && !c.taken;
        } else {
            bool value = false;
            if (c.parentActive && !c.taken) value = EvaluateCondition(name, line).value_or(0) != 0;
            c.active = c.parentActive && !c.taken && value;
        }
        c.taken = c.taken || c.active;
        return;
    }
    if (!Active()) return;  // other directives in skipped text are not looked at

    if (d == "define") {
        DefineDirective(line);
    } else if (d == "undef") {
        if (line.empty() || line[0].kind != TokKind::Ident)
            diag_.Error(name.loc, ERR_PP_DIRECTIVE, "#undef needs a macro name");
        else
            macros_.erase(line[0].text);
    } else if (d == "include") {
        IncludeDirective(hash, line, depth);
    } else if (d == "error") {
        std::string message;
        for (const Token& t : line) message += (message.empty() || !t.spaceBefore ? "" : " ") + t.text;
        diag_.Error(hash.loc, ERR_PP_ERROR_DIRECTIVE, "#error " + message);
    } else if (d != "pragma" && d != "line") {
        diag_.Error(name.loc, ERR_PP_DIRECTIVE, "unknown preprocessor directive '#" + d + "'");
    }
}

// define := name body | name '(' params? ')' body, with no space before '('
void Preprocessor::DefineDirective(const std::vector<Token>& line) {
    if (line.empty() || line[0].kind != TokKind::Ident) {
        diag_.Error(line.empty() ? lastLoc_ : line[0].loc, ERR_PP_DIRECTIVE, "#define needs a macro name");
        return;
    }
    Macro m;
    size_t k = 1;
    if (k < line.size() && line[k].text == "(" && !line[k].spaceBefore) {
        m.function = true;
        ++k;
        while (k < line.size() && line[k].text != ")") {
            if (line[k].kind != TokKind::Ident) {
                diag_.Error(line[k].loc, ERR_PP_DIRECTIVE, "expected a parameter name in macro '" + line[0].text + "'");
                return;
            }
            m.params.push_back(line[k++].text);
            if (k < line.size() && line[k].text == ",") ++k;
        }
        if (k >= line.size()) {
            diag_.Error(line[0].loc, ERR_PP_DIRECTIVE, "missing ')' in parameters of macro '" + line[0].text + "'");
            return;
        }
        ++k;
    }
    m.body.assign(line.begin() + static_cast<long>(k), line.end());
    macros_[line[0].text] = std::move(m);
}

// include := '"' path '"' | '<' path '>'
void Preprocessor::IncludeDirective(const Token& hash, const std::vector<Token>& line, int depth) {
    std::string path;
    bool system = false;
    if (!line.empty() && line[0].kind == TokKind::String) {
        path = line[0].text.substr(1, line[0].text.size() - 2);
    } else if (!line.empty() && line[0].text == "<") {
        system = true;
        for (size_t k = 1; k < line.size() && line[k].text != ">"; ++k) path += line[k].text;
    }
    if (path.empty()) {
        diag_.Error(hash.loc, ERR_PP_DIRECTIVE, "#include expects \"file\" or <file>");
        return;
    }
    if (depth >= kMaxIncludeDepth) {
        diag_.Error(hash.loc, ERR_PP_INCLUDE, "#include nested too deeply (recursive include of '" + path + "'?)");
        // Every other way down would say so again, and there may be 2^32 of them.
        stopped_ = true;
        return;
    }
    std::string resolved = path;
    std::optional<std::string> text = include_ ? include_(path, system, hash.loc.file, &resolved) : std::nullopt;
    if (!text) {
        diag_.Error(hash.loc, ERR_PP_INCLUDE,
                    "cannot open include file '" + path + "'" + (resolved != path ? ": " + resolved : ""));
        return;
    }
    auto shared = std::make_shared<const std::string>(std::move(*text));
    int file = diag_.AddFile(resolved, shared);
    std::vector<Token> included = Tokenize(*shared, file, diag_);
    if (!Made(included.size(), hash.loc)) return;
    RunFile(std::move(included), depth + 1);
}

bool Preprocessor::Expand(Pending& tokens, int nesting) {
    const Token& top = tokens.Top();
    if (top.kind != TokKind::Ident) return false;
    auto it = macros_.find(top.text);
    if (it == macros_.end()) return false;
    const std::string* name = Interned(top.text);
    if (InHideset(top, name)) return false;
    const Macro& m = it->second;
    // A function-like macro's name alone is left as it is.
    if (m.function && tokens.Second().text != "(") return false;
    const Token use = tokens.Pop();
    const int depth = use.hideset ? use.hideset->depth : 0;
    if (depth + nesting >= kMaxMacroNesting) {
        diag_.Error(use.loc, ERR_PP_LIMIT,
                    "macros nested more than " + std::to_string(kMaxMacroNesting) + " deep at '" + use.text + "'");
        stopped_ = true;
        return true;
    }
    auto hideset = std::make_shared<const HideSet>(HideSet{name, use.hideset, depth + 1});
    std::vector<std::vector<Token>> args;
    if (m.function) {
        tokens.Pop();  // (
        int parens = 0;
        args.emplace_back();
        while (true) {
            if (tokens.AtEnd()) {
                diag_.Error(use.loc, ERR_PP_MACRO_ARGS, "unterminated arguments of macro '" + use.text + "'");
                return true;
            }
            Token t = tokens.Pop();
            if (t.text == ")" && parens == 0) break;
            if (t.text == "(") ++parens;
            if (t.text == ")") --parens;
            if (t.text == "," && parens == 0) {
                args.emplace_back();
                continue;
            }
            args.back().push_back(std::move(t));
        }
        // Collecting arguments is work too: nested uses collect each other's.
        size_t collected = 0;
        for (const auto& arg : args) collected += arg.size();
        if (!Made(collected, use.loc)) return true;
        if (args.size() == 1 && args[0].empty() && m.params.empty()) args.clear();
        if (args.size() != m.params.size()) {
            diag_.Error(use.loc, ERR_PP_MACRO_ARGS,
                        "macro '" + use.text + "' takes " + std::to_string(m.params.size()) + " arguments, not " +
                            std::to_string(args.size()));
            return true;
        }
    }
    auto param = [&](const Token& t) -> int {
        if (t.kind != TokKind::Ident) return -1;
        for (size_t p = 0; p < m.params.size(); ++p)
            if (m.params[p] == t.text) return static_cast<int>(p);
        return -1;
    };
    // Each argument is expanded once, however often the body names it.
    std::vector<std::optional<std::vector<Token>>> expandedArgs(args.size());
    std::vector<Token> result;
    for (size_t k = 0; k < m.body.size() && !stopped_; ++k) {
        const Token& t = m.body[k];
        bool pasteNext = k + 1 < m.body.size() && m.body[k + 1].text == "##";
        bool pastePrev = k > 0 && m.body[k - 1].text == "##";
        if (t.text == "#" && m.function && k + 1 < m.body.size() && param(m.body[k + 1]) >= 0) {
            Token s = use;
            s.kind = TokKind::String;
            std::string text;
            for (const Token& a : args[param(m.body[k + 1])])
                text += (text.empty() || !a.spaceBefore ? "" : " ") + a.text;
            s.text = "\"" + text + "\"";
            result.push_back(s);
            ++k;
            continue;
        }
        if (t.text == "##") continue;
        std::vector<Token> piece;
        int p = param(t);
        if (p >= 0 && (pasteNext || pastePrev)) {
            piece = args[p];
        } else if (p >= 0) {
            if (!expandedArgs[p]) expandedArgs[p] = ExpandAll(args[p], nesting + depth + 1);
            piece = *expandedArgs[p];
        } else {
            piece.push_back(t);
        }
        if (pastePrev && !result.empty() && !piece.empty()) {
            // Glue the last token so far and the first of this piece into one token.
            Token& left = result.back();
            std::string glued = left.text + piece.front().text;
            std::vector<Token> re = Tokenize(glued, use.loc.file, diag_);
            if (re.size() != 2)
                diag_.Error(use.loc, ERR_PP_DIRECTIVE, "'##' does not form one token from '" + glued + "'");
            left.kind = re[0].kind;
            left.text = re[0].text;
            left.number = re[0].number;
            left.isFloat = re[0].isFloat;
            piece.erase(piece.begin());
        }
        if (!Made(piece.size(), use.loc)) return true;
        result.insert(result.end(), piece.begin(), piece.end());
    }
    if (stopped_) return true;
    for (Token& t : result) {
        t.loc = use.loc;
        t.lineStart = false;
        t.hideset = hideset;
    }
    if (!result.empty()) result.front().spaceBefore = use.spaceBefore;
    tokens.PushFront(result);
    return true;
}

std::vector<Token> Preprocessor::ExpandAll(std::vector<Token> tokens, int nesting) {
    Token end;
    end.kind = TokKind::End;
    tokens.push_back(end);
    Pending pending(std::move(tokens));
    std::vector<Token> out;
    while (!pending.AtEnd() && !stopped_) {
        if (Expand(pending, nesting)) continue;
        out.push_back(pending.Pop());
    }
    return out;
}

// Integer expressions of #if, by precedence climbing over the expanded line.
class ConditionEvaluator {
public:
    ConditionEvaluator(const std::vector<Token>& t, Diagnostics& diag, SourceLoc at) : t_(t), diag_(diag), at_(at) {}

    std::optional<long long> Run() {
        long long v = Ternary();
        if (ok_ && pos_ < t_.size()) Fail("unexpected '" + t_[pos_].text + "' in #if expression");
        return ok_ ? std::optional<long long>(v) : std::nullopt;
    }

private:
    void Fail(const std::string& message) {
        if (ok_) diag_.Error(pos_ < t_.size() ? t_[pos_].loc : at_, ERR_PP_EXPRESSION, message);
        ok_ = false;
    }
    bool Accept(const char* op) {
        if (pos_ < t_.size() && t_[pos_].kind == TokKind::Punct && t_[pos_].text == op) {
            ++pos_;
            return true;
        }
        return false;
    }
    static unsigned long long U(long long v) { return static_cast<unsigned long long>(v); }
    long long Ternary() {
        long long c = Binary(0);
        if (!Accept("?")) return c;
        long long a = Ternary();
        if (!Accept(":")) Fail("expected ':' in #if expression");
        long long b = Ternary();
        return c ? a : b;
    }
    static int Precedence(const std::string& op) {
        static const std::map<std::string, int> p = {{"||", 1}, {"&&", 2}, {"|", 3}, {"^", 4},  {"&", 5},  {"==", 6},
                                                     {"!=", 6}, {"<", 7},  {">", 7}, {"<=", 7}, {">=", 7}, {"<<", 8},
                                                     {">>", 8}, {"+", 9},  {"-", 9}, {"*", 10}, {"/", 10}, {"%", 10}};
        auto it = p.find(op);
        return it == p.end() ? -1 : it->second;
    }
    long long Binary(int minPrec) {
        long long lhs = Unary();
        while (ok_ && pos_ < t_.size() && t_[pos_].kind == TokKind::Punct) {
            std::string op = t_[pos_].text;
            int prec = Precedence(op);
            if (prec < 0 || prec < minPrec) break;
            ++pos_;
            long long rhs = Binary(prec + 1);
            if ((op == "/" || op == "%") && rhs == 0) {
                Fail("division by zero in #if expression");
                return 0;
            }
            if (op == "||")
                lhs = lhs || rhs;
            else if (op == "&&")
                lhs = lhs && rhs;
            else if (op == "|")
                lhs |= rhs;
            else if (op == "^")
                lhs ^= rhs;
            else if (op == "&")
                lhs &= rhs;
            else if (op == "==")
                lhs = lhs == rhs;
            else if (op == "!=")
                lhs = lhs != rhs;
            else if (op == "<")
                lhs = lhs < rhs;
            else if (op == ">")
                lhs = lhs > rhs;
            else if (op == "<=")
                lhs = lhs <= rhs;
            else if (op == ">=")
                lhs = lhs >= rhs;
            // Wrapping arithmetic, as the preprocessor's integers wrap.
            else if (op == "<<")
                lhs = (rhs < 0 || rhs > 63) ? 0 : static_cast<long long>(U(lhs) << rhs);
            else if (op == ">>")
                lhs = (rhs < 0 || rhs > 63) ? 0 : lhs >> rhs;
            else if (op == "+")
                lhs = static_cast<long long>(U(lhs) + U(rhs));
            else if (op == "-")
                lhs = static_cast<long long>(U(lhs) - U(rhs));
            else if (op == "*")
                lhs = static_cast<long long>(U(lhs) * U(rhs));
            else if (op == "/")
                lhs = (lhs == LLONG_MIN && rhs == -1) ? lhs : lhs / rhs;
            else
                lhs = (rhs == -1) ? 0 : lhs % rhs;
        }
        return lhs;
    }
    long long Unary() {
        if (Accept("!")) return !Unary();
        if (Accept("~")) return ~Unary();
        if (Accept("-")) return static_cast<long long>(0 - U(Unary()));
        if (Accept("+")) return Unary();
        if (Accept("(")) {
            if (++depth_ > 200) {
                Fail("#if expression nested too deeply");
                return 0;
            }
            long long v = Ternary();
            --depth_;
            if (!Accept(")")) Fail("expected ')' in #if expression");
            return v;
        }
        if (pos_ >= t_.size()) {
            Fail("#if expression ends too early");
            return 0;
        }
        const Token& t = t_[pos_++];
        if (t.kind == TokKind::Number) {
            if (t.isFloat) Fail("#if expressions take integers only");
            return t.number >= 9.2e18 ? LLONG_MAX : static_cast<long long>(t.number);
        }
        if (t.kind == TokKind::Ident) return 0;  // an identifier that is no macro
        --pos_;
        Fail("unexpected '" + t.text + "' in #if expression");
        return 0;
    }

    const std::vector<Token>& t_;
    Diagnostics& diag_;
    SourceLoc at_;
    size_t pos_ = 0;
    int depth_ = 0;
    bool ok_ = true;
};

std::optional<long long> Preprocessor::EvaluateCondition(const Token& at, std::vector<Token> line) {
    // `defined X` and `defined(X)` are decided before macro expansion.
    std::vector<Token> resolved;
    for (size_t k = 0; k < line.size(); ++k) {
        if (line[k].kind != TokKind::Ident || line[k].text != "defined") {
            resolved.push_back(line[k]);
            continue;
        }
        bool paren = k + 1 < line.size() && line[k + 1].text == "(";
        size_t nameAt = k + (paren ? 2 : 1);
        if (nameAt >= line.size() || line[nameAt].kind != TokKind::Ident ||
            (paren && (nameAt + 1 >= line.size() || line[nameAt + 1].text != ")"))) {
            diag_.Error(line[k].loc, ERR_PP_EXPRESSION, "'defined' needs a macro name");
            return std::nullopt;
        }
        Token v = line[k];
        v.kind = TokKind::Number;
        v.number = macros_.count(line[nameAt].text) ? 1 : 0;
        v.text = v.number ? "1" : "0";
        resolved.push_back(v);
        k = nameAt + (paren ? 1 : 0);
    }
    std::vector<Token> expanded = ExpandAll(std::move(resolved), 0);
    if (stopped_) return std::nullopt;
    if (expanded.empty()) {
        diag_.Error(at.loc, ERR_PP_EXPRESSION, "#" + at.text + " needs an expression");
        return std::nullopt;
    }
    return ConditionEvaluator(expanded, diag_, at.loc).Run();
}

}  // namespace

std::vector<Token> Preprocess(std::vector<Token> tokens, std::span<const MacroDefinition> macros,
                              const IncludeResolver& include, Diagnostics& diag) {
    Preprocessor pp(include, diag);
    for (const MacroDefinition& m : macros) pp.Define(m.name, m.value);
    pp.RunFile(std::move(tokens), 0);
    return pp.TakeOutput();
}

}  // namespace umbra::fx
