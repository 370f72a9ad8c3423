// Scrambling of stored secrets (session passwords and accounts, the firewall password).
//
// Stored form: four random key bytes as eight lower-case hexadecimal digits, then each byte of
// the value XORed with key byte (i mod 4), two digits each. A value of n bytes becomes 8 + 2n
// digits, and scrambling the same value twice gives different texts. This hides a password from
// a casual look at the registry or the database; it is not encryption.
#pragma once

#include "framework/cstring.h"

// The scrambled form of text; empty for an empty text. Seeds rand() from the clock once.
CString ScrambleString(LPCSTR text);
// The value of a scrambled text: the bytes after the key up to the first zero byte. Digits
// other than 0-9, a-f, A-F count 0; an odd last digit is a high digit. Shorter than the eight
// key digits gives "". The result grows with the text (no fixed buffer).
CString UnscrambleString(LPCSTR text);
