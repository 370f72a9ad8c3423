/* The favourite-folder search of the page "SETUP_WIZSEARCH": a quick search of the usual
 * download folders, or a walk of the hard disks that collects the folders holding archives and
 * those named "download" or "dnload". Each list keeps at most 200 folders; the walk dispatches
 * pending messages after every folder so that Close can stop it. */
#include "wizard_internal.h"

#include <cstdio>
#include <cstring>

#include "archiver/ops/ops.h"
#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/hooks/ops_hooks.h"
#include "resource_ids.h"
#include "archiver/core/settings/settings.h"

constexpr int kSearchListMax = 200;
constexpr int kSearchAddAllMax = 50;

static bool add_unique(std::vector<std::string> *list, const std::string &folder)
{
    if (int(list->size()) >= kSearchListMax)
        return false;
    for (const std::string &f : *list)
        if (!lstrcmpiA(f.c_str(), folder.c_str()))
            return false;
    list->push_back(folder);
    return true;
}

static bool folder_exists(const std::string &path)
{
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

/**********************************************************************
 * search_drive_roots
 *
 * "C:\" up to, not including, the drive of index `max_drive` (0 = A:), removable or fixed only.
 */
std::vector<std::string> search_drive_roots(int max_drive)
{
    std::vector<std::string> roots;
    for (int d = 2; d < max_drive && d < 26; d++) {
        char root[4] = {char('A' + d), ':', '\\', 0};
        UINT type = GetDriveTypeA(root);
        if (type == DRIVE_REMOVABLE || type == DRIVE_FIXED)
            roots.push_back(root);
    }
    return roots;
}

static std::vector<std::string> disk_roots(void)
{
    return search_drive_roots(settings_get_int("Coffer", "SearchMaxDrive", 26, kSettingsFile));
}
std::vector<std::string> (*g_search_disk_roots)(void) = disk_roots;

/* Names compared without case: whether `name` begins with `prefix`. */
static bool begins_with(const char *name, const char *prefix)
{
    size_t n = strlen(prefix);
    return strlen(name) >= n && !_strnicmp(name, prefix, n);
}

/**********************************************************************
 * search_walk_tree
 *
 * Depth first below `folder`; "cache*" folders are passed over anywhere, "recycled" only right
 * below a drive root (`at_root`). False when stopped.
 */
bool search_walk_tree(const std::string &folder, bool at_root, folder_search *s)
{
    if (s->stop && s->stop(s))
        return false;
    s->folders++;
    if (s->progress)
        s->progress(s, folder.c_str());
    std::string base = folder;
    if (base.back() != '\\')
        base += '\\';
    bool has_archive = false;
    std::vector<std::string> subfolders;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((base + "*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            const char *name = fd.cFileName;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                if (!strcmp(name, ".") || !strcmp(name, ".."))
                    continue;
                if (begins_with(name, "cache") || (at_root && !lstrcmpiA(name, "recycled")))
                    continue;
                subfolders.push_back(name);
            } else if (!has_archive && filter_matches(s->pattern.c_str(), name)) {
                has_archive = true;
            }
        } while (FindNextFileA(h, &fd));
        FindClose(h);
    }
    std::string self = folder.size() > 3 && folder.back() == '\\' ? folder.substr(0, folder.size() - 1) : folder;
    const char *last = strrchr(self.c_str(), '\\');
    last = last ? last + 1 : self.c_str();
    if (!lstrcmpiA(last, "download") || !lstrcmpiA(last, "dnload"))
        add_unique(&s->likely, self);
    if (has_archive) {
        s->archive_folders_seen++;
        add_unique(&s->archive_folders, self);
        if (s->files)
            find_archives_in_folder(self.c_str(), s->pattern.c_str(), s->files);
    }
    for (const std::string &sub : subfolders)
        if (!search_walk_tree(base + sub, false, s))
            return false;
    return true;
}

static std::vector<std::string> all_drive_roots(void)
{
    return search_drive_roots(26);
}
std::vector<std::string> (*g_search_quick_roots)(void) = all_drive_roots;
const char *g_cserve_ini = "cserve.ini";

/**********************************************************************
 * search_quick_folders
 *
 * "c:\download", CompuServe's download folder from cserve.ini, then on each drive C: to Z:
 * (removable or fixed) the download folders of the usual mail and online-service programs,
 * those that exist.
 */
void search_quick_folders(folder_search *s)
{
    if (folder_exists("c:\\download"))
        add_unique(&s->likely, "C:\\download");
    char cserve[MAX_PATH] = "";
    GetPrivateProfileStringA("General", "cserve", "", cserve, sizeof cserve, g_cserve_ini);
    if (cserve[0]) {
        std::string path = cserve;
        if (path.back() != '\\')
            path += '\\';
        path += "download";
        if (folder_exists(path))
            add_unique(&s->likely, path);
    }
    static const char *const kLikely[] = {"cserve\\download", "tapcis\\download", "aol\\download",
                                          "prodigy\\download", "eudora\\attach"};
    for (const std::string &root : g_search_quick_roots())
        for (const char *sub : kLikely)
            if (folder_exists(root + sub))
                add_unique(&s->likely, root + sub);
}

/* The choice when the search found more than 50 archive folders: 3802 the download folders
 * only (preselected), 3803 also the archive folders. */
static const folder_search *s_result;
static INT_PTR CALLBACK many_folders_proc(HWND dialog, UINT msg, WPARAM wp, LPARAM)
{
    const folder_search &s = *s_result;
    const int likely = int(s.likely.size());
    const int archives = int(s.archive_folders.size());
    switch (msg) {
    case WM_INITDIALOG: {
        char text[1200], part[400];
        snprintf(text, sizeof text, load_res_string(685), likely, s.archive_folders_seen,
                 wizard_current_filter().name.c_str());
        if (likely + s.archive_folders_seen > kSearchListMax)
            lstrcatA(text, load_res_string(686));
        SetDlgItemTextA(dialog, IDC_WIZ_MANY_TEXT, text);
        snprintf(part, sizeof part, load_res_string(687), likely);
        SetDlgItemTextA(dialog, IDC_WIZ_MANY_LIKELY, part);
        const bool all = likely + archives <= kSearchListMax;
        snprintf(part, sizeof part, load_res_string(all ? 688 : 689), all ? archives : kSearchListMax - likely);
        SetDlgItemTextA(dialog, IDC_WIZ_MANY_ALL, part);
        CheckRadioButton(dialog, IDC_WIZ_MANY_LIKELY, IDC_WIZ_MANY_ALL, IDC_WIZ_MANY_LIKELY);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) {
            const bool also_archives = IsDlgButtonChecked(dialog, IDC_WIZ_MANY_ALL) == BST_CHECKED;
            EndDialog(dialog, LOWORD(wp) == IDCANCEL ? 0 : also_archives ? 2 : 1);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

/**********************************************************************
 * search_store_favourites
 *
 * The likely folders and the archive folders when there are at most 50 of them; with more,
 * dialog 3800 asks whether the archive folders go too (the list stays within 200). Marks the
 * search done whatever the answer.
 */
void search_store_favourites(HWND owner, const folder_search &s)
{
    wizard_load_options();
    retlist_clear(&g_wiz_options.favourites);
    auto add = [](const std::string &folder) {
        char normal[MAX_PATH];
        normalize_favourite_folder(folder.c_str(), normal);
        if (g_wiz_options.favourites.count < kFavouriteCapacity && !is_favourite_folder(normal))
            retlist_add(&g_wiz_options.favourites, normal, int(strlen(normal)), false);
    };
    int choice = 2;
    if (s.archive_folders_seen > kSearchAddAllMax) {
        s_result = &s;
        choice = int(run_dialog(g_coffer.instance, IDD_WIZ_MANY_FOLDERS, owner, many_folders_proc));
    }
    if (choice >= 1)
        for (const std::string &f : s.likely)
            add(f);
    if (choice == 2)
        for (const std::string &f : s.archive_folders)
            add(f);
    g_wiz_options.changed = true;
    wizard_save_options();
    settings_write_int("WIZARD", "WizSearchDone", 1, kSettingsFile);
    g_found.current = false;
}

static bool s_searching;
static bool s_stop_asked;
static HWND s_progress_window;

static bool search_stop(folder_search *)
{
    pump_messages_during_operation(nullptr, 0);
    return s_stop_asked || !IsWindow(s_progress_window);
}

static void search_progress(folder_search *s, const char *folder)
{
    char text[MAX_PATH + 64];
    snprintf(text, sizeof text, load_res_string(9029), s->folders);
    SetDlgItemTextA(s_progress_window, IDC_WIZ_SEARCH_COUNT, text);
    snprintf(text, sizeof text, load_res_string(9027), folder);
    SetDlgItemTextA(s_progress_window, IDC_WIZ_SEARCH_FOLDER, text);
}

bool favourite_search_running(void)
{
    return s_searching;
}

void favourite_search_ask_stop(HWND owner)
{
    if (message_box(0, owner, load_res_string(9028), MB_YESNO | MB_ICONQUESTION) == IDYES)
        s_stop_asked = true;
}

/**********************************************************************
 * favourite_search_run
 *
 * The section "WIZDIR" goes first; the quick folders, then with `full` every hard disk up to
 * SearchMaxDrive. Pending messages are dispatched after every folder.
 */
bool favourite_search_run(HWND window, bool full, folder_search *s)
{
    s->stop = search_stop;
    s->progress = search_progress;
    settings_write_string("WIZDIR", nullptr, nullptr, kSettingsFile);
    s_searching = true;
    s_stop_asked = false;
    s_progress_window = window;
    search_quick_folders(s);
    bool completed = true;
    if (full)
        for (const std::string &root : g_search_disk_roots())
            if (!(completed = search_walk_tree(root, true, s)))
                break;
    s_searching = false;
    s_progress_window = nullptr;
    return completed;
}

/**********************************************************************
 * wizsearch_page_proc
 */
BOOL wizsearch_page_proc(HWND frame, UINT msg, WPARAM wp, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        wizard_set_bold_font(frame, IDC_WIZ_GENERIC_HEADING);
        CheckRadioButton(frame, IDC_WIZ_SEARCH_FULL, IDC_WIZ_SEARCH_QUICK, IDC_WIZ_SEARCH_FULL);
        EnableWindow(GetDlgItem(frame, IDC_WIZ_BACK), FALSE);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDC_WIZ_NEXT: {
            if (s_searching)
                return TRUE;
            folder_search s;
            s.pattern = wizard_current_filter().patterns;
            const bool full = IsDlgButtonChecked(frame, IDC_WIZ_SEARCH_FULL) == BST_CHECKED;
            HWND close = GetDlgItem(frame, IDC_WIZ_CLOSE);
            SetPropA(close, kCancelProperty, reinterpret_cast<HANDLE>(1));
            for (int id : {IDC_WIZ_NEXT, IDC_WIZ_SEARCH_FULL, IDC_WIZ_SEARCH_QUICK})
                EnableWindow(GetDlgItem(frame, id), FALSE);
            const bool completed = favourite_search_run(frame, full, &s);
            if (!IsWindow(frame))
                return TRUE;
            RemovePropA(close, kCancelProperty);
            if (!completed) {
                wizard_load_page("SETUP_WIZSEARCH", wizsearch_page_proc);
                return TRUE;
            }
            search_store_favourites(frame, s);
            /* in setup the count of favourite folders comes next, in the wizard the list */
            if (g_wizard.setup_mode)
                wizard_load_page("WIZ_GENERIC", setup_favourites_count_page_proc);
            else
                wizard_load_page("WIZ_GETFILE", getfile_page_proc);
            return TRUE;
        }
        case IDC_WIZ_CLOSE:
        case IDCANCEL:
            if (s_searching) {
                favourite_search_ask_stop(frame);
                return TRUE;
            }
            break;
        }
        break;
    case WM_WIZ_F1:
        show_help(frame, HELP_CONTEXT, 211);
        return TRUE;
    }
    return FALSE;
}
