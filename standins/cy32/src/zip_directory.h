// Opening a zip archive: the end record, the zip64 records, split sets, bytes in front of
// the zip data, and the central directory read entry by entry.
//
// Nothing read from the file is trusted: every length is checked against what is really
// there, counts never size an allocation, and a directory that ends early or holds a bad
// signature ends the walk with CY_BAD_ARCHIVE (or CY_UNEXPECTED_END when a volume is
// missing).
//
// Bytes in front of the zip data (a self-extractor stub joined with "cat stub a.zip") shift
// every offset the archive stores. When the central directory is not where the end record
// says but exactly that many bytes later, the shift is applied to all offsets and the open
// reports CY_WARNING; an executable whose zip directory cannot be found either way gives
// CY_ZIP_IN_EXE.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "reporter.h"
#include "volume_set.h"

namespace cy32 {

struct ZipEntry {
    std::vector<uint8_t> record;  // central header without its signature: 42 bytes, name, extra, comment
    std::string stored_name;      // the name's bytes as stored
    std::string name;             // ANSI
    int host = 0;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint16_t dos_time = 0;
    uint16_t dos_date = 0;
    uint32_t crc = 0;
    uint64_t csize = 0;
    uint64_t usize = 0;
    uint32_t disk = 0;
    uint64_t local_offset = 0;
    uint32_t external = 0;
    FILETIME mtime{};             // UTC; zero when the archive gives no valid time

    bool is_folder() const;
    bool encrypted() const;
    // FILE_ATTRIBUTE_READONLY / _HIDDEN / _SYSTEM that the entry asks for.
    DWORD attributes() const;
    uint32_t dos_datetime() const { return static_cast<uint32_t>(dos_date) << 16 | dos_time; }
};

// Entries that claim another entry's bytes. An entry's true extent is its local header, the
// name and extra field that header gives, and its compressed data; two extents that overlap
// mean a damaged directory (a flipped size) or a zip bomb (entries sharing data). The entry
// to blame is the one whose extent reaches into another entry's local header (or that shares
// its header with another): the entry whose header is there is intact as far as this check
// can tell. Entries whose local header is missing or names another entry are left out: they
// are refused on their own when they are visited. Reads every local header through
// `archive`. Returns, for each entry, the index of an entry it overlaps, or kNoOverlap.
const size_t kNoOverlap = static_cast<size_t>(-1);
class ZipArchive;
std::vector<size_t> find_overlaps(ZipArchive &archive, const std::vector<ZipEntry> &entries);

// Whether the name in an entry's local header is the one the central directory gives ('/'
// and '\' count as the same). A disagreement means the directory does not describe the data.
bool local_name_agrees(const ZipEntry &entry, const std::string &local_name);

class ZipArchive {
public:
    explicit ZipArchive(Reporter &reporter) : m_volumes(reporter) {}

    // Returns CY_OK, CY_WARNING (prefix bytes before the zip data, detail says how many) or a
    // failure code with `detail` for the log.
    int open(const std::string &path, std::string &detail);

    // The end record without its signature (18 bytes; zip64 values put in where they fit).
    const uint8_t *end_record() const { return m_end; }
    const std::string &comment() const { return m_comment; }
    uint64_t entry_count() const { return m_entries; }

    // Calls `each` for every central-directory entry in order until it returns false.
    // Returns CY_OK, or CY_BAD_ARCHIVE / CY_UNEXPECTED_END with `detail`.
    int read_directory(const std::function<bool(ZipEntry &)> &each, std::string &detail);

    // Where the entry's local header starts.
    uint64_t local_header_position(const ZipEntry &entry) const;

    VolumeSet &volumes() { return m_volumes; }

private:
    int find_end_record(InFile &file, uint64_t &end_pos, std::string &detail);
    int read_zip64_end(InFile &file, uint64_t end_pos, std::string &detail);
    bool central_signature_at(uint32_t disk, uint64_t offset);
    bool first_local_header_at(int64_t shift);
    bool parse_entry(const uint8_t *fixed, BufferedReader &reader, ZipEntry &entry);

    VolumeSet m_volumes;
    uint8_t m_end[18] = {};
    std::string m_comment;
    uint64_t m_entries = 0;
    uint32_t m_cd_disk = 0;
    uint64_t m_cd_offset = 0;
    uint64_t m_cd_size = 0;
    uint64_t m_cd_end = 0;        // where the directory should end in the last file (single-file archives)
    int64_t m_shift = 0;          // bytes in front of the zip data
    bool m_zip64 = false;
};

}  // namespace cy32
