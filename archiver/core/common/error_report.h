/* What the error report asks of the operations: the compression library's bound unzip entry,
 * written by the operations (they bind the library) when they are installed. */
#pragma once

#include <cstdio>

extern void (*g_report_engine_entry)(FILE *report);
