// The PROGMAN stand-in as tests start it: a log and canned groups in a fresh folder, started and
// waited for until it has registered the service, stopped at the end.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

class ProgmanStandIn {
public:
    ProgmanStandIn() = default;
    ~ProgmanStandIn();
    ProgmanStandIn(const ProgmanStandIn &) = delete;
    ProgmanStandIn &operator=(const ProgmanStandIn &) = delete;

    // Starts bin\cyprogman.exe with its files under artifacts/<name>; groups: the canned groups
    // file's text. False when it did not register within the bound.
    bool start(const std::string &name, const std::string &groups = {});
    // Ends it (WM_QUIT to its thread) and waits for it.
    void stop();
    DWORD process_id() const { return m_pi.dwProcessId; }
    // Lines of its log, without the "ready" line.
    std::vector<std::string> log() const;
    // Only the "execute ..." lines.
    std::vector<std::string> executes() const;

private:
    PROCESS_INFORMATION m_pi = {};
    std::string m_log;
};
