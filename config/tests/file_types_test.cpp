// The file-type table over a fixture HKEY_CLASSES_ROOT (redirected) and the real profile under a
// throw-away company key: seeding on the first run, merging, saving and loading, the text
// functions and the icons.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "client/client_app.h"
#include "config/mime_type_manager.h"
#include "config_test_support.h"

namespace {

// An icon drawn on white at its size, pixel by pixel (nothing for no icon).
std::vector<DWORD> IconPixels(HICON icon, int size)
{
    std::vector<DWORD> pixels;
    if (icon == nullptr)
        return pixels;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = size;
    // The negative height makes the bitmap top-down, so the first pixel is the top left one.
    info.bmiHeader.biHeight = -size;
    info.bmiHeader.biPlanes = 1;
    // With 32 bits a pixel is exactly one DWORD and rows need no padding, so size * size values
    // are the whole picture: 256 for a 16 pixel icon.
    info.bmiHeader.biBitCount = 32;
    void *bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all = {0, 0, size, size};
    // Transparent parts of an icon leave the ground as it was, so icons to be compared need the
    // same ground.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
    // GDI may hold drawing back in a batch; the bits can be read directly only after a flush.
    GdiFlush();
    const DWORD *p = static_cast<const DWORD *>(bits);
    pixels.assign(p, p + size * size);
    // A bitmap cannot be deleted while it is selected into a device context. Its bits go with it,
    // which is why the pixels were copied before.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return pixels;
}

}  // namespace

using cfgtest::PredefRedirect;
using cfgtest::ProfileTest;

namespace {

// Plants a small, fixed HKEY_CLASSES_ROOT, so results do not depend on the associations of the
// machine. The extensions stand for different seeding rules, and the expected table of the
// first-run test mirrors them: a change here needs a change there.
class FileTypesTest : public ProfileTest
{
protected:
    void SetUp() override
    {
        // The base comes first because it fills m_company, which becomes part of the fixture key's
        // name.
        ProfileTest::SetUp();
        m_classes = std::make_unique<PredefRedirect>(HKEY_CLASSES_ROOT, "hkcr-" + m_company);
        ASSERT_TRUE(m_classes->ok());
        PredefRedirect& c = *m_classes;
        c.SetString(".exe", nullptr, "exefile");
        c.SetString("exefile", nullptr, "Application");
        c.SetString("exefile\\DefaultIcon", nullptr, "%1");
        c.SetString("exefile\\shell\\open\\command", nullptr, "\"%1\" %*");
        c.SetString(".ico", nullptr, "icofile");
        c.SetString("icofile", nullptr, "Icon");
        c.SetString(".txt", nullptr, "txtfile");
        c.SetString(".txt", "Content Type", "text/plain");
        c.SetString("txtfile", nullptr, "Text Document");
        // This is a plain REG_SZ value, yet %WINDIR% is expected to be expanded and "%1" to be
        // kept.
        c.SetString("txtfile\\shell\\open\\command", nullptr, "%WINDIR%\\notepad.exe %1");
        c.SetString(".dll", nullptr, "dllfile");
        c.SetString("dllfile", nullptr, "Application Extension");
        c.SetString(".bmp", nullptr, "Paint.Picture");
        c.SetString("Paint.Picture", nullptr, "Bitmap Image");
        // The text after the comma is the icon index, so the expected result is the path of x.dll
        // and the number 5.
        c.SetString("Paint.Picture\\DefaultIcon", nullptr, "%WINDIR%\\x.dll,5", REG_EXPAND_SZ);
        c.SetString(".ocx", nullptr, "CLSID\\{00000000-0000-0000-0000-000000000001}");
        // No class is named, so the type gets its name from the extension, "XYZ File", and its
        // transfer type from the content type.
        c.SetString(".xyz", "Content Type", "application/x-xyz");
        c.SetString(".aaa", nullptr, "aaafile");
        c.SetString(".aaa", "Content Type", "text/plain");
        c.SetString("aaafile", nullptr, "Shared Document");
        c.SetString(".bbb", nullptr, "bbbfile");
        c.SetString(".bbb", "Content Type", "application/octet-stream");
        // This description differs from that of "aaafile" only by case, so both extensions end up
        // in one type, spelled as it was met first.
        c.SetString("bbbfile", nullptr, "shared document");
        c.SetString(".sla", nullptr, "slafile");
        c.SetString("slafile", nullptr, "Back\\Slash");
        c.SetString(".q", nullptr, "qfile");
        // There is no description for "qfile", so the class name itself becomes the type's name.
        c.SetString("qfile\\shell\\open\\command", nullptr, "\"C:\\Program Files\\Q\\q.exe\" \"%1\"");
        // The quotes belong to the path alone: the expected path has none, and the index -3 keeps
        // its sign.
        c.SetString("qfile\\DefaultIcon", nullptr, "\"C:\\Program Files\\Q\\q.exe\",-3");
        c.SetString("Directory\\DefaultIcon", nullptr, "%WINDIR%\\missing-icons.dll,3");
    }
    void TearDown() override
    {
        // HKEY_CLASSES_ROOT is restored before the base destroys the application, the reverse of
        // the order in SetUp.
        m_classes.reset();
        ProfileTest::TearDown();
    }

    std::string Windir() const
    {
        char windir[MAX_PATH];
        GetEnvironmentVariableA("WINDIR", windir, sizeof windir);
        return windir;
    }

    std::unique_ptr<PredefRedirect> m_classes;
};

std::vector<std::string> Names(const MIMETypeManager& m)
{
    std::vector<std::string> names;
    for (int i = 0; i < m.GetCount(); ++i)
        names.push_back(std::string(m.GetAt(i)->m_name));
    return names;
}

std::string Extensions(const FileTypeRecord* r)
{
    // No extension list reads "(none)", so a missing record fails the comparison instead of being
    // dereferenced.
    return r != nullptr ? std::string(r->JoinExtensions()) : "(none)";
}

}  // namespace

TEST_F(FileTypesTest, FirstRunSeedsFromTheShellAndSaveLoadKeepsTheTable)
{
    MIMETypeManager types;
    // The profile has no "File Types" section yet, so the table comes from the fixture classes.
    ASSERT_TRUE(types.Load());
    const std::vector<std::string> names = Names(types);
    ASSERT_GE(names.size(), 3u);
    // Only these three positions are fixed; the types after them are looked up by name.
    EXPECT_EQ(names[0], "Application");
    EXPECT_EQ(names[1], "Icon");
    EXPECT_EQ(names[2], "Text Document");
    EXPECT_EQ(types.m_executableTypeIndex, 0);
    EXPECT_EQ(types.m_iconTypeIndex, 1);

    // In these rows transfer is 1 for text/plain and 2 for other content types. Without a content
    // type it is 0, except for "exe" and "ico", which get 2.
    struct Expect { const char* name; const char* extensions; int transfer; int open; const char* icon; int index;
                    const char* application; };
    const std::string windir = Windir();
    // The strings have to outlive the array below, which holds only their c_str() pointers.
    const std::string notepad = windir + "\\notepad.exe %1";
    const std::string xdll = windir + "\\x.dll";
    const Expect expected[] = {
        { "Application", "exe", 2, 1, "%1", 0, "\"%1\" %*" },
        { "Icon", "ico", 2, 2, "", 0, "" },
        { "Text Document", "txt", 1, 1, "", 0, notepad.c_str() },
        { "Application Extension", "dll", 0, 1, "", 0, "" },
        { "Bitmap Image", "bmp", 0, 1, xdll.c_str(), 5, "" },
        { "XYZ File", "xyz", 2, 1, "", 0, "" },                   // no description
        { "Shared Document", "aaa|bbb", 2, 1, "", 0, "" },        // merged; the binary one wins
        { "Back_Slash", "sla", 0, 1, "", 0, "" },                 // "\" cannot be in a key name
        { "qfile", "q", 0, 1, "C:\\Program Files\\Q\\q.exe", -3, "\"C:\\Program Files\\Q\\q.exe\" \"%1\"" },
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.name);
        const int index = types.FindByName(e.name, TRUE);
        ASSERT_GE(index, 0);
        const FileTypeRecord* r = types.GetAt(index);
        EXPECT_EQ(Extensions(r), e.extensions);
        EXPECT_EQ(r->m_transferType.m_value, e.transfer);
        EXPECT_EQ(r->m_remoteOpenAction.m_value, e.open);
        EXPECT_STREQ(r->m_defaultIconPath.m_value, e.icon);
        EXPECT_EQ(r->m_defaultIconIndex.m_value, e.index);
        EXPECT_STREQ(r->m_application.m_value, e.application);
    }
    EXPECT_EQ(types.FindByExtension("ocx"), nullptr);  // a CLSID reference is not a type
    // Extensions are found without regard to case, and the result is the table's own record, so
    // the pointers can be compared.
    EXPECT_EQ(types.FindByExtension("TXT"), types.GetAt(2));
    // The second argument asks for an exact match of case: the same text finds index 2 with FALSE
    // and nothing with TRUE.
    EXPECT_EQ(types.FindByName("text document", FALSE), 2);
    EXPECT_EQ(types.FindByName("text document", TRUE), -1);

    // The first Save creates the section and writes every record.
    ASSERT_TRUE(types.Save());
    // Equal counts show that each type has a key of its own and that no two types shared one.
    EXPECT_EQ(SubkeyNames("File Types").size(), names.size());
    std::string stored;
    ASSERT_TRUE(GetString("File Types\\Shared Document", "Extensions", stored));
    EXPECT_EQ(stored, "aaa|bbb");

    // The section exists now, so this manager is filled from the profile rather than from the
    // fixture classes.
    MIMETypeManager reloaded;
    ASSERT_TRUE(reloaded.Load());
    ASSERT_EQ(reloaded.GetCount(), types.GetCount());
    for (int i = 0; i < types.GetCount(); ++i) {
        const FileTypeRecord* a = types.GetAt(i);
        // Loading may give another order than seeding, so records are paired by name and not by
        // position.
        const int j = reloaded.FindByName(a->m_name, TRUE);
        ASSERT_GE(j, 0) << a->m_name;
        const FileTypeRecord* b = reloaded.GetAt(j);
        EXPECT_EQ(Extensions(a), Extensions(b)) << a->m_name;
        EXPECT_EQ(a->m_transferType.m_value, b->m_transferType.m_value) << a->m_name;
        EXPECT_EQ(a->m_remoteOpenAction.m_value, b->m_remoteOpenAction.m_value) << a->m_name;
        EXPECT_STREQ(a->m_defaultIconPath.m_value, b->m_defaultIconPath.m_value);
        EXPECT_STREQ(a->m_application.m_value, b->m_application.m_value);
    }
    // For the same reason the two special indexes are checked by the names they lead to, not
    // against 0 and 1.
    EXPECT_STREQ(reloaded.GetAt(reloaded.m_executableTypeIndex)->m_name, "Application");
    EXPECT_STREQ(reloaded.GetAt(reloaded.m_iconTypeIndex)->m_name, "Icon");
}

TEST_F(FileTypesTest, RenamesAndCaseOnlyKeysAreRewrittenOnSave)
{
    MIMETypeManager types;
    ASSERT_TRUE(types.Load());
    // This first Save puts a "Bitmap Image" key into the registry, so the rename has an old key
    // for the second Save to remove.
    ASSERT_TRUE(types.Save());
    const int bmp = types.FindByName("Bitmap Image", TRUE);
    ASSERT_TRUE(types.Rename(bmp, "Picture"));
    // A key whose name differs from a type's only by case, and one of no type at all.
    SetString("File Types\\TEXT DOCUMENT", "Extensions", "stale");
    SetString("File Types\\Orphan", "Extensions", "orp");
    ASSERT_TRUE(types.Save());
    std::vector<std::string> keys = SubkeyNames("File Types");
    // std::count compares with case, so the expected single "Text Document" also proves its
    // spelling.
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "Bitmap Image"), 0);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "Orphan"), 0);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "Picture"), 1);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "Text Document"), 1);
    std::string stored;
    // Registry key names ignore case, so "stale" went into the value the first Save had written;
    // finding "txt" shows that the second Save wrote it again.
    ASSERT_TRUE(GetString("File Types\\Text Document", "Extensions", stored));
    EXPECT_EQ(stored, "txt");
}

TEST_F(FileTypesTest, NamesAndExtensionsThatCannotBeStoredAreRefused)
{
    MIMETypeManager types;
    ASSERT_TRUE(types.Load());
    // A rename leaves the record where it is, so this index serves until the type is removed near
    // the end.
    const int txt = types.FindByName("Text Document", TRUE);
    struct NameCase { const char* name; BOOL renamed; };
    // The rows work on one record in turn. A refused name leaves it unchanged, and the last row's
    // name is the one found after the loop.
    const NameCase names[] = {
        { "Text Document", TRUE },     // the same name
        { "", FALSE },
        { "a\\b", FALSE },
        { "icon", FALSE },             // another type's, without regard to case
        { "Plain Text", TRUE },
    };
    for (const NameCase& c : names) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(types.Rename(txt, c.name), c.renamed);
    }
    EXPECT_STREQ(types.GetAt(txt)->m_name, "Plain Text");
    EXPECT_EQ(types.AddByName(""), -1);
    EXPECT_EQ(types.AddByName("x\\y"), -1);
    // The name is trimmed and compared without regard to case, so this finds the type just renamed
    // and returns its index instead of adding another.
    EXPECT_EQ(types.AddByName("  plain text "), txt);
    // A record built outside the table meets the same rule for names when it is merged.
    FileTypeRecord bad;
    bad.SetName("bad\\name");
    EXPECT_EQ(types.Merge(bad), -1);

    struct ExtCase { const char* extension; BOOL added; };
    // "LOG" is refused because "log" was added one row earlier, and "exe" because it belongs to
    // another type. "|" separates the extensions in the stored text, so it cannot be part of one.
    const ExtCase extensions[] = {
        { "log", TRUE }, { "LOG", FALSE }, { "exe", FALSE }, { "", FALSE }, { "a|b", FALSE },
        { "a\\b", FALSE }, { "a/b", FALSE }, { "a b", FALSE }, { "a\tb", FALSE }, { "md", TRUE },
    };
    for (const ExtCase& c : extensions) {
        SCOPED_TRACE(c.extension);
        EXPECT_EQ(types.AddExtension(txt, c.extension), c.added);
    }
    EXPECT_EQ(Extensions(types.GetAt(txt)), "txt|log|md");
    // GetCount() is one past the last index, the nearest value that must be refused.
    EXPECT_FALSE(types.AddExtension(types.GetCount(), "zzz"));
    EXPECT_TRUE(types.RemoveExtension("LOG"));
    // The first call already took "log" out, so there is nothing left to remove.
    EXPECT_FALSE(types.RemoveExtension("log"));
    EXPECT_EQ(Extensions(types.GetAt(txt)), "txt|md");
    EXPECT_EQ(types.FindByExtension("log"), nullptr);
    const int before = types.GetCount();
    // The extensions go with the type, so "md" finds nothing afterwards, and txt no longer stands
    // for this type.
    ASSERT_TRUE(types.RemoveAt(txt));
    EXPECT_EQ(types.GetCount(), before - 1);
    EXPECT_EQ(types.FindByExtension("md"), nullptr);
    EXPECT_FALSE(types.SetTransferType(-1, 1));
}

TEST_F(FileTypesTest, ExtensionsTextFromTheProfile)
{
    struct Case { const char* stored; const char* extensions; };
    // The text is cut at "|", the pieces are trimmed and empty ones are dropped: "  a | b |" gives
    // "a", "b" and an empty third piece, so "a|b" remains.
    const Case cases[] = {
        { "a|b", "a|b" },
        { "  a | b |", "a|b" },
        { "|a||b", "a|b" },
        { "", "" },
        { " | ", "" },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Each case has a key of its own, Type0 to Type4, so no stored text carries over to the
        // next.
        const std::string name = "Type" + std::to_string(n++);
        SetString("File Types\\" + name, "Extensions", c.stored);
        FileTypeRecord record;
        record.Load(name.c_str());
        EXPECT_EQ(Extensions(&record), c.extensions);
        // Seeding leaves 0 for most types without a content type, whereas a stored type without
        // the value loads as 2.
        EXPECT_EQ(record.m_transferType.m_value, 2);  // the default of a saved type
        EXPECT_TRUE(record.m_persistent);
    }
}

TEST(FileTypeText, ProgramPathAndPercentVariables)
{
    struct PathCase { const char* command; BOOL ok; const char* program; };
    // A quoted program runs to the closing quote or to the end of the text. An unquoted one ends
    // after the first ".exe" in any case, so "run.exe.bak x" gives "run.exe"; with no ".exe" the
    // call fails.
    const PathCase paths[] = {
        { "  \"C:\\Program Files\\x.exe\" /a %1 ", TRUE, "C:\\Program Files\\x.exe" },
        { "\"C:\\no closing quote", TRUE, "C:\\no closing quote" },
        { "c:\\windows\\notepad.EXE %1", TRUE, "c:\\windows\\notepad.EXE" },
        { "c:\\tools\\run.exe.bak x", TRUE, "c:\\tools\\run.exe" },
        { "rundll32 shell32.dll", FALSE, "" },
        { "   ", FALSE, "" },
    };
    for (const PathCase& c : paths) {
        SCOPED_TRACE(c.command);
        // The old text shows that a failed call empties the result instead of leaving it alone.
        CString program = "old";
        EXPECT_EQ(MIMETypeManager::ExtractProgramPath(c.command, program), c.ok);
        EXPECT_STREQ(program, c.program);
    }

    SetEnvironmentVariableA("CFG_SHORT", "short");
    // The lengths lie on either side of the limit: 259 characters are expanded, while 260 vanish
    // and leave "[]".
    const std::string v259(259, 'v'), v260(260, 'v');
    SetEnvironmentVariableA("CFG_259", v259.c_str());
    SetEnvironmentVariableA("CFG_260", v260.c_str());
    // A null value deletes the variable, so the name is unknown even if the test was started with
    // it set.
    SetEnvironmentVariableA("CFG_UNKNOWN", nullptr);
    struct ExpandCase { const char* text; std::string expanded; };
    // Only a name between two percent signs that exists in the environment is replaced. "%1",
    // "100%" and unknown names keep their signs.
    const ExpandCase expands[] = {
        { "plain", "plain" },
        { "%1", "%1" },
        { "a %1 b", "a %1 b" },
        { "%CFG_SHORT%\\x.dll", "short\\x.dll" },
        { "x%CFG_SHORT%y%CFG_SHORT%z", "xshortyshortz" },
        { "%CFG_UNKNOWN%\\a", "%CFG_UNKNOWN%\\a" },
        { "%CFG_259%", v259 },
        { "[%CFG_260%]", "[]" },  // overlong values are dropped
        { "%CFG_SHORT% %1", "short %1" },
        { "100%", "100%" },
    };
    for (const ExpandCase& c : expands) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(std::string(MIMETypeManager::ExpandPercentVariables(c.text)), c.expanded);
    }
}

TEST_F(FileTypesTest, IconsOfTypesAndStandardKinds)
{
    MIMETypeManager types;
    ASSERT_TRUE(types.Load());
    HICON large = nullptr, small = nullptr;
    ASSERT_TRUE(types.GetIcons(types.m_executableTypeIndex, large, small, 8));
    // LoadIconA hands out one shared handle for a resource, so comparing handles is enough here,
    // and these handles are not destroyed.
    const HICON program = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(151));
    EXPECT_EQ(large, program);
    EXPECT_EQ(small, program);
    EXPECT_FALSE(types.GetIcons(types.GetCount(), large, small, 8));

    // Without an "exe" association no other type takes the program's icon.
    RegDeleteKeyA(m_classes->key(), ".exe");
    MIMETypeManager noExe;
    // The reset reads the classes again and so notices the missing ".exe". No type comes before
    // "Icon" then, which moves to index 0.
    ASSERT_TRUE(noExe.ResetToDefaults());
    EXPECT_EQ(noExe.m_executableTypeIndex, -1);
    EXPECT_STREQ(noExe.GetAt(0)->m_name, "Icon");
    if (noExe.GetIcons(0, large, small, 8)) {
        EXPECT_NE(large, program);
        DestroyIcon(large);
        // One handle may serve as both icons, and it may be destroyed only once.
        if (small != large)
            DestroyIcon(small);
    }

    // With the fixture's "Directory" (its icon file is missing: resources 143 and 142) and
    // without it (what the shell shows for a folder, closed and open: a fixed index into the
    // shell library is a document picture under Wine).
    for (bool withDirectory : { true, false }) {
        // The order of the two passes matters: the second deletes the "Directory" class and
        // nothing puts it back.
        SCOPED_TRACE(withDirectory ? "Directory class" : "no Directory class");
        if (!withDirectory) {
            RegDeleteTreeA(m_classes->key(), "Directory");
            RegDeleteKeyA(m_classes->key(), "Directory");
        }
        // The loop goes one step beyond the valid kinds 0 to 13 at each end.
        for (int kind = -1; kind <= 14; ++kind) {
            SCOPED_TRACE(kind);
            const bool valid = kind >= 0 && kind <= 13;
            EXPECT_EQ(types.GetStandardIcons(kind, large, small, 8), valid ? TRUE : FALSE);
            // Both handles have to be null after a refusal. Otherwise those of the previous round,
            // already destroyed, would be destroyed again below.
            EXPECT_EQ(large != nullptr, valid);
            EXPECT_EQ(small != nullptr, valid);
            // Kinds 7 and 8 are the closed and the open folder; they are compared with the shell's
            // own only once the class can no longer supply an icon.
            if (!withDirectory && (kind == 7 || kind == 8) && large != nullptr) {
                SHFILEINFOA shell = {};
                const UINT open = kind == 8 ? SHGFI_OPENICON : 0;
                // SHGFI_USEFILEATTRIBUTES makes the shell go by the attribute alone, so no folder
                // of that name has to exist.
                ASSERT_NE(SHGetFileInfoA("folder", FILE_ATTRIBUTE_DIRECTORY, &shell, sizeof(shell),
                                         SHGFI_ICON | SHGFI_USEFILEATTRIBUTES | SHGFI_SMALLICON | open), 0u);
                // The two icons have different handles even when they look alike, so their pixels
                // are compared.
                EXPECT_EQ(IconPixels(small, 16), IconPixels(shell.hIcon, 16)) << "not the shell's folder";
                // The icon from SHGetFileInfoA belongs to the caller and has to be destroyed here.
                DestroyIcon(shell.hIcon);
            }
            if (large != nullptr)
                DestroyIcon(large);
            if (small != nullptr && small != large)
                DestroyIcon(small);
        }
    }
}
