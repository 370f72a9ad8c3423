// Shared support of the remote operations' tests: scripted answers for the user prompts, a
// recorder of connection events, and the application object with its global configuration
// under a throw-away registry key.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <deque>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "client/client_app.h"
#include "config/global_configuration.h"
#include "config/session_configuration.h"
#include "connection_prompts.h"
#include "ftp/fileobject.h"
#include "ftp/line_splitter.h"
#include "ftp_connection.h"

namespace opstest {

// Answers prompts from a script, in order, and records what each prompt showed. An empty
// script cancels.
class ScriptedPrompts : public ConnectionPrompts {
public:
    struct Answer {
        int result;
        std::string text;
    };
    // Copied from the prompt before it is answered, so initial holds the text the prompt came up
    // with, not the scripted reply.
    struct Shown {
        int kind;
        bool verify;
        bool masked;
        std::string initial;
    };
    std::deque<Answer> answers;
    std::vector<Shown> shown;
    int sheets = 0;

    // Installs itself as the current prompts and puts the previous ones back when destroyed.
    // Nested instances must therefore end in reverse order, or a destroyed one could be
    // reinstated.
    ScriptedPrompts() { m_previous = SetConnectionPrompts(this); }
    ~ScriptedPrompts() override { SetConnectionPrompts(m_previous); }

    int PromptForCredential(CredentialPrompt &prompt) override
    {
        // Recorded before the script is looked at, so a prompt that an empty script cancels is
        // counted too.
        shown.push_back({prompt.kind, prompt.verify != FALSE, prompt.masked != FALSE,
                         static_cast<LPCSTR>(prompt.text)});
        if (answers.empty())
            return IDCANCEL;
        Answer a = answers.front();
        answers.pop_front();
        // On any other result the prompt keeps its text and the scripted text goes unused.
        if (a.result == IDOK)
            prompt.text = a.text.c_str();
        return a.result;
    }
    // Takes nothing from the script: it accepts each time, and leaves a changed description by
    // which a test can recognise the edited configuration.
    int EditSessionConfiguration(SessionConfiguration &configuration) override
    {
        ++sheets;
        configuration.m_description = "edited";
        return IDOK;
    }

private:
    // Not owned; it has to outlive this object.
    ConnectionPrompts *m_previous;
};

// One event of a connection's callback.
struct Event {
    int event;
    FtpResult result;
    std::string text;   // path (11), item name (21), log line (25)
    int kind = 0;       // log line kind (25)
};

class EventRecorder {
public:
    std::vector<Event> events;
    // Runs after each event is recorded (may delete the connection).
    std::function<void(const Event &)> react;

    // The context must be the address of a live EventRecorder, so the recorder has to stay in
    // place while callbacks can arrive. What data points to depends on the event, and it is copied
    // into text here, so the record does not rely on the pointer afterwards.
    static void Callback(DWORD_PTR context, int event, FtpResult result, DWORD_PTR data)
    {
        EventRecorder *self = reinterpret_cast<EventRecorder *>(context);
        Event e{event, result, std::string()};
        if (event == ConnectionEvent::DirectoryPrinted && data)
            e.text = reinterpret_cast<LPCSTR>(data);
        // The size is kept as decimal text: a DWORD of 1024 becomes "1024".
        if (event == ConnectionEvent::SizeDone && data)
            e.text = std::to_string(*reinterpret_cast<const DWORD *>(data));
        if (event == ConnectionEvent::ItemListed && data)
            e.text = reinterpret_cast<const FileObject *>(data)->GetName();
        if (event == ConnectionEvent::LogLine && data) {
            const LineEntry *line = reinterpret_cast<const LineEntry *>(data);
            // Copies by length, so the line needs no terminating null, but the length must be a
            // real count and not a negative marker.
            e.text.assign(line->text, size_t(line->length));
            e.kind = line->kind;
        }
        self->events.push_back(e);
        // Comes last because the handler may delete the connection. The handler gets a reference
        // into events, so one that lets further events arrive must first copy what it still needs.
        if (self->react)
            self->react(self->events.back());
    }

    // Event-0 results, repeats folded.
    std::vector<FtpResult> LoginSequence() const
    {
        // Only neighbouring Connect results are folded, and other events between them do not
        // matter: A, A, B, A gives A, B, A.
        std::vector<FtpResult> out;
        for (const Event &e : events)
            if (e.event == ConnectionEvent::Connect && (out.empty() || out.back() != e.result))
                out.push_back(e.result);
        return out;
    }
    bool Logged(int kind, const std::string &text) const
    {
        for (const Event &e : events)
            if (e.event == ConnectionEvent::LogLine && e.kind == kind && e.text == text)
                return true;
        return false;
    }
    bool SentWithPrefix(const std::string &prefix) const
    {
        // rfind with position 0 can match only at the start of the text, which makes it a prefix
        // test.
        for (const Event &e : events)
            if (e.event == ConnectionEvent::LogLine && e.kind == LINE_SENT && e.text.rfind(prefix, 0) == 0)
                return true;
        return false;
    }
    int Count(int event, FtpResult result) const
    {
        int n = 0;
        for (const Event &e : events)
            n += e.event == event && e.result == result;
        return n;
    }
    // Returns the first match, or null. The pointer goes into events, so recording another event
    // may invalidate it.
    const Event *Find(int event) const
    {
        for (const Event &e : events)
            if (e.event == event)
                return &e;
        return nullptr;
    }
    std::string Describe() const
    {
        std::ostringstream out;
        for (const Event &e : events) {
            if (e.event == ConnectionEvent::LogLine)
                out << "  log " << e.kind << " " << e.text.substr(0, 100) << "\n";
            else
                out << "event " << e.event << " " << std::hex << e.result << std::dec << " [" << e.text << "]\n";
        }
        return out.str();
    }
};

inline std::string Hex(FtpResult r)
{
    char text[16];
    // The cast and the padding give eight digits for negative codes too: 1 prints as 00000001, -1
    // as FFFFFFFF.
    snprintf(text, sizeof text, "%08lX", static_cast<unsigned long>(r));
    return text;
}

inline std::string Sequence(const std::vector<FtpResult> &results)
{
    // Each code is followed by a space, the last one included, so an expected string must end with
    // one as well.
    std::string out;
    for (FtpResult r : results)
        out += Hex(r) + " ";
    return out;
}

// The application object and its global configuration under a throw-away company key.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_company = "OpsTest-" + std::to_string(GetCurrentProcessId()) + "-" + info->name();
        // Parameterized test names contain a slash, and a backslash would split the registry path
        // into subkeys: "Case/0" becomes "Case_0".
        for (char &c : m_company)
            if (c == '/' || c == '\\')
                c = '_';
        // Clears what an earlier run that ended before TearDown may have left under the same
        // process id and test name.
        RegDeleteTreeA(HKEY_CURRENT_USER, ("Software\\" + m_company).c_str());
        m_app = std::make_unique<ClientApp>("Quillon");
        m_app->SetRegistryKey(m_company.c_str());
        ASSERT_TRUE(m_app->CreateGlobalConfiguration());
        // A derived SetUp must call this one first and change settings afterwards, since Global()
        // needs the application object and these lines would overwrite earlier values.
        Global().m_retryAttempts.Set(0);
        Global().m_retryDelay.Set(0);
        Global().m_useFirewall.Set(0);
    }
    void TearDown() override
    {
        // The application goes before its key is deleted, so nothing it might still write on the
        // way out is left behind.
        m_app.reset();
        RegDeleteTreeA(HKEY_CURRENT_USER, ("Software\\" + m_company).c_str());
        RegDeleteKeyA(HKEY_CURRENT_USER, ("Software\\" + m_company).c_str());
    }
    GlobalConfiguration &Global() { return *m_app->GetGlobalConfiguration(); }

    std::unique_ptr<ClientApp> m_app;
    std::string m_company;
};

// A session on 127.0.0.1:port with a settled user name and password.
inline SessionConfiguration LoopbackSession(int port, const char *user = "bob", const char *password = "secret")
{
    SessionConfiguration c;
    c.m_name = "loopback";
    c.m_hostAddress = "127.0.0.1";
    c.m_useSpecifiedHostPort = 1;
    c.m_hostPort = port;
    c.m_userName = user;
    c.m_password = password;
    c.m_promptForUserName = 0;
    c.m_promptForPassword = 0;
    c.m_promptForAccount = 1;
    return c;
}

}  // namespace opstest
