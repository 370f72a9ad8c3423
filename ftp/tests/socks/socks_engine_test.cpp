// The FTP engine's control connection through a real SOCKS server: with the SOCKS firewall the
// engine gives its control socket a SocksProxy (through g_socksProxyFactory) and then greets,
// logs in, prints the directory and quits exactly as on a direct connection; a SOCKS refusal
// reaches the engine's owner as the connect result.
#include "socks_harness.h"
#include "tests/net/engine_harness.h"

#include "connection_parameters.h"
#include "telnet.h"

namespace {

// Installs the SOCKS client as the engine's connector factory for one test.
class FactoryScope {
public:
    FactoryScope() : m_saved(g_socksProxyFactory) { g_socksProxyFactory = CreateSocksProxy; }
    ~FactoryScope() { g_socksProxyFactory = m_saved; }
    FactoryScope(const FactoryScope &) = delete;
    FactoryScope &operator=(const FactoryScope &) = delete;
private:
    SocksProxyFactory m_saved;
};

// Parameters for the FTP server of the socks fixture at host, through the SOCKS server proxy.
ConnectionParameters SocksParameters(const char *ftpServer, const char *host, const char *proxy, int variant,
                                     const std::string &socksUser, const std::string &socksPassword)
{
    ConnectionParameters p;
    p.m_hostAddress = host;
    p.m_useSpecifiedPort = 1;
    p.m_port = socks_test::ServerPort(ftpServer);
    p.m_firewall = 1;
    p.m_firewallAddress = "127.0.0.1";
    p.m_firewallPort = socks_test::ServerPort(proxy);
    p.m_firewallLoginMode = FIREWALL_SOCKS;
    p.m_socksVariant = variant;
    p.m_firewallUser = socksUser.c_str();
    p.m_firewallPassword = socksPassword.c_str();
    return p;
}

}  // namespace

TEST(SocksEngine, LoginThroughDante)
{
    FactoryScope factory;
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
        ASSERT_TRUE(s.Open(SocksParameters(c.ftpServer, c.host, c.proxy, c.variant, socksAccount.first,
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
    FactoryScope factory;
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
        ASSERT_TRUE(s.Open(SocksParameters("proftpd", "127.0.0.1", "dante-auth", c.variant,
                                           socks_test::Credentials("dante-auth").first, c.password)));
        EXPECT_EQ(s.owner.Last().name, "connect");
        EXPECT_EQ(s.owner.Last().result, c.expected) << std::hex << s.owner.Last().result << "\n" << s.owner.Describe();
        EXPECT_FALSE(s.ftp.IsConnected());
    }
}
