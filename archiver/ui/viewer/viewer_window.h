/* The text viewer window (template 2700, "Ver"): a RichEdit control when the system has one and
 * [Coffer] "RichEdit" is 1, else the template's plain edit control; the file's text (or the
 * collected output of the last operation), copy to the clipboard, the next entry, the font. */
#pragma once
#include <windows.h>

#include <functional>
#include <string>

constexpr UINT kViewerDialog = 2700;
constexpr int kViewerCopy = 2701;
constexpr int kViewerNext = 2702;
constexpr int kViewerText = 2703;
constexpr int kViewerFont = 2705;
constexpr int kViewerPlainLimit = 32767;
constexpr int kOutputBlock = 45000;

/* The text shown for a file: everything when whole, else its first 32767 bytes with string 562
 * ending at the last of them; a zero byte ends the text and string 337 follows. 0, or the
 * message: 339 (cannot open), 340 (no memory), 341 (short read). */
int load_viewer_text(const char *path, bool whole, std::string *out /* OUT */);

/* The viewer font record ([Coffer] "ViewerFont"): default Courier New, 10 points at the screen's
 * resolution. Saved only when a font was chosen. */
LOGFONTA viewer_font_load(void);
void viewer_font_save(const LOGFONTA &font);

/* The next entry for "&Ver Siguiente": its extracted file and its name; false when none is
 * left. */
typedef std::function<bool(std::string *file, std::string *name)> viewer_next_fn;

/* Shows a file (deleted when the window closes, when delete_file); next may be empty. */
void show_file_viewer(HWND owner, const char *file, const char *name, bool delete_file, viewer_next_fn next);
/* Shows the collected output lines under the caption (string id), in 45000-byte blocks; 792 ends
 * the text when the control is full. */
void show_output_viewer(HWND owner, UINT caption_id);
/* show_text_viewer: viewer.h. */
