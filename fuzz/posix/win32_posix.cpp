// POSIX implementations of the Win32 functions declared in include/windows.h, for the native
// fuzz build. Paths get '/' for '\' (as Wine does); every call that creates, writes, renames,
// deletes or changes a file first asks the sandbox (sandbox.h) whether the path is inside the
// run's folders. Errors come back as the Win32 codes the modules test for.
#include <windows.h>
#include <mbstring.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwctype>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "sandbox.h"
#include "string_resources.h"

namespace {

// One value per thread. Calls that succeed mostly leave it alone, so it means something only after
// a call has reported failure.
thread_local DWORD g_lastError = 0;

// An errno with no case here, such as EIO, comes back as ERROR_WRITE_FAULT. POSIX gives ENOENT for
// a missing parent folder too, so that also reads as ERROR_FILE_NOT_FOUND.
DWORD from_errno(int e)
{
    switch (e) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOSPC: return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    default: return ERROR_WRITE_FAULT;
    }
}

BOOL fail(DWORD code)
{
    g_lastError = code;
    return FALSE;
}

// Must run directly after the failing call, before anything else can overwrite errno.
BOOL fail_errno()
{
    return fail(from_errno(errno));
}

// Runs a POSIX call that changes the file system at path (0 on success), after the sandbox's
// check: what names the change in the sandbox's report.
BOOL change_path(LPCSTR path, const char *what, int (*call)(const char *))
{
    // The check comes before the call, so a path outside the run's folders ends the process with
    // nothing changed. It gets the raw path because check_write converts the separators itself.
    fuzz_sandbox::check_write(path, what);
    if (call(fuzz_sandbox::native_path(path).c_str()) != 0)
        return fail_errno();
    return TRUE;
}

// Copies text (n bytes and its NUL) to a caller's buffer of size bytes: n, or the size it needs
// (NUL included) when it does not fit, as the Win32 string getters answer.
DWORD copy_out(const char *text, size_t n, LPSTR buffer, DWORD size)
{
    // For "abc" (n = 3), a size of 3 returns 4 and leaves the buffer untouched, while a size of 4
    // copies the text with its NUL and returns 3. A result below size therefore means success.
    if (n + 1 > size)
        return DWORD(n + 1);
    std::memcpy(buffer, text, n + 1);
    return DWORD(n);
}

// What a HANDLE from CreateFileA points to, owned by the caller until CloseHandle. The path is
// kept in native form so that later changes through the descriptor can be checked against the
// sandbox again.
struct FileHandle {
    int fd;
    bool writable;
    std::string path;
};

// State of one search, which owns dir. The folder is kept because readdir yields bare names, and
// next_match needs a full path to read each entry's attributes.
struct FindHandle {
    DIR *dir;
    std::string folder;
    std::string pattern;
};

// FILETIME counts 100 ns since 1601-01-01; Unix time seconds since 1970-01-01.
const int64_t kUnixEpochIn100ns = 116444736000000000LL;

uint64_t filetime_value(const FILETIME &ft)
{
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    return (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

FILETIME filetime_of(uint64_t v)
{
    FILETIME ft;
    ft.dwLowDateTime = DWORD(v);
    ft.dwHighDateTime = DWORD(v >> 32);
    return ft;
}

FILETIME to_filetime(const struct timespec &t)
{
    // A time of 1 s and 500 ns becomes the epoch constant plus 10000005. Anything finer than 100
    // ns is dropped.
    return filetime_of(uint64_t(int64_t(t.tv_sec) * 10000000 + t.tv_nsec / 100 + kUnixEpochIn100ns));
}

DWORD attributes_of(const struct stat &st)
{
    DWORD a = 0;
    if (S_ISDIR(st.st_mode))
        a |= FILE_ATTRIBUTE_DIRECTORY;
    // Only the owner's write bit decides read-only, the same bit SetFileAttributesA gives back
    // when it clears the attribute.
    if (!(st.st_mode & S_IWUSR))
        a |= FILE_ATTRIBUTE_READONLY;
    // FILE_ATTRIBUTE_NORMAL is valid only on its own, so it stands in when no other bit is set.
    return a ? a : FILE_ATTRIBUTE_NORMAL;
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t days_from_civil(int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March, which puts the leap day last, so January and February belong
    // to the year before. For 2000-02-29: y = 1999, era = 4, yoe = 399, doy = 365, doe = 146096,
    // and the result is 11016.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first to round down and keep
    // yoe within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // From March on, each run of five months has 153 days, and this expression gives the days
    // before the month: 0 for March, 31 for April, 337 for February.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the number of days in 400 years, and 719468 the number from 0000-03-01 to
    // 1970-01-01.
    return era * 146097 + int64_t(doe) - 719468;
}

// Inverse of days_from_civil, with the same March-based years and 400-year eras; the two must keep
// the same constants.
void civil_from_days(int64_t z, int &y, unsigned &m, unsigned &d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // The corrections take out the leap days, so that dividing by 365 does not run into the next
    // year. The last day of an era, doe = 146096, gives (146096 - 100 + 4 - 1) / 365 = 399 and not
    // 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = int(int64_t(yoe) + era * 400);
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // Back to years starting in January: the first two months belong to the next civil year.
    y += m <= 2;
}

// Windows-1252 and code page 437, bytes 0x80-0xFF. The five bytes 1252 leaves undefined map to
// the C1 controls of the same value, as Windows does.
const uint16_t kCp1252[128] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152,
    0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122,
    0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, 0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0,
    0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD,
    0x00CE, 0x00CF, 0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA,
    0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4,
    0x00F5, 0x00F6, 0x00F7, 0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF};
// Indexed by byte minus 0x80, so byte 0x81 gives 0x00FC. WideCharToMultiByte searches the same
// table for the way back, where the index plus 0x80 is the byte.
const uint16_t kCp437[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Strict UTF-8 decoding of the sequence at text[i] (i moves past it); -1 when invalid.
long decode_utf8(const unsigned char *text, int length, int &i)
{
    unsigned c = text[i];
    if (c < 0x80) {
        ++i;
        return long(c);
    }
    // Number of continuation bytes the lead byte asks for. A stray continuation byte, or a lead
    // byte of 0xF8 and up, gives -1.
    int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    // A sequence cut off by the end of the text is invalid, and this test also keeps the loop
    // below from reading past length.
    if (extra < 0 || i + extra >= length)
        return -1;
    // The mask keeps the lead byte's payload: 5, 4 or 3 bits for 1, 2 or 3 continuation bytes. E2
    // 82 AC starts with 2, then becomes 0x82 and finally 0x20AC.
    long cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        unsigned t = text[i + k];
        if ((t & 0xC0) != 0x80)
            return -1;
        cp = (cp << 6) | long(t & 0x3F);
    }
    // Smallest code point that needs each length; anything lower is an overlong form, such as C0
    // 80 for 0. Surrogates and values above 0x10FFFF are refused as well.
    static const long kMin[4] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return -1;
    // i moves only on success, so after -1 the caller has to step forward itself or it would loop
    // forever.
    i += extra + 1;
    return cp;
}

}  // namespace

DWORD GetLastError(void)
{
    return g_lastError;
}

void SetLastError(DWORD code)
{
    g_lastError = code;
}

DWORD GetCurrentProcessId(void)
{
    return DWORD(getpid());
}

ULONGLONG GetTickCount64(void)
{
    // The monotonic clock does not jump when the wall clock is set, so differences between two
    // ticks stay meaningful.
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return ULONGLONG(t.tv_sec) * 1000 + ULONGLONG(t.tv_nsec / 1000000);
}

DWORD GetTickCount(void)
{
    // Keeps the low 32 bits, which wrap about every 49.7 days; compare ticks by unsigned
    // subtraction.
    return DWORD(GetTickCount64());
}

DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size)
{
    const char *v = std::getenv(name);
    if (!v) {
        g_lastError = 203;  // ERROR_ENVVAR_NOT_FOUND
        return 0;
    }
    return copy_out(v, std::strlen(v), buffer, size);
}

DWORD FormatMessageA(DWORD, LPCVOID, DWORD id, DWORD, LPSTR buffer, DWORD size, void *)
{
    int n = std::snprintf(buffer, size, "system error %u", unsigned(id));
    // A cut-off text counts as failure and returns 0. "system error 5" has 14 characters, so it
    // needs a size of at least 15. The text goes straight into buffer whatever the flags say.
    return n < 0 || DWORD(n) >= size ? 0 : DWORD(n);
}

DWORD GetTempPathA(DWORD size, LPSTR buffer)
{
    // The trailing separator is part of the Win32 result, since callers append a leaf name
    // directly; it is included in the returned length.
    std::string t = fuzz_sandbox::temp_folder() + "/";
    return copy_out(t.c_str(), t.size(), buffer, size);
}

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD disposition, DWORD attributes,
                   HANDLE)
{
    std::string path = fuzz_sandbox::native_path(name);
    // Asking only to write attributes counts as writing for the sandbox, yet the descriptor is
    // opened read-only below, which is enough for futimens in SetFileTime.
    bool write = (access & (GENERIC_WRITE | FILE_WRITE_ATTRIBUTES)) != 0;
    int flags = O_CLOEXEC;
    if (access & GENERIC_WRITE)
        flags |= (access & GENERIC_READ) ? O_RDWR : O_WRONLY;
    else
        flags |= O_RDONLY;
    // A disposition without a case adds no flag, so OPEN_EXISTING on a missing file fails with
    // ENOENT.
    switch (disposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    default: break;
    }
    // O_CREAT is tested too, because even a read-only open with it would leave a new file behind.
    if (write || (flags & O_CREAT))
        fuzz_sandbox::check_write(name, "file created or opened for writing");
    // A folder opens only with FILE_FLAG_BACKUP_SEMANTICS (to set its times), as on Windows.
    struct stat st;
    int fd;
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        if (!(attributes & FILE_FLAG_BACKUP_SEMANTICS)) {
            g_lastError = ERROR_ACCESS_DENIED;
            return INVALID_HANDLE_VALUE;
        }
        // The flags built above are dropped here: POSIX refuses to open a folder for writing, and
        // a read-only descriptor is enough to set its times.
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY);
    } else {
        fd = open(path.c_str(), flags, 0666);
    }
    if (fd < 0) {
        // open reports EEXIST for CREATE_NEW on an existing file, where Win32 answers
        // ERROR_FILE_EXISTS. from_errno would give ERROR_ALREADY_EXISTS, which is the answer for
        // folders.
        g_lastError = errno == EEXIST ? ERROR_FILE_EXISTS : from_errno(errno);
        return INVALID_HANDLE_VALUE;
    }
    g_lastError = 0;
    return new FileHandle{fd, write, path};
}

BOOL CloseHandle(HANDLE handle)
{
    // The cast is unchecked here and in the other file calls, so only handles from CreateFileA may
    // be passed; search handles go to FindClose.
    auto *h = static_cast<FileHandle *>(handle);
    if (!h || handle == INVALID_HANDLE_VALUE)
        return FALSE;
    close(h->fd);
    delete h;
    return TRUE;
}

// The result of a read or write that moved n bytes (-1: errno says why) into *count.
static BOOL transferred(ssize_t n, LPDWORD count)
{
    *count = n < 0 ? 0 : DWORD(n);
    // A count of 0 without an error is still success, which is how ReadFile reports the end of a
    // file. count is written on both outcomes and must not be null.
    return n < 0 ? fail_errno() : TRUE;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, void *)
{
    auto *h = static_cast<FileHandle *>(file);
    return transferred(::read(h->fd, buffer, toRead), read);
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, void *)
{
    auto *h = static_cast<FileHandle *>(file);
    fuzz_sandbox::check_write(h->path.c_str(), "file written");
    // The requested size is counted before the write, so a run over budget stops before the bytes
    // reach the disk. A short or failed write still counts in full.
    fuzz_sandbox::count_written(toWrite);
    return transferred(::write(h->fd, buffer, toWrite), written);
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPosition, DWORD method)
{
    auto *h = static_cast<FileHandle *>(file);
    int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : SEEK_END;
    // The distance may be negative. A target before the start of the file makes lseek fail with
    // EINVAL, which callers see as ERROR_INVALID_PARAMETER.
    off_t at = lseek(h->fd, off_t(distance.QuadPart), whence);
    if (at < 0)
        return fail_errno();
    if (newPosition)
        newPosition->QuadPart = at;
    return TRUE;
}

BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size)
{
    struct stat st;
    if (fstat(static_cast<FileHandle *>(file)->fd, &st) != 0)
        return fail_errno();
    size->QuadPart = st.st_size;
    return TRUE;
}

BOOL SetEndOfFile(HANDLE file)
{
    auto *h = static_cast<FileHandle *>(file);
    fuzz_sandbox::check_write(h->path.c_str(), "file truncated");
    // A zero seek from the current position only reads it. Cutting there shortens the file, or
    // extends it when the position lies past the end; such growth is not passed to count_written
    // but shows in the sizes that end_run adds up.
    off_t at = lseek(h->fd, 0, SEEK_CUR);
    if (at < 0 || ftruncate(h->fd, at) != 0)
        return fail_errno();
    return TRUE;
}

BOOL SetFileTime(HANDLE file, const FILETIME *, const FILETIME *, const FILETIME *write)
{
    auto *h = static_cast<FileHandle *>(file);
    fuzz_sandbox::check_write(h->path.c_str(), "file time set");
    // Only the last-write time is applied. Without one there is nothing to change, and the call
    // succeeds.
    if (!write)
        return TRUE;
    int64_t v = int64_t(filetime_value(*write)) - kUnixEpochIn100ns;
    struct timespec times[2];
    times[0].tv_sec = 0;
    // Leaves the access time as it is; tv_sec is then ignored.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time_t(v / 10000000);
    // tv_nsec must lie within 0 to 999999999 even for times before 1970, where the remainder is
    // negative. For v = -1 this gives 999999900, and the step below lowers the seconds from 0 to
    // -1.
    times[1].tv_nsec = long((v % 10000000 + 10000000) % 10000000) * 100;
    if (v < 0 && v % 10000000)
        times[1].tv_sec -= 1;
    if (futimens(h->fd, times) != 0)
        return fail_errno();
    return TRUE;
}

BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES)
{
    // mkdir takes a mode, so a lambda without captures fits it to the plain function pointer that
    // change_path expects.
    return change_path(path, "folder created", [](const char *p) { return mkdir(p, 0777); });
}

BOOL RemoveDirectoryA(LPCSTR path)
{
    return change_path(path, "folder removed", rmdir);
}

BOOL DeleteFileA(LPCSTR path)
{
    return change_path(path, "file deleted", unlink);
}

BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags)
{
    fuzz_sandbox::check_write(from, "file moved");
    // Both ends are checked, since a move removes one name and creates or replaces the other.
    fuzz_sandbox::check_write(to, "file moved");
    std::string a = fuzz_sandbox::native_path(from), b = fuzz_sandbox::native_path(to);
    struct stat st;
    // rename silently replaces an existing file, so the Win32 refusal has to be made here. lstat
    // also counts a dangling link as an existing name.
    if (!(flags & MOVEFILE_REPLACE_EXISTING) && lstat(b.c_str(), &st) == 0)
        return fail(ERROR_ALREADY_EXISTS);
    if (rename(a.c_str(), b.c_str()) != 0)
        return fail_errno();
    return TRUE;
}

DWORD GetFileAttributesA(LPCSTR path)
{
    struct stat st;
    if (stat(fuzz_sandbox::native_path(path).c_str(), &st) != 0) {
        // Called only to record the error: its FALSE is not this function's failure value.
        fail_errno();
        return INVALID_FILE_ATTRIBUTES;
    }
    return attributes_of(st);
}

BOOL SetFileAttributesA(LPCSTR path, DWORD attributes)
{
    fuzz_sandbox::check_write(path, "attributes set");
    std::string p = fuzz_sandbox::native_path(path);
    struct stat st;
    if (stat(p.c_str(), &st) != 0)
        return fail_errno();
    mode_t mode = st.st_mode & 07777;
    // Setting read-only clears the write bits of owner, group and others, but clearing it restores
    // only the owner's: 0664 becomes 0444 and then 0644. Other attributes have no effect.
    mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~0222) : (mode | S_IWUSR);
    if (chmod(p.c_str(), mode) != 0)
        return fail_errno();
    return TRUE;
}

BOOL GetFileAttributesExA(LPCSTR path, GET_FILEEX_INFO_LEVELS, LPVOID info)
{
    struct stat st;
    if (stat(fuzz_sandbox::native_path(path).c_str(), &st) != 0)
        return fail_errno();
    auto *data = static_cast<WIN32_FILE_ATTRIBUTE_DATA *>(info);
    data->dwFileAttributes = attributes_of(st);
    // st_ctim is the time of the last status change, used here because POSIX stat has no creation
    // time.
    data->ftCreationTime = to_filetime(st.st_ctim);
    data->ftLastAccessTime = to_filetime(st.st_atim);
    data->ftLastWriteTime = to_filetime(st.st_mtim);
    data->nFileSizeHigh = DWORD(uint64_t(st.st_size) >> 32);
    data->nFileSizeLow = DWORD(uint64_t(st.st_size));
    return TRUE;
}

BOOL GetDiskFreeSpaceExA(LPCSTR folder, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total, PULARGE_INTEGER free)
{
    struct statvfs st;
    if (statvfs(fuzz_sandbox::native_path(folder).c_str(), &st) != 0)
        return fail_errno();
    // f_bavail leaves out the blocks reserved for privileged users, while f_bfree below includes
    // them. Counts are in units of f_frsize and widened before multiplying.
    if (freeToCaller)
        freeToCaller->QuadPart = ULONGLONG(st.f_bavail) * st.f_frsize;
    if (total)
        total->QuadPart = ULONGLONG(st.f_blocks) * st.f_frsize;
    if (free)
        free->QuadPart = ULONGLONG(st.f_bfree) * st.f_frsize;
    return TRUE;
}

static BOOL next_match(FindHandle *f, WIN32_FIND_DATAA *data)
{
    while (struct dirent *e = readdir(f->dir)) {
        // Names match without regard to case, as on Windows. FNM_PERIOD is not set, so "*" also
        // matches "." and "..", which FindFirstFile reports as well.
        if (fnmatch(f->pattern.c_str(), e->d_name, FNM_CASEFOLD) != 0)
            continue;
        std::string full = f->folder + "/" + e->d_name;
        WIN32_FILE_ATTRIBUTE_DATA a;
        // An entry whose attributes cannot be read, such as a dangling link or a file just
        // removed, is passed over instead of ending the search.
        if (!GetFileAttributesExA(full.c_str(), GetFileExInfoStandard, &a))
            continue;
        std::memset(data, 0, sizeof *data);
        data->dwFileAttributes = a.dwFileAttributes;
        data->ftCreationTime = a.ftCreationTime;
        data->ftLastAccessTime = a.ftLastAccessTime;
        data->ftLastWriteTime = a.ftLastWriteTime;
        data->nFileSizeHigh = a.nFileSizeHigh;
        data->nFileSizeLow = a.nFileSizeLow;
        std::snprintf(data->cFileName, sizeof data->cFileName, "%s", e->d_name);
        return TRUE;
    }
    return fail(18);  // ERROR_NO_MORE_FILES
}

HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA *data)
{
    std::string p = fuzz_sandbox::native_path(pattern);
    size_t slash = p.rfind('/');
    // For "a\b\*.txt" the folder is "a/b" and the leaf "*.txt". Without a separator the current
    // folder is searched.
    std::string folder = slash == std::string::npos ? "." : p.substr(0, slash);
    std::string leaf = slash == std::string::npos ? p : p.substr(slash + 1);
    // On Windows "*.*" matches names without a dot too, but fnmatch would insist on one.
    if (leaf == "*.*")
        leaf = "*";
    DIR *dir = opendir(folder.c_str());
    if (!dir) {
        fail_errno();
        return INVALID_HANDLE_VALUE;
    }
    auto *f = new FindHandle{dir, folder, leaf};
    if (!next_match(f, data)) {
        // The caller never sees this handle, so it is freed here. The last error is then replaced,
        // because a first search without a match reports ERROR_FILE_NOT_FOUND and not
        // ERROR_NO_MORE_FILES.
        closedir(dir);
        delete f;
        g_lastError = ERROR_FILE_NOT_FOUND;
        return INVALID_HANDLE_VALUE;
    }
    return f;
}

BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA *data)
{
    return next_match(static_cast<FindHandle *>(find), data);
}

BOOL FindClose(HANDLE find)
{
    // No check for null or INVALID_HANDLE_VALUE: pass only a handle that FindFirstFileA returned
    // successfully.
    auto *f = static_cast<FindHandle *>(find);
    closedir(f->dir);
    delete f;
    return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME *fileTime, LPSYSTEMTIME st)
{
    uint64_t v = filetime_value(*fileTime);
    // Win32 refuses values with the top bit set, and the limit keeps the year small enough for a
    // WORD.
    if (v >= 0x8000000000000000ULL)
        return fail(ERROR_INVALID_PARAMETER);
    uint64_t ms = v / 10000;
    int64_t days = int64_t(ms / 86400000) - 134774;  // 1601-01-01 to 1970-01-01
    uint64_t inDay = ms % 86400000;
    int y;
    unsigned m, d;
    civil_from_days(days, y, m, d);
    st->wYear = WORD(y);
    st->wMonth = WORD(m);
    st->wDay = WORD(d);
    // days % 7 is negative before 1970, and adding 11 (4 plus 7) keeps the sum positive. Day -1
    // gives 10 % 7 = 3, a Wednesday.
    st->wDayOfWeek = WORD(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday (4)
    st->wHour = WORD(inDay / 3600000);
    st->wMinute = WORD(inDay / 60000 % 60);
    st->wSecond = WORD(inDay / 1000 % 60);
    st->wMilliseconds = WORD(inDay % 1000);
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME *st, LPFILETIME fileTime)
{
    // February is allowed 29 days here; the leap-year test below sorts out the other years.
    static const int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The lower year limit keeps the day count from going negative, and the upper one keeps the
    // result within what FileTimeToSystemTime accepts. wDayOfWeek is ignored.
    if (st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 || st->wDay < 1 ||
        st->wDay > kDays[st->wMonth - 1] || st->wHour > 23 || st->wMinute > 59 || st->wSecond > 59 ||
        st->wMilliseconds > 999)
        return fail(ERROR_INVALID_PARAMETER);
    bool leap = (st->wYear % 4 == 0 && st->wYear % 100 != 0) || st->wYear % 400 == 0;
    if (st->wMonth == 2 && st->wDay == 29 && !leap)
        return fail(ERROR_INVALID_PARAMETER);
    int64_t days = days_from_civil(st->wYear, st->wMonth, st->wDay) + 134774;
    uint64_t ms = uint64_t(days) * 86400000 + uint64_t(st->wHour) * 3600000 + uint64_t(st->wMinute) * 60000 +
                  uint64_t(st->wSecond) * 1000 + st->wMilliseconds;
    *fileTime = filetime_of(ms * 10000);
    return TRUE;
}

// Zone conversions use the zone's standard bias only (the fuzz process runs in UTC: no zone
// is the identity).
static BOOL shift_minutes(const SYSTEMTIME *in, LPSYSTEMTIME out, int64_t minutes)
{
    // Going through FILETIME lets the shift carry into day, month and year. The input is read
    // completely before out is written, so both may be the same object.
    FILETIME ft;
    if (!SystemTimeToFileTime(in, &ft))
        return FALSE;
    int64_t shifted = int64_t(filetime_value(ft)) + minutes * 600000000LL;
    // A shift to before 1601 has no FILETIME; too large a result is caught by
    // FileTimeToSystemTime.
    if (shifted < 0)
        return fail(ERROR_INVALID_PARAMETER);
    ft = filetime_of(uint64_t(shifted));
    return FileTimeToSystemTime(&ft, out);
}

BOOL SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION *zone, const SYSTEMTIME *utc, LPSYSTEMTIME local)
{
    // Win32 defines UTC as local time plus bias, hence the minus sign. With a Bias of -60 and a
    // StandardBias of 0, 12:00 UTC becomes 13:00 local.
    return shift_minutes(utc, local, zone ? -(int64_t(zone->Bias) + zone->StandardBias) : 0);
}

BOOL TzSpecificLocalTimeToSystemTime(const TIME_ZONE_INFORMATION *zone, const SYSTEMTIME *local, LPSYSTEMTIME utc)
{
    return shift_minutes(local, utc, zone ? int64_t(zone->Bias) + zone->StandardBias : 0);
}

void GetSystemTime(LPSYSTEMTIME st)
{
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    FileTimeToSystemTime(&ft, st);
}

UINT GetACP(void)
{
    // Must agree with kCp1252, which the conversions use for every code page other than UTF-8 and
    // OEM.
    return 1252;
}

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, LPWSTR wide, int wideLength)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    // A negative length means the text ends with a NUL, which is then converted and counted as
    // well. WideCharToMultiByte follows the same rule.
    if (length < 0)
        length = int(std::strlen(text)) + 1;
    int n = 0;
    for (int i = 0; i < length;) {
        long cp;
        if (codePage == CP_UTF8) {
            cp = decode_utf8(p, length, i);
            if (cp < 0) {
                if (flags & MB_ERR_INVALID_CHARS) {
                    g_lastError = ERROR_NO_UNICODE_TRANSLATION;
                    return 0;
                }
                cp = 0xFFFD;
                // Skips a single byte and tries again, so a cut-off E2 82 at the end gives two
                // U+FFFD, one for each byte.
                ++i;
            }
        } else {
            unsigned c = p[i++];
            cp = c < 0x80 ? c : (codePage == CP_OEMCP ? kCp437 : kCp1252)[c - 0x80];
        }
        // With a wideLength of 0 nothing is stored and only the needed count is returned.
        if (wideLength) {
            if (n >= wideLength) {
                g_lastError = ERROR_INSUFFICIENT_BUFFER;
                return 0;
            }
            // Each code point takes one element, without surrogate pairs; WideCharToMultiByte
            // reads them back the same way.
            wide[n] = WCHAR(cp);
        }
        ++n;
    }
    return n;
}

int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR wide, int wideLength, LPSTR text, int length,
                        LPCSTR defaultChar, LPBOOL usedDefault)
{
    if (wideLength < 0)
        wideLength = int(std::wcslen(wide)) + 1;
    // The whole result is built first, so its size is known before text is touched, and a buffer
    // that is too small stays unchanged.
    std::string out;
    for (int i = 0; i < wideLength; ++i) {
        auto cp = static_cast<unsigned long>(wide[i]);
        if (codePage == CP_UTF8) {
            if (cp < 0x80) {
                out += char(cp);
            } else if (cp < 0x800) {
                // U+00E9 becomes C3 A9: 0xE9 >> 6 is 3, and the low six bits are 0x29.
                out += char(0xC0 | (cp >> 6));
                out += char(0x80 | (cp & 0x3F));
            } else if (cp < 0x10000) {
                out += char(0xE0 | (cp >> 12));
                out += char(0x80 | ((cp >> 6) & 0x3F));
                out += char(0x80 | (cp & 0x3F));
            } else {
                out += char(0xF0 | (cp >> 18));
                out += char(0x80 | ((cp >> 12) & 0x3F));
                out += char(0x80 | ((cp >> 6) & 0x3F));
                out += char(0x80 | (cp & 0x3F));
            }
            continue;
        }
        const uint16_t *table = codePage == CP_OEMCP ? kCp437 : kCp1252;
        int byte = cp < 0x80 ? int(cp) : -1;
        // Searches the table backwards from value to byte and stops at the first hit. With code
        // page 437, 0x00C7 is found at index 0 and gives 0x80, while 0x20AC is not there and gets
        // the default character.
        for (int k = 0; byte < 0 && k < 128; ++k)
            if (table[k] == cp)
                byte = 0x80 + k;
        if (byte < 0) {
            byte = defaultChar ? (unsigned char)defaultChar[0] : '?';
            // Only ever set to TRUE, so the caller must start it at FALSE.
            if (usedDefault)
                *usedDefault = TRUE;
        }
        out += char(byte);
    }
    // A size query; the answer includes the NUL when wideLength was negative.
    if (length == 0)
        return int(out.size());
    if (int(out.size()) > length) {
        g_lastError = ERROR_INSUFFICIENT_BUFFER;
        return 0;
    }
    std::memcpy(text, out.data(), out.size());
    return int(out.size());
}

// Windows-1252 case mapping.
static unsigned char upper_1252(unsigned char c)
{
    if (c >= 'a' && c <= 'z')
        return c - 32;
    // The accented letters sit 32 apart like the ASCII ones. 0xF7 is the division sign and would
    // turn into the multiplication sign 0xD7. The pairs in the switch do not follow this distance.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return c - 32;
    switch (c) {
    case 0x9A: return 0x8A;
    case 0x9C: return 0x8C;
    case 0x9E: return 0x8E;
    case 0xFF: return 0x9F;
    default: return c;
    }
}

static unsigned char lower_1252(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c + 32;
    // Mirror of upper_1252, leaving out the multiplication sign 0xD7. The two functions must keep
    // the same pairs.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 32;
    switch (c) {
    case 0x8A: return 0x9A;
    case 0x8C: return 0x9C;
    case 0x8E: return 0x9E;
    case 0x9F: return 0xFF;
    default: return c;
    }
}

// Maps every character of text[0..length) through map: length.
template <class Char, class Map>
static DWORD map_buffer(Char *text, DWORD length, Map map)
{
    // The length alone ends the loop; a NUL inside the text does not.
    for (DWORD i = 0; i < length; ++i)
        text[i] = map(text[i]);
    return length;
}

DWORD CharUpperBuffA(LPSTR text, DWORD length)
{
    // The cast to unsigned char matters where char is signed, as bytes from 0x80 up would
    // otherwise fail the range tests.
    return map_buffer(text, length, [](char c) { return char(upper_1252((unsigned char)c)); });
}

DWORD CharLowerBuffA(LPSTR text, DWORD length)
{
    return map_buffer(text, length, [](char c) { return char(lower_1252((unsigned char)c)); });
}

// The C runtime's _open and _write (crt_compat.h).
int fuzz_posix_open(const char *path, int flags, int mode)
{
    // O_RDONLY is 0 and cannot be tested for, so the flags that write, create or truncate are
    // listed. Errors stay in errno, as C runtime callers expect, and do not reach the last error.
    if (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC))
        fuzz_sandbox::check_write(path, "file created or opened for writing");
    return open(fuzz_sandbox::native_path(path).c_str(), flags | O_CLOEXEC, mode);
}

int fuzz_posix_write(int fd, const void *buffer, unsigned n)
{
    // Only the descriptor is known here, so there is no path to check; that happened in
    // fuzz_posix_open. Counting comes before writing, as in WriteFile.
    fuzz_sandbox::count_written(n);
    return int(write(fd, buffer, n));
}

// ---- locale, registry, versions, zones, resources -----------------------------------------

BOOL GetCPInfo(UINT, LPCPINFO info)
{
    // The zeroed lead-byte table and a MaxCharSize of 1 describe a single-byte code page, in line
    // with IsDBCSLeadByte below.
    std::memset(info, 0, sizeof *info);
    info->MaxCharSize = 1;
    info->DefaultChar[0] = '?';
    return TRUE;
}

DWORD CharUpperBuffW(LPWSTR text, DWORD length)
{
    // towupper follows the process's C locale, unlike the fixed Windows-1252 mapping used for
    // bytes.
    return map_buffer(text, length, [](WCHAR c) { return WCHAR(std::towupper(wint_t(c))); });
}

DWORD CharLowerBuffW(LPWSTR text, DWORD length)
{
    return map_buffer(text, length, [](WCHAR c) { return WCHAR(std::towlower(wint_t(c))); });
}

static int compare_bytes(const unsigned char *a, const unsigned char *b, size_t n, bool fold)
{
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = fold ? lower_1252(a[i]) : a[i], y = fold ? lower_1252(b[i]) : b[i];
        // The difference is tested before the NUL, so a string that ends first compares as
        // smaller. With a limit of SIZE_MAX the NUL is what ends the loop, so both strings must
        // have one.
        if (x != y)
            return x < y ? -1 : 1;
        if (!x)
            return 0;
    }
    return 0;
}

int CompareStringA(DWORD, DWORD flags, LPCSTR a, int aLength, LPCSTR b, int bLength)
{
    // Explicit lengths are taken as given, so a NUL inside them is compared like any other byte.
    // The order is by byte value; the locale is ignored.
    size_t la = aLength < 0 ? std::strlen(a) : size_t(aLength), lb = bLength < 0 ? std::strlen(b) : size_t(bLength);
    size_t n = la < lb ? la : lb;
    int c = 0;
    for (size_t i = 0; i < n && c == 0; ++i) {
        unsigned char x = (unsigned char)a[i], y = (unsigned char)b[i];
        if (flags & NORM_IGNORECASE) {
            x = lower_1252(x);
            y = lower_1252(y);
        }
        c = x == y ? 0 : x < y ? -1 : 1;
    }
    // When the shared part is equal the shorter text comes first: "ab" against "abc" gives
    // CSTR_LESS_THAN.
    if (c == 0)
        c = la == lb ? 0 : la < lb ? -1 : 1;
    return c < 0 ? CSTR_LESS_THAN : c == 0 ? CSTR_EQUAL : CSTR_GREATER_THAN;
}

int _mbscmp(const unsigned char *a, const unsigned char *b)
{
    return compare_bytes(a, b, SIZE_MAX, false);
}

int _mbsicmp(const unsigned char *a, const unsigned char *b)
{
    return compare_bytes(a, b, SIZE_MAX, true);
}

int _mbsnbcmp(const unsigned char *a, const unsigned char *b, size_t n)
{
    return compare_bytes(a, b, n, false);
}

int _mbsnbicmp(const unsigned char *a, const unsigned char *b, size_t n)
{
    return compare_bytes(a, b, n, true);
}

int LoadStringW(HINSTANCE, UINT, LPWSTR buffer, int size)
{
    if (size > 0)
        buffer[0] = 0;
    return 0;
}

// Without a string table linked in, every string is missing.
__attribute__((weak)) const char *fuzz_posix_string(unsigned)
{
    return nullptr;
}

int LoadStringA(HINSTANCE, UINT id, LPSTR buffer, int size)
{
    // Calls the weak default above unless a linked string table supplies a strong definition,
    // which then takes its place.
    const char *text = fuzz_posix_string(id);
    if (size <= 0)
        return 0;
    if (!text) {
        buffer[0] = 0;
        g_lastError = 1814;  // ERROR_RESOURCE_NAME_NOT_FOUND
        return 0;
    }
    int n = std::snprintf(buffer, size_t(size), "%s", text);
    // snprintf returns the full length even when it cuts the text, but LoadString reports the
    // characters copied: "hello" with a size of 4 stores "hel" and returns 3.
    return n >= size ? size - 1 : n;
}

BOOL GetModuleHandleExA(DWORD, LPCSTR, HMODULE *module)
{
    *module = GetModuleHandleA(nullptr);
    return TRUE;
}

HMODULE GetModuleHandleA(LPCSTR)
{
    // The address of a static serves as a stable handle that is never null. Every name gets the
    // same one, and there is nothing behind it to read.
    static int self;
    return &self;
}

HRSRC FindResourceA(HMODULE, LPCSTR, LPCSTR)
{
    g_lastError = 1813;  // ERROR_RESOURCE_TYPE_NOT_FOUND
    return nullptr;
}

void GetSystemTimeAsFileTime(LPFILETIME fileTime)
{
    // Needs wall-clock time since 1970, so this uses CLOCK_REALTIME and not the tick counters'
    // monotonic clock.
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    *fileTime = to_filetime(t);
}

DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION zone)
{
    // All biases are zero, so passing this zone to the conversions above leaves times unchanged,
    // just as the two file time conversions below do.
    std::memset(zone, 0, sizeof *zone);
    return TIME_ZONE_ID_UNKNOWN;  // the fuzz process runs in UTC
}

BOOL FileTimeToLocalFileTime(const FILETIME *utc, LPFILETIME local)
{
    *local = *utc;
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME *local, LPFILETIME utc)
{
    *utc = *local;
    return TRUE;
}

int GetDateFormatA(DWORD, DWORD, const SYSTEMTIME *, LPCSTR, LPSTR, int)
{
    // Both formatters fail without touching the buffer, so callers need a way to go on without the
    // text.
    g_lastError = ERROR_INVALID_PARAMETER;
    return 0;
}

int GetTimeFormatA(DWORD, DWORD, const SYSTEMTIME *, LPCSTR, LPSTR, int)
{
    g_lastError = ERROR_INVALID_PARAMETER;
    return 0;
}

BOOL GetVersionExA(LPOSVERSIONINFOA info)
{
    // A fixed answer, so what a module does by version does not depend on the host. The
    // structure's size field is not read.
    info->dwMajorVersion = 5;
    info->dwMinorVersion = 1;
    info->dwBuildNumber = 2600;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    info->szCSDVersion[0] = 0;
    return TRUE;
}

LONG RegOpenKeyExA(HKEY, LPCSTR, DWORD, DWORD, HKEY *result)
{
    *result = nullptr;
    // Registry functions return their error code directly and leave the last error alone. No key
    // can be opened, so the calls below answer as an empty registry would.
    return ERROR_FILE_NOT_FOUND;
}

LONG RegCloseKey(HKEY)
{
    return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY, LPCSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD)
{
    return ERROR_FILE_NOT_FOUND;
}

LONG RegEnumKeyExA(HKEY, DWORD, LPSTR, LPDWORD, LPDWORD, LPSTR, LPDWORD, LPFILETIME)
{
    // Ends an enumeration loop at its first index.
    return ERROR_NO_MORE_ITEMS;
}

BOOL IsDBCSLeadByte(BYTE)
{
    return FALSE;
}
