/* coffer32's wizard interface: the frame that shows one page at a time, its pages, the archive
 * finder over the favourite Zip folders, and the wizard's options. */
#pragma once

/* Gives the window its wizard hooks: the wizard interface, whether it may run, and the
 * interface question at close. */
void wizard_install(void);
