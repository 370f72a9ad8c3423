/* The extract dialog 5016: the folder (history combo "extract", "->" to show a typed folder in
 * the tree, the shell's folder tree from the desktop down, a new folder through dialog 1300),
 * which entries (selected, all, a pattern) and the three options. The classic dialog 4100 (the
 * save-file dialog with the same choices) takes its place when "Extract95" is off or the shell
 * is the old one. The tree chooser 8125 shares the folder field, the tree and the new folder. */
#include "ops.h"

#include <commdlg.h>
#include <dlgs.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>

#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/common/services.h"
#include "archiver/core/paths/paths.h"
#include "archiver/core/settings/retlist.h"
#include "archiver/core/settings/settings.h"
#include "archiver/ui/folder_tree.h"
#include "resource_ids.h"

namespace {

// Lets the user pick a target folder and, for an extraction, the entries and options, and leaves
// the result in g_extract or in the caller's buffer. Each modal call keeps its state on the stack,
// points a static at it for the dialog procedure and puts the previous pointer back afterwards. In
// the tree dialogs a tree selection is written into the folder field, and OK reads that field
// through take_folder, which checks it and makes it a full path. The classic variants run a
// save-file dialog through a hook and keep just the folder of the name it ends on.
struct extract_dialog_state {
    bool has_selection;
    retlist history;
};
extract_dialog_state *s_state;

}  // namespace

/**********************************************************************
 * treeview_selected_path
 *
 * The folder of the tree's selected item, with its trailing backslash.
 */
bool treeview_selected_path(HWND tree, char *out)
{
    // With nothing selected the item handed on is null. On false the caller must not use out; on
    // true out needs room for the added backslash too.
    if (!treeview_item_path(tree, TreeView_GetSelection(tree), out))
        return false;
    add_trailing_backslash(out);
    return true;
}

namespace {

// Both pointers are borrowed from the caller of new_folder_dialog, which stays blocked while the
// modal dialog runs, so they outlive it.
struct new_folder_state {
    const char *parent;
    char *made;
};
new_folder_state *s_new_folder;

INT_PTR CALLBACK new_folder_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_INITDIALOG:
        SetDlgItemTextA(hwnd, IDC_NF_CURRENT, s_new_folder->parent);
        // 238 characters plus the terminator fit the 240-byte buffer that OK reads the name into.
        SendDlgItemMessageA(hwnd, IDC_NF_NAME, EM_LIMITTEXT, 238, 0);
        center_dialog(hwnd);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK) {
            char name[240];
            GetDlgItemTextA(hwnd, IDC_NF_NAME, name, sizeof name);
            // An empty name keeps the dialog open without a message.
            if (!name[0])
                return TRUE;
            char path[MAX_PATH + 242];
            snprintf(path, sizeof path, "%s", s_new_folder->parent);
            add_trailing_backslash(path);
            // The sum leaves room for the terminator: a parent of 22 characters with its backslash
            // and a name of 238 make 260, which is refused, while 21 and 238 make 259 and pass.
            // This check also keeps the strcpy into made within a MAX_PATH buffer.
            if (strlen(path) + strlen(name) >= MAX_PATH || !has_valid_name_chars(name, 1)) {
                message_box(0, hwnd, load_res_string(500), MB_ICONEXCLAMATION);
                return TRUE;
            }
            strcat(path, name);
            // An existing folder makes this fail as well, so the user gets message 500 and can
            // type another name.
            if (!CreateDirectoryA(path, nullptr)) {
                message_box(0, hwnd, load_res_string(500), MB_ICONEXCLAMATION);
                return TRUE;
            }
            // The new folder becomes the current folder of the whole process and stays so after
            // the dialog closes. A failure is reported but the folder still counts as made.
            if (!SetCurrentDirectoryA(path))
                message_box(0, hwnd, load_res_string(501), MB_ICONEXCLAMATION);
            // Tells the shell about the folder so that open shell windows can show it.
            SHChangeNotify(SHCNE_MKDIR, SHCNF_PATHA, path, nullptr);
            strcpy(s_new_folder->made, path);
            EndDialog(hwnd, IDOK);
            return TRUE;
        }
        if (LOWORD(wp) == IDCANCEL) {
            EndDialog(hwnd, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return dialog_common_messages(hwnd, msg, wp, lp);
}

}  // namespace

bool new_folder_dialog(HWND owner, const char *parent, char *made)
{
    new_folder_state st = {parent, made};
    // Saved and put back after the dialog, so a nested call would leave the outer call's state in
    // place.
    new_folder_state *saved = s_new_folder;
    s_new_folder = &st;
    // Emptied first so that a cancelled dialog leaves no stale path for the caller or for the test
    // on return.
    made[0] = 0;
    INT_PTR r = run_dialog(g_coffer.instance, IDD_NEW_FOLDER, owner, new_folder_proc);
    s_new_folder = saved;
    return r == IDOK && made[0];
}

namespace {

void set_mode(HWND hwnd, int mode)
{
    // Exactly one of the three ends up checked. CheckDlgButton sends no BN_CLICKED, so
    // choice_command does not empty the pattern field while the user is typing in it.
    for (int id : {IDC_EX_PATTERN, IDC_EX_ALL, IDC_EX_SELECTED})
        CheckDlgButton(hwnd, id, id == mode ? BST_CHECKED : BST_UNCHECKED);
}

/* The typed folder with "." as the archive's folder; false (364 shown) when it is no folder. */
bool take_folder(HWND hwnd, char *out)
{
    char typed[MAX_PATH];
    GetDlgItemTextA(hwnd, IDC_EX_FOLDER, typed, sizeof typed);
    char *t = typed;
    // Leading spaces are skipped by moving t; from here on t, not typed, is the folder text.
    while (*t == ' ')
        t++;
    // When the archive's folder can't be had the text is emptied, which leads to the refusal below
    // instead of "." meaning the current folder.
    if (!strcmp(t, ".") && !folder_of_path(g_current_archive.path, t))
        t[0] = 0;
    char full[MAX_PATH + 8];
    // A relative name is resolved against the current folder: with C:\Work current, "out" becomes
    // C:\Work\out. An empty text skips the call and gives 0.
    DWORD n = *t ? GetFullPathNameA(t, MAX_PATH, full, nullptr) : 0;
    // GetFullPathNameA returns 0 on failure and the needed size when the buffer is too small, so
    // full is read only for 1 to 259. That bound also lets callers pass a MAX_PATH buffer for out.
    DWORD attributes = n && n < MAX_PATH ? GetFileAttributesA(full) : INVALID_FILE_ATTRIBUTES;
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        message_box_printf(0, hwnd, MB_ICONEXCLAMATION, load_res_string(364), t);
        return false;
    }
    strcpy(out, full);
    return true;
}

/* Which entries and the three options, as the extract settings hold them. */
void init_choices(HWND hwnd, bool has_selection)
{
    bool all_default = settings_get_int("Coffer", "DefaultExtractAll", 0, kSettingsFile) != 0;
    // "Selected" is the start choice only when there is a selection and DefaultExtractAll is off;
    // the || is evaluated before the ?:.
    set_mode(hwnd, all_default || !has_selection ? IDC_EX_ALL : IDC_EX_SELECTED);
    EnableWindow(GetDlgItem(hwnd, IDC_EX_SELECTED), has_selection);
    CheckDlgButton(hwnd, IDC_EX_OVERWRITE, g_extract.overwrite ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hwnd, IDC_EX_USE_FOLDERS, g_extract.use_paths ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hwnd, IDC_EX_SKIP_OLDER, g_extract.newer_only ? BST_CHECKED : BST_UNCHECKED);
    // Skipping older files is offered for archive type 1 alone, and folders for every type but 4.
    // Disabling a box leaves its tick as it was, and take_choices reads the tick whether or not
    // the box is enabled.
    EnableWindow(GetDlgItem(hwnd, IDC_EX_SKIP_OLDER), g_current_archive.type == 1);
    EnableWindow(GetDlgItem(hwnd, IDC_EX_USE_FOLDERS), g_current_archive.type != 4);
    // Matches the MAX_PATH buffer that take_choices reads the pattern into, terminator included.
    SendDlgItemMessageA(hwnd, IDC_EX_PATTERN_TEXT, EM_LIMITTEXT, MAX_PATH - 1, 0);
}

/* The choices into the extract settings; false (the message shown) for an invalid pattern. */
bool take_choices(HWND hwnd)
{
    // With neither the pattern nor the selected button checked, the choice falls back to all
    // entries.
    int which = IsDlgButtonChecked(hwnd, IDC_EX_PATTERN) ? IDC_EX_PATTERN
                : IsDlgButtonChecked(hwnd, IDC_EX_SELECTED) ? IDC_EX_SELECTED : IDC_EX_ALL;
    char pattern[MAX_PATH];
    GetDlgItemTextA(hwnd, IDC_EX_PATTERN_TEXT, pattern, sizeof pattern);
    // The text is checked only when the pattern is the choice. Returning here, before the first
    // assignment, leaves g_extract wholly unchanged.
    if (which == IDC_EX_PATTERN && !validate_file_spec(pattern))
        return false;
    g_extract.which = which;
    strcpy(g_extract.pattern, pattern);
    g_extract.overwrite = IsDlgButtonChecked(hwnd, IDC_EX_OVERWRITE) == BST_CHECKED;
    g_extract.use_paths = IsDlgButtonChecked(hwnd, IDC_EX_USE_FOLDERS) == BST_CHECKED;
    g_extract.newer_only = IsDlgButtonChecked(hwnd, IDC_EX_SKIP_OLDER) == BST_CHECKED;
    return true;
}

/* The radio buttons follow the pattern field: typing picks "Arch:", the other two empty it. */
bool choice_command(HWND hwnd, WPARAM wp)
{
    switch (LOWORD(wp)) {
    case IDC_EX_PATTERN_TEXT:
        // The length test matters because emptying the field below sends EN_CHANGE too; without
        // it, a click on "all" or "selected" would jump straight back to the pattern button.
        if (HIWORD(wp) == EN_CHANGE && GetWindowTextLengthA(GetDlgItem(hwnd, IDC_EX_PATTERN_TEXT)) > 0)
            set_mode(hwnd, IDC_EX_PATTERN);
        return true;
    case IDC_EX_ALL:
    case IDC_EX_SELECTED:
        if (HIWORD(wp) == BN_CLICKED)
            SetDlgItemTextA(hwnd, IDC_EX_PATTERN_TEXT, "");
        return true;
    }
    return false;
}

// Decides whether OK may close the dialog. Enter in the tree also arrives as IDOK, so on a
// collapsed item that has children it opens the item and the dialog stays. Otherwise the folder is
// checked first, then the choices, and g_extract.folder is written last, so a refused folder or
// pattern changes nothing in g_extract.
bool on_ok(HWND hwnd)
{
    HWND tree = GetDlgItem(hwnd, IDC_EX_TREE);
    if (GetFocus() == tree) {
        HTREEITEM item = TreeView_GetSelection(tree);
        TVITEMA tvi = {};
        tvi.mask = TVIF_STATE | TVIF_CHILDREN;
        tvi.stateMask = TVIS_EXPANDED;
        tvi.hItem = item;
        // An expanded item or one without children falls through and is accepted as a normal OK.
        if (item && TreeView_GetItem(tree, &tvi) && tvi.cChildren && !(tvi.state & TVIS_EXPANDED)) {
            TreeView_Expand(tree, item, TVE_EXPAND);
            return false;
        }
    }
    char folder[MAX_PATH];
    if (!take_folder(hwnd, folder) || !take_choices(hwnd))
        return false;
    strcpy(g_extract.folder, folder);
    return true;
}

// Runs on WM_INITDIALOG and needs s_state set by extract_dialog. The order matters: the tree must
// be filled before a path can be selected in it, and the folder field is written once more after
// that.
void init_extract_dialog(HWND hwnd)
{
    extract_dialog_state *st = s_state;
    fill_history_combo(hwnd, IDC_EX_FOLDER, "extract", &st->history, g_extract.folder);
    SendDlgItemMessageA(hwnd, IDC_EX_FOLDER, CB_LIMITTEXT, MAX_PATH - 1, 0);
    SetDlgItemTextA(hwnd, IDC_EX_FOLDER, g_extract.folder);
    init_choices(hwnd, st->has_selection);
    treeview_init(hwnd, IDC_EX_TREE);
    treeview_select_path(GetDlgItem(hwnd, IDC_EX_TREE), g_extract.folder);
    // Selecting in the tree sends a selection change, and on_tree_notify then puts the tree's path
    // with a trailing backslash into the field. This puts the stored folder back, also when the
    // tree stopped at another item.
    SetDlgItemTextA(hwnd, IDC_EX_FOLDER, g_extract.folder);
    center_dialog(hwnd);
}

// Copies a new tree selection into the folder field and hands the other tree notifications to
// treeview_notify. An item that yields no path leaves the field as it was.
LRESULT on_tree_notify(HWND hwnd, NMHDR *nm)
{
    // The control may send the ANSI or the Unicode code. Both can be handled alike because the
    // path is asked from the tree, not read from the notification's text.
    if (nm->code == TVN_SELCHANGEDA || nm->code == TVN_SELCHANGEDW) {
        char path[MAX_PATH];
        if (treeview_selected_path(nm->hwndFrom, path))
            SetDlgItemTextA(hwnd, IDC_EX_FOLDER, path);
        return 0;
    }
    treeview_notify(nm->hwndFrom, nm);
    return 0;
}

// Makes a folder below the one in the field, then brings tree and field to it. An invalid parent
// or a cancelled dialog leaves both untouched.
void on_new_folder(HWND hwnd)
{
    HWND tree = GetDlgItem(hwnd, IDC_EX_TREE);
    char parent[MAX_PATH];
    if (!take_folder(hwnd, parent))
        return;
    char made[MAX_PATH];
    if (!new_folder_dialog(hwnd, parent, made))
        return;
    /* The parent's children are listed again so that the new folder shows. */
    if (treeview_select_path(tree, parent))
        treeview_refill(tree, TreeView_GetSelection(tree));
    // Comes after the refill, since the new item has to be listed before it can be selected.
    treeview_select_path(tree, made);
    // Set last because the selections above rewrite the field through on_tree_notify; the field
    // ends on the new folder even if the tree could not select it.
    SetDlgItemTextA(hwnd, IDC_EX_FOLDER, made);
}

/* The folder part shared by dialog 5016 and the tree chooser: the tree's notifications, "->"
 * and "Nueva Carpeta". True when the message was one of them. */
bool folder_part_message(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_NOTIFY) {
        auto *nm = reinterpret_cast<NMHDR *>(lp);
        // Notifications from other controls are left to the calling dialog procedure.
        if (nm->idFrom != IDC_EX_TREE)
            return false;
        // A dialog procedure's return value only says that the message was handled; the
        // notification's own result has to go through DWLP_MSGRESULT.
        SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, on_tree_notify(hwnd, nm));
        return true;
    }
    if (msg != WM_COMMAND)
        return false;
    switch (LOWORD(wp)) {
    case IDC_EX_GO: {
        // The text goes to the tree as typed, without the "." and full-path handling of
        // take_folder.
        char typed[MAX_PATH];
        GetDlgItemTextA(hwnd, IDC_EX_FOLDER, typed, sizeof typed);
        if (!treeview_select_path(GetDlgItem(hwnd, IDC_EX_TREE), typed))
            message_box_printf(0, hwnd, MB_ICONEXCLAMATION, load_res_string(405), typed);
        return true;
    }
    case IDC_EX_NEW_FOLDER:
        on_new_folder(hwnd);
        return true;
    }
    return false;
}

// The shared folder part sees each message first, then the dialog's own commands, then
// dialog_common_messages takes the rest. OK closes the dialog only when on_ok has stored
// everything.
INT_PTR CALLBACK extract_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (folder_part_message(hwnd, msg, wp, lp))
        return TRUE;
    switch (msg) {
    case WM_INITDIALOG:
        init_extract_dialog(hwnd);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDOK:
            if (on_ok(hwnd))
                EndDialog(hwnd, IDOK);
            return TRUE;
        case IDCANCEL:
            EndDialog(hwnd, IDCANCEL);
            return TRUE;
        case IDC_EX_HELP:
            show_help(hwnd, HELP_CONTEXT, 31);
            return TRUE;
        }
        if (choice_command(hwnd, wp))
            return TRUE;
        break;
    }
    return dialog_common_messages(hwnd, msg, wp, lp);
}

/* The classic dialog's hook: the choices set up, taken on OK (an invalid pattern keeps it
 * open), help topic 31. */
UINT_PTR CALLBACK classic_hook(HWND hwnd, UINT msg, WPARAM wp, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        // The window property holds the template's number while the dialog lives; it is removed
        // again on WM_DESTROY, as window properties must be.
        SetPropA(hwnd, kDialogTemplateProperty, reinterpret_cast<HANDLE>(UINT_PTR(IDD_EXTRACT_CLASSIC)));
        init_choices(hwnd, s_state->has_selection);
        center_dialog(hwnd);
        return TRUE;
    case WM_COMMAND:
        // A nonzero result from the hook makes the common dialog ignore the click, so an invalid
        // pattern keeps it open; FALSE lets its own OK go on.
        if (LOWORD(wp) == IDOK && HIWORD(wp) == BN_CLICKED)
            return take_choices(hwnd) ? FALSE : TRUE;
        if (LOWORD(wp) == pshHelp && HIWORD(wp) == BN_CLICKED) {
            show_help(hwnd, HELP_CONTEXT, 31);
            return TRUE;
        }
        return choice_command(hwnd, wp) ? TRUE : FALSE;
    case WM_DESTROY:
        RemovePropA(hwnd, kDialogTemplateProperty);
        return FALSE;
    }
    return FALSE;
}

/* The save-file dialog of the old shell on one of the program's templates, started with the
 * name "a.a": the folder it ends in is what is taken. False when cancelled (a common-dialog error
 * is reported). */
bool run_classic_file_dialog(HWND owner, const char *title, const char *initial, int template_id,
                             LPOFNHOOKPROC hook, char *folder)
{
    // The name gives the dialog's OK something to accept; no file is made from it. Ending on
    // C:\out\a.a means that the folder C:\out was chosen.
    char name[MAX_PATH] = "a.a";
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.hInstance = g_coffer.instance;
    // The literal's implicit terminator adds the second zero byte that ends the filter list.
    ofn.lpstrFilter = "*.*\0*.*\0";
    ofn.lpstrFile = name;
    ofn.nMaxFile = sizeof name;
    ofn.lpstrInitialDir = initial;
    ofn.lpstrTitle = title && *title ? title : nullptr;
    // OFN_NOCHANGEDIR puts the current folder back after browsing, and OFN_NOTESTFILECREATE keeps
    // the dialog from creating a test file. Without OFN_EXPLORER this is the old-style dialog,
    // where the template replaces the whole layout and the hook gets the dialog's own messages.
    ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOTESTFILECREATE | OFN_NOCHANGEDIR | OFN_ENABLEHOOK |
                OFN_ENABLETEMPLATE;
    ofn.lpfnHook = hook;
    ofn.lpTemplateName = MAKEINTRESOURCEA(template_id);
    if (!GetSaveFileNameA(&ofn)) {
        // The extended error is 0 when the user simply cancelled, so that case stays silent.
        if (DWORD error = CommDlgExtendedError())
            show_common_dialog_error(error);
        return false;
    }
    return folder_of_path(name, folder);
}

/* Template 4100, title 351: the folder it ends in is the target. */
bool classic_extract_dialog(HWND owner)
{
    char title[64];
    lstrcpynA(title, load_res_string(351), sizeof title);
    char initial[MAX_PATH];
    lstrcpynA(initial, g_extract.folder, sizeof initial);
    char folder[MAX_PATH];
    if (!run_classic_file_dialog(owner, title, initial, IDD_EXTRACT_CLASSIC, classic_hook, folder))
        return false;
    // The entries and options were already stored by classic_hook when OK was clicked; just the
    // folder remains to be taken here.
    lstrcpynA(g_extract.folder, folder, sizeof g_extract.folder);
    return true;
}

}  // namespace

/**********************************************************************
 * extract_dialog
 */
bool extract_dialog(HWND owner, bool has_selection)
{
    // Lives for this call alone: s_state points to it while a dialog runs and is put back before
    // the history list is cleared.
    extract_dialog_state st = {};
    st.has_selection = has_selection;
    retlist_init(&st.history, 10);
    extract_dialog_state *saved = s_state;
    s_state = &st;
    bool chosen;
    // Without a setting the tree dialog is used; Extract95 set to 0 selects the classic one on the
    // newer shell as well.
    if (g_coffer.chicago && settings_get_int("Coffer", "Extract95", 1, kSettingsFile))
        chosen = run_dialog(g_coffer.instance, IDD_EXTRACT, owner, extract_proc) == IDOK;
    else
        chosen = classic_extract_dialog(owner);
    s_state = saved;
    retlist_clear(&st.history);
    return chosen;
}

/**********************************************************************
 * choose_folder_tree
 */
namespace {

// Title and chosen belong to the caller. The tree dialog writes its result through chosen, which
// therefore needs room for MAX_PATH characters; the history is set up and cleared by run_chooser.
struct chooser_state {
    const char *title;
    retlist history;
    char *chosen;
};
chooser_state *s_chooser;

// The tree chooser starts in the current folder, not in g_extract.folder, and uses the "select"
// history. It shares the folder part with extract_proc, and its OK closes the dialog only after
// take_folder has accepted the field.
INT_PTR CALLBACK chooser_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (folder_part_message(hwnd, msg, wp, lp))
        return TRUE;
    switch (msg) {
    case WM_INITDIALOG: {
        if (s_chooser->title && *s_chooser->title)
            SetWindowTextA(hwnd, s_chooser->title);
        char start[MAX_PATH] = "";
        GetCurrentDirectoryA(sizeof start, start);
        fill_history_combo(hwnd, IDC_EX_FOLDER, "select", &s_chooser->history, start);
        SendDlgItemMessageA(hwnd, IDC_EX_FOLDER, CB_LIMITTEXT, MAX_PATH - 1, 0);
        treeview_init(hwnd, IDC_EX_TREE);
        treeview_select_path(GetDlgItem(hwnd, IDC_EX_TREE), start);
        // Written again because selecting the start folder in the tree has changed the field.
        SetDlgItemTextA(hwnd, IDC_EX_FOLDER, start);
        center_dialog(hwnd);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDOK: {
            char folder[MAX_PATH];
            if (take_folder(hwnd, folder)) {
                strcpy(s_chooser->chosen, folder);
                EndDialog(hwnd, IDOK);
            }
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(hwnd, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return dialog_common_messages(hwnd, msg, wp, lp);
}

/* The folder into the "select" history. */
void remember_chosen_folder(chooser_state *st, const char *folder)
{
    // The list is loaded before the addition, so that saving writes the stored entries along with
    // the new one.
    retlist_load("select", &st->history);
    retlist_add(&st->history, folder, int(strlen(folder)), false);
    retlist_save("select", &st->history);
}

/* The classic chooser's lists are moved to a folder as if it had been typed into the hidden name
 * field; the hook lets that OK through. */
bool s_classic_moving;

// Puts the folder in the common dialog's name field and sends it OK. Given a folder name, the old
// dialog moves its lists there instead of closing. SendMessageA returns after the click is
// handled, so s_classic_moving covers just this one; without it the hook would take the click as
// the user's OK and end the dialog.
void classic_show_folder(HWND hwnd, const char *folder)
{
    SetDlgItemTextA(hwnd, edt1, folder);
    s_classic_moving = true;
    SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(hwnd, IDOK)));
    s_classic_moving = false;
}

/* The folder field follows the lists (they change the current folder). */
constexpr UINT kClassicListsMoved = WM_APP + 1;

// Adds a typed folder field to the common dialog and keeps it in step with the lists. FALSE hands
// a message on to the dialog's own handling, TRUE stops it there.
UINT_PTR CALLBACK classic_chooser_hook(HWND hwnd, UINT msg, WPARAM wp, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG: {
        SetPropA(hwnd, kDialogTemplateProperty, reinterpret_cast<HANDLE>(UINT_PTR(IDD_FOLDER_CLASSIC)));
        char start[MAX_PATH] = "";
        GetCurrentDirectoryA(sizeof start, start);
        fill_history_combo(hwnd, IDC_EX_FOLDER, "select", &s_chooser->history, start);
        SendDlgItemMessageA(hwnd, IDC_EX_FOLDER, CB_LIMITTEXT, MAX_PATH - 1, 0);
        SetDlgItemTextA(hwnd, IDC_EX_FOLDER, start);
        center_dialog(hwnd);
        return TRUE;
    }
    // The lists have changed the current folder by the time this posted message arrives, so it can
    // be read back into the field.
    case kClassicListsMoved: {
        char now[MAX_PATH];
        if (GetCurrentDirectoryA(sizeof now, now))
            SetDlgItemTextA(hwnd, IDC_EX_FOLDER, now);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDOK: {
            // Clicks sent by classic_show_folder pass straight through to the dialog.
            if (s_classic_moving || HIWORD(wp) != BN_CLICKED)
                return FALSE;
            char folder[MAX_PATH];
            if (!take_folder(hwnd, folder))
                return TRUE;
            /* the dialog ends on a file name in the folder; only its folder is taken */
            char name[MAX_PATH + 8];
            // The 8 spare bytes cover the longest case: 259 characters, a backslash and "a.a" make
            // 263, plus the terminator.
            snprintf(name, sizeof name, "%s", folder);
            add_trailing_backslash(name);
            strcat(name, "a.a");
            // The dialog's own OK runs after this FALSE and reads the name just set, so it ends in
            // the typed folder and not where its lists stand.
            SetDlgItemTextA(hwnd, edt1, name);
            return FALSE;
        }
        case IDC_EX_FOLDER:
            // At this notification the combo's edit part does not show the new choice yet, so the
            // text is fetched from the list by its index.
            if (HIWORD(wp) == CBN_SELENDOK) {
                char folder[MAX_PATH] = "";
                HWND combo = GetDlgItem(hwnd, IDC_EX_FOLDER);
                LRESULT at = SendMessageA(combo, CB_GETCURSEL, 0, 0);
                // The reported length leaves out the terminator, hence less than MAX_PATH. A
                // longer entry is not read, and folder stays empty.
                if (at >= 0 && SendMessageA(combo, CB_GETLBTEXTLEN, WPARAM(at), 0) < MAX_PATH)
                    SendMessageA(combo, CB_GETLBTEXT, WPARAM(at), reinterpret_cast<LPARAM>(folder));
                // A history entry that is no longer a folder is passed over without a message.
                DWORD attributes = folder[0] ? GetFileAttributesA(folder) : INVALID_FILE_ATTRIBUTES;
                if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
                    classic_show_folder(hwnd, folder);
            }
            return TRUE;
        case IDC_EX_NEW_FOLDER: {
            char parent[MAX_PATH], made[MAX_PATH];
            // The order of the tests matters: other notifications end here first, and the
            // new-folder dialog opens only once the parent has been accepted.
            if (HIWORD(wp) != BN_CLICKED || !take_folder(hwnd, parent) || !new_folder_dialog(hwnd, parent, made))
                return TRUE;
            classic_show_folder(hwnd, made);
            SetDlgItemTextA(hwnd, IDC_EX_FOLDER, made);
            return TRUE;
        }
        case lst2:
            // The hook sees this before the dialog has acted on it, so the current folder is still
            // the old one. Posting the message delays the reading until the dialog has moved.
            if (HIWORD(wp) == LBN_DBLCLK)
                PostMessageA(hwnd, kClassicListsMoved, 0, 0);
            return FALSE;
        case cmb2:
            if (HIWORD(wp) == CBN_SELCHANGE)
                PostMessageA(hwnd, kClassicListsMoved, 0, 0);
            return FALSE;
        }
        return FALSE;
    case WM_DESTROY:
        RemovePropA(hwnd, kDialogTemplateProperty);
        return FALSE;
    }
    return FALSE;
}

/* The save-file dialog with template 4900: the folder typed or the one its lists are in. */
bool pick_classic(HWND owner, const char *title, char *folder)
{
    return run_classic_file_dialog(owner, title, nullptr, IDD_FOLDER_CLASSIC, classic_chooser_hook, folder);
}

// Title and buffer go unused because chooser_proc takes both from s_chooser; the parameters are
// there to fit run_chooser's pick pointer.
bool pick_in_tree(HWND owner, const char *, char *)
{
    return run_dialog(g_coffer.instance, IDD_FOLDER_TREE, owner, chooser_proc) == IDOK;
}

/* One of the choosers with its "select" history; the folder chosen goes into the history. */
bool run_chooser(HWND owner, const char *title, char *folder, bool (*pick)(HWND, const char *, char *))
{
    // Both choosers need this state behind s_chooser before they open, since their procedures read
    // the history from it.
    chooser_state st = {};
    st.title = title;
    st.chosen = folder;
    retlist_init(&st.history, 10);
    chooser_state *saved = s_chooser;
    s_chooser = &st;
    // The tree chooser leaves the buffer alone on Cancel, so it has to start empty; the test after
    // pick then also rejects an OK that gave no folder.
    folder[0] = 0;
    bool chosen = pick(owner, title, folder) && folder[0];
    s_chooser = saved;
    if (chosen)
        remember_chosen_folder(&st, folder);
    // Cleared last, because remember_chosen_folder still works on this list.
    retlist_clear(&st.history);
    return chosen;
}

}  // namespace

bool choose_folder_tree(HWND owner, const char *title, char *folder)
{
    return run_chooser(owner, title, folder, pick_in_tree);
}

/**********************************************************************
 * choose_folder
 */
bool choose_folder(HWND owner, const char *title, char *folder)
{
    // The shell alone decides here; the Extract95 setting plays no part in this choice.
    return run_chooser(owner, title, folder, g_coffer.chicago ? pick_in_tree : pick_classic);
}
