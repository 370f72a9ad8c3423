// <mbstring.h> of the Windows C runtime, for the native fuzz build: the ANSI code page is taken
// as Windows-1252, which has no lead bytes, so multibyte comparison is bytewise; case is folded
// with the code page's letters (win32_posix.cpp).
#pragma once

#include <cstddef>

int _mbscmp(const unsigned char *a, const unsigned char *b);
int _mbsicmp(const unsigned char *a, const unsigned char *b);
int _mbsnbcmp(const unsigned char *a, const unsigned char *b, size_t n);
int _mbsnbicmp(const unsigned char *a, const unsigned char *b, size_t n);
