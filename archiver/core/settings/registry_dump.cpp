/* The diagnostic dump of the program's registry keys, for the error report and "/dump". */
#include "settings.h"

#include <cstring>
#include <string>

// Writes registry keys as readable text to an open stream, each key as a "//" header line followed
// by name=value lines. The program entry point picks the keys and hands each to the single-key
// dump, which starts a depth-first walk at depth 1. The walk prints a key's values before it
// descends into its subkeys. Nothing is returned to the caller: keys that can't be opened and
// values that can't be shown are noted in the text itself.
static const int kMaxValues = 256;
// The starting key counts as depth 1, so a key at depth 11 still has its values printed but its
// subkeys are not visited.
static const int kMaxDepth = 11;

static const char *hive_name(HKEY hive)
{
    if (hive == HKEY_CURRENT_USER)
        return "HKEY_CURRENT_USER";
    if (hive == HKEY_LOCAL_MACHINE)
        return "HKEY_LOCAL_MACHINE";
    if (hive == HKEY_CLASSES_ROOT)
        return "HKEY_CLASSES_ROOT";
    return "HKEY_????";
}

static void dump_values(FILE *out, HKEY key)
{
    for (DWORD index = 0;; index++) {
        if (index == kMaxValues) {
            fputs("error=Maximum Number of values exceeded\n", out);
            return;
        }
        char name[256];
        DWORD name_len = sizeof name;
        DWORD type = 0;
        BYTE data[1024];
        // One byte is held back for the terminator added below, since registry strings need not be
        // stored with a NUL.
        DWORD data_len = sizeof data - 1;
        LONG rc = RegEnumValueA(key, index, name, &name_len, nullptr, &type, data, &data_len);
        if (rc == ERROR_NO_MORE_ITEMS)
            return;
        if (rc == ERROR_MORE_DATA) {
            type = REG_NONE;   /* too long to show: printed as unknown */
        } else if (rc != ERROR_SUCCESS) {
            return;
        }
        // A key's default value is enumerated with an empty name.
        const char *shown_name = name[0] ? name : "(Default)";
        if ((type == REG_SZ || type == REG_EXPAND_SZ) && rc == ERROR_SUCCESS) {
            data[data_len < sizeof data ? data_len : sizeof data - 1] = 0;
            fprintf(out, "%s=%s\n", shown_name, reinterpret_cast<char *>(data));
        } else if (type == REG_DWORD && data_len == 4) {
            // The DWORD is stored low byte first, so bytes 01 02 00 00 print as 0x00000201.
            fprintf(out, "%s=0x%.2x%.2x%.2x%.2x\n", shown_name, data[3], data[2], data[1], data[0]);
        } else {
            fprintf(out, "%s=%s\n", shown_name, "????????");
        }
    }
}

static void dump_key(FILE *out, HKEY hive, const std::string &path, int depth)
{
    // The header is left without a newline so that the outcome of the open can finish the line.
    fprintf(out, "\n// %s\\%s", hive_name(hive), path.c_str());
    HKEY key;
    if (RegOpenKeyExA(hive, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        fputs(" - Key does not exist\n", out);
        return;
    }
    fputs("\n", out);
    dump_values(out, key);
    if (depth < kMaxDepth) {
        for (DWORD index = 0;; index++) {
            char name[256];
            DWORD name_len = sizeof name;
            if (RegEnumKeyExA(key, index, name, &name_len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            // The parent's handle stays open during the recursion, because its enumeration resumes
            // afterwards.
            dump_key(out, hive, path + "\\" + name, depth + 1);
        }
    }
    RegCloseKey(key);
}

void dump_registry_key(FILE *out, HKEY hive, const char *path)
{
    dump_key(out, hive, path, 1);
}

/**********************************************************************
 * dump_program_registry
 *
 * The keys of the program and of its shell integration, one after another.
 */
void dump_program_registry(FILE *out)
{
    std::string root = settings_root();
    // Dropping the last component widens the dump to the parent key: "A\B\C" gives "A\B". A root
    // without a backslash is used whole.
    size_t cut = root.rfind('\\');
    std::string maker = cut == std::string::npos ? root : root.substr(0, cut);
    dump_registry_key(out, HKEY_CURRENT_USER, maker.c_str());
    dump_registry_key(out, HKEY_LOCAL_MACHINE, maker.c_str());
    static const char *const kClassKeys[] = {
        ".ZIP", "Coffer", "*\\shellex\\ContextMenuHandlers", "Directory\\shellex\\ContextMenuHandlers",
        "Folder\\shellex\\ContextMenuHandlers", "Directory\\shellex\\DragDropHandlers",
        "Folder\\shellex\\DragDropHandlers"};
    for (const char *key : kClassKeys)
        dump_registry_key(out, HKEY_CLASSES_ROOT, key);
    dump_registry_key(out, HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\File Manager\\Addons");
}
