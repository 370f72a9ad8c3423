# The archivers' codecs, named once for the stand-ins and the native fuzz build
# (fuzz/CMakeLists.txt), which compiles the decoders.
set(ARCHIVERS_DECODER_SOURCES
  adaptive_huffman.cpp arc_decode.cpp decode.cpp prefix_code.cpp small_lz.cpp static_huffman.cpp
  inflate.cpp zip_directory.cpp)
list(TRANSFORM ARCHIVERS_DECODER_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
set(ARCHIVERS_ENCODER_SOURCES
  static_huffman_encode.cpp)
list(TRANSFORM ARCHIVERS_ENCODER_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
