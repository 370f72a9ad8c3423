// Quillon's application object run inside a test or benchmark process, as the program starts it:
// a throw-away company key (removed before and after), no Connect dialog at start-up, the
// session database in a temporary folder of its own (removed afterwards), the command line given.
// Header-only and named by its path (it needs the client, which the test support library must not):
// the client's tests and the benchmarks of its windows both include it.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "client/client_app.h"
#include "testing/message_pump.h"

namespace testenv {

class QuillonApp
{
public:
    // `company` names the key below Software and the temporary folder; it must be this run's own.
    explicit QuillonApp(std::string company) : m_company(std::move(company))
    {
        DeleteKey("Software\\" + m_company);
        char temp[MAX_PATH];
        ::GetTempPathA(sizeof temp, temp);
        m_folder = std::string(temp) + m_company;
        ::CreateDirectoryA(m_folder.c_str(), nullptr);
        SetDword("Global", "Connect Dialog on Startup", 0);
        SetString("Global", "Session Database Path", m_folder + "\\Quillon");
        m_arguments = {"Quillon.exe"};
    }
    ~QuillonApp()
    {
        if (m_app != nullptr)
            Exit();
        DeleteKey("Software\\" + m_company);
        RemoveFolder(m_folder);
    }
    QuillonApp(const QuillonApp&) = delete;
    QuillonApp& operator=(const QuillonApp&) = delete;

    const std::string& Company() const { return m_company; }
    // The temporary folder: the session database is its Quillon folder.
    const std::string& Folder() const { return m_folder; }
    // The command line the application reads (the program's name first).
    std::vector<std::string>& Arguments() { return m_arguments; }

    // The application's key below HKEY_CURRENT_USER, or one of its sections ("Global", ...).
    std::string Key(const std::string& section) const
    {
        return "Software\\" + m_company + "\\Quillon" + (section.empty() ? "" : "\\" + section);
    }
    bool SetString(const std::string& section, const char* name, const std::string& value, DWORD type = REG_SZ)
    {
        return SetValue(section, name, type, value.c_str(), static_cast<DWORD>(value.size() + 1));
    }
    bool SetDword(const std::string& section, const char* name, DWORD value)
    {
        return SetValue(section, name, REG_DWORD, &value, sizeof value);
    }

    // A new application object on the company key and the command line (not started).
    ClientApp& Make()
    {
        m_app = new ClientApp("Quillon");
        m_app->m_companyKey = m_company.c_str();
        m_app->m_arguments = [this](int& argc, char**& argv) {
            m_argv.clear();
            for (std::string& argument : m_arguments)
                m_argv.push_back(&argument[0]);
            argc = static_cast<int>(m_argv.size());
            argv = m_argv.data();
        };
        return *m_app;
    }
    ClientApp* App() const { return m_app; }

    // Makes the application if not yet made and runs its start-up; false when that failed.
    BOOL Start()
    {
        if (m_app == nullptr)
            Make();
        return m_app->InitInstance();
    }

    // Closes what is open, runs the exit steps and deletes the application object; its exit code.
    int Exit()
    {
        if (m_app->m_pMainWnd != nullptr && m_app->m_pMainWnd->GetSafeHwnd() != nullptr) {
            m_app->CloseAllDocuments(FALSE);
            m_app->m_pMainWnd->DestroyWindow();
        }
        pump_idle();
        const int code = m_app->ExitInstance();
        delete m_app;
        m_app = nullptr;
        take_messages(nullptr, WM_QUIT, WM_QUIT);
        return code;
    }

    // Deletes a folder and everything below it.
    static void RemoveFolder(const std::string& folder)
    {
        WIN32_FIND_DATAA data;
        HANDLE find = ::FindFirstFileA((folder + "\\*").c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::string name = data.cFileName;
                if (name == "." || name == "..")
                    continue;
                const std::string path = folder + "\\" + name;
                if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    RemoveFolder(path);
                else
                    ::DeleteFileA(path.c_str());
            } while (::FindNextFileA(find, &data));
            ::FindClose(find);
        }
        ::RemoveDirectoryA(folder.c_str());
    }
    // Deletes a key and everything below it (HKEY_CURRENT_USER).
    static void DeleteKey(const std::string& path)
    {
        ::RegDeleteTreeA(HKEY_CURRENT_USER, path.c_str());
        ::RegDeleteKeyA(HKEY_CURRENT_USER, path.c_str());
    }

private:
    bool SetValue(const std::string& section, const char* name, DWORD type, const void* data, DWORD size)
    {
        HKEY key = nullptr;
        if (::RegCreateKeyExA(HKEY_CURRENT_USER, Key(section).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr) != ERROR_SUCCESS)
            return false;
        const bool set =
            ::RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
        ::RegCloseKey(key);
        return set;
    }

    std::string m_company;
    std::string m_folder;
    std::vector<std::string> m_arguments;
    std::vector<char*> m_argv;
    ClientApp* m_app = nullptr;
};

}  // namespace testenv
