/* The listing of the types coffer32 reads itself (arc, arj, lzh, tar, gzip and compress,
 * Microsoft compress): the header readers walk the file and hand rows; here each row becomes a
 * list entry (OEM names to ANSI, dates by their kind, the name question of gzip and SZDD files
 * without a stored name), the stop poll and the meter are the program's, and a failure is
 * shown with its message. */
#include "ops.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "archiver/core/bars/status_bar.h"
#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/dialogs/dialogs.h"
#include "archiver/core/list/list_view.h"
#include "archiver/core/settings/options.h"
#include "archiver/ops/readers/readers.h"

namespace {

struct listing {
    DateTime archive_date;
    bool cancelled_by_user = false;
    bool refused_row = false;
    uint64_t meter_total = 0;
    uint64_t divisor = 1;
    bool polled = false;
    DWORD last_poll = 0;
};

/**********************************************************************
 * archive_file_date
 *
 * The archive file's own date; one outside the DOS range becomes 2107-12-31 when later, else
 * 1980-01-01.
 */
void archive_file_date(const char *path, DateTime *out)
{
    WIN32_FILE_ATTRIBUTE_DATA fa;
    FILETIME local;
    SYSTEMTIME st;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &fa) || !FileTimeToLocalFileTime(&fa.ftLastWriteTime, &local) ||
        !FileTimeToSystemTime(&local, &st))
        return;
    uint16_t date, time;
    dos_stamp_clamped(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, &date, &time);
    out->init_from_dos_words(date, time);
}

/**********************************************************************
 * unix_time_to_local
 *
 * Seconds since 1970 (UTC) as local time under the rule of that date, through the system's
 * time zone: the C library's localtime reads TZ in its own syntax and gets zone names such as
 * "Europe/Madrid" wrong. Rounded up to an even second as DOS stamps keep them.
 */
void unix_time_to_local(int64_t t, DateTime *out)
{
    if (t < 0)
        return;
    if (t & 1)
        t++;
    ULARGE_INTEGER ticks;
    ticks.QuadPart = uint64_t(t) * 10000000ull + 116444736000000000ull;
    FILETIME ft = {ticks.LowPart, ticks.HighPart};
    SYSTEMTIME utc, local;
    if (!FileTimeToSystemTime(&ft, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
        return;
    out->init_from_systemtime(local);
}

/* The name of a gzip or SZDD file without a stored one: the input box, the proposal given. */
bool ask_entry_name(const std::string &proposal, std::string *name)
{
    char buffer[MAX_PATH];
    lstrcpynA(buffer, proposal.c_str(), sizeof buffer);
    char prompt[600];
    snprintf(prompt, sizeof prompt, "%s\n%s", load_res_string(631), load_res_string(632));
    if (!input_box(prompt, buffer, sizeof buffer))
        return false;
    *name = buffer;
    return true;
}

bool on_row(void *ctx, const archive_row &row)
{
    listing *l = static_cast<listing *>(ctx);
    if (row.folder && !g_settings.show_dir_entries)
        return true;
    std::string name = row.name;
    if (row.name_is_oem && !name.empty())
        OemToCharBuffA(name.c_str(), &name[0], DWORD(name.size()));
    if (row.ask_name && !ask_entry_name(name, &name)) {
        l->cancelled_by_user = true;
        return false;
    }
    DateTime date;
    switch (row.time_kind) {
    case row_time_dos:
        if (DosDateTime(row.dos_date, row.dos_time).is_valid())
            date.init_from_dos_words(row.dos_date, row.dos_time);
        break;
    case row_time_unix:
        unix_time_to_local(row.unix_time, &date);
        break;
    case row_time_archive:
        date.assign(l->archive_date);
        break;
    case row_time_none:
        break;
    }
    if (row.encrypted)
        g_current_archive.encrypted = true;
    if (!g_list.add_entry(name.c_str(), row.encrypted, date, row.size, row.packed, row.crc, row.attributes)) {
        output_log_printf("%.60s...: nombre demasiado largo", name.c_str());
        l->refused_row = true;
        return false;
    }
    return true;
}

/* The readers ask every 101 headers; under Wine each look at the queue is a server call, so
 * the queue is emptied at most every 50 ms (a person sees no difference). */
bool on_stop(void *ctx)
{
    listing *l = static_cast<listing *>(ctx);
    DWORD now = GetTickCount();
    if (l->polled && now - l->last_poll < 50)
        return false;
    l->polled = true;
    l->last_poll = now;
    return pump_messages_during_operation(g_coffer.main_window, 0) != 0;
}

void on_progress(void *ctx, uint64_t done, uint64_t total)
{
    listing *l = static_cast<listing *>(ctx);
    if (total != l->meter_total) {
        l->meter_total = total;
        l->divisor = progress_divisor(total);
        g_status.meter.begin(0, total / l->divisor);
    }
    g_status.meter.set_position(done / l->divisor);
}

void show_failure(const lister_result &r)
{
    if (!r.text.empty())
        message_box(0, g_coffer.main_window, r.text.c_str(), MB_ICONEXCLAMATION);
    else
        message_box(0, g_coffer.main_window, load_res_string(UINT(r.message ? r.message : 410)), MB_ICONEXCLAMATION);
}

}  // namespace

/**********************************************************************
 * list_with_readers
 *
 * Opens the archive for reading (with the sequential hint for the types that ask it) and
 * lists it. True when listed; a failure has shown its message (a cancelled name question
 * shows none).
 */
bool list_with_readers(int type, const char *path)
{
    DWORD flags = FILE_ATTRIBUTE_NORMAL;
    if (type > 0 && type < kArchiveTypeCount && archive_type_table[type] && archive_type_table[type]->lister_flag)
        flags |= FILE_FLAG_SEQUENTIAL_SCAN;
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        message_box_printf(0, g_coffer.main_window, MB_ICONEXCLAMATION, load_res_string(307), path);
        return false;
    }
    listing l;
    archive_file_date(path, &l.archive_date);
    lister_io io;
    io.row = on_row;
    io.stop = on_stop;
    io.progress = on_progress;
    io.ctx = &l;
    io.archive_name = path;
    lister_result r;
    {
        /* tar reads every block: larger reads cost fewer system calls under Wine */
        file_source src(h, (flags & FILE_FLAG_SEQUENTIAL_SCAN) ? 1024 * 1024 : 256 * 1024);
        r = list_archive_of_type(type, src, io);
    }
    CloseHandle(h);
    g_status.meter.set_visible(false);
    g_current_archive.multivolume = r.multivolume;
    if (r.encrypted)
        g_current_archive.encrypted = true;
    if (l.refused_row)
        return false;
    switch (r.status) {
    case list_ok:
        if (r.ended_early)
            output_log_printf("%s: cabecera ilegible tras %d entradas (se muestran las anteriores)", path, r.rows);
        return true;
    case list_cancelled:
        if (r.message || !r.text.empty())
            show_failure(r);
        return false;
    case list_failed:
        show_failure(r);
        return false;
    }
    output_log_printf("list_with_readers: status %d", int(r.status));
    return false;
}
