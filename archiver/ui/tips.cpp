/* Tip of the day: resource strings 10000, 10010, ... with conditions ("?QV", "?HC", "?MA") and
 * help topics ("@digits"); the last shown is remembered. */
#include "tips.h"

#include <cstdlib>
#include <cstring>

#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "resource_ids.h"
#include "archiver/core/settings/settings.h"
#include "shell/reg.h"
#include "shell/shell.h"

namespace {

// Bits per pixel times colour planes, so a planar mode counts in full: 4 planes of 1 bit give 4,
// one plane of 24 bits gives 24.
int screen_bits(void)
{
    HDC dc = GetDC(nullptr);
    int bits = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
    ReleaseDC(nullptr, dc);
    return bits;
}

bool load_tip(int id, char *buffer, int size)
{
    return LoadStringA(g_coffer.instance, UINT(id), buffer, size) > 0;
}

// The tips must be numbered without gaps in steps of 10: the scan stops at the first missing
// string, and tips behind a gap are not reached. Returns 0 when even the first is missing. The
// 8-byte buffer is enough, as only the string's presence matters.
int last_existing_tip(void)
{
    char text[8];
    int last = 0;
    for (int id = kFirstTip; id <= kLastTipLimit; id += 10) {
        if (!load_tip(id, text, sizeof text))
            break;
        last = id;
    }
    return last;
}

// Tests the mark at the start of the raw resource string. A text without a mark holds, and so does
// one with an unknown mark.
bool condition_holds(const char *text)
{
    if (text[0] != '?')
        return true;
    // Shown only as long as QuikviewSeen is 0 or unset.
    if (strncmp(text, "?QV", 3) == 0)
        return settings_get_int("Coffer", "QuikviewSeen", 0, kSettingsFile) == 0;
    // Holds at 8 bits per pixel or fewer, or at any depth once LowRes is nonzero.
    if (strncmp(text, "?HC", 3) == 0)
        return g_display_bits() <= 8 || settings_get_int("Coffer", "LowRes", 0, kSettingsFile) != 0;
    if (strncmp(text, "?MA", 3) == 0)
        return reg_key_exists(g_shell.classes, "mailto\\shell\\open\\command");
    return true;
}

// State of the open dialog, kept in file statics, so only one tips dialog can be open at a time.
HFONT s_heading_font, s_tip_font;
WORD s_topic;
int s_shown;

// The negative height asks for character height without internal leading: 14 points at 96 dpi
// become -19. The caller owns the font and must delete it.
HFONT make_font(const char *face, int points, int weight)
{
    HDC dc = GetDC(nullptr);
    int height = -MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72);
    ReleaseDC(nullptr, dc);
    return CreateFontA(height, 0, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, face);
}

// LastTip is written as soon as a tip appears, not on closing, so each tip shown moves the
// sequence on. With id 0 or a missing string the dialog and the stored value stay as they were.
void show_tip(HWND dialog, int id)
{
    std::string text;
    WORD topic = 0;
    if (!id || !tip_text(id, &text, &topic))
        return;
    SetDlgItemTextA(dialog, IDC_TIP_TEXT, text.c_str());
    s_topic = topic;
    g_coffer.help_topic = topic;
    s_shown = id;
    settings_write_int("Coffer", "LastTip", id, kSettingsFile);
}

INT_PTR CALLBACK tips_proc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp)
{
    if (dialog_common_messages(dialog, msg, wp, lp))
        return TRUE;
    switch (msg) {
    case WM_INITDIALOG: {
        s_heading_font = make_font("Times New Roman", 14, FW_BOLD);
        s_tip_font = make_font("Arial", 10, FW_NORMAL);
        SendDlgItemMessageA(dialog, IDC_TIP_HEADING, WM_SETFONT, WPARAM(s_heading_font), 0);
        SendDlgItemMessageA(dialog, IDC_TIP_TEXT, WM_SETFONT, WPARAM(s_tip_font), 0);
        HWND combo = GetDlgItem(dialog, IDC_TIP_SHOW);
        SendMessageA(combo, CB_ADDSTRING, 0, LPARAM(load_res_string(1415)));
        SendMessageA(combo, CB_ADDSTRING, 0, LPARAM(load_res_string(1414)));
        SendMessageA(combo, CB_ADDSTRING, 0, LPARAM("Nunca mostrar al comenzar "));
        // The entries run opposite to the setting: ShowTips 2 is index 0, 1 is index 1 and 0
        // ("Nunca") is index 2. The order of the three additions above and the 2 - sel on closing
        // must agree with this.
        SendMessageA(combo, CB_SETCURSEL, WPARAM(2 - tip_show_setting()), 0);
        show_tip(dialog, tip_next(settings_get_int("Coffer", "LastTip", 0, kSettingsFile)));
        return TRUE;
    }
    // The brush is returned directly as the message's result. Both are stock or system brushes,
    // which must not be deleted.
    case WM_CTLCOLORSTATIC: {
        const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lp));
        HDC dc = reinterpret_cast<HDC>(wp);
        if (id == IDC_TIP_TEXT || id == IDC_TIP_HEADING || id == IDC_TIP_PANEL) {
            SetBkColor(dc, RGB(255, 255, 255));
            return INT_PTR(GetStockObject(WHITE_BRUSH));
        }
        if (id == IDC_TIP_BAND || id == IDC_TIP_FOOT) {
            SetBkColor(dc, GetSysColor(COLOR_APPWORKSPACE));
            return INT_PTR(GetSysColorBrush(COLOR_APPWORKSPACE));
        }
        break;
    }
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        // OK is the "next tip" button and leaves the dialog open; only IDCANCEL closes it and
        // stores the choice.
        case IDOK:
            show_tip(dialog, tip_next(s_shown));
            return TRUE;
        case IDCANCEL: {
            int sel = int(SendDlgItemMessageA(dialog, IDC_TIP_SHOW, CB_GETCURSEL, 0, 0));
            // CB_GETCURSEL gives -1 when nothing is selected; that is stored as ShowTips 1.
            if (sel < 0 || sel > 2)
                sel = 1;
            settings_write_int("Coffer", "ShowTips", 2 - sel, kSettingsFile);
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        }
        break;
    case WM_DESTROY:
        DeleteObject(s_heading_font);
        DeleteObject(s_tip_font);
        s_heading_font = s_tip_font = nullptr;
        g_coffer.help_topic = 0;
        break;
    }
    return FALSE;
}

}  // namespace

int (*g_display_bits)(void) = screen_bits;

// Starts behind last and tries each number up to the final tip, then wraps. With 10050 as the
// final tip, 10020 leads to 10050 if the conditions of 10030 and 10040 fail. A last below the
// first tip or at or beyond the final one, such as 0 or 12345, restarts at 10000.
int tip_next(int last)
{
    const int final_tip = last_existing_tip();
    if (!final_tip)
        return 0;
    int id = last;
    // Enough rounds for a full circle over the whole number range, so last itself comes up again
    // if no other tip qualifies, and the loop ends even if none does.
    for (int tries = 0; tries <= (kLastTipLimit - kFirstTip) / 10 + 1; ++tries) {
        id = (id < kFirstTip || id >= final_tip) ? kFirstTip : id + 10;
        char text[1024];
        if (load_tip(id, text, sizeof text) && condition_holds(text))
            return id;
    }
    return 0;
}

// Strips the marks in their fixed order, condition first, then topic: "@40Las" gives topic 40 and
// "Las". On false, text and topic are left untouched.
bool tip_text(int id, std::string *text, WORD *topic)
{
    char buffer[1024];
    if (!load_tip(id, buffer, sizeof buffer))
        return false;
    const char *p = buffer;
    if (*p == '?' && strlen(p) >= 3)
        p += 3;
    *topic = 0;
    if (*p == '@') {
        char *end;
        unsigned long n = strtoul(p + 1, &end, 10);
        // Without digits, or with a number too large for a WORD, the "@" stays in the text and the
        // topic stays 0.
        if (end > p + 1 && n <= 0xFFFF) {
            *topic = WORD(n);
            p = end;
        }
    }
    *text = p;
    return true;
}

int tip_show_setting(void)
{
    int value = settings_get_int("Coffer", "ShowTips", 1, kSettingsFile);
    return value < 0 || value > 2 ? 1 : value;
}

void tips_show(HWND owner, bool forced, bool archive_named)
{
    // A forced call ignores the setting, so the dialog can be opened even after "never" was
    // chosen.
    if (!forced) {
        const int show = tip_show_setting();
        if (show == 0 || (show == 1 && archive_named))
            return;
    }
    run_dialog(g_coffer.instance, IDD_TIPS, owner, tips_proc);
}
