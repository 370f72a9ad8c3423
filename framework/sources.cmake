# The framework's sources, named once for the module and the native fuzz build
# (fuzz/CMakeLists.txt), which compiles the core: what needs no window (strings, arrays,
# exceptions, objects, the clock).
set(FRAMEWORK_CORE_SOURCES
  arrays.cpp clock.cpp cstring.cpp exceptions.cpp module_state.cpp object.cpp)
list(TRANSFORM FRAMEWORK_CORE_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
set(FRAMEWORK_WINDOW_SOURCES
  app_docs.cpp app_help.cpp async_socket.cpp calendar.cpp cmdtarget.cpp cmdui.cpp commdialogs.cpp
  controlbar.cpp controls.cpp ctrlview.cpp dc.cpp ddx.cpp diagnostics.cpp dialog.cpp
  dispatch_scope.cpp doctemplate.cpp document.cpp droptarget.cpp file.cpp formview.cpp frame.cpp
  gdi.cpp headerctrl.cpp imagelist.cpp listctrl.cpp lists.cpp maps.cpp mdi.cpp menu.cpp modal.cpp
  ole_init.cpp oledata.cpp oledate.cpp profile.cpp prompt_hook.cpp propsheet.cpp pump.cpp
  scrollview.cpp socket_init.cpp socket_window.cpp splitter.cpp statusbar.cpp timeval.cpp
  toolbar.cpp toolbarctrl.cpp treectrl.cpp view.cpp wait_cursor.cpp winapp.cpp winthread.cpp
  wnd.cpp wnd_paint.cpp wnd_tree.cpp wndmsg.cpp)
list(TRANSFORM FRAMEWORK_WINDOW_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
