// Fuzz target for the shader assembler: any bytes as assembly source. What
// assembles must disassemble, and the text must assemble again to the same
// tokens; a failure always comes with a message.
#include <d3dx9.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::vector<DWORD> Tokens(ID3DXBuffer* code) {
    const DWORD* t = static_cast<const DWORD*>(code->GetBufferPointer());
    return {t, t + code->GetBufferSize() / sizeof(DWORD)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    HRESULT hr = D3DXAssembleShader(reinterpret_cast<const char*>(data), static_cast<UINT>(size), nullptr, nullptr, 0,
                                    &code, &errors);
    if (FAILED(hr)) {
        if (hr == D3DXERR_INVALIDDATA && !errors) std::abort();  // a failure always says why
        if (errors) errors->Release();
        return 0;
    }
    std::vector<DWORD> first = Tokens(code);
    if (first.size() < 2 || first.back() != D3DVS_END() || D3DXGetShaderSize(first.data()) != first.size() * 4)
        std::abort();
    ID3DXBuffer* text = nullptr;
    if (FAILED(D3DXDisassembleShader(first.data(), FALSE, nullptr, &text))) std::abort();
    const char* source = static_cast<const char*>(text->GetBufferPointer());
    ID3DXBuffer* again = nullptr;
    if (FAILED(
            D3DXAssembleShader(source, static_cast<UINT>(std::strlen(source)), nullptr, nullptr, 0, &again, nullptr)) ||
        Tokens(again) != first)
        std::abort();  // the disassembly reads back as the same program
    again->Release();
    text->Release();
    code->Release();
    return 0;
}
