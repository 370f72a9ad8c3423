// The loopback server fixtures as the tests under Wine see them: a plain Winsock client reaches
// the vsftpd started for this run and reads its greeting.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <gtest/gtest.h>

#include <string>

#include "fixtures.h"

namespace {

class Winsock : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &m_wsa), 0); }
    void TearDown() override { WSACleanup(); }
    WSADATA m_wsa;
};

TEST_F(Winsock, VsftpdFixtureGreets)
{
    int port = testenv::fixture_port("vsftpd");
    ASSERT_GT(port, 0) << "no port file in " << testenv::fixture_dir("vsftpd");

    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_NE(s, INVALID_SOCKET);
    sockaddr_in sa = {};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(u_short(port));
    sa.sin_addr.s_addr = inet_addr("127.0.0.1");
    ASSERT_EQ(connect(s, reinterpret_cast<sockaddr *>(&sa), sizeof sa), 0) << WSAGetLastError();

    std::string greeting;
    char buf[256];
    while (greeting.find("\r\n") == std::string::npos) {
        int n = recv(s, buf, sizeof buf, 0);
        ASSERT_GT(n, 0) << "connection closed before the greeting";
        greeting.append(buf, size_t(n));
    }
    closesocket(s);
    EXPECT_EQ(greeting.substr(0, 4), "220 ");
}

}  // namespace
