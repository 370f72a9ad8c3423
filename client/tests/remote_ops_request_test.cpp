// The remote window's item operations over a scripted connection: the commands each operation
// sends, the request and busy state while it runs, what its report does (the folder listed
// again, the current folder kept or forgotten), the refusal texts with their codes, the kinds a
// resolved link gets, the enabling rules and the URL and path texts.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "config/session_configuration.h"
#include "explorer_frame.h"
#include "explorer_views.h"
#include "file_property_list.h"
#include "file_system_cache.h"
#include "framework/prompt_hook.h"
#include "ftp/ops/connection_session.h"
#include "ftp/ops/ftp_connection.h"
#include "remote_document.h"
#include "resource.h"
#include "scripted_connection.h"
#include "shell_harness.h"

using shelltest::ScriptedConnection;
using shelltest::ScriptedConnectionTest;
using shelltest::ScriptedEvent;

namespace {

// Fixture that leaves the test in charge of both ends: an operation on the document records what
// it would send, TakeCalls hands over what was recorded since the last take, and Send plays the
// server's report. Nothing answers by itself, so a request stays pending until the test sends the
// matching event.
class RemoteOpsTest : public ScriptedConnectionTest
{
protected:
    // One entry of each kind, so a test can pick its target by name. ListHome replays the same
    // three, which puts the folder back as OpenReady left it.
    const std::vector<Entry> kHome = { { "a", FileKind::Directory },
                                       { "b.txt", FileKind::File },
                                       { "l", FileKind::Link } };

    // Logged in and showing /home: a folder "a", a file "b.txt" and a link "l".
    RemoteDocument* OpenReady(int port = 21, const char* user = "anonymous")
    {
        // The anonymous flag is derived from the user name so that the two cannot disagree: "joe"
        // gives 0, "anonymous" gives 1.
        SessionConfiguration session = QuickSession();
        session.m_hostPort = port;
        session.m_userName = user;
        session.m_anonymous = std::string(user) == "anonymous" ? 1 : 0;
        auto* document = dynamic_cast<RemoteDocument*>(m_app->OpenQuickConnectWindow(session));
        // The failure is passed on as null because gtest's ASSERT macros need a function returning
        // void. Each caller has to check the pointer itself.
        if (document == nullptr)
            return nullptr;
        // The commands of the login and the first listing are already taken when this returns, so
        // a test's first TakeCalls shows its own operation alone.
        ConnectAndList("/home", kHome);
        return document;
    }
    void ListHome() { ListEntries(kHome); }
    // Finds an item of the shown folder by its exact, case-sensitive name; null if no folder is
    // shown or no name matches. Tests that list the folder again call it afresh instead of keeping
    // a node across the listing.
    FileSystemCacheNode* Child(RemoteDocument* document, const char* name)
    {
        FileSystemCacheNode* folder = document->GetShownFolder();
        for (int i = 0; folder != nullptr && i < folder->GetChildCount(); ++i) {
            if (std::string(folder->GetChild(i)->GetItem().GetName()) == name)
                return folder->GetChild(i);
        }
        return nullptr;
    }
};

// Follows one delete through its two requests: the delete itself, then the listing that its report
// starts. Busy must hold until the listing is finished, not just until the server has confirmed
// the delete.
TEST_F(RemoteOpsTest, DeleteSendsTheCommandsThenListsTheFolderAgain)
{
    ASSERT_TRUE(Start());
    ScriptedPrompts prompts({}, IDOK);
    RemoteDocument* document = OpenReady();
    ASSERT_NE(document, nullptr);
    FileSystemCacheNode* file = Child(document, "b.txt");
    ASSERT_NE(file, nullptr);

    // DeleteItems asks nothing; the confirming dialog belongs to the window's command. That is why
    // the prompt list must still be empty at the end of this test.
    EXPECT_EQ(document->DeleteItems({ file }), kRequestStarted);
    // No CWD comes first, since the current folder is still known to be /home and the bare name is
    // enough.
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{ "DELE b.txt" });
    EXPECT_EQ(document->GetPendingRequest(), kRequestDelete);
    EXPECT_TRUE(document->IsBusy());
    // A second operation is refused while the first runs.
    EXPECT_EQ(document->DeleteItems({ Child(document, "a") }), kRequestNoTarget);
    EXPECT_FALSE(document->CanRenameItems({ file }));

    // Result 0 is success. The report alone starts the LIST, and the path stays valid, so again no
    // CWD is sent.
    Send({ ConnectionEvent::Deleted, 0 });
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{ "LIST" });
    EXPECT_EQ(document->GetPendingRequest(), kRequestList);
    EXPECT_EQ(std::string(document->GetCurrentPath()), "/home");
    EXPECT_TRUE(document->IsCurrentPathValid());
    // Only "a" is offered this time. The count of 1 below, down from 3, shows that the new listing
    // replaces the old children and is not merged into them.
    Connection()->AddEntry("a", FileKind::Directory);
    Send({ 6, 0 });
    Send({ 8, 0 });
    EXPECT_EQ(document->GetPendingRequest(), kRequestNone);
    EXPECT_FALSE(document->IsBusy());
    EXPECT_EQ(document->GetShownFolder()->GetChildCount(), 1);
    EXPECT_TRUE(prompts.requests().empty());
}

// Each of the three operations runs the same round: command, report, LIST, listing. ListHome has
// to complete each round, because an operation started while another request is pending is refused
// with kRequestNoTarget.
TEST_F(RemoteOpsTest, RenamePermissionsAndMakeDirectorySendTheirCommands)
{
    ASSERT_TRUE(Start());
    ScriptedPrompts prompts({}, IDOK);
    RemoteDocument* document = OpenReady();
    ASSERT_NE(document, nullptr);

    // RenameItem reports its start as an HRESULT, so success is S_OK here and not kRequestStarted
    // as with the other operations.
    EXPECT_EQ(document->RenameItem(Child(document, "b.txt"), "c.txt"), S_OK);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{ "RENAME b.txt c.txt" });
    EXPECT_EQ(document->GetPendingRequest(), kRequestRename);
    Send({ ConnectionEvent::Renamed, 0 });
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{ "LIST" });
    ListHome();

    // 0644 with the owner's execute bit settled on.
    EXPECT_TRUE(document->CanChangePermissions({ Child(document, "b.txt") }));
    // The command carries the whole mode, not the change: 0644 | 0100 = 0744, sent as octal digits
    // without a leading zero. The other bits keep what the listing gave.
    EXPECT_EQ(document->ChangePermissions({ Child(document, "b.txt") }, 0100, 0100), kRequestStarted);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{ "SITE chmod 744 b.txt" });
    EXPECT_EQ(document->GetPendingRequest(), kRequestPermissions);
    Send({ ConnectionEvent::SiteDone, 0 });
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{ "LIST" });
    ListHome();

    EXPECT_EQ(document->MakeDirectory("new"), kRequestStarted);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{ "MKD new" });
    EXPECT_EQ(document->GetPendingRequest(), kRequestMakeDirectory);
    Send({ ConnectionEvent::DirectoryMade, 0 });
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{ "LIST" });
    ListHome();
    EXPECT_EQ(document->GetPendingRequest(), kRequestNone);
    EXPECT_TRUE(prompts.requests().empty());
}

// A refusal shows its text with the code, ends the request and forgets the current folder, so
// that the next request confirms it with CWD.
TEST_F(RemoteOpsTest, RefusalsShowTheirTextsAndForgetTheCurrentFolder)
{
    // The name is more than a trace label: the loop below also chooses the operation by it.
    struct Case
    {
        const char* name;
        int event;
        FtpResult result;
        const char* text;
    };
    // The general texts print the code as eight upper-case hex digits, so 0x00002745 keeps its
    // leading zeros. For rename and chmod, 0xE000000F has a text of its own without a code.
    const Case cases[] = {
        { "delete", ConnectionEvent::Deleted, 0xE0000005,
          "Delete operation failed!\n\nAn unexpected error (E0000005) occurred." },
        { "rename", ConnectionEvent::Renamed, 0x00002745,
          "Rename operation failed!\n\nAn unexpected error (00002745) occurred." },
        { "rename-invalid", ConnectionEvent::Renamed, 0xE000000F, "Rename operation failed on an invalid path." },
        { "chmod", ConnectionEvent::SiteDone, 0xE0000001,
          "Change permissions operation failed!\n\nAn unexpected error (E0000001) occurred." },
        { "chmod-invalid", ConnectionEvent::SiteDone, 0xE000000F,
          "Change permissions operation failed on an invalid path." },
    };
    ASSERT_TRUE(Start());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so that requests()[0] is this case's refusal and not an earlier
        // one.
        ScriptedPrompts prompts({}, IDOK);
        RemoteDocument* document = OpenReady();
        ASSERT_NE(document, nullptr);
        FileSystemCacheNode* file = Child(document, "b.txt");
        const std::string name = c.name;
        // The rfind call with position 0 tests for a prefix, so "rename" and "rename-invalid" both
        // rename. Any name not matched here ends in the permissions branch, which matters when a
        // case is added.
        if (name == "delete")
            document->DeleteItems({ file });
        else if (name.rfind("rename", 0) == 0)
            document->RenameItem(file, "c.txt");
        else
            document->ChangePermissions({ file }, 0, 0777);
        // Drops the operation's own command, which other tests check.
        TakeCalls();
        Send({ c.event, c.result });
        ASSERT_GE(prompts.requests().size(), 1u);
        EXPECT_EQ(std::string(prompts.requests()[0].text), c.text);
        // Either state is accepted: the refused request must be over, but a listing may already
        // have followed it.
        EXPECT_EQ(document->GetPendingRequest() == kRequestNone || document->GetPendingRequest() == kRequestList, true);
        EXPECT_FALSE(document->IsCurrentPathValid());
        m_app->CloseAllDocuments(TRUE);
        testenv::pump_idle();
    }
}

// A link resolves to a folder (CWD into it works), to a file, or to another link.
TEST_F(RemoteOpsTest, ResolvedLinksGetTheirKinds)
{
    struct Case
    {
        const char* name;
        std::vector<ScriptedEvent> events;
        std::vector<std::string> calls;
        DWORD kind;
    };
    // CWD is tried first, and its success alone makes the link a folder. If it is refused,
    // LISTITEM asks for the target and the kind of that entry decides. The Link bit stays set in
    // all three results.
    const Case cases[] = {
        { "directory", { { ConnectionEvent::DirectoryChanged, 0 } }, { "CWD l" }, FileKind::Link | FileKind::Directory },
        { "file",
          { { ConnectionEvent::DirectoryChanged, 0xE0000001 }, { ConnectionEvent::ItemListed, 0, "target", FileKind::File } },
          { "CWD l", "LISTITEM l" },
          FileKind::Link | FileKind::File },
        { "link",
          { { ConnectionEvent::DirectoryChanged, 0xE0000001 }, { ConnectionEvent::ItemListed, 0, "target", FileKind::Link } },
          { "CWD l", "LISTITEM l" },
          FileKind::Link },
    };
    ASSERT_TRUE(Start());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPrompts prompts({}, IDOK);
        RemoteDocument* document = OpenReady();
        ASSERT_NE(document, nullptr);
        FileSystemCacheNode* link = Child(document, "l");
        ASSERT_NE(link, nullptr);
        document->OpenItem(link);  // an unresolved link is resolved
        EXPECT_EQ(document->GetPendingRequest(), kRequestResolveLink);
        // The calls are taken only after the last event, so the comparison also checks the order,
        // CWD before LISTITEM.
        for (const ScriptedEvent& event : c.events)
            Send(event);
        EXPECT_EQ(TakeCalls(), c.calls);
        EXPECT_EQ(document->GetPendingRequest(), kRequestNone);
        // The mask leaves just the three kind bits, so other attributes of the item cannot disturb
        // the comparison.
        EXPECT_EQ(link->GetItem().attributes & (FileKind::Directory | FileKind::Link | FileKind::File), c.kind);
        // A refused CWD is an expected answer while a link is being resolved, so it must not show
        // an error.
        EXPECT_TRUE(prompts.requests().empty());
        m_app->CloseAllDocuments(TRUE);
        testenv::pump_idle();
    }
}

TEST_F(RemoteOpsTest, LinksAndPermissionsNeedAUnixServer)
{
    // A static member, so it can be set before OpenReady opens the connection.
    ScriptedConnection::s_systemType = 3;  // not UNIX
    ASSERT_TRUE(Start());
    ScriptedPrompts prompts({}, IDOK);
    RemoteDocument* document = OpenReady();
    ASSERT_NE(document, nullptr);
    // The two features refuse differently: permissions are merely disabled, while ResolveLink
    // explains itself in one prompt. Neither sends a command.
    EXPECT_FALSE(document->CanChangePermissions({ Child(document, "b.txt") }));
    EXPECT_EQ(document->ResolveLink(Child(document, "l")), kRequestNoTarget);
    ASSERT_EQ(prompts.requests().size(), 1u);
    EXPECT_EQ(std::string(prompts.requests()[0].text), "Symbolic links may only be resolved on UNIX servers.");
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_EQ(document->GetPendingRequest(), kRequestNone);
}

// Delete accepts several items but not an empty selection; rename and permissions refuse two items
// at once. An empty new name is refused before anything is sent.
TEST_F(RemoteOpsTest, EnablingRules)
{
    ASSERT_TRUE(Start());
    RemoteDocument* document = OpenReady();
    ASSERT_NE(document, nullptr);
    FileSystemCacheNode* a = Child(document, "a");
    FileSystemCacheNode* b = Child(document, "b.txt");
    EXPECT_FALSE(document->CanDeleteItems({}));
    EXPECT_TRUE(document->CanDeleteItems({ a, b }));
    EXPECT_TRUE(document->CanRenameItems({ b }));
    EXPECT_FALSE(document->CanRenameItems({ a, b }));
    EXPECT_TRUE(document->CanChangePermissions({ b }));
    EXPECT_FALSE(document->CanChangePermissions({ a, b }));
    EXPECT_EQ(document->RenameItem(b, ""), static_cast<HRESULT>(kRequestNoTarget));
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(RemoteOpsTest, CopyUrlNamesUserAndPortOnlyWhenNeeded)
{
    struct Case
    {
        int port;
        const char* user;
        const char* url;
    };
    // The port is left out for 21 and also for 0, and the user is left out when anonymous. The two
    // rules are independent: joe on 2121 gives "joe@" and ":2121", joe on 21 only "joe@".
    const Case cases[] = {
        { 21, "anonymous", "ftp://h.example/home/b.txt" },
        { 0, "anonymous", "ftp://h.example/home/b.txt" },
        { 2121, "anonymous", "ftp://h.example:2121/home/b.txt" },
        { 2121, "joe", "ftp://joe@h.example:2121/home/b.txt" },
        { 21, "joe", "ftp://joe@h.example/home/b.txt" },
    };
    ASSERT_TRUE(Start());
    for (const Case& c : cases) {
        RemoteDocument* document = OpenReady(c.port, c.user);
        ASSERT_NE(document, nullptr);
        FileSystemCacheNode* b = Child(document, "b.txt");
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(std::string(document->MakeItemUrl(b->GetItem())), c.url);
        EXPECT_EQ(std::string(document->GetItemPath(b->GetItem())), "/home/b.txt");
        m_app->CloseAllDocuments(TRUE);
        testenv::pump_idle();
    }
}

}  // namespace

namespace {

// Ten zero bytes, which the paste reader must reject as a damaged list. The caller owns the block;
// PasteBlock frees it.
HGLOBAL DamagedBlock()
{
    return ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 10);
}

// The paste reader leaves the block to its owner (the clipboard or the drop).
BOOL PasteBlock(RemoteDocument* document, HGLOBAL block, FileSystemCacheNode* target)
{
    // The block is freed only after the reader has returned. If the reader freed it as well, it
    // would be freed twice.
    const BOOL ok = document->AcceptRemoteBlock(block, target, -1);
    ::GlobalFree(block);
    return ok;
}

// What a paste onto an item means, and the pastes refused before any transfer starts.
TEST_F(RemoteOpsTest, PasteTargetsAndRefusals)
{
    ASSERT_TRUE(Start());
    RemoteDocument* document = OpenReady();
    ASSERT_NE(document, nullptr);
    FileSystemCacheNode* folder = Child(document, "a");
    FileSystemCacheNode* file = Child(document, "b.txt");
    FileSystemCacheNode* link = Child(document, "l");
    EXPECT_EQ(document->DropFolder(folder), folder);
    EXPECT_EQ(document->DropFolder(file), document->GetShownFolder());  // a file means its folder
    EXPECT_EQ(document->DropFolder(link), nullptr);                     // an unresolved link: nothing

    // The paste is held as a callable, so it runs inside the loop, under the prompts of its own
    // case.
    struct Case
    {
        const char* name;
        std::function<BOOL()> paste;
        const char* text;
    };
    const std::vector<const FileObject*> own = { &file->GetItem() };
    // The first case drops b.txt on the folder it already lies in. The second names a source
    // handle that no open session should have. The last is refused for its target, since an
    // unresolved link gives no drop folder.
    const Case cases[] = {
        { "own items onto their own folder",
          [&] { return PasteBlock(document, MakeFilePropertyListBlock(document->GetHandleId(), own), document->GetShownFolder()); },
          "Invalid target item." },
        { "closed source", [&] { return PasteBlock(document, MakeFilePropertyListBlock(0x7FFFFFF0, own), folder); },
          "Invalid data: source session no longer exists." },
        { "damaged block", [&] { return PasteBlock(document, DamagedBlock(), folder); },
          "Invalid data: the list of remote items is damaged." },
        { "missing local file", [&] { return document->UploadLocalFiles({ CString("C:\\no\\such\\file.txt") }, folder, -1); },
          "Failed to resolve local path to file object.\n" },
        { "onto a link", [&] { return document->UploadLocalFiles({ CString("C:\\windows\\win.ini") }, link, -1); },
          "Invalid target item." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPrompts prompts({}, IDOK);
        EXPECT_FALSE(c.paste());
        ASSERT_EQ(prompts.requests().size(), 1u);
        EXPECT_EQ(std::string(prompts.requests()[0].text), c.text);
        EXPECT_EQ(document->GetTransferCount(), 0);
    }
    // Checked once after the loop: none of the refused pastes may have reached the server.
    EXPECT_TRUE(TakeCalls().empty());
}

// The window's commands act on the list's selected rows: Copy URL, Copy Path, Set Initial
// Directory, and Delete after its dialog.
TEST_F(RemoteOpsTest, CommandsActOnTheSelectedRow)
{
    ASSERT_TRUE(Start());
    ScriptedPrompts prompts({}, IDOK);
    // A port other than 21 and a named user, so the copied URL has to show both optional parts.
    RemoteDocument* document = OpenReady(2121, "joe");
    ASSERT_NE(document, nullptr);
    POSITION pos = document->GetFirstViewPosition();
    CView* view = pos != nullptr ? document->GetNextView(pos) : nullptr;
    auto* frame = view != nullptr ? dynamic_cast<ExplorerFrame*>(view->GetParentFrame()) : nullptr;
    ASSERT_NE(frame, nullptr);
    auto* list = dynamic_cast<ExplorerListView*>(frame->GetListView());
    ASSERT_NE(list, nullptr);
    // The row is searched by name, so the test does not depend on the order in which the list
    // shows its items.
    int row = -1;
    for (int i = 0; i < list->GetRowCount(); ++i) {
        if (std::string(list->GetRowItem(i)->GetItem().GetName()) == "b.txt")
            row = i;
    }
    ASSERT_GE(row, 0);
    LVITEMA state = {};
    // The control changes only the bits named in stateMask, so the mask must hold the same flags
    // as the state.
    state.stateMask = state.state = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageA(list->GetSafeHwnd(), LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&state));
    // A frame routes its commands to the active view first, so the list has to be active before
    // any WM_COMMAND is sent.
    frame->SetActiveView(list);
    ASSERT_EQ(document->GetSelectedItems().size(), 1u);

    // SendMessage returns only after the command has been handled, so the clipboard can be read at
    // once.
    frame->SendMessage(WM_COMMAND, ID_EDIT_COPY_URL, 0);
    EXPECT_EQ(shelltest::ClipboardText(), "ftp://joe@h.example:2121/home/b.txt");
    frame->SendMessage(WM_COMMAND, ID_EDIT_COPY_PATH, 0);
    EXPECT_EQ(shelltest::ClipboardText(), "/home/b.txt");
    frame->SendMessage(WM_COMMAND, ID_FILE_SET_INITIAL_DIRECTORY, 0);
    EXPECT_EQ(std::string(document->GetSession()->m_configuration.m_initialDirectory), "/home/b.txt");
    // The three commands so far work from what the client already knows and send nothing.
    EXPECT_TRUE(TakeCalls().empty());

    // The dialog runs inside this SendMessage, and the scripted IDOK closes it. Only then does the
    // DELE go out, followed by the same report and LIST as for a direct DeleteItems.
    frame->SendMessage(WM_COMMAND, ID_FILE_DELETE, 0);
    ASSERT_EQ(prompts.requests().size(), 1u);
    EXPECT_EQ(prompts.requests()[0].kind, PromptKind::Dialog);  // the Delete dialog, answered OK
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{ "DELE b.txt" });
    Send({ ConnectionEvent::Deleted, 0 });
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{ "LIST" });
}

}  // namespace
