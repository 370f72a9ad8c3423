// The output side of the zip writer: one temporary file, or the parts of a spanned set.
//
// Single: everything goes to one exclusively created temporary (cyXXXXXX.tmp); the caller
// puts it in place once it is closed.
//
// Spanned: the archive is cut into parts of at most the volume size, named as Info-ZIP's
// split archives are (name.z01, name.z02, ..., and the last part under the archive's own
// name), so that `zip -s 0` joins them and our own reader (VolumeSet) reads them:
//
//   part 1:  08074b50 | local header | data ...        (the split signature, 4 bytes)
//   part 2:  ... data | local header | data ...
//   last:    ... data | central records | end record   (end record never split)
//
// Offsets in the records are relative to the start of their part, and the disk numbers
// count parts from 0. Records (write_record: local and central headers, the end record) never
// straddle two parts; file data (write_data) runs on into the next. A set that ends up in a
// single part gets the one-segment marker 30304b50 ("PK00") instead of the split signature,
// so that it is a plain archive whose offsets stay as written.
//
// Each part is written to a temporary beside the archive and renamed when it is full, before
// the next disk is asked for (on removable disks the part must be complete before the disk
// leaves the drive); the last part replaces the archive in finish(). A "stop" answer, a
// failure or abandon() deletes every part this run wrote; the old archive stays as it was.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "win_file.h"

namespace cy32 {

// Where a record landed: its part (disk, from 0) and its offset inside that part.
struct WritePos {
    uint32_t disk = 0;
    uint64_t offset = 0;
};

// Creates a new, exclusive file in `dir`; the name is tried again when it is taken.
bool create_temp(OutFile &out, const std::string &dir, std::string &path);

class VolumeWriter {
public:
    enum class DiskAnswer { go_on, wipe, stop };
    // Asked before each part after the first: `disk` counts from 1 (2 for the second part).
    using NextDisk = std::function<DiskAnswer(uint32_t disk)>;

    // Parts beyond this many could not be read back (VolumeSet's limit).
    static constexpr uint32_t kMaxParts = 999;
    // The smallest part the zip format allows for split archives.
    static constexpr uint64_t kMinVolume = 64 * 1024;

    VolumeWriter() = default;
    ~VolumeWriter() { abandon(); }
    VolumeWriter(const VolumeWriter &) = delete;
    VolumeWriter &operator=(const VolumeWriter &) = delete;

    bool open_single(const std::string &dir);
    // `volume_size` 0: each part takes the free space of its disk when it starts. With
    // `wipe`, stale parts of an earlier set of the same name are deleted first.
    bool open_spanned(const std::string &archive, uint64_t volume_size, bool wipe, NextDisk next_disk);
    bool spanned() const { return m_spanned; }
    // The temporary of a single output.
    const std::string &temp_path() const { return m_temp; }

    // A record kept whole inside one part; `at` gets where it starts.
    bool write_record(const void *data, size_t n, WritePos *at = nullptr);
    // Bytes that may run on into the next part.
    bool write_data(const void *data, size_t n);
    // Starts the next part now unless `n` more bytes fit in this one.
    bool make_room(size_t n);
    WritePos position() const;
    uint32_t parts() const { return m_disk + 1; }
    // Drops everything from `pos` on; only inside the part being written.
    bool can_truncate_to(const WritePos &pos) const { return is_open() && pos.disk == m_disk; }
    bool truncate_to(const WritePos &pos);

    // Closes the output. Spanned: the last part replaces the archive and the set is kept.
    // Single: the temporary is closed and stays the caller's until release().
    bool finish();
    // The output is the caller's for good: nothing is deleted any more.
    void release();
    // Deletes everything written (parts, temporary).
    void abandon();

    int error_code() const { return m_code; }
    const std::string &error_text() const { return m_text; }

private:
    bool is_open() const { return m_out.is_open(); }
    bool fail(int code, const std::string &text);
    bool fail_write();
    bool start_part();
    bool next_part();
    uint64_t room() const;
    std::string part_name(uint32_t disk) const;
    void delete_stale_parts(uint32_t from_disk);

    OutFile m_out;
    std::string m_temp;            // the file being written
    std::string m_dir;             // folder of the output
    std::string m_archive;         // spanned: the archive's full name
    bool m_spanned = false;
    bool m_kept = false;           // finished and released (or renamed into place)
    uint64_t m_volume = 0;         // 0: the disk's free space
    uint64_t m_limit = 0;          // size of the part being written
    uint32_t m_disk = 0;
    NextDisk m_next_disk;
    std::vector<std::string> m_parts;  // full parts already renamed
    int m_code = 0;
    std::string m_text;
};

}  // namespace cy32
