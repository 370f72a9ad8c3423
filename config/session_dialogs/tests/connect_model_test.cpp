// The Connect dialog's model on a real session database: copy and move with the "Copy of"
// naming, whole folder copies (also under the record engine's fault injection), the guards,
// paste of a vanished item, rename, import, desktop shortcuts, the drop-effect rule and the walk
// of a saved path.
#include <gtest/gtest.h>
#include <windows.h>
#include <ole2.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "connect_model.h"
#include "database_fixture.h"
#include "engine/kr_os.h"

namespace {

class ModelTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        OleInitialize(nullptr);
    }
    void TearDown() override
    {
        OleUninitialize();
        DatabaseTest::TearDown();
    }
    std::vector<std::string> Texts(const ScriptedPrompts& prompts)
    {
        std::vector<std::string> texts;
        for (const PromptRequest& r : prompts.requests())
            texts.emplace_back(static_cast<LPCSTR>(r.text));
        return texts;
    }
};

}  // namespace

// Copies into the item's own folder are named "Copy of X", then "Copy of (2) X"; a folder copy
// into its parent takes its whole contents along.
TEST_F(ModelTest, CopyOfNaming)
{
    const DWORD folder = MakeFolder(0, "F");
    const DWORD session = MakeSession(folder, "S");
    MakeSession(folder, "T");
    MakeFolder(folder, "Sub");
    ASSERT_NE(0u, ConnectModel::CopyItem(session, folder));
    ASSERT_NE(0u, ConnectModel::CopyItem(session, session)) << "a session target means its folder";
    ASSERT_NE(0u, ConnectModel::CopyItem(folder, RootId()));
    const std::vector<std::string> expected = {
        "/Copy of F/", "/Copy of F/Sub/", "/Copy of F/Copy of (2) S", "/Copy of F/Copy of S", "/Copy of F/S",
        "/Copy of F/T", "/F/",           "/F/Sub/",                  "/F/Copy of (2) S",     "/F/Copy of S",
        "/F/S",         "/F/T",
    };
    EXPECT_EQ(expected, Tree());
    EXPECT_STREQ("host.example", Load("/Copy of F/S").m_hostAddress);
}

// Cut and Paste into the item's own folder fails with the database's clash report and leaves the
// item; a folder holding a child of its own name and a "Copy of" child moves whole.
TEST_F(ModelTest, MoveKeepsOrMovesWhole)
{
    const DWORD folder = MakeFolder(0, "X");
    const DWORD session = MakeSession(folder, "S");
    {
        ScriptedPrompts boxes({ IDOK });
        FolderTreeRecord cut;
        cut.keyId = session;
        cut.moveFlag = 1;
        EXPECT_EQ(0u, ConnectModel::Paste(cut, folder));
        ASSERT_EQ(1u, boxes.requests().size());
        EXPECT_STREQ("Attempted to create session with pre-existing name", boxes.requests()[0].text);
    }
    EXPECT_EQ(session, Find("/X/S"));

    const DWORD inner = MakeFolder(folder, "X");
    MakeFolder(inner, "Deep");
    MakeFolder(folder, "Copy of X");
    const DWORD target = MakeFolder(0, "Target");
    const DWORD moved = ConnectModel::MoveItem(folder, target);
    ASSERT_NE(0u, moved);
    const std::vector<std::string> expected = { "/Target/",         "/Target/X/",   "/Target/X/Copy of X/",
                                                "/Target/X/X/",     "/Target/X/X/Deep/", "/Target/X/S" };
    EXPECT_EQ(expected, Tree());
}

// A nested step failing under the record engine's fault injection: at every failure point either
// nothing changed (no partial copy, the source whole) or the copy is whole in the target; the
// source is never lost without a whole copy.
TEST_F(ModelTest, FailedNestedCopyLeavesNoPartialCopy)
{
    const DWORD target = MakeFolder(0, "Dst");
    auto makeSource = [&] {
        const DWORD folder = MakeFolder(0, "Src");
        const DWORD sub = MakeFolder(folder, "Sub");
        MakeSession(sub, "A");
        MakeSession(folder, "B");
        return folder;
    };
    DWORD folder = makeSource();
    const std::vector<std::string> before = Tree();
    const std::vector<std::string> after = { "/Dst/", "/Dst/Src/", "/Dst/Src/Sub/", "/Dst/Src/Sub/A", "/Dst/Src/B" };

    int failures = 0;
    for (int write = 1; write < 400; ++write) {
        SCOPED_TRACE("write " + std::to_string(write));
        ScriptedPrompts boxes({}, IDOK);
        kr::os::FaultPlan plan;
        plan.failWriteAt = write;
        kr::os::ArmFaults(plan);
        const DWORD moved = ConnectModel::MoveItem(folder, target);
        const bool triggered = kr::os::FaultsTriggered() > 0;
        kr::os::DisarmFaults();
        CKeyRegistry::Shutdown();  // what a failed write left cached goes
        if (!triggered) {
            EXPECT_NE(0u, moved);
            EXPECT_EQ(after, Tree());
            break;
        }
        if (moved == 0) {
            ++failures;
            EXPECT_EQ(before, Tree());
            continue;
        }
        // The copy got through: it is whole; what is left of the source may stay beside it.
        std::vector<std::string> copied;
        for (const std::string& item : Tree())
            if (item.rfind("/Dst/", 0) == 0)
                copied.push_back(item);
        EXPECT_EQ(after, copied);
        ConnectModel::DeleteItem(Find("/Dst/Src"));
        if (const DWORD left = Find("/Src"))
            ConnectModel::DeleteItem(left);
        folder = makeSource();
        ASSERT_EQ(before, Tree());
    }
    EXPECT_GT(failures, 0) << "no write of the move was failed";
}

// Parent into child is judged by key ids: a real descendant is refused, a folder that only
// shares the name is accepted; a folder cannot go into itself.
TEST_F(ModelTest, ParentIntoChildByIds)
{
    const DWORD a = MakeFolder(0, "A");
    const DWORD b = MakeFolder(a, "B");
    const DWORD x = MakeFolder(0, "X");
    const DWORD xa = MakeFolder(x, "A");
    ScriptedPrompts boxes({}, IDOK);
    EXPECT_EQ(0u, ConnectModel::MoveItem(a, b));
    EXPECT_EQ(0u, ConnectModel::CopyItem(a, a));
    EXPECT_EQ((std::vector<std::string>{ "ERROR: Cannot copy or move a parent folder into a child",
                                         "ERROR: Cannot copy a folder into itself" }),
              Texts(boxes));
    EXPECT_NE(0u, ConnectModel::MoveItem(a, xa)) << "/X/A/ holds the name, not the folder";
    EXPECT_NE(0u, Find("/X/A/A/B"));
}

// Paste finds its source by key id: after a rename it still pastes; once the item is deleted the
// user is warned and nothing changes.
TEST_F(ModelTest, PasteOfRenamedOrDeletedSource)
{
    const DWORD folder = MakeFolder(0, "F");
    const DWORD session = MakeSession(0, "S");
    FolderTreeRecord copy;
    copy.keyId = session;
    CString name = "Renamed";
    ASSERT_TRUE(ConnectModel::Rename(session, name));
    EXPECT_NE(0u, ConnectModel::Paste(copy, folder));
    EXPECT_NE(0u, Find("/F/Renamed"));

    ASSERT_TRUE(ConnectModel::DeleteItem(session));
    const std::vector<std::string> before = Tree();
    ScriptedPrompts boxes({ IDOK });
    EXPECT_EQ(0u, ConnectModel::Paste(copy, folder));
    EXPECT_EQ(std::vector<std::string>{ kPasteGoneMessage }, Texts(boxes));
    EXPECT_EQ(before, Tree());
}

// Rename: trimmed; empty and "/" refused with their texts; onto a sibling's name refused with the
// failure text and nothing changed; an unchanged name does nothing.
TEST_F(ModelTest, RenameRules)
{
    const DWORD folder = MakeFolder(0, "F");
    MakeFolder(0, "G");
    const DWORD session = MakeSession(0, "S");
    MakeSession(0, "T");
    struct Case
    {
        DWORD key;
        const char* name;
        bool ok;
        std::vector<std::string> messages;
    };
    const std::vector<Case> cases = {
        { session, "   ", false, { "Folder/Session name error.\n\nFolder/Session name must be non-empty." } },
        { session, "a/b", false, { "Folder/Session name error.\n\nFolder/Session name cannot contain: '/'" } },
        { session, "T", false, { "ERROR: session rename failed" } },
        { folder, "G", false, { "ERROR: folder rename failed" } },
        { session, " S ", true, {} },
        { folder, "  H ", true, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPrompts boxes({}, IDOK);
        CString name = c.name;
        EXPECT_EQ(c.ok, ConnectModel::Rename(c.key, name));
        EXPECT_EQ(c.messages, Texts(boxes));
    }
    EXPECT_EQ((std::vector<std::string>{ "/G/", "/H/", "/S", "/T" }), Tree());
}

// Import makes "WS_FTP Sites" or "CuteFTP Sites" in the target and fills it; another extension
// is refused before anything is made.
TEST_F(ModelTest, ImportIntoNewFolder)
{
    const std::string ini = m_folder + "\\sites.ini";
    FILE* f = fopen(ini.c_str(), "wb");
    fputs("[One]\r\nHOST=one.example\r\n", f);
    fclose(f);
    const DWORD folder = MakeFolder(0, "F");
    int result = -1;
    EXPECT_NE(0u, ConnectModel::Import(folder, ini.c_str(), result));
    EXPECT_EQ(0, result);
    EXPECT_NE(0u, Find("/F/WS_FTP Sites/One"));

    ScriptedPrompts boxes({ IDOK });
    EXPECT_EQ(0u, ConnectModel::Import(folder, (m_folder + "\\sites.txt").c_str(), result));
    EXPECT_EQ(std::vector<std::string>{ "ERROR: Unknown file extension choosen for import" }, Texts(boxes));
}

// A desktop shortcut in a temporary folder: the label made a valid file name, the target the
// program in its folder, the arguments /S and the quoted session path; a path holding '"' is
// refused.
TEST_F(ModelTest, DesktopShortcut)
{
    const DWORD folder = MakeFolder(0, "Work");
    const DWORD session = MakeSession(folder, "My Site");
    const std::string desktop = m_folder + "\\desktop";
    ASSERT_TRUE(CreateDirectoryA(desktop.c_str(), nullptr));
    ASSERT_TRUE(ConnectModel::CreateDesktopShortcut(session, "a:b", desktop.c_str()));

    IShellLinkA* link = nullptr;
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                           reinterpret_cast<void**>(&link))));
    IPersistFile* file = nullptr;
    ASSERT_TRUE(SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))));
    const std::string path = desktop + "\\a_b.lnk";
    wchar_t wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
    ASSERT_TRUE(SUCCEEDED(file->Load(wide, STGM_READ))) << path;
    char target[MAX_PATH] = "", arguments[MAX_PATH] = "";
    link->GetPath(target, MAX_PATH, nullptr, 0);
    link->GetArguments(arguments, MAX_PATH);
    file->Release();
    link->Release();
    EXPECT_STRCASEEQ((m_folder + "\\Quillon.exe").c_str(), target);
    EXPECT_STREQ("/S \"/Work/My Site\"", arguments);

    const DWORD quoted = MakeSession(folder, "say \"hi\"");
    ASSERT_NE(0u, quoted);
    ScriptedPrompts boxes({ IDOK });
    EXPECT_FALSE(ConnectModel::CreateDesktopShortcut(quoted, "quoted", desktop.c_str()));
    EXPECT_EQ(std::vector<std::string>{ "ERROR: creation of shortcut failed" }, Texts(boxes));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((desktop + "\\quoted.lnk").c_str()));
}

// The drop-effect table: only onto a folder other than the source and its parent; a plain drag
// moves, Ctrl copies, Alt moves, Shift or two modifiers drop nothing.
TEST(ConnectDropEffect, Table)
{
    struct Case
    {
        DWORD keys;
        bool folder;
        DWORD target;
        DWORD expected;
    };
    const DWORD source = 10, parent = 20, other = 30;
    const Case cases[] = {
        { MK_LBUTTON, true, other, DROPEFFECT_MOVE },
        { 0, true, other, DROPEFFECT_MOVE },
        { MK_LBUTTON | MK_CONTROL, true, other, DROPEFFECT_COPY },
        { MK_LBUTTON | MK_ALT, true, other, DROPEFFECT_MOVE },
        { MK_LBUTTON | MK_SHIFT, true, other, DROPEFFECT_NONE },
        { MK_LBUTTON | MK_CONTROL | MK_SHIFT, true, other, DROPEFFECT_NONE },
        { MK_RBUTTON, true, other, DROPEFFECT_COPY },
        { MK_LBUTTON, false, other, DROPEFFECT_NONE },
        { MK_LBUTTON, true, source, DROPEFFECT_NONE },
        { MK_LBUTTON | MK_CONTROL, true, parent, DROPEFFECT_NONE },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, ConnectModel::DropEffect(c.keys, c.folder, c.target, source, parent))
            << "keys " << c.keys << " target " << c.target;
}

// The walk of a saved path: matched byte for byte, each folder on the way and the last one
// expanded; a missing component or an empty path gives the root.
TEST_F(ModelTest, PreselectionWalk)
{
    const DWORD work = MakeFolder(0, "Work");
    const DWORD inner = MakeFolder(work, "Inner");
    const DWORD session = MakeSession(inner, "Site");
    MakeSession(0, "Top");
    const DWORD root = RootId();
    struct Case
    {
        const char* path;
        DWORD found;
        std::vector<DWORD> expanded;
    };
    const std::vector<Case> cases = {
        { "/Work/Inner/Site", session, { root, work, inner } },
        { "Work/Inner", inner, { root, work, inner } },
        { "/work/Inner/Site", root, { root } },
        { "/Work/Inner/Deleted", root, { root, work, inner } },
        { "", root, {} },
        { "/Top", Find("/Top"), { root } },
    };
    for (const Case& c : cases) {
        std::vector<DWORD> expanded;
        const DWORD found = ConnectModel::WalkPath<DWORD>(
            c.path, root,
            [](DWORD key) {
                std::vector<std::pair<CString, DWORD>> children;
                for (const auto& child : ConnectModel::Children(key))
                    children.emplace_back(child.name, child.keyId);
                return children;
            },
            [](DWORD key) { return ConnectModel::IsFolder(key); }, [&](DWORD key) { expanded.push_back(key); });
        EXPECT_EQ(c.found, found) << c.path;
        EXPECT_EQ(c.expanded, expanded) << c.path;
    }
}
