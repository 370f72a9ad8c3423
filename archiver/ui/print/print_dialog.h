/* The print dialog (template 9250) with its hook and font button, and the printing settings
 * ([Coffer] "PrinterFont" and "PrintNamePct"). */
#pragma once
#include <windows.h>

constexpr UINT kPrintDialogId = 9250;
constexpr int kPrintFontsButton = 9251;
constexpr int kPrintAllButton = 1056;     /* the dialog's "all pages" choice (rad1) */
constexpr int kPrintNote = 1091;
constexpr UINT kStringPrintTip = 1428;

/* The printer font record: the standard logical-font layout (60 bytes) whose height holds the
 * size in points, at most 16. Default Arial 10, weight 400, swiss. */
LOGFONTA print_font_load(void);
void print_font_save(const LOGFONTA &record);
/* The name share of the page, clamped to 10..80 (default 30). */
int print_name_pct(void);

/* The clock of the note's choice (odd: the tip about printing to a text file). */
extern DWORD (WINAPI *g_print_tick)(void);

/* The print dialog's hook: "all pages" disabled, the note replaced at odd ticks, the font button
 * opens the font dialog on the chosen printer's fonts. */
UINT_PTR CALLBACK print_dialog_hook(HWND dialog, UINT msg, WPARAM wp, LPARAM lp);

/* The font dialog on a printer context (screen fonts when dc is null), starting from the record;
 * OK stores the chosen point size back, cut to 16. True when a font was chosen. */
bool choose_print_font(HWND owner, HDC dc, LOGFONTA *record /* IN/OUT */);

/* The print dialog. On OK: the printer context (the caller owns it), copies and collate, and
 * the font record stored. Null when cancelled or failed (a failure is reported). */
HDC run_print_dialog(HWND owner, int *copies /* OUT */, bool *collate /* OUT */);
