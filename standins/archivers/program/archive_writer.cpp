/* The new archive of an add or delete: written to "CYA<n>.TMP" beside the archive, read back to
 * test what was added, then moved over the old archive. Until that move the old archive is
 * untouched, so a failure anywhere leaves it as it was. */
#include "archive_writing.h"

#include <algorithm>
#include <set>

// Keeps one temporary file and its write position in step through an add or delete. create opens
// it, put and copy append, patch and truncate go back into what was written, and commit renames it
// over the archive. Between the last write and commit, close must run before test_new_entries,
// because the handle shares nothing and the test opens the file by path. A non-empty m_temp means
// there is still a file to delete, so the destructor removes it unless commit has cleared the
// name.
archive_writer::~archive_writer()
{
    discard();
}

bool archive_writer::create(const std::string &archive)
{
    m_archive = archive;
    size_t slash = archive.find_last_of("\\/:");
    std::string folder = slash == std::string::npos ? std::string() : archive.substr(0, slash + 1);
    // CREATE_NEW never opens an existing file, so a taken name moves on to the next number:
    // process 1234 tries CYA1234.TMP, then CYA1235.TMP. Errors other than an existing file end the
    // loop, since another number would not cure them.
    for (int n = 0; n < 1000 && m_handle == INVALID_HANDLE_VALUE; n++) {
        m_temp = folder + "CYA" + std::to_string((GetCurrentProcessId() + n) % 100000) + ".TMP";
        m_handle = CreateFileA(m_temp.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (m_handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    // The last name tried was not created here, so it is forgotten; otherwise discard would delete
    // somebody else's file.
    if (m_handle == INVALID_HANDLE_VALUE)
        m_temp.clear();
    m_position = 0;
    return m_handle != INVALID_HANDLE_VALUE;
}

bool archive_writer::put(const unsigned char *data, size_t n)
{
    DWORD put = 0;
    if (m_handle == INVALID_HANDLE_VALUE || !WriteFile(m_handle, data, DWORD(n), &put, nullptr) || put != n)
        return false;
    m_position += n;
    return true;
}

bool archive_writer::patch(uint64_t at, const std::string &bytes)
{
    LARGE_INTEGER to, back;
    to.QuadPart = LONGLONG(at);
    // The pointer goes back to m_position afterwards, so the next put still appends. The patch
    // must lie within bytes already written, because m_position does not grow.
    back.QuadPart = LONGLONG(m_position);
    DWORD put = 0;
    return SetFilePointerEx(m_handle, to, nullptr, FILE_BEGIN) &&
           WriteFile(m_handle, bytes.data(), DWORD(bytes.size()), &put, nullptr) && put == bytes.size() &&
           SetFilePointerEx(m_handle, back, nullptr, FILE_BEGIN);
}

bool archive_writer::truncate(uint64_t at)
{
    LARGE_INTEGER to;
    to.QuadPart = LONGLONG(at);
    if (!SetFilePointerEx(m_handle, to, nullptr, FILE_BEGIN) || !SetEndOfFile(m_handle))
        return false;
    m_position = at;
    return true;
}

bool archive_writer::copy(byte_source &src, uint64_t offset, uint64_t n)
{
    std::vector<unsigned char> buf(size_t(std::min<uint64_t>(n, 1u << 20)));
    while (n) {
        size_t chunk = size_t(std::min<uint64_t>(n, buf.size()));
        if (!read_exact(src, offset, buf.data(), chunk) || !put(buf.data(), chunk))
            return false;
        offset += chunk;
        n -= chunk;
    }
    return true;
}

bool archive_writer::close()
{
    // A second close reports false, which is why commit and discard look at the handle first.
    // m_temp stays set, so path() still names the file for the test.
    if (m_handle == INVALID_HANDLE_VALUE)
        return false;
    bool ok = CloseHandle(m_handle) != 0;
    m_handle = INVALID_HANDLE_VALUE;
    return ok;
}

bool archive_writer::commit()
{
    if (m_handle != INVALID_HANDLE_VALUE && !close())
        return false;
    if (m_temp.empty())
        return false;
    DWORD a = GetFileAttributesA(m_archive.c_str());
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY))
        return false;
    if (!MoveFileExA(m_temp.c_str(), m_archive.c_str(), MOVEFILE_REPLACE_EXISTING))
        return false;
    // The file now bears the archive's name, so there is nothing left for discard to remove.
    m_temp.clear();
    return true;
}

void archive_writer::discard()
{
    if (m_handle != INVALID_HANDLE_VALUE)
        close();
    if (!m_temp.empty())
        DeleteFileA(m_temp.c_str());
    m_temp.clear();
}

bool write_file_data(archive_writer &w, const input_file &file, codec_method method, data_written *out)
{
    archive_file in;
    // archive_file shares the file for reading only, so no other program can write to it while the
    // passes below read it. A size that differs from the one collected is refused, because the
    // header and the loops rely on file.size.
    if (!in.open(file.path) || in.source().size() != file.size)
        return false;
    /* the CRCs of what is read, in a pass of their own */
    checking_sink crc(nullptr);
    std::vector<unsigned char> buf(1u << 20);
    for (uint64_t at = 0; at < file.size;) {
        size_t n = size_t(std::min<uint64_t>(buf.size(), file.size - at));
        if (!read_exact(in.source(), at, buf.data(), n))
            return false;
        crc.put(buf.data(), n);
        at += n;
    }
    out->crc16 = crc.crc16();
    out->crc32 = crc.crc32();
    uint64_t start = w.position();
    uint64_t packed = 0;
    // An empty file skips the codec and counts as stored with 0 bytes.
    codec_status s = file.size ? encode_entry(method, in.source(), 0, file.size, w, &packed) : codec_ok;
    if (s == codec_write_failed || s == codec_unknown_method || s == codec_damaged)
        return false;
    // Equal size counts as stored too: 100 bytes packed to 100 are rewound to start and copied
    // raw, while 99 stay compressed.
    out->stored = file.size == 0 || packed >= file.size;
    out->packed = packed;
    if (out->stored) {
        if (!w.truncate(start) || !w.copy(in.source(), 0, file.size))
            return false;
        out->packed = file.size;
    }
    return true;
}

bool test_new_entries(int type, const std::string &path, const std::vector<std::string> &fresh)
{
    archive_file file;
    if (!file.open(path))
        return false;
    archive_listing listing = list_entries(type, file.source());
    if (listing.result.status != list_ok || listing.result.ended_early)
        return false;
    // Names are compared folded, and the final count must equal fresh.size(). The names in fresh
    // must therefore differ after folding, as those from collect_inputs do; an entry that is
    // absent or present twice fails the test.
    std::set<std::string> wanted;
    for (const std::string &name : fresh)
        wanted.insert(folded_name(name));
    size_t found = 0;
    for (const archive_row &row : listing.rows) {
        if (!wanted.count(folded_name(row.name)))
            continue;
        found++;
        codec_method m = type == 2 ? lzh_method_of(row.method) : arj_method_of(unsigned(atoi(row.method)));
        if (check_entry(file.source(), row, m, type == 3, nullptr) != entry_done)
            return false;
    }
    return found == fresh.size();
}
