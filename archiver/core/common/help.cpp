/* Context help: topics by dialog and by command, and the call into the help files. Topics below
 * 20000 belong to the program's help file, topics from 20000 on to the wizard's. */
#include "common.h"

#include <cstring>

#include "coffer.h"
#include "services.h"
#include "settings/options.h"
#include "resource_ids.h"

BOOL (WINAPI *g_win_help)(HWND, LPCSTR, UINT, ULONG_PTR) = WinHelpA;
/* the names start-up requires beside the program */
const char kHelpFile[] = "coffer.hlp";
const char kWizardHelpFile[] = "cywizard.hlp";

struct topic_pair {
    WORD id;
    WORD topic;
};

/* Help topics of the dialogs, ended by a zero pair. */
static const topic_pair kDialogTopics[] = {
    {IDD_WEB_OR_HELP, 116}, {IDD_TOOLBAR_PAGE, 322}, {IDD_WAIT, 150},   {IDD_CAUTION, 142},
    {IDD_SCAN_DONE, 112},   {IDD_INPUT, 172},        {IDD_DOS_ERROR, 151}, {IDD_PROGRAMS_PAGE, 325},
    {IDD_MISC_PAGE, 324},   {IDD_SYSTEM_PAGE, 326},  {DLGID_FONT, 38},    {IDD_FOLDERS_PAGE, 327},
    {IDD_VIEW_PAGE, 321},   {IDD_ENTRY_PROPERTIES, 328}, {IDD_INTERNAL_ERROR, 1}, {IDD_PASSWORD, 41},
    {IDD_ARCHIVE_INFO, 228}, {0, 0}};

/* Help topics of the menu commands, ended by a zero pair. */
static const topic_pair kCommandTopics[] = {
    {IDM_NEW_ARCHIVE, 10},  {IDM_OPEN, 11},     {IDM_ADD, 12},       {IDM_DELETE, 13},     {IDM_EXTRACT, 14},
    {IDM_VIEW, 15},         {IDM_INSTALL, 16},  {IDM_CHECKOUT, 17},  {IDM_MAKE_EXE, 18},   {IDM_VIRUS_SCAN, 19},
    {IDM_COMMENT, 20},      {IDM_PRINT, 21},    {IDM_TEST, 22},      {IDM_PASSWORD, 41},   {IDM_CONFIGURATION, 23},
    {IDM_HINTS, 54},        {IDM_TUTORIAL, 5},  {IDM_DECODE, 25},    {IDM_WIZARD, 20001},  {0, 0}};

static WORD find_topic(const topic_pair *table, UINT id)
{
    for (; table->id; table++)
        if (table->id == id)
            return table->topic;
    return 0;
}

WORD help_topic_for_dialog(WORD dialog_id)
{
    if (dialog_id == IDD_CAUTION && g_coffer.main_window) {
        /* the caution dialog also serves as "Precaución" boxes of their own topic */
        char title[64] = "";
        GetWindowTextA(GetActiveWindow(), title, sizeof title);
        if (strcmp(title, load_res_string(IDS_PRECAUCION)) == 0)
            return 157;
    }
    return find_topic(kDialogTopics, dialog_id);
}

WORD help_topic_for_command(UINT command)
{
    return find_topic(kCommandTopics, command);
}

/**********************************************************************
 * show_help
 *
 * Calls the help file chosen by the topic with the program's folder as the current folder.
 * On the new shell topic 1 opens the finder instead.
 */
void show_help(HWND owner, UINT command, ULONG_PTR topic)
{
    release_always_on_top();
    if (g_coffer.chicago && command == HELP_CONTEXT && topic == 1) {
        command = HELP_FINDER;
        topic = 0;
    }
    const char *file = (topic < 20000 || command == HELP_PARTIALKEY) ? kHelpFile : kWizardHelpFile;
    char saved[MAX_PATH] = "";
    char folder[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof saved, saved);
    if (GetModuleFileNameA(nullptr, folder, sizeof folder)) {
        char *cut = strrchr(folder, '\\');
        if (cut) {
            *cut = '\0';
            SetCurrentDirectoryA(folder);
        }
    }
    g_win_help(owner ? owner : g_coffer.main_window, file, command, topic);
    if (saved[0])
        SetCurrentDirectoryA(saved);
}

/**********************************************************************
 * help_for_active_dialog
 *
 * Help for the current help topic, else for the current dialog; topic 1 when nothing matches.
 */
void help_for_active_dialog(void)
{
    WORD topic = g_coffer.help_topic;
    if (!topic)
        topic = help_topic_for_dialog(g_coffer.dialog_id);
    show_help(g_coffer.main_window, HELP_CONTEXT, topic ? topic : 1);
}

/**********************************************************************
 * help_show_contents
 *
 * The contents of the program's help file: the finder on the new shell.
 */
void help_show_contents(HWND owner)
{
    show_help(owner, g_coffer.chicago ? HELP_FINDER : HELP_CONTENTS, 0);
}

/**********************************************************************
 * help_quit
 *
 * Closes the help window the program opened (at exit).
 */
void help_quit(HWND owner)
{
    g_win_help(owner, kHelpFile, HELP_QUIT, 0);
}

/**********************************************************************
 * help_for_command
 *
 * Help on help for command 24, the partial-key search for command 26 (the help window forced
 * first while the program stays on top, so that the search comes up over it), else the
 * command's topic, or topic 1.
 */
void help_for_command(UINT command)
{
    if (command == IDM_HELP_ON_HELP) {
        show_help(g_coffer.main_window, HELP_HELPONHELP, 0);
        return;
    }
    if (command == IDM_HELP_SEARCH) {
        static char no_key[] = "";
        if (g_settings.always_on_top)
            show_help(g_coffer.main_window, HELP_FORCEFILE, 0);
        show_help(g_coffer.main_window, HELP_PARTIALKEY, reinterpret_cast<ULONG_PTR>(no_key));
        return;
    }
    WORD topic = help_topic_for_command(command);
    show_help(g_coffer.main_window, HELP_CONTEXT, topic ? topic : 1);
}
