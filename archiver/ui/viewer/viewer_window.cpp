/* The text viewer window: RichEdit or plain edit, the first size from the OEM font and the kept
 * placement afterwards, the text loaded with the 32K rule, the output blocks, and its buttons. */
#include "viewer_window.h"

#include <richedit.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/common/services.h"
#include "archiver/core/settings/settings.h"

// Runs one modal text window for three sources: files, the output log and text held in memory. The
// public functions fill a viewer_state and pass it to run_viewer, which shows the dialog and then
// deletes the viewed file and releases the font and libraries. In the dialog, init_viewer chooses
// the control, font and position and loads the content; view_next later replaces the file with the
// one that viewer_next_fn delivers. The window's place is kept in s_place while the program runs,
// whereas the font is written to the settings.
constexpr UINT kStringOutputCaption = 336;
constexpr UINT kStringZeroByte = 337;
constexpr UINT kStringCopied = 338;
constexpr UINT kStringCannotOpen = 339;
constexpr UINT kStringNoMemory = 340;
constexpr UINT kStringShortRead = 341;
constexpr UINT kStringViewCaption = 342;
constexpr UINT kStringCannotDelete = 459;
constexpr UINT kStringTruncated = 562;
constexpr UINT kStringOutputFull = 792;
constexpr WORD kHelpViewer = 156;
constexpr WORD kDialogFont = 4000;
static const char kStateProperty[] = "coffer.viewer";

// Returns 0 with the text in out, or the string id of the message that show_current_file reports.
// An empty file is a success with empty text.
int load_viewer_text(const char *path, bool whole, std::string *out)
{
    out->clear();
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return int(kStringCannotOpen);
    LARGE_INTEGER size = {};
    GetFileSizeEx(h, &size);
    const bool cut = !whole && size.QuadPart > kViewerPlainLimit;
    const uint64_t want = cut ? kViewerPlainLimit : uint64_t(size.QuadPart);
    // Keeps the size within a signed 32-bit range before memory is requested; a larger file gets
    // the same message as a failed allocation.
    if (want > 0x7FFFFFF0ull) {
        CloseHandle(h);
        return int(kStringNoMemory);
    }
    try {
        out->resize(size_t(want));
    } catch (const std::bad_alloc &) {
        CloseHandle(h);
        return int(kStringNoMemory);
    }
    size_t done = 0;
    // Reads in pieces of at most 1 MB until the buffer is full. An error or an early end of the
    // file leaves done short, which is reported below, and no partial text is returned.
    while (done < out->size()) {
        DWORD got = 0;
        const DWORD ask = DWORD(std::min<size_t>(out->size() - done, 1 << 20));
        if (!ReadFile(h, &(*out)[done], ask, &got, nullptr) || got == 0)
            break;
        done += got;
    }
    CloseHandle(h);
    if (done < out->size()) {
        out->clear();
        return int(kStringShortRead);
    }
    const size_t zero = out->find('\0');
    // The text goes to the control as a zero-terminated string, so it would stop at the first zero
    // byte without a word; the notice tells the user why. This case comes before the truncation
    // notice, so only one of the two is added.
    if (zero != std::string::npos) {
        out->resize(zero);
        *out += load_res_string(kStringZeroByte);
    } else if (cut) {
        const std::string note = load_res_string(kStringTruncated);
        // The notice overwrites the last characters and is not appended, so the text stays exactly
        // at kViewerPlainLimit.
        out->replace(out->size() - note.size(), note.size(), note);
    }
    return 0;
}

LOGFONTA viewer_font_load(void)
{
    LOGFONTA lf = {};
    HDC screen = GetDC(nullptr);
    // A negative height asks for the character height without internal leading. Ten points at 96
    // dpi give 10 * 96 / 72, rounded to 13, so -13.
    lf.lfHeight = -MulDiv(10, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    strcpy(lf.lfFaceName, "Courier New");
    LOGFONTA stored;
    if (settings_get_binary("Coffer", "ViewerFont", &stored, sizeof stored, kSettingsFile)) {
        // The record is raw bytes from the settings file, so the face name is ended here before it
        // is used as a string.
        stored.lfFaceName[LF_FACESIZE - 1] = '\0';
        lf = stored;
    }
    return lf;
}

void viewer_font_save(const LOGFONTA &font)
{
    // The structure is stored as it lies in memory; viewer_font_load reads it back with the same
    // size.
    settings_write_binary("Coffer", "ViewerFont", &font, sizeof font, kSettingsFile);
}

/* The window's place while the program runs. */
static struct {
    // Until placed is set, place_window computes a first size. The rectangle is the restored one,
    // also when maximised is true.
    bool placed, maximised;
    int left, top, width, height;
} s_place;

namespace {
// Belongs to one run of the dialog and outlives its window. run_viewer releases the font and both
// libraries, so code that replaces the font must delete the old one itself, as apply_font does.
struct viewer_state {
    std::string file, name;
    bool delete_file = false;
    bool output = false;
    UINT caption_id = 0;
    viewer_next_fn next;
    HMODULE riched32 = nullptr, riched20 = nullptr;
    bool rich = false;
    HFONT font = nullptr;
    LOGFONTA record = {};
};
}

static HMODULE load_system_library(const char *name)
{
    char path[MAX_PATH];
    const UINT n = GetSystemDirectoryA(path, sizeof path);
    // The 2 covers the backslash and the terminator. The full path makes the load come from the
    // system folder and not from the DLL search order.
    if (n == 0 || n + strlen(name) + 2 > sizeof path)
        return nullptr;
    strcat(path, "\\");
    strcat(path, name);
    return LoadLibraryA(path);
}

/* The RichEdit's character format from the font record. */
static void apply_rich_format(HWND edit, const LOGFONTA &lf)
{
    CHARFORMATA cf = {};
    cf.cbSize = sizeof cf;
    // An attribute named in the mask but not set in dwEffects is switched off, so going from bold
    // to regular also takes effect.
    cf.dwMask = CFM_FACE | CFM_SIZE | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_CHARSET;
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    // RichEdit measures in twips, 1440 to the inch: a height of -13 at 96 dpi becomes 13 * 1440 /
    // 96 = 195.
    cf.yHeight = MulDiv(abs(lf.lfHeight), 72 * 20, dpi);
    if (lf.lfWeight >= FW_BOLD)
        cf.dwEffects |= CFE_BOLD;
    if (lf.lfItalic)
        cf.dwEffects |= CFE_ITALIC;
    if (lf.lfUnderline)
        cf.dwEffects |= CFE_UNDERLINE;
    if (lf.lfStrikeOut)
        cf.dwEffects |= CFE_STRIKEOUT;
    cf.bCharSet = lf.lfCharSet;
    cf.bPitchAndFamily = lf.lfPitchAndFamily;
    lstrcpynA(cf.szFaceName, lf.lfFaceName, sizeof cf.szFaceName);
    SendMessageA(edit, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&cf));
}

static void apply_font(HWND dialog, viewer_state *st)
{
    HWND edit = GetDlgItem(dialog, kViewerText);
    // A RichEdit takes a character format and needs no font handle, so st->font stays null in that
    // case.
    if (st->rich) {
        apply_rich_format(edit, st->record);
        return;
    }
    HFONT font = CreateFontIndirectA(&st->record);
    SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    // The old font goes only after the control has received the new one; otherwise the control
    // would draw with a deleted handle.
    if (st->font)
        DeleteObject(st->font);
    st->font = font;
}

/* The template's edit control replaced by a RichEdit of the same place and styles. */
static void replace_with_rich_edit(HWND dialog, viewer_state *st)
{
    HWND edit = GetDlgItem(dialog, kViewerText);
    RECT r;
    GetWindowRect(edit, &r);
    // Turns the screen rectangle into the dialog's client coordinates, which a child window's
    // position is given in.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT *>(&r), 2);
    const DWORD style = DWORD(GetWindowLongA(edit, GWL_STYLE));
    const DWORD ex = DWORD(GetWindowLongA(edit, GWL_EXSTYLE));
    HWND rich = nullptr;
    // RichEdit20A comes from RICHED20.DLL and RICHEDIT from RICHED32.DLL, so init_viewer loads
    // both libraries first. If neither class can be created, the plain edit control stays and
    // st->rich remains false.
    for (const char *cls : {"RichEdit20A", "RICHEDIT"}) {
        rich = CreateWindowExA(ex, cls, "", style, r.left, r.top, r.right - r.left, r.bottom - r.top, dialog,
                               reinterpret_cast<HMENU>(INT_PTR(kViewerText)), g_coffer.instance, nullptr);
        if (rich)
            break;
    }
    if (!rich)
        return;
    // Placed directly behind the old control before that one is destroyed, so the new control
    // inherits its position in the tab order.
    SetWindowPos(rich, edit, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    DestroyWindow(edit);
    SetWindowLongPtrA(rich, GWLP_ID, kViewerText);
    SendMessageA(rich, EM_SETOPTIONS, ECOOP_OR, ECO_AUTOVSCROLL | ECO_AUTOHSCROLL | ECO_SAVESEL);
    // Lifts the control's default text limit, which would otherwise stop long output.
    SendMessageA(rich, EM_EXLIMITTEXT, 0, 0x7FFFFFFF);
    st->rich = true;
}

/* Text area filling the window (inset by one OEM character at the sides, half an OEM line at the
 * top), the buttons in a row at the bottom. */
static void layout(HWND dialog)
{
    RECT client;
    GetClientRect(dialog, &client);
    // The lower bounds keep the spacing at one pixel or more even if the font metrics are still
    // zero.
    const int cw = std::max(1, g_oem_metrics.char_width), lh = std::max(2, g_oem_metrics.line_height);
    static const int buttons[] = {kViewerCopy, kViewerNext, kViewerFont, IDHELP};
    RECT b;
    GetWindowRect(GetDlgItem(dialog, kViewerCopy), &b);
    const int bh = b.bottom - b.top, bw = b.right - b.left;
    const int by = client.bottom - bh - lh / 2;
    int x = cw;
    for (int id : buttons) {
        HWND button = GetDlgItem(dialog, id);
        RECT br;
        GetWindowRect(button, &br);
        // The Copy button sets the height of the row, and half its width is the minimum for each
        // button.
        const int w = std::max<int>(bw / 2, br.right - br.left);
        MoveWindow(button, x, by, w, bh, TRUE);
        x += w + cw;
    }
    // Half a line is left above the text and another half between it and the buttons. In a very
    // small window the size stops at zero instead of going negative.
    MoveWindow(GetDlgItem(dialog, kViewerText), cw, lh / 2, std::max(0, int(client.right) - 2 * cw),
               std::max(0, by - lh / 2 - lh / 2), TRUE);
}

static void place_window(HWND dialog)
{
    if (s_place.placed) {
        // The restored rectangle is set before maximising, so that restoring the window later
        // returns to it.
        MoveWindow(dialog, s_place.left, s_place.top, s_place.width, s_place.height, FALSE);
        if (s_place.maximised)
            ShowWindow(dialog, SW_MAXIMIZE);
        return;
    }
    RECT r;
    GetWindowRect(dialog, &r);
    const int screen = GetSystemMetrics(SM_CXSCREEN);
    // Wide enough for 83 characters of the OEM font plus both frame edges and the scroll bar. With
    // 8-pixel characters the text part is 664 pixels. The height is the template's.
    int width = 83 * std::max(1, g_oem_metrics.char_width) + 2 * GetSystemMetrics(SM_CXFRAME)
                + GetSystemMetrics(SM_CXVSCROLL);
    width = std::min(width, screen);
    const int height = r.bottom - r.top;
    MoveWindow(dialog, (screen - width) / 2, std::max(0, (GetSystemMetrics(SM_CYSCREEN) - height) / 2), width, height,
               FALSE);
}

static void remember_place(HWND dialog)
{
    // GetWindowPlacement gives the restored rectangle even while the window is maximised, so the
    // full-screen size never replaces the normal one.
    WINDOWPLACEMENT wp = {};
    wp.length = sizeof wp;
    GetWindowPlacement(dialog, &wp);
    s_place.placed = true;
    s_place.maximised = wp.showCmd == SW_SHOWMAXIMIZED;
    s_place.left = wp.rcNormalPosition.left;
    s_place.top = wp.rcNormalPosition.top;
    s_place.width = wp.rcNormalPosition.right - wp.rcNormalPosition.left;
    s_place.height = wp.rcNormalPosition.bottom - wp.rcNormalPosition.top;
}

/* Loads the current file into the control and sets the caption; false when it failed (reported). */
static bool show_current_file(HWND dialog, viewer_state *st)
{
    char caption[MAX_PATH + 32];
    snprintf(caption, sizeof caption, "%s%s", load_res_string(kStringViewCaption), st->name.c_str());
    SetWindowTextA(dialog, caption);
    std::string text;
    LARGE_INTEGER size = {};
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (GetFileAttributesExA(st->file.c_str(), GetFileExInfoStandard, &data)) {
        size.LowPart = data.nFileSizeLow;
        size.HighPart = LONG(data.nFileSizeHigh);
    }
    // Only a plain edit control on a system other than NT is held to the limit. If the attributes
    // cannot be read, size stays 0 and load_viewer_text reports the failure when it opens the
    // file.
    const bool whole = st->rich || g_coffer.win_nt || size.QuadPart <= kViewerPlainLimit;
    if (int message = load_viewer_text(st->file.c_str(), whole, &text)) {
        message_box_printf(0, dialog, MB_ICONEXCLAMATION, load_res_string(UINT(message)), st->file.c_str());
        return false;
    }
    SetDlgItemTextA(dialog, kViewerText, text.c_str());
    return true;
}

/* The output lines appended block by block; a control that takes no more ends with 792. */
static void show_output(HWND dialog, viewer_state *st)
{
    char caption[128];
    lstrcpynA(caption, load_res_string(st->caption_id), sizeof caption);
    SetWindowTextA(dialog, caption);
    HWND edit = GetDlgItem(dialog, kViewerText);
    const bool oem = st->record.lfCharSet == OEM_CHARSET;
    std::string block;
    size_t shown = 0;
    // Sends the collected block and compares the control's text length with everything sent so
    // far. A shorter length means that the control dropped text; false then ends the loop.
    auto flush = [&]() -> bool {
        if (block.empty())
            return true;
        // With an OEM font the lines need OEM codes. The ANSI form of this call may convert in
        // place, and the length does not change.
        if (oem)
            CharToOemBuffA(block.c_str(), &block[0], DWORD(block.size()));
        SendMessageA(edit, EM_SETSEL, WPARAM(-1), LPARAM(-1));
        SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(block.c_str()));
        shown += block.size();
        block.clear();
        return size_t(GetWindowTextLengthA(edit)) >= shown;
    };
    bool full = false;
    for (const char *line = output_log_first(); line && !full; line = output_log_next()) {
        std::string piece = std::string(line) + "\r\n";
        // The block is sent before the line that would overflow it, so lines are not split between
        // blocks. A line longer than kOutputBlock goes out as one larger block.
        if (block.size() + piece.size() > size_t(kOutputBlock))
            full = !flush();
        block += piece;
    }
    if (!full)
        full = !flush();
    if (full) {
        const std::string note = load_res_string(kStringOutputFull);
        const int length = GetWindowTextLengthA(edit);
        // Selects as many characters at the end as the notice has, so it replaces text and needs
        // no extra room in a full control.
        SendMessageA(edit, EM_SETSEL, WPARAM(std::max(0, length - int(note.size()))), LPARAM(length));
        SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(note.c_str()));
    }
    EnableWindow(GetDlgItem(dialog, kViewerNext), FALSE);
}

static void delete_viewed_file(HWND dialog, viewer_state *st)
{
    // view_next clears the name after deleting, so the call in run_viewer then has nothing to do.
    // A file that is already gone is not reported.
    if (!st->delete_file || st->file.empty())
        return;
    if (!DeleteFileA(st->file.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
        message_box_printf(0, dialog, MB_ICONEXCLAMATION, load_res_string(kStringCannotDelete), st->file.c_str());
}

/* "&Copiar Portapapeles": the selection, or all the text when nothing is selected. The text is
 * put on the clipboard here: a RichEdit's own copy goes through OLE, which the program does not
 * start. */
static void copy_text(HWND dialog, viewer_state *st)
{
    HWND edit = GetDlgItem(dialog, kViewerText);
    DWORD start = 0, end = 0;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    std::string text(size_t(GetWindowTextLengthA(edit)) + 1, '\0');
    text.resize(size_t(GetWindowTextA(edit, &text[0], int(text.size()))));
    // A RichEdit counts a line break as one position while its window text holds "\r\n", so its
    // offsets cannot cut that text; the control is asked for the selection itself. The buffer
    // allows two bytes per selected character.
    if (start != end && st->rich) {
        std::string selected(size_t(end - start) * 2 + 2, '\0');
        selected.resize(size_t(SendMessageA(edit, EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(&selected[0]))));
        text = selected;
    } else if (start != end) {
        // Positions in a plain edit control match the text: a selection from 5 to 9 copies four
        // characters from offset 5. The start is limited because substr throws beyond the end.
        text = text.substr(std::min<size_t>(start, text.size()), end - start);
    }
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (memory && OpenClipboard(dialog)) {
        memcpy(GlobalLock(memory), text.c_str(), text.size() + 1);
        GlobalUnlock(memory);
        EmptyClipboard();
        // After success the system owns the memory, and clearing the pointer keeps it from being
        // freed below. When the clipboard cannot be opened or refuses the data, the block is still
        // ours.
        if (SetClipboardData(CF_TEXT, memory))
            memory = nullptr;
        CloseClipboard();
    }
    if (memory)
        GlobalFree(memory);
    message_box(0, dialog, load_res_string(kStringCopied), MB_ICONINFORMATION);
}

static UINT_PTR CALLBACK viewer_font_hook(HWND hwnd, UINT msg, WPARAM, LPARAM)
{
    if (msg == WM_INITDIALOG)
        SetPropA(hwnd, kDialogTemplateProperty, reinterpret_cast<HANDLE>(UINT_PTR(kDialogFont)));
    else if (msg == WM_NCDESTROY)
        RemovePropA(hwnd, kDialogTemplateProperty);
    return msg == WM_INITDIALOG;
}

static void choose_viewer_font(HWND dialog, viewer_state *st)
{
    // The dialog edits a copy, so cancelling leaves the current font unchanged.
    LOGFONTA lf = st->record;
    CHOOSEFONTA cf = {};
    cf.lStructSize = sizeof cf;
    cf.hwndOwner = dialog;
    cf.lpLogFont = &lf;
    cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_ENABLEHOOK;
    cf.lpfnHook = viewer_font_hook;
    if (!ChooseFontA(&cf)) {
        // Cancelling gives error 0, so only a real failure is shown.
        if (DWORD error = CommDlgExtendedError())
            show_common_dialog_error(error);
        return;
    }
    st->record = lf;
    viewer_font_save(lf);
    apply_font(dialog, st);
}

static void view_next(HWND dialog, viewer_state *st)
{
    // The file on show is deleted before the next one is requested, because extracting an entry
    // can need the same name in the temporary folder.
    delete_viewed_file(dialog, st);
    st->file.clear();
    // A file that cannot be shown is reported and deleted, and the loop moves on to the next. When
    // no more come, the viewer closes.
    for (;;) {
        std::string file, name;
        if (!st->next || !st->next(&file, &name)) {
            EndDialog(dialog, IDCANCEL);
            return;
        }
        st->file = file;
        st->name = name;
        if (show_current_file(dialog, st))
            return;
        delete_viewed_file(dialog, st);
    }
}

// The order matters: the libraries are loaded before the RichEdit is created, the control is
// settled before the font is applied, and the window is sized before its controls are laid out.
static void init_viewer(HWND dialog, viewer_state *st)
{
    SetPropA(dialog, kStateProperty, st);
    SetPropA(dialog, kDialogTemplateProperty, reinterpret_cast<HANDLE>(UINT_PTR(kViewerDialog)));
    st->riched32 = load_system_library("RICHED32.DLL");
    st->riched20 = load_system_library("RICHED20.DLL");
    st->record = viewer_font_load();
    if ((g_coffer.chicago || g_coffer.win_nt) && settings_get_int("Coffer", "RichEdit", 1, kSettingsFile) == 1)
        replace_with_rich_edit(dialog, st);
    apply_font(dialog, st);
    place_window(dialog);
    layout(dialog);
    if (st->output) {
        show_output(dialog, st);
        return;
    }
    const bool more = bool(st->next);
    EnableWindow(GetDlgItem(dialog, kViewerNext), more);
    if (more)
        set_default_push_button(dialog, kViewerNext);
    // Posted, so that the initialisation ends first and the window closes in the same way as with
    // Cancel.
    if (!show_current_file(dialog, st))
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
}

static INT_PTR CALLBACK viewer_proc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp)
{
    // Null for messages that arrive before WM_INITDIALOG has set the property, hence the checks
    // below.
    auto *st = static_cast<viewer_state *>(GetPropA(dialog, kStateProperty));
    switch (msg) {
    case WM_INITDIALOG: {
        init_viewer(dialog, reinterpret_cast<viewer_state *>(lp));
        /* the text gets the focus without the whole of it selected */
        HWND edit = GetDlgItem(dialog, kViewerText);
        SetFocus(edit);
        SendMessageA(edit, EM_SETSEL, 0, 0);
        // FALSE tells the dialog manager that the focus has been set; with TRUE it would move it
        // to its own default control.
        return FALSE;
    }
    case WM_SIZE:
        layout(dialog);
        return TRUE;
    case WM_COMMAND:
        if (!st)
            break;
        switch (LOWORD(wp)) {
        case kViewerCopy: copy_text(dialog, st); return TRUE;
        case kViewerNext: view_next(dialog, st); return TRUE;
        case kViewerFont: choose_viewer_font(dialog, st); return TRUE;
        case IDHELP: show_help(dialog, HELP_CONTEXT, kHelpViewer); return TRUE;
        case IDOK:
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    // The placement is read here while the window still exists; the properties stay until
    // WM_NCDESTROY, the window's last message.
    case WM_DESTROY:
        if (st)
            remember_place(dialog);
        break;
    case WM_NCDESTROY:
        RemovePropA(dialog, kStateProperty);
        RemovePropA(dialog, kDialogTemplateProperty);
        break;
    }
    return FALSE;
}

static void run_viewer(HWND owner, viewer_state *st)
{
    if (!g_oem_metrics.char_width)
        init_oem_font_metrics(owner);
    const WORD saved = g_coffer.dialog_id;
    g_coffer.dialog_id = WORD(kViewerDialog);
    DialogBoxParamA(g_coffer.instance, MAKEINTRESOURCEA(kViewerDialog), owner, viewer_proc,
                    reinterpret_cast<LPARAM>(st));
    g_coffer.dialog_id = saved;
    // The window is gone by now, so the controls no longer use the font or the window classes of
    // the libraries released next.
    delete_viewed_file(owner, st);
    if (st->font)
        DeleteObject(st->font);
    if (st->riched20)
        FreeLibrary(st->riched20);
    if (st->riched32)
        FreeLibrary(st->riched32);
}

void show_file_viewer(HWND owner, const char *file, const char *name, bool delete_file, viewer_next_fn next)
{
    auto st = std::make_unique<viewer_state>();
    st->file = file;
    st->name = name;
    st->delete_file = delete_file;
    st->next = std::move(next);
    // run_viewer returns only when the dialog has closed, so the state outlives every use of the
    // pointer.
    run_viewer(owner, st.get());
}

void show_output_viewer(HWND owner, UINT caption_id)
{
    auto st = std::make_unique<viewer_state>();
    st->output = true;
    // An id of 0 selects the standard output caption.
    st->caption_id = caption_id ? caption_id : kStringOutputCaption;
    run_viewer(owner, st.get());
}

void show_text_viewer(HWND owner, const char *title, const char *text)
{
    char folder[MAX_PATH], file[MAX_PATH];
    DWORD n = GetTempPathA(sizeof folder, folder);
    // With 0 as its number, GetTempFileNameA also creates the file, so the failure path below has
    // to delete it.
    if (n == 0 || n >= sizeof folder || !GetTempFileNameA(folder, "cys", 0, file))
        return;
    std::string body;
    for (const char *p = text; *p; p++) {
        // Adds '\r' only where it is missing: "a\nb" becomes "a\r\nb", and text that already has
        // "\r\n" is unchanged.
        if (*p == '\n' && (p == text || p[-1] != '\r'))
            body += '\r';
        body += *p;
    }
    HANDLE h = CreateFileA(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    DWORD written = 0;
    bool ok = h != INVALID_HANDLE_VALUE && WriteFile(h, body.data(), DWORD(body.size()), &written, nullptr) &&
              written == body.size();
    // The handle shares nothing, so it must be closed before the viewer can open the file.
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    if (!ok) {
        DeleteFileA(file);
        return;
    }
    show_file_viewer(owner, file, title, true, viewer_next_fn());
}
