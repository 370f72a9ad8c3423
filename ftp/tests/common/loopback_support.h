// What every harness of the FTP network tests needs: a bounded message pump, and the port files
// the loopback server fixtures write.
#pragma once

#include <windows.h>

#include <fstream>
#include <functional>
#include <string>

namespace loopback {

// Dispatches the thread's messages until done() holds or the limit passes (a safety bound so
// that a broken engine fails the test instead of hanging it). True when done() held.
inline bool PumpUntil(const std::function<bool()> &done, DWORD limitMs = 15000)
{
    ULONGLONG end = GetTickCount64() + limitMs;
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            if (done())
                return true;
        }
        if (done())
            return true;
        ULONGLONG now = GetTickCount64();
        if (now >= end)
            return false;
        DWORD wait = static_cast<DWORD>(end - now);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, wait < 50 ? wait : 50, QS_ALLINPUT);
    }
}

// Pumps for a while without a goal: lets stray notifications arrive.
inline void PumpFor(DWORD ms)
{
    PumpUntil([] { return false; }, ms);
}

// The port in a server's port file; 0 when unknown.
inline int PortInFile(const std::string &path)
{
    std::ifstream in(path);
    int port = 0;
    in >> port;
    return in ? port : 0;
}

// Port of one scenario in a scripted fake server's "ports" file ("name port" lines); 0 when
// unknown.
inline int ScenarioPort(const std::string &portsFile, const std::string &scenario)
{
    std::ifstream in(portsFile);
    std::string name;
    int port = 0;
    while (in >> name >> port)
        if (name == scenario)
            return port;
    return 0;
}

}  // namespace loopback
