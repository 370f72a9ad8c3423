// Transfer helpers of the SOCKS tests: the shared data-transfer harness and the FTP servers of
// the "socks-servers" fixture, reached directly or through a SOCKS server of the fixture.
#pragma once

#include "socks_harness.h"
#include "tests/common/transfer_harness.h"

#include <string>

namespace transfer {

// The login's root folder of a server of the fixture ("proftpd" or "pure-ftpd").
inline std::string ServerHome(const std::string &server)
{
    return socks_test::ServerDir(server) + "\\home";
}

// Parameters for an FTP server of the fixture at host through a SOCKS server of the fixture
// ("dante" or "dante-auth"), or through the SOCKS server at 127.0.0.1:proxyPort when proxy is null.
inline ConnectionParameters SocksParameters(const char *ftpServer, const char *host, const char *proxy, int variant,
                                            const std::string &socksUser, const std::string &socksPassword,
                                            int proxyPort = 0)
{
    ConnectionParameters p;
    p.m_hostAddress = host;
    p.m_useSpecifiedPort = ftpServer ? 1 : 0;
    p.m_port = ftpServer ? socks_test::ServerPort(ftpServer) : 0;
    p.m_firewall = 1;
    p.m_firewallAddress = "127.0.0.1";
    p.m_firewallPort = proxy ? socks_test::ServerPort(proxy) : proxyPort;
    p.m_firewallLoginMode = FIREWALL_SOCKS;
    p.m_socksVariant = variant;
    p.m_firewallUser = socksUser.c_str();
    p.m_firewallPassword = socksPassword.c_str();
    return p;
}

// Opens a session to a server of the fixture (directly, or with the given parameters) and logs
// in with its password account.
inline ::testing::AssertionResult OpenAndLogin(EngineSession &s, const std::string &server,
                                               const ConnectionParameters *through = nullptr)
{
    ::testing::AssertionResult opened =
        s.Open(through ? *through : harness::LoopbackParameters(socks_test::ServerPort(server)));
    if (!opened)
        return opened;
    if (s.owner.Last().name != "connect" || s.owner.Last().result != FTP_OK)
        return ::testing::AssertionFailure() << "connect failed\n" << s.owner.Describe();
    std::pair<std::string, std::string> account = socks_test::Credentials(server);
    return Login(s, account.first, account.second);
}

}  // namespace transfer
