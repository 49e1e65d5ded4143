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

# Test code is mostly assertions run once: full optimisation took a third of each test compile
# and bought no time the tests could see. The code under test keeps the build's own level.
set(ZV_TEST_COMPILE_OPTIONS $<$<CONFIG:RelWithDebInfo,Release>:-O1>)

# zv_test(<target> DEPS lib... [EXCLUDE regex...] [NO_UNITY] [ENVIRONMENT NAME=VALUE...]
#         [FIXTURES name...] [SPLIT suite=n...]): one GoogleTest program made of the sources in the
# folder, its test sources compiled in groups (zv_unity, once the folder's list file has set every
# source's properties) unless NO_UNITY says the list file groups them itself. ENVIRONMENT adds to the
# suites' environment; FIXTURES names ctest fixtures every suite needs set up first; SPLIT runs a
# suite of few long tests as n ctest entries, so that `ctest -j` spreads them.
function(zv_test target)
  cmake_parse_arguments(ZT "NO_UNITY" "" "DEPS;EXCLUDE;ENVIRONMENT;FIXTURES;SPLIT" ${ARGN})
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
  target_compile_options(${target} PRIVATE ${ZV_TEST_COMPILE_OPTIONS})
  # Its precompiled headers are the test programs' own (cmake/zv_pch.cmake).
  set_target_properties(${target} PROPERTIES ZV_TEST_PROGRAM ON)
  if(NOT ZT_NO_UNITY)
    # A deferred call reads its arguments when it runs: the target's name goes in as text.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL zv_unity [[${target}]])")
  endif()
  # Every game a test starts decodes its texture pages into fresh blocks of megabytes; on small
  # pages each of those takes thousands of page faults, a third of the suite's time. The C library
  # asks for huge pages for such blocks when told to.
  zv_test_suites(${target}
    ENVIRONMENT "ZV_FIXTURES=${PROJECT_SOURCE_DIR}/tests/fixtures;SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;LC_ALL=C.UTF-8;GLIBC_TUNABLES=glibc.malloc.hugetlb=1"
                ${ZT_ENVIRONMENT}
    FIXTURES ${ZT_FIXTURES} SPLIT ${ZT_SPLIT})
endfunction()

# zv_test_suites(<target> [ENVIRONMENT NAME=VALUE...] [FIXTURES name...] [SPLIT suite=n...]): one
# ctest entry per GoogleTest suite of the program, named <target>.<suite>, listed when ctest runs
# (cmake/zv_gtest_suites.cmake).
function(zv_test_suites target)
  cmake_parse_arguments(ZS "" "" "ENVIRONMENT;FIXTURES;SPLIT" ${ARGN})
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(ZV_SUITES_EXE [==[$<TARGET_FILE:${target}>]==])
set(ZV_SUITES_PREFIX [==[${target}]==])
set(ZV_SUITES_LIST [==[${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake]==])
set(ZV_SUITES_ENV [==[${ZS_ENVIRONMENT}]==])
set(ZV_SUITES_FIXTURES [==[${ZS_FIXTURES}]==])
set(ZV_SUITES_SPLIT [==[${ZS_SPLIT}]==])
set(ZV_SUITES_SETTINGS [==[${include_file}]==])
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

# zv_unity(<target> [MAX_FILES n] [MAX_BYTES b] [FAMILIES regex...] [ALONE file...]): the target's
# test sources (*_test.cpp) compiled a few at a time, each group as one translation unit. Most of a test source's
# compile time is the headers and templates every source shares; a group pays it once. A group
# holds sources of one family (the first regex that matches the file name; "other" for the rest),
# in name order, up to n files and b bytes of source. ALONE names sources kept out of every group,
# each for a name clash that grouping would expose. The group files include their sources by their
# path under the project, so a clone in another folder makes the same files and hits the compiler
# cache. ZV_UNITY=OFF compiles every source on its own.
option(ZV_UNITY "Compile the test programs' sources in groups" ON)
function(zv_unity target)
  if(NOT ZV_UNITY)
    return()
  endif()
  cmake_parse_arguments(ZU "" "MAX_FILES;MAX_BYTES" "FAMILIES;ALONE" ${ARGN})
  if(NOT ZU_MAX_FILES)
    set(ZU_MAX_FILES 3)
  endif()
  if(NOT ZU_MAX_BYTES)
    set(ZU_MAX_BYTES 40000)
  endif()
  get_target_property(srcs ${target} SOURCES)
  list(SORT srcs)
  set(families ${ZU_FAMILIES} other)
  set(index 0)
  foreach(family IN LISTS families)
    set(group "")
    set(group_bytes 0)
    set(last_family_src "")
    set(members "")
    foreach(src IN LISTS srcs)
      get_filename_component(name ${src} NAME)
      # A source with flags of its own keeps them: it is compiled on its own.
      get_source_file_property(own_defs ${src} COMPILE_DEFINITIONS)
      if(NOT name MATCHES "_test\\.cpp$" OR name IN_LIST ZU_ALONE OR own_defs)
        continue()
      endif()
      # The family of this source: the first regex that matches its name.
      set(src_family other)
      foreach(rx IN LISTS ZU_FAMILIES)
        if(name MATCHES "${rx}")
          set(src_family "${rx}")
          break()
        endif()
      endforeach()
      if(src_family STREQUAL family)
        list(APPEND members ${src})
      endif()
    endforeach()
    foreach(src IN LISTS members)
      file(SIZE ${src} bytes)
      list(LENGTH group count)
      math(EXPR total "${group_bytes} + ${bytes}")
      if(count GREATER_EQUAL ZU_MAX_FILES OR (count GREATER 0 AND total GREATER ZU_MAX_BYTES))
        _zv_unity_group(${target} ${index} "${group}")
        math(EXPR index "${index} + 1")
        set(group "")
        set(total ${bytes})
      endif()
      list(APPEND group ${src})
      set(group_bytes ${total})
    endforeach()
    if(group)
      _zv_unity_group(${target} ${index} "${group}")
      math(EXPR index "${index} + 1")
    endif()
  endforeach()
endfunction()

function(_zv_unity_group target index group)
  list(LENGTH group count)
  if(count LESS 2)
    return()
  endif()
  set(content "")
  foreach(src IN LISTS group)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
    string(APPEND content "#include \"${rel}\"\n")
  endforeach()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/unity/${target}_${index}.cpp)
  file(GENERATE OUTPUT ${out} CONTENT "${content}")
  set_source_files_properties(${group} PROPERTIES HEADER_FILE_ONLY ON)
  target_sources(${target} PRIVATE ${out})
  # Included into the group's file, a test source reads to GCC as a header: a test class built on a
  # fixture of the source's unnamed namespace draws a warning that only holds for real headers.
  set_source_files_properties(${out} PROPERTIES COMPILE_OPTIONS "$<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>")
endfunction()
