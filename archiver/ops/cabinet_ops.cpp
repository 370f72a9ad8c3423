/* Cabinets in the operations: the cabinet helper's rows into the archive list and the
 * extraction of chosen entries through it. */
#include "ops.h"

#include <cstring>

#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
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

}  // namespace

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
    return extract_cabinet(rq) == 0;
}

bool is_cabinet_file(const char *path) { return is_cabinet(path, nullptr); }
