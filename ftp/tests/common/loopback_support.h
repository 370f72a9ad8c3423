// What every harness of the FTP network tests needs: the tests' message pump (testenv::pump_until,
// testenv::pump_for), the port files the loopback server fixtures write and the description of a
// real server of a fixture.
#pragma once

#include <windows.h>

#include "testing/message_pump.h"

#include <fstream>
#include <string>

namespace loopback {

// The port in a server's port file; 0 when unknown.
inline int PortInFile(const std::string &path)
{
    std::ifstream in(path);
    int port = 0;
    in >> port;
    return in ? port : 0;
}

// Port of one scenario in a scripted fake server's "ports" file ("name port" lines); 0 when
// unknown.
inline int ScenarioPort(const std::string &portsFile, const std::string &scenario)
{
    std::ifstream in(portsFile);
    std::string name;
    int port = 0;
    while (in >> name >> port)
        if (name == scenario)
            return port;
    return 0;
}

// A real FTP server of a fixture: its name there, where it listens, its password account and the
// login's root folder as this program sees it.
struct LoginServer {
    std::string name;
    int port = 0;
    std::string user, password;
    std::string home;

    // A file or folder under the root, by its path on the server ("/data/size-0" or "data/size-0").
    std::string Local(const std::string &remote) const
    {
        std::string out = home;
        if (remote.empty() || remote[0] != '/')
            out += '\\';
        for (char c : remote)
            out += c == '/' ? '\\' : c;
        return out;
    }
};

}  // namespace loopback
