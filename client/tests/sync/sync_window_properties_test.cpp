// The synchronize item properties: the texts of both sides (host, location, 64-bit size, date)
// and the type by the name's last dot, from records the compare operation would hand over, and
// the sheet "Synchronize Item Properties" opened from the window on a compared file.
#include "sync_window_harness.h"

#include "config/mime_type_manager.h"
#include "ftp/fileobject.h"
#include "ftp/ops/connection_session.h"
#include "resource.h"
#include "synchronize_properties.h"
#include "testing/dialog_driver.h"

using namespace synctest;

namespace {

// The caller owns the result. The size is what a listing would report, and may differ from the
// file on disk or from the record's size.
FileObject* Item(const std::string& folder, const char* name, ULONGLONG size)
{
    auto* item = new FileObject;
    item->SetPath(folder.c_str());
    item->SetName(name);
    item->SetSize(size);
    item->lastWriteTime = BaseTime();
    return item;
}

}  // namespace

TEST_F(SyncWindowTest, PropertyTextsOfBothSides)
{
    // These files must exist on disk: the expected "11 bytes" and "3 bytes" appear nowhere in the
    // records, whose local items and sizes are all 0.
    MakeFile(m_local + "\\report.2024.txt", 11, 0);
    MakeFile(m_local + "\\odd.qqqz", 3, 0);
    SessionConfiguration configuration(0);
    configuration.m_name = "Remote";
    configuration.m_hostAddress = "127.0.0.1";
    // The session only supplies the host text and system type; the test never connects it, and the
    // "/srv" paths exist only in the items.
    ConnectionSession session(configuration);
    session.SetSystemType(SystemType::Unix);
    MIMETypeManager* types = m_app->GetMIMETypeManager();
    ASSERT_NE(types, nullptr);
    FileTypeRecord* text = types->FindByExtension("txt");
    // The expected type follows the application's own table, so the test holds whether or not
    // "txt" is registered there.
    const std::string textType = text != nullptr ? static_cast<LPCSTR>(text->m_name) : "File";

    // The cases below keep bare pointers to these items, to the session and to the characters of
    // textType, so all of them must outlive the table.
    std::unique_ptr<FileObject> localReport(Item(m_local, "report.2024.txt", 0));
    std::unique_ptr<FileObject> remoteReport(Item("/srv", "report.2024.txt", 10));
    std::unique_ptr<FileObject> remoteHuge(Item("/srv", "huge.iso", 5ULL << 30));
    std::unique_ptr<FileObject> localOdd(Item(m_local, "odd.qqqz", 0));

    // In the record, a null session marks the local side and a null item a side where the file is
    // absent. A null `type` leaves the type unchecked, and targetDate tells whether a date is
    // expected on the target.
    struct Case
    {
        const char* name;
        CompareItemInfo info;
        const char *sourceSize, *targetSize, *targetHost, *type;
        bool targetDate;
    } cases[] = {
        // Both sides: the record's size (the answer to SIZE) wins over the listed one.
        { "both sides", { 0, nullptr, localReport.get(), 0, &session, remoteReport.get(), 12 }, "11 bytes", "12 bytes",
          "Remote [127.0.0.1]", textType.c_str(), true },
        // Source only: the target shows its host, nothing else.
        { "source only", { 0, nullptr, localReport.get(), 0, &session, nullptr, 0 }, "11 bytes", "",
          "Remote [127.0.0.1]", textType.c_str(), false },
        // Over 4 GiB: the item's own 64-bit size, not the 32-bit record.
        { "over 4 GiB", { 0, &session, remoteHuge.get(), 1234, nullptr, nullptr, 0 }, "5368709120 bytes", "",
          "<local>", nullptr, false },
        { "unknown type", { 0, nullptr, localOdd.get(), 0, &session, nullptr, 0 }, "3 bytes", "", "Remote [127.0.0.1]",
          "File", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh object for each case, so no text left from the one before can satisfy a check.
        SynchronizeItemTexts texts;
        texts.Fill(c.info, FALSE, types);
        EXPECT_EQ(std::string(texts.source.size), c.sourceSize);
        EXPECT_EQ(std::string(texts.target.size), c.targetSize);
        EXPECT_EQ(std::string(texts.target.host), c.targetHost);
        if (c.type != nullptr) {
            EXPECT_EQ(std::string(texts.type), c.type);
        }
        EXPECT_FALSE(texts.source.date.IsEmpty());
        EXPECT_EQ(!texts.target.date.IsEmpty(), c.targetDate);
        // The target has a location exactly when it has an item; a session alone is not enough.
        EXPECT_EQ(texts.target.location.IsEmpty(), c.info.target == nullptr);
    }
    // The extension is the text after the last dot.
    SynchronizeItemTexts texts;
    // With two dots in the name, "txt" is expected and not "2024.txt".
    texts.Fill(cases[0].info, FALSE, types);
    EXPECT_EQ(std::string(texts.name), "report.2024.txt");
    EXPECT_EQ(std::string(texts.extension), "txt");
    EXPECT_EQ(std::string(texts.source.host), "<local>");
    EXPECT_EQ(std::string(texts.source.location), m_local + "\\report.2024.txt");
    EXPECT_EQ(std::string(texts.target.location), "/srv/report.2024.txt");
    SynchronizeItemTexts huge;
    // Index 2 is the "over 4 GiB" row, the one with the session on the source side; keep its place
    // when adding cases.
    huge.Fill(cases[2].info, FALSE, types);
    EXPECT_EQ(std::string(huge.source.host), "Remote [127.0.0.1]");
    EXPECT_EQ(std::string(huge.extension), "iso");

    // The first argument is the item's 64-bit size, the second the record's. A nonzero record size
    // wins, 0 falls back to the item, and from 4 GiB on the item wins: 0x100000000 is the first
    // size that doesn't fit in 32 bits.
    EXPECT_EQ(std::string(SynchronizeSizeText(10, 7)), "7 bytes");
    EXPECT_EQ(std::string(SynchronizeSizeText(10, 0)), "10 bytes");
    EXPECT_EQ(std::string(SynchronizeSizeText(0x100000000ULL, 7)), "4294967296 bytes");
}

// The sheet from the window's Properties command on a file found on both sides.
TEST_F(SyncWindowTest, PropertiesSheetOfACompareRow)
{
    // Different sizes, 11 and 9, show whether a text came from the right side.
    MakeFile(m_local + "\\report.2024.txt", 11, 60);
    MakeFile(m_remote + "\\report.2024.txt", 9, 0);
    SynchronizeFrame* frame = Open(Profile(2));
    ASSERT_NE(frame, nullptr);
    SynchronizeView* view = frame->GetListView();
    const int row = RowNamed(view, "report.2024.txt");
    ASSERT_GE(row, 0) << Describe(frame);
    LVITEMA state = {};
    // LVM_SETITEMSTATE changes just the bits in stateMask, so mask and state carry the same two
    // flags. The row has to be selected before the command is sent.
    state.stateMask = state.state = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageA(view->m_hWnd, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&state));

    testenv::DialogDriver driver;
    std::string source, target, name, host, location;
    // The steps are laid down before Run starts the command, because the SendMessage there does
    // not return until the sheet is closed. The texts are copied out while the sheet is open and
    // compared afterwards.
    driver.WaitDialog("Synchronize Item Properties")
        .WaitPage(IDD_SYNCHRONIZE_PROPERTIES)
        .Check(
            [&](testenv::DialogDriver& d) {
                name = d.Text(IDC_SYNCPROP_NAME);
                source = d.Text(IDC_SYNCPROP_SOURCE_SIZE);
                target = d.Text(IDC_SYNCPROP_TARGET_SIZE);
                host = d.Text(IDC_SYNCPROP_TARGET_HOST);
                location = d.Text(IDC_SYNCPROP_TARGET_PATH);
                testenv::save_screenshot(d.Dialog(), "sync-window-properties");
            },
            "texts")
        .Click(IDOK)
        .ExpectClosed();
    driver.Run([&] {
        frame->SendMessage(WM_COMMAND, ID_SYNC_PROPERTIES, 0);
        return 0;
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_EQ(name, "report.2024.txt");
    EXPECT_EQ(source, "11 bytes");
    EXPECT_EQ(target, "9 bytes");
    EXPECT_EQ(host, "Remote [127.0.0.1]");
    // Only the end of the path is compared, as the part before it depends on where the fixture
    // lives. The size test comes first: with a shorter location the unsigned subtraction would
    // wrap and compare would throw.
    const std::string ending = m_remoteName + "/report.2024.txt";
    EXPECT_TRUE(location.size() > ending.size() && location.compare(location.size() - ending.size(), ending.size(), ending) == 0)
        << location;
}
