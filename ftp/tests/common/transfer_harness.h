// Data-transfer harness of the engine's network tests and its SOCKS tests: a mover that moves a
// transfer's data from inside the owner's notifications (ReadData on every readable notice,
// WriteData in blocks on every writable notice, NextEntry on every listing notice, EndTransfer
// at the end) and records what the engine reported; drivers for a download, an upload and a
// listing; the file, byte and command helpers around them; and the real servers the transfers
// run against (the vsftpd of the ftp-engine fixture, the FTP servers of the socks-servers
// fixture), each described by a loopback::LoginServer that the tests pass in.
#pragma once

#include "tests/net/engine_harness.h"
#include "tests/socks/socks_harness.h"
#include "testing/files.h"

#include "data_wire.h"
#include "ftp.h"
#include "socks_proxy.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace transfer {

using harness::EngineSession;
using harness::Event;

const FtpResult NotReported = 0xFFFFFFFFu;

// What one transfer or listing reported.
struct Outcome {
    FtpResult started = NotReported;    // OnTransferStarted / OnListingStarted
    FtpResult complete = NotReported;   // the last completion other than the data close
    int completions = 0;                // completions other than the data close
    int closeNotices = 0;               // OnTransferComplete(FTP_E_DATA_CLOSED)
    std::string bytes;                  // downloaded bytes
    int largestRead = 0;                // the most bytes one ReadData gave
    int readFailures = 0;               // ReadData results other than 0, 10035 and 10058
    int writeFailures = 0;              // WriteData results other than 0 and 10035
    FtpResult abortResult = NotReported;   // what Abort answered, when the download was aborted
    std::vector<std::string> lines;     // listing lines
    FtpResult listingEnd = NotReported;    // what the last NextEntry gave at the listing's end
    std::vector<std::string> order;     // event names from the start, "complete:E0000019" style
};

inline std::string Hex(FtpResult r)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%08lX", static_cast<unsigned long>(r));
    return text;
}

// Pumps until done() or the limit, then a little longer so that a second completion would be
// seen, and detaches the owner's reaction.
inline bool Finish(EngineSession &s, const std::function<bool()> &done, DWORD limitMs)
{
    bool ok = testenv::pump_until(done, limitMs);
    testenv::pump_for(150);
    s.owner.react = nullptr;
    return ok;
}

// How the owner's side moves the data.
struct Moves {
    int uploadBlock;      // the most bytes one WriteData offers
    bool endAfterReply;   // EndTransfer only once the final reply has come (else a download is
                          // ended at the data close notice)
    DWORD settleMs;       // how long to pump on after the end, recording what still comes
};

// The client's transfer operation: 1024-byte blocks, a download ended as soon as the server has
// closed the data connection, and the next step taken at once after the end.
constexpr Moves ClientMoves{1024, false, 0};
// Pieces of up to 64 KiB; the data connection stays until the final reply has come, so the
// order of that reply and the data close shows in the outcome, and a second completion after
// the end would be recorded too.
constexpr Moves ReplyFirstMoves{65536, true, 150};

// Moves the data of the session's transfers from inside the owner's notifications and records
// them in `out`. Installs itself as the owner's reaction for its lifetime.
class DataMover {
public:
    explicit DataMover(EngineSession &s, Moves how = ClientMoves) : m_s(s), m_how(how)
    {
        s.owner.react = [this](const Event &e) { React(e); };
    }
    ~DataMover() { m_s.owner.react = nullptr; }
    DataMover(const DataMover &) = delete;
    DataMover &operator=(const DataMover &) = delete;

    // Starts recording a download afresh; with abortSeconds of 0 or more the download is
    // aborted (Abort(abortSeconds)) at its first readable notice instead of read.
    void ExpectDownload(int abortSeconds = -1)
    {
        Reset(Kind::Download);
        m_abortSeconds = abortSeconds;
    }
    // Starts feeding an upload of these bytes.
    void ExpectUpload(const std::string &bytes)
    {
        Reset(Kind::Upload);
        m_toSend = bytes;
    }
    // Starts taking the lines of a listing.
    void ExpectListing() { Reset(Kind::Listing); }

    // Starts a download and waits for its end (a refused start or the final completion). The
    // result says only that it ended: `out` says how.
    ::testing::AssertionResult RunDownload(const char *path, int flags, const char *restart, DWORD limitMs = 30000)
    {
        ExpectDownload();
        FtpResult r = m_s.ftp.OpenTransfer(path, flags, restart);
        if (r != FTP_PENDING)
            return ::testing::AssertionFailure() << "OpenTransfer gave " << Hex(r);
        bool ok = Wait(limitMs);
        if (m_how.endAfterReply)
            m_s.ftp.EndTransfer();
        if (!ok)
            return ::testing::AssertionFailure() << "download of " << path << " did not end\n" << m_s.owner.Describe();
        return ::testing::AssertionSuccess();
    }

    // Starts an upload of the bytes and waits for its end, as RunDownload.
    ::testing::AssertionResult RunUpload(const char *path, int flags, const std::string &bytes, DWORD limitMs = 30000)
    {
        ExpectUpload(bytes);
        FtpResult r = m_s.ftp.OpenTransfer(path, flags | TRANSFER_UPLOAD, nullptr);
        if (r != FTP_PENDING)
            return ::testing::AssertionFailure() << "OpenTransfer gave " << Hex(r);
        bool ok = Wait(limitMs);
        if (m_how.endAfterReply && !m_ended)
            m_s.ftp.EndTransfer();
        if (!ok)
            return ::testing::AssertionFailure() << "upload of " << path << " did not end\n" << m_s.owner.Describe();
        return ::testing::AssertionSuccess();
    }

    // Runs List and waits for its end, as RunDownload.
    ::testing::AssertionResult RunListing(int flags, const char *path, DWORD limitMs)
    {
        ExpectListing();
        FtpResult r = m_s.ftp.List(flags, path);
        if (r != FTP_PENDING)
            return ::testing::AssertionFailure() << "List gave " << Hex(r);
        if (!Wait(limitMs))
            return ::testing::AssertionFailure() << "listing did not end\n" << m_s.owner.Describe();
        return ::testing::AssertionSuccess();
    }

    Outcome out;

private:
    enum class Kind { Download, Upload, Listing };

    void Reset(Kind kind)
    {
        out = Outcome();
        m_kind = kind;
        m_abortSeconds = -1;
        m_toSend.clear();
        m_sent = 0;
        m_ended = false;
        m_finished = false;
        m_closed = false;
    }

    // Pumps until the transfer has ended or the control connection has closed, then for the
    // settling time. True when the transfer ended.
    bool Wait(DWORD limitMs)
    {
        testenv::pump_until([&] { return m_finished || m_closed; }, limitMs);
        if (m_how.settleMs)
            testenv::pump_for(m_how.settleMs);
        return m_finished;
    }

    void React(const Event &e)
    {
        out.order.push_back(e.name + ":" + Hex(e.result));
        if (e.name == "readable") {
            if (m_abortSeconds < 0)
                Drain();
            else if (out.abortResult == NotReported)
                out.abortResult = m_s.ftp.Abort(m_abortSeconds);
        } else if (e.name == "writable" && e.result == FTP_OK) {
            if (m_kind == Kind::Upload)
                Fill();
        } else if (e.name == "transfer-started" || e.name == "listing-started") {
            out.started = e.result;
            if (e.result != FTP_OK)
                m_finished = true;
        } else if (e.name == "transfer-complete") {
            if (e.result == FTP_E_DATA_CLOSED) {
                ++out.closeNotices;
                if (m_kind == Kind::Download) {
                    // The server has closed: what the socket still holds ends the file.
                    Drain();
                    if (!m_how.endAfterReply)
                        m_s.ftp.EndTransfer();
                }
            } else {
                Completed(e.result);
            }
        } else if (e.name == "listing-data") {
            TakeLines();
        } else if (e.name == "listing-complete") {
            TakeLines();
            Completed(e.result);
        } else if (e.name == "closed") {
            m_closed = true;
        }
    }

    void Completed(FtpResult r)
    {
        ++out.completions;
        out.complete = r;
        m_finished = true;
    }

    void Drain()
    {
        for (;;) {
            const unsigned char *data = nullptr;
            int length = 0;
            FtpResult r = m_s.ftp.ReadData(&data, &length);
            if (r != FTP_OK) {
                if (r != FTP_PENDING && r != FTP_PEER_SHUTDOWN)
                    ++out.readFailures;
                return;
            }
            out.largestRead = std::max(out.largestRead, length);
            out.bytes.append(reinterpret_cast<const char *>(data), static_cast<size_t>(length));
        }
    }

    void Fill()
    {
        while (!m_ended) {
            if (m_sent == m_toSend.size()) {
                m_ended = true;
                m_s.ftp.EndTransfer();
                return;
            }
            int count = 0;
            size_t block = std::min<size_t>(static_cast<size_t>(m_how.uploadBlock), m_toSend.size() - m_sent);
            FtpResult r = m_s.ftp.WriteData(m_toSend.data() + m_sent, static_cast<int>(block), &count);
            m_sent += static_cast<size_t>(count);
            if (r == FTP_PENDING)
                return;   // the next writable notice goes on
            if (r != FTP_OK) {
                ++out.writeFailures;
                return;
            }
        }
    }

    void TakeLines()
    {
        for (;;) {
            FtpResult r = 0;
            int length = 0;
            LPCSTR line = m_s.ftp.NextEntry(&r, &length);
            if (!line) {
                out.listingEnd = r;
                return;
            }
            out.lines.emplace_back(line, static_cast<size_t>(length));
        }
    }

    EngineSession &m_s;
    const Moves m_how;
    Kind m_kind = Kind::Download;
    int m_abortSeconds = -1;
    std::string m_toSend;
    size_t m_sent = 0;
    bool m_ended = false;      // the upload's EndTransfer was called
    bool m_finished = false;   // the start was refused or the final completion came
    bool m_closed = false;     // the control connection closed
};

// Drivers that report whether the transfer ended and record how in `out`, the data connection
// staying until the final reply (ReplyFirstMoves); the test checks the outcome.

inline ::testing::AssertionResult Download(EngineSession &s, const char *path, int flags, const char *restart,
                                           Outcome &out, DWORD limitMs = 30000)
{
    DataMover mover(s, ReplyFirstMoves);
    ::testing::AssertionResult ended = mover.RunDownload(path, flags, restart, limitMs);
    out = mover.out;
    return ended;
}

inline ::testing::AssertionResult Upload(EngineSession &s, const char *path, int flags, const std::string &bytes,
                                         Outcome &out, DWORD limitMs = 30000)
{
    DataMover mover(s, ReplyFirstMoves);
    ::testing::AssertionResult ended = mover.RunUpload(path, flags, bytes, limitMs);
    out = mover.out;
    return ended;
}

inline ::testing::AssertionResult Listing(EngineSession &s, int flags, const char *path, Outcome &out,
                                          DWORD limitMs = 15000)
{
    DataMover mover(s, ReplyFirstMoves);
    ::testing::AssertionResult ended = mover.RunListing(flags, path, limitMs);
    out = mover.out;
    return ended;
}

// Drivers with the session's own mover that succeed only when the transfer did: a final result
// of 0 and no failed read or write.

inline ::testing::AssertionResult Succeeded(const EngineSession &s, const Outcome &out, const char *what,
                                            const char *path)
{
    if (out.complete == FTP_OK && out.readFailures == 0 && out.writeFailures == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << what << " of " << path << " started with " << Hex(out.started)
                                         << ", ended with " << Hex(out.complete) << ", " << out.readFailures
                                         << " failed reads, " << out.writeFailures << " failed writes\n"
                                         << s.owner.Describe();
}

// Downloads a file (flags: 0 image, TRANSFER_ASCII) from the restart offset (null for none)
// into *data; the data connection must be gone afterwards.
inline ::testing::AssertionResult Download(EngineSession &s, DataMover &mover, const char *path, int flags,
                                           const char *restart, std::string *data)
{
    ::testing::AssertionResult ended = mover.RunDownload(path, flags, restart);
    if (!ended)
        return ended;
    *data = mover.out.bytes;
    ::testing::AssertionResult succeeded = Succeeded(s, mover.out, "download", path);
    if (!succeeded)
        return succeeded;
    if (s.ftp.GetDataState() != DATA_STATE_NONE)
        return ::testing::AssertionFailure() << "the data connection is still there after the transfer";
    return ::testing::AssertionSuccess();
}

// Uploads the bytes as a file (flags: 0 image, TRANSFER_ASCII).
inline ::testing::AssertionResult Upload(EngineSession &s, DataMover &mover, const char *path, int flags,
                                         const std::string &bytes)
{
    ::testing::AssertionResult ended = mover.RunUpload(path, flags, bytes);
    if (!ended)
        return ended;
    return Succeeded(s, mover.out, "upload", path);
}

// Lists a folder into *lines; the listing must end with FTP_E_END_OF_LISTING. The listing is
// discarded afterwards.
inline ::testing::AssertionResult ListFolder(EngineSession &s, DataMover &mover, const char *path,
                                             std::vector<std::string> *lines)
{
    ::testing::AssertionResult ended = mover.RunListing(0, path, 30000);
    *lines = mover.out.lines;
    s.ftp.DiscardListing();
    if (!ended)
        return ended;
    if (mover.out.complete != FTP_OK)
        return ::testing::AssertionFailure() << "listing of " << path << " failed\n" << s.owner.Describe();
    if (mover.out.listingEnd != FTP_E_END_OF_LISTING)
        return ::testing::AssertionFailure() << "NextEntry gave " << Hex(mover.out.listingEnd);
    return ::testing::AssertionSuccess();
}

// Waits for the outcome of a transfer started at event index `from`: its final
// OnTransferComplete, or a failure to start, or the control connection's end. *result gets the
// outcome's result; success needs the final OnTransferComplete.
inline ::testing::AssertionResult WaitForTransfer(EngineSession &s, size_t from, FtpResult *result,
                                                  DWORD limitMs = 30000)
{
    const Event *end = nullptr;
    testenv::pump_until([&] {
        for (size_t i = from; i < s.owner.events.size(); ++i) {
            const Event &e = s.owner.events[i];
            if ((e.name == "transfer-complete" && e.result != FTP_E_DATA_CLOSED) ||
                (e.name == "transfer-started" && e.result != FTP_OK) || e.name == "closed") {
                end = &e;
                return true;
            }
        }
        return false;
    }, limitMs);
    if (!end)
        return ::testing::AssertionFailure() << "the transfer did not end\n" << s.owner.Describe();
    *result = end->result;
    if (end->name != "transfer-complete")
        return ::testing::AssertionFailure() << end->name << " " << Hex(end->result) << "\n" << s.owner.Describe();
    return ::testing::AssertionSuccess();
}

// Logs in with USER and, when asked for one, PASS.
inline ::testing::AssertionResult Login(EngineSession &s, const std::string &user, const std::string &password)
{
    ::testing::AssertionResult ran = s.Run(s.ftp.Login(user.c_str(), LOGIN_USER), "USER");
    if (!ran)
        return ran;
    if (s.owner.Last().result == FTP_E_NEED_PASSWORD) {
        ran = s.Run(s.ftp.Login(password.c_str(), LOGIN_PASSWORD), "PASS");
        if (!ran)
            return ran;
    }
    if (s.owner.Last().name != "login" || s.owner.Last().result != FTP_OK)
        return ::testing::AssertionFailure() << "login refused\n" << s.owner.Describe();
    return ::testing::AssertionSuccess();
}

// The items, each followed by a blank.
inline std::string Joined(const std::vector<std::string> &items)
{
    std::string text;
    for (const std::string &item : items)
        text += item + " ";
    return text;
}

// True when a listing line names the file (the name is the line's last word).
inline bool Names(const std::vector<std::string> &lines, const std::string &name)
{
    for (const std::string &line : lines)
        if (line.size() > name.size() && line.compare(line.size() - name.size(), name.size(), name) == 0 &&
            line[line.size() - name.size() - 1] == ' ')
            return true;
    return false;
}

// The commands the session sent that start with the prefix.
inline std::vector<std::string> SentCommands(const harness::RecordingOwner &owner, const std::string &prefix)
{
    std::vector<std::string> found;
    for (const harness::LogLine &l : owner.log)
        if (l.kind == LINE_SENT && l.text.compare(0, prefix.size(), prefix) == 0)
            found.push_back(l.text);
    return found;
}

inline std::vector<std::string> SentCommands(const EngineSession &s, const std::string &prefix)
{
    return SentCommands(s.owner, prefix);
}

// True when a command starting with prefix was sent.
inline bool SentWithPrefix(const harness::RecordingOwner &owner, const std::string &prefix)
{
    return !SentCommands(owner, prefix).empty();
}

// The whole content of a file (Windows path), as bytes: "" and *found false when it cannot be
// opened.
inline std::string ReadFile(const std::string &path, bool *found = nullptr)
{
    return testenv::read_file(path, found);
}

// The pattern the fake server's "data_send_bytes" sends.
inline std::string PatternBytes(size_t count)
{
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>(i % 251);
    return bytes;
}

// Bytes from a fixed-seed generator (xorshift): the same for a given seed in every run.
inline std::string MakeBytes(size_t size, unsigned long long seed)
{
    std::string bytes(size, '\0');
    unsigned long long state = seed * 0x9E3779B97F4A7C15ull + 1;
    for (char &c : bytes) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

// LF line ends as CR LF (the text must hold no CR).
inline std::string WithCrLf(const std::string &text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Sets one of the engine's hooks (a global function pointer) for the life of the scope.
template <typename Hook>
class HookScope {
public:
    HookScope(Hook &hook, Hook value) : m_hook(hook), m_saved(hook) { hook = value; }
    ~HookScope() { m_hook = m_saved; }
    HookScope(const HookScope &) = delete;
    HookScope &operator=(const HookScope &) = delete;
private:
    Hook &m_hook;
    Hook m_saved;
};

// Active data connections: the engine sends its listening socket's address with PORT, and on a
// socket listening on every interface (whose own address is 0) it skips the control
// connection's 127.0.0.1 and falls back to the first address of the local host name. Under Wine
// that is the machine's network address, not a loopback one; this scope puts a loopback address
// of the test's choice there (still this machine, and another address than the control
// connection's, as behind a multi-homed client or a proxy).
class LocalHostAddressScope : public HookScope<LocalHostAddressFunction> {
public:
    explicit LocalHostAddressScope(LocalHostAddressFunction f) : HookScope(g_localHostAddress, f) {}
};

// Puts a SOCKS connector factory in place (by default the SOCKS client's own) for the life of
// the scope.
class SocksFactoryScope : public HookScope<SocksProxyFactory> {
public:
    explicit SocksFactoryScope(SocksProxyFactory f = CreateSocksProxy) : HookScope(g_socksProxyFactory, f) {}
};

// 127.0.0.last, host order, as a LocalHostAddressFunction.
template <DWORD last>
DWORD LoopbackAddress()
{
    return 0x7F000000u | last;
}
const LocalHostAddressFunction LoopbackTwo = LoopbackAddress<2>;
const LocalHostAddressFunction LoopbackNine = LoopbackAddress<9>;

using loopback::LoginServer;

// The vsftpd of the ftp-engine fixture with its password account.
inline LoginServer VsftpdLogin()
{
    return {"vsftpd-login", harness::VsftpdLoginPort(), "quillftp", "quillpass",
            testenv::fixture_dir(harness::Fixture) + "\\vsftpd-login\\home"};
}

// An FTP server of the socks-servers fixture ("proftpd" or "pure-ftpd") with its password account.
inline LoginServer SocksFixtureServer(const std::string &server)
{
    std::pair<std::string, std::string> account = socks_test::Credentials(server);
    return {server, socks_test::ServerPort(server), account.first, account.second,
            socks_test::ServerDir(server) + "\\home"};
}

// Opens a session to the server (directly, or with the given parameters) and logs in with its
// account.
inline ::testing::AssertionResult OpenAndLogin(EngineSession &s, const LoginServer &server,
                                               const ConnectionParameters *through = nullptr)
{
    if (server.port == 0)
        return ::testing::AssertionFailure() << "no port for " << server.name;
    ::testing::AssertionResult opened = s.Open(through ? *through : harness::LoopbackParameters(server.port, server.user.c_str()));
    if (!opened)
        return opened;
    if (s.owner.Last().name != "connect" || s.owner.Last().result != FTP_OK)
        return ::testing::AssertionFailure() << "connect failed\n" << s.owner.Describe();
    return Login(s, server.user, server.password);
}

// Parameters for an FTP server of the socks-servers fixture at host through a SOCKS server of the
// fixture ("dante" or "dante-auth"), or through the SOCKS server at 127.0.0.1:proxyPort when proxy
// is null.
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

}  // namespace transfer
