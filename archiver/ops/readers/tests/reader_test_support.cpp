/*
 * Turns archives and expected-row files into text that the tests can compare directly. A listing
 * runs the lister for a given type over bytes in memory or an open file, and a callback gathers
 * its rows into a listing beside the final result. Rows and results are then rendered as strings,
 * with the expected line steering how a row is written.
 */
#include "reader_test_support.h"

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "testing/fixtures.h"

namespace readers_test {

std::string read_bytes(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

std::vector<std::string> read_lines(const std::string &path)
{
    std::vector<std::string> lines;
    std::ifstream f(path, std::ios::binary);
    std::string line;
    while (std::getline(f, line)) {
        // Binary mode leaves the CR of CRLF files in place; left on, it would end up in the last
        // tab field and break comparisons.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> split_tabs(const std::string &line)
{
    std::vector<std::string> out;
    size_t at = 0;
    // Empty fields are kept so that columns hold their positions: "a\t\tb" gives three fields, and
    // an empty line gives one empty field.
    for (;;) {
        size_t tab = line.find('\t', at);
        out.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
        if (tab == std::string::npos)
            return out;
        at = tab + 1;
    }
}

std::string fixture_folder()
{
    return testenv::fixture_dir("readers");
}

// The cast is unchecked, so ctx must point to a listing that outlives the listing call.
static bool collect(void *ctx, const archive_row &row)
{
    static_cast<listing *>(ctx)->rows.push_back(row);
    return true;
}

listing list_bytes(int type, const std::string &bytes, const char *archive_name)
{
    listing out;
    memory_source src(bytes.data(), bytes.size());
    lister_io io;
    io.row = collect;
    io.ctx = &out;
    io.archive_name = archive_name;
    out.result = list_archive_of_type(type, src, io);
    return out;
}

listing list_file(int type, const std::string &path)
{
    listing out;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        out.result.status = list_failed;
        out.result.text = "cannot open " + path;
        return out;
    }
    file_source src(h, 4096);   // small, so that reads cross the buffer's edges
    lister_io io;
    io.row = collect;
    io.ctx = &out;
    io.archive_name = path.c_str();
    out.result = list_archive_of_type(type, src, io);
    CloseHandle(h);
    return out;
}

// Unpacks DOS bit fields, with seconds stored in units of two: date 0x5A21 and time 0x6C2A give
// 2025-01-01 13:33:20.
static std::string dos_text(uint16_t date, uint16_t time, bool seconds)
{
    char buf[40];
    if (seconds)
        snprintf(buf, sizeof buf, "dos:%04d-%02d-%02d %02d:%02d:%02d", 1980 + (date >> 9), (date >> 5) & 15, date & 31,
                 time >> 11, (time >> 5) & 63, (time & 31) * 2);
    else
        snprintf(buf, sizeof buf, "dosmin:%04d-%02d-%02d %02d:%02d", 1980 + (date >> 9), (date >> 5) & 15, date & 31,
                 time >> 11, (time >> 5) & 63);
    return buf;
}

std::string row_as_expected(const archive_row &row, const std::vector<std::string> &like)
{
    std::vector<std::string> f(6, "-");
    f[0] = row.ask_name ? "ask:" + row.name : row.name;
    f[1] = std::to_string(row.size);
    f[2] = std::to_string(row.packed);
    if (like.size() > 3 && like[3] != "-") {
        // The row's own time kind picks the branch, so a row of the wrong kind yields different
        // text and fails the comparison.
        if (row.time_kind == row_time_dos)
            f[3] = dos_text(row.dos_date, row.dos_time, like[3].rfind("dos:", 0) == 0);
        else if (row.time_kind == row_time_unix)
            f[3] = "unix:" + std::to_string(row.unix_time);
        else
            f[3] = "time kind " + std::to_string(row.time_kind);
    }
    if (like.size() > 4 && like[4] != "-") {
        char crc[12];
        // The expected text's length sets the minimum digits; %04x doesn't truncate, so a CRC
        // above 0xffff still shows as a mismatch.
        snprintf(crc, sizeof crc, like[4].size() == 8 ? "%08x" : "%04x", static_cast<unsigned>(row.crc));
        f[4] = crc;
    }
    if (like.size() > 5 && like[5] != "-")
        f[5] = std::to_string(row.attributes);
    std::string line;
    // Six fields are written even when the expected line has fewer, so a short line can't match.
    for (size_t i = 0; i < f.size(); i++)
        line += (i ? "\t" : "") + f[i];
    return line;
}

std::string result_text(const lister_result &r)
{
    switch (r.status) {
    case list_ok: return "ok";
    case list_cancelled: return r.message ? "fail:" + std::to_string(r.message) : "cancelled";
    case list_failed: return r.message ? "fail:" + std::to_string(r.message) : "text:" + r.text;
    }
    return "?";
}

}  // namespace readers_test
