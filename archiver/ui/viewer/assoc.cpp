/* The shell's file types under HKEY_CLASSES_ROOT: an extension's type, its default verb and a
 * verb's command. */
#include "viewer.h"

#include <cstring>
#include <vector>

/* A key's default value (or the named value); empty when absent. expandable: REG_EXPAND_SZ. */
static std::string key_default(const std::string &key, bool *expandable = nullptr)
{
    HKEY h;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return "";
    char value[1024];
    // One byte is held back for the terminator added below, because registry strings need not be
    // stored with one. A value that does not fit makes the query fail and counts as absent.
    DWORD size = sizeof value - 1, type = 0;
    std::string out;
    if (RegQueryValueExA(h, nullptr, nullptr, &type, reinterpret_cast<BYTE *>(value), &size) == ERROR_SUCCESS
        && (type == REG_SZ || type == REG_EXPAND_SZ)) {
        value[size < sizeof value ? size : sizeof value - 1] = '\0';
        out = value;
        if (expandable)
            *expandable = type == REG_EXPAND_SZ;
    }
    RegCloseKey(h);
    return out;
}

// Also false when the key is there but cannot be opened for reading.
static bool key_exists(const std::string &key)
{
    HKEY h;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return false;
    RegCloseKey(h);
    return true;
}

/* The first subkey of "<type>\shell" other than "printto"; empty when none. */
static std::string first_verb_but_printto(const std::string &type)
{
    HKEY h;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, (type + "\\shell").c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return "";
    std::string out;
    char name[256];
    for (DWORD i = 0;; i++) {
        DWORD n = sizeof name;
        if (RegEnumKeyExA(h, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        if (lstrcmpiA(name, "printto") != 0) {
            out = name;
            break;
        }
    }
    RegCloseKey(h);
    return out;
}

// An extension without a registered type stands for itself, so its verbs are then looked up under
// the extension's own key.
std::string assoc_get_file_type(const char *extension)
{
    std::string type = key_default(extension);
    return type.empty() ? extension : type;
}

static std::string type_of_file(const char *file)
{
    // The dot is searched only behind the last backslash: in "C:\a.b\readme" the folder's dot does
    // not count, and the file is looked up as ".".
    const char *slash = strrchr(file, '\\');
    const char *dot = strrchr(slash ? slash : file, '.');
    return assoc_get_file_type(dot ? dot : ".");
}

// The default named under the type's shell key wins, unless it is "printto", which is replaced by
// the first other verb.
std::string assoc_get_default_verb(const char *file)
{
    const std::string type = type_of_file(file);
    std::string verb = key_default(type + "\\shell");
    if (lstrcmpiA(verb.c_str(), "printto") == 0)
        verb = first_verb_but_printto(type);
    // With no verb so far, an existing "open" key is preferred and falls through to the "open"
    // below. Only without that key is the first verb in enumeration order taken; if there is none
    // either, the answer is still "open".
    if (verb.empty() && !key_exists(type + "\\shell\\open"))
        verb = first_verb_but_printto(type);
    return verb.empty() ? "open" : verb;
}

// Overwrites command in every case; false means it is now empty. Placeholders such as %1 are left
// for the caller to fill in.
bool assoc_get_verb_command(const char *file, const char *verb, std::string *command)
{
    char key[600];
    snprintf(key, sizeof key, "%s\\shell\\%s\\command", type_of_file(file).c_str(), verb);
    bool expandable = false;
    *command = key_default(key, &expandable);
    if (expandable && !command->empty()) {
        char expanded[2048];
        DWORD n = ExpandEnvironmentStringsA(command->c_str(), expanded, sizeof expanded);
        // The returned count includes the terminator and exceeds the buffer size when the result
        // does not fit; the unexpanded command is then kept.
        if (n > 0 && n <= sizeof expanded)
            *command = expanded;
    }
    return !command->empty();
}
