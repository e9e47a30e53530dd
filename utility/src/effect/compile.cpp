// The compiler's whole chain for one effect: preprocess, parse, check, then
// make the passes' state settings and compile each vertex shader they name.
// Includes without a handler resolve beside the including file.
#include "effect/hlsl.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <strings.h>

namespace umbra::fx {

namespace {

std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Directory(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool IsNull(const Expr& e) { return e.kind == Expr::Kind::Name && (e.op == "NULL" || e.op == "null"); }

std::optional<CompiledPass> CompilePass(const Program& program, const PassDecl& pass, Diagnostics& diag,
                                        std::map<const Expr*, std::shared_ptr<CompiledShader>>& cache) {
    CompiledPass out;
    out.name = pass.name;
    out.annotations = &pass.annotations;
    bool ok = true;
    for (const StateAssignment& s : pass.states) {
        const Expr& v = *s.value;
        if (strcasecmp(s.name.c_str(), "VertexShader") == 0 || strcasecmp(s.name.c_str(), "PixelShader") == 0) {
            bool vertex = strcasecmp(s.name.c_str(), "VertexShader") == 0;
            if (IsNull(v)) {
                (vertex ? out.setsVertexShader : out.setsPixelShader) = true;
                if (vertex) out.vertexShader.reset();
                continue;
            }
            if (v.kind != Expr::Kind::Compile) {
                diag.Error(v.loc, ERR_STATE, s.name + " takes 'compile <profile> <function>(...)' or NULL");
                ok = false;
                continue;
            }
            Profile profile = ProfileFromName(v.op);
            bool vertexProfile = profile == Profile::vs_1_1 || profile == Profile::vs_2_0 || profile == Profile::vs_3_0;
            if (profile != Profile::Unknown && vertexProfile != vertex) {
                diag.Error(v.loc, ERR_PROFILE,
                           "profile '" + v.op + "' does not make a " + (vertex ? "vertex" : "pixel") + " shader");
                ok = false;
                continue;
            }
            if (!vertex || !IsRunnable(profile)) {
                // Still check that the function exists; then refuse by profile.
                diag.Error(
                    v.loc, ERR_PROFILE,
                    profile == Profile::Unknown
                        ? "unknown shader profile '" + v.op + "'"
                        : "profile '" + v.op + "' is not supported: the device runs vertex shaders 1.1 and 2.0 only");
                ok = false;
                continue;
            }
            if (!v.function) {
                ok = false;
                continue;
            }
            auto& cached = cache[&v];
            if (!cached) {
                std::optional<CompiledShader> shader = GenerateVertexShader(v, diag);
                if (!shader) {
                    ok = false;
                    continue;
                }
                cached = std::make_shared<CompiledShader>(std::move(*shader));
            }
            out.setsVertexShader = true;
            out.vertexShader = cached;
            continue;
        }
        const StateInfo* info = FindState(s.name);
        if (!info) {
            diag.Error(s.loc, ERR_STATE, "unknown state '" + s.name + "'");
            ok = false;
            continue;
        }
        if (s.index > static_cast<int>(info->maxIndex)) {
            diag.Error(s.loc, ERR_STATE,
                       "index " + std::to_string(s.index) + " of state '" + s.name + "' is out of range");
            ok = false;
            continue;
        }
        DWORD type = info->kind == StateKind::Transform ? info->type + static_cast<DWORD>(s.index) : info->type;
        DWORD stage = info->kind == StateKind::Transform ? 0 : static_cast<DWORD>(s.index);
        bool isFloat = info->value == StateInfo::Value::Float;
        std::optional<DWORD> value = info->value == StateInfo::Value::Object ? std::nullopt : StateValue(*info, v);
        if (value) {
            out.settings.push_back({info->kind, stage, type, *value, nullptr, isFloat});
            continue;
        }
        // Otherwise the value names a parameter, read whenever the pass is applied.
        const VarDecl* parameter = nullptr;
        if (v.kind == Expr::Kind::Name)
            for (const auto& g : program.globals)
                if (g->name == v.op && !g->isStatic) parameter = g.get();
        bool fits = parameter && (info->kind == StateKind::Texture ? parameter->type.base == BaseType::Texture
                                  : info->kind == StateKind::Transform
                                      ? parameter->type.shape == Shape::Matrix && parameter->type.rows == 4 &&
                                            parameter->type.cols == 4
                                      : parameter->type.IsNumeric() && parameter->type.shape == Shape::Scalar);
        if (!fits) {
            diag.Error(v.loc, ERR_STATE,
                       info->value == StateInfo::Value::Object
                           ? "state '" + s.name + "' takes a " +
                                 (info->kind == StateKind::Texture ? "texture" : "float4x4") + " parameter, as <Name>"
                           : "invalid value for state '" + s.name + "'");
            ok = false;
            continue;
        }
        out.settings.push_back({info->kind, stage, type, 0, parameter, isFloat});
    }
    if (!ok) return std::nullopt;
    return out;
}

}  // namespace

std::optional<CompiledEffect> CompileEffect(const CompileInput& input, Diagnostics& diag) {
    auto text = std::make_shared<const std::string>(input.text);
    int file = diag.AddFile(input.fileName, text);
    std::vector<Token> tokens = Tokenize(*text, file, diag);
    IncludeResolver beside = [&diag](const std::string& name, bool, int fromFile, std::string* path) {
        std::string full = name;
        bool absolute = !name.empty() && (name[0] == '/' || name[0] == '\\');
        if (!absolute) full = Directory(diag.FileName(fromFile)) + name;
        *path = full;
        // Win32 paths take '\' as well as '/'.
        std::replace(full.begin(), full.end(), '\\', '/');
        return ReadFile(full);
    };
    tokens = Preprocess(std::move(tokens), input.macros, input.include ? input.include : beside, diag);
    if (diag.ErrorCount()) return std::nullopt;
    CompiledEffect effect;
    effect.program = Parse(tokens, diag);
    if (diag.ErrorCount()) return std::nullopt;
    Check(effect.program, diag);
    if (diag.ErrorCount()) return std::nullopt;

    std::map<const Expr*, std::shared_ptr<CompiledShader>> cache;
    for (const TechniqueDecl& t : effect.program.techniques) {
        CompiledTechnique ct;
        ct.name = t.name;
        ct.annotations = &t.annotations;
        for (const PassDecl& p : t.passes) {
            std::optional<CompiledPass> pass = CompilePass(effect.program, p, diag, cache);
            if (pass) ct.passes.push_back(std::move(*pass));
        }
        effect.techniques.push_back(std::move(ct));
    }
    if (diag.ErrorCount()) return std::nullopt;
    return effect;
}

}  // namespace umbra::fx
