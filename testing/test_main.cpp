// main() of every test binary: no error dialogs (a crash must end the process, not wait for a
// click), then GoogleTest.
#include <windows.h>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
