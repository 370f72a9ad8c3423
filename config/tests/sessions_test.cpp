// Saved sessions in real database files: the database is made in a temporary program folder,
// and the record engine's status log goes to the temporary current folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "client/client_app.h"
#include "config/global_configuration.h"
#include "config/session_database.h"
#include "config_test_support.h"
#include "testing/files.h"

using cfgtest::PredefRedirect;
using cfgtest::ProfileTest;

namespace {

// Runs SessionDatabase against real files, with a temporary folder serving as both program folder
// and current folder. The fixture prepares that folder and the global configuration first, because
// a database takes its path from the configuration when it is constructed. The tests then cover
// creation, failed opens, names and paths, stored values, the password policy and iteration, often
// reading keys directly to see what was really stored. ScriptedPrompts collects the messages that
// would be shown, so a test can check both their text and their number. Two databases cannot hold
// the same files at once, so tests that reopen them close the first one by ending its scope.
class SessionsTest : public ProfileTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, since the steps below use the application object and the
        // registry profile.
        ProfileTest::SetUp();
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        // GetTempPathA returns a path that ends in a backslash, so the name is appended directly.
        // The process id keeps test programs that run at the same time apart.
        m_folder = std::string(temp) + "cfg-sessions-" + std::to_string(GetCurrentProcessId());
        // A failed test leaves its folder behind, and the next test in this process uses the same
        // name, so leftovers are removed before the folder is created.
        testenv::remove_tree(m_folder);
        ASSERT_TRUE(CreateDirectoryA(m_folder.c_str(), nullptr));
        char cwd[MAX_PATH];
        GetCurrentDirectoryA(sizeof cwd, cwd);
        m_previous = cwd;
        ASSERT_TRUE(SetCurrentDirectoryA(m_folder.c_str()));
        // The program directory is passed with its trailing backslash; the database then appears
        // at Base(), directly inside the folder.
        app().SetProgramDirectory((m_folder + "\\").c_str());
        // This must precede the first SessionDatabase, whose path is kept in the global
        // configuration.
        ASSERT_TRUE(app().CreateGlobalConfiguration());
    }
    void TearDown() override
    {
        // The order matters: the registry engine shuts down before its files are deleted, and the
        // current directory moves away because Windows does not remove a folder that is a
        // process's current directory.
        CKeyRegistry::Shutdown();
        SetCurrentDirectoryA(m_previous.c_str());
        // After a failure the files stay on disk for inspection.
        if (!HasFailure())
            testenv::remove_tree(m_folder);
        ProfileTest::TearDown();
    }
    // The cast is not checked at run time, so it relies on the fixture's application object being
    // a ClientApp.
    ClientApp& app() { return static_cast<ClientApp&>(App()); }
    // The path has no extension; the database adds ".dat" and ".idx" to it.
    std::string Base() const { return m_folder + "\\Quillon"; }
    bool Exists(const std::string& path) const { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

    // A session named name with every value set apart from its default.
    static SessionConfiguration FullRecord(const char* name)
    {
        // Values apart from the defaults make a lost field visible: a port that was not stored
        // would load as 21 instead of 2121, and list options as 1024 instead of 1025. The spaces
        // in the password and the restart paths check that such text survives storage. Key ids are
        // left alone, since they come from the database.
        SessionConfiguration r;
        r.m_name = name;
        r.m_operatingSystem = 3;
        r.m_timeZone = "Pacific Standard Time";
        r.m_hostAddress = "ftp.example.org";
        r.m_useSpecifiedHostPort = 1;
        r.m_hostPort = 2121;
        r.m_description = "a description";
        r.m_userName = "user";
        r.m_password = "pa55 word";
        r.m_account = "acct";
        r.m_anonymous = 0;
        r.m_promptForUserName = 0;
        r.m_promptForPassword = 0;
        r.m_promptForAccount = 0;
        r.m_useInitialDirectory = 1;
        r.m_initialDirectory = "/pub";
        r.m_saveLastDirectory = 1;
        r.m_lastDirectory = "/pub/last";
        r.m_initialLocalDirectory = "C:\\local";
        r.m_defaultDownloadDirectory = "C:\\down";
        r.m_fileSystemCase = 2;
        r.m_fileCreationMask = "022";
        r.m_useDataConnectionType = 1;
        r.m_dataConnectionType = 1;
        r.m_listOptions = 1024 | 1;
        r.m_restartParameters.m_direction = 1;
        r.m_restartParameters.m_transferType = 2;
        r.m_restartParameters.m_restartOffset = "4096";
        r.m_restartParameters.m_sourcePath = "/pub/big file";
        r.m_restartParameters.m_destinationPath = "C:\\down\\big file";
        return r;
    }

    std::string m_folder;
    std::string m_previous;
};

// Joins the 25 stored values into one string, so that two records can be compared at once and a
// failure prints both in full. The name and the key ids are left out; tests check those
// separately. A new stored field must be added here, or the round trip will not notice its loss.
std::string Describe(const SessionConfiguration& r)
{
    CString text;
    // Format takes variable arguments, so each CString is cast to the pointer that %s expects, and
    // the arguments must keep the order of the format string.
    text.Format("%d|%s|%s|%d|%d|%s|%s|%s|%s|%d|%d|%d|%d|%d|%s|%d|%s|%s|%s|%d|%s|%d|%d|%d|%s", r.m_operatingSystem,
                static_cast<LPCSTR>(r.m_timeZone), static_cast<LPCSTR>(r.m_hostAddress), r.m_useSpecifiedHostPort,
                r.m_hostPort, static_cast<LPCSTR>(r.m_description), static_cast<LPCSTR>(r.m_userName),
                static_cast<LPCSTR>(r.m_password), static_cast<LPCSTR>(r.m_account), r.m_anonymous,
                r.m_promptForUserName, r.m_promptForPassword, r.m_promptForAccount, r.m_useInitialDirectory,
                static_cast<LPCSTR>(r.m_initialDirectory), r.m_saveLastDirectory,
                static_cast<LPCSTR>(r.m_lastDirectory), static_cast<LPCSTR>(r.m_initialLocalDirectory),
                static_cast<LPCSTR>(r.m_defaultDownloadDirectory), r.m_fileSystemCase,
                static_cast<LPCSTR>(r.m_fileCreationMask), r.m_useDataConnectionType, r.m_dataConnectionType,
                r.m_listOptions, static_cast<LPCSTR>(r.m_restartParameters.Format()));
    return std::string(text);
}

}  // namespace

TEST_F(SessionsTest, FirstStartCreatesTheDatabaseInTheProgramFolder)
{
    ScriptedPrompts prompts;
    {
        // The inner scope closes this database, so that the one at the end of the test can open
        // the same files.
        SessionDatabase db;
        ASSERT_TRUE(db.IsUsable());
        EXPECT_EQ(db.GetRootId(), 1u);
        EXPECT_EQ(db.IsFolder(db.GetRootId()), 1);
        // The item path of the root is empty, while the full path puts the root's own name in
        // front. FindItem takes the item form, so "" leads back to the root.
        EXPECT_STREQ(db.GetItemPath(db.GetRootId()), "");
        EXPECT_STREQ(db.GetFullPath(db.GetRootId()), "/FTP Sites");
        EXPECT_EQ(db.FindItem(""), db.GetRootId());
    }
    EXPECT_TRUE(prompts.requests().empty());
    EXPECT_TRUE(Exists(Base() + ".dat"));
    EXPECT_TRUE(Exists(Base() + ".idx"));
    // The configuration started without a path, and creating the database filled in the one it
    // chose, without an extension.
    EXPECT_EQ(std::string(app().GetGlobalConfiguration()->m_sessionDatabasePath.m_value), Base());

    // A second start opens the same files.
    SessionDatabase again;
    EXPECT_EQ(again.GetRootId(), 1u);
    EXPECT_TRUE(prompts.requests().empty());
}

TEST_F(SessionsTest, DatabasesThatCannotBeOpenedAreReportedNotReplaced)
{
    {
        ScriptedPrompts prompts;
        SessionDatabase first;
        ASSERT_TRUE(first.IsUsable());
        // The same files held by another database of this process are in use, not missing.
        SessionDatabase second;
        EXPECT_FALSE(second.IsUsable());
        // One failed open gives exactly one message.
        ASSERT_EQ(prompts.requests().size(), 1u);
        EXPECT_STREQ(prompts.requests()[0].text, "Failed to open database (12)");
        EXPECT_NE(prompts.requests()[0].type & MB_ICONSTOP, 0u);
        // A database that failed to open can still be called: creating a folder in it returns 0,
        // the id that means no item.
        EXPECT_EQ(second.CreateFolder(second.GetRootId(), "x", FALSE), 0u);
    }
    {
        // A damaged pair: reported with the engine's code, the files left as they were.
        FILE* f = fopen((Base() + ".dat").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fputs("this is not a database file, just some text that is long enough to be read", f);
        fclose(f);
        ScriptedPrompts prompts;
        SessionDatabase damaged;
        EXPECT_FALSE(damaged.IsUsable());
        ASSERT_EQ(prompts.requests().size(), 1u);
        const std::string text(prompts.requests()[0].text);
        // rfind with position 0 tests for a prefix, so the engine's code in the brackets is left
        // open here.
        EXPECT_EQ(text.rfind("Failed to open database (", 0), 0u) << text;
        f = fopen((Base() + ".dat").c_str(), "rb");
        // Seven bytes are read into a zeroed array of eight, so the text stays terminated for the
        // comparison below.
        char head[8] = "";
        ASSERT_EQ(fread(head, 1, 7, f), 7u);
        fclose(f);
        EXPECT_STREQ(head, "this is");
    }
}

TEST_F(SessionsTest, AFourthOpenDatabaseIsRefused)
{
    ScriptedPrompts prompts;
    const std::string bases[] = { m_folder + "\\one", m_folder + "\\two", m_folder + "\\three", m_folder + "\\four" };
    std::vector<std::unique_ptr<SessionDatabase>> open;
    for (const std::string& base : bases) {
        // The path is read at construction, so changing it before each one gives four separate
        // pairs of files. The vector keeps them open together, which is what reaches the limit.
        app().GetGlobalConfiguration()->m_sessionDatabasePath.Set(base.c_str());
        open.push_back(std::make_unique<SessionDatabase>());
    }
    // Three open databases are accepted and the fourth is refused, with a code of its own that
    // differs from the one for files in use.
    EXPECT_TRUE(open[2]->IsUsable());
    EXPECT_FALSE(open[3]->IsUsable());
    ASSERT_EQ(prompts.requests().size(), 1u);
    EXPECT_STREQ(prompts.requests()[0].text, "Failed to open database (-4)");
}

TEST_F(SessionsTest, ItemsPathsAndNames)
{
    ScriptedPrompts prompts;
    SessionDatabase db;
    ASSERT_TRUE(db.IsUsable());
    const DWORD root = db.GetRootId();
    // The last argument of CreateFolder and CreateSession decides whether a taken name is reported
    // with a message; either way the call returns 0.
    const DWORD f = db.CreateFolder(root, "f", TRUE);
    ASSERT_NE(f, 0u);
    SessionConfiguration s = FullRecord("s");
    const DWORD sid = db.CreateSession(f, s, TRUE);
    ASSERT_NE(sid, 0u);
    EXPECT_STREQ(db.GetItemPath(sid), "/f/s");
    EXPECT_STREQ(db.GetFullPath(sid), "/FTP Sites/f/s");
    EXPECT_EQ(db.FindItem("/f/s"), sid);
    EXPECT_EQ(db.FindItem("/f/missing"), 0u);
    EXPECT_TRUE(db.HasChildren(f));
    EXPECT_FALSE(db.HasChildren(sid));
    EXPECT_EQ(db.IsFolder(f), 1);
    EXPECT_EQ(db.IsFolder(sid), 0);
    EXPECT_TRUE(prompts.requests().empty());

    // Names already taken in the folder, by a session or a folder (both are keys).
    EXPECT_EQ(db.CreateSession(f, s, TRUE), 0u);
    EXPECT_EQ(db.CreateFolder(f, "s", TRUE), 0u);
    EXPECT_EQ(db.CreateSession(f, s, FALSE), 0u);
    // Three creations failed, but the one called with FALSE stayed silent, so there are two
    // messages.
    ASSERT_EQ(prompts.requests().size(), 2u);
    EXPECT_STREQ(prompts.requests()[0].text, "Attempted to create session with pre-existing name");
    EXPECT_STREQ(prompts.requests()[1].text, "Attempted to create folder with pre-existing name");

    // Names nobody could list or delete afterwards.
    for (const char* bad : { "", "a/b", "/" }) {
        SCOPED_TRACE(bad);
        SessionConfiguration r(0);
        r.m_name = bad;
        EXPECT_EQ(db.CreateSession(root, r, TRUE), 0u);
        EXPECT_EQ(db.CreateFolder(root, bad, TRUE), 0u);
    }
    // Bad names are refused without a message even when the last argument is TRUE, so the count is
    // still two.
    EXPECT_EQ(prompts.requests().size(), 2u);

    // Renames: onto a sibling's name nothing changes; the root is never renamed or deleted.
    SessionConfiguration t = FullRecord("t");
    const DWORD tid = db.CreateSession(f, t, FALSE);
    ASSERT_NE(tid, 0u);
    SessionObject item;
    // LoadFolder also accepts the id of a session and fills in the name and parent, which is all
    // that a rename needs.
    db.LoadFolder(tid, item);
    EXPECT_STREQ(item.m_name, "t");
    EXPECT_EQ(item.m_parentKeyId, f);
    item.m_name = "s";
    // RenameItem returns 0 when it refuses and 1 when it succeeds; the path is read back each time
    // to see the name that is really stored.
    EXPECT_EQ(db.RenameItem(item), 0);
    EXPECT_STREQ(db.GetItemPath(tid), "/f/t");
    item.m_name = "u";
    EXPECT_EQ(db.RenameItem(item), 1);
    EXPECT_STREQ(db.GetItemPath(tid), "/f/u");
    SessionObject rootItem;
    db.LoadFolder(root, rootItem);
    rootItem.m_name = "Other";
    EXPECT_EQ(db.RenameItem(rootItem), 0);
    EXPECT_EQ(db.DeleteItem(root), 0);
    EXPECT_EQ(db.DeleteItem(0), 0);
    EXPECT_EQ(db.FindItem(""), root);

    // UpdateSession renames the key first; onto a sibling's name it fails with nothing written.
    SessionConfiguration loaded;
    // Loading puts the key id into the record, and UpdateSession uses it to find the item, so the
    // new name does not matter for the lookup.
    db.LoadSession(tid, loaded);
    loaded.m_name = "s";
    loaded.m_hostAddress = "changed";
    // Name and address are both changed, so the unchanged address below shows that the values are
    // not written once the rename has failed.
    EXPECT_EQ(db.UpdateSession(loaded), 0);
    SessionConfiguration unchanged;
    db.LoadSession(tid, unchanged);
    EXPECT_STREQ(unchanged.m_name, "u");
    EXPECT_STREQ(unchanged.m_hostAddress, "ftp.example.org");
    loaded.m_name = "v";
    EXPECT_EQ(db.UpdateSession(loaded), 1);
    db.LoadSession(tid, unchanged);
    EXPECT_STREQ(unchanged.m_name, "v");
    EXPECT_STREQ(unchanged.m_hostAddress, "changed");

    // Deleting a folder takes everything below it.
    EXPECT_EQ(db.DeleteItem(f), 1);
    EXPECT_EQ(db.FindItem("/f/s"), 0u);
    EXPECT_EQ(db.FindItem("/f"), 0u);
    // The folder was the root's only child, so this also confirms that the names refused earlier
    // left no keys behind.
    EXPECT_FALSE(db.HasChildren(root));

    // Ids that name nothing.
    SessionConfiguration none;
    none.m_name = "stale";
    db.LoadSession(sid, none);
    EXPECT_EQ(none.m_keyId, 0u);
    EXPECT_STREQ(none.m_name, "");
    EXPECT_EQ(none.m_hostPort, 21);
    EXPECT_STREQ(db.GetItemPath(sid), "");
    // The id above belonged to a deleted session; this one was never handed out by the test. Both
    // give an empty path.
    EXPECT_STREQ(db.GetItemPath(0x7FFFFF), "");
}

TEST_F(SessionsTest, AllValuesRoundTripWithSecretsScrambled)
{
    SessionDatabase db;
    ASSERT_TRUE(db.IsUsable());
    const SessionConfiguration record = FullRecord("site");
    const DWORD id = db.CreateSession(db.GetRootId(), record, FALSE);
    ASSERT_NE(id, 0u);
    SessionConfiguration loaded;
    db.LoadSession(id, loaded);
    EXPECT_EQ(Describe(loaded), Describe(record));
    EXPECT_EQ(loaded.m_keyId, id);
    EXPECT_EQ(loaded.m_parentKeyId, db.GetRootId());
    EXPECT_EQ(loaded.m_quickConnect, 0);
    // The copy constructor has to carry the same values, including the nested restart parameters
    // that Describe prints last.
    SessionConfiguration copy(loaded);
    EXPECT_EQ(Describe(copy), Describe(record));

    // LoadSession would give back the readable password, so the key is opened directly to see the
    // stored text.
    CKeyRegistryKey key = db.OpenKeyById(id);
    CString stored;
    ASSERT_TRUE(key.GetStringValue("Password", stored));
    // Eight characters come first, then two for each character: "pa55 word" has nine, which gives
    // 26, and the four of "acct" give 16.
    EXPECT_EQ(stored.GetLength(), 8 + 2 * 9);
    // Find returns -1 when the text is absent, so a negative result means that this part of the
    // password cannot be read in the stored value.
    EXPECT_LT(stored.Find("pa55"), 0);
    ASSERT_TRUE(key.GetStringValue("Account", stored));
    EXPECT_EQ(stored.GetLength(), 8 + 2 * 4);

    // Every value is there, with its stored name.
    const char* ints[] = { "Operating System", "Use Specified Host Port", "Host Port", "Anonymous",
                           "Prompt For User Name", "Prompt For Password", "Prompt For Account",
                           "Use Initial Directory", "Save Last Directory", "File System Case",
                           "Use Data Connection Type", "Data Connection Type", "LIST Options" };
    // A round trip would still pass if reading and writing shared a wrong name. Fixing the names
    // here protects databases that already exist.
    for (const char* name : ints) {
        LONG value = 0;
        EXPECT_TRUE(db.OpenKeyById(id).GetIntValue(name, value)) << name;
    }
    // With the 13 integers above, these 12 texts make up the 25 values that Describe compares.
    const char* texts[] = { "Time Zone", "Host Address", "Description", "User Name", "Password", "Account",
                            "Initial Directory", "Last Directory", "Initial Local Directory",
                            "Default Download Directory", "File Creation Mask", "Restart Parameters" };
    for (const char* name : texts) {
        CString value;
        EXPECT_TRUE(db.OpenKeyById(id).GetStringValue(name, value)) << name;
    }
}

TEST_F(SessionsTest, OlderAndShortValuesAndThePasswordPolicy)
{
    SessionDatabase db;
    ASSERT_TRUE(db.IsUsable());
    struct Case {
        const char* name;
        const char* intName1; LONG int1;   // values planted in a bare key (null: none)
        const char* intName2; LONG int2;
        const char* password;
        int listOptions, useType, type;
        const char* loadedPassword;
    };
    // Without "LIST Options" the old links value decides: 0 gives 0, while 1 or no value gives
    // 1024. A connection type stored without its use flag counts as in use, but an explicit flag
    // of 0 wins and the type is still loaded. With neither, the type is 2 and unused. A password
    // of eight characters has nothing after its prefix and loads as empty; a ninth, only half of a
    // pair, still yields one character.
    const Case cases[] = {
        { "no LIST Options, no links value", nullptr, 0, nullptr, 0, nullptr, 1024, 0, 2, "" },
        { "Resolve Symbolic Links 0", "Resolve Symbolic Links", 0, nullptr, 0, nullptr, 0, 0, 2, "" },
        { "Resolve Symbolic Links 1", "Resolve Symbolic Links", 1, nullptr, 0, nullptr, 1024, 0, 2, "" },
        { "type without the use flag", "Data Connection Type", 1, nullptr, 0, nullptr, 1024, 1, 1, "" },
        { "type and use flag 0", "Data Connection Type", 1, "Use Data Connection Type", 0, nullptr, 1024, 0, 1, "" },
        { "password of 8 characters", nullptr, 0, nullptr, 0, "00000000", 1024, 0, 2, "" },
        { "password of 9 characters", nullptr, 0, nullptr, 0, "000000004", 1024, 0, 2, "@" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The key is made directly, because CreateSession would write the full set of values and
        // leave nothing missing. The loaded name must therefore come from the key itself.
        CKeyRegistryKey key = db.OpenKeyById(db.GetRootId()).CreateKey(c.name);
        ASSERT_TRUE(key.IsValid());
        if (c.intName1)
            key.SetIntValue(c.intName1, c.int1);
        if (c.intName2)
            key.SetIntValue(c.intName2, c.int2);
        if (c.password)
            key.SetStringValue("Password", c.password);
        SessionConfiguration r;
        db.LoadSession(key.GetId(), r);
        EXPECT_EQ(r.m_listOptions, c.listOptions);
        EXPECT_EQ(r.m_useDataConnectionType, c.useType);
        EXPECT_EQ(r.m_dataConnectionType, c.type);
        EXPECT_STREQ(r.m_password, c.loadedPassword);
        EXPECT_STREQ(r.m_name, c.name);
    }

    // "Disable Passwords" on the machine: a named login keeps no secrets, an anonymous one does.
    PredefRedirect machine(HKEY_LOCAL_MACHINE, "policy-" + m_company);
    // If the redirection failed, the test ends here, before the policy value is written.
    ASSERT_TRUE(machine.ok());
    machine.SetDword("Software\\Ostrand Works\\Quillon\\Global", "Disable Passwords", 1);
    EXPECT_EQ(IsPasswordSavingDisabled(), 1u);
    SessionConfiguration named = FullRecord("named");
    SessionConfiguration anonymous = FullRecord("anonymous");
    // FullRecord makes a named login, so this flag is the difference that matters between the two
    // records.
    anonymous.m_anonymous = 1;
    const DWORD namedId = db.CreateSession(db.GetRootId(), named, FALSE);
    const DWORD anonymousId = db.CreateSession(db.GetRootId(), anonymous, FALSE);
    SessionConfiguration r;
    db.LoadSession(namedId, r);
    EXPECT_STREQ(r.m_password, "");
    EXPECT_STREQ(r.m_account, "");
    // The starting "x" shows that the call really fills the string: the value exists and is empty,
    // so a withheld password is stored as empty text, not left out.
    CString stored = "x";
    EXPECT_TRUE(db.OpenKeyById(namedId).GetStringValue("Password", stored));
    EXPECT_STREQ(stored, "");
    db.LoadSession(anonymousId, r);
    EXPECT_STREQ(r.m_password, "pa55 word");
    EXPECT_STREQ(r.m_account, "acct");
}

TEST_F(SessionsTest, IteratorOrderSessionPathsAndSettingsInAllSessions)
{
    DWORD ids[5] = {};
    {
        SessionDatabase db;
        ASSERT_TRUE(db.IsUsable());
        const DWORD root = db.GetRootId();
        // Folders and sessions are created in mixed order, so the order found below cannot simply
        // be the order of creation.
        ids[0] = db.CreateSession(root, FullRecord("beta"), FALSE);
        ids[1] = db.CreateFolder(root, "Zeta", FALSE);
        ids[2] = db.CreateSession(root, FullRecord("Alpha"), FALSE);
        ids[3] = db.CreateFolder(root, "alpha folder", FALSE);
        ids[4] = db.CreateSession(ids[3], FullRecord("inner"), FALSE);
        for (DWORD id : ids)
            ASSERT_NE(id, 0u);

        std::vector<std::string> folders, sessions;
        // NextFolder passes over sessions and NextSession passes over folders, so each kind gets
        // its own iterator from the start. Neither goes into subfolders, which is why "inner" is
        // missing from the sessions below.
        SessionTreeIterator folderIt(db, root);
        SessionFolder folder;
        while (folderIt.NextFolder(folder))
            folders.push_back(std::string(folder.m_name));
        SessionTreeIterator sessionIt(db, root);
        SessionConfiguration session;
        while (sessionIt.NextSession(session))
            sessions.push_back(std::string(session.m_name));
        // Capital letters sort before small ones, so "Zeta" comes before "alpha folder"; an order
        // that ignored case would swap them.
        EXPECT_EQ(folders, (std::vector<std::string>{ "Zeta", "alpha folder" }));  // byte order
        EXPECT_EQ(sessions, (std::vector<std::string>{ "Alpha", "beta" }));

        // FullRecord stored 1 in these sessions, so reading 0 proves the change, and ids[4] shows
        // that it reaches a session inside a folder.
        db.SetIntValueInAllSessions("Use Data Connection Type", 0);
        for (DWORD id : { ids[0], ids[2], ids[4] }) {
            LONG value = 9;
            EXPECT_TRUE(db.OpenKeyById(id).GetIntValue("Use Data Connection Type", value));
            EXPECT_EQ(value, 0);
        }
        // Folders and the root are keys too, but must not receive a session value.
        for (DWORD id : { ids[1], ids[3], root }) {
            LONG value = 9;
            EXPECT_FALSE(db.OpenKeyById(id).GetIntValue("Use Data Connection Type", value)) << id;
        }
    }
    // A record's path is looked up in a database of its own (none may be open around it).
    SessionConfiguration inner;
    // The key id is enough: the path is built from the tree, so no other field has to be loaded.
    inner.m_keyId = ids[4];
    EXPECT_STREQ(inner.GetSessionPath(), "/alpha folder/inner");
    // A record that was never saved has no key, and its path is empty.
    SessionConfiguration unsaved;
    EXPECT_STREQ(unsaved.GetSessionPath(), "");
}
