# Precompiled headers for the mingw trees.
#
# Most translation units start with <windows.h>, <commctrl.h> and a handful of standard headers
# (and every test with GoogleTest); parsing them is most of a unit's compile time. Each tree
# compiles two headers once, cmake/pch/project_pch.h and (with tests) cmake/pch/test_pch.h, and every
# C++ target of our folders reuses one of them (REUSE_FROM), tests the second. A unit whose macros
# differ from the header's (GCC checks) simply parses the header itself.
# -DPROJECT_PCH=OFF turns it off (docs/testing.md says when that pays).
# With unity batches (cmake/UnityBuild.cmake) the header costs a batch more than it saves.
if(PROJECT_UNITY)
  option(PROJECT_PCH "Use the shared precompiled headers" OFF)
else()
  option(PROJECT_PCH "Use the shared precompiled headers" ON)
endif()

# ccache caches compiles that use a precompiled header only with these relaxations (its manual,
# "Precompiled headers"); the launcher passes them to every compile.
function(project_pch_launcher)
  if(PROJECT_PCH AND CCACHE_PROGRAM)
    set(launcher ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        ${CCACHE_PROGRAM})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher} PARENT_SCOPE)
  endif()
endfunction()

# project_pch_apply(<dir>): every C++ target defined under <dir> (recursively) reuses the tree's
# header. Call after all add_subdirectory() calls.
function(project_pch_apply dir)
  if(NOT PROJECT_PCH)
    return()
  endif()
  if(NOT TARGET project_pch)
    add_library(project_pch STATIC ${CMAKE_SOURCE_DIR}/cmake/pch/pch_owner.cpp)
    target_precompile_headers(project_pch PRIVATE
      $<$<COMPILE_LANGUAGE:CXX>:${CMAKE_SOURCE_DIR}/cmake/pch/project_pch.h>)
    if(TARGET gtest)
      add_library(project_test_pch STATIC ${CMAKE_SOURCE_DIR}/cmake/pch/pch_owner.cpp)
      target_link_libraries(project_test_pch PRIVATE gtest)
      target_include_directories(project_test_pch PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch)
      target_precompile_headers(project_test_pch PRIVATE
        $<$<COMPILE_LANGUAGE:CXX>:${CMAKE_SOURCE_DIR}/cmake/pch/test_pch.h>)
      set_target_properties(project_test_pch PROPERTIES EXCLUDE_FROM_ALL TRUE)
    endif()
  endif()
  _project_pch_apply_dir(${dir})
endfunction()

function(_project_pch_apply_dir dir)
  project_targets(${dir} targets)
  foreach(target IN LISTS targets)
    if(target MATCHES "^project_(test_)?pch$")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    if(NOT sources MATCHES "\\.(cpp|cc|cxx)(;|$)")
      continue()
    endif()
    get_target_property(own ${target} PRECOMPILE_HEADERS)
    if(own)
      continue()
    endif()
    set(owner project_pch)
    get_target_property(libs ${target} LINK_LIBRARIES)
    if(TARGET project_test_pch AND libs MATCHES "(^|;)(testsupport|gtest|gtest_main|gmock)(;|$)")
      set(owner project_test_pch)
    endif()
    target_precompile_headers(${target} REUSE_FROM ${owner})
  endforeach()
endfunction()
