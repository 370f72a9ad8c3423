// Windows Sockets for the connection's network tests: started once before the first test.
#include "tests/common/sockets_environment.h"

namespace {

::testing::Environment *const g_sockets = loopback::AddSocketsEnvironment();

}  // namespace
