# The FTP engine's sources, named once for the module and the native fuzz build
# (fuzz/CMakeLists.txt), which compiles the parsers of what a server sends (replies, listings,
# URLs, SOCKS replies): they use no sockets.
set(FTP_PARSER_SOURCES
  fileobject.cpp line_splitter.cpp listing_common.cpp listing_dos.cpp listing_mainframe.cpp
  listing_tokenizer.cpp listing_unix.cpp listing_vms.cpp listing_vos.cpp reply.cpp
  server_dialect.cpp simple_string.cpp socks_wire.cpp timezone_table.cpp url_parser.cpp)
list(TRANSFORM FTP_PARSER_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
set(FTP_CONNECTION_SOURCES
  commands.cpp connection.cpp control_connection.cpp data_connection.cpp data_wire.cpp login.cpp
  notification_sink.cpp protocol.cpp protocol_socket.cpp socks_proxy.cpp telnet.cpp transfers.cpp)
list(TRANSFORM FTP_CONNECTION_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
