// ServerDialect: system types, path syntaxes, server times and the listing dispatch.
#include "server_dialect.h"

#include <mbstring.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "framework/clock.h"
#include "listing_parsers.h"
#include "timezone_table.h"

namespace {

// Adapts the engine to one server's conventions: the system type selects case rule, separator and
// path syntax, and those steer how paths are built, split and compared and which parser receives a
// listing line. SetSystemType comes first; servers of type WindowsNT and Os400 then need
// DetectPathSyntax with the PWD path before paths can be joined or split. IsAbsolutePath, JoinPath
// and ParsePath choose by m_systemType, while MakeRootObject, SplitPath and GetFullPath choose by
// m_pathSyntax, which can differ on WindowsNT. The server zone and daylight mode are separate
// state, used by the time conversions.
const LONGLONG kTicksPerMinute = 600000000LL;  // 100-nanosecond units

// Case flags per system type: bit 0 set means names compare case-sensitively.
DWORD CaseFlagsFor(int systemType)
{
    // Bit 0 is the one CompareNames tests: 3 has it set, so Unix and Vos names differ by case,
    // while 2 and 0 leave it clear and compare without case.
    switch (systemType) {
    case SystemType::Unix:
    case SystemType::Vos:
        return 3;
    case SystemType::WindowsNT:
        return 2;
    default:
        return 0;
    }
}

// The empty check matters because back() on an empty string is undefined; callers pass empty paths
// and empty last names.
bool EndsWith(const std::string &text, char c)
{
    return !text.empty() && text.back() == c;
}

std::string TrimBlanks(const char *text)
{
    // Null counts as empty text, so callers may pass a missing reply or path straight through.
    std::string s = text ? text : "";
    size_t first = s.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string::npos)
        return std::string();
    size_t last = s.find_last_not_of(" \t\r\n\v\f");
    return s.substr(first, last - first + 1);
}

// Takes surrounding single quotes off; tells whether there were any.
bool Unquote(std::string &text)
{
    // Each end is tested on its own, so a single leading or trailing quote is also removed and
    // also reported as quoted. JoinPath relies on the result to put the quotes back.
    bool quoted = false;
    if (!text.empty() && text.front() == '\'') {
        text.erase(0, 1);
        quoted = true;
    }
    if (!text.empty() && text.back() == '\'') {
        text.pop_back();
        quoted = true;
    }
    return quoted;
}

// Drops a VMS node name ("NODE::") in front of the device.
std::string DropVmsNode(const std::string &text)
{
    // Cuts at the first "::", so "NODE::DISK:[A]" becomes "DISK:[A]" and the first remaining colon
    // is the one behind the device. Text without a node comes back unchanged.
    size_t node = text.find("::");
    return node == std::string::npos ? text : text.substr(node + 2);
}

bool ToTicks(const FILETIME &ft, LONGLONG &ticks)
{
    // The two halves are joined as unsigned values first. Anything above INT64_MAX is refused,
    // because the shifting is done in signed arithmetic.
    ULONGLONG value = (ULONGLONG(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    if (value > ULONGLONG(INT64_MAX))
        return false;
    ticks = LONGLONG(value);
    return true;
}

// Moves a time by a signed number of minutes; false, with out untouched, when the result would
// fall below zero or above INT64_MAX. For example, 300 minutes add 180,000,000,000 ticks.
bool ShiftFileTime(const FILETIME &in, long minutes, FILETIME &out)
{
    LONGLONG ticks;
    if (!ToTicks(in, ticks))
        return false;
    LONGLONG shift = LONGLONG(minutes) * kTicksPerMinute;
    // Both limits are tested before the addition, since signed overflow is undefined and a
    // negative tick count has no meaning as a FILETIME.
    if ((shift < 0 && ticks < -shift) || (shift > 0 && ticks > INT64_MAX - shift))
        return false;
    ticks += shift;
    out.dwLowDateTime = DWORD(ULONGLONG(ticks));
    out.dwHighDateTime = DWORD(ULONGLONG(ticks) >> 32);
    return true;
}

// Minutes to add to this machine's local time to reach UTC, the same sign as the Windows Bias
// field: 300 for a zone five hours behind UTC. Callers negate it to go from UTC to local time.
long LocalOffsetMinutes()
{
    TIME_ZONE_INFORMATION local;
    GetTimeZoneInformation(&local);
    int hours = 0, minutes = 0;
    TimeZoneTable::GetZoneOffset(local, hours, minutes, -1);
    return long(hours) * 60 + minutes;
}

}  // namespace

ServerDialect::ServerDialect()
    : m_systemType(0), m_caseFlags(0), m_pathSyntax(0), m_os400Naming(0), m_separator(0), m_daylightMode(-1)
{
    // Until a zone is set, the server is taken to be in this machine's zone. The zero system type
    // and separator make JoinPath and ParsePath fail until SetSystemType has run.
    GetTimeZoneInformation(&m_serverZone);
}

/*
 * DetectSystemType: the text of the SYST reply, trimmed on the left and upper-cased, is tested
 * in a fixed order; the first hit wins (so a reply naming both UNIX and VMS is UNIX).
 */
int ServerDialect::DetectSystemType(LPCSTR systReply)
{
    // ParseSystemType in reply.cpp runs the same tests in the same order on a final reply line; a
    // change to one alone makes the two disagree about a server.
    if (systReply == nullptr)
        return 0;
    const char *text = systReply;
    // Skips a reply code if there is one, so both "215 UNIX Type: L8" and "UNIX Type: L8" work.
    // With at least three characters present, text[3] is at worst the terminating NUL, and a bare
    // "215" leaves empty text and gives 0.
    if (strlen(text) >= 3 && text[0] >= '0' && text[0] <= '9' && text[1] >= '0' && text[1] <= '9' &&
        text[2] >= '0' && text[2] <= '9')
        text += (text[3] == ' ' || text[3] == '-') ? 4 : 3;
    std::string s = TrimBlanks(text);
    for (char &c : s) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
    auto contains = [&](const char *word) { return s.find(word) != std::string::npos; };
    // Comparing a prefix of s is well defined even when s is shorter than the word; it then simply
    // does not match.
    auto begins = [&](const char *word) { return s.compare(0, strlen(word), word) == 0; };
    if (contains("UNIX")) return SystemType::Unix;
    // Must stay ahead of the "VM" prefix test below, or a reply beginning with "VMS" would be
    // reported as Vm.
    if (contains("VMS")) return SystemType::Vms;
    if (contains("WINDOWS_NT")) return SystemType::WindowsNT;
    if (contains("WINDOWS_95") || contains("WIN32")) return SystemType::WindowsNT;
    if (contains("MSDOS")) return SystemType::MsDos;
    if (contains("OS/2")) return SystemType::MsDos;
    if (contains("MACOS")) return SystemType::MacOS;
    if (begins("PSOS")) return SystemType::Psos;
    if (begins("MVS")) return SystemType::Mvs;
    if (begins("NETWARE")) return SystemType::NetWare;
    if (begins("VOS")) return SystemType::Vos;
    if (begins("VM")) return SystemType::Vm;
    if (begins("OS/400")) return SystemType::Os400;
    return 0;
}

BOOL ServerDialect::SetSystemType(int systemType)
{
    // Stored before DetectPathSyntax is called, because that method switches on it.
    m_systemType = systemType;
    m_caseFlags = CaseFlagsFor(systemType);
    // Without a PWD path, WindowsNT and Os400 cannot be decided. Their syntax and separator are
    // then cleared, so values from an earlier type do not linger and JoinPath refuses WindowsNT
    // paths until the PWD path is known.
    if (systemType != 0 && !DetectPathSyntax(nullptr)) {
        m_pathSyntax = 0;
        m_separator = 0;
    }
    return TRUE;
}

// Sets syntax, separator and OS/400 naming from the system type and, for WindowsNT and Os400, from
// the PWD path. On FALSE the earlier syntax and separator stay as they were, but the OS/400 naming
// has already been reset to 0.
BOOL ServerDialect::DetectPathSyntax(LPCSTR pwdPath)
{
    m_os400Naming = 0;
    bool haveText = pwdPath != nullptr && pwdPath[0] != '\0';
    switch (m_systemType) {
    case SystemType::Unix:
    case SystemType::MacOS:
    case SystemType::Psos:
    case SystemType::NetWare:
        m_pathSyntax = m_systemType;
        m_separator = '/';
        return TRUE;
    case SystemType::Vms:
    case SystemType::Mvs:
    case SystemType::Vm:
        m_pathSyntax = m_systemType;
        m_separator = '.';
        return TRUE;
    case SystemType::MsDos:
        m_pathSyntax = SystemType::MsDos;
        m_separator = '\\';
        return TRUE;
    case SystemType::Vos:
        m_pathSyntax = SystemType::Vos;
        m_separator = '>';
        return TRUE;
    case SystemType::WindowsNT:
        if (!haveText)
            return FALSE;
        // The PWD path shows which style the server presents: "C:\dir" gives MsDos with a
        // backslash, "C:/dir" MsDos with a slash, "\dir" Unix with a backslash, and anything else,
        // such as "/dir", Unix with a slash. The drive forms are tested first because they settle
        // the syntax as well as the separator.
        if (strstr(pwdPath, ":\\")) {
            m_pathSyntax = SystemType::MsDos;
            m_separator = '\\';
        } else if (strstr(pwdPath, ":/")) {
            m_pathSyntax = SystemType::MsDos;
            m_separator = '/';
        } else if (pwdPath[0] == '\\') {
            m_pathSyntax = SystemType::Unix;
            m_separator = '\\';
        } else {
            m_pathSyntax = SystemType::Unix;
            m_separator = '/';
        }
        return TRUE;
    case SystemType::Os400:
        if (!haveText)
            return FALSE;
        m_pathSyntax = SystemType::Os400;
        m_separator = '/';
        // Naming 2 is the form whose paths start with "/", as in "/QSYS.LIB/X"; naming 1 is the
        // library form, as in "LIB/FILE.MEMBER". IsAbsolutePath, JoinPath, MakeRootObject and
        // SplitPath all depend on this choice.
        m_os400Naming = pwdPath[0] == '/' ? 2 : 1;
        return TRUE;
    default:
        return FALSE;
    }
}

// An empty or null name selects this machine's zone and succeeds. An unknown name selects the same
// zone but returns FALSE, so the caller can tell the name was not found while conversions still
// have rules to work with.
BOOL ServerDialect::SetServerTimeZone(LPCSTR zoneName)
{
    if (zoneName != nullptr && zoneName[0] != '\0') {
        TimeZoneTable table;
        int index = table.FindIndexByName(zoneName);
        if (index >= 0) {
            m_serverZone = table.GetEntry(index).rules;
            // Daylight time is decided once, at this call, and kept until the zone is set again;
            // later conversions do not look at the calendar anew.
            m_daylightMode = TimeZoneTable::IsDaylightNow(m_serverZone) ? 1 : 0;
            return TRUE;
        }
    }
    GetTimeZoneInformation(&m_serverZone);
    m_daylightMode = -1;
    return zoneName == nullptr || zoneName[0] == '\0';
}

void ServerDialect::SetServerZone(const TIME_ZONE_INFORMATION &rules, int daylightMode)
{
    m_serverZone = rules;
    // Any negative mode becomes -1 and any positive one 1, so the stored mode is one of -1, 0 and
    // 1.
    m_daylightMode = daylightMode < 0 ? -1 : (daylightMode > 0 ? 1 : 0);
}

BOOL ServerDialect::IsAbsolutePath(LPCSTR text) const
{
    // Rejecting empty text here lets the cases below read text[1], which is then at worst the
    // terminating NUL.
    if (text == nullptr || text[0] == '\0')
        return FALSE;
    switch (m_systemType) {
    case SystemType::Unix:
    case SystemType::MacOS:
    case SystemType::NetWare:
        return text[0] == '/';
    case SystemType::WindowsNT:
        return text[1] == ':' || text[0] == '/';
    case SystemType::MsDos:
        return text[1] == ':';
    case SystemType::Psos:
        // A typed path on this system is always taken as relative, so ResolveRelativePath joins it
        // to the base.
        return FALSE;
    case SystemType::Vms:
        return strchr(text, '[') != nullptr;
    case SystemType::Mvs:
        return text[0] == '\'';
    case SystemType::Vos:
        return text[0] == '%';
    case SystemType::Vm:
        return strchr(text, '.') != nullptr;
    case SystemType::Os400:
        if (m_os400Naming == 2)
            return text[0] == '/';
        if (m_os400Naming == 1) {
            // The library form needs a slash after the first character and a dot behind that
            // slash: "LIB/FILE.MBR" is absolute, "FILE.MBR" and "LIB/FILE" are not.
            const char *slash = strchr(text + 1, '/');
            return slash != nullptr && strchr(slash + 1, '.') != nullptr;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

/*
 * JoinPath: appends one component in the server's syntax.
 *   separator systems   "a" + "b" -> "a/b" (no doubled separator; an empty path gives "b")
 *   VMS directory       "DISK:[A.B]" + "C" -> "DISK:[A.B.C]", "" + "C" -> "[C]"
 *   VMS file            "DISK:[A]" + "F.TXT;1" -> "DISK:[A]F.TXT;1"
 *   MVS                 "'USER.'" + "DATA" -> "'USER.DATA'", "" + "USER" -> "'USER.'"
 *   VM                  "USER" + "EXEC" -> "USER.EXEC"
 *   OS/400              "/QSYS.LIB" + "X" -> "/QSYS.LIB/X"; "" + "X" -> "/X" (naming 2), "X" (1)
 */
int ServerDialect::JoinPath(CString &path, LPCSTR name, BOOL isDirectory) const
{
    // Work is done on a copy that is stored at the end, so a failing join leaves path unchanged.
    // The result is the new length, or -1 on failure.
    std::string result = path.str();
    // An empty name is no error for a known system: the path stays as it is and its present length
    // is returned.
    if (name == nullptr || name[0] == '\0')
        return m_systemType >= 1 && m_systemType <= 11 ? int(result.size()) : -1;
    switch (m_systemType) {
    case SystemType::Unix:
    case SystemType::WindowsNT:
    case SystemType::MsDos:
    case SystemType::MacOS:
    case SystemType::Psos:
    case SystemType::NetWare:
    case SystemType::Vos:
        if (m_separator == 0)
            return -1;
        if (!result.empty() && !EndsWith(result, m_separator))
            result += m_separator;
        result += name;
        break;
    case SystemType::Vms:
        if (isDirectory) {
            std::string inner;
            if (!result.empty()) {
                // Opens the bracket so the component can go inside it. For "DISK:[A.B]" inner
                // becomes "A.B" and result is cut to "DISK:[", dropping any text behind the
                // bracket; a path without a complete "[...]" is refused.
                size_t open = result.find('[');
                size_t close = open == std::string::npos ? std::string::npos : result.find(']', open + 1);
                if (close == std::string::npos)
                    return -1;
                inner = result.substr(open + 1, close - open - 1);
                result.erase(open + 1);
            } else {
                result = "[";
            }
            std::string component = name;
            // A component given in brackets loses them, so "[C]" joins like "C" and no brackets
            // end up nested.
            size_t nameOpen = component.find('[');
            if (nameOpen != std::string::npos) {
                size_t nameClose = component.find(']', nameOpen + 1);
                component = component.substr(nameOpen + 1, nameClose == std::string::npos
                                                                ? std::string::npos
                                                                : nameClose - nameOpen - 1);
            }
            // The dot is added only behind existing components, so the device root "DISK:[]" plus
            // "A" gives "DISK:[A]" and not "DISK:[.A]".
            if (!inner.empty())
                result += inner + ".";
            result += component + "]";
        } else {
            result += name;
        }
        break;
    case SystemType::Mvs:
        if (result.empty()) {
            // The first qualifier is stored with a trailing dot, which the branch below finds and
            // does not double when the next name arrives.
            result = std::string("'") + name + ".'";
        } else {
            // The quotes must come off before the dot test, since the last character of "'USER.'"
            // is a quote. They go back on only if they were there, so an unquoted path stays
            // unquoted.
            bool quoted = Unquote(result);
            if (!EndsWith(result, '.'))
                result += '.';
            result += name;
            if (quoted)
                result = "'" + result + "'";
        }
        break;
    case SystemType::Vm:
        if (!result.empty() && !EndsWith(result, '.'))
            result += '.';
        result += name;
        break;
    case SystemType::Os400:
        if (result.empty()) {
            // The "/" root of integrated file system names already is its own separator.
            if (m_os400Naming == 2 && name[0] != '/')
                result = "/";
        } else if (!EndsWith(result, '/')) {
            result += '/';
        }
        result += name;
        break;
    default:
        return -1;
    }
    path = CString(result);
    return int(result.size());
}

int ServerDialect::ResolveRelativePath(LPCSTR text, LPCSTR base, CString &out) const
{
    // out is emptied before text and base are read, so neither may point into out's own buffer.
    // The return is 1 with out filled, or 0 with out empty.
    out.Empty();
    if (text == nullptr || text[0] == '\0')
        return 0;
    if (IsAbsolutePath(text)) {
        out = text;
        return 1;
    }
    if (base == nullptr || base[0] == '\0')
        return 0;
    out = base;
    // The text is joined as a directory, so on VMS "C" against "DISK:[A]" gives "DISK:[A.C]"
    // rather than a file name behind the bracket.
    if (JoinPath(out, text, TRUE) < 0) {
        out.Empty();
        return 0;
    }
    return 1;
}

/*
 * ParsePath: a typed path into directory part and last name.
 *   VMS   "NODE::DISK:[A.B]F.TXT" -> "DISK:[A.B]" + "F.TXT"; "DISK:[A.B]" -> "DISK:[A]" + "B";
 *         "DISK:[A]" -> "DISK:[]" + "A" (the device root, as SplitPath names it)
 *   MVS   "'USER.DATA.SET'" -> "'USER.'" + "DATA.SET"
 *   VM    "USER.EXEC" -> "USER." + "EXEC"
 *   other "/pub/file" -> "/pub/" + "file"; "/pub/" -> "/pub/" + ""; "file" -> "" + "file"
 */
BOOL ServerDialect::ParsePath(LPCSTR text, CString &directory, CString &name) const
{
    // Both results are emptied before text is read, so text must not point into either of them.
    // They stay empty when FALSE is returned.
    directory.Empty();
    name.Empty();
    std::string s = text ? text : "";
    std::string dir, last;
    switch (m_systemType) {
    case SystemType::Vms: {
        s = DropVmsNode(TrimBlanks(s.c_str()));
        size_t colon = s.find(':');
        size_t open = s.find('[');
        size_t close = open == std::string::npos ? std::string::npos : s.find(']', open + 1);
        // A device name and a complete bracket pair are required, so "[A.B]" without a device
        // fails. The node was dropped beforehand because its "::" would otherwise be found as the
        // device colon.
        if (colon == std::string::npos || colon == 0 || close == std::string::npos)
            return FALSE;
        // Text behind the bracket is the file name. With none, the last directory component
        // becomes the name and its parent the directory.
        if (close + 1 < s.size()) {
            dir = s.substr(0, close + 1);
            last = s.substr(close + 1);
        } else {
            std::string inner = s.substr(open + 1, close - open - 1);
            size_t dot = inner.rfind('.');
            if (dot == std::string::npos) {
                last = inner;
                inner.clear();
            } else {
                last = inner.substr(dot + 1);
                inner.erase(dot);
            }
            dir = s.substr(0, open) + "[" + inner + "]";
        }
        break;
    }
    case SystemType::Mvs: {
        Unquote(s);
        // The search starts at the second character, so a leading dot does not count as the end of
        // an empty first qualifier.
        size_t dot = s.size() > 1 ? s.find('.', 1) : std::string::npos;
        if (dot == std::string::npos) {
            dir = "'" + s + "'";
        } else {
            dir = "'" + s.substr(0, dot + 1) + "'";
            last = s.substr(dot + 1);
            // A trailing dot belongs to the prefix notation and not to the name: "'USER.DATA.'"
            // gives "'USER.'" and "DATA".
            if (EndsWith(last, '.'))
                last.pop_back();
        }
        break;
    }
    case SystemType::Vm: {
        size_t dot = s.find('.');
        if (dot == std::string::npos) {
            dir = s;
        } else {
            dir = s.substr(0, dot + 1);
            last = s.substr(dot + 1);
            if (EndsWith(last, '.'))
                last.pop_back();
        }
        break;
    }
    default: {
        if (m_systemType < 1 || m_systemType > 11 || m_separator == 0)
            return FALSE;
        size_t sep = s.rfind(m_separator);
        if (sep == std::string::npos) {
            last = s;
        } else if (sep + 1 == s.size()) {
            dir = s;
        } else {
            dir = s.substr(0, sep + 1);
            last = s.substr(sep + 1);
        }
        break;
    }
    }
    directory = CString(dir);
    name = CString(last);
    return TRUE;
}

// Orders two names like strcmp, honouring case as the system type demands. The _mbs functions keep
// the two bytes of a multibyte character together, and null compares as an empty name.
int ServerDialect::CompareNames(LPCSTR a, LPCSTR b) const
{
    const unsigned char *x = reinterpret_cast<const unsigned char *>(a ? a : "");
    const unsigned char *y = reinterpret_cast<const unsigned char *>(b ? b : "");
    return (m_caseFlags & 1) ? _mbscmp(x, y) : _mbsicmp(x, y);
}

/*
 * MakeRootObject: the item of a path's first component: "/" on UNIX-style syntaxes, the device
 * on VMS, a fixed drive on MSDOS and PSOS, the first qualifier or name on MVS, VOS and VM.
 */
BOOL ServerDialect::MakeRootObject(LPCSTR path, FileObject &item, DWORD &caseFlags) const
{
    item.Clear();
    std::string s = path ? path : "";
    std::string rootName;
    DWORD kind = FileKind::Directory;
    // Takes the text before the first c as the root name. When c is missing rootName stays empty,
    // and each caller decides whether that is a failure or the whole text is the name.
    auto before = [&](char c) -> bool {
        size_t at = s.find(c);
        if (at == std::string::npos)
            return false;
        rootName = s.substr(0, at);
        return true;
    };
    switch (m_pathSyntax) {
    case SystemType::Unix:
    case SystemType::MacOS:
    case SystemType::NetWare:
        if (m_separator == 0)
            return FALSE;
        // The root is named by the separator itself, so a WindowsNT server showing backslash paths
        // gets "\" as its root. The path text is not consulted here; SplitPath checks that it
        // starts with the separator.
        rootName.assign(1, m_separator);
        break;
    case SystemType::Vms:
        s = DropVmsNode(TrimBlanks(s.c_str()));
        if (!before(':'))
            return FALSE;
        break;
    case SystemType::MsDos:
        if (!before(':'))
            return FALSE;
        // The name is kept without its colon, "C" for "C:\dir"; GetFullPath puts colon and
        // separator back because the item is a drive.
        kind = FileKind::FixedDrive;
        break;
    case SystemType::Psos:
        if (m_separator == 0 || !before(m_separator))
            return FALSE;
        kind = FileKind::FixedDrive;
        break;
    case SystemType::Mvs:
        Unquote(s);
        if (!before('.'))
            rootName = s;
        break;
    case SystemType::Vos:
        if (!before('>'))
            rootName = s;
        break;
    case SystemType::Vm:
        if (!before('.'))
            rootName = s;
        break;
    case SystemType::Os400:
        if (m_os400Naming == 2)
            rootName = "/";
        else if (!before('/'))
            rootName = s;
        break;
    default:
        return FALSE;
    }
    // Paths such as ":\dir" or ">dir" leave nothing in front of the separator and have no root.
    // The item has been cleared by then and caseFlags is not set.
    if (rootName.empty())
        return FALSE;
    item.attributes = kind;
    item.SetName(rootName.c_str());
    item.SetPath("");
    caseFlags = m_caseFlags;
    return TRUE;
}

// Adds one directory item per non-empty component of text (split at separator); parent holds
// the path of the first component's directory and is advanced with JoinPath.
void ServerDialect::SplitComponents(const char *text, size_t length, char separator, FileObjectArray &items,
                                    CString &parent) const
{
    size_t i = 0;
    while (i < length) {
        size_t end = i;
        while (end < length && text[end] != separator)
            end++;
        // Leading, doubled and trailing separators give empty pieces, which are skipped. SplitPath
        // depends on this when the text it passes still begins with a separator, as "\A\B" does
        // after "C:".
        if (end > i) {
            std::string component(text + i, end - i);
            FileObject item;
            item.attributes = FileKind::Directory;
            item.version = 1;
            item.SetName(component.c_str());
            // The item gets parent before JoinPath advances it. With parent "C:\" and text "A\B",
            // A gets path "C:\" and B gets "C:\A".
            item.SetPath(parent);
            items.Add(item);
            JoinPath(parent, component.c_str(), TRUE);
        }
        i = end + 1;
    }
}

/*
 * SplitPath: the chain from the root item to the last component, each component a directory
 * (version 1) whose path is its parent's full path. Under UNIX-style syntaxes the parent paths
 * are the given text as written; elsewhere they are built with JoinPath.
 */
BOOL ServerDialect::SplitPath(LPCSTR path, FileObjectArray &items) const
{
    items.RemoveAll();
    if (path == nullptr || path[0] == '\0')
        return FALSE;
    FileObject root;
    DWORD caseFlags;
    if (!MakeRootObject(path, root, caseFlags))
        return FALSE;
    std::string s = path;

    switch (m_pathSyntax) {
    case SystemType::Unix:
    case SystemType::MacOS:
    case SystemType::NetWare: {
        if (s[0] != m_separator)
            return FALSE;
        items.Add(root);
        size_t i = 1;
        while (i < s.size()) {
            size_t end = s.find(m_separator, i);
            if (end == std::string::npos)
                end = s.size();
            if (end > i) {
                // The parent is the text before the separator in front of this component.
                std::string parent = i - 1 == 0 ? s.substr(0, 1) : s.substr(0, i - 1);
                FileObject item;
                item.attributes = FileKind::Directory;
                item.version = 1;
                item.SetName(s.substr(i, end - i).c_str());
                item.SetPath(parent.c_str());
                items.Add(item);
            }
            i = end + 1;
        }
        return TRUE;
    }
    case SystemType::Vms: {
        s = DropVmsNode(TrimBlanks(path));
        size_t open = s.find('[');
        size_t close = open == std::string::npos ? std::string::npos : s.find(']', open + 1);
        if (close == std::string::npos)
            return FALSE;
        items.Add(root);
        CString parent(root.GetName());
        // Starts from the device root, so "DISK:[A.B]" yields DISK, then A with path "DISK:[]",
        // then B with path "DISK:[A]". A file name behind the bracket gives no item.
        parent += ":[]";
        SplitComponents(s.c_str() + open + 1, close - open - 1, '.', items, parent);
        return TRUE;
    }
    default:
        break;
    }

    // Other syntaxes: the text behind the root's own part, split at the component separator.
    size_t rest = 0;
    // From here rest is the index in s of the first character behind the root's part; s.size()
    // means the path consists of the root alone.
    char separator = m_separator;
    switch (m_pathSyntax) {
    case SystemType::MsDos:
        rest = s.find(':') + 1;
        break;
    case SystemType::Psos:
        rest = s.find(m_separator) + 1;
        break;
    case SystemType::Mvs: {
        // Done on s itself because MakeRootObject unquoted its own copy; the offset of the first
        // dot must refer to the text that SplitComponents will read.
        Unquote(s);
        size_t dot = s.find('.');
        rest = dot == std::string::npos ? s.size() : dot + 1;
        break;
    }
    case SystemType::Vos:
    case SystemType::Vm:
    case SystemType::Os400: {
        if (m_pathSyntax == SystemType::Os400 && m_os400Naming == 2) {
            // The root is the single leading "/", so the components begin right behind it.
            rest = 1;
            break;
        }
        size_t at = s.find(separator);
        rest = at == std::string::npos ? s.size() : at + 1;
        break;
    }
    default:
        return FALSE;
    }
    items.Add(root);
    CString parent;
    // The root's full path is the first component's parent: "C:\" for drive C, "'USER.'" for an
    // MVS qualifier. On failure the root is taken out again, so the caller does not receive a
    // partial chain.
    if (!GetFullPath(root, parent)) {
        items.RemoveAll();
        return FALSE;
    }
    SplitComponents(s.c_str() + rest, s.size() - rest, separator, items, parent);
    return TRUE;
}

BOOL ServerDialect::GetFullPath(const FileObject &item, CString &out) const
{
    out.Empty();
    // DetectPathSyntax turns WindowsNT, number 3 in reply.h's list, into MsDos or Unix syntax, so
    // 3 is not a syntax a path can have.
    if (m_pathSyntax < 1 || m_pathSyntax > 11 || m_pathSyntax == 3)
        return FALSE;
    std::string sep(1, m_separator);
    // A VMS directory item with no path is the device made by MakeRootObject. JoinPath would write
    // it as "[DISK]", so it is built here as "DISK:[]".
    if (m_pathSyntax == SystemType::Vms && item.GetPath()[0] == '\0' && item.IsDirectory()) {
        out = item.GetName();
        out += ":[]";
        return TRUE;
    }
    if (m_pathSyntax == SystemType::MsDos && item.IsDrive()) {
        out = item.GetName();
        out += ":";
        out += sep.c_str();
        return TRUE;
    }
    if (m_pathSyntax == SystemType::Psos && item.IsDrive()) {
        out = item.GetName();
        out += sep.c_str();
        return TRUE;
    }
    CString result(item.GetPath());
    if (JoinPath(result, item.GetName(), item.IsDirectory()) < 0)
        return FALSE;
    // A negative version means none is known and adds nothing; otherwise "DISK:[A]" and "F.TXT"
    // with version 1 give "DISK:[A]F.TXT;1".
    if (m_pathSyntax == SystemType::Vms && !item.IsDirectory() && item.version >= 0)
        result.AppendFormat(";%ld", long(item.version));
    out = result;
    return TRUE;
}

void ServerDialect::GetEntryPathAndName(const FileObject &item, CString &path, CString &name) const
{
    path = item.GetPath();
    name = item.GetName();
    if (m_systemType != SystemType::Vms)
        return;
    if (item.IsDirectory()) {
        // VMS stores a directory as a file of type DIR, so A with version 1 becomes "A.DIR;1". The
        // semicolon stays even without a version, giving "A.DIR;".
        name += ".DIR;";
        if (item.version >= 0)
            name.AppendFormat("%ld", long(item.version));
    } else if (item.version >= 0) {
        name.AppendFormat(";%ld", long(item.version));
    }
}

void ServerDialect::GetVersionedName(const FileObject &item, CString &out) const
{
    if (m_systemType == SystemType::Vms && item.version >= 0)
        out.Format("%s;%ld", item.GetName(), long(item.version));
    else
        out = item.GetName();
}

void ServerDialect::GetDisplayName(const FileObject &item, CString &out, BOOL full) const
{
    if (full) {
        // GetFullPath empties out before anything else, so a failure shows as an empty name.
        GetFullPath(item, out);
        return;
    }
    out = item.GetName();
    if (m_pathSyntax == SystemType::MsDos && item.IsDrive())
        out += ":";
}

void ServerDialect::FormatPermissions(DWORD mode, CString &out) const
{
    out.Empty();
    if (m_systemType != SystemType::Unix)
        return;
    // Nine characters and the terminator, one per permission bit from owner read (0x100) to
    // others' execute (0x1). Mode 0x1ED, octal 755, gives "rwxr-xr-x".
    char text[10];
    text[0] = (mode & 0x100) ? 'r' : '-';
    text[1] = (mode & 0x80) ? 'w' : '-';
    // Set-user-ID shares the place of owner execute: lower case when execute is also set, upper
    // case when it is not, so 0x9ED gives "rwsr-xr-x". The group and sticky bits follow the same
    // scheme.
    text[2] = (mode & 0x800) ? ((mode & 0x40) ? 's' : 'S') : ((mode & 0x40) ? 'x' : '-');
    text[3] = (mode & 0x20) ? 'r' : '-';
    text[4] = (mode & 0x10) ? 'w' : '-';
    text[5] = (mode & 0x400) ? ((mode & 0x8) ? 's' : 'S') : ((mode & 0x8) ? 'x' : '-');
    text[6] = (mode & 0x4) ? 'r' : '-';
    text[7] = (mode & 0x2) ? 'w' : '-';
    text[8] = (mode & 0x200) ? ((mode & 0x1) ? 't' : 'T') : ((mode & 0x1) ? 'x' : '-');
    text[9] = '\0';
    out = text;
}

// Minutes to add to server time to reach UTC, negative for zones ahead of UTC. The value comes
// from the zone rules and daylight mode, not from the time being converted; on FALSE minutes is
// left unset.
BOOL ServerDialect::GetZoneOffsetMinutes(long &minutes) const
{
    int hours = 0, rest = 0;
    if (!TimeZoneTable::GetZoneOffset(m_serverZone, hours, rest, m_daylightMode))
        return FALSE;
    minutes = long(hours) * 60 + rest;
    return TRUE;
}

BOOL ServerDialect::ServerTimeToUtc(const SYSTEMTIME &serverTime, FILETIME &utc) const
{
    long minutes;
    FILETIME wallClock;
    // SystemTimeToFileTime also rejects impossible dates, so a bad listing date ends here. With an
    // offset of 300, a server time of 10:00 becomes 15:00 UTC.
    if (!GetZoneOffsetMinutes(minutes) || !SystemTimeToFileTime(&serverTime, &wallClock))
        return FALSE;
    return ShiftFileTime(wallClock, minutes, utc);
}

BOOL ServerDialect::UtcToServerTime(const FILETIME &utc, FILETIME &serverTime) const
{
    long minutes;
    if (!GetZoneOffsetMinutes(minutes))
        return FALSE;
    return ShiftFileTime(utc, -minutes, serverTime);
}

BOOL ServerDialect::ServerTimeToLocal(const FILETIME &serverTime, FILETIME &localTime) const
{
    long minutes;
    FILETIME utc;
    if (!GetZoneOffsetMinutes(minutes) || !ShiftFileTime(serverTime, minutes, utc))
        return FALSE;
    // Goes through UTC so that each zone contributes its own offset: 10:00 on a server at 300 is
    // 15:00 UTC, and 16:00 on a machine whose offset is -60.
    return ShiftFileTime(utc, -LocalOffsetMinutes(), localTime);
}

BOOL ServerDialect::IsSameZoneAsLocal() const
{
    long minutes;
    if (!GetZoneOffsetMinutes(minutes))
        return FALSE;
    TIME_ZONE_INFORMATION local;
    DWORD state = GetTimeZoneInformation(&local);
    long localMinutes = local.Bias + (state == TIME_ZONE_ID_DAYLIGHT ? local.DaylightBias : local.StandardBias);
    // Compares the offsets, not the zone names or rules, so two different zones that agree in
    // offset count as the same.
    return minutes == localMinutes;
}

FtpResult ServerDialect::ParseListingLine(LPCSTR line, int length, FileObject &item, int &pending) const
{
    // An unknown system type is refused before item is touched, whereas a null line clears it.
    if (m_systemType < 1 || m_systemType > 11)
        return FTP_E_FAILED;
    if (line == nullptr) {
        item.Clear();
        return FTP_E_LISTING_LINE;
    }
    // A negative length means line is NUL-terminated. Line ends are then stripped, so the parsers
    // get the bare text with its exact length.
    size_t n = length < 0 ? strlen(line) : size_t(length);
    while (n > 0 && (line[n - 1] == '\r' || line[n - 1] == '\n'))
        n--;

    ListingContext context;
    context.dialect = this;
    // The current time is read afresh for each line and handed to the parser in the context,
    // together with this dialect.
    AfxGetSystemTime(&context.nowUtc);
    switch (m_systemType) {
    case SystemType::Unix:
        return ParseUnixListing(context, line, n, item);
    case SystemType::Vms:
        // Of the parsers, the VMS one alone receives pending, so the caller must pass the same
        // variable for successive lines of one listing.
        return ParseVmsListing(context, line, n, item, pending);
    case SystemType::WindowsNT:
    case SystemType::MsDos:
    case SystemType::Psos:
        return ParseDosListing(context, line, n, item);
    case SystemType::MacOS:
        return ParseMacListing(context, line, n, item);
    case SystemType::Mvs:
        return ParseMvsListing(context, line, n, item);
    case SystemType::NetWare:
        return ParseNetWareListing(context, line, n, item);
    case SystemType::Vos:
        return ParseVosListing(context, line, n, item);
    case SystemType::Vm:
        return ParseVmListing(context, line, n, item);
    case SystemType::Os400:
        return ParseOs400Listing(context, line, n, item);
    }
    return FTP_E_FAILED;
}

FtpResult ServerDialect::EmptyListingResult(LPCSTR line) const
{
    if (m_systemType != SystemType::Unix)
        return FTP_E_FAILED;
    std::string s = line ? line : "";
    for (char &c : s) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    // Text saying that nothing was found, or "total: 0", is reported like a 550 reply, so callers
    // can treat it as a missing item. Other text is a listing line that could not be read.
    if (s.find("no such") != std::string::npos || s.find("not found") != std::string::npos ||
        s.find("nicht gefunden") != std::string::npos || s.find("total: 0") != std::string::npos)
        return FTP_E_REPLY_550;
    return FTP_E_LISTING_LINE;
}
