// What the benchmarks that run Quillon's windows share: the application started inside the
// benchmark as the program starts it, and the loopback server's account.
#pragma once

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "client/client_app.h"
#include "config/session_configuration.h"
#include "framework/prompt_hook.h"

#include "bench_util.h"

namespace benchutil {

// The account of the benchmarks' vsftpd (quillftp / quillpass) at address:port, asked for no
// user name or password.
inline void SetBenchAccount(SessionConfiguration& config, const char* address, const char* port)
{
    config.m_hostAddress = address;
    config.m_useSpecifiedHostPort = 1;
    config.m_hostPort = std::atoi(port);
    config.m_userName = "quillftp";
    config.m_password = "quillpass";
    config.m_promptForUserName = 0;
    config.m_promptForPassword = 0;
}

// Quillon's application object under a throw-away company key, with no Connect dialog at
// start-up and its session database in a temporary folder (also the current folder: the record
// engine writes its status log there). Message boxes are printed and answered OK, so none stops
// a run. Set further values under GlobalKey() before Start(); Stop() (or the destructor) closes
// every window and removes the key.
class QuillonInstance
{
public:
    QuillonInstance()
    {
        char temp[MAX_PATH];
        ::GetTempPathA(MAX_PATH, temp);
        // Wine reuses process ids: the tick count keeps an earlier run's keys apart.
        m_company = "CfgBench-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(::GetTickCount64());
        m_work = std::string(temp) + m_company;
        ::CreateDirectoryA(m_work.c_str(), nullptr);
        ::SetCurrentDirectoryA(m_work.c_str());
        SetDword(GlobalKey(), "Connect Dialog on Startup", 0);
        SetValue(GlobalKey(), "Session Database Path", m_work + "\\Quillon");
        SetPromptHandler([](const PromptRequest& request) {
            std::fprintf(stderr, "box: %s\n", static_cast<LPCSTR>(request.text));
            return IDOK;
        });
    }
    ~QuillonInstance() { Stop(); }
    QuillonInstance(const QuillonInstance&) = delete;
    QuillonInstance& operator=(const QuillonInstance&) = delete;

    std::string GlobalKey() const { return "Software\\" + m_company + "\\Quillon\\Global"; }
    // The temporary folder: the session database is its Quillon folder.
    const std::string& WorkFolder() const { return m_work; }

    // Starts the application with no command-line arguments; null when its start-up failed.
    ClientApp* Start()
    {
        m_app = new ClientApp("Quillon");
        m_app->m_companyKey = m_company.c_str();
        m_app->m_arguments = [](int& count, char**& values) {
            static char program[] = "Quillon.exe";
            static char* arguments[] = { program, nullptr };
            count = 1;
            values = arguments;
        };
        return m_app->InitInstance() ? m_app : nullptr;
    }

    void Stop()
    {
        if (m_app != nullptr) {
            if (m_app->m_pMainWnd != nullptr && m_app->m_pMainWnd->GetSafeHwnd() != nullptr) {
                m_app->CloseAllDocuments(FALSE);
                m_app->m_pMainWnd->DestroyWindow();
            }
            Pump();
            m_app->ExitInstance();
            delete m_app;
            m_app = nullptr;
        }
        SetPromptHandler(nullptr);
        ::RegDeleteTreeA(HKEY_CURRENT_USER, ("Software\\" + m_company).c_str());
        ::RegDeleteKeyA(HKEY_CURRENT_USER, ("Software\\" + m_company).c_str());
    }

private:
    std::string m_company;
    std::string m_work;
    ClientApp* m_app = nullptr;
};

}  // namespace benchutil
