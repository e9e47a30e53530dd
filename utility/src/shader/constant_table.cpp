// The constant table of a shader: written into a CTAB comment for a compiled
// function, and read back from any shader's comment into ID3DXConstantTable,
// whose Set methods write the constants' registers on a device.
#include "shader/shader.h"

#include "common/com_object.h"
#include "effect/parameters.h"

#include <cstring>
#include <deque>
#include <new>

namespace umbra::shader {

namespace {

using fx::BaseType;
using fx::ClassOf;
using fx::Shape;
using fx::Type;
using fx::TypeOf;

// ---------------------------------------------------------------- writing

// The table's bytes, with offsets counted from its first byte.
class TableWriter {
public:
    // Appends zeroed space, rounded up to 4 bytes (5 becomes 8), and returns its offset. Callers
    // keep offsets rather than pointers because a later Reserve may move the buffer. Fields that
    // are never written stay 0, which readers take as absent for a default value.
    size_t Reserve(size_t n) {
        size_t at = bytes_.size();
        bytes_.resize(at + ((n + 3) & ~size_t(3)), 0);
        return at;
    }
    // Overwrites space that an earlier Reserve returned; it neither grows the buffer nor checks
    // the offset.
    void Put32(size_t at, DWORD v) { std::memcpy(&bytes_[at], &v, 4); }
    void Put16(size_t at, WORD v) { std::memcpy(&bytes_[at], &v, 2); }
    DWORD String(const std::string& s) {
        size_t at = Reserve(s.size() + 1);
        std::memcpy(&bytes_[at], s.c_str(), s.size() + 1);
        return static_cast<DWORD>(at);
    }
    DWORD Data(const void* data, size_t n) {
        size_t at = Reserve(n);
        std::memcpy(&bytes_[at], data, n);
        return static_cast<DWORD>(at);
    }
    // A D3DXSHADER_TYPEINFO for t, its members after it.
    DWORD TypeInfo(const Type& t) {
        // The record is reserved before anything it refers to, so the recursion below can append
        // names and nested types behind it while this offset stays good.
        size_t at = Reserve(sizeof(D3DXSHADER_TYPEINFO));
        Put16(at + 0, static_cast<WORD>(ClassOf(t)));
        Put16(at + 2, static_cast<WORD>(TypeOf(t)));
        // Rows is 1 for scalars, vectors, structs and objects alike; a matrix alone has its own
        // count.
        Put16(at + 4, static_cast<WORD>(t.shape == Shape::Matrix ? t.rows : 1));
        Put16(at + 6, static_cast<WORD>(t.cols));
        Put16(at + 8, static_cast<WORD>(t.arraySize));
        if (t.base == BaseType::Struct) {
            const auto& members = t.structDecl->members;
            Put16(at + 10, static_cast<WORD>(members.size()));
            // The member list is one block of 8-byte pairs, name offset then type offset, so it
            // must be reserved whole before the strings and types it points to are appended.
            size_t list = Reserve(members.size() * sizeof(D3DXSHADER_STRUCTMEMBERINFO));
            Put32(at + 12, static_cast<DWORD>(list));
            for (size_t i = 0; i < members.size(); ++i) {
                Put32(list + 8 * i, String(members[i].name));
                Put32(list + 8 * i + 4, TypeInfo(members[i].type));
            }
        }
        return static_cast<DWORD>(at);
    }
    std::vector<uint8_t>& Bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// A default value from an initializer, laid out as the parameter store holds values.
std::optional<std::vector<uint8_t>> DefaultValue(const fx::VarDecl& v) {
    // A struct, a missing initializer and one that does not evaluate to constants all give no
    // default, and the table then records offset 0 for the constant.
    if (!v.init || v.type.base == BaseType::Struct) return std::nullopt;
    std::optional<std::vector<float>> k = fx::EvaluateConstant(*v.init);
    if (!k) return std::nullopt;
    Type element = v.type;
    // With the array size cleared, Components() is asked about one element and the element count
    // is multiplied in afterwards: an array of two float4 gives 4 * 2 = 8 values, 32 bytes.
    element.arraySize = 0;
    size_t n = static_cast<size_t>(element.Components() * std::max(1, v.type.arraySize));
    // A lone value is spread over a non-array: float4 v = 1 becomes 1, 1, 1, 1. Arrays are not
    // filled this way; values their initializer leaves out stay zero.
    if (k->size() == 1 && !v.type.arraySize) k->resize(n, (*k)[0]);
    std::vector<uint8_t> value(n * 4, 0);
    for (size_t i = 0; i < n && i < k->size(); ++i) {
        float f = (*k)[i];
        // A bool becomes 1 for any nonzero value, so 0.5 is true, while an int drops its fraction,
        // 2.7 giving 2.
        INT integer = v.type.base == BaseType::Bool ? f != 0 : static_cast<INT>(f);
        if (v.type.base == BaseType::Float)
            std::memcpy(&value[4 * i], &f, 4);
        else
            std::memcpy(&value[4 * i], &integer, 4);
    }
    return value;
}

}  // namespace

// Builds the table front to back: header, creator, the array of constant records, target, then
// each constant's name, type and default. The records are filled in as the data they point to is
// appended. The result is a comment token, the table's tag and the table itself, so stored offsets
// count from the word after the tag.
std::vector<DWORD> ConstantTableComment(const fx::CompiledFunction& compiled, const std::string& target, DWORD flags) {
    TableWriter w;
    size_t header = w.Reserve(sizeof(D3DXSHADER_CONSTANTTABLE));
    const auto& bindings = compiled.shader.constants;
    w.Put32(header + 0, sizeof(D3DXSHADER_CONSTANTTABLE));
    w.Put32(header + 4, w.String("umbra shader compiler"));
    // The version is the function's first token; without tokens it is 0.
    w.Put32(header + 8, compiled.shader.tokens.empty() ? 0 : compiled.shader.tokens[0]);
    w.Put32(header + 12, static_cast<DWORD>(bindings.size()));
    // All records are reserved together because a reader finds record i at i *
    // sizeof(D3DXSHADER_CONSTANTINFO) from the first.
    size_t infos = w.Reserve(bindings.size() * sizeof(D3DXSHADER_CONSTANTINFO));
    w.Put32(header + 16, static_cast<DWORD>(infos));
    w.Put32(header + 20, flags);
    w.Put32(header + 24, w.String(target));
    const auto& params = compiled.entry->params;
    for (size_t i = 0; i < bindings.size(); ++i) {
        const fx::ConstantBinding& b = bindings[i];
        // Whether this is a parameter of the entry or a global is told below by its address lying
        // within the params vector. That works only while b.global points at the original
        // elements, not at copies.
        const fx::VarDecl& v = *b.global;
        // The entry's uniform parameters are named as the compiler names them: "$name".
        bool parameter = !params.empty() && &v >= &params.front() && &v <= &params.back();
        size_t at = infos + i * sizeof(D3DXSHADER_CONSTANTINFO);
        w.Put32(at + 0, w.String(parameter ? "$" + v.name : v.name));
        D3DXREGISTER_SET set = b.set == fx::RegisterSet::Int4      ? D3DXRS_INT4
                               : b.set == fx::RegisterSet::Bool    ? D3DXRS_BOOL
                               : b.set == fx::RegisterSet::Sampler ? D3DXRS_SAMPLER
                                                                   : D3DXRS_FLOAT4;
        w.Put16(at + 4, static_cast<WORD>(set));
        w.Put16(at + 6, static_cast<WORD>(b.registerIndex));
        w.Put16(at + 8, static_cast<WORD>(b.registerCount));
        w.Put32(at + 12, w.TypeInfo(v.type));
        // Samplers are never asked for a default. Where there is none, the field at offset 16
        // keeps its zero, which Read takes to mean no defaults.
        if (std::optional<std::vector<uint8_t>> value = set == D3DXRS_SAMPLER ? std::nullopt : DefaultValue(v)) {
            // Defaults take four values per register in each set, so 3 registers need 12 values or
            // 48 bytes. Read checks for the same 16 bytes per register.
            size_t count = static_cast<size_t>(b.registerCount) * 4;
            if (set == D3DXRS_FLOAT4) {
                std::vector<float> regs(count);
                fx::ValueToFloatRegisters(v.type, value->data(), regs);
                w.Put32(at + 16, w.Data(regs.data(), regs.size() * 4));
            } else {
                // Bools take this path too and are stored four values to a register like ints;
                // SetDefaults later picks the first of each four.
                std::vector<INT> regs(count);
                fx::ValueToIntRegisters(v.type, value->data(), regs);
                w.Put32(at + 16, w.Data(regs.data(), regs.size() * 4));
            }
        }
    }
    std::vector<uint8_t>& bytes = w.Bytes();
    // Reserve keeps the size a multiple of 4, so the division loses nothing. The two extra words
    // hold the comment token and the tag.
    std::vector<DWORD> comment(2 + bytes.size() / 4);
    // The length counts the words after the comment token, tag included: a 100-byte table makes 27
    // words and a length of 26.
    comment[0] = D3DSHADER_COMMENT(static_cast<DWORD>(comment.size() - 1));
    comment[1] = kConstantTableTag;
    std::memcpy(&comment[2], bytes.data(), bytes.size());
    return comment;
}

namespace {

// ---------------------------------------------------------------- reading

// Bounds-checked reads of a table that came from outside.
class TableReader {
public:
    explicit TableReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    // Compares by subtraction because at + n could wrap around for offsets read from the table.
    // The first test keeps the subtraction itself from going below zero.
    bool Fits(size_t at, size_t n) const { return at <= bytes_.size() && n <= bytes_.size() - at; }
    // A read that does not fit gives 0 instead of failing, so callers must use Fits where 0 would
    // be mistaken for data. Copying the bytes lets the offset be unaligned.
    DWORD Get32(size_t at) const {
        DWORD v = 0;
        if (Fits(at, 4)) std::memcpy(&v, &bytes_[at], 4);
        return v;
    }
    WORD Get16(size_t at) const {
        WORD v = 0;
        if (Fits(at, 2)) std::memcpy(&v, &bytes_[at], 2);
        return v;
    }
    // The terminator must lie within the table; without one the string is refused, since building
    // it would otherwise run past the end.
    std::optional<std::string> String(size_t at) const {
        if (at >= bytes_.size()) return std::nullopt;
        const void* end = std::memchr(&bytes_[at], 0, bytes_.size() - at);
        if (!end) return std::nullopt;
        return std::string(reinterpret_cast<const char*>(&bytes_[at]));
    }
    // Unchecked: callers test the range with Fits first.
    const uint8_t* At(size_t at) const { return &bytes_[at]; }

private:
    std::span<const uint8_t> bytes_;
};

// A range of registers in one set. defaults points into the owning table's bytes_, so those bytes
// must not be moved or replaced after Read.
struct Binding {
    D3DXREGISTER_SET set;
    UINT index, count;
    const uint8_t* defaults;  // count registers of 4 values, or null
};

// One name of the table: its value entry and each register set it is bound in.
struct Constant {
    // Index of the constant's top-level entry in values_; its members and elements are reached
    // from there.
    int entry;
    // One flag for the whole constant, nested entries included; it goes into the register counts
    // that Offsets, Upload and GetConstantDesc work with.
    bool rowMajor;
    D3DXPARAMETER_CLASS leafClass;  // the class the table gave (rows or columns for matrices)
    std::vector<Binding> bindings;
};

// Holds a copy of the table's bytes, the constants read from them and a current value for each. A
// Set method resolves the handle to an entry, changes the stored value and then writes that
// entry's registers to the device, in each register set that reaches it. Handles are pointers to
// the entries' names, so they last no longer than this object.
class ConstantTable final : public d3dx::ComObject<ID3DXConstantTable> {
public:
    ConstantTable(std::vector<uint8_t> bytes, DWORD version) : bytes_(std::move(bytes)), version_(version) {}

    // Must succeed before the other methods are used: they rely on the entries, constants and
    // offsets it fills in.
    HRESULT Read();

    // ID3DXBuffer
    LPVOID GetBufferPointer() override { return bytes_.data(); }
    DWORD GetBufferSize() override { return static_cast<DWORD>(bytes_.size()); }

    // ID3DXConstantTable
    HRESULT GetDesc(D3DXCONSTANTTABLE_DESC* pDesc) override {
        if (!pDesc) return D3DERR_INVALIDCALL;
        pDesc->Creator = creator_.c_str();
        pDesc->Version = version_;
        pDesc->Constants = static_cast<UINT>(constants_.size());
        return S_OK;
    }
    HRESULT GetConstantDesc(D3DXHANDLE hConstant, D3DXCONSTANT_DESC* pConstantDesc, UINT* pCount) override;
    UINT GetSamplerIndex(D3DXHANDLE hConstant) override {
        int i = values_.Find(hConstant);
        if (i < 0) return static_cast<UINT>(-1);
        // The entry's offset is added to the binding's first register: an entry one register into
        // a constant bound at s2 gives 3. Unknown handles and constants without a sampler binding
        // give -1.
        for (const Binding& b : ConstantOf(i).bindings)
            if (b.set == D3DXRS_SAMPLER) return b.index + static_cast<UINT>(offset_[static_cast<size_t>(i)]);
        return static_cast<UINT>(-1);
    }
    D3DXHANDLE GetConstant(D3DXHANDLE hConstant, UINT Index) override {
        // Without a parent the index runs over the top-level constants in table order; with one it
        // runs over the members of a struct. Array elements are reached through
        // GetConstantElement.
        if (!hConstant) return Index < constants_.size() ? Handle(constants_[Index].entry) : nullptr;
        int i = values_.Find(hConstant);
        return i >= 0 && Index < values_[i].members.size() ? Handle(values_[i].members[Index]) : nullptr;
    }
    D3DXHANDLE GetConstantByName(D3DXHANDLE hConstant, LPCSTR pName) override {
        if (!pName) return nullptr;
        // Handles and names go through the same lookup, since a D3DXHANDLE is itself a string
        // pointer.
        if (!hConstant) return Handle(values_.Find(pName));
        int parent = values_.Find(hConstant);
        if (parent < 0) return nullptr;
        for (int m : values_[parent].members)
            if (values_[m].shortName == pName) return Handle(m);
        const std::string& base = values_[parent].name;
        // What is not a direct member is looked up as a path below the parent: from "light", "[1]"
        // becomes "light[1]" and "a.b" becomes "light.a.b".
        return Handle(values_.Find((pName[0] == '[' ? base + pName : base + "." + pName).c_str()));
    }
    D3DXHANDLE GetConstantElement(D3DXHANDLE hConstant, UINT Index) override {
        int i = values_.Find(hConstant);
        return i >= 0 && Index < values_[i].elements.size() ? Handle(values_[i].elements[Index]) : nullptr;
    }

    HRESULT SetDefaults(LPDIRECT3DDEVICE9 pDevice) override;
    HRESULT SetValue(LPDIRECT3DDEVICE9 d, D3DXHANDLE h, LPCVOID pData, UINT Bytes) override {
        return Write(d, h, [&](int i) { return values_.SetValue(i, pData, Bytes); });
    }
    HRESULT SetBool(LPDIRECT3DDEVICE9 d, D3DXHANDLE h, BOOL b) override { return SetBoolArray(d, h, &b, 1); }
    HRESULT SetBoolArray(LPDIRECT3DDEVICE9 d, D3DXHANDLE h, const BOOL* pb, UINT Count) override {
        // BOOL and INT arrays share SetIntegers; its last argument tells which of the two the
        // caller passed.
        return Write(d, h, [&](int i) { return values_.SetIntegers(i, pb, Count, true); });
    }
    HRESULT SetInt(LPDIRECT3DDEVICE9 d, D3DXHANDLE h, INT n) override { return SetIntArray(d, h, &n, 1); }
    HRESULT SetIntArray(LPDIRECT3DDEVICE9 d, D3DXHANDLE h, const INT* pn, UINT Count) override {
        return Write(d, h, [&](int i) { return values_.SetIntegers(i, pn, Count, false); });
    }
    HRESULT SetFloat(LPDIRECT3DDEVICE9 d, D3DXHANDLE h, FLOAT f) override { return SetFloatArray(d, h, &f, 1); }
    HRESULT SetFloatArray(LPDIRECT3DDEVICE9 d, D3DXHANDLE h, const FLOAT* pf, UINT Count) override {
        return Write(d, h, [&](int i) { return values_.SetFloats(i, pf, Count); });
    }
    HRESULT SetVector(LPDIRECT3DDEVICE9 d, D3DXHANDLE h, const D3DXVECTOR4* pVector) override {
        if (!pVector) return D3DERR_INVALIDCALL;
        // A matrix takes the vector as four plain floats; other entries take it as a vector array
        // of one.
        return IsMatrix(h) ? SetFloatArray(d, h, &pVector->x, 4) : SetVectorArray(d, h, pVector, 1);
    }
    HRESULT SetVectorArray(LPDIRECT3DDEVICE9 d, D3DXHANDLE h, const D3DXVECTOR4* pVector, UINT Count) override {
        return Write(d, h, [&](int i) { return values_.SetVectors(i, pVector, Count); });
    }
    HRESULT SetMatrix(LPDIRECT3DDEVICE9 d, D3DXHANDLE h, const D3DXMATRIX* pMatrix) override {
        if (!pMatrix) return D3DERR_INVALIDCALL;
        // An entry that is no matrix takes the sixteen floats in memory order, row after row. An
        // unknown handle also goes this way and is refused in Write.
        return IsMatrix(h) ? SetMatrixPointerArray(d, h, &pMatrix, 1) : SetFloatArray(d, h, &pMatrix->_11, 16);
    }
    HRESULT SetMatrixArray(LPDIRECT3DDEVICE9 d, D3DXHANDLE h, const D3DXMATRIX* pMatrix, UINT Count) override {
        return Matrices(d, h, pMatrix, Count, false);
    }
    HRESULT SetMatrixPointerArray(LPDIRECT3DDEVICE9 d, D3DXHANDLE h, const D3DXMATRIX** ppMatrix, UINT Count) override {
        return Write(d, h, [&](int i) { return values_.SetMatrices(i, ppMatrix, Count, false); });
    }
    HRESULT SetMatrixTranspose(LPDIRECT3DDEVICE9 d, D3DXHANDLE h, const D3DXMATRIX* pMatrix) override {
        return SetMatrixTransposePointerArray(d, h, &pMatrix, 1);
    }
    HRESULT SetMatrixTransposeArray(LPDIRECT3DDEVICE9 d, D3DXHANDLE h, const D3DXMATRIX* pMatrix, UINT Count) override {
        return Matrices(d, h, pMatrix, Count, true);
    }
    HRESULT SetMatrixTransposePointerArray(LPDIRECT3DDEVICE9 d, D3DXHANDLE h, const D3DXMATRIX** ppMatrix,
                                           UINT Count) override {
        return Write(d, h, [&](int i) { return values_.SetMatrices(i, ppMatrix, Count, true); });
    }

private:
    bool Implements(REFIID riid) const override { return riid == IID_ID3DXConstantTable || riid == IID_ID3DXBuffer; }

    std::optional<Type> TypeAt(const TableReader& r, size_t at, int depth, D3DXPARAMETER_CLASS* leafClass);
    D3DXHANDLE Handle(int i) const { return i >= 0 ? values_[i].name.c_str() : nullptr; }
    bool IsMatrix(D3DXHANDLE h) const {
        int i = values_.Find(h);
        return i >= 0 && values_.HoldsNumbers(i) && values_[i].type.shape == Shape::Matrix;
    }
    // A negative parent marks a top-level entry, which ends the climb.
    int TopOf(int i) const {
        while (values_[i].parent >= 0) i = values_[i].parent;
        return i;
    }
    // Expects a valid entry index, so callers check the result of Find first; such an entry exists
    // only if constants_ is not empty.
    const Constant& ConstantOf(int i) const {
        int top = TopOf(i);
        for (const Constant& c : constants_)
            if (c.entry == top) return c;
        return constants_.front();  // every top-level entry is a constant's
    }
    void Offsets(int i, int at);
    // Changes entry i's value and writes its registers in each register set.
    template <typename Change>
    HRESULT Write(IDirect3DDevice9* device, D3DXHANDLE h, Change change) {
        // Device and handle are checked before the value changes, so a refused call leaves the
        // stored value as it was. If the change fails, nothing is uploaded.
        int i = values_.Find(h);
        if (!device || i < 0) return D3DERR_INVALIDCALL;
        HRESULT hr = change(i);
        if (FAILED(hr)) return hr;
        Upload(device, i);
        return S_OK;
    }
    HRESULT Matrices(IDirect3DDevice9* device, D3DXHANDLE h, const D3DXMATRIX* first, UINT count, bool transpose) {
        int i = values_.Find(h);
        // Turns a contiguous array into the pointer array SetMatrices takes. The list is built
        // only when count is within the entry's array size, 1 for a non-array, so a huge count
        // does not allocate or form pointers beyond it. For 5 matrices on an array of 3 the list
        // stays empty and SetMatrices gets null with the count of 5.
        std::vector<const D3DXMATRIX*> each;
        if (first && i >= 0 && count <= static_cast<UINT>(std::max(1, values_[i].type.arraySize)))
            for (UINT k = 0; k < count; ++k) each.push_back(first + k);
        return Write(device, h, [&](int e) {
            return values_.SetMatrices(e, each.empty() ? nullptr : each.data(), count, transpose);
        });
    }
    void Upload(IDirect3DDevice9* device, int i);
    void Registers(IDirect3DDevice9* device, D3DXREGISTER_SET set, UINT start, const void* data, UINT count);

    std::vector<uint8_t> bytes_;
    DWORD version_;
    std::string creator_;
    // Types point at these declarations, so they must keep their addresses as more are added; a
    // deque does that at its end, a vector would not.
    std::deque<fx::StructDecl> structs_;  // the struct types the table describes
    fx::ParameterStore values_;
    std::vector<Constant> constants_;  // one per name, in the table's order
    // Indexed like values_, nested entries included. The offsets are relative to the constant
    // because each of its bindings may start at another register.
    std::vector<int> offset_;          // per entry: its first register within its constant
};

// The type a D3DXSHADER_TYPEINFO describes; structs become declarations of our own.
std::optional<Type> ConstantTable::TypeAt(const TableReader& r, size_t at, int depth, D3DXPARAMETER_CLASS* leafClass) {
    constexpr int kMaxDepth = 16;
    // The depth limit ends the recursion for a struct type whose offsets lead back to itself.
    if (depth > kMaxDepth || !r.Fits(at, sizeof(D3DXSHADER_TYPEINFO))) return std::nullopt;
    auto cls = static_cast<D3DXPARAMETER_CLASS>(r.Get16(at));
    auto type = static_cast<D3DXPARAMETER_TYPE>(r.Get16(at + 2));
    WORD rows = r.Get16(at + 4), cols = r.Get16(at + 6), elements = r.Get16(at + 8), members = r.Get16(at + 10);
    Type t;
    if (cls == D3DXPC_STRUCT) {
        // This reference is kept across the recursive calls, which may append further declarations
        // for nested structs.
        fx::StructDecl& decl = structs_.emplace_back();
        size_t list = r.Get32(at + 12);
        for (WORD m = 0; m < members; ++m) {
            std::optional<std::string> name = r.String(r.Get32(list + 8 * m));
            std::optional<Type> member = TypeAt(r, r.Get32(list + 8 * m + 4), depth + 1, leafClass);
            // The reads above give 0 where the pair does not fit, so this test can follow them; it
            // keeps such zeros from passing as real offsets.
            if (!name || !member || !r.Fits(list + 8 * m, 8)) return std::nullopt;
            fx::VarDecl v;
            v.name = *name;
            v.type = *member;
            decl.members.push_back(std::move(v));
        }
        if (decl.members.empty()) return std::nullopt;
        t = Type::Scalar(BaseType::Struct);
        t.structDecl = &decl;
    } else if (cls == D3DXPC_OBJECT) {
        // Relies on the sampler types, and likewise the texture types, being consecutive in
        // D3DXPARAMETER_TYPE. Other objects are held as strings.
        bool sampler = type >= D3DXPT_SAMPLER && type <= D3DXPT_SAMPLERCUBE;
        bool texture = type >= D3DXPT_TEXTURE && type <= D3DXPT_TEXTURECUBE;
        t = Type::Scalar(sampler ? BaseType::Sampler : texture ? BaseType::Texture : BaseType::String);
    } else {
        BaseType base = type == D3DXPT_BOOL ? BaseType::Bool : type == D3DXPT_INT ? BaseType::Int : BaseType::Float;
        if (type != D3DXPT_BOOL && type != D3DXPT_INT && type != D3DXPT_FLOAT) return std::nullopt;
        if (cols < 1 || cols > 4 || rows < 1 || rows > 4) return std::nullopt;
        if (cls == D3DXPC_MATRIX_ROWS || cls == D3DXPC_MATRIX_COLUMNS) {
            t = Type::Matrix(base, rows, cols);
            *leafClass = cls;
        } else if (cls == D3DXPC_VECTOR || cls == D3DXPC_SCALAR) {
            // A scalar is built as a vector of cols components; rows has been checked but is not
            // needed here.
            t = Type::Vector(base, cols);
        } else {
            return std::nullopt;
        }
    }
    // Limits what one type can ask for; the 16-bit field alone would allow 65535 elements,
    // multiplied again at each nesting level. Zero means not an array.
    if (elements > 4096) return std::nullopt;
    t.arraySize = elements;
    return t;
}

// Lays out an entry's children one after another, counting in registers. For a struct at 0 with a
// float4x4 and then a float4, the matrix gets offset 0 and the vector 4.
void ConstantTable::Offsets(int i, int at) {
    offset_[static_cast<size_t>(i)] = at;
    const fx::Parameter& p = values_[i];
    bool rowMajor = ConstantOf(i).rowMajor;
    for (int e : p.elements) {
        Offsets(e, at);
        at += fx::RegistersOf(values_[e].type, rowMajor);
    }
    for (int m : p.members) {
        Offsets(m, at);
        at += fx::RegistersOf(values_[m].type, rowMajor);
    }
}

HRESULT ConstantTable::Read() {
    TableReader r(bytes_);
    // The size field must cover at least the 20 bytes up to and including the offset of the
    // records, the last header field read here.
    if (!r.Fits(0, sizeof(D3DXSHADER_CONSTANTTABLE)) || r.Get32(0) < 20) return D3DXERR_INVALIDDATA;
    creator_ = r.String(r.Get32(4)).value_or("");
    DWORD count = r.Get32(12);
    size_t infos = r.Get32(16);
    // Bounding the count by division first keeps the multiplication in the next test from
    // overflowing: a 400-byte table can hold at most 20 records of 20 bytes.
    if (count > bytes_.size() / sizeof(D3DXSHADER_CONSTANTINFO) ||
        !r.Fits(infos, count * sizeof(D3DXSHADER_CONSTANTINFO)))
        return D3DXERR_INVALIDDATA;
    for (DWORD k = 0; k < count; ++k) {
        size_t at = infos + k * sizeof(D3DXSHADER_CONSTANTINFO);
        std::optional<std::string> name = r.String(r.Get32(at));
        D3DXPARAMETER_CLASS leafClass = D3DXPC_SCALAR;
        std::optional<Type> type = TypeAt(r, r.Get32(at + 12), 0, &leafClass);
        auto set = static_cast<D3DXREGISTER_SET>(r.Get16(at + 4));
        Binding b{set, r.Get16(at + 6), r.Get16(at + 8), nullptr};
        // The set is checked here because it comes from the table as a plain number and is later
        // used to pick the device call.
        if (!name || name->empty() || !type || set > D3DXRS_SAMPLER) return D3DXERR_INVALIDDATA;
        if (DWORD defaults = r.Get32(at + 16)) {
            // Any register set stores 16 bytes of defaults per register, so a binding of 2
            // registers must have 32 bytes inside the table.
            if (!r.Fits(defaults, static_cast<size_t>(b.count) * 16)) return D3DXERR_INVALIDDATA;
            b.defaults = r.At(defaults);
        }
        // A name met again is the same constant in another register set.
        auto known = std::find_if(constants_.begin(), constants_.end(),
                                  [&](const Constant& c) { return values_[c.entry].name == *name; });
        // Only the new binding is kept; the value entry and type stay those of the first record
        // with this name.
        if (known != constants_.end()) {
            known->bindings.push_back(b);
            continue;
        }
        int entry = values_.AddConstant(*name, *type);
        constants_.push_back({entry, leafClass == D3DXPC_MATRIX_ROWS, leafClass, {b}});
    }
    values_.Finish();
    // Sized only now because it needs a slot for each entry, nested ones included, and all
    // constants must have been added for that count.
    offset_.assign(values_.Count(), 0);
    for (const Constant& c : constants_) Offsets(c.entry, 0);
    return S_OK;
}

// pCount is the capacity of pConstantDesc on the way in and the number of descriptions written on
// the way out. With a null pConstantDesc it only receives how many there are.
HRESULT ConstantTable::GetConstantDesc(D3DXHANDLE hConstant, D3DXCONSTANT_DESC* pConstantDesc, UINT* pCount) {
    int i = values_.Find(hConstant);
    if (i < 0 || !pCount) return D3DERR_INVALIDCALL;
    const Constant& c = ConstantOf(i);
    const fx::Parameter& p = values_[i];
    UINT registers = static_cast<UINT>(fx::RegistersOf(p.type, c.rowMajor));
    UINT offset = static_cast<UINT>(offset_[static_cast<size_t>(i)]);
    UINT n = 0;
    for (const Binding& b : c.bindings) {
        // For example, a member at offset 4 is not described for a binding of 2 registers. A
        // binding of no registers is still reported.
        if (offset >= b.count && b.count) continue;  // this register set holds only part of the constant
        if (pConstantDesc && n < *pCount) {
            D3DXCONSTANT_DESC& d = pConstantDesc[n];
            d.Name = p.shortName.c_str();
            d.RegisterSet = b.set;
            d.RegisterIndex = b.index + offset;
            // Clips the entry to the registers bound: 4 registers at offset 2 of a binding of 5
            // give min(4, 3) = 3. The inner min keeps the unsigned subtraction from wrapping when
            // the binding has none.
            d.RegisterCount = std::min(registers, b.count - std::min(offset, b.count));
            d.Class = p.type.shape == Shape::Matrix ? c.leafClass : ClassOf(p.type);
            d.Type = TypeOf(p.type);
            d.Rows = p.type.shape == Shape::Matrix ? static_cast<UINT>(p.type.rows) : 1;
            d.Columns = static_cast<UINT>(p.type.cols);
            d.Elements = static_cast<UINT>(p.type.arraySize);
            d.StructMembers = static_cast<UINT>(p.members.size());
            d.Bytes = static_cast<UINT>(p.bytes);
            // Points into the table's own bytes, 16 per register, so offset 2 is 32 bytes in; the
            // pointer lasts as long as the table.
            d.DefaultValue = b.defaults ? b.defaults + 16 * offset : nullptr;
        }
        ++n;
    }
    *pCount = pConstantDesc ? std::min(n, *pCount) : n;
    return S_OK;
}

// start and count are in registers, not values: float and int data hold four values for each, bool
// data one.
void ConstantTable::Registers(IDirect3DDevice9* device, D3DXREGISTER_SET set, UINT start, const void* data,
                              UINT count) {
    // The high word of a version token is 0xFFFE for vertex shaders; anything else is sent to the
    // pixel shader's registers.
    bool vertex = (version_ & 0xFFFF0000) == 0xFFFE0000;
    switch (set) {
    case D3DXRS_FLOAT4:
        vertex ? device->SetVertexShaderConstantF(start, static_cast<const float*>(data), count)
               : device->SetPixelShaderConstantF(start, static_cast<const float*>(data), count);
        break;
    case D3DXRS_INT4:
        vertex ? device->SetVertexShaderConstantI(start, static_cast<const int*>(data), count)
               : device->SetPixelShaderConstantI(start, static_cast<const int*>(data), count);
        break;
    case D3DXRS_BOOL:
        vertex ? device->SetVertexShaderConstantB(start, static_cast<const BOOL*>(data), count)
               : device->SetPixelShaderConstantB(start, static_cast<const BOOL*>(data), count);
        break;
    default: break;  // samplers hold no values
    }
}

// Entry i's registers, from the value of the whole constant, in every register set it is bound in.
void ConstantTable::Upload(IDirect3DDevice9* device, int i) {
    // The whole constant is converted to registers and only the entry's part is sent, so a nested
    // entry lands just where the full layout puts it.
    const Constant& c = ConstantOf(i);
    const fx::Parameter& top = values_[c.entry];
    UINT offset = static_cast<UINT>(offset_[static_cast<size_t>(i)]);
    UINT registers = static_cast<UINT>(fx::RegistersOf(values_[i].type, c.rowMajor));
    for (const Binding& b : c.bindings) {
        // The binding ends before this entry, so there is nothing to write; the test also keeps
        // the unsigned subtraction below from wrapping.
        if (offset >= b.count) continue;
        UINT count = std::min(registers, b.count - offset);
        if (b.set == D3DXRS_BOOL) {
            // Bool registers hold one value each, so the entry starts at regs[offset]. The int and
            // float branches hold four, so there offset 3 starts at regs[12].
            std::vector<BOOL> regs(b.count);
            fx::ValueToBoolRegisters(top.type, values_.Value(c.entry), regs);
            Registers(device, b.set, b.index + offset, &regs[offset], count);
        } else if (b.set == D3DXRS_INT4) {
            std::vector<INT> regs(static_cast<size_t>(b.count) * 4);
            fx::ValueToIntRegisters(top.type, values_.Value(c.entry), regs);
            Registers(device, b.set, b.index + offset, &regs[offset * 4], count);
        } else if (b.set == D3DXRS_FLOAT4) {
            std::vector<float> regs(static_cast<size_t>(b.count) * 4);
            fx::ValueToFloatRegisters(top.type, values_.Value(c.entry), regs, c.rowMajor);
            Registers(device, b.set, b.index + offset, &regs[offset * 4], count);
        }
    }
}

// Sends the defaults straight from the table's bytes; the stored values in values_ are neither
// read nor changed.
HRESULT ConstantTable::SetDefaults(LPDIRECT3DDEVICE9 pDevice) {
    if (!pDevice) return D3DERR_INVALIDCALL;
    for (const Constant& c : constants_)
        for (const Binding& b : c.bindings) {
            if (!b.defaults || !b.count) continue;
            if (b.set == D3DXRS_BOOL) {
                // A boolean register's default is the first of its four values.
                std::vector<BOOL> regs(b.count);
                for (UINT k = 0; k < b.count; ++k) std::memcpy(&regs[k], b.defaults + 16 * k, 4);
                Registers(pDevice, b.set, b.index, regs.data(), b.count);
            } else {
                // The bytes are already laid out as four-value registers, so ints and floats need
                // no conversion. The copy is needed because the table's offset may not be a
                // multiple of 4.
                std::vector<uint8_t> regs(b.defaults, b.defaults + 16 * b.count);  // aligned copy
                Registers(pDevice, b.set, b.index, regs.data(), b.count);
            }
        }
    return S_OK;
}

}  // namespace

// version decides whether the table's constants go to vertex or pixel shader registers. On failure
// *out stays null; on success the caller owns the returned reference.
HRESULT CreateConstantTable(std::span<const uint8_t> table, DWORD version, ID3DXConstantTable** out) {
    *out = nullptr;
    try {
        // The object works on its own copy, so the caller's bytes need not outlive this call.
        auto* t = new ConstantTable(std::vector<uint8_t>(table.begin(), table.end()), version);
        if (HRESULT hr = t->Read(); FAILED(hr)) {
            t->Release();
            return hr;
        }
        *out = t;
        return S_OK;
    } catch (const std::bad_alloc&) {
        // Running out of memory, in the constructor's copy or while reading, becomes a result code
        // instead of an exception leaving this function.
        return E_OUTOFMEMORY;
    }
}

}  // namespace umbra::shader
