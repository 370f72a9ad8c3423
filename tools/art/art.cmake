# The programs' bitmaps and icons are drawn at build time from Debian's Tango icon set
# (make_art.py and one table per program) into ${ART_DIR}, where the resource compiler finds them
# under the names the resource scripts give. Included by the top-level CMakeLists.txt before the
# programs' folders; art_attach_resources then makes every resource script wait for the drawing.
set(ART_DIR ${CMAKE_BINARY_DIR}/art)
set(ART_STAMP ${ART_DIR}/art.stamp)
set(ART_TABLES ${CMAKE_CURRENT_LIST_DIR}/quillon.txt ${CMAKE_CURRENT_LIST_DIR}/coffer32.txt)
add_custom_command(OUTPUT ${ART_STAMP}
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/make_art.py ${ART_DIR} ${ART_TABLES}
  COMMAND ${CMAKE_COMMAND} -E touch ${ART_STAMP}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make_art.py ${ART_TABLES}
  COMMENT "Drawing the bitmaps and icons from the Tango icon set"
  VERBATIM)
add_custom_target(art DEPENDS ${ART_STAMP})
add_compile_options($<$<COMPILE_LANGUAGE:RC>:-I${ART_DIR}>)

# Every resource script of every target under `dir` is compiled after the drawing and again when
# it changes.
function(art_attach_resources dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(sources ${target} SOURCES)
    if(NOT sources)
      continue()
    endif()
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
      if(source MATCHES "\\.rc$" AND NOT source MATCHES "^\\$<")
        # A relative name would be read against this folder, not the target's.
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} OUTPUT_VARIABLE path)
        set_property(SOURCE ${path} DIRECTORY ${source_dir} APPEND PROPERTY OBJECT_DEPENDS ${ART_STAMP})
        add_dependencies(${target} art)
      endif()
    endforeach()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    art_attach_resources(${subdir})
  endforeach()
endfunction()
