// main() of every test binary: no error dialogs (a crash must end the process, not wait for a
// click), then GoogleTest.
//
// The process ends in two steps: _cexit() runs the exit handlers and static destructors (so a
// fault in our own tear-down still shows), then TerminateProcess ends it without Wine's DLL
// detach phase. That phase runs after Wine has killed the process's other threads (thread-pool
// and RPC workers); if one of them held a lock at that moment, detach waits for ever. It happened
// once in CI: every case passed and the process then hung until the time-out.
#include <windows.h>
#include <process.h>
#include <cstdio>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    fflush(stdout);
    fflush(stderr);
    _cexit();
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(rc));
    return rc;
}
