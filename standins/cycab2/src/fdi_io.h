/* The file callbacks the helper gives FDI (CAB_MakeHFDI). The cabinet named by SetFDIFName is
 * read from the offset set by SetFDIOffset: opening it seeks there, and every seek and
 * position is relative to it, so FDI sees a cabinet that starts at 0. Handles FDI did not open
 * through us are the program's own output files (the value it returned for a copy-file
 * notification): writes go to them and count towards the progress callback. */
#pragma once
#include <windows.h>
#include <fdi.h>

#include <string>

#include "cycab2_api.h"

struct cab_io_settings {
    long offset = 0;
    std::string fname;          /* full path, as given to SetFDIFName */
    bool verbose = false;
    cab_progress_fn progress = nullptr;
    cab_poll_fn poll = nullptr;
    cab_log_fn log = nullptr;
};
extern cab_io_settings g_cab_io;

/* Bytes written through the write callback since the last reset (one FDICopy). */
void cab_io_reset_progress(void);
/* A log line through the program's callback when verbose messages are on. */
void cab_io_log(const char *format, ...);

void *__cdecl cab_io_alloc(ULONG cb);
void __cdecl cab_io_free(void *pv);
INT_PTR __cdecl cab_io_open(char *path, int oflag, int pmode);
UINT __cdecl cab_io_read(INT_PTR hf, void *pv, UINT cb);
UINT __cdecl cab_io_write(INT_PTR hf, void *pv, UINT cb);
int __cdecl cab_io_close(INT_PTR hf);
long __cdecl cab_io_seek(INT_PTR hf, long dist, int seektype);
