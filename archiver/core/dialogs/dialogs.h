/* The small modal dialogs of the core: password (4600), archive information (5100), entry
 * properties (4530), DOS-command error (2400), waiting for a program (400), input box (1700). */
#pragma once
#include <windows.h>

struct ListEntry;

/* password.cpp */
extern char g_password[100];   /* the current password, at most 99 characters */
/* Dialog 4600 with the current password; with ask_twice and masking on, a second entry must
 * match. True on OK (the password taken). */
bool password_dialog(HWND owner, bool ask_twice);

/* archive_info.cpp */
/* Dialog 5100 for the open archive; nothing without entries, message 369 when its file is gone. */
void archive_information_dialog(HWND owner);
/* The caption: "gzip", "Compress", "Coded file", "Cabinet file" or the path's extension upper-cased,
 * then " " and "Propiedades". */
void archive_type_caption(int type, const char *path, char *out /* OUT: 64 */);

/* dos_error.cpp */
/* Dialog 2400 with the failed command line. "Ver Comando" gives 1 and shows the last output;
 * "Aceptar" or Escape give 2. */
int dos_error_dialog(const char *command);

/* entry_props.cpp */
void entry_properties_dialog(HWND owner, ListEntry *entry);

/* wait.cpp */
constexpr UINT WM_COFFER_WAIT_INACTIVE = WM_USER + 318;   /* 1342 */
/* Dialog 400 naming the program waited for: 1 stop waiting, 2 bring the program forward,
 * WM_COFFER_WAIT_INACTIVE when the dialog lost the activation. */
int wait_dialog(const char *program_name);

/* input_box.cpp */
/* Dialog 1700: the prompt and one line into the buffer of that size. True on OK. */
bool input_box(const char *prompt, char *buffer, int size);

/* config_sheet.cpp */
/* The configuration sheet "Configuración": one page by its template id, or every page (-1);
 * the full sheet opens at the page on top when it was last closed. True on OK. */
bool config_show_sheet(HWND owner, int page_id);
/* The window's configuration commands reach the sheet (g_ops.config_sheet). */
void config_install_hooks(void);
