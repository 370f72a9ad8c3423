// Entry-name sanitising for extraction (see extract_path.h).
#include "extract_path.h"

#include <cctype>
#include <vector>

namespace extract_path {
namespace {

bool is_separator(char c)
{
    return c == '/' || c == '\\';
}

bool ieq(const std::string &a, const char *b)
{
    size_t n = 0;
    for (; b[n]; ++n)
        if (n >= a.size() || std::toupper(static_cast<unsigned char>(a[n])) != b[n])
            return false;
    return n == a.size();
}

// Windows opens a device for these names whatever follows the first dot, and ignores
// trailing dots and blanks: "nul.txt", "COM1 ", "aux." all name devices.
bool is_device_name(const std::string &component)
{
    std::string base = component.substr(0, component.find('.'));
    while (!base.empty() && (base.back() == ' ' || base.back() == '.'))
        base.pop_back();
    static const char *const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
    for (const char *d : kDevices)
        if (ieq(base, d))
            return true;
    if (base.size() == 4 && std::isdigit(static_cast<unsigned char>(base[3])) && base[3] != '0') {
        std::string stem = base.substr(0, 3);
        if (ieq(stem, "COM") || ieq(stem, "LPT"))
            return true;
    }
    return false;
}

// Windows drops the dots and blanks that end a name: "...", ".. " and ". " would name the
// folder itself or its parent, and "dir.. " would land as "dir". A part made only of dots and
// blanks, or ending in two or more of them with at least two dots, is refused; a single
// trailing dot ("README.", DOS for "no extension") stays.
bool has_dotted_tail(const std::string &component)
{
    size_t end = component.size();
    int dots = 0;
    while (end > 0 && (component[end - 1] == '.' || component[end - 1] == ' ')) {
        dots += component[end - 1] == '.';
        --end;
    }
    return end == 0 || dots >= 2;
}

bool refuse(std::string &relative, std::string *reason, const char *why)
{
    relative.clear();
    if (reason)
        *reason = why;
    return false;
}

}  // namespace

bool sanitize_entry_name(const std::string &name, std::string &relative, std::string *reason)
{
    size_t start = 0;
    if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':')
        start = 2;  // drive prefix

    std::vector<std::string> parts;
    std::string cur;
    for (size_t i = start; i <= name.size(); ++i) {
        char c = i < name.size() ? name[i] : '/';
        if (!is_separator(c)) {
            if (static_cast<unsigned char>(c) < 0x20)
                return refuse(relative, reason, "control character in name");
            if (c == ':')
                return refuse(relative, reason, "':' in name");
            cur += c;
            continue;
        }
        if (cur.empty() || cur == ".") {
            cur.clear();
            continue;
        }
        if (cur == "..")
            return refuse(relative, reason, "path contains '..'");
        if (has_dotted_tail(cur))
            return refuse(relative, reason, "name ends in dots or blanks");
        if (is_device_name(cur))
            return refuse(relative, reason, "reserved device name");
        parts.push_back(cur);
        cur.clear();
    }
    if (parts.empty())
        return refuse(relative, reason, "empty name");

    relative.clear();
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i)
            relative += '\\';
        relative += parts[i];
    }
    if (reason)
        reason->clear();
    return true;
}

bool join_under(const std::string &target_dir, const std::string &relative, std::string &full)
{
    full.clear();
    std::string clean;
    // The relative part must already be clean: re-checking here means a caller that skipped
    // sanitize_entry_name still cannot escape the target.
    if (!sanitize_entry_name(relative, clean) || clean != relative)
        return false;
    if (target_dir.empty())
        return false;
    full = target_dir;
    if (!is_separator(full.back()))
        full += '\\';
    full += clean;
    return true;
}

}  // namespace extract_path
