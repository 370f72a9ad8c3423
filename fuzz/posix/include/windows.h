// The few Win32 types, constants and functions that the fuzzed modules use, for their native
// Linux build (clang, libFuzzer). Types keep their Windows sizes (LLP64: DWORD and LONG are
// 32 bits). The functions are implemented over POSIX in ../win32_posix.cpp; every path they
// create or change is checked against the fuzz sandbox (../sandbox.h). Nothing here is meant
// to be a general Win32 layer: a function appears only when a fuzzed module calls it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cwchar>

#ifndef _WIN64
// Makes code that tests _WIN64 take its 64-bit branch, in step with the pointer-sized types below,
// which are 8 bytes wide in a 64-bit build.
#define _WIN64 1
#endif

#define WINAPI
#define CALLBACK
#define APIENTRY
#define PASCAL
#ifndef __MINGW_PRINTF_FORMAT
#define __MINGW_PRINTF_FORMAT printf  // mingw's name for the printf format check
#endif

typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
// Fixed-width on purpose: unsigned long has 64 bits on 64-bit Linux, which would change structure
// layouts and the point where 32-bit arithmetic wraps.
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef uint32_t UINT;
typedef int INT;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef uint64_t DWORD64;
// This group follows the pointer width, so a pointer or handle survives a round trip through it;
// DWORD or LONG would cut off the upper half.
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef ULONG_PTR DWORD_PTR;
typedef ULONG_PTR SIZE_T;
typedef char CHAR;
// A WCHAR array takes twice its Windows size: StandardName[32] is 128 bytes here, not 64. Count in
// elements, never in assumed bytes.
typedef wchar_t WCHAR;  // 32 bits here: the modules hand std::wstring buffers over
typedef CHAR *LPSTR;
typedef const CHAR *LPCSTR;
typedef WCHAR *LPWSTR;
typedef const WCHAR *LPCWSTR;
typedef void *LPVOID;
typedef const void *LPCVOID;
typedef DWORD *LPDWORD;
typedef UINT *PUINT;
typedef BOOL *LPBOOL;
typedef BYTE *LPBYTE;
// The handle types below are all plain void pointers, so the compiler does not notice when an HKEY
// is passed where a file HANDLE is expected.
typedef void *HANDLE;
typedef HANDLE HWND;
typedef HANDLE HINSTANCE;
typedef HANDLE HMODULE;
typedef HANDLE HGLOBAL;
typedef HANDLE HKEY;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

// A 64-bit count of 100-nanosecond steps since 1601, in two halves: join them as high << 32 | low
// before doing arithmetic. One second is 10,000,000 steps.
typedef struct _FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
} FILETIME, *LPFILETIME;

// The day of the week stands between month and day, which matters for positional initialisers:
// Thursday 29 February 2024 starts {2024, 2, 4, 29}.
typedef struct _SYSTEMTIME {
    WORD wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
} SYSTEMTIME, *LPSYSTEMTIME;

// The halves overlay QuadPart in little-endian order: a QuadPart of 0x100000002 reads as LowPart 2
// and HighPart 1. HighPart is signed, so that negative seek distances work.
typedef union _LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    };
    LONGLONG QuadPart;
} LARGE_INTEGER, *PLARGE_INTEGER;

typedef union _ULARGE_INTEGER {
    struct {
        DWORD LowPart;
        DWORD HighPart;
    };
    ULONGLONG QuadPart;
} ULARGE_INTEGER, *PULARGE_INTEGER;

// Bias is in minutes and is added to local time to get UTC: a zone one hour ahead of UTC has -60,
// so 10:00 local becomes 09:00 UTC.
typedef struct _TIME_ZONE_INFORMATION {
    LONG Bias;
    WCHAR StandardName[32];
    SYSTEMTIME StandardDate;
    LONG StandardBias;
    WCHAR DaylightName[32];
    SYSTEMTIME DaylightDate;
    LONG DaylightBias;
} TIME_ZONE_INFORMATION, *LPTIME_ZONE_INFORMATION;

typedef struct _SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

typedef struct tagPOINT {
    LONG x, y;
} POINT;

// Counts the terminating zero, so cFileName below holds a name of at most 259 characters.
#define MAX_PATH 260

// The high half of the size comes first here, the reverse of FILETIME. A file of 5 GiB
// (0x140000000 bytes) has nFileSizeHigh 1 and nFileSizeLow 0x40000000.
typedef struct _WIN32_FILE_ATTRIBUTE_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
} WIN32_FILE_ATTRIBUTE_DATA;

typedef struct _WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
} WIN32_FIND_DATAA;

// The only level declared; it goes with a WIN32_FILE_ATTRIBUTE_DATA behind the untyped info
// pointer of GetFileAttributesExA.
typedef enum _GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard } GET_FILEEX_INFO_LEVELS;

// CreateFileA and FindFirstFileA report failure with this value under the Win32 contract, so a
// test against null would miss it.
#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)
// All 32 bits are set, so compare with this value before testing a single attribute: on a failed
// lookup, "attributes & FILE_ATTRIBUTE_DIRECTORY" would be true as well.
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)

#define FILE_ATTRIBUTE_READONLY 0x1
#define FILE_ATTRIBUTE_HIDDEN 0x2
#define FILE_ATTRIBUTE_SYSTEM 0x4
#define FILE_ATTRIBUTE_DIRECTORY 0x10
#define FILE_ATTRIBUTE_ARCHIVE 0x20
#define FILE_ATTRIBUTE_NORMAL 0x80
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000
#define FILE_SHARE_READ 0x1
#define FILE_SHARE_WRITE 0x2
#define FILE_WRITE_ATTRIBUTES 0x100
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
// Dispositions are alternatives, not bits to combine. CREATE_NEW fails if the file exists,
// CREATE_ALWAYS empties it, OPEN_EXISTING fails if it is missing, and OPEN_ALWAYS creates it when
// missing but keeps existing contents.
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
// The three seek origins have the same numbers as SEEK_SET, SEEK_CUR and SEEK_END on Linux.
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
#define MOVEFILE_REPLACE_EXISTING 0x1
#define MOVEFILE_COPY_ALLOWED 0x2
#define MOVEFILE_WRITE_THROUGH 0x8

// The error codes stand in two ascending runs, the second starting at ERROR_FILE_NOT_FOUND; look
// in both before adding one.
#define ERROR_SUCCESS 0
#define NO_ERROR 0
#define ERROR_INVALID_FUNCTION 1
#define ERROR_INVALID_ACCESS 12
#define ERROR_INVALID_DRIVE 15
#define ERROR_CURRENT_DIRECTORY 16
#define ERROR_NOT_SAME_DEVICE 17
// The normal end of a FindNextFileA loop, to be told apart from a real failure;
// ERROR_NO_MORE_ITEMS plays the same part for RegEnumKeyExA.
#define ERROR_NO_MORE_FILES 18
#define ERROR_WRITE_PROTECT 19
#define ERROR_BAD_UNIT 20
#define ERROR_NOT_READY 21
#define ERROR_BAD_COMMAND 22
#define ERROR_CRC 23
#define ERROR_BAD_LENGTH 24
#define ERROR_SEEK 25
#define ERROR_NOT_DOS_DISK 26
#define ERROR_SECTOR_NOT_FOUND 27
#define ERROR_GEN_FAILURE 31
#define ERROR_WRONG_DISK 34
#define ERROR_SHARING_BUFFER_EXCEEDED 36
#define ERROR_HANDLE_EOF 38
#define ERROR_BAD_NETPATH 53
#define ERROR_NETWORK_ACCESS_DENIED 65
#define ERROR_BAD_NET_NAME 67
#define ERROR_CANNOT_MAKE 82
#define ERROR_DRIVE_LOCKED 108
#define ERROR_BROKEN_PIPE 109
#define ERROR_OPEN_FAILED 110
#define ERROR_BUFFER_OVERFLOW 111
#define ERROR_NEGATIVE_SEEK 131
#define ERROR_SEEK_ON_DEVICE 132
#define ERROR_BAD_PATHNAME 161
#define ERROR_LOCK_FAILED 167
#define ERROR_ENVVAR_NOT_FOUND 203
#define ERROR_MORE_DATA 234
#define ERROR_NO_MORE_ITEMS 259
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_TOO_MANY_OPEN_FILES 4
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_WRITE_FAULT 29
#define ERROR_READ_FAULT 30
#define ERROR_SHARING_VIOLATION 32
#define ERROR_LOCK_VIOLATION 33
#define ERROR_HANDLE_DISK_FULL 39
#define ERROR_FILE_EXISTS 80
#define ERROR_INVALID_PARAMETER 87
#define ERROR_DISK_FULL 112
#define ERROR_INSUFFICIENT_BUFFER 122
#define ERROR_INVALID_NAME 123
#define ERROR_DIR_NOT_EMPTY 145
#define ERROR_ALREADY_EXISTS 183
#define ERROR_FILENAME_EXCED_RANGE 206
#define ERROR_NO_UNICODE_TRANSLATION 1113

// 0 and 1 are selectors for the current ANSI and OEM code pages, while 65001 is a real code page
// number.
#define CP_ACP 0
#define CP_OEMCP 1
#define CP_UTF8 65001
#define MB_ERR_INVALID_CHARS 0x8
#define WC_NO_BEST_FIT_CHARS 0x400
#define MB_OK 0x0
#define MB_ICONERROR 0x10
#define MB_ICONSTOP 0x10
#define IDOK 1
#define IDCANCEL 2
#define SEM_FAILCRITICALERRORS 0x1
#define SEM_NOOPENFILEERRORBOX 0x8000
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x200
#define FORMAT_MESSAGE_FROM_SYSTEM 0x1000

#define LOCALE_USER_DEFAULT 0x400
#define NORM_IGNORECASE 0x1
// CompareStringA returns one of these, or 0 on failure. Subtracting 2 gives a strcmp-like sign (1
// becomes -1, 3 becomes 1), but only after 0 has been ruled out.
#define CSTR_LESS_THAN 1
#define CSTR_EQUAL 2
#define CSTR_GREATER_THAN 3
#define MAX_LEADBYTES 12
#define MAX_DEFAULTCHAR 2
// Packs a 16-bit id into a pointer that must never be read as a string. Higher bits are lost:
// 70000 becomes 4464.
#define MAKEINTRESOURCEA(i) ((LPSTR)(ULONG_PTR)(WORD)(i))

typedef struct _cpinfo {
    UINT MaxCharSize;
    BYTE DefaultChar[MAX_DEFAULTCHAR];
    BYTE LeadByte[MAX_LEADBYTES];
} CPINFO, *LPCPINFO;

#define DRIVE_UNKNOWN 0
#define DRIVE_NO_ROOT_DIR 1
#define DRIVE_REMOVABLE 2
#define DRIVE_FIXED 3
#define DRIVE_REMOTE 4
#define DRIVE_CDROM 5
#define DRIVE_RAMDISK 6
#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2
#define TIME_ZONE_ID_UNKNOWN 0
#define TIME_ZONE_ID_STANDARD 1
#define TIME_ZONE_ID_DAYLIGHT 2
#define DATE_SHORTDATE 0x1
#define DATE_LONGDATE 0x2
// Has the same value as DATE_LONGDATE, so the flag means something only together with the function
// it is passed to.
#define TIME_NOSECONDS 0x2
// Already contains the two rights below: 0x19 is 0x10 + 0x8 + 0x1.
#define KEY_READ 0x20019
#define KEY_QUERY_VALUE 0x1
#define KEY_ENUMERATE_SUB_KEYS 0x8
#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
// The root keys are numbers cast to handles, with nothing behind them to dereference. The unsigned
// constants are zero-extended to pointer width.
#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)0x80000000u)
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)0x80000001u)
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)0x80000002u)
#define HKEY_USERS ((HKEY)(ULONG_PTR)0x80000003u)

// By Win32 convention the caller sets dwOSVersionInfoSize to the structure's size before calling
// GetVersionExA.
typedef struct _OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
} OSVERSIONINFOA, *LPOSVERSIONINFOA;

// The cast to DWORD_PTR lets these macros take pointer-sized arguments such as a WPARAM. For
// 0x12345678, LOWORD gives 0x5678 and HIWORD gives 0x1234.
#define LOWORD(l) ((WORD)((DWORD_PTR)(l) & 0xffff))
#define HIWORD(l) ((WORD)(((DWORD_PTR)(l) >> 16) & 0xffff))
#define LOBYTE(w) ((BYTE)((DWORD_PTR)(w) & 0xff))
#define HIBYTE(w) ((BYTE)(((DWORD_PTR)(w) >> 8) & 0xff))
// The low part comes first: MAKEWORD(0x34, 0x12) is 0x1234.
#define MAKEWORD(a, b) ((WORD)(((BYTE)(a)) | ((WORD)((BYTE)(b))) << 8))
// The high word is widened to DWORD before the shift, so a value of 0x8000 or more is not shifted
// into the sign bit of an int. MAKELONG(2, 1) is 0x10002, or 65538.
#define MAKELONG(a, b) ((LONG)(((WORD)(a)) | ((DWORD)((WORD)(b))) << 16))

// Errors and process.
DWORD GetLastError(void);
void SetLastError(DWORD code);
DWORD GetCurrentProcessId(void);
// Wraps after 2^32 milliseconds, about 49.7 days. Unsigned subtraction still gives the elapsed
// time across one wrap: 5 - 0xFFFFFFFB is 10.
DWORD GetTickCount(void);
ULONGLONG GetTickCount64(void);
DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD id, DWORD language, LPSTR buffer, DWORD size, void *args);
DWORD GetTempPathA(DWORD size, LPSTR buffer);

// Files and folders.
HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                   DWORD flags, HANDLE templateFile);
BOOL CloseHandle(HANDLE handle);
// At the end of a file the Win32 contract is TRUE with a count of 0, so a read loop must test the
// count as well as the result.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, void *overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, void *overlapped);
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPosition, DWORD method);
BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size);
// Cuts or extends the file at its current position, so SetFilePointerEx has to come first.
BOOL SetEndOfFile(HANDLE file);
BOOL SetFileTime(HANDLE file, const FILETIME *creation, const FILETIME *access, const FILETIME *write);
BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES security);
BOOL RemoveDirectoryA(LPCSTR path);
BOOL DeleteFileA(LPCSTR path);
BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags);
DWORD GetFileAttributesA(LPCSTR path);
BOOL SetFileAttributesA(LPCSTR path, DWORD attributes);
BOOL GetFileAttributesExA(LPCSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID info);
BOOL GetDiskFreeSpaceExA(LPCSTR folder, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total, PULARGE_INTEGER free);
HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA *data);
BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA *data);
// Search handles are closed here, not with CloseHandle.
BOOL FindClose(HANDLE find);

// Times (UTC only: the fuzz process runs in UTC).
BOOL FileTimeToSystemTime(const FILETIME *fileTime, LPSYSTEMTIME systemTime);
BOOL SystemTimeToFileTime(const SYSTEMTIME *systemTime, LPFILETIME fileTime);
BOOL SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION *zone, const SYSTEMTIME *utc, LPSYSTEMTIME local);
BOOL TzSpecificLocalTimeToSystemTime(const TIME_ZONE_INFORMATION *zone, const SYSTEMTIME *local, LPSYSTEMTIME utc);
void GetSystemTime(LPSYSTEMTIME systemTime);
void GetSystemTimeAsFileTime(LPFILETIME fileTime);
DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION zone);
BOOL FileTimeToLocalFileTime(const FILETIME *utc, LPFILETIME local);
BOOL LocalFileTimeToFileTime(const FILETIME *local, LPFILETIME utc);
// No locale formats natively: both return 0, so callers take their fallback.
int GetDateFormatA(DWORD locale, DWORD flags, const SYSTEMTIME *time, LPCSTR format, LPSTR out, int size);
int GetTimeFormatA(DWORD locale, DWORD flags, const SYSTEMTIME *time, LPCSTR format, LPSTR out, int size);
BOOL GetVersionExA(LPOSVERSIONINFOA info);

// The registry: empty natively (every key is missing).
LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, DWORD access, HKEY *result);
LONG RegCloseKey(HKEY key);
LONG RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved, LPSTR className,
                   LPDWORD classSize, LPFILETIME lastWrite);

// Code pages: the ANSI code page is taken as Windows-1252, the OEM code page as 437.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, LPWSTR wide, int wideLength);
// In Win32 a wideLength of -1 means zero-terminated input, and a length of 0 asks for the size
// needed without writing anything.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR text, int length,
                        LPCSTR defaultChar, LPBOOL usedDefault);
// Converts exactly length characters in place and needs no terminating zero.
DWORD CharUpperBuffA(LPSTR text, DWORD length);
DWORD CharLowerBuffA(LPSTR text, DWORD length);
UINT GetACP(void);
BOOL GetCPInfo(UINT codePage, LPCPINFO info);
BOOL IsDBCSLeadByte(BYTE c);  // never: Windows-1252 has no lead bytes
DWORD CharUpperBuffW(LPWSTR text, DWORD length);
DWORD CharLowerBuffW(LPWSTR text, DWORD length);
int CompareStringA(DWORD locale, DWORD flags, LPCSTR a, int aLength, LPCSTR b, int bLength);

// Resources: LoadStringA reads the string tables a target links in (string_resources.h);
// LoadStringW finds none.
int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int size);
int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size);
HMODULE GetModuleHandleA(LPCSTR name);
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x2
// With this flag the name argument of GetModuleHandleExA is an address inside the module, not a
// string.
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x4
BOOL GetModuleHandleExA(DWORD flags, LPCSTR name, HMODULE *module);
typedef HANDLE HRSRC;
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
