/* Zip archives as the self-extractors read and make them: where the end record and the central
 * directory are, and the entries as archive rows (method "0" or "8" and so on, the data offset
 * taken from each entry's local header). Pure functions over a byte source, fuzzed natively.
 *
 * Bytes in front of the zip data (a program stub) may or may not be counted in the offsets the
 * archive stores: the central directory is looked for where the end record says and, failing
 * that, right before the end record; the difference is `shift`, added to every stored offset. */
#pragma once

#include "codec.h"

struct zip_layout {
    uint64_t end_record = 0;     /* offset of the end record ("PK\5\6") */
    uint64_t directory = 0;      /* where the central directory really starts */
    uint64_t directory_size = 0;
    uint64_t shift = 0;          /* real offset - stored offset */
    uint64_t entries = 0;        /* as the end record counts them */
    bool zip64 = false;          /* the zip64 end records are used */
    bool spanned = false;        /* the archive says it spans disks */
};

/* Finds the end record (its comment must end at the end of the source) and the directory.
 * False when src is no zip this reader can walk. */
bool zip_find_layout(byte_source &src, zip_layout *out /* OUT */);

/* Every central directory entry as a row: name as stored (name_is_oem for the DOS-family hosts
 * without the UTF-8 flag), sizes, CRC-32, DOS time, folder flag, encrypted flag, DOS attributes,
 * data_offset after the local header, header_offset at the central header. A bad signature, an
 * offset or length outside the source, or a spanned archive fails the listing. */
lister_result list_zip(byte_source &src, const lister_io &io);

/* Offset of the 4-byte local header offset inside a central directory entry. */
const unsigned kZipCentralLocalOffset = 42;
/* Offset of the 4-byte central directory offset inside the end record. */
const unsigned kZipEndDirectoryOffset = 16;
