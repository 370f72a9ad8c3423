// The record engine: files of fixed-length or variable-length records and B-tree index files,
// addressed by small file numbers, with one process-wide engine instance. This header gathers the
// entry points of every layer; it is all the key/value tree (key_registry.h) and other callers
// include.
//
// Layers (keyreg/engine/), each calling only the ones below it:
//   kr_os.h         file primitives (the fault-injection point)   os_file.cpp
//   kr_instance.h   instance, error word, status log, allocator   engine_state.cpp, pools.cpp, utilities.cpp
//   kr_files.h      control blocks, headers, create, open, close  file_control.cpp, file_values.cpp
//   kr_pages.h      positioned I/O, data page cache               page_cache.cpp
//   kr_nodes.h      index node cache and node entries             node_cache.cpp, node_entries.cpp
//   kr_keys.h       B-tree key operations                         index_keys.cpp, index_scan.cpp, key_dump.cpp
//   kr_records.h    fixed- and variable-length records            fixed_records.cpp, var_records.cpp
//   kr_resources.h  resources and file definitions                resources.cpp
//   kr_transforms.h key segment transforms (pure functions)       transforms.cpp
//   kr_isam.h       ISAM sets: records with all their keys         isam.cpp
// The byte layout of the files is documented in kr_format.h and docs/keyreg-format.md; the shared
// in-memory structures and the internal-failure numbers are in kr_int.h.
//
// Convention: every operation clears the engine error code on entry, sets it on failure and
// returns it; operations that return a record position or a length return 0 on failure. The
// error code and the runtime library's error number of the last failing system call stay
// readable through EngineError() and SystemError().
#pragma once

#include "kr_errors.h"
#include "kr_files.h"
#include "kr_instance.h"
#include "kr_isam.h"
#include "kr_keys.h"
#include "kr_records.h"
#include "kr_resources.h"
#include "kr_transforms.h"
