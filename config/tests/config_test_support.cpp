// Shared fixtures of the configuration tests: see config_test_support.h.
#include "config_test_support.h"

#include <vector>

#include "client/client_app.h"

namespace cfgtest {

// Gives each test a private part of the registry. ProfileTest names a company key after the
// process and the test and builds the application on it; PredefRedirect maps a predefined key to a
// similar fixture key. SetUp has to run before the helpers, because KeyPath is built from
// m_company. The helpers open and close their key on each call: setters create a missing path,
// while readers create nothing and answer false, -1 or an empty list.
const char kAppName[] = "Quillon";

namespace {

void DeleteTree(HKEY root, const std::string& path)
{
    // The results are ignored because the key is normally absent when this runs ahead of a test.
    RegDeleteTreeA(root, path.c_str());
    RegDeleteKeyA(root, path.c_str());
}

bool CreatePath(HKEY root, const std::string& path, HKEY& key)
{
    // Missing parent keys are created too and an existing key is simply opened, so paths can be
    // planted in any order. The caller closes the key.
    return RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr)
           == ERROR_SUCCESS;
}

}  // namespace

std::unique_ptr<CWinApp> ProfileTest::MakeApp()
{
    return std::make_unique<ClientApp>(kAppName);
}

void ProfileTest::SetUp()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_company = "CfgTest-" + std::to_string(GetCurrentProcessId()) + "-" + info->name();
    // A parameterized test has "/" in its name, and a backslash would split the company key into
    // two levels, leaving the upper one behind on removal.
    for (char& c : m_company)
        if (c == '/' || c == '\\')
            c = '_';
    // Process ids are reused, so an aborted earlier run may have left a key of the same name.
    RemoveCompanyKey();
    m_app = MakeApp();
    m_app->SetRegistryKey(m_company.c_str());
}

void ProfileTest::TearDown()
{
    // The application goes before its key, so nothing it does while being destroyed can leave the
    // key behind.
    m_app.reset();
    RemoveCompanyKey();
}

void ProfileTest::RemoveCompanyKey()
{
    DeleteTree(HKEY_CURRENT_USER, "Software\\" + m_company);
}

std::string ProfileTest::KeyPath(const std::string& section) const
{
    // For the section "Global" this gives "Software\<company>\Quillon\Global"; an empty section
    // gives the application key itself, without a trailing backslash.
    std::string path = "Software\\" + m_company + "\\" + kAppName;
    if (!section.empty())
        path += "\\" + section;
    return path;
}

bool ProfileTest::KeyExists(const std::string& section) const
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, KeyPath(section).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

void ProfileTest::SetString(const std::string& section, const char* name, const std::string& value, DWORD type)
{
    HKEY key = nullptr;
    ASSERT_TRUE(CreatePath(HKEY_CURRENT_USER, KeyPath(section), key));
    RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
    RegCloseKey(key);
}

void ProfileTest::SetDword(const std::string& section, const char* name, DWORD value)
{
    HKEY key = nullptr;
    ASSERT_TRUE(CreatePath(HKEY_CURRENT_USER, KeyPath(section), key));
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

bool ProfileTest::GetString(const std::string& section, const char* name, std::string& value) const
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, KeyPath(section).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0, size = 0;
    // The first query fetches only type and size. Another string type, such as REG_EXPAND_SZ,
    // counts as a failure.
    bool ok = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ;
    if (ok) {
        // The extra zero byte ends the text even if the value was stored without a terminator.
        std::vector<char> data(size + 1, '\0');
        ok = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size)
             == ERROR_SUCCESS;
        value = data.data();
    }
    RegCloseKey(key);
    return ok;
}

bool ProfileTest::GetDword(const std::string& section, const char* name, DWORD& value) const
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, KeyPath(section).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0, size = sizeof value;
    // The data is written before the type is tested, so value has a meaning only when the result
    // is true.
    bool ok = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS
              && type == REG_DWORD;
    RegCloseKey(key);
    return ok;
}

bool ProfileTest::ValueExists(const std::string& section, const char* name) const
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, KeyPath(section).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    bool ok = RegQueryValueExA(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

int ProfileTest::ValueCount(const std::string& section) const
{
    HKEY key = nullptr;
    // -1 tells a missing key from an existing key without values, which gives 0.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, KeyPath(section).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return -1;
    DWORD values = 0;
    RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                     nullptr, nullptr);
    RegCloseKey(key);
    return int(values);
}

std::vector<std::string> ProfileTest::SubkeyNames(const std::string& section) const
{
    std::vector<std::string> names;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, KeyPath(section).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return names;
    // Registry key names have at most 255 characters, so no name is cut.
    char name[300];
    for (DWORD i = 0;; ++i) {
        // The call replaces size with the length of the name it found, so the full capacity has to
        // be set again for each key.
        DWORD size = sizeof name;
        if (RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.push_back(name);
    }
    RegCloseKey(key);
    return names;
}

PredefRedirect::PredefRedirect(HKEY predefined, const std::string& name) : m_predefined(predefined)
{
    m_path = "Software\\CfgTestPredef-" + std::to_string(GetCurrentProcessId()) + "-" + name;
    DeleteTree(HKEY_CURRENT_USER, m_path);
    if (!CreatePath(HKEY_CURRENT_USER, m_path, m_key))
        return;
    // From here on this process's use of the predefined key reaches the fixture key. m_ok stays
    // false if either the creation or the mapping failed, so tests check ok() first.
    m_ok = RegOverridePredefKey(predefined, m_key) == ERROR_SUCCESS;
}

PredefRedirect::~PredefRedirect()
{
    // The mapping is undone before the fixture key is closed and deleted, so the predefined key
    // never points at a removed key.
    RegOverridePredefKey(m_predefined, nullptr);
    if (m_key != nullptr)
        RegCloseKey(m_key);
    DeleteTree(HKEY_CURRENT_USER, m_path);
}

void PredefRedirect::SetString(const std::string& path, const char* name, const std::string& value, DWORD type)
{
    HKEY key = nullptr;
    ASSERT_TRUE(CreatePath(m_key, path, key)) << path;
    RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
    RegCloseKey(key);
}

void PredefRedirect::SetDword(const std::string& path, const char* name, DWORD value)
{
    HKEY key = nullptr;
    ASSERT_TRUE(CreatePath(m_key, path, key)) << path;
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

}  // namespace cfgtest
