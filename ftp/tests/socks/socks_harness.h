// Harness of the SOCKS client's tests: the servers of the "socks-servers" fixture, a bounded
// message pump, an owner that records every socket notification and gathers what its sockets
// receive, and a small FTP dialogue over a ProtocolSocket.
#pragma once

#include "testing/fixtures.h"
#include "protocol_socket.h"
#include "socks_proxy.h"
#include "tests/common/loopback_support.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace socks_test {

const char *const Fixture = "socks-servers";

// A server of the fixture: "fake", "dante", "dante-auth", "proftpd" or "pure-ftpd".
inline std::string ServerDir(const std::string &server)
{
    return testenv::fixture_dir(Fixture) + "\\" + server;
}

inline int ServerPort(const std::string &server)
{
    return loopback::PortInFile(ServerDir(server) + "\\port");
}

// The "user password" of a server's credentials file.
inline std::pair<std::string, std::string> Credentials(const std::string &server)
{
    std::ifstream in(ServerDir(server) + "\\credentials");
    std::pair<std::string, std::string> result;
    in >> result.first >> result.second;
    return result;
}

// Port of one scenario of the fake SOCKS server; 0 when unknown.
inline int FakePort(const std::string &scenario)
{
    return loopback::ScenarioPort(ServerDir("fake") + "\\ports", scenario);
}

// The fake server's transcript lines of one scenario.
inline std::vector<std::string> Transcript(const std::string &scenario)
{
    std::ifstream in(ServerDir("fake") + "\\transcript.log");
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, scenario.size() + 1, scenario + "#") == 0)
            lines.push_back(line);
    return lines;
}

inline std::string Joined(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += line + "\n";
    return text;
}


inline SOCKADDR_IN Address(DWORD addressNetworkOrder, int port)
{
    SOCKADDR_IN a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = addressNetworkOrder;
    a.sin_port = htons(static_cast<u_short>(port));
    return a;
}

inline SOCKADDR_IN Loopback(int port)
{
    return Address(htonl(INADDR_LOOPBACK), port);
}

inline std::string Dotted(DWORD addressNetworkOrder)
{
    DWORD a = ntohl(addressNetworkOrder);
    std::ostringstream out;
    out << (a >> 24) << "." << ((a >> 16) & 255) << "." << ((a >> 8) & 255) << "." << (a & 255);
    return out.str();
}

// A Protocol that records the notifications of its sockets and reads, on every receive and
// close notification, all that the socket has into that socket's text.
class RecordingOwner : public Protocol {
public:
    struct Note {
        std::string what;           // "connect", "accept", "bound", "close"
        SOCKET socket;
        int error;
        DWORD address;              // "bound": network order
        WORD port;                  // "bound": network order
        ProtocolSocket *accepted;   // "accept"
    };

    std::vector<Note> notes;
    std::map<SOCKET, std::string> received;
    std::map<SOCKET, int> lastReceive;      // the last receive result per socket

    // Sockets whose data this owner gathers.
    void Watch(ProtocolSocket *socket) { m_sockets[socket->m_hSocket] = socket; }

    void OnInfoText(LPCSTR) override {}
    void OnConnect(SOCKET s, int e) override { notes.push_back({"connect", s, e, 0, 0, nullptr}); }
    void OnAccept(SOCKET s, int e, ProtocolSocket *a) override { notes.push_back({"accept", s, e, 0, 0, a}); }
    void OnReceive(SOCKET s, int e) override
    {
        if (e != 0)
            notes.push_back({"receive-error", s, e, 0, 0, nullptr});
        Drain(s);
    }
    void OnSend(SOCKET, int) override {}
    void OnClose(SOCKET s, int e) override
    {
        Drain(s);
        notes.push_back({"close", s, e, 0, 0, nullptr});
    }
    void OnProxyBound(SOCKET s, DWORD address, WORD port, int e) override
    {
        notes.push_back({"bound", s, e, address, port, nullptr});
    }

    // The first note of a kind for a socket, or null.
    const Note *Find(const std::string &what, SOCKET s) const
    {
        for (const Note &note : notes)
            if (note.what == what && note.socket == s)
                return &note;
        return nullptr;
    }

    // Waits for the first note of a kind; null when none came in time.
    const Note *WaitFor(const std::string &what, SOCKET s, DWORD limitMs = 15000)
    {
        testenv::pump_until([&] { return Find(what, s) != nullptr; }, limitMs);
        return Find(what, s);
    }

    // Every note of one socket, for failure messages.
    std::string Describe(SOCKET s) const
    {
        std::ostringstream out;
        for (const Note &note : notes)
            if (note.socket == s)
                out << note.what << "(" << std::hex << "0x" << static_cast<unsigned>(note.error) << std::dec << ") ";
        auto data = received.find(s);
        if (data != received.end() && !data->second.empty()) {
            out << "received:";
            for (unsigned char c : data->second)
                out << " " << std::hex << static_cast<unsigned>(c) << std::dec;
        }
        return out.str();
    }

private:
    void Drain(SOCKET s)
    {
        auto found = m_sockets.find(s);
        if (found == m_sockets.end())
            return;
        for (;;) {
            const unsigned char *data = nullptr;
            int length = 0;
            int result = found->second->ReceiveBytes(&data, &length);
            lastReceive[s] = result;
            if (result != 0)
                return;
            received[s].append(reinterpret_cast<const char *>(data), static_cast<size_t>(length));
        }
    }

    std::map<SOCKET, ProtocolSocket *> m_sockets;
};

// A stream socket of the engine, owned by the test, with its data gathered by the owner.
inline std::unique_ptr<ProtocolSocket> MakeSocket(RecordingOwner &owner)
{
    std::unique_ptr<ProtocolSocket> socket(new ProtocolSocket(&owner));
    if (!socket->Create(FALSE, 0, nullptr))
        return nullptr;
    owner.Watch(socket.get());
    return socket;
}

// Attaches a SOCKS connector for the server at 127.0.0.1:port to the socket.
inline SocksProxy *AttachSocks(ProtocolSocket &socket, RecordingOwner &owner, int port, int variant,
                               const std::string &user = "", const std::string &password = "")
{
    SOCKADDR_IN server = Loopback(port);
    FirewallProxy *proxy = CreateSocksProxy(&socket, &owner, server, variant, user.c_str(), password.c_str());
    socket.SetProxy(proxy);
    return static_cast<SocksProxy *>(proxy);
}

// True when a start call either succeeded or is under way (10035).
inline bool Started(BOOL result)
{
    return result || WSAGetLastError() == WSAEWOULDBLOCK;
}

// A minimal FTP dialogue on a connected socket: replies are read from the owner's gathered text.
class Dialogue {
public:
    Dialogue(RecordingOwner &owner, ProtocolSocket &socket) : m_owner(owner), m_socket(socket) {}

    // The next complete reply (all its lines, CR LF kept); empty when none came in time.
    std::string Reply(DWORD limitMs = 15000)
    {
        std::string reply;
        testenv::pump_until([&] { return Take(reply); }, limitMs);
        return reply;
    }

    bool Send(const std::string &line)
    {
        std::string bytes = line + "\r\n";
        int error = 0;
        return m_socket.SendBytes(bytes.data(), static_cast<int>(bytes.size()), FALSE, &error) ==
               static_cast<int>(bytes.size());
    }

    // Sends a command and returns its reply.
    std::string Command(const std::string &line)
    {
        if (!Send(line))
            return "send failed";
        return Reply();
    }

private:
    // Takes one complete reply off the front of the gathered text: a line "ddd " ends it; a
    // first line "ddd-" opens a multi-line reply that ends at a line starting "ddd ".
    bool Take(std::string &reply)
    {
        std::string &text = m_owner.received[m_socket.m_hSocket];
        size_t start = 0;
        std::string code;
        while (true) {
            size_t end = text.find("\r\n", start);
            if (end == std::string::npos)
                return false;
            std::string line = text.substr(start, end - start);
            if (start == 0) {
                if (line.size() < 4)
                    return false;
                code = line.substr(0, 3);
                if (line[3] != '-') {
                    start = end + 2;
                    break;
                }
            } else if (line.size() >= 4 && line.compare(0, 3, code) == 0 && line[3] == ' ') {
                start = end + 2;
                break;
            }
            start = end + 2;
        }
        reply = text.substr(0, start);
        text.erase(0, start);
        return true;
    }

    RecordingOwner &m_owner;
    ProtocolSocket &m_socket;
};

}  // namespace socks_test
