# One static library per folder, from the sources found in it, so that adding a
# file never means editing a shared list. A folder without sources yet is an
# interface library that still carries its include path and dependencies.
function(umbra_module name)
  cmake_parse_arguments(M "" "" "SOURCE_DIRS;PUBLIC_INCLUDES;PRIVATE_INCLUDES;DEPS;PRIVATE_DEPS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS M_SOURCE_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    list(APPEND sources ${found})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${M_PUBLIC_INCLUDES} PRIVATE ${M_PRIVATE_INCLUDES})
    target_link_libraries(${name} PUBLIC ${M_DEPS} PRIVATE ${M_PRIVATE_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${M_PUBLIC_INCLUDES})
    target_link_libraries(${name} INTERFACE ${M_DEPS})
  endif()
endfunction()

# One GoogleTest program per test folder: every *_test.cpp in it, run by ctest
# test by test so that ctest -j spreads them over the cores.
function(umbra_test_folder name)
  cmake_parse_arguments(T "" "" "LIBS;EXTRA_SOURCES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources} ${T_EXTRA_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/private_temp_dir.cpp)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_compile_definitions(${name} PRIVATE
    UMBRA_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    UMBRA_SHARED_TESTDATA_DIR="${PROJECT_SOURCE_DIR}/../shared/testdata"
    UMBRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    UMBRA_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 300)
endfunction()
