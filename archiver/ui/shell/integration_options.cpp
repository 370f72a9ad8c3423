/* The shell-integration options: [fm] and [cyshlext] of the settings, written as "0"/"1". */
#include "shell.h"

#include "archiver/core/settings/settings.h"

// One table ties each setting to a member of g_integration, and loading and saving both walk it,
// so a new option needs just one row. Loading has to come first: until then every member is false,
// and saving would store that over the user's choices.
integration_options g_integration;

namespace {

struct option_row {
    const char *section;
    const char *key;
    bool integration_options::*member;
    // Default in the member's sense, before any negation.
    bool def;
    bool negated;   /* stored as the negation of the member */
};

const option_row kRows[] = {
    {"fm", "assoc", &integration_options::assoc, true, false},
    {"fm", "include", &integration_options::include, true, false},
    {"fm", "start", &integration_options::start, false, false},
    {"fm", "shlExt", &integration_options::shlext, true, false},
    {"cyshlext", "ShellExtensionSubMenu", &integration_options::no_cascade, false, true},
    {"cyshlext", "MenuBitmaps", &integration_options::menu_bitmaps, true, false},
    {"cyshlext", "CabCheckFixed", &integration_options::cab_fixed, true, false},
    {"cyshlext", "CabCheckRemovable", &integration_options::cab_removable, true, false},
    {"cyshlext", "CabCheckOther", &integration_options::cab_other, true, false},
};

}  // namespace

void shell_load_integration_options(void)
{
    for (const option_row &row : kRows) {
        // The default is turned into its stored form: for no_cascade, false becomes 1, so a
        // missing "ShellExtensionSubMenu" reads as 1 and is negated back to false.
        bool stored = settings_get_int(row.section, row.key, row.negated ? !row.def : row.def, kSettingsFile) != 0;
        g_integration.*(row.member) = row.negated ? !stored : stored;
    }
}

void shell_save_integration_options(void)
{
    for (const option_row &row : kRows) {
        bool stored = g_integration.*(row.member);
        if (row.negated)
            stored = !stored;
        settings_write_string(row.section, row.key, stored ? "1" : "0", kSettingsFile);
    }
}
