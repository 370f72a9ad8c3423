/* Entries of an archive read into files: the listing, the check of one entry's data against
 * its CRC, and its extraction below a target folder. An entry is written to a new file beside
 * its final name and takes that name only once its CRC held, so a damaged entry never replaces
 * a good file and never stands as one. */
#include "archiver_tool.h"

#include "archive_writing.h"

#include "common/extract_path.h"
#include "zip_directory.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

/* Bytes into a Win32 file. The bytes gather in buffers of kSize; a full buffer goes to a
 * writer thread, which writes it in one call while the decoder fills the next, so decoding and
 * writing overlap (under Wine the number of WriteFile calls, more than the bytes, sets the
 * pace). An entry that fits one buffer never starts the thread: it is written by flush(). */
class file_sink : public byte_sink {
public:
    /* expected: the entry's size as its header gives it (negative when unknown), which sizes
     * the first buffer so that small entries take small buffers */
    file_sink(HANDLE h, int64_t expected) : m_handle(h)
    {
        m_first = expected < 0 ? 64 * 1024 : expected < int64_t(kSize) ? size_t(expected) + 1 : kSize;
    }
    ~file_sink() { stop(true); }
    file_sink(const file_sink &) = delete;
    file_sink &operator=(const file_sink &) = delete;
    /* false once a write failed (the bytes of this call may be left unwritten) */
    bool put(const unsigned char *data, size_t n) override
    {
        while (n > 0) {
            if (m_failed)
                return false;
            if (m_slots[m_current].fill == m_slots[m_current].capacity && !make_room())
                return false;
            slot &s = m_slots[m_current];   /* after make_room: the current one may have changed */
            size_t take = n < s.capacity - s.fill ? n : s.capacity - s.fill;
            memcpy(s.data.get() + s.fill, data, take);
            s.fill += take;
            data += take;
            n -= take;
        }
        return true;
    }
    /* Writes what is left and waits for every write; false when one failed. */
    bool flush()
    {
        slot &s = m_slots[m_current];
        if (!m_thread) {
            DWORD put = 0;
            if (!m_failed && s.fill > 0 &&
                (!WriteFile(m_handle, s.data.get(), DWORD(s.fill), &put, nullptr) || put != s.fill))
                m_failed = 1;
            s.fill = 0;
        } else {
            if (s.fill > 0)
                hand_over();
            stop(false);
        }
        return !m_failed;
    }
    /* The entry failed: the bytes not yet handed to the writer are dropped, those handed are
     * written (as a write failure among them is the entry's outcome); false when one failed. */
    bool drop_rest()
    {
        stop(false);
        m_slots[m_current].fill = 0;
        return !m_failed;
    }

private:
    static const size_t kSize = 2 * 1024 * 1024;
    static const int kSlots = 3;
    static const size_t kStopMark = ~size_t(0);
    struct slot {
        std::unique_ptr<unsigned char[]> data;
        size_t capacity = 0, fill = 0;
    };

    /* The current buffer is full: a first one too small for the entry grows, else it goes to
     * the writer and the next free buffer becomes current. */
    bool make_room()
    {
        slot &s = m_slots[m_current];
        if (!s.data || s.capacity < kSize) {
            size_t want = s.data ? kSize : (m_current == 0 && !m_thread ? m_first : kSize);
            std::unique_ptr<unsigned char[]> bigger(new (std::nothrow) unsigned char[want]);
            if (!bigger) {
                m_failed = 1;
                return false;
            }
            if (s.fill)
                memcpy(bigger.get(), s.data.get(), s.fill);
            s.data = std::move(bigger);
            s.capacity = want;
            return true;
        }
        if (!m_thread && !start())
            return false;
        hand_over();
        return !m_failed;
    }
    bool start()
    {
        m_free = CreateSemaphoreA(nullptr, kSlots - 1, kSlots, nullptr);
        m_full = CreateSemaphoreA(nullptr, 0, kSlots, nullptr);
        if (m_free && m_full)
            m_thread = CreateThread(nullptr, 64 * 1024, writer_main, this, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
        if (!m_thread) {
            m_failed = 1;
            return false;
        }
        return true;
    }
    /* Gives the current buffer to the writer and waits for a free one. */
    void hand_over()
    {
        ReleaseSemaphore(m_full, 1, nullptr);
        m_current = (m_current + 1) % kSlots;
        WaitForSingleObject(m_free, INFINITE);
    }
    /* Sends the writer the end mark and waits for it; discard: skip what it has not written. */
    void stop(bool discard)
    {
        if (m_thread) {
            if (discard)
                m_discard = 1;
            m_slots[m_current].fill = kStopMark;
            ReleaseSemaphore(m_full, 1, nullptr);
            WaitForSingleObject(m_thread, INFINITE);
            CloseHandle(m_thread);
            m_thread = nullptr;
            m_slots[m_current].fill = 0;
        }
        if (m_free)
            CloseHandle(m_free);
        if (m_full)
            CloseHandle(m_full);
        m_free = m_full = nullptr;
    }
    static DWORD WINAPI writer_main(void *arg)
    {
        file_sink *self = static_cast<file_sink *>(arg);
        for (int i = 0;; i = (i + 1) % kSlots) {
            WaitForSingleObject(self->m_full, INFINITE);
            slot &s = self->m_slots[i];
            if (s.fill == kStopMark)
                return 0;
            DWORD put = 0;
            if (!self->m_failed && !self->m_discard &&
                (!WriteFile(self->m_handle, s.data.get(), DWORD(s.fill), &put, nullptr) || put != s.fill))
                self->m_failed = 1;
            s.fill = 0;
            ReleaseSemaphore(self->m_free, 1, nullptr);
        }
    }

    HANDLE m_handle;
    size_t m_first;
    slot m_slots[kSlots];
    int m_current = 0;   /* the buffer the decoder fills */
    HANDLE m_thread = nullptr, m_free = nullptr, m_full = nullptr;
    volatile LONG m_failed = 0, m_discard = 0;
};

bool row_collect(void *ctx, const archive_row &row)
{
    static_cast<archive_listing *>(ctx)->rows.push_back(row);
    return true;
}

/* Makes every folder of a path below `base` (the last component is the file's name). */
void make_folders(const std::string &full, size_t base_length)
{
    for (size_t i = base_length; i < full.size(); i++)
        if (full[i] == '\\')
            CreateDirectoryA(full.substr(0, i).c_str(), nullptr);
}

}  // namespace

bool entry_file_time(const archive_row &row, FILETIME *out)
{
    if (row.time_kind == row_time_unix) {
        ULONGLONG t = (ULONGLONG(row.unix_time < 0 ? 0 : row.unix_time) + 11644473600ull) * 10000000ull;
        out->dwLowDateTime = DWORD(t);
        out->dwHighDateTime = DWORD(t >> 32);
        return true;
    }
    FILETIME local;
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
    if (method == method_none || (row.encrypted && (password.empty() || !crc32)))
        return entry_unsupported;
    if (row.encrypted) {
        unsigned char modifier;   /* ARJ's basic header, byte 7 */
        if (!read_exact(src, row.header_offset + 4 + 7, &modifier, 1))
            return entry_damaged;
        garbled_source plain(src, row.data_offset, password, modifier);
        archive_row clear = row;
        clear.encrypted = false;
        return check_entry(plain, clear, method, crc32, sink);
    }
    if (row.size < 0 || row.packed < 0 || uint64_t(row.packed) > src.size() ||
        row.data_offset + uint64_t(row.packed) > src.size())
        return entry_damaged;
    checking_sink check(sink, crc32 ? checking_sink::crc32_only : checking_sink::crc16_only);
    codec_status s = decode_entry(method, src, row.data_offset, uint64_t(row.packed), uint64_t(row.size), check);
    if (s == codec_write_failed)
        return entry_write_failed;
    if (s == codec_unknown_method)
        return entry_unsupported;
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
    size_t base_length = full.size() - relative.size();
    if (row.folder) {
        if (!options.use_paths)
            return entry_skipped;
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
        part = full.substr(0, full.rfind('\\') + 1) + "CYX" + std::to_string(GetCurrentProcessId() % 10000) + "." +
               std::to_string(n);
        h = CreateFileA(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (h == INVALID_HANDLE_VALUE)
        return entry_write_failed;
    int64_t expected = 0;
    for (const entry_part &p : parts)
        expected += p.row.size < 0 ? 0 : p.row.size;
    file_sink sink(h, expected);
    entry_outcome outcome = entry_done;
    for (size_t i = 0; i < parts.size() && outcome == entry_done; i++)
        outcome = check_entry(*parts[i].src, parts[i].row, parts[i].method, crc32, &sink, options.password);
    if (outcome == entry_done && !sink.flush())
        outcome = entry_write_failed;
    if (outcome != entry_done && !sink.drop_rest())
        outcome = entry_write_failed;
    FILETIME when;
    if (outcome == entry_done && entry_file_time(row, &when))
        SetFileTime(h, nullptr, nullptr, &when);
    CloseHandle(h);
    if (outcome == entry_done) {
        if (old != INVALID_FILE_ATTRIBUTES)
            SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!MoveFileExA(part.c_str(), full.c_str(), MOVEFILE_REPLACE_EXISTING))
            outcome = entry_write_failed;
    }
    if (outcome != entry_done) {
        DeleteFileA(part.c_str());
        return outcome;
    }
    DWORD keep = row.attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                   FILE_ATTRIBUTE_ARCHIVE);
    if (keep)
        SetFileAttributesA(full.c_str(), keep);
    return entry_done;
}
