// The Windows C runtime's extensions that the fuzzed modules use (low-level file calls, 64-bit
// seek and stat), over POSIX, for the native fuzz build. The fuzz build includes this header
// before every module source, as the Windows runtime's headers declare these names already.
// Creating or writing a file is checked against the fuzz sandbox.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

#include <string>
#include <strings.h>
#include <unistd.h>

#ifndef __MINGW_PRINTF_FORMAT
#define __MINGW_PRINTF_FORMAT printf  // mingw's <stdio.h> name for the printf format check
#endif

#define _O_RDONLY O_RDONLY
#define _O_WRONLY O_WRONLY
#define _O_RDWR O_RDWR
#define _O_CREAT O_CREAT
#define _O_EXCL O_EXCL
#define _O_TRUNC O_TRUNC
#define _O_APPEND O_APPEND
#define _O_BINARY 0
#define _S_IREAD S_IRUSR
#define _S_IWRITE S_IWUSR
#define _SH_DENYNO 0x40
#define _SH_DENYWR 0x20
#define _SH_DENYRW 0x10

// _open and _sopen: a path with '\' separators gets '/'; creating or opening for writing is
// checked against the sandbox (win32_posix.cpp).
int fuzz_posix_open(const char *path, int flags, int mode);
inline int _open(const char *path, int flags, int mode = 0666)
{
    return fuzz_posix_open(path, flags, mode);
}
inline int _sopen(const char *path, int flags, int, int mode = 0666)
{
    return fuzz_posix_open(path, flags, mode);
}
inline int _close(int fd)
{
    return close(fd);
}
inline int _read(int fd, void *buffer, unsigned n)
{
    return int(read(fd, buffer, n));
}
int fuzz_posix_write(int fd, const void *buffer, unsigned n);
inline int _write(int fd, const void *buffer, unsigned n)
{
    return fuzz_posix_write(fd, buffer, n);
}
inline int64_t _lseeki64(int fd, int64_t offset, int origin)
{
    return int64_t(lseek(fd, off_t(offset), origin));
}
inline int _chsize_s(int fd, int64_t size)
{
    return ftruncate(fd, off_t(size)) == 0 ? 0 : -1;
}
inline FILE *_fdopen(int fd, const char *mode)
{
    return fdopen(fd, mode);
}
inline int _fileno(FILE *f)
{
    return fileno(f);
}
inline int _fseeki64(FILE *f, int64_t offset, int origin)
{
    return fseeko(f, off_t(offset), origin);
}
inline int64_t _ftelli64(FILE *f)
{
    return int64_t(ftello(f));
}
struct _stati64 : stat {
};
inline int _fstati64(int fd, struct _stati64 *st)
{
    return fstat(fd, st);
}
inline int _stati64(const char *path, struct _stati64 *st)
{
    return stat(path, st);
}

inline int _stricmp(const char *a, const char *b)
{
    return strcasecmp(a, b);
}
inline int _strnicmp(const char *a, const char *b, size_t n)
{
    return strncasecmp(a, b, n);
}

// _chmod: a path with '\' separators gets '/'.
inline int _chmod(const char *path, int mode)
{
    std::string native(path);
    for (char &c : native)
        if (c == '\\')
            c = '/';
    return chmod(native.c_str(), mode);
}
