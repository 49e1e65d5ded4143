# Precompiled headers: nine sources in ten include the same standard headers, and parsing them took
# about a third of each compile. They are compiled once per flavour of compile flags (the libraries'
# -fPIC, the programs' -fPIE, the test programs' -fPIE -O1 with GoogleTest) by an anchor program that
# does nothing, and every target of the flavour reuses that one header: GCC refuses a header made
# with other code-generation flags. Sources see the headers as if each began by including them.
# ZV_PCH=OFF compiles without.
option(ZV_PCH "Compile against precompiled standard headers" ON)

set(ZV_PCH_HEADERS
  <algorithm> <array> <atomic> <chrono> <cmath> <cstdarg> <cstddef> <cstdint> <cstdio> <cstdlib>
  <cstring> <deque> <functional> <map> <memory> <mutex> <optional> <set> <string> <string_view>
  <thread> <unordered_map> <utility> <vector>)

if(ZV_PCH)
  add_library(zv_pch_lib OBJECT ${PROJECT_SOURCE_DIR}/cmake/zv_pch.cpp)
  target_precompile_headers(zv_pch_lib PRIVATE ${ZV_PCH_HEADERS})
  add_executable(zv_pch_program ${PROJECT_SOURCE_DIR}/cmake/zv_pch.cpp)
  target_precompile_headers(zv_pch_program PRIVATE ${ZV_PCH_HEADERS})
  find_package(GTest REQUIRED)
  add_executable(zv_pch_test ${PROJECT_SOURCE_DIR}/cmake/zv_pch.cpp)
  # The test programs' own flags (zv_test): GoogleTest's definitions and the lighter optimisation.
  target_link_libraries(zv_pch_test PRIVATE GTest::gtest)
  target_compile_options(zv_pch_test PRIVATE ${ZV_TEST_COMPILE_OPTIONS})
  target_precompile_headers(zv_pch_test PRIVATE ${ZV_PCH_HEADERS} <gtest/gtest.h>)
endif()

# zv_pch_apply(<dir>): every target made under the folder reuses the header of its flavour. Run once
# at the end of the top-level list file, when every target and its flags are known. Targets with
# flags of their own (fuzz targets, loadable modules) keep compiling without.
function(zv_pch_apply dir)
  if(NOT ZV_PCH)
    return()
  endif()
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    if(t MATCHES "^zv_pch_" OR t MATCHES "_fuzz$")
      continue()
    endif()
    get_target_property(type ${t} TYPE)
    get_target_property(test_program ${t} ZV_TEST_PROGRAM)
    if(type STREQUAL "STATIC_LIBRARY" OR type STREQUAL "OBJECT_LIBRARY")
      target_precompile_headers(${t} REUSE_FROM zv_pch_lib)
    elseif(type STREQUAL "EXECUTABLE" AND test_program)
      target_precompile_headers(${t} REUSE_FROM zv_pch_test)
    elseif(type STREQUAL "EXECUTABLE")
      target_precompile_headers(${t} REUSE_FROM zv_pch_program)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    zv_pch_apply(${sub})
  endforeach()
endfunction()
