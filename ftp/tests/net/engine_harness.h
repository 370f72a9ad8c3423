// Test harness of the FTP engine's network tests: server fixtures, a bounded message pump and an
// owner that records every notification of the engine.
#pragma once

#include "testing/fixtures.h"
#include "ftp.h"
#include "ftp_owner.h"
#include "tests/common/loopback_support.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace harness {

// The fixture that runs the servers of these tests.
const char *const Fixture = "ftp-engine";


// Port of one scenario of the scripted fake server; 0 when unknown.
inline int FakePort(const std::string &scenario)
{
    return loopback::ScenarioPort(testenv::fixture_dir(Fixture) + "\\fake\\ports", scenario);
}

// One notification of the engine.
struct Event {
    std::string name;                 // "connect", "login", "cwd", ...
    FtpResult result = 0;
    std::string text;                 // zone, path, or the lines of a reply joined by "\n"
    DWORD value = 0;                  // system type, size, notice value
    ULONGLONG tick = 0;               // when it arrived (for delay checks)
};

struct LogLine {
    int kind;
    std::string text;
    ULONGLONG tick;
};

inline std::string JoinLines(const LineEntry *lines, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i) {
        if (i)
            out += "\n";
        out.append(lines[i].text, static_cast<size_t>(lines[i].length));
    }
    return out;
}

// Records every notification; an optional reaction runs after each one is recorded.
class RecordingOwner : public FTPOwner {
public:
    std::vector<Event> events;
    std::vector<LogLine> log;
    std::function<void(const Event &)> react;

    size_t Count() const { return events.size(); }
    const Event &Last() const { return events.back(); }
    // Waits for the n-th notification (1-based) to arrive.
    bool WaitFor(size_t n, DWORD limitMs = 15000)
    {
        return testenv::pump_until([&] { return events.size() >= n; }, limitMs);
    }
    bool Logged(int kind, const std::string &text) const
    {
        for (const LogLine &l : log)
            if (l.kind == kind && l.text == text)
                return true;
        return false;
    }
    std::string Describe() const
    {
        std::ostringstream out;
        for (const Event &e : events)
            out << e.name << " " << std::hex << e.result << std::dec << " [" << e.text << "]\n";
        for (const LogLine &l : log)
            out << "  log " << l.kind << " " << l.text.substr(0, 120) << "\n";
        return out.str();
    }

    void OnConnectResult(FtpResult r, LPCSTR zone) override { Add("connect", r, zone ? zone : "(null)"); }
    void OnControlClosed(FtpResult e) override { Add("closed", e); }
    void OnModeReply(FtpResult r) override { Add("mode", r); }
    void OnStructureReply(FtpResult r) override { Add("structure", r); }
    void OnLoginReply(FtpResult r) override { Add("login", r); }
    void OnRenameReply(FtpResult r) override { Add("rename", r); }
    void OnMakeDirectoryReply(FtpResult r) override { Add("mkd", r); }
    void OnListingStarted(FtpResult r) override { Add("listing-started", r); }
    void OnListingData(FtpResult r) override { Add("listing-data", r); }
    void OnListingComplete(FtpResult r) override { Add("listing-complete", r); }
    void OnRemoveDirectoryReply(FtpResult r) override { Add("rmd", r); }
    void OnChangeDirectoryReply(FtpResult r) override { Add("cwd", r); }
    void OnPrintDirectoryReply(FtpResult r, LPCSTR path) override { Add("pwd", r, path ? path : "(null)"); }
    void OnTransferStarted(FtpResult r) override { Add("transfer-started", r); }
    void OnDataReadable(FtpResult r) override { Add("readable", r); }
    void OnDataWritable(FtpResult r) override { Add("writable", r); }
    void OnDeleteReply(FtpResult r) override { Add("dele", r); }
    void OnTransferComplete(FtpResult r) override { Add("transfer-complete", r); }
    void OnAbortComplete(FtpResult r) override { Add("abort-complete", r); }
    void OnDeferredNotice(DWORD v) override { Add("notice", 0, "", v); }
    void OnGenericReply(const LineEntry *l, int n, FtpResult r) override { Add("generic", r, JoinLines(l, n)); }
    void OnListItemComplete(const ReplyLineArray &, int n, FtpResult r) override { Add("list-item", r, "", static_cast<DWORD>(n)); }
    void OnSiteReply(const LineEntry *l, int n, FtpResult r) override { Add("site", r, JoinLines(l, n)); }
    void OnSystemReply(int type, FtpResult r) override { Add("syst", r, "", static_cast<DWORD>(type)); }
    void OnNoopReply(FtpResult r) override { Add("noop", r); }
    void OnSizeReply(FtpResult r, DWORD size) override { Add("size", r, "", size); }
    void OnQuoteReply(const LineEntry *l, int n, FtpResult r) override { Add("quote", r, JoinLines(l, n)); }
    void OnServerToServerSetup(FtpResult r, const SOCKADDR_IN *a) override
    {
        std::string text = "(null)";
        if (a)
            text = std::string(inet_ntoa(a->sin_addr)) + ":" + std::to_string(ntohs(a->sin_port));
        Add("s2s", r, text);
    }
    void OnLogLines(const LineEntry *lines, int count) override
    {
        for (int i = 0; i < count; ++i)
            log.push_back({lines[i].kind, std::string(lines[i].text, static_cast<size_t>(lines[i].length)),
                           GetTickCount64()});
    }

private:
    void Add(const char *name, FtpResult r, const std::string &text = "", DWORD value = 0)
    {
        events.push_back({name, r, text, value, GetTickCount64()});
        if (react)
            react(events.back());
    }
};

// Port of the vsftpd with the password account (quillftp / quillpass); 0 when unknown.
inline int VsftpdLoginPort()
{
    return loopback::PortInFile(testenv::fixture_dir(Fixture) + "\\vsftpd-login\\port");
}

// Parameters for a direct connection to 127.0.0.1:port.
inline ConnectionParameters LoopbackParameters(int port, const char *user = "bob")
{
    ConnectionParameters p;
    p.m_hostAddress = "127.0.0.1";
    p.m_useSpecifiedPort = 1;
    p.m_port = port;
    p.m_userName = user;
    return p;
}

// An engine with its recording owner, connected to a scenario of the fake server up to the
// greeting's outcome.
struct EngineSession {
    RecordingOwner owner;
    FTP ftp{&owner};

    EngineSession() { EXPECT_TRUE(ftp.Create()); }
    ~EngineSession() { ftp.Disconnect(1); }

    // Connects and waits for the first connect result after the greeting (or its failure).
    ::testing::AssertionResult Open(const ConnectionParameters &p)
    {
        FtpResult r = ftp.Connect(&p);
        if (r != FTP_OK && r != FTP_E_CONNECT_PENDING && r != FTP_E_LOOKUP_PENDING)
            return ::testing::AssertionFailure() << "Connect gave " << std::hex << r;
        if (!owner.WaitFor(1))
            return ::testing::AssertionFailure() << "no connect result\n" << owner.Describe();
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult OpenScenario(const char *scenario)
    {
        int port = FakePort(scenario);
        if (port == 0)
            return ::testing::AssertionFailure() << "no port for scenario " << scenario;
        return Open(LoopbackParameters(port));
    }
    // Runs one operation that answers 10035 and waits for its notification.
    ::testing::AssertionResult Run(FtpResult started, const char *what)
    {
        if (started != FTP_PENDING)
            return ::testing::AssertionFailure() << what << " gave " << std::hex << started;
        size_t before = owner.Count();
        if (!owner.WaitFor(before + 1))
            return ::testing::AssertionFailure() << what << ": no reply\n" << owner.Describe();
        return ::testing::AssertionSuccess();
    }
};

}  // namespace harness
