// Macros, include handlers, source files and message buffers for the
// functions that compile effects and shaders.
#include "effect/d3dx_input.h"

#include "common/file.h"

#include <cstring>

namespace umbra::fx {

Source::Source(std::string fileName, std::string text, const D3DXMACRO* defines, ID3DXInclude* include, bool fromFile) {
    // The list ends at the entry whose Name is null, and a null `defines` gives no macros. A macro
    // without a definition gets an empty one.
    for (const D3DXMACRO* m = defines; m && m->Name; ++m)
        macros_.push_back({m->Name, m->Definition ? m->Definition : ""});
    input_ = {std::move(fileName), std::move(text), macros_, nullptr};
    const std::string& top = input_.text;
    if (include) {
        // The handler keeps a reference to input_.text of this very object. A copied or moved
        // Source would have a handler that reads the first object's text, so the class must stay
        // uncopyable.
        input_.include = [include, &top](const std::string& name, bool system, int,
                                         std::string* path) -> std::optional<std::string> {
            LPCVOID data = nullptr;
            UINT bytes = 0;
            if (FAILED(
                    include->Open(system ? D3DXINC_SYSTEM : D3DXINC_LOCAL, name.c_str(), top.c_str(), &data, &bytes)) ||
                (!data && bytes))
                return std::nullopt;
            // The bytes are copied before Close, because the handler may free them there.
            std::string included(static_cast<const char*>(data), bytes);
            include->Close(data);
            *path = name;
            return included;
        };
    } else if (!fromFile) {
        input_.include = [](const std::string&, bool, int, std::string*) { return std::optional<std::string>(); };
    }
}

HRESULT CopyText(const std::string& text, LPD3DXBUFFER* out) {
    if (!out) return S_OK;
    *out = nullptr;
    // The extra byte holds the terminating NUL, so 5 characters need a buffer of 6 bytes.
    HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(text.size() + 1), out);
    if (FAILED(hr)) return hr;
    std::memcpy((*out)->GetBufferPointer(), text.c_str(), text.size() + 1);
    return S_OK;
}

HRESULT ReadSource(LPCSTR path, const char* what, std::string* text, LPD3DXBUFFER* messages) {
    std::string problem;
    if (HRESULT hr = d3dx::ReadWholeFile(path, kMaxSourceFileBytes, *text, &problem); FAILED(hr)) {
        // The result of CopyText is dropped, so the caller gets the read's own failure code even
        // when the message can't be made.
        CopyText(std::string(path) + ": error: the " + what + " " + problem + "\n", messages);
        return hr;
    }
    return S_OK;
}

}  // namespace umbra::fx
