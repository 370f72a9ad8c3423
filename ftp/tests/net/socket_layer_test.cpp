// The socket and line layers below the engine: receive results, the limit of accepted
// connections, and the bytes of a Telnet abort as the peer sees them.
#include "engine_harness.h"
#include "line_splitter.h"
#include "protocol_socket.h"
#include "telnet.h"

#include <string>
#include <vector>

using namespace harness;

namespace {

// A Protocol that records the socket notifications it gets.
class RecordingProtocol : public Protocol {
public:
    struct Note { std::string what; SOCKET socket; int error; ProtocolSocket *accepted; };
    std::vector<Note> notes;
    std::vector<std::string> infos;

    void OnInfoText(LPCSTR text) override { infos.push_back(text); }
    void OnConnect(SOCKET s, int e) override { notes.push_back({"connect", s, e, nullptr}); }
    void OnAccept(SOCKET s, int e, ProtocolSocket *a) override { notes.push_back({"accept", s, e, a}); }
    void OnReceive(SOCKET s, int e) override { notes.push_back({"receive", s, e, nullptr}); }
    void OnSend(SOCKET s, int e) override { notes.push_back({"send", s, e, nullptr}); }
    void OnClose(SOCKET s, int e) override { notes.push_back({"close", s, e, nullptr}); }
    void OnProxyBound(SOCKET s, DWORD, WORD, int e) override { notes.push_back({"bound", s, e, nullptr}); }

    size_t CountOf(const std::string &what) const
    {
        size_t n = 0;
        for (const Note &note : notes)
            n += note.what == what;
        return n;
    }
};

SOCKADDR_IN Loopback(int port)
{
    SOCKADDR_IN a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<u_short>(port));
    return a;
}

// Starts a connection to the fake server's scenario port: made, or under way (its notification
// follows).
template <class Connector>
::testing::AssertionResult StartConnect(Connector &connector, const char *scenario)
{
    SOCKADDR_IN target = Loopback(FakePort(scenario));
    if (connector.ConnectAddress(reinterpret_cast<SOCKADDR *>(&target), sizeof(target)))
        return ::testing::AssertionSuccess();
    const int error = WSAGetLastError();
    if (error == WSAEWOULDBLOCK)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "connecting to " << scenario << " failed: " << error;
}

// Reads everything the socket has now into text; returns the last receive result.
int Drain(ProtocolSocket &socket, std::string &text)
{
    for (;;) {
        const unsigned char *data = nullptr;
        int length = 0;
        int result = socket.ReceiveBytes(&data, &length);
        if (result != 0)
            return result;
        EXPECT_GT(length, 0);
        text.append(reinterpret_cast<const char *>(data), static_cast<size_t>(length));
    }
}

}  // namespace

TEST(ProtocolSocket, CleanPeerCloseGives10058)
{
    RecordingProtocol owner;
    ProtocolSocket socket(&owner);
    ASSERT_TRUE(socket.Create(FALSE, 0, nullptr));
    ASSERT_TRUE(StartConnect(socket, "close-after-greeting"));
    // Read as an owner does: on every receive notification, until the close arrives.
    std::string text;
    int result = 0;
    ASSERT_TRUE(testenv::pump_until([&] {
        if (owner.CountOf("receive") > 0 || owner.CountOf("close") > 0)
            result = Drain(socket, text);
        return owner.CountOf("close") > 0;
    })) << owner.notes.size();
    EXPECT_TRUE(socket.NotificationsSeen() & ProtocolSocket::SEEN_CONNECT);
    EXPECT_FALSE(socket.IsConnected());   // cleared by the close
    result = Drain(socket, text);
    EXPECT_EQ(text, "220 bye at once\r\n");
    EXPECT_EQ(result, static_cast<int>(FTP_PEER_SHUTDOWN));
    const unsigned char *data = nullptr;
    int length = 0;
    EXPECT_EQ(socket.ReceiveBytes(&data, &length), static_cast<int>(FTP_PEER_SHUTDOWN));
    EXPECT_EQ(length, -1);
}

TEST(ProtocolSocket, ListeningSocketServesFiveConnections)
{
    RecordingProtocol owner;
    ProtocolSocket listener(&owner);
    ASSERT_TRUE(listener.Create(TRUE, 0, "127.0.0.1"));
    ASSERT_TRUE(listener.Listen(8));
    UINT port = listener.LocalPort();
    ASSERT_NE(port, 0u);
    EXPECT_EQ(listener.LocalAddress(), static_cast<DWORD>(INADDR_LOOPBACK));

    std::vector<SOCKET> clients;
    for (int i = 0; i < 6; ++i) {
        SOCKET c = socket(AF_INET, SOCK_STREAM, 0);
        SOCKADDR_IN target = Loopback(static_cast<int>(port));
        ASSERT_EQ(connect(c, reinterpret_cast<SOCKADDR *>(&target), sizeof(target)), 0);
        clients.push_back(c);
        // One at a time, so that every connection gets its own accept notification.
        ASSERT_TRUE(testenv::pump_until([&] { return owner.CountOf("accept") == clients.size(); })) << i;
    }
    // The accepted sockets share the owner; only the listening socket's notes count here.
    std::vector<RecordingProtocol::Note> accepts;
    for (const RecordingProtocol::Note &note : owner.notes)
        if (note.what == "accept")
            accepts.push_back(note);
    ASSERT_EQ(accepts.size(), 6u);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(accepts[i].error, 0);
        ASSERT_NE(accepts[i].accepted, nullptr);
        EXPECT_EQ(accepts[i].accepted, listener.AcceptedAt(i));
        EXPECT_EQ(accepts[i].socket, listener.m_hSocket);
    }
    EXPECT_EQ(accepts[5].error, static_cast<int>(FTP_E_TOO_MANY_ACCEPTED));
    EXPECT_EQ(accepts[5].accepted, nullptr);
    EXPECT_EQ(listener.AcceptedCount(), 5);

    // Closing an accepted connection does not free its place; only CloseAccepted does.
    closesocket(clients[0]);
    testenv::pump_for(200);
    EXPECT_EQ(listener.AcceptedCount(), 5);
    listener.CloseAccepted();
    EXPECT_EQ(listener.AcceptedCount(), 0);
    EXPECT_EQ(listener.AcceptedAt(0), nullptr);
    for (size_t i = 1; i < clients.size(); ++i)
        closesocket(clients[i]);
}

TEST(ProtocolSocket, CreateNeedsAnOwner)
{
    ProtocolSocket orphan(nullptr);
    EXPECT_FALSE(orphan.Create(FALSE, 0, nullptr));
    Telnet noOwner(nullptr);
    EXPECT_FALSE(noOwner.Create());
    EXPECT_EQ(noOwner.SendLine("NOOP", 4), FTP_E_FAILED);
    EXPECT_EQ(noOwner.SendUrgent("ABOR", 4), FTP_E_FAILED);
    EXPECT_EQ(noOwner.SocketHandle(), INVALID_SOCKET);
    EXPECT_EQ(noOwner.ProxyReportedAddress(), static_cast<DWORD>(-1));
}

// The abort sequence as the peer sees it: IAC IP in band, IAC DM sent urgent (so the peer finds
// the data mark, DM, out of band and the IAC before it in band), then "ABOR" CR LF.
TEST(Telnet, AbortSequenceOnTheWire)
{
    RecordingProtocol owner;
    Telnet telnet(&owner);
    ASSERT_TRUE(telnet.Create());
    ASSERT_TRUE(StartConnect(telnet, "abort"));
    ASSERT_TRUE(testenv::pump_until([&] { return owner.CountOf("connect") > 0; }));
    EXPECT_EQ(owner.notes[0].socket, telnet.SocketHandle());
    EXPECT_EQ(owner.notes[0].error, 0);
    EXPECT_TRUE(telnet.IsConnected());

    ASSERT_EQ(telnet.SendUrgent("ABOR", 4), FTP_OK);

    ReplyLineArray lines;
    PartialLine partial;
    int count = 0;
    ASSERT_TRUE(testenv::pump_until([&] {
        const unsigned char *data;
        int length;
        while (telnet.Receive(&data, &length) == 0)
            SplitLines(data, length, lines, count, partial);
        return count >= 2;
    }));
    EXPECT_STREQ(lines[0].text, "220 ready");
    EXPECT_STREQ(lines[1].text, "226 inline=fff4ff41424f520d0a urgent=f2");
}

// An abort sent while a long command still waits for the socket goes out behind it: the peer
// gets the whole command first, then the abort sequence, urgent byte included.
TEST(Telnet, AbortQueuedBehindAHeldBackCommand)
{
    RecordingProtocol owner;
    Telnet telnet(&owner);
    ASSERT_TRUE(telnet.Create());
    ASSERT_TRUE(StartConnect(telnet, "slow-reader-abort"));
    ASSERT_TRUE(testenv::pump_until([&] { return owner.CountOf("connect") > 0; }));
    const size_t size = 8 * 1024 * 1024;
    std::string command = "SITE " + std::string(size, 'X');
    ASSERT_EQ(telnet.SendLine(command.data(), static_cast<int>(command.size())), FTP_OK);
    ASSERT_GT(telnet.UnsentBytes(), 0u);
    ASSERT_EQ(telnet.SendUrgent("ABOR", 4), FTP_OK);
    EXPECT_GE(telnet.UnsentBytes(), 10u);   // the abort waits behind the command

    ReplyLineArray lines;
    PartialLine partial;
    int count = 0;
    ASSERT_TRUE(testenv::pump_until([&] {
        const unsigned char *data;
        int length;
        while (telnet.Receive(&data, &length) == 0)
            SplitLines(data, length, lines, count, partial);
        return count >= 3;
    }, 30000));
    EXPECT_STREQ(lines[1].text, ("200 got " + std::to_string(command.size()) + " bytes").c_str());
    EXPECT_STREQ(lines[2].text, "226 inline=fff4ff41424f520d0a urgent=f2");
    EXPECT_EQ(telnet.UnsentBytes(), 0u);
}

// Urgent data from the peer is read and dropped by the socket: the owner never sees it, and the
// stream around it arrives whole.
TEST(ProtocolSocket, UrgentDataNeverReachesTheOwner)
{
    RecordingProtocol owner;
    ProtocolSocket socket(&owner);
    ASSERT_TRUE(socket.Create(FALSE, 0, nullptr));
    ASSERT_TRUE(StartConnect(socket, "urgent-from-server"));
    std::string text;
    ASSERT_TRUE(testenv::pump_until([&] {
        if (owner.CountOf("receive") > 0 || owner.CountOf("close") > 0)
            Drain(socket, text);
        return owner.CountOf("close") > 0;
    }));
    Drain(socket, text);
    EXPECT_EQ(text, "220 before\r\n221 after\r\n");
    for (const RecordingProtocol::Note &note : owner.notes)
        EXPECT_TRUE(note.what == "connect" || note.what == "receive" || note.what == "send" ||
                    note.what == "close") << note.what;
}
