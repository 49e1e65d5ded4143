# Included by ctest (TEST_INCLUDE_FILES): one test entry per GoogleTest suite of a test program, so
# that `ctest -j` runs the suites side by side. The list of suites is read from the program itself
# and kept beside it until the program is rebuilt.
#
# Set before including: ZV_SUITES_EXE (the program), ZV_SUITES_PREFIX (the entries' name prefix),
# ZV_SUITES_LIST (the file that keeps the generated entries), ZV_SUITES_ENV (list of NAME=VALUE),
# ZV_SUITES_FIXTURES (ctest fixtures every entry requires; may be empty), ZV_SUITES_SPLIT (list of
# SUITE=N: that suite in N entries, for suites whose tests are few but long; may be empty).

if(NOT EXISTS "${ZV_SUITES_EXE}")
  # Not built: one entry that fails and says so.
  add_test("${ZV_SUITES_PREFIX}_NOT_BUILT" "${ZV_SUITES_PREFIX}_NOT_BUILT")
  return()
endif()

# Listed again when the program or the settings file that includes this one (ZV_SUITES_SETTINGS) is newer.
if(NOT EXISTS "${ZV_SUITES_LIST}" OR "${ZV_SUITES_EXE}" IS_NEWER_THAN "${ZV_SUITES_LIST}"
   OR "${ZV_SUITES_SETTINGS}" IS_NEWER_THAN "${ZV_SUITES_LIST}")
  execute_process(COMMAND "${ZV_SUITES_EXE}" --gtest_list_tests
                  OUTPUT_VARIABLE listing ERROR_VARIABLE listing_error RESULT_VARIABLE status
                  TIMEOUT 120)
  if(NOT status EQUAL 0)
    # The listing failed: one entry runs the whole program, so the failure shows in the results.
    # Nothing is kept, so the next run lists again.
    add_test("${ZV_SUITES_PREFIX}" "${ZV_SUITES_EXE}")
    set_tests_properties("${ZV_SUITES_PREFIX}" PROPERTIES ENVIRONMENT "${ZV_SUITES_ENV}"
                         FIXTURES_REQUIRED "${ZV_SUITES_FIXTURES}")
    return()
  endif()
  # A suite of many tests is split into shards of about eight (GoogleTest's own sharding), so
  # one long suite does not hold the whole run up behind it.
  set(entries "")
  set(suites "")
  string(REPLACE "\n" ";" lines "${listing}")
  foreach(line IN LISTS lines)
    # Suite lines start in the first column and end with a dot (before any "# TypeParam" note).
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      set(suite "${CMAKE_MATCH_1}")
      list(APPEND suites "${suite}")
      set(count_${suite} 0)
    elseif(line MATCHES "^  [^ ]" AND DEFINED suite)
      math(EXPR count_${suite} "${count_${suite}} + 1")
    endif()
  endforeach()
  foreach(split IN LISTS ZV_SUITES_SPLIT)
    if(split MATCHES "^(.+)=([0-9]+)$")
      set(split_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
    endif()
  endforeach()
  foreach(suite IN LISTS suites)
    math(EXPR shards "(${count_${suite}} + 7) / 8")
    if(DEFINED split_${suite})
      set(shards ${split_${suite}})
      if(shards GREATER count_${suite})
        set(shards ${count_${suite}})
      endif()
    endif()
    if(shards LESS_EQUAL 1)
      set(name "${ZV_SUITES_PREFIX}.${suite}")
      string(APPEND entries "add_test([==[${name}]==] [==[${ZV_SUITES_EXE}]==] [==[--gtest_filter=${suite}.*]==])\n")
      string(APPEND entries "set_tests_properties([==[${name}]==] PROPERTIES ENVIRONMENT [==[${ZV_SUITES_ENV}]==] FIXTURES_REQUIRED [==[${ZV_SUITES_FIXTURES}]==])\n")
    else()
      math(EXPR last "${shards} - 1")
      foreach(index RANGE ${last})
        set(name "${ZV_SUITES_PREFIX}.${suite}/${index}")
        set(env "${ZV_SUITES_ENV};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}")
        string(APPEND entries "add_test([==[${name}]==] [==[${ZV_SUITES_EXE}]==] [==[--gtest_filter=${suite}.*]==])\n")
        string(APPEND entries "set_tests_properties([==[${name}]==] PROPERTIES ENVIRONMENT [==[${env}]==] FIXTURES_REQUIRED [==[${ZV_SUITES_FIXTURES}]==])\n")
      endforeach()
    endif()
  endforeach()
  file(WRITE "${ZV_SUITES_LIST}" "${entries}")
endif()
include("${ZV_SUITES_LIST}")
