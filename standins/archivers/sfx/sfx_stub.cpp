/* The self-extracting program's stub: finds the archive after itself (the trailer at its end
 * gives the offset), reads it as LZH or ARJ, and extracts every entry with its folders below
 * the folder given as its argument (else the current folder), through the same checked road
 * as the archivers: names sanitised, each file written beside its name and put in place only
 * once its CRC held. "-o" overwrites files that exist (else they are kept). Exit code 0 when
 * every entry was extracted, 1 otherwise. */
#include <cstring>

#include "archive_commands.h"
#include "self_extractor.h"

int main(void)
{
    std::vector<std::string> args = oem_arguments();
    char self[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
    if (!n || n >= sizeof self) {
        say("Cannot find this program's own file");
        return 1;
    }
    extract_options options;
    for (const std::string &a : args) {
        if (a == "-o" || a == "/o" || a == "-O" || a == "/O")
            options.overwrite = true;
        else
            options.folder = a;
    }
    if (!options.folder.empty())
        CreateDirectoryA(options.folder.c_str(), nullptr);
    archive_file file;
    unsigned char trailer[kSfxTrailer];
    if (!file.open(self) || file.source().size() < kSfxTrailer ||
        !read_exact(file.source(), file.source().size() - kSfxTrailer, trailer, kSfxTrailer) ||
        memcmp(trailer, kSfxMagic, sizeof kSfxMagic) != 0) {
        say("No archive is attached to this program");
        return 1;
    }
    uint64_t start = 0;
    for (int i = 7; i >= 0; i--)
        start = start << 8 | trailer[8 + i];
    uint64_t end = file.source().size() - kSfxTrailer;
    if (start > end) {
        say("The attached archive is damaged");
        return 1;
    }
    window_source archive(file.source(), start, end - start);
    int type = 2;
    archive_listing listing = list_entries(type, archive);
    if (listing.result.status != list_ok) {
        type = 3;
        listing = list_entries(type, archive);
    }
    if (listing.result.status != list_ok) {
        say("The attached archive cannot be read");
        return 1;
    }
    int failed = listing.result.ended_early ? 1 : 0, done = 0;
    for (const archive_row &row : listing.rows) {
        codec_method method = type == 2 ? lzh_method_of(row.method) : arj_method_of(unsigned(atoi(row.method)));
        std::string written;
        entry_outcome o = extract_entry(archive, row, method, type == 3, options, &written);
        if (o == entry_done) {
            done++;
            say("Extracting %s", backslashes(row.name).c_str());
        } else if (o == entry_skipped) {
            say("%s: kept (exists)", backslashes(row.name).c_str());
        } else {
            failed++;
            say("%s: not extracted (damaged, refused or unwritable)", backslashes(row.name).c_str());
        }
    }
    say("%d file(s) extracted", done);
    return failed ? 1 : 0;
}
