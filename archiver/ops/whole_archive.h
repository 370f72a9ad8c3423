/* Commands on the open archive as a whole (the zip comment, CheckOut, Install) and drag and drop
 * (drops received, the in-window drag, the OLE data object). Private to the operations. */
#pragma once
#include <windows.h>
#include <ole2.h>

#include <string>
#include <vector>

/* comment.cpp */
constexpr int kCommentLimit = 48000;
/* Actions/Comment: the comment window (9200) of the open zip. */
void comment_command(HWND owner);
/* A text of blanks only is stored as no comment. */
std::string comment_text_to_store(const std::string &text);

/* checkout.cpp */
void checkout_command(HWND owner);
/* 302 with a CheckOut pending: yes deletes the folder and the group. False: cancelled. */
bool finish_pending_checkout(HWND owner);
/* The pending CheckOut's folder ("" when none). */
const char *pending_checkout_folder(void);
/* 0 refused (417), else 1: the canonical folder in out. Refuses a drive or UNC root, a folder
 * equal to the current, temp, Windows, system or program folder, or one that contains one of
 * them; what is checked is the canonical long form. */
bool checkout_folder_acceptable(const char *folder, char *canonical /* OUT: MAX_PATH */);
/* Entry classes of CheckOut icons: 1 document, 2 program, 3 none. */
int checkout_entry_class(const char *entry_name);
void checkout_forget_classes(void);
/* The commands of the CheckOut group in order (entries in list order), without the conversation:
 * for tests and for the command. Entries that cannot be carried are skipped with a log line. */
struct checkout_entry {
    std::string path;        /* relative, as listed */
};
std::vector<std::string> checkout_group_commands(const std::string &group, const std::string &folder,
                                                 const std::vector<checkout_entry> &entries, int icon_max,
                                                 bool only_programs_and_documents, int *icons /* OUT */);

/* install.cpp */
void install_command(HWND owner);
bool install_running(void);
/* The temporary install folder: temp + "install", else "install1".."install99"; created. False
 * when none is free (358 shown by the caller). */
bool make_install_folder(char *folder /* OUT: MAX_PATH */);

/* A path below `folder` for an entry name, sanitised (no "..", no drive, no root): false when the
 * name is refused. */
bool safe_target_path(const char *folder, const char *entry_name, char *out /* OUT: MAX_PATH */);

/* drag_drop.cpp */
/* WM_DROPFILES (0 for start-up names), 1380 or 1381 with its list; frees the list. */
void on_drop_files(HWND owner, UINT message, HGLOBAL drop);
/* The start-up names (the file text of the command line) as a drop. */
void open_startup_names(HWND owner, const char *names);
/* "/addx": the list file's lines as a drop list (the list file deleted). Null when it cannot be read. */
HGLOBAL read_add_list_file(const char *list_file);
/* Names (one a string) as a drop list with point (-2, -2) posted as WM_DROPFILES to the window;
 * false when it could not be built or posted (then freed). */
bool post_names_as_drop(HWND target, const std::vector<std::string> &names);
/* The in-window drag from the archive list: 0 when no drag started or nothing was dropped. */
int track_list_drag(HWND list, bool whole_archive, POINT press);
/* Test seams of the drag loop: the cursor setter, and a call on each turn of the loop (null: a
 * short sleep). */
extern HCURSOR (WINAPI *g_drag_set_cursor)(HCURSOR);
extern void (*g_drag_poll)(void);
/* The pointer as the loop reads it (GetAsyncKeyState of the primary button, GetCursorPos). */
extern bool (*g_drag_button_down)(void);
extern BOOL (WINAPI *g_drag_cursor_pos)(POINT *);
/* The OLE drag of the selected entries; true when dropped after an extract. */
bool ole_drag_out(HWND owner);

/* data_object.cpp */
/* The extract-on-demand provider of an OLE drag. */
class DragProvider {
public:
    virtual ~DragProvider() = default;
    virtual int count(void) = 0;
    virtual bool extracted(void) = 0;
    virtual bool extract(void) = 0;          /* true when the names are ready */
    virtual const char *name(int index) = 0;
    virtual void mark_used(void) = 0;        /* "FileNameMap" was asked for */
};
/* New objects with a reference count of 1. */
IDataObject *create_drag_data_object(DragProvider *provider /* owned */);
/* allowed: asked when the button is released (null: always). */
IDropSource *create_drop_source(bool (*allowed)(void));
/* A DROPFILES block of the names (ANSI), the point and non-client flag given. */
HGLOBAL build_drop_list(const std::vector<std::string> &names, POINT point, bool nonclient);

/* Installs these commands into the window's hooks. */
void ops_install_whole_archive_commands(void);
