// Harness of the data-transfer tests against real servers: logging in to a server of the
// "socks-servers" fixture, an owner reaction that moves a transfer's data the way the client's
// transfer operation does (ReadData on every readable notice, WriteData of 1024-byte blocks on
// every writable notice, EndTransfer at the end), and whole listings, downloads and uploads
// that wait for their final notification.
#pragma once

#include "socks_harness.h"
#include "tests/net/engine_harness.h"

#include "data_wire.h"
#include "ftp.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace transfer_test {

using harness::EngineSession;

// The login's root folder of a server of the fixture ("proftpd" or "pure-ftpd").
inline std::string ServerHome(const std::string &server)
{
    return socks_test::ServerDir(server) + "\\home";
}

// The whole content of a file (Windows path); *found false when it cannot be opened.
inline std::string ReadWholeFile(const std::string &path, bool *found = nullptr)
{
    std::ifstream in(path, std::ios::binary);
    if (found)
        *found = static_cast<bool>(in);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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

// Active data connections: the engine sends its listening socket's address with PORT, and on a
// socket listening on every interface falls back to the first address of the local host name.
// Under Wine that is the machine's network address, not a loopback one; this pins it to
// 127.0.0.2 (still this machine, and another address than the control connection's 127.0.0.1,
// as behind a multi-homed client or a proxy) for the life of the scope.
class LocalHostAddressScope {
public:
    static const DWORD Address = 0x7F000002;   // 127.0.0.2, host order
    LocalHostAddressScope() : m_saved(g_localHostAddress) { g_localHostAddress = [] { return Address; }; }
    ~LocalHostAddressScope() { g_localHostAddress = m_saved; }
    LocalHostAddressScope(const LocalHostAddressScope &) = delete;
    LocalHostAddressScope &operator=(const LocalHostAddressScope &) = delete;
private:
    LocalHostAddressFunction m_saved;
};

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

// Moves the data of the session's transfers from inside the owner's notifications, as the
// client's transfer operation does. Installs itself as the owner's reaction.
class DataMover {
public:
    // The upload block: the client's transfer operation reads and sends 1024 bytes at a time.
    static const int UploadBlock = 1024;

    explicit DataMover(EngineSession &s) : m_s(s)
    {
        s.owner.react = [this](const harness::Event &e) { React(e); };
    }
    ~DataMover() { m_s.owner.react = nullptr; }
    DataMover(const DataMover &) = delete;
    DataMover &operator=(const DataMover &) = delete;

    // Starts collecting a download afresh; with abortSeconds of 0 or more the download is
    // aborted (Abort(abortSeconds)) at its first readable notice instead of read.
    void ExpectDownload(int abortSeconds = -1)
    {
        received.clear();
        m_upload = false;
        m_abortSeconds = abortSeconds;
        abortResult = -1;
    }
    // Starts feeding an upload of these bytes.
    void ExpectUpload(const std::string &bytes)
    {
        m_toSend = bytes;
        m_sent = 0;
        m_ended = false;
        m_upload = true;
    }

    std::string received;
    int readFailures = 0;    // ReadData results other than 0, 10035 and 10058
    int writeFailures = 0;   // WriteData results other than 0 and 10035
    FtpResult abortResult = -1;   // what Abort answered; -1 before it was called

private:
    void React(const harness::Event &e)
    {
        if (e.name == "readable" && e.result == FTP_OK) {
            if (m_abortSeconds < 0)
                Drain();
            else if (abortResult == static_cast<FtpResult>(-1))
                abortResult = m_s.ftp.Abort(m_abortSeconds);
        } else if (e.name == "writable" && e.result == FTP_OK) {
            Fill();
        } else if (e.name == "transfer-complete" && e.result == FTP_E_DATA_CLOSED && !m_upload) {
            // The server has closed: what the socket still holds ends the file.
            Drain();
            m_s.ftp.EndTransfer();
        }
    }

    void Drain()
    {
        const unsigned char *data = nullptr;
        int length = 0;
        FtpResult r;
        while ((r = m_s.ftp.ReadData(&data, &length)) == FTP_OK)
            received.append(reinterpret_cast<const char *>(data), static_cast<size_t>(length));
        if (r != FTP_PENDING && r != FTP_PEER_SHUTDOWN)
            ++readFailures;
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
            size_t block = std::min<size_t>(UploadBlock, m_toSend.size() - m_sent);
            FtpResult r = m_s.ftp.WriteData(m_toSend.data() + m_sent, static_cast<int>(block), &count);
            m_sent += static_cast<size_t>(count);
            if (r == FTP_PENDING)
                return;   // the next writable notice goes on
            if (r != FTP_OK) {
                ++writeFailures;
                return;
            }
        }
    }

    EngineSession &m_s;
    bool m_upload = false;
    int m_abortSeconds = -1;
    std::string m_toSend;
    size_t m_sent = 0;
    bool m_ended = false;
};

// Waits for the outcome of a transfer started at event index `from`: its final
// OnTransferComplete, or a failure to start, or the control connection's end. *result gets the
// outcome's result.
inline ::testing::AssertionResult WaitForTransfer(EngineSession &s, size_t from, FtpResult *result,
                                                  DWORD limitMs = 30000)
{
    const harness::Event *end = nullptr;
    harness::PumpUntil([&] {
        for (size_t i = from; i < s.owner.events.size(); ++i) {
            const harness::Event &e = s.owner.events[i];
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
        return ::testing::AssertionFailure() << end->name << " " << std::hex << end->result << "\n" << s.owner.Describe();
    return ::testing::AssertionSuccess();
}

// Downloads a file (flags: 0 image, TRANSFER_ASCII) from the restart offset (null for none)
// into *data. Success needs a final result of 0.
inline ::testing::AssertionResult Download(EngineSession &s, DataMover &mover, const char *path, int flags,
                                           const char *restart, std::string *data)
{
    mover.ExpectDownload();
    size_t from = s.owner.Count();
    FtpResult started = s.ftp.OpenTransfer(path, flags, restart);
    if (started != FTP_PENDING)
        return ::testing::AssertionFailure() << "OpenTransfer gave " << std::hex << started;
    FtpResult result = 0;
    ::testing::AssertionResult ended = WaitForTransfer(s, from, &result);
    if (!ended)
        return ended;
    *data = mover.received;
    if (result != FTP_OK || mover.readFailures)
        return ::testing::AssertionFailure() << "download of " << path << " ended with " << std::hex << result
                                             << std::dec << ", " << mover.readFailures << " failed reads\n"
                                             << s.owner.Describe();
    if (s.ftp.GetDataState() != DATA_STATE_NONE)
        return ::testing::AssertionFailure() << "the data connection is still there after the transfer";
    return ::testing::AssertionSuccess();
}

// Uploads the bytes as a file (flags: 0 image, TRANSFER_ASCII). Success needs a final result of 0.
inline ::testing::AssertionResult Upload(EngineSession &s, DataMover &mover, const char *path, int flags,
                                         const std::string &bytes)
{
    mover.ExpectUpload(bytes);
    size_t from = s.owner.Count();
    FtpResult started = s.ftp.OpenTransfer(path, flags | TRANSFER_UPLOAD, nullptr);
    if (started != FTP_PENDING)
        return ::testing::AssertionFailure() << "OpenTransfer gave " << std::hex << started;
    FtpResult result = 0;
    ::testing::AssertionResult ended = WaitForTransfer(s, from, &result);
    if (!ended)
        return ended;
    if (result != FTP_OK || mover.writeFailures)
        return ::testing::AssertionFailure() << "upload of " << path << " ended with " << std::hex << result
                                             << std::dec << ", " << mover.writeFailures << " failed writes\n"
                                             << s.owner.Describe();
    return ::testing::AssertionSuccess();
}

// Lists a folder and returns its lines (taken with NextEntry once the listing is complete).
inline ::testing::AssertionResult ListFolder(EngineSession &s, const char *path, std::vector<std::string> *lines)
{
    size_t from = s.owner.Count();
    FtpResult started = s.ftp.List(0, path);
    if (started != FTP_PENDING)
        return ::testing::AssertionFailure() << "List gave " << std::hex << started;
    const harness::Event *end = nullptr;
    harness::PumpUntil([&] {
        for (size_t i = from; i < s.owner.events.size(); ++i) {
            const harness::Event &e = s.owner.events[i];
            if (e.name == "listing-complete" || (e.name == "listing-started" && e.result != FTP_OK) ||
                e.name == "closed") {
                end = &e;
                return true;
            }
        }
        return false;
    }, 30000);
    if (!end || end->name != "listing-complete" || end->result != FTP_OK)
        return ::testing::AssertionFailure() << "listing of " << path << " failed\n" << s.owner.Describe();
    lines->clear();
    for (;;) {
        FtpResult r = 0;
        int length = 0;
        LPCSTR line = s.ftp.NextEntry(&r, &length);
        if (!line) {
            if (r != FTP_E_END_OF_LISTING)
                return ::testing::AssertionFailure() << "NextEntry gave " << std::hex << r;
            break;
        }
        lines->push_back(std::string(line, static_cast<size_t>(length)));
    }
    s.ftp.DiscardListing();
    return ::testing::AssertionSuccess();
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
inline std::vector<std::string> SentCommands(const EngineSession &s, const std::string &prefix)
{
    std::vector<std::string> found;
    for (const harness::LogLine &l : s.owner.log)
        if (l.kind == LINE_SENT && l.text.compare(0, prefix.size(), prefix) == 0)
            found.push_back(l.text);
    return found;
}

}  // namespace transfer_test
