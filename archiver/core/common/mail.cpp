/* Mailing the open archive through the MAPI mail system: one attachment, the archive's name
 * as the subject. MAPI counts only when the system profile's [Mail] has "MAPI" = 1 and the
 * library exists. */
#include "services.h"

#include <mapi.h>

#include <cstring>
#include <initializer_list>
#include <string>

#include "coffer.h"
#include "common.h"
#include "resource_ids.h"

char g_mapi_library[MAX_PATH];

static HMODULE s_mapi;
static LPMAPISENDMAIL s_send_mail;

/* The MAPI library's path when the system profile says MAPI is there and the file exists. */
static bool mapi_library_path(char *path /* OUT: MAX_PATH */)
{
    if (GetProfileIntA("Mail", "MAPI", 0) != 1)
        return false;
    if (g_mapi_library[0]) {
        lstrcpynA(path, g_mapi_library, MAX_PATH);
    } else {
        UINT n = GetSystemDirectoryA(path, MAX_PATH);
        if (n == 0 || n + 12 > MAX_PATH)
            return false;
        strcat(path, "\\mapi32.dll");
    }
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

bool mail_system_installed(void)
{
    char path[MAX_PATH];
    return mapi_library_path(path);
}

static bool load_mapi(void)
{
    if (s_send_mail)
        return true;
    char path[MAX_PATH];
    if (!mapi_library_path(path))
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
 * for the rest). The MAPI result code: SUCCESS_SUCCESS, MAPI_USER_ABORT when the user
 * cancelled, another failure code; kMailUnavailable when MAPI is not available.
 */
ULONG mail_archive(const char *archive_path)
{
    if (!archive_path || !archive_path[0] || !load_mapi())
        return kMailUnavailable;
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
    release_always_on_top();
    busy_begin();
    if (g_coffer.hooks.set_status_text)
        g_coffer.hooks.set_status_text(load_res_string(540));
    ULONG rc = s_send_mail(0, reinterpret_cast<ULONG_PTR>(g_coffer.main_window), &message, MAPI_LOGON_UI | MAPI_DIALOG,
                           0);
    busy_end();
    if (g_coffer.hooks.set_status_text)
        g_coffer.hooks.set_status_text("");
    return rc;
}

/**********************************************************************
 * mail_archive_command
 *
 * Command 101: mails the archive; message 905 only when there is no mail system, nothing when
 * the user cancelled in the mail program, the failure with its code otherwise.
 */
void mail_archive_command(HWND owner, const char *archive_path)
{
    ULONG rc = mail_archive(archive_path);
    if (rc == kMailUnavailable)
        message_box(0, owner, load_res_string(905), MB_ICONEXCLAMATION);
    else if (rc != SUCCESS_SUCCESS && rc != MAPI_USER_ABORT)
        message_box_printf(0, owner, MB_ICONEXCLAMATION, load_res_string(IDS_MAIL_FAILED), archive_path, rc);
}

void mail_unload(void)
{
    if (s_mapi)
        FreeLibrary(s_mapi);
    s_mapi = nullptr;
    s_send_mail = nullptr;
}

/**********************************************************************
 * mail_program_uses_mapi
 *
 * True when the program registered for "mailto" (its first word or quoted path) is one of
 * RUNDLL32, OUTLOOK or MSIMN.
 */
bool mail_program_uses_mapi(void)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "mailto\\shell\\open\\command", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    char command[MAX_PATH * 2] = "";
    DWORD type = 0, size = sizeof command - 1;
    LONG rc = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE *>(command), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    command[size < sizeof command ? size : sizeof command - 1] = '\0';
    const char *start = command;
    const char *end;
    while (*start == ' ')
        start++;
    if (*start == '"') {
        start++;
        end = strchr(start, '"');
    } else {
        end = strchr(start, ' ');
    }
    std::string program = end ? std::string(start, end) : std::string(start);
    size_t slash = program.find_last_of("\\/");
    std::string base = slash == std::string::npos ? program : program.substr(slash + 1);
    size_t dot = base.rfind('.');
    if (dot != std::string::npos)
        base.erase(dot);
    for (const char *known : {"RUNDLL32", "OUTLOOK", "MSIMN"})
        if (_stricmp(base.c_str(), known) == 0)
            return true;
    return false;
}
