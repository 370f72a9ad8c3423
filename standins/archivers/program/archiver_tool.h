/* What the archiver stand-ins (LHA.EXE, ARJ.EXE, the ARC family) share: their arguments as a
 * DOS program sees them (OEM code page), list and response files, name patterns, the entries of
 * an archive as the header readers give them, and the one road by which an entry becomes a
 * file: a sanitised name below the target, written beside its final name, checked against its
 * CRC, and only then put in place of any file of that name. */
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "codec.h"
#include "archiver/ops/readers/readers.h"

/* The program's arguments in the OEM code page (as the batch file gave them), the program's
 * own name left out; blanks separate, double quotes group. Also makes the file functions take
 * OEM names, so that names from archives and list files reach the disk as a DOS program's do. */
std::vector<std::string> oem_arguments(void);

/* A list or response file's lines (CR LF or LF), blank lines left out; false when unreadable. */
bool read_list_file(const std::string &path, std::vector<std::string> *lines /* OUT */);

/* '*' and '?' against a name, without regard to case, '/' and '\' alike. */
bool wildcard_match(const char *pattern, const char *name);
/* The last component of a '/' or '\' path. */
std::string file_part(const std::string &path);
/* The text with every '/' made '\'. */
std::string backslashes(std::string s);

/* The entries of an archive (the header readers' rows) and what the walk said. */
struct archive_listing {
    std::vector<archive_row> rows;
    lister_result result;
};
/* type: 2 lzh, 3 arj, 4 arc. */
archive_listing list_entries(int type, byte_source &src);

/* How entries are written. */
struct extract_options {
    std::string folder;        /* target folder ("" the current one) */
    bool use_paths = true;     /* keep the entry's folders */
    bool overwrite = false;    /* replace a file that exists (else it is skipped) */
    std::string password;      /* ARJ: the garbled entries' password ("" none) */
};

enum entry_outcome {
    entry_done,
    entry_skipped,        /* exists and not to be overwritten */
    entry_bad_name,       /* the name reaches outside the target or is no file name */
    entry_damaged,        /* data or CRC wrong: nothing kept */
    entry_write_failed,
    entry_unsupported,    /* method or encryption this program does not handle */
};

/* Decodes one entry and checks its CRC (CRC-32 for ARJ, else CRC-16); with a sink null only
 * tests. A garbled ARJ entry is read with the password (unsupported without one). */
entry_outcome check_entry(byte_source &src, const archive_row &row, codec_method method, bool crc32,
                          byte_sink *sink, const std::string &password = std::string());
/* Writes one entry below the target: the sanitised name, its folders made, the data written to
 * a new file beside the final name, checked, and only then moved over any old file; the time
 * and attributes set. *written: the file's path. */
entry_outcome extract_entry(byte_source &src, const archive_row &row, codec_method method, bool crc32,
                            const extract_options &options, std::string *written /* OUT */);

/* A Win32 file as a byte_source for the readers and codecs (owns the handle). */
class archive_file {
public:
    archive_file() {}
    ~archive_file();
    archive_file(const archive_file &) = delete;
    archive_file &operator=(const archive_file &) = delete;
    bool open(const std::string &path);
    byte_source &source() { return *m_source; }
    void close();

private:
    HANDLE m_handle = INVALID_HANDLE_VALUE;
    file_source *m_source = nullptr;
};

/* Output to the console (standard output), a line at a time. */
void say(const char *format, ...);
