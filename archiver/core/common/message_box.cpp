/* Message boxes: the one road to the screen (message_box_raw) with its prompt seam, and the
 * forms built on it. A help topic of 2 or more gives the box a Help button. */
#include "common.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "coffer.h"
#include "resource_ids.h"

static prompt_hook_fn s_prompt_hook;

prompt_hook_fn set_prompt_hook(prompt_hook_fn hook)
{
    prompt_hook_fn previous = s_prompt_hook;
    s_prompt_hook = hook;
    return previous;
}

/* The box's Help button: the context id becomes the help topic for the active dialog's help. */
static void CALLBACK message_box_help(LPHELPINFO info)
{
    if (info && info->dwContextId) {
        g_coffer.help_topic = WORD(info->dwContextId);
        help_for_active_dialog();
    }
}

/**********************************************************************
 * message_box_raw
 *
 * Shows a box (or hands it to the prompt seam) with the help topic current while it is up;
 * the owner defaults to the main window. Returns the button pressed.
 */
int message_box_raw(WORD help_topic, HWND owner, const char *text, const char *caption, UINT style)
{
    const WORD saved_topic = g_coffer.help_topic;
    g_coffer.help_topic = help_topic;
    if (!owner)
        owner = g_coffer.main_window;
    g_coffer.message_box_owner = owner;
    g_coffer.message_box_pending = true;
    const bool busy_cursor = g_coffer.busy_cursor_active;
    g_coffer.busy_cursor_active = false;

    if (help_topic < 2)
        style &= ~UINT(MB_HELP);
    else
        style |= MB_HELP;
    int result = s_prompt_hook ? s_prompt_hook(text, caption, style) : kPromptShowReal;
    if (result == kPromptShowReal) {
        /* the box comes up active, so that its keys work without a click first */
        style |= MB_SETFOREGROUND;
        if (help_topic < 2) {
            result = MessageBoxA(owner, text, caption, style);
        } else {
            MSGBOXPARAMSA params = {};
            params.cbSize = sizeof params;
            params.hwndOwner = owner;
            params.hInstance = g_coffer.instance;
            params.lpszText = text;
            params.lpszCaption = caption;
            params.dwStyle = style;
            params.dwContextHelpId = help_topic;
            params.lpfnMsgBoxCallback = message_box_help;
            params.dwLanguageId = 0x400;
            result = MessageBoxIndirectA(&params);
        }
    }
    g_coffer.message_box_pending = false;
    g_coffer.busy_cursor_active = busy_cursor;
    g_coffer.help_topic = saved_topic;
    return result;
}

/**********************************************************************
 * message_box
 *
 * A box captioned "Coffer" (string 311). The text is cut to 898 characters; a "." is added
 * when it ends in neither "." nor "?".
 */
int message_box(WORD help_topic, HWND owner, const char *text, UINT style)
{
    char shown[900];
    lstrcpynA(shown, text ? text : "", 899);
    size_t len = strlen(shown);
    if (len > 0 && shown[len - 1] != '.' && shown[len - 1] != '?') {
        if (len == 898)
            len--;   /* keep room for the full stop */
        shown[len] = '.';
        shown[len + 1] = '\0';
    }
    char caption[64];
    lstrcpynA(caption, load_res_string(IDS_COFFER), sizeof caption);
    return message_box_raw(help_topic, owner, shown, caption, style);
}

int error_box(WORD help_topic, HWND owner, const char *text)
{
    return message_box(help_topic, owner, text, MB_ICONHAND);
}

/**********************************************************************
 * message_box_printf
 *
 * Formats into a 560-byte buffer (a longer result is cut) and shows it with message_box.
 */
int message_box_printf(WORD help_topic, HWND owner, UINT style, const char *format, ...)
{
    char text[560];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return message_box(help_topic, owner, text, style);
}

int show_common_dialog_error(DWORD code)
{
    char text[64];
    snprintf(text, sizeof text, "CommDlgExtendedError %ld", long(code));
    return message_box_raw(0, g_coffer.main_window, text, "Coffer", MB_ICONHAND);
}

/**********************************************************************
 * show_last_error_box
 *
 * The system's text for GetLastError, in an error box without a help topic.
 */
int show_last_error_box(HWND owner)
{
    char *text = nullptr;
    DWORD error = GetLastError();
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<char *>(&text), 0, nullptr);
    char fallback[32];
    if (!text)
        snprintf(fallback, sizeof fallback, "Error %lu", static_cast<unsigned long>(error));
    int result = error_box(0, owner, text ? text : fallback);
    if (text)
        LocalFree(text);
    return result;
}

const char *yes_no_text(int flag)
{
    return load_res_string(flag ? IDS_SI : IDS_NO);
}

/**********************************************************************
 * warn_low_resources
 *
 * The first call after start-up armed the warning shows string 931; later calls do nothing.
 */
void warn_low_resources(void)
{
    if (!g_coffer.low_resources_warning)
        return;
    g_coffer.low_resources_warning = false;
    message_box(0, nullptr, load_res_string(IDS_LOW_RESOURCES), MB_ICONINFORMATION);
}

/**********************************************************************
 * check_system_year / check_system_year_at
 *
 * From the year 2100 on, string 1272 with the year and 0; else 1.
 */
int check_system_year_at(const SYSTEMTIME *now)
{
    if (now->wYear < 2100)
        return 1;
    char text[kResStringSize + 16];
    snprintf(text, sizeof text, load_res_string(IDS_YEAR_2100), int(now->wYear));
    error_box(0, nullptr, text);
    return 0;
}

int check_system_year(void)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    return check_system_year_at(&now);
}
