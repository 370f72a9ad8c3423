// The end-to-end tests' common ground: the fixture that gives Quillon.exe a fresh registry key,
// a session database with the saved session "E2E" on the vsftpd fixture (upload mode) and work
// folders, and puts everything back afterwards; and what a person sees of menus, lists and focus.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "config/session_configuration.h"
#include "e2e_driver.h"
#include "keyreg/key_registry.h"
#include "testing/fixtures.h"

namespace e2e {

#ifndef E2E_FIXTURE
#define E2E_FIXTURE "quillon-e2e"
#endif
const char kFixture[] = E2E_FIXTURE;
const char kProductKey[] = "Software\\Ostrand Works\\Quillon";
const char kSessionName[] = "E2E";

inline std::string Join(const std::string& folder, const std::string& name)
{
    return folder + "\\" + name;
}

class QuillonSession : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* fixture = std::getenv("PROJECT_FIXTURE_DIR");
        ASSERT_NE(fixture, nullptr);
        ASSERT_GT(testenv::fixture_port(kFixture), 0) << "the vsftpd fixture did not start";
        // A shallow folder: the folder dialog of the download selects it without trouble.
        m_base = "C:\\quillon-e2e-" + std::to_string(::GetCurrentProcessId());
        e2e::RemoveTree(m_base);
        ::CreateDirectoryA(m_base.c_str(), nullptr);
        for (const char* sub : { "db", "download", "cache", "sync", "sync\\sub" })
            ::CreateDirectoryA(Join(m_base, sub).c_str(), nullptr);

        // The served folder: the server runs without a chroot, so its paths are the machine's.
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_remoteUnix = std::string(fixture) + "/" + kFixture + "/root/incoming/" + info->name();
        m_remote = testenv::windows_path(m_remoteUnix);
        e2e::RemoveTree(m_remote);
        ::CreateDirectoryA(m_remote.c_str(), nullptr);
        // Anonymous users may store files but not make folders: the mirror's folders exist.
        ::CreateDirectoryA(Join(m_remote, "mirror").c_str(), nullptr);
        ::CreateDirectoryA(Join(m_remote, "mirror\\sub").c_str(), nullptr);

        // The program's whole key is set aside for the test and put back afterwards.
        m_backup = std::string(kProductKey) + " (e2e backup " + std::to_string(::GetCurrentProcessId()) + ")";
        HKEY product = nullptr;
        if (::RegOpenKeyExA(HKEY_CURRENT_USER, kProductKey, 0, KEY_ALL_ACCESS, &product) == ERROR_SUCCESS) {
            HKEY backup = nullptr;
            ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_CURRENT_USER, m_backup.c_str(), 0, nullptr, 0,
                                                       KEY_ALL_ACCESS, nullptr, &backup, nullptr));
            ASSERT_EQ(ERROR_SUCCESS, ::RegCopyTreeA(product, nullptr, backup));
            ::RegCloseKey(backup);
            ::RegCloseKey(product);
            m_restore = true;
        }
        ::RegDeleteTreeA(HKEY_CURRENT_USER, kProductKey);
    }

    void TearDown() override
    {
        ::RegDeleteTreeA(HKEY_CURRENT_USER, kProductKey);
        if (m_restore) {
            HKEY backup = nullptr, product = nullptr;
            if (::RegOpenKeyExA(HKEY_CURRENT_USER, m_backup.c_str(), 0, KEY_ALL_ACCESS, &backup) == ERROR_SUCCESS) {
                if (::RegCreateKeyExA(HKEY_CURRENT_USER, kProductKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &product,
                                      nullptr) == ERROR_SUCCESS) {
                    ::RegCopyTreeA(backup, nullptr, product);
                    ::RegCloseKey(product);
                }
                ::RegCloseKey(backup);
            }
            ::RegDeleteTreeA(HKEY_CURRENT_USER, m_backup.c_str());
        }
        e2e::RemoveTree(m_base);
        e2e::RemoveTree(m_remote);
    }

    // The settings a user would have chosen before: no Connect dialog, the folders, binary
    // transfers, replacing without asking, edited copies uploaded without asking, and a file
    // type for .txt whose program is the test editor.
    void WriteSettings()
    {
        e2e::SetString("Global", "Session Database Path", Join(Join(m_base, "db"), "Quillon"));
        e2e::SetDword("Global", "Connect Dialog on Startup", 0);
        e2e::SetString("Global", "Download Directory", Join(m_base, "download"));
        e2e::SetString("Global", "Cache Directory", Join(m_base, "cache"));
        e2e::SetDword("Global", "Remote Edit Upload Action", 1);
        e2e::SetDword("Global", "Transfer Type", 2);
        e2e::SetDword("Global", "Overwrite Action", 1);
        const std::string type = "File Types\\E2E Text";
        e2e::SetString(type, "Application", testenv::bin_dir() + "\\test_editor.exe append");
        e2e::SetString(type, "Extensions", "txt");
        e2e::SetDword(type, "Transfer Type", 2);
        e2e::SetDword(type, "Remote File Open Action", 2);  // open with the type's program, without asking
        e2e::SetString(type, "Default Icon Path", testenv::bin_dir() + "\\..\\art\\icons\\141.ico");
        e2e::SetDword(type, "Default Icon Index", 0);
    }

    // The saved session: anonymous on the fixture's port, starting in the test's folder, keeping
    // the last folder; a second session of another name on another port when one is named.
    void WriteSession(const char* otherName = nullptr, int otherPort = 0)
    {
        const std::string old = e2e::CurrentDirectory();
        // The record engine writes its status log into the current folder.
        ::SetCurrentDirectoryA(Join(m_base, "db").c_str());
        {
            CKeyRegistry database;
            ASSERT_TRUE(database.Create(Join(Join(m_base, "db"), "Quillon").c_str()));
            CKeyRegistryKey root = database.CreateKey("FTP Sites");
            ASSERT_TRUE(root.IsValid());
            root.SetIntValue("Is Folder", 1);
            const int port = m_sessionPort != 0 ? m_sessionPort : testenv::fixture_port(kFixture);
            const std::pair<const char*, int> sessions[] = { { kSessionName, port },
                                                             { otherName, otherPort } };
            for (const auto& named : sessions) {
                if (named.first == nullptr)
                    continue;
                CKeyRegistryKey key = root.CreateKey(named.first);
                ASSERT_TRUE(key.IsValid());
                SessionConfiguration session(0);
                session.m_name = named.first;
                session.m_hostAddress = "127.0.0.1";
                session.m_useSpecifiedHostPort = 1;
                session.m_hostPort = named.second;
                session.m_userName = "anonymous";
                session.m_password = "e2e@example.org";
                session.m_promptForUserName = 0;
                session.m_promptForPassword = 0;
                session.m_promptForAccount = 0;
                session.m_useInitialDirectory = 1;
                session.m_initialDirectory = m_remoteUnix.c_str();
                session.m_saveLastDirectory = 1;
                session.m_initialLocalDirectory = Join(m_base, "sync").c_str();
                ASSERT_TRUE(session.Save(key));
            }
        }
        ::SetCurrentDirectoryA(old.c_str());
    }

    std::string ReadLastDirectory() { return SessionString("Last Directory"); }

    // A text value of the saved session as the program left it in the database.
    std::string SessionString(const char* name)
    {
        const std::string old = e2e::CurrentDirectory();
        ::SetCurrentDirectoryA(Join(m_base, "db").c_str());
        CString value;
        {
            CKeyRegistry database;
            if (database.Open(Join(Join(m_base, "db"), "Quillon").c_str())) {
                CKeyRegistryKey key = database.OpenKey((std::string("/FTP Sites/") + kSessionName).c_str());
                if (key.IsValid())
                    key.GetStringValue(name, value);
            }
        }
        ::SetCurrentDirectoryA(old.c_str());
        return static_cast<LPCSTR>(value);
    }

    std::string m_base, m_remote, m_remoteUnix, m_backup;
    bool m_restore = false;
    int m_sessionPort = 0;  // the saved session's port when not the fixture's own server's
};

// Whether a popup menu of the process is open.
inline bool MenuOpen(const e2e::Program& program)
{
    for (HWND hwnd : program.Windows())
        if (e2e::Program::ClassOf(hwnd) == "#32768" && ::IsWindowVisible(hwnd))
            return true;
    return false;
}

inline DWORD ListMode(HWND list)
{
    return static_cast<DWORD>(::GetWindowLongA(list, GWL_STYLE)) & LVS_TYPEMASK;
}

// The window that has the keyboard focus in the program's thread.
inline HWND FocusOf(HWND window)
{
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    ::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &info);
    return info.hwndFocus;
}


}  // namespace e2e

// The tests name the session's pieces without the namespace.
using e2e::FocusOf;
using e2e::Join;
using e2e::kFixture;
using e2e::kProductKey;
using e2e::kSessionName;
using e2e::ListMode;
using e2e::MenuOpen;
using e2e::QuillonSession;
