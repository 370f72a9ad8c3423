/* Listing a zip archive through the compression engine: "unzip" in list mode calls back once
 * per central-directory entry with the stored header; each becomes a row of the list. */
#include "ops.h"

#include <cstdio>
#include <cstring>

#include "archiver/core/app/startup.h"
#include "archiver/core/bars/status_bar.h"
#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/list/list_view.h"
#include "archiver/core/settings/options.h"
#include "cy32_api.h"

/* The central-directory file header without its signature (offsets from the ZIP format). */
namespace central {
constexpr int kVersionMadeBy = 0;   /* high byte: host system */
constexpr int kFlags = 4;           /* bit 0: encrypted */
constexpr int kTime = 8;
constexpr int kDate = 10;
constexpr int kCrc = 12;
constexpr int kPacked = 16;
constexpr int kSize = 20;
constexpr int kDiskStart = 30;
constexpr int kExternalAttributes = 34;
constexpr int kLocalHeaderOffset = 38;
}  // namespace central

static uint16_t get16(const unsigned char *p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

static uint32_t get32(const unsigned char *p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

/**********************************************************************
 * zip_row_from_central_header
 *
 * The folder test follows the host system that made the entry: DOS-like hosts by the folder
 * attribute, Amiga by its type bits, Unix and Macintosh by the mode in the high half, others
 * by a trailing separator.
 */
bool zip_row_from_central_header(const unsigned char *h, const char *name, zip_row *out)
{
    size_t n = strlen(name);
    if (n >= MAX_PATH)
        return false;
    memcpy(out->name, name, n + 1);
    unsigned host = h[central::kVersionMadeBy + 1];
    uint32_t external = get32(h + central::kExternalAttributes);
    out->encrypted = get16(h + central::kFlags) & 1;
    switch (host) {
    case 0: case 6: case 11: case 14:
        out->folder = (external & 0x10) != 0;
        out->attributes = external & 0xFFFF;
        break;
    case 1:
        out->folder = ((external >> 26) & 3) == 2;
        out->attributes = 0;
        break;
    case 3: case 7:
        out->folder = external >= 0x40000000u && external <= 0x4FFFFFFFu;
        out->attributes = 0;
        break;
    default:
        out->folder = n && (name[n - 1] == '/' || name[n - 1] == '\\');
        out->attributes = 0;
        break;
    }
    out->dos_time = get16(h + central::kTime);
    out->dos_date = get16(h + central::kDate);
    out->crc = get32(h + central::kCrc);
    out->packed = get32(h + central::kPacked);
    out->size = get32(h + central::kSize);
    return true;
}

static bool g_list_failed;
static uint32_t g_smallest_offset, g_smallest_disk, g_first_end_disks;
static bool g_first_entry;

void zip_list_begin(void)
{
    g_list_failed = false;
    g_first_entry = true;
    g_smallest_offset = 0xFFFFFFFFu;
    g_smallest_disk = 0xFFFFFFFFu;
    g_first_end_disks = 0x80000000u;
}

/**********************************************************************
 * zip_list_entry
 *
 * One row per central-directory entry; the smallest local-header offset and starting disk and
 * the first end record's disks decide afterwards whether the archive spans disks.
 */
int CALLBACK zip_list_entry(const unsigned char *header, const char *name, int index, int total,
                            const unsigned char *end)
{
    if (!header || !name)
        return 1;
    if (g_first_entry) {
        g_first_entry = false;
        if (end)
            g_first_end_disks = get32(end);
        g_status.meter.begin(0, uint64_t(total > 0 ? total : 1));
    }
    g_status.meter.set_position(uint64_t(index));
    uint16_t disk = get16(header + central::kDiskStart);
    uint32_t offset = get32(header + central::kLocalHeaderOffset);
    if (disk < g_smallest_disk)
        g_smallest_disk = disk;
    if (offset < g_smallest_offset)
        g_smallest_offset = offset;
    zip_row row;
    if (!zip_row_from_central_header(header, name, &row)) {
        output_log_printf("%.60s...: nombre demasiado largo", name);
        g_list_failed = true;
        return 1;   /* ends the listing */
    }
    if (row.encrypted)
        g_current_archive.encrypted = true;
    if (row.folder && !g_settings.show_dir_entries)
        return 0;
    DateTime date;
    DosDateTime stamp(row.dos_date, row.dos_time);
    if (stamp.is_valid())
        date.init_from_dos_words(row.dos_date, row.dos_time);
    if (!g_list.add_entry(row.name, row.encrypted, date, row.size, row.packed, row.crc, row.attributes)) {
        g_list_failed = true;
        return 1;
    }
    return 0;
}

/**********************************************************************
 * zip_list_archive
 */
bool zip_list_archive(const char *path, int *result)
{
    if (result)
        *result = -1;
    if (!ensure_engine_loaded())
        return false;
    auto unzip = reinterpret_cast<CyUnzipProc>(reinterpret_cast<void *>(GetProcAddress(compression_engine(), CY32_ENTRY_UNZIP)));
    if (!unzip)
        return false;
    g_options.span = 0;
    g_current_archive.encrypted = false;
    UnzipRequest rq = {};
    rq.archive_type = CY_TYPE_ZIP;
    rq.list_only = 1;
    rq.always_1_36 = 1;
    rq.always_1_124 = 1;
    rq.all_entries = 1;
    rq.archive = path;
    rq.owner = g_coffer.main_window;
    zip_list_begin();
    engine_status_piece(0, nullptr, true);
    int rc = unzip(&rq);
    g_status.meter.set_visible(false);
    if (result)
        *result = rc;
    uint32_t end_disk = g_first_end_disks & 0xFFFF;
    g_current_archive.spanned = g_first_end_disks != 0x80000000u && end_disk > 0 &&
                                (end_disk != g_smallest_disk || g_smallest_offset == 4);
    if ((rc != CY_OK && rc != CY_WARNING) || g_list_failed) {
        output_log_printf("%s: error %d", path, rc);
        return false;
    }
    return true;
}
