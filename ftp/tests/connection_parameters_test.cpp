// ConnectionParameters: defaults, copying and the port rules.
#include "connection_parameters.h"

#include <gtest/gtest.h>

TEST(ConnectionParameters, DefaultsAndCopy)
{
    ConnectionParameters p;
    EXPECT_TRUE(p.m_hostAddress.IsEmpty());
    EXPECT_EQ(p.m_firewallLoginMode, FIREWALL_NONE);
    EXPECT_EQ(p.m_socksVariant, -1);
    p.m_userName = "bob";
    p.m_firewallPassword = "fwpass";
    p.m_firewallLoginMode = FIREWALL_USER_FWUSER;
    ConnectionParameters q;
    q = p;
    q = q;
    EXPECT_STREQ(q.m_userName, "bob");
    EXPECT_STREQ(q.m_firewallPassword, "fwpass");
    EXPECT_EQ(q.m_firewallLoginMode, FIREWALL_USER_FWUSER);
}

TEST(ConnectionParameters, PortRules)
{
    struct Case { int useSpecified; int port; WORD server; };
    const Case cases[] = {
        {0, 2121, 21},        // flag clear: 21 whatever the port field holds
        {0, 0, 21},
        {1, 0, 0},            // flag set: sent as given, even 0
        {1, 2121, 2121},
        {1, 0x12345, 0x2345}, // only the low 16 bits count
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.port);
        ConnectionParameters p;
        p.m_useSpecifiedPort = c.useSpecified;
        p.m_port = c.port;
        EXPECT_EQ(p.ServerPort(), c.server);
    }
    ConnectionParameters f;
    f.m_firewallPort = 0x10015;
    EXPECT_EQ(f.FirewallPort(), 0x15);
}
