// The file layer: control blocks of file numbers, file headers, the update mark, extending a
// file, the handle economy (file_control.cpp), per-file values, deletion and temporary names
// (file_values.cpp). Create, open and close sit on top of every layer (they set up the free-space
// index and the resources); the control-block functions below them are used by every layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "kr_errors.h"

// The engine's DeleteFile shares its name with a macro of the Windows headers; a file that
// includes this header calls the Windows function by its A name.
#ifdef DeleteFile
#undef DeleteFile
#endif

namespace kr {

struct FileControl;
struct KeyLayout;
struct Index;

// File modes.
enum FileMode : int {
    kFileShared = 1,
    kFilePermanent = 2,
    kFileVariable = 4,
    kFileReadOnly = 8,
    kFileWriteThrough = 64,
    kFileNoResources = 0x800,
    kFileIgnoreMark = 0x4000,
};

// File types (header byte 2).
enum FileType : int { kFixedData = 0, kIndexFile = 1, kVariableData = 2 };

// ---- Engine entry points ----

// Create a new file under a free file number (22, 46), refusing an existing file (19). Record
// length 1..65535 and an extension size up to 16 MiB (11 otherwise); an index's key definition
// gives 45, 52 or 20; members 0..31 (23), whose numbers follow the host's.
int CreateDataFile(int file, const char* name, int recordLength, uint32_t extensionSize, int mode);
int CreateIndexFile(int file, const char* name, int keyLength, int keyType, int duplicates,
                    int members, uint32_t extensionSize, int mode);
int CreateIndexMember(int hostFile, int keyLength, int keyType, int duplicates, int member);
// Creates a superfile host: a variable-length data file (header flag bit 1) whose pieces carry the
// 18-byte header on an 8-byte grid, with its member directory bound to file + 1 (22, 46 when that
// number cannot be taken). Opening a host binds its directory the same way; it closes with the
// host, and adding a key to it needs AddKeyEx bit 16 (415).
int CreateSuperfileHost(int file, const char* name, int recordLength, uint32_t extensionSize, int mode);
// Opens an existing file with its header checks (docs/keyreg-format.md section 6); an index
// file's members open under the following numbers. A failed open leaves the numbers free.
int OpenFile(int file, const char* name, int mode);
// Writes the file's changes, clears the update mark when all reached the disk, frees the numbers.
int CloseFile(int file, int mode);
int FindFileByName(const char* name);   // file number of an open file of that name, -1 when none

long GetFileValue(int file, int selector);
int SetFileValue(int file, int selector, long value, int flags);
int SetFileMode(int file, int mode);
int GetFileName(int file, char* buffer, size_t size, int which);
int DeleteFile(int file);
int DeleteFileByName(const char* name);
// A temporary file name no file has, into name (size bytes). In the default engine mode the
// system's (os::TempName: 153 too small, 155 none); with kEngineOwnTempNames the caller's folder
// prefix in name followed by "T" and seven hexadecimal digits (153, 17 after five taken names).
int MakeTempName(char* name, size_t size);

// Copies three header values of an open file into the caller's record: its record length (an
// index's key length), its logical end (the host's for a member) and its serial counter.
int CopyHeaderValues(int file, uint32_t values[3]);

// A prepared control record: what CreateUnderRecord opens or creates.
struct FileRecord {
    const char* name = nullptr;
    int type = 2;                  // FileType: fixed data, index or variable data
    int recordLength = 0;          // an index's key length
    int keyType = 0, duplicates = 0, members = 0;   // index files
    uint32_t extensionSize = 0;
    int mode = 0;
};
// Opens the record's file when it exists (498 when mustBeNew), else creates it; when the create
// cannot make the file, it tries once more with the name's last character replaced by "A" (the
// record's name is not changed) and then gives 96. Argument errors of the create are returned.
int CreateUnderRecord(int file, const FileRecord& record, bool mustBeNew);

// Splits a name at the superfile member delimiter "!": the length of the host part before the
// first "!", 0 when the name has none or starts with one (a plain file); -1 when the member name is
// longer than 255 bytes. member receives the member name blank-filled to 255 bytes.
int SplitMemberName(const char* name, char member[255]);

// Takes back the OS handle of an open file that gave it up (38 when the file cannot be opened
// again); an access to such a file does the same implicitly, failing with 49.
int ReopenFile(int file);
// Positioned I/O of caller bytes (direction 0 read, 1 write, with the page layer's bits): length
// 0 means the file's record length (an index's key length), a negative length is 469, one of 4
// GiB or more 140. 0 or the error.
int ReadWriteRecord(int direction, int file, uint32_t position, void* buffer, int64_t length);
// Opens a stream with fopen's mode, giving up one of the engine's non-permanent handles after
// each failure while attempts remain (retries more); null when every attempt failed.
FILE* OpenStream(const char* path, const char* mode, int retries);

// Renames a member of an open superfile host: 62 the host is opened shared or read-only, 418 the
// new name is over 255 bytes, 67 no member of the old name, 2 the new name is taken; on failure the
// old entry stays. An open member keeps working under its new name.
int RenameMember(int hostFile, const char* oldMember, const char* newMember);

// ---- For the layers above, inside the engine ----

// Puts a control block back to free, closing its handle when it owns one.
void ReleaseBlock(FileControl* fc);
// Superfile members (superfile_members.cpp): create and open under file (its block taken and
// free; split from SplitMemberName), close, delete (every piece back to the host), the member's
// header written into its header record, and every open member of a host closed.
int CreateMember(int file, const char* name, int split, int recordLength, int mode);
// An index-file member, its nodes pieces of the host it owns. Further indexes it declares are
// reserved under the numbers after file (filled in by CreateIndexMember), their headers kept in
// the member's header record after its own; each index has its own free-node list.
int CreateIndexMemberFile(int file, const char* name, int split, int keyLength, int keyType, int duplicates,
                          int members, int mode);
int OpenMember(int file, const char* name, int split, int mode);
int CloseMember(FileControl* fc);
int DeleteMember(FileControl* fc);
// Writes a member's whole header record (its header and its indexes'); fc may be one of its indexes.
int WriteMemberHeader(FileControl* fc);
void CloseMembersOf(FileControl* host);

// The control block of an open file number; null with 22 (out of range), 26 (not open) or 410
// (no started instance).
FileControl* GetFileControl(int file);
// The block whose header holds a file's own values (caller values, mode, schema bytes): the
// member for a superfile member or one of its indexes, else the file's host (the index file of a
// member index, the file itself).
FileControl* HeaderOwner(FileControl* fc);
// Writes the host header and every member header directly (not through a cache). 0 or the I/O
// error; the dirty flags are cleared only on success.
int WriteFileHeader(FileControl* fc);
// Before a change: the write-permission test (54, 121), and on the first change after an open
// the update mark, written to the disk at once.
int MarkUpdated(FileControl* fc);
// The write-permission test alone: 0, 54 opened read-only, 121 flagged read-only.
int CheckWritable(FileControl* fc);
// Moves the logical end of fc's host on by length and returns the position of the new space (an
// index file's first node position at the least); with an extension size the physical file is
// grown by at least that much, zero-filled. 0 on failure (39 past 2 GiB, or the write's error).
uint32_t ExtendFile(FileControl* fc, uint32_t length);
// First node position of an index file: the headers rounded up to the node size.
uint32_t FirstNodePosition(const FileControl* host);
// Makes sure fc's host holds an OS handle, reopening one given up (49 when that fails).
int EnsureHandle(FileControl* fc);
// Closes the least recently used non-permanent handle (12 when there is none).
int GiveUpOneHandle();
// Marks fc's host as most recently used in the handle economy.
void TouchHandle(FileControl* fc);
// The node limits of an index: 0, 45 key length, 52 key type, 20 fewer than three entries fit.
int ComputeLayout(KeyLayout& lay, int keyLen, int keyType, int dups, uint32_t nodeSize);
// Binds ix to the file holding its header fields (fc) and its nodes (host), its current key cleared.
void SetupIndex(Index& ix, FileControl* fc, FileControl* host, uint8_t memberByte, const KeyLayout& lay, bool space);
// The header of a new index (format word, type, key length, key type, duplicates, blank pad).
void FillIndexHeader(uint8_t* h, int keyLen, int keyType, int dups, int memberNo, uint32_t nodeSize);

}  // namespace kr
