/* LHA.EXE stand-in: add (a), update (u), freshen (f), move (m) and delete (d) through the shared
 * update road, with level-2 headers:
 *    0  2  header length            15  4  time (Unix seconds)
 *    2  5  method "-lh5-"/"-lh0-"   19  1  0x20
 *    7  4  packed size              20  1  level 2
 *   11  4  original size            21  2  data CRC-16
 *                                   23  1  OS id 'M'
 *                                   24  2  size of the first extended header
 *   extended headers (size of this one, type, data; the last size 0): 0x00 header CRC-16,
 *   0x01 file name, 0x02 folder (0xFF separators, one at the end), 0x40 DOS attributes. A
 *   header whose length is a multiple of 256 gets one more byte (its first byte 0 would end the
 *   archive). */
#include "lha.h"

#include "archive_update.h"

namespace {

void put_extended(std::string &s, unsigned char type, const std::string &data)
{
    put16(s, unsigned(data.size() + 3));
    s += char(type);
    s += data;
}

uint32_t unix_time_of(const FILETIME &ft)
{
    uint64_t seconds = (uint64_t(ft.dwHighDateTime) << 32 | ft.dwLowDateTime) / 10000000ull;
    return seconds > 11644473600ull ? uint32_t(seconds - 11644473600ull) : 0;
}

std::string level2_header(const input_file &f, const data_written &d)
{
    std::string folder, name = f.entry_name;
    size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos) {
        folder = name.substr(0, slash + 1);
        name.erase(0, slash + 1);
        for (char &c : folder)
            if (c == '\\' || c == '/')
                c = char(0xFF);
    }
    std::string h;
    put16(h, 0);   /* the length, below */
    h += d.stored ? "-lh0-" : "-lh5-";
    put32(h, uint32_t(d.packed));
    put32(h, uint32_t(f.size));
    put32(h, unix_time_of(f.written));
    h += char(0x20);
    h += char(2);
    put16(h, d.crc16);
    h += 'M';
    size_t crc_at = h.size() + 3;
    put_extended(h, 0x00, std::string(2, '\0'));
    put_extended(h, 0x01, name);
    if (!folder.empty())
        put_extended(h, 0x02, folder);
    std::string attr;
    put16(attr, f.attributes & 0x27);
    put_extended(h, 0x40, attr);
    put16(h, 0);
    if ((h.size() & 0xFF) == 0)
        h += '\0';
    h[0] = char(h.size() & 0xFF);
    h[1] = char(h.size() >> 8);
    uint16_t crc = crc16_update(0, reinterpret_cast<const unsigned char *>(h.data()), h.size());
    h[crc_at] = char(crc & 0xFF);
    h[crc_at + 1] = char(crc >> 8);
    return h;
}

bool no_prologue(byte_source *, const std::string &, std::string *out)
{
    out->clear();
    return true;
}

const archive_format kLzh = {2, method_lh5, level2_header, no_prologue, "\0", 1};

int exit_code(update_status s)
{
    switch (s) {
    case update_done: return lha_ok;
    case update_nothing_matched: return lha_not_processed;
    case update_cannot_open: return lha_fatal;
    case update_file_failed: return lha_not_processed;
    case update_write_failed: return lha_temp_failed;
    }
    return lha_fatal;
}

}  // namespace

int lha_add(const lha_command &c)
{
    std::vector<std::string> unmatched;
    std::vector<input_file> files = collect_inputs(c.names, c.folder, c.recurse, c.paths, &unmatched);
    for (const std::string &u : unmatched)
        say("%s: no such file", u.c_str());
    int status = exit_code(update_archive(kLzh, c.command, c.archive, files));
    return status == lha_ok && !unmatched.empty() ? lha_not_processed : status;
}

int lha_delete(const lha_command &c)
{
    return exit_code(delete_entries(kLzh, c.archive, c.names, c.full_match));
}
