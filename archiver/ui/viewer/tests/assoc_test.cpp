// File types, default verbs and verb commands over fixture classes: HKEY_CLASSES_ROOT redirected
// to a scratch key under HKEY_CURRENT_USER.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer.h"

namespace {

// Each test builds its classes under a key named by the process id, so test processes running
// together do not share them.
class AssocTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = "Software\\CofferTests\\assoc-" + std::to_string(GetCurrentProcessId());
        // A run that was cut short may have left a key with the same process id; its values would
        // mix with the fixtures.
        RegDeleteTreeA(HKEY_CURRENT_USER, m_root.c_str());
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, m_root.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_key,
                                  nullptr), ERROR_SUCCESS);
        set(".txt", "txtfile");
        set(".empty", "");
        set("txtfile\\shell\\open\\command", "fakeedit.exe %1");
        set(".prn", "prnfile");
        set("prnfile\\shell", "printto");
        set("prnfile\\shell\\printto\\command", "printer.exe %1");
        set("prnfile\\shell\\edit\\command", "edit.exe %1");
        set(".vw", "vwfile");
        set("vwfile\\shell\\printto\\command", "printer.exe %1");
        set("vwfile\\shell\\view\\command", "view.exe %1");
        set(".exp", "expfile");
        set("expfile\\shell\\open\\command", "%COFFER_TEST_DIR%\\tool.exe \"%1\"", REG_EXPAND_SZ);
        set(".bare", "barefile");
        set("barefile\\DefaultIcon", "x.ico");
        // From here on this process reads HKEY_CLASSES_ROOT from the scratch key, so the machine's
        // own associations cannot change the results.
        ASSERT_EQ(RegOverridePredefKey(HKEY_CLASSES_ROOT, m_key), ERROR_SUCCESS);
        SetEnvironmentVariableA("COFFER_TEST_DIR", "C:\\herramientas");
    }
    void TearDown() override
    {
        // The redirection is lifted before its target key is closed and deleted.
        RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
        RegCloseKey(m_key);
        RegDeleteTreeA(HKEY_CURRENT_USER, m_root.c_str());
    }
    // Writes the unnamed default value of a subkey, creating the keys on the way. It goes through
    // m_key, so it works before the redirection too.
    void set(const std::string &key, const std::string &value, DWORD type = REG_SZ)
    {
        HKEY h;
        ASSERT_EQ(RegCreateKeyExA(m_key, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
                  ERROR_SUCCESS);
        // The size counts the terminating null, as the registry expects for string types.
        RegSetValueExA(h, nullptr, 0, type, reinterpret_cast<const BYTE *>(value.c_str()), DWORD(value.size() + 1));
        RegCloseKey(h);
    }
    std::string m_root;
    HKEY m_key = nullptr;
};

// An extension with an empty type or without a key gives back the extension itself.
TEST_F(AssocTest, FileTypes)
{
    EXPECT_EQ(assoc_get_file_type(".txt"), "txtfile");
    EXPECT_EQ(assoc_get_file_type(".empty"), ".empty");
    EXPECT_EQ(assoc_get_file_type(".nothing"), ".nothing");
}

// The verb found for a file is passed on to the command query, as a caller would chain the two.
TEST_F(AssocTest, DefaultVerbsAndCommands)
{
    struct verb_case {
        const char *file, *verb, *command;   // command null: none
    };
    const std::vector<verb_case> table = {
        {"C:\\t\\nota.txt", "open", "fakeedit.exe %1"},
        {"C:\\t\\x.prn", "edit", "edit.exe %1"},        // "printto" as default: the next verb
        {"C:\\t\\x.vw", "view", "view.exe %1"},         // no default, no open: first but printto
        {"C:\\t\\x.exp", "open", "C:\\herramientas\\tool.exe \"%1\""},   // expanded
        {"C:\\t\\x.bare", "open", nullptr},
        {"C:\\t.d\\sin_extension", "open", nullptr},
    };
    for (const verb_case &vc : table) {
        SCOPED_TRACE(vc.file);
        // With no usable command the verb is still "open", and only the command query returns
        // false.
        const std::string verb = assoc_get_default_verb(vc.file);
        EXPECT_EQ(verb, vc.verb);
        std::string command;
        EXPECT_EQ(assoc_get_verb_command(vc.file, verb.c_str(), &command), vc.command != nullptr);
        // The command is compared only where one is expected.
        if (vc.command) {
            EXPECT_EQ(command, vc.command);
        }
    }
}

}  // namespace
