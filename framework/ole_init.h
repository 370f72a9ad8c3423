// OLE start-up for the user-interface thread (clipboard, drag and drop).
#pragma once

#include <windows.h>

// Initialises OLE on the calling thread (once per thread; later calls only
// report success). FALSE when OLE cannot be initialised.
BOOL AfxOleInit();

// Uninitialises what AfxOleInit did on this thread; called automatically when
// the thread that first called AfxOleInit ends the process.
void AfxOleTerm();

// TRUE once AfxOleInit has succeeded on the calling thread.
BOOL AfxOleIsInitialized();
