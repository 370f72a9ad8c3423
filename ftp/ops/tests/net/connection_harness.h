// Harness of the connection's network tests: the ftp-ops fixture's servers, a connection over
// a ConnectionSession with a recorder as its client, and waits with a bound.
#pragma once

#include "../ops_test_support.h"
#include "connection_session.h"
#include "testing/fixtures.h"
#include "tests/common/loopback_support.h"

namespace opsnet {

using namespace opstest;

const char *const Fixture = "ftp-ops";

inline int FakePort(const std::string &scenario)
{
    return loopback::ScenarioPort(testenv::fixture_dir(Fixture) + "\\fake\\ports", scenario);
}
inline int ServerPort(const char *name)
{
    return loopback::PortInFile(testenv::fixture_dir(Fixture) + "\\" + name + "\\port");
}

// A progress code of event 0 (the login goes on after it).
inline bool IsProgress(FtpResult r)
{
    return r == FTP_E_CONNECT_PENDING || r == FTP_E_LOOKUP_PENDING || (r >= FTP_S_CONNECTED && r <= FTP_S_DIRECTORY_STATUS);
}

// One session with its connection slot and the recorder as the connection's client.
struct Live {
    ConnectionSession session;
    Connection *slot = nullptr;
    EventRecorder recorder;

    explicit Live(const SessionConfiguration &config) : session(config) {}
    ~Live()
    {
        if (slot) {
            slot->SetCallback(0, nullptr);
            slot->Disconnect(1);
            delete slot;
        }
    }
    FTPConnection *Connection() const { return static_cast<FTPConnection *>(slot); }

    FtpResult Start()
    {
        return session.EnsureConnected(&slot, &EventRecorder::Callback, reinterpret_cast<DWORD_PTR>(&recorder));
    }
    // The last event-0 result that ends the login (0 or a failure), after `from` events.
    bool WaitForLoginEnd(FtpResult *result, DWORD limitMs = 20000, size_t from = 0)
    {
        bool ended = testenv::pump_until([&] {
            for (size_t i = from; i < recorder.events.size(); ++i) {
                const Event &e = recorder.events[i];
                if (e.event == ConnectionEvent::Connect && !IsProgress(e.result)) {
                    *result = e.result;
                    return true;
                }
            }
            return false;
        }, limitMs);
        return ended;
    }
    // Starts the login and waits for its end; fails, with the events, unless it logged in.
    ::testing::AssertionResult LogIn()
    {
        Start();
        FtpResult end = 1;
        if (!WaitForLoginEnd(&end) || end != FTP_OK)
            return ::testing::AssertionFailure() << "login failed\n" << recorder.Describe();
        return ::testing::AssertionSuccess();
    }
    // Runs one command of the connection and waits for its event; its result. A transfer's end
    // that only reports its data connection closed is passed over when `passOverDataClosed`.
    FtpResult Run(FtpResult started, int event, DWORD limitMs = 15000)
    {
        if (started != FTP_PENDING)
            return started;
        size_t from = recorder.events.size();
        FtpResult result = 0xFFFFFFFF;
        testenv::pump_until([&] {
            for (size_t i = from; i < recorder.events.size(); ++i)
                if (recorder.events[i].event == event &&
                    !(passOverDataClosed && event == ConnectionEvent::TransferDone &&
                      recorder.events[i].result == FTP_E_DATA_CLOSED)) {
                    result = recorder.events[i].result;
                    return true;
                }
            return false;
        }, limitMs);
        return result;
    }
    bool passOverDataClosed = false;

    bool WaitForEvent(int event, DWORD limitMs = 15000, size_t from = 0)
    {
        return testenv::pump_until([&] {
            for (size_t i = from; i < recorder.events.size(); ++i)
                if (recorder.events[i].event == event)
                    return true;
            return false;
        }, limitMs);
    }
};

}  // namespace opsnet
