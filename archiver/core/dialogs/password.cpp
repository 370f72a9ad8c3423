/* The password dialog 4600: a masked or plain edit of at most 99 characters, the ARJ rule (no
 * blanks), the caution for bytes of 0x80 and above, and the confirmation form. */
#include "dialogs.h"

#include <cstring>

#include "coffer.h"
#include "common/common.h"
#include "resource_ids.h"
#include "settings/options.h"
#include "settings/settings.h"

// Asks for a password and stores it here only after the dialog has closed with OK, so cancelling
// keeps the old one. password_dialog sets up a password_state and runs password_proc; OK goes
// through accept, which may run the same template and procedure again as the confirmation form.
// Both levels reach their data through s_state, so each saves and restores that pointer around its
// run.
char g_password[100];

namespace {

// Lives on the stack of the function that runs the dialog. accept fills text at OK:
// password_dialog copies it from the first form, while the confirmation form only compares it.
struct password_state {
    bool confirm_form;       /* the second entry */
    bool ask_twice;
    const char *first;       /* the first entry, in the confirmation form */
    char text[100];
};
password_state *s_state;

void apply_mask(HWND hwnd, bool masked)
{
    // A mask character of 0 shows the text plainly; the control is invalidated so that text
    // already typed is repainted too.
    SendDlgItemMessageA(hwnd, IDC_PW_EDIT, EM_SETPASSWORDCHAR, masked ? '*' : 0, 0);
    InvalidateRect(GetDlgItem(hwnd, IDC_PW_EDIT), nullptr, TRUE);
}

bool has_high_bytes(const char *text)
{
    // Where char is signed, the byte 0xE9 would compare as -23 and never reach 0x80 without the
    // cast.
    for (; *text; text++)
        if (static_cast<unsigned char>(*text) >= 0x80)
            return true;
    return false;
}

// Declared ahead because password_proc calls accept, which calls confirm_password, which runs
// password_proc again.
INT_PTR CALLBACK password_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

/* The confirmation form; true when the second entry matched. */
bool confirm_password(HWND owner, const char *first)
{
    password_state st = {};
    st.confirm_form = true;
    st.first = first;
    // This is the state of the first form, whose accept call is still running; it must be back
    // before that form handles another OK.
    password_state *saved = s_state;
    s_state = &st;
    INT_PTR r = run_dialog(g_coffer.instance, IDD_PASSWORD, owner, password_proc);
    s_state = saved;
    return r == IDOK;
}

/* OK: the checks of the form; true when the dialog may close. */
bool accept(HWND hwnd)
{
    password_state *st = s_state;
    GetDlgItemTextA(hwnd, IDC_PW_EDIT, st->text, sizeof st->text);
    if (st->confirm_form) {
        // The comparison is exact, case included. A mismatch leaves the confirmation form open for
        // another try.
        if (strcmp(st->text, st->first) != 0) {
            message_box(0, hwnd, load_res_string(784), MB_ICONEXCLAMATION);
            return false;
        }
        return true;
    }
    if (g_coffer.open_archive_type == 3 && strchr(st->text, ' ')) {
        message_box(0, hwnd, load_res_string(445), MB_ICONEXCLAMATION);
        return false;
    }
    if (has_high_bytes(st->text) && !show_caution_dialog(hwnd, load_res_string(458), "NoIntlPasswordCaution", 41))
        return false;
    bool masked = IsDlgButtonChecked(hwnd, IDC_PW_MASK) == BST_CHECKED;
    // A second entry is asked for only when the typing was hidden and the password is not empty.
    // Cancelling it returns to the first form, which stays open.
    if (masked && st->text[0] && st->ask_twice) {
        char first[100];
        strcpy(first, st->text);
        if (!confirm_password(hwnd, first))
            return false;
    }
    // Comes after every check, so a refused entry does not change the remembered mask choice; the
    // confirmation form has returned before this point.
    settings_write_if_changed("Coffer", "PasswordMask", masked ? 1 : 0, 1);
    return true;
}

INT_PTR CALLBACK password_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (dialog_common_messages(hwnd, msg, wp, lp))
        return TRUE;
    switch (msg) {
    case WM_INITDIALOG: {
        center_dialog(hwnd);
        // 99 characters plus the terminating null fill the 100-byte buffers exactly.
        SendDlgItemMessageA(hwnd, IDC_PW_EDIT, EM_LIMITTEXT, 99, 0);
        if (s_state->confirm_form) {
            RECT rc;
            GetWindowRect(hwnd, &rc);
            // Moves the second form 30 pixels right and down from its centred place, so it does
            // not exactly cover the first.
            SetWindowPos(hwnd, nullptr, rc.left + 30, rc.top + 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
            SetDlgItemTextA(hwnd, IDC_PW_LABEL, load_res_string(783));
            ShowWindow(GetDlgItem(hwnd, IDC_PW_MASK), SW_HIDE);
            apply_mask(hwnd, true);
        } else {
            // Masking is the default when the setting is absent.
            bool masked = settings_get_int("Coffer", "PasswordMask", 1, kSettingsFile) != 0;
            CheckDlgButton(hwnd, IDC_PW_MASK, masked ? BST_CHECKED : BST_UNCHECKED);
            apply_mask(hwnd, masked);
            SetDlgItemTextA(hwnd, IDC_PW_EDIT, g_password);
        }
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDOK:
            if (accept(hwnd))
                EndDialog(hwnd, IDOK);
            return TRUE;
        case IDCANCEL:
            EndDialog(hwnd, IDCANCEL);
            return TRUE;
        case IDC_PW_MASK:
            if (HIWORD(wp) == BN_CLICKED || HIWORD(wp) == BN_DOUBLECLICKED)
                apply_mask(hwnd, IsDlgButtonChecked(hwnd, IDC_PW_MASK) == BST_CHECKED);
            return TRUE;
        case IDC_PW_HELP:
            show_help(hwnd, HELP_CONTEXT, 41);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

}  // namespace

/**********************************************************************
 * password_dialog
 */
bool password_dialog(HWND owner, bool ask_twice)
{
    if (strlen(g_password) >= sizeof g_password)
        internal_error("dialogs", __LINE__);
    password_state st = {};
    st.ask_twice = ask_twice;
    password_state *saved = s_state;
    s_state = &st;
    // Help topic 41 applies only while the dialog runs; the caller's topic returns on OK and on
    // cancel alike.
    const WORD saved_topic = g_coffer.help_topic;
    g_coffer.help_topic = 41;
    INT_PTR r = run_dialog(g_coffer.instance, IDD_PASSWORD, owner, password_proc);
    g_coffer.help_topic = saved_topic;
    s_state = saved;
    if (r != IDOK)
        return false;
    strcpy(g_password, st.text);
    return true;
}
