// CAsyncSocket against a real peer on the loopback interface: a plain blocking
// Winsock listener on 127.0.0.1 running a short script on its own thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "framework.h"
#include "testing/message_pump.h"
#include "socket_window.h"

namespace {

// Blocking calls of the peer give up after this long, so a failing test never hangs.
constexpr int kPeerTimeoutMs = 10000;

void SetTimeouts(SOCKET s)
{
    int timeout = kPeerTimeoutMs;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
}

void SendAll(SOCKET s, const std::string& data, int flags = 0)
{
    size_t sent = 0;
    while (sent < data.size()) {
        int n = send(s, data.data() + sent, static_cast<int>(data.size() - sent), flags);
        if (n <= 0)
            return;
        sent += static_cast<size_t>(n);
    }
}

// Reads exactly n bytes (less when the connection ends or times out).
std::string RecvExactly(SOCKET s, size_t n)
{
    std::string data;
    char buffer[512];
    while (data.size() < n) {
        int want = static_cast<int>(std::min(sizeof buffer, n - data.size()));
        int got = recv(s, buffer, want, 0);
        if (got <= 0)
            break;
        data.append(buffer, static_cast<size_t>(got));
    }
    return data;
}

// A listener on 127.0.0.1 (any free port) that accepts one connection and runs
// the script with it, then closes it.
class LoopbackPeer
{
public:
    explicit LoopbackPeer(std::function<void(SOCKET)> script)
    {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = inet_addr("127.0.0.1");
        bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(m_listener, 1);
        int length = sizeof address;
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        SetTimeouts(m_listener);
        m_thread = std::thread([this, script] {
            SOCKET s = accept(m_listener, nullptr, nullptr);
            if (s != INVALID_SOCKET) {
                SetTimeouts(s);
                script(s);
                closesocket(s);
            }
            m_finished = true;
        });
    }
    ~LoopbackPeer()
    {
        closesocket(m_listener);  // releases an accept that never got a connection
        m_thread.join();
    }
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    UINT port() const { return m_port; }
    bool finished() const { return m_finished; }

private:
    SOCKET m_listener;
    UINT m_port = 0;
    std::atomic<bool> m_finished{ false };
    std::thread m_thread;
};

// A socket that records its notifications and lets each test decide what to do in them.
class TestSocket : public CAsyncSocket
{
public:
    std::vector<std::string> events;
    std::string data;  // everything read so far
    bool closed = false;
    int connectError = -1;
    int* destroyed = nullptr;

    std::function<void(TestSocket&)> onReceive = [](TestSocket& s) { s.ReadAvailable(); };
    std::function<void(TestSocket&)> onClose = [](TestSocket& s) { s.ReadAvailable(); };
    std::function<void(TestSocket&)> onOutOfBand;
    std::function<void(TestSocket&)> onAccept;

    ~TestSocket() override
    {
        if (destroyed != nullptr)
            ++*destroyed;
    }

    void SetReceiveReads(BOOL on) { m_bReceiveReads = on; }

    // Reads until the socket has nothing more now; returns the result of the last Receive.
    int ReadAvailable(int chunk = 4096)
    {
        std::vector<char> buffer(static_cast<size_t>(chunk));
        for (;;) {
            int n = Receive(buffer.data(), chunk);
            if (n <= 0)
                return n;
            data.append(buffer.data(), static_cast<size_t>(n));
        }
    }

protected:
    void OnConnect(int nErrorCode) override
    {
        events.push_back("connect " + std::to_string(nErrorCode));
        connectError = nErrorCode;
    }
    void OnSend(int nErrorCode) override { events.push_back("send " + std::to_string(nErrorCode)); }
    void OnReceive(int nErrorCode) override
    {
        events.push_back("receive " + std::to_string(nErrorCode));
        if (onReceive)
            onReceive(*this);
    }
    void OnOutOfBandData(int nErrorCode) override
    {
        events.push_back("oob " + std::to_string(nErrorCode));
        if (onOutOfBand)
            onOutOfBand(*this);
    }
    void OnAccept(int nErrorCode) override
    {
        events.push_back("accept " + std::to_string(nErrorCode));
        if (onAccept)
            onAccept(*this);
    }
    void OnClose(int nErrorCode) override
    {
        events.push_back("close " + std::to_string(nErrorCode));
        closed = true;
        if (onClose)
            onClose(*this);
    }
};

bool HasEvent(const TestSocket& s, const std::string& event)
{
    for (const auto& e : s.events)
        if (e == event)
            return true;
    return false;
}

std::string Joined(const std::vector<std::string>& events)
{
    std::string text;
    for (const auto& e : events)
        text += e + "; ";
    return text;
}

class AsyncSocketTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(AfxSocketInit()); }
};

}  // namespace

TEST_F(AsyncSocketTest, ConnectsByAddressAndByName)
{
    struct Case { const char* name; const char* host; };
    const Case cases[] = {
        { "dotted address", "127.0.0.1" },
        { "host name looked up", "localhost" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackPeer peer([](SOCKET s) { SendAll(s, "220 hello\r\n"); RecvExactly(s, 4); });
        TestSocket sock;
        ASSERT_TRUE(sock.Create());
        BOOL immediate = sock.Connect(c.host, peer.port());
        if (!immediate) {
            ASSERT_EQ(CAsyncSocket::GetLastError(), WSAEWOULDBLOCK);
        }
        ASSERT_TRUE(testenv::pump_until([&] { return sock.data == "220 hello\r\n"; })) << Joined(sock.events);
        EXPECT_EQ(sock.connectError, 0);
        EXPECT_TRUE(HasEvent(sock, "send 0")) << Joined(sock.events);

        CString address;
        UINT port = 0;
        ASSERT_TRUE(sock.GetSockName(address, port));
        EXPECT_STREQ(address, "127.0.0.1");
        EXPECT_NE(port, 0u);
        ASSERT_TRUE(sock.GetPeerName(address, port));
        EXPECT_EQ(port, peer.port());
        EXPECT_EQ(CAsyncSocket::FromHandle(sock.m_hSocket), &sock);

        ASSERT_EQ(sock.Send("QUIT", 4), 4);
        ASSERT_TRUE(testenv::pump_until([&] { return sock.closed; })) << Joined(sock.events);
    }
}

TEST_F(AsyncSocketTest, RefusedConnectionIsReportedThroughOnConnect)
{
    // A port that was just free and has no listener.
    SOCKET probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = inet_addr("127.0.0.1");
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    int length = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    closesocket(probe);

    TestSocket sock;
    ASSERT_TRUE(sock.Create());
    if (!sock.Connect("127.0.0.1", ntohs(address.sin_port))) {
        ASSERT_EQ(CAsyncSocket::GetLastError(), WSAEWOULDBLOCK);
    }
    ASSERT_TRUE(testenv::pump_until([&] { return sock.connectError != -1; })) << Joined(sock.events);
    EXPECT_EQ(sock.connectError, WSAECONNREFUSED);
}

TEST_F(AsyncSocketTest, SplitReadsDeliverEveryByteInOrder)
{
    // The peer sends in two bursts; the owner takes only 3 bytes per notification,
    // so the rest must be announced again.
    const std::string first = "first burst of bytes|";
    const std::string second = "second burst, after the owner answered";
    LoopbackPeer peer([&](SOCKET s) {
        SendAll(s, first);
        RecvExactly(s, 3);  // "ack"
        SendAll(s, second);
    });
    TestSocket sock;
    bool acked = false;
    sock.onReceive = [&](TestSocket& s) {
        char buffer[3];
        int n = s.Receive(buffer, sizeof buffer);
        if (n > 0)
            s.data.append(buffer, static_cast<size_t>(n));
        if (!acked && s.data.size() >= first.size()) {
            acked = true;
            s.Send("ack", 3);
        }
    };
    ASSERT_TRUE(sock.Create());
    sock.Connect("127.0.0.1", peer.port());
    ASSERT_TRUE(testenv::pump_until([&] { return sock.closed; })) << Joined(sock.events);
    EXPECT_EQ(sock.data, first + second);
    EXPECT_TRUE(HasEvent(sock, "close 0")) << Joined(sock.events);
    // After the close the stream is at its end.
    char byte;
    EXPECT_EQ(sock.Receive(&byte, 1), 0);
}

TEST_F(AsyncSocketTest, UrgentDataArrivesApartFromTheStream)
{
    // Each step waits for the owner's answer, so the urgent byte is read before
    // any ordinary byte behind it (reading past the urgent mark discards it).
    LoopbackPeer peer([](SOCKET s) {
        SendAll(s, "abc");
        RecvExactly(s, 1);
        SendAll(s, "!", MSG_OOB);
        RecvExactly(s, 1);
        SendAll(s, "def");
        RecvExactly(s, 1);
    });
    TestSocket sock;
    std::string urgent;
    sock.onReceive = [](TestSocket& s) {
        size_t before = s.data.size();
        s.ReadAvailable();
        if (s.data.size() > before)
            s.Send("r", 1);
    };
    sock.onOutOfBand = [&](TestSocket& s) {
        char buffer[8];
        int n = s.Receive(buffer, sizeof buffer, MSG_OOB);
        if (n > 0) {
            urgent.append(buffer, static_cast<size_t>(n));
            s.Send("u", 1);
        }
    };
    ASSERT_TRUE(sock.Create());
    sock.Connect("127.0.0.1", peer.port());
    ASSERT_TRUE(testenv::pump_until([&] { return sock.closed; }))
        << Joined(sock.events) << " urgent=" << urgent << " data=" << sock.data;
    EXPECT_EQ(urgent, "!");
    EXPECT_EQ(sock.data, "abcdef");
}

TEST_F(AsyncSocketTest, CloseWithUnreadDataLeavesTheDataReadable)
{
    // Windows may report the close while data is still unread. Wine holds the
    // close back until everything is read, so the notification is posted here,
    // once the peer's data and close have arrived unread.
    const std::string payload(3000, 'z');
    LoopbackPeer peer([&](SOCKET s) { SendAll(s, payload); });
    TestSocket sock;
    int lastRead = 99;
    sock.onReceive = nullptr;  // the owner leaves the data where it is
    sock.onClose = [&](TestSocket& s) { lastRead = s.ReadAvailable(); };
    ASSERT_TRUE(sock.Create());
    sock.Connect("127.0.0.1", peer.port());
    ASSERT_TRUE(testenv::pump_until([&] { return peer.finished(); }));
    DWORD available = 0;
    ASSERT_TRUE(testenv::pump_until([&] {
        sock.IOCtl(FIONREAD, &available);
        return available == payload.size();
    }));
    ASSERT_TRUE(fw::PostSocketNotification(&sock, FD_CLOSE, 0));
    ASSERT_TRUE(testenv::pump_until([&] { return sock.closed; })) << Joined(sock.events);
    EXPECT_EQ(sock.data.size(), payload.size());
    EXPECT_EQ(lastRead, 0);  // and then the end of the stream
}

TEST_F(AsyncSocketTest, DeletingTheSocketInsideOnReceiveStopsAllCallbacks)
{
    std::atomic<bool> peerMaySend{ false };
    LoopbackPeer peer([&](SOCKET s) {
        SendAll(s, "one");
        // More data and a close that arrive after the owner deleted its socket.
        while (!peerMaySend)
            Sleep(5);
        SendAll(s, "two");
    });

    int destroyed = 0;
    int callbacksAfterDelete = 0;
    bool deleted = false;
    auto* sock = new TestSocket;
    sock->destroyed = &destroyed;
    sock->onReceive = [&](TestSocket& s) {
        if (deleted) {
            ++callbacksAfterDelete;
            return;
        }
        s.ReadAvailable();
        deleted = true;
        delete &s;
        // Still inside the notification: the object must be intact until it returns.
        EXPECT_EQ(destroyed, 0);
        EXPECT_EQ(s.data, "one");
        s.events.push_back("after delete");
    };
    sock->onClose = [&](TestSocket&) { ++callbacksAfterDelete; };
    ASSERT_TRUE(sock->Create());
    sock->Connect("127.0.0.1", peer.port());
    ASSERT_TRUE(testenv::pump_until([&] { return deleted; }));
    EXPECT_EQ(destroyed, 1);
    peerMaySend = true;
    ASSERT_TRUE(testenv::pump_until([&] { return peer.finished(); }));
    testenv::pump_idle(300);
    EXPECT_EQ(callbacksAfterDelete, 0);
    EXPECT_EQ(destroyed, 1);
}

TEST_F(AsyncSocketTest, NotificationsQueuedForAClosedSocketAreDropped)
{
    // The peer sends and closes before the owner looks; Close() then discards
    // the receive and close notifications that are already in the queue.
    LoopbackPeer peer([](SOCKET s) { SendAll(s, "data"); });
    TestSocket sock;
    ASSERT_TRUE(sock.Create());
    sock.Connect("127.0.0.1", peer.port());
    ASSERT_TRUE(testenv::pump_until([&] { return sock.connectError == 0; })) << Joined(sock.events);
    ASSERT_TRUE(testenv::pump_until([&] { return peer.finished(); }));
    Sleep(100);  // let the data and the close reach this side (and their notifications be posted)
    sock.events.clear();
    sock.Close();
    EXPECT_EQ(sock.m_hSocket, INVALID_SOCKET);
    testenv::pump_idle(300);
    EXPECT_TRUE(sock.events.empty()) << Joined(sock.events);
}

TEST_F(AsyncSocketTest, SelectingNoEventsSilencesTheSocketUntilAskedAgain)
{
    std::atomic<bool> peerMaySend{ false };
    LoopbackPeer peer([&](SOCKET s) {
        while (!peerMaySend)
            Sleep(5);
        SendAll(s, "later");
        RecvExactly(s, 1);
    });
    TestSocket sock;
    ASSERT_TRUE(sock.Create());
    sock.Connect("127.0.0.1", peer.port());
    ASSERT_TRUE(testenv::pump_until([&] { return sock.connectError == 0; }));
    ASSERT_TRUE(sock.AsyncSelect(0));
    EXPECT_EQ(sock.GetSelectedEvents(), 0);
    sock.events.clear();
    peerMaySend = true;
    // Wait until the bytes are here, without any notification.
    DWORD available = 0;
    for (int i = 0; i < 500 && available < 5; ++i) {
        testenv::pump_idle(10);
        Sleep(10);
        sock.IOCtl(FIONREAD, &available);
    }
    ASSERT_EQ(available, 5u);
    testenv::pump_idle(200);
    EXPECT_TRUE(sock.events.empty()) << Joined(sock.events);

    // Asking again reports what is already waiting.
    ASSERT_TRUE(sock.AsyncSelect(FD_READ | FD_CLOSE));
    ASSERT_TRUE(testenv::pump_until([&] { return sock.data == "later"; })) << Joined(sock.events);
    sock.Send("x", 1);
    ASSERT_TRUE(testenv::pump_until([&] { return sock.closed; }));
}

// A receive notice with nothing to read reaches only a socket whose OnReceive reads anyway
// (m_bReceiveReads); for it, the receive that would block keeps the notices coming.
TEST_F(AsyncSocketTest, EmptyReceiveNoticeReachesOnlyAReadingOwner)
{
    for (BOOL reads : { FALSE, TRUE }) {
        SCOPED_TRACE(reads ? "reading owner" : "checked owner");
        std::atomic<bool> peerMaySend{ false };
        LoopbackPeer peer([&](SOCKET s) {
            while (!peerMaySend)
                Sleep(5);
            SendAll(s, "late");
            RecvExactly(s, 1);
        });
        TestSocket sock;
        sock.SetReceiveReads(reads);
        int lastRead = 1, lastError = 0;
        sock.onReceive = [&](TestSocket& s) {
            lastRead = s.ReadAvailable();
            lastError = lastRead == SOCKET_ERROR ? CAsyncSocket::GetLastError() : 0;
        };
        ASSERT_TRUE(sock.Create());
        sock.Connect("127.0.0.1", peer.port());
        ASSERT_TRUE(testenv::pump_until([&] { return sock.connectError == 0; })) << Joined(sock.events);
        testenv::pump_idle(100);
        sock.events.clear();
        ASSERT_TRUE(fw::PostSocketNotification(&sock, FD_READ, 0));
        testenv::pump_idle(200);
        EXPECT_EQ(HasEvent(sock, "receive 0"), reads == TRUE) << Joined(sock.events);
        if (reads) {
            EXPECT_EQ(lastRead, SOCKET_ERROR);
            EXPECT_EQ(lastError, WSAEWOULDBLOCK);
        }
        peerMaySend = true;
        ASSERT_TRUE(testenv::pump_until([&] { return sock.data == "late"; })) << Joined(sock.events);
        sock.Send("x", 1);
        ASSERT_TRUE(testenv::pump_until([&] { return sock.closed; }));
    }
}

TEST_F(AsyncSocketTest, ListeningSocketAcceptsIntoItsOwnObject)
{
    TestSocket listener;
    TestSocket accepted;
    listener.onAccept = [&](TestSocket& s) {
        ASSERT_TRUE(s.Accept(accepted));
        // The accepted socket starts with the listener's events (accept only) and asks for its own.
        EXPECT_EQ(accepted.GetSelectedEvents(), FD_ACCEPT);
        accepted.AsyncSelect(FD_READ | FD_WRITE | FD_CLOSE);
    };
    ASSERT_TRUE(listener.Create(0, SOCK_STREAM, FD_ACCEPT, "127.0.0.1"));
    ASSERT_TRUE(listener.Listen(1));
    CString address;
    UINT port = 0;
    ASSERT_TRUE(listener.GetSockName(address, port));

    std::thread client([port] {
        SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
        SetTimeouts(s);
        sockaddr_in target = {};
        target.sin_family = AF_INET;
        target.sin_port = htons(static_cast<u_short>(port));
        target.sin_addr.s_addr = inet_addr("127.0.0.1");
        if (connect(s, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0) {
            SendAll(s, "hello listener");
            RecvExactly(s, 2);
        }
        closesocket(s);
    });
    bool ok = testenv::pump_until([&] { return accepted.data == "hello listener"; });
    if (ok)
        accepted.Send("ok", 2);
    ok = ok && testenv::pump_until([&] { return accepted.closed; });
    client.join();
    ASSERT_TRUE(ok) << Joined(listener.events) << " / " << Joined(accepted.events);
    EXPECT_EQ(CAsyncSocket::FromHandle(accepted.m_hSocket), &accepted);
}

TEST_F(AsyncSocketTest, SocketOptionsAndBadArguments)
{
    TestSocket sock;
    ASSERT_TRUE(sock.Create());

    struct Option { const char* name; int level; int option; int value; };
    const Option options[] = {
        { "receive buffer", SOL_SOCKET, SO_RCVBUF, 16384 },
        { "send buffer", SOL_SOCKET, SO_SNDBUF, 16384 },
        { "no delay", IPPROTO_TCP, TCP_NODELAY, 1 },
    };
    for (const Option& o : options) {
        SCOPED_TRACE(o.name);
        ASSERT_TRUE(sock.SetSockOpt(o.option, &o.value, sizeof o.value, o.level));
        int value = 0;
        int length = sizeof value;
        ASSERT_TRUE(sock.GetSockOpt(o.option, &value, &length, o.level));
        if (o.option == TCP_NODELAY)
            EXPECT_NE(value, 0);
        else
            EXPECT_GE(value, o.value);  // the system may round buffer sizes up
    }

    TestSocket unbound;
    EXPECT_FALSE(unbound.Create(0, SOCK_STREAM, CAsyncSocket::kAllEvents, "not an address"));
    EXPECT_EQ(CAsyncSocket::GetLastError(), WSAEINVAL);
    EXPECT_EQ(unbound.m_hSocket, INVALID_SOCKET);

    EXPECT_FALSE(sock.Connect("", 21));
    EXPECT_EQ(CAsyncSocket::GetLastError(), WSAEINVAL);

    // Detach hands the handle over without closing it.
    SOCKET handle = sock.Detach();
    ASSERT_NE(handle, INVALID_SOCKET);
    EXPECT_EQ(CAsyncSocket::FromHandle(handle), nullptr);
    TestSocket adopted;
    ASSERT_TRUE(adopted.Attach(handle, FD_READ));
    EXPECT_EQ(CAsyncSocket::FromHandle(handle), &adopted);
}
