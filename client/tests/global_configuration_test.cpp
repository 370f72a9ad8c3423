// The Global Configuration command: a changed "Data Connection Type" asks the PASV question and
// Yes makes every saved session of a real database follow the global setting; a changed "Keep
// Alive" re-evaluates the timer; every open document hears of the change.
#include <gtest/gtest.h>

#include "config/global_configuration.h"
#include "config/session_database.h"
#include "file_system_document.h"
#include "framework/prompt_hook.h"
#include "shell_harness.h"
#include "testing/dialog_driver.h"
#include "testing/dialog_driver_prompts.h"

using shelltest::ShellTest;

namespace {

// The "Use Data Connection Type" value of each session, by path.
std::vector<std::pair<std::string, LONG>> UseValues()
{
    std::vector<std::pair<std::string, LONG>> values;
    SessionDatabase database;
    for (const char* path : { "/Work/Alpha", "/Work/Beta", "/Top" }) {
        const DWORD key = database.FindItem(path);
        SessionConfiguration session(0);
        database.LoadSession(key, session);
        values.emplace_back(path, session.m_useDataConnectionType);
    }
    return values;
}

}  // namespace

TEST_F(ShellTest, GlobalConfigurationChangesReachSessionsTimerAndDocuments)
{
    ASSERT_TRUE(Start());
    {
        SessionDatabase database;
        const DWORD work = database.CreateFolder(database.GetRootId(), "Work", FALSE);
        const struct
        {
            DWORD parent;
            const char* name;
        } sessions[] = { { work, "Alpha" }, { work, "Beta" }, { database.GetRootId(), "Top" } };
        for (const auto& s : sessions) {
            SessionConfiguration session(0);
            session.m_name = s.name;
            session.m_hostAddress = "host.example";
            session.m_useDataConnectionType = 1;
            ASSERT_NE(database.CreateSession(s.parent, session, FALSE), 0u);
        }
    }
    auto* document = dynamic_cast<FileSystemDocument*>(m_app->OpenDocumentFile("/Work/Alpha"));
    ASSERT_NE(document, nullptr);
    GlobalConfiguration* config = m_app->GetGlobalConfiguration();
    ASSERT_EQ(config->m_keepAlive.m_value, 0);
    m_app->WatchLocalFolder(nullptr);  // the local window's watch would keep the timer
    Idle();
    EXPECT_EQ(m_app->GetTimerId(), 0u) << "keep-alive off: no timer";

    for (int answer : { IDNO, IDYES }) {
        SCOPED_TRACE(answer);
        const int before = config->m_dataConnectionType.m_value;
        DriverPrompts prompts;
        testenv::DialogDriver driver;
        driver.WaitDialog("Global Configuration")
            .SelectTab(4)
            .WaitPage(IDD_GLOBAL_ADVANCED)
            .Click(IDC_ADV_PASV)
            .SetCheck(IDC_ADV_KEEP_ALIVE, answer == IDYES ? BST_CHECKED : BST_UNCHECKED)
            .Click(IDOK)
            .ExpectPrompt("Would you like to change all session profiles to use the new, global, PASV setting?", answer);
        driver.Run([&] {
            Command(ID_OPTIONS_GLOBAL_CONFIG);
            return 0;
        });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        EXPECT_NE(config->m_dataConnectionType.m_value, before);
        const LONG expected = answer == IDYES ? 0 : 1;
        for (const auto& [path, value] : UseValues())
            EXPECT_EQ(value, expected) << path;
    }
    // Keep-alive on with a remote window open: the timer runs.
    EXPECT_EQ(config->m_keepAlive.m_value, 1);
    EXPECT_NE(m_app->GetTimerId(), 0u);
    EXPECT_EQ(document->GetSettingsChangeCount(), 2);
}
