/* Actions/Add and Actions/Delete: the add dialogs (Explorer-style with the option panel below
 * the file list, or the classic one), the names they give, the zip requests with the current
 * folder kept around them, dialog 600 and the list reloaded afterwards. */
#include "ops.h"

#include <commdlg.h>
#include <dlgs.h>

#include <cstring>
#include <string>
#include <vector>

#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/bars/status_bar.h"
#include "archiver/core/hooks/ops_hooks.h"
#include "archiver/core/list/list_view.h"
#include "archiver/core/paths/paths.h"
#include "archiver/core/settings/options.h"
#include "archiver/core/settings/settings.h"
#include "dos_archivers.h"
#include "resource_ids.h"

namespace {

bool exists_on_disk(const char *path)
{
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

// The invalid value has all its bits set, the directory bit among them, so it is ruled out first;
// otherwise a missing path would pass for a folder.
bool is_folder(const char *path)
{
    DWORD a = GetFileAttributesA(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

/* A name as the library takes it: quotes dropped, a folder (or a name ending in a separator)
 * without wildcards becomes every file in it, and, unless told otherwise, the long form. */
std::string prepared_name(const char *text, bool deleting, bool keep_form)
{
    char plain[MAX_PATH];
    if (!unquote_path(text, plain))
        lstrcpynA(plain, text, sizeof plain);
    std::string name = plain;
    // Names to delete are entries inside the archive, not files on disk, so they get neither the
    // folder pattern nor the long form.
    if (deleting)
        return name;
    // A trailing separator is enough to mean a folder, without asking the disk: both "C:\data\"
    // and an existing folder "C:\data" end up as "C:\data\*.*".
    bool ends_in_separator = !name.empty() && (name.back() == '\\' || name.back() == '/');
    if (!has_wildcards(name.c_str()) && (ends_in_separator || is_folder(name.c_str()))) {
        if (!ends_in_separator)
            name += '\\';
        name += "*.*";
    }
    if (!keep_form) {
        /* the long form of the part that exists (the pattern stays as typed) */
        std::string head = name, tail;
        // The last separator stays with the tail. "C:\PROGRA~1\*.txt" splits into "C:\PROGRA~1"
        // and "\*.txt", so joining the long form of the head to the tail needs no further
        // separator. A bare "*.txt" has an empty head and is left as it is, and so is a name whose
        // long form cannot be found.
        if (has_wildcards(name.c_str())) {
            size_t cut = name.find_last_of("\\/");
            head = cut == std::string::npos ? std::string() : name.substr(0, cut);
            tail = cut == std::string::npos ? name : name.substr(cut);
        }
        char longer[MAX_PATH];
        if (!head.empty() && get_long_name(head.c_str(), longer))
            name = std::string(longer) + tail;
    }
    return name;
}

/* ---------------------------------------------------------------- the add dialogs */

struct add_dialog_state {
    // Borrowed from g_current_archive, not copied.
    const char *archive;
    bool wildcard_chosen;         /* the pattern typed was taken as such */
    std::string pattern;          /* its full form */
    bool classic_taken;           /* the classic dialog's OK went through its checks */
    std::vector<std::string> classic_names;
    std::string classic_folder;
    // The dialog's own window procedure while explorer_parent_proc stands in for it; null when
    // nothing is replaced.
    WNDPROC parent_proc;
    // Explorer-style: the child window made from the template, holding the options. Classic: the
    // dialog itself.
    HWND panel;
};
// The hooks and the replaced window procedure find their state through this pointer. It points at
// a local of run_add_dialog, which puts back the earlier value before it returns.
add_dialog_state *g_add_state;

std::string plain_caption(const char *text)
{
    std::string out;
    for (; *text; text++)
        if (*text != '&')
            out += *text;
    return out;
}

/* The pattern typed in the Explorer-style dialog, joined to its folder; false when none. */
bool explorer_pattern(HWND dialog, std::string *out)
{
    char spec[MAX_PATH] = "", folder[MAX_PATH] = "";
    SendMessageA(dialog, CDM_GETSPEC, sizeof spec, reinterpret_cast<LPARAM>(spec));
    SendMessageA(dialog, CDM_GETFOLDERPATH, sizeof folder, reinterpret_cast<LPARAM>(folder));
    if (!spec[0])
        return false;
    // A pattern with a backslash or a drive letter stands by itself. Otherwise "*.txt" typed while
    // "C:\data" is shown becomes "C:\data\*.txt"; a root such as "C:\" already has its separator.
    if (strchr(spec, '\\') || (spec[0] && spec[1] == ':'))
        *out = spec;
    else {
        *out = folder;
        if (!out->empty() && out->back() != '\\')
            *out += '\\';
        *out += spec;
    }
    return true;
}

// Ends the Explorer-style dialog with a pattern instead of chosen files. The dialog closes as if
// cancelled, so GetOpenFileName reports no choice and wildcard_chosen is what tells run_add_dialog
// otherwise. The panel is saved here because a cancelled dialog sends no CDN_FILEOK, where the
// options are saved in the ordinary case. The cancel is posted, not sent, so that the calling
// handler finishes before the dialog goes away.
void take_pattern(HWND dialog, const std::string &pattern)
{
    add_dialog_state *st = g_add_state;
    st->wildcard_chosen = true;
    st->pattern = pattern;
    add_panel_save(st->panel, st->archive);
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
}

/* The Explorer-style dialog itself: a wildcard typed in the name field is offered as a pattern. */
LRESULT CALLBACK explorer_parent_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    add_dialog_state *st = g_add_state;
    if (st && msg == WM_COMMAND && LOWORD(wp) == IDOK && HIWORD(wp) == BN_CLICKED) {
        char spec[MAX_PATH] = "";
        SendMessageA(hwnd, CDM_GETSPEC, sizeof spec, reinterpret_cast<LPARAM>(spec));
        std::string pattern;
        // Names without wildcards go straight on to the dialog. For a pattern, answering No also
        // falls through, and the dialog then handles OK itself, using the pattern to filter its
        // file list.
        if (has_wildcards(spec) && explorer_pattern(hwnd, &pattern)) {
            int action = int(SendDlgItemMessageA(st->panel, IDC_ADD_ACTION, CB_GETCURSEL, 0, 0));
            std::string verb = plain_caption(add_action_ok_caption(action));
            std::string button = plain_caption(add_action_wildcard_caption(action));
            if (message_box_printf(0, hwnd, MB_YESNO | MB_ICONQUESTION, load_res_string(675), verb.c_str(), spec,
                                   button.c_str()) == IDYES) {
                take_pattern(hwnd, pattern);
                return 0;
            }
        }
    }
    return CallWindowProcA(st ? st->parent_proc : DefWindowProcA, hwnd, msg, wp, lp);
}

// In an Explorer-style dialog the hook belongs to the child window of the template, so the dialog
// itself is reached with GetParent.
UINT_PTR CALLBACK explorer_hook(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    add_dialog_state *st = g_add_state;
    switch (msg) {
    case WM_INITDIALOG:
        st->panel = hwnd;
        SetPropA(hwnd, kDialogTemplateProperty, reinterpret_cast<HANDLE>(UINT_PTR(IDD_ADD_EXPLORER)));
        return 0;
    case WM_NOTIFY: {
        const OFNOTIFYA *n = reinterpret_cast<const OFNOTIFYA *>(lp);
        HWND dialog = GetParent(hwnd);
        // The dialog's window procedure is replaced only at CDN_INITDONE, when the dialog has
        // finished arranging its controls. The OK button belongs to the dialog and not to this
        // child, so its clicks can only be caught there.
        if (n->hdr.code == CDN_INITDONE) {
            add_panel_init(hwnd, dialog, st->archive);
            st->parent_proc = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrA(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(explorer_parent_proc)));
        } else if (n->hdr.code == CDN_FILEOK) {
            add_panel_save(hwnd, st->archive);
        }
        return 0;
    }
    case WM_COMMAND:
        if (LOWORD(wp) == IDC_ADD_WILDCARDS && HIWORD(wp) == BN_CLICKED) {
            std::string pattern;
            // This button takes whatever is typed, with or without wildcards, and asks nothing;
            // only an empty name field is refused.
            if (!explorer_pattern(GetParent(hwnd), &pattern))
                message_box(0, hwnd, load_res_string(439), MB_ICONEXCLAMATION);
            else
                take_pattern(GetParent(hwnd), pattern);
            return 1;
        }
        add_panel_command(hwnd, GetParent(hwnd), wp);
        return 0;
    case WM_DESTROY:
        // The dialog gets its own procedure back before the pointer is cleared. In the reverse
        // order a message arriving in between would be passed on to a null procedure.
        if (st->parent_proc)
            SetWindowLongPtrA(GetParent(hwnd), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(st->parent_proc));
        st->parent_proc = nullptr;
        return 0;
    }
    return 0;
}

/* The classic dialog: its OK takes the typed names through the checks. */
UINT_PTR CALLBACK classic_hook(HWND hwnd, UINT msg, WPARAM wp, LPARAM)
{
    add_dialog_state *st = g_add_state;
    switch (msg) {
    case WM_INITDIALOG:
        st->panel = hwnd;
        SetPropA(hwnd, kDialogTemplateProperty, reinterpret_cast<HANDLE>(UINT_PTR(IDD_ADD_CLASSIC)));
        // The limit matches the 2001-byte buffer read at OK: 2000 characters and the ending zero.
        SendDlgItemMessageA(hwnd, edt1, EM_LIMITTEXT, 2000, 0);
        add_panel_init(hwnd, hwnd, st->archive);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK && HIWORD(wp) == BN_CLICKED) {
            char text[2001] = "";
            GetDlgItemTextA(hwnd, edt1, text, sizeof text);
            std::vector<std::string> names;
            UINT message = 0;
            bool too_long = false;
            // Names that fail the checks leave the dialog open: TRUE marks the click as handled,
            // so the dialog's own OK does not run. Text that is too long only brings a notice, and
            // the names are still taken.
            if (!split_classic_names(text, &names, &message, &too_long)) {
                message_box(0, hwnd, load_res_string(message), MB_ICONEXCLAMATION);
                return TRUE;
            }
            if (too_long)
                message_box(0, hwnd, load_res_string(467), MB_ICONINFORMATION);
            char folder[MAX_PATH] = "";
            // The classic dialog moves the current folder as the user browses, so at this moment
            // it is the folder that the typed names refer to.
            GetCurrentDirectoryA(sizeof folder, folder);
            st->classic_folder = folder;
            st->classic_names = names;
            // EndDialog closes the dialog without its own OK processing, so its file buffer is not
            // filled in. The names travel in the state, and this flag tells run_add_dialog to use
            // them.
            st->classic_taken = true;
            add_panel_save(hwnd, st->archive);
            EndDialog(hwnd, IDOK);
            return TRUE;
        }
        return add_panel_command(hwnd, hwnd, wp) ? TRUE : FALSE;
    }
    return FALSE;
}

/* Runs the add dialog; false when cancelled. */
bool run_add_dialog(HWND owner, add_dialog_result *out)
{
    add_dialog_state st = {};
    st.archive = g_current_archive.path;
    add_dialog_state *saved = g_add_state;
    g_add_state = &st;

    char initial[MAX_PATH] = "";
    // Mode 2 starts in the current folder; other modes start in the remembered one, or in the
    // current folder while none is remembered.
    if (g_folders.add_dir.mode == 2 || !g_folders.add_dir.folder[0])
        GetCurrentDirectoryA(sizeof initial, initial);
    else
        lstrcpynA(initial, g_folders.add_dir.folder, sizeof initial);
    char title[64];
    lstrcpynA(title, load_res_string(668), sizeof title);
    constexpr DWORD kBuffer = 32 * 1024;
    std::vector<char> buffer(kBuffer, 0);
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.hInstance = g_coffer.instance;
    // Pairs of description and pattern; the zero that ends the literal gives the second zero that
    // closes the list.
    ofn.lpstrFilter = "*.*\0*.*\0";
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = kBuffer;
    ofn.lpstrInitialDir = initial;
    ofn.lpstrTitle = title;
    BOOL chosen = FALSE;
    bool explorer = g_coffer.chicago;
    if (explorer) {
        ofn.Flags = OFN_EXPLORER | OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_ENABLEHOOK |
                    OFN_ENABLETEMPLATE;
        if (settings_get_int("Coffer", "AddNoDeReferenceLinks", 0, kSettingsFile))
            ofn.Flags |= OFN_NODEREFERENCELINKS;
        ofn.lpfnHook = explorer_hook;
        ofn.lpTemplateName = MAKEINTRESOURCEA(IDD_ADD_EXPLORER);
        chosen = GetOpenFileNameA(&ofn);
        // A dialog closed by the user leaves the extended error at zero, so a plain cancel does
        // not bring up the classic dialog. A pattern taken also returns FALSE and is excluded by
        // its flag.
        if (!chosen && !st.wildcard_chosen && CommDlgExtendedError())
            explorer = false;   /* the Explorer-style dialog could not be made: the classic one */
    }
    if (!explorer) {
        // The failed attempt may have left a panel or a procedure in the state, so it starts
        // afresh. g_add_state still points to the same object.
        st = add_dialog_state();
        st.archive = g_current_archive.path;
        buffer.assign(kBuffer, 0);
        // OFN_NOVALIDATE leaves the checking of the typed names to classic_hook.
        ofn.Flags = OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_NOVALIDATE;
        ofn.lpfnHook = classic_hook;
        ofn.lpTemplateName = MAKEINTRESOURCEA(IDD_ADD_CLASSIC);
        chosen = GetOpenFileNameA(&ofn);
        if (!chosen && !st.classic_taken && CommDlgExtendedError())
            show_common_dialog_error(CommDlgExtendedError());
    }
    g_add_state = saved;

    // The two flags are tested before the dialog's return value, which does not show a pattern or
    // classic names being taken.
    if (st.wildcard_chosen) {
        out->names.assign(1, st.pattern);
        char folder[MAX_PATH];
        out->folder = folder_of_path(st.pattern.c_str(), folder) ? folder : "";
        return true;
    }
    if (st.classic_taken) {
        char now[MAX_PATH] = "";
        GetCurrentDirectoryA(sizeof now, now);
        // The names were typed against the folder noted at OK. If the process is no longer in it
        // once the dialog has closed, nothing is added; a network folder gets a message of its
        // own.
        if (_stricmp(now, st.classic_folder.c_str())) {
            message_box(0, owner, load_res_string(is_unc_path(st.classic_folder.c_str()) ? 556 : 557),
                        MB_ICONEXCLAMATION);
            return false;
        }
        out->folder = st.classic_folder;
        for (const std::string &n : st.classic_names) {
            bool has_path = n.find('\\') != std::string::npos || (n.size() > 1 && n[1] == ':');
            std::string joined = st.classic_folder;
            if (!joined.empty() && joined.back() != '\\')
                joined += '\\';
            out->names.push_back(has_path ? n : joined + n);
        }
        return true;
    }
    if (!chosen)
        return false;
    /* one full name, or the folder and then the names, each ended by a zero */
    const char *p = buffer.data();
    std::string first = p;
    // The buffer was filled with zeros, so the byte after the first string tells the two layouts
    // apart. "C:\data\a.txt" followed by a zero is one full name; "C:\data" followed by "a.txt"
    // and "b.txt" gives C:\data\a.txt and C:\data\b.txt.
    p += first.size() + 1;
    if (!*p) {
        out->names.push_back(first);
        char folder[MAX_PATH];
        out->folder = folder_of_path(first.c_str(), folder) ? folder : "";
        return true;
    }
    out->folder = first;
    std::string base = first;
    if (!base.empty() && base.back() != '\\')
        base += '\\';
    for (; *p; p += strlen(p) + 1) {
        // An entry that brings its own path, as the target of a shortcut can, is not joined to the
        // folder.
        bool has_path = strchr(p, '\\') || (p[0] && p[1] == ':');
        out->names.push_back(has_path ? std::string(p) : base + p);
    }
    return true;
}

/* ---------------------------------------------------------------- delete dialog */

struct delete_dialog_state {
    bool has_selection;
    int choice;            /* IDC_DEL_WHOLE, IDC_DEL_SELECTED or IDC_DEL_PATTERN */
    // 260 characters, the limit set on the edit field, and the ending zero.
    char pattern[261];
};
delete_dialog_state *g_delete_state;

INT_PTR CALLBACK delete_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    delete_dialog_state *st = g_delete_state;
    switch (msg) {
    case WM_INITDIALOG:
        SendDlgItemMessageA(hwnd, IDC_DEL_PATTERN_TEXT, EM_LIMITTEXT, 260, 0);
        SetDlgItemTextA(hwnd, IDC_DEL_PATTERN_TEXT, st->pattern);
        // CheckRadioButton clears the whole range between the two ids, so IDC_DEL_PATTERN and
        // IDC_DEL_WHOLE must stay the lowest and highest of the three.
        CheckRadioButton(hwnd, IDC_DEL_PATTERN, IDC_DEL_WHOLE, st->has_selection ? IDC_DEL_SELECTED : IDC_DEL_PATTERN);
        EnableWindow(GetDlgItem(hwnd, IDC_DEL_SELECTED), st->has_selection);
        center_dialog(hwnd);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDC_DEL_PATTERN_TEXT:
            // Typing a pattern selects the pattern choice. The focus test keeps text set by the
            // program, as in WM_INITDIALOG, from doing the same.
            if (HIWORD(wp) == EN_CHANGE && GetFocus() == GetDlgItem(hwnd, IDC_DEL_PATTERN_TEXT))
                CheckRadioButton(hwnd, IDC_DEL_PATTERN, IDC_DEL_WHOLE, IDC_DEL_PATTERN);
            return TRUE;
        case IDOK:
            st->choice = IsDlgButtonChecked(hwnd, IDC_DEL_WHOLE)      ? IDC_DEL_WHOLE
                         : IsDlgButtonChecked(hwnd, IDC_DEL_SELECTED) ? IDC_DEL_SELECTED
                                                                      : IDC_DEL_PATTERN;
            GetDlgItemTextA(hwnd, IDC_DEL_PATTERN_TEXT, st->pattern, sizeof st->pattern);
            EndDialog(hwnd, IDOK);
            return TRUE;
        case IDCANCEL:
            EndDialog(hwnd, IDCANCEL);
            return TRUE;
        case IDC_DEL_HELP:
            show_help(hwnd, HELP_CONTEXT, 30);
            return TRUE;
        }
        break;
    }
    return dialog_common_messages(hwnd, msg, wp, lp);
}

char g_delete_pattern[261];   /* the last pattern, offered again */

}  // namespace

/**********************************************************************
 * split_classic_names
 */
bool split_classic_names(const char *text, std::vector<std::string> *names, UINT *message, bool *too_long)
{
    names->clear();
    *too_long = strlen(text) > 1990;
    // Quotes are refused instead of parsed. Since a space separates names, a name containing one
    // cannot be given here.
    if (strchr(text, '"')) {
        *message = 603;
        return false;
    }
    std::string current;
    // The ending zero is treated as one more separator, so the last name is stored before the loop
    // stops. In "a.txt; b.txt" the semicolon stores a.txt, the space finds nothing to store, and
    // the end stores b.txt.
    for (const char *p = text;; p++) {
        if (!*p || *p == ' ' || *p == ';' || *p == '\t') {
            if (!current.empty())
                names->push_back(current);
            current.clear();
            if (!*p)
                break;
        } else {
            current += *p;
        }
    }
    if (names->empty()) {
        *message = 439;
        return false;
    }
    return true;
}

/**********************************************************************
 * zip_entries
 */
int zip_entries(int kind, const char *single_name, const NameNode *names, int *result, intptr_t extra)
{
    *result = -1;
    if (g_stop_requested) {
        /* a stop asked for during the operation that led here ends it; the request is taken
         * once, so that later adds are not refused for good */
        g_stop_requested = false;
        // The result stays -1, which add_names_from_folder does not count as done.
        return 0;
    }
    char saved[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof saved, saved);
    if (!chdir_to_folder_of(g_current_archive.path, false))
        return 0;
    // Kind 4 is deletion; for additions the caller passes the chosen add action.
    bool deleting = kind == 4;
    NameNode *list = nullptr, *tail = nullptr;
    bool ok = true;
    // The single name, if given, comes first. A nonzero extra has two uses: it keeps names in the
    // form given and is also handed to the engine.
    if (single_name)
        ok = name_list_append(&list, &tail, prepared_name(single_name, deleting, extra != 0).c_str());
    for (const NameNode *n = names; ok && n; n = n->next)
        ok = name_list_append(&list, &tail, prepared_name(n->text, deleting, extra != 0).c_str());
    // If a name could not be appended, the engine is not called on a partial list: the answer is 0
    // and the result stays -1. The list and the current folder are cleaned up either way.
    int answer = ok ? engine_zip(kind, nullptr, list, result, extra) : 0;
    name_list_free(&list);
    SetCurrentDirectoryA(saved);
    return answer;
}

/**********************************************************************
 * reload_after_change
 */
void reload_after_change(bool existed_before)
{
    if (!g_current_archive.type)
        return;
    if (!exists_on_disk(g_current_archive.path)) {
        /* never written, or removed when it became empty */
        (void)existed_before;
        close_archive();
        return;
    }
    g_list.clear();
    g_current_archive.listing = true;
    busy_begin();
    bool ok = g_list_archive_of_type(g_current_archive.type, g_current_archive.path);
    busy_end();
    g_current_archive.listing = false;
    // An archive that can no longer be listed is closed, so that the window does not show entries
    // of a file it could not read.
    if (!ok) {
        close_archive();
        return;
    }
    g_current_archive.name_check = kNameExisting;
    g_current_archive.entries = g_list.entry_count();
    g_list.show_entries();
    update_main_title();
    refresh_status_summary(true);
}

char g_last_add_archive[MAX_PATH];

/* lzh and arj: the names go to the external archiver in a list file. With subfolders but
 * without full paths the names are given relative to a base folder (the first name's), so that
 * the archive keeps the folders below it; with full paths a relative name gets the current
 * folder. Names dropped with a folder are listed with that folder cut from their front, which
 * then becomes the base folder. True when the archiver reported success. */
static bool add_external(const std::vector<std::string> &names, const char *drop_folder)
{
    external_add_request rq;
    rq.action = g_options.add_action;
    rq.recurse = g_options.add_recurse != 0;
    rq.full_paths = g_options.add_save_path != 0;
    rq.long_name_option = g_current_archive.type == 3 && archive_type_table[3] && archive_type_table[3]->long_names;
    char current[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof current, current);
    std::string base;
    char folder[MAX_PATH];
    // A drop folder takes precedence over the folder of the first name. names.front() needs at
    // least one name, which add_names_from_folder has checked.
    if (drop_folder && drop_folder[0])
        base = drop_folder;
    else if (rq.recurse && !rq.full_paths && folder_of_path(names.front().c_str(), folder))
        base = folder;
    std::string prefix = base;
    if (!prefix.empty() && prefix.back() != '\\')
        prefix += '\\';
    for (const std::string &n : names) {
        bool rooted = n.find('\\') != std::string::npos || (n.size() > 1 && n[1] == ':');
        // With base "C:\data" the name "C:\data\sub\a.txt" is listed as "sub\a.txt". The separator
        // at the end of the prefix keeps "C:\database\x" from matching, and the length test keeps
        // a name from being cut to nothing.
        if (!prefix.empty() && n.size() > prefix.size() && !_strnicmp(n.c_str(), prefix.c_str(), prefix.size()))
            rq.names.push_back(n.substr(prefix.size()));
        else if (rq.full_paths && !rooted)
            rq.names.push_back(std::string(current) + "\\" + n);
        else
            rq.names.push_back(n);
    }
    rq.base_folder = base;
    return external_add_with_retry(rq) == 0;
}

/**********************************************************************
 * add_names_to_archive
 */
bool add_names_to_archive(HWND owner, const std::vector<std::string> &names)
{
    return add_names_from_folder(owner, names, nullptr);
}

/**********************************************************************
 * add_names_from_folder
 *
 * The add itself; an archive added to becomes the drop dialog's next proposal.
 */
bool add_names_from_folder(HWND, const std::vector<std::string> &names, const char *drop_folder)
{
    if (!g_current_archive.type || names.empty())
        return false;
    bool existed = exists_on_disk(g_current_archive.path);
    bool done = false;
    if (g_current_archive.type == 1) {
        NameNode *list = nullptr, *tail = nullptr;
        bool ok = true;
        for (const std::string &n : names)
            ok = ok && name_list_append(&list, &tail, n.c_str());
        int result = -1;
        if (ok)
            zip_entries(g_options.add_action, nullptr, list, &result, g_add_short_names ? 1 : 0);
        // zip_entries built its own list of prepared names, so this one is still owned here.
        name_list_free(&list);
        done = result == 0 || result == 1;
    } else if (g_current_archive.type == 2 || g_current_archive.type == 3) {
        done = add_external(names, drop_folder);
    }
    // The path is copied before the reload, which may close the archive.
    if (done)
        lstrcpynA(g_last_add_archive, g_current_archive.path, sizeof g_last_add_archive);
    // The reload also follows a failed add, so the list shows the file as it now is.
    reload_after_change(existed);
    return done;
}

/* Names dropped on the window go into the open archive with the drop's choices (the drop
 * dialog's, or the options' when it was not shown), which stay the options for later adds as the
 * add dialogs' do; a password given there becomes the archive's. */
void add_dropped_names(HWND owner, const char *const *names, int count, const char *drop_folder, int action,
                       bool recurse, bool save_path, const char *password)
{
    if (!g_current_archive.type || names == nullptr || count <= 0)
        return;
    // The options are set before the add because both the zip and the external route read them
    // from g_options.
    g_options.add_action = static_cast<uint16_t>(action);
    g_options.add_recurse = recurse ? 1 : 0;
    g_options.add_save_path = save_path ? 1 : 0;
    // An empty password leaves the archive's present one in place.
    if (password != nullptr && password[0] != '\0')
        lstrcpynA(g_current_archive.password, password, sizeof g_current_archive.password);
    add_names_from_folder(owner, std::vector<std::string>(names, names + count), drop_folder);
}

/**********************************************************************
 * add_command
 */
/* Types that take no additions or deletions (the menus gray the commands out; the toolbar and
 * the keyboard may still reach them). */
static bool refuse_unchangeable_type(HWND owner)
{
    int type = g_current_archive.type;
    // The range is checked before the table is indexed, and a type without a table entry is
    // refused as well.
    if (type > 0 && type < kArchiveTypeCount && archive_type_table[type] && archive_type_table[type]->can_add_delete)
        return false;
    message_box(0, owner, load_res_string(326), MB_ICONEXCLAMATION);
    return true;
}

void add_command(HWND owner)
{
    if (!g_current_archive.type)
        return;
    if (archive_is_multivolume()) {
        refuse_multivolume_update(owner);
        return;
    }
    if (refuse_unchangeable_type(owner))
        return;
    add_dialog_result chosen;
    if (!run_add_dialog(owner, &chosen) || chosen.names.empty())
        return;
    const char *folder = chosen.folder.c_str();
    char letter = char(toupper(static_cast<unsigned char>(folder[0])));
    // In mode 2 no folder is remembered, and folders on drives A: and B: are not either:
    // "A:\files" leaves the earlier folder in place, while "C:\work" replaces it.
    if (g_folders.add_dir.mode != 2 && folder[0] && !(folder[1] == ':' && (letter == 'A' || letter == 'B')))
        lstrcpynA(g_folders.add_dir.folder, folder, MAX_PATH);
    if (g_add_short_names) {
        for (std::string &n : chosen.names) {
            char short_form[MAX_PATH];
            // Patterns, and names with no short form to be had, stay as they are. The same option
            // later makes zip_entries keep the form given, or prepared_name would turn the names
            // back into long ones.
            if (!has_wildcards(n.c_str()) && get_short_name(n.c_str(), short_form, 0))
                n = short_form;
        }
    }
    add_names_to_archive(owner, chosen.names);
}

/**********************************************************************
 * delete_entries_command
 */
void delete_entries_command(HWND owner)
{
    if (!g_current_archive.type)
        return;
    if (archive_is_multivolume()) {
        refuse_multivolume_update(owner);
        return;
    }
    if (refuse_unchangeable_type(owner))
        return;
    delete_dialog_state st = {};
    st.has_selection = g_list.selected_count() > 0;
    lstrcpynA(st.pattern, g_delete_pattern, sizeof st.pattern);
    delete_dialog_state *saved = g_delete_state;
    g_delete_state = &st;
    INT_PTR r = run_dialog(g_coffer.instance, IDD_DELETE, owner, delete_proc);
    g_delete_state = saved;
    if (r != IDOK)
        return;
    if (st.choice == IDC_DEL_WHOLE) {
        delete_archive_command(owner);
        return;
    }
    // A pattern is turned into a selection in the list, so both remaining choices go on through
    // the selected names. It is remembered even when it matches nothing.
    if (st.choice == IDC_DEL_PATTERN) {
        lstrcpynA(g_delete_pattern, st.pattern, sizeof g_delete_pattern);
        if (select_matching_entries(st.pattern) == 0) {
            message_box(0, owner, load_res_string(456), MB_ICONINFORMATION);
            return;
        }
    }
    NameNode *names = nullptr;
    if (!g_list.collect_selected_names(&names, nullptr))
        return;
    bool existed = exists_on_disk(g_current_archive.path);
    if (g_current_archive.type == 1) {
        int result = -1;
        // The result is not examined: the reload below reads the archive again and closes it if
        // the deletion left no file.
        zip_entries(4, nullptr, names, &result, 0);
    } else if (g_current_archive.type == 2 || g_current_archive.type == 3) {
        std::vector<std::string> listed;
        for (const NameNode *n = names; n; n = n->next)
            listed.push_back(n->text);
        external_delete_with_retry(listed);
    }
    name_list_free(&names);
    reload_after_change(existed);
}
