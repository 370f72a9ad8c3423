// Windows Sockets start-up for the framework's socket classes.
#pragma once

#include <windows.h>

// Starts Windows Sockets 1.1 for the process (once; later calls only report).
// lpwsaData, when given, receives the start-up data. FALSE when the sockets
// library is missing or cannot provide version 1.1.
BOOL AfxSocketInit(WSADATA* lpwsaData = nullptr);

// Ends what AfxSocketInit started: this thread's socket notification window
// is destroyed and the library released. Called automatically at exit.
void AfxSocketTerm();
