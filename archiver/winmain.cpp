/* coffer32's program entry: hands everything to app_main. */
#include "coffer.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE prev, LPSTR cmdline, int show)
{
    return app_main(instance, prev, cmdline, show);
}
