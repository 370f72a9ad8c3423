/* The option panel of the add dialogs (and of the drop dialog): action, compression, spanning,
 * subfolders, folder information, the attribute boxes, 8.3 names and the password, set by the
 * type of the target archive and written back to the options on OK. */
#include "ops.h"

#include <commdlg.h>

#include <cstring>

#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/dialogs/dialogs.h"
#include "archiver/core/paths/paths.h"
#include "archiver/core/settings/options.h"
#include "archiver/core/settings/settings.h"
#include "resource_ids.h"

// Choices of the three attribute boxes, shared by every showing of the panel. add_panel_save
// writes them for a ZIP target only, so showing the panel for another type leaves them as they
// were.
add_attribute_options g_add_attributes = {};
bool g_add_short_names;

namespace {

bool g_attributes_read;   /* "AddHiddenSystemDefault" read once per run */

/* The ARJ program keeps long names (the external archivers' part decides; none here yet). */
bool arj_has_long_names(void)
{
    // A null table entry counts as no long names, so entry 3 is tested before it is read.
    return archive_type_table[3] && archive_type_table[3]->long_names;
}

int target_type(const char *archive_path)
{
    // Type 0 stands for a null or empty path; add_panel_init then finds no known type and disables
    // most of the panel.
    return archive_path && *archive_path ? archive_type_of_name(archive_path) : 0;
}

// The index in ids is also the value kept in the options, so reordering a list changes the meaning
// of stored settings. A selection outside the list falls back to the first entry: with count 5, a
// stored 7 selects 0.
void fill_combo(HWND combo, const UINT *ids, int count, int selected)
{
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < count; i++)
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(load_res_string(ids[i])));
    SendMessageA(combo, CB_SETCURSEL, selected >= 0 && selected < count ? selected : 0, 0);
}

// Same as fill_combo, for literal texts instead of resource ids.
void fill_texts(HWND combo, const char *const *texts, int count, int selected)
{
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < count; i++)
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(texts[i]));
    SendMessageA(combo, CB_SETCURSEL, selected >= 0 && selected < count ? selected : 0, 0);
}

void set_button_text(HWND buttons, int id, const char *text)
{
    if (!buttons)
        return;
    /* an Explorer-style dialog takes its own buttons' texts through CDM_SETCONTROLTEXT */
    if (SendMessageA(buttons, CDM_SETCONTROLTEXT, id, reinterpret_cast<LPARAM>(text)))
        return;
    // Reached when the message returns zero, as from a plain dialog that does not know it.
    SetDlgItemTextA(buttons, id, text);
}

void show_action_captions(HWND panel, HWND buttons)
{
    // CB_GETCURSEL gives -1 when nothing is selected, which the next test turns into action 0.
    int action = int(SendDlgItemMessageA(panel, IDC_ADD_ACTION, CB_GETCURSEL, 0, 0));
    if (action < 0 || action > 3)
        action = 0;
    set_button_text(buttons, IDOK, add_action_ok_caption(action));
    SetDlgItemTextA(panel, IDC_ADD_WILDCARDS, add_action_wildcard_caption(action));
    // When the panel and the buttons are in separate windows, the wildcard button can be in
    // either, so both get the text. A window without that control is left unchanged.
    if (buttons != panel)
        SetDlgItemTextA(buttons, IDC_ADD_WILDCARDS, add_action_wildcard_caption(action));
}

void show_password_caption(HWND panel)
{
    // Caption 438 shows that a password is set for the current archive, 668 that there is none.
    SetDlgItemTextA(panel, IDC_ADD_PASSWORD, load_res_string(g_current_archive.password[0] ? 438 : 668));
}

void enable(HWND panel, int id, bool on)
{
    // A control missing from the panel's template is skipped.
    if (HWND c = GetDlgItem(panel, id))
        EnableWindow(c, on);
}

void check(HWND panel, int id, bool on)
{
    CheckDlgButton(panel, id, on ? BST_CHECKED : BST_UNCHECKED);
}

bool checked(HWND panel, int id)
{
    // A missing control reads as not checked, since IsDlgButtonChecked then returns 0.
    return IsDlgButtonChecked(panel, id) == BST_CHECKED;
}

}  // namespace

const char *add_action_ok_caption(int action)
{
    // Indexed by the action number, in the same order as action_ids in add_panel_init and the
    // wildcard ids below.
    static const UINT ids[] = {569, 570, 571, 572};
    return load_res_string(ids[action >= 0 && action <= 3 ? action : 0]);
}

const char *add_action_wildcard_caption(int action)
{
    static const UINT ids[] = {663, 664, 665, 666};
    return load_res_string(ids[action >= 0 && action <= 3 ? action : 0]);
}

/**********************************************************************
 * add_panel_init
 */
void add_panel_init(HWND panel, HWND buttons, const char *archive_path)
{
    // Reading the setting only once keeps a later choice made in the panel from being overwritten
    // the next time the panel opens.
    if (!g_attributes_read) {
        g_attributes_read = true;
        g_add_attributes.hidden_system = settings_get_int("Coffer", "AddHiddenSystemDefault", 0, kSettingsFile) != 0;
    }
    int type = target_type(archive_path);
    /* the action combo: the four actions without their '&' marks */
    static const UINT action_ids[] = {569, 570, 571, 572};
    HWND action = GetDlgItem(panel, IDC_ADD_ACTION);
    SendMessageA(action, CB_RESETCONTENT, 0, 0);
    for (UINT id : action_ids) {
        // Room for 63 characters and the closing zero; longer texts are cut. Each '&' is dropped,
        // so "A&bc" is listed as "Abc".
        char text[64];
        const char *s = load_res_string(id);
        int n = 0;
        for (; *s && n < 63; s++)
            if (*s != '&')
                text[n++] = *s;
        text[n] = 0;
        SendMessageA(action, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    SendMessageA(action, CB_SETCURSEL, g_options.add_action <= 3 ? g_options.add_action : 0, 0);
    check(panel, IDC_ADD_RECURSE, g_options.add_recurse != 0);
    check(panel, IDC_ADD_SAVE_PATH, g_options.add_save_path != 0);
    // Disabled but not unticked for type 2, so add_panel_save reads back the same value and the
    // option survives.
    enable(panel, IDC_ADD_SAVE_PATH, type != 2);

    static const UINT levels[] = {578, 573, 580, 581, 582};
    static const char *const spans[] = {"Autom\xe1tico", "Pedir el primer disco", "Sin m\xfaltiples discos"};
    // The range test comes first because type indexes the table; type 0 and types without an entry
    // give false.
    bool long_names = type >= 1 && type < kArchiveTypeCount && archive_type_table[type] &&
                      archive_type_table[type]->long_names;
    HWND compression = GetDlgItem(panel, IDC_ADD_COMPRESSION);
    HWND span = GetDlgItem(panel, IDC_ADD_SPAN);
    fill_texts(span, spans, 3, g_options.span);
    bool zip = type == 1, arj = type == 3;
    if (zip)
        fill_combo(compression, levels, 5, g_options.zip_compression);
    else if (arj)
        fill_combo(compression, levels, 5, g_options.arj_compression);
    else
        fill_combo(compression, levels, 5, 0);
    // Other types show level 0 in a disabled box; add_panel_save does not store it, so the ZIP and
    // ARJ levels are kept apart and intact.
    enable(panel, IDC_ADD_COMPRESSION, zip || arj);
    // Spanning is offered only for a ZIP on a removable drive. The enabled state matters later:
    // add_panel_save uses it to decide whether to store the span choice.
    enable(panel, IDC_ADD_SPAN, zip && archive_path && is_removable_drive(archive_path, 0));
    for (int id : {IDC_ADD_HIDDEN_SYSTEM, IDC_ADD_ARCHIVE_ONLY, IDC_ADD_RESET_ARCHIVE})
        enable(panel, id, zip);
    // For types other than ZIP the boxes show unticked, whatever g_add_attributes holds.
    check(panel, IDC_ADD_HIDDEN_SYSTEM, zip && g_add_attributes.hidden_system);
    check(panel, IDC_ADD_ARCHIVE_ONLY, zip && g_add_attributes.archive_only);
    check(panel, IDC_ADD_RESET_ARCHIVE, zip && g_add_attributes.reset_archive);
    enable(panel, IDC_ADD_PASSWORD, zip || arj);
    /* 8.3: ticked and fixed when the archive keeps no long names */
    bool short_fixed = !long_names || (arj && !arj_has_long_names());
    check(panel, IDC_ADD_SHORT_NAMES, short_fixed || g_add_short_names);
    enable(panel, IDC_ADD_SHORT_NAMES, (zip || arj) && !short_fixed);
    bool known = type >= 1 && type <= 3;
    for (int id : {IDC_ADD_ACTION, IDC_ADD_RECURSE})
        enable(panel, id, known);
    // Overrides the earlier enabling, which tested only for type 2 and so let type 0 through.
    if (!known)
        enable(panel, IDC_ADD_SAVE_PATH, false);
    // Must follow the selection in the action combo, since the captions are chosen from its
    // current entry.
    show_action_captions(panel, buttons);
    show_password_caption(panel);
}

/**********************************************************************
 * add_panel_command
 */
bool add_panel_command(HWND panel, HWND buttons, WPARAM wp)
{
    // Returns true for any notification from the two controls handled here, even one that needs no
    // action, and false for other ids so the caller can go on with them.
    switch (LOWORD(wp)) {
    case IDC_ADD_ACTION:
        if (HIWORD(wp) == CBN_SELCHANGE)
            show_action_captions(panel, buttons);
        return true;
    case IDC_ADD_PASSWORD:
        if (HIWORD(wp) == BN_CLICKED) {
            // The dialog works on g_password, so the current password is copied in first and
            // copied back only when the dialog returns true. Otherwise the archive keeps its old
            // password.
            lstrcpynA(g_password, g_current_archive.password, sizeof g_password);
            if (password_dialog(panel, true))
                lstrcpynA(g_current_archive.password, g_password, sizeof g_current_archive.password);
            show_password_caption(panel);
        }
        return true;
    }
    return false;
}

/**********************************************************************
 * add_panel_save
 */
void add_panel_save(HWND panel, const char *archive_path)
{
    // The path must give the same type as in add_panel_init; otherwise the level would be stored
    // under the wrong archive type.
    int type = target_type(archive_path);
    g_options.add_save_path = checked(panel, IDC_ADD_SAVE_PATH);
    g_options.add_recurse = checked(panel, IDC_ADD_RECURSE);
    int action = int(SendDlgItemMessageA(panel, IDC_ADD_ACTION, CB_GETCURSEL, 0, 0));
    g_options.add_action = uint16_t(action >= 0 && action <= 3 ? action : 0);
    int level = int(SendDlgItemMessageA(panel, IDC_ADD_COMPRESSION, CB_GETCURSEL, 0, 0));
    // No selection (-1) must not reach the uint16_t cast, where it would become 65535.
    if (level < 0)
        level = 0;
    if (type == 1) {
        g_options.zip_compression = uint16_t(level);
        // A disabled span box was not the user's choice, so the stored value stays for the next
        // removable drive.
        if (IsWindowEnabled(GetDlgItem(panel, IDC_ADD_SPAN))) {
            int span = int(SendDlgItemMessageA(panel, IDC_ADD_SPAN, CB_GETCURSEL, 0, 0));
            g_options.span = uint16_t(span >= 0 ? span : 0);
        }
        g_add_attributes.hidden_system = checked(panel, IDC_ADD_HIDDEN_SYSTEM);
        g_add_attributes.archive_only = checked(panel, IDC_ADD_ARCHIVE_ONLY);
        g_add_attributes.reset_archive = checked(panel, IDC_ADD_RESET_ARCHIVE);
    } else if (type == 3) {
        g_options.arj_compression = uint16_t(level);
    }
    g_add_short_names = checked(panel, IDC_ADD_SHORT_NAMES);
}
