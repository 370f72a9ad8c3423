/* The file-backed byte source: one read-ahead buffer over a Win32 handle. A read inside the
 * buffer is a copy; a read past it refills the buffer from that offset; a read larger than the
 * buffer goes to the file directly. */
#include "readers.h"

#include <windows.h>

#include <cstring>

file_source::file_source(void *handle, size_t buffer_size) : m_handle(handle)
{
    LARGE_INTEGER size;
    if (GetFileSizeEx(static_cast<HANDLE>(handle), &size)) {
        m_size = static_cast<uint64_t>(size.QuadPart);
    } else {
        m_size_failed = true;
    }
    if (buffer_size > m_size)
        buffer_size = static_cast<size_t>(m_size);
    m_buffer.resize(buffer_size ? buffer_size : 1);
}

/* Reads n bytes at offset straight from the file; -1 on an error. */
static int64_t read_file_at(HANDLE h, uint64_t offset, void *buf, size_t n)
{
    unsigned char *out = static_cast<unsigned char *>(buf);
    size_t total = 0;
    while (total < n) {
        OVERLAPPED ov = {};
        uint64_t at = offset + total;
        ov.Offset = static_cast<DWORD>(at);
        ov.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD want = n - total > 0x10000000 ? 0x10000000 : static_cast<DWORD>(n - total);
        DWORD got = 0;
        if (!ReadFile(h, out + total, want, &got, &ov)) {
            if (GetLastError() == ERROR_HANDLE_EOF)
                break;
            return -1;
        }
        if (got == 0)
            break;
        total += got;
    }
    return static_cast<int64_t>(total);
}

int64_t file_source::read_at(uint64_t offset, void *buf, size_t n)
{
    if (offset >= m_size || n == 0)
        return 0;
    if (n > m_size - offset)
        n = static_cast<size_t>(m_size - offset);
    if (n > m_buffer.size())
        return read_file_at(static_cast<HANDLE>(m_handle), offset, buf, n);
    if (offset < m_buffer_offset || offset + n > m_buffer_offset + m_buffer_fill) {
        int64_t got = read_file_at(static_cast<HANDLE>(m_handle), offset, m_buffer.data(), m_buffer.size());
        if (got < 0) {
            m_buffer_fill = 0;
            return -1;
        }
        m_buffer_offset = offset;
        m_buffer_fill = static_cast<size_t>(got);
        if (n > m_buffer_fill)
            n = m_buffer_fill;
    }
    memcpy(buf, m_buffer.data() + (offset - m_buffer_offset), n);
    return static_cast<int64_t>(n);
}
