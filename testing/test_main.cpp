// main() of every test binary: no error dialogs (a crash must end the process, not wait for a
// click), then GoogleTest.
//
// The process ends in steps: _cexit() runs the exit handlers and static destructors (so a fault
// in our own tear-down still shows), the exit code is announced to the wrapper that runs us
// (tools/wine-test-run, through PROJECT_EXIT_MARKER), then TerminateProcess ends the process
// without Wine's DLL detach. Wine's exit has hung, rarely, after every case had passed; the
// announcement lets the wrapper tell such a hang from one of ours.
#include <windows.h>
#include <process.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <gtest/gtest.h>

namespace {

// The wrapper gives a Unix path; Wine maps it through the Z: drive. Empty when not run by it.
std::string ExitMarkerPath()
{
    const char* marker = std::getenv("PROJECT_EXIT_MARKER");
    return marker != nullptr && *marker != '\0' ? std::string("Z:") + marker : std::string();
}

// Plain Win32 calls only: the C runtime has finished its exit work when this runs.
void AnnounceExit(const std::string& path, int rc)
{
    if (path.empty())
        return;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    char text[16];
    const int length = wsprintfA(text, "%d\n", rc);
    DWORD written = 0;
    WriteFile(file, text, static_cast<DWORD>(length), &written, nullptr);
    CloseHandle(file);
}

}  // namespace

int main(int argc, char **argv)
{
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    const std::string marker = ExitMarkerPath();
    fflush(stdout);
    fflush(stderr);
    _cexit();
    AnnounceExit(marker, rc);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(rc));
    return rc;
}
