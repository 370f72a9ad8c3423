// The few FDI declarations the cabinet helper's interface header names, so that its probes
// compile natively. The decompressor itself is the platform's and is not part of the fuzz build.
#pragma once
#include <windows.h>

#ifndef __cdecl
#define __cdecl
#endif

typedef void *HFDI;
typedef struct FDICABINETINFO *PFDICABINETINFO;
typedef struct ERF *PERF;
typedef struct FDINOTIFICATION *PFDINOTIFICATION;
typedef struct FDIDECRYPT *PFDIDECRYPT;
typedef int FDINOTIFICATIONTYPE;
typedef void *(__cdecl *PFNALLOC)(ULONG cb);
typedef void(__cdecl *PFNFREE)(void *pv);
typedef INT_PTR(__cdecl *PFNOPEN)(char *path, int oflag, int pmode);
typedef UINT(__cdecl *PFNREAD)(INT_PTR hf, void *pv, UINT cb);
typedef UINT(__cdecl *PFNWRITE)(INT_PTR hf, void *pv, UINT cb);
typedef int(__cdecl *PFNCLOSE)(INT_PTR hf);
typedef long(__cdecl *PFNSEEK)(INT_PTR hf, long dist, int seektype);
typedef INT_PTR(__cdecl *PFNFDINOTIFY)(FDINOTIFICATIONTYPE type, PFDINOTIFICATION notification);
typedef int(__cdecl *PFNFDIDECRYPT)(PFDIDECRYPT decrypt);
