/* The setup's wizard branch. When the start-up interface page chooses the wizard, the setup
 * goes on in the wizard's frame: the favourite-folder search, the count of favourite folders,
 * the setup actions and a last page, then the wizard itself. The wizard gives the frame (its
 * entry below, null when the program has no wizard); the setup gives the actions. */
#pragma once
#include <windows.h>

/* Runs the frame in setup mode from the favourite-folder search; true when it ended with the
 * Classic button (the classic window goes on), false when it was closed. */
extern bool (*g_setup_wizard_branch)(HWND owner);

/* The setup actions run quietly with the wizard as the start-up interface ([Coffer] "Wizard"
 * = "1"). */
void setup_wizard_actions(HWND owner);
/* The end of the setup (setup mode left, "Setup" = "0"). */
void setup_wizard_finish(void);
