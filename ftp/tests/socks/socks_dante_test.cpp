// The SOCKS client through a real SOCKS server (dante on loopback) to real FTP servers
// (proftpd, pure-ftpd): control connections with login over SOCKS 4, SOCKS 5 without
// authentication and SOCKS 5 with user name and password, listings over passive data
// connections through CONNECT and active ones through BIND, and dante's refusals.
#include "socks_harness.h"

#include <cstdio>
#include <cstring>

using namespace socks_test;

namespace {

// How a test reaches the SOCKS server.
struct Route {
    const char *name;
    const char *proxy;      // "dante" or "dante-auth"
    int variant;
    bool login;             // send the SOCKS server's credentials
    const char *password;   // with login: this password instead of the right one
};

const Route Socks4 = {"SOCKS 4", "dante", 4, false, nullptr};
const Route Socks5 = {"SOCKS 5 without authentication", "dante", 5, false, nullptr};
const Route Socks5Both = {"SOCKS 5 offering both methods, server picks none", "dante", -1, false, nullptr};
const Route Socks5Login = {"SOCKS 5 with user name and password", "dante-auth", -1, true, nullptr};

SocksProxy *Attach(ProtocolSocket &socket, RecordingOwner &owner, const Route &route)
{
    std::pair<std::string, std::string> credentials;
    if (route.login)
        credentials = Credentials(route.proxy);
    if (route.login && route.password)
        credentials.second = route.password;
    return AttachSocks(socket, owner, ServerPort(route.proxy), route.variant, credentials.first,
                       credentials.second);
}

bool StartsWith(const std::string &text, const char *prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// A control connection through the SOCKS server, logged in.
struct Session {
    RecordingOwner owner;
    std::unique_ptr<ProtocolSocket> control;
    SocksProxy *proxy = nullptr;
    std::unique_ptr<Dialogue> dialogue;

    // Connects to the FTP server (by host, which may be a name) and logs in; the failure text
    // says which step failed.
    ::testing::AssertionResult Open(const Route &route, const std::string &ftpServer, const std::string &host,
                                    bool anonymous)
    {
        control = MakeSocket(owner);
        if (!control)
            return ::testing::AssertionFailure() << "socket not created";
        proxy = Attach(*control, owner, route);
        if (!Started(control->ConnectHost(host.c_str(), ServerPort(ftpServer))))
            return ::testing::AssertionFailure() << "connect failed at once: " << WSAGetLastError();
        const RecordingOwner::Note *connected = owner.WaitFor("connect", control->m_hSocket);
        if (!connected || connected->error != 0)
            return ::testing::AssertionFailure() << "no connection: " << owner.Describe(control->m_hSocket);
        dialogue.reset(new Dialogue(owner, *control));
        std::string greeting = dialogue->Reply();
        if (!StartsWith(greeting, "220"))
            return ::testing::AssertionFailure() << "greeting: " << greeting;
        std::pair<std::string, std::string> account = Credentials(ftpServer);
        if (anonymous)
            account = {"anonymous", "quillon@example.test"};
        std::string reply = dialogue->Command("USER " + account.first);
        if (anonymous && StartsWith(reply, "230"))
            return ::testing::AssertionSuccess();   // pure-ftpd asks no anonymous password
        if (!StartsWith(reply, "331"))
            return ::testing::AssertionFailure() << "USER: " << reply;
        reply = dialogue->Command("PASS " + account.second);
        if (!StartsWith(reply, "230"))
            return ::testing::AssertionFailure() << "PASS: " << reply;
        return ::testing::AssertionSuccess();
    }
};

// "h1,h2,h3,h4,p1,p2" of a PORT command (address and port in network order).
std::string PortArgument(DWORD address, WORD port)
{
    DWORD a = ntohl(address);
    u_short p = ntohs(port);
    char text[64];
    std::snprintf(text, sizeof(text), "%lu,%lu,%lu,%lu,%u,%u", static_cast<unsigned long>(a >> 24),
                  static_cast<unsigned long>((a >> 16) & 255), static_cast<unsigned long>((a >> 8) & 255),
                  static_cast<unsigned long>(a & 255), p >> 8, p & 255);
    return text;
}

// The address of a 227 reply, or false.
bool ParsePassive(const std::string &reply, SOCKADDR_IN *address)
{
    size_t open = reply.find('(');
    unsigned n[6];
    if (open == std::string::npos ||
        std::sscanf(reply.c_str() + open, "(%u,%u,%u,%u,%u,%u)", &n[0], &n[1], &n[2], &n[3], &n[4], &n[5]) != 6)
        return false;
    for (unsigned v : n)
        if (v > 255)
            return false;
    *address = Address(htonl(n[0] << 24 | n[1] << 16 | n[2] << 8 | n[3]), static_cast<int>(n[4] << 8 | n[5]));
    return true;
}

}  // namespace

// Greeting, login, PWD and QUIT over a proxied control connection. The host is given by
// address or by name: SOCKS 4 looks a name up here, SOCKS 5 lets dante look it up.
TEST(SocksDante, ControlConnectionLogin)
{
    struct Case {
        const Route &route;
        const char *ftpServer;
        const char *host;
        bool anonymous;
    };
    const Case cases[] = {
        {Socks4, "proftpd", "127.0.0.1", false},
        {Socks4, "pure-ftpd", "localhost", true},
        {Socks5, "proftpd", "localhost", true},
        {Socks5, "pure-ftpd", "127.0.0.1", false},
        {Socks5Both, "proftpd", "127.0.0.1", false},
        {Socks5Login, "proftpd", "127.0.0.1", false},
        {Socks5Login, "pure-ftpd", "localhost", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.route.name) + " to " + c.ftpServer + " at " + c.host);
        Session s;
        ASSERT_TRUE(s.Open(c.route, c.ftpServer, c.host, c.anonymous));
        EXPECT_TRUE(s.control->IsConnected());
        // dante's external address is loopback; that is what it reports for the connection.
        EXPECT_EQ(Dotted(s.control->ProxyReportedAddress()), "127.0.0.1");
        std::string pwd = s.dialogue->Command("PWD");
        EXPECT_TRUE(StartsWith(pwd, "257 \"/\"")) << pwd;
        std::string quit = s.dialogue->Command("QUIT");
        EXPECT_TRUE(StartsWith(quit, "221")) << quit;
        EXPECT_TRUE(s.owner.WaitFor("close", s.control->m_hSocket)) << s.owner.Describe(s.control->m_hSocket);
    }
}

// dante's own refusals reach the owner as SOCKS codes.
TEST(SocksDante, Refusals)
{
    // A loopback port where nothing listens: bound and closed again at once.
    SOCKET probe = socket(AF_INET, SOCK_STREAM, 0);
    SOCKADDR_IN any = Loopback(0);
    ASSERT_EQ(bind(probe, reinterpret_cast<SOCKADDR *>(&any), sizeof(any)), 0);
    int length = sizeof(any);
    ASSERT_EQ(getsockname(probe, reinterpret_cast<SOCKADDR *>(&any), &length), 0);
    int closedPort = ntohs(any.sin_port);
    closesocket(probe);

    const Route wrongPassword = {"SOCKS 5 with a wrong password", "dante-auth", -1, true, "wrong"};
    const Route noLoginOffered = {"SOCKS 5 offering no authentication to a server that insists", "dante-auth", 5,
                                  true, nullptr};
    struct Case {
        const Route &route;
        int port;
        FtpResult expected;
    };
    const Case cases[] = {
        {noLoginOffered, ServerPort("proftpd"), FTP_E_SOCKS5_METHOD},
        {wrongPassword, ServerPort("proftpd"), FTP_E_SOCKS5_LOGIN},
        {Socks5, closedPort, FTP_E_SOCKS5_REFUSED},
        {Socks4, closedPort, FTP_E_SOCKS4_FAILURE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.route.name);
        RecordingOwner owner;
        std::unique_ptr<ProtocolSocket> control = MakeSocket(owner);
        ASSERT_TRUE(control);
        Attach(*control, owner, c.route);
        ASSERT_TRUE(Started(control->ConnectHost("127.0.0.1", static_cast<UINT>(c.port))));
        const RecordingOwner::Note *note = owner.WaitFor("connect", control->m_hSocket);
        ASSERT_NE(note, nullptr) << owner.Describe(control->m_hSocket);
        EXPECT_EQ(static_cast<FtpResult>(note->error), c.expected) << std::hex << note->error;
        EXPECT_FALSE(control->IsConnected());
    }
}

// A listing over a data connection through the SOCKS server: passive mode connects to the PASV
// address through a CONNECT request; active mode asks for a listening address with BIND, sends
// it with PORT (an address of 0 is replaced by the one the control connection's proxy
// reported) and the server's connection arrives as the second BIND reply.
TEST(SocksDante, ListingOverProxiedDataConnection)
{
    struct Case {
        const Route &route;
        const char *ftpServer;
        bool passive;
    };
    const Case cases[] = {
        {Socks4, "proftpd", true},
        {Socks4, "pure-ftpd", false},
        {Socks5, "pure-ftpd", true},
        {Socks5, "proftpd", false},
        {Socks5Login, "proftpd", true},
        {Socks5Login, "pure-ftpd", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.route.name) + " to " + c.ftpServer + (c.passive ? ", passive" : ", active"));
        Session s;
        ASSERT_TRUE(s.Open(c.route, c.ftpServer, "127.0.0.1", true));
        std::unique_ptr<ProtocolSocket> data = MakeSocket(s.owner);
        ASSERT_TRUE(data);
        SOCKET handle = data->m_hSocket;
        Attach(*data, s.owner, c.route);

        if (c.passive) {
            std::string reply = s.dialogue->Command("PASV");
            SOCKADDR_IN target;
            ASSERT_TRUE(ParsePassive(reply, &target)) << reply;
            ASSERT_TRUE(Started(data->ConnectAddress(reinterpret_cast<SOCKADDR *>(&target), sizeof(target))));
            const RecordingOwner::Note *connected = s.owner.WaitFor("connect", handle);
            ASSERT_TRUE(connected && connected->error == 0) << s.owner.Describe(handle);
            ASSERT_TRUE(s.dialogue->Send("LIST pub"));
        } else {
            ASSERT_TRUE(Started(data->ProxyListen("127.0.0.1", static_cast<UINT>(ServerPort(c.ftpServer)))));
            const RecordingOwner::Note *bound = s.owner.WaitFor("bound", handle);
            ASSERT_TRUE(bound && bound->error == 0) << s.owner.Describe(handle);
            DWORD address = bound->address ? bound->address : s.control->ProxyReportedAddress();
            std::string reply = s.dialogue->Command("PORT " + PortArgument(address, bound->port));
            ASSERT_TRUE(StartsWith(reply, "200")) << reply;
            ASSERT_TRUE(s.dialogue->Send("LIST pub"));
            const RecordingOwner::Note *accepted = s.owner.WaitFor("accept", handle);
            ASSERT_TRUE(accepted && accepted->error == 0) << s.owner.Describe(handle);
            EXPECT_EQ(accepted->accepted, data.get());
        }
        std::string opened = s.dialogue->Reply();
        EXPECT_TRUE(StartsWith(opened, "150") || StartsWith(opened, "125")) << opened;
        ASSERT_TRUE(s.owner.WaitFor("close", handle)) << s.owner.Describe(handle);
        EXPECT_NE(s.owner.received[handle].find("readme.txt"), std::string::npos) << s.owner.received[handle];
        // Close our side, as a client does: proftpd waits for that before its final reply.
        data.reset();
        std::string done = s.dialogue->Reply();
        EXPECT_TRUE(StartsWith(done, "226")) << done;
        EXPECT_TRUE(StartsWith(s.dialogue->Command("QUIT"), "221"));
    }
}
