// FormatResultCode and MatchesAnyPattern: texts of result codes and name patterns.
#include "app_context.h"

#include <cstring>

#include "framework/arrays.h"

namespace {

// Turns result codes into text and tests names against wildcard lists. FormatResultCode lets bit
// 29 choose the source: codes with it are looked up in the first table only, the others go to
// Windows first and to the socket table only when Windows has no text. The tables are searched in
// order for the exact code, and a code found nowhere is formatted into a generic message.
// MatchesAnyPattern is independent of this and stops at the first pattern that matches.
struct CodeText
{
    DWORD code;
    const char* text;
};

// The client's own codes (bit 29 set).
const CodeText kApplicationCodes[] = {
    { 0xE0000014, "Invalid user specified for firewall parameters." },
    { 0xE0000020, "Unexpected format returned from SOCKS server." },
    { 0xE0000021, "Unexpected SOCKS server version encountered." },
    { 0xE0000022, "SOCKS 4 server request returned general failure." },
    { 0xE0000023, "SOCKS 4 server failed to connect to identd on client." },
    { 0xE0000024, "SOCKS 4 server failed on different user ID's." },
    { 0xE0000025, "SOCKS 4 server failed to establish a connection." },
    { 0xE0000026, "SOCKS 5 server request returned general failure." },
    { 0xE0000027, "SOCKS 5 connection not allowed by ruleset." },
    { 0xE0000028, "SOCKS 5: network unreachable." },
    { 0xE0000029, "SOCKS 5: host unreachable." },
    { 0xE000002A, "SOCKS 5: connection refused." },
    { 0xE000002B, "SOCKS 5 connection timed out." },
    { 0xE000002C, "SOCKS 5 command not supported." },
    { 0xE000002D, "SOCKS 5 server does not support requested address type." },
    { 0xE000002E, "SOCKS 5 server did not accept authentication method." },
    { 0xE000002F, "SOCKS 5 server returned unrecognized address format." },
    { 0xE0000030, "SOCKS 5 server failed to establish a connection." },
    { 0xE0000031, "Invalid SOCKS 5 firewall username or password." },
};

// Socket errors the system has no text for.
const CodeText kSocketCodes[] = {
    { 10022, "Invalid hostname." },
    { 10050, "Network down." },
    { 10051, "Network unreachable." },
    { 10052, "Network reset." },
    { 10053, "Connection aborted." },
    { 10054, "Connection reset." },
    { 10057, "Not connected." },
    { 10058, "Connection shutdown." },
    { 10060, "Connection timed out." },
    { 10061, "Connection refused." },
    { 10064, "Host down." },
    { 10065, "Host unreachable." },
    { 11001, "Hostname not found." },
    { 11002, "Hostname not found (non-authoritative)." },
    { 11003, "Hostname resolution failed with non-recoverable error." },
    { 11004, "Hostname resolution failed to retrieve record data." },
};

// Windows reserves bit 29 for application-defined codes, so a code with it has no system text to
// look for. 0xE0000020 has the bit set, 10060 (0x274C) does not.
constexpr DWORD kApplicationBit = 0x20000000;

}  // namespace

CString FormatResultCode(DWORD code)
{
    CString text;
    if (code & kApplicationBit) {
        for (const CodeText& entry : kApplicationCodes) {
            if (entry.code == code)
                return CString(entry.text);
        }
        text.Format("Unknown application error: %08X", static_cast<unsigned>(code));
        return text;
    }

    char* system = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the function allocates the text itself and stores its
    // address through the buffer argument, hence the cast of &system; the size 0 is then only a
    // minimum. The buffer has to be released with LocalFree.
    const DWORD length = ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code,
                                          MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                          reinterpret_cast<char*>(&system), 0, nullptr);
    if (length > 0 && system != nullptr) {
        // The text must be taken before LocalFree, as system points into the buffer being
        // released. System messages normally end with a line break, which is not removed here.
        text = system;
        ::LocalFree(system);
        return text;
    }
    if (system != nullptr)
        ::LocalFree(system);

    // Reached only when the system had no text. 10060 gives "Connection timed out.", while 10055
    // lies in the range but not in the table and gets the numbered message.
    if (code >= 10004 && code <= 11004) {
        for (const CodeText& entry : kSocketCodes) {
            if (entry.code == code)
                return CString(entry.text);
        }
        text.Format("Unexpected socket error: %lu", static_cast<unsigned long>(code));
        return text;
    }
    text.Format("Unknown system error: %08X", static_cast<unsigned>(code));
    return text;
}

BOOL MatchesAnyPattern(LPCSTR name, const CStringArray& patterns)
{
    if (name == nullptr)
        return FALSE;
    const size_t nameLength = std::strlen(name);
    for (int i = 0; i < patterns.GetSize(); ++i) {
        const CString& pattern = patterns[i];
        const int length = pattern.GetLength();
        if (length == 0)
            continue;
        if (pattern == "*")
            return TRUE;
        if (pattern[0] == '*') {
            // The tail is what follows the star: "*.txt" has length 5 and tail 4, so "a.txt" is
            // compared from offset 1. The length test has to come first, because the unsigned
            // nameLength - tail would wrap for a shorter name.
            const size_t tail = static_cast<size_t>(length - 1);
            if (nameLength >= tail && std::memcmp(name + nameLength - tail, static_cast<LPCSTR>(pattern) + 1, tail) == 0)
                return TRUE;
        } else if (pattern[length - 1] == '*') {
            // The leading star was tested first, so "*abc*" never gets here: it is taken as a tail
            // and its last star is matched literally.
            const size_t head = static_cast<size_t>(length - 1);
            if (nameLength >= head && std::memcmp(name, static_cast<LPCSTR>(pattern), head) == 0)
                return TRUE;
        } else if (::lstrcmpiA(name, pattern) == 0) {
            return TRUE;
        }
    }
    return FALSE;
}
