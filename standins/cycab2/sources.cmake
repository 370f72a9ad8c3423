# The cabinet helper's sources, named once for the DLL and the native fuzz build
# (fuzz/CMakeLists.txt), which compiles the probes: where a cabinet header lies in a file, and
# the installer kind of a program stub.
set(CYCAB2_PROBE_SOURCES src/probes.cpp)
list(TRANSFORM CYCAB2_PROBE_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
