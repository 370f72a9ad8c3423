/* The print dialog on template 9250, its hook and font button, the printing settings, and the
 * Print command that joins them with the job. */
#include "print_dialog.h"

#include <commdlg.h>

#include <algorithm>
#include <cstring>

#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/hooks/ops_hooks.h"
#include "archiver/core/list/list_view.h"
#include "archiver/core/settings/settings.h"
#include "print.h"
#include "resource_ids.h"
#include "print_job.h"
#include "printer.h"

// Takes the Print command from dialog to job and keeps the printing settings.
// print_archive_listing gets a printer context and the copy options from run_print_dialog, then
// loads the font, collects the rows and starts the job. The font button saves its choice to the
// settings, and that is how it reaches the job. Font records passed around here hold lfHeight as a
// positive number of points, not in device units. g_coffer.dialog_id is shared state, set around
// each common dialog and put back afterwards.
static const char kSection[] = "Coffer";
static const char kFontKey[] = "PrinterFont";
static const char kNamePctKey[] = "PrintNamePct";
constexpr int kMaxPrintPoints = 16;
constexpr WORD kDialogFont = 4000;   /* current dialog id while ChooseFont is open */

static_assert(sizeof(LOGFONTA) == 60, "the stored font record is the 60-byte logical font");

DWORD (WINAPI *g_print_tick)(void) = GetTickCount;

/* The device names and mode of the last job, offered to the next. */
static HGLOBAL s_dev_mode, s_dev_names;

// Starts from Arial 10 and replaces it as a whole when a stored record with a positive height is
// found. The cap applies to both, so a stored 24 comes back as 16.
LOGFONTA print_font_load(void)
{
    LOGFONTA lf = {};
    lf.lfHeight = 10;
    lf.lfWeight = FW_NORMAL;
    lf.lfPitchAndFamily = FF_SWISS;
    strcpy(lf.lfFaceName, "Arial");
    LOGFONTA stored;
    if (settings_get_binary(kSection, kFontKey, &stored, sizeof stored, kSettingsFile) && stored.lfHeight > 0) {
        // The record is raw bytes from the settings, so the face name may lack its terminator.
        stored.lfFaceName[LF_FACESIZE - 1] = '\0';
        lf = stored;
    }
    lf.lfHeight = std::min<LONG>(lf.lfHeight, kMaxPrintPoints);
    return lf;
}

void print_font_save(const LOGFONTA &record)
{
    settings_write_binary(kSection, kFontKey, &record, sizeof record, kSettingsFile);
}

int print_name_pct(void)
{
    // A missing value gives 30; a stored 5 becomes 10 and a stored 95 becomes 80.
    return std::clamp(settings_get_int(kSection, kNamePctKey, 30, kSettingsFile), 10, 80);
}

void print_reset_settings(void)
{
    settings_write_string(kSection, kFontKey, nullptr, kSettingsFile);
    settings_write_string(kSection, kNamePctKey, nullptr, kSettingsFile);
}

static UINT_PTR CALLBACK print_font_hook(HWND hwnd, UINT msg, WPARAM, LPARAM)
{
    if (msg == WM_INITDIALOG) {
        SetPropA(hwnd, kDialogTemplateProperty, reinterpret_cast<HANDLE>(UINT_PTR(kDialogFont)));
        return TRUE;
    }
    // Window properties have to be removed before the window is gone; this is its last message.
    if (msg == WM_NCDESTROY)
        RemovePropA(hwnd, kDialogTemplateProperty);
    return FALSE;
}

// record holds points on entry and on success, and is unchanged on failure. A null dc offers the
// screen fonts.
bool choose_print_font(HWND owner, HDC dc, LOGFONTA *record)
{
    LOGFONTA lf = *record;
    HDC screen = GetDC(nullptr);
    // ChooseFont wants a negative character height in screen pixels: 10 points at 96 dpi gives
    // -13.
    lf.lfHeight = -MulDiv(record->lfHeight, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    CHOOSEFONTA cf = {};
    cf.lStructSize = sizeof cf;
    cf.hwndOwner = owner;
    cf.hDC = dc;
    cf.lpLogFont = &lf;
    cf.Flags = (dc ? CF_PRINTERFONTS : CF_SCREENFONTS) | CF_FORCEFONTEXIST | CF_INITTOLOGFONTSTRUCT | CF_ENABLEHOOK;
    cf.lpfnHook = print_font_hook;
    const WORD saved = g_coffer.dialog_id;
    g_coffer.dialog_id = kDialogFont;
    const BOOL chosen = ChooseFontA(&cf);
    g_coffer.dialog_id = saved;
    if (!chosen) {
        // Cancelling also returns FALSE, but with error code 0, so only real failures are shown.
        if (DWORD error = CommDlgExtendedError())
            show_common_dialog_error(error);
        return false;
    }
    *record = lf;
    // lf came back in device units, so points are restored from iPointSize, which counts tenths:
    // 105 gives 10, and 240 gives 24, capped at 16.
    record->lfHeight = std::clamp(cf.iPointSize / 10, 1, kMaxPrintPoints);
    return true;
}

/* The font button: the fonts of the printer the dialog shows (its combo box, cmb4), or the
 * screen's when no context can be made for it. */
static void on_fonts_button(HWND dialog)
{
    char name[CCHDEVICENAME + 1] = {};
    GetDlgItemTextA(dialog, 0x473, name, sizeof name);
    HDC dc = name[0] ? CreateICA(nullptr, name, nullptr, nullptr) : nullptr;
    LOGFONTA record = print_font_load();
    if (choose_print_font(dialog, dc, &record))
        print_font_save(record);
    if (dc)
        DeleteDC(dc);
}

UINT_PTR CALLBACK print_dialog_hook(HWND dialog, UINT msg, WPARAM wp, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        SetPropA(dialog, kDialogTemplateProperty, reinterpret_cast<HANDLE>(UINT_PTR(kPrintDialogId)));
        EnableWindow(GetDlgItem(dialog, kPrintAllButton), FALSE);
        // The tip appears only when the tick count is odd, so roughly every other time.
        if (g_print_tick() & 1)
            SetDlgItemTextA(dialog, kPrintNote, load_res_string(kStringPrintTip));
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wp) == kPrintFontsButton) {
            on_fonts_button(dialog);
            return TRUE;
        }
        break;
    case WM_NCDESTROY:
        RemovePropA(dialog, kDialogTemplateProperty);
        break;
    }
    return FALSE;
}

// Returns the printer context, or null on cancel or error, with copies and collate then left as
// they were.
HDC run_print_dialog(HWND owner, int *copies, bool *collate)
{
    PRINTDLGA pd = {};
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = owner;
    pd.hDevMode = s_dev_mode;
    pd.hDevNames = s_dev_names;
    pd.hInstance = g_coffer.instance;
    pd.Flags = PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION | PD_HIDEPRINTTOFILE | PD_ENABLEPRINTHOOK
               | PD_ENABLEPRINTTEMPLATE;
    pd.nCopies = 1;
    pd.lpfnPrintHook = print_dialog_hook;
    pd.lpPrintTemplateName = MAKEINTRESOURCEA(kPrintDialogId);
    const WORD saved = g_coffer.dialog_id;
    g_coffer.dialog_id = WORD(kPrintDialogId);
    const BOOL ok = PrintDlgA(&pd);
    g_coffer.dialog_id = saved;
    // Taken back even after a cancel, because the dialog may have replaced the handles and the old
    // ones would then be stale.
    s_dev_mode = pd.hDevMode;
    s_dev_names = pd.hDevNames;
    if (!ok) {
        if (DWORD error = CommDlgExtendedError()) {
            g_coffer.dialog_id = WORD(kPrintDialogId);
            show_common_dialog_error(error);
            g_coffer.dialog_id = saved;
        }
        return nullptr;
    }
    *copies = std::max<int>(1, pd.nCopies);
    *collate = (pd.Flags & PD_COLLATE) != 0;
    // Stores the font in effect, so a default or capped record becomes the stored one once
    // printing is confirmed.
    print_font_save(print_font_load());
    return pd.hDC;
}

/**********************************************************************
 * print_archive_listing
 */
void print_archive_listing(HWND owner)
{
    if (!g_list.window() || g_list.entry_count() == 0 || SendMessageA(g_list.window(), LVM_GETITEMCOUNT, 0, 0) == 0) {
        /* a new empty archive, or one whose only entries are hidden folders: no row to print */
        message_box(0, owner, load_res_string(IDS_PRINT_NOTHING), MB_ICONINFORMATION);
        return;
    }
    print_listing listing;
    int copies = 1;
    bool collate = false;
    HDC dc = run_print_dialog(owner, &copies, &collate);
    if (!dc)
        return;
    Printer printer;
    printer.attach(dc);
    // Loaded only after the dialog has closed, so a font picked with its button is used for this
    // job.
    printer.make_fonts(print_font_load());
    if (!collect_list_listing(&listing))
        return;
    listing.copies = copies;
    listing.collate = collate;
    listing.name_pct = print_name_pct();
    // Begun after the last early return, so that it is always matched by busy_end.
    busy_begin();
    print_listing_run(printer, listing, owner);
    busy_end();
}

void print_install(void)
{
    g_ops.print = print_archive_listing;
}
