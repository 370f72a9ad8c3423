// CYCAB2.DLL under Wine: its sixteen entries, the probes, and listing and extracting through
// CAB_MakeHFDI and FDICopy, checked against gcab's listing and cabextract's files.
#include <windows.h>
#include <fcntl.h>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cycab2_api.h"
#include "testing/files.h"
#include "testing/fixtures.h"

namespace {

// Drives the built DLL through the entries it exports, binding each by name as the program does,
// and compares results with fixture files. dll() loads the module once and keeps it, so the
// offset, file name, callbacks and verbose flag set by one test stay in force for the next until
// they are set again. run_copy is the common path for listing and extraction: it probes for the
// offset, hands offset and name to the helper, makes a context and runs FDICopy. During that call
// notify records what FDI reports in the copy_run that g_run points to, and the tests then compare
// its rows, counts and extracted files.
const char *const kEntries[] = {"isInstallExe", "isCabinet", "isCabinet2", "QuickIsCAB", "SetFDIOffset",
                                "SetFDIFName", "isFDILoaded", "LoadFDI", "FreeFDI", "CAB_MakeHFDI",
                                "SetVerboseMsgs", "SetCallBackProcs", "FDICreate", "FDIIsCabinet", "FDICopy",
                                "FDIDestroy"};

// A name the module does not export comes back as a null pointer, which is not reported here. The
// step through void * avoids compiler warnings about casting between unlike function types.
template <typename F> F bind(HMODULE m, const char *name)
{
    return reinterpret_cast<F>(reinterpret_cast<void *>(GetProcAddress(m, name)));
}

struct helper {
    HMODULE module = nullptr;
    isInstallExe_fn is_install_exe;
    isCabinet_fn is_cabinet;
    isCabinet2_fn is_cabinet2;
    QuickIsCAB_fn quick_is_cab;
    SetFDIOffset_fn set_offset;
    SetFDIFName_fn set_fname;
    CAB_MakeHFDI_fn make_hfdi;
    SetCallBackProcs_fn set_callbacks;
    SetVerboseMsgs_fn set_verbose;
    FDICopy_fn copy;
    FDIDestroy_fn destroy;
};

// The module is never freed. A failed load records a test failure and leaves module null, so the
// next call tries again.
const helper &dll()
{
    static helper h;
    if (!h.module) {
        h.module = LoadLibraryA((testenv::bin_dir() + "\\CYCAB2.DLL").c_str());
        if (!h.module) {
            ADD_FAILURE() << "CYCAB2.DLL does not load: " << GetLastError();
            return h;
        }
        h.is_install_exe = bind<isInstallExe_fn>(h.module, "isInstallExe");
        h.is_cabinet = bind<isCabinet_fn>(h.module, "isCabinet");
        h.is_cabinet2 = bind<isCabinet2_fn>(h.module, "isCabinet2");
        h.quick_is_cab = bind<QuickIsCAB_fn>(h.module, "QuickIsCAB");
        h.set_offset = bind<SetFDIOffset_fn>(h.module, "SetFDIOffset");
        h.set_fname = bind<SetFDIFName_fn>(h.module, "SetFDIFName");
        h.make_hfdi = bind<CAB_MakeHFDI_fn>(h.module, "CAB_MakeHFDI");
        h.set_callbacks = bind<SetCallBackProcs_fn>(h.module, "SetCallBackProcs");
        h.set_verbose = bind<SetVerboseMsgs_fn>(h.module, "SetVerboseMsgs");
        h.copy = bind<FDICopy_fn>(h.module, "FDICopy");
        h.destroy = bind<FDIDestroy_fn>(h.module, "FDIDestroy");
    }
    return h;
}

// Accepts either separator: "src/a.txt" becomes "src\a.txt", and backslashes already present are
// kept.
std::string fixture(const std::string &relative)
{
    std::string out = testenv::fixture_dir("cycab2") + "\\";
    for (char c : relative)
        out += c == '/' ? '\\' : c;
    return out;
}

// Binary mode keeps line ends and 0x1A bytes intact for byte comparisons. A file that cannot be
// opened gives an empty string.
std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string scratch(const std::string &name)
{
    std::string path = testenv::artifact_path("cycab2/" + name + "/x");
    // Cuts the two characters of "/x" off again, so the path names the folder itself. The old tree
    // is removed before the folder is created, because tests reuse names: "bad" serves every
    // damaged cabinet.
    path.resize(path.size() - 2);
    testenv::remove_tree(path);
    CreateDirectoryA(path.c_str(), nullptr);
    return path;
}

/* What one FDICopy saw: rows of copy-file notifications, and for extraction the target folder. */
struct copy_run {
    std::vector<std::string> rows;   // "name\tsize\tYYYY-MM-DD\tHH:MM:SS\t0xAA"
    std::string target;              // empty: list only (every file skipped)
    int next_cabinet = 0;
    // Close notifications seen. A finished extraction has one for each row; a listing has none,
    // since no file was opened.
    int closed = 0;
};
// notify reaches its run through this global, as run_copy passes FDICopy a null user pointer. It
// is set only around the copy, so one copy can run at a time.
copy_run *g_run;

// Unpacks the DOS date and time words. Date 0x5A21 gives 45, 1 and 1, so 2025-01-01; time 0x6C2F
// gives 13, 33 and 15, and as seconds are stored halved, 13:33:30.
std::string row_of(const char *name, long size, USHORT date, USHORT time, USHORT attribs)
{
    char text[400];
    snprintf(text, sizeof text, "%s\t%ld\t%04d-%02d-%02d\t%02d:%02d:%02d\t0x%x", name, size, 1980 + (date >> 9),
             (date >> 5) & 15, date & 31, time >> 11, (time >> 5) & 63, (time & 31) * 2, attribs);
    return text;
}

INT_PTR __cdecl notify(FDINOTIFICATIONTYPE kind, PFDINOTIFICATION n)
{
    switch (kind) {
    case fdintCOPY_FILE: {
        g_run->rows.push_back(row_of(n->psz1, n->cb, n->date, n->time, n->attribs));
        // 0 tells FDI to skip the file: nothing is written for it and no close notification
        // follows.
        if (g_run->target.empty())
            return 0;
        std::string path = g_run->target + "\\" + n->psz1;
        // Creates the parents from the top down: for "sub\deep\c.txt" first "sub", then
        // "sub\deep". A folder that already exists makes the call fail harmlessly.
        for (size_t i = g_run->target.size() + 1; i < path.size(); ++i)
            if (path[i] == '\\')
                CreateDirectoryA(path.substr(0, i).c_str(), nullptr);
        HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        // FDI passes this value to the helper's write callback, which does not find it among the
        // cabinets it opened and so uses it as a plain Win32 handle. -1 aborts the copy.
        return h == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<INT_PTR>(h);
    }
    case fdintCLOSE_FILE_INFO:
        ++g_run->closed;
        // Closing falls to the notification handler here; FDI does not call the close callback for
        // a file it hands over this way. The nonzero answer reports success.
        CloseHandle(reinterpret_cast<HANDLE>(n->hf));
        return 1;
    case fdintNEXT_CABINET:
        ++g_run->next_cabinet;
        return 0;
    default:
        return 0;
    }
}

/* FDICopy of a cabinet file through the helper's own callbacks, at the offset isCabinet found. */
BOOL run_copy(const std::string &path, copy_run &run)
{
    const helper &h = dll();
    long offset = -1;
    h.is_cabinet(path.c_str(), &offset);
    // Offset and name must both be set before the copy, because the helper's open callback applies
    // the offset only when the path FDI opens matches this name.
    h.set_offset(offset);
    h.set_fname(path.c_str());
    HFDI context = h.make_hfdi();
    if (!context) {
        ADD_FAILURE() << "CAB_MakeHFDI gave no context";
        return FALSE;
    }
    size_t slash = path.rfind('\\');
    // FDI joins folder and name by plain concatenation, so the folder keeps its trailing
    // backslash.
    std::string folder = path.substr(0, slash + 1), name = path.substr(slash + 1);
    g_run = &run;
    BOOL ok = h.copy(context, &name[0], &folder[0], 0, notify, nullptr, nullptr);
    EXPECT_TRUE(h.destroy(context));
    g_run = nullptr;
    return ok;
}

std::vector<std::string> expected_rows(const std::string &tsv)
{
    std::vector<std::string> rows;
    std::ifstream in(fixture(tsv));
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            rows.push_back(line);
    return rows;
}

}  // namespace

TEST(CabHelper, BothFileNamesExportAllSixteenEntries)
{
    for (const char *file : {"CYCAB2.DLL", "cycab.dll"}) {
        HMODULE m = LoadLibraryExA((testenv::bin_dir() + "\\" + file).c_str(), nullptr, 0);
        ASSERT_NE(m, nullptr) << file << " does not load";
        for (const char *entry : kEntries)
            EXPECT_NE(GetProcAddress(m, entry), nullptr) << file << " lacks " << entry;
        FreeLibrary(m);
    }
}

TEST(CabHelper, ProbesFindTheCabinetHeaderAndItsOffset)
{
    const helper &h = dll();
    long sfx_offset = std::stol(read_file(fixture("sfx.offset")));
    struct {
        const char *file;
        int cabinet;
        long offset;
        int quick;
    } cases[] = {
        {"stored.cab", 1, 0, 1},
        {"mszip.cab", 1, 0, 1},
        {"sfx.exe", 1, sfx_offset, 0},   // past the stub's decoy "MSCF"
        {"kind/1-ishield.exe", 0, 0, 0},
        {"src/a.txt", 0, 0, 0},
        {"bad/cut-header.cab", 0, 0, 0},   // shorter than a header
        {"no-such.cab", 0, 0, 0},
    };
    for (const auto &c : cases) {
        // A value the probe cannot produce: isCabinet must overwrite it, with 0 when it finds
        // nothing.
        long offset = -7;
        EXPECT_EQ(h.is_cabinet(fixture(c.file).c_str(), &offset) != 0, c.cabinet != 0) << c.file;
        EXPECT_EQ(offset, c.offset) << c.file;
        EXPECT_EQ(h.quick_is_cab(fixture(c.file).c_str()) != 0, c.quick != 0) << c.file;
    }
    long offset = 0;
    EXPECT_TRUE(h.is_cabinet2(fixture("sfx.exe").c_str(), &offset));   // FDI reads it at the offset
    EXPECT_EQ(offset, sfx_offset);
    EXPECT_FALSE(h.is_cabinet2(fixture("src/a.txt").c_str(), &offset));
    EXPECT_FALSE(h.is_cabinet(testenv::corpus_path("archives/cab-bad/bad_signature.cab").c_str(), &offset));
}

// The probe reads the file in large windows and looks at sixteen positions at a time: a cabinet
// behind text full of "M" and decoy "MSCF" marks is found at any offset, also across a window's
// edge and in a window's last positions.
TEST(CabHelper, ProbeFindsACabinetBehindLargeTextAtAnyOffset)
{
    const helper &h = dll();
    const std::string cab = read_file(fixture("stored.cab"));
    ASSERT_FALSE(cab.empty());
    // Must equal the chunk size in cab_find_header, or the offsets below no longer fall around its
    // window edge.
    const long window = 1L << 20;
    std::string dir = scratch("probe-offsets");
    // The small values surround the sixteen-position step. At window - 10 the header runs from
    // 1048566 to 1048602, past the window's edge but inside the read buffer of 1048612 bytes;
    // window + 3 is found only by the second read.
    for (long offset : {1L, 15L, 16L, 17L, window - 40, window - 10, window - 1, window + 3, 3 * window + 15}) {
        std::string text;
        // The longer line has 17 characters, so its marks shift against the sixteen-position step.
        // The decoys are refused because the four bytes after "MSCF" are not zero.
        for (long i = 0; (long)text.size() < offset; ++i)
            text += i % 7 == 0 ? "MSCF-decoy\n" : "M!!!MSCFMMM(((((\n";
        text.resize(size_t(offset));
        std::string path = dir + "\\at" + std::to_string(offset) + ".bin";
        // The temporary stream is destroyed at the end of this statement, so the file is flushed
        // and closed before the probe opens it.
        std::ofstream(path, std::ios::binary) << text << cab;
        long found = -7;
        EXPECT_TRUE(h.is_cabinet(path.c_str(), &found)) << offset;
        EXPECT_EQ(found, offset);
        EXPECT_FALSE(h.quick_is_cab(path.c_str())) << offset;
    }
}

TEST(CabHelper, InstallerKindsByTheirBuildersMarks)
{
    // The first character of each name is the expected kind: "2-pftw" must give 2,
    // CAB_INSTALL_ISHIELD_PFTW.
    for (const char *name : {"1-ishield", "2-pftw", "3-wise", "0-plain", "0-text"})
        EXPECT_EQ(dll().is_install_exe(fixture(std::string("kind/") + name + ".exe").c_str()), name[0] - '0') << name;
    EXPECT_EQ(dll().is_install_exe(fixture("sfx.exe").c_str()), 0);
    EXPECT_EQ(dll().is_install_exe(fixture("no-such.exe").c_str()), 0);
}

TEST(CabHelper, ListingEqualsGcab)
{
    for (const char *c : {"stored", "mszip", "one"}) {
        copy_run run;
        EXPECT_TRUE(run_copy(fixture(std::string(c) + ".cab"), run)) << c;
        EXPECT_EQ(run.rows, expected_rows(std::string(c) + ".rows.tsv")) << c;
    }
    copy_run run;   // the cabinet inside the program, read from its offset
    EXPECT_TRUE(run_copy(fixture("sfx.exe"), run));
    EXPECT_EQ(run.rows, expected_rows("mszip.rows.tsv"));
}

TEST(CabHelper, ExtractionEqualsCabextractByteForByte)
{
    struct {
        const char *file, *tree;
    } cases[] = {{"stored.cab", "stored.tree"}, {"mszip.cab", "mszip.tree"}, {"sfx.exe", "mszip.tree"}};
    for (const auto &c : cases) {
        copy_run run;
        run.target = scratch(c.file);
        ASSERT_TRUE(run_copy(fixture(c.file), run)) << c.file;
        EXPECT_EQ(run.closed, (int)run.rows.size()) << c.file;
        for (const char *name : {"a.txt", "empty.txt", "sub\\b.bin", "sub\\deep\\c.txt"}) {
            std::string want = read_file(fixture(std::string(c.tree) + "\\" + name));
            std::string got = read_file(run.target + "\\" + name);
            // Sizes are compared apart so that a failure shows the two numbers; the content check
            // below keeps raw bytes out of the message.
            EXPECT_EQ(got.size(), want.size()) << c.file << " " << name;
            EXPECT_TRUE(got == want) << c.file << " " << name << " differs";
        }
    }
}

namespace {
int g_progress_calls;
int64_t g_progress_last;
int __cdecl stop_at_first_progress(int64_t done)
{
    ++g_progress_calls;
    g_progress_last = done;
    return 0;
}
int __cdecl keep_going(int64_t done)
{
    ++g_progress_calls;
    g_progress_last = done;
    return 1;
}
std::vector<std::string> g_log;
// Stores a copy, since the line lives in a buffer on the helper's stack.
void __cdecl log_line(const char *line) { g_log.push_back(line); }
}  // namespace

TEST(CabHelper, ProgressCountsWrittenBytesAndAZeroAnswerStops)
{
    const helper &h = dll();
    h.set_callbacks(keep_going, nullptr, log_line);
    g_progress_calls = 0;
    copy_run run;
    run.target = scratch("progress");
    EXPECT_TRUE(run_copy(fixture("mszip.cab"), run));
    EXPECT_GT(g_progress_calls, 1);
    // The count runs on across all files of one FDICopy, so the last call reports the sum, 518896,
    // not the size of the last file.
    EXPECT_EQ(g_progress_last, 6 + 70000 + 448890);

    h.set_callbacks(stop_at_first_progress, nullptr, log_line);
    h.set_verbose(1);
    g_progress_calls = 0;
    g_log.clear();
    copy_run stopped;
    stopped.target = scratch("stopped");
    EXPECT_FALSE(run_copy(fixture("mszip.cab"), stopped));
    // After the first 0 the helper refuses further writes before they reach the callback, and its
    // cabinet reads fail, which ends the copy.
    EXPECT_EQ(g_progress_calls, 1);
    EXPECT_FALSE(g_log.empty());   // verbose: the failed copy is logged
    h.set_verbose(0);
    // The module stays loaded, so a stopping callback left in place would make later copies fail.
    h.set_callbacks(nullptr, nullptr, nullptr);
}

TEST(CabHelper, DamagedCabinetsFailWithoutACrash)
{
    std::vector<std::string> files;
    for (const char *name : {"cut-half.cab", "cut-end.cab", "flip-data.cab", "flip-files.cab", "flip-folder.cab"})
        files.push_back(fixture(std::string("bad/") + name));
    WIN32_FIND_DATAA found;
    std::string corpus = testenv::corpus_path("archives/cab-bad");
    HANDLE search = FindFirstFileA((corpus + "\\*.cab").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    do
        files.push_back(corpus + "\\" + found.cFileName);
    while (FindNextFileA(search, &found));
    FindClose(search);
    for (const std::string &file : files) {
        long offset = 0;
        if (!dll().is_cabinet(file.c_str(), &offset))
            continue;   // refused by the probe: nothing more to read
        for (bool extract : {false, true}) {
            copy_run run;
            if (extract)
                run.target = scratch("bad");
            BOOL ok = run_copy(file, run);
            // Damage either fails the copy or leaves files FDI could still verify; all closed.
            bool cut = file.find("\\bad\\cut-") != std::string::npos;
            // Only extraction of a cut cabinet has to fail. A listing may still succeed, because
            // the file table comes before the compressed data in a cabinet.
            EXPECT_FALSE(ok && cut && extract) << file << ": a cut cabinet must fail";
            if (ok) {
                EXPECT_EQ(run.closed, extract ? (int)run.rows.size() : 0) << file;
            }
            SUCCEED() << file << (ok ? " read" : " refused");
        }
    }
}
