// Runs Quillon's application object inside the test process: each test gets a fresh ClientApp
// under a throw-away company key (removed before and after), a session database in its own
// temporary folder, the start-up trace, and helpers to drive the main frame as a user would.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "client_app.h"
#include "framework/framework.h"
#include "main_frame.h"
#include "remote_document.h"
#include "resource.h"
#include "testing/message_pump.h"

namespace shelltest {

// Deletes a key and everything below it (HKEY_CURRENT_USER).
inline void DeleteTree(const std::string& path)
{
    ::RegDeleteTreeA(HKEY_CURRENT_USER, path.c_str());
    ::RegDeleteKeyA(HKEY_CURRENT_USER, path.c_str());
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
        m_company = "CfgTest-" + std::to_string(::GetCurrentProcessId()) + "-" + info->name();
        DeleteTree("Software\\" + m_company);
        char temp[MAX_PATH];
        ::GetTempPathA(sizeof temp, temp);
        m_folder = std::string(temp) + m_company;
        ::CreateDirectoryA(m_folder.c_str(), nullptr);
        // No Connect dialog at start-up, and the session database in the test's folder.
        SetDword("Global", "Connect Dialog on Startup", 0);
        SetString("Global", "Session Database Path", m_folder + "\\Quillon");
        m_arguments = { "Quillon.exe" };
    }

    void TearDown() override
    {
        if (m_app != nullptr)
            Exit();
        DeleteTree("Software\\" + m_company);
        RemoveFolder(m_folder);
        RemoteDocument::SetSessionHandler(m_previousHandler);
    }

    // A new application object with the test's seams (not started).
    ClientApp& MakeApp()
    {
        m_app = new ClientApp("Quillon");
        m_app->m_companyKey = m_company.c_str();
        m_app->m_trace = [this](const char* step) { m_trace.push_back(step); };
        m_app->m_arguments = [this](int& argc, char**& argv) {
            m_argv.clear();
            for (std::string& argument : m_arguments)
                m_argv.push_back(&argument[0]);
            argc = static_cast<int>(m_argv.size());
            argv = m_argv.data();
        };
        return *m_app;
    }

    // Starts the application; the main frame is then at hand.
    BOOL Start()
    {
        if (m_app == nullptr)
            MakeApp();
        const BOOL started = m_app->InitInstance();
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
        if (m_app->m_pMainWnd != nullptr && m_app->m_pMainWnd->GetSafeHwnd() != nullptr) {
            m_app->CloseAllDocuments(FALSE);
            m_app->m_pMainWnd->DestroyWindow();
        }
        testenv::pump_idle();
        const int code = m_app->ExitInstance();
        delete m_app;
        m_app = nullptr;
        m_main = nullptr;
        testenv::take_messages(nullptr, WM_QUIT, WM_QUIT);
        return code;
    }

    void Command(UINT id) { m_main->SendMessage(WM_COMMAND, id, 0); }

    // --- Registry below Software\<company>\Quillon ------------------------------------------
    std::string KeyPath(const std::string& section) const
    {
        return "Software\\" + m_company + "\\Quillon" + (section.empty() ? "" : "\\" + section);
    }
    void SetString(const std::string& section, const char* name, const std::string& value, DWORD type = REG_SZ)
    {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_CURRENT_USER, KeyPath(section).c_str(), 0, nullptr, 0,
                                                   KEY_ALL_ACCESS, nullptr, &key, nullptr));
        ::RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                         static_cast<DWORD>(value.size() + 1));
        ::RegCloseKey(key);
    }
    void SetDword(const std::string& section, const char* name, DWORD value)
    {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_CURRENT_USER, KeyPath(section).c_str(), 0, nullptr, 0,
                                                   KEY_ALL_ACCESS, nullptr, &key, nullptr));
        ::RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        ::RegCloseKey(key);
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

    static void RemoveFolder(const std::string& folder)
    {
        WIN32_FIND_DATAA data;
        HANDLE find = ::FindFirstFileA((folder + "\\*").c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::string name = data.cFileName;
                if (name == "." || name == "..")
                    continue;
                const std::string path = folder + "\\" + name;
                if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    RemoveFolder(path);
                else
                    ::DeleteFileA(path.c_str());
            } while (::FindNextFileA(find, &data));
            ::FindClose(find);
        }
        ::RemoveDirectoryA(folder.c_str());
    }

    std::string m_company;
    std::string m_folder;
    std::vector<std::string> m_trace;
    std::vector<std::string> m_arguments;
    std::vector<char*> m_argv;
    ClientApp* m_app = nullptr;
    KeepingSessionHandler m_keepingHandler;
    RemoteSessionHandler* m_previousHandler = nullptr;
    MainFrame* m_main = nullptr;
};

}  // namespace shelltest
