// Reply-line parsing (see reply.h).
#include "reply.h"

#include <cctype>
#include <cstdio>
#include <cstring>

static bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// The text of a reply line after its code and separator, as a bounded std::string.
static std::string reply_text(const char *line, int length)
{
    if (!line || length <= 4)
        return std::string();
    return std::string(line + 4, static_cast<size_t>(length - 4));
}

bool ParseReplyCode(const char *line, int length, ReplyCodeLine &out)
{
    if (!line || length < 4)
        return false;
    // A reply code runs from 100 to 999: a leading zero ("089 text") is text, not a code.
    if (!is_digit(line[0]) || line[0] == '0' || !is_digit(line[1]) || !is_digit(line[2]))
        return false;
    if (line[3] != ' ' && line[3] != '-')
        return false;
    out.code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
    std::memcpy(out.digits, line, 3);
    out.continues = line[3] == '-';
    return true;
}

FtpResult ReplyCodeToResult(int code)
{
    if (code >= 100 && code <= 299)
        return FTP_OK;
    switch (code) {
    case 421: case 425: case 426: case 500: case 502: case 503: case 504: case 530: case 550:
    case 553: {
        // 0xE0000 followed by the three decimal digits read as hexadecimal digits.
        FtpResult digits = static_cast<FtpResult>((code / 100) << 8 | (code / 10 % 10) << 4 | code % 10);
        return 0xE0000000u | digits;
    }
    default:
        return FTP_E_FAILED;
    }
}

bool ParseQuotedPath(const char *line, int length, SimpleString &path, bool *tooLong)
{
    if (tooLong)
        *tooLong = false;
    path.Clear();
    std::string text = reply_text(line, length);
    std::string result;
    size_t first = text.find('"');
    size_t last = text.rfind('"');
    if (first != std::string::npos && last != first) {
        result = text.substr(first + 1, last - first - 1);
    } else {
        // No pair of quotes: the first word.
        size_t start = 0;
        while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start])))
            ++start;
        size_t end = start;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])))
            ++end;
        result = text.substr(start, end - start);
    }
    // A NUL inside the reply would silently shorten the path: treat it as unreadable.
    if (result.empty() || result.find('\0') != std::string::npos)
        return false;
    if (result.size() > static_cast<size_t>(MaxDirectoryPath)) {
        if (tooLong)
            *tooLong = true;
        return false;
    }
    path.Assign(result.c_str());
    return true;
}

int ParseSystemType(const char *line, int length)
{
    std::string text = reply_text(line, length);
    size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start])))
        ++start;
    text.erase(0, start);
    for (char &c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    auto contains = [&](const char *word) { return text.find(word) != std::string::npos; };
    auto starts = [&](const char *word) { return text.compare(0, std::strlen(word), word) == 0; };
    // The order matters: "VM/ESA" holds no "VMS" and so falls through to VM.
    if (contains("UNIX")) return SYSTEM_UNIX;
    if (contains("VMS")) return SYSTEM_VMS;
    if (contains("WINDOWS_NT")) return SYSTEM_WINDOWS_NT;
    if (contains("WINDOWS_95") || contains("WIN32")) return SYSTEM_WINDOWS_NT;
    if (contains("MSDOS")) return SYSTEM_MSDOS;
    if (contains("OS/2")) return SYSTEM_MSDOS;
    if (contains("MACOS")) return SYSTEM_MACOS;
    if (starts("PSOS")) return SYSTEM_PSOS;
    if (starts("MVS")) return SYSTEM_MVS;
    if (starts("NETWARE")) return SYSTEM_NETWARE;
    if (starts("VOS")) return SYSTEM_VOS;
    if (starts("VM")) return SYSTEM_VM;
    if (starts("OS/400")) return SYSTEM_OS400;
    return SYSTEM_UNKNOWN;
}

std::string ParseGreetingTimeZone(const char *line, int length)
{
    const size_t dateLength = 28;   // "Mon Jan 12 10:20:30 EST 1999"
    std::string text = reply_text(line, length);
    size_t match = text.find(") ready");
    // The date must lie wholly inside the text, before the match.
    if (match == std::string::npos || match < dateLength)
        return std::string();
    char date[dateLength + 1];
    std::memcpy(date, text.data() + match - dateLength, dateLength);
    date[dateLength] = '\0';

    char day[3], month[3], zone[3];
    int dayOfMonth, hours, minutes, seconds, year;
    int fields = std::sscanf(date, "%3c %3c %d %d:%d:%d %3c %d", day, month, &dayOfMonth, &hours,
                             &minutes, &seconds, zone, &year);
    if (fields != 8)
        return std::string();
    return std::string(zone, 3);
}
