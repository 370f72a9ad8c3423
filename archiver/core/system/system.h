/* Version checks of coffer32 and the removal of files at the next restart of Windows. */
#pragma once
#include <windows.h>

#include <cstdint>

/* module_version.cpp */
/* The file version of a file as four numbers (major, minor, build, revision); false when the
 * file has no version resource. */
bool read_file_version(const char *path, WORD out[4]);
/* The accepted range "min,max" of another module's major version, kept in the version resource
 * under "\StringFileInfo\040904E4\<that module's file name>". */
bool read_version_range(const char *path, const char *other_name, int *min, int *max);
/* Whether the program and the module accept each other's major versions. On refusal the first
 * message (the module's version is wrong, or it has no version resource) or the second (the
 * program's version is wrong) is shown. */
bool check_module_version(const char *module_path, UINT module_message, UINT program_message);
/* The program file whose version and ranges are checked; null: this process's own. */
extern const char *g_version_program_path;

/* dll_version.cpp */
class DllVersion {
public:
    DllVersion() = default;
    ~DllVersion();
    DllVersion(const DllVersion &) = delete;
    DllVersion &operator=(const DllVersion &) = delete;
    /* Reads the version of the library (loaded for the time of the call when needed). */
    bool set_dll(const char *name, int flag);
    bool at_least_4_70() const { return m_ms >= 0x00040046u; }
    bool at_least_4_71() const { return m_ms > 0x00040046u; }   /* later than 4.70 */
    bool at_least_5() const { return (m_ms >> 16) >= 5; }
    /* Takes this version instead of the library's (tests of the older-library roads). */
    void force_version(uint32_t ms, uint32_t ls)
    {
        m_ms = ms;
        m_ls = ls;
    }
    uint32_t version_ms() const { return m_ms; }
    uint32_t version_ls() const { return m_ls; }
    const char *name() const { return m_name; }

private:
    char *m_name = nullptr;
    uint32_t m_ms = 0;   /* major << 16 | minor */
    uint32_t m_ls = 0;   /* build << 16 | revision */
};
extern DllVersion g_comctl32_version;

/* restart_removal.cpp */
/* The platform and the Windows folder the restart-time removal works with; tests inject them. */
struct restart_environment {
    bool windows_9x;             /* the wininit.ini road instead of the delayed deletion */
    char windows_folder[MAX_PATH];   /* empty: GetWindowsDirectoryA */
};
extern restart_environment g_restart_env;
bool schedule_file_at_restart(const char *path, bool also_folder, const char *atom_name);
bool cancel_file_at_restart(const char *path, const char *atom_name);
