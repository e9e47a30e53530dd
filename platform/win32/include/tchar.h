// Generic text names for the C library: _TCHAR, _T() and the _tcs functions
// map to the wide forms when _UNICODE is defined, else to the 8-bit ones.
// Wide programs are built with a 16-bit wchar_t (-fshort-wchar), which the C
// library's own wide functions do not take; so the wide string functions map
// to the Win32 ones (lstrlenW and the like), which do.
#pragma once

#include "windows.h"

#include <stdio.h>
#include <string.h>
#include <strings.h>

#ifdef _UNICODE
typedef WCHAR _TCHAR;
typedef WCHAR _TSCHAR;
typedef WCHAR _TUCHAR;
typedef WCHAR _TXCHAR;
typedef unsigned int _TINT;
#if defined(__SIZEOF_WCHAR_T__) && __SIZEOF_WCHAR_T__ == 2
#define __T(x) L##x
#else
#define __T(x) u##x
#endif
#define _tmain wmain
#define _tWinMain wWinMain
#define _tcslen lstrlenW
#define _tcscpy lstrcpyW
#define _tcscat lstrcatW
#define _tcscmp lstrcmpW
#define _tcsicmp lstrcmpiW
#else
typedef char _TCHAR;
typedef signed char _TSCHAR;
typedef unsigned char _TUCHAR;
typedef char _TXCHAR;
typedef int _TINT;
#define __T(x) x
#define _tmain main
#define _tWinMain WinMain
#define _tcslen strlen
#define _tcscpy strcpy
#define _tcscat strcat
#define _tcscmp strcmp
#define _tcsicmp strcasecmp
#define _tcsncpy strncpy
#define _tcschr strchr
#define _tcsrchr strrchr
#define _tcsstr strstr
#define _tcstol strtol
#define _tcstoul strtoul
#define _tcstod strtod
#define _ttoi atoi
#define _stprintf sprintf
#define _sntprintf snprintf
#define _tprintf printf
#define _ftprintf fprintf
#define _tfopen fopen
#endif
#define _T(x) __T(x)
#define _TEXT(x) __T(x)
