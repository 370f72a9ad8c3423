# The session database's sources, named once for the module and the native fuzz build
# (fuzz/CMakeLists.txt): the record engine (engine/, which needs nothing of the framework) and
# the key/value tree over it.
set(KEYREG_ENGINE_SOURCES
  engine/definitions.cpp engine/element_pools.cpp engine/engine_state.cpp engine/file_control.cpp
  engine/file_io.cpp engine/file_sets.cpp engine/file_values.cpp engine/fixed_records.cpp
  engine/index_keys.cpp engine/index_scan.cpp engine/isam.cpp engine/key_dump.cpp
  engine/node_cache.cpp engine/node_entries.cpp engine/os_file.cpp engine/page_cache.cpp
  engine/parameter_files.cpp engine/pools.cpp engine/resources.cpp engine/superfile_members.cpp
  engine/transforms.cpp engine/utilities.cpp engine/var_records.cpp)
list(TRANSFORM KEYREG_ENGINE_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
set(KEYREG_TREE_SOURCES
  child_enumerator.cpp key_operations.cpp kr_checker.cpp registry_errors.cpp registry_files.cpp
  registry_record.cpp registry_state.cpp)
list(TRANSFORM KEYREG_TREE_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
