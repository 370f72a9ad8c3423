/* What the run services share among themselves. */
#pragma once
#include <windows.h>

enum run_wait_mode { run_wait_program, run_wait_dos };

/* The first visible, titled top-level window of the process, or null. */
HWND find_process_window(DWORD pid);
/* A thread posting WM_COFFER_PROGRAM_ENDED with a new tag when the process ends; the tag, 0
 * after message 558. */
UINT start_process_waiter(HANDLE process);
/* Pumps messages until the run of this tag ends, the user stops waiting, or finished() holds
 * (checked by the DOS status timer). */
void wait_for_run(UINT tag, DWORD pid, const char *name, run_wait_mode mode, bool (*finished)(void));
