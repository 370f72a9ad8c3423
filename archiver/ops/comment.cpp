/* The zip comment window (9200): read through the compression engine, edited in a resizable
 * window whose place, state and font are kept ([Coffer] "CommentWin", "CommentFont"), written
 * back through the engine. */
#include <windows.h>
#include <commdlg.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/settings/settings.h"
#include "ops.h"
#include "resource_ids.h"
#include "whole_archive.h"

namespace {

// Lets the user view and edit the comment of the open archive in a modal dialog. comment_command
// checks the archive, reads the stored text and hands a comment_state to the dialog, where
// comment_proc finds it again through a window property. Editing only sets the changed flag; save
// passes the text to the engine, and close_window asks first when changes are pending. The saving
// flag ties those two together, because messages can reach the window while the engine is still
// writing.
constexpr int kCommentDialog = 9200;
constexpr int kClose = 9201, kEdit = 9202, kSave = 9203, kFont = 9205, kHelp = 9206, kClear = 9207;
// The order is the left-to-right order of the row, and layout gives every button the size of the
// first.
constexpr int kButtons[] = {kClose, kSave, kClear, kFont, kHelp};

#pragma pack(push, 1)
// Packed, since this is the stored form: 16 bytes of RECT plus one flag byte. With default
// alignment the size would be 20 and the assertion below would fail.
struct comment_window_record {   /* "CommentWin": 17 bytes */
    RECT rect;
    BYTE maximized;
};
#pragma pack(pop)
static_assert(sizeof(comment_window_record) == 17, "CommentWin is 17 bytes");
static_assert(sizeof(LOGFONTA) == 60, "CommentFont is a 60-byte font record");

// Lives on the stack of comment_command, which is enough because DialogBoxParamA returns only
// after the dialog has ended.
struct comment_state {
    std::string text;
    bool changed = false;
    // Null while the edit still uses the font it was created with; otherwise owned here and freed
    // by apply_font or on WM_DESTROY.
    HFONT font = nullptr;
    /* The library polls the window while it rewrites the archive: a second save in that time
     * would rewrite the archive the first one still holds, and a close would end the window
     * under it. A save then is dropped; a close waits until the save is over. */
    bool saving = false;
    // Set by close_window only during a save; save acts on it once the engine has returned.
    bool close_after_save = false;
};

/* The edit control wants CR LF; a comment written elsewhere may hold bare LF. */
std::string to_edit_text(const char *stored)
{
    std::string out;
    for (const char *p = stored; *p; p++) {
        // "a\nb\r\nc" becomes "a\r\nb\r\nc". The test for the first character keeps p[-1] from
        // reading before the string when it begins with LF.
        if (*p == '\n' && (p == stored || p[-1] != '\r'))
            out += '\r';
        out += *p;
    }
    return out;
}

std::string edit_text(HWND dialog)
{
    HWND edit = GetDlgItem(dialog, kEdit);
    int length = GetWindowTextLengthA(edit);
    // One byte more than the text, because GetWindowTextA counts the terminating zero in its
    // limit. Resizing to the returned length drops it again, so an empty edit gives an empty
    // string.
    std::string text(size_t(length) + 1, '\0');
    text.resize(size_t(GetWindowTextA(edit, &text[0], length + 1)));
    return text;
}

void update_buttons(HWND dialog, const comment_state *st)
{
    EnableWindow(GetDlgItem(dialog, kSave), st->changed);
    EnableWindow(GetDlgItem(dialog, kClear), GetWindowTextLengthA(GetDlgItem(dialog, kEdit)) > 0);
}

/* The edit fills the client area above one row of buttons. */
void layout(HWND dialog)
{
    RECT client, button;
    GetClientRect(dialog, &client);
    HWND first = GetDlgItem(dialog, kButtons[0]);
    GetWindowRect(first, &button);
    const int bw = button.right - button.left, bh = button.bottom - button.top;
    const int margin = 6, gap = 6;
    const int row_top = client.bottom - margin - bh;
    // With a client height of 400 and buttons 24 high, row_top is 370 and the edit gets 358: it
    // ends at 364, one margin above the row.
    MoveWindow(GetDlgItem(dialog, kEdit), margin, margin, client.right - 2 * margin, row_top - 2 * margin, TRUE);
    int x = margin;
    for (int id : kButtons) {
        MoveWindow(GetDlgItem(dialog, id), x, row_top, bw, bh, TRUE);
        x += bw + gap;
    }
}

void apply_font(HWND dialog, comment_state *st, const LOGFONTA &lf)
{
    HFONT font = CreateFontIndirectA(&lf);
    if (!font)
        return;
    // The edit does not own its font, so it must be given the new one before the old one is
    // deleted.
    SendDlgItemMessageA(dialog, kEdit, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    if (st->font)
        DeleteObject(st->font);
    st->font = font;
}

void choose_font(HWND dialog, comment_state *st)
{
    LOGFONTA lf = {};
    // With no stored font the dialog starts from the one in use. WM_GETFONT answers null for the
    // system font, hence the stock fallback.
    if (!settings_get_binary("Coffer", "CommentFont", &lf, sizeof lf, kSettingsFile)) {
        HFONT current = reinterpret_cast<HFONT>(SendDlgItemMessageA(dialog, kEdit, WM_GETFONT, 0, 0));
        GetObjectA(current ? current : GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    }
    CHOOSEFONTA cf = {};
    cf.lStructSize = sizeof cf;
    cf.hwndOwner = dialog;
    cf.lpLogFont = &lf;
    cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT;
    if (!ChooseFontA(&cf)) {
        // ChooseFontA also fails when the user cancels; the extended error is then zero and
        // nothing is shown.
        if (DWORD error = CommDlgExtendedError())
            show_common_dialog_error(error);
        return;
    }
    // Kept at once, so the choice lasts even if the comment itself is later discarded.
    settings_write_binary("Coffer", "CommentFont", &lf, sizeof lf, kSettingsFile);
    apply_font(dialog, st, lf);
}

// Declared early because save and close_window call each other.
void close_window(HWND dialog, comment_state *st);

bool save(HWND dialog, comment_state *st)
{
    if (st->saving)
        return false;
    std::string text = comment_text_to_store(edit_text(dialog));
    st->saving = true;
    const bool written = engine_write_comment(text.c_str());
    st->saving = false;
    // After a failed write changed stays set, so Save remains enabled and closing asks again.
    if (written) {
        st->changed = false;
        update_buttons(dialog, st);
    }
    // Runs after saving is cleared, or close_window would merely postpone itself again. The
    // request is dropped first, so that a Cancel there does not make the next save close the
    // window.
    if (st->close_after_save) {
        st->close_after_save = false;
        close_window(dialog, st);
    }
    return written;
}

void keep_placement(HWND dialog)
{
    comment_window_record record = {};
    WINDOWPLACEMENT wp = {};
    wp.length = sizeof wp;
    GetWindowPlacement(dialog, &wp);
    // The restored rectangle, even while the window is maximized, so the normal size is not lost.
    record.rect = wp.rcNormalPosition;
    record.maximized = IsZoomed(dialog) ? 1 : 0;
    settings_write_binary("Coffer", "CommentWin", &record, sizeof record, kSettingsFile);
}

/* Closing: with changes 1406 (Yes saves, a failed save stays; Cancel stays). */
void close_window(HWND dialog, comment_state *st)
{
    if (st->saving) {
        st->close_after_save = true;
        return;
    }
    if (st->changed) {
        int answer = message_box(0, dialog, load_res_string(1406), MB_YESNOCANCEL | MB_ICONQUESTION);
        // No falls through to closing without a write; save runs only for Yes.
        if (answer == IDCANCEL || (answer == IDYES && !save(dialog, st)))
            return;
    }
    keep_placement(dialog);
    EndDialog(dialog, 0);
}

void init(HWND dialog, comment_state *st)
{
    SetPropA(dialog, kDialogTemplateProperty, reinterpret_cast<HANDLE>(UINT_PTR(kCommentDialog)));
    // The limit holds for what the user enters, not for text set by the program, so a comment
    // lengthened by added CRs is still shown whole.
    SendDlgItemMessageA(dialog, kEdit, EM_LIMITTEXT, kCommentLimit, 0);
    SetDlgItemTextA(dialog, kEdit, st->text.c_str());
    LOGFONTA lf;
    if (settings_get_binary("Coffer", "CommentFont", &lf, sizeof lf, kSettingsFile))
        apply_font(dialog, st, lf);
    comment_window_record record;
    bool maximize = false;
    if (settings_get_binary("Coffer", "CommentWin", &record, sizeof record, kSettingsFile)) {
        const RECT &r = record.rect;
        // An empty or reversed rectangle is ignored and the dialog keeps its own size; the
        // maximized flag still counts.
        if (r.right > r.left && r.bottom > r.top)
            MoveWindow(dialog, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
        maximize = record.maximized != 0;
    }
    layout(dialog);
    if (maximize)
        ShowWindow(dialog, SW_SHOWMAXIMIZED);
    // Cleared last, so that nothing done while filling the window counts as an edit.
    st->changed = false;
    update_buttons(dialog, st);
}

INT_PTR CALLBACK comment_proc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp)
{
    // Null until WM_INITDIALOG stores it, and sizing messages can arrive before that; hence the
    // test in WM_SIZE.
    comment_state *st = static_cast<comment_state *>(GetPropA(dialog, "CommentState"));
    switch (msg) {
    case WM_INITDIALOG:
        st = reinterpret_cast<comment_state *>(lp);
        SetPropA(dialog, "CommentState", st);
        init(dialog, st);
        return TRUE;
    case WM_SIZE:
        if (st)
            layout(dialog);
        return TRUE;
    case WM_GETMINMAXINFO: {
        MINMAXINFO *mm = reinterpret_cast<MINMAXINFO *>(lp);
        mm->ptMinTrackSize.x = 360;
        mm->ptMinTrackSize.y = 160;
        return TRUE;
    }
    case WM_CLOSE:
        close_window(dialog, st);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case kEdit:
            if (HIWORD(wp) == EN_CHANGE) {
                st->changed = true;
                update_buttons(dialog, st);
            } else if (HIWORD(wp) == EN_MAXTEXT) {
                message_box_printf(0, dialog, MB_ICONEXCLAMATION, load_res_string(1407), kCommentLimit);
            } else if (HIWORD(wp) == EN_ERRSPACE) {
                message_box(0, dialog, load_res_string(1418), MB_ICONEXCLAMATION);
            }
            return TRUE;
        case kSave: save(dialog, st); return TRUE;
        case kClear:
            /* a multi-line edit sends no EN_CHANGE for WM_SETTEXT */
            SetDlgItemTextA(dialog, kEdit, "");
            st->changed = true;
            update_buttons(dialog, st);
            SetFocus(GetDlgItem(dialog, kEdit));
            return TRUE;
        case kFont: choose_font(dialog, st); return TRUE;
        case kHelp: show_help(dialog, HELP_CONTEXT, 231); return TRUE;
        case kClose:
        case IDCANCEL: close_window(dialog, st); return TRUE;
        }
        break;
    case WM_DESTROY:
        if (st && st->font) {
            DeleteObject(st->font);
            st->font = nullptr;
        }
        RemovePropA(dialog, "CommentState");
        RemovePropA(dialog, kDialogTemplateProperty);
        break;
    }
    return FALSE;
}

}  // namespace

// Text of nothing but blanks and line ends is stored as no comment: " \r\n" gives "". Other text
// is kept exactly, outer blanks included.
std::string comment_text_to_store(const std::string &text)
{
    return text.find_first_not_of(" \t\r\n") == std::string::npos ? std::string() : text;
}

/**********************************************************************
 * comment_command
 */
void comment_command(HWND owner)
{
    if (g_current_archive.type != 1 || g_current_archive.listing) {
        message_box(0, owner, load_res_string(IDS_TYPE_REFUSES_OPERATION), MB_ICONEXCLAMATION);
        return;
    }
    if (archive_is_multivolume()) {
        message_box(0, owner, load_res_string(1427), MB_ICONEXCLAMATION);
        return;
    }
    comment_state st;
    // Null opens an empty edit. The buffer belongs to this function, and both paths below free it.
    if (char *stored = engine_read_comment()) {
        if (strlen(stored) > size_t(kCommentLimit)) {
            free(stored);
            message_box(0, owner, load_res_string(1408), MB_ICONEXCLAMATION);
            return;
        }
        st.text = to_edit_text(stored);
        free(stored);
    }
    DialogBoxParamA(g_coffer.instance, MAKEINTRESOURCEA(kCommentDialog), owner, comment_proc,
                    reinterpret_cast<LPARAM>(&st));
}
