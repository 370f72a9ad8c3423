// SIZE commands sent back to back (FTPConnection::SizeBatch) on vsftpd and proftpd: TYPE first
// when the type differs, the answers in the order asked, a 550 in the middle reported for its own
// path only, the connection busy until the last answer and free again from inside it. On the
// scripted server: a refused TYPE fails every path without a SIZE sent, a server that closes
// in the middle of a batch ends it with the close, the answered path alone reported, a server
// that drops commands sent together gets the dropped ones again one at a time, and a server that
// is only slow keeps its batches.
#include "connection_harness.h"

#include <fstream>

using namespace opsnet;

namespace {

class SizeBatchTest : public AppTest {};

// The SizeDone events from `from` on, as "result size" (the size for 0 only).
std::vector<std::string> SizeAnswers(const EventRecorder &recorder, size_t from = 0)
{
    std::vector<std::string> out;
    for (size_t i = from; i < recorder.events.size(); ++i) {
        const Event &e = recorder.events[i];
        if (e.event == ConnectionEvent::SizeDone)
            out.push_back(e.result == FTP_OK ? "ok " + e.text : Hex(e.result));
    }
    return out;
}

std::string FileSize(const std::string &path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return "missing " + path;
    return std::to_string(data.nFileSizeLow);
}

int SizeEvents(const EventRecorder &recorder)
{
    int n = 0;
    for (const Event &e : recorder.events)
        n += e.event == ConnectionEvent::SizeDone;
    return n;
}

}  // namespace

TEST_F(SizeBatchTest, AnswersInOrderOnRealServers)
{
    struct Server {
        const char *name;
        std::string user, password;
        const char *small, *large;   // two files of the server's data folder
    };
    std::vector<Server> servers = {{"vsftpd-login", "quillftp", "quillpass", "data/size-1024", "data/size-1025"}};
    std::ifstream credentials(testenv::fixture_dir(Fixture) + "\\proftpd\\credentials");
    Server proftpd{"proftpd", "", "", "data/1024.bin", "data/1025.bin"};
    ASSERT_TRUE(credentials >> proftpd.user >> proftpd.password) << "no proftpd credentials";
    servers.push_back(proftpd);

    for (const Server &server : servers) {
        SCOPED_TRACE(server.name);
        Live live(LoopbackSession(ServerPort(server.name), server.user.c_str(), server.password.c_str()));
        live.Start();
        FtpResult end = 1;
        ASSERT_TRUE(live.WaitForLoginEnd(&end)) << live.recorder.Describe();
        ASSERT_EQ(end, FTP_OK);
        FTPConnection *connection = live.Connection();
        const std::string home = testenv::fixture_dir(Fixture) + "\\" + server.name + "\\home\\";
        auto local = [&](std::string relative) {
            for (char &c : relative)
                if (c == '/')
                    c = '\\';
            return FileSize(home + relative);
        };

        // While answers are still due the connection takes no command; from the last one it
        // does (a single SIZE, answered after the batch).
        std::vector<FtpResult> during;
        const size_t from = live.recorder.events.size();
        live.recorder.react = [&](const Event &e) {
            if (e.event != ConnectionEvent::SizeDone || during.size() >= 4)
                return;
            bool last = during.size() == 3;
            during.push_back(last ? connection->Size("pub/readme.txt", 0, 0) : connection->Noop());
        };
        const std::vector<std::string> paths = {"pub/readme.txt", "data/no-such-file", server.small, server.large};
        ASSERT_EQ(connection->SizeBatch(paths, 0), FTP_PENDING);
        ASSERT_TRUE(testenv::pump_until([&] { return SizeAnswers(live.recorder, from).size() >= 5; }, 15000))
            << live.recorder.Describe();
        testenv::pump_for(200);
        live.recorder.react = nullptr;
        const std::vector<std::string> expected = {"ok " + local("pub/readme.txt"), Hex(FTP_E_REPLY_550),
                                                   "ok " + local(server.small), "ok " + local(server.large),
                                                   "ok " + local("pub/readme.txt")};
        EXPECT_EQ(SizeAnswers(live.recorder, from), expected) << live.recorder.Describe();
        EXPECT_EQ(during, (std::vector<FtpResult>{FTP_E_BUSY, FTP_E_BUSY, FTP_E_BUSY, FTP_PENDING}));

        // What went out: TYPE I (the login left ASCII), then the four commands, nothing between.
        std::vector<std::string> sent;
        for (size_t i = from; i < live.recorder.events.size(); ++i) {
            const Event &e = live.recorder.events[i];
            if (e.event == ConnectionEvent::LogLine && e.kind == LINE_SENT)
                sent.push_back(e.text);
        }
        const std::vector<std::string> commands = {"TYPE I", "SIZE pub/readme.txt", "SIZE data/no-such-file",
                                                   std::string("SIZE ") + server.small,
                                                   std::string("SIZE ") + server.large, "SIZE pub/readme.txt"};
        EXPECT_EQ(sent, commands);

        // A second batch in the type now current goes out without TYPE; ASCII switches again.
        const size_t second = live.recorder.events.size();
        ASSERT_EQ(connection->SizeBatch({server.small, server.large}, 0), FTP_PENDING);
        ASSERT_TRUE(testenv::pump_until([&] { return SizeAnswers(live.recorder, second).size() >= 2; }, 15000));
        EXPECT_FALSE(live.recorder.SentWithPrefix("TYPE A"));
        const size_t third = live.recorder.events.size();
        ASSERT_EQ(connection->SizeBatch({"pub/readme.txt", server.small}, TRANSFER_ASCII), FTP_PENDING);
        ASSERT_TRUE(testenv::pump_until([&] { return SizeAnswers(live.recorder, third).size() >= 2; }, 15000));
        EXPECT_TRUE(live.recorder.SentWithPrefix("TYPE A"));

        // Refused before anything is sent.
        EXPECT_EQ(connection->SizeBatch({}, 0), FTP_E_INVALID_ARGUMENT);
        EXPECT_EQ(connection->SizeBatch({"a", "b\r\nDELE c"}, 0), FTP_E_INVALID_ARGUMENT);
        EXPECT_FALSE(live.recorder.SentWithPrefix("SIZE a"));
    }
}

TEST_F(SizeBatchTest, RefusedTypeOrClosedConnectionOnTheScriptedServer)
{
    {
        SCOPED_TRACE("TYPE refused");
        Live live(LoopbackSession(FakePort("size-batch-type-refused")));
        live.Start();
        FtpResult end = 1;
        ASSERT_TRUE(live.WaitForLoginEnd(&end)) << live.recorder.Describe();
        ASSERT_EQ(end, FTP_OK);
        FTPConnection *connection = live.Connection();
        std::vector<int> during;
        live.recorder.react = [&](const Event &e) {
            if (e.event == ConnectionEvent::SizeDone && during.size() < 3)
                during.push_back(connection->GetEngine()->GetReplyPhase());
        };
        ASSERT_EQ(connection->SizeBatch({"a.dat", "b.dat", "c.dat"}, 0), FTP_PENDING);
        ASSERT_TRUE(testenv::pump_until([&] { return SizeEvents(live.recorder) >= 3; }, 15000)) << live.recorder.Describe();
        testenv::pump_for(200);
        live.recorder.react = nullptr;
        std::vector<std::string> answers = SizeAnswers(live.recorder);
        ASSERT_EQ(answers.size(), 3u) << live.recorder.Describe();
        EXPECT_NE(answers[0], "ok 0");
        EXPECT_EQ(answers[1], answers[0]);
        EXPECT_EQ(answers[2], answers[0]);
        // Busy until the last report, idle in it.
        EXPECT_EQ(during, (std::vector<int>{PHASE_COMMAND, PHASE_COMMAND, PHASE_IDLE}));
        EXPECT_FALSE(live.recorder.SentWithPrefix("SIZE"));
    }
    {
        SCOPED_TRACE("closed in the middle");
        Live live(LoopbackSession(FakePort("size-batch-drop")));
        live.Start();
        FtpResult end = 1;
        ASSERT_TRUE(live.WaitForLoginEnd(&end)) << live.recorder.Describe();
        ASSERT_EQ(end, FTP_OK);
        ASSERT_EQ(live.Connection()->SizeBatch({"a.dat", "b.dat", "c.dat"}, 0), FTP_PENDING);
        ASSERT_TRUE(live.WaitForEvent(ConnectionEvent::Closed)) << live.recorder.Describe();
        testenv::pump_for(300);
        EXPECT_EQ(SizeAnswers(live.recorder), std::vector<std::string>{"ok 11"}) << live.recorder.Describe();
        const Event *closed = live.recorder.Find(ConnectionEvent::Closed);
        const Event *answered = nullptr;
        for (const Event &e : live.recorder.events)
            if (e.event == ConnectionEvent::SizeDone)
                answered = &e;
        EXPECT_LT(answered, closed) << "the answer that came is reported before the close";
        EXPECT_FALSE(live.Connection()->IsConnected());
    }
}

namespace {

// Where a log line of the kind and text first stands among the events (npos when never).
size_t LogIndex(const EventRecorder &recorder, int kind, const std::string &text)
{
    for (size_t i = 0; i < recorder.events.size(); ++i) {
        const Event &e = recorder.events[i];
        if (e.event == ConnectionEvent::LogLine && e.kind == kind && e.text == text)
            return i;
    }
    return std::string::npos;
}

}  // namespace

// The server reads the three SIZE commands of a batch but answers only the first (as servers do
// that take one command from what arrives together). The answers stop; the NOOP check's 200
// says the other two were dropped: they go out again, each after the last one's answer, and so
// does the next batch. Each path gets exactly its own answer, in order.
TEST_F(SizeBatchTest, DroppedCommandsGoAgainOneAtATime)
{
    Live live(LoopbackSession(FakePort("size-batch-dropped-pipeline")));
    live.Start();
    FtpResult end = 1;
    ASSERT_TRUE(live.WaitForLoginEnd(&end)) << live.recorder.Describe();
    ASSERT_EQ(end, FTP_OK);
    FTPConnection *connection = live.Connection();
    ASSERT_EQ(connection->SizeBatch({"a.dat", "b.dat", "c.dat"}, 0), FTP_PENDING);
    ASSERT_TRUE(testenv::pump_until([&] { return SizeEvents(live.recorder) >= 3; }, 30000)) << live.recorder.Describe();
    EXPECT_EQ(SizeAnswers(live.recorder), (std::vector<std::string>{"ok 11", "ok 22", Hex(FTP_E_REPLY_550)}))
        << live.recorder.Describe();
    EXPECT_TRUE(connection->GetEngine()->SendsSizesOneAtATime());
    EXPECT_TRUE(connection->IsSettled());

    const size_t from = live.recorder.events.size();
    ASSERT_EQ(connection->SizeBatch({"d.dat", "e.dat"}, 0), FTP_PENDING);
    ASSERT_TRUE(testenv::pump_until([&] { return SizeAnswers(live.recorder, from).size() >= 2; }, 15000))
        << live.recorder.Describe();
    EXPECT_EQ(SizeAnswers(live.recorder, from), (std::vector<std::string>{"ok 44", "ok 55"}));
    size_t firstAnswer = LogIndex(live.recorder, LINE_RECEIVED, "213 44");
    size_t second = LogIndex(live.recorder, LINE_SENT, "SIZE e.dat");
    ASSERT_NE(firstAnswer, std::string::npos) << live.recorder.Describe();
    ASSERT_NE(second, std::string::npos) << live.recorder.Describe();
    EXPECT_LT(firstAnswer, second) << "the second SIZE waits for the first one's answer";
    EXPECT_TRUE(connection->IsSettled());
}

// A server that answers late is not taken for one that drops: its late answer arrives before the
// NOOP check's 200, which is passed over; the batch's last answer is reported only after that
// 200, so a PWD sent from inside it gets its own reply; the next batch still goes out together
// (the server answers it only once both commands are in).
TEST_F(SizeBatchTest, SlowServerKeepsItsBatches)
{
    Live live(LoopbackSession(FakePort("size-batch-slow-answer")));
    live.Start();
    FtpResult end = 1;
    ASSERT_TRUE(live.WaitForLoginEnd(&end)) << live.recorder.Describe();
    ASSERT_EQ(end, FTP_OK);
    FTPConnection *connection = live.Connection();
    FtpResult fromLast = 1;
    live.recorder.react = [&](const Event &e) {
        if (e.event == ConnectionEvent::SizeDone && SizeEvents(live.recorder) == 2)
            fromLast = connection->PrintDirectory();
    };
    ASSERT_EQ(connection->SizeBatch({"a.dat", "b.dat"}, 0), FTP_PENDING);
    ASSERT_TRUE(live.WaitForEvent(ConnectionEvent::DirectoryPrinted, 30000)) << live.recorder.Describe();
    live.recorder.react = nullptr;
    EXPECT_EQ(SizeAnswers(live.recorder), (std::vector<std::string>{"ok 11", "ok 22"}));
    EXPECT_EQ(fromLast, FTP_PENDING);
    const Event *printed = live.recorder.Find(ConnectionEvent::DirectoryPrinted);
    EXPECT_EQ(printed->result, FTP_OK);
    EXPECT_EQ(printed->text, "/srv");
    EXPECT_FALSE(connection->GetEngine()->SendsSizesOneAtATime());

    const size_t from = live.recorder.events.size();
    ASSERT_EQ(connection->SizeBatch({"c.dat", "d.dat"}, 0), FTP_PENDING);
    ASSERT_TRUE(testenv::pump_until([&] { return SizeAnswers(live.recorder, from).size() >= 2; }, 15000))
        << live.recorder.Describe();
    EXPECT_EQ(SizeAnswers(live.recorder, from), (std::vector<std::string>{"ok 33", "ok 44"}));
    EXPECT_TRUE(connection->IsSettled());
}
