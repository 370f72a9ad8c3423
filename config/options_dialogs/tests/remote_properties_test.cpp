// The remote properties sheet: value and mask of several items, the boxes and the octal field
// both ways with the field's three refusals, the folder page, and what the file page shows of a
// file (type from the file-type table, 64-bit size, time through the dialect).
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "dialog_test_support.h"
#include "ftp/fileobject.h"
#include "ftp/server_dialect.h"
#include "options_dialogs_ids.h"
#include "remote_properties_dialog.h"
#include "testing/screenshot.h"

using dlgtest::AppTest;
using dlgtest::PromptRouter;
using testenv::DialogDriver;

namespace {

// Items come back by value. Callers must keep them in named locals, because the arrays given to
// the sheet hold only their addresses. The mode is taken as it is, so a test may pass bits above
// the twelve permission bits.
FileObject MakeItem(const char* name, DWORD mode, bool directory = false)
{
    FileObject item;
    item.SetName(name);
    item.SetPath("/home/ann/docs");
    item.SetOwner("ann");
    item.SetGroup("staff");
    item.mode = mode;
    // The attributes, not the mode, mark a directory here, and they lead the sheet to its folder
    // page.
    item.attributes = directory ? 0x10 : 0x80;
    // The fields are year, month, day of week, day, hour, minute, second and milliseconds: 20 May
    // 2026, 14:45:10. The day of week may stay 0 because SystemTimeToFileTime ignores it.
    SYSTEMTIME st = { 2026, 5, 0, 20, 14, 45, 10, 0 };
    SystemTimeToFileTime(&st, &item.lastWriteTime);
    return item;
}

// The boxes as a text: one letter per box in kPermissionBoxes order (0, 1, ? undetermined).
std::string Boxes(DialogDriver& d)
{
    std::string s;
    // The order runs from the highest bit to the lowest: set-user-ID, set-group-ID, sticky, then
    // read, write and execute for owner, group and others. Mode 0755 therefore reads
    // "000111101101", the same as its binary form.
    for (const PermissionBox& box : kPermissionBoxes) {
        const int state = d.CheckState(box.id);
        s += state == BST_CHECKED ? '1' : (state == BST_INDETERMINATE ? '?' : '0');
    }
    return s;
}

// The sheet gets pointers to the items and to a value and mask pair. Constructing it clears the
// pair, and only OK fills it with the result. The tests drive the window between those two points
// and compare the pair after Run.
class RemoteProperties : public AppTest
{
};

}  // namespace

// A plain TEST: both functions work on values alone and need no application or window.
TEST(PermissionText, OctalFieldAndCombinedItems)
{
    struct Case
    {
        const char* text;
        OctalParse result;
        DWORD value;
    };
    // The limits lie next to each other. 7777 is the largest accepted value and 10000 is one above
    // it. 37777777777 is the largest 32-bit number, so it is merely too large, while 40000000000
    // is 2 to the power of 32 and overflows. Leading zeros do not count, so "0004755" passes with
    // seven digits.
    const Case cases[] = {
        { "", OctalParse::Ok, 0 },          { "644", OctalParse::Ok, 0644 },   { "7777", OctalParse::Ok, 07777 },
        { "0004755", OctalParse::Ok, 04755 }, { "8", OctalParse::BadDigit, 0 }, { "64a", OctalParse::BadDigit, 0 },
        { "-1", OctalParse::BadDigit, 0 },  { " 7", OctalParse::BadDigit, 0 }, { "10000", OctalParse::TooLarge, 0 },
        { "37777777777", OctalParse::TooLarge, 0 }, { "77777777777777777777777", OctalParse::Overflow, 0 },
        { "40000000000", OctalParse::Overflow, 0 },  // above 32 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A marker value: a refused text must leave the caller's variable alone, and only an
        // accepted one may replace it.
        DWORD value = 12345;
        EXPECT_EQ(ParseOctalPermissions(c.text, value), c.result);
        EXPECT_EQ(value, c.result == OctalParse::Ok ? c.value : 12345u);
    }

    // 0644 and 0664 differ in 020, so that bit drops out of the mask and 07757 remains. The third
    // mode, 0100644, is 0644 once reduced to twelve bits and adds no difference.
    FileObject a = MakeItem("a", 0644), b = MakeItem("b", 0664), c = MakeItem("c", 0100644);
    CPtrArray items;
    items.Add(&a);
    items.Add(&b);
    items.Add(&c);  // bits above the twelve are not permissions
    DWORD value = 0, mask = 0;
    CombinePermissions(items, value, mask);
    EXPECT_EQ(value, 0644u);
    EXPECT_EQ(mask, 07777u & ~020u);
}

// Two files 644 and 664: group-writable undetermined, empty octal field; OK returns the first
// item's value with the differing bit left out of the mask.
TEST_F(RemoteProperties, SeveralFilesLeaveDifferingBitsOpen)
{
    PromptRouter router;
    FileObject a = MakeItem("a.txt", 0644), b = MakeItem("b.txt", 0664);
    CPtrArray items;
    items.Add(&a);
    items.Add(&b);
    // Junk values, so that the two checks before DoModal prove that the constructor itself clears
    // both.
    DWORD value = 99, mask = 99;
    RemoteFilePropertiesDialog sheet(nullptr, &items, &value, &mask, "Properties");
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(mask, 0u);
    DialogDriver driver;
    driver.WaitDialog("Properties")
        .WaitPage(IDD_REMOTE_FILE_PROPERTIES)
        .Check(
            [](DialogDriver& d) {
                // Read in groups: 000 for the special bits, 110 for the owner, 1?0 for the group
                // and 100 for others. Only group write differs between 0644 and 0664.
                EXPECT_EQ(Boxes(d), "0001101?0100");
                // No single number describes a set with an open bit, so the field stays empty
                // until each bit is known.
                EXPECT_EQ(d.Text(IDC_PROP_OCTAL), "");
                EXPECT_EQ(d.Text(IDC_PROP_NAME), "Multiple file selection");
                EXPECT_EQ(d.Text(IDC_PROP_LOCATION), "/home/ann/docs");
                for (int id : { IDC_PROP_TYPE, IDC_PROP_SIZE, IDC_PROP_DATE, IDC_PROP_OWNER, IDC_PROP_GROUP })
                    EXPECT_EQ(d.Text(id), "<not available>") << id;
                EXPECT_FALSE(d.IsVisible(IDC_PROP_ICON));
                // Only the box that starts out undetermined gets the three-state style. Group read
                // is the same in both files, so it can only be on or off.
                EXPECT_EQ(GetWindowLongA(d.Control(IDC_PROP_GROUP_WRITE), GWL_STYLE) & BS_TYPEMASK, BS_AUTO3STATE);
                EXPECT_EQ(GetWindowLongA(d.Control(IDC_PROP_GROUP_READ), GWL_STYLE) & BS_TYPEMASK, BS_AUTOCHECKBOX);
                // Each box says which bit it is.
                const std::pair<int, const char*> labels[] = {
                    { IDC_PROP_OWNER_READ, "Owner Readable" },   { IDC_PROP_OWNER_WRITE, "Owner Writable" },
                    { IDC_PROP_OWNER_EXECUTE, "Owner Executable" }, { IDC_PROP_GROUP_READ, "Group Readable" },
                    { IDC_PROP_GROUP_WRITE, "Group Writable" },   { IDC_PROP_GROUP_EXECUTE, "Group Executable" },
                    { IDC_PROP_OTHER_READ, "Other Readable" },   { IDC_PROP_OTHER_WRITE, "Other Writable" },
                    { IDC_PROP_OTHER_EXECUTE, "Other Executable" }, { IDC_PROP_SETUID, "Set-User-ID" },
                    { IDC_PROP_SETGID, "Set-Group-ID" },          { IDC_PROP_STICKY, "Sticky" },
                };
                for (const auto& label : labels)
                    EXPECT_EQ(d.Text(label.first), label.second) << label.first;
                testenv::save_screenshot(d.Dialog(), "properties-several-files");
            },
            "opening")
        // Other read: the value changes, the undetermined bit stays open.
        .Click(IDC_PROP_OTHER_EXECUTE)
        .Check([](DialogDriver& d) { EXPECT_EQ(d.Text(IDC_PROP_OCTAL), ""); }, "still open")
        .Click(IDOK)
        .ExpectClosed();
    EXPECT_EQ(driver.Run([&] { return sheet.DoModal(); }), IDOK);
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    // 0644 plus the clicked other-execute bit 01 gives 0645. The open group-write bit is 0 in the
    // value and also 0 in the mask, which is how the caller tells "differs" from "cleared".
    EXPECT_EQ(value, 0645u);
    EXPECT_EQ(mask, 07777u & ~020u);
}

// Boxes and the octal field both ways; the three refusals rewrite the field from the value.
TEST_F(RemoteProperties, OctalFieldAndBoxes)
{
    PromptRouter router;
    FileObject item = MakeItem("run.sh", 0755);
    CPtrArray items;
    items.Add(&item);
    DWORD value = 0, mask = 0;
    RemoteFilePropertiesDialog sheet(nullptr, &items, &value, &mask, "Properties");
    DialogDriver driver;
    driver.WaitDialog("Properties").WaitPage(IDD_REMOTE_FILE_PROPERTIES).Check(
        [](DialogDriver& d) {
            EXPECT_EQ(d.Text(IDC_PROP_OCTAL), "755");
            EXPECT_EQ(Boxes(d), "000111101101");
        },
        "opening");
    // Typing: a bad digit, then 10000 one digit at a time (the last one is refused).
    driver.Type(IDC_PROP_OCTAL, "8")
        .ExpectPrompt("Invalid octal digit used in permissions attribute.", IDOK)
        .Check([](DialogDriver& d) { EXPECT_EQ(d.Text(IDC_PROP_OCTAL), "755"); }, "rewritten")
        .Type(IDC_PROP_OCTAL, "10000")
        .ExpectPrompt("Invalid value in permissions attribute.", IDOK)
        .Check(
            [](DialogDriver& d) {
                // Each keystroke is checked as it arrives: 1, 10, 100 and 1000 are accepted, and
                // the fifth digit would make 10000, above 7777. The field goes back to the last
                // good value, octal 1000, which is the sticky bit alone.
                EXPECT_EQ(d.Text(IDC_PROP_OCTAL), "1000");
                EXPECT_EQ(Boxes(d), "001000000000");
            },
            "sticky alone");
    // Pasted texts.
    struct Pasted
    {
        const char* text;
        const char* message;
    };
    // These texts arrive in a single change, so the whole string is judged at once. A refusal
    // restores "1000" and does not keep a valid beginning such as the "12" of "12x".
    for (const Pasted& p : { Pasted{ "77777777777777777777777", "Value out of range in permissions attribute." },
                             Pasted{ "12x", "Invalid octal digit used in permissions attribute." } }) {
        // The entry is captured by value because the step runs later, inside Run, when the loop
        // variable no longer exists.
        driver.Check([p](DialogDriver& d) { SetWindowTextA(d.Control(IDC_PROP_OCTAL), p.text); }, "paste")
            .ExpectPrompt(p.message, IDOK)
            .Check([](DialogDriver& d) { EXPECT_EQ(d.Text(IDC_PROP_OCTAL), "1000"); }, "rewritten");
    }
    // Clearing: every bit known and clear.
    driver.Check([](DialogDriver& d) { SetWindowTextA(d.Control(IDC_PROP_OCTAL), ""); }, "clear")
        .Check(
            [](DialogDriver& d) {
                // An empty field counts as 0 and clears each box, but it is not rewritten as "0";
                // the user can go on typing into it.
                EXPECT_EQ(Boxes(d), "000000000000");
                EXPECT_EQ(d.Text(IDC_PROP_OCTAL), "");
            },
            "all clear")
        // Boxes to the field.
        .Click(IDC_PROP_OWNER_READ)
        .Click(IDC_PROP_SETGID)
        .Check([](DialogDriver& d) { EXPECT_EQ(d.Text(IDC_PROP_OCTAL), "2400"); }, "boxes to octal")
        .Type(IDC_PROP_OCTAL, "4751")
        .Check([](DialogDriver& d) { EXPECT_EQ(Boxes(d), "100111101001"); }, "octal to boxes")
        .Click(IDOK)
        .ExpectClosed();
    EXPECT_EQ(driver.Run([&] { return sheet.DoModal(); }), IDOK);
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    // The last accepted text decides the result: 4751 is set-user-ID with rwx, r-x and --x.
    EXPECT_EQ(value, 04751u);
    // A single item has nothing to differ from, so all twelve bits are known.
    EXPECT_EQ(mask, 07777u);
}

// One file: type and icon from the file-type table, the size in full, the time through the
// dialect; an unknown extension reads "File" without an icon; Cancel writes nothing.
TEST_F(RemoteProperties, OneFileDetails)
{
    // The class has to be planted before LoadFileTypes runs, or the table would not know "txt"
    // when the page looks up the type and icon.
    PlantClass("txt", "txtfile", "Text Document", "notepad.exe %1", "shell32.dll,-152");
    LoadFileTypes();
    PromptRouter router;
    ServerDialect dialect;
    dialect.SetSystemType(SystemType::Unix);
    TIME_ZONE_INFORMATION east = {};
    // Windows defines UTC as local time plus the bias, in minutes, so -300 is five hours east of
    // UTC.
    east.Bias = -300;
    dialect.SetServerZone(east, 0);
    FileObject item = MakeItem("notes & more.txt", 0640);
    // Larger than 32 bits can hold; a size cut to its low half would read 705032704.
    item.SetSize(5000000000ULL);
    FILETIME local;
    // The expected text converts the item's time to this machine's zone, so the page has to show
    // local time although the dialect is set to another zone.
    FileTimeToLocalFileTime(&item.lastWriteTime, &local);
    CString expectedTime;
    FormatFileTime(expectedTime, local, TRUE);
    CPtrArray items;
    items.Add(&item);
    DWORD value = 0, mask = 0;
    RemoteFilePropertiesDialog sheet(&dialect, &items, &value, &mask, "Properties");
    DialogDriver driver;
    driver.WaitDialog("Properties")
        .WaitPage(IDD_REMOTE_FILE_PROPERTIES)
        .Check(
            [&](DialogDriver& d) {
                EXPECT_EQ(d.Text(IDC_PROP_NAME), "notes & more.txt");
                EXPECT_EQ(d.Text(IDC_PROP_TYPE), "Text Document");
                EXPECT_TRUE(d.IsVisible(IDC_PROP_ICON));
                EXPECT_EQ(d.Text(IDC_PROP_SIZE), "5000000000 bytes");
                EXPECT_EQ(d.Text(IDC_PROP_DATE), std::string(expectedTime));
                EXPECT_EQ(d.Text(IDC_PROP_OWNER), "ann");
                EXPECT_EQ(d.Text(IDC_PROP_GROUP), "staff");
                EXPECT_EQ(d.Text(IDC_PROP_OCTAL), "640");
                testenv::save_screenshot(d.Dialog(), "properties-file");
            },
            "details")
        .Click(IDC_PROP_OTHER_READ)
        .Click(IDCANCEL)
        .ExpectClosed();
    EXPECT_EQ(driver.Run([&] { return sheet.DoModal(); }), IDCANCEL);
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    // Other read was clicked before Cancel, so a sheet that wrote its state back would leave
    // something other than the zeros set by the constructor.
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(mask, 0u);

    FileObject unknown = MakeItem("data.zzq", 0600);
    CPtrArray one;
    one.Add(&unknown);
    // Uses the same value and mask again; the constructor clears them, and OK then fills in this
    // file's mode.
    RemoteFilePropertiesDialog other(nullptr, &one, &value, &mask, "Properties");
    DialogDriver again;
    again.WaitDialog("Properties")
        .WaitPage(IDD_REMOTE_FILE_PROPERTIES)
        .Check(
            [](DialogDriver& d) {
                EXPECT_EQ(d.Text(IDC_PROP_TYPE), "File");
                EXPECT_FALSE(d.IsVisible(IDC_PROP_ICON));
            },
            "unknown type")
        .Click(IDOK)
        .ExpectClosed();
    EXPECT_EQ(again.Run([&] { return other.DoModal(); }), IDOK);
    EXPECT_TRUE(again.Succeeded()) << again.Report();
    EXPECT_EQ(value, 0600u);
    EXPECT_EQ(mask, 07777u);
}

// One directory: the folder page, two-state boxes only, "Directory" with an icon; no item: no
// sheet at all.
TEST_F(RemoteProperties, OneDirectoryAndNoItem)
{
    LoadFileTypes();
    PromptRouter router;
    FileObject dir = MakeItem("src", 01777, true);
    CPtrArray items;
    items.Add(&dir);
    DWORD value = 0, mask = 0;
    RemoteFilePropertiesDialog sheet(nullptr, &items, &value, &mask, "Properties");
    DialogDriver driver;
    driver.WaitDialog("Properties")
        .WaitPage(IDD_REMOTE_FOLDER_PROPERTIES)
        .Check(
            [](DialogDriver& d) {
                // With one item no bit can be undetermined, so no box needs a third state.
                for (const PermissionBox& box : kPermissionBoxes)
                    EXPECT_EQ(GetWindowLongA(d.Control(box.id), GWL_STYLE) & BS_TYPEMASK, BS_AUTOCHECKBOX) << box.id;
                EXPECT_EQ(d.Text(IDC_PROP_TYPE), "Directory");
                EXPECT_TRUE(d.IsVisible(IDC_PROP_ICON));
                EXPECT_FALSE(d.Text(IDC_PROP_CREATED).empty());
                EXPECT_EQ(d.Text(IDC_PROP_OCTAL), "1777");
                testenv::save_screenshot(d.Dialog(), "properties-folder");
            },
            "folder page")
        .Click(IDOK)
        .ExpectClosed();
    EXPECT_EQ(driver.Run([&] { return sheet.DoModal(); }), IDOK);
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_EQ(value, 01777u);
    EXPECT_EQ(mask, 07777u);

    // Without items DoModal returns IDCANCEL without opening a window, so no driver is needed. The
    // value still held 01777 from the sheet above; it reads 0 because the constructor clears it.
    CPtrArray none;
    RemoteFilePropertiesDialog empty(nullptr, &none, &value, &mask, "Properties");
    EXPECT_EQ(empty.DoModal(), IDCANCEL);
    EXPECT_EQ(value, 0u);
}
