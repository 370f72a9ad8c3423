// The record layer: records of fixed-length data files (fixed_records.cpp) and variable-length
// records of a data file (var_records.cpp): handing out space (the deleted-record chain, the
// free-space index), writing, reading and freeing it.
#pragma once

#include <cstdint>

#include "kr_errors.h"

namespace kr {

struct FileControl;

// ---- Engine entry points ----

// Records of a fixed-length data file (48 for another file). A new record takes the head of the
// deleted-record chain (its links are checked: 31 for a bad one), else the file grows by one
// record; it is zero-filled and counted active. Positions: 29 for 0, 30 off the record grid or
// beyond the logical end; 33 no buffer; releasing a record already released is 32.
uint32_t NewFixedRecord(int file);
int ReleaseFixedRecord(int file, uint32_t position);
int ReadFixedRecord(int file, uint32_t position, void* buffer, uint32_t bufferLength);
int WriteFixedRecord(int file, uint32_t position, const void* buffer);
long ActiveRecordCount(int file);   // -1 with the error set

// New space for a record of length bytes: its position, or 0 with the error set.
uint32_t NewVariableRecord(int file, uint32_t length);
int WriteVariableRecord(int file, uint32_t position, const void* buffer, uint32_t length);
// Reads the record's used bytes into buffer: 0, or 29 position 0, 33 no buffer, 158 not a record
// in use, 153 longer than the buffer, 154 nothing written yet.
int ReadVariableRecord(int file, uint32_t position, void* buffer, uint32_t bufferLength);
int ReleaseVariableRecord(int file, uint32_t position);
uint32_t VariableRecordLength(int file, uint32_t position);

// ---- For the layers above, inside the engine ----

// WriteVariableRecord; without giveBackSlack the record keeps all its space (no slack split off),
// so that a longer record written there again fits: the ISAM rewrite's undo.
int WriteVariableRecordEx(int file, uint32_t position, const void* buffer, uint32_t length, bool giveBackSlack);

// Gives the piece at position back as free space, merged with a free piece that follows it, and
// enters it into the free-space index. internalRest: the piece is slack split off by a write
// (its free mark is expected). 0 or the error (158 not a record here, 146 refused). A failure
// is taken back (a failed write may have left its change in the cache); *kept, when given, says
// whether it was: the piece is as it was and not in the free-space index. When it is false the
// piece may be free, and nothing may lead to it any more.
int ReleaseSpace(FileControl* fc, uint32_t position, bool internalRest, bool* kept = nullptr);
// ReleaseFixedRecord and ReleaseVariableRecord with the same *kept.
int ReleaseFixedRecordEx(int file, uint32_t position, bool* kept);
int ReleaseVariableRecordEx(int file, uint32_t position, bool* kept);
// Puts the fixed-length record at position on the deleted-record chain (not counted as active:
// the resources' records). 0 or the error; a failed write of the record's link is taken back
// (*kept as above).
int ChainFixedRecord(FileControl* fc, uint32_t position, bool* kept = nullptr);

}  // namespace kr
