/* Probes of the cabinet helper: where a valid cabinet header lies in a file, and which
 * installer built a self-extracting program. Pure functions over bytes, plus the file scans
 * that feed them. */
#pragma once
#include <cstddef>
#include <cstdint>

/* CFHEADER, the fixed part (36 bytes, little-endian):
 *    0  signature "MSCF"      4  reserved1 (0)         8  cbCabinet (whole cabinet size)
 *   12  reserved2            16  coffFiles (first CFFILE) 20 reserved3
 *   24  versionMinor (3)     25  versionMajor (1)     26  cFolders   28 cFiles
 *   30  flags (prev 1, next 2, reserve 4)             32  setID      34 iCabinet */
namespace cfheader {
const size_t size = 36;
const size_t cb_cabinet = 8, coff_files = 16, version_minor = 24, version_major = 25, flags = 30;
const unsigned known_flags = 0x0007;
}

/* True when p (n bytes available, at least cfheader::size) starts a plausible cabinet header.
 * room: bytes from p to the end of the file; 0 skips the fit check (a cabinet at offset 0 may be
 * one part of a damaged or truncated set, which FDI reports itself). */
bool cab_header_valid(const unsigned char *p, size_t n, uint64_t room);

/* Offset of the first valid cabinet header in the file, or -1 (none, or unreadable). */
long long cab_find_header(const char *path);

/* The installer kind (cab_install_kind) of an MZ program by the marks its builders leave. */
int cab_install_kind_of(const unsigned char *p, size_t n);
int cab_install_kind_of_file(const char *path);
