/* Self-extracting programs of LZH and ARJ archives (LHA "s", ARJ "y -je"): our own small stub
 * program (standins/archivers/sfx, carried as a resource of the makers) followed by the archive
 * and a trailer telling where the archive starts:
 *   the stub's bytes | the archive's bytes | "CYSFX" 0x1A 0 1 | archive offset (8, LE) */
#pragma once

#include "archiver_tool.h"

const char kSfxMagic[8] = {'C', 'Y', 'S', 'F', 'X', 0x1A, 0, 1};
const size_t kSfxTrailer = 16;

/* Writes "<archive without extension>.EXE" beside the archive from the stub resource (RCDATA
 * 1 of this program); false (nothing left) when it cannot. *made: its path. */
bool make_self_extractor(const std::string &archive, std::string *made /* OUT */);

/* Bytes [offset, offset + size) of another source. */
class window_source : public byte_source {
public:
    window_source(byte_source &src, uint64_t offset, uint64_t size) : m_src(src), m_offset(offset), m_size(size) {}
    uint64_t size() const override { return m_size; }
    int64_t read_at(uint64_t offset, void *buf, size_t n) override
    {
        if (offset >= m_size)
            return 0;
        if (n > m_size - offset)
            n = size_t(m_size - offset);
        return m_src.read_at(m_offset + offset, buf, n);
    }

private:
    byte_source &m_src;
    uint64_t m_offset, m_size;
};
