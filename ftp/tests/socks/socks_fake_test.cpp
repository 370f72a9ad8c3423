// The SOCKS client against the scripted fake SOCKS server (socks_scenarios.json): every refusal
// and odd reply the client handles, with the requests checked byte for byte by the server (a
// request that differs from the scenario makes the server reset the connection, so the test
// sees a socket error instead of the awaited code).
#include "socks_harness.h"

using namespace socks_test;

namespace {

const int DestinationPort = 2121;           // the scenarios expect 127.0.0.1:2121 (08 49)
const char Greeting[] = "220 through the fake proxy\r\n";
const char SocksUser[] = "quillsocks";      // the scenarios' login bytes
const char SocksPassword[] = "socks-pass-1";

// One test connection through a fake scenario.
struct Attempt {
    RecordingOwner owner;
    std::unique_ptr<ProtocolSocket> socket;
    SocksProxy *proxy = nullptr;
    SOCKET handle = INVALID_SOCKET;
    int port = 0;

    // Makes the socket and its connector for the scenario's port.
    ::testing::AssertionResult Prepare(const std::string &scenario, int variant, const std::string &user,
                                       const std::string &password)
    {
        port = FakePort(scenario);
        if (port == 0)
            return ::testing::AssertionFailure() << "no port for scenario " << scenario;
        socket = MakeSocket(owner);
        if (!socket)
            return ::testing::AssertionFailure() << "socket not created";
        handle = socket->m_hSocket;
        proxy = AttachSocks(*socket, owner, port, variant, user, password);
        if (!proxy)
            return ::testing::AssertionFailure() << "no proxy";
        return ::testing::AssertionSuccess();
    }

    // Connects to the destination: a dotted address by address record, anything else by name.
    bool Connect(const std::string &host)
    {
        if (host == "127.0.0.1") {
            SOCKADDR_IN target = Loopback(DestinationPort);
            return Started(socket->ConnectAddress(reinterpret_cast<SOCKADDR *>(&target), sizeof(target)));
        }
        return Started(socket->ConnectHost(host.c_str(), DestinationPort));
    }
};

// The fake server's conclusions of a scenario whose last step waits for the client to close:
// "client closed, as expected" or a mismatch, one line per connection.
std::vector<std::string> Conclusions(const std::string &scenario)
{
    std::vector<std::string> found;
    for (const std::string &line : Transcript(scenario))
        if (line.find("client closed, as expected") != std::string::npos || line.find("mismatch") != std::string::npos)
            found.push_back(line);
    return found;
}

// Waits for the conclusion after the first `earlier` ones; true when the server saw the close
// and nothing before it.
::testing::AssertionResult ServerSawOnlyClose(const std::string &scenario, size_t earlier)
{
    std::vector<std::string> found;
    testenv::pump_until([&] { return (found = Conclusions(scenario)).size() > earlier; }, 10000);
    if (found.size() > earlier && found[earlier].find("client closed, as expected") != std::string::npos)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "server transcript:\n" << Joined(Transcript(scenario));
}

std::string Hex(const SocksWire::Bytes &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

}  // namespace

// A SOCKS 5 length byte carries 255 at most: a longer user name, password or host name is
// refused as a whole, never cut to its low byte (300 would go out as 44 bytes of it).
TEST(SocksWire, FieldLengthLimit)
{
    const std::string max(255, 'u');
    const std::string over(256, 'u');
    const std::string huge(300, 'u');
    SocksWire::Bytes out{0xEE};

    ASSERT_TRUE(SocksWire::LoginRequest(max, "p", out));
    EXPECT_EQ(out.size(), 1u + 1 + 255 + 1 + 1);
    EXPECT_EQ(out[1], 255);
    ASSERT_TRUE(SocksWire::LoginRequest("", "", out));
    EXPECT_EQ(Hex(out), "010000");

    struct Case { const char *name; const std::string &user; const std::string &password; };
    const Case refused[] = {
        {"user 256", over, "p"}, {"password 256", "u", over}, {"user 300", huge, "p"}, {"password 300", "u", huge},
    };
    for (const Case &c : refused) {
        SocksWire::Bytes kept{0xEE};
        EXPECT_FALSE(SocksWire::LoginRequest(c.user, c.password, kept)) << c.name;
        EXPECT_EQ(Hex(kept), "ee") << c.name << ": the output is left alone";
    }

    ASSERT_TRUE(SocksWire::Socks5RequestByName(SocksWire::CONNECT, max, htons(21), out));
    EXPECT_EQ(out.size(), 4u + 1 + 255 + 2);
    EXPECT_EQ(out[4], 255);
    EXPECT_FALSE(SocksWire::Socks5RequestByName(SocksWire::CONNECT, over, htons(21), out));
    EXPECT_FALSE(SocksWire::Socks5RequestByName(SocksWire::BIND, huge, htons(21), out));
}

// Refusals and unusable replies: each ends with exactly one OnConnect carrying the code, the
// connector idle and not established.
TEST(SocksFake, ConnectRefusals)
{
    const std::string longText(300, 'x');
    struct Case {
        const char *scenario;
        int variant;
        std::string host;
        std::string user;
        std::string password;
        FtpResult expected;
        bool clientMustCloseQuietly;   // the scenario's server waits to see nothing but the close
    };
    const Case cases[] = {
        {"s4-code-91", 4, "127.0.0.1", "", "", FTP_E_SOCKS4_FAILURE, false},
        {"s4-code-92", 4, "127.0.0.1", "", "", FTP_E_SOCKS4_IDENTD, false},
        {"s4-code-93", 4, "127.0.0.1", "", "", FTP_E_SOCKS4_USER_ID, false},
        {"s4-code-94", 4, "127.0.0.1", "", "", FTP_E_SOCKS4_REFUSED, false},
        {"s4-refuse-and-close", 4, "127.0.0.1", "", "", FTP_E_SOCKS4_FAILURE, false},
        {"s4-version5", 4, "127.0.0.1", "", "", FTP_E_SOCKS_VERSION, false},
        {"s5-method-version", 5, "127.0.0.1", "", "", FTP_E_SOCKS_VERSION, false},
        {"s5-method-refused", 5, "127.0.0.1", "", "", FTP_E_SOCKS5_METHOD, false},
        {"s5-unoffered-login", 5, "127.0.0.1", SocksUser, SocksPassword, FTP_E_SOCKS5_METHOD, true},
        {"s5-login-refused", -1, "127.0.0.1", SocksUser, SocksPassword, FTP_E_SOCKS5_LOGIN, false},
        {"s5-login-long", -1, "127.0.0.1", longText, SocksPassword, FTP_E_INVALID_ARGUMENT, true},
        {"s5-login-long", 0, "127.0.0.1", SocksUser, longText, FTP_E_INVALID_ARGUMENT, true},
        {"s5-name-long", 5, longText + ".test", "", "", FTP_E_INVALID_ARGUMENT, true},
        {"s5-code-1", 5, "127.0.0.1", "", "", FTP_E_SOCKS5_FAILURE, false},
        {"s5-code-2", 5, "127.0.0.1", "", "", FTP_E_SOCKS5_NOT_ALLOWED, false},
        {"s5-code-3", 5, "127.0.0.1", "", "", FTP_E_SOCKS5_NET_UNREACHABLE, false},
        {"s5-code-4", 5, "127.0.0.1", "", "", FTP_E_SOCKS5_HOST_UNREACHABLE, false},
        {"s5-code-5", 5, "127.0.0.1", "", "", FTP_E_SOCKS5_REFUSED, false},
        {"s5-code-6", 5, "127.0.0.1", "", "", FTP_E_SOCKS5_TIMED_OUT, false},
        {"s5-code-7", 5, "127.0.0.1", "", "", FTP_E_SOCKS5_COMMAND, false},
        {"s5-code-8", 5, "127.0.0.1", "", "", FTP_E_SOCKS5_ADDRESS_TYPE, false},
        {"s5-code-9", 5, "127.0.0.1", "", "", FTP_E_SOCKS5_UNKNOWN, false},
        {"s5-refuse-and-close", 5, "127.0.0.1", "", "", FTP_E_SOCKS5_REFUSED, false},
        {"s5-reply-domain", 5, "127.0.0.1", "", "", FTP_E_SOCKS5_REPLY_ADDRESS, false},
        {"s5-reply-version", 5, "127.0.0.1", "", "", FTP_E_SOCKS_VERSION, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.scenario) + " variant " + std::to_string(c.variant));
        size_t earlier = Conclusions(c.scenario).size();
        Attempt a;
        ASSERT_TRUE(a.Prepare(c.scenario, c.variant, c.user, c.password));
        ASSERT_TRUE(a.Connect(c.host)) << WSAGetLastError();
        const RecordingOwner::Note *note = a.owner.WaitFor("connect", a.handle);
        ASSERT_NE(note, nullptr) << a.owner.Describe(a.handle) << "\n" << Joined(Transcript(c.scenario));
        EXPECT_EQ(static_cast<FtpResult>(note->error), c.expected)
            << std::hex << note->error << "\n" << Joined(Transcript(c.scenario));
        EXPECT_EQ(a.proxy->GetState(), SocksProxy::SOCKS_IDLE);
        EXPECT_FALSE(a.socket->IsConnected());
        // Nothing else reaches the owner afterwards (a second failure report would be a fault).
        testenv::pump_for(100);
        size_t connects = 0;
        for (const RecordingOwner::Note &n : a.owner.notes)
            connects += n.what == "connect";
        EXPECT_EQ(connects, 1u) << a.owner.Describe(a.handle);
        a.socket.reset();
        if (c.clientMustCloseQuietly) {
            EXPECT_TRUE(ServerSawOnlyClose(c.scenario, earlier));
        }
    }
}

// Granted CONNECT requests: the owner hears OnConnect(0) once the whole reply is in, the
// connector reports the server's bound address, and bytes that came right behind the reply
// (here an FTP greeting) reach the owner as ordinary receives.
TEST(SocksFake, ConnectGranted)
{
    struct Case {
        const char *scenario;
        int variant;
        const char *host;
        const char *reported;
    };
    const Case cases[] = {
        {"s4-connect", 4, "127.0.0.1", "127.0.0.5"},
        // SOCKS 4 has no host names: the name is looked up here and sent as an address.
        {"s4-connect", 4, "localhost", "127.0.0.5"},
        {"s4-connect-version4", 4, "127.0.0.1", "127.0.0.5"},
        {"s5-connect", 5, "127.0.0.1", "127.0.0.7"},
        {"s5-both-none", -1, "127.0.0.1", "127.0.0.7"},
        {"s5-both-none", 0, "127.0.0.1", "127.0.0.7"},
        // SOCKS 5 sends a name as a name, for the server to look up; with user/password.
        {"s5-login-by-name", -1, "ftp.quillon.test", "127.0.0.8"},
        {"s5-split-reply", 5, "127.0.0.1", "127.0.0.7"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.scenario) + " " + c.host + " variant " + std::to_string(c.variant));
        Attempt a;
        ASSERT_TRUE(a.Prepare(c.scenario, c.variant, SocksUser, SocksPassword));
        EXPECT_EQ(a.proxy->ReportedAddress(), INADDR_NONE);
        ASSERT_TRUE(a.Connect(c.host)) << WSAGetLastError();
        const RecordingOwner::Note *note = a.owner.WaitFor("connect", a.handle);
        ASSERT_NE(note, nullptr) << a.owner.Describe(a.handle) << "\n" << Joined(Transcript(c.scenario));
        ASSERT_EQ(note->error, 0) << std::hex << note->error << "\n" << Joined(Transcript(c.scenario));
        EXPECT_TRUE(a.socket->IsConnected());
        EXPECT_EQ(a.proxy->GetState(), SocksProxy::SOCKS_ESTABLISHED);
        EXPECT_EQ(Dotted(a.proxy->ReportedAddress()), c.reported);
        EXPECT_EQ(Dotted(a.socket->ProxyReportedAddress()), c.reported);
        ASSERT_TRUE(testenv::pump_until([&] { return a.owner.received[a.handle] == Greeting; }, 5000))
            << "received: " << a.owner.received[a.handle];
    }
}

// BIND: the first reply gives the listening address (OnProxyBound, an address of 0 passed on
// as 0), the second says the peer has connected (OnAccept with the proxied socket itself),
// and the peer's bytes follow. A refusal of either reply comes through that reply's own
// notification.
TEST(SocksFake, Bind)
{
    struct Case {
        const char *scenario;
        int variant;
        FtpResult firstResult;
        const char *boundAddress;
        int boundPort;
        FtpResult secondResult;
    };
    const Case cases[] = {
        {"s4-bind", 4, 0, "127.0.0.6", 8080, 0},
        {"s5-bind-zero", 5, 0, "0.0.0.0", 8081, 0},
        {"s4-bind-refused", 4, FTP_E_SOCKS4_FAILURE, "0.0.0.0", 0, 0},
        {"s5-bind-refused", 5, FTP_E_SOCKS5_NOT_ALLOWED, "0.0.0.0", 0, 0},
        {"s4-bind-second-refused", 4, 0, "127.0.0.6", 8080, FTP_E_SOCKS4_FAILURE},
        {"s5-bind-second-refused", 5, 0, "127.0.0.6", 8080, FTP_E_SOCKS5_REFUSED},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scenario);
        Attempt a;
        ASSERT_TRUE(a.Prepare(c.scenario, c.variant, "", ""));
        ASSERT_TRUE(Started(a.socket->ProxyListen("127.0.0.1", 21))) << WSAGetLastError();
        const RecordingOwner::Note *bound = a.owner.WaitFor("bound", a.handle);
        ASSERT_NE(bound, nullptr) << a.owner.Describe(a.handle) << "\n" << Joined(Transcript(c.scenario));
        EXPECT_EQ(static_cast<FtpResult>(bound->error), c.firstResult) << std::hex << bound->error;
        EXPECT_EQ(Dotted(bound->address), c.boundAddress);
        EXPECT_EQ(ntohs(bound->port), c.boundPort);
        EXPECT_EQ(a.owner.Find("connect", a.handle), nullptr);
        if (c.firstResult != 0) {
            EXPECT_EQ(a.proxy->GetState(), SocksProxy::SOCKS_IDLE);
            continue;
        }
        EXPECT_FALSE(a.socket->IsConnected());
        const RecordingOwner::Note *accepted = a.owner.WaitFor("accept", a.handle);
        ASSERT_NE(accepted, nullptr) << a.owner.Describe(a.handle);
        EXPECT_EQ(static_cast<FtpResult>(accepted->error), c.secondResult) << std::hex << accepted->error;
        EXPECT_EQ(accepted->accepted, a.socket.get());
        if (c.secondResult != 0) {
            EXPECT_EQ(a.proxy->GetState(), SocksProxy::SOCKS_IDLE);
            EXPECT_FALSE(a.socket->IsConnected());
            continue;
        }
        EXPECT_TRUE(a.socket->IsConnected());
        EXPECT_TRUE(testenv::pump_until([&] { return a.owner.received[a.handle] == "150 data through bind\r\n"; }, 5000))
            << "received: " << a.owner.received[a.handle];
    }
}

// A server that closes in the middle of the exchange without a reply: the owner hears the
// close, once, and nothing claims that the path is up or reports a second failure.
TEST(SocksFake, ServerClosesDuringExchange)
{
    Attempt a;
    ASSERT_TRUE(a.Prepare("s5-close-after-greeting", 5, "", ""));
    ASSERT_TRUE(a.Connect("127.0.0.1"));
    ASSERT_TRUE(a.owner.WaitFor("close", a.handle)) << a.owner.Describe(a.handle);
    testenv::pump_for(100);
    EXPECT_EQ(a.owner.Find("connect", a.handle), nullptr) << a.owner.Describe(a.handle);
    EXPECT_EQ(a.owner.notes.size(), 1u) << a.owner.Describe(a.handle);
    EXPECT_FALSE(a.socket->IsConnected());
    EXPECT_EQ(a.proxy->GetState(), SocksProxy::SOCKS_CLOSED);
}

// The SOCKS server given by name or dotted address; a name that is neither is refused.
TEST(SocksProxy, InitByName)
{
    RecordingOwner owner;
    std::unique_ptr<ProtocolSocket> socket = MakeSocket(owner);
    ASSERT_TRUE(socket);
    SocksProxy proxy(socket.get(), &owner);
    struct Case { const char *host; BOOL ok; const char *address; };
    const Case cases[] = {
        {"127.0.0.9", TRUE, "127.0.0.9"},
        {"localhost", TRUE, "127.0.0.1"},
        {"", FALSE, "127.0.0.1"},            // unchanged
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(proxy.InitByName(c.host, 1080, SocksProxy::ModeSocks, 5, "u", "p"), c.ok);
        EXPECT_EQ(Dotted(proxy.ProxyAddress()), c.address);
        EXPECT_EQ(ntohs(proxy.ProxyPort()), 1080);
    }
    // Without a server no connection is attempted.
    SocksProxy unset(socket.get(), &owner);
    EXPECT_FALSE(unset.ConnectByName("127.0.0.1", 21));
    EXPECT_EQ(WSAGetLastError(), WSAEDESTADDRREQ);
}

// A request that cannot be sent (the server reset the connection before the client's connect
// notification was handled) is a failed step reported at once, for both versions; the
// connection does not wait for a reply that cannot come.
TEST(SocksFake, RequestThatCannotBeSent)
{
    for (int variant : {4, 5}) {
        SCOPED_TRACE("variant " + std::to_string(variant));
        Attempt a;
        ASSERT_TRUE(a.Prepare("reset-at-once", variant, "", ""));
        ASSERT_TRUE(a.Connect("127.0.0.1"));
        // Let the reset arrive while the connect notification still waits in the queue.
        Sleep(500);
        const RecordingOwner::Note *note = a.owner.WaitFor("connect", a.handle);
        ASSERT_NE(note, nullptr) << a.owner.Describe(a.handle);
        EXPECT_NE(note->error, 0);
        EXPECT_NE(note->error, WSAEWOULDBLOCK);
        EXPECT_EQ(a.proxy->GetState(), SocksProxy::SOCKS_IDLE) << a.owner.Describe(a.handle);
    }
}
