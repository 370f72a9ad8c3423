/* The hand-over to a running instance: a start with file text gives it to the first usable
 * window of the class "CofferWClass" instead of opening a second window. The names travel by
 * WM_COPYDATA (a drop handle of this process means nothing in another); the receiver treats
 * them as a drop. */
#include "cmdline.h"

#include <cstring>

#include "coffer.h"
#include "common/common.h"
#include "common/services.h"

const ULONG_PTR kHandOverMagic = 0x46445943;   /* "CYDF" */

namespace {

struct search {
    HWND last_seen;
    HWND usable;
};

BOOL CALLBACK look_at_window(HWND hwnd, LPARAM lp)
{
    search *s = reinterpret_cast<search *>(lp);
    char cls[32];
    if (!GetClassNameA(hwnd, cls, sizeof cls) || strcmp(cls, kMainWindowClass) != 0)
        return TRUE;
    s->last_seen = hwnd;
    if (reinterpret_cast<INT_PTR>(GetPropA(hwnd, "busy")) == 1)
        return TRUE;
    HWND wizard = static_cast<HWND>(GetPropA(hwnd, "wizard"));
    HWND popup = GetLastActivePopup(hwnd);
    if (popup != hwnd && popup != wizard)
        return TRUE;
    s->usable = wizard ? wizard : hwnd;
    return FALSE;
}

}  // namespace

/**********************************************************************
 * find_running_instance
 *
 * True when a running instance took the request (this start ends).
 */
bool find_running_instance(const char *file_text, bool no_forwarding)
{
    if (new_instance_setting() || no_forwarding)
        return false;
    search s = {};
    EnumWindows(look_at_window, reinterpret_cast<LPARAM>(&s));
    if (!s.last_seen)
        return false;
    if (s.usable) {
        HWND target = s.usable;
        if (file_text && *file_text) {
            if (reinterpret_cast<INT_PTR>(GetPropA(target, "ViewChain")) == 2)
                return false;
            bring_to_front(target);
            COPYDATASTRUCT cd = {kHandOverMagic, DWORD(strlen(file_text) + 1), const_cast<char *>(file_text)};
            DWORD_PTR result = 0;
            SendMessageTimeoutA(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cd), SMTO_ABORTIFHUNG, 10000,
                                &result);
        } else {
            bring_to_front(target);
            if (IsIconic(target))
                ShowWindow(target, SW_RESTORE);
        }
        return true;
    }
    if (message_box(0, nullptr, load_res_string(528), MB_YESNO | MB_ICONQUESTION) == IDYES)
        return false;
    return true;
}
