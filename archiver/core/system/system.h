/* Version checks of coffer32: file versions of modules and system libraries. */
#pragma once
#include <windows.h>

/* module_version.cpp */
/* The file version of a file as four numbers (major, minor, build, revision); false when the
 * file has no version resource. */
bool read_file_version(const char *path, WORD out[4]);
