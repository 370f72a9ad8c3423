# The header readers' sources, named once for this module, the external archivers' stand-ins
# (standins/archivers) and the native fuzz build (fuzz/CMakeLists.txt). The pure readers work
# over a byte source and call no Win32; the file source reads a Win32 file.
set(READERS_PURE_SOURCES
  byte_source.cpp crc32.cpp dos_stamp.cpp arc_lister.cpp arj_lister.cpp lzh_lister.cpp
  tar_lister.cpp gzip_lister.cpp mscompress_lister.cpp type_detect.cpp list_dispatch.cpp)
list(TRANSFORM READERS_PURE_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
set(READERS_FILE_SOURCES
  file_source.cpp)
list(TRANSFORM READERS_FILE_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
