// coffer32's settings root for tests that start the program (see coffer_settings.h).
#include "coffer_settings.h"

#include <windows.h>

namespace testenv {

// Fills a registry key for one test and points the program at it through COFFER_SETTINGS_ROOT. The
// whole m_base tree is deleted before filling as well as at the end, so values left by an
// interrupted run do not carry over.
CofferSettings::CofferSettings(const std::string &name)
    : m_base("Software\\CofferTests\\" + name), m_root(m_base + "\\Coffer")
{
    RegDeleteTreeA(HKEY_CURRENT_USER, m_base.c_str());
    set("WinIni", "win32_version", "7.0");
    for (const char *key : {"Wizard", "AutoOpen", "AssocMsg", "ShowTips"})
        set("Coffer", key, "0");
    SetEnvironmentVariableA("COFFER_SETTINGS_ROOT", m_root.c_str());
}

CofferSettings::~CofferSettings()
{
    SetEnvironmentVariableA("COFFER_SETTINGS_ROOT", nullptr);
    SetEnvironmentVariableA("CYTMP", nullptr);
    RegDeleteTreeA(HKEY_CURRENT_USER, m_base.c_str());
}

void CofferSettings::set(const std::string &section, const std::string &name, const std::string &value) const
{
    // The byte count of a REG_SZ value includes the closing null: "7.0" is stored with 4.
    RegSetKeyValueA(HKEY_CURRENT_USER, (m_root + "\\" + section).c_str(), name.c_str(), REG_SZ, value.c_str(),
                    DWORD(value.size() + 1));
}

void CofferSettings::use_temp_folder(const std::string &folder)
{
    CreateDirectoryA(folder.c_str(), nullptr);
    SetEnvironmentVariableA("CYTMP", folder.c_str());
}

}  // namespace testenv
