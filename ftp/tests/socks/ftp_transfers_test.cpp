// The FTP engine's data connections against proftpd and pure-ftpd, passive and active: a folder
// listing, downloads and uploads around the 1024-byte block size and of a few MiB compared byte
// for byte with the files on the server's disk, ASCII transfers (the servers turn LF into CR LF
// on the way out and back on the way in), SIZE, and a download resumed with REST.
//
// Active connections reach the engine at 127.0.0.2 (LocalHostAddressScope), another address
// than the control connection's; the servers allow that (proftpd AllowForeignAddress,
// pure-ftpd -W).
#include "tests/common/transfer_harness.h"

using namespace transfer;

namespace {

struct Target {
    const char *server;   // "proftpd" or "pure-ftpd"
    bool active;
};

std::string TargetName(const ::testing::TestParamInfo<Target> &info)
{
    std::string name = info.param.server;
    for (char &c : name)
        if (c == '-')
            c = '_';
    return name + (info.param.active ? "_active" : "_passive");
}

void PrintTo(const Target &target, std::ostream *out)
{
    *out << target.server << (target.active ? " active" : " passive");
}

class ServerTransfers : public ::testing::TestWithParam<Target> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(OpenAndLogin(s, SocksFixtureServer(GetParam().server)));
        s.ftp.SetDataConnectionType(GetParam().active ? DATA_CONNECTION_ACTIVE : DATA_CONNECTION_PASSIVE);
    }

    // Every data connection of the case went the chosen way: a refused PORT would silently
    // fall back to PASV (and the other way round).
    void TearDown() override
    {
        std::vector<std::string> port = SentCommands(s, "PORT");
        std::vector<std::string> pasv = SentCommands(s, "PASV");
        if (GetParam().active) {
            EXPECT_FALSE(port.empty());
            EXPECT_TRUE(pasv.empty()) << s.owner.Describe();
            for (const std::string &command : port)
                EXPECT_EQ(command.compare(0, 14, "PORT 127,0,0,2"), 0) << command;
        } else {
            EXPECT_FALSE(pasv.empty());
            EXPECT_TRUE(port.empty()) << s.owner.Describe();
        }
    }

    // A name of this case's own among the server's files (cases run side by side).
    std::string OwnName(const std::string &stem) const
    {
        return TargetName(::testing::TestParamInfo<Target>(GetParam(), 0)) + "-" + stem;
    }

    std::string Home() const { return SocksFixtureServer(GetParam().server).home; }

    LocalHostAddressScope pin{LoopbackTwo};
    EngineSession s;
    DataMover mover{s};
};

}  // namespace

TEST_P(ServerTransfers, ListsAFolder)
{
    std::vector<std::string> lines;
    ASSERT_TRUE(ListFolder(s, mover, "data", &lines));
    for (const char *name : {"empty.bin", "1023.bin", "1024.bin", "1025.bin", "large.bin", "lf.txt"})
        EXPECT_TRUE(Names(lines, name)) << name << " missing from:\n" << socks_test::Joined(lines);
    // A second listing on the same session opens a new data connection.
    ASSERT_TRUE(ListFolder(s, mover, "pub", &lines));
    EXPECT_TRUE(Names(lines, "readme.txt")) << socks_test::Joined(lines);
}

TEST_P(ServerTransfers, DownloadsAreByteExact)
{
    for (const char *name : {"empty.bin", "1023.bin", "1024.bin", "1025.bin", "large.bin"}) {
        SCOPED_TRACE(name);
        bool found = false;
        std::string expected = ReadFile(Home() + "\\data\\" + name, &found);
        ASSERT_TRUE(found);
        std::string got;
        ASSERT_TRUE(Download(s, mover, (std::string("data/") + name).c_str(), 0, nullptr, &got));
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected) << "content differs";
    }
}

TEST_P(ServerTransfers, UploadsAreByteExact)
{
    const size_t sizes[] = {0, 1023, 1024, 1025, 3 * 1024 * 1024 + 17};
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        std::string name = OwnName("upload-" + std::to_string(size) + ".bin");
        std::string bytes = MakeBytes(size, size);
        ASSERT_TRUE(Upload(s, mover, name.c_str(), 0, bytes));
        bool found = false;
        std::string stored = ReadFile(Home() + "\\" + name, &found);
        ASSERT_TRUE(found) << name;
        EXPECT_EQ(stored.size(), bytes.size());
        EXPECT_TRUE(stored == bytes) << "content differs";
    }
}

TEST_P(ServerTransfers, AsciiTransfersConvertLineEnds)
{
    std::string text = ReadFile(Home() + "\\data\\lf.txt");
    ASSERT_GT(text.size(), 1000u);
    ASSERT_EQ(text.find('\r'), std::string::npos);

    std::string got;
    ASSERT_TRUE(Download(s, mover, "data/lf.txt", TRANSFER_ASCII, nullptr, &got));
    EXPECT_TRUE(got == WithCrLf(text)) << "ASCII download:\n" << got.substr(0, 200);
    EXPECT_EQ(s.ftp.GetCurrentType(), TYPE_ASCII);

    std::string name = OwnName("ascii.txt");
    ASSERT_TRUE(Upload(s, mover, name.c_str(), TRANSFER_ASCII, WithCrLf(text)));
    std::string stored = ReadFile(Home() + "\\" + name);
    EXPECT_TRUE(stored == text) << "ASCII upload stored:\n" << stored.substr(0, 200);

    // Image type again: the bytes as they are.
    ASSERT_TRUE(Download(s, mover, "data/lf.txt", 0, nullptr, &got));
    EXPECT_TRUE(got == text);
    EXPECT_EQ(s.ftp.GetCurrentType(), TYPE_IMAGE);
    // A session starts in ASCII: only the switch to image type was sent.
    EXPECT_EQ(SentCommands(s, "TYPE A").size(), 0u);
    EXPECT_EQ(SentCommands(s, "TYPE I").size(), 1u);
}

TEST_P(ServerTransfers, SizeAndResumedDownload)
{
    std::string whole = ReadFile(Home() + "\\data\\large.bin");
    ASSERT_EQ(whole.size(), 3u * 1024 * 1024 + 17);

    ASSERT_TRUE(s.Run(s.ftp.Size("data/large.bin", TYPE_IMAGE), "SIZE"));
    EXPECT_EQ(s.owner.Last().name, "size");
    EXPECT_EQ(s.owner.Last().result, FTP_OK) << s.owner.Describe();
    EXPECT_EQ(s.owner.Last().value, whole.size());
    EXPECT_EQ(s.ftp.GetLastSize(), whole.size());

    ASSERT_TRUE(s.Run(s.ftp.Size("data/no-such-file.bin", TYPE_IMAGE), "SIZE"));
    EXPECT_EQ(s.owner.Last().name, "size");
    EXPECT_NE(s.owner.Last().result, FTP_OK);

    // A download cut off after 1 MiB + 5 bytes, resumed from there, gives the whole file.
    const size_t kept = 1024 * 1024 + 5;
    std::string rest;
    ASSERT_TRUE(Download(s, mover, "data/large.bin", 0, std::to_string(kept).c_str(), &rest));
    EXPECT_EQ(rest.size(), whole.size() - kept);
    EXPECT_TRUE(whole.substr(0, kept) + rest == whole) << "resumed file differs";
    std::vector<std::string> rests = SentCommands(s, "REST ");
    ASSERT_EQ(rests.size(), 1u);
    EXPECT_EQ(rests[0], "REST " + std::to_string(kept));

    // The offset was used up: the next download starts at the beginning.
    std::string again;
    ASSERT_TRUE(Download(s, mover, "data/1025.bin", 0, nullptr, &again));
    EXPECT_EQ(again.size(), 1025u);
    EXPECT_EQ(SentCommands(s, "REST ").size(), 1u);
}

// Refusals of the server after the data connection was prepared: each is reported once, as the
// start result, the data connection (or the listening socket) is gone, and the session goes on.
TEST_P(ServerTransfers, RefusedTransfersAreReportedOnce)
{
    struct Case {
        const char *what;
        bool upload;
        const char *path;
    };
    const Case cases[] = {
        {"download of a missing file", false, "data/no-such-file.bin"},
        {"upload into a missing folder", true, "no-such-folder/file.bin"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.upload)
            mover.ExpectUpload("never sent");
        else
            mover.ExpectDownload();
        size_t from = s.owner.Count();
        ASSERT_EQ(s.ftp.OpenTransfer(c.path, c.upload ? TRANSFER_UPLOAD : 0, nullptr), FTP_PENDING);
        FtpResult result = 0;
        EXPECT_FALSE(WaitForTransfer(s, from, &result));
        EXPECT_NE(result, FTP_OK);
        testenv::pump_for(300);   // nothing more may follow
        int reports = 0;
        for (size_t i = from; i < s.owner.events.size(); ++i) {
            const harness::Event &e = s.owner.events[i];
            EXPECT_NE(e.name, "transfer-complete") << s.owner.Describe();
            if (e.name == "transfer-started")
                ++reports;
        }
        EXPECT_EQ(reports, 1) << s.owner.Describe();
        EXPECT_EQ(s.ftp.GetDataState(), DATA_STATE_NONE);
        EXPECT_EQ(s.ftp.GetReplyPhase(), PHASE_IDLE);
        EXPECT_TRUE(mover.out.bytes.empty());
    }
    std::string got;
    ASSERT_TRUE(Download(s, mover, "data/1024.bin", 0, nullptr, &got));
    EXPECT_EQ(got.size(), 1024u);
}

// A download aborted at its first data. proftpd answers as RFC 959 asks: 426 (or 226 when the
// file had already gone out) for RETR, then 226 for ABOR; the abort completes with 0 and the
// session goes on. pure-ftpd depends on timing: an ABOR that reaches it while the file is still
// going out gets 426 and then 226 (the abort completes with 0 as above); often it answers the
// running transfer with one 426 only, or ignores the Telnet interrupt and ABOR once the file has
// gone out, so the ABOR reply the engine waits for never comes: the abort's timer ends it,
// closing the connections, with FTP_E_ABORT_TIMEOUT. Either way the owner hears of the abort's
// end exactly once.
TEST_P(ServerTransfers, AbortedDownload)
{
    const bool answersAbort = std::string(GetParam().server) == "proftpd";
    mover.ExpectDownload(2);
    size_t from = s.owner.Count();
    ASSERT_EQ(s.ftp.OpenTransfer("data/large.bin", 0, nullptr), FTP_PENDING);
    ASSERT_TRUE(testenv::pump_until([&] {
        for (size_t i = from; i < s.owner.events.size(); ++i)
            if (s.owner.events[i].name == "abort-complete")
                return true;
        return false;
    }, 20000)) << s.owner.Describe();
    EXPECT_EQ(mover.out.abortResult, FTP_PENDING);
    testenv::pump_for(500);   // nothing more may follow
    int aborts = 0;
    FtpResult abortEnd = FTP_OK;
    for (size_t i = from; i < s.owner.events.size(); ++i) {
        const harness::Event &e = s.owner.events[i];
        if (e.name == "abort-complete") {
            ++aborts;
            abortEnd = e.result;
        }
    }
    EXPECT_EQ(aborts, 1) << s.owner.Describe();
    if (answersAbort)
        EXPECT_EQ(abortEnd, FTP_OK) << s.owner.Describe();
    else
        EXPECT_TRUE(abortEnd == FTP_OK || abortEnd == FTP_E_ABORT_TIMEOUT) << s.owner.Describe();
    EXPECT_EQ(s.ftp.GetDataState(), DATA_STATE_NONE);
    if (abortEnd == FTP_E_ABORT_TIMEOUT) {
        EXPECT_FALSE(s.ftp.IsConnected());
        return;
    }
    EXPECT_EQ(s.ftp.GetReplyPhase(), PHASE_IDLE);
    std::string got;
    ASSERT_TRUE(Download(s, mover, "data/1025.bin", 0, nullptr, &got));
    EXPECT_TRUE(got == ReadFile(Home() + "\\data\\1025.bin"));
}

INSTANTIATE_TEST_SUITE_P(RealServers, ServerTransfers,
                         ::testing::Values(Target{"proftpd", false}, Target{"proftpd", true},
                                           Target{"pure-ftpd", false}, Target{"pure-ftpd", true}),
                         TargetName);
