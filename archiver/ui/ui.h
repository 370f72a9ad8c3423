/* coffer32's wizard, setup and shell-integration user interface. */
#pragma once
#include <windows.h>

/* Gives the window its hooks of this part: the Folders, Program Locations and System pages,
 * the start-up association check, the shell and program configuration commands. */
void ui_install(void);

/* The About box's wizard picture: shown in the control while the wizard interface is in use
 * (the wizard sets it); null when it cannot be shown, and the classic picture is drawn. */
extern const char *(*g_about_wizard_picture)(HWND control);

/* Install's tracking of a setup program's changes through the setup-support library
 * (setup/change_tracking.cpp). 1202's state: shown and ticked only when the library can track. */
bool tracking_available(void);
/* OK of the install dialog with tracking ticked: 494 when another instance tracks, the
 * pre-setup save (549 on failure, asked whether to go on). False: the install stops. */
bool tracking_before_setup(HWND owner, const char *setup_program, bool *tracking /* OUT */);
/* The post-setup step (or the change viewer), only once the setup program's process has
 * ended; false when it still runs or nothing tracks. */
bool tracking_after_setup(HWND owner, HANDLE setup_process, bool view_changes);
