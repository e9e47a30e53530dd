// The bounded 8-bit text copy and append that the system's fixed buffers
// (descriptions, statistics, messages, paths) are filled with. Every size
// counts characters and includes the terminator.
#pragma once

#include <windows.h>

// Copies at most size - 1 characters of `src` and always terminates `dest`.
HRESULT CopyTextBounded(char* dest, const char* src, int size);

// Appends as much of `src` as fits behind the text in `dest` (a buffer of
// `size` bytes), keeping the terminator.
void AppendTextBounded(char* dest, const char* src, int size);
