/* The operation hooks: null until their owners install them at start-up. */
#include "ops_hooks.h"

ops_hooks g_ops;
