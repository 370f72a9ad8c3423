// Data connections through a real SOCKS server (dante, SOCKS 4 and 5) to the vsftpd fixture:
// passive data connections are SOCKS CONNECTs to the PASV address; active ones are SOCKS BINDs,
// whose reported address goes out with PORT. A proxy that reports 0.0.0.0 for its BIND (it
// listens on every interface) is replaced by the address the control connection's proxy
// reported.
#include "tests/common/transfer_harness.h"

#include "socks_proxy.h"
#include "telnet.h"

#include <memory>
#include <string>
#include <vector>

using namespace harness;
using namespace transfer;

namespace {

int DantePort()
{
    std::ifstream in(testenv::fixture_dir(Fixture) + "\\dante\\port");
    int port = 0;
    in >> port;
    return in ? port : 0;
}

ConnectionParameters ThroughDante(int variant)
{
    ConnectionParameters p = LoopbackParameters(VsftpdLoginPort(), "quillftp");
    p.m_firewall = 1;
    p.m_firewallAddress = "127.0.0.1";
    p.m_firewallPort = DantePort();
    p.m_firewallLoginMode = FIREWALL_SOCKS;
    p.m_socksVariant = variant;
    return p;
}

// Passes every notification on to the socket's real owner, except that a BIND reply's address
// reads 0.0.0.0, as from a proxy that listens on all its interfaces.
class ZeroBindAddress : public Protocol {
public:
    explicit ZeroBindAddress(Protocol *owner) : m_owner(owner) {}
    void OnInfoText(LPCSTR text) override { m_owner->OnInfoText(text); }
    void OnConnect(SOCKET s, int e) override { m_owner->OnConnect(s, e); }
    void OnAccept(SOCKET s, int e, ProtocolSocket *a) override { m_owner->OnAccept(s, e, a); }
    void OnReceive(SOCKET s, int e) override { m_owner->OnReceive(s, e); }
    void OnSend(SOCKET s, int e) override { m_owner->OnSend(s, e); }
    void OnClose(SOCKET s, int e) override { m_owner->OnClose(s, e); }
    void OnProxyBound(SOCKET s, DWORD, WORD port, int e) override { m_owner->OnProxyBound(s, 0, port, e); }
private:
    Protocol *m_owner;
};

std::vector<std::unique_ptr<ZeroBindAddress>> g_interceptors;

FirewallProxy *CreateZeroBindProxy(ProtocolSocket *socket, Protocol *owner, const SOCKADDR_IN &server,
                                   int variant, LPCSTR user, LPCSTR password)
{
    g_interceptors.push_back(std::make_unique<ZeroBindAddress>(owner));
    return CreateSocksProxy(socket, g_interceptors.back().get(), server, variant, user, password);
}

}  // namespace

TEST(SocksData, ListAndTransferThroughDante)
{
    struct Case {
        const char *name;
        int variant;
        int style;
        SocksProxyFactory factory;
    };
    const Case cases[] = {
        {"SOCKS 4, passive", 4, DATA_CONNECTION_PASSIVE, CreateSocksProxy},
        {"SOCKS 5, passive", 5, DATA_CONNECTION_PASSIVE, CreateSocksProxy},
        {"SOCKS 4, active through BIND", 4, DATA_CONNECTION_ACTIVE, CreateSocksProxy},
        {"SOCKS 5, active through BIND", 5, DATA_CONNECTION_ACTIVE, CreateSocksProxy},
        {"SOCKS 5, active, BIND reply 0.0.0.0", 5, DATA_CONNECTION_ACTIVE, CreateZeroBindProxy},
    };
    ASSERT_NE(DantePort(), 0);
    const std::string expected = ReadFile(VsftpdLogin().Local("data/size-1025"));
    ASSERT_EQ(expected.size(), 1025u);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SocksFactoryScope factory(c.factory);
        {
            EngineSession s;
            ConnectionParameters p = ThroughDante(c.variant);
            ASSERT_TRUE(OpenAndLogin(s, VsftpdLogin(), &p));
            ASSERT_NE(s.ftp.GetControl(), nullptr);
            DWORD controlProxyAddress = ntohl(s.ftp.GetControl()->ProxyReportedAddress());
            s.ftp.SetDataConnectionType(c.style);

            Outcome out;
            ASSERT_TRUE(Listing(s, 0, "data", out));
            EXPECT_EQ(out.complete, FTP_OK) << s.owner.Describe();
            EXPECT_EQ(out.completions, 1);
            EXPECT_EQ(out.lines.size(), 6u) << Joined(out.lines);

            ASSERT_TRUE(Download(s, "data/size-1025", 0, nullptr, out));
            EXPECT_EQ(out.complete, FTP_OK) << s.owner.Describe();
            EXPECT_TRUE(out.bytes == expected);

            std::string target = std::string("upload/socks-") + std::to_string(c.variant) +
                                 (c.style == DATA_CONNECTION_ACTIVE ? "-active" : "-passive") +
                                 (c.factory == CreateZeroBindProxy ? "-zero" : "");
            ASSERT_TRUE(Upload(s, target.c_str(), 0, expected, out));
            EXPECT_EQ(out.complete, FTP_OK) << s.owner.Describe();
            EXPECT_TRUE(ReadFile(VsftpdLogin().Local(target)) == expected);

            if (c.style == DATA_CONNECTION_ACTIVE) {
                // PORT carries the proxy's listening address: dante's external 127.0.0.1, or,
                // for the 0.0.0.0 reply, the control proxy's reported address (the same here).
                char prefix[32];
                std::snprintf(prefix, sizeof(prefix), "PORT %lu,%lu,%lu,%lu,",
                              controlProxyAddress >> 24 & 0xFF, controlProxyAddress >> 16 & 0xFF,
                              controlProxyAddress >> 8 & 0xFF, controlProxyAddress & 0xFF);
                EXPECT_TRUE(SentWithPrefix(s.owner, prefix)) << prefix << "\n" << s.owner.Describe();
                EXPECT_FALSE(SentWithPrefix(s.owner, "PORT 0,0,0,0,"));
                EXPECT_FALSE(SentWithPrefix(s.owner, "PASV"));
            } else {
                EXPECT_FALSE(SentWithPrefix(s.owner, "PORT"));
            }
        }
        g_interceptors.clear();
    }
}
