// coffer32's resources: every id of resource_ids.h loads, every menu command has its help line
// and its accelerator, every template is created with its controls, and a gallery of the
// templates under Xvfb (screenshots under artifacts/screenshots/coffer_dialog_*.png).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core_test_util.h"
#include "resource_ids.h"
#include "testing/fixtures.h"
#include "testing/screenshot.h"

using coffertest::PromptRecorder;

namespace {

// The #define lines of resource_ids.h: name -> value.
std::map<std::string, int> read_resource_ids()
{
    std::map<std::string, int> ids;
    // The header is read from the source tree at run time. If it can't be opened the map stays
    // empty, which the size and count checks in the tests catch.
    std::ifstream in(testenv::source_path("archiver/res/resource_ids.h"));
    // Only names followed by decimal digits match, so an include guard without a value is skipped.
    // A hexadecimal 0x10 would be taken as 0, so ids have to be written in decimal.
    std::regex define(R"(^#define\s+(\w+)\s+(\d+))");
    std::string line;
    while (std::getline(in, line)) {
        std::smatch m;
        // Keyed by name, so two names with the same number both stay; a name defined twice keeps
        // the later value.
        if (std::regex_search(line, m, define))
            ids[m[1]] = std::stoi(m[2]);
    }
    return ids;
}

INT_PTR CALLBACK plain_proc(HWND, UINT msg, WPARAM, LPARAM)
{
    // TRUE for WM_INITDIALOG lets the system set the first focus; FALSE for the rest leaves them
    // to the default dialog handling. Buttons therefore do nothing here.
    return msg == WM_INITDIALOG;
}

bool is_child_template(int id)
{
    HRSRC res = FindResourceA(nullptr, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(5));   // RT_DIALOG
    // A missing template is treated as top-level; creating it then fails and the caller sees a
    // null dialog.
    if (!res)
        return false;
    auto *data = static_cast<const WORD *>(LockResource(LoadResource(nullptr, res)));
    // An extended template has 0xFFFF as its second word, then a help id and an extended style,
    // which puts the style at byte 12, or word 6. A classic template starts with the style.
    DWORD style = (data[1] == 0xFFFF) ? *reinterpret_cast<const DWORD *>(data + 6)   // DIALOGEX
                                      : *reinterpret_cast<const DWORD *>(data);
    return (style & WS_CHILD) != 0;
}

// A dialog of the template; pages are made inside a captioned host window as a sheet would.
struct ShownDialog {
    HWND host = nullptr;
    HWND dialog = nullptr;
    // A failed creation leaves dialog null without throwing, so callers check it before use.
    explicit ShownDialog(int id)
    {
        if (is_child_template(id)) {
            host = CreateWindowExA(WS_EX_DLGMODALFRAME, "#32770", "Configuraci\xf3n", WS_POPUP | WS_CAPTION | WS_VISIBLE,
                                   40, 40, 560, 480, nullptr, nullptr, nullptr, nullptr);
            dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), host, plain_proc, 0);
            if (dialog) {
                RECT r;
                GetWindowRect(dialog, &r);
                // The page gets a margin of 6 pixels on each side: a page of 300 by 200 needs a
                // client area of 312 by 212. AdjustWindowRectEx then adds the caption and frame.
                RECT frame = {0, 0, r.right - r.left + 12, r.bottom - r.top + 12};
                AdjustWindowRectEx(&frame, WS_POPUP | WS_CAPTION, FALSE, WS_EX_DLGMODALFRAME);
                SetWindowPos(host, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                             SWP_NOMOVE | SWP_NOZORDER);
                // The position is relative to the host's client area, since the page is its child.
                SetWindowPos(dialog, nullptr, 6, 6, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
                ShowWindow(dialog, SW_SHOW);
            }
        } else {
            dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), nullptr, plain_proc, 0);
            if (dialog)
                ShowWindow(dialog, SW_SHOW);
        }
    }
    ~ShownDialog()
    {
        // The page goes before its host: destroying the host first would destroy the page too and
        // leave this handle stale.
        if (dialog)
            DestroyWindow(dialog);
        if (host)
            DestroyWindow(host);
    }
    // The window to capture: the host, where there is one, so that the picture includes the
    // caption.
    HWND top() const { return host ? host : dialog; }
};

// Walks the menu depth first and appends to out, so several menus can share one list. Texts keep
// their ampersands and the key named after the tab; a command found in two menus is listed twice.
void collect_commands(HMENU menu, std::vector<std::pair<UINT, std::string>> &out)
{
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; i++) {
        char text[256] = "";
        GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
        // An item that opens a submenu is no command itself; only its contents are collected.
        if (HMENU sub = GetSubMenu(menu, i)) {
            collect_commands(sub, out);
            continue;
        }
        UINT id = GetMenuItemID(menu, i);
        // Separators have id 0, and GetMenuItemID gives -1 where there is no command id.
        if (id != 0 && id != UINT(-1))
            out.push_back({id, text});
    }
}

// RT_STRING names blocks of 16 strings: collects the ids that exist.
BOOL CALLBACK collect_string_ids(HMODULE, LPCSTR, LPSTR name, LONG_PTR param)
{
    // The block number arrives in the name pointer, counted from 1. Block 63 covers ids 992 to
    // 1007: 62 * 16 up to, but not including, 63 * 16.
    UINT block = UINT(reinterpret_cast<UINT_PTR>(name));
    for (UINT id = (block - 1) * 16; id < block * 16; id++) {
        // Four bytes are enough to tell whether a string exists, as LoadStringA truncates. An
        // empty slot gives 0 and is left out.
        char probe[4];
        if (LoadStringA(nullptr, id, probe, sizeof probe) > 0)
            reinterpret_cast<std::vector<UINT> *>(param)->push_back(id);
    }
    return TRUE;
}

// RT_DIALOG names given as strings.
BOOL CALLBACK collect_named_templates(HMODULE, LPCSTR, LPSTR name, LONG_PTR param)
{
    // Numbered templates are skipped here, being reached through the IDD_ names. The name is
    // copied into a std::string because the pointer is only good during the callback.
    if (!IS_INTRESOURCE(name))
        reinterpret_cast<std::vector<std::string> *>(param)->push_back(name);
    return TRUE;
}

class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override { coffertest::reset_program_state(); }
};

}  // namespace

TEST_F(ResourcesTest, EveryIdOfTheHeaderLoads)
{
    auto ids = read_resource_ids();
    // Without this check an unreadable header would give an empty map and the loops below would
    // pass having tested nothing.
    ASSERT_GT(ids.size(), 100u);
    PromptRecorder boxes;
    // Gathers the control ids of the numbered and the named templates; the IDC_ names can be
    // checked only once both passes are done.
    std::set<int> template_controls;
    for (const auto &[name, value] : ids) {
        if (name.rfind("IDS_", 0) == 0) {
            EXPECT_GT(strlen(load_res_string(value)), 0u) << name;
        } else if (name.rfind("IDD_", 0) == 0) {
            ShownDialog d(value);
            EXPECT_NE(d.dialog, nullptr) << name << " " << value;
            // Visits direct children only. With a null dialog GetWindow returns null, so the
            // failed expectation above is not followed by a crash.
            for (HWND c = GetWindow(d.dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
                template_controls.insert(GetDlgCtrlID(c));
        } else if (name.rfind("IDI_", 0) == 0) {
            EXPECT_NE(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(value)), nullptr) << name;
        }
    }
    // Templates named by a string (the wizard's pages) hold controls of the header too.
    std::vector<std::string> named;
    EnumResourceNamesA(nullptr, MAKEINTRESOURCEA(5), collect_named_templates, reinterpret_cast<LONG_PTR>(&named));
    for (const std::string &name : named) {
        // The pages need a parent to be created in; destroying this hidden host also destroys the
        // page.
        HWND host = CreateWindowExA(0, "#32770", "", WS_POPUP, 0, 0, 600, 400, nullptr, nullptr, nullptr, nullptr);
        HWND page = CreateDialogParamA(GetModuleHandleA(nullptr), name.c_str(), host, plain_proc, 0);
        EXPECT_NE(page, nullptr) << name;
        for (HWND c = page ? GetWindow(page, GW_CHILD) : nullptr; c; c = GetWindow(c, GW_HWNDNEXT))
            template_controls.insert(GetDlgCtrlID(c));
        DestroyWindow(host);
    }
    for (const auto &[name, value] : ids) {
        if (name.rfind("IDC_", 0) == 0 && name != "IDC_VIEW_COLUMN_LAST") {
            EXPECT_TRUE(template_controls.count(value)) << name << " is in no template";
        }
    }
    for (const char *bitmap : {"Red", "Green", "DGray", "Gray", "RedBig", "GreenBig", "DGrayBig", "Up", "Dn", "UpSmall",
                               "DnSmall"})
        EXPECT_NE(LoadBitmapA(GetModuleHandleA(nullptr), bitmap), nullptr) << bitmap;
    // Width and height are those of one button image. A strip holds TOOLBAR_IMAGE_COUNT of them
    // side by side, so TBSmall must be 20 times that count wide and 16 high.
    struct Strip {
        const char *name;
        int width, height;
    } strips[] = {{"TBSmall", 20, 16}, {"TBLarge", 42, 35}, {"TBLarge16", 42, 28}};
    for (const Strip &s : strips) {
        HBITMAP bmp = LoadBitmapA(GetModuleHandleA(nullptr), s.name);
        ASSERT_NE(bmp, nullptr) << s.name;
        BITMAP info;
        GetObjectA(bmp, sizeof info, &info);
        EXPECT_EQ(info.bmWidth, s.width * TOOLBAR_IMAGE_COUNT) << s.name;
        EXPECT_EQ(info.bmHeight, s.height) << s.name;
        DeleteObject(bmp);
    }
    // Boxes raised anywhere in the test, for instance while loading a string, are turned into
    // failures here.
    for (const auto &box : boxes.boxes())
        ADD_FAILURE() << "unexpected box: " << box.text;
}

// Every text of the table (the codec's included) loads whole: joined texts stay within 512.
TEST_F(ResourcesTest, EveryStringOfTheTableLoadsWithoutAReport)
{
    std::vector<UINT> ids;
    EnumResourceNamesA(nullptr, MAKEINTRESOURCEA(6), collect_string_ids, reinterpret_cast<LONG_PTR>(&ids));
    ASSERT_GT(ids.size(), 200u);
    PromptRecorder boxes;
    for (UINT id : ids) {
        if (id >= 64000)
            continue;   // the tests' own strings
        // The text itself is ignored; what counts is that loading it raises no box.
        load_res_string(id);
        // Stops at the first bad id. The message reads boxes()[0] only on failure, when the list
        // is not empty.
        ASSERT_TRUE(boxes.boxes().empty()) << id << ": " << boxes.boxes()[0].text;
    }
    char codec[64];
    EXPECT_GT(LoadStringA(GetModuleHandleA(nullptr), 1001, codec, sizeof codec), 0) << "the codec's strings are included";
}

TEST_F(ResourcesTest, EveryMenuCommandHasAHelpLineAndItsKeyInTheAccelerators)
{
    HINSTANCE inst = GetModuleHandleA(nullptr);
    std::vector<std::pair<UINT, std::string>> commands;
    for (const char *name : {"CofferMenu", "RButtonMenu1", "RButtonMenu2", "ToolBarMenu"}) {
        HMENU menu = LoadMenuA(inst, name);
        ASSERT_NE(menu, nullptr) << name;
        collect_commands(menu, commands);
        DestroyMenu(menu);
    }
    ASSERT_GT(commands.size(), 60u);
    for (const auto &[id, text] : commands) {
        // A command's help line is the string with the command's own id.
        char help[600];
        EXPECT_GT(LoadStringA(inst, id, help, sizeof help), 0) << "no help line for " << id << " " << text;
    }
    char recent[100];
    EXPECT_GT(LoadStringA(inst, IDS_MENU_RECENT, recent, sizeof recent), 0);

    // The insertion points of the main window's run-time items exist.
    HMENU main = LoadMenuA(inst, "CofferMenu");
    // MF_BYCOMMAND searches the submenus too, and -1 means the item is not there.
    for (UINT before : {IDM_PASSWORD, IDM_ABOUT, IDM_EXIT})
        EXPECT_NE(GetMenuState(main, before, MF_BYCOMMAND), UINT(-1)) << before;
    DestroyMenu(main);

    // Each key named after a tab is in "CofferAcc" with the item's command.
    HACCEL accel = LoadAcceleratorsA(inst, "CofferAcc");
    ASSERT_NE(accel, nullptr);
    ACCEL table[100];
    int n = CopyAcceleratorTableA(accel, table, 100);
    // Pairs of command and key, so one command may have several keys.
    std::set<std::pair<UINT, std::string>> keys;
    for (int i = 0; i < n; i++) {
        // Spells the key as the menus do, with Ctrl before Shift: FSHIFT with 'Y' gives "Shift+Y",
        // and FCONTROL with VK_F1 + 4 gives "Ctrl+F5". Letters and digits have their own character
        // as virtual key code. A menu text in another order would not match.
        std::string key;
        if (table[i].fVirt & FCONTROL)
            key += "Ctrl+";
        if (table[i].fVirt & FSHIFT)
            key += "Shift+";
        if (table[i].key >= VK_F1 && table[i].key <= VK_F12)
            key += "F" + std::to_string(table[i].key - VK_F1 + 1);
        else
            key += char(table[i].key);
        keys.insert({table[i].cmd, key});
    }
    int hints = 0;
    for (const auto &[id, text] : commands) {
        size_t tab = text.find('\t');
        // Alt+F4 is handled by the system, so it needs no accelerator entry.
        if (tab == std::string::npos || text.substr(tab + 1) == "Alt+F4")
            continue;
        hints++;
        EXPECT_TRUE(keys.count({id, text.substr(tab + 1)})) << text;
    }
    // Guards against a menu whose texts have lost their tabs, which would leave the loop nothing
    // to check.
    EXPECT_GT(hints, 20);
    EXPECT_TRUE(keys.count({IDM_ALWAYS_ON_TOP, "Shift+Y"}));
}

TEST_F(ResourcesTest, TemplatesHoldTheirNamedControlsAndSpanishTextsInCodePage1252)
{
    struct Case {
        int templ;
        // Captions are bytes of code page 1252. A literal is split after an escape when the next
        // letter is a hex digit: "\xf1a" would be read as one escape, hence "\xf1" "a".
        const char *caption;
        // Controls that must be present; others in the template are not reported.
        std::vector<int> controls;
    } cases[] = {
        {IDD_PASSWORD, "Contrase\xf1" "a", {IDC_PW_EDIT, IDC_PW_MASK, IDC_PW_HELP, IDOK, IDCANCEL}},
        {IDD_CAUTION, "Precauci\xf3n", {IDC_CAUTION_TEXT, IDC_CAUTION_ICON, IDC_CAUTION_DONT_SHOW, IDC_CAUTION_HELP, IDOK, IDCANCEL}},
        {IDD_INTERNAL_ERROR, "Coffer", {IDC_IE_MESSAGE, IDC_IE_EXIT_TEXT, IDOK, IDCANCEL}},
        {IDD_WEB_OR_HELP, "Coffer", {IDC_WOH_TEXT, IDC_WOH_WEB, IDC_WOH_HELP, IDCANCEL}},
        {IDD_WAIT, "Coffer", {IDC_WAIT_TEXT, IDOK, IDCANCEL}},
        {IDD_SCAN_DONE, "Escanear Virus", {IDC_SCAN_TEXT, IDC_SCAN_HELP, IDOK, IDCANCEL}},
        {IDD_INPUT, "Coffer", {IDC_INPUT_PROMPT, IDC_INPUT_TEXT, IDC_INPUT_HELP, IDOK, IDCANCEL}},
        {IDD_DOS_ERROR, "Comando DOS Error", {IDC_DOS_COMMAND, IDC_DOS_VIEW, IDC_DOS_HELP, IDOK}},
        {IDD_ARCHIVE_INFO, "Propiedades", {IDC_PROP_FOLDER, IDC_PROP_NAME, IDC_PROP_SIZE, IDC_PROP_ENTRIES,
                                           IDC_PROP_ARC_RATIO, IDC_PROP_DATE, IDC_PROP_HELP}},
        {IDD_ENTRY_PROPERTIES, "Propiedades Archivo", {IDC_PROP_NAME, IDC_PROP_TYPE, IDC_PROP_FOLDER, IDC_PROP_SIZE,
                                                       IDC_PROP_PACKED, IDC_PROP_RATIO, IDC_PROP_CRC, IDC_EPROP_HELP}},
        {IDD_VIEW_PAGE, "Ver", {1040, 1041, 1042, 1043, 1044, 1045, 1046, 1047, 1048, IDC_VIEW_DEFAULT,
                                IDC_VIEW_UPPER_CASE, IDC_VIEW_FULL_ROW, IDC_VIEW_GRID, IDC_VIEW_EXPLORER,
                                IDC_VIEW_ONE_CLICK, IDC_VIEW_DBL_CLICK, IDC_VIEW_ALWAYS_ULINE, IDC_VIEW_HOT_ULINE,
                                IDC_VIEW_NEVER_ULINE}},
        {IDD_TOOLBAR_PAGE, "Barra de Herramientas", {IDC_TB_LARGE, IDC_TB_HIGH_COLOR, IDC_TB_TEXT, IDC_TB_TIPS,
                                                     IDC_TB_FLAT, IDC_TB_SELECT}},
        {IDD_MISC_PAGE, "Miscel\xe1nea", {IDC_MISC_WIZARD, IDC_MISC_EXTRACT95, IDC_MISC_RECYCLE}},
        {IDD_FOLDERS_PAGE, "Carpetas", {IDC_FOLD_START, IDC_FOLD_EXTRACT, IDC_FOLD_ADD}},
        {IDD_SYSTEM_PAGE, "Sistema", {IDC_SYS_ASSOCIATE}},
        {IDD_PROGRAMS_PAGE, "Ubicaci\xf3n Programas", {IDC_PROG_ARJ, IDC_PROG_SCANNER}},
    };
    for (const Case &c : cases) {
        ShownDialog d(c.templ);
        ASSERT_NE(d.dialog, nullptr) << c.templ;
        char caption[100] = "";
        GetWindowTextA(d.dialog, caption, sizeof caption);
        EXPECT_STREQ(caption, c.caption) << c.templ;
        for (int control : c.controls)
            EXPECT_NE(GetDlgItem(d.dialog, control), nullptr) << c.templ << " lacks " << control;
    }
    ShownDialog misc(IDD_MISC_PAGE);
    char label[100] = "";
    GetDlgItemTextA(misc.dialog, IDC_MISC_WIZARD, label, sizeof label);
    // Compares a whole label, so an accented letter stored in another encoding fails here.
    EXPECT_STREQ(label, "Comenzar con la interface M\xe1gica la siguiente vez.");
}

TEST_F(ResourcesTest, GalleryOfEveryTemplate)
{
    auto ids = read_resource_ids();
    int shown = 0;
    for (const auto &[name, value] : ids) {
        if (name.rfind("IDD_", 0) != 0)
            continue;
        ShownDialog d(value);
        ASSERT_NE(d.dialog, nullptr) << name;
        // Fill the empty texts the program sets at run time, so clipping would show.
        for (HWND c = GetWindow(d.dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            // The text buffer only has to show whether the control is empty, so eight bytes will
            // do; a static that already has text keeps it.
            char cls[32], text[8];
            GetClassNameA(c, cls, sizeof cls);
            if (!lstrcmpiA(cls, "Static") && GetWindowTextA(c, text, sizeof text) == 0 &&
                !(GetWindowLongA(c, GWL_STYLE) & SS_ICON))
                SetWindowTextA(c, "Texto de ejemplo puesto por el programa");
        }
        // Paints the window and its children at once instead of waiting for later paint messages.
        RedrawWindow(d.top(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        // Lets remaining messages run before the capture; the limit keeps a window that goes on
        // posting from hanging the test.
        coffertest::pump_until([] { return GetQueueStatus(QS_ALLINPUT) == 0; }, 2000);
        // GDI may batch drawing calls, so they are flushed before the window is captured.
        GdiFlush();
        // The file is named after the template's number, so two IDD_ names with one value would
        // share a picture.
        std::string file = testenv::save_screenshot(d.top(), "coffer_dialog_" + std::to_string(value));
        EXPECT_FALSE(file.empty()) << name;
        shown++;
    }
    // Fails if the header gave few or no IDD_ names, when the loop would otherwise pass unnoticed.
    EXPECT_GE(shown, 16);
}
