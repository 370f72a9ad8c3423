/* The setup's side of its wizard branch: the actions with the wizard as the start-up interface
 * and the end of the setup, called from the wizard frame's setup pages. */
#include "setup_wizard.h"

#include "setup.h"

#include "archiver/core/settings/settings.h"

bool (*g_setup_wizard_branch)(HWND owner);

void setup_wizard_actions(HWND owner)
{
    g_setup.quiet = true;
    g_setup.wizard_start = true;
    complete_setup(owner);
    settings_write_string("Coffer", "Wizard", "1", kSettingsFile);
}

void setup_wizard_finish(void)
{
    if (!g_setup.finished)
        setup_finish();
}
