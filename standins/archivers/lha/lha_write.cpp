/* LHA.EXE stand-in: add and delete (being written). */
#include "lha.h"

int lha_add(const lha_command &c)
{
    say("Not available yet");
    return lha_fatal;
}

int lha_delete(const lha_command &c)
{
    say("Not available yet");
    return lha_fatal;
}
