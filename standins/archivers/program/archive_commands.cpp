/* List, extract and test for the archiver stand-ins. */
#include "archive_commands.h"

#include <algorithm>
#include <memory>
#include <set>

#include "archive_writing.h"

#include "common/extract_path.h"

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

bool open_listing(int type, const std::string &path, archive_file &file, archive_listing *out, read_report *report,
                  bool later_volume = false)
{
    if (!file.open(path)) {
        say("Cannot open archive %s", path.c_str());
        return false;
    }
    report->opened = true;
    *out = list_entries(type, file.source());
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
    parts->assign(1, entry_part{&volumes[at]->source(), row, entry_method(rq.type, row)});
    for (size_t next = at + 1; parts->back().row.volume; next++) {
        archive_row piece;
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
        for (size_t i = 0; i < rq.names.size(); i++)
            if (entry_selected({rq.names[i]}, rq.full_match, row.name))
                selected = matched[i] = true;
        if (selected)
            visit(row);
    }
    return matched;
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

/* One selected entry extracted (or tested) from its pieces. */
entry_outcome read_entry(const read_request &rq, std::vector<std::unique_ptr<archive_file>> &volumes, size_t at,
                         const archive_row &row, bool crc32)
{
    std::vector<entry_part> parts;
    if (!pieces_of(rq, volumes, at, row, &parts))
        return entry_damaged;   /* a piece is missing */
    if (!rq.test_only) {
        std::string written;
        return extract_entry_parts(parts, crc32, rq.options, &written);
    }
    entry_outcome o = entry_done;
    if (!row.folder)
        for (size_t i = 0; i < parts.size() && o == entry_done; i++)
            o = check_entry(*parts[i].src, parts[i].row, parts[i].method, crc32, nullptr, rq.options.password);
    return o;
}

/* The name a file system that ignores case, trailing dots and blanks sees for a relative path,
 * each component ended by '\'. */
std::wstring name_as_stored(const std::string &relative)
{
    int n = MultiByteToWideChar(CP_OEMCP, 0, relative.c_str(), int(relative.size()), nullptr, 0);
    std::wstring wide(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_OEMCP, 0, relative.c_str(), int(relative.size()), &wide[0], n);
    if (!wide.empty())
        CharUpperBuffW(&wide[0], DWORD(wide.size()));
    std::wstring out;
    for (size_t start = 0; start <= wide.size();) {
        size_t end = std::min(wide.find(L'\\', start), wide.size());
        std::wstring part = wide.substr(start, end - start);
        while (!part.empty() && (part.back() == L'.' || part.back() == L' '))
            part.pop_back();
        out += part + L'\\';
        start = end + 1;
    }
    return out;
}

/* Whether the entries may be read in any order, each by one of several threads: none continues
 * in another volume, and (when they are extracted) no two reach the same file and none is a
 * file where another needs a folder, so that what lands on the disk is what one entry after the
 * other would leave. */
bool entries_independent(const read_request &rq, const std::vector<const archive_row *> &rows)
{
    if (rows.size() < 2)
        return false;
    std::set<std::wstring> files, folders;
    for (const archive_row *row : rows) {
        if (row->volume)
            return false;
        if (rq.test_only)
            continue;
        std::string relative;
        if (!extract_path::sanitize_entry_name(rq.options.use_paths ? row->name : file_part(row->name), relative))
            continue;   /* refused: it writes nothing */
        std::wstring key = name_as_stored(relative);
        if (row->folder)
            folders.insert(key);
        else if (!files.insert(key).second)
            return false;
        for (size_t at = key.find(L'\\'); at != std::wstring::npos && at + 1 < key.size(); at = key.find(L'\\', at + 1))
            folders.insert(key.substr(0, at + 1));   /* the folders above it */
    }
    for (const std::wstring &f : files)
        if (folders.count(f))
            return false;
    return true;
}

/* One entry that is whole in this volume, extracted or tested. */
entry_outcome read_single_piece(const read_request &rq, byte_source &src, const archive_row &row, bool crc32)
{
    entry_part part{&src, row, entry_method(rq.type, row)};
    if (rq.test_only)
        return row.folder ? entry_done : check_entry(src, row, part.method, crc32, nullptr, rq.options.password);
    std::string written;
    return extract_entry_parts({part}, crc32, rq.options, &written);
}

/* Entries read by a few threads side by side, each from a file handle of its own; the outcomes
 * are said in the archive's order as they come. */
struct side_by_side {
    const read_request *rq;
    const std::vector<const archive_row *> *rows;
    bool crc32;
    LONG next = -1;
    std::vector<entry_outcome> outcomes;
    std::vector<char> ready;
    SRWLOCK lock = SRWLOCK_INIT;
    CONDITION_VARIABLE changed = CONDITION_VARIABLE_INIT;
};

struct side_by_side_worker {
    side_by_side *shared;
    archive_file file;
};

DWORD WINAPI read_side_by_side(void *param)
{
    side_by_side_worker *w = static_cast<side_by_side_worker *>(param);
    side_by_side &s = *w->shared;
    for (;;) {
        LONG i = InterlockedIncrement(&s.next);
        if (size_t(i) >= s.rows->size())
            break;
        entry_outcome o = read_single_piece(*s.rq, w->file.source(), *(*s.rows)[size_t(i)], s.crc32);
        AcquireSRWLockExclusive(&s.lock);
        s.outcomes[size_t(i)] = o;
        s.ready[size_t(i)] = 1;
        ReleaseSRWLockExclusive(&s.lock);
        WakeAllConditionVariable(&s.changed);
    }
    return 0;
}

/* False, having read none, when no thread could be started. */
template <class Said>
bool read_entries_side_by_side(const read_request &rq, const std::vector<const archive_row *> &rows, bool crc32,
                               Said said)
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    size_t wanted = std::min<size_t>({rows.size(), size_t(info.dwNumberOfProcessors), 8});
    side_by_side shared;
    shared.rq = &rq;
    shared.rows = &rows;
    shared.crc32 = crc32;
    shared.outcomes.assign(rows.size(), entry_done);
    shared.ready.assign(rows.size(), 0);
    std::vector<std::unique_ptr<side_by_side_worker>> workers;
    std::vector<HANDLE> threads;
    for (size_t n = 0; n < wanted; n++) {
        std::unique_ptr<side_by_side_worker> w(new side_by_side_worker);
        w->shared = &shared;
        if (!w->file.open(rq.archive))
            break;
        HANDLE t = CreateThread(nullptr, 0, read_side_by_side, w.get(), 0, nullptr);
        if (!t)
            break;
        threads.push_back(t);
        workers.push_back(std::move(w));
    }
    if (threads.empty())
        return false;
    for (size_t i = 0; i < rows.size(); i++) {
        AcquireSRWLockExclusive(&shared.lock);
        while (!shared.ready[i])
            SleepConditionVariableSRW(&shared.changed, &shared.lock, INFINITE, 0);
        entry_outcome o = shared.outcomes[i];
        ReleaseSRWLockExclusive(&shared.lock);
        said(*rows[i], o);
    }
    WaitForMultipleObjects(DWORD(threads.size()), threads.data(), TRUE, INFINITE);
    for (HANDLE t : threads)
        CloseHandle(t);
    return true;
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
    std::vector<std::unique_ptr<archive_file>> volumes;
    std::vector<archive_listing> listings(rq.later_volumes.size() + 1);
    for (size_t v = 0; v < listings.size(); v++) {
        volumes.emplace_back(new archive_file);
        if (!open_listing(rq.type, v ? rq.later_volumes[v - 1] : rq.archive, *volumes[v], &listings[v], &report, v > 0))
            return report;
    }
    const bool crc32 = type_uses_crc32(rq.type);
    std::vector<bool> matched(rq.names.size(), false);
    for (size_t v = 0; v < listings.size(); v++) {
        std::vector<const archive_row *> chosen;
        std::vector<bool> here =
            visit_selected(rq, listings[v], [&](const archive_row &row) { chosen.push_back(&row); });
        for (size_t i = 0; i < here.size(); i++)
            matched[i] = matched[i] || here[i];
        auto said = [&](const archive_row &row, entry_outcome o) {
            report.selected++;
            count(report, o);
            if (o == entry_done)
                say("%s %s", rq.test_only ? "Testing " : "Extracting", backslashes(row.name).c_str());
            else
                say("%s: %s", backslashes(row.name).c_str(), outcome_text(o));
        };
        if (listings.size() > 1 || !entries_independent(rq, chosen) ||
            !read_entries_side_by_side(rq, chosen, crc32, said))
            for (const archive_row *row : chosen)
                said(*row, read_entry(rq, volumes, v, *row, crc32));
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
    if (!open_listing(rq.type, rq.archive, file, &listing, &report))
        return false;
    int shown = 0;
    say(" Original   Packed  Method       CRC  Name");
    say("--------- -------- ------- -------- ----------------");
    visit_selected(rq, listing, [&](const archive_row &row) {
        say("%9lld %8lld %-7s %08X %s", (long long)row.size, (long long)row.packed, row.method, row.crc,
            backslashes(row.name).c_str());
        shown++;
    });
    say("--------- -------- ------- -------- ----------------");
    say("%d file(s)", shown);
    return true;
}
