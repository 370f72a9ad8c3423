/* CheckOut: every entry of the open archive extracted into a folder of its own, with a Program
 * Manager group of icons for its programs and documents. The folder is emptied first, so what
 * may be named is checked on its canonical long form: never a root, and never a folder that is
 * or holds the Windows, system, temporary, program or current folder. */
#include <windows.h>
#include <commctrl.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/common/services.h"
#include "archiver/core/hooks/ops_hooks.h"
#include "archiver/core/list/list_view.h"
#include "archiver/core/paths/paths.h"
#include "archiver/core/settings/options.h"
#include "archiver/ops/progman/progman.h"
#include "common/extract_path.h"
#include "ops.h"
#include "whole_archive.h"

namespace {

// Runs a CheckOut from start to finish and can undo it later. checkout_command first settles the
// previous CheckOut, then fills a request with defaults and lets the dialog validate and overwrite
// it. Only then does it empty or create the folder, extract into it and send Program Manager a
// command list built from the files found on disk. The folder and group are kept in s_pending, so
// finish_pending_checkout can offer to remove them later. The folder must pass
// checkout_folder_acceptable before anything is deleted, and the deletions use the canonical path
// that check returned.
constexpr int kDialog = 2100;
constexpr int kFolder = 2101, kScan = 2103, kGroup = 2104, kMaximum = 2105, kOnlyPrograms = 2106;

// Carries values into the dialog and back out: default_request fills it, init_dialog shows it, and
// accept_dialog overwrites it only after its checks have passed.
struct checkout_request {
    char folder[MAX_PATH];
    char group[MAX_PATH];
    // From 1 to 50 once accept_dialog has returned true.
    int icon_max;
    bool only_programs;
    bool scan;
};

// The one CheckOut that can still be undone. There is room for a single record, so the old one
// must be settled before a new one is stored.
struct pending_checkout {
    bool set = false;
    std::string folder, group;
};
pending_checkout s_pending;

// Maps an upper-case extension without its dot to the class that checkout_entry_class found, which
// saves repeated registry and WIN.INI lookups.
std::map<std::string, int> s_classes;

std::string upper(std::string s)
{
    // The cast matters for characters above 127: a negative char passed to toupper is undefined
    // behaviour.
    for (char &c : s)
        c = char(toupper(static_cast<unsigned char>(c)));
    return s;
}

/* The text after the last '.', empty when a separator comes first. */
std::string extension_of(const std::string &name)
{
    // Searching for dot and separators together finds whichever comes last: "dir.old\readme" stops
    // at the backslash and gives "", while "a.tar.gz" gives "gz".
    size_t dot = name.find_last_of(".\\/");
    if (dot == std::string::npos || name[dot] != '.')
        return std::string();
    return name.substr(dot + 1);
}

/* The registry's open command of an extension ("" when none). */
std::string association_command(const std::string &extension)
{
    // Two steps: the default value of ".ext" names a class, and the open command is then read from
    // under that class.
    char cls[MAX_PATH] = "";
    LONG size = sizeof cls;
    if (RegQueryValueA(HKEY_CLASSES_ROOT, ("." + extension).c_str(), cls, &size) != ERROR_SUCCESS || !cls[0])
        return std::string();
    char command[1024] = "";
    // The first query replaced size with the length of the class name, so the full capacity has to
    // be set again.
    size = sizeof command;
    if (RegQueryValueA(HKEY_CLASSES_ROOT, (std::string(cls) + "\\shell\\open\\command").c_str(), command, &size) !=
        ERROR_SUCCESS)
        return std::string();
    return command;
}

/* WIN.INI's [Extensions] line: "program ^.ext" ("" when none). */
std::string win_ini_command(const std::string &extension)
{
    char text[MAX_PATH] = "";
    GetProfileStringA("Extensions", extension.c_str(), "", text, sizeof text);
    return text;
}

/* A path that a DDE argument can carry: the short form when the long one holds a blank. */
std::string carried_path(const std::string &path)
{
    if (path.find(' ') == std::string::npos)
        return path;
    char shorter[MAX_PATH];
    DWORD n = GetShortPathNameA(path.c_str(), shorter, sizeof shorter);
    // On success n is the length without the terminator; a larger value means the buffer was too
    // small. In that case, or when no short form can be had, the long path is returned with its
    // blanks.
    if (n && n < sizeof shorter)
        return shorter;
    return path;
}

/* The program part of a command line (quoted or up to the first blank). */
std::string program_of_command(const std::string &command)
{
    if (!command.empty() && command[0] == '"') {
        size_t end = command.find('"', 1);
        // For "C:\My Apps\ed.exe" %1 with its quotes, this returns C:\My Apps\ed.exe without them;
        // with no closing quote, everything after the first one is taken.
        return command.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    }
    return command.substr(0, command.find(' '));
}

/* A document's command: "%1" replaced by the file, else the file appended; "/ni " after this
 * program's own name. */
std::string document_command(std::string command, const std::string &file)
{
    std::string program = program_of_command(command);
    if (lstrcmpiA(file_name_part(program.c_str()), g_program_file) == 0) {
        // program has lost its quotes, so a quoted command needs two more characters to land
        // behind the closing quote. The switch then stands between the program and its arguments.
        size_t after = command[0] == '"' ? program.size() + 2 : program.size();
        command.insert(after, " /ni");
    }
    // Only the first "%1" is replaced, and quotes around it stay. "ed.exe %1" with C:\A.TXT
    // becomes "ed.exe C:\A.TXT"; plain "ed.exe" gives the same result through the append.
    size_t mark = command.find("%1");
    if (mark != std::string::npos)
        command.replace(mark, 2, file);
    else
        command += " " + file;
    return command;
}

// An entry counts as a folder when its path ends in either kind of slash; an empty path is treated
// the same way, so it never gets an icon.
bool is_folder_entry(const ListEntry *e)
{
    size_t n = strlen(e->path);
    return n == 0 || e->path[n - 1] == '\\' || e->path[n - 1] == '/';
}

/* The system's folders that a CheckOut folder may neither be nor hold, canonical. */
std::vector<std::string> protected_folders(void)
{
    // The paths are collected as the system or the globals give them; checkout_folder_acceptable
    // puts each through canonical_folder before comparing. A query that fails adds nothing.
    std::vector<std::string> out;
    char buffer[MAX_PATH];
    if (GetWindowsDirectoryA(buffer, MAX_PATH))
        out.push_back(buffer);
    if (GetSystemDirectoryA(buffer, MAX_PATH))
        out.push_back(buffer);
    if (GetTempPathA(MAX_PATH, buffer))
        out.push_back(buffer);
    if (g_coffer.temp_prefix[0])
        out.push_back(g_coffer.temp_prefix);
    if (g_program_folder[0])
        out.push_back(g_program_folder);
    if (GetCurrentDirectoryA(MAX_PATH, buffer))
        out.push_back(buffer);
    return out;
}

/* Full, long, without a trailing separator (a root keeps its own). */
bool canonical_folder(const char *path, std::string &out)
{
    char full[MAX_PATH], longer[MAX_PATH];
    DWORD n = GetFullPathNameA(path, MAX_PATH, full, nullptr);
    if (!n || n >= MAX_PATH)
        return false;
    /* the existing part in its long form, the rest as typed */
    std::string head = full, tail;
    // GetLongPathNameA works only on paths that exist, so missing parts are moved from head to
    // tail until it succeeds. If only C:\PROGRA~1 exists, C:\PROGRA~1\New\Sub loses "\Sub", then
    // "\New", and becomes C:\Program Files\New\Sub. Without this, a short name could hide that two
    // paths are the same folder.
    while (!head.empty()) {
        DWORD m = GetLongPathNameA(head.c_str(), longer, MAX_PATH);
        if (m && m < MAX_PATH) {
            head = longer;
            break;
        }
        size_t cut = head.find_last_of('\\');
        if (cut == std::string::npos || cut < 3)
            break;
        tail = head.substr(cut) + tail;
        head.resize(cut);
    }
    out = head + tail;
    // Stopping at three characters keeps "C:\" whole, since "C:" alone means the current folder of
    // that drive.
    while (out.size() > 3 && out.back() == '\\')
        out.pop_back();
    return true;
}

/* a == b or a lies inside b (case ignored). */
bool within(const std::string &a, const std::string &b)
{
    if (a.size() < b.size() || CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a.c_str(), int(b.size()), b.c_str(),
                                               int(b.size())) != CSTR_EQUAL)
        return false;
    // A matching prefix is not enough, because it must end at a folder boundary: C:\WinTools
    // starts with C:\Win but does not lie inside it. The last test covers a b such as "C:\", which
    // already ends in the separator.
    return a.size() == b.size() || a[b.size()] == '\\' || b.back() == '\\';
}

// Expects the output of canonical_folder: a share with a trailing backslash would have one
// separator more and no longer count as a root.
bool is_root(const std::string &folder)
{
    if (folder.size() <= 3 && folder.size() >= 2 && folder[1] == ':')
        return true;
    if (folder.compare(0, 2, "\\\\") == 0) {   /* \\server\share is the root of a UNC path */
        size_t server = folder.find('\\', 2);
        return server == std::string::npos || folder.find('\\', server + 1) == std::string::npos;
    }
    return false;
}

// The contents go first because RemoveDirectoryA removes only an empty folder; if something inside
// could not be deleted, the folder stays.
void delete_tree(const std::string &folder)
{
    delete_folder_contents(folder.c_str());
    RemoveDirectoryA(folder.c_str());
}

void init_dialog(HWND dialog, const checkout_request *rq)
{
    SetPropA(dialog, kDialogTemplateProperty, reinterpret_cast<HANDLE>(UINT_PTR(kDialog)));
    // These limits apply to what the user types, not to text set by the program, so accept_dialog
    // still has to test the length.
    SendDlgItemMessageA(dialog, kFolder, EM_LIMITTEXT, 241, 0);
    SendDlgItemMessageA(dialog, kGroup, EM_LIMITTEXT, 238, 0);
    SendDlgItemMessageA(dialog, kMaximum, EM_LIMITTEXT, 2, 0);
    SetDlgItemTextA(dialog, kFolder, rq->folder);
    SetDlgItemTextA(dialog, kGroup, rq->group);
    SetDlgItemInt(dialog, kMaximum, UINT(rq->icon_max), FALSE);
    CheckDlgButton(dialog, kOnlyPrograms, rq->only_programs ? BST_CHECKED : BST_UNCHECKED);
    // Without a configured scanner the box is both cleared and disabled, so accept_dialog reads
    // the scan choice as false.
    bool scanner = g_ops.scanner_configured();
    CheckDlgButton(dialog, kScan, scanner && rq->scan ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(GetDlgItem(dialog, kScan), scanner);
}

/* OK's checks; false keeps the dialog (the message shown). */
bool accept_dialog(HWND dialog, checkout_request *rq)
{
    BOOL ok = FALSE;
    int maximum = int(GetDlgItemInt(dialog, kMaximum, &ok, FALSE));
    // ok is FALSE for an empty field or one that is not a number, which keeps that case apart from
    // a typed 0; both are refused.
    if (!ok || maximum < 1 || maximum > 50) {
        message_box(0, dialog, load_res_string(391), MB_ICONEXCLAMATION);
        SetFocus(GetDlgItem(dialog, kMaximum));
        return false;
    }
    char typed[MAX_PATH] = "", canonical[MAX_PATH];
    GetDlgItemTextA(dialog, kFolder, typed, sizeof typed);
    size_t length = strlen(typed);
    // Relative forms such as "out" or "C:out" are refused here, because canonical_folder would
    // quietly resolve them against a current folder.
    bool qualified = (length >= 3 && isalpha(static_cast<unsigned char>(typed[0])) && typed[1] == ':' &&
                      typed[2] == '\\') || is_unc_path(typed);
    // The field is read into 260 bytes, so longer text arrives cut to 259 characters. That is
    // still above 256, and the cut path is refused instead of being used.
    if (length < 4 || length > 256 || !qualified || !checkout_folder_acceptable(typed, canonical)) {
        message_box(0, dialog, load_res_string(417), MB_ICONEXCLAMATION);
        SetFocus(GetDlgItem(dialog, kFolder));
        return false;
    }
    char group[MAX_PATH] = "";
    GetDlgItemTextA(dialog, kGroup, group, sizeof group);
    std::string warnings;
    char text[800];
    // An existing folder or group is allowed but needs the user's consent, since checkout_command
    // empties the folder and the command list begins with DeleteGroup. Both warnings are joined
    // into one question.
    DWORD attributes = GetFileAttributesA(canonical);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        snprintf(text, sizeof text, load_res_string(544), canonical);
        warnings += text;
    }
    if (group[0] && progman_group_exists(group)) {
        snprintf(text, sizeof text, load_res_string(545), group);
        warnings += (warnings.empty() ? "" : "\n\n") + std::string(text);
    }
    if (!warnings.empty()) {
        warnings += "\n\n" + std::string(load_res_string(546));
        if (message_box(0, dialog, warnings.c_str(), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
            return false;
    }
    // The canonical path is stored, not the typed one, so that later deletions act on exactly the
    // path that was checked. Until this point the request is unchanged.
    lstrcpynA(rq->folder, canonical, MAX_PATH);
    lstrcpynA(rq->group, group, MAX_PATH);
    rq->icon_max = maximum;
    rq->only_programs = IsDlgButtonChecked(dialog, kOnlyPrograms) == BST_CHECKED;
    rq->scan = IsDlgButtonChecked(dialog, kScan) == BST_CHECKED;
    return true;
}

INT_PTR CALLBACK checkout_proc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_INITDIALOG:
        // Keeps the request pointer for the later IDOK message. It points into checkout_command's
        // stack frame, which outlives the dialog because DialogBoxParamA returns only after the
        // dialog has ended.
        SetPropA(dialog, "CheckOut", reinterpret_cast<HANDLE>(lp));
        init_dialog(dialog, reinterpret_cast<checkout_request *>(lp));
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDOK:
            if (accept_dialog(dialog, static_cast<checkout_request *>(GetPropA(dialog, "CheckOut"))))
                EndDialog(dialog, IDOK);
            return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        case IDHELP: show_help(dialog, HELP_CONTEXT, 118); return TRUE;
        }
        break;
    case WM_DESTROY:
        // Properties set on a window have to be removed before it is gone; these two match the
        // ones set during WM_INITDIALOG.
        RemovePropA(dialog, "CheckOut");
        RemovePropA(dialog, kDialogTemplateProperty);
        break;
    }
    return FALSE;
}

// Proposes a folder named after the archive without its last extension: backup.old.zip with the
// base C:\Work gives C:\Work\backup.old and the group backup.old. These are only suggestions;
// accept_dialog does the checking.
void default_request(checkout_request *rq)
{
    char base[MAX_PATH];
    lstrcpynA(base, file_name_part(g_current_archive.path), MAX_PATH);
    if (char *dot = strrchr(base, '.'))
        *dot = '\0';
    char folder[MAX_PATH] = "";
    // The configured base wins. Otherwise an archive on a removable drive is directed to the
    // temporary folder, and any other to the current folder.
    if (g_folders.check_out_base[0])
        lstrcpynA(folder, g_folders.check_out_base, MAX_PATH);
    else if (is_removable_drive(g_current_archive.path, 0))
        lstrcpynA(folder, g_coffer.temp_prefix, MAX_PATH);
    else
        get_current_folder(folder);
    add_trailing_backslash(folder);
    snprintf(rq->folder, MAX_PATH, "%s%s", folder, base);
    lstrcpynA(rq->group, base, MAX_PATH);
    // A stored 0 means no choice yet and becomes 50, the highest value accept_dialog takes.
    rq->icon_max = g_options.check_out_max ? g_options.check_out_max : 50;
    rq->only_programs = g_settings.check_out_icon_only != 0;
    rq->scan = g_options.check_out_scan != 0;
}

}  // namespace

// Turns an entry name from the archive into a full path under folder. out must hold MAX_PATH
// characters and is written only on success; a path that is too long is refused, because lstrcpynA
// would silently cut it to a different name.
bool safe_target_path(const char *folder, const char *entry_name, char *out)
{
    std::string relative, full;
    if (!extract_path::sanitize_entry_name(entry_name, relative) || !extract_path::join_under(folder, relative, full) ||
        full.size() >= MAX_PATH)
        return false;
    lstrcpynA(out, full.c_str(), MAX_PATH);
    return true;
}

// canonical must hold MAX_PATH characters and is written only when the result is true.
bool checkout_folder_acceptable(const char *folder, char *canonical)
{
    std::string c;
    if (!canonical_folder(folder, c) || is_root(c))
        return false;
    for (const std::string &p : protected_folders()) {
        std::string cp;
        // The test asks whether the protected folder lies in the candidate, not the reverse. With
        // the program in D:\Tools\Arc, both D:\Tools and D:\Tools\Arc are refused, but
        // D:\Tools\Arc\Out passes this test. The default under the temporary folder depends on
        // that.
        if (canonical_folder(p.c_str(), cp) && within(cp, c))
            return false;
    }
    lstrcpynA(canonical, c.c_str(), MAX_PATH);
    return true;
}

// A cached class is not looked up again, so a changed file association goes unnoticed until this
// is called or the cache fills up.
void checkout_forget_classes(void)
{
    s_classes.clear();
}

// Returns 2 for a program, 1 for a document with an open command in the registry or WIN.INI, and 3
// for anything else. Names with no extension, or one longer than 8 characters, give 3 without a
// lookup.
int checkout_entry_class(const char *entry_name)
{
    std::string extension = extension_of(entry_name);
    if (extension.empty() || extension.size() > 8)
        return 3;
    std::string key = upper(extension);
    auto found = s_classes.find(key);
    if (found != s_classes.end())
        return found->second;
    int cls = 3;
    if (key == "EXE" || key == "COM" || key == "PIF" || key == "BAT")
        cls = 2;
    else if (!association_command(extension).empty() || !win_ini_command(extension).empty())
        cls = 1;
    // Bounds the cache by dropping it whole: the 101st different extension clears it and is then
    // stored as the only entry.
    if (s_classes.size() >= 100)
        s_classes.clear();
    s_classes[key] = cls;
    return cls;
}

// Builds the commands without sending them, in the order DeleteGroup, CreateGroup, one AddItem per
// icon, ShowGroup. checkout_command relies on DeleteGroup being first. If the group name cannot be
// put into a command, the list comes back empty and *icons is 0.
std::vector<std::string> checkout_group_commands(const std::string &group, const std::string &folder,
                                                 const std::vector<checkout_entry> &entries, int icon_max,
                                                 bool only_programs_and_documents, int *icons)
{
    std::vector<std::string> commands;
    std::string command;
    *icons = 0;
    if (!progman_build_command("DeleteGroup", {group}, command)) {
        output_log_printf(load_res_string(21120), group.c_str());
        return commands;
    }
    commands.push_back(command);
    progman_build_command("CreateGroup", {group}, command);
    commands.push_back(command);
    for (const checkout_entry &entry : entries) {
        // The limit counts icons made, not entries seen, so skipped entries do not use it up.
        if (*icons >= icon_max)
            break;
        char file[MAX_PATH];
        if (!safe_target_path(folder.c_str(), entry.path.c_str(), file)) {
            output_log_printf(load_res_string(21120), entry.path.c_str());
            continue;
        }
        // An icon is made only for a file that is really on disk; one that is absent after
        // extraction is logged and passed over.
        if (GetFileAttributesA(file) == INVALID_FILE_ATTRIBUTES) {
            output_log_printf(load_res_string(314), file);
            continue;
        }
        const std::string name = file_name_part(file);
        const std::string extension = upper(extension_of(name));
        int cls = checkout_entry_class(name.c_str());
        std::string item;
        if (cls == 2) {
            item = carried_path(file);
        } else if (cls == 1) {
            // Uses the same order as checkout_entry_class, registry before WIN.INI. From an ini
            // line such as "ed.exe ^.txt" only "ed.exe" is kept, and document_command then appends
            // the file.
            std::string open = association_command(extension_of(name));
            if (open.empty()) {
                std::string ini = win_ini_command(extension_of(name));
                open = ini.substr(0, ini.find(' '));
            }
            item = document_command(open, carried_path(file));
        } else if (only_programs_and_documents && extension != "DIZ") {
            continue;
        } else if (!name.empty() && name.back() == '_') {
            // A file whose name ends in an underscore, such as SETUP.EX_, is opened with this
            // program instead of the viewer.
            item = carried_path(std::string(g_program_folder) + g_program_file) + " " + carried_path(file);
        } else {
            const char *viewer = g_settings.viewer[0] ? g_settings.viewer : "notepad.exe";
            item = carried_path(viewer) + " " + carried_path(file);
        }
        if (!progman_build_command("AddItem", {item, name}, command)) {
            output_log_printf(load_res_string(21120), entry.path.c_str());
            continue;
        }
        commands.push_back(command);
        ++*icons;
    }
    progman_build_command("ShowGroup", {group}, command, ",1");
    commands.push_back(command);
    return commands;
}

const char *pending_checkout_folder(void)
{
    // The pointer belongs to s_pending and must not be kept across finish_pending_checkout or a
    // new CheckOut, which change that string.
    return s_pending.set ? s_pending.folder.c_str() : "";
}

// Returns false only when the user cancels, and the caller must then stop. Yes deletes the folder
// and the group; No leaves both in place. Either answer clears the record, so the question is not
// asked again.
bool finish_pending_checkout(HWND owner)
{
    if (!s_pending.set)
        return true;
    char text[900];
    snprintf(text, sizeof text, load_res_string(302), s_pending.folder.c_str(), s_pending.group.c_str());
    int answer = message_box(0, owner, text, MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL)
        return false;
    if (answer == IDYES) {
        delete_tree(s_pending.folder);
        std::string command;
        if (!s_pending.group.empty() && progman_build_command("DeleteGroup", {s_pending.group}, command))
            progman_group_operation(2, progman_setup(), {command});
    }
    s_pending = pending_checkout();
    return true;
}

/**********************************************************************
 * checkout_command
 */
void checkout_command(HWND owner)
{
    if (!g_current_archive.type || g_current_archive.listing)
        return;
    if (!finish_pending_checkout(owner))
        return;
    checkout_request rq = {};
    default_request(&rq);
    if (DialogBoxParamA(g_coffer.instance, MAKEINTRESOURCEA(kDialog), owner, checkout_proc,
                        reinterpret_cast<LPARAM>(&rq)) != IDOK)
        return;
    // Saved as defaults for the next dialog, even if the extraction below fails. The cast loses
    // nothing, as the value is at most 50.
    g_options.check_out_max = uint16_t(rq.icon_max);
    g_settings.check_out_icon_only = rq.only_programs;

    /* an emptied, fresh folder */
    DWORD attributes = GetFileAttributesA(rq.folder);
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        message_box_printf(0, owner, MB_ICONEXCLAMATION, load_res_string(473), rq.folder);
        return;
    }
    // CreateDirectoryA makes only the last level of a path, so a missing parent folder ends in the
    // error message below.
    if (attributes != INVALID_FILE_ATTRIBUTES)
        delete_folder_contents(rq.folder);
    else if (!CreateDirectoryA(rq.folder, nullptr)) {
        message_box_printf(0, owner, MB_ICONEXCLAMATION, load_res_string(437), rq.folder);
        return;
    }

    // A failed extraction removes the folder along with whatever was already unpacked, and no
    // pending record is made.
    if (!extract_all_entries(rq.folder, true)) {
        delete_tree(rq.folder);
        return;
    }
    // From here on pending_checkout_folder reports this folder. The record is set before the scan
    // and the icons, so the files can be removed later whatever happens in those steps.
    s_pending.set = true;
    s_pending.folder = rq.folder;
    s_pending.group = rq.group;
    if (rq.scan && g_ops.scanner_configured())
        g_ops.virus_scan(owner);

    std::vector<checkout_entry> entries;
    for (int i = 0; i < g_list.entry_count(); i++) {
        const ListEntry *e = g_list.entry_at(i);
        if (e && !is_folder_entry(e))
            entries.push_back({e->path});
    }
    if (g_coffer.hooks.set_status_text)
        g_coffer.hooks.set_status_text(load_res_string(443));
    int icons = 0;
    std::vector<std::string> commands =
        checkout_group_commands(rq.group, rq.folder, entries, rq.icon_max, rq.only_programs, &icons);
    // Cutting the list to one command leaves just DeleteGroup, so an older group of the same name
    // is removed and no new one is created.
    if (icons == 0 && rq.only_programs) {
        /* an empty group is not left behind */
        commands.resize(commands.empty() ? 0 : 1);
    }
    if (!commands.empty())
        progman_group_operation(2, progman_setup(), commands);
    if (icons == 0 && rq.only_programs) {
        // With no group created, finish_pending_checkout must find the name empty, so that it
        // deletes only the folder.
        s_pending.group.clear();
        message_box(0, owner, load_res_string(466), MB_ICONINFORMATION);
    }
    if (g_coffer.hooks.set_status_text)
        g_coffer.hooks.set_status_text("");
}
