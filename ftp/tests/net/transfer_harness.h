// Transfer helpers of the engine's network tests: the shared data-transfer harness and the
// vsftpd of the ftp-engine fixture.
#pragma once

#include "engine_harness.h"
#include "tests/common/transfer_harness.h"

#include <string>

namespace transfer {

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
    return Login(s, "quillftp", "quillpass");
}

}  // namespace transfer
