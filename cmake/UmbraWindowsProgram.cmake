# umbra_windows_program(<name> SOURCES <files>... [UNICODE] [INCLUDES <dirs>...]
#                       [DEFINES <names>...] [OPTIONS <flags>...] [LIBS <libraries>...])
#
# Builds a program written for Windows and Direct3D 9 against Umbra's
# platform, unchanged: the compiler predefines what a Windows compiler does
# (_WIN32, _WIN64, WIN32), wchar_t is 16 bits as WCHAR is (-fshort-wchar, so
# that L"" literals are WCHAR strings), UNICODE and _UNICODE are defined when
# asked, and the program links the Direct3D 9 and Win32 libraries and the
# WinMain entry point (used only when the program has no main of its own).
# OPTIONS may name a header of compiler differences to force in, e.g.
# "-include;shim.h".
function(umbra_windows_program name)
  cmake_parse_arguments(P "UNICODE" "" "SOURCES;INCLUDES;DEFINES;OPTIONS;LIBS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  # The project's own code builds with NOMINMAX (see the top-level list); a
  # program from elsewhere gets windows.h as Windows has it.
  set_target_properties(${name} PROPERTIES UMBRA_WINDOWS_PROGRAM ON)
  target_compile_options(${name} PRIVATE -fshort-wchar ${P_OPTIONS})
  target_compile_definitions(${name} PRIVATE _WIN32 _WIN64 WIN32 ${P_DEFINES})
  if(P_UNICODE)
    target_compile_definitions(${name} PRIVATE UNICODE _UNICODE)
  endif()
  target_include_directories(${name} PRIVATE ${P_INCLUDES})
  target_link_libraries(${name} PRIVATE ${P_LIBS} umbra_d3d9 umbra_win32 umbra_winmain)
endfunction()
