/* The program's operations: each part installs its own entries of the window's hooks. */
#include "install_operations.h"

#include "archiver/core/coffer.h"
#include "archiver/core/dialogs/dialogs.h"
#include "archiver/core/run/run.h"
#include "archiver/mailcodec/mc_frontend.h"
#include "archiver/ops/ops.h"
#include "archiver/ui/ui.h"
#include "archiver/ui/print/print.h"
#include "archiver/ui/viewer/viewer.h"
#include "archiver/ui/wizard/wizard.h"

void install_operations(void)
{
    ops_install();
    ui_install();
    print_install();
    viewer_install();
    wizard_install();
    mailcodec_frontend_install();
    run_install_hooks();
    config_install_hooks();
}
