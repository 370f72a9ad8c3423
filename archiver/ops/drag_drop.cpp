/* Drag and drop: files dropped on the window (WM_DROPFILES, the private drops 1380 and 1381, the
 * start-up names and "/addx") are opened as an archive or added to one; the archive or its
 * entries dragged out of the list are posted to the window under the cursor as a drop list. */
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/common/services.h"
#include "archiver/core/hooks/ops_hooks.h"
#include "archiver/core/list/list_view.h"
#include "archiver/core/paths/paths.h"
#include "archiver/core/settings/options.h"
#include "archiver/core/settings/settings.h"
#include "archiver/ui/viewer/viewer.h"
#include "ops.h"
#include "whole_archive.h"

namespace {

// WM_USER is 1024, so this is message 1380 and the next one 1381. open_or_add_dropped uses message
// 0 for start-up names and WM_DROPFILES for an ordinary drop.
constexpr UINT kOwnDropOpen = WM_USER + 356;   /* 1380: the one name must open */
constexpr UINT kOwnDropAdd = WM_USER + 357;    /* 1381: names to add, no question */
constexpr int kDropDialog = 3000;
constexpr int kArchive = 3001, kNew = 3002, kOpen = 3003, kDropped = 3004, kAction = 3005, kRecurse = 3006,
              kSavePath = 3007, kPassword = 3008;

// A drop list reduced to plain strings, so the shell's memory block can be freed before anything
// is opened or added. A folder is in names as "folder\*.*" and also, without the pattern, in
// folder; with several folders the last one stays there.
struct dropped {
    std::vector<std::string> names;
    std::string folder;   /* a dropped folder or drive root */
    POINT point = {0, 0};
};

// Shared by add_dropped and the dialog. add_dropped fills in the defaults, and accept_drop_dialog
// overwrites them once the archive name has passed its checks. drop is borrowed and must outlive
// the dialog; the password holds at most 100 characters.
struct drop_dialog_state {
    const dropped *drop;
    bool from_startup;        /* start-up names or 1381 */
    char archive[MAX_PATH];
    int action;
    bool recurse, save_path;
    char password[101];
};

bool type_can_add(int type)
{
    // Type 0 stands for no archive or an unknown one. The range test must come before the table
    // lookup, and an empty table slot counts as a type that cannot add.
    return type > 0 && type < kArchiveTypeCount && archive_type_table[type] && archive_type_table[type]->can_add_delete;
}

bool is_archive_name(const std::string &name)
{
    // The '*' test keeps folders, stored as "folder\*.*", from being taken for archives. The file
    // must exist, and its type must be recognised.
    return name.find('*') == std::string::npos && GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES &&
           archive_type_from_name(name.c_str()) != 0;
}

/* A path that lies in the pending CheckOut folder. */
bool in_checkout_folder(const std::string &name)
{
    // Without a pending CheckOut folder nothing matches. The length test also makes sure that the
    // character looked at after the prefix exists.
    std::string folder = pending_checkout_folder();
    if (folder.empty() || name.size() <= folder.size())
        return false;
    // The prefix is compared without regard to case, and a '\' must follow it. With the folder
    // "C:\T\out", "c:\t\OUT\a.txt" matches, but "C:\T\out2\a.txt" does not, as '2' stands where
    // the '\' should be.
    return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, name.c_str(), int(folder.size()), folder.c_str(),
                          int(folder.size())) == CSTR_EQUAL &&
           name[folder.size()] == '\\';
}

/* A shell link (".lnk") named at start-up stands for its target: the target's path through the
 * shell's link object; any other name, or a link without a file-system target, as it is. */
std::string resolve_shell_link(const std::string &name)
{
    size_t n = name.size();
    // Five characters is the shortest name with something before ".lnk".
    if (n < 5 || _stricmp(name.c_str() + n - 4, ".lnk") != 0)
        return name;
    // A folder may also be called "x.lnk"; only an existing file is handed to the shell.
    DWORD attributes = GetFileAttributesA(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return name;
    // IPersistFile::Load takes a wide path. A name that does not fit in MAX_PATH characters makes
    // the conversion return 0, and the name is then used as it is.
    wchar_t wide[MAX_PATH];
    if (!MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, wide, MAX_PATH))
        return name;
    std::string resolved = name;
    // S_FALSE (COM already initialised on this thread) is a success and needs its CoUninitialize
    // too. A failure, such as another threading model already chosen, must not be balanced, so the
    // result is kept for the end.
    HRESULT init = CoInitialize(nullptr);
    IShellLinkA *link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void **>(&link)))) {
        IPersistFile *file = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&file)))) {
            char target[MAX_PATH] = "";
            // GetPath is compared with S_OK because S_FALSE, also a success code, means that the
            // link has no path. In that case resolved keeps the link's own name.
            if (SUCCEEDED(file->Load(wide, STGM_READ)) &&
                link->GetPath(target, MAX_PATH, nullptr, 0) == S_OK && target[0])
                resolved = target;
            file->Release();
        }
        // Both interfaces are released before CoUninitialize, which may unload the code behind
        // them.
        link->Release();
    }
    if (SUCCEEDED(init))
        CoUninitialize();
    return resolved;
}

/* The names of a drop list: 300 characters each, a trailing '\' dropped, a folder or drive root
 * remembered and given "\*.*". A list without a point (x = -1: start-up names, "/addx") has its
 * shell links resolved first. */
bool read_drop(HDROP drop, dropped *out)
{
    DragQueryPoint(drop, &out->point);
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; i++) {
        char name[301] = "";
        if (DragQueryFileA(drop, i, name, sizeof name) >= sizeof name)
            continue;
        // x = -1 is the mark read_add_list_file puts in its lists. post_names_as_drop uses -2, so
        // links in its lists stay links, as in a drop by mouse.
        if (out->point.x == -1)
            lstrcpynA(name, resolve_shell_link(name).c_str(), sizeof name);
        size_t n = strlen(name);
        // Names of up to three characters keep their '\', since "C:\" without it would mean the
        // current folder of that drive.
        if (n > 3 && name[n - 1] == '\\')
            name[--n] = '\0';
        DWORD attributes = GetFileAttributesA(name);
        // "C:" and "C:\" count as roots by their form alone, so a drive whose attributes cannot be
        // read, such as one without a disk, is still taken as a folder.
        bool root = n <= 3 && n >= 2 && name[1] == ':';
        if (root || (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))) {
            std::string folder = name;
            // Taking the '\' off first gives one form for both cases: "C:\" becomes "C:" and then
            // "C:\*.*", "C:\Docs" becomes "C:\Docs\*.*".
            if (folder.back() == '\\')
                folder.pop_back();
            out->folder = folder;
            out->names.push_back(folder + "\\*.*");
        } else if (n) {
            out->names.push_back(name);
        }
    }
    return true;
}

void bring_main_to_front(HWND owner)
{
    // A minimised window is restored first, as SetForegroundWindow alone would leave it minimised.
    if (IsIconic(owner))
        ShowWindow(owner, SW_RESTORE);
    SetForegroundWindow(owner);
}

/* The archive the dialog proposes. */
std::string proposed_archive(const drop_dialog_state *st)
{
    // The first choice that applies wins: the open archive if it can take files, then
    // g_last_add_archive, then a name made from a single start-up name, and last the current
    // folder with a trailing '\' for the user to complete.
    if (type_can_add(g_current_archive.type))
        return g_current_archive.path;
    if (g_last_add_archive[0])
        return g_last_add_archive;
    const std::vector<std::string> &names = st->drop->names;
    if (st->from_startup && !g_current_archive.type && names.size() == 1) {
        std::string name = names[0];
        // A folder gives an archive beside it: "C:\Docs\*.*" is cut at the '\' before the star and
        // becomes "C:\Docs.zip".
        size_t star = name.find("\\*.*");
        if (star != std::string::npos) {
            std::string folder = name.substr(0, star);
            if (folder.size() == 2 && folder[1] == ':')   /* a drive root: "C:\C.zip" */
                return folder + "\\" + folder[0] + ".zip";
            return folder + ".zip";
        }
        // Searching for '.' and '\' together finds the extension of the last component only.
        // "C:\a.b\notes.txt" gives "C:\a.b\notes.zip"; for "C:\a.b\notes" the search stops at the
        // '\', so the dot in the folder name is left alone.
        size_t dot = name.find_last_of(".\\");
        if (dot != std::string::npos && name[dot] == '.')
            name.resize(dot);
        return name + ".zip";
    }
    char current[MAX_PATH] = "";
    get_current_folder(current);
    add_trailing_backslash(current);
    return current;
}

/* OK's checks of the archive field; 0 when the dialog stays (message shown). */
bool accept_drop_dialog(HWND dialog, drop_dialog_state *st)
{
    char text[MAX_PATH] = "";
    GetDlgItemTextA(dialog, kArchive, text, sizeof text);
    const char *name = file_name_part(text);
    const char *dot = strrchr(name, '.');
    // Refuses a path that ends in '\' and a name that is only an extension, such as ".zip".
    if (!*name || name == dot) {
        message_box(0, dialog, load_res_string(529), MB_ICONEXCLAMATION);
        return false;
    }
    // Two different refusals follow: an extension that is missing or belongs to no known type, and
    // a known type that cannot be added to.
    int type = archive_type_of_path_extension(text);
    if (!dot || type == 0) {
        message_box(0, dialog, load_res_string(503), MB_ICONEXCLAMATION);
        return false;
    }
    if (!type_can_add(type)) {
        message_box(0, dialog, load_res_string(326), MB_ICONEXCLAMATION);
        return false;
    }
    char full[MAX_PATH];
    if (check_archive_name_text(text, full) == kNameRefused)
        return false;
    // The state is written only after the last check, so a refused name leaves add_dropped's
    // defaults untouched. From here on the full path is used, not the typed text.
    lstrcpynA(st->archive, full, MAX_PATH);
    // The list index is the action number itself. CB_GETCURSEL gives -1 when nothing is selected,
    // which falls back to 0, add.
    st->action = int(SendDlgItemMessageA(dialog, kAction, CB_GETCURSEL, 0, 0));
    if (st->action < 0)
        st->action = 0;
    st->recurse = IsDlgButtonChecked(dialog, kRecurse) == BST_CHECKED;
    st->save_path = IsDlgButtonChecked(dialog, kSavePath) == BST_CHECKED;
    GetDlgItemTextA(dialog, kPassword, st->password, sizeof st->password);
    return true;
}

INT_PTR CALLBACK drop_dialog_proc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp)
{
    // Messages that arrive before WM_INITDIALOG find no property and get a null st; only the cases
    // below that run after it use the state.
    drop_dialog_state *st = static_cast<drop_dialog_state *>(GetPropA(dialog, "DropState"));
    switch (msg) {
    case WM_INITDIALOG: {
        st = reinterpret_cast<drop_dialog_state *>(lp);
        // The property holds a pointer to add_dropped's local variable. That is valid because
        // DialogBoxParamA returns only after the dialog is gone.
        SetPropA(dialog, "DropState", st);
        SetPropA(dialog, kDialogTemplateProperty, reinterpret_cast<HANDLE>(UINT_PTR(kDropDialog)));
        char line[MAX_PATH + 64];
        const std::vector<std::string> &names = st->drop->names;
        if (names.size() == 1)
            snprintf(line, sizeof line, load_res_string(st->from_startup ? 461 : 324), names[0].c_str());
        else
            snprintf(line, sizeof line, load_res_string(st->from_startup ? 462 : 325), int(names.size()));
        SetDlgItemTextA(dialog, kDropped, line);
        SendDlgItemMessageA(dialog, kArchive, EM_LIMITTEXT, 260, 0);
        SetDlgItemTextA(dialog, kArchive, proposed_archive(st).c_str());
        /* AddAction's order: add, freshen, move, update (ANSI text) */
        static const char *const actions[] = {"A\xf1" "adir", "Refrescar", "Mover", "Actualizar"};
        // The first text is split after \xf1 because 'a' and 'd' are hexadecimal digits too and
        // would otherwise be read as part of the escape.
        for (const char *a : actions)
            SendDlgItemMessageA(dialog, kAction, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(a));
        SendDlgItemMessageA(dialog, kAction, CB_SETCURSEL, g_options.add_action < 4 ? g_options.add_action : 0, 0);
        // A single name with '*' is normally a dropped folder, so recursion is preset for it even
        // when the option is off. The user can still clear the box.
        bool wildcard = names.size() == 1 && names[0].find('*') != std::string::npos;
        CheckDlgButton(dialog, kRecurse, (g_options.add_recurse || wildcard) ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, kSavePath, g_options.add_save_path ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case kNew:
        case kOpen: {
            /* the New or Open dialog; what it opened goes into the field */
            std::string before = g_current_archive.type ? g_current_archive.path : "";
            if (LOWORD(wp) == kNew)
                g_ops.new_archive(dialog);
            else
                g_ops.open_dialog(dialog, false);
            // The path is compared with the one from before the call, so a cancelled dialog does
            // not overwrite what the user has typed.
            if (g_current_archive.type && before != g_current_archive.path)
                SetDlgItemTextA(dialog, kArchive, g_current_archive.path);
            return TRUE;
        }
        case IDOK:
            if (accept_drop_dialog(dialog, st))
                EndDialog(dialog, IDOK);
            return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        }
        break;
    case WM_DESTROY:
        // Window properties have to be removed before the window is destroyed; Windows does not do
        // it for the program.
        RemovePropA(dialog, "DropState");
        RemovePropA(dialog, kDialogTemplateProperty);
        break;
    }
    return FALSE;
}

/* The add of dropped names: the dialog when asked for, then the add operation. */
void add_dropped(HWND owner, const dropped &d, bool from_startup)
{
    // Read before the dialog, whose New and Open buttons may change the open archive.
    bool can_add = type_can_add(g_current_archive.type);
    if (!can_add && !d.names.empty()) {
        char folder[MAX_PATH];
        // Done before the dialog is created, so the drop's folder is already the process's current
        // one when the dialog works out its proposal.
        if (folder_of_path(d.names[0].c_str(), folder))
            SetCurrentDirectoryA(folder);
    }
    // Shift turns the option round for this one drop: it brings up the dialog when the option is
    // off and suppresses it when the option is on.
    bool show = g_options.prompt_drop != 0;
    if (GetKeyState(VK_SHIFT) & 0x8000)
        show = !show;
    drop_dialog_state st = {};
    st.drop = &d;
    st.from_startup = from_startup;
    lstrcpynA(st.archive, g_current_archive.path, MAX_PATH);
    st.action = g_options.add_action;
    st.recurse = g_options.add_recurse != 0;
    st.save_path = g_options.add_save_path != 0;
    // Without an open archive that can take files there is no target, so the dialog appears even
    // if the option or Shift says otherwise.
    if (show || !can_add) {
        if (DialogBoxParamA(g_coffer.instance, MAKEINTRESOURCEA(kDropDialog), owner, drop_dialog_proc,
                            reinterpret_cast<LPARAM>(&st)) != IDOK)
            return;
        // Compared with the archive open now, which New or Open in the dialog may already have
        // changed. If the chosen one is already open, it is not opened again.
        if (!g_current_archive.type || lstrcmpiA(st.archive, g_current_archive.path) != 0) {
            /* the add options survive the reopen */
            options_block kept = g_options;
            bool opened = open_archive_file(st.archive, false);
            g_options = kept;
            if (!opened)
                return;
        }
    }
    // These pointers borrow from d.names, which must stay unchanged until the add returns.
    std::vector<const char *> names;
    for (const std::string &n : d.names)
        names.push_back(n.c_str());
    g_ops.add_dropped(owner, names.data(), int(names.size()), d.folder.c_str(), st.action, st.recurse, st.save_path,
                      st.password);
}

/* The decision of a drop (message 0: start-up names). */
void open_or_add_dropped(HWND owner, UINT message, const dropped &d)
{
    if (d.names.empty())
        return;
    if (owner)
        bring_main_to_front(owner);
    // One name from the CheckOut folder refuses the whole drop, and this is tested before anything
    // else is changed.
    for (const std::string &name : d.names) {
        if (in_checkout_folder(name)) {
            message_box_printf(0, owner, MB_ICONEXCLAMATION, load_res_string(1416), name.c_str());
            return;
        }
    }
    /* a viewed copy dropped back is no longer followed: its changes are not offered back later */
    for (const std::string &name : d.names)
        view_untrack_file(name.c_str());
    view_update_chain_property();
    if (message == kOwnDropOpen) {
        // The tests run from left to right, so a pending CheckOut is dealt with only once the drop
        // is known to be one existing archive. A failure at any step gives the same message.
        if (d.names.size() != 1 || !is_archive_name(d.names[0]) || !g_ops.checkout_allows() ||
            !open_archive_file(d.names[0].c_str(), false))
            message_box_printf(0, owner, MB_ICONEXCLAMATION, load_res_string(307), d.names[0].c_str());
        return;
    }
    bool from_startup = message == 0 || message == kOwnDropAdd;
    // A single archive is opened, not added, except with 1381, where it is added like any other
    // file. The drop ends here even if the CheckOut forbids the opening or the opening fails.
    if (message != kOwnDropAdd && d.names.size() == 1 && is_archive_name(d.names[0])) {
        if (g_ops.checkout_allows())
            open_archive_file(d.names[0].c_str(), message == 0);
        return;
    }
    bool any_archive = false;
    for (const std::string &name : d.names)
        any_archive = any_archive || is_archive_name(name);
    // Asked only for a real drop of several names with an archive among them. Start-up names and
    // 1381 go straight on to the add; any answer but Yes drops the whole list.
    if (any_archive && d.names.size() > 1 && message == WM_DROPFILES &&
        message_box(0, owner, load_res_string(460), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    add_dropped(owner, d, from_startup);
}

}  // namespace

/**********************************************************************
 * on_drop_files
 */
void on_drop_files(HWND owner, UINT message, HGLOBAL drop)
{
    dropped d;
    // The names are copied out first and the handle is released next, before any dialog or archive
    // work. The handle belongs to this function and must not be used by the caller afterwards.
    read_drop(static_cast<HDROP>(drop), &d);
    if (message == WM_DROPFILES)
        DragFinish(static_cast<HDROP>(drop));
    else
        GlobalFree(drop);
    open_or_add_dropped(owner, message, d);
}

void open_startup_names(HWND owner, const char *names)
{
    NameNode *list = nullptr;
    // The parsed list is freed once its names are copied into d. Links are resolved here because
    // these names do not pass through read_drop.
    parse_file_spec(names, &list);
    dropped d;
    d.point = {-1, -1};
    for (NameNode *n = list; n; n = name_node_next(n)) {
        std::string name = resolve_shell_link(n->text);
        DWORD attributes = GetFileAttributesA(name.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            // Trailing '\' are removed down to three characters, so "C:\Docs\" ends as
            // "C:\Docs\*.*". "C:\" keeps its '\' and gets only "*.*".
            while (name.size() > 3 && name.back() == '\\')
                name.pop_back();
            d.folder = name;
            name += name.back() == '\\' ? "*.*" : "\\*.*";
        }
        d.names.push_back(name);
    }
    name_list_free(&list);
    open_or_add_dropped(owner, 0, d);
}

// Turns a text file with one name per line into a drop list, which the caller then owns. Returns
// null, with the message already shown, when the file cannot be opened or memory runs out.
HGLOBAL read_add_list_file(const char *list_file)
{
    FILE *f = fopen(list_file, "r");
    if (!f) {
        message_box_printf(0, nullptr, MB_ICONEXCLAMATION, load_res_string(314), list_file);
        return nullptr;
    }
    POINT point = {-1, -1};
    HGLOBAL list = engine_drag_create_files(&point, FALSE);
    char line[262];
    // The handle returned by the append replaces the old one; a null ends the reading. Empty lines
    // are skipped.
    while (list && fgets(line, sizeof line, f)) {
        line[strcspn(line, "\r\n")] = '\0';
        if (line[0])
            list = engine_drag_append_file(list, line);
    }
    fclose(f);
    // The list file is used up by this call: it is deleted even when building the list failed.
    DeleteFileA(list_file);
    if (!list)
        message_box(0, nullptr, load_res_string(303), MB_ICONEXCLAMATION);
    return list;
}

bool post_names_as_drop(HWND target, const std::vector<std::string> &names)
{
    POINT point = {-2, -2};
    HGLOBAL list = engine_drag_create_files(&point, FALSE);
    for (const std::string &name : names) {
        if (!list)
            break;
        /* the full long form: ".." and short components resolved */
        char full[MAX_PATH], longer[MAX_PATH];
        // A result of MAX_PATH or more is the size that would have been needed, not a length, so
        // full is not usable then and the name is taken as given.
        DWORD n = GetFullPathNameA(name.c_str(), MAX_PATH, full, nullptr);
        if (!n || n >= MAX_PATH)
            lstrcpynA(full, name.c_str(), MAX_PATH);
        // GetLongPathNameA fails for a path that does not exist, for example one with a wildcard;
        // the full path is sent in that case.
        n = GetLongPathNameA(full, longer, MAX_PATH);
        list = engine_drag_append_file(list, n && n < MAX_PATH ? longer : full);
    }
    if (!list) {
        message_box(0, nullptr, load_res_string(303), MB_ICONEXCLAMATION);
        return false;
    }
    // Once posted, the list belongs to the receiving window, which frees it with DragFinish. Only
    // a failed post leaves it to be freed here.
    if (!PostMessageA(target, WM_DROPFILES, reinterpret_cast<WPARAM>(list), 0)) {
        GlobalFree(list);
        return false;
    }
    return true;
}

/**********************************************************************
 * track_list_drag
 *
 * The in-window drag: starts once the mouse leaves the double-click rectangle with the button
 * down; the target is the first window with WS_EX_ACCEPTFILES under the cursor (not ours).
 */
namespace {

HWND drop_target_at(POINT screen, HWND own_main)
{
    // The window under the cursor is often a child control that takes no files itself, so its
    // parents are tried in turn. Reaching a window of this program ends the search without a
    // target.
    for (HWND w = WindowFromPoint(screen); w; w = GetParent(w)) {
        if (w == own_main || GetAncestor(w, GA_ROOT) == own_main)
            return nullptr;
        if (GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_ACCEPTFILES)
            return w;
    }
    return nullptr;
}

int primary_button(void)
{
    // GetAsyncKeyState reports the physical buttons, so with swapped buttons the main one is
    // VK_RBUTTON.
    return GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
}

bool button_down(void)
{
    return (GetAsyncKeyState(primary_button()) & 0x8000) != 0;
}

/* The drag's cursors: the program's own when its resources hold them, else the system's. */
enum drag_cursor_kind { kNotAllowed, kSingle, kMultiple, kDragCursorCount };
HCURSOR drag_cursor(drag_cursor_kind kind)
{
    static const char *const names[] = {"DRPFIL_NOTALLOWED", "DRPFIL_SINGLE", "DRPFIL_MULTIPLE"};
    static const LPCSTR system[] = {IDC_NO, IDC_ARROW, IDC_SIZEALL};
    // names and system are indexed by drag_cursor_kind, so their order must follow the enum.
    HCURSOR c = LoadCursorA(g_coffer.instance, names[kind]);
    return c ? c : LoadCursorA(nullptr, system[kind]);
}

void dispatch_pending(void)
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

/* The selected entries extracted (the folder-only dialog) and joined to the folder; false when
 * the extract did not succeed. */
bool extracted_entry_names(HWND owner, std::vector<std::string> *names)
{
    bool show = g_options.prompt_drag != 0;
    if (GetKeyState(VK_SHIFT) & 0x8000)
        show = !show;
    // extract_command returns 0 on success and leaves the chosen folder and the use of paths in
    // g_extract, which the loop below reads. The loop also relies on the selection being the same
    // as during the extraction.
    if (extract_command(owner, show) != 0)
        return false;
    for (int item = g_list.next_selected(-1); item >= 0; item = g_list.next_selected(item)) {
        const ListEntry *e = g_list.entry_at(g_list.entry_index_of_item(item));
        char full[MAX_PATH];
        if (!e)
            continue;
        const char *stored = g_extract.use_paths ? e->path : e->name();
        // An entry whose stored name gives no acceptable path under the folder is logged and left
        // out; the others still go.
        if (safe_target_path(g_extract.folder, stored, full))
            names->push_back(full);
        else
            output_log_printf(load_res_string(21120), e->path);
    }
    return !names->empty();
}

}  // namespace

// track_list_drag reaches the cursor, the button and the mouse position only through these
// pointers. While g_drag_poll is null, its loops sleep 10 ms per turn instead.
HCURSOR (WINAPI *g_drag_set_cursor)(HCURSOR) = SetCursor;
void (*g_drag_poll)(void) = nullptr;
bool (*g_drag_button_down)(void) = button_down;
BOOL (WINAPI *g_drag_cursor_pos)(POINT *) = GetCursorPos;

// Returns 1 only when a drop list was posted. A plain click, a release over no target, a failed
// extraction and a failed post all give 0.
int track_list_drag(HWND, bool whole_archive, POINT press)
{
    HWND owner = g_coffer.main_window;
    if (!whole_archive && g_list.selected_count() == 0)
        return 0;
    // PtInRect leaves out the right and bottom edges, hence the + 1. With a width of 4 and a press
    // at x = 100 the rectangle runs from 98 to 103, so 98 to 102 still count as the click.
    RECT start = {press.x - GetSystemMetrics(SM_CXDOUBLECLK) / 2, press.y - GetSystemMetrics(SM_CYDOUBLECLK) / 2,
                  press.x + GetSystemMetrics(SM_CXDOUBLECLK) / 2 + 1, press.y + GetSystemMetrics(SM_CYDOUBLECLK) / 2 + 1};
    POINT pt;
    for (;;) {
        // Released inside the rectangle: it was a click, not a drag.
        if (!g_drag_button_down())
            return 0;
        g_drag_cursor_pos(&pt);
        if (!PtInRect(&start, pt))
            break;
        if (g_drag_poll)
            g_drag_poll();
        else
            Sleep(10);
    }
    drag_cursor_kind over = !whole_archive && g_list.selected_count() > 1 ? kMultiple : kSingle;
    HCURSOR cursors[kDragCursorCount];
    for (int k = 0; k < kDragCursorCount; k++)
        cursors[k] = drag_cursor(drag_cursor_kind(k));
    /* the drop goes where the cursor was last seen with the button down; set on every turn, as
     * no message loop runs to keep it */
    HWND target = nullptr;
    HCURSOR before = nullptr;
    bool first = true;
    while (g_drag_button_down()) {
        g_drag_cursor_pos(&pt);
        target = drop_target_at(pt, owner);
        HCURSOR previous = g_drag_set_cursor(cursors[target ? over : kNotAllowed]);
        // Only the first call returns the cursor from before the drag; later ones return the
        // drag's own. If the button is up before the first turn, first stays true and the cursor
        // is not touched.
        if (first)
            before = previous;
        first = false;
        if (g_drag_poll)
            g_drag_poll();
        else
            Sleep(10);
    }
    if (!first)
        g_drag_set_cursor(before);
    if (!target)
        return 0;
    LRESULT hit = SendMessageA(target, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
    POINT client = pt;
    ScreenToClient(target, &client);
    std::vector<std::string> names;
    // Entries are extracted only now, with a target known, so an abandoned drag writes no files.
    // The archive itself is already a file and goes by its path.
    if (whole_archive)
        names.push_back(g_current_archive.path);
    else if (!extracted_entry_names(owner, &names))
        return 0;
    HGLOBAL drop = engine_drag_create_files(&client, hit != HTCLIENT);
    for (const std::string &name : names)
        if (drop)
            drop = engine_drag_append_file(drop, name.c_str());
    if (!drop) {
        message_box(0, owner, load_res_string(303), MB_ICONEXCLAMATION);
        return 0;
    }
    // The tracking loops pump no messages of their own, so what is still queued is handled before
    // the drop is posted.
    dispatch_pending();
    if (!PostMessageA(target, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0)) {
        GlobalFree(drop);
        return 0;
    }
    return 1;
}

/**********************************************************************
 * ole_drag_out
 *
 * The selected entries as an OLE drag: extracted into the temporary folder when the target
 * first asks for their names.
 */
namespace {

// Starts empty: count() is 0 and extracted() is false until extract() has succeeded. name() does
// not check its index, and its pointer is good only while m_names is unchanged.
class SelectionProvider : public DragProvider {
public:
    int count(void) override { return int(m_names.size()); }
    bool extracted(void) override { return m_extracted; }
    bool extract(void) override
    {
        // Preset to true, so the extraction counts as failed unless extract_entries clears it.
        bool failed = true;
        const char *temp = g_coffer.temp_prefix;
        extract_entries(true, nullptr, temp, false, true, &failed);
        if (failed)
            return false;
        for (int item = g_list.next_selected(-1); item >= 0; item = g_list.next_selected(item)) {
            // The paths are built from name() and not from path, so they lie directly in the
            // temporary folder, without the entry's stored folders.
            const ListEntry *e = g_list.entry_at(g_list.entry_index_of_item(item));
            char full[MAX_PATH];
            if (e && safe_target_path(temp, e->name(), full))
                m_names.push_back(full);
        }
        m_extracted = !m_names.empty();
        return m_extracted;
    }
    const char *name(int index) override { return m_names[size_t(index)].c_str(); }
    void mark_used(void) override {}

private:
    std::vector<std::string> m_names;
    bool m_extracted = false;
};

bool drop_allowed_now(void)
{
    return g_coffer.busy_count == 0;
}

}  // namespace

bool ole_drag_out(HWND)
{
    if (g_list.selected_count() == 0)
        return false;
    SelectionProvider *provider = new SelectionProvider;
    // The provider is deleted here only if no data object was made; after that only the data
    // object is released.
    IDataObject *data = create_drag_data_object(provider);
    if (!data) {
        delete provider;
        return false;
    }
    IDropSource *source = create_drop_source(drop_allowed_now);
    if (!source) {
        data->Release();
        return false;
    }
    DWORD effect = 0;
    /* released over coffer32's own window the entries would be offered back to their archive */
    g_coffer.dragging_out = true;
    // DoDragDrop returns when the drag is over, so dragging_out is set for exactly that time.
    HRESULT hr = DoDragDrop(data, source, DROPEFFECT_COPY, &effect);
    g_coffer.dragging_out = false;
    // A drop counts only if the names were also extracted; a target that accepts it without asking
    // for them gives false. The provider is read before the data object is released.
    bool done = hr == DRAGDROP_S_DROP && provider->extracted();
    source->Release();
    data->Release();
    return done;
}

/**********************************************************************
 * ops_install_whole_archive_commands
 */
void ops_install_whole_archive_commands(void)
{
    // open_or_add_dropped calls checkout_allows without a null test, so this must run before the
    // first drop. new_archive, open_dialog and add_dropped, which this file also calls, are not
    // set here.
    g_ops.comment = comment_command;
    g_ops.checkout = checkout_command;
    g_ops.install = install_command;
    g_ops.checkout_allows = [] { return finish_pending_checkout(g_coffer.main_window); };
    g_ops.install_in_progress = install_running;
    g_ops.drop_message = [](HWND owner, UINT message, HDROP drop) {
        on_drop_files(owner, message, static_cast<HGLOBAL>(drop));
    };
    // The names come back as an ordinary WM_DROPFILES, so this returns before any of them is
    // opened, and several names including an archive bring up the question.
    g_ops.handed_over = [](HWND owner, const char *text) {
        NameNode *list = nullptr;
        parse_file_spec(text, &list);
        std::vector<std::string> all;
        for (NameNode *n = list; n; n = name_node_next(n))
            all.push_back(n->text);
        name_list_free(&list);
        if (!all.empty())
            post_names_as_drop(owner, all);
    };
    g_ops.add_list_file = [](const char *list_file) {
        // A null list has already been reported. on_drop_files frees the handle, as the message is
        // not WM_DROPFILES.
        if (HGLOBAL list = read_add_list_file(list_file))
            on_drop_files(g_coffer.main_window, kOwnDropAdd, list);
    };
    g_ops.list_drag = [](HWND list, bool whole_archive, POINT press) {
        if (!g_current_archive.type)
            return;
        /* entries go out through OLE (what file managers take) unless "OleDragDrop" is off */
        if (!whole_archive && settings_get_int("Coffer", "OleDragDrop", 1, kSettingsFile))
            ole_drag_out(list);
        else
            track_list_drag(list, whole_archive, press);
    };
    /* start-up names: several names, a folder or a file that is no archive go as a drop */
    g_ops.open_file = [](const char *text, bool at_startup) {
        // Outside start-up the text is one path and is not split into names.
        if (!at_startup)
            return open_archive_file(text, false);
        NameNode *list = nullptr;
        parse_file_spec(text, &list);
        int count = name_list_count(list);
        // Only the first name is looked at, since several go as a drop anyway. A single name that
        // does not exist is not a drop either: it goes to open_archive_file.
        DWORD attributes = list ? GetFileAttributesA(list->text) : INVALID_FILE_ATTRIBUTES;
        bool as_drop = count > 1 || (attributes != INVALID_FILE_ATTRIBUTES &&
                                     ((attributes & FILE_ATTRIBUTE_DIRECTORY) || !archive_type_from_name(list->text)));
        name_list_free(&list);
        if (!as_drop)
            return open_archive_file(text, true);
        open_startup_names(g_coffer.main_window, text);
        // The drop itself reports no result, so success is judged by whether an archive is open
        // afterwards.
        return g_current_archive.type != 0;
    };
}
