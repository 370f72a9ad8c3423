// Starting and stopping the PROGMAN stand-in for tests (see progman_standin.h).
#include "progman_standin.h"

#include <fstream>
#include <sstream>

#include "testing/files.h"
#include "testing/fixtures.h"

// Runs cyprogman.exe as a child process and reads back what it logged. start() gives it an emptied
// folder, passes the paths of its two files through environment variables and polls the log for
// the ready line. log() and executes() read the file anew on every call, so they work while the
// child runs and after stop(). m_pi keeps the child's handles until stop() closes them.
static std::string read_all(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

ProgmanStandIn::~ProgmanStandIn() { stop(); }

bool ProgmanStandIn::start(const std::string &name, const std::string &groups)
{
    std::string dir = testenv::artifact_path("progman/" + name + "/x");
    dir.resize(dir.size() - 2);
    testenv::remove_tree(dir);
    CreateDirectoryA(dir.c_str(), nullptr);
    m_log = dir + "\\progman.log";
    std::string groups_file = dir + "\\groups.txt";
    std::ofstream(groups_file, std::ios::binary) << groups;
    // The child gets its copy of the environment when it is created, so the variables are cleared
    // right after that call, whether it succeeded or not.
    SetEnvironmentVariableA("PROGMAN_LOG", m_log.c_str());
    SetEnvironmentVariableA("PROGMAN_GROUPS", groups_file.c_str());
    std::string exe = testenv::bin_dir() + "\\cyprogman.exe", command = "\"" + exe + "\"";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    bool started = CreateProcessA(exe.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &m_pi);
    SetEnvironmentVariableA("PROGMAN_LOG", nullptr);
    SetEnvironmentVariableA("PROGMAN_GROUPS", nullptr);
    if (!started)
        return false;
    // The id is part of the line: process 1234 must have written "ready 1234".
    std::string ready = "ready " + std::to_string(m_pi.dwProcessId) + "\n";
    // Registered once its log says so; bounded, and ended early when it exits.
    for (int waited = 0; waited < 20000; waited += 20) {
        if (read_all(m_log).find(ready) != std::string::npos)
            return true;
        // Doubles as the 20 ms pause between two looks at the log.
        if (WaitForSingleObject(m_pi.hProcess, 20) == WAIT_OBJECT_0)
            return false;
    }
    return false;
}

void ProgmanStandIn::stop()
{
    // m_pi is zeroed below, so the destructor's call after an explicit stop() ends here.
    if (!m_pi.hProcess)
        return;
    PostThreadMessageA(m_pi.dwThreadId, WM_QUIT, 0, 0);
    if (WaitForSingleObject(m_pi.hProcess, 10000) != WAIT_OBJECT_0)
        TerminateProcess(m_pi.hProcess, 1);
    CloseHandle(m_pi.hProcess);
    CloseHandle(m_pi.hThread);
    m_pi = {};
}

std::vector<std::string> ProgmanStandIn::log() const
{
    std::vector<std::string> lines;
    std::istringstream in(read_all(m_log));
    for (std::string line; std::getline(in, line);)
        if (line.rfind("ready ", 0) != 0)
            lines.push_back(line);
    return lines;
}

std::vector<std::string> ProgmanStandIn::executes() const
{
    std::vector<std::string> lines;
    for (const std::string &line : log())
        if (line.rfind("execute", 0) == 0)
            lines.push_back(line);
    return lines;
}
