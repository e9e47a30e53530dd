// The parameters of an effect and their values: one entry per global, struct
// member, array element and annotation, each naming a range of one byte store
// that holds 4 bytes per component (FLOAT for float, INT for int, BOOL for
// bool), row-major within a matrix, element after element in an array.
#pragma once

#include <d3dx9effect.h>
#include <d3dx9math.h>

#include "effect/hlsl.h"

#include <deque>

namespace umbra::fx {

struct Parameter {
    std::string name;       // the full path ("Lamp.range", "Lights[2].pos"); handles point at this text
    std::string shortName;  // the name of the global, member or annotation alone
    std::string semantic;
    Type type;
    const VarDecl* decl = nullptr;  // the global it is part of; null for annotations
    size_t offset = 0, bytes = 0;   // its range of the store
    int parent = -1;                // the struct or array it is part of, -1 at the top, kAnnotation
    bool element = false;           // an element of its parent array, not a member
    std::vector<int> members;       // of a struct
    std::vector<int> elements;      // of an array
    const char* owner = nullptr;    // annotations: the handle of what they annotate
    const Expr* init = nullptr;     // the default value of a global or annotation
    std::string text;               // strings
};

// How the interface classes and types a parameter or constant: matrices as
// the compiler packs them, by column.
D3DXPARAMETER_CLASS ClassOf(const Type& t);
D3DXPARAMETER_TYPE TypeOf(const Type& t);

class ParameterStore {
public:
    static constexpr int kAnnotation = -2;

    void AddGlobal(const VarDecl& global);
    // An entry of its own, with no global behind it (a shader's constant).
    int AddConstant(const std::string& name, const Type& type);
    void AddAnnotations(const std::vector<Annotation>& list, const char* owner);
    // Allocates the store and writes the defaults; after it nothing is added.
    void Finish();

    // The entry a handle or a name (a full path) means, -1 for none.
    int Find(D3DXHANDLE h) const;
    int TopLevelOf(const VarDecl* global) const;
    std::vector<int> AnnotationsOf(const char* owner) const;
    size_t Count() const { return params_.size(); }
    const Parameter& operator[](int i) const { return params_[static_cast<size_t>(i)]; }
    const uint8_t* Value(int i) const { return &store_[params_[static_cast<size_t>(i)].offset]; }
    bool HoldsNumbers(int i) const;

    // The interface's accessors on entry i; D3DERR_INVALIDCALL where the type,
    // the pointer or the count does not fit.
    HRESULT SetValue(int i, const void* data, UINT bytes);
    HRESULT GetValue(int i, void* data, UINT bytes) const;
    HRESULT SetFloats(int i, const float* values, UINT count);
    HRESULT GetFloats(int i, float* values, UINT count) const;
    HRESULT SetIntegers(int i, const INT* values, UINT count, bool truth);
    HRESULT GetIntegers(int i, INT* values, UINT count, bool truth) const;
    HRESULT SetVectors(int i, const D3DXVECTOR4* values, UINT count);
    HRESULT GetVectors(int i, D3DXVECTOR4* values, UINT count) const;
    HRESULT SetMatrices(int i, const D3DXMATRIX* const* values, UINT count, bool transpose);
    HRESULT GetMatrices(int i, D3DXMATRIX* const* values, UINT count, bool transpose) const;

private:
    int Add(std::string name, std::string shortName, const Type& type, const VarDecl* decl, const std::string& semantic,
            int parent, bool element);
    float Number(const Parameter& p, size_t k) const;
    void SetNumber(const Parameter& p, size_t k, float f);

    std::deque<Parameter> params_;  // a deque: handles stay put as entries are added
    std::vector<uint8_t> store_;
    size_t size_ = 0;
};

}  // namespace umbra::fx
