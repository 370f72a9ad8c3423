// Program state and display helpers: the "new instance" setting, folders, combo history, text
// fitted into windows, bitmaps, wide texts, date order.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "archiver/core/common/services.h"
#include "core_test_util.h"
#include "archiver/core/paths/paths.h"
#include "archiver/core/settings/options.h"
#include "archiver/core/settings/retlist.h"

using coffertest::ScratchSettings;

namespace {

// Tests here replace the g_text_width hook and edit g_folders, so TearDown installs a measuring
// function that asks GDI again and resets the folders. A negative count means that the text runs
// to its terminator, and a replacement has to keep that rule.
class ProgramStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        coffertest::reset_program_state();
        g_options = g_default_options;
    }
    void TearDown() override
    {
        g_text_width = [](HDC dc, const char *text, int count) {
            SIZE size = {};
            GetTextExtentPoint32A(dc, text, count < 0 ? int(strlen(text)) : count, &size);
            return int(size.cx);
        };
        g_folders = folder_settings();
    }
};

// With one pixel per character, a window's width in pixels is the number of characters that fit,
// so the expected texts do not depend on a font.
int one_pixel_per_char(HDC, const char *text, int count)
{
    return count < 0 ? int(strlen(text)) : count;
}

}  // namespace

TEST_F(ProgramStateTest, SettingsBehindMenuItemsAndFolders)
{
    ScratchSettings store("program_state");
    EXPECT_FALSE(new_instance_setting());
    toggle_new_instance();
    EXPECT_TRUE(new_instance_setting());
    toggle_new_instance();
    EXPECT_FALSE(new_instance_setting());

    settings_write_string("Coffer", "LowRes", "1", kSettingsFile);
    EXPECT_FALSE(display_has_many_colors()) << "LowRes forces few colours";
    settings_write_string("Coffer", "LowRes", nullptr, kSettingsFile);
    // Makes the next call work out the answer anew, now that LowRes no longer forces it.
    forget_display_colors();
    EXPECT_TRUE(display_has_many_colors()) << "the test display has 24 bits";
    EXPECT_FALSE(is_bad_comctl32_471());
    EXPECT_TRUE(get_primary_mouse_button() == 1 || get_primary_mouse_button() == 2);

    ASSERT_TRUE(init_program_folder());
    EXPECT_LE(strlen(g_program_file), 13u);
    // File names are added directly to the folder, so it has to end in a backslash.
    EXPECT_EQ(g_program_folder[strlen(g_program_folder) - 1], '\\');
    EXPECT_NE(strstr(g_program_file, ".EXE") ? 1 : strstr(g_program_file, ".exe") ? 1 : 0, 0) << g_program_file;

    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    g_folders.def_dir = {0, ""};
    strcpy(g_folders.def_dir.folder, temp);
    EXPECT_TRUE(change_to_default_folder());
    // A folder that cannot be entered is also cleared from g_folders, so later calls do not try it
    // again.
    g_folders.def_dir = {0, "q:\\nowhere"};
    EXPECT_FALSE(change_to_default_folder());
    EXPECT_STREQ(g_folders.def_dir.folder, "") << "forgotten for the run";
    // The folder exists, so the false result comes from the mode alone.
    g_folders.def_dir = {2, "c:\\"};
    EXPECT_FALSE(change_to_default_folder()) << "mode 2: no folder of its own";
}

TEST_F(ProgramStateTest, HistoryComboAndFittedTexts)
{
    ScratchSettings store("history_combo");
    HWND dialog = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    // The HMENU argument of a child window is its control ID; the 100 here is what
    // fill_history_combo is given to find the combo.
    HWND combo = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | CBS_DROPDOWN, 0, 0, 200, 24, dialog,
                                 reinterpret_cast<HMENU>(100), nullptr, nullptr);
    retlist list;
    retlist_init(&list, 10);
    for (const char *t : {"C:\\UNO.ZIP", "c:\\dos.zip", "c:\\tres.zip"})
        retlist_add(&list, t, int(strlen(t)), false);
    retlist_save("selpat", &list);
    g_options.lower = 1;
    // The current text matches the stored "c:\dos.zip" without regard to case, so that entry moves
    // to the front and the count stays 3. The others follow with the newest first, and lower = 1
    // shows "C:\UNO.ZIP" in small letters.
    EXPECT_EQ(fill_history_combo(dialog, 100, "selpat", &list, "c:\\DOS.zip"), 3);
    char text[300];
    const char *expected[] = {"c:\\dos.zip", "c:\\tres.zip", "c:\\uno.zip"};
    for (int i = 0; i < 3; i++) {
        SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        EXPECT_STREQ(text, expected[i]) << i;
    }
    retlist_clear(&list);

    g_text_width = one_pixel_per_char;
    // The width of 12 leaves room for 12 characters: 9 of the path and the three dots,
    // "c:\carpet...".
    HWND label = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 12, 10, dialog, nullptr, nullptr, nullptr);
    char path[] = "c:\\carpeta\\fichero.zip";
    EXPECT_EQ(fit_text_to_window(label, path, -1, 2 | 0x8000), nullptr) << "set and freed";
    GetWindowTextA(label, text, sizeof text);
    EXPECT_STREQ(text, "c:\\carpet...");
    // The shortening works on a copy; the caller's text must stay whole.
    EXPECT_STREQ(path, "c:\\carpeta\\fichero.zip");
    SetWindowPos(label, nullptr, 0, 0, 22, 10, SWP_NOMOVE | SWP_NOZORDER);
    set_path_text_fitted(label, "&De: %s", "c:\\carpeta\\fichero.zip");
    GetWindowTextA(label, text, sizeof text);
    // The "&" only marks the shortcut letter and takes no width, so "De: " uses 4 of the 22.
    // "c:\...\fichero.zip" has exactly 18 characters and fits, while the whole path with its 22
    // does not.
    EXPECT_STREQ(text, "&De: c:\\...\\fichero.zip") << "the format's own 4 characters leave 18";
    // Destroying the parent destroys the combo and the label with it.
    DestroyWindow(dialog);
}

TEST_F(ProgramStateTest, BitmapsWideTextsAndDateOrder)
{
    HBITMAP bitmap = nullptr;
    // The two colours are the one to replace and the one to put in its place: light grey becomes
    // blue here.
    ASSERT_TRUE(load_bitmap_on_colour(nullptr, "Red", &bitmap, RGB(0xC0, 0xC0, 0xC0), RGB(0, 0, 255)));
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 255)) << "the light grey corner shows the background";
    const COLORREF lamp = GetPixel(dc, 6, 6);
    // Ranges are used rather than one exact colour, so the check holds for different shades of
    // red.
    EXPECT_TRUE(GetRValue(lamp) > 160 && GetGValue(lamp) < 110 && GetBValue(lamp) < 110)
        << "the lamp itself is red: " << std::hex << lamp;
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
    EXPECT_FALSE(load_bitmap_on_colour(nullptr, "NoSuchBitmap", &bitmap, 0, 0));

    // The literal is split because "a" is a hexadecimal digit and would otherwise be read as part
    // of the \xf1 escape.
    WideText wide("Contrase\xf1" "a");
    ASSERT_NE(wide.get(), nullptr);
    EXPECT_EQ(std::wstring(wide.get()), L"Contrase\u00f1a");
    WideText none(nullptr);
    EXPECT_EQ(none.get(), nullptr);

    // The order follows where day, month and year first appear, whatever the separators and the
    // number of letters. A picture that lacks one of them, such as "dd/MM", falls back to "mdy",
    // as an empty one does.
    struct Order {
        const char *picture;
        const char *order;
    } orders[] = {{"M/d/yyyy", "mdy"}, {"dd.MM.yy", "dmy"}, {"yyyy-MM-dd", "ymd"}, {"dd/MM", "mdy"}, {"", "mdy"}};
    for (const Order &o : orders) {
        char order[4];
        date_order_of(o.picture, order);
        EXPECT_STREQ(order, o.order) << o.picture;
    }
}

TEST_F(ProgramStateTest, FilterComboAndAVanishedArchive)
{
    ScratchSettings store("filter_combo");
    HWND dialog = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    HWND combo = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 200, 100, dialog,
                                 reinterpret_cast<HMENU>(101), nullptr, nullptr);
    // The stored number counts from 1. Without one, or with one above the count (6 of 3), the
    // default is selected; "0" gives the first filter even though the default is 3.
    struct Case {
        const char *stored;
        int count, default_index, selected;
    } cases[] = {{nullptr, 6, 2, 2}, {"4", 6, 2, 4}, {"6", 3, 2, 2}, {"0", 6, 3, 1}};
    for (const Case &c : cases) {
        settings_write_string("Coffer", "FilterIndex", c.stored, kSettingsFile);
        EXPECT_EQ(fill_filter_combo(dialog, 101, c.count, c.default_index), c.selected);
        // The same combo is filled again for each case, so this also shows that the old entries
        // are removed first.
        EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), c.count);
        // CB_GETCURSEL counts from 0 and the stored filter number from 1.
        EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), c.selected - 1);
    }
    char first[100];
    SendMessageA(combo, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(first));
    EXPECT_STREQ(first, "Archivos Zip (*.zip)");
    DestroyWindow(dialog);

    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string present = std::string(temp) + "coffer_present.zip";
    HANDLE h = CreateFileA(present.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(h);
    std::string gone = std::string(temp) + "coffer_gone.zip";
    retlist recent;
    retlist_init(&recent, 15);
    retlist_add(&recent, gone.c_str(), int(gone.size()), false);
    retlist_add(&recent, present.c_str(), int(present.size()), false);
    // The check works on the stored history, so the list has to be saved before it and loaded
    // again after it.
    retlist_save("filemenu", &recent);
    static int closed;
    closed = 0;
    g_coffer.hooks.close_archive = [] { closed++; };
    coffertest::PromptRecorder boxes;
    EXPECT_EQ(check_archive_still_exists(present.c_str()), 1);
    EXPECT_EQ(check_archive_still_exists(gone.c_str()), 0);
    // Only the missing file closes the archive; the call for the existing one leaves it open and
    // shows no box.
    EXPECT_EQ(closed, 1);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, gone + " ya no existe ... cerrando el archivo.");
    retlist_load("filemenu", &recent);
    // Loading replaces what the list held: of the two entries only the existing file is left, so
    // the vanished one was taken out of the stored history.
    EXPECT_EQ(recent.count, 1);
    EXPECT_STREQ(recent.head->text, present.c_str());
    retlist_clear(&recent);
    DeleteFileA(present.c_str());
}

// The program registered for "mailto", read through a classes root pointed at a scratch key.
TEST_F(ProgramStateTest, MailProgramUsesMapiByItsName)
{
    HKEY scratch;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\CofferTests\\classes", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &scratch, nullptr), ERROR_SUCCESS);
    // Redirects HKEY_CLASSES_ROOT for this process only, so the machine's real mail registration
    // is neither read nor changed.
    ASSERT_EQ(RegOverridePredefKey(HKEY_CLASSES_ROOT, scratch), ERROR_SUCCESS);
    // The program is recognised by its name within the command, whatever the case, quotes, folder
    // or arguments. An unknown program or a missing registration gives false.
    struct Case {
        const char *command;
        bool mapi;
    } cases[] = {
        {"\"C:\\Program Files\\Outlook Express\\msimn.exe\" /mailurl:%1", true},
        {"rundll32.exe url.dll,MailToProtocolHandler %l", true},
        {"C:\\Office\\OUTLOOK.EXE -c IPM.Note /m \"%1\"", true},
        {"\"C:\\Program Files\\Other Mail\\othermail.exe\" %1", false},
        {nullptr, false},
    };
    for (const Case &c : cases) {
        // Removes the previous case's command, without which the null case would still find one.
        RegDeleteTreeA(scratch, "mailto");
        if (c.command) {
            HKEY key;
            RegCreateKeyExA(scratch, "mailto\\shell\\open\\command", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
            // The size of a REG_SZ value includes the terminator, hence the + 1.
            RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE *>(c.command), DWORD(strlen(c.command) + 1));
            RegCloseKey(key);
        }
        EXPECT_EQ(mail_program_uses_mapi(), c.mapi) << (c.command ? c.command : "(none)");
    }
    // Null ends the redirection. It comes before the scratch key is closed and deleted, so that
    // HKEY_CLASSES_ROOT does not stay pointed at a key that is gone.
    RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
    RegCloseKey(scratch);
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\CofferTests\\classes");
}
