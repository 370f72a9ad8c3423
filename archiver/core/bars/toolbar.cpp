/* The toolbar and its band. Buttons come from the fixed table; [ToolBar] "Buttons" names the
 * shown ones in order ("sep" a separator); the rest are added hidden so that customising can
 * offer them. The band window exists only with flat buttons. */
#include "toolbar.h"

#include <commctrl.h>
#include <cstdio>
#include <cstring>

#include "coffer.h"
#include "resource_ids.h"
#include "common/common.h"
#include "common/services.h"
#include "settings/options.h"
#include "settings/settings.h"
#include "system/system.h"

// Builds the toolbar from this table and keeps the user's choice of buttons in the settings. The
// row index ties it together: parse_button_names turns the stored names into rows, add_button puts
// the row in each button's dwData, and save_toolbar_buttons reads it back from the control to
// write the names again. Notifications from the control and its customise dialog arrive in
// toolbar_on_notify, which updates states, saves and refits. With flat buttons the toolbar sits in
// a band window, and the size functions take their figures from the band instead.
const toolbar_button kToolbarButtons[] = {
    {3, "new", true, false, "Crear un Archivo Nuevo", 0, 0},
    {4, "open", true, false, "Abrir un archivo", 0, 1},
    {114, "favor", true, false, "Mostrar lista de archivos Favoritos", 0, 2},
    {83, "prop", false, true, "Mostrar Propiedades Archivo", 0, 3},
    {71, "print", false, true, "Imprimir lista de ficheros del archivo abierto", 0, 4},
    {101, "mail", false, true, "Archivo de Correo", 0, 5},
    {12, "hist", false, false, "Ver historia y lista de archivos abiertos recientes", 0, 6},
    {7, "add", true, true, "A\xF1" "adir archivos", 0, 7},
    {8, "delarc", false, true, "Borrar Ficheros en el Archivo", 0, 8},
    {9, "extra", true, true, "Extraer ficheros del archivo", 0, 9},
    {34, "view", true, true, "Ver ficheros dentro del archivo", 0, 10},
    {66, "scan", false, true, "Escanear Virus", 0, 11},
    {65, "2exe", false, true, "Crear archivo de auto-extracci\xF3n", 0, 12},
    {113, "uuenc", false, true, "Decodificar Archivo", 0, 13},
    {86, "test", false, true, "Test Integridad de Archivo", 0, 14},
    {70, "comment", false, true, "Crear, modificar, borrar, o ver comentario Zip", 0, 15},
    {150, "check", true, true, "Crear iconos para ficheros en el archivo", 0, 16},
    {45, "config", false, false, "Opciones de Configuraci\xF3n", 0, 17},
    {25, "help", false, false, "Mostrar Contenido de Ayuda", 0, 18},
    {111, "wiz", true, false, nullptr, 838, 19},
    {47, "exit", false, false, nullptr, 899, 20},
    {63, "check", false, true, "Crear iconos para ficheros en el archivo", 0, 16},
    {35, "inst", false, false, "Instalar software en el archivo", 0, 16},
};
// add_button finds a button's label by adding its row to IDS_TB_LABEL_FIRST, so moving or
// inserting rows shifts the labels unless the strings move along.
const int kToolbarButtonCount = int(sizeof kToolbarButtons / sizeof kToolbarButtons[0]);

static HWND g_toolbar;
// Null without flat buttons; the size functions branch on it.
static HWND g_band;
// Width and height outlive destroy_toolbar, so a rebuilt toolbar can be given its former width.
static int g_band_width;
static int g_band_height = 68;
// Filled when the buttons are built or reset. Customising changes the control and not this list,
// which is why save_toolbar_buttons asks the control.
static std::vector<int> g_rows;   /* the items now on the toolbar, -1 separators (shown only) */

std::vector<int> parse_button_names(const char *value, std::vector<std::string> *bad)
{
    std::vector<int> rows;
    // Without a stored value the default rows are taken in table order: new, open, favor, add,
    // extra, view, check and wiz, with no separators.
    if (!value || !value[0]) {
        for (int i = 0; i < kToolbarButtonCount; i++)
            if (kToolbarButtons[i].shown_by_default)
                rows.push_back(i);
        return rows;
    }
    // "new, sep,foo" gives the rows 0 and -1 and puts "foo" into bad. Names given twice stay
    // twice. A text of separators alone, such as ",", gives an empty list and not the default set.
    std::string text = value;
    size_t p = 0;
    while (p < text.size()) {
        size_t end = text.find_first_of(" ,", p);
        if (end == std::string::npos)
            end = text.size();
        std::string token = text.substr(p, end - p);
        p = end + 1;
        // A comma followed by a space leaves an empty token between them.
        if (token.empty())
            continue;
        // Only the first three letters count, in either case, so "separator" works as well.
        if (!_strnicmp(token.c_str(), "sep", 3)) {
            rows.push_back(-1);
            continue;
        }
        int found = -1;
        // The search stops at the first match, so "check" always means command 150 and never the
        // later row of 63.
        for (int i = 0; i < kToolbarButtonCount && found < 0; i++)
            if (!lstrcmpiA(token.c_str(), kToolbarButtons[i].name))
                found = i;
        if (found >= 0)
            rows.push_back(found);
        else if (bad)
            bad->push_back(token);
    }
    return rows;
}

std::string button_names_text(const std::vector<int> &rows)
{
    // The rows 0, -1 and 16 become "new,sep,check". The row of command 35 is written as "check"
    // too, and so is read back as the row of 150. No rows give an empty text, which
    // parse_button_names takes for the default set.
    std::string out;
    for (int r : rows) {
        if (!out.empty())
            out += ',';
        out += r < 0 ? "sep" : kToolbarButtons[r].name;   /* 35 and 63 both store "check"'s row name */
        if (r >= 0 && kToolbarButtons[r].command == 35)
            out.replace(out.size() - strlen(kToolbarButtons[r].name), strlen(kToolbarButtons[r].name), "check");
    }
    return out;
}

/* The history button carries a drop-down arrow where the common controls draw one well: later
 * than 4.70, but not the 4.71 builds before 1712. */
static bool history_arrow_drawn(void)
{
    return g_comctl32_version.at_least_4_71() && !is_bad_comctl32_471();
}

/* The large buttons' high-colour images: on a display of many colours, with "256ColorBtn" on and
 * common controls later than 4.69; otherwise the 16-colour set, which is lower. */
static bool high_color_buttons(void)
{
    return g_options.color_btn_256 && display_has_many_colors() && g_comctl32_version.at_least_4_70();
}

static void add_button(int row)
{
    // The button is appended at the end, so the order of calls is the order on the toolbar. A
    // separator needs nothing but its style.
    TBBUTTON b = {};
    if (row < 0) {
        b.fsStyle = TBSTYLE_SEP;
    } else {
        b.iBitmap = kToolbarButtons[row].image;
        b.idCommand = int(kToolbarButtons[row].command);
        b.fsState = TBSTATE_ENABLED;
        b.fsStyle = TBSTYLE_BUTTON;
        if (b.idCommand == IDM_HISTORY && history_arrow_drawn())
            b.fsStyle |= BTNS_DROPDOWN;
        // The control keeps the row for us; save_toolbar_buttons depends on it to find the name.
        b.dwData = DWORD_PTR(row);
        if (g_options.show_btn_text) {
            /* the text under the button: a string list of one, ended by a second NUL */
            char text[64] = "";
            // One byte less than the buffer leaves room for the second NUL: at most 62 characters,
            // then NULs at 62 and 63.
            lstrcpynA(text, load_res_string(IDS_TB_LABEL_FIRST + row), sizeof text - 1);
            text[strlen(text) + 1] = '\0';
            // The control copies the string into its own pool and answers with its index there,
            // which is what iString takes.
            b.iString = SendMessageA(g_toolbar, TB_ADDSTRINGA, 0, reinterpret_cast<LPARAM>(text));
        }
    }
    SendMessageA(g_toolbar, TB_ADDBUTTONSA, 1, reinterpret_cast<LPARAM>(&b));
}

/**********************************************************************
 * create_toolbar
 */
bool create_toolbar(HWND parent)
{
    bool flat = g_options.flat_btns && g_comctl32_version.at_least_4_70();
    bool large = g_options.large_btn != 0;
    // Overwritten at each creation from the version of the common controls; toolbar_customize_over
    // tests it later.
    g_options.adjustable = g_comctl32_version.at_least_4_71() ? 1 : 0;
    g_options.alt_drag = g_options.adjustable;
    // The control may neither size nor place itself: toolbar_band_set_width does that.
    DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | CCS_NODIVIDER | CCS_NORESIZE | CCS_NOPARENTALIGN;
    if (flat)
        style |= TBSTYLE_FLAT;
    if (g_options.tool_tips)
        style |= TBSTYLE_TOOLTIPS;
    if (g_options.adjustable)
        style |= CCS_ADJUSTABLE | TBSTYLE_ALTDRAG;
    if (flat) {
        g_band = CreateWindowExA(WS_EX_TOOLWINDOW, REBARCLASSNAMEA, "ToolBand",
                                 WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_BORDER | RBS_FIXEDORDER |
                                     RBS_BANDBORDERS | RBS_VARHEIGHT | CCS_NODIVIDER | CCS_NOPARENTALIGN |
                                     CCS_NORESIZE,
                                 0, 0, g_band_width, g_band_height, parent,
                                 reinterpret_cast<HMENU>(INT_PTR(kBandId)), g_coffer.instance, nullptr);
        if (!g_band)
            internal_error("CyTBar", __LINE__);
        /* the band control keeps no window text of its own; set the window's */
        DefWindowProcA(g_band, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("ToolBand"));
    }
    g_toolbar = CreateWindowExA(0, TOOLBARCLASSNAMEA, "ToolBar", style, 0, 0, 0, 0, g_band ? g_band : parent,
                                reinterpret_cast<HMENU>(INT_PTR(kToolbarId)), g_coffer.instance, nullptr);
    if (!g_toolbar)
        return false;
    // The control must know the structure's size before it receives any button.
    SendMessageA(g_toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    // Set before the buttons are added: without it the drop-down style of the history button draws
    // no separate arrow.
    if (history_arrow_drawn())
        SendMessageA(g_toolbar, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
    const bool high_color = large && high_color_buttons();
    // Size and strip are chosen by the same conditions and must agree, as the control cuts the
    // strip into cells of this size. It must be told before the bitmap is added.
    int bw = large ? 42 : 20, bh = !large ? 16 : high_color ? 35 : 28;
    const char *strip = !large ? "TBSmall" : high_color ? "TBLarge" : "TBLarge16";
    SendMessageA(g_toolbar, TB_SETBITMAPSIZE, 0, MAKELPARAM(bw, bh));
    TBADDBITMAP ab = {g_coffer.instance, 0};
    HRSRC res = FindResourceA(g_coffer.instance, strip, MAKEINTRESOURCEA(2));
    (void)res;
    // The greys of the strip are mapped to the system's current 3D colours.
    HBITMAP bmp = static_cast<HBITMAP>(LoadImageA(g_coffer.instance, strip, IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS));
    // With a null hInst the control takes nID as a bitmap handle and not as a resource id.
    ab.hInst = nullptr;
    ab.nID = reinterpret_cast<UINT_PTR>(bmp);
    SendMessageA(g_toolbar, TB_ADDBITMAP, TOOLBAR_IMAGE_COUNT, reinterpret_cast<LPARAM>(&ab));

    char value[2000];
    // An empty answer, as for a first run, leads to the default set.
    settings_get_string("ToolBar", "Buttons", "", value, sizeof value, kSettingsFile);
    std::vector<std::string> bad;
    g_rows = parse_button_names(value, &bad);
    for (const std::string &b : bad)
        message_box_printf(0, nullptr, MB_ICONEXCLAMATION, load_res_string(900), b.c_str());
    /* only the chosen buttons: the customise dialog offers the others through
       TBN_GETBUTTONINFO (hidden buttons would count as on the toolbar there) */
    for (int r : g_rows)
        add_button(r);
    // Unknown names have been reported once; saving now drops them, so the message does not return
    // at the next start. It has to follow the adding, since the names are read from the control.
    if (!bad.empty())
        save_toolbar_buttons();
    SendMessageA(g_toolbar, TB_AUTOSIZE, 0, 0);

    if (g_band) {
        SIZE full = {};
        SendMessageA(g_toolbar, TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&full));
        DWORD bs = SendMessageA(g_toolbar, TB_GETBUTTONSIZE, 0, 0);
        REBARBANDINFOA bi = {};
        bi.cbSize = sizeof bi;
        // Only the fields named in the mask are read by the band control.
        bi.fMask = RBBIM_STYLE | RBBIM_COLORS | RBBIM_CHILDSIZE | RBBIM_CHILD | RBBIM_ID;
        bi.fStyle = RBBS_CHILDEDGE | RBBS_NOVERT | RBBS_FIXEDBMP | RBBS_FIXEDSIZE;
        bi.clrFore = GetSysColor(COLOR_BTNTEXT);
        bi.clrBack = GetSysColor(COLOR_BTNFACE);
        bi.hwndChild = g_toolbar;
        bi.wID = kToolbarId;
        // The button size comes packed, width in the low word and height in the high one; the band
        // will not shrink the toolbar below one button.
        bi.cxMinChild = LOWORD(bs);
        bi.cyMinChild = HIWORD(bs);
        SendMessageA(g_band, RB_INSERTBANDA, WPARAM(-1), reinterpret_cast<LPARAM>(&bi));
    }
    // add_button enables every button, so the real states must follow.
    update_toolbar_states();
    return true;
}

void destroy_toolbar(void)
{
    // The toolbar goes before the band that may be its parent. Both may already have gone with the
    // main window, hence the IsWindow tests.
    if (g_toolbar && IsWindow(g_toolbar))
        DestroyWindow(g_toolbar);
    if (g_band && IsWindow(g_band))
        DestroyWindow(g_band);
    g_toolbar = g_band = nullptr;
    g_rows.clear();
}

HWND toolbar_window(void)
{
    return g_toolbar;
}

void save_toolbar_buttons(void)
{
    // Without a toolbar the stored names stay as they are; an empty list would overwrite them.
    if (!g_toolbar)
        return;
    std::vector<int> rows;
    int n = int(SendMessageA(g_toolbar, TB_BUTTONCOUNT, 0, 0));
    for (int i = 0; i < n; i++) {
        TBBUTTON b = {};
        SendMessageA(g_toolbar, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&b));
        if (b.fsState & TBSTATE_HIDDEN)
            continue;
        // Separators are told by style and not by dwData, which names a row only for real buttons.
        rows.push_back(b.fsStyle & TBSTYLE_SEP ? -1 : int(b.dwData));
    }
    settings_write_string("ToolBar", "Buttons", button_names_text(rows).c_str(), kSettingsFile);
}

void rebuild_toolbar(bool reset)
{
    // Read before the windows go. With a band, the toolbar's own parent is the band, which is
    // destroyed too, so the band's parent is the one to build on.
    HWND parent = g_band ? GetParent(g_band) : (g_toolbar ? GetParent(g_toolbar) : g_coffer.main_window);
    char kept[2000];
    // The stored text as it was. Without reset the current buttons travel to the new toolbar
    // through the setting, and this text is put back afterwards, so a rebuild leaves the stored
    // choice unchanged, even an empty one that stands for the default set.
    settings_get_string("ToolBar", "Buttons", "", kept, sizeof kept, kSettingsFile);
    if (reset)
        settings_write_string("ToolBar", "Buttons", "", kSettingsFile);
    else
        save_toolbar_buttons();
    // The names must be in the settings by now, as create_toolbar reads them from there.
    destroy_toolbar();
    create_toolbar(parent);
    // The new windows need the remembered width again; a toolbar without a band is created with no
    // size at all.
    toolbar_band_set_width(g_band_width);
    if (reset)
        save_toolbar_buttons();   /* the default set is what is stored now */
    else
        settings_write_string("ToolBar", "Buttons", kept, kSettingsFile);
}

/* Customise's Reset: every button out, the default set in (the others hidden, to be offered). */
static void reset_toolbar_buttons(void)
{
    // Deleting the first button until the control refuses empties the toolbar. The window itself
    // must stay, because the customise dialog is working on it.
    while (SendMessageA(g_toolbar, TB_DELETEBUTTON, 0, 0)) {
    }
    std::vector<std::string> bad;
    g_rows = parse_button_names("", &bad);
    for (int r : g_rows)
        add_button(r);
}

/**********************************************************************
 * update_toolbar_states
 *
 * Each button enabled by its rule over the window's state (the same record the menus use).
 */
void update_toolbar_states(void)
{
    if (!g_toolbar)
        return;
    // Taken once, so that all buttons are judged by the same state.
    const menu_state s = current_menu_state();
    for (int i = 0; i < kToolbarButtonCount; i++) {
        const toolbar_button &b = kToolbarButtons[i];
        // Buttons are addressed by command, so rows that are not on the toolbar simply have no
        // effect.
        SendMessageA(g_toolbar, TB_ENABLEBUTTON, b.command, MAKELPARAM(toolbar_button_enabled(s, b.command), 0));
    }
}

static int toolbar_full_width(void)
{
    if (!g_toolbar)
        return 0;
    SIZE full = {};
    SendMessageA(g_toolbar, TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&full));
    return full.cx;
}

static int toolbar_height(void)
{
    DWORD bs = g_toolbar ? DWORD(SendMessageA(g_toolbar, TB_GETBUTTONSIZE, 0, 0)) : 0;
    return HIWORD(bs) + 2;
}

void toolbar_band_set_width(int width)
{
    // Remembered first; other functions pass g_band_width back in to refit after the buttons have
    // changed.
    g_band_width = width;
    if (g_band) {
        // A band without a row yet answers 0, and then the last known height is kept.
        int row = int(SendMessageA(g_band, RB_GETROWHEIGHT, 0, 0));
        if (row > 0)
            g_band_height = row;
        SetWindowPos(g_band, nullptr, 0, 0, width, g_band_height + 4, SWP_NOMOVE | SWP_NOZORDER);
    } else if (g_toolbar) {
        // Without a band the toolbar is never narrower than its buttons: asked for 500 with
        // buttons needing 620, it becomes 620.
        int w = width > toolbar_full_width() ? width : toolbar_full_width();
        SetWindowPos(g_toolbar, nullptr, 0, 0, w, toolbar_height(), SWP_NOZORDER);
    }
}

int toolbar_band_height(void)
{
    if (g_band) {
        int row = int(SendMessageA(g_band, RB_GETROWHEIGHT, 0, 0));
        // Two more than the window height set in toolbar_band_set_width: a row of 40 makes a
        // window of 44 and is reported as 46.
        return (row > 0 ? row : g_band_height) + 6;
    }
    return g_toolbar ? toolbar_height() : 0;
}

int toolbar_band_width(void)
{
    // The width last set wins; before that the width the buttons need is given.
    if (g_band && g_band_width > 0)
        return g_band_width;
    return toolbar_full_width() + (g_band ? 12 : 0);   /* the band's gripper and borders */
}

/* The n-th button the customise dialog offers: the table without 63 and 35 (button 150 named
 * "Crear Icono/Instalar"), with its tip as its name. FALSE past the last. */
static LRESULT customize_button_info(NMTOOLBARA *nt, bool wide)
{
    // Counts down over the offered rows only. For item 2 the rows 0 and 1 use up the count and row
    // 2, "favor", answers. The dialog keeps asking with rising numbers, so the final FALSE is what
    // ends its list.
    int n = nt->iItem;
    for (int i = 0; i < kToolbarButtonCount; i++) {
        const toolbar_button &b = kToolbarButtons[i];
        if (b.command == 63 || b.command == 35)
            continue;
        if (n-- > 0)
            continue;
        nt->tbButton.iBitmap = b.image;
        nt->tbButton.idCommand = int(b.command);
        nt->tbButton.fsState = TBSTATE_ENABLED;
        nt->tbButton.fsStyle = TBSTYLE_BUTTON;
        // Same meaning as in add_button, so a button the user adds from the dialog can be saved by
        // name.
        nt->tbButton.dwData = DWORD_PTR(i);
        char text[128];
        if (b.command == 150)
            snprintf(text, sizeof text, "%s/%s", load_res_string(817), load_res_string(816));
        else
            lstrcpynA(text, b.tip ? b.tip : load_res_string(b.tip_id), sizeof text);
        // Both forms of the notification share one structure, but the wide one expects UTF-16 in
        // the text buffer, hence the conversion and the cast.
        if (nt->pszText && nt->cchText > 0) {
            if (wide)
                MultiByteToWideChar(CP_ACP, 0, text, -1, reinterpret_cast<LPWSTR>(nt->pszText), nt->cchText);
            else
                lstrcpynA(nt->pszText, text, nt->cchText);
        }
        return TRUE;
    }
    return FALSE;
}

/* Tips from the button table; a right click opens "ToolBarMenu". */
LRESULT toolbar_on_notify(NMHDR *nm)
{
    // This comes from the tooltip control and not from the toolbar, so it is handled before the
    // test of hwndFrom. idFrom is the button's command; a text longer than szText is cut.
    if (nm->code == TTN_NEEDTEXTA) {
        NMTTDISPINFOA *tt = reinterpret_cast<NMTTDISPINFOA *>(nm);
        for (int i = 0; i < kToolbarButtonCount; i++)
            if (kToolbarButtons[i].command == nm->idFrom) {
                const toolbar_button &b = kToolbarButtons[i];
                lstrcpynA(tt->szText, b.tip ? b.tip : load_res_string(b.tip_id), sizeof tt->szText);
                break;
            }
        return 0;
    }
    // The second test keeps a null sender from matching after the toolbar has been destroyed.
    if (nm->hwndFrom == g_toolbar && g_toolbar) {
        switch (nm->code) {
        case TBN_QUERYINSERT:
        case TBN_QUERYDELETE:
            return TRUE;   /* every position may take or lose a button */
        case TBN_BEGINADJUST:
            update_toolbar_states();
            return 0;
        case TBN_RESET:
            reset_toolbar_buttons();
            return 0;
        // A button just added from the dialog comes in enabled, so the states are set again. Then
        // the new choice is stored and the size fitted to it.
        case TBN_TOOLBARCHANGE:
        case TBN_ENDADJUST:
            update_toolbar_states();
            save_toolbar_buttons();
            toolbar_band_set_width(g_band_width);
            return 0;
        // Posted and not run here, so the list opens after the control has finished with the
        // click.
        case TBN_DROPDOWN:
            /* the history button's arrow: its list, as the button itself gives */
            if (reinterpret_cast<NMTOOLBARA *>(nm)->iItem == IDM_HISTORY)
                PostMessageA(g_coffer.main_window, WM_COMMAND, IDM_HISTORY, 0);
            return TBDDRET_DEFAULT;
        case TBN_CUSTHELP:
            show_help(g_coffer.main_window, HELP_CONTEXT, 323);
            return 0;
        case TBN_GETBUTTONINFOA:
        case TBN_GETBUTTONINFOW:
            return customize_button_info(reinterpret_cast<NMTOOLBARA *>(nm), nm->code == TBN_GETBUTTONINFOW);
        }
    }
    if (nm->code == NM_RCLICK && nm->hwndFrom == g_toolbar && g_comctl32_version.at_least_4_70()) {
        HMENU menu = LoadMenuA(g_coffer.instance, "ToolBarMenu");
        if (!menu)
            return 0;
        // A popup cannot be a loaded menu's top level, so its first submenu is shown; destroying
        // the menu takes the submenu along.
        HMENU popup = GetSubMenu(menu, 0);
        CheckMenuItem(popup, 151, g_options.large_btn ? MF_CHECKED : MF_UNCHECKED);
        CheckMenuItem(popup, 152, g_options.flat_btns ? MF_CHECKED : MF_UNCHECKED);
        CheckMenuItem(popup, 153, g_options.show_btn_text ? MF_CHECKED : MF_UNCHECKED);
        CheckMenuItem(popup, 154, g_options.tool_tips ? MF_CHECKED : MF_UNCHECKED);
        CheckMenuItem(popup, 156, g_options.color_btn_256 ? MF_CHECKED : MF_UNCHECKED);
        /* high colour only for large buttons on a display of many colours */
        EnableMenuItem(popup, 156, g_options.large_btn && display_has_many_colors() ? MF_ENABLED : MF_GRAYED);
        POINT pt;
        GetCursorPos(&pt);
        // The choice is returned here instead of being sent as a command; closing the menu without
        // choosing gives 0 and ends in the default case.
        UINT cmd = TrackPopupMenu(popup, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, pt.x, pt.y, 0,
                                  g_coffer.main_window, nullptr);
        DestroyMenu(menu);
        switch (cmd) {
        case 151: g_options.large_btn = !g_options.large_btn; break;
        case 152: g_options.flat_btns = !g_options.flat_btns; break;
        case 153: g_options.show_btn_text = !g_options.show_btn_text; break;
        case 154: g_options.tool_tips = !g_options.tool_tips; break;
        case 156: g_options.color_btn_256 = !g_options.color_btn_256; break;
        case 143: toolbar_customize(); break;
        default: return 0;
        }
        // Posted, so that whatever answers it runs from the message loop and not inside the
        // toolbar's own notification.
        PostMessageA(g_coffer.main_window, WM_COMMAND, 149, 0);
    }
    return 0;
}

/* While the control's customise dialog opens: its title becomes 913 and, opened from the
 * Toolbar page, it moves to the sheet's bottom edge (kept inside the work area). */
static HHOOK s_customize_hook;
// The sheet the dialog was opened from, null otherwise. Both statics are valid only while
// toolbar_customize_over runs; a hook procedure has no parameter to carry them.
static HWND s_customize_over;

static LRESULT CALLBACK customize_cbt_proc(int code, WPARAM wp, LPARAM lp)
{
    if (code == HCBT_ACTIVATE) {
        HWND dialog = reinterpret_cast<HWND>(wp);
        char cls[16] = "";
        GetClassNameA(dialog, cls, sizeof cls);
        // "#32770" is the system's dialog class. The sheet and its pages have it too and may be
        // activated first, so they are left out.
        if (lstrcmpA(cls, "#32770") == 0 && dialog != s_customize_over && GetParent(dialog) != s_customize_over) {
            SetWindowTextA(dialog, load_res_string(913));
            if (s_customize_over) {
                RECT sheet, rc, work;
                GetWindowRect(s_customize_over, &sheet);
                GetWindowRect(dialog, &rc);
                SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
                // With the sheet's bottom at 700, a dialog 400 high and a work area ending at
                // 1040, y becomes 640. The left and top limits are applied last, so a dialog
                // larger than the work area keeps its title in view.
                int x = sheet.left, y = sheet.bottom;
                if (y + (rc.bottom - rc.top) > work.bottom)
                    y = work.bottom - (rc.bottom - rc.top);
                if (x + (rc.right - rc.left) > work.right)
                    x = work.right - (rc.right - rc.left);
                SetWindowPos(dialog, nullptr, x < work.left ? work.left : x, y < work.top ? work.top : y, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
            // One dialog is enough: removed here, the hook cannot rename message boxes opened
            // later. The null tells toolbar_customize_over that nothing is left to remove.
            UnhookWindowsHookEx(s_customize_hook);
            s_customize_hook = nullptr;
        }
    }
    return CallNextHookEx(nullptr, code, wp, lp);
}

/* The control's own customise dialog; it needs comctl32 later than 4.70 (message 907). */
void toolbar_customize_over(HWND sheet)
{
    if (!g_options.adjustable || !g_toolbar) {
        error_box(342, g_coffer.main_window, load_res_string(907));
        return;
    }
    s_customize_over = sheet;
    // Limited to this thread, where the dialog is created, so other programs are not affected.
    s_customize_hook = SetWindowsHookExA(WH_CBT, customize_cbt_proc, nullptr, GetCurrentThreadId());
    // Returns when the dialog has been closed, so the hook and the sheet are in place for its
    // whole life.
    SendMessageA(g_toolbar, TB_CUSTOMIZE, 0, 0);
    // Still set when no dialog was activated; it must not outlive this call.
    if (s_customize_hook) {
        UnhookWindowsHookEx(s_customize_hook);
        s_customize_hook = nullptr;
    }
    s_customize_over = nullptr;
    save_toolbar_buttons();
}

void toolbar_customize(void)
{
    // Without a sheet the dialog gets its title but stays where the control puts it.
    toolbar_customize_over(nullptr);
}
