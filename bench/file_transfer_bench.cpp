// file_transfer_bench.exe <port> <mode> <source> <destination> [receive-buffer send-buffer]
//
// Times one FileTransferOperation against the FTP server on 127.0.0.1:<port> (anonymous login,
// binary, passive, overwrite without asking), driven as the client drives it: created with a
// request, started, and pumped until OperationFinished. Modes:
//   down       <source> a remote file ("/big.bin"), <destination> a local folder
//   up         <source> a local file, <destination> a remote folder ("/incoming")
//   tree-down  <source> a remote directory ("/tree"), <destination> a local folder
//   tree-up    <source> a local directory, <destination> a remote folder
//   plain-tree <source> a remote directory, <destination> a local folder: not the operation but
//              the ceiling of a tree download on this platform, a blocking Winsock loop doing
//              the least the protocol allows (one control connection; per directory PASV and
//              one LIST; per file PASV, connect, RETR, read to the end, the replies, the local
//              file created and written), printing the same line
//   plain-tree-up <source> a local directory, <destination> a remote folder holding the tree's
//              folders already: the ceiling of a tree upload, the same loop the other way (per
//              file the local file read, PASV, connect, STOR, the bytes sent, the data connection
//              closed, the replies)
// With [receive-buffer send-buffer] the global "Receive Buffer Size" and "Send Buffer Size" are
// set (-1: system default, which lets the operation choose). Prints bytes, files, seconds from
// Start to OperationFinished, MB/s (10^6 bytes per second), files per second, the result, and
// the process's peak working set (to show memory flat whatever the file size); for the trees also
// the median time between consecutive files, steadier than the total on a shared machine.
// Driven by file_transfer_bench.sh.
#include <winsock2.h>
#include <windows.h>
#include <psapi.h>

#include "client/client_app.h"
#include "config/global_configuration.h"
#include "framework/prompt_hook.h"
#include "framework/socket_init.h"
#include "ftp/ops/connection_session.h"
#include "ftp/ops/file_transfer_operation.h"
#include "ftp/ops/ftp_connection.h"
#include "testing/message_pump.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <sstream>
#include <string>
#include <vector>

namespace {

const DWORD TransferLimitMs = 30 * 60 * 1000;   // a stalled run fails instead of hanging

// Times between consecutive files. Their median shows the cost of a file with the bursts of
// a shared machine's load left out, which the run's total time does not.
struct FileClock {
    std::vector<LONGLONG> marks;
    void Mark()
    {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        marks.push_back(now.QuadPart);
    }
    double MedianMs() const
    {
        if (marks.size() < 2)
            return 0.0;
        std::vector<LONGLONG> gaps;
        for (size_t i = 1; i < marks.size(); ++i)
            gaps.push_back(marks[i] - marks[i - 1]);
        std::sort(gaps.begin(), gaps.end());
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        return double(gaps[gaps.size() / 2]) * 1000.0 / double(frequency.QuadPart);
    }
    void Print() const { std::printf("per-file median %.3f ms\n", MedianMs()); }
};

// The operation's observer: it keeps the last status and log line and counts the reports it
// gets (the operation's own cost, without a view's). With FILE_TRANSFER_BENCH_VIEW=1 in the
// environment it also shows them as the program's transfer window does, in a window of its own:
// the paths, type and status in static texts, and on each progress report the figures set and
// the window drawn at once at most every 100 ms (between those invalidated). With
// FILE_TRANSFER_BENCH_VIEW=every the window is drawn at once on every progress report, as the
// transfer window did before. The log lines are only counted: the transfer window hands them to
// the sessions' log panes, which add them once per message-loop turn. (A list box that took each
// line, as this mode once had, cost 80-800 ms a file under Wine, more as it filled.)
struct BenchObserver : OperationObserver {
    const TransferOperationBase *operation = nullptr;
    bool finished = false;
    int result = -1;
    TransferOperationRequest record;
    std::string lastStatus, lastLog;
    unsigned long reports = 0, lines = 0;
    HWND window = nullptr, source = nullptr, destination = nullptr, type = nullptr, status = nullptr;
    HWND figures[6] = {};
    bool drawEvery = false;
    ULONGLONG lastDrawn = 0;

    BenchObserver()
    {
        const char *view = std::getenv("FILE_TRANSFER_BENCH_VIEW");
        if (view == nullptr || (std::strcmp(view, "1") != 0 && std::strcmp(view, "every") != 0))
            return;
        drawEvery = std::strcmp(view, "every") == 0;
        window = CreateWindowExA(0, "STATIC", "transfer", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 400, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
        auto text = [this](int y) {
            return CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 10, y, 560, 18, window, nullptr,
                                   GetModuleHandleA(nullptr), nullptr);
        };
        source = text(10);
        destination = text(30);
        type = text(50);
        status = text(70);
        for (int i = 0; i < 6; ++i)
            figures[i] = text(90 + 20 * i);
        UpdateWindow(window);
    }
    ~BenchObserver()
    {
        if (window != nullptr)
            DestroyWindow(window);
    }

    void SetStatusText(LPCSTR text) override
    {
        ++reports;
        lastStatus = text;
        if (status != nullptr)
            SetWindowTextA(status, text);
    }
    void LogLines(const LineEntry *entries, int count, int) override
    {
        ++reports;
        lines += static_cast<unsigned long>(count);
        if (count > 0)
            lastLog.assign(entries[count - 1].text, size_t(entries[count - 1].length));
    }
    void SetItemPaths(LPCSTR from, LPCSTR to) override
    {
        ++reports;
        if (source != nullptr && from != nullptr)
            SetWindowTextA(source, from);
        if (destination != nullptr && to != nullptr)
            SetWindowTextA(destination, to);
    }
    void SetTransferType(int kind) override
    {
        ++reports;
        if (type != nullptr)
            SetWindowTextA(type, kind == -1 ? "" : kind == 2 ? "Binary" : "ASCII");
    }
    void UpdateProgress(BOOL) override
    {
        ++reports;
        if (window == nullptr || operation == nullptr)
            return;
        const ULONGLONG values[6] = { operation->GetFilesDone(), operation->GetTotalFiles(), operation->GetBytesDone64(),
                                      operation->GetTotalBytes64(), operation->GetFileBytesDone64(),
                                      operation->GetFileSize64() };
        for (int i = 0; i < 6; ++i)
            SetWindowTextA(figures[i], std::to_string(values[i]).c_str());
        UINT flags = RDW_INVALIDATE | RDW_ALLCHILDREN;
        const ULONGLONG now = GetTickCount64();
        if (drawEvery || lastDrawn == 0 || now - lastDrawn >= 100) {
            lastDrawn = now;
            flags |= RDW_UPDATENOW;
        }
        RedrawWindow(window, nullptr, nullptr, flags);
    }
    void UpdateElapsed() override {}
    void RequestAttention(BOOL) override {}
    void OperationFinished(const TransferOperationRequest &request, int r) override
    {
        finished = true;
        result = r;
        record = request;
    }
};

// "/a/b" -> path "/a", name "b"; "/b" -> path "/", name "b".
FileObject RemoteItem(const std::string &path, DWORD attributes)
{
    FileObject item;
    size_t slash = path.rfind('/');
    std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    item.SetPath(folder.c_str());
    item.SetName(path.substr(slash + 1).c_str());
    item.attributes = attributes;
    return item;
}

// "C:\a\b" -> path "C:\a", name "b".
FileObject LocalItem(const std::string &path)
{
    FileObject item;
    size_t slash = path.rfind('\\');
    item.SetPath(path.substr(0, slash).c_str());
    item.SetName(path.substr(slash + 1).c_str());
    DWORD attributes = GetFileAttributesA(path.c_str());
    item.attributes = (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) ? FileKind::Directory : 0;
    return item;
}

// Runs the operation's messages until it has finished; each file done marks the clock.
bool Pump(const BenchObserver &observer, const TransferOperationBase &operation, FileClock &clock)
{
    DWORD done = operation.GetFilesDone();
    return testenv::pump_until(
        [&] {
            if (!observer.finished && operation.GetFilesDone() != done) {
                done = operation.GetFilesDone();
                clock.Mark();
            }
            return observer.finished;
        },
        TransferLimitMs);
}


// --- the plain Winsock tree download (the ceiling) ---

class PlainClient {
public:
    ~PlainClient()
    {
        if (m_control != INVALID_SOCKET)
            closesocket(m_control);
    }

    bool Open(int port)
    {
        m_control = Connect(htonl(INADDR_LOOPBACK), htons(u_short(port)));
        if (m_control == INVALID_SOCKET || Reply() != 220)
            return false;
        int code = Command("USER anonymous");
        if (code == 331)
            code = Command("PASS bench@example.org");
        return code == 230 && Command("TYPE I") == 200;
    }

    // PASV, connect to its address, send the command and read its preliminary reply.
    SOCKET Start(const std::string &command)
    {
        if (Command("PASV") != 227)
            return INVALID_SOCKET;
        size_t digits = m_last.find('(');
        unsigned h[6];
        if (digits == std::string::npos ||
            std::sscanf(m_last.c_str() + digits + 1, "%u,%u,%u,%u,%u,%u", &h[0], &h[1], &h[2], &h[3], &h[4], &h[5]) != 6)
            return INVALID_SOCKET;
        SOCKET data = Connect(htonl((h[0] << 24) | (h[1] << 16) | (h[2] << 8) | h[3]), htons(u_short(h[4] * 256 + h[5])));
        if (data == INVALID_SOCKET)
            return data;
        int code = Command(command);
        if (code != 150 && code != 125) {
            closesocket(data);
            return INVALID_SOCKET;
        }
        return data;
    }

    int Reply()
    {
        for (;;) {
            size_t end = m_pending.find("\r\n");
            if (end == std::string::npos) {
                char chunk[4096];
                int got = recv(m_control, chunk, sizeof chunk, 0);
                if (got <= 0)
                    return -1;
                m_pending.append(chunk, size_t(got));
                continue;
            }
            std::string line = m_pending.substr(0, end);
            m_pending.erase(0, end + 2);
            if (line.size() >= 4 && line[3] == ' ' && line[0] >= '0' && line[0] <= '9') {
                m_last = line;
                return std::atoi(line.c_str());
            }
        }
    }

    int Command(const std::string &line)
    {
        std::string bytes = line + "\r\n";
        if (send(m_control, bytes.data(), int(bytes.size()), 0) != int(bytes.size()))
            return -1;
        return Reply();
    }

private:
    static SOCKET Connect(DWORD address, u_short port)
    {
        SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (s == INVALID_SOCKET)
            return s;
        sockaddr_in to = {};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = address;
        to.sin_port = port;
        if (connect(s, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
            closesocket(s);
            return INVALID_SOCKET;
        }
        return s;
    }

    SOCKET m_control = INVALID_SOCKET;
    std::string m_pending, m_last;
};

// Downloads the remote directory <source> into <destination>\<its name>, breadth first.
// Returns false on any failure; counts files and bytes.
bool PlainTreeDownload(int port, const std::string &source, const std::string &destination, DWORD &files,
                       ULONGLONG &bytes, FileClock &clock)
{
    PlainClient client;
    if (!client.Open(port))
        return false;
    std::vector<char> block(64 * 1024);
    std::deque<std::pair<std::string, std::string>> directories;   // remote, local
    directories.emplace_back(source, destination + "\\" + source.substr(source.rfind('/') + 1));
    while (!directories.empty()) {
        std::string remote = directories.front().first, local = directories.front().second;
        directories.pop_front();
        CreateDirectoryA(local.c_str(), nullptr);
        SOCKET data = client.Start("LIST " + remote);
        if (data == INVALID_SOCKET)
            return false;
        std::string listing;
        int got;
        while ((got = recv(data, block.data(), int(block.size()), 0)) > 0)
            listing.append(block.data(), size_t(got));
        closesocket(data);
        if (got < 0 || client.Reply() != 226)
            return false;
        std::vector<std::string> names;
        std::istringstream lines(listing);
        std::string line;
        while (std::getline(lines, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            std::istringstream fields(line);
            std::string field, name;
            for (int i = 0; i < 8 && fields >> field; ++i) {
            }
            std::getline(fields >> std::ws, name);
            if (name.empty() || name == "." || name == "..")
                continue;
            if (line[0] == 'd')
                directories.emplace_back(remote + "/" + name, local + "\\" + name);
            else if (line[0] == '-')
                names.push_back(name);
        }
        for (const std::string &name : names) {
            SOCKET file = client.Start("RETR " + remote + "/" + name);
            if (file == INVALID_SOCKET)
                return false;
            HANDLE out = CreateFileA((local + "\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
            if (out == INVALID_HANDLE_VALUE) {
                closesocket(file);
                return false;
            }
            bool written = true;
            while ((got = recv(file, block.data(), int(block.size()), 0)) > 0) {
                DWORD wrote = 0;
                written = written && WriteFile(out, block.data(), DWORD(got), &wrote, nullptr) && wrote == DWORD(got);
                bytes += ULONGLONG(got);
            }
            CloseHandle(out);
            closesocket(file);
            if (got < 0 || !written || client.Reply() != 226)
                return false;
            ++files;
            clock.Mark();
        }
    }
    client.Command("QUIT");
    return true;
}

// Uploads the local directory <source> into <destination>/<its name>, breadth first; the remote
// folders exist already. Returns false on any failure; counts files and bytes.
bool PlainTreeUpload(int port, const std::string &source, const std::string &destination, DWORD &files,
                     ULONGLONG &bytes, FileClock &clock)
{
    PlainClient client;
    if (!client.Open(port))
        return false;
    std::vector<char> block(256 * 1024);
    std::deque<std::pair<std::string, std::string>> directories;   // local, remote
    directories.emplace_back(source, destination + "/" + source.substr(source.rfind('\\') + 1));
    while (!directories.empty()) {
        std::string local = directories.front().first, remote = directories.front().second;
        directories.pop_front();
        WIN32_FIND_DATAA found;
        HANDLE find = FindFirstFileA((local + "\\*").c_str(), &found);
        if (find == INVALID_HANDLE_VALUE)
            return false;
        std::vector<std::string> names;
        do {
            std::string name = found.cFileName;
            if (name == "." || name == "..")
                continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                directories.emplace_back(local + "\\" + name, remote + "/" + name);
            else
                names.push_back(name);
        } while (FindNextFileA(find, &found));
        FindClose(find);
        for (const std::string &name : names) {
            HANDLE in = CreateFileA((local + "\\" + name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (in == INVALID_HANDLE_VALUE)
                return false;
            SOCKET file = client.Start("STOR " + remote + "/" + name);
            if (file == INVALID_SOCKET) {
                CloseHandle(in);
                return false;
            }
            bool sent = true;
            DWORD got = 0;
            while (sent && ReadFile(in, block.data(), DWORD(block.size()), &got, nullptr) && got > 0) {
                sent = send(file, block.data(), int(got), 0) == int(got);
                bytes += got;
            }
            CloseHandle(in);
            shutdown(file, SD_SEND);
            closesocket(file);
            if (!sent || client.Reply() != 226)
                return false;
            ++files;
            clock.Mark();
        }
    }
    client.Command("QUIT");
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 5 && argc != 7) {
        std::fprintf(stderr, "usage: file_transfer_bench.exe <port> down|up|tree-down|tree-up|plain-tree|plain-tree-up <source> <destination> "
                             "[receive-buffer send-buffer]\n");
        return 2;
    }
    int port = std::atoi(argv[1]);
    std::string mode = argv[2], source = argv[3], destination = argv[4];
    if (mode == "plain-tree" || mode == "plain-tree-up") {
        WSADATA wsa;
        if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0)
            return 1;
        LARGE_INTEGER frequency, start, stop;
        QueryPerformanceFrequency(&frequency);
        QueryPerformanceCounter(&start);
        DWORD files = 0;
        ULONGLONG bytes = 0;
        FileClock clock;
        bool ok = mode == "plain-tree" ? PlainTreeDownload(port, source, destination, files, bytes, clock)
                                       : PlainTreeUpload(port, source, destination, files, bytes, clock);
        QueryPerformanceCounter(&stop);
        double seconds = double(stop.QuadPart - start.QuadPart) / double(frequency.QuadPart);
        std::printf("%s %llu bytes %lu files %.3f s %.1f MB/s %.1f files/s result %d\n", mode.c_str(),
                    static_cast<unsigned long long>(bytes), static_cast<unsigned long>(files), seconds,
                    seconds > 0 ? double(bytes) / seconds / 1e6 : 0.0, seconds > 0 ? files / seconds : 0.0, ok ? 0 : 1);
        clock.Print();
        return ok ? 0 : 1;
    }
    bool download = mode == "down" || mode == "tree-down";
    bool tree = mode.rfind("tree-", 0) == 0;

    // A message box would wait for a user: print it and answer as OK would.
    SetPromptHandler([](const PromptRequest &request) {
        std::printf("message: %s\n", static_cast<LPCSTR>(request.text));
        return request.type & MB_YESNO ? IDYES : IDOK;
    });
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0 || !AfxSocketInit()) {
        std::fprintf(stderr, "Windows Sockets did not start\n");
        return 1;
    }
    std::string company = "QuillonBench-" + std::to_string(GetCurrentProcessId());
    int rc = 1;
    {
        ClientApp app("Quillon");
        app.SetRegistryKey(company.c_str());
        if (!app.CreateGlobalConfiguration()) {
            std::fprintf(stderr, "no global configuration\n");
            return 1;
        }
        GlobalConfiguration &global = *app.GetGlobalConfiguration();
        global.m_retryAttempts.Set(0);
        global.m_useFirewall.Set(0);
        if (argc == 7) {
            global.m_receiveBufferSize.Set(std::atoi(argv[5]));
            global.m_sendBufferSize.Set(std::atoi(argv[6]));
        }

        SessionConfiguration config;
        config.m_name = "bench";
        config.m_hostAddress = "127.0.0.1";
        config.m_useSpecifiedHostPort = 1;
        config.m_hostPort = port;
        config.m_userName = "anonymous";
        config.m_password = "bench@example.org";
        config.m_promptForUserName = 0;
        config.m_promptForPassword = 0;
        ConnectionSession session(config);

        FileObject sourceItem = download ? RemoteItem(source, tree ? FileKind::Directory : 0) : LocalItem(source);
        FileObject destinationItem = download ? LocalItem(destination) : RemoteItem(destination, FileKind::Directory);
        CPtrArray sources, destinations;
        sources.Add(&sourceItem);
        destinations.Add(&destinationItem);
        TransferOperationRequest request;
        if (download)
            request.sourceSession = &session;
        else
            request.destinationSession = &session;
        request.sourceItems = &sources;
        request.destinationItems = &destinations;
        request.transferType = 2;
        request.overwriteAction = 1;

        BenchObserver observer;
        FileTransferOperation operation;
        if (!operation.Create(request)) {
            std::fprintf(stderr, "Create failed\n");
            return 1;
        }
        operation.SetObserver(&observer);
        observer.operation = &operation;
        FileClock clock;
        LARGE_INTEGER frequency, start, stop;
        QueryPerformanceFrequency(&frequency);
        QueryPerformanceCounter(&start);
        operation.Start();
        bool ended = Pump(observer, operation, clock);
        QueryPerformanceCounter(&stop);
        double seconds = double(stop.QuadPart - start.QuadPart) / double(frequency.QuadPart);
        ULONGLONG bytes = operation.GetBytesMoved64();
        DWORD files = operation.GetFilesDone();
        PROCESS_MEMORY_COUNTERS memory = {};
        memory.cb = sizeof memory;
        GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
        if (!ended)
            std::printf("%s did not end: %s\n", mode.c_str(), observer.lastStatus.c_str());
        std::printf("%s %llu bytes %lu files %.3f s %.1f MB/s %.1f files/s result %d\n", mode.c_str(),
                    static_cast<unsigned long long>(bytes), static_cast<unsigned long>(files), seconds,
                    seconds > 0 ? double(bytes) / seconds / 1e6 : 0.0, seconds > 0 ? files / seconds : 0.0, observer.result);
        if (tree) {
            clock.Print();
            std::printf("observer reports %.2f per file (log lines %.2f per file)\n",
                        files != 0 ? double(observer.reports) / files : 0.0, files != 0 ? double(observer.lines) / files : 0.0);
        }
        std::printf("memory peak working set %lu KiB, peak pagefile %lu KiB\n",
                    static_cast<unsigned long>(memory.PeakWorkingSetSize >> 10),
                    static_cast<unsigned long>(memory.PeakPagefileUsage >> 10));
        if (observer.result != 0)
            std::printf("last status: %s\nlast log: %s\n", observer.lastStatus.c_str(), observer.lastLog.c_str());
        Connection *connection = download ? observer.record.sourceConnection : observer.record.destinationConnection;
        if (connection) {
            connection->Disconnect(1);
            delete connection;
        }
        rc = ended && observer.result == 0 ? 0 : 1;
    }
    RegDeleteTreeA(HKEY_CURRENT_USER, ("Software\\" + company).c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, ("Software\\" + company).c_str());
    return rc;
}
