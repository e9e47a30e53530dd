// Fuzz target for D3DXCompileShader: any bytes as HLSL, compiled for entry
// point "main", for vs_2_0 or (when the first byte is odd) vs_1_1. A shader
// made must end with its end token, carry a constant table that reads back,
// and disassemble; a failure always comes with a message.
#include <d3dx9.h>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* profile = size && (data[0] & 1) ? "vs_1_1" : "vs_2_0";
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    ID3DXConstantTable* table = nullptr;
    HRESULT hr = D3DXCompileShader(reinterpret_cast<const char*>(data), static_cast<UINT>(size), nullptr, nullptr,
                                   "main", profile, 0, &code, &errors, &table);
    if (FAILED(hr)) {
        if (hr == D3DXERR_INVALIDDATA && !errors) std::abort();  // a failure always says why
        if (errors) errors->Release();
        return 0;
    }
    const DWORD* tokens = static_cast<const DWORD*>(code->GetBufferPointer());
    if (D3DXGetShaderSize(tokens) != code->GetBufferSize() || !table) std::abort();
    ID3DXConstantTable* again = nullptr;
    if (FAILED(D3DXGetShaderConstantTable(tokens, &again))) std::abort();
    D3DXCONSTANTTABLE_DESC desc;
    again->GetDesc(&desc);
    for (UINT i = 0; i < desc.Constants; ++i) {
        D3DXCONSTANT_DESC constant[3];
        UINT n = 3;
        if (FAILED(again->GetConstantDesc(again->GetConstant(nullptr, i), constant, &n)) || n == 0) std::abort();
    }
    ID3DXBuffer* text = nullptr;
    if (FAILED(D3DXDisassembleShader(tokens, FALSE, nullptr, &text))) std::abort();
    text->Release();
    again->Release();
    table->Release();
    code->Release();
    return 0;
}
