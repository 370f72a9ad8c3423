// A fixture for tests that use a real session database: the application's profile under a
// throw-away company key, and a temporary folder that is the program folder (the database files)
// and the current folder (the record engine's status log).
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "client/client_app.h"
#include "config/session_database.h"
#include "config_test_support.h"
#include "testing/files.h"

// Gives each test a real session database in a folder of its own, so nothing a test stores reaches
// the next one. SetUp builds upwards: the base profile, an empty folder, that folder as current
// and program folder, and last the global configuration, which needs the others in place. TearDown
// goes the opposite way. The helpers each open a SessionDatabase for one call only, so tests pass
// key ids and paths around and never an open database.
class DatabaseTest : public cfgtest::ProfileTest
{
protected:
    void SetUp() override
    {
        ProfileTest::SetUp();
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_folder = std::string(temp) + "sessdlg-" + std::to_string(GetCurrentProcessId()) + "-" + info->name();
        // A run that failed under the same process id and test name may have left its folder, and
        // CreateDirectoryA fails on one that exists.
        testenv::remove_tree(m_folder);
        ASSERT_TRUE(CreateDirectoryA(m_folder.c_str(), nullptr));
        char cwd[MAX_PATH];
        GetCurrentDirectoryA(sizeof cwd, cwd);
        m_previous = cwd;
        ASSERT_TRUE(SetCurrentDirectoryA(m_folder.c_str()));
        app().SetProgramDirectory((m_folder + "\\").c_str());
        ASSERT_TRUE(app().CreateGlobalConfiguration());
    }
    void TearDown() override
    {
        CKeyRegistry::Shutdown();
        // Windows does not remove a directory that is a process's current one, so the previous one
        // comes back before the tree is deleted.
        SetCurrentDirectoryA(m_previous.c_str());
        // After a failure the folder stays on disk with its files.
        if (!HasFailure())
            testenv::remove_tree(m_folder);
        ProfileTest::TearDown();
    }
    ClientApp& app() { return static_cast<ClientApp&>(App()); }

    // The item's key id by path ("/a/b"), 0 when absent.
    DWORD Find(const char* path)
    {
        SessionDatabase db;
        return db.FindItem(path);
    }
    SessionConfiguration Load(const char* path)
    {
        SessionDatabase db;
        SessionConfiguration record(0);
        const DWORD key = db.FindItem(path);
        // A missing path fails the test but does not stop it; the caller then gets an unfilled
        // record.
        EXPECT_NE(0u, key) << path;
        if (key != 0)
            db.LoadSession(key, record);
        return record;
    }
    // Every item below the root as "path" (folders end in "/"), depth first in the tree's order.
    std::vector<std::string> Tree()
    {
        SessionDatabase db;
        std::vector<std::string> items;
        List(db, db.GetRootId(), "", items);
        return items;
    }
    DWORD MakeFolder(DWORD parent, const char* name)
    {
        SessionDatabase db;
        // Parent 0 stands for the root, here and in MakeSession.
        return db.CreateFolder(parent == 0 ? db.GetRootId() : parent, name, FALSE);
    }
    DWORD MakeSession(DWORD parent, const char* name, const char* host = "host.example")
    {
        SessionDatabase db;
        SessionConfiguration record(0);
        record.m_name = name;
        record.m_hostAddress = host;
        return db.CreateSession(parent == 0 ? db.GetRootId() : parent, record, FALSE);
    }
    DWORD RootId()
    {
        SessionDatabase db;
        return db.GetRootId();
    }

    std::string m_folder;

private:
    static void List(SessionDatabase& db, DWORD folder, const std::string& prefix, std::vector<std::string>& items)
    {
        // The subfolders are collected first, so this iterator is closed before the recursion
        // opens others. With prefix "/F", a folder "Sub" is listed as "/F/Sub/" and its contents
        // get the prefix "/F/Sub"; the folder's own sessions follow after all its subfolders.
        std::vector<std::pair<std::string, DWORD>> folders;
        {
            SessionTreeIterator it(db, folder);
            SessionFolder f;
            while (it.NextFolder(f))
                folders.emplace_back(std::string(f.m_name), f.m_keyId);
        }
        for (const auto& f : folders) {
            items.push_back(prefix + "/" + f.first + "/");
            List(db, f.second, prefix + "/" + f.first, items);
        }
        SessionTreeIterator it(db, folder);
        SessionConfiguration s(0);
        while (it.NextSession(s))
            items.push_back(prefix + "/" + std::string(s.m_name));
    }
    std::string m_previous;
};
