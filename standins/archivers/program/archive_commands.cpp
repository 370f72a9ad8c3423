/* List, extract and test for the archiver stand-ins. */
#include "archive_commands.h"

#include <memory>

#include "archive_writing.h"

namespace {

// Runs list, extract and test over an archive, and over its later volumes for the last two.
// run_read opens and lists all volumes first, then visits the selected rows volume by volume,
// gathers the pieces of each with pieces_of, extracts or checks them, and adds the outcome to a
// read_report. run_list shares the opening and selecting steps but prints a table from the first
// archive alone. The volumes must stay open until the visits are over, because the pieces point
// into their sources.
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

// Opens one volume and lists it, saying why when it cannot. The report is shared by all volumes of
// a run, so flags set by an earlier one survive.
bool open_listing(int type, const std::string &path, archive_file &file, archive_listing *out, read_report *report,
                  bool later_volume = false)
{
    if (!file.open(path)) {
        say("Cannot open archive %s", path.c_str());
        return false;
    }
    report->opened = true;
    *out = list_entries(type, file.source());
    // Such a volume has no entry starting in it, which is an error for a first archive but normal
    // later in a set. It gets a default result and so passes the check below.
    if (later_volume && out->result.status == list_failed && out->result.message == MSG_ARJ_ONLY_CONTINUED)
        out->result = lister_result();   /* a volume holding only the middle of a file */
    if (out->result.status != list_ok) {
        say("%s is not a valid archive", path.c_str());
        return false;
    }
    report->listed = true;
    report->ended_early = report->ended_early || out->result.ended_early;
    return true;
}

/* The pieces of a selected entry: its own, then, while a piece continues in the next volume,
 * the piece that volume starts with. False when a volume of the set lacks its piece. */
bool pieces_of(const read_request &rq, std::vector<std::unique_ptr<archive_file>> &volumes, size_t at,
               const archive_row &row, std::vector<entry_part> *parts)
{
    // The first piece is the row itself, so parts is not empty when the loop looks at its back.
    parts->assign(1, entry_part{&volumes[at]->source(), row, entry_method(rq.type, row)});
    // The newest piece decides whether to go on: an entry over volumes 0, 1 and 2 has the flag on
    // its first two pieces, giving three parts.
    for (size_t next = at + 1; parts->back().row.volume; next++) {
        archive_row piece;
        // A request without a continued_part callback cannot follow an entry across volumes. The
        // name check keeps a piece of another file, from a wrong or misordered volume, out of the
        // data.
        if (!rq.continued_part || next >= volumes.size() || !rq.continued_part(volumes[next]->source(), &piece) ||
            !same_entry_name(piece.name, row.name))
            return false;
        parts->push_back(entry_part{&volumes[next]->source(), piece, entry_method(rq.type, piece)});
    }
    return true;
}

/* Calls visit(row) for each entry of the listing that the request's patterns select; the
 * result says which patterns selected something. */
template <class Visit>
std::vector<bool> visit_selected(const read_request &rq, const archive_listing &listing, Visit visit)
{
    std::vector<bool> matched(rq.names.size(), false);
    for (const archive_row &row : listing.rows) {
        bool selected = rq.names.empty();
        // Does not stop at the first match, so that each pattern that fits is marked; an entry
        // fitting two patterns is still visited once.
        for (size_t i = 0; i < rq.names.size(); i++)
            if (entry_selected({rq.names[i]}, rq.full_match, row.name))
                selected = matched[i] = true;
        if (selected)
            visit(row);
    }
    return matched;
}

// Called once per selected entry, so the six counters add up to report.selected.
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
    // Settings without a parameter here, such as the password and the later volumes, keep their
    // defaults.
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
        // "*.TXT" is matched against "A.TXT" for the entry "DOCS\A.TXT", while "DOCS\*.TXT" is
        // matched against the whole name.
        bool with_folder = full_match || pattern.find_first_of("\\/") != std::string::npos;
        if (wildcard_match(pattern.c_str(), with_folder ? name.c_str() : file_part(name).c_str()))
            return true;
    }
    return false;
}

read_report run_read(const read_request &rq)
{
    read_report report;
    std::vector<std::unique_ptr<archive_file>> volumes;
    // Slot 0 is the archive itself, so volume v comes from later_volumes[v - 1].
    std::vector<archive_listing> listings(rq.later_volumes.size() + 1);
    for (size_t v = 0; v < listings.size(); v++) {
        volumes.emplace_back(new archive_file);
        // A volume that fails here ends the run before any file is extracted.
        if (!open_listing(rq.type, v ? rq.later_volumes[v - 1] : rq.archive, *volumes[v], &listings[v], &report, v > 0))
            return report;
    }
    const bool crc32 = type_uses_crc32(rq.type);
    std::vector<bool> matched(rq.names.size(), false);
    for (size_t v = 0; v < listings.size(); v++) {
        // An entry with a missing piece counts as damaged and none of it is extracted. When
        // testing, a folder entry has no data to check and counts as done.
        std::vector<bool> here = visit_selected(rq, listings[v], [&](const archive_row &row) {
            report.selected++;
            std::vector<entry_part> parts;
            std::string written;
            entry_outcome o = entry_done;
            if (!pieces_of(rq, volumes, v, row, &parts))
                o = entry_damaged;   /* a piece is missing */
            else if (!rq.test_only)
                o = extract_entry_parts(parts, crc32, rq.options, &written);
            else if (!row.folder)
                for (size_t i = 0; i < parts.size() && o == entry_done; i++)
                    o = check_entry(*parts[i].src, parts[i].row, parts[i].method, crc32, nullptr, rq.options.password);
            count(report, o);
            if (o == entry_done)
                say("%s %s", rq.test_only ? "Testing " : "Extracting", backslashes(row.name).c_str());
            else
                say("%s: %s", backslashes(row.name).c_str(), outcome_text(o));
        });
        // Results are merged over the volumes, so a pattern is reported as unmatched only if no
        // volume had an entry for it.
        for (size_t i = 0; i < here.size(); i++)
            matched[i] = matched[i] || here[i];
    }
    for (size_t i = 0; i < matched.size(); i++)
        if (!matched[i]) {
            say("%s: no such entry", rq.names[i].c_str());
            report.unmatched = true;
        }
    if (report.ended_early)
        say("The archive is damaged after its last readable entry");
    // Skipped and failed entries are not in this number.
    say("%d file(s) %s", report.done, rq.test_only ? "tested" : "extracted");
    return report;
}

bool run_list(const read_request &rq)
{
    read_report report;
    archive_file file;
    archive_listing listing;
    if (!open_listing(rq.type, rq.archive, file, &listing, &report))
        return false;
    int shown = 0;
    say(" Original   Packed  Method       CRC  Name");
    say("--------- -------- ------- -------- ----------------");
    // The returned pattern matches are not used: a name that fits nothing shows 0 files, and the
    // result is still true.
    visit_selected(rq, listing, [&](const archive_row &row) {
        say("%9lld %8lld %-7s %08X %s", (long long)row.size, (long long)row.packed, row.method, row.crc,
            backslashes(row.name).c_str());
        shown++;
    });
    say("--------- -------- ------- -------- ----------------");
    say("%d file(s)", shown);
    return true;
}
