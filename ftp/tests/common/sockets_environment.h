// Windows Sockets for a binary of network tests: started once before the first test, as the
// client application does at start-up. Each such binary registers it once:
//     ::testing::Environment *const g_sockets = loopback::AddSocketsEnvironment();
#pragma once

#include "framework/socket_init.h"

#include <gtest/gtest.h>

namespace loopback {

class SocketsEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(AfxSocketInit()); }
};

inline ::testing::Environment *AddSocketsEnvironment()
{
    return ::testing::AddGlobalTestEnvironment(new SocketsEnvironment);
}

}  // namespace loopback
