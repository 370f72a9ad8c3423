/* Viewing archive entries: 8.3 names for volumes without long names, the file-type lookups of the
 * shell's classes, and the tracked files: copies handed to other programs, offered back to the
 * archive when they changed. The archive operations the tracked files need come through
 * g_viewer_ops, so that they are reached without the operations themselves. */
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

/* Sets the viewer's entries of the operation hooks. */
void viewer_install(void);

/* viewer_window.cpp */
/* Shows a text under a title ("Ver: <title>"), through a temporary file deleted when the window
 * closes; '\n' line ends become "\r\n" (the About box's system information). */
void show_text_viewer(HWND owner, const char *title, const char *text);

/* short_name.cpp */
/* Rewrites a path component by component ('\' or '/' separate) into 8.3 form: "." and ".."
 * stay; otherwise up to 8 characters before the last dot (dots and blanks dropped), the dot and
 * up to 3 extension characters (blanks dropped); then "+,;<=>[]|" become '_' and a-z upper case. */
void make_short_name(char *path /* IN/OUT */);
/* The same when the volume holding the path allows components of fewer than 13 characters. */
void make_short_name_if_needed(char *path /* IN/OUT */);
/* The volume's longest component for a path (GetVolumeInformationA); tests replace it. */
extern DWORD (*g_volume_max_component)(const char *path);

/* assoc.cpp */
/* The type of an extension: its HKEY_CLASSES_ROOT default value, else the extension itself. */
std::string assoc_get_file_type(const char *extension);
/* The default verb of a file's type: "<type>\shell" default; "printto" or none gives the first
 * other subkey (none only when the type has no shell\open); else "open". */
std::string assoc_get_default_verb(const char *file);
/* "<type>\shell\<verb>\command" default value, expanded when expandable; false when empty. */
bool assoc_get_verb_command(const char *file, const char *verb, std::string *command /* OUT */);

/* view_command.cpp */
/* The View command: 433 without a selection; the choice dialog when asked for (from the menu:
 * "PromptView", Shift inverting it; always from other callers); the first selected entry viewed
 * by the choice, the others one by one through "&Ver Siguiente" in the internal viewer. */
void view_selected_entries(HWND owner, bool from_menu);
/* Extracts an entry for viewing into the temporary folder: the path of the file and the name
 * shown. False when it was skipped, refused or failed (reported). */
bool view_extract_entry(HWND owner, int entry_index, std::string *path /* OUT */, std::string *name /* OUT */);

/* open_entry.cpp */
/* A list entry opened: Install for the archive's setup program, else extracted for viewing and
 * opened by its association with the verb, then tracked. */
void open_list_entry(HWND owner, int entry_index, const char *verb);

/* tracked.cpp */
/* What the tracked files need of the open archive. */
struct viewer_archive_ops {
    /* The archive can be changed (type and state). */
    bool (*can_update)(void);
    /* Freshens the archive from a folder holding the file at its stored path (recursing). */
    bool (*freshen_from_folder)(const char *folder, const char *stored_name);
    /* The stored entry's size and CRC after the update; false when it is not there. */
    bool (*entry_facts)(const char *stored_name, uint64_t *size, uint32_t *crc);
    /* The shell is told the archive changed. */
    void (*archive_changed)(void);
    /* Extracts one entry (by entry-table index) without its folders into the folder; the
     * password prompt is the operation's. False when nothing was extracted. */
    bool (*extract_entry)(HWND owner, int entry_index, const char *folder);
};
extern viewer_archive_ops g_viewer_ops;
void viewer_reset_ops(void);

/* Tracks a copy handed to another program: earlier records of the path close, a new one keeps
 * the file's current date. without_folder: it came from an entry viewed without its folders;
 * stored_name: the entry's full stored path. False (652) when the file is missing. */
bool view_track_file(const char *path, bool without_folder, const char *stored_name);
void view_untrack_file(const char *path);
bool view_is_tracked(const char *path);
/* Offers changed copies back and deletes unchanged ones (all, or the one path given). False when
 * the user cancelled. */
bool view_check_changed_files(bool ask, const char *path);
/* The check (asking) when an extraction goes to the temporary folder; false when cancelled. */
bool view_check_if_temp_destination(const char *destination);
/* Deletes a viewed temporary file; 459 when it cannot be deleted. */
bool view_delete_temp_file(const char *path);
/* The check, then (unless cancelled) every record freed. */
bool view_stop_tracking(bool ask);
/* "ViewChain" on the main window: 2 while a tracked file is open, else 1. */
void view_update_chain_property(void);
int view_tracked_count(void);   /* open records */
/* CRC-32 of a file; false when it cannot be read. */
bool file_crc32(const char *path, uint64_t *size /* OUT */, uint32_t *crc /* OUT */);
