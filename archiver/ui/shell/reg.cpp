/* Registry calls of the shell integration. */
#include "reg.h"

// Each call opens its key, does one operation and closes the key again, so no handle outlives a
// call. Writing creates a missing key, while reading and deleting values only open existing ones.
// A null name addresses the key's default value.
bool reg_set_string(HKEY root, const char *path, const char *name, const char *value)
{
    HKEY key;
    if (RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    // The byte count includes the terminating zero, as REG_SZ data should.
    LONG r = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(value), DWORD(lstrlenA(value) + 1));
    RegCloseKey(key);
    return r == ERROR_SUCCESS;
}

bool reg_get_string(HKEY root, const char *path, const char *name, char *out, int size)
{
    // size must be at least 1; callers may test out[0] instead of the result.
    out[0] = 0;
    HKEY key;
    if (RegOpenKeyExA(root, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0, bytes = DWORD(size);
    LONG r = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE *>(out), &bytes);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
        out[0] = 0;
        return false;
    }
    // Registry strings may be stored without a terminator. With size 11 and the 5 bytes "hover",
    // out[5] becomes 0; data filling the whole buffer loses its last byte to the terminator.
    out[size - 1] = 0;
    if (bytes < DWORD(size))
        out[bytes] = 0;
    return true;
}

bool reg_key_exists(HKEY root, const char *path)
{
    HKEY key;
    if (RegOpenKeyExA(root, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

bool reg_delete_value(HKEY root, const char *path, const char *name)
{
    HKEY key;
    if (RegOpenKeyExA(root, path, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return false;
    // A missing value gives false too, just as a missing key does.
    LONG r = RegDeleteValueA(key, name);
    RegCloseKey(key);
    return r == ERROR_SUCCESS;
}

bool reg_delete_tree(HKEY root, const char *path)
{
    LONG r = RegDeleteTreeA(root, path);
    if (r == ERROR_FILE_NOT_FOUND)
        return true;
    if (r != ERROR_SUCCESS)
        return false;
    // Removes the key itself if it is still there after its contents went; not found counts as
    // done.
    r = RegDeleteKeyA(root, path);
    return r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND;
}

bool reg_key_is_empty(HKEY root, const char *path)
{
    HKEY key;
    // A key that cannot be opened counts as empty, but a failed query below does not.
    if (RegOpenKeyExA(root, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return true;
    DWORD subkeys = 0, values = 0;
    LONG r = RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                              nullptr, nullptr);
    RegCloseKey(key);
    return r == ERROR_SUCCESS && subkeys == 0 && values == 0;
}
