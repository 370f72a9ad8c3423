/* coffer32's wizard, setup and shell-integration user interface. */
#pragma once
#include <windows.h>

/* Gives the window its hooks of this part: the Folders, Program Locations and System pages,
 * the start-up association check, the shell and program configuration commands. */
void ui_install(void);

/* The About box's wizard picture: shown in the control while the wizard interface is in use
 * (the wizard sets it); null when it cannot be shown, and the classic picture is drawn. */
extern const char *(*g_about_wizard_picture)(HWND control);
