/* Byte sources: memory (tests, fuzzing) and the exact-read helper every reader uses. */
#include "readers.h"

#include <cstring>

int64_t memory_source::read_at(uint64_t offset, void *buf, size_t n)
{
    if (offset >= m_size)
        return 0;
    size_t avail = m_size - static_cast<size_t>(offset);
    size_t count = n < avail ? n : avail;
    if (count)
        memcpy(buf, m_data + offset, count);
    return static_cast<int64_t>(count);
}

bool read_exact(byte_source &src, uint64_t offset, void *buf, size_t n)
{
    return src.read_at(offset, buf, n) == static_cast<int64_t>(n);
}
