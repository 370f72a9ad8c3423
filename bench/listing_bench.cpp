// Listing parser throughput: a generated UNIX listing of 1,000,000 lines, then a mixed listing of
// the other server grammars. Prints lines per second and the memory held by the parsed entries.
//
//   listing_bench.exe [unix-lines] [lines-per-other-grammar]
//
// Lines come from a fixed-seed generator, so every run parses the same text. The clock is pinned,
// so year inference does the same work every time.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "framework/clock.h"
#include "ftp/fileobject.h"
#include "ftp/server_dialect.h"

namespace {

// A small deterministic generator (xorshift), seeded per run.
struct Random {
    // Must never be zero: shifts and exclusive-ors of zero give zero, so every later draw would be
    // 0. The two seeds used here are 1 and 2.
    unsigned long long state;
    explicit Random(unsigned long long seed) : state(seed) {}
    // Advances the state, then reduces it to 0..bound-1, so bound must not be 0. From seed 1 the
    // three steps give 8193, 8257 and 1082269761; with bound 10 the first draw is therefore 1.
    unsigned Next(unsigned bound)
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return unsigned(state % bound);
    }
};

const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char *const kUpperMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// Draws the length first (4 to 23 characters), then one value per character, so each call moves
// the shared generator by a varying number of steps. The suffix comes on top of that length.
std::string Name(Random &r, const char *suffix)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789_-";
    std::string name;
    unsigned length = 4 + r.Next(20);
    // The terminating zero counts in sizeof, hence the - 1: 38 letters, indexes 0 to 37.
    for (unsigned i = 0; i < length; i++)
        name += letters[r.Next(sizeof(letters) - 1)];
    return name + suffix;
}

std::vector<std::string> UnixLines(size_t count)
{
    Random r(1);
    std::vector<std::string> lines;
    lines.reserve(count);
    // The longest line is about 121 characters: 57 for the columns before the name, then a
    // 27-character name, the 14-character arrow and path, and a 23-character target.
    char line[256];
    for (size_t i = 0; i < count; i++) {
        // One draw in ten makes a directory, one a link, the other eight plain files.
        unsigned kind = r.Next(10);
        const char *perm = kind == 0 ? "drwxr-xr-x" : (kind == 1 ? "lrwxrwxrwx" : "-rw-r--r--");
        std::string name = Name(r, kind == 0 ? "" : ".dat");
        if (kind == 1)
            name += " -> ../target/" + Name(r, "");
        // Half the lines carry a time and no year, which leaves the year to be inferred from the
        // clock. The others carry a year from 1990 to 2023, before the pinned date.
        if (r.Next(2))
            snprintf(line, sizeof(line), "%s %3u %-8s %-8s %10u %s %2u %02u:%02u %s", perm, 1 + r.Next(9), "user",
                     "staff", r.Next(2000000000), kMonths[r.Next(12)], 1 + r.Next(28), r.Next(24), r.Next(60),
                     name.c_str());
        else
            snprintf(line, sizeof(line), "%s %3u %-8s %-8s %10u %s %2u  %4u %s", perm, 1 + r.Next(9), "root", "wheel",
                     r.Next(2000000000), kMonths[r.Next(12)], 1 + r.Next(28), 1990 + r.Next(34), name.c_str());
        lines.push_back(line);
    }
    return lines;
}

struct GrammarLines {
    const char *label;
    // A SystemType value; it selects the line format in OtherLines and later the dialect that
    // parses those lines.
    int system;
    std::vector<std::string> lines;
};

std::vector<GrammarLines> OtherLines(size_t perGrammar)
{
    // All grammars draw from this one generator in table order, so an extra draw in one case, or a
    // different line count, changes the text of the grammars after it.
    Random r(2);
    std::vector<GrammarLines> all = {
        {"VMS", SystemType::Vms, {}},       {"Windows NT", SystemType::WindowsNT, {}},
        {"OS/2", SystemType::MsDos, {}},    {"MacOS", SystemType::MacOS, {}},
        {"MVS", SystemType::Mvs, {}},       {"NetWare", SystemType::NetWare, {}},
        {"VOS", SystemType::Vos, {}},       {"VM", SystemType::Vm, {}},
        {"OS/400", SystemType::Os400, {}},
    };
    char line[256];
    for (GrammarLines &g : all) {
        g.lines.reserve(perGrammar);
        for (size_t i = 0; i < perGrammar; i++) {
            std::string name = Name(r, "");
            // Drawn for every row, whether or not the format prints them all. Separate declarators
            // are initialized left to right, so the draw order is fixed. The month stays 0 to 11
            // to index the name tables; numeric formats add 1.
            unsigned day = 1 + r.Next(28), month = r.Next(12), year = r.Next(100), hour = r.Next(24),
                     minute = r.Next(60), second = r.Next(60), size = r.Next(100000000);
            // Each system in the table needs a case here, since the buffer is pushed after the
            // switch whatever it holds.
            switch (g.system) {
            case SystemType::Vms:
                // The remainder maps the two-digit year into 1990 to 2023: 99 % 34 is 31, which
                // prints 2021.
                snprintf(line, sizeof(line), "%s.TXT;%u  %u  %u-%s-%u %02u:%02u  [GROUP,OWNER]  (RWED,RWED,RE,)",
                         name.c_str(), 1 + r.Next(9), size % 10000, day, kUpperMonths[month], 1990 + year % 34, hour,
                         minute);
                break;
            case SystemType::WindowsNT:
                // Odd rows are files with a size, even rows directories. The hour field stays
                // within 1 to 12: hour 0 prints 01AM, hour 23 prints 12PM.
                if (i % 2)
                    snprintf(line, sizeof(line), "%02u-%02u-%02u  %02u:%02u%s  %10u %s.txt", month + 1, day, year,
                             1 + hour % 12, minute, hour < 12 ? "AM" : "PM", size, name.c_str());
                else
                    snprintf(line, sizeof(line), "%02u-%02u-%02u  %02u:%02u%s       <DIR>          %s", month + 1,
                             day, year, 1 + hour % 12, minute, hour < 12 ? "AM" : "PM", name.c_str());
                break;
            case SystemType::MsDos:
                snprintf(line, sizeof(line), "%10u  A  %02u-%02u-%02u  %02u:%02u  %s.TXT", size, month + 1, day, year,
                         hour, minute, name.c_str());
                break;
            case SystemType::MacOS:
                snprintf(line, sizeof(line), "-rw-r--r-- 1 owner group %u %s %u %02u:%02u %s", size, kMonths[month],
                         day, hour, minute, name.c_str());
                break;
            case SystemType::Mvs:
                snprintf(line, sizeof(line), "SMS%03u 3390   %04u/%02u/%02u  1   15  FB      80  6160  %s  USER.%s",
                         r.Next(1000), 1990 + year % 34, month + 1, day, i % 2 ? "PO" : "PS", name.c_str());
                break;
            case SystemType::NetWare:
                snprintf(line, sizeof(line), "%c [RWCEAFMS] supervisor %u %s %u %02u:%02u %s", i % 2 ? 'd' : '-', size,
                         kMonths[month], day, hour, minute, name.c_str());
                break;
            case SystemType::Vos:
                snprintf(line, sizeof(line), "w  %u  fix-4096  %02u-%02u-%02u %02u:%02u:%02u  %s", size % 100000,
                         year, month + 1, day, hour, minute, second, name.c_str());
                break;
            case SystemType::Vm:
                // The precision cuts the name to 8 characters and the width pads shorter ones, so
                // the columns after it stay aligned.
                snprintf(line, sizeof(line), "%-8.8s EXEC     V         68         15    %6u %u/%u/%02u %02u:%02u:%02u -",
                         name.c_str(), size % 100000, month + 1, day, year, hour, minute, second);
                break;
            case SystemType::Os400:
                // Day comes before month here, unlike the Windows NT, OS/2 and VM formats: 28
                // March prints as 28/03.
                snprintf(line, sizeof(line), "QSYS  %10u %02u/%02u/%02u %02u:%02u:%02u %s  %s", size, day, month + 1,
                         year, hour, minute, second, i % 2 ? "*DIR" : "*STMF", name.c_str());
                break;
            }
            g.lines.push_back(line);
        }
    }
    return all;
}

double Seconds(LARGE_INTEGER start, LARGE_INTEGER end)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    // Both readings are performance-counter ticks: 5,000,000 ticks at 10,000,000 per second give
    // 0.5.
    return double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart);
}

// Committed memory of the process (what Wine reports as the page file usage).
size_t CommittedBytes()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    // The call needs the structure's size filled in beforehand. The zeroed structure makes a
    // failed call read as 0 bytes.
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return counters.PagefileUsage;
}

// Parses every line, keeping the parsed entries; returns how many lines parsed.
size_t ParseAll(const ServerDialect &dialect, const std::vector<std::string> &lines, std::vector<FileObject> &kept)
{
    FileObject item;
    int pending = 0;
    size_t parsed = 0;
    for (const std::string &line : lines) {
        // The pending value carries over from line to line. A line that succeeds but leaves it set
        // is neither kept nor counted.
        if (dialect.ParseListingLine(line.data(), int(line.size()), item, pending) == FTP_OK && !pending) {
            kept.push_back(std::move(item));  // the next parse clears the record anyway
            parsed++;
        }
    }
    return parsed;
}

}  // namespace

int main(int argc, char **argv)
{
    size_t unixCount = argc > 1 ? strtoul(argv[1], nullptr, 10) : 1000000;
    size_t otherCount = argc > 2 ? strtoul(argv[2], nullptr, 10) : 100000;
    SYSTEMTIME now = {};
    now.wYear = 2024;
    now.wMonth = 3;
    now.wDay = 15;
    now.wHour = 12;
    CManualClock clock(now);
    // All zero means no offset and no daylight-saving change, so results do not depend on the
    // machine's own zone.
    TIME_ZONE_INFORMATION utc = {};

    std::vector<std::string> unixLines = UnixLines(unixCount);
    ServerDialect unix;
    unix.SetSystemType(SystemType::Unix);
    unix.SetServerZone(utc, 0);
    LARGE_INTEGER start, end;

    // Parsing alone: every line into one scratch record, as the connection does.
    {
        FileObject item;
        int pending = 0;
        size_t n = 0;
        QueryPerformanceCounter(&start);
        // Counts every FTP_OK, even with pending set, so this figure can exceed the one ParseAll
        // returns.
        for (const std::string &line : unixLines)
            n += unix.ParseListingLine(line.data(), int(line.size()), item, pending) == FTP_OK;
        QueryPerformanceCounter(&end);
        double s = Seconds(start, end);
        printf("UNIX   %8zu lines  %8zu parsed  %6.3f s  %10.0f lines/s  (scratch record only)\n", unixLines.size(), n,
               s, double(unixLines.size()) / s);
    }

    // Parsing and keeping every entry, as a listing cache does.
    std::vector<FileObject> kept;
    // Reserving before the baseline and the clock keeps reallocation out of the timing and the
    // record array out of the memory growth, which leaves mainly what the entries allocate
    // themselves.
    kept.reserve(unixLines.size());
    size_t before = CommittedBytes();
    QueryPerformanceCounter(&start);
    size_t parsed = ParseAll(unix, unixLines, kept);
    QueryPerformanceCounter(&end);
    double seconds = Seconds(start, end);
    size_t held = CommittedBytes() - before;
    size_t textBytes = 0;
    // The 3 covers the terminators: "a.dat", "user" and "staff" take 5 + 4 + 5 + 3 = 17 bytes.
    for (const FileObject &item : kept)
        textBytes += strlen(item.GetName()) + strlen(item.GetOwner()) + strlen(item.GetGroup()) + 3;
    printf("UNIX   %8zu lines  %8zu parsed  %6.3f s  %10.0f lines/s  (entries kept)\n", unixLines.size(), parsed,
           seconds, double(unixLines.size()) / seconds);
    printf("       kept: %zu records of %zu bytes + %.1f MB of texts; committed memory grew %.1f MB\n",
           kept.size(), sizeof(FileObject), double(textBytes) / 1048576.0, double(held) / 1048576.0);
    kept.clear();
    // Clearing alone keeps the capacity; this asks for the memory back before the mixed listing is
    // built.
    kept.shrink_to_fit();
    unixLines.clear();
    unixLines.shrink_to_fit();

    std::vector<GrammarLines> others = OtherLines(otherCount);
    size_t totalLines = 0, totalParsed = 0;
    double scratchSeconds = 0, keptSeconds = 0;
    for (const GrammarLines &g : others) {
        // A new dialect per grammar, so no parser state passes from one format to the next.
        ServerDialect dialect;
        dialect.SetSystemType(g.system);
        dialect.SetServerZone(utc, 0);

        FileObject item;
        int pending = 0;
        QueryPerformanceCounter(&start);
        for (const std::string &line : g.lines)
            dialect.ParseListingLine(line.data(), int(line.size()), item, pending);
        QueryPerformanceCounter(&end);
        double scratch = Seconds(start, end);

        std::vector<FileObject> entries;
        entries.reserve(g.lines.size());
        QueryPerformanceCounter(&start);
        size_t n = ParseAll(dialect, g.lines, entries);
        QueryPerformanceCounter(&end);
        double s = Seconds(start, end);
        printf("%-10s %8zu lines  %8zu parsed  %10.0f lines/s scratch  %10.0f lines/s kept\n", g.label,
               g.lines.size(), n, double(g.lines.size()) / scratch, double(g.lines.size()) / s);
        totalLines += g.lines.size();
        totalParsed += n;
        scratchSeconds += scratch;
        keptSeconds += s;
    }
    // Total lines over total time, so slow grammars weigh more: 100 lines in 1 s and 100 in 3 s
    // give 50 per second, not the mean of the two rates.
    printf("mixed      %8zu lines  %8zu parsed  %10.0f lines/s scratch  %10.0f lines/s kept\n", totalLines,
           totalParsed, double(totalLines) / scratchSeconds, double(totalLines) / keptSeconds);
    return 0;
}
