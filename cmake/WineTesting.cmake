# Test plumbing: GoogleTest binaries run under Wine through a per-build-tree wrapper.
#
# Test cases are discovered when CTest runs (PRE_TEST), so building never needs Wine. Only the
# x86_64 tree runs tests: 32-bit Wine cannot run on this machine. The i686 tree builds its test
# binaries on request only (the top CMakeLists.txt).
enable_testing()

if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  set(PROJECT_RUN_TESTS ON)
else()
  set(PROJECT_RUN_TESTS OFF)
endif()

# The wrapper knows this tree's Wine prefix; CTest puts it in front of every test binary.
set(WINE_PREFIX_DIR ${CMAKE_BINARY_DIR}/wineprefix)
configure_file(${CMAKE_SOURCE_DIR}/cmake/wine-run.in ${CMAKE_BINARY_DIR}/wine-run @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)

# Desktops: a GUI test takes one of PROJECT_DESKTOP_LANES desktops for itself (CTest hands them
# out as the resource "desktop"). Desktop 0 is the tree's own prefix and display; each further
# one is a prefix and an Xvfb display of its own (wineprefix-lane<n>), which tools/test-session
# makes ready. Separate prefixes keep everything a desktop-wide test touches apart: focus, the
# foreground window, the clipboard, the settings in the registry. Default: one desktop per core,
# at most eight. A GUI test mostly waits for the program it drives, and the GUI tests are most of
# the suite's time: with four desktops on 8 cores they alone needed 16 minutes.
set(PROJECT_DESKTOP_LANES "" CACHE STRING "Desktops the GUI tests run on side by side (empty: from the core count)")
if(PROJECT_DESKTOP_LANES)
  set(desktop_lanes ${PROJECT_DESKTOP_LANES})
else()
  cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
  set(desktop_lanes ${cores})
  if(desktop_lanes GREATER 8)
    set(desktop_lanes 8)
  elseif(desktop_lanes LESS 1)
    set(desktop_lanes 1)
  endif()
endif()
set(desktops "")
math(EXPR last_desktop "${desktop_lanes} - 1")
foreach(lane RANGE ${last_desktop})
  if(lane GREATER 0)
    string(APPEND desktops ",")
  endif()
  string(APPEND desktops "{\"id\":\"${lane}\",\"slots\":1}")
endforeach()
file(WRITE ${CMAKE_BINARY_DIR}/desktops.json
     "{\"version\":{\"major\":1,\"minor\":0},\"local\":[{\"desktop\":[${desktops}]}]}\n")
file(WRITE ${CMAKE_BINARY_DIR}/desktop-lanes "${desktop_lanes}\n")
# CTest reads the desktops file from the build: a plain `ctest` hands the desktops out too.
set(CTEST_RESOURCE_SPEC_FILE ${CMAKE_BINARY_DIR}/desktops.json)

# Default time-out of one test case, in seconds. A hung or crashed test fails; it never stalls the
# run. Generous: a GUI case of 15 s on an idle machine takes four times that at a load of three
# times the cores.
set(PROJECT_TEST_TIMEOUT 120)

# add_wine_test(<name> SOURCES ... [LIBS ...] [FIXTURES ...] [TIMEOUT s] [ENVIRONMENT ...] [GUI] [SERIAL]
#               [LOCK <resource>] [ISOLATED])
# Builds a GoogleTest binary and registers its cases with CTest. FIXTURES names the server
# fixture the cases need (see add_server_fixture); GUI marks tests that show windows; LOCK
# names a resource the cases take in turns (cases that share one server's folders), beside the
# other tests. The cases run in groups, one Wine process a group (cmake/WineTestCases.cmake);
# ISOLATED runs each case in a process of its own (cases that cannot share a process).
function(add_wine_test name)
  cmake_parse_arguments(T "GUI;SERIAL;ISOLATED" "TIMEOUT;LOCK" "SOURCES;LIBS;FIXTURES;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE testsupport ${T_LIBS})
  # A module's tests see its private headers (the folder that declares them).
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT PROJECT_RUN_TESTS)
    # A tree that runs no tests builds its test binaries on request only.
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL TRUE)
    return()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT ${PROJECT_TEST_TIMEOUT})
  endif()
  set(props TIMEOUT ${T_TIMEOUT})
  if(T_ENVIRONMENT)
    # One variable: the properties travel to the cases as one flat list. The wrapper already
    # sets the PROJECT_* locations.
    list(LENGTH T_ENVIRONMENT nvars)
    if(nvars GREATER 1)
      message(FATAL_ERROR "add_wine_test(${name}): give one ENVIRONMENT variable")
    endif()
    list(APPEND props ENVIRONMENT ${T_ENVIRONMENT})
  endif()
  set(fixture "")
  if(T_FIXTURES)
    # One fixture per binary: a start script can run several servers.
    list(LENGTH T_FIXTURES nfixtures)
    if(nfixtures GREATER 1)
      message(FATAL_ERROR "add_wine_test(${name}): give one fixture; start several servers from one script")
    endif()
    set(fixture ${T_FIXTURES})
  endif()
  if(T_GUI AND T_LOCK)
    message(FATAL_ERROR "add_wine_test(${name}): a GUI test already has a desktop to itself; give no LOCK")
  endif()
  if(T_GUI)
    # A GUI test has a desktop to itself (see PROJECT_DESKTOP_LANES), beside the other tests.
    list(APPEND props LABELS gui RESOURCE_GROUPS desktop:1)
  else()
    list(APPEND props LABELS unit)
    if(T_LOCK)
      list(APPEND props RESOURCE_LOCK ${T_LOCK})
    endif()
  endif()
  if(T_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  if(T_ISOLATED)
    set(isolated ON)
  else()
    set(isolated OFF)
  endif()

  # The cases are listed and declared when CTest starts (cmake/WineTestCases.cmake), so the build
  # never needs Wine. tools/discover-wine-tests lists every binary's cases in parallel first.
  set(dir ${CMAKE_BINARY_DIR}/wine-tests)
  set(include ${dir}/${name}.cmake)
  file(GENERATE OUTPUT ${dir}/${name}.exe CONTENT "$<TARGET_FILE:${name}>\n")
  file(GENERATE OUTPUT ${include} CONTENT
"set(WT_NAME [==[${name}]==])
set(WT_EXE [==[$<TARGET_FILE:${name}>]==])
set(WT_RUNNER [==[${CMAKE_BINARY_DIR}/wine-run]==])
set(WT_BATCH [==[${CMAKE_SOURCE_DIR}/tools/wine-test-batch]==])
set(WT_LIST [==[${dir}/${name}.list]==])
set(WT_RESULTS [==[${dir}/results/${name}]==])
set(WT_TIMEOUT [==[${T_TIMEOUT}]==])
set(WT_ISOLATED ${isolated})
set(WT_PROPERTIES [==[${props}]==])
set(WT_FIXTURE [==[${fixture}]==])
include([==[${CMAKE_SOURCE_DIR}/cmake/WineTestCases.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
endfunction()

# add_server_fixture(<fixture> <start-script> <stop-script> [args...])
# A loopback server started before the tests that require <fixture> and stopped after them,
# also when they fail. The scripts get the fixture's state folder; the start script writes the
# server's port to <folder>/port, where tests read it.
function(add_server_fixture fixture start stop)
  if(NOT PROJECT_RUN_TESTS)
    return()
  endif()
  set(state ${CMAKE_BINARY_DIR}/fixtures/${fixture})
  add_test(NAME fixture.${fixture}.start COMMAND ${start} ${state} ${ARGN})
  add_test(NAME fixture.${fixture}.stop COMMAND ${stop} ${state})
  set_tests_properties(fixture.${fixture}.start PROPERTIES FIXTURES_SETUP ${fixture} TIMEOUT 300 LABELS fixture)
  set_tests_properties(fixture.${fixture}.stop PROPERTIES FIXTURES_CLEANUP ${fixture} TIMEOUT 120 LABELS fixture)
endfunction()
