// The ISAM layer (isam.cpp): a data file and its indexes used as one set. Records are added,
// rewritten and deleted with all their keys, and read through any index; each index's key is
// built from the record by its segments (kr_transforms.h). Every operation clears, sets and
// returns the ISAM error, which stays readable with the file it concerns (IsamError,
// IsamErrorFile); the engine's own error stays in the engine error word.
#pragma once

#include <cstdint>
#include <vector>

#include "kr_errors.h"

namespace kr {

// A key segment: record offset (a schema field number for modes 12-15), length, segment mode.
struct IsamSegment {
    int offset = 0;
    int length = 0;
    int mode = 0;
};

// One index of a set: an open index file number (a host or a member), its segments (1-12) whose
// lengths add up to the key length (less the 4-byte position suffix of a duplicates index), and
// the null-key flag: a record whose built key is nothing but the empty byte gets no key.
// Segment modes the layer itself reads: 3, a serial-number segment (an added record gets the
// data file's new serial number there, little-endian, before its keys are built); 4 and 5, and a
// schema field (12-15) of a variable-length data file, variable segments: an index that has one
// pads a segment its record ends inside with the pad byte (the schema's, else a blank), where any
// other index cannot build its key from that record (445).
struct IsamIndexDef {
    int file = -1;
    bool nullKey = false;
    uint8_t empty = ' ';
    std::vector<IsamSegment> segments;
};

enum IsamRead : int {
    kIsamFirst, kIsamLast, kIsamNext, kIsamPrevious, kIsamEqual, kIsamGreater, kIsamGreaterOrEqual,
    kIsamLess, kIsamLessOrEqual,
};

// Reads in the data file's own order, not through an index: the first record, the record after
// the current one, or the current record again. Released records, free space, resources and the
// file's own index nodes are passed over. The record becomes current with every index's key.
// 100 no current record, 101 no further record, 114 the current record was deleted, 153 the
// buffer is too small, 158 a damaged piece header. In a superfile host, whose index nodes carry a
// record's header, a piece of a node's size is passed over when it is a node of the file's own
// free-space index or member directory (their nodes are walked once per read); a member reads
// only the pieces it owns.
enum IsamPhysical : int { kIsamPhysicalFirst, kIsamPhysicalNext, kIsamReread };
uint32_t ReadPhysical(int dataFile, IsamPhysical mode, void* buffer, uint32_t size, uint32_t* length);

// Sets up (or replaces) the set of an open data file: 107 more than 32 indexes, 109 a segment
// count outside 1-12, 115 segment lengths that do not make the key, 447 a segment past a
// fixed-length record or a schema field past the schema, or two serial-number segments that
// overlap, 48 a file that is not an index.
int DefineIsamSet(int dataFile, const std::vector<IsamIndexDef>& indexes);

// File sets from a binary descriptor (docs/keyreg-format.md section 9.5), the set's files under
// first and the numbers after it. Create: every file created, the set defined and the descriptor
// stored as definition 2 of the data file; on failure nothing stays (the files made are deleted).
// 195 a descriptor that ends early, holds a count out of range or a name without its NUL; 107
// more than 32 indexes; 109 a segment count outside 1-12; 22, 46 the numbers. Open: the data
// file by name, then the index files its descriptor names (432 when it has none). Delete: the
// open set of a data file closed and its files removed (56 a file opened shared or read-only,
// 432 the index files are not open as the descriptor says).
int CreateFileSet(int first, const void* descriptor, uint32_t length);
int OpenFileSet(int first, const char* dataName, int mode);
int DeleteFileSet(int dataFile);

// Adds a record (a fixed-length file takes its record length from the buffer, whose length, when
// not 0, must be at least that: 153 otherwise, also for a rewrite; its first byte may
// not be 0xFF or 0xFE, the marks of a released record and of a resource: 449; a variable-length
// record has at least one byte: 149, also for a rewrite; 445 a record too short for a key
// segment or a serial-number segment) and a key in every
// index; when an index refuses its key (2 duplicate), the keys added are removed and the record's
// space released, so nothing of it stays (105 when that undo fails). The record becomes current.
uint32_t AddRecord(int dataFile, const void* record, uint32_t length);
// Rewrites the current record (100 without one): only the keys that change are replaced (a unique
// key whose value stays while the record moves has its position replaced); on a failure every
// index and the record are put back (105 when that fails). A variable-length record rewritten in
// place gives its slack back only once every key is done, so the old record always fits again.
int RewriteRecord(int dataFile, const void* record, uint32_t length);
// Deletes the current record and its keys (100 without one); on a failure the keys come back.
int DeleteRecord(int dataFile);
// Reads through index number index (0-based in the set) by mode; keyValue holds the key value
// (without a duplicates suffix) for the keyed modes. The record's position, or 0: 101 no record
// for the key, 100 no current key for next/previous, 114 the record is deleted, 160 the record
// does not give back its key, 153 the buffer is too small, 27 the index leads into the file's
// header (a damaged entry). *length receives the record's length.
uint32_t ReadRecord(int dataFile, int index, IsamRead mode, const void* keyValue, void* buffer, uint32_t size,
                    uint32_t* length);
// The key value index builds from a record (0, or the building error); *isNull for a null key.
int BuildIsamKey(int dataFile, int index, const void* record, uint32_t length, void* key, bool* isNull);

int IsamError();
int IsamErrorFile();

// Contexts: numbered saved states (current record and current keys) of a data file's set.
// OpenIsamContext saves the current state under number (83 a negative number, 591 taken);
// SelectIsamContext keeps the current state in the selected context and loads number's (590 no
// such context); FreeIsamContext frees one (590; 592 the selected one), FreeIsamContexts all.
// Closing the file frees them with its set.
int OpenIsamContext(int dataFile, int number);
int SelectIsamContext(int dataFile, int number);
int FreeIsamContext(int dataFile, int number);
int FreeIsamContexts(int dataFile);

// Key-prefix sets: the current set is an index and up to 255 bytes its keys must start with (80
// for a bad index or a prefix longer than 255 or the key value; from the current record: 100
// without one). ReadInPrefixSet reads first, last, next or previous among those records only:
// 101 when there is none further (the current record then stays), 118 with no set, or for a
// step from a current record outside the set. SetUpPrefixSets makes room for count numbered
// sets, once (184 again, 185 no memory, 83 a count below 1); SelectPrefixSet keeps the current
// set under its number and makes number's current (83 a number outside the room set up; a
// number not used yet has no set). The current set is number 0 until another is selected.
int SetUpPrefixSets(int dataFile, int count);
int SetKeyPrefix(int dataFile, int index, const void* prefix, int length);
int SetKeyPrefixFromCurrent(int dataFile, int index, int length);
uint32_t ReadInPrefixSet(int dataFile, IsamRead mode, void* buffer, uint32_t size, uint32_t* length);
int SelectPrefixSet(int dataFile, int number);

// Batch reads: StartBatch lists the records whose key of index starts with the prefix (422 one
// runs already, 423 a bad index or a prefix over 255 bytes or the key value); ReadBatch fills
// the buffer with as many of them as fit, in key order (docs/keyreg-format.md 9.6: count, then
// position, length and bytes padded to 4 each; 421 no batch, 424 the next record does not fit an
// empty buffer, 425 every record was returned); EndBatch ends it (421). SetUpBatches makes room
// for count numbered batches, once (184, 185, 83 as for sets); SelectBatch keeps the current
// batch under its number and makes number's current (83 outside the room). 185 also when the
// list of a batch finds no memory. The current record is not moved.
int SetUpBatches(int dataFile, int count);
int StartBatch(int dataFile, int index, const void* prefix, int length);
int ReadBatch(int dataFile, void* buffer, uint32_t size, uint32_t* count);
int EndBatch(int dataFile);
int SelectBatch(int dataFile, int number);

// Starts the engine and opens (creating what is missing) the data files, index files and members
// a parameter file names, and defines each data file's ISAM set (docs/keyreg-format.md 9.7).
// Every field is a bounded word: names up to 255 characters, numbers within -32768..32767. 0, or
// the error of the line that failed, with the file number it concerns: 103 the first line, 104 /
// 182 too many files (76 or more / 73-75), 125 already started, 106 a data-file line, 107 more than
// 32 indexes, 111 an index line, 117 a member line, 108 a member number out of turn, 109 a segment
// count, 110 a segment line, 115 segment lengths, 180 / 181 / 183 a missing name, 195 the file
// ends early, 22 / 46 a file number out of range or in use; on a failure the engine is stopped
// again (files already opened are closed, files already created stay).
int StartFromParameterFile(const char* path);

}  // namespace kr
