// The error-name table of the trace library: every code that Direct3D 9, the
// utility library and the common Win32 and COM failures use, with its name and
// a description, and DXTraceA, which formats one line from them.
#include <dxerr9.h>

#include <d3dx9.h>

#include <cstdio>

namespace {

// One row of the table. Rows are filled by position, so the field order has to match the braces in
// ENTRY and in the rows written out by hand.
struct ErrorText {
    HRESULT hr;
    const char* name;
    const char* description;
};

// The # operator takes the argument as spelled, before macro expansion, so ENTRY(E_FAIL, ...) gets
// the name "E_FAIL" and not its number. The Win32 rows are written out because ENTRY would name
// them "HRESULT_FROM_WIN32(...)" with the wrapper included.
#define ENTRY(code, text) \
    { code, #code, text }
// Row order carries no meaning unless two rows share a value; then the earlier one supplies the
// name. Win32 codes are stored in their HRESULT form, so ERROR_FILE_NOT_FOUND (2) is matched as
// 0x80070002 and a bare 2 is not.
constexpr ErrorText kErrors[] = {
    ENTRY(S_OK, "The operation succeeded."),
    ENTRY(S_FALSE, "The operation succeeded with a false result."),
    ENTRY(E_UNEXPECTED, "Catastrophic failure."),
    ENTRY(E_NOTIMPL, "Not implemented."),
    ENTRY(E_NOINTERFACE, "No such interface supported."),
    ENTRY(E_POINTER, "Invalid pointer."),
    ENTRY(E_ABORT, "Operation aborted."),
    ENTRY(E_FAIL, "Unspecified error."),
    ENTRY(E_ACCESSDENIED, "General access denied error."),
    ENTRY(E_HANDLE, "Invalid handle."),
    ENTRY(E_OUTOFMEMORY, "Ran out of memory."),
    ENTRY(E_INVALIDARG, "An invalid parameter was passed to the returning function."),
    {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "ERROR_FILE_NOT_FOUND", "The system cannot find the file specified."},
    {HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), "ERROR_PATH_NOT_FOUND", "The system cannot find the path specified."},
    {HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE), "ERROR_FILE_TOO_LARGE",
     "The file size exceeds the limit allowed and cannot be saved."},
    ENTRY(D3DERR_WRONGTEXTUREFORMAT, "The pixel format of the texture surface is not valid."),
    ENTRY(D3DERR_UNSUPPORTEDCOLOROPERATION,
          "The device does not support a specified texture-blending operation for color values."),
    ENTRY(D3DERR_UNSUPPORTEDCOLORARG,
          "The device does not support a specified texture-blending argument for color values."),
    ENTRY(D3DERR_UNSUPPORTEDALPHAOPERATION,
          "The device does not support a specified texture-blending operation for the alpha channel."),
    ENTRY(D3DERR_UNSUPPORTEDALPHAARG,
          "The device does not support a specified texture-blending argument for the alpha channel."),
    ENTRY(D3DERR_TOOMANYOPERATIONS,
          "The application is requesting more texture-filtering operations than the device supports."),
    ENTRY(D3DERR_CONFLICTINGTEXTUREFILTER, "The current texture filters cannot be used together."),
    ENTRY(D3DERR_UNSUPPORTEDFACTORVALUE, "The device does not support the specified texture factor value."),
    ENTRY(D3DERR_CONFLICTINGRENDERSTATE, "The currently set render states cannot be used together."),
    ENTRY(D3DERR_UNSUPPORTEDTEXTUREFILTER, "The device does not support the specified texture filter."),
    ENTRY(D3DERR_CONFLICTINGTEXTUREPALETTE, "The current textures cannot be used simultaneously."),
    ENTRY(D3DERR_DRIVERINTERNALERROR, "Internal driver error."),
    ENTRY(D3DERR_NOTFOUND, "The requested item was not found."),
    ENTRY(D3DERR_MOREDATA, "There is more data available than the specified buffer size can hold."),
    ENTRY(D3DERR_DEVICELOST, "The device has been lost but cannot be reset at this time."),
    ENTRY(D3DERR_DEVICENOTRESET, "The device has been lost but can be reset at this time."),
    ENTRY(D3DERR_NOTAVAILABLE, "This device does not support the queried technique."),
    ENTRY(D3DERR_OUTOFVIDEOMEMORY, "Direct3D does not have enough display memory to perform the operation."),
    ENTRY(D3DERR_INVALIDDEVICE, "The requested device type is not valid."),
    ENTRY(D3DERR_INVALIDCALL, "The method call is invalid; a parameter may have an invalid value."),
    ENTRY(D3DERR_DRIVERINVALIDCALL, "Not used."),
    ENTRY(D3DERR_WASSTILLDRAWING,
          "The previous blit operation that is transferring information to or from this surface is incomplete."),
    ENTRY(D3DOK_NOAUTOGEN, "Mipmaps will not be generated automatically for this format."),
    ENTRY(D3DXERR_CANNOTMODIFYINDEXBUFFER, "The index buffer cannot be modified."),
    ENTRY(D3DXERR_INVALIDMESH, "The mesh is invalid."),
    ENTRY(D3DXERR_CANNOTATTRSORT, "Attribute sort is not supported as an optimization technique."),
    ENTRY(D3DXERR_SKINNINGNOTSUPPORTED, "Skinning is not supported."),
    ENTRY(D3DXERR_TOOMANYINFLUENCES, "Too many influences specified."),
    ENTRY(D3DXERR_INVALIDDATA, "The data is invalid."),
    ENTRY(D3DXERR_LOADEDMESHASNODATA, "The mesh has no data."),
    ENTRY(D3DXERR_DUPLICATENAMEDFRAGMENT, "A fragment with that name already exists."),
};
#undef ENTRY

// Linear search on the exact 32-bit value. Success codes get no special treatment: one without a
// row yields nullptr just as an unknown failure does, and both callers turn that into their
// fallback text.
const ErrorText* Find(HRESULT hr) {
    for (const ErrorText& e : kErrors)
        if (e.hr == hr) return &e;
    return nullptr;
}

}  // namespace

// The result points at a string literal, so it stays valid for the whole run and the caller must
// not free it. For 0x8876086C it is "D3DERR_INVALIDCALL".
const char* WINAPI DXGetErrorString9A(HRESULT hr) {
    const ErrorText* e = Find(hr);
    return e ? e->name : "Unknown";
}

// Looks the code up separately from the name but in the same row, so the two texts belong
// together. The result is a string literal here too, and is never null.
const char* WINAPI DXGetErrorDescription9A(HRESULT hr) {
    const ErrorText* e = Find(hr);
    return e ? e->description : "n/a";
}

// The code passes through unchanged, so a caller can trace and return in one statement.
// DXTRACE_MSG passes 0, which equals S_OK, so its lines read "hr=S_OK (0x00000000): The operation
// succeeded."
HRESULT WINAPI DXTraceA(const char* strFile, DWORD dwLine, HRESULT hr, const char* strMsg, BOOL bPopMsgBox) {
    char line[1024];
    // snprintf cuts text that doesn't fit in the buffer and still terminates it; a cut line also
    // loses its final newline. Null strings become empty ones because %s must not receive null.
    // The casts give %u and %08X the unsigned int they expect, so E_FAIL prints as 0x80004005.
    std::snprintf(line, sizeof line, "%s(%u): %s hr=%s (0x%08X): %s\n", strFile ? strFile : "", unsigned(dwLine),
                  strMsg ? strMsg : "", DXGetErrorString9A(hr), unsigned(hr), DXGetErrorDescription9A(hr));
    // Sent before the message box, which blocks this thread until the user closes it, so the line
    // is already in the debug output while the box is open.
    OutputDebugStringA(line);
    if (bPopMsgBox) MessageBoxA(nullptr, line, "Unexpected error encountered", MB_OK | MB_ICONHAND);
    return hr;
}
