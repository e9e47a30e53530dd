// The error-name library: names and descriptions of codes, and the one line
// DXTraceA writes to the debug output (standard error).
#include <d3dx9.h>
#include <dxerr9.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

// The codes come from Direct3D, D3DX, COM and Win32, with one that has no name. For a known code
// just the presence of a description is checked, not its wording.
TEST(DxErr, NamesAndDescribesCodes) {
    struct Case {
        HRESULT hr;
        const char* name;
    };
    const Case cases[] = {
        {D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL"},
        {D3DXERR_INVALIDDATA, "D3DXERR_INVALIDDATA"},
        {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
        {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "ERROR_FILE_NOT_FOUND"},
        {S_OK, "S_OK"},
        {HRESULT(0x82000001), "Unknown"},
    };
    for (const Case& c : cases) EXPECT_STREQ(DXGetErrorString9A(c.hr), c.name);
    EXPECT_STREQ(DXGetErrorDescription9A(HRESULT(0x82000001)), "n/a");
    EXPECT_STRNE(DXGetErrorDescription9A(D3DERR_DEVICELOST), "n/a");
}

// The line must carry the place of the call, the message, and the code both by name and in
// hexadecimal.
TEST(DxErr, TraceWritesOneLineAndReturnsTheCode) {
    testing::internal::CaptureStderr();
    const HRESULT hr = DXTRACE_ERR("Load Mesh", D3DXERR_INVALIDDATA);
    // Has to stay directly below the trace call: the macro records its own line, and this takes
    // one off to arrive at the same number.
    const int line = __LINE__ - 1;
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(hr, D3DXERR_INVALIDDATA);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
    EXPECT_NE(out.find(std::string(__FILE__) + "(" + std::to_string(line) + ")"), std::string::npos) << out;
    EXPECT_NE(out.find("Load Mesh"), std::string::npos) << out;
    EXPECT_NE(out.find("D3DXERR_INVALIDDATA"), std::string::npos) << out;
    EXPECT_NE(out.find("0x88760B59"), std::string::npos) << out;
}
