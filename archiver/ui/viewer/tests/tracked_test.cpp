// Tracked files over real files in a scratch folder, with a recording double of the archive: the
// double's freshen reads the file staged at the stored path, so an update that would miss an entry
// in a subfolder shows.
#include <gtest/gtest.h>

#include <windows.h>

#include <deque>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "viewer.h"

namespace {

// What the double knows of an entry: enough to tell whether an update really replaced it.
struct entry {
    uint64_t size;
    uint32_t crc;
};

// The archive double: stored name -> facts; freshen replaces only names that exist.
static std::map<std::string, entry> s_archive;
// The calls in the order they were made, so that a test can check that "changed" follows the
// freshen.
static std::vector<std::string> s_calls;
static bool s_can_update = true;
// Set, freshen reports success but replaces nothing.
static bool s_freshen_ignores = false;

// Always returns true, even when nothing was replaced. The code under test can therefore learn of
// a miss only by asking for the entry's facts afterwards.
static bool double_freshen(const char *folder, const char *stored)
{
    s_calls.push_back(std::string("freshen ") + stored);
    std::string path = std::string(folder) + "\\" + stored;
    // Stored names use "/", while the path on disk needs backslashes: "docs/sub/nota.txt" is read
    // from folder\docs\sub\nota.txt.
    for (char &c : path)
        if (c == '/')
            c = '\\';
    entry e = {};
    if (s_freshen_ignores || !s_archive.count(stored) || !file_crc32(path.c_str(), &e.size, &e.crc))
        return true;   // "nothing to freshen" is not an error for the archiver
    s_archive[stored] = e;
    return true;
}

// Gives each test a scratch folder as the temporary folder, a real main window, the archive double
// and a hook that answers the prompts.
class TrackedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The globals start from their defaults, so nothing set by an earlier test is carried
        // over.
        g_coffer = coffer_globals();
        g_coffer.instance = GetModuleHandleA(nullptr);
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        m_dir = std::string(temp) + "cytrack" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(m_dir.c_str(), nullptr);
        // The prefix ends in a backslash, unlike m_dir; the temporary destination test relies on
        // that difference.
        snprintf(g_coffer.temp_prefix, sizeof g_coffer.temp_prefix, "%s\\", m_dir.c_str());
        // It has to be a real window: the tests read a property from it and post messages to its
        // queue.
        m_window = CreateWindowExA(0, "STATIC", "main", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        g_coffer.main_window = m_window;
        // The defaults are set first, then the entries below replace the ones that would reach a
        // real archive.
        viewer_reset_ops();
        s_archive.clear();
        s_calls.clear();
        s_can_update = true;
        s_freshen_ignores = false;
        g_viewer_ops.can_update = [] { return s_can_update; };
        g_viewer_ops.freshen_from_folder = double_freshen;
        // Returning false means that the entry is not in the archive; size and crc are then left
        // as they were.
        g_viewer_ops.entry_facts = [](const char *stored, uint64_t *size, uint32_t *crc) {
            auto it = s_archive.find(stored);
            if (it == s_archive.end())
                return false;
            *size = it->second.size;
            *crc = it->second.crc;
            return true;
        };
        g_viewer_ops.archive_changed = [] { s_calls.push_back("changed"); };
        m_previous = set_prompt_hook(&TrackedTest::hook);
        s_boxes.clear();
        s_answers.clear();
    }
    void TearDown() override
    {
        // Tracking ends while the window and the prompt hook are still in place.
        view_stop_tracking(false);
        set_prompt_hook(m_previous);
        DestroyWindow(m_window);
        g_coffer.main_window = nullptr;
        WIN32_FIND_DATAA fd;
        HANDLE h = FindFirstFileA((m_dir + "\\*").c_str(), &fd);
        if (h != INVALID_HANDLE_VALUE) {
            // The listing also returns "." and "..", on which DeleteFileA merely fails. The folder
            // must be empty before it can be removed.
            do {
                DeleteFileA((m_dir + "\\" + fd.cFileName).c_str());
            } while (FindNextFileA(h, &fd));
            FindClose(h);
        }
        RemoveDirectoryA(m_dir.c_str());
    }
    // Records the text and takes the next queued answer. With the queue empty it answers IDOK, so
    // a test queues only the answers that matter and plain notices close by themselves.
    static int hook(const char *text, const char *, UINT)
    {
        s_boxes.push_back(text);
        if (s_answers.empty())
            return IDOK;
        int a = s_answers.front();
        s_answers.pop_front();
        return a;
    }
    // A file with content and a write time of its own (minute m of a fixed day).
    std::string write(const std::string &name, const std::string &content, int minute)
    {
        const std::string path = m_dir + "\\" + name;
        // The stream is a temporary and is closed at the end of this statement. Were it still open
        // when the time is set, its later write could replace that time.
        std::ofstream(path, std::ios::binary) << content;
        touch(path, minute);
        return path;
    }
    // Sets the write time explicitly: two writes within one test may be too close together for the
    // clock to tell them apart.
    void touch(const std::string &path, int minute)
    {
        SYSTEMTIME st = {2024, 5, 0, 6, 10, WORD(minute), 0, 0};
        FILETIME ft;
        SystemTimeToFileTime(&st, &ft);
        // The right to write attributes is enough for SetFileTime, and the sharing flags let it
        // work while others have the file open.
        HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        SetFileTime(h, nullptr, nullptr, &ft);
        CloseHandle(h);
    }
    static bool exists(const std::string &path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
    // The property holds a number rather than a handle. In these tests it is the number of tracked
    // files plus one: 2 with one file, 1 after the last is gone.
    intptr_t chain() const { return reinterpret_cast<intptr_t>(GetPropA(m_window, "ViewChain")); }
    // Puts an entry into the double with the size and CRC of the given content. They are computed
    // from a seed file with the same function the double uses, so the two can be compared.
    void archive_holds(const std::string &stored, const std::string &content)
    {
        const std::string tmp = write("seed.tmp", content, 0);
        entry e = {};
        ASSERT_TRUE(file_crc32(tmp.c_str(), &e.size, &e.crc));
        DeleteFileA(tmp.c_str());
        s_archive[stored] = e;
    }

    // Static because the prompt hook is a plain function pointer and has no fixture object to
    // reach.
    static inline std::vector<std::string> s_boxes;
    static inline std::deque<int> s_answers;
    std::string m_dir;
    HWND m_window = nullptr;
    prompt_hook_fn m_previous = nullptr;
};

// A copy with its old write time is deleted without a question, and its record goes with it.
TEST_F(TrackedTest, UnchangedCopyIsDeletedAndChainFollows)
{
    const std::string f = write("a.txt", "uno", 1);
    ASSERT_TRUE(view_track_file(f.c_str(), false, "a.txt"));
    EXPECT_TRUE(view_is_tracked(f.c_str()));
    EXPECT_EQ(chain(), 2);
    EXPECT_TRUE(view_check_changed_files(true, nullptr));
    EXPECT_FALSE(exists(f));
    EXPECT_FALSE(view_is_tracked(f.c_str()));
    EXPECT_EQ(chain(), 1);
    EXPECT_TRUE(s_boxes.empty());
}

TEST_F(TrackedTest, ChangedCopyFreshensTheEntryAtItsStoredPath)
{
    archive_holds("docs/sub/nota.txt", "viejo");
    const std::string f = write("nota.txt", "viejo", 1);
    ASSERT_TRUE(view_track_file(f.c_str(), false, "docs/sub/nota.txt"));
    // New content and a later minute make the copy count as changed.
    write("nota.txt", "contenido nuevo", 2);
    s_answers = {IDYES};
    EXPECT_TRUE(view_check_changed_files(true, nullptr));
    ASSERT_EQ(s_boxes.size(), 1u);
    EXPECT_NE(s_boxes[0].find("nota.txt"), std::string::npos);
    // The whole stored path reaches the archive. With the bare name "nota.txt" the double would
    // find no entry and replace nothing.
    EXPECT_EQ(s_calls, (std::vector<std::string>{"freshen docs/sub/nota.txt", "changed"}));
    // "contenido nuevo" has 9 + 1 + 5 = 15 characters; the old content had 5.
    EXPECT_EQ(s_archive["docs/sub/nota.txt"].size, 15u);
    // the record took the new date: the next check finds it unchanged and deletes it
    EXPECT_TRUE(view_is_tracked(f.c_str()));
    EXPECT_TRUE(view_check_changed_files(true, nullptr));
    EXPECT_FALSE(exists(f));
    EXPECT_EQ(s_boxes.size(), 1u);
}

// An update that leaves the entry as it was keeps the record and the edited file (1432).
TEST_F(TrackedTest, UpdateNotReadBackKeepsTheEdit)
{
    // Three ways for an update to miss. In each the user is told, and the edited copy stays on
    // disk and tracked.
    struct miss_case {
        const char *why;
        const char *stored;
        bool ignores;
    };
    for (miss_case mc : {miss_case{"freshen replaced nothing", "docs/nota.txt", true},
                         miss_case{"stored name leaves the folder", "../nota.txt", false},
                         miss_case{"entry not in the archive", "otra.txt", false}}) {
        SCOPED_TRACE(mc.why);
        s_boxes.clear();
        s_freshen_ignores = mc.ignores;
        // The third case needs an archive without its entry, so only the other two are seeded.
        if (strcmp(mc.stored, "otra.txt") != 0)
            archive_holds(mc.stored, "viejo");
        const std::string f = write("nota.txt", "viejo", 1);
        ASSERT_TRUE(view_track_file(f.c_str(), false, mc.stored));
        write("nota.txt", "editado", 3);
        s_answers = {IDYES};
        EXPECT_TRUE(view_check_changed_files(true, nullptr));
        // The first box is the question answered with Yes; the second is the notice that the file
        // is kept.
        ASSERT_EQ(s_boxes.size(), 2u);
        EXPECT_NE(s_boxes[1].find("se conserva"), std::string::npos) << s_boxes[1];
        EXPECT_TRUE(exists(f));
        EXPECT_TRUE(view_is_tracked(f.c_str()));
        // The record was kept on purpose, so it is removed by hand before the next case tracks the
        // same path.
        view_untrack_file(f.c_str());
    }
}

// An archive that can be updated asks about the update first and about deleting after a No. One
// that cannot asks only about deleting. Cancel makes the check return false and leaves file and
// record alone.
TEST_F(TrackedTest, AnswersTable)
{
    struct answer_case {
        const char *name;
        bool can_update;
        std::deque<int> answers;
        size_t boxes;
        bool result, file_kept, still_tracked;
    };
    const std::vector<answer_case> table = {
        {"read-only archive, Yes deletes", false, {IDYES}, 1, true, false, false},
        {"read-only archive, No closes", false, {IDNO}, 1, true, true, false},
        {"read-only archive, Cancel stops", false, {IDCANCEL}, 1, false, true, true},
        {"update No, delete Yes", true, {IDNO, IDYES}, 2, true, false, false},
        {"update Cancel", true, {IDCANCEL}, 1, false, true, true},
    };
    for (const answer_case &ac : table) {
        SCOPED_TRACE(ac.name);
        s_boxes.clear();
        s_can_update = ac.can_update;
        const std::string f = write("b.txt", "x", 1);
        ASSERT_TRUE(view_track_file(f.c_str(), false, "b.txt"));
        // One more character and a later minute: the copy is changed in every row.
        write("b.txt", "xy", 4);
        s_answers = ac.answers;
        EXPECT_EQ(view_check_changed_files(true, nullptr), ac.result);
        EXPECT_EQ(s_boxes.size(), ac.boxes);
        if (!ac.can_update) {
            // The literal is split after \xbf because "B" is a hexadecimal digit and would be read
            // as part of the escape.
            EXPECT_NE(s_boxes[0].find("\xbf" "Borrar este fichero?"), std::string::npos);
        }
        EXPECT_EQ(exists(f), ac.file_kept);
        EXPECT_EQ(view_is_tracked(f.c_str()), ac.still_tracked);
        // Some rows leave the record or the file behind; both are cleared so that the next row
        // starts from nothing.
        view_untrack_file(f.c_str());
        DeleteFileA(f.c_str());
    }
}

// The second argument of the check tells the two halves apart: with false a changed file in use is
// passed over, with true the user is asked and then told that another program has it.
TEST_F(TrackedTest, HeldOpenGives626AndWithoutAskingIsLeftAlone)
{
    archive_holds("c.txt", "x");
    const std::string f = write("c.txt", "x", 1);
    ASSERT_TRUE(view_track_file(f.c_str(), false, "c.txt"));
    write("c.txt", "changed", 5);
    // Share mode 0 makes every other attempt to open the file for reading or writing fail until
    // the handle is closed.
    HANDLE held = CreateFileA(f.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(view_check_changed_files(false, nullptr));   // not asking: left alone
    EXPECT_TRUE(s_boxes.empty());
    s_answers = {IDYES};
    EXPECT_TRUE(view_check_changed_files(true, nullptr));
    ASSERT_EQ(s_boxes.size(), 2u);
    EXPECT_NE(s_boxes[1].find("otro programa"), std::string::npos) << s_boxes[1];
    // The archive was not touched even though the answer was Yes.
    EXPECT_TRUE(s_calls.empty());
    CloseHandle(held);
    EXPECT_TRUE(view_is_tracked(f.c_str()));
}

// The same check as above with false, but on a file nobody holds, so the question does appear. The
// file is tracked with true as second argument, which adds the notice about the missing folder
// information.
TEST_F(TrackedTest, WithoutFolderNotesIt)
{
    archive_holds("d.txt", "x");
    const std::string f = write("d.txt", "x", 1);
    ASSERT_TRUE(view_track_file(f.c_str(), true, "d.txt"));
    write("d.txt", "nuevo", 6);
    s_answers = {IDYES};
    EXPECT_TRUE(view_check_changed_files(false, nullptr));   // not asking, not in use: offered
    // Only the question has a queued answer; the notice gets the hook's IDOK.
    ASSERT_EQ(s_boxes.size(), 2u);
    EXPECT_NE(s_boxes[1].find("sin la informaci"), std::string::npos) << s_boxes[1];
}

// A tracked file that disappears is dropped without a word, while tracking a file that does not
// exist fails with a message.
TEST_F(TrackedTest, DeletedByTheUserAndMissingFiles)
{
    const std::string f = write("e.txt", "x", 1);
    ASSERT_TRUE(view_track_file(f.c_str(), false, "e.txt"));
    DeleteFileA(f.c_str());
    EXPECT_TRUE(view_check_changed_files(true, nullptr));
    EXPECT_TRUE(s_boxes.empty());   // closed silently
    EXPECT_FALSE(view_is_tracked(f.c_str()));
    EXPECT_EQ(chain(), 1);

    EXPECT_FALSE(view_track_file((m_dir + "\\nada.txt").c_str(), false, "nada.txt"));
    ASSERT_EQ(s_boxes.size(), 1u);
    // \xf3 is the accented o in the Windows Latin code page in which the texts are compared.
    EXPECT_NE(s_boxes[0].find("No se encontr\xf3"), std::string::npos);
}

// A path given to the check restricts it to that file: both copies are unchanged, yet only the
// second is deleted.
TEST_F(TrackedTest, OnlyTheGivenPath)
{
    const std::string a = write("f1.txt", "x", 1), b = write("f2.txt", "x", 1);
    ASSERT_TRUE(view_track_file(a.c_str(), false, "f1.txt"));
    ASSERT_TRUE(view_track_file(b.c_str(), false, "f2.txt"));
    EXPECT_EQ(view_tracked_count(), 2);
    EXPECT_TRUE(view_check_changed_files(false, b.c_str()));
    EXPECT_TRUE(exists(a));
    EXPECT_FALSE(exists(b));
    EXPECT_EQ(chain(), 2);
    // tracking the same path again replaces its record
    ASSERT_TRUE(view_track_file(a.c_str(), false, "f1.txt"));
    EXPECT_EQ(view_tracked_count(), 1);
}

// Extracting into the temporary folder runs the check first, and the folder is recognised with or
// without its final separator.
TEST_F(TrackedTest, TemporaryDestinationAndDeletion)
{
    const std::string f = write("g.txt", "x", 1);
    ASSERT_TRUE(view_track_file(f.c_str(), false, "g.txt"));
    EXPECT_TRUE(view_check_if_temp_destination("C:\\otra\\carpeta"));
    EXPECT_TRUE(exists(f));   // another destination: no check
    EXPECT_TRUE(view_check_if_temp_destination(m_dir.c_str()));   // the temporary folder, no separator
    EXPECT_FALSE(exists(f));
    EXPECT_EQ(view_tracked_count(), 0);

    const std::string held = write("h.txt", "x", 1);
    // Opened without sharing, the file cannot be deleted, which brings the one error box of this
    // half.
    HANDLE h = CreateFileA(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_FALSE(view_delete_temp_file(held.c_str()));
    ASSERT_EQ(s_boxes.size(), 1u);
    EXPECT_NE(s_boxes[0].find("No se pudo borrar"), std::string::npos);
    CloseHandle(h);
    EXPECT_TRUE(view_delete_temp_file(held.c_str()));
    // A file that no longer exists counts as deleted: true, and no further box.
    EXPECT_TRUE(view_delete_temp_file(held.c_str()));   // already gone
    EXPECT_EQ(s_boxes.size(), 1u);
}

// A close waiting for the main window comes first: the check does nothing; pending check requests
// (WM_USER+305) are taken off the queue when it runs.
TEST_F(TrackedTest, WaitsForAPendingCloseAndDrainsRequests)
{
    const std::string f = write("w.txt", "x", 1);
    ASSERT_TRUE(view_track_file(f.c_str(), false, "w.txt"));
    // Nothing here dispatches messages, so the posted close stays in the queue for the check to
    // find.
    PostMessageA(m_window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(view_check_changed_files(true, nullptr));
    EXPECT_TRUE(exists(f));
    MSG msg;
    // The close is taken off by hand; left there, it would hold back the next check as well.
    ASSERT_TRUE(PeekMessageA(&msg, m_window, WM_CLOSE, WM_CLOSE, PM_REMOVE));
    PostMessageA(m_window, WM_USER + 305, 0, 0);
    PostMessageA(m_window, WM_USER + 305, 0, 0);
    EXPECT_TRUE(view_check_changed_files(true, nullptr));
    EXPECT_FALSE(exists(f));
    // Both requests are gone after a single check, so they cannot set off further ones.
    EXPECT_FALSE(PeekMessageA(&msg, m_window, WM_USER + 305, WM_USER + 305, PM_NOREMOVE));
}

}  // namespace

