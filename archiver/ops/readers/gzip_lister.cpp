/* gzip and Unix compress lister: one row, named from the stored name or from the archive's own
 * name.
 *
 *   0  2  1F 8B (gzip; 1F 9E old gzip); 1F 9D compress has no header fields
 *   2  1  method (8 = deflate)
 *   3  1  flags: 0x02 multi-part, 0x04 extra field, 0x08 name, 0x10 comment, 0x20 encrypted,
 *         0x40 and up reserved
 *   4  4  modification time (seconds since 1970; 0 = none)
 *   8  2  extra flags, OS
 *  10     extra field (2 length + data), name (to NUL), comment (to NUL)
 */
#include "reader_util.h"

#include <cstring>
#include <string>

namespace gzip_header {
const int fixed = 10;
const int method = 2, flags = 3, mtime = 4;
const unsigned method_deflate = 8;
const unsigned flag_multipart = 0x02, flag_extra = 0x04, flag_name = 0x08, flag_comment = 0x10,
               flag_encrypted = 0x20, flag_reserved = 0x40;
const size_t max_name = 260;
}  // namespace gzip_header

namespace {

bool ieq(const std::string &a, const char *b)
{
    return ascii_icmp(a.c_str(), b) == 0;
}

}  // namespace

/**********************************************************************
 * gzip_name_from_archive
 *
 * The entry name of a gzip or compress file without a stored name, from the archive's own
 * name: "tgz"/"taz" give base.tar; "gz"/"z" give the base when it holds a '.'; an extension
 * not ending in 'z' is kept. Otherwise *ask is set and the result is the proposal to ask with.
 */
std::string gzip_name_from_archive(const char *archive_name, bool *ask)
{
    std::string last = last_component(archive_name);
    size_t dot = last.rfind('.');
    std::string base = dot == std::string::npos ? last : last.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : last.substr(dot + 1);
    *ask = false;
    if (ieq(ext, "tgz") || ieq(ext, "taz"))
        return base + ".tar";
    bool ends_z = !ext.empty() && (ext.back() == 'z' || ext.back() == 'Z');
    if (ieq(ext, "gz") || ieq(ext, "z")) {
        if (base.find('.') != std::string::npos)
            return base;
        *ask = true;
        return base + ".";
    }
    if (dot == std::string::npos)
        return base;
    if (!ends_z)
        return base + "." + ext;
    *ask = true;
    if (ext.size() == 3 && ascii_icmp(ext.c_str() + 1, "gz") == 0)
        return base + "." + ext[0] + ".";
    return base + "." + ext.substr(0, ext.size() - 1) + ".";
}

lister_result list_gzip(byte_source &src, const lister_io &io)
{
    namespace h = gzip_header;
    lister_result r;
    archive_row row;
    row.packed = static_cast<int64_t>(src.size());
    row.time_kind = row_time_archive;
    unsigned char hdr[h::fixed];
    int64_t got = src.read_at(0, hdr, h::fixed);
    bool gzip = got >= 2 && hdr[0] == 0x1F && (hdr[1] == 0x8B || hdr[1] == 0x9E);
    bool have_name = false;
    if (gzip) {
        if (got < h::fixed)
            return lister_fail(r, MSG_INVALID_DIRECTORY);
        unsigned flags = hdr[h::flags];
        if (hdr[h::method] != h::method_deflate)
            return lister_fail(r, MSG_GZIP_METHOD);
        if (flags & h::flag_encrypted)
            return lister_fail(r, MSG_GZIP_ENCRYPTED);
        if (flags & h::flag_multipart)
            return lister_fail(r, MSG_GZIP_MULTIPART);
        if (flags >= h::flag_reserved)
            return lister_fail(r, MSG_GZIP_RESERVED);
        uint32_t mtime = get_le32(hdr + h::mtime);
        if (mtime) {
            row.time_kind = row_time_unix;
            row.unix_time = mtime;
        }
        uint64_t at = h::fixed;
        if (flags & h::flag_extra) {
            unsigned char len[2];
            if (!read_exact(src, at, len, 2))
                return lister_fail(r, MSG_INVALID_DIRECTORY);
            at += 2 + get_le16(len);
            if (at > src.size())
                return lister_fail(r, MSG_INVALID_DIRECTORY);
        }
        if (flags & h::flag_name) {
            char name[h::max_name + 1];
            int64_t n = src.read_at(at, name, sizeof name);
            if (n <= 0)
                return lister_fail(r, MSG_INVALID_DIRECTORY);
            void *nul = memchr(name, 0, static_cast<size_t>(n));
            if (!nul) {
                if (n == static_cast<int64_t>(sizeof name))
                    return lister_fail(r, MSG_GZIP_NAME_TOO_LONG);
                return lister_fail(r, MSG_INVALID_DIRECTORY);
            }
            row.name = name;
            have_name = !row.name.empty();
        }
        /* The comment is not shown; its end need not be found. */
    }
    row.method[0] = gzip ? '8' : 0;
    if (!have_name)
        row.name = gzip_name_from_archive(io.archive_name ? io.archive_name : "", &row.ask_name);
    if (!lister_emit(io, r, row))
        return r;
    r.end_offset = src.size();
    return r;
}
