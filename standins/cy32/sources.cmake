# The compression library's sources, named once for the DLL and the native fuzz build
# (fuzz/CMakeLists.txt), which compiles the readers: listing, testing and extraction of zips,
# tar, gzip, compress and Microsoft-compress files.
set(CY32_READER_SOURCES
  src/callback_tables.cpp src/dos_time.cpp src/extract_target.cpp src/gzip_reader.cpp
  src/lzw_reader.cpp src/messages.cpp src/ms_expand.cpp src/names.cpp src/request_names.cpp
  src/tar_reader.cpp src/uncompress_op.cpp src/unzip_op.cpp src/volume_set.cpp
  src/volume_writer.cpp src/win_file.cpp src/zip_crypt.cpp src/zip_decode.cpp src/zip_directory.cpp)
list(TRANSFORM CY32_READER_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
set(CY32_WRITER_SOURCES
  src/deflate_pool.cpp src/drop_list.cpp src/entries.cpp src/zip_op.cpp)
list(TRANSFORM CY32_WRITER_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
