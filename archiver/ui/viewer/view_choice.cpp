/* The "Ver" choice dialog and starting a file with the associated program or a named viewer. */
#include "view_choice.h"

#include <commdlg.h>

#include <cstring>

#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/common/services.h"
#include "archiver/core/run/run.h"
#include "archiver/core/settings/retlist.h"
#include "archiver/core/settings/settings.h"
#include "viewer.h"

// Asks how an entry should be viewed and then starts the program that was picked.
// view_choice_dialog runs modally: init_choice fills the controls from the file's association, the
// recent list and the remembered choice, and OK leaves the answer in g_view_choice and
// g_view_program. view_with_program reads g_view_program and looks the program up anew, so the
// name travels through that global and not through an argument. A named viewer is tried on the
// search path first and as QuickView second, both when the dialog accepts it and when it is
// started.
constexpr UINT kStringAssociated = 434;   /* "Programa &Asociado" */
constexpr UINT kStringNotFound = 548;
constexpr UINT kStringRunError = 393;
constexpr UINT kStringBrowse = 455;
constexpr WORD kHelpViewChoice = 155;
constexpr int kViewerListSize = 10;
static const char kViewerList[] = "viewer";

// Written when OK is accepted, so cancelling the dialog keeps the previous choice.
int g_view_choice = kViewAssociated;
// Holds the name as typed, not the path found for it; the search is repeated when the viewer
// starts.
char g_view_program[MAX_PATH];

/* The program of a command line: the quoted first word, or up to the first blank. */
static std::string command_program(const std::string &command)
{
    // For "C:\My Apps\ed.exe" "%1" the text between the first two quotes is returned, blanks
    // included. Without a closing quote the rest of the line is taken.
    if (!command.empty() && command[0] == '"') {
        const size_t end = command.find('"', 1);
        return command.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    }
    return command.substr(0, command.find(' '));
}

// Goes from the file's default verb to that verb's command line, then keeps the program's last
// path component: C:\Windows\notepad.exe gives NOTEPAD.EXE. An empty result is what init_choice
// takes as "no association".
std::string associated_program_name(const char *file)
{
    std::string command;
    if (!assoc_get_verb_command(file, assoc_get_default_verb(file).c_str(), &command))
        return "";
    std::string program = command_program(command);
    const size_t slash = program.find_last_of("\\/");
    if (slash != std::string::npos)
        program = program.substr(slash + 1);
    // Letters outside a-z, accented ones for example, stay as they are.
    for (char &c : program)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return program;
}

bool find_viewer_program(const char *name, char *out)
{
    char *part = nullptr;
    // SearchPathA adds ".exe" only when the name has no extension of its own.
    const DWORD n = SearchPathA(nullptr, name, ".exe", MAX_PATH, out, &part);
    // On success the count excludes the terminator; when the buffer is too small it is the size
    // needed. A result of MAX_PATH or more therefore means that out holds no usable path.
    if (n == 0 || n >= MAX_PATH) {
        out[0] = '\0';
        return false;
    }
    return true;
}

bool quickview_viewer_command(const char *name, char *out)
{
    out[0] = '\0';
    bool named = false;
    for (const char *q : {"quikview", "quikview.exe", "quickview", "quickview.exe"})
        named = named || lstrcmpiA(name, q) == 0;
    if (!named)
        return false;
    // Only a readable "0" rules QuickView out here. A missing value, or one that does not fit,
    // leaves the decision to the command key below.
    char value[8];
    DWORD size = sizeof value;
    if (RegGetValueA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Setup\\OptionalComponents\\QuickView",
                     "Installed", RRF_RT_REG_SZ, nullptr, value, &size) == ERROR_SUCCESS &&
        !strcmp(value, "0"))
        return false;
    /* the command is read as stored (261 characters) and expanded when it holds variables */
    char raw[261];
    // The first query used the same variable for its own buffer, so it must be set again for this
    // one.
    size = sizeof raw;
    if (RegGetValueA(HKEY_CLASSES_ROOT, "QuickView\\shell\\open\\command", nullptr,
                     RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, raw, &size) != ERROR_SUCCESS ||
        !raw[0])
        return false;
    // A lone "%1" is not a variable reference and comes through the expansion unchanged;
    // view_with_program looks for it later.
    DWORD n = ExpandEnvironmentStringsA(raw, out, MAX_PATH);
    // Unlike SearchPathA, this count includes the terminator, so exactly MAX_PATH still fits.
    if (n == 0 || n > MAX_PATH) {
        out[0] = '\0';
        return false;
    }
    return true;
}

namespace {
// Lives on the stack of view_choice_dialog and reaches the dialog through its lParam; it stays
// valid because the dialog is modal.
struct choice_state {
    const char *file;
    bool has_association;
};
}

static void enable_named(HWND dialog, bool on)
{
    EnableWindow(GetDlgItem(dialog, kViewNamedCombo), on);
    EnableWindow(GetDlgItem(dialog, kViewBrowse), on);
}

// Decides has_association first, because both the label of the first radio button and the starting
// choice depend on it.
static void init_choice(HWND dialog, choice_state *state)
{
    const std::string program = associated_program_name(state->file);
    state->has_association = !program.empty();
    char text[MAX_PATH + 64];
    char label[64];
    lstrcpynA(label, load_res_string(kStringAssociated), sizeof label);
    if (state->has_association) {
        snprintf(text, sizeof text, "%s (%s)", label, program.c_str());
        SetDlgItemTextA(dialog, kViewAssociated, text);
    } else {
        SetDlgItemTextA(dialog, kViewAssociated, label);
        EnableWindow(GetDlgItem(dialog, kViewAssociated), FALSE);
    }
    HWND combo = GetDlgItem(dialog, kViewNamedCombo);
    SendMessageA(combo, CB_LIMITTEXT, MAX_PATH, 0);
    retlist list;
    retlist_init(&list, kViewerListSize);
    retlist_load(kViewerList, &list);
    for (const retlist_entry *e = retlist_first(&list); e; e = retlist_next(&list))
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e->text));
    retlist_clear(&list);
    // The last accepted viewer is preferred over the first list entry. With an empty list,
    // CB_SETCURSEL selects nothing and the field stays blank.
    if (g_view_program[0])
        SetWindowTextA(combo, g_view_program);
    else
        SendMessageA(combo, CB_SETCURSEL, 0, 0);
    // The fallback works on a local copy: a file without an association starts on the internal
    // viewer, but g_view_choice changes only if the user presses OK.
    int choice = g_view_choice;
    if (choice == kViewAssociated && !state->has_association)
        choice = kViewInternal;
    // The three radio button ids must stay consecutive (802 to 804), since the call clears the
    // whole range before checking one. It sends no click, so the named controls are enabled or
    // disabled separately.
    CheckRadioButton(dialog, kViewAssociated, kViewNamed, choice);
    enable_named(dialog, choice == kViewNamed);
}

/* OK with a named viewer: it must be found on the search path; it goes to the front of the list. */
static bool accept_named(HWND dialog)
{
    char typed[MAX_PATH] = {}, found[MAX_PATH];
    GetDlgItemTextA(dialog, kViewNamedCombo, typed, sizeof typed);
    trim_trailing_spaces(typed);
    // The path in found serves only as proof that the viewer exists; the list and g_view_program
    // receive the typed name.
    if (!typed[0] || (!find_viewer_program(typed, found) && !quickview_viewer_command(typed, found))) {
        message_box_printf(0, dialog, MB_ICONEXCLAMATION, load_res_string(kStringNotFound), typed);
        SetFocus(GetDlgItem(dialog, kViewNamedCombo));
        return false;
    }
    retlist list;
    retlist_init(&list, kViewerListSize);
    retlist_load(kViewerList, &list);
    // Removed before it is added, so that a viewer used again moves within the list and does not
    // appear twice.
    retlist_remove(&list, typed);
    retlist_add(&list, typed, int(strlen(typed)), false);
    retlist_save(kViewerList, &list);
    retlist_clear(&list);
    lstrcpynA(g_view_program, typed, sizeof g_view_program);
    return true;
}

/* "...": a program browser starting in "viewdir", which keeps the folder chosen. */
static void browse_program(HWND dialog)
{
    char file[MAX_PATH] = {}, folder[MAX_PATH] = {}, title[64];
    settings_get_string("Coffer", "viewdir", "", folder, sizeof folder, kSettingsFile);
    lstrcpynA(title, load_res_string(kStringBrowse), sizeof title);
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = dialog;
    ofn.lpstrFilter = "Programs\0*.exe\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir = folder[0] ? folder : nullptr;
    ofn.lpstrTitle = title;
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    if (!GetOpenFileNameA(&ofn))
        return;
    SetDlgItemTextA(dialog, kViewNamedCombo, file);
    if (ofn.nFileOffset > 0 && ofn.nFileOffset < sizeof file) {
        // Cuts the file name and the backslash before it. For C:\Tools\v.exe the offset is 9, so
        // position 8 is ended and C:\Tools is stored. The combo box received the full path before
        // this cut.
        file[ofn.nFileOffset > 1 ? ofn.nFileOffset - 1 : ofn.nFileOffset] = '\0';
        settings_write_string("Coffer", "viewdir", file, kSettingsFile);
    }
}

static INT_PTR CALLBACK view_choice_proc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_INITDIALOG:
        SetPropA(dialog, "coffer.viewchoice", reinterpret_cast<HANDLE>(lp));
        SetPropA(dialog, kDialogTemplateProperty, reinterpret_cast<HANDLE>(UINT_PTR(kViewChoiceDialog)));
        init_choice(dialog, reinterpret_cast<choice_state *>(lp));
        center_dialog(dialog);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case kViewAssociated:
        case kViewInternal:
        case kViewNamed:
            // A click on any of the three buttons asks for the state of the named one, so the
            // combo box and the browse button follow it in both directions.
            enable_named(dialog, IsDlgButtonChecked(dialog, kViewNamed) == BST_CHECKED);
            return TRUE;
        case IDOK: {
            int choice = kViewInternal;
            if (IsDlgButtonChecked(dialog, kViewAssociated) == BST_CHECKED)
                choice = kViewAssociated;
            else if (IsDlgButtonChecked(dialog, kViewNamed) == BST_CHECKED)
                choice = kViewNamed;
            // A viewer that was not found keeps the dialog open with the focus in the combo box,
            // and g_view_choice is untouched.
            if (choice == kViewNamed && !accept_named(dialog))
                return TRUE;
            g_view_choice = choice;
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        case kViewBrowse:
            browse_program(dialog);
            return TRUE;
        case IDHELP:
            show_help(dialog, HELP_CONTEXT, kHelpViewChoice);
            return TRUE;
        }
        break;
    case WM_NCDESTROY:
        RemovePropA(dialog, "coffer.viewchoice");
        RemovePropA(dialog, kDialogTemplateProperty);
        break;
    }
    return FALSE;
}

INT_PTR view_choice_dialog(HWND owner, const char *file)
{
    choice_state state = {file, false};
    // The previous dialog id is put back afterwards, so a dialog that was already open keeps its
    // own.
    const WORD saved = g_coffer.dialog_id;
    g_coffer.dialog_id = WORD(kViewChoiceDialog);
    const INT_PTR result = DialogBoxParamA(g_coffer.instance, MAKEINTRESOURCEA(kViewChoiceDialog), owner, view_choice_proc,
                                           reinterpret_cast<LPARAM>(&state));
    g_coffer.dialog_id = saved;
    return result;
}

// Returns true only after the program was started and the file tracked. On false,
// view_selected_entries deletes the extracted copy.
bool view_with_program(HWND owner, const char *file, const char *stored_name, bool associated)
{
    if (associated) {
        /* through the guarded open: a .reg file is merged only after the caution */
        const std::string verb = assoc_get_default_verb(file);
        if (!open_or_run_file(true, owner, nullptr, file, SW_SHOWNORMAL, true, verb.c_str()))
            return false;
    } else {
        char program[MAX_PATH];
        // Room for two paths of up to 259 characters, four quotes, a blank and the terminator: 524
        // of 528 bytes.
        char command[2 * MAX_PATH + 8];
        if (find_viewer_program(g_view_program, program)) {
            snprintf(command, sizeof command, "\"%s\" \"%s\"", program, file);
        } else if (quickview_viewer_command(g_view_program, program)) {
            /* QuickView's own command line, the file in place of "%1" (or after it) */
            std::string line = program;
            // Without "%1" the quoted file is added at the end: C:\QV\qv.exe becomes C:\QV\qv.exe
            // "C:\tmp\a.doc".
            size_t at = line.find("%1");
            if (at != std::string::npos)
                line.replace(at, 2, file);
            else
                line += std::string(" \"") + file + "\"";
            lstrcpynA(command, line.c_str(), sizeof command);
        } else {
            message_box_printf(0, owner, MB_ICONEXCLAMATION, load_res_string(kStringNotFound), g_view_program);
            return false;
        }
        const UINT code = g_win_exec(command, SW_SHOWNORMAL);
        // As with WinExec, only a result above 31 means that the program started; lower values are
        // error codes and are shown in the message.
        if (code <= 31) {
            message_box_printf(0, owner, MB_ICONEXCLAMATION, load_res_string(kStringRunError), code, program);
            return false;
        }
    }
    return view_track_file(file, true, stored_name);
}
