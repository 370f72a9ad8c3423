# Module boundaries.
#
# A module library names its public headers with module_public_headers(). They are linked into
# <tree>/include/<module folder>/, and that folder is the only place where other modules find
# them, by their module's folder: #include "ftp/fileobject.h". A header not named stays private:
# another module that includes it does not compile. The module's own sources, and its tests and
# benchmarks (module_private_access), see every header of the module folder by its bare name.
set(PROJECT_PUBLIC_INCLUDE ${CMAKE_BINARY_DIR}/include)

# module_public_headers(<target> <header>...): headers relative to the current source folder.
function(module_public_headers target)
  file(RELATIVE_PATH module ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(public_dir ${PROJECT_PUBLIC_INCLUDE}/${module})
  # Links left from an earlier configuration whose header is no longer public go; links of a
  # module nested below this one (a subfolder with a CMakeLists.txt of its own) are its own.
  file(GLOB_RECURSE old_links LIST_DIRECTORIES false RELATIVE ${public_dir} ${public_dir}/*.h)
  foreach(link IN LISTS old_links)
    if(link IN_LIST ARGN)
      continue()
    endif()
    set(nested FALSE)
    get_filename_component(dir ${link} DIRECTORY)
    while(dir)
      if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
        set(nested TRUE)
      endif()
      get_filename_component(dir ${dir} DIRECTORY)
    endwhile()
    if(NOT nested)
      file(REMOVE ${public_dir}/${link})
    endif()
  endforeach()
  foreach(header IN LISTS ARGN)
    set(source ${CMAKE_CURRENT_SOURCE_DIR}/${header})
    if(NOT EXISTS ${source})
      message(FATAL_ERROR "module_public_headers(${target}): ${source} does not exist")
    endif()
    get_filename_component(link_dir ${public_dir}/${header} DIRECTORY)
    file(MAKE_DIRECTORY ${link_dir})
    file(CREATE_LINK ${source} ${public_dir}/${header} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC ${PROJECT_PUBLIC_INCLUDE} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()

# module_private_access(<target> <module folder>): a test or benchmark of that module sees its
# private headers by bare name.
function(module_private_access target folder)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/${folder})
endfunction()
