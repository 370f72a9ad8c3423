/* Listing a zip archive through the compression engine: "unzip" in list mode calls back once
 * per central-directory entry with the stored header; each becomes a row of the list. */
#include "ops.h"

#include <cstdio>
#include <cstring>

#include "archiver/core/app/startup.h"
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
constexpr int kExternalAttributes = 34;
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

static int CALLBACK on_entry(const unsigned char *header, const char *name, int, int, const unsigned char *)
{
    zip_row row;
    if (!zip_row_from_central_header(header, name, &row)) {
        output_log_printf("%.60s...: nombre demasiado largo", name);
        g_list_failed = true;
        return 1;   /* ends the listing */
    }
    if (row.folder && !g_settings.show_dir_entries)
        return 0;
    DateTime date;
    DosDateTime stamp(row.dos_date, row.dos_time);
    if (stamp.is_valid())
        date.init_from_dos_words(row.dos_date, row.dos_time);
    if (row.encrypted)
        g_current_archive.encrypted = true;
    if (!g_list.add_entry(row.name, row.encrypted, date, row.size, row.packed, row.crc, row.attributes)) {
        g_list_failed = true;
        return 1;
    }
    return 0;
}

static int CALLBACK on_error(int, const char *text)
{
    if (text && *text)
        output_log_add_line(text);
    return 0;
}

static int CALLBACK on_status(const char *text)
{
    if (text && *text)
        output_log_add_line(text);
    return 0;
}

static int CALLBACK quiet_int_text(const char *)
{
    return 0;
}

static int CALLBACK on_message_box(HWND owner, const char *text, const char *, UINT style)
{
    return message_box(0, owner, text, style);
}

static int CALLBACK on_prompt(int, const char *, const char *)
{
    return IDCANCEL;
}

static int CALLBACK on_overwrite(const char *, WORD, WORD, uint64_t)
{
    return CY_OVERWRITE_NO;
}

static int CALLBACK on_replace_query(const char *)
{
    return CY_OVERWRITE_NO;
}

static int CALLBACK on_progress(uint64_t)
{
    return 1;
}

static LPSECURITY_ATTRIBUTES CALLBACK no_security(void)
{
    return nullptr;
}

static void CALLBACK never_called(void)
{
    internal_error("ziplink", __LINE__);
}

static int CALLBACK comment_receiver(const char *)
{
    return 1;
}

/**********************************************************************
 * zip_list_archive
 */
bool zip_list_archive(const char *path)
{
    HMODULE engine = compression_engine();
    if (!engine)
        return false;
    auto init = reinterpret_cast<CyInitProc>(reinterpret_cast<void *>(GetProcAddress(engine, CY32_ENTRY_UNZIP_INIT)));
    auto unzip = reinterpret_cast<CyUnzipProc>(reinterpret_cast<void *>(GetProcAddress(engine, CY32_ENTRY_UNZIP)));
    if (!init || !unzip)
        return false;
    static UnzipCallbacks callbacks = {never_called, comment_receiver, on_entry, on_error, on_status,
                                       quiet_int_text, on_message_box, on_prompt, on_overwrite,
                                       on_replace_query,
                                       on_progress, no_security, "Memoria insuficiente"};
    init(reinterpret_cast<const void *const *>(&callbacks));
    UnzipRequest rq = {};
    rq.archive_type = CY_TYPE_ZIP;
    rq.list_only = 1;
    rq.always_1_36 = 1;
    rq.always_1_124 = 1;
    rq.all_entries = 1;
    rq.archive = path;
    rq.owner = g_coffer.main_window;
    g_list_failed = false;
    int rc = unzip(&rq);
    if (rc != 0 || g_list_failed) {
        output_log_printf("%s: error %d", path, rc);
        return false;
    }
    return true;
}
