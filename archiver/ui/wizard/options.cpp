/* The wizard's options in the settings store (sections "WIZARD", "WIZDIR" and two keys of
 * "Coffer"), loaded once on first use and written back by the frame when changed; the
 * favourite-folder rules; and the question which interface to start with next time. */
#include "wizard_internal.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "resource_ids.h"
#include "archiver/core/settings/settings.h"

// One global record holds the options between the settings store and the dialogs. The first
// wizard_load_options fills it and later calls return at once, so edits in memory survive until
// wizard_save_options writes them or wizard_forget_options drops them. The mode-switch question is
// the exception: it reads the start-up interface straight from the store and writes its answers
// there immediately. Favourite folders are compared in the normalized form made here.
wizard_options g_wiz_options;

static const char kWizardSection[] = "WIZARD";
static const char kFavouritesSection[] = "WIZDIR";
static const char kDefaultExtractTo[] = "c:\\unzipped";

static bool read_flag(const char *section, const char *key, int def)
{
    return settings_get_int(section, key, def, kSettingsFile) != 0;
}

/**********************************************************************
 * wizard_load_options
 *
 * Defaults first; an AutoAddDir outside its three values keeps the default.
 */
void wizard_load_options(void)
{
    wizard_options &o = g_wiz_options;
    if (o.loaded)
        return;
    o.auto_add_dir = settings_get_int(kWizardSection, "AutoAddDir", kAutoAddAsk, kSettingsFile);
    // The value doubles as a radio button id on the options sheet, so a number outside the three
    // would leave that page with no button to check.
    if (o.auto_add_dir != kAutoAddAdd && o.auto_add_dir != kAutoAddNever)
        o.auto_add_dir = kAutoAddAsk;
    o.overwrite = read_flag(kWizardSection, "Overwrite", 0);
    o.show_icon = read_flag(kWizardSection, "ShowIcon", 1);
    o.allow_floppy = read_flag(kWizardSection, "AllowFloppyInFavorites", 0);
    settings_get_string(kWizardSection, "ExtractTo", kDefaultExtractTo, o.extract_to, sizeof o.extract_to,
                        kSettingsFile);
    // A stored but empty folder is treated like a missing one, so extract_to is not empty after
    // loading.
    if (!o.extract_to[0])
        lstrcpynA(o.extract_to, kDefaultExtractTo, sizeof o.extract_to);
    o.mode_switch_dlg = read_flag(kWizardSection, "ModeSwitchDlg", 1);
    o.start_wizard = read_flag("Coffer", "Wizard", 0);
    retlist_init(&o.favourites, kFavouriteCapacity);
    retlist_load(kFavouritesSection, &o.favourites);
    o.loaded = true;
    o.changed = false;
}

/**********************************************************************
 * wizard_save_options
 *
 * The favourites, the integer keys, then AllowFloppyInFavorites, ExtractTo, ModeSwitchDlg and
 * the start-up interface; "0"/"1" for flags.
 */
void wizard_save_options(void)
{
    wizard_options &o = g_wiz_options;
    // Without a load the record holds no real values, and writing it would overwrite the user's
    // settings with zeros.
    if (!o.loaded)
        return;
    retlist_save(kFavouritesSection, &o.favourites);
    settings_write_int(kWizardSection, "AutoAddDir", o.auto_add_dir, kSettingsFile);
    settings_write_int(kWizardSection, "Overwrite", o.overwrite, kSettingsFile);
    settings_write_int(kWizardSection, "ShowIcon", o.show_icon, kSettingsFile);
    settings_write_int(kWizardSection, "AllowFloppyInFavorites", o.allow_floppy, kSettingsFile);
    settings_write_string(kWizardSection, "ExtractTo", o.extract_to, kSettingsFile);
    settings_write_int(kWizardSection, "ModeSwitchDlg", o.mode_switch_dlg, kSettingsFile);
    settings_write_int("Coffer", "Wizard", o.start_wizard, kSettingsFile);
    // wizard_close may save before the dialog ends; clearing the mark keeps wizard_run_frame from
    // writing everything a second time.
    o.changed = false;
}

void wizard_forget_options(void)
{
    // The list is set up only by a load, so it is cleared only after one. With `loaded` false the
    // next wizard_load_options reads the store afresh.
    if (g_wiz_options.loaded)
        retlist_clear(&g_wiz_options.favourites);
    g_wiz_options.loaded = false;
    g_wiz_options.changed = false;
}

bool wizard_search_done(void)
{
    return settings_get_int(kWizardSection, "WizSearchDone", 0, kSettingsFile) != 0;
}

// Gives one spelling per folder, for comparing and storing: "c:\zips\" becomes "C:\zips". `out`
// must hold MAX_PATH characters, and longer paths are cut to fit.
void normalize_favourite_folder(const char *path, char *out)
{
    lstrcpynA(out, path, MAX_PATH);
    size_t n = strlen(out);
    // Stopping at three characters keeps the backslash of a drive root: "c:\" stays a root, while
    // "c:" would mean the current folder on that drive.
    while (n > 3 && out[n - 1] == '\\')
        out[--n] = '\0';
    if (n >= 2 && out[1] == ':')
        out[0] = char(toupper(static_cast<unsigned char>(out[0])));
}

bool is_favourite_folder(const char *folder)
{
    wizard_load_options();
    char wanted[MAX_PATH];
    // Only the wanted folder is normalized here; the entries are expected to be stored in that
    // form already. Case is ignored by the comparison.
    normalize_favourite_folder(folder, wanted);
    char text[MAX_PATH];
    for (const retlist_entry *e = retlist_first(&g_wiz_options.favourites); e;
         e = retlist_next(&g_wiz_options.favourites)) {
        retlist_entry_text(e, text, sizeof text);
        if (!lstrcmpiA(text, wanted))
            return true;
    }
    return false;
}

bool is_floppy_path(const char *path)
{
    // Clearing bit 0x20 folds lower case to upper: 'a' (0x61) becomes 'A' (0x41). An empty path
    // gives 0 and fails before path[1] is looked at.
    char drive = char(path[0] & ~0x20);
    return (drive == 'A' || drive == 'B') && path[1] == ':';
}

static INT_PTR CALLBACK mode_switch_proc(HWND dialog, UINT msg, WPARAM wp, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG: {
        const bool stored = settings_get_int("Coffer", "Wizard", 0, kSettingsFile) != 0;
        char stored_name[64], used_name[64], text[600];
        lstrcpynA(stored_name, load_res_string(stored ? 9045 : 9046), sizeof stored_name);
        lstrcpynA(used_name, load_res_string(g_coffer.wizard_mode ? 9045 : 9046), sizeof used_name);
        // String 9044 is itself the format; it must take exactly two strings, the stored interface
        // first and the one in use second.
        snprintf(text, sizeof text, load_res_string(9044), stored_name, used_name);
        SetDlgItemTextA(dialog, IDC_WIZ_SWITCH_TEXT, text);
        CheckRadioButton(dialog, IDC_WIZ_OPT_START_WIZARD, IDC_WIZ_OPT_START_CLASSIC,
                         stored ? IDC_WIZ_OPT_START_WIZARD : IDC_WIZ_OPT_START_CLASSIC);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK) {
            // The record is updated along with the store; otherwise a later wizard_save_options
            // would write the old choice back.
            g_wiz_options.start_wizard = IsDlgButtonChecked(dialog, IDC_WIZ_OPT_START_WIZARD) == BST_CHECKED;
            settings_write_int("Coffer", "Wizard", g_wiz_options.start_wizard, kSettingsFile);
            if (IsDlgButtonChecked(dialog, IDC_WIZ_SWITCH_NEVER) == BST_CHECKED) {
                g_wiz_options.mode_switch_dlg = false;
                settings_write_int(kWizardSection, "ModeSwitchDlg", 0, kSettingsFile);
            }
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (LOWORD(wp) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

/**********************************************************************
 * wizard_confirm_mode_switch
 *
 * Asked only when no operation holds the program, the interface in use differs from the
 * stored one and ModeSwitchDlg is set: which interface starts next time (preset to the stored
 * one), and whether to ask again. Cancel keeps the frame (or the window) open.
 */
int wizard_confirm_mode_switch(HWND owner)
{
    wizard_load_options();
    const bool stored = settings_get_int("Coffer", "Wizard", 0, kSettingsFile) != 0;
    // With the wizard running and the wizard stored, nothing is asked and 1 lets the caller go on;
    // with classic stored, the question appears unless it was switched off.
    if (g_coffer.busy_count > 0 || g_coffer.wizard_mode == stored || !g_wiz_options.mode_switch_dlg)
        return 1;
    // frame_proc tries the override before any other help topic, so F1 leads to 212 while the
    // question is open. The former topic is put back afterwards, whatever the answer.
    const WORD saved_topic = g_wizard.help_override;
    g_wizard.help_override = 212;
    INT_PTR r = run_dialog(g_coffer.instance, IDD_WIZ_MODE_SWITCH, owner, mode_switch_proc);
    g_wizard.help_override = saved_topic;
    return r == IDOK;
}
