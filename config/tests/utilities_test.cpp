// The shared utility functions: masks, paths, folder checks with their questions, labels, the
// clipboard, and the policy and colour-depth values read from redirected registry keys.
#include <gtest/gtest.h>
#include <ole2.h>

#include <string>

#include "config/file_mask.h"
#include "config/path_utils.h"
#include "config/system_utils.h"
#include "config/icon_utils.h"
#include "config/text_utils.h"
#include "config_test_support.h"
#include "testing/files.h"
#include "testing/fixtures.h"

using cfgtest::PredefRedirect;

namespace {

// A fresh folder under the temporary folder, removed afterwards.
class TempFolder
{
public:
    // The process id keeps parallel runs apart, and remove_tree clears what an earlier run with
    // the same id may have left, so the folder starts empty.
    explicit TempFolder(const std::string& name)
    {
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        m_path = std::string(temp) + "cfg-" + std::to_string(GetCurrentProcessId()) + "-" + name;
        testenv::remove_tree(m_path);
        CreateDirectoryA(m_path.c_str(), nullptr);
    }
    ~TempFolder() { testenv::remove_tree(m_path); }
    const std::string& path() const { return m_path; }
    std::string File(const std::string& name) const
    {
        std::string p = m_path + "\\" + name;
        // Opened without sharing, so the handle must be closed before the tested functions can
        // open the file. The folder's destructor removes the file.
        HANDLE h = CreateFileA(p.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        CloseHandle(h);
        return p;
    }

private:
    std::string m_path;
};

// A drive letter with no root on this machine.
std::string MissingDrive()
{
    // Tries Y down to D and returns a form such as "Y:", without a backslash. When all these
    // letters are taken the result is empty, and the tests assert against that because their rows
    // would otherwise be built on an empty path.
    for (char d = 'Y'; d > 'C'; --d) {
        char root[4] = { d, ':', '\\', '\0' };
        if (GetDriveTypeA(root) == DRIVE_NO_ROOT_DIR)
            return std::string(1, d) + ":";
    }
    return "";
}

}  // namespace

TEST(FileMask, MatchesFromTheEnd)
{
    struct Case { const char* mask; const char* name; bool caseMatters; bool match; };
    // Matching runs from the last character back, and a star stops at the first place where the
    // mask character before it fits. "?*x" on "abx": x fits x, the star takes nothing, "?" takes
    // b, and the mask is used up with "a" left over, so there is no match; on "bx" nothing is
    // left. A lone "*" accepts the empty name although "*.txt" refuses ".txt", and "*.*" needs a
    // real dot, unlike in a Windows directory listing.
    const Case cases[] = {
        { "*", "anything", false, true },
        { "*", "", false, true },
        { "*.*", "a.b", false, true },
        { "*.*", "ab", false, false },
        { "?", "a", false, true },
        { "?", "ab", false, false },
        { "readme", "README", false, true },
        { "readme", "README", true, false },
        { "*.txt", "a.txt", false, true },
        { "*.txt", ".txt", false, false },     // a leading star needs a character
        { "*.txt", "a.txt.bak", false, false },
        { "a*", "a", false, true },            // a trailing star may match none
        { "a*", "abc", false, true },
        { "a*", "ba", false, false },
        { "\\*x", "*x", false, true },         // an escaped star is literal
        { "\\*x", "ax", false, false },
        { "A*.TXT", "abc.txt", false, true },
        { "A*.TXT", "abc.txt", true, false },
        { "a?c", "abc", false, true },
        { "a?c", "ac", false, false },
        { "a*c*e", "abcde", false, true },
        { "?*x", "abx", false, false },        // no backtracking: the "?" uses up the mask early
        { "?*x", "bx", false, true },
        { "*?", "", false, false },
        { "ab*?", "ab", false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " vs " + c.name + (c.caseMatters ? " (case)" : ""));
        EXPECT_EQ(MatchFileMask(c.mask, c.name, c.caseMatters), c.match);
    }
}

TEST(Paths, SplitPathAnyLength)
{
    const std::string longFolder = "C:\\" + std::string(300, 'd');
    struct Case { std::string path; std::string folder; std::string name; };
    // The separator between folder and name belongs to neither, except in a root such as "C:\":
    // without it, "C:" would mean the drive's current directory. Slashes stay as written. In the
    // last row the folder has 303 characters and the name 284, both beyond MAX_PATH (260).
    const Case cases[] = {
        { "C:\\a.txt", "C:\\", "a.txt" },  // the one-character directory keeps its "\"
        { "C:\\dir\\sub\\a.b.c", "C:\\dir\\sub", "a.b.c" },
        { "C:a.txt", "C:", "a.txt" },
        { "name.ext", "", "name.ext" },
        { "\\\\server\\share\\f", "\\\\server\\share", "f" },
        { "C:\\dir\\", "C:\\dir", "" },
        { "c:/x/y.z", "c:/x", "y.z" },
        { longFolder + "\\" + std::string(280, 'n') + ".ext", longFolder, std::string(280, 'n') + ".ext" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.substr(0, 60));
        // The outputs start with old text, so a part that the path lacks must be set to empty, not
        // skipped.
        CString folder = "old", name = "old";
        SplitPath(c.path.c_str(), folder, name);
        EXPECT_EQ(std::string(folder), c.folder);
        EXPECT_EQ(std::string(name), c.name);
    }
}

TEST(Paths, DrivesFoldersAndFileDialogPaths)
{
    TempFolder temp("paths");
    const std::string file = temp.File("f.txt");
    const std::string missingDrive = MissingDrive();
    ASSERT_FALSE(missingDrive.empty());

    struct DriveCase { std::string path; bool bare; bool exists; };
    // The first flag tells whether the path is just a letter and a colon, with or without a
    // backslash. The second tells whether that drive is there, and it is false for a longer path
    // such as "c:\windows".
    const DriveCase drives[] = {
        { "C:", true, true },
        { "C:\\", true, true },
        { "c:\\windows", false, false },
        { "C", false, false },
        { missingDrive, true, false },
        { missingDrive + "\\", true, false },
    };
    for (const DriveCase& c : drives) {
        SCOPED_TRACE(c.path);
        // Starts as the opposite of the expected answer, so a call that leaves the output alone
        // fails, also when it returns false.
        bool exists = !c.exists;
        EXPECT_EQ(IsDriveRootPath(c.path.c_str(), exists), c.bare);
        EXPECT_EQ(exists, c.exists);
        EXPECT_EQ(IsDriveRootPath(c.path.c_str()), c.bare && c.exists);
    }

    struct ExistsCase { std::string path; bool wantDirectory; bool exists; };
    const ExistsCase exists[] = {
        { temp.path(), true, true },
        { temp.path() + "\\", true, true },  // one trailing "\" is ignored
        { file, false, true },
        { file, true, false },               // a file is not a directory
        { temp.path() + "\\missing", false, false },
        { "C:", true, true },
        { missingDrive, false, false },
        { "C:\\a:b", false, false },         // a colon past the drive
        { "", false, false },
    };
    for (const ExistsCase& c : exists) {
        SCOPED_TRACE(c.path);
        WIN32_FIND_DATAA fd;
        EXPECT_EQ(PathExists(c.path.c_str(), &fd, c.wantDirectory), c.exists);
    }

    struct DialogCase { std::string path; bool ok; std::string folder; std::string name; };
    // The result tells whether the folder part can be used, not whether the file exists: "new.txt"
    // in an existing folder passes, the same name under "none" fails. Both parts are filled in on
    // failure too. An existing folder is kept whole as the folder, instead of its last level being
    // taken for a name.
    const DialogCase dialogs[] = {
        { "", false, "", "" },
        { "C:", true, "C:\\", "" },
        { missingDrive, false, missingDrive + "\\", "" },
        { temp.path(), true, temp.path(), "" },
        { file, true, temp.path(), "f.txt" },
        { temp.path() + "\\new.txt", true, temp.path(), "new.txt" },
        { temp.path() + "\\none\\new.txt", false, temp.path() + "\\none", "new.txt" },
        { "C:\\new-file-nowhere.txt", true, "C:\\", "new-file-nowhere.txt" },
    };
    for (const DialogCase& c : dialogs) {
        SCOPED_TRACE(c.path);
        CString folder, name;
        EXPECT_EQ(SplitFileDialogPath(c.path.c_str(), folder, name), c.ok);
        EXPECT_EQ(std::string(folder), c.folder);
        EXPECT_EQ(std::string(name), c.name);
    }
}

TEST(Paths, ValidateDirectoryAsksAndCreatesOnlyOnYes)
{
    TempFolder temp("validate");
    const std::string missingDrive = MissingDrive();
    const std::string fresh = temp.path() + "\\fresh";

    struct Case {
        const char* name;
        std::string path;
        std::initializer_list<int> answers;
        bool result;
        std::string after;                     // the path afterwards
        std::vector<std::string> texts;        // the questions and messages, in order
        bool created;
    };
    const std::string notExist = "The directory specified does not exist.\n\nWould you like to create it?";
    // The offer to create appears when the last level alone is missing. A missing parent or a name
    // of 300 letters brings just the error message, without that question.
    const Case cases[] = {
        { "colon past the drive", "C:\\a:b", {}, false, "C:\\a:b", { "Invalid directory specified." }, false },
        { "missing drive", missingDrive, {}, false, missingDrive, { "Invalid drive specified." }, false },
        { "bare drive gets its backslash", "C:", {}, true, "C:\\", {}, false },
        { "existing folder", temp.path(), {}, true, temp.path(), {}, false },
        { "missing folder, No", fresh, { IDNO }, false, fresh, { notExist }, false },
        { "missing folder, Yes", fresh, { IDYES }, true, fresh, { notExist }, true },
        { "missing parent", temp.path() + "\\x\\y", { IDYES }, false, temp.path() + "\\x\\y",
          { "Invalid directory specified." }, false },
        { "a name the file system refuses", temp.path() + "\\" + std::string(300, 'n'), { IDYES }, false,
          temp.path() + "\\" + std::string(300, 'n'), { "Invalid directory specified." }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPrompts prompts(c.answers, IDNO);
        CString path(c.path.c_str());
        EXPECT_EQ(ValidateDirectory(nullptr, path), c.result);
        EXPECT_EQ(std::string(path), c.after);
        // Comparing the count first proves that no extra prompt appeared, and stops the test
        // before the loop would index past the recorded requests.
        ASSERT_EQ(prompts.requests().size(), c.texts.size());
        for (size_t i = 0; i < c.texts.size(); ++i) {
            EXPECT_EQ(std::string(prompts.requests()[i].text), c.texts[i]);
            EXPECT_NE(prompts.requests()[i].type & MB_ICONEXCLAMATION, 0u);
        }
        // In these rows the folder is on disk exactly when the call succeeded: a No or a failed
        // creation leaves nothing behind.
        EXPECT_EQ(PathExists(c.path.c_str(), nullptr, true), c.created || c.result);
        // The row answered with Yes creates this folder, and another row using the same path must
        // find it absent. Where it does not exist the call simply fails.
        RemoveDirectoryA(fresh.c_str());
    }

    // A name without any "\" is offered as its full path first; No keeps it and fails.
    char cwd[MAX_PATH];
    // A relative name is resolved against the current directory, so the test moves into the
    // temporary folder to know which full path the question must quote.
    GetCurrentDirectoryA(sizeof cwd, cwd);
    ASSERT_TRUE(SetCurrentDirectoryA(temp.path().c_str()));
    {
        ScriptedPrompts prompts({ IDNO });
        CString path("sub");
        EXPECT_FALSE(ValidateDirectory(nullptr, path));
        EXPECT_STREQ(path, "sub");
        ASSERT_EQ(prompts.requests().size(), 1u);
        const std::string expected = "The directory 'sub' entered does not specify a full path.\n\nIts equivalent "
                                     "full path is '" + temp.path() + "\\sub'.\n\nWould you like to replace the "
                                     "entry with its full path?";
        EXPECT_EQ(std::string(prompts.requests()[0].text), expected);
    }
    {
        // The first Yes replaces "sub" with its full path, the second agrees to create the folder.
        ScriptedPrompts prompts({ IDYES, IDYES });
        CString path("sub");
        EXPECT_TRUE(ValidateDirectory(nullptr, path));
        EXPECT_EQ(std::string(path), temp.path() + "\\sub");
        EXPECT_TRUE(PathExists(path, nullptr, true));
        EXPECT_EQ(prompts.requests().size(), 2u);
    }
    // Has to happen before temp is destroyed: Windows does not remove a folder that is a process's
    // current directory.
    SetCurrentDirectoryA(cwd);
}

TEST(Text, EscapeReplaceAndCompact)
{
    // Each "&" is doubled on its own, so two become four. A label shows "&&" as one "&", while a
    // single one would underline the next letter.
    EXPECT_STREQ(EscapeAmpersands("a&b&&c"), "a&&b&&&&c");
    EXPECT_STREQ(EscapeAmpersands(""), "");
    CString s("a-b-c");
    ReplaceChar(s, '-', '+');
    EXPECT_STREQ(s, "a+b+c");

    // One unit per character, so the expected texts can be counted.
    auto chars = [](const CString& text) { return text.GetLength(); };
    const std::string longLevel(400, 'L');
    struct Case { std::string path; int width; std::string expected; };
    // "C:\one\...\three\file.txt" has 25 characters and passes at 25, so an exact fit counts. At
    // 20 "three" goes as well and 19 remain; at 16 "one" goes (15), at 13 the drive (12), and at 9
    // the dots. The file name stays whole even where it does not fit. In a network path the server
    // is the last part of the head to stay: "\\srv\...\file.txt" takes exactly 18.
    const Case cases[] = {
        { "C:\\one\\two\\three\\file.txt", 100, "C:\\one\\two\\three\\file.txt" },  // fits
        { "C:\\one\\twotwo\\three\\file.txt", 25, "C:\\one\\...\\three\\file.txt" },
        { "C:\\one\\two\\three\\file.txt", 20, "C:\\one\\...\\file.txt" },
        { "C:\\one\\two\\three\\file.txt", 16, "C:\\...\\file.txt" },
        { "C:\\one\\two\\three\\file.txt", 13, "...\\file.txt" },
        { "C:\\one\\two\\three\\file.txt", 9, "file.txt" },
        { "C:\\one\\two\\three\\file.txt", 3, "file.txt" },  // nothing fits: the last
        { "\\\\srv\\share\\aaaa\\bbbb\\cccc\\file.txt", 30, "\\\\srv\\share\\...\\cccc\\file.txt" },
        { "\\\\srv\\share\\aaaa\\bbbb\\cccc\\file.txt", 18, "\\\\srv\\...\\file.txt" },
        { "C:/one/two/three/file.txt", 20, "C:/one/.../file.txt" },  // slashes given back
        { "C:\\" + longLevel + "\\" + longLevel + "\\f", 30, "C:\\...\\f" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.substr(0, 40) + " in " + std::to_string(c.width));
        EXPECT_EQ(std::string(CompactPathToWidth(c.path.c_str(), c.width, chars)), c.expected);
    }
}

TEST(SystemValues, ClipboardAndRedirectedRegistryKeys)
{
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    EXPECT_FALSE(CopyTextToClipboard(nullptr));
    ASSERT_TRUE(CopyTextToClipboard("copied text & more"));
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The handle belongs to the clipboard: it is locked for reading and unlocked again, but must
    // not be freed here.
    HANDLE data = GetClipboardData(CF_TEXT);
    ASSERT_NE(data, nullptr);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(data)), "copied text & more");
    GlobalUnlock(data);
    CloseClipboard();
    // Has to precede OleUninitialize: it leaves the data itself on the clipboard, so that the text
    // no longer depends on an object of this process.
    OleFlushClipboard();
    OleUninitialize();

    {
        PredefRedirect machine(HKEY_LOCAL_MACHINE, "hklm");
        ASSERT_TRUE(machine.ok());
        DWORD value = 7;
        EXPECT_FALSE(ReadMachineGlobalDword("Disable Passwords", value));
        EXPECT_EQ(value, 7u);
        machine.SetDword("Software\\Ostrand Works\\Quillon\\Global", "Disable Passwords", 1);
        machine.SetString("Software\\Ostrand Works\\Quillon\\Global", "Text", "1");
        EXPECT_TRUE(ReadMachineGlobalDword("Disable Passwords", value));
        EXPECT_EQ(value, 1u);
        EXPECT_FALSE(ReadMachineGlobalDword("Text", value));  // two bytes, not a 32-bit value
    }
    // The redirection ended with the block above, so this reads the machine's own key. The check
    // presumes that the value is not set there.
    DWORD value = 0;
    EXPECT_FALSE(ReadMachineGlobalDword("Disable Passwords", value)) << "the redirection was not undone";

    // The shell's icon depth: only a number of 16 to 32 asks the display.
    DEVMODEA mode = {};
    mode.dmSize = sizeof mode;
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode));
    // The answer depends on the display the test runs on, so it is worked out here instead of
    // being fixed in the table.
    const int display = mode.dmBitsPerPel >= 16 ? ILC_COLOR16 : ILC_COLOR4;
    struct Case { const char* name; const char* value; DWORD type; int expected; };
    // 8 and 33 lie just outside the accepted range or below it. The DWORD row stores 16, which
    // would be accepted as text, so it is the type alone that turns it down.
    const Case cases[] = {
        { "missing", nullptr, REG_SZ, ILC_COLOR4 },
        { "16", "16", REG_SZ, display },
        { "32", "32", REG_SZ, display },
        { "8", "8", REG_SZ, ILC_COLOR4 },
        { "33", "33", REG_SZ, ILC_COLOR4 },
        { "letters", "abc", REG_SZ, ILC_COLOR4 },
        { "a DWORD", "", REG_DWORD, ILC_COLOR4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PredefRedirect user(HKEY_CURRENT_USER, std::string("hkcu-") + c.name);
        ASSERT_TRUE(user.ok());
        if (c.type == REG_DWORD)
            user.SetDword("Control Panel\\Desktop\\WindowMetrics", "Shell Icon BPP", 16);
        else if (c.value != nullptr)
            user.SetString("Control Panel\\Desktop\\WindowMetrics", "Shell Icon BPP", c.value);
        bool known = false;
        EXPECT_EQ(GetShellIconBitsPerPixel(known), c.expected);
    }
}

namespace {

// The colour at the middle of an icon drawn at size x size on white.
COLORREF MiddleColour(HICON icon, int size)
{
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen, not from dc: a new memory DC holds a monochrome bitmap, and a bitmap
    // compatible with that would lose the colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, size, size);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all = { 0, 0, size, size };
    // White shows through where the icon is transparent, so a blank icon cannot pass for a red or
    // a blue one.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
    const COLORREF colour = GetPixel(dc, size / 2, size / 2);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return colour;
}

int IconWidth(HICON icon)
{
    // GetIconInfo hands out bitmaps that the caller must delete, or each call leaks them. The
    // width is taken from the mask, which is there even for a black and white icon without a
    // colour bitmap. A result of 0 means failure.
    ICONINFO info = {};
    if (!GetIconInfo(icon, &info))
        return 0;
    BITMAP bm = {};
    GetObjectA(info.hbmMask, sizeof bm, &bm);
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return bm.bmWidth;
}

}  // namespace

// An icon file of one icon in two images, 32 and 16 pixels at 32 bits, each one colour.
static std::string IconFileBytes(COLORREF large, COLORREF small)
{
    std::string bytes;
    // Icon files store the low byte first: put16(32) appends 20 00 in hexadecimal, and put32
    // writes its low half before its high half.
    auto put16 = [&](int v) { bytes += char(v & 0xFF); bytes += char((v >> 8) & 0xFF); };
    auto put32 = [&](DWORD v) { put16(int(v & 0xFFFF)); put16(int(v >> 16)); };
    const int sizes[2] = { 32, 16 };
    const COLORREF colours[2] = { large, small };
    auto imageBytes = [](int size) { return 40 + size * size * 4 + size * 4; };  // mask rows of 4 bytes
    put16(0);
    put16(1);
    put16(2);
    // The header takes 6 bytes and each directory entry 16, so the first image starts at 38. It
    // has 40 + 4096 + 128 = 4264 bytes, which puts the second at 4302. The offsets are written
    // before the images, so imageBytes must agree with what the second loop appends.
    DWORD offset = 6 + 2 * 16;
    for (int size : sizes) {
        bytes += char(size);
        bytes += char(size);
        bytes += char(0);
        bytes += char(0);
        put16(1);
        put16(32);
        put32(DWORD(imageBytes(size)));
        put32(offset);
        offset += DWORD(imageBytes(size));
    }
    for (int i = 0; i < 2; ++i) {
        const int size = sizes[i];
        put32(40);
        put32(DWORD(size));
        // The height is doubled because an icon image counts its colour rows and its mask rows
        // together: 64 for the image of 32 pixels.
        put32(DWORD(size * 2));
        put16(1);
        put16(32);
        for (int k = 0; k < 6; ++k)
            put32(0);
        for (int p = 0; p < size * size; ++p) {
            // Pixels are stored as blue, green, red, alpha, while a COLORREF has red in its lowest
            // byte, so the parts are written one by one. Alpha 0xFF makes the pixel opaque.
            bytes += char(GetBValue(colours[i]));
            bytes += char(GetGValue(colours[i]));
            bytes += char(GetRValue(colours[i]));
            bytes += char(0xFF);
        }
        // A zero mask bit keeps the pixel opaque. Mask rows are padded to 4 bytes: 16 pixels need
        // 2 bytes and still take 4.
        bytes += std::string(size_t(size) * 4, '\0');
    }
    return bytes;
}

// An icon file (".ico") gives its two images at index 0; it holds nothing at other indexes.
TEST(Icons, IconFileGivesItsImages)
{
    const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
    char temp[MAX_PATH];
    ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
    const std::string path = std::string(temp) + "quillon-icon-" + std::to_string(GetCurrentProcessId()) + ".ico";
    const std::string bytes = IconFileBytes(blue, red);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    // The file was opened without sharing, so it must be closed before ExtractIconPair can read
    // it.
    CloseHandle(file);

    HICON large = nullptr, small = nullptr;
    ASSERT_TRUE(ExtractIconPair(path.c_str(), 0, large, small, 32));
    ASSERT_NE(large, nullptr);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(IconWidth(large), 32);
    EXPECT_EQ(IconWidth(small), 16);
    EXPECT_EQ(MiddleColour(large, 32), blue);
    EXPECT_EQ(MiddleColour(small, 16), red);
    DestroyIcon(large);
    DestroyIcon(small);
    // Both icons were destroyed above. The failing call must set large to null, or the caller
    // would be left with a dead handle.
    EXPECT_FALSE(ExtractIconPair(path.c_str(), 1, large, small, 32));
    EXPECT_EQ(large, nullptr);
    EXPECT_FALSE(ExtractIconPair((path + ".missing").c_str(), 0, large, small, 32));
    DeleteFileA(path.c_str());
}

TEST(Icons, GroupsOfOurIconLibrary)
{
    const std::string dll = testenv::bin_dir() + "\\cfg_test_icons.dll";
    ASSERT_NE(GetFileAttributesA(dll.c_str()), INVALID_FILE_ATTRIBUTES) << dll;
    // Named groups come first, then numeric ids in order.
    EXPECT_EQ(FindIconGroupIndex(dll.c_str(), 10), 1);
    EXPECT_EQ(FindIconGroupIndex(dll.c_str(), 20), 2);
    EXPECT_EQ(FindIconGroupIndex(dll.c_str(), 30), 3);
    EXPECT_EQ(FindIconGroupIndex(dll.c_str(), 99), -1);
    EXPECT_EQ(FindIconGroupIndex((dll + ".missing").c_str(), 10), -1);

    const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
    struct Case { const char* name; int index; int maxBpp; bool ok; COLORREF large; COLORREF small; };
    // An index of 0 or more is a group's position, a negative one is its id with a minus sign: 1
    // and -10 name the same group. The deepest image within maxBpp wins, so that group gives blue
    // at a limit of 8 and red at 4. The named group and the ids 10, 20 and 30 take positions 0 to
    // 3, which puts 4 past the end.
    const Case cases[] = {
        { "deepest at most 8 bits", 1, 8, true, blue, blue },
        { "deepest at most 4 bits", 1, 4, true, red, red },
        { "by group id", -10, 32, true, blue, blue },
        { "16 pixels only: stretched", -20, 8, true, blue, blue },
        { "32 pixels only: shrunk", -30, 8, true, red, red },
        { "nothing at 1 bit", 1, 1, false, 0, 0 },
        { "16 pixels at 8 bits, limit 4", -20, 4, false, 0, 0 },
        { "position past the end", 4, 8, false, 0, 0 },
        { "unknown id", -99, 8, false, 0, 0 },
        { "a named group by position", 0, 8, true, red, red },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HICON large = nullptr, small = nullptr;
        EXPECT_EQ(ExtractIconPair(dll.c_str(), c.index, large, small, c.maxBpp), c.ok);
        if (!c.ok) {
            EXPECT_EQ(large, nullptr);
            EXPECT_EQ(small, nullptr);
            continue;
        }
        ASSERT_NE(large, nullptr);
        ASSERT_NE(small, nullptr);
        // Both sizes are required even where the group holds one of them: for -20 the large icon
        // is made from the 16 pixel image, for -30 the small one from the 32 pixel image.
        EXPECT_EQ(IconWidth(large), 32);
        EXPECT_EQ(IconWidth(small), 16);
        EXPECT_EQ(MiddleColour(large, 32), c.large);
        EXPECT_EQ(MiddleColour(small, 16), c.small);
        DestroyIcon(large);
        DestroyIcon(small);
    }
}
