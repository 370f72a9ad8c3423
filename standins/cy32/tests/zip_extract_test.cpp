// Extracting and testing zip archives: trees equal to "unzip -d", file times and
// attributes, passwords, test mode, junk paths, the overwrite questions, progress and stop,
// unsafe names, write failures and name selection.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "test_support.h"

namespace {

// Runs the library's unzip entry over fixture and corpus archives and checks what each run reports
// against what it leaves on disk. The unzip helper builds an extraction request, or a test request
// when the target is null, lets a callback adjust the request and the recorder's script, makes the
// call and copies the recordings into an Outcome. Tests about existing files need two runs: the
// first puts the files in place, they are then changed to "old", and the second shows by their
// content whether it replaced them. The write limit is shared by the whole process through an
// environment variable and is cleared right after its run.
struct Outcome {
    int rc = -1;
    std::vector<std::string> status, started, overwrite_paths, replace_paths, violations, prompts;
    std::vector<std::pair<int, std::string>> errors;
    std::vector<uint64_t> progress;
};

// Extracts (or, with a null target, tests) after letting `prepare` adjust request and script.
template <typename Prepare>
Outcome unzip(const std::string &archive, const char *target, const std::vector<std::string> &names, Prepare prepare)
{
    cyh::Recorder rec;
    cyh::NameArray name_array(names);
    UnzipRequest request = target ? cyh::extract_request(archive.c_str(), target, name_array)
                                  : cyh::test_request(archive.c_str(), name_array);
    // Called once the request is complete, so a test can override any default, and before the
    // library sees it.
    prepare(request, rec);
    Outcome out;
    out.rc = cyt::dll().unzip(&request);
    // The returned code and the one stored in the request must agree, whichever mode ran.
    EXPECT_EQ(out.rc, request.result);
    out.status = rec.status;
    out.started = rec.started;
    out.overwrite_paths = rec.overwrite_paths;
    out.replace_paths = rec.replace_paths;
    out.violations = rec.violations;
    out.prompts = rec.prompts;
    out.errors = rec.errors;
    out.progress = rec.progress;
    return out;
}

// Run with the request's defaults. An empty name list selects the whole archive.
Outcome unzip(const std::string &archive, const char *target, const std::vector<std::string> &names = {})
{
    return unzip(archive, target, names, [](UnzipRequest &, cyh::Recorder &) {});
}

// The flag and the text are set together. Tests without a password do not call this, which leaves
// both fields as the request builder made them.
void with_password(UnzipRequest &r, const char *password)
{
    r.password_given = 1;
    r.password = password;
}

// Replaces a file's content, creating it if needed. The attributes are cleared first because
// CREATE_ALWAYS is refused on a read-only file, and one test rewrites such a file. The assertion
// leaves only this helper, so a failure is recorded but the calling test goes on.
void write_text(const std::string &path, const std::string &text)
{
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    DWORD wrote = 0;
    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &wrote, nullptr);
    CloseHandle(h);
}

// Sets the last write time from 64-bit FILETIME ticks. Opening with FILE_WRITE_ATTRIBUTES is
// enough for that, and the null arguments leave the creation and access times alone.
void set_time(const std::string &path, uint64_t ticks)
{
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    // The low half comes first in FILETIME, so the cast keeps the lower 32 bits and the shift
    // supplies the upper 32.
    FILETIME ft = {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    SetFileTime(h, nullptr, nullptr, &ft);
    CloseHandle(h);
}

// Counts files at any depth. Folders are left out, so parents created on the way do not change the
// result.
size_t count_files(const std::string &root)
{
    size_t n = 0;
    for (const auto &item : cyt::scan_tree(root))
        if (!item.second.folder)
            ++n;
    return n;
}

TEST(Cy32ZipExtract, TreesEqualUnzip)
{
    // The sfx and split rows use the tree of deflated.zip, so they must yield the same files as
    // the plain archive. sfx.exe is expected to warn and still extract everything, while
    // sfx_fixed.exe must give CY_OK.
    struct Case {
        const char *archive;
        const char *tree;
        const char *password;
        int rc;
    } cases[] = {
        {"zip/stored.zip", "zip/stored.tree", nullptr, CY_OK},
        {"zip/deflated.zip", "zip/deflated.tree", nullptr, CY_OK},
        {"zip/best.zip", "zip/best.tree", nullptr, CY_OK},
        {"zip/nodirs.zip", "zip/nodirs.tree", nullptr, CY_OK},
        {"zip/noextra.zip", "zip/noextra.tree", nullptr, CY_OK},  // DOS local times only
        {"zip/comment.zip", "zip/comment.tree", nullptr, CY_OK},
        {"zip/stream.zip", "zip/stream.tree", nullptr, CY_OK},
        {"zip/crypt.zip", "zip/crypt.tree", "secreto", CY_OK},
        {"zip/utf8.zip", "zip/utf8.tree", nullptr, CY_OK},
        {"zip/sfx.exe", "zip/deflated.tree", nullptr, CY_WARNING},
        {"zip/sfx_fixed.exe", "zip/deflated.tree", nullptr, CY_OK},
        {"zip/split.zip", "zip/deflated.tree", nullptr, CY_OK},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.archive);
        std::string target = cyt::scratch(std::string("tree/") + c.archive);
        Outcome run = unzip(cyt::fixture(c.archive), target.c_str(), {}, [&](UnzipRequest &r, cyh::Recorder &) {
            // A null password leaves the request without one, which differs from giving an empty
            // one.
            if (c.password)
                with_password(r, c.password);
        });
        EXPECT_EQ(run.rc, c.rc) << cyt::join(run.status);
        EXPECT_TRUE(run.violations.empty()) << cyt::join(run.violations);
        // The default arguments also compare file times, so a wrong time on an otherwise equal
        // file is a difference.
        auto diffs = cyt::compare_trees(cyt::fixture(c.tree), target);
        EXPECT_TRUE(diffs.empty()) << cyt::join(diffs);
    }
}

TEST(Cy32ZipExtract, DosAttributesAreApplied)
{
    std::string target = cyt::scratch("dosattr");
    Outcome run = unzip(cyt::fixture("zip/dosattr.zip"), target.c_str());
    ASSERT_EQ(run.rc, CY_OK) << cyt::join(run.status);
    // Only these four bits are compared. Others, such as the archive bit, may be set by the file
    // system and say nothing about the entry.
    const DWORD kBits = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY;
    struct {
        const char *name;
        DWORD bits;
    } cases[] = {
        {"ro.txt", FILE_ATTRIBUTE_READONLY},
        {"hidden.txt", FILE_ATTRIBUTE_HIDDEN},
        {"system.txt", FILE_ATTRIBUTE_SYSTEM},
        {"normal.txt", 0},
        {"carpeta", FILE_ATTRIBUTE_DIRECTORY},
        {"carpeta\\dentro.txt", FILE_ATTRIBUTE_READONLY},
    };
    for (auto &c : cases) {
        DWORD attrs = GetFileAttributesA((target + "\\" + c.name).c_str());
        // The value for a missing file has every bit set and would seem to carry all the
        // attributes, so it is ruled out before masking.
        ASSERT_NE(attrs, INVALID_FILE_ATTRIBUTES) << c.name;
        EXPECT_EQ(attrs & kBits, c.bits) << c.name;
    }
}

TEST(Cy32ZipExtract, PasswordsDecideWhetherEncryptedEntriesAreWritten)
{
    // The wrong password differs only in the case of its last letter, so the check must be
    // case-sensitive. A missing password gives the same code as a wrong one.
    struct Case {
        const char *what;
        const char *password;
        int rc;
        size_t files;
    } cases[] = {
        {"right password", "secreto", CY_OK, 3},
        {"wrong password", "secretO", CY_BAD_PASSWORD, 0},
        {"no password", nullptr, CY_BAD_PASSWORD, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string target = cyt::scratch(std::string("password/") + c.what);
        Outcome run = unzip(cyt::fixture("zip/crypt.zip"), target.c_str(), {}, [&](UnzipRequest &r, cyh::Recorder &) {
            if (c.password)
                with_password(r, c.password);
        });
        EXPECT_EQ(run.rc, c.rc) << cyt::join(run.status);
        // Zero files for a refused password also means that no empty or partly decrypted file
        // stays behind.
        EXPECT_EQ(count_files(target), c.files);
    }
}

TEST(Cy32ZipExtract, TestModeChecksEveryFileAndFlagsTheDamagedOne)
{
    struct Case {
        const char *archive;
        int rc;
    } cases[] = {
        {"zip/deflated.zip", CY_OK},
        {"zip/stored.zip", CY_OK},
        {"zip/deflated_flip.zip", CY_ERROR},
        {"zip/stored_flip.zip", CY_ERROR},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.archive);
        std::string path = cyt::fixture(c.archive);
        Outcome run = unzip(path, nullptr);
        EXPECT_EQ(run.rc, c.rc) << cyt::join(run.status);
        // Every file entry is started once (9 files in src/).
        EXPECT_EQ(run.started.size(), 9u) << cyt::join(run.started);
        // The count alone would accept one entry started twice and another never. Putting the
        // names in a set exposes the repeat.
        std::set<std::string> unique(run.started.begin(), run.started.end());
        EXPECT_EQ(unique.size(), run.started.size());
        if (c.rc != CY_OK) {
            // Swaps ".zip" for ".entry", so zip/stored_flip.zip leads to zip/stored_flip.entry,
            // whose first line names the damaged entry.
            std::string damaged = cyt::read_lines(path.substr(0, path.size() - 4) + ".entry").at(0);
            bool named = std::any_of(run.status.begin(), run.status.end(),
                                     [&](const std::string &s) { return s.find(damaged) != std::string::npos; });
            EXPECT_TRUE(named) << damaged << cyt::join(run.status);
        }
    }
}

// Test mode over the shared corpus. The codes follow "unzip -t" on the same files, except
// where this library does more: it reads the split pair (name.zip + name.z01) and does not
// refuse deflated data for a high "version needed" alone.
TEST(Cy32ZipExtract, CorpusZipsTestAsUnzipDoes)
{
    // One traditionally encrypted archive is listed twice, without and with its password, to show
    // that only the password turns CY_BAD_PASSWORD into CY_OK. Strong encryption gives
    // CY_UNSUPPORTED even though a password is supplied.
    struct Case {
        const char *archive;
        const char *password;
        int rc;
    } cases[] = {
        {"zip/Infozip.nocomp.multi.zip", nullptr, CY_OK},
        {"zip/Zip.deflate.dd.zip", nullptr, CY_OK},
        {"zip/Zip.EntryComment.zip", nullptr, CY_OK},
        {"zip/Zip.UnicodePathExtra.zip", nullptr, CY_OK},
        {"zip/test_compat_zip_1.zip", nullptr, CY_OK},
        {"zip/test_read_format_zip_comment_stored_2.zip", nullptr, CY_OK},
        {"zip/test_read_format_zip_high_compression.zip", nullptr, CY_OK},
        {"zip/test_read_format_zip_length_at_end.zip", nullptr, CY_OK},
        {"zip/test_read_format_zip_msdos.zip", nullptr, CY_OK},
        {"zip/test_read_format_zip_with_invalid_traditional_eocd.zip", nullptr, CY_OK},
        {"zip/test_read_format_zip_zip64a.zip", nullptr, CY_OK},
        {"zip/test_read_format_zip_zip64b.zip", nullptr, CY_OK},
        {"zip/test_read_format_zip.zip", nullptr, CY_ERROR},  // file2's CRC is wrong on purpose
        {"zip/test_read_format_zip_malformed1.zip", nullptr, CY_NOT_ARCHIVE},
        {"zip/test_read_format_zip_padded1.zip", nullptr, CY_WARNING},
        {"zip/test_read_format_zip_sfx", nullptr, CY_WARNING},
        {"zip/test_read_format_zip_encryption_partially.zip", "x", CY_UNSUPPORTED},  // strong encryption
        {"zip/Zip.deflate.pkware.zip", nullptr, CY_BAD_PASSWORD},
        {"zip/test_read_format_zip_traditional_encryption_data.zip", nullptr, CY_BAD_PASSWORD},
        {"zip/test_read_format_zip_traditional_encryption_data.zip", "12345678", CY_OK},
        {"tiny/patool-p.zip", nullptr, CY_BAD_PASSWORD},
        {"tiny/patool-t.zip", nullptr, CY_OK},
    };
    for (const Case &c : cases) {
        // The suffix tells apart the two rows that share an archive name.
        SCOPED_TRACE(std::string(c.archive) + (c.password ? " with a password" : ""));
        Outcome run = unzip(cyt::corpus(c.archive), nullptr, {}, [&](UnzipRequest &r, cyh::Recorder &) {
            if (c.password)
                with_password(r, c.password);
        });
        EXPECT_EQ(run.rc, c.rc) << cyt::join(run.status);
    }
}

TEST(Cy32ZipExtract, JunkPathsPutEveryFileInTheTarget)
{
    std::string target = cyt::scratch("junk");
    Outcome run = unzip(cyt::fixture("zip/deflated.zip"), target.c_str(), {},
                    [](UnzipRequest &r, cyh::Recorder &) { r.no_paths = 1; });
    EXPECT_EQ(run.rc, CY_OK) << cyt::join(run.status);
    auto tree = cyt::scan_tree(target);
    std::set<std::string> names;
    for (const auto &item : tree) {
        // With paths dropped no folder may be created, not even an empty one for a directory
        // entry.
        EXPECT_FALSE(item.second.folder) << item.first;
        names.insert(item.first);
    }
    // Comparing whole sets catches missing and extra files alike. The literal is split after \xf1
    // because a hex escape takes in every hex digit that follows, and the "a" of "and" would
    // become part of it.
    EXPECT_EQ(names, (std::set<std::string>{"readme.txt", "empty.dat", "guide.txt", "note.md", "noise.bin", "mixed.bin",
                                            "Spaces In Name.txt", "\xf1" "and\xfa.txt", "readonly.txt"}));
    // The file comes from a subfolder in the archive, so equal bytes show that only its path was
    // dropped.
    EXPECT_EQ(cyt::read_file(target + "\\guide.txt"), cyt::read_file(cyt::fixture("src/docs/guide.txt")));
}

// Three files are extracted, changed to "old", then extracted again with a script of answers
// to the overwrite question. Each file's fate follows the answer its own question got.
TEST(Cy32ZipExtract, OverwriteQuestionsFollowTheAnswers)
{
    const std::vector<std::string> names = {"src/readme.txt", "src/docs/*"};
    const char *files[] = {"src\\readme.txt", "src\\docs\\guide.txt", "src\\docs\\deep\\deeper\\note.md"};
    struct Case {
        const char *what;
        // The script is used in question order. "Yes to all" supplies a single answer because no
        // further question may follow it.
        std::vector<int> answers;
        int rc;
        size_t questions;
        std::vector<bool> replaced;  // by question order
    } cases[] = {
        {"no to each", {CY_OVERWRITE_NO, CY_OVERWRITE_NO, CY_OVERWRITE_NO}, CY_OK, 3, {false, false, false}},
        {"yes then no", {CY_OVERWRITE_YES, CY_OVERWRITE_NO, CY_OVERWRITE_NO}, CY_OK, 3, {true, false, false}},
        {"yes to all", {CY_OVERWRITE_ALL}, CY_OK, 1, {true, true, true}},
        {"abort at the second", {CY_OVERWRITE_YES, CY_OVERWRITE_ABORT}, CY_STOPPED, 2, {true, false, false}},
    };
    std::string archive = cyt::fixture("zip/deflated.zip");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string target = cyt::scratch(std::string("overwrite/") + c.what);
        ASSERT_EQ(unzip(archive, target.c_str(), names).rc, CY_OK);
        for (const char *f : files)
            write_text(target + "\\" + f, "old");
        Outcome run = unzip(archive, target.c_str(), names, [&](UnzipRequest &, cyh::Recorder &rec) {
            rec.overwrite_answers.assign(c.answers.begin(), c.answers.end());
        });
        EXPECT_EQ(run.rc, c.rc) << cyt::join(run.status);
        // This must hold before the lookup below, which uses the number of questions as its bound.
        ASSERT_EQ(run.overwrite_paths.size(), c.questions) << cyt::join(run.overwrite_paths);
        for (const char *f : files) {
            std::string full = target + "\\" + f;
            // The order in which files are asked about is not assumed. Each file's position among
            // the recorded questions decides which expectation applies to it.
            auto asked = std::find(run.overwrite_paths.begin(), run.overwrite_paths.end(), full);
            // For a file never asked about, find returns end(), so order equals the number of
            // questions. Under "yes to all" the asked file gets 0 and the other two get 1, which
            // is not below c.questions.
            size_t order = static_cast<size_t>(asked - run.overwrite_paths.begin());
            bool replaced = cyt::read_file(full) != "old";
            // Files never asked about were replaced only under "yes to all".
            bool expect = order < c.questions ? c.replaced[order] : (c.answers[0] == CY_OVERWRITE_ALL);
            EXPECT_EQ(replaced, expect) << f;
        }
    }
}

TEST(Cy32ZipExtract, ProtectedFilesAreAskedAboutEvenWithOverwriteOn)
{
    std::string archive = cyt::fixture("zip/deflated.zip");
    for (int answer : {CY_OVERWRITE_NO, CY_OVERWRITE_YES}) {
        SCOPED_TRACE(answer);
        std::string target = cyt::scratch("protected/" + std::to_string(answer));
        std::string file = target + "\\src\\readonly.txt";
        ASSERT_EQ(unzip(archive, target.c_str(), {"src/readonly.txt"}).rc, CY_OK);
        // The first extraction must have applied the read-only attribute from the archive, or the
        // second run would not meet a protected file.
        ASSERT_TRUE(cyt::has_attribute(file, FILE_ATTRIBUTE_READONLY));
        write_text(file, "old");
        // write_text cleared the attribute in order to write, so it has to be put back before the
        // second run.
        SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY);
        Outcome run = unzip(archive, target.c_str(), {"src/readonly.txt"}, [&](UnzipRequest &r, cyh::Recorder &rec) {
            // Overwriting is switched on, so the ordinary question must stay silent. The protected
            // file goes through the separate replace question, which has its own answers and its
            // own list of paths.
            r.overwrite = 1;
            rec.replace_answers = {answer};
        });
        EXPECT_EQ(run.rc, CY_OK);
        EXPECT_EQ(run.replace_paths, std::vector<std::string>{file});
        EXPECT_TRUE(run.overwrite_paths.empty());
        EXPECT_EQ(cyt::read_file(file) != "old", answer == CY_OVERWRITE_YES);
    }
}

TEST(Cy32ZipExtract, NewerOnlyKeepsFilesAtLeastAsNew)
{
    std::string archive = cyt::fixture("zip/deflated.zip");
    // 365 days in 100-nanosecond ticks, or 315,360,000,000,000, far more than any rounding of
    // stored times.
    const uint64_t kYear = 365ull * 24 * 3600 * 10000000ull;
    struct Case {
        const char *what;
        int64_t shift;  // existing file's time against the entry's
        bool replaced;
    } cases[] = {{"existing newer", static_cast<int64_t>(kYear), false},
                 {"existing same", 0, false},
                 {"existing older", -static_cast<int64_t>(kYear), true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string target = cyt::scratch(std::string("newer/") + c.what);
        std::string file = target + "\\src\\readme.txt";
        ASSERT_EQ(unzip(archive, target.c_str(), {"src/readme.txt"}).rc, CY_OK);
        // The entry's time is read back from the file just extracted, so the test does not depend
        // on the time zone or on how finely the archive stores times.
        WIN32_FILE_ATTRIBUTE_DATA data;
        ASSERT_TRUE(GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &data));
        uint64_t entry_time = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                              data.ftLastWriteTime.dwLowDateTime;
        write_text(file, "old");
        // The time is set after the text, since writing would move it to the present. The signed
        // shift is converted to unsigned, and the addition wraps modulo 2^64, so a negative shift
        // subtracts as intended.
        set_time(file, entry_time + c.shift);
        Outcome run = unzip(archive, target.c_str(), {"src/readme.txt"}, [](UnzipRequest &r, cyh::Recorder &) {
            // Overwriting is on as well, so an older file is replaced without a question and only
            // the time comparison decides. Equal times keep the existing file.
            r.newer_only = 1;
            r.overwrite = 1;
        });
        EXPECT_EQ(run.rc, CY_OK);
        EXPECT_EQ(cyt::read_file(file) != "old", c.replaced);
    }
}

TEST(Cy32ZipExtract, ProgressCountsPlainBytesAndOneStartPerFile)
{
    std::string target = cyt::scratch("progress");
    Outcome run = unzip(cyt::fixture("zip/deflated.zip"), target.c_str());
    ASSERT_EQ(run.rc, CY_OK);
    ASSERT_FALSE(run.progress.empty());
    // Progress is a running total across the whole archive. Repeated values are allowed, but it
    // must never go back at the start of a new file.
    EXPECT_TRUE(std::is_sorted(run.progress.begin(), run.progress.end()));
    uint64_t total = 0;
    for (const auto &item : cyt::scan_tree(target))
        total += item.second.folder ? 0 : item.second.size;
    // The last value equals the extracted sizes added up, so progress counts uncompressed bytes
    // and not those read from the archive.
    EXPECT_EQ(run.progress.back(), total);
    // Folders are not announced as started, only files.
    EXPECT_EQ(run.started.size(), count_files(target));
}

TEST(Cy32ZipExtract, StopThroughProgressEndsTheRunAndLeavesNoPartFile)
{
    std::string target = cyt::scratch("stop");
    Outcome run = unzip(cyt::fixture("zip/stored.zip"), target.c_str(), {},
                    [](UnzipRequest &, cyh::Recorder &rec) { rec.stop_progress_at = 3; });
    EXPECT_EQ(run.rc, CY_STOPPED);
    // The script stops the run at the third progress call, so a fourth would mean that the library
    // carried on after the answer.
    EXPECT_EQ(run.progress.size(), 3u);
    ASSERT_FALSE(run.started.empty());
    // The file being written when the stop came is gone; the ones before it are whole.
    EXPECT_FALSE(cyt::exists(run.started.back())) << run.started.back();
    // Written as i + 1 < size to leave out that last file without subtracting from an unsigned
    // size.
    for (size_t i = 0; i + 1 < run.started.size(); ++i) {
        // The recorded names are full paths, so the target and one separator are cut off to find
        // the same file in the expected tree.
        std::string rel = run.started[i].substr(target.size() + 1);
        EXPECT_EQ(cyt::read_file(run.started[i]), cyt::read_file(cyt::fixture("zip/stored.tree/" + rel))) << rel;
    }
}

TEST(Cy32ZipExtract, UnsafeNamesAreSkippedAndNothingLandsOutsideTheTarget)
{
    // The target sits one level below the scratch folder, so an entry that climbs out with ".."
    // would land in outer, where the scan can see it.
    std::string outer = cyt::scratch("hostile");
    std::string target = outer + "\\target";
    CreateDirectoryA(target.c_str(), nullptr);
    Outcome run = unzip(cyt::fixture("zip/hostile.zip"), target.c_str());
    // Skipping refused names is a warning and not an error, as the remaining entries are still
    // extracted.
    EXPECT_EQ(run.rc, CY_WARNING) << cyt::join(run.status);
    std::set<std::string> files;
    for (const auto &item : cyt::scan_tree(target))
        if (!item.second.folder)
            files.insert(item.first);
    // Drive prefixes ("C:", and the "x:" of "x:y.txt") and leading separators are dropped.
    EXPECT_EQ(files, (std::set<std::string>{"abs.txt", "drive.txt", "drive2.txt", "y.txt", "dot\\ok.txt",
                                            "ok\\inside.txt", "q_.txt"}));
    // The outer scan sees everything in the target plus the target folder itself, hence the one
    // extra item.
    EXPECT_EQ(cyt::scan_tree(outer).size(), cyt::scan_tree(target).size() + 1) << "something outside the target";
    // Each refused name must appear in the status lines exactly as the archive spells it, so the
    // user can tell what was skipped.
    for (const char *refused : {"../evil1.txt", "..\\evil2.txt", "sub/../../evil3.txt", "CON", "nul.txt", "sub/aux.c",
                                ".. /evil5.txt", ".../evil6.txt", "dir.. /evil7.txt", "evil8.. "}) {
        bool logged = std::any_of(run.status.begin(), run.status.end(),
                                  [&](const std::string &s) { return s.find(refused) != std::string::npos; });
        EXPECT_TRUE(logged) << refused;
    }
}

TEST(Cy32ZipExtract, OverlongNamesKeepEveryTextWithinLimits)
{
    std::string target = cyt::scratch("longnames");
    for (bool testing : {true, false}) {
        // Testing creates no files, so the long names do no harm there. Extraction has to create
        // them and reports a write error, yet still delivers the file with a short name.
        Outcome run = unzip(cyt::fixture("zip/longnames.zip"), testing ? nullptr : target.c_str());
        // Checked in both modes, because the names also reach the callbacks when nothing is
        // written.
        EXPECT_TRUE(run.violations.empty()) << cyt::join(run.violations);
        if (testing) {
            EXPECT_EQ(run.rc, CY_OK);
        } else {
            EXPECT_EQ(run.rc, CY_WRITE_ERROR) << "names no file system takes";
            EXPECT_TRUE(cyt::exists(target + "\\corto.txt"));
        }
    }
}

TEST(Cy32ZipExtract, DiskFullEndsTheRunAndRemovesThePartFile)
{
    std::string target = cyt::scratch("diskfull");
    SetEnvironmentVariableA("CY32_FAULT_WRITE_LIMIT", "1000");
    // The names select more than one file, so a single start shows that the run ended at the first
    // failed write.
    Outcome run = unzip(cyt::fixture("zip/deflated.zip"), target.c_str(), {"src/docs/guide.txt", "src/bin/*"});
    // Deleted before the checks, so later tests in this process are not limited.
    SetEnvironmentVariableA("CY32_FAULT_WRITE_LIMIT", nullptr);
    EXPECT_EQ(run.rc, CY_WRITE_ERROR);
    EXPECT_EQ(run.errors.size(), 1u);
    EXPECT_EQ(run.started.size(), 1u) << "the run goes on after a full disk";
    // Files are counted in the whole target, so a partly written one anywhere below it would show.
    EXPECT_EQ(count_files(target), 0u);
}

TEST(Cy32ZipExtract, UncreatableFilesAreWriteErrorsAndTheRunGoesOn)
{
    std::string target = cyt::scratch("uncreatable");
    CreateDirectoryA((target + "\\src").c_str(), nullptr);
    // A plain file takes the place of the docs folder, so nothing below src/docs can be created
    // while src itself stays usable.
    write_text(target + "\\src\\docs", "a file where a folder should be");
    Outcome run = unzip(cyt::fixture("zip/nodirs.zip"), target.c_str(), {"src/readme.txt", "src/docs/*"});
    // The failed files decide the return code, but unlike with a full disk the file that can be
    // created must still be there.
    EXPECT_EQ(run.rc, CY_WRITE_ERROR);
    EXPECT_TRUE(cyt::exists(target + "\\src\\readme.txt"));
}

TEST(Cy32ZipExtract, NamesSelectEntriesCaseInsensitivelyWithWildcards)
{
    // Matching ignores case and treats both separators alike. A name without a match only gives a
    // warning when another name did match; if none does, the result is CY_NO_MATCH and nothing is
    // written.
    struct Case {
        const char *what;
        std::vector<std::string> names;
        int rc;
        std::set<std::string> files;
    } cases[] = {
        {"pattern with backslashes", {"SRC\\DOCS\\*.TXT"}, CY_OK, {"src\\docs\\guide.txt"}},
        {"question mark", {"src/bin/?oise.bin"}, CY_OK, {"src\\bin\\noise.bin"}},
        {"one name matches nothing", {"src/readme.txt", "src/none.txt"}, CY_WARNING, {"src\\readme.txt"}},
        {"nothing matches", {"nada/*"}, CY_NO_MATCH, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string target = cyt::scratch(std::string("names/") + c.what);
        Outcome run = unzip(cyt::fixture("zip/nodirs.zip"), target.c_str(), c.names);
        EXPECT_EQ(run.rc, c.rc) << cyt::join(run.status);
        std::set<std::string> files;
        for (const auto &item : cyt::scan_tree(target))
            if (!item.second.folder)
                files.insert(item.first);
        // The whole set is compared, so a pattern that selects too much fails just as one that
        // selects too little.
        EXPECT_EQ(files, c.files);
    }
}

TEST(Cy32ZipExtract, MissingVolumeIsAskedForThenReported)
{
    std::string folder = cyt::scratch("lonely");
    // Only this volume is copied into an otherwise empty folder, so the library cannot find the
    // other part next to it and has to ask.
    ASSERT_TRUE(CopyFileA(cyt::fixture("zip/split.zip").c_str(), (folder + "\\split.zip").c_str(), FALSE));
    std::string target = folder + "\\out";
    Outcome run = unzip(folder + "\\split.zip", target.c_str());
    EXPECT_EQ(run.rc, CY_UNEXPECTED_END) << cyt::join(run.status);
    // At least one prompt must exist before its text is read.
    ASSERT_FALSE(run.prompts.empty());
    // Only the start of the volume's name is matched, so the prompt may show any number after
    // "split.z".
    EXPECT_NE(run.prompts[0].find("split.z"), std::string::npos) << run.prompts[0];
}

}  // namespace
