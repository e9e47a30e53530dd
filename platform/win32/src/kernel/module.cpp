// The program's module handle and its embedded resource bytes, which the
// resource library of the program registers before main runs.
#include "module.h"

#include "umbra/win32_bridge.h"

namespace umbra::win32 {
namespace {

std::span<const uint8_t>& Resources() {
    static std::span<const uint8_t> resources;
    return resources;
}

}  // namespace

HMODULE ProgramModule() { return reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x400000)); }

bool IsProgramModule(HMODULE module) { return !module || module == ProgramModule(); }

std::span<const uint8_t> ProgramResources() { return Resources(); }

void RegisterProgramResources(const uint8_t* data, size_t size) {
    Resources() = data && size ? std::span<const uint8_t>(data, size) : std::span<const uint8_t>();
}

}  // namespace umbra::win32
