/* Mailing the open archive through the MAPI mail system: one attachment, the archive's name
 * as the subject. MAPI counts only when the system profile's [Mail] has "MAPI" = 1 and the
 * library exists. */
#include "services.h"

#include <mapi.h>

#include <cstring>

#include "coffer.h"
#include "common.h"

char g_mapi_library[MAX_PATH];

static HMODULE s_mapi;
static LPMAPISENDMAIL s_send_mail;

static bool load_mapi(void)
{
    if (s_send_mail)
        return true;
    if (GetProfileIntA("Mail", "MAPI", 0) != 1)
        return false;
    char path[MAX_PATH];
    if (g_mapi_library[0]) {
        lstrcpynA(path, g_mapi_library, sizeof path);
    } else {
        UINT n = GetSystemDirectoryA(path, sizeof path);
        if (n == 0 || n + 12 > sizeof path)
            return false;
        strcat(path, "\\mapi32.dll");
    }
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES)
        return false;
    s_mapi = LoadLibraryA(path);
    if (!s_mapi)
        return false;
    s_send_mail = reinterpret_cast<LPMAPISENDMAIL>(reinterpret_cast<void (*)(void)>(GetProcAddress(s_mapi, "MAPISendMail")));
    if (!s_send_mail) {
        FreeLibrary(s_mapi);
        s_mapi = nullptr;
    }
    return s_send_mail != nullptr;
}

/**********************************************************************
 * mail_archive
 *
 * Sends the archive as the one attachment of a new message (the mail program's dialog asks
 * for the rest). False when MAPI is not available or the send failed.
 */
bool mail_archive(const char *archive_path)
{
    if (!archive_path || !archive_path[0] || !load_mapi())
        return false;
    char path[MAX_PATH];
    lstrcpynA(path, archive_path, sizeof path);
    const char *name = strrchr(path, '\\') ? strrchr(path, '\\') + 1 : path;
    char subject[MAX_PATH];
    lstrcpynA(subject, name, sizeof subject);
    char body[] = " ";
    MapiFileDesc file = {};
    file.nPosition = ULONG(-1);
    file.lpszPathName = path;
    file.lpszFileName = const_cast<char *>(name);
    MapiMessage message = {};
    message.lpszSubject = subject;
    message.lpszNoteText = body;
    message.nFileCount = 1;
    message.lpFiles = &file;
    busy_begin();
    ULONG rc = s_send_mail(0, reinterpret_cast<ULONG_PTR>(g_coffer.main_window), &message, MAPI_LOGON_UI | MAPI_DIALOG,
                           0);
    busy_end();
    return rc == SUCCESS_SUCCESS;
}

void mail_unload(void)
{
    if (s_mapi)
        FreeLibrary(s_mapi);
    s_mapi = nullptr;
    s_send_mail = nullptr;
}
