/* coffer32's archive operations: the open archive and its types, the compression engine's
 * program side (binding, callback tables, status buffer, progress), the zip lister, and
 * extract and test with their dialogs. Grouped by the file that holds them. */
#pragma once
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "archiver/core/coffer.h"
#include "archiver/core/hooks/ops_hooks.h"

struct NameNode;

/* Installs the archive operations into the window's hooks (hooks/ops_hooks.h). */
void ops_install(void);

/* archive_types.cpp */
/* One row of the capability table (the flags in their fixed order). */
struct ArchiveTypeInfo {
    char extension[5];
    uint32_t can_add_delete, menu_make_exe, make_exe, password, flag4, long_names, can_test, lister_flag,
        spare;
};
constexpr int kArchiveTypeCount = 12;   /* slots 0 and 11 are empty */
extern ArchiveTypeInfo *archive_type_table[kArchiveTypeCount];
/* Name check results. */
enum { kNameNew = 1, kNameExisting = 2, kNameRefused = 3 };
/* The checks of a typed or chosen archive name, into `full` (MAX_PATH): 1 new, 2 existing, 3
 * refused (its message shown). */
int check_archive_name_text(const char *text, char *full /* OUT: MAX_PATH */);
/* Type by the extension of a path (0 when the extension names none). */
int archive_type_of_path_extension(const char *path);
/* Type by content (the readers' tests over the file); replaceable by tests. */
extern int (*g_archive_type_from_content)(const char *path);
/* The cabinet helper's isCabinet; null until the helper exists (then no file is a cabinet). */
extern bool (*g_is_cabinet)(const char *path);
int archive_type_from_name(const char *path);
/* open_archive.cpp: the open archive's row of the capability table (for the command rules). */
archive_caps open_archive_capabilities(void);
/* make_exe.cpp: a self-extractor can be made for the open archive's type. */
bool sfx_maker_configured(void);
/* An 8.3 name in every component. */
bool is_short_name(const char *path);

/* The open archive's password: its own, else the one set with Options > Password. */
const char *archive_password(void);

/* open_archive.cpp */
bool open_archive_file(const char *path, bool at_startup);
void close_archive(void);
void update_main_title(void);
/* A zip that spans disks or a multivolume arj; the refusal of an update (1431 arj, 690 zip). */
bool archive_is_multivolume(void);
int refuse_multivolume_update(HWND owner);
/* Whether opening moves the current folder to the archive's (the wizard decides; default yes). */
void set_open_changes_folder(bool change);
/* The installer facts of the listed entries (into g_current_archive). */
void note_installer_entries(void);
/* The title for an archive path ("" for none). */
void main_title_for(const char *path, bool drive_in_title, bool capitals, char *out /* OUT: MAX_PATH + 16 */);
/* The lister of a type (zip through the engine, the others through g_reader_lister). */
extern bool (*g_list_archive_of_type)(int type, const char *path);
extern bool (*g_reader_lister)(int type, const char *path);
/* The cabinet helper's installer kind of an executable (1-3), 0 when none or no helper. */
extern int (*g_install_exe_kind)(const char *path);
/* Starts a program: CreateProcess with its full name and a quoted command line. */
extern bool (*g_start_program)(const char *path);
/* After a listing: the tar inside a gzip file, opened from a copy (615). */
bool open_single_inner_archive(void);

/* archive_dialogs.cpp */
/* File/Open: the open dialog with the archive filters; the chosen archive is opened. */
void open_archive_dialog(HWND owner);
/* File/New: the save dialog; a new name opens empty (then Add when box 633 is ticked). */
void new_archive_dialog(HWND owner);
/* The checks of File/New's name: 1 create, 2 open the existing file, 0 refused (shown). */
int check_new_archive_name(HWND owner, const char *path);

/* reader_lister.cpp */
/* Lists arc, arj, lzh, tar, gzip/compress and Microsoft-compress files through the header
 * readers into the list; false (its message shown) on failure. */
bool list_with_readers(int type, const char *path);

/* cabinet_ops.cpp */
/* Lists a cabinet through the cabinet helper into the list; false when it failed (shown). */
bool list_cabinet_rows(const char *path);
/* Extracts the named entries (all when none) of the open cabinet under target; false on failure
 * (in the output log). */
bool extract_cabinet_entries(const std::vector<std::string> &names, const char *target, bool use_paths, bool overwrite);
/* The helper's probe as the type test asks it. */
bool is_cabinet_file(const char *path);
/* The window's overwrite questions, stop test, meter and status for the cabinet helper. */
void ops_install_cabinet_hooks(void);

/* viewer_ops.cpp */
/* Sets the viewer's archive operations (g_viewer_ops) to this module's. */
void ops_install_viewer_ops(void);

/* inner_archive.cpp */
/* Makes a fresh folder of its own under the temporary folder and the path of `entry_name`'s last
 * component (sanitised) inside it; false when the name is refused or no folder can be made. */
bool make_inner_archive_target(const char *temp_root, const char *entry_name, char *folder /* OUT: MAX_PATH */,
                               char *file /* OUT: MAX_PATH */);
/* Deletes only the copy and the folder made for it. */
void remove_inner_archive_copy(const char *file, const char *folder);

/* engine_status.cpp */
class EngineStatusBuffer {
public:
    static constexpr size_t kSize = 1026;   /* 1025 characters and the terminator */
    /* Adds a piece; true when a line was completed (copied into line_out). */
    bool add(const char *piece, bool reset, bool keep_blanks, char *line_out /* OUT: kSize */);
    const char *text(void) const { return m_text; }

private:
    char m_text[kSize] = {};
    size_t m_length = 0;
    bool m_complete = false;
};
/* Per-file updates of a long run at a pace the eye follows: due() is true on the first call and
 * then once each `interval` milliseconds of the clock given. */
class UpdatePacer {
public:
    explicit UpdatePacer(DWORD interval) : m_interval(interval) {}
    bool due(DWORD now);
    void restart(void) { m_started = false; }

private:
    DWORD m_interval;
    DWORD m_last = 0;
    bool m_started = false;
};
/* Which meter positions are drawn: one when kInterval ms have passed since the last drawn, or
 * when it moved a tenth of the total or more from it (so a short run still moves in steps). */
class MeterPacer {
public:
    explicit MeterPacer(DWORD interval) : m_interval(interval) {}
    void begin(uint64_t total);
    bool due(DWORD now, uint64_t position);

private:
    DWORD m_interval;
    DWORD m_last = 0;
    uint64_t m_tenth = 0;
    uint64_t m_drawn = 0;
    bool m_started = false;
};
uint64_t progress_divisor(uint64_t total);
WORD zip_error_help_context(int code);
WORD unzip_error_help_context(int code);

/* engine.cpp */
/* Binds cy32.dll once (484/451 once, the program runs on without it) and hands it the three
 * callback tables in the order uncompress, unzip, zip. */
bool ensure_engine_loaded(void);
/* After unload_libraries: the next binding hands the tables over again. */
void engine_forget_binding(void);
/* Extract (target given) or test (target null) through the engine. `names` null: all entries.
 * Returns 1 when the type is the engine's; *failed set when the engine reported a failure. */
int engine_unzip(const char *const *names, int name_count, const char *target, bool use_paths, bool overwrite,
                 bool newer_only, bool *failed /* OUT */);
extern EngineStatusBuffer *g_engine_status;
extern const char kEngineOutOfMemory[];
void free_engine_status_text(void);
/* The status pieces of the engine as the status callback takes them (kinds 23 and 24). */
void engine_status_piece(int kind, const char *text, bool reset);
/* The status text the engine's callbacks last gave, drawn now if it still waits for its turn
 * (each run ends with it; boxes and questions draw it first). */
void engine_show_waiting_status(void);
/* The callbacks' answers that tests reach (the tables are the engine's). */
int engine_zip_error(int code, const char *text);
int engine_unzip_error(int code, const char *text);
int engine_unzip_overwrite_answer(int dialog_answer);
/* Zip requests: kind 0 add, 1 freshen, 2 move, 3 update, 4 delete; one name (quoted here) or a
 * name list; the library's code in *result. Returns 0 for archives other than zip. A warning
 * during the call asks 450. */
int engine_zip(int kind, const char *single_name, const NameNode *names, int *result /* OUT */, intptr_t extra);
/* The archive comment: written (true on success) and read (heap text for free(), or null). */
bool engine_write_comment(const char *text);
char *engine_read_comment(void);
/* The drop-file lists of drag-out. */
HGLOBAL engine_drag_create_files(const POINT *point, BOOL nonclient);
HGLOBAL engine_drag_append_file(HGLOBAL list, const char *name);
/* "CYDLL: unzip():      %08lx" with the bound unzip entry, for the error report. */
void dump_engine_entry(FILE *report);
/* The zip table's disk prompts: Span 2 turns a full disk into "Disco lleno" and cancel (2);
 * else dialog 3900 (1 OK, 3 OK and wipe, 2 cancel). The first disk is asked only with Span 1
 * and without [Coffer] "NoDiskOnePrompt" (dialog 5600). */
int engine_next_disk(int disk, const char *path);
int engine_first_disk(const char *text);
/* Warnings seen since the last operation began. */
extern bool g_engine_warnings;

/* zip_list.cpp */
/* One central-directory header (without its signature) as a list row; false when the header is
 * shorter than its fixed part or its name does not fit (the listing then ends with an error). */
struct zip_row {
    char name[MAX_PATH];
    bool encrypted, folder;
    uint16_t dos_date, dos_time;
    uint32_t crc, attributes;
    int64_t size, packed;
};
bool zip_row_from_central_header(const unsigned char *header, const char *name, zip_row *out /* OUT */);
/* Lists a zip archive into the list view through the engine; false when it cannot (the
 * engine's result in *result when given). */
bool zip_list_archive(const char *path, int *result = nullptr);
/* The list-mode entry callback (the unzip table's slot 3). */
int CALLBACK zip_list_entry(const unsigned char *header, const char *name, int index, int total,
                            const unsigned char *end_record);
void zip_list_begin(void);

/* confirm_dialogs.cpp */
/* Dialog 4400 (or 15500 with read_only): 1 yes, 2 yes to all, 3 no, 4 cancel. The existing
 * file's facts come from disk; the new one's from the entry. */
int confirm_overwrite_dialog(HWND owner, const char *path, bool read_only, bool allow_all, uint32_t new_dos_datetime,
                             int64_t new_size);
/* Dialog 2000: 0 continue, 1 stop (sets the stop flag). */
int stop_question_dialog(HWND owner);
extern bool g_stop_requested;
/* Dialog 3900: the next disk. 1 OK, 3 OK with wipe, 2 cancel. */
int next_disk_dialog(HWND owner, int disk, const char *path);
/* Dialog 5600: the first disk. */
int first_disk_dialog(HWND owner, const char *text);

/* extract.cpp */
/* The extract settings kept between operations. */
struct extract_settings {
    char folder[MAX_PATH];
    int which;           /* 5003 all, 5009 selected, 5002 pattern */
    char pattern[MAX_PATH];
    bool overwrite, use_paths, newer_only;
};
extern extract_settings g_extract;
/* The command line's extract request, consumed by the next extract command. */
struct pending_extract {
    bool set;
    char folder[MAX_PATH];
    bool junk_paths, overwrite;
    char password[101];
};
extern pending_extract g_pending_extract;
/* The handlers extract and test hand an archive type to, beyond the engine: the password
 * dialog, the mail codec's and the cabinet helper's extractors, the external DOS archivers and
 * their program locations. extract_reset_handlers puts back the program's own (the mail
 * codec's front end installs its extractor); tests put recording doubles here. */
struct extract_handlers {
    bool (*ask_password)(HWND owner);
    /* overwrite: existing files are replaced without asking */
    bool (*extract_encoded)(const std::vector<std::string> &names, const char *target, bool overwrite);
    bool (*extract_cabinet)(const std::vector<std::string> &names, const char *target, bool use_paths,
                            bool overwrite);
    /* list_file: "selected" when the list's selection is meant, null for all entries */
    bool (*extract_external)(int type, const char *list_file, const char *target, bool use_paths, bool overwrite);
    bool (*archiver_program)(int type, char *path /* OUT: MAX_PATH */);
    bool (*run_external_checked)(const char *command);
};
extern extract_handlers g_extract_handlers;
void extract_reset_handlers(void);
/* An external test command in 128 characters: the archive by its full path, else by its name
 * alone; false when neither fits. */
bool build_test_command(const char *program, const char *arguments, const char *archive, char *out /* OUT: 129 */);
/* Actions/Extract: 0 extracted, 1 failed, 2 cancelled (also for no match). */
int extract_command(HWND owner, bool show_dialog);
/* Extracts the list's selected entries (all without a selection) or the named one; returns 1
 * when the type was handled. */
int extract_entries(bool selected_only, const char *single_name, const char *target, bool use_paths,
                    bool overwrite, bool *failed /* OUT */);
/* Every entry into the folder with folder names, through the type's extractor or its external
 * archiver; false when it failed (reported). */
bool extract_all_entries(const char *target, bool overwrite);
/* The virus scan's extraction (g_ops.extract_all_to). */
void ops_install_extract_all(void);
/* Actions/Test. */
void test_archive_command(HWND owner);
/* Selects the entries matching a pattern list; the number selected. */
int select_matching_entries(const char *pattern);
/* '*' and '?' matching, case ignored. */
bool wildcard_match(const char *pattern, const char *name);
/* 0 cancelled, 1 go on. */
int ensure_password_for_encrypted(bool selected_only, const char *single_name);

/* extract_dialog.cpp */
/* Dialog 5016 into g_extract; false when cancelled. */
bool extract_dialog(HWND owner, bool has_selection);
/* The tree chooser 8125: a folder picked in the shell's folder tree or typed (the "select"
 * history), or made with the new-folder dialog; the caption is the title. False when cancelled. */
bool choose_folder_tree(HWND owner, const char *title, char *folder /* OUT: MAX_PATH */);
/* The folder chooser of the shell at hand: the tree chooser on the new shell, else the classic
 * chooser 4900 (the save-file dialog's folder and drive lists, a folder typed or picked from the
 * "select" history, "Nueva Carpeta"). The folder goes into the "select" history. */
bool choose_folder(HWND owner, const char *title, char *folder /* OUT: MAX_PATH */);
/* The folder of the extract dialog tree's selected item (the shell folder tree of
 * archiver/ui/folder_tree.h), with its trailing backslash. */
bool treeview_selected_path(HWND tree, char *out /* OUT: MAX_PATH */);
/* Dialog 1300: creates a folder under `parent` and makes it current; true when made. */
bool new_folder_dialog(HWND owner, const char *parent, char *made /* OUT: MAX_PATH */);

/* ---- Add, delete and the archive file commands -------------------------------------------- */

/* add_options.cpp: the option panel of the add dialogs (also the drop dialog's). */
/* The three attribute options of an add (kept for the run; the first starts from [Coffer]
 * "AddHiddenSystemDefault"), and the 8.3 box. */
struct add_attribute_options {
    bool hidden_system;    /* include system and hidden files */
    bool archive_only;     /* only files with the archive attribute */
    bool reset_archive;    /* clear the archive attribute of the added files */
};
extern add_attribute_options g_add_attributes;
extern bool g_add_short_names;
/* Sets the panel's controls for the target archive's type (by its name); `buttons` is the
 * window holding OK and the wildcard button (the panel itself or the common dialog). */
void add_panel_init(HWND panel, HWND buttons, const char *archive_path);
/* A command of the panel (action change, password button); true when it was the panel's. */
bool add_panel_command(HWND panel, HWND buttons, WPARAM wp);
/* On OK: the panel's choices into the options. */
void add_panel_save(HWND panel, const char *archive_path);
/* The captions of an action (0-3): the OK button's and the wildcard button's. */
const char *add_action_ok_caption(int action);
const char *add_action_wildcard_caption(int action);

/* add_delete.cpp */
/* Zip requests with the current folder kept around the call (the archive's folder current
 * during it): names made ready (a folder gets "\*.*", the long on-disk form unless deleting or
 * `extra` is given); 0 when refused or stopped, else engine_zip's answer. */
int zip_entries(int kind, const char *single_name, const NameNode *names, int *result /* OUT */, intptr_t extra);
/* Adds the names to the open archive with the options' action; the list is reloaded. */
bool add_names_to_archive(HWND owner, const std::vector<std::string> &names);
/* command_line_add.cpp: the windowless add of the command line (g_ops.command_line_add). */
bool command_line_add(const char *archive, const char *file_spec, int mode, int level, bool recurse,
                      bool store_folders, const char *password);
void ops_install_command_line_add(void);
/* The same for names dropped with a folder: lzh and arj list them with the folder cut from their
 * front, the folder being the base folder of the command. */
bool add_names_from_folder(HWND owner, const std::vector<std::string> &names, const char *drop_folder);
/* The archive last added to ("" before the first add): the drop dialog proposes it when the
 * open archive takes no additions. Kept for the program's run. */
extern char g_last_add_archive[MAX_PATH];
/* Actions/Add. */
void add_command(HWND owner);
/* The add of names dropped on the window (the window's drop hook): action as AddAction. */
void add_dropped_names(HWND owner, const char *const *names, int count, const char *drop_folder, int action,
                       bool recurse, bool save_path, const char *password);
/* Actions/Delete (dialog 600). */
void delete_entries_command(HWND owner);
/* The seams of the add dialogs: tests hand names over without a common dialog. */
struct add_dialog_result {
    std::vector<std::string> names;   /* full names or patterns */
    std::string folder;               /* the dialog's folder */
};
/* Reloads the open archive's list (a new archive that was never written is closed). */
void reload_after_change(bool existed_before);
/* Splits the classic dialog's name text: ';' is a blank; false with the message id (439, 603)
 * when refused; *too_long set beyond 1990 characters. */
bool split_classic_names(const char *text, std::vector<std::string> *names /* OUT */, UINT *message /* OUT */,
                         bool *too_long /* OUT */);

/* archive_file_commands.cpp */
void copy_archive_command(HWND owner);
void move_archive_command(HWND owner);
void rename_archive_command(HWND owner);
void delete_archive_command(HWND owner);
/* The folder chooser of Copy and Move (replaceable by tests): false when cancelled. */
extern bool (*g_choose_target_folder)(HWND owner, const char *title, char *folder /* OUT: MAX_PATH */);
/* Whether two paths name the same file: canonical long paths, then the volume serial and file
 * index of both when they exist. */
bool same_file(const char *a, const char *b);
/* Copies or moves the archive file to `target` (a full name) as the old shell does, safely:
 * the target is written as a temporary beside it and renamed over it, the source deleted last.
 * `code` 85 move, 87 copy, 88 rename. True when done. */
bool transfer_archive_file(HWND owner, const char *target, int code);
/* Installs the operations of this block into the window's hooks. */
void ops_install_add_delete(void);
