/* The cabinet helper's interface (CYCAB2.DLL, also shipped as cycab.dll): probes for cabinets
 * and installer executables, and the platform's FDI decompressor with file callbacks that read
 * a cabinet from an offset inside its file (a cabinet appended to a self-extracting program).
 * Every entry is __cdecl and exported under its plain name; the program binds all sixteen with
 * GetProcAddress. Shared by the helper and the program. */
#pragma once
#include <windows.h>
#include <fdi.h>

#include <cstdint>

/* Installer kinds of isInstallExe. */
enum cab_install_kind {
    CAB_INSTALL_NONE = 0,
    CAB_INSTALL_ISHIELD = 1,        /* InstallShield self-extracting installer */
    CAB_INSTALL_ISHIELD_PFTW = 2,   /* InstallShield Package for the Web */
    CAB_INSTALL_WISE = 3,           /* WISE self-extracting installer */
};

/* Callbacks the program hands over once (SetCallBackProcs); each may be null.
 * progress: bytes written so far in this FDICopy; 0 asks to stop (the write then fails).
 * poll: nonzero when the user asked to stop (reads then fail).
 * log: one line for the program's output log. */
typedef int(__cdecl *cab_progress_fn)(int64_t done);
typedef int(__cdecl *cab_poll_fn)(void);
typedef void(__cdecl *cab_log_fn)(const char *line);

/* The sixteen entries, as the program binds them. */
typedef int(__cdecl *isInstallExe_fn)(const char *path);
typedef int(__cdecl *isCabinet_fn)(const char *path, long *offset /* OUT */);
typedef int(__cdecl *isCabinet2_fn)(const char *path, long *offset /* OUT */);
typedef int(__cdecl *QuickIsCAB_fn)(const char *path);
typedef void(__cdecl *SetFDIOffset_fn)(long offset);
typedef void(__cdecl *SetFDIFName_fn)(const char *path);
typedef int(__cdecl *isFDILoaded_fn)(void);
typedef int(__cdecl *LoadFDI_fn)(void);
typedef void(__cdecl *FreeFDI_fn)(void);
typedef HFDI(__cdecl *CAB_MakeHFDI_fn)(void);
typedef void(__cdecl *SetVerboseMsgs_fn)(int on);
typedef void(__cdecl *SetCallBackProcs_fn)(cab_progress_fn progress, cab_poll_fn poll, cab_log_fn log);
typedef HFDI(__cdecl *FDICreate_fn)(PFNALLOC, PFNFREE, PFNOPEN, PFNREAD, PFNWRITE, PFNCLOSE, PFNSEEK, int cpu, PERF erf);
typedef BOOL(__cdecl *FDIIsCabinet_fn)(HFDI, INT_PTR hf, PFDICABINETINFO info);
typedef BOOL(__cdecl *FDICopy_fn)(HFDI, char *cabinet, char *cabinet_path, int flags, PFNFDINOTIFY notify,
                                  PFNFDIDECRYPT decrypt, void *user);
typedef BOOL(__cdecl *FDIDestroy_fn)(HFDI);
