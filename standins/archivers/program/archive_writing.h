/* Writing archives for the archiver stand-ins: the files to add as the command names them, and
 * the new archive written beside the old one, its new entries tested, and only then put in the
 * old one's place (or the old one removed when nothing is left in it). */
#pragma once

#include "archiver_tool.h"

/* One file to add. */
struct input_file {
    std::string path;          /* on disk */
    std::string entry_name;    /* in the archive, '\' separated */
    FILETIME written = {};
    DWORD attributes = 0;
    uint64_t size = 0;
};

/* The files the command-line names give: each name a file, a folder (its files) or a wildcard
 * pattern, taken relative to base (when set and the name is relative); with recurse a pattern
 * also matches in subfolders. Entry names: with keep_paths the path below base (or below the
 * current folder, else the path without its drive), otherwise the file's name alone. Names that
 * matched nothing are listed in *unmatched. */
std::vector<input_file> collect_inputs(const std::vector<std::string> &specs, const std::string &base, bool recurse,
                                       bool keep_paths, std::vector<std::string> *unmatched /* OUT */);

/* An entry name with case and separators folded; two names are the same entry when these are equal. */
std::string folded_name(const std::string &name);
bool same_entry_name(const std::string &a, const std::string &b);
/* The time of an archive entry as a file time (false when it has none). */
bool entry_file_time(const archive_row &row, FILETIME *out /* OUT */);

/* The new archive, written to a file beside the old one's name. */
class archive_writer : public byte_sink {
public:
    ~archive_writer();
    bool create(const std::string &archive);
    bool put(const unsigned char *data, size_t n) override;
    bool put(const std::string &bytes) { return put(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size()); }
    uint64_t position() const { return m_position; }
    /* Overwrites bytes already written (a header whose sizes are known now). */
    bool patch(uint64_t at, const std::string &bytes);
    /* Drops what was written after `at`. */
    bool truncate(uint64_t at);
    /* Copies bytes of another source (entries kept from the old archive). */
    bool copy(byte_source &src, uint64_t offset, uint64_t n);
    /* Closes the file and reads it back for testing. */
    const std::string &path() const { return m_temp; }
    bool close();
    /* Puts the new archive in the old one's place; false (the old one kept) when it cannot. */
    bool commit();
    /* Removes the new archive (the old one stays). */
    void discard();

private:
    std::string m_archive, m_temp;
    HANDLE m_handle = INVALID_HANDLE_VALUE;
    uint64_t m_position = 0;
};

/* How one file's data is written: the compressed method and its stored fallback, their
 * names as the format's header gives them. */
struct data_written {
    bool stored = false;
    uint64_t packed = 0;
    uint16_t crc16 = 0;
    uint32_t crc32 = 0;
};
/* Writes a file's data with `method`, stored instead when that does not make it smaller. False
 * when the file cannot be read or the archive written. */
bool write_file_data(archive_writer &w, const input_file &file, codec_method method, data_written *out /* OUT */);

/* After writing: every entry named in `fresh` decodes to its CRC in the new archive. */
bool test_new_entries(int type, const std::string &path, const std::vector<std::string> &fresh);
