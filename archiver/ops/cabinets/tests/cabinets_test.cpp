// The cabinet module through the real CYCAB2.DLL: binding, probes, rows against gcab and
// cabextract, refusals with their messages, extraction (times, chosen entries, overwrite
// answers, unsafe names) and a cabinet set with a part missing. Every box goes through the
// prompt seam, which records it and answers from the test's script.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "cab_int.h"
#include "cabinets.h"
#include "testing/files.h"
#include "testing/fixtures.h"

namespace {

// Runs the cabinet module against fixture files and compares rows, extracted bytes, message boxes
// and log lines with recorded expectations. The boxes a call shows end up in g_boxes and are
// answered by g_answer, while log lines are read back from the output log. Both lists grow until
// cleared, so a test that makes several calls clears them between calls, or it would see the
// results of an earlier one. The fixture class puts the hooks, the log and both globals back to a
// known state before each test.
std::vector<std::string> g_boxes;
std::function<int(const std::string &)> g_answer;

int record_box(const char *text, const char *, UINT)
{
    g_boxes.push_back(text);
    // Without a script every box gets IDOK. The script may also act on the disk before it answers,
    // as the cabinet set test does when it puts a part back.
    return g_answer ? g_answer(text) : IDOK;
}

std::string text_of(UINT id) { return load_res_string(id); }

/* The box texts start with the formatted message; compare on the text before the first %. */
bool box_is(const std::string &box, UINT id)
{
    std::string head = text_of(id);
    // A text with no % gives npos, and substr then keeps all of it.
    head = head.substr(0, head.find('%'));
    return box.compare(0, head.size(), head) == 0;
}

// Copies the lines out, so the result stays valid after the log is cleared.
std::vector<std::string> log_lines()
{
    std::vector<std::string> lines;
    for (const char *l = output_log_first(); l; l = output_log_next())
        lines.push_back(l);
    return lines;
}

// Compares like box_is: the log holds formatted text, so only the part before the first % can be
// matched.
bool log_has(UINT id)
{
    std::string head = text_of(id);
    head = head.substr(0, head.find('%'));
    for (const std::string &l : log_lines())
        if (l.compare(0, head.size(), head) == 0)
            return true;
    return false;
}

std::string fixture(const std::string &relative)
{
    std::string out = testenv::fixture_dir("cycab2") + "\\";
    for (char c : relative)
        out += c == '/' ? '\\' : c;
    return out;
}

std::string corpus(const std::string &name) { return testenv::corpus_path("archives/cab/" + name); }

// Binary mode keeps CR LF as stored. A missing file reads as an empty string, so where that
// matters the tests also check that the file exists.
std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string &path, const std::string &data)
{
    // The temporary stream is closed at the end of the statement, so the file is complete when the
    // function returns.
    std::ofstream(path, std::ios::binary) << data;
}

// True for folders as well as files.
bool exists(const std::string &path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string scratch(const std::string &name)
{
    std::string path = testenv::artifact_path("cabinets/" + name + "/x");
    // Cuts the separator and the x again, which leaves the path of the folder itself.
    path.resize(path.size() - 2);
    // Whatever an earlier run or round left is removed first, because many checks rely on a file
    // not being there.
    testenv::remove_tree(path);
    CreateDirectoryA(path.c_str(), nullptr);
    return path;
}

// Lines are taken whole, so the tab-separated fields in the file must have exactly the form
// collect_row prints. Text mode turns CR LF into a plain line end.
std::vector<std::string> expected_rows(const std::string &tsv)
{
    std::vector<std::string> rows;
    std::ifstream in(fixture(tsv));
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            rows.push_back(line);
    return rows;
}

void collect_row(const cab_row &r, void *context)
{
    char text[400];
    // Unpacks the DOS fields: the year counts from 1980 in the top seven bits, and seconds are
    // stored halved. For example, date 0x2A43 is 21, 2, 3 and prints 2001-02-03; time 0x18A3 is 3,
    // 5, 3 and prints 03:05:06. An entry with an invalid stamp has both fields zero and prints
    // 1980-00-00.
    snprintf(text, sizeof text, "%s\t%lld\t%04d-%02d-%02d\t%02d:%02d:%02d\t0x%x", r.name, (long long)r.size,
             1980 + (r.dos_date >> 9), (r.dos_date >> 5) & 15, r.dos_date & 31, r.dos_time >> 11,
             (r.dos_time >> 5) & 63, (r.dos_time & 31) * 2, r.attributes);
    EXPECT_EQ(r.packed, -1);
    EXPECT_EQ(r.crc, 0u);
    EXPECT_FALSE(r.encrypted);
    // The context must be a vector of strings; the cast cannot check it.
    static_cast<std::vector<std::string> *>(context)->push_back(text);
}

class Cabinets : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_coffer.instance = GetModuleHandleA(nullptr);
        g_boxes.clear();
        g_answer = nullptr;
        // Set before the helper is bound, so that a binding failure is recorded and does not open
        // a real box.
        set_prompt_hook(record_box);
        output_log_clear();
        // Undoes the meter, stop and overwrite hooks that some tests install and do not take back.
        cab_reset_hooks();
        // The helper is not unloaded between tests, so only the first call in the process loads
        // it. If that one fails, the later ones return 0 at once and every test stops here.
        ASSERT_EQ(ensure_cab_helper_loaded(), 1);
    }
    void TearDown() override { set_prompt_hook(nullptr); }
};

}  // namespace

TEST_F(Cabinets, ProbesThroughTheHelper)
{
    // Starts at a value no probe should leave, which shows that is_cabinet wrote the offset.
    long offset = -1;
    EXPECT_TRUE(is_cabinet(fixture("sfx.exe").c_str(), &offset));
    EXPECT_EQ(offset, std::stol(read_file(fixture("sfx.offset"))));
    EXPECT_FALSE(is_cabinet(fixture("src/a.txt").c_str(), &offset));
    // The variable still held the offset in sfx.exe, so this shows that a failed probe resets it.
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(is_install_exe(fixture("kind/2-pftw.exe").c_str()), 2);
    EXPECT_EQ(is_install_exe(fixture("mszip.cab").c_str()), 0);
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(Cabinets, RowsEqualGcabAndCabextract)
{
    struct {
        const char *file, *rows;
    } cases[] = {{"stored.cab", "stored.rows.tsv"}, {"mszip.cab", "mszip.rows.tsv"}, {"sfx.exe", "mszip.rows.tsv"}};
    for (const auto &c : cases) {
        std::vector<std::string> rows;
        EXPECT_EQ(list_cabinet(fixture(c.file).c_str(), collect_row, &rows), 1) << c.file;
        EXPECT_EQ(rows, expected_rows(c.rows)) << c.file;
    }
    EXPECT_TRUE(g_boxes.empty());
}

namespace {
// Names are compared as hex bytes, so the fixture file need not hold text in several encodings.
// The unsigned pointer matters: a byte such as 0xE9 read as a signed char would print as ffffffe9,
// and the three-byte buffer would cut that to "ff".
std::string hex_of(const char *text)
{
    std::string out;
    char two[3];
    for (const unsigned char *p = (const unsigned char *)text; *p; ++p) {
        snprintf(two, sizeof two, "%02x", *p);
        out += two;
    }
    return out;
}

// The same stamp layout as collect_row, but without the attributes and with the name in hex.
void collect_corpus_row(const cab_row &r, void *context)
{
    char stamp[40];
    snprintf(stamp, sizeof stamp, "%04d-%02d-%02d\t%02d:%02d:%02d", 1980 + (r.dos_date >> 9), (r.dos_date >> 5) & 15,
             r.dos_date & 31, r.dos_time >> 11, (r.dos_time >> 5) & 63, (r.dos_time & 31) * 2);
    static_cast<std::vector<std::string> *>(context)->push_back(hex_of(r.name) + "\t" + std::to_string(r.size) + "\t" + stamp);
}
}  // namespace

// Every corpus cabinet that starts a set (255-character names, Latin-1, KOI8, Shift-JIS and
// UTF-8 names, reserved areas, LZX and Quantum folders, a cabinet inside other bytes): its rows
// equal cabextract's listing of its first cabinet, names as the program shows them.
TEST_F(Cabinets, CorpusRowsEqualCabextract)
{
    std::ifstream in(fixture("corpus.tsv"));
    std::vector<std::pair<std::string, std::vector<std::string>>> cases;
    for (std::string line; std::getline(in, line);) {
        if (line.empty())
            continue;
        size_t tab = line.find('\t');
        // Starts a new case whenever the first field changes, so all lines of one cabinet must
        // stand together in the file, in the order of its entries.
        if (cases.empty() || cases.back().first != line.substr(0, tab))
            cases.emplace_back(line.substr(0, tab), std::vector<std::string>());
        cases.back().second.push_back(line.substr(tab + 1));
    }
    // Keeps a missing or shortened fixture from passing as a loop over nothing.
    ASSERT_GE(cases.size(), 20u);
    for (const auto &c : cases) {
        std::vector<std::string> rows;
        EXPECT_EQ(list_cabinet(corpus(c.first).c_str(), collect_corpus_row, &rows), 1) << c.first;
        EXPECT_EQ(rows, c.second) << c.first;
    }
    EXPECT_TRUE(g_boxes.empty());
}

// The corpus cabinets with ASCII names (MSZIP, LZX and Quantum folders, reserved areas, a set
// whose file runs into the next part) extract to the bytes cabextract writes. A name too long
// for the target fails that extraction cleanly; multi_basic_pt1 names its next part
// "cabd_multi_basic_pt2.cab", which the corpus keeps under another name: the disk prompt comes
// and is cancelled.
TEST_F(Cabinets, CorpusExtractionEqualsCabextract)
{
    // Each line describes one entry. The cabinet is extracted when its name first appears, and the
    // lines that follow for the same cabinet only compare files in the target.
    std::ifstream in(fixture("corpus.tsv"));
    std::string last;
    bool skip = false;
    int compared = 0;
    g_answer = [](const std::string &) { return IDCANCEL; };
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string file, name_hex;
        std::getline(fields, file, '\t');
        std::getline(fields, name_hex, '\t');
        std::string tree = fixture("corpus/" + file + ".tree");
        // Only cabinets with a recorded tree take part; the rest of the list serves the row test.
        if (!exists(tree))
            continue;
        std::string name;
        // Turns hex pairs back into bytes: "612e" becomes "a.".
        for (size_t i = 0; i + 1 < name_hex.size(); i += 2)
            name += (char)std::stoi(name_hex.substr(i, 2), nullptr, 16);
        std::string target = testenv::artifact_path("cabinets/corpus/x");
        target.resize(target.size() - 2);
        if (file != last) {
            // All cabinets share one target, so it is emptied for each; otherwise a file from the
            // previous cabinet could satisfy a comparison.
            testenv::remove_tree(target);
            CreateDirectoryA(target.c_str(), nullptr);
            output_log_clear();
            cab_unzip_request r;
            r.archive = corpus(file);
            r.target = target;
            // No overwrite question may come up here, because g_answer would cancel it.
            r.overwrite_all = true;
            g_boxes.clear();
            int result = extract_cabinet(r);
            bool too_long = file == "normal_255c_filename.cab", renamed_part = file == "multi_basic_pt1.cab";
            EXPECT_EQ(result, too_long || renamed_part ? 2 : 0) << file;
            if (too_long) {
                EXPECT_TRUE(log_has(IDS_CAB_EXTRACT_ERROR)) << file;
            }
            EXPECT_EQ(g_boxes.size(), renamed_part ? 1u : 0u) << file;
            if (renamed_part && !g_boxes.empty()) {
                EXPECT_TRUE(box_is(g_boxes[0], IDS_CAB_INSERT_DISK)) << g_boxes[0];
            }
            // The cancelled set leaves its files incomplete, so its remaining lines are not
            // compared.
            skip = renamed_part;
            last = file;
        }
        // Folder, separator and name must stay below 260 to leave room for the terminator. A
        // 255-character name would fit only under a target of three characters: 3 + 1 + 255 = 259.
        if (skip || target.size() + 1 + name.size() >= MAX_PATH)
            continue;
        std::string want = read_file(tree + "\\" + name), got = read_file(target + "\\" + name);
        EXPECT_TRUE(exists(target + "\\" + name)) << file << ": " << name;
        // Compared inside EXPECT_TRUE so that a mismatch reports the two sizes and does not print
        // whole binary files.
        EXPECT_TRUE(got == want) << file << ": " << name << " differs (" << got.size() << " bytes, " << want.size()
                                 << " expected)";
        ++compared;
    }
    // The skips above could otherwise leave the test with little or nothing compared.
    EXPECT_GE(compared, 30);
}

TEST_F(Cabinets, RefusedFilesShowTheirMessage)
{
    std::string dir = scratch("refused");
    // Only the first four bytes decide which message comes; the rest is filler. The helper has to
    // refuse the file first, since list_cabinet looks for the mark only after is_cabinet says no.
    write_file(dir + "\\installer.cab", std::string("ISc(") + std::string(200, '\x01'));
    struct {
        std::string file;
        UINT message;
    } cases[] = {
        {dir + "\\installer.cab", IDS_CAB_INSTALLER_CAB},
        {fixture("src/a.txt"), IDS_CAB_NOT_CAB_OPEN},
        {fixture("bad/cut-header.cab"), IDS_CAB_NOT_CAB_OPEN},
        {corpus("multi_basic_pt2.cab"), IDS_CAB_NO_ROWS},   // its first file continues from part 1
    };
    for (const auto &c : cases) {
        g_boxes.clear();
        std::vector<std::string> rows;
        EXPECT_EQ(list_cabinet(c.file.c_str(), collect_row, &rows), 0) << c.file;
        // An assertion, because the next line reads g_boxes[0]; it also holds each refusal to
        // exactly one box.
        ASSERT_EQ(g_boxes.size(), 1u) << c.file;
        EXPECT_TRUE(box_is(g_boxes[0], c.message)) << c.file << ": " << g_boxes[0];
    }
}

TEST_F(Cabinets, DamagedCabinetsAreListedOrRefusedNeverACrash)
{
    std::vector<std::string> files;
    std::string bad = testenv::corpus_path("archives/cab-bad");
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((bad + "\\*.cab").c_str(), &found);
    // found is filled only when the search succeeds, and the loop below reads it before calling
    // FindNextFileA.
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    do
        files.push_back(bad + "\\" + found.cFileName);
    while (FindNextFileA(search, &found));
    FindClose(search);
    for (const char *name : {"cut-half.cab", "cut-end.cab", "flip-data.cab", "flip-files.cab", "flip-folder.cab"})
        files.push_back(fixture(std::string("bad/") + name));
    for (const std::string &file : files) {
        g_boxes.clear();
        std::vector<std::string> rows;
        int listed = list_cabinet(file.c_str(), collect_row, &rows);
        // A refusal always says so; a listing has rows.
        EXPECT_EQ(listed == 0, !g_boxes.empty()) << file;
        EXPECT_EQ(listed == 1, !rows.empty()) << file;
        std::string target = scratch("damaged");
        cab_unzip_request r;
        r.archive = file;
        r.target = target;
        int result = extract_cabinet(r);
        // Damage may or may not touch what extraction reads, so either result is accepted; what
        // matters is that the call returns one of the two.
        EXPECT_TRUE(result == 0 || result == 2) << file;
    }
    // The cut copies cannot be extracted, and the failure is logged as a corrupt cabinet.
    for (const char *name : {"cut-half.cab", "cut-end.cab"}) {
        // The loop above may already have logged the same message, so each cut copy starts with an
        // empty log.
        output_log_clear();
        cab_unzip_request r;
        r.archive = fixture(std::string("bad/") + name);
        r.target = scratch("cut");
        EXPECT_EQ(extract_cabinet(r), 2) << name;
        EXPECT_TRUE(log_has(IDS_CAB_CORRUPT)) << name;
    }
}

TEST_F(Cabinets, ExtractionEqualsCabextractWithTimesAndAttributes)
{
    for (const char *file : {"mszip.cab", "sfx.exe"}) {
        std::string target = scratch("all");
        cab_unzip_request r;
        r.archive = fixture(file);
        r.target = target;
        ASSERT_EQ(extract_cabinet(r), 0) << file;
        for (const char *name : {"a.txt", "empty.txt", "sub\\b.bin", "sub\\deep\\c.txt"}) {
            std::string path = target + "\\" + name;
            EXPECT_TRUE(read_file(path) == read_file(fixture(std::string("mszip.tree\\") + name))) << file << " " << name;
            // SetUp left keep_attributes false, so the files are expected with the archive
            // attribute alone. The equality also fails for a missing file, which the comparison of
            // the empty empty.txt would not notice.
            EXPECT_EQ(GetFileAttributesA(path.c_str()), (DWORD)FILE_ATTRIBUTE_ARCHIVE) << name;
            // Stored 2001-02-03 03:05:06 local (Europe/Madrid, UTC+1): 02:05:06 UTC.
            WIN32_FILE_ATTRIBUTE_DATA data;
            ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data));
            SYSTEMTIME st;
            FileTimeToSystemTime(&data.ftLastWriteTime, &st);
            // Packs the date into one number: 2001 * 10000 + 2 * 100 + 3 = 20010203. The time
            // below gives 2 * 10000 + 5 * 100 + 6 = 20506, which holds only where local time was
            // one hour ahead of UTC on that date.
            EXPECT_EQ(st.wYear * 10000 + st.wMonth * 100 + st.wDay, 20010203) << name;
            EXPECT_EQ(st.wHour * 10000 + st.wMinute * 100 + st.wSecond, 20506) << name;
        }
    }
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(Cabinets, OneChosenEntryCreatesOnlyIt)
{
    struct {
        bool no_paths;
        const char *created;
    } cases[] = {{false, "sub\\b.bin"}, {true, "b.bin"}};
    for (const auto &c : cases) {
        std::string target = scratch("one");
        cab_unzip_request r;
        r.archive = fixture("mszip.cab");
        r.target = target;
        r.all = false;
        // The entry is chosen by its full stored name even when no_paths then drops the folder
        // from the file that is created.
        r.names = {"SUB\\B.BIN"};   // compared without case
        r.no_paths = c.no_paths;
        ASSERT_EQ(extract_cabinet(r), 0);
        EXPECT_TRUE(read_file(target + "\\" + c.created) == read_file(fixture("mszip.tree\\sub\\b.bin")));
        // "sub\\deep" would show an unwanted folder, and "c.txt" the same entry extracted with its
        // folders dropped.
        for (const char *other : {"a.txt", "empty.txt", "sub\\deep", "c.txt"})
            EXPECT_FALSE(exists(target + "\\" + other)) << other;
        if (c.no_paths) {
            EXPECT_FALSE(exists(target + "\\sub"));
        }
    }
}

namespace {
std::vector<int64_t> g_meter;
std::vector<std::string> g_status;
int g_stop_after;   /* stop tests answered before the stop; -1: never stop */
void record_meter(int64_t done, int64_t total)
{
    // The total is 518896 and is checked on every call, so a test using this hook must set
    // total_size to the same sum.
    EXPECT_EQ(total, 6 + 70000 + 448890);
    g_meter.push_back(done);
}
// Null, which clears the status, is recorded as an empty string, since a std::string cannot be
// built from null.
void record_status(const char *text) { g_status.push_back(text ? text : ""); }
/* Once asked, the stop stays asked, as the user's does. */
bool stop_when_counted()
{
    if (g_stop_after < 0)
        return false;
    // With 3 the count goes 2, 1, 0, so the first two tests answer no and the third answers stop.
    // At 0 the left side is true and the count is not lowered further, which keeps later answers
    // at stop.
    return g_stop_after == 0 || --g_stop_after == 0;
}
}  // namespace

TEST_F(Cabinets, MeterStatusAndAStopRequest)
{
    g_cab_hooks.meter = record_meter;
    g_cab_hooks.status = record_status;
    g_cab_hooks.stop_requested = stop_when_counted;
    // No stop, a stop at the first test, and a stop at the third.
    for (int stop_after : {-1, 0, 3}) {
        g_meter.clear();
        g_status.clear();
        output_log_clear();
        g_stop_after = stop_after;
        cab_unzip_request r;
        r.archive = fixture("mszip.cab");
        r.target = scratch("meter");
        r.total_size = 6 + 70000 + 448890;
        int result = extract_cabinet(r);
        // front() and back() on an empty vector are undefined, so the test ends here if no
        // position came.
        ASSERT_FALSE(g_meter.empty());
        EXPECT_EQ(g_meter.front(), 0);
        // The meter is expected to finish at the total, and the status at the done text, after a
        // stop as well as after a success.
        EXPECT_EQ(g_meter.back(), r.total_size);
        EXPECT_EQ(g_status.front(), text_of(IDS_CAB_EXTRACTING));
        EXPECT_EQ(g_status.back(), text_of(IDS_CAB_EXTRACT_DONE));
        if (stop_after < 0) {
            EXPECT_EQ(result, 0);
            EXPECT_GT(g_meter.size(), 3u);   // positions while writing
        } else {
            // Stopped while reading or writing: the copy ends, and the log says why.
            EXPECT_EQ(result, 2);
            EXPECT_TRUE(log_has(IDS_CAB_USER_STOP));
            // A stop makes the helper's copy fail much as damage does, so the log must name the
            // user's stop and not a corrupt cabinet.
            EXPECT_FALSE(log_has(IDS_CAB_CORRUPT));
            if (stop_after == 0) {
                EXPECT_FALSE(exists(r.target + "\\a.txt"));
            }
        }
    }
}

namespace {
int g_asked;
int g_reply;
// Gives the same reply each time and counts the questions; the count shows whether an answer was
// remembered.
int scripted_overwrite(const char *, bool, WORD, WORD, int64_t)
{
    ++g_asked;
    return g_reply;
}
}  // namespace

TEST_F(Cabinets, OverwriteAnswers)
{
    struct {
        int reply;
        int asked;
        bool replaced;
        int result;
    } cases[] = {
        {kCabYesToAll, 1, true, 0},   // "Si a Todo": asked once, every later file overwritten
        {IDYES, 3, true, 0},
        {IDNO, 3, false, 0},
        {IDCANCEL, 1, false, 2},
    };
    for (const auto &c : cases) {
        std::string target = scratch("overwrite");
        // write_file does not create folders, so sub must be there before b.bin is written.
        CreateDirectoryA((target + "\\sub").c_str(), nullptr);
        for (const char *name : {"a.txt", "empty.txt", "sub\\b.bin"})
            write_file(target + "\\" + name, "old");
        // One file is read-only, so a yes has to replace it in spite of the attribute.
        SetFileAttributesA((target + "\\a.txt").c_str(), FILE_ATTRIBUTE_READONLY);
        g_cab_hooks.confirm_overwrite = scripted_overwrite;
        g_asked = 0;
        g_reply = c.reply;
        cab_unzip_request r;
        r.archive = fixture("mszip.cab");
        r.target = target;
        EXPECT_EQ(extract_cabinet(r), c.result) << c.reply;
        EXPECT_EQ(g_asked, c.asked) << c.reply;
        // Both sides are truth values: the old text must still be there exactly when the case says
        // nothing was replaced.
        EXPECT_EQ(read_file(target + "\\sub\\b.bin") == "old", !c.replaced) << c.reply;
        EXPECT_EQ(read_file(target + "\\a.txt") == "old", !c.replaced) << c.reply;
        // Windows refuses to delete a read-only file, which would get in the way of the next
        // round's cleanup.
        SetFileAttributesA((target + "\\a.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

TEST_F(Cabinets, EntryNamesNeverLeaveTheTarget)
{
    std::string outer = scratch("evil");
    // The target lies two folders below outer, so a name that climbs one or two levels lands
    // inside the scratch tree, where the checks below can look for it.
    std::string target = outer + "\\a\\b";
    CreateDirectoryA((outer + "\\a").c_str(), nullptr);
    CreateDirectoryA(target.c_str(), nullptr);
    for (bool no_paths : {false, true}) {
        output_log_clear();
        cab_unzip_request r;
        r.archive = fixture("evil.cab");
        r.target = target;
        r.no_paths = no_paths;
        r.overwrite_all = true;   // ok.txt is there from the first round
        // An unsafe name is left out and logged, but it does not make the extraction fail.
        EXPECT_EQ(extract_cabinet(r), 0);
        EXPECT_EQ(read_file(target + "\\ok.txt"), "dentro\r\n");
        EXPECT_FALSE(exists(outer + "\\evil.txt"));
        EXPECT_FALSE(exists(outer + "\\a\\evil.txt"));
        // Without folder names only the last part counts, which is safe.
        EXPECT_EQ(exists(target + "\\evil.txt"), no_paths);
        EXPECT_EQ(log_has(IDS_CAB_UNSAFE_NAME), !no_paths);
        DeleteFileA((target + "\\evil.txt").c_str());
    }
}

TEST_F(Cabinets, CabinetSetWithAPartMovedAway)
{
    std::string dir = scratch("split");
    for (int i = 1; i <= 5; ++i) {
        std::string name = "split-" + std::to_string(i) + ".cab";
        // Works on copies, since the test moves one part away and later overwrites it.
        CopyFileA(corpus(name).c_str(), (dir + "\\" + name).c_str(), FALSE);
    }
    std::string part2 = dir + "\\split-2.cab", away = dir + "\\moved.away";
    std::vector<std::string> rows;
    // With all parts in place the first one must list; this rules out a bad copy as the cause of
    // the failures that follow.
    ASSERT_EQ(list_cabinet((dir + "\\split-1.cab").c_str(), collect_row, &rows), 1);

    // Cancel at the disk prompt.
    MoveFileA(part2.c_str(), away.c_str());
    std::string target = scratch("split-out");
    cab_unzip_request r;
    r.archive = dir + "\\split-1.cab";
    r.target = target;
    g_answer = [](const std::string &) { return IDCANCEL; };
    EXPECT_EQ(extract_cabinet(r), 2);
    ASSERT_FALSE(g_boxes.empty());
    EXPECT_TRUE(box_is(g_boxes[0], IDS_CAB_INSERT_DISK)) << g_boxes[0];
    EXPECT_TRUE(log_has(IDS_CAB_USER_STOP));
    EXPECT_TRUE(log_has(IDS_CAB_MULTIPART_ERROR));

    // OK with the part still missing gives 314 and asks again; the part put back, it goes on.
    g_boxes.clear();
    int prompts = 0;
    g_answer = [&](const std::string &box) {
        // Only disk prompts are counted. The first OK is given with the part still missing, and
        // the second one puts it back before answering, so the retry finds it. The script refers
        // to locals of this test and must not be called after it ends.
        if (box_is(box, IDS_CAB_INSERT_DISK) && ++prompts == 2)
            MoveFileA(away.c_str(), part2.c_str());
        return IDOK;
    };
    target = scratch("split-out");
    r.target = target;
    EXPECT_EQ(extract_cabinet(r), 0);
    // The boxes are prompt, not found, prompt; the exact count also shows that the later parts
    // were found without asking.
    ASSERT_EQ(g_boxes.size(), 3u);
    EXPECT_TRUE(box_is(g_boxes[0], IDS_CAB_INSERT_DISK));
    EXPECT_TRUE(box_is(g_boxes[1], IDS_CAB_NOT_FOUND)) << g_boxes[1];
    EXPECT_TRUE(box_is(g_boxes[2], IDS_CAB_INSERT_DISK));

    // The split set: medium1.bin runs from part 1 into part 2. A part that is no cabinet gives 921.
    g_boxes.clear();
    // The cancelled run logged the multipart error too, so the log must be empty for the last
    // check to mean anything.
    output_log_clear();
    // Overwrites the part that was put back. The script stays in place, but its count is already
    // 2, so it answers OK from here on without moving a file.
    CopyFileA(fixture("src/a.txt").c_str(), part2.c_str(), FALSE);
    target = scratch("split-out");
    r.target = target;
    EXPECT_EQ(extract_cabinet(r), 2);
    ASSERT_FALSE(g_boxes.empty());
    EXPECT_TRUE(box_is(g_boxes.back(), IDS_CAB_NOT_CAB_NAMED)) << g_boxes.back();
    EXPECT_TRUE(log_has(IDS_CAB_MULTIPART_ERROR));
}

namespace {
/* Runs the binding child from a copy in dir; its exit code and standard output. */
DWORD run_bind_child(const std::string &dir, std::string &out)
{
    // The helper is looked for beside the running program, so the program itself is copied into
    // the folder under test. The quotes keep a path with spaces in one piece.
    std::string exe = dir + "\\cab_bind_child.exe", command = "\"" + exe + "\"";
    EXPECT_TRUE(CopyFileA((testenv::bin_dir() + "\\cab_bind_child.exe").c_str(), exe.c_str(), FALSE));
    std::string out_path = dir + "\\out.txt";
    // TRUE makes the file handle inheritable; together with the inherit argument of CreateProcessA
    // it lets the child write to it.
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE h = CreateFileA(out_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = si.hStdError = h;
    PROCESS_INFORMATION pi = {};
    bool started = CreateProcessA(exe.c_str(), &command[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                  dir.c_str(), &si, &pi);
    // The child holds its own inherited handle by now, so this one is closed whether or not the
    // start succeeded.
    CloseHandle(h);
    if (!started) {
        ADD_FAILURE() << "the child does not start";
        // Cannot be mistaken for a result of the child, whose exit codes here are 0 or 11.
        return (DWORD)-1;
    }
    DWORD code = (DWORD)-1;
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0);
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    // Read only after the wait, so that the child has written all of its output.
    out = read_file(out_path);
    return code;
}
}  // namespace

// Needs a separate process: SetUp has already bound the helper in this one, and the folder
// searched is fixed by where the program lies. The exit code is first * 10 + second, so 0 means
// both bindings failed and 11 that both succeeded.
TEST_F(Cabinets, AHelperThatCannotBeBoundIsReportedOnceAndTheProgramRunsOn)
{
    std::string missing = scratch("bind-missing"), wrong = scratch("bind-wrong"), good = scratch("bind-good");
    // A DLL without the helper's entries under the helper's name.
    CopyFileA("C:\\windows\\system32\\version.dll", (wrong + "\\CYCAB2.DLL").c_str(), FALSE);
    CopyFileA((testenv::bin_dir() + "\\CYCAB2.DLL").c_str(), (good + "\\CYCAB2.DLL").c_str(), FALSE);
    char text[600];
    std::string out;

    EXPECT_EQ(run_bind_child(missing, out), 0u);
    // Built from the same string-table text and arguments that ensure_cab_helper_loaded uses, so
    // the full path in the message is checked too.
    snprintf(text, sizeof text, text_of(IDS_CAB_LOAD_ERROR).c_str(), (missing + "\\CYCAB2.DLL").c_str());
    // One box (the box adds the final full stop), not repeated; the program goes on.
    EXPECT_EQ(out, std::string("box ") + text + ".\r\ncabinet 0\r\n");

    EXPECT_EQ(run_bind_child(wrong, out), 0u);
    snprintf(text, sizeof text, text_of(IDS_CAB_WRONG_VERSION).c_str(), "CYCAB2.DLL", "CYCAB2.DLL");
    EXPECT_EQ(out, std::string("box ") + text + ".\r\ncabinet 0\r\n");

    EXPECT_EQ(run_bind_child(good, out), 11u);
    // No box at all here; the 0 is only because nothing.cab does not exist in the child's folder.
    EXPECT_EQ(out, "cabinet 0\r\n");
}
