/* coffer32's program entry: installs the operations, then hands everything to app_main. */
#include "archiver/core/coffer.h"
#include "install_operations.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE prev, LPSTR cmdline, int show)
{
    install_operations();
    return app_main(instance, prev, cmdline, show);
}
