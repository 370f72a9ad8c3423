// The proftpd and pure-ftpd fixtures that the data-connection tests use: each greets and takes
// its anonymous and its password login, and refuses a wrong password.
#include "socks_harness.h"

using namespace socks_test;

TEST(FtpServerFixtures, GreetAndLogin)
{
    struct Case {
        const char *server;
        const char *account;    // "anonymous", "password" or "wrong password"
        const char *userReply;  // reply code to USER
        const char *passReply;  // reply code to PASS; null when USER already logged in
    };
    const Case cases[] = {
        {"proftpd", "anonymous", "331", "230"},
        {"proftpd", "password", "331", "230"},
        {"proftpd", "wrong password", "331", "530"},
        // pure-ftpd lets anonymous users in at USER.
        {"pure-ftpd", "anonymous", "230", nullptr},
        {"pure-ftpd", "password", "331", "230"},
        {"pure-ftpd", "wrong password", "331", "530"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.server) + ", " + c.account);
        RecordingOwner owner;
        std::unique_ptr<ProtocolSocket> control = MakeSocket(owner);
        ASSERT_TRUE(control);
        SOCKADDR_IN target = Loopback(ServerPort(c.server));
        ASSERT_NE(target.sin_port, 0);
        ASSERT_TRUE(Started(control->ConnectAddress(reinterpret_cast<SOCKADDR *>(&target), sizeof(target))));
        const RecordingOwner::Note *connected = owner.WaitFor("connect", control->m_hSocket);
        ASSERT_TRUE(connected && connected->error == 0) << owner.Describe(control->m_hSocket);
        Dialogue dialogue(owner, *control);
        std::string greeting = dialogue.Reply();
        ASSERT_EQ(greeting.compare(0, 3, "220"), 0) << greeting;

        std::pair<std::string, std::string> account = Credentials(c.server);
        if (std::string(c.account) == "anonymous")
            account = {"anonymous", "quillon@example.test"};
        else if (std::string(c.account) == "wrong password")
            account.second += "-wrong";
        std::string user = dialogue.Command("USER " + account.first);
        EXPECT_EQ(user.compare(0, 3, c.userReply), 0) << user;
        if (c.passReply) {
            std::string pass = dialogue.Command("PASS " + account.second);
            EXPECT_EQ(pass.compare(0, 3, c.passReply), 0) << pass;
        }
        dialogue.Send("QUIT");
    }
}
