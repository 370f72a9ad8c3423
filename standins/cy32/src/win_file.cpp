// File handle owners (see win_file.h).
#include "win_file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace cy32 {

namespace {

// Test seam: with CY32_FAULT_WRITE_LIMIT=<n> in the environment, a file fails with "disk
// full" once n bytes have been written to it. Read when each file is created.
uint64_t fault_limit()
{
    char value[32];
    // GetEnvironmentVariableA gives 0 for an unset variable and the needed size for one too long
    // for the buffer; both cases mean no limit.
    DWORD n = GetEnvironmentVariableA("CY32_FAULT_WRITE_LIMIT", value, sizeof value);
    if (n == 0 || n >= sizeof value)
        return UINT64_MAX;
    return std::strtoull(value, nullptr, 10);
}

}  // namespace

bool is_disk_full(DWORD error)
{
    return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
}

std::string system_message(DWORD code)
{
    char buf[512] = {};
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buf,
                             sizeof buf, nullptr);
    // The system's texts end in CR LF. If nothing is left after trimming, n is 0 and the number is
    // reported instead, such as "error 1234".
    while (n > 0 && (buf[n - 1] == '\r' || buf[n - 1] == '\n' || buf[n - 1] == ' '))
        buf[--n] = 0;
    return n ? std::string(buf) : "error " + std::to_string(code);
}

// ---- InFile ------------------------------------------------------------------------------

bool InFile::open(const std::string &path)
{
    // Lets one object open several files in turn; a failed open leaves it closed with size 0.
    close();
    // Write sharing lets the file open while another handle is writing to it. The size is taken
    // once below, so later growth is not seen.
    m_handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (m_handle == INVALID_HANDLE_VALUE) {
        m_error = GetLastError();
        return false;
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx(m_handle, &size)) {
        m_error = GetLastError();
        close();
        return false;
    }
    m_size = static_cast<uint64_t>(size.QuadPart);
    m_pos = 0;
    return true;
}

void InFile::close()
{
    if (m_handle != INVALID_HANDLE_VALUE)
        CloseHandle(m_handle);
    m_handle = INVALID_HANDLE_VALUE;
    m_size = 0;
    m_pos = 0;
}

size_t InFile::read_at(uint64_t pos, void *buffer, size_t n)
{
    if (!is_open() || pos >= m_size)
        return 0;
    // Clamped to the size taken at open, so the loop below never asks for bytes past it.
    n = static_cast<size_t>(std::min<uint64_t>(n, m_size - pos));
    // Sequential reads skip the seek. This holds only while m_pos matches the handle's real file
    // pointer, so every read below must advance both.
    if (pos != m_pos) {
        LARGE_INTEGER to;
        to.QuadPart = static_cast<LONGLONG>(pos);
        if (!SetFilePointerEx(m_handle, to, nullptr, FILE_BEGIN)) {
            m_error = GetLastError();
            return 0;
        }
        m_pos = pos;
    }
    size_t total = 0;
    auto *out = static_cast<uint8_t *>(buffer);
    while (total < n) {
        // ReadFile takes a 32-bit count, hence pieces of at most 1 GiB. Bytes read before a
        // failure still count in the result.
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(n - total, 1u << 30));
        DWORD got = 0;
        if (!ReadFile(m_handle, out + total, chunk, &got, nullptr)) {
            m_error = GetLastError();
            break;
        }
        if (got == 0)
            break;
        total += got;
        m_pos += got;
    }
    return total;
}

// ---- BufferedReader ------------------------------------------------------------------------

BufferedReader::BufferedReader(ByteSource &source, size_t buffer_size) : m_source(source), m_buffer(buffer_size) {}

void BufferedReader::seek(uint64_t pos)
{
    // Only the position moves. The buffer is kept, so a seek that lands inside it costs no read;
    // fill() decides.
    m_pos = pos;
}

bool BufferedReader::fill(size_t want)
{
    // The buffer holds [m_base, m_base + m_valid); make it hold [m_pos, m_pos + want).
    if (m_pos >= m_base && m_pos + want <= m_base + m_valid)
        return true;
    if (want > m_buffer.size())
        m_buffer.resize(want);
    size_t keep = 0;
    // Unread bytes move to the front and the source is read from where they end. With base 0, 100
    // valid bytes, position 90 and want 20, 10 bytes are kept and reading goes on at 100.
    if (m_pos >= m_base && m_pos < m_base + m_valid) {
        keep = static_cast<size_t>(m_base + m_valid - m_pos);
        std::memmove(m_buffer.data(), m_buffer.data() + (m_pos - m_base), keep);
    }
    m_base = m_pos;
    m_valid = keep;
    // Asks for all the free room, not just `want`, so that many small peeks share one read.
    size_t got = m_source.read_at(m_base + m_valid, m_buffer.data() + m_valid, m_buffer.size() - m_valid);
    m_valid += got;
    return m_valid >= want;
}

const uint8_t *BufferedReader::peek(size_t n, size_t &got)
{
    // The result is ignored on purpose: near the end fewer than n bytes are there, and `got` tells
    // how many. The pointer holds only until the buffer is filled again.
    fill(n);
    if (m_pos < m_base || m_pos >= m_base + m_valid) {
        got = 0;
        return m_buffer.data();
    }
    got = std::min<size_t>(n, static_cast<size_t>(m_base + m_valid - m_pos));
    return m_buffer.data() + (m_pos - m_base);
}

size_t BufferedReader::read(void *out, size_t n)
{
    auto *dst = static_cast<uint8_t *>(out);
    size_t total = 0;
    while (total < n) {
        // Once what the buffer holds is taken, a request of a whole buffer or more is read
        // straight into the caller's memory.
        if (n - total >= m_buffer.size() && (m_pos < m_base || m_pos >= m_base + m_valid)) {
            size_t got = m_source.read_at(m_pos, dst + total, n - total);
            total += got;
            m_pos += got;
            break;
        }
        // Capped at the buffer size so that a large read does not make fill() grow the buffer.
        size_t want = std::min(n - total, m_buffer.size());
        size_t got = 0;
        const uint8_t *p = peek(want, got);
        if (got == 0)
            break;
        std::memcpy(dst + total, p, got);
        total += got;
        m_pos += got;
    }
    return total;
}

// ---- OutFile ------------------------------------------------------------------------------

bool OutFile::create(const std::string &path, bool only_new)
{
    close();
    // Share mode 0: nobody else can open the file until it is closed.
    m_handle = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, only_new ? CREATE_NEW : CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_handle == INVALID_HANDLE_VALUE) {
        m_error = GetLastError();
        return false;
    }
    if (m_buffer.size() < 1024 * 1024)
        m_buffer.resize(1024 * 1024);  // kept between files: one object writes a whole run
    m_used = 0;
    // An error sticks and makes write() refuse everything, so a reused object has to start without
    // one.
    m_error = 0;
    m_written = 0;
    m_limit = fault_limit();
    return true;
}

bool OutFile::write_out(const uint8_t *data, size_t n)
{
    size_t done = 0;
    while (done < n) {
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(n - done, 1u << 30));
        // Tested before writing, so a chunk that would cross the limit is refused whole and none
        // of it reaches the file.
        if (m_written + chunk > m_limit) {
            m_error = ERROR_DISK_FULL;
            return false;
        }
        DWORD wrote = 0;
        // A success that wrote nothing would loop for ever, so it counts as a failure, with an
        // error code supplied if the system gave none.
        if (!WriteFile(m_handle, data + done, chunk, &wrote, nullptr) || wrote == 0) {
            m_error = GetLastError();
            if (m_error == 0)
                m_error = ERROR_WRITE_FAULT;
            return false;
        }
        done += wrote;
        m_written += wrote;
    }
    return true;
}

bool OutFile::flush()
{
    if (!write_out(m_buffer.data(), m_used))
        return false;
    m_used = 0;
    return true;
}

bool OutFile::write(const void *data, size_t n)
{
    if (!is_open() || m_error)
        return false;
    auto *src = static_cast<const uint8_t *>(data);
    // A block at least as large as the buffer goes out as it is, without a copy.
    if (m_used == 0 && n >= m_buffer.size())
        return write_out(src, n);
    while (n > 0) {
        // Flushed only when more bytes arrive, so a full buffer may wait here until the next
        // write, flush() or close().
        if (m_used == m_buffer.size() && !flush())
            return false;
        size_t take = std::min(n, m_buffer.size() - m_used);
        std::memcpy(m_buffer.data() + m_used, src, take);
        m_used += take;
        src += take;
        n -= take;
    }
    return true;
}

bool OutFile::truncate_to(uint64_t pos)
{
    // Buffered bytes go out first, so that the cut applies to them too. With 1000 bytes written,
    // 50 buffered and pos 1020, the file grows to 1050 and is then cut to 1020.
    if (!is_open() || m_error || !flush())
        return false;
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(pos);
    if (!SetFilePointerEx(m_handle, to, nullptr, FILE_BEGIN) || !SetEndOfFile(m_handle)) {
        m_error = GetLastError();
        return false;
    }
    m_written = pos;
    return true;
}

bool OutFile::overwrite_at(uint64_t pos, const void *data, size_t n)
{
    if (!is_open() || m_error || !flush())
        return false;
    LARGE_INTEGER to, end;
    to.QuadPart = static_cast<LONGLONG>(pos);
    // After the flush m_written is the true end of the output; the pointer must return there or
    // the next write would land in the middle.
    end.QuadPart = static_cast<LONGLONG>(m_written);
    DWORD wrote = 0;
    if (!SetFilePointerEx(m_handle, to, nullptr, FILE_BEGIN) ||
        !WriteFile(m_handle, data, static_cast<DWORD>(n), &wrote, nullptr) || wrote != n ||
        !SetFilePointerEx(m_handle, end, nullptr, FILE_BEGIN)) {
        m_error = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
        return false;
    }
    return true;
}

bool OutFile::close(const FILETIME *write_time)
{
    // Nothing to close: the result repeats whether an earlier error is still recorded.
    if (!is_open())
        return m_error == 0;
    // The flush comes before the time is set, since a later write would change the time again. The
    // handle is closed even when the flush fails.
    bool ok = m_error == 0 && flush();
    if (ok && write_time && (write_time->dwLowDateTime || write_time->dwHighDateTime))
        SetFileTime(m_handle, nullptr, nullptr, write_time);
    CloseHandle(m_handle);
    m_handle = INVALID_HANDLE_VALUE;
    m_used = 0;
    return ok;
}

}  // namespace cy32
