/* coffer32's wizard, setup and shell-integration user interface. */
#pragma once

/* Gives the window its hooks of this part: the Folders, Program Locations and System pages,
 * the start-up association check, the shell and program configuration commands. */
void ui_install(void);
