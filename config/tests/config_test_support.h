// Shared fixtures of the configuration tests: a throw-away company key for the application's
// profile (removed before and after each test), raw registry helpers to plant and inspect
// values, and redirection of a predefined key to a fixture key.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "framework/framework.h"

namespace cfgtest {

extern const char kAppName[];  // the application name under the company key

// The application's registry under a throw-away company key.
class ProfileTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // "Software\<company>\<app>[\section]" under HKEY_CURRENT_USER.
    std::string KeyPath(const std::string& section = std::string()) const;
    bool KeyExists(const std::string& section) const;
    // Raw access below the application key.
    void SetString(const std::string& section, const char* name, const std::string& value, DWORD type = REG_SZ);
    void SetDword(const std::string& section, const char* name, DWORD value);
    bool GetString(const std::string& section, const char* name, std::string& value) const;
    bool GetDword(const std::string& section, const char* name, DWORD& value) const;
    bool ValueExists(const std::string& section, const char* name) const;
    int ValueCount(const std::string& section) const;
    std::vector<std::string> SubkeyNames(const std::string& section) const;

    CWinApp& App() { return *m_app; }
    std::string m_company;
    // Made by SetUp; a derived fixture may make another application object instead.
    virtual std::unique_ptr<CWinApp> MakeApp();

private:
    void RemoveCompanyKey();
    std::unique_ptr<CWinApp> m_app;
};

// Points a predefined key (HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT) at a fresh fixture key under
// HKEY_CURRENT_USER for its lifetime; the fixture key is removed afterwards.
class PredefRedirect
{
public:
    PredefRedirect(HKEY predefined, const std::string& name);
    ~PredefRedirect();
    PredefRedirect(const PredefRedirect&) = delete;
    PredefRedirect& operator=(const PredefRedirect&) = delete;
    bool ok() const { return m_ok; }
    HKEY key() const { return m_key; }
    // Creates path below the fixture key and sets a value on it (null name: the default value).
    void SetString(const std::string& path, const char* name, const std::string& value, DWORD type = REG_SZ);
    void SetDword(const std::string& path, const char* name, DWORD value);

private:
    HKEY m_predefined;
    std::string m_path;
    HKEY m_key = nullptr;
    bool m_ok = false;
};

// Deletes a folder and everything in it.

}  // namespace cfgtest
