// Helpers of the header readers' tests: files as bytes, listing into a vector of rows, rows as
// the tab-separated text the fixture script writes for the native listers.
#pragma once

#include <string>
#include <vector>

#include "readers.h"

namespace readers_test {

std::string read_bytes(const std::string &path);
std::vector<std::string> read_lines(const std::string &path);
std::vector<std::string> split_tabs(const std::string &line);

// The folder the fixture script filled (Windows path, no trailing separator).
std::string fixture_folder();

struct listing {
    lister_result result;
    std::vector<archive_row> rows;
};

// Lists bytes in memory with the lister of `type`; archive_name for gzip/compress/SZDD names.
listing list_bytes(int type, const std::string &bytes, const char *archive_name = "archive");
// Lists a file through the file-backed source.
listing list_file(int type, const std::string &path);

// One row as "name, size, packed, time, crc, attributes" in the form of `like`: the expected
// line decides the time form (dos, dosmin, unix) and which fields are compared ("-" = not).
std::string row_as_expected(const archive_row &row, const std::vector<std::string> &like);

// "ok", "fail:<id>", "text:<message>" or "cancelled" for a result.
std::string result_text(const lister_result &r);

}  // namespace readers_test
