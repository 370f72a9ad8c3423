# The shared pieces' sources, named once for the library and the native fuzz build
# (fuzz/CMakeLists.txt), which compiles the extraction-name sanitiser into the readers it fuzzes.
set(EXTRACT_PATH_SOURCES extract_path.cpp)
list(TRANSFORM EXTRACT_PATH_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
