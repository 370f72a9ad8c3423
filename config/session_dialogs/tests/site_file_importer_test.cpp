// Site-file import into a real session database, from fixtures the tests write: WS_FTP profile
// text, and CuteFTP byte streams made by a small writer after the files' layout.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "database_fixture.h"
#include "testing/dialog_driver_prompts.h"
#include "site_file_importer.h"

namespace {

void WriteFile(const std::string& path, const std::string& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f) << path;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

// Writes CuteFTP streams: little-endian words, strings with one length byte.
class CuteWriter
{
public:
    CuteWriter& Word(unsigned value)
    {
        m_bytes += static_cast<char>(value & 0xFF);
        m_bytes += static_cast<char>((value >> 8) & 0xFF);
        return *this;
    }
    CuteWriter& Words(int count)
    {
        for (int i = 0; i < count; ++i)
            Word(0x7777);
        return *this;
    }
    CuteWriter& String(const std::string& text)
    {
        m_bytes += static_cast<char>(text.size());
        m_bytes += text;
        return *this;
    }
    CuteWriter& Raw(const std::string& bytes)
    {
        m_bytes += bytes;
        return *this;
    }
    CuteWriter& Header(unsigned count, const std::string& className)
    {
        return Word(count).Words(2).Word(static_cast<unsigned>(className.size())).Raw(className);
    }
    CuteWriter& HostClass(const std::string& name = "CHostRec")
    {
        return Words(2).Word(static_cast<unsigned>(name.size())).Raw(name);
    }
    struct Site
    {
        std::string name, host, user, password, remote, local, description;
        unsigned folder = 0, port = 21, caseMode = 0;
    };
    CuteWriter& Sites(const std::vector<Site>& sites)
    {
        bool first = true;
        for (const Site& s : sites) {
            if (!first)
                Word(0x8001);
            first = false;
            String(s.name).String(s.host).String(s.user).String(s.password).String(s.remote).String(s.local);
            String(s.description).Words(2).Word(s.folder).Words(1).Word(s.port).Words(10);
            String("ignored").String("").Words(1).Word(s.caseMode).Words(1);
        }
        return *this;
    }
    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

class ImporterTest : public DatabaseTest
{
protected:
    std::string File(const std::string& name) { return m_folder + "\\" + name; }
    int Import(DWORD parent, const std::string& path)
    {
        SessionDatabase db;
        SiteFileImporter importer;
        const int result = importer.Import(db, parent == 0 ? db.GetRootId() : parent, path.c_str());
        m_errorText = static_cast<LPCSTR>(importer.m_errorText);
        return result;
    }
    std::string m_errorText;
};

}  // namespace

// A WS_FTP file: "_config_" and "FIREWALL" skipped, an anonymous site given the file's mail
// address, a named site with its account and directories, one without UID, a name with "/",
// a folder file named relative to the importing file, and a folder that names the file being
// read (left empty rather than read again).
TEST_F(ImporterTest, WsFtpSitesAndFolders)
{
    WriteFile(File("sites.ini"),
              "[_config_]\r\nMAILADDR=me@example.org\r\n"
              "[FIREWALL]\r\nHOST=firewall.example\r\n"
              "[Anon Site]\r\nHOST=ftp.anon.example\r\nUID=Anonymous\r\nDIR=/pub\r\n"
              "[Named Site]\r\nHOST=named.example\r\nUID=bob\r\nPWD=stored\r\nACT=acct1\r\nrdir0=/r0\r\nDIR=/d\r\n"
              "LOCDIR=C:\\local\r\nCOMMENT=the comment\r\n"
              "[No Uid]\r\nHOST=nouid.example\r\nACT=ignored\r\n"
              "[a/b]\r\nHOST=slash.example\r\n"
              "[Sub Folder]\r\nFILENAME=sub.ini\r\n"
              "[Loop]\r\nFILENAME=SITES.INI\r\n");
    WriteFile(File("sub.ini"), "[Deep]\r\nHOST=deep.example\r\nrdir0=/only-r0\r\n");

    // Imported from another current folder: the relative name is found beside the file.
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    SetCurrentDirectoryA(temp);
    const int result = Import(0, File("sites.ini"));
    SetCurrentDirectoryA(m_folder.c_str());
    ASSERT_EQ(0, result);

    const std::vector<std::string> expected = { "/Loop/", "/Sub Folder/", "/Sub Folder/Deep", "/Anon Site",
                                                "/Named Site", "/No Uid", "/a_b" };
    EXPECT_EQ(expected, Tree());

    SessionConfiguration anon = Load("/Anon Site");
    EXPECT_STREQ("ftp.anon.example", anon.m_hostAddress);
    EXPECT_STREQ("Anonymous", anon.m_userName);
    EXPECT_STREQ("me@example.org", anon.m_password);
    EXPECT_EQ(0, anon.m_promptForUserName);
    EXPECT_EQ(0, anon.m_promptForPassword);
    EXPECT_STREQ("/pub", anon.m_initialDirectory);
    EXPECT_EQ(1, anon.m_useInitialDirectory);

    SessionConfiguration named = Load("/Named Site");
    EXPECT_STREQ("bob", named.m_userName);
    EXPECT_STREQ("", named.m_password) << "the stored password is not taken";
    EXPECT_STREQ("acct1", named.m_account);
    EXPECT_STREQ("/d", named.m_initialDirectory) << "DIR wins over rdir0";
    EXPECT_STREQ("C:\\local", named.m_initialLocalDirectory);
    EXPECT_STREQ("the comment", named.m_description);
    EXPECT_EQ(0, named.m_promptForUserName);
    EXPECT_EQ(1, named.m_promptForPassword);
    EXPECT_EQ(1, named.m_promptForAccount);

    SessionConfiguration noUid = Load("/No Uid");
    EXPECT_STREQ("", noUid.m_userName);
    EXPECT_STREQ("", noUid.m_account);
    EXPECT_EQ(1, noUid.m_promptForUserName);
    EXPECT_EQ(0, noUid.m_useInitialDirectory);

    EXPECT_STREQ("/only-r0", Load("/Sub Folder/Deep").m_initialDirectory);
}

// Without a mail address an anonymous site keeps asking for its password; a file of only
// "_config_" and "FIREWALL" imports nothing; other extensions are refused by name.
TEST_F(ImporterTest, WsFtpEdgesAndExtensions)
{
    WriteFile(File("only.ini"), "[_CONFIG_]\r\nMAILADDR=x@y\r\n[firewall]\r\nHOST=fw\r\n");
    EXPECT_EQ(0, Import(0, File("only.ini")));
    EXPECT_TRUE(Tree().empty());

    WriteFile(File("anon.ini"), "[Site]\r\nHOST=h\r\nUID=anonymous\r\n");
    EXPECT_EQ(0, Import(0, File("anon.ini")));
    EXPECT_EQ(1, Load("/Site").m_promptForPassword);

    ScriptedPrompts boxes({ IDOK });
    EXPECT_EQ(3, Import(0, File("sites.txt")));
    ASSERT_EQ(1u, boxes.requests().size());
    EXPECT_STREQ("ERROR: Unrecognized session file extension: txt", boxes.requests()[0].text);
}

// A site whose name is taken in the folder ends the import with 1; what came before stays.
TEST_F(ImporterTest, WsFtpFailedCreateEndsWithOne)
{
    WriteFile(File("clash.ini"), "[First]\r\nHOST=a\r\n[Taken]\r\nHOST=b\r\n[Later]\r\nHOST=c\r\n");
    MakeSession(0, "Taken");
    ScriptedPrompts boxes({ IDOK }, IDOK);
    EXPECT_EQ(1, Import(0, File("clash.ini")));
    EXPECT_NE(0u, Find("/First"));
    EXPECT_EQ(0u, Find("/Later"));
}

// tree.dat: nested folders by parent index, ports 21 and 2121, an anonymous site given the
// address from cuteftp.ini, unnamed items numbered, a parent index beyond the records and a site
// folder index beyond the folders landing in the caller's folder.
TEST_F(ImporterTest, CuteFtpTreeDat)
{
    WriteFile(File("cuteftp.ini"), "[CuteFTP]\r\nMailAddr=cute@example.org\r\n");
    CuteWriter w;
    w.Header(5, "TreeItem").Raw(std::string(17, 'x'));
    // Records 1-4 (0 is the top folder): Outer under the top, Inner under Outer, an unnamed one,
    // and one whose parent does not exist.
    w.String(" Outer ").Words(1).Word(0).Words(6);
    w.String("Inner/x").Words(1).Word(1).Words(6);
    w.String("").Words(1).Word(0).Words(6);
    w.String("Stray").Words(1).Word(40).Words(6);
    w.HostClass();
    w.Sites({
        { "Plain", "plain.example", "", "", "/pub", "C:\\dl", "desc", 0, 21, 1 },
        { "Deep", "deep.example", "joe", "pw", "", "", "", 2, 2121, 7 },
        { "", "unnamed.example", "u", "", "", "", "", 1, 21, 2 },
        { "Lost", "lost.example", "", "", "", "", "", 99, 21, 0 },
    });
    const DWORD target = MakeFolder(0, "Imported");
    WriteFile(File("tree.dat"), w.bytes());
    ASSERT_EQ(0, Import(target, File("TREE.DAT")));

    const std::vector<std::string> expected = {
        "/Imported/",         "/Imported/Outer/",     "/Imported/Outer/Inner_x/", "/Imported/Outer/Inner_x/Deep",
        "/Imported/Outer/Unknown_2", "/Imported/Stray/", "/Imported/Unknown_1/",    "/Imported/Lost",
        "/Imported/Plain",
    };
    EXPECT_EQ(expected, Tree());

    SessionConfiguration plain = Load("/Imported/Plain");
    EXPECT_EQ(1, plain.m_anonymous);
    EXPECT_STREQ("anonymous", plain.m_userName);
    EXPECT_STREQ("cute@example.org", plain.m_password);
    EXPECT_EQ(0, plain.m_promptForUserName);
    EXPECT_EQ(0, plain.m_promptForPassword);
    EXPECT_EQ(0, plain.m_promptForAccount);
    EXPECT_EQ(21, plain.m_hostPort);
    EXPECT_EQ(0, plain.m_useSpecifiedHostPort);
    EXPECT_STREQ("/pub", plain.m_initialDirectory);
    EXPECT_EQ(1, plain.m_useInitialDirectory);
    EXPECT_STREQ("C:\\dl", plain.m_initialLocalDirectory);
    EXPECT_STREQ("desc", plain.m_description);
    EXPECT_EQ(1, plain.m_fileSystemCase);

    SessionConfiguration deep = Load("/Imported/Outer/Inner_x/Deep");
    EXPECT_EQ(0, deep.m_anonymous);
    EXPECT_STREQ("joe", deep.m_userName);
    EXPECT_STREQ("pw", deep.m_password);
    // A named site is asked for its login as a new session is: only the account is settled.
    EXPECT_EQ(1, deep.m_promptForUserName);
    EXPECT_EQ(1, deep.m_promptForPassword);
    EXPECT_EQ(0, deep.m_promptForAccount);
    EXPECT_EQ(2121, deep.m_hostPort);
    EXPECT_EQ(1, deep.m_useSpecifiedHostPort);
    EXPECT_EQ(0, deep.m_fileSystemCase) << "case mode 7 is unknown";
    EXPECT_EQ(2, Load("/Imported/Outer/Unknown_2").m_fileSystemCase);
}

// smdata.dat: folders created parents first, a parent loop and a parent beyond the records
// under the caller's folder, sites without a host skipped; a file over 32768 bytes is read whole.
TEST_F(ImporterTest, CuteFtpSmdataDat)
{
    CuteWriter w;
    w.Header(5, "CFolderRec");
    // 0 "Child" under 1, 1 "Parent" without a parent, 2 and 3 a loop, 4 "Empty" unnamed-free.
    w.String("Child").Words(2).Word(1).Words(2);
    w.String("Parent").Words(2).Word(0xFFFF).Words(2);
    w.String("LoopA").Words(2).Word(3).Words(2);
    w.String("LoopB").Words(2).Word(2).Words(2);
    w.String("Solo").Words(2).Word(500).Words(2);
    w.HostClass();
    std::vector<CuteWriter::Site> sites = {
        { "In Child", "child.example", "", "", "", "", "", 0, 21, 0 },
        { "No Host", "", "", "", "", "", "", 1, 21, 0 },
        { "In LoopB", "loop.example", "", "", "", "", "", 3, 2121, 0 },
    };
    // Enough sites to pass 32768 bytes.
    for (int i = 0; i < 300; ++i)
        sites.push_back({ "Bulk " + std::to_string(i), "bulk.example", "", "", std::string(60, 'd'), "", "", 4, 21, 0 });
    w.Sites(sites);
    ASSERT_GT(w.bytes().size(), 32768u);
    WriteFile(File("smdata.dat"), w.bytes());
    ASSERT_EQ(0, Import(0, File("smdata.dat")));

    EXPECT_NE(0u, Find("/Parent/Child/In Child"));
    EXPECT_EQ(0u, Find("/Parent/No Host"));
    // The loop is broken where it closes: one of the pair sits under the caller's folder.
    const bool loopUnderRoot = Find("/LoopA/LoopB/In LoopB") != 0 || Find("/LoopB/LoopA") != 0;
    EXPECT_TRUE(loopUnderRoot);
    EXPECT_NE(0u, Find("/Solo/Bulk 299"));
}

// Wrong class names, a truncated record and an unknown file name give 3 with their messages;
// a missing file gives 2 and the error text.
TEST_F(ImporterTest, CuteFtpRefusals)
{
    struct Case
    {
        const char* name;
        std::string file;
        std::string bytes;
        int result;
        const char* message;
    };
    CuteWriter wrongFirst;
    wrongFirst.Header(1, "TreeItemX").Raw(std::string(17, 'x')).HostClass().Sites({ { "S", "h" } });
    CuteWriter wrongSecond;
    wrongSecond.Header(0, "CFolderRec").HostClass("CHostRecord").Sites({ { "S", "h" } });
    CuteWriter truncated;
    truncated.Header(0, "CFolderRec").HostClass().Sites({ { "Whole", "whole.example" } });
    std::string cut = truncated.bytes();
    CuteWriter more;
    more.Sites({ { "A", "a" }, { "Cut", "cut.example" } });
    cut += more.bytes().substr(0, more.bytes().size() - 5).substr(0);  // a second site record cut short
    CuteWriter hugeLength;
    hugeLength.Header(2, "CFolderRec").String("F").Words(2);  // a folder record that ends early

    const Case cases[] = {
        { "wrong first class", "tree.dat", wrongFirst.bytes(), 3, "CuteFTP file in incorrect format" },
        { "wrong host class", "smdata.dat", wrongSecond.bytes(), 3, "CuteFTP file in incorrect format" },
        { "truncated site", "smdata.dat", cut, 3, "CuteFTP file in incorrect format" },
        { "truncated folder", "smdata.dat", hugeLength.bytes(), 3, "CuteFTP file in incorrect format" },
        { "unknown name", "other.dat", wrongFirst.bytes(), 3, "ERROR: Unrecognized CuteFTP session file: " },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = m_folder + "\\" + std::to_string(&c - cases);
        CreateDirectoryA(folder.c_str(), nullptr);
        WriteFile(folder + "\\" + c.file, c.bytes);
        ScriptedPrompts boxes({ IDOK });
        EXPECT_EQ(c.result, Import(0, folder + "\\" + c.file));
        ASSERT_EQ(1u, boxes.requests().size());
        EXPECT_NE(std::string::npos, std::string(boxes.requests()[0].text).find(c.message));
    }
    EXPECT_TRUE(Tree().empty());

    EXPECT_EQ(2, Import(0, File("missing\\tree.dat")));
    EXPECT_EQ("Could not open the identity file (" + File("missing\\tree.dat") + ").", m_errorText);
}
