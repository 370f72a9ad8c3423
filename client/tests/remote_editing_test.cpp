// Editing remote files: names of cached copies, the cache table, the chunked poll of the
// editors' processes, and the launch of a real program (test_editor.exe) on a copy with the
// upload check after it ends, answered through the Confirm Upload dialog.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/global_configuration.h"
#include "config/mime_type_manager.h"
#include "config/options_dialogs/options_dialogs_ids.h"
#include "edited_files.h"
#include "framework/commdialogs.h"
#include "framework/prompt_hook.h"
#include "remote_file_cache.h"
#include "shell_harness.h"
#include "testing/dialog_driver.h"
#include "testing/screenshot.h"
#include "transfer_job.h"

namespace {

using shelltest::ShellTest;

std::string MakeTempFolder(const char* name)
{
    char temp[MAX_PATH];
    ::GetTempPathA(sizeof temp, temp);
    std::string folder = std::string(temp) + name + "-" + std::to_string(::GetCurrentProcessId());
    ::CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

bool Exists(const std::string& path)
{
    return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

FileObject Item(const char* path, const char* name)
{
    FileObject item;
    item.SetPath(path);
    item.SetName(name);
    return item;
}

// Removes a folder of plain files.
void RemoveFiles(const std::string& folder)
{
    WIN32_FIND_DATAA data;
    HANDLE find = ::FindFirstFileA((folder + "\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
                ::DeleteFileA((folder + "\\" + data.cFileName).c_str());
        } while (::FindNextFileA(find, &data));
        ::FindClose(find);
    }
    ::RemoveDirectoryA(folder.c_str());
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

// Whatever a server calls its file, the copy's full path is a plain file directly inside the
// cache folder, with a name the local system takes as a file.
TEST(RemoteFileCacheNames, HostileServerNamesStayInsideTheFolder)
{
    const std::string folder = MakeTempFolder("cachenames");
    RemoteFileCache cache;
    const char* names[] = { "..\\x", "C:\\x", "a/b", "CON", "con.txt", "trailing.", "trailing ", "..", ".", "",
                            "/", "\\\\server\\share\\f", "a:b", "LPT1", "a\x01" "b", "..\\..\\..\\windows\\win.ini" };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const CString path = cache.MakeFileName(folder.c_str(), Item("/pub", name));
        ASSERT_FALSE(path.IsEmpty());
        char full[MAX_PATH];
        char* part = nullptr;
        ASSERT_NE(::GetFullPathNameA(path, MAX_PATH, full, &part), 0u);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(Lower(std::string(full, part - full)), Lower(folder + "\\"));
        EXPECT_STREQ(path, full);  // nothing the full-path rules would rewrite
        EXPECT_STREQ(MakeSafeLocalName(part), part);
    }
    // The last part of a name with separators survives as the name.
    EXPECT_STREQ(cache.MakeFileName(folder.c_str(), Item("/", "..\\x")), (folder + "\\x").c_str());
    EXPECT_STREQ(cache.MakeFileName(folder.c_str(), Item("/", "a/b")), (folder + "\\b").c_str());
    // No folder, no name.
    EXPECT_TRUE(cache.MakeFileName((folder + "\\missing").c_str(), Item("/", "a.txt")).IsEmpty());
    RemoveFiles(folder);
}

// Two remote files of one name (another folder, another session) get copies of their own: a file
// already there and a copy the table holds are both avoided, the extension kept.
TEST(RemoteFileCacheNames, NamesAreUniqueAgainstDiskAndTable)
{
    const std::string folder = MakeTempFolder("cacheunique");
    RemoteFileCache cache;
    WriteFile(folder + "\\a.txt", "on disk");
    const CString second = cache.MakeFileName(folder.c_str(), Item("/one", "a.txt"));
    EXPECT_STREQ(second, (folder + "\\a (2).txt").c_str());
    cache.Add("s1", Item("/one", "a.txt"), Item(folder.c_str(), "a (2).txt"), 0);  // not written yet
    EXPECT_STREQ(cache.MakeFileName(folder.c_str(), Item("/two", "a.txt")), (folder + "\\a (3).txt").c_str());
    RemoveFiles(folder);
}

// The table: references, a copy deleted outside the program, removal and the exit's sweep.
TEST(RemoteFileCacheTable, EntriesFollowTheirCopies)
{
    const std::string folder = MakeTempFolder("cachetable");
    RemoteFileCache cache;
    const FileObject remoteA = Item("/pub", "a.txt");
    const FileObject remoteB = Item("/pub", "b.txt");
    WriteFile(folder + "\\a.txt", "a");
    WriteFile(folder + "\\b.txt", "b");
    cache.Add("host", remoteA, Item(folder.c_str(), "a.txt"), 7);
    cache.Add("host", remoteB, Item(folder.c_str(), "b.txt"), 2);

    FileObject local;
    LONG references = 0;
    DWORD word = 0;
    EXPECT_TRUE(cache.AddReference("host", remoteA));
    ASSERT_TRUE(cache.Find("host", remoteA, local, references, word));
    EXPECT_STREQ(local.GetName(), "a.txt");
    EXPECT_EQ(references, 2);
    EXPECT_EQ(word, 7u);
    EXPECT_TRUE(cache.ReleaseReference("host", remoteA));
    // Another session's file of the same path is another entry.
    EXPECT_FALSE(cache.Find("other", remoteA, local, references, word));
    EXPECT_FALSE(cache.AddReference("other", remoteA));
    EXPECT_FALSE(cache.ReleaseReference("other", remoteA));

    // A copy deleted outside the program: not cached, and the entry is gone.
    ::DeleteFileA((folder + "\\b.txt").c_str());
    EXPECT_FALSE(cache.Find("host", remoteB, local, references, word));
    EXPECT_EQ(cache.GetCount(), 1);

    // Remove deletes the copy.
    EXPECT_TRUE(cache.Remove("host", remoteA));
    EXPECT_FALSE(Exists(folder + "\\a.txt"));
    EXPECT_EQ(cache.GetCount(), 0);

    // DeleteAll deletes every copy.
    WriteFile(folder + "\\c.txt", "c");
    WriteFile(folder + "\\d.txt", "d");
    cache.Add("host", Item("/", "c.txt"), Item(folder.c_str(), "c.txt"), 0);
    cache.Add("peer", Item("/", "c.txt"), Item(folder.c_str(), "d.txt"), 0);
    cache.DeleteAll();
    EXPECT_FALSE(Exists(folder + "\\c.txt"));
    EXPECT_FALSE(Exists(folder + "\\d.txt"));
    EXPECT_EQ(cache.GetCount(), 0);
    RemoveFiles(folder);
}

// More records than one wait takes: a program that ended anywhere in the list is found, and
// taking a record moves the later ones down. Events stand in for the processes.
TEST(EditedFileList, PollsEveryRecordInChunks)
{
    EditedFileList list;
    std::vector<HANDLE> events;
    for (int i = 0; i < 140; ++i) {
        EditedFileRecord record;
        record.process = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
        record.thread = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
        record.documentId = static_cast<DWORD>(i);
        events.push_back(record.process);
        list.Add(record);
    }
    EXPECT_EQ(list.FindEnded(), -1);
    // Input waiting in the queue does not hide an ended program.
    ::PostThreadMessageA(::GetCurrentThreadId(), WM_USER, 0, 0);
    ::SetEvent(events[70]);
    EXPECT_EQ(list.FindEnded(), 70);
    ::ResetEvent(events[70]);
    testenv::take_messages(nullptr, WM_USER, WM_USER);
    const int ends[] = { 0, 62, 63, 64, 126, 139 };
    for (int end : ends) {
        SCOPED_TRACE(end);
        ::SetEvent(events[end]);
        EXPECT_EQ(list.FindEnded(), end);
        ::ResetEvent(events[end]);
    }
    ::SetEvent(events[100]);
    ::SetEvent(events[3]);
    EXPECT_EQ(list.FindEnded(), 3);
    EditedFileRecord taken = list.Take(3);
    EXPECT_EQ(taken.documentId, 3u);
    taken.CloseHandles();
    EXPECT_EQ(list.FindEnded(), 99);
    EXPECT_EQ(list.Get(99).documentId, 100u);
    EXPECT_EQ(list.GetCount(), 139);

    const HANDLE thread = list.Get(0).thread;
    list.Clear();
    DWORD flags = 0;
    EXPECT_FALSE(::GetHandleInformation(events[0], &flags));
    EXPECT_FALSE(::GetHandleInformation(thread, &flags));
    EXPECT_EQ(list.GetCount(), 0);
}

namespace {

class RemoteEditingTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        m_cacheFolder = m_folder + "\\edit cache";  // a blank: the path is quoted for the program
        ::CreateDirectoryA(m_cacheFolder.c_str(), nullptr);
        char module[MAX_PATH];
        const DWORD length = ::GetModuleFileNameA(nullptr, module, MAX_PATH);
        std::string self(module, length);
        m_editor = self.substr(0, self.find_last_of('\\') + 1) + "test_editor.exe";
    }

    RemoteDocument* OpenWindow(const char* host)
    {
        SessionConfiguration session(1);
        session.m_hostAddress = host;
        auto* document = dynamic_cast<RemoteDocument*>(m_app->OpenQuickConnectWindow(session));
        if (document != nullptr)
            document->m_editedUploadHook = [this](const TransferJob& job) {
                m_uploads.push_back(job);
                return TRUE;
            };
        return document;
    }

    // A copy in the cache folder, dated a minute back, for the remote item /pub/<name>.
    FileObject MakeCopy(const char* name, const std::string& text)
    {
        const std::string path = m_cacheFolder + "\\" + name;
        WriteFile(path, text);
        HANDLE handle = ::CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        FILETIME time;
        ::GetSystemTimeAsFileTime(&time);
        ULARGE_INTEGER earlier;
        earlier.LowPart = time.dwLowDateTime;
        earlier.HighPart = time.dwHighDateTime;
        earlier.QuadPart -= 60ull * 10000000;
        time.dwLowDateTime = earlier.LowPart;
        time.dwHighDateTime = earlier.HighPart;
        ::SetFileTime(handle, nullptr, nullptr, &time);
        ::CloseHandle(handle);
        return Item(m_cacheFolder.c_str(), name);
    }

    // Waits (bounded) until the program of every watched record has ended.
    void WaitForEditors()
    {
        EditedFileList& list = m_app->GetEditedFiles();
        for (int i = 0; i < list.GetCount(); ++i)
            ASSERT_EQ(::WaitForSingleObject(list.Get(i).process, 30000), WAIT_OBJECT_0);
    }

    std::string m_cacheFolder;
    std::string m_editor;
    std::vector<TransferJob> m_uploads;
};

}  // namespace

// The program runs on the copy; after it ends the copy is uploaded by "Remote Edit Upload
// Action": 1 uploads a changed copy (purpose 8, the recorded type, to the remote item), 2 never
// does, and an unchanged copy is never uploaded nor asked about.
TEST_F(RemoteEditingTest, UploadCheckAfterTheEditorEnds)
{
    ASSERT_TRUE(Start());
    struct Case
    {
        const char* program;  // "%s" is the editor
        int action;
        size_t uploads;
    };
    const Case cases[] = {
        { "%s append", 1, 1 },
        { "\"%s\" touch \"%%1\"", 1, 1 },  // "%1" in the middle: the path goes there, nothing added
        { "%s noop", 1, 0 },
        { "%s append", 2, 0 },
        { "%s noop", 0, 0 },               // unchanged: no dialog either
    };
    RemoteDocument* document = OpenWindow("edit.example");
    ASSERT_NE(document, nullptr);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        SCOPED_TRACE(c.action);
        m_uploads.clear();
        m_app->GetGlobalConfiguration()->m_remoteEditUploadAction.m_value = c.action;
        const std::string name = "file" + std::to_string(++n) + ".txt";
        const FileObject local = MakeCopy(name.c_str(), "first line\r\n");
        const FileObject remote = Item("/pub", name.c_str());
        char program[MAX_PATH * 2];
        std::snprintf(program, sizeof program, c.program, m_editor.c_str());
        ASSERT_TRUE(document->LaunchEditor(program, nullptr, remote, local, 2));
        ASSERT_EQ(m_app->GetEditedFiles().GetCount(), 1);
        WaitForEditors();
        Idle();
        EXPECT_EQ(m_app->GetEditedFiles().GetCount(), 0);
        ASSERT_EQ(m_uploads.size(), c.uploads);
        if (c.uploads == 1) {
            const TransferJob& job = m_uploads[0];
            EXPECT_EQ(job.purpose, kPurposeEditedFile);
            EXPECT_EQ(job.transferType, 2);
            ASSERT_EQ(job.sourceItems.size(), 1u);
            EXPECT_STREQ(job.sourceItems[0].GetName(), name.c_str());
            EXPECT_STREQ(job.sourceItems[0].GetPath(), m_cacheFolder.c_str());
            ASSERT_EQ(job.targetItems.size(), 1u);
            EXPECT_STREQ(job.targetItems[0].GetPath(), "/pub");
            EXPECT_STREQ(job.targetItems[0].GetName(), name.c_str());
        }
        // The copy stays cached, its editor's reference given back.
        FileObject cached;
        LONG references = -1;
        DWORD word = 0;
        ASSERT_TRUE(m_app->FindCachedFile(document->GetCacheSessionText(), remote, cached, references, word));
        EXPECT_EQ(references, 0);
    }
    EXPECT_EQ(m_app->GetGlobalConfiguration()->m_remoteEditUploadAction.m_value, 0);
}

// With no stored answer the Confirm Upload dialog asks; Yes uploads, No does not, and "Do not
// show this dialog" stores the answer in "Remote Edit Upload Action".
TEST_F(RemoteEditingTest, ConfirmUploadAsksAndStoresItsAnswer)
{
    ASSERT_TRUE(Start());
    RemoteDocument* document = OpenWindow("edit.example");
    ASSERT_NE(document, nullptr);
    struct Case
    {
        int button;
        bool doNotShow;
        size_t uploads;
        int stored;
    };
    const Case cases[] = {
        { IDNO, false, 0, 0 },
        { IDYES, false, 1, 0 },
        { IDNO, true, 0, 2 },
        { IDYES, true, 1, 1 },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        SCOPED_TRACE(c.doNotShow);
        m_uploads.clear();
        m_app->GetGlobalConfiguration()->m_remoteEditUploadAction.m_value = 0;
        const std::string name = "confirm" + std::to_string(++n) + ".txt";
        const FileObject remote = Item("/pub", name.c_str());
        ASSERT_TRUE(document->LaunchEditor((m_editor + " append").c_str(), nullptr, remote,
                                           MakeCopy(name.c_str(), "x\r\n"), 1));
        WaitForEditors();
        testenv::DialogDriver driver;
        driver.WaitDialogId(IDD_CONFIRM_UPLOAD);
        if (n == 1)
            driver.Check([](testenv::DialogDriver& d) {
                const HWND dialog = d.Dialog();
                EXPECT_FALSE(testenv::save_screenshot(dialog, "remote_editing_confirm_upload").empty());
                char host[64] = "";
                ::GetDlgItemTextA(dialog, IDC_UPL_HOST, host, sizeof host);
                EXPECT_STREQ(host, "");  // no session was loaded: the window only has its title
            }, "screenshot");
        driver.SetCheck(IDC_REP_DO_NOT_SHOW, c.doNotShow ? BST_CHECKED : BST_UNCHECKED).Click(c.button).ExpectClosed();
        driver.Run([&] {
            Idle();
            return 0;
        });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        EXPECT_EQ(m_uploads.size(), c.uploads);
        EXPECT_EQ(m_app->GetGlobalConfiguration()->m_remoteEditUploadAction.m_value, c.stored);
    }
    // The stored answer reaches the registry with the settings at exit.
    Exit();
    DWORD stored = 0;
    ASSERT_TRUE(GetDword("Global", "Remote Edit Upload Action", stored));
    EXPECT_EQ(stored, 1u);
}

// Two programs that ended together are handled one per idle pass.
TEST_F(RemoteEditingTest, TwoEditorsEndingTogetherTakeTwoPasses)
{
    ASSERT_TRUE(Start());
    RemoteDocument* document = OpenWindow("edit.example");
    ASSERT_NE(document, nullptr);
    m_app->GetGlobalConfiguration()->m_remoteEditUploadAction.m_value = 1;
    ASSERT_TRUE(document->LaunchEditor((m_editor + " append").c_str(), nullptr, Item("/pub", "one.txt"),
                                       MakeCopy("one.txt", "1"), 2));
    ASSERT_TRUE(document->LaunchEditor((m_editor + " append").c_str(), nullptr, Item("/pub", "two.txt"),
                                       MakeCopy("two.txt", "2"), 2));
    WaitForEditors();
    Idle();
    EXPECT_EQ(m_app->GetEditedFiles().GetCount(), 1);
    EXPECT_EQ(m_uploads.size(), 1u);
    Idle();
    EXPECT_EQ(m_app->GetEditedFiles().GetCount(), 0);
    ASSERT_EQ(m_uploads.size(), 2u);
    EXPECT_STRNE(m_uploads[0].sourceItems[0].GetName(), m_uploads[1].sourceItems[0].GetName());
}

// The window that launched the program closed before it ended: the record is dropped with no
// upload offer and its handles closed; the copy stays cached until exit, which deletes every copy.
TEST_F(RemoteEditingTest, EditorOutlivingItsWindowThenExitDeletesCopies)
{
    ASSERT_TRUE(Start());
    HANDLE release = ::CreateEventA(nullptr, TRUE, FALSE, "QuillonTestEditorRelease");
    ASSERT_NE(release, nullptr);
    ::ResetEvent(release);
    RemoteDocument* document = OpenWindow("edit.example");
    ASSERT_NE(document, nullptr);
    m_app->GetGlobalConfiguration()->m_remoteEditUploadAction.m_value = 1;
    const CString session = document->GetCacheSessionText();
    const FileObject remote = Item("/pub", "held.txt");
    ASSERT_TRUE(document->LaunchEditor((m_editor + " hold").c_str(), nullptr, remote, MakeCopy("held.txt", "h"), 2));
    // A second copy that no program holds.
    const FileObject other = MakeCopy("other.txt", "o");
    m_app->GetRemoteFileCache().Add(session, Item("/pub", "other.txt"), other, 2);
    ASSERT_EQ(m_app->GetEditedFiles().GetCount(), 1);
    const HANDLE process = m_app->GetEditedFiles().Get(0).process;
    const HANDLE thread = m_app->GetEditedFiles().Get(0).thread;

    Idle();  // still running: nothing happens
    EXPECT_EQ(m_app->GetEditedFiles().GetCount(), 1);
    document->OnCloseDocument();
    testenv::pump_idle();
    ::SetEvent(release);
    WaitForEditors();
    Idle();
    ::CloseHandle(release);
    EXPECT_EQ(m_app->GetEditedFiles().GetCount(), 0);
    EXPECT_TRUE(m_uploads.empty());
    DWORD flags = 0;
    EXPECT_FALSE(::GetHandleInformation(process, &flags));
    EXPECT_FALSE(::GetHandleInformation(thread, &flags));
    FileObject cached;
    LONG references = -1;
    DWORD word = 0;
    ASSERT_TRUE(m_app->FindCachedFile(session, remote, cached, references, word));
    EXPECT_EQ(references, 0);

    ASSERT_TRUE(Exists(m_cacheFolder + "\\held.txt"));
    Exit();
    EXPECT_FALSE(Exists(m_cacheFolder + "\\held.txt"));
    EXPECT_FALSE(Exists(m_cacheFolder + "\\other.txt"));
}

// A program that cannot start shows the system's reason; nothing is watched or cached. A copy
// that is not there gives its own message.
TEST_F(RemoteEditingTest, FailedLaunchesRegisterNothing)
{
    ASSERT_TRUE(Start());
    RemoteDocument* document = OpenWindow("edit.example");
    ASSERT_NE(document, nullptr);
    const FileObject remote = Item("/pub", "f.txt");
    const FileObject local = MakeCopy("f.txt", "f");
    testenv::DialogDriver driver;
    driver.ExpectPrompt(std::string(FormatResultCode(ERROR_FILE_NOT_FOUND)), IDOK)
        .ExpectPrompt("Unexpected error: invalid local file path\n\n" + m_cacheFolder + "\\gone.txt.", IDOK);
    driver.Run([&] {
        EXPECT_FALSE(document->LaunchEditor((m_folder + "\\no-such-editor.exe").c_str(), nullptr, remote, local, 2));
        EXPECT_FALSE(document->LaunchEditor(m_editor.c_str(), nullptr, remote,
                                            Item(m_cacheFolder.c_str(), "gone.txt"), 2));
        return 0;
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_EQ(m_app->GetEditedFiles().GetCount(), 0);
    EXPECT_EQ(m_app->GetRemoteFileCache().GetCount(), 0);
}

// Opening a remote file that has a cached copy asks first: Yes opens the copy with the file
// type's program, No deletes the copy and goes on as without one. A finished download into the
// cache opens its copy the same way; a failed one opens nothing.
TEST_F(RemoteEditingTest, CachedCopyQuestionBothWaysAndDownloadedCopy)
{
    ASSERT_TRUE(Start());
    FileTypeRecord type;
    type.SetName("Edit Test");
    type.Add("edt");
    type.m_application.m_value = (m_editor + " append").c_str();
    type.m_remoteOpenAction.m_value = kOpenActionOpen;  // opened without asking
    ASSERT_GE(m_app->GetMIMETypeManager()->Merge(type), 0);
    m_app->GetGlobalConfiguration()->m_cacheDirectory.m_value = m_cacheFolder.c_str();
    m_app->GetGlobalConfiguration()->m_remoteEditUploadAction.m_value = 2;
    RemoteDocument* document = OpenWindow("edit.example");
    ASSERT_NE(document, nullptr);
    const CString session = document->GetCacheSessionText();
    const FileObject remote = Item("/pub", "doc.edt");

    // A new copy's name lies in the cache folder and avoids the copies there.
    const CString name = m_app->MakeCacheFileName(remote);
    EXPECT_STREQ(name, (m_cacheFolder + "\\doc.edt").c_str());

    // Not cached: no question; the download into the cache is tried. This window cannot lend a
    // connection, so the transfer fails and its placeholder copy goes again.
    {
        ScriptedPrompts prompts({}, IDOK);
        document->OpenRemoteFile(remote, nullptr, -1);
        ASSERT_EQ(prompts.requests().size(), 1u);
        EXPECT_EQ(std::string(prompts.requests()[0].text), "Failed to initialize transfer window.");
    }
    EXPECT_FALSE(Exists(m_cacheFolder + "\\doc.edt"));
    EXPECT_TRUE(document->GetOfferedFiles().empty());

    // Yes: the copy opens with the type's program; nothing more is offered.
    m_app->GetRemoteFileCache().Add(session, remote, MakeCopy("doc.edt", "cached\r\n"), 2);
    EXPECT_STREQ(m_app->MakeCacheFileName(remote), (m_cacheFolder + "\\doc (2).edt").c_str());
    {
        testenv::DialogDriver driver;
        driver.ExpectPrompt("A copy of this file exists in cache.\n\nWould you like to view the cached copy?\n", IDYES);
        driver.Run([&] {
            document->OpenRemoteFile(remote, nullptr, -1);
            return 0;
        });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    }
    EXPECT_TRUE(document->GetOfferedFiles().empty());
    ASSERT_EQ(m_app->GetEditedFiles().GetCount(), 1);
    EXPECT_STREQ(m_app->GetEditedFiles().Get(0).local.GetName(), "doc.edt");
    WaitForEditors();
    Idle();
    EXPECT_EQ(m_app->GetEditedFiles().GetCount(), 0);
    std::ifstream edited(m_cacheFolder + "\\doc.edt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(edited), {}), "cached\r\nedited line\r\n");
    edited.close();

    // No: the copy is deleted and the file offered on.
    {
        ScriptedPrompts prompts({ IDNO }, IDOK);
        document->OpenRemoteFile(remote, nullptr, -1);
        ASSERT_EQ(prompts.requests().size(), 2u);
        EXPECT_EQ(std::string(prompts.requests()[0].text).rfind("A copy of this file exists in cache.", 0), 0u);
        EXPECT_EQ(std::string(prompts.requests()[1].text), "Failed to initialize transfer window.");
    }
    EXPECT_FALSE(Exists(m_cacheFolder + "\\doc.edt"));
    EXPECT_EQ(m_app->GetRemoteFileCache().GetCount(), 0);
    EXPECT_TRUE(document->GetOfferedFiles().empty());

    // A download into the cache that completed opens its copy; a failed one does not.
    TransferJob job;
    job.purpose = kPurposeOpenByType;
    job.transferType = 1;
    job.sourceItems.push_back(remote);
    job.targetItems.push_back(MakeCopy("doc.edt", "downloaded\r\n"));
    EXPECT_FALSE(document->OpenDownloadedCopy(job, 2, nullptr, nullptr));
    EXPECT_EQ(m_app->GetEditedFiles().GetCount(), 0);
    ASSERT_TRUE(document->OpenDownloadedCopy(job, 0, nullptr, nullptr));
    ASSERT_EQ(m_app->GetEditedFiles().GetCount(), 1);
    EXPECT_EQ(m_app->GetEditedFiles().Get(0).transferType, 1u);
    WaitForEditors();
    Idle();
    FileObject cached;
    LONG references = -1;
    DWORD word = 0;
    EXPECT_TRUE(m_app->FindCachedFile(session, remote, cached, references, word));
    EXPECT_EQ(references, 0);
}

// Open With on a file with a cached copy asks about the copy: Yes runs the program picked in the
// Open With dialog on the copy; No drops the copy and goes on as without one (the dialog with
// the transfer type, here cancelled: nothing is downloaded).
TEST_F(RemoteEditingTest, OpenWithOffersTheCachedCopyFirst)
{
    ASSERT_TRUE(Start());
    m_app->GetGlobalConfiguration()->m_cacheDirectory.m_value = m_cacheFolder.c_str();
    m_app->GetGlobalConfiguration()->m_remoteEditUploadAction.m_value = 2;
    RemoteDocument* document = OpenWindow("openwith.example");
    ASSERT_NE(document, nullptr);
    const CString session = document->GetCacheSessionText();
    const FileObject remote = Item("/pub", "doc.owt");
    m_app->GetRemoteFileCache().Add(session, remote, MakeCopy("doc.owt", "cached\r\n"), 2);

    std::vector<std::string> messages;
    int answer = IDYES;
    const PromptHandler previous = SetPromptHandler([&](const PromptRequest& request) {
        if (request.kind == PromptKind::MessageBox) {
            messages.push_back(static_cast<LPCSTR>(request.text));
            return answer;
        }
        if (std::string(request.text) != "CFileDialog")
            return kPromptShowReal;
        static_cast<CFileDialog*>(static_cast<CCmdTarget*>(request.subject))->SetResultPath(m_editor.c_str());
        return IDOK;
    });
    {
        testenv::DialogDriver driver;
        driver.WaitDialogId(IDD_OPEN_WITH).Click(IDC_OW_OTHER).Click(IDOK).ExpectClosed();
        driver.Run([&] {
            document->OpenWith(remote, nullptr);
            return 0;
        });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "A copy of this file exists in cache.\n\nWould you like to view the cached copy?\n");
    ASSERT_EQ(m_app->GetEditedFiles().GetCount(), 1);
    EXPECT_STREQ(m_app->GetEditedFiles().Get(0).local.GetName(), "doc.owt");
    WaitForEditors();
    DWORD exitCode = 0;
    ::GetExitCodeProcess(m_app->GetEditedFiles().Get(0).process, &exitCode);
    EXPECT_EQ(exitCode, 2u);  // the picked program, given the copy's path alone
    Idle();
    EXPECT_EQ(m_app->GetEditedFiles().GetCount(), 0);
    EXPECT_TRUE(m_uploads.empty());

    answer = IDNO;
    messages.clear();
    {
        testenv::DialogDriver driver;
        driver.WaitDialogId(IDD_OPEN_WITH_TYPE).Click(IDCANCEL).ExpectClosed();
        driver.Run([&] {
            document->OpenWith(remote, nullptr);
            return 0;
        });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    }
    ASSERT_EQ(messages.size(), 1u);  // the question only: nothing was downloaded
    EXPECT_EQ(m_app->GetRemoteFileCache().GetCount(), 0);
    EXPECT_FALSE(Exists(m_cacheFolder + "\\doc.owt"));
    SetPromptHandler(previous);
}

// Save As: the dialog proposes the server's name made safe for a local folder (none for a name
// that cannot be one), filtered ASCII or binary by the caller's type. A transfer that cannot
// start leaves no new file behind and an existing one as it was.
TEST_F(RemoteEditingTest, SaveAsProposesASafeNameAndLeavesNothingWhenItCannotStart)
{
    ASSERT_TRUE(Start());
    RemoteDocument* document = OpenWindow("saveas.example");
    ASSERT_NE(document, nullptr);
    std::string proposed;
    DWORD filter = 0;
    std::string chosen;
    std::vector<std::string> messages;
    const PromptHandler previous = SetPromptHandler([&](const PromptRequest& request) {
        if (request.kind == PromptKind::MessageBox) {
            messages.push_back(static_cast<LPCSTR>(request.text));
            return IDOK;
        }
        auto* dialog = dynamic_cast<CFileDialog*>(static_cast<CCmdTarget*>(request.subject));
        if (std::string(request.text) != "CFileDialog" || dialog == nullptr)
            return IDCANCEL;
        proposed = dialog->m_ofn.lpstrFile != nullptr ? dialog->m_ofn.lpstrFile : "";
        filter = dialog->m_ofn.nFilterIndex;
        if (chosen.empty())
            return IDCANCEL;
        dialog->SetResultPath(chosen.c_str());
        return IDOK;
    });

    struct NameCase
    {
        const char* server;
        const char* proposed;
    };
    const NameCase names[] = {
        { "report.txt", "report.txt" },
        { "..\\x", ".._x" },
        { "a/b", "a_b" },
        { "CON", "" },
        { "trailing.", "" },
    };
    for (const NameCase& c : names) {
        SCOPED_TRACE(c.server);
        EXPECT_FALSE(document->SaveRemoteFileAs(Item("/pub", c.server), nullptr, -1));
        EXPECT_EQ(proposed, c.proposed);
    }
    EXPECT_FALSE(document->SaveRemoteFileAs(Item("/pub", "a.txt"), nullptr, 1));
    EXPECT_EQ(filter, 1u);  // ASCII
    EXPECT_FALSE(document->SaveRemoteFileAs(Item("/pub", "a.txt"), nullptr, -1));
    EXPECT_EQ(filter, 2u);  // binary
    EXPECT_TRUE(messages.empty());

    // This window cannot lend its connection: the transfer does not start.
    chosen = m_folder + "\\new.txt";
    EXPECT_FALSE(document->SaveRemoteFileAs(Item("/pub", "a.txt"), nullptr, -1));
    EXPECT_FALSE(Exists(chosen));
    chosen = m_folder + "\\old.txt";
    WriteFile(chosen, "kept\r\n");
    EXPECT_FALSE(document->SaveRemoteFileAs(Item("/pub", "a.txt"), nullptr, -1));
    std::ifstream old(chosen, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "kept\r\n");
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Failed to initialize transfer window.");
    SetPromptHandler(previous);
}

// What opening a file asks first, by its type's "Remote File Open Action" (every dialog
// cancelled here): no type, the unknown-type dialog; 1, the open dialog; 2 with a program gone,
// Open With; 4, the save dialog. Files asked about are remembered as offered.
TEST_F(RemoteEditingTest, OpenActionOfTheTypeDecidesWhatIsAsked)
{
    ASSERT_TRUE(Start());
    struct TypeCase
    {
        const char* extension;
        int action;
    };
    const TypeCase types[] = { { "oaa", kOpenActionAsk }, { "oao", kOpenActionOpen }, { "oas", kOpenActionSaveAs } };
    for (const TypeCase& t : types) {
        FileTypeRecord type;
        type.SetName((std::string("Open Action ") + t.extension).c_str());
        type.Add(t.extension);
        type.m_remoteOpenAction.m_value = t.action;  // and no program
        ASSERT_GE(m_app->GetMIMETypeManager()->Merge(type), 0);
    }
    RemoteDocument* document = OpenWindow("action.example");
    ASSERT_NE(document, nullptr);
    std::vector<std::string> asked;
    const PromptHandler previous = SetPromptHandler([&](const PromptRequest& request) {
        asked.push_back(request.kind == PromptKind::Dialog && request.id != 0 ? std::to_string(request.id)
                                                                               : std::string(request.text));
        return IDCANCEL;
    });
    struct Case
    {
        const char* name;
        std::string asked;
        bool offered;
    };
    const Case cases[] = {
        { "f.zzq", std::to_string(IDD_OPEN_UNKNOWN_REMOTE), true },
        { "f.oaa", std::to_string(IDD_OPEN_REMOTE_FILE), true },
        { "f.oao", std::to_string(IDD_OPEN_WITH_TYPE), false },
        { "f.oas", "CFileDialog", false },
    };
    size_t offered = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        document->OpenRemoteFile(Item("/pub", c.name), nullptr, -1);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0], c.asked);
        offered += c.offered ? 1 : 0;
        EXPECT_EQ(document->GetOfferedFiles().size(), offered);
    }
    SetPromptHandler(previous);
}
