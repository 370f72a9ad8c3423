// CFile: open modes, round trips, seeking, lengths, failures and injected faults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core.h"

namespace {

// A fresh folder under the temporary folder, removed with its files afterwards.
class TempFolder
{
public:
    // The process id in the name keeps test runs in parallel processes apart. Tests in one process
    // share the same path one after another, so each relies on the previous destructor having
    // emptied it. GetTempPathA ends its result with a backslash, so none is added here.
    TempFolder()
    {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        m_path = std::string(temp) + "fwdata_file_" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(m_path.c_str(), nullptr);
    }
    // RemoveDirectoryA fails on a folder that still has entries, so the files go first. A file
    // still open without delete sharing would survive, which is why tests declare their TempFolder
    // before their CFile objects: locals are destroyed in reverse order.
    ~TempFolder()
    {
        WIN32_FIND_DATAA fd;
        HANDLE h = FindFirstFileA((m_path + "\\*").c_str(), &fd);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                // The search also yields "." and "..", on which DeleteFileA just fails.
                DeleteFileA((m_path + "\\" + fd.cFileName).c_str());
            } while (FindNextFileA(h, &fd));
            // An open search handle keeps the folder in use, so it must be closed before the
            // folder is removed.
            FindClose(h);
        }
        RemoveDirectoryA(m_path.c_str());
    }
    std::string file(const char* name) const { return m_path + "\\" + name; }

private:
    std::string m_path;
};

// Failure to open comes back as the text "<cannot open>", so a caller can check contents and
// absence with the same string comparison. An empty file gives "".
std::string read_all(const std::string& path)
{
    CFile f;
    if (!f.Open(path.c_str(), CFile::modeRead | CFile::shareDenyNone))
        return "<cannot open>";
    std::string out(static_cast<size_t>(f.GetLength()), '\0');
    UINT got = f.Read(out.data(), static_cast<UINT>(out.size()));
    // Cuts the buffer to the bytes really read, so a short read leaves no trailing zeros in the
    // result.
    out.resize(got);
    return out;
}

// Catches the CFileException* that run throws; its cause, or -1 when nothing was thrown.
template <class F>
int thrown_cause(F run, LONG* osError = nullptr)
{
    try {
        run();
    } catch (CFileException* e) {
        // The values are copied out first because the exception object must not be touched after
        // Delete. When nothing is thrown, osError keeps the caller's value.
        int cause = e->m_cause;
        if (osError != nullptr)
            *osError = e->m_lOsError;
        e->Delete();
        return cause;
    }
    return -1;
}

// A nonzero return from a hook is the Win32 error the operation is to fail with; 0 lets it go
// ahead.
class FailingDisk : public CFileFaultInjector
{
public:
    DWORD BeforeOpen(LPCSTR name, UINT flags) override
    {
        (void)flags;
        // The search covers the whole string passed in, folder part included, so "locked" anywhere
        // in the path refuses the open.
        return std::string(name).find("locked") != std::string::npos ? ERROR_SHARING_VIOLATION : 0;
    }
    DWORD BeforeWrite(LPCSTR, UINT nCount) override
    {
        // The running total spans all writes and is raised before the test, so a refused write
        // counts too. With limit 10, ten bytes pass (10 > 10 is false) and one more is refused (11
        // > 10).
        written += nCount;
        return written > limit ? ERROR_DISK_FULL : 0;
    }
    UINT written = 0;
    UINT limit = 10;
};

}  // namespace

TEST(CFile, RoundTripSeekAndLength)
{
    TempFolder dir;
    const std::string path = dir.file("data.bin");
    {
        CFile f;
        ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeReadWrite | CFile::typeBinary));
        f.Write("hello, world", 12);
        EXPECT_EQ(12u, f.GetLength());
        EXPECT_EQ(12u, f.GetPosition());
        EXPECT_EQ(7u, f.Seek(7, CFile::begin));
        // The zeroed buffer supplies the terminator that EXPECT_STREQ needs after the five bytes
        // read.
        char buf[16] = {};
        EXPECT_EQ(5u, f.Read(buf, sizeof buf)) << "a short read only at the end";
        EXPECT_STREQ("world", buf);
        EXPECT_EQ(0u, f.Read(buf, sizeof buf)) << "end of file";
        // Offsets from the end and from the current position are signed: 12 - 2 = 10, then 10 - 5
        // = 5, which is where the comma stands.
        EXPECT_EQ(10u, f.Seek(-2, CFile::end));
        EXPECT_EQ(5u, f.Seek(-5, CFile::current));
        // Overwrites the comma at offset 5 and leaves the pointer at 6. The text is now "hello!
        // world", and the cut to 8 bytes makes it "hello! w".
        f.Write("!", 1);
        f.SetLength(8);
        EXPECT_EQ(8u, f.GetLength());
        EXPECT_EQ(6u, f.GetPosition()) << "the pointer stays where it was inside the file";
        EXPECT_EQ(8u, f.SeekToEnd());
        f.Flush();
        f.Close();
        EXPECT_EQ(CFile::hFileNull, f.m_hFile);
    }
    EXPECT_EQ("hello! w", read_all(path));

    // modeNoTruncate keeps the contents; modeCreate alone empties the file.
    {
        CFile f(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite);
        // Opening leaves the pointer at the start, so without this seek the two plus signs would
        // replace "he" instead of being appended.
        f.SeekToEnd();
        f.Write("++", 2);
    }
    EXPECT_EQ("hello! w++", read_all(path));
    {
        CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    }
    EXPECT_EQ("", read_all(path));
}

TEST(CFile, NamesOfTheOpenFile)
{
    TempFolder dir;
    // Two dots and a space in the name: the title loses just the last extension, ".dat", and keeps
    // ".tree".
    const std::string path = dir.file("Site List.tree.dat");
    CFile f;
    ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    EXPECT_STREQ("Site List.tree.dat", (LPCSTR)f.GetFileName());
    EXPECT_STREQ("Site List.tree", (LPCSTR)f.GetFileTitle());
    EXPECT_STREQ(path.c_str(), (LPCSTR)f.GetFilePath());
}

TEST(CFile, OpenFailuresReportCauseErrorAndName)
{
    TempFolder dir;
    const std::string existing = dir.file("exists.txt");
    CFile keep;
    // Stays open for the whole test, because the "held exclusively" case depends on this handle
    // denying the share.
    ASSERT_TRUE(keep.Open(existing.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive));

    struct Case { const char* name; std::string path; UINT flags; int cause; LONG osError; };
    // The "bad access mode" row uses the held file as well, yet expects ERROR_INVALID_PARAMETER:
    // the invalid mode has to be reported ahead of the sharing violation.
    const Case cases[] = {
        {"missing file", dir.file("missing.txt"), CFile::modeRead, CFileException::fileNotFound, ERROR_FILE_NOT_FOUND},
        {"missing folder", dir.file("no\\such\\file.txt"), CFile::modeRead, CFileException::badPath, ERROR_PATH_NOT_FOUND},
        {"held exclusively", existing, CFile::modeRead, CFileException::sharingViolation, ERROR_SHARING_VIOLATION},
        {"bad access mode", existing, 3, CFileException::generic, ERROR_INVALID_PARAMETER},
        {"empty name", "", CFile::modeRead, CFileException::badPath, ERROR_INVALID_NAME},
    };
    for (const Case& c : cases) {
        // A new exception object per case, so a cause left by an earlier row cannot satisfy the
        // checks.
        CFileException error;
        CFile f;
        EXPECT_FALSE(f.Open(c.path.c_str(), c.flags, &error)) << c.name;
        EXPECT_EQ(c.cause, error.m_cause) << c.name;
        EXPECT_EQ(c.osError, error.m_lOsError) << c.name;
        EXPECT_STREQ(c.path.c_str(), (LPCSTR)error.m_strFileName) << c.name;
        EXPECT_EQ(CFile::hFileNull, f.m_hFile) << c.name;
        CFile quiet;
        EXPECT_FALSE(quiet.Open(c.path.c_str(), c.flags)) << c.name << " without an exception object";
    }

    // The constructor reports the same failure by throwing.
    LONG osError = 0;
    EXPECT_EQ(CFileException::fileNotFound,
              thrown_cause([&] { CFile f(dir.file("missing.txt").c_str(), CFile::modeRead); }, &osError));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, osError);
}

TEST(CFile, OperationFailuresThrow)
{
    TempFolder dir;
    const std::string path = dir.file("ro.txt");
    {
        CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        f.Write("abc", 3);
    }
    CFile f(path.c_str(), CFile::modeRead);
    // A position before the start of the file is an error, not clamped to 0.
    EXPECT_EQ(CFileException::badSeek, thrown_cause([&] { f.Seek(-1, CFile::begin); }));
    EXPECT_EQ(CFileException::accessDenied, thrown_cause([&] { f.Write("x", 1); }))
        << "writing to a file opened for reading";
    // Besides setting up the closed-file check, this releases the file so that it can be renamed
    // below.
    f.Close();
    EXPECT_EQ(CFileException::invalidFile, thrown_cause([&] { char b; f.Read(&b, 1); }))
        << "reading a closed file";

    EXPECT_EQ(CFileException::fileNotFound, thrown_cause([&] { CFile::Remove(dir.file("none").c_str()); }));
    CFile::Rename(path.c_str(), dir.file("renamed.txt").c_str());
    EXPECT_EQ("abc", read_all(dir.file("renamed.txt")));
    CFile::Remove(dir.file("renamed.txt").c_str());
    // The marker from read_all shows that Remove really deleted the renamed file.
    EXPECT_EQ("<cannot open>", read_all(dir.file("renamed.txt")));
}

TEST(CFile, InjectedFaults)
{
    TempFolder dir;
    FailingDisk disk;
    // The injector is shared by all CFile objects, so the previous one is kept and put back at the
    // end. It must be put back before disk, a local object, is destroyed.
    CFileFaultInjector* previous = CFile::SetFaultInjector(&disk);

    const std::string path = dir.file("out.bin");
    CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    // Uses up the limit of 10 exactly, so the next single byte is the one that fails.
    f.Write("0123456789", 10);
    LONG osError = 0;
    EXPECT_EQ(CFileException::diskFull, thrown_cause([&] { f.Write("x", 1); }, &osError));
    EXPECT_EQ(ERROR_DISK_FULL, osError);
    f.Close();
    EXPECT_EQ("0123456789", read_all(path)) << "the failed write wrote nothing";

    CFileException error;
    CFile locked;
    EXPECT_FALSE(locked.Open(dir.file("locked.txt").c_str(), CFile::modeCreate | CFile::modeWrite, &error));
    EXPECT_EQ(CFileException::sharingViolation, error.m_cause);
    // modeCreate would have made the file had the open reached the system, so its absence shows
    // that the hook runs first.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(dir.file("locked.txt").c_str()))
        << "a refused open creates nothing";

    // Restores the earlier injector and, through the returned pointer, confirms that disk was
    // still the one installed. The checks above use EXPECT, so a failed one does not return before
    // this line.
    EXPECT_EQ(&disk, CFile::SetFaultInjector(previous));
}
