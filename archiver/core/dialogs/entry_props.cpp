/* The entry properties dialog 4530 for one list entry: the texts the list shows, with the CRC
 * in upper case. */
#include "dialogs.h"

#include <cstdio>

#include "coffer.h"
#include "common/common.h"
#include "common/services.h"
#include "list/list_view.h"
#include "resource_ids.h"

// Shows one list entry as text: entry_properties_dialog parks the entry in s_entry and runs the
// modal dialog, and WM_INITDIALOG formats its fields, largely through the list's own text
// functions. The entry is borrowed, so it must stay alive until the dialog has been filled.
static ListEntry *s_entry;

static INT_PTR CALLBACK entry_props_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (dialog_common_messages(hwnd, msg, wp, lp))
        return TRUE;
    switch (msg) {
    case WM_INITDIALOG: {
        center_dialog(hwnd);
        ListEntry *e = s_entry;
        // One buffer serves the formatted fields in turn; SetDlgItemTextA hands each text to its
        // control before the next one overwrites it.
        char text[MAX_PATH + 16];
        SetDlgItemTextA(hwnd, IDC_PROP_NAME, e->name());
        g_list.type_text(e, text);
        SetDlgItemTextA(hwnd, IDC_PROP_TYPE, text);
        list_folder_text(e, text);
        SetDlgItemTextA(hwnd, IDC_PROP_FOLDER, text);
        format_with_thousands(e->original_size, text);
        SetDlgItemTextA(hwnd, IDC_PROP_SIZE, text);
        format_with_thousands(e->packed_size, text);
        SetDlgItemTextA(hwnd, IDC_PROP_PACKED, text);
        list_ratio_text(e, text);
        SetDlgItemTextA(hwnd, IDC_PROP_RATIO, text);
        list_date_text(e->date, true, true, false, text);
        SetDlgItemTextA(hwnd, IDC_PROP_DATE_ENTRY, text);
        // Leading zeros are dropped: a CRC of 0x00AB12CD appears as AB12CD.
        snprintf(text, sizeof text, "%lX", static_cast<unsigned long>(e->crc));
        SetDlgItemTextA(hwnd, IDC_PROP_CRC, text);
        list_attribute_text(e->attributes, text);
        SetDlgItemTextA(hwnd, IDC_PROP_ATTRIBUTES, text);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDOK:
        case IDCANCEL:
            EndDialog(hwnd, LOWORD(wp));
            return TRUE;
        case IDC_EPROP_HELP:
            show_help(hwnd, HELP_CONTEXT, 328);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

void entry_properties_dialog(HWND owner, ListEntry *entry)
{
    if (!entry)
        return;
    // The earlier pointer is restored so that a nested call does not take away the outer dialog's
    // entry.
    ListEntry *saved = s_entry;
    s_entry = entry;
    run_dialog(g_coffer.instance, IDD_ENTRY_PROPERTIES, owner, entry_props_proc);
    s_entry = saved;
}
