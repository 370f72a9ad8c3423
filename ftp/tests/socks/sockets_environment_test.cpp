// Windows Sockets for the SOCKS tests: started once before the first test, as the client
// application does at start-up.
#include "socket_init.h"

#include <gtest/gtest.h>

namespace {

class SocketsEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(AfxSocketInit()); }
};

::testing::Environment *const g_sockets = ::testing::AddGlobalTestEnvironment(new SocketsEnvironment);

}  // namespace
