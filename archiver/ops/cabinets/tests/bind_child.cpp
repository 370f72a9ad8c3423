// A program that binds the cabinet helper from its own folder, as coffer32 does, writing every
// box it would show to standard output; run from folders holding no helper or a wrong one.
// Exit code: the first binding's result * 10 + the second's (which must not try again).
#include <windows.h>

#include <cstdio>

#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/ops/cabinets/cabinets.h"

static int print_box(const char *text, const char *, UINT)
{
    printf("box %s\n", text);
    fflush(stdout);
    return IDOK;
}

int main(void)
{
    g_coffer.instance = GetModuleHandleA(nullptr);
    set_prompt_hook(print_box);
    int first = ensure_cab_helper_loaded();
    int second = ensure_cab_helper_loaded();
    printf("cabinet %d\n", is_cabinet("nothing.cab") ? 1 : 0);
    return first * 10 + second;
}
