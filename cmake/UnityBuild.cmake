# Unity builds for the mingw trees.
#
# Most of a unit's compile time is loading the Win32, standard and GoogleTest headers (parsed, or
# from the precompiled header), whatever the unit holds. With -DPROJECT_UNITY=ON each target's
# C++ sources compile in batches of PROJECT_UNITY_BATCH, one compiler run per batch, which loads
# those headers once for all of them; the precompiled headers are then off by default (a batch
# compiles faster parsing the headers than loading them: docs/testing.md, "Builds").
#
# A batch is one translation unit: file-local names (anonymous namespaces, static functions,
# namespace-scope constants) of its sources must differ. A source that cannot share a unit with
# its neighbours is named in PROJECT_UNITY_SEPARATE below (path from the source root) and
# compiles on its own; prefer a distinct name for a file-local helper where that is a small edit.
option(PROJECT_UNITY "Compile each target's sources in unity batches" OFF)
set(PROJECT_UNITY_BATCH 16 CACHE STRING "Sources per unity batch")

# Sources that compile on their own, each with a name it shares with a neighbour in its target.
set(PROJECT_UNITY_SEPARATE
  archiver/core/common/error_report.cpp            # kProgramVersion
  archiver/core/settings/placement.cpp             # kSection
  archiver/core/tests/commands_test.cpp            # fake_tick
  archiver/mailcodec/mc_body_scan.cpp              # kModule
  archiver/mailcodec/mc_decoder.cpp                # kModule
  archiver/mailcodec/mc_encoder.cpp                # kModule
  archiver/mailcodec/mc_filelist.cpp               # kModule
  archiver/mailcodec/mc_library.cpp                # kModule
  archiver/mailcodec/mc_mime.cpp                   # kModule
  archiver/ops/install.cpp                         # kDialog
  archiver/ops/tests/add_dialog_test.cpp           # sorted
  archiver/ops/tests/comment_test.cpp              # fx
  archiver/ops/tests/whole_archive_test.cpp        # fx
  archiver/ui/pages/programs_page.cpp              # fill
  archiver/ui/pages/system_page.cpp                # fill
  archiver/ui/setup/tests/tracking_test.cpp        # bin_file
  archiver/ui/viewer/tests/view_command_test.cpp   # recorded_shell
  archiver/ui/viewer/view_choice.cpp               # kStringNotFound
  archiver/ui/viewer/viewer_window.cpp             # kStringCannotDelete
  archiver/ui/wizard/favourite_search_dialog.cpp   # kFilterCount
  archiver/ui/wizard/search_dialog.cpp             # s_running
  client/local/local_commands.cpp                  # ItemOf
  client/local/local_drop.cpp                      # ItemOf
  client/local/local_operations.cpp                # ItemOf
  client/tests/remote_editing_test.cpp             # WriteFile
  client/tests/remote_ops_net_test.cpp             # Exists
  config/session_dialogs/connect_model.cpp         # Warn
  config/session_dialogs/quick_connect_dialog.cpp  # SetMask
  config/session_dialogs/session_configuration_dlg.cpp # SetMask
  config/session_dialogs/tests/session_sheet_test.cpp # PasswordChar
  config/session_dialogs/tests/small_dialogs_test.cpp # PasswordChar
  framework/tests/dialogs/controls_test.cpp        # Str
  framework/tests/dialogs/dialog_test.cpp          # Str
  framework/tests/dialogs/propsheet_test.cpp       # Str
  framework/tests/wnd_test.cpp                     # g_log
  ftp/listing_common.cpp                           # SystemType (server_dialect.h and reply.h declare it differently)
  ftp/listing_vos.cpp                              # RestAfterBlanks
  ftp/ops/compare_operation.cpp                    # LoadText
  ftp/ops/compare_refresh.cpp                      # IsDirectoryEntry
  ftp/ops/compare_roots.cpp                        # LoadText
  ftp/ops/tests/net/remote_file_operation_test.cpp # RealServers
  ftp/ops/tests/sync/synchronize_test.cpp          # Sessions
  ftp/ops/tests/sync/transfer_queue_test.cpp       # Sessions
  ftp/ops/tests/transfer_item_tree_test.cpp        # Sessions
  ftp/server_dialect.cpp                           # SystemType (server_dialect.h and reply.h declare it differently)
  ftp/tests/listing_parsers_test.cpp               # SystemType (server_dialect.h and reply.h declare it differently)
  ftp/tests/server_dialect_test.cpp                # SystemType (server_dialect.h and reply.h declare it differently)
  ftp/tests/socks/socks_fake_test.cpp              # Joined
  ftp/tests/url_parser_test.cpp                    # Str
  ftp/timezone_table.cpp                           # kTicksPerMinute
  keyreg/engine/isam.cpp                           # RecordLength
  keyreg/registry_record.cpp                       # ThrowEngine
  keyreg/tests/damaged_files_test.cpp              # CopyFile (the Windows macro, undefined by a keyreg header)
  keyreg/tests/definition_damage_test.cpp          # CopyFile (the Windows macro, undefined by a keyreg header)
  keyreg/tests/engine_test.cpp                     # UpdateResource (the Windows macro, undefined by a keyreg header)
  keyreg/tests/fault_test.cpp                      # CopyFile (the Windows macro, undefined by a keyreg header)
  keyreg/tests/file_sets_test.cpp                  # Bytes
  keyreg/tests/isam_model_test.cpp                 # Layout
  keyreg/tests/isam_physical_test.cpp              # kLength
  keyreg/tests/superfile_host_test.cpp             # DeleteFile (the Windows macro, undefined by a keyreg header)
  keyreg/tests/transforms_test.cpp                 # Bytes
  standins/archivers/codec/static_huffman_encode.cpp # kNC
  standins/cy32/tests/long_path_test.cpp           # Result
  standins/cy32/tests/uncompress_test.cpp          # Outcome
)

# project_targets(<dir> <out>): the compiled targets (libraries and executables) defined under
# <dir>, recursively; GoogleTest's own are left out.
function(project_targets dir out)
  set(found "")
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      list(APPEND found ${target})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    if(NOT subdir MATCHES "/googletest")
      project_targets(${subdir} sub)
      list(APPEND found ${sub})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# project_unity_apply(<dir>): every target defined under <dir> compiles in batches, the sources of
# PROJECT_UNITY_SEPARATE on their own. Call after all add_subdirectory() calls.
function(project_unity_apply dir)
  if(NOT PROJECT_UNITY)
    return()
  endif()
  set(separate "")
  foreach(path IN LISTS PROJECT_UNITY_SEPARATE)
    list(APPEND separate ${CMAKE_SOURCE_DIR}/${path})
  endforeach()
  project_targets(${dir} targets)
  foreach(target IN LISTS targets)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON
      UNITY_BUILD_BATCH_SIZE ${PROJECT_UNITY_BATCH})
    # A test fixture in an anonymous namespace of a source that a batch includes is, to GCC, a
    # header's type of internal linkage: true of every batch's tests, and no fault.
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE path)
      if(path IN_LIST separate)
        set_source_files_properties(${path} TARGET_DIRECTORY ${target}
          PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endforeach()
endfunction()
