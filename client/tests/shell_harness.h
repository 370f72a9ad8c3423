// Runs Quillon's application object inside the test process: each test gets a fresh ClientApp
// under a throw-away company key (removed before and after), a session database in its own
// temporary folder, the start-up trace, and helpers to drive the main frame as a user would.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "client_app.h"
#include "framework/framework.h"
#include "main_frame.h"
#include "remote_document.h"
#include "resource.h"
#include "testing/message_pump.h"
#include "../../testing/quillon_app.h"

namespace shelltest {

// Deletes a key and everything below it (HKEY_CURRENT_USER).
inline void DeleteTree(const std::string& path)
{
    testenv::QuillonApp::DeleteKey(path);
}

// The text on the clipboard ("" without one).
inline std::string ClipboardText()
{
    std::string text;
    if (!::OpenClipboard(nullptr))
        return text;
    if (HANDLE data = ::GetClipboardData(CF_TEXT)) {
        if (const char* chars = static_cast<const char*>(::GlobalLock(data))) {
            text = chars;
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
    return text;
}

// Remote windows of the shell's tests open without connecting: the document keeps what it was
// given (a session's path, a Quick Connect session, a URL that splits as an FTP address) and
// takes its title from it. Tests of the connection remove it (RemoteDocument::SetSessionHandler).
class KeepingSessionHandler : public RemoteSessionHandler
{
public:
    BOOL OpenSession(RemoteDocument& document, LPCSTR sessionPath) override
    {
        document.m_sessionPath = sessionPath;
        const CString path(sessionPath);
        document.SetTitle(path.Mid(path.ReverseFind('/') + 1));
        return TRUE;
    }
    BOOL LoadSession(RemoteDocument& document, const SessionConfiguration& session) override
    {
        document.SetTitle(session.m_hostAddress);
        return TRUE;
    }
    BOOL OpenUrl(RemoteDocument& document, LPCSTR url) override
    {
        DWORD scheme = 0;
        CString host, path, user, password;
        WORD port = 0;
        int transferType = -1;
        if (!ParseFtpUrl(url, scheme, host, port, path, user, password, transferType) || host.IsEmpty())
            return FALSE;
        document.m_url = url;
        document.SetTitle(host);
        return TRUE;
    }
};

class ShellTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previousHandler = RemoteDocument::SetSessionHandler(&m_keepingHandler);
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_quillon = std::make_unique<testenv::QuillonApp>("CfgTest-" + std::to_string(::GetCurrentProcessId()) + "-" +
                                                          info->name());
        m_company = m_quillon->Company();
        m_folder = m_quillon->Folder();
        m_arguments = { "Quillon.exe" };
    }

    void TearDown() override
    {
        if (m_app != nullptr)
            Exit();
        m_quillon.reset();
        RemoteDocument::SetSessionHandler(m_previousHandler);
    }

    // A new application object with the test's seams (not started).
    ClientApp& MakeApp()
    {
        m_app = &m_quillon->Make();
        m_app->m_trace = [this](const char* step) { m_trace.push_back(step); };
        return *m_app;
    }

    // Starts the application; the main frame is then at hand.
    BOOL Start()
    {
        if (m_app == nullptr)
            MakeApp();
        m_quillon->Arguments() = m_arguments;
        const BOOL started = m_quillon->Start();
        m_main = dynamic_cast<MainFrame*>(m_app->m_pMainWnd);
        testenv::pump_idle();
        Idle();
        return started;
    }

    // One idle pass of the application's loop.
    void Idle()
    {
        for (LONG count = 0; m_app->OnIdle(count) && count < 10; ++count) {
        }
    }

    // Closes what is open, runs the exit steps and deletes the application object.
    int Exit()
    {
        const int code = m_quillon->Exit();
        m_app = nullptr;
        m_main = nullptr;
        return code;
    }

    void Command(UINT id) { m_main->SendMessage(WM_COMMAND, id, 0); }

    // --- Registry below Software\<company>\Quillon ------------------------------------------
    std::string KeyPath(const std::string& section) const { return m_quillon->Key(section); }
    void SetString(const std::string& section, const char* name, const std::string& value, DWORD type = REG_SZ)
    {
        ASSERT_TRUE(m_quillon->SetString(section, name, value, type)) << KeyPath(section) << " " << name;
    }
    void SetDword(const std::string& section, const char* name, DWORD value)
    {
        ASSERT_TRUE(m_quillon->SetDword(section, name, value)) << KeyPath(section) << " " << name;
    }
    bool GetString(const std::string& section, const char* name, std::string& value) const
    {
        char buffer[4096] = "";
        DWORD size = sizeof buffer - 1;
        DWORD type = 0;
        if (::RegGetValueA(HKEY_CURRENT_USER, KeyPath(section).c_str(), name, RRF_RT_ANY, &type, buffer, &size) !=
            ERROR_SUCCESS)
            return false;
        value.assign(buffer, type == REG_SZ && size > 0 ? size - 1 : size);
        return true;
    }
    bool GetDword(const std::string& section, const char* name, DWORD& value) const
    {
        DWORD size = sizeof value;
        return ::RegGetValueA(HKEY_CURRENT_USER, KeyPath(section).c_str(), name, RRF_RT_REG_DWORD, nullptr, &value,
                              &size) == ERROR_SUCCESS;
    }
    bool ValueExists(const std::string& section, const char* name) const
    {
        return ::RegGetValueA(HKEY_CURRENT_USER, KeyPath(section).c_str(), name, RRF_RT_ANY, nullptr, nullptr,
                              nullptr) == ERROR_SUCCESS;
    }

    static void RemoveFolder(const std::string& folder) { testenv::QuillonApp::RemoveFolder(folder); }

    std::string m_company;
    std::string m_folder;
    std::vector<std::string> m_trace;
    // The command line Start() gives the application (the program's name first).
    std::vector<std::string> m_arguments;
    std::unique_ptr<testenv::QuillonApp> m_quillon;
    ClientApp* m_app = nullptr;
    KeepingSessionHandler m_keepingHandler;
    RemoteSessionHandler* m_previousHandler = nullptr;
    MainFrame* m_main = nullptr;
};

}  // namespace shelltest
