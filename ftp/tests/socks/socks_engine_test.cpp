// The FTP engine through a SOCKS server: with the SOCKS firewall the engine gives its control
// socket a SocksProxy (through g_socksProxyFactory) and then greets, logs in, prints the
// directory and quits exactly as on a direct connection; a SOCKS refusal reaches the engine's
// owner as the connect result. Data connections go through the proxy too: passive ones with
// CONNECT to the PASV address, active ones with BIND, whose reported address goes out with
// PORT (dante, SOCKS 4 and 5, with and without user name and password); a BIND reply of
// 0.0.0.0 stands for the proxy's own address, for which the engine sends the address the
// control connection's CONNECT reply reported (a scripted proxy that plays the FTP server too),
// and a refused BIND is the transfer's start result.
#include "tests/common/transfer_harness.h"

#include "connection_parameters.h"
#include "telnet.h"

TEST(SocksEngine, LoginThroughDante)
{
    transfer::SocksFactoryScope factory;
    struct Case {
        const char *name;
        const char *proxy;
        int variant;
        bool socksLogin;
        const char *ftpServer;
        const char *host;
    };
    const Case cases[] = {
        {"SOCKS 4", "dante", 4, false, "proftpd", "127.0.0.1"},
        {"SOCKS 4, host looked up here", "dante", 4, false, "pure-ftpd", "localhost"},
        {"SOCKS 5 without authentication, host looked up by dante", "dante", 5, false, "proftpd", "localhost"},
        {"SOCKS 5 with user name and password", "dante-auth", -1, true, "pure-ftpd", "127.0.0.1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " to " + c.ftpServer + " at " + c.host);
        std::pair<std::string, std::string> socksAccount;
        if (c.socksLogin)
            socksAccount = socks_test::Credentials(c.proxy);
        std::pair<std::string, std::string> account = socks_test::Credentials(c.ftpServer);

        harness::EngineSession s;
        ASSERT_TRUE(s.Open(transfer::SocksParameters(c.ftpServer, c.host, c.proxy, c.variant, socksAccount.first,
                                           socksAccount.second)));
        ASSERT_EQ(s.owner.Last().name, "connect") << s.owner.Describe();
        ASSERT_EQ(s.owner.Last().result, FTP_OK) << std::hex << s.owner.Last().result << "\n" << s.owner.Describe();
        ASSERT_NE(s.ftp.GetControl(), nullptr);
        EXPECT_EQ(socks_test::Dotted(s.ftp.GetControl()->ProxyReportedAddress()), "127.0.0.1");

        ASSERT_TRUE(s.Run(s.ftp.Login(account.first.c_str(), LOGIN_USER), "USER"));
        EXPECT_EQ(s.owner.Last().result, FTP_E_NEED_PASSWORD) << s.owner.Describe();
        ASSERT_TRUE(s.Run(s.ftp.Login(account.second.c_str(), LOGIN_PASSWORD), "PASS"));
        EXPECT_EQ(s.owner.Last().name, "login");
        EXPECT_EQ(s.owner.Last().result, FTP_OK) << s.owner.Describe();
        ASSERT_TRUE(s.Run(s.ftp.PrintDirectory(), "PWD"));
        EXPECT_EQ(s.owner.Last().name, "pwd");
        EXPECT_EQ(s.owner.Last().text, "/") << s.owner.Describe();

        size_t before = s.owner.Count();
        s.ftp.Disconnect(0);
        EXPECT_TRUE(s.owner.WaitFor(before + 1)) << s.owner.Describe();
        EXPECT_TRUE(s.owner.Logged(LINE_SENT, "QUIT")) << s.owner.Describe();
        EXPECT_EQ(s.owner.Last().name, "closed") << s.owner.Describe();
    }
}

// A refusal of the SOCKS server is the outcome of the engine's connect.
TEST(SocksEngine, RefusalIsTheConnectResult)
{
    transfer::SocksFactoryScope factory;
    struct Case {
        const char *name;
        int variant;
        const char *password;
        FtpResult expected;
    };
    const Case cases[] = {
        {"no authentication offered to a server that insists", 5, "", FTP_E_SOCKS5_METHOD},
        {"wrong password", -1, "wrong", FTP_E_SOCKS5_LOGIN},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        harness::EngineSession s;
        ASSERT_TRUE(s.Open(transfer::SocksParameters("proftpd", "127.0.0.1", "dante-auth", c.variant,
                                           socks_test::Credentials("dante-auth").first, c.password)));
        EXPECT_EQ(s.owner.Last().name, "connect");
        EXPECT_EQ(s.owner.Last().result, c.expected) << std::hex << s.owner.Last().result << "\n" << s.owner.Describe();
        EXPECT_FALSE(s.ftp.IsConnected());
    }
}

namespace {

struct ProxyRoute {
    const char *name;        // test name suffix
    const char *proxy;       // "dante" or "dante-auth"
    int variant;
    bool socksLogin;
    const char *ftpServer;
    bool active;
};

void PrintTo(const ProxyRoute &route, std::ostream *out)
{
    *out << route.name;
}

class SocksTransfers : public ::testing::TestWithParam<ProxyRoute> {};

}  // namespace

// A listing, a download of a few MiB and an upload through the proxy, every byte compared with
// the file on the server's disk, and the data connections made the chosen way.
TEST_P(SocksTransfers, ListDownloadUpload)
{
    const ProxyRoute &route = GetParam();
    std::pair<std::string, std::string> socksAccount;
    if (route.socksLogin)
        socksAccount = socks_test::Credentials(route.proxy);
    ConnectionParameters p = transfer::SocksParameters(route.ftpServer, "127.0.0.1", route.proxy, route.variant,
                                                            socksAccount.first, socksAccount.second);
    harness::EngineSession s;
    transfer::DataMover mover(s);
    ASSERT_TRUE(transfer::OpenAndLogin(s, transfer::SocksFixtureServer(route.ftpServer), &p));
    s.ftp.SetDataConnectionType(route.active ? DATA_CONNECTION_ACTIVE : DATA_CONNECTION_PASSIVE);
    std::string home = transfer::SocksFixtureServer(route.ftpServer).home;

    std::vector<std::string> lines;
    ASSERT_TRUE(transfer::ListFolder(s, mover, "data", &lines));
    EXPECT_TRUE(transfer::Names(lines, "large.bin")) << socks_test::Joined(lines);

    std::string got;
    ASSERT_TRUE(transfer::Download(s, mover, "data/large.bin", 0, nullptr, &got));
    EXPECT_TRUE(got == transfer::ReadFile(home + "\\data\\large.bin")) << got.size() << " bytes differ";

    std::string name = std::string("socks-") + route.name + ".bin";
    std::string bytes = transfer::MakeBytes(1025 * 1024 + 3, route.variant + (route.active ? 10 : 0));
    ASSERT_TRUE(transfer::Upload(s, mover, name.c_str(), 0, bytes));
    EXPECT_TRUE(transfer::ReadFile(home + "\\" + name) == bytes) << "upload differs";

    // dante listens on its external address, loopback, and reports it in the BIND reply.
    std::vector<std::string> port = transfer::SentCommands(s, "PORT");
    std::vector<std::string> pasv = transfer::SentCommands(s, "PASV");
    if (route.active) {
        EXPECT_EQ(port.size(), 3u);
        EXPECT_TRUE(pasv.empty());
        for (const std::string &command : port)
            EXPECT_EQ(command.compare(0, 14, "PORT 127,0,0,1"), 0) << command;
    } else {
        EXPECT_EQ(pasv.size(), 3u);
        EXPECT_TRUE(port.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Dante, SocksTransfers,
    ::testing::Values(ProxyRoute{"socks4_passive", "dante", 4, false, "proftpd", false},
                      ProxyRoute{"socks4_active", "dante", 4, false, "pure-ftpd", true},
                      ProxyRoute{"socks5_passive", "dante", 5, false, "pure-ftpd", false},
                      ProxyRoute{"socks5_active", "dante", 5, false, "proftpd", true},
                      ProxyRoute{"socks5_login_passive", "dante-auth", -1, true, "proftpd", false},
                      ProxyRoute{"socks5_login_active", "dante-auth", -1, true, "pure-ftpd", true}),
    [](const ::testing::TestParamInfo<ProxyRoute> &info) { return std::string(info.param.name); });

namespace {

// Connects through the fake proxy playing the scenario (its FTP dialogue too), logs in
// anonymously and switches to active data connections.
::testing::AssertionResult LogInThroughFakeProxy(harness::EngineSession &s, const char *scenario, int variant)
{
    int proxyPort = socks_test::FakePort(scenario);
    if (proxyPort == 0)
        return ::testing::AssertionFailure() << "no port for scenario " << scenario;
    ::testing::AssertionResult opened =
        s.Open(transfer::SocksParameters(nullptr, "127.0.0.1", nullptr, variant, "", "", proxyPort));
    if (!opened)
        return opened;
    if (s.owner.Last().result != FTP_OK)
        return ::testing::AssertionFailure() << "connect failed\n" << s.owner.Describe();
    ::testing::AssertionResult login = transfer::Login(s, "anonymous", "guest@example.test");
    if (!login)
        return login;
    s.ftp.SetDataConnectionType(DATA_CONNECTION_ACTIVE);
    return ::testing::AssertionSuccess();
}

// The fake proxy met every expectation of the scenario (its transcript shows none missed).
::testing::AssertionResult PlayedAsScripted(const char *scenario)
{
    const std::string transcript = socks_test::Joined(socks_test::Transcript(scenario));
    if (transcript.find("mismatch") != std::string::npos)
        return ::testing::AssertionFailure() << transcript;
    return ::testing::AssertionSuccess();
}

}  // namespace

// A BIND reply of 0.0.0.0: PORT carries the address of the control connection's CONNECT reply
// (127.0.0.3 here), and the transfer then runs over the bound connection. The scripted proxy
// checks every byte of both connections, PORT included.
TEST(SocksEngine, BindReplyOfZeroAddressUsesTheControlProxyAddress)
{
    struct Case {
        const char *scenario;
        int variant;
    };
    const Case cases[] = {{"bind-zero-s4", 4}, {"bind-zero-s5", 5}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scenario);
        harness::EngineSession s;
        transfer::DataMover mover(s);
        ASSERT_TRUE(LogInThroughFakeProxy(s, c.scenario, c.variant));
        EXPECT_EQ(socks_test::Dotted(s.ftp.GetControl()->ProxyReportedAddress()), "127.0.0.3");

        std::string got;
        EXPECT_TRUE(transfer::Download(s, mover, "file.bin", 0, nullptr, &got))
            << socks_test::Joined(socks_test::Transcript(c.scenario));
        EXPECT_EQ(got, "data through the fake proxy\r\n");
        std::vector<std::string> port = transfer::SentCommands(s, "PORT");
        ASSERT_EQ(port.size(), 1u) << s.owner.Describe();
        EXPECT_EQ(port[0], "PORT 127,0,0,3,18,52");
        EXPECT_TRUE(PlayedAsScripted(c.scenario));
    }
}

// An active upload whose 150 arrives before the proxy has reported the server's connection:
// nothing is sent before that report (the scripted proxy checks the data connection's bytes),
// and the writable notice comes with it, so the upload goes through whole.
TEST(SocksEngine, UploadWaitsForTheProxyToReportTheServersConnection)
{
    const char *const scenario = "bind-late-upload-s4";
    harness::EngineSession s;
    transfer::DataMover mover(s);
    ASSERT_TRUE(LogInThroughFakeProxy(s, scenario, 4));

    EXPECT_TRUE(transfer::Upload(s, mover, "up.bin", 0, "upload through the fake proxy\r\n"))
        << s.owner.Describe() << "\n" << socks_test::Joined(socks_test::Transcript(scenario));
    EXPECT_TRUE(PlayedAsScripted(scenario));
}

// The proxy refuses the BIND of an active data connection: the refusal is the transfer's start
// result, reported once, and the control connection goes on.
TEST(SocksEngine, BindRefusalIsTheTransferStartResult)
{
    harness::EngineSession s;
    transfer::DataMover mover(s);
    ASSERT_TRUE(LogInThroughFakeProxy(s, "bind-refused-s4", 4));

    mover.ExpectDownload();
    size_t from = s.owner.Count();
    ASSERT_EQ(s.ftp.OpenTransfer("file.bin", 0, nullptr), FTP_PENDING);
    FtpResult result = 0;
    EXPECT_FALSE(transfer::WaitForTransfer(s, from, &result));
    EXPECT_EQ(result, FTP_E_SOCKS4_FAILURE) << std::hex << result << "\n" << s.owner.Describe();
    testenv::pump_for(300);
    EXPECT_EQ(s.owner.Count(), from + 1) << s.owner.Describe();
    EXPECT_EQ(s.ftp.GetDataState(), DATA_STATE_NONE);
    EXPECT_TRUE(transfer::SentCommands(s, "PORT").empty());

    ASSERT_TRUE(s.Run(s.ftp.Noop(), "NOOP"));
    EXPECT_EQ(s.owner.Last().name, "noop");
    EXPECT_EQ(s.owner.Last().result, FTP_OK) << s.owner.Describe();
}
