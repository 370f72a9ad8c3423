/* Entries of an archive read into files: the listing, the check of one entry's data against
 * its CRC, and its extraction below a target folder. An entry is written to a new file beside
 * its final name and takes that name only once its CRC held, so a damaged entry never replaces
 * a good file and never stands as one. */
#include "archiver_tool.h"

#include "archive_writing.h"

#include "common/extract_path.h"
#include "zip_directory.h"

namespace {

/* Bytes into a Win32 file, through a buffer. */
class file_sink : public byte_sink {
public:
    // The handle is borrowed, and nothing is flushed on destruction, so the user must call flush
    // and check it before closing the handle.
    explicit file_sink(HANDLE h) : m_handle(h) { m_buffer.reserve(kSize); }
    bool put(const unsigned char *data, size_t n) override
    {
        // Buffered bytes go out before a block that does not fit, which keeps the order. With 200
        // KB held and 100 KB arriving, the 200 KB are written and the 100 KB buffered; a block of
        // 256 KB or more is then written directly.
        if (m_buffer.size() + n > kSize && !flush())
            return false;
        if (n >= kSize) {
            DWORD put = 0;
            return WriteFile(m_handle, data, DWORD(n), &put, nullptr) && put == n;
        }
        m_buffer.insert(m_buffer.end(), data, data + n);
        return true;
    }
    bool flush()
    {
        DWORD put = 0;
        bool ok = m_buffer.empty() ||
                  (WriteFile(m_handle, m_buffer.data(), DWORD(m_buffer.size()), &put, nullptr) && put == m_buffer.size());
        m_buffer.clear();
        return ok;
    }

private:
    static const size_t kSize = 256 * 1024;
    HANDLE m_handle;
    std::vector<unsigned char> m_buffer;
};

bool row_collect(void *ctx, const archive_row &row)
{
    static_cast<archive_listing *>(ctx)->rows.push_back(row);
    return true;
}

/* Makes every folder of a path below `base` (the last component is the file's name). */
void make_folders(const std::string &full, size_t base_length)
{
    // Parents are made before their children. A folder that already exists makes the call fail,
    // which does no harm here.
    for (size_t i = base_length; i < full.size(); i++)
        if (full[i] == '\\')
            CreateDirectoryA(full.substr(0, i).c_str(), nullptr);
}

}  // namespace

bool entry_file_time(const archive_row &row, FILETIME *out)
{
    if (row.time_kind == row_time_unix) {
        // File times count 100 ns units from 1601, and 1970 lies 11644473600 seconds later, so
        // Unix time 0 becomes 116444736000000000. Times before 1970 are raised to 1970.
        ULONGLONG t = (ULONGLONG(row.unix_time < 0 ? 0 : row.unix_time) + 11644473600ull) * 10000000ull;
        out->dwLowDateTime = DWORD(t);
        out->dwHighDateTime = DWORD(t >> 32);
        return true;
    }
    FILETIME local;
    // DOS times are local, while file times are UTC, hence the second conversion.
    return row.time_kind == row_time_dos && DosDateTimeToFileTime(row.dos_date, row.dos_time, &local) &&
           LocalFileTimeToFileTime(&local, out);
}

archive_listing list_entries(int type, byte_source &src)
{
    archive_listing out;
    lister_io io;
    io.row = row_collect;
    io.ctx = &out;
    out.result = type == 1   ? list_zip(src, io)
                 : type == 2 ? list_lzh(src, io)
                 : type == 3 ? list_arj(src, io)
                             : list_arc(src, io);
    return out;
}

codec_method entry_method(int type, const archive_row &row)
{
    if (type == 2)
        return lzh_method_of(row.method);
    // Outside LZH the method text is a decimal number, which each format maps to a codec in its
    // own way.
    unsigned n = unsigned(atoi(row.method));
    return type == 1 ? zip_method_of(n) : type == 3 ? arj_method_of(n) : arc_method_of(n);
}

archive_file::~archive_file()
{
    close();
}

bool archive_file::open(const std::string &path)
{
    close();
    m_handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (m_handle == INVALID_HANDLE_VALUE)
        return false;
    // source() dereferences this pointer, so it may be called only after open has succeeded and
    // before close.
    m_source = new file_source(m_handle);
    return !m_source->size_failed();
}

void archive_file::close()
{
    delete m_source;
    m_source = nullptr;
    if (m_handle != INVALID_HANDLE_VALUE)
        CloseHandle(m_handle);
    m_handle = INVALID_HANDLE_VALUE;
}

entry_outcome check_entry(byte_source &src, const archive_row &row, codec_method method, bool crc32,
                          byte_sink *sink, const std::string &password)
{
    // Encrypted entries are read only with a password and only where the CRC is CRC-32, which is
    // the ARJ case.
    if (method == method_none || (row.encrypted && (password.empty() || !crc32)))
        return entry_unsupported;
    if (row.encrypted) {
        unsigned char modifier;   /* ARJ's basic header, byte 7 */
        // An id and a size, two bytes each, come before the basic header, so for a header at
        // offset 100 the modifier is read at 111.
        if (!read_exact(src, row.header_offset + 4 + 7, &modifier, 1))
            return entry_damaged;
        garbled_source plain(src, row.data_offset, password, modifier);
        // The copy is marked as not encrypted so that the inner call takes the plain path below
        // instead of coming back here.
        archive_row clear = row;
        clear.encrypted = false;
        return check_entry(plain, clear, method, crc32, sink);
    }
    // The packed data must lie wholly inside the source: with 1000 bytes, data at 900 and 200
    // packed, the end at 1100 is past it and the entry is damaged.
    if (row.size < 0 || row.packed < 0 || uint64_t(row.packed) > src.size() ||
        row.data_offset + uint64_t(row.packed) > src.size())
        return entry_damaged;
    checking_sink check(sink, crc32 ? checking_sink::crc32_only : checking_sink::crc16_only);
    codec_status s = decode_entry(method, src, row.data_offset, uint64_t(row.packed), uint64_t(row.size), check);
    if (s == codec_write_failed)
        return entry_write_failed;
    if (s == codec_unknown_method)
        return entry_unsupported;
    // The CRC is compared only after the whole entry is decoded, so a caller must not treat what
    // its sink received as good until entry_done comes back.
    if (s != codec_ok || check.count() != uint64_t(row.size))
        return entry_damaged;
    uint32_t crc = crc32 ? check.crc32() : check.crc16();
    return crc == row.crc ? entry_done : entry_damaged;
}

entry_outcome extract_entry(byte_source &src, const archive_row &row, codec_method method, bool crc32,
                            const extract_options &options, std::string *written)
{
    return extract_entry_parts({entry_part{&src, row, method}}, crc32, options, written);
}

// Joins the parts, in order, into one file, each checked against its own CRC. Name, time and
// attributes come from the first part, so the list must not be empty.
entry_outcome extract_entry_parts(const std::vector<entry_part> &parts, bool crc32, const extract_options &options,
                                  std::string *written)
{
    const archive_row &row = parts.front().row;
    std::string relative, full;
    std::string name = options.use_paths ? row.name : file_part(row.name);
    char current[MAX_PATH] = "";
    std::string folder = options.folder;
    if (folder.empty()) {
        GetCurrentDirectoryA(sizeof current, current);
        folder = current;
    }
    if (!extract_path::sanitize_entry_name(name, relative) || !extract_path::join_under(folder, relative, full))
        return entry_bad_name;
    *written = full;
    // Length of the target prefix, from which make_folders starts: for C:\out\a\b.txt with
    // relative name a\b.txt it is 14 - 7 = 7, so the first folder made is C:\out\a.
    size_t base_length = full.size() - relative.size();
    if (row.folder) {
        if (!options.use_paths)
            return entry_skipped;
        // The added backslash makes the last component count as a folder as well.
        make_folders(full + "\\", base_length);
        return entry_done;
    }
    DWORD old = GetFileAttributesA(full.c_str());
    if (old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_DIRECTORY))
        return entry_write_failed;
    if (old != INVALID_FILE_ATTRIBUTES && !options.overwrite)
        return entry_skipped;
    make_folders(full, base_length);
    std::string part;
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int n = 0; n < 1000 && h == INVALID_HANDLE_VALUE; n++) {
        // Process 12345 tries CYX2345.0, then CYX2345.1 and so on. The file sits in the final
        // name's own folder, so the later move is a plain rename.
        part = full.substr(0, full.rfind('\\') + 1) + "CYX" + std::to_string(GetCurrentProcessId() % 10000) + "." +
               std::to_string(n);
        h = CreateFileA(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (h == INVALID_HANDLE_VALUE)
        return entry_write_failed;
    file_sink sink(h);
    entry_outcome outcome = entry_done;
    for (size_t i = 0; i < parts.size() && outcome == entry_done; i++)
        outcome = check_entry(*parts[i].src, parts[i].row, parts[i].method, crc32, &sink, options.password);
    // The tail of the data is still in the buffer here. It has to be written before the time is
    // set, since a later write would change the time again, and before the handle is closed.
    if (outcome == entry_done && !sink.flush())
        outcome = entry_write_failed;
    FILETIME when;
    if (outcome == entry_done && entry_file_time(row, &when))
        SetFileTime(h, nullptr, nullptr, &when);
    CloseHandle(h);
    if (outcome == entry_done) {
        // A read-only file cannot be relied on to give way to the move, so its attributes are
        // cleared first, and only once the new data has proved good.
        if (old != INVALID_FILE_ATTRIBUTES)
            SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!MoveFileExA(part.c_str(), full.c_str(), MOVEFILE_REPLACE_EXISTING))
            outcome = entry_write_failed;
    }
    if (outcome != entry_done) {
        DeleteFileA(part.c_str());
        return outcome;
    }
    // Only these four bits are taken from the archive; others, such as the directory bit, are
    // dropped. They are set after the move, on the final name.
    DWORD keep = row.attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                   FILE_ATTRIBUTE_ARCHIVE);
    if (keep)
        SetFileAttributesA(full.c_str(), keep);
    return entry_done;
}
