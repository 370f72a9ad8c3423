// The application's settings: registry profile (or .INI file) calls of CWinApp.
//
// Keys are created only by writes. Reads open what exists and fall back to the
// caller's default for anything missing or stored with another type, so a
// program that merely looks at a setting leaves no trace in the registry.
#include <vector>

#include "winapp.h"

namespace {

// "Software\<company>\<application>"
CString AppKeyPath(LPCSTR company, LPCSTR application)
{
    CString path("Software\\");
    path += company;
    path += "\\";
    path += application;
    return path;
}

}  // namespace

void CWinApp::SetRegistryKey(LPCSTR lpszRegistryKey)
{
    m_registryKey = lpszRegistryKey;
    m_pszRegistryKey = m_registryKey;
    // Below the company key the application's own key is named after the application.
    m_profileName = m_pszAppName;
    m_pszProfileName = m_profileName;
}

void CWinApp::SetRegistryKey(UINT nIDRegistryKey)
{
    CString company;
    company.LoadString(nIDRegistryKey);
    SetRegistryKey(company);
}

HKEY CWinApp::GetAppRegistryKey()
{
    if (m_pszRegistryKey == nullptr || m_pszProfileName == nullptr)
        return nullptr;
    HKEY key = nullptr;
    LONG rc = RegCreateKeyExA(HKEY_CURRENT_USER, AppKeyPath(m_pszRegistryKey, m_pszProfileName), 0, nullptr,
                              REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr, &key, nullptr);
    return rc == ERROR_SUCCESS ? key : nullptr;
}

HKEY CWinApp::GetSectionKey(LPCSTR lpszSection)
{
    if (lpszSection == nullptr)
        return nullptr;
    HKEY appKey = GetAppRegistryKey();
    if (appKey == nullptr)
        return nullptr;
    HKEY key = nullptr;
    LONG rc = RegCreateKeyExA(appKey, lpszSection, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                              nullptr, &key, nullptr);
    RegCloseKey(appKey);
    return rc == ERROR_SUCCESS ? key : nullptr;
}

HKEY CWinApp::OpenSection(LPCSTR lpszSection, REGSAM access) const
{
    if (m_pszRegistryKey == nullptr || m_pszProfileName == nullptr || lpszSection == nullptr)
        return nullptr;
    CString path = AppKeyPath(m_pszRegistryKey, m_pszProfileName);
    path += "\\";
    path += lpszSection;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, access, &key) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

UINT CWinApp::GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault)
{
    if (m_pszRegistryKey == nullptr)
        return GetPrivateProfileIntA(lpszSection, lpszEntry, nDefault, m_pszProfileName);

    HKEY key = OpenSection(lpszSection, KEY_READ);
    if (key == nullptr)
        return static_cast<UINT>(nDefault);
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof value;
    LONG rc = RegQueryValueExA(key, lpszEntry, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value)
        return static_cast<UINT>(nDefault);
    return value;
}

BOOL CWinApp::WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue)
{
    if (m_pszRegistryKey == nullptr) {
        char text[16];
        wsprintfA(text, "%d", nValue);
        return WritePrivateProfileStringA(lpszSection, lpszEntry, text, m_pszProfileName);
    }
    if (lpszEntry == nullptr)
        return FALSE;
    HKEY key = GetSectionKey(lpszSection);
    if (key == nullptr)
        return FALSE;
    DWORD value = static_cast<DWORD>(nValue);
    LONG rc = RegSetValueExA(key, lpszEntry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

CString CWinApp::GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault)
{
    CString fallback(lpszDefault);
    if (m_pszRegistryKey == nullptr) {
        // The .INI call reports truncation only by filling the buffer; grow until it fits.
        std::vector<char> buffer(256);
        for (;;) {
            DWORD got = GetPrivateProfileStringA(lpszSection, lpszEntry, fallback, buffer.data(),
                                                 static_cast<DWORD>(buffer.size()), m_pszProfileName);
            if (got + 1 < buffer.size() || buffer.size() >= (1u << 20))
                return CString(buffer.data(), static_cast<int>(got));
            buffer.resize(buffer.size() * 4);
        }
    }

    HKEY key = OpenSection(lpszSection, KEY_READ);
    if (key == nullptr)
        return fallback;
    CString result = fallback;
    // The value may change between asking its size and reading it: retry a few times.
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD type = 0;
        DWORD size = 0;
        LONG rc = RegQueryValueExA(key, lpszEntry, nullptr, &type, nullptr, &size);
        if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
            break;
        std::vector<char> data(static_cast<size_t>(size) + 1, '\0');
        DWORD got = size;
        rc = RegQueryValueExA(key, lpszEntry, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &got);
        if (rc == ERROR_MORE_DATA)
            continue;
        if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
            break;
        // Stored data need not end in a NUL: stop at the first one or at the size read.
        size_t length = 0;
        while (length < got && data[length] != '\0')
            ++length;
        result = CString(data.data(), static_cast<int>(length));
        break;
    }
    RegCloseKey(key);
    return result;
}

BOOL CWinApp::WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue)
{
    if (m_pszRegistryKey == nullptr)
        return WritePrivateProfileStringA(lpszSection, lpszEntry, lpszValue, m_pszProfileName);
    if (lpszSection == nullptr)
        return FALSE;

    if (lpszEntry == nullptr) {
        // Delete the whole section; a section that does not exist is already gone.
        HKEY appKey = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, AppKeyPath(m_pszRegistryKey, m_pszProfileName), 0,
                          KEY_READ | KEY_WRITE, &appKey) != ERROR_SUCCESS)
            return TRUE;
        LONG rc = RegDeleteTreeA(appKey, lpszSection);
        if (rc == ERROR_SUCCESS)
            rc = RegDeleteKeyA(appKey, lpszSection);
        RegCloseKey(appKey);
        return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
    }

    if (lpszValue == nullptr) {
        // Deleting from a section that does not exist must not create it.
        HKEY key = OpenSection(lpszSection, KEY_WRITE);
        if (key == nullptr)
            return TRUE;
        LONG rc = RegDeleteValueA(key, lpszEntry);
        RegCloseKey(key);
        return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
    }

    HKEY key = GetSectionKey(lpszSection);
    if (key == nullptr)
        return FALSE;
    LONG rc = RegSetValueExA(key, lpszEntry, 0, REG_SZ, reinterpret_cast<const BYTE*>(lpszValue),
                             static_cast<DWORD>(lstrlenA(lpszValue) + 1));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}
