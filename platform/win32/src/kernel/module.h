// The program's one module: its instance handle and the resources embedded
// into it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <span>

namespace umbra::win32 {

// The handle that GetModuleHandleA(NULL) returns and WinMain receives.
HMODULE ProgramModule();

// Whether `module` names the program (null counts as the program).
bool IsProgramModule(HMODULE module);

// The program's compiled resource file (.res bytes), empty when none was
// embedded.
std::span<const uint8_t> ProgramResources();

}  // namespace umbra::win32
