/* coffer32's program entry: installs the operations built so far, then hands everything to
 * app_main. */
#include "coffer.h"
#include "archiver/ops/ops.h"
#include "archiver/ui/ui.h"
#include "archiver/ui/print/print.h"
#include "archiver/ui/viewer/viewer.h"
#include "archiver/ui/wizard/wizard.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE prev, LPSTR cmdline, int show)
{
    ops_install();
    ui_install();
    print_install();
    viewer_install();
    wizard_install();
    return app_main(instance, prev, cmdline, show);
}
