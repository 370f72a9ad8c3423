// Windows Sockets for the tests against the sync fixture's servers: started once before the
// first test.
#include "tests/common/sockets_environment.h"

namespace {

::testing::Environment *const g_sockets = loopback::AddSocketsEnvironment();

}  // namespace
