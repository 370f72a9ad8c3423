// Commands and their replies: routing to the handlers, SYST and PWD texts, refused arguments,
// a peer that stops reading, and the whole command set against a real vsftpd.
#include "engine_harness.h"
#include "telnet.h"

#include <string>

using namespace harness;

TEST(Commands, EachReplyReachesItsHandler)
{
    EngineSession s;
    ASSERT_TRUE(s.OpenScenario("commands"));
    // The command is kept as a callable and sent only when the loop reaches its row. Sending while
    // the table is built would start several commands at once, and those after the first would get
    // FTP_E_BUSY.
    struct Case { const char *what; std::function<FtpResult()> send; const char *event; FtpResult result; const char *text; };
    // The rows follow the order of the scenario's replies, so a row cannot be moved on its own.
    // The two Noop rows make the same call and differ only in the reply: 553 has a result of its
    // own, while 551 ends as the general FTP_E_FAILED.
    const Case cases[] = {
        {"CWD", [&] { return s.ftp.ChangeDirectory("/pub"); }, "cwd", FTP_OK, ""},
        {"MKD", [&] { return s.ftp.MakeDirectory("new dir"); }, "mkd", FTP_OK, ""},
        {"RMD", [&] { return s.ftp.RemoveDirectory("gone"); }, "rmd", FTP_E_REPLY_550, ""},
        {"DELE", [&] { return s.ftp.Delete("file.txt"); }, "dele", FTP_OK, ""},
        // 350 to RNFR sends RNTO without telling the owner; the RNTO reply is the outcome.
        {"RNFR/RNTO", [&] { return s.ftp.Rename("old.txt", "new.txt"); }, "rename", FTP_OK, ""},
        {"RNFR refused", [&] { return s.ftp.Rename("missing.txt", "x.txt"); }, "rename", FTP_E_REPLY_550, ""},
        {"SITE", [&] { return s.ftp.Site("CHMOD 644 x"); }, "site", FTP_OK, "200-Mode changed\n200 ok"},
        {"raw", [&] { return s.ftp.Quote("STAT"); }, "quote", FTP_OK, "211-Status\n connected\n211 End"},
        {"553", [&] { return s.ftp.Noop(); }, "noop", FTP_E_REPLY_553, ""},
        {"551", [&] { return s.ftp.Noop(); }, "noop", FTP_E_FAILED, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        size_t before = s.owner.Count();
        ASSERT_TRUE(s.Run(c.send(), c.what));
        // Exactly one event per command. This matters most for the rename, where two commands and
        // two replies must reach the owner as one outcome.
        EXPECT_EQ(s.owner.Count(), before + 1) << s.owner.Describe();
        EXPECT_EQ(s.owner.Last().name, c.event);
        EXPECT_EQ(s.owner.Last().result, c.result);
        // An empty text in the table means "not compared", not "expected to be empty".
        if (*c.text) {
            EXPECT_EQ(s.owner.Last().text, c.text);
        }
        EXPECT_EQ(s.ftp.GetReplyPhase(), PHASE_IDLE);
    }
    EXPECT_TRUE(s.owner.Logged(LINE_SENT, "RNTO new.txt"));
    // The blank in the name goes out as it is, without quotes or escapes.
    EXPECT_TRUE(s.owner.Logged(LINE_SENT, "MKD new dir"));
    EXPECT_TRUE(s.owner.Logged(LINE_SENT, "STAT"));
}

TEST(Commands, OneCommandAtATime)
{
    EngineSession s;
    ASSERT_TRUE(s.OpenScenario("commands"));
    // The reply has not been handled yet, so this command stays open while the calls below are
    // tried. Each of them must be turned away at once.
    ASSERT_EQ(s.ftp.ChangeDirectory("/pub"), FTP_PENDING);
    EXPECT_EQ(s.ftp.PrintDirectory(), FTP_E_BUSY);
    EXPECT_EQ(s.ftp.MakeDirectory("x"), FTP_E_BUSY);
    EXPECT_EQ(s.ftp.Quote("NOOP"), FTP_E_BUSY);
    EXPECT_EQ(s.ftp.Rename("a", "b"), FTP_E_BUSY);
    EXPECT_EQ(s.ftp.Login("x", LOGIN_PASSWORD), FTP_E_BUSY);
    // WaitFor takes the running total of events, not a number still to come. At that total the
    // last event is the CWD reply, so the refused calls have put nothing after it.
    ASSERT_TRUE(s.owner.WaitFor(2));
    EXPECT_EQ(s.owner.Last().name, "cwd");
}

// Names come from users and from the server's own listings: a line break in one would smuggle
// a second command onto the control connection.
TEST(Commands, LineBreaksInArgumentsAreRefused)
{
    EngineSession s;
    ASSERT_TRUE(s.OpenScenario("commands"));
    EXPECT_EQ(s.ftp.ChangeDirectory("/pub\r\nDELE x"), FTP_E_INVALID_ARGUMENT);
    EXPECT_EQ(s.ftp.Delete("a\nb"), FTP_E_INVALID_ARGUMENT);
    // Only the second name is bad. Both must be checked before RNFR goes out, or the server would
    // be left waiting for an RNTO that never comes.
    EXPECT_EQ(s.ftp.Rename("ok", "bad\rname"), FTP_E_INVALID_ARGUMENT);
    EXPECT_EQ(s.ftp.Quote("NOOP\r\nQUIT"), FTP_E_INVALID_ARGUMENT);
    EXPECT_EQ(s.ftp.Login("bob\r\nPASS x", LOGIN_USER), FTP_E_INVALID_ARGUMENT);
    // A refusal is a plain return value: no command is started, so no reply is awaited.
    EXPECT_EQ(s.ftp.GetReplyPhase(), PHASE_IDLE);
    // Nothing went out: the scenario's first expected command still matches.
    ASSERT_TRUE(s.Run(s.ftp.ChangeDirectory("/pub"), "CWD"));
    EXPECT_EQ(s.owner.Last().result, FTP_OK);
    EXPECT_EQ(s.ftp.Quote(""), FTP_E_FAILED);
    // The text is acceptable here; the refusal comes from 7, which is not a login step.
    EXPECT_EQ(s.ftp.Login("x", 7), FTP_E_INVALID_ARGUMENT);
}

TEST(Commands, SystemTypes)
{
    EngineSession s;
    ASSERT_TRUE(s.OpenScenario("syst"));
    struct Case { const char *reply; DWORD type; FtpResult result; };
    // The type comes from the system name after the code. An unknown name is no error: TOPS-20
    // gives type 0 with FTP_OK. The refused SYST also gives 0, so only the result separates the
    // two.
    const Case cases[] = {
        {"215 UNIX Type: L8", 1, FTP_OK},
        {"215 Windows_NT version 4.0", 3, FTP_OK},
        {"215 VM/ESA is the operating system of this server", 10, FTP_OK},
        {"215 TOPS-20 is somewhere", 0, FTP_OK},
        {"500 SYST not understood", 0, FTP_E_REPLY_500},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply);
        ASSERT_TRUE(s.Run(s.ftp.System(), "SYST"));
        EXPECT_EQ(s.owner.Last().name, "syst");
        EXPECT_EQ(s.owner.Last().value, c.type);
        EXPECT_EQ(s.owner.Last().result, c.result);
        // The reply text is kept whole, with its three-digit code.
        EXPECT_EQ(s.ftp.GetLastReplyText(), c.reply);
    }
}

TEST(Commands, PrintDirectoryReplies)
{
    EngineSession s;
    ASSERT_TRUE(s.OpenScenario("pwd"));
    struct Case { const char *what; FtpResult result; const char *path; };
    // Doubled quotes inside the path are handed over as two, not folded into one. A path that is
    // too long fails and is not cut short, and on each failing row the recorded text is "(null)"
    // instead of a path.
    const Case cases[] = {
        {"quoted", FTP_OK, "/home/user"},
        {"unquoted", FTP_OK, "/tmp"},
        {"doubled quotes kept", FTP_OK, "/a \"\"quoted\"\" name"},
        {"longer than 259 bytes", FTP_E_FAILED, "(null)"},
        {"empty quotes", FTP_E_FAILED, "(null)"},
        {"refused", FTP_E_REPLY_550, "(null)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(s.Run(s.ftp.PrintDirectory(), "PWD"));
        EXPECT_EQ(s.owner.Last().name, "pwd");
        EXPECT_EQ(s.owner.Last().result, c.result);
        EXPECT_EQ(s.owner.Last().text, c.path);
    }
    // The long path and the empty quotes both end as FTP_E_FAILED; this warning in the log tells
    // the reason for the first.
    EXPECT_TRUE(s.owner.Logged(LINE_WARNING, "Directory path from server is longer than 259 bytes."));
}

// SIZE replies: the number after the code, the largest 32-bit value for larger ones.
TEST(Commands, SizeReplies)
{
    EngineSession s;
    ASSERT_TRUE(s.OpenScenario("size"));
    struct Case { const char *path; FtpResult result; DWORD size; };
    // A value of 0xFFFFFFFF can therefore mean "this size or more". A refused SIZE reports 0,
    // which only the result distinguishes from an empty file.
    const Case cases[] = {
        {"a", FTP_OK, 12345},
        {"b", FTP_OK, 0xFFFFFFFFu},
        {"c", FTP_E_REPLY_550, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        // CMD_SIZE goes along with the command so that its reply comes back as a "size" event.
        ASSERT_TRUE(s.Run(s.ftp.SendCommand("SIZE", c.path, CMD_SIZE), "SIZE"));
        EXPECT_EQ(s.owner.Last().name, "size");
        EXPECT_EQ(s.owner.Last().result, c.result);
        EXPECT_EQ(s.owner.Last().value, c.size);
    }
}

// The peer stops reading, so the socket cannot take a long command at once. The rest goes out on
// the send notifications; the command counts as sent and its reply arrives; the bytes arrive
// whole and in order.
TEST(Commands, SendThatWouldBlockIsFinishedLater)
{
    EngineSession s;
    ASSERT_TRUE(s.OpenScenario("slow-reader"));
    // 8 MiB, that is 8388608 bytes, chosen to be more than the socket accepts in one go while the
    // peer is not reading.
    const size_t size = 8 * 1024 * 1024;
    std::string argument(size, 'X');
    // A partly sent command returns FTP_PENDING like any other; the caller does not have to send
    // the rest.
    ASSERT_EQ(s.ftp.Site(argument.c_str()), FTP_PENDING);
    EXPECT_GT(s.ftp.GetControl()->UnsentBytes(), 0u);   // the socket was full
    // The connection stays busy while bytes are unsent, as a second command would otherwise land
    // in the middle of the first.
    EXPECT_EQ(s.ftp.Noop(), FTP_E_BUSY);
    ASSERT_TRUE(s.owner.WaitFor(2, 30000)) << s.owner.Describe();
    EXPECT_EQ(s.owner.Last().name, "site");
    EXPECT_EQ(s.owner.Last().result, FTP_OK);
    // The extra 5 bytes are "SITE" and the blank after it, so the peer must report 8388613. The
    // line end is not in that count.
    EXPECT_EQ(s.owner.Last().text, "200 got " + std::to_string(size + 5) + " bytes");
    EXPECT_EQ(s.ftp.GetControl()->UnsentBytes(), 0u);
    // A short command afterwards shows that the connection is still in step: nothing of the long
    // one is left over to spoil it.
    ASSERT_TRUE(s.Run(s.ftp.Noop(), "NOOP"));
    EXPECT_EQ(s.owner.Last().result, FTP_OK);
}

// The command set against vsftpd with a real account; every command and reply is logged.
TEST(Commands, RealServerSession)
{
    int port = VsftpdLoginPort();
    ASSERT_NE(port, 0);
    EngineSession s;
    // By name: the lookup answers first, then the connection and the greeting follow.
    ConnectionParameters p = LoopbackParameters(port);
    p.m_hostAddress = "localhost";
    ASSERT_EQ(s.ftp.Connect(&p), FTP_E_LOOKUP_PENDING);
    ASSERT_TRUE(s.owner.WaitFor(2)) << s.owner.Describe();
    // Connecting by name reports twice through the owner: the first event says the lookup is done
    // and the connection is pending, the second carries the final result.
    EXPECT_EQ(s.owner.events[0].result, FTP_E_CONNECT_PENDING);
    ASSERT_EQ(s.owner.Last().result, FTP_OK) << s.owner.Describe();
    EXPECT_TRUE(s.owner.Logged(LINE_RECEIVED, "220 Fixture vsftpd login ready"));

    // The text is a std::string here, unlike in the tests above, because one row builds its
    // expected path at run time.
    struct Case { const char *what; std::function<FtpResult()> send; const char *event; FtpResult result; std::string text; };
    // The process id keeps the names apart from those of another run against the same server
    // folder.
    const std::string dir = "made-" + std::to_string(GetCurrentProcessId());
    // A file of our own for DELE, put into the server's folder directly.
    const std::string doomed = "doomed-" + std::to_string(GetCurrentProcessId()) + ".txt";
    {
        // The inner block closes the stream before any command is sent, so the file is complete on
        // disk and no longer held open here when DELE asks for it.
        std::ofstream out(testenv::fixture_dir(Fixture) + "\\vsftpd-login\\home\\pub\\" + doomed);
        out << "to be deleted\n";
        ASSERT_TRUE(out.good());
    }
    // Each row builds on those before it. MKD makes the folder, CWD enters it, and ".." must leave
    // it again so that the relative names in the rename and in RMD resolve from the root. RMD and
    // DELE are then repeated to get 550 for something already gone.
    const Case cases[] = {
        {"USER", [&] { return s.ftp.Login("quillftp", LOGIN_USER); }, "login", FTP_E_NEED_PASSWORD, ""},
        {"PASS", [&] { return s.ftp.Login("quillpass", LOGIN_PASSWORD); }, "login", FTP_OK, ""},
        {"SYST", [&] { return s.ftp.System(); }, "syst", FTP_OK, ""},
        {"PWD", [&] { return s.ftp.PrintDirectory(); }, "pwd", FTP_OK, "/"},
        {"MKD", [&] { return s.ftp.MakeDirectory(dir.c_str()); }, "mkd", FTP_OK, ""},
        {"CWD", [&] { return s.ftp.ChangeDirectory(dir.c_str()); }, "cwd", FTP_OK, ""},
        {"PWD inside", [&] { return s.ftp.PrintDirectory(); }, "pwd", FTP_OK, "/" + dir},
        {"CWD up", [&] { return s.ftp.ChangeDirectory(".."); }, "cwd", FTP_OK, ""},
        {"CWD missing", [&] { return s.ftp.ChangeDirectory("no-such-folder"); }, "cwd", FTP_E_REPLY_550, ""},
        {"RNFR/RNTO", [&] { return s.ftp.Rename(dir.c_str(), (dir + "-renamed").c_str()); }, "rename", FTP_OK, ""},
        {"RMD", [&] { return s.ftp.RemoveDirectory((dir + "-renamed").c_str()); }, "rmd", FTP_OK, ""},
        {"RMD again", [&] { return s.ftp.RemoveDirectory((dir + "-renamed").c_str()); }, "rmd", FTP_E_REPLY_550, ""},
        {"DELE", [&] { return s.ftp.Delete(("pub/" + doomed).c_str()); }, "dele", FTP_OK, ""},
        {"DELE again", [&] { return s.ftp.Delete(("pub/" + doomed).c_str()); }, "dele", FTP_E_REPLY_550, ""},
        {"SITE", [&] { return s.ftp.Site("CHMOD 644 pub/readme.txt"); }, "site", FTP_OK, ""},
        {"NOOP", [&] { return s.ftp.Noop(); }, "noop", FTP_OK, ""},
        {"raw", [&] { return s.ftp.Quote("MDTM pub/readme.txt"); }, "quote", FTP_OK, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(s.Run(c.send(), c.what));
        EXPECT_EQ(s.owner.Last().name, c.event);
        EXPECT_EQ(s.owner.Last().result, c.result) << s.owner.Describe();
        // Replies whose wording is left to the server have an empty text in the table and are
        // judged by event and result alone.
        if (!c.text.empty()) {
            EXPECT_EQ(s.owner.Last().text, c.text);
        }
    }
    // Index 4 counts from the start of the session: two connection events, then USER, PASS and
    // SYST. A row added before SYST would shift it.
    EXPECT_EQ(s.owner.events[4].value, 1u);   // SYST: UNIX
    // The last event is the raw MDTM. Its reply carries the file's time, which varies, so only the
    // code and the blank are compared.
    EXPECT_EQ(s.owner.Last().text.substr(0, 4), "213 ");

    // Disconnect only starts the goodbye; the "closed" event follows later, and the QUIT it sends
    // is looked for in the log below.
    ASSERT_EQ(s.ftp.Disconnect(0), FTP_PENDING);
    ASSERT_TRUE(s.owner.WaitFor(s.owner.Count() + 1));
    EXPECT_EQ(s.owner.Last().name, "closed");

    // Commands as sent (secrets masked) and replies as received, in the log.
    for (const std::string line : {"USER quillftp", "PASS <password>", "SYST", "PWD", "NOOP", "QUIT",
                                   "SITE CHMOD 644 pub/readme.txt"})
        EXPECT_TRUE(s.owner.Logged(LINE_SENT, line)) << line;
    EXPECT_TRUE(s.owner.Logged(LINE_SENT, "DELE pub/" + doomed));
    EXPECT_TRUE(s.owner.Logged(LINE_RECEIVED, "230 Login successful."));
    EXPECT_TRUE(s.owner.Logged(LINE_RECEIVED, "215 UNIX Type: L8"));
    // Searches the whole log, sent and received lines alike, so the password must not turn up
    // anywhere, not just be masked in the PASS line.
    for (const LogLine &l : s.owner.log)
        EXPECT_EQ(l.text.find("quillpass"), std::string::npos);
}
