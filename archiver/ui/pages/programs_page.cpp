/* The Program Locations page (2500): the external programs of [Programs], shown in their long
 * form, checked by name and found before they are written. */
#include "pages.h"

#include <commctrl.h>
#include <prsht.h>

#include <cstdio>
#include <cstring>

#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/common/services.h"
#include "archiver/core/paths/paths.h"
#include "resource_ids.h"
#include "archiver/core/settings/options.h"
#include "archiver/core/settings/settings.h"
#include "shell/shell.h"

namespace {

// Shows the external programs of [Programs], checks what the user entered and stores it. fill
// loads the stored paths, lets propose_setup_programs complete them in setup mode, and puts them
// in the fields. apply reads the fields back through validate_row, which joins the name rules of
// program_name_check with the search in locate, and writes only once every row has passed.
// Position ties the parts together: an index into kRows is also the index of the browse button and
// of the local values arrays, so reordering the rows means changing those too.
struct program_row {
    int id;
    const char *key;
    const char *def;
};
/* In the order of the "..." buttons. */
const program_row kRows[] = {
    {IDC_PRG_VIEWER, "viewer", "NOTEPAD.EXE"}, {IDC_PRG_ARJ, "arj", "ARJ.EXE"},
    {IDC_PRG_ARC, "arc", "ARC.EXE"},           {IDC_PRG_SCAN, "scan", "SCAN.EXE"},
    {IDC_PRG_LHA, "lha", "LHA.EXE"},           {IDC_PRG_ZIP2EXE, "zip2exe", ""},
};

const char *const kArcPrograms[] = {"ARC.EXE", "ARCE.COM", "ARC-E.COM", "PKXARC.COM", "PKXARC.EXE", "PKUNPAK.EXE"};

// Order matters twice: propose_setup_programs takes the first scanner it finds, and the combo box
// selection is used directly as an index into this table, which holds only while the box keeps the
// order of insertion.
const scanner_row kScanners[] = {
    {"SCAN95.EXE", "*.* /autoscan /nosplash", false}, {"SCAN32.EXE", "%d /autoscan /nosplash", false},
    {"NAVW32.EXE", "*.* /s", false},                  {"N32SCAN.EXE", "*.* /s", false},
    {"N32SCANW.EXE", "*.* /s", false},                {"NAVWNT.EXE", "*.* /s", false},
    {"WSCAN.EXE", "%wscan", false},                   {"SCAN.EXE", "/nomem *.* /all /sub /report %f", true},
    {"TBSCAN.EXE", "*.* ln=%f lo nb nm", false},      {"F-PROT.EXE", "/NOBOOT /NOMEM /LIST *.* /REPORT=%f", true},
    {"IM.EXE", "/N /UN /B /VL /RF=%f /P%d", false},
};

// Returns a pointer into path, not a copy: "C:\TOOLS\ARJ.EXE" and "C:ARJ.EXE" both give "ARJ.EXE",
// a bare name gives itself, and a path ending in a separator gives an empty string.
const char *file_part(const char *path)
{
    const char *name = path;
    for (const char *p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':')
            name = p + 1;
    return name;
}

const scanner_row *scanner_named(const char *path)
{
    for (const scanner_row &s : kScanners)
        if (lstrcmpiA(file_part(path), s.program) == 0)
            return &s;
    return nullptr;
}

void show_scanner(HWND page, const scanner_row *s)
{
    // A scanner that is not in the table leaves the parameters and the check box as the user had
    // them.
    if (!s)
        return;
    SetDlgItemTextA(page, IDC_PRG_SCANP, s->parameters);
    CheckDlgButton(page, IDC_PRG_SCANICON, s->minimised ? BST_CHECKED : BST_UNCHECKED);
}

void fill(HWND page)
{
    char values[6][MAX_PATH];
    for (const scanner_row &s : kScanners)
        SendDlgItemMessageA(page, IDC_PRG_SCAN, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.program));
    for (size_t i = 0; i < 6; ++i) {
        settings_get_string("Programs", kRows[i].key, "", values[i], MAX_PATH, kSettingsFile);
        get_long_path_in_place(values[i], MAX_PATH);
    }
    char text[100];
    settings_get_string("Programs", "scanp", "", text, sizeof text, kSettingsFile);
    bool minimised = settings_get_int("Programs", "scanicon", 0, kSettingsFile) == 1;
    if (g_setup_mode) {
        // The first five rows are copied by fixed index. The sixth, zip2exe, has no place in the
        // proposal and is handled by sfx_maker_first_lookup below.
        program_proposal p = {};
        lstrcpyA(p.viewer, values[0]);
        lstrcpyA(p.arj, values[1]);
        lstrcpyA(p.arc, values[2]);
        lstrcpyA(p.scan, values[3]);
        lstrcpyA(p.lha, values[4]);
        // Noted before the call, which may fill p.scan. Only a newly proposed scanner brings its
        // own parameters and minimised state; a stored one keeps the stored scanp and scanicon.
        const bool had_scanner = p.scan[0] != 0;
        propose_setup_programs(&p);
        lstrcpyA(values[0], p.viewer);
        lstrcpyA(values[1], p.arj);
        lstrcpyA(values[2], p.arc);
        lstrcpyA(values[3], p.scan);
        lstrcpyA(values[4], p.lha);
        if (!had_scanner && p.scan[0]) {
            lstrcpynA(text, p.scanp, sizeof text);
            minimised = p.scanicon;
        }
    }
    // This can write settings while the page is still being filled, whether or not the user
    // applies it later; zip2exe_init keeps it to one time.
    sfx_maker_first_lookup(values[5], MAX_PATH);
    for (size_t i = 0; i < 6; ++i)
        SetDlgItemTextA(page, kRows[i].id, values[i]);
    SetDlgItemTextA(page, IDC_PRG_SCANP, text);
    // 99 characters plus the terminator fill the 100-byte buffers used here and in apply.
    SendDlgItemMessageA(page, IDC_PRG_SCANP, EM_LIMITTEXT, 99, 0);
    CheckDlgButton(page, IDC_PRG_SCANICON, minimised ? BST_CHECKED : BST_UNCHECKED);
}

/* Finds the program: a path as given, a bare name on the search path (the self-extractor
 * maker also in the program folder, with and without ".exe"), the scanner by App Paths. */
bool locate(const program_row &row, const char *value, char *found /* OUT: 601 */)
{
    // Anything with a separator or drive colon is tested only where it points, with no search as a
    // fallback, and a directory does not count as a program.
    if (strpbrk(value, "\\:/")) {
        DWORD attributes = GetFileAttributesA(value);
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            lstrcpynA(found, value, 601);
            return true;
        }
        return false;
    }
    if (search_path(value, found))
        return true;
    // QuickView is accepted by name alone and this branch puts no path in found, so a caller may
    // rely on the return value but not on found.
    if (row.id == IDC_PRG_VIEWER && is_quickview_name(value) && quickview_installed())
        return true;
    if (row.id == IDC_PRG_SCAN) {
        // App Paths is asked for the name without its extension: "SCAN32.EXE" is looked up as
        // "SCAN32".
        char base[MAX_PATH];
        lstrcpynA(base, value, sizeof base);
        if (char *dot = strrchr(base, '.'))
            *dot = 0;
        if (find_app_path(base, found, 601))
            return true;
    }
    if (row.id == IDC_PRG_ZIP2EXE) {
        // The name as typed is tried first, then with ".exe", so "cysepe32" matches cysepe32.exe
        // on the second round. Nothing is put between folder and name, so g_program_folder has to
        // end in a separator.
        for (const char *suffix : {"", ".exe"}) {
            snprintf(found, 601, "%s%s%s", g_program_folder, value, suffix);
            if (GetFileAttributesA(found) != INVALID_FILE_ATTRIBUTES)
                return true;
        }
    }
    return false;
}

}  // namespace

// Returns a view of the static table, not a copy, so the caller has nothing to free and the
// pointers stay valid.
scanner_list known_scanners(void)
{
    return {kScanners, sizeof kScanners / sizeof kScanners[0]};
}

/**********************************************************************
 * program_name_check
 *
 * The file-name rules of the rows: ARJ must be ARJ.EXE, ARC one of the ARC programs, LHARC is
 * refused for LHA. 0 when the name is fine, else the message (expected name in 348's case).
 */
int program_name_check(const char *key, const char *path, char *expected)
{
    const char *name = file_part(path);
    // Emptied first because validate_row hands it to the message printer for every nonzero result,
    // and 344 fills in no name.
    expected[0] = 0;
    if (lstrcmpiA(key, "arj") == 0 && lstrcmpiA(name, "ARJ.EXE") != 0 && lstrcmpiA(name, "ARJ") != 0) {
        lstrcpyA(expected, "ARJ.EXE");
        return 348;
    }
    if (lstrcmpiA(key, "arc") == 0) {
        // The whole name must match, extension included: "PKXARC.COM" passes, while a bare "ARC"
        // gives 348. The ARJ rule above also takes the bare name.
        for (const char *arc : kArcPrograms)
            if (lstrcmpiA(name, arc) == 0)
                return 0;
        lstrcpyA(expected, "ARC.EXE");
        return 348;
    }
    // Only the first five characters count, so "LHARC.EXE" and "lharc2.exe" are both refused.
    if (lstrcmpiA(key, "lha") == 0 && _strnicmp(name, "lharc", 5) == 0)
        return 344;
    return 0;
}

namespace {

// Returns false after telling the user why, or when the user declines the question. An empty row
// passes, since it means no program. value is both input and output, must hold MAX_PATH bytes, and
// may come back as a different path.
bool validate_row(HWND page, const program_row &row, char *value)
{
    if (!value[0])
        return true;
    char expected[64], found[601];
    if (int message = program_name_check(row.key, value, expected)) {
        message_box_printf(0, page, MB_OK | MB_ICONEXCLAMATION, load_res_string(UINT(message)), expected);
        return false;
    }
    if (row.id == IDC_PRG_SCAN && _strnicmp(file_part(value), "mwav", 4) == 0 &&
        message_box(0, page, load_res_string(552), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    if (!locate(row, value, found)) {
        message_box_printf(0, page, MB_OK | MB_ICONEXCLAMATION, load_res_string(548), value);
        return false;
    }
    // A scanner given by path is compared with its App Paths entry. With "D:\OLD\SCAN32.EXE"
    // entered and "C:\VS\SCAN32.EXE" registered, the user is told, and both the field and value
    // change to the registered path, so that is what apply stores.
    if (row.id == IDC_PRG_SCAN && strpbrk(value, "\\:")) {
        char base[MAX_PATH], registered[601];
        lstrcpynA(base, file_part(value), sizeof base);
        if (char *dot = strrchr(base, '.'))
            *dot = 0;
        if (find_app_path(base, registered, sizeof registered) && lstrcmpiA(registered, value) != 0) {
            message_box_printf(0, page, MB_OK | MB_ICONINFORMATION, load_res_string(925), file_part(value),
                               registered);
            lstrcpynA(value, registered, MAX_PATH);
            SetDlgItemTextA(page, row.id, value);
        }
    }
    return true;
}

bool apply(HWND page)
{
    char values[sizeof kRows / sizeof kRows[0]][MAX_PATH];
    // All rows are checked before the first write, so a refused row leaves the stored settings
    // untouched. The focus moves to the offending field.
    for (size_t i = 0; i < sizeof kRows / sizeof kRows[0]; ++i) {
        GetDlgItemTextA(page, kRows[i].id, values[i], MAX_PATH);
        if (!validate_row(page, kRows[i], values[i])) {
            SetFocus(GetDlgItem(page, kRows[i].id));
            return false;
        }
    }
    // An empty field passes null, which removes the key instead of storing an empty string.
    for (size_t i = 0; i < sizeof kRows / sizeof kRows[0]; ++i)
        settings_write_string("Programs", kRows[i].key, values[i][0] ? values[i] : nullptr, kSettingsFile);
    char text[100];
    GetDlgItemTextA(page, IDC_PRG_SCANP, text, sizeof text);
    settings_write_string("Programs", "scanp", text, kSettingsFile);
    settings_write_string("Programs", "scanicon", IsDlgButtonChecked(page, IDC_PRG_SCANICON) == BST_CHECKED ? "1" : "0",
                          kSettingsFile);
    return true;
}

void browse(HWND page, int row)
{
    char file[MAX_PATH] = "";
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = page;
    // The filter is a list of NUL-separated pairs ended by an empty string; the literal's own
    // terminator supplies that last NUL.
    ofn.lpstrFilter = "Programas\0*.exe;*.com;*.bat\0Todos\0*.*\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    if (!GetOpenFileNameA(&ofn))
        return;
    // The choice goes into the field only; checking and storing wait for apply.
    SetDlgItemTextA(page, kRows[row].id, file);
    if (kRows[row].id == IDC_PRG_SCAN)
        show_scanner(page, scanner_named(file));
}

}  // namespace

INT_PTR CALLBACK programs_page_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (dialog_common_messages(hwnd, msg, wp, lp))
        return TRUE;
    switch (msg) {
    case WM_INITDIALOG:
        page_init(hwnd, lp);
        fill(hwnd);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wp);
        if (id >= IDC_PRG_BROWSE_FIRST && id < IDC_PRG_BROWSE_FIRST + 6 && HIWORD(wp) == BN_CLICKED)
            browse(hwnd, id - IDC_PRG_BROWSE_FIRST);
        else if (id == IDC_PRG_SCAN && HIWORD(wp) == CBN_SELCHANGE) {
            int sel = int(SendDlgItemMessageA(hwnd, IDC_PRG_SCAN, CB_GETCURSEL, 0, 0));
            // CB_GETCURSEL gives -1 when nothing is selected, which must not reach the table.
            if (sel >= 0 && sel < int(sizeof kScanners / sizeof kScanners[0]))
                show_scanner(hwnd, &kScanners[sel]);
        }
        return TRUE;
    }
    case WM_NOTIFY:
        switch (reinterpret_cast<NMHDR *>(lp)->code) {
        case PSN_APPLY:
            page_result(hwnd, apply(hwnd));
            return TRUE;
        case PSN_HELP:
            show_help(hwnd, HELP_CONTEXT, 42);
            return TRUE;
        }
        break;
    }
    return FALSE;
}
