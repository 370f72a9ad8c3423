/* The self-extracting program's stub: finds the archive joined to itself (an LZH or ARJ archive
 * placed by the trailer at its end; else a zip whose offsets count from the program's start),
 * and extracts every entry with its folders below the folder given as its argument (else the
 * current folder), through the same checked road as the archivers: names sanitised, each file
 * written beside its name and put in place only once its CRC held. "-o" overwrites files that
 * exist (else they are kept). Exit code 0 when every entry was extracted, 1 otherwise. */
#include <cstring>

#include "archive_commands.h"
#include "self_extractor.h"

namespace {

/* A zip name that is not in the OEM code page is UTF-8 (as zip makers on other systems write
 * it): the OEM form, or the bytes as they are when they are no UTF-8. */
std::string oem_name_of(const archive_row &row)
{
    bool high = false;
    for (unsigned char c : row.name)
        high = high || c >= 0x80;
    if (row.name_is_oem || !high)
        return row.name;
    int wide = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, row.name.data(), int(row.name.size()), nullptr, 0);
    if (wide <= 0)
        return row.name;
    std::wstring w(size_t(wide), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, row.name.data(), int(row.name.size()), &w[0], wide);
    int n = WideCharToMultiByte(CP_OEMCP, 0, w.data(), wide, nullptr, 0, "_", nullptr);
    std::string oem(size_t(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_OEMCP, 0, w.data(), wide, &oem[0], n, "_", nullptr);
    return oem;
}

}  // namespace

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
    if (!file.open(self)) {
        say("Cannot read this program's own file");
        return 1;
    }
    byte_source &whole = file.source();
    unsigned char trailer[kSfxTrailer];
    uint64_t start = 0, end = whole.size();
    bool joined = whole.size() >= kSfxTrailer &&
                  read_exact(whole, whole.size() - kSfxTrailer, trailer, kSfxTrailer) &&
                  memcmp(trailer, kSfxMagic, sizeof kSfxMagic) == 0;
    if (joined) {
        for (int i = 7; i >= 0; i--)
            start = start << 8 | trailer[8 + i];
        end = whole.size() - kSfxTrailer;
        if (start > end) {
            say("The attached archive is damaged");
            return 1;
        }
    }
    window_source archive(whole, start, end - start);
    int type = 0;
    archive_listing listing;
    for (int t : joined ? std::vector<int>{2, 3} : std::vector<int>{1}) {
        listing = list_entries(t, archive);
        if (listing.result.status == list_ok) {
            type = t;
            break;
        }
    }
    if (!type) {
        say(joined ? "The attached archive cannot be read" : "No archive is attached to this program");
        return 1;
    }
    int failed = listing.result.ended_early ? 1 : 0, done = 0;
    for (archive_row row : listing.rows) {
        if (type == 1)
            row.name = oem_name_of(row);
        std::string written;
        entry_outcome o = extract_entry(archive, row, entry_method(type, row), type_uses_crc32(type), options, &written);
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
