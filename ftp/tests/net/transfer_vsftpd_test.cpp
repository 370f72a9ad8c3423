// Listings and transfers against a real vsftpd (the ftp-engine fixture's server with a password
// account), over passive and active data connections: byte-exact binary downloads and uploads
// at the sizes around a 1 KiB boundary and of a few MiB, ASCII line-end conversion both ways,
// SIZE, a resumed download, and an abort in the middle of a download.
//
// Active data connections on loopback: the engine listens on every interface, so the listening
// socket's own address is 0, and the control connection's own address is 127.0.0.1, which the
// PORT address choice skips; the local host name's address comes next, and the tests put
// 127.0.0.9 there (vsftpd runs with port_promiscuous, so it connects to it).
#include "tests/common/transfer_harness.h"

#include <string>

using namespace harness;
using namespace transfer;

namespace {

struct Style {
    const char *name;
    int type;
};
const Style Styles[] = {{"passive", DATA_CONNECTION_PASSIVE}, {"active", DATA_CONNECTION_ACTIVE}};

}  // namespace

TEST(VsftpdTransfers, ListingInBothStyles)
{
    LocalHostAddressScope loopback(LoopbackNine);
    EngineSession s;
    ASSERT_TRUE(OpenAndLogin(s, VsftpdLogin()));
    for (const Style &style : Styles) {
        SCOPED_TRACE(style.name);
        s.ftp.SetDataConnectionType(style.type);
        Outcome out;
        ASSERT_TRUE(Listing(s, LIST_ALL | LIST_LONG, "data", out));
        EXPECT_EQ(out.started, FTP_OK);
        EXPECT_EQ(out.complete, FTP_OK);
        EXPECT_EQ(out.completions, 1) << s.owner.Describe();
        std::string all;
        for (const std::string &line : out.lines)
            all += line + "\n";
        for (const char *name : {"size-0", "size-1023", "size-1024", "size-1025", "large.bin", "text-lf.txt"})
            EXPECT_NE(all.find(name), std::string::npos) << name << " missing from\n" << all;
        EXPECT_TRUE(s.owner.Logged(LINE_SENT, "LIST -al data"));
    }
    EXPECT_TRUE(s.owner.Logged(LINE_SENT, "PASV"));
    EXPECT_TRUE(SentWithPrefix(s.owner, "PORT 127,0,0,9,")) << s.owner.Describe();
    EXPECT_FALSE(s.owner.Logged(LINE_SENT, "TYPE A")) << "the session starts in ASCII";
}

// Both styles, with the data read on notices or (an owner that reads on every notice) first
// when the transfer starts.
TEST(VsftpdTransfers, BinaryDownloadsAreByteExact)
{
    LocalHostAddressScope loopback(LoopbackNine);
    EngineSession s;
    ASSERT_TRUE(OpenAndLogin(s, VsftpdLogin()));
    for (const Style &style : Styles)
    for (BOOL readsEveryNotice : {FALSE, TRUE}) {
        s.ftp.SetDataConnectionType(style.type);
        s.ftp.SetDownloadReadsEveryNotice(readsEveryNotice);
        for (const char *name : {"size-0", "size-1023", "size-1024", "size-1025", "large.bin"}) {
            SCOPED_TRACE(std::string(style.name) + " " + name + (readsEveryNotice ? ", read at the start" : ""));
            std::string expected = ReadFile(VsftpdLogin().Local(std::string("data/") + name));
            Outcome out;
            ASSERT_TRUE(Download(s, (std::string("data/") + name).c_str(), 0, nullptr, out));
            EXPECT_EQ(out.started, FTP_OK);
            EXPECT_EQ(out.complete, FTP_OK);
            EXPECT_EQ(out.completions, 1);
            EXPECT_EQ(out.closeNotices, 1);
            EXPECT_EQ(out.bytes.size(), expected.size());
            EXPECT_TRUE(out.bytes == expected);
            EXPECT_EQ(s.ftp.GetReplyPhase(), PHASE_IDLE);
        }
    }
    // TYPE I once, at the first binary transfer.
    int types = 0;
    for (const LogLine &l : s.owner.log)
        types += l.kind == LINE_SENT && l.text == "TYPE I";
    EXPECT_EQ(types, 1);
}

// Both styles, with the data written on notices or (an owner that writes on every notice until
// the socket would block) first when the transfer starts.
TEST(VsftpdTransfers, BinaryUploadsAreByteExact)
{
    LocalHostAddressScope loopback(LoopbackNine);
    EngineSession s;
    ASSERT_TRUE(OpenAndLogin(s, VsftpdLogin()));
    for (const Style &style : Styles)
    for (BOOL writesEveryNotice : {FALSE, TRUE}) {
        s.ftp.SetDataConnectionType(style.type);
        s.ftp.SetUploadWritesEveryNotice(writesEveryNotice);
        for (const char *name : {"size-0", "size-1023", "size-1024", "size-1025", "large.bin"}) {
            SCOPED_TRACE(std::string(style.name) + " " + name + (writesEveryNotice ? ", written at the start" : ""));
            std::string source = ReadFile(VsftpdLogin().Local(std::string("data/") + name));
            std::string target = std::string("upload/") + style.name + (writesEveryNotice ? "-start-" : "-") + name;
            Outcome out;
            ASSERT_TRUE(Upload(s, target.c_str(), 0, source, out));
            EXPECT_EQ(out.started, FTP_OK);
            EXPECT_EQ(out.complete, FTP_OK) << s.owner.Describe();
            EXPECT_EQ(out.completions, 1);
            std::string stored = ReadFile(VsftpdLogin().Local(target));
            EXPECT_EQ(stored.size(), source.size());
            EXPECT_TRUE(stored == source);
        }
    }
}

// An upload offered to its owner at its start whose sends soon would block (a 4 KiB send buffer):
// the rest goes on the socket's notices, asked for then, and arrives whole.
TEST(VsftpdTransfers, UploadThatFillsItsSocketGoesOnByNotices)
{
    LocalHostAddressScope loopback(LoopbackNine);
    EngineSession s;
    ASSERT_TRUE(OpenAndLogin(s, VsftpdLogin()));
    s.ftp.SetDataConnectionType(DATA_CONNECTION_PASSIVE);
    s.ftp.SetUploadWritesEveryNotice(TRUE);
    s.ftp.SetBufferSize(4096, 0);
    std::string source = ReadFile(VsftpdLogin().Local("data/large.bin"));
    Outcome out;
    ASSERT_TRUE(Upload(s, "upload/small-buffer-large.bin", 0, source, out));
    EXPECT_EQ(out.complete, FTP_OK) << s.owner.Describe();
    EXPECT_EQ(out.completions, 1);
    EXPECT_EQ(out.writeFailures, 0);
    std::string stored = ReadFile(VsftpdLogin().Local("upload/small-buffer-large.bin"));
    EXPECT_EQ(stored.size(), source.size());
    EXPECT_TRUE(stored == source);
}

// The receive size of SetBufferSize sets how much one read can give, small or large, in both
// styles; the bytes stay exact.
TEST(VsftpdTransfers, ReceiveBufferSizeIsHonoured)
{
    LocalHostAddressScope loopback(LoopbackNine);
    EngineSession s;
    ASSERT_TRUE(OpenAndLogin(s, VsftpdLogin()));
    std::string expected = ReadFile(VsftpdLogin().Local("data/large.bin"));
    for (const Style &style : Styles) {
        s.ftp.SetDataConnectionType(style.type);
        for (int size : {8192, 1024 * 1024}) {
            SCOPED_TRACE(std::string(style.name) + " " + std::to_string(size));
            s.ftp.SetBufferSize(size, 1);
            s.ftp.SetBufferSize(size, 0);
            Outcome out;
            ASSERT_TRUE(Download(s, "data/large.bin", 0, nullptr, out));
            EXPECT_EQ(out.complete, FTP_OK);
            EXPECT_TRUE(out.bytes == expected);
            EXPECT_LE(out.largestRead, size);
            if (size == 8192)
                EXPECT_EQ(out.largestRead, size);   // a fast sender fills every read
            else
                EXPECT_GT(out.largestRead, 256 * 1024);   // beyond the default bound
        }
    }
}

// TYPE A: vsftpd (ascii_download_enable, ascii_upload_enable) sends LF line ends as CR LF and
// stores CR LF as LF; the engine passes the bytes through untouched.
TEST(VsftpdTransfers, AsciiModeConvertsLineEnds)
{
    EngineSession s;
    ASSERT_TRUE(OpenAndLogin(s, VsftpdLogin()));
    std::string lf = ReadFile(VsftpdLogin().Local("data/text-lf.txt"));
    ASSERT_FALSE(lf.empty());
    ASSERT_EQ(lf.find('\r'), std::string::npos);
    std::string crlf = WithCrLf(lf);
    // A binary transfer first, so that the ASCII one must send TYPE A.
    Outcome out;
    ASSERT_TRUE(Download(s, "data/size-1023", 0, nullptr, out));
    ASSERT_TRUE(Download(s, "data/text-lf.txt", TRANSFER_ASCII, nullptr, out));
    EXPECT_EQ(out.complete, FTP_OK);
    EXPECT_TRUE(out.bytes == crlf) << out.bytes.size() << " bytes, expected " << crlf.size();
    EXPECT_TRUE(s.owner.Logged(LINE_SENT, "TYPE A"));
    EXPECT_EQ(s.ftp.GetCurrentType(), TYPE_ASCII);

    ASSERT_TRUE(Upload(s, "upload/text-crlf.txt", TRANSFER_ASCII, crlf, out));
    EXPECT_EQ(out.complete, FTP_OK);
    EXPECT_TRUE(ReadFile(VsftpdLogin().Local("upload/text-crlf.txt")) == lf);
}

TEST(VsftpdTransfers, SizeAndResumedDownload)
{
    EngineSession s;
    ASSERT_TRUE(OpenAndLogin(s, VsftpdLogin()));
    std::string whole = ReadFile(VsftpdLogin().Local("data/large.bin"));
    ASSERT_EQ(whole.size(), 3u * 1024 * 1024 + 17);

    // SIZE in image type (vsftpd refuses it in ASCII): TYPE I goes first.
    ASSERT_TRUE(s.Run(s.ftp.Size("data/large.bin", TYPE_IMAGE), "SIZE"));
    EXPECT_EQ(s.owner.Last().name, "size");
    EXPECT_EQ(s.owner.Last().result, FTP_OK) << s.owner.Describe();
    EXPECT_EQ(s.owner.Last().value, whole.size());
    EXPECT_EQ(s.ftp.GetLastSize(), whole.size());
    EXPECT_TRUE(s.owner.Logged(LINE_SENT, "TYPE I"));
    ASSERT_TRUE(s.Run(s.ftp.Size("data/no-such-file", TYPE_IMAGE), "SIZE"));
    EXPECT_EQ(s.owner.Last().result, FTP_E_REPLY_550);

    // A download cut short at an odd offset, then resumed from there.
    const size_t cut = 1234567;
    std::string local = whole.substr(0, cut);
    Outcome out;
    ASSERT_TRUE(Download(s, "data/large.bin", 0, std::to_string(cut).c_str(), out));
    EXPECT_EQ(out.complete, FTP_OK);
    EXPECT_TRUE(s.owner.Logged(LINE_SENT, "REST 1234567"));
    local += out.bytes;
    EXPECT_EQ(local.size(), whole.size());
    EXPECT_TRUE(local == whole);
}

// ABOR while vsftpd is sending (async_abor_enable): the transfer completes once, the abort
// completes once, and the session stays usable.
TEST(VsftpdTransfers, AbortInTheMiddleOfADownload)
{
    EngineSession s;
    ASSERT_TRUE(OpenAndLogin(s, VsftpdLogin()));
    Outcome out;
    bool aborted = false;
    bool abortDone = false;
    FtpResult abortResult = NotReported;
    s.owner.react = [&](const Event &e) {
        out.order.push_back(e.name + ":" + Hex(e.result));
        if (e.name == "readable" && !aborted) {
            const unsigned char *data;
            int length;
            if (s.ftp.ReadData(&data, &length) == FTP_OK)
                out.bytes.append(reinterpret_cast<const char *>(data), static_cast<size_t>(length));
            aborted = true;
            EXPECT_EQ(s.ftp.Abort(10), FTP_PENDING);
        } else if (e.name == "transfer-complete" && e.result != FTP_E_DATA_CLOSED) {
            ++out.completions;
            out.complete = e.result;
        } else if (e.name == "abort-complete") {
            abortDone = true;
            abortResult = e.result;
        }
    };
    ASSERT_EQ(s.ftp.OpenTransfer("data/large.bin", 0, nullptr), FTP_PENDING);
    ASSERT_TRUE(Finish(s, [&] { return abortDone; }, 20000)) << s.owner.Describe();
    s.ftp.EndTransfer();
    EXPECT_TRUE(aborted);
    EXPECT_EQ(abortResult, FTP_OK) << s.owner.Describe();
    // vsftpd may have handed the whole file to the socket before the ABOR arrives (then RETR
    // ends with 226), or not (426): either way the transfer completes exactly once.
    EXPECT_EQ(out.completions, 1) << Joined(out.order);
    EXPECT_TRUE(out.complete == FTP_OK || out.complete == FTP_E_REPLY_426) << Joined(out.order);
    EXPECT_EQ(s.ftp.GetReplyPhase(), PHASE_IDLE);
    // The session goes on.
    ASSERT_TRUE(s.Run(s.ftp.Noop(), "NOOP"));
    EXPECT_EQ(s.owner.Last().name, "noop");
    EXPECT_EQ(s.owner.Last().result, FTP_OK) << s.owner.Describe();
}
