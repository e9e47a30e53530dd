// How the compiler meets the utility library's interface, for effects and
// shaders alike: D3DXMACRO lists, ID3DXInclude handlers, source files and the
// buffers messages go back in.
#pragma once

#include <d3dx9shader.h>

#include "effect/hlsl.h"

#include <string>
#include <vector>

namespace umbra::fx {

// The compiler's input for the source an application gave: its macros, and
// its includes through the application's handler, or without one beside the
// file; source from memory has no file to look beside, so there its includes
// fail, as the interface documents.
class Source {
public:
    Source(std::string fileName, std::string text, const D3DXMACRO* defines, ID3DXInclude* include, bool fromFile);
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;
    const CompileInput& Input() const { return input_; }

private:
    std::vector<MacroDefinition> macros_;
    CompileInput input_;
};

// A NUL-terminated copy of `text` in a new buffer; nothing when out is null.
HRESULT CopyText(const std::string& text, LPD3DXBUFFER* out);

// The text of a source file of at most kMaxSourceFileBytes; on failure the
// codes the loaders give, with "path: error: the <what> <problem>" in
// *messages ("... is a folder, a device or a pipe, not a file").
HRESULT ReadSource(LPCSTR path, const char* what, std::string* text, LPD3DXBUFFER* messages);

}  // namespace umbra::fx
