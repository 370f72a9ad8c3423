// The zips Debian's zip writes with its options (store, best, typed password, no folder entries,
// a comment, streamed with data descriptors, a UTF-8 name, a self-extractor with and without
// zip -A): the rows coffer32 lists equal Python's zipfile reading field by field, the comment
// equals the stored one, and extracting all gives unzip -d's tree.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ops_test_support.h"
#include "testing/message_pump.h"

using opstest::OpsWorld;
using opstest::PromptRecorder;
using opstest::fixture;

namespace {

struct Row {
    std::string name;   // as stored; hex of the bytes when not ASCII
    long long size, packed;
    unsigned crc;
    std::string date;
    unsigned flags;
};

std::vector<std::string> split_tabs(const std::string &line)
{
    std::vector<std::string> f;
    std::stringstream ss(line);
    std::string field;
    while (std::getline(ss, field, '\t'))
        f.push_back(field);
    if (!line.empty() && line.back() == '\t')
        f.push_back("");
    return f;
}

// The table writes a name that is not ASCII as the hex of its bytes (these fixtures' ASCII
// names all hold a '.' or '/').
bool is_hex(const std::string &s)
{
    if (s.empty() || s.size() % 2)
        return false;
    for (char c : s)
        if (!isxdigit(static_cast<unsigned char>(c)) || isupper(static_cast<unsigned char>(c)))
            return false;
    return true;
}

std::string unhex(const std::string &hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// The ANSI name the list shows for a stored UTF-8 name (the library converts it).
std::string ansi_of_utf8(const std::string &utf8)
{
    wchar_t wide[MAX_PATH];
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide, MAX_PATH);
    char ansi[MAX_PATH * 2];
    int m = WideCharToMultiByte(CP_ACP, 0, wide, n, ansi, sizeof ansi, nullptr, nullptr);
    return std::string(ansi, m);
}

std::map<std::string, std::vector<Row>> read_rows()
{
    std::map<std::string, std::vector<Row>> rows;
    std::ifstream in(fixture("zip\\variants.rows.tsv"));
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f = split_tabs(line);
        if (f.size() < 8)
            continue;
        rows[f[0]].push_back({f[1], std::stoll(f[2]), std::stoll(f[3]), unsigned(std::stoul(f[4], nullptr, 16)), f[5],
                              unsigned(std::stoul(f[6], nullptr, 16))});
    }
    return rows;
}

std::map<std::string, std::string> read_comments()
{
    std::map<std::string, std::string> comments;
    std::ifstream in(fixture("zip\\variants.comments.tsv"));
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f = split_tabs(line);
        if (f.size() == 2)
            comments[f[0]] = unhex(f[1]);
    }
    return comments;
}

}  // namespace

TEST(ZipVariants, RowsCommentAndTreeEqualTheNativeTools)
{
    OpsWorld world("variants");
    PromptRecorder boxes;
    g_settings.show_dir_entries = 1;
    static int asked;
    g_extract_handlers.ask_password = [](HWND) {
        asked++;
        strcpy(g_current_archive.password, "tecleada");
        return true;
    };
    std::map<std::string, std::vector<Row>> archives = read_rows();
    std::map<std::string, std::string> comments = read_comments();
    ASSERT_EQ(archives.size(), 9u);
    for (const auto &[archive, rows] : archives) {
        SCOPED_TRACE(archive);
        asked = 0;
        output_log_clear();
        // "cat stub a.zip" without zip -A: every stored offset is 512 bytes short
        const bool shifted = archive == "sfx.exe";
        std::string path = fixture("zip\\variants\\" + archive);
        ASSERT_TRUE(open_archive_file(("\"" + path + "\"").c_str(), false)) << boxes.all();
        EXPECT_EQ(g_current_archive.type, 1);
        ASSERT_EQ(g_list.entry_count(), int(rows.size()));
        bool any_encrypted = false;
        for (size_t i = 0; i < rows.size(); i++) {
            const Row &x = rows[i];
            ListEntry *e = g_list.entry_at(int(i));
            ASSERT_NE(e, nullptr);
            std::string name = is_hex(x.name) ? ansi_of_utf8(unhex(x.name)) : x.name;
            for (char &c : name)
                if (c == '/')
                    c = '\\';
            EXPECT_EQ(std::string(e->path), name) << i;
            EXPECT_EQ(e->original_size, x.size) << x.name;
            EXPECT_EQ(e->packed_size, x.packed) << x.name;
            EXPECT_EQ(e->crc, x.crc) << x.name;
            EXPECT_EQ(e->encrypted != 0, (x.flags & 1) != 0) << x.name;
            any_encrypted |= (x.flags & 1) != 0;
            char date[32];
            snprintf(date, sizeof date, "%04d-%02d-%02d %02d:%02d:%02d", e->date.year(), e->date.month(), e->date.day(),
                     e->date.hour(), e->date.minute(), e->date.second());
            EXPECT_EQ(std::string(date), x.date) << x.name;
        }
        EXPECT_EQ(g_current_archive.encrypted != 0, any_encrypted);

        char *comment = engine_read_comment();
        EXPECT_EQ(comment ? std::string(comment) : std::string(), comments[archive]);
        free(comment);

        std::string target = opstest::scratch_dir("variants-out");
        bool failed = !shifted;
        extract_entries(false, nullptr, target.c_str(), true, false, &failed);
        EXPECT_EQ(failed, shifted) << boxes.all() << opstest::output_log_text();
        EXPECT_EQ(opstest::diff_trees(path + ".tree", target), "");
        EXPECT_EQ(asked, any_encrypted ? 1 : 0) << "the password is asked once, for an encrypted archive only";
        // The library's warning about the stub's bytes makes the comment read and the extract ask
        // to see the log (450); the extracted tree is whole all the same.
        EXPECT_EQ(boxes.count("Desea mirar archivo Coffer log"), shifted ? 2 : 0) << boxes.all();
        EXPECT_EQ(int(boxes.boxes().size()), shifted ? 2 : 0) << boxes.all();
        if (shifted) {
            EXPECT_NE(opstest::output_log_text().find("512 bytes de m"), std::string::npos);
        }
        boxes.clear();
        close_archive();
    }
    g_settings.show_dir_entries = 0;
}

// Zip data behind a program whose directory cannot be found, even shifted by the program's size
// (the end record's offset damaged): 928 tells that part of the file is zip and asks to run the
// program; Yes starts it, No starts nothing. The same zip without damage opens.
TEST(ZipVariants, ZipDataInsideAnExecutableAsksToRunIt)
{
    OpsWorld world("zipinexe");
    PromptRecorder boxes;
    std::string folder = "C:\\CYZIPEXE";
    testenv::remove_tree(folder);
    CreateDirectoryA(folder.c_str(), nullptr);
    std::string program = folder + "\\joined.exe";
    std::string zip = opstest::read_file(fixture("zip\\plain.zip"));
    std::string joined = opstest::read_file(testenv::bin_dir() + "\\fx_marker.exe") + zip;
    ASSERT_TRUE(opstest::write_file(program, joined));
    ASSERT_TRUE(open_archive_file(("\"" + program + "\"").c_str(), false)) << boxes.all();
    EXPECT_EQ(g_list.entry_count(), 4);
    close_archive();
    boxes.clear();

    size_t end = joined.rfind(std::string("PK\x05\x06", 4));
    ASSERT_NE(end, std::string::npos);
    joined[end + 16] = char(joined[end + 16] + 7);   // the directory's offset
    ASSERT_TRUE(opstest::write_file(program, joined));
    const char *text928 = "Una parte de este fichero est\xe1 en formato Zip, pero una parte importante no lo est\xe1";
    boxes.answer_next(IDNO);
    EXPECT_FALSE(open_archive_file(("\"" + program + "\"").c_str(), false));
    EXPECT_EQ(boxes.count(text928), 1) << boxes.all();
    EXPECT_EQ(boxes.boxes().size(), 1u) << boxes.all();
    EXPECT_EQ(g_current_archive.type, 0);
    EXPECT_EQ(GetFileAttributesA((program + ".ran").c_str()), INVALID_FILE_ATTRIBUTES) << "No starts nothing";

    boxes.clear();
    boxes.answer_next(IDYES);
    EXPECT_FALSE(open_archive_file(("\"" + program + "\"").c_str(), false));
    EXPECT_EQ(boxes.count(text928), 1) << boxes.all();
    EXPECT_TRUE(testenv::pump_until(
        [&] {
            std::string ran = opstest::read_file(program + ".ran");
            return !ran.empty() && ran != "<missing>";
        },
        20000));
    EXPECT_EQ(opstest::read_file(program + ".ran"), "\"" + program + "\"");
    testenv::remove_tree(folder);
}
