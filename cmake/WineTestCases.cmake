# Run by CTest when it starts (one include file a test binary, written by add_wine_test): lists
# the binary's GoogleTest cases and declares them as CTest tests.
#
# Unless the binary is ISOLATED, its cases run in groups: a group test `<binary>.group-<n>` runs
# up to WT_GROUP_SIZE cases in one Wine process (tools/wine-test-batch) and every case is still a
# test of its own, `<binary>.<Suite>.<Case>`, which reports its result from the group (and runs
# alone when its group did not run it). A group is a CTest fixture of its cases, so `ctest -R`
# on one case runs its group first; WINE_TEST_ALONE=1 in the environment runs every case alone.
#
# Set by the include file: WT_NAME, WT_EXE, WT_RUNNER, WT_BATCH, WT_LIST, WT_RESULTS, WT_TIMEOUT,
# WT_ISOLATED, WT_PROPERTIES (the cases' test properties, a list), WT_FIXTURE (a server fixture
# or empty).

# Up to 40 cases share one Wine start. The groups of one binary run side by side, so cases that
# share files on disk (many GUI binaries' do) must be in one group: smaller GUI groups ran such
# cases at once and broke them.
set(WT_GROUP_SIZE 40)

if(NOT EXISTS "${WT_EXE}")
  add_test("${WT_NAME}.not-built" /bin/sh -c "echo '${WT_EXE} has not been built'; exit 1")
  return()
endif()

# The case list: written by tools/discover-wine-tests (all binaries in parallel before CTest
# starts), or listed here when missing or older than the binary.
if(NOT EXISTS "${WT_LIST}" OR NOT "${WT_LIST}" IS_NEWER_THAN "${WT_EXE}")
  execute_process(COMMAND ${WT_RUNNER} "${WT_EXE}" --gtest_list_tests
                  OUTPUT_VARIABLE wt_output ERROR_VARIABLE wt_error RESULT_VARIABLE wt_result
                  TIMEOUT 600)
  if(wt_result EQUAL 0)
    file(WRITE "${WT_LIST}" "${wt_output}")
  endif()
endif()
if(NOT EXISTS "${WT_LIST}" OR NOT "${WT_LIST}" IS_NEWER_THAN "${WT_EXE}")
  # A binary that cannot list its cases is one failing test, not the end of the whole run.
  add_test("${WT_NAME}.list-cases" /bin/sh -c
           "echo '${WT_EXE} --gtest_list_tests failed under Wine (status ${wt_result})'; exit 1")
  return()
endif()

file(STRINGS "${WT_LIST}" wt_lines)
set(wt_suite "")
set(wt_cases "")     # raw Suite.Case names, as --gtest_filter and the output spell them
set(wt_pretty "")    # the CTest names' tails, as GoogleTest's own discovery prints them
foreach(line IN LISTS wt_lines)
  if(line MATCHES "^[^ ].*\\.( *#.*)?$")
    string(REGEX REPLACE "\\.( *#.*)?$" "" wt_suite "${line}")
    set(wt_pretty_suite "${wt_suite}")
    set(wt_type "")
    if(line MATCHES "#")
      string(REGEX REPLACE "/.*" "" wt_pretty_suite "${line}")
      string(REGEX REPLACE ".*/[0-9]+[ .#]+TypeParam = (.*)" "<\\1>" wt_type "${line}")
    endif()
    string(REGEX REPLACE "^DISABLED_" "" wt_pretty_suite "${wt_pretty_suite}")
  elseif(line MATCHES "^  [^ ]")
    string(STRIP "${line}" wt_test)
    if(wt_test MATCHES "#")
      string(REGEX REPLACE "/[0-9]+[ #]+GetParam\\(\\) = " "/" wt_pretty_test "${wt_test}")
    else()
      set(wt_pretty_test "${wt_test}")
    endif()
    string(REGEX REPLACE " +#.*" "" wt_pretty_test "${wt_pretty_test}")
    string(REGEX REPLACE "^DISABLED_" "" wt_pretty_test "${wt_pretty_test}")
    string(REGEX REPLACE " +#.*" "" wt_test "${wt_test}")
    if(wt_suite MATCHES "^DISABLED_" OR wt_test MATCHES "^DISABLED_")
      continue()
    endif()
    string(REPLACE ";" "_" wt_pretty_test "${wt_pretty_test}")
    list(APPEND wt_cases "${wt_suite}.${wt_test}")
    list(APPEND wt_pretty "${wt_pretty_suite}.${wt_pretty_test}${wt_type}")
  endif()
endforeach()

if(DEFINED ENV{WINE_TEST_ALONE})
  set(WT_ISOLATED ON)
endif()

list(LENGTH wt_cases wt_count)
if(wt_count EQUAL 0)
  return()
endif()
math(EXPR wt_last "${wt_count} - 1")
set(wt_group 0)
set(wt_members "")
set(wt_filter "")
foreach(i RANGE ${wt_last})
  list(GET wt_cases ${i} wt_case)
  list(GET wt_pretty ${i} wt_tail)
  set(wt_test_name "${WT_NAME}.${wt_tail}")
  set(wt_fixtures "${WT_FIXTURE}")
  if(WT_ISOLATED)
    add_test("${wt_test_name}" ${WT_RUNNER} "${WT_EXE}" "--gtest_filter=${wt_case}"
             --gtest_also_run_disabled_tests)
  else()
    set(wt_group_name "${WT_NAME}.group-${wt_group}")
    add_test("${wt_test_name}" "${WT_BATCH}" case "${WT_RESULTS}/${wt_group}" "${wt_case}" --
             ${WT_RUNNER} "${WT_EXE}" "--gtest_filter=${wt_case}" --gtest_also_run_disabled_tests)
    list(APPEND wt_fixtures "${wt_group_name}")
    list(APPEND wt_members "${wt_case}")
    string(APPEND wt_filter ":${wt_case}")
  endif()
  set_tests_properties("${wt_test_name}" PROPERTIES ${WT_PROPERTIES}
                       SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
  if(WT_ISOLATED)
    # With no times of an earlier run (a fresh tree), CTest starts the costliest tests first: a
    # case with a process of its own is one of the long ones.
    set_tests_properties("${wt_test_name}" PROPERTIES COST 50)
  endif()
  if(wt_fixtures)
    set_tests_properties("${wt_test_name}" PROPERTIES FIXTURES_REQUIRED "${wt_fixtures}")
  endif()

  # A group ends at the binary's last case or when full.
  list(LENGTH wt_members wt_size)
  if(NOT WT_ISOLATED AND (i EQUAL wt_last OR wt_size EQUAL WT_GROUP_SIZE))
    string(SUBSTRING "${wt_filter}" 1 -1 wt_filter)
    # Its time: each case's own time-out (the batch ends a hung case after it), and a margin.
    math(EXPR wt_group_timeout "${wt_size} * ${WT_TIMEOUT} + 120")
    add_test("${wt_group_name}" "${WT_BATCH}" run "${WT_RESULTS}/${wt_group}" "${WT_TIMEOUT}" --
             ${WT_RUNNER} "${WT_EXE}" "--gtest_filter=${wt_filter}" --gtest_also_run_disabled_tests)
    set_tests_properties("${wt_group_name}" PROPERTIES ${WT_PROPERTIES}
                         TIMEOUT ${wt_group_timeout} FIXTURES_SETUP "${wt_group_name}"
                         COST ${wt_size})
    if(WT_FIXTURE)
      set_tests_properties("${wt_group_name}" PROPERTIES FIXTURES_REQUIRED "${WT_FIXTURE}")
    endif()
    math(EXPR wt_group "${wt_group} + 1")
    set(wt_members "")
    set(wt_filter "")
  endif()
endforeach()
