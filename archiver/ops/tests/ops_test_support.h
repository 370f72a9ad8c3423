// Helpers of the archive-operation tests: the program state with a main window and the archive
// list in the test process, the compression engine bound with the program's version ranges,
// recorded message boxes (answered from a queue or by a running dialog driver), scratch
// folders, the comparison of two folder trees (what "diff -r" tells), and removable drives.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "archiver/core/app/startup.h"
#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/common/services.h"
#include "archiver/core/hooks/ops_hooks.h"
#include "archiver/core/list/list_view.h"
#include "archiver/core/settings/options.h"
#include "archiver/core/settings/settings.h"
#include "archiver/core/system/system.h"
#include "ops.h"
#include "recording_hooks.h"
#include "testing/dialog_driver.h"
#include "testing/files.h"
#include "testing/fixtures.h"

namespace opstest {

struct SeenBox {
    std::string text;
    UINT style;
    WORD help;   // the help topic of the box
};

// Records every box; a running dialog driver answers it, else the queue (IDOK when empty).
class PromptRecorder {
public:
    PromptRecorder() { m_previous = set_prompt_hook(&PromptRecorder::hook); s_active = this; }
    ~PromptRecorder() { set_prompt_hook(m_previous); s_active = nullptr; }
    PromptRecorder(const PromptRecorder &) = delete;
    PromptRecorder &operator=(const PromptRecorder &) = delete;
    void answer_next(int answer) { m_answers.push_back(answer); }
    const std::vector<SeenBox> &boxes() const { return m_boxes; }
    void clear() { m_boxes.clear(); m_answers.clear(); }
    // The boxes whose text holds `part`.
    int count(const std::string &part) const
    {
        int n = 0;
        for (const SeenBox &b : m_boxes)
            n += b.text.find(part) != std::string::npos;
        return n;
    }
    std::string all() const
    {
        std::string out;
        for (const SeenBox &b : m_boxes)
            out += "[" + b.text + "] ";
        return out;
    }

private:
    static int hook(const char *text, const char *, UINT style)
    {
        PromptRecorder *self = s_active;
        self->m_boxes.push_back({text ? text : "", style, g_coffer.help_topic});
        if (testenv::DialogDriver *driver = testenv::DialogDriver::Active()) {
            testenv::DialogDriver::Prompt prompt;
            prompt.text = text ? text : "";
            prompt.type = style;
            int answer = driver->AnswerPrompt(prompt);
            if (answer != testenv::DialogDriver::kShowReal)
                return answer;
        }
        if (self->m_answers.empty())
            return IDOK;
        int answer = self->m_answers.front();
        self->m_answers.pop_front();
        return answer;
    }
    static inline PromptRecorder *s_active = nullptr;
    prompt_hook_fn m_previous = nullptr;
    std::deque<int> m_answers;
    std::vector<SeenBox> m_boxes;
};

// The output log's lines (what the operation told the user).
inline std::string output_log_text()
{
    std::string log;
    for (const char *line = output_log_first(); line; line = output_log_next())
        log += std::string(line) + "\n";
    return log;
}

// A fresh folder under the artifacts (removed first).
inline std::string scratch_dir(const std::string &name)
{
    std::string path = testenv::artifact_path("ops\\" + name);
    testenv::remove_tree(path);
    CreateDirectoryA(testenv::artifact_path("ops").c_str(), nullptr);
    CreateDirectoryA(path.c_str(), nullptr);
    return path;
}

// A scratch folder outside the artifacts (on C:, for short paths) goes when the test program
// ends with every case passed; after a failure it stays to be looked at.
inline void remove_when_passed(const std::string &path)
{
    static std::vector<std::string> folders;
    if (folders.empty())
        std::atexit([] {
            if (!::testing::UnitTest::GetInstance()->Failed())
                for (const std::string &folder : folders)
                    testenv::remove_tree(folder);
        });
    if (std::find(folders.begin(), folders.end(), path) == folders.end())
        folders.push_back(path);
}

inline std::string read_file(const std::string &path)
{
    std::string out;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return "<missing>";
    char buf[65536];
    DWORD n;
    while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n)
        out.append(buf, n);
    CloseHandle(h);
    return out;
}

inline bool write_file(const std::string &path, const std::string &data)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD n = 0;
    WriteFile(h, data.data(), DWORD(data.size()), &n, nullptr);
    CloseHandle(h);
    return n == data.size();
}

// Relative path -> contents ("<dir>" for folders), every file and folder below root.
inline void collect_tree(const std::string &root, const std::string &relative, std::map<std::string, std::string> *out)
{
    WIN32_FIND_DATAA fd;
    std::string base = relative.empty() ? root : root + "\\" + relative;
    HANDLE h = FindFirstFileA((base + "\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return;
    do {
        std::string name = fd.cFileName;
        if (name == "." || name == "..")
            continue;
        std::string rel = relative.empty() ? name : relative + "\\" + name;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            (*out)[rel] = "<dir>";
            collect_tree(root, rel, out);
        } else {
            (*out)[rel] = read_file(root + "\\" + rel);
        }
    } while (FindNextFileA(h, &fd));
    FindClose(h);
}

// The differences of two trees, one line each; empty when equal.
inline std::string diff_trees(const std::string &expected, const std::string &actual)
{
    std::map<std::string, std::string> a, b;
    collect_tree(expected, "", &a);
    collect_tree(actual, "", &b);
    std::string out;
    for (const auto &[name, data] : a) {
        auto it = b.find(name);
        if (it == b.end())
            out += "only in expected: " + name + "\n";
        else if (it->second != data)
            out += "differs: " + name + "\n";
    }
    for (const auto &[name, data] : b)
        if (!a.count(name))
            out += "only in actual: " + name + "\n";
    return out;
}

inline std::string fixture(const std::string &relative)
{
    return testenv::fixture_dir("ops") + "\\" + relative;
}

inline std::string opstest_read_plain_zip()
{
    return read_file(fixture("zip\\plain.zip"));
}

// A sample of the shared corpus ("lzh/x.lzh").
inline std::string source_corpus(const std::string &relative)
{
    return testenv::corpus_path("archives/" + relative);
}

// The program state of one test: settings root, main window with the archive list, the
// engine bound with the program's version ranges, the operations installed.
// The archive types' rows as the program starts with them, taken before main(): a case that
// checked a DOS archiver leaves its findings in them (ARJ's long names).
inline const std::vector<ArchiveTypeInfo> g_start_type_rows = [] {
    std::vector<ArchiveTypeInfo> rows(kArchiveTypeCount);
    for (int i = 0; i < kArchiveTypeCount; i++)
        if (archive_type_table[i])
            rows[i] = *archive_type_table[i];
    return rows;
}();

class OpsWorld {
public:
    explicit OpsWorld(const std::string &name)
    {
        for (int i = 0; i < kArchiveTypeCount; i++)
            if (archive_type_table[i])
                *archive_type_table[i] = g_start_type_rows[i];
        // the hooks as the test program starts (a case may have installed the viewer's)
        ops_reset_hooks();
        g_coffer = coffer_globals();
        g_coffer.instance = GetModuleHandleA(nullptr);
        INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES};
        InitCommonControlsEx(&icc);
        m_root = "Software\\CofferOpsTests\\" + name + "\\Coffer";
        settings_set_root(m_root.c_str());
        delete_settings_key();
        std::string bin = testenv::bin_dir() + "\\";
        lstrcpynA(g_program_folder, bin.c_str(), MAX_PATH);
        m_program = bin + "coffer32.exe";   // the version ranges are the program's
        g_version_program_path = m_program.c_str();
        m_main = CreateWindowExA(0, "STATIC", "Coffer", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 700, 420, nullptr,
                                 nullptr, g_coffer.instance, nullptr);
        if (!m_main)
            ADD_FAILURE() << "no main window " << GetLastError();
        g_coffer.main_window = m_main;
        if (!g_list.create(m_main))
            ADD_FAILURE() << "the archive list was not created " << GetLastError() << " " << (void *)m_main;
        RECT rc;
        GetClientRect(m_main, &rc);
        MoveWindow(g_list.window(), 0, 0, rc.right, rc.bottom, TRUE);
        ops_install();
        extract_reset_handlers();
        std::string temp = scratch_dir(name + "-temp") + "\\";
        lstrcpynA(g_coffer.temp_prefix, temp.c_str(), MAX_PATH);
    }
    ~OpsWorld()
    {
        close_archive();
        extract_reset_handlers();
        g_list.destroy();
        DestroyWindow(m_main);
        g_coffer.main_window = nullptr;
        unload_libraries();
        engine_forget_binding();
        g_version_program_path = nullptr;
        delete_settings_key();
        settings_set_root(nullptr);
    }
    HWND main() const { return m_main; }

private:
    std::string m_root, m_program;
    HWND m_main = nullptr;
};

// A drive letter for a folder, typed removable, defined through Wine's mount manager (what
// winecfg does) and removed again at the end of the scope.
class WineDrive {
public:
    WineDrive(char letter, const std::string &folder) : m_letter(letter)
    {
        // the folder is below Z:, which is the Unix root
        std::string unix_path = folder.substr(2);
        for (char &c : unix_path)
            if (c == '\\')
                c = '/';
        m_ok = define(unix_path.c_str());
    }
    ~WineDrive()
    {
        if (m_ok)
            define(nullptr);
    }
    bool ok() const { return m_ok; }

private:
    struct UnixDrive {   // Wine's struct mountmgr_unix_drive
        ULONG size, type, fs_type;
        DWORD serial;
        ULONGLONG unix_dev;
        WCHAR letter;
        USHORT mount_point_offset, device_offset, label_offset;
    };
    bool define(const char *unix_path)
    {
        HANDLE manager = CreateFileW(L"\\\\.\\MountPointManager", GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (manager == INVALID_HANDLE_VALUE)
            return false;
        char buffer[sizeof(UnixDrive) + MAX_PATH * 2] = {};
        auto *drive = reinterpret_cast<UnixDrive *>(buffer);
        drive->size = sizeof(UnixDrive);
        drive->type = DRIVE_REMOVABLE;
        drive->letter = WCHAR(tolower(m_letter));
        if (unix_path) {
            drive->mount_point_offset = USHORT(sizeof(UnixDrive));
            strcpy(buffer + sizeof(UnixDrive), unix_path);
            drive->size += ULONG(strlen(unix_path) + 1);
        }
        DWORD got = 0;
        BOOL ok = DeviceIoControl(manager, CTL_CODE('m', 32, METHOD_BUFFERED, FILE_READ_ACCESS | FILE_WRITE_ACCESS),
                                  buffer, drive->size, nullptr, 0, &got, nullptr);
        CloseHandle(manager);
        return ok != 0;
    }
    char m_letter;
    bool m_ok = false;
};

}  // namespace opstest
