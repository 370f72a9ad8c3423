// Drivers for the data-connection tests: a download, an upload and a listing run the way the
// engine's owner runs them (reading on OnDataReadable and on the data close, writing on
// OnDataWritable, taking lines with NextEntry), and record what the engine reported.
#pragma once

#include "engine_harness.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace transfer {

using harness::EngineSession;
using harness::Event;

const FtpResult NotReported = 0xFFFFFFFFu;

// What one transfer reported.
struct Outcome {
    FtpResult started = NotReported;    // OnTransferStarted / OnListingStarted
    FtpResult complete = NotReported;   // the last completion other than the data close
    int completions = 0;                // completions other than the data close
    int closeNotices = 0;               // OnTransferComplete(FTP_E_DATA_CLOSED)
    std::string bytes;                  // downloaded bytes
    int largestRead = 0;                // the most bytes one ReadData gave
    std::vector<std::string> lines;     // listing lines
    std::vector<std::string> order;     // event names from the start, "complete:E0000019" style
};

inline std::string Hex(FtpResult r)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%08lX", static_cast<unsigned long>(r));
    return text;
}

// Pumps until done() or the limit, then a little longer so that a second completion would be
// seen, and detaches the driver.
inline bool Finish(EngineSession &s, const std::function<bool()> &done, DWORD limitMs)
{
    bool ok = harness::PumpUntil(done, limitMs);
    harness::PumpFor(150);
    s.owner.react = nullptr;
    return ok;
}

// Reads what the data connection holds; stops at the first result other than 0.
inline FtpResult Drain(EngineSession &s, Outcome &out)
{
    for (;;) {
        const unsigned char *data = nullptr;
        int length = 0;
        FtpResult r = s.ftp.ReadData(&data, &length);
        if (r != FTP_OK)
            return r;
        if (length > out.largestRead)
            out.largestRead = length;
        out.bytes.append(reinterpret_cast<const char *>(data), static_cast<size_t>(length));
    }
}

// Runs OpenTransfer for a download and reads until the transfer completes (or fails to start).
// The data connection is ended with EndTransfer afterwards.
inline ::testing::AssertionResult Download(EngineSession &s, const char *path, int flags, const char *restart,
                                           Outcome &out, DWORD limitMs = 30000)
{
    out = Outcome();
    bool done = false;
    s.owner.react = [&](const Event &e) {
        out.order.push_back(e.name + ":" + Hex(e.result));
        if (e.name == "readable") {
            Drain(s, out);
        } else if (e.name == "transfer-started") {
            out.started = e.result;
            if (e.result != FTP_OK)
                done = true;
        } else if (e.name == "transfer-complete") {
            if (e.result == FTP_E_DATA_CLOSED) {
                ++out.closeNotices;
                Drain(s, out);
            } else {
                ++out.completions;
                out.complete = e.result;
                done = true;
            }
        }
    };
    FtpResult r = s.ftp.OpenTransfer(path, flags, restart);
    if (r != FTP_PENDING) {
        s.owner.react = nullptr;
        return ::testing::AssertionFailure() << "OpenTransfer gave " << Hex(r);
    }
    bool ok = Finish(s, [&] { return done; }, limitMs);
    s.ftp.EndTransfer();
    if (!ok)
        return ::testing::AssertionFailure() << "download of " << path << " did not end\n" << s.owner.Describe();
    return ::testing::AssertionSuccess();
}

// Runs OpenTransfer for an upload of bytes, writing in pieces of up to 64 KiB whenever the
// engine says the connection is writable, and ends it with EndTransfer once all is written.
inline ::testing::AssertionResult Upload(EngineSession &s, const char *path, int flags, const std::string &bytes,
                                         Outcome &out, DWORD limitMs = 30000)
{
    out = Outcome();
    bool done = false;
    size_t offset = 0;
    bool ended = false;
    auto write = [&] {
        while (offset < bytes.size()) {
            int count = 0;
            int piece = static_cast<int>(bytes.size() - offset < 65536 ? bytes.size() - offset : 65536);
            if (s.ftp.WriteData(bytes.data() + offset, piece, &count) != FTP_OK)
                return;   // would block: the next writable notification goes on
            offset += static_cast<size_t>(count);
        }
        if (!ended) {
            ended = true;
            s.ftp.EndTransfer();
        }
    };
    s.owner.react = [&](const Event &e) {
        out.order.push_back(e.name + ":" + Hex(e.result));
        if (e.name == "writable" && e.result == FTP_OK) {
            write();
        } else if (e.name == "transfer-started") {
            out.started = e.result;
            if (e.result != FTP_OK)
                done = true;
        } else if (e.name == "transfer-complete") {
            if (e.result == FTP_E_DATA_CLOSED) {
                ++out.closeNotices;
            } else {
                ++out.completions;
                out.complete = e.result;
                done = true;
            }
        }
    };
    FtpResult r = s.ftp.OpenTransfer(path, flags | TRANSFER_UPLOAD, nullptr);
    if (r != FTP_PENDING) {
        s.owner.react = nullptr;
        return ::testing::AssertionFailure() << "OpenTransfer gave " << Hex(r);
    }
    bool ok = Finish(s, [&] { return done; }, limitMs);
    if (!ended)
        s.ftp.EndTransfer();
    if (!ok)
        return ::testing::AssertionFailure() << "upload of " << path << " did not end\n" << s.owner.Describe();
    return ::testing::AssertionSuccess();
}

// Runs List and takes every line with NextEntry as the engine announces them.
inline ::testing::AssertionResult Listing(EngineSession &s, int flags, const char *path, Outcome &out,
                                          DWORD limitMs = 15000)
{
    out = Outcome();
    bool done = false;
    auto take = [&] {
        for (;;) {
            FtpResult r;
            int length = 0;
            LPCSTR line = s.ftp.NextEntry(&r, &length);
            if (!line)
                return;
            out.lines.emplace_back(line, static_cast<size_t>(length));
        }
    };
    s.owner.react = [&](const Event &e) {
        out.order.push_back(e.name + ":" + Hex(e.result));
        if (e.name == "listing-started") {
            out.started = e.result;
            if (e.result != FTP_OK)
                done = true;
        } else if (e.name == "listing-data") {
            take();
        } else if (e.name == "listing-complete") {
            take();
            ++out.completions;
            out.complete = e.result;
            done = true;
        }
    };
    FtpResult r = s.ftp.List(flags, path);
    if (r != FTP_PENDING) {
        s.owner.react = nullptr;
        return ::testing::AssertionFailure() << "List gave " << Hex(r);
    }
    if (!Finish(s, [&] { return done; }, limitMs))
        return ::testing::AssertionFailure() << "listing did not end\n" << s.owner.Describe();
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

// True when a command starting with prefix was sent.
inline bool SentWithPrefix(const harness::RecordingOwner &owner, const std::string &prefix)
{
    for (const harness::LogLine &l : owner.log)
        if (l.kind == LINE_SENT && l.text.compare(0, prefix.size(), prefix) == 0)
            return true;
    return false;
}

// A file of the vsftpd fixture's FTP root, by its path there ("data/size-0").
inline std::string VsftpdFile(const std::string &relative)
{
    std::string path = testenv::fixture_dir(harness::Fixture) + "\\vsftpd-login\\home\\" + relative;
    for (char &c : path)
        if (c == '/')
            c = '\\';
    return path;
}

// Connects with the parameters (by default straight to the vsftpd fixture) and logs in with its
// account.
inline ::testing::AssertionResult LogInVsftpd(EngineSession &s, const ConnectionParameters *parameters = nullptr)
{
    int port = harness::VsftpdLoginPort();
    if (port == 0)
        return ::testing::AssertionFailure() << "no vsftpd port";
    ConnectionParameters direct = harness::LoopbackParameters(port, "quillftp");
    ::testing::AssertionResult opened = s.Open(parameters ? *parameters : direct);
    if (!opened)
        return opened;
    if (s.owner.Last().result != FTP_OK)
        return ::testing::AssertionFailure() << "greeting failed\n" << s.owner.Describe();
    if (!s.Run(s.ftp.Login("quillftp", LOGIN_USER), "USER") || !s.Run(s.ftp.Login("quillpass", LOGIN_PASSWORD), "PASS"))
        return ::testing::AssertionFailure() << "login did not answer\n" << s.owner.Describe();
    if (s.owner.Last().result != FTP_OK)
        return ::testing::AssertionFailure() << "login refused\n" << s.owner.Describe();
    return ::testing::AssertionSuccess();
}

// The whole content of a file, as bytes ("" when it cannot be read).
inline std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Puts an address into g_localHostAddress for one test: active data connections on loopback
// then carry a 127.x address other than 127.0.0.1, which the PORT address choice would skip.
class LocalHostAddressScope {
public:
    explicit LocalHostAddressScope(LocalHostAddressFunction f) : m_saved(g_localHostAddress)
    {
        g_localHostAddress = f;
    }
    ~LocalHostAddressScope() { g_localHostAddress = m_saved; }
    LocalHostAddressScope(const LocalHostAddressScope &) = delete;
    LocalHostAddressScope &operator=(const LocalHostAddressScope &) = delete;
private:
    LocalHostAddressFunction m_saved;
};

// 127.0.0.9, host order: the loopback address active-mode tests announce with PORT.
inline DWORD LoopbackNine()
{
    return 0x7F000009;
}

// The pattern the fake server's "data_send_bytes" sends.
inline std::string PatternBytes(size_t count)
{
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>(i % 251);
    return bytes;
}

}  // namespace transfer
