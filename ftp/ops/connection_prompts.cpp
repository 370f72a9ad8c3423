// The registration point of the engine's user prompts (see connection_prompts.h).
#include "connection_prompts.h"

static ConnectionPrompts *g_prompts = nullptr;

ConnectionPrompts *SetConnectionPrompts(ConnectionPrompts *prompts)
{
    ConnectionPrompts *previous = g_prompts;
    g_prompts = prompts;
    return previous;
}

ConnectionPrompts *GetConnectionPrompts()
{
    return g_prompts;
}
