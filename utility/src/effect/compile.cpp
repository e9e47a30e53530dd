// The compiler's whole chain for one effect: preprocess, parse, check, then
// make the passes' state settings and compile each vertex and pixel shader
// they name, with the settings of the sampler_state of the samplers it reads.
// Includes without a handler resolve beside the including file.
#include "effect/hlsl.h"

#include "common/file.h"

#include <algorithm>
#include <strings.h>

namespace umbra::fx {

namespace {

// Keeps the trailing separator, so a name can be appended as it is: "fx/a/b.fx" gives "fx/a/". A
// path with no separator gives an empty string, which leaves the appended name unchanged.
std::string Directory(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool IsNull(const Expr& e) { return e.kind == Expr::Kind::Name && (e.op == "NULL" || e.op == "null"); }

using ShaderCache = std::map<const Expr*, std::shared_ptr<CompiledShader>>;

// One `compile <profile> Entry(...)` as a shader of the wanted kind, made once per expression.
std::shared_ptr<CompiledShader> CompileShader(const Expr& v, bool vertex, Diagnostics& diag, ShaderCache& cache) {
    Profile profile = ProfileFromName(v.op);
    // Both sides are bools, so equality means a mismatch: a pixel profile where a vertex shader is
    // wanted, or the reverse. An unknown profile passes this test and goes on to GenerateShader.
    // The test runs before the cache lookup, so an expression already compiled for one kind is
    // still refused for the other.
    if (profile != Profile::Unknown && IsPixelProfile(profile) == vertex) {
        diag.Error(v.loc, ERR_PROFILE,
                   "profile '" + v.op + "' does not make a " + (vertex ? "vertex" : "pixel") + " shader");
        return nullptr;
    }
    // The key is the address of the expression, so the cache is valid only while the program tree
    // that holds it stays in place. A failed compile leaves the slot null, and a later use of the
    // same expression tries again.
    auto& cached = cache[&v];
    if (!cached) {
        std::optional<CompiledShader> shader = GenerateShader(v, diag);
        if (!shader) return nullptr;
        cached = std::make_shared<CompiledShader>(std::move(*shader));
    }
    return cached;
}

// The compile expressions a shader state names: one, directly or through a
// shader variable, or the elements of a shader array with the int parameter
// that picks one of them when the pass is applied.
struct ShaderChoice {
    // Borrowed pointers into the program's tree, in the order of the array's elements when an
    // array is indexed by a parameter.
    std::vector<const Expr*> compiles;
    // Null when the choice is already settled at compile time; otherwise the parameter whose value
    // selects an entry of compiles.
    const VarDecl* index = nullptr;
};

// Reduces the accepted forms of a shader state to a list of expressions without compiling them.
// CompilePass does that next, and the vertex or pixel kind is checked only there, through
// CompileShader.
std::optional<ShaderChoice> ShaderChoiceOf(const Expr& v, Diagnostics& diag) {
    if (v.kind == Expr::Kind::Compile) return ShaderChoice{{&v}, nullptr};
    // Yields the variable only if it has an initializer, so callers can dereference init without
    // another test. Vertex and pixel variables are both let through.
    auto shaderVariable = [](const Expr& e) {
        return e.kind == Expr::Kind::Name && e.var && e.var->init &&
                       (e.var->type.base == BaseType::VertexShader || e.var->type.base == BaseType::PixelShader)
                   ? e.var
                   : nullptr;
    };
    if (const VarDecl* var = shaderVariable(v); var && !var->type.arraySize)
        return ShaderChoice{{var->init.get()}, nullptr};
    if (v.kind == Expr::Kind::Index) {
        const VarDecl* array = shaderVariable(*v.args[0]);
        const Expr& index = *v.args[1];
        if (array && array->type.arraySize && array->init->kind == Expr::Kind::InitList) {
            ShaderChoice all;
            for (const auto& e : array->init->args) all.compiles.push_back(e.get());
            // A constant index is settled here and leaves a single choice, so the other elements
            // of the array are not compiled for this state.
            if (std::optional<std::vector<float>> k = EvaluateConstant(index); k && k->size() == 1) {
                float i = (*k)[0];
                // The range is tested on the float, before the cast to size_t, where a negative
                // value would be meaningless. With three elements, 2 picks the last one, 2.5 is
                // truncated to 2, and 3 or -1 is an error.
                if (!(i >= 0 && i < static_cast<float>(all.compiles.size()))) {
                    diag.Error(index.loc, ERR_SUBSCRIPT,
                               "index " + std::to_string(static_cast<long long>(i)) + " is out of bounds (size " +
                                   std::to_string(all.compiles.size()) + ")");
                    return std::nullopt;
                }
                return ShaderChoice{{all.compiles[static_cast<size_t>(i)]}, nullptr};
            }
            const VarDecl* chooser = index.kind == Expr::Kind::Name ? index.var : nullptr;
            // The test asks for a numeric scalar, not for int in particular. Every element goes
            // into the result, because the value is known only when the pass is applied.
            if (chooser && !chooser->isStatic && chooser->type.IsNumeric() && chooser->type.shape == Shape::Scalar) {
                all.index = chooser;
                return all;
            }
            diag.Error(index.loc, ERR_STATE, "a shader array is indexed by a constant or by a scalar parameter");
            return std::nullopt;
        }
    }
    diag.Error(v.loc, ERR_STATE,
               "the shader state takes 'compile <profile> <function>(...)', a shader variable, "
               "an element of a shader array, or NULL");
    return std::nullopt;
}

// A state's value when it names no parameter: nullopt when it is not a constant the state takes.
std::optional<CompiledPass::Setting> ConstantSetting(const StateInfo& info, const Expr& value) {
    // Positional initialization: the order must match the members of Setting. Stage and type are
    // provisional here, since AddSetting overwrites them with the values it worked out.
    CompiledPass::Setting out{info.kind, 0, info.type, 0, {}, nullptr, info.value};
    // A static global stands for its initial value.
    const Expr& v = value.kind == Expr::Kind::Name && value.var && value.var->isStatic && value.var->init
                        ? *value.var->init
                        : value;
    if (info.value == StateInfo::Value::Vector || info.kind == StateKind::Transform) {
        std::optional<std::vector<float>> k = EvaluateConstant(v);
        // A transform needs exactly 16 numbers, a vector state one to four. The numbers start at
        // zero, so a shorter vector is padded: {0.5, 1} becomes {0.5, 1, 0, 0}.
        size_t want = info.kind == StateKind::Transform ? 16 : 4;
        if (!k || k->empty() || k->size() > want || (want == 16 && k->size() != 16)) return std::nullopt;
        std::copy(k->begin(), k->end(), out.numbers.begin());
        return out;
    }
    // Constant transforms have already returned above, so the object states that get here can be
    // given only through a parameter.
    if (info.value == StateInfo::Value::Object) return std::nullopt;
    std::optional<DWORD> dword = StateValue(info, v);
    if (!dword) return std::nullopt;
    out.value = *dword;
    return out;
}

// Does the parameter's type suit the state?
bool ParameterFits(const StateInfo& info, const Type& t) {
    switch (info.value) {
    case StateInfo::Value::Object:
        // A texture state needs a texture parameter; the other object states need a single 4x4
        // matrix, not an array of them.
        return info.kind == StateKind::Texture ? t.base == BaseType::Texture
                                               : t.shape == Shape::Matrix && t.rows == 4 && t.cols == 4 && !t.arraySize;
    case StateInfo::Value::Vector: return t.IsNumeric() && t.shape != Shape::Matrix;
    // A color comes from a scalar or from at least three components, so a vector of two is
    // refused.
    case StateInfo::Value::Color: return t.IsNumeric() && (t.shape == Shape::Scalar || t.cols >= 3);
    default: return t.IsNumeric() && t.shape == Shape::Scalar;
    }
}

// One state of a pass or of a sampler_state as a setting at `stage` (a
// transform's index added to its type); false, with the error said, when
// the value does not suit the state.
bool AddSetting(const StateAssignment& s, const StateInfo& info, DWORD stage, std::vector<CompiledPass::Setting>& out,
                Diagnostics& diag) {
    const Expr& v = *s.value;
    // For a transform the index selects another transform type rather than a stage: type 256 with
    // index 3 becomes 259.
    DWORD type = info.kind == StateKind::Transform ? info.type + static_cast<DWORD>(s.index) : info.type;
    // A parameter is read whenever the pass is applied; anything else is a constant now.
    const VarDecl* parameter = v.kind == Expr::Kind::Name && v.var && !v.var->isStatic ? v.var : nullptr;
    if (parameter) {
        if (!ParameterFits(info, parameter->type)) {
            diag.Error(v.loc, ERR_STATE,
                       "parameter '" + parameter->name + "' of type '" + TypeName(parameter->type) +
                           "' does not suit state '" + s.name + "'");
            return false;
        }
        // Only the pointer to the parameter is stored, with the value left at zero, so the
        // declaration must outlive the setting.
        out.push_back({info.kind, stage, type, 0, {}, parameter, info.value});
        return true;
    }
    std::optional<CompiledPass::Setting> constant = ConstantSetting(info, v);
    if (!constant) {
        diag.Error(v.loc, ERR_STATE,
                   info.value == StateInfo::Value::Object
                       ? "state '" + s.name + "' takes a " +
                             (info.kind == StateKind::Texture ? "texture parameter, as <Name>"
                                                              : "float4x4 parameter, as <Name>, or a constant "
                                                                "matrix")
                       : "invalid value for state '" + s.name + "'");
        return false;
    }
    constant->stage = stage;
    constant->type = type;
    out.push_back(*constant);
    return true;
}

// A shader of a pass with what its samplers' sampler_state blocks set, at
// the device's index of each sampler (the vertex samplers after
// D3DVERTEXTEXTURESAMPLER0).
std::optional<CompiledPass::Shader> PassShader(std::shared_ptr<CompiledShader> code, Diagnostics& diag) {
    // The argument is moved from here, so everything below has to reach the shader through
    // out.code.
    CompiledPass::Shader out{std::move(code), {}};
    // Pixel samplers count from 0. The vertex ones start at D3DVERTEXTEXTURESAMPLER0, which is
    // 257, so a vertex sampler in register 2 gets stage 259.
    const DWORD base = out.code->pixel ? 0 : D3DVERTEXTEXTURESAMPLER0;
    bool ok = true;
    for (const SamplerBinding& b : out.code->samplers)
        for (const StateAssignment& s : b.global->samplerStates) {
            const StateInfo* info = FindState(s.name);
            // FindState also knows states that belong to a pass, such as transforms, so a name it
            // finds must still be of a sampler or texture kind.
            if (!info || (info->kind != StateKind::Sampler && info->kind != StateKind::Texture)) {
                diag.Error(s.loc, ERR_STATE, "'" + s.name + "' is not a state of a sampler");
                ok = false;
                continue;
            }
            // The &= operator does not short-circuit, so AddSetting runs even after a failure and
            // the remaining bad states are reported in the same run.
            ok &= AddSetting(s, *info, base + static_cast<DWORD>(b.registerIndex), out.samplers, diag);
        }
    if (!ok) return std::nullopt;
    return out;
}

std::optional<CompiledPass> CompilePass(const PassDecl& pass, Diagnostics& diag, ShaderCache& cache) {
    CompiledPass out;
    out.name = pass.name;
    // Points into the declaration, so the program has to live as long as the compiled pass.
    out.annotations = &pass.annotations;
    bool ok = true;
    for (const StateAssignment& s : pass.states) {
        const Expr& v = *s.value;
        // Shader states are handled before FindState and matched without regard to case.
        if (strcasecmp(s.name.c_str(), "VertexShader") == 0 || strcasecmp(s.name.c_str(), "PixelShader") == 0) {
            bool vertex = strcasecmp(s.name.c_str(), "VertexShader") == 0;
            CompiledPass::ShaderState& state = vertex ? out.vertexShader : out.pixelShader;
            // Clearing first lets a later assignment in the same pass replace an earlier one. With
            // set true and no choices, the state stands for an explicit NULL, distinct from a pass
            // that doesn't mention the shader.
            state = {};
            state.set = true;
            if (IsNull(v)) continue;
            std::optional<ShaderChoice> choice = ShaderChoiceOf(v, diag);
            if (!choice) {
                ok = false;
                continue;
            }
            for (const Expr* c : choice->compiles) {
                if (c->kind != Expr::Kind::Compile) continue;
                std::shared_ptr<CompiledShader> shader = CompileShader(*c, vertex, diag, cache);
                // Passes may share the compiled code through the cache, but the sampler settings
                // are built anew for each use.
                std::optional<CompiledPass::Shader> with = shader ? PassShader(std::move(shader), diag) : std::nullopt;
                if (with) state.choices.push_back(std::move(*with));
            }
            // The choices must line up with the array elements, because index selects by position.
            // If element 1 of 3 failed and were merely dropped, index 1 would pick the old element
            // 2.
            if (state.choices.size() != choice->compiles.size()) {
                ok = false;
                continue;
            }
            state.index = choice->index;
            continue;
        }
        const StateInfo* info = FindState(s.name);
        if (!info) {
            diag.Error(s.loc, ERR_STATE, "unknown state '" + s.name + "'");
            ok = false;
            continue;
        }
        // The maximum is inclusive: with a maxIndex of 7, index 7 is accepted and 8 is refused.
        if (s.index > static_cast<int>(info->maxIndex)) {
            diag.Error(s.loc, ERR_STATE,
                       "index " + std::to_string(s.index) + " of state '" + s.name + "' is out of range");
            ok = false;
            continue;
        }
        // A transform's index goes into its type in AddSetting, so its stage stays 0.
        DWORD stage = info->kind == StateKind::Transform ? 0 : static_cast<DWORD>(s.index);
        ok &= AddSetting(s, *info, stage, out.settings, diag);
    }
    if (!ok) return std::nullopt;
    return out;
}

}  // namespace

// The returned function holds diag by reference and must not outlive it. It looks up the including
// file's name there on each call, so "a/b.fx" including "c/d.fxh" reads "a/c/d.fxh".
IncludeResolver IncludeBeside(Diagnostics& diag) {
    return [&diag](const std::string& name, bool, int fromFile, std::string* path) {
        std::string full = name;
        bool absolute = !name.empty() && (name[0] == '/' || name[0] == '\\');
        if (!absolute) full = Directory(diag.FileName(fromFile)) + name;
        *path = full;
        std::string text, problem;
        // On failure the path also carries the reason, and the empty optional signals the error.
        // An empty file that reads well still returns an engaged optional with empty text.
        if (FAILED(umbra::d3dx::ReadWholeFile(full.c_str(), kMaxSourceFileBytes, text, &problem))) {
            *path = full + " " + problem;
            return std::optional<std::string>();
        }
        return std::optional<std::string>(std::move(text));
    };
}

namespace {

// Preprocessing, parsing and checking, as effects and lone shaders share them.
std::optional<Program> CheckedProgram(const CompileInput& input, Diagnostics& diag) {
    auto text = std::make_shared<const std::string>(input.text);
    int file = diag.AddFile(input.fileName, text);
    std::vector<Token> tokens = Tokenize(*text, file, diag);
    // A handler given by the caller replaces the lookup beside the including file altogether.
    tokens = Preprocess(std::move(tokens), input.macros, input.include ? input.include : IncludeBeside(diag), diag);
    // Each step runs only if no error has been counted so far. The count belongs to diag as a
    // whole, so errors it held before the call also stop the work here.
    if (diag.ErrorCount()) return std::nullopt;
    Program program = Parse(tokens, diag);
    if (diag.ErrorCount()) return std::nullopt;
    Check(program, diag);
    if (diag.ErrorCount()) return std::nullopt;
    return program;
}

}  // namespace

std::optional<CompiledEffect> CompileEffect(const CompileInput& input, Diagnostics& diag) {
    std::optional<Program> program = CheckedProgram(input, diag);
    if (!program) return std::nullopt;
    CompiledEffect effect;
    // The program is moved into the result before any pass is compiled, since annotations,
    // parameters and cache keys all point into it.
    effect.program = std::move(*program);

    // One cache serves all techniques, so a shader variable used by several passes is compiled
    // once.
    ShaderCache cache;
    for (const TechniqueDecl& t : effect.program.techniques) {
        CompiledTechnique ct;
        ct.name = t.name;
        ct.annotations = &t.annotations;
        for (const PassDecl& p : t.passes) {
            std::optional<CompiledPass> pass = CompilePass(p, diag, cache);
            // A pass that fails is left out and the loop goes on, so errors in later passes are
            // reported too. The error count after the loop then rejects the whole effect.
            if (pass) ct.passes.push_back(std::move(*pass));
        }
        effect.techniques.push_back(std::move(ct));
    }
    if (diag.ErrorCount()) return std::nullopt;
    return effect;
}

std::optional<CompiledFunction> CompileFunction(const CompileInput& input, const std::string& function,
                                                const std::string& profile, Diagnostics& diag) {
    std::optional<Program> program = CheckedProgram(input, diag);
    if (!program) return std::nullopt;
    CompiledFunction out;
    out.program = std::move(*program);
    // Takes the first function of that name with a body; declarations without one are skipped, and
    // later overloads are ignored.
    for (const auto& f : out.program.functions)
        if (f->name == function && f->body && !out.entry) out.entry = f.get();
    SourceLoc start{0, 1, 1};
    if (!out.entry) {
        diag.Error(start, ERR_ENTRY, "entrypoint '" + function + "' not found");
        return std::nullopt;
    }
    // The same expression a pass would hold: compile <profile> function().
    Expr call;
    // The call has no arguments. It must be complete before it is moved into the compile
    // expression below.
    call.kind = Expr::Kind::Call;
    call.loc = out.entry->loc;
    call.op = function;
    call.function = out.entry;
    Expr compile;
    compile.kind = Expr::Kind::Compile;
    compile.loc = out.entry->loc;
    compile.op = profile;
    compile.function = out.entry;
    compile.args.push_back(std::make_unique<Expr>(std::move(call)));
    // Goes straight to GenerateShader, without CompileShader's test of the kind, because a lone
    // function may be compiled as either a vertex or a pixel shader.
    std::optional<CompiledShader> shader = GenerateShader(compile, diag, true);
    if (!shader) return std::nullopt;
    out.shader = std::move(*shader);
    return out;
}

}  // namespace umbra::fx
