// The page layer: positioned I/O above the file primitives and the data page cache
// (page_cache.cpp). Used by the records and resources of data files, by the node cache for its
// direct node I/O and by the file layer for headers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kr_int.h"

namespace kr {

// Direction bits of ReadWriteBlock.
enum : int { kRead = 0, kWrite = 1, kBypass = 16, kWriteThrough = 32 };

// Reads or writes length bytes at position of fc's host: data files through the page cache
// (which writes back only the bytes written through it), index files and kBypass requests
// directly. A read must be satisfied in full (36 otherwise). 0 or the error code.
int ReadWriteBlock(int direction, FileControl* fc, uint32_t position, void* buffer, uint32_t length);
// Writes every dirty page of fc's host; without keep the pages are forgotten too. The first
// error met (every page is still tried).
int FlushFilePages(FileControl* fc, bool keep);
// Forgets every page of host without writing it: its control block is being freed, and the next
// file opened under it must not see (or receive) this file's bytes.
void DropFilePages(const FileControl* host);
// Uncached I/O through the primitives, reopening a handle given up; *got receives the bytes read
// (short at the end of the file). 0, 35, 36, 37 or 49.
int DirectRead(FileControl* fc, uint32_t position, void* buffer, uint32_t length, size_t* got);
int DirectWrite(FileControl* fc, uint32_t position, const void* buffer, uint32_t length);
// Build and free the instance's page buffers (start and stop).
int SetupPages(EngineState* st, int count);   // 82 when memory runs out; TeardownPages frees what was made
void TeardownPages(EngineState* st);

}  // namespace kr
