/* The settings store of coffer32: ini-style calls (section, key, default, file). Calls whose file
 * name begins with "COFFER" (any case; every call site passes "coffer32.ini") are served from the
 * registry, one key per section under HKEY_CURRENT_USER "SOFTWARE\Dorval Labs\Coffer" with REG_SZ
 * values; any other file name goes to the ini-file functions of Windows. Section "WinIni" is
 * mirrored under HKEY_LOCAL_MACHINE. Registry failures are silent: reads give the default,
 * writes return 0. */
#pragma once
#include <windows.h>

#include <cstdio>

extern const char kSettingsFile[];      /* "coffer32.ini" */
extern const char kSettingsRoot[];      /* "SOFTWARE\\Dorval Labs\\Coffer" */

/* store.cpp */
/* The store's root key path (under both hives); null restores the default. Child processes
 * take it from the environment variable COFFER_SETTINGS_ROOT, which the program never sets. */
void settings_set_root(const char *path);
const char *settings_root(void);
bool settings_is_registry_file(const char *file);
int settings_get_string(const char *section, const char *key, const char *def, char *buffer, int size,
                        const char *file);
int settings_get_int(const char *section, const char *key, int def, const char *file);
int settings_write_string(const char *section, const char *key, const char *value, const char *file);
int settings_write_int(const char *section, const char *key, int value, const char *file);
int settings_get_win_ini_string(const char *section, const char *key, const char *def, char *buffer, int size);
int settings_write_win_ini_string(const char *section, const char *key, const char *value);
bool delete_registry_key(HKEY hive, const char *key);
bool delete_settings_key(void);
/* The deletion of one key; tests replace it to make a deletion fail. */
extern LONG (WINAPI *g_reg_delete_key)(HKEY, LPCSTR);

/* registry_dump.cpp */
/* Writes the program's registry keys (both hives' maker key, the ".ZIP" and "Coffer" classes,
 * the shell-extension keys, the File Manager add-ons) as text. */
void dump_program_registry(FILE *out);
/* The dump of one key and its subkeys (at most 11 levels). */
void dump_registry_key(FILE *out, HKEY hive, const char *path);

/* binary_value.cpp */
constexpr int kMaxBinaryValue = 301;
void encode_binary_value(const void *bytes, int length, char *text /* OUT: 2 * length + 3 bytes */);
bool decode_binary_value(const char *text, void *bytes /* OUT: length bytes, only on success */, int length);
/* A binary setting of at most 301 bytes; the read is false (buffer unchanged) when the value is
 * absent, of another length, not hexadecimal, has a wrong sum or trailing text. */
bool settings_get_binary(const char *section, const char *key, void *buffer, int length, const char *file);
int settings_write_binary(const char *section, const char *key, const void *bytes, int length, const char *file);

/* migrate.cpp */
/* Moves the settings of the old ini file into the store, once (nothing when the store's key
 * exists); true when it ran. */
bool migrate_ini_to_registry(const char *ini_file);
