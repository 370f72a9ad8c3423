// ftp_transfer_bench.exe plain|async|engine <port> <download-path> <upload-source> <upload-path>
//                        [engine-receive-buffer [engine-upload-block]]
//
// Times one download and one upload against the FTP server on 127.0.0.1:<port> (anonymous
// login, image type, passive data connections) and prints, per direction, the bytes moved, the
// seconds from connecting to the server's final reply, and MB/s; then the process's peak
// working set and peak pagefile use.
//   plain    a blocking Winsock client: the commands by hand, then recv or send of 64 KiB
//            blocks; the platform's reference figure (under Wine every socket call costs
//            about the same whatever its size, so larger blocks move more)
//   async    the same commands, but the data socket is non-blocking with WSAAsyncSelect
//            notices to a window: on every notice recv or send of 64 KiB blocks until the
//            socket would block; the engine's own I/O model without the engine
//   engine   the FTP engine driven as its owner drives it: on every readable notice ReadData
//            until nothing is left, on every writable notice WriteData of 64 KiB file blocks
//            until the socket is full, EndTransfer at the end of the data; with
//            [engine-receive-buffer] its data sockets get that SO_RCVBUF (SetBufferSize), which
//            also sizes its reads; with [engine-upload-block] each WriteData is offered that
//            many bytes (at most 64 KiB) instead of 64 KiB
// Both notice-driven modes also print how many notices came and how many socket calls they
// made (with how many of those would have blocked), which is where their time goes.
// The download is read and dropped (the network path is measured, not the disk); the upload
// sends the local file <upload-source> (a Windows path) as <upload-path>.
// Driven by ftp_transfer_bench.sh, which also times curl on the same transfers.
#include <winsock2.h>
#include <windows.h>
#include <psapi.h>

#include "ftp/ftp.h"
#include "ftp/ftp_owner.h"
#include "framework/socket_init.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const int BlockSize = 64 * 1024;
const DWORD TransferLimitMs = 10 * 60 * 1000;   // a stalled run fails instead of hanging

struct Target {
    WORD port = 0;
    std::string downloadPath;
    std::string uploadSource;
    std::string uploadPath;
    int receiveBuffer = 0;   // engine: SO_RCVBUF of its data sockets; 0 leaves the default
    int uploadBlock = BlockSize;   // engine: bytes offered to each WriteData
};

struct Figures {
    bool ok = false;
    unsigned long long bytes = 0;
    double seconds = 0;
    std::string error;
    // Notice-driven modes: notices handled, socket calls, calls that would have blocked.
    unsigned long long notices = 0, calls = 0, blocked = 0;
};

double Now()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / static_cast<double>(frequency.QuadPart);
}

Figures Failed(const std::string &error)
{
    Figures f;
    f.error = error;
    return f;
}

// --- plain: a blocking Winsock client ---

class PlainSession {
public:
    ~PlainSession()
    {
        if (m_control != INVALID_SOCKET)
            closesocket(m_control);
    }

    // Connects, logs in anonymously and switches to image type. Empty on success, else why not.
    std::string Open(WORD port)
    {
        m_control = Connect(htonl(INADDR_LOOPBACK), htons(port));
        if (m_control == INVALID_SOCKET)
            return "control connection failed";
        if (Reply() != 220)
            return "greeting: " + m_last;
        int code = Command("USER anonymous");
        if (code == 331)
            code = Command("PASS bench@example.test");
        if (code != 230)
            return "login: " + m_last;
        if (Command("TYPE I") != 200)
            return "TYPE: " + m_last;
        return "";
    }

    // PASV and a connection to the address of its reply; INVALID_SOCKET on failure.
    SOCKET OpenData()
    {
        if (Command("PASV") != 227)
            return INVALID_SOCKET;
        size_t digits = m_last.find_first_of("0123456789", 4);
        unsigned h[6];
        if (digits == std::string::npos ||
            std::sscanf(m_last.c_str() + digits, "%u,%u,%u,%u,%u,%u", &h[0], &h[1], &h[2], &h[3], &h[4], &h[5]) != 6)
            return INVALID_SOCKET;
        DWORD address = htonl((h[0] << 24) | (h[1] << 16) | (h[2] << 8) | h[3]);
        return Connect(address, htons(static_cast<u_short>(h[4] * 256 + h[5])));
    }

    bool Send(const std::string &line)
    {
        std::string bytes = line + "\r\n";
        return send(m_control, bytes.data(), static_cast<int>(bytes.size()), 0) == static_cast<int>(bytes.size());
    }

    // The code of the next reply (its final line in m_last); -1 when the connection failed.
    int Reply()
    {
        for (;;) {
            size_t end = m_pending.find("\r\n");
            if (end == std::string::npos) {
                char chunk[1024];
                int got = recv(m_control, chunk, sizeof(chunk), 0);
                if (got <= 0)
                    return -1;
                m_pending.append(chunk, static_cast<size_t>(got));
                continue;
            }
            std::string line = m_pending.substr(0, end);
            m_pending.erase(0, end + 2);
            if (line.size() >= 4 && line[3] == ' ' && std::isdigit(static_cast<unsigned char>(line[0]))) {
                m_last = line;
                return std::atoi(line.c_str());
            }
        }
    }

    int Command(const std::string &line) { return Send(line) ? Reply() : -1; }
    const std::string &Last() const { return m_last; }

private:
    static SOCKET Connect(DWORD address, WORD port)
    {
        SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (s == INVALID_SOCKET)
            return s;
        sockaddr_in to = {};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = address;
        to.sin_port = port;
        if (connect(s, reinterpret_cast<sockaddr *>(&to), sizeof(to)) != 0) {
            closesocket(s);
            return INVALID_SOCKET;
        }
        return s;
    }

    SOCKET m_control = INVALID_SOCKET;
    std::string m_pending;
    std::string m_last;
};

Figures PlainDownload(const Target &target)
{
    double start = Now();
    PlainSession session;
    std::string error = session.Open(target.port);
    if (!error.empty())
        return Failed(error);
    SOCKET data = session.OpenData();
    if (data == INVALID_SOCKET)
        return Failed("data connection: " + session.Last());
    int code = session.Command("RETR " + target.downloadPath);
    if (code != 150 && code != 125) {
        closesocket(data);
        return Failed("RETR: " + session.Last());
    }
    std::vector<char> buffer(BlockSize);
    Figures f;
    int got;
    while ((got = recv(data, buffer.data(), BlockSize, 0)) > 0)
        f.bytes += static_cast<unsigned>(got);
    closesocket(data);
    if (got < 0)
        return Failed("recv failed: " + std::to_string(WSAGetLastError()));
    if (session.Reply() != 226)
        return Failed("end of RETR: " + session.Last());
    f.seconds = Now() - start;
    f.ok = true;
    session.Command("QUIT");
    return f;
}

Figures PlainUpload(const Target &target)
{
    HANDLE file = CreateFileA(target.uploadSource.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return Failed("cannot open " + target.uploadSource);
    double start = Now();
    PlainSession session;
    std::string error = session.Open(target.port);
    SOCKET data = error.empty() ? session.OpenData() : INVALID_SOCKET;
    int code = data != INVALID_SOCKET ? session.Command("STOR " + target.uploadPath) : -1;
    if (code != 150 && code != 125) {
        CloseHandle(file);
        if (data != INVALID_SOCKET)
            closesocket(data);
        return Failed(error.empty() ? "STOR: " + session.Last() : error);
    }
    std::vector<char> buffer(BlockSize);
    Figures f;
    DWORD got = 0;
    bool sent = true;
    while (sent && ReadFile(file, buffer.data(), BlockSize, &got, nullptr) && got > 0) {
        for (DWORD done = 0; done < got;) {
            int n = send(data, buffer.data() + done, static_cast<int>(got - done), 0);
            if (n <= 0) {
                sent = false;
                break;
            }
            done += static_cast<DWORD>(n);
            f.bytes += static_cast<unsigned>(n);
        }
    }
    CloseHandle(file);
    shutdown(data, SD_SEND);
    closesocket(data);
    if (!sent)
        return Failed("send failed: " + std::to_string(WSAGetLastError()));
    if (session.Reply() != 226)
        return Failed("end of STOR: " + session.Last());
    f.seconds = Now() - start;
    f.ok = true;
    session.Command("QUIT");
    return f;
}

// --- async: the data socket with WSAAsyncSelect notices ---

const UINT SocketNotice = WM_USER + 1;

struct AsyncState {
    SOCKET data = INVALID_SOCKET;
    HANDLE file = INVALID_HANDLE_VALUE;   // upload source
    std::vector<char> block = std::vector<char>(BlockSize);
    DWORD held = 0, sent = 0;
    bool ended = false, failed = false;
    Figures f;
};

void AsyncReadable(AsyncState &a)
{
    for (;;) {
        int got = recv(a.data, a.block.data(), BlockSize, 0);
        ++a.f.calls;
        if (got > 0) {
            a.f.bytes += static_cast<unsigned>(got);
            continue;
        }
        if (got < 0 && WSAGetLastError() == WSAEWOULDBLOCK) {
            ++a.f.blocked;
        } else {
            a.ended = true;
            a.failed = got < 0;
        }
        return;
    }
}

void AsyncWritable(AsyncState &a)
{
    while (!a.ended) {
        if (a.sent == a.held) {
            DWORD got = 0;
            if (!ReadFile(a.file, a.block.data(), BlockSize, &got, nullptr) || got == 0) {
                a.ended = true;
                return;
            }
            a.held = got;
            a.sent = 0;
        }
        int n = send(a.data, a.block.data() + a.sent, static_cast<int>(a.held - a.sent), 0);
        ++a.f.calls;
        if (n < 0) {
            if (WSAGetLastError() == WSAEWOULDBLOCK) {
                ++a.f.blocked;
            } else {
                a.ended = true;
                a.failed = true;
            }
            return;
        }
        a.sent += static_cast<DWORD>(n);
        a.f.bytes += static_cast<unsigned>(n);
    }
}

LRESULT CALLBACK AsyncWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != SocketNotice)
        return DefWindowProcA(window, message, wParam, lParam);
    AsyncState &a = *reinterpret_cast<AsyncState *>(GetWindowLongPtrA(window, GWLP_USERDATA));
    ++a.f.notices;
    switch (WSAGETSELECTEVENT(lParam)) {
    case FD_READ:
        AsyncReadable(a);
        break;
    case FD_WRITE:
        AsyncWritable(a);
        break;
    case FD_CLOSE:
        AsyncReadable(a);
        a.ended = true;
        break;
    default:
        break;
    }
    return 0;
}

Figures AsyncTransfer(const Target &target, bool upload)
{
    static ATOM windowClass = [] {
        WNDCLASSA c = {};
        c.lpfnWndProc = AsyncWindowProcedure;
        c.hInstance = GetModuleHandleA(nullptr);
        c.lpszClassName = "FtpBenchAsync";
        return RegisterClassA(&c);
    }();
    AsyncState a;
    if (upload) {
        a.file = CreateFileA(target.uploadSource.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (a.file == INVALID_HANDLE_VALUE)
            return Failed("cannot open " + target.uploadSource);
    }
    HWND window = CreateWindowA(reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(windowClass)), "", 0, 0, 0, 0, 0,
                                HWND_MESSAGE, nullptr, GetModuleHandleA(nullptr), nullptr);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&a));
    double start = Now();
    PlainSession session;
    std::string error = session.Open(target.port);
    a.data = error.empty() ? session.OpenData() : INVALID_SOCKET;
    int code = a.data != INVALID_SOCKET
                   ? session.Command((upload ? "STOR " : "RETR ") + (upload ? target.uploadPath : target.downloadPath))
                   : -1;
    if (code == 150 || code == 125) {
        WSAAsyncSelect(a.data, window, SocketNotice, upload ? FD_WRITE | FD_CLOSE : FD_READ | FD_CLOSE);
        MSG msg;
        while (!a.ended && GetMessageA(&msg, nullptr, 0, 0) > 0)
            DispatchMessageA(&msg);
        WSAAsyncSelect(a.data, window, 0, 0);
        if (upload)
            shutdown(a.data, SD_SEND);
    }
    if (a.data != INVALID_SOCKET)
        closesocket(a.data);
    if (a.file != INVALID_HANDLE_VALUE)
        CloseHandle(a.file);
    DestroyWindow(window);
    if (code != 150 && code != 125)
        return Failed(error.empty() ? "transfer command: " + session.Last() : error);
    if (a.failed)
        return Failed("socket call failed");
    if (session.Reply() != 226)
        return Failed("end of transfer: " + session.Last());
    a.f.seconds = Now() - start;
    a.f.ok = true;
    session.Command("QUIT");
    return a.f;
}

// --- engine: the FTP engine and an owner that moves the data ---

class BenchOwner : public FTPOwner {
public:
    FTP *ftp = nullptr;
    HANDLE file = INVALID_HANDLE_VALUE;   // upload source
    int uploadBlock = BlockSize;
    bool done = false;                    // the step waited for has its outcome
    FtpResult result = 0;
    unsigned long long bytes = 0;
    unsigned long long notices = 0, calls = 0, blocked = 0;
    bool failedIo = false;

    void OnConnectResult(FtpResult r, LPCSTR) override
    {
        if (r != FTP_E_CONNECT_PENDING)
            Finish(r);
    }
    void OnLoginReply(FtpResult r) override { Finish(r); }
    void OnTransferStarted(FtpResult r) override
    {
        if (r != FTP_OK)
            Finish(r);
    }
    void OnDataReadable(FtpResult r) override
    {
        ++notices;
        if (r != FTP_OK) {
            failedIo = true;
            return;
        }
        Drain();
    }
    void OnDataWritable(FtpResult r) override
    {
        ++notices;
        if (r != FTP_OK) {
            failedIo = true;
            return;
        }
        Fill();
    }
    void OnTransferComplete(FtpResult r) override
    {
        if (r == FTP_E_DATA_CLOSED) {
            // The server closed the data connection: what it still holds is the end of the file.
            Drain();
            ftp->EndTransfer();
            return;
        }
        Finish(r);
    }
    void OnControlClosed(FtpResult e) override { Finish(e == FTP_OK ? FTP_E_NOT_CONNECTED : e); }

    void OnModeReply(FtpResult) override {}
    void OnStructureReply(FtpResult) override {}
    void OnRenameReply(FtpResult) override {}
    void OnMakeDirectoryReply(FtpResult) override {}
    void OnListingStarted(FtpResult) override {}
    void OnListingData(FtpResult) override {}
    void OnListingComplete(FtpResult) override {}
    void OnRemoveDirectoryReply(FtpResult) override {}
    void OnChangeDirectoryReply(FtpResult) override {}
    void OnPrintDirectoryReply(FtpResult, LPCSTR) override {}
    void OnDeleteReply(FtpResult) override {}
    void OnAbortComplete(FtpResult) override {}
    void OnDeferredNotice(DWORD) override {}
    void OnGenericReply(const LineEntry *, int, FtpResult) override {}
    void OnListItemComplete(const ReplyLineArray &, int, FtpResult) override {}
    void OnSiteReply(const LineEntry *, int, FtpResult) override {}
    void OnSystemReply(int, FtpResult) override {}
    void OnNoopReply(FtpResult) override {}
    void OnSizeReply(FtpResult, DWORD) override {}
    void OnQuoteReply(const LineEntry *, int, FtpResult) override {}
    void OnServerToServerSetup(FtpResult, const SOCKADDR_IN *) override {}
    void OnLogLines(const LineEntry *, int) override {}

    // Starts a step; false (with the result) when it did not answer 10035.
    bool Start(FtpResult started)
    {
        done = false;
        if (started == FTP_PENDING)
            return true;
        result = started;
        return false;
    }

private:
    void Finish(FtpResult r)
    {
        result = r;
        done = true;
    }

    void Drain()
    {
        const unsigned char *data;
        int length;
        FtpResult r;
        while (++calls, (r = ftp->ReadData(&data, &length)) == FTP_OK)
            bytes += static_cast<unsigned>(length);
        if (r == FTP_PENDING)
            ++blocked;
    }

    void Fill()
    {
        for (;;) {
            if (m_sent == m_held) {
                DWORD got = 0;
                if (!ReadFile(file, m_block.data(), static_cast<DWORD>(uploadBlock), &got, nullptr)) {
                    failedIo = true;
                    got = 0;
                }
                if (got == 0) {
                    ftp->EndTransfer();
                    return;
                }
                m_held = got;
                m_sent = 0;
            }
            int count = 0;
            FtpResult r = ftp->WriteData(m_block.data() + m_sent, static_cast<int>(m_held - m_sent), &count);
            ++calls;
            m_sent += static_cast<DWORD>(count);
            bytes += static_cast<unsigned>(count);
            if (r != FTP_OK) {
                if (r != FTP_PENDING)
                    failedIo = true;
                else
                    ++blocked;
                return;
            }
        }
    }

    std::vector<unsigned char> m_block = std::vector<unsigned char>(BlockSize);
    DWORD m_held = 0;
    DWORD m_sent = 0;
};

// Dispatches messages until the owner's step is done or the time limit passes.
bool Pump(BenchOwner &owner, double start)
{
    UINT_PTR tick = SetTimer(nullptr, 0, 1000, nullptr);
    MSG msg;
    while (!owner.done && GetMessageA(&msg, nullptr, 0, 0) > 0) {
        DispatchMessageA(&msg);
        if ((Now() - start) * 1000 > TransferLimitMs)
            break;
    }
    KillTimer(nullptr, tick);
    return owner.done;
}

// Connects and logs in anonymously; empty on success.
std::string EngineOpen(BenchOwner &owner, FTP &ftp, const Target &target, double start)
{
    ConnectionParameters p;
    p.m_hostAddress = "127.0.0.1";
    p.m_useSpecifiedPort = 1;
    p.m_port = target.port;
    if (!owner.Start(ftp.Connect(&p)) && owner.result != FTP_OK && owner.result != FTP_E_CONNECT_PENDING)
        return "Connect gave " + std::to_string(owner.result);
    owner.done = false;
    if (!Pump(owner, start) || owner.result != FTP_OK)
        return "connect failed";
    if (!owner.Start(ftp.Login("anonymous", LOGIN_USER)) || !Pump(owner, start))
        return "USER failed";
    if (owner.result == FTP_E_NEED_PASSWORD &&
        (!owner.Start(ftp.Login("bench@example.test", LOGIN_PASSWORD)) || !Pump(owner, start)))
        return "PASS failed";
    if (owner.result != FTP_OK)
        return "login refused";
    return "";
}

Figures EngineTransfer(const Target &target, bool upload)
{
    BenchOwner owner;
    FTP ftp(&owner);
    owner.ftp = &ftp;
    owner.uploadBlock = target.uploadBlock;
    if (!ftp.Create())
        return Failed("engine not created");
    if (upload) {
        owner.file = CreateFileA(target.uploadSource.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (owner.file == INVALID_HANDLE_VALUE)
            return Failed("cannot open " + target.uploadSource);
    }
    double start = Now();
    std::string error = EngineOpen(owner, ftp, target, start);
    Figures f;
    if (error.empty()) {
        ftp.SetDataConnectionType(DATA_CONNECTION_PASSIVE);
        if (target.receiveBuffer > 0)
            ftp.SetBufferSize(target.receiveBuffer, 1);
        const std::string &path = upload ? target.uploadPath : target.downloadPath;
        if (!owner.Start(ftp.OpenTransfer(path.c_str(), upload ? TRANSFER_UPLOAD : 0, nullptr)))
            error = "OpenTransfer gave " + std::to_string(owner.result);
        else if (!Pump(owner, start))
            error = "transfer did not end";
        else if (owner.result != FTP_OK || owner.failedIo)
            error = "transfer failed: " + std::to_string(owner.result) + " " + static_cast<LPCSTR>(ftp.GetLastReplyText());
        f.seconds = Now() - start;
    }
    if (owner.file != INVALID_HANDLE_VALUE)
        CloseHandle(owner.file);
    if (!error.empty())
        return Failed(error);
    ftp.Disconnect(1);
    f.bytes = owner.bytes;
    f.notices = owner.notices;
    f.calls = owner.calls;
    f.blocked = owner.blocked;
    f.ok = true;
    return f;
}

void PrintTransfer(const char *mode, const char *direction, const Figures &f)
{
    if (!f.ok) {
        std::printf("%-7s %-9s failed: %s\n", mode, direction, f.error.c_str());
        return;
    }
    std::printf("%-7s %-9s %llu bytes in %.3f s, %.1f MB/s\n", mode, direction, f.bytes, f.seconds,
                static_cast<double>(f.bytes) / f.seconds / 1e6);
    if (f.notices)
        std::printf("%-7s %s-io %llu notices, %llu socket calls (%llu would block), %.1f KiB a call\n", mode,
                    direction, f.notices, f.calls, f.blocked,
                    static_cast<double>(f.bytes) / 1024 / static_cast<double>(f.calls - f.blocked));
}

void PrintMemory(const char *mode)
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    std::printf("%-7s memory    peak working set %.1f MiB, peak pagefile use %.1f MiB\n", mode,
                static_cast<double>(counters.PeakWorkingSetSize) / (1 << 20),
                static_cast<double>(counters.PeakPagefileUsage) / (1 << 20));
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 6 || argc > 8) {
        std::fprintf(stderr, "usage: ftp_transfer_bench.exe plain|async|engine <port> <download-path> "
                             "<upload-source> <upload-path> [engine-receive-buffer [engine-upload-block]]\n");
        return 2;
    }
    std::string mode = argv[1];
    Target target;
    target.port = static_cast<WORD>(std::atoi(argv[2]));
    target.downloadPath = argv[3];
    target.uploadSource = argv[4];
    target.uploadPath = argv[5];
    target.receiveBuffer = argc > 6 ? std::atoi(argv[6]) : 0;
    if (argc > 7)
        target.uploadBlock = std::max(1, std::min(BlockSize, std::atoi(argv[7])));
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0 || !AfxSocketInit()) {
        std::fprintf(stderr, "Windows Sockets did not start\n");
        return 1;
    }
    Figures down, up;
    if (mode == "plain") {
        down = PlainDownload(target);
        up = PlainUpload(target);
    } else if (mode == "async") {
        down = AsyncTransfer(target, false);
        up = AsyncTransfer(target, true);
    } else if (mode == "engine") {
        down = EngineTransfer(target, false);
        up = EngineTransfer(target, true);
    } else {
        std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
        return 2;
    }
    PrintTransfer(mode.c_str(), "download", down);
    PrintTransfer(mode.c_str(), "upload", up);
    PrintMemory(mode.c_str());
    std::fflush(stdout);
    return down.ok && up.ok ? 0 : 1;
}
