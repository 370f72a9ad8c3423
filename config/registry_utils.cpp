// Raw registry access: see registry_utils.h.
#include "registry_utils.h"

#include <cstring>
#include <vector>

#include "framework/winapp.h"

// Opens a section of the application's registry key and reads or writes single values through the
// raw registry calls. A caller gets the key from OpenProfileSection and passes it to the helpers,
// which leave it open. A null or empty section means the application's own key. Failures are
// reported as null or false, without the error code.
HKEY OpenProfileSection(LPCSTR section, REGSAM access, bool create)
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr || app->m_pszRegistryKey == nullptr || app->m_pszProfileName == nullptr)
        return nullptr;
    CString path;
    path.Format("Software\\%s\\%s", app->m_pszRegistryKey, app->m_pszProfileName);
    if (section != nullptr && *section != '\0') {
        path += "\\";
        path += section;
    }
    HKEY key = nullptr;
    LONG rc = create ? RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, access, nullptr, &key, nullptr)
                     : RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, access, &key);
    return rc == ERROR_SUCCESS ? key : nullptr;
}

bool ReadRegistryText(HKEY key, LPCSTR name, CString& text, DWORD maxBytes, DWORD& storedBytes)
{
    storedBytes = 0;
    // The extra byte leaves room for a terminator when the data fills all maxBytes without one.
    std::vector<char> buffer(maxBytes + 1, '\0');
    DWORD type = 0, size = maxBytes;
    const LONG rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size);
    // On failure text keeps its old content, while storedBytes is already 0.
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ) || size > maxBytes)
        return false;
    // Counts the data, not the characters: "abc" stored with its NUL gives 4.
    storedBytes = size;
    buffer[size] = '\0';
    text = buffer.data();
    return true;
}

bool ReadRegistryText(HKEY key, LPCSTR name, CString& text, DWORD maxBytes)
{
    DWORD stored = 0;
    return ReadRegistryText(key, name, text, maxBytes, stored);
}

bool ReadRegistryDword(HKEY key, LPCSTR name, DWORD& value, DWORD& bytes)
{
    DWORD read = 0, type = 0;
    // Passes the capacity in and receives the size, so it can change even when the read fails;
    // value changes only on success.
    bytes = sizeof read;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&read), &bytes) != ERROR_SUCCESS)
        return false;
    value = read;
    return true;
}

bool WriteRegistryText(HKEY key, LPCSTR name, LPCSTR text)
{
    if (text == nullptr)
        text = "";
    // A REG_SZ size includes the NUL, so "abc" is written as 4 bytes.
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), DWORD(strlen(text) + 1))
           == ERROR_SUCCESS;
}

bool WriteRegistryDword(HKEY key, LPCSTR name, DWORD value)
{
    return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value)
           == ERROR_SUCCESS;
}
