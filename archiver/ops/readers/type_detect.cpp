#include "readers.h"
#include "reader_util.h"

bool arj_find_main_header(byte_source &, uint64_t, uint64_t *) { return false; }
bool lzh_find_header(byte_source &, uint64_t, uint64_t *) { return false; }
mscompress_form mscompress_probe(byte_source &) { return mscompress_none; }
bool looks_like_disk_image(byte_source &) { return false; }
bool has_zip_end_record(byte_source &) { return false; }
bool looks_like_encoded_file(byte_source &) { return false; }
bool looks_like_binhex(const char *, size_t) { return false; }
bool is_windows_program(byte_source &) { return false; }
int archive_type_from_content(byte_source &, const char *, const type_probes &) { return 0; }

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
