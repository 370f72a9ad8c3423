/* The File menu's commands on the archive file itself: Copy (87), Move (85), Rename (88) and
 * Delete (89). On the new shell the shell's file operations do the work; otherwise the file is
 * copied or moved here. Either way another spelling of the archive's own name (short form, case,
 * ".\", a second drive letter for the same folder) is recognised as the same file and refused,
 * and an existing target is replaced only once the new copy is whole. A pending CheckOut is
 * finished first (302). */
#include "ops.h"

#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/hooks/ops_hooks.h"
#include "archiver/core/paths/paths.h"
#include "resource_ids.h"

namespace {

void status_text(const char *text)
{
    if (g_coffer.hooks.set_status_text)
        g_coffer.hooks.set_status_text(text);
}

/* The full, long form of a path; for a name that does not exist (yet), its folder's long form
 * and the name as given. */
std::string canonical_path(const char *path)
{
    char full[MAX_PATH * 2];
    DWORD n = GetFullPathNameA(path, sizeof full, full, nullptr);
    if (!n || n >= sizeof full)
        return path;
    char longer[MAX_PATH * 2];
    n = GetLongPathNameA(full, longer, sizeof longer);
    if (n && n < sizeof longer)
        return longer;
    std::string text = full;
    size_t cut = text.find_last_of('\\');
    if (cut == std::string::npos)
        return text;
    std::string folder = text.substr(0, cut == 2 ? 3 : cut);
    n = GetLongPathNameA(folder.c_str(), longer, sizeof longer);
    if (n && n < sizeof longer) {
        std::string joined = longer;
        if (joined.back() != '\\')
            joined += '\\';
        return joined + text.substr(cut + 1);
    }
    return text;
}

struct file_identity {
    DWORD serial, index_high, index_low;
    FILETIME written;
    DWORD size_high, size_low;
};

bool identity_of(const char *path, file_identity *out)
{
    HANDLE h = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info;
    bool ok = GetFileInformationByHandle(h, &info) != FALSE;
    CloseHandle(h);
    if (!ok)
        return false;
    *out = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow, info.ftLastWriteTime,
            info.nFileSizeHigh, info.nFileSizeLow};
    return true;
}

/* Whether the two names open one file: with the same index, a handle on the first that shares
 * nothing makes the second fail to open. */
bool opens_same_file(const char *a, const char *b)
{
    HANDLE first = CreateFileA(a, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (first == INVALID_HANDLE_VALUE)
        return false;
    HANDLE second = CreateFileA(b, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    bool shared = second == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION;
    if (second != INVALID_HANDLE_VALUE)
        CloseHandle(second);
    CloseHandle(first);
    return shared;
}

bool shell_file_operation(HWND owner, UINT function, const char *from, const char *to, FILEOP_FLAGS flags)
{
    /* both lists end with two zeros */
    std::string source = std::string(from) + '\0';
    std::string target = to ? std::string(to) + '\0' : std::string();
    SHFILEOPSTRUCTA op = {};
    op.hwnd = owner;
    op.wFunc = function;
    op.pFrom = source.c_str();
    op.pTo = to ? target.c_str() : nullptr;
    op.fFlags = flags;
    return SHFileOperationA(&op) == 0 && !op.fAnyOperationsAborted;
}

uint32_t dos_stamp_of(const char *path, int64_t *size)
{
    WIN32_FILE_ATTRIBUTE_DATA fa;
    *size = 0;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &fa))
        return 0;
    *size = (int64_t(fa.nFileSizeHigh) << 32) | fa.nFileSizeLow;
    FILETIME local;
    WORD date = 0, time = 0;
    if (FileTimeToLocalFileTime(&fa.ftLastWriteTime, &local))
        FileTimeToDosDateTime(&local, &date, &time);
    return (uint32_t(date) << 16) | time;
}

/* Copy (87) or Move (85): the folder chosen, the archive's name kept. */
void copy_or_move(HWND owner, int code)
{
    if (!g_current_archive.type || !g_current_archive.path[0] || !g_ops.checkout_allows())
        return;
    char source[MAX_PATH];
    lstrcpynA(source, g_current_archive.path, sizeof source);
    char format[128], title[MAX_PATH + 128];
    snprintf(format, sizeof format, load_res_string(505), load_res_string(code == 87 ? 522 : 523));
    snprintf(title, sizeof title, format, file_name_part(source));
    char folder[MAX_PATH] = "";
    if (!g_choose_target_folder(owner, title, folder))
        return;
    std::string target = folder;
    if (!target.empty() && target.back() != '\\')
        target += '\\';
    target += file_name_part(source);
    if (target.size() >= MAX_PATH) {
        message_box(0, owner, load_res_string(1426), MB_ICONEXCLAMATION);
        return;
    }
    if (g_coffer.chicago) {
        if (same_file(source, target.c_str())) {
            message_box(0, owner, load_res_string(506), MB_ICONEXCLAMATION);
            return;
        }
        bool moved = shell_file_operation(owner, code == 87 ? FO_COPY : FO_MOVE, source, target.c_str(), FOF_ALLOWUNDO);
        if (moved && code == 85 && GetFileAttributesA(source) == INVALID_FILE_ATTRIBUTES)
            open_archive_file(target.c_str(), false);
        return;
    }
    if (transfer_archive_file(owner, target.c_str(), code) && code != 87)
        open_archive_file(target.c_str(), false);
}

/* ---------------------------------------------------------------- rename dialog 1500 */

struct rename_state {
    char folder[MAX_PATH];
    char base[MAX_PATH];
    char extension[MAX_PATH];   /* without the dot; may be empty */
    char result[MAX_PATH];      /* the new full name */
};
rename_state *g_rename;

bool invalid_base_name(const char *name)
{
    if (!*name)
        return true;
    for (const char *p = name; *p; p++)
        if (strchr("\\/:*?\"<>|", *p) || static_cast<unsigned char>(*p) < 32)
            return true;
    return !strcmp(name, ".") || !strcmp(name, "..");
}

INT_PTR CALLBACK rename_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    rename_state *st = g_rename;
    switch (msg) {
    case WM_INITDIALOG: {
        std::string ext = st->extension[0] ? std::string(".") + st->extension : std::string();
        SetDlgItemTextA(hwnd, IDC_REN_OLD_NAME, st->base);
        SetDlgItemTextA(hwnd, IDC_REN_OLD_EXT, ext.c_str());
        SetDlgItemTextA(hwnd, IDC_REN_NEW_EXT, ext.c_str());
        int limit = 256 - int(strlen(st->folder));
        SendDlgItemMessageA(hwnd, IDC_REN_NAME, EM_LIMITTEXT, limit > 1 ? limit : 1, 0);
        SetDlgItemTextA(hwnd, IDC_REN_NAME, st->base);
        center_dialog(hwnd);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDOK: {
            char typed[MAX_PATH] = "";
            GetDlgItemTextA(hwnd, IDC_REN_NAME, typed, sizeof typed);
            std::string base = typed;
            while (!base.empty() && base.back() == ' ')
                base.pop_back();
            size_t dot = base.find_last_of('.');
            if (invalid_base_name(base.c_str()) || dot == 0) {
                message_box(0, hwnd, load_res_string(507), MB_ICONEXCLAMATION);
                return TRUE;
            }
            if (dot != std::string::npos) {
                std::string typed_ext = base.substr(dot + 1);
                base.erase(dot);
                if (_stricmp(typed_ext.c_str(), st->extension)) {
                    char text[MAX_PATH * 2 + 200];
                    snprintf(text, sizeof text, load_res_string(1405), base.c_str(), st->extension);
                    int answer = message_box(0, hwnd, text, MB_YESNOCANCEL | MB_ICONQUESTION);
                    if (answer == IDCANCEL) {
                        EndDialog(hwnd, IDCANCEL);
                        return TRUE;
                    }
                    if (answer != IDYES)
                        return TRUE;
                }
                if (invalid_base_name(base.c_str())) {
                    message_box(0, hwnd, load_res_string(507), MB_ICONEXCLAMATION);
                    return TRUE;
                }
            }
            std::string path = st->folder;
            if (!path.empty() && path.back() != '\\')
                path += '\\';
            path += base;
            if (st->extension[0])
                path += std::string(".") + st->extension;
            if (path.size() >= MAX_PATH - 1) {
                message_box(0, hwnd, load_res_string(1426), MB_ICONEXCLAMATION);
                return TRUE;
            }
            lstrcpynA(st->result, path.c_str(), sizeof st->result);
            EndDialog(hwnd, IDOK);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(hwnd, IDCANCEL);
            return TRUE;
        case IDC_REN_HELP:
            show_help(hwnd, HELP_CONTEXT, 137);
            return TRUE;
        }
        break;
    }
    return dialog_common_messages(hwnd, msg, wp, lp);
}

/* An 8.3 base name for types without long names: blanks and dots out, eight characters. */
void shorten_base(char *path)
{
    char *name = const_cast<char *>(file_name_part(path));
    char *dot = strrchr(name, '.');
    std::string base(name, dot ? size_t(dot - name) : strlen(name));
    std::string ext = dot ? dot : "";
    std::string cut;
    for (char c : base)
        if (c != ' ' && c != '.' && cut.size() < 8)
            cut += c;
    if (ext.size() > 4)
        ext.erase(4);
    std::string whole = std::string(path, size_t(name - path)) + cut + ext;
    lstrcpynA(path, whole.c_str(), MAX_PATH);
}

bool shift_held(void)
{
    return GetKeyState(VK_SHIFT) < 0;
}

}  // namespace

bool (*g_choose_target_folder)(HWND owner, const char *title, char *folder) = choose_folder;

/**********************************************************************
 * same_file
 */
bool same_file(const char *a, const char *b)
{
    if (!_stricmp(canonical_path(a).c_str(), canonical_path(b).c_str()))
        return true;
    file_identity x, y;
    if (!identity_of(a, &x) || !identity_of(b, &y))
        return false;
    if (x.index_high != y.index_high || x.index_low != y.index_low)
        return false;
    if (x.serial == y.serial)
        return true;
    /* the same index on volumes that report different serials (one folder reached through two
     * drive letters may do so): the sharing check decides */
    return opens_same_file(a, b);
}

/**********************************************************************
 * transfer_archive_file
 */
bool transfer_archive_file(HWND owner, const char *target, int code)
{
    const char *source = g_current_archive.path;
    if (same_file(source, target)) {
        message_box(0, owner, load_res_string(506), MB_ICONEXCLAMATION);
        return false;
    }
    if (GetFileAttributesA(target) != INVALID_FILE_ATTRIBUTES) {
        int64_t size = 0;
        uint32_t stamp = dos_stamp_of(source, &size);
        if (confirm_overwrite_dialog(owner, target, false, false, stamp, size) != 1)
            return false;
    }
    bool moving = code != 87;
    if (moving) {
        /* on one volume a move is a rename, which also replaces the old target in one step */
        if (MoveFileExA(source, target, MOVEFILE_REPLACE_EXISTING))
            return true;
        DWORD error = GetLastError();
        if (error != ERROR_NOT_SAME_DEVICE) {
            message_box(0, owner, load_res_string(527), MB_ICONEXCLAMATION);
            return false;
        }
    }
    status_text(load_res_string(moving ? 539 : 538));
    /* a whole copy under a temporary name in the target's folder, then renamed over the target */
    char folder[MAX_PATH], temp[MAX_PATH];
    if (!folder_of_path(target, folder) || !GetTempFileNameA(folder, "cy", 0, temp)) {
        message_box(0, owner, load_res_string(521), MB_ICONEXCLAMATION);
        return false;
    }
    file_identity before = {};
    bool known = identity_of(source, &before);
    busy_begin();
    bool copied = CopyFileA(source, temp, FALSE) && MoveFileExA(temp, target, MOVEFILE_REPLACE_EXISTING);
    busy_end();
    status_text("");
    if (!copied) {
        DeleteFileA(temp);
        message_box(0, owner, load_res_string(521), MB_ICONEXCLAMATION);
        return false;
    }
    if (moving) {
        /* the source is deleted only while its name still opens the file that was copied: had
         * the target been the source under a name the checks above could not match, the source
         * name now reaches the new copy, which must stay */
        file_identity now = {};
        bool unchanged = known && identity_of(source, &now) && now.serial == before.serial &&
                         now.index_high == before.index_high && now.index_low == before.index_low;
        if (unchanged && !DeleteFileA(source))
            message_box_printf(0, owner, MB_ICONEXCLAMATION, load_res_string(459), source);
    }
    return true;
}

void copy_archive_command(HWND owner)
{
    copy_or_move(owner, 87);
}

void move_archive_command(HWND owner)
{
    copy_or_move(owner, 85);
}

/**********************************************************************
 * rename_archive_command
 */
void rename_archive_command(HWND owner)
{
    if (!g_current_archive.type || GetFileAttributesA(g_current_archive.path) == INVALID_FILE_ATTRIBUTES ||
        !g_ops.checkout_allows())
        return;
    rename_state st = {};
    const char *path = g_current_archive.path;
    if (!folder_of_path(path, st.folder))
        return;
    const char *name = file_name_part(path);
    const char *dot = strrchr(name, '.');
    size_t base_length = dot ? size_t(dot - name) : strlen(name);
    lstrcpynA(st.base, name, int(base_length + 1));
    lstrcpynA(st.extension, dot ? dot + 1 : "", sizeof st.extension);
    rename_state *saved = g_rename;
    g_rename = &st;
    INT_PTR r = run_dialog(g_coffer.instance, IDD_RENAME_ARCHIVE, owner, rename_proc);
    g_rename = saved;
    if (r != IDOK)
        return;
    int type = g_current_archive.type;
    if (type > 0 && type < kArchiveTypeCount && archive_type_table[type] && !archive_type_table[type]->long_names &&
        !is_short_name(file_name_part(st.result))) {
        shorten_base(st.result);
        message_box_printf(0, owner, MB_ICONINFORMATION, load_res_string(610), st.result);
    }
    if (!_stricmp(st.result, path) && !strcmp(st.result, path))
        return;
    if (g_coffer.chicago) {
        if (!_stricmp(canonical_path(st.result).c_str(), canonical_path(path).c_str())) {
            /* only the case changes: the file system renames it in place */
            if (MoveFileA(path, st.result))
                open_archive_file(st.result, false);
            else
                message_box(0, owner, load_res_string(527), MB_ICONEXCLAMATION);
            return;
        }
        if (same_file(path, st.result)) {
            message_box(0, owner, load_res_string(506), MB_ICONEXCLAMATION);
            return;
        }
        if (shell_file_operation(owner, FO_MOVE, path, st.result, FOF_ALLOWUNDO) &&
            GetFileAttributesA(st.result) != INVALID_FILE_ATTRIBUTES)
            open_archive_file(st.result, false);
        return;
    }
    if (!_stricmp(canonical_path(st.result).c_str(), canonical_path(path).c_str())) {
        if (MoveFileA(path, st.result))
            open_archive_file(st.result, false);
        else
            message_box(0, owner, load_res_string(527), MB_ICONEXCLAMATION);
        return;
    }
    if (transfer_archive_file(owner, st.result, 88))
        open_archive_file(st.result, false);
}

/**********************************************************************
 * delete_archive_command
 */
void delete_archive_command(HWND owner)
{
    if (!g_current_archive.type || !g_ops.checkout_allows())
        return;
    char path[MAX_PATH];
    lstrcpynA(path, g_current_archive.path, sizeof path);
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) {
        close_archive();
        return;
    }
    if (g_coffer.chicago && !shift_held()) {
        if (shell_file_operation(owner, FO_DELETE, path, nullptr, FOF_ALLOWUNDO) &&
            GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES)
            close_archive();
        return;
    }
    if (message_box_printf(0, owner, MB_YESNO | MB_ICONQUESTION, load_res_string(349), path) != IDYES)
        return;
    if (!DeleteFileA(path)) {
        message_box_printf(0, owner, MB_ICONEXCLAMATION, load_res_string(459), path);
        return;
    }
    close_archive();
}

/**********************************************************************
 * ops_install_add_delete
 */
void ops_install_add_delete(void)
{
    g_ops.add = add_command;
    g_ops.delete_entries = delete_entries_command;
    g_ops.copy_archive = copy_archive_command;
    g_ops.move_archive = move_archive_command;
    g_ops.rename_archive = rename_archive_command;
    g_ops.delete_archive = delete_archive_command;
    g_ops.add_dropped = add_dropped_names;
}
