// Listing grammars of every server system: one table of numbered cases, each a LIST line and the
// FileObject it must give (kind, mode, owner, group, size, name, path, version, UTC time).
// The clock is pinned to 2024-03-15 12:00 UTC and the server zone is UTC unless a case says so.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "framework/clock.h"
#include "testing/fixtures.h"
#include "listing_case_support.h"
#include "listing_parsers.h"
#include "server_dialect.h"

using namespace listing_test;

namespace {

// One-letter names keep the rows of the table short. The modes beside them are the usual octal
// permissions written in hexadecimal: 0x1ED is 0755 and 0x1A4 is 0644.
const DWORD D = FileKind::Directory;
const DWORD L = FileKind::Link;
const DWORD F = FileKind::File;
const DWORD S = FileKind::Special;
const FtpResult NP = FTP_E_LISTING_LINE;

// A string literal with its embedded NUL bytes.
#define BYTES(literal) std::string(literal, sizeof(literal) - 1)

// Only the result code matters here, because Describe stops after the code when it is not FTP_OK.
// The other values just fill the struct.
#define NOT_PARSED {NP, 0, 0, nullptr, nullptr, 0, nullptr, nullptr, -1, "0"}

// One row of the table. The id is printed when the row fails, so it should stay unique.
struct ListingCase {
    const char *id;
    // The number handed to SetSystemType. It selects the grammar, so the same text can give
    // different results under different numbers: cases 03 and 72 are both UNIX-style lines, but
    // the DOS grammar reports no mode, owner or group.
    int system;
    const char *line;
    Expected expected;
};

// Sizes listed in blocks are turned into bytes: case 41 has 3 VMS blocks, 3 * 512 = 1536, and case
// 100 has 3 blocks of fix-4096, 3 * 4096 = 12288. Set-id and sticky letters add to the permission
// bits: rwsr-sr-t is octal 7755, 0xFED. An unknown month does not refuse the line but gives
// 1900-01-01 00:00, as in cases 25, 52 and 78. The version stays -1 except for VMS. Where several
// patterns could read a line, the first that fits decides, so the order of the patterns is part of
// what these rows fix.
const ListingCase kCases[] = {
    // UNIX: kinds, modes, the eight entry patterns and the device patterns.
    {"01-unix-total", 1, "total 12", NOT_PARSED},
    {"02-unix-total-upper-case", 1, "TOTAL: 3", NOT_PARSED},
    {"03-unix-dir", 1, "drwxr-xr-x 2 root wheel 512 Jan 5 12:30 pub",
     {0, D, 0x1ED, "root", "wheel", 512, "pub", nullptr, -1, "2024-01-05 12:30:00"}},
    {"04-unix-file-with-year", 1, "-rw-r--r--   1 ftp      ftp        1048576 Mar  1  1999 README.txt",
     {0, F, 0x1A4, "ftp", "ftp", 1048576, "README.txt", nullptr, -1, "1999-03-01 00:00:00"}},
    {"05-unix-symlink", 1, "lrwxrwxrwx 1 root root 7 Mar 1 1999 bin -> usr/bin",
     {0, L, 0x1FF, "root", "root", 7, "bin", nullptr, -1, "1999-03-01 00:00:00"}},
    {"06-unix-symlink-last-arrow", 1, "lrwxrwxrwx 1 root root 8 Jan 5 12:30 a -> b -> c",
     {0, L, 0x1FF, "root", "root", 8, "a -> b", nullptr, -1, "2024-01-05 12:30:00"}},
    {"07-unix-year-left-aligned", 1, "-rw-r--r-- 1 root root 100 Mar 1 1999  two",
     {0, F, 0x1A4, "root", "root", 100, "two", nullptr, -1, "1999-03-01 00:00:00"}},
    {"08-unix-name-leading-blank", 1, "-rw-r--r-- 1 root root 100 Mar 1 12:00  two",
     {0, F, 0x1A4, "root", "root", 100, " two", nullptr, -1, "2024-03-01 12:00:00"}},
    {"09-unix-name-inner-blanks", 1, "-rw-r--r-- 1 u g 10 Feb 29 10:00 my file name.txt",
     {0, F, 0x1A4, "u", "g", 10, "my file name.txt", nullptr, -1, "2024-02-29 10:00:00"}},
    {"10-unix-path-prefix", 1, "-rw-r--r-- 1 u g 10 Feb 3 10:00 sub/dir/file",
     {0, F, 0x1A4, "u", "g", 10, "file", "sub/dir", -1, "2024-02-03 10:00:00"}},
    {"11-unix-root-prefix", 1, "-rw-r--r-- 1 u g 10 Feb 3 10:00 /file",
     {0, F, 0x1A4, "u", "g", 10, "file", "/", -1, "2024-02-03 10:00:00"}},
    {"12-unix-trailing-separator", 1, "drwxr-xr-x 2 u g 512 Jan 5 12:30 pub/",
     {0, D, 0x1ED, "u", "g", 512, "pub", nullptr, -1, "2024-01-05 12:30:00"}},
    {"13-unix-setid-sticky", 1, "-rwsr-sr-t 1 root root 100 Jan 5 12:30 suid",
     {0, F, 0xFED, "root", "root", 100, "suid", nullptr, -1, "2024-01-05 12:30:00"}},
    {"14-unix-setid-without-execute", 1, "drwSr-Sr-T 2 root root 512 Jan 5 12:30 odd",
     {0, D, 0xFA4, "root", "root", 512, "odd", nullptr, -1, "2024-01-05 12:30:00"}},
    {"15-unix-char-device", 1, "crw-rw-rw- 1 root root 1, 3 Jan 5 12:30 null",
     {0, S, 0x1B6, "root", "root", 0, "null", nullptr, -1, "2024-01-05 12:30:00"}},
    {"16-unix-pipe-with-size", 1, "prw-r--r-- 1 root root 17 Jan 5 12:30 fifo",
     {0, S, 0x1A4, "root", "root", 17, "fifo", nullptr, -1, "2024-01-05 12:30:00"}},
    // The device pattern with a group is tried first and also reads a group-less line.
    {"17-unix-device-without-group", 1, "brw-rw---- 1 root 8, 0 Jan 5 12:30 sda",
     {0, S, 0x1B0, "root", "8,", 0, "sda", nullptr, -1, "2024-01-05 12:30:00"}},
    {"18-unix-day-dot-month", 1, "-rw-r--r-- 1 u g 2048 5. M\xE4r 2023 datei",
     {0, F, 0x1A4, "u", "g", 2048, "datei", nullptr, -1, "2023-03-05 00:00:00"}},
    {"19-unix-day-month", 1, "-rw-r--r-- 1 u g 2048 5 Okt. 14:05 notes",
     {0, F, 0x1A4, "u", "g", 2048, "notes", nullptr, -1, "2023-10-05 14:05:00"}},
    {"20-unix-no-group", 1, "-rw-r--r-- 1 owner 1234 Jan 5 12:30 file",
     {0, F, 0x1A4, "owner", "", 1234, "file", nullptr, -1, "2024-01-05 12:30:00"}},
    {"21-unix-no-owner-no-group", 1, "-rw-r--r-- 1234 Jan 5 12:30:45 2001 file",
     {0, F, 0x1A4, "", "", 1234, "file", nullptr, -1, "2001-01-05 12:30:45"}},
    {"22-unix-slash-for-links", 1, "-rw-r--r-- / Jan 5 12:30 2001 file",
     {0, F, 0x1A4, "", "", 0, "file", nullptr, -1, "2001-01-05 12:30:00"}},
    {"23-unix-group-and-size-joined", 1, "-rw-r--r-- 1 owner group123456 Jan 5 12:30 file",
     {0, F, 0x1A4, "owner", "group", 123456, "file", nullptr, -1, "2024-01-05 12:30:00"}},
    {"24-unix-owner-and-size-joined", 1, "-rw-r--r-- 1 owner123 Jan 5 12:30 file",
     {0, F, 0x1A4, "owner", "", 123, "file", nullptr, -1, "2024-01-05 12:30:00"}},
    {"25-unix-unknown-month", 1, "drwxr-xr-x 2 root root 512 Foo 5 12:30 pub",
     {0, D, 0x1ED, "root", "root", 512, "pub", nullptr, -1, "1900-01-01 00:00:00"}},
    {"26-unix-time-with-seconds", 1, "-rw-r--r-- 1 u g 1 Mar 14 09:08:07 s",
     {0, F, 0x1A4, "u", "g", 1, "s", nullptr, -1, "2024-03-14 09:08:07"}},
    {"27-unix-unknown-kind", 1, "?rw-r--r-- 1 u g 1 Jan 5 12:30 x", NOT_PARSED},
    {"28-unix-no-name", 1, "drwxr-xr-x 2 root wheel 512 Jan 5 12:30", NOT_PARSED},
    {"29-unix-empty-line", 1, "", NOT_PARSED},
    {"30-unix-size-beyond-32-bit", 1, "-rw-r--r-- 1 u g 5000000000 Jan 5 12:30 big.iso",
     {0, F, 0x1A4, "u", "g", 5000000000ULL, "big.iso", nullptr, -1, "2024-01-05 12:30:00"}},
    {"31-unix-size-beyond-64-bit", 1, "-rw-r--r-- 1 u g 123456789012345678901234567890 Jan 5 12:30 x", NOT_PARSED},
    {"32-unix-link-without-name", 1, "lrwxrwxrwx 1 u g 1 Jan 5 12:30  -> target", NOT_PARSED},
    {"33-unix-dot-dot", 1, "drwxr-xr-x 2 u g 512 Jan 5 12:30 ..",
     {0, D, 0x1ED, "u", "g", 512, "..", nullptr, -1, "2024-01-05 12:30:00"}},
    {"34-unix-line-end-kept-off", 1, "-rw-r--r-- 1 u g 1 Jan 5 12:30 crlf\r\n",
     {0, F, 0x1A4, "u", "g", 1, "crlf", nullptr, -1, "2024-01-05 12:30:00"}},
    {"35-unix-only-separator", 1, "drwxr-xr-x 2 u g 512 Jan 5 12:30 /", NOT_PARSED},

    // VMS, one-line entries.
    {"40-vms-dir-blocks-owner", 2, "SUB.DIR;1  1  16-DEC-1997 12:07  [GROUP,OWNER]  (RWE,RWE,RE,)",
     {0, D, 0, "OWNER", "GROUP", 512, "SUB", nullptr, 1, "1997-12-16 12:07:00"}},
    {"41-vms-owner-only", 2, "LOGIN.COM;5  3  2-JAN-2001 08:15  [SMITH]  (RWED,RWED,RE,)",
     {0, F, 0, "SMITH", "", 1536, "LOGIN.COM", nullptr, 5, "2001-01-02 08:15:00"}},
    {"42-vms-date-first-used-allocated", 2, "DATA.LOG;12 20-MAR-2000 13:12:03 5/6 (RWED,RWED,RE,)",
     {0, F, 0, "", "", 5, "DATA.LOG", nullptr, 12, "2000-03-20 13:12:03"}},
    {"43-vms-used-allocated-first", 2,
     "CII-MANUAL.TEX;1  213/216  29-JAN-1996 03:33:12  [ANONYMOU,ANONYMOUS]   (RWED,RWED,,)",
     {0, F, 0, "", "", 109056, "CII-MANUAL.TEX", nullptr, 1, "1996-01-29 00:00:00"}},
    {"44-vms-hundredths", 2, "A.TXT;3 10 16-DEC-1997 12:07:05.22",
     {0, F, 0, "", "", 5120, "A.TXT", nullptr, 3, "1997-12-16 12:07:05"}},
    {"45-vms-lower-case-month", 2, "B.TXT;1 1 5-jan-2002 10:00 [X,Y] (R)",
     {0, F, 0, "Y", "X", 512, "B.TXT", nullptr, 1, "2002-01-05 10:00:00"}},
    {"46-vms-blocks-beyond-32-bit", 2, "BIG.DAT;1 9999999999 1-JAN-2000 00:00 [A] (R)",
     {0, F, 0, "A", "", 5119999999488ULL, "BIG.DAT", nullptr, 1, "2000-01-01 00:00:00"}},
    {"47-vms-heading", 2, "Directory DISK$USER:[ANONYMOUS]", NOT_PARSED},
    {"48-vms-total", 2, "Total of 3 files, 250/300 blocks.", NOT_PARSED},
    {"49-vms-no-version", 2, "FOO.TXT;X 1 1-JAN-2000 00:00 [A] (R)", NOT_PARSED},
    {"50-vms-blank-after-semicolon", 2, "FOO.TXT; 2 1 1-JAN-2000 00:00 [A] (R)",
     {0, F, 0, "A", "", 512, "FOO.TXT", nullptr, 2, "2000-01-01 00:00:00"}},
    {"51-vms-bad-details", 2, "FOO.TXT;1 garbage", NOT_PARSED},
    {"52-vms-unknown-month", 2, "C.TXT;1 1 1-XYZ-2000 10:00 [A] (R)",
     {0, F, 0, "A", "", 512, "C.TXT", nullptr, 1, "1900-01-01 00:00:00"}},
    {"53-vms-nothing-before-semicolon", 2, ";1 1 1-JAN-2000 00:00 [A] (R)", NOT_PARSED},

    // DOS grammar: Windows NT (3), MSDOS (4) and PSOS (6).
    {"60-dos-dir-pm", 3, "01-05-99  03:30PM  <DIR>  Temp",
     {0, D, 0, "", "", 0, "Temp", nullptr, -1, "1999-01-05 15:30:00"}},
    {"61-dos-12am-is-midnight", 3, "01-05-99  12:15AM  1234 midnight.txt",
     {0, F, 0, "", "", 1234, "midnight.txt", nullptr, -1, "1999-01-05 00:15:00"}},
    {"62-dos-12pm-is-noon", 3, "11-30-23  12:45PM  2048 noon.txt",
     {0, F, 0, "", "", 2048, "noon.txt", nullptr, -1, "2023-11-30 12:45:00"}},
    {"63-dos-am", 3, "02-29-24  09:05AM  7 early.txt",
     {0, F, 0, "", "", 7, "early.txt", nullptr, -1, "2024-02-29 09:05:00"}},
    {"64-dos-24-hour-dir", 3, "01-05-99  15:30  <DIR>  Late",
     {0, D, 0, "", "", 0, "Late", nullptr, -1, "1999-01-05 15:30:00"}},
    {"65-dos-name-then-dir", 3, "TEMP  <DIR>  01-05-99 15:30",
     {0, D, 0, "", "", 0, "TEMP", nullptr, -1, "1999-01-05 15:30:00"}},
    {"66-dos-name-then-size", 3, "README.TXT 1234 01-05-99 15:30",
     {0, F, 0, "", "", 1234, "README.TXT", nullptr, -1, "1999-01-05 15:30:00"}},
    {"67-os2-dir", 4, "0  DIR  01-05-99  15:30  Temp Dir",
     {0, D, 0, "", "", 0, "Temp Dir", nullptr, -1, "1999-01-05 15:30:00"}},
    {"68-os2-file", 4, "1234  01-05-99  15:30  file.txt",
     {0, F, 0, "", "", 1234, "file.txt", nullptr, -1, "1999-01-05 15:30:00"}},
    {"69-os2-file-attributes", 4, "345  A  12-02-98  10:51  FILE.TXT",
     {0, F, 0, "", "", 345, "FILE.TXT", nullptr, -1, "1998-12-02 10:51:00"}},
    {"70-dos-named-month-dir", 6, "TEMP <DIR> Jan 5 1999 15:30 x",
     {0, D, 0, "", "", 0, "TEMP", nullptr, -1, "1999-01-05 15:30:00"}},
    {"71-dos-named-month-file", 6, "FILE.TXT 1234 Jan 5 99 15:30 x",
     {0, F, 0, "", "", 1234, "FILE.TXT", nullptr, -1, "1999-01-05 15:30:00"}},
    {"72-dos-unix-style", 3, "drwxr-xr-x 1 owner group 0 Jan 5 12:30 Sub Dir",
     {0, D, 0, "", "", 0, "Sub Dir", nullptr, -1, "2024-01-05 12:30:00"}},
    {"73-dos-unix-style-year-and-time", 3, "-rwxr-xr-x 1 owner 1234 Jan 5 1999 12:30 file.txt",
     {0, F, 0, "", "", 1234, "file.txt", nullptr, -1, "1999-01-05 12:30:00"}},
    {"74-dos-unix-style-path", 3, "-rw-r--r-- 1 owner group 9 Jan 5 12:30 a/b.txt",
     {0, F, 0, "", "", 9, "b.txt", "a", -1, "2024-01-05 12:30:00"}},
    {"75-dos-backslash-path", 3, "01-05-99  03:30PM  1234 sub\\file.txt",
     {0, F, 0, "", "", 1234, "file.txt", "sub", -1, "1999-01-05 15:30:00"}},
    {"76-dos-year-80", 3, "01-05-80  10:00AM  1 old", {0, F, 0, "", "", 1, "old", nullptr, -1, "1980-01-05 10:00:00"}},
    {"77-dos-year-79", 3, "01-05-79  10:00AM  1 new", {0, F, 0, "", "", 1, "new", nullptr, -1, "2079-01-05 10:00:00"}},
    {"78-dos-bad-month", 3, "13-05-99  10:00AM  5 x", {0, F, 0, "", "", 5, "x", nullptr, -1, "1900-01-01 00:00:00"}},
    {"79-dos-garbage", 3, "hello world", NOT_PARSED},

    // MacOS.
    {"80-mac-file", 5, "-rw-r--r-- 1 owner group 1234 Jan 5 12:30 file name",
     {0, F, 0x1A4, "owner", "group", 1234, "file name", nullptr, -1, "2024-01-05 12:30:00"}},
    {"81-mac-folder", 5, "drwxrwxrwx folder 2 Jan 5 12:30 Folder Name",
     {0, D, 0x1FF, "", "", 0, "Folder Name", nullptr, -1, "2024-01-05 12:30:00"}},
    {"82-mac-link-listed-as-file", 5, "lrwxr-xr-x 1 owner group 10 Jan 5 12:30 alias",
     {0, F, 0x1ED, "owner", "group", 10, "alias", nullptr, -1, "2024-01-05 12:30:00"}},
    // The first pattern also reads lines of the size-between-numbers layout.
    {"83-mac-numbers-read-as-owner", 5, "-------r-- 326 1391972 1392298 Nov 22 1995 MegaPhone.sit",
     {0, F, 0x4, "1391972", "1392298", 0, "MegaPhone.sit", nullptr, -1, "1995-11-22 00:00:00"}},
    {"84-mac-device", 5, "crw-r--r-- 1 root wheel 4, 2 Jan 5 12:30 tty",
     {0, S, 0x1A4, "root", "wheel", 0, "tty", nullptr, -1, "2024-01-05 12:30:00"}},
    {"85-mac-unknown-kind", 5, "x--------- 1 a b 1 Jan 5 12:30 y", NOT_PARSED},

    // NetWare.
    {"90-netware-rights-after-blank", 8, "d [R----F--] supervisor            512       Jan 16 18:53 login",
     {0, D, 0, "supervisor", nullptr, 512, "login", nullptr, -1, "2024-01-16 18:53:00"}},
    {"91-netware-rights-joined", 8, "-[RWCEAFMS] 1 owner 1234 Jan 5 12:30 file.txt",
     {0, F, 0, "owner", nullptr, 1234, "file.txt", nullptr, -1, "2024-01-05 12:30:00"}},
    {"92-netware-unix-style", 8, "-rw-r--r-- 1 user group 1234 Jan 5 12:30 file",
     {0, F, 0, "", nullptr, 1234, "file", nullptr, -1, "2024-01-05 12:30:00"}},
    {"93-netware-other-kind", 8, "l[R] 1 a 1 Jan 5 12:30 x", NOT_PARSED},

    // VOS.
    {"100-vos-fix-4096", 9, "w   3  fix-4096  99-08-18 15:58:07  data.fix",
     {0, F, 0, "", "", 12288, "data.fix", nullptr, -1, "1999-08-18 15:58:07"}},
    {"101-vos-sequential", 9, "w  1  seq  99-08-18 15:58:07  notes.txt",
     {0, F, 0, "", "", 1, "notes.txt", nullptr, -1, "1999-08-18 15:58:07"}},
    {"102-vos-dir", 9, "m  3  99-08-18 15:58:07  subdir",
     {0, D, 0, "", "", 3, "subdir", nullptr, -1, "1999-08-18 15:58:07"}},
    {"103-vos-link", 9, "99-08-18 15:58:07  link -> %sys#m1>x",
     {0, L, 0, "", "", 0, "link", nullptr, -1, "1999-08-18 15:58:07"}},
    {"104-vos-file-without-status", 9, "5 FIX-4096 99-08-18 15:58:07 a>b>file",
     {0, F, 0, "", "", 20480, "file", "a>b", -1, "1999-08-18 15:58:07"}},
    {"105-vos-dir-without-status", 9, "2 99-08-18 15:58:07 dir2",
     {0, D, 0, "", "", 2, "dir2", nullptr, -1, "1999-08-18 15:58:07"}},
    {"106-vos-fix-4096-beyond-32-bit", 9, "w 5000000000 fix-4096 99-08-18 15:58:07 huge",
     {0, F, 0, "", "", 20480000000000ULL, "huge", nullptr, -1, "1999-08-18 15:58:07"}},

    // VM.
    {"110-vm-file", 10, "PROFILE  EXEC     V         68         15          1 9/20/99 15:21:35 -",
     {0, F, 0, "", "", 1, "PROFILE.EXEC", nullptr, -1, "1999-09-20 15:21:35"}},
    {"111-vm-heading", 10, "Filename FileType Fm Format Lrecl Records Blocks Date Time", NOT_PARSED},

    // OS/400.
    {"120-os400-dir", 11, "QSYS           18432 22/05/99 20:37:36 *DIR       QSYS.LIB/",
     {0, D, 0, "", "", 18432, "QSYS.LIB/", nullptr, -1, "1999-05-22 20:37:36"}},
    {"121-os400-stream-file", 11, "QPGMR  1024 01/02/00 10:00:00 *STMF  /home/x.txt",
     {0, F, 0, "", "", 1024, "/home/x.txt", nullptr, -1, "2000-02-01 10:00:00"}},
    {"122-os400-dir-any-case", 11, "OWNER 0 01/01/01 00:00:00 *dir sub",
     {0, D, 0, "", "", 0, "sub", nullptr, -1, "2001-01-01 00:00:00"}},

    // MVS.
    {"130-mvs-partitioned-data-set", 7, "SMS001 3390   2000/02/23  1   15  FB      80  6160  PO  ISPF.PROFILE",
     {0, D, 0, "", "", 0, "ISPF.PROFILE", nullptr, -1, "2000-02-23 00:00:00"}},
    {"131-mvs-data-set-month-first", 7, "VOL002 3390   02/23/00  1   15  FB      80  6160  PS  USER.DATA",
     {0, F, 0, "", "", 0, "USER.DATA", nullptr, -1, "2000-02-23 00:00:00"}},
    {"132-mvs-member", 7, "MEMBER1  01.01 2000/02/23 2000/02/24 13:54    10    10     0 USER01",
     {0, F, 0, "", "", 10, "MEMBER1", nullptr, -1, "2000-02-24 13:54:00"}},
    {"133-mvs-member-day-year-month", 7, "MEMBER2 01.00 99/01/01 24/00/02 08:00 5 5 0 U",
     {0, F, 0, "", "", 5, "MEMBER2", nullptr, -1, "2000-02-24 08:00:00"}},
    {"134-mvs-heading", 7, "Volume Unit    Referred Ext Used Recfm Lrecl BlkSz Dsorg Dsname", NOT_PARSED},
    {"135-mvs-organisation-any-case", 7, "SMS001 3390 2000/02/23 1 15 FB 80 6160 po LOWER.PDS",
     {0, D, 0, "", "", 0, "LOWER.PDS", nullptr, -1, "2000-02-23 00:00:00"}},
};

// Shared by the tests that need a pinned time. Parse builds a new dialect for each call, so
// nothing but the item and the pending flag, both owned by the test, carries over from one line to
// the next.
class ListingTest : public ::testing::Test {
protected:
    // GoogleTest constructs the fixture anew for each test, so a test that moves the clock does
    // not disturb the others.
    ListingTest() : m_clock(Utc(2024, 3, 15, 12, 0, 0)) {}

    // Parses one line with a dialect of the given system in the given zone.
    FtpResult Parse(int system, const char *line, size_t length, FileObject &item, int &pending,
                    const TIME_ZONE_INFORMATION &zone = FixedZone(0), int daylightMode = 0)
    {
        // Being local, the dialect cannot remember an earlier line. The two-line VMS test
        // therefore shows that the item and pending hold all that the second line needs.
        ServerDialect dialect;
        dialect.SetSystemType(system);
        // The zone must be set before parsing, because the time in the item is already converted
        // to UTC when ParseListingLine returns.
        dialect.SetServerZone(zone, daylightMode);
        // The length goes along with the pointer, so a test can pass NUL bytes inside a line or
        // end the line before the end of its buffer.
        return dialect.ParseListingLine(line, int(length), item, pending);
    }

    // Replaces the real time for as long as the fixture lives. Dates without a year take theirs
    // from it, so without it the expected years would depend on the day of the run.
    CManualClock m_clock;
};

// A stale item, to show that every parse starts from a cleared record.
FileObject StaleItem()
{
    // The values differ from what the table expects, so a field left over from before the parse
    // shows up in the comparison, for example as name='stale' where another name is due.
    FileObject item;
    item.attributes = 0xFFFF;
    item.mode = 0x1FF;
    item.SetName("stale");
    item.SetPath("stale");
    item.SetOwner("stale");
    item.sizeLow = 99;
    return item;
}

}  // namespace

TEST_F(ListingTest, TableOfLines)
{
    for (const ListingCase &c : kCases) {
        // The item is made stale again for each row, so a row cannot pass on values left by the
        // row before it.
        FileObject item = StaleItem();
        int pending = 0;
        // strlen is enough here because no line of the table holds a NUL. Lines that do are tested
        // with std::string below.
        FtpResult result = Parse(c.system, c.line, strlen(c.line), item, pending);
        // Both sides are turned into one text and compared as a whole, so a failure shows every
        // compared field at once instead of the first one that differs.
        EXPECT_EQ(Describe(c.expected), Describe(result, item))
            << "case " << c.id << "\n  input: " << Quote(c.line);
        // Each row is complete on one line or refused, and neither may leave the caller waiting
        // for a second line.
        EXPECT_EQ(pending, 0) << "case " << c.id;
        if (result != FTP_OK) {
            // The text made by Describe for a failed parse holds only the result code, so it
            // cannot reveal stale fields. They are checked here directly.
            EXPECT_TRUE(item.name == nullptr && item.path == nullptr && item.attributes == 0 && item.GetSize() == 0)
                << "case " << c.id << ": a line that was not parsed must leave an empty item";
        }
    }
}

TEST_F(ListingTest, YearOfDatesWithTimeFollowsTheClock)
{
    // Each case brings its own time, since the year chosen depends on the listed month and on the
    // month of the clock.
    struct Case {
        const char *id;
        SYSTEMTIME now;
        const char *date;
        const char *expected;
    };
    // The expected years follow the half-years. With the clock in January to June, a month from
    // July to December belongs to the year before: July seen on 30 June 2024 gives 2023. Otherwise
    // the year of the clock is taken, even if the date is still to come: December seen on 1 July
    // 2024 gives 2024, and June seen in January 2024 gives 2024. A year written in the line wins
    // over the clock, and the time is then midnight.
    const Case cases[] = {
        {"150-december-listed-in-january", Utc(2024, 1, 10), "Dec 31 23:59", "2023-12-31 23:59:00"},
        {"151-july-listed-in-june", Utc(2024, 6, 30, 23, 59), "Jul 1 08:00", "2023-07-01 08:00:00"},
        {"152-june-listed-in-january", Utc(2024, 1, 2), "Jun 1 08:00", "2024-06-01 08:00:00"},
        {"153-january-listed-in-december", Utc(2024, 12, 31), "Jan 2 08:00", "2024-01-02 08:00:00"},
        {"154-december-listed-in-july", Utc(2024, 7, 1), "Dec 1 08:00", "2024-12-01 08:00:00"},
        {"155-year-token-ignores-clock", Utc(2030, 1, 1), "Dec 1  2001", "2001-12-01 00:00:00"},
    };
    for (const Case &c : cases) {
        // The clock has to be moved before the parse, which is when the year is chosen.
        m_clock.Set(c.now);
        std::string line = std::string("-rw-r--r-- 1 u g 1 ") + c.date + " f";
        FileObject item;
        int pending = 0;
        // ASSERT ends the test here, because the time of an item that was not parsed would tell
        // nothing.
        ASSERT_EQ(FTP_OK, Parse(1, line.c_str(), line.size(), item, pending)) << "case " << c.id;
        EXPECT_EQ(c.expected, FileTimeText(item.lastWriteTime)) << "case " << c.id << "\n  input: " << Quote(line.c_str());
    }
}

TEST_F(ListingTest, ServerZoneShiftsTimesToUtc)
{
    // The zone and the daylight mode are given per case, and the clock stays at the pinned time of
    // the fixture.
    struct Case {
        const char *id;
        TIME_ZONE_INFORMATION zone;
        int daylightMode;
        const char *line;
        const char *expected;
    };
    const Case cases[] = {
        {"160-utc", FixedZone(0), 0, "-rw-r--r-- 1 u g 1 Jan 5 12:30 f", "2024-01-05 12:30:00"},
        {"161-one-hour-east", FixedZone(-60), 0, "-rw-r--r-- 1 u g 1 Jan 5 12:30 f", "2024-01-05 11:30:00"},
        {"162-one-hour-east-daylight", EuropeanZone(-60), 1, "-rw-r--r-- 1 u g 1 Jan 5 12:30 f",
         "2024-01-05 10:30:00"},
        {"163-five-hours-west", FixedZone(300), 0, "-rw-r--r-- 1 u g 1 Jan 5 12:30 f", "2024-01-05 17:30:00"},
        {"164-half-hour-zone", FixedZone(-330), 0, "-rw-r--r-- 1 u g 1 Jan 5 12:30 f", "2024-01-05 07:00:00"},
        {"165-back-over-new-year", FixedZone(-60), 0, "-rw-r--r-- 1 u g 1 Jan 1 00:30 f", "2023-12-31 23:30:00"},
        {"166-unknown-month-is-zone-shifted-too", FixedZone(300), 0, "-rw-r--r-- 1 u g 1 Xyz 1 00:30 f",
         "1900-01-01 05:00:00"},
        {"167-dos-line-west", FixedZone(480), 0, "01-05-99  03:30PM  <DIR>  Temp", "1999-01-05 23:30:00"},
    };
    for (const Case &c : cases) {
        FileObject item;
        int pending = 0;
        // Among these cases only the DOS line starts with a digit 0, the month of its date. The
        // UNIX lines start with the kind letter.
        int system = c.line[0] == '0' ? 3 : 1;
        ASSERT_EQ(FTP_OK, Parse(system, c.line, strlen(c.line), item, pending, c.zone, c.daylightMode))
            << "case " << c.id;
        EXPECT_EQ(c.expected, FileTimeText(item.lastWriteTime)) << "case " << c.id << "\n  input: " << Quote(c.line);
    }
}

TEST_F(ListingTest, VmsEntryOverTwoLines)
{
    FileObject item;
    int pending = 0;
    // VMS breaks an entry after the version when the name is too long for its column. The size,
    // date, owner and protection then follow on a line of their own.
    const char *first = "VERY-LONG-FILE-NAME-THAT-FILLS-THE-COLUMN.TXT;2";
    const char *second = "       4  1-JAN-2000 09:30  [SYSTEM]  (RWED,RWED,RE,)";

    // The first line alone is incomplete: the caller keeps the item and skips the line.
    EXPECT_EQ(FTP_OK, Parse(2, first, strlen(first), item, pending));
    // pending set to 1 next to FTP_OK means that the item is begun but not finished. A caller must
    // not add it to its list yet.
    EXPECT_EQ(1, pending);
    // The name and the version are already split at the semicolon, and the version is not part of
    // the name.
    EXPECT_STREQ("VERY-LONG-FILE-NAME-THAT-FILLS-THE-COLUMN.TXT", item.GetName());
    EXPECT_EQ(2, item.version);

    // The same item and the same flag must be passed again. The flag makes the parser read this
    // line as details, and the item supplies the name.
    EXPECT_EQ(FTP_OK, Parse(2, second, strlen(second), item, pending));
    EXPECT_EQ(0, pending);
    // The name and version 2 come from the first line, the rest from the second: 4 blocks * 512 =
    // 2048 bytes. A single name in the brackets is the owner, so the group is empty.
    EXPECT_EQ(Describe(Expected{0, F, 0, "SYSTEM", "", 2048, "VERY-LONG-FILE-NAME-THAT-FILLS-THE-COLUMN.TXT", nullptr,
                                2, "2000-01-01 09:30:00"}),
              Describe(FTP_OK, item));

    // Details that do not parse end the pending entry with nothing.
    pending = 0;
    // The length 9 covers just the name and the version, which is enough to start a pending entry,
    // however short the name is.
    EXPECT_EQ(FTP_OK, Parse(2, "SUB.DIR;1", 9, item, pending));
    EXPECT_EQ(1, pending);
    // A total line has no details in it, so the half-read entry is given up. The flag must fall
    // back to 0, or the line after this one would be taken for details too.
    EXPECT_EQ(NP, Parse(2, "Total of 1 file.", 16, item, pending));
    EXPECT_EQ(0, pending);
    // The name taken from "SUB.DIR;1" is gone as well, so the caller cannot list an entry without
    // size and date.
    EXPECT_EQ(nullptr, item.name);
}

TEST_F(ListingTest, HostileBytesInLines)
{
    struct Case {
        const char *id;
        int system;
        // A std::string, because a const char pointer would lose everything behind an embedded
        // NUL.
        std::string line;
    };
    // Each line is refused as a whole instead of being shortened. A name cut at its NUL would read
    // as "a" and stand for a different file. The owner of 300 characters goes beyond the bound for
    // a token, and it too is refused, not truncated.
    const Case cases[] = {
        {"170-unix-nul-in-name", 1, BYTES("-rw-r--r-- 1 u g 1 Jan 5 12:30 a\0b")},
        {"171-unix-cr-in-name", 1, "-rw-r--r-- 1 u g 1 Jan 5 12:30 a\rb"},
        {"172-dos-nul-in-name", 3, BYTES("01-05-99  03:30PM  1 a\0b")},
        {"173-vms-nul-in-name", 2, BYTES("A\0B.TXT;1 1 1-JAN-2000 00:00 [A] (R)")},
        {"174-unix-owner-longer-than-token-bound", 1,
         "-rw-r--r-- 1 " + std::string(300, 'o') + " g 1 Jan 5 12:30 f"},
    };
    for (const Case &c : cases) {
        FileObject item = StaleItem();
        int pending = 0;
        // size() counts the embedded NUL and the bytes behind it, so the parser really gets to see
        // them.
        EXPECT_EQ(NP, Parse(c.system, c.line.data(), c.line.size(), item, pending)) << "case " << c.id;
        EXPECT_EQ(nullptr, item.name) << "case " << c.id;
    }

    // A line is read only up to its given length: the bytes behind it are never looked at.
    const char buffer[] = "-rw-r--r-- 1 u g 1 Jan 5 12:30 fileXXXXXXXX";
    FileObject item;
    int pending = 0;
    // Taking 8 off the length drops the eight X characters. If the parser looked for the
    // terminator instead, the name would come out with them.
    ASSERT_EQ(FTP_OK, Parse(1, buffer, strlen(buffer) - 8, item, pending));
    EXPECT_STREQ("file", item.GetName());

    // Every prefix of a valid line parses or is refused; none may crash or read past its end.
    const char *lines[] = {
        "drwxr-xr-x 2 root wheel 512 Jan 5 12:30 pub",
        "SUB.DIR;1  1  16-DEC-1997 12:07  [GROUP,OWNER]  (RWE,RWE,RE,)",
        "01-05-99  03:30PM  <DIR>  Temp",
        "SMS001 3390   2000/02/23  1   15  FB      80  6160  PO  ISPF.PROFILE",
        "w   3  fix-4096  99-08-18 15:58:07  data.fix",
        "QSYS           18432 22/05/99 20:37:36 *DIR       QSYS.LIB/",
    };
    // Goes index by index with the lines above. A line added there needs its system number here,
    // because the loop takes its count from the lines alone.
    const int systems[] = {1, 2, 3, 7, 9, 11};
    for (size_t i = 0; i < sizeof(lines) / sizeof(lines[0]); i++) {
        std::string full = lines[i];
        // n runs from 0 up to and including the full size, so the empty line and the whole line
        // are tried as well.
        for (size_t n = 0; n <= full.size(); n++) {
            std::string prefix = full.substr(0, n);  // own allocation: no terminator read beyond n
            FileObject out;
            int pend = 0;
            FtpResult r = Parse(systems[i], prefix.data(), prefix.size(), out, pend);
            // Both codes are in order, since a cut line may still be an entry: "01-05-99  03:30PM
            // <DIR>  T" names a directory T, and "SUB.DIR;1" alone starts a pending VMS entry. Any
            // other code would mean that a short line had led to a different kind of failure.
            EXPECT_TRUE(r == FTP_OK || r == NP) << "prefix of " << n << " bytes of " << Quote(lines[i]);
        }
    }
}

TEST_F(ListingTest, UndeterminedSystemFails)
{
    // The table above uses the system numbers 1 to 11, so these are the neighbours on both sides
    // and a negative number.
    for (int system : {0, 12, -1}) {
        ServerDialect dialect;
        dialect.SetSystemType(system);
        FileObject item;
        int pending = 0;
        // FTP_E_FAILED differs from the code for a line that does not fit, so a caller can tell an
        // unknown system, where no line will ever parse, from one odd line to skip.
        EXPECT_EQ(FTP_E_FAILED, dialect.ParseListingLine("drwxr-xr-x 2 a b 1 Jan 5 12:30 x", -1, item, pending))
            << "system " << system;
    }
}

TEST(ListingMonths, EveryAcceptedForm)
{
    struct Case {
        const char *token;
        int month;
    };
    // Accented letters are single Latin-1 bytes: \xE4 is a-umlaut, and the same letter in UTF-8,
    // \xC3\xA4, is not accepted. Only ASCII letters match in either case: F\xE8V is February, but
    // M\xC4R, with the capital umlaut, is nothing. Dots and commas at the end are dropped first,
    // so "DEC.,." is read as "DEC" and "." becomes empty. One literal is written in two parts
    // because the c after \xE8 would otherwise be read as another hex digit.
    const Case cases[] = {
        {"Jan", 1},     {"ENE", 1},      {"gen", 1},      {"Feb", 2},     {"Fev", 2},       {"F\xE8v", 2},
        {"F\xE8V", 2},  {"Mar", 3},      {"Mars", 3},     {"Marz", 3},    {"M\xE4rz", 3},   {"M\xE4r", 3},
        {"Apr", 4},     {"Abr", 4},      {"Avr", 4},      {"May", 5},     {"Mayo", 5},      {"Mai", 5},
        {"Mag", 5},     {"Ma\xED", 5},   {"Jun", 6},      {"Juin", 6},    {"Juni", 6},      {"Giu", 6},
        {"J\xFAn", 6},  {"Jul", 7},      {"Jui", 7},      {"Juli", 7},    {"Lug", 7},       {"J\xFAl", 7},
        {"Aug", 8},     {"Ago", 8},      {"Aou", 8},      {"Aout", 8},    {"Ao\xFBt", 8},   {"Ao\xFB", 8},
        {"\xC1g\xFA", 8}, {"Sep", 9},    {"Set", 9},      {"Oct", 10},    {"Ott", 10},      {"Okt", 10},
        {"Nov", 11},    {"N\xF3v", 11},  {"Dec", 12},     {"Dic", 12},    {"D\xE8" "c", 12}, {"Dez", 12},
        {"Des", 12},    {"Okt.", 10},    {"jan,", 1},     {"DEC.,.", 12},
        // Not months: accented capitals are not folded, unknown and partial forms, empty.
        {"M\xC4R", 0},  {"Sept", 0},     {"Janu", 0},     {"Ja", 0},      {"", 0},          {".", 0},
        {"12", 0},      {"M\xC3\xA4r", 0},
    };
    for (const Case &c : cases) {
        ListingToken token{c.token, strlen(c.token)};
        // 0 stands for no match. Real months start at 1, so the result must be tested before it is
        // used as a month.
        EXPECT_EQ(c.month, LookupMonthName(token)) << "token " << Quote(c.token);
    }
}

TEST(ListingMonths, TwoDigitYears)
{
    // 80 is the turning point: 79 becomes 2079 and 80 becomes 1980. Only 0 to 99 get a century.
    // 100, 1999 and -1 come back unchanged, so the function may also be called on a year that
    // already has four digits.
    const int cases[][2] = {{0, 2000}, {79, 2079}, {80, 1980}, {99, 1999}, {100, 100}, {1999, 1999}, {-1, -1}};
    for (const auto &c : cases)
        EXPECT_EQ(c[1], FixTwoDigitYear(c[0])) << "year " << c[0];
}

TEST(ListingEmptyResult, UnixReplyTexts)
{
    struct Case {
        const char *line;
        FtpResult expected;
    };
    // These are texts a server sends in place of a listing. Phrases for a missing file give the
    // code of a 550 reply, in upper or lower case and in German too. The colon decides between
    // "total: 0", which counts as such a phrase, and "total 0", which does not. Other text, and no
    // text at all, gives the code for a line that was not understood.
    const Case cases[] = {
        {"ls: /nope: No such file or directory", FTP_E_REPLY_550},
        {"File NOT FOUND", FTP_E_REPLY_550},
        {"/x: Datei nicht gefunden", FTP_E_REPLY_550},
        {"total: 0", FTP_E_REPLY_550},
        {"total 0", FTP_E_LISTING_LINE},
        {"permission denied", FTP_E_LISTING_LINE},
        {"", FTP_E_LISTING_LINE},
    };
    // One dialect serves all the cases, so an answer must not depend on the texts asked about
    // before.
    ServerDialect unix;
    unix.SetSystemType(SystemType::Unix);
    for (const Case &c : cases)
        EXPECT_EQ(c.expected, unix.EmptyListingResult(c.line)) << "line " << Quote(c.line);

    ServerDialect vms;
    vms.SetSystemType(SystemType::Vms);
    // The phrase alone is not enough: "No such file" gives the 550 code under UNIX but the general
    // failure under VMS.
    EXPECT_EQ(FTP_E_FAILED, vms.EmptyListingResult("No such file"));
}

// Listings as real programs print them: Debian's vsftpd over the network and GNU ls on disk,
// both over the same folder (the files' notes say how they were made and when).
TEST(ListingSamples, RealUnixListings)
{
    // What both programs must agree on for one file. The owner is missing here because it differs
    // between the samples.
    struct Entry {
        const char *name;
        DWORD attributes;
        DWORD mode;
        unsigned long long size;
        const char *utc;
    };
    // The modes reach beyond the nine permission bits: 0x3FF is octal 1777, the sticky bit on pub,
    // and 0x9ED is octal 4755, the set-user-id bit on recent.txt. big.iso is 5 * 2^30 bytes, which
    // needs both halves of the size. The name with \xC3\xA4 is UTF-8 and must come through byte
    // for byte. Times listed without a year have no seconds either, so these are 00.
    const Entry kEntries[] = {
        {".", D, 0x1ED, 4096, "2026-12-12 06:16:00"},
        {"..", D, 0x1ED, 4096, "2026-12-12 06:16:00"},
        {".hidden", F, 0x1A4, 2, "2026-12-12 06:16:00"},
        {"big.iso", F, 0x1A4, 5368709120ULL, "2026-12-12 06:16:00"},
        {"file with blanks.txt", F, 0x1A4, 3, "2023-12-24 00:00:00"},
        {"link", L, 0x1FF, 3, "2026-12-12 06:16:00"},
        {"m\xC3\xA4rz.txt", F, 0x1A4, 2, "2026-12-12 06:16:00"},
        {"old.txt", F, 0x1A4, 4, "1999-03-01 00:00:00"},
        {"pipe", S, 0x1A4, 0, "2026-12-12 06:16:00"},
        {"pub", D, 0x3FF, 4096, "2026-12-12 06:16:00"},
        {"recent.txt", F, 0x9ED, 4, "2026-12-12 06:16:00"},
    };
    struct Sample {
        const char *file;
        const char *owner;
        // Counted apart from the skipped lines, so a line that moves from one group to the other
        // is noticed.
        size_t entries;  // lines that must parse
        size_t skipped;  // lines that must not ("total")
    };
    // One sample shows owners as numbers and the other as names, so each brings its own owner
    // text. It is used for the group as well.
    const Sample kSamples[] = {
        {"ftp/tests/listing_sample_vsftpd.txt", "0", 9, 0},
        {"ftp/tests/listing_sample_gnu_ls.txt", "root", 11, 1},
    };

    // This test has no fixture, so it pins the clock itself. The listed December dates without a
    // year become 2026 through this value, and it has to change together with the sample files.
    CManualClock clock(Utc(2026, 12, 12, 6, 16, 44));
    // A single dialect reads both samples line by line, unlike the fixture above, which makes a
    // new one for each line.
    ServerDialect unix;
    unix.SetSystemType(SystemType::Unix);
    unix.SetServerZone(FixedZone(0), 0);
    for (const Sample &sample : kSamples) {
        std::string path = testenv::source_path(sample.file);
        // Binary mode keeps the bytes as the server sent them. Text mode on Windows would turn CR
        // LF into LF.
        FILE *f = fopen(path.c_str(), "rb");
        // ASSERT leaves the test here, before fread would be given a null stream.
        ASSERT_NE(nullptr, f) << path;
        std::string text;
        char buffer[4096];
        size_t n;
        // fread returns 0 at the end of the file, which ends the loop. A shorter last block is
        // appended with its real size n.
        while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
            text.append(buffer, n);
        fclose(f);

        size_t parsed = 0, skipped = 0, start = 0;
        while (start < text.size()) {
            // A last line without LF ends at the end of the text. start then becomes size + 1,
            // which also ends the loop: for "a\nb" the lines are 0 to 1 and 2 to 3, and start
            // finishes at 4.
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            std::string line = text.substr(start, end - start);
            start = end + 1;
            // Lines starting with # are the notes in the sample files. They and empty lines never
            // reach the parser and count as neither parsed nor skipped.
            if (line.empty() || line[0] == '#')
                continue;
            FileObject item;
            int pending = 0;
            if (unix.ParseListingLine(line.data(), int(line.size()), item, pending) != FTP_OK) {
                skipped++;
                // rfind with position 0 looks only at the start of the line, so this holds just
                // for lines that begin with "total". Any other refused line is reported with its
                // text.
                EXPECT_EQ(0u, line.rfind("total", 0)) << sample.file << ": line not parsed: " << Quote(line.c_str());
                continue;
            }
            parsed++;
            // Entries are found by name, so the order in which a program sorts its listing does
            // not matter. The names in kEntries have to be unique for this.
            const Entry *expected = nullptr;
            for (const Entry &e : kEntries) {
                if (strcmp(e.name, item.GetName()) == 0)
                    expected = &e;
            }
            // Must be an ASSERT, since expected is dereferenced next and would be null for a name
            // that is not in kEntries.
            ASSERT_NE(nullptr, expected) << sample.file << ": unexpected name " << Quote(item.GetName());
            EXPECT_EQ(Describe(Expected{FTP_OK, expected->attributes, expected->mode, sample.owner, sample.owner,
                                        expected->size, expected->name, nullptr, -1, expected->utc}),
                      Describe(FTP_OK, item))
                << sample.file << "\n  input: " << Quote(line.c_str());
        }
        // The loop checks only the lines it meets, so an empty or shortened sample file would pass
        // without these two counts.
        EXPECT_EQ(sample.entries, parsed) << sample.file;
        EXPECT_EQ(sample.skipped, skipped) << sample.file;
    }
}
