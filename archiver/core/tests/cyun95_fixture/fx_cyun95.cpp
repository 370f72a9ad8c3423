// A stand-in setup-support library for the start-up tests: the entries do nothing; the .def
// file chooses which names (plain, decorated, one missing) the library exports.
#include <windows.h>

extern "C" {
int fx_is_version_ok(void) { return 1; }
int fx_already_running(void) { return 0; }
int fx_pre_setup_save(int, int) { return 1; }
int fx_post_setup_uninstall(int, int) { return 1; }
int fx_post_setup_cleanup(void) { return 1; }
int fx_deinstal_about(int) { return 1; }
}
