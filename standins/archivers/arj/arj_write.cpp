/* ARJ.EXE stand-in: add (a), update (u), freshen (f), move (m) and delete (d) through the shared
 * update road. An archive that exists keeps its main header as it is; a new one gets one naming
 * it. Every added file gets a header of the layout arj_lister.cpp draws: first-header size 30,
 * version 6 (2.50), host MS-DOS, flag 0x10 ('/' separators), method 1 or 0 (stored when method 1
 * does not shrink it), DOS time, sizes, CRC-32, the offset of the file's name within the path,
 * the DOS attributes; then the name, an empty comment, the header's CRC-32 and no extended
 * header. The archive ends with a header of size 0. */
#include "arj.h"

#include "archive_update.h"

namespace {

const unsigned kFirstSize = 30;

uint32_t dos_stamp(const FILETIME &utc)
{
    FILETIME local;
    WORD date = 0, time = 0;
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToDosDateTime(&local, &date, &time))
        return 0x00210000;   /* 1980-01-01 */
    return uint32_t(date) << 16 | time;
}

/* 0xEA60, the basic header's size, the basic header, its CRC-32, no extended header. */
std::string wrap_basic(const std::string &basic)
{
    std::string h;
    put16(h, 0xEA60);
    put16(h, unsigned(basic.size()));
    h += basic;
    uint32_t crc = crc32_update(0xFFFFFFFFu, reinterpret_cast<const unsigned char *>(basic.data()), basic.size());
    put32(h, crc ^ 0xFFFFFFFFu);
    put16(h, 0);
    return h;
}

std::string basic_fields(unsigned char method, unsigned char type, uint32_t stamp, uint32_t packed,
                         uint32_t original, uint32_t crc, unsigned name_offset, unsigned mode)
{
    std::string b;
    b += char(kFirstSize);
    b += char(6);      /* version 2.50 */
    b += char(1);      /* needed to extract */
    b += char(0);      /* MS-DOS */
    b += char(0x10);   /* '/' separators */
    b += char(method);
    b += char(type);
    b += char(0);
    put32(b, stamp);
    put32(b, packed);
    put32(b, original);
    put32(b, crc);
    put16(b, name_offset);
    put16(b, mode);
    put16(b, 0);
    return b;
}

std::string file_header(const input_file &f, const data_written &d)
{
    std::string name = f.entry_name;
    for (char &c : name)
        if (c == '\\')
            c = '/';
    size_t slash = name.rfind('/');
    unsigned name_offset = slash == std::string::npos ? 0 : unsigned(slash + 1);
    std::string b = basic_fields(d.stored ? 0 : 1, 0, dos_stamp(f.written), uint32_t(d.packed), uint32_t(f.size),
                                 d.crc32, name_offset, f.attributes & 0x27);
    b += name;
    b += '\0';
    b += '\0';   /* no comment */
    return wrap_basic(b);
}

/* The old archive's main header with its extended headers, or a new one. */
bool main_header(byte_source *old, const std::string &archive, std::string *out)
{
    if (!old) {
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        std::string b = basic_fields(0, 2, dos_stamp(now), dos_stamp(now), 0, 0, 0, 0);
        b += file_part(archive);
        b += '\0';
        b += '\0';
        *out = wrap_basic(b);
        return true;
    }
    uint64_t at;
    if (!arj_find_main_header(*old, 0, &at))
        return false;
    unsigned char head[4];
    if (!read_exact(*old, at, head, 4))
        return false;
    uint64_t end = at + 4 + (head[2] | head[3] << 8) + 4;
    for (;;) {
        unsigned char ext[2];
        if (!read_exact(*old, end, ext, 2))
            return false;
        end += 2;
        unsigned size = ext[0] | ext[1] << 8;
        if (!size)
            break;
        end += size + 4;
    }
    if (end > old->size())
        return false;
    out->assign(size_t(end - at), '\0');
    return read_exact(*old, at, &(*out)[0], out->size());
}

const archive_format kArj = {3, method_arj, file_header, main_header, "\x60\xEA\0\0", 4};

int exit_code(update_status s)
{
    switch (s) {
    case update_done: return arj_ok;
    case update_nothing_matched: return arj_warning;
    case update_cannot_open: return arj_not_arj;
    case update_file_failed: return arj_cannot_open;
    case update_write_failed: return arj_write_error;
    }
    return arj_fatal;
}

}  // namespace

int arj_add(const arj_command &c)
{
    if (!c.password.empty()) {
        say("Garbled (password) entries are not written by this ARJ");
        return arj_user_error;
    }
    std::vector<std::string> unmatched;
    std::string base = c.paths == arj_paths_below_base ? c.folder : std::string();
    std::vector<std::string> specs = c.names;
    if (c.paths != arj_paths_below_base && !c.folder.empty())
        for (std::string &s : specs)
            if (s.find(':') == std::string::npos && s[0] != '\\')
                s = c.folder + s;
    std::vector<input_file> files =
        collect_inputs(specs, base, c.recurse, c.paths != arj_no_paths, &unmatched);
    for (const std::string &u : unmatched)
        say("%s: no such file", u.c_str());
    int status = exit_code(update_archive(kArj, c.command, c.archive, files));
    return status == arj_ok && !unmatched.empty() ? arj_warning : status;
}

int arj_delete(const arj_command &c)
{
    return exit_code(delete_entries(kArj, c.archive, c.names, c.full_match));
}
