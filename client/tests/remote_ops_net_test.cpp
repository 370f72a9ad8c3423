// The remote window's item operations and transfers against vsftpd on loopback, the server's
// files checked after each step: make directory, local files pasted into a remote folder
// (uploaded byte-exact), rename, permissions, a remote file copied and pasted into the local
// window (byte-exact), recursive delete; remote items pasted from one server's window into
// another's (server to server); an interrupted download resumed from the session's restart record.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "config/global_configuration.h"
#include "config/options_dialogs/options_dialogs_ids.h"
#include "config/mime_type_manager.h"
#include "config/session_configuration.h"
#include "file_system_cache.h"
#include "framework/commdialogs.h"
#include "framework/frame.h"
#include "ftp/ops/connection_session.h"
#include "framework/prompt_hook.h"
#include "ftp/ops/connection_prompts.h"
#include "edited_files.h"
#include "local_document.h"
#include "remote_document.h"
#include "shell_harness.h"
#include "testing/fixtures.h"
#include "testing/message_pump.h"
#include "transfer_frame.h"
#include "framework/oledata.h"
#include "resource.h"
#include "testing/dialog_driver.h"
#include "testing/screenshot.h"

namespace {

const char* const kFixture = "client-servers";

int ServerPort(const char* server)
{
    std::ifstream in(testenv::fixture_dir(kFixture) + "\\" + server + "\\port");
    int port = 0;
    in >> port;
    return port;
}

// Both servers serve the same files (the login server's home).
std::string ServerFile(const std::string& relative)
{
    return testenv::fixture_dir(kFixture) + "\\vsftpd-login\\home\\" + relative;
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path)
{
    return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

struct BinaryPrompts : ConnectionPrompts
{
    int PromptForCredential(CredentialPrompt&) override { return IDCANCEL; }
    int EditSessionConfiguration(SessionConfiguration&) override { return IDCANCEL; }
    int AskTransferType(TransferTypePrompt& prompt) override
    {
        prompt.transferType = 2;
        prompt.useForAll = TRUE;
        return IDOK;
    }
};

class RemoteOpsNetTest : public shelltest::ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        RemoteDocument::SetSessionHandler(nullptr);
        m_previousPrompts = SetConnectionPrompts(&m_prompts);
        m_local = m_folder + "\\local";
        ::CreateDirectoryA(m_local.c_str(), nullptr);
        SetString("Global", "Initial Local Folder", "  " + m_local);
    }
    void TearDown() override
    {
        ::OpenClipboard(nullptr);
        ::EmptyClipboard();
        ::CloseClipboard();
        ShellTest::TearDown();
        SetConnectionPrompts(m_previousPrompts);
    }

    bool WaitFor(const std::function<bool()>& condition, DWORD limit = 30000)
    {
        return testenv::pump_until(condition, limit);
    }
    static bool Idle(RemoteDocument* document)
    {
        return document->GetPendingRequest() == kRequestNone && !document->IsBusy();
    }
    // The test account's login on the server.
    static SessionConfiguration LoginSession(const char* server)
    {
        SessionConfiguration session(1);
        session.m_hostAddress = "127.0.0.1";
        session.m_useSpecifiedHostPort = 1;
        session.m_hostPort = ServerPort(server);
        session.m_userName = "quillftp";
        session.m_password = "quillpass";
        session.m_promptForUserName = session.m_promptForPassword = session.m_promptForAccount = 0;
        return session;
    }
    // A window on the server, logged in and showing folder.
    RemoteDocument* OpenWindow(const char* server, const char* folder)
    {
        const SessionConfiguration session = LoginSession(server);
        auto* document = dynamic_cast<RemoteDocument*>(m_app->OpenQuickConnectWindow(session));
        if (document == nullptr || !WaitFor([&] { return document->IsSessionReady() && Idle(document); }))
            return nullptr;
        if (!document->ChangeDirectory(folder) ||
            !WaitFor([&] { return Idle(document) && std::string(document->GetCurrentPath()) == folder; }))
            return nullptr;
        return document;
    }
    static FileSystemCacheNode* Child(RemoteDocument* document, const char* name)
    {
        FileSystemCacheNode* folder = document->GetShownFolder();
        for (int i = 0; folder != nullptr && i < folder->GetChildCount(); ++i) {
            if (std::string(folder->GetChild(i)->GetItem().GetName()) == name)
                return folder->GetChild(i);
        }
        return nullptr;
    }
    HWND TransferWindow() const
    {
        return ::FindWindowExA(m_main->m_hWndMDIClient, nullptr, TransferFrame::kWindowClass, nullptr);
    }
    // A transfer started, then ended with its window closed and the documents idle again.
    bool WaitForTransfer(RemoteDocument* document)
    {
        return WaitFor([&] { return TransferWindow() == nullptr && document->GetTransferCount() == 0 && Idle(document); },
                       60000);
    }
    // Local files on the clipboard as the shell's file-drop list.
    static bool PutFileDropList(const std::vector<std::string>& paths)
    {
        std::string list;
        for (const std::string& path : paths)
            list += path + '\0';
        list += '\0';
        HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + list.size());
        auto* base = static_cast<BYTE*>(::GlobalLock(block));
        reinterpret_cast<DROPFILES*>(base)->pFiles = sizeof(DROPFILES);
        std::memcpy(base + sizeof(DROPFILES), list.data(), list.size());
        ::GlobalUnlock(block);
        if (!::OpenClipboard(nullptr))
            return false;
        ::EmptyClipboard();
        const bool set = ::SetClipboardData(CF_HDROP, block) != nullptr;
        ::CloseClipboard();
        return set;
    }

    BinaryPrompts m_prompts;
    ConnectionPrompts* m_previousPrompts = nullptr;
    std::string m_local;
};

TEST_F(RemoteOpsNetTest, ItemOperationsAndTransfersChangeTheServersFiles)
{
    ASSERT_TRUE(Start());
    ScriptedPrompts prompts({}, IDOK);
    RemoteDocument* remote = OpenWindow("vsftpd-login", "/upload");
    ASSERT_NE(remote, nullptr);
    const std::string work = "upload\\ops-" + std::to_string(::GetCurrentProcessId());

    // Make directory.
    const std::string name = "ops-" + std::to_string(::GetCurrentProcessId());
    ASSERT_EQ(remote->MakeDirectory(name.c_str()), kRequestStarted);
    ASSERT_TRUE(WaitFor([&] { return Idle(remote) && Child(remote, name.c_str()) != nullptr; }));
    EXPECT_TRUE(Exists(ServerFile(work)));

    // Local files pasted onto the new folder upload into it.
    const std::string one = m_local + "\\one.bin", two = m_local + "\\two.txt";
    {
        std::ofstream(one, std::ios::binary) << std::string(70000, '\x5A') << "end";
        std::ofstream(two, std::ios::binary) << "second file\r\n";
    }
    ASSERT_TRUE(PutFileDropList({ one, two }));
    ASSERT_TRUE(remote->PasteFromClipboard(Child(remote, name.c_str())));
    ASSERT_TRUE(WaitForTransfer(remote));
    EXPECT_EQ(ReadBytes(ServerFile(work + "\\one.bin")), ReadBytes(one));
    EXPECT_EQ(ReadBytes(ServerFile(work + "\\two.txt")), ReadBytes(two));

    // Into the folder: rename and permissions.
    ASSERT_TRUE(remote->ChangeDirectory(("/upload/" + name).c_str()));
    ASSERT_TRUE(WaitFor([&] { return Idle(remote) && Child(remote, "two.txt") != nullptr; }));
    ASSERT_EQ(remote->RenameItem(Child(remote, "two.txt"), "renamed.txt"), S_OK);
    ASSERT_TRUE(WaitFor([&] { return Idle(remote) && Child(remote, "renamed.txt") != nullptr; }));
    EXPECT_FALSE(Exists(ServerFile(work + "\\two.txt")));
    EXPECT_EQ(ReadBytes(ServerFile(work + "\\renamed.txt")), "second file\r\n");

    ASSERT_TRUE(remote->CanChangePermissions({ Child(remote, "renamed.txt") }));
    ASSERT_EQ(remote->ChangePermissions({ Child(remote, "renamed.txt") }, 0600, 0777), kRequestStarted);
    ASSERT_TRUE(WaitFor([&] {
        FileSystemCacheNode* node = Idle(remote) ? Child(remote, "renamed.txt") : nullptr;
        return node != nullptr && (node->GetItem().mode & 0777) == 0600;
    })) << "the listing does not show the new permissions";

    // A remote file copied and pasted into the local window arrives byte-exact.
    auto* local = dynamic_cast<LocalDocument*>(m_app->GetLocalDocument());
    ASSERT_NE(local, nullptr);
    ASSERT_TRUE(remote->CopyToClipboard({ Child(remote, "one.bin") }));
    ::DeleteFileA(one.c_str());
    ASSERT_TRUE(local->PasteFromClipboard(local->GetCurrentFolder()));
    ASSERT_TRUE(WaitForTransfer(remote));
    EXPECT_EQ(ReadBytes(one), ReadBytes(ServerFile(work + "\\one.bin")));
    EXPECT_EQ(ReadBytes(one).size(), 70003u);

    // Recursive delete of the folder from its parent.
    ASSERT_TRUE(remote->ChangeDirectory("/upload"));
    ASSERT_TRUE(WaitFor([&] { return Idle(remote) && Child(remote, name.c_str()) != nullptr; }));
    ASSERT_EQ(remote->DeleteItems({ Child(remote, name.c_str()) }), kRequestStarted);
    ASSERT_TRUE(WaitFor([&] { return Idle(remote) && Child(remote, name.c_str()) == nullptr; }));
    EXPECT_FALSE(Exists(ServerFile(work)));
    EXPECT_TRUE(prompts.requests().empty()) << static_cast<LPCSTR>(prompts.requests()[0].text);
}

// Remote items of one server's window pasted into another server's window travel server to
// server; the target window lists its folder again.
TEST_F(RemoteOpsNetTest, RemoteItemsPastedIntoAnotherServersWindowTravelBetweenServers)
{
    ASSERT_TRUE(Start());
    ScriptedPrompts prompts({}, IDOK);
    RemoteDocument* source = OpenWindow("vsftpd-login", "/data");
    ASSERT_NE(source, nullptr);
    RemoteDocument* target = OpenWindow("vsftpd-slow", "/upload");
    ASSERT_NE(target, nullptr);
    const std::string name = "fxp-" + std::to_string(::GetCurrentProcessId());
    ASSERT_EQ(target->MakeDirectory(name.c_str()), kRequestStarted);
    ASSERT_TRUE(WaitFor([&] { return Idle(target) && Child(target, name.c_str()) != nullptr; }));

    ASSERT_TRUE(source->CopyToClipboard({ Child(source, "size-1025") }));
    ASSERT_TRUE(target->PasteFromClipboard(Child(target, name.c_str())));
    ASSERT_TRUE(WaitForTransfer(target));
    ASSERT_TRUE(WaitFor([&] { return source->GetTransferCount() == 0 && Idle(source); }));
    EXPECT_EQ(ReadBytes(ServerFile("upload\\" + name + "\\size-1025")), ReadBytes(ServerFile("data\\size-1025")));
    EXPECT_EQ(ReadBytes(ServerFile("upload\\" + name + "\\size-1025")).size(), 1025u);

    // A window's own items pasted into itself are refused.
    ASSERT_TRUE(target->CopyToClipboard({ Child(target, name.c_str()) }));
    EXPECT_FALSE(target->PasteFromClipboard(target->GetShownFolder()));
    ASSERT_FALSE(prompts.requests().empty());
    EXPECT_EQ(std::string(prompts.requests().back().text), "Invalid target item.");

    ASSERT_EQ(target->DeleteItems({ Child(target, name.c_str()) }), kRequestStarted);
    ASSERT_TRUE(WaitFor([&] { return Idle(target) && Child(target, name.c_str()) == nullptr; }));
}

}  // namespace

// Right-button drops: the window's own items give menu 4, another window's 7, local files 5;
// "Upload Here as Binary" chosen from the menu uploads the file byte for byte.
TEST_F(RemoteOpsNetTest, DropMenusFitTheDataAndCarryOutTheChoice)
{
    ASSERT_TRUE(Start());
    ScriptedPrompts prompts({}, IDOK);
    RemoteDocument* source = OpenWindow("vsftpd-login", "/data");
    ASSERT_NE(source, nullptr);
    RemoteDocument* target = OpenWindow("vsftpd-slow", "/upload");
    ASSERT_NE(target, nullptr);

    COleDataSource* remoteItems = source->CreateDataSource({ Child(source, "size-0") });
    ASSERT_NE(remoteItems, nullptr);
    COleDataObject remoteData;
    remoteItems->AddRef();
    remoteData.Attach(remoteItems);
    EXPECT_EQ(source->GetDropMenuIndex(&remoteData), 4);
    EXPECT_EQ(target->GetDropMenuIndex(&remoteData), 7);
    // Own items never drop into their own folder.
    EXPECT_EQ(source->GetRemoteDropEffect(&remoteData, source->GetShownFolder()), static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_EQ(target->GetRemoteDropEffect(&remoteData, target->GetShownFolder()), static_cast<DWORD>(DROPEFFECT_COPY));

    const std::string name = "drop-" + std::to_string(::GetCurrentProcessId()) + ".txt";
    const std::string file = m_local + "\\" + name;
    std::ofstream(file, std::ios::binary) << "line one\r\nline two\r\n";
    std::string list = file + '\0' + '\0';
    HGLOBAL drop = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + list.size());
    auto* base = static_cast<BYTE*>(::GlobalLock(drop));
    reinterpret_cast<DROPFILES*>(base)->pFiles = sizeof(DROPFILES);
    std::memcpy(base + sizeof(DROPFILES), list.data(), list.size());
    ::GlobalUnlock(drop);
    auto* localItems = new COleDataSource;
    localItems->CacheGlobalData(CF_HDROP, drop);
    COleDataObject localData;
    localItems->AddRef();
    localData.Attach(localItems);
    EXPECT_EQ(target->GetDropMenuIndex(&localData), 5);
    // The panes' drop interface: both kinds accepted; a file row means its folder, which the
    // pane does not highlight as the target.
    EXPECT_TRUE(target->CanAcceptData(&localData));
    EXPECT_TRUE(target->CanAcceptData(&remoteData));
    BOOL isFolder = TRUE;
    EXPECT_EQ(source->GetDropEffect(Child(source, "size-1023"), &localData, 0, &isFolder),
              static_cast<DROPEFFECT>(DROPEFFECT_COPY));
    EXPECT_FALSE(isFolder);
    EXPECT_EQ(target->GetDropEffect(target->GetShownFolder(), &localData, MK_SHIFT, &isFolder),
              static_cast<DROPEFFECT>(DROPEFFECT_COPY));
    EXPECT_TRUE(isFolder);

    int menuItems = 0;
    UINT command = 0;
    testenv::DialogDriver driver;
    driver.WaitUntil([](testenv::DialogDriver&) { return ::FindWindowA("#32768", nullptr) != nullptr; }, "drop menu")
        .Check(
            [&](testenv::DialogDriver&) {
                HWND popup = ::FindWindowA("#32768", nullptr);
                HMENU menu = reinterpret_cast<HMENU>(::SendMessageA(popup, MN_GETHMENU, 0, 0));
                menuItems = ::GetMenuItemCount(menu);
                testenv::save_screenshot(m_main->m_hWnd, "quillon-remote-drop-menu-local");
            },
            "read the menu")
        .PickMenuItem("Upload Here as Binary");
    driver.Run([&] {
        command = target->ShowDropMenu(m_main->m_hWnd, &localData, target->GetShownFolder(), POINT{ 300, 300 });
        return 0;
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_EQ(menuItems, 5);  // three commands, a separator and Cancel
    EXPECT_EQ(command, static_cast<UINT>(ID_REMOTE_DROP_UPLOAD_BINARY));
    ASSERT_TRUE(WaitForTransfer(target));
    EXPECT_EQ(ReadBytes(ServerFile("upload\\" + name)), "line one\r\nline two\r\n");  // binary: CR LF kept
    EXPECT_TRUE(prompts.requests().empty());
    ::DeleteFileA(ServerFile("upload\\" + name).c_str());
}

// Download goes to the default download folder without asking when it exists, byte for byte;
// the window lends its connection and has it back.
TEST_F(RemoteOpsNetTest, DownloadLandsInTheDefaultDownloadFolder)
{
    ASSERT_TRUE(Start());
    ScriptedPrompts prompts({}, IDOK);
    const std::string folder = m_local + "\\downloads";
    ::CreateDirectoryA(folder.c_str(), nullptr);
    m_app->GetGlobalConfiguration()->m_defaultDownloadDirectory.m_value = folder.c_str();
    RemoteDocument* remote = OpenWindow("vsftpd-login", "/data");
    ASSERT_NE(remote, nullptr);
    FileSystemCacheNode* file = Child(remote, "size-1023");
    ASSERT_NE(file, nullptr);
    CString chosen;
    ASSERT_TRUE(remote->ChooseDownloadFolder({ file }, chosen));
    EXPECT_EQ(std::string(chosen), folder);
    ASSERT_TRUE(remote->DownloadItems({ file }, chosen, kPurposeDownload, -1));
    EXPECT_EQ(remote->GetTransferCount(), 1);
    EXPECT_EQ(remote->GetConnection(), nullptr);  // lent to the transfer
    ASSERT_TRUE(WaitForTransfer(remote));
    EXPECT_NE(remote->GetConnection(), nullptr);  // and back
    EXPECT_EQ(ReadBytes(folder + "\\size-1023"), ReadBytes(ServerFile("data\\size-1023")));
    EXPECT_EQ(ReadBytes(folder + "\\size-1023").size(), 1023u);
    EXPECT_TRUE(prompts.requests().empty());
}

// Opening a remote file whose type names a program: the file is downloaded into "Cache
// Directory", the program (the test editor, appending a line) runs on the copy, and after it
// ends the idle passes upload the changed copy ("Remote Edit Upload Action" 1) over the server's
// file. A second open asks about the cached copy; No downloads the file afresh.
TEST_F(RemoteOpsNetTest, OpenedFileIsEditedInTheCacheAndUploadedBack)
{
    ASSERT_TRUE(Start());
    char module[MAX_PATH];
    const std::string self(module, ::GetModuleFileNameA(nullptr, module, MAX_PATH));
    const std::string editor = self.substr(0, self.find_last_of('\\') + 1) + "test_editor.exe append";
    MIMETypeManager* types = m_app->GetMIMETypeManager();
    FileTypeRecord* text = types->FindByExtension("txt");
    if (text == nullptr) {
        FileTypeRecord type;
        type.SetName("Edit Test Text");
        type.Add("txt");
        ASSERT_GE(types->Merge(type), 0);
        text = types->FindByExtension("txt");
        ASSERT_NE(text, nullptr);
    }
    text->m_application.m_value = editor.c_str();
    text->m_remoteOpenAction.m_value = kOpenActionOpen;
    const std::string cache = m_local + "\\cache";
    ::CreateDirectoryA(cache.c_str(), nullptr);
    GlobalConfiguration* config = m_app->GetGlobalConfiguration();
    config->m_cacheDirectory.m_value = cache.c_str();
    config->m_remoteEditUploadAction.m_value = 1;

    const std::string name = "edit-" + std::to_string(::GetCurrentProcessId()) + ".txt";
    const std::string server = ServerFile("upload\\" + name);
    const std::string original = m_local + "\\" + name;
    std::ofstream(original, std::ios::binary) << "first line\r\n";
    RemoteDocument* remote = OpenWindow("vsftpd-login", "/upload");
    ASSERT_NE(remote, nullptr);
    // Uploaded first, so that the server's login owns the file it later replaces.
    ASSERT_TRUE(PutFileDropList({ original }));
    ASSERT_TRUE(remote->PasteFromClipboard(remote->GetShownFolder()));
    ASSERT_TRUE(WaitForTransfer(remote));
    ASSERT_TRUE(WaitFor([&] { return Idle(remote) && Child(remote, name.c_str()) != nullptr; }));
    ASSERT_EQ(ReadBytes(server), "first line\r\n");
    ASSERT_NE(Child(remote, name.c_str()), nullptr);
    const FileObject item = Child(remote, name.c_str())->GetItem();
    EditedFileList& edited = m_app->GetEditedFiles();

    // Runs one open to its end: download, editor, upload; the server's copy is then checked.
    auto editOnce = [&](const std::string& expected) {
        ASSERT_TRUE(WaitFor([&] { return edited.GetCount() == 1 && TransferWindow() == nullptr; }, 60000));
        EXPECT_EQ(std::string(edited.Get(0).local.GetPath()), cache);
        ASSERT_EQ(::WaitForSingleObject(edited.Get(0).process, 30000), WAIT_OBJECT_0);
        ASSERT_TRUE(WaitFor([&] {
            ShellTest::Idle();
            return edited.GetCount() == 0;
        }));
        ASSERT_TRUE(WaitFor([&] { return TransferWindow() == nullptr && Idle(remote) && ReadBytes(server) == expected; },
                            60000))
            << ReadBytes(server);
        EXPECT_EQ(ReadBytes(cache + "\\" + name), expected);
    };

    {
        ScriptedPrompts prompts({}, IDOK);
        remote->OpenRemoteFile(item, nullptr, 2);
        editOnce("first line\r\nedited line\r\n");
        for (const PromptRequest& request : prompts.requests())
            ADD_FAILURE() << static_cast<LPCSTR>(request.text);
        EXPECT_TRUE(remote->GetOfferedFiles().empty());
    }
    {
        ScriptedPrompts prompts({ IDNO }, IDOK);
        remote->OpenRemoteFile(item, nullptr, 2);
        editOnce("first line\r\nedited line\r\nedited line\r\n");
        ASSERT_EQ(prompts.requests().size(), 1u);
        EXPECT_EQ(std::string(prompts.requests()[0].text),
                  "A copy of this file exists in cache.\n\nWould you like to view the cached copy?\n");
    }
    ::DeleteFileA(server.c_str());
}

// An interrupted download of the session (its restart record names a part of the server's file
// on disk) is offered after login: "later" keeps record and part, "never" drops the record,
// "now" continues the part from its length through the transfer window (the server's bytes
// after it, byte-exact), and the record is cleared. The Resume command continues a kept record the same way.
TEST_F(RemoteOpsNetTest, InterruptedDownloadIsResumedFromTheRestartRecord)
{
    ASSERT_TRUE(Start());
    // Message boxes are recorded (none is expected); the resume dialog shows for the driver.
    std::vector<std::string> messages;
    const PromptHandler previous = SetPromptHandler([&](const PromptRequest& request) {
        if (request.kind == PromptKind::Dialog)
            return kPromptShowReal;
        messages.push_back(static_cast<LPCSTR>(request.text));
        return IDOK;
    });
    const std::string name = "resume-" + std::to_string(::GetCurrentProcessId()) + ".bin";
    std::string bytes(300000, '\0');
    unsigned value = 12345;
    for (char& c : bytes) {
        value = value * 1103515245u + 12345u;
        c = static_cast<char>(value >> 16);
    }
    const std::string server = ServerFile("upload\\" + name);
    std::ofstream(server, std::ios::binary) << bytes;
    const std::string part = m_local + "\\" + name;
    const std::size_t partSize = 100000;
    // The part on disk differs from the server's first bytes: only a continuation from its
    // length (REST) gives the expected file, a download afresh would not.
    const std::string kept(partSize, 'P');
    const std::string resumed = kept + bytes.substr(partSize);
    auto writePart = [&] { std::ofstream(part, std::ios::binary | std::ios::trunc) << kept; };
    const std::string record = "1\n2\n" + std::to_string(partSize) + "\n/upload/" + name + "\n" + part;
    GlobalConfiguration* config = m_app->GetGlobalConfiguration();

    // Opens a window with the record; with the offer on, answers it with button.
    auto open = [&](int button) -> RemoteDocument* {
        SessionConfiguration session = LoginSession("vsftpd-login");
        session.m_restartParameters.Parse(record.c_str());
        RemoteDocument* document = nullptr;
        auto body = [&] {
            document = dynamic_cast<RemoteDocument*>(m_app->OpenQuickConnectWindow(session));
            WaitFor([&] { return document == nullptr || (document->IsSessionReady() && Idle(document)); });
            return INT_PTR(0);
        };
        if (button == 0) {
            body();
            return document;
        }
        testenv::DialogDriver driver;
        driver.WaitDialogId(IDD_RESUME_TRANSFER)
            .Click(button)
            .SetCheck(IDC_RES_SHOW_AGAIN, BST_CHECKED)
            .Click(IDOK)
            .ExpectClosed();
        driver.Run(body);
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        return document;
    };
    auto ended = [&](RemoteDocument* document) {
        return WaitFor([&] {
            return !document->IsResumeWaiting() && TransferWindow() == nullptr && document->GetTransferCount() == 0 &&
                   Idle(document);
        }, 60000);
    };
    auto pending = [](RemoteDocument* document) {
        return document->GetSession()->m_configuration.m_restartParameters.IsPending();
    };

    config->m_promptToResumeOnConnect.m_value = 1;
    struct Case
    {
        int button;
        bool resumed;
        bool recordKept;
    };
    const Case cases[] = {
        { IDC_RES_LATER, false, true },
        { IDC_RES_NEVER, false, false },
        { IDC_RES_NOW, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        writePart();
        RemoteDocument* document = open(c.button);
        ASSERT_NE(document, nullptr);
        ASSERT_TRUE(ended(document));
        EXPECT_EQ(pending(document), c.recordKept);
        EXPECT_EQ(ReadBytes(part) == resumed, c.resumed) << ReadBytes(part).size();
        if (!c.resumed) {
            EXPECT_EQ(ReadBytes(part).size(), partSize);
        }
        EXPECT_NE(document->GetConnection(), nullptr);  // the window has its connection back
        document->OnCloseDocument();
        testenv::pump_idle();
    }

    // The Resume command of the window, with the offer off.
    config->m_promptToResumeOnConnect.m_value = 0;
    writePart();
    RemoteDocument* document = open(0);
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(pending(document));
    POSITION position = document->GetFirstViewPosition();
    CFrameWnd* frame = document->GetNextView(position)->GetParentFrame();
    ASSERT_NE(frame, nullptr);
    frame->SendMessage(WM_COMMAND, ID_FILE_RESUME, 0);
    EXPECT_EQ(document->GetResumeRequests(), 1);
    ASSERT_TRUE(ended(document));
    EXPECT_TRUE(ReadBytes(part) == resumed) << ReadBytes(part).size();
    EXPECT_FALSE(pending(document));
    for (const std::string& message : messages)
        ADD_FAILURE() << message;
    SetPromptHandler(previous);
    ::DeleteFileA(server.c_str());
}

// Opening a remote file whose type names no program asks what to do. A file of unknown type
// shows the unknown-type dialog: Save As... downloads to the chosen file, ASCII or binary by
// the chosen filter; Open With... downloads into the cache for the program picked (its type from
// the dialog's radios) and runs it there; Cancel does nothing. A type whose action is "ask"
// shows the open dialog, whose remembered answer is written back into the type.
TEST_F(RemoteOpsNetTest, FilesOfNoProgramAreSavedOrOpenedAsTheDialogsSay)
{
    ASSERT_TRUE(Start());
    char module[MAX_PATH];
    const std::string self(module, ::GetModuleFileNameA(nullptr, module, MAX_PATH));
    const std::string editor = self.substr(0, self.find_last_of('\\') + 1) + "test_editor.exe";
    GlobalConfiguration* config = m_app->GetGlobalConfiguration();
    const std::string cache = m_local + "\\cache";
    ::CreateDirectoryA(cache.c_str(), nullptr);
    config->m_cacheDirectory.m_value = cache.c_str();
    config->m_remoteEditUploadAction.m_value = 2;
    MIMETypeManager* types = m_app->GetMIMETypeManager();
    FileTypeRecord asking;
    asking.SetName("Open Test Asking");
    asking.Add("oqt");
    asking.m_application.m_value = (editor + " append").c_str();
    asking.m_remoteOpenAction.m_value = kOpenActionAsk;
    ASSERT_GE(types->Merge(asking), 0);

    const std::string pid = std::to_string(::GetCurrentProcessId());
    const std::string unknown = "open-" + pid + ".zzq", typed = "open-" + pid + ".oqt";
    std::ofstream(ServerFile("upload\\" + unknown), std::ios::binary) << "one\ntwo\n";
    std::ofstream(ServerFile("upload\\" + typed), std::ios::binary) << "typed\n";
    RemoteDocument* remote = OpenWindow("vsftpd-login", "/upload");
    ASSERT_NE(remote, nullptr);
    ASSERT_NE(Child(remote, unknown.c_str()), nullptr);
    ASSERT_NE(Child(remote, typed.c_str()), nullptr);
    const FileObject unknownItem = Child(remote, unknown.c_str())->GetItem();
    const FileObject typedItem = Child(remote, typed.c_str())->GetItem();

    // The file dialogs answer through the seam; the dialogs of the program show for the driver.
    std::vector<std::string> messages;
    std::string chosenPath;
    DWORD chosenFilter = 2;
    const PromptHandler previous = SetPromptHandler([&](const PromptRequest& request) {
        if (request.kind == PromptKind::MessageBox) {
            messages.push_back(static_cast<LPCSTR>(request.text));
            return IDOK;
        }
        if (std::string(request.text) != "CFileDialog")
            return kPromptShowReal;
        auto* dialog = dynamic_cast<CFileDialog*>(static_cast<CCmdTarget*>(request.subject));
        if (dialog == nullptr || chosenPath.empty())
            return IDCANCEL;
        dialog->SetResultPath(chosenPath.c_str());
        dialog->m_ofn.nFilterIndex = chosenFilter;
        return IDOK;
    });
    auto open = [&](const FileObject& item, testenv::DialogDriver& driver) {
        driver.Run([&] {
            remote->OpenRemoteFile(item, nullptr, -1);
            return 0;
        });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    };

    // Save As..., by the filter: ASCII (the server ends lines with CR LF) or binary.
    struct SaveCase
    {
        DWORD filter;
        const char* name;
        const char* expected;
    };
    const SaveCase saves[] = { { 1, "saved-ascii.txt", "one\r\ntwo\r\n" }, { 2, "saved-binary.txt", "one\ntwo\n" } };
    for (const SaveCase& c : saves) {
        SCOPED_TRACE(c.name);
        chosenPath = m_local + "\\" + c.name;
        chosenFilter = c.filter;
        testenv::DialogDriver driver;
        driver.WaitDialogId(IDD_OPEN_UNKNOWN_REMOTE)
            .Check([](testenv::DialogDriver& d) { testenv::save_screenshot(d.Dialog(), "quillon-remote-open-unknown"); },
                   "screenshot")
            .Click(IDC_CMD_SAVE_AS)
            .ExpectClosed();
        open(unknownItem, driver);
        ASSERT_TRUE(WaitForTransfer(remote));
        EXPECT_EQ(ReadBytes(chosenPath), c.expected);
    }

    // Cancel: nothing is transferred.
    {
        testenv::DialogDriver driver;
        driver.WaitDialogId(IDD_OPEN_UNKNOWN_REMOTE).Click(IDCANCEL).ExpectClosed();
        open(unknownItem, driver);
        EXPECT_EQ(TransferWindow(), nullptr);
        EXPECT_EQ(remote->GetTransferCount(), 0);
    }

    // Open With...: "Other..." finds the program (the test editor, which leaves a file it is
    // given without a mode as it is), binary; the copy in the cache is byte-exact and watched.
    chosenPath = editor;
    {
        testenv::DialogDriver driver;
        driver.WaitDialogId(IDD_OPEN_UNKNOWN_REMOTE)
            .Click(IDC_CMD_OPEN_WITH)
            .ExpectClosed()
            .WaitDialogId(IDD_OPEN_WITH_TYPE)
            .Click(IDC_OW_OTHER)
            .Click(IDC_OW_BINARY)
            .Check([](testenv::DialogDriver& d) { testenv::save_screenshot(d.Dialog(), "quillon-remote-open-with"); },
                   "screenshot")
            .Click(IDOK)
            .ExpectClosed();
        open(unknownItem, driver);
    }
    EditedFileList& edited = m_app->GetEditedFiles();
    ASSERT_TRUE(WaitFor([&] { return edited.GetCount() == 1 && TransferWindow() == nullptr; }, 60000));
    EXPECT_EQ(std::string(edited.Get(0).local.GetPath()), cache);
    EXPECT_EQ(ReadBytes(cache + "\\" + unknown), "one\ntwo\n");
    ASSERT_EQ(::WaitForSingleObject(edited.Get(0).process, 30000), WAIT_OBJECT_0);
    DWORD exitCode = 0;
    ::GetExitCodeProcess(edited.Get(0).process, &exitCode);
    EXPECT_EQ(exitCode, 2u);  // the picked program itself ran, given the copy's path alone
    ASSERT_TRUE(WaitFor([&] {
        ShellTest::Idle();
        return edited.GetCount() == 0;
    }));

    // A type that asks: "Open it", remembered; the type's program edits the copy in the cache.
    {
        testenv::DialogDriver driver;
        driver.WaitDialogId(IDD_OPEN_REMOTE_FILE)
            .Click(IDC_CMD_OPEN_IT)
            .SetCheck(IDC_CMD_REMEMBER, BST_CHECKED)
            .Check([](testenv::DialogDriver& d) { testenv::save_screenshot(d.Dialog(), "quillon-remote-open-file"); },
                   "screenshot")
            .Click(IDOK)
            .ExpectClosed();
        open(typedItem, driver);
    }
    ASSERT_TRUE(WaitFor([&] { return edited.GetCount() == 1 && TransferWindow() == nullptr; }, 60000));
    ASSERT_EQ(::WaitForSingleObject(edited.Get(0).process, 30000), WAIT_OBJECT_0);
    EXPECT_EQ(ReadBytes(cache + "\\" + typed), "typed\nedited line\r\n");
    ASSERT_TRUE(WaitFor([&] {
        ShellTest::Idle();
        return edited.GetCount() == 0;
    }));
    EXPECT_EQ(types->FindByExtension("oqt")->m_remoteOpenAction.m_value, kOpenActionOpen);
    FileTypeRecord stored;
    stored.Load("Open Test Asking");
    EXPECT_EQ(stored.m_remoteOpenAction.m_value, kOpenActionOpen);

    SetPromptHandler(previous);
    for (const std::string& message : messages)
        ADD_FAILURE() << message;
    ::DeleteFileA(ServerFile("upload\\" + unknown).c_str());
    ::DeleteFileA(ServerFile("upload\\" + typed).c_str());
}
