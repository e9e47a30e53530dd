// The effect compiler's internal interface: one section per phase, in the
// order the source goes through them.
//   [diagnostics] positions and "file(line,col): error X####: message" texts
//   [tokenize]    characters -> tokens
//   [preprocess]  directives and macro expansion over tokens
//   [ast]         the syntax tree of an effect file
//   [parse]       tokens -> syntax tree
//   [check]       names, types and intrinsics of the tree
//   [codegen]     a vertex function -> IR: inlined, unrolled, flattened
//   [ir]          instructions over virtual registers; loops the only flow
//   [assemble]    IR -> shader bytecode: dead code, register allocation, tokens
//   [states]      names and values of pass state assignments
//   [compile]     the whole chain, as the effect object uses it
//
// The supported subset, for vertex shaders 1.1 and 2.0:
// - globals (uniform parameters, shared, static and static const), structs,
//   functions (inlined; no recursion), locals, arrays, in/out/inout
//   parameters, semantics and annotations; scalar, vector and matrix types of
//   float, half, int and bool; shader variables and arrays of them;
// - every arithmetic, comparison and logical operator; swizzles, write masks,
//   matrix swizzles (_m00, _11), constructors, casts (to arrays as well),
//   initializer lists;
// - if/else and ?: on values known per vertex are flattened (both sides run,
//   then a select); loops with bounds known at compile time are unrolled, and
//   in vs_2_0 `for (int i = 0; i < N; i++)` with N an int uniform runs as rep
//   on N's integer register; break, continue and return work where their
//   conditions are known, and an early return also under a per-vertex
//   condition outside loops;
// - uniform arrays may be indexed per vertex (address register); other
//   arrays, vectors and matrix rows through a chain of selects (at most 64);
//   integers live in float registers, so there are no bitwise operators;
// - pixel shaders and vs_3_0 are parsed and checked but not compiled.
#pragma once

#include <d3d9.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace umbra::fx {

// ---------------------------------------------------------------- [diagnostics]

struct SourceLoc {
    int file = 0;  // index into Diagnostics::files
    int line = 1;
    int col = 1;
};

class Diagnostics {
public:
    int AddFile(std::string name, std::shared_ptr<const std::string> text);
    const std::string& FileName(int file) const { return files_[file].name; }

    // Records "file(line,col): error X<code>: message" and the source line with a caret.
    void Error(SourceLoc at, int code, const std::string& message);
    int ErrorCount() const { return errors_; }
    const std::string& Text() const { return text_; }

private:
    struct File {
        std::string name;
        std::shared_ptr<const std::string> text;
    };
    std::vector<File> files_;
    std::string text_;
    int errors_ = 0;
};

// Error codes, grouped by phase.
enum ErrorCode {
    ERR_PP_DIRECTIVE = 1501,  // malformed or unknown directive
    ERR_PP_INCLUDE = 1507,    // include file not found
    ERR_PP_ERROR_DIRECTIVE = 1503,
    ERR_PP_CONDITIONAL = 1504,  // unbalanced #if/#endif
    ERR_PP_EXPRESSION = 1505,   // bad #if expression
    ERR_PP_MACRO_ARGS = 1506,   // wrong macro argument count
    ERR_PP_LIMIT = 1509,        // expansion too large or nested too deeply
    ERR_TOKEN = 3000,           // bad character, unterminated comment or string
    ERR_SYNTAX = 3000,
    ERR_UNDECLARED = 3004,
    ERR_REDEFINITION = 3003,
    ERR_NO_OVERLOAD = 3013,
    ERR_ARG_COUNT = 3014,
    ERR_CONVERSION = 3017,
    ERR_SUBSCRIPT = 3018,
    ERR_TYPE = 3020,
    ERR_LVALUE = 3025,
    ERR_SWIZZLE = 3018,
    ERR_RETURN = 3080,
    ERR_NOT_CONSTANT = 3011,
    ERR_ENTRY = 3501,
    ERR_SEMANTIC = 4502,
    ERR_PROFILE = 3506,
    ERR_LIMIT = 5001,        // too many temporaries, constants or instructions
    ERR_UNSUPPORTED = 3600,  // language feature the compiler does not handle
    ERR_STATE = 3050,        // unknown state or state value
};

// ---------------------------------------------------------------- [tokenize]

enum class TokKind { Ident, Number, String, Punct, End };

// The macros a token came out of, innermost first; it is not expanded by
// them again. Names are the preprocessor's own copies, compared by address.
struct HideSet {
    const std::string* name;
    std::shared_ptr<const HideSet> outer;
    int depth;  // how many macros
};

struct Token {
    TokKind kind = TokKind::End;
    std::string text;
    double number = 0;
    bool isFloat = false;    // number literal with a point, exponent or f suffix
    bool lineStart = false;  // first token of its line
    bool spaceBefore = false;
    SourceLoc loc;
    std::shared_ptr<const HideSet> hideset;  // macros not to expand again
};

std::vector<Token> Tokenize(const std::string& text, int file, Diagnostics& diag);

// ---------------------------------------------------------------- [preprocess]

struct MacroDefinition {
    std::string name;
    std::string value;
};

// Returns the text of an #include target, or nullopt when it cannot be found.
// `fromFile` is the file index of the including file. `*path` receives the
// name the file is known by in messages, or on failure why it was not read
// (left as it is when there is nothing to add).
using IncludeResolver =
    std::function<std::optional<std::string>(const std::string& name, bool system, int fromFile, std::string* path)>;

std::vector<Token> Preprocess(std::vector<Token> tokens, std::span<const MacroDefinition> macros,
                              const IncludeResolver& include, Diagnostics& diag);

// ---------------------------------------------------------------- [ast]

struct StructDecl;

enum class BaseType { Void, Bool, Int, Float, Struct, String, Texture, Sampler, VertexShader, PixelShader };
enum class Shape { Scalar, Vector, Matrix };

struct Type {
    BaseType base = BaseType::Void;
    Shape shape = Shape::Scalar;
    int rows = 1;  // matrices only
    int cols = 1;  // vector size, or matrix columns
    int arraySize = 0;
    const StructDecl* structDecl = nullptr;

    static Type Scalar(BaseType b) { return Type{b, Shape::Scalar, 1, 1, 0, nullptr}; }
    static Type Vector(BaseType b, int n) { return Type{b, n == 1 ? Shape::Scalar : Shape::Vector, 1, n, 0, nullptr}; }
    static Type Matrix(BaseType b, int r, int c) { return Type{b, Shape::Matrix, r, c, 0, nullptr}; }
    bool IsNumeric() const {
        return arraySize == 0 && (base == BaseType::Bool || base == BaseType::Int || base == BaseType::Float);
    }
    int Components() const { return rows * cols; }
    bool operator==(const Type& o) const {
        return base == o.base && shape == o.shape && rows == o.rows && cols == o.cols && arraySize == o.arraySize &&
               structDecl == o.structDecl;
    }
};
std::string TypeName(const Type& t);

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

struct Annotation {
    Type type;
    std::string name;
    ExprPtr value;
};

struct StateAssignment {
    SourceLoc loc;
    std::string name;
    int index = 0;
    ExprPtr value;
};

struct VarDecl {
    SourceLoc loc;
    Type type;
    std::string name;
    std::string semantic;
    bool isStatic = false, isConst = false, isUniform = false;
    bool isIn = true, isOut = false;  // parameters
    int constantRegister = -1;        // register(cN) of a uniform, else -1
    int samplerRegister = -1;         // register(sN) of a sampler, else -1
    ExprPtr init;                     // also a {...} list (Expr::Kind::InitList)
    std::vector<Annotation> annotations;
    std::vector<StateAssignment> samplerStates;  // what `= sampler_state { ... }` sets
};

struct StructDecl {
    SourceLoc loc;
    std::string name;
    std::vector<VarDecl> members;
};

struct Stmt;
using StmtPtr = std::unique_ptr<Stmt>;

struct FunctionDecl {
    SourceLoc loc;
    Type returnType;
    std::string name;
    std::string semantic;
    std::vector<VarDecl> params;
    StmtPtr body;  // null for a declaration only
};

enum class Intrinsic {
    None,
    Mul,
    Dot,
    Cross,
    Normalize,
    Length,
    Distance,
    Min,
    Max,
    Clamp,
    Saturate,
    Abs,
    Sign,
    Step,
    Lerp,
    Rsqrt,
    Sqrt,
    Pow,
    Exp,
    Log,
    Exp2,
    Log2,
    Frac,
    Floor,
    Ceil,
    Reflect,
    Lit,
    Sin,
    Cos,
    Transpose,
    Any,
    All,
    Tex2D,
    Tex2Dproj,
    TexCube,
    Fmod,
    Smoothstep,
    Dst,
    Round,
    SinCos,
    Tan,
    Asin,
    Acos,
    Atan,
    Atan2,
    Refract,
    Determinant,
    Degrees,
    Radians,
    FaceForward,
    ColorToUbyte4,
    Noise,
    // Pixel shader work (and tex*lod in vs_3_0 too).
    Tex1D,
    Tex2Dlod,
    Tex2Dbias,
    Tex2Dgrad,
    Tex3D,
    Tex3Dproj,
    Tex3Dlod,
    Tex3Dbias,
    TexCubeProj,
    TexCubeLod,
    TexCubeBias,
    Clip,
    Ddx,
    Ddy,
};

struct Expr {
    enum class Kind {
        Literal,
        Name,
        Unary,
        Postfix,
        Binary,
        Assign,
        Ternary,
        Call,
        Construct,
        Cast,
        Member,
        Index,
        InitList,
        Compile,
        SamplerState,
    };
    Kind kind;
    SourceLoc loc;
    std::string op;    // operator, or the name for Name/Call/Member, or the profile for Compile
    double value = 0;  // literal
    bool isFloatLiteral = false;
    Type castType;  // Construct, Cast
    std::vector<ExprPtr> args;
    // Filled by the checker.
    Type type;
    const VarDecl* var = nullptr;            // Name
    const FunctionDecl* function = nullptr;  // Call to a user function, Compile
    Intrinsic intrinsic = Intrinsic::None;   // Call to an intrinsic
    int swizzle[4] = {0, 1, 2, 3};           // Member: components read (matrix: rows*4+col)
    int swizzleCount = 0;                    // Member: 0 for a struct field
    int fieldIndex = -1;                     // Member of a struct
};

struct Stmt {
    enum class Kind { Block, Decl, Expr, If, For, While, DoWhile, Return, Break, Continue, Discard, Empty };
    Kind kind;
    SourceLoc loc;
    std::vector<StmtPtr> body;                    // Block
    std::vector<std::unique_ptr<VarDecl>> decls;  // Decl
    ExprPtr expr;                                 // Expr, Return value, If/loop condition
    ExprPtr step;                                 // For
    StmtPtr init, then, otherwise;                // For init; If branches; loop body in `then`
};

struct PassDecl {
    SourceLoc loc;
    std::string name;
    std::vector<Annotation> annotations;
    std::vector<StateAssignment> states;
};

struct TechniqueDecl {
    SourceLoc loc;
    std::string name;
    std::vector<Annotation> annotations;
    std::vector<PassDecl> passes;
};

struct Program {
    std::vector<std::unique_ptr<StructDecl>> structs;
    std::vector<std::unique_ptr<VarDecl>> globals;
    std::vector<std::unique_ptr<FunctionDecl>> functions;
    std::vector<TechniqueDecl> techniques;
};

// ---------------------------------------------------------------- [parse]

// Parses an effect file. Errors go to `diag`; the tree holds what was understood.
Program Parse(const std::vector<Token>& tokens, Diagnostics& diag);

// ---------------------------------------------------------------- [check]

// Resolves names and types in the whole program, every function included.
void Check(Program& program, Diagnostics& diag);

// Whether an intrinsic fetches from a texture: a sampler, then coordinates (and gradients).
bool IsTextureFetch(Intrinsic i);

// Value of a constant expression (literals, static const globals, constructors
// and arithmetic of them), components in row-major order; nullopt if not constant.
std::optional<std::vector<float>> EvaluateConstant(const Expr& e);

// ---------------------------------------------------------------- [codegen]

// Where a uniform's registers start in a compiled shader. Matrices take one
// register per column (column-major packing), arrays one block per element.
// A uniform that decides a loop's count is bound to integer registers, where
// it may also be bound to float ones.
enum class RegisterSet { Bool, Int4, Float4, Sampler };  // the order of D3DXREGISTER_SET
struct ConstantBinding {
    const VarDecl* global = nullptr;
    int registerIndex = 0;
    int registerCount = 0;
    RegisterSet set = RegisterSet::Float4;
};

// A sampler uniform's sampler register (RegisterSet::Sampler bindings name
// the same), with the texture type its fetches declared (D3DSTT_*).
struct SamplerBinding {
    const VarDecl* global = nullptr;
    int registerIndex = 0;
    DWORD textureType = 0;
};

struct CompiledShader {
    std::vector<DWORD> tokens;
    std::vector<ConstantBinding> constants;
    bool pixel = false;  // a pixel shader; else a vertex shader
    std::vector<SamplerBinding> samplers;
};

// The registers of a uniform of type t from its value laid out 4 bytes per
// component (FLOAT for float, INT for int and bool), row-major within a
// matrix, element after element: one float register per scalar or vector and
// per column of a matrix (per row with rowMajor), padded with zeros; as many
// as `registers` holds.
void ValueToFloatRegisters(const Type& t, const uint8_t* value, std::span<float> registers, bool rowMajor = false);
// The same into integer registers (scalars and vectors only). A scalar fills
// its register as (n, 0, 1, 0): a loop's count, start and step.
void ValueToIntRegisters(const Type& t, const uint8_t* value, std::span<INT> registers);
// The same into boolean registers, one per component.
void ValueToBoolRegisters(const Type& t, const uint8_t* value, std::span<BOOL> registers);
// How many float registers a value of type t takes.
int RegistersOf(const Type& t, bool rowMajor = false);

enum class Profile { vs_1_1, vs_2_0, vs_3_0, ps_1_1, ps_1_4, ps_2_0, ps_2_a, ps_2_b, ps_3_0, Unknown };
Profile ProfileFromName(const std::string& name);
std::string ProfileName(Profile p);
bool IsRunnable(Profile p);
bool IsPixelProfile(Profile p);

// Compiles a `compile <profile> Name(args)` expression, a vertex or a pixel
// shader by its profile. Returns nullopt on error. With uniformParameters,
// the entry's uniform parameters that the expression gives no value are
// constants of the shader, as globals are.
std::optional<CompiledShader> GenerateShader(const Expr& compile, Diagnostics& diag, bool uniformParameters = false);

// ---------------------------------------------------------------- [ir]

// What execution hands to assembly: instructions over virtual registers, in
// program order. Temporaries are numbered without limit; uniforms own ranges
// of virtual constant registers; literals are whole registers filled by def.

// IntUniform: the integer registers of a uniform that counts a loop;
// IntLiteral: those that defi fills; None: no destination (rep, endrep,
// break, breakc, texkill). Output: the o registers of
// vs_3_0. Texture: the t registers of pixel shaders 2.x; Misc: vPos (0) and
// vFace (1); ColorOut and DepthOut: oC# and oDepth; Sampler: s#.
enum class RegFile : uint8_t {
    Temp,
    Input,
    Uniform,
    Literal,
    RastOut,
    AttrOut,
    TexOut,
    Address,
    IntUniform,
    None,
    Output,
    Texture,
    Misc,
    ColorOut,
    DepthOut,
    Sampler,
    IntLiteral,
};

struct IrSource {
    RegFile file;
    int index;
    std::array<uint8_t, 4> swizzle;  // physical: the source component read for each destination slot
    bool neg;
    bool relative = false;  // c[a0.x + index]
};

// texkill has no destination: its mask names the components of src[0] it
// tests; breakc's mask is x, its sources replicate one component.
struct IrInstr {
    DWORD op;  // D3DSIO_*
    RegFile dstFile;
    int dstIndex;
    int mask;  // bits 0..3 = x..w
    std::vector<IrSource> src;
    DWORD control = 0;  // the opcode's controls: texld's project (1) or bias (2), breakc's comparison
    int coords = 0;     // a texture fetch: the components of its coordinates it reads
};

// An input register: v# of a vertex shader or of ps_3_0 (with its semantic),
// v# (colours) or t# of pixel shaders 2.x, or vPos and vFace (Misc).
struct IrInput {
    DWORD usage, usageIndex;  // D3DDECLUSAGE_* and its index
    int reg;                  // v register
    RegFile file = RegFile::Input;
};

// An output register of vs_3_0 and its semantic.
struct IrOutput {
    DWORD usage, usageIndex;
    int reg;
};

struct IrUniform {
    const VarDecl* global;
    int first, count;  // virtual constant registers
};

// Loops are `rep` ... `endrep` around their body, counted by an IntUniform
// or an IntLiteral; a dynamic loop leaves by breakc or break.
struct IrProgram {
    Profile profile = Profile::vs_2_0;
    std::vector<IrInstr> code;
    int tempCount = 0;
    std::vector<std::array<float, 4>> literals;
    std::vector<IrUniform> uniforms;
    std::vector<IrUniform> intUniforms;           // one integer register each, numbered in order
    std::vector<std::array<int, 4>> intLiterals;  // the integer registers after them, filled by defi
    std::vector<IrInput> inputs;
    std::vector<IrOutput> outputs;         // vs_3_0
    std::vector<SamplerBinding> samplers;  // declared in register order
};

// The limits and encoding of a target profile; null for profiles nothing is made for.
struct ProfileInfo {
    Profile profile;
    DWORD version;       // the version token
    int temps;           // r registers
    int constants;       // c registers
    int instructions;    // instruction slots
    bool lengths;        // instruction tokens carry their length (2.0 and later)
    bool relativeToken;  // a relative source names its address register in a token of its own
    int intConstants;    // i registers, for loops counted by a uniform; 0: no such loops
    bool pixel = false;
    bool arbitrarySwizzle = true;  // else only .xyzw, the replicates, .yzxw, .zxyw and .wzyx (ps_2_0, ps_2_b)
    bool gradients = false;        // ddx, ddy and tex2Dgrad
    bool levelFetch = false;       // tex2Dlod and its kind: 3.0
    int textureSlots = 0;          // texture instructions counted apart (ps_2_0); 0: with the others
    int dependentReads = 0;        // the highest order of dependent texture reads; 0: any
};
const ProfileInfo* FindProfile(Profile p);

// ---------------------------------------------------------------- [assemble]

// Optimises and encodes a program; `at` is where limit errors are reported.
std::optional<CompiledShader> Assemble(IrProgram program, SourceLoc at, Diagnostics& diag);

// ---------------------------------------------------------------- [states]

// Texture binds a texture parameter to a stage; Transform sets a matrix as a
// fixed-function transform (its index added to `type`); Material and Light
// set one member of the device's material or of a light (`type` is the
// member), LightEnable turns a light on or off.
enum class StateKind { Render, TextureStage, Sampler, Texture, Transform, Material, Light, LightEnable };
enum MaterialMember : DWORD {
    kMaterialDiffuse,
    kMaterialAmbient,
    kMaterialSpecular,
    kMaterialEmissive,
    kMaterialPower
};
enum LightMember : DWORD {
    kLightType,
    kLightDiffuse,
    kLightSpecular,
    kLightAmbient,
    kLightPosition,
    kLightDirection,
    kLightRange,
    kLightFalloff,
    kLightAttenuation0,
    kLightAttenuation1,
    kLightAttenuation2,
    kLightTheta,
    kLightPhi,
};
struct StateInfo {
    StateKind kind;
    DWORD type;  // D3DRENDERSTATETYPE, D3DTEXTURESTAGESTATETYPE, D3DSAMPLERSTATETYPE, D3DTRANSFORMSTATETYPE or member
    // Color: a D3DCOLOR, given as a number or as a float4 colour; Vector: up to four floats;
    // Object: a texture or a matrix.
    enum class Value { Dword, Bool, Float, Enum, Color, Vector, Object } value;
    DWORD maxIndex;
    const std::pair<const char*, DWORD>* names = nullptr;  // Enum: value names, null-terminated
};

const StateInfo* FindState(const std::string& name);
// The DWORD a state takes for `value` (a name or a constant); nullopt if unknown.
std::optional<DWORD> StateValue(const StateInfo& state, const Expr& value);
// A float4 colour as a D3DCOLOR, each channel clamped to [0, 1] and scaled as D3DCOLOR_COLORVALUE does.
DWORD ColorFromFloats(std::span<const float> rgba);

// ---------------------------------------------------------------- [compile]

struct CompiledPass {
    std::string name;
    const std::vector<Annotation>* annotations = nullptr;
    struct Setting {
        StateKind kind;
        DWORD stage;                         // texture stage, sampler or light
        DWORD type;                          // as StateInfo::type, with a transform's index added
        DWORD value;                         // a DWORD state's value
        std::array<float, 16> numbers{};     // a vector's or a matrix's (row by row) value
        const VarDecl* parameter = nullptr;  // the value comes from this parameter when the pass is applied
        StateInfo::Value format = StateInfo::Value::Dword;  // how the value reaches the device
    };
    std::vector<Setting> settings;
    // A shader with what the sampler_state of each sampler it reads sets, at
    // the sampler's device index.
    struct Shader {
        std::shared_ptr<CompiledShader> code;
        std::vector<Setting> samplers;
    };
    // VertexShader = ... or PixelShader = ...: one shader, none for NULL, or
    // for `(shaders[Index])` the array's, chosen from by the int parameter's
    // value when the pass is applied.
    struct ShaderState {
        bool set = false;
        std::vector<Shader> choices;
        const VarDecl* index = nullptr;
        const CompiledShader* First() const { return choices.empty() ? nullptr : choices[0].code.get(); }
    };
    ShaderState vertexShader, pixelShader;
};

struct CompiledTechnique {
    std::string name;
    const std::vector<Annotation>* annotations = nullptr;
    std::vector<CompiledPass> passes;
};

struct CompiledEffect {
    Program program;
    std::vector<CompiledTechnique> techniques;
};

// The most bytes an effect file or a file it includes may hold: real effects
// are a few kilobytes, and no larger file is read.
constexpr size_t kMaxSourceFileBytes = size_t(4) << 20;

struct CompileInput {
    std::string fileName;  // for messages and for resolving includes beside it
    std::string text;
    std::span<const MacroDefinition> macros;
    IncludeResolver include;  // null: resolve #include beside the including file
};

// Resolves #include beside the including file, as a file's own includes resolve.
IncludeResolver IncludeBeside(Diagnostics& diag);

// The whole chain; nullopt when anything failed (messages in diag).
std::optional<CompiledEffect> CompileEffect(const CompileInput& input, Diagnostics& diag);

// One function of a program outside an effect, for a profile named as in a
// compile expression; its uniform parameters are constants of the shader.
// The program stays with the shader: the bindings point into it.
struct CompiledFunction {
    Program program;
    const FunctionDecl* entry = nullptr;
    CompiledShader shader;
};
std::optional<CompiledFunction> CompileFunction(const CompileInput& input, const std::string& function,
                                                const std::string& profile, Diagnostics& diag);

}  // namespace umbra::fx
