// A scripted FTP connection for the remote window's tests: it records every call the document
// makes and answers FTP_PENDING; the test replays events through posted messages, so each
// arrives from the message loop as a real connection's would. ScriptedConnectionTest installs
// it as the remote documents' connection and gives each test a fresh record.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <deque>
#include <string>
#include <vector>

#include "config/session_configuration.h"
#include "ftp/fileobject.h"
#include "ftp/ops/connection_session.h"
#include "ftp/ops/ftp_connection.h"
#include "remote_document.h"
#include "shell_harness.h"

namespace shelltest {

struct ScriptedEvent
{
    int event;
    FtpResult result;
    std::string text;  // event 11: the path printed; events 21: the item's name; 19 and 25: the line
    DWORD kind = 0;    // event 21: the attributes of the item found (0: none found)
};

class ScriptedConnection : public FTPConnection
{
public:
    inline static ScriptedConnection* s_last = nullptr;
    inline static std::vector<std::string> s_calls;
    // Options are kept apart from the calls (settings changes set them too).
    inline static std::vector<std::string> s_options;
    inline static FtpResult s_connectAnswer = FTP_PENDING;
    inline static int s_systemType = 1;

    ScriptedConnection()
    {
        s_last = this;
        WNDCLASSA wc = {};
        wc.lpfnWndProc = Procedure;
        wc.hInstance = ::GetModuleHandleA(nullptr);
        wc.lpszClassName = "ScriptedConnectionWindow";
        ::RegisterClassA(&wc);
        m_window = ::CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        ::SetWindowLongPtrA(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~ScriptedConnection() override
    {
        ::DestroyWindow(m_window);
        if (s_last == this)
            s_last = nullptr;
    }

    // Forgets what earlier tests left behind.
    static void Reset()
    {
        s_calls.clear();
        s_options.clear();
        s_connectAnswer = FTP_PENDING;
        s_systemType = 1;
    }

    void Post(ScriptedEvent event)
    {
        m_queue.push_back(event);
        ::PostMessageA(m_window, WM_APP, 0, 0);
    }
    // An entry the next listing hands out (mode 0644, written 2026-01-15 12:00 UTC).
    void AddEntry(const char* name, DWORD attributes)
    {
        FileObject item;
        item.SetName(name);
        item.attributes = attributes;
        item.mode = 0644;
        item.version = 1;
        SYSTEMTIME utc = { 2026, 1, 0, 15, 12, 0, 0, 0 };  // listed times are UTC
        ::SystemTimeToFileTime(&utc, &item.lastWriteTime);
        m_entries.push_back(item);
    }

    bool m_connected = false;
    bool m_listEnded = false;

    BOOL IsConnected() override { return m_connected; }
    BOOL Create(ConnectionSession* session) override
    {
        session->SetSystemType(s_systemType);
        session->m_dialect.DetectPathSyntax("/");
        return TRUE;
    }
    FtpResult Connect() override { return Record("CONNECT", s_connectAnswer); }
    FtpResult Reconnect() override { return Record("CONNECT", s_connectAnswer); }
    FtpResult Disconnect(int atOnce) override
    {
        m_connected = false;
        return Record("DISCONNECT " + std::to_string(atOnce), 0);
    }
    FtpResult ChangeDirectory(LPCSTR path) override { return Record(std::string("CWD ") + path); }
    FtpResult PrintDirectory() override { return Record("PWD"); }
    FtpResult List(int, LPCSTR) override
    {
        m_listEnded = false;
        return Record("LIST");
    }
    FtpResult NextEntry(FileObject* item) override
    {
        if (m_entries.empty())
            return m_listEnded ? FTP_E_END_OF_LISTING : FTP_PENDING;
        *item = m_entries.front();
        m_entries.pop_front();
        return 0;
    }
    FtpResult DiscardListing() override { return 0; }
    FtpResult ListItem(LPCSTR path, DWORD_PTR, int) override { return Record(std::string("LISTITEM ") + path); }
    FtpResult Abort(int) override { return Record("ABORT"); }
    FtpResult MakeDirectory(LPCSTR path) override { return Record(std::string("MKD ") + path); }
    FtpResult Delete(LPCSTR path) override { return Record(std::string("DELE ") + path); }
    FtpResult RemoveDirectory(LPCSTR path) override { return Record(std::string("RMD ") + path); }
    FtpResult Rename(LPCSTR from, LPCSTR to) override { return Record(std::string("RENAME ") + from + " " + to); }
    FtpResult Site(LPCSTR text) override { return Record(std::string("SITE ") + text); }
    FtpResult Quote(LPCSTR line) override { return Record(std::string("QUOTE ") + line); }
    FtpResult Noop() override { return Record("NOOP"); }
    FtpResult SetOption(int option, int value) override
    {
        s_options.push_back(std::to_string(option) + " " + std::to_string(value));
        return 0;
    }
    FtpResult PostDeferredNotice(DWORD flag) override
    {
        Post({ ConnectionEvent::DeferredNotice, static_cast<FtpResult>(flag), "" });
        return Record("NOTICE " + std::to_string(flag));
    }

private:
    FtpResult Record(const std::string& call, FtpResult answer = FTP_PENDING)
    {
        s_calls.push_back(call);
        return answer;
    }

    // Hands one queued event to the document, with the data a real connection attaches to it.
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message != WM_APP)
            return ::DefWindowProcA(window, message, wParam, lParam);
        auto* self = reinterpret_cast<ScriptedConnection*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
        if (self == nullptr || self->m_queue.empty())
            return 0;
        const ScriptedEvent event = self->m_queue.front();
        self->m_queue.pop_front();
        if (event.event == ConnectionEvent::Connect && event.result == 0)
            self->m_connected = true;
        if (event.event == ConnectionEvent::Closed)
            self->m_connected = false;
        if (event.event == ConnectionEvent::ListingDone)
            self->m_listEnded = true;
        DWORD_PTR data = 0;
        if (event.event == ConnectionEvent::DirectoryPrinted && !event.text.empty())
            data = reinterpret_cast<DWORD_PTR>(event.text.c_str());
        FileObject item;
        if (event.event == ConnectionEvent::ItemListed && event.kind != 0) {
            item.SetName(event.text.c_str());
            item.attributes = event.kind;
            item.SetSize(4321);
            data = reinterpret_cast<DWORD_PTR>(&item);
        }
        LineEntry line;
        ReplyRecord reply = { &line, 1 };
        if (event.event == ConnectionEvent::LogLine && !event.text.empty()) {
            line.text = event.text.c_str();
            line.length = static_cast<int>(event.text.size());
            data = reinterpret_cast<DWORD_PTR>(&line);
        }
        if (event.event == ConnectionEvent::QuoteDone && !event.text.empty()) {
            line.text = event.text.c_str();
            line.length = static_cast<int>(event.text.size());
            data = reinterpret_cast<DWORD_PTR>(&reply);
        }
        self->Notify(event.event, event.result, data);  // may delete self (deferred by the base)
        return 0;
    }

    HWND m_window = nullptr;
    std::deque<ScriptedEvent> m_queue;
    std::deque<FileObject> m_entries;
};

inline FTPConnection* MakeScriptedConnection(ConnectionSession&)
{
    return new ScriptedConnection;
}

// A shell test whose remote windows connect through a ScriptedConnection.
class ScriptedConnectionTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        RemoteDocument::SetSessionHandler(nullptr);  // these windows connect
        ScriptedConnection::Reset();
        m_previousFactory = RemoteDocument::SetConnectionFactory(MakeScriptedConnection);
    }
    void TearDown() override
    {
        ShellTest::TearDown();
        RemoteDocument::SetConnectionFactory(m_previousFactory);
    }

    ScriptedConnection* Connection() { return ScriptedConnection::s_last; }
    // Replays one event and everything it posts in turn.
    void Send(ScriptedEvent event)
    {
        ASSERT_NE(Connection(), nullptr);
        Connection()->Post(event);
        testenv::pump_idle();
    }
    std::vector<std::string> TakeCalls()
    {
        std::vector<std::string> calls;
        calls.swap(ScriptedConnection::s_calls);
        return calls;
    }
    // A Quick Connect session to h.example as anonymous, asking for nothing.
    static SessionConfiguration QuickSession()
    {
        SessionConfiguration session(1);
        session.m_hostAddress = "h.example";
        session.m_userName = "anonymous";
        session.m_password = "x@";
        session.m_promptForUserName = session.m_promptForPassword = session.m_promptForAccount = 0;
        return session;
    }
    struct Entry
    {
        const char* name;
        DWORD attributes;
    };
    // A listing of the entries, from its start to its end.
    void ListEntries(const std::vector<Entry>& entries)
    {
        for (const Entry& entry : entries)
            Connection()->AddEntry(entry.name, entry.attributes);
        Send({ ConnectionEvent::ListingStarted, 0, "" });
        Send({ ConnectionEvent::ListingDone, 0, "" });
    }
    // The connection made and the login done, the server's folder printed and listed; the calls
    // made on the way are dropped.
    void ConnectAndList(const char* folder, const std::vector<Entry>& entries)
    {
        Send({ ConnectionEvent::Connect, FTP_S_CONNECTED, "" });
        Send({ ConnectionEvent::Connect, 0, "" });
        Send({ ConnectionEvent::DirectoryPrinted, 0, folder });
        ListEntries(entries);
        TakeCalls();
    }

    RemoteConnectionFactory m_previousFactory = nullptr;
};

}  // namespace shelltest
