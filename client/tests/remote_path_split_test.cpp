// A typed remote path (Manual Download) is split into folder and name by the server's own path
// syntax, not at its last "/".
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "ftp/ops/connection_session.h"
#include "remote_document.h"
#include "scripted_connection.h"
#include "shell_harness.h"

using shelltest::ScriptedConnectionTest;

namespace {

// Runs a table of typed paths through one quick-connect document. Each row first gives the
// session's dialect a system type and a working directory, then checks the result, folder and name
// from SplitRemotePath.
class RemotePathSplitTest : public ScriptedConnectionTest
{
};

}  // namespace

TEST_F(RemotePathSplitTest, TypedPathsSplitByTheServersSyntax)
{
    ASSERT_TRUE(Start());
    auto* document = dynamic_cast<RemoteDocument*>(m_app->OpenQuickConnectWindow(QuickSession()));
    ASSERT_NE(document, nullptr);
    ConnectionSession* session = document->GetSession();
    ASSERT_NE(session, nullptr);
    struct Case
    {
        int system;
        const char* pwd;  // settles the path syntax
        const char* typed;
        bool ok;
        const char* folder;
        const char* name;
    };
    // A bare "a.txt" leaves the folder empty, while "/a.txt" keeps the root. The VMS version ";1"
    // stays with the name. The MVS row splits after "USER.", not at the last dot: the folder is
    // quoted again, the name carries no quotes.
    const Case cases[] = {
        { SystemType::Unix, "/", "/pub/a.txt", true, "/pub", "a.txt" },
        { SystemType::Unix, "/", "/a.txt", true, "/", "a.txt" },
        { SystemType::Unix, "/", "a.txt", true, "", "a.txt" },
        { SystemType::Vms, "DISK$USER:[HOME]", "DISK$USER:[HOME.SUB]FILE.TXT;1", true, "DISK$USER:[HOME.SUB]", "FILE.TXT;1" },
        { SystemType::WindowsNT, "C:\\", "C:\\data\\b.bin", true, "C:\\data", "b.bin" },
        { SystemType::Mvs, "'USER.'", "'USER.DATA.SET'", true, "'USER.'", "DATA.SET" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The dialect outlives the row, so both calls repeat; otherwise a path would be split
        // under the previous row's settings.
        session->m_dialect.SetSystemType(c.system);
        session->m_dialect.DetectPathSyntax(c.pwd);
        CString folder, name;
        EXPECT_EQ(document->SplitRemotePath(c.typed, folder, name) != FALSE, c.ok);
        EXPECT_EQ(std::string(folder), c.folder);
        EXPECT_EQ(std::string(name), c.name);
    }
}
