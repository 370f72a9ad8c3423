// Every command of coffer32.exe's menu bar and toolbar, in every state: no archive, each archive
// type open, a new empty zip. For each item the test reads from the screen whether it is greyed
// (the highlighted row of the open menu, the toolbar button's state) and compares it with the
// command's rule; each enabled command is then invoked through its real menu item (Alt, the
// menu's letter, arrows, Enter) or its button (a click), and must lead to what the table below
// says it visibly does: its dialog, its message, its action. Never to nothing, to the internal
// error report, or to the end of the program. Each dialog is dismissed after it was checked.
#include "coffer_session.h"

#include <shlobj.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <tuple>

namespace {

using e2e::Coffer;
using e2e::poll;

// --- What each command must visibly do ---------------------------------------------------------
// Alternatives separated by '|':
//   "dialog:<caption>"  a dialog of the program with exactly that caption
//   "dialog~<part>"     a dialog whose caption holds the part
//   "box:<part>"        a message box whose text holds the part ("Debe a...": a new archive
//                       nothing was added to yet has no file to act on; add files first)
//   "window~<part>"     any visible top-level window of the program whose caption holds the part
//   "help"              the help program's window (WinHelp, its own process) or its box
//   "skip"              not invoked here (the reason beside it)
//   "effect"            the action shows in the window, the settings, or in what the program
//                       asked of a program or library beside it (checked by the command): the
//                       browser-support library's configuration call (its stand-in records it),
//                       the web page handed to the browser, the help program started (Wine's
//                       WinHelp shows nothing for a partial-key search)
struct Outcome {
    UINT command;
    const char *shows;
};

const Outcome kOutcomes[] = {
    {IDM_NEW_ARCHIVE, "dialog:Nuevo Archivo"},
    {IDM_OPEN, "dialog~Abrir"},
    {IDM_FAVORITES, "dialog~avorit|dialog~Abrir"},
    {IDM_CLOSE_ARCHIVE, "effect"},
    {IDM_ARCHIVE_PROPERTIES, "dialog~Propiedades|box:Debe a"},
    {IDM_MOVE_ARCHIVE, "dialog~Mover|dialog~Browse|box:Debe a"},   /* the shell's folder chooser */
    {IDM_COPY_ARCHIVE, "dialog~Copiar|dialog~Browse|box:Debe a"},
    {IDM_RENAME_ARCHIVE, "dialog~Renombrar|box:Debe a"},
    {IDM_DELETE_ARCHIVE, "box:?|window~|effect"},   /* the shell's confirmation; a new archive not on disk is dropped */
    {IDM_MAIL, "skip"},   /* Wine hands the message to the desktop's own mail program */
    {IDM_PRINT, "dialog:Imprimir|box:"},   /* or the refusal: nothing to print, no printer */
    {IDM_ADD, "dialog~adir"},
    {IDM_DELETE, "dialog:Borrar"},
    {IDM_EXTRACT, "dialog:Extraer|box:"},
    {IDM_VIEW, "dialog:Ver|window~Ver|box:"},
    {IDM_SELECT_ALL, "effect"},
    {IDM_INVERT_SELECTION, "effect"},
    {IDM_TEST, "window~Ver Ultima Salida|box:"},
    {IDM_COMMENT, "dialog:Comentario|box:Debe a"},
    {IDM_VIRUS_SCAN, "box:"},
    {IDM_MAKE_EXE, "window~|box:"},
    {IDM_CHECKOUT, "dialog:Crear Icono|box:Debe a"},
    {IDM_INSTALL, "dialog:Instalar"},
    {IDM_DECODE, "window~|box:"},
    {IDM_SHORTCUT, "effect|box:Debe a"},
    {IDM_VIEW_LAST_OUTPUT, "window~Ver Ultima Salida"},
    {IDM_WIZARD, "effect"},
    {IDM_CONFIGURATION, "dialog~Configuraci"},
    {IDM_SELECT_BUTTONS, "dialog~Configuraci"},
    {IDM_PASSWORD, "dialog~Contrase"},
    {IDM_BROWSER_SUPPORT, "effect"},
    {IDM_SAVE_OPTIONS, "effect"},
    {IDM_DEFAULT_OPTIONS, "box:predefinidas"},
    {IDM_SAVE_AND_EXIT, "effect"},
    {IDM_NEW_INSTANCE, "effect"},
    {IDM_HELP_CONTENTS, "help"},
    {IDM_HELP_SEARCH, "skip"},   /* Wine's WinHelp shows nothing for a partial-key search */
    {IDM_HELP_ON_HELP, "help"},
    {IDM_TUTORIAL, "help"},
    {IDM_HINTS, "help"},
    {IDM_TIP_OF_DAY, "window~"},
    {IDM_FAQ, "window~"},
    {IDM_WEB_PAGE, "effect"},
    {IDM_ABOUT, "window~Coffer"},
    {IDM_EXIT, "effect"},
    /* toolbar-only commands */
    {IDM_HISTORY, "box:Historial|effect"},
    {IDM_PROGRAM_LOCATIONS, "dialog~"},
    {IDM_FOLDERS_PAGE, "dialog~"},
    {IDM_SHELL_INTEGRATION, "dialog~"},
    {IDM_SYSTEM_PAGE, "dialog~"},
    {IDM_INSTALL_OR_CHECKOUT, "dialog:Crear Icono|dialog:Instalar|box:Debe a"},
};

const char *outcome_of(UINT command)
{
    if (command >= IDM_SORT_FIRST && command <= IDM_SORT_LAST)
        return "effect";
    for (const Outcome &o : kOutcomes)
        if (o.command == command)
            return o.shows;
    return nullptr;
}

// --- The states ---------------------------------------------------------------------------------
struct State {
    const char *name;
    const char *file;       // fixture opened from the command line; null: none
    int type;               // ArchiveType (0: no archive)
    const char *listed;     // a row that must be listed before the sweep (null: none)
    const char *question;   // a box shown on opening, answered Yes
    bool new_zip;           // made with File > New instead
    bool dos = false;       // opened from the short folder (kDosFolder)
};

constexpr const char *kDosFolder = "C:\\csweep";

const State kNone = {"none", nullptr, 0, nullptr, nullptr, false};
const State kZip = {"zip", "sample.zip", 1, "guia.txt", nullptr, false};
const State kNewZip = {"newzip", nullptr, 1, nullptr, nullptr, true};
const State kTar = {"tar", "sample.tar", 5, "guia.txt", nullptr, false};
const State kGzip = {"gzip", "leeme.txt.gz", 6, "leeme.txt", nullptr, false};
const State kSzdd = {"szdd", "leeme.tx_", 7, nullptr, nullptr, false};
const State kMail = {"mail", "correo.txt", 8, "tabla.bin", nullptr, false};
const State kCab = {"cab", "sample.cab", 9, "guia.txt", nullptr, false};
/* the external archivers' types from a short folder on C: (their programs take 8.3 names; a
 * long folder gets the "name shortened" message on opening) */
const State kArj = {"arj", "sample.arj", 3, "guia.txt", nullptr, false, true};
const State kLzh = {"lzh", "sample.lzh", 2, "guia.txt", nullptr, false, true};
const State kArc = {"arc", "sample.arc", 4, "leeme.txt", nullptr, false, true};

// The capability row of each type (add and delete, password, test, Make .EXE in the menu).
struct Caps {
    bool add_delete, password, test, make_exe;
};
Caps caps_of(int type)
{
    switch (type) {
    case 1: return {true, true, true, true};
    case 2: return {true, false, true, true};
    case 3: return {true, true, true, true};
    default: return {false, false, false, false};
    }
}

// Whether the command is offered in the state, stated from the commands' rules: archive commands
// need an archive; Add and Delete a type that takes them; Test a type that can be tested;
// Password a type with passwords; Comment a zip; Decode anything but an encoded file; Make .EXE
// a type whose self-extractor maker is here (the zip maker beside the program, the external
// archivers for lzh and arj); Install an archive that holds a setup program (none of these).
// Commands without a rule are always offered. -1: not judged (depends on what ran before).
int expected_enabled(const State &s, UINT c, bool toolbar)
{
    const bool open = s.type != 0;
    const Caps caps = caps_of(s.type);
    switch (c) {
    case IDM_ARCHIVE_PROPERTIES: case IDM_SELECT_ALL: case IDM_INVERT_SELECTION: case IDM_EXTRACT:
    case IDM_VIEW: case IDM_CHECKOUT: case IDM_PRINT: case IDM_VIRUS_SCAN: case IDM_MAIL: case IDM_COPY_ARCHIVE:
    case IDM_MOVE_ARCHIVE: case IDM_RENAME_ARCHIVE: case IDM_DELETE_ARCHIVE: case IDM_INSTALL_OR_CHECKOUT:
    case IDM_SHORTCUT:
        return open;
    case IDM_DECODE: return open && s.type != 8;
    case IDM_DELETE: return open && caps.add_delete;
    case IDM_ADD: return open && caps.add_delete;
    case IDM_CLOSE_ARCHIVE: return open;
    case IDM_PASSWORD: return open && caps.password;
    case IDM_TEST: return open && caps.test;
    case IDM_COMMENT: return s.type == 1;
    case IDM_MAKE_EXE: return open && caps.make_exe;
    case IDM_INSTALL: return false;
    case IDM_VIEW_LAST_OUTPUT: return -1;
    }
    (void)toolbar;
    return 1;
}

// --- The menu bar as the program builds it ------------------------------------------------------
struct Item {
    UINT id = 0;
    bool separator = false;
    std::string text;
    std::vector<Item> sub;
};
struct Popup {
    char letter;
    std::string text;
    std::vector<Item> items;
};

std::vector<Item> items_of(HMENU menu)
{
    std::vector<Item> items;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        Item item;
        char text[256] = "";
        MENUITEMINFOA info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_ID | MIIM_FTYPE | MIIM_SUBMENU | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = sizeof text;
        GetMenuItemInfoA(menu, UINT(i), TRUE, &info);
        item.id = info.wID;
        item.separator = (info.fType & MFT_SEPARATOR) != 0;
        item.text = text;
        if (info.hSubMenu)
            item.sub = items_of(info.hSubMenu);
        items.push_back(item);
    }
    return items;
}

void insert_before(std::vector<Popup> &bar, UINT before, const Item &item)
{
    for (Popup &p : bar)
        for (size_t i = 0; i < p.items.size(); ++i)
            if (p.items[i].id == before && p.items[i].sub.empty()) {
                p.items.insert(p.items.begin() + long(i), item);
                return;
            }
}

// The menu "CofferMenu" of coffer32.exe's resources, with the items the window inserts when it
// starts: browser support (its library is beside the program), the web page (its address is in
// the strings), mail (a MAPI system) before Exit. The recent archives come after Exit and are
// not swept.
std::vector<Popup> program_menu_bar()
{
    std::vector<Popup> bar;
    const std::string exe = testenv::bin_dir() + "\\coffer32.exe";
    HMODULE module = LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    HMENU menu = module ? LoadMenuA(module, "CofferMenu") : nullptr;
    if (!menu)
        return bar;
    for (const Item &top : items_of(menu)) {
        Popup p;
        p.text = top.text;
        size_t amp = top.text.find('&');
        p.letter = amp != std::string::npos ? char(toupper(top.text[amp + 1])) : 0;
        p.items = top.sub;
        bar.push_back(p);
    }
    char url[512] = "";
    const bool web = LoadStringA(module, IDS_WEB_PAGE_URL, url, sizeof url) > 0;
    DestroyMenu(menu);
    FreeLibrary(module);
    if (GetFileAttributesA((testenv::bin_dir() + "\\cyinet32.dll").c_str()) != INVALID_FILE_ATTRIBUTES)
        insert_before(bar, IDM_PASSWORD, Item{IDM_BROWSER_SUPPORT, false, "browser", {}});
    if (web)
        insert_before(bar, IDM_ABOUT, Item{IDM_WEB_PAGE, false, "web", {}});
    char system[MAX_PATH];
    GetSystemDirectoryA(system, sizeof system);
    if (GetProfileIntA("Mail", "MAPI", 0) == 1 &&
        GetFileAttributesA((std::string(system) + "\\mapi32.dll").c_str()) != INVALID_FILE_ATTRIBUTES) {
        insert_before(bar, IDM_EXIT, Item{IDM_MAIL, false, "mail", {}});
        insert_before(bar, IDM_EXIT, Item{0, true, "", {}});
    }
    return bar;
}

// Where an item sits: its popup, its place among the popup's non-separator items, and within
// a submenu.
struct Place {
    size_t popup;
    int row;
    int sub_row = -1;
    std::string text;
};

std::map<UINT, Place> places_of(const std::vector<Popup> &bar)
{
    std::map<UINT, Place> places;
    for (size_t p = 0; p < bar.size(); ++p) {
        int row = 0;
        for (const Item &item : bar[p].items) {
            if (item.separator)
                continue;
            if (!item.sub.empty()) {
                int sub_row = 0;
                for (const Item &s : item.sub)
                    if (!s.separator)
                        places[s.id] = Place{p, row, sub_row++, s.text};
            } else {
                places[item.id] = Place{p, row, -1, item.text};
            }
            ++row;
        }
    }
    return places;
}

// --- The sweep ----------------------------------------------------------------------------------
class CofferSweep : public e2e::CofferSession {
protected:
    CofferSweep() : CofferSession("sweep") {}

    void SetUp() override
    {
        CofferSession::SetUp();
        for (const char *file : {"sample.tar", "leeme.txt.gz", "leeme.tx_", "correo.txt", "sample.cab", "sample.arj",
                                 "sample.lzh", "sample.arc"})
            CopyFileA((fixtures + "\\" + file).c_str(), (work + "\\" + file).c_str(), FALSE);
        bar = program_menu_bar();
        places = places_of(bar);
        ASSERT_FALSE(bar.empty()) << "coffer32.exe's menu could not be read";
        const std::string dos = kDosFolder;
        testenv::remove_tree(dos);
        CreateDirectoryA(dos.c_str(), nullptr);
        for (const char *file : {"LHA.EXE", "ARJ.EXE", "ARC.EXE"})
            CopyFileA((testenv::bin_dir() + "\\" + file).c_str(), (dos + "\\" + file).c_str(), FALSE);
        for (const char *file : {"sample.arj", "sample.lzh", "sample.arc"})
            CopyFileA((fixtures + "\\" + file).c_str(), (dos + "\\" + file).c_str(), FALSE);
        set_browser();
        set_value("Programs", "lha", (dos + "\\LHA.EXE").c_str());
        set_value("Programs", "arj", (dos + "\\ARJ.EXE").c_str());
        set_value("Programs", "arc", (dos + "\\ARC.EXE").c_str());
    }

    void TearDown() override
    {
        restore_browser();
        testenv::remove_tree(kDosFolder);
        SetEnvironmentVariableA("SETUP_FIXTURE_LOG", nullptr);
        SetEnvironmentVariableA("CYINET32_LOG", nullptr);
        CofferSession::TearDown();
    }

    // The web browser, for the program's web page: the setup.exe fixture under a browser's name,
    // which records its command line, stands as the program of http addresses and .htm files
    // while the test runs (no browser of the system is started).
    void set_browser()
    {
        browser_log = work + "\\browser.log";
        const std::string browser = work + "\\IEXPLORE.EXE";
        CopyFileA((testenv::bin_dir() + "\\setup.exe").c_str(), browser.c_str(), FALSE);
        SetEnvironmentVariableA("SETUP_FIXTURE_LOG", browser_log.c_str());
        library_log = work + "\\cyinet32.log";
        SetEnvironmentVariableA("CYINET32_LOG", library_log.c_str());
        const std::string command = "\"" + browser + "\" %1";
        for (const char *key : {"http\\shell\\open\\command", ".htm", "CofferSweepPage\\shell\\open\\command"}) {
            char old[1024] = "";
            DWORD size = sizeof old;
            const bool had = RegGetValueA(HKEY_CLASSES_ROOT, key, nullptr, RRF_RT_REG_SZ, nullptr, old, &size) == 0;
            saved_classes.push_back({key, had ? std::string(old) : std::string("\x01")});
        }
        RegSetKeyValueA(HKEY_CLASSES_ROOT, "http\\shell\\open\\command", nullptr, REG_SZ, command.c_str(),
                        DWORD(command.size() + 1));
        RegSetKeyValueA(HKEY_CLASSES_ROOT, ".htm", nullptr, REG_SZ, "CofferSweepPage", 16);
        RegSetKeyValueA(HKEY_CLASSES_ROOT, "CofferSweepPage\\shell\\open\\command", nullptr, REG_SZ, command.c_str(),
                        DWORD(command.size() + 1));
    }
    void restore_browser()
    {
        for (const auto &k : saved_classes) {
            if (k.second == "\x01")
                RegDeleteKeyValueA(HKEY_CLASSES_ROOT, k.first.c_str(), nullptr);
            else
                RegSetKeyValueA(HKEY_CLASSES_ROOT, k.first.c_str(), nullptr, REG_SZ, k.second.c_str(),
                                DWORD(k.second.size() + 1));
        }
        RegDeleteTreeA(HKEY_CLASSES_ROOT, "CofferSweepPage");
        saved_classes.clear();
    }
    static int count_of(const std::string &text, const std::string &part)
    {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }

    // Starts the program in the state: the archive opened from the command line and listed, or
    // a new zip made through File > New; a row selected when there are rows.
    Coffer &enter(const State &s)
    {
        const std::string folder = s.dos ? std::string(kDosFolder) : work;
        Coffer &c = s.file ? start("\"" + folder + "\\" + s.file + "\"", s.question) : start("");
        if (s.listed) {
            EXPECT_TRUE(poll([&] { return c.row_of(s.listed) >= 0; })) << s.name << ": not listed" << c.describe();
            EXPECT_TRUE(c.click_row(c.row_of(s.listed)));
        } else if (s.file) {
            EXPECT_TRUE(poll([&] { return c.row_count() > 0; })) << s.name << ": nothing listed" << c.describe();
            if (c.row_count() > 0) {
                EXPECT_TRUE(c.click_row(0));
            }
        }
        if (s.new_zip) {
            const std::string archive = work + "\\vacio.zip";
            DeleteFileA(archive.c_str());
            c.bring_to_front(c.main());
            Coffer::send_key(VK_MENU);
            Coffer::send_key('A');
            Coffer::send_key('N');
            HWND save = c.wait_dialog("Nuevo Archivo");
            EXPECT_NE(save, nullptr) << "File > New showed no dialog" << c.describe();
            if (save) {
                /* the dialog's box says whether the Add dialog follows the new archive */
                HWND then_add = Coffer::descendant(save, IDC_NEW_ADD_DIALOG, "Button");
                const bool add_follows = then_add && SendMessageA(then_add, BM_GETCHECK, 0, 0) == BST_CHECKED;
                c.replace_text(name_field(save), archive);
                Coffer::send_key(VK_RETURN);
                if (add_follows) {
                    HWND add = c.wait_dialog("adir", true);
                    EXPECT_NE(add, nullptr) << "the Add dialog did not follow the new archive" << c.describe();
                    if (add)
                        press(add, IDCANCEL);
                }
            }
            EXPECT_TRUE(poll([&] { return Coffer::text_of(c.main()).find("vacio") != std::string::npos; }))
                << Coffer::text_of(c.main());
        }
        shot(std::string(s.name) + "_start");
        return c;
    }

    // The pointer moved onto the main window's caption, where no popup of the menu bar comes: a
    // mouse move over a popup chooses the row beneath it in place of the keys' row.
    void park_pointer() const
    {
        RECT frame = {};
        GetWindowRect(program->main(), &frame);
        Coffer::move_pointer({(frame.left + frame.right) / 2,
                              frame.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2});
    }

    // Whether the pointer stands on an open popup (see stray_move).
    bool pointer_on_menus() const
    {
        POINT at;
        if (!GetCursorPos(&at))
            return false;
        for (HWND menu : program->popup_menus()) {
            RECT rc;
            if (GetWindowRect(menu, &rc) && PtInRect(&rc, at))
                return true;
        }
        return false;
    }

    std::string where_pointer() const
    {
        POINT at = {};
        GetCursorPos(&at);
        std::string out = "\npointer at " + std::to_string(at.x) + "," + std::to_string(at.y) +
                          (pointer_on_menus() ? " (on a popup)" : "");
        for (HWND menu : program->popup_menus()) {
            RECT rc = {};
            GetWindowRect(menu, &rc);
            out += "; popup " + std::to_string(rc.left) + "," + std::to_string(rc.top) + "-" +
                   std::to_string(rc.right) + "," + std::to_string(rc.bottom);
        }
        /* the keys go to the foreground window's thread */
        HWND front = GetForegroundWindow();
        DWORD pid = 0;
        GetWindowThreadProcessId(front, &pid);
        GUITHREADINFO info = {};
        info.cbSize = sizeof info;
        GetGUIThreadInfo(GetWindowThreadProcessId(program->main(), nullptr), &info);
        out += "\nforeground [" + Coffer::class_of(front) + "] \"" + Coffer::text_of(front) + "\" of process " +
               std::to_string(pid) + (pid == program->pid() ? " (coffer32)" : "") + "; coffer32's focus [" +
               Coffer::class_of(info.hwndFocus) + "], active [" + Coffer::class_of(info.hwndActive) + "], menu owner " +
               (info.hwndMenuOwner ? "set" : "none") + ", flags " + std::to_string(info.flags);
        return out;
    }

    // Opens the popup of the menu bar by the keyboard: Alt, then its letter. False when it did
    // not open.
    bool open_popup(const Popup &p)
    {
        Coffer &c = *program;
        c.bring_to_front(c.main());
        for (int attempt = 0;; ++attempt) {
            park_pointer();
            Coffer::send_key(VK_MENU);
            Coffer::send_key(WORD(p.letter));
            if (poll([&] { return !c.popup_menus().empty(); }, kMenuWait, kStep))
                return true;
            if (attempt == 1)
                return false;
            /* a stray move can end the menu bar's keyboard mode between Alt and the letter */
            std::cout << "[sweep] the menu \"" << p.text << "\" did not open (" << where_pointer()
                      << "); opened again" << std::endl;
            leave_menus();
        }
    }

    // Where a row's highlight was seen while the states were read: its popup, its row there, its
    // row in the submenu (-1: none).
    using RowKey = std::tuple<size_t, int, int>;

    // The rows of one popup, for a walk by keys: whether a separator lies above each row, where
    // each row's highlight stands (its top; -1: not seen yet) and how high a row's band is (0: not
    // seen yet).
    struct Rows {
        std::vector<bool> past_separator;
        std::vector<int> tops;
        int band = 0;
    };

    // The rows of the items (a popup of the menu bar, or the submenu of its row `parent`) with
    // the tops seen while the states were read.
    Rows rows_of(const std::vector<Item> &items, size_t popup, int parent) const
    {
        Rows rows;
        bool separator = false;
        for (const Item &item : items) {
            if (item.separator) {
                separator = true;
                continue;
            }
            const int row = int(rows.tops.size());
            rows.past_separator.push_back(separator && row > 0);
            rows.tops.push_back(top_of(parent < 0 ? RowKey{popup, row, -1} : RowKey{popup, parent, row}));
            separator = false;
        }
        return rows;
    }

    int top_of(const RowKey &key) const
    {
        auto found = row_tops.find(key);
        return found == row_tops.end() ? -1 : found->second;
    }

    // The popup's row `row` (separators not counted).
    const Item &item_at(size_t popup, int row) const
    {
        int at = 0;
        for (const Item &item : bar[popup].items)
            if (!item.separator && at++ == row)
                return item;
        return bar[popup].items.back();
    }

    // Opens the popup of the menu bar by the keyboard and highlights the row, in its submenu
    // when there is one (Right, then the submenu's row). False when the menu did not open or the
    // highlight did not reach the row.
    bool highlight(const Place &at)
    {
        if (!open_popup(bar[at.popup]))
            return false;
        Rows rows = rows_of(bar[at.popup].items, at.popup, -1);
        if (!step_to(rows, -1, at.row, "walk to row " + std::to_string(at.row)).found)
            return false;
        if (at.sub_row < 0)
            return true;
        Coffer::send_key(VK_RIGHT);
        if (!poll([&] { return program->popup_menus().size() >= 2; }, kMenuWait, kStep))
            return false;
        Rows sub = rows_of(item_at(at.popup, at.row).sub, at.popup, at.row);
        return step_to(sub, -1, at.sub_row, "walk to row " + std::to_string(at.sub_row) + " of the submenu").found;
    }

    // Moves the highlight of the last opened popup by keys from row `from` (-1: from no row in
    // particular: Home first) to row `to`, and returns it there; not found when it did not
    // arrive. Where the target's top has been seen before, the keys go at once and the highlight
    // is awaited on that top; else one step at a time (Home, Down, ...), each awaited where it
    // puts the highlight, and each row's top and the band's height noted in `rows`.
    // A walk that did not arrive is made anew from the first row (twice at most): see stray_move.
    Coffer::Highlight step_to(Rows &rows, int from, int to, const std::string &what)
    {
        for (int attempt = 0;; ++attempt) {
            const Coffer::Highlight h = step_once(rows, from, to);
            if (h.found || attempt == 2)
                return h;
            stray_move(what);
            from = -1;
        }
    }

    Coffer::Highlight step_once(Rows &rows, int from, int to)
    {
        if (from < 0)
            Coffer::send_key(VK_HOME);
        if (rows.tops[size_t(to)] >= 0) {
            for (int r = std::max(from, 0); r < to; ++r)
                Coffer::send_key(VK_DOWN);
            return await_row(rows.tops[size_t(to)], rows.tops[size_t(to)]);
        }
        Coffer::Highlight h;
        if (from < 0) {
            /* after Home: on the first row, near the popup's top */
            h = await_row(0, 11);
            if (!h.found)
                return h;
            if (rows.band == 0)
                rows.band = h.height;
            rows.tops[0] = h.top;
        }
        for (int r = std::max(from, 0) + 1; r <= to; ++r) {
            /* one row (a band) below the row before, or past a separator (thinner than a row)
             * when one lies between */
            const int previous = rows.tops[size_t(r - 1)], band = rows.band;
            Coffer::send_key(VK_DOWN);
            h = rows.past_separator[size_t(r)] ? await_row(previous + band + 1, previous + 2 * band)
                                               : await_row(previous + band - 2, previous + band + 2);
            if (!h.found)
                return h;
            rows.tops[size_t(r)] = h.top;
        }
        return h;
    }

    // A menu's highlight follows the mouse as well as the keys: a pointer moved onto a row picks
    // it, one moved off the popups leaves no row chosen. Wine now and then turns a pointer motion
    // it passed to the X server back into input a while later (the pointer lands again where an
    // earlier move or click went), so a walk by keys can lose its row to a move the test made
    // seconds before. Such a walk is made again from the popup's first row, the pointer parked
    // anew; the run's output says so.
    void stray_move(const std::string &what)
    {
        std::cout << "[sweep] " << what << ": the highlight was lost (" << where_pointer()
                  << "); walked again" << std::endl;
        park_pointer();
    }

    // Closes the open popups (Escape, each awaited) and leaves the menu bar's keyboard mode
    // (Alt, Escape), awaiting the end of the program's menu loop.
    void leave_menus()
    {
        Coffer &c = *program;
        for (int i = 0; i < 4 && !c.popup_menus().empty(); ++i) {
            const size_t open = c.popup_menus().size();
            Coffer::send_key(VK_ESCAPE);
            poll([&] { return c.popup_menus().size() < open; }, 2000, kStep);
        }
        Coffer::send_key(VK_MENU);   /* out of the menu bar's keyboard mode */
        Coffer::send_key(VK_ESCAPE);
        poll([&] { return !Coffer::in_menu_mode(c.main()); }, 5000, kStep);
    }

    // The highlight of the last opened popup once its top stands between `low` and `high` and
    // the row's text shows on it; not found when it did not come.
    Coffer::Highlight await_row(int low, int high)
    {
        Coffer::Highlight now;
        const bool there = poll([&] {
            std::vector<HWND> menus = program->popup_menus();
            if (menus.empty())
                return false;
            now = Coffer::highlighted_item(menus.front());
            return now.drawn && now.top >= low && now.top <= high;
        }, kMenuWait, kStep);
        if (!there)
            now.found = false;
        return now;
    }

    // Reads what each item of the popup's rows shows, stepping down from the first row with the
    // arrow key (see step_to); notes where each row's highlight stands. In a submenu, `parent` is
    // the row that opened it.
    void read_rows(const std::vector<Item> &items, std::map<UINT, int> *shown, size_t popup, int parent = -1)
    {
        Rows rows = rows_of(items, popup, parent);
        std::fill(rows.tops.begin(), rows.tops.end(), -1);   /* each row read anew */
        int row = -1;
        for (const Item &item : items) {
            if (item.separator)
                continue;
            ++row;
            const Coffer::Highlight h = step_to(rows, row - 1, row, "reading item " + std::to_string(item.id));
            if (!h.found) {
                std::string now;
                if (std::vector<HWND> menus = program->popup_menus(); !menus.empty()) {
                    const Coffer::Highlight last = Coffer::highlighted_item(menus.front());
                    now = "\nhighlight found " + std::to_string(last.found) + " top " + std::to_string(last.top) +
                          " drawn " + std::to_string(last.drawn) + " enabled " + std::to_string(last.enabled) +
                          ", the row before at " + (row ? std::to_string(rows.tops[size_t(row - 1)]) : std::string("-"));
                    testenv::save_screenshot(menus.front(), prefix() + "menu_" + std::to_string(item.id) + "_unread");
                }
                ADD_FAILURE() << "no highlighted row for item " << item.id << " \"" << item.text << "\"" << now
                              << where_pointer() << program->describe();
                return;
            }
            row_tops[parent < 0 ? RowKey{popup, row, -1} : RowKey{popup, parent, row}] = h.top;
            if (item.sub.empty()) {
                (*shown)[item.id] = h.enabled ? 1 : 0;
                continue;
            }
            /* a submenu: its rows, then back to this one */
            Coffer::send_key(VK_RIGHT);
            if (!poll([&] { return program->popup_menus().size() >= 2; }, kMenuWait, kStep)) {
                ADD_FAILURE() << "the submenu \"" << item.text << "\" did not open";
                return;
            }
            read_rows(item.sub, shown, popup, row);
            Coffer::send_key(VK_LEFT);
            poll([&] { return program->popup_menus().size() == 1; }, kMenuWait, kStep);
        }
    }

    // What every item of the menu bar shows: 1 enabled, 0 greyed.
    std::map<UINT, int> menu_bar_states()
    {
        std::map<UINT, int> shown;
        row_tops.clear();
        Coffer &c = *program;
        for (size_t p = 0; p < bar.size(); ++p) {
            if (!open_popup(bar[p])) {
                ADD_FAILURE() << "the menu \"" << bar[p].text << "\" did not open" << c.describe();
                leave_menus();
                continue;
            }
            read_rows(bar[p].items, &shown, p);
            leave_menus();
        }
        return shown;
    }

    // The program's visible top-level windows apart from its main window.
    std::set<HWND> others() const
    {
        std::set<HWND> out;
        for (HWND w : program->top_level())
            if (w != program->main() && IsWindowVisible(w) && Coffer::class_of(w) != "#32768" &&
                Coffer::class_of(w) != "tooltips_class32")
                out.insert(w);
        return out;
    }

    // The help program's visible windows (WinHelp runs as a process of its own): its window or
    // the message it gives about the help file.
    static std::vector<HWND> help_windows()
    {
        std::vector<HWND> found;
        EnumWindows([](HWND w, LPARAM lp) -> BOOL {
            if (!IsWindowVisible(w))
                return TRUE;
            DWORD pid = 0;
            GetWindowThreadProcessId(w, &pid);
            HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
            char image[MAX_PATH] = "";
            DWORD size = sizeof image;
            if (process) {
                QueryFullProcessImageNameA(process, 0, image, &size);
                CloseHandle(process);
            }
            std::string name = image;
            std::transform(name.begin(), name.end(), name.begin(), [](char ch) { return char(tolower(ch)); });
            if (name.size() >= 12 && name.compare(name.size() - 12, 12, "winhlp32.exe") == 0)
                reinterpret_cast<std::vector<HWND> *>(lp)->push_back(w);
            return TRUE;
        }, reinterpret_cast<LPARAM>(&found));
        return found;
    }

    static std::string describe_help()
    {
        std::string out;
        for (HWND w : help_windows()) {
            HWND text = GetDlgItem(w, 0xFFFF);
            out += " [help " + Coffer::class_of(w) + " \"" + Coffer::text_of(w) + "\"" +
                   (text ? " \"" + Coffer::text_of(text) + "\"" : std::string()) + "]";
        }
        return out;
    }

    // What appeared, for the messages: caption and text of each new window.
    std::string seen(const std::set<HWND> &before) const
    {
        std::string out;
        for (HWND w : others())
            if (!before.count(w)) {
                HWND text = GetDlgItem(w, 0xFFFF);
                out += " [" + Coffer::class_of(w) + " \"" + Coffer::text_of(w) + "\"" +
                       (text ? " \"" + Coffer::text_of(text) + "\"" : std::string()) + "]";
            }
        return out;
    }

    bool matches(const std::string &alt, const std::set<HWND> &before) const
    {
        if (alt == "help")
            return !help_windows().empty();
        for (HWND w : others()) {
            if (before.count(w))
                continue;
            const std::string cls = Coffer::class_of(w), caption = Coffer::text_of(w);
            HWND text = GetDlgItem(w, 0xFFFF);
            const bool box = cls == "#32770" && text;
            if (alt.rfind("dialog:", 0) == 0 && cls == "#32770" && caption == alt.substr(7))
                return true;
            if (alt.rfind("dialog~", 0) == 0 && cls == "#32770" && caption.find(alt.substr(7)) != std::string::npos)
                return true;
            if (alt.rfind("box:", 0) == 0 && box && Coffer::text_of(text).find(alt.substr(4)) != std::string::npos)
                return true;
            if (alt.rfind("window~", 0) == 0 && caption.find(alt.substr(7)) != std::string::npos)
                return true;
        }
        return false;
    }

    // Dismisses every window the command brought up: Escape, then Cancel, No, OK, then a close
    // request; the help program's windows are asked to close.
    void dismiss(const std::set<HWND> &before)
    {
        for (int round = 0; round < 8; ++round) {
            std::vector<HWND> fresh;
            /* a box may follow the one dismissed: the program is done when its main window takes
             * input again (a modal window of it disables the main window) and nothing new is up */
            poll([&] {
                fresh.clear();
                for (HWND w : others())
                    if (!before.count(w))
                        fresh.push_back(w);
                return !fresh.empty() || IsWindowEnabled(program->main()) || !IsWindowVisible(program->main());
            }, 30000, kStep);
            if (fresh.empty())
                break;
            HWND w = fresh.back();
            auto gone = [&] { return !IsWindow(w) || !IsWindowVisible(w); };
            program->bring_to_front(w);
            Coffer::send_key(VK_ESCAPE);
            if (poll(gone, 3000, kStep))
                continue;
            for (int id : {IDCANCEL, IDNO, IDOK, 9201})
                if (HWND button = GetDlgItem(w, id); button && IsWindowVisible(button) && !gone()) {
                    program->bring_to_front(w);
                    RECT rc = {};
                    GetWindowRect(button, &rc);
                    Coffer::send_click({(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
                    poll(gone, 3000, kStep);
                }
            if (!gone()) {
                PostMessageA(w, WM_CLOSE, 0, 0);
                poll(gone, 5000, kStep);
            }
        }
        /* the help program: its boxes first (the program waits on it meanwhile), then its window */
        for (int round = 0; round < 6 && !help_windows().empty(); ++round) {
            std::vector<HWND> help = help_windows();
            HWND w = help.front();
            for (HWND h : help)
                if (Coffer::class_of(h) == "#32770")
                    w = h;
            PostMessageA(w, WM_CLOSE, 0, 0);
            poll([&] { return !IsWindow(w) || !IsWindowVisible(w); }, 5000, kStep);
        }
        /* the help program ends with its help window; one that showed only a box (the help file
         * could not be read) stays resident without a window for the next request, as WinHelp
         * does until it is told to quit, so its end is not awaited */
    }

    // The action of an "effect" command, checked after it ran.
    struct Before {
        int rows, selected, sorted, pages, configured;
        std::string save_settings, new_instance, saved_version;
        std::string desktop_link;   // the archive's shortcut on the desktop, removed before
    };
    Before snapshot() const
    {
        Coffer &c = *program;
        Before b = {c.row_count(), c.selected_count(), c.sorted_column(),
                count_of(e2e::read_bytes(browser_log), "dorvallabs"), count_of(e2e::read_bytes(library_log), "IBSConfig"),
                get_value("Coffer", "SaveSettings", "1"),
                get_value("Coffer", "newinstance", "0"), get_value("Coffer", "version", "")};
        char desktop[MAX_PATH] = "";
        SHGetFolderPathA(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, desktop);
        const std::string title = Coffer::text_of(c.main());
        const size_t slash = title.find_last_of('\\');
        if (desktop[0] && slash != std::string::npos) {
            b.desktop_link = std::string(desktop) + "\\" + title.substr(slash + 1) + ".lnk";
            DeleteFileA(b.desktop_link.c_str());
        }
        return b;
    }
    bool effect_shown(UINT command, const Before &b) const
    {
        Coffer &c = *program;
        switch (command) {
        case IDM_CLOSE_ARCHIVE:
        case IDM_DELETE_ARCHIVE:
            return c.row_count() == 0 && Coffer::text_of(c.main()) == "Coffer";
        case IDM_SELECT_ALL: return c.selected_count() == c.row_count();
        case IDM_INVERT_SELECTION: return c.selected_count() == b.rows - b.selected;
        case IDM_SAVE_AND_EXIT: return get_value("Coffer", "SaveSettings", "1") != b.save_settings;
        case IDM_NEW_INSTANCE: return get_value("Coffer", "newinstance", "0") != b.new_instance;
        case IDM_SAVE_OPTIONS: {
            HKEY key;
            if (RegOpenKeyExA(HKEY_CURRENT_USER, (root() + "\\Coffer").c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
                return false;
            DWORD values = 0;
            RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr);
            RegCloseKey(key);
            return values > 4;   /* more than the four answers the test wrote */
        }
        case IDM_HISTORY: return !program->popup_menus().empty();
        case IDM_WIZARD: return false;   /* handled on its own */
        case IDM_EXIT: return false;
        case IDM_BROWSER_SUPPORT: return count_of(e2e::read_bytes(library_log), "IBSConfig") > b.configured;
        case IDM_WEB_PAGE: return count_of(e2e::read_bytes(browser_log), "dorvallabs") > b.pages;
        case IDM_SHORTCUT: return GetFileAttributesA(b.desktop_link.c_str()) != INVALID_FILE_ATTRIBUTES;
        }
        if (command >= IDM_SORT_FIRST && command <= IDM_SORT_LAST) {
            /* an arrow on the sorted column; none for the original order; nothing to show without rows */
            const int key = int(command - IDM_SORT_FIRST);
            if (b.rows == 0)
                return true;
            return key == 9 ? c.sorted_column() == -1 : c.sorted_column() >= 0;
        }
        return false;
    }

    // Invokes the command (through the menu item or the toolbar button) and checks what it shows.
    void invoke(const State &s, UINT command, bool by_button)
    {
        Coffer &c = *program;
        SCOPED_TRACE(std::string(s.name) + (by_button ? " button " : " menu item ") + std::to_string(command));
        const char *shows = outcome_of(command);
        ASSERT_NE(shows, nullptr) << "the table says nothing of command " << command;
        if (std::string(shows) == "skip")
            return;
        const ULONGLONG prepared_from = GetTickCount64();
        if (c.row_count() > 0 && c.selected_count() != 1 && command != IDM_INVERT_SELECTION)
            c.click_row(0);
        const std::set<HWND> before = others();
        const Before b = snapshot();
        const ULONGLONG t0 = GetTickCount64();
        ULONGLONG reached = t0;
        if (by_button) {
            RECT button = {};
            ASSERT_TRUE(c.button_rect(command, &button));
            c.bring_to_front(c.main());
            Coffer::send_click({(button.left + button.right) / 2, (button.top + button.bottom) / 2});
        } else {
            if (!highlight(places.at(command))) {
                ADD_FAILURE() << "the item could not be highlighted" << where_pointer() << c.describe();
                leave_menus();   /* the next command starts from a closed menu */
                return;
            }
            reached = GetTickCount64();
            Coffer::send_key(VK_RETURN);
        }
        std::vector<std::string> alternatives;
        for (std::string rest = shows;;) {
            size_t bar_at = rest.find('|');
            alternatives.push_back(rest.substr(0, bar_at));
            if (bar_at == std::string::npos)
                break;
            rest = rest.substr(bar_at + 1);
        }
        std::string matched;
        const bool shown = poll([&] {
            if (c.message_box("problemas"))
                return true;
            for (const std::string &a : alternatives)
                if (a == "effect" ? effect_shown(command, b) : matches(a, before)) {
                    matched = a;
                    return true;
                }
            return false;
        }, kOutcomeWait, 2 * kStep);
        const ULONGLONG t1 = GetTickCount64();
        const std::string what = seen(before) + describe_help();
        std::cout << "[sweep] " << s.name << (by_button ? " button " : " item ") << command << " \""
                  << (by_button ? std::string() : places.at(command).text) << "\" -> "
                  << (matched.empty() ? "(nothing expected)" : matched) << what << std::endl;
        EXPECT_EQ(c.message_box("problemas"), nullptr) << "internal error report" << c.describe();
        EXPECT_TRUE(shown && !matched.empty()) << "command " << command << " showed none of \"" << shows << "\":"
                                               << what << c.describe();
        if (!shown || matched.empty())
            testenv::save_screenshot(c.main(), prefix() + s.name + "_" + std::to_string(command) + "_nothing");
        if (!c.popup_menus().empty())   /* read once: a menu closing meanwhile leaves a second read empty */
            leave_menus();
        dismiss(before);
        std::cout << "[sweep-time] " << s.name << " " << command << " ready " << (t0 - prepared_from) << " ms, to the item " << (reached - t0) << " ms, outcome "
                  << (t1 - reached) << " ms, dismiss " << (GetTickCount64() - t1) << " ms" << std::endl;
        EXPECT_EQ(app.wait_for_exit(0), -1) << "the program ended after command " << command;
    }

    // The wizard: its window comes up in place of the main window, and its "Coffer Clásico"
    // button brings the classic window back.
    void invoke_wizard(const State &s)
    {
        Coffer &c = *program;
        const std::set<HWND> before = others();
        ASSERT_TRUE(highlight(places.at(IDM_WIZARD)));
        Coffer::send_key(VK_RETURN);
        HWND wizard = nullptr;
        EXPECT_TRUE(poll([&] {
            for (HWND w : others())
                if (!before.count(w) && GetDlgItem(w, IDC_WIZ_CLASSIC))
                    wizard = w;
            return wizard != nullptr;
        })) << s.name << ": the wizard did not come" << seen(before) << c.describe();
        std::cout << "[sweep] " << s.name << " item " << IDM_WIZARD << " -> wizard" << seen(before) << "\n";
        if (!wizard)
            return;
        /* ready once its welcome page's controls are up (the page loads after the frame showed)
         * and it answers */
        HWND classic = GetDlgItem(wizard, IDC_WIZ_CLASSIC);
        EXPECT_TRUE(poll([&] {
            HWND heading = GetDlgItem(wizard, IDC_WIZ_WELCOME_HEADING);
            DWORD_PTR answer = 0;
            return heading && IsWindowVisible(heading) && IsWindowEnabled(classic) &&
                   SendMessageTimeoutA(wizard, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &answer);
        })) << s.name << ": the wizard's first page did not come" << c.describe();
        testenv::save_screenshot(wizard, prefix() + s.name + "_wizard");
        /* a click that only brought the wizard forward (it came up inactive) is repeated, as
         * the dialogs' buttons are */
        bool back = false;
        for (int attempt = 0; attempt < 3 && !back; ++attempt) {
            c.bring_to_front(wizard);
            Coffer::click_control(classic);
            back = poll([&] { return IsWindowVisible(c.main()) && !IsWindowVisible(wizard); }, 10000);
        }
        std::string state;
        if (!back) {
            testenv::save_screenshot(wizard, prefix() + s.name + "_wizard_stayed");
            DWORD_PTR button = 0;
            SendMessageTimeoutA(classic, BM_GETSTATE, 0, 0, SMTO_ABORTIFHUNG, 5000, &button);
            GUITHREADINFO info = {};
            info.cbSize = sizeof info;
            GetGUIThreadInfo(GetWindowThreadProcessId(wizard, nullptr), &info);
            RECT rc = {};
            GetWindowRect(classic, &rc);
            state = "\nbutton state " + std::to_string(button) + (info.hwndFocus == classic ? ", focused" : "") +
                    (info.hwndCapture ? ", a window has the capture" : "") + "; button at " +
                    std::to_string(rc.left) + "," + std::to_string(rc.top) + "-" + std::to_string(rc.right) + "," +
                    std::to_string(rc.bottom);
        }
        EXPECT_TRUE(back) << "the classic window did not come back" << state << where_pointer() << c.describe();
        dismiss(before);
    }

    // The whole sweep of one state: every menu item's greyed state, every toolbar button's,
    // then each enabled command invoked; Close (with an archive) and Exit last.
    void sweep(const State &s)
    {
        SCOPED_TRACE(s.name);
        ULONGLONG t0 = GetTickCount64();
        auto lap = [&](const char *what) {
            const ULONGLONG now = GetTickCount64();
            std::cout << "[sweep-time] " << s.name << " " << what << " " << (now - t0) << " ms" << std::endl;
            t0 = now;
        };
        Coffer &c = enter(s);
        ASSERT_FALSE(HasFatalFailure());
        lap("enter");
        /* the menu bar: what each item shows */
        std::vector<UINT> enabled_items;
        const std::map<UINT, int> states = menu_bar_states();
        for (const auto &entry : places) {
            const UINT command = entry.first;
            auto found = states.find(command);
            if (found == states.end()) {
                ADD_FAILURE() << "item " << command << " \"" << entry.second.text << "\" was not read";
                continue;
            }
            const int shown = found->second;
            const int expected = expected_enabled(s, command, false);
            if (expected != -1) {
                EXPECT_EQ(shown, expected) << "item " << command << " \"" << entry.second.text << "\" is "
                                           << (shown ? "enabled" : "greyed");
            }
            if (shown)
                enabled_items.push_back(command);
        }
        lap("menu states");
        /* the toolbar */
        std::vector<UINT> enabled_buttons;
        for (const auto &button : c.buttons()) {
            const int expected = expected_enabled(s, button.first, true);
            if (expected != -1) {
                EXPECT_EQ(button.second, expected != 0)
                    << "button " << button.first << " is " << (button.second ? "enabled" : "disabled");
            }
            if (button.second)
                enabled_buttons.push_back(button.first);
        }
        shot(std::string(s.name) + "_swept");
        lap("toolbar and shot");

        /* each enabled item through its menu, each enabled button by a click */
        /* Delete Archive, Close and Exit last: they may end the state */
        for (UINT command : enabled_items)
            if (command != IDM_CLOSE_ARCHIVE && command != IDM_EXIT && command != IDM_WIZARD &&
                command != IDM_DELETE_ARCHIVE)
                invoke(s, command, false);
        if (std::count(enabled_items.begin(), enabled_items.end(), UINT(IDM_WIZARD)))
            invoke_wizard(s);
        for (UINT command : enabled_buttons)
            if (command != IDM_EXIT && command != IDM_WIZARD && command != IDM_CLOSE_ARCHIVE &&
                command != IDM_DELETE_ARCHIVE)
                invoke(s, command, true);
        if (std::count(enabled_items.begin(), enabled_items.end(), UINT(IDM_DELETE_ARCHIVE)))
            invoke(s, IDM_DELETE_ARCHIVE, false);
        if (std::count(enabled_items.begin(), enabled_items.end(), UINT(IDM_CLOSE_ARCHIVE)) &&
            Coffer::text_of(c.main()) != "Coffer")
            invoke(s, IDM_CLOSE_ARCHIVE, false);
        lap("commands");

        /* Exit through its item ends the program */
        ASSERT_TRUE(highlight(places.at(IDM_EXIT)));
        Coffer::send_key(VK_RETURN);
        const long code = app.wait_for_exit(30000);
        EXPECT_EQ(code, 0) << s.name << ": Exit did not end the program" << c.describe();
        if (code == -1)
            close_program(std::string(s.name) + "_exit");
        program.reset();
        lap("exit");
    }

    // Polls of what a key or a click changes on the screen look this often (ms).
    static constexpr DWORD kStep = 10;
    // How long a key in a menu and a command's outcome are awaited: a loaded machine (a load of
    // several times the cores) can hold coffer32 for many seconds; a wait ends when it sees what
    // it waits for.
    static constexpr DWORD kMenuWait = 30000;
    static constexpr DWORD kOutcomeWait = 60000;

    std::vector<Popup> bar;
    std::map<UINT, Place> places;
    std::map<RowKey, int> row_tops;
    std::string browser_log, library_log;
    std::vector<std::pair<std::string, std::string>> saved_classes;
};

// One case a state, each in a process of its own: the work folder is named by the initials of
// the case's name, so no two cases share one when they run side by side.
TEST_F(CofferSweep, NoArchive)
{
    sweep(kNone);
}

TEST_F(CofferSweep, ZipArchive)
{
    sweep(kZip);
}

TEST_F(CofferSweep, NewEmptyZip)
{
    sweep(kNewZip);
}

TEST_F(CofferSweep, TarArchive)
{
    sweep(kTar);
}

TEST_F(CofferSweep, GzipFile)
{
    sweep(kGzip);
}

TEST_F(CofferSweep, MicrosoftCompressFile)
{
    sweep(kSzdd);
}

TEST_F(CofferSweep, CabinetArchive)
{
    sweep(kCab);
}

TEST_F(CofferSweep, EncodedMail)
{
    sweep(kMail);
}

TEST_F(CofferSweep, ArjArchive)
{
    sweep(kArj);
}

TEST_F(CofferSweep, LzhArchive)
{
    sweep(kLzh);
}

TEST_F(CofferSweep, ArcFile)
{
    sweep(kArc);
}

}  // namespace
