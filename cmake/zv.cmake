# Shared helpers: every area is one static library made of the sources under its folder.

# zv_area(<target> [DEPS lib...] [EXCLUDE regex...])
function(zv_area target)
  cmake_parse_arguments(ZA "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  foreach(rx IN LISTS ZA_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${rx}")
  endforeach()
  if(srcs)
    add_library(${target} STATIC ${srcs})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC Threads::Threads ${ZA_DEPS})
  else()
    # An area whose sources have not been written yet still links.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE Threads::Threads ${ZA_DEPS})
  endif()
endfunction()

# zv_test(<target> DEPS lib... [EXCLUDE regex...]): one GoogleTest program made of the sources in the folder.
function(zv_test target)
  cmake_parse_arguments(ZT "" "" "DEPS;EXCLUDE" ${ARGN})
  find_package(GTest REQUIRED)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(rx IN LISTS ZT_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${rx}")
  endforeach()
  if(NOT srcs)
    return()
  endif()
  add_executable(${target} ${srcs})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${ZT_DEPS} GTest::gtest GTest::gtest_main)
  zv_test_suites(${target}
    ENVIRONMENT "ZV_FIXTURES=${PROJECT_SOURCE_DIR}/tests/fixtures;SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;LC_ALL=C.UTF-8")
endfunction()

# zv_test_suites(<target> [ENVIRONMENT NAME=VALUE...]): one ctest entry per GoogleTest suite of the
# program, named <target>.<suite>, listed when ctest runs (cmake/zv_gtest_suites.cmake).
function(zv_test_suites target)
  cmake_parse_arguments(ZS "" "" "ENVIRONMENT" ${ARGN})
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(ZV_SUITES_EXE [==[$<TARGET_FILE:${target}>]==])
set(ZV_SUITES_PREFIX [==[${target}]==])
set(ZV_SUITES_LIST [==[${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake]==])
set(ZV_SUITES_ENV [==[${ZS_ENVIRONMENT}]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/zv_gtest_suites.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# zv_bench(<target> <source> DEPS lib...)
function(zv_bench target src)
  cmake_parse_arguments(ZB "" "" "DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${target} ${src})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${ZB_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
