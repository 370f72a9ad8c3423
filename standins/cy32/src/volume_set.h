// The files that hold one zip archive: the archive alone, or the volumes of a split set
// (name.z01 is disk 0, name.z02 disk 1, ..., name.zip the last disk, which holds the end
// record).
//
// Positions are (disk << 40 | offset). A read that runs past the end of a volume goes on at
// the start of the next one, so a reader can treat an entry that straddles volumes as one
// run of bytes. Volumes are opened when first touched; a missing one is asked for once
// (through the Reporter) and, if still missing, ends the read short with missing_volume()
// set.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "reporter.h"
#include "win_file.h"

namespace cy32 {

class VolumeSet : public ByteSource {
public:
    static uint64_t position(uint32_t disk, uint64_t offset) { return (static_cast<uint64_t>(disk) << 40) | offset; }

    explicit VolumeSet(Reporter &reporter) : m_reporter(reporter) {}

    // Opens the archive itself (the last disk of a set).
    bool open(const std::string &archive);
    InFile &archive_file() { return *m_last; }
    const std::string &archive_name() const { return m_archive; }

    // The disk number of the archive file; 0 unless the archive is the last of a split set.
    void set_last_disk(uint32_t disk) { m_last_disk = disk; }
    uint32_t last_disk() const { return m_last_disk; }

    size_t read_at(uint64_t pos, void *buffer, size_t n) override;

    bool missing_volume() const { return m_missing; }
    const std::string &missing_name() const { return m_missing_name; }

private:
    InFile *volume(uint32_t disk);
    std::string volume_name(uint32_t disk) const;

    Reporter &m_reporter;
    std::string m_archive;
    std::unique_ptr<InFile> m_last;
    uint32_t m_last_disk = 0;
    std::vector<std::unique_ptr<InFile>> m_volumes;  // index = disk; the last disk uses m_last
    std::vector<bool> m_asked;
    bool m_missing = false;
    std::string m_missing_name;
};

}  // namespace cy32
