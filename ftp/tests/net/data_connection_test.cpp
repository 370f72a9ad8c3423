// Data connections against scripted dialogues: the order of the final reply and the data close,
// the fallback between PASV and PORT, refused restarts, aborts answered and unanswered, hostile
// PASV replies, writes before the transfer has started, and the LIST argument.
#include "tests/common/transfer_harness.h"

#include "reply.h"
#include "telnet.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace harness;
using namespace transfer;

namespace {

// How often the text was logged with the kind.
int CountLogged(const EngineSession &s, int kind, const std::string &text)
{
    return static_cast<int>(std::count_if(s.owner.log.begin(), s.owner.log.end(),
                                          [&](const LogLine &l) { return l.kind == kind && l.text == text; }));
}

// The events after the connect result, as "name:result" strings, readable ones folded.
std::vector<std::string> Folded(const std::vector<std::string> &order)
{
    std::vector<std::string> out;
    for (const std::string &e : order)
        if (out.empty() || e != out.back() || e.rfind("readable", 0) != 0)
            out.push_back(e);
    return out;
}

}  // namespace

// Whichever of the final reply and the data close comes second completes the transfer: the
// owner hears the close (FTP_E_DATA_CLOSED) and then exactly one completion with the reply's
// result, in both orders, and every byte sent arrives.
TEST(DataConnection, DownloadCompletesOnceInEitherOrder)
{
    for (const char *scenario : {"retr-reply-first", "retr-close-first"}) {
        SCOPED_TRACE(scenario);
        EngineSession s;
        ASSERT_TRUE(s.OpenScenario(scenario));
        Outcome out;
        ASSERT_TRUE(Download(s, "file.bin", 0, nullptr, out));
        EXPECT_EQ(out.started, FTP_OK);
        EXPECT_EQ(out.completions, 1) << Joined(out.order);
        EXPECT_EQ(out.closeNotices, 1) << Joined(out.order);
        EXPECT_EQ(out.complete, FTP_OK);
        EXPECT_TRUE(out.bytes == PatternBytes(70000)) << out.bytes.size();
        // The pair comes in the stated order: the close notice, then the completion.
        std::vector<std::string> folded = Folded(out.order);
        ASSERT_GE(folded.size(), 2u);
        EXPECT_EQ(folded[folded.size() - 2], "transfer-complete:E0000019") << Joined(folded);
        EXPECT_EQ(folded.back(), "transfer-complete:00000000") << Joined(folded);
        EXPECT_EQ(s.ftp.GetReplyPhase(), PHASE_IDLE);
        EXPECT_EQ(s.ftp.GetDataState(), DATA_STATE_NONE);   // ended by EndTransfer
    }
}

// A server may close the data connection before it answers RETR. When the answer is a
// refusal, the transfer never started and only that is reported; when it is 150, the close is
// reported right after the start and the transfer completes at the final reply.
TEST(DataConnection, DataCloseBeforeTheTransferReply)
{
    {
        SCOPED_TRACE("refused");
        EngineSession s;
        ASSERT_TRUE(s.OpenScenario("retr-refused-after-close"));
        Outcome out;
        ASSERT_TRUE(Download(s, "file.bin", 0, nullptr, out));
        EXPECT_EQ(out.started, FTP_E_REPLY_550);
        EXPECT_EQ(out.closeNotices, 0) << Joined(out.order);
        EXPECT_EQ(out.completions, 0) << Joined(out.order);
        EXPECT_EQ(s.ftp.GetDataState(), DATA_STATE_NONE);
    }
    {
        SCOPED_TRACE("150 after the data");
        EngineSession s;
        ASSERT_TRUE(s.OpenScenario("retr-data-before-150"));
        Outcome out;
        ASSERT_TRUE(Download(s, "file.bin", 0, nullptr, out));
        EXPECT_EQ(out.started, FTP_OK);
        EXPECT_EQ(out.closeNotices, 1) << Joined(out.order);
        EXPECT_EQ(out.completions, 1) << Joined(out.order);
        EXPECT_EQ(out.complete, FTP_OK);
        EXPECT_TRUE(out.bytes == PatternBytes(70000)) << out.bytes.size();
        std::vector<std::string> folded = Folded(out.order);
        ASSERT_GE(folded.size(), 3u);
        EXPECT_EQ(Joined({folded.end() - 3, folded.end()}),
                  "transfer-started:00000000 transfer-complete:E0000019 transfer-complete:00000000 ")
            << Joined(folded);
    }
}

// The same for listings: one completion, all lines (the last one without its line end too),
// and the path's blanks sent as "?".
TEST(DataConnection, ListingCompletesOnceInEitherOrder)
{
    struct Case { const char *scenario; const char *path; int flags; };
    const Case cases[] = {
        {"list-reply-first", "my folder name", LIST_ALL},
        {"list-close-first", nullptr, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scenario);
        EngineSession s;
        ASSERT_TRUE(s.OpenScenario(c.scenario));
        Outcome out;
        ASSERT_TRUE(Listing(s, c.flags, c.path, out));
        EXPECT_EQ(out.started, FTP_OK);
        EXPECT_EQ(out.completions, 1) << Joined(out.order);
        EXPECT_EQ(out.complete, FTP_OK);
        EXPECT_EQ(Joined(out.lines), "first line second line last line without end ");
        FtpResult r;
        EXPECT_EQ(s.ftp.NextEntry(&r), nullptr);
        EXPECT_EQ(r, FTP_E_END_OF_LISTING);
        EXPECT_TRUE(s.owner.Logged(LINE_RECEIVED, "second line"));
    }
}

// An owner that reads on every readable notice (SetDownloadReadsEveryNotice) has its download
// read as soon as the transfer starts, before any notice is asked for. Whatever the order of the
// data, their close and the replies, a 226 without any 1xx among them, the download completes
// once with every byte, read that way or not.
TEST(DataConnection, DownloadsCompleteOnceHoweverTheyAreRead)
{
    const char *scenarios[] = {"retr-reply-first", "retr-close-first", "retr-data-before-150",
                               "retr-no-preliminary-close-first", "retr-no-preliminary-reply-first"};
    for (BOOL readsEveryNotice : {FALSE, TRUE}) {
        for (const char *scenario : scenarios) {
            SCOPED_TRACE(std::string(scenario) + (readsEveryNotice ? ", read at the start" : ""));
            EngineSession s;
            s.ftp.SetDownloadReadsEveryNotice(readsEveryNotice);
            ASSERT_TRUE(s.OpenScenario(scenario));
            Outcome out;
            ASSERT_TRUE(Download(s, "file.bin", 0, nullptr, out));
            EXPECT_EQ(out.completions, 1) << Joined(out.order);
            EXPECT_EQ(out.complete, FTP_OK) << Joined(out.order);
            EXPECT_EQ(out.readFailures, 0);
            EXPECT_TRUE(out.bytes == PatternBytes(70000)) << out.bytes.size();
            EXPECT_EQ(s.ftp.GetReplyPhase(), PHASE_IDLE);
            EXPECT_EQ(s.ftp.GetDataState(), DATA_STATE_NONE);
        }
    }
}

// ABOR before the server has answered RETR: the server closes the data connection, refuses RETR
// with 426 and answers ABOR. The download hears its end (426) once and the abort completes
// once, whether the owner reads on every notice (nothing was asked of the data connection yet)
// or not.
TEST(DataConnection, AbortBeforeTheTransferReply)
{
    for (BOOL readsEveryNotice : {FALSE, TRUE}) {
        SCOPED_TRACE(readsEveryNotice ? "read at the start" : "read on notices");
        EngineSession s;
        s.ftp.SetDownloadReadsEveryNotice(readsEveryNotice);
        ASSERT_TRUE(s.OpenScenario("abort-before-150"));
        int completions = 0, aborts = 0;
        FtpResult complete = NotReported, abortResult = NotReported;
        s.owner.react = [&](const Event &e) {
            if (e.name == "transfer-complete" && e.result != FTP_E_DATA_CLOSED) {
                ++completions;
                complete = e.result;
            } else if (e.name == "abort-complete") {
                ++aborts;
                abortResult = e.result;
            }
        };
        ASSERT_EQ(s.ftp.OpenTransfer("big.bin", 0, nullptr), FTP_PENDING);
        ASSERT_TRUE(testenv::pump_until([&] { return s.owner.Logged(LINE_SENT, "RETR big.bin"); }, 10000))
            << s.owner.Describe();
        EXPECT_EQ(s.ftp.Abort(30), FTP_PENDING);
        ASSERT_TRUE(Finish(s, [&] { return aborts > 0; }, 15000)) << s.owner.Describe();
        EXPECT_EQ(completions, 1) << s.owner.Describe();
        EXPECT_EQ(complete, FTP_E_REPLY_426);
        EXPECT_EQ(aborts, 1);
        EXPECT_EQ(abortResult, FTP_OK);
        EXPECT_EQ(s.ftp.GetReplyPhase(), PHASE_IDLE);
        EXPECT_EQ(s.ftp.GetDataState(), DATA_STATE_NONE);
    }
}

// A final error reply after 1xx ends the listing or download at once, although the server keeps
// the data connection open: the failure is reported exactly once (a download hears the close
// first), and the engine is idle with no data connection.
TEST(DataConnection, FailureAfterStartWithTheDataConnectionOpen)
{
    {
        SCOPED_TRACE("list-150-then-550-open");
        EngineSession s;
        ASSERT_TRUE(s.OpenScenario("list-150-then-550-open"));
        Outcome out;
        ASSERT_TRUE(Listing(s, 0, nullptr, out, 10000)) << s.owner.Describe();
        EXPECT_EQ(out.started, FTP_OK);
        EXPECT_EQ(out.completions, 1) << Joined(out.order);
        EXPECT_EQ(out.complete, FTP_E_REPLY_550);
        EXPECT_EQ(s.ftp.GetReplyPhase(), PHASE_IDLE);
        EXPECT_EQ(s.ftp.GetDataState(), DATA_STATE_NONE);
    }
    {
        SCOPED_TRACE("retr-125-then-451-open");
        EngineSession s;
        ASSERT_TRUE(s.OpenScenario("retr-125-then-451-open"));
        Outcome out;
        ASSERT_TRUE(Download(s, "file.bin", 0, nullptr, out, 10000)) << s.owner.Describe();
        EXPECT_EQ(out.started, FTP_OK);
        EXPECT_EQ(out.closeNotices, 1) << Joined(out.order);
        EXPECT_EQ(out.completions, 1) << Joined(out.order);
        EXPECT_EQ(out.complete, ReplyCodeToResult(451));
        EXPECT_EQ(Folded(out.order).back(), "transfer-complete:" + Hex(ReplyCodeToResult(451))) << Joined(out.order);
        EXPECT_EQ(s.ftp.GetReplyPhase(), PHASE_IDLE);
        EXPECT_EQ(s.ftp.GetDataState(), DATA_STATE_NONE);
    }
}

// PASV refused: PORT once, and the switched style serves the next listing too. Both refused:
// the refusal is reported, and the configured style is tried first again.
TEST(DataConnection, StyleFallback)
{
    LocalHostAddressScope loopback(LoopbackNine);
    {
        SCOPED_TRACE("style-fallback");
        EngineSession s;
        ASSERT_TRUE(s.OpenScenario("style-fallback"));
        for (const char *line : {"one", "two"}) {
            Outcome out;
            ASSERT_TRUE(Listing(s, 0, nullptr, out));
            EXPECT_EQ(out.complete, FTP_OK) << s.owner.Describe();
            ASSERT_EQ(out.lines.size(), 1u);
            EXPECT_EQ(out.lines[0], line);
            EXPECT_FALSE(s.ftp.IsPassive());
        }
        EXPECT_TRUE(s.owner.Logged(LINE_WARNING, "PASV refused; trying PORT."));
    }
    {
        // The other way round: an active session whose PORT is refused lists through PASV, and
        // goes on with PASV.
        SCOPED_TRACE("port-refused");
        EngineSession s;
        ASSERT_TRUE(s.OpenScenario("port-refused"));
        s.ftp.SetDataConnectionType(DATA_CONNECTION_ACTIVE);
        for (const char *line : {"first", "second"}) {
            Outcome out;
            ASSERT_TRUE(Listing(s, 0, nullptr, out));
            EXPECT_EQ(out.started, FTP_OK) << s.owner.Describe();
            EXPECT_EQ(out.complete, FTP_OK) << s.owner.Describe();
            ASSERT_EQ(out.lines.size(), 1u);
            EXPECT_EQ(out.lines[0], line);
            EXPECT_TRUE(s.ftp.IsPassive());
        }
        EXPECT_EQ(CountLogged(s, LINE_WARNING, "PORT refused; trying PASV."), 1);
    }
    {
        SCOPED_TRACE("style-both-refused");
        EngineSession s;
        ASSERT_TRUE(s.OpenScenario("style-both-refused"));
        for (int round = 0; round < 2; ++round) {
            Outcome out;
            ASSERT_TRUE(Listing(s, 0, nullptr, out));
            EXPECT_EQ(out.started, FTP_E_REPLY_502) << s.owner.Describe();
            EXPECT_EQ(out.completions, 0);
            EXPECT_TRUE(s.ftp.IsPassive());
            EXPECT_EQ(s.ftp.GetDataState(), DATA_STATE_NONE);
        }
    }
}

// A refused REST (502 not implemented, 504 not for this type) ends the download before it
// starts, with the refusal.
TEST(DataConnection, RestartRefused)
{
    EngineSession s;
    ASSERT_TRUE(s.OpenScenario("rest-refused"));
    for (FtpResult expected : {FTP_E_REPLY_502, FTP_E_REPLY_504}) {
        Outcome out;
        ASSERT_TRUE(Download(s, "file.bin", 0, "100", out));
        EXPECT_EQ(out.started, expected) << s.owner.Describe();
        EXPECT_EQ(out.completions, 0);
        EXPECT_EQ(s.ftp.GetDataState(), DATA_STATE_NONE);
        EXPECT_EQ(s.ftp.GetDataOperation(), DATA_NONE);
    }
    EXPECT_FALSE(s.owner.Logged(LINE_SENT, "RETR file.bin"));
    // A restart offset is a number: anything else is refused before a command goes out.
    EXPECT_EQ(s.ftp.OpenTransfer("file.bin", 0, "12a"), FTP_E_INVALID_ARGUMENT);
    EXPECT_EQ(s.ftp.OpenTransfer("file.bin", 0, "-1"), FTP_E_INVALID_ARGUMENT);
}

// ABOR in the middle of a download, answered in both orders: the transfer ends with the close
// notice and one completion (426), the abort completes once with 0, the timer is stopped.
TEST(DataConnection, AbortAnswered)
{
    for (const char *scenario : {"abort-answered", "abort-answered-before-close"}) {
        SCOPED_TRACE(scenario);
        EngineSession s;
        ASSERT_TRUE(s.OpenScenario(scenario));
        Outcome out;
        int aborts = 0;
        FtpResult abortResult = NotReported;
        bool aborted = false;
        s.owner.react = [&](const Event &e) {
            out.order.push_back(e.name + ":" + Hex(e.result));
            if (e.name == "readable" && !aborted) {
                aborted = true;
                EXPECT_EQ(s.ftp.Abort(30), FTP_PENDING);
            } else if (e.name == "transfer-complete") {
                if (e.result == FTP_E_DATA_CLOSED) {
                    ++out.closeNotices;
                } else {
                    ++out.completions;
                    out.complete = e.result;
                }
            } else if (e.name == "abort-complete") {
                ++aborts;
                abortResult = e.result;
            }
        };
        ASSERT_EQ(s.ftp.OpenTransfer("big.bin", 0, nullptr), FTP_PENDING);
        ASSERT_TRUE(Finish(s, [&] { return aborts > 0; }, 15000)) << s.owner.Describe();
        testenv::pump_for(300);
        EXPECT_EQ(aborts, 1);
        EXPECT_EQ(abortResult, FTP_OK);
        EXPECT_EQ(out.closeNotices, 1) << Joined(out.order);
        EXPECT_EQ(out.completions, 1) << Joined(out.order);
        EXPECT_EQ(out.complete, FTP_E_REPLY_426);
        EXPECT_EQ(s.ftp.GetReplyPhase(), PHASE_IDLE);
        EXPECT_TRUE(s.owner.Logged(LINE_SENT, "ABOR"));
        s.ftp.EndTransfer();
    }
}

// ABOR during a listing whose ABOR reply comes before the data close: the close completes the
// abort, once.
TEST(DataConnection, ListingAbortCompletedByTheDataClose)
{
    EngineSession s;
    ASSERT_TRUE(s.OpenScenario("list-abort-reply-first"));
    bool aborted = false;
    s.owner.react = [&](const Event &e) {
        if (e.name == "listing-data" && !aborted) {
            aborted = true;
            EXPECT_EQ(s.ftp.Abort(0), FTP_PENDING);
        }
    };
    ASSERT_EQ(s.ftp.List(0, nullptr), FTP_PENDING);
    ASSERT_TRUE(Finish(s, [&] { return s.owner.Last().name == "abort-complete"; }, 10000)) << s.owner.Describe();
    testenv::pump_for(300);
    int aborts = 0, completions = 0;
    for (const Event &e : s.owner.events) {
        aborts += e.name == "abort-complete";
        completions += e.name == "listing-complete";
    }
    EXPECT_EQ(aborts, 1) << s.owner.Describe();
    EXPECT_EQ(completions, 0) << s.owner.Describe();
    EXPECT_EQ(s.owner.Last().result, FTP_OK);
    EXPECT_EQ(s.ftp.GetReplyPhase(), PHASE_IDLE);
    EXPECT_EQ(s.ftp.GetDataState(), DATA_STATE_NONE);
}

// An ABOR the server never answers: with a time-out the engine closes both connections after it
// and reports FTP_E_ABORT_TIMEOUT; with 0 seconds no timer runs and nothing is reported.
TEST(DataConnection, AbortNeverAnswered)
{
    {
        SCOPED_TRACE("one second");
        EngineSession s;
        ASSERT_TRUE(s.OpenScenario("abort-ignored"));
        ULONGLONG abortedAt = 0;
        s.owner.react = [&](const Event &e) {
            if (e.name == "readable" && abortedAt == 0) {
                abortedAt = GetTickCount64();
                EXPECT_EQ(s.ftp.Abort(1), FTP_PENDING);
            }
        };
        ASSERT_EQ(s.ftp.OpenTransfer("big.bin", 0, nullptr), FTP_PENDING);
        ASSERT_TRUE(Finish(s, [&] { return s.owner.Last().name == "abort-complete"; }, 10000)) << s.owner.Describe();
        EXPECT_EQ(s.owner.Last().result, FTP_E_ABORT_TIMEOUT);
        EXPECT_GE(s.owner.Last().tick - abortedAt, 900u);
        EXPECT_EQ(s.ftp.GetReplyPhase(), PHASE_DISCONNECTED);
        EXPECT_FALSE(s.ftp.IsConnected());
        EXPECT_EQ(s.ftp.GetDataState(), DATA_STATE_NONE);
    }
    {
        SCOPED_TRACE("zero seconds");
        EngineSession s;
        ASSERT_TRUE(s.OpenScenario("abort-ignored"));
        bool aborted = false;
        s.owner.react = [&](const Event &e) {
            if (e.name == "readable" && !aborted) {
                aborted = true;
                EXPECT_EQ(s.ftp.Abort(0), FTP_PENDING);
            }
        };
        ASSERT_EQ(s.ftp.OpenTransfer("big.bin", 0, nullptr), FTP_PENDING);
        testenv::pump_until([&] { return aborted; }, 10000);
        ASSERT_TRUE(aborted);
        testenv::pump_for(2500);
        s.owner.react = nullptr;
        for (const Event &e : s.owner.events)
            EXPECT_NE(e.name, "abort-complete") << s.owner.Describe();
        EXPECT_EQ(s.ftp.GetReplyPhase(), PHASE_COMMAND);
        EXPECT_TRUE(s.ftp.IsConnected());
    }
}

// Abort needs a listing or a transfer to abort.
TEST(DataConnection, AbortWithoutTransferIsRefused)
{
    EngineSession s;
    ASSERT_TRUE(s.OpenScenario("retr-reply-first"));
    EXPECT_EQ(s.ftp.Abort(5), FTP_E_FAILED);
    EXPECT_FALSE(s.owner.Logged(LINE_SENT, "ABOR"));
}

// PASV replies whose numbers are out of 0-255, negative, missing or absurdly long are unreadable:
// the listing fails with FTP_E_FAILED and nothing is connected; a good reply still works after.
TEST(DataConnection, HostilePassiveRepliesAreUnreadable)
{
    EngineSession s;
    ASSERT_TRUE(s.OpenScenario("pasv-hostile"));
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        Outcome out;
        ASSERT_TRUE(Listing(s, 0, nullptr, out));
        EXPECT_EQ(out.started, FTP_E_FAILED) << s.owner.Describe();
        EXPECT_EQ(s.ftp.GetDataState(), DATA_STATE_NONE);
    }
    for (const LogLine &l : s.owner.log)
        EXPECT_EQ(l.text.find("connected."), std::string::npos) << l.text;
    EXPECT_EQ(CountLogged(s, LINE_ERROR, "Unreadable address in the passive-mode reply."), 8);
    EXPECT_FALSE(s.owner.Logged(LINE_WARNING, "PASV refused; trying PORT."));
    Outcome out;
    ASSERT_TRUE(Listing(s, 0, nullptr, out));
    EXPECT_EQ(out.complete, FTP_OK) << s.owner.Describe();
    EXPECT_EQ(Joined(out.lines), "still works ");
}

// Lines beyond the longest kept are cut, with a warning, and the rest of such a line up to its
// line end is dropped: the next line arrives whole, a line exactly as long as the limit is kept
// as it is, and an overlong last line without its line end is cut the same way.
TEST(DataConnection, OverlongListingLinesAreCut)
{
    EngineSession s;
    ASSERT_TRUE(s.OpenScenario("listing-long-lines"));
    Outcome out;
    ASSERT_TRUE(Listing(s, 0, nullptr, out));
    EXPECT_EQ(out.complete, FTP_OK) << s.owner.Describe();
    const std::string cutA(MaxLineLength, 'a'), fullB(MaxLineLength, 'b'), cutC(MaxLineLength, 'c');
    ASSERT_EQ(out.lines.size(), 5u) << Joined(out.lines).substr(0, 200);
    EXPECT_TRUE(out.lines[0] == cutA) << out.lines[0].size();
    EXPECT_EQ(out.lines[1], "second");
    EXPECT_TRUE(out.lines[2] == fullB) << out.lines[2].size();
    EXPECT_EQ(out.lines[3], "third");
    EXPECT_TRUE(out.lines[4] == cutC) << out.lines[4].size();
    int warnings = CountLogged(s, LINE_WARNING, "Listing line from server longer than 8192 bytes; cut.");
    EXPECT_GE(warnings, 1);
    EXPECT_LE(warnings, 2);   // one per read that cut a line
    EXPECT_EQ(s.ftp.GetDataState(), DATA_STATE_NONE);
}

// In active mode the first connection to the listening socket carries the transfer; a later one
// (another local program guessing the port) is logged, gets nothing, and is closed when the
// transfer ends. The upload reaches the server's own connection in full.
TEST(DataConnection, FurtherConnectionOnTheListeningSocketIsIgnored)
{
    LocalHostAddressScope loopback(LoopbackNine);
    EngineSession s;
    ASSERT_TRUE(s.OpenScenario("port-second-connection"));
    s.ftp.SetDataConnectionType(DATA_CONNECTION_ACTIVE);
    const char *ignored = "Further connection on the listening socket ignored.";
    ASSERT_EQ(s.ftp.OpenTransfer("up.bin", TRANSFER_UPLOAD, nullptr), FTP_PENDING);
    auto seen = [&](const char *name) {
        for (const Event &e : s.owner.events)
            if (e.name == name)
                return true;
        return false;
    };
    // The server makes both connections before its 150: the bytes go out once both are in.
    ASSERT_TRUE(testenv::pump_until([&] { return seen("transfer-started") && s.owner.Logged(LINE_WARNING, ignored); }, 30000))
        << s.owner.Describe();
    const std::string payload = "the real upload";
    size_t sent = 0;
    ASSERT_TRUE(testenv::pump_until([&] {
        int count = 0;
        FtpResult r = s.ftp.WriteData(payload.data() + sent, static_cast<int>(payload.size() - sent), &count);
        EXPECT_TRUE(r == FTP_OK || r == FTP_PENDING) << Hex(r);
        sent += static_cast<size_t>(count);
        return sent == payload.size() || (r != FTP_OK && r != FTP_PENDING);
    }, 15000));
    ASSERT_EQ(sent, payload.size());
    EXPECT_EQ(s.ftp.EndTransfer(), FTP_OK);
    ASSERT_TRUE(testenv::pump_until([&] { return seen("transfer-complete") || seen("closed"); }, 30000)) << s.owner.Describe();
    EXPECT_EQ(s.owner.Last().name, "transfer-complete") << s.owner.Describe();
    EXPECT_EQ(s.owner.Last().result, FTP_OK);
    EXPECT_EQ(CountLogged(s, LINE_WARNING, ignored), 1);
    EXPECT_EQ(s.ftp.GetDataState(), DATA_STATE_NONE);
    // The server found the second connection closed without a byte (else it answers 599).
    EXPECT_EQ(s.ftp.GetLastReplyText(), "226 Transfer complete");
}

// A server that resets the control connection in the middle of a download: the engine reports
// the lost control connection to the owner, and the download is never reported complete.
TEST(DataConnection, ControlResetDuringADownload)
{
    EngineSession s;
    ASSERT_TRUE(s.OpenScenario("control-reset-during-download"));
    Outcome out;
    EXPECT_FALSE(Download(s, "file.bin", 0, nullptr, out));
    EXPECT_EQ(out.started, FTP_OK) << s.owner.Describe();
    EXPECT_EQ(out.completions, 0) << Joined(out.order);
    ASSERT_TRUE(testenv::pump_until([&] {
        return std::any_of(s.owner.events.begin(), s.owner.events.end(), [](const Event &e) { return e.name == "closed"; });
    }, 15000)) << s.owner.Describe();
    EXPECT_EQ(s.ftp.GetReplyPhase(), PHASE_DISCONNECTED);
    EXPECT_EQ(s.ftp.GetControl(), nullptr);
    EXPECT_EQ(s.ftp.Noop(), FTP_E_BUSY);
    testenv::pump_for(150);
    for (const Event &e : s.owner.events)
        EXPECT_FALSE(e.name == "transfer-complete" && e.result == FTP_OK) << s.owner.Describe();
}

// A data connection that cannot be made ends the download before it starts with the socket
// error; the waiting REST is not sent, and the session goes on.
TEST(DataConnection, PassiveConnectFailure)
{
    EngineSession s;
    ASSERT_TRUE(s.OpenScenario("pasv-nobody-listens"));
    Outcome out;
    ASSERT_TRUE(Download(s, "file.bin", 0, "5", out));
    EXPECT_EQ(out.started, static_cast<FtpResult>(WSAECONNREFUSED)) << s.owner.Describe();
    EXPECT_EQ(out.completions, 0);
    EXPECT_FALSE(s.owner.Logged(LINE_SENT, "REST 5"));
    EXPECT_EQ(s.ftp.GetDataState(), DATA_STATE_NONE);
    ASSERT_TRUE(s.Run(s.ftp.Noop(), "NOOP"));
    EXPECT_EQ(s.owner.Last().result, FTP_OK);
}

// WriteData before the 150 reply is refused (FTP_E_NO_DATA_CONNECTION), though the data
// connection is up; after it the bytes go out.
TEST(DataConnection, WritesWaitForTheTransferToStart)
{
    EngineSession s;
    ASSERT_TRUE(s.OpenScenario("stor-early-write"));
    int count = -1;
    EXPECT_EQ(s.ftp.WriteData("x", 1, &count), FTP_E_NO_DATA_CONNECTION);   // no data connection
    EXPECT_EQ(count, 0);
    ASSERT_EQ(s.ftp.OpenTransfer("up.bin", TRANSFER_UPLOAD, nullptr), FTP_PENDING);
    ASSERT_TRUE(testenv::pump_until([&] { return s.owner.Logged(LINE_SENT, "STOR up.bin"); })) << s.owner.Describe();
    count = -1;
    EXPECT_EQ(s.ftp.WriteData("early", 5, &count), FTP_E_NO_DATA_CONNECTION);
    EXPECT_EQ(count, 0);

    const std::string payload = "hello, server";
    bool sent = false;
    s.owner.react = [&](const Event &e) {
        if (e.name == "writable" && e.result == FTP_OK && !sent) {
            int n = 0;
            EXPECT_EQ(s.ftp.WriteData(payload.data(), static_cast<int>(payload.size()), &n), FTP_OK);
            EXPECT_EQ(n, static_cast<int>(payload.size()));
            sent = true;
            s.ftp.EndTransfer();
        }
    };
    ASSERT_TRUE(Finish(s, [&] { return s.owner.Last().name == "transfer-complete"; }, 10000)) << s.owner.Describe();
    EXPECT_EQ(s.owner.Last().result, FTP_OK) << s.owner.Describe();
    EXPECT_TRUE(sent);
}

// The PASV reply's address, as a table: what is readable and what is refused.
TEST(DataConnection, PassiveReplyParsing)
{
    struct Case { const char *line; bool readable; const char *address; int port; };
    const Case cases[] = {
        {"227 Entering Passive Mode (127,0,0,1,4,1)", true, "127.0.0.1", 1025},
        {"227 Entering Passive Mode (10,1,2,3,255,255).", true, "10.1.2.3", 65535},
        {"227 =192,168,0,9,0,21", true, "192.168.0.9", 21},
        {"227 Entering Passive Mode (127, 0, 0, 1, 4, 1)", true, "127.0.0.1", 1025},
        {"227 127,0,0,1,0,0", true, "127.0.0.1", 0},
        {"227 Entering Passive Mode (127,0,0,1,256,1)", false, "", 0},
        {"227 Entering Passive Mode (127,0,0,1,1,256)", false, "", 0},
        {"227 Entering Passive Mode (127,0,0,1,1000,1)", false, "", 0},
        {"227 Entering Passive Mode (127,0,0,1,-4,1)", false, "", 0},
        {"227 Entering Passive Mode (300,0,0,1,4,1)", false, "", 0},
        {"227 Entering Passive Mode (127,0,0,1,4)", false, "", 0},
        {"227 Entering Passive Mode (127,0,0,1,4,)", false, "", 0},
        {"227 Entering Passive Mode (127 ,0,0,1,4,1)", false, "", 0},
        {"227 Entering Passive Mode (127,0,0,1,99999999999999999999,1)", false, "", 0},
        {"227 Entering Passive Mode", false, "", 0},
        {"227", false, "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        SOCKADDR_IN record = {};
        record.sin_port = 0x1234;
        bool readable = ParsePassiveReply(c.line, static_cast<int>(std::strlen(c.line)), &record);
        EXPECT_EQ(readable, c.readable);
        if (c.readable) {
            EXPECT_EQ(record.sin_family, AF_INET);
            EXPECT_STREQ(inet_ntoa(record.sin_addr), c.address);
            EXPECT_EQ(ntohs(record.sin_port), c.port);
        } else {
            EXPECT_EQ(record.sin_port, 0x1234);   // untouched
        }
    }
    // The code digits are not part of the address.
    SOCKADDR_IN record = {};
    EXPECT_FALSE(ParsePassiveReply("227 ", 4, &record));
}

TEST(DataConnection, CommandTexts)
{
    struct Options { int flags; const char *text; };
    for (const Options &o : {Options{0, ""}, Options{LIST_ALL, "-a"}, Options{LIST_DIRECTORY | LIST_LONG, "-dl"},
                             Options{LIST_ALL | LIST_DIRECTORY | LIST_LONG | LIST_DEREFERENCE, "-adlL"},
                             Options{LIST_LITERAL_PATH, ""}, Options{LIST_LITERAL_PATH | LIST_LONG, "-l"}})
        EXPECT_EQ(FormatListOptions(o.flags), o.text);
    EXPECT_EQ(FormatListArgument("-a", "a b  c"), "-a a?b??c");
    EXPECT_EQ(FormatListArgument("", "a b"), "a?b");
    EXPECT_EQ(FormatListArgument("-d", "a b", true), "-d a b");
    EXPECT_EQ(FormatListArgument("-l", nullptr), "-l");
    EXPECT_EQ(FormatListArgument("", ""), "");
    EXPECT_EQ(FormatPortArgument(0x7F000009, 0x1234), "127,0,0,9,18,52");
    EXPECT_EQ(FormatPortArgument(0xC0A8FFFE, 65535), "192,168,255,254,255,255");
}

// The argument checks of the starting operations: busy, line breaks, unknown types.
TEST(DataConnection, StartingChecks)
{
    EngineSession s;
    ASSERT_TRUE(s.OpenScenario("retr-reply-first"));
    EXPECT_EQ(s.ftp.List(0, "a\r\nDELE b"), FTP_E_INVALID_ARGUMENT);
    EXPECT_EQ(s.ftp.OpenTransfer("a\nb", 0, nullptr), FTP_E_INVALID_ARGUMENT);
    EXPECT_EQ(s.ftp.Size("a\rb", TYPE_IMAGE), FTP_E_INVALID_ARGUMENT);
    EXPECT_EQ(s.ftp.SetType(3), FTP_E_FAILED);
    EXPECT_EQ(s.ftp.SetType(-1), FTP_E_FAILED);
    const unsigned char *data;
    int length;
    EXPECT_EQ(s.ftp.ReadData(&data, &length), FTP_E_NO_DATA_CONNECTION);
    ASSERT_EQ(s.ftp.OpenTransfer("file.bin", 0, nullptr), FTP_PENDING);   // TYPE I goes out
    EXPECT_EQ(s.ftp.List(0, nullptr), FTP_E_BUSY);
    EXPECT_EQ(s.ftp.OpenTransfer("x", 0, nullptr), FTP_E_BUSY);
    EXPECT_EQ(s.ftp.Size("x", TYPE_IMAGE), FTP_E_BUSY);
    FtpResult r;
    EXPECT_EQ(s.ftp.NextEntry(&r), nullptr);
}

// ABOR while the TYPE reply is awaited: the transfer goes no further (no PASV), the ABOR reply
// completes the abort, and the session goes on.
TEST(DataConnection, AbortBeforeTheTransferCommand)
{
    EngineSession s;
    ASSERT_TRUE(s.OpenScenario("abort-before-transfer"));
    ASSERT_EQ(s.ftp.OpenTransfer("x.bin", 0, nullptr), FTP_PENDING);
    ASSERT_EQ(s.ftp.Abort(10), FTP_PENDING);
    ASSERT_TRUE(s.owner.WaitFor(2)) << s.owner.Describe();
    testenv::pump_for(300);
    ASSERT_EQ(s.owner.Count(), 2u) << s.owner.Describe();
    EXPECT_EQ(s.owner.Last().name, "abort-complete");
    EXPECT_EQ(s.owner.Last().result, FTP_OK);
    EXPECT_FALSE(s.owner.Logged(LINE_SENT, "PASV"));
    EXPECT_EQ(s.ftp.GetDataState(), DATA_STATE_NONE);
    ASSERT_TRUE(s.Run(s.ftp.Noop(), "NOOP"));
    EXPECT_EQ(s.owner.Last().result, FTP_OK) << s.owner.Describe();
}

TEST(DataConnection, ListOneItem)
{
    EngineSession s;
    ASSERT_TRUE(s.OpenScenario("list-item"));
    ASSERT_TRUE(s.Run(s.ftp.ListItem("some dir", LIST_DIRECTORY), "LIST"));
    testenv::pump_for(600);
    ASSERT_EQ(s.owner.Count(), 2u) << s.owner.Describe();
    EXPECT_EQ(s.owner.Last().name, "list-item");
    EXPECT_EQ(s.owner.Last().result, FTP_OK);
    EXPECT_EQ(s.owner.Last().value, 1u);
    EXPECT_TRUE(s.owner.Logged(LINE_RECEIVED, "drwxr-xr-x 2 0 0 4096 Jan 01 2020 some dir"));
}

// Both halves of a server-to-server set-up, the transfer command sent at once, a refused
// restart reported once, and an unreadable PASV address.
TEST(DataConnection, ServerToServer)
{
    EngineSession s;
    ASSERT_TRUE(s.OpenScenario("server-to-server"));
    ASSERT_TRUE(s.Run(s.ftp.ServerToServerSetup(TYPE_IMAGE, nullptr), "PASV half"));
    EXPECT_EQ(s.owner.Last().name, "s2s");
    EXPECT_EQ(s.owner.Last().result, FTP_OK);
    EXPECT_EQ(s.owner.Last().text, "127.0.0.1:1025");

    SOCKADDR_IN partner = {};
    partner.sin_family = AF_INET;
    partner.sin_addr.s_addr = htonl(0x7F000001);
    partner.sin_port = htons(1025);
    ASSERT_TRUE(s.Run(s.ftp.ServerToServerSetup(TYPE_IMAGE, &partner), "PORT half"));
    EXPECT_EQ(s.owner.Last().name, "s2s");
    EXPECT_EQ(s.owner.Last().result, FTP_OK);

    size_t from = s.owner.Count();
    ASSERT_EQ(s.ftp.OpenTransfer("a.bin", TRANSFER_SERVER_TO_SERVER, nullptr), FTP_PENDING);
    ASSERT_TRUE(s.owner.WaitFor(from + 2)) << s.owner.Describe();
    EXPECT_EQ(s.owner.events[from].name, "transfer-started");
    EXPECT_EQ(s.owner.events[from].result, FTP_OK);
    EXPECT_EQ(s.owner.Last().name, "transfer-complete");
    EXPECT_EQ(s.owner.Last().result, FTP_OK);

    from = s.owner.Count();
    ASSERT_EQ(s.ftp.OpenTransfer("b.bin", TRANSFER_SERVER_TO_SERVER, "5"), FTP_PENDING);
    ASSERT_TRUE(s.owner.WaitFor(from + 1));
    testenv::pump_for(300);
    ASSERT_EQ(s.owner.Count(), from + 1) << s.owner.Describe();
    EXPECT_EQ(s.owner.Last().name, "transfer-started");
    EXPECT_EQ(s.owner.Last().result, FTP_E_REPLY_502);

    ASSERT_TRUE(s.Run(s.ftp.ServerToServerSetup(TYPE_IMAGE, nullptr), "unreadable PASV"));
    EXPECT_EQ(s.owner.Last().result, FTP_E_FAILED);
}

// SIZE goes out after the TYPE it needs; a size beyond 32 bits is handed on as the largest
// 32-bit value and kept in full; a signed number is unreadable; a refused TYPE is the outcome.
TEST(DataConnection, SizeQueries)
{
    EngineSession s;
    ASSERT_TRUE(s.OpenScenario("size-type"));
    ASSERT_TRUE(s.Run(s.ftp.Size("big.bin", TYPE_IMAGE), "SIZE"));
    EXPECT_EQ(s.owner.Last().name, "size");
    EXPECT_EQ(s.owner.Last().result, FTP_OK);
    EXPECT_EQ(s.owner.Last().value, 0xFFFFFFFFu);
    EXPECT_EQ(s.ftp.GetLastSize(), 8589934597ull);
    ASSERT_TRUE(s.Run(s.ftp.Size("x", TYPE_IMAGE), "SIZE"));
    EXPECT_EQ(s.owner.Last().result, FTP_E_FAILED);
    EXPECT_EQ(s.owner.Last().value, 0u);
    ASSERT_TRUE(s.Run(s.ftp.Size("y", TYPE_ASCII), "SIZE"));
    EXPECT_EQ(s.owner.Last().name, "size");
    EXPECT_EQ(s.owner.Last().result, FTP_E_REPLY_504);
    EXPECT_EQ(s.ftp.GetCurrentType(), TYPE_IMAGE);
}

// The owner deletes the engine from inside a data-connection notification (the data close, the
// readable notice, the listing's lines): nothing of the engine is touched afterwards and its
// queued notifications go nowhere.
TEST(DataConnection, OwnerDeletesTheEngineInsideDataNotifications)
{
    struct Case { const char *scenario; const char *event; FtpResult result; bool listing; };
    const Case cases[] = {
        {"retr-reply-first", "transfer-complete", FTP_E_DATA_CLOSED, false},
        {"retr-close-first", "readable", FTP_OK, false},
        {"list-reply-first", "listing-data", FTP_OK, true},
        {"list-close-first", "listing-complete", FTP_OK, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scenario);
        RecordingOwner owner;
        FTP *ftp = new FTP(&owner);
        ASSERT_TRUE(ftp->Create());
        ConnectionParameters p = LoopbackParameters(FakePort(c.scenario));
        ftp->Connect(&p);
        ASSERT_TRUE(owner.WaitFor(1));
        ASSERT_EQ(owner.Last().result, FTP_OK);
        owner.react = [&](const Event &e) {
            if (ftp && e.name == c.event && e.result == c.result) {
                delete ftp;
                ftp = nullptr;
            } else if (ftp && e.name == "readable") {
                // An owner reads what arrives, or the close never shows.
                const unsigned char *data;
                int length;
                while (ftp->ReadData(&data, &length) == FTP_OK) {
                }
            }
        };
        FtpResult r = c.listing ? ftp->List(c.scenario == std::string("list-reply-first") ? LIST_ALL : 0,
                                            c.scenario == std::string("list-reply-first") ? "my folder name" : nullptr)
                                : ftp->OpenTransfer("file.bin", 0, nullptr);
        ASSERT_EQ(r, FTP_PENDING);
        ASSERT_TRUE(testenv::pump_until([&] { return ftp == nullptr; }, 10000)) << owner.Describe();
        size_t count = owner.Count();
        testenv::pump_for(700);
        EXPECT_EQ(owner.Count(), count) << owner.Describe();
        owner.react = nullptr;
    }
}
