/* LHA.EXE stand-in: list, extract and test. Every selected entry is decoded and checked
 * against its CRC-16; one that fails is reported and not kept, and the run ends with exit
 * code 1, as does a name that matched nothing. */
#include "lha.h"

#include <cstdio>

namespace {

const char *outcome_text(entry_outcome o)
{
    switch (o) {
    case entry_done: return "";
    case entry_skipped: return "Skipped (file exists)";
    case entry_bad_name: return "Refused: the name leads outside the target folder";
    case entry_damaged: return "CRC error: the data is damaged";
    case entry_write_failed: return "Write error";
    case entry_unsupported: return "Unknown method";
    }
    return "";
}

bool open_listing(const lha_command &c, archive_file &file, archive_listing *out)
{
    if (!file.open(c.archive)) {
        say("Cannot open archive %s", c.archive.c_str());
        return false;
    }
    *out = list_entries(2, file.source());
    if (out->result.status != list_ok) {
        say("%s is not an LZH archive", c.archive.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool lha_selected(const lha_command &c, const std::string &name)
{
    if (c.names.empty())
        return true;
    for (const std::string &pattern : c.names) {
        bool with_folder = c.full_match || pattern.find_first_of("\\/") != std::string::npos;
        if (wildcard_match(pattern.c_str(), with_folder ? name.c_str() : file_part(name).c_str()))
            return true;
    }
    return false;
}

int lha_list(const lha_command &c)
{
    archive_file file;
    archive_listing listing;
    if (!open_listing(c, file, &listing))
        return lha_fatal;
    say(" Original   Packed  Method  CRC   Name");
    say("--------- -------- ------- ----- ----------------");
    int shown = 0;
    for (const archive_row &row : listing.rows)
        if (lha_selected(c, row.name)) {
            say("%9lld %8lld %-7s %04X  %s", (long long)row.size, (long long)row.packed, row.method, row.crc,
                backslashes(row.name).c_str());
            shown++;
        }
    say("--------- -------- ------- ----- ----------------");
    say("%d files", shown);
    return lha_ok;
}

int lha_extract(const lha_command &c, bool test_only)
{
    archive_file file;
    archive_listing listing;
    if (!open_listing(c, file, &listing))
        return lha_fatal;
    extract_options options;
    options.folder = c.folder;
    while (options.folder.size() > 3 && (options.folder.back() == '\\' || options.folder.back() == '/'))
        options.folder.pop_back();
    options.use_paths = c.paths;
    options.overwrite = c.overwrite;
    int status = lha_ok, done = 0, selected = 0;
    for (const archive_row &row : listing.rows) {
        if (!lha_selected(c, row.name))
            continue;
        selected++;
        codec_method method = lzh_method_of(row.method);
        entry_outcome o;
        std::string written = backslashes(row.name);
        if (row.folder)
            o = test_only ? entry_done : extract_entry(file.source(), row, method, false, options, &written);
        else if (test_only)
            o = check_entry(file.source(), row, method, false, nullptr);
        else
            o = extract_entry(file.source(), row, method, false, options, &written);
        if (o == entry_done) {
            done++;
            say("%s %s", test_only ? "Tested  " : "Melted  ", backslashes(row.name).c_str());
        } else {
            say("%s: %s", backslashes(row.name).c_str(), outcome_text(o));
            if (o != entry_skipped)
                status = lha_not_processed;
        }
    }
    if (listing.result.ended_early) {
        say("The archive is damaged after its last listed entry");
        status = lha_not_processed;
    }
    if (!c.names.empty() && selected == 0) {
        say("No files matched");
        status = lha_not_processed;
    }
    say("%d files %s", done, test_only ? "tested" : "extracted");
    return status;
}
