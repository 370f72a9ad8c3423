# The mail codec's sources, named once for the library and the native fuzz build
# (fuzz/CMakeLists.txt), which puts its own platform seam in place of mc_platform.cpp.
set(MAILCODEC_SOURCES
  mc_messages.cpp mc_options.cpp mc_library.cpp mc_text.cpp mc_tables.cpp mc_reader.cpp
  mc_classify.cpp mc_headers.cpp mc_subject.cpp mc_body_scan.cpp mc_mime.cpp mc_filelist.cpp
  mc_encoder.cpp mc_line_decode.cpp mc_decoder.cpp mc_binhex.cpp)
list(TRANSFORM MAILCODEC_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
set(MAILCODEC_PLATFORM_SOURCES
  mc_platform.cpp)
list(TRANSFORM MAILCODEC_PLATFORM_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
