// The transfer window with the real engine: remote items pasted into the local window arrive
// byte-exact from vsftpd through a transfer window, also when pasted onto a plain local file
// (it lands in that file's folder; the file is untouched); the source session lends its
// connection and takes it back, hears the end and gets the transfer's log lines; the window
// closes itself and the local window lists again. On a throttled vsftpd: a screenshot mid-
// transfer, then a close while running only cancels. Refused pastes show their messages.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "config/global_configuration.h"
#include "config/session_database.h"
#include "file_property_list.h"
#include "file_system_cache.h"
#include "framework/prompt_hook.h"
#include "ftp/ops/connection_prompts.h"
#include "ftp/ops/connection_session.h"
#include "ftp/ops/ftp_connection.h"
#include "ftp/ops/transfer_operation.h"
#include "ftp/result_codes.h"
#include "local_document.h"
#include "remote_document.h"
#include "remote_items.h"
#include "shell_harness.h"
#include "shell_item.h"
#include "testing/fixtures.h"
#include "testing/message_pump.h"
#include "testing/screenshot.h"
#include "transfer_frame.h"
#include "transfer_job.h"

bool operator==(const POINT& a, const POINT& b)
{
    return a.x == b.x && a.y == b.y;
}

namespace {

const char* const kFixture = "client-servers";

int ServerPort(const char* server)
{
    std::ifstream in(testenv::fixture_dir(kFixture) + "\\" + server + "\\port");
    int port = 0;
    in >> port;
    return port;
}

std::string ServerFile(const std::string& relative)
{
    return testenv::fixture_dir(kFixture) + "\\vsftpd-login\\home\\" + relative;
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool IsProgress(FtpResult r)
{
    return r == FTP_E_CONNECT_PENDING || r == FTP_E_LOOKUP_PENDING || (r >= FTP_S_CONNECTED && r <= FTP_S_DIRECTORY_STATUS);
}

// A remote window's document as the transfer sees it: a session loaded from the session
// database, logged in, lending its connection and recording what it is told.
class SessionDocument : public RemoteDocument
{
public:
    ~SessionDocument() override
    {
        if (m_slot != nullptr) {
            m_slot->SetCallback(0, nullptr);
            m_slot->Disconnect(1);
            delete m_slot;
        }
    }

    bool LogIn(const SessionConfiguration& configuration)
    {
        m_session = std::make_unique<ConnectionSession>(configuration);
        m_login = 1;
        const FtpResult started = m_session->EnsureConnected(&m_slot, &Callback, reinterpret_cast<DWORD_PTR>(this));
        if (started != FTP_OK && started != FTP_PENDING && !IsProgress(started))
            return false;
        return testenv::pump_until([&] { return m_login != 1; }, 20000) && m_login == 0;
    }

    ConnectionSession* GetTransferSession() override { return m_session.get(); }
    FTPConnection* BeginTransferOperation() override
    {
        if (m_slot == nullptr || m_lent)
            return nullptr;
        m_lent = true;
        ++m_lends;
        return static_cast<FTPConnection*>(m_slot);
    }
    void EndTransferOperation(FTPConnection* connection) override
    {
        m_slot = connection;
        m_lent = false;
        ++m_returns;
        if (m_slot != nullptr)
            m_slot->SetCallback(reinterpret_cast<DWORD_PTR>(this), &Callback);
    }
    void OnTransferFinished(const TransferJob& job, bool asSource, int result) override
    {
        m_results.push_back(result);
        m_asSource = asSource;
        m_purpose = job.purpose;
    }
    void AddTransferLogLine(const LineEntry& line) override
    {
        m_log.emplace_back(line.text, line.length < 0 ? std::strlen(line.text) : size_t(line.length));
    }
    std::string Describe() const
    {
        std::string out;
        for (const std::string& line : m_log)
            out += "  " + line + "\n";
        return out;
    }
    bool Logged(const std::string& part) const
    {
        for (const std::string& line : m_log)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }

    Connection* m_slot = nullptr;
    bool m_lent = false;
    int m_lends = 0, m_returns = 0, m_purpose = -1;
    bool m_asSource = false;
    std::vector<int> m_results;
    std::vector<std::string> m_log;

private:
    static void Callback(DWORD_PTR context, int event, FtpResult result, DWORD_PTR)
    {
        auto* self = reinterpret_cast<SessionDocument*>(context);
        if (event == ConnectionEvent::Connect && !IsProgress(result) && self->m_login == 1)
            self->m_login = result == FTP_OK ? 0 : 2;
    }

    std::unique_ptr<ConnectionSession> m_session;
    int m_login = 0;   // 1 while logging in, 0 logged in, 2 failed
};

// The engine's questions: files without a known type go in binary, for the whole transfer.
struct TypePrompts : ConnectionPrompts
{
    int asked = 0;
    int PromptForCredential(CredentialPrompt&) override { return IDCANCEL; }
    int EditSessionConfiguration(SessionConfiguration&) override { return IDCANCEL; }
    int AskTransferType(TransferTypePrompt& prompt) override
    {
        ++asked;
        prompt.transferType = 2;
        prompt.useForAll = TRUE;
        return IDOK;
    }
};

class TransferWindowTest : public shelltest::ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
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

    bool StartWithSession(const char* server)
    {
        if (!Start())
            return false;
        m_document = dynamic_cast<LocalDocument*>(m_app->GetLocalDocument());
        if (m_document == nullptr)
            return false;
        // The session is saved in the database and loaded back, as a remote window opens it.
        SessionConfiguration saved;
        saved.m_name = server;
        saved.m_hostAddress = "127.0.0.1";
        saved.m_useSpecifiedHostPort = 1;
        saved.m_hostPort = ServerPort(server);
        saved.m_userName = "quillftp";
        saved.m_password = "quillpass";
        saved.m_promptForUserName = 0;
        saved.m_promptForPassword = 0;
        SessionConfiguration loaded;
        {
            SessionDatabase database;
            if (!database.IsUsable() || database.CreateSession(database.GetRootId(), saved, FALSE) == 0)
                return false;
            const DWORD id = database.FindItem((std::string("/") + server).c_str());
            if (id == 0)
                return false;
            database.LoadSession(id, loaded);
        }
        loaded.m_quickConnect = 1;   // nothing written back
        m_remote = new SessionDocument;
        m_app->GetRemoteTemplate()->AddDocument(m_remote);
        return m_remote->LogIn(loaded);
    }

    // Copies remote items as the remote window does: the block on the clipboard.
    bool CopyRemote(const std::vector<FileObject>& items, DWORD handleId = 0)
    {
        std::vector<const FileObject*> pointers;
        for (const FileObject& item : items)
            pointers.push_back(&item);
        HGLOBAL block = MakeFilePropertyListBlock(handleId != 0 ? handleId : m_remote->GetHandleId(), pointers);
        return PutOnClipboard(block);
    }
    bool PutOnClipboard(HGLOBAL block)
    {
        if (block == nullptr || !::OpenClipboard(nullptr))
            return false;
        ::EmptyClipboard();
        const bool set = ::SetClipboardData(m_app->m_remoteClipboardFormat, block) != nullptr;
        ::CloseClipboard();
        return set;
    }
    static FileObject RemoteFile(const char* folder, const char* name)
    {
        FileObject item;
        item.SetPath(folder);
        item.SetName(name);
        item.SetSize(ReadBytes(ServerFile(std::string(folder + 1) + "\\" + name)).size());
        return item;
    }

    HWND TransferWindow() const
    {
        return ::FindWindowExA(m_main->m_hWndMDIClient, nullptr, TransferFrame::kWindowClass, nullptr);
    }
    // The transfer window's top-left corner in the MDI client ({-1, -1} without one).
    POINT WindowOrigin() const
    {
        HWND window = TransferWindow();
        if (window == nullptr)
            return {-1, -1};
        RECT rect;
        ::GetWindowRect(window, &rect);
        POINT origin = {rect.left, rect.top};
        ::ScreenToClient(m_main->m_hWndMDIClient, &origin);
        return origin;
    }
    // Waits for the source session to hear the end and for the window to have closed.
    bool WaitForEnd(DWORD limitMs = 60000)
    {
        return testenv::pump_until([&] { return !m_remote->m_results.empty() && TransferWindow() == nullptr; },
                                   limitMs);
    }
    // A node of the local window for a path (the caller releases it).
    static FileSystemCacheNode* NodeFor(const std::string& path)
    {
        ShellItem* item = CreateLocalItemFromPath(path.c_str());
        return item != nullptr ? LocalDocument::MakeNode(item) : nullptr;
    }

    TypePrompts m_prompts;
    ConnectionPrompts* m_previousPrompts = nullptr;
    std::string m_local;
    LocalDocument* m_document = nullptr;
    SessionDocument* m_remote = nullptr;
};

// Two files pasted into the shown folder arrive byte-exact; the source session lent its
// connection once and has it back, heard the end (completed), and got the transfer's commands
// and replies for its log; the window closed itself and the local window listed again.
TEST_F(TransferWindowTest, PastedRemoteFilesArriveByteExact)
{
    ASSERT_TRUE(StartWithSession("vsftpd-login"));
    ASSERT_TRUE(CopyRemote({RemoteFile("/data", "size-1025"), RemoteFile("/data", "large.bin")}));
    const int listings = m_document->GetListingCount();

    // A saved position outside the MDI client area is not used: the window opens top-left.
    GlobalConfiguration* config = m_app->GetGlobalConfiguration();
    config->m_transferWindowPlacement.m_placement.rcNormalPosition = {5000, 40, 5300, 300};
    ASSERT_TRUE(m_document->PasteFromClipboard(m_document->GetCurrentFolder()));
    EXPECT_EQ(m_remote->m_lends, 1);
    EXPECT_TRUE(m_remote->m_lent);
    EXPECT_EQ(WindowOrigin(), (POINT{0, 0}));
    ASSERT_TRUE(WaitForEnd()) << "the transfer did not end";

    EXPECT_EQ(m_remote->m_results, std::vector<int>{0}) << m_remote->Describe();
    EXPECT_TRUE(m_remote->m_asSource);
    EXPECT_EQ(m_remote->m_purpose, kPurposeDownload);
    EXPECT_EQ(m_remote->m_returns, 1);
    EXPECT_FALSE(m_remote->m_lent);
    EXPECT_NE(m_remote->m_slot, nullptr) << "the connection came back";
    EXPECT_TRUE(ReadBytes(m_local + "\\size-1025") == ReadBytes(ServerFile("data\\size-1025")));
    EXPECT_TRUE(ReadBytes(m_local + "\\large.bin") == ReadBytes(ServerFile("data\\large.bin")));
    EXPECT_TRUE(m_remote->Logged("RETR /data/large.bin") || m_remote->Logged("RETR large.bin"))
        << "no RETR among " << m_remote->m_log.size() << " log lines";
    EXPECT_GT(m_document->GetListingCount(), listings) << "the local window was not listed again";
}

// Pasted onto a selected plain file, the download lands in that file's folder and the file
// keeps its bytes (it is never taken as the destination).
TEST_F(TransferWindowTest, PastedOntoAFileLandsInItsFolder)
{
    const std::string kept = m_local + "\\keep.txt";
    {
        std::ofstream out(kept, std::ios::binary);
        out << "mine";
    }
    ASSERT_TRUE(StartWithSession("vsftpd-login"));
    ASSERT_TRUE(CopyRemote({RemoteFile("/data", "size-1024")}));
    FileSystemCacheNode* file = NodeFor(kept);
    ASSERT_NE(file, nullptr);
    CString folder;
    EXPECT_TRUE(LocalDropFolder(file, folder));
    EXPECT_EQ(lstrcmpiA(folder, m_local.c_str()), 0) << static_cast<LPCSTR>(folder);

    // A saved position inside the MDI client area is used, and the position at the end is
    // saved again.
    GlobalConfiguration* config = m_app->GetGlobalConfiguration();
    config->m_transferWindowPlacement.m_placement.rcNormalPosition = {30, 40, 330, 300};
    ASSERT_TRUE(m_document->PasteFromClipboard(file));
    file->Release();
    EXPECT_EQ(WindowOrigin(), (POINT{30, 40}));
    ::SetWindowPos(TransferWindow(), nullptr, 20, 25, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(config->m_transferWindowPlacement.m_placement.rcNormalPosition.left, 20);
    EXPECT_EQ(config->m_transferWindowPlacement.m_placement.rcNormalPosition.top, 25);
    EXPECT_EQ(m_remote->m_results, std::vector<int>{0});
    EXPECT_EQ(ReadBytes(kept), "mine");
    EXPECT_TRUE(ReadBytes(m_local + "\\size-1024") == ReadBytes(ServerFile("data\\size-1024")));
}

// On the throttled server: the window mid-transfer (both bars, throughput, remaining time) is
// saved as a screenshot; closing it then only cancels: it stays until the operation has ended,
// the session hears "cancelled" and has its connection back, and the window closes itself.
TEST_F(TransferWindowTest, MidTransferScreenshotThenCloseCancels)
{
    ASSERT_TRUE(StartWithSession("vsftpd-slow"));
    ASSERT_TRUE(CopyRemote({RemoteFile("/data", "size-1023"), RemoteFile("/data", "large.bin")}));
    ASSERT_TRUE(m_document->PasteFromClipboard(m_document->GetCurrentFolder()));
    HWND window = TransferWindow();
    ASSERT_NE(window, nullptr);
    auto* frame = dynamic_cast<TransferFrame*>(CWnd::FromHandlePermanent(window));
    ASSERT_NE(frame, nullptr);
    TransferView* view = frame->GetTransferView();
    ASSERT_NE(view, nullptr);

    // Mid-transfer: the large file partly in, with a throughput.
    const bool moving = testenv::pump_until([&] {
        if (!::IsWindow(window))
            return true;
        TransferOperationBase* operation = frame->GetOperation();
        return operation != nullptr && operation->GetFileSize64() > 1000000 && operation->GetFileBytesDone64() > 300000 &&
               operation->GetBytesPerSecond() > 0 && view->m_remaining != "N/A" && !view->m_fileBytes.IsEmpty();
    }, 30000);
    ASSERT_TRUE(moving && ::IsWindow(window)) << "no progress\n" << m_remote->Describe();
    char caption[256] = "";
    ::GetWindowTextA(window, caption, sizeof caption);
    EXPECT_STREQ(caption, "vsftpd-slow - Transferring Files...");
    EXPECT_EQ(::SendDlgItemMessageA(view->m_hWnd, IDC_XFER_TOTAL_PROGRESS, PBM_GETPOS, 0, 0),
              TransferPercent(frame->GetOperation()->GetBytesDone64(), frame->GetOperation()->GetTotalBytes64()));
    EXPECT_GT(::SendDlgItemMessageA(view->m_hWnd, IDC_XFER_FILE_PROGRESS, PBM_GETPOS, 0, 0), 0);
    EXPECT_NE(std::string(view->m_files).find(" of 2 files"), std::string::npos);
    EXPECT_NE(std::string(view->m_throughput).find("KB/s"), std::string::npos);
    EXPECT_EQ(view->m_type, "Binary");
    testenv::pump_idle();
    testenv::save_screenshot(m_main->GetSafeHwnd(), "transfer-window-mid-transfer");

    // A path with "&" shows the ampersand, not a mnemonic.
    view->SetItemPaths("/data/R&D.bin", nullptr);
    EXPECT_EQ(view->m_source, "/data/R&&D.bin");

    ::SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(::IsWindow(window)) << "a close while running must only cancel";
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(view->m_hWnd, IDC_XFER_CANCEL)));
    // A second close and a second Cancel change nothing.
    ::SendMessageA(window, WM_CLOSE, 0, 0);
    view->OnCancelTransfer();
    EXPECT_TRUE(::IsWindow(window));
    ASSERT_TRUE(WaitForEnd(30000)) << "the cancelled transfer did not end";
    EXPECT_EQ(m_remote->m_results, std::vector<int>{1});
    EXPECT_EQ(m_remote->m_returns, 1);
    EXPECT_FALSE(m_remote->m_lent);
    EXPECT_LT(ReadBytes(m_local + "\\large.bin").size(), ReadBytes(ServerFile("data\\large.bin")).size());
}

// Refusals, each with its message and no transfer window: a block whose source session has
// closed, a block of another process, a damaged block, and a session that cannot lend its
// connection now.
TEST_F(TransferWindowTest, RefusedPastesShowTheirMessages)
{
    ASSERT_TRUE(StartWithSession("vsftpd-login"));
    const FileObject item = RemoteFile("/data", "size-0");
    const DWORD liveId = m_remote->GetHandleId();
    FileSystemCacheNode* here = m_document->GetCurrentFolder();

    struct Case {
        const char* name;
        std::function<HGLOBAL()> block;
        const char* message;
    };
    const Case cases[] = {
        {"closed source", [&] { return MakeFilePropertyListBlock(liveId + 1000, {&item}); },
         "Invalid data: source session no longer exists."},
        {"another process", [&] {
             std::vector<BYTE> bytes = FilePropertyListBlock::Write(liveId, {&item});
             bytes[4] ^= 0x5A;
             HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, bytes.size());
             std::memcpy(::GlobalLock(block), bytes.data(), bytes.size());
             ::GlobalUnlock(block);
             return block;
         }, "Sorry, this version of Quillon cannot transfer files between processes."},
        {"damaged", [&] {
             HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 12);
             return block;
         }, "Invalid data: the list of remote items is damaged."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(PutOnClipboard(c.block()));
        ScriptedPrompts prompts({IDOK});
        EXPECT_FALSE(m_document->PasteFromClipboard(here));
        ASSERT_EQ(prompts.requests().size(), 1u);
        EXPECT_STREQ(prompts.requests()[0].text, c.message);
        EXPECT_EQ(TransferWindow(), nullptr);
    }
    EXPECT_EQ(m_remote->m_lends, 0);

    // The session is busy (its connection lent elsewhere): no window, its message.
    m_remote->m_lent = true;
    ASSERT_TRUE(CopyRemote({item}));
    ScriptedPrompts prompts({IDOK});
    EXPECT_FALSE(m_document->PasteFromClipboard(here));
    ASSERT_EQ(prompts.requests().size(), 1u);
    EXPECT_STREQ(prompts.requests()[0].text, "Failed to initialize transfer window.");
    EXPECT_EQ(TransferWindow(), nullptr);
    m_remote->m_lent = false;
}

}  // namespace

namespace {

// The end of a transfer reaches the documents still open by their handle ids: each takes its
// connection back from the rebuilt record and hears whether it was the source or the target;
// a document closed meanwhile is not told (and nothing else breaks).
TEST_F(TransferWindowTest, EndRoutedToTheDocumentsStillOpen)
{
    ASSERT_TRUE(Start());
    auto* source = new SessionDocument;
    auto* target = new SessionDocument;
    m_app->GetRemoteTemplate()->AddDocument(source);
    m_app->GetRemoteTemplate()->AddDocument(target);

    TransferJob job;
    job.purpose = kPurposeRemoteToRemote;
    job.sourceId = source->GetHandleId();
    job.targetId = target->GetHandleId();
    TransferOperationRequest record;
    m_app->OnTransferFinished(record, job, 2);
    EXPECT_EQ(source->m_returns, 1);
    EXPECT_EQ(target->m_returns, 1);
    EXPECT_EQ(source->m_results, std::vector<int>{2});
    EXPECT_TRUE(source->m_asSource);
    EXPECT_EQ(target->m_results, std::vector<int>{2});
    EXPECT_FALSE(target->m_asSource);
    EXPECT_EQ(target->m_purpose, kPurposeRemoteToRemote);

    // The source closed: only the target hears of the next end.
    source->OnCloseDocument();
    m_app->OnTransferFinished(record, job, 0);
    EXPECT_EQ(target->m_results, (std::vector<int>{2, 0}));
    EXPECT_EQ(target->m_returns, 2);
}

}  // namespace

namespace {

// An unresolved link among the items asks once for it: Cancel gives up the paste (no window),
// OK skips the link and downloads the rest.
TEST_F(TransferWindowTest, UnresolvedLinkIsAskedAboutAndSkipped)
{
    ASSERT_TRUE(StartWithSession("vsftpd-login"));
    FileObject link;
    link.SetPath("/pub");
    link.SetName("dangling");
    link.attributes = FileKind::Link;
    const FileObject file = RemoteFile("/pub", "readme.txt");
    ASSERT_TRUE(CopyRemote({link, file}));
    {
        ScriptedPrompts prompts({IDCANCEL});
        EXPECT_FALSE(m_document->PasteFromClipboard(m_document->GetCurrentFolder()));
        ASSERT_EQ(prompts.requests().size(), 1u);
        EXPECT_STREQ(prompts.requests()[0].text,
                     "Cannot transfer an unresolved link.\n\nUnresolved links will be skipped.");
        EXPECT_EQ(TransferWindow(), nullptr);
        EXPECT_EQ(m_remote->m_lends, 0);
    }
    {
        ScriptedPrompts prompts({IDOK});
        EXPECT_TRUE(m_document->PasteFromClipboard(m_document->GetCurrentFolder()));
        EXPECT_EQ(prompts.requests().size(), 1u);
    }
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(m_remote->m_results, std::vector<int>{0}) << m_remote->Describe();
    EXPECT_TRUE(ReadBytes(m_local + "\\readme.txt") == ReadBytes(ServerFile("pub\\readme.txt")));
    EXPECT_EQ(::GetFileAttributesA((m_local + "\\dangling").c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
