/* Tip of the day (dialog 9000) and the About box (700). */
#pragma once
#include <windows.h>

#include <string>

/* tips.cpp */
constexpr int kFirstTip = 10000;
constexpr int kLastTipLimit = 10990;
/* Bits per pixel of the display; tests replace it. */
extern int (*g_display_bits)(void);
/* The tip after last (wrapping, conditions applied); 0 when none can be shown. */
int tip_next(int last);
/* The tip's text without its condition mark or topic; topic 0 when it has none. */
bool tip_text(int id, std::string *text, WORD *topic);
/* ShowTips as the combo box shows it: outside 0..2 counts as 1. */
int tip_show_setting(void);
/* At start-up (not forced): ShowTips 2, or 1 without a named archive. */
void tips_show(HWND owner, bool forced, bool archive_named);

/* about.cpp */
void about_show_dialog(HWND owner);
/* The system-information report of "Ver Sistema". */
std::string about_system_report(void);
