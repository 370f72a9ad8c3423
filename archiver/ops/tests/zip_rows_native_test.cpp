// The zip rows coffer32 lists through cy32.dll equal Python's zipfile reading of the corpus, field
// by field (corpus expected/zip.python-zipfile.tsv): name, sizes, CRC, date, encryption. Rows
// whose expected name is not ASCII (written as hex in the table) are left out (Python and the library decode DOS names with
// different code pages); folder rows are shown for the comparison.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ops_test_support.h"

namespace {

struct ExpectedRow {
    std::string name;
    long long size, packed;
    unsigned crc;
    std::string date;   // "YYYY-MM-DD hh:mm:ss"
    bool encrypted;
};

// The table writes a name that is not plain ASCII as the hex of its UTF-8 bytes.
bool hex_encoded(const std::string &s)
{
    if (s.size() < 8 || s.size() % 2)
        return false;
    for (char c : s)
        if (!isxdigit(static_cast<unsigned char>(c)) || isupper(static_cast<unsigned char>(c)))
            return false;
    return true;
}

bool ascii(const std::string &s)
{
    for (unsigned char c : s)
        if (c >= 0x80)
            return false;
    return !hex_encoded(s);
}

}  // namespace

TEST(ZipRows, EqualPythonZipfileFieldByField)
{
    opstest::OpsWorld world("ziprows");
    opstest::PromptRecorder boxes;
    g_settings.show_dir_entries = 1;
    std::ifstream in(opstest::source_corpus("expected/zip.python-zipfile.tsv"));
    ASSERT_TRUE(in.good());
    std::map<std::string, std::vector<ExpectedRow>> archives;
    std::vector<std::string> order;
    std::string line;
    std::getline(in, line);   // heading
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream ss(line);
        std::string field;
        while (std::getline(ss, field, '\t'))
            f.push_back(field);
        if (f.size() < 8)
            continue;
        if (!archives.count(f[0]))
            order.push_back(f[0]);
        archives[f[0]].push_back({f[1], std::stoll(f[2]), std::stoll(f[3]), unsigned(std::stoul(f[4], nullptr, 16)), f[6],
                                  (std::stoul(f[7], nullptr, 16) & 1) != 0});
    }
    int compared = 0;
    for (const std::string &archive : order) {
        SCOPED_TRACE(archive);
        std::string path = opstest::source_corpus(archive);
        if (!open_archive_file(("\"" + path + "\"").c_str(), false)) {
            ADD_FAILURE() << "did not open: " << boxes.all();
            continue;
        }
        const std::vector<ExpectedRow> &rows = archives[archive];
        ASSERT_EQ(g_list.entry_count(), int(rows.size()));
        for (size_t i = 0; i < rows.size(); i++) {
            const ExpectedRow &x = rows[i];
            if (!ascii(x.name))
                continue;
            ListEntry *e = g_list.entry_at(int(i));
            ASSERT_NE(e, nullptr);
            std::string name = x.name;
            for (char &c : name)
                if (c == '/')
                    c = '\\';
            EXPECT_EQ(std::string(e->path), name) << i;
            EXPECT_EQ(e->original_size, x.size) << x.name;
            EXPECT_EQ(e->packed_size, x.packed) << x.name;
            EXPECT_EQ(e->crc, x.crc) << x.name;
            EXPECT_EQ(e->encrypted != 0, x.encrypted) << x.name;
            char date[32];
            snprintf(date, sizeof date, "%04d-%02d-%02d %02d:%02d:%02d", e->date.year(), e->date.month(), e->date.day(),
                     e->date.hour(), e->date.minute(), e->date.second());
            EXPECT_EQ(std::string(date), x.date) << x.name;
            compared++;
        }
    }
    EXPECT_GT(compared, 40);
    g_settings.show_dir_entries = 0;
}
