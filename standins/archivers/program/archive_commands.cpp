/* List, extract and test for the archiver stand-ins. */
#include "archive_commands.h"

namespace {

const char *outcome_text(entry_outcome o)
{
    switch (o) {
    case entry_done: return "OK";
    case entry_skipped: return "Skipped (file exists)";
    case entry_bad_name: return "Refused: the name leads outside the target folder";
    case entry_damaged: return "CRC error: the data is damaged";
    case entry_write_failed: return "Write error";
    case entry_unsupported: return "Unknown method or encrypted";
    }
    return "";
}

codec_method method_of(int type, const archive_row &row)
{
    if (type == 2)
        return lzh_method_of(row.method);
    unsigned n = unsigned(atoi(row.method));
    return type == 3 ? arj_method_of(n) : arc_method_of(n);
}

bool open_listing(const read_request &rq, archive_file &file, archive_listing *out, read_report *report)
{
    if (!file.open(rq.archive)) {
        say("Cannot open archive %s", rq.archive.c_str());
        return false;
    }
    report->opened = true;
    *out = list_entries(rq.type, file.source());
    if (out->result.status != list_ok) {
        say("%s is not a valid archive", rq.archive.c_str());
        return false;
    }
    report->listed = true;
    report->ended_early = out->result.ended_early;
    return true;
}

void count(read_report &r, entry_outcome o)
{
    switch (o) {
    case entry_done: r.done++; break;
    case entry_skipped: r.skipped++; break;
    case entry_bad_name: r.refused++; break;
    case entry_damaged: r.damaged++; break;
    case entry_write_failed: r.write_failed++; break;
    case entry_unsupported: r.unsupported++; break;
    }
}

}  // namespace

read_request make_read_request(int type, const std::string &archive, const std::vector<std::string> &names,
                               bool full_match, bool test_only, const std::string &folder, bool use_paths,
                               bool overwrite)
{
    read_request rq;
    rq.type = type;
    rq.archive = archive;
    rq.names = names;
    rq.full_match = full_match;
    rq.test_only = test_only;
    rq.options.folder = folder;
    rq.options.use_paths = use_paths;
    rq.options.overwrite = overwrite;
    return rq;
}

bool entry_selected(const std::vector<std::string> &names, bool full_match, const std::string &name)
{
    if (names.empty())
        return true;
    for (const std::string &pattern : names) {
        bool with_folder = full_match || pattern.find_first_of("\\/") != std::string::npos;
        if (wildcard_match(pattern.c_str(), with_folder ? name.c_str() : file_part(name).c_str()))
            return true;
    }
    return false;
}

read_report run_read(const read_request &rq)
{
    read_report report;
    archive_file file;
    archive_listing listing;
    if (!open_listing(rq, file, &listing, &report))
        return report;
    std::vector<bool> matched(rq.names.size(), false);
    const bool crc32 = rq.type == 3;
    for (const archive_row &row : listing.rows) {
        bool selected = false;
        for (size_t i = 0; i < rq.names.size(); i++)
            if (entry_selected({rq.names[i]}, rq.full_match, row.name))
                selected = matched[i] = true;
        if (!rq.names.empty() && !selected)
            continue;
        report.selected++;
        codec_method method = method_of(rq.type, row);
        std::string written;
        entry_outcome o;
        if (rq.test_only)
            o = row.folder ? entry_done : check_entry(file.source(), row, method, crc32, nullptr, rq.options.password);
        else
            o = extract_entry(file.source(), row, method, crc32, rq.options, &written);
        count(report, o);
        if (o == entry_done)
            say("%s %s", rq.test_only ? "Testing " : "Extracting", backslashes(row.name).c_str());
        else
            say("%s: %s", backslashes(row.name).c_str(), outcome_text(o));
    }
    for (size_t i = 0; i < matched.size(); i++)
        if (!matched[i]) {
            say("%s: no such entry", rq.names[i].c_str());
            report.unmatched = true;
        }
    if (report.ended_early)
        say("The archive is damaged after its last readable entry");
    say("%d file(s) %s", report.done, rq.test_only ? "tested" : "extracted");
    return report;
}

bool run_list(const read_request &rq)
{
    read_report report;
    archive_file file;
    archive_listing listing;
    if (!open_listing(rq, file, &listing, &report))
        return false;
    say(" Original   Packed  Method       CRC  Name");
    say("--------- -------- ------- -------- ----------------");
    int shown = 0;
    for (const archive_row &row : listing.rows)
        if (entry_selected(rq.names, rq.full_match, row.name)) {
            say("%9lld %8lld %-7s %08X %s", (long long)row.size, (long long)row.packed, row.method, row.crc,
                backslashes(row.name).c_str());
            shown++;
        }
    say("--------- -------- ------- -------- ----------------");
    say("%d file(s)", shown);
    return true;
}
