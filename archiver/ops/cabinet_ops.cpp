/* Cabinets in the operations: the cabinet helper's rows into the archive list and the
 * extraction of chosen entries through it. */
#include "ops.h"

#include <cstring>

#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/bars/status_bar.h"
#include "archiver/core/list/list_view.h"
#include "archiver/ops/cabinets/cabinets.h"

namespace {

struct cab_listing {
    bool refused_row = false;
};

void add_cab_row(const cab_row &row, void *context)
{
    cab_listing *l = static_cast<cab_listing *>(context);
    if (l->refused_row)
        return;
    DateTime date;
    if (row.date_valid)
        date.init_from_dos_words(row.dos_date, row.dos_time);
    if (!g_list.add_entry(row.name, row.encrypted, date, row.size, row.packed, row.crc, row.attributes)) {
        output_log_printf("%.60s...: nombre demasiado largo", row.name);
        l->refused_row = true;
    }
}

/* The chosen entries' sizes (every entry when none is named): the meter's total. */
int64_t chosen_size(const std::vector<std::string> &names)
{
    int64_t total = 0;
    for (int i = 0; i < g_list.entry_count(); i++) {
        ListEntry *e = g_list.entry_at(i);
        if (!e || e->original_size == kUnknownSize)
            continue;
        bool chosen = names.empty();
        for (size_t n = 0; !chosen && n < names.size(); n++)
            chosen = !_stricmp(names[n].c_str(), e->path);
        if (chosen)
            total += e->original_size;
    }
    return total;
}

/* The window's questions, meter and status for the cabinet helper's extraction. */
int confirm_cab_overwrite(const char *path, bool special, WORD dos_date, WORD dos_time, int64_t size)
{
    uint32_t stamp = (uint32_t(dos_date) << 16) | dos_time;
    switch (confirm_overwrite_dialog(g_coffer.main_window, path, special, true, stamp, size)) {
    case 1: return IDYES;
    case 2: return kCabYesToAll;
    case 3: return IDNO;
    default: return IDCANCEL;
    }
}

bool cab_stop_requested(void) { return pump_messages_during_operation(g_coffer.main_window, 0) || g_stop_requested; }

uint64_t g_cab_total = ~0ull, g_cab_divisor = 1;
void cab_meter(int64_t done, int64_t total)
{
    uint64_t whole = uint64_t(total > 0 ? total : 0);
    if (whole != g_cab_total) {
        g_cab_total = whole;
        g_cab_divisor = progress_divisor(whole);
        g_status.meter.begin(0, whole / g_cab_divisor);
    }
    g_status.meter.set_position(uint64_t(done > 0 ? done : 0) / g_cab_divisor);
}

void cab_status(const char *text)
{
    if (g_coffer.hooks.set_status_text)
        g_coffer.hooks.set_status_text(text ? text : "");
}

}  // namespace

void ops_install_cabinet_hooks(void)
{
    g_cab_hooks.confirm_overwrite = confirm_cab_overwrite;
    g_cab_hooks.stop_requested = cab_stop_requested;
    g_cab_hooks.meter = cab_meter;
    g_cab_hooks.status = cab_status;
}

bool list_cabinet_rows(const char *path)
{
    cab_listing l;
    int listed = list_cabinet(path, add_cab_row, &l);
    return listed == 1 && !l.refused_row;
}

bool extract_cabinet_entries(const std::vector<std::string> &names, const char *target, bool use_paths, bool overwrite)
{
    cab_unzip_request rq;
    rq.archive = g_current_archive.path;
    rq.all = names.empty();
    rq.names = names;
    rq.no_paths = !use_paths;
    rq.target = target ? target : "";
    rq.overwrite_all = overwrite;
    rq.total_size = chosen_size(names);
    g_cab_total = ~0ull;
    int result = extract_cabinet(rq);
    g_status.meter.set_visible(false);
    return result == 0;
}

bool is_cabinet_file(const char *path) { return is_cabinet(path, nullptr); }
