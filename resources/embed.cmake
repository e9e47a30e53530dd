# Writes OUTPUT, a C++ file holding the bytes of INPUT (the compiled .res)
# and a static object that registers them as the program's resources.
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT} "// Generated from umbra.res by embed.cmake; do not edit.
#include \"umbra/win32_bridge.h\"

namespace {

const unsigned char kResources[] = {
${bytes}
};

struct Registration {
    Registration() { umbra::win32::RegisterProgramResources(kResources, sizeof kResources); }
} registration;

}  // namespace
")
