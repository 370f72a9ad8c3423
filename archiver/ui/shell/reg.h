/* Small registry calls of the shell integration: every path is below a root of g_shell. */
#pragma once
#include <windows.h>

bool reg_set_string(HKEY root, const char *path, const char *name, const char *value);
/* False (out empty) when the key or the string value is missing or too long. */
bool reg_get_string(HKEY root, const char *path, const char *name, char *out, int size);
bool reg_key_exists(HKEY root, const char *path);
bool reg_delete_value(HKEY root, const char *path, const char *name);
/* Deletes the key and everything below it; a missing key counts as deleted. */
bool reg_delete_tree(HKEY root, const char *path);
/* True when the key holds neither subkeys nor values (the default value counts). */
bool reg_key_is_empty(HKEY root, const char *path);
