/* The lister of an ArchiveType: the program's own readers for lzh, arj, arc, tar, gzip and
 * Microsoft compress. zip, cabinets and encoded files are listed elsewhere (the compression
 * library, the cabinet helper, the mail codec): for them, and for any other value, a failure
 * without a message, which the caller treats as its own internal error. */
#include "readers.h"

lister_result list_archive_of_type(int type, byte_source &src, const lister_io &io)
{
    switch (type) {
    case 2: return list_lzh(src, io);
    case 3: return list_arj(src, io);
    case 4: return list_arc(src, io);
    case 5: return list_tar(src, io);
    case 6: return list_gzip(src, io);
    case 7: return list_mscompress(src, io);
    default: {
        lister_result r;
        r.status = list_failed;
        return r;
    }
    }
}
