// FileObject: the client's record of one file system item.
#include "fileobject.h"

#include <mbstring.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

// Keeps one file item's numbers and its four texts, and converts the item for comparison, Windows
// find data and display. Name and path are heap blocks, while owner and group point either to a
// heap block or to the record's own buffer, so each kind has its own assign and release path.
// Construction sets the four pointers to null before Clear, because clearing and assigning free
// whatever the pointers hold. Copying duplicates the texts; moving hands over heap blocks and
// leaves the source empty.
FileObject::FileObject()
    : name(nullptr), path(nullptr), m_owner(nullptr), m_group(nullptr)
{
    Clear();
}

FileObject::FileObject(const FileObject &other)
    : name(nullptr), path(nullptr), m_owner(nullptr), m_group(nullptr)
{
    Clear();
    *this = other;
}

FileObject &FileObject::operator=(const FileObject &other)
{
    // Needed because AssignString frees the old name before it reads the source, which here would
    // be the same block.
    if (this == &other)
        return *this;
    mode = other.mode;
    attributes = other.attributes;
    creationTime = other.creationTime;
    lastAccessTime = other.lastAccessTime;
    lastWriteTime = other.lastWriteTime;
    sizeHigh = other.sizeHigh;
    sizeLow = other.sizeLow;
    version = other.version;
    // Copying the pointer alone could leave this record pointing into the other's buffer, so the
    // text is copied into this record's own storage.
    AssignText(m_owner, m_ownerText, other.m_owner, -1);
    AssignText(m_group, m_groupText, other.m_group, -1);
    AssignString(name, other.name, -1);
    AssignString(path, other.path, -1);
    return *this;
}

FileObject::FileObject(FileObject &&other) noexcept
    : name(nullptr), path(nullptr), m_owner(nullptr), m_group(nullptr)
{
    Clear();
    *this = std::move(other);
}

FileObject &FileObject::operator=(FileObject &&other) noexcept
{
    // A self-move would release the texts and then clear the record.
    if (this == &other)
        return *this;
    mode = other.mode;
    attributes = other.attributes;
    creationTime = other.creationTime;
    lastAccessTime = other.lastAccessTime;
    lastWriteTime = other.lastWriteTime;
    sizeHigh = other.sizeHigh;
    sizeLow = other.sizeLow;
    version = other.version;
    TakeText(m_owner, m_ownerText, other.m_owner, other.m_ownerText);
    TakeText(m_group, m_groupText, other.m_group, other.m_groupText);
    // The swap gives this record's old blocks to the source, whose Clear below frees them. The
    // owner and group pointers there are already null, so the moved texts survive.
    std::swap(name, other.name);
    std::swap(path, other.path);
    other.Clear();
    return *this;
}

FileObject::~FileObject()
{
    ReleaseText(m_owner, m_ownerText);
    ReleaseText(m_group, m_groupText);
    free(name);
    free(path);
}

void FileObject::Clear()
{
    mode = 0;
    attributes = 0;
    creationTime = FILETIME{0, 0};
    lastAccessTime = FILETIME{0, 0};
    lastWriteTime = FILETIME{0, 0};
    sizeHigh = 0;
    sizeLow = 0;
    version = -1;
    AssignText(m_owner, m_ownerText, nullptr, 0);
    AssignText(m_group, m_groupText, nullptr, 0);
    AssignString(name, nullptr, 0);
    AssignString(path, nullptr, 0);
}

/*
 * AssignString: replaces one owned text of the record.
 * A null text or length 0 leaves the field null; a negative length copies the whole text; a
 * positive one copies at most that many bytes, stopping at the text's end. On allocation failure
 * the field stays null.
 */
void FileObject::AssignString(char *&field, const char *text, int length)
{
    // The old block goes before text is read, so text must not point into it.
    free(field);
    field = nullptr;
    if (text == nullptr || length == 0)
        return;
    size_t count;
    if (length < 0) {
        count = strlen(text);
    } else {
        // The search is limited to length bytes, so a field cut from the middle of a longer line
        // needs no terminator of its own.
        const void *end = memchr(text, '\0', size_t(length));
        count = end ? size_t(static_cast<const char *>(end) - text) : size_t(length);
    }
    char *copy = static_cast<char *>(malloc(count + 1));
    if (copy == nullptr)
        return;
    memcpy(copy, text, count);
    copy[count] = '\0';
    field = copy;
}

// AssignString for a text that may live in the record's own buffer `local`.
void FileObject::AssignText(char *&field, char *local, const char *text, int length)
{
    if (text == nullptr || length == 0) {
        ReleaseText(field, local);
        return;
    }
    size_t count;
    if (length < 0) {
        count = strlen(text);
    } else {
        const void *end = memchr(text, '\0', size_t(length));
        count = end ? size_t(static_cast<const char *>(end) - text) : size_t(length);
    }
    // The terminator needs a byte too: 15 bytes fit the 16-byte buffer, 16 go to the heap.
    if (count >= kLocalText) {
        char *previous = field;
        // With the field null, AssignString frees nothing, so the old value stays readable while
        // it is copied; text may point into it. It is freed afterwards, unless it is the record's
        // buffer.
        field = nullptr;
        AssignString(field, text, int(count));
        if (previous != local)
            free(previous);
        return;
    }
    // memmove: the text may be the field's own current value.
    memmove(local, text, count);
    local[count] = '\0';
    // An old heap block is freed only after the copy, since text may lie inside it.
    if (field != local)
        free(field);
    field = local;
}

// Moves a text from another record; a text held in the other record's buffer is copied.
void FileObject::TakeText(char *&field, char *local, char *&from, char *fromLocal)
{
    ReleaseText(field, local);
    // A pointer to the source's buffer would dangle once that record goes, so all 16 bytes are
    // copied, terminator included. A null source takes the other branch and leaves the field null.
    if (from == fromLocal) {
        memcpy(local, fromLocal, kLocalText);
        field = local;
    } else {
        field = from;
    }
    // The source gives up ownership here; otherwise both records would free the same block.
    from = nullptr;
}

void FileObject::ReleaseText(char *&field, const char *local)
{
    // The buffer is part of the record and must not reach free; a null field may.
    if (field != local)
        free(field);
    field = nullptr;
}

const char *FileObject::GetExtension() const
{
    if (name == nullptr || name[0] == '\0')
        return "";
    const char *dot = strrchr(name, '.');
    // "archive.tar.gz" gives "gz", and a name ending in a dot gives "".
    return dot ? dot + 1 : "";
}

BOOL FileObject::IsRealDirectory() const
{
    if (!IsDirectory() || name == nullptr || name[0] == '\0')
        return FALSE;
    return strcmp(name, ".") != 0 && strcmp(name, "..") != 0;
}

void DestroyFileObjects(FileObject *array, int count)
{
    // Suits records built in a raw block; an array made with new[] would have its destructors run
    // twice.
    for (int i = 0; i < count; i++)
        array[i].~FileObject();
}

int CompareFileObjects(const FileObject *a, const FileObject *b)
{
    if (a == nullptr || b == nullptr)
        return 0;
    int byName = _mbsicmp(reinterpret_cast<const unsigned char *>(a->GetName()),
                          reinterpret_cast<const unsigned char *>(b->GetName()));
    if (byName != 0)
        return byName < 0 ? -1 : 1;
    // Compared rather than subtracted, as a difference could overflow. An item without a version
    // (-1) comes before version 1 of the same name.
    if (a->version != b->version)
        return a->version < b->version ? -1 : 1;
    return 0;
}

void FindDataFromFacts(const WIN32_FILE_ATTRIBUTE_DATA &facts, LPCSTR name, WIN32_FIND_DATAA &findData)
{
    findData.dwFileAttributes = facts.dwFileAttributes;
    findData.ftCreationTime = facts.ftCreationTime;
    findData.ftLastAccessTime = facts.ftLastAccessTime;
    findData.ftLastWriteTime = facts.ftLastWriteTime;
    findData.nFileSizeHigh = facts.nFileSizeHigh;
    findData.nFileSizeLow = facts.nFileSizeLow;
    // Cuts to the size of cFileName and terminates the result; name must not be null.
    std::snprintf(findData.cFileName, sizeof(findData.cFileName), "%s", name);
}

BOOL FileObjectToFindData(const FileObject &item, WIN32_FIND_DATAA &findData)
{
    memset(&findData, 0, sizeof(findData));
    // The whole word is passed on, including FileKind bits such as ComputerRoot.
    findData.dwFileAttributes = item.attributes;
    findData.ftCreationTime = item.creationTime;
    findData.ftLastAccessTime = item.lastAccessTime;
    findData.ftLastWriteTime = item.lastWriteTime;
    findData.nFileSizeHigh = item.sizeHigh;
    findData.nFileSizeLow = item.sizeLow;
    findData.dwReserved0 = 0;
    findData.dwReserved1 = 0;

    // Names longer than MAX_PATH - 1 bytes are cut, never split inside a double-byte character.
    const unsigned char *text = reinterpret_cast<const unsigned char *>(item.GetName());
    size_t limit = sizeof(findData.cFileName) - 1;
    size_t used = 0;
    while (text[used] != '\0') {
        // A lead byte right before the terminator counts as one byte, so the loop cannot step over
        // the end of the text.
        size_t step = (IsDBCSLeadByte(text[used]) && text[used + 1] != '\0') ? 2 : 1;
        // The limit is 259 bytes: with 258 used, a double-byte character would reach 260, so it is
        // left out whole.
        if (used + step > limit)
            break;
        used += step;
    }
    memcpy(findData.cFileName, text, used);
    findData.cFileName[used] = '\0';
    findData.cAlternateFileName[0] = '\0';
    return TRUE;
}

void FormatFileTime(CString &out, FILETIME time, BOOL longFormat)
{
    // Emptied first, so each early return below leaves an empty text rather than the caller's old
    // one.
    out.Empty();
    SYSTEMTIME st;
    if (!FileTimeToSystemTime(&time, &st))
        return;

    char date[128], clock[64];
    // Both calls return 0 on failure, and either failure leads to the fallback, so a date never
    // appears without its time.
    if (GetDateFormatA(LOCALE_USER_DEFAULT, longFormat ? DATE_LONGDATE : DATE_SHORTDATE, &st, nullptr,
                       date, sizeof(date)) > 0 &&
        GetTimeFormatA(LOCALE_USER_DEFAULT, longFormat ? 0 : TIME_NOSECONDS, &st, nullptr, clock,
                       sizeof(clock)) > 0) {
        out.Format("%s %s", date, clock);
        return;
    }

    // Without the locale's formats: the local time as month/day/two-digit year and hour:minute.
    FILETIME local;
    SYSTEMTIME lt;
    if (!FileTimeToLocalFileTime(&time, &local) || !FileTimeToSystemTime(&local, &lt))
        return;
    // March 7, 2005 at 9:04 gives "3/7/05 09:04": 2005 % 100 is 5, padded to two digits.
    out.Format("%u/%u/%02u %02u:%02u", lt.wMonth, lt.wDay, lt.wYear % 100u, lt.wHour, lt.wMinute);
}
