// Names and descriptions of HRESULT codes, and the trace routine that reports them.
#pragma once

#include <windows.h>

// The code's symbolic name ("D3DERR_INVALIDCALL"), or "Unknown".
const char* WINAPI DXGetErrorString9A(HRESULT hr);
// A sentence on what the code means, or "n/a".
const char* WINAPI DXGetErrorDescription9A(HRESULT hr);
// Writes one debug-output line, "file(line): message hr=NAME (0x........): description",
// and returns hr; with bPopMsgBox the same text is also shown in a message box.
HRESULT WINAPI DXTraceA(const char* strFile, DWORD dwLine, HRESULT hr, const char* strMsg, BOOL bPopMsgBox);

#define DXGetErrorString9 DXGetErrorString9A
#define DXGetErrorDescription9 DXGetErrorDescription9A
#define DXTrace DXTraceA

#define DXTRACE_MSG(str) DXTraceA(__FILE__, (DWORD)__LINE__, 0, str, FALSE)
#define DXTRACE_ERR(str, hr) DXTraceA(__FILE__, (DWORD)__LINE__, hr, str, FALSE)
#define DXTRACE_ERR_MSGBOX(str, hr) DXTraceA(__FILE__, (DWORD)__LINE__, hr, str, TRUE)
