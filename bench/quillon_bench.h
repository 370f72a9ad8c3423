// What the benchmarks that run Quillon's windows share: the application started inside the
// benchmark as the program starts it, and the loopback server's account.
#pragma once

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "client/client_app.h"
#include "config/session_configuration.h"
#include "framework/prompt_hook.h"
#include "../testing/quillon_app.h"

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

// Quillon's application object as the client's tests run it (testing/quillon_app.h), with the
// temporary folder also the current folder (the record engine writes its status log there).
// Message boxes are printed and answered OK, so none stops a run. Set further values under
// GlobalKey() before Start(); Stop() (or the destructor) closes every window and removes the key
// and the folder.
class QuillonInstance
{
public:
    QuillonInstance()
        // Wine reuses process ids: the tick count keeps an earlier run's keys apart.
        : m_quillon(new testenv::QuillonApp("CfgBench-" + std::to_string(::GetCurrentProcessId()) + "-" +
                                            std::to_string(::GetTickCount64())))
    {
        ::SetCurrentDirectoryA(m_quillon->Folder().c_str());
        SetPromptHandler([](const PromptRequest& request) {
            std::fprintf(stderr, "box: %s\n", static_cast<LPCSTR>(request.text));
            return IDOK;
        });
    }
    ~QuillonInstance() { Stop(); }
    QuillonInstance(const QuillonInstance&) = delete;
    QuillonInstance& operator=(const QuillonInstance&) = delete;

    std::string GlobalKey() const { return m_quillon->Key("Global"); }
    // The temporary folder: the session database is its Quillon folder.
    const std::string& WorkFolder() const { return m_quillon->Folder(); }

    // Starts the application with no command-line arguments; null when its start-up failed.
    ClientApp* Start() { return m_quillon->Start() ? m_quillon->App() : nullptr; }

    void Stop()
    {
        if (m_quillon == nullptr)
            return;
        if (m_quillon->App() != nullptr)
            m_quillon->Exit();
        SetPromptHandler(nullptr);
        // The folder is removed with the rest: leave it first.
        char temp[MAX_PATH];
        ::GetTempPathA(sizeof temp, temp);
        ::SetCurrentDirectoryA(temp);
        m_quillon.reset();
    }

private:
    std::unique_ptr<testenv::QuillonApp> m_quillon;
};

}  // namespace benchutil
