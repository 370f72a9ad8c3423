/* Paths, names, temporary files and file lists of coffer32. Names are plain buffers of at most
 * 260 characters (MAX_PATH); lists of names pass between the parts as NameList chains. */
#pragma once
#include <windows.h>

/* A path in its parts. */
struct ParsedName {
    char drive;                 /* drive letter, or a blank */
    char folder[MAX_PATH];      /* with its leading separator, without a trailing one (except the root) */
    char name[MAX_PATH];        /* without the extension */
    int has_extension;
    char extension[MAX_PATH];   /* without the dot */
};

/* path_grammar.cpp */
void add_trailing_backslash(char *path /* IN/OUT: MAX_PATH */);
void remove_trailing_backslash(char *path);
const char *file_name_part(const char *path);
const char *name_after_separator(const char *path);
bool folder_of_path(const char *path, char *out /* OUT: MAX_PATH */);
int get_parent_folder(const char *path, char *out /* OUT: MAX_PATH */);
int change_dir(const char *path);
bool same_path(const char *a, const char *b);
bool is_unc_path(const char *path);
bool quote_path(const char *path, char *out /* OUT: MAX_PATH + 3 */);
bool unquote_path(const char *text, char *out /* OUT: MAX_PATH */);
void to_forward_slashes(char *text);
void to_back_slashes(char *text);
void get_drive_current_dir(char letter, char *out /* OUT: MAX_PATH */);
char get_current_drive_letter(void);
void split_path(const char *path, ParsedName *parsed /* OUT */);
bool join_path(const ParsedName *parsed, char *out /* OUT: MAX_PATH */, bool with_folder);
int normalize_parsed_name(ParsedName *parsed, bool strict);
bool has_valid_name_chars(const char *name, int kind);
const char *extension_of_name(const char *name);

/* file_kinds.cpp */
bool is_encoded_extension(const char *extension);
int archive_type_of_name(const char *name);
bool is_read_only_archive_type(const char *extension);

/* name_list.cpp */
struct NameNode {
    NameNode *next;
    char text[1];
};
NameNode *name_node_new(const char *text);
bool name_list_push(NameNode **head, const char *text);
bool name_list_append(NameNode **head, NameNode **tail, const char *text);
NameNode *name_node_next(const NameNode *node);
int name_list_replace(NameNode **head, NameNode *old_node, NameNode *new_node);
void name_list_free(NameNode **head);
int name_list_count(const NameNode *head);
void free_and_clear(void **pointer);
bool has_wildcards(const char *name);
void apply_name_case(char *name, bool keep_first);
bool name_has_listed_extension(const NameNode *list, const char *name);

/* typed_names.cpp */
int split_names(NameNode **out, const char *text, const char *base_folder, bool for_archiver);
int expand_file_spec_list(NameNode **out, const char *text, const char *base_folder, bool for_archiver);
int validate_file_spec(const char *text);
/* The words of names typed by the user: blank-separated, a quoted word runs to its closing quote. */
int parse_file_spec(const char *text, NameNode **out);

/* temp_files.cpp */
void choose_temp_prefix(void);
void init_temp_folders(void);
bool folder_is_writable(const char *folder);
char *make_temp_name(char *out /* OUT: MAX_PATH */, const char *prefix);
char *make_temp_name_in(char *out /* OUT: MAX_PATH */, const char *prefix, int use_folder, const char *folder);
int try_create_new_file(const char *path);
bool create_temp_folder(char *out /* OUT: MAX_PATH */);
bool zip_temp_folder_usable(const char *archive_path);

/* find_delete.cpp */
HANDLE find_first_file(const char *path, WIN32_FIND_DATAA *data);
BOOL find_next_file(HANDLE handle, WIN32_FIND_DATAA *data);
int find_close(HANDLE handle);
bool is_dot_entry(const char *name);
int delete_folder_contents(const char *folder);
int force_delete_file(const char *path);
bool remove_folder(const char *folder);
int folder_has_file_in_use(const char *folder, const char *name);
bool is_file_in_use(const char *path);
bool folder_has_other_entries(const char *folder, const char *name);
bool is_file_4gb_or_more(const char *path, int flag);
void report_io_error(const char *path);

/* programs.cpp */
bool search_path(const char *name, char *out /* OUT: 601 */);
bool locate_program(const char *name, char *message_out /* OUT: 600, or null */, char *out /* OUT: 601 */);
bool command_append_file_name(char *command, const char *path);
bool command_line_too_long(void);
bool check_external_archiver(const char *operation);
void normalize_file_list_text(char *out, const char *text, int size);

/* filters.cpp */
bool load_archive_filters(void);
const char *filter_by_index(int n, const char **patterns /* OUT */);
int selected_filter_extensions(NameNode **list);
int fill_filter_combo(HWND dialog, int item, int count, int default_index);

/* short_long.cpp */
bool get_short_name(const char *long_path, char *out /* OUT: MAX_PATH */, int flags);
bool get_long_name(const char *path, char *out /* OUT: MAX_PATH */);
void expand_names_to_long(NameNode **list);
const char *get_short_path(const char *path);
void char_to_oem(const char *text, char *out);
void oem_to_char(const char *text, char *out);

/* folders.cpp */
bool get_current_folder(char *out /* OUT: MAX_PATH */);
int chdir_to_folder_of(const char *path, bool quiet);
bool get_path_root(const char *path, char *out /* OUT: MAX_PATH */);
bool is_removable_drive(const char *path, int mode);
bool reject_incomplete_file_id(const char *text, HWND owner);
bool find_in_windows_or_system_folder(char *out /* OUT: MAX_PATH */, const char *name);
SECURITY_ATTRIBUTES *get_security_attributes(const char *path);

/* shell_ids.cpp */
struct _ITEMIDLIST;
struct IShellFolder;
struct tagTVITEMA;
const _ITEMIDLIST *pidl_next(const _ITEMIDLIST *id);
UINT pidl_size(const _ITEMIDLIST *list);
void *shell_alloc_zeroed(UINT size);
_ITEMIDLIST *pidl_append(const _ITEMIDLIST *first, const _ITEMIDLIST *second);
_ITEMIDLIST *pidl_copy_first(const _ITEMIDLIST *list);
bool strret_to_text(IShellFolder *folder, const _ITEMIDLIST *item, DWORD flags, char *out, int size);
int shell_icon_index(const _ITEMIDLIST *pidl, UINT flags);
void set_tree_item_icons(const _ITEMIDLIST *pidl, tagTVITEMA *item);
