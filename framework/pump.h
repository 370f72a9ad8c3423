// Letting the user interface breathe while a caller waits in its own loop.
#pragma once

#include <windows.h>

// Dispatches the messages that are waiting in the calling thread's queue when
// it is called (messages posted while it runs wait for the next call, so a
// handler that keeps re-posting itself cannot hold it), then runs the
// thread's idle processing until it reports no more work or a new message
// arrives. Returns 1; when a WM_QUIT is met it posts the quit again, with the
// same exit code, for the outer loop and returns 0 at once.
int PumpPendingMessages();
